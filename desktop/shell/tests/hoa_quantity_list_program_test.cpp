// The heat-of-adsorption report's quantity list as the analyst sets it: the File menu's command,
// the editor's Quantities button, the list dialog's range fill (its own dialog), its export and
// import of ".QNT" files, and the quantities read in the analyst's unit in both the list and the
// editor's sample grid.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <string>
#include <vector>

#include "desktop/core/app_paths.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/isotherm/hoa_report_editor.h"
#include "desktop/editors/isotherm/hoa_volume_editor.h"
#include "desktop/shell/main_frame.h"
#include "program_fixture.h"

namespace {

// One millimole of an ideal gas fills 22.4141 cm3 at STP.
constexpr double kCm3PerMmol = 22.4141;

class HoaQuantityListProgram : public ProgramTest {
protected:
    void SetUp() override {
        StartProgram();
        // The editor keeps its state beside the program: here, in the test's own folder.
        SetProgramFilePath(CStr::FromQString(home.File("6573")));
        was = CBaseUnits::Instance().GetSelectedUnit(GasAmountAdsorbed_T::Instance());
        CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), 26);  // mmol/g
    }
    void TearDown() override {
        CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), was);
        ProgramTest::TearDown();
    }
    static QPushButton* ListButton(QWidget* list, int id) {
        return list->findChild<QPushButton*>(QStringLiteral("ctl%1").arg(id));
    }
    int16_t was = 0;
};

}  // namespace

TEST_F(HoaQuantityListProgram, ARangeFilledInTheAnalystsUnitIsExportedAndImportedBack) {
    QAction* command = frame->Action(kCmdHeatOfAdsorption);
    ASSERT_NE(command, nullptr);
    const std::string qnt = home.File(QStringLiteral("mmol.QNT")).toStdString();
    QStringList listTitle, headers;
    std::vector<double> exported;
    OnNextModal(
        nullptr,
        [&](QWidget* modal) {
            auto* editor = dynamic_cast<CHOAReportEditor*>(modal);
            ASSERT_NE(editor, nullptr) << "the menu command opens the editor";
            editor->SetQuantities({CHOAReportEditor::kDefaultQuantity});
            OnNextModal(
                editor,
                [&](QWidget* modal2) {
                    auto* list = dynamic_cast<CHOAVolumeEditor*>(modal2);
                    ASSERT_NE(list, nullptr) << "Quantities opens the list dialog";
                    listTitle << list->Grid()->horizontalHeaderItem(0)->text();
                    // 1 to 3 mmol/g in 5 points, typed into the range dialog.
                    OnNextModal(
                        list,
                        [&](QWidget* modal3) {
                            auto* range = dynamic_cast<CHOAVolumeRangeEditor*>(modal3);
                            ASSERT_NE(range, nullptr) << "Fill Range opens the range dialog";
                            range->Field(CHOAVolumeRangeEditor::kFirst)->setText("1");
                            range->Field(CHOAVolumeRangeEditor::kLast)->setText("3");
                            range->Field(CHOAVolumeRangeEditor::kPoints)->setText("5");
                            range->findChild<QDialogButtonBox*>()
                                ->button(QDialogButtonBox::Ok)
                                ->click();
                        },
                        [&] { ListButton(list, CHOAVolumeEditor::kFillRange)->click(); });
                    ASSERT_EQ(list->Grid()->rowCount(), 5) << "the default quantity gives way";
                    EXPECT_NEAR(list->Grid()->item(1, 0)->text().toDouble(), 1.5, 1e-4);
                    list->SetFileChooser([&qnt](QWidget*, bool) { return qnt; });
                    ListButton(list, CHOAVolumeEditor::kExport)->click();
                    ListButton(list, CHOAVolumeEditor::kClear)->click();
                    EXPECT_EQ(list->Grid()->rowCount(), 1);
                    ListButton(list, CHOAVolumeEditor::kImport)->click();
                    // The import keeps the default quantity its reset left: remove it.
                    ASSERT_EQ(list->Grid()->rowCount(), 6);
                    list->Grid()->setCurrentCell(0, 0);
                    ListButton(list, CHOAVolumeEditor::kDelete)->click();
                    list->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                },
                [&] { editor->Button(CHOAReportEditor::kEditQuantities)->click(); });
            exported = editor->GetQuantities();
            for (int c = 0; c < editor->Grid()->columnCount(); ++c)
                headers << editor->Grid()->horizontalHeaderItem(c)->text();
            editor->reject();
        },
        [&] { command->trigger(); });
    ASSERT_EQ(listTitle.size(), 1);
    EXPECT_TRUE(listTitle[0].contains(QStringLiteral("mmol/g"))) << listTitle[0].toStdString();
    // Base units (cm3/g STP) in the editor: 1, 1.5, 2, 2.5 and 3 mmol/g, by the molar volume.
    ASSERT_EQ(exported.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(exported[i], (1 + 0.5 * static_cast<double>(i)) * kCm3PerMmol, 1e-3) << i;
    // The sample grid's columns read the quantities in mmol/g.
    ASSERT_EQ(headers.size(), 7);
    EXPECT_NEAR(headers[2].toDouble(), 1.0, 1e-4) << headers[2].toStdString();
    EXPECT_NEAR(headers[6].toDouble(), 3.0, 1e-4) << headers[6].toStdString();
    // The file holds base units, one per line, with every digit: the quantities imported are
    // those of the fill, not six-digit roundings (22.4141 would be 3e-5 off). 0.04461477373617499
    // mmol per cm3 STP is the unit's factor (1 / 22.41407 cm3 STP per mmol).
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(exported[i], (1 + 0.5 * static_cast<double>(i)) / 0.04461477373617499, 1e-9)
            << i;
    QFile file(QString::fromStdString(qnt));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_NEAR(lines[0].trimmed().toDouble(), kCm3PerMmol, 1e-3);
    EXPECT_NEAR(lines[2].trimmed().toDouble(), 2 * kCm3PerMmol, 1e-3);
}

// A quantity typed into the list's only row and Append pressed from the keyboard, the cell still
// open: the list takes the typed quantity first, so the row appended follows it (2 x 2 = 4
// mmol/g, the list's rule for one quantity), not the default it replaced (2 x 0.0001 cm3/g).
TEST_F(HoaQuantityListProgram, AppendFollowsTheQuantityJustTyped) {
    QAction* command = frame->Action(kCmdHeatOfAdsorption);
    ASSERT_NE(command, nullptr);
    std::vector<double> quantities;
    OnNextModal(
        nullptr,
        [&](QWidget* modal) {
            auto* editor = dynamic_cast<CHOAReportEditor*>(modal);
            ASSERT_NE(editor, nullptr);
            editor->SetQuantities({CHOAReportEditor::kDefaultQuantity});
            OnNextModal(
                editor,
                [&](QWidget* modal2) {
                    auto* list = dynamic_cast<CHOAVolumeEditor*>(modal2);
                    ASSERT_NE(list, nullptr);
                    QTableWidget* grid = list->Grid();
                    ASSERT_EQ(grid->rowCount(), 1);
                    grid->setCurrentCell(0, 0);
                    grid->editItem(grid->item(0, 0));
                    auto* typing =
                        qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
                    ASSERT_NE(typing, nullptr) << "the cell opens for typing";
                    typing->selectAll();
                    QTest::keyClicks(typing, "2");
                    // Its shortcut, as the keyboard presses it: the focus stays in the cell.
                    ListButton(list, CHOAVolumeEditor::kAppend)->click();
                    Pump();
                    ASSERT_EQ(grid->rowCount(), 2);
                    EXPECT_NEAR(grid->item(0, 0)->text().toDouble(), 2.0, 1e-4);
                    EXPECT_NEAR(grid->item(1, 0)->text().toDouble(), 4.0, 1e-4);
                    list->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                },
                [&] { editor->Button(CHOAReportEditor::kEditQuantities)->click(); });
            quantities = editor->GetQuantities();
            editor->reject();
        },
        [&] { command->trigger(); });
    ASSERT_EQ(quantities.size(), 2u);
    EXPECT_NEAR(quantities[0], 2 * kCm3PerMmol, 1e-3);
    EXPECT_NEAR(quantities[1], 4 * kCm3PerMmol, 1e-3);
}
