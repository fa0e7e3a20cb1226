// The hardware of one analysis module as the module processes see it: the calibration record, the
// reference offsets, the operation record, the bits of the hardware word, and the abstract
// interface through which every sequence reaches the module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The module's calibration (144 bytes on the key pipe, 24 values as text on the chain).
struct SCalibrationARM {
    int32_t lResDiffZero = 3200000;
    int32_t lResDiffZeroTime = 0;
    double dQuantityFactorAbove = 32.5;  // reading at or above the zero
    double dQuantityFactorBelow = 32.5;
    int32_t lQuantityTime = 0;
    int32_t lSampleZero = 887000;
    int32_t lSampleZeroTime = 0;
    double dSampleScale = 0.0001252;  // mmHg per count
    int32_t lSampleScaleTime = 0;
    int32_t lPoZero = 887000;
    int32_t lPoZeroTime = 0;
    double dPoScale = 0.0001252;
    int32_t lPoScaleTime = 0;
    int32_t lPortDiffZero = 9469000;
    int32_t lPortDiffZeroTime = 0;
    double dServoLowPressure = 50.0;    // mmHg
    double dServoHighPressure = 760.0;  // mmHg
    double dServoRiseFactor = 132.2;    // sample counts per servo count
    int32_t lServoRiseOffset = -4700;   // servo counts
    double dServoFallFactor = 132.2;
    int32_t lServoFallOffset = -4700;
    int32_t lServoTime = 0;
    int32_t lBalanceZero = 33600;  // servo counts
    int32_t lBalanceZeroTime = 0;

    static constexpr size_t kSize = 144;
    std::vector<uint8_t> ToBytes() const;
    // False (and the record untouched) unless exactly kSize bytes are given.
    bool FromBytes(const uint8_t* data, size_t size);
    bool operator==(const SCalibrationARM&) const = default;
};

// Second copy of selected zeros, for the uncalibrated reference readings: pairs of (zero counts,
// time) for the reservoir differential, sample port, Po port and port differential.
struct SReferenceCalibration {
    int32_t alZero[4] = {0, 0, 0, 0};
    int32_t alTime[4] = {0, 0, 0, 0};
    enum { eResDiff = 0, eSample = 1, ePo = 2, ePortDiff = 3 };

    static constexpr size_t kSize = 32;
    std::vector<uint8_t> ToBytes() const;
    bool FromBytes(const uint8_t* data, size_t size);
    bool operator==(const SReferenceCalibration&) const = default;
};

// An operation for the module: apply the first word, run the kind for the duration, apply the
// second word (16 bytes on the command pipe).
struct SOperation {
    uint32_t ulFirstWord = 0;
    uint32_t ulKind = 0;  // one character; a valve pulse is '1'
    uint32_t ulDurationMs = 0;
    uint32_t ulSecondWord = 0;

    static constexpr size_t kSize = 16;
    std::vector<uint8_t> ToBytes() const;
    bool FromBytes(const uint8_t* data, size_t size);
};

namespace CComManualTypes {
enum EValve {
    eVacuum = 0,
    eAdsorptive = 1,
    eHelium = 2,
    eValve4b = 3,
    eValve4s = 4,
    eValve5b = 5,
    eValve5s = 6,
    ePoValve = 7,
    eSpare8 = 8,
    eSpare9 = 9
};
enum ELEDState { eLEDOff = 0, eLEDOn = 1, eLEDBlink = 2 };
enum EElevatorActuation { eElevatorLower = 0, eElevatorRaise = 1, eElevatorStop = 2 };

// The valve of a number read from the link or a pipe; false (and `valve` untouched) for a number
// that names no valve.
inline bool ToValve(uint32_t value, EValve& valve) {
    if (value > eSpare9) return false;
    valve = static_cast<EValve>(value);
    return true;
}

// The LED state of a number read from the chain or a pipe; false (and `state` untouched) for a
// number that is not a state.
inline bool ToLEDState(uint32_t value, ELEDState& state) {
    if (value > eLEDBlink) return false;
    state = static_cast<ELEDState>(value);
    return true;
}
}  // namespace CComManualTypes

enum EValveState { eValveClosed = 0, eValveOpen = 1 };
enum EServoDirection { eServoDirection0 = 0, eServoDirection1 = 1 };

// Hardware word bits.
namespace HardwareBits {
constexpr uint32_t kElevatorRaise = 1u << 8;
constexpr uint32_t kElevatorLower = 1u << 9;
constexpr uint32_t kElevatorStatus10 = 1u << 10;
constexpr uint32_t kElevatorStatus11 = 1u << 11;
constexpr uint32_t kNotTallElevator = 1u << 12;
constexpr uint32_t kSampleServoOn = 1u << 13;
constexpr uint32_t kBalanceServoOn = 1u << 14;
constexpr uint32_t kServoDirection0 = 1u << 15;
constexpr uint32_t kPoTube = 1u << 16;
constexpr uint32_t kMask = 0xFFFFF;
// Valve n uses this bit of the word (valves 0-7).
constexpr int kValveBit[8] = {5, 6, 7, 3, 2, 1, 0, 4};
}  // namespace HardwareBits

uint32_t SetValveBit(uint32_t word, CComManualTypes::EValve valve, EValveState state);
double CountsToQuantityAdsorbed(long resDiffCounts, long tempCounts, double factor, long zero);

// The interface of one module's hardware (the operations the sequences use).
class CAMControlBase {
public:
    virtual ~CAMControlBase() = default;
    virtual std::string GetSerialNumber() const = 0;
    virtual std::string GetModelName() const = 0;
    virtual bool HasPoTube() const = 0;
    virtual bool HasTallElevator() const = 0;
    virtual void SetSerialNumber(const std::string& serial) = 0;
    virtual double GetSamplePressure(unsigned long* counts = nullptr, bool filtered = false) = 0;
    virtual double GetPoPressure(unsigned long* counts = nullptr, bool filtered = false) = 0;
    virtual double GetPortDifferentialPressure(unsigned long* counts = nullptr) = 0;
    virtual double GetQuantityAdsorbed(unsigned long* resDiff = nullptr,
                                       unsigned long* temp = nullptr, bool filtered = false) = 0;
    virtual double GetReservoirDifferentialPressure(unsigned long* counts = nullptr,
                                                    bool filtered = false) = 0;
    virtual EValveState GetValveState(CComManualTypes::EValve valve) = 0;
    virtual CComManualTypes::ELEDState GetPowerLEDState() = 0;
    virtual double GetServoTarget() = 0;
    virtual EServoDirection GetServoDirection() = 0;
    virtual bool GetServoOn() = 0;
    virtual bool GetBalanceServoEnabled() = 0;
    virtual double GetBalanceServoTarget() = 0;
    virtual double GetReservoirDifferentialPressureGold() = 0;
    virtual double GetSamplePressureGold() = 0;
    virtual double GetBalancePressureGold() = 0;
    virtual double GetPoPortPressureGold() = 0;
    virtual int GetElevatorState() = 0;
    virtual void SetValveState(CComManualTypes::EValve valve, EValveState state) = 0;
    virtual void SetValvePairState(CComManualTypes::EValve a, CComManualTypes::EValve b,
                                   EValveState state) = 0;
    virtual void SetAllValves(const EValveState states[8]) = 0;
    virtual void PulseValvePair(CComManualTypes::EValve a, CComManualTypes::EValve b,
                                unsigned long ms) = 0;
    virtual void PulseValve(CComManualTypes::EValve valve, unsigned long ms) = 0;
    virtual void SetServo(bool on, EServoDirection direction, double target, bool nominal) = 0;
    virtual void SetServoTarget(double pressure, bool nominal) = 0;
    virtual void SetServoDirection(EServoDirection direction) = 0;
    virtual void SetServoOn(bool on) = 0;
    virtual void SetBalanceServoEnabled(bool enabled) = 0;
    virtual void SetBalanceServoTarget(double value, bool nominal) = 0;
    virtual void SetPowerLEDState(CComManualTypes::ELEDState state) = 0;
    virtual void DoOperation(const SOperation& operation, bool wait) = 0;
    virtual void AveragePressures(bool on) = 0;
    virtual bool IsIdle() = 0;
    virtual bool IsActive() = 0;
    virtual bool IsOperationFinished() = 0;
    // Rounds of readings the module has answered so far; 0 where no count is kept.
    virtual uint32_t StatusRefreshes() { return 0; }
    // False while the module does not answer (its readings are then the last it gave).
    virtual bool ModuleAnswers() { return true; }
    virtual SCalibrationARM GetCalibrationData() = 0;
    virtual void CancelOperation() = 0;
    virtual void ResetPressureCalibrations() = 0;
    virtual void SetCalibrationData(const SCalibrationARM& calibration) = 0;
    virtual void SetReferenceCalibrationData(const SReferenceCalibration& reference) = 0;
    virtual void SetReferenceCalibrationByOptions(const std::vector<bool>& selection) = 0;
    virtual void SetElevator(CComManualTypes::EElevatorActuation actuation) = 0;
    virtual int ZeroTransducers(const std::vector<bool>& selection, bool saveAsReference) = 0;
    virtual int ScaleTransducers(const std::vector<bool>& selection, double pressure) = 0;
    virtual int SetFirstServoCalibrationPoint() = 0;
    virtual int SetSecondServoCalibrationPoint() = 0;
    virtual int SetBalanceServoOffset() = 0;
    virtual int SetQuantityAdsorbedCalibration(double above, double below) = 0;
    virtual int MatchPoOffset() = 0;
    virtual void Step() {}

    // "a" without Po tube, "t" with a tall elevator, "p" without.
    static std::string GetModelNameFromOptions(bool poTube, bool tallElevator);
};
