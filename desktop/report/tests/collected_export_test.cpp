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
#include "desktop/sample/sample_tube_data.h"

namespace {

// Each test writes a sample file into a scratch directory, exports it to the screen target and
// inspects the tables of the resulting page.
class CollectedExportTest : public ::testing::Test {
protected:
    // The part factories are shared state, so they are registered before a test creates a sample
    // and cleared afterwards, leaving nothing behind for other tests.
    void SetUp() override {
        RegisterSampleParts();
        RegisterAnalysisCondSamplePart();
    }
    void TearDown() override { ClearSamplePartFactories(); }

    // The last table of the page with the title.
    static const CReportTableData* LastTitled(const CReportTypeData& page, const CStr& title) {
        // The search runs on after a match, so a later table with the same title wins. Items that
        // are not tables are skipped, and no match gives null.
        const CReportTableData* found = nullptr;
        for (size_t i = 0; i < page.GetItemCount(); ++i)
            if (auto* t = dynamic_cast<const CReportTableData*>(page.GetItem(i)))
                if (t->GetTitle() == title) found = t;
        return found;
    }
    static std::vector<std::string> Trimmed(std::vector<std::string> cells) {
        for (std::string& c : cells) {
            // A cell of blanks only ends up empty: the first erase removes everything, and npos +
            // 1 wraps to 0 in the second.
            c.erase(0, c.find_first_not_of(' '));
            c.erase(c.find_last_not_of(' ') + 1);
        }
        return cells;
    }
    static std::vector<std::string> Column(const CReportTableData& t, size_t c) {
        std::vector<std::string> cells;
        const STableColumnInfo* column = t.GetColumn(c);
        // A missing column yields an empty list, so a test fails on the comparison and not on a
        // null pointer.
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
        // The sample is opened for exclusive access, so the block ends its life before the export
        // is given the same file.
        CGasAdsSample s(&manager, CFileSpec(rtest::S(file)), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        CGasAdsCollectedData& cd = *s.GetCollectedData();
        cd.GetFreespace().m_type = CGasCollFreespace::kMeasured;
        // 15.2 is far from the default of 1.0, so the check on the page can tell the two apart.
        cd.SetMeasuredAnalysisFreeSpace(15.2, 1);
        cd.SetMeasuredAmbientFreeSpace(0.0, 0);
        cd.AddPoint(0, 76.5, 20.0, 3, true);
        cd.AddPoint(1, 153.0, 25.0, 7, true);
        s.SetSampleState(kStateComplete);
        // The sample is saved here, after the points and the state are set; what is changed later
        // would not reach the export.
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CReportBatchServices services(manager);
    std::vector<std::unique_ptr<CReportModel>> shown;
    // The callback takes ownership of the model. The vector must keep it alive, because the page
    // and table pointers below point into it.
    services.show = [&](std::unique_ptr<CReportModel> m) { shown.push_back(std::move(m)); };
    CExportOptions options;
    options.dataTablesA = options.dataTablesB = 1;
    ASSERT_EQ(services.ExportSamples({QString::fromStdString(file)}, options,
                                     CReportBatchServices::kScreen, QString(), nullptr),
              CReportBatchServices::kDone);
    // One sample file gives one model, and its first section is the page under test.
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
    // rfind with position 0 is a prefix test, so the number is checked and whatever follows it in
    // the cell, such as a unit, is left open.
    EXPECT_EQ(values[2].rfind("15.2000", 0), 0u) << values[2];

    const CReportTableData* isotherm = LastTitled(page, CStr::CStrFromResource(6296));
    ASSERT_NE(isotherm, nullptr);
    // Absolute pressure, quantity dosed, quantity adsorbed and the time of each point.
    ASSERT_EQ(isotherm->GetColumnCount(), 4u);
    // The pressures given to AddPoint come back with six decimals, and the times as whole numbers.
    // The two quantity columns are not compared.
    EXPECT_EQ(Column(*isotherm, 0), (std::vector<std::string>{"76.500000", "153.000000"}));
    EXPECT_EQ(Column(*isotherm, 3), (std::vector<std::string>{"3", "7"}));
}

// The quasi kind: the free-space table names it with the entered analysis free space, and the
// free space adds its own section right after it: the reference points it corrects by, then the
// blank tube it was measured with. Another kind shows neither, even with reference points kept.
TEST_F(CollectedExportTest, TheQuasiFreeSpaceAddsItsReferencePointsAndItsTube) {
    // Both kinds get identical data, reference points and tube included, so a difference between
    // the pages can come only from the kind.
    for (const uint16_t kind : {CGasCollFreespace::kQuasi, CGasCollFreespace::kEntered}) {
        SCOPED_TRACE(kind);
        // Separate file names keep the second pass from opening the sample saved by the first.
        const std::string file = dir.File(kind == CGasCollFreespace::kQuasi ? "q.smp" : "e.smp");
        {
            CGasAdsSample s(&manager, CFileSpec(rtest::S(file)), kAccessExclusive);
            ASSERT_TRUE(s.IsComplete());
            CGasAdsCollectedData& cd = *s.GetCollectedData();
            CGasCollFreespace& fs = cd.GetFreespace();
            fs.m_type = kind;
            // The two entered values differ, so the single row expected below shows which one was
            // used.
            fs.m_enteredAnalysis = 30.5;
            fs.m_enteredAmbient = 11.25;
            // The list must be resized before its items are set. The points differ in each of the
            // three fields, so a swapped column or row would be noticed.
            fs.m_reference.Resize(2);
            fs.m_reference.Items()[0].m_quantity = 2.5;
            fs.m_reference.Items()[0].m_pressure = 100.0;
            fs.m_reference.Items()[0].m_minutes = 0;
            fs.m_reference.Items()[1].m_quantity = 4.0;
            fs.m_reference.Items()[1].m_pressure = 200.0;
            fs.m_reference.Items()[1].m_minutes = 30;
            fs.m_tube.m_description = CStr(u"Blank tube 7");
            fs.m_tube.m_tubeType = CSampleTubeData::kBlankTubeEntered;
            // The tube has its own free-space values, distinct from the entered 30.5 and 11.25, so
            // its table cannot pass by showing those of the sample.
            fs.m_tube.m_ambientFreeSpace = 14.5;
            fs.m_tube.m_analysisFreeSpace = 42.25;
            fs.m_tube.m_sealType = 1;
            cd.AddPoint(0, 76.5, 20.0, 3, true);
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
        // Gives the position of a table on the page, or -1 when it is not there, so that the order
        // of tables can be compared as numbers.
        auto indexOf = [&](const CReportTableData* t) {
            for (size_t i = 0; i < page.GetItemCount(); ++i)
                if (page.GetItem(i) == t) return static_cast<int>(i);
            return -1;
        };
        const CReportTableData* freeSpace = LastTitled(page, CStr::CStrFromResource(6730));
        const CReportTableData* dosing = LastTitled(page, CStr::CStrFromResource(7129));
        const CReportTableData* tube = LastTitled(page, CStr::CStrFromResource(6961));
        const CReportTableData* isotherm = LastTitled(page, CStr::CStrFromResource(6296));
        ASSERT_NE(freeSpace, nullptr);
        ASSERT_NE(isotherm, nullptr);
        if (kind != CGasCollFreespace::kQuasi) {
            EXPECT_EQ(dosing, nullptr);
            // The tube title is checked just for the item directly after the free space; a table
            // with that title elsewhere on the page would not fail the test.
            const auto* next =
                dynamic_cast<const CReportTableData*>(page.GetItem(indexOf(freeSpace) + 1));
            ASSERT_NE(next, nullptr);
            EXPECT_NE(next->GetTitle(), CStr::CStrFromResource(6961)) << "no tube section";
            // The remaining checks describe the quasi section and do not apply to this kind.
            continue;
        }
        // One row: text 6690 with the entered analysis (cold) free space.
        EXPECT_EQ(Column(*freeSpace, 0),
                  std::vector<std::string>{CStr::CStrFromResource(6690).ToUtf8()});
        // The size is asserted first because the next line reads element 0.
        ASSERT_EQ(Column(*freeSpace, 1).size(), 1u);
        EXPECT_EQ(Column(*freeSpace, 1)[0].rfind("30.5000", 0), 0u) << Column(*freeSpace, 1)[0];
        ASSERT_NE(dosing, nullptr);
        ASSERT_NE(tube, nullptr);
        // Adjacent positions are required, so a table slipped in between would fail as well as a
        // wrong order.
        EXPECT_EQ(indexOf(dosing), indexOf(freeSpace) + 1) << "right after the free space";
        EXPECT_EQ(indexOf(tube), indexOf(dosing) + 1) << "the tube after the reference points";
        EXPECT_LT(indexOf(tube), indexOf(isotherm));
        ASSERT_EQ(dosing->GetColumnCount(), 4u);
        // Points are numbered from 0. The columns run number, minutes, pressure, quantity, which
        // is not the order in which the fields were set above.
        EXPECT_EQ(Column(*dosing, 0), (std::vector<std::string>{"0", "1"}));
        EXPECT_EQ(Column(*dosing, 1), (std::vector<std::string>{"0", "30"}));
        // The pressure and quantity cells are trimmed, so padding with blanks does not matter; the
        // number and minutes columns must match exactly.
        EXPECT_EQ(Trimmed(Column(*dosing, 2)),
                  (std::vector<std::string>{"100.000000", "200.000000"}));
        EXPECT_EQ(Trimmed(Column(*dosing, 3)), (std::vector<std::string>{"2.5000", "4.0000"}));
        const std::vector<std::string> labels = Column(*tube, 0);
        const std::vector<std::string> values = Column(*tube, 1);
        ASSERT_EQ(labels.size(), 6u);
        EXPECT_EQ(values[0], "Blank tube 7");
        EXPECT_EQ(labels[1], CStr::CStrFromResource(6995).ToUtf8());
        // The ambient value comes before the analysis value, both with four decimals and nothing
        // after them, unlike the prefix check on the free-space table.
        EXPECT_EQ(values[1], "14.5000");
        EXPECT_EQ(values[2], "42.2500");
        EXPECT_EQ(labels[5], CStr::CStrFromResource(7000).ToUtf8());
        EXPECT_EQ(values[5], CStr::CStrFromResource(7606).ToUtf8())
            << "an entered blank tube with seal 1";
    }
}

}  // namespace
