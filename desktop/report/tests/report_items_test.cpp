// Tables, data-set columns, graphs and the header: formats, layout operations, older records,
// XML and spreadsheet export.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "desktop/report/tests/report_test_support.h"

using qvx::CByteReader;
using qvx::CByteWriter;

namespace {

TEST(ReportTable, FormatValue) {
    struct {
        int32_t format;
        double x;
        const char* expected;
    } cases[] = {
        {STableColumnInfo::kFixed, 3.14159, " 3.14"},
        {STableColumnInfo::kExponential, 3.14159, "3.14e+00"},
        {STableColumnInfo::kGeneral, 3.14159, "  3.1"},
        {STableColumnInfo::kPlain, 3.5, "3.500000"},
        {STableColumnInfo::kFixed, std::nan(""), ""},
    };
    for (auto c : cases) {
        // A new entry for each case keeps the default digits and limits, so only the format
        // differs between the cases.
        STableColumnInfo e;
        e.m_numberFormat = c.format;
        EXPECT_EQ(e.FormatValue(c.x).ToUtf8(), c.expected) << "format " << c.format;
    }
    STableColumnInfo a;
    // The arguments are the decimals, the upper limit, the lower limit and the exponential digits.
    // 123.4567 lies between 1e-3 and 1e5 and gets three decimals; 1234567 is above and 0.0001
    // below, so both turn exponential with two digits.
    a.SetAutoFormat(3, 1e5, 1e-3, 2);
    EXPECT_EQ(a.FormatValue(123.4567).ToUtf8(), "123.457");
    EXPECT_EQ(a.FormatValue(1234567).ToUtf8(), "1.23e+06");
    EXPECT_EQ(a.FormatValue(0.0001).ToUtf8(), "1.00e-04");
    // Zero is below the lower limit too, yet it must stay in fixed notation; a plain comparison
    // with the limit would give 0.00e+00.
    EXPECT_EQ(a.FormatValue(0).ToUtf8(), "0.000");
}

TEST(ReportTable, ColumnMinMaxAndKinds) {
    CDataSetColumn c(4);
    // A column without values answers 0 instead of failing, so callers cannot tell an empty column
    // from one whose maximum is 0.
    EXPECT_EQ(c.GetMax(), 0);
    const double v[] = {2, -1, 7, 7};
    c.SetNumbers(v, 4);
    EXPECT_EQ(c.GetMax(), 7);
    EXPECT_EQ(c.GetMin(), -1);
    // One added text turns the whole column from numbers into text. The maximum of 7 must then be
    // gone, and a text column answers 0 like an empty one.
    c.AddString(Utf("t"));
    EXPECT_EQ(c.GetKind(), CDataSetColumn::kText);
    EXPECT_EQ(c.GetMax(), 0);
}

TEST(ReportTable, InsertAndMoveRenumber) {
    CReportTableData t;
    t.InsertColumn(0, Utf("A"), nullptr);
    t.InsertColumn(1, Utf("B"), nullptr);
    // Inserting at 0 pushes A and B to the right. The stored positions have to be numbered again,
    // or they would no longer agree with the order in the list.
    t.InsertColumn(0, Utf("new"), nullptr);
    ASSERT_EQ(t.GetColumnCount(), 3u);
    EXPECT_EQ(t.GetColumn(0)->m_title, Utf("new"));
    EXPECT_EQ(t.GetColumn(1)->m_title, Utf("A"));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(t.GetColumn(i)->m_position, static_cast<int>(i));
    // A target beyond the end means the last place: new, A, B becomes A, B, new. The later move
    // from 2 to 0 restores the first order.
    t.MoveColumn(0, 5);
    EXPECT_EQ(t.GetColumn(2)->m_title, Utf("new"));
    EXPECT_EQ(t.GetColumn(0)->m_title, Utf("A"));
    t.MoveColumn(2, 0);
    EXPECT_EQ(t.GetColumn(0)->m_title, Utf("new"));
    // The node keys have to follow the order after a move just as m_position does after an insert.
    EXPECT_EQ(t.GetEntries().GetNode(2)->GetKey(), 2);
}

// With its title and column titles hidden, this two-column table is written as name and value
// pairs instead of as columns.
TEST(ReportTable, OptionTableXmlTrimsLabelsAndOneColon) {
    CReportModel m;
    CDataSetColumn* l = m.NewColumn();
    l->AddString(Utf("  Sample mass:  "));
    // One colon at the end is taken off, after the outer blanks are trimmed. "  Sample mass:  "
    // becomes "Sample mass", while "Ratio::" keeps its first colon and becomes "Ratio:".
    l->AddString(Utf("Ratio::"));
    // This third label has no value beside it, so the shorter column sets the number of parameters
    // and no third one is written.
    l->AddString(Utf("extra"));
    CDataSetColumn* v = m.NewColumn();
    v->AddString(Utf(" 0.1 g "));
    v->AddString(Utf("2"));
    CReportTableData t;
    t.SetShowColumnTitles(false);
    t.SetShowTitle(false);
    t.InsertColumn(0, Utf("L"), l);
    t.InsertColumn(1, Utf("V"), v);
    ASSERT_TRUE(t.IsOptionTable());
    pugi::xml_document doc;
    t.WriteXml(doc);
    pugi::xml_node o = doc.child("option_table");
    ASSERT_TRUE(o);
    auto p = o.child("parameter");
    EXPECT_STREQ(p.attribute("name").value(), "Sample mass");
    EXPECT_STREQ(p.text().get(), "0.1 g");
    p = p.next_sibling("parameter");
    EXPECT_STREQ(p.attribute("name").value(), "Ratio:");
    EXPECT_FALSE(p.next_sibling("parameter"));
    // Showing the column titles is enough to make it an ordinary table again, so the test for an
    // option table has to be made at the time of writing and not once at construction.
    t.SetShowColumnTitles(true);
    EXPECT_FALSE(t.IsOptionTable());
}

TEST(ReportTable, TableXmlHasVisibleColumnsNumbersAndEmptyStringsForGaps) {
    CReportModel model;
    BuildFullModel(model);
    pugi::xml_document doc;
    // Item 2 of the section is the table; the order of the items comes from BuildFullModel, so a
    // change there can break this index.
    model.GetSection(0)->GetItem(2)->WriteXml(doc);
    pugi::xml_node t = doc.child("table");
    ASSERT_TRUE(t);
    EXPECT_STREQ(t.child("title").text().get(), "Table");
    auto col = t.child("tablecolumn").next_sibling("tablecolumn");
    EXPECT_STREQ(col.attribute("column").value(), "1");
    EXPECT_STREQ(col.child("title").text().get(), "Relative Pressure");
    std::vector<std::string> cells;
    // The walk starts after the title and collects element names along with their texts, because
    // the name is what tells a number from a gap. The gap must keep its place as an empty string,
    // or 0.3 would move up beside the wrong row.
    for (auto c = col.child("title").next_sibling(); c; c = c.next_sibling())
        cells.push_back(std::string(c.name()) + "=" + c.text().get());
    EXPECT_EQ(cells,
              (std::vector<std::string>{"number=0.05", "number=0.1", "string=", "number=0.3"}));
    EXPECT_FALSE(col.next_sibling("tablecolumn"));  // the hidden column is left out
}

TEST(ReportTable, ExportCellsLayout) {
    CReportModel m;
    CDataSetColumn* a = m.NewColumn();
    for (const char* s : {"x", "y", "z"}) a->AddString(Utf(s));
    CDataSetColumn* b = m.NewColumn();
    // The NaN stands for a gap in the middle of the column, to show that the row stays in place
    // while its cell gets no number.
    const double v[] = {1, std::nan(""), 3};
    b->SetNumbers(v, 3);
    CReportTableData t;
    t.SetTitle(Utf("T"));
    // The backspace character in a column title must not reach the sheet; it is exported as a
    // blank, giving "A B".
    t.InsertColumn(0, Utf("A\bB"), a);
    t.InsertColumn(1, Utf("N"), b);
    SRecordingSheet sheet;
    int rows = 0, cols = 0;
    t.ExportCells(sheet, 0, 0, rows, cols);
    // The title is in row 0, the column titles in row 2 and the data in rows 3 to 5. The count of
    // 8 therefore reaches two rows past the last data row, which sets where a following item can
    // start.
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(cols, 2);
    EXPECT_EQ(sheet.Text(0, 0), u"T");
    EXPECT_EQ(sheet.Text(2, 0), u"A B");
    EXPECT_EQ(sheet.Text(5, 0), u"z");
    // Row 4 is the NaN row: the cell stays without a number instead of holding 0 or NaN.
    EXPECT_FALSE(sheet.HasNumber(4, 1));
    EXPECT_EQ(sheet.Number(5, 1), 3);
}

// A cell text that is a number, alone or with its unit, goes to a spreadsheet as that number (its
// unit apart); any other text, also one that goes on with more numbers, stays a text.
TEST(ReportTable, CellTextsThatHoldANumberAndItsUnit) {
    struct SCase {
        const char16_t* text;
        bool number;
        double value;
        const char16_t* unit;
    } cases[] = {
        {u"77.300 K", true, 77.3, u"K"},
        {u"  99.9641 m\u00b2/g", true, 99.9641, u"m\u00b2/g"},
        {u"1.0000 cm\u00b3 STP", true, 1.0, u"cm\u00b3 STP"},
        {u"-1.5e-3", true, -0.0015, u""},
        {u"6573", true, 6573, u""},
        {u"007", false, 0, u""},
        {u"0.05 to 0.30 p/p\u00b0", false, 0, u""},
        {u"99.6414 \u00b1 0.0457 m\u00b2/g", false, 0, u""},
        {u"17 Dec 2026 02:02:42", false, 0, u""},
        {u"12abc", false, 0, u""},
        {u"Seal frit", false, 0, u""},
        {u"", false, 0, u""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CStr(c.text).ToUtf8());
        const auto cell = SplitCellNumber(CStr(c.text));
        ASSERT_EQ(cell.has_value(), c.number);
        // A text that is no number has nothing more to compare, and reading through the empty
        // optional would be undefined.
        if (!cell) continue;
        // The comparison is exact on purpose: the text has to be read to the same double that the
        // literal gives, without a rounding error from the parsing.
        EXPECT_EQ(cell->number, c.value);
        EXPECT_EQ(cell->unit.Text(), std::u16string(c.unit));
    }
}

// An option table (label, value with its unit) in a spreadsheet: the values become numbers with
// their units in the column after them; a value column without units keeps one column.
TEST(ReportTable, ExportCellsPutsUnitsInACellOfTheirOwn) {
    CReportModel m;
    CDataSetColumn* labels = m.NewColumn();
    CDataSetColumn* values = m.NewColumn();
    CDataSetColumn* notes = m.NewColumn();
    for (const char* s : {"Po", "Bath temperature", "Seal:"}) labels->AddString(Utf(s));
    // The last value is a plain text among numbers with units. It shows that the split is decided
    // cell by cell, while the extra unit column is made for the whole column.
    for (const char* s : {"760.000 mmHg", "77.300 K", "Seal frit"}) values->AddString(Utf(s));
    for (const char* s : {"a", "b", "c"}) notes->AddString(Utf(s));
    CReportTableData t;
    t.InsertColumn(0, Utf("L"), labels);
    t.InsertColumn(1, Utf("V"), values);
    t.InsertColumn(2, Utf("N"), notes);
    t.SetShowTitle(false);
    t.SetShowColumnTitles(false);
    SRecordingSheet grid;
    int rows = 0, cols = 0;
    t.ExportCells(grid, 0, 0, rows, cols);
    EXPECT_EQ(cols, 3) << "a sheet that does not compute takes the texts as they are";
    EXPECT_EQ(grid.Text(1, 1), u"77.300 K");
    // The same table is exported again to a sheet that differs only in this answer, so the change
    // from three to four columns comes from it alone.
    struct SSpreadsheet : SRecordingSheet {
        bool ComputesWithCells() const override { return true; }
    } sheet;
    t.ExportCells(sheet, 0, 0, rows, cols);
    EXPECT_EQ(cols, 4);
    EXPECT_EQ(sheet.Number(0, 1), 760.0);
    EXPECT_EQ(sheet.Text(0, 2), u"mmHg");
    EXPECT_EQ(sheet.Number(1, 1), 77.3);
    EXPECT_EQ(sheet.Text(1, 2), u"K");
    EXPECT_EQ(sheet.Text(2, 1), u"Seal frit");
    // The notes are the third column of the table, index 2, but land in sheet column 3, since the
    // units of the values took sheet column 2. This holds also for the row whose value has no
    // unit.
    EXPECT_EQ(sheet.Text(2, 3), u"c") << "the next column moves over the unit's";
    // A number read from a text shows its decimals as the text does.
    EXPECT_EQ(sheet.Format(0, 1), u"0.000");
    EXPECT_EQ(sheet.Format(1, 1), u"0.000");
}

// A column of numbers in a spreadsheet: each cell holds the number itself, whole, and a number
// format that shows the decimals (or the exponent) the table shows, so the sheet reads as the page
// does and computes with the value, not with its rounding.
TEST(ReportTable, ExportCellsKeepsTheWholeNumberWithTheTablesDecimals) {
    CReportModel m;
    CDataSetColumn* fixed = m.NewColumn();
    CDataSetColumn* automatic = m.NewColumn();
    const double fixedValues[] = {0.00345, 1.23456789, -2.5, 12};
    const double automaticValues[] = {0.00345, 1.23456789, 123456.789, 0};
    fixed->AddNumbers(fixedValues, 4);
    automatic->AddNumbers(automaticValues, 4);
    CReportTableData t;
    // The pointer is used again after the second insert and in the loop at the end, so inserting a
    // column must not move the entries that are already there.
    auto* two = t.InsertColumn(0, Utf("F"), fixed)->Get();
    two->m_numberFormat = STableColumnInfo::kFixed;
    two->m_digits = 2;
    STableColumnInfo* four = t.InsertColumn(1, Utf("A"), automatic)->Get();
    // Four decimals apply from 0.01 up to 1e5, and three exponential digits outside. So 0.00345
    // shows as 3.450e-03 and 123456.789 as 1.235e+05, while 0 keeps the fixed form 0.0000.
    four->SetAutoFormat(4, 1e5, 0.01, 3);
    t.SetShowTitle(false);
    t.SetShowColumnTitles(false);
    struct SSpreadsheet : SRecordingSheet {
        bool ComputesWithCells() const override { return true; }
    } sheet;
    int rows = 0, cols = 0;
    t.ExportCells(sheet, 0, 0, rows, cols);
    struct SCase {
        int row, column;
        double value;
        const char16_t* format;
        const char* shown;  // what the page shows
    };
    // The number format is chosen for each cell, not for the column: the automatic column needs
    // both 0.0000 and 0.000E+00. In the first row the fixed column shows 0.00 while the cell still
    // holds 0.00345.
    const SCase cases[] = {
        {0, 0, 0.00345, u"0.00", "0.00"},
        {1, 0, 1.23456789, u"0.00", "1.23"},
        {2, 0, -2.5, u"0.00", "-2.50"},
        {3, 0, 12, u"0.00", "12.00"},
        {0, 1, 0.00345, u"0.000E+00", "3.450e-03"},
        {1, 1, 1.23456789, u"0.0000", "1.2346"},
        {2, 1, 123456.789, u"0.000E+00", "1.235e+05"},
        {3, 1, 0, u"0.0000", "0.0000"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(sheet.Number(c.row, c.column), c.value);
        EXPECT_EQ(sheet.Format(c.row, c.column), std::u16string(c.format));
        const STableColumnInfo* info = c.column == 0 ? two : four;
        CStr shown = info->GetCellText(static_cast<size_t>(c.row));
        // The page text is padded to a width, so the blanks are trimmed before the comparison; the
        // sheet's number format has no such padding.
        EXPECT_EQ(shown.Trim().ToUtf8(), c.shown);
    }
}

TEST(ReportTable, OlderRecordsAndPlainFormatEntries) {
    // A version-16 table has no title fields and takes its name as title.
    CReportTableData t;
    t.InsertColumn(0, Utf("A"), nullptr);
    // The older record is made from a current one: write it, set the version back, then cut out
    // the bytes that version 16 did not have.
    CByteWriter w;
    t.WriteBinary(w);
    std::vector<uint8_t> b = w.Take();
    CByteWriter common;
    // The common item header is written by itself just to learn its size, from which the offsets
    // below are counted.
    t.WriteItemHeader(common);
    size_t at = common.Size();
    // The version is the 16-bit number two bytes after the common header, and it is overwritten in
    // place.
    CByteWriter::Encode<uint16_t>(16, b.data() + at + 2);
    // This offset mirrors the order in which WriteBinary puts its fields. A field added or widened
    // before the title moves it, and the cut below would then damage other data.
    size_t titleAt = at + 4 + 4 + 1 + 3 * 51;
    CByteWriter titleBytes;
    t.GetTitle().Write(titleBytes);
    // One byte before the title goes along with the title text itself, hence the added 1 in the
    // end of the range.
    b.erase(b.begin() + static_cast<long>(titleAt),
            b.begin() + static_cast<long>(titleAt + 1 + titleBytes.Size()));
    CReportTableData back;
    CByteReader in(b);
    ASSERT_TRUE(back.ReadBinary(in));
    // Having read to the very end shows that the reader skipped exactly the fields that were cut
    // out; a wrong step would leave bytes over or run short.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.GetTitle(), back.GetName());
    EXPECT_EQ(back.GetColumnCount(), 1u);

    // A plain-format entry carries an upper limit and exponential digits and reads as automatic.
    STableColumnInfo e;
    e.m_numberFormat = STableColumnInfo::kPlain;
    e.m_upperLimit = 1e4;
    e.m_expDigits = 3;
    CByteWriter ew;
    e.Write(ew);
    STableColumnInfo eb;
    CByteReader ein(ew.Bytes());
    ASSERT_TRUE(eb.Read(ein));
    // The two extra fields are there only for some formats, so the writer and the reader must
    // agree on when. Bytes left over here would mean that they do not.
    EXPECT_TRUE(ein.AtEnd());
    EXPECT_EQ(eb.m_numberFormat, STableColumnInfo::kAuto);
    EXPECT_EQ(eb.m_upperLimit, 1e4);
    EXPECT_EQ(eb.m_expDigits, 3);
}

TEST(ReportTable, BindingFindsColumnsByIdAndTitle) {
    CReportModel m;
    CDataSetColumn* a = m.NewColumn();
    a->SetTitle(Utf("A"));
    CReportTableData t;
    t.InsertColumn(0, Utf("e"), a);
    // The entry has no column and thus no stored title; it gets the id 0 by hand, which is the id
    // of the model's first column. So 0 is a real id here and not a mark for none.
    t.InsertColumn(1, Utf("f"), nullptr)->Get()->m_columnId = 0;
    // The entry keeps the title the column had when it was inserted. After the renaming, binding
    // must drop the pointer that was set before, even though the id would still fit.
    a->SetTitle(Utf("renamed"));
    t.BindColumns(&m.GetColumns());
    EXPECT_EQ(t.GetColumn(0)->m_column, nullptr);  // the title no longer matches
    EXPECT_EQ(t.GetColumn(1)->m_column, a);        // no stored title: the id decides
}

TEST(ReportGraph, LegendSwitchesAtNineteenCurves) {
    // Each pair holds the mode that is set and the mode expected after the nineteenth curve: 4
    // stays as it is, while 1, 2 and 5 become 3. Only the first pair names its type; the others
    // take it from there.
    for (auto [mode, expected] : {std::pair{2, 3}, {4, 4}, {1, 3}, {5, 3}}) {
        CReportGraphData g;
        g.SetLegendMode(static_cast<uint8_t>(mode));
        for (int i = 0; i < 18; ++i) g.AddCurve(Utf("c"), nullptr, 0, nullptr, 0);
        // Eighteen curves are still within the limit, so the mode must be unchanged at this point.
        EXPECT_EQ(g.GetLegendMode(), mode);
        g.AddCurve(Utf("c"), nullptr, 0, nullptr, 0);
        EXPECT_EQ(g.GetLegendMode(), expected);
    }
}

TEST(ReportGraph, StyleChangesFollowTheChainWhileItMatches) {
    CRSGraphCurveData c;
    c.SetColor(5);
    auto l = std::make_unique<CRSGraphCurveData>();
    l->SetColor(5);
    // The curve takes ownership of the linked one, and l is empty from here on; it can be reached
    // only through GetLinked.
    c.LinkCurve(std::move(l));
    // A linked curve takes a new colour only while it has the same colour as the curve before the
    // change. Here both have 5, so both become 9.
    c.SetColor(9);
    EXPECT_EQ(c.GetLinked()->m_color, 9);
    c.GetLinked()->SetColor(1);
    // The linked curve now has 1 while this one had 9, so it counts as styled on its own and keeps
    // its 1.
    c.SetColor(2);
    EXPECT_EQ(c.GetLinked()->m_color, 1);
    c.SetFitLine(1, 0);
    c.GetLinked()->SetFitLine(1, 0);
    // Unlike a colour, hiding does not depend on a match: it reaches the linked curve and the fit
    // lines of both.
    c.Hide();
    EXPECT_EQ(c.m_shown, 0);
    EXPECT_EQ(c.GetLinked()->m_shown, 0);
    EXPECT_EQ(c.GetFitLine()->m_shown, 0);
    EXPECT_EQ(c.GetLinked()->GetFitLine()->m_shown, 0);
    // A curve linked to a hidden curve is hidden too.
    c.LinkCurve(std::make_unique<CRSGraphCurveData>());
    EXPECT_EQ(c.GetLinked()->m_shown, 0);
}

// An older curve record: version 3 has four coordinates, a linked flag and a fit-line flag, but
// no style bytes 40-42 and no style byte 20.
TEST(ReportGraph, VersionThreeCurveRecord) {
    // The record is put together by hand, since the writer makes current records. The order and
    // widths of these calls are the layout that Read expects for version 3, so none can be moved
    // or changed alone.
    CByteWriter w;
    w.PutU8(3);
    CStr(u"old").Write(w);
    for (int i = 0; i < 4; ++i) CStr().Write(w);
    w.PutU8(2);
    w.PutU8(1);
    w.PutU8(1);
    w.PutU8(1);
    w.PutI32(0xFF);
    w.PutI32(0);
    w.PutI32(0xFF);
    w.PutI32(-1);
    w.PutU8(4);
    SReportFont().Write(w);
    for (int i = 0; i < 4; ++i) w.PutU8(1);
    // The column ids run 0 to 3 and the bounds 10 to 13, all different, so a reader that slips by
    // one field shows up in the checks below.
    for (int i = 0; i < 4; ++i) w.PutI32(i);
    for (int i = 0; i < 4; ++i) w.PutI32(10 + i);
    w.PutU8(0);
    w.PutU16(0);
    CRSGraphCurveData c;
    // The fields the record lacks are set to 7 first. Read has to give them their defaults, not
    // leave what a reused object held before.
    c.m_styleByte40 = 7;
    c.m_styleByte20 = 7;
    CByteReader in(w.Bytes());
    ASSERT_TRUE(c.Read(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(c.m_styleByte40, 1);
    EXPECT_EQ(c.m_styleNumber42, 1);
    EXPECT_EQ(c.m_styleByte20, 0);
    EXPECT_EQ(c.m_coord[3].columnId, 3);
    // The fifth coordinate is not in a version 3 record and must come out unbound.
    EXPECT_EQ(c.m_coord[4].bound, 0);
    EXPECT_EQ(c.m_graphType, 2);
}

// What the graph window's restore command does with the saved state of an axis.
void RestoreSavedAxisRange(CRSGraphAxisData& a) {
    // The saved options hold just the two autoscale flags, so their indexes are one lower than in
    // m_options. Entry 0, the scale, is left alone, which is why a change between linear and
    // logarithmic survives a restore.
    a.m_storedMin = a.m_currentMin;
    a.m_storedMax = a.m_currentMax;
    a.m_options[1] = a.m_currentOptions[0];
    a.m_options[2] = a.m_currentOptions[1];
}

TEST(ReportGraph, SavedAxisRangeRestoresBothAutoscaleFlagsAndKeepsTheScale) {
    struct Case {
        uint8_t linear, autoMin, autoMax;
    };
    // The flags differ from each other in most cases, so that a restore which swaps them or copies
    // one into both is noticed.
    for (Case c : {Case{1, 0, 1}, Case{1, 1, 0}, Case{0, 1, 0}, Case{0, 0, 1}, Case{1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << int(c.linear) << int(c.autoMin) << int(c.autoMax));
        CReportGraphData g;
        CRSGraphAxisData* a = g.AddAxis(0, 1, Utf("x"));
        a->m_options[0] = c.linear;
        a->m_options[1] = c.autoMin;
        a->m_options[2] = c.autoMax;
        a->m_storedMin = 2.0;
        a->m_storedMax = 8.0;
        // This call copies the stored range and flags into the saved state. It has to come after
        // the values are set and before the zoom, because the restore reads nothing else.
        g.ResetAxisRanges();
        // A zoom fixes both ends; the user also switches the scale.
        a->m_options[0] = static_cast<uint8_t>(!c.linear);
        a->m_options[1] = a->m_options[2] = 0;
        a->m_storedMin = 3.0;
        a->m_storedMax = 4.0;
        RestoreSavedAxisRange(*a);
        EXPECT_EQ(a->m_options[0], !c.linear);
        EXPECT_EQ(a->m_options[1], c.autoMin);
        EXPECT_EQ(a->m_options[2], c.autoMax);
        EXPECT_DOUBLE_EQ(a->m_storedMin, 2.0);
        EXPECT_DOUBLE_EQ(a->m_storedMax, 8.0);
    }
}

TEST(ReportGraph, ReadAxisSavesItsStoredAutoscaleFlags) {
    CRSGraphAxisData written(2, 7);
    written.m_options[0] = 1;
    written.m_options[1] = 0;
    written.m_options[2] = 1;
    written.m_storedMin = -5.0;
    written.m_storedMax = 5.0;
    CByteWriter w;
    written.Write(w);
    // Here nothing calls ResetAxisRanges: Read itself has to fill the saved state from the record,
    // or the restore below would bring back the defaults of a new axis.
    CRSGraphAxisData a;
    CByteReader in(w.Bytes());
    ASSERT_TRUE(a.Read(in));
    // Both flags are turned to the opposite of what was read, so the checks can pass only if the
    // restore brings them back.
    a.m_options[1] = 1;
    a.m_options[2] = 0;
    a.m_storedMin = 0.0;
    RestoreSavedAxisRange(a);
    EXPECT_EQ(a.m_options[0], 1);
    EXPECT_EQ(a.m_options[1], 0);
    EXPECT_EQ(a.m_options[2], 1);
    EXPECT_DOUBLE_EQ(a.m_storedMin, -5.0);
    EXPECT_DOUBLE_EQ(a.m_storedMax, 5.0);
}

TEST(ReportGraph, VersionOneOverlayIsSlopeThenIntercept) {
    CByteWriter w;
    w.PutU8(1);
    // The slope 2 comes first and the intercept 1 second, so at 3 the line gives 2 * 3 + 1 = 7.
    // Read in the other order it would give 1 * 3 + 2 = 5.
    w.PutF64(2.0);
    w.PutF64(1.0);
    w.PutU8(1);
    w.PutI32(0);
    w.PutI32(0);
    w.PutI32(1);
    w.PutI32(2);
    CRSGraphOverlayData o;
    CByteReader in(w.Bytes());
    ASSERT_TRUE(o.Read(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_DOUBLE_EQ(o.m_curve.Evaluate(3.0), 7.0);
    EXPECT_EQ(o.m_kind, CRSGraphOverlayData::kLine);
    w = CByteWriter();
    // Read must report failure for a record that holds just the version byte 4.
    w.PutU8(4);
    CByteReader bad(w.Bytes());
    EXPECT_FALSE(o.Read(bad));
}

TEST(ReportGraph, VersionSixteenGraphHoldsOnlyTheTitleText) {
    CReportGraphData g;
    g.SetTitle(Utf("T"));
    g.SetSubtitle(Utf("S"));
    CByteWriter w;
    g.WriteBinary(w);
    std::vector<uint8_t> b = w.Take();
    CByteWriter common;
    g.WriteItemHeader(common);
    CByteWriter::Encode<uint16_t>(16, b.data() + common.Size() + 2);
    // Remove the subtitle record: it sits right before the 53-byte legend record.
    CByteWriter sub;
    g.GetSubtitleItem()->WriteBinary(sub);
    // The cut is counted from the end of the record, as the parts before the subtitle vary in
    // length. It relies on the legend record being last and 53 bytes long.
    b.erase(b.end() - 53 - static_cast<long>(sub.Size()), b.end() - 53);
    CReportGraphData back;
    CByteReader in(b);
    ASSERT_TRUE(back.ReadBinary(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.GetTitleItem()->GetText(), Utf("T"));
    // The subtitle was "S" when written; without its record the new graph keeps the empty one it
    // was constructed with.
    EXPECT_TRUE(back.GetSubtitleItem()->GetText().IsEmpty());
}

TEST(ReportGraph, XmlAndExportUseTheShorterColumn) {
    CReportModel m;
    CDataSetColumn* x = m.NewColumn();
    CDataSetColumn* y = m.NewColumn();
    CDataSetColumn* x2 = m.NewColumn();
    CDataSetColumn* y2 = m.NewColumn();
    x->SetNumbers({1, 2, 3});
    y->SetNumbers({1, 2, 3, 4, 5});
    x2->SetNumbers({1, 2, 3, 4, 5, 6});
    y2->SetNumbers({1, 2, 3, 4, 5, 6});
    CReportGraphData g;
    g.AddAxis(0, 1, Utf("X axis"));
    // The curve names its axes by number: 1 is the axis added above, while no axis has the number
    // 7. The first data block therefore carries the title "X axis" and the second an empty one.
    g.AddCurve(Utf("a"), x, 1, y, 7);
    pugi::xml_document doc;
    g.WriteXml(doc);
    auto data = doc.child("graph").child("curve").child("curvedata");
    EXPECT_STREQ(data.attribute("axistitle").value(), "X axis");
    // The x column has three values and the y column five, so three points are written and the two
    // y values without a partner are dropped.
    EXPECT_EQ(std::distance(data.children("number").begin(), data.children("number").end()), 3);
    EXPECT_STREQ(data.next_sibling("curvedata").attribute("axistitle").value(), "");

    CReportGraphData g2;
    const double four[] = {1, 2, 3, 4};
    x->SetNumbers(four, 4);
    y->SetNumbers(four, 4);
    g2.AddCurve(Utf("a"), x, 0, y, 0);
    g2.AddCurve(Utf("b"), x2, 0, y2, 0);
    SRecordingSheet sheet;
    int rows = 0, cols = 0;
    g2.ExportCells(sheet, 0, 0, rows, cols);
    // Each curve takes two columns, and the longer curve sets the height: its six values fill rows
    // 5 to 10, and the count of 12 leaves one row after them.
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(cols, 4);
    EXPECT_EQ(sheet.Number(10, 3), 6);
}

// Builds the expected text through the same message table as the code under test, so a change in
// the wording does not break the comparison.
CStr Message(unsigned id, const char* arg) {
    return FormatMessage(id, Utf(arg));
}

TEST(ReportHeader, NewHeaderHoldsElevenEmptyColumns) {
    CReportHeaderData h;
    ASSERT_EQ(h.GetHeaderColumns().GetCount(), 11u);
    // Each node's key has to equal the id of its column, because GetHeaderColumn and the tables
    // look the columns up by id.
    for (const auto& n : h.GetHeaderColumns().Nodes()) {
        EXPECT_EQ(n->Get()->GetKind(), CDataSetColumn::kNone);
        EXPECT_EQ(n->GetKey(), n->Get()->GetId());
    }
    EXPECT_EQ(h.GetTitleItem()->GetText(), Utf("Quorvane"));
    EXPECT_EQ(h.GetLogo()->GetRect(), (SReportRect{325, 25, 525, 50}));
    EXPECT_EQ(h.GetIdentificationTable()->GetTableFlags() & 0x0F, 0);
    EXPECT_EQ(h.GetInfoTable()->GetColumn(2)->m_width, 135);
}

TEST(ReportHeader, IdentificationLine) {
    CReportHeaderData h;
    // Empty parts are left out, and each part that is there is followed by two blanks, all joined
    // into one text.
    h.SetIdentificationLine(CStr(), Utf("one"), CStr(), Utf("three"));
    const auto& t = h.GetHeaderColumn(0xFF0002)->GetTexts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], Message(kMsgIdentText, "one") + u"  " + Utf("three") + u"  ");
    // A name in the first argument becomes a text of its own before the joined line. The size of 2
    // also shows that a second call replaces the earlier content and does not add to it.
    h.SetIdentificationLine(Utf("Name"), Utf("x"), CStr(), CStr());
    EXPECT_EQ(h.GetHeaderColumn(0xFF0002)->GetTexts()[0], Utf("Name"));
    EXPECT_EQ(h.GetHeaderColumn(0xFF0002)->GetTexts().size(), 2u);
}

TEST(ReportHeader, InfoPairsNotesAndPreparationColumns) {
    CReportHeaderData h;
    // The pairs go to the left and right half in turn: of five, the left labels get three and the
    // right two. The row count of 2 counts only rows with both halves filled.
    for (int i = 0; i < 5; ++i) h.AddInfoPair(Utf("l"), Utf("v"));
    EXPECT_EQ(h.GetInfoRows(), 2u);
    EXPECT_EQ(h.GetHeaderColumn(0xFF0007)->GetTexts().size(), 3u);
    EXPECT_EQ(h.GetHeaderColumn(0xFF0009)->GetTexts().size(), 2u);
    // This makes 21 pairs in all. Ten full rows is the limit, so the last one is dropped and the
    // left labels stay at ten.
    for (int i = 5; i < 21; ++i) h.AddInfoPair(Utf("l"), Utf("v"));
    EXPECT_EQ(h.GetInfoRows(), 10u);
    EXPECT_EQ(h.GetHeaderColumn(0xFF0007)->GetTexts().size(), 10u);

    // Seven note lines are kept and the eighth is dropped without an error.
    for (int i = 0; i < 8; ++i) h.AddNoteLine(Utf("n"));
    EXPECT_EQ(h.GetHeaderColumn(0xFF000B)->GetTexts().size(), 7u);

    h.SetPrepColumnCount(3);
    ASSERT_EQ(h.GetPrepTable()->GetColumnCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.GetPrepTable()->GetColumn(i)->m_width, 233);
        EXPECT_EQ(h.GetPrepTable()->GetColumn(i)->m_title.ToUtf8(),
                  "TablePrepCol" + std::to_string(i));
    }
}

TEST(ReportHeader, LogoSizeAndMovingMovesChildren) {
    CReportHeaderData h;
    // The height comes before the width. 2 in wide gives 200 hundredths around 425, so 325 to 525,
    // and 0.5 in high gives 25 to 75.
    h.SetLogoSize(0.5, 2);
    EXPECT_EQ(h.GetLogo()->GetRect(), (SReportRect{325, 25, 525, 75}));
    std::vector<SReportRect> before;
    for (auto* c : h.GetChildren()) before.push_back(c->GetRect());
    // The children move by the same distance as the header, 10 to the right and 5 down, and are
    // not placed at the new position themselves. The comparison by index needs GetChildren to keep
    // its order.
    h.MoveTo(85, 30, true);
    auto children = h.GetChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->GetRect().left, before[i].left + 10);
        EXPECT_EQ(children[i]->GetRect().top, before[i].top + 5);
    }
    h.SetSize(500, 40, true);
    for (auto* c : h.GetChildren()) EXPECT_EQ(c->GetRect().Width(), 500);
}

// Whoever gives the sizes (report options, a user report's stored state, a dialog), the logo
// stays within the sizes the editors take: 0.1 to 7.5 in, 0.25 in high and 2 in wide when a size
// is no number or not positive. Expected rectangles by hand: centred on 425, top at 25, in
// hundredths of an inch.
TEST(ReportHeader, LogoSizesAreSettledWhateverGivesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Too large a finite size is cut to the limit, but an infinite one counts as no number and
    // gives the default. For 7.5 in the rectangle is 425 - 375 = 50 to 800 across and 25 to 775
    // down.
    const struct {
        double height, width;
        SReportRect logo;
    } cases[] = {
        {1.0, 3.0, {275, 25, 575, 125}},     // within the range: as given
        {1e300, 1e300, {50, 25, 800, 775}},  // 7.5 in each
        {50, 50, {50, 25, 800, 775}},       {inf, -inf, {325, 25, 525, 50}},  // the defaults
        {nan, nan, {325, 25, 525, 50}},     {0, -1, {325, 25, 525, 50}},
        {0.01, 0.02, {420, 25, 430, 35}},  // 0.1 in each
    };
    for (const auto& c : cases) {
        CReportHeaderData h;
        h.SetLogoSize(c.height, c.width);
        EXPECT_EQ(h.GetLogo()->GetRect(), c.logo) << c.height << " x " << c.width;
    }
}

TEST(ReportHeader, VersionSixteenRecordKeepsNewerChildrenAsConstructed) {
    CReportHeaderData h;
    h.AddNoteLine(Utf("note"));
    h.SetRemark(Utf("r"));
    CByteWriter w;
    h.WriteBinary(w);
    std::vector<uint8_t> b = w.Take();
    CByteWriter common;
    h.WriteItemHeader(common);
    size_t at = common.Size();
    CByteWriter::Encode<uint16_t>(16, b.data() + at + 2);
    // These two bytes are not part of a version 16 record, so they go along with the tables below.
    b.erase(b.begin() + static_cast<long>(at + 8), b.begin() + static_cast<long>(at + 10));
    // Only the size of this buffer matters: the three newer children are the last parts of the
    // record, so shortening it by their length removes them.
    CByteWriter tail;
    h.GetNotesTable()->WriteBinary(tail);
    h.GetRemark()->WriteBinary(tail);
    h.GetPrepTable()->WriteBinary(tail);
    b.resize(b.size() - tail.Size());
    CReportHeaderData back;
    CByteReader in(b);
    ASSERT_TRUE(back.ReadBinary(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(back.GetRemark()->GetText().IsEmpty());
    // The note survives although the notes table was cut off, because the table only refers to the
    // column, and the header columns are stored earlier in the record.
    EXPECT_EQ(back.GetNotesTable()->GetColumn(0)->GetRowCount(), 1u);  // the column was stored
    // A version outside 16-19 stops after the version.
    CByteWriter::Encode<uint16_t>(20, b.data() + at + 2);
    CReportHeaderData other;
    other.m_showTitle = true;
    CByteReader in2(b);
    // An unknown version is not an error here: the read succeeds and leaves the position right
    // behind the version, so the caller has to deal with the rest of the record.
    EXPECT_TRUE(other.ReadBinary(in2));
    EXPECT_EQ(in2.Pos(), at + 4);
}

TEST(ReportXml, ModelEnvelope) {
    CReportModel model;
    BuildFullModel(model);
    pugi::xml_document doc;
    model.WriteXml(doc);
    pugi::xml_node m = doc.child("reportmodel");
    EXPECT_EQ(std::string(m.child("title").text().get()), "Sample 1 \xc2\xb5");
    pugi::xml_node s = m.child("reporttype");
    EXPECT_STREQ(s.attribute("name").value(), "Isotherm Linear Plot");
    // The names are gathered in document order, so the comparison fixes the order of the items as
    // well as their kinds.
    std::vector<std::string> kinds;
    for (auto c : s.children()) kinds.push_back(c.name());
    EXPECT_EQ(kinds, (std::vector<std::string>{"header", "text", "table", "graph", "image"}));
    std::vector<std::string> headerKinds;
    for (auto c : s.child("header").children()) headerKinds.push_back(c.name());
    EXPECT_EQ(headerKinds, (std::vector<std::string>{"image", "text", "table", "table", "table",
                                                     "text", "table", "table"}));
    EXPECT_STREQ(s.child("image").attribute("type").value(), "bitmapdata");
    // Curve and its linked curve are siblings.
    EXPECT_EQ(std::distance(s.child("graph").children("curve").begin(),
                            s.child("graph").children("curve").end()),
              2);
}

TEST(ReportSection, ExportCellsStacksItems) {
    CReportModel model;
    CReportTypeData* s = model.AddReportType(Utf("s"));
    auto* t2 = s->AddText();
    t2->SetText(Utf("second"));
    // The item added first lies lower on the page, with its top at 100 against 10. The export must
    // go by position and not by the order of adding, so "first" gets row 0.
    t2->SetRect({0, 100, 10, 110}, false);
    auto* t1 = s->AddText();
    t1->SetText(Utf("first"));
    t1->SetRect({0, 10, 10, 20}, false);
    SRecordingSheet sheet;
    int rows = 0, cols = 0;
    s->ExportCells(sheet, rows, cols);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(sheet.Text(0, 0), u"first");
    EXPECT_EQ(sheet.Text(1, 0), u"second");
}

}  // namespace
