/*
 * Puts a service-test wizard into the instrument system: its controller, its window and the pages
 * for its states. CreateServiceTestController makes the controller, which makes the wizard, and
 * hands both to the system; BindServiceTestController then ties them to the host's menu. The
 * wizard belongs to the controller and outlives its windows, so a frame attaches its header to the
 * wizard and detaches it when it goes. CreateFrame enters an idle wizard but leaves a running one
 * alone. For scheduled runs, StartScheduledRun turns templates into files, queues them in the
 * wizard and then shows the window.
 */
#include "desktop/scripts/service/service_controller.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "desktop/control/frames/inst_log_page.h"
#include "desktop/control/frames/wizard_header.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/sched_diag_data.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/service/scr_wnd_status.h"
#include "desktop/scripts/service/service_analysis_view.h"
#include "desktop/scripts/service/service_select_state.h"

namespace {

QString SvcQs(const CStr& text) {
    return QString::fromStdU16String(text.Text());
}

// The folder of a directory category of the file subsystem; empty without one.
std::string SvcCategoryFolder(int32_t category) {
    CFileSubsystem* files = GetFileSubsystem();
    return files && files->HasDirectoryInfo(category)
               ? files->GetDirectoryInfo(category).GetBrowseLocation().ToUtf8()
               : std::string();
}

std::string SvcUpper(std::string s) {
    // The parameter is unsigned char because toupper is undefined for negative values, which plain
    // char can give for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The service-test files of the kind in a folder, sorted by name.
std::vector<std::string> SvcListScripts(const std::string& folder, uint32_t kind) {
    // The error-code forms turn a missing or unreadable folder into an empty list instead of an
    // exception when it is opened.
    std::vector<std::string> out;
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return out;
    // "*.SVT" or "*.SVT-941": the extension after the star.
    const std::string ext =
        SvcUpper(CStr(GetScriptLibrary(kind).GetScriptFileMask()).ToUtf8().substr(1));
    // The mask lost just its star, because extension() keeps the dot: "run.svt" gives ".svt",
    // which in capitals equals ".SVT". The exact comparison keeps "*.SVT" from taking "SVT-941"
    // files too. Subfolders are not searched.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        if (SvcUpper(entry.path().extension().string()) == ext)
            out.push_back(entry.path().string());
    }
    // Sorts whole paths by their bytes, so capitals come before small letters.
    std::sort(out.begin(), out.end());
    return out;
}

// The schematic (page 2), made by the instrument system's factory.
class CSvcManualPage : public CWizardPage {
public:
    // The page stays blank when there is no factory or the factory returns null.
    CSvcManualPage(const ServiceManualViewFactory& factory, CInstConfigBase* config,
                   QWidget* parent)
        : CWizardPage(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (QWidget* view = factory ? factory(config, this) : nullptr) layout->addWidget(view);
    }
};

// State 1: the service-test file of the run (service tests) or the diagnostic template (user
// diagnostics).
class CSvcSelectPage : public CWizardPage {
public:
    static constexpr int kPicker = 1668, kRunFile = 1141, kOperator = 1043, kComment = 1117,
                         kCount = 1670, kYes = 1669, kChoose = 1460;

    // Builds one of two forms: with a template picker and an operator field, or with just the run
    // file and a button to choose it. The page keeps references to the wizard and the state, so
    // both must outlive it.
    CSvcSelectPage(CServiceTestWizard& wizard, CServiceTestSelectSamplesState& state,
                   QWidget* parent)
        : CWizardPage(parent), m_rWizard(wizard), m_rState(state) {
        auto* form = new QFormLayout(this);
        if (state.IsTemplateForm()) {
            m_pPicker = Named(new QComboBox(this), kPicker);
            // The empty first row becomes the current one, so no template looks chosen at the
            // start. The picker is connected further down, so filling it doesn't call
            // ChooseTemplate.
            m_pPicker->addItem(QString());
            for (const std::string& f : SvcListScripts(SvcCategoryFolder(5), wizard.GetKind()))
                m_pPicker->addItem(QString::fromStdString(f));
            form->addRow(m_pPicker);
            m_pRunFile = Named(new QLabel(this), kRunFile);
            form->addRow(m_pRunFile);
            m_pOperator = Named(new QLineEdit(this), kOperator);
            m_pOperator->setMaxLength(
                static_cast<int>(CServiceTestSelectSamplesState::kOperatorLimit));
            form->addRow(m_pOperator);
            m_pComment = Named(new QLabel(this), kComment);
            m_pCount = Named(new QLabel(this), kCount);
            m_pYes = Named(new QLabel(this), kYes);
            form->addRow(m_pComment);
            form->addRow(m_pCount);
            form->addRow(m_pYes);
            QObject::connect(m_pPicker, &QComboBox::currentIndexChanged, this, [this] {
                m_rState.ChooseTemplate(CFileSpec(CStr::FromQString(m_pPicker->currentText())));
                Refresh();
            });
            // textEdited fires for the user's typing but not for setText, so Refresh can write the
            // field without coming back here. The text is static in the state class and thus
            // outlasts this page.
            QObject::connect(m_pOperator, &QLineEdit::textEdited, this, [](const QString& t) {
                CServiceTestSelectSamplesState::OperatorText() = CStr::FromQString(t);
            });
        } else {
            m_pRunFile = Named(new QLabel(this), kRunFile);
            form->addRow(m_pRunFile);
            // The port row's own button: the file chosen, or a new one named, goes to the port.
            auto* choose = Named(new QPushButton(QStringLiteral("Browse..."), this), kChoose);
            form->addRow(choose);
            // The wizard is told about the sample when ChooseSample succeeds; the buttons and the
            // page are refreshed in either case.
            QObject::connect(choose, &QPushButton::clicked, this, [this] {
                if (m_rState.Samples().ChooseSample(0))
                    m_rWizard.SetSamplesChosen(m_rState.Samples().HoldsSample(0));
                m_rState.RefreshButtons();
                Refresh();
            });
        }
        Refresh();
    }

    void Refresh() override {
        // The picker exists in the template form alone, so it tells which labels were made; the
        // others are still null in the port form.
        if (m_pPicker) {
            m_pRunFile->setText(SvcQs(m_rState.GetRunFile().GetFullPath()));
            m_pOperator->setText(SvcQs(CServiceTestSelectSamplesState::OperatorText()));
            m_pComment->setText(SvcQs(m_rState.GetComment()));
            m_pCount->setText(QString::number(m_rState.GetCount()));
            m_pYes->setText(SvcQs(m_rState.GetYesText()));
        } else {
            m_pRunFile->setText(SvcQs(m_rState.Samples().GetFileSpec(0).GetFullPath()));
        }
    }

private:
    template <typename W>
    static W* Named(W* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    }

    CServiceTestWizard& m_rWizard;
    CServiceTestSelectSamplesState& m_rState;
    QComboBox* m_pPicker = nullptr;
    QLabel* m_pRunFile = nullptr;
    QLineEdit* m_pOperator = nullptr;
    QLabel* m_pComment = nullptr;
    QLabel* m_pCount = nullptr;
    QLabel* m_pYes = nullptr;
};

// State 2: the file of the run.
class CSvcRunPage : public CWizardPage {
public:
    // Shares ownership of the samples, so the page can read the file's path whatever becomes of
    // the state.
    CSvcRunPage(std::shared_ptr<CServiceTestSamplesData> samples, QWidget* parent)
        : CWizardPage(parent), m_pSamples(std::move(samples)), m_pFile(new QLabel(this)) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_pFile);
        layout->addStretch(1);
        Refresh();
    }
    void Refresh() override { m_pFile->setText(SvcQs(m_pSamples->GetFileSpec(0).GetFullPath())); }

private:
    std::shared_ptr<CServiceTestSamplesData> m_pSamples;
    QLabel* m_pFile;
};

}  // namespace

// ---- Controller

CInstrumentControllerDescriptor CServiceTestController::DefaultDescriptor(int32_t mode) {
    // Degas mode has no case of its own and takes the default, as would an unknown mode. The
    // scheduled mode's 65535 is not bound as a command; its menu item goes by GetMenuCommandId.
    switch (mode) {
        case kServiceTest:
            return {7, 0, "ServiceTestAnalysis", 2170, 2007, 2639};
        case kServiceUserDiag:
            return {12, 0, "ServiceTestUserDiag", 2193, 2007, 2639};
        case kServiceScheduled:
            return {65535, 0, "ServiceTestUserSchedDiag", 2193, 2007, 2639};
        default:
            return {13, 0, "ServiceTestDegas", 2170, 2007, 2639};
    }
}

CServiceTestController::CServiceTestController(CInstrumentSystemBase& system,
                                               SServiceContext context,
                                               ServiceManualViewFactory manualViews, int32_t mode,
                                               const CInstrumentControllerDescriptor* descriptor)
    : CInstrumentControllerBase(system.GetConfig().get(),
                                descriptor ? *descriptor : DefaultDescriptor(mode)),
      m_rSystem(system),
      m_Ctx(std::move(context)),
      m_ManualViews(std::move(manualViews)),
      m_iMode(mode) {
    // The gaps in the context are filled from the system before the wizard is made, because the
    // wizard gets its links from this context. The log is held as a plain pointer, so it must
    // outlive the controller's use of it.
    if (!m_Ctx.links.config) m_Ctx.links.config = system.GetConfig();
    if (!m_Ctx.links.log) m_Ctx.links.log = system.GetLog().get();
    std::unique_ptr<CServiceTestWizard> wizard = MakeServiceTestWizard(mode, m_Ctx);
    // Asked before the move, which leaves the local pointer empty. A new wizard can already report
    // a run.
    const bool running = wizard->IsRunning();
    AttachWizard(std::move(wizard), running);
    // Script kind 1 is for instrument kind 1; other kinds, or no configuration, use 0.
    const uint32_t kind =
        m_Ctx.links.config && m_Ctx.links.config->GetInstrumentKind() == 1 ? 1 : 0;
    // Checked once: templates added later count from the next start of the program.
    m_fTemplates = !SvcListScripts(SvcCategoryFolder(5), kind).empty();
}

// The frame's destructor asks this controller for its wizard, so the frame has to go while both
// still exist.
CServiceTestController::~CServiceTestController() {
    DropFrame();
}

// The scheduled mode's menu item lies at an offset from the instrument's own menu base; without a
// configuration the descriptor's number is used.
int32_t CServiceTestController::GetMenuCommandId() const {
    if (m_iMode == kServiceScheduled && m_pConfig)
        return m_pConfig->GetMenuIdBase() + kScheduleCommandOffset;
    return GetCommandId();
}

// A unit in use disables the item unless this wizard is the one running, so the user can still get
// back to its window. On top of that, the two diagnostic modes need a template, and the others
// need a host in service mode.
bool CServiceTestController::UpdateMenuItem() {
    CServiceTestWizard* wizard = GetServiceWizard();
    // Not beside another operation of the unit (a degas unit's run on a port counts too).
    bool enabled = !(m_pConfig && m_pConfig->IsInUse()) || (wizard && wizard->IsRunning());
    if (m_iMode == kServiceUserDiag || m_iMode == kServiceScheduled) {
        enabled = enabled && m_fTemplates;
    } else {
        IInstrumentHost* host = GetInstrumentHost();
        enabled = enabled && host && host->IsServiceMode();
    }
    return enabled;
}

std::unique_ptr<CInstrumentSystemFrame> CServiceTestController::CreateFrame() {
    auto frame = std::make_unique<CScrWindowFrame>(*this, m_Ctx.links.channel);
    CServiceTestWizard* wizard = GetServiceWizard();
    // Choosing the command with the wizard idle starts a new test.
    if (wizard && !wizard->IsRunning()) {
        // The frame exists before the wizard is entered, so it has to be refreshed to show the
        // state that Enter leads to. A running wizard skips this, and opening its window doesn't
        // disturb the run.
        wizard->Enter();
        frame->Refresh();
    }
    return frame;
}

CScrWindowFrame* CServiceTestController::GetScriptFrame() const {
    return dynamic_cast<CScrWindowFrame*>(GetFrame());
}

// ---- Frame

CScrWindowFrame::CScrWindowFrame(CServiceTestController& controller, CScrCommTransport* channel)
    : CWizardFrameBase(controller, controller.GetWizard()), m_rController(controller) {
    CInstConfigBase* config = controller.Config();
    // Must exist before CreateStatusView is called, which uses it directly. Without a
    // configuration the status is black on white.
    m_pStatus = std::make_unique<CScrWndStatus>(channel, config ? config->GetBackColor() : 0xFFFFFF,
                                                config ? config->GetForeColor() : 0);
    AddHeaderEntry(CStr::CStrFromResource(kNameWizard), kPageWizard, true);
    AddHeaderEntry(CStr::CStrFromResource(kNameLog), kPageLog, false);
    AddHeaderEntry(CStr::CStrFromResource(kNameManual), kPageManual, false);
    CWizzardHandler* wizard = controller.GetWizard();
    // The wizard may have served an earlier window; a close request left from that one must not
    // carry over to this one.
    wizard->ClearCloseRequest();
    PlaceButtonBar(wizard->CreateButtonView());
    // The size a window opens at where none was saved; a saved place is restored in Build.
    if (Window()) Window()->Outer()->resize(kClientWidth, kClientHeight);
    Build();
    if (Window()) Window()->setWindowTitle(SvcQs(controller.GetCaption(false)));
}

CScrWindowFrame::~CScrWindowFrame() {
    // The wizard lives on in the controller, so it has to forget the header before the header goes
    // with this window.
    if (CServiceTestWizard* wizard = m_rController.GetServiceWizard()) wizard->SetHeader(nullptr);
    if (m_pScriptHeader) m_pScriptHeader->Clear();
}

QWidget* CScrWindowFrame::CreateHeader(QWidget* parent) {
    CServiceTestWizard* wizard = m_rController.GetServiceWizard();
    CInstConfigBase* config = m_rController.Config();
    // Detached first, so the wizard holds no old header while the new one is being made. The
    // wizard must exist here, as its pointer is used directly.
    wizard->SetHeader(nullptr);
    m_pScriptHeader =
        new CWizardHeader(this, parent, CStr::FromUtf8(config ? config->GetName() : std::string()),
                          m_rController.Context().links.log);
    wizard->SetHeader(m_pScriptHeader);
    return m_pScriptHeader;
}

CWizardPage* CScrWindowFrame::CreatePage(int32_t page, QWidget* parent) {
    CServiceTestWizard* wizard = m_rController.GetServiceWizard();
    switch (page) {
        case kPageWizard:
            // The log and manual pages hide buttons 0 and 1, so coming back to the wizard page
            // sets the buttons up again for the current state.
            wizard->SetupButtons(wizard->GetStateId());
            return CreateStatePage(parent);
        case kPageLog:
            wizard->SetButtonVisible(0, false);
            wizard->SetButtonVisible(1, false);
            return new CInstLogPage(m_rController.Context().links.log, parent);
        case kPageManual:
            wizard->SetButtonVisible(0, false);
            wizard->SetButtonVisible(1, false);
            return new CSvcManualPage(m_rController.ManualViews(), m_rController.Config(), parent);
        default:
            return nullptr;
    }
}

// The keys are the page numbers given to AddHeaderEntry, so a header entry and a page are made the
// same way.
CWizardPage* CScrWindowFrame::CreateHeaderView(int32_t key, QWidget* parent) {
    return CreatePage(key, parent);
}

// The state number alone doesn't fix the state's class, so the cast decides. State 2 gets the live
// reports when it is a CServiceTestAnalysisState and otherwise a plain page with the file's path;
// a state without a page gives null.
CWizardPage* CScrWindowFrame::CreateStatePage(QWidget* parent) {
    CServiceTestWizard* wizard = m_rController.GetServiceWizard();
    switch (wizard->GetStateId()) {
        case 1:
            if (auto* state = dynamic_cast<CServiceTestSelectSamplesState*>(wizard->GetState()))
                return new CSvcSelectPage(*wizard, *state, parent);
            return nullptr;
        case 2:
            if (auto* state = dynamic_cast<CServiceTestAnalysisState*>(wizard->GetState()))
                return new CServiceTestAnalysisStateView(*state, parent);
            return new CSvcRunPage(wizard->GetSamplesData(), parent);
        default:
            return nullptr;
    }
}

QWidget* CScrWindowFrame::CreateStatusView(QWidget* parent) {
    return m_pStatus->CreateView(parent);
}

// ---- Creation

namespace {

// The controller as the instrument system keeps it, with the scheduled runs' starter beside it.
struct SServiceControllerHolder {
    std::unique_ptr<CServiceTestController> controller;
    std::unique_ptr<CSchedDiagStarter> starter;
    CInstrumentSystemBase* system = nullptr;
    // The order matters: the system first lets go of the starter, then the starter goes, and last
    // the controller it refers to. Holders of other modes have no starter and leave the system's
    // setting alone. The system must still take calls at this point.
    ~SServiceControllerHolder() {
        if (starter && system) system->SetScheduledDiagnostics(nullptr);
        starter.reset();
        controller.reset();
    }
};

}  // namespace

// The system gets the holder rather than the bare controller, so the starter lives as long as the
// controller. The returned pointer is not owned by the caller and is good while the holder exists.
CServiceTestController* CreateServiceTestController(CInstrumentSystemBase& system,
                                                    SServiceContext context,
                                                    ServiceManualViewFactory manualViews,
                                                    int32_t mode) {
    auto holder = std::make_shared<SServiceControllerHolder>();
    holder->controller = std::make_unique<CServiceTestController>(system, std::move(context),
                                                                  std::move(manualViews), mode);
    holder->system = &system;
    CServiceTestController* controller = holder->controller.get();
    if (mode == kServiceScheduled) {
        holder->starter = std::make_unique<CSchedDiagStarter>(*controller);
        system.SetScheduledDiagnostics(holder->starter.get());
    }
    system.AddController(holder);
    system.RegisterServiceMenu();
    return controller;
}

// The handlers keep a reference to the controller, so it must outlive its bindings in the host.
void BindServiceTestController(IInstrumentHost& host, CServiceTestController& controller) {
    // Mode 3 has no command of its own: the window opens when a scheduled run starts.
    if (controller.GetMode() != kServiceScheduled)
        host.BindCommand(controller.GetCommandId(), [&controller] { controller.OnMenuCommand(); });
    // Bound in the scheduled mode too, under the number from GetMenuCommandId, so that item is
    // enabled and disabled although no command is bound here.
    host.BindUpdate(controller.GetMenuCommandId(), [&controller](SInstMenuState& state) {
        state.enabled = controller.UpdateMenuItem();
    });
}

// ---- Scheduled runs

void CSchedDiagStarter::StartScheduledRun(CInstrumentSystemBase& system,
                                          CScrScheduleDiagnosticData& schedule, int entry) {
    // Does nothing unless the controller's wizard is one for scheduled runs.
    auto* wizard = dynamic_cast<CSchedDiagWizard*>(m_rController.GetServiceWizard());
    if (!wizard) return;
    const std::shared_ptr<CInstConfigBase> config = system.GetConfig();
    const CStr serial = CStr::FromUtf8(config ? config->GetSerialNumber() : std::string());
    const CStr folder = CStr::FromUtf8(schedule.GetFolder());
    std::vector<CFileSpec> files;
    // One variable serves the names of the whole batch and is stored in the wizard after the loop,
    // even when no file was made.
    uint16_t sequence = wizard->GetSequence();
    for (const CFileSpec& templ : schedule.GetEntry(entry).files) {
        auto source = OpenServiceDocument(wizard->GetKind(), templ, kSvcAccessTemplate);
        // A template that can't be opened, gets no name or can't be saved is left out and the rest
        // go on. With three templates and the second unreadable, two files are queued in their old
        // order.
        if (!source) continue;
        const CFileSpec made = source->MakeDefaultFileSpec(sequence, serial, folder);
        if (!made.IsEmpty() && source->SaveAs(made)) files.push_back(made);
    }
    wizard->SetSequence(sequence);
    // A series already running takes the new files after its own.
    if (wizard->IsRunning()) {
        for (const CFileSpec& f : files) wizard->DueList().push_back(f);
    } else {
        // An idle wizard gets a new list in place of its old one, which may be empty when no
        // template could be turned into a file.
        wizard->SetDueList(std::move(files));
    }
    wizard->SetPromptEnabled(schedule.IsPromptEnabled(entry));
    // With the prompt off, the minutes set earlier stay in the wizard.
    if (schedule.IsPromptEnabled(entry))
        wizard->SetPromptMinutes(schedule.GetEntry(entry).promptMinutes);
    // Comes last because making the window enters an idle wizard, which needs its list and prompt
    // settings by then.
    m_rController.ShowFrame();
}
