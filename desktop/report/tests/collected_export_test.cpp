// The collected data on an export page with both data-table switches: the free space the points
// were calculated with (not the default 1.0 when it was measured), and the collected isotherm
// with one line per point.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/export_options.h"
#include "desktop/report/report_batch.h"
#include "desktop/report/report_table.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"

namespace {

class CollectedExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSampleParts();
        RegisterAnalysisCondSamplePart();
    }
    void TearDown() override { ClearSamplePartFactories(); }

    // The last table of the page with the title.
    static const CReportTableData* LastTitled(const CReportTypeData& page, const CStr& title) {
        const CReportTableData* found = nullptr;
        for (size_t i = 0; i < page.GetItemCount(); ++i)
            if (auto* t = dynamic_cast<const CReportTableData*>(page.GetItem(i)))
                if (t->GetTitle() == title) found = t;
        return found;
    }
    static std::vector<std::string> Column(const CReportTableData& t, size_t c) {
        std::vector<std::string> cells;
        const STableColumnInfo* column = t.GetColumn(c);
        for (size_t r = 0; column && r < column->GetRowCount(); ++r)
            cells.push_back(column->GetCellText(r).ToUtf8());
        return cells;
    }

    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{rtest::S("6573")};
};

TEST_F(CollectedExportTest, TheMeasuredFreeSpaceAndTheIsothermAreOnThePage) {
    const std::string file = dir.File("done.smp");
    {
        CGasAdsSample s(&manager, CFileSpec(rtest::S(file)), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        CGasAdsCollectedData& cd = *s.GetCollectedData();
        cd.GetFreespace().m_type = CGasCollFreespace::kMeasured;
        cd.SetMeasuredAnalysisFreeSpace(15.2, 1);
        cd.SetMeasuredAmbientFreeSpace(0.0, 0);
        cd.AddPoint(0, 76.5, 20.0, 3, true);
        cd.AddPoint(1, 153.0, 25.0, 7, true);
        s.SetSampleState(kStateComplete);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CReportBatchServices services(manager);
    std::vector<std::unique_ptr<CReportModel>> shown;
    services.show = [&](std::unique_ptr<CReportModel> m) { shown.push_back(std::move(m)); };
    CExportOptions options;
    options.dataTablesA = options.dataTablesB = 1;
    ASSERT_EQ(services.ExportSamples({QString::fromStdString(file)}, options,
                                     CReportBatchServices::kScreen, QString(), nullptr),
              CReportBatchServices::kDone);
    ASSERT_EQ(shown.size(), 1u);
    const CReportTypeData& page = *shown[0]->GetSection(0);

    const CReportTableData* freeSpace = LastTitled(page, CStr::CStrFromResource(6730));
    ASSERT_NE(freeSpace, nullptr);
    ASSERT_GE(freeSpace->GetColumnCount(), 2u);
    const std::vector<std::string> labels = Column(*freeSpace, 0);
    const std::vector<std::string> values = Column(*freeSpace, 1);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], CStr::CStrFromResource(6687).ToUtf8()) << "measured";
    EXPECT_EQ(labels[2], CStr::CStrFromResource(6694).ToUtf8());
    EXPECT_EQ(values[2].rfind("15.2000", 0), 0u) << values[2];

    const CReportTableData* isotherm = LastTitled(page, CStr::CStrFromResource(6296));
    ASSERT_NE(isotherm, nullptr);
    // Absolute pressure, quantity dosed, quantity adsorbed and the time of each point.
    ASSERT_EQ(isotherm->GetColumnCount(), 4u);
    EXPECT_EQ(Column(*isotherm, 0), (std::vector<std::string>{"76.500000", "153.000000"}));
    EXPECT_EQ(Column(*isotherm, 3), (std::vector<std::string>{"3", "7"}));
}

}  // namespace
