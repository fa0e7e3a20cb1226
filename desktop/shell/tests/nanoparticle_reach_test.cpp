// The summary's average particle size as a user sees it: 6573's own application object and main
// window started as main() starts them, a saved sample of known density whose isotherm follows
// the BET equation, and its summary page drawn in the report window from File > Reports of
// Samples, in the program's own length unit.
#include <gtest/gtest.h>

#include <QTabBar>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

class NanoparticleReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
};

TEST_F(NanoparticleReachTest, TheSummaryPageShowsTheParticleSizeOfTheBetAreaAndTheDensity) {
    // An isotherm of the BET equation with Qm 50 cm3/g STP and C 100 over 0.05-0.30 P/Po. By
    // hand: the BET area is 50 x 6.02214e23 x 0.162e-18 / 22414 = 217.629 m2/g, and a sphere of
    // density 2.0 g/cm3 with that area has the diameter 6 / (2.0 x 217.629) cm x 1e4 = 137.849 A,
    // that is 13.7849 nm in the program's length unit.
    const std::vector<double> xs = {0.05, 0.10, 0.15, 0.20, 0.25, 0.30};
    std::vector<double> qs;
    for (double x : xs) qs.push_back(50 * 100 * x / ((1 - x) * (1 - x + 100 * x)));
    const QString path = WriteNewSample("particles.SMP", [&](CGasAdsSample& sample) {
        auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
        auto* info = PartOf<CGasAdsSmpInfo>(sample, kSubsetSampleInformation);
        auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
        if (!options || !info || !cond) return false;
        options->SelectReport(kCodeSummary);
        options->SelectReport(kCodeBet);
        info->Mass.Density = 2.0;
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
        cond->AdsorptivePart(320).Data().densityConversionFactor = 0.0015468;
        return sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs);
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    const QStringList drawn =
        PageTexts(*report, CStr::CStrFromResource(kTxtSummaryTitle).ToQString());
    const QString title = CStr::CStrFromResource(kTxtNanoTitle).ToQString();
    const qsizetype row = drawn.indexOf(CStr::CStrFromResource(kTxtNanoRow).ToQString());
    ASSERT_TRUE(drawn.contains(title)) << drawn.join('|').toStdString();
    ASSERT_GE(row, 0) << drawn.join('|').toStdString();
    ASSERT_LT(row + 1, drawn.size());
    const QString value = drawn[row + 1];
    EXPECT_NEAR(value.section(' ', 0, 0).toDouble(), 13.7849, 0.005) << value.toStdString();
    EXPECT_EQ(value.section(' ', 0, 0).section('.', 1).size(), 4)
        << "three decimals in angstrom are four in nm: " << value.toStdString();
    EXPECT_EQ(value.section(' ', 1), QStringLiteral("nm")) << value.toStdString();
}

}  // namespace
