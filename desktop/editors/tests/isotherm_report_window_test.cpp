// A sample with a measured isotherm shows it in the report window: the program's catalogue gives
// the sample its isotherm report type, the report run draws its table and plots, the window shows
// them as pages and the same report is written as a PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/report_frame.h"

namespace isowin {

// Keeps the numeric cells an exported section hands over as plain doubles, so a check can compare
// them within a tolerance instead of matching formatted text. Row and column are dropped, and the
// override does not pass the number on to the base.
struct SIsoCells : reportwin::SCells {
    void SetCellNumber(int, int, double v) override { numbers.push_back(v); }
    std::vector<double> numbers;
};

TEST(IsothermReportWindow, ASamplesMeasuredIsothermShowsItsTableAndPlotsAndPdf) {
    reportwin::App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CFileManager manager{CStr(u"6573")};
    const reportwin::SRegisteredParts registered;
    const CFileSpec file(CStr::FromQString(dir.filePath("iso.smp")));
    {
        // The inner scope ends the exclusive sample before the same file is opened again for
        // shared reading, so everything checked later comes from what was saved.
        CGasAdsSample sample(&manager, file, kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        options->SelectReport(kCodeIsotherm);
        auto* iso =
            dynamic_cast<CIsothermReportType*>(options->GetReportList().FindByCode(kCodeIsotherm));
        ASSERT_NE(iso, nullptr);
        // The table and the two relative-pressure plots.
        iso->reportOutputs = {1, 1, 1, 0, 0, 0};
        // An isotherm generated from the BET equation with Qm 100 cm3/g STP and C 100.
        std::vector<double> xs, qs;
        // The points must include 0.30, because the hand-worked table value further down is the
        // quantity at that pressure.
        for (double x : {0.05, 0.10, 0.20, 0.30, 0.50, 0.70, 0.90}) {
            xs.push_back(x);
            qs.push_back(reportwin::BetQuantity(100, 100, x));
        }
        ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        // Saves the selection, the chosen outputs and the isotherm together, so it has to follow
        // all three; zero means failure.
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CGasAdsSample sample(&manager, file, kAccessSharedRead);
    ASSERT_TRUE(sample.IsComplete());
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->IsSelected(kCodeIsotherm)) << "the selection was saved with the sample";
    auto model = std::make_shared<CReportModel>();
    {
        // The constructor performs the whole run, which is why the errors can be read straight
        // after it. The model is declared outside this scope and outlives the generator.
        CGasAdsReportGen gen(&sample, options, model.get(), &manager);
        EXPECT_TRUE(gen.GetRunErrors().empty());
    }
    // Names are kept in section order, so a position here is also the section's index in the
    // model.
    std::vector<CStr> names;
    for (size_t s = 0; s < model->GetSectionCount(); ++s)
        names.push_back(model->GetSection(s)->GetName());
    const CStr table = CStr::CStrFromResource(kTxtIsoTableTitle);
    const auto at = std::find(names.begin(), names.end(), table);
    ASSERT_NE(at, names.end()) << "the table is a page of its own";
    // Stops the test unless exactly two names follow the table, which makes reading at + 1 and at
    // + 2 valid.
    ASSERT_EQ(names.end() - at, 3) << "the table and the two plots come last, in that order";
    EXPECT_EQ(*(at + 1), CStr::CStrFromResource(kTxtIsoPlotLinearRel));
    EXPECT_EQ(*(at + 2), CStr::CStrFromResource(kTxtIsoPlotLogRel));
    // The table shows the generating isotherm: at x = 0.30 the BET quantity is
    // 100 x 100 x 0.3 / (0.7 x 30.7) = 139.60 cm3/g STP, by hand.
    SIsoCells cells;
    int rows = 0, columns = 0;
    model->GetSection(static_cast<size_t>(at - names.begin()))->ExportCells(cells, rows, columns);
    // The unrounded quantity is 3000 / 21.49 = 139.5998, so the 0.01 tolerance covers the rounding
    // of the hand value.
    EXPECT_TRUE(std::any_of(cells.numbers.begin(), cells.numbers.end(), [](double v) {
        return std::fabs(v - 139.60) < 0.01;
    })) << CStr(cells.all).ToUtf8();

    reportwin::COwner owner;
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    frame->resize(1000, 800);
    frame->show();
    QApplication::processEvents();
    auto* tabs = frame->View()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // One tab for each section lets a section index serve as a tab index: with one section before
    // the table, the table is tab 1 and the linear plot tab 2.
    ASSERT_EQ(static_cast<size_t>(tabs->count()), names.size());
    const int plotTab = static_cast<int>(at - names.begin()) + 1;
    EXPECT_EQ(CStr::FromQString(tabs->tabText(plotTab)),
              CStr::CStrFromResource(kTxtIsoPlotLinearRel));
    tabs->setCurrentIndex(plotTab);
    QApplication::processEvents();
    const QImage shot = frame->grab().toImage();
    EXPECT_EQ(shot.size(), frame->size());
    // The picture is written only when the variable names a path; otherwise the grab serves the
    // size check alone.
    if (const char* out = std::getenv("QVX_ISO_SHOT")) shot.save(QString::fromUtf8(out));

    const QString pdf = dir.filePath("iso.pdf");
    // The file name's extension selects the output format.
    ASSERT_TRUE(frame->View()->SaveToFile(CFileSpec(CStr::FromQString(pdf))));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The newline in the pattern keeps the "/Type /Pages" tree node out of the count. Sections
    // ahead of the table may add pages, hence a minimum.
    EXPECT_GE(bytes.count("/Type /Page\n"), 3) << "a page for the table and each plot";
    // The frame is deleted by hand while the owner it was opened with is still alive.
    delete frame;
}

}  // namespace isowin
