// A started analyzer's windows in the main window: the instrument and status windows open with
// the analyzer, the log window waits for its command, and each command brings its window back
// once it was closed. The demonstration analyzer is started the program's way (message 1334, the
// analyzers' start-up kind, the analyzer's own system).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>

#include "desktop/control/analysis_samples.h"
#include "desktop/control/frames/analysis_frame.h"
#include "desktop/control/views/gas_ads_status_view.h"
#include "desktop/control/views/status_view.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/records_log.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/sample.h"
#include "desktop/scripts/service/service_controller.h"
#include "desktop/shell/analyzer_systems.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/model_6573.h"
#include "desktop/shell/report_services.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/views.h"
#include "linklib/comdtlnk.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "shell_test_support.h"

namespace {

QStringList VisibleWindows(const CMainFrameBase& frame) {
    QStringList titles;
    for (const QMdiSubWindow* w : frame.Client()->subWindowList()) {
        // The main window itself is not shown here: a window counts once it is not hidden.
        if (!w->isHidden()) titles << w->windowTitle();
    }
    titles.sort();
    return titles;
}

QMdiSubWindow* WindowTitled(const CMainFrameBase& frame, const QString& title) {
    for (QMdiSubWindow* w : frame.Client()->subWindowList()) {
        if (w->windowTitle() == title) return w;
    }
    return nullptr;
}

// Counts the store's file error boxes by code and passes everything else on.
class CWindowsFileErrorCount : public IRecordsMessageSink {
public:
    CWindowsFileErrorCount() : m_previous(RecordsLog::SetSink(this)) {}
    ~CWindowsFileErrorCount() override { RecordsLog::SetSink(m_previous); }
    CWindowsFileErrorCount(const CWindowsFileErrorCount&) = delete;
    CWindowsFileErrorCount& operator=(const CWindowsFileErrorCount&) = delete;
    void Log(const CStr& text) override { m_previous->Log(text); }
    int ShowFileError(int code, const CStr& path) override {
        codes.push_back(code);
        return m_previous->ShowFileError(code, path);
    }
    void ShowWarning(const CStr& text) override { m_previous->ShowWarning(text); }
    void PostNoteOnce(const CStr& text) override { m_previous->PostNoteOnce(text); }
    int AskYesNo(const CStr& text) override { return m_previous->AskYesNo(text); }
    size_t Count(int code) const {
        return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
    }

    std::vector<int> codes;

private:
    IRecordsMessageSink* m_previous;
};

class AnalyzerWindowsTest : public ::testing::Test {
protected:
    AnalyzerWindowsTest() { frame.InitFrame(); }
    bool RunUntil(const std::function<bool()>& done) { return RunOnClock(clock, done); }

    // The application comes before the main window.
    struct SApp {
        SApp() { TestApp(); }
    } app;
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    CScratch home;
    // The demonstration analyzer is unit 1 of the home before the settings are read.
    CDemoAnalyzerHome demo{home, home.File("6573.INI")};
    CSinkScope sinks;
    CProfileFile profile{home.FileSpec("6573.INI")};
    CFileManager manager{CStr(u"6573")};
    CMainFrameBase frame{201, nullptr};
};

TEST_F(AnalyzerWindowsTest, TheWindowsOpenWithTheAnalyzerAndTheirCommandsBringThemBack) {
    const QString instrument = QStringLiteral("Unit 1 Instrument");
    const QString status = QStringLiteral("Unit 1 Status");
    const QString log = QStringLiteral("Unit 1 Log");
    {
        C6573InstrumentSystem::SContext context;
        context.hub = &manager;
        CAnalyzerStartup startup(frame, profile, home.Path().toStdString(), context);
        startup.Post();
        ASSERT_TRUE(RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; }));
        C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
        EXPECT_EQ(system->WindowControllers().size(), 3u);
        EXPECT_EQ(VisibleWindows(frame), (QStringList{instrument, status}));

        // The instrument window stacks the schematic over the analyzer's status display.
        QMdiSubWindow* window = WindowTitled(frame, instrument);
        ASSERT_NE(window, nullptr);
        EXPECT_GE(window->widget()->findChildren<QWidget*>().size(), 2);
        // The status window opens at the width its view asks for (its seven headings).
        QMdiSubWindow* statusWindow = WindowTitled(frame, status);
        ASSERT_NE(statusWindow, nullptr);
        EXPECT_GE(statusWindow->width(), 130 * StatusCharWidth());

        // Closed, it comes back with its command, once however often it is chosen.
        window->close();
        Pump();
        EXPECT_EQ(VisibleWindows(frame), (QStringList{status}));
        frame.OnCommand(4001);
        frame.OnCommand(4001);
        Pump();
        EXPECT_EQ(VisibleWindows(frame), (QStringList{instrument, status}));

        // The log window opens inside the main window with the analyzer's log.
        frame.OnCommand(4004);
        Pump();
        EXPECT_EQ(VisibleWindows(frame), (QStringList{instrument, log, status}));
        QMdiSubWindow* logWindow = WindowTitled(frame, log);
        ASSERT_NE(logWindow, nullptr);
        EXPECT_NE(logWindow->findChild<QWidget*>(QStringLiteral("InstLogView")), nullptr);

        // Manual control switched on asks for the instrument window.
        WindowTitled(frame, instrument)->close();
        Pump();
        frame.OnCommand(4000);
        Pump();
        EXPECT_TRUE(VisibleWindows(frame).contains(instrument));
        frame.OnCommand(4000);
    }
    Pump();
    // The windows go with the analyzer's system, before the main window.
    EXPECT_TRUE(VisibleWindows(frame).isEmpty()) << VisibleWindows(frame).join(", ").toStdString();
    EXPECT_EQ(CInitStartupType::Get(0).GetSystem(0), nullptr);
}

// Save Calibration writes the calibration to the chosen file and the analyzer's information file
// with its calibration summary under the header: its six parts in order.
TEST_F(AnalyzerWindowsTest, SaveCalibrationWritesTheSummaryIntoTheInformationFile) {
    C6573InstrumentSystem::SContext context;
    context.hub = &manager;
    CAnalyzerStartup startup(frame, profile, home.Path().toStdString(), context);
    const std::string chosen = home.File(QStringLiteral("SAVED.CAL")).toStdString();
    startup.Host().chooseFile = [&](int kind, const std::string&, const std::string&) {
        return kind == 2 ? chosen : std::string();
    };
    startup.Post();
    ASSERT_TRUE(RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; }));
    C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
    const std::string info = system->GetConfig()->GetInfoFileSpec();
    std::remove(info.c_str());
    frame.OnCommand(4000 + CInstrumentSystemBase::kCmdSaveCalibration);
    Pump();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(chosen)));
    QFile file(QString::fromStdString(info));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << info;
    const QByteArray bytes = file.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    qsizetype at = text.indexOf(QString(80, u'-'));
    ASSERT_GE(at, 0) << text.toStdString();
    for (const char* part :
         {"Quantity Adsorbed Transducer:", "Sample Transducer:", "Po Transducer:",
          "Balance Transducer:", "Sample Servo:", "Balance Servo:"}) {
        const qsizetype found = text.indexOf(QString::fromLatin1(part) + "\r\n", at);
        ASSERT_GT(found, at) << part << " in\n" << text.toStdString();
        at = found;
    }
}

// In a main window of the default size the analyzer's windows lie inside its area: the instrument
// and status windows, side by side or one below the other (neither covers the other's controls),
// and the Start Analysis window with its Start and Cancel buttons in reach; its status display
// draws a relative pressure whole.
// The analyzer's calibration, whose file was missing, is saved at its first start, so its
// message does not come back at the next.
TEST_F(AnalyzerWindowsTest, TheWindowsLieInsideADefaultMainWindowAndTheCalibrationIsSaved) {
    frame.resize(1000, 700);
    frame.show();
    Pump();
    const QRect area(QPoint(0, 0), frame.Client()->viewport()->size());
    C6573InstrumentSystem::SContext context;
    context.hub = &manager;
    CAnalyzerStartup startup(frame, profile, home.Path().toStdString(), context);
    startup.Post();
    ASSERT_TRUE(RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; }));
    C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
    const QString calibration =
        QString::fromStdString(system->Init().Config().GetCalibrationFileSpec());
    EXPECT_TRUE(QFileInfo::exists(calibration)) << calibration.toStdString();
    for (const QString& title :
         {QStringLiteral("Unit 1 Instrument"), QStringLiteral("Unit 1 Status")}) {
        QMdiSubWindow* window = WindowTitled(frame, title);
        ASSERT_NE(window, nullptr) << title.toStdString();
        EXPECT_TRUE(area.contains(window->geometry()))
            << title.toStdString() << " at " << window->x() << "," << window->y() << " "
            << window->width() << "x" << window->height() << " in " << area.width() << "x"
            << area.height();
    }
    const QRect instrument = WindowTitled(frame, QStringLiteral("Unit 1 Instrument"))->geometry();
    const QRect status = WindowTitled(frame, QStringLiteral("Unit 1 Status"))->geometry();
    EXPECT_FALSE(instrument.intersects(status))
        << "the status window at " << status.x() << "," << status.y() << " " << status.width()
        << "x" << status.height() << " covers the instrument window at " << instrument.x() << ","
        << instrument.y() << " " << instrument.width() << "x" << instrument.height();
    CAnalysisControllerBase* controller = system->Controller(kModeNormal);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(OpenStartAnalysis(*controller, system->AnalysisServices(*controller)));
    Pump();
    auto* analysis = dynamic_cast<CAnalysisFrame*>(controller->GetFrame());
    ASSERT_NE(analysis, nullptr);
    QWidget* outer = analysis->Window()->Outer();
    EXPECT_TRUE(area.contains(outer->geometry()))
        << outer->x() << "," << outer->y() << " " << outer->width() << "x" << outer->height()
        << " in " << area.width() << "x" << area.height();
    for (int n : {1, 3}) {
        QPushButton* button = analysis->Bar()->Button(n);
        ASSERT_NE(button, nullptr) << n;
        const QRect inArea(button->mapTo(frame.Client()->viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(area.contains(inArea)) << button->text().toStdString() << " out of reach";
    }
    // The relative pressure's cell in the status display's value row, as wide as the window
    // makes it, holds the value's nine decimals.
    CStatusView* display = analysis->StatusView();
    ASSERT_NE(display, nullptr);
    display->SetSecondPressure(0, true, 0.09998888, -1);
    const QString value = display->GetPort(0)->secondPressureText.ToQString().trimmed();
    EXPECT_EQ(value, QStringLiteral("0.099988880"));
    const int cw = StatusCharWidth();
    const int rowLeft = 2 * cw + 2 * cw + cw;
    const QRect row(rowLeft, 0, display->GetWnd()->width() - 2 * cw - rowLeft, 20);
    const auto edges = display->ColumnEdges(row);
    EXPECT_GE(edges[4] - edges[3], QFontMetrics(GetDialogFont()).horizontalAdvance(value))
        << "the p/p\u00b0 value is cut in a row of " << row.width();
    analysis->Window()->Outer()->close();
    Pump();
}

// A port button in the analysis window's header (a running or finished analysis) opens the port's
// own sample in a window of the main window: the run and the window share one sample.
TEST_F(AnalyzerWindowsTest, AHeaderPortButtonOpensThePortsSampleSharedWithTheRun) {
    SetProgramFileManager(&manager);
    RegisterModelServices(home.FileSpec("user"));
    const CFileSpec file(home.FileSpec("port.SMP"));
    {
        CGasAdsSample sample(&manager, file, kAccessExclusive, nullptr, kSubsetSample);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    {
        C6573InstrumentSystem::SContext context;
        context.hub = &manager;
        CAnalyzerStartup startup(frame, profile, home.Path().toStdString(), context);
        startup.Post();
        ASSERT_TRUE(RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; }));
        CAnalysisControllerBase* controller = CAnalyzerStartup::System(0)->Controller(kModeNormal);
        ASSERT_NE(controller, nullptr);
        std::shared_ptr<CGasAnalysisSamplesData> samples = controller->Wizard()->SharedSamples();
        samples->SetFileSpec(0, file);
        ASSERT_TRUE(samples->ReloadSample(0, kAccessExclusive));
        // What the header's port button calls.
        const SAnalysisFrameServices services =
            CAnalyzerStartup::System(0)->AnalysisServices(*controller);
        ASSERT_TRUE(services.openSample);
        EXPECT_NE(services.manual, nullptr) << "the schematic follows the analyzer";
        services.openSample(file);
        services.openSample(file);
        Pump();
        ASSERT_EQ(frame.OpenContainers().size(), 1u) << "one window however often";
        EXPECT_EQ(StoreRecordOf(frame.OpenContainers().front()), samples->GetSample(0).get())
            << "the run's own sample";
        frame.CloseAllContainers();
        Pump();
    }
    Pump();
    ReleaseModelServices();
    SetProgramFileManager(nullptr);
}

// The end of a run publishes its sample: the first destination's report switch opens the run's
// own sample in a window of the main window and shows its reports in a report frame; the
// second's export switch writes them to its file, named after the sample.
TEST_F(AnalyzerWindowsTest, ARunsReportsReachBothDestinations) {
    SetProgramFileManager(&manager);
    RegisterModelServices(home.FileSpec("user"));
    const CFileSpec file(home.FileSpec("run.SMP"));
    {
        CGasAdsSample sample(&manager, file, kAccessExclusive, nullptr, kSubsetSample);
        // A sample that selects no report has none to publish.
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        options->SelectReport(kCodeBet);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    {
        CShellReportServices services(manager);
        services.frames = &frame;
        C6573InstrumentSystem::SContext context;
        context.hub = &manager;
        context.reports = MakeRunReports(services, frame);
        CAnalyzerStartup startup(frame, profile, home.Path().toStdString(), context);
        startup.Post();
        ASSERT_TRUE(RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; }));
        CAnalysisControllerBase* controller = CAnalyzerStartup::System(0)->Controller(kModeNormal);
        ASSERT_NE(controller, nullptr);
        std::shared_ptr<CGasAnalysisSamplesData> samples = controller->Wizard()->SharedSamples();
        samples->SetFileSpec(0, file);
        ASSERT_TRUE(samples->ReloadSample(0, kAccessExclusive));

        CReportDest first;
        first.reportOutput = 1;
        first.kind = CReportDest::kScreen;
        CReportDest second;
        second.exportOutput = 1;
        second.kind = CReportDest::kFile;
        second.fileFormat = 0;
        second.SetFilePath(home.FileSpec("out/*.rep"));
        QDir().mkpath(home.File("out"));
        // What the run's end calls with the wizard's own hooks. The run holds its sample for
        // writing, so the window and the reports read it through the run's copy.
        CWindowsFileErrorCount errors;
        PublishRunReports(file, first, second, controller->Wizard()->Context().reports);
        Pump();
        EXPECT_LE(errors.Count(kFileErrHubRefused), 1u) << "the run's sample refused its readers";
        ASSERT_EQ(frame.OpenContainers().size(), 1u);
        EXPECT_EQ(StoreRecordOf(frame.OpenContainers().front()), samples->GetSample(0).get())
            << "the run's own sample";
        EXPECT_EQ(frame.ReportFrames().size(), 1u) << "the reports on the screen";
        EXPECT_TRUE(QFile::exists(home.File("out/run.rep")));
        frame.CloseAllContainers();
        Pump();
    }
    Pump();
    ReleaseModelServices();
    SetProgramFileManager(nullptr);
}

// Each analyzer has its service tests, the interactive run and the series: their commands are
// bound while its popup is in the menu bar, open the test's window, and go with the analyzer.
TEST_F(AnalyzerWindowsTest, TheAnalyzersServiceTestsAreMadeAndTheirCommandsBound) {
    C6573InstrumentSystem::SContext context;
    context.hub = &manager;
    std::vector<CFileSpec> asked;
    context.closeSampleEditor = [&asked](const CFileSpec& file) {
        asked.push_back(file);
        return true;
    };
    CAnalyzerStartup startup(frame, profile, home.Path().toStdString(), context);
    startup.Post();
    ASSERT_TRUE(RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; }));
    C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
    const std::vector<CServiceTestController*> service = system->ServiceControllers();
    ASSERT_EQ(service.size(), 2u);
    EXPECT_EQ(service[0]->GetMode(), 0);
    EXPECT_EQ(service[1]->GetMode(), 2);
    const auto bound = [&startup](int32_t command) {
        const std::vector<int32_t> commands = startup.Host().BoundCommands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    };
    const CFileSpec sampleFile(home.FileSpec("svc.SMP"));
    for (const CServiceTestController* c : service) {
        EXPECT_TRUE(bound(c->GetCommandId())) << c->GetMode();
        // The service tests ask the program's editors of their sample file to close.
        ASSERT_TRUE(c->Context().closeSampleEditor) << c->GetMode();
        EXPECT_TRUE(c->Context().closeSampleEditor(sampleFile));
    }
    EXPECT_EQ(asked.size(), 2u);

    const std::vector<int32_t> commands = {service[0]->GetCommandId(), service[1]->GetCommandId()};
    CInitStartupType::Get(0).RemoveSystem(system, false);
    Pump();
    for (int32_t command : commands) {
        EXPECT_FALSE(bound(command)) << command;
    }
}

// Each start of the analyzers takes the link's reply time limit from "CommTimeout" (seconds);
// a value that is not a positive number of seconds keeps the usual 10.
TEST_F(AnalyzerWindowsTest, TheStartTakesTheReplyTimeLimitFromTheSettings) {
    const uint32_t before = CCommDataLink::ms_ulTimeoutLengthmsec;
    struct SCase {
        const char16_t* value;
        uint32_t ms;
    };
    // Absent first: the later cases write the key.
    for (const SCase& c : {SCase{nullptr, 10000}, SCase{u"3", 3000}, SCase{u"-5", 10000},
                           SCase{u"99999999", 10000}}) {
        if (c.value) profile.WriteString(CStr(u"private"), CStr(u"CommTimeout"), CStr(c.value));
        profile.WriteString(CStr(u"private"), CStr(u"Units"), CStr(u"0"));
        CCommDataLink::ms_ulTimeoutLengthmsec = 1;
        C6573InstrumentSystem::SContext context;
        CAnalyzerStartup startup(frame, profile, home.Path().toStdString(), context);
        startup.Post();
        RunUntil([] { return CCommDataLink::ms_ulTimeoutLengthmsec != 1; });
        EXPECT_EQ(CCommDataLink::ms_ulTimeoutLengthmsec, c.ms)
            << (c.value ? QString::fromStdU16String(c.value).toStdString() : "absent");
    }
    CCommDataLink::ms_ulTimeoutLengthmsec = before;
}

}  // namespace
