// The diagnostic steps, conditions, series and results.
#include "controller/service_diagnostics.h"

#include <algorithm>
#include <cmath>

#include "controller/analyzer.h"
#include "linklib/numlnfit.h"
#include "linklib/tmtimer.h"

namespace {
using NNamedValues::kCurrentLanguage;
using NNamedValues::Word;
// Servo targets are pressures of the sample servo's own range.
DPressure ServoPressure(double mmHg) {
    return DPressure(mmHg, -99.9, 1000.0);
}
}  // namespace

// ---- series -------------------------------------------------------------------------------------

void CTransducerData::Record() {
    // Elapsed milliseconds in minutes: the stopwatch's count times the double nearest 1/60000.
    const double minutes = static_cast<double>(m_pStopwatch->Elapsed().Msec()) * (1.0 / 60000.0);
    // The time is read before the pressure, so a point is stamped with the moment its reading was
    // asked for. A count of 90000 ms is stored as 1.5 minutes.
    m_aPoints.emplace_back(minutes, m_pAnalyzer->ReadPressure(m_sId));
}

double CTransducerData::Slope() const {
    // The fit is built anew from all the points on each call and nothing is kept, so the slope can
    // be asked for while the series is still being recorded.
    CNumLineFit fit(CNumLineFit::eGeneralLine);
    for (const auto& p : m_aPoints) fit.AddPoint(p.first, p.second);
    const double slope = fit.Slope();
    // A pressure that rises by 0.002 mmHg in a minute comes out as 2.0, while id 3 keeps the
    // fitted slope as it is. Limits compared with this value have to be in the same scale.
    return m_sId.id == 3 ? slope : slope * 1000.0;
}

// An empty series answers 0.0. Otherwise the search starts from the first reading and not from
// 0.0, so readings of 5, 3 and 4 give 3.
double CTransducerData::Min() const {
    if (m_aPoints.empty()) return 0.0;
    double v = m_aPoints.front().second;
    for (const auto& p : m_aPoints) v = std::min(v, p.second);
    return v;
}

// Starting from the first reading matters for a series wholly below zero: -2 and -1 give -1, where
// a start at 0.0 would give 0.
double CTransducerData::Max() const {
    if (m_aPoints.empty()) return 0.0;
    double v = m_aPoints.front().second;
    for (const auto& p : m_aPoints) v = std::max(v, p.second);
    return v;
}

// An empty series gives 0.0, because both ends then answer 0.0. Readings from -0.5 to 1.5 give
// 2.0.
double CTransducerData::Range() const {
    return std::fabs(Max() - Min());
}

// Ids 4 to 7 reuse the words of 0 to 3 with word 5605 behind them, so id 6 is word 4539 followed
// by word 5605. Both range tests come before the table is indexed, so an unknown or negative id
// never reaches it.
std::string TransducerName(int32_t id) {
    static const int kWords[4] = {4535, 4537, 4539, 4551};
    if (id >= 0 && id <= 3) return Word(kWords[id]);
    if (id >= 4 && id <= 7) return Word(kWords[id - 4]) + " " + Word(5605);
    return "--";
}

std::string CTransducerData::Name() const {
    return TransducerName(m_sId.id);
}

std::string CTransducerData::Label(const std::string& unit) const {
    return Name() + " (" + unit + ")";
}

// ---- criteria and results -----------------------------------------------------------------------

bool CheckCriteria(NDiagnostics::EDiagnosticCriteria kind, const TFormattedValue<double>& value) {
    // Compared in the displayed unit, unrounded; a value that is not a number meets nothing.
    const double f = value.CurrentFormat().dFactor;
    const double v = value.Value() * f;
    const double lo = value.Minimum() * f;
    const double hi = value.Maximum() * f;
    // The limits themselves count as in range. With limits 2 and 5, a value of 5 meets
    // CriteriaInRange but neither CriteriaAboveMax nor CriteriaOutOfRange. CriteriaNone and a
    // combination of several bits fall to the default and are not met.
    switch (kind) {
        case NDiagnostics::CriteriaBelowMin:
            return v < lo;
        case NDiagnostics::CriteriaAboveMax:
            return v > hi;
        case NDiagnostics::CriteriaInRange:
            return lo <= v && v <= hi;
        case NDiagnostics::CriteriaOutOfRange:
            return v < lo || v > hi;
        default:
            return false;
    }
}

CCollectedDiagnostics::CCollectedDiagnostics(std::string serialNumber, NNamedValues::EValue title)
    : m_sSerialNumber(std::move(serialNumber)), m_eTitle(title) {}

// The results belong to this object, so pointers taken from Results() must not be used or deleted
// once it is gone.
CCollectedDiagnostics::~CCollectedDiagnostics() {
    for (SDiagnosticResult* r : m_aResults) delete r;
}

// Meeting a criterion is the bad outcome. The investigate check runs first and the fail check can
// then override it. With CriteriaAboveMax for both, an investigate maximum of 5 and a fail maximum
// of 10, a value of 3 passes, 7 is to be investigated and 12 fails. With both kinds CriteriaNone
// there is no verdict. The caller owns the returned result until it hands it to Add.
SDiagnosticResult* CCollectedDiagnostics::CreateResult(
    const std::string& heading, const std::string& name, const std::string& quantity,
    const TFormattedValue<double>& failValue, NDiagnostics::EDiagnosticCriteria failCriteria,
    const TFormattedValue<double>& investigateValue,
    NDiagnostics::EDiagnosticCriteria investigateCriteria) {
    int32_t status = NDiagnostics::eNoVerdict;
    NDiagnostics::EDiagnosticCriteria criteria = NDiagnostics::CriteriaNone;
    if (investigateCriteria != NDiagnostics::CriteriaNone) {
        status = CheckCriteria(investigateCriteria, investigateValue) ? NDiagnostics::eInvestigate
                                                                      : NDiagnostics::ePass;
        criteria = investigateCriteria;
    }
    if (failCriteria != NDiagnostics::CriteriaNone) {
        if (CheckCriteria(failCriteria, failValue)) {
            status = NDiagnostics::eFail;
        } else if (status == NDiagnostics::eNoVerdict) {
            // A pass is set only when no investigate check has run. An eInvestigate verdict has to
            // survive a fail check that was not met.
            status = NDiagnostics::ePass;
        }
        criteria = failCriteria;
    }
    auto* r = new SDiagnosticResult;
    r->heading = heading;
    r->name = name;
    r->quantity = quantity;
    r->status = status;
    r->criteria = criteria;
    // An investigate verdict keeps the value with the limits that led to it. Every other verdict
    // stores failValue, even when failCriteria is CriteriaNone.
    r->value = status == NDiagnostics::eInvestigate ? investigateValue : failValue;
    return r;
}

void CCollectedDiagnostics::Add(SDiagnosticResult* result) {
    if (result != nullptr) {
        // The result is held here while the list grows: if reserve throws, the result is deleted
        // and not leaked. Once there is room, push_back cannot allocate, so nothing can fail
        // between release and storing the pointer.
        std::unique_ptr<SDiagnosticResult> owned(result);
        m_aResults.reserve(m_aResults.size() + 1);
        m_aResults.push_back(owned.release());
    }
    m_cEndDate.SetToNow();
    m_cEndTime.SetToNow();
}

void CCollectedDiagnostics::Add(const std::string& heading, const std::string& name,
                                const std::string& quantity,
                                const TFormattedValue<double>& failValue,
                                NDiagnostics::EDiagnosticCriteria failCriteria,
                                const TFormattedValue<double>& investigateValue,
                                NDiagnostics::EDiagnosticCriteria investigateCriteria) {
    std::unique_ptr<SDiagnosticResult> r(CreateResult(
        heading, name, quantity, failValue, failCriteria, investigateValue, investigateCriteria));
    Add(r.release());
}

void CCollectedDiagnostics::Add(const std::string& name, const std::string& quantity,
                                const TFormattedValue<double>& failValue,
                                NDiagnostics::EDiagnosticCriteria failCriteria,
                                const TFormattedValue<double>& investigateValue,
                                NDiagnostics::EDiagnosticCriteria investigateCriteria) {
    // The empty heading opens no new group, so the result stays in the report group that an
    // earlier result opened.
    Add(std::string(), name, quantity, failValue, failCriteria, investigateValue,
        investigateCriteria);
}

// ---- steps ------------------------------------------------------------------------------------

bool COperSetValves::Execute() {
    EValveState s[10];
    // Bit i stands for s[i], and all ten valves are set at once, so a valve left out of the mask
    // is closed and not left as it was. A mask of 5 opens s[0] and s[2] and closes the other
    // eight. Bits above the tenth are ignored.
    for (int i = 0; i < 10; ++i) s[i] = (m_lMask & (1 << i)) != 0 ? eValveOpen : eValveClosed;
    m_pAnalyzer->SetAllValves(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
    return true;
}

bool COperSetElevator::Execute() {
    // The movement commands are toggles, so the state has to be read first: asking again for a
    // movement already under way would end it. The step returns without waiting for the elevator
    // to arrive; a CCondElevator in a repeat group can do the waiting.
    const int state = m_pAnalyzer->GetElevatorState();
    switch (m_eOp) {
        case NDiagnostics::eLower:
            if (state != eElevatorLowering) m_pAnalyzer->ToggleLowerElevator();
            break;
        case NDiagnostics::eRaise:
            if (state != eElevatorRaising) m_pAnalyzer->ToggleRaiseElevator();
            break;
        default:
            // Toggling the movement under way ends it.
            if (state == eElevatorLowering) {
                m_pAnalyzer->ToggleLowerElevator();
            } else if (state == eElevatorRaising) {
                m_pAnalyzer->ToggleRaiseElevator();
            }
            break;
    }
    return true;
}

bool COperRecordElevator::Execute() {
    // The list belongs to the caller and is held by reference, so it must outlive the step.
    m_rStates.push_back(static_cast<EElevatorState>(m_pAnalyzer->GetElevatorState()));
    return true;
}

bool COperSetBalanceServo::Execute() {
    m_pAnalyzer->SetBalanceServoEnabled(m_fEnable);
    // The target is sent only when the servo is enabled; when it is disabled, m_dTarget plays no
    // part.
    if (m_fEnable) m_pAnalyzer->SetBalanceServoTarget(ServoPressure(m_dTarget));
    return true;
}

bool COperSetSampleServo::Execute() {
    if (!m_fOn) {
        // The servo valve can only be toggled, so its state is checked first; a toggle on a servo
        // that is already off would switch it on.
        if (m_pAnalyzer->GetServoOn()) m_pAnalyzer->ToggleServoValve();
        return true;
    }
    if (!m_pAnalyzer->GetServoOn()) m_pAnalyzer->ToggleServoValve();
    const int direction = m_fUp ? 0 : 1;
    if (m_pAnalyzer->GetServoDirection() != direction) m_pAnalyzer->ToggleServoDirection();
    m_pAnalyzer->SetServoTarget(ServoPressure(m_dTarget));
    return true;
}

bool COperWaitOnUser::Execute() {
    return m_pAnalyzer->WaitOnDiagnosticStep(m_cMessage);
}

// ---- conditions -------------------------------------------------------------------------------

int32_t CCondCount::Check() {
    // The count is the number of checks that answer eNotYet, so a count of 3 is met on the fourth
    // check, and a count of 0 or less on the first. It is not reset afterwards, so the object
    // serves for one run.
    const int32_t taken = m_lCount;
    m_lCount = taken - 1;
    return taken > 0 ? eNotYet : eMet;
}

int32_t CCondElevator::Check() {
    // Only the exact state counts, and there is no time limit here. A group that must not wait for
    // ever needs a countdown beside this condition.
    return m_pAnalyzer->GetElevatorState() == m_eState ? eMet : eNotYet;
}

int32_t CCondPress::Check() {
    const double p = m_pAnalyzer->ReadPressure(m_sId);
    // A reading that is not a number can meet neither criterion, so the wait goes on until a
    // usable reading or the group's countdown ends it.
    if (std::isnan(p)) return eNotYet;
    if (m_eCriterion == eAtOrAbove) return p >= m_dThreshold ? eMet : eNotYet;
    return p <= m_dThreshold ? eMet : eNotYet;
}

CCondPressStable::CCondPressStable(CAnalyzer* a, STransducerId id, double ratePerMinute,
                                   int intervalS, int points)
    : m_pAnalyzer(a),
      m_sId(id),
      m_dThreshold(ratePerMinute / 60.0 * intervalS),
      m_pSmoother(std::make_unique<CNumSmoothSG>(static_cast<unsigned>(std::max(points, 1)))) {}

// Defined here because the header only declares CNumSmoothSG, and deleting it through the
// unique_ptr needs the complete type.
CCondPressStable::~CCondPressStable() = default;

int32_t CCondPressStable::Check() {
    // Each check adds one reading, and the threshold assumes readings one interval apart, so
    // something in the group has to wait that long between checks. Stabilize puts a COperCondWait
    // ahead of this condition for that.
    m_pSmoother->AddPoint(m_pAnalyzer->ReadPressure(m_sId));
    if (!m_pSmoother->IsInitialized()) return eNotYet;
    const double d = m_pSmoother->Deriv1();
    if (std::isnan(d)) return eNotYet;
    // Falling and rising pressures are treated alike. The comparison is strict, so a rate of 0 is
    // never met.
    return std::fabs(d) < m_dThreshold ? eMet : eNotYet;
}

int32_t CCondSampleServo::Check() {
    const double p = m_pAnalyzer->GetSamplePressure(false).Value();
    // Only the side the ramp comes from is tested, so a pressure past the end counts as arrived.
    // Going up to 100 with a tolerance of 2, 98.5 is enough but exactly 98 is not.
    if (m_fUp ? p > m_dEnd - m_dTolerance : p < m_dEnd + m_dTolerance) {
        // Met at once: the servo is left on all the same, as a ramp leaves it.
        if (!m_pAnalyzer->GetServoOn()) m_pAnalyzer->ToggleServoValve();
        return eMet;
    }
    const int direction = m_fUp ? 0 : 1;
    // The next target is one step from the pressure just measured, not from the last target, so it
    // cannot run far ahead of a slow module. Going up to 100 in steps of 10, a pressure of 50
    // gives a target of 60, and 95 gives 100, because the end caps it.
    const double next = m_fUp ? std::min(p + m_dStep, m_dEnd) : std::max(p - m_dStep, m_dEnd);
    // The direction and the target go to the module before the servo is switched on: switched
    // on first, it would drive towards the target it last had for as long as the next commands
    // take to arrive, which on a busy machine is a good part of a pass.
    if (m_pAnalyzer->GetServoDirection() != direction) m_pAnalyzer->ToggleServoDirection();
    m_pAnalyzer->SetServoTarget(ServoPressure(next));
    if (!m_pAnalyzer->GetServoOn()) m_pAnalyzer->ToggleServoValve();
    return eNotYet;
}

// ---- groups, waits, recordings ----------------------------------------------------------------

int32_t COperCondRepeatGroup::Check() {
    int32_t answer = eNotYet;
    // m_aEntries holds the common order of steps and conditions; each index points into m_aOpers
    // or m_aConds, depending on the kind.
    for (const auto& [kind, index] : m_aEntries) {
        // In a group that stops at the first answer, the members after the answering condition are
        // not run, so the order in which members were added decides what the last pass still does.
        if (answer != eNotYet && m_fStopAtFirst) return answer;
        if (kind == NDiagnostics::eOperation) {
            // A step that returns false ends the group as cancelled, whatever the conditions have
            // answered so far.
            if (!m_aOpers[static_cast<size_t>(index)]->Execute()) return eAbort;
        } else {
            // After a met condition in a group that runs on, later conditions still do their
            // waiting, counting or recording; their answers no longer count.
            const int32_t a = m_aConds[static_cast<size_t>(index)]->Check();
            if (answer == eNotYet) answer = a;
        }
        if (answer == eAbort) return eAbort;
    }
    return answer;
}

bool COperCondRepeatGroup::Execute() {
    int32_t answer = eNotYet;
    // The loop has no pause or limit of its own. The group needs a condition that answers in the
    // end, and normally a COperCondWait to space out the passes; with steps alone it would not
    // finish.
    do {
        answer = Check();
    } while (answer == eNotYet);
    return answer != eAbort;
}

COperCondRepeatGroup* COperCondRepeatGroup::AddOper(IDiagnosticOp* step) {
    if (step == nullptr) return this;
    std::unique_ptr<IDiagnosticOp> owned(step);
    // Room for the entry is made before the step is stored, so the emplace_back below cannot fail
    // and leave a step in m_aOpers that no entry refers to.
    m_aEntries.reserve(m_aEntries.size() + 1);
    m_aOpers.push_back(std::move(owned));
    m_aEntries.emplace_back(NDiagnostics::eOperation, static_cast<int>(m_aOpers.size() - 1));
    return this;
}

COperCondRepeatGroup* COperCondRepeatGroup::AddCond(IDiagnosticCond* condition) {
    if (condition == nullptr) return this;
    std::unique_ptr<IDiagnosticCond> owned(condition);
    m_aEntries.reserve(m_aEntries.size() + 1);
    m_aConds.push_back(std::move(owned));
    m_aEntries.emplace_back(NDiagnostics::eCondition, static_cast<int>(m_aConds.size() - 1));
    return this;
}

int32_t COperCondWait::Check() {
    int remaining = m_lRemaining;
    // An interval of nothing would never use the time up and hold its group for ever, without a
    // pause: it waits the rest in one slice instead.
    const int interval = m_lInterval > 0 ? m_lInterval : m_lRemaining;
    // The call is expected to count remaining down. The new figure is stored only when the
    // operator did not cancel. With 30 seconds and an interval of 10, the checks answer eNotYet,
    // eNotYet and eMet.
    if (!m_pAnalyzer->WaitOnDiagnosticStep(m_cText, remaining, interval)) return eAbort;
    m_lRemaining = remaining;
    return m_lRemaining > 0 ? eNotYet : eMet;
}

bool COperCondWait::Execute() {
    int32_t answer = eNotYet;
    do {
        answer = Check();
    } while (answer == eNotYet);
    return answer != eAbort;
}

bool COperCondRecordTransducer::Execute() {
    for (CTransducerData& s : m_rSeries) s.Record();
    return true;
}

int32_t COperCondRecordTransducer::Check() {
    // Unlike CCondCount, the check that uses up the count is the one that answers eMet: a count of
    // 3 records three points and is met with the third. Later checks are met without recording.
    if (m_lCount < 1) return eMet;
    Execute();
    --m_lCount;
    return m_lCount != 0 ? eNotYet : eMet;
}

// ---- factories --------------------------------------------------------------------------------

TFormattedValue<NNamedValues::EValue> DiagnosticText(int id) {
    return TFormattedValue<NNamedValues::EValue>(NNamedValues::EValue(id), NNamedValues::EValue(id),
                                                 NNamedValues::EValue(5613));
}

COperCondRepeatGroup* CDiagnosticStepFactory::Repeat(bool stopAtFirstAnswer) const {
    return new COperCondRepeatGroup(stopAtFirstAnswer);
}

IDiagnosticOp* CDiagnosticStepFactory::Elevator(NDiagnostics::EElevatorOp op) const {
    return new COperSetElevator(m_pAnalyzer, op);
}

IDiagnosticOp* CDiagnosticStepFactory::Record(std::vector<CTransducerData>& series) const {
    // As a step only Execute is called, which does not look at the count, so the 1 has no effect
    // on how often it can run.
    return new COperCondRecordTransducer(series, 1);
}

IDiagnosticOp* CDiagnosticStepFactory::Record(std::vector<EElevatorState>& states) const {
    return new COperRecordElevator(m_pAnalyzer, states);
}

IDiagnosticOp* CDiagnosticStepFactory::Record(std::vector<CTransducerData>& series, int total,
                                              int interval) const {
    std::unique_ptr<COperCondRepeatGroup> g(Repeat(true));
    // Recording comes before the wait, so the first point is taken at once and none at the very
    // end. A total of 60 with an interval of 10 gives six points, at about 0, 10, 20, 30, 40 and
    // 50 seconds.
    g->AddOper(new COperCondRecordTransducer(series, 1));
    g->AddCond(new COperCondWait(m_pAnalyzer, DiagnosticText(4563), total, interval));
    return g.release();
}

IDiagnosticOp* CDiagnosticStepFactory::SetBalanceServo(bool enable, double target) const {
    return new COperSetBalanceServo(m_pAnalyzer, enable, target);
}

IDiagnosticOp* CDiagnosticStepFactory::SetSampleServo(bool on, bool up, double target) const {
    return new COperSetSampleServo(m_pAnalyzer, on, up, target);
}

IDiagnosticOp* CDiagnosticStepFactory::Valve(int mask) const {
    return new COperSetValves(m_pAnalyzer, mask);
}

IDiagnosticOp* CDiagnosticStepFactory::Wait(TFormattedValue<NNamedValues::EValue> text, int total,
                                            int interval) const {
    return new COperCondWait(m_pAnalyzer, std::move(text), total, interval == 0 ? total : interval);
}

IDiagnosticOp* CDiagnosticStepFactory::Acknowledge(
    const TFormattedValue<NNamedValues::EValue>& text) const {
    return new COperWaitOnUser(m_pAnalyzer, CMessage(text.Value()));
}

IDiagnosticOp* CDiagnosticStepFactory::Acknowledge(const std::string& line1,
                                                   const std::string& line2) const {
    return new COperWaitOnUser(m_pAnalyzer, CMessage(line1, line2));
}

IDiagnosticOp* CDiagnosticStepFactory::RampSampleServo(bool up, double end, double rate, int total,
                                                       int interval, double tolerance) const {
    std::unique_ptr<COperCondRepeatGroup> g(Repeat(true));
    // Here the rate is per second, unlike the rate per minute of Stabilize: 0.5 with an interval
    // of 10 gives steps of 5 mmHg. The interval has to be above 0, or the step is 0 and the target
    // stays at the present pressure.
    g->AddCond(new CCondSampleServo(m_pAnalyzer, up, end, interval * rate, tolerance));
    // Running out of time also answers eMet, so the step succeeds whether or not the end pressure
    // was reached; a caller that needs to know has to read the pressure itself.
    g->AddCond(new COperCondWait(m_pAnalyzer, DiagnosticText(3415), total, interval));
    return g.release();
}

IDiagnosticOp* CDiagnosticStepFactory::Stabilize(STransducerId id, double rate, int total,
                                                 int interval, int points) const {
    std::unique_ptr<COperCondRepeatGroup> g(Repeat(true));
    // The wait comes first to space the readings, and its last slice ends the group before another
    // reading is taken. A total of 60 with an interval of 10 allows at most five readings, so the
    // total must leave room for the points the smoother needs.
    g->AddCond(new COperCondWait(m_pAnalyzer, DiagnosticText(3415), total, interval));
    g->AddCond(new CCondPressStable(m_pAnalyzer, id, rate, interval, points));
    return g.release();
}

IDiagnosticOp* CDiagnosticStepFactory::WaitForPressure(STransducerId id,
                                                       CCondPress::ECriterion criterion,
                                                       double threshold, int total,
                                                       int interval) const {
    std::unique_ptr<COperCondRepeatGroup> g(Repeat(true));
    // One interval passes before the first reading, even if the pressure is already there. With a
    // total no longer than the interval, the countdown ends the group before the pressure is read
    // at all.
    g->AddCond(new COperCondWait(m_pAnalyzer, DiagnosticText(3415), total, interval));
    g->AddCond(new CCondPress(m_pAnalyzer, id, criterion, threshold));
    return g.release();
}

IDiagnosticCond* CDiagnosticConditionFactory::Count(int count) const {
    return new CCondCount(count);
}

IDiagnosticCond* CDiagnosticConditionFactory::Record(std::vector<CTransducerData>& series,
                                                     int count) const {
    return new COperCondRecordTransducer(series, count);
}

IDiagnosticCond* CDiagnosticConditionFactory::Wait(TFormattedValue<NNamedValues::EValue> text,
                                                   int total, int interval) const {
    // The interval is passed on unchanged; COperCondWait itself treats 0 or less as the whole
    // remaining time.
    return new COperCondWait(m_pAnalyzer, std::move(text), total, interval);
}

IDiagnosticCond* CDiagnosticConditionFactory::Stable(STransducerId id, double rate, int total,
                                                     int interval, int points) const {
    IDiagnosticOp* op =
        CDiagnosticStepFactory(m_pAnalyzer).Stabilize(id, rate, total, interval, points);
    // A repeat group has IDiagnosticOp and IDiagnosticCond as separate bases, so the pointer has
    // to go down to the group before it can become a condition. This holds only as long as
    // Stabilize returns a COperCondRepeatGroup.
    return static_cast<COperCondRepeatGroup*>(op);
}
