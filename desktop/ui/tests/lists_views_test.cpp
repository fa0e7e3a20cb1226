// List and combo fields, plain-view layout, progress bars, tab markers between views.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/views.h"
#include "platform/desktop/dc.h"
#include "platform/desktop/dialog_template.h"
#include "test_support.h"

namespace {
// A test gives the same id to the field it adds and to the lookup of the control, so an id here
// has to agree with the template below.
enum {
    kListTmpl = 9300,
    kList = 301,
    kCombo = 302,
    kCheckList = 303,
    kReport = 304,
    kFancy = 305,
    kLOther = 306
};

// One template serves all the list tests. A test adds a field just for the control it examines and
// leaves the others unbound.
void RegisterListTemplate() {
    RegisterDialogTemplate({kListTmpl,
                            0,
                            "",
                            {{kList, ECtlKind::List, 0, "", 0, 0},
                             {kCombo, ECtlKind::Combo, 0, "", 0, 1},
                             {kCheckList, ECtlKind::CheckList, 0, "", 1, 0},
                             {kReport, ECtlKind::ListCtrl, 0, "", 1, 1},
                             {kFancy, ECtlKind::List, 0, "", 2, 0},
                             {kLOther, ECtlKind::Button, 0, "Other", 2, 1},
                             {IDOK, ECtlKind::DefButton, 0, "OK", 3, 0},
                             {IDCANCEL, ECtlKind::Button, 0, "Cancel", 3, 1}}});
}

// A dialog kept open for the test and cancelled at its end.
struct CListDlg {
    // Who ends the dialog depends on open. After a successful CreateModeless it is cancelled and
    // not deleted here as well; a dialog that never opened has no window to close and is deleted
    // directly.
    CMMFormDialog* dlg = new CMMFormDialog(nullptr, kListTmpl);
    bool open = false;
    ~CListDlg() {
        if (open)
            dlg->OnCancel();
        else
            delete dlg;
        // Lets the events queued by the closing run before the next test starts.
        Pump();
    }
    // Tests open the dialog through here and not through dlg, because the destructor relies on the
    // recorded result.
    void Open() { open = dlg->CreateModeless(nullptr); }
    QWidget* Ctl(int id) { return FindControl(dlg->GetWnd(), id); }
};

class ListsTest : public ::testing::Test {
protected:
    // The application comes first, since no widget can exist without it. The template is
    // registered again before each test under the same id.
    void SetUp() override {
        TestApp();
        RegisterListTemplate();
    }
    // As a fixture member it outlives the locals of a test body, so the sink is still installed
    // while CListDlg cancels its dialog.
    CScopedSink sink;
};
}  // namespace

TEST_F(ListsTest, PendingItemsAreReplayedWithSelection) {
    CListDlg d;
    auto* list = new CMMListBoxField(kList);
    // The items are added before any window exists. The field holds them as pending and fills the
    // control when the dialog opens, after which the pending count is back to 0.
    list->AddItem("one", 1, false);
    list->AddItem("two", 2, true);
    list->AddItem("three", 3, false);
    EXPECT_EQ(list->PendingCount(), 3);
    d.dlg->AddField(list);
    d.Open();
    auto* w = qobject_cast<QListWidget*>(d.Ctl(kList));
    ASSERT_EQ(w->count(), 3);
    EXPECT_EQ(w->item(2)->text(), "three");
    // The true given with "two" marks the selection, hence row 1. Item data is independent of the
    // row: row 2 holds 3.
    EXPECT_EQ(w->currentRow(), 1);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(list->GetItemData(2), 3);
    EXPECT_EQ(list->PendingCount(), 0);
}

// Finding the row again by its text would hit the first "Nitrogen" twice and lose one of the
// values. The data has to follow the position: 10 at row 0, 20 at row 1.
TEST_F(ListsTest, PendingItemsWithTheSameTextKeepTheirOwnData) {
    CListDlg d;
    auto* combo = new CMMComboBoxField(kCombo);
    combo->AddItem("Nitrogen", 10, false);
    combo->AddItem("Nitrogen", 20, false);
    d.dlg->AddField(combo);
    d.Open();
    EXPECT_EQ(combo->GetItemData(0), 10);
    EXPECT_EQ(combo->GetItemData(1), 20);
}

TEST_F(ListsTest, ListNotEnabledForSelectionIgnoresClicks) {
    CListDlg d;
    auto* list = new CMMListBoxField(kList);
    for (int i = 0; i < 5; ++i) list->AddItem(QString("item %1").arg(i), i, false);
    int fired = 0, owner = 0;
    list->Subscribe(kEvSelChanged, &owner, [&](zEvent*) {
        ++fired;
        return 0;
    });
    d.dlg->AddField(list);
    d.Open();
    // Disabling the field blocks selection only. The Qt widget stays enabled, so the field itself
    // has to reject the click.
    list->Disable();
    auto* w = qobject_cast<QListWidget*>(d.Ctl(kList));
    EXPECT_TRUE(w->isEnabled());  // it still scrolls
    // Cleared here so that the flag checked below can only come from the click.
    d.dlg->SetModified(false);
    w->show();
    // An item view takes mouse events on its viewport, and visualItemRect is in viewport
    // coordinates.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, w->visualItemRect(w->item(2)).center());
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(d.dlg->IsModified());
    // The refusal covers calls from code too: SelectItem answers -1 instead of a row.
    EXPECT_EQ(list->SelectItem(1, true), -1);
    list->Enable(true);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, w->visualItemRect(w->item(3)).center());
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(list->GetCurSel(), 3);
    EXPECT_TRUE(d.dlg->IsModified());
    // Row -1 clears the selection. This counts as a change as well, so the handler runs a second
    // time.
    list->SetCurSel(-1);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(fired, 2);
}

TEST_F(ListsTest, TypedComboBindsItemDataAndNeedsASelection) {
    CListDlg d;
    int gas = 20;
    auto* combo = new CMMComboBoxTypedField<int>(kCombo, &gas);
    combo->AddItem("Nitrogen", 10, false);
    combo->AddItem("Argon", 20, false);
    combo->AddItem("Krypton", 30, false);
    d.dlg->AddField(combo);
    d.Open();
    auto* w = qobject_cast<QComboBox*>(d.Ctl(kCombo));
    EXPECT_EQ(w->currentIndex(), 1);  // the item whose data equals the bound value
    combo->UserSelect(2);
    EXPECT_EQ(gas, 30);
    // With the items gone there is no selection to take data from. Commit reports failure and must
    // leave the bound value at 30 instead of writing a default.
    combo->ResetContent();
    EXPECT_FALSE(combo->Commit());
    EXPECT_EQ(gas, 30);
}

// Choosing the item that is already stored changes nothing and leaves the form unmarked.
TEST_F(ListsTest, TypedComboMarksTheFormOnlyForAnotherItem) {
    // gas starts at 20. Item 1 carries 20, so nothing changes; item 2 carries 30, which is stored
    // and marks the form. Each pass has its own dialog, closed at the end of the pass.
    for (const auto& [item, marked] : {std::pair{1, false}, {2, true}}) {
        SCOPED_TRACE(item);
        CListDlg d;
        int gas = 20;
        auto* combo = new CMMComboBoxTypedField<int>(kCombo, &gas);
        combo->AddItem("Nitrogen", 10, false);
        combo->AddItem("Argon", 20, false);
        combo->AddItem("Krypton", 30, false);
        d.dlg->AddField(combo);
        d.Open();
        d.dlg->SetModified(false);
        combo->UserSelect(item);
        EXPECT_EQ(gas, marked ? 30 : 20);
        EXPECT_EQ(d.dlg->IsModified(), marked);
    }
}

TEST_F(ListsTest, CheckListFiresItemCheckedAndCommits) {
    CListDlg d;
    auto* cl = new CMMCheckListBoxField(kCheckList);
    cl->AddItem("a", 1, false);
    // For a check list the last argument is the initial check mark, not the selection.
    cl->AddItem("b", 2, true);
    std::vector<int> checked;
    int owner = 0;
    cl->Subscribe(kEvItemChecked, &owner, [&](zEvent* e) {
        checked.push_back(e->param);
        return 0;
    });
    d.dlg->AddField(cl);
    d.Open();
    EXPECT_TRUE(cl->IsItemChecked(1));
    EXPECT_FALSE(cl->IsItemChecked(0));
    // The mark is set on the Qt item, as a user's click would do, and not through the field. The
    // event carries the row, 0, and not the item data, 1. The initial mark of "b" must not be
    // reported, or the vector would hold more than one entry.
    qobject_cast<QListWidget*>(d.Ctl(kCheckList))->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(checked, std::vector<int>{0});
    EXPECT_TRUE(d.dlg->IsModified());
}

TEST_F(ListsTest, ReportListSortsByColumnAndReverses) {
    CListDlg d;
    // The comparison works on item data, and the sign of param gives the direction: above zero, b
    // - a puts the larger value first.
    auto cmp = [](int a, int b, int param) { return param > 0 ? b - a : a - b; };
    auto* lc = new CMMListCtrlField(kReport, false, cmp);
    d.dlg->AddField(lc);
    d.Open();
    lc->InsertItem({"b"}, 2);
    lc->InsertItem({"a"}, 1);
    // With fewer than three items the click is ignored: the rows stay 2, 1 and no sort column is
    // recorded.
    lc->ColumnClick(0);  // two items: nothing
    EXPECT_EQ(lc->GetItemData(0), 2);
    EXPECT_EQ(lc->SortColumn(), -1);
    lc->InsertItem({"c"}, 3);
    lc->ColumnClick(0);
    std::vector<int> order{lc->GetItemData(0), lc->GetItemData(1), lc->GetItemData(2)};
    lc->ColumnClick(0);
    // The second click on the same column turns the order round. Rows 1, 2, 3 read from the bottom
    // give 3, 2, 1 again, equal to the first order.
    std::vector<int> reversed{lc->GetItemData(2), lc->GetItemData(1), lc->GetItemData(0)};
    EXPECT_EQ(order, reversed);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST_F(ListsTest, FancyListMovesEntriesExceptPastTheEnds) {
    CListDlg d;
    auto* fl = new CMMFancyListField(kFancy);
    std::vector<std::pair<int, int>> moves;
    fl->onMove = [&](int key, int index) { moves.emplace_back(key, index); };
    d.dlg->AddField(fl);
    d.Open();
    // Index -1 appends, so "red" is row 0 and "plain" row 1. An invalid QColor means no colour of
    // its own, and the text stays black.
    fl->InsertItem(-1, "red", 0, false, QColor(255, 0, 0));
    fl->InsertItem(-1, "plain", 1, false, QColor());
    auto* w = qobject_cast<QListWidget*>(d.Ctl(kFancy));
    EXPECT_EQ(w->item(0)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(w->item(1)->foreground().color(), QColor(0, 0, 0));
    w->setCurrentRow(1);
    QTest::keyClick(w, Qt::Key_Down, Qt::ControlModifier);  // last entry: nothing
    EXPECT_TRUE(moves.empty());
    QTest::keyClick(w, Qt::Key_Up, Qt::ControlModifier);
    ASSERT_EQ(moves.size(), 1u);
    // The callback gets the key and the row the entry had when the key was pressed, here 1.
    EXPECT_EQ(moves[0], std::make_pair(static_cast<int>(Qt::Key_Up), 1));
    // Stored colours have to shift with the rows. Once "red" is gone, row 0 is "plain", whose
    // colour is the invalid one.
    fl->RemoveItem(0);
    EXPECT_EQ(fl->ItemColour(0), QColor());
}

TEST_F(ListsTest, PlainViewLaysOutLeftAlignedButtons) {
    QWidget parent;
    parent.resize(300, 40);
    CMMView view(&parent, QRect(0, 0, 300, 40));
    auto* a = new CMMButtonField(&view, QRect(0, 0, 100, 20), "A", 601);
    auto* b = new CMMButtonField(&view, QRect(0, 0, 100, 20), "B", 602);
    auto* c = new CMMButtonField(&view, QRect(0, 0, 50, 20), "C", 603);
    view.AddLayoutField(a, CMMView::kLeft);
    view.AddLayoutField(b, CMMView::kLeft);
    // Fields stand 10 from the edge and 10 apart: A starts at 10, and B at 10 + 100 + 10 = 120.
    // The height gives y = (40 - 20) / 2 = 10.
    EXPECT_EQ(a->GetControl()->x(), 10);
    EXPECT_EQ(b->GetControl()->x(), 120);
    EXPECT_EQ(a->GetControl()->y(), 10);  // centred on the middle
    view.AddLayoutField(c, CMMView::kRight);
    // QRect::right() is one less than left plus width, hence the + 1. The right margin is 10 too:
    // 300 - 10 = 290.
    EXPECT_EQ(c->GetControl()->geometry().right() + 1, 290);
}

TEST_F(ListsTest, ProgressBarClampsPercent) {
    struct Case {
        int percent;
        QColor atQuarter, atThreeQuarters;
    };
    const QColor blue(0, 0, 255), white(255, 255, 255);
    // 150 counts as 100 and -5 as 0. At 50 the bar ends between the two sample points, x = 25 and
    // x = 75.
    const Case cases[] = {{150, blue, blue}, {-5, white, white}, {50, blue, white}};
    for (const Case& c : cases) {
        QImage img(100, 20, QImage::Format_RGB32);
        // Starting from black, white at a sample point proves that the empty part of the bar was
        // painted.
        img.fill(Qt::black);
        {
            // The inner block ends the device context before the pixels of the image are read.
            CDC dc(&img);
            DrawProgressBar(dc, QRect(0, 0, 100, 20), blue, QString(), c.percent);
        }
        EXPECT_EQ(img.pixelColor(25, 10), c.atQuarter) << c.percent;
        EXPECT_EQ(img.pixelColor(75, 10), c.atThreeQuarters) << c.percent;
        EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0)) << c.percent;  // the frame
    }
}

namespace {
enum { kTabTmpl = 9301, kTabEmptyTmpl = 9302 };
class CTabFrame : public CMMViewFrame {
public:
    // Creates nothing, because the test builds its views itself and attaches them.
    bool CreateViews() override { return true; }
};
}  // namespace

TEST_F(ListsTest, TabMarkersMoveFocusToTheNextViewThatCanTakeIt) {
    RegisterDialogTemplate(
        {kTabTmpl,
         0,
         "",
         {{401, ECtlKind::Edit, 0, "", 0, 0}, {402, ECtlKind::Edit, 0, "", 0, 1}}});
    // The middle view has a label only, so it offers nothing that can take the focus and Tab has
    // to pass over it.
    RegisterDialogTemplate({kTabEmptyTmpl, 0, "", {{403, ECtlKind::Static, 0, "Nothing", 0, 0}}});
    auto* frame = new CTabFrame();
    ASSERT_TRUE(frame->Create(QRect(0, 0, 500, 400)));
    QString s1, s2, s3;
    CMMFormView v1(frame, kTabTmpl, QRect(0, 0, 400, 60));
    CMMFormView v2(frame, kTabEmptyTmpl, QRect(0, 60, 400, 60));
    CMMFormView v3(frame, kTabTmpl, QRect(0, 120, 400, 60));
    for (CMMFormView* v : {&v1, &v3}) {
        v->AddField(new CMMTextEditField(401, v == &v1 ? &s1 : &s3, 10));
        v->AddField(new CMMTextEditField(402, &s2, 10));
    }
    // A view joins the frame first, then binds its fields, then gets its markers. The loop follows
    // the order from top to bottom in which Tab is to walk the views.
    for (CMMFormView* v : {&v1, &v2, &v3}) {
        frame->AttachView(v);
        v->AttachFields();
        v->CreateTabMarkers();
    }
    EXPECT_FALSE(v2.HasFields());  // only the markers
    EXPECT_EQ(v2.FindFirstFocusableField(), nullptr);
    EXPECT_EQ(v1.FindFirstFocusableField()->GetId(), 401u);
    EXPECT_EQ(v1.FindLastFocusableField()->GetId(), 402u);
    frame->Wnd()->Outer()->show();
    FocusOn(FindControl(v1.GetWnd(), 402));
    frame->SetActiveView(&v1);
    // 402 is the last field of v1, so Tab leaves the view. The focus skips v2 and lands on the
    // first field of v3, and the active view changes with it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Pump();
    EXPECT_EQ(QApplication::focusWidget(), FindControl(v3.GetWnd(), 401));
    EXPECT_EQ(frame->ActiveView(), &v3);
    frame->SetMaxTrackRect(QRect(0, 0, 800, 600));
    EXPECT_FALSE(frame->HasMaximiseBox());
    // The views are locals that outlive the frame, so they are detached before it is destroyed and
    // deleted.
    for (CMMFormView* v : {&v1, &v2, &v3}) frame->DetachView(v);
    frame->DestroyFrame();
    delete frame;
    Pump();
}

TEST_F(ListsTest, AccessKeyOfALabelFocusesTheControlAfterIt) {
    RegisterDialogTemplate({9303,
                            0,
                            "",
                            {{411, ECtlKind::Static, 0, "&Mass", 0, 0},
                             {412, ECtlKind::Edit, 0, "", 0, 1},
                             {413, ECtlKind::Edit, 0, "", 1, 1}}});
    CMMFormDialog* dlg = new CMMFormDialog(nullptr, 9303);
    ASSERT_TRUE(dlg->CreateModeless(nullptr));
    // Focus starts on the other edit field, so finding it on 412 afterwards proves that the key
    // moved it.
    FocusOn(FindControl(dlg->GetWnd(), 413));
    // A label cannot take the focus, so its key passes to the next control. Case does not matter:
    // 'm' matches "&Mass". A key that no caption has gives false.
    EXPECT_TRUE(dlg->HandleMnemonic(QChar('m')));
    Pump();
    EXPECT_EQ(QApplication::focusWidget(), FindControl(dlg->GetWnd(), 412));
    EXPECT_FALSE(dlg->HandleMnemonic(QChar('z')));
    dlg->OnCancel();
    Pump();
}
