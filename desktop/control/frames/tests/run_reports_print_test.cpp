// The reports of a finished run for a printer destination reach the report viewer's printer
// when nobody else takes them.
#include <gtest/gtest.h>
#include <QPrinter>

#include "../../tests/control_test_support.h"
#include "desktop/control/run_reports.h"
#include "desktop/report/report_batch.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/viewer/report_frame.h"
#include "frames_test_support.h"

using namespace ctest;

namespace {

// Stores a sample with analysis conditions, then delivers its reports to the same printer
// destination twice. The first delivery has no hook, so the printer factory set here must be asked
// once and the screen callback not at all. The second sets sendToDestination, which must take the
// model and leave the factory's count at 1.
TEST(RunReportsPrinting, APrinterDestinationPrintsWithTheViewerUnlessAHookTakesIt) {
    FramesApp();
    ScratchDir dir;
    SCollectedDataSettings::Set(SCollectedDataSettings{});
    RegisterSampleParts();
    CFileManager manager{CStr::FromUtf8("6573")};
    {
        // The inner scope ends the exclusive hold on p.smp before StoreConditions and the
        // deliveries use the same path.
        CGasAdsSample s(&manager, dir.FileSpecOf("p.smp"), kAccessExclusive);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CGasAdsAnalysisCond cond;
    cond.PressureTable.AppendSegment(0.05, 0.15, 0.05);
    ASSERT_TRUE(StoreConditions(dir.FileSpecOf("p.smp"), cond));

    int printers = 0;
    const QString pdf = QString::fromStdString(dir.File("printed.pdf"));
    // Printing goes to a PDF in the scratch folder, so no device is needed. The factory refers to
    // the local counter, so it has to be unset before the test returns.
    SetReportPrinterFactory([&printers, pdf] {
        ++printers;
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    CReportOptionsBase options;
    CReportBatchServices reports(manager);
    reports.optionsOf = [&options](CGasAdsSample&) { return &options; };
    int shown = 0;
    reports.show = [&shown](std::unique_ptr<CReportModel>) { ++shown; };
    SRunReports how;
    how.reports = &reports;
    CReportDest printer;
    printer.CReportDestInit(CReportDest::kPrinter, CFileSpec(), true, 2, CReportDest::kReportFile,
                            false);

    DeliverRunReports(dir.FileSpecOf("p.smp"), printer, how);
    PumpEvents();
    EXPECT_EQ(printers, 1) << "the viewer's printer";
    EXPECT_EQ(shown, 0) << "nothing on the screen";

    int hooked = 0;
    how.sendToDestination = [&hooked](std::shared_ptr<CReportModel>, const CReportDest&,
                                      const CFileSpec&) { ++hooked; };
    DeliverRunReports(dir.FileSpecOf("p.smp"), printer, how);
    PumpEvents();
    EXPECT_EQ(hooked, 1);
    // Still 1 from the first delivery; 2 would mean that the hook and the viewer both took the
    // reports.
    EXPECT_EQ(printers, 1) << "the hook took them";
    SetReportPrinterFactory(nullptr);
}

}  // namespace
