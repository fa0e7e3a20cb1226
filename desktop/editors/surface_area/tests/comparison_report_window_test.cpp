// A sample with a measured isotherm reaches the user as its alpha-S, f-plot and t-plot reports: the
// program's catalogue gives the sample both report types, the options saved with the sample give
// their reference isotherms, the report run calculates and the report window shows their pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/f_plot_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/report_frame.h"

namespace {

TEST(ComparisonReportWindow, AlphaSAndFPlotPagesOfAMeasuredIsotherm) {
    reportwin::App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CFileManager manager{CStr(u"6573")};
    const reportwin::SRegisteredParts registered;
    const CFileSpec file(CStr::FromQString(dir.filePath("compare.smp")));
    {
        CGasAdsSample sample(&manager, file, kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        options->SelectReport(CAlphaSReportType::kCode);
        options->SelectReport(CFPlotReportType::kCode);
        options->SelectReport(CTPlotReportType::kCode);
        auto* tplot =
            dynamic_cast<CTPlotReportType*>(options->FindReportType(CTPlotReportType::kCode));
        ASSERT_NE(tplot, nullptr) << "the catalogue gives the sample its t-plot type";
        tplot->areaSource = CTPlotReportType::kSourceEntered;
        tplot->enteredArea = 300;
        tplot->pressureRange.Set(0.05, 0.7, 1);
        auto* alphaS =
            dynamic_cast<CAlphaSReportType*>(options->FindReportType(CAlphaSReportType::kCode));
        auto* fplot =
            dynamic_cast<CFPlotReportType*>(options->FindReportType(CFPlotReportType::kCode));
        ASSERT_NE(alphaS, nullptr) << "the catalogue gives the sample its alpha-S type";
        ASSERT_NE(fplot, nullptr) << "the catalogue gives the sample its f-plot type";
        // References: alpha-s = (P/Po) / 0.4 and a reference isotherm of 125 P/Po cm3/g STP.
        alphaS->reference.clear();
        fplot->reference.clear();
        for (int i = 1; i <= 18; ++i) {
            const double x = 0.05 * i;
            alphaS->reference.emplace_back(x, x / 0.4);
            fplot->reference.emplace_back(x, 125 * x);
        }
        alphaS->referenceFile = CStr(u"straight.ALS");
        alphaS->baseSurfaceArea = 100;
        fplot->referenceSample = CFileSpec(CStr(u"/data/reference.smp"));
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(cond, nullptr);
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().densityConversionFactor = 0.0015468;
        // The sample adsorbs q = 20 + 125 P/Po: on the alpha-S plot q = 20 + 50 alpha-s.
        std::vector<double> xs, qs;
        for (double x : {0.08, 0.1, 0.12, 0.14, 0.16, 0.25, 0.4, 0.6}) {
            xs.push_back(x);
            qs.push_back(20 + 125 * x);
        }
        ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CGasAdsSample sample(&manager, file, kAccessSharedRead);
    ASSERT_TRUE(sample.IsComplete());
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    auto* alphaS =
        dynamic_cast<CAlphaSReportType*>(options->FindReportType(CAlphaSReportType::kCode));
    ASSERT_NE(alphaS, nullptr);
    EXPECT_EQ(alphaS->reference.size(), 18u) << "the reference table was saved with the sample";
    auto model = std::make_shared<CReportModel>();
    {
        CGasAdsReportGen gen(&sample, options, model.get(), &manager);
        EXPECT_TRUE(gen.GetRunErrors().empty());
    }
    auto section = [&model](const CStr& name) -> int {
        for (size_t s = 0; s < model->GetSectionCount(); ++s)
            if (model->GetSection(s)->GetName() == name) return static_cast<int>(s);
        return -1;
    };
    const CStr alphaTables =
        CStr::CStrFromResource(kTxtAlphaSAxis) + CStr::CStrFromResource(kTxtPageTables);
    const CStr fTable =
        CStr::CStrFromResource(kTxtFPlotPageBase) + CStr::CStrFromResource(kTxtPageTables);
    const int alphaPage = section(alphaTables), fPage = section(fTable);
    ASSERT_GE(alphaPage, 0);
    ASSERT_GE(fPage, 0);
    ASSERT_GE(
        section(CStr::CStrFromResource(kTxtFPlotPageBase) + CStr::CStrFromResource(kTxtPageGraph)),
        0);
    reportwin::SCells alphaCells;
    int rows = 0, columns = 0;
    model->GetSection(static_cast<size_t>(alphaPage))->ExportCells(alphaCells, rows, columns);
    // By hand: slope 50 and intercept 20 cm3/g STP (the alpha-s range 0.2 to 0.4 takes P/Po 0.08
    // to 0.16), micropore volume 20 x 0.0015468 = 0.030936 cm3/g and, with the quantity 70 at
    // P/Po 0.4, the area 100 x 50 / 70 = 71.4286 m2/g.
    EXPECT_TRUE(alphaCells.Has(CStr(u"50.0000"))) << CStr(alphaCells.all).ToUtf8();
    EXPECT_TRUE(alphaCells.Has(CStr(u"20.0000")));
    EXPECT_TRUE(alphaCells.Has(CStr(u"0.030936")));
    EXPECT_TRUE(alphaCells.Has(CStr(u"71.4286")));
    EXPECT_TRUE(alphaCells.Has(CStr(u"straight.ALS")));
    reportwin::SCells fCells;
    model->GetSection(static_cast<size_t>(fPage))->ExportCells(fCells, rows, columns);
    EXPECT_TRUE(fCells.Has(CStr(u"/data/reference.smp"))) << CStr(fCells.all).ToUtf8();
    // The t-plot of the same points with the Harkins-Jura curve: the points at P/Po 0.1 to
    // 0.25 lie in 3.5 to 5.0 A; its page lists them, starred, with the entered total area.
    const int tPage =
        section(CStr::CStrFromResource(kTxtTPlotName) + CStr::CStrFromResource(kTxtPageTables));
    ASSERT_GE(tPage, 0);
    reportwin::SCells tCells;
    model->GetSection(static_cast<size_t>(tPage))->ExportCells(tCells, rows, columns);
    EXPECT_TRUE(tCells.Has(CStr::CStrFromResource(kTxtTPlotExternalArea)))
        << CStr(tCells.all).ToUtf8();
    EXPECT_TRUE(tCells.Has(CStr(u"300.0000")));

    reportwin::COwner owner;
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    frame->resize(1000, 800);
    frame->show();
    QApplication::processEvents();
    auto* tabs = frame->View()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(static_cast<size_t>(tabs->count()), model->GetSectionCount());
    EXPECT_EQ(CStr::FromQString(tabs->tabText(alphaPage)), alphaTables);
    EXPECT_EQ(CStr::FromQString(tabs->tabText(fPage)), fTable);
    tabs->setCurrentIndex(alphaPage);
    QApplication::processEvents();
    const QImage shot = frame->grab().toImage();
    EXPECT_EQ(shot.size(), frame->size());
    if (const char* out = std::getenv("QVX_COMPARISON_SHOT")) {
        shot.save(QString::fromUtf8(out));
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            QApplication::processEvents();
            frame->grab().toImage().save(QString::fromUtf8(out) + QString::number(t) +
                                         QStringLiteral(".png"));
        }
    }
    delete frame;
}

}  // namespace
