/*
 * Sends time readings and sleeps through one atomically replaceable clock pointer, where null
 * selects the monotonic clock, and builds the stopwatch from differences between readings.
 */
#include "linklib/tmtimer.h"

#include <chrono>
#include <thread>

namespace {

CTimeMonotonicClock g_monotonicClock;
std::atomic<CTimeClock*> g_pClock{nullptr};

CTimeClock& Clock() {
    CTimeClock* clock = g_pClock.load(std::memory_order_acquire);
    return clock ? *clock : g_monotonicClock;
}

}  // namespace

uint32_t CTimeMonotonicClock::NowMsec() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void CTimeMonotonicClock::Sleep(CTimeInterval interval) {
    std::this_thread::sleep_for(std::chrono::milliseconds(interval.Msec()));
}

uint32_t CTimeTimer::Unsafe_Now() {
    return Clock().NowMsec();
}

void CTimeTimer::Sleep(CTimeInterval interval) {
    Clock().Sleep(interval);
}

CTimeClock* CTimeTimer::SetClock(CTimeClock* clock) {
    CTimeClock* previous = g_pClock.exchange(clock, std::memory_order_acq_rel);
    return previous;
}

void CTimeTimer::Reset() {
    m_ulStart = Unsafe_Now();
    m_fSuspended = false;
}

void CTimeTimer::Suspend() {
    if (m_fSuspended) return;
    m_ulSuspendedAt = Unsafe_Now();
    m_fSuspended = true;
}

void CTimeTimer::Resume() {
    if (!m_fSuspended) return;
    // Moves the start forward by the length of the pause: start 100, suspended at 150 and resumed
    // at 400 gives start 350, so Elapsed goes on from 50.
    m_ulStart += Unsafe_Now() - m_ulSuspendedAt;
    m_fSuspended = false;
}

CTimeInterval CTimeTimer::Elapsed() const {
    // Unsigned subtraction stays right across the wrap at 2^32: start 4294967290 and now 4 give
    // 10.
    return m_fSuspended ? m_ulSuspendedAt - m_ulStart : Unsafe_Now() - m_ulStart;
}
