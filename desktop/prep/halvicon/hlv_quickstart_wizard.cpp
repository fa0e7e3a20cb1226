#include "desktop/prep/halvicon/hlv_quickstart_wizard.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "desktop/core/log.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "platform/desktop/dialog_template.h"

namespace {

// The editor window's record: the port's quick-start conditions themselves, saved into the
// unit's settings file in place.
class CQuickStartRecord : public IContainerRecord {
public:
    CQuickStartRecord(NHLV::CQuickStartData& quickStart, CDegasCond& cond)
        : m_rQuickStart(quickStart), m_rCond(cond) {}
    CDataContainer* Data() override { return &m_rCond; }
    int GetSubsetId() const override { return m_rCond.GetSubsetId(); }
    QString GetFilePath() const override {
        return m_rQuickStart.GetFileSpec().GetFullPath().ToQString();
    }
    bool Edit(CContainer* container) override {
        if (!FindDialogTemplate(m_rCond.GetFormTemplateId())) return false;
        new CDegasCondEditor(container, m_rCond);
        return true;
    }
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

std::unique_ptr<CWizConfMonOp> CWizTypeSelect::CreateOp(CWizConfMonWizard* wizard) {
    m_pWizard = wizard;
    return std::make_unique<NWizConfMon::CWizOpConfirmOnly>(wizard);
}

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

void CWizTypeSelect::SetPortText(int port, const CStr& text, bool enabled) {
    if (port < 0 || port >= kPorts) return;
    portTexts[static_cast<size_t>(port)] = text;
    if (m_pView) m_pView->SetPortText(port, text, enabled);
}

void CWizTypeSelect::EnableButton(int n, bool on) {
    if (!m_pWizard || m_pWizard->IsButtonEnabled(n) == on) return;
    m_pWizard->SetButtonEnabled(n, on);
    m_pWizard->UpdateButtons();
}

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
        if (type.HasClearButtons()) {
            auto* clear = new QPushButton(tr("Clear"), this);
            clear->setObjectName(QString::number(140 + p));
            connect(clear, &QPushButton::clicked, this,
                    [this, p] { m_rType.OnRowSecondButton(p); });
            grid->addWidget(clear, p, 3);
            m_Second[i] = clear;
        }
    }
    grid->setRowStretch(kPorts, 1);
    type.SetView(this);
    type.RefreshPorts();
}

CWizTypeSelect::CView::~CView() {
    if (m_rType.View() == this) m_rType.SetView(nullptr);
}

void CWizTypeSelect::CView::SetPortText(int port, const CStr& text, bool enabled) {
    const auto i = static_cast<size_t>(port);
    m_Texts[i]->setText(text.ToQString().left(kTextLimit));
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

CWizTypeQuickStart::~CWizTypeQuickStart() {
    if (m_pEditor) m_pEditor->RemoveObserver(this);
}

std::string CWizTypeQuickStart::WorkingCopyName(int port) const {
    const QDir folder = QFileInfo(QString::fromStdString(m_rConfig.GetStatusFileSpec())).dir();
    for (int n = 100 * port; n < 100 * port + 100; ++n) {
        const QString name = folder.filePath(QStringLiteral("QSTEMP%1.DEG").arg(n));
        if (!QFileInfo::exists(name)) return name.toStdString();
    }
    return {};
}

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

void CWizTypeQuickStart::OnRowButton(int port) {
    CDegasCond* cond = m_rQuickStart.GetCondition(port);
    if (!cond) return;
    // The editor edits the conditions themselves; its save writes the settings file.
    auto* container = new CContainer(new CQuickStartRecord(m_rQuickStart, *cond), true);
    if (container->CreateFrame()) {
        container->AddObserver(this);
        m_pEditor = container;
    } else {
        delete container;
    }
    // Until the editor closes the rows keep their texts and wait.
    for (int p = 0; p < kPorts; ++p) SetPortText(p, portTexts[static_cast<size_t>(p)], false);
    m_fAcceptWanted = false;
    ApplyButtons();
}

void CWizTypeQuickStart::OnContainerClosing(CContainer* container) {
    if (container != m_pEditor) return;
    m_pEditor = nullptr;
    if (IsInactive()) return;
    for (int p = 0; p < kPorts; ++p) {
        if (!m_WorkingCopies[static_cast<size_t>(p)]) continue;
        const CDegasCond* current = m_rQuickStart.GetCondition(p);
        SetPortText(p, current ? current->GetDescription() : CStr(), true);
    }
    EnableButton(3, true);
    m_fAcceptWanted = m_fSavedInEditor;
    ApplyButtons();
}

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
    if (m_pEditor && !m_pEditor->Close(true)) return false;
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
                m_rQuickStart.Save();
                break;
            }
            default:
                return false;
        }
    }
    // The working copies are dropped; their files stay.
    for (auto& copy : m_WorkingCopies) copy.reset();
    m_fSavedInEditor = false;
    return true;
}

// ---- window

CQuickStartWizardFrame::CQuickStartWizardFrame(CWizConfMon& controller, CWizTypeSelect& type)
    : CWizardFrameBase(controller, controller.Wizard()), m_Controller(controller), m_Type(type) {
    SetDefaultClientSize(controller.PreferredWidth(), controller.PreferredHeight());
}

QWidget* CQuickStartWizardFrame::CreateHeader(QWidget* parent) {
    auto* caption = new QLabel(m_Controller.GetCaption(false).ToQString(), parent);
    caption->setObjectName(QStringLiteral("HalviconQuickStartCaption"));
    return caption;
}

void CQuickStartWizardFrame::OnWizardChanged() {
    if (m_Controller.Wizard() &&
        m_Controller.Wizard()->GetPhase() == CWizConfMonWizard::ePhaseConfirm)
        m_Type.ApplyButtons();
}

CWizardPage* CQuickStartWizardFrame::CreateStatePage(QWidget* parent) {
    return new CWizTypeSelect::CView(m_Type, parent);
}
