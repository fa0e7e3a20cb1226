// The connected degas unit's poll against the demonstration unit, and the fan-out of the two
// status sources to their sinks.
#include "desktop/prep/halvicon/hlv_instrument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/prep/halvicon/hlv_demo_physical.h"
#include "desktop/prep/halvicon/tests/hlv_sim_support.h"
#include "linklib/tmtimer.h"

namespace {

using SFull = CComHLVManTypes::SHLVFullStatus;
using SPorts = CComHLVOpTypes::SHLVPortStatus;

// Records what reaches it, in order, as short words.
struct Log {
    // Shared by several sinks in a test, so the order of calls between sinks can be checked and
    // not just within one.
    std::vector<std::string> events;
};

// Turns each callback into a word, such as "valve7+" for an opened valve 7.
struct ManSink : CManualHLVSnk {
    explicit ManSink(Log& l) : log(l) {}
    Log& log;
    // When set, this sink is detached from inside the valve callback, while the source is still
    // going through its sinks.
    CManualHLVSnk* detachOnValve = nullptr;
    void OnValve(int v, bool open) override {
        log.events.push_back("valve" + std::to_string(v) + (open ? "+" : "-"));
        if (detachOnValve) detachOnValve->Detach();
    }
    void OnServo(const SHLVServoState& s) override {
        // The target is cut to a whole number, so 5.0 is logged as "servo5".
        log.events.push_back("servo" + std::to_string(static_cast<int>(s.target)));
    }
    void OnStartRequest(const std::vector<int>& ports) override {
        std::string t = "start";
        // Port numbers are joined without a separator, so ports 1 and 4 give "start14".
        for (int p : ports) t += std::to_string(p);
        log.events.push_back(t);
    }
    void OnUpdateEnd() override { log.events.push_back("end"); }
    void OnFullStatus(const SFull&) override { log.events.push_back("full"); }
};

// The port's text is left out of the log; only number and code are recorded.
struct OpSink : COperHLVSnk {
    explicit OpSink(Log& l) : log(l) {}
    Log& log;
    void OnPortState(int port, uint32_t code, const CStr&) override {
        log.events.push_back("port" + std::to_string(port) + "=" + std::to_string(code));
    }
    void OnCalibrationCounter(uint32_t v) override {
        log.events.push_back("cal" + std::to_string(v));
    }
    void OnUpdateEnd() override { log.events.push_back("opend"); }
};

class HLVInstrumentTest : public ::testing::Test {
protected:
    HLVInstrumentTest() {
        HLVTestApp();
        link.Init();
        Pump();
    }
    void Pump() {
        while (demo.PumpNow() > 0) {
        }
    }
    // With pump false the timers still fire but nothing crosses the link, which is how a silent
    // unit is imitated.
    void Advance(uint32_t ms, bool pump = true) {
        for (uint32_t t = 0; t < ms; t += 100) {
            clock.Advance(100);
            CTimeOneShot::Tick();
            if (pump) Pump();
        }
    }
    // The unit takes ownership of two new front ends and starts from empty status records, which
    // the first replies are then compared with.
    std::shared_ptr<CInstrumentHLV> Connect(bool isDemo) {
        return CInstrumentHLV::Create(nullptr, std::make_unique<CComHLVOpFE>(&link), SPorts(),
                                      std::make_unique<CComHLVManFE>(&link), SFull(), isDemo);
    }
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    CDemoPhysical941 demo{[] { return 1700000000u; }};
    CCommDataLink link{&demo};
};

}  // namespace

TEST_F(HLVInstrumentTest, EachPollHandsTheFullStatusOutBeforeThePortStatus) {
    auto unit = Connect(true);
    Log log;
    ManSink man(log);
    OpSink op(log);
    man.Attach(&unit->ManualSource());
    op.Attach(&unit->OperationSource());
    // Drops whatever attaching itself told the sinks, so the log holds only what the poll brings.
    log.events.clear();
    Advance(CInstrumentHLV::kPollMs);
    // The first poll finds everything new against the empty starting records.
    ASSERT_FALSE(log.events.empty());
    const auto full = std::find(log.events.begin(), log.events.end(), "full");
    const auto port = std::find(log.events.begin(), log.events.end(), "port0=0");
    ASSERT_NE(full, log.events.end());
    ASSERT_NE(port, log.events.end());
    // Both sinks write to the one log, so comparing positions gives the order between the two
    // sources.
    EXPECT_LT(full - log.events.begin(), port - log.events.begin());

    // A unit that answers at once is polled every 500 ms; unchanged ports are not announced again.
    log.events.clear();
    Advance(4 * CInstrumentHLV::kPollMs);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "full"), 4);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "port0=0"), 0);
    EXPECT_TRUE(unit->IsPolling());
}

TEST_F(HLVInstrumentTest, ARealUnitThatStopsAnsweringIsPolledNoMore) {
    auto unit = Connect(false);
    // Nothing moves on the link: the first request is never answered.
    Advance(CInstrumentHLV::kPollMs, false);
    // The first poll sent the request; the next 61 find it unanswered and are counted. Polling
    // goes on at 61 and stops with the one after.
    Advance(61 * CInstrumentHLV::kPollMs, false);
    EXPECT_EQ(unit->MissedTicks(), 61u);
    EXPECT_TRUE(unit->IsPolling());
    Advance(CInstrumentHLV::kPollMs, false);
    EXPECT_FALSE(unit->IsPolling());
    EXPECT_EQ(unit->ManualFE()->Outstanding(), 1u);  // asked once only
}

TEST_F(HLVInstrumentTest, ADemoUnitNeverCountsMissedTicks) {
    auto unit = Connect(true);
    // 70 polls are well past the point where a real unit would be given up.
    Advance(70 * CInstrumentHLV::kPollMs, false);
    EXPECT_EQ(unit->MissedTicks(), 0u);
    EXPECT_TRUE(unit->IsPolling());
}

// The fan-out goes event by event, not sink by sink: both sinks hear of a change before either
// hears of the next. Port valves come first, then the servo, valve 7 and the start request.
TEST(HLVSources, ManualChangesAreToldByCategoryThenEndThenFullStatus) {
    Log log;
    SFull before;
    CManualHLVSrc src(before);
    ManSink a(log), b(log);
    a.Attach(&src);
    b.Attach(&src);
    log.events.clear();
    SFull after = before;
    after.SetU32At(SFull::Port(2, SFull::PortValve), 1);
    after.SetU32At(4, 1);  // valve 7
    HLVSetF32At(after, SFull::kServoTarget, 5.0f);
    after.SetU32At(16, 1);  // start request
    // Port 4 is set before port 1, yet the request lists them in rising order, as "start14".
    after.SetU32At(SFull::Port(4, SFull::RequestFlag), 1);
    after.SetU32At(SFull::Port(1, SFull::RequestFlag), 1);
    src.StatusReceived(after);
    const std::vector<std::string> expected = {"valve2+", "valve2+", "servo5",  "servo5",
                                               "valve7+", "valve7+", "start14", "start14",
                                               "end",     "end",     "full",    "full"};
    EXPECT_EQ(log.events, expected);

    // Unchanged: only the full status; the request staying set is not a new request.
    log.events.clear();
    src.StatusReceived(after);
    // Without a change there is no "end" either; the full status is handed out regardless.
    EXPECT_EQ(log.events, (std::vector<std::string>{"full", "full"}));
}

TEST(HLVSources, ASinkDetachedDuringFanOutIsSkippedAndTheRestStillHear) {
    Log log;
    CManualHLVSrc src{SFull()};
    ManSink a(log), b(log), c(log);
    a.Attach(&src);
    b.Attach(&src);
    c.Attach(&src);
    // The middle sink is the one to leave, so the source must get past the gap and still reach c.
    b.detachOnValve = &b;  // b leaves while it is being told
    log.events.clear();
    SFull after;
    after.SetU32At(SFull::Port(0, SFull::PortValve), 1);
    src.StatusReceived(after);
    // b logs its word before it detaches, so it is counted here but no longer hears the full
    // status.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "valve0+"), 3);  // a, b, c once
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "full"), 2);     // a and c
}

TEST(HLVSources, PortStatesAndCalibrationCounterAreToldOnChange) {
    Log log;
    COperHLVSrc src{SPorts()};
    OpSink s(log);
    s.Attach(&src);
    log.events.clear();
    SPorts next;
    // Port 3's code sits 16 bytes into its entry. The other ports keep code 0 and differ only in
    // their text.
    next.SetU32At(3 * SPorts::kEntry + 16, 7);
    next.SetU32At(SPorts::kCalCounter, 2);
    src.StatusReceived(next);
    // The first status makes every port's text, so every port is told once.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "port3=7"), 1);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "cal2"), 1);
    EXPECT_EQ(log.events.back(), "opend");
    log.events.clear();
    src.StatusReceived(next);
    // Unlike the manual source, this one says nothing for an unchanged status, not even the end.
    EXPECT_TRUE(log.events.empty());
}

// The commands are queued before anything is pumped. The advance delivers them and runs a poll,
// whose reply fills the status checked below.
TEST_F(HLVInstrumentTest, ManualCommandsOfTheSourceReachTheUnit) {
    auto unit = Connect(true);
    CManualHLVSrc& src = unit->ManualSource();
    ASSERT_TRUE(src.CloseValve(8));
    ASSERT_TRUE(src.OpenValve(7));
    ASSERT_TRUE(src.OpenValve(4));
    ASSERT_TRUE(src.PulseValve(6));  // the demonstration unit ignores pulses
    ASSERT_TRUE(src.SetServo(false, 12.5));
    ASSERT_TRUE(src.SetPortTemperature(1, true, 200.0, 5.0));
    ASSERT_TRUE(src.SendRequestReply(true, false, {0, 3}));
    Advance(CInstrumentHLV::kPollMs);
    const SFull& s = src.Status();
    // Valve 8 is at offset 0 and valve 7 at offset 4, while valve 4 is the valve of port 4 and is
    // found in that port's entry.
    EXPECT_EQ(s.U32At(0), 0u);
    EXPECT_EQ(s.U32At(4), 1u);
    EXPECT_EQ(s.U32At(8), 0u);
    EXPECT_EQ(s.U32At(SFull::Port(4, SFull::PortValve)), 1u);
    EXPECT_EQ(s.U32At(12), 0u);
    EXPECT_FLOAT_EQ(HLVF32At(s, SFull::kServoTarget), 12.5f);
    EXPECT_FLOAT_EQ(HLVF32At(s, SFull::Port(1, SFull::TargetTemperature)), 200.0f);
    EXPECT_FLOAT_EQ(HLVF32At(s, SFull::Port(1, SFull::RampRate)), 5.0f);
}
