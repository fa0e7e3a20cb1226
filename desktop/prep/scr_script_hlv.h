// The vacuum degas unit's byte-code buffer: the script's own control records of the common
// buffer and the unit's microsteps (opcodes 0 to 15), each written whole or not at all.
#pragma once

#include <array>
#include <cstdint>

#include "desktop/scripts/steps/scr_script_base.h"

class CScrScriptHLV : public CScrScriptBase {
public:
    // The unit's microsteps.
    enum EHLVOp : uint32_t {
        OpWaitTime = 0,
        OpWaitPrompt = 1,
        OpWaitPressure = 2,
        OpWaitPressureSlope = 3,
        OpWaitTemperature = 4,
        OpWaitTemperatureSlope = 5,
        OpSetValves = 6,
        OpSetServo = 7,
        OpSetServoRate = 8,
        OpSetTemperatures = 10,
        OpMeasureOutgas = 13,
    };
    // The condition number of a repeat until stable with its until-kind set (0 without).
    static constexpr uint16_t kRepeatCondition = 1;
    // The valve record is written only while more than this many bytes are free.
    static constexpr uint32_t kValvesRoom = 128;
    static constexpr uint32_t kValveListWords = 30;

    explicit CScrScriptHLV(uint32_t capacity) : CScrScriptBase(capacity) {}

    // Each list holds valve numbers ended by 255 (words 0-9 open, 10-19 close, 20-29 pulse).
    void AddSetValves(const std::array<uint32_t, kValveListWords>& words);
    void AddSetServo(float target, uint32_t on);
    void AddSetServoRate(float target, float rate, uint32_t timeMs);
    struct SMantle {
        float setTemperature = 0;
        float rampRate = 0;
        uint32_t included = 0;
        uint32_t heaterOn = 0;
    };
    void AddSetTemperatures(const std::array<SMantle, 6>& mantles, uint32_t option);
    void AddMeasureOutgas(uint32_t option, uint32_t signal, uint32_t durationMs, uint32_t table);
    void AddWaitTime(uint32_t ms);
    void AddWaitPrompt(uint16_t textLine);
    void AddWaitPressure(double target, uint32_t holdMs, uint32_t hold, uint32_t direction,
                         uint32_t signal);
    void AddWaitPressureSlope(float slope, uint32_t holdMs, uint32_t hold, uint32_t signal);
    void AddWaitTemperature(float temperature, uint32_t holdMs, uint32_t hold, uint32_t mantle);
    void AddWaitTemperatureSlope(float slope, uint32_t holdMs, uint32_t hold, uint32_t mantle);
    // The repeat until stable: maximum passes, the condition number (kRepeatCondition when
    // untilKind is set, else 0) and the 16-byte condition (f32 slope, u32 interval, u32 stable
    // points, u32 0).
    void AddRepeatUntilStable(uint16_t maxPasses, uint16_t untilKind, float slope,
                              uint32_t interval, uint32_t points);

private:
    // The wait records with a value, a hold time, a hold flag and a last word.
    void AddHoldRecord(uint32_t opcode, float value, uint32_t holdMs, uint32_t hold, uint32_t last);
};
