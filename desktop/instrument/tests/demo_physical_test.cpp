// The demonstration analyzer's channel ends, driven through the desktop's own front ends.
#include "desktop/instrument/demo_physical.h"

#include <gtest/gtest.h>

#include "desktop/instrument/channel_front_ends.h"
#include "test_support.h"

using namespace instrtest;

namespace {

struct Replies : CComManualFENotify, CComOperFENotify {
    int full = 0;
    std::vector<uint32_t> status;
    std::vector<uint16_t> counts;
    void FullStatus(const CComManualTypes::SFullHardwareState&) override { ++full; }
    void RcvOperState(const CComOperTypes::SOperationState& s) override {
        status.push_back(s.U32At(8));
    }
    void RcvAnalysisData(const CComOperTypes::SAnalysisData& d) override {
        counts.push_back(static_cast<uint16_t>(d.U32At(8) & 0xFFFF));
    }
};

class DemoTest : public ::testing::Test {
protected:
    DemoTest() {
        TestApp();
        link.Init();
        Pump();
    }
    void Pump() {
        while (demo.PumpNow() > 0) {
        }
    }
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 100) {
            clock.Advance(100);
            Pump();
        }
    }
    LinkClock clock;
    CDemoPhysical6573 demo;
    CCommDataLink link{&demo};
    CComManualFE manual{&link};
    CComOperFE oper{&link};
};

}  // namespace

TEST_F(DemoTest, ValvesOutsideTheEightAreIgnored) {
    ASSERT_TRUE(manual.ReqCloseValve(2, 0));
    ASSERT_TRUE(manual.ReqCloseValve(4, 1));  // the pair 3 and 4
    ASSERT_TRUE(manual.ReqCloseValve(8, 0));
    ASSERT_TRUE(manual.ReqCloseValve(0xFFFFFFFFu, 0));
    ASSERT_TRUE(manual.ReqCloseValve(0x80000000u, 1));
    Pump();
    const CComManualDemo& end = demo.ManualEnd();
    const uint32_t expected[8] = {1, 1, 0, 0, 0, 1, 1, 1};
    for (unsigned v = 0; v < 8; ++v) EXPECT_EQ(end.Valve(v), expected[v]) << v;
}

TEST_F(DemoTest, EveryRequestIsAnsweredEvenWhenRepliesPileUp) {
    // More requests than a reply queue holds, sent before anything moves.
    Replies r;
    int asked = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 30; ++i) asked += manual.ReqFullStatus(&r) ? 1 : 0;
        Pump();
    }
    EXPECT_EQ(asked, 90);
    EXPECT_EQ(r.full, 90);
}

TEST_F(DemoTest, AnAnalysisHandsOutItsPointsAndFinishes) {
    CComOperDemo::ms_fFirstTick = true;
    Replies r;
    CAnalysisDataTypes::SStartAnalysis start;
    start.bytes[108] = 2;  // two targets
    ASSERT_TRUE(oper.StartAnalysis(start));
    ASSERT_TRUE(oper.ReqOperState(&r));
    Pump();
    EXPECT_EQ(r.status.back(), 1u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(oper.ReqAnalysisData(&r));
        Pump();
        Run(1000);
    }
    EXPECT_EQ(r.counts, (std::vector<uint16_t>{0, 1, 2}));
    Run(2000);
    ASSERT_TRUE(oper.ReqOperState(&r));
    Pump();
    EXPECT_EQ(r.status.back(), 2u) << "finished";
    ASSERT_TRUE(oper.DoneToIdle());
    ASSERT_TRUE(oper.ReqOperState(&r));
    Pump();
    EXPECT_EQ(r.status.back(), 0u);
}
