// The interconnect device and the external gauges.
#include "sim/devices.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "sim/tests/sim_test_util.h"

namespace qvx::sim::test {
namespace {

TEST(Interconnect, ResetsTheFirstModuleAndAnswersOnceTheResetIsDone) {
    CBench b;
    CInterconnectDevice device(b.board);
    EXPECT_EQ(device.Receive("1", 0.0), "1");
    EXPECT_TRUE(b.board.InLoader());
    EXPECT_EQ(device.Receive("2", 0.0), "2");
    EXPECT_FALSE(b.board.InLoader());
    EXPECT_EQ(device.Receive("3", 0.0), "");
    // The x and the 9 bring no reply either; the two 3s sent account for the buzzer count of 2.
    EXPECT_EQ(device.Receive("3x9", 0.0), "");
    EXPECT_EQ(device.BuzzerCount(), 2);
}

TEST(Interconnect, ResetLeavesTheHardwareInItsSafeState) {
    CBench b;
    CInterconnectDevice device(b.board);
    b.Valves({0, 3, 4});
    b.Send(std::string("0STL\x01;"));
    // The valves and the LED were switched on just before, so the checks below see what the reset
    // undid.
    device.Receive("2", 0.0);
    EXPECT_FALSE(b.board.Model().ValveOpen(0));
    EXPECT_EQ(b.board.Led(), 0);
}

TEST(Gauges, PressureAndVacuumRequestsAreAnsweredInTheGaugesForms) {
    CBench b;
    CGauges gauges(b.board);
    std::string reply = gauges.Receive("*0100P3\n", 0.0);
    // Must stop the test on a mismatch, because the number is read from offset 5, right after this
    // prefix.
    ASSERT_EQ(reply.compare(0, 5, "*0001"), 0) << reply;
    EXPECT_EQ(reply.back(), '\n');
    EXPECT_NEAR(std::atof(reply.c_str() + 5), 760.0, 0.01);  // the sample port's air

    // Puts a known low pressure in the manifold for the vacuum gauge to report.
    b.board.Model().SetGas(kManifold, 0.0025, 1.0);
    reply = gauges.Receive("#01RD\r", 0.0);
    ASSERT_EQ(reply.compare(0, 4, "*01 "), 0) << reply;
    EXPECT_EQ(reply.back(), '\r');
    EXPECT_NEAR(std::atof(reply.c_str() + 4), 0.0025, 1e-6);
}

TEST(Gauges, OtherTrafficAndAbsentGaugesGetNoAnswer) {
    CBench b;
    CGauges gauges(b.board);
    EXPECT_EQ(gauges.Receive("report line\r\n*0100P4\n", 0.0), "");
    gauges.SetPresent(false, false);
    // Both requests get answers in the test above, so the silence here comes from SetPresent.
    EXPECT_EQ(gauges.Receive("*0100P3\n#01RD\r", 0.0), "");
}

TEST(SerialTerminal, TypesWhatThePromptAsksForAndNothingElse) {
    CSerialTerminal terminal;
    EXPECT_EQ(terminal.Receive("report line\r\n*0100P3\n"), "");
    // The prompt may come in parts, as a port delivers it.
    EXPECT_EQ(terminal.Receive("Enter the characters 9Fd~[! and th"), "");
    // The prompt was cut inside "then", so the terminal has to keep the first part between calls.
    // It types what stands between "characters " and " and then", ended by a carriage return.
    EXPECT_EQ(terminal.Receive("en press Enter\r\n"), "9Fd~[!\r");
    // Nothing stands between the two spaces, so the carriage return is typed alone.
    EXPECT_EQ(terminal.Receive("Enter the characters  and then press Enter\n"), "\r");
    // Unplugged, nobody types.
    terminal.SetAttached(false);
    EXPECT_EQ(terminal.Receive("Enter the characters 9Fd~[! and then press Enter\r\n"), "");
}

}  // namespace
}  // namespace qvx::sim::test
