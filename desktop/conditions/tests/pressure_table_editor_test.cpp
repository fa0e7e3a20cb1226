// The pressure-table editor as a page of the full conditions editor, driven through its grid, its
// row buttons and the popup of its columns.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/p_table.h"
#include "desktop/conditions/pressure_table_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/conditions/tests/p_table_test_support.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/grid_ctrl.h"
#include "platform/desktop/windows.h"

namespace {

// Qt allows one application object per process, and other tests of this program may have made it
// already, so an existing one is taken over. The static arguments must live as long as the
// application.
QApplication& TheApp() {
    static int argc = 1;
    static char name[] = "conditions_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance()
                                   ? static_cast<QApplication*>(QApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

// The number a cell shows.
double Shown(const CPTable& grid, int row, int col) {
    bool ok = false;
    const double v = grid.GetCellText(row, col).trimmed().toDouble(&ok);
    EXPECT_TRUE(ok) << grid.GetCellText(row, col).toStdString();
    return v;
}

// Types into a cell of the table as the user does and ends the edit as Return does.
void TypeIntoTableCell(CPTable& grid, int row, int col, const QString& text) {
    CGridCtrl* ctrl = grid.Grid();
    ASSERT_NE(ctrl, nullptr);
    // The cell's edit field gets the keys only if its window is active and the grid has the focus,
    // and both take effect when events are processed.
    ctrl->window()->activateWindow();
    ctrl->setFocus();
    ctest::Pump();
    // The control counts the heading row and the row label column too, so data cell (0, kEnd) is
    // control cell (1, kEnd + 1). The same shift applies wherever the tests address the control
    // directly.
    ctrl->EditCell(row + 1, col + 1);
    auto* edit = ctrl->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr) << "the cell opens for editing";
    // The edit opens with the old text in it; selecting it makes the first key replace it instead
    // of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    ctrl->EndEditing();
    // Qt leaves objects marked for later deletion in place during plain event processing outside
    // its main loop. Sending these events destroys the finished edit field now, so the next call
    // cannot find it in place of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ctest::Pump();
}

// Holds the stored conditions and the open window tree side by side. Tests change cond and the
// family options first, call OpenTablePage, act on the grid or the buttons, and then compare the
// stored segments with what the cells show.
class PressTableEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheApp();
        RegisterAnalysisCondTemplates();
        cond.PressureTable.RemoveAll();
        // The arguments are start, end, step, dose and interval: one row from 0.05 to 0.30 in
        // steps of 0.05, with a dose of 2.0 and an interval of 10.
        cond.PressureTable.AppendSegment(0.05, 0.30, 0.05, 2.0, 10);
    }
    // Clears the modified marks of the window, its pages and their views before closing, so that
    // nothing counts as changed when the frame closes. Tests that open the page more than once
    // call this between rounds and then set container to null, which makes the fixture's own call
    // return at once.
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
    // The conditions of an analyzer family with the given option flags.
    void GiveTableOptions(std::initializer_list<int32_t> on) {
        // Option sets are registered by name for the whole program. A new name for each call keeps
        // one test from finding the flags that another registered.
        static int serial = 0;
        auto table = std::make_shared<CSubsetOptions>();
        for (int32_t id : on) table->SetFlag(id, true);
        const CStr name = CStr::FromUtf8("press-table-family-" + std::to_string(++serial));
        RegisterSubsetOptions(name, table);
        cond.SetOptionFlags(name);
    }

    // Opens the full editor and its table page through the table button.
    CGasAdsPressTableEditor* OpenTablePage() {
        // The callback builds the conditions editor as the view of the new container. It works on
        // cond itself and not on a copy, so edits show up there at once.
        auto* record = new CCoordSubsetRecord(cond, [](CCoordSubset& doc, CContainer* c) {
            new CGasAdsAnalysisCondEditor(
                kCondEditorTemplate, c, static_cast<CGasAdsAnalysisCond&>(doc), nullptr, QString());
            return true;
        });
        container = new CContainer(record, true);
        EXPECT_TRUE(container->CreateFrame(QRect(0, 0, 640, 480)));
        // The callback above creates this one view, which is why the cast needs no check.
        editor = static_cast<CGasAdsAnalysisCondEditor*>(container->ViewAt(0));
        QAbstractButton* tableButton = Control(*editor, kCtlTableButton);
        EXPECT_NE(tableButton, nullptr);
        if (!tableButton) return nullptr;
        EXPECT_TRUE(tableButton->isEnabled());
        // The page is opened by the user's own route, through the table button of the main page,
        // so the link between the two is tested too.
        tableButton->click();
        // Gives null if the page is missing or is of another type; each test asserts on the result
        // before using it.
        auto* page = dynamic_cast<CGasAdsPressTableEditor*>(editor->FindPage(kPressTableTemplate));
        if (page) page->GetWnd()->window()->show();
        ctest::Pump();
        return page;
    }
    template <typename W = QAbstractButton>
    W* Control(Editor& view, unsigned id) {
        return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
    }
    // Reads the stored segment and not the text on the screen, so a test can check the two
    // separately.
    const CPressureData& Row(int i) { return cond.PressureTable.GetAt(static_cast<uint16_t>(i)); }

    CGasAdsAnalysisCond cond;
    CContainer* container = nullptr;
    CGasAdsAnalysisCondEditor* editor = nullptr;
};

TEST_F(PressTableEditorTest, CellsEditTheSegmentOfTheirRow) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    CPTable* grid = page->Grid();
    EXPECT_EQ(grid->DataRowCount(), 1);
    EXPECT_DOUBLE_EQ(Shown(*grid, 0, CPTable::kEnd), 0.3);
    EXPECT_DOUBLE_EQ(Shown(*grid, 0, CPTable::kInterval), 10);

    struct Case {
        int col;
        const char* text;
    };
    // The start is typed first and the end last, so the row rises at every step: 0.1 is entered
    // while the end is still 0.3, and 0.95 then replaces that end.
    const Case cases[] = {{CPTable::kStart, "0.1"},
                          {CPTable::kIncrement, "0.025"},
                          {CPTable::kDose, "2.5"},
                          {CPTable::kInterval, "45"},
                          {CPTable::kEnd, "0.95"}};
    for (const Case& c : cases) TypeIntoTableCell(*grid, 0, c.col, c.text);
    const CPressureData& row = Row(0);
    EXPECT_DOUBLE_EQ(row.GetStartPressure(), 0.1);
    EXPECT_DOUBLE_EQ(row.GetStep(), 0.025);
    EXPECT_DOUBLE_EQ(row.GetDoseIncrement(), 2.5);
    EXPECT_EQ(row.GetEquilibrationInterval(), 45);
    EXPECT_DOUBLE_EQ(row.ValueAt(kColRelativePressure), 0.95);
    // An edit may be marked on the page's view or on the window around it; either one is enough
    // here.
    EXPECT_TRUE(page->IsModified() || container->GetChild(0)->IsModified());
}

// The rows go through one long chain of edits, so each expected number depends on the steps before
// it. The rule under test is that every row starts where the one before it ends.
TEST_F(PressTableEditorTest, NewRowsGoOnFromTheRowBeforeAndDeletedRowsCloseTheGap) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    CPTable* grid = page->Grid();
    QAbstractButton* del = Control(*page, 2164);
    ASSERT_NE(del, nullptr);
    // The button states are read after this call, which brings them in line with the current
    // number of rows.
    page->UpdateScale(false);
    EXPECT_FALSE(del->isEnabled()) << "a single data row cannot be deleted";
    EXPECT_FALSE(grid->DeleteRow(0));

    // One row of 0.3: the next doubles it (2 x 0.3 - 0); then 0.9 continues the step.
    Control(*page, 2160)->click();
    ASSERT_EQ(cond.PressureTable.GetRowCount(), 2);
    EXPECT_DOUBLE_EQ(Row(1).ValueAt(1), 0.6);
    EXPECT_DOUBLE_EQ(Row(1).GetStartPressure(), 0.3) << "starts at the end before";
    // A new row takes over the dose and the interval of the row before it; only its pressures are
    // worked out.
    EXPECT_DOUBLE_EQ(Row(1).GetDoseIncrement(), 2.0);
    EXPECT_EQ(Row(1).GetEquilibrationInterval(), 10);
    page->UpdateScale(false);
    EXPECT_TRUE(del->isEnabled()) << "two data rows: one may go";
    ASSERT_TRUE(grid->AppendRow());
    // The same rule as for the second row: 2 x 0.6 - 0.3 = 0.9.
    EXPECT_DOUBLE_EQ(Row(2).ValueAt(1), 0.9);

    // Between 0.3 and 0.6: their mean, and the row after starts where it ends.
    ASSERT_TRUE(grid->InsertRow(1));
    ASSERT_EQ(cond.PressureTable.GetRowCount(), 4);
    EXPECT_DOUBLE_EQ(Row(1).ValueAt(1), 0.45);
    EXPECT_DOUBLE_EQ(Row(1).GetStartPressure(), 0.3);
    EXPECT_DOUBLE_EQ(Row(2).GetStartPressure(), 0.45);
    EXPECT_DOUBLE_EQ(Shown(*grid, 2, CPTable::kStart), 0.45);
    // In control coordinates row 3 is the third data row, whose start is derived. Row 1 is the
    // first data row; no end comes before it, so its start stays open to the user.
    EXPECT_FALSE(grid->Grid()->CanEditCell(3, CPTable::kStart + 1))
        << "a later row's start is the end before it";
    EXPECT_TRUE(grid->Grid()->CanEditCell(1, CPTable::kStart + 1));

    // The row that ends at 0.6 started at 0.45, the end of the deleted row. It now has to start at
    // 0.3 again.
    ASSERT_TRUE(grid->DeleteRow(1));
    EXPECT_DOUBLE_EQ(Row(1).ValueAt(1), 0.6);
    EXPECT_DOUBLE_EQ(Row(1).GetStartPressure(), 0.3) << "the gap is closed";

    // Before 0.3 and 0.6 the extrapolation (0.0) is below the limit: half the first.
    ASSERT_TRUE(grid->InsertRow(0));
    // The extrapolation is 2 x 0.3 - 0.6 = 0, so half of 0.3 is taken instead. The new row starts
    // at 0, and the row that was first loses its own start of 0.05 and begins at 0.15.
    EXPECT_DOUBLE_EQ(Row(0).ValueAt(1), 0.15);
    EXPECT_DOUBLE_EQ(Row(0).GetStartPressure(), 0.0);
    EXPECT_DOUBLE_EQ(Row(1).GetStartPressure(), 0.15);

    // Editing an end moves the start of the row after it.
    TypeIntoTableCell(*grid, 1, CPTable::kEnd, "0.35");
    EXPECT_DOUBLE_EQ(Row(2).GetStartPressure(), 0.35);
    EXPECT_DOUBLE_EQ(Shown(*grid, 2, CPTable::kStart), 0.35);

    grid->Clear();
    ASSERT_EQ(cond.PressureTable.GetRowCount(), 1) << "clearing leaves the default row";
    // The default end equals the lower limit of the column, so a cleared table is not in error.
    EXPECT_DOUBLE_EQ(Row(0).ValueAt(1), 1e-9);
    EXPECT_EQ(grid->DataRowCount(), 1);
}

TEST_F(PressTableEditorTest, EndPressuresMustRiseThenFallAndDifferFromTheirNeighbours) {
    cond.PressureTable.RemoveAll();
    // The ends rise from 0.1 to 0.5 and then fall to 0.15, the one turn that is allowed. The
    // starts are left at 0, since only the ends are judged here.
    for (double end : {0.1, 0.5, 0.2, 0.15}) cond.PressureTable.AppendSegment(0, end, 0);
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    CPTable* grid = page->Grid();
    struct Case {
        int row;
        const char* text;
        bool valid;
    };
    // Each case replaces one end of 0.1, 0.5, 0.2, 0.15. Row 3 as 0.4 gives 0.5, 0.2, 0.4, a
    // second turn, and fails; row 2 as 0.3 gives 0.5, 0.3, 0.15, still a single fall, and passes.
    const Case cases[] = {
        {3, "0.4", false},            // falls and then rises again
        {3, "0.12", true},            // falls on to the end
        {1, "0.1", false},            // shows as its neighbour
        {1, "0.10000000001", false},  // so does this, as displayed
        {2, "0.05", false},           // a dip below both neighbours
        {2, "0.3", true},             // falls less
        {0, "0.000000001", true},     // at the lower limit
        {0, "-0.001", false},         // below it
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(grid->ValidateCellText(c.row, CPTable::kEnd, text), c.valid)
            << "row " << c.row << " " << c.text;
    }
    EXPECT_TRUE(grid->ValidateCellText(3, CPTable::kDose, "0.5")) << "only ends are ordered";
    // Typed into the grid, a wrong end stays there, marked as an error.
    TypeIntoTableCell(*grid, 3, CPTable::kEnd, "0.4");
    // Control row 4 is data row 3. The error is kept on the cell and is also reported by the field
    // that wraps the grid, which is where the page looks for it.
    EXPECT_TRUE(grid->Grid()->GetCell(4, CPTable::kEnd + 1)->error);
    EXPECT_TRUE(grid->GridField()->HasError());
}

// A first row that falls from its start is refused with the rule it breaks; Clear leaves the
// table with its one default row, which holds no error: nothing is marked red any more, so the
// page no longer asks to correct red entries.
TEST_F(PressTableEditorTest, ClearTakesAwayTheErrorWithTheRowsThatHadIt) {
    // A first row that falls from its start (0.3 down to 0.05): refused.
    cond.PressureTable.RemoveAll();
    // The stored row is valid, rising from 0.3 to 0.35, so the error can only come from the value
    // typed below.
    cond.PressureTable.AppendSegment(0.3, 0.35, 0);
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    CPTable* grid = page->Grid();
    TypeIntoTableCell(*grid, 0, CPTable::kEnd, "0.05");
    // Without an error at this point the checks after Clear would prove nothing, so the test stops
    // here if there is none.
    ASSERT_TRUE(grid->GridField()->HasError());
    ASSERT_TRUE(page->HasErrorField());
    // The status line belongs to the child window that holds the table page, not to the page
    // itself.
    CContainer* window = container->GetChild(container->FindChildWithView(kPressTableTemplate));
    ASSERT_NE(window, nullptr);
    auto* status = window->Wnd()->findChild<QStatusBar*>();
    ASSERT_NE(status, nullptr);
    // The value is within its range: the status line says which rule it breaks.
    EXPECT_EQ(status->currentMessage(), UiText(6320));
    // If the text were missing, the comparison above could pass with two empty strings.
    EXPECT_FALSE(UiText(6320).isEmpty());
    // An empty text leaves the choice of message to the page, which asks for the red entries as
    // long as there are any.
    page->SetStatusText(QString());
    EXPECT_EQ(status->currentMessage(), UiText(1713)) << "the page asks for the red entries";
    // The page's Clear button, answered Yes.
    ctest::CScriptedMessages messages;
    // The answer has to be ready before the click, because the question is asked while the click
    // is being handled.
    messages.sink->Script({kAnsYes});
    auto* clear = Control(*page, 2163);
    ASSERT_NE(clear, nullptr);
    clear->click();
    ctest::Pump();
    // Clear must ask exactly once before it drops the rows.
    EXPECT_EQ(messages.sink->m_asked.size(), 1u);
    EXPECT_EQ(cond.PressureTable.GetRowCount(), 1);
    EXPECT_FALSE(grid->GridField()->HasError());
    EXPECT_FALSE(page->HasErrorField()) << "nothing is red after Clear";
    // The error has to be gone at all three levels: the grid's field, the page and the window
    // around it.
    EXPECT_FALSE(window->HasErrors());
    EXPECT_NE(status->currentMessage(), UiText(1713)) << "no call to correct red entries";
}

TEST_F(PressTableEditorTest, AbsoluteEntryTypesAThousandTimesTheStoredPressure) {
    const CUnitsType& pressure = GasPressure_T::Instance();
    // The expected numbers hold only while the selected pressure unit has a factor of 1, so the
    // test first makes sure of that.
    ASSERT_DOUBLE_EQ(pressure.GetUnitFactor(CBaseUnits::Instance().GetSelectedUnit(pressure)), 1.0)
        << "the base pressure unit";
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    CPTable* grid = page->Grid();
    // The switch is on the main page of the editor, so this also shows that an open table page
    // hears of the change.
    Control(*editor, kCtlAbsoluteSwitch)->click();
    ASSERT_NE(cond.AbsolutePressure, 0);
    EXPECT_TRUE(grid->IsAbsoluteEntry());
    // The cells show the stored value times 1000: 0.3 as 300 and the increment 0.05 as 50. The
    // dose and the interval are no pressures and stay as they are.
    EXPECT_DOUBLE_EQ(Shown(*grid, 0, CPTable::kEnd), 300);
    EXPECT_DOUBLE_EQ(Shown(*grid, 0, CPTable::kIncrement), 50);
    EXPECT_DOUBLE_EQ(Shown(*grid, 0, CPTable::kDose), 2) << "not a pressure";
    TypeIntoTableCell(*grid, 0, CPTable::kEnd, "380");
    // The typed number goes the other way, 380 / 1000 = 0.38, so the stored pressure keeps its
    // scale whichever way it is entered.
    EXPECT_DOUBLE_EQ(Row(0).ValueAt(kColRelativePressure), 0.38);
    EXPECT_DOUBLE_EQ(Shown(*grid, 0, CPTable::kEnd), 380);
    TypeIntoTableCell(*grid, 0, CPTable::kInterval, "20");
    EXPECT_EQ(Row(0).GetEquilibrationInterval(), 20) << "not scaled";

    Control(*editor, kCtlAbsoluteSwitch)->click();
    EXPECT_FALSE(grid->IsAbsoluteEntry());
    // Turning the switch off changes only what is shown; the stored 0.38 appears unscaled.
    EXPECT_DOUBLE_EQ(Shown(*grid, 0, CPTable::kEnd), 0.38);
}

TEST_F(PressTableEditorTest, TheDoseColumnsShowOnlyForFamiliesWithDosesPerRow) {
    for (bool perRow : {false, true}) {
        SCOPED_TRACE(perRow ? "option 1047" : "no option 1047");
        if (perRow)
            GiveTableOptions({kOptTableRows});
        else
            GiveTableOptions({});
        CGasAdsPressTableEditor* page = OpenTablePage();
        ASSERT_NE(page, nullptr);
        CGridCtrl* ctrl = page->Grid()->Grid();
        // A hidden column keeps its place in the grid with a width of 0, so the column numbers are
        // the same for every family.
        EXPECT_EQ(ctrl->columnWidth(CPTable::kDose + 1) > 0, perRow);
        EXPECT_EQ(ctrl->columnWidth(CPTable::kInterval + 1) > 0, perRow);
        EXPECT_GT(ctrl->columnWidth(CPTable::kEnd + 1), 0);
        // The page is closed and opened again in each round, because the family's options are
        // given before it is built.
        TearDown();
        container = nullptr;
    }
}

TEST_F(PressTableEditorTest, OpeningTheTableChangesNoStoredValue) {
    // Even an empty stored table stays empty until the user edits it, and later rows keep the
    // start pressures they hold.
    for (bool empty : {true, false}) {
        cond.PressureTable.RemoveAll();
        if (!empty) {
            cond.PressureTable.AppendSegment(0.01, 0.2, 0.05);
            // This start of 0.15 differs on purpose from the end of 0.2 before it, as the table
            // itself would not leave it.
            cond.PressureTable.AppendSegment(0.15, 0.4, 0.05);
        }
        COutStream before;
        cond.Write(before);
        CGasAdsPressTableEditor* page = OpenTablePage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Grid()->DataRowCount(), empty ? 1 : 2) << "an empty table shows a row";
        if (!empty) {
            // The cell shows the end of the row before, 0.2, while the stored start is still 0.15.
            // The byte comparison below proves that showing the one does not overwrite the other.
            EXPECT_DOUBLE_EQ(Shown(*page->Grid(), 1, CPTable::kStart), 0.2);
        }
        COutStream after;
        cond.Write(after);
        EXPECT_EQ(before.Bytes(), after.Bytes());
        TearDown();
        container = nullptr;
    }
}

TEST_F(PressTableEditorTest, ReadOnlyDisablesEveryRowButton) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    // With two data rows the delete button would be enabled in a table open to editing, so finding
    // it disabled is due to the read-only state.
    page->Grid()->AppendRow();
    page->SetReadOnly(true);
    // A rescale sets the button states again and must not undo the read-only state while doing so.
    page->UpdateScale(false);
    EXPECT_TRUE(page->Grid()->IsReadOnly()) << "a rescale keeps the grid read-only";
    EXPECT_FALSE(page->Grid()->Grid()->CanEditCell(1, CPTable::kEnd + 1));
    for (unsigned id : {2160u, 2162u, 2163u, 2164u}) {
        QAbstractButton* b = Control(*page, id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_FALSE(b->isEnabled()) << id;
    }
}

// ---- one value in several rows, from a column's popup

class PressTableColumnTest : public PressTableEditorTest {
protected:
    void SetUp() override {
        PressTableEditorTest::SetUp();
        // A family whose rows carry their own dose and interval: those columns are shown.
        GiveTableOptions({kOptTableRows});
        // Together with the row of the base fixture this makes three rows with doses 2, 3 and 4
        // and intervals 10, 20 and 30. All differ, so a test can tell which rows a command
        // changed.
        cond.PressureTable.AppendSegment(0, 0.6, 0.1, 3.0, 20);
        cond.PressureTable.AppendSegment(0, 0.9, 0.1, 4.0, 30);
    }
    // Right-clicks a cell and picks a command from the popup, answering with the typed value where
    // the command asks for one. The texts of that question come back through label and caption if
    // the test passes them.
    void RightClickAndChoose(CPTable& grid, int row, int col, int command, const QString& typed,
                             QString* label = nullptr, QString* caption = nullptr) {
        ChooseFromTablePopup(grid, row, col, command, typed, label, caption);
    }
};

TEST_F(PressTableColumnTest, AValueTypedInTheColumnEditorGoesIntoEveryRow) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    QString label, caption;
    RightClickAndChoose(*page->Grid(), 1, CPTable::kDose, kCmdColumnEditAll, "7.5", &label,
                        &caption);
    // The click was on row 1, but the command for all rows takes no notice of that.
    for (int r = 0; r < 3; ++r) EXPECT_DOUBLE_EQ(Row(r).GetDoseIncrement(), 7.5) << r;
    EXPECT_EQ(label, CStr::CStrFromResource(8245).ToQString());
    EXPECT_EQ(caption, CStr::CStrFromResource(3081).ToQString());
    EXPECT_DOUBLE_EQ(Shown(*page->Grid(), 2, CPTable::kDose), 7.5);
    EXPECT_DOUBLE_EQ(Row(2).GetStep(), 0.1) << "other columns stay";
    EXPECT_TRUE(page->IsModified());
}

TEST_F(PressTableColumnTest, TheClickedRowAloneTakesTheValueWhenNoneIsMarked) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    QString label;
    // No row is marked, so the command for selected rows falls back to the clicked one. Its
    // question has a label of its own, different from that of the command for all rows.
    RightClickAndChoose(*page->Grid(), 1, CPTable::kIncrement, kCmdColumnEditSelected, "0.02",
                        &label);
    EXPECT_EQ(label, CStr::CStrFromResource(8244).ToQString());
    EXPECT_DOUBLE_EQ(Row(0).GetStep(), 0.05);
    EXPECT_DOUBLE_EQ(Row(1).GetStep(), 0.02);
    EXPECT_DOUBLE_EQ(Row(2).GetStep(), 0.1);
}

TEST_F(PressTableColumnTest, DefaultsReplaceTheColumnsValues) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    // The default commands take a fixed value and need nothing typed: 5 for the interval and 1.0
    // for the dose.
    RightClickAndChoose(*page->Grid(), 0, CPTable::kInterval, kCmdColumnDefaultAll, {});
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Row(r).GetEquilibrationInterval(), 5) << r;
    RightClickAndChoose(*page->Grid(), 2, CPTable::kDose, kCmdColumnDefaultSelected, {});
    EXPECT_DOUBLE_EQ(Row(2).GetDoseIncrement(), 1.0);
    // Only the clicked row 2 went back to the default dose; row 1 still holds its 3.0.
    EXPECT_DOUBLE_EQ(Row(1).GetDoseIncrement(), 3.0);
}

TEST_F(PressTableColumnTest, PressureColumnsAndReadOnlyTablesHaveNoPopup) {
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    int asked = 0;
    // Takes the place of the real popup, which would wait for a user. It counts how often a menu
    // is offered, and its result of 0 picks no command.
    page->Grid()->choosePopupCommand = [&](unsigned, QPoint) {
        ++asked;
        return 0;
    };
    for (int col : {CPTable::kStart, CPTable::kEnd}) page->Grid()->OnCellRightClick(0, col, {});
    EXPECT_EQ(asked, 0);
    // The interval column does offer the popup, which shows that the hook is in use and that the
    // count of 0 above was no accident.
    page->Grid()->OnCellRightClick(0, CPTable::kInterval, {});
    EXPECT_EQ(asked, 1);
    page->SetReadOnly(true);
    page->Grid()->OnCellRightClick(0, CPTable::kInterval, {});
    // The same cell offers nothing once the table is read-only, so the count stays at 1.
    EXPECT_EQ(asked, 1);
}

TEST_F(PressTableEditorTest, Screenshot) {
    CMdiMainWindow main;
    main.resize(900, 700);
    main.show();
    CGasAdsPressTableEditor* page = OpenTablePage();
    ASSERT_NE(page, nullptr);
    page->Grid()->AppendRow();
    // The editor is made 420 wide and the table page is moved to x = 430, so the two frames lie
    // side by side in the picture and neither covers the other.
    container->Wnd()->Outer()->resize(420, 460);
    CContainer* child = container->GetChild(0);
    child->Wnd()->Outer()->resize(460, 300);
    child->Wnd()->Outer()->move(430, 40);
    // The new sizes and positions must be laid out before the window is grabbed.
    ctest::Pump();
    QImage shot = main.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    // Saving does not create folders, so the folder is made first; an existing one does no harm.
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/pressure_table_editor.png"));
}

}  // namespace

TEST_F(PressTableEditorTest, HeadingsNameTheUnitOfTheirNumbersFromTheStart) {
    // No unit is changed while the table is open: the headings are right when it is built.
    CBaseUnits& units = CBaseUnits::Instance();
    const CUnitsType& pressure = GasPressure_T::Instance();
    const CUnitsType& amount = GasAmountAdsorbed_T::Instance();
    // The selected units are shared by the whole program. They are remembered here and put back at
    // the end, so that other tests find the units they expect.
    const int16_t pressureWas = units.GetSelectedUnit(pressure);
    const int16_t amountWas = units.GetSelectedUnit(amount);
    GiveTableOptions({kOptTableRows});
    struct Case {
        int16_t pressureCode, amountCode;
        const char* pressureLabel;
        const char* amountLabel;
    };
    // Two sets of units are tried, since with a single one a heading with a fixed text could pass.
    const Case cases[] = {{32, 26, "kPa", "mmol/g"}, {34, 27, "mmHg", "cm³/g STP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressureLabel);
        units.SetUnit(pressure, c.pressureCode);
        units.SetUnit(amount, c.amountCode);
        // The click below turns the absolute switch over, and the round before left it on. Without
        // this reset the second round would turn it off and test relative pressures.
        cond.AbsolutePressure = 0;
        CGasAdsPressTableEditor* page = OpenTablePage();
        ASSERT_NE(page, nullptr);
        // With absolute pressures the pressure columns hold numbers in the selected unit, so their
        // headings must name it.
        Control(*editor, kCtlAbsoluteSwitch)->click();
        CGridCtrl* ctrl = page->Grid()->Grid();
        // Column 0 holds the row labels, so the check begins at 1. A "%Unit" left in a heading
        // means that its placeholder was never filled in.
        for (int col = 1; col < ctrl->GetColumnCount(); ++col)
            EXPECT_FALSE(ctrl->GetItemText(0, col).contains("%Unit"))
                << ctrl->GetItemText(0, col).toStdString();
        EXPECT_TRUE(ctrl->GetItemText(0, CPTable::kEnd + 1).contains(c.pressureLabel))
            << ctrl->GetItemText(0, CPTable::kEnd + 1).toStdString();
        EXPECT_TRUE(
            ctrl->GetItemText(0, CPTable::kDose + 1).contains(QString::fromUtf8(c.amountLabel)))
            << ctrl->GetItemText(0, CPTable::kDose + 1).toStdString();
        TearDown();
        container = nullptr;
    }
    units.SetUnit(pressure, pressureWas);
    units.SetUnit(amount, amountWas);
}
