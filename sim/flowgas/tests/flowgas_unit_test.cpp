/*
 * Checks the unit model alone, then the line with its framing and faults. Times are passed in as
 * plain numbers, so no test has to wait.
 */
#include <gtest/gtest.h>

#include "sim/flowgas/flowgas_line.h"

using qvx::sim::CFlowGasLine;
using qvx::sim::CFlowGasUnit;

namespace {

std::string Ask(CFlowGasUnit& unit, const std::string& command, double now) {
    std::string reply;
    EXPECT_TRUE(unit.Handle(command, now, reply)) << command;
    return reply;
}

}  // namespace

// One step of 100 C at 10 C/min for 2 minutes from 25 C: 7.5 minutes of ramp, then the soak,
// then message 'S' for step 0 and the cool-down to idle with message 'F'.
TEST(FlowGasUnit, RunsAProgramThroughRampSoakAndCoolDown) {
    CFlowGasUnit unit;
    std::string reply;
    EXPECT_FALSE(unit.Handle("DEG01100 10 2 ", 0, reply));
    EXPECT_EQ(Ask(unit, "STT", 60).substr(0, 14), "35 100OD0RM0:2");
    // The ramp ends exactly here; without this call the soak would start at the next one, at 510
    // s, and show 0 minutes there.
    unit.Advance(450);
    EXPECT_EQ(Ask(unit, "STT", 510).substr(0, 15), "100 100OD0S1M0:");
    unit.Advance(570);  // the soak of 2 minutes is over
    const std::string status = Ask(unit, "STT", 571);
    EXPECT_EQ(status.substr(0, status.find(':')), "100 0OCMS0 9");
    EXPECT_FALSE(unit.Handle("CLR0", 572, reply));
    // With 'S' cleared, this call posts 'F'. Three seconds of cooling at 20 C/min have taken off 1
    // degree, and the closing "2" already belongs to port 1.
    EXPECT_EQ(Ask(unit, "STT", 573).substr(0, 11), "99 0OCMF9:2");
    EXPECT_FALSE(unit.Handle("CLR0", 574, reply));
    unit.Advance(800);
    EXPECT_EQ(Ask(unit, "STT", 801).substr(0, 9), "25 0CIM0:");
}

TEST(FlowGasUnit, AnswersIdentificationAndAsksForExeWhenToldTo) {
    CFlowGasUnit unit("123456");
    unit.needsExe = true;
    EXPECT_EQ(Ask(unit, "GSN", 0), "123456");
    EXPECT_EQ(Ask(unit, "QRY", 0), "A=1.20:B=");
    std::string reply;
    EXPECT_FALSE(unit.Handle("EXE", 0, reply));
    EXPECT_EQ(Ask(unit, "QRY", 0), "A=1.20:B=947 FlowPrep");
}

TEST(FlowGasLine, FramesCommandsToTheirUnitsAndAppliesFaults) {
    CFlowGasLine line;
    line.AddUnit(2, "22");
    line.AddUnit(5, "55");
    line.Faults(5).split = true;
    const std::string in = ";2GSN;;5GSN;;7GSN;";
    line.Feed(in.data(), in.size(), 10);
    // Unit 7 is not fitted and adds nothing; unit 5 has given the first half of its split reply.
    EXPECT_EQ(line.TakeOutput(10), "222;55");
    EXPECT_EQ(line.TakeOutput(10.5), "");
    EXPECT_EQ(line.TakeOutput(10 + CFlowGasLine::kSplitGapSec), "5;");
    line.Faults(5) = {};
    line.Faults(5).silent = true;
    line.Feed(";5GSN;", 6, 11);
    EXPECT_EQ(line.TakeOutput(20), "");
    // The frames for the missing unit 7 and for the silenced unit 5 count as well.
    EXPECT_EQ(line.FramesSeen(), 4u);
}
