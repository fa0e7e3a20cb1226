// The alpha-S options form: the ".ALS" standard table read and written (with its damaged and
// overlong cases), and the grid's row commands and cell checks on the report's own table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/editors/surface_area/alpha_s_editor.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

namespace {

// Makes the QApplication once and registers the form's template, which the editor tests need
// before they build an editor. The static arguments must last as long as the application object
// that refers to them.
void AlsEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterAlphaSEditorTemplates();
}

// Turns the points into pairs, which compare with == and are printed by the test framework when a
// list differs.
std::vector<std::pair<double, double>> AlsPoints(const std::vector<CMMPoint>& points) {
    std::vector<std::pair<double, double>> out;
    out.reserve(points.size());
    for (const CMMPoint& p : points) out.emplace_back(p.m_x, p.m_y);
    return out;
}

using AlsList = std::vector<std::pair<double, double>>;

}  // namespace

TEST(AlphaSFile, ReadsTheAreaAndThePoints) {
    struct SCase {
        const char* what;
        std::string bytes;
        double area;
        AlsList points;
        bool rejected;
    };
    // A table is rejected when the first line after any area line holds no point, yet an area
    // already read is kept, as 6.5 is with the blank line. Once one point has been read, a bad
    // line is only skipped. In the overlong case the spaces and "0.1", tab, "0.4" make one line of
    // 1,007 characters; the good line after it is not read, and the table still does not count as
    // rejected.
    const SCase cases[] = {
        {"area line",
         "Area=6.5\r\n0.05\t0.3\r\n0.1\t0.45\r\n",
         6.5,
         {{0.05, 0.3}, {0.1, 0.45}},
         false},
        {"no area line", "0.05\t0.3\n0.1\t0.45\n", 0, {{0.05, 0.3}, {0.1, 0.45}}, false},
        {"blanks and commas",
         "Area=125.4 m2/g\n  0.05, 0.3\n0.1 0.45 extra\n",
         125.4,
         {{0.05, 0.3}, {0.1, 0.45}},
         false},
        {"unreadable area", "Area=lots\n0.05\t0.3\n", 0, {{0.05, 0.3}}, false},
        {"first line blank", "Area=6.5\n\n0.05\t0.3\n", 6.5, {}, true},
        {"first line text", "standard table\n0.05\t0.3\n", 0, {}, true},
        // After a valid point, a pressure of 1.0 or an alpha-s of 0 is skipped.
        {"out of range skipped",
         "0.05\t0.3\n1.0\t0.5\n0.2\t0\n0.3\t0.9\n",
         0,
         {{0.05, 0.3}, {0.3, 0.9}},
         false},
        // A line longer than 999 characters ends the reading.
        {"overlong line",
         "0.05\t0.3\n" + std::string(1000, ' ') + "0.1\t0.4\n0.2\t0.5\n",
         0,
         {{0.05, 0.3}},
         false},
        {"empty file", "", 0, {}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SAlphaSFile f = ParseAlphaSTable(c.bytes);
        EXPECT_DOUBLE_EQ(f.area, c.area);
        EXPECT_EQ(AlsPoints(f.points), c.points);
        EXPECT_EQ(f.rejected, c.rejected);
    }
}

TEST(AlphaSFile, AFullTableStopsAtTenThousandPoints) {
    std::string bytes;
    // Adding 100000 keeps six digits after the point, so pressures rise evenly from 0.100001 to
    // 0.110005; without it, 1 and 10 would both give 0.1. The alpha-s values run from 1 to 900 and
    // start over, so row 899 has 900 and row 900 has 1: the reader takes values that fall.
    for (int i = 1; i <= 10005; ++i)
        bytes += "0." + std::to_string(100000 + i) + "\t" + std::to_string(i % 900 + 1) + "\n";
    const SAlphaSFile f = ParseAlphaSTable(bytes);
    // The points up to the limit are kept even though the table is flagged as rejected.
    EXPECT_EQ(f.points.size(), kAlphaSMaxPoints);
    EXPECT_TRUE(f.rejected);
}

TEST(AlphaSFile, AWrittenTableReadsBackTheSame) {
    const std::vector<CMMPoint> points = {{0.05, 0.3}, {0.1, 0.45}, {0.123456789, 1.5}};
    const std::string text = FormatAlphaSTable(6.5, points);
    // Fixes the written form: the area line first, a tab between the values, a carriage return and
    // line feed after each line, and no padding zeros.
    EXPECT_EQ(text, "Area=6.5\r\n0.05\t0.3\r\n0.1\t0.45\r\n0.123456789\t1.5\r\n");
    // Every value keeps the digits that read back the same: a pressure just below 1 stays below
    // it (at six digits it was written "1" and dropped), the others lose nothing.
    const std::vector<CMMPoint> fine = {
        {1e-9, 1e-4}, {0.1234567890123, 0.98765432101}, {0.9999996, 999.9999999}};
    const double area = 1234.56789012345;
    const SAlphaSFile back = ParseAlphaSTable(FormatAlphaSTable(area, fine));
    // Compared exactly, because EXPECT_DOUBLE_EQ would let a difference in the last few bits pass.
    EXPECT_EQ(back.area, area);
    // Stops the test on a lost row, before the loop would index past the end.
    ASSERT_EQ(back.points.size(), fine.size());
    for (size_t i = 0; i < fine.size(); ++i) {
        EXPECT_EQ(back.points[i].m_x, fine[i].m_x) << i;
        EXPECT_EQ(back.points[i].m_y, fine[i].m_y) << i;
    }
    EXPECT_FALSE(back.rejected);
}

TEST(AlphaSEditor, TheGridRowsFollowTheirRules) {
    AlsEditorApp();
    CAlphaSReportType type;
    type.reference = {{0.1, 0.5}, {0.2, 0.7}};
    CAlphaSEditor ed(CAlphaSReportType::kEditorTemplate, nullptr, type);
    CAlphaSTable* grid = ed.Grid();
    ASSERT_NE(grid, nullptr);
    // A new last row repeats the last step: 0.2 + (0.2 - 0.1) = 0.3 and 0.7 + (0.7 - 0.5) = 0.9.
    ASSERT_TRUE(grid->AppendRow());
    EXPECT_NEAR(type.reference.back().m_x, 0.3, 1e-12);
    EXPECT_NEAR(type.reference.back().m_y, 0.9, 1e-12);
    // A row put between two others takes their midpoint: (0.1 + 0.2) / 2 = 0.15 and (0.5 + 0.7) /
    // 2 = 0.6.
    ASSERT_TRUE(grid->InsertRow(1));
    EXPECT_NEAR(type.reference[1].m_x, 0.15, 1e-12);
    EXPECT_NEAR(type.reference[1].m_y, 0.6, 1e-12);
    // Before the first row the new one gets half its values, 0.1 / 2 and 0.5 / 2. The tolerance is
    // tight enough to tell this from a midpoint with the starting point, which would give an
    // alpha-s of 0.25005.
    ASSERT_TRUE(grid->InsertRow(0));
    EXPECT_NEAR(type.reference[0].m_x, 0.05, 1e-12);
    EXPECT_NEAR(type.reference[0].m_y, 0.25, 1e-12);
    grid->Clear();
    ASSERT_EQ(type.reference.size(), 1u) << "an empty table shows its starting point";
    EXPECT_DOUBLE_EQ(type.reference[0].m_x, 1e-9);
    EXPECT_DOUBLE_EQ(type.reference[0].m_y, 1e-4);
    // Half of the starting point would lie below the lowest values the table begins with.
    EXPECT_FALSE(grid->InsertRow(0)) << "nothing fits before the starting point";
    // With one row there is no step to repeat, so the values are doubled: 1e-9 becomes 2e-9.
    ASSERT_TRUE(grid->AppendRow());
    EXPECT_DOUBLE_EQ(type.reference[1].m_x, 2e-9) << "one row: twice the last";

    // Cells: rows (0.1, 0.5), (0.2, 0.7), (0.3, 0.9).
    type.reference = {{0.1, 0.5}, {0.2, 0.7}, {0.3, 0.9}};
    // The report's table was replaced behind the grid's back, so the grid has to load its rows
    // again before cells are checked.
    grid->LoadRows();
    // The arguments are row, column and text, with column 0 the pressure and column 1 the alpha-s.
    // The text is only judged here; the table changes through OnCellChanged.
    EXPECT_TRUE(grid->ValidateCellText(2, 0, "0.15")) << "the last pressure: only 1.0 bounds it";
    EXPECT_FALSE(grid->ValidateCellText(2, 1, "0.6")) << "the last alpha-s exceeds the previous";
    EXPECT_TRUE(grid->ValidateCellText(0, 0, "0.5")) << "the first: only the start bounds it";
    // Row 1 must stay between its neighbours' pressures, 0.1 and 0.3, so 0.35 fails; the alpha-s
    // of 0.8 below fits between 0.5 and 0.9.
    EXPECT_FALSE(grid->ValidateCellText(1, 0, "0.35")) << "an inner row lies between";
    EXPECT_TRUE(grid->ValidateCellText(1, 1, "0.8"));
    grid->OnCellChanged(1, 1, "0.8");
    EXPECT_DOUBLE_EQ(type.reference[1].m_y, 0.8);
    EXPECT_TRUE(ed.IsModified());
}

TEST(AlphaSEditor, ReadingAFileReplacesTheTableAndArea) {
    AlsEditorApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("carbon.ALS");
    {
        // The block closes the file, so its bytes are on disk before the editor reads it.
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Area=6.5\r\n0.05\t0.3\r\n0.1\t0.45\r\n");
    }
    CAlphaSReportType type;
    CAlphaSEditor ed(CAlphaSReportType::kEditorTemplate, nullptr, type);
    // The warnings reach the user through the application log, opened in a scratch folder.
    QTemporaryDir logDir;
    auto sink = std::make_shared<CScriptedMessageSink>();
    const CStr oldProgram = GetProgramFilePath();
    // The running log is closed before the program path moves, and the path and sink are set
    // before the log is opened again in the scratch folder.
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromQString(logDir.filePath(QStringLiteral("6573"))));
    SetMessageSink(sink);
    ASSERT_TRUE(CLogMessage::OpenLog());
    // A reference to the sink's own list, so warnings raised later show up in it.
    const std::vector<CScriptedMessageSink::SAsked>& warnings = sink->m_asked;
    ASSERT_TRUE(ed.ReadTable(good));
    EXPECT_DOUBLE_EQ(type.baseSurfaceArea, 6.5);
    EXPECT_EQ(AlsPoints(type.reference), (AlsList{{0.05, 0.3}, {0.1, 0.45}}));
    EXPECT_TRUE(type.referenceFile.ToQString().endsWith("carbon.ALS"));
    EXPECT_TRUE(warnings.empty());

    // Saved and read again: the same table.
    const QString saved = dir.filePath("copy.ALS");
    ASSERT_TRUE(ed.SaveTable(saved));
    // Emptied so that the points checked next can only have come from the saved file.
    type.reference.clear();
    ASSERT_TRUE(ed.ReadTable(saved));
    EXPECT_EQ(AlsPoints(type.reference), (AlsList{{0.05, 0.3}, {0.1, 0.45}}));

    EXPECT_FALSE(ed.ReadTable(dir.filePath("missing.ALS")));
    EXPECT_EQ(warnings.size(), 1u) << "a file that cannot be opened is named";
    EXPECT_EQ(type.reference.size(), 2u) << "and changes nothing";
    // The log is closed before its scratch folder is removed at the end of the test, and the
    // shared sink and path are put back for the tests that follow.
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(oldProgram);
}

// A standard surface area the options would not keep (their reader takes 0 to 9999.9999) is
// refused when the file is read, with a warning naming the file, and the area keeps its value;
// an area taken is the one the saved options read back.
TEST(AlphaSEditor, AnAreaOutOfRangeIsRefusedWhenTheFileIsRead) {
    AlsEditorApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTemporaryDir logDir;
    auto sink = std::make_shared<CScriptedMessageSink>();
    const CStr oldProgram = GetProgramFilePath();
    StringTable::EnsureLoaded();  // from the program folder, before the log moves it
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromQString(logDir.filePath(QStringLiteral("6573"))));
    SetMessageSink(sink);
    ASSERT_TRUE(CLogMessage::OpenLog());
    // Both ends of the range, 0 and 9999.9999, are taken. The value is compared only for the areas
    // that are taken; the 0 beside a refused one is a filler.
    struct SCase {
        const char* area;
        bool taken;
        double value;
    } cases[] = {
        {"-5", false, 0},       {"nan", false, 0},
        {"1e300", false, 0},    {"10000", false, 0},
        {"inf", false, 0},      {"0", true, 0},
        {"125.4", true, 125.4}, {"9999.9999", true, 9999.9999},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.area);
        const QString path = dir.filePath("standard.ALS");
        {
            QFile f(path);
            // Each case writes to the same path, so the previous case's text has to be cut off.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write((std::string("Area=") + c.area + "\r\n0.05\t0.3\r\n0.1\t0.45\r\n").c_str());
        }
        CAlphaSReportType type;
        // Differs from every area in the list, so a kept value cannot be mistaken for one that was
        // read.
        type.baseSurfaceArea = 6.5;
        CAlphaSEditor ed(CAlphaSReportType::kEditorTemplate, nullptr, type);
        // The sink is shared by all the cases; clearing it lets each one count its own warnings.
        sink->m_asked.clear();
        // Refusing the area does not fail the read: the call still succeeds and the points are
        // replaced.
        ASSERT_TRUE(ed.ReadTable(path));
        EXPECT_EQ(AlsPoints(type.reference), (AlsList{{0.05, 0.3}, {0.1, 0.45}}))
            << "the table is read either way";
        if (c.taken) {
            EXPECT_EQ(type.baseSurfaceArea, c.value);
            EXPECT_TRUE(sink->m_asked.empty());
        } else {
            EXPECT_EQ(type.baseSurfaceArea, 6.5) << "the area keeps its value";
            ASSERT_EQ(sink->m_asked.size(), 1u);
            const std::string said = sink->m_asked[0].text.ToUtf8();
            EXPECT_NE(said.find("standard.ALS"), std::string::npos) << said;
            // The range the options take, as the area's own format shows it.
            const TFormatter<double>& f = DSurfaceArea0::Formatter();
            // The limit is taken from the formatter instead of being written out, and trimmed
            // because only its digits are looked for in the message.
            CStr highest = f.FormatEditText(f.GetMaximum());
            EXPECT_NE(said.find(highest.Trim().ToUtf8()), std::string::npos) << said;
            // The warning shows the number as formatted, so 1e300 appears with a plus sign in its
            // exponent. Making one side a std::string compares the text and not the pointers.
            EXPECT_NE(said.find(c.area == std::string("1e300") ? "1e+300" : c.area),
                      std::string::npos)
                << said;
        }
        // What the options hold is what the saved options read back.
        COutStream out;
        // Writes the options to memory and reads them into a fresh report, so an area that the
        // reader would not keep shows up as a difference.
        ASSERT_NE(type.Write(out), 0);
        CAlphaSReportType back;
        CInStream in(out.Bytes());
        ASSERT_NE(back.Read(in), 0);
        EXPECT_EQ(back.baseSurfaceArea, type.baseSurfaceArea);
    }
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(oldProgram);
}
