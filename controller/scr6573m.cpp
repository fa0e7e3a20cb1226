/*
 * Gives the script engine its instrument actions: microsteps that wait or drive valves, elevator
 * and servos, signals to record, and a repeat condition. CScrScript6573::Init installs their
 * tables through one static CScr6573BE, while SetAMControl and SetExternalReference fill the
 * file-level pointers through which the free functions reach the hardware. A microstep decodes its
 * raw parameter block with SParams and pauses through CScrControl, whose result tells it of a
 * cancel or skip. Each CScrScript6573 object listens to the process and its control, logs their
 * events and resets shared state when the process is done.
 */
#include "controller/scr6573m.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "controller/am_control_base.h"
#include "controller/extreference.h"
#include "controller/scrrec.h"
#include "linklib/bytestream.h"

namespace {

// Neither pointer is owned here. Both are null until their setter runs, so each use tests for
// null, and an object must be unset here before it is destroyed.
CAMControlBase* g_pControl = nullptr;
CExternalReference* g_pReference = nullptr;
bool g_fSteps = false;       // the steps object exists in this process
double g_dRampTarget = 0.0;  // final target of a running sample servo ramp
// While true, SigSampleServoTarget reports g_dRampTarget in place of the servo's own target, which
// moves during a ramp.
bool g_fInsideRamp = false;
double g_dLastSlope = 0.0;  // what the repeat condition computed last

// A view of a parameter block, which is not copied and must outlive it. A field that does not fit
// in the block reads as 0: with n = 12, U32(8) uses bytes 8 to 11 and U32(12) gives 0.
struct SParams {
    const uint8_t* p;
    unsigned long n;
    uint32_t U32(size_t o) const { return o + 4 <= n ? qvx::CByteReader(p + o, 4).GetU32() : 0; }
    uint16_t U16(size_t o) const { return o + 2 <= n ? qvx::CByteReader(p + o, 2).GetU16() : 0; }
    float F32(size_t o) const { return o + 4 <= n ? qvx::CByteReader(p + o, 4).GetF32() : 0.0f; }
    double F64(size_t o) const { return o + 8 <= n ? qvx::CByteReader(p + o, 8).GetF64() : 0.0; }
    uint8_t U8(size_t o) const { return o < n ? p[o] : 0; }
};

uint32_t FloatBits(double v) {
    float f = static_cast<float>(v);
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Without a control the call returns at once as done, so callers need no null test of their own.
unsigned long Wait(CScrControl* c, uint32_t ms) {
    return c ? c->Wait(CTimeInterval(ms)) : CScrControl::eDone;
}

// Rounds down, so 1999 ms gives 1. The callers cut their timeouts the same way: a timeout of 2500
// ms expires at 2 seconds.
uint32_t ElapsedSeconds(const CTimeTimer& t) {
    return t.Elapsed().Msec() / 1000;
}

SExternalReferenceRecord* Reference() {
    return g_pReference ? g_pReference->Record() : nullptr;
}

// Microsteps.

void WaitInitExternal(void* p, unsigned long n, CScrControl* c) {
    SParams s{static_cast<const uint8_t*>(p), n};
    SExternalReferenceRecord* r = Reference();
    // Both request flags are cleared before one is raised, so at most one is set when the step
    // returns. The pause is a single one of 2000 ms, made when a wanted reading is not yet valid;
    // the step does not poll until it is.
    if (!r || !g_fSteps) return;
    const bool pressure = s.U32(0) != 0;
    const bool vacuum = s.U32(8) != 0;
    if (pressure) {
        r->bPressureRequest = 0;
        r->bVacuumRequest = 0;
        r->bPressureRequest = 1;
        if (!vacuum) {
            if (!r->bPressureValid) Wait(c, 2000);
            return;
        }
    }
    if (vacuum) {
        r->bPressureRequest = 0;
        r->bVacuumRequest = 0;
        r->bVacuumRequest = 1;
        if (!r->bVacuumValid || (pressure && !r->bPressureValid)) Wait(c, 2000);
    }
}

void WaitTime(void* p, unsigned long n, CScrControl* c) {
    Wait(c, SParams{static_cast<const uint8_t*>(p), n}.U32(0));
}

void WaitTimeIfInstrType(void* p, unsigned long n, CScrControl* c) {
    SParams s{static_cast<const uint8_t*>(p), n};
    if (!g_pControl) return;
    // The block holds one duration per instrument type, at offsets 0, 8 and 16. The tall elevator
    // is tested first, so an instrument that also has a Po tube uses the value at 16.
    if (g_pControl->HasTallElevator()) {
        Wait(c, s.U32(16));
    } else if (g_pControl->HasPoTube()) {
        Wait(c, s.U32(8));
    } else {
        Wait(c, s.U32(0));
    }
}

void WaitUser(void* p, unsigned long n, CScrControl* c) {
    SParams s{static_cast<const uint8_t*>(p), n};
    if (c) c->WaitExternal(s.U8(0), s.U16(8));
}

void WaitPressCondition(void* p, unsigned long n, CScrControl* c) {
    SParams s{static_cast<const uint8_t*>(p), n};
    if (!g_pControl) return;
    const double target = s.F64(0);
    const uint32_t timeout = s.U32(8);
    const bool timeoutOn = s.U32(12) == 1;
    const uint32_t transducer = s.U32(16);
    const bool rising = s.U32(20) == 1;
    CTimeTimer t;
    double v = CScr6573BE::ReadTransducer(transducer);
    LogMessage(c, eLogStart, v, 0);
    // Polls about once a second and stops when the target is reached exactly or passed: rising to
    // 760, a reading of 759.5 waits on and 760 ends it. A cancel returns without an end entry,
    // while a skip leaves the loop and logs a normal end.
    while (rising ? v < target : v > target) {
        unsigned long r = Wait(c, 1000);
        if (r == CScrControl::eCancelled) return;
        if (r == CScrControl::eSkipped) break;
        // Tested before the next reading is taken, so the value logged on a timeout is the one
        // from before the wait.
        if (timeoutOn && ElapsedSeconds(t) >= timeout / 1000) {
            LogMessage(c, eLogEnd, v, 0);
            LogMessage(c, eLogTimedOut, v, 0);
            return;
        }
        v = CScr6573BE::ReadTransducer(transducer);
    }
    LogMessage(c, eLogEnd, v, 0);
}

void WaitPressStable(void* p, unsigned long n, CScrControl* c) {
    SParams s{static_cast<const uint8_t*>(p), n};
    if (!g_pControl) return;
    const double limit = s.F64(0);
    const uint32_t timeout = s.U32(8);
    const bool timeoutOn = s.U32(12) == 1;
    const uint32_t transducer = s.U32(16);
    // Eleven readings about a second apart span ten intervals, so the first verdict comes after
    // ten waits. From then on the oldest reading drops out for each new one.
    constexpr unsigned kPoints = 11;
    std::deque<double> readings;
    CTimeTimer t;
    double v = CScr6573BE::ReadTransducer(transducer);
    LogMessage(c, eLogStart, v, 0);
    for (;;) {
        v = CScr6573BE::ReadTransducer(transducer);
        readings.push_back(v);
        if (readings.size() > kPoints) readings.pop_front();
        double slope = 0.0;
        if (readings.size() == kPoints) {
            std::vector<double> r(readings.begin(), readings.end());
            slope = CScr6573BE::Slope(r.data(), kPoints, 1.0);
            // The limit is a change per minute and the slope one per second. With a limit of 0.6,
            // a slope of 0.005 is below 0.01 and passes; it is logged per minute, as 0.3.
            if (std::fabs(slope) < limit / 60.0) {
                LogMessage(c, eLogStable, v, slope * 60.0);
                return;
            }
        }
        unsigned long res = Wait(c, 1000);
        if (res == CScrControl::eCancelled) return;
        // A skip counts as stable in the log. The slope logged with it is 0 until the window is
        // full, because it is reset on each pass.
        if (res == CScrControl::eSkipped) {
            LogMessage(c, eLogStable, v, slope * 60.0);
            return;
        }
        if (timeoutOn && ElapsedSeconds(t) >= timeout / 1000) {
            LogMessage(c, eLogEnd, v, 0);
            LogMessage(c, eLogTimedOut, v, 0);
            return;
        }
    }
}

void SetBalanceServo(void* p, unsigned long n, CScrControl* c) {
    SParams s{static_cast<const uint8_t*>(p), n};
    if (!g_pControl) return;
    // A zero first word only switches the servo off: the target at offset 16 is not applied and
    // nothing is logged.
    if (s.U32(0) == 0) {
        g_pControl->SetBalanceServoEnabled(false);
        return;
    }
    LogMessage(c, eLogStart, g_pControl->GetPortDifferentialPressure(), 0);
    g_pControl->SetBalanceServoEnabled(true);
    g_pControl->SetBalanceServoTarget(s.F32(16), false);
    LogMessage(c, eLogEnd, g_pControl->GetPortDifferentialPressure(), 0);
}

void SetSampleServo(void* p, unsigned long n, CScrControl* c) {
    SParams s{static_cast<const uint8_t*>(p), n};
    if (!g_pControl) return;
    if (s.U32(0) == 0) {
        g_pControl->SetServoOn(false);
        return;
    }
    const uint32_t direction = s.U32(8);
    const double target = s.F32(16);
    const double step = s.F32(24);
    const uint32_t limitMs = s.U32(32);
    g_dRampTarget = target;
    // A nonzero word at offset 40 hands the servo its final target in one go and returns without
    // waiting. g_fInsideRamp stays false, so the target signal comes from the servo itself.
    if (s.U32(40) != 0) {
        g_pControl->SetServo(true, direction ? eServoDirection1 : eServoDirection0, target, false);
        return;
    }
    CTimeTimer t;
    LogMessage(c, eLogStart, g_pControl->GetSamplePressure(), 0);
    while (t.Elapsed().Msec() < limitMs) {
        g_fInsideRamp = true;
        double pr = g_pControl->GetSamplePressure();
        if (direction == 0) {
            if (pr > target - 1.0) break;
            // Each setpoint starts from the measured pressure, so it leads the gas by at most one
            // step. With target 100 and step 10, a pressure of 40 gives 50 and 95 gives 100, not
            // 105; above 99 the ramp ends.
            g_pControl->SetServo(true, eServoDirection0, std::min(target, pr + step), false);
        } else {
            // The arrival test applies to direction 1 alone. With another nonzero value the ramp
            // goes on until the time limit, or until a wait ends early.
            if (direction == 1 && pr < target + 1.0) break;
            g_pControl->SetServo(true, eServoDirection1, std::max(target, pr - step), false);
        }
        if (Wait(c, 1000) != CScrControl::eDone) break;
    }
    // The loop must be left by break, not by return, or this flag would stay set and the target
    // signal would keep reporting the ramp's end.
    g_fInsideRamp = false;
    LogMessage(c, eLogEnd, g_pControl->GetSamplePressure(), 0);
    if (t.Elapsed().Msec() >= limitMs) LogMessage(c, eLogTimedOut, 0, 0);
}

void SetElevator(void* p, unsigned long n, CScrControl* c) {
    SParams s{static_cast<const uint8_t*>(p), n};
    if (!g_pControl) return;
    const uint32_t action = s.U32(0);
    // The state GetElevatorState must report before the step is finished: 4 after a raise, 0 after
    // a lower, 2 after a stop.
    int wanted;
    switch (action) {
        case 1:
            g_pControl->SetElevator(CComManualTypes::eElevatorRaise);
            wanted = 4;
            break;
        case 0:
            g_pControl->SetElevator(CComManualTypes::eElevatorLower);
            wanted = 0;
            break;
        case 2:
            g_pControl->SetElevator(CComManualTypes::eElevatorStop);
            wanted = 2;
            break;
        default:
            return;
    }
    // A zero second word starts the move and returns at once. Otherwise the step waits with no
    // time limit of its own, until the state matches or a wait is cancelled or skipped.
    if (s.U32(4) == 0) return;
    while (g_pControl->GetElevatorState() != wanted) {
        if (Wait(c, 1000) != CScrControl::eDone) return;
    }
}

void SetValves(void* p, unsigned long n, CScrControl*) {
    SParams s{static_cast<const uint8_t*>(p), n};
    if (!g_pControl) return;
    // Each mask has one bit per valve, so an open mask of 5 opens valves 0 and 2. Bits from 10
    // upwards are ignored.
    const uint32_t open = s.U32(0), close = s.U32(4), pulse = s.U32(8);
    for (int v = 0; v < 10; ++v)
        if (close & (1u << v))
            g_pControl->SetValveState(static_cast<CComManualTypes::EValve>(v), eValveClosed);
    // Opening follows closing, so that a change of flow path shuts the old one before it opens the
    // new. A valve named in both masks ends up open.
    for (int v = 0; v < 10; ++v)
        if (open & (1u << v))
            g_pControl->SetValveState(static_cast<CComManualTypes::EValve>(v), eValveOpen);
    for (int v = 0; v < 10; ++v)
        if (pulse & (1u << v)) g_pControl->PulseValve(static_cast<CComManualTypes::EValve>(v), 300);
}

// Signals.

double Sig(double (CAMControlBase::*get)()) {
    // Taking the getter as a member pointer keeps the null test in one place. Without a control
    // the signal is 0.0, which a recording cannot tell from a true zero.
    return g_pControl ? (g_pControl->*get)() : 0.0;
}
double SigVolumeAdsPressure() {
    return g_pControl ? g_pControl->GetQuantityAdsorbed() : 0.0;
}
double SigSamplePortPressure() {
    return g_pControl ? g_pControl->GetSamplePressure() : 0.0;
}
double SigBalancePressure() {
    return g_pControl ? g_pControl->GetPortDifferentialPressure() : 0.0;
}
double SigPoPortPressure() {
    return g_pControl ? g_pControl->GetPoPressure() : 0.0;
}
double SigSampleServoTarget() {
    if (g_fInsideRamp) return g_dRampTarget;
    return Sig(&CAMControlBase::GetServoTarget);
}
double SigBalanceServoTarget() {
    return Sig(&CAMControlBase::GetBalanceServoTarget);
}
double SigResDiffGold() {
    return Sig(&CAMControlBase::GetReservoirDifferentialPressureGold);
}
double SigSampleGold() {
    return Sig(&CAMControlBase::GetSamplePressureGold);
}
double SigBalanceGold() {
    return Sig(&CAMControlBase::GetBalancePressureGold);
}
double SigPoGold() {
    return Sig(&CAMControlBase::GetPoPortPressureGold);
}
double SigElevatorPos() {
    if (!g_pControl) return 0.0;
    int s = g_pControl->GetElevatorState();
    // Lowered gives 1 and raised gives 2, which leaves 0 for a state in between or for no control.
    return s == 0 ? 1.0 : s == 4 ? 2.0 : 0.0;
}
double SigExtPressureRef() {
    SExternalReferenceRecord* r = Reference();
    // -1.0 marks a missing or invalid reference.
    return r && r->bPressureValid ? r->dPressure : -1.0;
}
double SigExtVacuumRef() {
    SExternalReferenceRecord* r = Reference();
    return r && r->bVacuumValid ? r->dVacuum : -1.0;
}

bool UserValue(CScrControl* c, unsigned short id, double* value) {
    float v = 0.0f;
    if (!c) {
        *value = 0.0;
        return true;
    }
    // False means cancelled, and *value is then left untouched. The ids 13 to 15 that the callers
    // pass equal their own positions in kExtraTable.
    if (c->WaitExternalData(id, &v) == CScrControl::eCancelled) return false;
    *value = v;
    return true;
}
bool SigExtPressRefOrUserPressure(CScrControl* c, double* value) {
    SExternalReferenceRecord* r = Reference();
    // A valid external reading is used without asking; the user is asked for the value only when
    // there is none.
    if (r && r->bPressureValid) {
        *value = r->dPressure;
        return true;
    }
    return UserValue(c, 13, value);
}
bool SigExtVacRefOrUserPressure(CScrControl* c, double* value) {
    SExternalReferenceRecord* r = Reference();
    if (r && r->bVacuumValid) {
        *value = r->dVacuum;
        return true;
    }
    return UserValue(c, 14, value);
}
bool SigUserTemperature(CScrControl* c, double* value) {
    return UserValue(c, 15, value);
}

// Repeat condition and its end.

bool IsPressureNotStable(void* p, unsigned long n, CScrControl* c) {
    SParams s{static_cast<const uint8_t*>(p), n};
    const double limit = s.F64(0);
    const uint32_t transducer = s.U32(8);
    const uint16_t interval = s.U16(12);
    // A slope needs at least two points, so a count of 0 or 1 is raised to 2.
    const uint16_t count = s.U16(14) > 1 ? s.U16(14) : 2;
    std::vector<double> readings;
    while (readings.size() < count) {
        // The wait precedes each reading, so 5 readings at an interval of 10 take 50 seconds. A
        // cancel returns false, which ends the repeat; a skip only shortens this one wait.
        if (Wait(c, interval * 1000u) == CScrControl::eCancelled) return false;
        readings.push_back(CScr6573BE::ReadTransducer(transducer));
    }
    // An interval of 0 is replaced by 1 because Slope returns 0 for a spacing of 0, and that would
    // pass as stable at once. The sign is dropped, so a fall counts like a rise.
    g_dLastSlope = std::fabs(CScr6573BE::Slope(readings.data(), count, interval ? interval : 1));
    if (g_dLastSlope <= limit / 60.0) {
        LogMessage(c, eLogFoundStable, g_dLastSlope, 0);
        return false;
    }
    return true;
}

void DoRepeatEndLog(unsigned short, unsigned short count, CScrControl* c) {
    // The callback receives only the count, so the slope comes from the last complete run of
    // IsPressureNotStable.
    LogMessage(c, eLogRepeatEnded, count, g_dLastSlope);
}

// An entry is identified by its position alone, so inserting or reordering would make existing
// step numbers run other functions. The same holds for the signal tables below.
const CScrProcess::Microstep kMicrostepTable[CScr6573BE::kMicrosteps] = {
    WaitInitExternal, WaitTime,        WaitTimeIfInstrType, WaitUser,    WaitPressCondition,
    WaitPressStable,  SetBalanceServo, SetSampleServo,      SetElevator, SetValves};
// The last three slots are null here and filled in kExtraTable, whose functions take the control
// because they may have to ask the user, and can report a cancel.
const CScrRecTask::Signal kSignalTable[CScr6573BE::kSignals] = {SigVolumeAdsPressure,
                                                                SigSamplePortPressure,
                                                                SigBalancePressure,
                                                                SigPoPortPressure,
                                                                SigSampleServoTarget,
                                                                SigBalanceServoTarget,
                                                                SigResDiffGold,
                                                                SigSampleGold,
                                                                SigBalanceGold,
                                                                SigPoGold,
                                                                SigElevatorPos,
                                                                SigExtPressureRef,
                                                                SigExtVacuumRef,
                                                                nullptr,
                                                                nullptr,
                                                                nullptr};
const CScrRecTask::ExtraSignal kExtraTable[CScr6573BE::kSignals] = {nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    SigExtPressRefOrUserPressure,
                                                                    SigExtVacRefOrUserPressure,
                                                                    SigUserTemperature};
const CScrProcess::Condition kRepeatConditions[1] = {IsPressureNotStable};

}  // namespace

CScr6573BE::CScr6573BE() {
    // WaitInitExternal does nothing unless this flag is set. The installed tables are constants of
    // static lifetime, so the pointers stay valid after this object is gone.
    g_fSteps = true;
    CScrProcess::SetMicrosteps(kMicrostepTable, kMicrosteps);
    CScrRecTask::SetSignals(kSignalTable, kSignals);
    CScrRecTask::SetSignalsExtra(kExtraTable, kSignals);
    CScrProcess::SetRepeatCondition(kRepeatConditions, 1);
}

CScr6573BE::~CScr6573BE() {
    g_fSteps = false;
}

void CScr6573BE::SetAMControl(CAMControlBase* control) {
    g_pControl = control;
}

void CScr6573BE::SetExternalReference(CExternalReference* reference) {
    g_pReference = reference;
}

double CScr6573BE::ReadTransducer(uint32_t transducer) {
    if (!g_pControl) return 0.0;
    switch (transducer) {
        case 0:
            return g_pControl->GetQuantityAdsorbed();
        case 2:
            return g_pControl->GetPortDifferentialPressure();
        case 3:
            return g_pControl->GetPoPressure();
        // Numbers without a case of their own, 1 among them, read the sample pressure.
        default:
            return g_pControl->GetSamplePressure();
    }
}

double CScr6573BE::Slope(const double* values, unsigned count, double spacingSeconds) {
    // A single point would make den 0, so this test also guards the division below.
    if (count < 2 || spacingSeconds <= 0) return 0.0;
    const double centre = (count - 1) / 2.0;
    double num = 0.0, den = 0.0;
    for (unsigned i = 0; i < count; ++i) {
        // Least-squares slope over evenly spaced points. The centred positions sum to zero, so the
        // mean of the values need not be subtracted. For 1, 3, 5 at 2 seconds: num is 4, den is 2,
        // and the result is 1 per second.
        num += (i - centre) * values[i];
        den += (i - centre) * (i - centre);
    }
    return num / den / spacingSeconds;
}

void CScrScript6573::Init() {
    // Built on the first call only, so calling Init again just sets the callback once more.
    static CScr6573BE steps;
    CScrProcess::SetRepeatEndCallback(DoRepeatEndLog);
}

CScrScript6573::CScrScript6573(CScrSystemArm& script) : m_rScript(script) {
    // Both lists hold this object's address until the destructor removes it, so the script system
    // must outlive the object.
    m_rScript.Process().Add(this);
    m_rScript.Control().Add(this);
}

CScrScript6573::~CScrScript6573() {
    m_rScript.Process().Remove(this);
    m_rScript.Control().Remove(this);
}

void CScrScript6573::Event(uint16_t code, const uint32_t* values, uint16_t count) {
    m_rScript.Log().AddLog(code, CScrLogMonitor::eKindScript, 1, m_rScript.Process().RunMs(),
                           values, count);
}

void CScrScript6573::OnStep(unsigned short step, CScrProcess*) {
    uint32_t v = step;
    Event(eEventStep, &v, 1);
}
void CScrScript6573::OnSuspend(CScrControl*) {
    Event(eEventSuspend, nullptr, 0);
}
void CScrScript6573::OnResume(CScrControl*) {
    Event(eEventResume, nullptr, 0);
}
void CScrScript6573::OnCancel(CScrControl*) {
    Event(eEventCancel, nullptr, 0);
}

void CScrScript6573::OnDone(CScrProcess*) {
    // Withdraws both requests, so the external reference is not left asked for a reading after the
    // run.
    if (SExternalReferenceRecord* r = Reference()) {
        r->bPressureRequest = 0;
        r->bVacuumRequest = 0;
    }
    if (g_pControl) g_pControl->SetBalanceServoTarget(0.0, false);
    // Clears what an earlier ramp left behind, so that the next run's target signal starts from
    // the servo's own value.
    g_dRampTarget = 0.0;
    g_fInsideRamp = false;
}

void LogMessage(CScrControl* control, uint16_t code, double a, double b) {
    if (!control || !control->Log()) return;
    // The two values travel as float bit patterns, so a reader of the log must turn the words back
    // into floats.
    const uint32_t values[2] = {FloatBits(a), FloatBits(b)};
    uint32_t ms = control->Process() ? control->Process()->RunMs() : 0;
    control->Log()->AddLog(code, CScrLogMonitor::eKindScript, 1, ms, values, 2);
}

void CFrontEndLogHandler::SendLogMessage(ELogMessage code) {
    // Sequence entries carry no values, and their time is 0 rather than the process run time.
    m_rScript.Log().AddLog(static_cast<uint16_t>(code), CScrLogMonitor::eKindSequence, 0, 0,
                           nullptr, 0);
}

void CFrontEndLogHandler::ClearMessages() {
    m_rScript.Log().ClearAllMessages();
}

void AddModuleLogFirstEntry(CScrLogMonitor& moduleLog) {
    constexpr uint16_t kFirstEntryCode = 11;
    moduleLog.AddLog(kFirstEntryCode, CScrLogMonitor::eKindModuleFirst, 0, 0, nullptr, 0);
}
