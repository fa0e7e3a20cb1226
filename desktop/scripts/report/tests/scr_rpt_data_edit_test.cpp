// The data report's dialog: items added where the selection is (the blank last line appends),
// a cancelled item dialog adds nothing, moves at the ends do nothing, the recording-table combo,
// and Cancel of the whole dialog undoing every change, item dialogs included.
#include "desktop/scripts/report/scr_rpt_data_edit.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include "desktop/scripts/report/scr_rpt.h"
#include "desktop/scripts/report/scr_rpt_graph.h"
#include "desktop/scripts/report/scr_rpt_item_dlgs.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/report/tests/scr_report_dlg_support.h"
#include "desktop/scripts/scr_anl_script.h"

namespace {

using scrdlg::Bytes;
using scrdlg::Click;
using scrdlg::Ctl;
using scrdlg::OnOpenDialog;
using scrdlg::Type;

// Drives the report's dialog through its controls and compares the list lines, the report's items
// and its stored bytes afterwards. Edit runs the dialog modally, so a test first hands
// OnOpenDialog a callback, then calls Edit; the callback does the clicking and copies what it sees
// into local variables that are checked once Edit has returned. Item dialogs nest the same way,
// with their callback registered just before the click that opens them. The two recording tables
// from SetUp are shared by the tests, and their order fixes the positions in the table combo.
class ScrDataEdit : public ::testing::Test {
protected:
    void SetUp() override {
        scrdlg::SetUpLibrary();
        // The channel counts differ, two against one, so the length of a channel list tells which
        // table a dialog was given.
        tables.Add(CStr(u"Continuous"))->Channels() = {1, 3};
        tables.Add(CStr(u"Fast"))->Channels() = {2};
    }
    static void Select(QWidget* dlg, int line) {
        Ctl<QListWidget>(dlg, kScrCtlItemList)->setCurrentRow(line);
    }
    // The result includes the blank last line, so a report with two items gives three lines.
    static QStringList Lines(QWidget* dlg) {
        QStringList lines;
        auto* list = Ctl<QListWidget>(dlg, kScrCtlItemList);
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }
    // Adds an item of the button's kind, its dialog closed with OK (titled) or Cancel.
    static void Add(QWidget* dlg, unsigned button, const char* title) {
        // Registered before the click below, which opens the item's dialog and does not come back
        // until that dialog is closed. A null title stands for Cancel.
        OnOpenDialog([title](QWidget* item) {
            if (title) {
                Type(item, kScrCtlTitle, title);
                Click(item, IDOK);
            } else {
                Click(item, IDCANCEL);
            }
        });
        Click(dlg, button);
    }
    CScrRecTableList tables{0};
};

TEST_F(ScrDataEdit, AddsWhereSelectedMovesAndDeletes) {
    CScrRptData report(0);
    QStringList afterAdds, afterMoves, afterDelete;
    // Both start as the opposite of what is expected, so the checks also fail if the callback
    // never runs.
    bool editOnBlank = true, editOnItem = false;
    int selectedAfterAdd = -1;
    OnOpenDialog([&](QWidget* dlg) {
        EXPECT_EQ(Lines(dlg), QStringList{QString()}) << "only the blank line";
        editOnBlank = Ctl<QWidget>(dlg, kScrCtlEditItem)->isEnabled();
        Add(dlg, kScrCtlAddTable, "T");  // blank line selected: appended
        // The list is now T and the blank line, and row 1 is the blank one. That is why G can be
        // added next without selecting anything and still lands after T.
        selectedAfterAdd = Ctl<QListWidget>(dlg, kScrCtlItemList)->currentRow();
        Add(dlg, kScrCtlAddGraph, "G");
        Add(dlg, kScrCtlAddHistogram, nullptr);  // cancelled: nothing added
        Select(dlg, 0);
        editOnItem = Ctl<QWidget>(dlg, kScrCtlEditItem)->isEnabled();
        // Row 0 is T, so S goes in front of it and the list becomes S, T, G, blank.
        Add(dlg, kScrCtlAdd1DStat, "S");  // before the selected item
        afterAdds = Lines(dlg);
        Select(dlg, 0);
        Click(dlg, kScrCtlItemUp);  // the first cannot move up
        // Moves S below T, giving T, S, G, blank. The Up click before it must have changed
        // nothing, or the result would differ.
        Click(dlg, kScrCtlItemDown);
        Select(dlg, 2);
        // Row 2 is G, the last real item; the blank line is no place to move to and must stay at
        // the end.
        Click(dlg, kScrCtlItemDown);  // the last cannot move down
        afterMoves = Lines(dlg);
        Select(dlg, 1);
        // Row 1 is S after the moves, so T and G are left.
        Click(dlg, kScrCtlDeleteItem);
        afterDelete = Lines(dlg);
        Type(dlg, kScrCtlDataTitle, "Pressure test");
        Click(dlg, IDOK);
    });
    // The callback runs inside this call, so the locals it captured by reference are still alive.
    ASSERT_TRUE(report.Edit(nullptr, &tables));
    EXPECT_FALSE(editOnBlank);
    EXPECT_TRUE(editOnItem);
    EXPECT_EQ(selectedAfterAdd, 1) << "the blank line stays selected";
    EXPECT_EQ(afterAdds, (QStringList{"S", "T", "G", ""}));
    EXPECT_EQ(afterMoves, (QStringList{"T", "S", "G", ""}));
    EXPECT_EQ(afterDelete, (QStringList{"T", "G", ""}));
    // Has to stop the test on a mismatch, because the lines below index the items.
    ASSERT_EQ(report.GetItemCount(), 2);
    EXPECT_EQ(report.GetItem(0)->GetKind(), CScrRptItem::kTable);
    EXPECT_EQ(report.GetItem(1)->GetKind(), CScrRptItem::kGraph);
    EXPECT_EQ(report.GetTitle(), CStr(u"Pressure test"));
    EXPECT_FALSE(report.HasSnapshot());
}

TEST_F(ScrDataEdit, EditRenamesTheLineAndTheItemDialogSeesTheReportsTable) {
    CScrRptData report(0);
    auto graph = std::make_unique<CScrRptGraph>(0);
    graph->SetTitle(CStr(u"Old"));
    report.InsertItem(std::move(graph), 0);
    QStringList lines, channels;
    OnOpenDialog([&](QWidget* dlg) {
        Select(dlg, 0);
        OnOpenDialog([&](QWidget* item) {
            // The first curve's list has no entry for none, so its length is exactly the number of
            // channels in the table.
            channels = scrdlg::Entries(item, kScrCtlAxisChannel + 1);
            Type(item, kScrCtlTitle, "New");
            Click(item, IDOK);
        });
        Click(dlg, kScrCtlEditItem);
        // The click above returns after the item dialog has closed, so the line already shows the
        // new title.
        lines = Lines(dlg);
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(report.Edit(nullptr, &tables));
    EXPECT_EQ(lines, (QStringList{"New", ""}));
    EXPECT_EQ(channels.size(), 2) << "the channels of the report's recording table";
}

TEST_F(ScrDataEdit, CancelUndoesItemsTitleAndTable) {
    CScrRptData report(0);
    report.InsertItem(std::make_unique<CScrRptTable>(0), 0);
    // Taken after the insertion, so the comparison covers the item that was there before the
    // dialog opened.
    const std::vector<uint8_t> before = Bytes(report);
    OnOpenDialog([&](QWidget* dlg) {
        Add(dlg, kScrCtlAddGraph, "G");
        // Row 0 is the original table item. Its own dialog is accepted with OK, and Cancel of the
        // outer dialog must still undo that change.
        Select(dlg, 0);
        OnOpenDialog([](QWidget* item) {
            Type(item, kScrCtlTitle, "Changed");
            Click(item, IDOK);
        });
        Click(dlg, kScrCtlEditItem);
        scrdlg::Choose(dlg, kScrCtlDataTable, 1);
        Type(dlg, kScrCtlDataTitle, "Other");
        Click(dlg, IDCANCEL);
    });
    EXPECT_FALSE(report.Edit(nullptr, &tables));
    EXPECT_EQ(Bytes(report), before);
    EXPECT_FALSE(report.HasSnapshot());
}

TEST_F(ScrDataEdit, TableComboListsAMissingTableFirstAndTakesTheChoice) {
    CScrRptData report(0);
    report.SetTableName(CStr(u"Gone"));
    QStringList entries;
    int shown = -1;
    OnOpenDialog([&](QWidget* dlg) {
        entries = scrdlg::Entries(dlg, kScrCtlDataTable);
        shown = Ctl<QComboBox>(dlg, kScrCtlDataTable)->currentIndex();
        // The unknown name takes position 0 and pushes the others down by one, so position 2 is
        // Fast rather than Continuous.
        scrdlg::Choose(dlg, kScrCtlDataTable, 2);
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(report.Edit(nullptr, &tables));
    EXPECT_EQ(entries, (QStringList{"Gone", "Continuous", "Fast"}));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(report.GetTableName(), CStr(u"Fast"));
}

}  // namespace
