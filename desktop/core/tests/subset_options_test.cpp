/*
 * Exercises the store of named option tables, which is state shared by the whole process, through
 * its free functions. A table is built in memory, registered under a name, then read back by that
 * name or through the current selection. Since registrations outlive a test, the fixture clears
 * them before and after each one.
 */
#include "desktop/core/subset_options.h"

#include "test_support.h"

using coretest::S;

namespace {

struct OptionsFixture : ::testing::Test {
    void SetUp() override { ResetSubsetOptions(); }
    void TearDown() override { ResetSubsetOptions(); }
    static CSubsetOptionsPtr Table(std::initializer_list<std::pair<int32_t, bool>> flags,
                                   std::initializer_list<std::pair<int32_t, int32_t>> values = {}) {
        auto t = std::make_shared<CSubsetOptions>();
        for (auto [id, on] : flags) t->SetFlag(id, on);
        for (auto [id, v] : values) t->SetValue(id, v);
        return t;
    }
};

}  // namespace

TEST_F(OptionsFixture, FlagsAndValuesAreSeparate) {
    auto t = Table({{1, true}}, {{2, 5}});
    EXPECT_TRUE(t->IsEnabled(1));
    // An id with only a value reads as a disabled flag, and one with only a flag reads as value 0.
    EXPECT_FALSE(t->IsEnabled(2));
    EXPECT_EQ(t->GetValue(1), 0);
    EXPECT_EQ(t->GetValue(2), 5);
}

TEST_F(OptionsFixture, FirstRegistrationOfAnIdWins) {
    RegisterSubsetOptions(S("Tessaro"), Table({{7168, true}}, {{10, 1}}));
    // The second table is merged, not refused whole: 7168 and 10 keep their first settings, while
    // the new ids 7169 and 11 are added.
    RegisterSubsetOptions(S("Tessaro"), Table({{7168, false}, {7169, true}}, {{10, 2}, {11, 3}}));
    auto t = FindSubsetOptions(S("Tessaro"));
    EXPECT_TRUE(t->IsEnabled(7168));
    EXPECT_TRUE(t->IsEnabled(7169));
    EXPECT_EQ(t->GetValue(10), 1);
    EXPECT_EQ(t->GetValue(11), 3);
    ASSERT_EQ(t->m_names.size(), 1u);
}

TEST_F(OptionsFixture, RegistrationCopiesTheSource) {
    auto source = Table({{1, true}});
    RegisterSubsetOptions(S("A"), source);
    source->SetFlag(2, true);
    EXPECT_FALSE(FindSubsetOptions(S("A"))->IsEnabled(2));
    RegisterSubsetOptions(S("B"), nullptr);
    EXPECT_FALSE(HasSubsetOptions(S("B")));
}

TEST_F(OptionsFixture, CurrentTableAndSelection) {
    auto start = GetCurrentSubsetOptions();
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->IsEnabled(1));
    // An unknown name yields the current table, not null.
    EXPECT_EQ(FindSubsetOptions(S("nobody")), start);
    RegisterSubsetOptions(S("A"), Table({{1, true}}));
    SelectSubsetOptions(S("missing"));
    EXPECT_EQ(GetCurrentSubsetOptions(), start);
    SelectSubsetOptions(S("A"));
    EXPECT_TRUE(GetCurrentSubsetOptions()->IsEnabled(1));
    SelectSubsetOptions(S("missing"));
    EXPECT_TRUE(GetCurrentSubsetOptions()->IsEnabled(1));
    // The fallback follows the selection, so an unknown name now gives A's flags.
    EXPECT_TRUE(FindSubsetOptions(S("missing"))->IsEnabled(1));
}
