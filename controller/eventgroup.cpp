/*
 * Lets one process wait for bits that others set in a shared flags word, with every change made
 * under the semaphore. RetrieveMS looks at the flags, lets go of the semaphore while the handler
 * waits, and looks again after each non-zero return. SetWaitHandler has to come first, or
 * RetrieveMS merely tests the flags once.
 */
#include "controller/eventgroup.h"

#include "linklib/semaphore.h"
#include "linklib/tmtimer.h"
#include "platform/board/held_lock.h"

CEventGroup::CEventGroup(CSemaphore& semaphore) : m_pSemaphore(&semaphore) {}

int CEventGroup::RetrieveMS(unsigned long mask, unsigned long* received, unsigned long timeoutMs) {
    CTimeTimer timer;
    while (true) {
        unsigned long got;
        {
            qvx::board::CHeldLock held(*m_pSemaphore);
            got = m_ulFlags & mask;
        }
        if (got != 0) {
            // Second short critical section: bits set in between stay for the next call.
            qvx::board::CHeldLock held(*m_pSemaphore);
            // Just the bits handed to the caller are cleared.
            m_ulFlags &= ~static_cast<uint32_t>(got);
            if (received) *received = got;
            return 1;
        }
        if (m_pHandler == nullptr) return 0;
        unsigned long elapsed = timer.Elapsed().Msec();
        // After 300 ms of a 1000 ms timeout, 700 are left; once the time is used up the handler is
        // still called, with 0.
        unsigned long left = elapsed < timeoutMs ? timeoutMs - elapsed : 0;
        if (m_pHandler->WaitHandleEvents(left) == 0) return 0;
    }
}

unsigned long CEventGroup::WaitHandleEvents(unsigned long timeoutMs) {
    return m_pHandler ? m_pHandler->WaitHandleEvents(timeoutMs) : 0;
}

void CEventGroup::SetFlags(unsigned long bits) {
    qvx::board::CHeldLock held(*m_pSemaphore);
    m_ulFlags |= static_cast<uint32_t>(bits);
}

void CEventGroup::ClearFlags(unsigned long bits) {
    m_pSemaphore->Obtain();
    m_ulFlags &= ~static_cast<uint32_t>(bits);
    m_pSemaphore->Release();
}
