/*
 * Runs one-shot timers and a stopwatch on a clock that the tests move by hand, so due times are
 * exact and no real time is spent waiting. The usual path is to set a handler, start the timer,
 * advance the clock and call Tick, which runs the handlers that are due; moving the clock alone
 * fires nothing. Handlers write to a log or a counter, which is then compared with the expected
 * order. Running timers sit in one static list shared by the tests, so a timer must leave it
 * before it is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"

namespace {

// Records the order in which its timers fire.
struct Recorder : CTimeOneShotEvH {
    std::vector<std::string>* log;
    std::string name;
    Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void TimeExpired() override { log->push_back(name); }
};

class TimerTest : public ::testing::Test {
protected:
    // Must be declared before scoped, which is built on it and has to be gone before the clock is
    // destroyed.
    CTimeManualClock clock{5000};
    CTimeScopedClock scoped{clock};
    std::vector<std::string> fired;
};

TEST_F(TimerTest, DefaultClockIsMonotonicAndManualClockReplacesIt) {
    CTimeScopedClock other{clock};
    clock.Set(42);
    EXPECT_EQ(CTimeTimer::Unsafe_Now(), 42u);
    CTimeTimer::Sleep(8);  // sleeping on the manual clock moves it, and takes no real time
    EXPECT_EQ(CTimeTimer::Unsafe_Now(), 50u);
    // A null clock brings back the default one. The manual clock is returned so that it can be put
    // back, and it still reads 50 afterwards.
    CTimeClock* previous = CTimeTimer::SetClock(nullptr);
    uint32_t a = CTimeTimer::Unsafe_Now();
    uint32_t b = CTimeTimer::Unsafe_Now();
    // The signed difference keeps this check valid even if the 32-bit clock wraps between the two
    // readings.
    EXPECT_GE(static_cast<int32_t>(b - a), 0);
    CTimeTimer::SetClock(previous);
    EXPECT_EQ(CTimeTimer::Unsafe_Now(), 50u);
}

TEST_F(TimerTest, FiresInDueOrderAndLastStartedFirstAmongEquals) {
    Recorder ra(&fired, "a"), rb(&fired, "b"), rc(&fired, "c"), rz(&fired, "zero");
    CTimeOneShot a, b, c, zero;
    a.SetHandler(&ra);
    b.SetHandler(&rb);
    c.SetHandler(&rc);
    zero.SetHandler(&rz);
    // From 5000 the due times are 5100 for a and b, 5050 for c and 5000 for zero. Start inserts
    // ahead of timers with an equal due time, so the list ends up as zero, c, b, a.
    a.Start(100);
    b.Start(100);  // same due time, started later: fires first
    c.Start(50);
    zero.Start(0);
    CTimeOneShot::Tick();
    EXPECT_EQ(fired, std::vector<std::string>{"zero"});
    // At 5099 c is overdue, while a and b are still one millisecond short.
    clock.Advance(99);
    CTimeOneShot::Tick();
    EXPECT_EQ(fired, (std::vector<std::string>{"zero", "c"}));
    clock.Advance(1);
    CTimeOneShot::Tick();
    EXPECT_EQ(fired, (std::vector<std::string>{"zero", "c", "b", "a"}));
    EXPECT_FALSE(CTimeOneShot::AnyRunning());
}

TEST_F(TimerTest, OrderHoldsAcrossTheClockWrap) {
    clock.Set(0xFFFFFFFFu - 30);  // 31 ms before the 32-bit clock wraps
    Recorder r1(&fired, "before"), r2(&fired, "after"), r3(&fired, "later");
    CTimeOneShot t1, t2, t3;
    t1.SetHandler(&r1);
    t2.SetHandler(&r2);
    t3.SetHandler(&r3);
    // The clock stands at 0xFFFFFFE1, so t1 is due at 0xFFFFFFF5, t2 at 29 and t3 at 469. A plain
    // unsigned comparison would put t2 and t3 ahead of t1; the signed difference keeps the real
    // order.
    t3.Start(500);
    t2.Start(60);  // due after the wrap: small clock value, must still come after t1
    t1.Start(20);
    clock.Advance(25);
    CTimeOneShot::Tick();
    EXPECT_EQ(fired, std::vector<std::string>{"before"});
    clock.Advance(40);  // now past the wrap
    CTimeOneShot::Tick();
    EXPECT_EQ(fired, (std::vector<std::string>{"before", "after"}));
    clock.Advance(500);
    CTimeOneShot::Tick();
    EXPECT_EQ(fired, (std::vector<std::string>{"before", "after", "later"}));
}

TEST_F(TimerTest, StopSuspendAndResumeRules) {
    Recorder r(&fired, "t");
    CTimeOneShot t;
    t.SetHandler(&r);
    t.Stop();  // never started: harmless
    EXPECT_EQ(t.GetState(), CTimeOneShot::eStopped);

    t.Start(100);
    t.Resume();  // running: no effect
    EXPECT_TRUE(t.IsRunning());
    clock.Advance(30);
    t.Suspend();
    EXPECT_EQ(t.GetState(), CTimeOneShot::eSuspended);
    EXPECT_FALSE(t.IsRunning());
    // Suspend replaces the interval with what is left of it: 100 - 30 = 70.
    EXPECT_EQ(t.GetInterval().Msec(), 70u);
    clock.Advance(1000);  // a suspended timer does not fire
    CTimeOneShot::Tick();
    EXPECT_TRUE(fired.empty());
    // Resume starts the timer afresh with the 70 ms left, counted from now, so the 1000 ms spent
    // suspended do not matter.
    t.Resume();
    clock.Advance(69);
    CTimeOneShot::Tick();
    EXPECT_TRUE(fired.empty());
    clock.Advance(1);
    CTimeOneShot::Tick();
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimerTest, SuspendAfterTheIntervalLeavesNothingAndFiresAtNextTick) {
    Recorder r(&fired, "t");
    CTimeOneShot t;
    t.SetHandler(&r);
    t.Start(10);
    clock.Advance(50);  // overdue, but not ticked
    // The due time is 40 ms past, and Suspend clamps that to zero; stored unsigned, -40 would
    // become a huge interval.
    t.Suspend();
    EXPECT_EQ(t.GetInterval().Msec(), 0u);
    t.Resume();
    CTimeOneShot::Tick();
    EXPECT_EQ(fired.size(), 1u);
}

// A handler that acts on other timers while Tick runs.
struct Actor : CTimeOneShotEvH {
    std::vector<std::string>* log;
    // Points at the test's own unique_ptr, so the reset in the handler also leaves the test's
    // pointer null. Further resets on the empty pointer do nothing.
    std::unique_ptr<CTimeOneShot>* victim = nullptr;
    CTimeOneShot* self = nullptr;
    int restarts = 0;
    void TimeExpired() override {
        log->push_back("actor");
        if (victim) victim->reset();  // destroys another timer that is also due
        if (restarts > 0) {
            --restarts;
            // Restarting from inside the handler works because OnTimer stops and unlinks the timer
            // before it calls the handler.
            self->Start(0);  // due again at once: fires again within the same Tick
        }
    }
};

TEST_F(TimerTest, HandlerMayDestroyAnotherDueTimerOrRestartItself) {
    Recorder rv(&fired, "victim");
    auto victim = std::make_unique<CTimeOneShot>();
    victim->SetHandler(&rv);
    CTimeOneShot t;
    Actor actor;
    actor.log = &fired;
    actor.victim = &victim;
    actor.self = &t;
    actor.restarts = 2;
    t.SetHandler(&actor);
    victim->Start(10);
    t.Start(10);  // started later, fires first and destroys the victim
    clock.Advance(10);
    // Tick reads the list head again after each handler, so it never touches the destroyed victim.
    // The first firing and two restarts, each due at the current time, give three entries in a
    // single Tick.
    CTimeOneShot::Tick();
    EXPECT_EQ(fired, (std::vector<std::string>{"actor", "actor", "actor"}));
    EXPECT_EQ(victim, nullptr);

    // Restarted with a positive interval from its handler, it waits for a later Tick.
    actor.victim = nullptr;
    struct Later : CTimeOneShotEvH {
        CTimeOneShot* self;
        int* count;
        void TimeExpired() override {
            ++*count;
            // Due 5 ms after the time that Tick read on entry, so the running Tick ends instead of
            // looping on this timer.
            self->Start(5);
        }
    };
    int count = 0;
    CTimeOneShot l;
    Later later;
    later.self = &l;
    later.count = &count;
    l.SetHandler(&later);
    l.Start(0);
    CTimeOneShot::Tick();
    EXPECT_EQ(count, 1);
    clock.Advance(5);
    CTimeOneShot::Tick();
    EXPECT_EQ(count, 2);
    // The handler restarted the timer on its second firing too, so it is still in the list here.
    l.Stop();
}

TEST_F(TimerTest, DestroyedTimerNeverFires) {
    Recorder r(&fired, "t");
    {
        CTimeOneShot t;
        t.SetHandler(&r);
        t.Start(5);
    }
    // The destructor has unlinked the timer; had it stayed in the list, this Tick would follow a
    // dangling pointer.
    clock.Advance(10);
    CTimeOneShot::Tick();
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(CTimeOneShot::AnyRunning());
}

// Receives the identifier given to SetOwner, which lets one object tell several timers apart.
struct Owner {
    std::vector<unsigned long> ids;
    void TimeExpired(unsigned long id) { ids.push_back(id); }
};

TEST_F(TimerTest, IdTimerCallsItsOwnerWithItsIdentifier) {
    Owner owner;
    CTimeIDOneShot<Owner, unsigned long> a, b;
    EXPECT_FALSE(a.HasHandler());
    a.SetOwner(&owner, 31);
    b.SetOwner(&owner, 32);
    EXPECT_TRUE(a.HasHandler());
    a.Start(20);
    b.Start(10);
    clock.Advance(20);
    CTimeOneShot::Tick();
    // One Tick fires both, but in order of due time: b after 10 ms, then a after 20.
    EXPECT_EQ(owner.ids, (std::vector<unsigned long>{32, 31}));
    EXPECT_FALSE(a.IsRunning());
}

TEST_F(TimerTest, StopwatchDoesNotCountPausedTime) {
    // The stopwatch runs from its construction, with no separate start call.
    CTimeTimer watch;
    clock.Advance(100);
    watch.Suspend();
    clock.Advance(500);
    EXPECT_EQ(watch.Elapsed().Msec(), 100u);
    watch.Suspend();  // a second pause changes nothing
    clock.Advance(500);
    EXPECT_EQ(watch.Elapsed().Msec(), 100u);
    watch.Resume();
    clock.Advance(25);
    // 100 ms before the pause plus 25 after it; the 1000 ms in between are left out.
    EXPECT_EQ(watch.Elapsed().Msec(), 125u);
    watch.Reset();
    EXPECT_EQ(watch.Elapsed().Msec(), 0u);
}

TEST_F(TimerTest, StopwatchAcrossTheWrap) {
    clock.Set(0xFFFFFFF0u);
    CTimeTimer watch;
    // The clock wraps from 0xFFFFFFF0 to 0x20, and the difference modulo 2^32 is still 0x30.
    clock.Advance(0x30);
    EXPECT_EQ(watch.Elapsed().Msec(), 0x30u);
}

}  // namespace
