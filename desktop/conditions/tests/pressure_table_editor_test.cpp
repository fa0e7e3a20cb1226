// The pressure-table editor as a page of the full conditions editor, driven through its grid and
// row buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/pressure_table_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "platform/desktop/windows.h"

namespace {

QApplication& TheApp() {
    static int argc = 1;
    static char name[] = "conditions_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance()
                                   ? static_cast<QApplication*>(QApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

class PressTableEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheApp();
        RegisterAnalysisCondTemplates();
        cond.PressureTable.RemoveAll();
        cond.PressureTable.AppendSegment(0.05, 0.30, 0.05, 0.0, 10);
    }
    void TearDown() override {
        if (!container) return;
        container->SetModified(false);
        for (int i = 0; i < container->ChildCount(); ++i) {
            CContainer* page = container->GetChild(i);
            page->SetModified(false);
            for (int v = 0; v < page->ViewCount(); ++v) page->ViewAt(v)->SetModified(false);
        }
        for (int i = 0; i < container->ViewCount(); ++i) container->ViewAt(i)->SetModified(false);
        container->CloseFrame();
        ctest::Pump();
    }

    // Opens the full editor and its table page through the table button.
    CGasAdsPressTableEditor* OpenTablePage() {
        auto* record = new CCoordSubsetRecord(cond, [](CCoordSubset& doc, CContainer* c) {
            new CGasAdsAnalysisCondEditor(
                kCondEditorTemplate, c, static_cast<CGasAdsAnalysisCond&>(doc), nullptr, QString());
            return true;
        });
        container = new CContainer(record, true);
        EXPECT_TRUE(container->CreateFrame(QRect(0, 0, 640, 480)));
        editor = static_cast<CGasAdsAnalysisCondEditor*>(container->ViewAt(0));
        QAbstractButton* tableButton = Control(*editor, kCtlTableButton);
        EXPECT_NE(tableButton, nullptr);
        if (!tableButton) return nullptr;
        EXPECT_TRUE(tableButton->isEnabled());
        tableButton->click();
        return dynamic_cast<CGasAdsPressTableEditor*>(editor->FindPage(kPressTableTemplate));
    }
    template <typename W = QAbstractButton>
    W* Control(Editor& view, unsigned id) {
        return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
    }

    CGasAdsAnalysisCond cond;
    CContainer* container = nullptr;
    CGasAdsAnalysisCondEditor* editor = nullptr;
};

TEST_F(PressTableEditorTest, CellsEditTheSegmentOfTheirRow) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    CPressureTableGrid* grid = page->Grid();
    EXPECT_EQ(grid->DataRowCount(), 1);
    EXPECT_EQ(grid->GetCellText(0, CPressureTableGrid::kEnd), "0.3000");
    EXPECT_EQ(grid->GetCellText(0, CPressureTableGrid::kInterval), "10");

    struct Case {
        int col;
        const char* text;
        double expected;
    };
    const Case cases[] = {{CPressureTableGrid::kStart, "0.1", 0.1},
                          {CPressureTableGrid::kStep, "0.025", 0.025},
                          {CPressureTableGrid::kDose, "2.5", 2.5},
                          {CPressureTableGrid::kInterval, "45", 45},
                          {CPressureTableGrid::kEnd, "0.95", 0.95}};
    for (const Case& c : cases) grid->OnCellChanged(0, c.col, c.text);
    const CPressureData& row = cond.PressureTable.GetAt(0);
    EXPECT_DOUBLE_EQ(row.GetStartPressure(), 0.1);
    EXPECT_DOUBLE_EQ(row.GetStep(), 0.025);
    EXPECT_DOUBLE_EQ(row.GetDoseIncrement(), 2.5);
    EXPECT_EQ(row.GetEquilibrationInterval(), 45);
    EXPECT_DOUBLE_EQ(row.ValueAt(kColRelativePressure), 0.95);

    grid->OnCellChanged(0, CPressureTableGrid::kEnd, "not a number");
    EXPECT_DOUBLE_EQ(row.ValueAt(kColRelativePressure), 0.95) << "bad text stores nothing";
}

TEST_F(PressTableEditorTest, RowButtonsKeepOneRowAndInsertBeforeTheGivenRow) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    CPressureTableGrid* grid = page->Grid();
    QAbstractButton* del = Control(*page, 2164);
    ASSERT_NE(del, nullptr);
    page->UpdateScale(false);
    EXPECT_FALSE(del->isEnabled()) << "a single data row cannot be deleted";
    EXPECT_FALSE(grid->DeleteRow(0));

    ASSERT_TRUE(grid->AppendRow());
    page->UpdateScale(false);
    EXPECT_TRUE(del->isEnabled()) << "two data rows: one may go";

    cond.PressureTable.GetAt(1).SetStartPressure(0.5);
    ASSERT_TRUE(grid->InsertRow(1));
    ASSERT_EQ(cond.PressureTable.GetRowCount(), 3);
    EXPECT_DOUBLE_EQ(cond.PressureTable.GetAt(0).GetStartPressure(), 0.05);
    EXPECT_DOUBLE_EQ(cond.PressureTable.GetAt(1).GetStartPressure(), 0.0) << "the new row";
    EXPECT_DOUBLE_EQ(cond.PressureTable.GetAt(2).GetStartPressure(), 0.5);
    EXPECT_EQ(grid->DataRowCount(), 3);

    ASSERT_TRUE(grid->DeleteRow(0));
    EXPECT_DOUBLE_EQ(cond.PressureTable.GetAt(1).GetStartPressure(), 0.5);
    grid->Clear();
    EXPECT_EQ(cond.PressureTable.GetRowCount(), 1) << "clearing leaves one default segment";
    EXPECT_EQ(grid->DataRowCount(), 1);
}

TEST_F(PressTableEditorTest, AbsoluteSwitchShowsPressuresTimesAThousandAndStoresThemRelative) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    CPressureTableGrid* grid = page->Grid();
    Control(*editor, kCtlAbsoluteSwitch)->click();
    ASSERT_NE(cond.AbsolutePressure, 0);
    EXPECT_TRUE(grid->IsScaled());
    EXPECT_EQ(grid->GetCellText(0, CPressureTableGrid::kEnd), "300.00");
    EXPECT_EQ(grid->GetCellText(0, CPressureTableGrid::kDose), "0.00") << "not a pressure";
    grid->OnCellChanged(0, CPressureTableGrid::kEnd, "750");
    EXPECT_DOUBLE_EQ(cond.PressureTable.GetAt(0).ValueAt(kColRelativePressure), 0.75);
    grid->OnCellChanged(0, CPressureTableGrid::kInterval, "20");
    EXPECT_EQ(cond.PressureTable.GetAt(0).GetEquilibrationInterval(), 20) << "not scaled";

    Control(*editor, kCtlAbsoluteSwitch)->click();
    EXPECT_FALSE(grid->IsScaled());
    EXPECT_EQ(grid->GetCellText(0, CPressureTableGrid::kEnd), "0.7500");
}

TEST_F(PressTableEditorTest, OpeningTheTableChangesNoStoredValue) {
    // Even an empty stored table stays empty until the user edits it.
    cond.PressureTable.RemoveAll();
    COutStream before;
    cond.Write(before);
    ASSERT_NE(OpenTablePage(), nullptr);
    COutStream after;
    cond.Write(after);
    EXPECT_EQ(before.Bytes(), after.Bytes());
}

TEST_F(PressTableEditorTest, ReadOnlyDisablesEveryRowButton) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    page->Grid()->AppendRow();
    page->SetReadOnly(true);
    page->UpdateScale(false);
    EXPECT_TRUE(page->Grid()->IsReadOnly()) << "a rescale keeps the grid read-only";
    for (unsigned id : {2160u, 2162u, 2163u, 2164u}) {
        QAbstractButton* b = Control(*page, id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_FALSE(b->isEnabled()) << id;
    }
}

TEST_F(PressTableEditorTest, Screenshot) {
    CMdiMainWindow main;
    main.resize(900, 700);
    main.show();
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    page->Grid()->AppendRow();
    container->Wnd()->Outer()->resize(420, 460);
    CContainer* child = container->GetChild(0);
    child->Wnd()->Outer()->resize(460, 300);
    child->Wnd()->Outer()->move(430, 40);
    ctest::Pump();
    QImage shot = main.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/pressure_table_editor.png"));
}

}  // namespace
