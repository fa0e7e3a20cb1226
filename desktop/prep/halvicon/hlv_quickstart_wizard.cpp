/*
 * Drives the port tables of a vacuum degas unit: one function edits each port's quick-start
 * conditions, the other chooses files and starts degas runs. A shared base keeps each row's whole
 * text and passes it to a page, which registers itself with the function and asks for its rows as
 * it is built. Row clicks go back from the page to the function, which changes its own state first
 * and then rewrites the row. The window frame lets the function put its buttons right during the
 * confirm phase. Start or Accept arrives as `Execute`, leaving as `QueryClose`.
 */
#include "desktop/prep/halvicon/hlv_quickstart_wizard.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "desktop/core/log.h"
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_views.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/sample/sample.h"
#include "platform/desktop/dialog_template.h"

namespace {

// The editor window's record: the port's quick-start conditions themselves, saved into the
// unit's settings file in place.
class CQuickStartRecord : public IContainerRecord {
public:
    // Both arguments are kept as references, so the quick-start data and the port's conditions
    // must outlive this record and the editor working on it.
    CQuickStartRecord(NHLV::CQuickStartData& quickStart, CDegasCond& cond)
        : m_rQuickStart(quickStart), m_rCond(cond) {}
    CDataContainer* Data() override { return &m_rCond; }
    int GetSubsetId() const override { return m_rCond.GetSubsetId(); }
    QString GetFilePath() const override {
        return m_rQuickStart.GetFileSpec().GetFullPath().ToQString();
    }
    // The template is looked up before the editor is made, so a false return leaves the container
    // without an editor.
    bool Edit(CContainer* container) override {
        if (!FindDialogTemplate(m_rCond.GetFormTemplateId())) return false;
        new CDegasCondEditor(container, m_rCond);
        return true;
    }
    // Saving goes through the quick-start data, not through the one port's conditions, because
    // these are a part of the settings file that GetFilePath names.
    bool Create() override { return m_rQuickStart.Save(); }

private:
    NHLV::CQuickStartData& m_rQuickStart;
    CDegasCond& m_rCond;
};

}  // namespace

// ---- CWizTypeSelect

CWizTypeSelect::CWizTypeSelect(const SWizConfMonSettings& settings, CInstConfigBase* config,
                               CInstLog* log, bool hasClearButtons)
    : CWizConfMonType(settings, config, log), m_fClearButtons(hasClearButtons) {}

// The wizard is remembered here; until then EnableButton and the quick-start ApplyButtons return
// without doing anything.
std::unique_ptr<CWizConfMonOp> CWizTypeSelect::CreateOp(CWizConfMonWizard* wizard) {
    m_pWizard = wizard;
    return std::make_unique<NWizConfMon::CWizOpConfirmOnly>(wizard);
}

// The flag makes OnBegin run once per entry, however often this is called; ClearBusy does the same
// for OnEnd. It is flipped before the hook, so IsInactive already gives the new state inside it.
void CWizTypeSelect::MarkBusy() {
    if (!m_fInactive) return;
    m_fInactive = false;
    OnBegin();
}

void CWizTypeSelect::ClearBusy() {
    if (m_fInactive) return;
    m_fInactive = true;
    OnEnd();
}

// The whole text is stored even when no page exists, and the page gets it for display. The range
// check here also covers the page's SetPortText, which indexes its arrays unchecked.
void CWizTypeSelect::SetPortText(int port, const CStr& text, bool enabled) {
    if (port < 0 || port >= kPorts) return;
    portTexts[static_cast<size_t>(port)] = text;
    if (m_pView) m_pView->SetPortText(port, text, enabled);
}

CStr CWizTypeSelect::ShownText(int, const CStr& text) const {
    return text.Left(kTextLimit);
}

// A button already in the wanted state is left alone. UpdateButtons can lead back through the
// frame's OnWizardChanged into ApplyButtons, and this test ends that round.
void CWizTypeSelect::EnableButton(int n, bool on) {
    if (!m_pWizard || m_pWizard->IsButtonEnabled(n) == on) return;
    m_pWizard->SetButtonEnabled(n, on);
    m_pWizard->UpdateButtons();
}

// Builds one grid row per port: label, read-only text, row button and, if the type has them, a
// clear button. The child object names are numbers counted up by port, so port 2 has label 102,
// text 122, button 132 and clear button 142.
CWizTypeSelect::CView::CView(CWizTypeSelect& type, QWidget* parent)
    : CWizardPage(parent), m_rType(type) {
    setObjectName(QStringLiteral("HalviconPortTable"));
    auto* grid = new QGridLayout(this);
    for (int p = 0; p < kPorts; ++p) {
        const auto i = static_cast<size_t>(p);
        auto* label = new QLabel(tr("Port %1").arg(p + 1), this);
        label->setObjectName(QString::number(100 + p));
        auto* text = new QLineEdit(this);
        text->setObjectName(QString::number(120 + p));
        text->setMaxLength(kTextLimit);
        text->setReadOnly(true);
        auto* button = new QPushButton(tr("..."), this);
        button->setObjectName(QString::number(130 + p));
        connect(button, &QPushButton::clicked, this, [this, p] { m_rType.OnRowButton(p); });
        grid->addWidget(label, p, 0);
        grid->addWidget(text, p, 1);
        grid->addWidget(button, p, 2);
        m_Labels[i] = label;
        m_Texts[i] = text;
        m_Buttons[i] = button;
        // Without clear buttons the m_Second entries stay null, which is why SetPortText tests
        // them before use.
        if (type.HasClearButtons()) {
            auto* clear = new QPushButton(tr("Clear"), this);
            clear->setObjectName(QString::number(140 + p));
            connect(clear, &QPushButton::clicked, this,
                    [this, p] { m_rType.OnRowSecondButton(p); });
            grid->addWidget(clear, p, 3);
            m_Second[i] = clear;
        }
    }
    // The empty row below the last port takes the spare height, so the port rows stay together at
    // the top.
    grid->setRowStretch(kPorts, 1);
    // The view must be registered before the refresh: RefreshPorts writes through the type's
    // SetPortText, which reaches the page only through the registered pointer.
    type.SetView(this);
    type.RefreshPorts();
}

// The QPointer would clear itself only in the QObject destructor, after this class's part is gone,
// so the page signs off here. The comparison keeps an old page from removing a newer one that has
// registered since.
CWizTypeSelect::CView::~CView() {
    if (m_rType.View() == this) m_rType.SetView(nullptr);
}

void CWizTypeSelect::CView::SetPortText(int port, const CStr& text, bool enabled) {
    const auto i = static_cast<size_t>(port);
    // The type picks the shortened form; the second cut holds the limit for an override that
    // returns more than kTextLimit characters.
    const QString shown = m_rType.ShownText(port, text).ToQString().left(kTextLimit);
    m_Texts[i]->setText(shown);
    // The tool tip is set only when the field shows something other than the whole text; otherwise
    // an empty one removes what an earlier text left.
    m_Texts[i]->setToolTip(shown == text.ToQString() ? QString() : text.ToQString());
    m_Labels[i]->setEnabled(enabled);
    m_Buttons[i]->setEnabled(enabled);
    if (m_Second[i]) m_Second[i]->setEnabled(enabled);
}

// ---- CWizTypeQuickStart

SWizConfMonSettings CWizTypeQuickStart::Settings() {
    SWizConfMonSettings s;
    s.subsetId = 1393;
    s.descriptor = {34, 0, "QuickStartWindow", kMsgCaption, 0, 0};
    s.formTemplate = 5082;
    return s;
}

CWizTypeQuickStart::CWizTypeQuickStart(NHLV::CQuickStartData& quickStart, CInstConfig941& config,
                                       CInstLog* log)
    : CWizTypeSelect(Settings(), &config, log, false),
      m_rQuickStart(quickStart),
      m_rConfig(config) {}

// An editor still open would go on notifying this object, so it is taken off the observer list.
// Once the editor has closed, m_pEditor is null and nothing is left to undo.
CWizTypeQuickStart::~CWizTypeQuickStart() {
    if (m_pEditor) m_pEditor->RemoveObserver(this);
}

// Each port has its own hundred numbers, so two ports cannot get the same name even though no file
// is created here to reserve it. For port 2 the search starts at QSTEMP200.DEG; if that exists,
// QSTEMP201.DEG is tried, and so on up to 299.
std::string CWizTypeQuickStart::WorkingCopyName(int port) const {
    const QDir folder = QFileInfo(QString::fromStdString(m_rConfig.GetStatusFileSpec())).dir();
    for (int n = 100 * port; n < 100 * port + 100; ++n) {
        const QString name = folder.filePath(QStringLiteral("QSTEMP%1.DEG").arg(n));
        if (!QFileInfo::exists(name)) return name.toStdString();
    }
    return {};
}

// Takes a new working copy of every port's conditions and forgets earlier saves. A row is enabled
// only if its copy could be made: a port without conditions, a free name or an opened copy stays
// empty and disabled, as there would be nothing to go back to.
void CWizTypeQuickStart::RefreshPorts() {
    m_fSavedInEditor = false;
    for (int p = 0; p < kPorts; ++p) {
        auto& copy = m_WorkingCopies[static_cast<size_t>(p)];
        copy.reset();
        const CDegasCond* current = m_rQuickStart.GetCondition(p);
        const std::string name = WorkingCopyName(p);
        if (current && !name.empty()) {
            auto working = std::make_shared<CDegasCond>(GetProgramFileManager(),
                                                        CFileSpec(CStr::FromUtf8(name)), 4);
            if (working->IsOpen()) {
                *working = *current;
                copy = std::move(working);
            }
        }
        if (copy)
            SetPortText(p, current->GetDescription(), true);
        else
            SetPortText(p, CStr(), false);
    }
    m_fAcceptWanted = false;
    ApplyButtons();
}

void CWizTypeQuickStart::ApplyButtons() {
    if (!m_pWizard) return;
    const CStr accept = CStr::CStrFromResource(kTextAccept);
    const CStr close = CStr::CStrFromResource(kTextClose);
    // Only what differs is set: each change is reported back here through the window.
    if (m_pWizard->GetButtonText(0) == accept && m_pWizard->GetButtonText(3) == close &&
        m_pWizard->IsButtonEnabled(0) == m_fAcceptWanted)
        return;
    m_pWizard->SetButtonText(0, accept);
    m_pWizard->SetButtonText(3, close);
    m_pWizard->SetButtonEnabled(0, m_fAcceptWanted);
    m_pWizard->UpdateButtons();
}

// Opens the editor on the port's live conditions, with this object observing its saves and its
// closing. There is one m_pEditor for all ports, so the rows are disabled meanwhile to keep a
// second editor from being opened.
void CWizTypeQuickStart::OnRowButton(int port) {
    CDegasCond* cond = m_rQuickStart.GetCondition(port);
    if (!cond) return;
    // The editor edits the conditions themselves; its save writes the settings file.
    auto* container = new CContainer(new CQuickStartRecord(m_rQuickStart, *cond), true);
    if (container->CreateFrame()) {
        container->AddObserver(this);
        m_pEditor = container;
    } else {
        // The observer was not added yet and m_pEditor was not set, so the container can be
        // deleted without leaving a reference here.
        delete container;
    }
    // Until the editor closes the rows keep their texts and wait.
    for (int p = 0; p < kPorts; ++p) SetPortText(p, portTexts[static_cast<size_t>(p)], false);
    // Accept is off while the editor is open; OnContainerClosing decides whether it comes back.
    m_fAcceptWanted = false;
    ApplyButtons();
}

void CWizTypeQuickStart::OnContainerClosing(CContainer* container) {
    if (container != m_pEditor) return;
    // Cleared before the inactive test, so that neither the destructor nor QueryClose uses a
    // container that has closed, even when the function has been left already.
    m_pEditor = nullptr;
    if (IsInactive()) return;
    for (int p = 0; p < kPorts; ++p) {
        // Ports without a working copy were disabled by RefreshPorts and must stay so.
        if (!m_WorkingCopies[static_cast<size_t>(p)]) continue;
        const CDegasCond* current = m_rQuickStart.GetCondition(p);
        SetPortText(p, current ? current->GetDescription() : CStr(), true);
    }
    EnableButton(3, true);
    // The flag gathers saves over several editor sessions: if port 1 was saved and port 2 is then
    // closed unsaved, Accept is still offered. Execute and RefreshPorts reset it.
    m_fAcceptWanted = m_fSavedInEditor;
    ApplyButtons();
}

// Only the working copies change here; the settings file was already written by the editor's save.
// Returns false even when the accept succeeded, and Prepare passes that on.
bool CWizTypeQuickStart::Execute() {
    // Accept: what the ports start with now is the new point to go back to.
    for (int p = 0; p < kPorts; ++p) {
        auto& copy = m_WorkingCopies[static_cast<size_t>(p)];
        if (const CDegasCond* current = m_rQuickStart.GetCondition(p); copy && current)
            *copy = *current;
    }
    m_fAcceptWanted = false;
    ApplyButtons();
    m_fSavedInEditor = false;
    return false;
}

bool CWizTypeQuickStart::QueryClose(void* window) {
    // The editor has to close first, since a save made on the way out sets m_fSavedInEditor, which
    // is read next. If it refuses to close, the function stays open as well.
    if (m_pEditor && !m_pEditor->Close(true)) return false;
    // Edits already accepted raise no question, because Execute has reset the flag.
    if (m_fSavedInEditor) {
        CLogMessage ask;
        ask.AskYesNoCancelId(kMsgKeepEdits, window);
        switch (ask.Answer()) {
            case 0:  // the edits stay
                break;
            case 1: {  // back to the working copies, written into the settings file
                for (int p = 0; p < kPorts; ++p) {
                    const auto& copy = m_WorkingCopies[static_cast<size_t>(p)];
                    if (CDegasCond* current = m_rQuickStart.GetCondition(p); copy && current)
                        *current = *copy;
                }
                // One save after the loop writes all the restored ports together.
                m_rQuickStart.Save();
                break;
            }
            default:
                return false;
        }
    }
    // The working copies are dropped; they were never written to their files.
    for (auto& copy : m_WorkingCopies) copy.reset();
    m_fSavedInEditor = false;
    return true;
}

// ---- CWizTypeDegas

namespace {

constexpr unsigned kMsgOpenFile = 1613;

// The port is counted from 1 as on the page's labels, so port 0 reads as 1. The line end lets
// several problems be joined into one message.
CStr ProblemLine(unsigned id, const CStr& name, int port) {
    return CStr(LoadFormat(id) % name % (port + 1)) + CStr(u"\r\n");
}

// Only a sample that was never run, or whose degas is over, may start: one that is being
// degassed or has been analysed would lose its state and its log to the new run.
bool MayStartSample(uint16_t state) {
    return state == kStateNoData || state == kStatePrepDone;
}

// Why `file` cannot start on `port`, appended to `problems`: a sample in the wrong state, or a
// file that is neither a sample nor degas conditions.
void CheckStartFile(const CFileSpec& file, int port, CStr& problems) {
    const CStr& name = file.GetFileName();
    if (file.MatchesExtension(CStr(u"*.SMP"))) {
        CGasAdsSample sample(GetProgramFileManager(), file, kAccessSharedRead);
        if (!file.FileExists() || !sample.IsOpen())
            problems += ProblemLine(CWizTypeDegas::kMsgCannotOpen, name, port);
        else if (!MayStartSample(sample.GetSampleState()))
            problems += ProblemLine(CWizTypeDegas::kMsgSampleState, name, port);
        return;
    }
    if (file.MatchesExtension(CStr(u"*.DEG")) && file.FileExists()) {
        std::unique_ptr<CDegasCond> cond = CreateDegasCondForFile(file, kAccessSharedRead);
        if (cond && cond->IsOpen()) return;
    }
    problems += ProblemLine(CWizTypeDegas::kMsgCannotOpen, name, port);
}

void ShowProblems(const CStr& problems) {
    CLogMessage().Log(problems);
    CLogMessage().ShowWarning(problems);
}

}  // namespace

SWizConfMonSettings CWizTypeDegas::Settings() {
    SWizConfMonSettings s;
    s.subsetId = 1392;
    s.descriptor = {31, 0, "DegasWindow", kMsgCaption, 0, 0};
    s.formTemplate = 5081;
    return s;
}

// Returns a reference to one shared selector, so assigning to it replaces the dialog for every
// instance.
CWizTypeDegas::Selector& CWizTypeDegas::FileSelector() {
    static Selector selector = [](QWidget* owner, bool several) {
        const QString title = CStr(LoadFormat(kMsgOpenFile)).ToQString();
        // The sample data folder; where units have menus of their own only degas-conditions
        // files are offered.
        QString folder;
        CFileSubsystem* files = GetFileSubsystem();
        if (files && files->HasDirectoryInfo(1))
            folder = files->GetDirectoryInfo(1).GetBrowseLocation().ToQString();
        const QString filter =
            CHalviconChain::UsesTopLevelMenus()
                ? QObject::tr("Degas conditions (*.DEG)")
                : QObject::tr(
                      "Samples and degas conditions (*.SMP *.DEG);;Samples (*.SMP);;"
                      "Degas conditions (*.DEG);;All files (*)");
        if (several) return QFileDialog::getOpenFileNames(owner, title, folder, filter);
        const QString one = QFileDialog::getOpenFileName(owner, title, folder, filter);
        // Cancelling gives an empty string here, but an empty list in the branch for several
        // files. Both become an empty list, or OnRowButton would take the empty path for a chosen
        // file.
        return one.isEmpty() ? QStringList() : QStringList{one};
    };
    return selector;
}

CWizTypeDegas::CWizTypeDegas(CDegasSystem941& degas, CInstConfig941& config, CInstLog* log)
    : CWizTypeSelect(Settings(), &config, log, true), m_rDegas(degas), m_rConfig(config) {}

bool CWizTypeDegas::IsAvailable() const {
    return m_rDegas.CanStart();
}

// m_fHoldsBusy pairs the calls: OnEnd releases the degas system only if this object had marked it
// busy.
void CWizTypeDegas::OnBegin() {
    if (m_fHoldsBusy) return;
    m_fHoldsBusy = true;
    m_rDegas.SetBusy(true);
}

void CWizTypeDegas::OnEnd() {
    if (!m_fHoldsBusy) return;
    m_fHoldsBusy = false;
    m_rDegas.SetBusy(false);
}

const CFileSpec& CWizTypeDegas::Chosen(int port) const {
    return m_Chosen.at(static_cast<size_t>(port));
}

bool CWizTypeDegas::AnyChosen() const {
    for (const CFileSpec& f : m_Chosen)
        if (!f.IsEmpty()) return true;
    return false;
}

void CWizTypeDegas::ApplyButtons() {
    EnableButton(0, AnyChosen());
}

CStr CWizTypeDegas::ShownText(int port, const CStr& text) const {
    // Chosen throws for a port out of range, so the range is tested first. A text equal to the
    // chosen file's full path is shortened as a path; other texts fall through to the plain cut.
    if (port >= 0 && port < kPorts) {
        const CFileSpec& chosen = Chosen(port);
        if (!chosen.IsEmpty() && chosen.GetFullPath().Text() == text.Text())
            return chosen.GetCompactPath(kTextLimit);
    }
    // A running port's name: its end (the file's extension) stays in sight.
    if (text.GetLength() <= kTextLimit) return text;
    // A name of 60 characters becomes the dots and its last 48, which makes 51 and just fills the
    // field; one of exactly 51 was returned whole above.
    return CStr(u"...") + text.Right(kTextLimit - 3);
}

void CWizTypeDegas::RefreshPorts() {
    for (int p = 0; p < kPorts; ++p) {
        // The choice is cleared before the text is set, because SetPortText has the page call
        // ShownText, which looks at the choice.
        m_Chosen[static_cast<size_t>(p)] = CFileSpec();
        const NHLV::CPortState& entry = m_rDegas.Samples().Port(p);
        // A running port shows its sample; it is not a choice.
        SetPortText(p, entry.portName, !entry.IsOccupied() && !m_rConfig.IsPortInUse(p));
    }
    EnableButton(0, false);
}

void CWizTypeDegas::OnRowButton(int port) {
    // Only the first row's button lets several files be picked.
    const QStringList chosen = FileSelector()(View(), port == 0);
    if (!chosen.isEmpty()) ChooseFiles(port, chosen);
}

void CWizTypeDegas::OnRowSecondButton(int port) {
    if (port < 0 || port >= kPorts) return;
    m_Chosen[static_cast<size_t>(port)] = CFileSpec();
    SetPortText(port, CStr(), true);
    EnableButton(0, AnyChosen());
}

// Works in two passes: every file is checked against its target port, and only if all pass are the
// choices written. With port 1 running and two files picked on row 0, the free ports are 0, 2, 3,
// 4 and 5, so the files go to 0 and 2.
bool CWizTypeDegas::ChooseFiles(int port, const QStringList& files) {
    if (port < 0 || port >= kPorts || files.isEmpty()) return false;
    // The ports a run does not hold, from the pressed row on.
    std::vector<int> free;
    for (int p = port; p < kPorts; ++p)
        if (!m_rDegas.Samples().Port(p).IsOccupied()) free.push_back(p);
    if (free.size() < static_cast<size_t>(files.size())) {
        CLogMessage().ShowWarning(
            CStr(LoadFormat(kMsgTooManyFiles) % static_cast<int>(free.size())));
        return false;
    }
    // Tells whether a port is about to receive one of the new files. Its present choice will be
    // replaced, so it must not count as a duplicate; picking the same sample again for its own row
    // is therefore accepted.
    const auto filled = [&](int p) {
        return std::find(free.begin(), free.begin() + files.size(), p) !=
               free.begin() + files.size();
    };
    CStr problems;
    for (qsizetype k = 0; k < files.size(); ++k) {
        const CFileSpec file{CStr::FromQString(files[k])};
        const int target = free[static_cast<size_t>(k)];
        if (file.MatchesExtension(CStr(u"*.SMP"))) {
            for (int i = 0; i < kPorts; ++i) {
                if (filled(i)) continue;
                const CFileSpec& other = Chosen(i);
                if (!other.IsEmpty() && other.IsEqual(file))
                    problems += ProblemLine(kMsgSameFile, file.GetFileName(), i);
            }
        }
        CheckStartFile(file, target, problems);
    }
    // m_Chosen has not been touched up to this point, so a refusal leaves the earlier choices as
    // they were.
    if (!problems.IsEmpty()) {
        ShowProblems(problems);
        return false;
    }
    for (qsizetype k = 0; k < files.size(); ++k) {
        const int target = free[static_cast<size_t>(k)];
        // The port keeps the whole path: the field shows it shortened.
        m_Chosen[static_cast<size_t>(target)] = CFileSpec{CStr::FromQString(files[k])};
        SetPortText(target, m_Chosen[static_cast<size_t>(target)].GetFullPath(), true);
    }
    EnableButton(0, true);
    return true;
}

// Gathers the problems of all ports before showing them, so that one message names everything to
// correct. Entries of `ports` are filled only for files that passed each check.
bool CWizTypeDegas::Execute() {
    // Opened before a calibration or a service test took the unit: it waits for its end.
    if (m_rDegas.RefuseWhileHeld()) return false;
    std::array<CDegasSystem941::SPortStart, kPorts> ports;
    CStr problems;
    for (int p = 0; p < kPorts; ++p) {
        const auto i = static_cast<size_t>(p);
        const CFileSpec file = m_Chosen[i];
        if (file.IsEmpty()) continue;
        // Taken meanwhile (a start at the unit itself): the choice goes and the row shows the
        // port's run.
        const NHLV::CPortState& entry = m_rDegas.Samples().Port(p);
        if (entry.IsOccupied() || m_rConfig.IsPortInUse(p)) {
            // The order matters: clearing empties the row and enables it, and the next call then
            // puts in the run's name and disables it.
            OnRowSecondButton(p);
            SetPortText(p, entry.portName, false);
            problems += CStr(LoadFormat(kMsgPortTaken) % (p + 1)) + CStr(u"\r\n");
            continue;
        }
        // One sample on two ports would have two runs write its state and its log; a
        // degas-conditions file only gives its conditions and may serve several ports.
        bool twice = false;
        const bool sample = file.MatchesExtension(CStr(u"*.SMP"));
        // Looking only at lower ports reports each clash once, at the later port. With the same
        // sample on ports 0 and 3 it is found at port 3, and the message names port 1, the label
        // of port 0.
        for (int j = 0; j < p && sample && !twice; ++j) {
            const CFileSpec& other = m_Chosen[static_cast<size_t>(j)];
            if (!other.IsEmpty() && other.IsEqual(file)) {
                problems += ProblemLine(kMsgSameFile, file.GetFileName(), j);
                twice = true;
            }
        }
        if (twice) continue;
        CStr own;
        CheckStartFile(file, p, own);
        if (!own.IsEmpty()) {
            problems += own;
            continue;
        }
        // The conditions are copied out of the file, which is then let go: the port's record
        // holds the sample while it is degassed.
        auto conditions = std::make_shared<CDegasCond>();
        if (!LoadHLVConditions(file, *conditions)) {
            problems += ProblemLine(kMsgCannotOpen, file.GetFileName(), p);
            continue;
        }
        ports[i].conditions = conditions;
        ports[i].file = file;
    }
    // One problem holds back every port, including those that passed. A port taken meanwhile has
    // already lost its choice, so it does not block the next Start.
    if (!problems.IsEmpty()) {
        ShowProblems(problems);
        return false;
    }
    // With no file chosen the loop skips every port and finds no problem, so this test keeps an
    // empty run from being started.
    if (!AnyChosen()) return false;
    m_rDegas.StartDegasRun(ports, false);
    return true;
}

// ---- windows

CPortTableWizardFrame::CPortTableWizardFrame(CWizConfMon& controller, CWizTypeSelect& type,
                                             const QString& captionName)
    : CWizardFrameBase(controller, controller.Wizard()),
      m_Controller(controller),
      m_Type(type),
      m_CaptionName(captionName) {
    SetDefaultClientSize(controller.PreferredWidth(), controller.PreferredHeight());
}

QWidget* CPortTableWizardFrame::CreateHeader(QWidget* parent) {
    auto* caption = new QLabel(m_Controller.GetCaption(false).ToQString(), parent);
    caption->setObjectName(m_CaptionName);
    return caption;
}

// The framework puts its own buttons in place, so the function's are set again after a change, but
// only in the confirm phase.
void CPortTableWizardFrame::OnWizardChanged() {
    if (m_Controller.Wizard() &&
        m_Controller.Wizard()->GetPhase() == CWizConfMonWizard::ePhaseConfirm)
        m_Type.ApplyButtons();
}

// The page registers with the type and fills its rows in its constructor, so no further call is
// needed here.
CWizardPage* CPortTableWizardFrame::CreateStatePage(QWidget* parent) {
    return new CWizTypeSelect::CView(m_Type, parent);
}
