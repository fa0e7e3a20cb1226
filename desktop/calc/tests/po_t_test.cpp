/*
 * Tests the chain from saturation pressure to adsorbed quantity. A table of saturation pressure
 * against temperature feeds several sources of Po, which share one interface and also carry the
 * analysis and ambient temperatures. The isotherm conversions and the calculated free space take
 * such a source as an argument, so the tests can pass a fixed CEnteredPo or a measured series
 * alike. Expected numbers come from the ideal gas relation, from table points or from converting
 * forth and back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/calc/gas_ads_arithmetic.h"
#include "desktop/calc/isotherm_conversions.h"
#include "desktop/calc/po_and_t.h"
#include "desktop/calc/psat_vs_t.h"
#include "desktop/gas/gas_compressibility_table.h"

using namespace qvx;

namespace {
// The program's default nitrogen table (mmHg, K).
CPsatVsT DefaultNitrogenTable() {
    // Point i pairs p[i] with t[i], and both arrays rise together.
    const double p[] = {600.193, 634.512, 674.383, 720.42,  742.119,
                        759.833, 777.867, 805.525, 853.268, 903.122};
    const double t[] = {75.4, 75.85, 76.35, 76.9, 77.15, 77.35, 77.55, 77.85, 78.35, 78.85};
    CPsatVsT table;
    for (int i = 0; i < 10; ++i) table.AddPoint(p[i], t[i]);
    return table;
}
}  // namespace

TEST(PsatVsT, DefaultNitrogenTableLookups) {
    const CPsatVsT table = DefaultNitrogenTable();
    double p = 0, t = 0;
    EXPECT_TRUE(table.GetPsat(77.35, p));
    // The lookup goes through a fitted curve, so even a table point is met only within a
    // tolerance.
    EXPECT_NEAR(p, 759.833, 0.3);
    // Normal boiling point of nitrogen: 77.355 K at 760 mmHg.
    EXPECT_TRUE(table.GetPsat(77.355, p));
    EXPECT_NEAR(p, 760, 0.5);
    EXPECT_TRUE(table.GetTemperature(760, t));
    EXPECT_NEAR(t, 77.355, 0.01);
    // Outside the table the result is false, but the output still receives the nearest end value:
    // the first pressure for 70 K, the last temperature for 1500 mmHg.
    EXPECT_FALSE(table.GetPsat(70, p));
    EXPECT_EQ(p, 600.193);
    EXPECT_FALSE(table.GetTemperature(1500, t));
    EXPECT_EQ(t, 78.85);

    // A pressure between two points comes back within 1e-5 of itself through the fitted curve.
    ASSERT_TRUE(table.GetTemperature(700, t));
    // Temperature and pressure lookups must be inverse to each other: 700 mmHg becomes a
    // temperature, and the fit must lead back to within 0.007 mmHg.
    CPsatVsTFit fit(table);
    EXPECT_NEAR(fit.Evaluate(t), 700, 700 * 1e-5);
}

TEST(PsatVsT, SmallTablesAndLimits) {
    CPsatVsT one;
    one.AddPoint(760, 77.35);
    double p = 0;
    EXPECT_TRUE(one.GetPsat(77.35, p));
    EXPECT_NEAR(p, 760, 1e-9);
    // A single point answers for its own temperature only.
    EXPECT_FALSE(one.GetPsat(80, p));

    CPsatVsT two;
    two.AddPoint(600, 75);
    two.AddPoint(900, 79);
    ASSERT_TRUE(two.GetPsat(75, p));
    EXPECT_NEAR(p, 600, 1e-9);
    ASSERT_TRUE(two.GetPsat(79, p));
    EXPECT_NEAR(p, 900, 1e-9);

    CPsatVsT full = DefaultNitrogenTable();
    // The table is full at ten points. Both a further AddPoint and an insertion past the end are
    // ignored.
    full.AddPoint(1000, 80);
    full.InsertPoint(11, 1, 1);
    EXPECT_EQ(full.GetCount(), 10u);
    CPsatVsT empty;
    EXPECT_EQ(empty.GetLastPsat(), 0);
    EXPECT_EQ(empty.GetLastTemperature(), 0);
    EXPECT_EQ(empty.GetPsatAt(0), 0);
    EXPECT_EQ(empty.GetTemperatureAt(3), 0);
    EXPECT_FALSE(empty.GetPsat(77, p));
    // p still held about 900 from the lookup above, so the failed lookup has written the 0.
    EXPECT_EQ(p, 0);

    // Equal temperatures make the system rank-deficient; the fit still answers a finite value.
    CPsatVsT degenerate;
    degenerate.AddPoint(700, 77);
    degenerate.AddPoint(760, 77);
    degenerate.AddPoint(800, 77);
    ASSERT_TRUE(degenerate.GetPsat(77, p));
    EXPECT_TRUE(std::isfinite(p));
}

TEST(PoSources, MeasuredPoInterpolatesInWholeMinutes) {
    const std::vector<double> values{760, 762, 764};
    const std::vector<uint32_t> times{0, 60000, 120000};
    CMeasuredPo po(values, times, 77.35, 298);
    // 90000 ms is 1.5 minutes, cut to minute 1. Interpolating in milliseconds would give 763
    // instead.
    EXPECT_EQ(po.GetPo(90000), 762);  // minute 1, the second point's minute
    // After the last point its value is held.
    EXPECT_EQ(po.GetPo(150000), 764);
    EXPECT_EQ(po.GetMeanPo(), 762);
    EXPECT_EQ(po.GetPo(0), 760);

    CMeasuredPo close({760, 770}, {10000, 30000}, 77.35, 298);
    // 10 s and 30 s both fall in minute 0, which leaves no time span to interpolate over. In
    // milliseconds the answer would have been 765.
    EXPECT_EQ(close.GetPo(20000), 760);  // same minute: the earlier value

    CAdjustedPo adjusted(values, times, 770, 0, 77.35, 298);
    // The entered 770 at time 0 is 10 above the measured 760, and that difference is added
    // throughout: 764 becomes 774. Scaling by the ratio would give about 774.05.
    EXPECT_EQ(adjusted.GetPo(0), 770);
    EXPECT_EQ(adjusted.GetPo(120000), 774);

    CEnteredPo entered(755.5, 77.2, 298);
    EXPECT_EQ(entered.GetPo(0), 755.5);
    EXPECT_EQ(entered.GetPo(999999), 755.5);

    const CPsatVsT table = DefaultNitrogenTable();
    CPoFromT fromT(77.35, table, 298);
    EXPECT_NEAR(fromT.GetMeanPo(), 759.833, 0.3);
    EXPECT_FALSE(fromT.LookupFailed());
    CPoFromT tooCold(70, table, 298);
    EXPECT_EQ(tooCold.GetMeanPo(), 600.193);  // the table's end value...
    EXPECT_TRUE(tooCold.LookupFailed());      // ...and the source says so
    CMeasuredPo withTable(values, times, table, 298);
    // The mean Po of 762 lies 2.167 above the table's 759.833, out of 18.034 to the next point,
    // which is about 0.024 K of the 0.2 K step.
    EXPECT_NEAR(withTable.GetAnalysisTemperature(), 77.374, 0.005);  // between 77.35 and 77.55 K

    // Po of the adsorptive from a second gas measured in the saturation tube (here the same gas).
    CPoFromPsat fromPsat(values, times, &table, &table, 298);
    EXPECT_NEAR(fromPsat.GetPo(60000), 762, 0.01);
    EXPECT_NEAR(fromPsat.GetTemperatureAt(60000), withTable.GetAnalysisTemperature(), 0.01);
}

TEST(PoSources, PoFromTemperatureAboveCriticalIsZero) {
    CGasCompressibilityTable gas;
    gas.m_criticalTemperatureK = 126.2;
    gas.m_criticalPressureMmHg = 25000;
    ASSERT_TRUE(gas.SetData({0, 100}, {70, 80}, {{1, 1}, {0.99, 0.995}}, {300, 1000}, {0, 0},
                            {0, 0}, {34, 35}));
    // 130 K is above the critical 126.2 K, where no saturation pressure exists. The source answers
    // 0 and reports the failed lookup.
    CPoFromT hot(130, gas, 298);
    EXPECT_EQ(hot.GetMeanPo(), 0);
    EXPECT_TRUE(hot.LookupFailed());
    CPoFromT cold(75, gas, 298);
    // 75 K lies inside the table's 70 to 80 K, so Po must lie between the pressures 300 and 1000
    // given for them.
    EXPECT_GT(cold.GetMeanPo(), 300);
    EXPECT_LT(cold.GetMeanPo(), 1000);
}

TEST(FreeSpace, CalculatedFreeSpaceRemovesTheSampleVolume) {
    CEnteredPo temps(760, 77.35, 298);
    // 2 g at density 2 take up 1 cm3. As gas at standard temperature that is 273.15 / 298 = 0.917
    // at the warm end and 273.15 / 77.35 = 3.531 at the cold end, to be subtracted from 20 and 60.
    CCalculatedFreeSpace fs(temps, 20, 60, 2, 2, 0.5, 0.25);
    EXPECT_NEAR(20 - fs.GetWarm(false), 273.15 / 298, 1e-5);
    EXPECT_NEAR(60 - fs.GetCold(false), 273.15 / 77.35, 1e-5);
    // The flag adds the last constructor argument, 0.25, to the result.
    EXPECT_NEAR(fs.GetWarm(true) - fs.GetWarm(false), 0.25, 1e-15);
    EXPECT_EQ(fs.GetFactor(), 0.5);
    // Density 0 gives no sample volume, so the free spaces stay as entered instead of being
    // divided by zero.
    CCalculatedFreeSpace noDensity(temps, 20, 60, 2, 0, 0.5, 0);
    EXPECT_EQ(noDensity.GetWarm(false), 20);
    EXPECT_EQ(noDensity.GetCold(false), 60);
}

TEST(IsothermConversions, ColumnsConvertAndRoundTrip) {
    CEnteredPo po(760, 77.35, 298);
    std::vector<double> out;
    // No points is a success with an empty result.
    EXPECT_TRUE(ToRelativePressures(out, {}, {}, po));
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(ToRelativePressures(out, {76, 380}, {0, 1}, po));
    EXPECT_DOUBLE_EQ(out[1], 0.5);

    CMeasuredPo dropping({760, 760, 0}, {0, 60000, 120000}, 77.35, 298);
    // Po is 0 at the third point, so the call reports failure, yet the two points before it are
    // converted.
    EXPECT_FALSE(ToRelativePressures(out, {76, 152, 228}, {0, 60000, 120000}, dropping));
    EXPECT_DOUBLE_EQ(out[0], 0.1);
    EXPECT_DOUBLE_EQ(out[1], 0.2);

    const CFreeSpace fs(15, 45, 0.3, 0.1);
    const std::vector<double> pressures{5, 50, 300, 700};
    const std::vector<double> dosed{10, 40, 90, 130};
    std::vector<double> adsorbed, back;
    EXPECT_EQ(AdsorbedFromDosed(adsorbed, dosed, pressures, 0.25, fs, 4e-5), 4u);
    DosedFromAdsorbed(back, adsorbed, pressures, 0.25, fs, 4e-5);
    for (size_t i = 0; i < dosed.size(); ++i) EXPECT_NEAR(back[i], dosed[i], 1e-12);
    // At 50 mmHg the gas left in the free space is 1.002 * 45.1 * 50 / 760 = 2.973, where 45.1 is
    // the cold value 45 plus 0.1. The remaining 37.027 divided by 0.25 g gives 148.1.
    EXPECT_NEAR(adsorbed[1], (40 - (1 + 4e-5 * 50) * 45.1 * 50 / 760) / 0.25, 1e-12);

    AdsorbedFromDosedSplit(adsorbed, dosed, pressures, 0.25, fs, po, 2e-5, 0.1);
    // Has to be given the same arguments as the forward call, or the round trip does not close.
    DosedFromAdsorbedSplit(back, adsorbed, pressures, 0.25, fs, po, 2e-5, 0.1);
    for (size_t i = 0; i < dosed.size(); ++i) EXPECT_NEAR(back[i], dosed[i], 1e-12);

    // Zero sample mass is refused rather than divided by.
    EXPECT_EQ(AdsorbedFromDosed(adsorbed, dosed, pressures, 0, fs, 0), 0u);
}

TEST(IsothermConversions, ThermalTranspirationStopsCorrectingAtTheThreshold) {
    CEnteredPo temps(760, 77.35, 298);
    // Pressures whose factors rise through 0.99.
    std::vector<double> in;
    std::vector<double> factors;
    for (double p : {0.001, 0.01, 0.1, 1.0, 10.0, 100.0, 1000.0}) {
        double f = 0;
        ThermalTranspirationPressure(p, 0.5, 0.8, 77.35, 298, &f);
        in.push_back(p);
        factors.push_back(f);
    }
    // Index of the first point whose factor is at least 0.99. The two assertions make sure that
    // there are points on both sides, or one branch of the check would never run.
    size_t reached = 0;
    while (reached < factors.size() && factors[reached] < 0.99) ++reached;
    ASSERT_GT(reached, 0u);
    ASSERT_LT(reached, factors.size());
    std::vector<double> out;
    CorrectThermalTranspiration(out, in, 0.5, 0.8, temps, 0.99);
    for (size_t i = 0; i < in.size(); ++i) {
        // Below the threshold the pressure is multiplied by its factor; from the first point that
        // reaches it, the values pass through unchanged and are compared exactly.
        if (i < reached)
            EXPECT_DOUBLE_EQ(out[i], factors[i] * in[i]) << i;
        else
            EXPECT_EQ(out[i], in[i]) << i;
    }
    // The factor tends to sqrt(Tc / Tw) at low pressure.
    double f = 0;
    ThermalTranspirationPressure(1e-9, 0.5, 0.8, 77.35, 298, &f);
    // sqrt(77.35 / 298) is about 0.509.
    EXPECT_NEAR(f, std::sqrt(77.35 / 298), 1e-6);
}

TEST(GasAdsArithmetic, ExpansionAndStpVolume) {
    // Expanding from 800 to 400 doubles the volume, so the added space equals the 10 of the start,
    // here expressed at 273.15 K.
    EXPECT_NEAR(FreeSpaceFromExpansion(10, 800, 400, 298), 10 * 273.15 / 298, 1e-5);
    // A final pressure or a temperature of 0 answers 0 instead of dividing by it.
    EXPECT_EQ(FreeSpaceFromExpansion(10, 800, 0, 298), 0);
    EXPECT_EQ(FreeSpaceFromExpansion(10, 800, 400, 0), 0);
    CGasCompressibilityTable ideal;  // no data: Z = 1
    // The gas is already at 760 mmHg and 273.15 K, so its volume must not change.
    EXPECT_NEAR(GasVolumeAtStp(760, 22.414, 273.15, ideal), 22.414, 1e-12);
    EXPECT_EQ(GasVolumeAtStp(760, 10, 0, ideal), 0);
}
