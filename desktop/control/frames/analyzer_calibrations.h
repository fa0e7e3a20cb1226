// The calibrations of one analyzer as the program offers them: the calibration system over the
// analyzer's channel front ends, a controller with its window for every calibration and for the
// pressure zero, and the commands of the analyzer's menu that open them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/control/calibration/cal_controllers.h"
#include "desktop/control/calibration/cal_front_ends.h"
#include "desktop/control/calibration/cal_host.h"
#include "desktop/control/calibration/cal_status.h"
#include "desktop/control/calibration/cal_system.h"

class CInstConfigData;
class CInstLog;
class CInstInit6573;
class CStatusSource;
class CManualStatusSource;
class Hub;
class IInstrumentHost;
class QAction;
class QMenu;

class CAnalyzerCalibrations {
public:
    enum ECalibration : int {
        eZeroTransducer,
        eMatchTransducers,
        eDosingServo,
        eBalanceServo,
        eVolume,
        eScalePressure,
        ePressureZero,
        kCalibrationCount
    };
    // The reset of the pressure calibration, a command of the calibration system itself.
    static constexpr int32_t kResetPressureOffset = 36;

    // What one analyzer's instrument system has.
    struct SParts {
        Hub* hub = nullptr;
        CInstConfigBase* config = nullptr;
        std::shared_ptr<CInstLog> log;
        CComInitFE* init = nullptr;
        CComOperFE* oper = nullptr;
        CComManualFE* manual = nullptr;
        CStatusSource* status = nullptr;
        CManualStatusSource* manualStatus = nullptr;
        // A Po measured by the pressure zero, after the configuration took it.
        std::function<void(double)> onPoPressure;
    };

    explicit CAnalyzerCalibrations(const SParts& parts);
    ~CAnalyzerCalibrations();
    CAnalyzerCalibrations(const CAnalyzerCalibrations&) = delete;
    CAnalyzerCalibrations& operator=(const CAnalyzerCalibrations&) = delete;

    // The calibrations of an analyzer the program brought up (its init sequence's channels and
    // its poller's distributors); none while it has no poller.
    static std::unique_ptr<CAnalyzerCalibrations> Create(CInstInit6573& init, Hub* hub,
                                                         std::shared_ptr<CInstLog> log,
                                                         std::function<void(double)> onPo = {});

    CCalSystem& System() { return *m_pSystem; }
    CCalController* Controller(ECalibration which) const;
    // The command's id relative to the analyzer's command base.
    static int32_t CommandOffset(ECalibration which);
    // Opens the calibration's window, or brings it to the top. False when none opened (its
    // command is not available now: message 1994).
    bool Open(ECalibration which);

    // The menu commands (each calibration's, and the reset of the pressure calibration) bound on
    // the program's menu with their enable rules; unbound again before the analyzer goes.
    void BindCommands(IInstrumentHost& host);
    // Asked before a bound command opens anything: false (the gate has said why) leaves it
    // undone. None: every command goes on.
    void SetCommandGate(std::function<bool()> gate) { m_fnGate = std::move(gate); }
    void UnbindCommands(IInstrumentHost& host);

private:
    // Replies to the calibrations on the channels, mirrored into their windows.
    class CLink : public CCalFrontEnds {
    public:
        using CCalFrontEnds::CCalFrontEnds;
        void RcvVolumeCalData(const CComOperTypes::SVolumeCalData& data) override;
        void RcvPressureReference(float reference) override;
        std::function<void()> m_AfterVolume, m_AfterReference;
    };

    void Add(ECalibration which, std::unique_ptr<CCalWizardBase> machine,
             std::function<bool()> menuEnabled);

    SParts m_Parts;
    std::unique_ptr<CAnalyzerCalHost> m_pHost;
    std::unique_ptr<CCalSettingsStore> m_pStore;
    std::unique_ptr<CLink> m_pLink;
    std::unique_ptr<CCalSystem> m_pSystem;
    std::array<std::unique_ptr<CCalController>, kCalibrationCount> m_apControllers;
    std::vector<std::unique_ptr<CCalStatusReceiver>> m_Receivers;
    std::vector<std::unique_ptr<CCalManualReceiver>> m_ManualReceivers;
    // The calibration rows of the analyzer's configuration form.
    std::unique_ptr<CInstConfigData> m_pConfigRows;
    std::vector<int32_t> m_Bound;
    IInstrumentHost* m_pBoundHost = nullptr;
    std::function<bool()> m_fnGate;
};

// The entries of the analyzer's menu for its calibrations, relative to its command base.
struct SCalibrationMenuItem {
    int32_t offset;
    const char* text;  // none: the pressure zero's text, named with the Po unit
};
const std::vector<SCalibrationMenuItem>& CalibrationMenuItems();
// The pressure zero's entry: text 30000 with the name of the Po unit chosen now.
constexpr unsigned kPressureZeroMenuText = 30000;
CStr PressureZeroMenuText();
CStr CalibrationMenuText(const SCalibrationMenuItem& item);
// Appends them to the analyzer's popup after a separator; `bind` is told each new action with
// its command id (the program connects it to its command routing).
void AddCalibrationMenuItems(QMenu& menu, int32_t commandBase,
                             const std::function<void(QAction*, int32_t)>& bind);
