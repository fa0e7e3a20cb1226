#include "desktop/shell/analyzer_systems.h"
#include "desktop/records/file_manager.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cstring>

#include "desktop/control/calibration/cal_front_ends.h"
#include "desktop/control/frames/analysis_frame.h"
#include "desktop/control/frames/simple_frame.h"
#include "desktop/control/views/manual_control_view_6573.h"
#include "desktop/control/views/status_view.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/add_analyzer.h"
#include "desktop/instrument/app_image.h"
#include "desktop/instrument/dialogs/add_analyzer_dlg.h"
#include "desktop/instrument/dialogs/inst_init_dlg.h"
#include "desktop/instrument/dialogs/inst_log_view.h"
#include "desktop/instrument/inst_config_6573.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/instrument/tcp_term.h"
#include "desktop/scripts/service/service_controller.h"
#include "desktop/scripts/service/service_restart_hold.h"
#include "desktop/shell/account_info.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/port_sample_host.h"
#include "desktop/shell/report_services.h"
#include "desktop/ui/ui_env.h"
#include "desktop/viewer/report_frame.h"
#include "linklib/comdtlnk.h"

namespace {
// The analyzer's popup (menu resources 1020-1023): command offsets from the unit's menu base.
struct SMenuItem {
    int32_t offset;  // -1: a separator
    const char* text;
    bool checkable;
};
const SMenuItem kAnalyzerMenu[] = {
    {CInstrumentSystemBase::kCmdManualControl, "&Manual Control", true},
    {CInstrumentSystemBase::kCmdInstrumentWindow, "&Instrument Window", false},
    {CInstrumentSystemBase::kCmdStatusWindow, "&Status Window", false},
    {CInstrumentSystemBase::kCmdLogWindow, "&Log Window", false},
    {-1, nullptr, false},
    {30, "Start &Analysis...", false},
    {31, "&Quick Start...", false},
    {32, "&Blank Analysis...", false},
    {43, "&Reference Analysis...", false},
    {-1, nullptr, false},
    {CInstrumentSystemBase::kCmdConfigure, "&Configuration...", false},
    {CInstrumentSystemBase::kCmdRestoreCalibration, "&Restore Calibration...", false},
    {CInstrumentSystemBase::kCmdSaveCalibration, "Sa&ve Calibration...", false},
};
// The service work of the analyzer, after its calibrations: its two service-test windows (the
// interactive service test, offset 7, and the user diagnostics, 12) and the service commands its
// service menu binds. Each item is greyed by the update its command registers (service mode,
// full rights, the diagnostic templates).
const SMenuItem kAnalyzerServiceMenu[] = {
    {7, "Service &Test...", false},
    {12, "&User Diagnostics...", false},
    {CInstrumentSystemBase::kCmdServiceEdit, "&Edit Service-Test Files...", false},
    {CInstrumentSystemBase::kCmdServiceReport, "Re&port Service-Test Files...", false},
    {CInstrumentSystemBase::kCmdServiceExport, "Service-Test &Options Reports...", false},
    {CInstrumentSystemBase::kCmdServiceList, "&List Service-Test Files...", false},
    {CInstrumentSystemBase::kCmdDiagnosticReports, "&Diagnostic Reports...", false},
    {CInstrumentSystemBase::kCmdEditSchedule, "Diagnostic Sc&hedule...", false},
    {CInstrumentSystemBase::kCmdProblemDiagnostic, "Pro&blem Diagnostic...", false},
};
constexpr char kCommandProperty[] = "qvxCommand";
constexpr int32_t kDefaultCommTimeout = 10;
// Note: an analyzer just added did not come up and was taken out of the settings again.
constexpr int kTextAnalyzerNotKept = 39003;
// The limit must fit the link's 32-bit milliseconds.
constexpr int32_t kMaxCommTimeout = 4294967;
constexpr char kInstrumentMenuProperty[] = "qvxInstrumentMenu";

// The window content of a view object that is not itself a widget: the view goes while its
// window is still whole, before the widgets below it are deleted.
// The schematic's size on the pages that show it: from the dialog font.
QRect AnalyzerSchematicRect() {
    const QFontMetrics fm(GetDialogFont());
    return QRect(0, 0, 90 * fm.averageCharWidth(), 26 * fm.lineSpacing());
}

bool AnalyzerHasPoTube(CInstConfigBase& config) {
    auto* analyzer = dynamic_cast<CInstConfig6573*>(&config);
    return analyzer ? analyzer->HasPoTube() : true;
}

// The analyzer's settings that every analysis started on it carries: the volume correction goes
// into the start record, the Po tube and the tall elevator decide the start checks. Read when the
// analyzer comes up and again whenever its configuration dialog is accepted.
class CAnalyzerProfileSettings : public CInstConfigData {
public:
    CAnalyzerProfileSettings(CInstConfig6573& config, SAnalyzerProfile& profile)
        : CInstConfigData(&config), m_config(config), m_profile(profile) {
        Register();
        Read();
    }
    void OnConfigAccepted() override { Read(); }

private:
    void Read() { ReadAnalyzerSettings(m_profile, m_config); }

    CInstConfig6573& m_config;
    SAnalyzerProfile& m_profile;
};

class CViewHolder : public QWidget {
public:
    explicit CViewHolder(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~CViewHolder() override { m_view.reset(); }
    CViewHolder(const CViewHolder&) = delete;
    CViewHolder& operator=(const CViewHolder&) = delete;

    template <typename TView>
    QWidget* Hold(std::unique_ptr<TView> view, QWidget* window) {
        if (window) layout()->addWidget(window);
        m_view = std::shared_ptr<TView>(std::move(view));
        return this;
    }

private:
    std::shared_ptr<void> m_view;
};

using SWindowViews = CInstrumentSimpleController::SViews;

QWidget* MakeStatusView(CStatusSource* source, QWidget* parent) {
    auto* holder = new CViewHolder(parent);
    auto view = std::make_unique<CStatusView>(source, holder, Qt::black, QColor(0xF0, 0xF0, 0xF0));
    QWidget* window = view->GetWnd();
    return holder->Hold(std::move(view), window);
}

// The log window's one view: the instrument's log with the analyzer's categories.
SWindowViews LogWindowViews(CInstrumentSystemBase& system) {
    SWindowViews v;
    if (!system.GetLog()) return v;
    const QFontMetrics fm(GetDialogFont());
    v.preferredWidth = 100 * fm.averageCharWidth();
    v.preferredHeight = 24 * fm.lineSpacing();
    v.main = [&system](QWidget* parent) -> QWidget* {
        auto* holder = new CViewHolder(parent);
        CInstLogViewFactory factory(system.GetConfig());
        for (int c : {NInstLog::eAnalysis, NInstLog::eCalibration, NInstLog::eMessage})
            factory.SetCategoryOffered(c, true);
        auto view = std::make_unique<CInstLogView>(system.GetLog(), factory.Config(),
                                                   factory.Offered(), holder);
        QWidget* window = view->Window();
        return holder->Hold(std::move(view), window);
    };
    return v;
}
}  // namespace

// ----- host

CFrameInstrumentHost::CFrameInstrumentHost(CMainFrameBase& frame) : m_frame(frame) {}

CFrameInstrumentHost::~CFrameInstrumentHost() {
    for (const auto& [command, owner] : m_owners) {
        (void)command;
        m_frame.MenuEvents().Unsubscribe(owner.get(), kEvMenuCommand);
    }
}

void CFrameInstrumentHost::InsertInstrumentMenu(int position, const CStr& caption, int menuId,
                                                int32_t commandBase) {
    auto* menu = new QMenu(caption.ToQString(), &m_frame);
    menu->setProperty(kInstrumentMenuProperty, menuId);
    for (const SMenuItem& item : kAnalyzerMenu) {
        if (item.offset < 0) {
            menu->addSeparator();
            continue;
        }
        const int32_t command = commandBase + item.offset;
        QAction* a = menu->addAction(QString::fromUtf8(item.text));
        a->setProperty(kCommandProperty, command);
        a->setCheckable(item.checkable);
        QObject::connect(a, &QAction::triggered, &m_frame,
                         [this, command]() { m_frame.OnCommand(command); });
    }
    AddCalibrationMenuItems(*menu, commandBase, [this](QAction* a, int32_t command) {
        a->setProperty(kCommandProperty, command);
        QObject::connect(a, &QAction::triggered, &m_frame,
                         [this, command]() { m_frame.OnCommand(command); });
    });
    menu->addSeparator();
    for (const SMenuItem& item : kAnalyzerServiceMenu) {
        const int32_t command = commandBase + item.offset;
        QAction* a = menu->addAction(QString::fromUtf8(item.text));
        a->setProperty(kCommandProperty, command);
        QObject::connect(a, &QAction::triggered, &m_frame,
                         [this, command]() { m_frame.OnCommand(command); });
    }
    QObject::connect(menu, &QMenu::aboutToShow, &m_frame, [this, menu]() { UpdateItems(menu); });
    const QList<QAction*> bar = m_frame.menuBar()->actions();
    QAction* before = position >= 0 && position < bar.size() ? bar[position] : nullptr;
    m_frame.menuBar()->insertMenu(before, menu);
}

void CFrameInstrumentHost::DeleteInstrumentMenu(int position) {
    const QList<QAction*> bar = m_frame.menuBar()->actions();
    if (position < 0 || position >= bar.size()) {
        return;
    }
    QMenu* menu = bar[position]->menu();
    if (!menu || !menu->property(kInstrumentMenuProperty).isValid()) {
        return;  // never one of the program's own menus
    }
    m_frame.menuBar()->removeAction(bar[position]);
    menu->deleteLater();
}

void CFrameInstrumentHost::UpdateItems(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        const QVariant command = a->property(kCommandProperty);
        if (!command.isValid()) {
            continue;
        }
        auto it = m_updates.find(command.toInt());
        if (it == m_updates.end()) {
            continue;
        }
        SInstMenuState state{a->isEnabled(), a->isChecked()};
        it->second(state);
        a->setEnabled(state.enabled);
        if (a->isCheckable()) {
            a->setChecked(state.checked);
        }
    }
}

void CFrameInstrumentHost::BindCommand(int32_t command, std::function<void()> handler) {
    auto& owner = m_owners[command];
    if (owner) {
        m_frame.MenuEvents().Unsubscribe(owner.get(), kEvMenuCommand);
    } else {
        owner = std::make_unique<char>();
    }
    m_frame.MenuEvents().Subscribe(
        kEvMenuCommand, owner.get(),
        [handler = std::move(handler)](zEvent*) {
            handler();
            return 1;
        },
        command, command);
}

std::vector<int32_t> CFrameInstrumentHost::BoundCommands() const {
    std::vector<int32_t> commands;
    for (const auto& [command, owner] : m_owners) {
        (void)owner;
        commands.push_back(command);
    }
    return commands;
}

void CFrameInstrumentHost::BindUpdate(int32_t command,
                                      std::function<void(SInstMenuState&)> update) {
    m_updates[command] = std::move(update);
}

void CFrameInstrumentHost::UnbindCommand(int32_t command) {
    auto it = m_owners.find(command);
    if (it != m_owners.end()) {
        m_frame.MenuEvents().Unsubscribe(it->second.get(), kEvMenuCommand);
        m_owners.erase(it);
    }
    m_updates.erase(command);
}

void CFrameInstrumentHost::PostCommand(int32_t command) {
    QMetaObject::invokeMethod(
        &m_frame, [frame = &m_frame, command]() { frame->OnCommand(command); },
        Qt::QueuedConnection);
}

void CFrameInstrumentHost::PostMainMessage(unsigned message) {
    m_frame.PostFrameMessage(static_cast<int>(message));
}

bool CFrameInstrumentHost::IsActiveChildMaximized() const {
    const QMdiSubWindow* active = m_frame.Client() ? m_frame.Client()->activeSubWindow() : nullptr;
    return active && active->isMaximized();
}

void CFrameInstrumentHost::CloseMainWindow(unsigned reason) {
    m_closeReason = reason;
    // The last analyzer is gone: the program ends even if a document or a system would keep it.
    m_frame.RequestClose(static_cast<int>(reason));
}

bool CFrameInstrumentHost::AskYesNo(unsigned messageId) {
    CLogMessage msg;
    msg.AskYesNoId(messageId);
    return msg.IsYes();
}

void CFrameInstrumentHost::PostNote(const CStr& text) {
    CLogMessage().PostNote(text);
}

std::string CFrameInstrumentHost::ChooseFile(int kind, unsigned title, const std::string& folder,
                                             const std::string& filter,
                                             const std::string& proposed) {
    if (chooseFile) {
        return chooseFile(kind, folder, proposed);
    }
    const QString caption = CStr::CStrFromResource(title).ToQString();
    QFileDialog dialog(&m_frame, caption, QString::fromStdString(kind == 2 ? proposed : folder),
                       QString::fromStdString(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A filter with a caption shows the caption alone, not its patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (kind == 2) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without an extension takes the type offered here before the dialog
        // closes, so that the dialog's own question guards an existing file of that name.
        static const QRegularExpression firstType(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch type = firstType.match(QString::fromStdString(filter));
        if (type.hasMatch()) dialog.setDefaultSuffix(type.captured(1));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

bool CFrameInstrumentHost::IsOptionKeySet(int index) const {
    return ::IsOptionKeySet(index);
}

bool CFrameInstrumentHost::HasFullUserRights() const {
    // The administrator's restricted mode takes away from the user what an account without full
    // rights lacks: the analyzers' and units' calibrations, configuration and manual control.
    return CAccountInfo::Instance().HasFullUserRights() && !UiSettings().restrictUser;
}

bool CFrameInstrumentHost::IsServiceMode() const {
    return ::IsOptionKeySet(kOptionServiceMode);
}

// ----- the analyzer's instrument system

C6573InstrumentSystem::C6573InstrumentSystem(CInstInit6573& init,
                                             std::shared_ptr<CInstrumentComBase> link,
                                             const SContext& context)
    : CInstrumentSystemBase(std::move(link)), m_init(init), m_pSettings(context.settings) {
    // The starter owns the analyzer's link and configuration and keeps them past this system:
    // the system holds the configuration without owning it.
    SetConfig(std::shared_ptr<CInstConfigBase>(std::shared_ptr<void>(), &init.Config()), 0);
    EnableBusyGate();
    CInstrument* inst = init.GetInstrument();
    m_pStatus = std::make_unique<CStatusSource>(inst->GetOperState(), inst->GetOperFE());
    inst->AddObserver(this);
    m_pRequests = std::make_unique<COperFERequests>(inst->GetOperFE());
    m_pPanelOperation = std::make_unique<CPanelOperationPrompt>(m_pStatus.get(), inst->GetOperFE(),
                                                                GetLog(), nullptr);
    CModuleAnswerWatch::SHooks moduleHooks;
    moduleHooks.log = [log = GetLog()](const CStr& line) {
        if (!log) return;
        CDateTime now;
        now.SetTime(CDateTime::Now());
        log->LogAnalysisEvent(now, line, false);
    };
    moduleHooks.note = [](const CStr& text) { CLogMessage().PostNote(text); };
    m_pModuleWatch = std::make_unique<CModuleAnswerWatch>(
        m_pStatus.get(), CStr::FromUtf8(init.Config().GetName()), std::move(moduleHooks));
    m_Profile.serialNumber = init.Config().GetSerialNumber();
    m_Profile.unitNumber = init.GetIndex();
    m_Profile.modelLetters = init.GetInitSequence()->ModelLetters();
    if (auto* config = dynamic_cast<CInstConfig6573*>(&init.Config())) {
        config->SetModelLetters(m_Profile.modelLetters);
        config->SetLog(GetLog());
        config->SetInitChannel(&init.GetInitSequence()->InitFE());
        m_Profile.storedPoMmHg = config->GetPoPressure();
        m_pProfileSettings = std::make_unique<CAnalyzerProfileSettings>(*config, m_Profile);
    }
    // The analyzer's own log entries (script messages, instrument log lines) are fetched from the
    // script channel for as long as the system exists; a running analysis hands them to the
    // sample at its port.
    if (CScrLogMonitor* monitor =
            CreateScriptLogMonitor(inst->GetScriptChannel(), MakeAnalyzerLogEntryHandler())) {
        monitor->Start();
    }
    for (int32_t mode : {kModeNormal, kModeQuickStart, kModeBlank, kModeReference}) {
        CAnalysisWizardNormal::SContext ctx;
        ctx.hub = context.hub;
        ctx.settingsFile = init.Config().GetSettingsFileSpec();
        ctx.links.status = m_pStatus.get();
        ctx.links.requests = m_pRequests.get();
        ctx.links.log = GetLog().get();
        ctx.links.analyzer = &m_Profile;
        ctx.links.scriptLog = GetScriptLogMonitor();
        ctx.showError = context.showError;
        ctx.askYesNo = context.askYesNo;
        ctx.askYesNoText = context.askYesNoText;
        ctx.config = &init.Config();
        ctx.reports = context.reports;
        ctx.closeSampleEditor = context.closeSampleEditor;
        ctx.reports.openSample = [this, mode,
                                  other = context.reports.openSample](const CFileSpec& file) {
            if (!OpenRunPortSample(Controller(mode), file) && other) other(file);
        };
        auto controller = std::make_shared<CAnalysisControllerBase>(
            &init.Config(), mode, std::move(ctx),
            std::function<std::unique_ptr<CInstrumentSystemFrame>()>(), context.serviceMode);
        m_Analysis.push_back(controller.get());
        AddController(std::move(controller));
    }
    // The calibrations of the analyzer, over its channels, with their windows and commands. A
    // Po that the pressure zero measured becomes the analyzer's stored Po.
    m_pCalibrations = CAnalyzerCalibrations::Create(
        init, context.hub, GetLog(), [this](double po) { m_Profile.storedPoMmHg = po; });
    // The instrument and status windows open at once; the log window waits for its command.
    CreateWindowControllers(InstrumentViews(), StatusViews());
    // A run picked up from a wizard's saved record reopens its analysis window on top: the window
    // follows the run to its end and review, and closing it ends the wizard, which frees the unit.
    for (CAnalysisControllerBase* c : m_Analysis) {
        const CAnalysisWizardNormal* w = c->Wizard();
        if (w && w->IsActive()) ReopenStartAnalysis(*c, AnalysisServices(*c));
    }
    // The service tests of the analyzer: the interactive run (mode 0) and the series (2).
    SServiceContext service;
    service.hub = context.hub;
    service.links.channel = inst->GetScriptChannel();
    service.links.config = GetConfig();
    service.links.log = GetLog().get();
    service.links.logMonitor = GetScriptLogMonitor();
    service.stateFile = init.Config().GetSettingsFileSpec();
    service.closeSampleEditor = context.closeSampleEditor;
    const QRect schematic = AnalyzerSchematicRect();
    CManualStatusSource* manual = inst->GetManualStatusSource();
    const bool poTube = AnalyzerHasPoTube(init.Config());
    const ServiceManualViewFactory manualViews =
        [manual, poTube, schematic](CInstConfigBase* config, QWidget* page) -> QWidget* {
        if (!manual) return nullptr;
        auto* holder = new CViewHolder(page);
        auto view =
            std::make_unique<CManualControlView6573>(holder, manual, config, poTube, schematic);
        QWidget* window = view->GetWnd();
        return holder->Hold(std::move(view), window);
    };
    for (int32_t mode : {0, 2}) {
        m_Service.push_back(CreateServiceTestController(*this, service, manualViews, mode));
    }
}

std::shared_ptr<void> C6573InstrumentSystem::InstrumentViews() {
    CInstrument* inst = m_init.GetInstrument();
    CManualStatusSource* manual = inst ? inst->GetManualStatusSource() : nullptr;
    if (!manual) return nullptr;
    auto v = std::make_shared<SWindowViews>();
    const QFontMetrics fm(GetDialogFont());
    v->preferredWidth = 90 * fm.averageCharWidth();
    v->preferredHeight = 26 * fm.lineSpacing();
    bool poTube = true;
    if (auto* config = dynamic_cast<CInstConfig6573*>(&m_init.Config())) {
        poTube = config->HasPoTube();
    }
    CInstConfigBase* config = &m_init.Config();
    v->main = [manual, config, poTube, self = this, width = v->preferredWidth,
               height = v->preferredHeight](QWidget* parent) -> QWidget* {
        auto* holder = new CViewHolder(parent);
        auto view = std::make_unique<CManualControlView6573>(holder, manual, config, poTube,
                                                             QRect(0, 0, width, height));
        // A valve or servo driven while the module does not answer would change nothing that
        // the window shows: it is refused with the word the analyzer's commands get.
        view->SetCommandGate([self] { return self->CheckAnalyzerAnswers(); });
        QWidget* window = view->GetWnd();
        return holder->Hold(std::move(view), window);
    };
    CStatusSource* status = m_pStatus.get();
    v->middle = [status](QWidget* parent) { return MakeStatusView(status, parent); };
    v->middleHeight = 8 * StatusLineHeight();
    return v;
}

std::shared_ptr<void> C6573InstrumentSystem::StatusViews() {
    auto v = std::make_shared<SWindowViews>();
    CStatusSource* status = m_pStatus.get();
    v->main = [status](QWidget* parent) { return MakeStatusView(status, parent); };
    v->preferredHeight = 8 * StatusLineHeight();
    // The width the status view asks for: narrower, its seven headings are cut.
    v->preferredWidth = 130 * StatusCharWidth();
    return v;
}

void C6573InstrumentSystem::RegisterWindowMaker(bool on) {
    if (!on) {
        SetWindowControllerMaker(nullptr);
        return;
    }
    // The system must reach the controllers it gets, to bind their commands when its popup is
    // inserted: the maker tells an analyzer's system each one it makes.
    SetWindowControllerMaker([](CInstrumentSystemBase& system, const SWindowDescriptor& d,
                                const std::shared_ptr<void>& views) -> std::shared_ptr<void> {
        SWindowViews v =
            views ? *static_cast<const SWindowViews*>(views.get()) : LogWindowViews(system);
        if (!v.main) return nullptr;
        const CInstrumentControllerDescriptor desc{static_cast<uint16_t>(d.offset),
                                                   static_cast<uint16_t>(d.initiallyOpen ? 1 : 0),
                                                   d.windowName,
                                                   d.caption,
                                                   d.icon,
                                                   d.minimizedCaption};
        auto controller = std::make_shared<CInstrumentSimpleController>(
            system.GetConfig().get(), desc, std::move(v), d.initiallyOpen);
        if (auto* analyzer = dynamic_cast<C6573InstrumentSystem*>(&system)) {
            analyzer->m_Windows.push_back(controller.get());
        }
        return controller;
    });
}

C6573InstrumentSystem::~C6573InstrumentSystem() {
    // The controllers go first: their wizards and windows hold the distributor and the requests.
    m_Analysis.clear();
    m_Windows.clear();
    m_Service.clear();
    m_pCalibrations.reset();
    m_pProfileSettings.reset();
    ReleaseControllers();
    if (CInstrument* inst = m_init.GetInstrument()) {
        inst->RemoveObserver(this);
    }
    m_pRequests.reset();
    m_pStatus.reset();
}

CAnalysisControllerBase* C6573InstrumentSystem::Controller(int32_t mode) const {
    for (CAnalysisControllerBase* c : m_Analysis) {
        if (c->GetMode() == mode) {
            return c;
        }
    }
    return nullptr;
}

bool C6573InstrumentSystem::OwnAnalysisRuns(bool orJustEnded) const {
    for (CAnalysisControllerBase* c : m_Analysis) {
        const CAnalysisWizardNormal* w = c->Wizard();
        if (w && (w->GetStateId() == 2 || (orJustEnded && w->GetStateId() == 3))) return true;
    }
    return false;
}

void C6573InstrumentSystem::OnOperationState(const CComOperTypes::SOperationState& state) {
    m_pStatus->Update(state);
    // An analysis the link started that none of this program's windows runs (the wizards have
    // picked up their own runs when the system was built): another program started it, and that
    // program keeps its data. Said in the sample field and once in the log, until it is over.
    const uint32_t status = state.U32At(CStatusSource::kOperationState);
    const bool analysis = state.U32At(CStatusSource::kRunning) != 0;
    const bool panel = state.U32At(CStatusSource::kPanelOperation) != 0;
    // An ended run waits for its program to fetch its last points: it is another program's
    // unless one of this program's windows has just ended its own.
    const bool going = status == 1 || (status == 2 && !OwnAnalysisRuns(true));
    if (!m_fForeignRun && going && analysis && !panel && !OwnAnalysisRuns()) {
        m_fForeignRun = true;
        float mass = 0;
        const uint32_t bits = state.U32At(CStatusSource::kSampleMass);
        std::memcpy(&mass, &bits, sizeof mass);
        m_pStatus->SetSampleInfo(CStr::CStrFromResource(kMsgForeignRunSample), CStr(), 0, mass);
        if (const auto log = GetLog()) {
            CDateTime now;
            now.SetTime(CDateTime::Now());
            log->LogAnalysisEvent(
                now,
                CStr(LoadFormat(kMsgForeignRun) % CStr::FromUtf8(m_init.GetInstName()).ToWide()),
                false);
        }
    } else if (m_fForeignRun && (status == 0 || panel || OwnAnalysisRuns())) {
        m_fForeignRun = false;
        if (!OwnAnalysisRuns()) m_pStatus->SetSampleInfo(CStr(), CStr(), 0, 0);
    }
}

SAnalysisFrameServices C6573InstrumentSystem::AnalysisServices(CAnalysisControllerBase& c) {
    SAnalysisFrameServices services;
    services.settings = m_pSettings;
    if (auto* config = dynamic_cast<CInstConfig6573*>(&m_init.Config())) {
        services.hasPoTube = config->HasPoTube();
    }
    // The schematic among the analysis window's views follows this analyzer.
    if (CInstrument* inst = m_init.GetInstrument()) {
        services.manual = inst->GetManualStatusSource();
    }
    // A port button of the header opens the port's own sample in a window of the main
    // window, sharing it with the run.
    if (CAnalysisWizardNormal* wizard = c.Wizard()) {
        std::weak_ptr<CGasAnalysisSamplesData> weak = wizard->SharedSamples();
        services.openSample = [weak](const CFileSpec& file) {
            OpenSharedPortSample(weak.lock(), file);
        };
    }
    return services;
}

bool C6573InstrumentSystem::OpenRunPortSample(CAnalysisControllerBase* controller,
                                              const CFileSpec& file) {
    CAnalysisWizardNormal* wizard = controller ? controller->Wizard() : nullptr;
    return wizard && OpenSharedPortSample(wizard->SharedSamples(), file);
}

bool C6573InstrumentSystem::OpenSharedPortSample(
    const std::shared_ptr<CGasAnalysisSamplesData>& samples, const CFileSpec& file) {
    auto* frame = dynamic_cast<CMainFrameBase*>(CMdiMainWindow::Instance());
    if (!samples || !frame) return false;
    for (uint16_t p = 0; p < samples->GetPortCount(); ++p) {
        std::shared_ptr<CGasAdsSample> sample = samples->GetSample(p);
        if (sample && samples->GetFileSpec(p).IsEqual(file)) {
            CFramePortSampleHost(*frame).OpenSampleEditor(p, sample);
            return true;
        }
    }
    return false;
}

void C6573InstrumentSystem::AddMenu(uint16_t unit, int position, int menuId) {
    CInstrumentSystemBase::AddMenu(unit, position, menuId);
    IInstrumentHost* host = GetInstrumentHost();
    if (!host) {
        return;
    }
    for (CAnalysisControllerBase* c : m_Analysis) {
        const int32_t command = c->GetCommandId();
        // The command opens the analysis window, which runs the controller's command.
        host->BindCommand(command, [this, c]() {
            if (CheckAnalyzerAnswers()) OpenStartAnalysis(*c, AnalysisServices(*c));
        });
        host->BindUpdate(command,
                         [c](SInstMenuState& state) { state.enabled = c->UpdateMenuItem(); });
        m_BoundCommands.push_back(command);
    }
    // The windows' commands (the log window's replaces the base's separate log window).
    for (CInstrumentControllerBase* c : m_Windows) {
        // The instrument window drives the analyzer: it says so when the analyzer does not answer.
        // It only shows another program's run.
        const bool drives =
            c->GetCommandId() - GetConfig()->GetMenuIdBase() == kCmdInstrumentWindow;
        host->BindCommand(c->GetCommandId(), [this, c, drives]() {
            if (!drives || CheckAnalyzerAnswers(false)) c->OnMenuCommand();
        });
        m_BoundCommands.push_back(c->GetCommandId());
    }
    for (CServiceTestController* c : m_Service) {
        BindServiceTestController(*host, *c);
    }
    // Manual Control opens the instrument window to drive the analyzer: it is refused as that
    // window is while the module does not answer; switching it off always goes.
    if (const auto config = GetConfig()) {
        host->BindCommand(config->GetMenuIdBase() + kCmdManualControl, [this] {
            const auto c = GetConfig();
            if (c && (c->GetManualControl() || CheckAnalyzerAnswers())) ToggleManualControl();
        });
    }
    if (m_pCalibrations) {
        m_pCalibrations->SetCommandGate([this] { return CheckAnalyzerAnswers(); });
        m_pCalibrations->BindCommands(*host);
    }
}

bool C6573InstrumentSystem::CheckAnalyzerAnswers(bool starts) {
    if (!Init().CheckLinkUp()) return false;
    const std::wstring name = CStr::FromUtf8(Init().GetInstName()).ToWide();
    if (m_pStatus && !m_pStatus->ModuleAnswers()) {
        // Sent now, a command would wait on a module that does not answer: the analyzer refuses
        // it.
        CLogMessage().PostNote(CStr(LoadFormat(kMsgModuleDoesNotAnswer) % name));
        return false;
    }
    if (starts && m_fForeignRun) {
        // An operation started now would take the analyzer from the run of the program that
        // started it, whose points it has not all taken yet.
        CLogMessage().PostNote(CStr(LoadFormat(kMsgForeignRunHolds) % name));
        return false;
    }
    return true;
}

void C6573InstrumentSystem::LoadCalibration(const std::string& file) {
    if (m_pCalibrations) {
        m_pCalibrations->System().LoadCalibrationFile(CFileSpec(CStr::FromUtf8(file)));
    }
}

void C6573InstrumentSystem::SaveCalibration(const std::string& file) {
    if (m_pCalibrations) {
        m_pCalibrations->System().SaveCalibrationFile(CFileSpec(CStr::FromUtf8(file)));
    }
}

void C6573InstrumentSystem::RestoreCalibration(const std::string& file, const std::string& backup) {
    if (m_pCalibrations) {
        m_pCalibrations->System().RestoreCalibrationFile(CFileSpec(CStr::FromUtf8(file)),
                                                         CFileSpec(CStr::FromUtf8(backup)));
    }
}

int32_t C6573InstrumentSystem::CountWaitingRestartHolds() const {
    return ::CountWaitingRestartHolds(m_Service);
}

void C6573InstrumentSystem::WriteCalibrationSummary(std::u16string& out) {
    if (m_pCalibrations) {
        out += CStr::FromUtf8(m_pCalibrations->System().WriteSummary()).Text();
    }
}

void C6573InstrumentSystem::RemoveMenu(int position) {
    if (IInstrumentHost* host = GetInstrumentHost()) {
        for (int32_t command : m_BoundCommands) {
            host->UnbindCommand(command);
        }
        for (CServiceTestController* c : m_Service) {
            host->UnbindCommand(c->GetCommandId());
            host->UnbindCommand(c->GetMenuCommandId());
        }
        if (m_pCalibrations) {
            m_pCalibrations->UnbindCommands(*host);
        }
    }
    m_BoundCommands.clear();
    CInstrumentSystemBase::RemoveMenu(position);
}

SRunReports MakeRunReports(CShellReportServices& services, CMainFrameBase& frame) {
    SRunReports how;
    how.reports = &services.Reports();
    // The run may still hold the file: the window opens once it lets go.
    how.openSample = [&frame](const CFileSpec& file) {
        frame.OpenWhenReleased(file.GetFullPath(), false);
    };
    how.warn = [](const CStr& text) { CLogMessage().ShowWarning(text); };
    // Printed reports open in a report frame of the main window, as the screen's do.
    how.sendToDestination = [&frame](std::shared_ptr<CReportModel> model, const CReportDest& dest,
                                     const CFileSpec& document) {
        SendReportToDestination(&frame, std::move(model), dest, document);
    };
    return how;
}

// ----- start-up

CAnalyzerStartup::CAnalyzerStartup(CMainFrameBase& frame, CProfileFile& profile,
                                   std::string programFolder,
                                   C6573InstrumentSystem::SContext context)
    : m_frame(frame),
      m_profile(profile),
      m_programFolder(std::move(programFolder)),
      m_context(std::move(context)),
      m_host(frame) {
    if (!m_context.settings) m_context.settings = &m_profile;
    SetInstrumentHost(&m_host);
    C6573InstrumentSystem::RegisterWindowMaker(true);
    // Every terminal channel of the program goes over TCP.
    CTCPTermFE::Install();
    m_frame.FrameEvents().Subscribe(
        kEvFrameNotify, this,
        [this](zEvent*) {
            // The link's reply time limit is read again at each start: "CommTimeout" in seconds.
            int32_t seconds = kDefaultCommTimeout;
            m_profile.ReadIntIn(CProfileFile::kPrivate, CStr(u"CommTimeout"), seconds,
                                kDefaultCommTimeout);
            // A limit that is not a positive number of seconds (it would wrap round or let every
            // packet time out at once) keeps the usual one.
            if (seconds <= 0 || seconds > kMaxCommTimeout) seconds = kDefaultCommTimeout;
            CCommDataLink::ms_ulTimeoutLengthmsec = static_cast<uint32_t>(seconds) * 1000u;
            RunStartupRequest(0);
            return 1;
        },
        1334, 1334);
    // Adding an analyzer: a command of the Options menu, since no analyzer's own popup exists
    // before the first one is added.
    for (QAction* a : m_frame.menuBar()->actions()) {
        if (a->menu() && QString(a->text()).remove('&') == QLatin1String("Options")) {
            a->menu()->addSeparator();
            m_pAddAction = a->menu()->addAction(QStringLiteral("Add &Analyzer..."));
            // Adding an analyzer changes the program's settings: not for a restricted user.
            QObject::connect(a->menu(), &QMenu::aboutToShow, m_pAddAction,
                             [this]() { m_pAddAction->setEnabled(m_host.HasFullUserRights()); });
            break;
        }
    }
    if (!m_pAddAction) {
        m_pAddAction = m_frame.menuBar()->addAction(QStringLiteral("Add &Analyzer..."));
    }
    m_pAddAction->setObjectName(QStringLiteral("AddAnalyzer"));
    QObject::connect(m_pAddAction, &QAction::triggered, &m_frame, [this]() { OnAddAnalyzer(); });
    SInstInitHooks hooks;
    hooks.showMessage = [](unsigned id, const std::string& name) {
        CLogMessage().PostNote(CStr(LoadFormat(id) % CStr::FromUtf8(name)));
    };
    hooks.askYesNo = [this](unsigned id, const std::string& name) {
        // The question (the update of the controller's program) comes during a start: it is
        // asked over that start's progress window.
        QWidget* parent = nullptr;
        if (const CInstInit6573* current = m_pStarter ? m_pStarter->Current() : nullptr) {
            if (CInstInitProgress* progress = Progress(current->GetIndex()))
                parent = progress->Window();
        }
        CLogMessage msg;
        msg.AskYesNo(CStr(LoadFormat(id) % CStr::FromUtf8(name)), parent ? parent : &m_frame);
        return msg.IsYes();
    };
    // The controller's calibration record is merged into the analyzer's calibration file while
    // the analyzer starts; its calibration system reads the file once the analyzer is up.
    hooks.mergeCalibration = [this](CInstInit6573& init,
                                    const CComInitTypes::SCalibration& received) {
        CInstConfigBase& config = init.Config();
        return MergeInstrumentCalibrationFile(
            m_context.hub, CFileSpec(CStr::FromUtf8(config.GetCalibrationFileSpec())),
            AnalyzerHasPoTube(config), config.IsDemo(),
            [](int id, const CStr& path) {
                CLogMessage().PostNote(CStr(LoadFormat(static_cast<unsigned>(id)) % path));
            },
            received);
    };
    hooks.progress = [this](CInstInit6573& init, unsigned textId) {
        ShowProgress(init).SetStatus(textId);
    };
    hooks.progressText = [this](CInstInit6573& init, unsigned, const CStr& text) {
        ShowProgress(init).SetStepSentence(text.ToQString());
    };
    hooks.versions = [this](CInstInit6573& init, const std::string& boot, const std::string& app) {
        ShowProgress(init).SetVersions(boot, app);
    };
    hooks.started = [this](CInstInit6573& init) { OnStarted(init); };
    hooks.ended = [this](CInstInit6573& init) { OnEnded(init); };
    hooks.lost = [this](CInstInit6573& init) { OnLost(init); };
    m_pStarter = std::make_unique<CAnalyzerStarter>(
        [this](uint16_t index) -> std::unique_ptr<CInstConfigBase> {
            auto config =
                std::make_unique<CInstConfig6573>(index, m_profile, m_programFolder, "6573");
            // The application image comes with the program, beside it; the analyzer's hardware
            // folder gets the copy the start-up exchange reads, as an installer would lay it out.
            const std::string image = config->GetAppImageSpec();
            const QString shipped = QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/Hardware/") +
                                    QFileInfo(QString::fromStdString(image)).fileName();
            InstallShippedFile(shipped.toStdString(), image);
            return config;
        },
        hooks);
}

CAnalyzerStartup::~CAnalyzerStartup() {
    delete m_pAddDialog.data();
    delete m_pAddAction;
    m_frame.FrameEvents().Unsubscribe(this, kEvFrameNotify);
    ShutdownInstrumentSystems();
    CInitStartupType::ResetAll();
    // The progress windows call the starts' aborts: they go first.
    m_progress.clear();
    // A start still under way, or given up a moment ago and not yet ended, when the program
    // quits: its analyzer's open run keeps the registration as an ended start's would.
    if (m_pStarter && m_pStarter->Current()) HoldForAnOpenRun(*m_pStarter->Current());
    m_pStarter.reset();
    if (m_fRunOnceHeld) {
        ReleaseRunOnce();
    }
    C6573InstrumentSystem::RegisterWindowMaker(false);
    SetInstrumentHost(nullptr);
}

void CAnalyzerStartup::Post() {
    PostStartupRequest([this](int) { Begin(); }, 0, CInitStartupAnalyzer::kMenuValue);
}

void CAnalyzerStartup::Begin() {
    CInitStartupType& kind = CInitStartupType::Get(0);
    kind.Begin(CAnalyzerStarter::kMaxUnits, m_profile, {}, [this, &kind](uint16_t) {
        m_fRunOnceHeld = true;
        if (note) {
            note(QStringLiteral("starting %1 analyzer(s)").arg(kind.GetConfiguredUnits()));
        }
        m_pStarter->Start(kind.GetConfiguredUnits());
    });
}

void CAnalyzerStartup::OnAddAnalyzer() {
    if (m_pAddDialog) {
        m_pAddDialog->raise();
        m_pAddDialog->activateWindow();
        return;
    }
    auto* dialog = new CAddAnalyzerDialog(&m_frame, m_profile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, &m_frame,
                     [this, dialog]() { StartAdded(dialog->AddedUnit()); });
    m_pAddDialog = dialog;
    dialog->show();
}

CAddAnalyzerDialog* CAnalyzerStartup::AddDialog() const {
    return m_pAddDialog.data();
}

void CAnalyzerStartup::StartAdded(uint16_t unit) {
    if (unit == 0) return;
    m_uAddedUnit = unit;
    CInitStartupType::Get(0).Recount(m_profile, nullptr, 0);
    if (note) {
        note(QStringLiteral("starting added analyzer %1").arg(unit));
    }
    m_pStarter->StartAdded(unit);
}

C6573InstrumentSystem* CAnalyzerStartup::System(int slot) {
    return dynamic_cast<C6573InstrumentSystem*>(CInitStartupType::Get(0).GetSystem(slot));
}

CInstInitProgress& CAnalyzerStartup::ShowProgress(CInstInit6573& init) {
    std::unique_ptr<CInstInitProgress>& progress = m_progress[init.GetIndex()];
    if (!progress) {
        progress = std::make_unique<CInstInitProgress>(&m_frame, init.GetInstName(),
                                                       [&init]() { init.Abort(); });
    }
    return *progress;
}

CInstInitProgress* CAnalyzerStartup::Progress(uint16_t index) const {
    const auto it = m_progress.find(index);
    return it == m_progress.end() ? nullptr : it->second.get();
}

void CAnalyzerStartup::OnStarted(CInstInit6573& init) {
    m_progress.erase(init.GetIndex());
    if (init.GetIndex() == m_uAddedUnit) m_uAddedUnit = 0;
    auto system = std::make_unique<C6573InstrumentSystem>(
        init, std::make_shared<CInstrumentComBase>(), m_context);
    if (note) {
        note(QStringLiteral("analyzer %1 up: %2")
                 .arg(init.GetIndex())
                 .arg(QString::fromStdString(init.Config().GetName())));
        if (system->GetScriptLogMonitor()) {
            note(QStringLiteral("analyzer %1 script log followed").arg(init.GetIndex()));
        }
    }
    CInitStartupType::Get(0).AddSystem(init.GetIndex() - 1, std::move(system),
                                       CInitStartupAnalyzer::kMenuValue);
    // The unit's windows have picked their runs up, and hold the registration for them.
    if (m_OpenRunHolds.erase(init.GetIndex()) > 0) ReleaseRunOnce();
    if (note) {
        QStringList titles;
        for (const QAction* a : m_frame.menuBar()->actions()) {
            titles << QString(a->text()).remove('&');
        }
        note(QStringLiteral("menu bar: %1").arg(titles.join(QStringLiteral(", "))));
        QStringList commands;
        for (int32_t command : m_host.BoundCommands()) {
            commands << QString::number(command);
        }
        note(QStringLiteral("analyzer %1 commands: %2")
                 .arg(init.GetIndex())
                 .arg(commands.join(' ')));
        QStringList windows;
        if (m_frame.Client()) {
            for (const QMdiSubWindow* w : m_frame.Client()->subWindowList()) {
                if (!w->isHidden()) windows << w->windowTitle();
            }
        }
        note(QStringLiteral("windows: %1").arg(windows.join(QStringLiteral(", "))));
    }
    OnEnded(init);
}

void CAnalyzerStartup::OnEnded(CInstInit6573& init) {
    m_progress.erase(init.GetIndex());
    if (init.GetIndex() == m_uAddedUnit) {
        // An analyzer just added that never came up (nothing answered at its address, or its
        // start was cancelled) is taken out of the settings again: it would otherwise be tried,
        // and fail, at every start of the program, with no command to remove it. One that
        // another program held did answer: it stays, for the program's next start.
        m_uAddedUnit = 0;
        if (!init.GaveUpWhileHeld() && RemoveAddedAnalyzerUnit(m_profile, init.GetIndex())) {
            CInitStartupType::Get(0).Recount(m_profile, nullptr, 0);
            CLogMessage().PostNote(CStr::FromQString(
                UiFormat(kTextAnalyzerNotKept, {QString::fromStdString(init.GetInstName())})));
        }
    }
    HoldForAnOpenRun(init);
    // The restart registration is held while analyzers are being started: up to the last one
    // configured, whether it came up or was given up.
    if (m_fRunOnceHeld && init.GetIndex() >= CInitStartupType::Get(0).GetConfiguredUnits()) {
        m_fRunOnceHeld = false;
        ReleaseRunOnce();
    }
}

// A start given up while this home's analysis window records a run on the analyzer (the program
// quit while it ran, and another program holds the analyzer now): nothing picked the run up, and
// its data are still this program's to complete. The registration stands for it as the run's
// window would hold it, so that the next login still brings the program back.
void CAnalyzerStartup::HoldForAnOpenRun(CInstInit6573& init) {
    if (System(init.GetIndex() - 1) || m_OpenRunHolds.count(init.GetIndex())) return;
    const std::string settings = init.Config().GetSettingsFileSpec();
    for (int32_t mode : {kModeNormal, kModeQuickStart, kModeBlank, kModeReference}) {
        if (!CAnalysisWizardNormal::RecordsARun(settings, mode)) continue;
        m_OpenRunHolds.insert(init.GetIndex());
        AcquireRunOnce();
        return;
    }
}

void CAnalyzerStartup::OnLost(CInstInit6573& init) {
    for (int slot = 0; slot < CInitStartupType::kSlots; ++slot) {
        C6573InstrumentSystem* system = System(slot);
        if (system && &system->Init() == &init) {
            if (note) {
                note(QStringLiteral("analyzer %1 lost").arg(init.GetIndex()));
            }
            system->OnInstrumentLost(false, true);
            return;
        }
    }
}
