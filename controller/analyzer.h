// The sequencer of one analysis module: one per module process. It reaches the module through the
// module control, talks to the operator through the console, publishes its state in the module's
// shared analysis information, and runs the analyses, Po measurements and calibrations.
#pragma once

#include <float.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "controller/am_control_base.h"
#include "controller/analysis_info.h"
#include "controller/analysis_results.h"
#include "controller/analysis_setup.h"
#include "controller/calibration.h"
#include "controller/controller_console.h"
#include "controller/num_smooth.h"
#include "controller/value_types.h"
#include "linklib/tmtimer.h"

class CCollectedDiagnostics;
class IDiagnosticOp;
struct STransducerId;

// Log-message codes for the desktop program's log.
enum ELogMessage : int {
    eLogQuantityUnderrange = 16,
    eLogEvacuationTimeout = 20,
    eLogDosingTimeout = 21,
    eLogElevatorTimeout = 22,
    eLogLeakTestFailed = 24,
    eLogPoFillTimeout = 25,
    eLogOperatorCancelled = 26,
    eLogValveFailure = 27,
    eLogPowerFailure = 28,
    eLogZeroFailed = 29,
    eLogScaleFailed = 30,
    eLogMatchFailed = 31,
    eLogDosingServoFailed = 32,
    eLogBalanceServoFailed = 33,
    eLogQuantityCalFailed = 34
};

// What cut an analysis off when no log code names it: the module stopped answering, so the run
// ended with the readings it had. Kept with the data set as the log codes are.
inline constexpr int kRunCutOffModuleSilent = 100;

class ILogHandler {
public:
    virtual ~ILogHandler() = default;
    virtual void SendLogMessage(ELogMessage code) = 0;
    virtual void ClearMessages() = 0;
};

// Operations (named-value ids).
namespace Operation {
inline constexpr int kIdle = 3400;
inline constexpr int kPoSampleTube = 3402;
inline constexpr int kPoTube = 3403;
inline constexpr int kAnalyze = 3404;
inline constexpr int kQuickStart = 3405;
inline constexpr int kCalFirst = 3406;
inline constexpr int kCalQuantity = 3409;
inline constexpr int kCalLast = 3411;
inline constexpr int kCalibration = 4300;
inline constexpr int kDiagnostic = 4500;
}  // namespace Operation

// Four flags: sample pressure, Po pressure, port differential (balance), quantity adsorbed.
class CTransducerSelections {
public:
    enum { eSample = 0, ePo = 1, eBalance = 2, eQuantity = 3 };
    CTransducerSelections() = default;
    CTransducerSelections(bool s, bool p, bool b, bool q) : m_af{s, p, b, q} {}
    bool& operator[](int i) { return m_af[static_cast<size_t>(i)]; }
    bool operator[](int i) const { return m_af[static_cast<size_t>(i)]; }
    std::vector<bool> ToVector() const { return {m_af[0], m_af[1], m_af[2], m_af[3]}; }
    std::string ToText() const;              // "1 0 0 1 "
    bool FromText(const std::string& line);  // four integers, non-zero sets
    bool operator==(const CTransducerSelections&) const = default;

private:
    std::array<bool, 4> m_af{};
};

// The correction of the quantity adsorbed for the port differential pressure.
class CQadsCorrection {
public:
    static constexpr double kNotSet = DBL_MIN;
    CQadsCorrection() { Reset(); }
    void Reset() { m_ad[0] = m_ad[1] = m_ad[2] = m_ad[3] = kNotSet; }
    void SetUnbalanced(double quantity, double portDifferential);
    void SetBalanced(double quantity, double portDifferential);
    static bool IsSet(double v) { return v != kNotSet; }
    bool IsInitialized() const;
    double Correct(double quantity, double portDifferential) const;

private:
    // unbalanced quantity, balanced quantity, unbalanced port differential, balanced.
    double m_ad[4];
};

// The module's persisted run state (a small text file named by the serial number).
class CRunStatus {
public:
    enum EAnalysisTask : int32_t {
        eNone = 0,
        eFreeSpace = 2,
        ePoMatchAndFill = 3,
        eAdsorption = 4,
        eDiagnostic = 5
    };

    CRunStatus(SSharedAnalysisInfo* shared, const std::string& model, const std::string& serial);
    void Load();
    void Save();
    void SetOperation(int op);
    int Operation() const { return m_eOperation; }
    void SetTask(EAnalysisTask t);
    EAnalysisTask Task() const { return m_eTask; }
    void SetAnalysisStage(uint32_t stage);
    uint32_t AnalysisStage() const;
    int OperationType() const;
    int ErrorType() const;
    double QuantityOffset() const { return m_dOffset; }
    void SetQuantityOffset(double d) { m_dOffset = d; }
    CTransducerSelections& Selections() { return m_cSelections; }
    const CTransducerSelections& Selections() const { return m_cSelections; }
    int32_t PoChargeTime() const { return m_lPoChargeTime; }
    void SetPoChargeTime(int32_t t) { m_lPoChargeTime = t; }
    const std::string& FilePath() const { return m_sFile; }

private:
    void PutAnalysisStage(uint32_t stage);  // the shared word only, the file as it is

    int m_eOperation = Operation::kIdle;
    double m_dOffset = 0.0;
    CTransducerSelections m_cSelections;
    EAnalysisTask m_eTask = eNone;
    int32_t m_lPoChargeTime = 0;
    SSharedAnalysisInfo* m_pShared;
    std::string m_sFile;
};

// The start-analysis record of the desktop program (8,128 bytes), as read from its bytes.
struct SStartAnalysis {
    static constexpr size_t kSize = 8128;
    static constexpr uint16_t kMaxTargets = 2000;
    float fMass = 0, fDensity = 0;
    std::string sSampleId;  // up to the first NUL, at most 64 bytes
    float fEvacuationRate = 0, fEvacuationTimeMin = 0;
    uint32_t ulFreeSpaceMode = 0;
    float fFreeSpace = 0;
    uint32_t ulPoMode = 0;
    float fEnteredPo = 0, fBathTemperature = 0;
    uint32_t ulAnalysisMode = 0;
    uint16_t uEquilibrationTime = 0, uScanTime = 0, uTargets = 0, uAdsorptionTargets = 0;
    std::vector<float> afTargets;  // uTargets entries
    float fNonideality = 0, fDensityConversion = 0, fMolecularArea = 0, fVolumeCorrection = 0;

    // False (and `error` says why) for a record of the wrong size, more than 2,000 targets,
    // more adsorption targets than targets in all, a value that is not a finite number, or an
    // evacuation time whose seconds do not fit an int.
    static bool Parse(const uint8_t* data, size_t size, SStartAnalysis& out, std::string& error);
    std::vector<uint8_t> ToBytes() const;
};

class CAnalyzer : public ICommandHandler {
public:
    CAnalyzer(CControllerConsole* console, CAMControlBase* moduleControl,
              SSharedAnalysisInfo* shared, ILogHandler* log);
    CAnalyzer(const CAnalyzer&) = delete;
    CAnalyzer& operator=(const CAnalyzer&) = delete;

    // ---- object and hardware ----
    std::string GetSerialNumber() const { return m_pControl->GetSerialNumber(); }
    std::string GetModelName() const { return m_pControl->GetModelName(); }
    bool HasPoTube() const { return m_pControl->HasPoTube(); }
    bool HasTallElevator() const { return m_pControl->HasTallElevator(); }
    int GetValveState(CComManualTypes::EValve v) { return m_pControl->GetValveState(v); }
    ISeconds ElevatorTimeout() const { return ISeconds(HasTallElevator() ? 90 : 30); }
    void OpenValve(CComManualTypes::EValve v);
    void CloseValve(CComManualTypes::EValve v);
    void ToggleValve(CComManualTypes::EValve v);
    void ToggleValvePair(CComManualTypes::EValve a, CComManualTypes::EValve b);
    void CloseAllValves();
    void SetServoTarget(const DPressure& p);
    void SetBalanceServoTarget(const DPressure& p);
    void SetBalanceServoEnabled(bool on);
    void ToggleServoDirection();
    void ToggleServoValve();
    void ToggleRaiseElevator();
    void ToggleLowerElevator();
    void HandleCommand(int key) override;
    void HandleCommand(int key, double value) override;
    void ShowError(ELogMessage code);
    // Whether the module answers (its readings are its own, not the last it gave).
    bool ModuleAnswers() const { return !m_pControl || m_pControl->ModuleAnswers(); }
    void ShowError(int text);
    void ShowError(int text, ELogMessage code);
    bool ConfirmVacuumLevel();
    void SetSampleInformation(const SSampleInformation& s) { m_cData.SetSampleInformation(s); }
    CCollectedData& CollectedData() { return m_cData; }
    CRunStatus& RunStatus() { return m_cRunStatus; }
    CQadsCorrection& QadsCorrection() { return m_cQads; }
    void SetCalculationAssignments(const std::vector<unsigned>& bits) {
        m_cData.SetCalculationAssignments(bits);
    }
    // The module's data set becomes an exact copy of `data`, its points included.
    void SetCollectedData(const CCollectedData& data) { m_cData = data; }
    double PoTubeValue() const { return m_dPoTube; }
    void SetPoTubeValue(double mmHg) { m_dPoTube = mmHg; }

    // ---- readings ----
    unsigned long GetRawSamplePressure();
    unsigned long GetRawPoPressure();
    unsigned long GetRawPortDifferentialPressure();
    unsigned long GetRawQuantityAdsorbed();
    DPressure GetSamplePressure(bool average);
    DPressure GetPoPressure(bool average);
    DQuantityAdsorbed GetQuantityAdsorbed(bool average);
    DBalancePressure GetPortDifferentialPressure();
    DPressure GetServoTarget();
    static bool WithinTolerance(const DPressure& a, const DPressure& b, double percent,
                                const DPressure& absolute);
    void ShowReadings(const std::string& context);
    void ShowEquilibration(const std::string& rateText, const std::string& context, bool showPo,
                           bool absoluteRate);
    // The same with the rate text made from a smoother of the recent readings: "R=" and its
    // relative rate in percent, or its change per reading when `absoluteRate`; only "R=" until the
    // smoother is full or while the rate lies outside what the display can show.
    void ShowEquilibration(const CNumSmoothSG& filter, const std::string& context, bool showPo,
                           bool absoluteRate);

    // ---- status ----
    void SetSharedOperationStatus(int id, float a, float b, float c, float d);
    void SetSharedOperationStatus(int id, const ISeconds& t);
    void ResetPercentComplete(int total);
    void IncrementPercentComplete();
    std::string GetProgressString() const;
    uint16_t PercentComplete() const;

    // ---- start record ----
    void SetFrontEndAnalysisParameters(const SStartAnalysis& r);
    // A start record that Parse refused: the operator sees why, nothing is saved, and the
    // operation the link marked as started ends as cancelled, so the desktop program stops
    // waiting for points.
    void RefuseFrontEndAnalysis(const std::string& why);
    // An operation request of the link that the module cannot take now (another operation
    // runs): the operator sees it, the operation the module runs stays the current one, and the
    // link's record says the requested one ended as cancelled, so the desktop program ends its
    // run instead of waiting for it.
    void RefuseLinkRequest(int request);
    // Saves the data set (a new file when `newFile`); a save that fails is shown on the panel,
    // queued as an error and written to the log, once until a save succeeds again.
    bool SaveData(bool newFile);

    // ---- results and outputs ----
    void CalculateAnalysisData();
    void GetFormattedAnalysisResults(std::vector<CMessage>& out);
    void QueueAnalysisResults();
    // The full report (data listing and every result that holds) and its serial data form. Both
    // follow the report and output options of the sample's setup group as they are when the
    // report is made (FollowReportOptions), not as they were when the run started.
    void FollowReportOptions();
    // The molecular area, density conversion and non-ideality of a run the desktop program
    // started, from its data set into the run set-up (nothing for a panel run).
    void ApplyRunConstants();
    void SendReport(std::ostream& os, bool continuous);
    void SendData(std::ostream& os);
    void PrintHTMLReport(bool newFile, const std::string* text, std::string name);
    void Print(const std::string* text);
    void Transmit(bool report, const std::string* text);
    bool SendMail(const std::string& serial, const std::string& sampleId,
                  const std::string& file) const;
    void SendEMailReport();
    void StorePo(const DPressure& po);
    double BetAreaM2PerG() const { return m_dBetArea; }
    bool BetValid() const { return m_fBetValid; }
    SAreaResult BetResult() const { return m_cData.Results().sBet; }
    const SAnalysisResults& Results() const { return m_cData.Results(); }
    SAreaResult LangmuirResult() const { return m_cData.Results().sLangmuir; }
    SAreaResult BetSingleResult() const { return m_cData.Results().sBetSingle; }
    SPoreVolumeResult AdsorptionPoreVolume() const { return m_cData.Results().sAdsorptionVolume; }
    SPoreVolumeResult DesorptionPoreVolume() const { return m_cData.Results().sDesorptionVolume; }
    STMethodResult TMethodResult() const { return m_cData.Results().sTMethod; }
    const SHKResult& HKResult() const { return m_cData.Results().sHK; }
    const SBJHResult& BJHResult(bool desorption) const {
        return m_cData.GetBJHResults(desorption ? eDesorptionIsotherm : eAdsorptionIsotherm);
    }

    // ---- waits ----
    bool Wait(double seconds);
    // Whether the module has given a round of readings since `before` (a count of
    // StatusRefreshes) or `since`, a real-time bound, has passed; a module that does not answer
    // has given none and is said so once (false).
    bool ReadingsRefreshed(uint32_t before, std::chrono::steady_clock::time_point since);
    bool Wait(int label, const ISeconds& duration);
    bool WaitEvacuationTime(int label, int seconds);
    bool WaitForElevatorUp();

    // ---- warm-up, terminate, initialise ----
    void Terminate(bool normal);
    void ReturnToReload();
    void WarmUp();
    void Initialize();
    // An ending (ReturnToReload, with its warm-up when an operation ended) sent while the module
    // did not answer never reached it: once it answers again, this sends it anew, as the
    // operation it ended would have (true when it did so). Nothing while the module is silent or
    // an operation runs.
    bool SendMissedEnding();
    // Whether SendMissedEnding is at work: the module is not idle for a request meanwhile.
    bool SendingMissedEnding() const { return m_fSendingMissedEnding; }
    // The setups of this module (a missing or older file is rewritten at once).
    void LoadDataSetsFromDisk();

    // ---- evacuation ----
    bool Evacuate(double rate, int timeS, bool confirmVacuum, bool saveReference, bool waitStable,
                  bool withPoTube);
    enum EGas { eGasHelium, eGasAdsorptive };
    bool FillReservoirs(EGas gas);
    bool WaitForValve(CComManualTypes::EValve valve, EValveState state);
    bool EvacuateReservoirs(bool thorough);
    bool CheckReservoirs(bool force, bool evacuate, bool* refilled);
    bool LeakTest(const ISeconds& duration, double maxRise);

    // ---- dosing ----
    bool Dose(const DPressure& target, const ISeconds& settle, bool nominal);
    bool DoseAndEquilibrate(const DPressure& target, const ISeconds& interval);
    bool DoseAndEquilibrateDesorption(const DPressure& target, const ISeconds& interval);
    bool Equilibrate(const ISeconds& interval, double rate, int transducer);

    // ---- Po ----
    bool MatchAndFillPo();
    bool ChargePo();
    void MeasurePoInPoTube();
    void MeasurePoInSampleTube();
    // Measures Po where the options say, then ends the operation (also after a range error).
    void StartFrontEndPoMeasurement(const CComOperTypes::SPoOptions& options);
    // Runs `measurement` (an analysis or a Po measurement); a transducer out of range ends it
    // shown and logged.
    void RunCatchingRangeErrors(const std::function<void()>& measurement);

    // ---- analysis ----
    void Analyze();
    void RunAnalysis();
    int NumberOfPreliminaryAnalysisSteps() const;
    bool IsPressureStable(int seconds);
    bool FreeSpace();
    bool MeasureFreeSpace();
    bool CollectAdsorptionData();
    bool SaturateSample();
    bool EquilibrateSaturationPoint(double target, int periodS);
    // Brings the sample down from saturation (Po in mmHg, the first desorption target).
    bool ReleaseSaturation(double po, double firstTarget);
    bool Scan(const DPressure& target, double step);
    double GetAdjustedQuantityAdsorbed(double pressure);
    bool CollectDesorptionData();

    // ---- calibrations (calibration.cpp) ----
    bool ZeroTransducers(const CTransducerSelections& selection);
    bool ScaleTransducers(const CTransducerSelections& selection, const DPressure& pressure);
    bool MatchTransducers();
    bool CalibrateDosingServo();
    bool ZeroBalanceServo();
    bool CalibrateQuantityAdsorbed(const DReferenceVolume& volume, unsigned short evacuationS);
    bool CalibrateAdsorptionBranch(const DReferenceVolume& volume,
                                   CComOperTypes::SVolumeCalBranch* branch, double* factor);
    bool CalibrateDesorptionBranch(const DReferenceVolume& volume, double adsorptionFactor,
                                   CComOperTypes::SVolumeCalBranch* branch, double* factor);
    void DoFrontEndCal(const std::function<bool()>& calibration, ELogMessage code);
    void StartFrontEndZeroTransducer(const CComOperTypes::SZeroTransducerOptions& options);
    void SetAMReferenceCalibrationByOptions(const CComOperTypes::SZeroTransducerOptions& options);
    void StartFrontEndScaleTransducersCal(const CComOperTypes::SScalePressure& scale);
    void StartFrontEndMatchTransducers();
    void StartFrontEndDosingServoCal();
    void StartFrontEndBalanceServoCal();
    void StartFrontEndVolumeAdsorbedCal(const CComOperTypes::SQuantityAdsorbedCalData& data);
    void SetAMCalibration(const SCalibrationARM& calibration);
    void SetAMReferenceCalibration(const SReferenceCalibration& reference);
    void StartFrontEndResetPressureCalibrations();
    SCalibrationARM GetCalibration() { return m_pControl->GetCalibrationData(); }
    // The two branches of the volume calibration as the desktop program fetches them.
    const CComOperTypes::SVolumeCalBranch& VolumeCalBranch(int i) const {
        return m_asVolumeCal[i != 0 ? 1 : 0];
    }

    // ---- diagnostic tests (analyzer_diagnostics.cpp) ----
    bool StartDiagnosticSystemCheck();
    bool StartDiagnosticZeroTest();
    bool StartDiagnosticLineTest(NNamedValues::EValue line);
    bool StartDiagnosticSystemLeakTest();
    bool RunDiagnostic(NNamedValues::EValue title, std::vector<IDiagnosticOp*>& steps);
    bool WaitOnDiagnosticStep(const CMessage& message);
    bool WaitOnDiagnosticStep(const TFormattedValue<NNamedValues::EValue>& text, int& remaining,
                              int chunk);
    void SetAllValves(EValveState s1, EValveState s2, EValveState s3, EValveState s4,
                      EValveState s5, EValveState s6, EValveState s7, EValveState s8,
                      EValveState s9, EValveState s10);
    double ReadPressure(const STransducerId& id);
    void ReportDiagnostic(const CCollectedDiagnostics& results, bool newFile);
    int GetElevatorState() const { return m_pControl->GetElevatorState(); }
    bool GetServoOn() const { return m_pControl->GetServoOn(); }
    int GetServoDirection() const { return m_pControl->GetServoDirection(); }

    // The longest an equilibration, settling or stability loop may run before it ends the
    // operation with a timeout (scaled seconds). Far beyond any healthy point.
    static constexpr int kEquilibrationLimitS = 3600;
    static void SetEquilibrationLimitForTest(int seconds);

private:
    void PublishPoint(size_t index, const SDataPoint& p, uint16_t minutes, bool desorption);
    uint16_t ElapsedMinutes() const;
    void PutOperationState(size_t offset, const void* value, size_t size);
    template <class T>
    void PutState(size_t offset, T v) {
        PutOperationState(offset, &v, sizeof v);
    }
    template <class T>
    void PutData(size_t offset, T v) {
        PutAnalysisData(offset, &v, sizeof v);
    }
    void PutAnalysisData(size_t offset, const void* value, size_t size);
    std::string Text(int id) const;
    // The settling of the quantity reading before a measurement: after the eleventh sample,
    // whether the spread of the last eleven is small enough (each sample traced).
    static bool SettlingEnds(double q, const TCircularBuffer<double, 11>& ring, int added);
    // The pressure over the sample tube settled with the servo off (mmHg), for the Po search.
    bool SettleSampleTubePo(double& settled);
    // In diagnostic mode, one printf-formatted trace line straight to the printer.
    static void DiagnosticPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Whether the loop timed by `since` ran past the limit (then shown as a dosing timeout).
    bool EquilibrationLimitPassed(const CTimeTimer& since);
    void WarmUpDisplay(int seconds);
    // Set while a wait cannot be cancelled (the warm-up): [ESCAPE] is then refused like any other
    // key instead of asking the operator to confirm a cancel that would not happen.
    bool m_fWaitsCancellable = true;
    bool m_fSilenceShown = false;  // "not responding" has been said for this silence
    // The log code of the first failure of the analysis that runs (0: none so far).
    int m_iRunCutOff = 0;
    // Keeps the first cause that cuts off an analysis while it collects (stage 1 or 2).
    void NoteRunCutOff(int code);
    // The last ending the module did not hear: whether it ran the warm-up, and the operation it
    // ended (which decides whether the warm-up vents).
    struct SMissedEnding {
        bool missed = false;
        bool warmUp = false;
        int operation = Operation::kIdle;
    } m_sMissedEnding;
    // The operation a warm-up ends when it is not the current one (0: the current one).
    int m_iEndingFor = 0;
    bool m_fSendingMissedEnding = false;

    CControllerConsole* m_pConsole;
    CAMControlBase* m_pControl;
    SSharedAnalysisInfo* m_pShared;
    ILogHandler* m_pLog;
    CRunStatus m_cRunStatus;
    CCollectedData m_cData;
    CQadsCorrection m_cQads;
    double m_dPoTube = 0.0;
    CTimeTimer m_cStopwatch;
    int32_t m_lProgressCount = 0;
    int32_t m_lProgressTotal = 1;
    uint32_t m_ulPoChargeMs = 0;  // analysis stopwatch when the Po tube was last charged
    double m_dBetArea = 0.0;
    bool m_fBetValid = false;
    bool m_fSaveFailed = false;
    static int ms_iEquilibrationLimitS;
    // Writes both volume-calibration branches to the shared record and flags new data.
    void PublishVolumeCal();
    // The operator's "No"/"Yes" choice under `prompt` (starts at "No").
    bool ChooseYes(int prompt);
    CComOperTypes::SVolumeCalBranch m_asVolumeCal[2];
};

// The mail address is used as one argument of the mail program: only a plain address is taken.
bool IsValidMailAddress(const std::string& address);
// A header field without line breaks (a CR or LF would start a header of its own).
std::string StripLineBreaks(const std::string& text);
std::string HtmlEscape(const std::string& text);
