// A module process's view of its module: counts to units, commands on the command pipe, and the
// calibration routines with their limits.
#include "controller/am_control.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "fakes.h"
#include "linklib/bytestream.h"

namespace {

// Fixture that stands in for both ends of a module process: a test writes counts and hardware bits
// into `status`, calls a CAMControl that sends on m_pipe[1], and reads the commands back from
// m_pipe[0]. Commands stay queued in order, so a test has to take each earlier one with Next()
// before it checks a later one or calls PipeEmpty().
class AMControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeOwnedCommandPipe(m_pipe));
        status.d.ulPresence = ePresent;
    }
    // The next message on the command pipe: its code and payload.
    std::pair<uint32_t, std::vector<uint8_t>> Next() {
        // One read is taken as one whole message. The spare byte lets a message longer than
        // kMaxMessage show up as too long instead of being cut to a valid size.
        uint8_t buf[Command::kMaxMessage + 1];
        ssize_t n = read(m_pipe[0].get(), buf, sizeof buf);
        // A failed read (-1), an end of file and a message too short for its code all come back as
        // code 0 with no payload. This also keeps the cast and the pointer arithmetic below in
        // range.
        if (n < 4) return {0, {}};
        qvx::CByteReader r(buf, static_cast<size_t>(n));
        uint32_t code = r.GetU32();
        return {code, std::vector<uint8_t>(buf + 4, buf + n)};
    }
    // Polls with a zero timeout and takes nothing from the pipe, so a waiting message is still
    // there for Next(). Only a select() result of 0 counts as empty; an error does not.
    bool PipeEmpty() {
        fd_set s;
        FD_ZERO(&s);
        FD_SET(m_pipe[0].get(), &s);
        timeval tv{0, 0};
        return select(m_pipe[0].get() + 1, &s, nullptr, nullptr, &tv) == 0;
    }
    // Decodes the first word of a payload and ignores what follows it.
    static uint32_t U32(const std::vector<uint8_t>& v) {
        qvx::CByteReader r(v.data(), v.size());
        return r.GetU32();
    }
    OwnedPipe m_pipe;
    SAMStatus status;
    STaskUIShared shared;
};

TEST_F(AMControlTest, CountsBecomePressuresWithTheCalibration) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    // Each input is the channel's calibration zero plus a small offset, so the expected value is
    // the offset times the scale: 1000 x 0.0001252 = 0.1252 for the sample.
    status.d.ulSampleRaw = 887000 + 1000;
    status.d.ulSampleFiltered = 887000 + 2000;
    status.d.ulPortDiffRaw = 9469000 + 1000;
    status.d.ulResDiffRaw = 3200000 + 100;
    status.d.ulResTempRaw = 3372700 + 100;
    unsigned long counts = 0;
    EXPECT_NEAR(c.GetSamplePressure(&counts), 1000 * 0.0001252, 1e-12);
    // The count handed back is the raw reading, with the zero still in it.
    EXPECT_EQ(counts, 888000u);
    // The second argument selects the filtered counts (2000 above the zero, not 1000), and the
    // count pointer may be null.
    EXPECT_NEAR(c.GetSamplePressure(nullptr, true), 2000 * 0.0001252, 1e-12);
    EXPECT_NEAR(c.GetPortDifferentialPressure(), 1000 * 1.478e-6, 1e-15);
    EXPECT_NEAR(c.GetReservoirDifferentialPressure(), 100 * 6.16e-5, 1e-12);
    CAMStatus s(status);
    EXPECT_NEAR(s.GetReservoirTemperature(), 100 * 9.574e-5, 1e-12);
    // The reset calibration reads 0.0 at the reset zero.
    c.ResetPressureCalibrations();
    status.d.ulSampleRaw = 887000;
    EXPECT_EQ(c.GetSamplePressure(), 0.0);
}

TEST_F(AMControlTest, PoPressureNeedsAPoTube) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    status.d.ulPoRaw = 887000 + 10;
    unsigned long counts = 4242;
    // Without the Po tube bit the pressure is 0.0 whatever ulPoRaw holds, and the caller's count
    // is not written. A caller must therefore set its variable beforehand.
    EXPECT_EQ(c.GetPoPressure(&counts), 0.0);
    EXPECT_EQ(counts, 4242u);  // untouched
    status.d.ulHardware = HardwareBits::kPoTube;
    EXPECT_NEAR(c.GetPoPressure(&counts), 10 * 0.0001252, 1e-12);
    EXPECT_EQ(counts, 887010u);
}

TEST_F(AMControlTest, QuantityAdsorbedPicksItsFactorAndAvoidsDivisionByZero) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    status.d.sCalibration.dQuantityFactorAbove = 30.0;
    status.d.sCalibration.dQuantityFactorBelow = 40.0;
    // The divisor is the temperature count less 520000, so this reading makes it exactly 0, and
    // the result is 0.0 instead of an infinity.
    status.d.ulResTempRaw = 520000;
    status.d.ulResDiffRaw = 3200100;
    EXPECT_EQ(c.GetQuantityAdsorbed(), 0.0);
    status.d.ulResTempRaw = 520000 + 1000;
    // The sign of the differential count, measured from 3200000, picks the factor: +100 uses the
    // Above factor and gives 3.0, -100 uses the Below factor and gives -4.0.
    EXPECT_NEAR(c.GetQuantityAdsorbed(), 100.0 * 30.0 / 1000.0, 1e-12);
    status.d.ulResDiffRaw = 3200000 - 100;
    EXPECT_NEAR(c.GetQuantityAdsorbed(), -100.0 * 40.0 / 1000.0, 1e-12);
}

TEST_F(AMControlTest, ElevatorStateAndModelNameFromTheHardwareWord) {
    CAMStatus s(status);
    struct Case {
        // The cases fix the precedence of the bits: raise and lower together give 3, and lower
        // outranks a status bit set with it. The status bits decide when neither command bit is
        // set, and an empty word gives 2.
        uint32_t word;
        int state;
    } cases[] = {{HardwareBits::kElevatorRaise | HardwareBits::kElevatorLower, 3},
                 {HardwareBits::kElevatorLower | HardwareBits::kElevatorStatus10, 1},
                 {HardwareBits::kElevatorStatus10 | HardwareBits::kElevatorStatus11, 4},
                 {HardwareBits::kElevatorStatus11, 0},
                 {0, 2}};
    for (const auto& c : cases) {
        status.d.ulHardware = c.word;
        EXPECT_EQ(s.GetElevatorState(), c.state) << c.word;
    }
    status.d.ulHardware = HardwareBits::kNotTallElevator;
    EXPECT_EQ(s.GetModelName(), "a");
    status.d.ulHardware = HardwareBits::kPoTube;
    EXPECT_EQ(s.GetModelName(), "t");
    status.d.ulHardware = HardwareBits::kPoTube | HardwareBits::kNotTallElevator;
    EXPECT_EQ(s.GetModelName(), "p");
}

TEST_F(AMControlTest, ValveCommandsSendTheWholeShadow) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    c.SetValveState(CComManualTypes::eVacuum, eValveOpen);                                  // bit 5
    c.SetValvePairState(CComManualTypes::eValve4b, CComManualTypes::eValve4s, eValveOpen);  // 3, 2
    c.SetValveState(CComManualTypes::eSpare9, eValveOpen);
    c.SetElevator(CComManualTypes::eElevatorRaise);
    // Each command carries the bits of the earlier ones, though the test never updates the
    // hardware word in between: 0x20, then 0x20 | 0x0C = 0x2C, then 0x2C | 0x100 = 0x12C. The
    // spare valve travels under its own code, 51, and leaves no bit in that word.
    auto m1 = Next();
    EXPECT_EQ(m1.first, 50u);
    EXPECT_EQ(U32(m1.second), 0x20u);
    EXPECT_EQ(U32(Next().second), 0x2Cu);
    auto spare = Next();
    EXPECT_EQ(spare.first, 51u);
    EXPECT_EQ(U32(spare.second), 2u);
    EXPECT_EQ(U32(Next().second), 0x12Cu);
}

TEST_F(AMControlTest, PulsePairSendsNothingWhenThePairDisagrees) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    status.d.ulHardware = 1u << 3;  // valve 3 open, valve 4 closed
    c.PulseValvePair(CComManualTypes::eValve4b, CComManualTypes::eValve4s, 40);
    EXPECT_TRUE(PipeEmpty());
    status.d.ulHardware = 0;
    c.PulseValvePair(CComManualTypes::eValve4b, CComManualTypes::eValve4s, 40);
    auto m = Next();
    ASSERT_EQ(m.first, 54u);
    SOperation op;
    ASSERT_TRUE(op.FromBytes(m.second.data(), m.second.size()));
    // The pulse is two words in one message: the first opens both valves (bits 3 and 2, 0xC), the
    // second restores the closed state they started from. The kind is sent as the character code
    // of '1', not as the number 1.
    EXPECT_EQ(op.ulFirstWord, 0xCu);
    EXPECT_EQ(op.ulSecondWord, 0u);
    EXPECT_EQ(op.ulKind, static_cast<uint32_t>('1'));
    EXPECT_EQ(op.ulDurationMs, 40u);
    EXPECT_EQ(status.d.bOperationQueued, 0);  // a pulse does not queue an operation
}

TEST_F(AMControlTest, ManualControlFromTheKeyPipe) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    OwnedPipe keys;
    ASSERT_TRUE(MakeOwnedPipe(keys));
    // A pulse of valve 4 pulses the pair without a pair flag; a bad valve number is ignored.
    CAMControl::PipePulseValve(keys[1].get(), CComManualTypes::eValve4s, 25);
    CAMControl::PipeSetValve(keys[1].get(), static_cast<CComManualTypes::EValve>(42), false, true);
    CAMControl::PipeServoDir(keys[1].get(), 0);
    uint8_t code;
    // The caller takes the code byte and ReadManualControl the rest of the request. The ignored
    // valve request must still be consumed in full, or the next byte read here would not be 130.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(read(keys[0].get(), &code, 1), 1);
        EXPECT_EQ(code, 130);
        c.ReadManualControl(keys[0].get());
    }
    SOperation op;
    auto m = Next();
    ASSERT_EQ(m.first, 54u);
    op.FromBytes(m.second.data(), m.second.size());
    EXPECT_EQ(op.ulFirstWord, 0xCu);
    auto dir = Next();  // logical negation: 0 -> direction 1 (bit 15 clear)
    EXPECT_EQ(dir.first, 50u);
    EXPECT_EQ(U32(dir.second) & HardwareBits::kServoDirection0, 0u);
    EXPECT_TRUE(PipeEmpty());
}

TEST_F(AMControlTest, ServoTargetsInCounts) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    c.SetServoDirection(eServoDirection0);
    // Takes the direction command off the pipe so that the next message read is the target.
    Next();
    c.SetServoTarget(100.0, true);
    // Pressure becomes sample counts first, then servo counts, truncated at each step: 100 /
    // 0.0001252 gives 798722, plus 887000 is 1685722; divided by 132.2 that is 12751, less 4700 is
    // 8051.
    double sample = std::trunc(100.0 / 0.0001252) + 887000;
    EXPECT_EQ(U32(Next().second), static_cast<uint32_t>(std::trunc(sample / 132.2) - 4700));
    c.SetBalanceServoTarget(1.0, true);
    // The balance target needs one step only: 1.0 / 0.0003784 truncates to 2642, plus 33600 is
    // 36242.
    EXPECT_EQ(U32(Next().second), static_cast<uint32_t>(std::trunc(1.0 / 0.0003784) + 33600));
    c.SetServoTarget(std::nan(""), false);  // a target that is no number sends nothing
    EXPECT_TRUE(PipeEmpty());
    // The refused target does not replace the last good one.
    EXPECT_EQ(c.GetServoTarget(), 100.0);
}

// A calibration record that did not come through the chain's reply parser (the key pipe, an old
// segment) can still hold a factor or scale no target can be computed with: nothing is sent then.
TEST_F(AMControlTest, ServoTargetWithAnUnusableFactorSendsNothing) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    for (EServoDirection dir : {eServoDirection0, eServoDirection1}) {
        c.SetServoDirection(dir);
        Next();
        // Zero makes the division infinite, while 1e-300 gives a finite result near 1e306 that no
        // 32-bit count can hold. A check for finite values alone would let the second one through.
        for (double factor : {0.0, 1e-300}) {
            // Both factors are set because the direction decides which one is used.
            status.d.sCalibration.dServoRiseFactor = factor;
            status.d.sCalibration.dServoFallFactor = factor;
            c.SetServoTarget(100.0, false);
            EXPECT_TRUE(PipeEmpty()) << factor;
        }
    }
    // With the default record back, the same call sends again, so the silence above came from the
    // factor and not from the direction or the target.
    status.d.sCalibration = SCalibrationARM();
    c.SetServoTarget(100.0, false);
    EXPECT_EQ(Next().first, 52u);
}

TEST_F(AMControlTest, PoMatchWithATinyPoScaleFails) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    status.d.ulSampleRaw = 887000 + 100000;
    status.d.ulPoRaw = 900000;
    // The sample pressure, 100000 x 0.0001252 = 12.52, divided by this scale is far outside the
    // range of a count, so the match reports 0 and sends nothing.
    status.d.sCalibration.dPoScale = 1e-300;
    EXPECT_EQ(c.MatchPoOffset(), 0);
    EXPECT_TRUE(PipeEmpty());
    status.d.sCalibration.dPoScale = 0.0001252;
    status.d.ulPoRaw = 887000 + 200000;
    EXPECT_EQ(c.MatchPoOffset(), 1);
    // The new zero is the Po reading less the sample pressure in Po counts: 1087000 - 12.52 /
    // 0.0001252 = 987000. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(status.d.sCalibration.lPoZero, 887000 + 100000, 1);
}

// Request 130's elevator value is a 32-bit number from the link: anything but lower (0) or
// raise (1) stops the elevator.
TEST_F(AMControlTest, ElevatorValueFromTheKeyPipeOutsideItsChoicesStops) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    OwnedPipe keys;
    ASSERT_TRUE(MakeOwnedPipe(keys));
    const uint32_t both = HardwareBits::kElevatorRaise | HardwareBits::kElevatorLower;
    // The order matters: 5 follows a raise and 0xFFFFFFFF follows a lower, so a stop has to clear
    // a bit that the case before it set.
    struct Case {
        uint32_t value;
        uint32_t bits;
    } cases[] = {{1, HardwareBits::kElevatorRaise},
                 {5, 0},
                 {0, HardwareBits::kElevatorLower},
                 {0xFFFFFFFFu, 0},
                 {2, 0}};
    for (const auto& cs : cases) {
        CAMControl::PipeElevator(keys[1].get(), cs.value);
        uint8_t code;
        ASSERT_EQ(read(keys[0].get(), &code, 1), 1);
        c.ReadManualControl(keys[0].get());
        auto m = Next();
        ASSERT_EQ(m.first, 50u) << cs.value;
        EXPECT_EQ(U32(m.second) & both, cs.bits) << cs.value;
    }
}

TEST_F(AMControlTest, ZeroingChecksEverySelectedZeroBeforeSendingAny) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    status.d.ulSampleFiltered = 900000;
    status.d.ulPoFiltered = 99999;  // bad
    status.d.ulPortDiffRaw = 9000000;
    status.d.ulResDiffFiltered = 3000000;
    std::vector<bool> all = {true, true, true, true};
    // The sample reading is valid and its zero could be stored, but the bad Po count rejects the
    // whole call, so neither the record nor the pipe changes.
    EXPECT_EQ(c.ZeroTransducers(all, false), 1);
    EXPECT_TRUE(PipeEmpty());
    EXPECT_EQ(status.d.sCalibration.lSampleZero, 887000);
    // 100000 is the lowest Po count shown to pass, one above the refused value.
    status.d.ulPoFiltered = 100000;
    // The second argument also stores the zeros in the reference record and sends it as message
    // 58, after the calibration in message 57.
    EXPECT_EQ(c.ZeroTransducers(all, true), 4);
    EXPECT_EQ(Next().first, 57u);
    auto ref = Next();
    EXPECT_EQ(ref.first, 58u);
    EXPECT_EQ(status.d.sCalibration.lSampleZero, 900000);
    EXPECT_EQ(status.d.sReference.alZero[SReferenceCalibration::ePo], 100000);
}

TEST_F(AMControlTest, CalibrationLimits) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    EXPECT_EQ(c.SetQuantityAdsorbedCalibration(16.25, 65.0), 1);
    EXPECT_EQ(c.SetQuantityAdsorbedCalibration(16.2, 30.0), 0);
    // Counts below the zero give a huge unsigned difference and a scale far too small.
    status.d.ulSampleRaw = 886000;
    // 886000 - 887000 wraps to 4294966296, and 760 divided by that is about 1.8e-7, against a
    // normal scale of about 1.25e-4.
    EXPECT_EQ(c.ScaleTransducers({true, false}, 760.0), 0);
    status.d.ulSampleRaw = 887000 + 6070000;  // 760 / 6.07e6 = 1.252e-4
    EXPECT_EQ(c.ScaleTransducers({true, false}, 760.0), 4);
    status.d.ulBalanceServoTarget = 29503;
    EXPECT_EQ(c.SetBalanceServoOffset(), 0);
    status.d.ulBalanceServoTarget = 29504;
    EXPECT_EQ(c.SetBalanceServoOffset(), 1);
}

TEST_F(AMControlTest, ServoCalibrationNeedsAFirstPointAndAFactorInRange) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    // A second point has nothing to be measured from until a first one is set, so it fails at
    // once.
    EXPECT_EQ(c.SetSecondServoCalibrationPoint(), 0);
    auto point = [&](uint32_t servo, uint32_t sample) {
        status.d.ulSampleServoTarget = servo;
        status.d.ulSampleRaw = sample;
    };
    // The factor is the sample difference over the servo difference, here always 1000 servo
    // counts. 66.0 lies just below half of 132.2 and 265.0 just above its double; both are
    // refused.
    struct Case {
        double factor;
        int result;
    } cases[] = {{66.0, 0}, {265.0, 0}, {132.2, 1}};
    for (const auto& cs : cases) {
        point(10000, 1000000);
        EXPECT_EQ(c.SetFirstServoCalibrationPoint(), 1);
        point(11000, 1000000 + static_cast<uint32_t>(cs.factor * 1000));
        EXPECT_EQ(c.SetSecondServoCalibrationPoint(), cs.result) << cs.factor;
    }
    EXPECT_NEAR(status.d.sCalibration.dServoRiseFactor, 132.2, 1e-9);
    // After a success the first point must be set again.
    EXPECT_EQ(c.SetSecondServoCalibrationPoint(), 0);
}

TEST_F(AMControlTest, SerialNumberTravelsAsFourCharactersAndItsNul) {
    CAMControl c(0, m_pipe[1].get(), status, shared, false);
    c.SetSerialNumber("123456");
    auto m = Next();
    EXPECT_EQ(m.first, 48u);
    // The payload has a fixed size of five bytes: a longer number is cut to its first four
    // characters and the NUL still follows.
    EXPECT_EQ(m.second, (std::vector<uint8_t>{'1', '2', '3', '4', 0}));
}

TEST(CalibrationRecord, BytesAtTheirOffsets) {
    SCalibrationARM c;
    auto b = c.ToBytes();
    // Size and offsets form the record's binary layout, so a field that is moved or resized breaks
    // these checks even when a round trip through the same code would still agree.
    ASSERT_EQ(b.size(), 144u);
    qvx::CByteReader r(b.data(), b.size());
    r.Seek(28);
    EXPECT_EQ(r.GetI32(), 887000);
    r.Seek(40);
    EXPECT_EQ(r.GetF64(), 0.0001252);
    r.Seek(112);
    EXPECT_EQ(r.GetI32(), -4700);
    r.Seek(136);
    EXPECT_EQ(r.GetI32(), 33600);
    SCalibrationARM back;
    back.lSampleZero = 5;
    // One byte short is refused before anything is stored, which the marker value 5 proves; the
    // full length then overwrites it.
    EXPECT_FALSE(back.FromBytes(b.data(), 143));
    EXPECT_EQ(back.lSampleZero, 5);
    EXPECT_TRUE(back.FromBytes(b.data(), 144));
    EXPECT_EQ(back, c);
}

}  // namespace
