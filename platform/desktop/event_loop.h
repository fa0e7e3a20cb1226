#pragma once
// The program's timing on the Qt event loop: the 100 ms tick that drives the link library's
// one-shot timers, posted calls, and idle work run while work is queued.
#include <functional>
#include <memory>

class QTimer;

class CUiTicker {
public:
    // Starts a 100 ms timer calling `tick` on the UI thread.
    explicit CUiTicker(std::function<void()> tick, int periodMs = 100);
    ~CUiTicker();
    CUiTicker(const CUiTicker&) = delete;
    CUiTicker& operator=(const CUiTicker&) = delete;
    void Stop();
    bool IsRunning() const;
    int PeriodMs() const { return m_period; }

private:
    std::unique_ptr<QTimer> m_timer;
    int m_period;
};

// Runs `fn` later on the UI thread, after the events already queued.
void PostUiCall(std::function<void()> fn);

// Queues idle work: `step` runs repeatedly from a zero-interval timer while it answers true
// (more to do); the timer stops when no work is queued.
void QueueIdleWork(std::function<bool()> step);
int PendingIdleWork();

// Starts the 100 ms tick of the link library's one-shot timers on the UI thread.
std::unique_ptr<CUiTicker> StartLinkTimerTick();
