/*
 * Brings a degas unit from first contact to a working system with its menu, windows and wizards,
 * and takes it down again. CInstInit941 runs a chain of requests in which each reply sends the
 * next, under a time limit restarted at each step; the last reply builds the instrument and hands
 * it to CInstrumentSystem941. That class then creates the degas control, log monitor,
 * calibrations, wizards and service tests, which refer to one another, so the order of creation
 * and release matters. When the unit is lost or removed the system object is deleted, and work
 * that could outlive it is deferred through Later or looked up again by slot.
 */
#include "desktop/prep/halvicon/hlv_unit.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QObject>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "desktop/control/frames/frame_placement.h"
#include "desktop/core/datetime.h"
#include "desktop/core/expander.h"
#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/prep/halvicon/hlv_cal_wizards.h"
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/prep/halvicon/hlv_evac_wizard.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/halvicon/hlv_manual_view.h"
#include "desktop/prep/halvicon/hlv_quickstart_wizard.h"
#include "desktop/prep/halvicon/hlv_views.h"
#include "desktop/prep/hlv_log_entries.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/scripts/service/service_controller.h"
#include "desktop/scripts/service/service_restart_hold.h"
#include "linklib/comdtlnk.h"
#include "platform/desktop/windows.h"

namespace {
constexpr unsigned kMsgUnitMenu = 8619;

// Demo units by serial number, built at first use. They stay here between connections, so
// connecting again finds the same simulated unit.
std::map<std::string, std::shared_ptr<CDemoPhysical941>>& DemoUnits() {
    static std::map<std::string, std::shared_ptr<CDemoPhysical941>> units;
    return units;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Initialisation

std::shared_ptr<CInstInit941> CInstInit941::Create(uint16_t unit,
                                                   std::shared_ptr<CInstConfig941> config,
                                                   SHooks hooks, HLVSimNow now) {
    // The initialisation must already be held by a shared pointer when the system is built,
    // because the system takes it in its constructor. Start comes last: for a demo unit the
    // exchange begins inside that call, and its later steps reach the system through m_pSystemRaw.
    std::shared_ptr<CInstInit941> init(new CInstInit941(unit, std::move(config), std::move(hooks)));
    init->m_pSystem = std::make_unique<CInstrumentSystem941>(init, init->m_pConfig);
    init->m_pSystemRaw = init->m_pSystem.get();
    init->Start(std::move(now));
    return init;
}

CInstInit941::CInstInit941(uint16_t unit, std::shared_ptr<CInstConfig941> config, SHooks hooks)
    : m_uiUnit(unit), m_pConfig(std::move(config)), m_Hooks(std::move(hooks)) {
    // The unit's messages come by number: its port states (2000 + code) and events (2100 + n)
    // name texts of the unit's range, and their placeholders format pressures and temperatures
    // in the user's units. Registered once for all units.
    if (MessageStringId(2000) != 8449 || MessageStringId(2100) != 8475)
        RegisterStandardExpandTypes();
    // Set before the exchange begins, which checks the unit's firmware against this image. The
    // parameter has been moved from by now, so the member is used.
    m_pConfig->SetAppImageSpec(m_pConfig->GetHardwareDir() + "/" + kImageName);
    // Each timer has its own handler: this object's TimeExpired means failure, while the pump's
    // only keeps a demo unit running.
    m_Timer.SetHandler(this);
    m_PumpHandler.self = this;
    m_PumpTimer.SetHandler(&m_PumpHandler);
}

// Runs the demo unit until PumpNow has nothing left to do, then arms the timer again. With a real
// link there is no demo unit and the timer is not restarted.
void CInstInit941::PumpTick::TimeExpired() {
    if (CDemoPhysical941* demo = self->Demo()) {
        while (demo->PumpNow() > 0) {
        }
        self->m_PumpTimer.Start(100);
    }
}

CInstInit941::~CInstInit941() {
    m_Timer.Stop();
    m_PumpTimer.Stop();
    // The link layer must not call back into an object that is being destroyed, so its handler
    // goes before anything is released.
    if (auto* tcp = dynamic_cast<CCommPhysicalTCP*>(m_pPhysical.get())) tcp->SetHandler(nullptr);
    // Released from the users down to the layer they use: front ends, script transport and startup
    // were built on the link, and the link on the physical layer. After a successful start the
    // front ends and the transport have been moved to the instrument, and their resets here do
    // nothing.
    m_pOperationFE.reset();
    m_pManualFE.reset();
    m_pScript.reset();
    m_pStartup.reset();
    m_pLink.reset();
    m_pPhysical.reset();
}

// Null when the unit is connected over TCP.
CDemoPhysical941* CInstInit941::Demo() const {
    return dynamic_cast<CDemoPhysical941*>(m_pPhysical.get());
}

void CInstInit941::Start(HLVSimNow now) {
    // The limit runs from the very start, so a search for the unit that brings no answer also ends
    // in Fail.
    m_Timer.Start(kStepLimitMs);
    if (m_pConfig->IsDemo()) {
        // The unit is shared with the table of demo units, so it outlives this connection.
        auto demo = DemoUnitFor(m_pConfig->GetSerialNumber(), std::move(now));
        demo->BeginConnection();
        m_pPhysical = std::move(demo);
        m_PumpTimer.Start(100);
        BeginExchange();
        return;
    }
    auto tcp = std::make_unique<CCommPhysicalTCP>(this);
    // The plain pointer is taken first because the owning one is moved into m_pPhysical. The layer
    // is configured before Discover, and the work goes on in OnConnected or OnConnectFailed.
    CCommPhysicalTCP* layer = tcp.get();
    m_pPhysical = std::move(tcp);
    CInstrumentSystemBase::ConfigureTcpLink(*m_pConfig, *layer, "941", kLinkPort);
    layer->Discover();
}

void CInstInit941::BeginExchange() {
    // Channel 0 first: the unit's state, its firmware checked against the image the program
    // carries (and loaded when it differs), its error block and the session.
    m_pLink = std::make_unique<CCommDataLink>(m_pPhysical.get());
    m_pStartup = std::make_unique<CInstInitStartup>(m_pLink.get(), this, m_pConfig.get());
    // The control ids have to be set before Start. The result comes back through OnStartupDone.
    m_pStartup->SetConfigFormControls(kStartupIds);
    m_pStartup->Start(false);
}

std::string CInstInit941::GetInstName() const {
    return m_pConfig->GetName();
}

void CInstInit941::ShowMessage(unsigned id) {
    CLogMessage().PostNote(CStr(LoadFormat(id) % CStr::FromUtf8(GetInstName())));
}

void CInstInit941::SetProgressStatus(unsigned) {
    Step();  // each stage of the exchange has its own time
}

bool CInstInit941::AskYesNo(unsigned id) {
    CLogMessage question;
    question.AskYesNo(CStr(LoadFormat(id) % CStr::FromUtf8(GetInstName())));
    return question.IsYes();
}

// Returns true only when it has given the connection up. A count equal to kMaxLinkFailures is
// still tolerated; the next one aborts.
bool CInstInit941::OnNoResponse(unsigned long count) {
    // Once the unit is up its poll decides when it is lost.
    if (m_fDone || count <= kMaxLinkFailures) return false;
    Abort();
    return true;
}

void CInstInit941::Abort() {
    Fail();
}

void CInstInit941::OnStartupDone(bool ok) {
    // A second report, or one after the outcome is settled, is ignored. Otherwise it would replace
    // front ends that have a request under way.
    if (m_fDone || m_pOperationFE) return;
    if (!ok) {
        Fail();
        return;
    }
    Step();
    // All three work over the one data link. From here each reply handler sends the next request:
    // operating state, calibration, confirmation, port status, full status.
    m_pScript = std::make_unique<CScrCommTransport>(m_pLink.get(), CScrHLVTypes::kScriptChannel);
    m_pOperationFE = std::make_unique<CComHLVOpFE>(m_pLink.get());
    m_pManualFE = std::make_unique<CComHLVManFE>(m_pLink.get());
    // A request that cannot be sent fails at once instead of waiting for the time limit.
    if (!m_pOperationFE->ReqOperState(this)) Fail();
}

// Empty as long as the exchange has not begun.
std::string CInstInit941::WriteStartupReport() const {
    return m_pStartup ? m_pStartup->WriteBoardInventory(true) : std::string();
}

// Gives the next step the full limit again. After the outcome is settled the timer must stay
// stopped, hence the test.
void CInstInit941::Step() {
    if (!m_fDone) m_Timer.Start(kStepLimitMs);
}

// The first outcome is final: m_fDone lets the failed hook run at most once, and not after a
// successful connection. The hook is the last thing done, so nothing here touches the object after
// it.
void CInstInit941::Fail() {
    if (m_fDone) return;
    m_fDone = true;
    m_Timer.Stop();
    if (m_Hooks.failed) m_Hooks.failed(*this);
}

void CInstInit941::TimeExpired() {
    Fail();  // the unit did not answer in time
}

void CInstInit941::OnConnected(CCommPhysicalTCP* layer) {
    // The layer has done its part for this object, and its later events are no longer wanted here.
    layer->SetHandler(nullptr);
    Step();
    BeginExchange();
}

void CInstInit941::OnConnectFailed(CCommPhysicalTCP*, int) {
    Fail();
}

void CInstInit941::OnOperState(const SOperState&) {
    Step();
    if (!m_pOperationFE->ReqCalibration(0, this)) Fail();
}

// Merges the unit's calibration record into the system's. In another mode than 0 no request
// follows, but the limit has just been restarted: unless a further reply arrives in time, the
// connection fails.
void CInstInit941::OnCalibration(const SHLVCalibrationMsg& cal) {
    Step();
    if (m_pSystemRaw) m_pSystemRaw->Calibration().MergeUnitRecord(cal, m_pOperationFE.get());
    // A reply in another mode belongs to a calibration under way: the exchange stops here.
    if (cal.U32At(SHLVCalibrationMsg::kMode) != 0) return;
    if (!m_pOperationFE->ReqInitConfirm(this)) Fail();
}

void CInstInit941::OnInitConfirmed() {
    Step();
    // The script channel's status tells the log monitor where the unit's log stands.
    m_pScript->ReqUploadStatus();
    if (!m_pOperationFE->ReqPortStatus(this)) Fail();
}

void CInstInit941::OnPortStatus(const SHLVPortStatus& status) {
    Step();
    // Kept until the full status arrives, because the instrument is created from both records.
    m_PortStatus = status;
    if (!m_pManualFE->ReqFullStatus(this)) Fail();
}

// The last reply. It settles the outcome and stops the timer before anything is handed over, so
// the limit can no longer turn the connection into a failure.
void CInstInit941::OnFullStatus(const SHLVFullStatus& status) {
    if (m_fDone) return;
    m_fDone = true;
    m_Timer.Stop();
    auto instrument =
        CInstrumentHLV::Create(std::move(m_pScript), std::move(m_pOperationFE), m_PortStatus,
                               std::move(m_pManualFE), status, m_pConfig->IsDemo());
    // The system gets its instrument before the hook runs, so whoever is told of the connection
    // finds the system complete.
    if (m_pSystemRaw) m_pSystemRaw->OnInstrumentConnected(std::move(instrument));
    if (m_Hooks.connected) m_Hooks.connected(*this);
}

// ---------------------------------------------------------------------------------------------
// Instrument system

CInstrumentSystem941::CInstrumentSystem941(const std::shared_ptr<CInstInit941>& init,
                                           std::shared_ptr<CInstConfig941> config)
    : CInstrumentSystemBase(init), m_pConfig941(config), m_pInit(init) {
    // The base takes the moved pointer; m_pConfig941 was copied from it in the initialiser list
    // and is the one to use below.
    SetConfig(std::move(config), 1);
    m_pCalibration = std::make_unique<CCalSystemHLV>(m_pConfig941, GetLog());
    if (CHalviconChain* chain = CHalviconChain::Get())
        chain->SetConnecting(m_pConfig941->GetUnitNumber(), true);
}

// Runs f from the event loop once the current call has returned. The weak token makes this usable
// with lambdas that capture this: the destructor drops m_pAlive first, and a call still queued
// then does nothing.
template <class F>
void CInstrumentSystem941::Later(F f) {
    std::weak_ptr<bool> alive = m_pAlive;
    QTimer::singleShot(0, [alive, f] {
        if (alive.lock()) f();
    });
}

CInstrumentSystem941::~CInstrumentSystem941() {
    // Cancels the calls queued by Later before any member they use is released.
    m_pAlive.reset();
    if (CHalviconChain* chain = CHalviconChain::Get())
        chain->SetConnecting(m_pConfig941->GetUnitNumber(), false);
    // The windows go before the data they show. Guarded pointers are null for a window Qt has
    // already deleted, and deleting null does nothing.
    delete m_pDiagWindow.data();
    delete m_pConfigDialog.data();
    delete m_pCalDialog.data();
    m_pManualView.reset();  // before its window
    delete m_pManualWindow.data();
    delete m_pStatus.data();
    delete m_pStatusFrame.data();
    delete m_pMenu.data();
    // The service tests run on the unit's channel and its log monitor: they go before both.
    m_Service.clear();
    ReleaseControllers();
    // The operation source keeps a plain pointer to the monitor and passes port samples to it, so
    // it has to forget the monitor before that is destroyed.
    if (m_pInstrument) m_pInstrument->OperationSource().SetLogMonitor(nullptr);
    m_pLogMonitor.reset();
    m_pDiag.reset();       // a part of the degas control's status record
    m_CalWizards.clear();  // their functions use the calibration and the unit
    for (auto& wizard : m_EvacBackfill) wizard.reset();  // they use the degas control
    m_pQuickStartWizard.reset();
    m_pDegasWizard.reset();
    m_pCalibration.reset();
    m_pDegas.reset();
    // Last, because the calibration, the degas control and the wizards were built on the
    // instrument. This drops the system's own share of it.
    m_pInstrument.reset();
}

// Builds everything that needs a live unit, in order of dependence: degas control, diagnostics on
// its samples, log monitor, calibration, wizards, service tests, and at the end the handler for a
// lost unit. The destructor depends on the same relations.
void CInstrumentSystem941::OnInstrumentConnected(std::shared_ptr<CInstrumentHLV> instrument) {
    if (CHalviconChain* chain = CHalviconChain::Get())
        chain->SetConnecting(m_pConfig941->GetUnitNumber(), false);
    m_pInstrument = std::move(instrument);
    m_pDegas = std::make_unique<CDegasSystem941>(m_pConfig941, m_pInstrument, GetLog());
    m_pDiag = std::make_unique<CDiagDataHLV>(*m_pConfig941, *m_pInstrument, m_pDegas->Samples());
    // Deferred so that the window opens after the degas control's own call has returned.
    m_pDegas->notifyRunStarted = [this] { Later([this] { OpenStatusWindow(); }); };
    if (CScrCommTransport* script = m_pInstrument->ScriptTransport()) {
        // What the unit logs while it runs reaches the message log, the unit's log and the
        // samples on its ports; its outgas-rate events feed the operation source.
        std::weak_ptr<CInstrumentHLV> unit = m_pInstrument;
        m_pLogMonitor = std::make_unique<CScrLogMonitor>(
            script, kLogMonitorRecord, GetLogMonitorFileSpec(), m_pConfig941->GetTitle(), GetLog(),
            MakeHalviconLogEntryHandler({}, [unit](float rate) {
                if (auto u = unit.lock()) u->OperationSource().SetOutgasRate(rate);
            }));
        // Joined before the monitor starts, so that port samples already known to the source are
        // in place when the first entries are read.
        m_pInstrument->OperationSource().SetLogMonitor(m_pLogMonitor.get());
        m_pLogMonitor->Start();
    }
    m_pCalibration->Attach(m_pInstrument);
    // The zero and servo-valve calibrations run as scripts of the unit, each in its window.
    for (CCalTypeHLV::EKind kind : {CCalTypeHLV::kZero, CCalTypeHLV::kServo}) {
        auto type = std::make_shared<CCalTypeHLV>(kind, *m_pCalibration, m_pConfig941,
                                                  m_pInstrument, GetLog().get());
        // The controller needs the frame factory, and the factory needs the controller. The shared
        // cell breaks the circle: the lambda captures it empty, and it is filled once the
        // controller exists. A call before that gives no frame.
        auto holder = std::make_shared<CWizConfMon*>(nullptr);
        auto controller = std::make_unique<CWizConfMon>(
            m_pConfig941.get(), type,
            [holder, type](int, int) -> std::unique_ptr<CInstrumentSystemFrame> {
                if (!*holder) return nullptr;
                auto frame = std::make_unique<CHLVCalWizardFrame>(**holder, *type);
                frame->Build();
                frame->ShowQuestionsHere();
                return frame;
            });
        *holder = controller.get();
        // The order counts: the menu asks for the zero calibration as wizard 0 and the servo valve
        // as wizard 1.
        m_CalWizards.push_back(std::move(controller));
    }
    // Evacuation and backfill of chosen ports, each a confirm-only function in its window.
    for (const bool evacuate : {true, false}) {
        auto config = std::make_shared<CEvacBackfillConfig941>(
            evacuate ? NEvacBackfill::CConfig::kEvacuate : NEvacBackfill::CConfig::kBackfill,
            *m_pDegas, m_pInstrument);
        auto type = std::make_shared<CWizTypeEvacBackfill941>(*m_pDegas, config, m_pConfig941.get(),
                                                              GetLog().get());
        auto holder = std::make_shared<CWizConfMon*>(nullptr);
        auto controller = std::make_unique<CWizConfMon>(
            m_pConfig941.get(), type,
            [holder, type](int, int) -> std::unique_ptr<CInstrumentSystemFrame> {
                if (!*holder) return nullptr;
                auto frame = std::make_unique<CEvacBackfillWizardFrame>(**holder, *type);
                frame->Build();
                return frame;
            });
        *holder = controller.get();
        // Evacuation is kept in slot 0 and backfill in slot 1.
        m_EvacBackfill[evacuate ? 0 : 1] = std::move(controller);
    }
    // Degas runs: a sample or degas-conditions file per port, in the port table's window.
    {
        auto type = std::make_shared<CWizTypeDegas>(*m_pDegas, *m_pConfig941, GetLog().get());
        // The same shared cell as for the calibrations, since here too the factory is made before
        // its controller.
        auto holder = std::make_shared<CWizConfMon*>(nullptr);
        m_pDegasWizard = std::make_unique<CWizConfMon>(
            m_pConfig941.get(), type,
            [holder, type](int, int) -> std::unique_ptr<CInstrumentSystemFrame> {
                if (!*holder) return nullptr;
                auto frame = std::make_unique<CDegasWizardFrame>(**holder, *type);
                frame->Build();
                return frame;
            });
        *holder = m_pDegasWizard.get();
    }
    // The quick-start setup: the ports' quick-start conditions in their editor windows.
    {
        auto type = std::make_shared<CWizTypeQuickStart>(m_pDegas->QuickStart(), *m_pConfig941,
                                                         GetLog().get());
        auto holder = std::make_shared<CWizConfMon*>(nullptr);
        m_pQuickStartWizard = std::make_unique<CWizConfMon>(
            m_pConfig941.get(), type,
            [holder, type](int, int) -> std::unique_ptr<CInstrumentSystemFrame> {
                if (!*holder) return nullptr;
                auto frame = std::make_unique<CQuickStartWizardFrame>(**holder, *type);
                frame->Build();
                return frame;
            });
        *holder = m_pQuickStartWizard.get();
    }
    // Comes after the log monitor, because the service context takes the monitor's pointer as it
    // is at this moment.
    CreateServiceTestControllers();
    m_pInstrument->SetLostHandler([this] {
        // The poll's own call must end before the system goes.
        Later([this] { OnLost(); });
    });
    if (auto log = GetLog())
        log->LogMessageEvent(
            CDateTime(), CStr(LoadFormat(CInstInit941::kMsgUnitUp) % CStr::FromUtf8(GetName())));
}

namespace {

// The unit's schematic as the live page of a service test: the page owns it.
class CHLVServiceSchematic : public QWidget {
public:
    CHLVServiceSchematic(QWidget* page, CManualHLVSrc& source, CInstConfigBase& config)
        : QWidget(page) {
        // The view is built into this widget but owned by m_pView, so that it can be released
        // apart from Qt's parent and child handling.
        m_pView = std::make_unique<CManualControlViewHLV>(this, source, config);
        setMinimumSize(CManualControlViewHLV::kColumns * 8, CManualControlViewHLV::kRows * 8);
    }
    // The view must be gone before the QWidget base is destroyed, which deletes whatever child
    // widgets are left.
    ~CHLVServiceSchematic() override { m_pView.reset(); }
    CHLVServiceSchematic(const CHLVServiceSchematic&) = delete;
    CHLVServiceSchematic& operator=(const CHLVServiceSchematic&) = delete;

private:
    std::unique_ptr<CManualControlViewHLV> m_pView;
};

}  // namespace

void CInstrumentSystem941::CreateServiceTestControllers() {
    CScrCommTransport* channel = m_pInstrument->ScriptTransport();
    // Without a script channel no controllers are made. ServiceTest then returns null and the menu
    // keeps both service commands disabled.
    if (!channel) return;
    // The unit's service tests ("*.SVT-941"), its user diagnostics and its scheduled diagnostics
    // run on its script channel, with the unit's schematic as their live page.
    SServiceContext service;
    service.hub = GetProgramFileManager();
    service.links.channel = channel;
    service.links.config = m_pConfig941;
    service.links.log = GetLog().get();
    service.links.logMonitor = m_pLogMonitor.get();
    service.stateFile = m_pConfig941->GetSettingsFileSpec();
    // The factory lives as long as the controllers that use it, so it holds the unit weakly and
    // gives no page once the unit has gone. The lock keeps the unit alive while a schematic is
    // being built.
    std::weak_ptr<CInstrumentHLV> unit = m_pInstrument;
    const ServiceManualViewFactory views = [unit](CInstConfigBase* config,
                                                  QWidget* page) -> QWidget* {
        std::shared_ptr<CInstrumentHLV> held = unit.lock();
        if (!held || !config) return nullptr;
        return new CHLVServiceSchematic(page, held->ManualSource(), *config);
    };
    // One controller per mode, all with the same context and view factory. ServiceTest later finds
    // them by their mode.
    for (int32_t mode : {kServiceTestMode, kUserDiagnosticsMode, kScheduledDiagnosticsMode})
        m_Service.push_back(CreateServiceTestController(*this, service, views, mode));
}

CServiceTestController* CInstrumentSystem941::ServiceTest(int32_t mode) const {
    for (CServiceTestController* c : m_Service)
        if (c->GetMode() == mode) return c;
    return nullptr;
}

void CInstrumentSystem941::LoadCalibration(const std::string& path) {
    m_pCalibration->RestoreFromFile(path);
}

bool CInstrumentSystem941::ConfirmRestoreCalibration() {
    CLogMessage question;
    question.AskYesNo(CStr::FromQString(
        QObject::tr("Restore the calibration of the degas unit %1 from this file? The calibration "
                    "in use is kept in a backup file first.")
            .arg(QString::fromStdString(m_pConfig941->GetTitle()))));
    return question.IsYes();
}

void CInstrumentSystem941::SaveCalibration(const std::string& path) {
    m_pCalibration->ExportToFile(path);
}

// The calibration report, then a heading between two lines of 80 dashes and the record of the
// startup. That last part is left out when the initialisation object no longer exists.
std::string CInstrumentSystem941::WriteStatusReport() const {
    const std::string dashes(80, '-');
    std::string report = m_pCalibration->WriteReport();
    report +=
        dashes + "\n" + CStr::CStrFromResource(kMsgStartupRecord).ToUtf8() + "\n" + dashes + "\n";
    if (auto init = m_pInit.lock()) report += init->WriteStartupReport();
    return report;
}

int32_t CInstrumentSystem941::CountWaitingRestartHolds() const {
    // The leading :: is needed: inside the class the plain name means this method, which takes no
    // arguments.
    return ::CountWaitingRestartHolds(m_Service);
}

void CInstrumentSystem941::WriteCalibrationSummary(std::u16string& out) {
    // The file's lines end with CR LF, as its header's do.
    const CStr report = CStr::FromUtf8(WriteStatusReport());
    // Puts a CR before each LF, so "a\nb" becomes "a\r\nb". The report must therefore use bare LF
    // line ends, or the CR would be doubled.
    for (char16_t c : report.Text()) {
        if (c == u'\n') out += u'\r';
        out += c;
    }
}

std::string CInstrumentSystem941::GetLogMonitorFileSpec() const {
    // The monitor keeps its record in the unit's settings file, the same one the service tests use
    // for their state.
    return m_pConfig941->GetSettingsFileSpec();
}

// Reached through Later, so the poll that noticed the loss is no longer on the stack when the
// object is deleted.
void CInstrumentSystem941::OnLost() {
    if (m_pDegas) m_pDegas->OnUnitLost();
    // Read beforehand, because after OnInstrumentLost no member may be touched; the last line uses
    // this local copy alone.
    const uint16_t unit = m_pConfig941->GetUnitNumber();
    OnInstrumentLost(false, true);  // deletes this object
    if (CHalviconChain* chain = CHalviconChain::Get()) chain->ShowConnectMenu(unit);
}

// Without the chain there is no place for a menu and nothing is made. The actions capture this,
// which holds because both RemoveMenu and the destructor delete the menu.
void CInstrumentSystem941::AddMenu(uint16_t unit, int, int) {
    CHalviconChain* chain = CHalviconChain::Get();
    if (!chain) return;
    auto* menu = new QMenu(CStr(LoadFormat(kMsgUnitMenu) % static_cast<int>(unit)).ToQString());
    menu->setObjectName(QStringLiteral("HalviconUnit%1").arg(unit));
    QAction* status = menu->addAction(QObject::tr("&Status..."));
    status->setObjectName(QStringLiteral("HalviconStatus"));
    QObject::connect(status, &QAction::triggered, [this] { OpenStatusWindow(); });
    QAction* degas = menu->addAction(QObject::tr("&Degas..."));
    degas->setObjectName(QStringLiteral("HalviconDegas"));
    QObject::connect(degas, &QAction::triggered, [this] { OpenDegasWizard(); });
    QAction* evacuate = menu->addAction(QObject::tr("&Evacuate..."));
    evacuate->setObjectName(QStringLiteral("HalviconEvacuate"));
    QObject::connect(evacuate, &QAction::triggered, [this] { OpenEvacBackfillWizard(true); });
    QAction* backfill = menu->addAction(QObject::tr("&Backfill..."));
    backfill->setObjectName(QStringLiteral("HalviconBackfill"));
    QObject::connect(backfill, &QAction::triggered, [this] { OpenEvacBackfillWizard(false); });
    QAction* diag = menu->addAction(QObject::tr("D&iagnostics..."));
    diag->setObjectName(QStringLiteral("HalviconDiagnostics"));
    QObject::connect(diag, &QAction::triggered, [this] { OpenDiagWindow(); });
    QAction* manual = menu->addAction(QObject::tr("&Instrument Schematic..."));
    manual->setObjectName(QStringLiteral("HalviconManualControl"));
    QObject::connect(manual, &QAction::triggered, [this] { OpenManualControlWindow(); });
    QAction* calZero = menu->addAction(QObject::tr("&Zero Calibration..."));
    calZero->setObjectName(QStringLiteral("HalviconCalZero"));
    // The wizard is looked up at the click, not when the menu is built, so a missing one simply
    // does nothing.
    QObject::connect(calZero, &QAction::triggered, [this] {
        if (CWizConfMon* wizard = CalibrationWizard(0)) wizard->OnMenuCommand();
    });
    QAction* calServo = menu->addAction(QObject::tr("S&ervo Valve Calibration..."));
    calServo->setObjectName(QStringLiteral("HalviconCalServo"));
    QObject::connect(calServo, &QAction::triggered, [this] {
        if (CWizConfMon* wizard = CalibrationWizard(1)) wizard->OnMenuCommand();
    });
    QAction* calVacuum = menu->addAction(QObject::tr("&Vacuum Level Calibration..."));
    calVacuum->setObjectName(QStringLiteral("HalviconCalVacuum"));
    QObject::connect(calVacuum, &QAction::triggered,
                     [this] { OpenCalibrationDialog(CHLVCalDialog::kVacuumLevel); });
    QAction* calPressure = menu->addAction(QObject::tr("&Pressure Scale Calibration..."));
    calPressure->setObjectName(QStringLiteral("HalviconCalPressure"));
    QObject::connect(calPressure, &QAction::triggered,
                     [this] { OpenCalibrationDialog(CHLVCalDialog::kPressureScale); });
    QAction* configure = menu->addAction(QObject::tr("&Configuration..."));
    configure->setObjectName(QStringLiteral("HalviconConfiguration"));
    QObject::connect(configure, &QAction::triggered, [this] { OpenConfigDialog(); });
    QAction* quick = menu->addAction(QObject::tr("&Quick-Start Conditions..."));
    quick->setObjectName(QStringLiteral("HalviconQuickStart"));
    QObject::connect(quick, &QAction::triggered, [this] { OpenQuickStartWizard(); });
    menu->addSeparator();
    // The schematic is operable only while this is checked; switching it on opens it.
    QAction* manualControl = menu->addAction(QObject::tr("&Manual Control"));
    manualControl->setObjectName(QStringLiteral("HalviconManualToggle"));
    // Qt flips the check mark by itself at a click. The handler below sets it again from the real
    // state each time the menu opens.
    manualControl->setCheckable(true);
    QObject::connect(manualControl, &QAction::triggered, [this] { ToggleManualControl(); });
    QAction* log = menu->addAction(QObject::tr("&Log..."));
    log->setObjectName(QStringLiteral("HalviconLog"));
    QObject::connect(log, &QAction::triggered, [this] { OpenLogWindow(); });
    QAction* serviceTest = menu->addAction(QObject::tr("Service &Test..."));
    serviceTest->setObjectName(QStringLiteral("HalviconServiceTest"));
    QObject::connect(serviceTest, &QAction::triggered, [this] {
        if (CServiceTestController* c = ServiceTest(kServiceTestMode)) c->OnMenuCommand();
    });
    QAction* userDiag = menu->addAction(QObject::tr("&User Diagnostics..."));
    userDiag->setObjectName(QStringLiteral("HalviconUserDiagnostics"));
    QObject::connect(userDiag, &QAction::triggered, [this] {
        if (CServiceTestController* c = ServiceTest(kUserDiagnosticsMode)) c->OnMenuCommand();
    });
    QAction* saveCal = menu->addAction(QObject::tr("&Save Calibration..."));
    saveCal->setObjectName(QStringLiteral("HalviconSaveCalibration"));
    QObject::connect(saveCal, &QAction::triggered, [this] { OnSaveCalibration(); });
    QAction* restoreCal = menu->addAction(QObject::tr("&Restore Calibration..."));
    restoreCal->setObjectName(QStringLiteral("HalviconRestoreCalibration"));
    QObject::connect(restoreCal, &QAction::triggered, [this] { OnRestoreCalibration(); });
    // The states are worked out each time the menu is about to open, so nothing has to keep the
    // actions up to date in between. The captured actions belong to the menu and live as long as
    // it does.
    QObject::connect(
        menu, &QMenu::aboutToShow,
        [this, degas, evacuate, backfill, calVacuum, calPressure, calZero, calServo, manualControl,
         saveCal, restoreCal, serviceTest, userDiag, configure] {
            // An open function's command brings its window up.
            degas->setEnabled(m_pDegasWizard && m_pDegasWizard->UpdateMenuItem());
            for (const bool evac : {true, false}) {
                CWizConfMon* wizard = EvacBackfillWizard(evac);
                (evac ? evacuate : backfill)->setEnabled(wizard && wizard->UpdateMenuItem());
            }
            // Calibrations are service work, and never while a run holds the unit.
            // They and the unit's configuration take full rights: a restricted user degasses only.
            IInstrumentHost* host = GetInstrumentHost();
            // With no host the user counts as having full rights, but calibrate also demands a
            // host in service mode. Configuration is then enabled while the vacuum and pressure
            // calibrations stay disabled.
            const bool rights = !host || host->HasFullUserRights();
            const bool calibrate = m_pInstrument && !m_pConfig941->IsInUse() && host &&
                                   host->IsServiceMode() && rights;
            for (QAction* a : {calVacuum, calPressure}) a->setEnabled(calibrate);
            // These two run as wizards, so UpdateMenuItem decides whether they can start or be
            // brought up; only the user's rights are added to it.
            for (int i = 0; i < 2; ++i)
                if (CWizConfMon* wizard = CalibrationWizard(i))
                    (i == 0 ? calZero : calServo)->setEnabled(rights && wizard->UpdateMenuItem());
            configure->setEnabled(rights);
            for (QAction* a : {serviceTest, userDiag}) {
                CServiceTestController* c =
                    ServiceTest(a == serviceTest ? kServiceTestMode : kUserDiagnosticsMode);
                a->setEnabled(c && c->UpdateMenuItem());
            }
            // Command ids are offsets from the unit's own base, and UpdateMenu fills in the state
            // for one id. This way the menu follows the same rules as the commands themselves.
            const int32_t base = m_pConfig941->GetMenuIdBase();
            SInstMenuState state;
            UpdateMenu(base + kCmdManualControl, state);
            manualControl->setEnabled(state.enabled);
            manualControl->setChecked(state.checked);
            for (QAction* a : {saveCal, restoreCal}) {
                SInstMenuState cal;
                UpdateMenu(base + (a == saveCal ? kCmdSaveCalibration : kCmdRestoreCalibration),
                           cal);
                a->setEnabled(cal.enabled);
            }
        });
    // Switching manual control on asks for the schematic by its command.
    if (IInstrumentHost* host = GetInstrumentHost())
        host->BindCommand(m_pConfig941->GetMenuIdBase() + kCmdInstrumentWindow,
                          [this] { OpenManualControlWindow(); });
    // Kept for RemoveMenu and the destructor; whichever comes second finds the pointer cleared.
    m_pMenu = menu;
    chain->InsertUnitMenu(unit, menu);
}

// Undoes AddMenu. The bound command captures this, so it must be unbound before the object goes.
// Positions count from 0 and units from 1, so position 0 removes the menu of unit 1.
void CInstrumentSystem941::RemoveMenu(int position) {
    UnregisterServiceMenu();
    if (IInstrumentHost* host = GetInstrumentHost())
        host->UnbindCommand(m_pConfig941->GetMenuIdBase() + kCmdInstrumentWindow);
    if (CHalviconChain* chain = CHalviconChain::Get()) chain->RemoveUnitMenu(position + 1);
    delete m_pMenu.data();
}

void CInstrumentSystem941::RestoreConnectMenu() {
    const uint16_t unit = m_pConfig941->GetUnitNumber();
    if (CHalviconChain* chain = CHalviconChain::Get()) chain->ShowConnectMenu(unit);
}

void CInstrumentSystem941::OpenStatusWindow() {
    if (!m_pInstrument) return;
    // An existing view is shown again rather than replaced. Otherwise it is built inside a frame
    // of the main window, or as a window of its own when there is no such main window or the chain
    // names a different owner.
    if (!m_pStatus) {
        CHalviconChain* chain = CHalviconChain::Get();
        QWidget* owner = chain ? chain->Host().mainWindow : nullptr;
        CMdiMainWindow* main = CMdiMainWindow::Instance();
        if (main && (!owner || owner == main)) {
            // A window of the main window's area, as the analyzers' windows are: a window of its
            // own opened at the screen's corner over the menu bar where no window manager
            // places it.
            auto* frame = new CMdiChildFrame();
            main->AddChild(frame);
            auto* layout = new QVBoxLayout(frame);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* view = new CHLVStatusView(*m_pConfig941, *m_pInstrument, frame);
            // Giving the plain widget flag with the parent clears any window flags, so the view
            // sits inside the frame instead of opening on its own.
            view->setParent(frame, Qt::Widget);
            layout->addWidget(view);
            frame->setWindowTitle(view->windowTitle());
            frame->SetPreferredSize(view->size());
            m_pStatus = view;
            // The outer window is remembered as well. It tells the two forms apart below, and the
            // destructor deletes it after the view.
            m_pStatusFrame = frame->Outer();
            frame->Outer()->show();
            frame->FitOuterToPreferredSize();
            KeepFrameInsideArea(frame->Outer());
        } else {
            m_pStatus = new CHLVStatusView(*m_pConfig941, *m_pInstrument, owner);
        }
    }
    // Null for a view with a window of its own, which is shown and raised at the end instead.
    if (m_pStatusFrame) {
        m_pStatusFrame->show();
        m_pStatus->show();
        if (auto* frame = dynamic_cast<CMdiChildFrame*>(m_pStatus->parentWidget()))
            frame->BringToTop();
        return;
    }
    m_pStatus->show();
    m_pStatus->raise();
}

void CInstrumentSystem941::OpenDegasWizard() {
    if (m_pDegasWizard) m_pDegasWizard->OnMenuCommand();
}

// The serial number is compared without regard to case, so "ab12" and "AB12" give the same unit.
std::shared_ptr<CDemoPhysical941> DemoUnitFor(const std::string& serial, HLVSimNow now) {
    std::string key = serial;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Looking up a new key adds an empty entry, which the next line fills through the reference.
    // The clock passed in is used only then; a unit already there keeps the one it was made with.
    std::shared_ptr<CDemoPhysical941>& unit = DemoUnits()[key];
    if (!unit) unit = std::make_shared<CDemoPhysical941>(std::move(now));
    return unit;
}

void ReleaseDemoUnits() {
    // Gives up the table's shares only. A unit in use by a connection lives until that connection
    // releases it.
    DemoUnits().clear();
}

void CInstrumentSystem941::OpenEvacBackfillWizard(bool evacuate) {
    if (CWizConfMon* wizard = EvacBackfillWizard(evacuate)) wizard->OnMenuCommand();
}

void CInstrumentSystem941::OpenQuickStartWizard() {
    if (m_pQuickStartWizard) m_pQuickStartWizard->OnMenuCommand();
}

void CInstrumentSystem941::OpenDiagWindow() {
    if (!m_pDiag) return;
    // Made at the first request and reused afterwards. It shows data held by m_pDiag, so the
    // destructor deletes the window first.
    if (!m_pDiagWindow) {
        CHalviconChain* chain = CHalviconChain::Get();
        m_pDiagWindow = new CHLVDiagWindow(*m_pConfig941, m_pDiag->Data(),
                                           chain ? chain->Host().mainWindow : nullptr);
    }
    m_pDiagWindow->show();
    m_pDiagWindow->raise();
}

void CInstrumentSystem941::OpenConfigDialog() {
    // One dialog at a time: a second request brings the open one to the front.
    if (m_pConfigDialog) {
        m_pConfigDialog->raise();
        return;
    }
    CHalviconChain* chain = CHalviconChain::Get();
    auto* dialog = new CHLVConfigDialog(*m_pConfig941, chain ? chain->Host().mainWindow : nullptr);
    m_pConfigDialog = dialog;
    // Slots count from 0 and unit numbers from 1. The lambda takes the slot and not this, because
    // the system may be gone by the time the dialog finishes.
    const int slot = m_pConfig941->GetUnitNumber() - 1;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, slot](int result) {
        if (result != QDialog::Accepted || !dialog->RemoveRequested()) return;
        // The system goes with the removal: it is found again once the dialog's call is over.
        QTimer::singleShot(0, [slot] {
            if (CInstrumentSystem941* system = FindHalviconSystem(slot)) system->Remove();
        });
    });
    // Returns at once; the outcome arrives through the finished signal connected above.
    dialog->open();
}

void CInstrumentSystem941::OpenManualControlWindow() {
    if (!m_pInstrument) return;
    if (!m_pManualWindow) {
        CHalviconChain* chain = CHalviconChain::Get();
        auto* window = new QWidget(chain ? chain->Host().mainWindow : nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("HalviconManualControlWindow"));
        window->setWindowTitle(
            CStr(LoadFormat(kMsgSchematic) % static_cast<int>(m_pConfig941->GetUnitNumber()))
                .ToQString());
        // The view has its own owner beside the window it draws in, and the destructor releases it
        // before that window.
        m_pManualView = std::make_unique<CManualControlViewHLV>(
            window, m_pInstrument->ManualSource(), *m_pConfig941);
        window->resize(CManualControlViewHLV::kColumns * 8, CManualControlViewHLV::kRows * 8);
        m_pManualWindow = window;
    }
    m_pManualWindow->show();
    m_pManualWindow->raise();
}

void CInstrumentSystem941::OpenCalibrationDialog(int kind) {
    // A request is ignored while an earlier calibration dialog still exists, whichever kind it is.
    if (!m_pInstrument || m_pCalDialog) return;
    CHalviconChain* chain = CHalviconChain::Get();
    auto* dialog =
        new CHLVCalDialog(static_cast<CHLVCalDialog::EKind>(kind), *m_pCalibration, *m_pConfig941,
                          m_pInstrument->OperationFE(), chain ? chain->Host().mainWindow : nullptr);
    m_pCalDialog = dialog;
    dialog->open();
}

void CInstrumentSystem941::Remove() {
    const int slot = m_pConfig941->GetUnitNumber() - 1;
    // Being in use brings a warning but does not stop the removal.
    if (m_pConfig941->IsInUse())
        CLogMessage().ShowWarning(
            CStr(LoadFormat(kMsgRemoveInUse) % CStr::FromUtf8(m_pConfig941->GetSerialNumber())));
    if (CHalviconChain* chain = CHalviconChain::Get()) chain->RemoveUnit(slot);  // deletes this
}

namespace {

// The sample's degas-conditions editor copies a connected unit's quick-start conditions of a
// port from here.
class CHLVQuickStartSource : public IDegasPrepUnitSource {
public:
    // Lists slots, counted from 0, and only those of connected units: Degas() gives something once
    // the instrument has arrived.
    std::vector<int> Units() const override {
        std::vector<int> units;
        for (int slot = 0; slot < CInitStartupType::kSlots; ++slot) {
            CInstrumentSystem941* system = FindHalviconSystem(slot);
            if (system && system->Degas()) units.push_back(slot);
        }
        return units;
    }
    // Copies the conditions, so the editor holds nothing that belongs to the unit. With no such
    // unit or no conditions for the port it returns false and leaves into as it was.
    bool ConditionsFor(int unit, int port, CDegasCond& into) const override {
        CInstrumentSystem941* system = FindHalviconSystem(unit);
        const CDegasCond* cond =
            system && system->Degas() ? system->Degas()->GetQuickStartCondition(port) : nullptr;
        if (!cond) return false;
        into = *cond;
        return true;
    }
};

}  // namespace

// Switching off sets an empty source, which takes the earlier one out of use.
void RegisterHalviconQuickStartSource(bool on) {
    SetDegasPrepUnitSource(on ? std::make_shared<CHLVQuickStartSource>() : nullptr);
}

// Null for an empty slot and for a system of another type, so callers have to test the result.
CInstrumentSystem941* FindHalviconSystem(int slot) {
    return dynamic_cast<CInstrumentSystem941*>(CInitStartupType::Get(1).GetSystem(slot));
}
