// The configured isotherm: its parts and the mesopores' hysteresis.
#include "sim/isotherm.h"

#include <gtest/gtest.h>

namespace qvx::sim {
namespace {

TEST(Isotherm, BetPartFollowsTheBetEquation) {
    SScenario s;
    s.betAreaM2PerG = 200.0;
    s.betC = 50.0;
    s.betLayers = 0;
    CIsotherm iso(s);
    const double vm = 200.0 / 4.3532;
    for (double x : {0.05, 0.15, 0.3}) {
        double expected = vm * 50.0 * x / ((1 - x) * (1 - x + 50.0 * x));
        EXPECT_NEAR(iso.UptakeFor(x), expected, 1e-9 * expected) << x;
    }
    // A limited number of layers keeps the uptake finite at saturation.
    s.betLayers = 10;
    EXPECT_LT(CIsotherm(s).UptakeFor(0.999), 8.0 * vm);
}

TEST(Isotherm, MicroporesFillAtLowPressure) {
    SScenario s;
    s.betAreaM2PerG = 0.0;
    s.microporeVolumeCm3PerG = 0.2;
    s.microporeCharacteristic = 10.0;
    CIsotherm iso(s);
    EXPECT_GT(iso.UptakeFor(0.01), 0.8 * 0.2 * kCm3StpPerCm3Liquid);
    EXPECT_NEAR(iso.UptakeFor(1.0), 0.2 * kCm3StpPerCm3Liquid, 1e-9);
}

TEST(Isotherm, KelvinPressuresOfAPoreOrderAsFillAboveEmpty) {
    for (double d : {4.0, 8.0, 20.0}) {
        EXPECT_GT(CIsotherm::FillPressure(d), CIsotherm::EmptyPressure(d)) << d;
        EXPECT_LT(CIsotherm::FillPressure(d), 1.0);
    }
    EXPECT_LT(CIsotherm::EmptyPressure(4.0), CIsotherm::EmptyPressure(8.0));
    // An 8 nm pore empties near 0.72 and fills near 0.84 (nitrogen at 77 K).
    EXPECT_NEAR(CIsotherm::EmptyPressure(8.0), 0.72, 0.03);
    EXPECT_NEAR(CIsotherm::FillPressure(8.0), 0.84, 0.03);
}

TEST(Isotherm, DesorptionBranchLiesAboveAdsorptionInTheLoop) {
    SScenario s;
    s.betAreaM2PerG = 50.0;
    s.mesoporeVolumeCm3PerG = 0.5;
    s.mesoporeDiameterNm = 8.0;
    s.mesoporeSpreadNm = 1.0;
    CIsotherm iso(s);
    double x = 0.78;
    double adsorption = iso.Uptake(x);
    iso.Uptake(0.98);  // fills every pore
    double desorption = iso.Uptake(x);
    EXPECT_GT(desorption - adsorption, 0.5 * 0.5 * kCm3StpPerCm3Liquid);
    // Below the loop both branches meet again.
    double low = iso.Uptake(0.4);
    EXPECT_NEAR(low, iso.BetPart(0.4), 1e-9);
}

}  // namespace
}  // namespace qvx::sim
