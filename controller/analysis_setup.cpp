/*
 * Keeps one analysis together: the sample's description, the measured points and the calculated
 * results, with the readings a report takes from them. SSampleInformation stores plain numbers,
 * hands them out as formatted values, and finds its conditions and options through the number of
 * its setup group. In CCollectedData, SetStartOfAnalysis empties the points and starts the run
 * clock, and SetEndOfAnalysis closes the run by that clock. The readings of single points go
 * through FixIndex, where -1 means the last point. The stored free space belongs to the quantities
 * beside it, so ApplyFreeSpaceAdjustment changes both together.
 */
#include "controller/analysis_setup.h"

#include <cstdio>
#include <ctime>
#include <sstream>
#include <utility>

#include "controller/am_control.h"
#include "controller/setup_options.h"
#include "controller/spool.h"
#include "platform/board/paths.h"

SRunSetup SRunSetup::Defaults() {
    SRunSetup g;
    // Twenty points: twelve up the adsorption branch, eight down the desorption branch.
    g.adAdsorption = {0.05, 0.075, 0.10, 0.125, 0.15, 0.175, 0.20, 0.225, 0.25, 0.275, 0.30, 0.40};
    // The way down starts below the last adsorption target, 0.35 after 0.40, so the two tables
    // join into one sweep up and back.
    g.adDesorption = {0.35, 0.30, 0.25, 0.20, 0.175, 0.15, 0.125, 0.10};
    return g;
}

// Built on the first call and shared from then on. The reference is to the live setup, so a change
// made through it reaches SetPassFailRanges and GetFreeSpaceAdjustment at their next call.
SRunSetup& SRunSetup::Current() {
    static SRunSetup g = Defaults();
    return g;
}

// The filled tube starts one gram above the empty one, so the difference of the two masses is 1 g
// and not zero before anything is entered.
SSampleInformation::SSampleInformation() {
    const DMass& tube = SSetupOptions::Instance()->Group().cConditions.cEmptyTubeMass;
    dEmptyTubeMassG = tube.Value();
    dTubeAndSampleMassG = dEmptyTubeMassG + 1.0;
}

namespace {
// "Request Sample Mass?": 201 the sample mass is entered, 202 both tube masses are.
constexpr int kRequestSampleMass = 201;
constexpr int kRequestTubeMasses = 202;
using CChoiceValue = TFormattedValue<NNamedValues::EValue>;
// Turns a stored choice number into a named value whose limits are the first and last choice of
// its list.
CChoiceValue ChoiceOf(int value, int first, int last) {
    return CChoiceValue(NNamedValues::EValue(value), NNamedValues::EValue(first),
                        NNamedValues::EValue(last));
}
}  // namespace

TFormattedValue<std::string> SSampleInformation::SampleId() const {
    return TFormattedValue<std::string>(sSampleId, 20, '-');
}
DMass SSampleInformation::SampleMass() const {
    return DMass(dMassG);
}
DMass SSampleInformation::EmptyTubeMass() const {
    // The analysis conditions' tube mass gives the range and format.
    DMass tube = AnalysisConditions().cEmptyTubeMass;
    // Only the local copy takes the sample's mass; the group's own conditions stay as they are.
    tube.SetValue(dEmptyTubeMassG);
    return tube;
}
DMass SSampleInformation::TubeAndSampleMass() const {
    return DMass(dTubeAndSampleMassG);
}
CChoiceValue SSampleInformation::FreeSpaceMode() const {
    return ChoiceOf(eFreeSpace, Choice::kFreeSpaceNone, Choice::kFreeSpaceCalculate);
}
DEnteredPo SSampleInformation::SaturationPressure() const {
    return DEnteredPo(dPoMmHg);
}
CChoiceValue SSampleInformation::PoMode() const {
    return ChoiceOf(ePoChoice, Choice::kPoPreviouslyMeasured, Choice::kPoDuringAnalysis);
}
DBathTemperature SSampleInformation::BathTemperature() const {
    return DBathTemperature(dBathTemperatureK);
}
DEvacuationRate SSampleInformation::EvacuationRate() const {
    return DEvacuationRate(dEvacuationRateMmHgPerMin);
}
IEvacuationTime SSampleInformation::EvacuationTime() const {
    return IEvacuationTime(iEvacuationTimeS);
}
CChoiceValue SSampleInformation::AnalysisMode() const {
    return ChoiceOf(eAnalysisMode, Choice::kModeEquilibrate, Choice::kModeScan);
}
IEquilibrationTime SSampleInformation::EquilibrationTime() const {
    return IEquilibrationTime(iEquilibrationTimeS);
}
IScanTime SSampleInformation::ScanTime() const {
    return IScanTime(iScanTimeMin);
}
// The limits 0 to 9 are the numbers SampleGroup accepts as they stand.
CChoiceValue SSampleInformation::SetupGroupNumber() const {
    return ChoiceOf(iSetupGroup, 0, 9);
}
TFormattedValue<std::string> SSampleInformation::SetupIdentification() const {
    return TFormattedValue<std::string>(sGroupId, 20, '-');
}

namespace {
// A group number read from an older or damaged file still names one of the ten groups.
SSetupGroup& SampleGroup(int number) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    // The range is tested before the cast, since -1 as unsigned would become a huge group number.
    // A number such as 12 or -1 gets the group that Group() returns without a number.
    return number >= 0 && number <= 9 ? setup.Group(static_cast<unsigned>(number)) : setup.Group();
}
}  // namespace

// The sample holds the group's number and no copy of its settings, so this and the next two read
// the group as it stands now: a later edit of the group shows here too.
const SAnalysisConditions& SSampleInformation::AnalysisConditions() const {
    return SampleGroup(iSetupGroup).cConditions;
}
const SReportOptions& SSampleInformation::ReportOptions() const {
    return SampleGroup(iSetupGroup).cReport;
}
const SSystemOptions& SSampleInformation::SystemOptions() const {
    return SampleGroup(iSetupGroup).cSystem;
}

// Members are initialised in the order of their declaration, so m_lStart has to be declared ahead
// of m_lEnd, which copies it.
CCollectedData::CCollectedData(std::string model, std::string serial)
    : m_sModel(std::move(model)),
      m_sSerial(std::move(serial)),
      m_lStart(static_cast<int64_t>(std::time(nullptr))),
      m_lEnd(m_lStart) {}

// The sample is copied in first because SystemOptions() looks up the group by the stored sample's
// number; asked earlier, it would answer for the previous sample's group.
void CCollectedData::SetSampleInformation(const SSampleInformation& s) {
    m_sSample = s;
    // The masses are kept as the sample's own group asks for them.
    const int request = m_sSample.SystemOptions().cRequestMass.Value();
    // The mass that was not entered is derived from the other two: a 20 g tube with 0.5 g of
    // sample gives 20.5 g together. Under any other request all three masses stay as they were
    // given.
    if (request == kRequestSampleMass) {
        m_sSample.dTubeAndSampleMassG = m_sSample.dEmptyTubeMassG + m_sSample.dMassG;
    } else if (request == kRequestTubeMasses) {
        // The same sum the other way round: 20.5 g less a 20 g tube leaves 0.5 g of sample.
        m_sSample.dMassG = m_sSample.dTubeAndSampleMassG - m_sSample.dEmptyTubeMassG;
    }
}

// Clears the validity flags alone. The old numbers and the pass/fail ranges stay in place, so a
// reader must test fValid before using a value.
void CCollectedData::InvalidateResults() {
    SAnalysisResults& r = m_sResults;
    for (SAreaResult* a : {&r.sBetSingle, &r.sBet, &r.sLangmuir}) a->fValid = false;
    r.sTMethod.fValid = false;
    r.sAdsorptionVolume.fValid = false;
    r.sDesorptionVolume.fValid = false;
    r.sBJHAdsorption.fValid = false;
    r.sBJHDesorption.fValid = false;
    r.sHK.fValid = false;
}

// Takes a snapshot of the limits: a later change of the run setup does not touch the ranges of
// these results until this is called again.
void CCollectedData::SetPassFailRanges() {
    const SRunSetup& g = SRunSetup::Current();
    auto range = [](const SRunSetup::SResultChoice& c) {
        return SResultRange{c.dMinimum, c.dMaximum};
    };
    SAnalysisResults::SRanges& r = m_sResults.sRanges;
    r.sBetSingle = range(g.sBetSingle);
    // The multi-point limits have a member of their own in the run setup; the other ranges here
    // come from the member of the same name.
    r.sBet = range(g.sBetMultiLimits);
    r.sLangmuir = range(g.sLangmuir);
    r.sTExternalArea = range(g.sTExternalArea);
    r.sTMicroporeArea = range(g.sTMicroporeArea);
    r.sTMicroporeVolume = range(g.sTMicroporeVolume);
    r.sAdsorptionVolume = range(g.sAdsorptionVolume);
    r.sDesorptionVolume = range(g.sDesorptionVolume);
    r.sBJHAdsorption = range(g.sBJHAdsorption);
    r.sBJHDesorption = range(g.sBJHDesorption);
    r.sHKVolume = range(g.sHKVolume);
    r.sHKWidth = range(g.sHKWidth);
}

// The reference points into the stored results, so a later SetBJHResults for the same branch
// changes what it shows.
const SBJHResult& CCollectedData::GetBJHResults(EIsothermType type) const {
    return type == eAdsorptionIsotherm ? m_sResults.sBJHAdsorption : m_sResults.sBJHDesorption;
}

// Replaces the branch's result whole, validity flag included, so a valid result stored here ends
// the effect of InvalidateResults for that branch.
void CCollectedData::SetBJHResults(EIsothermType type, const SBJHResult& results) {
    (type == eAdsorptionIsotherm ? m_sResults.sBJHAdsorption : m_sResults.sBJHDesorption) = results;
}

const SPoreVolumeResult& CCollectedData::GetTotalPoreVolumeResults(EIsothermType type) const {
    return type == eAdsorptionIsotherm ? m_sResults.sAdsorptionVolume
                                       : m_sResults.sDesorptionVolume;
}

void CCollectedData::SetTotalPoreVolumeResults(EIsothermType type,
                                               const SPoreVolumeResult& results) {
    (type == eAdsorptionIsotherm ? m_sResults.sAdsorptionVolume : m_sResults.sDesorptionVolume) =
        results;
}

double CCollectedData::Po(int i) const {
    // A Po entered, measured before the run or over the sample holds for every point; one
    // measured during the run is each point's own.
    if (m_sSample.ePoChoice != Choice::kPoDuringAnalysis) return m_sSample.dPoMmHg;
    // FixIndex may rewrite the local i, and the conditional operator makes sure that happens
    // before the subscript reads it. With a single Po for the run the index is not looked at, so
    // even one out of range gets the sample's Po.
    return FixIndex(i) ? m_aPoints[static_cast<size_t>(i)].dPoMmHg : 0.0;
}

// Returns cm3 STP per mmHg. With a correction of 30, 1 g at 2 g/cm3 and 77.35 K, the sample takes
// the place of 273.15 / 2 / 77.35 = 1.766 cm3 STP, and (30 - 1.766) / 760 gives 0.03715.
double CalculateFreeSpace(double volumeCorrection, double mass, double density,
                          double temperatureK) {
    // Standard temperature as the analyzer has always held it, in single precision.
    constexpr double kStandardK = static_cast<double>(273.15f);
    // A density or temperature of zero would make every quantity infinite: the sample's volume
    // then counts as nothing.
    double sample = 0.0;
    // Mass over density is the sample's volume; the ratio of the temperatures turns it into the
    // gas, at standard temperature, that the same space would hold in the bath.
    if (density > 0.0 && temperatureK > 0.0) sample = mass * kStandardK / density / temperatureK;
    return (volumeCorrection - sample) / 760.0;
}

// The amount to add to a quantity, positive when the free space shrinks, as less of the gas then
// counts as unadsorbed. From 0.04 to 0.03 at 760 mmHg with 6.6 % per atmosphere: 1.066 * (0.01 *
// 760) = 8.1016 cm3 STP.
double CalculateFreeSpaceAdjustment(double pressure, double newFreeSpace, double oldFreeSpace,
                                    double nonidealityPctPerAtm) {
    // 76000: percent per atmosphere to a fraction per mmHg.
    return (1.0 + nonidealityPctPerAtm / 76000.0 * pressure) *
           ((oldFreeSpace - newFreeSpace) * pressure);
}

// Takes m_dFreeSpace as the old value, so it has to be asked before the new one is stored.
double CCollectedData::GetFreeSpaceAdjustment(double pressure, double newFreeSpace) const {
    return CalculateFreeSpaceAdjustment(pressure, newFreeSpace, m_dFreeSpace,
                                        SRunSetup::Current().dNonidealityPctPerAtm);
}

void CCollectedData::ApplyFreeSpaceAdjustment(double volumeCorrection, double mass,
                                              double density) {
    const double freeSpace =
        CalculateFreeSpace(volumeCorrection, mass, density, m_sSample.dBathTemperatureK);
    // The same inputs give the same number again, so a repeated call ends here without touching
    // the points or printing a trace.
    if (freeSpace == m_dFreeSpace) return;
    // In diagnostic mode the printer gets a trace of the correction.
    char line[160];
    if (g_fDiagnosticMode) {
        std::snprintf(line, sizeof line, "sw= %9.5f old free=, %9.5f new free= %9.5f\n", mass,
                      m_dFreeSpace, freeSpace);
        CPrinter::RawPrint(line);
    }
    // Each point measured with the old free space is brought to the new one before it is kept.
    for (SDataPoint& p : m_aPoints) {
        const double adjustment = GetFreeSpaceAdjustment(p.dPressureMmHg, freeSpace);
        if (g_fDiagnosticMode) {
            std::snprintf(line, sizeof line, "old VI= %9.5f Vadj= %9.5f\n", p.dQuantityCm3Stp,
                          adjustment);
            CPrinter::RawPrint(line);
        }
        // The quantity is corrected in place, on top of earlier corrections. That works because
        // each step starts from the free space the quantities currently stand for.
        p.dQuantityCm3Stp += adjustment;
    }
    // Stored only after the loop: set any earlier, it would be both old and new free space in
    // GetFreeSpaceAdjustment, and the remaining adjustments would be zero.
    m_dFreeSpace = freeSpace;
}

void CCollectedData::SetStartOfAnalysis(const std::string& serial) {
    // A module that did not report its serial number keeps the data set's.
    if (!serial.empty()) m_sSerial = serial;
    // A run without free space subtracts none: the last run's must not show as this one's.
    if (m_sSample.eFreeSpace == Choice::kFreeSpaceNone) m_dFreeSpace = 0.0;
    // Nothing of this run has been measured over the sample yet.
    m_sSample.fPoOverSample = false;
    m_aPoints.clear();
    m_fEnded = false;
    m_iCutOff = 0;
    m_lStart = static_cast<int64_t>(std::time(nullptr));
    m_lEnd = m_lStart;
    m_cRunClock.Reset();
    m_fRunClock = true;
    // Ties the clock to this start time. RunNow uses the clock only while m_lStart still equals
    // it, and otherwise reads the time of day.
    m_lRunClockStart = m_lStart;
}

int64_t CCollectedData::RunNow() const {
    if (!m_fRunClock || m_lStart != m_lRunClockStart)
        return static_cast<int64_t>(std::time(nullptr));
    // Whole seconds only: 90999 ms after the start counts as 90 s.
    return m_lStart + static_cast<int64_t>(m_cRunClock.Elapsed().Msec() / 1000u);
}

void CCollectedData::SetEndOfAnalysis(int cutOff) {
    m_fEnded = true;
    m_iCutOff = cutOff;
    m_lEnd = RunNow();
}

// Makes the folder as well as naming it. For a kind other than "html" the path is the system
// folder, model, kind and serial number: "M1", "data" and "12 34" end in M1/data/1234/.
std::string ModuleFolder(const std::string& model, const std::string& serial,
                         const std::string& kind) {
    std::string s;
    for (char c : serial)
        if (c != ' ') s += c;
    // The pages of the module go where the board's web server publishes them.
    std::string board = kind == "html"
                            ? std::string("/var/www/")
                            : std::string(qvx::board::kPathSystemFiles) + model + "/" + kind + "/";
    // A serial number that is empty or all blanks adds no level, which avoids a double slash.
    if (!s.empty()) board += s + "/";
    // The "x" acts as a file name inside the folder, so that the folder itself is among the
    // parents to be made.
    qvx::board::MakeParentDirs(board + "x");
    return qvx::board::BoardPath(board);
}

std::string CCollectedData::Text() const {
    std::ostringstream os;
    // One line per field: a line break in the identification would split the file's layout.
    std::string id = m_sSample.sSampleId;
    // Without the cast, bytes above 0x7F would be negative where char is signed, and accented
    // letters would be blanked like control characters.
    for (char& c : id)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    os << "Sample ID: " << id << "\n";
    os << "Serial: " << m_sSerial << "\n";
    os << "Mass (g): " << m_sSample.dMassG << "\n";
    os << "Po (mmHg): " << m_sSample.dPoMmHg << "\n";
    os << "Free space (cm3 STP/mmHg): " << m_dFreeSpace << "\n";
    os << "Status: " << (m_fEnded ? "complete" : "running") << "\n";
    os << "Points: " << m_aPoints.size() << "\n";
    char line[160];
    for (const SDataPoint& p : m_aPoints) {
        // The Po column is the value stored with the point, which Po() uses only when Po is
        // measured during the run.
        std::snprintf(line, sizeof line, "%c %10.4f %10.5f %10.4f %9.5f %8u %u\n",
                      p.fDesorption ? 'D' : 'A', p.dPressureMmHg, p.dQuantityCm3Stp, p.dPoMmHg,
                      p.dPortDifferential, p.ulElapsedMs, p.ulAssignment);
        os << line;
    }
    return os.str();
}

// Changes the caller's index. With 20 points, -1 becomes 19 and 20 is refused; with none, -1 works
// out as -1 again and is refused too. The sign is tested before the cast, which would turn a
// negative index into a huge one.
bool CCollectedData::FixIndex(int& i) const {
    if (i == -1) i = static_cast<int>(m_aPoints.size()) - 1;
    return i >= 0 && static_cast<size_t>(i) < m_aPoints.size();
}

double CCollectedData::Pressure(int i) const {
    return FixIndex(i) ? m_aPoints[static_cast<size_t>(i)].dPressureMmHg : 0.0;
}

double CCollectedData::QuantityAdsorbed(int i) const {
    return FixIndex(i) ? m_aPoints[static_cast<size_t>(i)].dQuantityCm3Stp : 0.0;
}

double CCollectedData::PortDifferentialPressure(int i) const {
    return FixIndex(i) ? m_aPoints[static_cast<size_t>(i)].dPortDifferential : 0.0;
}

uint32_t CCollectedData::CalculationAssignment(int i) const {
    return FixIndex(i) ? m_aPoints[static_cast<size_t>(i)].ulAssignment : 0u;
}

CTimeInterval CCollectedData::ElapsedTime(int i) const {
    return FixIndex(i) ? CTimeInterval(m_aPoints[static_cast<size_t>(i)].ulElapsedMs)
                       : CTimeInterval();
}

double CCollectedData::RelativePressure(int i) const {
    const double po = Po(i);
    // A Po of zero or below gives 0 instead of a division; otherwise 228 mmHg over a Po of 760
    // gives 0.3.
    return po > 0.0 ? Pressure(i) / po : 0.0;
}

double CCollectedData::SpecificQuantityAdsorbed(int i) const {
    // A mass of zero is refused where it is entered.
    return QuantityAdsorbed(i) / m_sSample.dMassG;
}

std::string CCollectedData::CalculationAssignmentString(int i) const {
    const std::string letters =
        NNamedValues::String(NNamedValues::EValue(5609), NNamedValues::kCurrentLanguage);
    // Starts as blanks, one for each letter of the text, so a letter keeps its column whether or
    // not the others are set.
    std::string s(letters.size(), ' ');
    const uint32_t bits = CalculationAssignment(i);
    // Bit 1 shows the first letter and bit 2 the second: 3 shows both, 2 a blank and then the
    // second. The length tests cover a text with fewer than two letters.
    if ((bits & 1u) != 0 && !s.empty()) s[0] = letters[0];
    if ((bits & 2u) != 0 && s.size() > 1) s[1] = letters[1];
    return s;
}

std::string CCollectedData::SetupGroup() const {
    // Drops the blanks that fill up the identification, keeping those inside it. One that is empty
    // or all blanks leaves the group's name and the dash.
    const size_t last = m_sSample.sGroupId.find_last_not_of(' ');
    return NNamedValues::String(NNamedValues::EValue(m_sSample.iSetupGroup),
                                NNamedValues::kCurrentLanguage) +
           " - " + (last == std::string::npos ? "" : m_sSample.sGroupId.substr(0, last + 1));
}
