// The report options reach the collected data: switched on in a sample's report options, the
// thermal transpiration correction and the isotherm smoothing change the recalculated isotherm
// as the recalculation defines them.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/report_options.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/pressure_table.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"

namespace {

class RecalculatedIsotherm : public ::testing::Test {
protected:
    void SetUp() override {
        ReportTestApp();
        RegisterAnalysisCondSamplePart();
        RegisterReportOptionsSamplePart([] { return std::vector<const CReportTypeBase*>{}; });
        sample = std::make_unique<CGasAdsSample>(&manager, CFileSpec(rtest::S(dir.File("t.smp"))),
                                                 kAccessExclusive);
        ASSERT_TRUE(sample->IsComplete());
        options = dynamic_cast<CReportOptionsBase*>(sample->GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        cd = sample->GetCollectedData();
        ASSERT_NE(cd, nullptr);
    }
    void TearDown() override {
        sample.reset();
        ClearSamplePartFactories();
    }
    void AddPoints(const std::vector<double>& pressures) {
        for (size_t i = 0; i < pressures.size(); ++i)
            cd->AddPoint(static_cast<uint16_t>(i), pressures[i], 5.0 * double(i + 1),
                         static_cast<uint16_t>(i), true);
    }
    double Column(uint16_t row, int column) {
        return cd->GetPressureTable().Row(row).ValueAt(column);
    }

    rtest::CScratchDir dir;
    CFileManager manager{rtest::S("6573")};
    std::unique_ptr<CGasAdsSample> sample;
    CReportOptionsBase* options = nullptr;
    CGasAdsCollectedData* cd = nullptr;
};

// The Takaishi-Sensui correction in the form the gas-adsorption arithmetic states it:
// X = d2^2 P d1 1000 / ((Tc + Tw) / 2 x 2.33),
// f = 1 - (1 - sqrt(Tc / Tw)) / ((2.5 X + 1) / (2 X + 1) + 0.033 X^2 + 0.245 X),
// worked out here for the sample's own temperatures and diameters.
double ByHand(double p, double tube, double sphere, double tc, double tw, double* factor) {
    const double x = sphere * sphere * p * tube * 1000 / ((tc + tw) / 2 * 2.33);
    const double f =
        1 - (1 - std::sqrt(tc / tw)) / ((2.5 * x + 1) / (2 * x + 1) + 0.033 * x * x + 0.245 * x);
    *factor = f;
    return f * p;
}

TEST_F(RecalculatedIsotherm, TranspirationOnInTheOptionsCorrectsTheLowPressures) {
    // Pressures in mmHg from the molecular-flow region up to where the correction ends.
    const std::vector<double> pressures = {1e-4, 1e-3, 1e-2, 0.1, 1.0, 10.0, 100.0};
    AddPoints(pressures);
    ASSERT_EQ(cd->RecalculateWithReportOptions(), kRecalcDone);
    for (uint16_t i = 0; i < pressures.size(); ++i)
        EXPECT_EQ(Column(i, kColAbsolutePressure), pressures[i]) << "off: as measured, " << i;

    options->ImportOldTranspiration(true, 6.35);
    ASSERT_EQ(cd->RecalculateWithReportOptions(), kRecalcDone);
    auto source = cd->GetPoAndT().CreatePoSource();
    ASSERT_NE(source, nullptr);
    const double tc = source->GetAnalysisTemperature(), tw = source->GetAmbientTemperature();
    ASSERT_GT(tc, 0);
    ASSERT_GT(tw, tc);
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample->GetPart(kSubsetAnalysisConditions));
    ASSERT_NE(cond, nullptr);
    const double sphere = cond->GetHardSphereDiameter();
    ASSERT_GT(sphere, 0);
    bool reached = false;
    int corrected = 0;
    for (uint16_t i = 0; i < pressures.size(); ++i) {
        double f = 1;
        const double expected = ByHand(pressures[i], 6.35, sphere, tc, tw, &f);
        // From the point whose factor reaches 0.99 on, the measured pressure stands.
        reached = reached || f >= 0.99;
        if (reached) {
            EXPECT_EQ(Column(i, kColAbsolutePressure), pressures[i]) << i;
        } else {
            EXPECT_NEAR(Column(i, kColAbsolutePressure), expected, 1e-12 * expected) << i;
            ++corrected;
        }
        EXPECT_NEAR(Column(i, kColRelativePressure),
                    Column(i, kColAbsolutePressure) / source->GetPo(uint32_t(i) * 60000u), 1e-15)
            << "relative pressures follow the corrected ones, " << i;
    }
    EXPECT_GE(corrected, 2) << "the low points are corrected";
    EXPECT_TRUE(reached) << "and the high ones are not";
    // The factor never falls below its molecular-flow limit sqrt(Tc / Tw).
    EXPECT_GT(Column(0, kColAbsolutePressure) / pressures[0], std::sqrt(tc / tw));
    EXPECT_LT(Column(0, kColAbsolutePressure) / pressures[0], 1.0);
}

TEST_F(RecalculatedIsotherm, SmoothingOnInTheOptionsSmoothsOrSaysWhyNot) {
    options->SetIsothermSmoothed(true);
    // Four points are too few for the smoother: code 2, pressures as measured.
    AddPoints({10, 20, 40, 80});
    EXPECT_EQ(cd->RecalculateWithReportOptions(), kRecalcSmoothingFailed);
    for (uint16_t i = 0; i < 4; ++i)
        EXPECT_EQ(Column(i, kColAbsolutePressure), Column(i, kColMeasuredPressure)) << i;
    options->SetIsothermSmoothed(false);
    EXPECT_EQ(cd->RecalculateWithReportOptions(), kRecalcDone) << "off: nothing to give up on";
}

}  // namespace
