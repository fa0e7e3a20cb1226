// The analyzer object: hardware wrappers, readings, run status, the start-analysis record.
#include "controller/analyzer.h"
#include "controller/console_base.h"

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "controller/am_control.h"
#include "controller/analysis_directory.h"
#include "controller/message.h"
#include "controller/spool.h"
#include "controller/units.h"
#include "controller/wire_records.h"
#include "linklib/bytestream.h"

using CComManualTypes::EValve;

namespace {
// A count equal to this limit still passes, because CheckRange compares with greater-than;
// 16777215 is the first count taken as over range.
constexpr unsigned long kMaxCounts = 16777214;  // above: over range; 0: under range
using NNamedValues::kCurrentLanguage;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Transducer selections, quantity-adsorbed correction

std::string CTransducerSelections::ToText() const {
    // Each flag becomes "1 " or "0 ", so a selection of the first and last transducer reads "1 0 0
    // 1 ". FromText skips blanks between numbers, so the trailing one does no harm when the line
    // is read back.
    std::string s;
    for (bool f : m_af) s += f ? "1 " : "0 ";
    return s;
}

// The four numbers go into a local array first, so a line with fewer than four, or with something
// that is not a number, returns false and leaves the selections as they were. A nonzero number
// counts as selected, and text after the fourth number is ignored.
bool CTransducerSelections::FromText(const std::string& line) {
    std::istringstream is(line);
    std::array<bool, 4> f{};
    for (auto& x : f) {
        long v = 0;
        if (!(is >> v)) return false;
        x = v != 0;
    }
    m_af = f;
    return true;
}

// Begins a new correction: slots 0 and 2 hold the quantity and port differential before balancing,
// slots 1 and 3 the same pair after it. The second pair is cleared here so that Correct cannot mix
// a new first pair with an old second one; call this before SetBalanced.
void CQadsCorrection::SetUnbalanced(double quantity, double portDifferential) {
    m_ad[0] = quantity;
    m_ad[2] = portDifferential;
    m_ad[1] = m_ad[3] = kNotSet;
}

void CQadsCorrection::SetBalanced(double quantity, double portDifferential) {
    m_ad[1] = quantity;
    m_ad[3] = portDifferential;
}

// Both pairs must be present, so between SetUnbalanced and SetBalanced this is false and Correct
// passes quantities through unchanged.
bool CQadsCorrection::IsInitialized() const {
    return IsSet(m_ad[0]) && IsSet(m_ad[1]) && IsSet(m_ad[2]) && IsSet(m_ad[3]);
}

// Takes the quantity to change linearly with the port differential and removes the part that the
// given differential causes. With 2.0 at a differential of 10 before balancing and 1.0 at 0 after
// it, the slope is 0.1, so a quantity of 5.0 at a differential of 4 becomes 4.6. If the two stored
// differentials lie less than 1.0 apart, the slope would rest on too small a divisor and the
// quantity is returned as it is.
double CQadsCorrection::Correct(double quantity, double portDifferential) const {
    if (!IsInitialized() || std::fabs(m_ad[2] - m_ad[3]) < 1.0) return quantity;
    return quantity - (m_ad[1] - m_ad[0]) * portDifferential / (m_ad[3] - m_ad[2]);
}

// ---------------------------------------------------------------------------------------------
// Run status

namespace {
// Byte offsets in the shared operation-state block. The fields adjoin: the stage takes 4 bytes at
// 32, the percentage 2 at 36, the status id 2 at 38, and the four float values start at 40.
// Widening one would overwrite the next.
constexpr size_t kStateStage = 32;
constexpr size_t kStatePercent = 36;
constexpr size_t kStateStatusId = 38;
constexpr size_t kStateValues = 40;
}  // namespace

// Blanks are removed from the serial number before it names the status folder. The shared block is
// attached before Load runs, because Load puts the saved analysis stage there.
CRunStatus::CRunStatus(SSharedAnalysisInfo* shared, const std::string& model,
                       const std::string& serial)
    : m_pShared(shared) {
    std::string name;
    for (char c : serial)
        if (c != ' ') name += c;
    const CStatusDirectory dir(model, name);
    m_sFile = dir.PathTo(dir.FileName());
    Load();
}

// Restores the state that Save wrote. All fields are read into locals and taken over together
// after the last one has been read, so a missing, foreign or cut-short file never leaves a mixture
// of saved and default values.
void CRunStatus::Load() {
    std::ifstream in(m_sFile);
    bool ok = false;
    int op = 0;
    double offset = 0.0;
    CTransducerSelections sel;
    long task = 0, charge = 0;
    unsigned long stage = 0;
    if (in) {
        std::string line;
        std::getline(in, line);
        if (line == "Run Status Version 1") {
            std::getline(in, line);  // the empty line
            std::string selLine;
            ok = static_cast<bool>(in >> op >> offset);
            if (ok) {
                // Extraction stops before the newline of the offset line, so this call consumes
                // it. Without it the next getline would return an empty selection line and
                // FromText would reject the file.
                std::getline(in, line);  // end of the offset line
                ok = static_cast<bool>(std::getline(in, selLine)) && sel.FromText(selLine);
            }
            ok = ok && static_cast<bool>(in >> task >> charge >> stage);
        }
    }
    if (!ok) {
        // Going to idle clears the dependent fields and also writes a fresh file, so an unreadable
        // one is replaced at once.
        SetOperation(Operation::kIdle);
        return;
    }
    m_eOperation = op;
    m_dOffset = offset;
    m_cSelections = sel;
    m_eTask = static_cast<EAnalysisTask>(task);
    m_lPoChargeTime = static_cast<int32_t>(charge);
    // Uses the plain store, not SetAnalysisStage, which would write the file again just after it
    // was read.
    PutAnalysisStage(static_cast<uint32_t>(stage));
}

// The text goes to a temporary file that then replaces the old one by rename, so a failed write
// leaves the previous status file in place. The inner block closes the stream before the rename.
// Failures return silently, and the state in memory stays valid. The order of the lines must match
// what Load reads.
void CRunStatus::Save() {
    std::string tmp = m_sFile + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return;
        out << "Run Status Version 1\n\n";
        out << m_eOperation << "\n"
            << m_dOffset << "\n"
            << m_cSelections.ToText() << "\n"
            << static_cast<int>(m_eTask) << "\n"
            << m_lPoChargeTime << "\n"
            << AnalysisStage() << "\n";
        out.flush();
        if (!out) return;
    }
    if (std::rename(tmp.c_str(), m_sFile.c_str()) != 0) return;
    sync();
}

// The change of operation passes through here: it updates the member, the shared block and the
// file together. Idle resets all that belongs to a run. Leaving idle empties the message queue, so
// a new operation starts without old messages, while a change from one running operation to
// another keeps them.
void CRunStatus::SetOperation(int op) {
    if (op == Operation::kIdle) {
        m_eTask = eNone;
        m_lPoChargeTime = 0;
        m_dOffset = 0.0;
        // PutAnalysisStage is enough here, since the Save at the end of this method writes the
        // stage along with the rest.
        PutAnalysisStage(0);
        m_cSelections = CTransducerSelections();
    } else if (m_eOperation == Operation::kIdle) {
        CMessageQueue::Instance().Clear();
    }
    m_eOperation = op;
    if (m_pShared) m_pShared->ulCurrentOperation = static_cast<uint32_t>(op);
    Save();
}

// The offset is added to each reading of GetQuantityAdsorbed, so one left from an earlier task
// would shift the free-space and adsorption quantities. Other tasks keep it. The new task reaches
// the file with the next Save, not from here.
void CRunStatus::SetTask(EAnalysisTask t) {
    m_eTask = t;
    if (t == eFreeSpace || t == eAdsorption) m_dOffset = 0.0;
}

// Setting the stage it already has writes no file, so a caller may repeat it freely.
void CRunStatus::SetAnalysisStage(uint32_t stage) {
    const bool changed = stage != AnalysisStage();
    PutAnalysisStage(stage);
    // The stage tells a restarted controller whether an analysis had begun collecting, and so
    // whether the run it ends was cut off: the file follows it as it follows the operation.
    if (changed) Save();
}

// The stage is kept in the shared block and nowhere else in this class: without a shared block the
// store is dropped and AnalysisStage gives 0. It is copied with memcpy because the block is a
// plain byte array at a fixed offset.
void CRunStatus::PutAnalysisStage(uint32_t stage) {
    if (m_pShared) std::memcpy(m_pShared->abOperationState + kStateStage, &stage, 4);
}

uint32_t CRunStatus::AnalysisStage() const {
    uint32_t s = 0;
    if (m_pShared) std::memcpy(&s, m_pShared->abOperationState + kStateStage, 4);
    return s;
}

// Folds related operation ids into one, so callers can test for a kind of operation: 4505 gives
// kDiagnostic, and both kAnalyze and kQuickStart give kAnalyze. An id outside these groups is
// returned unchanged.
int CRunStatus::OperationType() const {
    if (m_eOperation >= 4503 && m_eOperation <= 4507) return Operation::kDiagnostic;
    if (m_eOperation >= Operation::kCalFirst && m_eOperation <= Operation::kCalLast)
        return Operation::kCalibration;
    if (m_eOperation == Operation::kAnalyze || m_eOperation == Operation::kQuickStart)
        return Operation::kAnalyze;
    return m_eOperation;
}

// Picks the error category from the kind of operation that runs at the time of the call. ShowError
// and the transducer range checks use it as the heading, so it must be asked before the operation
// is set to idle, which would give the general 3800.
int CRunStatus::ErrorType() const {
    switch (OperationType()) {
        case Operation::kPoSampleTube:
        case Operation::kPoTube:
            return 3801;
        case Operation::kAnalyze:
            return 3802;
        case Operation::kCalibration:
            return 3803;
        default:
            return 3800;
    }
}

// ---------------------------------------------------------------------------------------------
// The analyzer object

int CAnalyzer::ms_iEquilibrationLimitS = CAnalyzer::kEquilibrationLimitS;

// Zero or a negative number restores the normal limit. The limit is static, so a change holds for
// every analyzer object in the process.
void CAnalyzer::SetEquilibrationLimitForTest(int seconds) {
    ms_iEquilibrationLimitS = seconds > 0 ? seconds : kEquilibrationLimitS;
}

// The run status is restored from its file while the members are initialized; afterwards the
// sample record gets the conditions of the current setup group, and its other fields keep their
// defaults.
CAnalyzer::CAnalyzer(CControllerConsole* console, CAMControlBase* moduleControl,
                     SSharedAnalysisInfo* shared, ILogHandler* log)
    : m_pConsole(console),
      m_pControl(moduleControl),
      m_pShared(shared),
      m_pLog(log),
      m_cRunStatus(shared, NNamedValues::String(401, kCurrentLanguage),
                   moduleControl->GetSerialNumber()),
      m_cData(NNamedValues::String(401, kCurrentLanguage), moduleControl->GetSerialNumber()) {
    SSampleInformation s;
    const SRunSetup& g = SRunSetup::Current();
    s.eFreeSpace = g.eFreeSpace;
    // Without a Po tube the group's choice cannot be carried out, so the saturation pressure has
    // to be entered.
    s.ePoChoice = HasPoTube() ? g.ePoChoice : Choice::kPoEntered;
    s.iEvacuationTimeS = g.iEvacuationTimeS;
    s.eAnalysisMode = g.eAnalysisMode;
    s.iEquilibrationTimeS = g.iEquilibrationTimeS;
    s.iScanTimeMin = g.iScanTimeMin;
    m_cData.SetSampleInformation(s);
    m_cStopwatch.Reset();
    // Registered as the last step, when the object is ready to handle commands. The console may be
    // absent.
    if (m_pConsole) m_pConsole->AddCommandHandler(this);
}

std::string CAnalyzer::Text(int id) const {
    return NNamedValues::String(id, kCurrentLanguage);
}

// Does nothing unless diagnostic mode is on. The text is formatted into a fixed buffer, so a line
// longer than 255 characters is cut there.
void CAnalyzer::DiagnosticPrint(const char* format, ...) {
    if (!g_fDiagnosticMode) return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    CPrinter::RawPrint(line);
}

void CAnalyzer::OpenValve(EValve v) {
    m_pControl->SetValveState(v, eValveOpen);
}
void CAnalyzer::CloseValve(EValve v) {
    m_pControl->SetValveState(v, eValveClosed);
}
// A valve in a state other than open is opened.
void CAnalyzer::ToggleValve(EValve v) {
    m_pControl->SetValveState(
        v, m_pControl->GetValveState(v) == eValveOpen ? eValveClosed : eValveOpen);
}
// The state of the first valve alone decides, and both valves get the same new state. If they
// differed before, for example the first open and the second closed, both end up closed.
void CAnalyzer::ToggleValvePair(EValve a, EValve b) {
    m_pControl->SetValvePairState(
        a, b, m_pControl->GetValveState(a) == eValveOpen ? eValveClosed : eValveOpen);
}
// The servo valve is not among the eight states of the array, so it needs its own call to be
// switched off.
void CAnalyzer::CloseAllValves() {
    const EValveState closed[8] = {eValveClosed, eValveClosed, eValveClosed, eValveClosed,
                                   eValveClosed, eValveClosed, eValveClosed, eValveClosed};
    m_pControl->SetAllValves(closed);
    m_pControl->SetServo(false, eServoDirection1, 0.0, false);
}
void CAnalyzer::SetServoTarget(const DPressure& p) {
    m_pControl->SetServoTarget(p.Value(), false);
}
void CAnalyzer::SetBalanceServoTarget(const DPressure& p) {
    m_pControl->SetBalanceServoTarget(p.Value(), false);
}
void CAnalyzer::SetBalanceServoEnabled(bool on) {
    m_pControl->SetBalanceServoEnabled(on);
}
void CAnalyzer::ToggleServoDirection() {
    m_pControl->SetServoDirection(
        m_pControl->GetServoDirection() == eServoDirection0 ? eServoDirection1 : eServoDirection0);
}
void CAnalyzer::ToggleServoValve() {
    m_pControl->SetServoOn(!m_pControl->GetServoOn());
}
// State 3 is treated as already raising, so the same key stops the elevator; from other states,
// lowering included, it starts to raise.
void CAnalyzer::ToggleRaiseElevator() {
    m_pControl->SetElevator(m_pControl->GetElevatorState() == 3 ? CComManualTypes::eElevatorStop
                                                                : CComManualTypes::eElevatorRaise);
}
// The counterpart of ToggleRaiseElevator, with state 1 as the one that stops.
void CAnalyzer::ToggleLowerElevator() {
    m_pControl->SetElevator(m_pControl->GetElevatorState() == 1 ? CComManualTypes::eElevatorStop
                                                                : CComManualTypes::eElevatorLower);
}

// Handles the keys that carry a value. Zero means closed, off or down and nonzero open, on or up,
// except for '7', which picks a direction, and 't', where the value is the target pressure itself.
// Unknown keys are ignored.
void CAnalyzer::HandleCommand(int key, double value) {
    const EValveState state = value != 0.0 ? eValveOpen : eValveClosed;
    switch (key) {
        case '0':
        case '1':
        case '2':
            // The digit is used directly as the valve number, which ties these three keys to the
            // first values of EValve.
            m_pControl->SetValveState(static_cast<EValve>(key - '0'), state);
            break;
        case '3':
            // The two valves of a pair are set in one call, so a command for the pair gives both
            // the same state.
            m_pControl->SetValvePairState(CComManualTypes::eValve4b, CComManualTypes::eValve4s,
                                          state);
            break;
        case '4':
            m_pControl->SetValvePairState(CComManualTypes::eValve5b, CComManualTypes::eValve5s,
                                          state);
            break;
        case '5':
            m_pControl->SetBalanceServoEnabled(value != 0.0);
            break;
        case '6':
            m_pControl->SetServoOn(value != 0.0);
            break;
        case '7':
            // Zero selects direction 1 and nonzero direction 0, so the number is not the
            // direction's own.
            m_pControl->SetServoDirection(value == 0.0 ? eServoDirection1 : eServoDirection0);
            break;
        case '8':
            m_pControl->SetElevator(value != 0.0 ? CComManualTypes::eElevatorRaise
                                                 : CComManualTypes::eElevatorLower);
            break;
        case 'b':
            m_pControl->SetValveState(CComManualTypes::ePoValve, state);
            break;
        case 't':
            m_pControl->SetServoTarget(value, false);
            break;
        default:
            break;
    }
}

void CAnalyzer::HandleCommand(int key) {
    if (key == 'p') {
        Transmit(true, nullptr);
    } else if (key == 'z') {
        m_pControl->ZeroTransducers({true, false, false, true}, false);
    }
}

// Logs the code and may mark the run as cut off, but shows nothing on the panel. The argument type
// selects the overload: an ELogMessage comes here, while a plain int is taken as a text id and
// goes to the panel.
void CAnalyzer::ShowError(ELogMessage code) {
    if (m_pLog) m_pLog->SendLogMessage(code);
    NoteRunCutOff(code);
}

void CAnalyzer::NoteRunCutOff(int code) {
    // Every cause is a failure: one while an analysis collects cuts the run off, and its data
    // set says so when it ends (the first cause counts).
    const int op = m_cRunStatus.Operation();
    // Stages 1 and 2 are the ones that count as collecting; in other stages the code does not mark
    // the run.
    const uint32_t stage = m_cRunStatus.AnalysisStage();
    if ((op == Operation::kAnalyze || op == Operation::kQuickStart) && (stage == 1 || stage == 2) &&
        m_iRunCutOff == 0)
        m_iRunCutOff = code;
}

// Adds the error to the message queue, so it remains listed, and then shows it on the console with
// a wait of 5 seconds. Without a console it is queued only.
void CAnalyzer::ShowError(int text) {
    CError e(NNamedValues::EValue(m_cRunStatus.ErrorType()), NNamedValues::EValue(text), "", true);
    CMessageQueue::Instance().Add(CMessageQueue::eErrors, e);
    if (m_pConsole) m_pConsole->SetMessageAndWait(e, 5.0);
}

// Both halves read the run status, for the heading and for the cut-off, so call this while the
// failed operation is still the current one.
void CAnalyzer::ShowError(int text, ELogMessage code) {
    ShowError(text);
    ShowError(code);
}

// Asks until Enter confirms or Escape declines; other keys beep and the question is put again. It
// needs a console, since the answer comes from its keys.
bool CAnalyzer::ConfirmVacuumLevel() {
    SetSharedOperationStatus(3412, -1.0f, -1.0f, -1.0f, -1.0f);
    while (true) {
        int key = m_pConsole->ConfirmStartOperation(NNamedValues::EValue(m_cRunStatus.Operation()),
                                                    Text(4204), Text(4205));
        if (key == KEY_ENTER) return true;
        m_pConsole->Beep(1);
        if (key == KEY_ESCAPE) return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Readings

unsigned long CAnalyzer::GetRawSamplePressure() {
    // The raw getters return the counts and drop the converted value. They ask for no averaging
    // and skip CheckRange, so an out-of-range count is returned rather than thrown.
    unsigned long c = 0;
    m_pControl->GetSamplePressure(&c, false);
    return c;
}
unsigned long CAnalyzer::GetRawPoPressure() {
    unsigned long c = 0;
    m_pControl->GetPoPressure(&c, false);
    return c;
}
unsigned long CAnalyzer::GetRawPortDifferentialPressure() {
    unsigned long c = 0;
    m_pControl->GetPortDifferentialPressure(&c);
    return c;
}
unsigned long CAnalyzer::GetRawQuantityAdsorbed() {
    unsigned long c = 0;
    m_pControl->GetQuantityAdsorbed(&c, nullptr, false);
    return c;
}

namespace {
// Throws when the counts lie at either end of the converter's range. The exception carries the
// category, the text id and the log code, so whoever catches it can show and log the error without
// knowing which transducer failed.
void CheckRange(unsigned long counts, int under, int over, int logUnder, int logOver,
                int category) {
    if (counts == 0)
        throw CTransducerRangeError(CTransducerRangeError::eUnderRange,
                                    NNamedValues::EValue(category), NNamedValues::EValue(under),
                                    logUnder);
    if (counts > kMaxCounts)
        throw CTransducerRangeError(CTransducerRangeError::eOverRange,
                                    NNamedValues::EValue(category), NNamedValues::EValue(over),
                                    logOver);
}
}  // namespace

// While the task is eDiagnostic the check is left out, so a diagnostic can go on displaying a
// transducer that is out of range. In other tasks callers must expect a CTransducerRangeError.
DPressure CAnalyzer::GetSamplePressure(bool average) {
    unsigned long c = 0;
    double p = m_pControl->GetSamplePressure(&c, average);
    if (m_cRunStatus.Task() != CRunStatus::eDiagnostic)
        CheckRange(c, 4000, 4001, 12, 13, m_cRunStatus.ErrorType());
    return DPressure(p, -99.9, 1000.0);
}

DPressure CAnalyzer::GetPoPressure(bool average) {
    unsigned long c = 0;
    double p = m_pControl->GetPoPressure(&c, average);
    if (m_cRunStatus.Task() != CRunStatus::eDiagnostic)
        CheckRange(c, 4002, 4003, 14, 15, m_cRunStatus.ErrorType());
    return DPressure(p, -99.9, 1000.0);
}

// A reading depends on two counts, and each is checked with its own texts and log codes. The run's
// offset is added after the checks: a measured 1.250 with an offset of -0.050 is returned as
// 1.200.
DQuantityAdsorbed CAnalyzer::GetQuantityAdsorbed(bool average) {
    unsigned long c = 0, t = 0;
    double q = m_pControl->GetQuantityAdsorbed(&c, &t, average);
    if (m_cRunStatus.Task() != CRunStatus::eDiagnostic) {
        CheckRange(c, 4004, 4005, 16, 17, m_cRunStatus.ErrorType());
        CheckRange(t, 4021, 4022, 18, 19, m_cRunStatus.ErrorType());
    }
    return DQuantityAdsorbed(q + m_cRunStatus.QuantityOffset(), -99.999, 999.999, 3);
}

// No counts are requested and none are checked, so this reading, unlike the other three, raises no
// range error here.
DBalancePressure CAnalyzer::GetPortDifferentialPressure() {
    return DBalancePressure(m_pControl->GetPortDifferentialPressure(nullptr));
}

DPressure CAnalyzer::GetServoTarget() {
    return DPressure(m_pControl->GetServoTarget(), -99.9, 1000.0);
}

// The second pressure is the reference for the percentage, so the order of the arguments matters.
// With 99 against 100, an absolute limit of 0.5 and 2 percent, the difference of 1 exceeds the
// absolute limit but is 1 percent of the reference, and the result is true.
bool CAnalyzer::WithinTolerance(const DPressure& a, const DPressure& b, double percent,
                                const DPressure& absolute) {
    double d = std::fabs(a.Value() - b.Value());
    if (d <= absolute.Value()) return true;
    return 100.0 * d / b.Value() <= percent;
}

// Collects the readings of the selected transducers in a fixed order and chooses the screen layout
// by the operation and by how many there are. The readings are range checked, so this display call
// can throw a CTransducerRangeError.
void CAnalyzer::ShowReadings(const std::string& context) {
    if (!m_pConsole) return;
    const CTransducerSelections& sel = m_cRunStatus.Selections();
    const SUnits& u = SUnits::Instance();
    std::vector<std::string> r;
    if (sel[CTransducerSelections::eSample])
        r.push_back(std::string(u.ePressureSymbol == 3012 ? "p" : "P") + "=" +
                    GetSamplePressure(true).GetValueString(false, false, 0));
    if (sel[CTransducerSelections::eQuantity])
        r.push_back("Q=" + GetQuantityAdsorbed(true).GetValueString(false, false, 0));
    if (sel[CTransducerSelections::ePo])
        r.push_back(Text(u.GetPoSymbol()) + "=" +
                    GetPoPressure(true).GetValueString(false, false, 0));
    if (sel[CTransducerSelections::eBalance])
        r.push_back("D=" + GetPortDifferentialPressure().GetValueString(false, false, 0));
    while (r.size() < 4) r.emplace_back();
    const int op = m_cRunStatus.Operation();
    // Relies on the Po and analysis operations having consecutive ids from kPoSampleTube to
    // kQuickStart.
    const bool analysisOrPo = op >= Operation::kPoSampleTube && op <= Operation::kQuickStart;
    size_t used = 0;
    for (auto& s : r) used += s.empty() ? 0 : 1;
    if (analysisOrPo) {
        int title = m_cRunStatus.OperationType() == Operation::kAnalyze ? 3404 : op;
        m_pConsole->SetTwoColumnLines(Text(title), r[0], context, "", r[1], r[2], false);
    } else if (used <= 2) {
        m_pConsole->SetLines(Text(op), context, MakeTwoColumn(r[0], r[1]), false);
    } else {
        m_pConsole->SetTwoColumnLines(context, "", r[0], r[1], r[2], r[3], false);
    }
}

// Turns the filter's slope into the rate text and leaves the display to the other overload. The
// rate is either the slope itself or the slope in percent of the smoothed value: a slope of 0.5 at
// 200 gives 0.25. Until the filter has enough data, or when the rate is out of range, the text
// stays "R=".
void CAnalyzer::ShowEquilibration(const CNumSmoothSG& filter, const std::string& context,
                                  bool showPo, bool absoluteRate) {
    std::string rate = "R=";
    if (filter.IsInitialized()) {
        if (absoluteRate) {
            const DPressure change(filter.Deriv1(), -99.9, 1000.0);
            if (change.IsInRange()) rate += change.GetValueString(false, false, 0);
        } else {
            double s = filter.Smooth();
            // Keeps the division below defined when the smoothed value is at or near zero; the
            // resulting huge rate is normally out of range and is then left out.
            if (std::fabs(s) < 1e-6) s = 1e-6;
            const DEquilibrationRate relative(100.0 * filter.Deriv1() / s);
            if (relative.IsInRange()) rate += relative.GetValueString(true, false, 0);
        }
    }
    ShowEquilibration(rate, context, showPo, absoluteRate);
}

// Arranges the equilibration screen. The quantity is read whether or not it will be shown, so a
// range error of that transducer can be thrown from here as well.
void CAnalyzer::ShowEquilibration(const std::string& rateText, const std::string& context,
                                  bool showPo, bool /*absoluteRate*/) {
    if (!m_pConsole) return;
    const int op = m_cRunStatus.Operation();
    const int type = m_cRunStatus.OperationType();
    int title = type == Operation::kAnalyze || type == Operation::kCalibration ||
                        type == Operation::kDiagnostic
                    ? type
                    : op;
    const CTransducerSelections& sel = m_cRunStatus.Selections();
    std::string q = "Q=" + GetQuantityAdsorbed(true).GetValueString(false, false, 0);
    std::vector<std::string> slots;
    if (op == Operation::kPoSampleTube || type == Operation::kAnalyze ||
        type == Operation::kCalibration)
        slots.push_back(std::string(SUnits::Instance().ePressureSymbol == 3012 ? "p" : "P") + "=" +
                        GetSamplePressure(true).GetValueString(false, false, 0));
    // The screen shows the first two slots, so the order of these additions is a priority: sample
    // pressure first, then Po if asked for, then the quantity.
    if (showPo && sel[CTransducerSelections::ePo])
        slots.push_back(Text(SUnits::Instance().GetPoSymbol()) + "=" +
                        GetPoPressure(true).GetValueString(false, false, 0));
    if (sel[CTransducerSelections::eQuantity] && !context.empty()) slots.push_back(q);
    while (slots.size() < 2) slots.emplace_back();
    std::string l1l, l1r;
    // Calibration shows the quantity beside the pressure. Otherwise a given context takes the left
    // side, and without one the progress count and the quantity share the line.
    if (type == Operation::kCalibration) {
        l1r = q;
    } else if (!context.empty()) {
        l1l = context;
    } else {
        l1l = GetProgressString();
        l1r = q;
    }
    m_pConsole->SetTwoColumnLines(Text(title), slots[0], l1l, l1r, slots[1], rateText, false);
}

// ---------------------------------------------------------------------------------------------
// Status

void CAnalyzer::PutOperationState(size_t offset, const void* value, size_t size) {
    // A write that would pass the end of the block is dropped whole, not shortened, and so is one
    // without a shared block. The caller gets no sign of either.
    if (!m_pShared || offset + size > SSharedAnalysisInfo::kOperationStateSize) return;
    std::memcpy(m_pShared->abOperationState + offset, value, size);
}

void CAnalyzer::PutAnalysisData(size_t offset, const void* value, size_t size) {
    if (!m_pShared || offset + size > SSharedAnalysisInfo::kAnalysisDataSize) return;
    std::memcpy(m_pShared->abAnalysisData + offset, value, size);
}

// The four values are stored ahead of the id that says how to read them, so the id does not change
// before its values. The id is converted to the front end's numbering first.
void CAnalyzer::SetSharedOperationStatus(int id, float a, float b, float c, float d) {
    float v[4] = {a, b, c, d};
    PutOperationState(kStateValues, v, sizeof v);
    PutState<uint16_t>(kStateStatusId, NNamedValues::ConvertToFrontEndStatusID(id));
}

// Stores the time in the first of the four values and leaves the other three as they were.
void CAnalyzer::SetSharedOperationStatus(int id, const ISeconds& t) {
    PutState<float>(kStateValues, static_cast<float>(t.Value()));
    PutState<uint16_t>(kStateStatusId, NNamedValues::ConvertToFrontEndStatusID(id));
}

// Call this before the first IncrementPercentComplete of an operation. A total of 0 is accepted
// and is dealt with there.
void CAnalyzer::ResetPercentComplete(int total) {
    m_lProgressTotal = total;
    m_lProgressCount = 0;
    PutState<uint16_t>(kStatePercent, 0);
}

// Counts one finished step, for Po and analysis operations only. The count stops at the total, so
// extra steps hold the figure at 100. The percentage is truncated: 3 of 7 steps gives 42.
void CAnalyzer::IncrementPercentComplete() {
    const int op = m_cRunStatus.Operation();
    if (op < Operation::kPoSampleTube || op > Operation::kQuickStart) return;
    ++m_lProgressCount;
    // Avoids a division by zero; with no total set, the first step already gives 100.
    if (m_lProgressTotal == 0) m_lProgressTotal = 1;
    if (m_lProgressCount > m_lProgressTotal) m_lProgressCount = m_lProgressTotal;
    PutState<uint16_t>(kStatePercent,
                       static_cast<uint16_t>(m_lProgressCount * 100.0 / m_lProgressTotal));
}

// Reads the figure back from the shared block, where it is kept, and gives 0 when there is none.
uint16_t CAnalyzer::PercentComplete() const {
    uint16_t p = 0;
    if (m_pShared) std::memcpy(&p, m_pShared->abOperationState + kStatePercent, 2);
    return p;
}

// Points measured over points planned: 3 points with 20 adsorption and 20 desorption targets gives
// "3/40". During the free-space task no points are collected yet, so a fixed text is shown.
std::string CAnalyzer::GetProgressString() const {
    if (m_cRunStatus.Task() == CRunStatus::eFreeSpace) return Text(3423);
    const SRunSetup& g = SRunSetup::Current();
    return std::to_string(m_cData.NumberOfPoints()) + "/" +
           std::to_string(g.adAdsorption.size() + g.adDesorption.size());
}

// Full minutes only: 119999 ms still gives 1.
uint16_t CAnalyzer::ElapsedMinutes() const {
    return static_cast<uint16_t>(m_cStopwatch.Elapsed().Msec() / 60000u);
}

// ---------------------------------------------------------------------------------------------
// Start-analysis record

namespace {
// Minutes on the wire; whole seconds in the setup, computed in single precision and truncated.
float EvacuationSeconds(float minutes) {
    // Parse and SetFrontEndAnalysisParameters both call this, so the value that was range checked
    // is exactly the value later converted. The truncation comes with the cast to int: 0.51
    // minutes is about 30.6 seconds and becomes 30.
    return minutes * 60.0f;
}
}  // namespace

// Reads the record into a local and hands it over only after every check, so a refused record
// leaves the output untouched and sets the error text. The counts are checked before the target
// table is used, and the numbers are checked for being finite before they are compared with
// ranges.
bool SStartAnalysis::Parse(const uint8_t* data, size_t size, SStartAnalysis& out,
                           std::string& error) {
    if (size != kSize) {
        error = "start record of " + std::to_string(size) + " bytes";
        return false;
    }
    qvx::CByteReader r(data, size);
    SStartAnalysis s;
    s.fMass = r.Get<float>();
    s.fDensity = r.Get<float>();
    const char* id = reinterpret_cast<const char*>(data + 8);
    // The ID field starts after two 4-byte floats, hence offset 8. strnlen stops at 64, so an ID
    // that fills the field without a terminating zero is still read within it; the Skip below
    // moves the reader past the same bytes.
    s.sSampleId.assign(id, strnlen(id, 64));
    r.Skip(64);
    s.fEvacuationRate = r.Get<float>();
    s.fEvacuationTimeMin = r.Get<float>();
    s.ulFreeSpaceMode = r.Get<uint32_t>();
    s.fFreeSpace = r.Get<float>();
    s.ulPoMode = r.Get<uint32_t>();
    s.fEnteredPo = r.Get<float>();
    s.fBathTemperature = r.Get<float>();
    s.ulAnalysisMode = r.Get<uint32_t>();
    s.uEquilibrationTime = r.Get<uint16_t>();
    s.uScanTime = r.Get<uint16_t>();
    s.uTargets = r.Get<uint16_t>();
    s.uAdsorptionTargets = r.Get<uint16_t>();
    if (s.uTargets > kMaxTargets) {
        error = "more than 2000 target pressures";
        return false;
    }
    // The table holds the adsorption targets first and the desorption targets after them, so the
    // first count must be part of the total.
    if (s.uAdsorptionTargets > s.uTargets) {
        error = "more adsorption target pressures than target pressures";
        return false;
    }
    // The table has a fixed length on the wire, so every slot is read to reach the constants
    // behind it, and the unused ones are discarded. With 40 targets the first 40 are kept.
    for (unsigned i = 0; i < kMaxTargets; ++i) {
        float f = r.Get<float>();
        if (i < s.uTargets) s.afTargets.push_back(f);
    }
    s.fNonideality = r.Get<float>();
    s.fDensityConversion = r.Get<float>();
    s.fMolecularArea = r.Get<float>();
    s.fVolumeCorrection = r.Get<float>();
    if (!r.Ok()) {
        error = "start record cut short";
        return false;
    }
    // What the record carries goes into the data set that is saved at the start: a value that
    // is not a number could not be read back, and the run's points would be lost with the file.
    const std::pair<const char*, float> values[] = {{"mass", s.fMass},
                                                    {"density", s.fDensity},
                                                    {"evacuation rate", s.fEvacuationRate},
                                                    {"evacuation time", s.fEvacuationTimeMin},
                                                    {"free space", s.fFreeSpace},
                                                    {"Po", s.fEnteredPo},
                                                    {"bath temperature", s.fBathTemperature},
                                                    {"non-ideality", s.fNonideality},
                                                    {"density conversion", s.fDensityConversion},
                                                    {"molecular area", s.fMolecularArea},
                                                    {"volume correction", s.fVolumeCorrection}};
    // NaN and both infinities are refused, and the error names the first such field.
    for (const auto& [name, value] : values) {
        if (!std::isfinite(value)) {
            error = std::string("start record with no number for the ") + name;
            return false;
        }
    }
    // Every quantity of the run is per gram of the sample: a mass of nothing, or less, gives no
    // result the run could report.
    if (s.fMass <= 0.0f) {
        error = "start record with a sample mass of zero or below";
        return false;
    }
    // The constants that reduce the run are kept with its data and read back after a restart:
    // one outside its range would make a data file that no restart reads.
    const std::pair<const char*, bool> constants[] = {
        {"non-ideality", DNonideality(static_cast<double>(s.fNonideality)).IsInRange()},
        {"density conversion",
         DDensityConversion(static_cast<double>(s.fDensityConversion)).IsInRange()},
        {"molecular area", DMolecularArea(static_cast<double>(s.fMolecularArea)).IsInRange()}};
    for (const auto& [name, inRange] : constants) {
        if (!inRange) {
            error = std::string("start record with the ") + name + " out of range";
            return false;
        }
    }
    for (float f : s.afTargets) {
        if (!std::isfinite(f)) {
            error = "start record with a target pressure that is no number";
            return false;
        }
    }
    // Whole seconds in an int, computed as the conversion computes them: a time that does not
    // fit is no time the analyzer can wait.
    const float seconds = EvacuationSeconds(s.fEvacuationTimeMin);
    // 2147483648 is the first value too large for the int. The upper test also catches a product
    // that overflowed to infinity, which finite minutes can still give.
    if (!(seconds >= 0.0f) || seconds >= 2147483648.0f) {
        error = "start record with an evacuation time out of range";
        return false;
    }
    out = std::move(s);
    return true;
}

// The inverse of Parse: order and width of the fields must stay the same in both, or the record's
// values would shift.
std::vector<uint8_t> SStartAnalysis::ToBytes() const {
    qvx::CByteWriter w(kSize);
    w.PutF32(fMass);
    w.PutF32(fDensity);
    w.PutFixedText(sSampleId, 64);
    w.PutF32(fEvacuationRate);
    w.PutF32(fEvacuationTimeMin);
    w.PutU32(ulFreeSpaceMode);
    w.PutF32(fFreeSpace);
    w.PutU32(ulPoMode);
    w.PutF32(fEnteredPo);
    w.PutF32(fBathTemperature);
    w.PutU32(ulAnalysisMode);
    w.PutU16(uEquilibrationTime);
    w.PutU16(uScanTime);
    w.PutU16(uTargets);
    w.PutU16(uAdsorptionTargets);
    // Empty slots are written as zero so that the record keeps its fixed size whatever the number
    // of targets.
    for (unsigned i = 0; i < kMaxTargets; ++i) w.PutF32(i < afTargets.size() ? afTargets[i] : 0.0f);
    w.PutF32(fNonideality);
    w.PutF32(fDensityConversion);
    w.PutF32(fMolecularArea);
    w.PutF32(fVolumeCorrection);
    return w.Take();
}

// Refuses a start request when no other operation is to be kept: the run status goes to idle and
// the front end finds the operation marked as cancelled. The message survives the change to idle,
// since the queue is cleared only on leaving idle.
void CAnalyzer::RefuseFrontEndAnalysis(const std::string& why) {
    CMessageQueue::Instance().Add(CMessageQueue::eErrors, CMessage("Analysis refused:", why));
    std::fprintf(stderr, "qvx_app: %s\n", why.c_str());
    m_cRunStatus.SetOperation(Operation::kIdle);
    if (m_pShared) {
        const uint32_t cancelled = WireRecords::eStatusCancelled;
        std::memcpy(m_pShared->abOperationState + WireRecords::OperationState::kStatus, &cancelled,
                    sizeof cancelled);
    }
}

// Refuses a request while another operation runs. Unlike RefuseFrontEndAnalysis it leaves the run
// status and its file alone, because they belong to the running operation.
void CAnalyzer::RefuseLinkRequest(int request) {
    const bool record = CControllerConsole::IsRecordRequest(request);
    const std::string what = request == Request::eStartAnalysis     ? "Analysis refused:"
                             : request == Request::eStartPo         ? "Po refused:"
                             : request == Request::eInitDataStorage ? "Data reset refused:"
                             : record                               ? "Calibration refused:"
                                                                    : "Request refused:";
    CMessageQueue::Instance().Add(CMessageQueue::eErrors, CMessage(what, "Analyzer busy"));
    std::fprintf(stderr, "qvx_app: link request %d refused: another operation runs\n", request);
    // A record or a storage request started no operation: the state of the one that runs is
    // not its to end.
    if (m_pShared && !record) {
        // Puts the id of the running operation back in the shared block, so the refused request
        // does not stand there as the current one.
        m_pShared->ulCurrentOperation = static_cast<uint32_t>(m_cRunStatus.Operation());
        const uint32_t cancelled = WireRecords::eStatusCancelled;
        std::memcpy(m_pShared->abOperationState + WireRecords::OperationState::kStatus, &cancelled,
                    sizeof cancelled);
    }
}

// Reports a failure on the panel once and stays quiet until a save succeeds again, so a full disk
// does not raise a message at every point. Two failures, a success and another failure give two
// messages, while each failure is printed to stderr. The return value tells whether the data set
// is on disk.
bool CAnalyzer::SaveData(bool newFile) {
    if (m_cData.Save(newFile)) {
        m_fSaveFailed = false;
        return true;
    }
    // No data set on disk to rewrite (none was started, or the storage was cleared): nothing
    // is lost that was there.
    if (m_cData.LastSaveError().empty()) return false;
    std::fprintf(stderr, "qvx_app: data set of %s not saved: %s\n",
                 m_cData.SampleInformation().sSampleId.c_str(), m_cData.LastSaveError().c_str());
    if (!m_fSaveFailed) {
        m_fSaveFailed = true;
        CError e(NNamedValues::EValue(3804), NNamedValues::kNone, "Data not saved", true);
        CMessageQueue::Instance().Add(CMessageQueue::eErrors, e);
        if (m_pConsole) m_pConsole->SetMessage(e, true);
    }
    return false;
}

// Expects a record that Parse accepted. The request is first written into the current setup group,
// which the measuring sequences read, and the sample record is then filled largely from the group,
// so both hold the same conditions.
void CAnalyzer::SetFrontEndAnalysisParameters(const SStartAnalysis& r) {
    SRunSetup& g = SRunSetup::Current();
    // Parse refused a time whose seconds do not fit.
    g.iEvacuationTimeS = static_cast<int>(EvacuationSeconds(r.fEvacuationTimeMin));
    // Modes 1 and 3 both use a known free space: 1 brings its value in the record, 3 keeps the one
    // already stored with the data set. A mode outside 0 to 3 means none.
    switch (r.ulFreeSpaceMode) {
        case 0:
            g.eFreeSpace = Choice::kFreeSpaceMeasure;
            break;
        case 1:
            g.eFreeSpace = Choice::kFreeSpacePrevious;
            m_cData.SetFreeSpace(static_cast<double>(r.fFreeSpace));
            break;
        case 2:
            g.eFreeSpace = Choice::kFreeSpaceCalculate;
            break;
        case 3:
            g.eFreeSpace = Choice::kFreeSpacePrevious;
            break;
        default:
            g.eFreeSpace = Choice::kFreeSpaceNone;
            break;
    }
    g.dDensity = DDensity(r.fDensity).Value();
    // Parse refused counts beyond the table or the total, so both slices lie inside it.
    const size_t total = std::min<size_t>(r.afTargets.size(), r.uTargets);
    const size_t n = std::min<size_t>(r.uAdsorptionTargets, total);
    // The first part of the table is adsorption and the rest desorption: 30 targets with 20 for
    // adsorption leave 10 for desorption.
    g.adAdsorption.assign(r.afTargets.begin(), r.afTargets.begin() + static_cast<long>(n));
    // The list is already empty here; the swap also releases the memory of an earlier, longer one.
    if (n == 0) std::vector<double>().swap(g.adAdsorption);
    // Desorption targets are taken only with the tall elevator; without it they are dropped and
    // the run has adsorption points alone.
    if (HasTallElevator() && total > n) {
        g.adDesorption.assign(r.afTargets.begin() + static_cast<long>(n),
                              r.afTargets.begin() + static_cast<long>(total));
    } else {
        std::vector<double>().swap(g.adDesorption);
    }
    g.eAnalysisMode = r.ulAnalysisMode != 0 ? Choice::kModeScan : Choice::kModeEquilibrate;
    g.iEquilibrationTimeS = r.uEquilibrationTime;
    g.iScanTimeMin = r.uScanTime;
    g.dMolecularAreaNm2 = DMolecularArea(r.fMolecularArea).Value();
    g.dDensityConversion = DDensityConversion(r.fDensityConversion).Value();
    g.dNonidealityPctPerAtm = DNonideality(r.fNonideality).Value();
    g.dVolumeCorrection = static_cast<double>(r.fVolumeCorrection);
    g.fStartRequestConstants = true;
    // Mode 0 is entered and 2 is measured during the analysis; 1 and unknown modes fall back to
    // the previously measured Po.
    g.ePoChoice = r.ulPoMode == 0   ? Choice::kPoEntered
                  : r.ulPoMode == 2 ? Choice::kPoDuringAnalysis
                                    : Choice::kPoPreviouslyMeasured;

    // Starts from the existing record so that fields the request does not set keep their values.
    SSampleInformation s = m_cData.SampleInformation();
    // The wire field allows 64 characters but the sample record holds at most 20, so the rest is
    // cut off.
    s.sSampleId = r.sSampleId.substr(0, 20);
    s.dMassG = DMass(r.fMass).Value();
    // The request gives the sample mass only, no weighed tube: a tube weighed on the panel for
    // an earlier sample is not this sample's. The tube + sample mass is the sample mass alone, so
    // that a group that asks the operator for both tube masses derives this mass back.
    s.dEmptyTubeMassG = 0.0;
    s.dTubeAndSampleMassG = s.dMassG;
    s.eFreeSpace = g.eFreeSpace;
    s.ePoChoice = g.ePoChoice;
    // The record's Po is used only when the mode says it was entered; otherwise the sample keeps
    // the Po it had.
    if (s.ePoChoice == Choice::kPoEntered) s.dPoMmHg = static_cast<double>(r.fEnteredPo);
    s.dBathTemperatureK = DBathTemperature(r.fBathTemperature).Value();
    s.dEvacuationRateMmHgPerMin = static_cast<double>(r.fEvacuationRate);
    s.iEvacuationTimeS = g.iEvacuationTimeS;
    s.eAnalysisMode = g.eAnalysisMode;
    s.iEquilibrationTimeS = g.iEquilibrationTimeS;
    s.iScanTimeMin = g.iScanTimeMin;
    // The report options (which results, their limits) are still those of the panel's group,
    // whose number the run keeps; its conditions are none of that group's, and its label says
    // so.
    s.iSetupGroup = g.iGroup;
    s.sGroupId = kDesktopRunGroupId;
    s.fFromDesktop = true;
    s.dMolecularAreaNm2 = g.dMolecularAreaNm2;
    s.dDensityConversion = g.dDensityConversion;
    s.dNonidealityPctPerAtm = g.dNonidealityPctPerAtm;
    // Called once all masses are set, because it may derive one from the others: with an empty
    // tube of 0 and 0.25 g for tube and sample, the derived sample mass is again 0.25 g.
    m_cData.SetSampleInformation(s);
}
