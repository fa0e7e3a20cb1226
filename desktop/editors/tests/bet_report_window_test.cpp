// A sample with a measured isotherm reaches the user as its BET report: the program's catalogue
// gives the sample its BET report type, the report run calculates it, the report window shows its
// pages and the same report is written as a PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/report_frame.h"

extern "C" const char* __lsan_default_suppressions() {
    // Fontconfig keeps its configuration for the life of the process.
    // The metafile converter keeps a few bytes of each conversion (the default header logo).
    return "leak:libfontconfig\nleak:libemf2svg\n";
}

namespace {

TEST(BetReportWindow, ASamplesMeasuredIsothermShowsItsBetPagesAndPdf) {
    reportwin::App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CFileManager manager{CStr(u"6573")};
    const reportwin::SRegisteredParts registered;
    const CFileSpec file(CStr::FromQString(dir.filePath("bet.smp")));
    {
        CGasAdsSample sample(&manager, file, kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        options->SelectReport(kCodeBet);
        options->SelectReport(kCodeSummary);
        // Nitrogen with its 0.162 nm2 cross-section.
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(cond, nullptr);
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
        // An isotherm generated from the BET equation with Qm 100 cm3/g STP and C 100.
        std::vector<double> xs, qs;
        for (double x : {0.03, 0.06, 0.10, 0.14, 0.18, 0.22, 0.26, 0.29, 0.40, 0.60}) {
            xs.push_back(x);
            qs.push_back(reportwin::BetQuantity(100, 100, x));
        }
        ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CGasAdsSample sample(&manager, file, kAccessSharedRead);
    ASSERT_TRUE(sample.IsComplete());
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->IsSelected(kCodeBet)) << "the selection was saved with the sample";
    ASSERT_TRUE(options->IsSelected(kCodeSummary));
    ASSERT_EQ(options->CountSelectedReports(), 2);
    auto model = std::make_shared<CReportModel>();
    {
        CGasAdsReportGen gen(&sample, options, model.get(), &manager);
        EXPECT_TRUE(gen.GetRunErrors().empty());
    }
    // The summary in catalogue order, then BET's default outputs: the results tables and the
    // transform plot.
    ASSERT_EQ(model->GetSectionCount(), 3u);
    const CStr results =
        CStr::CStrFromResource(kTxtBetPageTitle) + CStr::CStrFromResource(kTxtResultsSuffix);
    EXPECT_EQ(model->GetSection(0)->GetName(), CStr::CStrFromResource(kTxtSummaryTitle));
    EXPECT_EQ(model->GetSection(1)->GetName().ToUtf8(), results.ToUtf8());

    // The area of the generating isotherm, by hand: 100 x 6.02214e23 x 0.162e-18 / 22414 =
    // 435.26 m2/g for nitrogen's 0.162 nm2; on the summary and on the BET page alike.
    for (size_t s = 0; s < 2; ++s) {
        reportwin::SCells cells;
        int rows = 0, columns = 0;
        model->GetSection(s)->ExportCells(cells, rows, columns);
        EXPECT_NE(cells.all.find(u"435.25"), std::u16string::npos) << CStr(cells.all).ToUtf8();
    }

    reportwin::COwner owner;
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    frame->resize(1000, 800);
    frame->show();
    QApplication::processEvents();
    auto* tabs = frame->View()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(CStr::FromQString(tabs->tabText(1)), results);
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    const QImage shot = frame->grab().toImage();
    EXPECT_EQ(shot.size(), frame->size());
    if (const char* out = std::getenv("QVX_BET_SHOT")) {
        shot.save(QString::fromUtf8(out));
        tabs->setCurrentIndex(0);
        QApplication::processEvents();
        frame->grab().toImage().save(QString::fromUtf8(out) + QStringLiteral(".summary.png"));
    }

    const QString pdf = dir.filePath("bet.pdf");
    ASSERT_TRUE(frame->View()->SaveToFile(CFileSpec(CStr::FromQString(pdf))));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GE(bytes.count("/Type /Page\n"), 3) << "a page for the summary and each BET page";
    if (const char* out = std::getenv("QVX_BET_PDF")) QFile::copy(pdf, QString::fromUtf8(out));
    delete frame;
}

}  // namespace
