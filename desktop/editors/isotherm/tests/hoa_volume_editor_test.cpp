// The quantity list dialog of the heat-of-adsorption report: each quantity shown in the
// analyst's unit, a quantity out of order marked and OK refused, the buttons that fill, export
// and import the list, and Cancel that keeps the list as it was.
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
#include "desktop/core/str.h"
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
        StringTable::EnsureLoaded();  // from the program folder, before the log moves it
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
    // The list holds quantities below 10000 only: a range that ends there is refused.
    range.Field(CHOAVolumeRangeEditor::kLast)->setText(QStringLiteral("10000"));
    range.accept();
    EXPECT_TRUE(range.IsInError(CHOAVolumeRangeEditor::kLast));
    EXPECT_FALSE(range.IsInError(CHOAVolumeRangeEditor::kFirst));
    EXPECT_NE(range.result(), QDialog::Accepted);
    range.Field(CHOAVolumeRangeEditor::kLast)->setText(QStringLiteral("5"));
    range.accept();
    EXPECT_EQ(range.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(range.GetFirst(), 5);
    EXPECT_EQ(range.GetPoints(), 3);
}

// A file that holds a quantity the list cannot hold: the quantities before it are taken, the rest
// is not, and the analyst is told that the file was not read to its end.
TEST(HoaVolumeEditor, AnImportedQuantityOutOfRangeIsRefusedAndReported) {
    reportwin::App();
    const std::string path = VolQntPath("wide.QNT");
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("5\r\n170400\r\n7\r\n");
    }
    VolQuantities q = {1, 2};
    CHOAVolumeEditor editor(nullptr, q);
    editor.SetFileChooser([&path](QWidget*, bool) { return path; });
    SVolAnswers answers;
    EXPECT_FALSE(editor.OnImportQuantities());
    EXPECT_EQ(answers.Count(), 1u);
    EXPECT_EQ(q, (VolQuantities{0.0001, 5}));
    EXPECT_FALSE(editor.HasErrors());
}
