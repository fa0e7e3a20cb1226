// The spreadsheet export's files as another program reads them: every file here is written by our
// workbook and read back by xlrd, which shares no code with it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <limits>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/viewer/report_export.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/tests/viewer_test_support.h"
#include "desktop/viewer/tests/xls_readback.h"
#include "desktop/viewer/xls_workbook.h"

namespace {

class CXlsWarnings : public CMessageSink {
public:
    int32_t ShowMessage(const CStr& text, int32_t, void*, bool) override {
        shown.push_back(text.ToQString());
        return 0;
    }
    std::vector<QString> shown;
};

// What the report items hand the sheet, as they hand it.
class CXlsRecordingSheet : public CReportSheet {
public:
    void SetCellText(int row, int column, const CStr& text) override {
        cells[{row, column}] = text.ToQString();
    }
    void SetCellNumber(int row, int column, double value) override { cells[{row, column}] = value; }
    std::map<std::pair<int, int>, std::variant<double, QString>> cells;
};

uint64_t DoubleBits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

class XlsWorkbookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ViewerTestApp();
        ASSERT_TRUE(dir.isValid());
        saved = GetProgramFilePath();
        SetProgramFilePath(CStr::FromQString(dir.filePath("6573")));
        SetMessageSink(warnings);
        CLogMessage::OpenLog();
        warnings->shown.clear();
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(saved);
    }
    // Saves the workbook and reads it back; a failed read or any complaint of the reader fails
    // the test.
    SXlsReadBack SaveAndRead(const CXlsWorkbook& book, const char* name, bool summary = false) {
        const std::vector<uint8_t> bytes = book.Save();
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        f.close();
        return CheckedRead(path, summary);
    }
    SXlsReadBack CheckedRead(const QString& path, bool summary = false) {
        SXlsReadBack back = ReadXlsBack(path, summary);
        EXPECT_TRUE(back.error.isEmpty()) << back.error.toStdString();
        EXPECT_TRUE(back.warnings.isEmpty()) << back.warnings.toStdString();
        EXPECT_EQ(back.sheets, QStringList{"Sheet1"});
        EXPECT_LE(back.largestRecord, 8224) << "a record past the format's limit";
        EXPECT_GE(back.streamSize, 4096) << "a stream this short belongs in the mini stream";
        EXPECT_EQ(QFileInfo(path).size() % 512, 0) << "the file is whole sectors";
        return back;
    }

    QTemporaryDir dir;
    CStr saved;
    std::shared_ptr<CXlsWarnings> warnings = std::make_shared<CXlsWarnings>();
};

TEST_F(XlsWorkbookTest, NumbersReadBackBitForBit) {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.1,
                             -123456.789,
                             3.141592653589793,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::max(),
                             6.02214076e23,
                             77.35};
    CXlsWorkbook book;
    int row = 0;
    for (double v : values) EXPECT_TRUE(book.SetNumber(row++, 2, v));
    // No number in the file stands for these: their cells are left empty, the others intact.
    EXPECT_TRUE(book.SetNumber(row, 2, std::nan("")));
    EXPECT_TRUE(book.SetNumber(row + 1, 2, -std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(book.SetNumber(row + 2, 2, 42.0));

    const SXlsReadBack back = SaveAndRead(book, "numbers.xls");
    row = 0;
    for (double v : values) {
        auto it = back.cells.find({row, 2});
        ASSERT_NE(it, back.cells.end()) << "no cell for " << v;
        ASSERT_TRUE(std::holds_alternative<double>(it->second)) << v;
        EXPECT_EQ(DoubleBits(std::get<double>(it->second)), DoubleBits(v))
            << "row " << row << ": " << v;
        ++row;
    }
    EXPECT_EQ(back.Text(row, 2), "");
    EXPECT_EQ(back.Text(row + 1, 2), "");
    EXPECT_EQ(back.Text(row + 2, 2), "42");
    EXPECT_EQ(back.cells.size(), std::size(values) + 1);
    EXPECT_EQ(back.dimensions, (QJsonArray{0, row + 3, 2, 3}));
}

// A number shown with a table's decimals keeps every digit: the reader gets the number bit for
// bit and the format that shows it as the table does.
TEST_F(XlsWorkbookTest, NumbersKeepEveryDigitUnderTheFormatTheyAreShownWith) {
    struct SCase {
        double value;
        const char16_t* format;
        const char* read;
    };
    const SCase cases[] = {
        {0.00345, u"0.00", "0.00"},
        {1.23456789, u"0.00", "0.00"},
        {1.23456789, u"0.0000", "0.0000"},
        {123456.789, u"0.000E+00", "0.000E+00"},
        {42.0, u"", "General"},
        {7.5, u"0", "0"},
    };
    CXlsWorkbook book;
    int row = 0;
    for (const SCase& c : cases) EXPECT_TRUE(book.SetNumber(row++, 1, c.value, c.format));
    book.SetText(row, 1, u"text");
    EXPECT_EQ(book.CellFormat(1, 1), u"0.00");
    EXPECT_EQ(book.CellFormat(row, 1), u"");

    const std::vector<uint8_t> bytes = book.Save();
    const QString path = dir.filePath("formats.xls");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    f.close();
    const SXlsReadBack back = ReadXlsBack(path, false, true);
    ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
    EXPECT_TRUE(back.warnings.isEmpty()) << back.warnings.toStdString();
    row = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(row);
        auto it = back.cells.find({row, 1});
        ASSERT_NE(it, back.cells.end());
        ASSERT_TRUE(std::holds_alternative<double>(it->second));
        EXPECT_EQ(DoubleBits(std::get<double>(it->second)), DoubleBits(c.value));
        EXPECT_EQ(back.formats.at({row, 1}).toStdString(), c.read);
        ++row;
    }
    EXPECT_TRUE(back.HasText(row, 1, QStringLiteral("text")));
}

TEST_F(XlsWorkbookTest, TextsKeepEveryCharacter) {
    const QString longText(40000, QLatin1Char('x'));
    // A cut that would fall between the halves of a character outside the basic plane falls
    // before it.
    const QString cutAtPair = QString(32766, QLatin1Char('a')) + QString::fromUtf8("😀b");
    struct SCase {
        QString text;
        QString expected;
    } cases[] = {
        {QString::fromUtf8("Temperature (°C)"), {}},
        {QString::fromUtf8("Surface area (m²/g)"), {}},
        {QString::fromUtf8("Pore width (µm)"), {}},
        {QString::fromUtf8("αβγ δ Ω, σ = 0.162 nm²"), {}},
        {QString::fromUtf8("𝛼 outside the basic plane"), {}},
        {QStringLiteral("tab\tand\r\nline"), {}},
        {QString(), {}},
        {longText, QString(32767, QLatin1Char('x'))},
        {cutAtPair, QString(32766, QLatin1Char('a'))},
    };
    CXlsWorkbook book;
    int row = 0;
    for (const SCase& c : cases) EXPECT_TRUE(book.SetText(row++, 0, c.text.toStdU16String()));
    // The same text in two cells is stored once.
    EXPECT_TRUE(book.SetText(0, 1, cases[0].text.toStdU16String()));

    const SXlsReadBack back = SaveAndRead(book, "texts.xls");
    row = 0;
    for (const SCase& c : cases) {
        const QString expected = c.expected.isNull() ? c.text : c.expected;
        EXPECT_TRUE(back.HasText(row, 0, expected))
            << "row " << row << ": " << back.Text(row, 0).left(60).toStdString() << " (length "
            << back.Text(row, 0).size() << ")";
        ++row;
    }
    EXPECT_TRUE(back.HasText(0, 1, cases[0].text));
    EXPECT_EQ(back.sstTotal, static_cast<qint64>(std::size(cases)) + 1);
    EXPECT_EQ(back.sstUnique, static_cast<qint64>(std::size(cases)));
}

TEST_F(XlsWorkbookTest, AnEmptySheetIsAWholeWorkbook) {
    const SXlsReadBack back = SaveAndRead(CXlsWorkbook(), "empty.xls");
    EXPECT_EQ(back.nrows, 0);
    EXPECT_TRUE(back.cells.empty());
    EXPECT_EQ(back.dimensions, (QJsonArray{0, 0, 0, 0}));
    EXPECT_EQ(back.sstUnique, 0);
}

TEST_F(XlsWorkbookTest, AStringTableLongerThanOneRecordGoesOnInContinueRecords) {
    // Lengths from 0 to 40 characters put the record boundaries at every place of a string:
    // before its count, inside its characters, right after them. Greek letters make a character
    // parted by a boundary show.
    std::vector<QString> texts;
    for (int i = 0; i < 3000; ++i)
        texts.push_back(
            QStringLiteral("%1:").arg(i) +
            QString::fromUtf8("λμνξοπρστυφχψω ABCDEFGHIJKLMNOPQRSTUVWXYZ").left(i % 41));
    texts.push_back(QString::fromUtf8("Ω").repeated(20000));  // parted twice
    CXlsWorkbook book;
    for (size_t i = 0; i < texts.size(); ++i) {
        book.SetText(static_cast<int>(i), 0, texts[i].toStdU16String());
        book.SetText(static_cast<int>(i), 1, texts[i].toStdU16String());
    }

    const SXlsReadBack back = SaveAndRead(book, "strings.xls");
    EXPECT_GE(back.continueRecords, 10);
    EXPECT_EQ(back.sstUnique, static_cast<qint64>(texts.size()));
    EXPECT_EQ(back.sstTotal, static_cast<qint64>(2 * texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        const int r = static_cast<int>(i);
        ASSERT_TRUE(back.HasText(r, 0, texts[i]) && back.HasText(r, 1, texts[i]))
            << "row " << r << ": " << back.Text(r, 0).left(60).toStdString();
    }
}

TEST_F(XlsWorkbookTest, ThreeThousandRowsOfNumbersAndTexts) {
    CXlsWorkbook book;
    for (int r = 0; r < 3000; ++r) {
        for (int c = 0; c < 4; ++c) book.SetNumber(r, c, r * 10 + c + 0.25);
        book.SetText(r, 4, QStringLiteral("row %1").arg(r).toStdU16String());
    }
    const SXlsReadBack back = SaveAndRead(book, "rows.xls");
    EXPECT_EQ(back.dimensions, (QJsonArray{0, 3000, 0, 5}));
    EXPECT_EQ(back.nrows, 3000);
    EXPECT_EQ(back.ncols, 5);
    for (int r = 0; r < 3000; ++r) {
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(back.Text(r, c), QString::number(r * 10 + c + 0.25, 'g', 17))
                << r << "," << c;
        ASSERT_TRUE(back.HasText(r, 4, QStringLiteral("row %1").arg(r))) << r;
    }
}

TEST_F(XlsWorkbookTest, EveryRowOfTheSheetNeedsMoreAllocationTableThanTheHeaderLists) {
    // 524,288 numbers make a stream of 9 MB: more sectors than the 109 allocation-table sectors
    // that the header lists can map, so the table's further sectors are listed in a sector of
    // their own.
    CXlsWorkbook book;
    for (int r = 0; r <= CXlsWorkbook::kMaxRow; ++r)
        for (int c = 0; c < 8; ++c) book.SetNumber(r, c, r + c / 8.0);
    EXPECT_FALSE(book.SetNumber(CXlsWorkbook::kMaxRow + 1, 0, 1.0));
    EXPECT_FALSE(book.SetNumber(0, CXlsWorkbook::kMaxColumn + 1, 1.0));
    EXPECT_FALSE(book.SetText(-1, 0, u"x"));

    const SXlsReadBack back = SaveAndRead(book, "tall.xls", true);
    EXPECT_GT(back.streamSize, 109 * 128 * 512);
    EXPECT_EQ(back.nrows, 65536);
    EXPECT_EQ(back.numberCount, 524288);
    // Each row adds 8r + (0 + 1 + ... + 7) / 8: 8 * 65535 * 65536 / 2 + 65536 * 3.5 =
    // 17179607040 + 229376, all sums exact in a double.
    EXPECT_EQ(back.numberSum, 17179836416.0);
    EXPECT_EQ(back.Text(65535, 7), "65535.875");
    EXPECT_EQ(back.Text(0, 1), "0.125");
}

// A value measured in single precision and widened to double goes into the sheet as the shortest
// decimal of that single-precision value (7.637826, not 7.637825965881348); a value computed in
// double keeps every digit.
TEST_F(XlsWorkbookTest, AWidenedSinglePrecisionValueLosesTheDigitsItNeverHad) {
    const QString path = dir.filePath(QStringLiteral("widened.xls"));
    CSpreadsheetWriter writer(path);
    writer.SetCellNumber(0, 0, static_cast<double>(7.637826f));
    writer.SetCellNumber(1, 0, 7.637825965881349);
    writer.SetCellNumber(2, 0, static_cast<double>(0.25f));
    ASSERT_TRUE(writer.Finish());
    const SXlsReadBack back = CheckedRead(path);
    EXPECT_EQ(back.Text(0, 0), QString::number(7.637826, 'g', 17));
    EXPECT_EQ(back.Text(1, 0), QString::number(7.637825965881349, 'g', 17));
    EXPECT_EQ(back.Text(2, 0), "0.25");
}

TEST_F(XlsWorkbookTest, CellsPastTheLimitsWarnAndTheWarningStandsBelowTheData) {
    struct SCase {
        const char* what;
        int row, columns;
        int noteRow;  // where the warning stands in column 0; -1 for nowhere
    } cases[] = {
        {"300 columns", 4, 300, 6},
        {"a row past the last", 70000, 1, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        warnings->shown.clear();
        const QString path = dir.filePath(QStringLiteral("limits.xls"));
        CSpreadsheetWriter writer(path);
        writer.SetCellText(0, 0, CStr(u"first"));
        for (int k = 0; k < c.columns; ++k) writer.SetCellNumber(c.row, k, k);
        QString warning;
        ASSERT_TRUE(writer.Finish(&warning));
        ASSERT_EQ(warnings->shown.size(), 1u);
        EXPECT_EQ(warnings->shown[0], warning);
        EXPECT_TRUE(warning.contains("65535") && warning.contains("255")) << warning.toStdString();

        const SXlsReadBack back = CheckedRead(path);
        EXPECT_TRUE(back.HasText(0, 0, "first"));
        if (c.noteRow >= 0) {
            EXPECT_TRUE(back.HasText(c.noteRow, 0, warning))
                << back.Text(c.noteRow, 0).toStdString();
            EXPECT_EQ(back.Text(c.row, 255), "255");
            EXPECT_EQ(back.ncols, 256);
            EXPECT_EQ(back.cells.size(), 258u);
        } else {
            EXPECT_EQ(back.cells.size(), 1u) << "nothing past the last row, and no note";
        }
    }
}

TEST_F(XlsWorkbookTest, AFileThatCannotBeWrittenIsReported) {
    CSpreadsheetWriter writer(dir.filePath("no such folder/report.xls"));
    writer.SetCellNumber(0, 0, 1);
    EXPECT_FALSE(writer.Finish());
}

TEST_F(XlsWorkbookTest, ExportedSectionsStandSideBySideInTheFile) {
    auto model = std::make_shared<CReportModel>();
    CReportTypeData* a = AddTableSection(*model, u"A", 3, 10);
    CReportTypeData* b = AddTableSection(*model, u"B", 2, 14);
    CXlsRecordingSheet cellsA, cellsB;
    int ra = 0, ca = 0, rb = 0, cb = 0;
    a->ExportCells(cellsA, ra, ca);
    b->ExportCells(cellsB, rb, cb);
    ASSERT_GT(rb, ra);

    CReportFrame frame;
    ASSERT_TRUE(frame.OpenReport(nullptr, model, true));
    const QString path = dir.filePath("sections.xls");
    // A name no section has is passed over.
    ASSERT_TRUE(frame.View()->ExportSpreadsheet(path, {CStr(u"A"), CStr(u"None"), CStr(u"B")}));

    const SXlsReadBack back = CheckedRead(path);
    EXPECT_TRUE(warnings->shown.empty());
    EXPECT_EQ(back.nrows, rb);
    // A's columns, the separator (right after the widest of A's items), B's columns.
    for (int r = 0; r < rb; ++r) EXPECT_TRUE(back.HasText(r, ca, "|")) << "row " << r;
    EXPECT_EQ(back.Text(rb, ca), "");
    const auto expectAt = [&](const CXlsRecordingSheet& sheet, int columnOffset) {
        for (const auto& [at, value] : sheet.cells) {
            auto it = back.cells.find({at.first, at.second + columnOffset});
            ASSERT_NE(it, back.cells.end()) << at.first << "," << at.second + columnOffset;
            EXPECT_TRUE(it->second == value) << at.first << "," << at.second + columnOffset;
        }
    };
    expectAt(cellsA, 0);
    expectAt(cellsB, ca + 1);
    EXPECT_EQ(back.cells.size(), cellsA.cells.size() + cellsB.cells.size() + rb);
}

// A report wider than the format's 256 columns (a full mesoporous report needs some 390):
// the sections that would reach past the last column start a band below, and every cell of
// every section is in the file, with no warning.
TEST_F(XlsWorkbookTest, SectionsPastTheLastColumnStartABandBelowAndAllAreKept) {
    auto model = std::make_shared<CReportModel>();
    const struct {
        const char16_t* name;
        int columns, rows;
    } shapes[] = {{u"A", 100, 10}, {u"B", 100, 14}, {u"C", 100, 5}, {u"D", 30, 20}};
    std::vector<CXlsRecordingSheet> alone(std::size(shapes));
    std::vector<int> rows(std::size(shapes)), columns(std::size(shapes));
    std::vector<CStr> names;
    for (size_t i = 0; i < std::size(shapes); ++i) {
        CReportTypeData* s =
            AddTableSection(*model, shapes[i].name, shapes[i].columns, shapes[i].rows);
        s->ExportCells(alone[i], rows[i], columns[i]);
        names.emplace_back(shapes[i].name);
    }
    // A and B fit side by side; C would end past column 255; D fits beside C.
    ASSERT_LE(columns[0] + 1 + columns[1], 256);
    ASSERT_GT(columns[0] + 1 + columns[1] + 1 + columns[2], 256);
    ASSERT_LE(columns[2] + 1 + columns[3], 256);

    CReportFrame frame;
    ASSERT_TRUE(frame.OpenReport(nullptr, model, true));
    const QString path = dir.filePath("wide report.xls");
    ASSERT_TRUE(frame.View()->ExportSpreadsheet(path, names));
    EXPECT_TRUE(warnings->shown.empty()) << warnings->shown.front().toStdString();

    const SXlsReadBack back = CheckedRead(path);
    const int secondBand = std::max(rows[0], rows[1]) + 1;
    const std::pair<int, int> origins[] = {
        {0, 0}, {0, columns[0] + 1}, {secondBand, 0}, {secondBand, columns[2] + 1}};
    size_t expected = 0;
    for (size_t i = 0; i < std::size(shapes); ++i) {
        SCOPED_TRACE(QString::fromUtf16(shapes[i].name).toStdString());
        for (const auto& [at, value] : alone[i].cells) {
            const std::pair<int, int> cell{at.first + origins[i].first,
                                           at.second + origins[i].second};
            auto it = back.cells.find(cell);
            ASSERT_NE(it, back.cells.end()) << cell.first << "," << cell.second;
            EXPECT_TRUE(it->second == value) << cell.first << "," << cell.second;
        }
        expected += alone[i].cells.size();
    }
    // The separator columns, each down to the longer of its two sections, and the empty row
    // between the bands.
    for (int r = 0; r < rows[1]; ++r) EXPECT_TRUE(back.HasText(r, columns[0], "|")) << r;
    for (int r = 0; r < rows[3]; ++r)
        EXPECT_TRUE(back.HasText(secondBand + r, columns[2], "|")) << r;
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(back.cells.count({secondBand - 1, c}), 0u) << "column " << c;
    EXPECT_EQ(back.cells.size(), expected + rows[1] + rows[3]);
    EXPECT_LE(back.ncols, 256);
}

}  // namespace
