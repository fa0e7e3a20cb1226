// The operator's front panel with real processes: qvx_app against sim_analyzer, keys pressed on
// the simulated keypad and the display read back. The setup menu's change survives a restart, a
// damaged setup file is kept and reported, manual mode drives a valve that the module reports,
// and the menus are left the way they were entered.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "analyzer_run.h"

namespace e2e {
namespace {

bool ShowsOperatorScreen(const Screen& s) {
    return s[1].rfind("Ready", 0) == 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The lines of one setup group's analysis conditions in the setup file.
std::vector<std::string> ConditionsOfGroup(const std::string& text, int group) {
    std::vector<std::string> lines;
    size_t at = text.find("# == Setup Group " + std::to_string(group) + " ==");
    if (at == std::string::npos) return lines;
    at = text.find("# Analysis Conditions\n", at);
    if (at == std::string::npos) return lines;
    std::istringstream in(text.substr(at));
    std::string line;
    for (int i = 0; i < 13 && std::getline(in, line); ++i) lines.push_back(line);
    return lines;
}

class Operator : public AnalyzerRun {
protected:
    void Boot(const std::string& scenario = "serial K1\n") {
        ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
        ASSERT_NO_FATAL_FAILURE(StartController());
        ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen, 30000)) << ScreenText(ReadScreen());
    }
    // One control line: the keys reach the keypad together, as quickly as an operator's
    // (the restricted modes want their second key within a second).
    void Keys(const std::string& chars) { Control("key " + chars); }
    bool Shows(int row, const std::string& prefix, int ms = 10000) {
        return WaitForScreen([&](const Screen& s) { return s[row].rfind(prefix, 0) == 0; }, ms);
    }
    std::string SetupFile() const { return Path("/var/opt/lib/6573/setup/K1"); }
};

TEST_F(Operator, ASetupGroupEditedOnThePanelIsKeptAcrossARestart) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    // The start-up wrote the factory setup.
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(SetupFile()).empty(); }));
    EXPECT_EQ(ConditionsOfGroup(ReadFile(SetupFile()), 2).at(2), "60");

    Keys("A2");  // Setup
    ASSERT_TRUE(Shows(2, "Select Setup: 0 ?")) << ScreenText(ReadScreen());
    Keys("2");
    ASSERT_TRUE(Shows(3, "N100-200")) << ScreenText(ReadScreen());
    Keys("E");  // the group; then "Edit Setup"
    ASSERT_TRUE(Shows(3, "Edit Setup")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Analysis Conditions")) << ScreenText(ReadScreen());
    Keys("E");  // into the analysis conditions: the evacuation time first, in minutes
    ASSERT_TRUE(Shows(2, "Evacuation time:")) << ScreenText(ReadScreen());
    Keys("5E");  // 5 minutes, on to the next option
    ASSERT_TRUE(Shows(2, "Free space?")) << ScreenText(ReadScreen());
    Keys("S");  // done: keep the group
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
    ASSERT_TRUE(WaitFor([&] { return ConditionsOfGroup(ReadFile(SetupFile()), 2).at(2) == "300"; }))
        << ReadFile(SetupFile());

    ASSERT_EQ(TerminateController(), 0);
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen, 30000)) << ScreenText(ReadScreen());
    std::vector<std::string> kept = ConditionsOfGroup(ReadFile(SetupFile()), 2);
    EXPECT_EQ(kept.at(2), "300");
    // The group is now marked as the operator's.
    EXPECT_NE(ReadFile(SetupFile()).find("\"N100-200\"\n"), std::string::npos);
}

// A group copied over another with [ENTER] stands once "Copying settings" has been shown, also
// when the group editor that follows is left with [ESCAPE]: the setup file holds the copy and a
// restarted qvx_app offers it. Group 1 ("N300-700") over group 0 ("(factory defaults)"), whose
// analysis conditions differ.
TEST_F(Operator, ACopiedSetupIsKeptAcrossARestartWhenItsEditorIsLeftWithEscape) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(SetupFile()).empty(); }));
    const std::vector<std::string> source = ConditionsOfGroup(ReadFile(SetupFile()), 1);
    ASSERT_NE(ConditionsOfGroup(ReadFile(SetupFile()), 0), source);

    Keys("A2");  // Setup, group 0
    ASSERT_TRUE(Shows(2, "Select Setup: 0 ?")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Edit Setup")) << ScreenText(ReadScreen());
    Keys("C");
    ASSERT_TRUE(Shows(3, "Copy another setup")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Setup: 1")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(2, "Copying settings")) << ScreenText(ReadScreen());
    ASSERT_TRUE(Shows(3, "Analysis Conditions")) << ScreenText(ReadScreen());
    Keys("AX");  // Escape from the group editor
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
    ASSERT_TRUE(WaitFor([&] { return ConditionsOfGroup(ReadFile(SetupFile()), 0) == source; }))
        << ReadFile(SetupFile());

    ASSERT_EQ(TerminateController(), 0);
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen, 30000)) << ScreenText(ReadScreen());
    // The module takes keys once its start-up is through: the key is pressed again until the
    // menu comes, as the operator would.
    for (int i = 0; i < 10 && !Shows(2, "Select Setup: 0 ?", 3000); ++i) Keys("A2");
    ASSERT_TRUE(Shows(2, "Select Setup: 0 ?")) << ScreenText(ReadScreen());
    EXPECT_TRUE(Shows(3, "N300-700")) << ScreenText(ReadScreen());
    Keys("AX");
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
    EXPECT_EQ(ConditionsOfGroup(ReadFile(SetupFile()), 0), source);
}

// With the tube and the tube + sample asked: [DONE] on a new empty tube of 20 g asks the tube +
// sample mass, offered as 21.0000 g (the old 13.7 g is below the tube), and keeps 1 g of sample;
// a tube + sample mass equal to the tube (19 g and 19 g) is refused with its range, whose least is
// the tube and 0.0001 g.
TEST_F(Operator, TheTubeAndSampleMassIsAskedAfterANewTubeAndMustHoldASample) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    // Setup, group 0, Edit Setup, System Options: "Request Sample Mass?" on to "Tube and
    // tube+sample", Done.
    Keys("A2");
    ASSERT_TRUE(Shows(2, "Select Setup: 0 ?")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Edit Setup")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Analysis Conditions")) << ScreenText(ReadScreen());
    Keys("CCC");
    ASSERT_TRUE(Shows(3, "System Options")) << ScreenText(ReadScreen());
    Keys("E");
    for (int i = 0; i < 10 && !Shows(2, "Request Sample Mass?", 1500); ++i) Keys("E");
    ASSERT_TRUE(Shows(2, "Request Sample Mass?")) << ScreenText(ReadScreen());
    Keys("C");
    ASSERT_TRUE(Shows(3, "Tube and tube+sample")) << ScreenText(ReadScreen());
    Keys("S");
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());

    // QuickStart: 12.5 g and 13.7 g kept with Done.
    Keys("A9");
    ASSERT_TRUE(Shows(2, "Sample ID:")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(2, "Empty tube mass:")) << ScreenText(ReadScreen());
    Keys("12.5E");
    ASSERT_TRUE(Shows(2, "Tube+sample mass:")) << ScreenText(ReadScreen());
    Keys("13.7S");
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
    // QuickStart again: a new tube of 20 g, Done.
    Keys("A9");
    ASSERT_TRUE(Shows(2, "Sample ID:")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, " 12.5000 g")) << ScreenText(ReadScreen());
    Keys("20S");
    ASSERT_TRUE(Shows(2, "Tube+sample mass:")) << ScreenText(ReadScreen());
    EXPECT_TRUE(Shows(3, " 21.0000 g")) << ScreenText(ReadScreen());
    Keys("S");
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
    // What was kept, as the next QuickStart offers it.
    Keys("A9");
    ASSERT_TRUE(Shows(2, "Sample ID:")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, " 20.0000 g")) << ScreenText(ReadScreen());
    Keys("19E");
    ASSERT_TRUE(Shows(2, "Tube+sample mass:")) << ScreenText(ReadScreen());
    EXPECT_TRUE(Shows(3, " 21.0000 g")) << ScreenText(ReadScreen());
    Keys("19E");
    EXPECT_TRUE(WaitForScreen([](const Screen& s) {
        return s[2].rfind("USR_ERR:Out of range", 0) == 0 &&
               s[3].find(" 19.0001 -> 999.9999") != std::string::npos;
    })) << ScreenText(ReadScreen());
    ASSERT_TRUE(Shows(2, "Tube+sample mass:")) << ScreenText(ReadScreen());
    Keys("AX");
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

// What the panel refuses it says, also to an operator who types on at once: an evacuation time of
// 1000 minutes and a density of 999, each followed at once by a second key, show the refusal with
// the range before the field is asked again with the value it kept. Transmit at the operator
// screen says that the job was queued (the spooler's command is recorded here, never run).
TEST_F(Operator, ARefusedEntryAndATransmissionAreSaidOnThePanel) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    Keys("A3");  // Transmit
    ASSERT_TRUE(Shows(2, "Queuing transmission")) << ScreenText(ReadScreen());
    ASSERT_TRUE(Shows(3, "completed")) << ScreenText(ReadScreen());
    EXPECT_NE(ReadFile(Path("/var/log/qvx_commands.log")).find("-PSerial_Transmission"),
              std::string::npos);
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());

    Keys("A2");  // Setup, group 0, Edit Setup, Analysis Conditions
    ASSERT_TRUE(Shows(2, "Select Setup: 0 ?")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Edit Setup")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Analysis Conditions")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(2, "Evacuation time:")) << ScreenText(ReadScreen());
    struct SEntry {
        const char* keys;   // the entry, [ENTER] and a second [ENTER] typed with them
        const char* range;  // the refusal's second line
        const char* field;  // the field asked again
        const char* kept;   // with the value it kept
    } entries[] = {{"1000EE", "0.1 -> 999.9", "Evacuation time:", "1.0 min"},
                   {"999EE", "0.01 -> 99.99", "Sample density:", "1.00 g/cm3"}};
    for (const SEntry& e : entries) {
        if (std::string(e.field) == "Sample density:") {
            Keys("E");  // on to the free space, which asks the density when it is calculated
            ASSERT_TRUE(Shows(2, "Free space?")) << ScreenText(ReadScreen());
            Keys("CCC");
            ASSERT_TRUE(Shows(3, "Calculate")) << ScreenText(ReadScreen());
            Keys("E");
            ASSERT_TRUE(Shows(2, e.field)) << ScreenText(ReadScreen());
        }
        Keys(e.keys);
        EXPECT_TRUE(WaitForScreen([&](const Screen& s) {
            return s[2].rfind("USR_ERR:Out of range", 0) == 0 &&
                   s[3].find(e.range) != std::string::npos;
        })) << e.keys
            << "\n"
            << ScreenText(ReadScreen());
        EXPECT_TRUE(WaitForScreen([&](const Screen& s) {
            return s[2].rfind(e.field, 0) == 0 && s[3].find(e.kept) != std::string::npos;
        })) << e.keys
            << "\n"
            << ScreenText(ReadScreen());
    }
}

// Every system option is reached with [ENTER] alone: the date and the time are left as they
// are shown or as retyped, and the walk goes on to the units. A retyped date sets the clock (the
// command is recorded, never run).
TEST_F(Operator, TheSystemOptionsAreWalkedToTheirLastFieldWithEnter) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    Keys("A2");  // Setup
    ASSERT_TRUE(Shows(2, "Select Setup: 0 ?")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Edit Setup")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Analysis Conditions")) << ScreenText(ReadScreen());
    Keys("CCC");  // report options, communications, system options
    ASSERT_TRUE(Shows(3, "System Options")) << ScreenText(ReadScreen());
    Keys("E");
    const char* fields[] = {"Language?",
                            "ID for Setup 0:",
                            "Instrument ID:",
                            "Date (DD/MM/YY):",
                            "Time (HH:MM:SS):",
                            "Request Sample ID?",
                            "Request Sample Mass?",
                            "Request Sat. Press.?",
                            "Request Bath Temp.?",
                            "Request Evac. Rate?",
                            "Volume Correction:",
                            "Amount Ads. Unit?",
                            "Length Unit?",
                            "Pore Dimension?",
                            "Pressure Unit?",
                            "Pressure Symbol?"};
    for (const char* field : fields) {
        ASSERT_TRUE(Shows(2, field)) << field << "\n" << ScreenText(ReadScreen());
        const std::string f = field;
        if (f == "Date (DD/MM/YY):") {
            // Kept as shown: [ENTER] leaves it; then back to it and retyped.
            Keys("E");
            ASSERT_TRUE(Shows(2, "Time (HH:MM:SS):")) << ScreenText(ReadScreen());
            Keys("AE");  // back
            ASSERT_TRUE(Shows(2, field)) << ScreenText(ReadScreen());
            Keys("17.12.26");
            ASSERT_TRUE(Shows(3, "17/12/26")) << ScreenText(ReadScreen());
        }
        Keys("E");
    }
    // Past the last field the walk is back at the kind of setting.
    ASSERT_TRUE(Shows(3, "System Options")) << ScreenText(ReadScreen());
    EXPECT_TRUE(WaitFor([&] {
        return ReadFile(Path("/var/log/qvx_commands.log")).find("/bin/date -s @") !=
               std::string::npos;
    }));
    Keys("AX");
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

TEST_F(Operator, ADamagedSetupFileIsKeptAsideAndReported) {
    const std::string damaged =
        "Setup Options Version 2\n\n# == Setup Group 0 ==\n\n\n"
        "# Analysis Conditions\n12.5\n90\n900\n1\n1000\n0.1\n0.3\n"
        "3 [ 0.1 0.2\n";
    ASSERT_NO_FATAL_FAILURE(StartSimulator("serial K1\n"));
    ASSERT_EQ(system(("mkdir -p " + Path("/var/opt/lib/6573/setup")).c_str()), 0);
    { std::ofstream(SetupFile()) << damaged; }
    ASSERT_NO_FATAL_FAILURE(StartController());
    EXPECT_TRUE(Shows(2, "SYS_ERR: Setup file", 30000)) << ScreenText(ReadScreen());
    EXPECT_EQ(ReadFile(SetupFile() + ".damaged"), damaged);
    // The start-up save wrote a whole file with what could be read.
    ASSERT_TRUE(WaitFor(
        [&] { return ReadFile(SetupFile()).find("Common Settings") != std::string::npos; }));
    EXPECT_EQ(ConditionsOfGroup(ReadFile(SetupFile()), 0).at(1), "12.5");
}

TEST_F(Operator, ManualModeOpensAndClosesAValveThatTheModuleReports) {
    ASSERT_NO_FATAL_FAILURE(Boot("serial K1\npo_tube yes\n"));
    Keys("A1");  // manual mode: the valve column (six letters with a Po tube) after the reading
    auto column = [](const Screen& s) {
        return s[1].size() >= 17 ? s[1].substr(11, 6) : std::string();
    };
    ASSERT_TRUE(WaitForScreen([&](const Screen& s) { return s[2].rfind("Q=", 0) == 0; }))
        << ScreenText(ReadScreen());
    const std::string before = column(ReadScreen());
    ASSERT_EQ(before.size(), 6u) << ScreenText(ReadScreen());
    const bool vacuumOpen = before[0] == 'V';
    // Only the vacuum valve's letter is compared: the module's own regulation may move the
    // reservoir valves meanwhile, sooner or later depending on how busy the machine is.
    auto vacuumShown = [&](bool open) {
        return [&column, open](const Screen& s) {
            const std::string c = column(s);
            return c.size() == 6 && (c[0] == 'V') == open;
        };
    };
    Keys("1");  // the vacuum valve
    EXPECT_TRUE(WaitForScreen(vacuumShown(!vacuumOpen))) << ScreenText(ReadScreen());
    Keys("1");
    EXPECT_TRUE(WaitForScreen(vacuumShown(vacuumOpen))) << ScreenText(ReadScreen());
    Keys("S");  // leave
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

TEST_F(Operator, EveryMenuIsReachedByKeysAndLeftBackToTheOperatorScreen) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    struct Walk {
        const char* keys;   // from the operator screen to the leaf
        int row;            // where the leaf shows itself
        const char* shows;  // what it shows
        const char* back;   // the keys that lead back
    } walks[] = {
        {"A7", 2, "Diagnostic Type?", "AX"},
        {"A7E", 1, "IP Address:", "AX"},
        {"A7EE", 1, "Controller Boot:", "AX"},
        {"A.", 2, "Measure Po in?", "AX"},
        {"A.E", 2, "[ENTER] to Start", "AX"},
        {"AEA.254.231.218E", 2, "Calibration Type?", "AX"},
        {"A2", 2, "Select Setup: 0 ?", "AX"},
        {"A2E", 2, "Select action?", "AX"},
        {"A9", 2, "Sample ID:", "AX"},
        {"A4", 2, "Select Setup: 0 ?", "AX"},
        {"A1", 2, "Q=", "S"},
        {"AEAS", 2, "Password:", "AX"},
        {"AEAS38.92.45E", 2, "Quality Test?", "AX"},
        {"AEAS38.92.45EE", 2, "Sample Xducer Value", "EEEEEEEEEEEEAX"},
        {"AEAS38.92.45ECE", 2, "Keypad?", "EEEAX"},
        {"AEAS38.92.45ECCE", 2, "Serial?", "EEEAX"},
        {"AEAX", 2, "Password:", "AX"},
        {"AEAX254.231.218E", 2, "Diagnostic Mode?", "AX"},
    };
    for (const Walk& w : walks) {
        Keys(w.keys);
        EXPECT_TRUE(Shows(w.row, w.shows)) << w.keys << "\n" << ScreenText(ReadScreen());
        Keys(w.back);
        EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << w.keys << "\n"
                                                        << ScreenText(ReadScreen());
    }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The analysis-hardware quality test closes the vacuum valve and reads it back: the module
// reports the valve closed, so the next offer is to open it again.
using QualityValve = Operator;

TEST_F(QualityValve, TheValveScreenReadsBackWhatTheModuleDid) {
    ASSERT_NO_FATAL_FAILURE(Boot("serial K1\npo_tube yes\n"));
    Keys("AEAS38.92.45E");  // quality-test menu, with its access code
    ASSERT_TRUE(Shows(3, "Analysis Test")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(2, "Sample Xducer Value")) << ScreenText(ReadScreen());
    Keys("EEEEEE");
    ASSERT_TRUE(Shows(2, "Vacuum Valve?")) << ScreenText(ReadScreen());
    Keys("C");  // the vacuum valve stands open at reload
    ASSERT_TRUE(Shows(3, "Open/Close Close")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Open/Close Open")) << ScreenText(ReadScreen());
    // Back to the top and into the sub-menu again: the offer is read from the valve now.
    bool offersOpen = false;
    for (int i = 0; i < 10 && !offersOpen; ++i) {
        Keys("CCC");
        offersOpen = Shows(3, "Open/Close Open", 500);
    }
    EXPECT_TRUE(offersOpen) << ScreenText(ReadScreen());
    Keys("CCEEEEEEAX");  // to the top, through the last valve screen, out of the menu
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

// A pressure zero run from the calibration menu reaches the module: the unit configuration then
// shows the sample offset with the time of that calibration under it.
TEST_F(Operator, AZeroFromTheCalibrationMenuShowsInTheUnitConfiguration) {
    // The zero's evacuation is minutes of instrument time, and every screen of the walk waits for
    // a key: a faster clock than the other operator tests' shortens the one without losing any.
    m_clockScale = 60;
    ASSERT_NO_FATAL_FAILURE(Boot("serial K1\npo_tube yes\n"));
    Keys("AEA.254.231.218E");
    ASSERT_TRUE(Shows(2, "Calibration Type?")) << ScreenText(ReadScreen());
    ASSERT_TRUE(Shows(3, "Zero Pressure")) << ScreenText(ReadScreen());
    Keys("E");  // the four transducer questions keep their answers: all four
    for (const char* q :
         {"Sample Transducer?", "Po Transducer?", "Balance Transducer?", "Vads Transducer?"}) {
        ASSERT_TRUE(Shows(2, q)) << q << "\n" << ScreenText(ReadScreen());
        Keys("E");
    }
    ASSERT_TRUE(Shows(2, "[ENTER] to Start")) << ScreenText(ReadScreen());
    Keys("E");
    // The operator confirms the vacuum (the evacuation runs its three minutes first).
    ASSERT_TRUE(Shows(2, "Press [ENTER] when", 60000)) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(2, "Save as Reference?", 60000)) << ScreenText(ReadScreen());
    Keys("E");  // "No"
    // The module back at rest, the menu again; out of it.
    ASSERT_TRUE(Shows(2, "Calibration Type?", 30000)) << ScreenText(ReadScreen());
    Keys("AX");
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
    Keys("A7E");
    ASSERT_TRUE(Shows(1, "IP Address:")) << ScreenText(ReadScreen());
    Keys("EEEE");
    ASSERT_TRUE(Shows(1, "Sample Offset:")) << ScreenText(ReadScreen());
    const Screen s = ReadScreen();
    // "%H:%M:%S %d/%m/%y"
    EXPECT_TRUE(s[3].size() >= 17 && s[3][2] == ':' && s[3][5] == ':' && s[3][11] == '/')
        << ScreenText(s);
    Keys("AX");
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

// The same walk with a stuck valve: the command is sent and the offer flips, but each time the
// sub-menu is entered again the module reports the valve as it really stands and the screen
// offers the same action again: the technician sees the fault.
struct SStuckCase {
    const char* name;
    const char* fault;   // the simulator's stuck valve
    const char* enters;  // from the first screen to the valve's
    const char* label;
    const char* offer;  // what the stuck valve's state makes the sub-menu offer
    const char* after;  // the offer once the command went out
    const char* leave;  // from the sub-menu through the last screen and out of the menu
};

class QualityStuckValve : public Operator, public ::testing::WithParamInterface<SStuckCase> {};

TEST_P(QualityStuckValve, KeepsOfferingTheSameAction) {
    const SStuckCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Boot("serial K1\npo_tube yes\n"));
    // Stuck from now on: the start-up's valve check is not this test.
    ASSERT_NO_FATAL_FAILURE(Control(c.fault));
    Keys("AEAS38.92.45E");
    ASSERT_TRUE(Shows(3, "Analysis Test")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(2, "Sample Xducer Value")) << ScreenText(ReadScreen());
    Keys(c.enters);
    ASSERT_TRUE(Shows(2, c.label)) << ScreenText(ReadScreen());
    Keys("C");
    ASSERT_TRUE(Shows(3, c.offer)) << ScreenText(ReadScreen());
    Keys("E");  // the command goes out, the offer flips
    ASSERT_TRUE(Shows(3, c.after)) << ScreenText(ReadScreen());
    // Round and into the sub-menu again, long enough for many module refreshes: the same offer.
    for (int i = 0; i < 5; ++i) {
        Keys("CCC");
        EXPECT_TRUE(Shows(3, c.offer, 2000)) << i << "\n" << ScreenText(ReadScreen());
        EXPECT_FALSE(Shows(3, c.after, 500)) << i << "\n" << ScreenText(ReadScreen());
    }
    Keys(c.leave);
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

INSTANTIATE_TEST_SUITE_P(
    Valves, QualityStuckValve,
    ::testing::Values(SStuckCase{"VacuumStuckOpen", "stuck_valve 0 open", "EEEEEE", "Vacuum Valve?",
                                 "Open/Close Close", "Open/Close Open", "CCEEEEEEAX"},
                      SStuckCase{"FourSStuckClosed", "stuck_valve 4 closed", "EEEEEEEE",
                                 "4-s Valve?", "Open/Close Open", "Open/Close Close", "CCEEEEAX"}),
    [](const ::testing::TestParamInfo<SStuckCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The quality-test menu, entered with its access code: the first test offered is the
// analysis-hardware test.
const char* const kQualityMenu = "AEAS38.92.45E";

// A reading screen's value line, "o:" the previous reading and " n:" the current one with its
// unit; both readings as numbers (false when the line is not such a line).
bool ReadingsOf(const std::string& row, double& before, double& now) {
    if (row.rfind("o:", 0) != 0) return false;
    size_t n = row.find(" n:");
    if (n == std::string::npos) return false;
    char* end = nullptr;
    before = std::strtod(row.c_str() + 2, &end);
    if (end == row.c_str() + 2) return false;
    const char* at = row.c_str() + n + 3;
    now = std::strtod(at, &end);
    return end != at;
}

bool ShowsAnywhere(const Screen& s, const std::string& text) {
    for (const auto& row : s)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

// The analysis-hardware test's reading screens show what the module's transducer reports; a
// transducer that goes out of range while its screen is shown raises the range error, which
// leaves the test for the operator screen.
struct SReadingCase {
    const char* name;
    const char* keys;   // from the test's first screen to the reading screen
    const char* label;  // the screen's text
    double low, high;   // the healthy reading (mmHg) with the sample tube open to the room
    const char* fault;  // the simulator's fault, switched on while the screen is shown
    const char* shown;  // the range error's words on the display
};

class QualityReading : public Operator, public ::testing::WithParamInterface<SReadingCase> {};

TEST_P(QualityReading, ShowsTheModulesReadingAndLeavesOnARangeError) {
    const SReadingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Boot("serial K1\npo_tube yes\n"));
    Keys(kQualityMenu);
    ASSERT_TRUE(Shows(3, "Analysis Test")) << ScreenText(ReadScreen());
    Keys(std::string("E") + c.keys);
    ASSERT_TRUE(Shows(2, c.label)) << ScreenText(ReadScreen());
    double before = 0, now = 0;
    EXPECT_TRUE(WaitForScreen([&](const Screen& s) {
        return s[2].rfind(c.label, 0) == 0 && ReadingsOf(s[3], before, now) && before > c.low &&
               before < c.high && now > c.low && now < c.high;
    })) << ScreenText(ReadScreen());

    ASSERT_NO_FATAL_FAILURE(Control(c.fault));
    EXPECT_TRUE(WaitForScreen([&](const Screen& s) { return ShowsAnywhere(s, c.shown); }))
        << ScreenText(ReadScreen());
    // The test is left: the operator screen again, and keys work there.
    ASSERT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(Control("clear_faults"));
    Keys("A2");
    EXPECT_TRUE(Shows(2, "Select Setup: 0 ?")) << ScreenText(ReadScreen());
    Keys("AX");
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, QualityReading,
    ::testing::Values(SReadingCase{"SampleOverRange", "", "Sample Xducer Value", 700.0, 800.0,
                                   "transducer_fault sample over", "pressure overrange"},
                      SReadingCase{"SampleUnderRange", "", "Sample Xducer Value", 700.0, 800.0,
                                   "transducer_fault sample under", "pressure underrange"},
                      SReadingCase{"PoUnderRange", "E", "Po Xducer Value", -1e9, 1e9,
                                   "transducer_fault po under", "pressure underrange"}),
    [](const ::testing::TestParamInfo<SReadingCase>& i) { return std::string(i.param.name); });

// The interconnect test: the keypad, the display and every pixel, each checked by eye.
class QualityInterconnect : public Operator {
protected:
    void Open() {
        ASSERT_NO_FATAL_FAILURE(Boot());
        Keys(kQualityMenu);
        ASSERT_TRUE(Shows(3, "Analysis Test")) << ScreenText(ReadScreen());
        Keys("C");
        ASSERT_TRUE(Shows(3, "Interconnect Test")) << ScreenText(ReadScreen());
        Keys("E");
        ASSERT_TRUE(Shows(2, "Keypad?")) << ScreenText(ReadScreen());
        ASSERT_TRUE(Shows(3, "Next")) << ScreenText(ReadScreen());
    }
    // From the action question of `label`: "Test" chosen and started.
    void StartTest(const std::string& label) {
        ASSERT_TRUE(Shows(2, label)) << ScreenText(ReadScreen());
        Keys("C");
        ASSERT_TRUE(Shows(3, "Test")) << ScreenText(ReadScreen());
        Keys("E");
    }
    // Back at the action question of `label` after [ENTER] ended its test.
    void EndTest(const std::string& label) {
        Keys("E");
        EXPECT_TRUE(WaitForScreen([&](const Screen& s) {
            return s[2].rfind(label, 0) == 0 && s[3].rfind("Next", 0) == 0;
        })) << ScreenText(ReadScreen());
    }
    // "Next" through the rest of the options leaves the test for the menu; out of the menu.
    void Leave(const std::string& nexts) {
        Keys(nexts);
        EXPECT_TRUE(Shows(2, "Quality Test?")) << ScreenText(ReadScreen());
        Keys("AX");
        EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
    }
};

TEST_F(QualityInterconnect, TheKeypadTestShowsEveryKeyPressed) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(StartTest("Keypad?"));
    ASSERT_TRUE(WaitForScreen([](const Screen& s) {
        return s[2].rfind("Keypad?", 0) == 0 && s[3].find_first_not_of(' ') == std::string::npos;
    })) << ScreenText(ReadScreen());
    // The function keys by their letters, [DONE] as 'V', [CLEAR] as 'L', [ESCAPE] as 'E'.
    Keys("A4A.A6A5A3A2SXA1A0AX");
    EXPECT_TRUE(Shows(3, "ACPRTSVLMZE         ")) << ScreenText(ReadScreen());
    // Beyond 20 keys the line keeps the last 20.
    Keys("1234567890.");
    EXPECT_TRUE(Shows(3, "PRTSVLMZE1234567890.")) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(EndTest("Keypad?"));
    Leave("EEE");
}

TEST_F(QualityInterconnect, TheDisplayTestScrollsThePrintableCharacters) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Keys("E");
    ASSERT_NO_FATAL_FAILURE(StartTest("Display?"));
    // A full line of characters, each the one after its left neighbour (after 127 the blank).
    auto consecutive = [](const std::string& row) {
        if (row.size() != 20) return false;
        for (size_t i = 1; i < row.size(); ++i) {
            auto prev = static_cast<unsigned char>(row[i - 1]);
            auto cur = static_cast<unsigned char>(row[i]);
            if (cur != (prev >= 127 ? 32 : prev + 1)) return false;
        }
        return true;
    };
    std::string first;
    ASSERT_TRUE(WaitForScreen([&](const Screen& s) {
        if (s[2].rfind("Display?", 0) != 0 || !consecutive(s[3])) return false;
        first = s[3];
        return true;
    })) << ScreenText(ReadScreen());
    // And it moves on, round from the last printable character to the blank again.
    EXPECT_TRUE(WaitForScreen([&](const Screen& s) { return consecutive(s[3]) && s[3] != first; }))
        << ScreenText(ReadScreen());
    EXPECT_TRUE(WaitForScreen(
        [&](const Screen& s) {
            return consecutive(s[3]) && s[3].find("\x7f !") != std::string::npos;
        },
        10000))
        << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(EndTest("Display?"));
    Leave("EE");
}

TEST_F(QualityInterconnect, ThePixelTestLightsEveryPixelAndPutsTheScreenBack) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Keys("EE");
    ASSERT_TRUE(Shows(2, "Pixel?")) << ScreenText(ReadScreen());
    const Screen before = ReadScreen();
    ASSERT_NO_FATAL_FAILURE(StartTest("Pixel?"));
    std::string full;
    for (int i = 0; i < 20; ++i) full += "\xC3\xBF";  // the all-pixels character, 255
    EXPECT_TRUE(WaitForScreen([&](const Screen& s) {
        return s[0] == full && s[1] == full && s[2] == full && s[3] == full;
    })) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(EndTest("Pixel?"));
    EXPECT_EQ(ReadScreen(), before) << ScreenText(ReadScreen());
    Leave("E");
}

// A keypad key whose line is broken: the keypad test shows every key pressed but that one, and
// shows it again once the line is mended.
TEST_F(QualityInterconnect, AKeyThatNeverArrivesIsMissingFromTheKeypadLine) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(StartTest("Keypad?"));
    ASSERT_TRUE(WaitForScreen([](const Screen& s) {
        return s[2].rfind("Keypad?", 0) == 0 && s[3].find_first_not_of(' ') == std::string::npos;
    })) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(Control("dead_key 7"));
    Keys("6789");
    EXPECT_TRUE(Shows(3, "689                 ")) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(Control("clear_faults"));
    Keys("7");
    EXPECT_TRUE(Shows(3, "6897                ")) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(EndTest("Keypad?"));
    Leave("EEE");
}

// A display cell that never lights: the scrolling characters skip over it and the pixel test
// leaves it dark, where a healthy display shows the next character and every pixel.
TEST_F(QualityInterconnect, ADeadDisplayCellShowsInTheCharacterAndPixelSteps) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Keys("E");
    ASSERT_TRUE(Shows(2, "Display?")) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(Control("dead_cell 4 10"));
    ASSERT_NO_FATAL_FAILURE(StartTest("Display?"));
    auto next = [](unsigned char c) { return c >= 127 ? 32 : c + 1; };
    // A full line in which every character follows its left neighbour, except that the tenth
    // stays blank where a printable character is due.
    EXPECT_TRUE(WaitForScreen([&](const Screen& s) {
        const std::string& row = s[3];
        if (s[2].rfind("Display?", 0) != 0 || row.size() != 20 || row[9] != ' ') return false;
        for (size_t i = 1; i < row.size(); ++i) {
            auto prev = static_cast<unsigned char>(row[i - 1]);
            auto cur = static_cast<unsigned char>(row[i]);
            if (i == 9) {
                if (next(prev) == ' ') return false;  // a blank was due anyway
            } else if (i == 10) {
                if (cur != next(next(static_cast<unsigned char>(row[8])))) return false;
            } else if (cur != next(prev)) {
                return false;
            }
        }
        return true;
    })) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(EndTest("Display?"));
    Keys("E");
    ASSERT_NO_FATAL_FAILURE(StartTest("Pixel?"));
    std::string full;
    for (int i = 0; i < 20; ++i) full += "\xC3\xBF";
    std::string holed = full;
    holed.replace(9 * 2, 2, " ");
    EXPECT_TRUE(WaitForScreen([&](const Screen& s) {
        return s[0] == full && s[1] == full && s[2] == full && s[3] == holed;
    })) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(EndTest("Pixel?"));
    ASSERT_NO_FATAL_FAILURE(Control("clear_faults"));
    Leave("E");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The CPU test's USB step: the stick is mounted by the board's command (only recorded here, so
// the mount point under the root stands for the stick), and it passes when the stick holds the
// three marker files "Pass1" to "Pass3".
struct SUsbCase {
    const char* name;
    std::vector<std::string> files;
    const char* result;
};

class QualityUsb : public Operator, public ::testing::WithParamInterface<SUsbCase> {};

TEST_P(QualityUsb, PassesOnlyWithTheThreeMarkerFiles) {
    const SUsbCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_EQ(system(("mkdir -p " + Path("/mnt/usb")).c_str()), 0);
    for (const auto& f : c.files) std::ofstream(Path("/mnt/usb/" + f)) << "x";
    Keys(kQualityMenu);
    ASSERT_TRUE(Shows(3, "Analysis Test")) << ScreenText(ReadScreen());
    Keys("CC");
    ASSERT_TRUE(Shows(3, "CPU Test")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(2, "Serial?")) << ScreenText(ReadScreen());
    Keys("EE");
    ASSERT_TRUE(Shows(2, "USB?")) << ScreenText(ReadScreen());
    Keys("C");
    ASSERT_TRUE(Shows(3, "Test")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Insert, then Enter")) << ScreenText(ReadScreen());
    Keys("E");
    EXPECT_TRUE(WaitForScreen(
        [&](const Screen& s) {
            return s[2].rfind("USB?", 0) == 0 &&
                   s[3] == std::string(c.result) + std::string(20 - std::strlen(c.result), ' ');
        },
        15000))
        << ScreenText(ReadScreen());
    Keys("E");
    EXPECT_TRUE(Shows(3, "Next")) << ScreenText(ReadScreen());
    // Mounted from the stick's device and unmounted again, each by the board's command.
    const std::string log = ReadFile(Path("/var/log/qvx_commands.log"));
    EXPECT_NE(log.find("mount -t vfat " + Path("/dev/sda1") + " " + Path("/mnt/usb")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("umount " + Path("/mnt/usb")), std::string::npos) << log;
    Keys("E");
    EXPECT_TRUE(Shows(2, "Quality Test?")) << ScreenText(ReadScreen());
    Keys("AX");
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

INSTANTIATE_TEST_SUITE_P(
    Sticks, QualityUsb,
    ::testing::Values(SUsbCase{"AllMarkers", {"Pass1", "Pass2", "Pass3", "other"}, "Passed"},
                      SUsbCase{"OneMissing", {"Pass1", "Pass3"}, "Failed"},
                      SUsbCase{"Empty", {}, "Failed"}),
    [](const ::testing::TestParamInfo<SUsbCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The CPU test from the quality-test menu to the question of its first screen, "Serial?".
class QualityCpu : public Operator {
protected:
    void Open(const std::string& scenario) {
        ASSERT_NO_FATAL_FAILURE(Boot(scenario));
        Keys(kQualityMenu);
        ASSERT_TRUE(Shows(3, "Analysis Test")) << ScreenText(ReadScreen());
        Keys("CC");
        ASSERT_TRUE(Shows(3, "CPU Test")) << ScreenText(ReadScreen());
        Keys("E");
        ASSERT_TRUE(Shows(2, "Serial?")) << ScreenText(ReadScreen());
    }
};

// The CPU test's serial step with the technician's terminal on the port: the terminal types the
// characters asked for and the step passes; what the terminal sent never reaches the panel as a
// key once the port is handed back (the question stays on "Serial?").
TEST_F(QualityCpu, TheSerialLoopBackPassesWithATerminalOnThePort) {
    ASSERT_NO_FATAL_FAILURE(Open("serial K1\n"));
    Keys("C");
    ASSERT_TRUE(Shows(3, "Test")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(2, "attach terminal")) << ScreenText(ReadScreen());
    Keys("E");
    EXPECT_TRUE(Shows(3, "Passed              ")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(WaitForScreen([](const Screen& s) {
        return s[2].rfind("Serial?", 0) == 0 && s[3].rfind("Next", 0) == 0;
    })) << ScreenText(ReadScreen());
    Keys("C");
    EXPECT_TRUE(WaitForScreen([](const Screen& s) {
        return s[2].rfind("Serial?", 0) == 0 && s[3].rfind("Test", 0) == 0;
    })) << ScreenText(ReadScreen());
    Keys("CEEE");
    EXPECT_TRUE(Shows(2, "Quality Test?")) << ScreenText(ReadScreen());
    Keys("AX");
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

// The CPU test's USB step with no stick in the port: the mount fails, is undone, and the step
// asks for the stick again, whatever the folder holds; with the stick put in, the same step
// passes.
TEST_F(QualityCpu, TheUsbStepKeepsAskingWhileNoStickIsIn) {
    ASSERT_NO_FATAL_FAILURE(Open("serial K1\nusb_stick no\n"));
    ASSERT_EQ(system(("mkdir -p " + Path("/mnt/usb")).c_str()), 0);
    for (const char* f : {"Pass1", "Pass2", "Pass3"}) std::ofstream(Path("/mnt/usb/") + f) << "x";
    Keys("EE");
    ASSERT_TRUE(Shows(2, "USB?")) << ScreenText(ReadScreen());
    Keys("C");
    ASSERT_TRUE(Shows(3, "Test")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(3, "Insert, then Enter")) << ScreenText(ReadScreen());
    const std::string log = Path("/var/log/qvx_commands.log");
    Keys("E");
    EXPECT_TRUE(WaitFor([&] { return ReadFile(log).find("umount ") != std::string::npos; }))
        << ReadFile(log);
    EXPECT_TRUE(Shows(3, "Insert, then Enter")) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(Control("usb_stick yes"));
    Keys("E");
    EXPECT_TRUE(Shows(3, "Passed", 15000)) << ScreenText(ReadScreen());
    Keys("E");
    EXPECT_TRUE(Shows(3, "Next")) << ScreenText(ReadScreen());
    Keys("E");
    EXPECT_TRUE(Shows(2, "Quality Test?")) << ScreenText(ReadScreen());
    Keys("AX");
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

// The CPU test's serial step with nobody at the far end of the port: it gives up after its time
// limit, says it failed, and [ENTER] brings the question back; a silent port never holds the
// panel.
TEST_F(Operator, TheSerialLoopBackFailsWhenNobodyAnswers) {
    ASSERT_NO_FATAL_FAILURE(Boot("serial K1\nserial_terminal no\n"));
    Keys(kQualityMenu);
    ASSERT_TRUE(Shows(3, "Analysis Test")) << ScreenText(ReadScreen());
    Keys("CC");
    ASSERT_TRUE(Shows(3, "CPU Test")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(2, "Serial?")) << ScreenText(ReadScreen());
    Keys("C");
    ASSERT_TRUE(Shows(3, "Test")) << ScreenText(ReadScreen());
    Keys("E");
    ASSERT_TRUE(Shows(2, "attach terminal")) << ScreenText(ReadScreen());
    Keys("E");  // the terminal is "attached": the prompt goes out, nothing comes back
    // A minute on the controller's clock.
    EXPECT_TRUE(Shows(3, "Failed", 3000 + 60000 / kClockScale * 2)) << ScreenText(ReadScreen());
    Keys("E");
    EXPECT_TRUE(WaitForScreen([](const Screen& s) {
        return s[2].rfind("Serial?", 0) == 0 && s[3].rfind("Next", 0) == 0;
    })) << ScreenText(ReadScreen());
    Keys("EEE");
    EXPECT_TRUE(Shows(2, "Quality Test?")) << ScreenText(ReadScreen());
    Keys("AX");
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The CPU test's Ethernet step pings the default remote host through the board's command: the
// simulated network answers it (the step passes), stays silent (it fails with the loss), or
// is not there at all (no loss reported: no connection).
struct SPingCase {
    const char* name;
    const char* scenario;
    const char* result;
};

class QualityPing : public QualityCpu, public ::testing::WithParamInterface<SPingCase> {};

TEST_P(QualityPing, TheEthernetStepReportsThePacketLoss) {
    const SPingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.scenario));
    Keys("E");
    ASSERT_TRUE(Shows(2, "Ethernet?")) << ScreenText(ReadScreen());
    Keys("CC");
    ASSERT_TRUE(Shows(3, "Test")) << ScreenText(ReadScreen());
    Keys("E");
    EXPECT_TRUE(WaitForScreen([&](const Screen& s) {
        return s[2].rfind("IP: 192.168.77.100", 0) == 0 &&
               s[3] == std::string(c.result) + std::string(20 - std::strlen(c.result), ' ');
    })) << ScreenText(ReadScreen());
    EXPECT_NE(ReadFile(Path("/var/log/qvx_commands.log")).find("ping -c 4 192.168.77.100\n"),
              std::string::npos);
    Keys("E");  // back at the question, on "Test" still
    EXPECT_TRUE(WaitForScreen([](const Screen& s) {
        return s[2].rfind("Ethernet?", 0) == 0 && s[3].rfind("Test", 0) == 0;
    })) << ScreenText(ReadScreen());
    Keys("CCEE");
    EXPECT_TRUE(Shows(2, "Quality Test?")) << ScreenText(ReadScreen());
    Keys("AX");
    EXPECT_TRUE(WaitForScreen(ShowsOperatorScreen)) << ScreenText(ReadScreen());
}

INSTANTIATE_TEST_SUITE_P(
    Networks, QualityPing,
    ::testing::Values(SPingCase{"HostAnswers", "serial K1\n", "Passed"},
                      SPingCase{"NetworkDown", "serial K1\nnetwork down\n", "Failed: 100% loss"},
                      SPingCase{"Unplugged", "serial K1\nnetwork unplugged\n",
                                "Connection failed!"}),
    [](const ::testing::TestParamInfo<SPingCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace e2e
