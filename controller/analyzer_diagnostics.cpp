// The module's diagnostic tests: the run of a step list and the primitives its steps call back,
// the diagnostic report, the value types, texts and result builders, and the four tests (system
// check, zero test, gas line test, system leak test).
#include "controller/analyzer_diagnostics.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>

#include "controller/analyzer.h"
#include "controller/diagnostic_report.h"
#include "controller/message.h"
#include "controller/timer.h"
#include "controller/units.h"
#include "controller/wire_records.h"

using NDiagnostics::CriteriaAboveMax;
using NDiagnostics::CriteriaBelowMin;
using NDiagnostics::CriteriaNone;
using NDiagnostics::CriteriaOutOfRange;
using NDiagnostics::EDiagnosticCriteria;

namespace {
using NNamedValues::kCurrentLanguage;
// Goes to the base constructor together with a null unit pointer, in the two kinds of value that
// have one fixed unit: minutes and plain values.
const NNamedValues::EValue kNoUnitFamily = NNamedValues::EValue(5613);
constexpr int kIdle = 3400;
constexpr int kWait = 4564, kEvacuate = 3416, kStabilize = 3415;
constexpr int kDiagnosticComplete = 4556;

using NNamedValues::V;
using NNamedValues::Word;
// Turns a numeric text id into the formatted value that the step factory takes, so that the step
// lists can name a text as T(id).
TFormattedValue<NNamedValues::EValue> T(int id) {
    return DiagnosticText(id);
}
// The empty second value object of a result that has no investigate criteria.
TFormattedValue<double> NoValue() {
    // Goes with CriteriaNone wherever it is used, so its limits 0 and 1 are not meant as a
    // judgement.
    return PlainDiagnosticValue(0.0, 0.0, 1.0, 1, 0, "");
}
std::string Minutes(int n) {
    return IActionMinutes(n).GetValueString(true, false, 0);
}
// Only the second number is formatted through Minutes, with the first flag true; the first number
// passes false there. The two numbers are joined by a hyphen without spaces.
std::string MinutesRange(int from, int to) {
    return IActionMinutes(from).GetValueString(false, false, 0) + "-" + Minutes(to);
}
// Hands out the address of the setting inside the SUnits singleton, not a copy of its value,
// because the base constructor of the value types takes a pointer. The four pressure types share
// it.
const NNamedValues::EValue* PressureUnit() {
    return &SUnits::Instance().ePressure;
}

// The steps of a test until the run takes them over: a test that ends early (an exception while
// the list is built or run) deletes what is left.
class CStepList {
public:
    // Has to be written out: the deleted copy constructor below is a declared constructor too, and
    // so the compiler would supply no default one.
    CStepList() = default;
    ~CStepList() {
        // After a run there is nothing left to delete here, because RunDiagnostic empties the same
        // vector through the reference from Steps(). The loop matters when the list is abandoned
        // before the run has taken it over.
        for (IDiagnosticOp* s : m_aSteps) delete s;
    }
    // The list holds owning raw pointers, so a copy would delete each step a second time.
    CStepList(const CStepList&) = delete;
    CStepList& operator=(const CStepList&) = delete;
    // Takes ownership at once, even if the list cannot grow. The step sits in a unique_ptr while
    // reserve may throw; once there is room for one more pointer, push_back does not reallocate,
    // so release() cannot leave the step without an owner.
    void Add(IDiagnosticOp* step) {
        std::unique_ptr<IDiagnosticOp> owned(step);
        m_aSteps.reserve(m_aSteps.size() + 1);
        m_aSteps.push_back(owned.release());
    }
    // Returned by reference on purpose: RunDiagnostic nulls the entries and clears the vector, and
    // this object has to see that, or its destructor would delete the steps again.
    std::vector<IDiagnosticOp*>& Steps() { return m_aSteps; }

private:
    std::vector<IDiagnosticOp*> m_aSteps;
};

// Every test opens with everything closed and both servos off.
void AddSafeState(CStepList& list, const CDiagnosticStepFactory& f) {
    // Adds three separate steps, which is why the step numbers beside the lists advance by three
    // at each call. The valves come first and the two servos after them.
    list.Add(f.Valve(0));
    list.Add(f.SetBalanceServo(false, 0.0));
    list.Add(f.SetSampleServo(false, true, 0.0));
}
}  // namespace

// ---- value types ------------------------------------------------------------------------------

IActionMinutes::IActionMinutes(int minutes)
    : TFormattedValue<int>(minutes, 0, 1000, 0, 0, "min.", kNoUnitFamily, nullptr) {}

// The second unit divides by 22.4141, the cm3 of gas at standard conditions in one mmol: 100 cm3
// STP/min becomes about 4.46 mmol/min. The converted number is some 22 times smaller, so it gets
// one decimal more than the caller asked for.
DDiagQuantityAdsorbedSlope::DDiagQuantityAdsorbedSlope(double value, double minimum, double maximum,
                                                       int d)
    : TFormattedValue<double>(value, minimum, maximum, 7, d, "cm3 STP/min", V(3000),
                              &SUnits::Instance().eQuantity) {
    AddFormat(SDisplayFormat(7, d + 1, "mmol/min", 1.0 / 22.4141));
}

// An amount, not a rate, with the same factor as the slope type but two extra decimals in mmol.
// With d = 1, a value of 1.0 cm3 STP is shown to three decimals, as 0.045 mmol, where a single
// decimal would show 0.0.
DDiagQuantityAdsorbed::DDiagQuantityAdsorbed(double value, double minimum, double maximum, int d)
    : TFormattedValue<double>(value, minimum, maximum, 8, d, "cm3 STP", V(3000),
                              &SUnits::Instance().eQuantity) {
    AddFormat(SDisplayFormat(8, d + 2, "mmol", 1.0 / 22.4141));
}

// Value and limits are given in mmHg, whatever unit is displayed; the added formats only scale for
// display. 760 mmHg times 0.13332239 is 101.325 kPa, and ten times that is 1013.25 mbar. kPa gets
// one more decimal because its numbers are smaller.
DDiagPressureMM::DDiagPressureMM(double value, double minimum, double maximum, int d)
    : TFormattedValue<double>(value, minimum, maximum, 6, d, "mmHg", V(3008), PressureUnit()) {
    AddFormat(SDisplayFormat(6, d + 1, "kPa", 0.13332239));
    AddFormat(SDisplayFormat(6, d, "mbar", 0.13332239 * 10));
}

// The same factor as for mmHg serves here, since both sides are a thousandth: umHg to Pa is as
// mmHg to kPa. A limit of 70.1 umHg is about 9.35 Pa or 93.5 ubar. Callers that hold mmHg must
// multiply by 1000 first.
DDiagPressureUM::DDiagPressureUM(double value, double minimum, double maximum, int d)
    : TFormattedValue<double>(value, minimum, maximum, 6, d, "umHg", V(3008), PressureUnit()) {
    AddFormat(SDisplayFormat(6, d + 1, "Pa", 0.13332239));
    AddFormat(SDisplayFormat(6, d, "ubar", 0.13332239 * 10));
}

// Takes mmHg per minute, whereas CTransducerData::Slope() is passed unscaled to the umHg type
// below; the system check therefore multiplies a pressure slope by 0.001 before it builds this
// value. Both added units keep the caller's decimals: -2000 mmHg/min is about -267 kPa/min.
DDiagPressureSlopeMM::DDiagPressureSlopeMM(double value, double minimum, double maximum, int d)
    : TFormattedValue<double>(value, minimum, maximum, 6, d, "mmHg/min", V(3008), PressureUnit()) {
    AddFormat(SDisplayFormat(6, d, "kPa/min", 0.13332239));
    AddFormat(SDisplayFormat(6, d, "mbar/min", 0.13332239 * 10));
}

// The type for leak and outgas rates, which are small: 14.1 umHg/min is about 1.88 Pa/min. Unlike
// the plain umHg pressure type, it adds no decimal for the converted unit.
DDiagPressureSlopeUM::DDiagPressureSlopeUM(double value, double minimum, double maximum, int d)
    : TFormattedValue<double>(value, minimum, maximum, 6, d, "umHg/min", V(3008), PressureUnit()) {
    AddFormat(SDisplayFormat(6, d, "Pa/min", 0.13332239));
    AddFormat(SDisplayFormat(6, d, "ubar/min", 0.13332239 * 10));
}

// No further format is added and no unit setting is attached, so the value has just the unit text
// given here. It serves numbers without a choice of unit, such as the elevator codes of the system
// check and the cm3 extremes.
TFormattedValue<double> PlainDiagnosticValue(double value, double minimum, double maximum,
                                             int width, int decimals, const std::string& unit) {
    return TFormattedValue<double>(value, minimum, maximum, width, decimals, unit, kNoUnitFamily,
                                   nullptr);
}

// ---- texts and builders -----------------------------------------------------------------------

namespace NDiagnostics {

// Puts the spaces around the joining word itself, so callers pass both names without padding.
std::string And(const std::string& first, const std::string& second) {
    return first + " " + Word(5600) + " " + second;
}

// The leading space is part of the result, so callers append it directly: "A" + Paren("B") gives
// "A (B)".
std::string Paren(const std::string& text, bool /*flag*/) {
    // Every caller passes the same flag; both values give this form.
    return " (" + text + ")";
}

// Serves two purposes. With a component name it builds a heading, the name followed by the rate
// word in parentheses; with an empty text it gives the bare word, which the leak test uses as the
// quantity of a row.
std::string LeakRate(const std::string& text) {
    return text.empty() ? Word(4530) : text + Paren(Word(4530));
}

// Has no branch for an empty text, unlike its two neighbours: an empty argument would give a
// result that starts with a space. The leak test therefore takes word 4529 directly when it needs
// the bare quantity.
std::string BaseRate(const std::string& text) {
    return text + Paren(Word(4529));
}

std::string OutgasRate(const std::string& text) {
    return text.empty() ? Word(4531) : text + Paren(Word(4531));
}

SDiagnosticResult* LeakDiff(double value, const std::string& heading, const std::string& name,
                            const std::string& quantity, double failMax, double investigateMax,
                            bool quantityAdsorbed, int decimals, double failMin,
                            double investigateMin, EDiagnosticCriteria failCriteria,
                            EDiagnosticCriteria investigateCriteria) {
    // One measured value goes into both value objects, once with the fail limits and once with the
    // investigate limits. The quantity branch uses three decimals whatever the caller passes in
    // decimals; the pressure branch, in umHg/min, follows the argument.
    if (quantityAdsorbed) {
        return CCollectedDiagnostics::CreateResult(
            heading, name, quantity, DDiagQuantityAdsorbedSlope(value, failMin, failMax, 3),
            failCriteria, DDiagQuantityAdsorbedSlope(value, investigateMin, investigateMax, 3),
            investigateCriteria);
    }
    return CCollectedDiagnostics::CreateResult(
        heading, name, quantity, DDiagPressureSlopeUM(value, failMin, failMax, decimals),
        failCriteria, DDiagPressureSlopeUM(value, investigateMin, investigateMax, decimals),
        investigateCriteria);
}

SDiagnosticResult* LeakDiff(const CTransducerData& series, const std::string& quantity,
                            const std::string& heading, double failMax, double investigateMax,
                            double failMin, double investigateMin, EDiagnosticCriteria failCriteria,
                            EDiagnosticCriteria investigateCriteria) {
    // The transducer id selects the presentation. Id 3 reads the quantity adsorbed, so its slope
    // needs the cm3 STP/min type; id 0, the sample pressure, gets one decimal, and the other ids
    // get three.
    const int id = series.Id().id;
    return LeakDiff(series.Slope(), heading, series.Name(), quantity, failMax, investigateMax,
                    id == 3, id == 0 ? 1 : 3, failMin, investigateMin, failCriteria,
                    investigateCriteria);
}

SDiagnosticResult* LeakDiff(const CTransducerData& first, const CTransducerData& second,
                            const std::string& quantity, const std::string& heading, double failMax,
                            double investigateMax, double failMin, double investigateMin,
                            EDiagnosticCriteria failCriteria,
                            EDiagnosticCriteria investigateCriteria) {
    // Judges the first series after the second has been subtracted as its base: slopes of 12.0 and
    // 4.5 umHg/min give 7.5, which is what the limits see. Name, unit and decimals come from the
    // first series alone, so both must belong to the same transducer for the difference to have a
    // meaning. The difference keeps its sign.
    const int id = first.Id().id;
    return LeakDiff(first.Slope() - second.Slope(), heading, first.Name(), quantity, failMax,
                    investigateMax, id == 3, id == 0 ? 1 : 3, failMin, investigateMin, failCriteria,
                    investigateCriteria);
}

SDiagnosticResult* Slope(const CTransducerData& series, const std::string& quantity,
                         const std::string& heading, int decimals) {
    // Reports a rate without judging it: both limits are 0 and both criteria are CriteriaNone. The
    // decimals argument counts only for pressures; a quantity slope has three.
    const double value = series.Slope();
    if (series.Id().id == 3) {
        return CCollectedDiagnostics::CreateResult(heading, series.Name(), quantity,
                                                   DDiagQuantityAdsorbedSlope(value, 0.0, 0.0, 3),
                                                   CriteriaNone, NoValue(), CriteriaNone);
    }
    return CCollectedDiagnostics::CreateResult(heading, series.Name(), quantity,
                                               DDiagPressureSlopeUM(value, 0.0, 0.0, decimals),
                                               CriteriaNone, NoValue(), CriteriaNone);
}

namespace {
// The common part of Max and Min, which differ only in the value and in the word that names it. An
// empty quantity leaves that word alone; otherwise it follows in parentheses. Id 3 is an amount in
// cm3, not a pressure, and so must not go into the mmHg type. No limits apply.
SDiagnosticResult* Extreme(const CTransducerData& series, double value, int word,
                           const std::string& quantity, const std::string& heading, int decimals) {
    const std::string q = quantity.empty() ? Word(word) : quantity + Paren(Word(word));
    if (series.Id().id == 3) {
        return CCollectedDiagnostics::CreateResult(
            heading, series.Name(), q, PlainDiagnosticValue(value, 0.0, 0.0, 8, decimals, "cm3"),
            CriteriaNone, NoValue(), CriteriaNone);
    }
    return CCollectedDiagnostics::CreateResult(heading, series.Name(), q,
                                               DDiagPressureMM(value, 0.0, 0.0, decimals),
                                               CriteriaNone, NoValue(), CriteriaNone);
}
}  // namespace

SDiagnosticResult* Max(const CTransducerData& series, const std::string& quantity,
                       const std::string& heading, int decimals) {
    return Extreme(series, series.Max(), 5603, quantity, heading, decimals);
}

SDiagnosticResult* Min(const CTransducerData& series, const std::string& quantity,
                       const std::string& heading, int decimals) {
    return Extreme(series, series.Min(), 5602, quantity, heading, decimals);
}

CMessage VerdictMessage(const std::string& title, const SDiagnosticResult& result) {
    // The size test is made on the value in display units, since that is the number that has to
    // fit. From 10000 on in either direction, word 3900 stands in its place. A value that is not a
    // number fails the comparison as well and takes the same word.
    const double shown = result.value.ConvertUnits(result.value.Value());
    const std::string value =
        std::fabs(shown) < 10000.0 ? result.value.GetValueString(true, false, 0) : Word(3900);
    return CMessage(title, Word(301) + ": " + value);
}

}  // namespace NDiagnostics

void InitArrayWithAllTranducers(CAnalyzer* analyzer, CTimeTimer* stopwatch,
                                std::vector<CTransducerData>& series, bool gold) {
    // Appends ids 0 to 3, or 4 to 7 for the gold set, so an index equals its transducer id (less 4
    // for gold) only if the vector came in empty. The evaluations rely on this: [0] is sample
    // pressure, [1] port differential and [3] quantity adsorbed in the normal set. Every series
    // gets the pointer to one stopwatch, and callers declare that stopwatch before the vectors so
    // that it outlives them.
    const int first = gold ? 4 : 0;
    for (int i = 0; i < 4; ++i) series.emplace_back(STransducerId{first + i}, analyzer, stopwatch);
}

std::string CountdownText(int seconds, int width) {
    // The colon and the two-digit seconds take three columns and the rest goes to the minutes,
    // padded on the left. 125 seconds at width 5 gives " 2:05", and 6000 seconds at width 6 gives
    // "100:00". Minutes that need more columns are not cut, so the text can become wider than
    // asked.
    std::string minutes = std::to_string(seconds / 60);
    const size_t columns = width > 3 ? static_cast<size_t>(width - 3) : 1;
    if (minutes.size() < columns) minutes.insert(0, columns - minutes.size(), ' ');
    const int s = seconds % 60;
    return minutes + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

// ---- the run and its primitives ---------------------------------------------------------------

bool CAnalyzer::RunDiagnostic(NNamedValues::EValue title, std::vector<IDiagnosticOp*>& steps) {
    // Runs the steps in order and takes ownership of all of them, whatever the outcome; the
    // caller's vector is empty afterwards. On false the reload and the idle state are already
    // done, so the tests just return. On true nothing is reset, because a test may still have
    // results to evaluate and closing steps to run.
    if (m_pConsole) m_pConsole->SetLine(CControllerConsole::LINE_CONTEXT, Text(title), false);
    // Each step is deleted right after its turn; an exception out of a step still deletes the
    // rest of the list.
    struct SRelease {
        std::vector<IDiagnosticOp*>& steps;
        size_t next = 0;
        ~SRelease() {
            for (size_t i = next; i < steps.size(); ++i) delete steps[i];
            steps.clear();
        }
    } release{steps};
    bool ok = true;
    while (release.next < steps.size()) {
        // The step has an owner before its slot is nulled and the index moves on. If Execute()
        // throws, this pointer deletes the current step and the guard above deletes those from
        // next onwards, so no step is deleted twice.
        std::unique_ptr<IDiagnosticOp> step(steps[release.next]);
        steps[release.next++] = nullptr;
        // After the first failed step the loop goes on only to delete the rest; those steps are
        // not executed.
        if (ok) ok = step->Execute();
    }
    if (ok) return true;
    // The task is set before the reload because the reload depends on it for the warm-up, just as
    // at the end of a completed test. Idle comes last, so that the operation still names the test
    // while the reload runs.
    m_cRunStatus.SetTask(CRunStatus::eDiagnostic);
    ReturnToReload();
    m_cRunStatus.SetOperation(Operation::kIdle);
    return false;
}

namespace {
// The operator's cancel of a diagnostic wait: shown, logged, and every queued message dropped.
void CancelSequence(CAnalyzer& a) {
    // Both operator waits end here when a cancel is confirmed. They then return false, which makes
    // the step fail and RunDiagnostic stop the list.
    a.ShowError(4012, eLogOperatorCancelled);
    CMessageQueue::Instance().Clear();
}
}  // namespace

bool CAnalyzer::WaitOnDiagnosticStep(const CMessage& message) {
    // Read once at the start, for two uses: it names the operation in the cancel question, and its
    // text goes back on the context line, which the prompt overwrites, after the operator has
    // confirmed.
    const NNamedValues::EValue operation = V(m_cRunStatus.Operation());
    // The operation state tells a linked desktop that the operator is asked, for as long as the
    // prompt stands, however the wait ends. Each prompt has its own number (never 0), so two
    // prompts in a row are two even to a desktop that polls between them only once.
    static uint16_t s_uiPrompt = 0;
    // The counter is 16 bits wide and wraps: after 65535 the increment gives 0, which stands for
    // no prompt, so 1 is taken instead.
    if (++s_uiPrompt == 0) s_uiPrompt = 1;
    struct SPromptShown {
        CAnalyzer& a;
        SPromptShown(CAnalyzer& analyzer, uint16_t number) : a(analyzer) { Put(number); }
        // Runs on confirmation, on cancel and on an exception alike, so the prompt number cannot
        // stay set after the wait is over.
        ~SPromptShown() { Put(0); }
        void Put(uint16_t v) {
            a.PutOperationState(WireRecords::OperationState::kOperatorPrompt, &v, sizeof v);
        }
    } shown(*this, s_uiPrompt);
    while (true) {
        // The three lines are written again on each pass, which brings the prompt back after a
        // declined cancel question has used the display.
        if (m_pConsole) {
            m_pConsole->SetLine(CControllerConsole::LINE_CONTEXT, message.FirstLine(), false);
            m_pConsole->SetLine(CControllerConsole::LINE_PROMPT, message.SecondLine(), false);
            m_pConsole->SetLine(CControllerConsole::LINE_ENTRY, Text(4207), false);
        }
        // Without a console nobody could answer, so the prompt counts as confirmed at once. The
        // value also keeps the code below from using the null console: the branches that do so
        // without a check need a key other than Enter.
        const int key = m_pConsole ? m_pConsole->GetKey() : KEY_ENTER;
        if (key == KEY_ESCAPE) {
            // Enter in the cancel question means yes. With another answer the wait simply goes on,
            // and continue skips the handling below so that the Escape key does not also sound as
            // a wrong key.
            if (m_pConsole->ConfirmCancelOperation(operation) == KEY_ENTER) {
                CancelSequence(*this);
                return false;
            }
            m_pConsole->BeepAtInterval(CTimeInterval(10000), 1);
            continue;
        }
        if (key != KEY_NONE && key != KEY_ENTER) m_pConsole->Beep(1);
        if (m_pConsole) m_pConsole->BeepAtInterval(CTimeInterval(10000), 1);
        // Enter leaves only here, after the interval beep. A wrong key starts the next pass at
        // once without sleeping, so that further queued keys are worked off quickly.
        if (key == KEY_ENTER) break;
        // A prompt may stand for hours: poll at the countdown's pace instead of spinning.
        if (key == KEY_NONE) CTimer::SleepFor(0.2);
    }
    if (m_pConsole) m_pConsole->SetLine(CControllerConsole::LINE_CONTEXT, Text(operation), false);
    return true;
}

bool CAnalyzer::WaitOnDiagnosticStep(const TFormattedValue<NNamedValues::EValue>& text,
                                     int& remaining, int chunk) {
    // Waits for one slice of a longer wait: the caller keeps the seconds left in remaining and
    // passes how many of them to use now. False means that the operator cancelled; in that case
    // remaining is left unchanged.
    const std::string label = Text(text.Value());
    // 5999 seconds is 99:59, the longest time that fits five columns. From 6000 seconds the
    // minutes need three digits, hence six.
    const int width = remaining <= 5999 ? 5 : 6;
    if (remaining > 0 && chunk > 0) {
        const NNamedValues::EValue operation = V(m_cRunStatus.Operation());
        // The wait is timed by the clock, not by counting its 0.2-s polls: each poll also takes
        // the time of its display and key work, which a count of polls would add to every wait
        // (seconds over a minute on a busy machine or a fast clock) and so to every rate the
        // tests take over their waits.
        const uint32_t totalMs = static_cast<uint32_t>(remaining) * 1000u;
        // The countdown shows the whole rest while this call waits only for its slice. With 300
        // seconds left and a chunk of 10, the total is 300000 ms and the limit 10000 ms, so the
        // display runs from 5:00 to 4:51 and the next call goes on from 290.
        const uint32_t limitMs = static_cast<uint32_t>(std::min(remaining, chunk)) * 1000u;
        // Every refresh counted after this holds readings taken after the commands sent before
        // the wait (the chain process publishes none while a command waits).
        const uint32_t before = m_pControl ? m_pControl->StatusRefreshes() : 0;
        CTimeTimer waited;
        waited.Reset();
        uint32_t elapsed = 0;
        while (elapsed < limitMs) {
            // The seconds left start at the whole rest and end at 1, never 0.
            const int left = static_cast<int>((totalMs - elapsed - 1) / 1000u) + 1;
            if (m_pConsole) {
                m_pConsole->SetLine(CControllerConsole::LINE_PROMPT, label, false);
                m_pConsole->SetLine(CControllerConsole::LINE_ENTRY, CountdownText(left, width),
                                    false);
                const int key = m_pConsole->GetKey();
                if (key == KEY_ESCAPE) {
                    // The time in a declined cancel question is no part of the wait.
                    waited.Suspend();
                    const int answer = m_pConsole->ConfirmCancelOperation(operation);
                    waited.Resume();
                    if (answer == KEY_ENTER) {
                        CancelSequence(*this);
                        return false;
                    }
                } else if (key != KEY_NONE) {
                    m_pConsole->Beep(1);
                }
            }
            // The time is read again after the display and key work, so that the sleep is cut to
            // what is really left: at 950 of 1000 ms it lasts 50 ms instead of 200. The early exit
            // also keeps the subtraction in the sleep from wrapping.
            elapsed = waited.Elapsed().Msec();
            if (elapsed >= limitMs) break;
            CTimer::SleepFor(std::min(0.2, static_cast<double>(limitMs - elapsed) / 1000.0));
            elapsed = waited.Elapsed().Msec();
        }
        // The step after a wait judges the module's readings after it: an elevator step that
        // saw the movement it stopped before the wait still reported would take it as under way
        // and leave the elevator standing, and a recording would take a pressure from before the
        // wait. On a busy machine (or a fast clock) the chain can be a round behind the clock,
        // so the wait ends once a refresh has come since it began. A module that does not answer
        // is the chain's to report; a round is bounded in real time all the same.
        if (m_pControl && before != 0) {
            const auto since = std::chrono::steady_clock::now();
            constexpr auto kLongestRound = std::chrono::seconds(5);
            while (m_pControl->StatusRefreshes() == before && m_pControl->ModuleAnswers() &&
                   std::chrono::steady_clock::now() - since < kLongestRound)
                CTimer::SleepFor(0.05);
        }
    }
    // A chunk of 0 (or less) never uses time up.
    if (chunk > 0) remaining = chunk > remaining ? 0 : remaining - chunk;
    return true;
}

void CAnalyzer::SetAllValves(EValveState s1, EValveState s2, EValveState s3, EValveState s4,
                             EValveState s5, EValveState s6, EValveState s7, EValveState s8,
                             EValveState s9, EValveState s10) {
    // The control object takes eight states as one array, and the last two go out one by one.
    // Their enum names count from zero, so the ninth argument belongs to eSpare8 and the tenth to
    // eSpare9.
    const EValveState first[8] = {s1, s2, s3, s4, s5, s6, s7, s8};
    m_pControl->SetAllValves(first);
    m_pControl->SetValveState(CComManualTypes::eSpare8, s9);
    m_pControl->SetValveState(CComManualTypes::eSpare9, s10);
}

double CAnalyzer::ReadPressure(const STransducerId& id) {
    // The one place that gives the transducer ids their meaning. 0 to 3 are the normal readings
    // and 4 to 7 the gold ones, in a different order: the gold reservoir differential is last. Id
    // 3 returns a quantity adsorbed and not a pressure, which is why the result builders treat it
    // apart. Id 0 has no case of its own and is served by the default, as is an unknown id.
    switch (id.id) {
        case 1:
            return GetPortDifferentialPressure().Value();
        case 2:
            return GetPoPressure(false).Value();
        case 3:
            return m_pControl->GetQuantityAdsorbed(nullptr, nullptr, false);
        case 4:
            return m_pControl->GetSamplePressureGold();
        case 5:
            return m_pControl->GetBalancePressureGold();
        case 6:
            return m_pControl->GetPoPortPressureGold();
        case 7:
            return m_pControl->GetReservoirDifferentialPressureGold();
        default:
            return GetSamplePressure(false).Value();
    }
}

// The tests call this with newFile true and no results before their first step, so that a page
// exists from the start, and with false once results are there. The page is written on every call;
// what follows the task check is for the end report.
void CAnalyzer::ReportDiagnostic(const CCollectedDiagnostics& results, bool newFile) {
    CDiagnosticReport report(results);
    std::ostringstream page;
    report.Print(page, false);
    std::string text = page.str();
    PrintHTMLReport(newFile, &text, Text(4500));
    // Only the end of a test (task 5) sends the report anywhere.
    if (m_cRunStatus.Task() != CRunStatus::eDiagnostic) return;
    const SRunSetup& g = SRunSetup::Current();
    // Has to come before the serial version, which reuses the same string: the printer gets the
    // text of the page, the line gets its own rendering of the report.
    if (g.eReportPrinter == Choice::kYes) Print(&text);
    if (g.eReportTransmit == Choice::kYes) {
        std::ostringstream serial;
        report.SendSerialTransmission(serial);
        text = serial.str();
        Transmit(false, &text);
    }
    if (g.eReportMail == Choice::kYes) SendEMailReport();
}

namespace {
// The end of a completed test: task 5 so that the report goes out and the reload includes the
// warm-up, then idle.
void FinishTest(CAnalyzer& a, const CCollectedDiagnostics& results) {
    // The order matters. ReportDiagnostic returns after writing the page unless the task is
    // already eDiagnostic, so a later SetTask would keep the report from the printer, the line and
    // the mail.
    a.RunStatus().SetTask(CRunStatus::eDiagnostic);
    a.ReportDiagnostic(results, false);
    a.ReturnToReload();
    a.RunStatus().SetOperation(kIdle);
}

// The end of a test whose measurements are evaluated: the page gets the results at once, so that
// it shows them while the completion prompt waits for the operator; then the closing steps (the
// prompt and the end state), and only when they ran to their end the end report, which also goes
// to the printer, the line and the mail.
bool CloseTest(CAnalyzer& a, NNamedValues::EValue title, const CCollectedDiagnostics& results,
               CStepList& closing) {
    // At this point the task has not yet been set by FinishTest. If the closing steps fail,
    // RunDiagnostic has already reloaded and gone idle, so false can be returned without further
    // work, and the page written here keeps the results.
    a.ReportDiagnostic(results, false);
    if (!a.RunDiagnostic(title, closing.Steps())) return false;
    FinishTest(a, results);
    return true;
}
}  // namespace

// ---- zero test ----------------------------------------------------------------------------------

bool CAnalyzer::StartDiagnosticZeroTest() {
    constexpr int kOperation = 4507;
    CTimeTimer stopwatch;
    stopwatch.Reset();
    auto results = std::make_unique<CCollectedDiagnostics>(GetSerialNumber(), V(4512));
    std::vector<CTransducerData> z1;
    // The zero test records the gold transducers, ids 4 to 7, so the indices mean sample, balance,
    // Po and reservoir differential. The vector is declared before the step list and is therefore
    // destroyed after it, which keeps it alive for the recording step that refers to it.
    InitArrayWithAllTranducers(this, &stopwatch, z1, true);
    m_cRunStatus.SetOperation(kOperation);
    ReportDiagnostic(*results, true);

    const CDiagnosticStepFactory f(this);
    CStepList list;
    AddSafeState(list, f);
    list.Add(f.Wait(T(kWait), 3, 0));
    list.Add(f.Acknowledge(T(4580)));
    list.Add(f.Acknowledge(Word(4560), Minutes(60)));
    list.Add(f.Valve(25));
    list.Add(f.Wait(T(kEvacuate), 240, 0));
    list.Add(f.Valve(249));
    // Together with the 240 seconds before, this makes 3360 seconds or 56 minutes of evacuation,
    // most of the 60 minutes that the operator was told.
    list.Add(f.Wait(T(kEvacuate), 3120, 0));
    // Stability is watched on id 0, the normal sample reading, although the recording that follows
    // takes the gold transducers.
    list.Add(f.Stabilize(STransducerId{0}, 0.001, 240, 1, 11));
    list.Add(f.Record(z1));
    list.Add(f.Valve(249));
    if (!RunDiagnostic(V(kOperation), list.Steps())) return false;

    // Sample, reservoir differential, balance and Po: the order the report has always had.
    bool first = true;
    for (size_t member : {0u, 3u, 1u, 2u}) {
        const double value = z1[member].Max();
        // Only the first row carries the heading; the others pass an empty one. A reading of 60
        // mmHg stays under the fail limit of 100 but lies outside the investigate range of -3 to
        // 50. The fail criterion looks at the maximum alone, so its minimum is just filled with
        // the same number.
        results->Add(first ? Word(4528) : std::string(), z1[member].Name(), Word(4533),
                     DDiagPressureMM(value, 100.0, 100.0, 3), CriteriaAboveMax,
                     DDiagPressureMM(value, -3.0, 50.0, 3), CriteriaOutOfRange);
        first = false;
    }
    // Kept apart from the measuring steps so that the results can be published before the
    // completion prompt. The prompt also comes before the safe state, so the valves stay at the
    // last measuring mask, 249, until the operator confirms.
    CStepList closing;
    closing.Add(f.Acknowledge(T(kDiagnosticComplete)));
    AddSafeState(closing, f);
    closing.Add(f.Valve(768));
    return CloseTest(*this, V(kOperation), *results, closing);
}

// ---- system check -------------------------------------------------------------------------------

bool CAnalyzer::StartDiagnosticSystemCheck() {
    constexpr int kOperation = 4506;
    CTimeTimer stopwatch;
    stopwatch.Reset();
    auto results = std::make_unique<CCollectedDiagnostics>(GetSerialNumber(), V(4511));
    // The steps record into these vectors, so they are declared before the step list and destroyed
    // after it. A vector that is given to two Record steps collects both readings, and its slope,
    // range, minimum or maximum then spans the steps between them.
    std::vector<CTransducerData> sc1, sc2, sc3, sc4, sc5, sc6, sc7;
    for (auto* s : {&sc1, &sc2, &sc3, &sc5, &sc6, &sc7})
        InitArrayWithAllTranducers(this, &stopwatch, *s, false);
    // Filled by hand because only the sample pressure and the port differential are evaluated
    // while the servo holds its upper pressure; the other two transducers would add unused
    // readings.
    sc4.emplace_back(STransducerId{0}, this, &stopwatch);
    sc4.emplace_back(STransducerId{1}, this, &stopwatch);
    std::vector<EElevatorState> el1, el2, el3;
    m_cRunStatus.SetOperation(kOperation);
    ReportDiagnostic(*results, true);

    const CDiagnosticStepFactory f(this);
    const STransducerId sample{0};
    CStepList list;
    AddSafeState(list, f);                                                      // 1-3
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 4
    list.Add(f.Acknowledge(T(4576)));                                           // 5
    list.Add(f.Acknowledge(T(4577)));                                           // 6
    list.Add(f.Acknowledge(Word(4560), Minutes(10)));                           // 7
    list.Add(f.Valve(338));                                                     // 8
    list.Add(f.WaitForPressure(sample, CCondPress::eAtOrAbove, 700.0, 6, 1));   // 9
    list.Add(f.Wait(T(kWait), 4, 0));                                           // 10
    list.Add(f.Valve(0));                                                       // 11
    list.Add(f.Valve(185));                                                     // 12
    list.Add(f.Wait(T(kWait), 20, 0));                                          // 13
    list.Add(f.Acknowledge(T(4578)));                                           // 14
    list.Add(f.Valve(208));                                                     // 15
    list.Add(f.Wait(T(kWait), 10, 0));                                          // 16
    list.Add(f.Acknowledge(T(4579)));                                           // 17
    // First of two readings for the evacuation rate; the second follows after the 20 seconds of
    // evacuation. Steps put between them would lengthen the time and change the rate: 760 mmHg
    // lost over the 23 seconds of waits is about -1983 mmHg/min, just inside the accepted -2000 to
    // -1500.
    list.Add(f.Record(sc1));                                                    // 18
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 19
    list.Add(f.Valve(121));                                                     // 20
    list.Add(f.Wait(T(kEvacuate), 20, 0));                                      // 21
    list.Add(f.Record(sc1));                                                    // 22
    // The start point of the filling rate, taken while the sample is still evacuated; the end
    // point is step 37. The fixed waits between the two make 15 seconds. A rise of 760 mmHg
    // reaches the required 2000 mmHg/min only if it takes no more than 22.8 seconds, so longer
    // waits here would make a good filling fail.
    list.Add(f.Record(sc2));                                                    // 23
    AddSafeState(list, f);                                                      // 24-26
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 27
    list.Add(f.Valve(258));                                                     // 28
    list.Add(f.Wait(T(kStabilize), 6, 0));                                      // 29
    list.Add(f.Valve(0));                                                       // 30
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 31
    // A single reading with the valves closed again. Its maximum is therefore that reading, and
    // the rows for it check how near to zero the transducers come.
    list.Add(f.Record(sc3));                                                    // 32
    list.Add(f.Valve(338));                                                     // 33
    list.Add(f.WaitForPressure(sample, CCondPress::eAtOrAbove, 760.0, 10, 1));  // 34
    list.Add(f.Valve(0));                                                       // 35
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 36
    list.Add(f.Record(sc2));                                                    // 37
    list.Add(f.Valve(97));                                                      // 38
    list.Add(f.Wait(T(kEvacuate), 20, 0));                                      // 39
    list.Add(f.Valve(0));                                                       // 40
    list.Add(f.RampSampleServo(true, 200.0, 10.0, 60, 1, 1.0));                 // 41
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 42
    // Taken with the sample servo at its 200 mmHg target and the balance servo still off. Step 49
    // repeats it with the balance servo on, so the range of the port differential shows how far
    // that servo moves it.
    list.Add(f.Record(sc4));                                                    // 43
    list.Add(f.Valve(24));                                                      // 44
    list.Add(f.Wait(T(kStabilize), 10, 0));                                     // 45
    list.Add(f.Valve(0));                                                       // 46
    list.Add(f.SetBalanceServo(true, 0.0));                                     // 47
    list.Add(f.Wait(T(kStabilize), 30, 0));                                     // 48
    list.Add(f.Record(sc4));                                                    // 49
    list.Add(f.SetBalanceServo(false, 0.0));                                    // 50
    list.Add(f.SetSampleServo(false, true, 0.0));                               // 51
    list.Add(f.Valve(25));                                                      // 52
    list.Add(f.Wait(T(kEvacuate), 60, 0));                                      // 53
    list.Add(f.RampSampleServo(false, 10.0, 10.0, 60, 1, 1.0));                 // 54
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 55
    // The counterpart of steps 43 and 49 at the low target of 10 mmHg: again one reading before
    // and one after the balance servo is switched on.
    list.Add(f.Record(sc5));                                                    // 56
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 57
    list.Add(f.SetBalanceServo(true, 0.0));                                     // 58
    list.Add(f.Wait(T(kEvacuate), 30, 0));                                      // 59
    list.Add(f.Record(sc5));                                                    // 60
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 61
    list.Add(f.SetBalanceServo(false, 0.0));                                    // 62
    list.Add(f.SetSampleServo(false, true, 0.0));                               // 63
    list.Add(f.Valve(121));                                                     // 64
    list.Add(f.Wait(T(kEvacuate), 20, 0));                                      // 65
    list.Add(f.Record(sc6));                                                    // 66
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 67
    list.Add(f.Valve(68));                                                      // 68
    list.Add(f.Wait(T(kWait), 1, 0));                                           // 69
    list.Add(f.Valve(0));                                                       // 70
    list.Add(f.Wait(T(kWait), 8, 0));                                           // 71
    list.Add(f.Record(sc6));                                                    // 72
    // Three positions are tested. The elevator first rises for 5 seconds and is then lowered for
    // 90, so that even one which began at the bottom has to travel before el1 is read; then 10
    // seconds up and a stop give a position between the ends for el2; 78 seconds more should reach
    // the top for el3. The stops before a change of direction are followed by a wait.
    list.Add(f.Elevator(NDiagnostics::eRaise));                                 // 73
    list.Add(f.Wait(T(kWait), 5, 0));                                           // 74
    list.Add(f.Elevator(NDiagnostics::eStop));                                  // 75
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 76
    list.Add(f.Elevator(NDiagnostics::eLower));                                 // 77
    list.Add(f.Wait(T(kWait), 90, 0));                                          // 78
    list.Add(f.Record(el1));                                                    // 79
    list.Add(f.Elevator(NDiagnostics::eRaise));                                 // 80
    list.Add(f.Wait(T(kWait), 10, 0));                                          // 81
    list.Add(f.Elevator(NDiagnostics::eStop));                                  // 82
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 83
    list.Add(f.Record(el2));                                                    // 84
    list.Add(f.Elevator(NDiagnostics::eRaise));                                 // 85
    list.Add(f.Wait(T(kWait), 78, 0));                                          // 86
    list.Add(f.Record(el3));                                                    // 87
    list.Add(f.Valve(1));                                                       // 88
    list.Add(f.Wait(T(kEvacuate), 15, 0));                                      // 89
    // Start point for the Po rate, with step 93 as its end point. The 10 seconds between them set
    // the scale: the accepted -4000 to -3500 mmHg/min stands for a drop of about 667 to 583 mmHg.
    list.Add(f.Record(sc7));                                                    // 90
    list.Add(f.Valve(128));                                                     // 91
    list.Add(f.Wait(T(kStabilize), 10, 0));                                     // 92
    list.Add(f.Record(sc7));                                                    // 93
    list.Add(f.Valve(249));                                                     // 94
    list.Add(f.Wait(T(kWait), 3, 0));                                           // 95
    // When a step fails or the operator cancels, no row is evaluated, since a series could be
    // empty or hold only one of its two readings.
    if (!RunDiagnostic(V(kOperation), list.Steps())) return false;

    CCollectedDiagnostics& r = *results;
    const TFormattedValue<double> none = NoValue();
    // Slopes come in thousandths of a mmHg per minute and the limits below are in mmHg per minute.
    // It is for pressures only: the quantity rows use the slope as it is.
    auto rate = [](const CTransducerData& s) { return s.Slope() * 0.001; };
    // Codes the position so that it can be judged by numeric limits: 1 for down, 2 for up, 0 for
    // anything else, including an empty recording. Equal limits ask for exactly one code, so el1
    // must give 1, el2 must give 0 and el3 must give 2.
    auto elevatorCode = [](const std::vector<EElevatorState>& states) {
        if (states.empty()) return 0.0;
        return states.front() == eElevatorDown ? 1.0 : states.front() == eElevatorUp ? 2.0 : 0.0;
    };
    const std::string change = Word(4532), pressure = Word(4533), actual = Word(5601),
                      range = Word(5604), elevator = Word(4552);
    r.Add(Word(4520), sc1[0].Name(), change,
          DDiagPressureSlopeMM(rate(sc1[0]), -2000.0, -1500.0, 0), CriteriaOutOfRange, none,
          CriteriaNone);
    r.Add(sc1[1].Name(), change, DDiagPressureSlopeMM(rate(sc1[1]), -35.0, -20.0, 0),
          CriteriaOutOfRange, none, CriteriaNone);
    r.Add(sc1[3].Name(), change, DDiagQuantityAdsorbedSlope(sc1[3].Slope(), 60.0, 80.0, 0),
          CriteriaOutOfRange, none, CriteriaNone);
    // Rows use sc3 ahead of sc2 although sc2 was begun earlier: the report goes from evacuation
    // over the zero readings to filling.
    r.Add(Word(4521), sc3[0].Name(), pressure, DDiagPressureMM(sc3[0].Max(), -3.0, 20.0, 0),
          CriteriaOutOfRange, none, CriteriaNone);
    r.Add(sc3[1].Name(), pressure, DDiagPressureMM(sc3[1].Max(), -10.0, 8.0, 1), CriteriaOutOfRange,
          none, CriteriaNone);
    r.Add(sc3[3].Name(), actual, DDiagQuantityAdsorbed(sc3[3].Max(), -1.0, 1.0, 1),
          CriteriaOutOfRange, none, CriteriaNone);
    r.Add(Word(4522), sc2[0].Name(), change, DDiagPressureSlopeMM(rate(sc2[0]), 2000.0, 2000.0, 0),
          CriteriaBelowMin, none, CriteriaNone);
    r.Add(sc2[1].Name(), change, DDiagPressureSlopeMM(rate(sc2[1]), 20.0, 20.0, 0),
          CriteriaBelowMin, none, CriteriaNone);
    r.Add(sc2[3].Name(), change, DDiagQuantityAdsorbedSlope(sc2[3].Slope(), -100.0, -50.0, 0),
          CriteriaOutOfRange, none, CriteriaNone);
    // The limits 150 to 250 lie around the servo target of 200 mmHg. The minimum of the two
    // readings is judged, while the row below needs the spread between the same two: at least 8
    // mmHg of movement in the port differential.
    r.Add(Word(4523), sc4[0].Name(), pressure, DDiagPressureMM(sc4[0].Min(), 150.0, 250.0, 0),
          CriteriaOutOfRange, none, CriteriaNone);
    r.Add(sc4[1].Name(), range, DDiagPressureMM(sc4[1].Range(), 8.0, 8.0, 1), CriteriaBelowMin,
          none, CriteriaNone);
    r.Add(Word(4524), sc5[0].Name(), pressure, DDiagPressureMM(sc5[0].Min(), -3.0, 60.0, 0),
          CriteriaOutOfRange, none, CriteriaNone);
    r.Add(sc5[1].Name(), range, DDiagPressureMM(sc5[1].Range(), 10.0, 10.0, 1), CriteriaBelowMin,
          none, CriteriaNone);
    // The maximum of the readings before and after valve mask 68: it is enough that one of them
    // reached 700 mmHg.
    r.Add(Word(4525), sc6[0].Name(), pressure, DDiagPressureMM(sc6[0].Max(), 700.0, 700.0, 0),
          CriteriaBelowMin, none, CriteriaNone);
    r.Add(Word(4526), elevator, actual, PlainDiagnosticValue(elevatorCode(el1), 1.0, 1.0, 1, 0, ""),
          CriteriaOutOfRange, none, CriteriaNone);
    r.Add(elevator, actual, PlainDiagnosticValue(elevatorCode(el2), 0.0, 0.0, 1, 0, ""),
          CriteriaOutOfRange, none, CriteriaNone);
    r.Add(elevator, actual, PlainDiagnosticValue(elevatorCode(el3), 2.0, 2.0, 1, 0, ""),
          CriteriaOutOfRange, none, CriteriaNone);
    r.Add(Word(4527), sc7[2].Name(), change,
          DDiagPressureSlopeMM(rate(sc7[2]), -4000.0, -3500.0, 0), CriteriaOutOfRange, none,
          CriteriaNone);
    CStepList closing;
    closing.Add(f.Acknowledge(T(kDiagnosticComplete)));  // 96
    AddSafeState(closing, f);                            // 97-99
    closing.Add(f.Valve(768));                           // 100
    return CloseTest(*this, V(kOperation), r, closing);
}

// ---- gas line test ------------------------------------------------------------------------------

bool CAnalyzer::StartDiagnosticLineTest(NNamedValues::EValue line) {
    // An unknown line is refused before the stopwatch, the operation or the report is touched, so
    // a false from here leaves no trace. The parameter itself later serves as operation and as
    // title of the run, while title is for the results. The number in gas is added to the valve
    // masks, so one step list covers both lines.
    int title = 0, gas = 0;
    if (line == 4503) {
        title = 4508;
        gas = 2;  // adsorptive valve
    } else if (line == 4504) {
        title = 4509;
        gas = 4;  // helium valve
    } else {
        return false;
    }
    CTimeTimer stopwatch;
    stopwatch.Reset();
    auto results = std::make_unique<CCollectedDiagnostics>(GetSerialNumber(), V(title));
    std::vector<CTransducerData> l1, l2, l3, l4;
    for (auto* s : {&l1, &l2, &l3, &l4}) InitArrayWithAllTranducers(this, &stopwatch, *s, false);
    m_cRunStatus.SetOperation(line);
    ReportDiagnostic(*results, true);

    const CDiagnosticStepFactory f(this);
    const CDiagnosticConditionFactory c(this);
    const STransducerId sample{0};
    // One cleaning cycle per pass: the line open to vacuum, then closed on the manifold; six
    // passes in all (the stability condition cannot judge before its window is full).
    auto cleaning = [&](int waitS, double rate) {
        COperCondRepeatGroup* g = f.Repeat(false);
        // Owns the group while it is filled, because creating a step or a condition may throw. It
        // is released only for the return, and list.Add takes ownership again at once.
        std::unique_ptr<IDiagnosticOp> owned(g);
        // With gas at 2 the cycle switches between masks 99 and 66, with gas at 4 between 101 and
        // 68. The stability condition needs the second state, where the line is shut off from
        // vacuum and a leak can show as a rise. The group ends on that mask, which the recording
        // after it relies on.
        g->AddOper(f.Valve(gas + 97));
        g->AddOper(f.Wait(T(kWait), waitS, 0));
        g->AddOper(f.Valve(gas + 64));
        g->AddCond(c.Stable(sample, rate, 445, 12, 37));
        g->AddCond(c.Count(5));
        return owned.release();
    };
    CStepList list;
    list.Add(f.Acknowledge(T(4568)));                            // 1
    list.Add(f.Acknowledge(Word(4560), MinutesRange(56, 148)));  // 2
    list.Add(f.Acknowledge(Word(4614), ""));                     // 3
    list.Add(f.Acknowledge(Word(4561), MinutesRange(26, 76)));   // 4
    AddSafeState(list, f);                                       // 5-7
    list.Add(f.Wait(T(kWait), 3, 0));                            // 8
    list.Add(f.Valve(121));                                      // 9
    list.Add(f.Wait(T(kEvacuate), 60, 0));                       // 10
    list.Add(f.Valve(gas + 1));                                  // 11
    list.Add(f.Wait(T(4562), 120, 0));                           // 12
    // The line is first pumped with mask gas + 1 alone and joins the evacuation of the rest only
    // now.
    list.Add(f.Valve(gas + 97));                                 // 13
    list.Add(f.Wait(T(kEvacuate), 120, 0));                      // 14
    // The first cleaning waits longer per pass than the second and is content with a coarser rate,
    // 300 seconds and 0.08 against 180 and 0.06.
    list.Add(cleaning(300, 0.08));                               // 15
    list.Add(f.Wait(T(kStabilize), 60, 0));                      // 16
    // Recorded in the state that the cleaning group left behind, mask gas + 64; there is no valve
    // step in between. The same holds for l2 below.
    list.Add(f.Record(l1, 420, 1));                              // 17
    list.Add(f.Wait(T(kWait), 1, 0));                            // 18
    list.Add(f.Valve(gas + 97));                                 // 19
    list.Add(f.Acknowledge(T(4565)));                            // 20
    list.Add(f.Acknowledge(Word(4561), MinutesRange(26, 68)));   // 21
    list.Add(cleaning(180, 0.06));                               // 22
    list.Add(f.Wait(T(kStabilize), 60, 0));                      // 23
    list.Add(f.Record(l2, 420, 1));                              // 24
    list.Add(f.Wait(T(kWait), 1, 0));                            // 25
    // The recording mask without the gas valve. l3 therefore shows the rate of the manifold by
    // itself, as a figure to compare with the two line rates.
    list.Add(f.Valve(64));                                       // 26
    list.Add(f.Wait(T(kStabilize), 66, 0));                      // 27
    list.Add(f.Record(l3, 420, 1));                              // 28
    list.Add(f.Wait(T(kWait), 1, 0));                            // 29
    list.Add(f.Valve(97));                                       // 30
    list.Add(f.Wait(T(kWait), 3, 0));                            // 31
    list.Add(f.Acknowledge(T(4574)));                            // 32
    list.Add(f.Acknowledge(T(4573)));                            // 33
    list.Add(f.Acknowledge(T(4572)));                            // 34
    list.Add(f.Acknowledge(T(4575)));                            // 35
    list.Add(f.Acknowledge(T(4569)));                            // 36
    list.Add(f.Acknowledge(Word(4560), Minutes(5)));             // 37
    list.Add(f.Valve(gas + 24));                                 // 38
    list.Add(f.Wait(T(kStabilize), 60, 0));                      // 39
    list.Add(f.Valve(0));                                        // 40
    list.Add(f.RampSampleServo(true, 760.0, 3.0, 120, 1, 1.0));  // 41
    list.Add(f.Wait(T(kWait), 3, 0));                            // 42
    // Taken once, after the servo has ramped towards 760 mmHg on gas from the tested line. Its
    // minimum is this one reading and shows whether the line can deliver pressure.
    list.Add(f.Record(l4));                                      // 43
    list.Add(f.Valve(25));                                       // 44
    list.Add(f.Wait(T(kEvacuate), 60, 0));                       // 45
    list.Add(f.SetBalanceServo(true, 0.0));                      // 46
    list.Add(f.RampSampleServo(false, 200.0, 1.0, 60, 1, 1.0));  // 47
    list.Add(f.Valve(249));                                      // 48
    list.Add(f.Wait(T(kWait), 1, 0));                            // 49
    list.Add(f.Valve(0));                                        // 50
    list.Add(f.Valve(26));                                       // 51
    list.Add(f.Wait(T(3420), 10, 0));                            // 52
    list.Add(f.Valve(24));                                       // 53
    list.Add(f.Wait(T(kWait), 5, 0));                            // 54
    list.Add(f.Valve(0));                                        // 55
    list.Add(f.Wait(T(kWait), 1, 0));                            // 56
    list.Add(f.RampSampleServo(true, 760.0, 1.0, 60, 1, 1.0));   // 57
    list.Add(f.Wait(T(kWait), 2, 0));                            // 58
    list.Add(f.SetBalanceServo(true, 0.0));                      // 59
    list.Add(f.Wait(T(kWait), 20, 0));                           // 60
    list.Add(f.SetSampleServo(false, true, 0.0));                // 61
    list.Add(f.Wait(T(kWait), 3, 0));                            // 62
    list.Add(f.SetBalanceServo(false, 0.0));                     // 63
    list.Add(f.Wait(T(kWait), 3, 0));                            // 64
    list.Add(f.Valve(1));                                        // 65
    list.Add(f.Wait(T(kWait), 2, 0));                            // 66
    list.Add(f.Valve(25));                                       // 67
    list.Add(f.Wait(T(kWait), 2, 0));                            // 68
    list.Add(f.Valve(153));                                      // 69
    list.Add(f.Wait(T(kWait), 20, 0));                           // 70
    list.Add(f.Valve(0));                                        // 71
    list.Add(f.Wait(T(kWait), 1, 0));                            // 72
    // The list ends in the safe state, so the valves are closed and the servos off while the
    // results are evaluated and the operator is asked.
    AddSafeState(list, f);                                       // 73-75
    if (!RunDiagnostic(line, list.Steps())) return false;

    CCollectedDiagnostics& r = *results;
    const TFormattedValue<double> none = NoValue();
    // The line rates are judged as measured; the manifold rate from l3 is not subtracted but only
    // reported in the two unjudged rows at the end. The first three rows must stay first and in
    // this order, since the verdict loop below picks them by index.
    r.Add(Word(4513), l1[0].Name(), Word(4530),
          DDiagPressureSlopeUM(l1[0].Slope(), 100.0, 100.0, 0), CriteriaAboveMax, none,
          CriteriaNone);
    r.Add(Word(4514), l2[0].Name(), Word(4530),
          DDiagPressureSlopeUM(l2[0].Slope(), 100.0, 100.0, 0), CriteriaAboveMax, none,
          CriteriaNone);
    r.Add(Word(4515), l4[0].Name(), Word(4533), DDiagPressureMM(l4[0].Min(), 700.0, 0.0, 0),
          CriteriaBelowMin, none, CriteriaNone);
    r.Add(NDiagnostics::OutgasRate(Word(4540)), l3[0].Name(), Word(4531),
          DDiagPressureSlopeUM(l3[0].Slope(), 0.0, 0.0, 0), CriteriaNone, none, CriteriaNone);
    r.Add(l3[1].Name(), Word(4531), DDiagPressureSlopeUM(l3[1].Slope(), 0.0, 0.0, 0), CriteriaNone,
          none, CriteriaNone);
    // The file gets the results now; the printer, the line and the mail only after the operator
    // has seen the verdict.
    ReportDiagnostic(r, false);

    bool failed = false;
    const int shortNames[3] = {4516, 4517, 4518};
    // Goes by position: results 0, 1 and 2 are the two leak rows and the pressure row, matched by
    // the three short names. A row inserted ahead of them would be announced under the wrong name.
    // Only a failed result queues a message; the status investigate does not.
    for (size_t i = 0; i < 3; ++i) {
        const SDiagnosticResult& res = *r.Results()[i];
        if (res.status != NDiagnostics::eFail) continue;
        failed = true;
        CMessageQueue::Instance().Add(CMessageQueue::eResults,
                                      NDiagnostics::VerdictMessage(Word(shortNames[i]), res));
    }
    CStepList closing;
    // One failed result is enough to change the closing text.
    closing.Add(f.Acknowledge(T(failed ? 4559 : kDiagnosticComplete)));
    AddSafeState(closing, f);
    const bool ok = RunDiagnostic(line, closing.Steps());
    // CloseTest is not used because the page has to be written before the verdict messages are
    // queued and the closing text is chosen. On failure RunDiagnostic has already done the reload
    // and the idle state.
    if (ok) FinishTest(*this, r);
    return ok;
}

// ---- system leak test ---------------------------------------------------------------------------

namespace {
// The limits of a judged rate: fail and investigate maxima and minima and their kinds.
struct SLimits {
    // The criteria decide which of the four numbers count. In the balance set below the
    // investigate maximum of 0.0 has no effect, since that criterion looks only at the minimum:
    // -10 lies within the fail range of -14.001 to 0.301 but below -9.001, so it is worth a look
    // without being a failure.
    double failMax, investigateMax, failMin, investigateMin;
    EDiagnosticCriteria failCriteria, investigateCriteria;
};
// For rates that are bad only when high. Both criteria look at the maximum, so the zero minima do
// not make a negative difference fail.
SLimits Above(double fail, double investigate) {
    return {fail, investigate, 0.0, 0.0, CriteriaAboveMax, CriteriaAboveMax};
}
// The balance-port rows: bad far either side, worth a look well below zero.
const SLimits kBalance{0.301, 0.0, -14.001, -9.001, CriteriaOutOfRange, CriteriaBelowMin};

// The vacuum level of the initial evacuation is a pressure in mmHg; its value type and limits
// are in thousandths of a mmHg.
double VacuumLevelUm(const CTransducerData& r1Sample) {
    // A maximum of 0.05 mmHg becomes 50, which is under the fail limit of 70.1 and over the
    // investigate limit of 30.1.
    return r1Sample.Max() * 1000.0;
}
}  // namespace

bool CAnalyzer::StartDiagnosticSystemLeakTest() {
    constexpr int kOperation = 4505;
    CTimeTimer stopwatch;
    stopwatch.Reset();
    auto results = std::make_unique<CCollectedDiagnostics>(GetSerialNumber(), V(4510));
    m_cRunStatus.SetOperation(kOperation);
    ReportDiagnostic(*results, true);
    // R[1] to R[29]; all exist, empty, before the run, and never move while steps refer to them.
    std::array<std::vector<CTransducerData>, 30> R;
    // Index 0 stays empty so that the numbers in the code match R1 to R29. The steps keep
    // referring to these vectors, which is why a fixed array is used and why it is declared ahead
    // of the two lists.
    for (size_t n = 1; n < R.size(); ++n) InitArrayWithAllTranducers(this, &stopwatch, R[n], false);

    const CDiagnosticStepFactory f(this);
    const CDiagnosticConditionFactory c(this);
    // The measuring steps, then the closing steps from the completion prompt on: the results
    // are evaluated and published between the two.
    CStepList list, closing;
    // The short helpers below add to whichever list this points at, so the same notation serves
    // both parts of the test. Where code adds to list by name it must stand before the switch to
    // closing; after it, steps go through this pointer.
    CStepList* into = &list;
    auto v = [&](int mask) { into->Add(f.Valve(mask)); };
    auto w = [&](int label, int seconds) { into->Add(f.Wait(T(label), seconds, 0)); };
    auto rec = [&](int n) { into->Add(f.Record(R[static_cast<size_t>(n)], 900, 1)); };
    auto ack = [&](int text) { into->Add(f.Acknowledge(T(text))); };
    auto ack2 = [&](int text, int minutes) {
        into->Add(f.Acknowledge(Word(text), Minutes(minutes)));
    };
    // Two series recorded in the same seconds, the first-named first.
    auto recBoth = [&](int a, int b) {
        // Two ordinary recordings one after the other would see different stretches of time. Here
        // both are plain Record steps inside one repeating group, and the group's wait condition
        // of 900 takes the place of the duration that rec gives to a single series.
        COperCondRepeatGroup* g = f.Repeat(false);
        std::unique_ptr<IDiagnosticOp> owned(g);
        g->AddOper(f.Record(R[static_cast<size_t>(a)]));
        g->AddOper(f.Record(R[static_cast<size_t>(b)]));
        g->AddCond(c.Wait(T(4563), 900, 1));
        into->Add(owned.release());
    };

    // Phase 1: safe state and the operator's preparations.
    AddSafeState(list, f);
    w(kWait, 3);
    ack(4567);
    ack(4580);
    ack2(4560, 500);
    ack2(4561, 440);
    w(kWait, 1);
    // Phase 2: initial evacuation, evacuation pulses through the helium line, vacuum level (R1).
    v(249);
    w(kEvacuate, 21);
    v(0);
    w(kWait, 2);
    {
        COperCondRepeatGroup* g = f.Repeat(false);
        std::unique_ptr<IDiagnosticOp> owned(g);
        // Alternates between mask 253 and mask 248, in which the bits 4 and 1 are off; a stable
        // sample pressure or the count ends the pulses.
        g->AddOper(f.Valve(253));
        g->AddCond(c.Stable(STransducerId{0}, 0.01, 900, 4, 99));
        g->AddOper(f.Valve(248));
        g->AddOper(f.Wait(T(kWait), 1, 0));
        g->AddCond(c.Count(5));
        list.Add(owned.release());
    }
    w(kWait, 2);
    // Has no base to compare with: only the maximum of the sample pressure is used, as the vacuum
    // level.
    list.Add(f.Record(R[1], 4, 1));
    w(kWait, 2);
    // Phase 3: sample and balance ports (R2).
    v(153);
    w(kEvacuate, 30);
    // R2 is judged by itself and is also the base that is taken off the sample slope of R4, so a
    // change in this phase moves two results.
    rec(2);
    // Phase 4: manifold with the sample port (R3, R4).
    v(153);
    w(kEvacuate, 1);
    v(1);
    v(64);
    w(kStabilize, 90);
    // One stretch of time gives both series. R4 is set against R2, and R3 is the base for R5, so
    // the two roles have their own data although the valves stand the same.
    recBoth(3, 4);
    // Phase 5: balance port (R5).
    v(64);
    v(65);
    w(kEvacuate, 60);
    v(0);
    v(96);
    w(kStabilize, 90);
    // Differs from R3 by mask 96 in place of 64. The slope of R3 is taken off, which leaves the
    // part that bit 32 has added.
    rec(5);
    // Phase 6: Po port (R6, R7).
    v(96);
    v(0);
    w(kWait, 1);
    v(129);
    w(kEvacuate, 1);
    v(129);
    w(kEvacuate, 60);
    v(192);
    w(kStabilize, 40);
    rec(6);
    v(192);
    v(64);
    w(kStabilize, 40);
    // Taken right after R6 with mask 64 in place of 192, so R6 less R7 leaves what the Po port
    // contributes. The base comes second here, unlike in the phases where it is recorded first.
    rec(7);
    // Phase 7: sample reservoir (R8, R9).
    v(80);
    v(81);
    w(kStabilize, 60);
    v(64);
    w(kStabilize, 180);
    rec(8);
    v(80);
    v(64);
    w(kStabilize, 60);
    // R8 and R9 are both recorded at mask 64, the first after the longer stay. R8 less R9 is
    // judged, and R9 also has a row of its own with wider limits.
    rec(9);
    // Phase 8: balance reservoir (R10, R11).
    v(64);
    v(65);
    w(kEvacuate, 60);
    v(72);
    w(kStabilize, 180);
    rec(10);
    v(72);
    v(64);
    w(kStabilize, 40);
    // R10 and R11 are each judged alone; no difference is formed between them.
    rec(11);
    // Phase 9: long evacuation.
    v(48);
    v(249);
    w(kEvacuate, 900);
    v(0);
    // Phase 10: closed port valves without and with adsorptive in the manifold (R12-R15).
    v(0);
    w(kStabilize, 40);
    // The base for the three port valve leaks: all valves are closed and no adsorptive is in the
    // manifold. R12 serves the sample and balance rows and is also judged itself; R13 serves the
    // Po row.
    recBoth(12, 13);
    v(0);
    v(2);
    w(kStabilize, 40);
    // The same closed ports, now with mask 2 letting adsorptive into the manifold. What the slopes
    // gain over R12 and R13 has come through the valves. R15 is also used for the sample pressure,
    // judged without a base.
    recBoth(14, 15);
    // Phase 11: valves 4-s and 4-b under servo pressure (R16, R17).
    v(2);
    list.Add(f.SetBalanceServo(false, 0.0));
    w(kWait, 8);
    // The waits around the servo commands let each change settle before the next one and before
    // the recording.
    list.Add(f.SetSampleServo(true, true, 888.0));
    w(kWait, 8);
    v(2);
    w(kStabilize, 120);
    rec(16);
    v(2);
    list.Add(f.RampSampleServo(false, 888.0, 50.0, 30, 1, 1.0));
    w(kWait, 8);
    list.Add(f.SetBalanceServo(true, -9.0));
    v(2);
    w(kStabilize, 120);
    // Only the port differential of R17 is judged, against that of R12 from phase 10, well before
    // the servos were used.
    rec(17);
    // Phase 12: servos off (R18).
    v(2);
    list.Add(f.SetBalanceServo(false, 0.0));
    w(kWait, 8);
    list.Add(f.SetSampleServo(false, true, 0.0));
    w(kWait, 8);
    v(2);
    w(kStabilize, 40);
    // The base for R19, taken with the servos off so that the difference does not contain their
    // action.
    rec(18);
    // Phase 13: sample servo (R19).
    v(2);
    v(18);
    w(kStabilize, 20);
    v(0);
    w(kWait, 1);
    v(1);
    w(kEvacuate, 60);
    v(1);
    w(kEvacuate, 40);
    // The 60 and 40 seconds at mask 1 come first, so the recording starts on an evacuated
    // manifold. R18 is subtracted from the sample slope.
    rec(19);
    // Phase 14: valve 4-s with the sample servo (R20).
    v(1);
    v(65);
    w(kEvacuate, 480);
    v(64);
    w(kStabilize, 40);
    rec(20);
    // Phase 15: evacuation and the balance-servo base (R21).
    v(64);
    v(0);
    v(16);
    w(kWait, 1);
    v(17);
    w(kEvacuate, 120);
    v(121);
    w(kEvacuate, 120);
    v(97);
    w(kEvacuate, 180);
    v(96);
    w(kStabilize, 11);
    v(0);
    w(kStabilize, 40);
    // The base for the balance servo, used through the port differential. The evacuation steps
    // before it remove the gas that the sample-servo phases brought in, which would otherwise
    // count as a leak in R22.
    rec(21);
    // Phase 16: balance-servo leak (R22).
    v(0);
    v(10);
    w(kStabilize, 20);
    v(2);
    w(kStabilize, 60);
    v(1);
    w(kEvacuate, 40);
    rec(22);
    // Phase 17: valve 4-b (R23).
    v(1);
    v(65);
    w(kEvacuate, 480);
    v(64);
    w(kStabilize, 40);
    rec(23);
    // Phase 18: helium gas line open (R24).
    v(64);
    v(8);
    w(kWait, 1);
    v(9);
    w(kEvacuate, 120);
    v(249);
    w(kEvacuate, 30);
    v(0);
    v(5);
    w(kEvacuate, 30);
    v(69);
    w(kEvacuate, 300);
    v(68);
    w(kStabilize, 40);
    // First of three recordings for the helium line, taken with the line open to the manifold. The
    // summary forms the outgas rate as R24 less R26 and the leak rate as R26 less R25. With slopes
    // of 12, 5 and 4 that gives 7 for outgassing and 1 for the leak.
    rec(24);
    // Phase 19: helium gas line base (R25).
    v(68);
    v(65);
    w(kEvacuate, 180);
    v(64);
    w(kStabilize, 40);
    rec(25);
    // Phase 20: helium gas line leak (R26).
    v(64);
    v(0);
    v(6);
    w(kStabilize, 15);
    v(1);
    w(kStabilize, 11);
    v(33);
    w(kEvacuate, 240);
    v(64);
    w(kStabilize, 40);
    // Used twice: as base for the outgassing and as measured value for the leak. A disturbance in
    // this recording therefore moves the two results in opposite directions.
    rec(26);
    // Phase 21: the operator shuts the adsorptive supply.
    v(0);
    v(5);
    w(kEvacuate, 60);
    v(0);
    v(249);
    // The line has been evacuated and mask 249 is set before the operator is asked, so the system
    // keeps this state however long the answer takes.
    ack(4566);
    ack2(4561, 35);
    // Phase 22: adsorptive gas line open (R27).
    v(0);
    w(kStabilize, 11);
    v(3);
    w(kEvacuate, 120);
    v(67);
    w(kEvacuate, 60);
    v(66);
    w(kStabilize, 40);
    // Starts the same three-way scheme for the adsorptive line: R27 less R29 is the outgas rate,
    // R29 less R28 the leak rate.
    rec(27);
    // Phase 23: adsorptive gas line base (R28).
    v(66);
    v(64);
    w(kWait, 2);
    v(65);
    w(kEvacuate, 60);
    v(64);
    w(kEvacuate, 40);
    rec(28);
    // Phase 24: adsorptive gas line leak (R29).
    v(64);
    v(249);
    // The second operator action falls between the base R28 and the leak recording R29, so their
    // difference shows what the changed supply adds. Mask 249 stands during the prompt, and 64 is
    // set again before the recording.
    ack(4570);
    ack2(4560, 20);
    v(64);
    w(kEvacuate, 60);
    v(64);
    w(kEvacuate, 40);
    rec(29);
    // Phase 25: final evacuation.
    v(64);
    v(1);
    w(kEvacuate, 5);
    v(129);
    w(kEvacuate, 5);
    v(249);
    w(kEvacuate, 60);
    v(0);
    v(0);
    v(253);
    w(kEvacuate, 60);
    v(5);
    w(kEvacuate, 120);
    w(kEvacuate, 5);
    v(249);
    ack(4571);
    // From here on the helpers fill the closing list. Everything before it runs and is evaluated
    // first; the completion prompt and the end state run after the results are on the page.
    into = &closing;
    ack(kDiagnosticComplete);
    // Phase 26: end state of valves and servos.
    v(0);
    into->Add(f.SetBalanceServo(false, 0.0));
    into->Add(f.SetSampleServo(false, true, 0.0));
    w(kWait, 1);
    v(0);
    v(26);
    w(kWait, 10);
    v(24);
    w(kWait, 5);
    v(0);
    into->Add(f.RampSampleServo(true, 760.0, 10.0, 60, 1, 1.0));
    w(kWait, 2);
    into->Add(f.SetBalanceServo(true, 0.0));
    w(kWait, 20);
    into->Add(f.SetBalanceServo(false, 0.0));
    w(kWait, 3);
    into->Add(f.SetSampleServo(false, true, 0.0));
    w(kWait, 3);
    v(1);
    w(kWait, 2);
    v(25);
    w(kWait, 2);
    v(154);
    w(kWait, 20);
    v(0);
    // The closing list has been built but not run at this point. If the measuring fails, its
    // destructor deletes the steps that were never executed.
    if (!RunDiagnostic(V(kOperation), list.Steps())) return false;

    CCollectedDiagnostics& r = *results;
    using namespace NDiagnostics;
    auto word = [](int id) { return Word(id); };
    // Empty names give the bare rate words for the quantity column; the same functions called with
    // a component name give the headings.
    const std::string outgas = OutgasRate(""), leak = LeakRate(""), base = word(4529);
    const std::string sys = word(4534), plus = " + ";
    // First the recording number, then the transducer index: S(14, 1) is the port differential of
    // R14.
    auto S = [&](int n, size_t k) -> const CTransducerData& {
        return R[static_cast<size_t>(n)][k];
    };

    // Summary: the vacuum level, then the judged rates.
    {
        const double um = VacuumLevelUm(S(1, 0));
        // The section title has no row of its own. It is put in front of the first row's heading,
        // parted from it by line breaks, so the first row of the summary and that of the detail
        // part must stay first.
        r.Add(word(5606) + "\n\n\n" + word(4519), S(1, 0).Name(), word(4533) + Paren(word(5603)),
              DDiagPressureUM(um, 70.1, 70.1, 1), CriteriaAboveMax,
              DDiagPressureUM(um, 30.1, 30.1, 1), CriteriaAboveMax);
    }
    // Takes heading before quantity, while LeakDiff for a series wants the quantity first; the
    // swap happens here. Both are strings, so a mix-up would compile.
    auto one = [&](const std::string& heading, const std::string& q, const CTransducerData& s,
                   const SLimits& l) {
        r.Add(LeakDiff(s, q, heading, l.failMax, l.investigateMax, l.failMin, l.investigateMin,
                       l.failCriteria, l.investigateCriteria));
    };
    // The second series is the base that is subtracted, so swapping a and b would turn the sign of
    // the rate.
    auto two = [&](const std::string& heading, const std::string& q, const CTransducerData& a,
                   const CTransducerData& b, const SLimits& l) {
        r.Add(LeakDiff(a, b, q, heading, l.failMax, l.investigateMax, l.failMin, l.investigateMin,
                       l.failCriteria, l.investigateCriteria));
    };
    one(OutgasRate(And(word(4535), word(4537))), outgas, S(2, 0), Above(14.1, 9.1));
    // An empty heading, as this row belongs to the ports named in the row above. The port
    // differential has limits on both sides because it can drift either way.
    one("", outgas, S(2, 1), kBalance);
    two(OutgasRate(word(4540) + plus + word(4535)), outgas, S(4, 0), S(2, 0), Above(14.1, 5.1));
    two(OutgasRate(word(4537) + plus + sys), outgas, S(5, 0), S(3, 0), Above(14.1, 9.1));
    two(OutgasRate(word(4539) + plus + sys), outgas, S(6, 0), S(7, 0), Above(14.1, 9.1));
    two(OutgasRate(word(4536)), outgas, S(8, 0), S(9, 0), Above(9.1, 5.1));
    one(OutgasRate(sys + plus + word(4536)), outgas, S(9, 0), Above(25.1, 11.1));
    one(OutgasRate(word(4538)), outgas, S(10, 0), Above(14.1, 9.1));
    one(OutgasRate(sys + plus + word(4538)), outgas, S(11, 0), Above(25.1, 11.1));
    one(OutgasRate(word(4535)), outgas, S(12, 0), Above(14.1, 9.1));
    one(OutgasRate(word(4535) + plus + word(4537)), outgas, S(12, 1), kBalance);
    two(LeakRate(word(4543)), leak, S(14, 0), S(12, 0), Above(14.1, 9.1));
    two(LeakRate(word(4542)), leak, S(14, 1), S(12, 1), kBalance);
    two(LeakRate(word(4541)), leak, S(15, 2), S(13, 2), Above(14.1, 9.1));
    one(LeakRate(word(4545)), leak, S(16, 0), Above(9.1, 5.1));
    two(LeakRate(word(4544)), leak, S(17, 1), S(12, 1), kBalance);
    two(LeakRate(word(4546)), leak, S(19, 0), S(18, 0), Above(14.1, 9.1));
    two(LeakRate(word(4547)), leak, S(22, 1), S(21, 1), kBalance);
    one(word(4545) + Paren(leak + ", " + word(4546)), leak, S(20, 0), Above(25.1, 11.1));
    one(word(4544) + Paren(leak + ", " + word(4547)), leak, S(23, 0), Above(25.1, 11.1));
    // The sample slope of R15 is judged twice under two headings with different limits. A rate of
    // 8.0 exceeds the fail limit of 7.1 here but stays below both limits, 14.1 and 9.1, of the
    // next row.
    one(And(word(4542), word(4543)) + Paren(leak + ", " + word(4541)), leak, S(15, 0),
        Above(7.1, 3.1));
    one(And(word(4544), word(4545)) + Paren(leak + ", " + word(4541)), leak, S(15, 0),
        Above(14.1, 9.1));
    two(OutgasRate(word(4550)), outgas, S(24, 0), S(26, 0), Above(20.1, 10.1));
    two(LeakRate(word(4550)), leak, S(26, 0), S(25, 0), Above(7.1, 2.1));
    two(OutgasRate(word(4548)), outgas, S(27, 0), S(29, 0), Above(20.1, 10.1));
    two(LeakRate(word(4548)), leak, S(29, 0), S(28, 0), Above(7.1, 2.1));

    // Detail: the vacuum level again, the outgas rates, and every component's figures.
    r.Add(word(5607) + "\n\n\n" + word(4519), S(1, 0).Name(), word(4533) + Paren(word(5603)),
          DDiagPressureUM(VacuumLevelUm(S(1, 0)), 0.0, 0.0, 1), CriteriaNone, NoValue(),
          CriteriaNone);
    {
        auto system = [&](int id) { return sys + Paren(outgas + ", " + word(id)); };
        // Holds pointers to the recordings, so no series is copied. The order follows the
        // components in the report, with R3 after R5 as the system figure that goes with it, and
        // not the order of recording.
        const std::vector<std::pair<const std::vector<CTransducerData>*, std::string>> outgasList{
            {&R[2], And(word(4535), word(4537))},
            {&R[4], And(word(4540), word(4535))},
            {&R[5], word(4537)},
            {&R[3], system(4537)},
            {&R[6], word(4539)},
            {&R[7], system(4539)},
            {&R[8], word(4536)},
            {&R[9], system(4536)},
            {&R[10], word(4538)},
            {&R[11], system(4538)}};
        for (const auto& [series, heading] : outgasList) {
            // The sample slope carries the heading and one decimal; the port differential follows
            // without a heading and with three, as its rates are far smaller.
            r.Add(Slope(series->at(0), outgas, heading, 1));
            r.Add(Slope(series->at(1), outgas, "", 3));
        }
    }
    // One block of the detail part: its heading, the word for the slope row, the recording number
    // in R and the transducer indices to list.
    struct SMember {
        std::string heading;
        std::string quantity;
        int series;
        std::vector<size_t> elements;
    };
    // Sample pressure and port differential, the pair that most blocks list. The blocks for the Po
    // valve name index 2 instead.
    const std::vector<size_t> ports{0, 1};
    const std::string leakWith = leak + ", ";
    const std::vector<SMember> members{
        {BaseRate(And(word(4535), word(4537))), base, 12, ports},
        {LeakRate(And(word(4535), word(4537))), leak, 14, ports},
        {BaseRate(word(4541)), base, 13, {2}},
        {LeakRate(word(4541)), leak, 15, {2}},
        {LeakRate(word(4545)), leak, 16, ports},
        {LeakRate(word(4544)), leak, 17, ports},
        {BaseRate(word(4546)), base, 18, ports},
        {LeakRate(word(4546)), leak, 19, ports},
        {word(4545) + Paren(leakWith + word(4546)), leak, 20, ports},
        {BaseRate(word(4547)), base, 21, ports},
        {LeakRate(word(4547)), leak, 22, ports},
        {word(4544) + Paren(leakWith + word(4547)), leak, 23, ports},
        {And(word(4542), word(4543)) + Paren(leakWith + word(4541)), leak, 15, ports},
        {And(word(4544), word(4545)) + Paren(leakWith + word(4541)), leak, 15, {0}},
        {OutgasRate(word(4550)), outgas, 24, ports},
        {BaseRate(word(4550)), base, 25, ports},
        {LeakRate(word(4550)), leak, 26, ports},
        {OutgasRate(word(4548)), outgas, 27, ports},
        {BaseRate(word(4548)), base, 28, ports},
        {LeakRate(word(4548)), leak, 29, ports}};
    const std::string pressure = word(4533);
    for (const SMember& m : members) {
        bool first = true;
        // Each transducer gives three rows: slope, minimum and maximum. Only the very first row of
        // a block shows its heading, so a block with both ports makes six rows under one heading.
        // The port differential, index 1, gets three decimals and the others one.
        for (size_t k : m.elements) {
            const int d = k == 1 ? 3 : 1;
            const CTransducerData& s = S(m.series, k);
            r.Add(Slope(s, m.quantity, first ? m.heading : std::string(), d));
            r.Add(Min(s, pressure, "", d));
            r.Add(Max(s, pressure, "", d));
            first = false;
        }
    }
    // Publishes the results, then runs the closing list; the end report goes out only if those
    // steps succeed.
    return CloseTest(*this, V(kOperation), r, closing);
}
