// An analyst's first hour in 6573, end to end: the program's own application object and main
// window started as main() starts them (offscreen, a fresh home), then only menu commands and
// dialog controls: a new sample saved under a name, the analyzer added at qvx_app's port, an
// analysis started on the simulated analyzer and watched until its points are in the sample file,
// the sample's report opened on its BET page (the area drawn in the window), printed to PDF and
// exported to text, and File > Exit, which must neither ask anything nor crash (the test build runs
// under AddressSanitizer).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "../analyst/analyst_driver.h"
#include "analyzer_run.h"
#include "desktop/core/log.h"
#include "desktop/shell/analyzer_systems.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/viewer/report_frame.h"
#include "e2e_app.h"

// Qt's font set-up keeps its fontconfig objects for the life of the program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace analyst_e2e {

constexpr int kClockScale = 150;

class AnalystFirstHour : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scratch.isValid());
        // The program's own folders and the user's settings stay in the scratch folder.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME",
                              "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"}) {
            const QString dir = m_scratch.path() + '/' + QString::fromLatin1(v).toLower();
            QDir().mkpath(dir);
            QFile::setPermissions(
                dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(v, dir.toUtf8());
        }
        // The program's application object, also where another test of this process made it.
        ASSERT_NE(qobject_cast<QApplication*>(&e2e::TestApp()), nullptr);
        // The program starts as a new process does: holding no restart (a program an earlier
        // test closed mid-run kept its hold, as it should for a restart).
        FreeRunOnceState();
    }

    QTemporaryDir m_scratch{QDir::tempPath() + "/qvx_e2e_analyst_XXXXXX"};
};

TEST_F(AnalystFirstHour, FromAFreshHomeToAnAnalysisAndItsReportThroughTheProgramsWindows) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(
        analyzer.Start("serial M1\npo_tube yes\nsample_mass 1.0\nbet_area 100\nbet_c 100\n"))
        << analyzer.Failure().toStdString();
    SAnalystOptions options;
    options.home = m_scratch.path() + "/home";
    options.linkPort = analyzer.TcpPort();
    options.discovery = QStringLiteral("127.0.0.1:%1").arg(analyzer.UdpPort());
    options.runningScreenshot = qEnvironmentVariable("QVX_ANALYST_SCREENSHOT");
    options.say = [](const QString& line) {
        std::fprintf(stderr, "analyst: %s\n", qPrintable(line));
    };
    CAnalystDriver analyst(options);
    const auto failure = [&] {
        analyzer.Keep();
        return analyst.Failure().toStdString() + "\n" + analyzer.Logs().right(3000).toStdString();
    };

    ASSERT_TRUE(analyst.StartProgram()) << failure();
    ASSERT_TRUE(analyst.CreateSample("bet", 1.0)) << failure();
    ASSERT_TRUE(analyst.AddAnalyzer()) << failure();
    ASSERT_TRUE(analyst.StartAnalysis()) << failure();
    ASSERT_TRUE(analyst.WaitForAnalysis(1, 240000)) << failure();
    // Every point the analyzer reported is in the sample file.
    EXPECT_GT(analyst.AnalyzerPoints(), 0);
    EXPECT_EQ(analyst.SamplePoints(), analyst.AnalyzerPoints());

    ASSERT_TRUE(analyst.OpenReport()) << failure();
    // The report window opens inside the main window's work area, large enough to read a page
    // beside its list of reports.
    {
        const QWidget* report = analyst.ReportFrame();
        ASSERT_NE(report, nullptr);
        const QWidget* window = report->parentWidget() ? report->parentWidget() : report;
        const QMdiArea* area = analyst.Frame()->Client();
        EXPECT_TRUE(area->viewport()->rect().contains(window->geometry()))
            << window->x() << "," << window->y() << " " << window->width() << "x"
            << window->height();
        EXPECT_GE(window->width(), 400);
        EXPECT_GE(window->height(), 300);
    }
    // The BET page as drawn in the report window: its results table names the area, and the
    // area is the one the simulated sample was made with (its isotherm follows the BET model
    // with 100 m2/g and C = 100, the scenario above).
    const QString areaText = analyst.BetAreaShown();
    ASSERT_FALSE(areaText.isEmpty()) << failure();
    EXPECT_TRUE(areaText.endsWith(QStringLiteral("m²/g"))) << areaText.toStdString();
    bool isNumber = false;
    const double area = areaText.section(' ', 0, 0).toDouble(&isNumber);
    ASSERT_TRUE(isNumber) << areaText.toStdString();
    EXPECT_NEAR(area, 100.0, 2.0);
    const QString pdf = m_scratch.path() + "/report.pdf";
    ASSERT_TRUE(analyst.PrintReportToPdf(pdf)) << failure();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5).startsWith("%PDF")) << "the print is a PDF file";
    const QString text = m_scratch.path() + "/report.txt";
    ASSERT_TRUE(analyst.ExportReportToText(text)) << failure();
    EXPECT_EQ(CAnalystDriver::BetAreaIn(CAnalystDriver::ReadReportText(text)), areaText)
        << "the text holds the area the window shows";

    int code = -1;
    ASSERT_TRUE(analyst.Quit(code)) << failure();
    EXPECT_EQ(code, 0);
}

// The calibration notes an analyst meets, from a fresh home and at the next start, through the
// program's own windows against the simulated analyzer, whose module has never been calibrated:
// the missing file, that it now holds the analyzer's calibrations, and that the analyzer is not
// calibrated, each once; nothing says the analyzer's calibrations are older, and the next start
// only says again that it is not calibrated.
TEST_F(AnalystFirstHour, TheCalibrationNotesOfAFreshHomeAndOfTheNextStartAgree) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start("serial SIM1\npo_tube yes\n")) << analyzer.Failure().toStdString();
    const QString home = m_scratch.path() + "/home";
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh home" : "next start");
        SAnalystOptions options;
        options.home = home;
        options.serial = QStringLiteral("SIM1");
        options.linkPort = analyzer.TcpPort();
        options.discovery = QStringLiteral("127.0.0.1:%1").arg(analyzer.UdpPort());
        CAnalystDriver analyst(options);
        const auto failure = [&] {
            analyzer.Keep();
            return analyst.Failure().toStdString() + "\n" +
                   analyzer.Logs().right(3000).toStdString();
        };
        ASSERT_TRUE(analyst.StartProgram()) << failure();
        auto told = std::make_shared<CScriptedMessageSink>();
        const auto previous = GetMessageSink();
        SetMessageSink(told);
        std::vector<std::string> notes;
        const auto said = [&](const char* part) {
            return std::count_if(notes.begin(), notes.end(), [&](const std::string& n) {
                return n.find(part) != std::string::npos;
            });
        };
        if (fresh) {
            EXPECT_TRUE(analyst.AddAnalyzer()) << failure();
        } else {
            // The analyzer of the settings starts with the program.
            EXPECT_TRUE(CAnalystDriver::WaitUntil(
                [] { return CAnalyzerStartup::System(0) != nullptr; }, 60000))
                << "the analyzer did not come up again: " << failure();
        }
        // The analyzer counts as up once its calibrations have been checked: the notes are in.
        for (const auto& m : told->m_asked) notes.push_back(m.text.ToUtf8());
        SetMessageSink(previous);
        const std::string all = ::testing::PrintToString(notes);
        EXPECT_EQ(said("older"), 0) << all;
        if (fresh) {
            // One note for the analyzer: what its start found about the calibration file, and
            // that it is not calibrated.
            ASSERT_EQ(notes.size(), 1u) << all;
            EXPECT_NE(notes[0].find("calSIM1.dat was not found"), std::string::npos) << all;
            EXPECT_NE(notes[0].find("is not calibrated"), std::string::npos) << all;
        } else {
            // Nothing changed since: the next start says nothing.
            EXPECT_TRUE(notes.empty()) << all;
        }
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << failure();
        EXPECT_EQ(code, 0);
    }
}

}  // namespace analyst_e2e
