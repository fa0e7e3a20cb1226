#include "linklib/tm1shot.h"

CTimeOneShot* CTimeOneShot::ms_pcHead = nullptr;

namespace {

// Clock values are compared by their signed difference, which keeps the order right across the
// 2^32 ms wrap for intervals below 2^31 ms.
inline int32_t Diff(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b);
}

}  // namespace

CTimeOneShot::CTimeOneShot() = default;

CTimeOneShot::~CTimeOneShot() {
    m_eState = eStopped;
    Unlink();
}

void CTimeOneShot::Unlink() {
    if (m_pPrev) {
        m_pPrev->m_pNext = m_pNext;
    } else if (ms_pcHead == this) {
        ms_pcHead = m_pNext;
    }
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    m_pPrev = nullptr;
    m_pNext = nullptr;
}

void CTimeOneShot::Start(CTimeInterval interval) {
    Unlink();
    m_ulInterval = interval.Msec();
    m_eState = eRunning;
    // One reading of the clock: the data link starts timers for every frame it sends.
    m_ulDue = CTimeTimer::Unsafe_Now() + m_ulInterval;

    // Insert before the first timer that is not due earlier, so that of timers due together the
    // one started last fires first.
    CTimeOneShot* prev = nullptr;
    CTimeOneShot* cur = ms_pcHead;
    while (cur && Diff(cur->m_ulDue, m_ulDue) < 0) {
        prev = cur;
        cur = cur->m_pNext;
    }
    m_pPrev = prev;
    m_pNext = cur;
    if (cur) cur->m_pPrev = this;
    if (prev) {
        prev->m_pNext = this;
    } else {
        ms_pcHead = this;
    }
}

void CTimeOneShot::Stop() {
    m_eState = eStopped;
    Unlink();
}

void CTimeOneShot::Suspend() {
    if (m_eState != eRunning) return;
    const int32_t left = Diff(m_ulDue, CTimeTimer::Unsafe_Now());
    m_ulInterval = left > 0 ? static_cast<uint32_t>(left) : 0;
    Unlink();
    m_eState = eSuspended;
}

void CTimeOneShot::Resume() {
    if (m_eState != eSuspended) return;
    Start(m_ulInterval);
}

void CTimeOneShot::OnTimer() {
    m_eState = eStopped;
    Unlink();
    if (m_pHandler) m_pHandler->TimeExpired();
}

void CTimeOneShot::Tick() {
    const uint32_t now = CTimeTimer::Unsafe_Now();
    while (ms_pcHead && Diff(now, ms_pcHead->m_ulDue) >= 0) ms_pcHead->OnTimer();
}
