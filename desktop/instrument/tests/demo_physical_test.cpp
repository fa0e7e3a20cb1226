// The demonstration analyzer's channel ends, driven through the desktop's own front ends.
#include "desktop/instrument/demo_physical.h"

#include <gtest/gtest.h>

#include <cstring>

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
    void RcvVolumeCalData(const CComOperTypes::SVolumeCalData& d) override { volume.push_back(d); }
    std::vector<CComOperTypes::SVolumeCalData> volume;
};

float F32At(const CComOperTypes::SVolumeCalData& d, size_t at) {
    const uint32_t bits = d.U32At(at);
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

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

// The volume calibration's data as a healthy analyzer reports it: ten doses of 76 mmHg up to
// 760 mmHg into the reference volume of the start, each holding p * V / 760 cm3 STP (by hand:
// V / 10 per dose), and the module's reading of it through a factor of 32.63, 0.4% above the
// nominal 32.5; without a tall elevator the desorption branch stays empty.
TEST_F(DemoTest, TheVolumeCalibrationDataFollowTheReferenceVolumeOfTheStart) {
    for (const float volume : {50.0f, 20.0f}) {
        SCOPED_TRACE(volume);
        Replies r;
        ASSERT_TRUE(oper.StartVolumeAdsorbedCal(volume, 30.0f));
        ASSERT_TRUE(oper.ReqVolumeCalData(&r));
        Pump();
        ASSERT_EQ(r.volume.size(), 1u);
        const CComOperTypes::SVolumeCalData& d = r.volume[0];
        EXPECT_EQ(d.U32At(0), 10u) << "ten adsorption points";
        for (size_t k = 1; k <= 10; ++k) {
            const float reference = F32At(d, 44 + 4 * (k - 1));
            EXPECT_NEAR(reference, volume * static_cast<float>(k) / 10.0f, 1e-4f) << k;
            EXPECT_NEAR(F32At(d, 4 + 4 * (k - 1)), reference / 32.63f, 1e-6f) << k;
        }
        EXPECT_EQ(d.U32At(84), 0u) << "no desorption points";
        ASSERT_TRUE(oper.Cancel());
        Run(2000);
        ASSERT_TRUE(oper.DoneToIdle());
        Pump();
    }
}
