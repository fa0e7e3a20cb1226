// The analyzer's microsteps, signals and repeat condition, run as scripts on a scripted module:
// every wait goes through the script control onto a manual clock, and what the steps log is read
// back from the script log.
#include "controller/scr6573m.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "controller/eventgroup.h"
#include "controller/extreference.h"
#include "controller/scrsysarm.h"
#include "linklib/bytestream.h"
#include "linklib/semaphore.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "scripted_module.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stands for the module console: a wait advances the clock, and actions scheduled at a time run
// when the clock reaches it.
class CTickedEvents : public CEventGroupArmImp {
public:
    explicit CTickedEvents(CTimeManualClock& clock) : m_clock(clock) {}
    // As the module console does: the recorder's timers are ticked at least every 100 ms.
    bool tickTimers = false;
    void At(uint32_t ms, std::function<void()> action) { m_events.emplace(ms, std::move(action)); }
    unsigned long WaitHandleEvents(unsigned long timeoutMs) override {
        const uint32_t now = m_clock.NowMsec();
        if (!m_events.empty() && m_events.begin()->first <= now + timeoutMs) {
            auto e = m_events.begin();
            if (e->first > now) m_clock.Set(e->first);
            auto action = e->second;
            m_events.erase(e);
            action();
            return 1;
        }
        if (timeoutMs > 1000000) return 0;  // nothing will ever come
        if (tickTimers) {
            const unsigned long step = timeoutMs < 100 ? timeoutMs : 100;
            m_clock.Advance(CTimeInterval(static_cast<uint32_t>(step)));
            CTimeOneShot::Tick();
            return timeoutMs > step ? 1 : 0;  // 1: the group looks again and waits on
        }
        m_clock.Advance(CTimeInterval(static_cast<uint32_t>(timeoutMs)));
        return 0;
    }

private:
    CTimeManualClock& m_clock;
    std::multimap<uint32_t, std::function<void()>> m_events;
};

// A record's payload, written field by field at its offset.
class CPayload {
public:
    explicit CPayload(size_t size) : bytes(size, 0) {}
    CPayload& U32(size_t o, uint32_t v) {
        qvx::CByteWriter::Encode(v, bytes.data() + o);
        return *this;
    }
    CPayload& U16(size_t o, uint16_t v) {
        qvx::CByteWriter::Encode(v, bytes.data() + o);
        return *this;
    }
    CPayload& F32(size_t o, float v) {
        qvx::CByteWriter::Encode(v, bytes.data() + o);
        return *this;
    }
    CPayload& F64(size_t o, double v) {
        qvx::CByteWriter::Encode(v, bytes.data() + o);
        return *this;
    }
    Bytes bytes;
};

class CStepScript {
public:
    CStepScript& Record(uint32_t op, const Bytes& p = {}) {
        uint8_t h[8];
        qvx::CByteWriter::Encode(op, h);
        qvx::CByteWriter::Encode(static_cast<uint32_t>(p.size()), h + 4);
        code.insert(code.end(), h, h + 8);
        code.insert(code.end(), p.begin(), p.end());
        return *this;
    }
    Bytes code;
};

// Microstep opcodes.
enum : uint32_t {
    kWaitInitExternal = 0,
    kWaitTime = 1,
    kWaitTimeIfInstrType = 2,
    kWaitPressCondition = 4,
    kWaitPressStable = 5,
    kSetBalanceServo = 6,
    kSetSampleServo = 7,
    kSetElevator = 8,
    kSetValves = 9
};

// A module that also remembers the set points, pulses and elevator commands it was given, and
// whose elevator moves only when the test says so.
class CRecordingModule : public CScriptedModule {
public:
    std::vector<double> setPoints;
    std::vector<std::pair<int, unsigned long>> pulses;
    std::vector<int> elevatorCommands;
    double balanceTarget = 0.0;
    void SetServo(bool on, EServoDirection d, double t, bool average) override {
        if (on) setPoints.push_back(t);
        CScriptedModule::SetServo(on, d, t, average);
    }
    void PulseValve(CComManualTypes::EValve v, unsigned long ms) override {
        pulses.push_back({v, ms});
    }
    void SetElevator(CComManualTypes::EElevatorActuation a) override {
        elevatorCommands.push_back(a);
        elevator = 2;  // moving
    }
    double GetBalanceServoTarget() override { return balanceTarget; }
    void SetBalanceServoTarget(double t, bool) override { balanceTarget = t; }
    double GetReservoirDifferentialPressureGold() override { return 6.5; }
    double GetSamplePressureGold() override { return 7.5; }
    double GetBalancePressureGold() override { return 8.5; }
    double GetPoPortPressureGold() override { return 9.5; }
};

struct SLogEntry {
    uint16_t code;
    float a, b;
};

class Scr6573 : public ::testing::Test {
protected:
    Scr6573() {
        group.SetWaitHandler(&events);
        CScrScript6573::Init();  // the repeat-end callback
        CScr6573BE::SetAMControl(&module);
        CScr6573BE::SetExternalReference(&reference);
        std::memset(const_cast<SExternalReferenceRecord*>(reference.Record()), 0,
                    sizeof(SExternalReferenceRecord));
    }
    ~Scr6573() override {
        CScr6573BE::SetAMControl(nullptr);
        CScr6573BE::SetExternalReference(nullptr);
    }
    // Runs the script to its end; returns the milliseconds it took.
    uint32_t Run(const CStepScript& s) {
        code = s.code;
        CScrProcess& p = script->Process();
        if (p.State() != CScrProcess::eIdle) p.DoneScript();
        EXPECT_TRUE(p.SetScript(code.data(), code.size(), false));
        const uint32_t t0 = clock.NowMsec();
        p.StartScript();
        return clock.NowMsec() - t0;
    }
    // The microsteps' own entries of the script log (kind 1, two values).
    std::vector<SLogEntry> Log() {
        std::vector<SLogEntry> out;
        Bytes all = script->Log().CopyData(0);
        for (size_t pos = 0; pos + 16 <= all.size();) {
            qvx::CByteReader h(all.data() + pos, 16);
            const uint16_t length = h.GetU16();
            h.Skip(6);
            const uint16_t code = h.GetU16();
            const uint16_t kind = h.GetU16();
            if (length < 16 || pos + length > all.size()) break;
            if (kind == 1 && length == 24) {
                qvx::CByteReader v(all.data() + pos + 16, 8);
                const float a = v.GetF32();
                out.push_back({code, a, v.GetF32()});
            }
            pos += length;
        }
        return out;
    }
    std::vector<uint16_t> Codes() {
        std::vector<uint16_t> c;
        for (const auto& e : Log()) c.push_back(e.code);
        return c;
    }
    SExternalReferenceRecord& Ref() { return *reference.Record(); }

    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    CSemaphore sem;
    CEventGroup group{sem};
    CTickedEvents events{clock};
    std::unique_ptr<CScrSystemArm> script = std::make_unique<CScrSystemArm>(group, 0);
    CScr6573BE steps;  // registers the tables, whatever other tests left there
    CRecordingModule module;
    CExternalReference reference{false};
    Bytes code;
};

TEST_F(Scr6573, WaitTimeIfInstrTypeWaitsTheTimeOfTheModulesKind) {
    struct {
        bool poTube, tall;
        uint32_t ms;
    } cases[] = {{false, false, 10000}, {true, false, 20000}, {true, true, 30000}};
    for (const auto& c : cases) {
        module.poTube = c.poTube;
        module.tall = c.tall;
        const uint32_t took = Run(CStepScript().Record(
            kWaitTimeIfInstrType, CPayload(24).U32(0, 10000).U32(8, 20000).U32(16, 30000).bytes));
        EXPECT_EQ(took, c.ms) << c.poTube << c.tall;
    }
}

CPayload PressCondition(double target, uint32_t timeoutMs, bool timeoutOn, uint32_t transducer,
                        uint32_t direction) {
    CPayload p(24);
    p.F64(0, target).U32(8, timeoutMs).U32(12, timeoutOn ? 1 : 0).U32(16, transducer);
    p.U32(20, direction);
    return p;
}

TEST_F(Scr6573, WaitPressConditionReadsTheChosenTransducer) {
    // Only the chosen transducer meets the condition at once; the others never do.
    struct {
        uint32_t transducer;
        double* reading;
    } cases[] = {{0, &module.qads},
                 {2, &module.portDiff},
                 {3, &module.po},
                 {1, &module.sample},
                 {7, &module.sample}};
    for (const auto& c : cases) {
        module.qads = module.portDiff = module.po = module.sample = 10.0;
        *c.reading = 60.0;
        script->Log().ClearAllMessages();
        const uint32_t took = Run(CStepScript().Record(
            kWaitPressCondition, PressCondition(50.0, 5000, true, c.transducer, 1).bytes));
        EXPECT_EQ(took, 0u) << c.transducer;
        auto log = Log();
        ASSERT_EQ(log.size(), 2u) << c.transducer;
        EXPECT_EQ(log[0].code, eLogStart);
        EXPECT_EQ(log[0].a, 60.0f);
        EXPECT_EQ(log[1].code, eLogEnd);
    }
}

TEST_F(Scr6573, WaitPressConditionWaitsASecondPerReadingInEitherDirection) {
    // Rising: 60, 70, ... read once a second until at or above 100.
    module.sample = 50.0;
    module.onRead = [&] { module.sample += 10.0; };
    uint32_t took =
        Run(CStepScript().Record(kWaitPressCondition, PressCondition(100.0, 0, false, 1, 1).bytes));
    EXPECT_EQ(took, 4000u);
    auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].a, 60.0f);
    EXPECT_EQ(log[1].code, eLogEnd);
    EXPECT_EQ(log[1].a, 100.0f);
    // Falling (any direction but 1): until at or below the target.
    script->Log().ClearAllMessages();
    module.sample = 130.0;
    module.onRead = [&] { module.sample -= 10.0; };
    took =
        Run(CStepScript().Record(kWaitPressCondition, PressCondition(100.0, 0, false, 1, 0).bytes));
    EXPECT_EQ(took, 2000u);
    log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].a, 100.0f);
}

TEST_F(Scr6573, WaitPressConditionTimesOutSkipsAndCancels) {
    module.sample = 10.0;
    // Timeout on: the end and the timeout are logged once the whole seconds are reached.
    uint32_t took = Run(
        CStepScript().Record(kWaitPressCondition, PressCondition(100.0, 5500, true, 1, 1).bytes));
    EXPECT_EQ(took, 5000u);
    EXPECT_EQ(Codes(), std::vector<uint16_t>({eLogStart, eLogEnd, eLogTimedOut}));
    // Timeout off: waits until skipped, which ends the wait as if the condition held.
    script->Log().ClearAllMessages();
    events.At(clock.NowMsec() + 30500, [&] { script->Control().OnSkip(); });
    took =
        Run(CStepScript().Record(kWaitPressCondition, PressCondition(100.0, 0, false, 1, 1).bytes));
    EXPECT_EQ(took, 30500u);
    EXPECT_EQ(Codes(), std::vector<uint16_t>({eLogStart, eLogEnd}));
    // Cancelled: nothing more is logged.
    script->Log().ClearAllMessages();
    events.At(clock.NowMsec() + 2500, [&] { script->Control().OnCancel(); });
    Run(CStepScript().Record(kWaitPressCondition, PressCondition(100.0, 0, false, 1, 1).bytes));
    EXPECT_EQ(Codes(), std::vector<uint16_t>({eLogStart}));
}

CPayload PressStable(double ratePerMin, uint32_t timeoutMs, bool timeoutOn, uint32_t transducer) {
    CPayload p(20);
    p.F64(0, ratePerMin).U32(8, timeoutMs).U32(12, timeoutOn ? 1 : 0).U32(16, transducer);
    return p;
}

TEST_F(Scr6573, WaitPressStableNeedsElevenReadingsBelowTheRate) {
    // A reading that rises 1 mmHg a second: 60 per minute.
    module.qads = 0.0;
    module.onQuantity = [&] { module.qads += 1.0; };
    uint32_t took =
        Run(CStepScript().Record(kWaitPressStable, PressStable(61.0, 0, false, 0).bytes));
    EXPECT_EQ(took, 10000u);  // eleven readings, a second apart
    auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, eLogStart);
    EXPECT_EQ(log[0].a, 1.0f);
    EXPECT_EQ(log[1].code, eLogStable);
    EXPECT_EQ(log[1].a, 12.0f);
    EXPECT_NEAR(log[1].b, 60.0f, 1e-3f);
    // Below the rate it is never stable: the timeout ends it.
    script->Log().ClearAllMessages();
    took = Run(CStepScript().Record(kWaitPressStable, PressStable(59.0, 20000, true, 0).bytes));
    EXPECT_EQ(took, 20000u);
    EXPECT_EQ(Codes(), std::vector<uint16_t>({eLogStart, eLogEnd, eLogTimedOut}));
    // A skip logs it as stable; a cancel logs nothing more.
    script->Log().ClearAllMessages();
    events.At(clock.NowMsec() + 3000, [&] { script->Control().OnSkip(); });
    Run(CStepScript().Record(kWaitPressStable, PressStable(59.0, 0, false, 0).bytes));
    EXPECT_EQ(Codes(), std::vector<uint16_t>({eLogStart, eLogStable}));
    script->Log().ClearAllMessages();
    events.At(clock.NowMsec() + 3000, [&] { script->Control().OnCancel(); });
    Run(CStepScript().Record(kWaitPressStable, PressStable(59.0, 0, false, 0).bytes));
    EXPECT_EQ(Codes(), std::vector<uint16_t>({eLogStart}));
}

CPayload Servo(bool on, uint32_t direction, float target, float step, uint32_t limitMs,
               bool direct) {
    CPayload p(44);
    p.U32(0, on ? 1 : 0).U32(8, direction).F32(16, target).F32(24, step).U32(32, limitMs);
    p.U32(40, direct ? 1 : 0);
    return p;
}

TEST_F(Scr6573, SampleServoRampsOneStepASecondUntilNearItsTarget) {
    // The pressure follows the set point by the next reading.
    module.sample = 40.0;
    module.onRead = [&] {
        if (module.servoOn) module.sample = module.target;
    };
    uint32_t took = Run(
        CStepScript().Record(kSetSampleServo, Servo(true, 0, 100.0f, 10.0f, 60000, false).bytes));
    EXPECT_EQ(module.setPoints, std::vector<double>({50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(module.direction, eServoDirection0);
    EXPECT_EQ(took, 6000u);
    auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].a, 40.0f);
    EXPECT_EQ(log[1].code, eLogEnd);
    EXPECT_EQ(log[1].a, 100.0f);
    // Downwards: steps of 25 not below the target; stops once under target + 1.
    module.setPoints.clear();
    script->Log().ClearAllMessages();
    Run(CStepScript().Record(kSetSampleServo, Servo(true, 1, 30.0f, 25.0f, 60000, false).bytes));
    EXPECT_EQ(module.setPoints, std::vector<double>({75, 50, 30}));
    EXPECT_EQ(module.direction, eServoDirection1);
}

TEST_F(Scr6573, SampleServoRampThatCannotFollowEndsAtItsTimeLimit) {
    module.sample = 40.0;  // the pressure never moves
    const uint32_t took = Run(
        CStepScript().Record(kSetSampleServo, Servo(true, 0, 100.0f, 10.0f, 5000, false).bytes));
    EXPECT_EQ(took, 5000u);
    EXPECT_EQ(module.setPoints.size(), 5u);
    EXPECT_EQ(Codes(), std::vector<uint16_t>({eLogStart, eLogEnd, eLogTimedOut}));
}

TEST_F(Scr6573, SampleServoDirectAndOff) {
    Run(CStepScript().Record(kSetSampleServo, Servo(true, 5, 123.0f, 1.0f, 0, true).bytes));
    EXPECT_TRUE(module.servoOn);
    EXPECT_EQ(module.direction, eServoDirection1);
    EXPECT_EQ(module.target, 123.0);
    EXPECT_TRUE(Log().empty());
    Run(CStepScript().Record(kSetSampleServo, Servo(true, 0, 50.0f, 1.0f, 0, true).bytes));
    EXPECT_EQ(module.direction, eServoDirection0);
    Run(CStepScript().Record(kSetSampleServo, Servo(false, 0, 0.0f, 0.0f, 0, false).bytes));
    EXPECT_FALSE(module.servoOn);
}

TEST_F(Scr6573, BalanceServoOnLogsAroundItsTargetAndOffDisables) {
    module.portDiff = 0.25;
    Run(CStepScript().Record(kSetBalanceServo, Servo(true, 0, 2.5f, 0.0f, 0, false).bytes));
    EXPECT_TRUE(module.balance);
    EXPECT_EQ(module.balanceTarget, 2.5);
    EXPECT_EQ(Codes(), std::vector<uint16_t>({eLogStart, eLogEnd}));
    Run(CStepScript().Record(kSetBalanceServo, Servo(false, 0, 9.0f, 0.0f, 0, false).bytes));
    EXPECT_FALSE(module.balance);
}

TEST_F(Scr6573, SetElevatorWaitsForTheStateOfItsAction) {
    struct {
        uint32_t action;
        int command, done;
    } cases[] = {{1, CComManualTypes::eElevatorRaise, 4},
                 {0, CComManualTypes::eElevatorLower, 0},
                 {2, CComManualTypes::eElevatorStop, 2}};
    for (const auto& c : cases) {
        module.elevatorCommands.clear();
        // The elevator reaches its end 3.5 s after the command (a stop is at once).
        if (c.done != 2) events.At(clock.NowMsec() + 3500, [&, c] { module.elevator = c.done; });
        const uint32_t took =
            Run(CStepScript().Record(kSetElevator, CPayload(8).U32(0, c.action).U32(4, 1).bytes));
        EXPECT_EQ(module.elevatorCommands, std::vector<int>({c.command})) << c.action;
        EXPECT_EQ(took, c.done == 2 ? 0u : 4000u) << c.action;
    }
    // Without the wait flag it returns at once; an unknown action does nothing.
    module.elevatorCommands.clear();
    EXPECT_EQ(Run(CStepScript().Record(kSetElevator, CPayload(8).U32(0, 1).bytes)), 0u);
    Run(CStepScript().Record(kSetElevator, CPayload(8).U32(0, 3).U32(4, 1).bytes));
    EXPECT_EQ(module.elevatorCommands, std::vector<int>({CComManualTypes::eElevatorRaise}));
    // A cancel ends the wait for an elevator that never arrives.
    events.At(clock.NowMsec() + 2500, [&] { script->Control().OnCancel(); });
    EXPECT_EQ(Run(CStepScript().Record(kSetElevator, CPayload(8).U32(0, 0).U32(4, 1).bytes)),
              2500u);
}

TEST_F(Scr6573, SetValvesClosesThenOpensThenPulses) {
    for (auto& v : module.valves) v = eValveOpen;
    module.valves[8] = eValveClosed;
    // Close 0, 3 and 9; open 3 and 8 (3 is in both: it ends open); pulse 1 and 9; bit 10 is no
    // valve.
    Run(CStepScript().Record(kSetValves, CPayload(12)
                                             .U32(0, (1u << 3) | (1u << 8) | (1u << 10))
                                             .U32(4, 1u | (1u << 3) | (1u << 9) | (1u << 10))
                                             .U32(8, (1u << 1) | (1u << 9) | (1u << 10))
                                             .bytes));
    EXPECT_EQ(module.valves[0], eValveClosed);
    EXPECT_EQ(module.valves[3], eValveOpen);
    EXPECT_EQ(module.valves[8], eValveOpen);
    EXPECT_EQ(module.valves[9], eValveClosed);
    EXPECT_EQ(module.valves[2], eValveOpen);
    EXPECT_EQ(module.pulses, (std::vector<std::pair<int, unsigned long>>{{1, 300}, {9, 300}}));
}

// ---- signals -----------------------------------------------------------------------------

// Records one point of the given signals into table 0 and returns its values.
class Scr6573Signals : public Scr6573 {
protected:
    std::vector<float> Point(const std::vector<uint16_t>& ids) {
        CPayload setup(4);
        setup.U16(0, 0).U16(2, static_cast<uint16_t>(ids.size()));
        CPayload point(8 + 2 * ids.size());
        point.U16(0, 0).U16(2, static_cast<uint16_t>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i) point.U16(8 + 2 * i, ids[i]);
        Run(CStepScript()
                .Record(CScrProcess::eRecordTables, CPayload(2).U16(0, 1).bytes)
                .Record(CScrProcess::eRecordSetupTable, setup.bytes)
                .Record(CScrProcess::eRecordPoint, point.bytes));
        CScrRecData& data = script->RecData();
        const CScrRecBlock& block = data.GetBlock(0, data.GetMaxBlockNum(0));
        std::vector<float> out;
        if (block.GetNumPoints() != 1) return out;
        qvx::CByteReader r(block.GetPoint(0) + 4, 4 * ids.size());
        for (size_t i = 0; i < ids.size(); ++i) out.push_back(r.GetF32());
        return out;
    }
};

TEST_F(Scr6573Signals, EverySignalReadsItsSource) {
    module.qads = 1.5;
    module.sample = 2.5;
    module.portDiff = 3.5;
    module.po = 4.5;
    module.target = 5.5;
    module.balanceTarget = 5.75;
    module.elevator = 4;
    Ref().bPressureValid = 1;
    Ref().dPressure = 700.25;
    Ref().bVacuumValid = 0;
    Ref().dVacuum = 3.0;
    // Signal 14 (vacuum gauge not valid) and 15 ask the user, in that order.
    std::vector<uint16_t> asked;
    events.At(clock.NowMsec() + 1000, [&] {
        asked.push_back(script->Control().ExternalDataID());
        script->Control().OnContinueExternalData(0.125f);
    });
    events.At(clock.NowMsec() + 2000, [&] {
        asked.push_back(script->Control().ExternalDataID());
        script->Control().OnContinueExternalData(77.5f);
    });
    std::vector<uint16_t> ids(16);
    for (uint16_t i = 0; i < 16; ++i) ids[i] = i;
    EXPECT_EQ(Point(ids), std::vector<float>({1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 5.75f, 6.5f, 7.5f, 8.5f,
                                              9.5f, 2.0f, 700.25f, -1.0f, 700.25f, 0.125f, 77.5f}));
    EXPECT_EQ(asked, std::vector<uint16_t>({14, 15}));
}

TEST_F(Scr6573Signals, ElevatorGaugesAndUnknownIds) {
    struct {
        int elevator;
        float value;
    } elevator[] = {{0, 1.0f}, {4, 2.0f}, {2, 0.0f}, {1, 0.0f}, {3, 0.0f}};
    for (const auto& e : elevator) {
        module.elevator = e.elevator;
        EXPECT_EQ(Point({10}), std::vector<float>({e.value})) << e.elevator;
    }
    // A valid vacuum gauge answers signal 14 without asking the user; an invalid pressure gauge
    // reads -1.0. An id beyond the tables records 0.
    Ref().bVacuumValid = 1;
    Ref().dVacuum = 12.5;
    Ref().bPressureValid = 0;
    EXPECT_EQ(Point({14, 12, 11, 40}), std::vector<float>({12.5f, 12.5f, -1.0f, 0.0f}));
    EXPECT_FALSE(script->Control().IsWaitingExternalData());
}

TEST_F(Scr6573Signals, CancelledUserSignalStoresNoPoint) {
    events.At(clock.NowMsec() + 1000, [&] { script->Control().OnCancel(); });
    EXPECT_TRUE(Point({1, 15}).empty());
}

TEST_F(Scr6573Signals, ServoTargetSignalDuringARampIsItsFinalTarget) {
    module.sample = 40.0;
    module.target = 7.0;
    // Every pressure reading of the ramp also records signal 4 into table 0.
    const uint16_t id = 4;
    module.onRead = [&] {
        if (module.servoOn) module.sample = module.target;
        script->RecTask().RecordData(0, 1, &id, nullptr);
    };
    Run(CStepScript()
            .Record(CScrProcess::eRecordTables, CPayload(2).U16(0, 1).bytes)
            .Record(CScrProcess::eRecordSetupTable, CPayload(4).U16(0, 0).U16(2, 1).bytes)
            .Record(kSetSampleServo, Servo(true, 0, 95.0f, 10.0f, 60000, false).bytes));
    CScrRecData& data = script->RecData();
    const CScrRecBlock& block = data.GetBlock(0, data.GetMaxBlockNum(0));
    std::vector<float> seen;
    for (uint16_t i = 0; i < block.GetNumPoints(); ++i)
        seen.push_back(qvx::CByteReader(block.GetPoint(i) + 4, 4).GetF32());
    // Before the ramp the servo's own target; inside it the final target while the set point
    // climbs 50, 60, ... 90; after it the servo's target again.
    EXPECT_EQ(module.setPoints, std::vector<double>({50, 60, 70, 80, 90, 95}));
    EXPECT_EQ(seen, std::vector<float>({7, 95, 95, 95, 95, 95, 95, 95, 95}));
    // The script's end clears the ramp: the signal reads the servo again.
    module.onRead = nullptr;
    module.target = 12.0;
    EXPECT_EQ(Point({4}), std::vector<float>({12.0f}));
}

// ---- periodic recording ------------------------------------------------------------------

TEST_F(Scr6573Signals, PeriodicRecordingKeepsSixtyFourIdsAndRunsUntilStopped) {
    events.tickTimers = true;
    module.sample = 2.5;
    module.qads = 99.0;
    // 70 ids: the first 64 the sample pressure, the rest the quantity reading.
    CPayload start(8 + 2 * 70);
    start.U32(0, 1000).U16(4, 0).U16(6, 70);
    for (size_t k = 0; k < 70; ++k) start.U16(8 + 2 * k, k < 64 ? 1 : 0);
    // A second start while recording (another table, another period) is ignored.
    CPayload second(10);
    second.U32(0, 100).U16(4, 1).U16(6, 1).U16(8, 0);
    Run(CStepScript()
            .Record(CScrProcess::eRecordTables, CPayload(2).U16(0, 2).bytes)
            .Record(CScrProcess::eRecordSetupTable, CPayload(4).U16(0, 0).U16(2, 70).bytes)
            .Record(CScrProcess::eRecordSetupTable, CPayload(4).U16(0, 1).U16(2, 1).bytes)
            .Record(CScrProcess::eRecordStart, start.bytes)
            .Record(CScrProcess::eRecordStart, second.bytes)
            .Record(kWaitTime, CPayload(4).U32(0, 3500).bytes)
            .Record(CScrProcess::eRecordStop)
            .Record(kWaitTime, CPayload(4).U32(0, 3000).bytes));
    CScrRecData& data = script->RecData();
    EXPECT_EQ(data.GetNumPoints(1), 0);
    // Three points of 70 signals fill a block: the points lie in two blocks.
    std::vector<const char*> points;
    for (uint16_t b = data.GetMinBlockNum(0); b <= data.GetMaxBlockNum(0); ++b) {
        const CScrRecBlock& block = data.GetBlock(0, b);
        for (uint16_t i = 0; i < block.GetNumPoints(); ++i) points.push_back(block.GetPoint(i));
    }
    ASSERT_EQ(points.size(), 4u);  // at 0, 1, 2 and 3 s; none after the stop
    for (uint32_t i = 0; i < 4; ++i) {
        qvx::CByteReader r(points[i], 4 * 71);
        // The first point at the first tick (the console ticks every 100 ms), then one a period.
        EXPECT_EQ(r.GetU32(), 100u + 1000u * i);
        for (int k = 0; k < 70; ++k) {
            const float v = r.GetF32();
            if (k < 64) {
                EXPECT_EQ(v, 2.5f) << k;
            } else {
                EXPECT_NE(v, 99.0f) << "id beyond the 64th recorded, slot " << k;
            }
        }
    }
}

TEST_F(Scr6573Signals, ScriptEndStopsThePeriodicRecording) {
    events.tickTimers = true;
    Run(CStepScript()
            .Record(CScrProcess::eRecordTables, CPayload(2).U16(0, 1).bytes)
            .Record(CScrProcess::eRecordSetupTable, CPayload(4).U16(0, 0).U16(2, 1).bytes)
            .Record(CScrProcess::eRecordStart,
                    CPayload(10).U32(0, 200).U16(4, 0).U16(6, 1).U16(8, 1).bytes)
            .Record(kWaitTime, CPayload(4).U32(0, 1000).bytes));
    EXPECT_FALSE(script->RecTask().IsRecording());
    const uint16_t points = script->RecData().GetNumPoints(0);
    EXPECT_GE(points, 5);
    // Time goes on in the module console: nothing more is recorded.
    for (int i = 0; i < 20; ++i) {
        clock.Advance(CTimeInterval(100));
        CTimeOneShot::Tick();
    }
    EXPECT_EQ(script->RecData().GetNumPoints(0), points);
}

// ---- repeat condition ----------------------------------------------------------------------

CPayload Conditional(uint16_t count, double ratePerMin, uint32_t transducer, uint16_t interval,
                     uint16_t readings) {
    CPayload p(8 + 16);
    p.U16(0, count).U16(2, 0);
    p.F64(8, ratePerMin).U32(16, transducer).U16(20, interval).U16(22, readings);
    return p;
}

TEST_F(Scr6573, PressureNotStableRepeatsUntilTheSlopeFallsBelowTheRate) {
    // Rising 2 per reading for three passes, then flat.
    int reads = 0;
    module.onQuantity = [&] {
        ++reads;
        if (reads <= 15) module.qads += 2.0;
    };
    const uint32_t took =
        Run(CStepScript()
                .Record(CScrProcess::eConditionalRepeat, Conditional(10, 30.0, 0, 2, 5).bytes)
                .Record(CScrProcess::eRepeatEnd));
    // Five readings two seconds apart per pass; the fourth pass is flat.
    EXPECT_EQ(reads, 20);
    EXPECT_EQ(took, 40000u);
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, eLogFoundStable);
    EXPECT_EQ(log[0].a, 0.0f);
}

TEST_F(Scr6573, RepeatGroupThatRunsOutLogsItsCountAndTheLastSlope) {
    module.onQuantity = [&] { module.qads += 3.0; };  // 3 per reading, 1 s apart: 180 a minute
    Run(CStepScript()
            .Record(CScrProcess::eConditionalRepeat, Conditional(3, 60.0, 0, 1, 4).bytes)
            .Record(CScrProcess::eRepeatEnd));
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, eLogRepeatEnded);
    EXPECT_EQ(log[0].a, 3.0f);
    EXPECT_NEAR(log[0].b, 3.0f, 1e-5f);  // per second
}

TEST_F(Scr6573, CancelInsideTheRepeatConditionEndsTheGroup) {
    module.onQuantity = [&] { module.qads += 3.0; };
    events.At(clock.NowMsec() + 2500, [&] { script->Control().OnCancel(); });
    const uint32_t took =
        Run(CStepScript()
                .Record(CScrProcess::eConditionalRepeat, Conditional(100, 60.0, 0, 1, 4).bytes)
                .Record(CScrProcess::eRepeatEnd));
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(script->Process().State(), CScrProcess::eCompletedCancelled);
}

}  // namespace
