/*
 * Exercises the desktop widget layer through real Qt widgets and synthetic key, close and timer
 * events. Each test builds its own window, grid or menu, hooks lambdas into the callbacks and
 * checks what they recorded. The tests share one application object, which the fixture creates
 * before any widget exists. Templates and the dialog text lookup are registered through free
 * functions and so outlive a single test. Work that is posted or deferred runs only when a test
 * pumps the event queue itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <type_traits>

#include "platform/desktop/control_hook.h"
#include "platform/desktop/dc.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/event_loop.h"
#include "platform/desktop/grid_ctrl.h"
#include "platform/desktop/menu.h"
#include "platform/desktop/windows.h"

// LeakSanitizer looks this function up by its unmangled name, hence the C linkage. Leaks with
// libfontconfig in their allocation stack are then left out of the report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

// QApplication keeps references to argc and argv, so both must live as long as it does; static
// storage ensures that. The object is created on the first call and never deleted, because a
// process may hold only one and later tests reuse it.
static QApplication& App() {
    static int argc = 1;
    static char arg0[] = "platform_desktop_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Owners of a painter, a timer or signal connections to themselves cannot be copied: a copy
// would end or delete the same object twice, or leave the connections on the original.
static_assert(!std::is_copy_constructible_v<CDC> && !std::is_copy_assignable_v<CDC>);
static_assert(!std::is_copy_constructible_v<CUiTicker> && !std::is_copy_assignable_v<CUiTicker>);
static_assert(!std::is_copy_constructible_v<CCommandMenu> &&
              !std::is_copy_assignable_v<CCommandMenu>);

class PlatformTest : public ::testing::Test {
protected:
    // Qt aborts when a widget is constructed without an application object, so this has to run
    // before the test body.
    void SetUp() override { App(); }
};

TEST_F(PlatformTest, TemplateBuildsControlsFindableById) {
    RegisterDialogTemplate({9001,
                            0,
                            "Probe",
                            {{100, ECtlKind::Static, 0, "Name", 0, 0},
                             {101, ECtlKind::Edit, 0, "", 0, 1},
                             {102, ECtlKind::Check, 0, "Flag", 1, 0},
                             {IDOK, ECtlKind::DefButton, 0, "OK", 2, 0},
                             {IDCANCEL, ECtlKind::Button, 0, "Cancel", 2, 1}}});
    CDialogWindow dlg(9001, nullptr);
    ASSERT_TRUE(dlg.HasTemplate());
    EXPECT_EQ(dlg.windowTitle(), "Probe");
    EXPECT_NE(qobject_cast<QLineEdit*>(FindControl(&dlg, 101)), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox*>(FindControl(&dlg, 102)), nullptr);
    EXPECT_EQ(ControlId(FindControl(&dlg, 102)), 102);
    // An id the template does not contain gives null, and so does 0.
    EXPECT_EQ(FindControl(&dlg, 555), nullptr);
    EXPECT_EQ(FindControl(&dlg, 0), nullptr);
    // An unknown template id still yields a usable dialog object; only HasTemplate tells the
    // difference.
    EXPECT_FALSE(CDialogWindow(424242, nullptr).HasTemplate());
    EXPECT_TRUE(MeasureTemplate(9001).isValid());
    EXPECT_FALSE(MeasureTemplate(424242).isValid());
}

TEST_F(PlatformTest, DialogTextLookupWinsOverLiteral) {
    // The lookup answers 77 only. For 78 it returns an empty string, which makes DialogText fall
    // back to the literal.
    SetDialogTextLookup([](int id) { return id == 77 ? QString("Looked up") : QString(); });
    EXPECT_EQ(DialogText(77, "lit"), "Looked up");
    EXPECT_EQ(DialogText(78, "lit"), "lit");
    // The lookup is shared by the whole process, so it is removed again before other tests build
    // dialogs.
    SetDialogTextLookup(nullptr);
}

TEST_F(PlatformTest, HookSwallowsRejectedCharactersAndSeesPaste) {
    QLineEdit ed;
    CControlHook hook(&ed);
    hook.onChar = [](QChar c) { return c.isDigit(); };
    QString pasted;
    hook.onPaste = [&](const QString& t) { pasted = t; };
    // The hook refuses a and b one key at a time, so of "1a2b3" only "123" reaches the edit.
    QTest::keyClicks(&ed, "1a2b3");
    EXPECT_EQ(ed.text(), "123");
    QApplication::clipboard()->setText("45x");
    // The cursor stands after "123", so the pasted "45x" is appended. The x gets in although
    // onChar would refuse it as a typed key.
    QTest::keyClick(&ed, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pasted, "45x");
    EXPECT_EQ(ed.text(), "12345x");  // the paste itself is never blocked
}

TEST_F(PlatformTest, DialogRoutesOkAndCancelToOwner) {
    RegisterDialogTemplate({9002, 0, "", {{IDOK, ECtlKind::DefButton, 0, "OK", 0, 0}}});
    CDialogWindow dlg(9002, nullptr);
    int ok = 0, cancel = 0;
    dlg.onOkCommand = [&] { ++ok; };
    dlg.onCancelCommand = [&] { ++cancel; };
    dlg.show();
    // Escape and close() both arrive at reject(), which calls onCancelCommand instead of ending
    // the dialog. That makes two cancels with the window still open.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    dlg.close();
    EXPECT_EQ(cancel, 2);
    EXPECT_TRUE(dlg.isVisible());  // the owner decides when to end
    dlg.accept();
    EXPECT_EQ(ok, 1);
    // EndDialog skips the OK and Cancel callbacks: it hides the dialog and stores the result
    // directly.
    dlg.EndDialog(IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
}

TEST_F(PlatformTest, GridRowsCellsAndInPlaceEdit) {
    CGridCtrl grid;
    // The grid starts with one fixed row and one fixed column; widening it to three columns leaves
    // columns 1 and 2 as ordinary cells.
    grid.SetColumnCount(1);
    grid.SetRowCount(1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetColumnCount(3);
    EXPECT_EQ(grid.InsertRow("", 0), -1);  // never before the fixed row
    // Without a position a row is appended. After "a" and "b", inserting "c" at 1 pushes the
    // others down, giving header, c, a, b.
    EXPECT_EQ(grid.InsertRow("a"), 1);
    EXPECT_EQ(grid.InsertRow("b"), 2);
    EXPECT_EQ(grid.InsertRow("c", 1), 1);
    EXPECT_EQ(grid.GetItemText(1, 0), "c");
    EXPECT_EQ(grid.GetItemText(2, 0), "a");
    // The fixed row cannot be deleted. Removing row 1 takes out "c" and leaves three rows, the
    // header included.
    EXPECT_FALSE(grid.DeleteRow(0));
    EXPECT_TRUE(grid.DeleteRow(1));
    EXPECT_EQ(grid.GetRowCount(), 3);

    // A cell type can filter typed characters by overriding IsCharValid.
    struct DigitCell : CGridCell {
        bool IsCharValid(QChar c) override { return c.isDigit(); }
    };
    grid.SetCell(1, 1, std::make_unique<DigitCell>());
    QString seen;
    // Receives the row, column and new text when the edit ends; returning true accepts the text.
    grid.onValidateEdit = [&](int r, int c, const QString& t) {
        seen = QString("%1,%2:%3").arg(r).arg(c).arg(t);
        return true;
    };
    grid.resize(300, 200);
    grid.show();
    grid.EditCell(1, 1);
    QLineEdit* ed = qobject_cast<QLineEdit*>(grid.OpenEditor());
    ASSERT_NE(ed, nullptr);
    // The x is dropped by DigitCell, so the validator sees "42" and the cell stores it and is
    // marked modified.
    QTest::keyClicks(ed, "4x2");
    grid.EndEditing();
    EXPECT_EQ(seen, "1,1:42");
    EXPECT_EQ(grid.GetItemText(1, 1), "42");
    EXPECT_TRUE(grid.GetItemState(1, 1) & GVIS_MODIFIED);

    // Three separate things block editing: the read-only state of a cell, a position in the fixed
    // row, and the switch for the whole grid, which also stops cell (1, 1) that was edited above.
    grid.SetItemState(2, 2, GVIS_READONLY);
    EXPECT_FALSE(grid.CanEditCell(2, 2));
    EXPECT_FALSE(grid.CanEditCell(0, 1));
    grid.SetEditable(false);
    EXPECT_FALSE(grid.CanEditCell(1, 1));
}

TEST_F(PlatformTest, DeviceContextDrawsOnImage) {
    QImage img(40, 20, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before anything is compared.
    img.fill(Qt::black);
    {
        // The inner block ends the device context, and its painter with it, before the pixels are
        // read.
        CDC dc(&img);
        dc.FillSolidRect(QRect(0, 0, 20, 20), QColor(255, 0, 0));
        dc.FrameRect(QRect(0, 0, 40, 20), QColor(0, 0, 255));
    }
    // The fill covers x 0 to 19, so (10, 10) is red and (30, 10) keeps the black background. The
    // frame lies inside its rectangle, so the last pixel (39, 19) is blue.
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(30, 10), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(39, 19), QColor(0, 0, 255));
}

TEST_F(PlatformTest, PostedCallsAndIdleWorkRunOnTheLoop) {
    int posted = 0, steps = 0;
    PostUiCall([&] { ++posted; });
    // Idle work is repeated while it returns true. Here calls one and two return true and the
    // third returns false, which removes it from the queue.
    QueueIdleWork([&] { return ++steps < 3; });
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(PendingIdleWork(), 1);
    // The pass limit makes a broken queue fail the checks below instead of hanging the test.
    for (int i = 0; i < 20 && (steps < 3 || posted == 0); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(PendingIdleWork(), 0);
    CUiTicker t([] {}, 100);
    EXPECT_TRUE(t.IsRunning());
    EXPECT_TRUE(StartLinkTimerTick()->IsRunning());  // handed over owned, ended with its owner
    EXPECT_EQ(t.PeriodMs(), 100);
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
}

TEST_F(PlatformTest, MdiChildAsksBeforeClosing) {
    CMdiMainWindow main;
    // AddChild hands the frame to a sub-window, so Qt's parent ownership deletes it, not the test.
    auto* frame = new CMdiChildFrame();
    bool allow = false;
    int destroyed = 0;
    frame->onCanClose = [&] { return allow; };
    frame->onDestroying = [&] { ++destroyed; };
    main.AddChild(frame);
    main.show();
    // Closing the sub-window closes the frame inside it first, so a refusal by onCanClose keeps
    // both open and reports nothing.
    frame->Outer()->close();
    EXPECT_EQ(destroyed, 0);
    allow = true;
    frame->Outer()->close();
    EXPECT_EQ(destroyed, 1);
    // deleteLater normally waits for an event loop, and none runs here, so the deferred deletions
    // are delivered by hand before the list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.Area()->subWindowList().isEmpty());
}

TEST_F(PlatformTest, MenuUpdateAndCommands) {
    QMenu m;
    CCommandMenu menu(&m);
    menu.AddItem(1097, "Service", true);
    menu.AddItem(22, "Other");
    int got = 0;
    menu.onCommand = [&](int id) { got = id; };
    menu.onUpdate = [](SCmdUI& ui) {
        if (ui.id == 1097) ui.checked = true;
        if (ui.id == 22) ui.enabled = false;
    };
    // Runs onUpdate over the items, which checks 1097 and disables 22.
    menu.UpdateItems();
    EXPECT_TRUE(menu.FindItem(1097)->isChecked());
    // Triggering a disabled item does not reach onCommand, so got keeps its 0.
    menu.Trigger(22);
    EXPECT_EQ(got, 0);
    menu.Trigger(1097);
    EXPECT_EQ(got, 1097);
}
