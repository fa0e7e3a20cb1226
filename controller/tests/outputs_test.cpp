// The module's report outputs and data storage: print and transmission jobs (absent device,
// [ESCAPE], full queue), the report and data forms, the HTML pages and their clean-up, manual
// mode's readings sent to the transmission port, and the desktop's request to empty the storage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

#include "controller/analysis_directory.h"
#include "controller/controller.h"
#include "controller/io_serial.h"
#include "controller/message.h"
#include "controller/output_sinks.h"
#include "controller/setup_options.h"
#include "fakes.h"
#include "linklib/tmtimer.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"
#include "scripted_module.h"

namespace {

class CSilentLog : public ILogHandler {
public:
    void SendLogMessage(ELogMessage) override {}
    void ClearMessages() override {}
};

std::string ReadOutputFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Touch(const std::string& path, time_t modified, const std::string& text = "x") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
    struct timespec times[2] = {{modified, 0}, {modified, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
        qvx::board::ClearRecordedCommands();
        SSetupOptions::ResetInstance();
        CMessageQueue::Instance().Clear();
        SRunSetup::Current() = SRunSetup::Defaults();
        analyzer = std::make_unique<CAnalyzer>(&console, &module, &shared.sInfo, &log);
    }
    void TearDown() override {
        SSetupOptions::ResetInstance();
        CMessageQueue::Instance().Clear();
        SRunSetup::Current() = SRunSetup::Defaults();
    }
    // The devices of the board, present or not.
    void Fit(const char* boardPath) { Touch(root.Path(boardPath), 1000, ""); }
    void FitPrinter() { Fit("/dev/usb/lp0"); }
    void FitPort() { Fit(qvx::board::kPathConsoleSerial); }
    // The spooler commands recorded so far and the text of each job.
    std::vector<std::string> Jobs(const std::string& queue) {
        std::vector<std::string> texts;
        for (const auto& c : qvx::board::RecordedCommands()) {
            if (c.size() != 4 || c[0] != "/usr/bin/lpr" || c[1] != "-r" || c[2] != "-P" + queue)
                continue;
            texts.push_back(ReadOutputFile(c[3]));
        }
        return texts;
    }
    size_t CommandCount() { return qvx::board::RecordedCommands().size(); }
    // A BET isotherm (C 100, monolayer 23 cm3 STP/g: about 100 m2/g) on a 1 g sample.
    void CollectIsotherm() {
        SSampleInformation s = analyzer->CollectedData().SampleInformation();
        s.dMassG = 1.0;
        s.sSampleId = "silica";
        analyzer->SetSampleInformation(s);
        for (double x : {0.05, 0.10, 0.15, 0.20, 0.25, 0.30}) {
            SDataPoint p;
            p.dPoMmHg = 760.0;
            p.dPressureMmHg = x * 760.0;
            p.dQuantityCm3Stp = 23.0 * 100.0 * x / ((1.0 - x) * (1.0 - x + 100.0 * x));
            p.ulAssignment = 1;
            analyzer->CollectedData().AddDataPoint(p);
        }
    }
    std::vector<std::string> Queued(CMessageQueue::EQueue q) {
        std::vector<std::string> lines;
        for (const CMessage& m : CMessageQueue::Instance().Queue(q))
            lines.push_back(m.FirstLine() + "|" + m.SecondLine());
        return lines;
    }

    CTempRoot root;
    CTimeManualClock clock{0};
    CTimeScopedClock scoped{clock};
    CScriptedModule module;
    CFakeConsoleBase base;
    CControllerConsole console{&base};
    STaskUIShared shared;
    CSilentLog log;
    std::unique_ptr<CAnalyzer> analyzer;
};

// The texts shown on the display's lines, in order, each without its trailing blanks.
std::vector<std::string> ShownTexts(const CFakeConsoleBase& base) {
    std::vector<std::string> texts;
    for (std::string t : base.shown) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        texts.push_back(t);
    }
    return texts;
}

// Whether `wanted` stand in `texts` in this order (others may stand between).
bool ShownInOrder(const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& t : texts)
        if (at < wanted.size() && t == wanted[at]) ++at;
    return at == wanted.size();
}

// ---- Print and transmit ----

TEST_F(Outputs, PrintAndTransmitSendTheirJobToTheirOwnQueue) {
    FitPrinter();
    FitPort();
    CollectIsotherm();
    SSetupOptions::Instance()->Group(0u).cReport.cLangmuir.cReport.SetValue(
        NNamedValues::EValue(Choice::kYes));
    analyzer->Print(nullptr);
    analyzer->Transmit(true, nullptr);
    analyzer->Transmit(false, nullptr);
    const std::string text = "setup listing\n";
    analyzer->Transmit(false, &text);

    const auto printed = Jobs("Print");
    const auto sent = Jobs("Serial_Transmission");
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(sent.size(), 3u);
    // The full report: paged, its sections and the isotherm table; sent over the serial port it
    // is the same report without page numbers and form feed.
    EXPECT_EQ(printed[0].rfind("\n\n\n\n" + std::string(70, ' ') + "Page 1\n", 0), 0u)
        << printed[0];
    EXPECT_EQ(printed[0].back(), '\f');
    EXPECT_NE(printed[0].find("BET Multipoint Surface Area Report"), std::string::npos);
    EXPECT_NE(printed[0].find("Langmuir Surface Area Report"), std::string::npos);
    EXPECT_NE(printed[0].find(" 0.3000     228.00"), std::string::npos) << printed[0];
    EXPECT_EQ(sent[0].find("Page 1"), std::string::npos);
    EXPECT_EQ(sent[0].find('\f'), std::string::npos);
    EXPECT_NE(sent[0].find("Langmuir Surface Area Report"), std::string::npos);
    // The data form ends with the end-of-file byte; a given text goes as it stands.
    ASSERT_FALSE(sent[1].empty());
    EXPECT_EQ(sent[1].back(), '\x1a');
    // The point count record of the data form (6 points), after the 36 header and 25 result
    // records.
    size_t at = 0;
    for (int i = 0; i < 61 && at != std::string::npos; ++i) at = sent[1].find("\r\n", at) + 2;
    EXPECT_EQ(sent[1].substr(at, 3), "6\r\n") << sent[1];
    EXPECT_EQ(sent[2], text);
    EXPECT_TRUE(CMessageQueue::Instance().Queue(CMessageQueue::eOutput).empty());
}

// A report printed and data sent after the run follow the sample's setup group as it is then,
// not the copy of its options that the module made when it started.
TEST_F(Outputs, PrintAndTransmitFollowTheSamplesGroupAsItIsWhenTheyAreMade) {
    FitPrinter();
    FitPort();
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    setup.ApplyToRunSetup();  // as the module does when it starts
    CollectIsotherm();        // a sample of group 0
    CController controller(&console, analyzer.get(), &log, 0, &module);
    auto output = [&] {
        for (int key : {KEY_PRINT, KEY_TRANSMIT}) {
            base.keys = {key};
            controller.ProcessAKey();
        }
    };
    // The point count (6) and what follows it in the data form.
    auto afterCount = [](const std::string& sent) {
        size_t at = 0;
        for (int i = 0; i < 62 && at != std::string::npos; ++i) at = sent.find("\r\n", at) + 2;
        return sent.substr(at, 4);
    };
    output();
    // Group 0 as changed after the run: t-method and Langmuir reported, data as a spreadsheet.
    SReportOptions& o = setup.Group(0u).cReport;
    o.cTMethod.cReport.SetValue(NNamedValues::EValue(Choice::kYes));
    o.cLangmuir.cReport.SetValue(NNamedValues::EValue(Choice::kYes));
    o.cFormat.SetValue(NNamedValues::EValue(2101));
    output();

    const auto printed = Jobs("Print");
    const auto sent = Jobs("Serial_Transmission");
    ASSERT_EQ(printed.size(), 2u);
    ASSERT_EQ(sent.size(), 2u);
    for (const char* section : {"t-Method Micropore Report", "Langmuir Surface Area Report"}) {
        EXPECT_EQ(printed[0].find(section), std::string::npos) << section;
        EXPECT_NE(printed[1].find(section), std::string::npos) << section << printed[1];
    }
    // Single column: the first point's pressure (0.05 x 760 mmHg) on the next line; spreadsheet:
    // empty lines first.
    EXPECT_EQ(afterCount(sent[0]), "38\r\n") << sent[0];
    EXPECT_EQ(afterCount(sent[1]), "\r\n\r\n") << sent[1];
}

// Review computes the results with the report options of the sample's own setup group as they
// are when it runs, as a print does, whichever group the module last applied. The isotherm is a
// BET isotherm of monolayer 23 cm3 STP/g: 23 / 22414 x 6.02214e23 x sigma gives 100.11 m2/g with
// 0.162 nm2 and 123.59 m2/g with 0.200 nm2.
TEST_F(Outputs, ReviewShowsTheResultsAPrintOfTheSameDataShows) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    setup.ApplyToRunSetup();  // as the module does when it starts: group 0
    CollectIsotherm();        // a sample of group 0
    CController controller(&console, analyzer.get(), &log, 0, &module);
    // Review leaves its first question with Escape: the results are queued before it.
    auto review = [&] {
        base.keys = {KEY_REVIEW, KEY_ESCAPE};
        controller.ProcessAKey();
        return Queued(CMessageQueue::eResults);
    };
    auto printed = [&] {
        std::ostringstream os;
        analyzer->SendReport(os, true);
        return os.str();
    };
    // The figure of the queued result whose first line starts with `title` (NaN when none).
    auto figure = [](const std::vector<std::string>& queued, const std::string& title) {
        for (const std::string& m : queued)
            if (m.rfind(title, 0) == 0) return std::strtod(m.c_str() + m.find('|') + 1, nullptr);
        return std::nan("");
    };
    EXPECT_NEAR(figure(review(), "BET Mt-pt Area:"), 100.11, 0.05);
    setup.Group(0u).cReport.cMolecularArea.SetValue(0.200);
    const std::vector<std::string> queued = review();
    const double area = figure(queued, "BET Mt-pt Area:");
    EXPECT_NEAR(area, 123.59, 0.05);
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", area);
    EXPECT_NE(printed().find(text), std::string::npos) << text << printed();
    EXPECT_EQ(review(), queued);

    // A sample of group 1, which asks for Langmuir, while the module last applied group 0,
    // which does not.
    setup.Group(1u).cReport.cLangmuir.cReport.SetValue(NNamedValues::EValue(Choice::kYes));
    SSampleInformation s = analyzer->CollectedData().SampleInformation();
    s.iSetupGroup = 1;
    analyzer->SetSampleInformation(s);
    setup.ApplyToRunSetup();
    const double langmuir = figure(review(), "Langmuir Area:");
    EXPECT_FALSE(std::isnan(langmuir));
    std::snprintf(text, sizeof text, "%.4f", langmuir);
    EXPECT_NE(printed().find(text), std::string::npos) << text;
}

// A BET line with a negative C (a negative intercept) gives no surface area: Review, the idle
// screen's results and the printed page keep its number, marked, say why, and no pass/fail limit
// passes it. The points lie on the BET line y = -0.0001 + 0.0095 x: by hand the area is
// 0.162 x 6.02214e23 / (0.0094 x 2.2414e22) = 463.04 m2/g and C = 0.0095 / -0.0001 + 1 = -94.
TEST_F(Outputs, ABetAreaWithANegativeConstantIsMarkedWhereverItIsShown) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    setup.ApplyToRunSetup();
    SSampleInformation s = analyzer->CollectedData().SampleInformation();
    s.dMassG = 1.0;
    analyzer->SetSampleInformation(s);
    for (double x : {0.05, 0.10, 0.15, 0.20, 0.25, 0.30}) {
        SDataPoint p;
        p.dPoMmHg = 760.0;
        p.dPressureMmHg = x * 760.0;
        p.dQuantityCm3Stp = x / ((1.0 - x) * (-0.0001 + 0.0095 * x));
        p.ulAssignment = 1;
        analyzer->CollectedData().AddDataPoint(p);
    }
    CController controller(&console, analyzer.get(), &log, 0, &module);
    struct SCase {
        int report;
        const char* areaLine;  // the first line of the area's screen
        const char* mark;      // after the area on the printed page
    } cases[] = {{Choice::kYes, "BET Mt-pt Area: ", " (C < 0)"},
                 {Choice::kPassFail, "BET Mt-pt Area: Fail", " * Fail * (C < 0)"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.report);
        SPassFailEditor& bet = setup.Group(0u).cReport.cBetMulti;
        bet.cReport.SetValue(NNamedValues::EValue(c.report));
        bet.cMinimum.SetValue(400.0);  // limits the number alone would meet
        bet.cMaximum.SetValue(500.0);
        base.keys = {KEY_REVIEW, KEY_ESCAPE};
        controller.ProcessAKey();
        const std::vector<std::string> queued = Queued(CMessageQueue::eResults);
        const auto at = std::find_if(queued.begin(), queued.end(), [&](const std::string& m) {
            return m.rfind(c.areaLine, 0) == 0;
        });
        ASSERT_NE(at, queued.end()) << ::testing::PrintToString(queued);
        EXPECT_EQ(at->substr(at->find('|') + 1), " 463.0402 m2/g C<0");
        ASSERT_NE(at + 1, queued.end());
        EXPECT_EQ(*(at + 1), "BET C is negative:|BET does not apply");
        if (c.report == Choice::kPassFail) {
            EXPECT_EQ(queued.front(), "* Analysis Failed *|" + std::string(c.areaLine));
        }
        std::ostringstream os;
        analyzer->SendReport(os, true);
        const std::string page = os.str();
        EXPECT_NE(page.find("463.0402 m2/g" + std::string(c.mark) + "\n"), std::string::npos)
            << page;
        EXPECT_NE(page.find("-94.0"), std::string::npos);
        EXPECT_NE(page.find(kNegativeBetConstantNote), std::string::npos);
    }
}

// A run the desktop program started keeps the molecular area, density conversion and
// non-ideality of its start request: its report is the same before and after a restart of the
// module, whatever the panel's group holds. The isotherm's monolayer is 23 cm3 STP/g: by hand
// 23 / 22414 x 6.02214e23 x 0.142e-18 = 87.75 m2/g with the request's 0.142 nm2 (the group's
// 0.162 would give 100.11).
TEST_F(Outputs, ADesktopRunsResultsDoNotChangeWithARestart) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    setup.ApplyToRunSetup();
    SStartAnalysis r = DesktopStartRecord(1.0f);
    r.uEquilibrationTime = 5;
    r.uScanTime = 10;
    r.fDensityConversion = 0.0015f;
    r.fMolecularArea = 0.142f;
    analyzer->SetFrontEndAnalysisParameters(r);
    CollectIsotherm();
    ASSERT_TRUE(analyzer->SaveData(true));
    auto bet = [](CAnalyzer& a) {
        std::ostringstream os;
        a.SendReport(os, true);
        const std::string page = os.str();
        const size_t at = page.find("Surface Area:");
        return at == std::string::npos ? std::nan("")
                                       : std::strtod(page.c_str() + at + 13, nullptr);
    };
    const double before = bet(*analyzer);
    EXPECT_NEAR(before, 87.75, 0.05);
    // The analyzer was given no free space (mode 4): the results it shows take none, and say
    // ahead of them that the desktop program reduces the run.
    analyzer->QueueAnalysisResults();
    ASSERT_FALSE(Queued(CMessageQueue::eResults).empty());
    EXPECT_EQ(Queued(CMessageQueue::eResults).front(), "No free space here:|desktop reduces run");
    // Headed as the desktop's run, not as one of the panel's group.
    std::ostringstream page;
    analyzer->SendReport(page, true);
    EXPECT_NE(page.str().find("Conditions: desktop program; Report options: Setup Group 0"),
              std::string::npos)
        << page.str();
    EXPECT_EQ(page.str().find("(factory defaults)"), std::string::npos);
    // The restart, as after a power failure during the run: a new module process on the same
    // storage, the run set-up the group's. The run is ended with its own constants, and its
    // report stays the same.
    analyzer->RunStatus().SetOperation(Operation::kAnalyze);
    SRunSetup::Current() = SRunSetup::Defaults();
    SSetupOptions::ResetInstance();
    CMessageQueue::Instance().Clear();
    module.valves[0] = module.valves[3] = module.valves[4] = eValveOpen;
    CAnalyzer restarted(&console, &module, &shared.sInfo, &log);
    restarted.LoadDataSetsFromDisk();
    ASSERT_EQ(restarted.CollectedData().NumberOfPoints(), 6u);
    restarted.Initialize();
    const std::vector<std::string> queued = Queued(CMessageQueue::eResults);
    const auto area = std::find_if(queued.begin(), queued.end(), [](const std::string& m) {
        return m.rfind("BET Mt-pt Area:", 0) == 0;
    });
    ASSERT_NE(area, queued.end()) << ::testing::PrintToString(queued);
    EXPECT_NEAR(std::strtod(area->c_str() + area->find('|') + 1, nullptr), 87.75, 0.05);
    EXPECT_EQ(bet(restarted), before);
    EXPECT_DOUBLE_EQ(SRunSetup::Current().dDensityConversion, static_cast<double>(0.0015f));
    EXPECT_DOUBLE_EQ(SRunSetup::Current().dNonidealityPctPerAtm, 5.0);
}

// A run cut off before its end says so on its page where a whole run says "Completed", by what
// cut it off, also after a restart; a result its one point cannot give reads as too few points,
// not as no data. A module that stops answering ends the wait it was in: the run is cut off by
// that, not completed. The status word tells a linked desktop program of every cut-off.
TEST_F(Outputs, ACutOffRunsPageSaysSoAndDoesNotDenyItsPoints) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    setup.ApplyToRunSetup();
    struct SCase {
        const char* name;
        std::function<void(CAnalyzer&)> cause;
        const char* ended;
        const char* review;  // the first result shown after the run and in Review
    } cases[] = {{"whole run", [](CAnalyzer&) {}, "Completed: ", ""},
                 {"operator's cancel", [](CAnalyzer& a) { a.ShowError(eLogOperatorCancelled); },
                  "Cancelled: ", "Run cut off:|Operator cancelled"},
                 {"evacuation time-out", [](CAnalyzer& a) { a.ShowError(eLogEvacuationTimeout); },
                  "Cut off:   ", "Run cut off:|Evacuation timeout"},
                 {"module silent in a wait",
                  [&](CAnalyzer& a) {
                      module.answers = false;
                      EXPECT_FALSE(a.Wait(0.2));
                      module.answers = true;
                  },
                  "Cut off:   ", "Run cut off:|Module not answering"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(shared.sInfo.abOperationState, 0, sizeof shared.sInfo.abOperationState);
        analyzer->CollectedData().SetStartOfAnalysis("T1");
        ASSERT_TRUE(analyzer->SaveData(true));
        analyzer->RunStatus().SetOperation(Operation::kAnalyze);
        analyzer->RunStatus().SetAnalysisStage(1);
        SDataPoint p;
        p.dPoMmHg = 760.0;
        p.dPressureMmHg = 76.0;
        p.dQuantityCm3Stp = 5.0;
        p.ulAssignment = 1;
        analyzer->CollectedData().AddDataPoint(p);
        c.cause(*analyzer);
        analyzer->Terminate(true);
        uint32_t status = 0;
        std::memcpy(&status, shared.sInfo.abOperationState + 8, 4);
        EXPECT_EQ(status == 3u, std::string(c.ended) != "Completed: ") << status;
        const std::vector<std::string> results = Queued(CMessageQueue::eResults);
        const bool said = !results.empty() && results.front().rfind("Run cut off:", 0) == 0;
        EXPECT_EQ(said, *c.review != '\0') << ::testing::PrintToString(results);
        if (said) {
            EXPECT_EQ(results.front(), c.review);
        }
        for (bool restarted : {false, true}) {
            CAnalyzer a(&console, &module, &shared.sInfo, &log);
            if (restarted) a.LoadDataSetsFromDisk();
            CAnalyzer& shown = restarted ? a : *analyzer;
            std::ostringstream os;
            shown.SendReport(os, true);
            const std::string page = os.str();
            EXPECT_NE(page.find(c.ended), std::string::npos) << restarted << page;
            EXPECT_EQ(page.find("No collected data"), std::string::npos) << restarted << page;
            EXPECT_NE(page.find("Too few points for this result."), std::string::npos) << page;
        }
    }
}

TEST_F(Outputs, AnAbsentDeviceIsReportedAndTheJobStillTried) {
    struct Case {
        bool print;
        std::string queued;  // the error kept in the output queue
        const char* queue;
    } cases[] = {
        {true, "PRT_ERR: Timeout,|failed to respond", "Print"},
        {false, "TRN_ERR: Timeout,|failed to respond", "Serial_Transmission"},
    };
    for (const Case& c : cases) {
        CMessageQueue::Instance().Clear();
        qvx::board::ClearRecordedCommands();
        const uint32_t before = clock.NowMsec();
        if (c.print)
            analyzer->Print(nullptr);
        else
            analyzer->Transmit(false, nullptr);
        EXPECT_EQ(Queued(CMessageQueue::eOutput), std::vector<std::string>{c.queued}) << c.queue;
        EXPECT_EQ(Jobs(c.queue).size(), 1u) << c.queue;
        // Five seconds of the device message, then the two-second window of the job.
        EXPECT_GE(clock.NowMsec() - before, 7000u) << c.queue;
    }
}

TEST_F(Outputs, EscapeInTheWindowWithdrawsTheJobAndOtherKeysBeep) {
    FitPrinter();
    base.keys = {'1', KEY_ESCAPE};
    analyzer->Print(nullptr);
    EXPECT_EQ(CommandCount(), 0u);
    EXPECT_EQ(base.beeps, 1);
    // Nothing is left behind in the spool folder.
    EXPECT_TRUE(DataFileListing(root.Path("/tmp/lpd/"), {}).empty());
}

TEST_F(Outputs, AFullQueueCancelsTheJobAndSaysSo) {
    FitPort();
    // 84 entries ("." and ".." among them) still take a job; 85 do not.
    for (int i = 0; i < 82; ++i) Touch(root.Path("/var/spool/lpd/serial/j" + std::to_string(i)), 1);
    analyzer->Transmit(false, nullptr);
    EXPECT_EQ(Jobs("Serial_Transmission").size(), 1u);
    EXPECT_TRUE(CMessageQueue::Instance().Queue(CMessageQueue::eOutput).empty());

    Touch(root.Path("/var/spool/lpd/serial/j82"), 1);
    qvx::board::ClearRecordedCommands();
    analyzer->Transmit(false, nullptr);
    EXPECT_EQ(CommandCount(), 0u);
    EXPECT_EQ(Queued(CMessageQueue::eOutput),
              std::vector<std::string>{"TRN_ERR: Queue full|Trans. cancelled"});
}

TEST_F(Outputs, TheDataFormOfAnEmptyDataSetSaysSo) {
    std::ostringstream os;
    analyzer->SendData(os);
    EXPECT_EQ(os.str(), "No collected data to report.\r\n\x1a");
}

// ---- HTML pages ----

TEST_F(Outputs, OnlyTheFiveNewestPagesStayBesideTheUnitsOwnPage) {
    const std::string dir = ModuleFolder("6573", "T1", "html");
    // The board's web server publishes the module's pages from its web folder.
    EXPECT_EQ(dir, root.Path("/var/www/T1/"));
    Touch(dir + "about.html", 1);
    for (int i = 1; i <= 6; ++i) {
        analyzer->PrintHTMLReport(true, nullptr, "run");
        // Distinct, increasing times: the page written last is the newest.
        Touch(dir + "run_" + std::to_string(i) + ".html", 1000 + i,
              ReadOutputFile(dir + "run_" + std::to_string(i) + ".html"));
    }
    analyzer->PrintHTMLReport(true, nullptr, "run");
    // The oldest page went with the sixth; the seventh takes a name of its own, never the freed
    // one (a name means one run for good), and the next oldest goes.
    std::vector<std::string> left = DataFileListing(dir, {"recent", ".last-page"});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"about.html", "run_3.html", "run_4.html",
                                              "run_5.html", "run_6.html", "run_7.html"}));
    EXPECT_EQ(ReadOutputFile(dir + "recent"), dir + "run_7.html");
    // Also when every page of that name is gone (another sample's pages took the five places).
    for (const std::string& page : left)
        if (page != "about.html") std::remove((dir + page).c_str());
    analyzer->PrintHTMLReport(true, nullptr, "run");
    EXPECT_EQ(ReadOutputFile(dir + "recent"), dir + "run_8.html");
}

// The unit's own page tells that only the five newest report pages are kept.
TEST_F(Outputs, TheUnitsOwnPageSaysHowManyReportPagesAreKept) {
    CController controller(&console, analyzer.get(), &log, 0, &module);
    const std::string about = ReadOutputFile(ModuleFolder("6573", "T1", "html") + "about.html");
    EXPECT_NE(about.find("<tr><th>Report pages:</th><td>the five newest are kept"),
              std::string::npos)
        << about;
}

TEST_F(Outputs, ANameTheFileSystemRefusesGivesANumberedPage) {
    const std::string dir = ModuleFolder("6573", "T1", "html");
    const std::string text = "kept";
    analyzer->PrintHTMLReport(true, &text, std::string(300, 'a'));
    EXPECT_EQ(ReadOutputFile(dir + "1.html"), "<pre>\nkept</pre>\n");
    // The page is the newest one: a rewrite goes to it.
    const std::string again = "rewritten";
    analyzer->PrintHTMLReport(false, &again, "");
    EXPECT_EQ(ReadOutputFile(dir + "1.html"), "<pre>\nrewritten</pre>\n");
}

// ---- The sinks a module process registers ----

class Sinks : public Outputs {
protected:
    void SetUp() override {
        Outputs::SetUp();
        RegisterOutputSinks();
    }
    void TearDown() override {
        SSetupOptions::SetSpoolers(nullptr, nullptr);
        SSetupOptions::SetSerialPortSetter(nullptr);
        CControllerConsole::SetSerialTransmitSink(nullptr);
        CControllerConsole::SetPrinterDrivers(nullptr);
        Outputs::TearDown();
    }
};

TEST_F(Sinks, SetupGroupListingsGoToThePrintAndTransmissionQueues) {
    FitPrinter();
    FitPort();
    SSetupOptions::Instance()->SetDefaults();
    const SSetupGroup& group = SSetupOptions::Instance()->Group(1u);
    group.Print(&console);
    group.Transmit(&console);
    const auto printed = Jobs("Print");
    const auto sent = Jobs("Serial_Transmission");
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(sent.size(), 1u);
    std::ostringstream listing;
    group.PrintOptions(listing);
    EXPECT_EQ(printed[0], listing.str());
    EXPECT_EQ(sent[0], listing.str());
    EXPECT_TRUE(CMessageQueue::Instance().Queue(CMessageQueue::eOutput).empty());
    // Without the printer the port is reported as not responding, and the job still tried.
    std::remove(root.Path("/dev/usb/lp0").c_str());
    group.Print(&console);
    EXPECT_EQ(Queued(CMessageQueue::eOutput),
              std::vector<std::string>{"PRT_ERR: Timeout,|failed to respond"});
    // Each job queued is said so.
    base.shown.clear();
    group.Transmit(&console);
    EXPECT_TRUE(ShownInOrder(ShownTexts(base), {"Queuing transmission", "[ESCAPE] to Cancel",
                                                "Queuing transmission", "completed"}));
}

TEST_F(Sinks, IdentifyAndScreenDumpAreOneTransmissionEach) {
    FitPort();
    console.SetLines("Reload", "P=12.5", false);
    base.keys = {KEY_IDENTIFY, KEY_SCREEN_DUMP};
    EXPECT_EQ(console.GetKey(), KEY_NONE);
    EXPECT_EQ(console.GetKey(), KEY_NONE);
    const auto sent = Jobs("Serial_Transmission");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find("6573"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("Reload"), std::string::npos) << sent[1];
    EXPECT_NE(sent[1].find("P=12.5"), std::string::npos) << sent[1];
    EXPECT_EQ(sent[1].find(sent[0]), std::string::npos);  // nothing of the first job left over
}

TEST_F(Sinks, PrinterDriversAreThePrintFiltersAndTheLinkNamesTheOneInUse) {
    CPrintFilters filters;
    EXPECT_TRUE(filters.GetDrivers().empty());
    EXPECT_EQ(filters.GetCurrentDriver(), "");
    Touch(root.Path("/var/opt/lib/print_filters/HP\\LaserJet"), 1000);
    Touch(root.Path("/var/opt/lib/print_filters/Epson"), 1000);
    std::vector<std::string> drivers = filters.GetDrivers();
    std::sort(drivers.begin(), drivers.end());
    EXPECT_EQ(drivers, (std::vector<std::string>{"Epson", "HP/LaserJet"}));
    filters.SetDriver("HP/LaserJet");
    EXPECT_EQ(filters.GetCurrentDriver(), "HP/LaserJet");
    char target[256] = {};
    ASSERT_GT(readlink(root.Path("/var/opt/lib/print_filter").c_str(), target, sizeof target - 1),
              0);
    EXPECT_EQ(std::string(target), root.Path("/var/opt/lib/print_filters/HP\\LaserJet"));
    filters.SetDriver("Epson");
    EXPECT_EQ(filters.GetCurrentDriver(), "Epson");
    // The setup's printer option shows the driver in use.
    std::ostringstream listing;
    SSetupOptions::Instance()->Group(0u).cReport.PrintOptions(listing);
    EXPECT_NE(listing.str().find("Epson"), std::string::npos) << listing.str();
}

TEST_F(Sinks, TheCommunicationsLineSettingsReachTheSerialPort) {
    // A pseudo-terminal stands in for the board's first serial port.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    CIOSerial port(ptsname(master));
    ASSERT_TRUE(port.IsOpen());
    CSerialPortSettings setter(port);
    SSerialSettings s;
    s.iBaud = 1200;
    s.iDataBits = 7;
    s.iStopBits = 2;
    s.iParity = CIOSerial::eEven;
    s.iXonXoff = 1;
    setter.Apply(s);
    termios t{};
    ASSERT_TRUE(port.GetAttributes(t));
    // A pseudo-terminal keeps the speed and the flow control; it holds its character size,
    // stop bits and parity fixed, so those are not seen here.
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1200));
    EXPECT_NE(t.c_iflag & IXON, 0u);
    // Values the settings leave unchanged (-1) change nothing.
    setter.Apply(SSerialSettings());
    termios u{};
    ASSERT_TRUE(port.GetAttributes(u));
    EXPECT_EQ(cfgetospeed(&u), static_cast<speed_t>(B1200));
    close(master);
}

// Settings for a port that is not open are not lost without a word: the controller's log says
// which ones the line does not run with.
TEST_F(Sinks, LineSettingsForAPortThatIsNotOpenAreReported) {
    CIOSerial closed;
    CSerialPortSettings setter(closed);
    SSerialSettings s;
    s.iBaud = 4800;
    s.iDataBits = 7;
    s.iStopBits = 2;
    s.iParity = CIOSerial::eOdd;
    s.iXonXoff = 0;
    testing::internal::CaptureStderr();
    setter.Apply(s);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("serial port not open"), std::string::npos) << said;
    EXPECT_NE(said.find("4800 baud"), std::string::npos) << said;
}

TEST(AnalysisDirectory, ListsPlainFilesNewestFirstWithoutTheSparedOnes) {
    CTempRoot root;
    const std::string dir = root.Dir() + "/d/";
    Touch(dir + "00001.dat", 100);
    Touch(dir + "00002.dat", 300);
    Touch(dir + "00003.dat", 200);
    Touch(dir + "offset-calibration", 50);
    mkdir((dir + "folder").c_str(), 0777);
    EXPECT_EQ(DataFileListing(dir, CalibrationFileNames()),
              (std::vector<std::string>{"00002.dat", "00003.dat", "00001.dat"}));
    DeleteOldFiles(dir, 1, CalibrationFileNames());
    EXPECT_EQ(DataFileListing(dir, {}),
              (std::vector<std::string>{"00002.dat", "offset-calibration"}));
    EXPECT_TRUE(Exists(dir + "folder"));
    EXPECT_TRUE(DataFileListing(root.Dir() + "/missing/", {}).empty());
}

// The module's folders: where each lies under the root, made on construction, the serial number
// without its outer blanks.
TEST(AnalysisDirectory, TheFoldersLieWhereTheBoardKeepsThem) {
    CTempRoot root;
    const CDataDirectory data("6573", " 123 ");
    EXPECT_EQ(data.Path(), root.Dir() + "/var/opt/lib/6573/data/123");
    struct stat st {};
    ASSERT_EQ(stat(data.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(data.OffsetCalibrationFilePath(), data.Path() + "/offset-calibration");
    EXPECT_EQ(data.PathTo(" a b "), data.Path() + "/a b");
    const CHTMLDirectory html("6573", "123");
    EXPECT_EQ(html.Path(), root.Dir() + "/var/www/123");
    EXPECT_EQ(html.SlopeCalibrationFilePath(), html.Path() + "/slope-calibration.html");
    const CSetupDirectory setup("6573", " S1 ");
    EXPECT_EQ(setup.FileName(), "S1");
    EXPECT_EQ(setup.CommonSettingsFilePath(), root.Dir() + "/var/opt/lib/6573/setup/common");
    EXPECT_FALSE(setup.CommonSettingsFileExists());
    Touch(setup.CommonSettingsFilePath(), 100);
    EXPECT_TRUE(setup.CommonSettingsFileExists());
    EXPECT_EQ(CStatusDirectory("6573", "S1").Path(), root.Dir() + "/var/opt/lib/6573/status");
}

TEST(AnalysisDirectory, UniqueNamesNewestFilesAndCleanUp) {
    CTempRoot root;
    const CHTMLDirectory html("6573", "7");
    EXPECT_EQ(html.MakeUniqueFilePath("   "), html.Path() + "/untitled.html");
    Touch(html.Path() + "/untitled.html", 100);
    Touch(html.Path() + "/untitled-2.html", 100);
    EXPECT_EQ(html.MakeUniqueFilePath(""), html.Path() + "/untitled-3.html");
    // A name from outside never leaves the folder.
    EXPECT_EQ(html.MakeUniqueFilePath("../../x"), html.Path() + "/_.-..-x.html");

    const CDataDirectory data("6573", "7");
    EXPECT_EQ(data.RecentFilePath(0), "");
    Touch(data.Path() + "/a", 100);
    Touch(data.Path() + "/b", 300);
    Touch(data.Path() + "/c", 200);
    EXPECT_EQ(data.RecentFilePath(0), data.Path() + "/b");
    EXPECT_EQ(data.RecentFilePath(2), data.Path() + "/a");
    EXPECT_EQ(data.RecentFilePath(3), "");
    // Seven data files and the two calibration files: the five newest data files stay.
    for (int i = 0; i < 4; ++i) Touch(data.Path() + "/n" + std::to_string(i), 400 + i);
    Touch(data.Path() + "/offset-calibration", 10);
    Touch(data.Path() + "/slope-calibration", 20);
    data.DeleteOldFiles(-1);
    EXPECT_FALSE(Exists(data.Path() + "/a"));
    EXPECT_FALSE(Exists(data.Path() + "/c"));
    EXPECT_TRUE(Exists(data.Path() + "/b"));
    EXPECT_EQ(data.GetDataFileListing().size(), 5u);
    EXPECT_EQ(data.GetListing().size(), 7u);
    data.DeleteOldFiles(0);
    EXPECT_TRUE(data.GetDataFileListing().empty());
    EXPECT_TRUE(Exists(data.Path() + "/offset-calibration"));
    // In the web folder the calibration pages are pages like any other.
    Touch(html.OffsetCalibrationFilePath(), 50);
    html.DeleteOldFiles(0);
    EXPECT_FALSE(Exists(html.OffsetCalibrationFilePath()));
}

// ---- Manual mode and the desktop's storage request ----

class Controller : public Outputs {
protected:
    void SetUp() override {
        Outputs::SetUp();
        controller = std::make_unique<CController>(&console, analyzer.get(), &log, 0, &module);
    }
    std::unique_ptr<CController> controller;
};

TEST_F(Controller, ManualModeSendsTheReadingShownToTheTransmissionPort) {
    FitPort();
    module.sample = 123.5;
    base.keys = {KEY_SEND_PRESSURE, KEY_SEND_QUANTITY, '7', KEY_SEND_PRESSURE, KEY_DONE};
    controller->EnterManualMode();
    const auto sent = Jobs("Serial_Transmission");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "123.5\r\n");
    std::ostringstream q;
    q << analyzer->GetQuantityAdsorbed(false).Value() << "\r\n";
    EXPECT_EQ(sent[1], q.str());
    EXPECT_EQ(sent[2], std::to_string(module.sampleCounts) + "\r\n");  // raw counts after '7'
    EXPECT_EQ(base.beeps, 0);
}

TEST_F(Controller, ManualModeSendsNothingWithoutThePort) {
    base.keys = {KEY_SEND_PRESSURE, KEY_SEND_QUANTITY, KEY_ESCAPE};
    controller->EnterManualMode();
    EXPECT_EQ(CommandCount(), 0u);
    EXPECT_EQ(base.beeps, 0);
}

TEST_F(Controller, InitialisingTheStorageEmptiesItAndReloadsTheSetup) {
    const std::string data = ModuleFolder("6573", "T1", "data");
    const std::string html = ModuleFolder("6573", "T1", "html");
    const std::string status = ModuleFolder("6573", "", "status") + "T1";
    const std::string other = ModuleFolder("6573", "", "status") + "T2";
    const std::string setup = root.Path("/var/opt/lib/6573/setup/T1");
    for (const char* f : {"00001.dat", "00002.dat", "offset-calibration", "slope-calibration"})
        Touch(data + f, 100);
    for (const char* f : {"a_1.html", "b_1.html", "recent"}) Touch(html + f, 100);
    Touch(status, 100);
    Touch(other, 100);
    std::remove(setup.c_str());

    base.keys = {Request::eInitDataStorage};
    controller->ProcessAKey();

    std::vector<std::string> d = DataFileListing(data, {});
    std::sort(d.begin(), d.end());
    EXPECT_EQ(d, (std::vector<std::string>{"offset-calibration", "slope-calibration"}));
    EXPECT_EQ(DataFileListing(html, {}), std::vector<std::string>{"about.html"});
    EXPECT_FALSE(Exists(status));
    EXPECT_TRUE(Exists(other));  // another module's status stays
    EXPECT_TRUE(Exists(setup));  // the setup was loaded and written again
}

// The desktop's calibration records while the panel is left in a menu (Setup's group selection):
// the module holds what was sent, as at the idle screen, and the operator's menu stays open.
TEST_F(Controller, CalibrationRecordsSentWhileAPanelMenuIsOpenAreHeldAsSent) {
    base.cal.lSampleZero = 888000;  // the module holds 887000
    base.cal.lPoZero = 886500;
    base.keys = {KEY_SETUP, KEY_NONE, KEY_NEXT, Request::eSetCalibration, KEY_NEXT, KEY_ESCAPE};
    controller->ProcessAKey();
    // The menu went on after the record: the second [NEXT] reached it.
    EXPECT_NE(std::find(base.shown.begin(), base.shown.end(), "Select Setup: 2 ?   "),
              base.shown.end());
    EXPECT_EQ(module.GetCalibrationData().lSampleZero, 888000);
    EXPECT_EQ(module.GetCalibrationData().lPoZero, 886500);
    EXPECT_EQ(base.beeps, 0) << "no request is beeped away";
    EXPECT_TRUE(CMessageQueue::Instance().Queue(CMessageQueue::eErrors).empty());
}

// A print the operator queued is not withdrawn by a link request that arrives in its window: it
// goes out at once, and the request is taken after it.
TEST_F(Controller, ALinkRequestInThePrintWindowWithdrawsNoJob) {
    FitPrinter();
    CollectIsotherm();
    base.cal.lSampleZero = 888000;
    // A calibration record is taken in the window; the storage reset leaves it, the job going
    // out first.
    base.keys = {KEY_PRINT, KEY_NONE, Request::eSetCalibration, Request::eInitDataStorage};
    controller->ProcessAKey();
    EXPECT_EQ(Jobs("Print").size(), 1u);
    EXPECT_EQ(module.GetCalibrationData().lSampleZero, 888000);
    EXPECT_EQ(analyzer->CollectedData().NumberOfPoints(), 6u);
    controller->ProcessAKey();  // the storage reset, taken after the job went out
    EXPECT_EQ(analyzer->CollectedData().NumberOfPoints(), 0u);
    // The operator's own [ESCAPE] still withdraws the job.
    qvx::board::ClearRecordedCommands();
    base.keys = {KEY_PRINT, KEY_ESCAPE};
    controller->ProcessAKey();
    EXPECT_EQ(CommandCount(), 0u);
}

// Transmit and Print at the idle screen say what they did, in the operator's time: the window to
// withdraw the job and the word that it was queued each stand two seconds of real time on a
// clock twenty times faster; a port that is not there is said first, and the job still tried.
TEST_F(Controller, TransmitAndPrintAtTheIdleScreenSayWhatTheyDid) {
    const CClockScaleScope fast(20.0);
    struct SCase {
        const char* what;
        int key;
        bool fitted;
        const char* queue;
        std::vector<std::string> said;
    } cases[] = {
        {"transmit",
         KEY_TRANSMIT,
         true,
         "Serial_Transmission",
         {"Queuing transmission", "[ESCAPE] to Cancel", "Queuing transmission", "completed"}},
        {"transmit without the port",
         KEY_TRANSMIT,
         false,
         "Serial_Transmission",
         {"Transmission port", "not responding", "Queuing transmission", "[ESCAPE] to Cancel",
          "Queuing transmission", "completed"}},
        {"print",
         KEY_PRINT,
         true,
         "Print",
         {"Queuing print job", "[ESCAPE] to Cancel", "Queuing print job", "completed"}},
    };
    CollectIsotherm();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(root.Path("/dev/usb/lp0").c_str());
        std::remove(root.Path(qvx::board::kPathConsoleSerial).c_str());
        if (c.fitted) c.key == KEY_PRINT ? FitPrinter() : FitPort();
        qvx::board::ClearRecordedCommands();
        base.shown.clear();
        base.keys = {c.key};
        const uint32_t before = clock.NowMsec();
        controller->ProcessAKey();
        EXPECT_EQ(Jobs(c.queue).size(), 1u);
        EXPECT_TRUE(ShownInOrder(ShownTexts(base), c.said));
        const uint32_t took = clock.NowMsec() - before;
        EXPECT_GE(took, (c.fitted ? 4u : 9u) * 20000u);
        EXPECT_LT(took, (c.fitted ? 5u : 10u) * 20000u);
    }
    // The operator's [ESCAPE] in the window withdraws the job, and nothing is said queued.
    FitPort();
    qvx::board::ClearRecordedCommands();
    base.shown.clear();
    base.keys = {KEY_TRANSMIT, KEY_NONE, KEY_ESCAPE};
    controller->ProcessAKey();
    EXPECT_EQ(CommandCount(), 0u);
    EXPECT_FALSE(ShownInOrder(ShownTexts(base), {"completed"}));
}

// Review ends on the results it computed, also where an error (the power failure of a later
// operation) stands before them in the queue; the idle passes after it leave them shown.
TEST_F(Controller, ReviewEndsOnItsResultsAheadOfAnEarlierError) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    setup.ApplyToRunSetup();
    CollectIsotherm();
    CMessageQueue::Instance().Add(
        CMessageQueue::eErrors,
        CError(NNamedValues::EValue(3804), NNamedValues::EValue(4014), "Zero Test", false));
    base.keys = {KEY_REVIEW, KEY_ESCAPE};
    controller->ProcessAKey();
    EXPECT_EQ(base.lines[1].rfind("BET Mt-pt Area:", 0), 0u) << base.lines[1];
    EXPECT_NE(base.lines[2].find("m2/g"), std::string::npos) << base.lines[2];
    controller->ProcessAKey();  // an idle pass
    EXPECT_EQ(base.lines[1].rfind("BET Mt-pt Area:", 0), 0u) << base.lines[1];
    // The error is still there to be read with [NEXT].
    EXPECT_EQ(CMessageQueue::Instance().Queue(CMessageQueue::eErrors).size(), 1u);
}

}  // namespace
