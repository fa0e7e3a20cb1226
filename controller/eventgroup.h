// A word of event flags in shared memory that a module process can wait on while it keeps serving
// its own key pipe (scripts waiting for a signal stay responsive to the operator and the link).
#pragma once

#include <cstdint>

class CSemaphore;

// The wait handler: the module console, which serves its key pipe for up to the given time.
class CEventGroupArmImp {
public:
    virtual unsigned long WaitHandleEvents(unsigned long timeoutMs) = 0;

protected:
    ~CEventGroupArmImp() = default;
};

class CEventGroup {
public:
    explicit CEventGroup(CSemaphore& semaphore);

    // Waits for any of `mask`; returns 1 with the received bits (cleared from the flags), 0 on
    // timeout or when no wait handler is set.
    int RetrieveMS(unsigned long mask, unsigned long* received, unsigned long timeoutMs);
    unsigned long WaitHandleEvents(unsigned long timeoutMs);
    // Writers: OR bits into the flags under the semaphore.
    void SetFlags(unsigned long bits);
    // Clears bits under the semaphore, without waiting.
    void ClearFlags(unsigned long bits);

    void SetWaitHandler(CEventGroupArmImp* handler) { m_pHandler = handler; }
    uint32_t Flags() const { return m_ulFlags; }

private:
    uint32_t m_ulFlags = 0;
    CSemaphore* m_pSemaphore;
    CEventGroupArmImp* m_pHandler = nullptr;
};
