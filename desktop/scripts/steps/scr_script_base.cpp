/*
 * Builds the controller's byte code in a buffer of fixed capacity and drives that for a whole
 * script. Every record is an opcode and a payload size, four bytes each, followed by a payload
 * that the callers here keep to a multiple of 8. The Add methods reserve room through Begin and
 * then fill in fields at fixed offsets; if Begin returns null they write nothing and the full flag
 * stays as the sign of an incomplete script. TakeScript comes last, since it gives up the buffer.
 */
#include "desktop/scripts/steps/scr_script_base.h"

#include <cstring>

#include "desktop/scripts/scr_anl_script.h"
#include "linklib/bytestream.h"

namespace {

// Every record field is little-endian, written where the record's room was taken.
template <typename T>
void PutScrLe(uint8_t* at, T value) {
    // The argument's type decides how many bytes are written, so changing a parameter from 16 to
    // 32 bits would overwrite the field next to it.
    qvx::CByteWriter::Encode(value, at);
}

uint32_t ScrRoundUpTo8(uint32_t n) {
    // 26 becomes 33 and then 32, while 0 and 32 stay as they are.
    return (n + 7u) & ~7u;
}

}  // namespace

CScrScriptBase::CScrScriptBase(uint32_t capacity) : m_Buffer(capacity), m_uiCapacity(capacity) {}

uint8_t* CScrScriptBase::Begin(uint32_t opcode, uint32_t payload) {
    // Computed in 64 bits so that a large payload cannot wrap round and seem to fit. With a
    // capacity of 64 and a position of 40, a payload of 8 ends at 56 and is taken; one of 16 ends
    // at 64 and is refused. The second test refuses records after TakeScript has emptied the
    // buffer.
    const uint64_t end = uint64_t{m_uiPosition} + 8 + payload;
    // A record is taken only while the buffer stays below its capacity.
    if (end >= m_uiCapacity || m_Buffer.size() < m_uiCapacity) {
        m_fBufferFull = true;
        return nullptr;
    }
    uint8_t* at = m_Buffer.data() + m_uiPosition;
    PutScrLe(at, opcode);
    PutScrLe(at + 4, payload);
    // Fields narrower than their slot and the padding after lists are never written separately, so
    // they rely on this zero fill.
    std::memset(at + 8, 0, payload);
    m_uiPosition = static_cast<uint32_t>(end);
    return at + 8;
}

void CScrScriptBase::AddBeginSteps() {
    Begin(kBeginSteps, 0);
}

void CScrScriptBase::AddStepNumber(uint16_t step) {
    if (uint8_t* p = Begin(kStepNumber, 8)) PutScrLe(p, step);
}

void CScrScriptBase::AddRepeatStart(uint16_t passes) {
    if (uint8_t* p = Begin(kRepeatStart, 8)) PutScrLe(p, passes);
}

void CScrScriptBase::AddRepeatStop() {
    Begin(kRepeatStop, 0);
}

void CScrScriptBase::AddConditionalRepeatStart(uint16_t maxPasses, uint16_t condition,
                                               const uint8_t* data, uint16_t length) {
    // The condition data starts at offset 8, after the two 16-bit fields and four zero bytes. Its
    // exact length is not written, only the rounded payload size; null data leaves zeros in its
    // place.
    uint8_t* p = Begin(kConditionalRepeatStart, 8 + ScrRoundUpTo8(length));
    if (!p) return;
    PutScrLe(p, maxPasses);
    PutScrLe(p + 2, condition);
    if (data && length) std::memcpy(p + 8, data, length);
}

void CScrScriptBase::AddSetRecTableCount(uint16_t count) {
    if (uint8_t* p = Begin(kSetRecTableCount, 8)) PutScrLe(p, count);
}

void CScrScriptBase::AddSetupRecTable(uint16_t table, uint16_t channels) {
    uint8_t* p = Begin(kSetupRecTable, 8);
    if (!p) return;
    PutScrLe(p, table);
    PutScrLe(p + 2, channels);
}

void CScrScriptBase::AddStartRecording(uint16_t table, uint32_t intervalMs, uint16_t n,
                                       const uint16_t* signalNumbers) {
    // Thirteen signals need 26 bytes, rounded to 32, so the payload is 40 and the whole record 48
    // bytes.
    uint8_t* p = Begin(kStartRecording, 8 + ScrRoundUpTo8(2u * n));
    if (!p) return;
    PutScrLe(p, intervalMs);
    PutScrLe(p + 4, table);
    PutScrLe(p + 6, n);
    for (uint16_t i = 0; i < n; ++i) PutScrLe(p + 8 + 2 * i, signalNumbers[i]);
}

void CScrScriptBase::AddStopRecording() {
    Begin(kStopRecording, 0);
}

void CScrScriptBase::AddRecordData(uint16_t table, uint16_t n, const uint16_t* signalNumbers) {
    uint8_t* p = Begin(kRecordData, 8 + ScrRoundUpTo8(2u * n));
    if (!p) return;
    PutScrLe(p, table);
    PutScrLe(p + 2, n);
    for (uint16_t i = 0; i < n; ++i) PutScrLe(p + 8 + 2 * i, signalNumbers[i]);
}

void CScrScriptBase::AddWaitTime(uint32_t ms) {
    if (uint8_t* p = Begin(kWaitTime, 8)) PutScrLe(p, ms);
}

void CScrScriptBase::AddWaitTimeIfInstrType(uint32_t standardMs, uint32_t poTubeMs,
                                            uint32_t tallElevatorMs) {
    // All three times are sent, each in its own 8-byte slot, and the choice between them is left
    // to the controller.
    uint8_t* p = Begin(kWaitTimeIfInstrType, 24);
    if (!p) return;
    PutScrLe(p, standardMs);
    PutScrLe(p + 8, poTubeMs);
    PutScrLe(p + 16, tallElevatorMs);
}

void CScrScriptBase::AddWaitUser(uint8_t waitKind, uint16_t textLine) {
    uint8_t* p = Begin(kWaitUser, 16);
    if (!p) return;
    PutScrLe(p, waitKind);
    PutScrLe(p + 8, textLine);
}

// The target arrives as bits, already in the word order the controller expects, and is written as
// an integer so that this order is preserved.
void CScrScriptBase::AddWaitPressCondition(uint64_t targetBits, uint32_t limitMs, uint32_t limitOn,
                                           uint32_t transducer, uint32_t comparison) {
    uint8_t* p = Begin(kWaitPressCondition, 24);
    if (!p) return;
    PutScrLe(p, targetBits);
    PutScrLe(p + 8, limitMs);
    PutScrLe(p + 12, limitOn);
    PutScrLe(p + 16, transducer);
    PutScrLe(p + 20, comparison);
}

void CScrScriptBase::AddWaitPressStable(uint64_t slopeBits, uint32_t limitMs, uint32_t limitOn,
                                        uint32_t transducer) {
    uint8_t* p = Begin(kWaitPressStable, 24);
    if (!p) return;
    PutScrLe(p, slopeBits);
    PutScrLe(p + 8, limitMs);
    PutScrLe(p + 12, limitOn);
    PutScrLe(p + 16, transducer);
}

void CScrScriptBase::AddServo(uint32_t opcode, uint32_t enable, uint32_t direction, float target,
                              float rate, uint32_t timeMs, uint32_t atOnce) {
    // Six fields, each at the start of an 8-byte slot, make up the 48 bytes. The balance and
    // sample servos share this layout and differ only in the opcode.
    uint8_t* p = Begin(opcode, 48);
    if (!p) return;
    PutScrLe(p, enable);
    PutScrLe(p + 8, direction);
    PutScrLe(p + 16, target);
    PutScrLe(p + 24, rate);
    PutScrLe(p + 32, timeMs);
    PutScrLe(p + 40, atOnce);
}

void CScrScriptBase::AddSetBalanceServo(uint32_t enable, uint32_t direction, float target,
                                        float rate, uint32_t timeMs, uint32_t atOnce) {
    AddServo(kSetBalanceServo, enable, direction, target, rate, timeMs, atOnce);
}

void CScrScriptBase::AddSetSampleServo(uint32_t enable, uint32_t direction, float target,
                                       float rate, uint32_t timeMs, uint32_t atOnce) {
    AddServo(kSetSampleServo, enable, direction, target, rate, timeMs, atOnce);
}

void CScrScriptBase::AddSetElevator(uint32_t command, uint32_t waitDone) {
    uint8_t* p = Begin(kSetElevator, 8);
    if (!p) return;
    PutScrLe(p, command);
    PutScrLe(p + 4, waitDone);
}

void CScrScriptBase::AddSetValves(uint32_t openMask, uint32_t closeMask, uint32_t pulseMask) {
    uint8_t* p = Begin(kSetValves, 16);
    if (!p) return;
    PutScrLe(p, openMask);
    PutScrLe(p + 4, closeMask);
    PutScrLe(p + 8, pulseMask);
}

std::vector<char> CScrScriptBase::TakeScript() {
    // Only the part written so far is copied, not the whole capacity.
    std::vector<char> out(m_Buffer.begin(), m_Buffer.begin() + m_uiPosition);
    m_Buffer.clear();
    m_Buffer.shrink_to_fit();
    m_uiPosition = 0;
    return out;
}

// ---- a whole script

uint16_t CScrAnlScript::WriteScript(CScrScriptBase& script) const {
    script.AddBeginSteps();
    uint16_t line = 0;
    for (uint16_t i = 0; i < GetStepCount(); ++i) {
        const CScrAnlStep* step = GetStep(i);
        script.AddStepNumber(i);
        step->WriteScript(script, line, m_Tables);
        line = static_cast<uint16_t>(line + step->GetTextLineCount());
    }
    // Checked after all steps are written, so the byte code is complete even then; the caller
    // learns of the excess from the flag.
    if (m_Tables.GetCount() > CScrScriptBase::kMaxRecTables) script.SetTooManyTables();
    return m_Tables.GetCount();
}
