// The byte-code buffer a script is written into before it goes to the instrument: records of
// u32 opcode, u32 payload length and the payload, little-endian, payloads in 8-byte units. A
// record is appended whole or not at all; one that does not fit sets the buffer-full flag, and
// such a script is incomplete and must not be sent.
#pragma once

#include <cstdint>
#include <vector>

class CScrScriptBase {
public:
    // The script's own control records; smaller opcodes are the instrument's microsteps.
    enum EControl : uint32_t {
        kBeginSteps = 32752,
        kStepMarker = 32753,
        kRepeatStart = 32754,
        kRepeatStop = 32755,
        kCleanUp = 32756,
        kConditionalRepeatStart = 32757,
        kConditionalStart = 32758,
        kConditionalStop = 32759,
        kSetRecTableCount = 32760,
        kSetupRecTable = 32761,
        kStartRecording = 32762,
        kStopRecording = 32763,
        kRecordData = 32764,
        kStepNumber = 32765,
    };
    // The analyzer's microsteps.
    enum EMicrostep : uint32_t {
        kWaitInitExternal = 0,
        kWaitTime = 1,
        kWaitTimeIfInstrType = 2,
        kWaitUser = 3,
        kWaitPressCondition = 4,
        kWaitPressStable = 5,
        kSetBalanceServo = 6,
        kSetSampleServo = 7,
        kSetElevator = 8,
        kSetValves = 9,
    };
    // The controller keeps at most this many recording tables.
    static constexpr uint16_t kMaxRecTables = 128;

    explicit CScrScriptBase(uint32_t capacity);
    virtual ~CScrScriptBase() = default;
    CScrScriptBase(const CScrScriptBase&) = delete;
    CScrScriptBase& operator=(const CScrScriptBase&) = delete;

    void AddBeginSteps();
    void AddStepNumber(uint16_t step);
    void AddRepeatStart(uint16_t passes);
    void AddRepeatStop();
    void AddConditionalRepeatStart(uint16_t maxPasses, uint16_t condition, const uint8_t* data,
                                   uint16_t length);
    void AddSetRecTableCount(uint16_t count);
    void AddSetupRecTable(uint16_t table, uint16_t channels);
    void AddStartRecording(uint16_t table, uint32_t intervalMs, uint16_t n,
                           const uint16_t* signalNumbers);
    void AddStopRecording();
    void AddRecordData(uint16_t table, uint16_t n, const uint16_t* signalNumbers);

    void AddWaitTime(uint32_t ms);
    void AddWaitTimeIfInstrType(uint32_t standardMs, uint32_t poTubeMs, uint32_t tallElevatorMs);
    void AddWaitUser(uint8_t waitKind, uint16_t textLine);
    // The target's 8 bytes come as the caller orders them (older controllers want the words of
    // the double exchanged).
    void AddWaitPressCondition(uint64_t targetBits, uint32_t limitMs, uint32_t limitOn,
                               uint32_t transducer, uint32_t comparison);
    void AddWaitPressStable(uint64_t slopeBits, uint32_t limitMs, uint32_t limitOn,
                            uint32_t transducer);
    void AddSetBalanceServo(uint32_t enable, uint32_t direction, float target, float rate,
                            uint32_t timeMs, uint32_t atOnce);
    void AddSetSampleServo(uint32_t enable, uint32_t direction, float target, float rate,
                           uint32_t timeMs, uint32_t atOnce);
    void AddSetElevator(uint32_t command, uint32_t waitDone);
    void AddSetValves(uint32_t openMask, uint32_t closeMask, uint32_t pulseMask);

    bool IsBufferFull() const { return m_fBufferFull; }
    bool HasTooManyTables() const { return m_fTooManyTables; }
    void SetTooManyTables() { m_fTooManyTables = true; }
    uint32_t GetCapacity() const { return m_uiCapacity; }
    // The script's length.
    uint32_t GetWritePosition() const { return m_uiPosition; }
    const uint8_t* GetBuffer() const { return m_Buffer.data(); }
    // Hands the written bytes over (the transport sends them); the buffer then owns nothing.
    std::vector<char> TakeScript();

protected:
    // Room for a record of this payload; sets the full flag and answers null when it does not
    // fit. The payload itself starts zeroed. An instrument's own buffer frames its records here.
    uint8_t* Begin(uint32_t opcode, uint32_t payload);

private:
    void AddServo(uint32_t opcode, uint32_t enable, uint32_t direction, float target, float rate,
                  uint32_t timeMs, uint32_t atOnce);

    std::vector<uint8_t> m_Buffer;
    uint32_t m_uiCapacity;
    uint32_t m_uiPosition = 0;
    bool m_fTooManyTables = false;
    bool m_fBufferFull = false;
};
