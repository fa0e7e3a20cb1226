// The program itself: started as a user starts it, with the units' registry entry naming COM3
// and COM3 leading to three simulated units on a pseudo-terminal, it brings up the chain at
// start-up, puts the units' menu in and identifies and polls every unit over the serial path.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <fstream>

#include "desktop/prep/flowgas/tests/brennix_test_support.h"

namespace {

TEST(BrennixProgram, StartUpIdentifiesAndPollsTheUnitsOnTheSerialPort) {
    FlowgasApp();
    rtest::CScratchDir home;
    qvx::sim::CFlowGasLine units;
    for (int u = 0; u < 3; ++u) units.AddUnit(u, std::to_string(200 + u));
    qvx::sim::CFlowGasServer server(units);
    std::string slave, error;
    ASSERT_TRUE(server.OpenPty(slave, error)) << error;
    QDir().mkpath(QString::fromStdString(home.File("config/Quorvane")));
    {
        std::ofstream out(home.File("config/Quorvane/registry.ini"));
        for (const char* family : {"6573", "QVX-6573"})
            out << "[Quorvane\\" << family << "\\Brennix]\nPort=COM3\nDevices=3\n";
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.File("config")));
    env.insert("QVX_COM3", QString::fromStdString(slave));
    env.remove("QVX_HOME");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QVX_FLOWGAS_APP_PATH),
                  {"--home", QString::fromStdString(home.File("home")), "--runtime",
                   QString::fromStdString(home.Path())});
    ASSERT_TRUE(program.waitForStarted(30000));
    // The units answer in real time; the wait ends as soon as every unit has been polled.
    const auto start = std::chrono::steady_clock::now();
    auto polled = [&] {
        for (int u = 0; u < 3; ++u)
            if (units.Unit(u)->CommandCount("STT") == 0) return false;
        return true;
    };
    while (!polled() && program.state() == QProcess::Running &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(90)) {
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        server.ServeOnce(100, now);
    }
    EXPECT_TRUE(polled());
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(units.Unit(u)->CommandCount("GSN"), 1) << u;
        EXPECT_GE(units.Unit(u)->CommandCount("QRY"), 1) << u;
    }
    // The unit files lie in "hardware" beside the program's settings file.
    EXPECT_TRUE(QDir(QString::fromStdString(home.File("home/hardware"))).exists());
    program.terminate();
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished(10000);
    }
}

}  // namespace
