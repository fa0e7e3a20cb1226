// The program itself: it starts and quits with a fresh home; a second start on the same home
// hands its files to the first, and programs on two homes run side by side.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <functional>

#include "desktop/shell/single_instance.h"
#include "desktop/ui/ui_env.h"
#include "shell_test_support.h"

namespace {

QProcessEnvironment OffscreenEnv() {
    return ProgramProcessEnvironment();
}

TEST(Program, StartsAndQuitsWithAFreshHome) {
    CScratch home;
    QProcess p;
    p.setProcessEnvironment(OffscreenEnv());
    p.start(QStringLiteral(QVX_APP_PATH),
            {"--home", home.Path(), "--runtime", home.Path(), "--quit"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("started: 6573")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("shut down\n")) << out.toStdString();
    for (const char* made : {"6573.INI", "6573.LOG", "Log", "data", "param", "service/template"}) {
        EXPECT_TRUE(QFileInfo::exists(home.File(made))) << made;
    }
    // The close sequence kept the window's placement.
    QFile ini(home.File("6573.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("MainWinPos="));
}

TEST(Program, AMissingDataFolderIsReportedOnce) {
    CScratch home;
    QFile ini(home.File("6573.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        QStringLiteral("[SampleDirectoryInfo]\nDirectory=%1/\n").arg(home.File("gone")).toUtf8());
    ini.close();
    QProcess p;
    p.setProcessEnvironment(OffscreenEnv());
    p.start(QStringLiteral(QVX_APP_PATH),
            {"--home", home.Path(), "--runtime", home.Path(), "--quit"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    QFile log(home.File("6573.LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_EQ(text.count(home.File("gone")), 1) << text.toStdString();
}

// A settings file that cannot be read ends the start with the program's own message: never an
// uncaught exception, a crash report or a home whose settings were written over.
TEST(Program, ASettingsFileThatCannotBeReadEndsTheStartWithItsMessage) {
    TestApp();
    struct SCase {
        const char* what;
        std::function<bool(const QString&)> make;
    };
    const SCase cases[] = {
        {"a folder", [](const QString& ini) { return QDir().mkdir(ini); }},
        {"a link to itself", [](const QString& ini) { return QFile::link(ini, ini); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CScratch home;
        ASSERT_TRUE(c.make(home.File("6573.INI")));
        QProcess p;
        p.setProcessEnvironment(OffscreenEnv());
        p.start(QStringLiteral(QVX_APP_PATH),
                {"--home", home.Path(), "--runtime", home.Path(), "--quit"});
        ASSERT_TRUE(p.waitForFinished(30000)) << "the start ends";
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(UiText(1558))) << err.toStdString();
        EXPECT_TRUE(out.contains("start-up failed (message 1558)")) << out.toStdString();
        EXPECT_FALSE(err.contains("terminate")) << err.toStdString();
        EXPECT_TRUE(QDir(home.File("Log")).isEmpty()) << "no crash report";
        EXPECT_FALSE(QFileInfo(home.File("6573.INI")).isFile()) << "left as it was";
    }
}

// Reads what `program` has written so far into `out` until it holds `text`, or the program ends, or
// 30 s pass (a sanitized start on a busy machine takes several seconds).
bool WaitForOutput(QProcess& program, QString& out, const QString& text) {
    for (int i = 0; i < 1500 && !out.contains(text); ++i) {
        if (!program.waitForReadyRead(20) && program.state() == QProcess::NotRunning) {
            out += QString::fromLocal8Bit(program.readAllStandardOutput());
            break;
        }
        out += QString::fromLocal8Bit(program.readAllStandardOutput());
    }
    return out.contains(text);
}

// Ends a running program as a log-out would and returns the rest of what it wrote.
QString EndProgram(QProcess& program) {
    // A program that already ended has no id: signalling 0 would end this test's own group.
    if (program.processId() > 0) ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000)) << "the program ends on a request to end";
    return QString::fromLocal8Bit(program.readAllStandardOutput());
}

TEST(Program, ProgramsOnTwoHomesRunTogetherAndASecondStartOnOneBringsItForward) {
    CScratch runtime;
    CScratch homeA;
    CScratch homeB;
    QProcess first;
    first.setProcessEnvironment(OffscreenEnv());
    first.start(QStringLiteral(QVX_APP_PATH),
                {"--home", homeA.Path(), "--runtime", runtime.Path()});
    QString outA;
    ASSERT_TRUE(WaitForOutput(first, outA, "started:")) << "the first home's program starts\n"
                                                        << outA.toStdString();
    QProcess other;
    other.setProcessEnvironment(OffscreenEnv());
    other.start(QStringLiteral(QVX_APP_PATH),
                {"--home", homeB.Path(), "--runtime", runtime.Path()});
    QString outB;
    ASSERT_TRUE(WaitForOutput(other, outB, "started:"))
        << "the second home's program starts while the first runs\n"
        << outB.toStdString();
    EXPECT_FALSE(outB.contains("already running")) << outB.toStdString();
    EXPECT_TRUE(QFileInfo::exists(homeB.File("6573.INI")));

    // Again on the first home, under another name of the same folder, with no file: the first
    // comes forward and nothing is said about files.
    QProcess again;
    again.setProcessEnvironment(OffscreenEnv());
    again.start(QStringLiteral(QVX_APP_PATH),
                {"--home", homeA.Path() + "/data/..", "--runtime", runtime.Path()});
    ASSERT_TRUE(again.waitForFinished(30000)) << "the second start on the first home ends";
    const QString outAgain = QString::fromLocal8Bit(again.readAllStandardOutput());
    EXPECT_EQ(again.exitCode(), 0) << outAgain.toStdString();
    EXPECT_TRUE(outAgain.contains("already running: brought forward")) << outAgain.toStdString();
    EXPECT_FALSE(outAgain.contains("handed")) << outAgain.toStdString();
    EXPECT_FALSE(outAgain.contains("started:")) << outAgain.toStdString();
    EXPECT_FALSE(QString::fromLocal8Bit(again.readAllStandardError()).contains("files"));
    EXPECT_TRUE(WaitForOutput(first, outA, "asked to come forward")) << outA.toStdString();
    EXPECT_FALSE(outA.contains("files handed over")) << outA.toStdString();

    outA += EndProgram(first);
    outB += EndProgram(other);
    EXPECT_TRUE(outA.contains("shut down")) << outA.toStdString();
    EXPECT_TRUE(outB.contains("shut down")) << outB.toStdString();
}

TEST(Program, ASecondStartOnAHomeInUseWritesNothingIntoIt) {
    TestApp();
    CScratch runtime;
    CScratch parent;
    // The home the running program uses; it holds nothing yet, as a program that has just taken
    // the lock.
    const QString home = parent.File("home");
    CSingleInstance running(QStringLiteral("6573"), runtime.Path(), CSingleInstance::HomeKey(home));
    ASSERT_TRUE(running.Acquire());
    QList<QStringList> received;
    ASSERT_TRUE(running.Listen([&](const QStringList& files) { received << files; }));
    QProcess second;
    second.setProcessEnvironment(OffscreenEnv());
    second.start(QStringLiteral(QVX_APP_PATH), {"--home", home, "--runtime", runtime.Path()});
    ASSERT_TRUE(second.waitForStarted(10000));
    for (int i = 0; i < 1500 && !second.waitForFinished(20); ++i) {
        Pump();
    }
    ASSERT_EQ(second.state(), QProcess::NotRunning) << "the second start ends";
    for (int i = 0; i < 50 && received.isEmpty(); ++i) {
        Pump();
    }
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(home)) << "no settings file, log or folder in the home";
    ASSERT_EQ(received.size(), 1) << "the running program was asked to come forward";
    EXPECT_TRUE(received[0].isEmpty()) << "with no file";
}

// A fault can only leave its report: the next start tells the user of it, once.
TEST(Program, TheStartAfterACrashTellsOfItsReport) {
    CScratch home;
    QProcess crashing;
    crashing.setProcessEnvironment(OffscreenEnv());
    crashing.start(QStringLiteral(QVX_APP_PATH), {"--home", home.Path(), "--runtime", home.Path()});
    QString out;
    ASSERT_TRUE(WaitForOutput(crashing, out, "started:")) << out.toStdString();
    ASSERT_GT(crashing.processId(), 0);
    ::kill(static_cast<pid_t>(crashing.processId()), SIGSEGV);
    ASSERT_TRUE(crashing.waitForFinished(30000)) << "the faulting program ends";
    EXPECT_EQ(crashing.exitCode(), 1);
    const QStringList reports = QDir(home.File("Log")).entryList(QDir::Files);
    ASSERT_EQ(reports.size(), 1) << "the fault left its report";
    const QString report = home.File("Log/" + reports.front());

    auto start = [&](QString& err) {
        QProcess next;
        next.setProcessEnvironment(OffscreenEnv());
        next.start(QStringLiteral(QVX_APP_PATH),
                   {"--home", home.Path(), "--runtime", home.Path(), "--quit"});
        EXPECT_TRUE(next.waitForFinished(30000)) << "the next start ends";
        err = QString::fromLocal8Bit(next.readAllStandardError());
        return QString::fromLocal8Bit(next.readAllStandardOutput());
    };
    QString err;
    const QString next = start(err);
    EXPECT_TRUE(next.contains("earlier crash: " + report)) << next.toStdString();
    EXPECT_TRUE(err.contains("could not recover from") && err.contains(report))
        << "the user is told, with the report's path: " << err.toStdString();
    const QString third = start(err);
    EXPECT_FALSE(third.contains("earlier crash")) << "told once: " << third.toStdString();
    EXPECT_FALSE(err.contains("could not recover from")) << err.toStdString();
}

TEST(Program, ASecondStartHandsItsFileToTheFirst) {
    CScratch home;
    QProcess first;
    first.setProcessEnvironment(OffscreenEnv());
    first.start(QStringLiteral(QVX_APP_PATH), {"--home", home.Path(), "--runtime", home.Path()});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString socket =
        CSingleInstance(QStringLiteral("6573"), home.Path(), CSingleInstance::HomeKey(home.Path()))
            .SocketPath();
    // A sanitized start on a busy machine takes several seconds before it listens.
    for (int i = 0; i < 1500 && !QFileInfo::exists(socket); ++i) {
        first.waitForFinished(20);  // returns at once while running: a bounded wait for the file
    }
    ASSERT_TRUE(QFileInfo::exists(socket)) << "the first start listens";
    QProcess second;
    second.setProcessEnvironment(OffscreenEnv());
    // A file that is there: a name that is not would open as a new, unsaved sample, and the end
    // below would stop at its save question.
    const QString file = home.File("handed.SMP");
    QFile(file).open(QIODevice::WriteOnly);
    second.start(QStringLiteral(QVX_APP_PATH),
                 {"--home", home.Path(), "--runtime", home.Path(), file});
    ASSERT_TRUE(second.waitForFinished(30000));
    const QString out2 = QString::fromLocal8Bit(second.readAllStandardOutput());
    EXPECT_EQ(second.exitCode(), 0) << out2.toStdString();
    EXPECT_TRUE(out2.contains("already running: 1 file(s) handed over")) << out2.toStdString();
    EXPECT_FALSE(out2.contains("started:"));
    // The first ends in order on a request to end and tells what it received.
    first.waitForFinished(500);
    // A program that already ended has no id: signalling 0 would end this test's own group.
    if (first.processId() > 0) ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(30000));
    const QString out1 = QString::fromLocal8Bit(first.readAllStandardOutput());
    EXPECT_EQ(first.exitCode(), 0) << out1.toStdString();
    EXPECT_TRUE(out1.contains("files handed over: " + file)) << out1.toStdString();
    EXPECT_TRUE(out1.contains("shut down")) << out1.toStdString();
    EXPECT_TRUE(QDir(home.File("Log")).isEmpty()) << "an orderly end writes no crash report";
}

}  // namespace
