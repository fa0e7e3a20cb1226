// The four diagnostic tests end to end on a scripted module with a manual clock and an operator
// who acknowledges every prompt: their results and verdicts, the report file and where the end
// report goes, the operator's cancel, a reading out of range, and the diagnostics menu.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "controller/analyzer_diagnostics.h"
#include "controller/controller.h"
#include "controller/service_diagnostics.h"
#include "controller/units.h"
#include "diag_fixture.h"

namespace {

const std::string kStartPage = "<pre>\nNo collected data to report.\n\f</pre>\n";

// Spooler jobs sent to one queue.
int CountQueuedCommands(const std::string& queue) {
    int n = 0;
    for (const auto& c : qvx::board::RecordedCommands())
        n += !c.empty() && c[0] == "/usr/bin/lpr" &&
                     std::find(c.begin(), c.end(), "-P" + queue) != c.end()
                 ? 1
                 : 0;
    return n;
}
const std::string kPrint = "Print";
const std::string kTransmit = "Serial_Transmission";

// ---- zero test ----------------------------------------------------------------------------------

class ZeroTest : public DiagTest {
protected:
    // Runs the test and keeps what the end report wrote.
    bool Run(std::unique_ptr<CAnalyzer>& a) {
        const bool ok = a->StartDiagnosticZeroTest();
        page = NewestReport();
        return ok;
    }
    std::string page;
};

TEST_F(ZeroTest, ReferenceReadingsAreJudgedInTheirReportOrder) {
    struct SCase {
        double gold[4];           // sample, balance, Po port, reservoir differential (mmHg)
        std::vector<int> status;  // report order: sample, reservoir, balance, Po
    };
    const SCase cases[] = {
        {{100.0, 50.0, -3.0, 100.5}, {3, 2, 1, 1}},
        {{60.0, -4.0, 0.0, 1.0}, {3, 1, 3, 1}},
    };
    for (const SCase& c : cases) {
        std::copy(std::begin(c.gold), std::end(c.gold), module.gold);
        auto a = Make();
        ASSERT_TRUE(Run(a));
        EXPECT_NE(page.find("Verify Zero Pressure Rev -"), std::string::npos) << page;
        std::vector<int> status;
        // The results are gone with the test; the page shows them in order.
        const size_t s = page.find("Sample Port Ref.:"), q = page.find("Quantity Adsorbed Ref.:"),
                     b = page.find("Balance Port Ref.:"), p = page.find("Po Port Ref.:");
        ASSERT_NE(s, std::string::npos) << page;
        EXPECT_LT(s, q);
        EXPECT_LT(q, b);
        EXPECT_LT(b, p);
        auto verdictAt = [&](size_t at) {
            const std::string line = page.substr(at, page.find('\n', at) - at);
            if (line.find("* Fail *") != std::string::npos) return 2;
            if (line.find("* Investigate *") != std::string::npos) return 3;
            if (line.find("Pass") != std::string::npos) return 1;
            return 0;
        };
        for (size_t at : {s, q, b, p}) status.push_back(verdictAt(at));
        EXPECT_EQ(status, c.status) << page;
    }
}

TEST_F(ZeroTest, EndsIdleInReloadWithTheSpareValvesOpenAfterAboutAnHour) {
    auto a = Make();
    TimeTheClosingPrompt();
    const uint32_t t0 = clock.now;
    ASSERT_TRUE(Run(a));
    EXPECT_EQ(op.prompts,
              (std::vector<std::string>{"Verify port tubes|installed.",
                                        "Approx. time left:|60 min.", "Diagnostic Complete|"}));
    // The reading is steady: stable once the 11-point window is full.
    EXPECT_EQ((completeAt - t0) / 1000, 3u + 240 + 3120 + 11);
    EXPECT_EQ(a->RunStatus().Operation(), 3400);
    EXPECT_EQ(a->RunStatus().Task(), CRunStatus::eNone);
    EXPECT_EQ(module.valves[CComManualTypes::eSpare8], eValveOpen);
    EXPECT_EQ(module.valves[CComManualTypes::eSpare9], eValveOpen);
    EXPECT_EQ(module.valves[CComManualTypes::eVacuum], eValveOpen);
    EXPECT_TRUE(module.servoOn);
    // The end report rewrote the file the start report made.
    EXPECT_NE(page.find("Zero Test"), std::string::npos);
    EXPECT_EQ(page.find("No collected data"), std::string::npos);
}

TEST_F(ZeroTest, CancelAtTheFirstPromptLeavesOnlyTheStartPage) {
    SRunSetup::Current().eReportPrinter = Choice::kYes;
    SRunSetup::Current().eReportTransmit = Choice::kYes;
    op.cancelAtPrompt = 1;
    auto a = Make();
    EXPECT_FALSE(Run(a));
    EXPECT_EQ(page, kStartPage);
    EXPECT_EQ(a->RunStatus().Operation(), 3400);
    EXPECT_EQ(module.valves[CComManualTypes::eVacuum], eValveOpen);  // reload
    EXPECT_EQ(CountQueuedCommands(kPrint) + CountQueuedCommands(kTransmit), 0);
    ASSERT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes.back(), eLogOperatorCancelled);
}

TEST_F(ZeroTest, EndReportGoesOnlyWhereTheSetupAsks) {
    SRunSetup::Current().eReportPrinter = Choice::kNo;
    SRunSetup::Current().eReportTransmit = Choice::kYes;
    auto a = Make();
    ASSERT_TRUE(Run(a));
    EXPECT_EQ(CountQueuedCommands(kPrint), 0);
    EXPECT_EQ(CountQueuedCommands(kTransmit), 1);
    // The file keeps the page form; the serial form went out.
    EXPECT_NE(page.find("Serial Number:"), std::string::npos);
    // A second test leaves a second file; the first one keeps its report.
    const std::string first = NewestReportPath();
    ASSERT_TRUE(Run(a));
    EXPECT_NE(NewestReportPath(), first);
    std::ifstream in(first);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("Verify Zero Pressure"), std::string::npos);
}

TEST_F(ZeroTest, ARangeErrorEndsTheTestAndTheMenuPutsTheModuleBackToReload) {
    auto a = Make();
    CController c(&console, a.get(), &log, 0, &module);
    // Past the second prompt the sample transducer reads no counts.
    module.onRead = [&] {
        if (op.prompts.size() >= 2) module.sampleCounts = 0;
    };
    op.keys = {KEY_DIAGNOSTICS, '5', KEY_ENTER};
    EXPECT_THROW(c.ProcessAKey(), CTransducerRangeError);
    EXPECT_EQ(a->RunStatus().Operation(), 3400);
    EXPECT_EQ(module.valves[CComManualTypes::eVacuum], eValveOpen);
    EXPECT_EQ(NewestReport(), kStartPage);
}

TEST_F(ZeroTest, TheMenuRunsTheChosenTestAndSaysWhenItWasCancelled) {
    auto a = Make();
    CController c(&console, a.get(), &log, 0, &module);
    op.keys = {KEY_DIAGNOSTICS, '5', KEY_ENTER};
    c.ProcessAKey();
    EXPECT_EQ(op.prompts.size(), 3u);
    EXPECT_NE(NewestReport().find("Verify Zero Pressure"), std::string::npos);
    // The system check, cancelled at its first prompt.
    op.prompts.clear();
    op.cancelAtPrompt = 1;
    bool toldCancelled = false;
    op.hook = [&](CDiagOperator& o) {
        for (const std::string& l : o.lines)
            toldCancelled = toldCancelled || TrimRight(l) == "Diagnostic Cancelled";
        return KEY_NONE;
    };
    op.keys = {KEY_DIAGNOSTICS, '4', KEY_ENTER};
    c.ProcessAKey();
    ASSERT_EQ(op.prompts.size(), 1u);
    EXPECT_EQ(op.prompts[0], "Verify vacuum, He,|and ads. connected.");
    EXPECT_TRUE(toldCancelled);
    EXPECT_EQ(a->RunStatus().Operation(), 3400);
}

// ---- system check -------------------------------------------------------------------------------

TEST_F(DiagTest, SystemCheckJudgesTheElevatorByItsRecordedStates) {
    struct SCase {
        bool stuck;
        std::vector<std::string> verdicts;  // the three elevator rows
    };
    for (const SCase& c :
         {SCase{false, {"Pass", "Pass", "Pass"}}, SCase{true, {"Pass", "* Fail *", "* Fail *"}}}) {
        module.position = 0.0;
        module.moving = 0;
        module.since = clock.now;
        auto a = Make();
        module.stuck = c.stuck;
        op.prompts.clear();
        TimeTheClosingPrompt();
        const uint32_t t0 = clock.now;
        ASSERT_TRUE(a->StartDiagnosticSystemCheck());
        // 486 s of plain waits, one pass of each pressure wait (760 mmHg is there), the upward
        // ramp met at once and the downward ramp to its 60-s limit (the pressure never falls).
        EXPECT_EQ((completeAt - t0) / 1000, 486u + 1 + 1 + 60);
        EXPECT_EQ(op.prompts.size(), 6u);
        EXPECT_EQ(op.prompts[2], "Approx. time left:|10 min.");
        const std::string page = NewestReport();
        size_t at = page.find("Elevator Test");
        ASSERT_NE(at, std::string::npos) << page;
        std::vector<std::string> verdicts;
        for (int i = 0; i < 3; ++i) {
            at = page.find("Elevator State:", at + 1);
            ASSERT_NE(at, std::string::npos);
            const std::string line = page.substr(at, page.find('\n', at) - at);
            verdicts.push_back(line.find("* Fail *") != std::string::npos ? "* Fail *" : "Pass");
        }
        EXPECT_EQ(verdicts, c.verdicts) << page;
        // Eight groups, eighteen judged rows.
        size_t rows = 0;
        for (size_t p = page.find("Pass,"); p != std::string::npos; p = page.find("Pass,", p + 1))
            ++rows;
        for (size_t p = page.find("* Fail *"); p != std::string::npos;
             p = page.find("* Fail *", p + 1))
            ++rows;
        EXPECT_EQ(rows, 18u);
        EXPECT_EQ(module.Mask() & 768, 768);
    }
}

// The module's readings come in rounds that lag the clock (4 s here, longer than the check's 3-s
// wait between stopping the elevator and raising it again; a few hundredths of a second of real
// time at the demonstration's clock of 80). A step after a wait still sees the module as it is
// after the wait: the raise after the stop is sent, and the elevator ends at the top.
TEST_F(DiagTest, SystemCheckElevatorStepsSeeTheModuleAfterTheirWaitWhenReadingsLag) {
    module.position = 0.0;
    module.moving = 0;
    module.since = clock.now;
    module.refreshMs = 4000;
    module.lastRound = clock.now;
    module.reported = 0;
    auto a = Make();
    TimeTheClosingPrompt();
    ASSERT_TRUE(a->StartDiagnosticSystemCheck());
    const std::string page = NewestReport();
    size_t at = page.find("Elevator Test");
    ASSERT_NE(at, std::string::npos) << page;
    for (int i = 0; i < 3; ++i) {
        at = page.find("Elevator State:", at + 1);
        ASSERT_NE(at, std::string::npos);
        const std::string line = page.substr(at, page.find('\n', at) - at);
        EXPECT_EQ(line.find("* Fail *"), std::string::npos) << "row " << i + 1 << "\n" << page;
    }
}

// Every Quantity Adsorbed row of the System Check report is in the quantity unit of the setup, the
// reading at rest as the two change rates beside it: an mmol report holds no cm3 row. The limits
// of the reading at rest are -1.0 and 1.0 cm3 STP, and 1 mmol is 22.4141 cm3 STP, so in mmol they
// read -0.045 and 0.045 (1 / 22.4141 = 0.0446).
TEST_F(DiagTest, SystemCheckShowsEveryQuantityInTheUnitOfTheSetup) {
    struct SCase {
        int unit;
        const char* unitText;
        const char* other;
        const char* restLimits;
    } cases[] = {
        {3000, "cm3 STP", "mmol", "Actual = 0.0 cm3 STP, Minimum = -1.0, Maximum = 1.0"},
        {3001, "mmol", "cm3", "Actual = 0.000 mmol, Minimum = -0.045, Maximum = 0.045"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.unitText);
        SUnits::Instance().eQuantity = NNamedValues::EValue(c.unit);
        module.position = 0.0;
        module.moving = 0;
        module.since = clock.now;
        auto a = Make();
        op.prompts.clear();
        TimeTheClosingPrompt();
        ASSERT_TRUE(a->StartDiagnosticSystemCheck());
        const std::string page = NewestReport();
        std::vector<std::string> rows;
        for (size_t at = page.find("Quantity Adsorbed:"); at != std::string::npos;
             at = page.find("Quantity Adsorbed:", at + 1)) {
            // A row may go on to a second line with its criteria.
            const size_t end = page.find("\n", page.find("\n", at) + 1);
            rows.push_back(page.substr(at, end - at));
        }
        ASSERT_EQ(rows.size(), 3u) << page;
        for (const std::string& row : rows) {
            EXPECT_NE(row.find(c.unitText), std::string::npos) << row;
            EXPECT_EQ(row.find(c.other), std::string::npos) << row;
        }
        EXPECT_NE(rows[1].find(c.restLimits), std::string::npos) << rows[1];
    }
    SUnits::Instance().SetDefaults();
}

// ---- gas line test ------------------------------------------------------------------------------

// A gas line that holds vacuum except for a leak of `leak` mmHg per minute; gas reaches the
// manifold through the gas valve once the operator has opened the bottle and the regulator.
class GasLineTest : public DiagTest {
protected:
    void Model(double leakMmHgPerMin) {
        module.sample = 0.0;
        module.onRead = [this, leakMmHgPerMin] {
            const uint32_t now = clock.now;
            const bool gas = op.prompts.size() >= 12 &&
                             (module.valves[CComManualTypes::eAdsorptive] == eValveOpen ||
                              module.valves[CComManualTypes::eHelium] == eValveOpen);
            if (module.valves[CComManualTypes::eVacuum] == eValveOpen) {
                module.sample = 0.0;
            } else if (gas) {
                module.sample = 800.0;
            } else if (module.servoOn && module.direction == eServoDirection0) {
                // The servo doses up to its target.
                module.sample = std::max(module.sample, module.target);
            } else {
                module.sample += leakMmHgPerMin * (now - last) / 60000.0;
            }
            last = now;
        };
        module.onValves = module.onRead;
    }
    uint32_t last = 0;
};

TEST_F(GasLineTest, OnlyTheTwoLineTestIdsStartIt) {
    auto a = Make();
    for (int id : {4502, 4505, 0})
        EXPECT_FALSE(a->StartDiagnosticLineTest(NNamedValues::EValue(id)));
    EXPECT_TRUE(op.prompts.empty());
    EXPECT_EQ(a->RunStatus().Operation(), 3400);
    EXPECT_TRUE(module.masks.empty());
    EXPECT_EQ(NewestReportPath(), "");
}

TEST_F(GasLineTest, ALeakingLineFailsWithVerdictMessagesBeforeTheClosingPrompt) {
    struct SCase {
        int line;
        double leak;
        std::string closing;
        size_t messages;
        int cleaningMask;
    };
    const SCase cases[] = {
        {4503, 0.12, "Diagnostic Failed|", 2, 99},
        {4504, 0.05, "Diagnostic Complete|", 0, 101},
    };
    for (const SCase& c : cases) {
        CMessageQueue::Instance().Clear();
        op.prompts.clear();
        module.masks.clear();
        last = clock.now;
        Model(c.leak);
        auto a = Make();
        ASSERT_TRUE(a->StartDiagnosticLineTest(NNamedValues::EValue(c.line))) << c.line;
        ASSERT_EQ(op.prompts.size(), 13u);
        EXPECT_EQ(op.prompts[1], "Approx. time left:|56-148 min.");
        EXPECT_EQ(op.prompts[2], "Diag. depends on|time to clean line.");
        EXPECT_EQ(op.prompts[5], "Operator action in|26-68 min.");
        EXPECT_EQ(op.prompts.back(), c.closing);
        auto& results = CMessageQueue::Instance().Queue(CMessageQueue::eResults);
        ASSERT_EQ(results.size(), c.messages) << c.line << " " << NewestReport();
        if (c.messages == 2) {
            EXPECT_EQ(results[0].FirstLine(), "Instr. to Gas Bottle");
            EXPECT_EQ(results[1].FirstLine(), "Instr. to Regulator");
            EXPECT_EQ(results[0].SecondLine().substr(0, 6), "Fail: ");
            EXPECT_NE(results[0].SecondLine().find("120 umHg/min"), std::string::npos)
                << results[0].SecondLine();
        }
        // Steps 13 and 19 and six passes of each cleaning group, however clean the line.
        EXPECT_EQ(std::count(module.masks.begin(), module.masks.end(), c.cleaningMask), 14);
        // Both variants fill the reservoirs with adsorptive at step 51.
        EXPECT_NE(std::find(module.masks.begin(), module.masks.end(), 26), module.masks.end());
        EXPECT_EQ(a->RunStatus().Operation(), 3400);
    }
}

TEST_F(GasLineTest, CancellingTheVerdictKeepsTheResultsInTheFileOnly) {
    SRunSetup::Current().eReportTransmit = Choice::kYes;
    Model(0.12);
    last = clock.now;
    op.cancelAtPrompt = 13;
    auto a = Make();
    EXPECT_FALSE(a->StartDiagnosticLineTest(NNamedValues::EValue(4503)));
    EXPECT_NE(NewestReport().find("Instrument to Gas Bottle"), std::string::npos);
    EXPECT_EQ(CountQueuedCommands(kTransmit), 0);
    EXPECT_TRUE(CMessageQueue::Instance().Queue(CMessageQueue::eResults).empty());
    EXPECT_EQ(a->RunStatus().Operation(), 3400);
}

// ---- system leak test ---------------------------------------------------------------------------

TEST_F(DiagTest, SystemLeakTestJudgesItsComponentsAndReportsTheDetail) {
    // A tight system (5 umHg left after the evacuation) except valve 5-s, which lets adsorptive
    // through at 20 umHg per minute while the adsorptive valve is open.
    module.sample = 0.005;
    uint32_t last = clock.now;
    module.onRead = [&] {
        const uint32_t now = clock.now;
        if (module.valves[CComManualTypes::eAdsorptive] == eValveOpen &&
            module.valves[CComManualTypes::eVacuum] != eValveOpen && !module.servoOn)
            module.sample += 0.020 * (now - last) / 60000.0;
        last = now;
    };
    auto a = Make();
    const uint32_t t0 = clock.now;
    ASSERT_TRUE(a->StartDiagnosticSystemLeakTest());
    const uint32_t hours = (clock.now - t0) / 3600000;
    EXPECT_GE(hours, 7u);
    EXPECT_LE(hours, 9u);
    EXPECT_EQ(op.prompts.size(), 10u);
    EXPECT_EQ(op.prompts[2], "Approx. time left:|500 min.");
    const std::string page = NewestReport();
    auto line = [&](const std::string& heading, const std::string& label) {
        const size_t h = page.find(heading);
        if (h == std::string::npos) return std::string("no heading ") + heading;
        const size_t at = page.find(label, h);
        return page.substr(at, page.find('\n', at) - at);
    };
    EXPECT_NE(line("Vacuum Level After Initial Evacuation", "Sample Port:").find("Pass"),
              std::string::npos);
    EXPECT_NE(line("Sample Port (Outgas Rate)", "Sample Port:").find("Pass"), std::string::npos);
    EXPECT_NE(line("Valve 5s (Leak Rate)", "Sample Port:").find("* Fail *"), std::string::npos)
        << page;
    EXPECT_NE(line("Valve 5b (Leak Rate)", "Balance Port:").find("Pass"), std::string::npos);
    // The detail part follows the summary, without verdicts.
    const size_t detail = page.find("Detail Report");
    ASSERT_NE(detail, std::string::npos);
    EXPECT_LT(page.find("Summary Report"), detail);
    EXPECT_EQ(page.find("Pass,", detail), std::string::npos);
    EXPECT_NE(page.find("Valve 4b and Valve 4s (Leak Rate, Valve 6)", detail), std::string::npos);
    // Every valve closed and both servos off before the reload.
    EXPECT_EQ(a->RunStatus().Operation(), 3400);
}

TEST_F(DiagTest, SystemLeakTestHasTwentySevenSummaryAndOneHundredThirtyTwoDetailResults) {
    module.sample = 0.005;
    auto a = Make();
    TimeTheClosingPrompt();
    const uint32_t t0 = clock.now;
    ASSERT_TRUE(a->StartDiagnosticSystemLeakTest());
    // The timed steps before the closing prompt: 17,424 s to R20 (the pulses of step 14 take
    // 25 s; the ramp of step 88 ends at once here instead of taking its 30 s) and 11,075 s after
    // it, less the 68 s of the end phase's countdowns.
    EXPECT_EQ((completeAt - t0) / 1000, 17424u - 30 + 11075 - 68);
    // Every result is named after a port: one "Port:" per result line.
    const std::string page = NewestReport();
    const size_t detail = page.find("Detail Report");
    ASSERT_NE(detail, std::string::npos);
    auto count = [&](size_t from, size_t to) {
        size_t n = 0;
        for (size_t p = page.find("Port:", from); p < to; p = page.find("Port:", p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(0, detail), 27u);
    EXPECT_EQ(count(detail, std::string::npos), 132u);
    // With every series flat, every rate row passes.
    EXPECT_EQ(page.find("* Fail *"), std::string::npos);
    EXPECT_EQ(page.find("* Investigate *"), std::string::npos);
}

// The results are evaluated and published before the completion prompt, so that the page shows
// them while it waits; cancelled there, the test sends its report nowhere else and is idle.
TEST_F(DiagTest, SystemLeakTestCancelledAtItsLastPromptKeepsOnlyItsPage) {
    module.sample = 0.005;
    op.cancelAtPrompt = 10;
    SRunSetup::Current().eReportPrinter = Choice::kYes;
    auto a = Make();
    EXPECT_FALSE(a->StartDiagnosticSystemLeakTest());
    EXPECT_EQ(op.prompts.back(), "Diagnostic Complete|");
    const std::string page = NewestReport();
    EXPECT_NE(page, kStartPage);
    EXPECT_NE(page.find("Pass,"), std::string::npos) << page;
    EXPECT_EQ(CountQueuedCommands("Print"), 0);
    EXPECT_EQ(a->RunStatus().Operation(), 3400);
}

}  // namespace

namespace {

TEST_F(DiagTest, APageThatCannotBeWrittenLeavesThePreviousPageWhole) {
    auto a = Make();
    const std::string first = "first report";
    a->PrintHTMLReport(true, &first, "Diagnostic");
    const std::string path = NewestReportPath();
    ASSERT_FALSE(path.empty());
    // Nothing can be written beside the page: the rewrite fails and the old page stays.
    ASSERT_EQ(::mkdir((path + ".tmp").c_str(), 0755), 0);
    const std::string second = "second report";
    a->PrintHTMLReport(false, &second, "Diagnostic");
    EXPECT_EQ(NewestReport(), "<pre>\nfirst report</pre>\n");
    ::rmdir((path + ".tmp").c_str());
    a->PrintHTMLReport(false, &second, "Diagnostic");
    EXPECT_EQ(NewestReport(), "<pre>\nsecond report</pre>\n");
}

}  // namespace
