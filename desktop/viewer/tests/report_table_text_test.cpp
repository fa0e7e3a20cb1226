// The aligned and tab-separated text of a table: widths, wrapped and underlined column titles,
// padding by alignment, the centred title, and the message pump of long exports.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <memory>
#include <vector>

#include "desktop/report/report_table.h"
#include "desktop/viewer/report_item_win.h"
#include "desktop/viewer/report_table_text.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

// A table over its own columns; each added column holds the given cell texts.
struct STextTableFixture {
    CReportTableData table;
    std::vector<std::unique_ptr<CDataSetColumn>> columns;

    STextTableFixture() {
        // Titles start switched off, so the title row stays empty; tests of the title switch it on
        // again.
        table.SetShowTitle(false);
        table.SetShowColumnTitles(true);
    }
    // Appends a column at the right end and returns its info. The table gets only a raw pointer,
    // while the fixture's vector owns the column; moving the unique_ptr into it leaves the
    // column's address unchanged.
    STableColumnInfo* Add(const char16_t* title, std::vector<const char16_t*> cells,
                          uint8_t alignment = STableColumnInfo::kAlignLeft) {
        auto c = std::make_unique<CDataSetColumn>(static_cast<uint32_t>(columns.size() + 1));
        for (const char16_t* t : cells) c->AddString(CStr(t));
        auto* node =
            table.InsertColumn(static_cast<int32_t>(table.GetColumnCount()), CStr(title), c.get());
        columns.push_back(std::move(c));
        node->Get()->SetAlignment(alignment);
        return node->Get();
    }
    // Runs the export with a pump that does nothing, so these calls never add to a test's pump
    // count.
    std::u16string Text() const {
        std::u16string out;
        WriteTableText(table, out, [] {});
        return out;
    }
};

// Splits at CR LF and leaves the line ends out. Text after the last CR LF is not returned but
// fails the expectation: for "a\r\nb" start stops at 3 while the size is 4. An empty text gives no
// lines and passes.
std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find(u"\r\n", start)) != std::u16string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

}  // namespace

TEST(TableTextExport, ATitleLongerThanItsCellsWrapsAtWordsAndIsUnderlined) {
    STextTableFixture f;
    // The longest word, "Pressure" with 8 characters, is wider than the longest cell with 5, so it
    // sets the width. "(mmHg)" then gets (12 - 6) / 2 = 3 blanks on either side.
    f.Add(u"Pressure (mmHg)", {u"abc", u"abcde"});
    const auto lines = Lines(f.Text());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], u"") << "no title: only the empty line";
    // 8 + 4 wide; the title lines centred in it.
    EXPECT_EQ(lines[1], u"  Pressure  ");
    EXPECT_EQ(lines[2], u"   (mmHg)   ");
    // The rule is as wide as the column without its two blanks on each side, not as wide as the
    // last title line.
    EXPECT_EQ(lines[3], u"  --------  ");
    EXPECT_EQ(lines[4], u"  abc       ");
    EXPECT_EQ(lines[5], u"  abcde     ");
}

TEST(TableTextExport, CellsArePaddedByTheirColumnsAlignment) {
    STextTableFixture f;
    // Cells of 5 characters make every column 9 wide.
    f.Add(u"L", {u"abc", u"12345"}, STableColumnInfo::kAlignLeft);
    f.Add(u"C", {u"abc", u"12345"}, STableColumnInfo::kAlignCenter);
    f.Add(u"R", {u"abc", u"12345"}, STableColumnInfo::kAlignRight);
    const auto lines = Lines(f.Text());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], u"    L        C        R    ");
    EXPECT_EQ(lines[2], u"  -----    -----    -----  ");
    // Each cell fills its own 9 characters: "abc" has 2 blanks before and 4 after at the left, 3
    // and 3 in the centre, 4 and 2 at the right. Between neighbours that makes 4 + 3 and 3 + 4, so
    // both gaps are 7.
    EXPECT_EQ(lines[3], u"  abc       abc       abc  ");
    EXPECT_EQ(lines[4], u"  12345    12345    12345  ");
}

TEST(TableTextExport, TitlesAreWrappedAlignedAtTheBottomAndWidenTheirColumn) {
    STextTableFixture f;
    // One long word: the column takes the word's width.
    f.Add(u"Adsorption", {u"1"});
    // Three words over a cell of 2: each line stays below the target of 8.
    f.Add(u"Quantity, cm3/g STP", {u"12"});
    // A last word one character longer than the line joins it.
    f.Add(u"ab abc", {u"1"});
    const auto lines = Lines(f.Text());
    ASSERT_EQ(lines.size(), 6u);
    // The widths of the outer columns, 10 + 4 and 6 + 4. Their one-line titles stand on the lowest
    // title line, just above the rule, so the lines above it are blank there.
    const std::u16string blank14(14, u' '), blank10(10, u' ');
    EXPECT_EQ(lines[1], blank14 + u"  Quantity  " + blank10);
    EXPECT_EQ(lines[2], blank14 + u"   cm3/g    " + blank10);
    // "ab" has 2 characters and "abc" 3, yet they share a line, and the column grows to the 6
    // characters of "ab abc".
    EXPECT_EQ(lines[3], u"  Adsorption      STP       ab abc  ");
    EXPECT_EQ(lines[4], u"  ----------    --------    ------  ");
    EXPECT_EQ(lines[5], u"  1             12          1       ");
}

// Two visible columns of 2 + 4 characters make the 12 that the title is centred in. An empty title
// still gets its (12 - 0) / 2 = 6 blanks, and no blanks are written after a title.
TEST(TableTextExport, TheTitleIsCentredOverTheColumnsAndAtLeastOneBlankIn) {
    struct SCase {
        const char16_t* title;
        const char16_t* line;
    } cases[] = {
        {u"Ti", u"     Ti"},                                // (12 - 2) / 2 blanks
        {u"Long title", u" Long title"},                    // (12 - 10) / 2
        {u"A much longer title", u" A much longer title"},  // wider than the columns: one
        {u"", u"      "},
    };
    for (const auto& c : cases) {
        STextTableFixture f;
        f.table.SetShowTitle(true);
        f.table.SetTitle(CStr(c.title));
        // Without column titles the rule goes too, which leaves three lines.
        f.table.SetShowColumnTitles(false);
        f.Add(u"", {u"ab"});
        f.Add(u"", {u"ab"});
        // Hides the middle column. The complement is an int, hence the cast back to the flags' 8
        // bits.
        f.table.GetColumn(1)->m_flags &= static_cast<uint8_t>(~STableColumnInfo::kVisible);
        f.Add(u"", {u"ab"});
        const auto lines = Lines(f.Text());
        ASSERT_EQ(lines.size(), 3u) << "title, empty line, one row";
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(lines[1], u"");
        EXPECT_EQ(lines[2], u"  ab    ab  ") << "the hidden column is not written";
    }
}

TEST(TableTextExport, ShortColumnsAreFilledWithBlanksAndNoColumnsLeaveOnlyTheFrame) {
    STextTableFixture f;
    f.Add(u"A", {u"1", u"2", u"3"});
    f.Add(u"B", {u"x"});
    const auto lines = Lines(f.Text());
    ASSERT_EQ(lines.size(), 6u);
    // Column B ends after its first row, but its 5 characters are still written as blanks, so the
    // line keeps its full length of 10.
    EXPECT_EQ(lines[5], u"  3       ");

    STextTableFixture empty;
    empty.table.SetShowTitle(true);
    empty.table.SetTitle(CStr(u"T"));
    // With no columns the width is 0, and the title keeps its single blank. Column titles are
    // still switched on, so the rule's line end is written although the rule has no characters.
    EXPECT_EQ(empty.Text(), u" T\r\n\r\n\r\n") << "title, empty line and an empty rule";
}

TEST(TableTextExport, TitleWordsAreCutAtBlanksStopsCommasAndLineBreaks) {
    struct SCase {
        const char16_t* title;
        std::vector<std::u16string> words;
    } cases[] = {
        {u"", {}},
        {u"Volume", {u"Volume"}},
        {u"Pore Volume, cm3/g.", {u"Pore", u"Volume", u"cm3/g"}},
        {u"  a\r\nb..c ", {u"a", u"b", u"c"}},
        // A number keeps its decimal point: the Astakhov exponent stays whole.
        {u"Log(p°/p)^2.669", {u"Log(p°/p)^2.669"}},
        {u"Range 0.5. Next", {u"Range", u"0.5", u"Next"}},
    };
    // Runs of separators, also at either end, must give no empty words: "b..c" is two words. A
    // stop between digits does not cut, while the one after "0.5" does.
    for (const auto& c : cases) {
        std::vector<std::u16string> words;
        for (const CStr& w : SplitTitleWords(CStr(c.title))) words.push_back(w.Text());
        EXPECT_EQ(words, c.words);
    }
}

TEST(TableTextExport, LongTablesLetTheMessagesThroughEveryFiveThousandRows) {
    CReportTableData table;
    CDataSetColumn column(1);
    std::vector<double> values(12000, 1.5);
    column.SetNumbers(values);
    table.InsertColumn(0, CStr(u"P"), &column);
    int pumps = 0;
    std::u16string out;
    WriteTableText(table, out, [&] { ++pumps; });
    // Each pass pumps once for every started block of 5000 rows: 12000 rows are two full blocks
    // and a part.
    EXPECT_EQ(pumps, 6) << "three times while measuring, three while writing";
}

TEST(TableTextExport, TabbedRowsFollowTheFirstColumnAndIncludeHiddenOnes) {
    STextTableFixture f;
    f.Add(u"A", {u"1", u"2", u"3"});
    f.Add(u"B", {u"x", u"y", u"z", u"w"});
    f.Add(u"C", {u"p"});
    f.table.GetColumn(1)->m_flags &= static_cast<uint8_t>(~STableColumnInfo::kVisible);
    std::string out;
    WriteTableTabbed(f.table, out);
    // The first column's 3 rows set the count, so "w" is dropped, and the short last column leaves
    // an empty field after its tab. Lines end with LF alone, and no column titles are written.
    EXPECT_EQ(out, "1\tx\tp\n2\ty\t\n3\tz\t\n");
}

TEST(TableTextExport, TheTableWindowWritesAndCopiesTheAlignedText) {
    // The application object must exist before a window is created or the clipboard is used.
    ViewerTestApp();
    STextTableFixture f;
    f.Add(u"A", {u"1"});
    CReportTableWin window(CStr(u"t"), nullptr);
    window.AttachItem(&f.table);
    int pumps = 0;
    window.SetMessagePump([&] { ++pumps; });
    std::u16string text;
    window.WriteText(text);
    EXPECT_EQ(text, f.Text());
    // Even a single row pumps once in each of the two passes. The count is checked before the
    // copy, so it covers WriteText alone.
    EXPECT_EQ(pumps, 2);
    window.CopyToClipboard();
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->text().toStdU16String(), text);
    // Detaches the window from the table, which belongs to the fixture.
    window.AttachItem(nullptr);
}
