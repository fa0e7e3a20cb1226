/*
 * Turns the module's records into fixed-size byte strings and back, and holds the small
 * calculations on hardware words and counts. Each ToBytes and its FromBytes walk the fields in the
 * same order, so a change to one must be made in the other and in kSize. The decoders refuse a
 * null pointer or any size but kSize before they read. The free functions keep no state: they work
 * on their arguments alone.
 */
#include "controller/am_control_base.h"

#include "linklib/bytestream.h"

std::vector<uint8_t> SCalibrationARM::ToBytes() const {
    qvx::CByteWriter w(kSize);
    w.PutI32(lResDiffZero);
    w.PutI32(lResDiffZeroTime);
    w.PutF64(dQuantityFactorAbove);
    w.PutF64(dQuantityFactorBelow);
    w.PutI32(lQuantityTime);
    w.PutI32(lSampleZero);
    w.PutI32(lSampleZeroTime);
    // The two doubles and five integers so far end at byte 36; four filler bytes put the next
    // double at 40, a multiple of eight. The later fillers do the same.
    w.PutZeros(4);
    w.PutF64(dSampleScale);
    w.PutI32(lSampleScaleTime);
    w.PutI32(lPoZero);
    w.PutI32(lPoZeroTime);
    w.PutZeros(4);
    w.PutF64(dPoScale);
    w.PutI32(lPoScaleTime);
    w.PutI32(lPortDiffZero);
    w.PutI32(lPortDiffZeroTime);
    w.PutZeros(4);
    w.PutF64(dServoLowPressure);
    w.PutF64(dServoHighPressure);
    w.PutF64(dServoRiseFactor);
    w.PutI32(lServoRiseOffset);
    w.PutZeros(4);
    w.PutF64(dServoFallFactor);
    w.PutI32(lServoFallOffset);
    w.PutI32(lServoTime);
    w.PutI32(lBalanceZero);
    w.PutI32(lBalanceZeroTime);
    return w.Take();
}

bool SCalibrationARM::FromBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size != kSize) return false;
    qvx::CByteReader r(data, size);
    // Decoded into a local copy, so that a failed check below leaves the record as it was.
    SCalibrationARM c;
    c.lResDiffZero = r.GetI32();
    c.lResDiffZeroTime = r.GetI32();
    c.dQuantityFactorAbove = r.GetF64();
    c.dQuantityFactorBelow = r.GetF64();
    c.lQuantityTime = r.GetI32();
    c.lSampleZero = r.GetI32();
    c.lSampleZeroTime = r.GetI32();
    r.Skip(4);
    c.dSampleScale = r.GetF64();
    c.lSampleScaleTime = r.GetI32();
    c.lPoZero = r.GetI32();
    c.lPoZeroTime = r.GetI32();
    r.Skip(4);
    c.dPoScale = r.GetF64();
    c.lPoScaleTime = r.GetI32();
    c.lPortDiffZero = r.GetI32();
    c.lPortDiffZeroTime = r.GetI32();
    r.Skip(4);
    c.dServoLowPressure = r.GetF64();
    c.dServoHighPressure = r.GetF64();
    c.dServoRiseFactor = r.GetF64();
    c.lServoRiseOffset = r.GetI32();
    r.Skip(4);
    c.dServoFallFactor = r.GetF64();
    c.lServoFallOffset = r.GetI32();
    c.lServoTime = r.GetI32();
    c.lBalanceZero = r.GetI32();
    c.lBalanceZeroTime = r.GetI32();
    if (!r.Ok() || !r.AtEnd()) return false;
    *this = c;
    return true;
}

std::vector<uint8_t> SReferenceCalibration::ToBytes() const {
    qvx::CByteWriter w(kSize);
    // The bytes alternate zero and time per channel, while the struct holds two separate arrays,
    // so a plain memory copy would give another order.
    for (int i = 0; i < 4; ++i) {
        w.PutI32(alZero[i]);
        w.PutI32(alTime[i]);
    }
    return w.Take();
}

bool SReferenceCalibration::FromBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size != kSize) return false;
    qvx::CByteReader r(data, size);
    for (int i = 0; i < 4; ++i) {
        alZero[i] = r.GetI32();
        alTime[i] = r.GetI32();
    }
    return true;
}

std::vector<uint8_t> SOperation::ToBytes() const {
    qvx::CByteWriter w(kSize);
    w.PutU32(ulFirstWord);
    w.PutU32(ulKind);
    w.PutU32(ulDurationMs);
    w.PutU32(ulSecondWord);
    return w.Take();
}

bool SOperation::FromBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size != kSize) return false;
    qvx::CByteReader r(data, size);
    ulFirstWord = r.GetU32();
    ulKind = r.GetU32();
    ulDurationMs = r.GetU32();
    ulSecondWord = r.GetU32();
    return true;
}

// Returns the changed word and leaves the caller's own alone. Opening valve 0 in word 0 sets bit 5
// and gives 0x20. Valves 8 and 9 have no entry in kValveBit, so the word comes back unchanged.
uint32_t SetValveBit(uint32_t word, CComManualTypes::EValve valve, EValveState state) {
    if (valve < 0 || valve > 7) return word;
    uint32_t bit = 1u << HardwareBits::kValveBit[valve];
    return state == eValveOpen ? (word | bit) : (word & ~bit);
}

double CountsToQuantityAdsorbed(long resDiffCounts, long tempCounts, double factor, long zero) {
    // Equal counts would make the divisor below zero. With zero 3200000 and factor 32.5, readings
    // of 3210000 and 530000 give 10000 * 32.5 / 10000 = 32.5.
    if (tempCounts == 520000) return 0.0;
    return static_cast<double>(resDiffCounts - zero) * factor /
           static_cast<double>(tempCounts - 520000);
}

std::string CAMControlBase::GetModelNameFromOptions(bool poTube, bool tallElevator) {
    // Without the tube the elevator is not looked at, so a tall one still gives "a".
    if (!poTube) return "a";
    return tallElevator ? "t" : "p";
}
