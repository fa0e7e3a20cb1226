// The window watch the program tests find their dialogs with. A dialog is a child of the window
// it opens over, so a pick that asks whether a control lies anywhere below a window holds for
// that window too: the watch must act on the dialog itself, whatever order the open windows
// come in.
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

#include "program_fixture.h"

namespace {

class ProgramFixtureTest : public ProgramTest {
protected:
    // A dialog that holds the control the picks look for.
    static QDialog* DialogWithControl(QWidget* parent) {
        auto* dialog = new QDialog(parent);
        auto* field = new QLineEdit(dialog);
        field->setObjectName(kControl);
        (new QVBoxLayout(dialog))->addWidget(field);
        return dialog;
    }
    // Lets the watch look at the open windows `ticks` times more (bounded).
    void LetWatchLook(int ticks) {
        const int until = m_looked + ticks;
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_looked >= until; }, 5000))
            << "the watch never looked";
    }
    // The loose pick the tests used to write: a control of the id anywhere below the window.
    std::function<bool(QWidget*)> LoosePick() {
        return [this](QWidget* w) {
            if (dynamic_cast<CMainFrameBase*>(w)) ++m_looked;
            return w->findChild<QWidget*>(kControl) != nullptr;
        };
    }
    static constexpr const char* kControl = "ctl4242";
    int m_looked = 0;
};

TEST_F(ProgramFixtureTest, TheWatchActsOnTheDialogNotOnTheWindowItOpensOver) {
    StartProgram();
    struct SCase {
        const char* name;
        bool overMainWindow, mainHoldsOne;
    };
    for (const SCase& c : {SCase{"dialog over the main window", true, false},
                           SCase{"dialog of its own, main window holds the id", false, true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QLineEdit> own;
        if (c.mainHoldsOne) {
            own = std::make_unique<QLineEdit>(frame);
            own->setObjectName(kControl);
        }
        std::unique_ptr<QDialog> dialog(DialogWithControl(c.overMainWindow ? frame : nullptr));
        QList<QWidget*> acted;
        const SWatch watch = WatchFor(LoosePick(), [&](QWidget* w) { acted << w; });
        // Built but not shown yet, the dialog is no window to act on, and neither is the main
        // window the pick now holds for.
        LetWatchLook(3);
        EXPECT_TRUE(acted.isEmpty()) << "acted on the main window before the dialog showed";
        dialog->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !acted.isEmpty(); }, 5000)) << "no window came";
        ASSERT_EQ(acted.size(), 1);
        EXPECT_EQ(acted.front(), dialog.get());
        watch.Stop();
    }
}

TEST_F(ProgramFixtureTest, TheWatchActsOnTheInnermostOfNestedDialogs) {
    StartProgram();
    std::unique_ptr<QDialog> outer(DialogWithControl(frame));
    outer->show();
    QDialog* inner = DialogWithControl(outer.get());
    QList<QWidget*> acted;
    const SWatch watch = WatchFor(LoosePick(), [&](QWidget* w) { acted << w; });
    // Both the main window and the outer dialog hold the inner dialog's field below them.
    inner->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !acted.isEmpty(); }, 5000)) << "no window came";
    ASSERT_EQ(acted.size(), 1);
    EXPECT_EQ(acted.front(), inner);
    watch.Stop();
}

}  // namespace
