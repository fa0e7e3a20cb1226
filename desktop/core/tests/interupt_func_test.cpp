// The idle queues: long computations cut into steps, worked off first in, first out, one step per
// idle pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/core/interupt_func.h"

namespace {

// A computation of n steps that records each step.
struct CSteps : CInteruptFunc {
    // The log and the counter are kept by reference and by pointer, so both must outlive the
    // object and any queue that holds it.
    CSteps(std::vector<std::string>& log, std::string name, int steps, int* discarded = nullptr)
        : m_log(log), m_name(name), m_left(steps), m_discarded(discarded) {}
    // Returning `this` keeps the slot for another pass. After the last step the object deletes
    // itself, and the null result tells the queue not to touch it again.
    CInteruptFunc* Step() override {
        m_log.push_back(m_name);
        if (--m_left > 0) {
            return this;
        }
        delete this;
        return nullptr;
    }
    // Reached when a queue drops an object before its end, by Remove or with the queue itself.
    void Discard() override {
        if (m_discarded) {
            ++*m_discarded;
        }
        CInteruptFunc::Discard();
    }
    std::vector<std::string>& m_log;
    std::string m_name;
    int m_left;
    int* m_discarded;
};

TEST(IdleQueue, FirstInFirstOutWithOnePassToPopAFinishedSlot) {
    std::vector<std::string> log;
    // The queue makes itself known when constructed, which is how RunIntrFuncQueues finds it
    // without being handed it.
    CIntrFuncQueue q(1);
    EXPECT_EQ(q.RunNext(), 0);
    q.Add(new CSteps(log, "a", 2));
    q.Add(new CSteps(log, "b", 1));
    int passes = 0;
    // A pass that only frees a finished slot still counts as work: three steps and two such passes
    // make five, and the sixth call answers false.
    while (RunIntrFuncQueues()) {
        ++passes;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_EQ(passes, 5) << "a, a, pop a, b, pop b";
}

TEST(IdleQueue, AFullRingGrowsAndKeepsItsOrder) {
    std::vector<std::string> log;
    CIntrFuncQueue q(2);
    for (int i = 0; i < 25; ++i) {
        q.Add(new CSteps(log, std::to_string(i), 1));
    }
    // The ring needs one slot more than the objects it holds, so 25 need at least 26.
    EXPECT_GE(q.Capacity(), 26u);
    while (q.RunNext() != 0) {
    }
    ASSERT_EQ(log.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(log[static_cast<size_t>(i)], std::to_string(i));
    }
}

TEST(IdleQueue, RemoveAndClearDiscardAndAStepIsNotReentered) {
    std::vector<std::string> log;
    int discarded = 0;
    {
        CIntrFuncQueue q(3);
        auto* a = new CSteps(log, "a", 5, &discarded);
        q.Add(a);
        q.Add(new CSteps(log, "b", 5, &discarded));
        EXPECT_TRUE(q.Remove(a));
        EXPECT_FALSE(q.Remove(a));
        // The second Remove finds nothing and must not discard again, which leaves only "b" for
        // the queue's destructor.
        EXPECT_EQ(discarded, 1);
    }
    EXPECT_EQ(discarded, 2) << "a queue that goes discards what it holds";
    EXPECT_TRUE(log.empty());

    // A step that pumps the idle handler again does not run itself twice.
    struct CReentrant : CInteruptFunc {
        explicit CReentrant(int& inner) : m_inner(inner) {}
        CInteruptFunc* Step() override {
            // The reference leads to the test's own variable, so the answer survives the delete
            // that follows.
            m_inner = RunIntrFuncQueues() ? 1 : 0;
            delete this;
            return nullptr;
        }
        int& m_inner;
    };
    int inner = -1;
    CIntrFuncQueue q(4);
    q.Add(new CReentrant(inner));
    EXPECT_EQ(q.RunNext(), 1);
    EXPECT_EQ(inner, 1) << "the running queue answers 'had work' without stepping";
}

TEST(IdleQueue, TenObjectsGrowTheRingToElevenAndNoWorkAnswersFalse) {
    EXPECT_FALSE(RunIntrFuncQueues()) << "no queue";
    std::vector<std::string> log;
    CIntrFuncQueue q(5);
    CIntrFuncQueue idle(6);
    EXPECT_FALSE(RunIntrFuncQueues()) << "only empty queues";
    EXPECT_EQ(q.Capacity(), 10u);
    for (int i = 0; i < 10; ++i) q.Add(new CSteps(log, std::to_string(i), 1));
    EXPECT_EQ(q.Capacity(), 11u);
    while (RunIntrFuncQueues()) {
    }
    EXPECT_EQ(log, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    // Queues are looked up by the number given at construction.
    EXPECT_EQ(FindIntrFuncQueue(6), &idle);
    EXPECT_EQ(FindIntrFuncQueue(7), nullptr);
}

}  // namespace
