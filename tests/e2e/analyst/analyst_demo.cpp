// The analysis from 6573 itself: starts the simulated analyzer (sim_analyzer and qvx_app), then the
// program as main() starts it, and works its menus and dialogs as an analyst does: a new sample,
// the analyzer added from the Options menu, an analysis started from the analyzer's menu and
// watched until its points are in the sample, the report opened, printed to PDF and exported to
// text, and File > Exit. On a display the windows are shown and each step stays a moment on
// screen; without one it runs offscreen through the same code.
//
// Usage: analyst_demo [--out DIR] [--pause MS] [--clock-scale N] [--keep]
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "analyst_driver.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/crash_handler.h"

int main(int argc, char** argv) {
    // No display: the same run, offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static CCrashHandler crashHandler("", kProductVersion);
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/qvx_analyst_demo_XXXXXX"));
    // The session's settings, the toolkit's (the file dialog's history), its data and cache and
    // the single-instance lock stay in the scratch folder: the demo neither reads nor changes
    // what the user or an earlier run left, and runs beside a 6573 already open.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                          "XDG_STATE_HOME"}) {
        const QString dir = scratch.path() + '/' + QString::fromLatin1(v).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(
            dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(v, dir.toUtf8());
    }
    CShellApplication qtApp(argc, argv);
    const bool onScreen = QGuiApplication::platformName() != QLatin1String("offscreen");
    QString out;
    int pause = onScreen ? 1500 : 0;
    int scale = 100;
    bool keep = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--pause") && i + 1 < args.size())
            pause = args[++i].toInt();
        else if (args[i] == QLatin1String("--clock-scale") && i + 1 < args.size())
            scale = args[++i].toInt();
        else if (args[i] == QLatin1String("--keep"))
            keep = true;
        else {
            std::fprintf(
                stderr,
                "usage: analyst_demo [--out DIR] [--pause MS] [--clock-scale N] [--keep]\n");
            return 2;
        }
    }
    scratch.setAutoRemove(!keep);
    if (out.isEmpty()) out = scratch.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    const auto say = [](const QString& line) {
        std::printf("analyst: %s\n", qPrintable(line));
        std::fflush(stdout);
    };

    CSimulatedAnalyzer analyzer(QCoreApplication::applicationDirPath(), scale);
    if (keep) analyzer.Keep();
    say(QStringLiteral(
            "starting the simulated analyzer (sim_analyzer, qvx_app) on a clock %1 times real time")
            .arg(scale));
    if (!analyzer.Start(
            QStringLiteral("serial M1\npo_tube yes\nsample_mass 1.0\nbet_area 100\nbet_c 100\n"))) {
        say(QStringLiteral("FAILED: ") + analyzer.Failure());
        return 1;
    }
    SAnalystOptions options;
    options.home = scratch.path() + QStringLiteral("/home");
    options.linkPort = analyzer.TcpPort();
    options.discovery = QStringLiteral("127.0.0.1:%1").arg(analyzer.UdpPort());
    options.pauseMs = pause;
    options.say = say;
    CAnalystDriver analyst(options);
    int code = 1;
    QString area;
    const bool done =
        analyst.StartProgram() && analyst.CreateSample(QStringLiteral("demo"), 1.0) &&
        analyst.AddAnalyzer() && analyst.StartAnalysis() && analyst.WaitForAnalysis(6, 600000) &&
        (analyst.Screenshot(out + QStringLiteral("/analysis.png")), true) && analyst.OpenReport() &&
        !(area = analyst.BetAreaShown()).isEmpty() &&
        analyst.PrintReportToPdf(out + QStringLiteral("/report.pdf")) &&
        analyst.ExportReportToText(out + QStringLiteral("/report.txt")) && analyst.Quit(code);
    if (!done) {
        if (CBaseApp::EndRequested()) {
            say(QStringLiteral("asked to end: the analyzer and the scratch folder go"));
            return 128 + 15;
        }
        std::fprintf(stderr, "%s\n", qPrintable(analyzer.Logs().right(4000)));
        return 1;
    }
    // The area as the exported text holds it, beside the one the window showed.
    say(QStringLiteral("BET surface area in the report window: %1").arg(area));
    say(QStringLiteral("BET surface area in %1/report.txt: %2")
            .arg(out, CAnalystDriver::BetAreaIn(
                          CAnalystDriver::ReadReportText(out + QStringLiteral("/report.txt")))));
    // Only what stays is named: the sample lies in the scratch folder, which goes unless kept.
    if (keep)
        say(QStringLiteral("done: sample %1, report %2/report.pdf and %2/report.txt")
                .arg(analyst.SamplePath(), out));
    else if (!out.startsWith(scratch.path() + '/'))
        say(QStringLiteral("done: report %1/report.pdf and %1/report.txt").arg(out));
    else
        say(QStringLiteral("done (the report went with the scratch folder: --out DIR keeps it)"));
    return code;
}
