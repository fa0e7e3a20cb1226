// A lock between the controller's processes: one System V semaphore with a single counter that
// starts at 1. Obtain takes the counter down (waiting while it is 0), Release puts it back.
//
// Both operations are made with SEM_UNDO: when a process dies while holding the lock, the kernel
// gives the count back, so a crashed recorder cannot leave the script channel waiting for ever.
// The undo record belongs to the process that obtained the lock, so the same process must release
// it.
//
// The object holds only the semaphore's id and the creating process's id, so it may itself live in
// shared memory and be used from the processes forked after it was made. Only the creating process
// removes the semaphore (when the object is destroyed there): a forked copy that goes away must
// not take the lock away from the others.
#pragma once

#include <sys/types.h>

#include <utility>

class CSemaphore {
public:
    // Creates a new private semaphore with the count 1. IsValid() tells whether that worked.
    CSemaphore();
    ~CSemaphore();
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    bool IsValid() const { return m_iId >= 0; }
    int GetId() const { return m_iId; }

    // Waits until the count can be decremented by 1 (an interrupting signal does not end the
    // wait). False when the semaphore is not there (not created, or removed).
    bool Obtain();
    // Increments the count by 1. False when the semaphore is not there.
    bool Release();
    // The current count (1 free, 0 held), or -1 when the semaphore is not there.
    int GetValue() const;

private:
    int m_iId = -1;
    pid_t m_pidCreator = 0;
};

// Holds a CSemaphore from construction until destruction (or Unlock), so that every Obtain has
// its Release on every path out. A null semaphore, or one that is not there, gives no lock, as an
// object made without a semaphore has none. Movable, for a lock handed from one call to another;
// never copied.
class CSemaphoreLock {
public:
    CSemaphoreLock() = default;
    explicit CSemaphoreLock(CSemaphore* semaphore) {
        if (semaphore && semaphore->Obtain()) m_pSemaphore = semaphore;
    }
    explicit CSemaphoreLock(CSemaphore& semaphore) : CSemaphoreLock(&semaphore) {}
    ~CSemaphoreLock() { Unlock(); }
    CSemaphoreLock(const CSemaphoreLock&) = delete;
    CSemaphoreLock& operator=(const CSemaphoreLock&) = delete;
    CSemaphoreLock(CSemaphoreLock&& other) noexcept
        : m_pSemaphore(std::exchange(other.m_pSemaphore, nullptr)) {}
    CSemaphoreLock& operator=(CSemaphoreLock&& other) noexcept {
        if (this != &other) {
            Unlock();
            m_pSemaphore = std::exchange(other.m_pSemaphore, nullptr);
        }
        return *this;
    }

    bool OwnsLock() const { return m_pSemaphore != nullptr; }
    void Unlock() {
        if (m_pSemaphore) std::exchange(m_pSemaphore, nullptr)->Release();
    }

private:
    CSemaphore* m_pSemaphore = nullptr;
};
