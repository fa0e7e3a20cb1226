/*
 * Fills the recorded-data tables from signal functions that are looked up by id. The recorder
 * takes points either periodically, with a one-shot timer that is started again after each point,
 * or singly on demand. Both paths get a point from the data object, write the values into it as
 * 4-byte floats and then store it. Both objects register with the interpreter as monitors, so its
 * done and reset notifications also stop a periodic recording.
 */
#include "controller/scrrec.h"

#include <cstring>

#include "linklib/bytestream.h"

namespace {
const CScrRecTask::Signal* g_pSignals = nullptr;
unsigned g_uSignals = 0;
const CScrRecTask::ExtraSignal* g_pExtra = nullptr;
unsigned g_uExtra = 0;

// The count is 0 while no table is set, so every id then gives null, as does an id past the end.
CScrRecTask::Signal SignalFor(uint16_t id) {
    return id < g_uSignals ? g_pSignals[id] : nullptr;
}
CScrRecTask::ExtraSignal ExtraFor(uint16_t id) {
    return id < g_uExtra ? g_pExtra[id] : nullptr;
}
void PutValue(char* point, unsigned slot, double value) {
    qvx::CByteWriter::Encode(static_cast<float>(value),
                             reinterpret_cast<uint8_t*>(point + 4 * slot));
}
}  // namespace

CScrRecData::CScrRecData(CScrProcess* process, uint16_t blocks, CSemaphore& semaphore, char* buffer)
    : CScrRecBlockSet(blocks, semaphore, buffer) {
    if (process) process->Add(this);
}

CScrRecTask::CScrRecTask(CScrProcess* process, CScrRecData* data) : m_pData(data) {
    if (process) process->Add(this);
    m_cTimer.SetHandler(this);
}

CScrRecTask::~CScrRecTask() {
    m_cTimer.Stop();
}

void CScrRecTask::SetSignals(const Signal* table, unsigned count) {
    g_pSignals = table;
    g_uSignals = table ? count : 0;
}

void CScrRecTask::SetSignalsExtra(const ExtraSignal* table, unsigned count) {
    g_pExtra = table;
    g_uExtra = table ? count : 0;
}

void CScrRecTask::StartRecord(uint16_t table, CTimeInterval period, uint16_t n,
                              const uint16_t* ids) {
    if (m_fRecording) return;
    m_usTable = table;
    m_cPeriod = period;
    m_usSignals = n < kMaxSignals ? n : kMaxSignals;
    for (uint16_t i = 0; i < m_usSignals; ++i) m_ausIds[i] = ids[i];
    m_fRecording = true;
    // The first point is requested with no delay; the period applies from the second one on.
    m_cTimer.Start(CTimeInterval(0));
}

void CScrRecTask::StopRecord() {
    if (!m_fRecording) return;
    m_fRecording = false;
    m_cTimer.Stop();
}

void CScrRecTask::TimeExpired() {
    if (!m_fRecording || !m_pData) return;
    char* point = m_pData->GetNextPoint(m_usTable);
    const uint16_t room = m_pData->GetNumSignals(m_usTable);
    // Ids beyond the table's own signal count are dropped: 5 ids with room for 3 fill slots 1 to
    // 3.
    for (uint16_t k = 0; k < m_usSignals && k < room; ++k) {
        Signal s = SignalFor(m_ausIds[k]);
        // A signal no table knows leaves a 0 in its place rather than stale bytes.
        if (point) PutValue(point, 1u + k, s ? s() : 0.0);
    }
    m_pData->StoreNextPoint(m_usTable);
    m_cTimer.Start(m_cPeriod);
}

bool CScrRecTask::RecordData(uint16_t table, uint16_t n, const uint16_t* ids,
                             CScrControl* control) {
    if (!m_pData) return false;
    if (n > kMaxSignals) n = kMaxSignals;
    double kept[kMaxSignals] = {};
    // The extra signals run before a point is fetched, because one that returns false must leave
    // nothing stored.
    for (uint16_t k = 0; k < n; ++k) {
        ExtraSignal e = ExtraFor(ids[k]);
        if (e && !e(control, &kept[k])) return false;
    }
    char* point = m_pData->GetNextPoint(table);
    const uint16_t room = m_pData->GetNumSignals(table);
    for (uint16_t k = 0; k < n && k < room; ++k) {
        Signal s = SignalFor(ids[k]);
        // Where both tables know an id the plain signal wins; an id in neither writes the 0 that
        // kept began with.
        if (point) PutValue(point, 1u + k, s ? s() : kept[k]);
    }
    m_pData->StoreNextPoint(table);
    return true;
}
