// The quantity list of the heat-of-adsorption report: its row commands, the range fill and the
// ".QNT" files keep a list of at least one and at most 1000 quantities, each shown in the
// analyst's unit; a quantity out of order is marked and OK refused; Cancel keeps the list as it
// was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/app_paths.h"
#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/core/units.h"
#include "desktop/editors/isotherm/hoa_volume_editor.h"
#include "desktop/editors/tests/report_window_support.h"

namespace {

using VolQuantities = std::vector<double>;

std::string VolQntPath(const char* name) {
    const auto folder =
        std::filesystem::path(testing::TempDir()) / ("hoaqnt-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

QPushButton* VolButton(const CHOAVolumeEditor& editor, int id) {
    return qobject_cast<QPushButton*>(editor.Control(id));
}

// Records the messages shown while it lives: they reach the user through the application log,
// opened in a scratch folder.
struct SVolAnswers {
    QTemporaryDir logDir;
    CStr oldProgram = GetProgramFilePath();
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
    SVolAnswers() {
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromQString(logDir.filePath(QStringLiteral("6573"))));
        SetMessageSink(sink);
        EXPECT_TRUE(CLogMessage::OpenLog());
    }
    ~SVolAnswers() {
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(oldProgram);
    }
    size_t Count() const { return sink->m_asked.size(); }
};

QStringList VolCells(const CHOAVolumeEditor& editor) {
    QStringList cells;
    for (int r = 0; r < editor.Grid()->rowCount(); ++r) cells << editor.Grid()->item(r, 0)->text();
    return cells;
}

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

TEST(HoaVolumeList, QuantityFilesKeepSixDigitsAndReadAnyLayout) {
    EXPECT_EQ(WriteHOAQuantityFile({12.3456789, 0.0001, 250}), "12.3457\r\n0.0001\r\n250\r\n");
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

TEST(HoaVolumeEditor, TheGridShowsTheAnalystsUnitAndMarksWhatIsOutOfOrder) {
    reportwin::App();
    CBaseUnits& units = CBaseUnits::Instance();
    const int16_t was = units.GetSelectedUnit(GasAmountAdsorbed_T::Instance());
    struct SRestore {
        int16_t unit;
        ~SRestore() { CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), unit); }
    } restore{was};
    units.SetUnit(GasAmountAdsorbed_T::Instance(), 26);  // mmol/g
    // 22.4141 cm3 STP of an ideal gas is one millimole (the molar volume at STP).
    VolQuantities q = {22.4141, 44.8282};
    SVolAnswers answers;
    CHOAVolumeEditor editor(nullptr, q);
    const QStringList shown = VolCells(editor);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_NEAR(shown[0].toDouble(), 1.0, 1e-4) << shown[0].toStdString();
    EXPECT_NEAR(shown[1].toDouble(), 2.0, 1e-4) << shown[1].toStdString();
    EXPECT_TRUE(editor.Grid()->horizontalHeaderItem(0)->text().contains(QStringLiteral("mmol/g")))
        << editor.Grid()->horizontalHeaderItem(0)->text().toStdString();
    // 3 mmol/g typed above 2 mmol/g: stored in cm3/g STP and marked.
    editor.Grid()->item(0, 0)->setText(QStringLiteral("3"));
    EXPECT_NEAR(q[0], 3 / 0.04461477373617499, 1e-9);
    EXPECT_TRUE(editor.HasErrors());
    editor.accept();
    EXPECT_EQ(answers.Count(), 1u) << "OK says to mend the marked quantities";
    EXPECT_NE(editor.result(), QDialog::Accepted);
    editor.Grid()->item(0, 0)->setText(QStringLiteral("1.5"));
    EXPECT_FALSE(editor.HasErrors());
    // Cancel puts back the list the dialog opened with.
    editor.reject();
    EXPECT_EQ(q, (VolQuantities{22.4141, 44.8282}));
}

TEST(HoaVolumeEditor, TheButtonsFillExportAndImportTheList) {
    reportwin::App();
    VolQuantities q = {0.0001};
    CHOAVolumeEditor editor(nullptr, q);
    int runs = 0;
    editor.SetRangeRunner([&runs](QWidget*, double& first, double& last, uint16_t& n) {
        // A second fill starts from what the first took.
        if (runs++ == 1) {
            EXPECT_EQ(n, 5);
        }
        first = 1;
        last = 5;
        n = 5;
        return true;
    });
    VolButton(editor, CHOAVolumeEditor::kFillRange)->click();
    EXPECT_EQ(q, (VolQuantities{1, 2, 3, 4, 5}));
    VolButton(editor, CHOAVolumeEditor::kFillRange)->click();
    EXPECT_EQ(q.size(), 5u);
    const std::string path = VolQntPath("five.QNT");
    editor.SetFileChooser([&path](QWidget*, bool) { return path; });
    ASSERT_TRUE(editor.OnExportQuantities());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "1\r\n2\r\n3\r\n4\r\n5\r\n");
    file.close();
    VolButton(editor, CHOAVolumeEditor::kClear)->click();
    EXPECT_EQ(q, (VolQuantities{0.0001}));
    EXPECT_FALSE(VolButton(editor, CHOAVolumeEditor::kDelete)->isEnabled())
        << "the one quantity left cannot be deleted";
    VolButton(editor, CHOAVolumeEditor::kImport)->click();
    EXPECT_EQ(q, (VolQuantities{0.0001, 1, 2, 3, 4, 5}));
    EXPECT_EQ(editor.windowTitle(), QString::fromStdString(path));
    EXPECT_EQ(editor.Grid()->rowCount(), 6);
    // A file that does not open changes nothing and says which.
    SVolAnswers answers;
    editor.SetFileChooser([](QWidget*, bool) { return VolQntPath("missing.QNT"); });
    EXPECT_FALSE(editor.OnImportQuantities());
    EXPECT_EQ(answers.Count(), 1u);
    EXPECT_EQ(q.size(), 6u);
}

TEST(HoaVolumeRangeEditor, TheFirstQuantityMayNotExceedTheLast) {
    reportwin::App();
    CHOAVolumeRangeEditor range(nullptr, 1, 5, 10);
    range.Field(CHOAVolumeRangeEditor::kFirst)->setText(QStringLiteral("6"));
    range.accept();
    EXPECT_TRUE(range.IsInError(CHOAVolumeRangeEditor::kFirst));
    EXPECT_TRUE(range.IsInError(CHOAVolumeRangeEditor::kLast));
    EXPECT_NE(range.result(), QDialog::Accepted);
    range.Field(CHOAVolumeRangeEditor::kFirst)->setText(QStringLiteral("5"));
    range.Field(CHOAVolumeRangeEditor::kPoints)->setText(QStringLiteral("1"));
    range.accept();
    EXPECT_TRUE(range.IsInError(CHOAVolumeRangeEditor::kPoints)) << "at least two points";
    range.Field(CHOAVolumeRangeEditor::kPoints)->setText(QStringLiteral("3"));
    range.accept();
    EXPECT_EQ(range.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(range.GetFirst(), 5);
    EXPECT_EQ(range.GetPoints(), 3);
}
