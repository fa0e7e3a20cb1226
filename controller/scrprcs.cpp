/*
 * Runs a script as a flat list of records, each an 8-byte header (opcode, length) followed by its
 * parameters. ExecuteScript fetches records with GetStepParameters, which copies the parameters
 * into a shared buffer and moves the position on, and Execute passes them to a registered
 * microstep or handles them itself. Repeats and conditional blocks work by changing that position.
 * SetScript, StartScript and DoneScript must follow in this order, since a new script is taken
 * only when idle. Monitors hear of each stage through Notify.
 */
#include "controller/scrprcs.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "controller/scrctrl.h"
#include "controller/scrrec.h"
#include "linklib/bytestream.h"

// Takes over bytes that must come from new[], and notes the process that did so.
void CProcessBytes::Adopt(unsigned char* bytes, size_t size) {
    Free();
    m_p = bytes;
    m_n = size;
    m_iOwner = static_cast<int>(getpid());
}

void CProcessBytes::Allocate(size_t size) {
    // Allocates at least one byte, zeroed, so the pointer is not null even for size 0.
    Adopt(new unsigned char[size > 0 ? size : 1](), size);
}

void CProcessBytes::Free() {
    // Only the process that took the bytes may delete them, as the pointer belongs to its heap;
    // after a fork the other one just forgets it.
    if (m_p && m_iOwner == static_cast<int>(getpid())) delete[] m_p;
    m_p = nullptr;
    m_n = 0;
}

namespace {
// The tables are kept by pointer, not copied, so they must stay alive as long as scripts run. A
// null table gets count 0, and no index then matches.
const CScrProcess::Microstep* g_pMicrosteps = nullptr;
unsigned g_uMicrosteps = 0;
const CScrProcess::Condition* g_pRepeatConditions = nullptr;
unsigned g_uRepeatConditions = 0;
CScrProcess::RepeatEndCallback g_fnRepeatEnd = nullptr;
const CScrProcess::Condition* g_pDoIfConditions = nullptr;
unsigned g_uDoIfConditions = 0;
constexpr size_t kRecordHeader = 8;
}  // namespace

CScrProcess::CScrProcess(unsigned long id) : m_usID(static_cast<uint16_t>(id)) {}

CScrProcess::~CScrProcess() = default;

void CScrProcess::SetMicrosteps(const Microstep* table, unsigned count) {
    g_pMicrosteps = table;
    g_uMicrosteps = table ? count : 0;
}
void CScrProcess::SetRepeatCondition(const Condition* table, unsigned count) {
    g_pRepeatConditions = table;
    g_uRepeatConditions = table ? count : 0;
}
void CScrProcess::SetRepeatEndCallback(RepeatEndCallback fn) {
    g_fnRepeatEnd = fn;
}
void CScrProcess::SetDoIfCondition(const Condition* table, unsigned count) {
    g_pDoIfConditions = table;
    g_uDoIfConditions = table ? count : 0;
}

// With owned set, the process frees the code itself. Otherwise the caller must keep it until
// DoneScript, because records are read from it throughout the run. On false nothing was taken
// over.
bool CScrProcess::SetScript(unsigned char* code, unsigned long length, bool owned) {
    if (m_ulState != eIdle) return false;
    m_cOwnedScript.Free();
    if (owned) m_cOwnedScript.Adopt(code, length);
    m_pScript = code;
    m_ulLength = length;
    return true;
}

// Runs the whole script within this call.
void CScrProcess::StartScript() {
    if (m_ulState == eIdle) ExecuteScript();
}

// Has an effect only after completion; it releases the script and makes the process ready for the
// next one.
void CScrProcess::DoneScript() {
    if (m_ulState != eCompleted && m_ulState != eCompletedCancelled) return;
    m_cOwnedScript.Free();
    m_pScript = nullptr;
    m_ulLength = 0;
    m_ulState = eIdle;
    Notify([this](CScrProcessMon* m) { m->OnReset(this); });
    m_fChanged = true;
}

void CScrProcess::Add(CScrProcessMon* monitor) {
    for (auto*& m : m_apMonitors) {
        if (m == monitor) return;
        if (!m) {
            m = monitor;
            return;
        }
    }
}

void CScrProcess::Remove(CScrProcessMon* monitor) {
    for (auto*& m : m_apMonitors)
        if (m == monitor) m = nullptr;
}

template <typename F>
void CScrProcess::Notify(F f) {
    for (auto* m : m_apMonitors)
        if (m) f(m);
}

// The limit is the buffer, not the record. As the buffer is zeroed for each record, a parameter
// the record leaves out reads as 0.
uint16_t CScrProcess::U16(size_t offset) const {
    return offset + 2 <= m_cParams.Size() ? qvx::CByteReader(m_cParams.Get() + offset, 2).GetU16()
                                          : 0;
}

uint32_t CScrProcess::U32(size_t offset) const {
    return offset + 4 <= m_cParams.Size() ? qvx::CByteReader(m_cParams.Get() + offset, 4).GetU32()
                                          : 0;
}

bool CScrProcess::GetStepParameters(size_t& pos, uint32_t& opcode, uint32_t& length) {
    // Written as a subtraction so that a large position cannot overflow. With 20 bytes, a record
    // at 0 of length 12 just fits and moves the position to 20, where the next call ends the
    // script; length 13 would end it at once.
    if (m_ulLength < kRecordHeader || pos > m_ulLength - kRecordHeader) return false;
    qvx::CByteReader in(m_pScript + pos, kRecordHeader);
    opcode = in.GetU32();
    length = in.GetU32();
    // A record that claims more than the script holds ends the script: its bytes are not there.
    if (length > m_ulLength - pos - kRecordHeader) return false;
    // The buffer only grows, so most records reuse it.
    if (m_cParams.Size() < length || !m_cParams.Get()) {
        m_cParams.Allocate(length > kMinParameterBuffer ? length : kMinParameterBuffer);
    }
    std::memset(m_cParams.Get(), 0, m_cParams.Size());
    if (length) std::memcpy(m_cParams.Get(), m_pScript + pos + kRecordHeader, length);
    pos += kRecordHeader + length;
    return true;
}

void CScrProcess::ExecuteScript() {
    m_fCancel = false;
    m_fNotifySteps = false;
    m_cStopwatch.Reset();
    m_usStep = 0;
    m_usHighestStep = 0;
    m_ulRecords = 0;
    m_usDepth = 0;
    m_ulState = eRunning;
    m_fChanged = true;
    Notify([this](CScrProcessMon* m) { m->OnStart(this); });
    size_t pos = 0;
    uint32_t opcode = 0, length = 0;
    while (m_pScript && GetStepParameters(pos, opcode, length)) {
        // After a cancel the remaining records are read but not run until the termination section
        // comes up. Its record changes the state, so everything behind it runs and the cleanup
        // still happens. Records passed over here are not counted.
        if (m_ulState == eRunning && m_fCancel && opcode != eTerminationSection) continue;
        Execute(opcode, length, pos);
        ++m_ulRecords;
        m_fChanged = true;
    }
    m_ulState = m_fCancel ? eCompletedCancelled : eCompleted;
    m_fChanged = true;
    Notify([this](CScrProcessMon* m) { m->OnDone(this); });
}

void CScrProcess::Step(uint16_t step, bool marker) {
    // Compared before the highest step is raised, otherwise no step would ever count as new.
    const bool beyond = step > m_usHighestStep;
    m_fChanged = true;
    if (beyond) m_usHighestStep = step;
    m_usStep = step;
    if (!m_fNotifySteps) return;
    // A marker is reported only the first time its number exceeds all earlier ones, or for step 0.
    // Markers 1, 2 in a loop that runs twice are thus reported once each, while plain steps are
    // reported every time.
    if (marker && !(step == 0 || beyond)) return;
    Notify([this, step](CScrProcessMon* m) { m->OnStep(step, this); });
}

void CScrProcess::Execute(uint32_t opcode, uint32_t length, size_t& pos) {
    unsigned char* params = m_cParams.Get();
    // Opcodes below the table's count belong to the microsteps; an empty entry does nothing.
    if (opcode < g_uMicrosteps) {
        if (g_pMicrosteps[opcode]) g_pMicrosteps[opcode](params, length, m_pControl);
        return;
    }
    // Without a control there is neither recorder nor data, and the recording records have no
    // effect.
    CScrRecBlockSet* data = m_pControl ? m_pControl->RecData() : nullptr;
    CScrRecTask* rec = m_pControl ? m_pControl->RecTask() : nullptr;
    switch (opcode) {
        case eStepNotifications:
            m_fNotifySteps = true;
            break;
        case eStep:
            Step(U16(0), false);
            break;
        case eStepMarker:
            Step(U16(0), true);
            break;
        case eRepeatStart:
        case eConditionalRepeat:
            if (m_usDepth < kMaxRepeatDepth) {
                SLoopStatus& e = m_aLoops[m_usDepth];
                e = SLoopStatus{};
                // The position already lies behind this record, so a jump back lands on the first
                // record of the body.
                e.loopStart = pos;
                e.count = U16(0);
                // An index equal to the table's count fails the range test in RepeatEnd, which
                // leaves a repeat by count alone.
                e.condition = static_cast<uint16_t>(g_uRepeatConditions);  // none
                if (opcode == eConditionalRepeat && length >= 8) {
                    e.condition = U16(2);
                    // Where the parameters lie in the script: behind this record's first 8 bytes.
                    e.paramsAt = pos - length + 8;
                    // A record at 100 with length 20 leaves the position at 128: its condition
                    // parameters start at 116 and are 12 bytes long.
                    e.paramsLength = length - 8;
                }
            }
            // Counts even beyond the deepest level kept, so that each repeat end still meets its
            // own start.
            ++m_usDepth;
            break;
        case eRepeatEnd:
            RepeatEnd(pos);
            break;
        case eTerminationSection:
            m_ulState = eTerminating;
            m_fChanged = true;
            Notify([this](CScrProcessMon* m) { m->OnTerminate(this); });
            break;
        case eDoIf: {
            uint16_t index = U16(0);
            // No condition (none is registered here, or the index lies beyond the table): the
            // block runs, as a block without a test would.
            if (index < g_uDoIfConditions && g_pDoIfConditions[index] && length >= 8 &&
                !g_pDoIfConditions[index](params + 8, length - 8, m_pControl)) {
                // The condition is false: go on behind the matching end.
                SkipDoIfBlock(pos);
            }
            break;
        }
        case eDoIfEnd:
            break;
        case eRecordTables:
            if (data) data->SetNumTables(U16(0));
            break;
        case eRecordSetupTable:
            if (data) data->SetupTable(U16(0), U16(2));
            break;
        case eRecordStart: {
            if (!rec) break;
            uint16_t n = U16(6);
            std::vector<uint16_t> ids;
            // Takes only ids that lie within the record: with n = 5 and length 14, the three at
            // offsets 8, 10 and 12. The number handed on is that of the ids found.
            for (uint16_t i = 0; i < n && 8u + 2u * i + 2u <= length; ++i)
                ids.push_back(U16(8 + 2 * i));
            rec->StartRecord(U16(4), CTimeInterval(U32(0)), static_cast<uint16_t>(ids.size()),
                             ids.data());
            break;
        }
        case eRecordStop:
            if (rec) rec->StopRecord();
            break;
        case eRecordPoint: {
            if (!rec) break;
            uint16_t n = U16(2);
            std::vector<uint16_t> ids;
            for (uint16_t i = 0; i < n && 8u + 2u * i + 2u <= length; ++i)
                ids.push_back(U16(8 + 2 * i));
            rec->RecordData(U16(0), static_cast<uint16_t>(ids.size()), ids.data(), m_pControl);
            break;
        }
        default:
            break;  // unknown records are skipped (and counted)
    }
}

// Decides at the end of a body whether to run it again, by moving the position back to the loop's
// start.
void CScrProcess::RepeatEnd(size_t& pos) {
    if (m_usDepth == 0) return;
    if (m_usDepth > kMaxRepeatDepth) {
        // A group beyond the sixteenth level kept no entry: its body runs once.
        --m_usDepth;
        return;
    }
    SLoopStatus& e = m_aLoops[m_usDepth - 1];
    const bool conditional = e.condition < g_uRepeatConditions;
    if (conditional) {
        // The records of the body have overwritten the buffer, so the condition's parameters are
        // fetched from the script again for each test.
        if (e.paramsLength > m_cParams.Size()) m_cParams.Allocate(e.paramsLength);
        std::memset(m_cParams.Get(), 0, m_cParams.Size());
        if (e.paramsLength) std::memcpy(m_cParams.Get(), m_pScript + e.paramsAt, e.paramsLength);
        Condition c = g_pRepeatConditions[e.condition];
        // A false condition ends the repeat early, without the repeat end callback; that one is
        // called only when the count has run out.
        if (c && !c(m_cParams.Get(), e.paramsLength, m_pControl)) {
            --m_usDepth;
            return;
        }
    }
    // The count is the number of extra passes: with count 2, the values 0 and 1 jump back and 2
    // ends the repeat, so the body runs three times.
    uint16_t old = e.iteration++;
    if (old < e.count) {
        pos = e.loopStart;
        return;
    }
    if (g_fnRepeatEnd) g_fnRepeatEnd(e.condition, e.count, m_pControl);
    --m_usDepth;
}

// Reads on without running anything until the end that belongs to this block. Inner blocks raise
// the nesting, so their ends are not mistaken for it. If the end is missing, the script runs out
// here. The parameter buffer is overwritten on the way.
void CScrProcess::SkipDoIfBlock(size_t& pos) {
    int nesting = 0;
    uint32_t opcode = 0, length = 0;
    while (GetStepParameters(pos, opcode, length)) {
        if (opcode == eDoIf) {
            ++nesting;
        } else if (opcode == eDoIfEnd) {
            if (nesting == 0) return;
            --nesting;
        }
    }
}
