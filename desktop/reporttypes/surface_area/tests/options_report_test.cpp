// The options report's page of a real sample file: the tube's inside diameter is listed only on
// a model that corrects for thermal transpiration and only when the report options apply it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/subset_options.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/listing_reports.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"
#include "desktop/sample/sample.h"

namespace {

using satest::T;

// The page's texts for a new sample whose model has or lacks the option and whose report options
// apply the correction or not.
std::u16string OptionsPage(bool modelOption, bool applied) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    CFileManager manager{CStr(u"6573")};
    RegisterAnalysisCondSamplePart();
    RegisterReportTypeCatalogue(false);
    auto table = std::make_shared<CSubsetOptions>();
    table->SetFlag(7183, modelOption);
    const CStr family(modelOption ? u"with transpiration" : u"without transpiration");
    RegisterSubsetOptions(family, table);
    CGasAdsSample sample(&manager, CFileSpec(CStr::FromQString(dir.filePath("s.smp"))),
                         kAccessExclusive);
    EXPECT_TRUE(sample.IsComplete());
    sample.SetOptionFlags(family);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    EXPECT_NE(options, nullptr);
    if (!options) return {};
    options->ImportOldTranspiration(applied, 6.0);
    GADList list;
    list.InsertAt(0, std::make_unique<GAD>(&sample, options));
    COptionsReportType report;
    CReportModel model;
    CReportTypeData* section = model.AddReportType(report.GetTitle());
    report.GenerateReport(0, model, *section, list, nullptr);
    satest::SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    ClearSamplePartFactories();
    return cells.all;
}

TEST(OptionsReport, TheTubeDiameterShowsOnlyWhenTheCorrectionApplies) {
    struct SCase {
        bool option, applied, shown;
    };
    for (const SCase& c :
         {SCase{true, true, true}, SCase{true, false, false}, SCase{false, true, false}}) {
        const std::u16string page = OptionsPage(c.option, c.applied);
        EXPECT_EQ(page.find(T(kTxtOptionsTranspiration).Text()) != std::u16string::npos, c.shown)
            << c.option << c.applied;
        EXPECT_EQ(page.find(u"6.00") != std::u16string::npos, c.shown) << c.option << c.applied;
        EXPECT_NE(page.find(T(kTxtOptionsAnalysis).Text()), std::u16string::npos)
            << "the other headings stay";
    }
}

}  // namespace
