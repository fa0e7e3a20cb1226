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

}  // namespace
