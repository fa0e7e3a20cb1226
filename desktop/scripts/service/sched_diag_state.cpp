/*
 * Decides what happens to the next due service-test file and reports it to the wizard as a key: 1
 * runs the file, 2 skips it, 3 means that nothing is left or the run was cancelled. Enter reads
 * the file's flag, moves the file from the due list into port 0, and shows the offer only if the
 * flag is set and prompting is on. One timer limits the offer; its expiry rejects the open dialog,
 * which gives the same key as Cancel.
 */
#include "desktop/scripts/service/sched_diag_state.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "desktop/scripts/service/service_wizard.h"

namespace {

CSchedDiagState::PromptRunner& SkipOrRunSlot() {
    static CSchedDiagState::PromptRunner runner;
    return runner;
}

}  // namespace

CSchedSkipOrRunDlg::CSchedSkipOrRunDlg(CSchedDiagState* state, const CStr& message)
    : m_pState(state), m_Text(QString::fromStdU16String(message.Text())) {
    setWindowTitle(QCoreApplication::applicationName());
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(m_Text, this);
    text->setObjectName(QString::number(kText));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CSchedSkipOrRunDlg::~CSchedSkipOrRunDlg() {
    if (m_pState) m_pState->StopTimer();
}

QString CSchedSkipOrRunDlg::Text() const {
    return m_Text;
}

void CSchedDiagState::SetPromptRunner(PromptRunner runner) {
    SkipOrRunSlot() = std::move(runner);
}

CSchedDiagState::CSchedDiagState(CSchedDiagWizard* wizard, std::shared_ptr<CInstConfigBase> config,
                                 std::shared_ptr<CServiceTestSamplesData> samples,
                                 std::vector<CFileSpec>& dueList, bool promptEnabled,
                                 int32_t promptMinutes)
    : CWizzardState(wizard),
      m_pOwner(wizard),
      m_pConfig(std::move(config)),
      m_pSamples(std::move(samples)),
      m_rDue(dueList),
      m_fPrompt(promptEnabled),
      m_iMinutes(promptMinutes) {
    m_Timer.SetHandler(this);
}

CSchedDiagState::~CSchedDiagState() {
    m_Timer.Stop();
}

void CSchedDiagState::TakeNextFile() {
    if (m_rDue.empty()) return;
    // Copied first, because erase destroys the list's own entry.
    const CFileSpec file = m_rDue.front();
    m_rDue.erase(m_rDue.begin());
    m_pSamples->OpenSample(0, file, kSvcAccessEdit, true);
}

void CSchedDiagState::Enter() {
    CWizzardState::Enter();
    m_pOwner->SaveState();
    m_pSamples->ClearSample(0);
    if (m_rDue.empty() || m_pSamples->IsCancelled()) {
        m_pOwner->OnKey(3);
        return;
    }
    // A copy, since TakeNextFile removes the entry and the offer's text still needs the path.
    const CFileSpec file = m_rDue.front();
    bool flagged = false;
    if (file.FileExists()) {
        // The peek goes out of scope before TakeNextFile opens the same file for editing. A
        // missing file counts as not flagged.
        auto peek = OpenServiceDocument(m_pSamples->GetKind(), file, kSvcAccessTemplate, false);
        flagged = peek && peek->GetYesNo();
    }
    TakeNextFile();
    if (!flagged) {
        m_pOwner->OnKey(1);
        return;
    }
    if (!m_fPrompt) {
        m_pOwner->OnKey(2);
        return;
    }
    // Started before the dialog, because exec() blocks until it closes. 5 minutes give 300000 ms;
    // a negative setting counts as 0.
    m_Timer.Start(CTimeInterval(static_cast<uint32_t>(m_iMinutes > 0 ? m_iMinutes : 0) * 60000u));
    CSchedSkipOrRunDlg prompt(
        this, CStr(LoadFormat(kMsgOffer) % CStr(file.GetFullPath().Text() + u"\n")));
    m_pPrompt = &prompt;
    const int result = SkipOrRunSlot() ? SkipOrRunSlot()(prompt) : prompt.exec();
    m_pPrompt = nullptr;
    m_Timer.Stop();
    m_pOwner->OnKey(result == QDialog::Accepted ? 1 : 2);
}

void CSchedDiagState::TimeExpired() {
    m_Timer.Stop();
    // Ends a modal exec() with Rejected, so Enter goes on and sends key 2.
    if (m_pPrompt) m_pPrompt->reject();
}

void CSchedDiagState::OnButton2() {
    m_pOwner->OnKey(3);
}
