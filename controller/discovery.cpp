/*
 * Turns an accepted datagram into one delayed change of address. OnDatagram stores the address and
 * starts the one-shot, TimeExpired takes it and keeps the child's process id, and Poll must be
 * called regularly, since IsBusy stays true until it has reaped the child. The interval timer
 * restarts at acceptance, at the start of the change and at its end.
 */
#include "controller/discovery.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "controller/bootctrl.h"

CDiscovery::CDiscovery(Apply apply, Decide decide)
    : m_fnApply(apply ? std::move(apply) : Apply(ApplyInChild)),
      m_fnDecide(decide ? std::move(decide) : Decide(CBootControl::HandleBroadcast)) {
    m_timer.SetHandler(this);
}

CDiscovery::~CDiscovery() {
    m_timer.Stop();
    if (m_child > 0) {
        // The change goes on without us; only the zombie is not left behind.
        waitpid(m_child, nullptr, WNOHANG);
    }
}

void CDiscovery::OnDatagram(const CCommTCPBase::SInstrumentIPAddr& datagram) {
    std::string address = m_fnDecide(datagram);
    // Datagrams that ask nothing of this analyzer leave before the counters.
    if (address.empty()) return;
    if (IsBusy() || (m_fAcceptedOnce && m_sinceAccepted.Elapsed().Msec() < kMinIntervalMs)) {
        ++m_ulIgnored;
        return;
    }
    m_fAcceptedOnce = true;
    m_sinceAccepted.Reset();
    ++m_ulAccepted;
    m_pending = address;
    m_timer.Start(CTimeInterval(kDelayMs));
}

void CDiscovery::TimeExpired() {
    std::string address;
    address.swap(m_pending);
    if (address.empty()) return;
    m_child = m_fnApply(address);
    // The interval counts from the change, not from the datagram.
    m_sinceAccepted.Reset();
}

void CDiscovery::Poll() {
    if (m_child <= 0) return;
    pid_t r = waitpid(m_child, nullptr, WNOHANG);
    // A negative result means there is no such child to wait for any more, so the busy state must
    // end here too.
    if (r == m_child || r < 0) {
        m_child = 0;
        m_sinceAccepted.Reset();
    }
}

pid_t CDiscovery::ApplyInChild(const std::string& address) {
    // Output still buffered would otherwise be copied by fork and written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGTERM, SIG_DFL);
        bool changed = CBootControl::SetIP(address.c_str(), "");
        std::fflush(nullptr);
        _exit(changed ? 0 : 1);
    }
    return pid > 0 ? pid : 0;
}
