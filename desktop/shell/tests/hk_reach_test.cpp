// The Horvath-Kawazoe pages as a user reaches them: 6573's own application object and main
// window started as main() starts them, a saved sample whose HK report draws a plot comparing
// the sample with the cylinder model or its tables, and the report window drawing them from
// File > Reports of Samples.
#include <gtest/gtest.h>

#include <QImage>
#include <QTabBar>
#include <algorithm>
#include <functional>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_item_win.h"
#include "program_fixture.h"

namespace {

// A Langmuir isotherm of N2, capacity 120 cm3/g STP, over the micropore range.
const std::vector<double> kHkReachPressures = {1e-6, 3e-6, 1e-5, 3e-5, 1e-4, 3e-4,
                                               1e-3, 3e-3, 0.01, 0.05, 0.1,  0.15};

std::vector<double> HkReachQuantities() {
    std::vector<double> qs;
    for (double x : kHkReachPressures) qs.push_back(120 * 2e4 * x / (1 + 2e4 * x));
    return qs;
}

class HkReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    // A sample of the isotherm whose HK report options `prepare` sets before it is saved.
    QString WriteHkSample(const QString& name, const std::function<void(CHKReportType&)>& prepare) {
        return WriteNewSample(name, [&](CGasAdsSample& sample) {
            auto* hk = SelectReportType<CHKReportType>(sample, kCodeHorvathKawazoe);
            if (!hk) return false;
            prepare(*hk);
            if (!UseNitrogen(sample, 0.0015468)) return false;
            return sample.GetCollectedData()->ReplaceIsotherm(true, kHkReachPressures,
                                                              HkReachQuantities());
        });
    }
};

QString HkReachText(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

TEST_F(HkReachTest, TheReportWindowDrawsTheTabularPagesTablesRowByRow) {
    const QString path = WriteHkSample("tables.SMP", [](CHKReportType& hk) {
        hk.reportOutputs = {1, 0, 0, 0};  // the tables only
        hk.poreGeometry = qvx::CHKCalc::eCylinder;
        hk.enteredIP = 1;
        hk.enteredIPValue = 3.49e-43;
        hk.columns = {CHKReportType::kColRelative, CHKReportType::kColQuantity,
                      CHKReportType::kColWidth,    CHKReportType::kColCumVolume,
                      CHKReportType::kColDvDw,     CHKReportType::kColNone};
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    const QStringList drawn = PageTexts(*report, HkReachText(kTxtHkTabularTitle));
    const QString all = drawn.join(" | ");
    ASSERT_FALSE(drawn.isEmpty());

    // The description, the results in their order, the entered parameter instead of the derived
    // constants, and the data table's column titles, as drawn.
    const QString rows[] = {
        HkReachText(kTxtHkTabularTitle),       HkReachText(kTxtHkDescribeCylinder),
        HkReachText(kTxtHkResultVolume),       HkReachText(kTxtHkResultVolumePressure),
        HkReachText(kTxtHkResultMedianWidth),  HkReachText(kTxtHkPressureRange),
        HkReachText(kTxtHkAdsorptiveDiameter), HkReachText(kTxtHkAdsorbentDiameter),
        HkReachText(kTxtHkInteraction),        HkReachText(kTxtHkDensityConversion),
    };
    qsizetype at = -1;
    for (const QString& row : rows) {
        const qsizetype next = drawn.indexOf(row, at + 1);
        EXPECT_GT(next, at) << row.toStdString()
                            << " after the row before, in: " << all.toStdString();
        at = std::max(at, next);
    }
    EXPECT_TRUE(drawn.contains(QStringLiteral("3.49e-43 ") + HkReachText(kTxtHkInteractionUnit)))
        << all.toStdString();
    for (unsigned absent : {kTxtHkAdsorptiveZeroDiameter, kTxtHkAdsorbentZeroDiameter,
                            kTxtHkAdsorptiveDensity, kTxtHkAdsorbentConstant})
        EXPECT_FALSE(drawn.contains(HkReachText(absent))) << absent;
    CHKReportType names;
    for (uint16_t code :
         {CHKReportType::kColRelative, CHKReportType::kColQuantity, CHKReportType::kColWidth,
          CHKReportType::kColCumVolume, CHKReportType::kColDvDw})
        EXPECT_TRUE(drawn.contains(names.GetColumnTitle(code).ToQString()))
            << names.GetColumnTitle(code).ToUtf8() << " in: " << all.toStdString();
    // The first point's relative pressure with the nine decimals of its column.
    EXPECT_TRUE(drawn.contains(QStringLiteral("0.000001000"))) << all.toStdString();
}

TEST_F(HkReachTest, TheReportWindowDrawsTheCylinderComparisonOfTheSample) {
    const QString path = WriteHkSample("micropores.SMP", [](CHKReportType& hk) {
        hk.reportOutputs = {0, 1, 0, 0};  // the cumulative plot only
        hk.plotOverlay = {CHKReportType::CylinderModel, CHKReportType::NoOverlay};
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
