// A measured sample reaches the user with its validation, options, sample-log and acceptance-band
// pages: the
// program's catalogue gives the sample these report types, the report run lists and the report
// window shows them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTemporaryDir>
#include <iterator>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/datetime.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/acceptance_band_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/listing_reports.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/viewer/report_frame.h"

namespace {

// The sample is written through one object and read back through another, so whatever the pages
// show has gone through the file. The finished report model is then checked twice: by the cells
// its sections export, and by the tabs of a real report window.
TEST(ListingReportWindow, ValidationOptionsLogAndBandPagesOfAMeasuredSample) {
    reportwin::App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CFileManager manager{CStr(u"6573")};
    // The sample's parts as the program registers them at start-up.
    RegisterSampleParts();
    RegisterDegasCondPart();
    const reportwin::SRegisteredParts registered;
    // The path lies in the temporary directory. QTemporaryDir removes its directory when
    // destroyed, and locals go in reverse order, so declaring it before both samples keeps the
    // file in place as long as they live.
    const CFileSpec file(CStr::FromQString(dir.filePath("listing.smp")));
    const CStr logLine(u"Sample weighed after degas");
    {
        // This object lives only inside the block. Its exclusive access must have ended before the
        // same file is opened below for shared reading.
        CGasAdsSample sample(&manager, file, kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        // The cast gives null both for an absent part and for a part of another type, so the
        // assertion after it covers the two cases.
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        // BET is selected along with the listing pages because the validation page needs a report
        // to validate; its row is looked for further down.
        for (uint16_t code :
             {kCodeBet, kCodeValidation, kCodeOptions, kCodeSampleLog, kCodeReferenceIsotherm})
            options->SelectReport(code);
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(cond, nullptr);
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        // The BET area is proportional to the area one adsorbed molecule covers; 0.162 nm2 is the
        // usual value for nitrogen at its boiling point.
        cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->GetSampleLog(), nullptr);
        info->GetSampleLog()->AddEntry(CDateTime(), logLine);
        // A BET isotherm with Qm 100 cm3/g STP and C 100: its checks pass.
        std::vector<double> xs, qs;
        for (double x : {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}) {
            xs.push_back(x);
            // The BET equation solved for the quantity. At x = 0.1 it gives 1000 / (0.9 x 10.9) =
            // 101.94. In the linear form x / (q (1 - x)) the points lie exactly on 0.0001 + 0.0099
            // x, so the fit has a positive intercept and no scatter.
            qs.push_back(100 * 100 * x / ((1 - x) * (1 - x + 100 * x)));
        }
        ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        // Zero means that the sample was not stored. The test stops here in that case, since the
        // reopening below would have nothing to read.
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CGasAdsSample sample(&manager, file, kAccessSharedRead);
    ASSERT_TRUE(sample.IsComplete());
    // The options are fetched again from the reopened sample; the pointer of the same name in the
    // block above belonged to an object that is gone.
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    auto model = std::make_shared<CReportModel>();
    {
        // The constructor does the whole run: nothing else is called before the errors are read.
        // The generator is destroyed at the end of this block, so the model has to stand without
        // it when its pages are read.
        CGasAdsReportGen gen(&sample, options, model.get(), &manager);
        EXPECT_TRUE(gen.GetRunErrors().empty());
    }
    // Gives the index of the first section with this name, or -1. The same index serves later as a
    // tab number.
    auto page = [&model](const CStr& name) -> int {
        for (size_t s = 0; s < model->GetSectionCount(); ++s)
            if (model->GetSection(s)->GetName() == name) return static_cast<int>(s);
        return -1;
    };
    // Takes only an index that was checked to be 0 or more: the cast would turn -1 into a huge
    // section number. The row and column counts are outputs that the export requires and the test
    // does not use.
    auto cells = [&model](int s) {
        reportwin::SCells c;
        int rows = 0, columns = 0;
        model->GetSection(static_cast<size_t>(s))->ExportCells(c, rows, columns);
        return c;
    };
    const int validation = page(CStr::CStrFromResource(kTxtValidationName));
    // The log's title follows the installation's option flag 8.
    const CStr logTitle = CSmpLogReportType().GetTitle();
    // Sections are found by equal names, so an empty title could match a section without a name
    // and the lookup would prove nothing.
    EXPECT_FALSE(logTitle.IsEmpty());
    const int log = page(logTitle);
    const int settings = page(CStr::CStrFromResource(kTxtOptionsName));
    ASSERT_GE(validation, 0);
    ASSERT_GE(log, 0);
    ASSERT_GE(settings, 0);
    // The acceptance band's default plot: the isotherm itself.
    const int isotherm = page(CStr::CStrFromResource(kTxtBandPlot3));
    ASSERT_GE(isotherm, 0);
    EXPECT_TRUE(cells(isotherm).Has(CStr::CStrFromResource(kTxtBandAdsorption)));
    // The BET report is validated by default and its checks pass.
    const reportwin::SCells checks = cells(validation);
    // A row of the validation page is labelled with the report's name and a colon, so the colon
    // tells the row from a mere mention of the name.
    EXPECT_TRUE(checks.Has(CStr::CStrFromResource(kTxtBetName) + CStr(u":")))
        << CStr(checks.all).ToUtf8();
    EXPECT_TRUE(checks.Has(CStr::CStrFromResource(kTxtValidationPassed)));
    EXPECT_TRUE(cells(log).Has(logLine)) << CStr(cells(log).all).ToUtf8();
    const reportwin::SCells parts = cells(settings);
    EXPECT_TRUE(parts.Has(CStr::CStrFromResource(kTxtOptionsAnalysis))) << CStr(parts.all).ToUtf8();
    EXPECT_TRUE(parts.Has(CStr::CStrFromResource(kTxtOptionsAdsorptive)));
    EXPECT_TRUE(parts.Has(CStr::CStrFromResource(kTxtOptionsSampleInfo)));
    // No degas conditions were entered above; their heading is expected all the same.
    EXPECT_TRUE(parts.Has(CStr::CStrFromResource(kTxtOptionsDegas)));

    reportwin::COwner owner;
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    frame->resize(1000, 800);
    frame->show();
    // Lets the window handle its show and resize events before its tabs are inspected.
    QApplication::processEvents();
    auto* tabs = frame->View()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // One tab for each section. The checks below rely on this and on equal order, as they use
    // section indexes as tab indexes.
    ASSERT_EQ(static_cast<size_t>(tabs->count()), model->GetSectionCount());
    EXPECT_EQ(CStr::FromQString(tabs->tabText(validation)),
              CStr::CStrFromResource(kTxtValidationName));
    EXPECT_EQ(CStr::FromQString(tabs->tabText(log)), logTitle);
    EXPECT_EQ(CStr::FromQString(tabs->tabText(isotherm)), CStr::CStrFromResource(kTxtBandPlot3));
    // Pictures are saved only when the variable is set. Its value is a prefix, not a folder: with
    // /tmp/p the tabs go to /tmp/p0.png, /tmp/p1.png and so on.
    if (const char* out = std::getenv("QVX_LISTING_SHOT")) {
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            // The switch to the new tab has to be processed before the frame is grabbed.
            QApplication::processEvents();
            frame->grab().toImage().save(QString::fromUtf8(out) + QString::number(t) +
                                         QStringLiteral(".png"));
        }
    }
    // The frame was given the address of the local owner, so it is deleted here, while the owner
    // still exists.
    delete frame;
}

// The validation page lists every validated report type that has checks, each with its outcome:
// the BJH and Dollimore-Heal reports of both branches and the DFT reports take part; the MP
// report has no checks of its own, so its flag, set as well, adds no row.
TEST(ListingReportWindow, TheValidationPageListsThePoreSizeReportsItValidates) {
    reportwin::App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CFileManager manager{CStr(u"6573")};
    RegisterSampleParts();
    RegisterDegasCondPart();
    const reportwin::SRegisteredParts registered;
    const CFileSpec file(CStr::FromQString(dir.filePath("validated.smp")));
    struct SCase {
        uint16_t code;
        // Whether the validation page must have a row for this code.
        bool row;
    };
    const SCase cases[] = {{kCodeBjhAdsorption, true},
                           {kCodeBjhDesorption, true},
                           {kCodeDhAdsorption, true},
                           {kCodeDhDesorption, true},
                           {118, true},
                           {119, true},
                           {110, false}};
    std::vector<CStr> names;
    {
        CGasAdsSample sample(&manager, file, kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        options->SelectReport(kCodeValidation);
        auto* validation =
            dynamic_cast<CValidationReportType*>(options->FindReportType(kCodeValidation));
        ASSERT_NE(validation, nullptr);
        // Clears the default choice, which includes BET, so that only the flags set in the loop
        // below count.
        validation->flags.fill(0);
        for (const SCase& c : cases) {
            options->SelectReport(c.code);
            // The flags are indexed by report code less 100: code 118 sets flag 18 and code 110
            // flag 10. A code below 100 would wrap round to a huge index.
            validation->flags[c.code - 100u] = 1;
            const CReportTypeBase* type = options->FindReportType(c.code);
            ASSERT_NE(type, nullptr) << c.code;
            // Names are added in the order of the cases, so names[i] belongs to cases[i] in the
            // final loop.
            names.push_back(type->GetReportName());
        }
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(cond, nullptr);
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
        // The BET isotherm of Qm 10 cm3/g STP and C 100 up to 0.95 P/Po.
        std::vector<double> xs, qs;
        // Repeated adding of 0.05 gathers rounding error, so the bound lies a little above the
        // last wanted point: 0.95 is kept and 1.0 is not reached, which makes 19 points. At 1.0
        // the BET equation divides by zero.
        for (double x = 0.05; x < 0.96; x += 0.05) {
            xs.push_back(x);
            qs.push_back(reportwin::BetQuantity(10, 100, x));
        }
        ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CGasAdsSample sample(&manager, file, kAccessSharedRead);
    ASSERT_TRUE(sample.IsComplete());
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    auto model = std::make_shared<CReportModel>();
    // Report types without pages of their own chosen say so among the run's errors; only the
    // validation page is read here.
    const CGasAdsReportGen gen(&sample, options, model.get(), &manager);
    const CStr title = CStr::CStrFromResource(kTxtValidationName);
    reportwin::SCells page;
    // If no section bears the title, the page stays empty and the assertion after the loop fails.
    for (size_t s = 0; s < model->GetSectionCount(); ++s) {
        if (model->GetSection(s)->GetName() != title) continue;
        int rows = 0, columns = 0;
        model->GetSection(s)->ExportCells(page, rows, columns);
    }
    // Must come before the row checks: the MP case expects a row to be absent, which an empty page
    // would satisfy as well.
    ASSERT_TRUE(page.Has(CStr::CStrFromResource(kTxtValidationChecks))) << CStr(page.all).ToUtf8();
    const CStr passed = CStr::CStrFromResource(kTxtValidationPassed);
    const CStr failed = CStr::CStrFromResource(kTxtValidationFailed);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(names[i].ToUtf8());
        // The bars mark the cell borders, so the label matches a whole cell and not the tail of a
        // longer report name.
        const CStr label = CStr(u"|") + names[i] + CStr(u":|");
        // Either outcome counts as a row, because this test is about which reports are listed and
        // not about how their checks turn out. For the MP report both forms must be absent.
        EXPECT_EQ(page.Has(label + passed + CStr(u"|")) || page.Has(label + failed + CStr(u"|")),
                  cases[i].row)
            << CStr(page.all).ToUtf8();
    }
    EXPECT_FALSE(page.Has(CStr::CStrFromResource(kTxtValidationNone)))
        << "the MP flag counts, as every validatable code's does";
}

}  // namespace
