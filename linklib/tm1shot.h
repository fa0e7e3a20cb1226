// One-shot timers. Running timers sit in one process-wide list sorted by due time; they fire only
// when the host calls CTimeOneShot::Tick, so every handler runs in the thread that ticks. There is
// no lock: all timer operations and Tick belong to that one thread.
#pragma once

#include <cstdint>

#include "linklib/tmtimer.h"

// Told when a timer it handles expires.
class CTimeOneShotEvH {
public:
    virtual ~CTimeOneShotEvH() = default;
    virtual void TimeExpired() {}
};

class CTimeOneShot {
public:
    enum EState : int { eStopped = 0, eRunning = 1, eSuspended = 2 };

    CTimeOneShot();
    virtual ~CTimeOneShot();
    CTimeOneShot(const CTimeOneShot&) = delete;
    CTimeOneShot& operator=(const CTimeOneShot&) = delete;

    void SetHandler(CTimeOneShotEvH* handler) { m_pHandler = handler; }
    virtual bool HasHandler() const { return m_pHandler != nullptr; }

    // (Re)starts the timer: it becomes due `interval` after now.
    void Start(CTimeInterval interval);
    void Stop();
    // Keeps the time still left and takes the timer out of the list; Resume starts it again with
    // that time.
    void Suspend();
    void Resume();

    bool IsRunning() const { return m_eState == eRunning; }
    EState GetState() const { return m_eState; }
    // After Suspend: the time that was left.
    CTimeInterval GetInterval() const { return m_ulInterval; }

    // Expiry: the timer is stopped and unlinked before its handler runs, so the handler may
    // restart, stop or destroy any timer, itself included.
    virtual void OnTimer();

    // Fires every timer that is due at the moment of the call, earliest first.
    static void Tick();
    // True while any timer is running (for hosts that idle when nothing is due, and tests).
    static bool AnyRunning() { return ms_pcHead != nullptr; }

protected:
    void Unlink();

private:
    CTimeOneShotEvH* m_pHandler = nullptr;
    CTimeOneShot* m_pPrev = nullptr;
    CTimeOneShot* m_pNext = nullptr;
    uint32_t m_ulDue = 0;
    EState m_eState = eStopped;
    uint32_t m_ulInterval = 0;

    static CTimeOneShot* ms_pcHead;
};

// A timer that calls TOwner::TimeExpired(TId) with a fixed identifier.
template <class TOwner, class TId>
class CTimeIDOneShot : public CTimeOneShot {
public:
    CTimeIDOneShot() = default;
    ~CTimeIDOneShot() override { Stop(); }

    void SetOwner(TOwner* owner, TId id) {
        m_pOwner = owner;
        m_Id = id;
    }
    bool HasHandler() const override { return m_pOwner != nullptr; }
    void OnTimer() override {
        Stop();
        if (m_pOwner) m_pOwner->TimeExpired(m_Id);
    }

private:
    TOwner* m_pOwner = nullptr;
    TId m_Id{};
};
