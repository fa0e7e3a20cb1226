// The rules of the heat-of-adsorption report's quantity list: row commands, the range fill and
// the ".QNT" files keep a list of at least one and at most 1000 quantities, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/reporttypes/isotherm/hoa_list_file.h"

namespace {

using VolQuantities = std::vector<double>;

}  // namespace

TEST(HoaVolumeList, RowCommandsFollowTheListsRules) {
    struct SCase {
        const char* what;
        VolQuantities before;
        int command;  // 0 insert, 1 append, 2 delete
        size_t row;
        bool changed;
        VolQuantities after;
    } cases[] = {
        {"insert before the first halves it", {2, 4}, 0, 0, true, {1, 2, 4}},
        {"insert before the second takes the middle", {2, 4}, 0, 1, true, {2, 3, 4}},
        {"no insert before the default quantity", {0.0001, 4}, 0, 0, false, {0.0001, 4}},
        {"append continues the last step", {2, 4}, 1, 0, true, {2, 4, 6}},
        {"append to one quantity doubles it", {3}, 1, 0, true, {3, 6}},
        {"delete removes the row", {2, 4, 6}, 2, 1, true, {2, 6}},
        {"deleting the last one resets the list", {5}, 2, 0, false, {0.0001}},
    };
    for (const SCase& c : cases) {
        VolQuantities q = c.before;
        CHOAVolumeList list(q);
        const bool changed = c.command == 0   ? list.InsertRow(c.row)
                             : c.command == 1 ? list.AppendRow()
                                              : list.DeleteRow(c.row);
        EXPECT_EQ(changed, c.changed) << c.what;
        ASSERT_EQ(q.size(), c.after.size()) << c.what;
        for (size_t i = 0; i < q.size(); ++i) EXPECT_DOUBLE_EQ(q[i], c.after[i]) << c.what;
    }
}

TEST(HoaVolumeList, ARangeFillPutsNewQuantitiesInOrderAndSkipsTheOnesShown) {
    struct SCase {
        const char* what;
        VolQuantities before;
        double first, last;
        unsigned points;
        VolQuantities after;
    } cases[] = {
        {"the fresh list gives exactly the range", {0.0001}, 1, 5, 5, {1, 2, 3, 4, 5}},
        {"quantities already there are not added again", {1, 2, 3, 4, 5}, 1, 5, 3, {1, 2, 3, 4, 5}},
        {"first equal to last adds one", {10}, 4, 4, 2, {4, 10}},
        {"new ones fall between the old", {2, 8}, 1, 9, 3, {1, 2, 5, 8, 9}},
    };
    for (const SCase& c : cases) {
        VolQuantities q = c.before;
        CHOAVolumeList(q).FillRange(c.first, c.last, c.points);
        ASSERT_EQ(q.size(), c.after.size()) << c.what;
        for (size_t i = 0; i < q.size(); ++i) EXPECT_DOUBLE_EQ(q[i], c.after[i]) << c.what;
    }
    // Never past 1000 quantities, whatever the fill asks.
    VolQuantities many;
    for (int i = 1; i <= 990; ++i) many.push_back(i);
    CHOAVolumeList(many).FillRange(1000.5, 1100.5, 101);
    EXPECT_EQ(many.size(), CHOAVolumeList::kMaxCount);
}

TEST(HoaVolumeList, AQuantityMustLieStrictlyBetweenItsNeighboursAndBelowTheMaximum) {
    VolQuantities q = {2, 2, 5, 10000};
    const CHOAVolumeList list(q);
    EXPECT_TRUE(list.IsInError(0)) << "not below the next";
    EXPECT_TRUE(list.IsInError(1)) << "not above the previous";
    EXPECT_FALSE(list.IsInError(2));
    EXPECT_TRUE(list.IsInError(3)) << "the upper bound is strict";
}

TEST(HoaVolumeList, QuantityFilesKeepEveryDigitAndReadAnyLayout) {
    EXPECT_EQ(WriteHOAQuantityFile({12.3456789, 0.0001, 250, 2500.000075, 0.00001}),
              "12.3456789\r\n0.0001\r\n250\r\n2500.000075\r\n1e-05\r\n");
    // What is exported imports as the same quantities, to the last bit.
    const VolQuantities exact = {0.1 + 0.2, 1.0 / 3.0, 12.3456789, 2500.000075, 9999.999999999998};
    VolQuantities back;
    CHOAVolumeList read(back);
    EXPECT_TRUE(ReadHOAQuantityFile(WriteHOAQuantityFile(exact), read));
    EXPECT_EQ(back, exact);
    // Two numbers on one line, no line end after the last: both are taken beside the default
    // quantity that the import's reset leaves.
    VolQuantities q;
    CHOAVolumeList list(q);
    list.ResetToDefault();
    ReadHOAQuantityFile("2 1", list);
    EXPECT_EQ(q, (VolQuantities{0.0001, 1, 2}));
    // Reading stops at the first token that is not a number.
    list.ResetToDefault();
    ReadHOAQuantityFile("3\r\n4\r\nend 5", list);
    EXPECT_EQ(q, (VolQuantities{0.0001, 3, 4}));
    // A file of more than 1000 numbers fills the list to 1000.
    std::string big;
    for (int i = 0; i < 1200; ++i) big += std::to_string(i + 1) + "\n";
    list.ResetToDefault();
    ReadHOAQuantityFile(big, list);
    EXPECT_EQ(q.size(), CHOAVolumeList::kMaxCount);
}

// A quantity the list cannot hold (below 0, or not below 10000) ends the import: it and what
// follows are not taken, the quantities before it stay, and the caller is told.
TEST(HoaVolumeList, AnImportStopsAtAQuantityTheListCannotHold) {
    struct SCase {
        const char* text;
        bool whole;
        VolQuantities after;  // beside the default quantity the import's reset leaves
    } cases[] = {
        {"1 170400 2", false, {0.0001, 1}},
        {"10000", false, {0.0001}},
        {"3 -5", false, {0.0001, 3}},
        {"9999.5 -0.00001", true, {0, 0.0001, 9999.5}},  // shows as 0: taken as 0
    };
    for (const SCase& c : cases) {
        VolQuantities q;
        CHOAVolumeList list(q);
        list.ResetToDefault();
        EXPECT_EQ(ReadHOAQuantityFile(c.text, list), c.whole) << c.text;
        EXPECT_EQ(q, c.after) << c.text;
        for (size_t i = 0; i < q.size(); ++i) EXPECT_FALSE(list.IsInError(i)) << c.text << " " << i;
    }
}
