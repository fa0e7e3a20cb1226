// The module's own reductions of a data set: each recovers the constant that built a synthetic
// isotherm, and says so when the points cannot give a result.
#include <gtest/gtest.h>

#include <cmath>

#include "controller/analysis_results.h"

namespace {

constexpr double kN2AreaNm2 = 0.162;

std::vector<SIsothermPoint> Bet(double vm, double c, double po, std::vector<double> xs) {
    std::vector<SIsothermPoint> out;
    for (double x : xs) out.push_back({x, x * po, vm * c * x / ((1.0 - x) * (1.0 - x + c * x))});
    return out;
}

TEST(Results, MultiPointBetRecoversTheMonolayer) {
    const double vm = 23.0;
    SAreaResult r =
        BetMultiPointArea(Bet(vm, 80.0, 760.0, {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}), kN2AreaNm2);
    ASSERT_TRUE(r.fValid);
    EXPECT_NEAR(r.dAreaM2PerG, vm * kAreaPerMonolayerCm3Nm2 * kN2AreaNm2, 1e-6);
    // About 4.35 m2 per cm3 STP of nitrogen monolayer.
    EXPECT_NEAR(kAreaPerMonolayerCm3Nm2 * kN2AreaNm2, 4.3525, 1e-3);
}

TEST(Results, SinglePointBetUsesTheHighestRelativePressure) {
    auto points = Bet(10.0, 1e6, 760.0, {0.1, 0.3, 0.2});
    SAreaResult r = BetSinglePointArea(points, kN2AreaNm2);
    ASSERT_TRUE(r.fValid);
    EXPECT_NEAR(r.dAreaM2PerG,
                points[1].dQuantityCm3StpPerG * 0.7 * kAreaPerMonolayerCm3Nm2 * kN2AreaNm2, 1e-9);
    // With a very large C the single point is the monolayer itself.
    EXPECT_NEAR(r.dAreaM2PerG, 10.0 * kAreaPerMonolayerCm3Nm2 * kN2AreaNm2, 1e-3);
}

TEST(Results, LangmuirRecoversTheMonolayerOfALangmuirIsotherm) {
    const double vm = 40.0, k = 0.02;  // per mmHg
    std::vector<SIsothermPoint> points;
    for (double p : {20.0, 60.0, 100.0, 160.0, 220.0})
        points.push_back({p / 760.0, p, vm * k * p / (1.0 + k * p)});
    SAreaResult r = LangmuirArea(points, kN2AreaNm2);
    ASSERT_TRUE(r.fValid);
    EXPECT_NEAR(r.dAreaM2PerG, vm * kAreaPerMonolayerCm3Nm2 * kN2AreaNm2, 1e-6);
}

TEST(Results, TotalPoreVolumeIsTheLiquidAtTheTopOfTheBranch) {
    std::vector<SIsothermPoint> branch = {
        {0.5, 380.0, 100.0}, {0.95, 722.0, 300.0}, {0.9, 684.0, 280.0}};
    SPoreVolumeResult r = TotalPoreVolume(branch, 0.0015468);
    ASSERT_TRUE(r.fValid);
    EXPECT_NEAR(r.dVolumeCm3PerG, 300.0 * 0.0015468, 1e-12);
}

TEST(Results, TooFewOrUnusablePointsGiveNoResult) {
    struct Case {
        const char* name;
        std::vector<SIsothermPoint> points;
    } cases[] = {
        {"none", {}},
        {"one point", Bet(10.0, 50.0, 760.0, {0.2})},
        {"no uptake", {{0.1, 76.0, 0.0}, {0.2, 152.0, 0.0}}},
        {"one pressure twice", {{0.2, 152.0, 5.0}, {0.2, 152.0, 5.1}}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(BetMultiPointArea(c.points, kN2AreaNm2).fValid) << c.name;
        EXPECT_FALSE(LangmuirArea(c.points, kN2AreaNm2).fValid) << c.name;
    }
    EXPECT_FALSE(BetSinglePointArea({}, kN2AreaNm2).fValid);
    EXPECT_FALSE(TotalPoreVolume({}, 0.0015468).fValid);
}

}  // namespace
