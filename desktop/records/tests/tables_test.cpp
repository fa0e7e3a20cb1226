/*
 * Pins down which row a file type lookup returns, also when nothing matches, and how the flags of
 * single script checks combine in a list. The paths are only strings to match; the tests create no
 * such files.
 */
#include <gtest/gtest.h>

#include "desktop/records/file_type.h"
#include "desktop/records/script_check.h"
#include "test_support.h"

using namespace rtest;

namespace {

TEST(FileTypes, LookupsAnswerTheFirstRowOrRowZero) {
    CFileTypeData types;
    struct SCase {
        const char* path;
        int32_t type;
    } byPattern[] = {
        {"/d/a.txt", 25},    {"/d/A.TXT", 25},     {"x.xls", 27},    {"/d/x.svt-941", 20},
        {"/d/x.SVT", 15},    {"/d/y.ZIP", 34},     {"/d/README", 0}, {"/d/x.unknown", 0},
        {"/d/LIST.LST", 14}, {"/d/other.lst", 14}, {"*.smp", 1},
    };
    // Case is ignored, and the longer .svt-941 (20) is not taken for .SVT (15). A name with no
    // extension or an unknown one gets type 0.
    for (const auto& c : byPattern)
        EXPECT_EQ(types.FindByPattern(S(c.path)).type, c.type) << c.path;
    EXPECT_EQ(types.FindByPattern(S("/d/a.txt")).title, 1350);

    EXPECT_EQ(types.FindByType(19).type, 0);
    EXPECT_EQ(types.FindByType(0).kind, 9);
    EXPECT_EQ(types.FindByType(58).title, -1);
    EXPECT_EQ(std::u16string(types.FindByType(58).pattern), u"");
    // Codes 10 and -1 give type 0 as well, so that answer alone does not tell a caller that the
    // code was found.
    EXPECT_EQ(types.FindByCode(9).type, 0) << "row 0, not the DMT row";
    EXPECT_EQ(types.FindByCode(10).type, 0);
    EXPECT_EQ(types.FindByCode(-1).type, 0);
    EXPECT_EQ(types.FindByCode(8).type, 7);
    EXPECT_EQ(types.FindByCode(0).type, 5);
    EXPECT_EQ(CFileTypeData::RowCount(), 58u);
}

TEST(ScriptChecks, FlagsAndLists) {
    SScrCheckResult passedOnly(S("a"), true, false, false, false);
    EXPECT_TRUE(passedOnly.IsFlagged());
    EXPECT_FALSE(passedOnly.IsNotPassed());
    SScrCheckResult none(S("b"), false, false, false, false);
    EXPECT_FALSE(none.IsFlagged());
    SScrCheckResult mixed(S("c"), true, true, false, false);
    EXPECT_TRUE(mixed.IsNotPassed());

    SScrCheckList empty;
    EXPECT_FALSE(empty.IsFlagged());
    // With no results nothing has failed, so an empty list passes although it is not flagged.
    EXPECT_TRUE(empty.AllPassed());
    SScrCheckList list(S("item"));
    list.Add(passedOnly);
    list.Add(none);
    EXPECT_TRUE(list.IsFlagged());
    EXPECT_TRUE(list.AllPassed());
    list.Add(mixed);
    EXPECT_FALSE(list.AllPassed());
    for (int i = 0; i < 100; ++i) list.Add(list.GetResults()[0]);  // own element, reallocating
    // Both ends still read "a": the added element was copied intact while the storage it lived in
    // was being replaced.
    EXPECT_EQ(list.GetResults().back().m_name.ToUtf8(), "a");
    EXPECT_EQ(list.GetResults()[0].m_name.ToUtf8(), "a");
}

}  // namespace
