/*
 * Packs the degas unit's microsteps into the script buffer. A microstep method takes room with
 * Begin, giving the opcode and the payload size in bytes, then writes its fields at fixed offsets
 * from the returned pointer; on a null pointer it writes nothing and returns. Three of the waits
 * share one layout through AddHoldRecord, and the repeat until stable goes through the common
 * buffer's conditional repeat instead.
 */
#include "desktop/prep/scr_script_hlv.h"

#include "linklib/bytestream.h"

namespace {

// Every record field is little-endian, written where the record's room was taken.
template <typename T>
void PutHLVLe(uint8_t* at, T value) {
    // The value's type sets the byte count: a float or uint32_t fills 4 bytes, a double 8, so
    // callers must pass exactly the type their offsets allow for.
    qvx::CByteWriter::Encode(value, at);
}

}  // namespace

void CScrScriptHLV::AddSetValves(const std::array<uint32_t, kValveListWords>& words) {
    // The unit needs more than 128 bytes of room for it: the whole record is 128 bytes, and the
    // buffer takes a record only while it ends below the capacity, which is that rule.
    uint8_t* p = Begin(OpSetValves, 4 * kValveListWords);
    if (!p) return;
    // Word 10, the first close entry, lands at offset 40 and word 20, the first pulse entry, at
    // 80.
    for (uint32_t i = 0; i < kValveListWords; ++i) PutHLVLe(p + 4 * i, words[i]);
}

void CScrScriptHLV::AddSetServo(float target, uint32_t on) {
    uint8_t* p = Begin(OpSetServo, 8);
    if (!p) return;
    PutHLVLe(p, target);
    PutHLVLe(p + 4, on);
}

void CScrScriptHLV::AddSetServoRate(float target, float rate, uint32_t timeMs) {
    uint8_t* p = Begin(OpSetServoRate, 16);
    if (!p) return;
    PutHLVLe(p, target);
    PutHLVLe(p + 4, rate);
    PutHLVLe(p + 8, timeMs);
    // Typed as uint32_t so that it fills the last 4 of the 16 bytes.
    PutHLVLe(p + 12, uint32_t{1});
}

void CScrScriptHLV::AddSetTemperatures(const std::array<SMantle, 6>& mantles, uint32_t option) {
    uint8_t* p = Begin(OpSetTemperatures, 104);
    if (!p) return;
    for (size_t i = 0; i < mantles.size(); ++i) {
        uint8_t* m = p + 16 * i;
        PutHLVLe(m, mantles[i].setTemperature);
        PutHLVLe(m + 4, mantles[i].rampRate);
        PutHLVLe(m + 8, mantles[i].included);
        PutHLVLe(m + 12, mantles[i].heaterOn);
    }
    // Six blocks of 16 bytes end at 96. Bytes 100 to 103 are not written here, and the step test
    // reads them as 0, so the room must come zeroed.
    PutHLVLe(p + 96, option);
}

void CScrScriptHLV::AddMeasureOutgas(uint32_t option, uint32_t signal, uint32_t durationMs,
                                     uint32_t table) {
    uint8_t* p = Begin(OpMeasureOutgas, 16);
    if (!p) return;
    PutHLVLe(p, option);
    PutHLVLe(p + 4, signal);
    PutHLVLe(p + 8, durationMs);
    PutHLVLe(p + 12, table);
}

void CScrScriptHLV::AddWaitTime(uint32_t ms) {
    if (uint8_t* p = Begin(OpWaitTime, 8)) PutHLVLe(p, ms);
}

void CScrScriptHLV::AddWaitPrompt(uint16_t textLine) {
    if (uint8_t* p = Begin(OpWaitPrompt, 8)) PutHLVLe(p + 4, uint32_t{textLine});
}

void CScrScriptHLV::AddWaitPressure(double target, uint32_t holdMs, uint32_t hold,
                                    uint32_t direction, uint32_t signal) {
    uint8_t* p = Begin(OpWaitPressure, 24);
    if (!p) return;
    // The target stays a double and takes bytes 0 to 7, so the next field starts at 8.
    PutHLVLe(p, target);
    PutHLVLe(p + 8, holdMs);
    PutHLVLe(p + 12, hold);
    PutHLVLe(p + 16, direction);
    PutHLVLe(p + 20, signal);
}

// The meaning of the last word depends on the opcode: the signal for a pressure slope, the mantle
// for the two temperature waits.
void CScrScriptHLV::AddHoldRecord(uint32_t opcode, float value, uint32_t holdMs, uint32_t hold,
                                  uint32_t last) {
    uint8_t* p = Begin(opcode, 16);
    if (!p) return;
    PutHLVLe(p, value);
    PutHLVLe(p + 4, holdMs);
    PutHLVLe(p + 8, hold);
    PutHLVLe(p + 12, last);
}

void CScrScriptHLV::AddWaitPressureSlope(float slope, uint32_t holdMs, uint32_t hold,
                                         uint32_t signal) {
    AddHoldRecord(OpWaitPressureSlope, slope, holdMs, hold, signal);
}

void CScrScriptHLV::AddWaitTemperature(float temperature, uint32_t holdMs, uint32_t hold,
                                       uint32_t mantle) {
    AddHoldRecord(OpWaitTemperature, temperature, holdMs, hold, mantle);
}

void CScrScriptHLV::AddWaitTemperatureSlope(float slope, uint32_t holdMs, uint32_t hold,
                                            uint32_t mantle) {
    AddHoldRecord(OpWaitTemperatureSlope, slope, holdMs, hold, mantle);
}

void CScrScriptHLV::AddRepeatUntilStable(uint16_t maxPasses, uint16_t untilKind, float slope,
                                         uint32_t interval, uint32_t points) {
    // Zero-filled because the fourth word, bytes 12 to 15, is sent as 0 and not written below.
    std::array<uint8_t, 16> condition{};
    PutHLVLe(condition.data(), slope);
    PutHLVLe(condition.data() + 4, interval);
    PutHLVLe(condition.data() + 8, points);
    AddConditionalRepeatStart(maxPasses, untilKind != 0 ? kRepeatCondition : uint16_t{0},
                              condition.data(), static_cast<uint16_t>(condition.size()));
}
