// Millisecond time base of both programs: the stopwatch, the time span and the clock behind them.
//
// Every reading of the time and every sleep goes through one replaceable clock. By default it is
// the monotonic clock, so that setting the date on the controller moves no timer; a test installs
// a manual clock and moves time itself, and a simulation can install a faster one.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>

// A span of time: an unsigned 32-bit count of milliseconds, passed by value.
class CTimeInterval {
public:
    constexpr CTimeInterval() = default;
    // A plain millisecond count converts directly.
    constexpr CTimeInterval(uint32_t ulMsec) : m_ulMsec(ulMsec) {}

    constexpr uint32_t Msec() const { return m_ulMsec; }
    constexpr auto operator<=>(const CTimeInterval&) const = default;

private:
    uint32_t m_ulMsec = 0;
};

// The source of "now" (unsigned 32-bit milliseconds, wrapping at 2^32) and of sleeping.
class CTimeClock {
public:
    virtual ~CTimeClock() = default;
    virtual uint32_t NowMsec() = 0;
    virtual void Sleep(CTimeInterval interval) = 0;
};

// The default clock: milliseconds of the system's monotonic clock, truncated to 32 bits.
class CTimeMonotonicClock final : public CTimeClock {
public:
    uint32_t NowMsec() override;
    void Sleep(CTimeInterval interval) override;
};

// A clock that only moves when told to. Sleeping on it moves it forward by the time asked, so code
// that sleeps runs at once under a test.
class CTimeManualClock final : public CTimeClock {
public:
    explicit CTimeManualClock(uint32_t ulStart = 0) : m_ulNow(ulStart) {}
    uint32_t NowMsec() override { return m_ulNow.load(); }
    void Sleep(CTimeInterval interval) override { Advance(interval); }

    void Set(uint32_t ulNow) { m_ulNow.store(ulNow); }
    void Advance(CTimeInterval interval) { m_ulNow.fetch_add(interval.Msec()); }

private:
    std::atomic<uint32_t> m_ulNow;
};

// Stopwatch.
class CTimeTimer {
public:
    CTimeTimer() { Reset(); }

    void Reset();
    void Suspend();
    void Resume();
    CTimeInterval Elapsed() const;
    bool IsSuspended() const { return m_fSuspended; }

    // The clock's "now". Not synchronised with a clock being replaced at the same moment, hence
    // the name: install clocks before the threads that read them start.
    static uint32_t Unsafe_Now();
    // Sleeps on the clock in use.
    static void Sleep(CTimeInterval interval);
    // Installs a clock (not owned) and returns the one it replaces; null restores the monotonic
    // clock.
    static CTimeClock* SetClock(CTimeClock* clock);

private:
    uint32_t m_ulStart = 0;
    uint32_t m_ulSuspendedAt = 0;
    bool m_fSuspended = false;
};

// Installs a clock for the lifetime of a scope and puts the previous one back afterwards.
class CTimeScopedClock {
public:
    explicit CTimeScopedClock(CTimeClock& clock) : m_pPrevious(CTimeTimer::SetClock(&clock)) {}
    ~CTimeScopedClock() { CTimeTimer::SetClock(m_pPrevious); }
    CTimeScopedClock(const CTimeScopedClock&) = delete;
    CTimeScopedClock& operator=(const CTimeScopedClock&) = delete;

private:
    CTimeClock* m_pPrevious;
};
