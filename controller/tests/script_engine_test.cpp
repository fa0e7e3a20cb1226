// The script interpreter and its control on a manual clock: repeat groups and their nesting
// limit, cancel into the termination section, suspend and resume inside a wait, and records the
// interpreter does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "controller/eventgroup.h"
#include "controller/scrctrl.h"
#include "controller/scrprcs.h"
#include "linklib/bytestream.h"
#include "linklib/semaphore.h"
#include "linklib/tmtimer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stands for the module console: a wait advances the clock, and events scheduled at a time
// arrive when the clock reaches it.
class CScheduledEvents : public CEventGroupArmImp {
public:
    CScheduledEvents(CTimeManualClock& clock, CEventGroup& group)
        : m_clock(clock), m_group(group) {}
    // Times are absolute readings of the manual clock, not delays. The bits are set in the group
    // only when a wait reaches that time.
    void At(uint32_t ms, unsigned long bits) {
        m_events.emplace(ms, [this, bits] { m_group.SetFlags(bits); });
    }
    // Lets an event run any code. Events with the same time run in the order they were added,
    // since the multimap keeps insertion order for equal keys.
    void At(uint32_t ms, std::function<void()> action) { m_events.emplace(ms, std::move(action)); }
    // Returns 1 after running one due event and 0 when the time runs out. One call runs at most
    // one event, so several due at once take several calls.
    unsigned long WaitHandleEvents(unsigned long timeoutMs) override {
        const uint32_t now = m_clock.NowMsec();
        // The bound is inclusive: an event due exactly at the deadline runs instead of the wait
        // timing out.
        if (!m_events.empty() && m_events.begin()->first <= now + timeoutMs) {
            auto e = m_events.begin();
            // An overdue event runs at the current time; the clock is not set back to it.
            if (e->first > now) m_clock.Set(e->first);
            // Copied out and erased before the call, so the action does not depend on its map
            // entry and may itself schedule further events.
            auto action = e->second;
            m_events.erase(e);
            action();
            return 1;
        }
        if (timeoutMs > 1000000) return 0;  // nothing will ever come
        m_clock.Advance(CTimeInterval(static_cast<uint32_t>(timeoutMs)));
        return 0;
    }

private:
    CTimeManualClock& m_clock;
    CEventGroup& m_group;
    std::multimap<uint32_t, std::function<void()>> m_events;
};

class CScript {
public:
    // Layout is a 4-byte code, a 4-byte payload length, then the payload; an empty record takes 8
    // bytes. Returning the script lets records be chained.
    CScript& Record(uint32_t op, const Bytes& p = {}) {
        Put(op);
        Put(static_cast<uint32_t>(p.size()));
        code.insert(code.end(), p.begin(), p.end());
        return *this;
    }
    CScript& Repeat(uint16_t count) { return Record(32754, {uint8_t(count), uint8_t(count >> 8)}); }
    // Only the low byte of each argument is stored, so count and condition must stay below 256.
    // The count sits at byte 0 and the condition index at byte 2 of the 8-byte payload.
    CScript& Conditional(uint16_t count, uint16_t condition) {
        return Record(32757, {uint8_t(count), 0, uint8_t(condition), 0, 0, 0, 0, 0});
    }
    CScript& End() { return Record(32755); }
    CScript& Mark(uint16_t n) { return Record(kMark, {uint8_t(n), uint8_t(n >> 8)}); }
    CScript& WaitMs(uint32_t ms) {
        Bytes p(4);
        qvx::CByteWriter::Encode(ms, p.data());
        return Record(kWait, p);
    }
    // This value and kWait are indexes into kSteps, so the order there must match.
    static constexpr uint32_t kMark = 0;
    static constexpr uint32_t kWait = 1;
    Bytes code;

private:
    void Put(uint32_t v) {
        uint8_t b[4];
        qvx::CByteWriter::Encode(v, b);
        code.insert(code.end(), b, b + 4);
    }
};

// Per test: what the microsteps saw.
std::vector<uint16_t> g_marks;
// Gets one entry per finished wait, at the same index as its end time in g_waitEnds.
std::vector<unsigned long> g_waitResults;
std::vector<uint32_t> g_waitEnds;
std::vector<std::pair<uint16_t, uint16_t>> g_repeatEnds;
int g_conditionCalls = 0;
int g_conditionTrueCalls = 0;
CTimeManualClock* g_clock = nullptr;

// A payload too short to hold the number is recorded as mark 0 instead of being read.
void MarkStep(void* p, unsigned long n, CScrControl*) {
    g_marks.push_back(n >= 2 ? qvx::CByteReader(p, 2).GetU16() : 0);
}
void WaitStep(void* p, unsigned long n, CScrControl* c) {
    uint32_t ms = n >= 4 ? qvx::CByteReader(p, 4).GetU32() : 0;
    g_waitResults.push_back(c->Wait(CTimeInterval(ms)));
    g_waitEnds.push_back(g_clock->NowMsec());
}
// True for the first g_conditionTrueCalls calls and false afterwards; with 0 the very first call
// fails.
bool Condition(void*, unsigned long, CScrControl*) {
    return ++g_conditionCalls <= g_conditionTrueCalls;
}
void RepeatEnd(unsigned short condition, unsigned short count, CScrControl*) {
    g_repeatEnds.push_back({condition, count});
}

const CScrProcess::Microstep kSteps[] = {MarkStep, WaitStep};
const CScrProcess::Condition kConditions[] = {Condition};

class ScriptEngine : public ::testing::Test {
protected:
    ScriptEngine() {
        g_marks.clear();
        g_waitResults.clear();
        g_waitEnds.clear();
        g_repeatEnds.clear();
        g_conditionCalls = 0;
        g_conditionTrueCalls = 0;
        g_clock = &clock;
        group.SetWaitHandler(&events);
        CScrProcess::SetMicrosteps(kSteps, 2);
        CScrProcess::SetRepeatCondition(kConditions, 1);
        CScrProcess::SetRepeatEndCallback(RepeatEnd);
    }
    // The tables are static in CScrProcess, so they are cleared here to keep one test's steps from
    // reaching the next.
    ~ScriptEngine() override {
        CScrProcess::SetMicrosteps(nullptr, 0);
        CScrProcess::SetRepeatCondition(nullptr, 0);
        CScrProcess::SetRepeatEndCallback(nullptr);
    }
    // The bytes are kept in the fixture because the script passed in is often a temporary. A
    // failed ASSERT_TRUE leaves only this function, not the calling test. A second run needs
    // DoneScript first.
    void Run(const CScript& s) {
        code = s.code;
        ASSERT_TRUE(process.SetScript(code.data(), code.size(), false));
        process.StartScript();
    }

    // Declaration order matters: later members take references or pointers to earlier ones, and
    // destruction runs in reverse. Every test starts at 1000 ms.
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    CSemaphore sem;
    CEventGroup group{sem};
    CScheduledEvents events{clock, group};
    CScrProcess process{7};
    CScrControl control{&process, group};
    Bytes code;
};

TEST_F(ScriptEngine, RepeatGroupRunsItsBodyCountTimesThenEndsOnce) {
    Run(CScript().Repeat(3).Mark(1).End().Mark(2));
    EXPECT_EQ(g_marks, std::vector<uint16_t>({1, 1, 1, 2}));
    ASSERT_EQ(g_repeatEnds.size(), 1u);
    EXPECT_EQ(g_repeatEnds[0].second, 3);
    EXPECT_EQ(process.State(), CScrProcess::eCompleted);
}

TEST_F(ScriptEngine, ConditionalGroupStopsWhenItsConditionFails) {
    g_conditionTrueCalls = 0;  // false after the first pass
    // The condition is asked after a pass, so the body runs once even though it is false from the
    // start. A group ended this way makes no repeat-end call.
    Run(CScript().Conditional(5, 0).Mark(1).End());
    EXPECT_EQ(g_marks, std::vector<uint16_t>({1}));
    EXPECT_TRUE(g_repeatEnds.empty());
    g_marks.clear();
    process.DoneScript();
    g_conditionCalls = 0;
    g_conditionTrueCalls = 10;  // holds: the count ends it
    Run(CScript().Conditional(3, 0).Mark(1).End());
    EXPECT_EQ(g_marks, std::vector<uint16_t>({1, 1, 1}));
    EXPECT_EQ(g_repeatEnds.size(), 1u);
}

// One outer group, fifteen single ones and the innermost make seventeen levels. The innermost asks
// for 5 passes but gets one for each of the two outer passes, so mark 1 appears 2 times, not 10.
TEST_F(ScriptEngine, SeventeenNestedGroupsTheInnermostRunsOnce) {
    CScript s;
    s.Repeat(2);
    for (int i = 0; i < 15; ++i) s.Repeat(1);
    s.Repeat(5).Mark(1);  // the seventeenth level keeps no entry
    // The group without an entry still needs its own end record, so there are seventeen ends for
    // sixteen entries.
    for (int i = 0; i < 17; ++i) s.End();
    s.Mark(2);
    Run(s);
    EXPECT_EQ(std::count(g_marks.begin(), g_marks.end(), 1), 2);
    EXPECT_EQ(g_marks.back(), 2);
    // Sixteen groups end on each of the outermost's two passes but for the outermost itself.
    EXPECT_EQ(g_repeatEnds.size(), 15u * 2u + 1u);
}

TEST_F(ScriptEngine, CancelInAWaitSkipsToTheTerminationSection) {
    // As the module applies the desktop's cancel command.
    events.At(2000, [this] { control.OnCancel(); });
    // The first wait would last from 1000 to 11000, so the cancel at 2000 falls inside it. Mark 2
    // is skipped and running goes on after record 32756, where the later wait does not stop mark 4
    // from being reached.
    Run(CScript().Mark(1).WaitMs(10000).Mark(2).Record(32756).Mark(3).WaitMs(500).Mark(4));
    ASSERT_FALSE(g_waitResults.empty());
    EXPECT_EQ(g_waitResults[0], CScrControl::eCancelled);
    EXPECT_EQ(g_marks, std::vector<uint16_t>({1, 3, 4}));
    EXPECT_EQ(process.State(), CScrProcess::eCompletedCancelled);
}

TEST_F(ScriptEngine, SuspendedWaitGoesOnForWhatWasLeft) {
    // A 10-second wait from t=1000; suspended at 5000, resumed at 20000: it ends at 26000.
    events.At(5000, CScrControl::eSuspend);
    // By the suspend 4000 ms are used up, leaving 6000 to count from the resume.
    events.At(20000, CScrControl::eResume);
    Run(CScript().WaitMs(10000));
    ASSERT_EQ(g_waitEnds.size(), 1u);
    EXPECT_EQ(g_waitResults[0], CScrControl::eDone);
    EXPECT_NEAR(static_cast<double>(g_waitEnds[0]), 26000.0, 1.0);
    EXPECT_FALSE(control.IsSuspended());
}

TEST_F(ScriptEngine, UnknownRecordsAreSkippedAndCountedAndABrokenRecordEndsTheScript) {
    CScript s;
    s.Mark(1).Record(10, {1, 2}).Record(32751).Record(40000, Bytes(30, 0)).Mark(2);
    Run(s);
    EXPECT_EQ(g_marks, std::vector<uint16_t>({1, 2}));
    // Both marks and the three unknown records count, which gives 5.
    EXPECT_EQ(process.RecordsExecuted(), 5u);
    process.DoneScript();
    g_marks.clear();
    // A record that claims more bytes than the script holds: nothing of it is run.
    CScript broken;
    broken.Mark(1);
    // The header claims far more payload than the single byte that follows. Its code is 0, the
    // same as kMark, so running it would have left a second mark.
    broken.code.insert(broken.code.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1});
    Run(broken);
    EXPECT_EQ(g_marks, std::vector<uint16_t>({1}));
    EXPECT_EQ(process.State(), CScrProcess::eCompleted);
}

TEST_F(ScriptEngine, ScriptIsTakenOnlyWhileIdle) {
    Run(CScript().Mark(1));
    Bytes other = CScript().Mark(9).code;
    // A completed script still occupies the process; only DoneScript returns it to idle, after
    // which the same bytes are accepted.
    EXPECT_FALSE(process.SetScript(other.data(), other.size(), false));
    process.DoneScript();
    EXPECT_EQ(process.State(), CScrProcess::eIdle);
    EXPECT_TRUE(process.SetScript(other.data(), other.size(), false));
}

}  // namespace
