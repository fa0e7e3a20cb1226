// The collected points' report assignments of an older record: the points each report used
// become the report's pressure range, and the points inside it that it did not use become its
// exclusions. Expected flags and bounds are worked by hand from the rule: a bound lies half-way
// between the first (last) used point and its unused neighbour; a branch used from its start
// (to its end) is open at that side.
#include <gtest/gtest.h>

#include <map>

#include "desktop/sample/coll_press_table.h"
#include "sample_test_support.h"

using namespace stest;

namespace {

class CFakeRange : public IReportRangeTarget {
public:
    explicit CFakeRange(bool relative) : relative(relative) {}
    bool IsRangeRelative() const override { return relative; }
    void SetRangeBounds(double l, double h) override {
        low = l;
        high = h;
    }
    void SetSinglePointPressure(uint16_t which, double p) override { single[which & 1] = p; }
    bool relative;
    double low = -7, high = -7;
    double single[2] = {-7, -7};
};

class CFakeOptions : public IReportAssignmentOptions {
public:
    const CReportListBase* GetReportList() const override { return nullptr; }
    IReportRangeTarget* FindReportType(uint16_t code) override {
        auto it = types.find(code);
        return it == types.end() ? nullptr : &it->second;
    }
    std::map<uint16_t, CFakeRange> types;
};

// Report indexes of the table's list.
enum : uint16_t { kSummaryBit, kBetBit, kBjhBit, kLangmuirBit };
const CReportListBase kList({kReportSummary, kReportBet, kReportBjhDesorption, kReportLangmuir});

// Seven adsorption points up to 0.95 (desorption start 7, so the adsorption end is 6) and three
// desorption points; absolute pressures are 760 times the relative ones.
CGasCollPressTable MakeTable() {
    CGasCollPressTable t(&kList);
    const double rel[] = {0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.95, 0.80, 0.50, 0.30};
    for (uint16_t i = 0; i < 10; ++i) {
        t.SetPoint(i, 760 * rel[i], 1, 0, i < 7);
        t.Row(i).ValueAt(kColRelativePressure) = rel[i];
    }
    return t;
}

uint32_t BitsOf(const CGasCollPressTable& t, uint16_t bit) {
    uint32_t rows = 0;
    for (uint16_t i = 0; i < t.GetRowCount(); ++i)
        if (t.Row(i).HasFlag(bit)) rows |= 1u << i;
    return rows;
}

void Flag(CGasCollPressTable& t, uint16_t bit, std::initializer_list<uint16_t> rows) {
    for (uint16_t i : rows) t.Row(i).SetFlag(bit, true);
}

}  // namespace

TEST(CollectedReportAssignments, UsedPointsBecomeRangesAndUnusedOnesExclusions) {
    CGasCollPressTable t = MakeTable();
    ASSERT_EQ(t.m_desorptionStart, 7);
    ASSERT_EQ(t.GetAdsorptionEnd(), 6);
    Flag(t, kBetBit, {1, 2, 4});      // BET used 0.10, 0.15 and 0.25 but not 0.20
    Flag(t, kBjhBit, {2, 6, 7, 8});   // row 2 lies outside the desorption branch
    Flag(t, kSummaryBit, {3, 5, 8});  // last before the adsorption end 0.30, after 0.50
    Flag(t, kLangmuirBit, {0, 9});    // the options have no Langmuir report: kept
    CFakeOptions options;
    options.types.emplace(kReportSummary, CFakeRange(true));
    options.types.emplace(kReportBet, CFakeRange(true));
    options.types.emplace(kReportBjhDesorption, CFakeRange(true));

    ASSERT_TRUE(t.SyncReportAssignments(options, false)) << "a table never read is converted";

    // BET over [0, 7): (0.05 + 0.10) / 2 = 0.075 to (0.25 + 0.30) / 2 = 0.275; 0.20 is excluded.
    const CFakeRange& bet = options.types.at(kReportBet);
    EXPECT_DOUBLE_EQ(bet.low, 0.075);
    EXPECT_DOUBLE_EQ(bet.high, 0.275);
    EXPECT_EQ(BitsOf(t, kBetBit), 1u << 3);
    // BJH desorption over [6, 10): used from the branch start, so open up to 1.0; down to
    // (0.50 + 0.30) / 2 = 0.40. Nothing unused lies inside.
    const CFakeRange& bjh = options.types.at(kReportBjhDesorption);
    EXPECT_DOUBLE_EQ(bjh.low, 0.40);
    EXPECT_DOUBLE_EQ(bjh.high, 1.0);
    EXPECT_EQ(BitsOf(t, kBjhBit), 0u);
    // The summary takes its single-point pressures; its range is all of 0 to 1 with no marks.
    const CFakeRange& summary = options.types.at(kReportSummary);
    EXPECT_EQ(summary.single[0], 0.30);
    EXPECT_EQ(summary.single[1], 0.50);
    EXPECT_EQ(summary.low, 0.0);
    EXPECT_EQ(summary.high, 1.0);
    EXPECT_EQ(BitsOf(t, kSummaryBit), 0u);
    EXPECT_EQ(BitsOf(t, kLangmuirBit), (1u << 0) | (1u << 9));
}

TEST(CollectedReportAssignments, AbsoluteRangesEmptySelectionsAndPreselection) {
    struct SCase {
        const char* name;
        bool relative;
        uint16_t autoAssign;
        std::vector<uint16_t> flagged;
        std::vector<uint16_t> preselected;
        double low, high;  // -7: not set
        uint32_t bits;
    } cases[] = {
        // Absolute pressures: (76 + 114) / 2 = 95 mmHg up to the open end, the largest pressure
        // 1000 mmHg, since the branch's last point (0.95) was used; 152 and 228 mmHg were not.
        {"absolute, used to the branch end",
         false,
         1,
         {2, 4, 6},
         {},
         95,
         1000,
         (1u << 3) | (1u << 5)},
        // Nothing used: both bounds at the default upper bound, and every bit cleared.
        {"nothing used", true, 1, {}, {}, 1.0, 1.0, 0},
        {"nothing used, absolute", false, 1, {}, {}, 1000, 1000, 0},
        // Manual assignment: the bits become the preselection inside the branch; the range
        // stays as it was.
        {"preselected", true, 0, {1, 2}, {0, 3, 8}, -7, -7, (1u << 0) | (1u << 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGasCollPressTable t = MakeTable();
        t.m_autoAssign = c.autoAssign;
        for (uint16_t i : c.flagged) t.Row(i).SetFlag(kBetBit, true);
        for (uint16_t i : c.preselected) t.Row(i).SetPreselected(true);
        CFakeOptions options;
        options.types.emplace(kReportBet, CFakeRange(c.relative));
        ASSERT_TRUE(t.SyncReportAssignments(options, true));
        EXPECT_DOUBLE_EQ(options.types.at(kReportBet).low, c.low);
        EXPECT_DOUBLE_EQ(options.types.at(kReportBet).high, c.high);
        EXPECT_EQ(BitsOf(t, kBetBit), c.bits);
    }
}

// Only records older than version 2 still hold used points; a current record is left alone
// unless the caller forces the rebuild (an import).
TEST(CollectedReportAssignments, OnlyOlderRecordsAreConvertedUnlessForced) {
    CGasCollPressTable written = MakeTable();
    Flag(written, kBetBit, {1, 2, 4});
    const std::vector<uint8_t> current = WriteRecord(written);
    ASSERT_EQ(current[0], 3);
    // Version 1: the same fields and the automatic-assignment flag after them.
    std::vector<uint8_t> older = CBytes().Raw(current).U16(1).Get();
    older[0] = 1;

    CFakeOptions options;
    options.types.emplace(kReportBet, CFakeRange(true));
    CGasCollPressTable t(&kList);
    t.m_autoAssign = 0;  // the record's own flag replaces it
    ASSERT_NE(ReadRecord(t, older), 0);
    EXPECT_EQ(t.m_autoAssign, 1);
    EXPECT_TRUE(t.SyncReportAssignments(options, false));
    EXPECT_EQ(BitsOf(t, kBetBit), 1u << 3);

    CGasCollPressTable now(&kList);
    ASSERT_NE(ReadRecord(now, current), 0);
    options.types.at(kReportBet).low = -7;
    EXPECT_FALSE(now.SyncReportAssignments(options, false));
    EXPECT_EQ(BitsOf(now, kBetBit), (1u << 1) | (1u << 2) | (1u << 4)) << "unchanged";
    EXPECT_EQ(options.types.at(kReportBet).low, -7);
    EXPECT_TRUE(now.SyncReportAssignments(options, true));
    EXPECT_EQ(BitsOf(now, kBetBit), 1u << 3);
}
