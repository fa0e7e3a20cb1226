// A sample with a measured isotherm of both branches reaches the user as its BJH desorption
// report: the program's catalogue gives the sample its BJH types, the options saved with the
// sample choose the tabular report and a plot, the report run calculates and the report window
// shows the pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>
#include <algorithm>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/graph_axis_view.h"
#include "desktop/viewer/graph_win.h"
#include "desktop/viewer/report_frame.h"

namespace {

struct SBjhCells : reportwin::SCells {
    void SetCellNumber(int, int, double value) override {
        all += CStr::FromUtf8(std::to_string(value)).Text() + u"|";
    }
};

TEST(BjhReportWindow, ASamplesTwoBranchIsothermShowsItsBjhDesorptionPages) {
    reportwin::App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CFileManager manager{CStr(u"6573")};
    const reportwin::SRegisteredParts registered;
    const CFileSpec file(CStr::FromQString(dir.filePath("bjh.smp")));
    const psdtest::SGenerated gen;
    {
        CGasAdsSample sample(&manager, file, kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        options->SelectReport(kCodeBjhDesorption);
        auto* bjh = dynamic_cast<CBJHBaseReportType*>(options->FindReportType(kCodeBjhDesorption));
        ASSERT_NE(bjh, nullptr) << "the catalogue gives the sample its BJH desorption type";
        bjh->outputs[0] = 1;  // the tabular report
        bjh->outputs[3] = 1;  // dV/dlog(D)
        bjh->correction = qvx::CBJHCalc::eStandard;
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(cond, nullptr);
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().densityConversionFactor = psdtest::kDensity;
        // Both branches of the generated isotherm: up to the top point and back down.
        const std::vector<double> falling = gen.Pressures(40, 2000, 15);
        std::vector<double> xs(falling.rbegin(), falling.rend()), qs;
        xs.insert(xs.end(), falling.begin() + 1, falling.end());
        for (double x : xs) qs.push_back(gen.Quantity(x));
        ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CGasAdsSample sample(&manager, file, kAccessSharedRead);
    ASSERT_TRUE(sample.IsComplete());
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->IsSelected(kCodeBjhDesorption));
    auto* bjh = dynamic_cast<CBJHBaseReportType*>(options->FindReportType(kCodeBjhDesorption));
    ASSERT_NE(bjh, nullptr);
    EXPECT_EQ(bjh->outputs[3], 1) << "the outputs were saved with the sample";
    auto model = std::make_shared<CReportModel>();
    {
        CGasAdsReportGen gen(&sample, options, model.get(), &manager);
        EXPECT_TRUE(gen.GetRunErrors().empty());
    }
    // The tabular page and the plot, each titled as the report type titles them.
    int tabular = -1;
    for (size_t s = 0; s < model->GetSectionCount(); ++s)
        if (model->GetSection(s)->GetName() == bjh->GetOutputTitle(0))
            tabular = static_cast<int>(s);
    ASSERT_GE(tabular, 0);
    SBjhCells cells;
    int rows = 0, columns = 0;
    model->GetSection(static_cast<size_t>(tabular))->ExportCells(cells, rows, columns);
    EXPECT_NE(cells.all.find(bjh->GetColumnTitle(CBJHBaseReportType::kColCumVolume).Text()),
              std::u16string::npos)
        << CStr(cells.all).ToUtf8();
    EXPECT_EQ(cells.all.find(u"inf"), std::u16string::npos);
    EXPECT_EQ(cells.all.find(u"nan"), std::u16string::npos);
    // The run's own result: the generated 0.40 cm3/g in pores around 60 A.
    EXPECT_NEAR(bjh->GetCumulativePoreVolume(), psdtest::kTotalVolume, 0.03);

    reportwin::COwner owner;
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    frame->resize(1000, 800);
    frame->show();
    QApplication::processEvents();
    auto* tabs = frame->View()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(static_cast<size_t>(tabs->count()), model->GetSectionCount());
    EXPECT_EQ(CStr::FromQString(tabs->tabText(tabular)), bjh->GetOutputTitle(0));
    bool plotTab = false;
    for (int t = 0; t < tabs->count(); ++t)
        plotTab = plotTab || CStr::FromQString(tabs->tabText(t)) == bjh->GetOutputTitle(3);
    EXPECT_TRUE(plotTab) << "the dV/dlog(D) plot has its page";
    tabs->setCurrentIndex(tabular);
    QApplication::processEvents();
    const QImage shot = frame->grab().toImage();
    EXPECT_EQ(shot.size(), frame->size());
    if (const char* out = std::getenv("QVX_BJH_SHOT")) shot.save(QString::fromUtf8(out));

    // The dV/dlog(D) plot as drawn: pore sizes span decades, so its width axis is logarithmic
    // (a linear axis to the largest pores presses a peak of small pores against its left edge),
    // and the peak of the generated pores around 60 A lies on it.
    for (int t = 0; t < tabs->count(); ++t)
        if (CStr::FromQString(tabs->tabText(t)) == bjh->GetOutputTitle(3)) tabs->setCurrentIndex(t);
    QApplication::processEvents();
    CReportGraphWin* plot = nullptr;
    for (QWidget* w : frame->findChildren<QWidget*>())
        if (auto* graph = dynamic_cast<CReportGraphWin*>(w); graph && graph->isVisible())
            plot = graph;
    ASSERT_NE(plot, nullptr) << "the plot page draws its graph";
    plot->grab();
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    ASSERT_TRUE(plot->GetXYAxisViews(x, y));
    EXPECT_TRUE(x->IsLog());
    const CRSGraphCurveData* curve = plot->Graph() ? plot->Graph()->GetCurve(0) : nullptr;
    ASSERT_TRUE(curve && curve->GetColumn(0) && curve->GetColumn(1));
    const std::vector<double>& widths = curve->GetColumn(0)->GetNumbers();
    const std::vector<double>& density = curve->GetColumn(1)->GetNumbers();
    ASSERT_FALSE(density.empty());
    const double peak = widths[static_cast<size_t>(
        std::max_element(density.begin(), density.end()) - density.begin())];
    const double sixtyAngstrom = DPoreSize::Formatter().ToDisplayUnits(60);
    EXPECT_NEAR(peak, sixtyAngstrom, sixtyAngstrom / 3) << "the generated pores";
    bool inside = false;
    x->ValueToPixelChecked(peak, inside);
    EXPECT_TRUE(inside);
    delete frame;
}

}  // namespace
