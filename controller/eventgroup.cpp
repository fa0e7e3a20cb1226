#include "controller/eventgroup.h"

#include "linklib/semaphore.h"
#include "linklib/tmtimer.h"

CEventGroup::CEventGroup(CSemaphore& semaphore) : m_pSemaphore(&semaphore) {}

int CEventGroup::RetrieveMS(unsigned long mask, unsigned long* received, unsigned long timeoutMs) {
    CTimeTimer timer;
    while (true) {
        m_pSemaphore->Obtain();
        unsigned long got = m_ulFlags & mask;
        if (got != 0) {
            m_pSemaphore->Release();
            // Second short critical section: bits set in between stay for the next call.
            m_pSemaphore->Obtain();
            m_ulFlags &= ~static_cast<uint32_t>(got);
            m_pSemaphore->Release();
            if (received) *received = got;
            return 1;
        }
        m_pSemaphore->Release();
        if (m_pHandler == nullptr) return 0;
        unsigned long elapsed = timer.Elapsed().Msec();
        unsigned long left = elapsed < timeoutMs ? timeoutMs - elapsed : 0;
        if (m_pHandler->WaitHandleEvents(left) == 0) return 0;
    }
}

unsigned long CEventGroup::WaitHandleEvents(unsigned long timeoutMs) {
    return m_pHandler ? m_pHandler->WaitHandleEvents(timeoutMs) : 0;
}

void CEventGroup::SetFlags(unsigned long bits) {
    m_pSemaphore->Obtain();
    m_ulFlags |= static_cast<uint32_t>(bits);
    m_pSemaphore->Release();
}

void CEventGroup::ClearFlags(unsigned long bits) {
    m_pSemaphore->Obtain();
    m_ulFlags &= ~static_cast<uint32_t>(bits);
    m_pSemaphore->Release();
}
