// Scenario files: the keys a tester writes, and clear errors for the ones that are wrong.
#include "sim/scenario.h"

#include <gtest/gtest.h>

#include "qvx_source_dir.h"

namespace qvx::sim {
namespace {

// Runs scenario text through ParseScenario, and files through LoadScenarioFile, and checks the
// resulting SScenario or the error message. Accepted text changes the scenario passed in; rejected
// text must return false with a message naming the line. The tests cover a broad set of keys, then
// malformed values, a file that cannot be opened and the example files.
TEST(Scenario, KeysSetSampleInstrumentAndFaults) {
    SScenario s;
    std::string error;
    ASSERT_TRUE(
        ParseScenario("# a mesoporous silica\n"
                      "sample_mass 0.25\n"
                      "bet_area 350   # m2/g\n"
                      "sample_density 2.5\n"
                      "mesopore_volume 0.8\n"
                      "po_tube no\n"
                      "tall_elevator yes\n"
                      "dewar_filled no\n"
                      "serial AB12\n"
                      "firmware 6573,0.9\n"
                      "leak 0.2\n"
                      "stuck_valve 3 open\n"
                      "transducer_fault po under\n"
                      "silent_after 120\n"
                      "seed 4294967296\n"
                      "serial_terminal no\n"
                      "network down\n"
                      "usb_stick no\n"
                      "dead_key 7A\n"
                      "dead_cell 4 20\n",
                      s, error))
        << error;
    EXPECT_DOUBLE_EQ(s.sampleMassG, 0.25);
    EXPECT_DOUBLE_EQ(s.betAreaM2PerG, 350.0);
    // The sample takes its own volume from the tube: its mass over its density, unless the
    // scenario states the volume.
    EXPECT_DOUBLE_EQ(SampleVolumeCm3(s), 0.1);
    // Parsing into the same scenario again changes just the key given, so the checks below still
    // see the values of the first text. The stated 0.4 now takes the place of 0.25 / 2.5 = 0.1.
    ASSERT_TRUE(ParseScenario("sample_skeletal_volume 0.4\n", s, error)) << error;
    EXPECT_DOUBLE_EQ(SampleVolumeCm3(s), 0.4);
    EXPECT_DOUBLE_EQ(s.mesoporeVolumeCm3PerG, 0.8);
    EXPECT_FALSE(s.poTube);
    EXPECT_TRUE(s.tallElevator);
    EXPECT_FALSE(s.dewarFilled);
    EXPECT_EQ(s.serial, "AB12");
    EXPECT_EQ(s.firmware, "6573,0.9");
    EXPECT_DOUBLE_EQ(s.leakCm3StpPerMin, 0.2);
    EXPECT_EQ(s.stuckValve, 3);
    EXPECT_TRUE(s.stuckValveOpen);
    // One transducer_fault line sets three fields: the switch, the transducer and the direction,
    // where under means faultOverRange is false.
    EXPECT_TRUE(s.transducerFault);
    EXPECT_EQ(s.faultTransducer, ETransducer::Po);
    EXPECT_FALSE(s.faultOverRange);
    EXPECT_DOUBLE_EQ(s.silentAfterS, 120.0);
    // This is 2^32, one more than 32 bits can hold, so a seed cut to 32 bits would read 0.
    EXPECT_EQ(s.seed, 4294967296ul);
    EXPECT_FALSE(s.serialTerminal);
    EXPECT_EQ(s.network, ENetwork::Down);
    EXPECT_FALSE(s.usbStick);
    EXPECT_EQ(s.deadKeys, "7A");
    EXPECT_EQ(s.deadCellRow, 3);  // counted from 1 in the text, as the display counts
    EXPECT_EQ(s.deadCellColumn, 19);
}

TEST(Scenario, BadLinesNameTheLineAndLeaveTheScenarioUntouched) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Several cases sit just outside a limit: 18446744073709551616 is 2^64, one above the largest
    // seed, and row 5 and column 0 are one step beyond a display counted from 1. Messages are
    // compared whole, so rewording one in the parser means changing it here too.
    const Case cases[] = {
        {"bet_area 100\nbet_aera 100\n", "line 2: unknown key \"bet_aera\""},
        {"sample_mass -1\n", "line 1: sample_mass value below the allowed minimum"},
        {"sample_mass heavy\n", "line 1: sample_mass expects one number"},
        {"stuck_valve 12 open\n", "line 1: stuck_valve expects a valve 0-9 and open or closed"},
        {"po_tube maybe\n", "line 1: po_tube expects yes or no"},
        {"seed 1e30\n", "line 1: seed expects a whole number from 0 to 2^64 - 1"},
        {"seed 18446744073709551616\n", "line 1: seed expects a whole number from 0 to 2^64 - 1"},
        {"seed 2.5\n", "line 1: seed expects a whole number from 0 to 2^64 - 1"},
        {"seed -1\n", "line 1: seed expects a whole number from 0 to 2^64 - 1"},
        {"dead_key 7q\n",
         "line 1: dead_key expects one word of keypad characters "
         "(0123456789.ACESX)"},
        {"dead_cell 5 1\n", "line 1: dead_cell expects a row 1-4 and a column 1-20"},
        {"dead_cell 1 0\n", "line 1: dead_cell expects a row 1-4 and a column 1-20"},
        {"network sideways\n", "line 1: network expects up, down or unplugged"},
        {"transducer_fault sample sideways\n",
         "line 1: transducer_fault expects sample|po|portdiff|resdiff|temperature and over or "
         "under"},
    };
    for (const auto& c : cases) {
        SScenario s;
        std::string error;
        EXPECT_FALSE(ParseScenario(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_DOUBLE_EQ(s.betAreaM2PerG, SScenario().betAreaM2PerG);
    }
}

TEST(Scenario, MissingFileIsAnError) {
    SScenario s;
    std::string error;
    EXPECT_FALSE(LoadScenarioFile("/nonexistent/scenario.txt", s, error));
    // Just the path is looked for, so the rest of the message may change freely.
    EXPECT_NE(error.find("/nonexistent/scenario.txt"), std::string::npos);
}

}  // namespace
}  // namespace qvx::sim

namespace qvx::sim {
namespace {

// The example scenarios that come with the simulator stay loadable.
TEST(Scenario, ShippedExamplesLoad) {
    // The names are listed by hand, so a new example file is not checked until it is added here.
    for (const char* name :
         {"healthy", "mesoporous", "old_firmware", "faults", "tall_no_po_tube", "bath_80_4"}) {
        SScenario s;
        std::string error;
        // EXPECT instead of ASSERT lets the loop go on after a failure, so one run reports each
        // example that does not load.
        EXPECT_TRUE(LoadScenarioFile(
            std::string(QVX_SOURCE_DIR) + "/sim/scenarios/" + name + ".txt", s, error))
            << name << ": " << error;
    }
}

}  // namespace
}  // namespace qvx::sim
