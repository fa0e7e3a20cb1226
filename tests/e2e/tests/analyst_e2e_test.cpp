// An analyst's first hour in 6573, end to end: the program's own application object and main
// window started as main() starts them (offscreen, a fresh home), then only menu commands and
// dialog controls: a new sample saved under a name, the analyzer added at qvx_app's port, an
// analysis started on the simulated analyzer and watched until its points are in the sample file,
// the sample's report opened on its BET page (the area drawn in the window), printed to PDF and
// exported to text, and File > Exit, which must neither ask anything nor crash (the test build runs
// under AddressSanitizer).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../analyst/analyst_driver.h"
#include "analyzer_run.h"
#include "controller_data_file.h"
#include "desktop/control/calibration/cal_dat.h"
#include "desktop/control/calibration/cal_system.h"
#include "desktop/control/frames/analysis_frame.h"
#include "desktop/control/frames/analyzer_calibrations.h"
#include "desktop/control/frames/cal_frame.h"
#include "desktop/control/views/status_view.h"
#include "desktop/core/log.h"
#include "desktop/instrument/inst_init.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/status_poller.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/analyzer_systems.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/option_keys.h"
#include "desktop/viewer/report_frame.h"
#include "e2e_app.h"
#include "link_peer.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "platform/desktop/dialog_template.h"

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

// The scenario of the link tests: a healthy analyzer and a 1 g sample.
constexpr const char* kLinkScenario =
    "serial M1\npo_tube yes\nsample_mass 1.0\nbet_area 100\nbet_c 100\n";

// The analyst's options for a program in `home` linked to the simulated analyzer.
SAnalystOptions OptionsFor(const CSimulatedAnalyzer& analyzer, const QString& home) {
    SAnalystOptions options;
    options.home = home;
    options.linkPort = analyzer.TcpPort();
    options.discovery = QStringLiteral("127.0.0.1:%1").arg(analyzer.UdpPort());
    options.say = [](const QString& line) {
        std::fprintf(stderr, "analyst: %s\n", qPrintable(line));
    };
    return options;
}

// What the analyst and the analyzer said, for a failed step (the analyzer's files are kept).
std::string FailureOf(CSimulatedAnalyzer& analyzer, const CAnalystDriver& analyst) {
    analyzer.Keep();
    return analyst.Failure().toStdString() + "\n" + analyzer.Failure().toStdString() + "\n" +
           analyzer.Logs().right(3000).toStdString();
}

// The analyst's program started, a BET sample made and the analyzer added: its system, linked.
void StartWithTheAnalyzer(CSimulatedAnalyzer& analyzer, CAnalystDriver& analyst,
                          C6573InstrumentSystem*& system) {
    ASSERT_TRUE(analyst.StartProgram()) << FailureOf(analyzer, analyst);
    ASSERT_TRUE(analyst.CreateSample("bet", 1.0)) << FailureOf(analyzer, analyst);
    ASSERT_TRUE(analyst.AddAnalyzer()) << FailureOf(analyzer, analyst);
    system = CAnalyzerStartup::System(0);
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->Init().IsLinkUp());
}

// The program's notes to the user, taken while the object lives.
class CToldNotes {
public:
    CToldNotes() : m_previous(GetMessageSink()) { SetMessageSink(m_told); }
    ~CToldNotes() { SetMessageSink(m_previous); }
    long Saying(const char* part) const {
        return std::count_if(m_told->m_asked.begin(), m_told->m_asked.end(),
                             [&](const CScriptedMessageSink::SAsked& m) {
                                 return m.text.ToUtf8().find(part) != std::string::npos;
                             });
    }
    std::string All() const {
        std::string all;
        for (const CScriptedMessageSink::SAsked& m : m_told->m_asked) all += m.text.ToUtf8() + "\n";
        return all;
    }
    std::string Last() const {
        return m_told->m_asked.empty() ? std::string() : m_told->m_asked.back().text.ToUtf8();
    }
    // The answers to the program's next questions, in order.
    void Answer(std::vector<int32_t> answers) { m_told->Script(std::move(answers)); }

private:
    std::shared_ptr<CScriptedMessageSink> m_told = std::make_shared<CScriptedMessageSink>();
    std::shared_ptr<CMessageSink> m_previous;
};

// Counts the operation states the program receives from the analyzer (what its status window
// shows) while the object lives and the analyzer is still the program's (a lost one is deleted).
class CStateCount : public CInstrument::CObserver {
public:
    explicit CStateCount(CInstrument* instrument) : m_instrument(instrument) {
        m_instrument->AddObserver(this);
    }
    ~CStateCount() override {
        if (C6573InstrumentSystem* s = CAnalyzerStartup::System(0);
            s && s->Init().GetInstrument() == m_instrument)
            m_instrument->RemoveObserver(this);
    }
    void OnOperationState(const CComOperTypes::SOperationState&) override { ++states; }
    int states = 0;

private:
    CInstrument* m_instrument;
};

// While the controller is away the program keeps looking for it: each attempt begins with a
// discovery datagram to the controller's port, taken here in its place. Counts the datagrams
// until `wanted` came or `pass` ran `passes` times; false when the port could not be taken.
bool CountDiscoveryDatagrams(int port, int wanted, int passes, const std::function<void()>& pass,
                             int& datagrams) {
    datagrams = 0;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<uint16_t>(port));
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    for (int n = 0; bound && datagrams < wanted && n < passes; ++n) {
        pass();
        char buffer[64];
        while (recv(fd, buffer, sizeof buffer, 0) > 0) ++datagrams;
    }
    close(fd);
    return bound;
}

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

// Degas, then analyse, through the program's windows: a new sample degassed to its end on a
// demonstration degas unit added from the Halvicon menu is chosen with Browse in Unit 1 > Start
// Analysis... and its analysis runs on qvx_app and the simulated analyzer to its end; the sample's
// log keeps the degas beside the run. Before, the port refused a degassed sample.
TEST_F(AnalystFirstHour, ADegassedSampleIsAnalysedAndItsDegasStaysInItsLog) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(
        analyzer.Start("serial M1\npo_tube yes\nsample_mass 1.0\nbet_area 100\nbet_c 100\n"))
        << analyzer.Failure().toStdString();
    SAnalystOptions options;
    options.home = m_scratch.path() + "/home";
    options.linkPort = analyzer.TcpPort();
    options.discovery = QStringLiteral("127.0.0.1:%1").arg(analyzer.UdpPort());
    options.say = [](const QString& line) {
        std::fprintf(stderr, "analyst: %s\n", qPrintable(line));
    };
    CAnalystDriver analyst(options);
    const auto failure = [&] {
        analyzer.Keep();
        return analyst.Failure().toStdString() + "\n" + analyzer.Logs().right(3000).toStdString();
    };

    ASSERT_TRUE(analyst.StartProgram()) << failure();
    ASSERT_TRUE(analyst.CreateSample("degassed", 1.0)) << failure();
    ASSERT_TRUE(analyst.AddAnalyzer()) << failure();
    ASSERT_TRUE(analyst.AddDemoDegasUnit(QStringLiteral("DEMO-2"))) << failure();
    ASSERT_TRUE(analyst.DegasSample(120000)) << failure();
    const QStringList degasLog = analyst.SampleLog();
    ASSERT_TRUE(degasLog.filter(QStringLiteral("Degas complete.")).size() == 1)
        << degasLog.join('|').toStdString();

    ASSERT_TRUE(analyst.StartAnalysis()) << failure();
    ASSERT_TRUE(analyst.WaitForAnalysis(1, 240000)) << failure();
    EXPECT_GT(analyst.AnalyzerPoints(), 0);
    EXPECT_EQ(analyst.SamplePoints(), analyst.AnalyzerPoints());
    const QStringList runLog = analyst.SampleLog();
    for (const QString& entry : degasLog)
        EXPECT_TRUE(runLog.contains(entry)) << "the degas entry stays: " << entry.toStdString();
    EXPECT_GT(runLog.size(), degasLog.size()) << runLog.join('|').toStdString();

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
    // The analyzer as the link tests make it, and as run_simulated.sh starts it without a
    // scenario (its own serial number S001, no Po tube) under the serial number the analyst typed.
    for (const char* scenario : {"serial SIM1\npo_tube yes\n", ""}) {
        SCOPED_TRACE(*scenario ? "SIM1" : "default scenario");
        CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
        ASSERT_TRUE(analyzer.Start(QString::fromUtf8(scenario)))
            << analyzer.Failure().toStdString();
        const QString home = m_scratch.path() + (*scenario ? "/home" : "/home-default");
        for (const int start : {0, 1, 2}) {
            const bool fresh = start == 0;
            SCOPED_TRACE(fresh ? "fresh home" : "next start " + std::to_string(start));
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
            EXPECT_EQ(said("held older calibrations"), 0) << all;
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
}

// Restore Calibration of a file whose sample-transducer scale has more digits than the analyzer's
// module keeps (it keeps six significant digits): the analyzer hands the value back rounded, and
// the next two starts, with no calibration changed since, still say nothing about taking the
// analyzer's calibrations into the calibration file.
TEST_F(AnalystFirstHour, TheStartsAfterARestoreSayNothingOfTheAnalyzersCalibrations) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(QStringLiteral("serial SIM1\npo_tube yes\n")))
        << analyzer.Failure().toStdString();
    const QString home = m_scratch.path() + "/home";
    for (const int start : {0, 1, 2}) {
        SCOPED_TRACE("start " + std::to_string(start));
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
        if (start == 0) {
            EXPECT_TRUE(analyst.AddAnalyzer()) << failure();
        } else {
            EXPECT_TRUE(CAnalystDriver::WaitUntil(
                [] { return CAnalyzerStartup::System(0) != nullptr; }, 60000))
                << "the analyzer did not come up again: " << failure();
        }
        std::vector<std::string> notes;
        for (const auto& m : told->m_asked) notes.push_back(m.text.ToUtf8());
        SetMessageSink(previous);
        const std::string all = ::testing::PrintToString(notes);
        if (start == 0) {
            C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
            ASSERT_NE(system, nullptr);
            CCalSystem& cal = system->Calibrations()->System();
            // The file restored: the calibration in use with a scale of nine digits, dated now.
            const CFileSpec chosen(CStr::FromQString(m_scratch.path() + "/chosen.CAL"));
            const CFileSpec backup(CStr::FromQString(m_scratch.path() + "/backup.CAL"));
            const CCalRecord inUse = cal.Data().Record();
            cal.Data().Record().SetF32(CCalRecord::eSampleScale, 0.000125234567f);
            cal.Data().Record().SetI32(CCalRecord::eSampleScaleDate,
                                       static_cast<int32_t>(std::time(nullptr)));
            ASSERT_TRUE(cal.SaveCalibrationFile(chosen));
            cal.Data().Record() = inUse;
            ASSERT_TRUE(cal.RestoreCalibrationFile(chosen, backup));
            EXPECT_EQ(cal.Data().Record().F32(CCalRecord::eSampleScale), 0.000125234567f);
            ASSERT_TRUE(CAnalystDriver::WaitUntil(
                [&] { return !cal.AwaitingRecord() && cal.Pending() == 0; }, 20000))
                << "the restored record went to the analyzer";
        } else {
            EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                                    [](const std::string& n) {
                                        return n.find("taken into") != std::string::npos;
                                    }),
                      0)
                << all;
            EXPECT_TRUE(notes.empty()) << all;
        }
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << failure();
        EXPECT_EQ(code, 0);
    }
}

// The controller killed outright (a crash, or the analyzer switched off) while the program is
// linked to it, then started again on the same address: meanwhile the analyst's Start Analysis and
// Instrument Window say that the analyzer does not answer, and once the controller is back the
// program links to it again by itself, within a bound: the analyzer's status comes again, the
// Instrument window opens and an analysis starts.
TEST_F(AnalystFirstHour, AControllerKilledAndStartedAgainIsLinkedAgainWithoutTheAnalyst) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    CAnalystDriver analyst(OptionsFor(analyzer, m_scratch.path() + "/home"));
    const auto failure = [&] { return FailureOf(analyzer, analyst); };
    C6573InstrumentSystem* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithTheAnalyzer(analyzer, analyst, system));
    CInstInit6573& init = system->Init();

    ASSERT_NE(init.GetInstrument(), nullptr);
    CStateCount received(init.GetInstrument());
    CToldNotes told;
    const auto notesSaying = [&](const char* part) { return told.Saying(part); };
    const char* const kDoesNotAnswer = "does not answer";

    // The controller dies: the program sees its connection go.
    ASSERT_TRUE(analyzer.KillController()) << failure();
    ASSERT_TRUE(CAnalystDriver::WaitUntil([&] { return !init.IsLinkUp(); }, 10000))
        << "the program still took the killed controller's link as up";
    // Each command says that the analyzer does not answer, once, and opens nothing: neither the
    // analysis window nor the Instrument window, closed for this.
    QWidget* instrumentWindow = analyst.Window(QStringLiteral("Unit 1 Instrument"));
    ASSERT_NE(instrumentWindow, nullptr) << analyst.WindowTitles().join(", ").toStdString();
    instrumentWindow->hide();
    const QStringList before = analyst.WindowTitles();
    for (const QString& command :
         {QStringLiteral("Start Analysis..."), QStringLiteral("Instrument Window")}) {
        SCOPED_TRACE(command.toStdString());
        const auto said = notesSaying(kDoesNotAnswer);
        ASSERT_TRUE(analyst.Trigger({QStringLiteral("Unit 1"), command})) << failure();
        EXPECT_TRUE(
            CAnalystDriver::WaitUntil([&] { return notesSaying(kDoesNotAnswer) > said; }, 5000))
            << "no note that the analyzer does not answer";
        EXPECT_EQ(notesSaying(kDoesNotAnswer), said + 1);
        EXPECT_EQ(analyst.WindowTitles().join(", ").toStdString(), before.join(", ").toStdString());
    }
    ASSERT_FALSE(told.Last().empty());
    EXPECT_NE(told.Last().find("Unit 1"), std::string::npos)
        << "the note names the analyzer: " << told.Last();

    // While the controller is away the program keeps looking for it. The first attempt began as
    // the connection went (before the port was taken) and its connect was refused: a discovery
    // datagram now means that the program tried again (20 s at most).
    {
        int datagrams = 0;
        const bool bound = CountDiscoveryDatagrams(
            analyzer.UdpPort(), 1, 400, [] { CAnalystDriver::WaitUntil([] { return false; }, 50); },
            datagrams);
        ASSERT_TRUE(bound) << "the controller's discovery port could not be taken";
        ASSERT_GE(datagrams, 1) << "the program stopped looking for the analyzer after "
                                << datagrams << " attempt(s)";
    }

    // The controller is started again at the same address. The program links again by itself:
    // it looks for the analyzer every few seconds, so the status comes within a bound.
    ASSERT_TRUE(analyzer.StartController()) << failure();
    QElapsedTimer back;
    back.start();
    const int statesBefore = received.states;
    const bool linked = CAnalystDriver::WaitUntil(
        [&] {
            return CAnalyzerStartup::System(0) == system && init.IsLinkUp() &&
                   received.states > statesBefore;
        },
        30000);
    ASSERT_EQ(CAnalyzerStartup::System(0), system) << "the program dropped the analyzer";
    ASSERT_TRUE(linked) << "not linked again " << back.elapsed() << " ms after the controller "
                        << "was back: link up " << init.IsLinkUp() << ", states "
                        << received.states - statesBefore << "\n"
                        << failure();
    std::fprintf(stderr, "linked again %lld ms after the controller was back\n",
                 static_cast<long long>(back.elapsed()));

    // The analyst's commands work again, and nothing more says the analyzer does not answer.
    const auto said = notesSaying(kDoesNotAnswer);
    ASSERT_EQ(analyst.Window(QStringLiteral("Unit 1 Instrument")), nullptr);
    ASSERT_TRUE(analyst.Trigger({QStringLiteral("Unit 1"), QStringLiteral("Instrument Window")}))
        << failure();
    EXPECT_TRUE(CAnalystDriver::WaitUntil(
        [&] { return analyst.Window(QStringLiteral("Unit 1 Instrument")) != nullptr; }, 5000))
        << "the Instrument window did not open: "
        << analyst.WindowTitles().join(", ").toStdString();
    ASSERT_TRUE(analyst.StartAnalysis()) << failure();
    EXPECT_EQ(notesSaying(kDoesNotAnswer), said);
}

// Unit 1 > Reset Pressure Calibration, in service mode and answered Yes, against the controller:
// the controller puts back the reset values of its pressure calibration and sends its record; the
// program hears that reply (the request queued the calibration system for it): the note says the
// calibration was reset, the analyzer's log has the entry, and the desktop's calibration file
// holds the controller's reset record instead of the one calibrated before.
TEST_F(AnalystFirstHour, ResetPressureCalibrationOfTheControllerIsHeardNotedLoggedAndFiled) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    CAnalystDriver analyst(OptionsFor(analyzer, m_scratch.path() + "/home"));
    const auto failure = [&] { return FailureOf(analyzer, analyst); };
    C6573InstrumentSystem* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithTheAnalyzer(analyzer, analyst, system));
    ASSERT_NE(system->Calibrations(), nullptr);
    CCalSystem& calibrations = system->Calibrations()->System();
    CCalDat& data = calibrations.Data();
    const QString calFile = data.GetFileSpec().GetFullPath().ToQString();
    const auto fileBytes = [&calFile] {
        QFile file(calFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto calibrationLog = [system] {
        QStringList texts;
        NInstLog::SFilter filter;
        filter.anyCategory = true;
        auto it = system->GetLog()->CreateIterator(filter, 0);
        for (; it && !it->AtEnd(); it->Next()) texts << it->Current().text.ToQString();
        return texts;
    };
    struct SServiceMode {
        SServiceMode() { SetOptionKey(kOptionServiceMode); }
        ~SServiceMode() { ClearOptionKey(kOptionServiceMode); }
    };

    // A pressure calibration of its own, away from the reset values, in the analyzer and in the
    // desktop's file (zeros in counts, the scale in mmHg per count).
    CCalRecord& record = data.Record();
    record.SetU32(CCalRecord::eSampleOffset, 901234);
    record.SetF32(CCalRecord::eSampleScale, 0.0001263f);
    record.SetU32(CCalRecord::eSampleOffsetDate, 1700000000u);
    record.SetU32(CCalRecord::ePoOffset, 876543);
    record.SetF32(CCalRecord::ePoScale, 0.0001241f);
    ASSERT_TRUE(data.Save());
    ASSERT_TRUE(calibrations.SendCalibration());
    const QByteArray before = fileBytes();
    ASSERT_FALSE(before.isEmpty()) << calFile.toStdString();

    const QStringList reset = {QStringLiteral("Unit 1"),
                               QStringLiteral("Reset Pressure Calibration")};
    ASSERT_NE(analyst.FindAction(reset), nullptr);
    EXPECT_FALSE(analyst.FindAction(reset)->isEnabled()) << "service work only";
    SServiceMode service;
    CToldNotes told;
    told.Answer({kAnsYes});
    ASSERT_TRUE(analyst.Trigger(reset)) << failure();
    ASSERT_TRUE(CAnalystDriver::WaitUntil([&] { return told.Saying("was reset") > 0; }, 20000))
        << "no note that the calibration was reset: " << told.All() << failure();
    EXPECT_EQ(told.Saying("Reset the analyzer's pressure calibration?"), 1) << told.All();
    EXPECT_EQ(told.Saying("The pressure calibration of "), 1) << told.All();
    EXPECT_TRUE(calibrationLog().contains(QStringLiteral("Pressure calibration reset.")))
        << calibrationLog().join(QStringLiteral(" | ")).toStdString();

    // The controller's reset values: both transducers' zeros at 887,000 counts (0 mmHg on the
    // nominal transducer), their scales the nominal 0.0001252 mmHg per count, undated.
    const CCalRecord& after = data.Record();
    EXPECT_EQ(after.U32(CCalRecord::eSampleOffset), 887000u);
    EXPECT_FLOAT_EQ(after.F32(CCalRecord::eSampleScale), 0.0001252f);
    EXPECT_EQ(after.U32(CCalRecord::eSampleOffsetDate), 0u);
    EXPECT_EQ(after.U32(CCalRecord::ePoOffset), 887000u);
    EXPECT_FLOAT_EQ(after.F32(CCalRecord::ePoScale), 0.0001252f);
    const QByteArray filed = fileBytes();
    EXPECT_FALSE(filed == before) << "the calibration file takes the reset record";
    EXPECT_TRUE(filed.contains(
        QByteArray(reinterpret_cast<const char*>(after.Bytes().data()), CCalRecord::kSize)))
        << "the file holds the record as the analyzer sent it";

    int code = -1;
    ASSERT_TRUE(analyst.Quit(code)) << failure();
    EXPECT_EQ(code, 0);
}

// Unit 1 > Volume Calibration..., in service mode, run to its end twice while the program stays
// open, against the controller and the simulated analyzer with a 50 cm3 reference volume on the
// sample port: each run takes the reference volume and the evacuation time typed, shows the
// controller's own lines, ends at its result, and Close takes the analyzer's new record (the note
// and the calibration file say so). No window or question shows a text number the program
// lacks, and File > Exit asks nothing afterwards.
TEST_F(AnalystFirstHour, AVolumeCalibrationRunsToItsEndTwiceWhileTheProgramStaysOpen) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    CAnalystDriver analyst(OptionsFor(analyzer, m_scratch.path() + "/home"));
    const auto failure = [&] { return FailureOf(analyzer, analyst); };
    C6573InstrumentSystem* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithTheAnalyzer(analyzer, analyst, system));
    {
        QFile control(analyzer.Root() + QStringLiteral("/var/sim/control"));
        ASSERT_TRUE(control.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        ASSERT_GT(control.write("sample_tube reference 50\n"), 0);
    }
    struct SServiceMode {
        SServiceMode() { SetOptionKey(kOptionServiceMode); }
        ~SServiceMode() { ClearOptionKey(kOptionServiceMode); }
    } service;
    CToldNotes told;
    CCalController* controller = system->Calibrations()->Controller(CAnalyzerCalibrations::eVolume);
    auto& volume = dynamic_cast<CCalVolumeWizard&>(controller->Wizard()->Machine());
    const QStringList command = {QStringLiteral("Unit 1"), QStringLiteral("Volume Calibration...")};
    QStringList lines;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(analyst.Trigger(command)) << failure();
        auto* window = dynamic_cast<CCalFrame*>(controller->GetFrame());
        ASSERT_NE(window, nullptr) << "the window opens";
        auto* time = qobject_cast<QLineEdit*>(FindControl(window->Page(), CCalPage::kSecondInput));
        ASSERT_NE(time, nullptr);
        time->selectAll();
        QTest::keyClicks(time, QStringLiteral("0.5"));
        QPushButton* start = window->Bar()->Button(0);
        ASSERT_TRUE(start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_EQ(volume.State(), CCalVolumeWizard::eRunning);
        const bool ended = CAnalystDriver::WaitUntil(
            [&] {
                auto* monitor =
                    qobject_cast<QLabel*>(FindControl(window->Page(), CCalPage::kMonitor));
                const QString line = monitor ? monitor->text() : QString();
                if (!line.isEmpty() && (lines.isEmpty() || lines.back() != line)) lines << line;
                return volume.State() != CCalVolumeWizard::eRunning;
            },
            240000);
        ASSERT_TRUE(ended) << "the calibration did not end: " << lines.join(" | ").toStdString()
                           << failure();
        ASSERT_EQ(volume.State(), CCalVolumeWizard::eResult)
            << lines.join(" | ").toStdString() << told.All() << failure();
        EXPECT_FALSE(lines.isEmpty()) << "the controller's lines were shown";
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(QStringLiteral("[text"))) << line.toStdString();
        const long before = told.Saying("quantity-adsorbed scale of");
        QTest::mouseClick(window->Bar()->Button(0), Qt::LeftButton);
        EXPECT_FALSE(volume.IsOpen());
        ASSERT_TRUE(CAnalystDriver::WaitUntil(
            [&] { return told.Saying("quantity-adsorbed scale of") > before; }, 20000))
            << "the new record was taken: " << told.All() << failure();
        EXPECT_EQ(controller->GetFrame(), nullptr) << "the window ended";
        EXPECT_NE(
            system->Calibrations()->System().Data().Record().U32(CCalRecord::eQuantityScaleDate),
            0u);
    }
    EXPECT_EQ(told.All().find("[text"), std::string::npos) << told.All();
    int code = -1;
    ASSERT_TRUE(analyst.Quit(code)) << failure();
    EXPECT_EQ(code, 0);

    // The next start in the same home, with no calibration since: the calibration file holds
    // what the analyzer holds, so nothing is said about it.
    CAnalystDriver again(OptionsFor(analyzer, m_scratch.path() + "/home"));
    ASSERT_TRUE(again.StartProgram()) << FailureOf(analyzer, again);
    CToldNotes next;
    ASSERT_TRUE(
        CAnalystDriver::WaitUntil([] { return CAnalyzerStartup::System(0) != nullptr; }, 60000))
        << "the analyzer did not come up again: " << FailureOf(analyzer, again);
    EXPECT_EQ(next.Saying("calibration"), 0) << next.All();
    ASSERT_TRUE(again.Quit(code)) << FailureOf(analyzer, again);
    EXPECT_EQ(code, 0);
}
}  // namespace analyst_e2e

namespace analyst_e2e {

// The program's link clock, as the monotonic clock, but moved forward by the test: the program's
// own timers (its status polls, its link's attempts) then run out at once instead of in real
// time.
class CJumpingClock final : public CTimeClock {
public:
    uint32_t NowMsec() override { return m_monotonic.NowMsec() + m_offset.load(); }
    void Sleep(CTimeInterval interval) override { m_monotonic.Sleep(interval); }
    // Moves the clock `ms` forward, then lets the program's due timers and events run.
    void Jump(uint32_t ms) {
        m_offset.fetch_add(ms);
        CTimeOneShot::Tick();
        CAnalystDriver::WaitUntil([] { return false; }, 5);
    }

private:
    CTimeMonotonicClock m_monotonic;
    std::atomic<uint32_t> m_offset{0};
};

// The controller killed and away for longer than the program waits before it declares the
// analyzer lost (a reboot of the analyzer that takes minutes): the program says the connection
// was lost and removes the analyzer's menu and windows, but keeps looking for it; when the
// controller is started again at the same address, the program starts the analyzer again by
// itself, as at its own start: the Unit 1 menu, its windows and its status come back and an
// analysis starts. The outage runs on the program's link clock, moved forward by the test.
TEST_F(AnalystFirstHour, AControllerAwayLongerThanTheLossLimitIsStartedAgainWithoutTheAnalyst) {
    CJumpingClock clock;
    CTimeScopedClock scopedClock{clock};
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    CAnalystDriver analyst(OptionsFor(analyzer, m_scratch.path() + "/home"));
    const auto failure = [&] { return FailureOf(analyzer, analyst); };
    C6573InstrumentSystem* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithTheAnalyzer(analyzer, analyst, system));
    CInstInit6573& init = system->Init();

    CToldNotes told;
    const auto notesSaying = [&](const char* part) { return told.Saying(part); };
    const auto allNotes = [&] { return told.All(); };

    // The controller dies; before the loss a command says that the analyzer does not answer.
    const uint32_t killedAt = CTimeTimer::Unsafe_Now();
    ASSERT_TRUE(analyzer.KillController()) << failure();
    ASSERT_TRUE(CAnalystDriver::WaitUntil([&] { return !init.IsLinkUp(); }, 10000))
        << "the program still took the killed controller's link as up";
    ASSERT_TRUE(analyst.Trigger({QStringLiteral("Unit 1"), QStringLiteral("Start Analysis...")}))
        << failure();
    EXPECT_TRUE(
        CAnalystDriver::WaitUntil([&] { return notesSaying("does not answer") == 1; }, 5000))
        << "no note that the analyzer does not answer:\n"
        << allNotes();

    // The silence outlasts the loss limit (twelve silences of seven 500-ms polls, about 42 s):
    // the connection is said to be lost, and the analyzer's menu and windows go.
    uint32_t jumped = 0;
    while (!init.IsLost() && jumped < 120000) {
        clock.Jump(500);
        jumped += 500;
    }
    ASSERT_TRUE(init.IsLost()) << "not lost " << jumped << " ms after the controller died";
    EXPECT_GE(CTimeTimer::Unsafe_Now() - killedAt, 12u * 7 * 500 - 1000) << "lost too early";
    ASSERT_TRUE(CAnalystDriver::WaitUntil([&] { return notesSaying("was lost") == 1; }, 5000))
        << allNotes();
    EXPECT_NE(allNotes().find("Unit 1 was lost"), std::string::npos) << allNotes();
    EXPECT_EQ(CAnalyzerStartup::System(0), nullptr);
    EXPECT_EQ(analyst.FindAction({QStringLiteral("Unit 1")}), nullptr) << "the menu stayed";
    EXPECT_EQ(analyst.Window(QStringLiteral("Unit 1 Instrument")), nullptr);

    // It stays configured and looked for (the clock moved on 500 ms a pass, 60 s at most).
    {
        int datagrams = 0;
        const bool bound = CountDiscoveryDatagrams(
            analyzer.UdpPort(), 2, 120, [&] { clock.Jump(500); }, datagrams);
        ASSERT_TRUE(bound) << "the controller's discovery port could not be taken";
        ASSERT_GE(datagrams, 2) << "the program stopped looking for the lost analyzer";
    }
    ASSERT_EQ(CAnalyzerStartup::System(0), nullptr);

    // The controller is started again at the same address (the clock runs normally again): the
    // program starts the analyzer again by itself, within a bound.
    ASSERT_TRUE(analyzer.StartController()) << failure();
    QElapsedTimer back;
    back.start();
    const bool up = CAnalystDriver::WaitUntil(
        [&] {
            C6573InstrumentSystem* s = CAnalyzerStartup::System(0);
            return s && &s->Init() == &init && init.IsLinkUp();
        },
        60000);
    ASSERT_TRUE(up) << "not started again " << back.elapsed() << " ms after the controller was "
                    << "back; lost " << init.IsLost() << "\n"
                    << allNotes() << failure();
    std::fprintf(stderr, "started again %lld ms after the controller was back\n",
                 static_cast<long long>(back.elapsed()));

    // As at the program's start: the menu and the Instrument window are back, the status comes,
    // an analysis starts, and nothing said the start failed.
    EXPECT_NE(analyst.FindAction({QStringLiteral("Unit 1"), QStringLiteral("Start Analysis...")}),
              nullptr);
    EXPECT_TRUE(CAnalystDriver::WaitUntil(
        [&] { return analyst.Window(QStringLiteral("Unit 1 Instrument")) != nullptr; }, 5000))
        << analyst.WindowTitles().join(", ").toStdString();
    ASSERT_NE(init.GetInstrument(), nullptr);
    CStateCount received(init.GetInstrument());
    EXPECT_TRUE(CAnalystDriver::WaitUntil([&] { return received.states >= 2; }, 10000))
        << "no status from the analyzer started again";
    ASSERT_TRUE(analyst.StartAnalysis()) << failure();
    EXPECT_EQ(notesSaying("could not be started"), 0) << allNotes();
    EXPECT_EQ(notesSaying("was lost"), 1) << allNotes();
}

}  // namespace analyst_e2e

namespace analyst_e2e {

// A line into the simulator's control FIFO (a fault switched on or off).
bool SimulatorControl(const CSimulatedAnalyzer& analyzer, const std::string& line) {
    const std::string path = analyzer.Root().toStdString() + "/var/sim/control";
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string text = line + "\n";
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// The texts of the shown labels and fields of the program's top-level windows.
QStringList ShownTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (QLabel* l : top->findChildren<QLabel*>())
            if (l->isVisible()) texts << l->text();
        for (QLineEdit* e : top->findChildren<QLineEdit*>())
            if (e->isVisible()) texts << e->text();
    }
    return texts;
}

QWidget* WindowShowing(const QString& part) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (QLabel* l : top->findChildren<QLabel*>())
            if (l->isVisible() && l->text().contains(part)) return top;
        for (QLineEdit* e : top->findChildren<QLineEdit*>())
            if (e->isVisible() && e->text().contains(part)) return top;
    }
    return nullptr;
}

// The shown push button of `window` that reads `text` (its mnemonic left out); null when none.
QPushButton* ShownButton(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isVisible() && b->text().remove('&') == text) return b;
    return nullptr;
}

// Gives up a start that waits for an analyzer another program holds: the Cancel of its window,
// then the program's word that the analyzer was not started.
void GiveUpTheHeldStart(QWidget* start, const CToldNotes& told) {
    QPushButton* cancel = ShownButton(start, QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(CAnalystDriver::WaitUntil(
        [&] { return told.Saying("was not started: another program holds it") == 1; }, 10000))
        << told.All();
}

// A plain connection to the controller's link port: while it is the controller's client, the
// analyzer is held by "another program" on this computer.
class CHoldingClient {
public:
    explicit CHoldingClient(int port) : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~CHoldingClient() { close(m_fd); }
    CHoldingClient(const CHoldingClient&) = delete;
    CHoldingClient& operator=(const CHoldingClient&) = delete;
    bool Connected() const { return m_connected; }
    // What the controller sent within `ms` (the notice of a turned-away client; nothing for its
    // client).
    std::string Received(int ms) {
        std::string got;
        CAnalystDriver::WaitUntil(
            [&] {
                char buf[256];
                const ssize_t n = recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0) got.append(buf, static_cast<size_t>(n));
                return n == 0;
            },
            ms);
        return got;
    }

private:
    int m_fd;
    bool m_connected = false;
};

// The analysis module stops answering while the program is linked and idle: at once the Status
// window's step reads Not responding with its message, a note and the analyzer's log say it, and
// each command that drives the analyzer says that the module does not answer and opens nothing.
// The module answering again is logged, and the commands work again.
TEST_F(AnalystFirstHour, AModuleThatStopsAnsweringIsShownLoggedAndRefusedUntilItAnswersAgain) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    CAnalystDriver analyst(OptionsFor(analyzer, m_scratch.path() + "/home"));
    const auto failure = [&] { return FailureOf(analyzer, analyst); };
    C6573InstrumentSystem* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithTheAnalyzer(analyzer, analyst, system));
    CToldNotes told;
    // The view the Status window shows, on the analyzer's own distributor.
    CStatusView view(system->Status(), nullptr, Qt::black, Qt::white);
    const auto step = [&] { return view.GetPort(0)->stepText.ToQString(); };
    const auto message = [&] {
        return CGasAdsStatusView::MessageShown(*view.GetPort(0)).ToQString();
    };

    ASSERT_TRUE(SimulatorControl(analyzer, "silent_after 0")) << failure();
    ASSERT_TRUE(CAnalystDriver::WaitUntil(
        [&] { return told.Saying("does not answer: its readings are its last ones") == 1; }, 30000))
        << "no note that the module does not answer: " << told.All() << failure();
    EXPECT_EQ(step(), QStringLiteral("Not responding"));
    EXPECT_TRUE(message().contains(QStringLiteral("does not answer"))) << message().toStdString();
    EXPECT_TRUE(analyst.InstrumentLog().contains(
        QStringLiteral("The analysis module of the analyzer Unit 1 does not answer")))
        << analyst.InstrumentLog().toStdString();

    const char* const kRefused = "does not answer. Try again once it answers.";
    for (const QString& command :
         {QStringLiteral("Start Analysis..."), PressureZeroMenuText().ToQString().remove('&'),
          QStringLiteral("Zero Transducers..."), QStringLiteral("Instrument Window"),
          QStringLiteral("Manual Control")}) {
        SCOPED_TRACE(command.toStdString());
        if (QWidget* w = analyst.Window(QStringLiteral("Unit 1 Instrument"))) w->close();
        const long said = told.Saying(kRefused);
        ASSERT_TRUE(analyst.Trigger({QStringLiteral("Unit 1"), command})) << failure();
        EXPECT_TRUE(CAnalystDriver::WaitUntil([&] { return told.Saying(kRefused) > said; }, 5000))
            << told.All();
        EXPECT_EQ(told.Saying(kRefused), said + 1);
        EXPECT_FALSE(analyst.WindowTitles().contains(QStringLiteral("Unit 1 Instrument")));
        EXPECT_FALSE(system->Init().Config().GetManualControl())
            << "manual control was switched on";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    ASSERT_TRUE(SimulatorControl(analyzer, "clear_faults")) << failure();
    ASSERT_TRUE(CAnalystDriver::WaitUntil(
        [&] {
            return analyst.InstrumentLog().contains(
                QStringLiteral("The analysis module of the analyzer Unit 1 answers again."));
        },
        30000))
        << analyst.InstrumentLog().toStdString();
    EXPECT_NE(step(), QStringLiteral("Not responding"));
    EXPECT_FALSE(message().contains(QStringLiteral("does not answer")));
    const long said = told.Saying(kRefused);
    ASSERT_TRUE(analyst.Trigger({QStringLiteral("Unit 1"), QStringLiteral("Instrument Window")}))
        << failure();
    EXPECT_TRUE(CAnalystDriver::WaitUntil(
        [&] { return analyst.Window(QStringLiteral("Unit 1 Instrument")) != nullptr; }, 5000))
        << analyst.WindowTitles().join(", ").toStdString();
    EXPECT_EQ(told.Saying(kRefused), said);
    int code = -1;
    ASSERT_TRUE(analyst.Quit(code)) << failure();
    EXPECT_EQ(code, 0);
}

// A second program on an analyzer another program holds: its start window says at once that
// another program on this computer holds it; Cancel gives the start up with that word and keeps
// nothing of the analyzer (the next client is the analyzer's own); started again while the other
// holds it, it takes the analyzer as soon as the other lets it go.
TEST_F(AnalystFirstHour, ASecondProgramIsToldWhoHoldsTheAnalyzerLetsGoOnCancelAndTakesItOver) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    const QString home = m_scratch.path() + "/home";
    const QString kHeld = QStringLiteral("is in use by another program on this computer");
    {
        CAnalystDriver analyst(OptionsFor(analyzer, home));
        ASSERT_TRUE(analyst.StartProgram()) << FailureOf(analyzer, analyst);
        ASSERT_TRUE(analyst.AddAnalyzer()) << FailureOf(analyzer, analyst);
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << FailureOf(analyzer, analyst);
    }
    {
        auto other = std::make_unique<CHoldingClient>(analyzer.TcpPort());
        ASSERT_TRUE(other->Connected());
        CAnalystDriver analyst(OptionsFor(analyzer, home));
        const auto failure = [&] { return FailureOf(analyzer, analyst); };
        ASSERT_TRUE(analyst.StartProgram()) << failure();
        CToldNotes told;  // after the program's start, which sets the program's own sink
        QWidget* start = nullptr;
        ASSERT_TRUE(
            CAnalystDriver::WaitUntil([&] { return (start = WindowShowing(kHeld)); }, 30000))
            << "the start window never said who holds the analyzer: "
            << ShownTexts().join(" | ").toStdString();
        ASSERT_NO_FATAL_FAILURE(GiveUpTheHeldStart(start, told));
        EXPECT_EQ(told.Saying("could not be started"), 0) << told.All();
        EXPECT_EQ(CAnalyzerStartup::System(0), nullptr);
        // The other program lets go: the next client is the analyzer's, not this program's
        // leftover connection (a client turned away would get the notice).
        other.reset();
        CAnalystDriver::WaitUntil([] { return false; }, 500);
        CHoldingClient next(analyzer.TcpPort());
        ASSERT_TRUE(next.Connected());
        EXPECT_EQ(next.Received(1500), std::string()) << "the analyzer was still held";
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << failure();
    }
    {
        auto other = std::make_unique<CHoldingClient>(analyzer.TcpPort());
        CAnalystDriver analyst(OptionsFor(analyzer, home));
        const auto failure = [&] { return FailureOf(analyzer, analyst); };
        ASSERT_TRUE(analyst.StartProgram()) << failure();
        ASSERT_TRUE(
            CAnalystDriver::WaitUntil([&] { return WindowShowing(kHeld) != nullptr; }, 30000))
            << ShownTexts().join(" | ").toStdString();
        other.reset();
        ASSERT_TRUE(CAnalystDriver::WaitUntil(
            [&] {
                C6573InstrumentSystem* s = CAnalyzerStartup::System(0);
                return s && s->Init().IsLinkUp();
            },
            40000))
            << "the program did not take the analyzer once it was free: " << failure();
        EXPECT_EQ(WindowShowing(kHeld), nullptr);
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << failure();
        EXPECT_EQ(code, 0);
    }
}

// The start record of an analysis as another desktop program sends it: a 1 g sample, no free
// space, an entered Po, one adsorption point at p/p° 0.1.
e2e::Bytes AnotherProgramsStartRecord() {
    e2e::Bytes b(8128, 0);
    auto f32 = [&](size_t at, float v) { std::memcpy(b.data() + at, &v, 4); };
    auto u32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto u16 = [&](size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); };
    f32(0, 1.0f);
    f32(4, 2.2f);
    std::memcpy(b.data() + 8, "OTHER-01", 8);
    f32(72, 500.0f);
    f32(76, 0.1f);
    u32(80, 4);
    u32(88, 0);
    f32(92, 760.0f);
    f32(96, 77.35f);
    u16(104, 5);
    u16(106, 10);
    u16(108, 1);
    u16(110, 1);
    f32(112, 0.1f);
    f32(8112, 5.0f);
    f32(8116, 0.0015468f);
    f32(8120, 0.162f);
    return b;
}

// A program that links while an analysis another program started runs: its Status window's
// sample field says whose run it is and that the data stay with that program, and its log says
// so once.
TEST_F(AnalystFirstHour, ARunAnotherProgramStartedIsNamedAsThatProgramsRun) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    {
        e2e::CLinkPeer other;
        ASSERT_TRUE(other.Connect(static_cast<uint16_t>(analyzer.TcpPort())));
        ASSERT_TRUE(other.Post(3, 5, AnotherProgramsStartRecord()));
        bool running = false;
        for (int i = 0; i < 50 && !running; ++i) {
            const auto state = other.Request(3, 0, {}, 100);
            running = state && e2e::U32(*state, 8) == 1 && e2e::U32(*state, 56) != 0;
            if (!running) other.Pump([] { return false; }, 200);
        }
        ASSERT_TRUE(running) << "the other program's run did not start";
        other.Close();
    }
    CAnalystDriver analyst(OptionsFor(analyzer, m_scratch.path() + "/home"));
    const auto failure = [&] { return FailureOf(analyzer, analyst); };
    ASSERT_TRUE(analyst.StartProgram()) << failure();
    ASSERT_TRUE(analyst.AddAnalyzer()) << failure();
    C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(CAnalystDriver::WaitUntil([&] { return system->ShowsForeignRun(); }, 30000))
        << failure();
    CStatusView view(system->Status(), nullptr, Qt::black, Qt::white);
    EXPECT_EQ(view.GetPort(0)->title.ToQString(),
              QStringLiteral("Started by another program: the data stay with it"));
    EXPECT_EQ(analyst.InstrumentLog().count(QStringLiteral("was started by another program")), 1)
        << analyst.InstrumentLog().toStdString();
    // Nothing this program starts takes the analyzer from that run (running, or ended with its
    // points not yet taken by its program); its instrument window still shows it.
    CToldNotes told;
    const char* const kRefused = "holds an analysis that another program started";
    for (const QString& command :
         {QStringLiteral("Start Analysis..."), QStringLiteral("Dosing Servo Calibration..."),
          QStringLiteral("Manual Control")}) {
        SCOPED_TRACE(command.toStdString());
        if (QWidget* w = analyst.Window(QStringLiteral("Unit 1 Instrument"))) w->close();
        const long said = told.Saying(kRefused);
        const QStringList before = analyst.WindowTitles();
        ASSERT_TRUE(analyst.Trigger({QStringLiteral("Unit 1"), command})) << failure();
        EXPECT_TRUE(CAnalystDriver::WaitUntil([&] { return told.Saying(kRefused) > said; }, 5000))
            << told.All();
        EXPECT_EQ(told.Saying(kRefused), said + 1);
        EXPECT_EQ(analyst.WindowTitles(), before);
        EXPECT_FALSE(system->Init().Config().GetManualControl());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    ASSERT_TRUE(system->ShowsForeignRun());
    const long said = told.Saying(kRefused);
    ASSERT_TRUE(analyst.Trigger({QStringLiteral("Unit 1"), QStringLiteral("Instrument Window")}))
        << failure();
    EXPECT_TRUE(CAnalystDriver::WaitUntil(
        [&] { return analyst.Window(QStringLiteral("Unit 1 Instrument")) != nullptr; }, 5000))
        << analyst.WindowTitles().join(", ").toStdString();
    EXPECT_EQ(told.Saying(kRefused), said);
    int code = -1;
    ASSERT_TRUE(analyst.Quit(code)) << failure();
    EXPECT_EQ(code, 0);
}

// The note that the analyzer's calibrations were taken into the calibration file: a start whose
// analyzer holds a calibration value other than the file's names it (the zero offsets the
// analyzer takes again in its runs are taken without a word), and the next start, with nothing
// changed, says nothing.
TEST_F(AnalystFirstHour, TheCalibrationNoteComesOnlyForAChangedValueAndNamesIt) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    const QString home = m_scratch.path() + "/home";
    const char* const kTaken = "were taken into its calibration file";
    for (const int start : {0, 1, 2}) {
        SCOPED_TRACE("start " + std::to_string(start));
        CAnalystDriver analyst(OptionsFor(analyzer, home));
        const auto failure = [&] { return FailureOf(analyzer, analyst); };
        ASSERT_TRUE(analyst.StartProgram()) << failure();
        CToldNotes told;
        if (start == 0) {
            ASSERT_TRUE(analyst.AddAnalyzer()) << failure();
        } else {
            ASSERT_TRUE(CAnalystDriver::WaitUntil(
                [] { return CAnalyzerStartup::System(0) != nullptr; }, 60000))
                << failure();
        }
        C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->Calibrations(), nullptr);
        if (start == 1) {
            EXPECT_EQ(told.Saying("that changed were taken into its calibration file on this "
                                  "computer: sample pressure scale."),
                      1)
                << told.All();
            EXPECT_EQ(told.Saying("zero"), 0) << told.All();
        } else if (start == 2) {
            EXPECT_EQ(told.Saying(kTaken), 0) << told.All();
        }
        if (start == 0) {
            // The file comes to differ from the analyzer: a scale at the same date, and a zero
            // offset such as the analyzer's runs take again.
            CCalDat& data = system->Calibrations()->System().Data();
            data.Record().SetF32(CCalRecord::eSampleScale,
                                 data.Record().F32(CCalRecord::eSampleScale) * 1.01f);
            data.Record().SetU32(CCalRecord::eQuantityOffset,
                                 data.Record().U32(CCalRecord::eQuantityOffset) + 17);
            ASSERT_TRUE(data.Save());
        }
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << failure();
    }
}

// The restart entries in the user's autostart folder that start the program in `home`, by their
// Exec line.
QStringList RestartEntriesOf(const QString& home) {
    QStringList entries;
    const QString named =
        QStringLiteral("\"--home\" \"%1\"").arg(QFileInfo(home).absoluteFilePath());
    const QDir folder(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart"));
    for (const QFileInfo& f : folder.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files)) {
        QFile file(f.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(named))
            entries << f.absoluteFilePath();
    }
    return entries;
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two homes of one user on one analyzer, the first one's program the program's own executable in a
// process of its own. While something else holds the analyzer, each program waits at its start and
// holds a restart registration of its own: the second's start and its Cancel leave the first's
// entry byte for byte. Once the analyzer is free the first takes it; the second, started again, is
// told that another program on this computer holds it and takes it over as soon as the first quits.
TEST_F(AnalystFirstHour, TwoHomesOfOneUserKeepTheirRegistrationsAndTheSecondTakesOverFromTheFirst) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    const QString homeA = m_scratch.path() + "/homeA";
    const QString homeB = m_scratch.path() + "/homeB";
    const QString kHeld = QStringLiteral("is in use by another program on this computer");
    {
        // The second program's home has the analyzer: added while it was free.
        CAnalystDriver analyst(OptionsFor(analyzer, homeB));
        ASSERT_TRUE(analyst.StartProgram()) << FailureOf(analyzer, analyst);
        ASSERT_TRUE(analyst.AddAnalyzer()) << FailureOf(analyzer, analyst);
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << FailureOf(analyzer, analyst);
    }
    ASSERT_TRUE(QDir().mkpath(homeA));
    {
        QFile ini(homeA + QStringLiteral("/6573.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[private]\nUnits=1\n[Unit 1]\nSerial=M1\nTCPAddr=127.0.0.1\n");
    }
    auto holder = std::make_unique<CHoldingClient>(analyzer.TcpPort());
    ASSERT_TRUE(holder->Connected());

    // The first program: its own process, sharing the user's folders (the test's environment).
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QVX_HOME"));
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(QVX_DESKTOP_APP_PATH),
                {QStringLiteral("--home"), homeA, QStringLiteral("--link-port"),
                 QString::number(analyzer.TcpPort()), QStringLiteral("--discovery"),
                 QStringLiteral("127.0.0.1:%1").arg(analyzer.UdpPort())});
    const auto firstSaid = [&] { return QString::fromLocal8Bit(first.readAll()).toStdString(); };
    struct SEnd {
        QProcess& p;
        ~SEnd() {
            if (p.state() == QProcess::NotRunning) return;
            p.kill();
            p.waitForFinished(10000);
        }
    } end{first};
    ASSERT_TRUE(
        CAnalystDriver::WaitUntil([&] { return RestartEntriesOf(homeA).size() == 1; }, 60000))
        << "the first program never registered its start: " << firstSaid();
    const QString entryA = RestartEntriesOf(homeA).front();
    const QByteArray heldA = FileBytes(entryA);

    {
        // The second program starts while the analyzer is held, and gives its start up.
        FreeRunOnceState();  // a new process
        CAnalystDriver analyst(OptionsFor(analyzer, homeB));
        const auto failure = [&] { return FailureOf(analyzer, analyst); };
        ASSERT_TRUE(analyst.StartProgram()) << failure();
        CToldNotes told;
        QWidget* start = nullptr;
        ASSERT_TRUE(
            CAnalystDriver::WaitUntil([&] { return (start = WindowShowing(kHeld)); }, 30000))
            << ShownTexts().join(" | ").toStdString();
        ASSERT_EQ(RestartEntriesOf(homeB).size(), 1) << "the second program registered its start";
        EXPECT_NE(RestartEntriesOf(homeB).front(), entryA);
        EXPECT_EQ(FileBytes(entryA), heldA) << "the second's start replaced the first's entry";
        ASSERT_NO_FATAL_FAILURE(GiveUpTheHeldStart(start, told));
        // The start ends a moment after the word of its Cancel.
        EXPECT_TRUE(
            CAnalystDriver::WaitUntil([&] { return RestartEntriesOf(homeB).isEmpty(); }, 10000))
            << "the Cancel kept the second's entry";
        EXPECT_EQ(FileBytes(entryA), heldA) << "the second's Cancel took the first's entry";
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << failure();
        EXPECT_EQ(FileBytes(entryA), heldA) << "the second's exit took the first's entry";
    }

    // The analyzer is let go: the first program takes it, and its start being done, its entry
    // goes.
    holder.reset();
    ASSERT_TRUE(CAnalystDriver::WaitUntil([&] { return RestartEntriesOf(homeA).isEmpty(); }, 60000))
        << "the first program did not take the analyzer: " << firstSaid();

    {
        // Started again, the second program is told that the first holds the analyzer, and takes
        // it as soon as the first quits.
        FreeRunOnceState();
        CAnalystDriver analyst(OptionsFor(analyzer, homeB));
        const auto failure = [&] { return FailureOf(analyzer, analyst); };
        ASSERT_TRUE(analyst.StartProgram()) << failure();
        ASSERT_TRUE(
            CAnalystDriver::WaitUntil([&] { return WindowShowing(kHeld) != nullptr; }, 30000))
            << ShownTexts().join(" | ").toStdString() << "\n"
            << firstSaid();
        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        ASSERT_TRUE(CAnalystDriver::WaitUntil(
            [&] {
                C6573InstrumentSystem* s = CAnalyzerStartup::System(0);
                return s && s->Init().IsLinkUp();
            },
            40000))
            << "the second program did not take the analyzer over: " << failure();
        EXPECT_EQ(WindowShowing(kHeld), nullptr);
        EXPECT_TRUE(RestartEntriesOf(homeB).isEmpty());
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << failure();
        EXPECT_EQ(code, 0);
    }
}

// A program that quit while its analysis ran, started again while another program holds the
// analyzer, and its start given up with Cancel: its run was not picked up, and its data are still
// its own to complete, so its restart registration stands through the Cancel and through its
// exit; once the analyzer is free, its next start picks the run up.
TEST_F(AnalystFirstHour, AStartGivenUpKeepsTheRegistrationOfTheHomesOpenRun) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    const QString home = m_scratch.path() + "/home";
    const QString kHeld = QStringLiteral("is in use by another program on this computer");
    {
        CAnalystDriver analyst(OptionsFor(analyzer, home));
        C6573InstrumentSystem* system = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartWithTheAnalyzer(analyzer, analyst, system));
        ASSERT_TRUE(analyst.StartAnalysis()) << FailureOf(analyzer, analyst);
        ASSERT_EQ(RestartEntriesOf(home).size(), 1);
        CToldNotes told;
        told.Answer({kAnsYes});  // an analysis is running: close all the same
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << FailureOf(analyzer, analyst);
        EXPECT_EQ(told.Saying("An analysis is running"), 1) << told.All();
    }
    ASSERT_EQ(RestartEntriesOf(home).size(), 1) << "quitting during the run keeps the entry";
    const QString entry = RestartEntriesOf(home).front();
    {
        auto other = std::make_unique<CHoldingClient>(analyzer.TcpPort());
        ASSERT_TRUE(other->Connected());
        FreeRunOnceState();  // a new process
        CAnalystDriver analyst(OptionsFor(analyzer, home));
        const auto failure = [&] { return FailureOf(analyzer, analyst); };
        ASSERT_TRUE(analyst.StartProgram()) << failure();
        CToldNotes told;
        QWidget* start = nullptr;
        ASSERT_TRUE(
            CAnalystDriver::WaitUntil([&] { return (start = WindowShowing(kHeld)); }, 30000))
            << ShownTexts().join(" | ").toStdString();
        ASSERT_NO_FATAL_FAILURE(GiveUpTheHeldStart(start, told));
        // The start ends, and its window goes, a moment after the word of its Cancel.
        ASSERT_TRUE(
            CAnalystDriver::WaitUntil([&] { return WindowShowing(kHeld) == nullptr; }, 10000));
        EXPECT_TRUE(QFileInfo::exists(entry)) << "the Cancel took the open run's registration";
        told.Answer({kAnsYes});
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << failure();
        EXPECT_TRUE(QFileInfo::exists(entry)) << "the exit took the open run's registration";
    }
    {
        FreeRunOnceState();
        CAnalystDriver analyst(OptionsFor(analyzer, home));
        const auto failure = [&] { return FailureOf(analyzer, analyst); };
        ASSERT_TRUE(analyst.StartProgram()) << failure();
        ASSERT_TRUE(CAnalystDriver::WaitUntil(
            [&] {
                C6573InstrumentSystem* s = CAnalyzerStartup::System(0);
                return s && s->Init().IsLinkUp();
            },
            60000))
            << "the start stopped at: " << ShownTexts().join(" | ").toStdString() << "\n"
            << failure();
        // The run is this program's again: its window holds the registration, or, once it has
        // ended and completed its sample, nothing does.
        ASSERT_TRUE(CAnalystDriver::WaitUntil(
            [&] { return !IsRunOnceHeld() && RestartEntriesOf(home).isEmpty(); }, 240000))
            << "the picked-up run never let its registration go: " << failure();
        CToldNotes told;
        told.Answer({kAnsYes});
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << failure();
    }
}

// A program quit while its analysis ran; the run ends on the analyzer while the program is away,
// and the program is started again in the same home. It picks the run up, saves its points to the
// sample and shows the analysis window on the run's review; leaving that window, by its close box
// or by its own Cancel, frees the unit: its analysis, calibration and service commands are usable
// again.
struct SPickedUpLeave {
    const char* name;
    bool closeBox;  // else the window's Cancel button
};

class AnalystPickUp : public AnalystFirstHour,
                      public ::testing::WithParamInterface<SPickedUpLeave> {};

TEST_P(AnalystPickUp, ARunThatEndedWhileTheProgramWasAwayIsShownAndLeavingItFreesTheUnit) {
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    const QString home = m_scratch.path() + "/home";
    QString sample;
    {
        CAnalystDriver analyst(OptionsFor(analyzer, home));
        C6573InstrumentSystem* system = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartWithTheAnalyzer(analyzer, analyst, system));
        ASSERT_TRUE(analyst.StartAnalysis()) << FailureOf(analyzer, analyst);
        sample = analyst.SamplePath();
        CToldNotes told;
        told.Answer({kAnsYes});  // an analysis is running: close all the same
        int code = -1;
        ASSERT_TRUE(analyst.Quit(code)) << FailureOf(analyzer, analyst);
    }
    // The controller's own file of the run says when it has ended.
    const std::string data = analyzer.Root().toStdString() + "/var/opt/lib/6573/data/M1/";
    const auto runStatus = [&] {
        QFile file(QString::fromStdString(e2e::NewestDataFile(data)));
        std::string status;
        std::vector<e2e::SDataFilePoint> points;
        if (file.open(QIODevice::ReadOnly))
            e2e::ParseDataFile(file.readAll().toStdString(), status, points);
        return status;
    };
    ASSERT_TRUE(CAnalystDriver::WaitUntil([&] { return runStatus() == "complete"; }, 240000))
        << "the run did not end on the analyzer: " << runStatus() << "\n"
        << analyzer.Logs().right(3000).toStdString();

    FreeRunOnceState();  // a new process
    CAnalystDriver analyst(OptionsFor(analyzer, home));
    const auto failure = [&] { return FailureOf(analyzer, analyst); };
    ASSERT_TRUE(analyst.StartProgram()) << failure();
    CAnalysisFrame* window = nullptr;
    ASSERT_TRUE(CAnalystDriver::WaitUntil(
        [&] {
            C6573InstrumentSystem* s = CAnalyzerStartup::System(0);
            CAnalysisControllerBase* c = s ? s->Controller(kModeNormal) : nullptr;
            window = c ? dynamic_cast<CAnalysisFrame*>(c->GetFrame()) : nullptr;
            return window && window->Window() && window->Window()->Outer()->isVisible();
        },
        60000))
        << "the picked-up run's analysis window did not show: "
        << analyst.WindowTitles().join(" | ").toStdString() << "\n"
        << failure();
    CAnalysisControllerBase* controller = CAnalyzerStartup::System(0)->Controller(kModeNormal);
    ASSERT_TRUE(
        CAnalystDriver::WaitUntil([&] { return controller->Wizard()->GetStateId() == 3; }, 60000))
        << "the picked-up run did not end in its review: " << controller->Wizard()->GetStateId()
        << "\n"
        << failure();
    {
        CGasAdsSample saved(GetProgramFileManager(), CFileSpec(CStr::FromQString(sample)),
                            kAccessSharedRead);
        const CGasAdsCollectedData* cd = saved.GetCollectedData();
        EXPECT_TRUE(cd && cd->GetPointCount() > 0) << "the picked-up run saved its points";
    }

    QPointer<QWidget> outer = window->Window()->Outer();
    if (GetParam().closeBox) {
        outer->close();
    } else {
        QPushButton* cancel = ShownButton(outer, QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr) << "the review offers Cancel";
        QTest::mouseClick(cancel, Qt::LeftButton);
    }
    ASSERT_TRUE(CAnalystDriver::WaitUntil(
        [&] { return controller->GetFrame() == nullptr && !controller->Wizard()->IsActive(); },
        10000))
        << "the analysis window did not go: " << controller->Wizard()->GetStateId();
    SetOptionKey(kOptionServiceMode);  // Service Test... is service work
    for (const char* item : {"Start Analysis...", "Quick Start...", "Blank Analysis...",
                             "Zero Transducers...", "Volume Calibration...", "Service Test..."}) {
        QAction* action = analyst.FindAction({QStringLiteral("Unit 1"), QString::fromUtf8(item)});
        ASSERT_NE(action, nullptr) << item;
        EXPECT_TRUE(action->isEnabled()) << item << " is greyed after the picked-up run";
    }
    ClearOptionKey(kOptionServiceMode);
    CToldNotes told;
    told.Answer({kAnsYes});
    int code = -1;
    ASSERT_TRUE(analyst.Quit(code)) << failure();
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Leaves, AnalystPickUp,
                         ::testing::Values(SPickedUpLeave{"CloseBox", true},
                                           SPickedUpLeave{"Cancel", false}),
                         [](const ::testing::TestParamInfo<SPickedUpLeave>& info) {
                             return std::string(info.param.name);
                         });

// A run that the analyzer does not end, through the program's windows: Unit 1 > Start Analysis...
// on the simulated analyzer, then its module stops answering after the second point, or qvx_app is
// killed after the first (as a loss of power would) and started again. The program tells the
// analyst that the run was cut off, never that it finished, and its analysis window ends the run
// with the points the sample keeps; the controller's own page of the run reads "Cut off:" or
// "Power fail:" where a whole run reads "Completed:".
struct SCutOffRun {
    const char* name;
    bool restart;  // qvx_app killed and started again; else the module stops answering
    int pointsBefore;
    const char* told;   // what the program's note says
    const char* ended;  // what the controller's page says in place of "Completed:"
};

class AnalystCutOff : public AnalystFirstHour, public ::testing::WithParamInterface<SCutOffRun> {};

TEST_P(AnalystCutOff, TheProgramSaysTheRunWasCutOffAndTheControllersPageSaysHow) {
    const SCutOffRun& c = GetParam();
    CSimulatedAnalyzer analyzer(QString::fromStdString(e2e::kBinDir), kClockScale);
    ASSERT_TRUE(analyzer.Start(kLinkScenario)) << analyzer.Failure().toStdString();
    CAnalystDriver analyst(OptionsFor(analyzer, m_scratch.path() + "/home"));
    const auto failure = [&] { return FailureOf(analyzer, analyst); };
    C6573InstrumentSystem* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithTheAnalyzer(analyzer, analyst, system));
    CToldNotes told;
    ASSERT_TRUE(analyst.StartAnalysis()) << failure();
    ASSERT_TRUE(
        CAnalystDriver::WaitUntil([&] { return analyst.RunPoints() >= c.pointsBefore; }, 240000))
        << "points before the cut: " << analyst.RunPoints() << "\n"
        << failure();
    if (c.restart) {
        ASSERT_TRUE(analyzer.KillController()) << failure();
        ASSERT_TRUE(analyzer.StartController()) << failure();
    } else {
        ASSERT_TRUE(SimulatorControl(analyzer, "silent_after 0")) << failure();
    }
    ASSERT_TRUE(analyst.WaitForAnalysis(c.pointsBefore, 240000)) << failure();
    EXPECT_LT(analyst.SamplePoints(), 6) << "the default method measures six points";
    EXPECT_TRUE(CAnalystDriver::WaitUntil([&] { return told.Saying(c.told) == 1; }, 10000))
        << told.All();
    EXPECT_EQ(told.Saying("finished"), 0) << told.All();

    // The controller's page of the run: the newest it wrote (its calibration pages apart).
    QString page;
    QDateTime newest;
    QDirIterator pages(analyzer.Root() + "/var/www", {QStringLiteral("*.html")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        const QFileInfo f(pages.next());
        if (f.fileName() == QLatin1String("about.html") ||
            f.fileName().contains(QLatin1String("-calibration.")) ||
            (newest.isValid() && f.lastModified() < newest))
            continue;
        newest = f.lastModified();
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly)) page = QString::fromUtf8(file.readAll());
    }
    EXPECT_TRUE(page.contains(QLatin1String(c.ended))) << page.toStdString();
    EXPECT_FALSE(page.contains(QLatin1String("Completed:"))) << page.toStdString();

    if (!c.restart) {
        ASSERT_TRUE(SimulatorControl(analyzer, "clear_faults")) << failure();
    }
    int code = -1;
    ASSERT_TRUE(analyst.Quit(code)) << failure();
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, AnalystCutOff,
    ::testing::Values(
        SCutOffRun{"SilentModule", false, 2, "was cut off by the analyzer", "Cut off:"},
        // The restarted controller reports the run it kept as cut off, or runs nothing where
        // the program asked before it took the run up again: either note says cut off.
        SCutOffRun{"ControllerRestart", true, 1, "was cut off", "Power fail:"}),
    [](const ::testing::TestParamInfo<SCutOffRun>& info) { return std::string(info.param.name); });

}  // namespace analyst_e2e
