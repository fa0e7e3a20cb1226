// The demonstration degas unit driven through a desktop-side data link: replies, port sequences
// on the two-second tick, and byte code acting on the unit's manual status.
#include "desktop/prep/halvicon/hlv_demo_physical.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "desktop/prep/halvicon/tests/hlv_sim_support.h"
#include "linklib/bytestream.h"
#include "linklib/tmtimer.h"

namespace {

using Bytes = std::vector<char>;
using Op = CComHLVOpTypes;
using Man = CComHLVManTypes;

// Writes in the link's byte order at a byte offset. The buffer must already reach at + 4, as
// nothing here grows it.
void PutU32(Bytes& b, size_t at, uint32_t v) {
    qvx::CByteWriter::Encode(v, reinterpret_cast<uint8_t*>(b.data() + at));
}
// Copies the float's bits into an integer first, so reals get the same byte order as the integer
// fields.
void PutF32(Bytes& b, size_t at, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    PutU32(b, at, bits);
}
uint32_t U32(const Bytes& b, size_t at) {
    return qvx::CByteReader::Decode<uint32_t>(reinterpret_cast<const uint8_t*>(b.data() + at));
}
float F32(const Bytes& b, size_t at) {
    const uint32_t bits = U32(b, at);
    float v = 0;
    std::memcpy(&v, &bits, 4);
    return v;
}

// The desktop side of one channel: sends commands, keeps every reply.
class DeskEnd : public CDemoChannel {
public:
    using CDemoChannel::CDemoChannel;
    // Reply is the base channel's way of sending, so this end uses it to issue commands; the
    // unit's replies then arrive in OnRequest.
    void Send(unsigned char id, Bytes body = {}) { Reply(id, std::move(body)); }
    std::vector<std::pair<unsigned char, Bytes>> got;

protected:
    void OnRequest(unsigned char id, const char* data, unsigned long size) override {
        // Copies the body, so a test can inspect it after the callback has returned. The id is
        // kept as well, because some replies have no body to tell them apart by.
        got.emplace_back(id, Bytes(data, data + size));
    }
};

// The four-byte body shared by the clear, cancel, advance and hold commands.
Bytes Port(uint32_t port) {
    Bytes b(4);
    PutU32(b, 0, port);
    return b;
}

// One byte-code record.
void AddRecord(Bytes& code, uint32_t opcode, const Bytes& payload) {
    // A record is the opcode, the payload length and then the payload, so a 16-byte payload adds
    // 24 bytes. Appending at the old end lets one message carry several records.
    const size_t at = code.size();
    code.resize(at + 8 + payload.size());
    PutU32(code, at, opcode);
    PutU32(code, at + 4, static_cast<uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), code.begin() + static_cast<long>(at + 8));
}

// Runs the unit and the desk ends in one thread on a manual clock, so nothing moves until a test
// pumps the link or advances time.
class HLVDemoTest : public ::testing::Test {
protected:
    static constexpr uint32_t kNow = 1700000000;
    HLVDemoTest() {
        HLVTestApp();
        link.Init();
        // Lets the traffic started by Init finish, so that it does not mix with a test's own
        // messages.
        Pump();
    }
    // Handling one message can queue another, so pumping goes on until a pass handles nothing.
    void Pump() {
        while (demo.PumpNow() > 0) {
        }
    }
    // Moves time in steps of at most 100 ms and runs timers and messages after each step, so 250
    // ms becomes 100, 100 and 50. One big jump would give a repeating timer no chance to fire at
    // its own times in between.
    void Advance(uint32_t ms) {
        while (ms > 0) {
            const uint32_t step = ms < 100 ? ms : 100;
            clock.Advance(step);
            ms -= step;
            CTimeOneShot::Tick();
            Pump();
        }
    }
    // The last reply of `end`, after asking with `id`.
    Bytes Ask(DeskEnd& end, unsigned char id, Bytes body = {}) {
        const size_t before = end.got.size();
        end.Send(id, std::move(body));
        Pump();
        // Anything but exactly one new reply gives an empty result. A reply without a body looks
        // the same, so a test expecting one must also check the id in got.
        if (end.got.size() != before + 1) return {};
        return end.got.back().second;
    }
    Bytes PortStatus() { return Ask(oper, Op::ReqPortStatus); }
    uint32_t Code(unsigned port) {
        const Bytes s = PortStatus();
        // A port's entry is 24 bytes with its code at offset 16, so port 2's code is at 64. A
        // reply of the wrong size gives 0xDEAD, which matches no code the tests expect.
        return s.size() == 152 ? U32(s, port * 24 + 16) : 0xDEAD;
    }
    // The codes a port shows at the next `ticks` ticks.
    std::vector<uint32_t> Codes(unsigned port, int ticks) {
        std::vector<uint32_t> out;
        for (int i = 0; i < ticks; ++i) {
            // Time moves before the port is read, so the first element is the code after one tick,
            // not the present one.
            Advance(CSimulateHLVOperation::kTickMs);
            out.push_back(Code(port));
        }
        return out;
    }

    // The order of these members matters: the scoped clock refers to the clock and must be in
    // place before the unit is built, the link needs the unit, and the channels need the link.
    // Destruction runs the other way.
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    CDemoPhysical941 demo{[] { return kNow; }};
    CCommDataLink link{&demo};
    DeskEnd oper{&link, Op::kChannel};
    DeskEnd manual{&link, Man::kChannel};
};

// Builds the 48-byte start command with the port at offset 8 and the three conditions from offset
// 32.
Bytes Evacuation(uint32_t port, float rate, float unrestricted, float vacuum) {
    Bytes b(48);
    PutU32(b, 0, 1);
    PutU32(b, 8, port);
    PutF32(b, 32, rate);
    PutF32(b, 36, unrestricted);
    PutF32(b, 40, vacuum);
    return b;
}

Bytes Degas(uint32_t port, uint32_t stages, uint32_t option = 0, uint32_t variant = 0) {
    Bytes b(704);
    PutU32(b, 0, 1);
    PutU32(b, 8, port);
    // The conditions start here, as they do in the evacuation command; the offsets below count
    // from this point.
    const size_t e = 32;
    PutF32(b, e + 4, 5.0f);    // evacuation rate
    PutF32(b, e + 12, 10.0f);  // unrestricted evacuation
    PutF32(b, e + 16, 0.01f);  // vacuum level
    PutU32(b, e + 20, 3);      // evacuation minutes
    PutU32(b, e + 24, stages);
    PutU32(b, e + 32, option);
    PutU32(b, e + 36, variant);
    for (uint32_t i = 0; i < 6; ++i) {
        // Six stages are always filled in, whatever the stage count says. Stage i gets ramp 2 + i
        // and temperature 100 + 50 * i, so the first two are 2 and 100, then 3 and 150, and a
        // mixed-up stage shows in the values.
        PutF32(b, e + 40 + 4 * i, 2.0f + static_cast<float>(i));
        PutU32(b, e + 64 + 4 * i, 100 + 50 * i);
    }
    return b;
}

}  // namespace

// The first tick still shows 0 and the steps follow from the second. Once reached, code 1 repeats
// until ClearPort returns the port to 0.
TEST_F(HLVDemoTest, AnEvacuationWalksItsStepsAndStaysCompleteUntilCleared) {
    oper.Send(Op::StartEvacuation, Evacuation(2, 5.0f, 10.0f, 0.02f));
    Pump();
    std::vector<uint32_t> codes;
    Bytes s;
    for (int i = 0; i < 6; ++i) {
        Advance(CSimulateHLVOperation::kTickMs);
        s = PortStatus();
        ASSERT_EQ(s.size(), 152u);
        codes.push_back(U32(s, 2 * 24 + 16));
        if (codes.back() == 10) {
            // Port 2's entry starts at 2 * 24 = 48. Its first two values are the rate and the
            // unrestricted limit during code 10, and the vacuum level takes the first place during
            // code 11.
            EXPECT_FLOAT_EQ(F32(s, 48), 5.0f);
            EXPECT_FLOAT_EQ(F32(s, 52), 10.0f);
        }
        if (codes.back() == 11) {
            EXPECT_FLOAT_EQ(F32(s, 48), 0.02f);
        }
        EXPECT_EQ(U32(s, 0 * 24 + 16), 0u);  // the other ports stay idle
    }
    EXPECT_EQ(codes, (std::vector<uint32_t>{0, 7, 10, 11, 1, 1}));
    oper.Send(Op::ClearPort, Port(2));
    EXPECT_EQ(Codes(2, 1), std::vector<uint32_t>{0});
}

// Two stages give the pair 13, 14 twice and zero stages give none. Option 1 shows 20 where option
// 0 shows 9, and adds 17 after 15. Variant 1 puts the waiting step 16 in between.
TEST_F(HLVDemoTest, DegasSequencesFollowStagesAndOption) {
    struct Case {
        uint32_t stages, option, variant;
        std::vector<uint32_t> codes;
    } cases[] = {
        {2, 0, 0, {7, 9, 10, 11, 12, 13, 14, 13, 14, 15, 1, 1}},
        {0, 1, 0, {7, 20, 10, 11, 12, 15, 17, 1}},
        // 16 stays until the desktop advances the port.
        {1, 1, 1, {7, 20, 10, 11, 12, 13, 14, 15, 16, 16}},
    };
    // A fresh port for each case, because a finished port stays at 1 and would hold up the next
    // run.
    unsigned port = 0;
    for (const Case& c : cases) {
        oper.Send(Op::StartDegas, Degas(port, c.stages, c.option, c.variant));
        Pump();
        EXPECT_EQ(Codes(port, static_cast<int>(c.codes.size())), c.codes) << "stages " << c.stages;
        ++port;
    }
    // Port 2 ran the third case and is waiting at 16, so one advance takes it through 17 to 1.
    oper.Send(Op::AdvancePort, Port(2));
    EXPECT_EQ(Codes(2, 2), (std::vector<uint32_t>{17, 1}));
}

TEST_F(HLVDemoTest, StageStepsCarryStageNumbersRampAndSoak) {
    oper.Send(Op::StartDegas, Degas(4, 2));
    Pump();
    Advance(5 * CSimulateHLVOperation::kTickMs);  // 7, 9, 10, 11, 12
    const size_t at = 4 * 24;
    std::vector<std::array<float, 5>> seen;
    for (int i = 0; i < 4; ++i) {
        Advance(CSimulateHLVOperation::kTickMs);
        const Bytes s = PortStatus();
        seen.push_back({static_cast<float>(U32(s, at + 16)), F32(s, at), F32(s, at + 4),
                        F32(s, at + 8), F32(s, at + 12)});
    }
    // Columns are the code and the entry's four values. Code 13 carries stage, stage count, ramp
    // and temperature; code 14 carries stage, stage count and temperature, with the last value
    // back at 0.
    const std::vector<std::array<float, 5>> expected = {
        {13, 1, 2, 2.0f, 100}, {14, 1, 2, 100, 0}, {13, 2, 2, 3.0f, 150}, {14, 2, 2, 150, 0}};
    EXPECT_EQ(seen, expected);
    Advance(CSimulateHLVOperation::kTickMs);
    const Bytes s = PortStatus();
    EXPECT_EQ(U32(s, at + 16), 15u);
    EXPECT_FLOAT_EQ(F32(s, at), 0.0f);  // parameters cleared each tick
}

TEST_F(HLVDemoTest, CompleteAndCancelledAreStickyAndNewRunsQueueBehindThem) {
    oper.Send(Op::StartEvacuation, Evacuation(1, 1, 1, 1));
    Pump();
    // Five ticks are what an evacuation needs to show 0, 7, 10, 11 and 1.
    Advance(5 * CSimulateHLVOperation::kTickMs);
    ASSERT_EQ(Code(1), 1u);
    oper.Send(Op::StartDegas, Degas(1, 1));
    // The new degas run is accepted but does not start, so the port goes on showing the earlier
    // run's 1.
    EXPECT_EQ(Codes(1, 3), (std::vector<uint32_t>{1, 1, 1}));

    oper.Send(Op::StartDegas, Degas(3, 1));
    Advance(3 * CSimulateHLVOperation::kTickMs);
    oper.Send(Op::CancelPort, Port(3));
    // Cancelling in mid-run gives 2, which stays like 1 does and is not replaced by the remaining
    // steps.
    EXPECT_EQ(Codes(3, 3), (std::vector<uint32_t>{2, 2, 2}));
}

TEST_F(HLVDemoTest, AHeldPortCountsUpAndCannotBeAdvancedAlone) {
    oper.Send(Op::HoldPort, Port(5));
    Pump();
    std::vector<float> counter;
    for (int i = 0; i < 3; ++i) {
        // Sent before every tick, so if the advance ended the hold, the code would leave 19 and
        // the counter would stop.
        oper.Send(Op::AdvancePort, Port(5));  // a single step: nothing happens
        Advance(CSimulateHLVOperation::kTickMs);
        const Bytes s = PortStatus();
        EXPECT_EQ(U32(s, 5 * 24 + 16), 19u);
        counter.push_back(F32(s, 5 * 24));
        // The second value may drift either way, so only its bound is checked: below 1 at the
        // first reading, 2 at the second and 3 at the third.
        EXPECT_LT(std::abs(F32(s, 5 * 24 + 4)), 1.0f * static_cast<float>(i + 1));
    }
    EXPECT_EQ(counter, (std::vector<float>{0, 1, 2}));
    oper.Send(Op::ClearPort, Port(5));
    EXPECT_EQ(Codes(5, 1), std::vector<uint32_t>{0});
}

TEST_F(HLVDemoTest, RepliesHaveTheirSizesAndWrongSizedCommandsGetNone) {
    Bytes mode(4);
    PutU32(mode, 0, 1);
    const Bytes cal = Ask(oper, Op::ReqCalibration, mode);
    ASSERT_EQ(cal.size(), 72u);
    // The requested mode comes back at offset 64 of the record.
    EXPECT_EQ(U32(cal, 64), 1u);
    EXPECT_FLOAT_EQ(F32(cal, 36), 760.0f);
    EXPECT_EQ(Ask(oper, Op::ReqOperState), Bytes(8, 0));
    EXPECT_FLOAT_EQ(F32(Ask(oper, Op::ReqPressure), 0), 800.0f);
    EXPECT_FLOAT_EQ(F32(Ask(oper, Op::ReqVacuumGauge), 0), 0.001f);
    // This reply has no body, which Ask cannot tell from silence; the id on the next line proves
    // that it came.
    EXPECT_TRUE(Ask(oper, Op::SendCalibration, Bytes(72)).empty());
    EXPECT_EQ(oper.got.back().first, Op::CalibrationSaved);

    // The four commands below are sent together and must leave the reply count as it is. The
    // 703-byte body is one byte short of a degas command.
    const size_t before = oper.got.size();
    oper.Send(Op::ReqPortStatus, Bytes(4));   // carries a body it must not have
    oper.Send(Op::ReqCalibration, Bytes(3));  // too short
    oper.Send(Op::StartDegas, Bytes(703));
    oper.Send(77);  // no such command
    Pump();
    EXPECT_EQ(oper.got.size(), before);
    EXPECT_EQ(PortStatus().size(), 152u);  // the channel still answers
}

TEST_F(HLVDemoTest, VacuumGaugeCalibrationLandsInTheRecord) {
    Bytes value(8);
    PutF32(value, 0, 0.5f);
    PutU32(value, 4, 1234);
    const Bytes result = Ask(oper, Op::CalVacuumGauge, value);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(U32(result, 0), 1u);
    const Bytes cal = Ask(oper, Op::ReqCalibration, Bytes(4));
    // The 1234 sent with the value is stored at both 16 and 20, and the value itself at 32.
    EXPECT_EQ(U32(cal, 16), 1234u);
    EXPECT_EQ(U32(cal, 20), 1234u);
    EXPECT_FLOAT_EQ(F32(cal, 32), 0.5f);
    EXPECT_FLOAT_EQ(F32(cal, 24), 0.4999f);
    Ask(oper, Op::CalPressureScale, Bytes(8));
    // This stamp comes from the time function given to the unit, not from the zeros in the
    // command.
    EXPECT_EQ(U32(Ask(oper, Op::ReqCalibration, Bytes(4)), 4), kNow);
}

// The payload is 30 words, 255 marking the end of a list. The list from word 0 opens valves 8 and
// 0, and the one from word 10 (byte 40) closes valve 7. The rest stays at 255 and so is empty.
TEST_F(HLVDemoTest, ByteCodeMovesValvesServoAndHeaters) {
    Bytes valves(120);
    for (size_t w = 0; w < 30; ++w) PutU32(valves, 4 * w, 255);
    PutU32(valves, 0, 8);
    PutU32(valves, 4, 0);
    PutU32(valves, 8, 255);
    PutU32(valves, 12, 3);   // behind the end mark: not read
    PutU32(valves, 40, 42);  // no such valve: ignored
    PutU32(valves, 44, 7);
    Bytes servo(8);
    PutF32(servo, 0, 5.0f);
    PutU32(servo, 4, 0);
    Bytes heat(16);
    PutF32(heat, 0, 150.0f);
    PutF32(heat, 4, 4.0f);
    PutU32(heat, 8, 1);
    PutU32(heat, 12, 3);
    Bytes heatNowhere = heat;
    // Ports run from 0 to 5, so 6 names none. The record must be skipped without stopping those
    // after it or touching another port.
    PutU32(heatNowhere, 12, 6);
    Bytes code;
    AddRecord(code, CScrHLVTypes::OpSetValves, valves);
    AddRecord(code, CScrHLVTypes::OpSetServo, servo);
    AddRecord(code, CScrHLVTypes::OpSetPortTemperature, heat);
    AddRecord(code, CScrHLVTypes::OpSetPortTemperature, heatNowhere);
    // A record cut short at the end is not run.
    Bytes off(16);
    PutU32(off, 12, 3);
    AddRecord(code, CScrHLVTypes::OpSetPortTemperature, off);
    // Dropping one byte leaves 15 of the 16 the header announces. Had the record run, it would
    // have switched port 3's heater off and set its temperature to 0, which the checks on port 3
    // would catch.
    code.resize(code.size() - 1);
    manual.Send(Man::ExecuteSteps, code);
    Pump();

    using S = Man::SHLVFullStatus;
    const Bytes st = Ask(manual, Man::ReqFullStatus);
    ASSERT_EQ(st.size(), 192u);
    EXPECT_EQ(U32(st, 0), 1u);  // valve 8
    EXPECT_EQ(U32(st, 4), 0u);  // valve 7 closed
    EXPECT_EQ(U32(st, S::Port(0, S::PortValve)), 1u);
    EXPECT_EQ(U32(st, S::Port(3, S::PortValve)), 0u);
    EXPECT_EQ(U32(st, 12), 0u);
    EXPECT_FLOAT_EQ(F32(st, S::kTransducer), 5.0f);
    EXPECT_FLOAT_EQ(F32(st, S::kServoTarget), 5.0f);
    EXPECT_EQ(U32(st, S::Port(3, S::HeaterOn)), 1u);
    EXPECT_FLOAT_EQ(F32(st, S::Port(3, S::Temperature)), 150.0f);
    EXPECT_FLOAT_EQ(F32(st, S::Port(3, S::RampRate)), 4.0f);
    // A port that no record names keeps its starting temperature.
    EXPECT_FLOAT_EQ(F32(st, S::Port(2, S::Temperature)), 280.0f);
}

// These opcodes carry no payload, so each record is just its 8-byte header. Their effect is read
// back over the other channel, which shows that both channels work on one calibration record.
TEST_F(HLVDemoTest, CalibrationOpcodesWriteTheRecord) {
    Bytes code;
    AddRecord(code, CScrHLVTypes::OpZeroCal, {});
    AddRecord(code, CScrHLVTypes::OpServoCal, {});
    manual.Send(Man::ExecuteSteps, code);
    Pump();
    const Bytes cal = Ask(oper, Op::ReqCalibration, Bytes(4));
    EXPECT_EQ(U32(cal, 0), 0xFFFFFFFFu);
    EXPECT_EQ(U32(cal, 40), kNow);
    EXPECT_EQ(U32(cal, 44), kNow);
    EXPECT_FLOAT_EQ(F32(cal, 52), 4095.0f);
}
