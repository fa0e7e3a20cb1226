/*
 * Runs polling loops and short gaps on the link library's millisecond clock, with intervals and
 * pauses given in seconds. A loop alternates Sleep, which waits one shortened step and adds it to
 * the slept total, with IsExpired, which restarts the timer itself once the interval has passed.
 */
#include "controller/timer.h"

#include "platform/board/clock.h"

uint32_t CBoardClock::NowMsec() {
    return static_cast<uint32_t>(static_cast<uint64_t>(qvx::board::ScaledNowUs() / 1000));
}

void CBoardClock::Sleep(CTimeInterval interval) {
    qvx::board::SleepScaledUs(static_cast<int64_t>(interval.Msec()) * 1000);
}

// With interval 0.5, sleep 0.1 and fraction 0.25 the timer expires after 500 ms and each step
// sleeps 0.075 s.
CTimer::CTimer(double interval, double sleep, double fraction)
    : m_ulInterval(static_cast<uint32_t>(interval * 1000.0)), m_dSleep(sleep * (1.0 - fraction)) {
    m_cStopwatch.Reset();
}

void CTimer::Reset() {
    m_ulSlept = 0;
    m_cStopwatch.Reset();
}

void CTimer::Sleep() {
    SleepFor(m_dSleep);
    m_ulSlept += static_cast<uint32_t>(m_dSleep * 1000.0);
}

bool CTimer::IsExpired() {
    if (m_cStopwatch.Elapsed().Msec() < m_ulInterval) return false;
    m_cStopwatch.Reset();
    m_ulSlept = 0;
    return true;
}

void CTimer::SleepFor(double seconds) {
    // The negated test also turns away NaN, which must not reach the integer cast below.
    if (!(seconds > 0.0)) return;
    // usleep granularity: whole microseconds, truncated.
    uint64_t us = static_cast<uint64_t>(seconds * 1'000'000.0);
    // The link library's clock counts milliseconds; round sub-millisecond sleeps up so that a
    // polling loop never spins without time passing.
    CTimeTimer::Sleep(CTimeInterval(static_cast<uint32_t>((us + 999) / 1000)));
}

void CTimer::BusyWaitUs(int microseconds) {
    if (microseconds <= 0) return;
    CTimeTimer::Sleep(CTimeInterval(static_cast<uint32_t>((microseconds + 999) / 1000)));
}

void CTimer::BusyWaitMs(int milliseconds) {
    if (milliseconds <= 0) return;
    CTimeTimer::Sleep(CTimeInterval(static_cast<uint32_t>(milliseconds)));
}
