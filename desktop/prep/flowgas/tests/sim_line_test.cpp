// Three simulated units on one line, over a pseudo-terminal (the serial path, termios and all)
// and over TCP: each unit's status, a run started on one while the others are polled, and a
// unit that stops answering.
#include <gtest/gtest.h>

#include <memory>

#include "desktop/prep/flowgas/tests/flowgas_test_support.h"

namespace {

// Each parameterised test runs once per transport: SetUp builds the matching line, and everything
// after that goes through CSimpleCom, so the same expectations must hold for both. In each 100 ms
// step the pump carries bytes between the line and the simulator before the timers tick. Channel
// reports land in the sink with the unit's index, and the tests compare them with the simulator's
// own command counts.
enum class ETransport { kPty, kTcp };

class SimLineTest : public CClockFixture, public ::testing::WithParamInterface<ETransport> {
protected:
    void SetUp() override {
        for (int u = 0; u < 3; ++u) m_units.AddUnit(u, std::to_string(100 + u));
        std::string error;
        if (GetParam() == ETransport::kPty) {
            std::string slave;
            ASSERT_TRUE(m_server.OpenPty(slave, error)) << error;
            // Set before the line is built, and captures the path by value because the local
            // string ends with this block.
            CSimpleComRS232::SetDeviceResolver(
                [slave](int com) { return com == 3 ? slave : std::string("/nonexistent/tty"); });
            m_line = std::make_unique<CSimpleComRS232>(3);
        } else {
            // Port 0 lets the system choose a free port, which is read back below.
            ASSERT_TRUE(m_server.OpenTcp(0, error)) << error;
            m_line = std::make_unique<CSimpleComTCP>(7, CStr(u"127.0.0.1"), m_server.Port());
        }
        ASSERT_EQ(m_line->GetState(), CSimpleCom::kIdle);
        for (int u = 0; u < 3; ++u) {
            m_channels.push_back(std::make_unique<CBrennixCom>(m_line.get(), u));
            // The owner is attached first so that the identification report reaches the sink.
            m_channels.back()->SetOwner(&m_sinks[static_cast<size_t>(u)]);
            m_channels.back()->StartIdentification();
        }
    }
    // Channels hold a raw pointer to the line, so they go first. The resolver is static and would
    // otherwise carry over into later tests.
    void TearDown() override {
        m_channels.clear();
        m_line.reset();
        CSimpleComRS232::SetDeviceResolver(nullptr);
    }
    void Step(uint32_t ms) override {
        // Pumping comes before the tick; in reverse, a time-out could expire while its reply was
        // still undelivered.
        m_pump.Step(m_line.get());
        CClockFixture::Step(ms);
    }

    // Declaration order matters: the server refers to the units and the pump to the server.
    qvx::sim::CFlowGasLine m_units;
    qvx::sim::CFlowGasServer m_server{m_units};
    CSimPump m_pump{m_server, m_clock};
    std::unique_ptr<CSimpleCom> m_line;
    std::array<CRecordingSink, 3> m_sinks;
    std::vector<std::unique_ptr<CBrennixCom>> m_channels;
};

TEST_P(SimLineTest, ThreeUnitsAreIdentifiedAndPolledARunGoesOnOneAndASilentUnitIsGivenUp) {
    Run(10000);
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(m_channels[static_cast<size_t>(u)]->GetIdentState(),
                  CSimpleComChannel::kIdentified);
        ASSERT_FALSE(m_sinks[static_cast<size_t>(u)].events.empty());
        EXPECT_EQ(m_sinks[static_cast<size_t>(u)].events[0],
                  "identified 1.20|947 FlowPrep|" + std::to_string(100 + u));
        EXPECT_GE(m_sinks[static_cast<size_t>(u)].statusCount, 2) << u;
    }
    // A two-step program on port 4 of unit 1: 100 C at 20 C/min for 1 minute, then 120 C:
    // about four minutes of ramp, a minute of soak, the second step, the cool-down.
    ASSERT_TRUE(m_channels[1]->SendProgram(4, {{100, 20, 1}, {120, 20, 1}}));
    const int polls0 = m_sinks[0].statusCount;
    // Eight minutes: about four of ramp, one of soak, one to climb 20 C at 20 C/min and one more
    // of soak make seven, leaving about one for the cool-down.
    Run(480000);
    const auto* port = &m_units.Unit(1)->Port(4);
    EXPECT_EQ(m_units.Unit(1)->CommandCount("DEG4"), 1);
    EXPECT_EQ(port->program.size(), 2u);
    auto& events = m_sinks[1].events;
    EXPECT_NE(std::find(events.begin(), events.end(), "ramp 4 0"), events.end());
    // Matches by prefix, since the minutes after port and step vary.
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const std::string& e) { return e.rfind("soak 4 0", 0) == 0; }),
              events.end());
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const std::string& e) { return e.rfind("msgS 4 0", 0) == 0; }),
              events.end());
    // The other units were polled all the while.
    EXPECT_GE(m_sinks[0].statusCount - polls0, 20);
    // Unit 2 stops answering: after three time-outs it is given up; units 0 and 1 go on.
    m_units.Faults(2).silent = true;
    // Three time-outs of 10,000 ms take 30 seconds; the rest covers waiting for turns.
    Run(40000);
    EXPECT_EQ(m_sinks[2].events.back(), "lost");
    EXPECT_EQ(m_channels[2]->GetIdentState(), CSimpleComChannel::kNotIdentified);
    const int polls1 = m_sinks[1].statusCount;
    const int asked2 = m_units.Unit(2)->CommandCount("STT");
    Run(10000);
    EXPECT_GE(m_sinks[1].statusCount - polls1, 5);
    EXPECT_EQ(m_units.Unit(2)->CommandCount("STT"), asked2);  // no longer polled
}

TEST_P(SimLineTest, ReplySplitAcrossReadsIsJoinedAndGarbledRepliesChangeNothing) {
    // The faults start only after identification has had time to finish.
    Run(5000);
    m_units.Faults(0).split = true;
    m_units.Faults(1).garbled = true;
    const int split0 = m_sinks[0].statusCount;
    const int garbled1 = m_sinks[1].statusCount;
    // Drops the good readings from before the fault, so any later entry must come from a garbled
    // reply.
    m_sinks[1].readings.clear();
    Run(20000);
    EXPECT_GE(m_sinks[0].statusCount - split0, 3);
    EXPECT_EQ(m_sinks[1].statusCount, garbled1);
    EXPECT_TRUE(m_sinks[1].readings.empty());
    EXPECT_GE(m_sinks[2].statusCount, 5);
}

INSTANTIATE_TEST_SUITE_P(Transports, SimLineTest,
                         ::testing::Values(ETransport::kPty, ETransport::kTcp),
                         [](const auto& info) {
                             return info.param == ETransport::kPty ? std::string("Pty")
                                                                   : std::string("Tcp");
                         });

TEST(SimpleComRS232, PortThatCannotBeOpenedIsState6) {
    CSimpleComRS232::SetDeviceResolver([](int) { return std::string("/nonexistent/ttyS9"); });
    CSimpleComRS232 line(4);
    EXPECT_EQ(line.GetState(), CSimpleCom::kOpenFailed);
    // The null device opens but is not a terminal, so configuring it fails, giving a different
    // state from a failed open.
    CSimpleComRS232::SetDeviceResolver([](int) { return std::string("/dev/null"); });
    CSimpleComRS232 notATerminal(4);
    EXPECT_EQ(notATerminal.GetState(), CSimpleCom::kConfigureFailed);
    CSimpleComRS232::SetDeviceResolver(nullptr);
}

}  // namespace
