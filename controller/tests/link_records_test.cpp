// The link's wire records, field by field at their offsets, against records made by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controller/analyzer.h"
#include "controller/calibration.h"
#include "controller/wire_records.h"
#include "fakes.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"
#include "scripted_module.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A field of a record: where it is, how it is stored, and what it must hold.
struct SField {
    size_t offset;
    char type;  // 'i' i32, 'u' u32, 'f' f32, 'b' byte
    // A double holds every i32, u32 and f32 exactly, so one type serves all kinds of field.
    double value;
};

Bytes LittleEndian(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// The bit pattern of the float, copied rather than converted: 1.0f gives 0x3F800000.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Reads a field byte by byte, so that the test does not share the code's reader.
double ReadField(const Bytes& r, const SField& f) {
    // at() throws when an offset lies outside the record, so a wrong table entry fails the test
    // instead of reading stray memory.
    if (f.type == 'b') return r.at(f.offset);
    // The top byte is widened to unsigned before its shift, because a byte of 128 or more moved up
    // by 24 would not fit an int.
    uint32_t u = static_cast<uint32_t>(r.at(f.offset)) | (r.at(f.offset + 1) << 8) |
                 (r.at(f.offset + 2) << 16) | (static_cast<uint32_t>(r.at(f.offset + 3)) << 24);
    if (f.type == 'i') return static_cast<int32_t>(u);
    if (f.type == 'u') return u;
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

void ExpectFields(const Bytes& record, const std::vector<SField>& fields) {
    for (const SField& f : fields) {
        SCOPED_TRACE("offset " + std::to_string(f.offset));
        if (f.type == 'f') {
            EXPECT_FLOAT_EQ(static_cast<float>(ReadField(record, f)), static_cast<float>(f.value));
        } else {
            EXPECT_EQ(ReadField(record, f), f.value);
        }
    }
}

TEST(LinkRecords, CalibrationFromTheResetValuesHasEachFieldAtItsOffset) {
    SCalibrationARM c;  // the reset values
    SReferenceCalibration r;
    // Every zero and time gets its own number, so that an exchanged pair or index is noticed.
    for (int i = 0; i < 4; ++i) {
        r.alZero[i] = 1000 + i;
        r.alTime[i] = 2000 + i;
    }
    // Only the first word of the serial text goes into the record; the leading spaces and "extra"
    // are left out.
    Bytes rec = WireRecords::BuildCalibration("  1234 extra", "p", c, r);
    ASSERT_EQ(rec.size(), 192u);
    // The string ends at the first NUL, so this also proves that the serial is terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data())), "1234");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 32)), "p");
    for (size_t i = 36; i < 64; ++i) EXPECT_EQ(rec[i], 0) << i;
    // The reference pairs lie 8 bytes apart from 160, zero first and then time: pair 3 has its
    // zero at 184 and its time at 188.
    ExpectFields(rec,
                 {{64, 'i', 887000}, {68, 'f', 0.0001252}, {80, 'i', 3200000},    {84, 'f', 32.5},
                  {88, 'f', 32.5},   {100, 'i', 9469000},  {108, 'f', 50.0},      {112, 'f', 760.0},
                  {116, 'i', -4700}, {120, 'f', 132.2},    {124, 'i', -4700},     {128, 'f', 132.2},
                  {136, 'i', 33600}, {144, 'i', 887000},   {148, 'f', 0.0001252}, {160, 'i', 1000},
                  {164, 'i', 2000},  {168, 'i', 1001},     {172, 'i', 2001},      {184, 'i', 1003},
                  {188, 'i', 2003}});
}

TEST(LinkRecords, CalibrationTimesLieBetweenTheirValues) {
    SCalibrationARM c;
    // Each time is set to the offset where it must appear, so a time written to another's place
    // gives itself away.
    c.lSampleZeroTime = 72;
    c.lSampleScaleTime = 76;
    c.lResDiffZeroTime = 92;
    c.lQuantityTime = 96;
    c.lPortDiffZeroTime = 104;
    c.lServoTime = 132;
    c.lBalanceZeroTime = 140;
    c.lPoZeroTime = 152;
    c.lPoScaleTime = 156;
    Bytes rec = WireRecords::BuildCalibration("", "", c, {});
    for (int offset : {72, 76, 92, 96, 104, 132, 140, 152, 156})
        ExpectFields(rec, {{static_cast<size_t>(offset), 'i', static_cast<double>(offset)}});
}

TEST(LinkRecords, CalibrationRequestMadeByHandIsReadFieldByField) {
    // The desktop's record: the first 64 bytes are not used, f32 fields are widened.
    Bytes rec(192, 0xEE);
    // Writes a 32-bit value low byte first at the offset, over the 0xEE filling.
    auto put = [&](size_t offset, uint32_t v) {
        Bytes b = LittleEndian(v);
        std::copy(b.begin(), b.end(), rec.begin() + static_cast<long>(offset));
    };
    put(64, 880001);
    put(68, Bits(0.000125f));
    put(72, 11);
    put(76, 12);
    put(80, 3200002);
    put(84, Bits(31.5f));
    put(88, Bits(33.5f));
    put(92, 13);
    put(96, 14);
    put(100, 9469003);
    put(104, 15);
    put(108, Bits(40.0f));
    put(112, Bits(700.0f));
    // The cast keeps the two's complement bits, which the parser must read back as a negative i32.
    put(116, static_cast<uint32_t>(-4600));
    put(120, Bits(130.0f));
    put(124, static_cast<uint32_t>(-4800));
    put(128, Bits(134.0f));
    put(132, 16);
    put(136, 33601);
    put(140, 17);
    put(144, 887004);
    put(148, Bits(0.00013f));
    put(152, 18);
    put(156, 19);
    // Zeros and times alternate: 500 at 160 is the first zero, 501 at 164 the first time, 502 at
    // 168 the second zero.
    for (int i = 0; i < 8; ++i) put(160 + 4 * i, 500 + i);
    SCalibrationARM c;
    SReferenceCalibration r;
    ASSERT_TRUE(WireRecords::ParseCalibration(rec.data(), rec.size(), c, r));
    EXPECT_EQ(c.lSampleZero, 880001);
    // The expected value is the f32 widened to double. The double 0.000125 is a slightly different
    // number and would not match. Values such as 31.5 are exact in both types and need no cast.
    EXPECT_DOUBLE_EQ(c.dSampleScale, static_cast<double>(0.000125f));
    EXPECT_EQ(c.lSampleZeroTime, 11);
    EXPECT_EQ(c.lSampleScaleTime, 12);
    EXPECT_EQ(c.lResDiffZero, 3200002);
    EXPECT_DOUBLE_EQ(c.dQuantityFactorAbove, 31.5);
    EXPECT_DOUBLE_EQ(c.dQuantityFactorBelow, 33.5);
    EXPECT_EQ(c.lResDiffZeroTime, 13);
    EXPECT_EQ(c.lQuantityTime, 14);
    EXPECT_EQ(c.lPortDiffZero, 9469003);
    EXPECT_EQ(c.lPortDiffZeroTime, 15);
    EXPECT_DOUBLE_EQ(c.dServoLowPressure, 40.0);
    EXPECT_DOUBLE_EQ(c.dServoHighPressure, 700.0);
    EXPECT_EQ(c.lServoRiseOffset, -4600);
    EXPECT_DOUBLE_EQ(c.dServoRiseFactor, 130.0);
    EXPECT_EQ(c.lServoFallOffset, -4800);
    EXPECT_DOUBLE_EQ(c.dServoFallFactor, 134.0);
    EXPECT_EQ(c.lServoTime, 16);
    EXPECT_EQ(c.lBalanceZero, 33601);
    EXPECT_EQ(c.lBalanceZeroTime, 17);
    EXPECT_EQ(c.lPoZero, 887004);
    EXPECT_DOUBLE_EQ(c.dPoScale, static_cast<double>(0.00013f));
    EXPECT_EQ(c.lPoZeroTime, 18);
    EXPECT_EQ(c.lPoScaleTime, 19);
    for (int i = 0; i < 4; ++i) {
        // Follows from the alternation above: pair 3 holds 506 and 507.
        EXPECT_EQ(r.alZero[i], 500 + 2 * i);
        EXPECT_EQ(r.alTime[i], 501 + 2 * i);
    }
    // Sent back, the same values come out (bytes 0-63 are the controller's own).
    Bytes back = WireRecords::BuildCalibration("", "", c, r);
    // Bytes can be compared even for the float fields, because an f32 widened to double and
    // narrowed again keeps its bits.
    EXPECT_TRUE(std::equal(back.begin() + 64, back.end(), rec.begin() + 64));
}

TEST(LinkRecords, CalibrationOfAnyOtherSizeIsRefusedWithoutTouchingTheOutputs) {
    SCalibrationARM c;
    // A value the zero-filled buffer cannot produce, so a parser that wrote before checking the
    // size would be seen.
    c.lSampleZero = 42;
    SReferenceCalibration r;
    // Sized for the longest case, so that all three lengths stay inside the buffer.
    Bytes rec(193, 0);
    for (size_t n : {0, 191, 193}) {
        EXPECT_FALSE(WireRecords::ParseCalibration(rec.data(), n, c, r)) << n;
        EXPECT_EQ(c.lSampleZero, 42);
    }
}

TEST(LinkRecords, InstrumentConfiguration) {
    // While the instrument is not ready the whole record is zero, even though a serial is passed
    // in.
    Bytes notReady = WireRecords::BuildInstConfig(false, "1234", "p");
    EXPECT_EQ(notReady, Bytes(100, 0));
    Bytes rec = WireRecords::BuildInstConfig(true, "SN77 rest", "t");
    Bytes expected(100, 0);
    // The ready record: the flag at 0, the first word of the serial at 4, a fixed text at 36 and
    // the last argument at 68. All other bytes stay zero.
    expected[0] = 1;
    std::memcpy(expected.data() + 4, "SN77", 4);
    std::memcpy(expected.data() + 36, "1.0", 3);
    expected[68] = 't';
    EXPECT_EQ(rec, expected);
    // A serial word of 40 characters keeps a NUL inside its 32 bytes.
    Bytes longSerial = WireRecords::BuildInstConfig(true, std::string(40, 'S'), "a");
    // The serial's field covers bytes 4 to 35, which leaves room for 31 characters and the NUL.
    EXPECT_EQ(longSerial[35], 0);
    EXPECT_EQ(longSerial[34], 'S');
}

TEST(LinkRecords, FullHardwareStateFieldsAtTheirOffsets) {
    // The readings all differ, so that two exchanged fields cannot pass.
    WireRecords::SFullHardwareState s;
    s.iElevatorState = 3;
    s.fServoDirection0 = true;
    s.fServoOn = true;
    s.fServoTarget = 123.5f;
    s.fBalanceServoOn = true;
    s.fBalanceServoTarget = -2.25f;
    s.fBalanceServoEnabled = true;
    s.ulSampleRaw = 1001;
    s.fSample = 1.5f;
    s.ulQuantityRaw = 1002;
    s.fQuantity = 2.5f;
    s.ulPortDiffRaw = 1003;
    s.fPortDiff = 3.5f;
    s.ulTemperatureRaw = 1004;
    s.fTemperature = 4.5f;
    s.ulPoRaw = 1005;
    s.fPo = 5.5f;
    // Valve i is a u32 at 76 + 4 * i, so valve 1 appears at 80 and valve 9, the last, at 112.
    // Valves 0, 2 and 8 are checked to be closed.
    s.afValveOpen[1] = true;
    s.afValveOpen[9] = true;
    Bytes rec = WireRecords::BuildFullHardwareState(s);
    ASSERT_EQ(rec.size(), 116u);
    ExpectFields(
        rec, {{0, 'b', 0},      {1, 'b', 0},      {2, 'b', 1},     {3, 'b', 0},     {4, 'u', 1},
              {8, 'u', 1},      {12, 'f', 123.5}, {16, 'u', 1},    {20, 'u', 1},    {24, 'u', 1},
              {28, 'f', -2.25}, {32, 'u', 1},     {36, 'u', 1001}, {40, 'f', 1.5},  {44, 'u', 1002},
              {48, 'f', 2.5},   {52, 'u', 1003},  {56, 'f', 3.5},  {60, 'u', 1004}, {64, 'f', 4.5},
              {68, 'u', 1005},  {72, 'f', 5.5},   {76, 'u', 0},    {80, 'u', 1},    {84, 'u', 0},
              {108, 'u', 0},    {112, 'u', 1}});
    // The elevator's four bytes: one per state, none for state 2 (moving).
    struct {
        int state;
        Bytes bytes;
    } elevator[] = {{4, {1, 0, 0, 0}},
                    {0, {0, 1, 0, 0}},
                    {3, {0, 0, 1, 0}},
                    {1, {0, 0, 0, 1}},
                    {2, {0, 0, 0, 0}}};
    // Only the elevator state changes between rounds, so the four leading bytes show its effect
    // alone.
    for (const auto& e : elevator) {
        s.iElevatorState = e.state;
        Bytes r = WireRecords::BuildFullHardwareState(s);
        EXPECT_EQ(Bytes(r.begin(), r.begin() + 4), e.bytes) << e.state;
    }
}

// The volume calibration: the adsorption branch at 0, the desorption branch at 84, each with its
// count, two reserved zero bytes and two arrays of ten f32.
TEST(LinkRecords, VolumeCalibrationBranchesAtTheirOffsets) {
    CComOperTypes::SVolumeCalBranch ads, des;
    // The count does not limit what is written: all ten places of both arrays are filled and
    // checked, although this branch counts three points.
    ads.uPoints = 3;
    des.uPoints = 10;
    for (int k = 0; k < 10; ++k) {
        ads.afTransducer[k] = 0.5f + static_cast<float>(k);
        ads.afReference[k] = 100.0f + static_cast<float>(k);
        des.afTransducer[k] = -1.0f - static_cast<float>(k);
        des.afReference[k] = 200.0f + static_cast<float>(k);
    }
    Bytes rec(168, 0xEE);  // stale bytes: every byte of the record is written
    ads.ToBytes(rec.data());
    des.ToBytes(rec.data() + 84);
    std::vector<SField> fields = {{0, 'b', 3},   {1, 'b', 0},  {2, 'b', 0},  {3, 'b', 0},
                                  {84, 'b', 10}, {85, 'b', 0}, {86, 'b', 0}, {87, 'b', 0}};
    for (size_t k = 0; k < 10; ++k) {
        // A branch is 4 + 40 + 40 = 84 bytes, so the second one's arrays start at 84 + 4 = 88 and
        // 84 + 44 = 128.
        fields.push_back({4 + 4 * k, 'f', 0.5 + static_cast<double>(k)});
        fields.push_back({44 + 4 * k, 'f', 100.0 + static_cast<double>(k)});
        fields.push_back({88 + 4 * k, 'f', -1.0 - static_cast<double>(k)});
        fields.push_back({128 + 4 * k, 'f', 200.0 + static_cast<double>(k)});
    }
    ExpectFields(rec, fields);
    // ReadField back from bytes made by hand.
    Bytes hand(84, 0);
    hand[0] = 7;
    Bytes t = LittleEndian(Bits(2.5f)), r = LittleEndian(Bits(-3.25f));
    // The last transducer value at 40 and the first reference value at 44 are neighbours, which
    // tests the border between the two arrays.
    std::copy(t.begin(), t.end(), hand.begin() + 4 + 4 * 9);
    std::copy(r.begin(), r.end(), hand.begin() + 44);
    CComOperTypes::SVolumeCalBranch back;
    ASSERT_TRUE(back.FromBytes(hand.data(), hand.size()));
    EXPECT_EQ(back.uPoints, 7);
    EXPECT_EQ(back.afTransducer[9], 2.5f);
    EXPECT_EQ(back.afReference[0], -3.25f);
    // One byte short of a branch is refused.
    EXPECT_FALSE(back.FromBytes(hand.data(), 83));
}

// The analyzer needs a log handler; this one drops every message, since the test looks only at the
// published records.
class CNullLogHandler : public ILogHandler {
public:
    void SendLogMessage(ELogMessage) override {}
    void ClearMessages() override {}
};

// An analysis run on a scripted module: what the module publishes in the operation state and the
// analysis data, read back byte by byte.
class LinkRecordsRun : public ::testing::Test {
protected:
    // The run setup is shared by the whole program, so it goes back to its defaults before the
    // test changes it.
    void SetUp() override {
        qvx::board::SetRoot(m_root.Dir());
        qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
        SRunSetup::Current() = SRunSetup::Defaults();
    }
    // The root is a global setting too and must not go on pointing at this test's directory.
    void TearDown() override { qvx::board::SetRoot("/"); }
    // Returns a copy, so later changes to the shared block do not alter what the test compares.
    Bytes State() const {
        const uint8_t* b = shared.sInfo.abOperationState;
        return Bytes(b, b + 100);
    }
    // 32012 bytes are a 12-byte head and five arrays of 2000 entries: f32 at 12 and 8012, u16 at
    // 16012 and 20012, f32 at 24012.
    Bytes Data() const {
        const uint8_t* b = shared.sInfo.abAnalysisData;
        return Bytes(b, b + 32012);
    }

    CTempRoot m_root;
    CManualClock clock;
    CTimeScopedClock scoped{clock};
    CScriptedModule module;
    CFakeConsoleBase base;
    // Takes the address of base, which therefore has to be declared first.
    CControllerConsole console{&base};
    STaskUIShared shared;
    CNullLogHandler log;
};

TEST_F(LinkRecordsRun, TenAdsorptionAndFiveDesorptionPointsFillTheCountersAndArrays) {
    SRunSetup& g = SRunSetup::Current();
    // Ten adsorption and five desorption points, different counts so that the counters cannot be
    // mistaken for each other.
    g.adAdsorption = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5, 0.6, 0.7};
    g.adDesorption = {0.6, 0.5, 0.4, 0.3, 0.2};
    CAnalyzer a(&console, &module, &shared.sInfo, &log);
    SSampleInformation s = a.CollectedData().SampleInformation();
    // With an entered Po of 750 the test knows which value must be in the data before any point is
    // taken.
    s.ePoChoice = Choice::kPoEntered;
    s.dPoMmHg = 750.0;
    a.SetSampleInformation(s);
    a.RunStatus().SetOperation(Operation::kAnalyze);
    // Stale counts of an earlier run must not survive the start of data collection.
    WireRecords::PutU32(shared.sInfo.abAnalysisData, 8, 0x00070009);
    // The pressure follows the servo; each point takes up a little more gas.
    // What a reply would carry once the stale counts are cleared, before the first point.
    float poBeforeFirstPoint = -1.0f;
    // Runs when the module is read. The sample pressure jumps to the servo's target, so the run
    // never waits for a real approach.
    module.onRead = [&] {
        if (module.servoOn) module.sample = module.target;
        // Catches Po once, at the first read that finds both counts at zero. The start value -1
        // means not caught yet; if the counts were never cleared it would remain and fail the
        // check for 750 below.
        if (poBeforeFirstPoint < 0.0f && WireRecords::GetU32(shared.sInfo.abAnalysisData, 8) == 0)
            poBeforeFirstPoint = WireRecords::GetF32(shared.sInfo.abAnalysisData, 0);
    };
    double q = 1.0;
    // q is captured by reference, so the change to 2.0 before desorption reaches this hook without
    // setting it again.
    module.onQuantity = [&] { module.qads = q; };
    ASSERT_TRUE(a.CollectAdsorptionData());
    q = 2.0;
    ASSERT_TRUE(a.CollectDesorptionData());
    const auto& p = a.CollectedData().Points();
    ASSERT_EQ(p.size(), 15u);
    EXPECT_EQ(poBeforeFirstPoint, 750.0f);

    Bytes data = Data();
    std::vector<SField> fields = {{0, 'f', p[14].dPoMmHg}};
    // Two u16 counters share the word at 8: all points in the low half, desorption points in the
    // high half.
    EXPECT_EQ(data[8] | (data[9] << 8), 15);
    EXPECT_EQ(data[10] | (data[11] << 8), 5);
    // Point i has one entry in each array. For i = 14 the pressure is at 68, the quantity at 8068,
    // the minutes at 16040, the flags at 20040 and Po at 24068.
    for (size_t i = 0; i < 15; ++i) {
        fields.push_back({12 + 4 * i, 'f', p[i].dPressureMmHg});
        fields.push_back({8012 + 4 * i, 'f', p[i].dQuantityCm3Stp});
        fields.push_back({24012 + 4 * i, 'f', p[i].dPoMmHg});
        const int minutes = data[16012 + 2 * i] | (data[16012 + 2 * i + 1] << 8);
        // Elapsed time is stored in whole minutes, rounded down: 119,999 ms gives 1.
        EXPECT_EQ(minutes, static_cast<int>(p[i].ulElapsedMs / 60000)) << i;
        const int flags = data[20012 + 2 * i] | (data[20012 + 2 * i + 1] << 8);
        // Only the ten adsorption points carry their assignment; the desorption points after them
        // have 0.
        EXPECT_EQ(flags, i < 10 ? static_cast<int>(p[i].ulAssignment) : 0) << i;
    }
    ExpectFields(data, fields);
    // The adsorption points in the surface-area range carry bit 0.
    EXPECT_EQ(data[20012 + 2 * 1] & 1, 1);

    Bytes state = State();
    auto u16 = [&](size_t o) { return state[o] | (state[o + 1] << 8); };
    // The operation state repeats the counts as u16: 15 points in all at 12 and the 10 adsorption
    // points at 14.
    EXPECT_EQ(u16(12), 15);
    EXPECT_EQ(u16(14), 10);
    EXPECT_EQ(u16(16), 15);
    EXPECT_EQ(u16(64), 15);
    EXPECT_EQ(u16(66), 15);
    EXPECT_EQ(u16(96), static_cast<int>(p[14].ulElapsedMs / 60000));
    // These fields describe the last point taken, index 14. The value at 80 is its pressure
    // divided by its own Po.
    ExpectFields(state, {{72, 'u', 1},
                         {76, 'f', p[14].dPressureMmHg},
                         {80, 'f', p[14].dPressureMmHg / p[14].dPoMmHg},
                         {84, 'f', p[14].dQuantityCm3Stp},
                         {88, 'u', 1},
                         {92, 'f', p[14].dPoMmHg}});
}

}  // namespace
