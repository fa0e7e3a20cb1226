// Show-if conditions of report items: which runs an item is reported for, the stored record of
// this system and of a kind with conditions, and the rows that describe a condition.
#include <gtest/gtest.h>

#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/report/table_builder.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/scr_library.h"

namespace {

// Kind 1 gets three conditions (version 2 of its show-if record) for the length of a test.
class ScrShowIfTest : public ::testing::Test {
protected:
    void SetUp() override {
        CScrShowIfData::SetVersionTable(1, {0, 1, 3});
        SScrLibrary& library = GetScriptLibrary(1);
        savedNames = library.conditionNames;
        library.conditionNames = {{0, 2096}, {1, 2097}, {2, 2098}};
    }
    void TearDown() override {
        CScrShowIfData::SetVersionTable(1, {0, 0});
        GetScriptLibrary(1).conditionNames = savedNames;
    }
    std::map<uint32_t, uint16_t> savedNames;
};

TEST_F(ScrShowIfTest, EntriesDecideWhichRunsShowTheItem) {
    CScrRptTable item(1);
    ASSERT_EQ(item.ShowIf().m_entries.size(), 3u);
    item.ShowIf().m_always = 0;
    item.ShowIf().m_entries = {0, 1, 2};
    struct SCase {
        std::map<uint32_t, uint16_t> answers;
        bool shown;
    };
    const SCase cases[] = {
        {{{0, 1}, {1, 0}}, true},
        {{{0, 1}, {1, 1}}, false},
        {{{1, 0}}, false},  // no answer for condition 0: it does not hold
        {{{0, 7}, {2, 1}}, true},
    };
    for (const auto& c : cases) {
        CScrCollectedData data(nullptr);
        data.ShowIfAnswers() = c.answers;
        EXPECT_EQ(item.IsShown(&data), c.shown);
    }
    EXPECT_TRUE(item.IsShown(nullptr));
    item.ShowIf().m_always = 1;
    CScrCollectedData none(nullptr);
    none.ShowIfAnswers() = {{0, 0}, {1, 1}};
    EXPECT_TRUE(item.IsShown(&none));
}

TEST_F(ScrShowIfTest, StoredRecordFollowsTheKindsVersionTable) {
    CScrShowIfData condition(1);
    condition.m_always = 0;
    condition.m_entries = {0, 1, 2};
    COutStream out;
    condition.Write(out);
    EXPECT_EQ(out.Take(), (std::vector<uint8_t>{2, 0, 0, 0, 0, 1, 0, 2, 0}));
    // A version-1 record holds one entry; the others do not matter.
    const std::vector<uint8_t> v1 = {1, 0, 0, 1, 0};
    CInStream in(v1);
    ASSERT_NE(condition.Read(in), 0);
    EXPECT_EQ(condition.m_entries, (std::vector<uint16_t>{1, 2, 2}));
    // Newer than the table: refused, the defaults apply.
    const std::vector<uint8_t> v3 = {3, 0, 0, 0, 0, 0, 0, 0, 0};
    CInStream newer(v3);
    EXPECT_EQ(condition.Read(newer), 0);
    EXPECT_EQ(condition.m_always, 1);
    EXPECT_EQ(condition.m_entries, (std::vector<uint16_t>{2, 2, 2}));
    // Older items name one condition that must hold.
    condition.ConvertLegacy(2);
    EXPECT_EQ(condition.m_always, 0);
    EXPECT_EQ(condition.m_entries, (std::vector<uint16_t>{2, 0, 2}));
}

TEST_F(ScrShowIfTest, ConditionRowsListTheNamesJoinedByCommas) {
    CScrRptTable item(1);
    CStr must, mustNot;
    item.GetConditionNames(must, mustNot);
    EXPECT_TRUE(must.IsEmpty());
    item.ShowIf().m_always = 0;
    item.ShowIf().m_entries = {0, 1, 0};
    item.GetConditionNames(must, mustNot);
    EXPECT_EQ(must.ToUtf8(),
              CStr::CStrFromResource(2096).ToUtf8() + "," + CStr::CStrFromResource(2098).ToUtf8());
    EXPECT_EQ(mustNot.ToUtf8(), CStr::CStrFromResource(2097).ToUtf8());

    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"S"));
    CReportDataItemBase* last = nullptr;
    auto rows = COptionTableBuilder::ConstructAfter(section, last, CStr(), 75, 775, model);
    item.AddConditionRows(rows);
    EXPECT_EQ(rows.GetValueColumn()->GetTexts().size(), 2u);
    CScrRptTable always(1);
    auto one = COptionTableBuilder::ConstructAfter(section, last, CStr(), 75, 775, model);
    always.AddConditionRows(one);
    ASSERT_EQ(one.GetLabelColumn()->GetTexts().size(), 1u);
    EXPECT_EQ(one.GetLabelColumn()->GetTexts()[0].ToUtf8(), CStr::CStrFromResource(2709).ToUtf8());
}

}  // namespace
