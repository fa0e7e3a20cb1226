// The vacuum degas unit's wire format on its operation (26) and manual (27) channels: message
// ids, the records they carry and the opcodes of the unit's byte code. Every field is
// little-endian; reals are single precision.
#pragma once

#include <cstdint>
#include <cstring>

#include "desktop/instrument/wire_records.h"

// Little-endian f32 fields of a record.
template <size_t N>
float HLVF32At(const SWireRecord<N>& r, size_t offset) {
    const uint32_t bits = r.U32At(offset);
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}
template <size_t N>
void HLVSetF32At(SWireRecord<N>& r, size_t offset, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    r.SetU32At(offset, bits);
}

class CComHLVOpTypes {
public:
    static constexpr int kChannel = 26;
    enum EMsg : unsigned char {
        ReqOperState = 0,
        ReqCalibration = 1,
        SendCalibration = 2,
        ReqInitConfirm = 3,
        CalPressureScale = 4,
        CalVacuumGauge = 5,
        CalReserved = 6,
        ReqVacuumGauge = 7,
        ReqPressure = 8,
        ReqPortStatus = 9,
        StartDegas = 10,
        StartEvacuation = 11,
        StartBackfill = 12,
        HoldPort = 13,
        CancelPort = 14,
        ClearPort = 15,
        AdvancePort = 16,
        OperState = 100,
        Calibration = 101,
        CalibrationSaved = 102,
        InitConfirmed = 103,
        CalResult = 104,
        VacuumGaugeReading = 105,
        PressureReading = 106,
        PortStatus = 107,
    };
    static constexpr unsigned kPorts = 6;

    struct SOperState : SWireRecord<8> {};
    // The unit's 64-byte calibration block, then the mode (64) and a reserved word.
    struct SHLVCalibrationMsg : SWireRecord<72> {
        static constexpr size_t kMode = 64;
    };
    struct SHLVCalValue : SWireRecord<8> {
        float Value() const { return HLVF32At(*this, 0); }
        uint32_t Time() const { return U32At(4); }
    };
    // Six 24-byte port entries, the calibration counter at 144.
    struct SHLVPortStatus : SWireRecord<152> {
        static constexpr size_t kEntry = 24;
        static constexpr size_t kCalCounter = 144;
        uint32_t Code(unsigned port) const { return U32At(port * kEntry + 16); }
        float Param(unsigned port, unsigned i) const {
            return HLVF32At(*this, port * kEntry + 4 * i);
        }
    };
    struct SHLVStartDegas : SWireRecord<704> {
        static constexpr size_t kPortEntry = 112;
        static constexpr size_t kFirstEntry = 32;
    };
    struct SHLVStartEvacuation : SWireRecord<48> {};
    // The count sits at offset 4 here, behind the target pressure.
    struct SHLVStartBackfill : SWireRecord<32> {};
};

class CComHLVManTypes {
public:
    static constexpr int kChannel = 27;
    enum EMsg : unsigned char { ReqFullStatus = 0, ExecuteSteps = 1, FullStatus = 100 };
    struct SHLVFullStatus : SWireRecord<192> {
        static constexpr size_t kTransducer = 24;
        static constexpr size_t kVacuumGauge = 28;
        static constexpr size_t kServoTarget = 32;
        static constexpr size_t kPorts = 48;
        static constexpr size_t kPortSize = 24;
        // Offsets inside a port's hardware entry.
        enum EPortField : size_t {
            PortValve = 0,
            HeaterOn = 4,
            RequestFlag = 8,
            Temperature = 12,
            TargetTemperature = 16,
            RampRate = 20
        };
        static constexpr size_t Port(unsigned port, EPortField f) {
            return kPorts + port * kPortSize + f;
        }
    };
};

// The unit's byte-code opcodes (a record: u32 opcode, u32 payload length, the payload).
class CScrHLVTypes {
public:
    static constexpr int kScriptChannel = 28;
    enum EOp : uint32_t {
        OpWaitTime = 0,
        OpWaitPrompt = 1,
        OpWaitPressure = 2,
        OpWaitPressureSlope = 3,
        OpWaitTemperature = 4,
        OpWaitTemperatureSlope = 5,
        OpSetValves = 6,
        OpSetServo = 7,
        OpSetServoRate = 8,
        OpSetPortTemperature = 9,
        OpSetTemperatures = 10,
        OpRequestReply = 11,
        OpMeasureOutgas = 13,
        OpZeroCal = 14,
        OpServoCal = 15,
    };
    static constexpr uint32_t kEndOfList = 255;
};
