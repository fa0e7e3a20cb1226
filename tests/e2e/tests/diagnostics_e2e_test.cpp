// The controller's own diagnostics run from the front panel against a healthy simulated analyzer:
// the operator picks the test in the diagnostics menu, does what each prompt asks on the
// simulated instrument and acknowledges it, and every judged row of the report the controller
// publishes must pass.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analyzer_run.h"
#include "qvx_source_dir.h"

namespace e2e {
namespace {

// The system check is about nine minutes on the instrument's clock. Its rates are changes over
// its waits, timed by the instrument's clock, while every command takes real time to reach the
// module: the module process's write, the chain process (which sends it after the chain exchange
// in progress) and the simulator, each woken in turn. On a machine loaded on every core the
// wake-ups alone can take a few milliseconds, which the sped-up clock multiplies: at 80 a
// one-second valve window is a few tenths of a second off. Every row still passes: the rows are
// changes over long waits, and the one short window that sets a later row up (the sample pressure
// test's admission, whose gas the servo dose test's balance servo uses) is closed on the pressure
// it reaches, with the reservoir filling beside the port. The check runs at the README's clocks:
// 20 (about half a minute) and 80, the demonstration's clock, each on a fresh controller and
// after restarts of it.
const int kSystemCheckClockScales[] = {20, 80};
// The system leak test is eight hours of the instrument's clock: only the demonstration's clock
// ends it within a test's bound (about seven minutes, eight on a machine loaded on every core).
// It passes every row there on a loaded machine (its rows are pressures and changes over
// minutes, which a few stretched steps barely move), after a restart of the controller too.
const int kLeakTestClockScales[] = {80};

// How long a screen must stay unchanged to be taken as drawn whole (real time: the controller
// draws a whole screen within milliseconds, a prompt stands until it is answered).
constexpr int kSettleMs = 400;

// What the operator does on the instrument before acknowledging a prompt, by the prompt's first
// line (prompts without an action are only acknowledged).
struct SPromptAction {
    const char* firstLine;
    const char* control;
};

class Diagnostics : public AnalyzerRun, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        m_clockScale = GetParam();
        AnalyzerRun::SetUp();
    }
    // Real milliseconds for a span of the instrument's clock, with room for the real time the
    // chain and the prompts take.
    int RealMsFor(int instrumentSeconds) const {
        return instrumentSeconds * 1000 / m_clockScale + 60000;
    }

    void Boot() {
        ASSERT_NO_FATAL_FAILURE(
            StartSimulator(ReadFile(std::string(QVX_SOURCE_DIR) + "/sim/scenarios/healthy.txt")));
        ASSERT_NO_FATAL_FAILURE(StartController());
        ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen, 30000)) << ScreenText(ReadScreen());
    }

    static bool ShowsOperatorScreen(const Screen& s) { return s[1].rfind("Ready", 0) == 0; }

    // Stops the controller as the board stops it, once every process of it has started, and
    // starts it again on the same simulator, until its own operator screen stands. The panel
    // keeps the last picture of the controller that went ("Ready"), so that screen says nothing
    // about the new one: keys sent on it reach a controller whose panel process does not yet
    // know where its keys go, and are lost. The picture seen is put out first, so that only what
    // the new controller draws shows the operator screen again.
    void RestartController() {
        ASSERT_TRUE(WaitUntilControllerSettled(10));
        ASSERT_EQ(TerminateController(), 0);
        // Whatever the old controller wrote last is drawn before the picture is put out (a
        // stopped controller draws nothing more: a few settling spans are plenty).
        for (int span = 0; span < 10; ++span) {
            const Screen before = ReadScreen();
            if (!WaitForScreen([&](const Screen& now) { return now != before; }, kSettleMs)) break;
        }
        ForgetScreen();
        ASSERT_NO_FATAL_FAILURE(StartController());
        ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen, 30000)) << ScreenText(ReadScreen());
    }

    // Blanks the panel's picture as this test sees it (the simulator writes it anew at the next
    // change the controller draws).
    void ForgetScreen() {
        std::ofstream(Root() + "/screen.txt", std::ios::trunc) << std::string(4, '\n');
    }

    // Picks the test by its digit in the diagnostics menu and starts it.
    void Start(const std::string& digit, const std::string& name) {
        Control("key A7");
        ASSERT_TRUE(WaitForScreen([](const Screen& s) {
            return s[2].rfind("Diagnostic Type?", 0) == 0;
        })) << ScreenText(ReadScreen());
        Control("key " + digit);
        ASSERT_TRUE(WaitForScreen([&](const Screen& s) { return s[3].rfind(name, 0) == 0; }))
            << ScreenText(ReadScreen());
        Control("key E");
        m_running = name;
    }

    // Answers every "[ENTER] to continue." prompt until the operator screen is back, doing the
    // prompt's action first; returns the first lines of the prompts answered, in order. The page
    // the controller published while the last prompt stood is kept in m_pageAtLastPrompt.
    std::vector<std::string> AnswerPromptsUntilDone(const std::vector<SPromptAction>& actions,
                                                    int ms) {
        std::vector<std::string> answered;
        Screen last, prompt;  // the screen seen last, the prompt answered last
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        bool started = false;
        while (std::chrono::steady_clock::now() < end) {
            const bool changed =
                WaitForScreen([&](const Screen& now) { return now != last; }, 2000);
            const Screen s = last = ReadScreen();
            if (!changed) continue;
            started = started || !ShowsOperatorScreen(s);
            if (started && ShowsOperatorScreen(s)) return answered;
            // A prompt is answered once, however often the lines around it change: until a
            // screen with another first line comes it is the same prompt, also where its second
            // line changes by itself ("Approx. time left:" counts its minutes down while the key
            // already sent waits) or a redraw is caught half done.
            if (s[1] == prompt[1]) continue;
            // The panel is written line by line, so a screen read between two lines mixes the
            // old screen with the new: only a screen that stays as it is for a moment is taken
            // as it stands.
            if (WaitForScreen([&](const Screen& now) { return now != s; }, kSettleMs)) continue;
            // An answered prompt gives line 1 back to the running test's name while its other
            // lines stand until the next step draws its own: that is no prompt.
            if (s[3].rfind("[ENTER] to continue.", 0) != 0 || s[1].rfind(m_running, 0) == 0) {
                prompt = Screen();
                continue;
            }
            prompt = s;
            for (const SPromptAction& a : actions)
                if (s[1].rfind(a.firstLine, 0) == 0) Control(a.control);
            answered.push_back(s[1]);
            m_pageAtLastPrompt = ReportPage();
            Control("key E");
        }
        ADD_FAILURE() << "the test did not end; prompts answered: " << answered.size() << "\n"
                      << ScreenText(ReadScreen());
        return answered;
    }

    // The page the controller published for the last test (its html folder's "recent").
    std::string ReportPage() const {
        for (const auto& e : std::filesystem::recursive_directory_iterator(Root() + "/var")) {
            if (e.is_regular_file() && e.path().filename() == "recent")
                return ReadFile(ReadFile(e.path().string()));
        }
        return "";
    }

    void CheckEveryRowPasses();

    std::string m_running;  // the name of the test started last, as its menu shows it
    std::string m_pageAtLastPrompt;
};

// The judged rows of a report page: each row's name line ends in its verdict.
struct SVerdicts {
    int passed = 0;
    std::vector<std::string> others;  // the lines of rows that did not pass
};

SVerdicts VerdictsOf(const std::string& page) {
    SVerdicts v;
    size_t from = 0;
    for (size_t nl = page.find('\n'); nl != std::string::npos;
         from = nl + 1, nl = page.find('\n', from)) {
        std::string line = page.substr(from, nl - from);
        line.erase(line.find_last_not_of(' ') + 1);  // the columns are padded with blanks
        const bool named = line.find(':') != std::string::npos;
        if (named && line.size() >= 6 && line.compare(line.size() - 6, 6, " Pass,") == 0)
            ++v.passed;
        else if (named && line.find(" * ") != std::string::npos && line.back() == ',')
            v.others.push_back(line);
    }
    return v;
}

// Runs the system check as the operator does, taking the sample port tube off and putting it
// back when asked: every row passes, and the page the controller publishes holds the results as
// soon as the test is complete, while the completion prompt still waits for the operator.
void Diagnostics::CheckEveryRowPasses() {
    // The check needs no bath: the operator runs it with the dewar empty. (Its elevator phase
    // raises the dewar: a filled one cools the Po tube's air before the Po row, which then loses
    // well under half the pressure that row's limits are set for, whatever the clock.)
    Control("dewar empty");
    m_pageAtLastPrompt.clear();
    ASSERT_NO_FATAL_FAILURE(Start("4", "System Check"));
    const std::vector<std::string> answered = AnswerPromptsUntilDone(
        {{"Remove sample port", "sample_tube off"}, {"Replace sample port", "sample_tube on"}},
        RealMsFor(900));
    const std::string page = ReportPage();
    const SVerdicts v = VerdictsOf(page);
    // Eight groups, eighteen judged rows, every one a pass.
    EXPECT_EQ(v.passed, 18) << page;
    EXPECT_TRUE(v.others.empty()) << page;
    EXPECT_NE(page.find("System Operation Verification"), std::string::npos) << page;
    // The operator was asked for the sample port tube and told when it was complete; the page
    // had the results by then.
    std::string asked;
    for (const std::string& a : answered) asked += a + " | ";
    ASSERT_EQ(answered.size(), 6u) << asked << "\n" << page;
    EXPECT_EQ(answered[3].rfind("Remove sample port", 0), 0u);
    EXPECT_EQ(answered[4].rfind("Replace sample port", 0), 0u);
    EXPECT_EQ(answered[5].rfind("Diagnostic Complete", 0), 0u);
    EXPECT_EQ(VerdictsOf(m_pageAtLastPrompt).passed, 18) << m_pageAtLastPrompt;
    EXPECT_EQ(m_pageAtLastPrompt.find("No collected data"), std::string::npos);
}

TEST_P(Diagnostics, TheSystemCheckPassesEveryRowOnAHealthyAnalyzer) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    CheckEveryRowPasses();
}

// The simulator keeps its state while the controller is stopped and started again twice; the
// check then passes every row as on a fresh start.
TEST_P(Diagnostics, TheSystemCheckPassesEveryRowAfterTwoRestartsOfTheController) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    for (int restart = 0; restart < 2; ++restart) ASSERT_NO_FATAL_FAILURE(RestartController());
    CheckEveryRowPasses();
}

// The system leak test (about eight hours on the instrument's clock) run as the operator runs it:
// the regulators' shut-off valves closed when asked and opened again when asked. Every judged
// row passes, the vacuum after the initial evacuation among them. The controller is restarted
// once before (the simulator keeps its state): the test is too long to run twice, and a restart
// is where it failed before.
class SystemLeakTest : public Diagnostics {};

TEST_P(SystemLeakTest, PassesEveryRowOnAHealthyAnalyzerAfterARestartOfTheController) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(RestartController());
    ASSERT_NO_FATAL_FAILURE(Start("3", "System Leak"));
    const std::vector<std::string> answered =
        AnswerPromptsUntilDone({{"Close He regulator", "gas_supply helium closed"},
                                {"Close ads. regulator", "gas_supply adsorptive closed"},
                                {"Open ads. regulator", "gas_supply adsorptive open"},
                                {"Open He regulator", "gas_supply helium open"}},
                               // A machine loaded on every core stretched it by a tenth.
                               RealMsFor(8 * 3600 + 1800) + (8 * 3600 + 1800) * 500 / m_clockScale);
    const std::string page = ReportPage();
    const SVerdicts v = VerdictsOf(page);
    std::string asked;
    for (const std::string& a : answered) asked += a + " | ";
    EXPECT_GT(v.passed, 0) << asked << "\n" << page;
    EXPECT_TRUE(v.others.empty()) << asked << "\n" << page;
    EXPECT_NE(page.find("Vacuum Level After Initial Evacuation"), std::string::npos) << page;
}

std::string ClockName(const ::testing::TestParamInfo<int>& info) {
    return "Clock" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(AtTheTestsClock, Diagnostics, ::testing::ValuesIn(kSystemCheckClockScales),
                         ClockName);
INSTANTIATE_TEST_SUITE_P(AtTheDemonstrationsClock, SystemLeakTest,
                         ::testing::ValuesIn(kLeakTestClockScales), ClockName);

}  // namespace
}  // namespace e2e
