// The operator side of one analysis module: the input loop that reads keys and the desktop
// program's requests from the module console and runs the menus, manual mode, the restricted
// modes (service parameters, calibration, quality tests) and the diagnostics menu.
#pragma once

#include <string>
#include <vector>

#include "controller/access_codes.h"
#include "controller/am_control.h"
#include "controller/am_control_base.h"
#include "controller/analyzer.h"
#include "controller/controller_console.h"
#include "controller/unit_configuration_report.h"
#include "controller/value_types.h"

// The unit configuration: what the display shows, one item per screen, built once on entry.
struct SUnitConfigurationSource {
    std::string sIPAddress;
    std::string sBootVersion;
    double dPoMmHg = 0.0;
    double dVolumeCorrection = 0.0;
    SCalibrationARM sCalibration;
    bool fPoTube = false;
};
std::vector<SUnitConfigurationItem> BuildUnitConfiguration(const SUnitConfigurationSource& source);
std::string UnitConfigurationReport(const std::vector<SUnitConfigurationItem>& items);
// "UNCALIBRATED" for 0, else the local time "%H:%M:%S %d/%m/%y".
std::string GetCalibrationTime(long time);

// Handles the factory-reset marker: true when it was there (it is deleted and reported).
bool CheckForReset();

class CController {
public:
    enum EServoValve { eBalanceServo = 0, eSampleServo = 1 };

    // `control` is the module's hardware, for the few states the analyzer does not pass on (the
    // servo's state in manual mode, the serial number of the service parameters).
    CController(CControllerConsole* console, CAnalyzer* analyzer, ILogHandler* logHandler,
                int frontPanelPid, CAMControlBase* control);

    void Initialize();
    [[noreturn]] void StartInputLoop();
    // Reads one key and runs what it names (one pass of the input loop, without its pause).
    void ProcessAKey();

    void ShowCurrentPressure();
    bool CheckPoPressure(const DPressure& p) const;
    void ShowRangeError(const CTransducerRangeError& e);
    bool ViewCurrentMessage() const;
    bool ViewNextMessage() const;
    bool ClearCurrentMessage() const;
    void ClearFrontEndMessages();

    void Analyze(bool full);
    void Review();
    EKeyCode EditAssignments(std::vector<unsigned>& assignments, const CCollectedData& data,
                             const SSampleInformation& info);
    void SetUp();
    void InitDataStorage();

    // Manual mode.
    void EnterManualMode();
    void DisplayManualMode(bool converted, EServoValve servo);
    std::string FormatValveStates() const;
    std::string FormatServo(EServoValve servo) const;

    // Restricted modes and menus.
    void EnterRestrictedMode();
    bool CheckPassword(EAccessCode which);
    void EnterQltyTestMenu();
    void EditServiceParameters();
    void EnterCalibrationMenu();
    void CalibrateMatchTransducers();
    void CalibrateDosingServo();
    void CalibrateBalanceServo();
    void CalibrateQuantityAdsorbed();
    void CalibrateZeroPressure();
    void CalibratePressureScale();
    void MeasurePo();
    void EnterDiagnosticsMenu();
    void ShowUnitConfiguration();

    template <class T>
    EKeyCode EditParameter(NNamedValues::EValue label, T* value, bool readOnly);
    // "Empty tube mass:" then "Tube+sample mass:", the second heavier than the first by a sample
    // mass; from the end starts at the second (the operator came back with [BACK]). Returns the
    // key that left the pair: [BACK] only from the first field, [ESCAPE] from either.
    EKeyCode EditTubeMasses(DMass* tube, DMass* tubeAndSample, bool fromEnd);
    // "Sample mass:", asked again while it holds no sample mass.
    EKeyCode EditSampleMass(DMass* mass);
    // Whether the copy's sample mass may be kept or run; if not, says so and, where the mass is
    // asked, moves the step sequence to it.
    bool CheckSampleMass(const SSampleInformation& copy, bool massAsked, int* step, int* direction);

private:
    std::string Text(int id) const;
    EKeyCode AskTransducers(CTransducerSelections& copy, bool scale);

    CControllerConsole* m_pConsole;
    CAnalyzer* m_pAnalyzer;
    CAMControlBase* m_pControl;
    ILogHandler* m_pLog;
    bool m_fMessageShown = false;
    CTransducerSelections m_cZeroSelections;
    CTransducerSelections m_cScaleSelections;
    DReferenceVolume m_cReferenceVolume{50.0};
    TFormattedValue<NNamedValues::EValue> m_cPoPlace;
    int m_iFrontPanelPid;
};
