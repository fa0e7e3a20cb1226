// The program itself: it starts and quits with a fresh home, and a second start hands its files
// to the first.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

#include "shell_test_support.h"

namespace {

QProcessEnvironment OffscreenEnv() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("QVX_HOME");
    return env;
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

TEST(Program, ASecondStartHandsItsFileToTheFirst) {
    CScratch home;
    QProcess first;
    first.setProcessEnvironment(OffscreenEnv());
    first.start(QStringLiteral(QVX_APP_PATH), {"--home", home.Path(), "--runtime", home.Path()});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString socket = home.File("QuorvaneCorporation6573ApplicationRuning.sock");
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
