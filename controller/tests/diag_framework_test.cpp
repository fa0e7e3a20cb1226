// The diagnostic step framework on a scripted module and a manual clock: countdowns and prompts
// with the operator's cancel, repeat groups, the bounded waits for a pressure or for stability,
// the servo ramp, valves and elevator, recorded series, and the run that owns the steps.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "controller/analyzer_diagnostics.h"
#include "controller/service_diagnostics.h"
#include "diag_fixture.h"

namespace {

// A step that counts how often it ran and was deleted, and answers as told.
struct SCounts {
    int executed = 0;
    int deleted = 0;
};
class CCountingOp : public IDiagnosticOp {
public:
    CCountingOp(SCounts& c, bool result, bool throws = false)
        : m_rCounts(c), m_fResult(result), m_fThrows(throws) {}
    ~CCountingOp() override { ++m_rCounts.deleted; }
    bool Execute() override {
        ++m_rCounts.executed;
        if (m_fThrows)
            throw CTransducerRangeError(CTransducerRangeError::eUnderRange,
                                        NNamedValues::EValue(3800), NNamedValues::EValue(4000), 0);
        return m_fResult;
    }

private:
    SCounts& m_rCounts;
    bool m_fResult;
    bool m_fThrows;
};

// A condition that answers from a script, then 0.
class CScriptedCond : public IDiagnosticCond {
public:
    explicit CScriptedCond(std::vector<int32_t> answers, int* checks = nullptr)
        : m_aAnswers(std::move(answers)), m_pChecks(checks) {}
    int32_t Check() override {
        if (m_pChecks) ++*m_pChecks;
        if (m_iNext >= m_aAnswers.size()) return eMet;
        return m_aAnswers[m_iNext++];
    }

private:
    std::vector<int32_t> m_aAnswers;
    size_t m_iNext = 0;
    int* m_pChecks;
};

using Framework = DiagTest;

TEST_F(Framework, CountAnswersNotYetForItsCountThenMet) {
    for (int n : {0, 1, 5}) {
        CCondCount c(n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(c.Check(), 1) << n << " check " << i;
        EXPECT_EQ(c.Check(), 0) << n;
        EXPECT_EQ(c.Check(), 0) << n;
    }
}

TEST_F(Framework, CountdownShowsMinutesAndSecondsTickByTick) {
    auto a = Make();
    std::vector<std::string> shown;
    op.hook = [&](CDiagOperator& o) {
        shown.push_back(o.lines[2].substr(0, 5));
        return KEY_NONE;
    };
    const uint32_t t0 = clock.now;
    int remaining = 3;
    EXPECT_TRUE(a->WaitOnDiagnosticStep(DiagnosticText(4564), remaining, 3));
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(clock.now - t0, 3000u);
    ASSERT_EQ(shown.size(), 15u);
    EXPECT_EQ(shown.front(), " 0:03");
    EXPECT_EQ(shown[4], " 0:03");
    EXPECT_EQ(shown[5], " 0:02");
    EXPECT_EQ(shown.back(), " 0:01");
    EXPECT_EQ(TrimRight(op.lines[1]), "Wait");

    EXPECT_EQ(CountdownText(240, 5), " 4:00");
    EXPECT_EQ(CountdownText(3120, 5), "52:00");
    EXPECT_EQ(CountdownText(6000, 6), "100:00");
    shown.clear();
    remaining = 6000;
    EXPECT_TRUE(a->WaitOnDiagnosticStep(DiagnosticText(3416), remaining, 1));
    EXPECT_EQ(shown.front().substr(0, 5), "100:0");
    EXPECT_EQ(remaining, 5999);
}

TEST_F(Framework, CountdownInChunksLowersTheRemainingTime) {
    auto a = Make();
    std::vector<std::string> firsts;
    std::string last;
    bool fresh = true;
    op.hook = [&](CDiagOperator& o) {
        if (fresh) firsts.push_back(o.lines[2].substr(0, 5));
        fresh = false;
        last = o.lines[2].substr(0, 5);
        return KEY_NONE;
    };
    int remaining = 10;
    std::vector<int> left;
    std::vector<std::string> lasts;
    for (int i = 0; i < 3; ++i) {
        fresh = true;
        EXPECT_TRUE(a->WaitOnDiagnosticStep(DiagnosticText(4564), remaining, 4));
        left.push_back(remaining);
        lasts.push_back(last);
    }
    EXPECT_EQ(left, (std::vector<int>{6, 2, 0}));
    EXPECT_EQ(firsts, (std::vector<std::string>{" 0:10", " 0:06", " 0:02"}));
    EXPECT_EQ(lasts, (std::vector<std::string>{" 0:07", " 0:03", " 0:01"}));
    // Nothing left, or a chunk of nothing: no wait, and the time is not lowered by a 0 chunk.
    const uint32_t t0 = clock.now;
    EXPECT_TRUE(a->WaitOnDiagnosticStep(DiagnosticText(4564), remaining, 4));
    EXPECT_EQ(remaining, 0);
    remaining = 5;
    EXPECT_TRUE(a->WaitOnDiagnosticStep(DiagnosticText(4564), remaining, 0));
    EXPECT_EQ(remaining, 5);
    EXPECT_EQ(clock.now, t0);
}

// A countdown is timed by the clock, not by counting its polls: the display and key work of each
// poll (here 50 ms of it, as on a busy machine) does not lengthen it, and the time spent in a
// declined cancel question is added, not taken off.
TEST_F(Framework, ACountdownLastsItsTimeHoweverLongEachPollTakes) {
    auto a = Make();
    std::string last;
    op.hook = [&](CDiagOperator& o) {
        clock.now += 50;
        last = o.lines[2].substr(0, 5);
        return KEY_NONE;
    };
    uint32_t t0 = clock.now;
    int remaining = 20;
    EXPECT_TRUE(a->WaitOnDiagnosticStep(DiagnosticText(3416), remaining, 20));
    EXPECT_EQ(remaining, 0);
    EXPECT_GE(clock.now - t0, 20000u);
    EXPECT_LT(clock.now - t0, 20250u);
    EXPECT_EQ(last, " 0:01");
    // Escape, two seconds in the question, Escape again: the wait goes on for its whole 5 s.
    op.keys = {KEY_ESCAPE};
    op.keys.insert(op.keys.end(), 10, KEY_NONE);
    op.keys.push_back(KEY_ESCAPE);
    t0 = clock.now;
    remaining = 5;
    EXPECT_TRUE(a->WaitOnDiagnosticStep(DiagnosticText(3416), remaining, 5));
    EXPECT_EQ(op.confirmations, 0);
    EXPECT_GE(clock.now - t0, 7000u);
    EXPECT_LT(clock.now - t0, 7300u);
}

TEST_F(Framework, WaitConditionAnswersOncePerSliceAndAlwaysEnds) {
    auto a = Make();
    const CDiagnosticConditionFactory c(a.get());
    std::unique_ptr<IDiagnosticCond> w(c.Wait(DiagnosticText(4564), 60, 10));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->Check(), 1) << i;
    EXPECT_EQ(w->Check(), 0);
    // An interval of nothing waits the rest in one slice instead of holding its group for ever.
    const uint32_t t0 = clock.now;
    std::unique_ptr<IDiagnosticCond> z(c.Wait(DiagnosticText(4564), 7, 0));
    EXPECT_EQ(z->Check(), 0);
    EXPECT_EQ(clock.now - t0, 7000u);
}

TEST_F(Framework, EscapeConfirmedCancelsAWaitAndDropsTheQueuedMessages) {
    auto a = Make();
    a->RunStatus().SetOperation(4507);
    CMessageQueue::Instance().Add(CMessageQueue::eResults, CMessage("old", "result"));
    // Escape declined (the wait goes on), another key beeps once.
    op.keys = {KEY_ESCAPE, KEY_BACK, '5'};
    int remaining = 2;
    const int beeps = op.beeps;
    EXPECT_TRUE(a->WaitOnDiagnosticStep(DiagnosticText(4564), remaining, 2));
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(op.beeps - beeps, 1);
    EXPECT_TRUE(CMessageQueue::Instance().HasMessage());
    // Escape confirmed: cancelled, the time left as it was.
    op.keys = {KEY_ESCAPE};
    remaining = 100;
    EXPECT_FALSE(a->WaitOnDiagnosticStep(DiagnosticText(4564), remaining, 100));
    EXPECT_EQ(remaining, 100);
    EXPECT_EQ(op.confirmations, 1);
    ASSERT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes.back(), eLogOperatorCancelled);
    EXPECT_FALSE(CMessageQueue::Instance().HasMessage());
}

TEST_F(Framework, PromptWaitsForEnterAndRestoresTheOperationLine) {
    auto a = Make();
    a->RunStatus().SetOperation(4506);
    op.keys = {'7', KEY_NONE, KEY_ENTER};
    EXPECT_TRUE(a->WaitOnDiagnosticStep(CMessage(NNamedValues::EValue(4578))));
    EXPECT_EQ(TrimRight(op.lines[0]), "System Check");
    EXPECT_GE(op.beeps, 1);
    op.cancelAtPrompt = 1;
    EXPECT_FALSE(a->WaitOnDiagnosticStep(CMessage(NNamedValues::EValue(4578))));
    ASSERT_EQ(op.prompts.size(), 1u);
    EXPECT_EQ(op.prompts[0], "Remove sample port|tube.");
}

TEST_F(Framework, RepeatGroupStopsAtTheFirstAnswerOnlyWhenAskedTo) {
    struct SCase {
        bool stopAtFirst;
        int laterOpRuns;
        int laterCondChecks;
    };
    for (const SCase& c : {SCase{true, 0, 0}, SCase{false, 1, 1}}) {
        SCounts first, later;
        int checks = 0;
        COperCondRepeatGroup g(c.stopAtFirst);
        g.AddOper(new CCountingOp(first, true))
            ->AddCond(new CScriptedCond({0}))
            ->AddOper(new CCountingOp(later, true))
            ->AddCond(new CScriptedCond({2}, &checks))
            ->AddOper(nullptr)
            ->AddCond(nullptr);
        EXPECT_EQ(g.Check(), 0) << c.stopAtFirst;
        EXPECT_EQ(first.executed, 1);
        EXPECT_EQ(later.executed, c.laterOpRuns) << c.stopAtFirst;
        // A cancel answered after the group's condition was met no longer counts.
        EXPECT_EQ(checks, c.laterCondChecks) << c.stopAtFirst;
    }
}

TEST_F(Framework, AFailingStepInANestedGroupEndsEveryGroupAndTheRun) {
    auto a = Make();
    a->RunStatus().SetOperation(4505);
    SCounts inner, after;
    auto* outer = new COperCondRepeatGroup(false);
    auto* nested = new COperCondRepeatGroup(true);
    nested->AddCond(new CScriptedCond({1, 1}))->AddOper(new CCountingOp(inner, false));
    outer->AddOper(nested)->AddCond(new CCondCount(100));
    std::vector<IDiagnosticOp*> steps{outer, new CCountingOp(after, true)};
    EXPECT_FALSE(a->RunDiagnostic(NNamedValues::EValue(4505), steps));
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(inner.executed, 1);
    EXPECT_EQ(inner.deleted, 1);
    EXPECT_EQ(after.executed, 0);
    EXPECT_EQ(after.deleted, 1);
    // Back in reload and idle.
    EXPECT_EQ(a->RunStatus().Operation(), 3400);
    EXPECT_EQ(module.valves[CComManualTypes::eVacuum], eValveOpen);
    EXPECT_TRUE(module.servoOn);
}

TEST_F(Framework, RunDeletesEveryStepAlsoWhenAReadingThrows) {
    auto a = Make();
    SCounts c;
    std::vector<IDiagnosticOp*> steps{new CCountingOp(c, true), new CCountingOp(c, true, true),
                                      new CCountingOp(c, true)};
    EXPECT_THROW(a->RunDiagnostic(NNamedValues::EValue(4506), steps), CTransducerRangeError);
    EXPECT_EQ(c.executed, 2);
    EXPECT_EQ(c.deleted, 3);
    EXPECT_TRUE(steps.empty());
    std::vector<IDiagnosticOp*> none;
    EXPECT_TRUE(a->RunDiagnostic(NNamedValues::EValue(4506), none));
    EXPECT_EQ(TrimRight(op.lines[0]), "System Check");
}

TEST_F(Framework, ValveMaskSetsAllTenValves) {
    auto a = Make();
    const CDiagnosticStepFactory f(a.get());
    for (int mask : {0, 249, 768, 1023, 1023 | 4096}) {
        std::unique_ptr<IDiagnosticOp> s(f.Valve(mask));
        EXPECT_TRUE(s->Execute());
        EXPECT_EQ(module.Mask(), mask & 1023) << mask;
    }
}

TEST_F(Framework, ServoAndElevatorStepsOnlyChangeWhatDiffers) {
    auto a = Make();
    const CDiagnosticStepFactory f(a.get());
    // Off when already off: nothing at all.
    module.servoOn = false;
    module.target = 123.0;
    std::unique_ptr<IDiagnosticOp>(f.SetSampleServo(false, true, 0.0))->Execute();
    EXPECT_FALSE(module.servoOn);
    EXPECT_EQ(module.target, 123.0);
    std::unique_ptr<IDiagnosticOp>(f.SetSampleServo(true, true, 888.0))->Execute();
    EXPECT_TRUE(module.servoOn);
    EXPECT_EQ(module.direction, eServoDirection0);
    EXPECT_EQ(module.target, 888.0);
    std::unique_ptr<IDiagnosticOp>(f.SetSampleServo(true, false, 10.0))->Execute();
    EXPECT_EQ(module.direction, eServoDirection1);
    // Stop with the elevator at rest does nothing; stop while raising ends the movement.
    std::unique_ptr<IDiagnosticOp>(f.Elevator(NDiagnostics::eStop))->Execute();
    EXPECT_EQ(module.GetElevatorState(), 0);
    std::unique_ptr<IDiagnosticOp>(f.Elevator(NDiagnostics::eRaise))->Execute();
    std::unique_ptr<IDiagnosticOp>(f.Elevator(NDiagnostics::eRaise))->Execute();  // still raising
    EXPECT_EQ(module.GetElevatorState(), 3);
    clock.now += 5000;
    std::unique_ptr<IDiagnosticOp>(f.Elevator(NDiagnostics::eStop))->Execute();
    EXPECT_EQ(module.GetElevatorState(), 2);
}

TEST_F(Framework, RecordingWithATimeTakesAPointAtTheStartOfEveryInterval) {
    auto a = Make();
    CTimeTimer stopwatch;
    stopwatch.Reset();
    std::vector<CTransducerData> series;
    InitArrayWithAllTranducers(a.get(), &stopwatch, series, false);
    InitArrayWithAllTranducers(a.get(), &stopwatch, series, true);
    ASSERT_EQ(series.size(), 8u);
    EXPECT_EQ(series[0].Id().id, 0);
    EXPECT_EQ(series[7].Id().id, 7);
    module.gold[3] = 0.25;
    const CDiagnosticStepFactory f(a.get());
    std::unique_ptr<IDiagnosticOp> rec(f.Record(series, 30, 10));
    EXPECT_TRUE(rec->Execute());
    ASSERT_EQ(series[0].Points().size(), 3u);
    EXPECT_DOUBLE_EQ(series[0].Points()[1].first, 10.0 / 60.0);
    EXPECT_DOUBLE_EQ(series[0].Points()[2].first, 20.0 / 60.0);
    EXPECT_DOUBLE_EQ(series[0].Points()[2].second, 760.0);
    EXPECT_DOUBLE_EQ(series[7].Points()[0].second, 0.25);
    // As a condition: n checks record n points, the last answering met.
    const CDiagnosticConditionFactory c(a.get());
    std::unique_ptr<IDiagnosticCond> two(c.Record(series, 2));
    EXPECT_EQ(two->Check(), 1);
    EXPECT_EQ(two->Check(), 0);
    EXPECT_EQ(two->Check(), 0);
    EXPECT_EQ(series[0].Points().size(), 5u);
}

TEST_F(Framework, WaitForPressureEndsWhenReachedOrAtItsLimit) {
    auto a = Make();
    const CDiagnosticStepFactory f(a.get());
    module.sample = 100.0;
    module.onRead = [&] { module.sample += 50.0; };
    uint32_t t0 = clock.now;
    std::unique_ptr<IDiagnosticOp>(
        f.WaitForPressure(STransducerId{0}, CCondPress::eAtOrAbove, 250.0, 60, 1))
        ->Execute();
    EXPECT_EQ(clock.now - t0, 3000u);
    // A pressure that never comes: the time limit ends the step, without failing it.
    module.onRead = nullptr;
    module.sample = 10.0;
    t0 = clock.now;
    EXPECT_TRUE(std::unique_ptr<IDiagnosticOp>(
                    f.WaitForPressure(STransducerId{0}, CCondPress::eAtOrAbove, 700.0, 6, 1))
                    ->Execute());
    EXPECT_EQ(clock.now - t0, 6000u);
}

TEST_F(Framework, StabilizeEndsOnAFlatReadingOrByTime) {
    auto a = Make();
    const CDiagnosticStepFactory f(a.get());
    module.sample = 0.5;
    uint32_t t0 = clock.now;
    EXPECT_TRUE(std::unique_ptr<IDiagnosticOp>(f.Stabilize(STransducerId{0}, 0.001, 240, 1, 11))
                    ->Execute());
    EXPECT_EQ(clock.now - t0, 11000u);  // the window fills after 11 one-second readings
    // Still falling fast: out of time; a window longer than the time can hold: out of time too.
    module.onRead = [&] { module.sample -= 0.01; };
    t0 = clock.now;
    std::unique_ptr<IDiagnosticOp>(f.Stabilize(STransducerId{0}, 0.001, 240, 1, 11))->Execute();
    EXPECT_EQ(clock.now - t0, 240000u);
    module.onRead = nullptr;
    t0 = clock.now;
    std::unique_ptr<IDiagnosticOp>(f.Stabilize(STransducerId{0}, 0.01, 40, 4, 99))->Execute();
    EXPECT_EQ(clock.now - t0, 40000u);
}

TEST_F(Framework, RampMovesTheTargetOneStepFromThePressureReached) {
    auto a = Make();
    const CDiagnosticStepFactory f(a.get());
    // The pressure follows the target once a second.
    module.sample = 100.0;
    module.onRead = [&] {
        if (module.servoOn) module.sample = module.target;
    };
    module.servoOn = false;
    module.target = 100.0;
    std::unique_ptr<IDiagnosticOp> up(f.RampSampleServo(true, 200.0, 30.0, 60, 1, 1.0));
    const uint32_t t0 = clock.now;
    EXPECT_TRUE(up->Execute());
    EXPECT_EQ(module.target, 200.0);
    EXPECT_EQ(module.direction, eServoDirection0);
    EXPECT_LE(clock.now - t0, 5000u);
    // Already below the end going down: met at once, servo switched on, target untouched.
    module.onRead = nullptr;
    module.servoOn = false;
    module.sample = 5.0;
    module.target = 42.0;
    std::unique_ptr<IDiagnosticOp> down(f.RampSampleServo(false, 10.0, 10.0, 60, 1, 1.0));
    const uint32_t t1 = clock.now;
    EXPECT_TRUE(down->Execute());
    EXPECT_EQ(clock.now, t1);
    EXPECT_TRUE(module.servoOn);
    EXPECT_EQ(module.target, 42.0);
}

// A servo switched on before its first target drives towards the target it last had (here the
// atmosphere of an earlier fill) until that target comes: the ramp gives the module its direction
// and first target before it switches the servo on.
TEST_F(Framework, RampSwitchesTheServoOnOnlyOnceItsFirstTargetIsSet) {
    auto a = Make();
    const CDiagnosticStepFactory f(a.get());
    struct Case {
        bool up;
        double from, end, firstTarget;
        EServoDirection direction;
    } cases[] = {{true, 0.0, 200.0, 10.0, eServoDirection0},
                 {false, 300.0, 10.0, 290.0, eServoDirection1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.up);
        module.servoOn = false;
        module.target = 780.0;  // left from before
        module.direction = c.up ? eServoDirection1 : eServoDirection0;
        module.sample = c.from;
        std::vector<std::pair<double, EServoDirection>> atSwitchOn;
        module.onServoOn = [&] { atSwitchOn.push_back({module.target, module.direction}); };
        // The pressure follows the target once a second while the servo is on.
        module.onRead = [&] {
            if (module.servoOn) module.sample = module.target;
        };
        std::unique_ptr<IDiagnosticOp> ramp(f.RampSampleServo(c.up, c.end, 10.0, 60, 1, 1.0));
        EXPECT_TRUE(ramp->Execute());
        ASSERT_EQ(atSwitchOn.size(), 1u);
        EXPECT_EQ(atSwitchOn[0].first, c.firstTarget);
        EXPECT_EQ(atSwitchOn[0].second, c.direction);
        EXPECT_TRUE(module.servoOn);
        EXPECT_EQ(module.target, c.end);
    }
    module.onServoOn = nullptr;
    module.onRead = nullptr;
}

TEST_F(Framework, SeriesStatisticsAndNames) {
    CTransducerData s(STransducerId{0}, nullptr, nullptr);
    EXPECT_EQ(s.Slope(), 0.0);
    EXPECT_EQ(s.Min(), 0.0);
    EXPECT_EQ(s.Max(), 0.0);
    EXPECT_EQ(s.Range(), 0.0);
    s.AddPoint(0.0, 5.0);
    EXPECT_EQ(s.Range(), 0.0);
    EXPECT_EQ(s.Slope(), 0.0);
    s.AddPoint(1.0, 3.0);
    s.AddPoint(2.0, 4.0);
    EXPECT_EQ(s.Min(), 3.0);
    EXPECT_EQ(s.Max(), 5.0);
    EXPECT_EQ(s.Range(), 2.0);
    CTransducerData p(STransducerId{1}, nullptr, nullptr), q(STransducerId{3}, nullptr, nullptr);
    for (int i = 0; i < 5; ++i) {
        p.AddPoint(i, 1.0 + 0.002 * i);
        q.AddPoint(i, 1.0 + 0.002 * i);
    }
    EXPECT_NEAR(p.Slope(), 2.0, 1e-9);
    EXPECT_NEAR(q.Slope(), 0.002, 1e-12);
    EXPECT_EQ(CTransducerData(STransducerId{6}, nullptr, nullptr).Name(), "Po Port Ref.");
    EXPECT_EQ(CTransducerData(STransducerId{9}, nullptr, nullptr).Name(), "--");
    EXPECT_EQ(s.Label("mmHg"), "Sample Port (mmHg)");
}

TEST_F(Framework, ReadingsByTransducerId) {
    auto a = Make();
    module.sample = 11.0;
    module.portDiff = 2.0;
    module.po = 33.0;
    module.qads = 4.0;
    for (int i = 0; i < 4; ++i) module.gold[i] = 50.0 + i;
    const double expected[] = {11.0, 2.0, 33.0, 4.0, 50.0, 51.0, 52.0, 53.0, 11.0};
    for (int id = 0; id <= 8; ++id)
        EXPECT_EQ(a->ReadPressure(STransducerId{id == 8 ? 9 : id}), expected[id]) << id;
}

}  // namespace
