// The front panel's display protocol and the panel simulator's key mapping.
#include "sim/front_panel.h"

#include <gtest/gtest.h>

namespace qvx::sim {
namespace {

// Feeds escape sequences and text to a CDisplayModel and reads back rows, cells and cursor state,
// then checks the key mapping separately. Place builds the positioning command the display tests
// share: ESC, m, then row and column as one byte each, counted from 1, so Place(3, 17) ends in
// bytes 4 and 18.
std::string Place(int row, int column) {
    return std::string("\x1bm") + static_cast<char>(row + 1) + static_cast<char>(column + 1);
}

TEST(Display, StartUpScreenIsDrawnWhereThePlaceCommandsPutIt) {
    CDisplayModel d;
    EXPECT_TRUE(d.Feed("\x1bW\x1bl" + Place(0, 0) + "6573 V5.03" + Place(2, 0) +
                       "Initialization\x1b"
                       "c"));
    EXPECT_EQ(d.Row(0), "6573 V5.03          ");
    EXPECT_EQ(d.Row(1), "                    ");
    EXPECT_EQ(d.Row(2), "Initialization      ");
    EXPECT_FALSE(d.CursorVisible());
    EXPECT_EQ(d.InitialiseCount(), 1);
}

TEST(Display, CommandSplitAcrossWritesIsCompleted) {
    CDisplayModel d;
    std::string bytes = Place(3, 17) + "+*";
    // One byte per call, so the model must keep a half-received command between calls.
    for (char c : bytes) d.Feed(std::string(1, c));
    EXPECT_EQ(d.Row(3).substr(17), "+* ");
}

TEST(Display, CursorAndClear) {
    CDisplayModel d;
    // The literal is split because C is a hex digit and would otherwise be read as part of \x1b.
    d.Feed(Place(1, 4) +
           "\x1b"
           "C");
    EXPECT_TRUE(d.CursorVisible());
    EXPECT_EQ(d.CursorRow(), 1);
    EXPECT_EQ(d.CursorColumn(), 4);
    d.Feed("abc\x1bl");
    EXPECT_EQ(d.Row(1), "                    ");
    EXPECT_FALSE(
        d.Feed("\x1b"
               "C"));  // already on: nothing changes
}

TEST(Display, TextBeyondTheLastColumnIsDroppedAndLatinOneBecomesUtf8) {
    CDisplayModel d;
    d.Feed(Place(0, 18) + "ABCD" + Place(1, 0) + "p\xb0");
    // Starting at column 18 leaves room for two of the four characters.
    EXPECT_EQ(d.Row(0).substr(18), "AB");
    // Two cells take three bytes here, since 0xb0 becomes c2 b0.
    EXPECT_EQ(d.Row(1).substr(0, 3), "p\xc2\xb0");
}

TEST(Display, ADeadCellShowsBlankWhateverIsWrittenToIt) {
    CDisplayModel d;
    d.SetDeadCell(3, 19);
    d.Feed(Place(3, 0) + std::string(20, '\xff'));
    EXPECT_EQ(d.Cell(3, 18), "\xc3\xbf");
    EXPECT_EQ(d.Cell(3, 19), " ");
    EXPECT_EQ(d.RawAt(3, 19), '\xff');  // written all the same: the fault is in the glass
    // A negative position ends the fault, and the stored byte shows again without a new Feed.
    d.SetDeadCell(-1, -1);
    EXPECT_EQ(d.Cell(3, 19), "\xc3\xbf");
}

TEST(Keys, TypedKeysBecomeKeypadCharacters) {
    struct Case {
        char typed;
        const char* keypad;
    };
    // Code 27, Escape, gives two keypad characters; an unmapped key gives an empty string.
    const Case cases[] = {{'7', "7"}, {'.', "."}, {'e', "E"}, {'\r', "E"}, {'\n', "E"},
                          {'x', "X"}, {'A', "A"}, {27, "AX"}, {127, "C"},  {'q', ""}};
    for (const auto& c : cases) EXPECT_EQ(KeypadCharsForTypedKey(c.typed), c.keypad) << c.typed;
}

}  // namespace
}  // namespace qvx::sim
