// The alpha-S options form: the ".ALS" standard table read and written (with its damaged and
// overlong cases), and the grid's row commands and cell checks on the report's own table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/editors/surface_area/alpha_s_editor.h"

namespace {

void AlsEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterAlphaSEditorTemplates();
}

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
    for (int i = 1; i <= 10005; ++i)
        bytes += "0." + std::to_string(100000 + i) + "\t" + std::to_string(i % 900 + 1) + "\n";
    const SAlphaSFile f = ParseAlphaSTable(bytes);
    EXPECT_EQ(f.points.size(), kAlphaSMaxPoints);
    EXPECT_TRUE(f.rejected);
}

TEST(AlphaSFile, AWrittenTableReadsBackTheSame) {
    const std::vector<CMMPoint> points = {{0.05, 0.3}, {0.1, 0.45}, {0.123456789, 1.5}};
    const std::string text = FormatAlphaSTable(6.5, points);
    EXPECT_EQ(text.substr(0, 10), "Area=6.5\r\n");
    const SAlphaSFile back = ParseAlphaSTable(text);
    EXPECT_DOUBLE_EQ(back.area, 6.5);
    ASSERT_EQ(back.points.size(), 3u);
    EXPECT_DOUBLE_EQ(back.points[2].m_x, 0.123457) << "six significant digits";
}

TEST(AlphaSEditor, TheGridRowsFollowTheirRules) {
    AlsEditorApp();
    CAlphaSReportType type;
    type.reference = {{0.1, 0.5}, {0.2, 0.7}};
    CAlphaSEditor ed(CAlphaSReportType::kEditorTemplate, nullptr, type);
    CAlphaSTable* grid = ed.Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->AppendRow());
    EXPECT_NEAR(type.reference.back().m_x, 0.3, 1e-12);
    EXPECT_NEAR(type.reference.back().m_y, 0.9, 1e-12);
    ASSERT_TRUE(grid->InsertRow(1));
    EXPECT_NEAR(type.reference[1].m_x, 0.15, 1e-12);
    EXPECT_NEAR(type.reference[1].m_y, 0.6, 1e-12);
    ASSERT_TRUE(grid->InsertRow(0));
    EXPECT_NEAR(type.reference[0].m_x, 0.05, 1e-12);
    EXPECT_NEAR(type.reference[0].m_y, 0.25, 1e-12);
    grid->Clear();
    ASSERT_EQ(type.reference.size(), 1u) << "an empty table shows its starting point";
    EXPECT_DOUBLE_EQ(type.reference[0].m_x, 1e-9);
    EXPECT_DOUBLE_EQ(type.reference[0].m_y, 1e-4);
    EXPECT_FALSE(grid->InsertRow(0)) << "nothing fits before the starting point";
    ASSERT_TRUE(grid->AppendRow());
    EXPECT_DOUBLE_EQ(type.reference[1].m_x, 2e-9) << "one row: twice the last";

    // Cells: rows (0.1, 0.5), (0.2, 0.7), (0.3, 0.9).
    type.reference = {{0.1, 0.5}, {0.2, 0.7}, {0.3, 0.9}};
    grid->LoadRows();
    EXPECT_TRUE(grid->ValidateCellText(2, 0, "0.15")) << "the last pressure: only 1.0 bounds it";
    EXPECT_FALSE(grid->ValidateCellText(2, 1, "0.6")) << "the last alpha-s exceeds the previous";
    EXPECT_TRUE(grid->ValidateCellText(0, 0, "0.5")) << "the first: only the start bounds it";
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
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromQString(logDir.filePath(QStringLiteral("6573"))));
    SetMessageSink(sink);
    ASSERT_TRUE(CLogMessage::OpenLog());
    const std::vector<CScriptedMessageSink::SAsked>& warnings = sink->m_asked;
    ASSERT_TRUE(ed.ReadTable(good));
    EXPECT_DOUBLE_EQ(type.baseSurfaceArea, 6.5);
    EXPECT_EQ(AlsPoints(type.reference), (AlsList{{0.05, 0.3}, {0.1, 0.45}}));
    EXPECT_TRUE(type.referenceFile.ToQString().endsWith("carbon.ALS"));
    EXPECT_TRUE(warnings.empty());

    // Saved and read again: the same table.
    const QString saved = dir.filePath("copy.ALS");
    ASSERT_TRUE(ed.SaveTable(saved));
    type.reference.clear();
    ASSERT_TRUE(ed.ReadTable(saved));
    EXPECT_EQ(AlsPoints(type.reference), (AlsList{{0.05, 0.3}, {0.1, 0.45}}));

    EXPECT_FALSE(ed.ReadTable(dir.filePath("missing.ALS")));
    EXPECT_EQ(warnings.size(), 1u) << "a file that cannot be opened is named";
    EXPECT_EQ(type.reference.size(), 2u) << "and changes nothing";
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(oldProgram);
}
