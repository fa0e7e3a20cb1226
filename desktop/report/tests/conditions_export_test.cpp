// The analysis conditions on an export page: after their header rows come the tables of each of
// their groups, in the conditions' own order and as the file's family shows them.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/subset_options.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/export_options.h"
#include "desktop/report/report_batch.h"
#include "desktop/report/report_table.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"

namespace {

// Fixture for exporting a real sample file and reading back the page. SetUp registers an option
// set and the sample parts, which outlive a single test object, so TearDown clears the part
// factories again. The option set stays registered under its own family name, used by this fixture
// alone in the document.
class ConditionsExportPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto flags = std::make_shared<CSubsetOptions>();
        // Pressure options, the backfill, and the analyzer's own heating.
        for (int32_t id : {7177, 1027, 1042}) flags->SetFlag(id, true);
        // The manager below is built with this same family name, which ties its samples to these
        // flags.
        RegisterSubsetOptions(kFamily, flags);
        RegisterSampleParts();
        RegisterAnalysisCondSamplePart();
    }
    void TearDown() override { ClearSamplePartFactories(); }

    // The titles of the page's tables in the order they were placed, the untitled ones as "-".
    static std::vector<std::string> Titles(const CReportTypeData& page) {
        std::vector<std::string> titles;
        // Items that are not tables fail the cast and are skipped, so an index into the result
        // counts tables, not page items.
        for (size_t i = 0; i < page.GetItemCount(); ++i)
            if (auto* t = dynamic_cast<const CReportTableData*>(page.GetItem(i)))
                titles.push_back(t->GetTitle().IsEmpty() ? "-" : t->GetTitle().ToUtf8());
        return titles;
    }

    // Must stay declared before the manager: members are initialised in declaration order, and the
    // manager's initialiser reads it.
    const CStr kFamily = rtest::S("cond-export-family");
    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{kFamily};
};

TEST_F(ConditionsExportPageTest, EveryGroupFollowsTheHeaderRows) {
    const std::string file = dir.File("c.smp");
    {
        // The inner block ends the exclusive hold on the file before ExportSamples opens it by its
        // path.
        CGasAdsSample s(&manager, CFileSpec(rtest::S(file)), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(s.GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(cond, nullptr);
        // Both preparation settings go in before Create, so they belong to the sample the export
        // later reads.
        cond->Preparation.PrepHeating = 1;
        cond->Preparation.ElevatorOperation = 1;
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CReportBatchServices services(manager);
    std::vector<std::unique_ptr<CReportModel>> shown;
    // The callback takes ownership of each model. The page used below is a reference into the
    // first one, so the vector has to live to the end of the test.
    services.show = [&](std::unique_ptr<CReportModel> m) { shown.push_back(std::move(m)); };
    CExportOptions options;
    options.dataTablesA = options.dataTablesB = 0;
    ASSERT_EQ(services.ExportSamples({QString::fromStdString(file)}, options,
                                     CReportBatchServices::kScreen, QString(), nullptr),
              CReportBatchServices::kDone);
    ASSERT_EQ(shown.size(), 1u);
    CReportTypeData& page = *shown[0]->GetSection(0);
    const std::vector<std::string> titles = Titles(page);
    auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToUtf8(); };
    // Gives the index of the first table with that title. A missing title only records a failure
    // and yields titles.size(), so the test runs on with an index past the end.
    auto at = [&](const std::string& title) {
        const auto it = std::find(titles.begin(), titles.end(), title);
        EXPECT_NE(it, titles.end()) << title;
        return it - titles.begin();
    };
    const auto prep = at(text(6665));
    // Guards the two reads that follow, also when the title was not found: with 5 titles, prep may
    // be 2 at most.
    ASSERT_LT(prep + 2, static_cast<long>(titles.size()));
    EXPECT_EQ(titles[prep + 1], "-") << "the degas steps";
    EXPECT_EQ(titles[prep + 2], "-") << "the elevator row";
    const auto freeSpace = at(text(6730));
    const auto options6651 = at(text(6651));
    const auto equilibration = at(text(6702));
    const auto backfill = at(text(6711));
    EXPECT_LT(prep, freeSpace);
    // The Po and temperature table sits between the free space and the pressure options.
    EXPECT_EQ(options6651 - freeSpace, 2);
    EXPECT_LT(options6651, equilibration);
    EXPECT_LT(equilibration, backfill);
    EXPECT_EQ(backfill + 1, static_cast<long>(titles.size())) << "the backfill comes last";

    SRecordingSheet sheet;
    int rows = 0, columns = 0;
    page.ExportCells(sheet, rows, columns);
    bool elevator = false;
    // Any cell holding the text counts; its row and column are not checked.
    for (const auto& [cell, value] : sheet.texts)
        elevator = elevator || CStr(value) == CStr::CStrFromResource(8257);
    EXPECT_TRUE(elevator) << "the elevator's value reaches the page";
}

}  // namespace
