// Recording of a script's signals: the recorded-data tables of a module (blocks in shared memory,
// read by the link process) and the recorder that fills them, periodically or one point on demand.
#pragma once

#include <cstdint>

#include "controller/scrprcs.h"
#include "linklib/scrdata.h"
#include "linklib/tm1shot.h"

class CScrControl;

class CScrRecData : public CScrRecBlockSet, public CScrProcessMon {
public:
    CScrRecData(CScrProcess* process, uint16_t blocks, CSemaphore& semaphore, char* buffer);
    void OnStart(CScrProcess*) override { Start(); }
    void OnDone(CScrProcess*) override { Done(); }
    void OnReset(CScrProcess*) override { Reset(); }
};

class CScrRecTask : public CTimeOneShotEvH, public CScrProcessMon {
public:
    static constexpr uint16_t kMaxSignals = 64;
    static constexpr unsigned kTableSize = 16;
    using Signal = double (*)();
    using ExtraSignal = bool (*)(CScrControl*, double*);

    CScrRecTask(CScrProcess* process, CScrRecData* data);
    ~CScrRecTask() override;

    static void SetSignals(const Signal* table, unsigned count);
    static void SetSignalsExtra(const ExtraSignal* table, unsigned count);

    void StartRecord(uint16_t table, CTimeInterval period, uint16_t n, const uint16_t* ids);
    void StopRecord();
    void TimeExpired() override;
    // One point now; false (and nothing stored) when a signal's wait was cancelled.
    bool RecordData(uint16_t table, uint16_t n, const uint16_t* ids, CScrControl* control);
    void OnDone(CScrProcess*) override { StopRecord(); }
    void OnReset(CScrProcess*) override { StopRecord(); }
    bool IsRecording() const { return m_fRecording; }

private:
    CTimeOneShot m_cTimer;
    CScrRecData* m_pData;
    uint16_t m_usTable = 0;
    CTimeInterval m_cPeriod;
    uint16_t m_usSignals = 0;
    uint16_t m_ausIds[kMaxSignals] = {};
    bool m_fRecording = false;
};
