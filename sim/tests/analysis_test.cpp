// Whole measurements scripted against the simulated module through its chain protocol: the
// isotherm that doses measure must be the one the scenario configured.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/tests/sim_test_util.h"

namespace qvx::sim::test {
namespace {

struct SPoint {
    double relative;
    double adsorbedCm3StpPerG;
};

// Free space with helium, then an adsorption point per target, the quantity dosed corrected by
// the free space, as the controller's analysis does it.
std::vector<SPoint> MeasureIsotherm(CBench& b, const std::vector<double>& targets) {
    const double po = b.board.Model().Scenario().bathPoMmHg;
    const double mass = b.board.Model().Scenario().sampleMassG;
    b.EvacuateAll(60);
    b.sampleZero = b.GetHex("GTP");
    EXPECT_GT(b.RaiseDewar(), 0.0);

    b.FillReservoirs(2);
    b.Balance(true, 0.0);
    b.Servo(true, 0, 760.0);
    double freeSpaceQ = b.SettleQuantity(4.0, 1200.0);
    EXPECT_FALSE(std::isnan(freeSpaceQ));
    double freeSpace = freeSpaceQ / b.Sample();  // cm3 STP per mmHg

    b.EvacuateAll(120);
    b.FillReservoirs(1);
    b.Balance(true, 0.0);
    double carried = 0.0;
    std::vector<SPoint> points;
    for (double x : targets) {
        b.Servo(true, 0, x * po);
        double q = b.SettleQuantity(5.0, 3000.0);
        EXPECT_FALSE(std::isnan(q)) << "no equilibrium at " << x;
        double p = b.Sample();
        double total = carried + q;
        points.push_back({p / po, (total - freeSpace * p) / mass});
        if (q > 80.0) {  // refill the reservoirs as the controller's reservoir check would
            carried += q;
            b.Servo(false, 0, 0.0);
            b.FillReservoirs(1);
            b.Balance(true, 0.0);
        }
    }
    return points;
}

// Plain least-squares BET: x/(n(1-x)) against x gives slope and intercept; area from Vm.
double BetArea(const std::vector<SPoint>& points) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (const auto& p : points) {
        if (p.relative < 0.05 || p.relative > 0.30) continue;
        double y = p.relative / (p.adsorbedCm3StpPerG * (1.0 - p.relative));
        sx += p.relative;
        sy += y;
        sxx += p.relative * p.relative;
        sxy += p.relative * y;
        ++n;
    }
    double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    double intercept = (sy - slope * sx) / n;
    return 4.3532 / (slope + intercept);
}

TEST(Analysis, MeasuredBetAreaMatchesTheConfiguredSample) {
    SScenario s;
    s.betAreaM2PerG = 150.0;
    s.betC = 80.0;
    s.sampleMassG = 0.4;
    CBench b(s);
    auto points = MeasureIsotherm(b, {0.05, 0.10, 0.15, 0.20, 0.25, 0.30});
    ASSERT_EQ(points.size(), 6u);
    double area = BetArea(points);
    EXPECT_NEAR(area, 150.0, 150.0 * 0.02) << "measured BET area " << area;
}

// A mesoporous sample measured up the adsorption branch and down the desorption branch: the
// measured points are the sample's true uptake, and the desorption branch lies above the
// adsorption branch inside the hysteresis loop.
TEST(Analysis, DesorptionBranchShowsTheMesoporeHysteresis) {
    SScenario s;
    s.betAreaM2PerG = 120.0;
    s.mesoporeVolumeCm3PerG = 0.15;
    s.mesoporeDiameterNm = 8.0;
    s.mesoporeSpreadNm = 1.0;
    s.sampleMassG = 0.3;
    CBench b(s);
    const double po = s.bathPoMmHg;
    b.EvacuateAll(60);
    b.sampleZero = b.GetHex("GTP");
    b.RaiseDewar();
    b.FillReservoirs(2);
    b.Balance(true, 0.0);
    b.Servo(true, 0, 760.0);
    double freeSpace = b.SettleQuantity(4.0, 1200.0) / b.Sample();
    b.EvacuateAll(120);
    b.FillReservoirs(1);
    b.Balance(true, 0.0);

    double carried = 0.0;
    auto point = [&](double x, bool desorption) {
        b.Servo(true, desorption ? 1 : 0, x * po);
        if (!desorption) {
            b.lastRefillCarry = 0.0;
            EXPECT_TRUE(b.DoseTo(x * po)) << x;
            carried += b.lastRefillCarry;
        }
        double total = b.SettleWithReservoirChecks(5.0, 6000.0, desorption, carried);
        EXPECT_FALSE(std::isnan(total)) << x;
        double p = b.Sample();
        double measured = (total - freeSpace * p) / s.sampleMassG;
        double truth = b.board.Model().AdsorbedCm3Stp() / s.sampleMassG;
        EXPECT_NEAR(measured, truth, 0.005 * truth) << x;
        return measured;
    };
    double adsorption75 = 0.0;
    for (double x : {0.6, 0.75, 0.85, 0.95}) {
        double n = point(x, false);
        if (x == 0.75) adsorption75 = n;
    }
    b.Servo(false, 0, 0.0);
    carried += b.Quantity();
    b.EvacuateReservoirs();
    b.Balance(true, 0.0);
    double desorption75 = 0.0;
    for (double x : {0.85, 0.75}) desorption75 = point(x, true);
    EXPECT_GT(desorption75 - adsorption75, 0.3 * 0.15 * kCm3StpPerCm3Liquid);
}

}  // namespace
}  // namespace qvx::sim::test
