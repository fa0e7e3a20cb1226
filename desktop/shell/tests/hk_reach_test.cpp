// The Horvath-Kawazoe plot as a user reaches it: 6573's own application object and main window
// started as main() starts them, a saved sample whose HK plot compares the sample with the
// cylinder model, and the report window drawing that plot from File > Reports of Samples.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "program_fixture.h"

namespace {

class HkReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
};

TEST_F(HkReachTest, TheReportWindowDrawsTheCylinderComparisonOfTheSample) {
    // A Langmuir isotherm of N2, capacity 120 cm3/g STP, over the micropore range.
    const std::vector<double> xs = {1e-6, 3e-6, 1e-5, 3e-5, 1e-4, 3e-4,
                                    1e-3, 3e-3, 0.01, 0.05, 0.1,  0.15};
    std::vector<double> qs;
    for (double x : xs) qs.push_back(120 * 2e4 * x / (1 + 2e4 * x));
    const QString path = WriteNewSample("micropores.SMP", [&](CGasAdsSample& sample) {
        auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
        auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
        if (!options || !cond) return false;
        options->SelectReport(kCodeHorvathKawazoe);
        auto* hk = dynamic_cast<CHKReportType*>(options->FindReportType(kCodeHorvathKawazoe));
        EXPECT_NE(hk, nullptr);
        if (!hk) return false;
        hk->reportOutputs = {0, 1, 0, 0};  // the cumulative plot only
        hk->plotOverlay = {CHKReportType::CylinderModel, CHKReportType::NoOverlay};
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().densityConversionFactor = 0.0015468;
        return sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs);
    });
    ASSERT_FALSE(path.isEmpty());

    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    CHKReportType names;
    names.reportOutputs = {0, 1, 0, 0};
    const QStringList pages = PageTitles(*report);
    EXPECT_TRUE(pages.contains(names.GetDefaultTitle(0).ToQString()))
        << pages.join(" | ").toStdString();
    const CStr cylinder = CStr::CStrFromResource(kTxtHkCylinder);
    const CRSGraphCurveData* compared = nullptr;
    const CRSGraphCurveData* own = nullptr;
    const CReportModel& model = *report->GetModel();
    for (size_t s = 0; s < model.GetSectionCount(); ++s)
        for (size_t i = 0; i < model.GetSection(s)->GetItemCount(); ++i)
            if (const auto* graph =
                    dynamic_cast<const CReportGraphData*>(model.GetSection(s)->GetItem(i));
                graph && graph->GetCurveCount() == 2) {
                own = graph->GetCurve(0);
                compared = graph->GetCurve(1);
            }
    ASSERT_NE(compared, nullptr) << "the plot draws two curves";
    EXPECT_EQ(compared->GetTitle(), cylinder);
    const std::vector<double>& widths = compared->GetColumn(0)->GetNumbers();
    ASSERT_FALSE(widths.empty()) << "the cylinder model gives a distribution";
    // The same points, another pore model: the same volumes at other widths.
    EXPECT_EQ(compared->GetColumn(1)->GetNumbers(), own->GetColumn(1)->GetNumbers());
    EXPECT_NE(widths, own->GetColumn(0)->GetNumbers());
    Pump();
    const QImage shot = report->grab().toImage();
    EXPECT_EQ(shot.size(), report->size());
    EXPECT_GT(shot.width(), 0);
}

}  // namespace
