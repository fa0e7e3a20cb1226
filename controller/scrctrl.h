// What a running microstep waits on: the script control turns the desktop program's suspend,
// resume, skip, cancel and continue requests (event bits of the module's event group) into the
// results of its wait operations.
#pragma once

#include <cstdint>

#include "controller/scrprcs.h"
#include "linklib/tmtimer.h"

class CEventGroup;
class CScrLogMonitor;
class CScrRecBlockSet;
class CScrRecTask;
class CScrControl;

// Watches a control. OnSuspend and OnResume are called from WaitResume, in the waiting step's own
// flow, but OnCancel comes from whoever requests the cancel.
class CScrControlMon {
public:
    virtual ~CScrControlMon() = default;
    virtual void OnSuspend(CScrControl*) {}
    virtual void OnResume(CScrControl*) {}
    virtual void OnCancel(CScrControl*) {}
};

// Lets the caller of WaitEvent react to a cancel while the wait goes on, for instance to stop what
// it is waiting for. It is called once per wait, with the id given there.
class CScrControlCancel {
public:
    virtual ~CScrControlCancel() = default;
    virtual void OnCancelWait(unsigned long) {}
};

class CScrControl : public CScrProcessMon {
public:
    // These bits share the event group with the bits callers pass as silent or wanted, so a
    // caller's own events must stay clear of 24 to 28.
    enum EBit : unsigned long {
        eSkip = 1ul << 24,
        eSuspend = 1ul << 25,
        eResume = 1ul << 26,
        eCancel = 1ul << 27,
        eContinue = 1ul << 28
    };
    // Only WaitNoSuspend returns eSuspended; the other waits sit out the suspension themselves.
    enum EResult : unsigned long {
        eDone = 0,
        eEvent = 1,
        eTimeout = 2,
        eSkipped = 3,
        eSuspended = 4,
        eCancelled = 5
    };
    // Add does nothing once this many monitors are registered.
    static constexpr unsigned kMaxMonitors = 5;
    static constexpr uint32_t kForever = 0xFFFFFFFFu;

    CScrControl(CScrProcess* process, CEventGroup& group);

    void OnSuspend();
    void OnResume();
    void OnSkip();
    void OnContinueExternal();
    void OnContinueExternalData(float value);
    void OnCancel();

    // remaining may be null; it is written only when the result is eSuspended.
    unsigned long WaitNoSuspend(unsigned long silent, unsigned long wanted, CTimeInterval timeout,
                                CTimeInterval* remaining);
    virtual unsigned long Wait(unsigned long silent, unsigned long wanted, CTimeInterval timeout);
    virtual unsigned long Wait(CTimeInterval timeout);
    unsigned long WaitResume();
    unsigned long WaitExternal(unsigned char kind, unsigned short id);
    unsigned long WaitExternal(unsigned char kind, unsigned short id, CTimeInterval timeout);
    unsigned long WaitExternalData(unsigned short id, float* value);
    unsigned long WaitEvent(unsigned long silent, unsigned long wanted, CTimeInterval timeout,
                            CScrControlCancel* cancel, unsigned long cancelId);
    void StartExternalWait(unsigned char kind, unsigned short id);
    void StopExternalWait();
    void ClearEvents();
    void SetActive(bool active);

    // Going inactive makes the next start clear old requests.
    void OnReset(CScrProcess*) override { m_fActive = false; }
    void OnStart(CScrProcess*) override;
    // Takes away the cancel bit that led here, so that waits inside the termination section run
    // normally instead of ending at once.
    void OnTerminate(CScrProcess*) override { ClearEvents(); }

    void Add(CScrControlMon* monitor);
    void Remove(CScrControlMon* monitor);
    // Without a process the id is 0.
    unsigned long GetID() const { return m_pProcess ? m_pProcess->GetID() : 0; }
    CScrProcess* Process() const { return m_pProcess; }

    void SetLog(CScrLogMonitor* log) { m_pLog = log; }
    void SetRecData(CScrRecBlockSet* data) { m_pRecData = data; }
    void SetRecTask(CScrRecTask* task) { m_pRecTask = task; }
    CScrLogMonitor* Log() const { return m_pLog; }
    CScrRecBlockSet* RecData() const { return m_pRecData; }
    CScrRecTask* RecTask() const { return m_pRecTask; }

    // What the status record shows.
    bool IsSuspended() const { return m_fSuspended; }
    // Moves at the start and at the end of a wait, so a reader can tell a new wait from an earlier
    // one with the same kind and id.
    uint16_t ExternalWaitCounter() const { return m_usExtWaitCounter; }
    bool IsWaitingExternal() const { return m_fWaitingExternal; }
    uint8_t ExternalWaitKind() const { return m_ubExtKind; }
    uint16_t ExternalWaitID() const { return m_usExtID; }
    uint16_t ExternalDataCounter() const { return m_usExtDataCounter; }
    bool IsWaitingExternalData() const { return m_fWaitingData; }
    uint16_t ExternalDataID() const { return m_usExtDataID; }
    // Stays set until the reader calls ClearChanged, however many changes came in between.
    bool IsChanged() const { return m_fChanged; }
    void ClearChanged() { m_fChanged = false; }

private:
    void Changed() { m_fChanged = true; }

    // Set by SetActive or OnStart, whichever comes first, and dropped by OnReset; only the step
    // from inactive to active clears requests.
    bool m_fActive = false;
    bool m_fSuspended = false;
    uint16_t m_usExtWaitCounter = 0;
    bool m_fWaitingExternal = false;
    uint8_t m_ubExtKind = 0;
    uint16_t m_usExtID = 0;
    uint16_t m_usExtDataCounter = 0;
    bool m_fWaitingData = false;
    uint16_t m_usExtDataID = 0;
    // Valid once eContinue has been taken by WaitExternalData.
    float m_fExtData = 0;
    CEventGroup& m_rGroup;
    CScrProcess* m_pProcess;
    CScrLogMonitor* m_pLog = nullptr;
    CScrRecBlockSet* m_pRecData = nullptr;
    CScrRecTask* m_pRecTask = nullptr;
    bool m_fChanged = false;
    CScrControlMon* m_apMonitors[kMaxMonitors] = {};
};
