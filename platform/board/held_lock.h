// A lock held for one scope: every Obtain of the controller's inter-process semaphores is paired
// with its Release here, so no early return or exception leaves another process waiting.
//
// Works with any lock that has Obtain() and Release() (the controller's System V semaphore), so
// this folder needs nothing of the library that defines it. The lock must outlive the hold.
//
// Use:
//     {
//         qvx::board::CHeldLock held(m_rStatus.cSemaphore);   // Obtain
//         copy = m_rStatus.d;
//     }                                                        // Release
//     qvx::board::CHeldLock held(semaphore, std::adopt_lock);  // already obtained: release only
//     qvx::board::CHeldLock held(semaphore, present);          // obtained only when `present`
#pragma once

#include <mutex>

namespace qvx::board {

template <class TLock>
class CHeldLock {
public:
    explicit CHeldLock(TLock& lock) : m_rLock(lock), m_fHeld(true) { m_rLock.Obtain(); }
    // Takes over a hold that the caller (or a process before a fork) obtained already.
    CHeldLock(TLock& lock, std::adopt_lock_t) : m_rLock(lock), m_fHeld(true) {}
    // Obtains the lock only when `obtain` is true; otherwise holds nothing.
    CHeldLock(TLock& lock, bool obtain) : m_rLock(lock), m_fHeld(obtain) {
        if (m_fHeld) m_rLock.Obtain();
    }
    ~CHeldLock() { Unlock(); }
    CHeldLock(const CHeldLock&) = delete;
    CHeldLock& operator=(const CHeldLock&) = delete;

    bool Held() const { return m_fHeld; }
    // Releases before the end of the scope (at most once).
    void Unlock() {
        if (m_fHeld) m_rLock.Release();
        m_fHeld = false;
    }

private:
    TLock& m_rLock;
    bool m_fHeld;
};

}  // namespace qvx::board
