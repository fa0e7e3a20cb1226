// The free space of the "Calculate" choice and the correction of quantities for the gas that the
// free space holds. Expected values are worked by hand from the formulas
//   free space = (volume correction - mass x 273.15 / density / T) / 760
//   adjustment = (1 + nonideality / 76000 x P) x ((old free space - new free space) x P)
// with 273.15 in single precision (273.1499938964844).
#include <gtest/gtest.h>

#include "controller/analysis_setup.h"

namespace {

class FreeSpaceTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = SRunSetup::Current(); }
    void TearDown() override { SRunSetup::Current() = m_saved; }

    SRunSetup m_saved;
};

// 0.5 g of a 2.5 g/cm3 sample at 77.35 K takes 0.5 x 273.15 / 2.5 / 77.35 = 0.70627018 cm3 STP
// from a tube of volume correction 10.59: (10.59 - 0.70627018) / 760 = 0.0130049077.
TEST_F(FreeSpaceTest, TheCalculatedFreeSpaceBringsTheSampleVolumeToStandardTemperature) {
    EXPECT_NEAR(CalculateFreeSpace(10.59, 0.5, 2.5, 77.35), 0.0130049077, 1e-10);
    // No sample: the volume correction alone.
    EXPECT_NEAR(CalculateFreeSpace(7.6, 0.0, 2.5, 77.35), 0.01, 1e-12);
    // A density of zero leaves the sample's volume out instead of making the free space infinite.
    EXPECT_NEAR(CalculateFreeSpace(7.6, 0.5, 0.0, 77.35), 0.01, 1e-12);
}

// At 200 mmHg and 5 %/atm the free space's gas is 1 + 5 / 76000 x 200 = 1.01315789 times the
// ideal gas's: 0.013 cm3 STP/mmHg x 200 mmHg x 1.01315789 = 2.63421053 cm3 STP.
TEST_F(FreeSpaceTest, TheGasInTheFreeSpaceIsCorrectedForNonIdeality) {
    struct SCase {
        double pressure, newFreeSpace, oldFreeSpace, nonideality, expected;
    } const cases[] = {
        {200.0, 0.0, 0.013, 5.0, 2.6342105263},
        {200.0, 0.013, 0.013, 5.0, 0.0},  // no change, no adjustment
        // A larger new free space takes gas away, growing with the square of the pressure:
        // (1 + 5 / 76000 x 400) x (-0.001 x 400) = -0.41052632.
        {400.0, 0.014, 0.013, 5.0, -0.4105263158},
        {200.0, 0.0, 0.013, 0.0, 2.6},  // an ideal gas
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(
            CalculateFreeSpaceAdjustment(c.pressure, c.newFreeSpace, c.oldFreeSpace, c.nonideality),
            c.expected, 1e-9)
            << "P " << c.pressure << ", new " << c.newFreeSpace;

    // The sequencer's correction of a measured quantity takes the setup group's non-ideality.
    SRunSetup::Current().dNonidealityPctPerAtm = 5.0;
    CCollectedData data("6573", "S1");
    data.SetFreeSpace(0.013);
    EXPECT_NEAR(data.GetFreeSpaceAdjustment(200.0, 0.0), 2.6342105263, 1e-9);
}

// Points measured before the free space was known (stored free space 0) are corrected by
// (1 + 5 / 76000 x P) x (0 - 0.0130049077) x P: -1.30904663 at 100 mmHg, -2.63520497 at 200 mmHg.
TEST_F(FreeSpaceTest, ApplyingTheCalculatedFreeSpaceCorrectsEveryPointOnce) {
    SRunSetup::Current().dNonidealityPctPerAtm = 5.0;
    CCollectedData data("6573", "S1");
    SSampleInformation s = data.SampleInformation();
    s.dBathTemperatureK = 77.35;
    data.SetSampleInformation(s);
    data.SetFreeSpace(0.0);
    SDataPoint p;
    p.dPressureMmHg = 100.0;
    p.dQuantityCm3Stp = 5.0;
    data.AddDataPoint(p);
    p.dPressureMmHg = 200.0;
    p.dQuantityCm3Stp = 8.0;
    data.AddDataPoint(p);

    data.ApplyFreeSpaceAdjustment(10.59, 0.5, 2.5);
    EXPECT_NEAR(data.FreeSpace(), 0.0130049077, 1e-10);
    ASSERT_EQ(data.NumberOfPoints(), 2u);
    EXPECT_NEAR(data.Points()[0].dQuantityCm3Stp, 5.0 - 1.3090466255, 1e-8);
    EXPECT_NEAR(data.Points()[1].dQuantityCm3Stp, 8.0 - 2.6352049716, 1e-8);

    // The same free space again (as before the results are calculated) changes nothing.
    data.ApplyFreeSpaceAdjustment(10.59, 0.5, 2.5);
    EXPECT_NEAR(data.Points()[0].dQuantityCm3Stp, 5.0 - 1.3090466255, 1e-8);
    EXPECT_NEAR(data.Points()[1].dQuantityCm3Stp, 8.0 - 2.6352049716, 1e-8);
}

}  // namespace
