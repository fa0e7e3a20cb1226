// Bringing one vacuum degas unit up, and the program's presence of it once it is up.
//
// The initialisation connects (over TCP, or to the simulated unit inside the program when the
// serial number marks a demonstration unit), reads the unit's operation state, calibration, port
// status and full status, and then hands a new instrument object to the unit's instrument system,
// which makes the degas control and the unit's menu. A unit that does not answer within the limit
// is given up and shows its connect menu again.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/instrument/inst_init_base.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/physical_tcp.h"
#include "desktop/instrument/scr_comm_transport.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/instrument/startup_fe.h"
#include "desktop/prep/halvicon/hlv_calibration.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_demo_physical.h"
#include "desktop/prep/halvicon/hlv_diag.h"
#include "desktop/prep/halvicon/hlv_front_ends.h"
#include "linklib/tm1shot.h"

class CCommDataLink;
class CInstrumentHLV;
class CManualControlViewHLV;
class CWizConfMon;
class CInstrumentSystem941;
class CServiceTestController;
class QMenu;
class QObject;
class QWidget;

class CInstInit941 : public CInstrumentComBase,
                     public CCommInstInitBase,
                     public CComHLVOpFENotify,
                     public CComHLVManFENotify,
                     public CTimeOneShotEvH,
                     public CCommPhysicalTCPNotify,
                     public std::enable_shared_from_this<CInstInit941> {
public:
    static constexpr uint32_t kStepLimitMs = 30000;
    static constexpr int kLinkPort = 1040;
    // The identifiers the unit's start-up exchange goes by (an analyzer's are 100, 101, 0).
    static constexpr CInstInitStartup::SFormControls kStartupIds{158, 156, 157};
    // The firmware image the start-up exchange checks the unit against, in the unit's hardware
    // folder; the program carries it beside itself in "Hardware".
    static constexpr const char* kImageName = "941.BIN";
    // The link is given up before the unit came up after this many failures in a row.
    static constexpr unsigned long kMaxLinkFailures = 11;
    enum : unsigned { kMsgUnitUp = 8547 };
    struct SHooks {
        std::function<void(CInstInit941&)> connected;
        std::function<void(CInstInit941&)> failed;
    };
    // `now`: the simulated unit's clock (the wall clock when empty).
    static std::shared_ptr<CInstInit941> Create(uint16_t unit,
                                                std::shared_ptr<CInstConfig941> config,
                                                SHooks hooks, HLVSimNow now = {});
    ~CInstInit941() override;

    uint16_t Unit() const { return m_uiUnit; }
    CInstrumentSystem941* System() const { return m_pSystemRaw; }
    // The system, once: to the start-up kind when the unit is up, to be deleted when it failed.
    std::unique_ptr<CInstrumentSystem941> TakeSystem() { return std::move(m_pSystem); }
    // The simulated unit (null for a real one).
    CDemoPhysical941* Demo() const;
    bool IsDone() const { return m_fDone; }
    // The start-up exchange of channel 0 (null before the link exists).
    CInstInitStartup* Startup() const { return m_pStartup.get(); }
    // The unit's board inventory as its start-up exchange reported it (the status report).
    std::string WriteStartupReport() const;

    // The start-up exchange.
    std::string GetInstName() const override;
    void OnStartupDone(bool ok) override;
    void Abort() override;
    bool OnNoResponse(unsigned long count) override;
    void ShowMessage(unsigned id) override;
    void SetProgressStatus(unsigned textId) override;
    bool AskYesNo(unsigned id) override;

    void TimeExpired() override;
    void OnOperState(const SOperState&) override;
    void OnCalibration(const SHLVCalibrationMsg& cal) override;
    void OnInitConfirmed() override;
    void OnPortStatus(const SHLVPortStatus& status) override;
    void OnFullStatus(const SHLVFullStatus& status) override;
    void OnConnected(CCommPhysicalTCP* layer) override;
    void OnConnectFailed(CCommPhysicalTCP* layer, int reason) override;

private:
    CInstInit941(uint16_t unit, std::shared_ptr<CInstConfig941> config, SHooks hooks);
    void Start(HLVSimNow now);
    void BeginExchange();
    void Fail();
    void Step();

    uint16_t m_uiUnit;
    std::shared_ptr<CInstConfig941> m_pConfig;
    SHooks m_Hooks;
    std::unique_ptr<CInstrumentSystem941> m_pSystem;
    CInstrumentSystem941* m_pSystemRaw = nullptr;
    std::shared_ptr<CCommPhysical> m_pPhysical;
    std::unique_ptr<CCommDataLink> m_pLink;
    std::unique_ptr<CInstInitStartup> m_pStartup;
    std::unique_ptr<CScrCommTransport> m_pScript;
    std::unique_ptr<CComHLVOpFE> m_pOperationFE;
    std::unique_ptr<CComHLVManFE> m_pManualFE;
    SHLVPortStatus m_PortStatus;
    CTimeOneShot m_Timer;
    // The simulated unit's frames also move on the link's clock, every 100 ms.
    struct PumpTick : CTimeOneShotEvH {
        CInstInit941* self = nullptr;
        void TimeExpired() override;
    };
    PumpTick m_PumpHandler;
    CTimeOneShot m_PumpTimer;
    bool m_fDone = false;
};

// Shows the unit's windows; the chain's host makes them (a library above may replace them).
class CInstrumentSystem941 : public CInstrumentSystemBase {
public:
    enum : unsigned { kMsgRemoveInUse = 8417, kMsgStartupRecord = 2603, kMsgSchematic = 2569 };
    CInstrumentSystem941(const std::shared_ptr<CInstInit941>& init,
                         std::shared_ptr<CInstConfig941> config);
    ~CInstrumentSystem941() override;

    void OnInstrumentConnected(std::shared_ptr<CInstrumentHLV> instrument);
    void AddMenu(uint16_t unit, int position, int menuId) override;
    void RemoveMenu(int position) override;
    // The connection failed before the unit came up: its connect menu comes back.
    void RestoreConnectMenu();

    std::shared_ptr<CInstConfig941> GetInstConfig() const { return m_pConfig941; }
    std::shared_ptr<CInstrumentHLV> GetInstrument() const { return m_pInstrument; }
    CDegasSystem941* Degas() const { return m_pDegas.get(); }
    CCalSystemHLV& Calibration() { return *m_pCalibration; }
    // The calibration from a chosen file, into one; the report of the unit's status.
    void LoadCalibration(const std::string& path) override;
    // The restore question names the degas unit.
    bool ConfirmRestoreCalibration() override;
    void SaveCalibration(const std::string& path) override;
    std::string WriteStatusReport() const;
    // The unit's information file carries the status report after its header.
    void WriteCalibrationSummary(std::u16string& out) override;
    int32_t CountWaitingRestartHolds() const override;
    QMenu* Menu() const { return m_pMenu.data(); }

    void OpenStatusWindow();
    void OpenDegasWizard();
    CWizConfMon* DegasWizard() const { return m_pDegasWizard.get(); }
    // The evacuate (true) or backfill function: its window, brought to the top when open.
    void OpenEvacBackfillWizard(bool evacuate);
    CWizConfMon* EvacBackfillWizard(bool evacuate) const {
        return m_EvacBackfill[evacuate ? 0 : 1].get();
    }
    // The quick-start setup function: its window, brought to the top when open.
    void OpenQuickStartWizard();
    CWizConfMon* QuickStartWizard() const { return m_pQuickStartWizard.get(); }
    void OpenDiagWindow();
    // The unit's configuration dialog; accepted through its remove button it removes the unit.
    void OpenConfigDialog();
    QWidget* ConfigDialog() const { return m_pConfigDialog.data(); }
    // The unit's manual-control schematic in a window of its own.
    void OpenManualControlWindow();
    QWidget* ManualControlWindow() const { return m_pManualWindow.data(); }
    CManualControlViewHLV* ManualControlView() const { return m_pManualView.get(); }
    // The vacuum-level or pressure-scale calibration (CHLVCalDialog::EKind).
    void OpenCalibrationDialog(int kind);
    QWidget* CalibrationDialog() const { return m_pCalDialog.data(); }
    // The zero (0) and servo-valve (1) calibration functions (null before connection).
    CWizConfMon* CalibrationWizard(int index) const {
        return index >= 0 && static_cast<size_t>(index) < m_CalWizards.size()
                   ? m_CalWizards[static_cast<size_t>(index)].get()
                   : nullptr;
    }
    // Removes the unit from the configuration (this system is deleted in the process).
    void Remove();
    // The unit's service-test controllers by mode (null before connection).
    enum : int32_t {
        kServiceTestMode = 0,
        kUserDiagnosticsMode = 2,
        kScheduledDiagnosticsMode = 3
    };
    CServiceTestController* ServiceTest(int32_t mode) const;
    CDiagDataHLV* Diagnostics() const { return m_pDiag.get(); }
    // The monitor of the unit's script log (null before the unit is connected).
    CScrLogMonitor* LogMonitor() const { return m_pLogMonitor.get(); }
    // The record of the monitor's read position, in the unit's file of separately saved records
    // (CInstConfig941::GetSettingsFileSpec).
    static constexpr uint16_t kLogMonitorRecord = 1384;
    std::string GetLogMonitorFileSpec() const;
    QWidget* DiagWindow() const { return m_pDiagWindow.data(); }
    QWidget* StatusWindow() const { return m_pStatus.data(); }

private:
    void OnLost();
    void CreateServiceTestControllers();

    std::shared_ptr<CInstConfig941> m_pConfig941;
    std::weak_ptr<CInstInit941> m_pInit;
    std::shared_ptr<CInstrumentHLV> m_pInstrument;
    std::unique_ptr<CDegasSystem941> m_pDegas;
    std::unique_ptr<CDiagDataHLV> m_pDiag;
    std::unique_ptr<CScrLogMonitor> m_pLogMonitor;
    std::unique_ptr<CCalSystemHLV> m_pCalibration;
    std::vector<std::unique_ptr<CWizConfMon>> m_CalWizards;
    std::array<std::unique_ptr<CWizConfMon>, 2> m_EvacBackfill;  // evacuate, backfill
    std::unique_ptr<CWizConfMon> m_pQuickStartWizard;
    std::unique_ptr<CWizConfMon> m_pDegasWizard;
    std::vector<CServiceTestController*> m_Service;  // owned by the base's controller list
    QPointer<QMenu> m_pMenu;
    QPointer<QWidget> m_pStatus;
    // The status window's window in the main window's area, when it has one.
    QPointer<QWidget> m_pStatusFrame;
    QPointer<QWidget> m_pDiagWindow;
    QPointer<QWidget> m_pConfigDialog;
    QPointer<QWidget> m_pCalDialog;
    QPointer<QWidget> m_pManualWindow;
    // The view lives in the window (hidden, not deleted, when the user closes it).
    std::unique_ptr<CManualControlViewHLV> m_pManualView;
    // Deferred work finds the system gone once this is released.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
    template <class F>
    void Later(F f);
};

// The simulated units live as long as the program: a unit reconnected after its link was lost
// finds its runs where they were, as a real unit would keep degassing.
std::shared_ptr<CDemoPhysical941> DemoUnitFor(const std::string& serial, HLVSimNow now);
void ReleaseDemoUnits();

// Lets the sample's degas-conditions editor take the connected units' quick-start conditions
// (false: no longer).
void RegisterHalviconQuickStartSource(bool on);

// The program's running unit of a slot (0-5); null when none.
CInstrumentSystem941* FindHalviconSystem(int slot);
