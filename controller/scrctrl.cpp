/*
 * Requests come in through the On... methods, which set bits in the event group, and a microstep
 * takes them out again inside its wait. WaitNoSuspend does one wait and ranks what it finds; Wait,
 * WaitExternal, WaitExternalData and WaitEvent loop around it and differ in what a skip, a suspend
 * or a timeout means to them. WaitResume holds the waiting step until a resume or cancel arrives.
 * The status fields and the changed mark are updated along the way, so a status reader can follow
 * each wait.
 */
#include "controller/scrctrl.h"

#include "controller/eventgroup.h"

CScrControl::CScrControl(CScrProcess* process, CEventGroup& group)
    : m_rGroup(group), m_pProcess(process) {
    // Registering as a monitor brings in the start, terminate and reset calls; SetControl makes
    // the process hand this object to its microsteps.
    if (m_pProcess) {
        m_pProcess->Add(this);
        m_pProcess->SetControl(this);
    }
}

void CScrControl::OnSuspend() {
    if (!m_fSuspended) m_rGroup.SetFlags(eSuspend);
}
void CScrControl::OnResume() {
    // A resume counts only during a suspension; a bit left over from before would end the next
    // suspension at once.
    if (m_fSuspended) m_rGroup.SetFlags(eResume);
}
void CScrControl::OnSkip() {
    m_rGroup.SetFlags(eSkip);
}
void CScrControl::OnContinueExternal() {
    m_rGroup.SetFlags(eContinue);
}
void CScrControl::OnContinueExternalData(float value) {
    // The value is stored before the bit is set, because the woken wait reads it straight away.
    m_fExtData = value;
    m_rGroup.SetFlags(eContinue);
}

void CScrControl::OnCancel() {
    for (auto* m : m_apMonitors)
        if (m) m->OnCancel(this);
    // The process is told before the bit wakes the waiting step, so the script already knows of
    // the cancel when that step returns.
    if (m_pProcess) m_pProcess->CancelScript();
    m_rGroup.SetFlags(eCancel);
}

void CScrControl::ClearEvents() {
    m_rGroup.ClearFlags(eSkip | eSuspend | eResume | eCancel | eContinue);
}

void CScrControl::SetActive(bool active) {
    if (active && !m_fActive) ClearEvents();
    m_fActive = active;
}

// Clears only if SetActive(true) did not already do so; requests that arrived between that call
// and the start are kept.
void CScrControl::OnStart(CScrProcess*) {
    if (!m_fActive) ClearEvents();
    m_fActive = true;
}

// One wait, with cancel ranked above suspend, suspend above skip, and skip above the caller's
// bits. A silent bit ends the wait with eDone, a wanted one with eEvent.
unsigned long CScrControl::WaitNoSuspend(unsigned long silent, unsigned long wanted,
                                         CTimeInterval timeout, CTimeInterval* remaining) {
    CTimeTimer spent;
    unsigned long got = 0;
    const unsigned long mask = wanted | silent | eCancel | eSuspend | eSkip;
    if (!m_rGroup.RetrieveMS(mask, &got, timeout.Msec())) return eTimeout;
    // Retrieval may take several bits at once, but only one is reported here. The others are set
    // again so that the next wait still finds them.
    auto putBack = [&](unsigned long keep) {
        if (got & ~keep) m_rGroup.SetFlags(got & ~keep);
    };
    if (got & eCancel) {
        putBack(eCancel);
        return eCancelled;
    }
    if (got & eSuspend) {
        putBack(eSuspend);
        if (remaining) {
            // At least 1 ms is left even if the time was just used up: suspended after 2000 of
            // 5000 ms gives 3000, after 5000 gives 1.
            uint32_t used = spent.Elapsed().Msec();
            *remaining = CTimeInterval(used < timeout.Msec() ? timeout.Msec() - used : 1);
        }
        return eSuspended;
    }
    if (got & eSkip) {
        putBack(eSkip);
        return eSkipped;
    }
    return (got & wanted) ? eEvent : eDone;
}

unsigned long CScrControl::Wait(unsigned long silent, unsigned long wanted, CTimeInterval timeout) {
    CTimeInterval left = timeout;
    for (;;) {
        CTimeInterval remaining = left;
        unsigned long r = WaitNoSuspend(silent, wanted, left, &remaining);
        if (r != eSuspended) return r;
        if (WaitResume() == eCancelled) return eCancelled;
        // The time left was measured before WaitResume, so time spent suspended does not count
        // against the timeout.
        left = remaining;
    }
}

unsigned long CScrControl::Wait(CTimeInterval timeout) {
    unsigned long r = Wait(0, 0, timeout);
    // With no bits to wait for, running out of time is the normal end of a delay.
    return r == eTimeout ? eDone : r;
}

unsigned long CScrControl::WaitResume() {
    unsigned long got = 0;
    // Drops a suspend that was repeated before the suspended mark was set; it would otherwise
    // suspend the step again after the resume.
    m_rGroup.ClearFlags(eSuspend);
    m_fSuspended = true;
    Changed();
    for (auto* m : m_apMonitors)
        if (m) m->OnSuspend(this);
    for (;;) {
        if (m_rGroup.RetrieveMS(eResume | eCancel, &got, kForever)) break;
    }
    m_fSuspended = false;
    Changed();
    if (got & eCancel) {
        // Cancel wins over a resume taken with it, and the monitors then get no OnResume.
        if (got & eResume) m_rGroup.SetFlags(eResume);
        return eCancelled;
    }
    for (auto* m : m_apMonitors)
        if (m) m->OnResume(this);
    return eDone;
}

void CScrControl::StartExternalWait(unsigned char kind, unsigned short id) {
    m_rGroup.ClearFlags(eContinue);  // an old continue must not end the new wait
    m_ubExtKind = kind;
    m_usExtID = id;
    m_fWaitingExternal = true;
    ++m_usExtWaitCounter;
    Changed();
}

void CScrControl::StopExternalWait() {
    m_fWaitingExternal = false;
    ++m_usExtWaitCounter;
    Changed();
}

unsigned long CScrControl::WaitExternal(unsigned char kind, unsigned short id) {
    return WaitExternal(kind, id, CTimeInterval(kForever));
}

unsigned long CScrControl::WaitExternal(unsigned char kind, unsigned short id,
                                        CTimeInterval timeout) {
    // If the caller has already started the wait, a continue that came in since then still counts,
    // and the caller must also stop it.
    const bool opened = !m_fWaitingExternal;
    if (opened) StartExternalWait(kind, id);
    unsigned long result;
    for (;;) {
        result = WaitNoSuspend(0, eContinue, timeout, nullptr);
        if (result == eEvent) {
            result = eDone;
            break;
        }
        if (result == eSuspended) {
            if (WaitResume() == eCancelled) {
                result = eCancelled;
                break;
            }
            continue;  // the wait starts again with its full time
        }
        if (result == eDone) continue;  // a silent bit: nothing for this wait
        break;
    }
    if (opened) StopExternalWait();
    return result;
}

unsigned long CScrControl::WaitExternalData(unsigned short id, float* value) {
    m_rGroup.ClearFlags(eContinue);
    m_usExtDataID = id;
    m_fWaitingData = true;
    ++m_usExtDataCounter;
    Changed();
    unsigned long result;
    for (;;) {
        result = WaitNoSuspend(0, eContinue, CTimeInterval(kForever), nullptr);
        if (result == eEvent) {
            result = eDone;
            if (value) *value = m_fExtData;
            break;
        }
        if (result == eCancelled) break;
        // A skip cannot end a wait for a value: like a suspend, it waits for resume or cancel.
        if (result == eSuspended || result == eSkipped) {
            if (WaitResume() == eCancelled) {
                result = eCancelled;
                break;
            }
        }
    }
    m_fWaitingData = false;
    ++m_usExtDataCounter;
    Changed();
    return result;
}

// For waits that must see their event through: skip and cancel are noted, but the wait goes on,
// each time with the full timeout. Only a second cancel breaks it off.
unsigned long CScrControl::WaitEvent(unsigned long silent, unsigned long wanted,
                                     CTimeInterval timeout, CScrControlCancel* cancel,
                                     unsigned long cancelId) {
    bool skipped = false;
    bool cancelled = false;
    unsigned long r;
    for (;;) {
        r = Wait(silent, wanted, timeout);
        if (r == eSkipped) {
            skipped = true;
            continue;
        }
        if (r == eCancelled && !cancelled) {
            cancelled = true;
            if (cancel) cancel->OnCancelWait(cancelId);
            continue;
        }
        break;
    }
    // A cancel outranks whatever ended the wait, while a skip shows only if a silent bit ended it.
    // Skip then event gives eEvent; cancel then event gives eCancelled.
    if (cancelled) return eCancelled;
    if (r == eEvent || r == eTimeout) return r;
    return skipped ? eSkipped : r;
}

void CScrControl::Add(CScrControlMon* monitor) {
    for (auto*& m : m_apMonitors) {
        if (m == monitor) return;
        if (!m) {
            m = monitor;
            return;
        }
    }
}

void CScrControl::Remove(CScrControlMon* monitor) {
    // Leaves a hole rather than closing up the table, which is why the notifying loops test each
    // slot.
    for (auto*& m : m_apMonitors)
        if (m == monitor) m = nullptr;
}
