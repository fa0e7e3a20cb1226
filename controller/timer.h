// Interval timer of the controller's polling loops, and the clock every controller process runs on.
#pragma once

#include <cstdint>

#include "linklib/tmtimer.h"

// The board's scaled monotonic clock as the link library's clock: main installs it first thing, so
// every stopwatch, one-shot timer and sleep of every controller process follows the same scaled
// time as the simulators (platform/board/clock.h).
class CBoardClock final : public CTimeClock {
public:
    uint32_t NowMsec() override;
    void Sleep(CTimeInterval interval) override;
};

// A polling loop's timer: the total waiting time, the sleep of one round shortened by the fraction
// that the round's own work is expected to take.
class CTimer {
public:
    // interval and sleep in seconds; fraction of the sleep taken by the work of one round.
    CTimer(double interval, double sleep, double fraction);

    void Reset();
    void Sleep();
    bool IsExpired();
    uint32_t Elapsed() const { return m_cStopwatch.Elapsed().Msec(); }
    uint32_t Slept() const { return m_ulSlept; }
    uint32_t Interval() const { return m_ulInterval; }
    double Step() const { return m_dSleep; }

    static void SleepFor(double seconds);
    // Short fixed gaps of the module chain. Waiting on the clock gives the same gap as a counted
    // spin without loading the processor, and shrinks with the simulation's clock.
    static void BusyWaitUs(int microseconds);
    static void BusyWaitMs(int milliseconds);

private:
    CTimeTimer m_cStopwatch;
    uint32_t m_ulInterval;
    double m_dSleep;
    uint32_t m_ulSlept = 0;
};
