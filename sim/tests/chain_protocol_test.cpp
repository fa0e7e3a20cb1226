// The module's chain protocol as the controller speaks it: every get and set command, the
// replies' exact form, and the malformed lines a module ignores.
#include <gtest/gtest.h>

#include "sim/tests/sim_test_util.h"

namespace qvx::sim::test {
namespace {

TEST(ChainProtocol, GetCommandsAnswerInTheirExactFormOnAFreshModule) {
    struct Case {
        const char* line;
        const char* reply;
    };
    const Case cases[] = {
        {"0QRY;", "0QRY6573,1.0;"},
        {"0GSN;", "0GSNS001;"},
        {"0GTS;", "0GTSI;"},
        {"0GTL;", "0GTL;"},
        // Po tube (16), normal elevator (12), elevator at the bottom (11), nothing open.
        {"0GTH;", "0GTH11800;"},
        {"0GSV;", "0GSV0;"},
        {"0GTT;", "0GTT0000;"},
        {"0GTB;", "0GTB8340;"},
        {"0GCD;",
         "0GCD3200000,0,32.5,32.5,0,887000,0,0.0001252,0,887000,0,0.0001252,0,9469000,0,50,760,"
         "132.2,-4700,132.2,-4700,0,33600,0;"},
        {"0GRF;", "0GRF3200000,0,887000,0,887000,0,9469000,0;"},
    };
    CBench b;
    for (const auto& c : cases) EXPECT_EQ(b.Send(c.line), c.reply) << c.line;
}

TEST(ChainProtocol, ReadingsAreSixHexDigitsOfTheTransducerCounts) {
    CBench b;
    for (const char* cmd : {"GTP", "GTO", "GTD", "GRP", "GRT"}) {
        std::string reply = b.Send(std::string("0") + cmd + ";");
        ASSERT_EQ(reply.size(), 11u) << reply;
        EXPECT_EQ(reply.substr(0, 4), std::string("0") + cmd);
        EXPECT_EQ(reply.find_first_not_of("0123456789ABCDEF", 4), 10u) << reply;
        EXPECT_EQ(reply.back(), ';');
    }
    // The sample port holds air at 760 mmHg and the reservoirs are equal: the controller's
    // conversions give those values back.
    EXPECT_NEAR(b.Sample(), 760.0, 0.05);
    EXPECT_NEAR(b.Quantity(), 0.0, 0.001);
    EXPECT_NEAR((b.GetHex("GRT") - 3372700.0) * 9.574e-5, 25.0, 0.01);
}

TEST(ChainProtocol, SetCommandsChangeWhatTheGetsReport) {
    CBench b;
    b.Send("0STH1A2B3;");
    // Valve bits and servo bits as sent; bit 9 (lower) reports no motion since the elevator is
    // already down; bits 11, 12 and 16 are the module's own.
    EXPECT_EQ(b.Get("GTH"), "1B8B3");
    EXPECT_TRUE(b.board.Model().ValveOpen(0));   // bit 5
    EXPECT_FALSE(b.board.Model().ValveOpen(1));  // bit 6
    EXPECT_TRUE(b.board.Model().ValveOpen(7));   // bit 4
    b.Send("0SSV3;");
    EXPECT_EQ(b.Get("GSV"), "3");
    b.Send("0STT0ABC;");
    EXPECT_EQ(b.Get("GTT"), "0ABC");
    b.Send("0STB8000;");
    EXPECT_EQ(b.Get("GTB"), "8000");
    b.Send(std::string("0STL\x02;"));
    EXPECT_EQ(b.Send("0GTL;"), std::string("0GTL\x02;"));
    b.Send("0STL;");
    EXPECT_EQ(b.Send("0GTL;"), "0GTL;");
    b.Send("0SSNAB12;");
    EXPECT_EQ(b.Get("GSN"), "AB12");
    b.Send(
        "0SCD3200100,1700000000,31.5,30.25,1700000001,887100,2,0.000125,3,887200,4,0.0001251,"
        "5,9469100,6,49.5,759.5,130.5,-4650,131,-4800,7,33700,8;");
    EXPECT_EQ(b.Get("GCD"),
              "3200100,1700000000,31.5,30.25,1700000001,887100,2,0.000125,3,887200,4,0.0001251,5,"
              "9469100,6,49.5,759.5,130.5,-4650,131,-4800,7,33700,8");
    b.Send("0SRF1,2,3,4,5,6,7,8;");
    EXPECT_EQ(b.Get("GRF"), "1,2,3,4,5,6,7,8");
    b.Send("0AVG1;");
    EXPECT_TRUE(b.board.Averaging());
    b.Send("0AVG0;");
    EXPECT_FALSE(b.board.Averaging());
}

TEST(ChainProtocol, MalformedLinesAreIgnoredWithoutReplyOrChange) {
    const char* lines[] = {
        "0STH1A2B;",   // four digits where five belong
        "0STHXYZ12;",  // not hex
        "0STT12345;",  // five digits where four belong
        "0SSV12;",     // two digits where one belongs
        "0SCD1,2,3;",  // too few calibration values
        "0SCD3200000,0,32.5,32.5,0,887000,0,0.0001252,0,887000,0,x,0,9469000,0,50,760,132.2,"
        "-4700,132.2,-4700,0,33600,0;",  // a value that is no number
        "0SRF1,2,3,4,5,6,7;",            // seven reference values
        // Integers beyond a long and beyond the record's 32 bits.
        "0SCD99999999999999999999,0,32.5,32.5,0,887000,0,0.0001252,0,887000,0,0.0001252,0,"
        "9469000,0,50,760,132.2,-4700,132.2,-4700,0,33600,0;",
        "0SCD3200000,0,32.5,32.5,0,887000,0,0.0001252,0,887000,0,0.0001252,0,9469000,0,50,760,"
        "132.2,-4700,132.2,-4700,0,-9999999999999999999999,0;",
        "0SCD3200000,0,32.5,32.5,0,887000,0,0.0001252,0,887000,0,0.0001252,0,9469000,0,50,760,"
        "132.2,-4700,132.2,-4700,0,2147483648,0;",
        "0SRF1,2,3,4,5,6,7,99999999999999999999;", "0SRF1,2,3,-2147483649,5,6,7,8;",
        "0DOP00020,1,abc,00000;",  // duration not a number
        "0STL\x05;",               // no such LED state
        "0SSN;",                   // no serial number
    };
    CBench b;
    const std::string word = b.Get("GTH");
    const std::string calibration = b.Get("GCD");
    for (const char* line : lines) {
        EXPECT_EQ(b.Send(line), "") << line;
        EXPECT_EQ(b.Get("GTH"), word) << line;
        EXPECT_EQ(b.Get("GCD"), calibration) << line;
        EXPECT_EQ(b.Get("GTT"), "0000") << line;
        EXPECT_EQ(b.Get("GSV"), "0") << line;
        EXPECT_EQ(b.Get("GSN"), "S001") << line;
        EXPECT_EQ(b.Get("GRF"), "3200000,0,887000,0,887000,0,9469000,0") << line;
        EXPECT_EQ(b.Get("GTS"), "I") << line;
        EXPECT_EQ(b.Send("0GTL;"), "0GTL;") << line;
    }
}

TEST(ChainProtocol, LinesThatAreNoGetCommandOfThisModuleGetNoReply) {
    CBench b;
    for (const char* line : {"0GTP1;", "0XYZ;", "0qry;", "1QRY;", "5GTS;", "QRY;", "0QR;", ";"})
        EXPECT_EQ(b.Send(line), "") << line;
    // Garbage before a line is cut off by a carriage return, as after a boot-loader dialogue.
    EXPECT_EQ(b.Send("RWFB15\r0QRY;"), "0QRY6573,1.0;");
}

TEST(ChainProtocol, RepliesComeOnlyWhenTheTerminatorArrives) {
    CBench b;
    EXPECT_EQ(b.Send("0GT"), "");
    EXPECT_EQ(b.Send("S"), "");
    EXPECT_EQ(b.Send(";0GSN;"), "0GTSI;0GSNS001;");
}

TEST(ChainProtocol, OperationRunsForItsDurationThenAppliesTheSecondWord) {
    CBench b;
    b.Send("0DOP00020,1,40,00000;");  // vacuum valve (bit 5) for 40 ms
    EXPECT_EQ(b.Get("GTS"), "A");
    EXPECT_TRUE(b.board.Model().ValveOpen(0));
    b.Wait(0.039);
    EXPECT_EQ(b.Get("GTS"), "A");
    b.Wait(0.002);
    EXPECT_EQ(b.Get("GTS"), "I");
    EXPECT_FALSE(b.board.Model().ValveOpen(0));
    EXPECT_EQ(b.Get("GTH"), "11800");
}

TEST(ChainProtocol, CancelEndsTheOperationAtOnce) {
    CBench b;
    b.Send("0DOP00040,1,5000,00020;");
    EXPECT_TRUE(b.board.Model().ValveOpen(1));
    b.Wait(1.0);
    b.Send("0CAN;");
    EXPECT_EQ(b.Get("GTS"), "I");
    EXPECT_FALSE(b.board.Model().ValveOpen(1));
    EXPECT_TRUE(b.board.Model().ValveOpen(0));
}

TEST(ChainProtocol, DownwardPassThroughLastsUntilTheChainIsReset) {
    CBench b;
    b.Send("0RST;");
    b.Send("0DWN;");
    EXPECT_TRUE(b.board.PassingThrough());
    // Everything now goes to position 1, where no module answers.
    EXPECT_EQ(b.Send("\r"), "");
    EXPECT_EQ(b.Send("E"), "");
    EXPECT_EQ(b.Send("0QRY;"), "");
    b.Send("&");
    EXPECT_FALSE(b.board.PassingThrough());
    EXPECT_EQ(b.Send("0QRY;"), "0QRY6573,1.0;");
    b.Send("0EXE;");
    EXPECT_EQ(b.Send("0GTS;"), "0GTSI;");
}

TEST(ChainProtocol, OldCalibrationLayoutIsAnsweredUntilANewRecordArrives) {
    SScenario s;
    s.oldCalibrationFormat = true;
    CBench b(s);
    EXPECT_EQ(b.Get("GCD"),
              "3200000,0,32.5,0,887000,0,0.0001252,0,887000,0,0.0001252,0,9469000,0,50,760,132.2,"
              "-4700,132.2,-4700,0,33600,0");
    b.Send(
        "0SCD3200000,0,32.5,32.5,0,887000,0,0.0001252,0,887000,0,0.0001252,0,9469000,0,50,760,"
        "132.2,-4700,132.2,-4700,0,33600,0;");
    EXPECT_EQ(b.Get("GCD"),
              "3200000,0,32.5,32.5,0,887000,0,0.0001252,0,887000,0,0.0001252,0,9469000,0,50,760,"
              "132.2,-4700,132.2,-4700,0,33600,0");
}

TEST(ChainProtocol, OtherApplicationVersionIsReportedAsIs) {
    SScenario s;
    s.firmware = "6573,2.0";
    CBench b(s);
    EXPECT_EQ(b.Send("0QRY;"), "0QRY6573,2.0;");
}

TEST(ChainProtocol, ModuleWithoutApplicationOrSilencedAnswersNothing) {
    SScenario none;
    none.firmware = "";
    CBench empty(none);
    EXPECT_EQ(empty.Send("0QRY;"), "");

    SScenario silent;
    silent.silentAfterS = 10.0;
    CBench b(silent);
    EXPECT_EQ(b.Send("0GTS;"), "0GTSI;");
    b.Wait(10.0);
    EXPECT_EQ(b.Send("0GTS;"), "");
    EXPECT_EQ(b.Send("0QRY;"), "");
}

}  // namespace
}  // namespace qvx::sim::test

namespace qvx::sim::test {
namespace {

TEST(Control, FaultsCanBeSwitchedWhileRunning) {
    CBench b;
    std::string error;
    b.Wait(5.0);
    EXPECT_TRUE(b.board.Control("transducer_fault sample over", b.now, error)) << error;
    EXPECT_EQ(b.Get("GTP"), "FFFFFF");
    EXPECT_TRUE(b.board.Control("silent_after 0", b.now, error)) << error;
    EXPECT_EQ(b.Send("0GTS;"), "");
    EXPECT_TRUE(b.board.Control("clear_faults", b.now, error));
    EXPECT_EQ(b.Send("0GTS;"), "0GTSI;");
    EXPECT_NE(b.Get("GTP"), "FFFFFF");
    EXPECT_TRUE(b.board.Control("stuck_valve 0 open", b.now, error));
    EXPECT_TRUE(b.board.Model().ValveOpen(0));
    b.Valves({});
    EXPECT_TRUE(b.board.Model().ValveOpen(0));
}

TEST(Control, OtherKeysAndBadValuesAreRefused) {
    CBench b;
    std::string error;
    EXPECT_FALSE(b.board.Control("bet_area 10", b.now, error));
    EXPECT_EQ(error, "not a fault or control key: \"bet_area\"");
    EXPECT_FALSE(b.board.Control("leak lots", b.now, error));
    EXPECT_FALSE(b.board.Control("sample_tube sideways", b.now, error));
    EXPECT_FALSE(b.board.Control("dewar half", b.now, error));
    EXPECT_FALSE(b.board.Control("gas_supply argon open", b.now, error));
    EXPECT_FALSE(b.board.Control("gas_supply helium ajar", b.now, error));
    EXPECT_FALSE(b.board.Control("gas_supply helium closed now", b.now, error));
    EXPECT_TRUE(b.board.Model().SupplyOpen(2));
    EXPECT_DOUBLE_EQ(b.board.Model().Scenario().leakCm3StpPerMin, 0.0);
}

// A supply shut off at its valve leaves a line that the vacuum empties through the inlet valve;
// opening it again brings the supply pressure back.
TEST(Control, ShuttingOffASupplyLetsItsLineBeEvacuated) {
    CBench b;
    std::string error;
    ASSERT_TRUE(b.board.Control("gas_supply adsorptive closed", b.now, error)) << error;
    b.Valves({1, 0, 6});
    b.Wait(120);
    b.Valves({1, 6});
    b.Wait(30);
    EXPECT_LT(b.Sample(), 0.1);
    ASSERT_TRUE(b.board.Control("gas_supply adsorptive open", b.now, error)) << error;
    b.Wait(10);
    EXPECT_GT(b.Sample(), 1500.0);
}

// An empty dewar raised around the tubes leaves them at room temperature: the air in the Po
// tube keeps its pressure, where a filled one cools it.
TEST(Control, AnEmptyDewarDoesNotCool) {
    for (bool filled : {true, false}) {
        CBench b;
        std::string error;
        ASSERT_TRUE(b.board.Control(filled ? "dewar filled" : "dewar empty", b.now, error));
        double before = b.Po();
        ASSERT_GT(b.RaiseDewar(), 0.0);
        b.Wait(10);
        if (filled)
            EXPECT_LT(b.Po(), 0.6 * before);
        else
            EXPECT_NEAR(b.Po(), before, 0.5);
    }
}

TEST(Control, TakingTheSampleTubeOffLetsRoomAirIn) {
    CBench b;
    b.EvacuateAll(10);
    std::string error;
    EXPECT_TRUE(b.board.Control("sample_tube off", b.now, error));
    b.Wait(5.0);
    EXPECT_NEAR(b.Sample(), 760.0, 1.0);
}

}  // namespace
}  // namespace qvx::sim::test

namespace qvx::sim::test {
namespace {

TEST(ChainProtocol, ModuleWithoutPoTubeReportsItAndAZeroPoPort) {
    SScenario s;
    s.poTube = false;
    s.tallElevator = true;
    CBench b(s);
    // No Po tube (16 clear), tall elevator (12 clear), elevator down (11).
    EXPECT_EQ(b.Get("GTH"), "00800");
    EXPECT_NEAR(b.Po(), 0.0, 0.01);
}

}  // namespace
}  // namespace qvx::sim::test
