// The desktop's front ends of the degas unit talking to the demonstration unit: each reply reaches
// the requester that waits for it, a requester destroyed while waiting is forgotten, and the
// commands without reply drive the unit's ports.
#include "desktop/prep/halvicon/hlv_front_ends.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "desktop/prep/halvicon/hlv_demo_physical.h"
#include "desktop/prep/halvicon/tests/hlv_sim_support.h"
#include "linklib/tmtimer.h"

namespace {

// Keeps what each callback delivers, so a test can tell both that a reply came and which requester
// got it.
struct OpReplies : CComHLVOpFENotify {
    std::vector<uint32_t> codes;  // port 0's code of each PortStatus
    std::vector<uint32_t> modes;
    std::vector<float> pressures;
    int saved = 0;
    void OnPortStatus(const SHLVPortStatus& s) override { codes.push_back(s.Code(0)); }
    void OnCalibration(const SHLVCalibrationMsg& c) override {
        modes.push_back(c.U32At(SHLVCalibrationMsg::kMode));
    }
    void OnPressureReading(float p) override { pressures.push_back(p); }
    void OnCalibrationSaved() override { ++saved; }
};

// Keeps one transducer value per full status, in order of arrival.
struct ManReplies : CComHLVManFENotify {
    std::vector<float> transducer;
    void OnFullStatus(const SHLVFullStatus& s) override {
        transducer.push_back(HLVF32At(s, SHLVFullStatus::kTransducer));
    }
};

// Connects both front ends to the demonstration unit over one link. The members are declared in
// the order they depend on each other: clock, unit, link, front ends.
class HLVFrontEndTest : public ::testing::Test {
protected:
    HLVFrontEndTest() {
        HLVTestApp();
        link.Init();
        Pump();
    }
    void Pump() {
        while (demo.PumpNow() > 0) {
        }
    }
    void Advance(uint32_t ms) {
        // Time moves in whole steps of 100 ms, so an ms that is no multiple is rounded up: 250
        // moves the clock by 300.
        for (uint32_t t = 0; t < ms; t += 100) {
            clock.Advance(100);
            CTimeOneShot::Tick();
            Pump();
        }
    }
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    CDemoPhysical941 demo{[] { return 1700000000u; }};
    CCommDataLink link{&demo};
    CComHLVOpFE oper{&link};
    CComHLVManFE manual{&link};
};

}  // namespace

// Four requests are under way at once for two requesters, so a reply handed to the wrong one would
// show up in the wrong lists.
TEST_F(HLVFrontEndTest, RepliesOfDifferentKindsReachTheirOwnRequesters) {
    OpReplies a, b;
    ASSERT_TRUE(oper.ReqPortStatus(&a));
    ASSERT_TRUE(oper.ReqCalibration(1, &b));
    ASSERT_TRUE(oper.ReqPressure(&a));
    CComHLVOpTypes::SHLVCalibrationMsg cal;
    ASSERT_TRUE(oper.SendCalibration(cal, &b));
    // Nothing has been pumped yet, so the four requests are still waiting.
    EXPECT_EQ(oper.Outstanding(), 4u);
    Pump();
    EXPECT_EQ(a.codes, std::vector<uint32_t>{0});
    EXPECT_EQ(a.pressures, std::vector<float>{800.0f});
    EXPECT_EQ(b.modes, std::vector<uint32_t>{1});
    EXPECT_EQ(b.saved, 1);
    EXPECT_EQ(oper.Outstanding(), 0u);
}

TEST_F(HLVFrontEndTest, ARequesterDestroyedWhileWaitingIsForgotten) {
    OpReplies kept;
    auto gone = std::make_unique<OpReplies>();
    oper.AddNotify(gone.get());
    // The doomed requester asks first, so its reply is also due first and must not be handed to
    // the one still waiting.
    ASSERT_TRUE(oper.ReqPortStatus(gone.get()));
    ASSERT_TRUE(oper.ReqPortStatus(&kept));
    gone.reset();  // also leaves the notify table
    Pump();
    EXPECT_EQ(kept.codes.size(), 1u);
    // The reply for the destroyed requester still settles its request; otherwise the count would
    // stay at 1.
    EXPECT_EQ(oper.Outstanding(), 0u);
}

TEST_F(HLVFrontEndTest, AnEvacuationStartedThroughTheFrontEndRunsToItsEnd) {
    CComHLVOpTypes::SHLVStartEvacuation start;
    // Only the first word and the port are filled in. The conditions stay as the message type
    // starts them, since the sequence of codes is what is tested.
    start.SetU32At(0, 1);
    start.SetU32At(8, 0);
    ASSERT_TRUE(oper.StartEvacuation(start));
    Pump();
    OpReplies r;
    for (int i = 0; i < 5; ++i) {
        Advance(CSimulateHLVOperation::kTickMs);
        // One status request per tick, pumped at once, gives one code per step.
        ASSERT_TRUE(oper.ReqPortStatus(&r));
        Pump();
    }
    EXPECT_EQ(r.codes, (std::vector<uint32_t>{0, 7, 10, 11, 1}));
    ASSERT_TRUE(oper.ClearPort(0));
    // The cleared state is read after the next tick, as the port's code changes with the ticks.
    Advance(CSimulateHLVOperation::kTickMs);
    ASSERT_TRUE(oper.ReqPortStatus(&r));
    Pump();
    EXPECT_EQ(r.codes.back(), 0u);
}

// Builds a single byte-code record by hand: opcode, payload length 8, the target and a word of 1,
// which makes 16 bytes.
TEST_F(HLVFrontEndTest, ManualStepsChangeTheFullStatus) {
    std::vector<char> code(16);
    const uint32_t words[] = {CScrHLVTypes::OpSetServo, 8};
    std::memcpy(code.data(), words, 8);
    const float target = 5.0f;
    const uint32_t on = 1;
    std::memcpy(code.data() + 8, &target, 4);
    std::memcpy(code.data() + 12, &on, 4);
    ManReplies r;
    // Requests on both sides of the steps, with no pump in between, show that the link keeps the
    // order: the first reply holds the starting 759.12, the second the new 5.
    ASSERT_TRUE(manual.ReqFullStatus(&r));
    ASSERT_TRUE(manual.ExecuteSteps(code.size(), code.data()));
    ASSERT_TRUE(manual.ReqFullStatus(&r));
    Pump();
    EXPECT_EQ(r.transducer, (std::vector<float>{759.12f, 5.0f}));
}
