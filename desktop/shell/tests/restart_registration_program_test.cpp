// The restart registration of programs in two homes of one user: while an analyzer is being
// started (as while a run goes) each program registers itself to be started again at the next
// login, in its own home; the other's start and end leave that registration alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "shell_test_support.h"

namespace {

// Two real programs of one user, each in its home with one analyzer at an address where the
// connection is taken and nothing ever answers: each one's start of its analyzer waits, holding
// the registration, until it is given up.
class RestartRegistrationProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        ASSERT_TRUE(m_silent.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_silent, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_silent.nextPendingConnection()) m_taken.emplace_back(s);
        });
    }
    void TearDown() override {
        for (auto& program : m_programs) End(program);
    }
    // The autostart entries that start the program in the home, by their Exec line.
    QStringList EntriesFor(const CScratch& home) const {
        QStringList entries;
        const QString quoted =
            QStringLiteral("\"--home\" \"%1\"").arg(QFileInfo(home.Path()).absoluteFilePath());
        const QDir folder(config.File(QStringLiteral("autostart")));
        for (const QFileInfo& f :
             folder.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files)) {
            QFile file(f.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly) &&
                QString::fromUtf8(file.readAll()).contains(quoted))
                entries << f.absoluteFilePath();
        }
        return entries;
    }
    // Starts the program in the home; it holds its registration once it says that it starts its
    // analyzer.
    void Start(std::unique_ptr<QProcess>& program, const CScratch& home) {
        {
            QFile ini(home.File(QStringLiteral("6573.INI")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[private]\nUnits=1\n[Unit 1]\nSerial=S1\nTCPAddr=127.0.0.1\n");
        }
        program = std::make_unique<QProcess>();
        QProcessEnvironment env = ProgramProcessEnvironment();
        // Both share the user's configuration folder, as two homes of one user do.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.Path());
        program->setProcessEnvironment(env);
        const QString port = QString::number(m_silent.serverPort());
        program->start(QStringLiteral(QVX_APP_PATH),
                       {QStringLiteral("--home"), home.Path(), QStringLiteral("--runtime"),
                        home.Path(), QStringLiteral("--link-port"), port,
                        QStringLiteral("--discovery"), QStringLiteral("127.0.0.1:") + port});
        QString out;
        // A sanitized start on a busy machine takes several seconds: a bounded wait.
        for (int i = 0; i < 3000 && !out.contains(QStringLiteral("starting 1 analyzer")); ++i) {
            QTest::qWait(10);
            out += QString::fromLocal8Bit(program->readAllStandardOutput());
            if (program->state() == QProcess::NotRunning) break;
        }
        ASSERT_TRUE(out.contains(QStringLiteral("starting 1 analyzer")))
            << "the program in " << home.Path().toStdString() << " never started its analyzer\n"
            << out.toStdString();
        ASSERT_EQ(EntriesFor(home).size(), 1) << "the program registered itself";
    }
    // Ends the program as a log-out would, which gives its start up.
    static void End(std::unique_ptr<QProcess>& program) {
        if (!program) return;
        if (program->processId() > 0) ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
        for (int i = 0; i < 3000 && program->state() != QProcess::NotRunning; ++i) QTest::qWait(10);
        EXPECT_EQ(program->state(), QProcess::NotRunning) << "the program ends";
        program.reset();
    }
    static std::string Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    CScratch config;
    CScratch homeA;
    CScratch homeB;
    QTcpServer m_silent;
    std::vector<std::unique_ptr<QTcpSocket>> m_taken;
    std::unique_ptr<QProcess> m_programs[2];
};

// A's registration stays whole through B's start and end, and B's through A's end, whichever of
// the two started first.
TEST_F(RestartRegistrationProgramTest, EachHomeKeepsItsRegistrationThroughTheOthersStartAndEnd) {
    std::unique_ptr<QProcess>& a = m_programs[0];
    std::unique_ptr<QProcess>& b = m_programs[1];
    ASSERT_NO_FATAL_FAILURE(Start(a, homeA));
    const QString entryA = EntriesFor(homeA).front();
    const std::string heldA = Bytes(entryA);

    ASSERT_NO_FATAL_FAILURE(Start(b, homeB));
    const QString entryB = EntriesFor(homeB).front();
    EXPECT_NE(entryB.toStdString(), entryA.toStdString()) << "each home has an entry of its own";
    EXPECT_EQ(Bytes(entryA), heldA) << "B's start left A's entry as it was";
    End(b);
    EXPECT_FALSE(QFileInfo::exists(entryB)) << "B's entry went with B's start";
    EXPECT_EQ(Bytes(entryA), heldA) << "A's entry is still there";

    ASSERT_NO_FATAL_FAILURE(Start(b, homeB));
    const std::string heldB = Bytes(entryB);
    End(a);
    EXPECT_FALSE(QFileInfo::exists(entryA)) << "A's entry went with A's start";
    EXPECT_EQ(Bytes(entryB), heldB) << "B's entry stays through A's end";
    End(b);
    EXPECT_TRUE(EntriesFor(homeA).isEmpty() && EntriesFor(homeB).isEmpty());
}

}  // namespace
