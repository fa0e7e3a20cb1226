#include "shell_test_support.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include <gtest/gtest.h>

#include "desktop/core/app_paths.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/shell/base_app.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"

extern "C" const char* __lsan_default_suppressions() {
    // libemf2svg keeps a few bytes of every conversion to itself. The embedded Python interpreter
    // of the user reports lives as long as the program and is never finalised: its start-up
    // objects (and numpy's) are reached only where the leak checker does not search. On a real X
    // display the platform's session-bus connection keeps its buffer for the life of the process.
    return "leak:libfontconfig\nleak:libemf2svg\nleak:libpython3.11.so\nleak:_multiarray_umath\n"
           "leak:libdbus-1.so\n";
}

QApplication& TestApp() {
    static int argc = 1;
    static char arg0[] = "desktop_shell_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new CShellApplication(argc, argv);
    return *app;
}

void Pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Closed windows go as they would in the running loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool TypeInFileDialog(QFileDialog* dialog, const QString& text) {
    auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    auto* buttons =
        dialog ? dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
    QPushButton* accept = nullptr;
    if (buttons) {
        accept = buttons->button(QDialogButtonBox::Open);
        if (!accept) accept = buttons->button(QDialogButtonBox::Save);
    }
    if (!name || !accept) return false;
    name->setFocus();
    // A file the dialog proposed and selected in its list would win over the typed name.
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
        if (view->selectionModel()) view->selectionModel()->clearSelection();
    name->selectAll();
    name->insert(text);
    if (!accept->isEnabled()) return false;
    QTest::mouseClick(accept, Qt::LeftButton);
    return true;
}

QProcessEnvironment ProgramProcessEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QVX_HOME"));
    const QString suppressions = QDir::tempPath() + QStringLiteral("/qvx-lsan-system.supp");
    QFile file(suppressions);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write("leak:libfontconfig.so\n");
        file.close();
        QString options = env.value(QStringLiteral("LSAN_OPTIONS"));
        if (!options.isEmpty()) options += QLatin1Char(':');
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   options + QStringLiteral("suppressions=") + suppressions);
    }
    return env;
}

CScratch::CScratch() {
    // In the test program's temporary folder, which goes with the program whatever a test left.
    QByteArray templ = QDir::tempPath().toLocal8Bit() + "/qvx-shell-XXXXXX";
    const char* p = mkdtemp(templ.data());
    m_path = p ? QString::fromLocal8Bit(p) : QDir::tempPath();
}

CScratch::~CScratch() {
    QDir(m_path).removeRecursively();
}

CSinkScope::CSinkScope() : m_sink(std::make_shared<CScriptedMessageSink>()) {
    StringTable::EnsureLoaded();  // from the program folder, before the log moves it
    m_oldProgram = GetProgramFilePath();
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromQString(m_dir.File(QStringLiteral("6573"))));
    m_old = GetMessageSink();
    SetMessageSink(m_sink);
    CLogMessage::OpenLog();
}

CSinkScope::~CSinkScope() {
    CLogger::Instance().Shutdown();
    SetMessageSink(m_old);
    SetProgramFilePath(m_oldProgram);
}

void InstallDemoAnalyzer(const CScratch& home, const QString& settingsFile,
                         const QByteArray& extra) {
    QDir().mkpath(home.File("Hardware"));
    QFile image(home.File("Hardware/6573.BIN"));
    EXPECT_TRUE(image.open(QIODevice::WriteOnly)) << image.fileName().toStdString();
    image.write(MakeImage());
    image.close();
    QFile ini(settingsFile);
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly)) << settingsFile.toStdString();
    ini.write("[private]\nUnits=1\n[Unit 1]\nSerial=DEMO1\n" + extra);
    ini.close();
}

CUserFoldersIn::CUserFoldersIn(const CScratch& home)
    : m_config(SetEnvSaved("XDG_CONFIG_HOME", home.File("config").toStdString())) {
    CInstConfigBase::SetTokenFolder(home.File("tokens").toStdString());
}

CUserFoldersIn::~CUserFoldersIn() {
    CInstConfigBase::SetTokenFolder("");
    RestoreEnv(m_config);
}

bool RunOnClock(CTimeManualClock& clock, const std::function<bool()>& done, int steps,
                const std::function<void()>& each) {
    for (int t = 0; t < steps; ++t) {
        if (done()) return true;
        clock.Advance(100);
        CTimeOneShot::Tick();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (each) each();
    }
    return done();
}
