/*
 * Packs module data into fixed records and reads the calibration record back. The builders put the
 * fields one after another, so the order of the Put calls is the format itself. For the hardware
 * state, ReadFullHardwareState first takes a snapshot of the status and BuildFullHardwareState
 * then encodes that snapshot alone. The small functions at the end work on single fields of
 * records already held as bytes.
 */
#include "controller/wire_records.h"

#include <cstring>

#include "controller/am_control.h"
#include "linklib/bytestream.h"

namespace WireRecords {

std::string FirstWord(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    // " 217 B" gives start 1 and end 4, so "217"; a word with no blank after it runs to the end of
    // the text.
    size_t start = text.find_first_not_of(blanks);
    if (start == std::string::npos) return {};
    size_t end = text.find_first_of(blanks, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {
// A text field: at most width - 1 characters, so that a NUL always ends it inside its width.
void PutText(qvx::CByteWriter& w, const std::string& text, size_t width) {
    w.PutFixedText(text.substr(0, width - 1), width);
}
}  // namespace

std::vector<uint8_t> BuildInstConfig(bool ready, const std::string& serial,
                                     const std::string& model) {
    qvx::CByteWriter w(kInstConfigSize);
    w.PutU32(ready ? 1 : 0);
    if (ready) {
        PutText(w, FirstWord(serial), 32);
        PutText(w, "1.0", 32);
        PutText(w, model, 4);
    }
    // Fills up whatever was written: 28 bytes after the ready fields (4 + 32 + 32 + 4 = 72), 96
    // after a bare zero flag.
    w.PutZeros(kInstConfigSize - w.Size());
    return w.Take();
}

// A heading of 64 bytes, 24 fields of four bytes and four zero/time pairs make 64 + 96 + 32 = 192.
// ParseCalibration reads the fields in this same order, so a field added or moved here must follow
// there, and kCalibrationSize with any change in length.
std::vector<uint8_t> BuildCalibration(const std::string& serial, const std::string& model,
                                      const SCalibrationARM& c, const SReferenceCalibration& r) {
    qvx::CByteWriter w(kCalibrationSize);
    PutText(w, FirstWord(serial), 32);
    PutText(w, model, 4);
    w.PutZeros(28);
    w.PutI32(c.lSampleZero);
    w.PutF32(static_cast<float>(c.dSampleScale));
    w.PutI32(c.lSampleZeroTime);
    w.PutI32(c.lSampleScaleTime);
    w.PutI32(c.lResDiffZero);
    w.PutF32(static_cast<float>(c.dQuantityFactorAbove));
    w.PutF32(static_cast<float>(c.dQuantityFactorBelow));
    w.PutI32(c.lResDiffZeroTime);
    w.PutI32(c.lQuantityTime);
    w.PutI32(c.lPortDiffZero);
    w.PutI32(c.lPortDiffZeroTime);
    w.PutF32(static_cast<float>(c.dServoLowPressure));
    w.PutF32(static_cast<float>(c.dServoHighPressure));
    w.PutI32(c.lServoRiseOffset);
    w.PutF32(static_cast<float>(c.dServoRiseFactor));
    w.PutI32(c.lServoFallOffset);
    w.PutF32(static_cast<float>(c.dServoFallFactor));
    w.PutI32(c.lServoTime);
    w.PutI32(c.lBalanceZero);
    w.PutI32(c.lBalanceZeroTime);
    w.PutI32(c.lPoZero);
    w.PutF32(static_cast<float>(c.dPoScale));
    w.PutI32(c.lPoZeroTime);
    w.PutI32(c.lPoScaleTime);
    for (int i = 0; i < 4; ++i) {
        w.PutI32(r.alZero[i]);
        w.PutI32(r.alTime[i]);
    }
    return w.Take();
}

bool ParseCalibration(const uint8_t* data, size_t size, SCalibrationARM& calibration,
                      SReferenceCalibration& reference) {
    // The exact size is checked once here; the 64 bytes skipped and 128 read below then stay
    // inside the data.
    if (data == nullptr || size != kCalibrationSize) return false;
    qvx::CByteReader in(data, size);
    in.Skip(64);
    // The fields are gathered in new objects that replace both outputs whole at the end, so a
    // member the record does not carry would not keep the caller's earlier value.
    SCalibrationARM c;
    SReferenceCalibration r;
    auto f = [&]() { return static_cast<double>(in.GetF32()); };
    c.lSampleZero = in.GetI32();
    c.dSampleScale = f();
    c.lSampleZeroTime = in.GetI32();
    c.lSampleScaleTime = in.GetI32();
    c.lResDiffZero = in.GetI32();
    c.dQuantityFactorAbove = f();
    c.dQuantityFactorBelow = f();
    c.lResDiffZeroTime = in.GetI32();
    c.lQuantityTime = in.GetI32();
    c.lPortDiffZero = in.GetI32();
    c.lPortDiffZeroTime = in.GetI32();
    c.dServoLowPressure = f();
    c.dServoHighPressure = f();
    c.lServoRiseOffset = in.GetI32();
    c.dServoRiseFactor = f();
    c.lServoFallOffset = in.GetI32();
    c.dServoFallFactor = f();
    c.lServoTime = in.GetI32();
    c.lBalanceZero = in.GetI32();
    c.lBalanceZeroTime = in.GetI32();
    c.lPoZero = in.GetI32();
    c.dPoScale = f();
    c.lPoZeroTime = in.GetI32();
    c.lPoScaleTime = in.GetI32();
    for (int i = 0; i < 4; ++i) {
        r.alZero[i] = in.GetI32();
        r.alTime[i] = in.GetI32();
    }
    calibration = c;
    reference = r;
    return true;
}

SFullHardwareState ReadFullHardwareState(const CAMStatus& status) {
    SFullHardwareState s;
    s.iElevatorState = status.GetElevatorState();
    s.fServoDirection0 = status.GetServoDirection() == eServoDirection0;
    s.fServoOn = status.GetServoOn();
    s.fServoTarget = static_cast<float>(status.GetServoTarget());
    s.fBalanceServoEnabled = status.GetBalanceServoEnabled();
    // Comes after the two flags it combines: the balance servo counts as on only while it is
    // enabled and the servo is on.
    s.fBalanceServoOn = s.fBalanceServoEnabled && s.fServoOn;
    s.fBalanceServoTarget = static_cast<float>(status.GetBalanceServoTarget());
    // One counts variable serves all the readings, so each raw value has to be stored before the
    // next getter overwrites it. temp only fills an argument of GetQuantityAdsorbed.
    unsigned long counts = 0, temp = 0;
    s.fSample = static_cast<float>(status.GetSamplePressure(&counts));
    s.ulSampleRaw = static_cast<uint32_t>(counts);
    s.fQuantity = static_cast<float>(status.GetQuantityAdsorbed(&counts, &temp));
    s.ulQuantityRaw = static_cast<uint32_t>(counts);
    s.fPortDiff = static_cast<float>(status.GetPortDifferentialPressure(&counts));
    s.ulPortDiffRaw = static_cast<uint32_t>(counts);
    s.fTemperature = static_cast<float>(status.GetReservoirTemperature(&counts));
    s.ulTemperatureRaw = static_cast<uint32_t>(counts);
    s.fPo = static_cast<float>(status.GetPoPressure(&counts));
    s.ulPoRaw = static_cast<uint32_t>(counts);
    for (int v = 0; v < 10; ++v) {
        s.afValveOpen[v] =
            status.GetValveState(static_cast<CComManualTypes::EValve>(v)) == eValveOpen;
    }
    return s;
}

std::vector<uint8_t> BuildFullHardwareState(const SFullHardwareState& s) {
    // Four flag bytes, 8 servo words, 10 words of raw and real readings and 10 valve words make 4
    // + 32 + 40 + 40 = 116. The servo direction goes out twice, at offsets 4 and 20.
    qvx::CByteWriter w(kFullHardwareStateSize);
    // One flag byte each for the elevator states 4, 0, 3 and 1, in that order: state 3 gives 0 0 1
    // 0, and state 2 leaves all four zero.
    w.PutU8(s.iElevatorState == 4);
    w.PutU8(s.iElevatorState == 0);
    w.PutU8(s.iElevatorState == 3);
    w.PutU8(s.iElevatorState == 1);
    w.PutU32(s.fServoDirection0);
    w.PutU32(s.fServoOn);
    w.PutF32(s.fServoTarget);
    w.PutU32(1);  // the dosing servo is always enabled
    w.PutU32(s.fServoDirection0);
    w.PutU32(s.fBalanceServoOn);
    w.PutF32(s.fBalanceServoTarget);
    w.PutU32(s.fBalanceServoEnabled);
    w.PutU32(s.ulSampleRaw);
    w.PutF32(s.fSample);
    w.PutU32(s.ulQuantityRaw);
    w.PutF32(s.fQuantity);
    w.PutU32(s.ulPortDiffRaw);
    w.PutF32(s.fPortDiff);
    w.PutU32(s.ulTemperatureRaw);
    w.PutF32(s.fTemperature);
    w.PutU32(s.ulPoRaw);
    w.PutF32(s.fPo);
    for (bool open : s.afValveOpen) w.PutU32(open ? 1 : 0);
    return w.Take();
}

// The caller must keep offset + 4 within the record; offset need not be a multiple of 4.
uint32_t GetU32(const uint8_t* record, size_t offset) {
    return qvx::CByteReader(record + offset, 4).GetU32();
}
uint16_t GetU16(const uint8_t* record, size_t offset) {
    return qvx::CByteReader(record + offset, 2).GetU16();
}
float GetF32(const uint8_t* record, size_t offset) {
    return qvx::CByteReader(record + offset, 4).GetF32();
}
void PutU32(uint8_t* record, size_t offset, uint32_t value) {
    // Encode learns the field width only from the type of value: four bytes here, two in PutU16.
    qvx::CByteWriter::Encode(value, record + offset);
}

void PutU16(uint8_t* record, size_t offset, uint16_t value) {
    qvx::CByteWriter::Encode(value, record + offset);
}

}  // namespace WireRecords
