// The configured isotherm: its parts, where the film grows, and the mesopores' hysteresis.
#include "sim/isotherm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qvx_source_dir.h"

namespace qvx::sim {
namespace {

// The classic BET equation (unlimited layers), cm3 STP per gram.
double Bet(double vm, double c, double x) {
    return vm * c * x / ((1 - x) * (1 - x + c * x));
}

TEST(Isotherm, ASampleWithoutPoresFollowsTheBetEquation) {
    SScenario s;
    s.betAreaM2PerG = 200.0;
    s.betC = 50.0;
    s.betLayers = 0;
    CIsotherm iso(s);
    const double vm = 200.0 / 4.3532;
    for (double x : {0.05, 0.15, 0.3}) {
        double expected = Bet(vm, 50.0, x);
        EXPECT_NEAR(iso.UptakeFor(x), expected, 1e-9 * expected) << x;
    }
    // A limited number of layers keeps the uptake finite at saturation.
    s.betLayers = 10;
    EXPECT_LT(CIsotherm(s).UptakeFor(0.999), 8.0 * vm);
}

TEST(Isotherm, MicroporesAreFullByATenthOfSaturation) {
    SScenario s;
    s.betAreaM2PerG = 0.0;
    s.microporeVolumeCm3PerG = 0.2;
    CIsotherm iso(s);
    const double full = 0.2 * kCm3StpPerCm3Liquid;
    EXPECT_GT(iso.UptakeFor(0.1), 0.99 * full);
    EXPECT_GT(iso.UptakeFor(0.001), 0.9 * full);
    EXPECT_NEAR(iso.UptakeFor(1.0), full, 1e-9);
}

// 0.6 cm3/g of 8 nm cylinders have 4 x 0.6 cm3 / 8 nm = 300 m2/g of wall; a film area of 330
// leaves 30 m2/g outside them.
TEST(Isotherm, FilmCoversTheOpenPoresAndTheOuterSurfaceOnly) {
    SScenario s;
    s.betAreaM2PerG = 330.0;
    s.betC = 110.0;
    s.betLayers = 0;
    s.microporeVolumeCm3PerG = 0.05;
    s.mesoporeVolumeCm3PerG = 0.6;
    s.mesoporeDiameterNm = 8.0;
    s.mesoporeSpreadNm = 0.0;
    CIsotherm iso(s);
    EXPECT_NEAR(iso.ExternalAreaM2PerG(), 30.0, 1e-9);
    const double micro = 0.05 * kCm3StpPerCm3Liquid;
    const double pores = 0.6 * kCm3StpPerCm3Liquid;
    // Below condensation the film covers all 330 m2/g as a BET multilayer; the micropores are
    // full.
    EXPECT_NEAR(iso.UptakeFor(0.25), micro + Bet(330.0 / 4.3532, 110.0, 0.25), 0.005 * micro);
    // Above it the pores hold their volume and the film grows outside only, as thick as the
    // Harkins-Jura thickness (1 nm on 1 m2 is 1e-3 cm3 of liquid).
    const double x = 0.95;
    const double film = 30.0 * 0.1 * std::sqrt(13.99 / (0.034 - std::log10(x))) * 1e-3;
    EXPECT_NEAR(iso.UptakeFor(x), micro + pores + film * kCm3StpPerCm3Liquid, 0.005 * micro);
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
    s.betAreaM2PerG = 300.0;
    s.mesoporeVolumeCm3PerG = 0.5;
    s.mesoporeDiameterNm = 8.0;
    s.mesoporeSpreadNm = 1.0;
    CIsotherm iso(s);
    const CIsotherm fresh = iso;
    double x = 0.78;
    double adsorption = iso.Uptake(x);
    iso.Uptake(0.98);  // fills every pore
    double desorption = iso.Uptake(x);
    // The pores in the loop hold their whole volume on the way down, their film on the way up.
    EXPECT_GT(desorption - adsorption, 0.4 * 0.5 * kCm3StpPerCm3Liquid);
    // Below the loop both branches meet again.
    EXPECT_NEAR(iso.Uptake(0.4), fresh.UptakeFor(0.4), 1e-9);
}

// The shipped mesoporous sample read as an analyst reads it: a straight line through its uptake
// against the Harkins-Jura thickness (0.35 to 0.5 nm, the t-plot's default range) meets the
// uptake axis at its micropore volume.
TEST(Isotherm, TPlotOfTheMesoporousScenarioFindsItsMicropores) {
    SScenario s;
    std::string error;
    ASSERT_TRUE(
        LoadScenarioFile(std::string(QVX_SOURCE_DIR) + "/sim/scenarios/mesoporous.txt", s, error))
        << error;
    const CIsotherm iso(s);
    std::vector<double> t, v;
    for (double x = 0.08; x < 0.301; x += 0.02) {
        t.push_back(0.1 * std::sqrt(13.99 / (0.034 - std::log10(x))));
        v.push_back(iso.UptakeFor(x));
    }
    double mt = 0, mv = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        mt += t[i] / t.size();
        mv += v[i] / t.size();
    }
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        sxy += (t[i] - mt) * (v[i] - mv);
        sxx += (t[i] - mt) * (t[i] - mt);
    }
    const double intercept = mv - sxy / sxx * mt;
    EXPECT_NEAR(intercept / kCm3StpPerCm3Liquid, s.microporeVolumeCm3PerG,
                0.05 * s.microporeVolumeCm3PerG);
}

}  // namespace
}  // namespace qvx::sim
