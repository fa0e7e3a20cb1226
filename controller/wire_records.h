// The fixed binary records of the init, manual and operation channels, little-endian and packed,
// written and read through the byte stream only. Offsets are named once here; the operation
// state, analysis data, free space and volume-calibration records already lie in the module block
// in their wire layout and go out as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/am_control_base.h"

class CAMStatus;

namespace WireRecords {

inline constexpr size_t kInstConfigSize = 100;
inline constexpr size_t kCalibrationSize = 192;
inline constexpr size_t kFullHardwareStateSize = 116;
inline constexpr size_t kOperationStateSize = 100;
inline constexpr size_t kAnalysisDataSize = 32012;
inline constexpr size_t kFreespaceSize = 8;
inline constexpr size_t kVolumeCalSize = 168;

// Offsets in the operation-state record that the link process reads or fills.
namespace OperationState {
inline constexpr size_t kOldestLog = 0;
inline constexpr size_t kNextLog = 4;
inline constexpr size_t kStatus = 8;
// u16, the number of a diagnostic's operator prompt while it waits for its Enter, 0 otherwise (a
// field the record keeps free): a linked desktop shows the prompt and may answer it (Continue).
inline constexpr size_t kOperatorPrompt = 18;
// u32, the operation the module runs when the link did not start it (begun at the front panel):
// its text id, so a linked desktop can name it; 0 otherwise (a field the record keeps free).
inline constexpr size_t kPanelOperation = 24;
inline constexpr size_t kElapsedMinutes = 60;
inline constexpr size_t kNewVolumeCalData = 68;
inline constexpr size_t kPo = 92;
// u16 of module flags, filled by the link process (a field the record keeps free; an older
// desktop program never reads it): bit 0 set while the module does not answer its chain, so a
// linked desktop says so at once (its readings are the module's last ones) and refuses commands.
inline constexpr size_t kModuleState = 98;
inline constexpr uint16_t kModuleSilent = 1;
}  // namespace OperationState

// The status word of the operation state.
enum EOperationStatus : uint32_t {
    eStatusIdle = 0,
    eStatusRunning = 1,
    eStatusEnded = 2,
    eStatusCancelled = 3
};

// The first whitespace-separated word of a text ("" when there is none).
std::string FirstWord(const std::string& text);

// Instrument configuration: ready 0 leaves the rest of the record zero.
std::vector<uint8_t> BuildInstConfig(bool ready, const std::string& serial,
                                     const std::string& model);

// The calibration record: serial word and model letter, then the module calibration (f64 fields
// narrowed to f32) and the reference offsets.
std::vector<uint8_t> BuildCalibration(const std::string& serial, const std::string& model,
                                      const SCalibrationARM& calibration,
                                      const SReferenceCalibration& reference);
// The calibration fields of a record as the desktop program sends it (f32 widened; bytes 0-63 not
// used). False, and both outputs untouched, unless exactly 192 bytes are given.
bool ParseCalibration(const uint8_t* data, size_t size, SCalibrationARM& calibration,
                      SReferenceCalibration& reference);

// What the full hardware state shows, as read from a module's status.
struct SFullHardwareState {
    int iElevatorState = 2;
    bool fServoDirection0 = false;
    bool fServoOn = false;
    float fServoTarget = 0;
    bool fBalanceServoOn = false;
    float fBalanceServoTarget = 0;
    bool fBalanceServoEnabled = false;
    uint32_t ulSampleRaw = 0;
    float fSample = 0;
    uint32_t ulQuantityRaw = 0;
    float fQuantity = 0;
    uint32_t ulPortDiffRaw = 0;
    float fPortDiff = 0;
    uint32_t ulTemperatureRaw = 0;
    float fTemperature = 0;
    uint32_t ulPoRaw = 0;
    float fPo = 0;
    bool afValveOpen[10] = {};
};
SFullHardwareState ReadFullHardwareState(const CAMStatus& status);
std::vector<uint8_t> BuildFullHardwareState(const SFullHardwareState& state);

// Reads a u32, u16 or f32 field of a record held as bytes, and writes one.
uint32_t GetU32(const uint8_t* record, size_t offset);
uint16_t GetU16(const uint8_t* record, size_t offset);
float GetF32(const uint8_t* record, size_t offset);
void PutU32(uint8_t* record, size_t offset, uint32_t value);
void PutU16(uint8_t* record, size_t offset, uint16_t value);

}  // namespace WireRecords
