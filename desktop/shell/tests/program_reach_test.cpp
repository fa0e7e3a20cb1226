// The program's own application object and main window, started as main() starts them, driven
// through its commands and dialogs: what an administrator's restriction holds against a user, and
// the paths a user takes from the menus to what the libraries build.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/defaults.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/restricted_options.h"
#include "desktop/ui/ui_env.h"
#include "program_fixture.h"
#include "shell_test_support.h"

namespace {

TEST_F(ProgramTest, AUsersOwnPasswordHashLiftsNothing) {
    // The administrator restricts the user and sets the options password in the system-wide
    // file; the user writes hashes of a password of their own into their own settings file.
    const CStr system = SystemSettings();
    CProfileFile admin(system);
    admin.WriteString(CStr(u"private"), CStr(u"RestrictUser"), CStr(u"1"));
    admin.WriteString(CStr(u"private"), CStr(u"OptionPresentationPassword"),
                      HashPassword(CStr(u"admin-pw")));
    CProfileFile own(UserSettings());
    own.WriteString(CStr(u"private"), CStr(u"OptionPresentationPassword"),
                    HashPassword(CStr(u"mine")));
    own.WriteString(CStr(u"private"), CStr(u"ServiceAccessCode"), HashPassword(CStr(u"mine")));
    StartProgram();
    ASSERT_TRUE(Restricted());

    // The user asks for the unrestricted type with their own password: refused.
    OnNextDialog([](QWidget* d) { TypePassword(d, QStringLiteral("mine")); },
                 [&] { frame->OnCommand(1095); });
    EXPECT_TRUE(Restricted()) << "a password hash in the user's own file lifts the restriction";
    EXPECT_FALSE(m_sink->m_asked.empty()) << "the wrong password is told";
    // Nor does their code open service mode.
    OnNextDialog([](QWidget* d) { TypePasswordThenCancel(d, QStringLiteral("mine")); },
                 [&] { frame->OnCommand(kCmdServiceMode); });
    EXPECT_FALSE(App().Defaults()->IsServiceMode());

    // The administrator's password lifts it.
    OnNextDialog([](QWidget* d) { TypePassword(d, QStringLiteral("admin-pw")); },
                 [&] { frame->OnCommand(1095); });
    EXPECT_FALSE(Restricted());
}

// The user's type and the program's switches are on the Options menu: chosen there, their
// check marks follow when the menu opens again, and the choice is kept in the settings.
TEST_F(ProgramTest, TheUserTypeAndTheSwitchesAreChosenOnTheOptionsMenu) {
    StartProgram();
    QMenu* options = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->menu() && a->text().remove('&') == QStringLiteral("Options")) options = a->menu();
    ASSERT_NE(options, nullptr);
    const auto open = [&] {
        emit options->aboutToShow();
        emit options->aboutToHide();
    };
    const auto checked = [&](int command) { return frame->Action(command)->isChecked(); };
    QAction* advanced = frame->Action(kCmdUserAdvanced);
    QAction* standard = frame->Action(kCmdUserStandard);
    ASSERT_TRUE(advanced && standard && frame->Action(kCmdUserRestricted));
    QMenu* users = nullptr;
    for (QAction* a : options->actions())
        if (a->menu() && a->menu()->actions().contains(advanced)) users = a->menu();
    ASSERT_NE(users, nullptr) << "the user types are a sub-menu of Options";
    EXPECT_EQ(users->title().remove('&'), QStringLiteral("User Type"));
    EXPECT_EQ(advanced->text().remove('&'), QStringLiteral("Advanced"));

    open();
    EXPECT_TRUE(checked(kCmdUserStandard));
    EXPECT_FALSE(checked(kCmdUserAdvanced));
    advanced->trigger();
    open();
    EXPECT_TRUE(checked(kCmdUserAdvanced));
    EXPECT_FALSE(checked(kCmdUserStandard));
    EXPECT_TRUE(checked(kCmdAdvancedForms)) << "the advanced user opens the advanced forms";
    EXPECT_EQ(App().FileSubsystem()->m_userType, 1);
    standard->trigger();
    open();
    EXPECT_TRUE(checked(kCmdUserStandard));
    EXPECT_EQ(App().FileSubsystem()->m_userType, 0);

    const bool shown = checked(kCmdShowDegasConditions);
    frame->Action(kCmdShowDegasConditions)->trigger();
    open();
    EXPECT_NE(checked(kCmdShowDegasConditions), shown);
}

// With more windows than the Window menu lists, "More Windows..." lists them all: the user
// brings one of those beyond the ninth forward, and closes another.
TEST_F(ProgramTest, MoreWindowsListsEveryWindowAndActivatesTheChosenOne) {
    StartProgram();
    for (int i = 1; i <= 11; ++i) {
        auto* w = new QWidget;
        w->setWindowTitle(QStringLiteral("Window %1").arg(i));
        frame->Client()->addSubWindow(w)->show();
    }
    Pump();
    emit frame->WindowMenu()->aboutToShow();
    QAction* more = nullptr;
    int listed = 0;
    for (QAction* a : frame->WindowMenu()->actions()) {
        if (a->text() == QStringLiteral("&More Windows...")) more = a;
        listed += a->text().startsWith('&') && a->text().at(1).isDigit() ? 1 : 0;
    }
    EXPECT_EQ(listed, 9);
    ASSERT_NE(more, nullptr);
    QStringList titles;
    OnNextWindow(
        [](QWidget* w) { return dynamic_cast<CWindowMenuDlg*>(w) != nullptr; },
        [&](QWidget* w) {
            auto* dialog = dynamic_cast<CWindowMenuDlg*>(w);
            for (int i = 0; i < dialog->List()->count(); ++i)
                titles << dialog->List()->item(i)->text();
            // Close "Window 2", then activate "Window 1".
            const auto row = [&](const QString& t) {
                return dialog->List()->row(dialog->List()->findItems(t, Qt::MatchExactly).front());
            };
            dialog->List()->clearSelection();
            dialog->List()->item(row(QStringLiteral("Window 2")))->setSelected(true);
            dialog->CloseButton()->click();
            dialog->List()->clearSelection();
            dialog->List()->setCurrentRow(row(QStringLiteral("Window 1")));
            dialog->ActivateButton()->click();
        },
        [&] { more->trigger(); });
    EXPECT_EQ(titles.size(), 11) << titles.join('|').toStdString();
    ASSERT_NE(frame->Client()->activeSubWindow(), nullptr);
    EXPECT_EQ(frame->Client()->activeSubWindow()->windowTitle(), QStringLiteral("Window 1"));
    EXPECT_EQ(frame->Client()->subWindowList().size(), 10) << "Window 2 was closed";
}

}  // namespace
