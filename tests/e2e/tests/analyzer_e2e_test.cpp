// qvx_app against the simulated analyzer, both as real processes: boot to the operator screen,
// firmware update of an old module, keys from the front panel, transducer and module faults, and
// the shut-down that leaves no process and no System V object behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>

#include "analyzer_run.h"

namespace e2e {
namespace {

// The operator's pressure line: the "Reload" text in the chosen language, then "P=" and the
// sample-port pressure (room pressure, the tube stands open) or a range mark.
enum class EReading { Room, Over, Under };

bool PressureLineShows(const Screen& s, const std::string& reloadText, EReading reading) {
    const std::string& row = s[1];
    if (row.rfind(reloadText + " ", 0) != 0) return false;
    size_t eq = row.find("P=", reloadText.size());
    if (eq == std::string::npos || row.find_first_not_of(' ', reloadText.size()) != eq)
        return false;
    std::string value = row.substr(eq + 2);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    switch (reading) {
        case EReading::Over:
            return value == "+++";
        case EReading::Under:
            return value == "---";
        case EReading::Room: {
            // Two decimals, within a plausible room pressure in mmHg.
            char* end = nullptr;
            double p = std::strtod(value.c_str(), &end);
            size_t dot = value.find('.');
            return *end == '\0' && dot != std::string::npos && value.size() - dot == 3 &&
                   p > 700.0 && p < 800.0;
        }
    }
    return false;
}

bool ShowsOperatorScreenAtRoomPressure(const Screen& s) {
    return PressureLineShows(s, "Reload", EReading::Room);
}

// ---------------------------------------------------------------------------------------------
// Boot: the title comes from the module (serial number, the model letter from its hardware
// word), the text from the language chosen on the command line.

struct SBootCase {
    const char* name;
    const char* scenario;
    const char* language;  // "" = default (English)
    const char* title;
    const char* reloadText;
};

void PrintTo(const SBootCase& c, std::ostream* os) {
    *os << c.name;
}

class Boot : public AnalyzerRun, public ::testing::WithParamInterface<SBootCase> {};

TEST_P(Boot, HealthyModuleReachesTheOperatorScreen) {
    const SBootCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartSimulator(c.scenario));
    std::vector<std::string> args;
    if (*c.language) args = {"--language", c.language};
    ASSERT_NO_FATAL_FAILURE(StartController(args));

    bool shown = WaitForScreen(
        [&](const Screen& s) { return PressureLineShows(s, c.reloadText, EReading::Room); });
    Screen s = ReadScreen();
    ASSERT_TRUE(shown) << ScreenText(s) << SimulatorLog();
    EXPECT_EQ(s[0], c.title);
    EXPECT_EQ(s[2], std::string(20, ' '));
    EXPECT_EQ(s[3], std::string(20, ' '));

    // A module with the current firmware is left alone: started once, never sent to its loader.
    EXPECT_EQ(CountInSimulatorLog("module reset into application 6573,1.0"), 1) << SimulatorLog();
    EXPECT_EQ(CountInSimulatorLog("boot loader"), 0) << SimulatorLog();

    // The controller records its version among its system files under the root.
    std::ifstream version(Path("/var/opt/lib/qvx_appversion"));
    std::string line;
    std::getline(version, line);
    EXPECT_EQ(line.rfind("6573 V5.03", 0), 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, Boot,
    ::testing::Values(SBootCase{"PoTubeEnglish", "serial E2E9\npo_tube yes\n", "",
                                "6573 V5.03 SNE2E9 p ", "Reload"},
                      SBootCase{"NoPoTubeGerman", "serial Q7\npo_tube no\n", "2901",
                                "6573 V5.03 SNQ7   a ", "Laden"},
                      // Only five characters of the module's serial number are taken.
                      SBootCase{"TallElevatorFrenchLongSerial",
                                "serial ABCDEFG\ntall_elevator yes\n", "2902",
                                "6573 V5.03 SNABCDE t", "Charger"}),
    [](const ::testing::TestParamInfo<SBootCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Firmware: a module with an older application is switched to its boot loader, programmed with
// the controller's image, restarted, and then serves the operator screen. The next start of the
// controller finds the current firmware and leaves the module alone.

using Firmware = AnalyzerRun;

TEST_F(Firmware, OldModuleIsFlashedThenRunsAndIsNotFlashedAgain) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator(
        "firmware 6573,0.9\nflashed_firmware 6573,1.0\nold_calibration_format yes\n"));
    ASSERT_NO_FATAL_FAILURE(StartController());

    bool shown = WaitForScreen(ShowsOperatorScreenAtRoomPressure);
    ASSERT_TRUE(shown) << ScreenText(ReadScreen()) << SimulatorLog();

    // The boot-loader dialogue in its order, as the simulated module saw it.
    const std::string log = SimulatorLog();
    const char* const steps[] = {"module reset into application 6573,0.9",
                                 "module reset into the boot loader", "module programmed 6573,1.0",
                                 "module reset into application 6573,1.0"};
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << log;
        at = found + 1;
    }
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("programming failed"), std::string::npos) << log;

    // The operator saw the update while it ran (it takes seconds).
    bool updating = false;
    for (const Screen& s : ScreensSeen())
        updating |= s[0] == "Updating Analyzer   " && s[1] == "with new software...";
    EXPECT_TRUE(updating);

    // A second start of the controller against the same, now current, module.
    ASSERT_TRUE(WaitUntilControllerSettled(10));
    ASSERT_EQ(TerminateController(), 0);
    const int loaderResets = CountInSimulatorLog("module reset into the boot loader");
    const int appResets = CountInSimulatorLog("module reset into application 6573,1.0");
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitFor([&] {
        return CountInSimulatorLog("module reset into application 6573,1.0") > appResets;
    })) << SimulatorLog();
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreenAtRoomPressure)) << ScreenText(ReadScreen());
    EXPECT_EQ(CountInSimulatorLog("module reset into the boot loader"), loaderResets)
        << SimulatorLog();
    EXPECT_EQ(CountInSimulatorLog("module programmed"), 1) << SimulatorLog();
}

// ---------------------------------------------------------------------------------------------
// Keys: the front panel's function key shows its mark on the display; a function key then goes
// to the module's process, which refuses what it does not take yet with one beep.

using Keys = AnalyzerRun;

TEST_F(Keys, PanelKeysReachTheFrontPanelAndTheModule) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator("serial K1\n"));
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreenAtRoomPressure)) << ScreenText(ReadScreen());
    ASSERT_EQ(ReadScreen()[0], "6573 V5.03 SNK1   p ");
    const int beeps = CountInSimulatorLog("sim_analyzer: buzzer");

    ASSERT_NO_FATAL_FAILURE(Control("key A"));
    EXPECT_TRUE(WaitForScreen([](const Screen& s) { return s[0] == "6573 V5.03 SNK1   p+"; }))
        << ScreenText(ReadScreen());

    // Function 0 (zero, which the operator menus do not take): the mark goes, the module beeps.
    ASSERT_NO_FATAL_FAILURE(Control("key 0"));
    EXPECT_TRUE(WaitFor([&] { return CountInSimulatorLog("sim_analyzer: buzzer") > beeps; }))
        << SimulatorLog();
    EXPECT_TRUE(WaitForScreen([](const Screen& s) { return s[0] == "6573 V5.03 SNK1   p "; }))
        << ScreenText(ReadScreen());

    // ENTER in the standard mode goes straight to the module.
    const int beeps2 = CountInSimulatorLog("sim_analyzer: buzzer");
    ASSERT_NO_FATAL_FAILURE(Control("key E"));
    EXPECT_TRUE(WaitFor([&] { return CountInSimulatorLog("sim_analyzer: buzzer") > beeps2; }))
        << SimulatorLog();
    EXPECT_TRUE(ShowsOperatorScreenAtRoomPressure(ReadScreen())) << ScreenText(ReadScreen());
}

// ---------------------------------------------------------------------------------------------
// Faults.

using Faults = AnalyzerRun;

// A transducer out of range shows as the range mark in the operator's pressure line, and the
// reading comes back when the fault is gone.
TEST_F(Faults, TransducerOutOfRangeShowsOnTheDisplay) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator(""));
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreenAtRoomPressure)) << ScreenText(ReadScreen());

    struct {
        const char* control;
        EReading shown;
    } const steps[] = {{"transducer_fault sample over", EReading::Over},
                       {"transducer_fault sample under", EReading::Under},
                       {"clear_faults", EReading::Room}};
    for (const auto& step : steps) {
        ASSERT_NO_FATAL_FAILURE(Control(step.control));
        EXPECT_TRUE(WaitForScreen([&](const Screen& s) {
            return PressureLineShows(s, "Reload", step.shown);
        })) << step.control
            << "\n"
            << ScreenText(ReadScreen());
    }
}

// A module that never answers: after the start-up screen the controller tries the boot loader
// three times, then reports that it found no module, and keeps running.
TEST_F(Faults, SilentModuleAtStartIsReportedNotWaitedFor) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator("silent_after 0\n"));
    ASSERT_NO_FATAL_FAILURE(StartController());

    bool reported = WaitForScreen([](const Screen& s) { return s[1] == "No A.C. Found       "; });
    ASSERT_TRUE(reported) << ScreenText(ReadScreen()) << SimulatorLog();
    // The start-up screen stands while the controller waits for the module's answers.
    bool startup = false;
    for (const Screen& s : ScreensSeen())
        startup |= s[0].rfind("6573 V5.03", 0) == 0 && s[2].rfind("Initialization", 0) == 0;
    EXPECT_TRUE(startup);
    EXPECT_EQ(CountInSimulatorLog("module reset into the boot loader"), 3) << SimulatorLog();
    EXPECT_EQ(CountInSimulatorLog("module programmed"), 0);
    // Still running (its shut-down in this state is in the Shutdown table).
    EXPECT_TRUE(ProcessRunning(ControllerPid()));
}

// A module that stops answering while the controller runs: the operator is told at once
// ("Communications / not responding") and its last reading is no longer shown as if it were one
// (a failed query is no reading either: never " ---"); the module is taken back, its readings
// shown again, as soon as it answers.
TEST_F(Faults, AModuleThatStopsAnsweringIsSaidAtOnceAndTakenBackWhenItAnswers) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator(""));
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreenAtRoomPressure)) << ScreenText(ReadScreen());

    ASSERT_NO_FATAL_FAILURE(Control("silent_after 0"));
    ASSERT_NO_FATAL_FAILURE(Control("transducer_fault sample under"));
    // Three rounds of two timed-out queries each, with room for a busy machine.
    EXPECT_TRUE(WaitForScreen(
        [](const Screen& s) {
            return s[2].find("Communications") != std::string::npos &&
                   s[3].find("not responding") != std::string::npos;
        },
        10000))
        << ScreenText(ReadScreen());
    for (const Screen& s : ScreensSeen())
        EXPECT_FALSE(PressureLineShows(s, "Reload", EReading::Under)) << ScreenText(s);
    EXPECT_FALSE(ShowsOperatorScreenAtRoomPressure(ReadScreen())) << ScreenText(ReadScreen());

    ASSERT_NO_FATAL_FAILURE(Control("clear_faults"));
    ASSERT_NO_FATAL_FAILURE(Control("transducer_fault sample over"));
    EXPECT_TRUE(WaitForScreen([](const Screen& s) {
        return PressureLineShows(s, "Reload", EReading::Over);
    })) << ScreenText(ReadScreen());
}

// ---------------------------------------------------------------------------------------------
// Shut-down: SIGTERM to qvx_app's main process ends its whole family and removes its shared
// memory and semaphores: at the operator screen, in the middle of a firmware update, and after
// it found no module.

struct SShutdownCase {
    const char* name;
    const char* scenario;
    bool (*reached)(const Screen&);
    size_t minProcesses;  // main and its descendants at that point
};

void PrintTo(const SShutdownCase& c, std::ostream* os) {
    *os << c.name;
}

class Shutdown : public AnalyzerRun, public ::testing::WithParamInterface<SShutdownCase> {};

TEST_P(Shutdown, SigtermEndsEveryProcessAndRemovesItsIpcObjects) {
    const SShutdownCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartSimulator(c.scenario));
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitForScreen(c.reached)) << ScreenText(ReadScreen()) << SimulatorLog();
    ASSERT_TRUE(WaitUntilControllerSettled(c.minProcesses));

    std::set<pid_t> family = ControllerFamily();
    EXPECT_GE(family.size(), c.minProcesses);
    std::set<SIpcObject> objects = IpcObjectsOf(family);
    bool segments = false, semaphores = false;
    for (const SIpcObject& o : objects) (o.kind == 'm' ? segments : semaphores) = true;
    EXPECT_TRUE(segments);
    EXPECT_TRUE(semaphores);

    int status = TerminateController();
    ASSERT_NE(status, -1) << "qvx_app did not end within the bound after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Every process of the family ends (the children are not left to run on their own).
    for (pid_t p : family) {
        EXPECT_TRUE(WaitFor([&] { return !ProcessRunning(p); }, 5000))
            << "process " << p << " still runs";
    }
    for (const SIpcObject& o : objects)
        EXPECT_FALSE(IpcObjectExists(o)) << (o.kind == 'm' ? "segment " : "semaphore set ") << o.id;
    EXPECT_TRUE(IpcObjectsOf(family).empty());
}

bool UpdatingShown(const Screen& s) {
    return s[0] == "Updating Analyzer   ";
}
bool NoModuleShown(const Screen& s) {
    return s[1] == "No A.C. Found       ";
}

INSTANTIATE_TEST_SUITE_P(
    States, Shutdown,
    ::testing::Values(
        // main, the front panel, the chain process, the log monitor and six module processes.
        SShutdownCase{"AtTheOperatorScreen", "", ShowsOperatorScreenAtRoomPressure, 10},
        // Main, the front panel and the chain process.
        SShutdownCase{"WhileFlashing", "firmware 6573,0.9\n", UpdatingShown, 3},
        SShutdownCase{"WithoutModule", "silent_after 0\n", NoModuleShown, 3}),
    [](const ::testing::TestParamInfo<SShutdownCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// SIGTERM while main is still starting the module processes: every process must end all the
// same. A child that got main's SIGTERM before it had reset main's handler used to take it for
// main's flag and block for ever in its module's semaphore, with main waiting for it.
using StartUp = AnalyzerRun;

TEST_F(StartUp, SigtermWhileModuleProcessesStartEndsEveryProcess) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator(""));
    ASSERT_NO_FATAL_FAILURE(StartController());
    // Main, the front panel, the chain process and the first processes forked after the chain
    // found the module: polled without pause, the window is short.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ControllerFamily().size() < 4 && std::chrono::steady_clock::now() < end) {
    }
    ASSERT_GE(ControllerFamily().size(), 4u);
    int status = TerminateController(5000);
    ASSERT_NE(status, -1) << "qvx_app did not end within 5 s of SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace e2e
