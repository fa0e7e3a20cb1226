// What TaskUI does with a discovery datagram: one that carries this analyzer's ids makes it take
// the datagram's address as a static address, 2 seconds later (the desktop program first gets
// its reply out). The change (ifdown, file writes, ifup) runs in a child process, so the front
// panel and the link keep being served meanwhile; a flood of datagrams is rate-limited: while a
// change is waiting or running, and for a while after one was accepted, others are ignored.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "controller/comtcpm.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"

class CDiscovery : public CTimeOneShotEvH {
public:
    static constexpr uint32_t kDelayMs = 2000;
    // The least time between two accepted re-addressings.
    static constexpr uint32_t kMinIntervalMs = 10000;

    // Starts the change of address; the default forks a child that runs CBootControl::SetIP.
    // Returns the child's process id (0 when nothing was started in a child).
    using Apply = std::function<pid_t(const std::string& address)>;
    // Decides what a datagram asks (CBootControl::HandleBroadcast by default).
    using Decide = std::function<std::string(const CCommTCPBase::SInstrumentIPAddr&)>;

    CDiscovery(Apply apply = {}, Decide decide = {});
    ~CDiscovery() override;
    CDiscovery(const CDiscovery&) = delete;
    CDiscovery& operator=(const CDiscovery&) = delete;

    void OnDatagram(const CCommTCPBase::SInstrumentIPAddr& datagram);
    // The delay ran out: start the change.
    void TimeExpired() override;
    // Reaps a finished child (called on every loop pass).
    void Poll();

    bool IsBusy() const { return m_timer.IsRunning() || m_child > 0; }
    unsigned long Accepted() const { return m_ulAccepted; }
    unsigned long Ignored() const { return m_ulIgnored; }

    static pid_t ApplyInChild(const std::string& address);

private:
    Apply m_fnApply;
    Decide m_fnDecide;
    CTimeOneShot m_timer;
    CTimeTimer m_sinceAccepted;
    bool m_fAcceptedOnce = false;
    std::string m_pending;
    pid_t m_child = 0;
    unsigned long m_ulAccepted = 0;
    unsigned long m_ulIgnored = 0;
};
