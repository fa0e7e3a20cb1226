// What an analysis is run with and what it collects: the analysis conditions of the current setup
// group, the sample information, and the module's current data set (its points and free space).
// These are the few fields the measuring sequences read and write; the operator's setup editors
// and the full data-set files join them with the setup and data services.
#pragma once

#include <cstdint>
#include <ctime>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "controller/analysis_results.h"
#include "controller/formatted_value.h"
#include "controller/named_values.h"
#include "controller/setup_values.h"
#include "controller/value_types.h"
#include "controller/versioned_stream.h"
#include "linklib/tmtimer.h"

// Choice values (named-value ids).
namespace Choice {
inline constexpr int kFreeSpaceNone = 900;
inline constexpr int kFreeSpacePrevious = 901;
inline constexpr int kFreeSpaceMeasure = 902;
inline constexpr int kFreeSpaceCalculate = 903;
inline constexpr int kPoPreviouslyMeasured = 3100;
inline constexpr int kPoEntered = 3101;
inline constexpr int kPoDuringAnalysis = 3102;
inline constexpr int kModeEquilibrate = 1100;
inline constexpr int kModeScan = 1101;
inline constexpr int kNo = 100;
inline constexpr int kYes = 101;
inline constexpr int kPassFail = 102;
}  // namespace Choice

// The analysis conditions, report options and system options of the current setup group, and
// the global volume correction, as far as the sequences use them.
struct SRunSetup {
    int iEvacuationTimeS = 60;  // "Evacuation time:", whole seconds
    int eFreeSpace = Choice::kFreeSpaceMeasure;
    double dDensity = 1.0;             // g/cm3
    std::vector<double> adAdsorption;  // relative pressures
    std::vector<double> adDesorption;
    int eAnalysisMode = Choice::kModeEquilibrate;
    int iEquilibrationTimeS = 5;
    int iScanTimeMin = 60;                      // minutes for the whole analysis
    int ePoChoice = Choice::kPoDuringAnalysis;  // "Request Sat. Press.?"
    // Report options.
    double dMolecularAreaNm2 = 0.162;
    double dDensityConversion = 0.0015468;
    double dNonidealityPctPerAtm = 6.6;
    double dSurfaceAreaLow = 0.05, dSurfaceAreaHigh = 0.30;
    double dTMethodLow = 0.10, dTMethodHigh = 0.50;
    int eReportBet = Choice::kYes;
    // The other results the module reports itself, each with its report choice and pass/fail
    // range (m2/g, cm3/g).
    struct SResultChoice {
        int eReport = Choice::kNo;
        double dMinimum = 0.0;
        double dMaximum = 9999.9999;
    };
    SResultChoice sBetMultiLimits{Choice::kYes};
    SResultChoice sLangmuir, sBetSingle, sAdsorptionVolume, sDesorptionVolume;
    // t-method: its report choice (shared by its three results), the thickness window and curve,
    // and the pass/fail range of each result (the result's own range where its check is off).
    int eReportTMethod = Choice::kNo;
    STMethodOptions sTMethod;
    SResultChoice sTExternalArea, sTMicroporeArea, sTMicroporeVolume;
    // The three results' own pass/fail switches: a result is judged only when its switch is Yes.
    int eTExternalCheck = Choice::kNo, eTMicroAreaCheck = Choice::kNo,
        eTMicroVolumeCheck = Choice::kNo;
    // The choice one t-method result is shown with, given its own switch: "Pass/Fail" only while
    // the t-method asks for pass/fail and the switch is Yes, otherwise the t-method's choice with
    // "Pass/Fail" taken as "Yes" (the value without a verdict). The printed report and the
    // panel's result screens both judge a t-method result by this alone.
    int TMethodResultChoice(int check) const {
        if (eReportTMethod == Choice::kPassFail && check != Choice::kYes) return Choice::kYes;
        return eReportTMethod;
    }
    // BJH: whether it is reported at all, its options, and each branch's choice and range.
    int eReportBJH = Choice::kNo;
    SBJHOptions sBJH;
    SResultChoice sBJHAdsorption, sBJHDesorption;
    // Horvath-Kawazoe: its report choice, options, and the two results' gates and ranges.
    int eReportHK = Choice::kNo;
    SHKOptions sHK;
    int eHKVolumeGate = Choice::kNo, eHKWidthGate = Choice::kNo;
    SResultChoice sHKVolume, sHKWidth;
    int eReportPrinter = Choice::kNo;
    int eReportTransmit = Choice::kNo;
    int eTransmissionFormat = 2100;  // "Single Column" (2101 "Spreadsheet")
    int eReportMail = Choice::kNo;
    // The molecular area, density conversion and nonideality came with the desktop's start
    // request, not from the setup group.
    bool fStartRequestConstants = false;
    // Global options.
    double dVolumeCorrection = 0.0;
    int iGroup = 0;
    std::string sGroupId;
    // Communications: the report's mail address and the relay that the network settings name.
    std::string sMailAddress;
    std::string sMailServer;

    // The module's current setup group (one module process, one group in use).
    static SRunSetup& Current();
    // The default targets: an adsorption and desorption isotherm of 20 points.
    static SRunSetup Defaults();
};

// The setup identification of a run that the desktop program started.
inline constexpr const char* kDesktopRunGroupId = "(desktop program)";

class SAnalysisConditions;
class SReportOptions;
class SSystemOptions;

// What the operator (or the desktop's start request) says about the sample of one analysis. The
// record keeps its values in their internal units (grams, mmHg, kelvin, mmHg per minute); each
// field is also given as its formatted value, with the field's range and display formats, for
// showing and editing.
struct SSampleInformation {
    // The defaults; the empty tube mass (and the tube + sample mass above it) follows the analysis
    // conditions of the setup group that the setup options select.
    SSampleInformation();

    std::string sSampleId;  // at most 20 characters
    double dMassG = 10.0;
    double dEmptyTubeMassG = 0.0;
    double dTubeAndSampleMassG = 1.0;
    int eFreeSpace = Choice::kFreeSpaceNone;
    int ePoChoice = Choice::kPoPreviouslyMeasured;
    double dPoMmHg = 760.0;
    double dBathTemperatureK = 77.15;
    double dEvacuationRateMmHgPerMin = 500.0;
    int iEvacuationTimeS = 60;
    int eAnalysisMode = Choice::kModeEquilibrate;
    int iEquilibrationTimeS = 5;
    int iScanTimeMin = 10;
    int iSetupGroup = 0;
    std::string sGroupId;
    // The saturation pressure was measured over the sample during the run (not stored in the
    // data file).
    bool fPoOverSample = false;
    // The desktop program started the run: its conditions came with the start request, not from
    // a setup group, and so did the molecular area, the density conversion and the
    // non-ideality, which stay with the run's data so that its results do not change with what
    // the panel's group holds (also after a restart).
    bool fFromDesktop = false;  // the setup identification is then kDesktopRunGroupId
    double dMolecularAreaNm2 = 0.162;
    double dDensityConversion = 0.0015468;
    double dNonidealityPctPerAtm = 6.6;

    // The fields as formatted values.
    TFormattedValue<std::string> SampleId() const;
    DMass SampleMass() const;
    DMass EmptyTubeMass() const;
    DMass TubeAndSampleMass() const;
    TFormattedValue<NNamedValues::EValue> FreeSpaceMode() const;
    DEnteredPo SaturationPressure() const;
    TFormattedValue<NNamedValues::EValue> PoMode() const;
    DBathTemperature BathTemperature() const;
    DEvacuationRate EvacuationRate() const;
    IEvacuationTime EvacuationTime() const;
    TFormattedValue<NNamedValues::EValue> AnalysisMode() const;
    IEquilibrationTime EquilibrationTime() const;
    IScanTime ScanTime() const;
    TFormattedValue<NNamedValues::EValue> SetupGroupNumber() const;
    TFormattedValue<std::string> SetupIdentification() const;

    // The options of the sample's setup group, looked up at each call so that later edits of the
    // group show through.
    const SAnalysisConditions& AnalysisConditions() const;
    const SReportOptions& ReportOptions() const;
    const SSystemOptions& SystemOptions() const;
};
// The record's text form: a heading, the quoted sample ID, one value a line, the quoted setup
// identification. Reals keep every digit that reads back the same value.
std::ostream& operator<<(std::ostream& out, const SSampleInformation& s);
// Reads that form. A value that does not read becomes 0 and fails the stream; the fields after it
// keep what they held.
SVersionedIStream& operator>>(SVersionedIStream& in, SSampleInformation& s);

struct SDataPoint {
    double dPressureMmHg = 0.0;
    double dQuantityCm3Stp = 0.0;  // gas taken up by the sample, cm3 STP (not per gram)
    double dPoMmHg = 0.0;
    double dPortDifferential = 0.0;
    uint32_t ulElapsedMs = 0;
    uint32_t ulAssignment = 0;  // calculation-assignment bits
    bool fDesorption = false;
};

// The module's current data set: sample information, free space and the points measured.
class CCollectedData {
public:
    CCollectedData(std::string model, std::string serial);

    const SSampleInformation& SampleInformation() const { return m_sSample; }
    // Copies the record, then derives the mass that the current setup group does not ask for:
    // with "Request Sample Mass?" Yes the tube + sample mass from the sample mass, with both tube
    // masses asked the sample mass from them, with No neither.
    void SetSampleInformation(const SSampleInformation& s);
    const std::vector<SDataPoint>& Points() const { return m_aPoints; }
    size_t NumberOfPoints() const { return m_aPoints.size(); }
    void AddDataPoint(const SDataPoint& p) {
        m_aPoints.push_back(p);
        m_lEnd = RunNow();
    }
    // The calculation-assignment bits of each point, in point order (extra entries are ignored).
    void SetCalculationAssignments(const std::vector<unsigned>& bits) {
        for (size_t i = 0; i < m_aPoints.size() && i < bits.size(); ++i)
            m_aPoints[i].ulAssignment = bits[i];
    }
    // The Po that holds for point i: while Po is measured during the analysis the point's own
    // (-1 the last point; 0.0 for an index outside the points), else the sample's single
    // saturation pressure, whatever the index.
    double Po(int i) const;
    double FreeSpace() const { return m_dFreeSpace; }  // cm3 STP per mmHg
    void SetFreeSpace(double f) { m_dFreeSpace = f; }
    // The gas (cm3 STP) to add to a quantity measured at `pressure` (mmHg) when the free space
    // changes from the stored one to `newFreeSpace`, with the gas non-ideality of the current
    // setup group. With 0.0 it is the gas that the stored free space holds at that pressure,
    // which the sequencer subtracts from every quantity it measures.
    double GetFreeSpaceAdjustment(double pressure, double newFreeSpace) const;
    // The "Calculate" free space: from the volume correction, the sample's mass and density and
    // the bath temperature. When it differs from the stored free space every point's quantity is
    // corrected for the change and the new free space is kept.
    void ApplyFreeSpaceAdjustment(double volumeCorrection, double mass, double density);
    // The saturation pressure measured over the sample: kept, and marked so.
    void SetPsatOverSample(double p) {
        m_sSample.dPoMmHg = p;
        m_sSample.fPoOverSample = true;
    }
    // Point accessors: index -1 is the last point; any other index outside the points gives 0.
    double Pressure(int i) const;
    double QuantityAdsorbed(int i) const;
    double PortDifferentialPressure(int i) const;
    uint32_t CalculationAssignment(int i) const;
    // The time from the start of the analysis to point i.
    CTimeInterval ElapsedTime(int i) const;
    // P/Po of point i with the Po the sample's Po mode names (the point's own while Po is
    // measured during the analysis, else the sample's); 0.0 without a positive Po.
    double RelativePressure(int i) const;
    // The quantity adsorbed per gram of sample.
    double SpecificQuantityAdsorbed(int i) const;
    // Turns -1 into the last point's index; true when i then names a point.
    bool FixIndex(int& i) const;
    // As long as the letters "stB" of the text table, all blanks but for the surface-area
    // letter (bit 0) and the t-method letter (bit 1); the BJH mark is never shown.
    std::string CalculationAssignmentString(int i) const;
    // "<group> - <identification>" of the sample's setup group.
    std::string SetupGroup() const;
    // A new data set: no points, the start time now, the free space 0.0 when the sample has
    // none; a non-empty serial number replaces the stored one. Sample information and results
    // stay.
    void SetStartOfAnalysis(const std::string& serial);
    // `cutOff`: the log code of what ended the run before its end (an operator's cancel, a
    // power failure, a time-out), 0 for a run that ran to its end.
    void SetEndOfAnalysis(int cutOff = 0);
    int64_t StartTime() const { return m_lStart; }  // seconds since the epoch
    bool Ended() const { return m_fEnded; }
    int CutOff() const { return m_iCutOff; }
    int64_t EndTime() const { return m_lEnd; }  // the end, or the last point
    // Writes the data set to its file, flushed to the storage device: a new file named after
    // the sample when `newFile` (the five newest data files stay), else the current one (the
    // newest of the folder when there is none). False when the data set is not on disk, with
    // LastSaveError saying why (empty when there was no file to rewrite).
    bool Save(bool newFile);
    const std::string& LastSaveError() const { return m_sLastSaveError; }
    // Makes the module's newest data file the current data set (the versioned form, or the
    // labelled form of earlier files). True when it was read or there is none (an empty data
    // set, no current file). A file that cannot be read whole is moved aside (hidden, named
    // ".<name>.damaged", where no save overwrites it), the data set is left empty and false is
    // returned. A data set without a serial number (no folder of its own) is left as it is.
    bool Load();
    const std::string& FilePath() const { return m_sFile; }
    // The collected-data file's text ("Collected Data Version 4").
    std::string FileText() const;
    // The text of the data set (a header and one line per point), as reported.
    std::string Text() const;
    const std::string& Model() const { return m_sModel; }
    const std::string& Serial() const { return m_sSerial; }

    // The results calculated from the points. Each is valid from its calculation until the next
    // InvalidateResults, which clears every valid flag and leaves the values.
    const SAnalysisResults& Results() const { return m_sResults; }
    SAnalysisResults& Results() { return m_sResults; }
    void InvalidateResults();
    // The pass/fail limits of the current setup group's report options become the results'
    // ranges.
    void SetPassFailRanges();
    const SBJHResult& GetBJHResults(EIsothermType type) const;
    void SetBJHResults(EIsothermType type, const SBJHResult& results);
    const SPoreVolumeResult& GetTotalPoreVolumeResults(EIsothermType type) const;
    void SetTotalPoreVolumeResults(EIsothermType type, const SPoreVolumeResult& results);

private:
    std::string m_sModel;
    std::string m_sSerial;
    SSampleInformation m_sSample;
    std::vector<SDataPoint> m_aPoints;
    SAnalysisResults m_sResults;
    double m_dFreeSpace = 0.0;
    int64_t m_lStart = 0;
    int64_t m_lEnd = 0;
    // The instrument's clock since this process started the run, which times the points too.
    CTimeTimer m_cRunClock;
    bool m_fRunClock = false;
    int64_t m_lRunClockStart = 0;  // the start it belongs to (a data set read later has another)
    bool m_fEnded = false;
    int m_iCutOff = 0;
    std::string m_sFile;
    std::string m_sLastSaveError;
    // The newest file did not read and was kept aside: until a new file is begun, a rewrite has
    // no file of its own and must not land on an older data set.
    bool m_fFileRefused = false;

    // Now, for the end and the last point of the run: its start plus the instrument's clock
    // since, so that the times agree with the points' elapsed times (a simulated analyzer's clock
    // runs faster than the wall's); the wall clock for a data set this process did not start.
    int64_t RunNow() const;
    static bool ReadFile(std::istream& in, CCollectedData& read);
    static bool ReadLabelledFile(std::istream& in, CCollectedData& read);
};

// The path of a new data file in `dir` (ending in "/") for a sample: the ID without its outer
// blanks ("untitled" when empty), made safe as a file name of this folder, "-2", "-3" ... added
// when the name is taken.
std::string CollectedDataFilePath(const std::string& dir, const std::string& sampleId);

// Whether the molecular area, density conversion and non-ideality that reduce a desktop run lie
// within the ranges of their kinds (a value that is no number does not).
bool RunConstantsInRange(const SSampleInformation& s);

// The free space (cm3 STP per mmHg) of a sample tube whose empty volume beyond the balance tube's
// is `volumeCorrection` (cm3 STP) holding `mass` grams of a sample of `density` g/cm3 in a bath
// at `temperatureK`: the sample's own volume, brought to standard temperature, is left out.
double CalculateFreeSpace(double volumeCorrection, double mass, double density,
                          double temperatureK);
// The gas (cm3 STP) to add to a point's quantity adsorbed at `pressure` (mmHg) when the free space
// changes from `oldFreeSpace` to `newFreeSpace`; `nonidealityPctPerAtm` is the adsorptive's
// non-ideality in percent per atmosphere (the gas in the free space is that much denser than an
// ideal gas's per atmosphere of pressure).
double CalculateFreeSpaceAdjustment(double pressure, double newFreeSpace, double oldFreeSpace,
                                    double nonidealityPctPerAtm);

// A folder of this module under the controller's setup location ("status", "data"), or its web
// pages' folder ("html": "/var/www/" and the serial number).
std::string ModuleFolder(const std::string& model, const std::string& serial,
                         const std::string& kind);
