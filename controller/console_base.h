// The console of a module as the operator console model writes to and reads from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controller/am_control_base.h"

// Key codes the console delivers (bytes below 128; 255 means no key).
enum EKeyCode : int {
    KEY_ANALYZE = 1,
    KEY_BACK = 2,
    KEY_SCREEN_DUMP = 4,
    KEY_SEND_PRESSURE = 5,
    KEY_SEND_QUANTITY = 6,
    KEY_DIAGNOSTICS = 7,
    KEY_BACKSPACE = 8,
    KEY_SERIAL_COMMAND = 11,
    KEY_ENTER = 13,
    KEY_NEXT = 14,
    KEY_CALIBRATE = 15,
    KEY_PRINT = 16,
    KEY_QUICKSTART = 17,
    KEY_REVIEW = 18,
    KEY_TRANSMIT = 20,
    KEY_SETUP = 21,
    KEY_IDENTIFY = 22,
    KEY_DONE = 23,
    KEY_CLEAR = 24,
    KEY_MANUAL = 25,
    KEY_ZERO = 26,
    KEY_ESCAPE = 27,
    KEY_SERVO = 29,
    KEY_DELETE = 127,
    KEY_NONE = 255
};

// Request codes on a key pipe (128 to 145) and the sizes of their records.
namespace Request {
enum ECode : int {
    eStartAnalysis = 128,
    eScript = 129,
    eManualControl = 130,
    eStartPo = 131,
    eReset = 132,
    eZeroTransducers = 133,
    eUnused134 = 134,
    eMatchTransducers = 135,
    eDosingServoCal = 136,
    eBalanceServoCal = 137,
    eQuantityAdsorbedCal = 138,
    eScaleTransducers = 139,
    eResetPressureCalibrations = 140,
    eInitDataStorage = 141,
    eSetCalibration = 142,
    eSetReferenceOffsets = 143,
    eReferenceOffsetsByOptions = 144,
    eClearMessages = 145
};
inline constexpr size_t kStartAnalysisSize = 8128;
inline constexpr size_t kPoOptionsSize = 4;
inline constexpr size_t kZeroOptionsSize = 16;
inline constexpr size_t kQuantityCalSize = 8;
inline constexpr size_t kScalePressureSize = 12;
// The record size that follows a request code (0 for none, -1 for codes read by others).
int RecordSize(int code);
}  // namespace Request

class CConsoleBase {
public:
    virtual ~CConsoleBase() = default;
    virtual void SetUnitString(const std::string& a, const std::string& b, const std::string& c,
                               const std::string& d) = 0;
    virtual std::string GetUnitString() const = 0;
    virtual int GetKey() = 0;
    virtual std::string GetLine(unsigned n) const = 0;
    virtual void SetLine(unsigned n, const std::string& text) = 0;
    virtual std::string GetTopLine() const = 0;
    virtual void SetTopLine(const std::string& text) = 0;
    virtual bool ShowCursor(unsigned row, unsigned column) = 0;
    virtual void HideCursor() = 0;
    virtual void Beep(int n) = 0;
    virtual const std::vector<uint8_t>& GetFrontEndAnalysisParameters() const = 0;
    virtual const std::vector<uint8_t>& GetFrontEndPoParameters() const = 0;
    virtual const std::vector<uint8_t>& GetFrontEndZeroTransducer() const = 0;
    virtual const std::vector<uint8_t>& GetFrontEndVolumeAdsorbedCal() const = 0;
    virtual const std::vector<uint8_t>& GetFrontEndScaleTransducersCal() const = 0;
    virtual const SCalibrationARM& GetFrontEndAMCalData() const = 0;
    virtual const SReferenceCalibration& GetFrontEndAMRefCalData() const = 0;
    virtual void UpdateDisplay() {}
    virtual bool IsRemote() const { return false; }
};
