/*
 * Runs work from the Qt event loop: periodic ticks, single posted calls and idle steps that share
 * one zero-interval timer. Each timeout runs one idle step, and a step that wants more goes to the
 * back of the queue, so events are handled in between. The application object must exist before a
 * call is posted or idle work queued.
 */
#include "platform/desktop/event_loop.h"

#include <QCoreApplication>
#include <QTimer>
#include <deque>
#include <utility>

CUiTicker::CUiTicker(std::function<void()> tick, int periodMs)
    : m_timer(std::make_unique<QTimer>()), m_period(periodMs) {
    m_timer->setInterval(periodMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, std::move(tick));
    m_timer->start();
}

// Defined here because destroying the unique_ptr needs the full QTimer type, which the header only
// declares.
CUiTicker::~CUiTicker() = default;
void CUiTicker::Stop() {
    m_timer->stop();
}
bool CUiTicker::IsRunning() const {
    return m_timer->isActive();
}

void PostUiCall(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

namespace {
struct IdleQueue {
    std::deque<std::function<bool()>> work;
    QTimer* timer = nullptr;
};
IdleQueue& Idle() {
    static IdleQueue q;
    return q;
}
void RunIdleStep() {
    IdleQueue& q = Idle();
    if (q.work.empty()) {
        q.timer->stop();
        return;
    }
    // Taken off the queue before it runs, since a step may queue more work itself. With A and B
    // queued and A wanting more, the order is A, B, A.
    auto step = std::move(q.work.front());
    q.work.pop_front();
    if (step()) q.work.push_back(std::move(step));
    if (q.work.empty()) q.timer->stop();
}
}  // namespace

void QueueIdleWork(std::function<bool()> step) {
    IdleQueue& q = Idle();
    if (!q.timer) {
        q.timer = new QTimer(QCoreApplication::instance());
        q.timer->setInterval(0);
        QObject::connect(q.timer, &QTimer::timeout, [] { RunIdleStep(); });
    }
    q.work.push_back(std::move(step));
    if (!q.timer->isActive()) q.timer->start();
}

int PendingIdleWork() {
    return static_cast<int>(Idle().work.size());
}

#include "linklib/tm1shot.h"

std::unique_ptr<CUiTicker> StartLinkTimerTick() {
    return std::make_unique<CUiTicker>([] { CTimeOneShot::Tick(); }, 100);
}
