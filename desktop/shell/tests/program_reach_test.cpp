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
#include "shell_test_support.h"

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void StartProgram() {
        TestApp();
        m_program = GetProgramFilePath();
        m_app = std::make_unique<C6573App>(
            ParseAppOptions({QStringLiteral("6573"), QStringLiteral("--home"), home.Path(),
                             QStringLiteral("--runtime"), home.Path()}));
        ASSERT_TRUE(m_app->InitInstance()) << m_app->Trace().join('\n').toStdString();
        frame = m_app->MainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1280, 900);
        frame->show();
        Pump();
        m_oldSink = GetMessageSink();
        SetMessageSink(m_sink);
    }
    void TearDown() override {
        if (m_app) {
            SetMessageSink(m_oldSink);
            m_app->ExitInstance();
            m_app.reset();
            Pump();
        }
        SetProgramFilePath(m_program);
        ResetSystemConfigFolders();
    }
    // The administrator's system-wide settings file, in a folder searched instead of the usual.
    // Both are named after the program file, as the program will be once started.
    CStr SystemSettings() {
        TestApp();
        const std::string name = GetProgramName().ToUtf8();
        const std::string folder = home.File("xdg").toStdString();
        std::filesystem::create_directories(folder + "/" + name);
        SetSystemConfigFolders({folder});
        return CStr::FromUtf8(folder + "/" + name + "/" + name + ".INI");
    }
    // The user's own settings file in the home.
    CStr UserSettings() {
        TestApp();
        return CStr::FromQString(home.File(GetProgramName().ToQString() + ".INI"));
    }
    // Runs `act` on the next modal dialog that opens while `open` runs.
    void OnNextDialog(const std::function<void(QWidget*)>& act, const std::function<void()>& open) {
        auto done = std::make_shared<bool>(false);
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, act, done] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !*done) {
                *done = true;
                timer->stop();
                act(modal);
                timer->deleteLater();
            }
        });
        timer->start(20);
        open();
        Pump();
        if (!*done) {
            timer->stop();
            delete timer;
        }
    }
    // Types the text into the password dialog and presses OK, as the user does.
    static void TypePassword(QWidget* dialog, const QString& text) {
        auto* edit = dialog->findChild<QLineEdit*>();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(buttons, nullptr);
        QTest::keyClicks(edit, text);
        buttons->button(QDialogButtonBox::Ok)->click();
    }
    // Types the text, presses OK and then Cancel if the dialog is still open.
    static void TypePasswordThenCancel(QWidget* dialog, const QString& text) {
        TypePassword(dialog, text);
        if (dialog->isVisible()) {
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        }
    }
    bool Restricted() const { return m_app->FileSubsystem()->m_restricted != 0; }
    C6573App& App() const { return *m_app; }
    CScratch home;
    CMainFrameBase* frame = nullptr;
    std::shared_ptr<CScriptedMessageSink> m_sink = std::make_shared<CScriptedMessageSink>();

private:
    CStr m_program;
    std::shared_ptr<CMessageSink> m_oldSink;
    std::unique_ptr<C6573App> m_app;
};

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
