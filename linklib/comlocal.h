// The in-process physical layer: two ends in one process, as the desktop program's simulated
// instruments use. A frame written on one end waits until the host pumps it across (in the
// desktop program from a posted event, in tests from the test loop), like a message posted to the
// main window; it is then copied into the other end's receive ring and reported sent. The layer
// is local, fast and reliable: no CRC, no compression, no acknowledgement traffic.
#pragma once

#include <functional>

#include "linklib/comphys.h"

class CCommPhysicalLocal : public CCommPhysical {
public:
    CCommPhysicalLocal() = default;
    ~CCommPhysicalLocal() override;

    // Joins two ends and tells both handlers they are connected.
    static void Join(CCommPhysicalLocal& a, CCommPhysicalLocal& b);
    // Parts this end from its peer and tells both handlers they are disconnected.
    void Disconnect();
    // Moves pending frames between the two ends until none can move; returns how many moved.
    static unsigned Pump(CCommPhysicalLocal& a, CCommPhysicalLocal& b);

    // Called when a frame starts waiting, so that the host can schedule a pump.
    void SetWakeup(std::function<void()> wakeup) { m_Wakeup = std::move(wakeup); }

    bool IsFast() const override { return true; }
    bool IsReliable() const override { return true; }
    bool IsLocal() const override { return true; }
    bool IsConnected() const override { return m_pPeer != nullptr; }
    void Send(const char* part0, int size0, const char* part1, int size1, const char* part2,
              int size2) override;
    void ResetSend() override { m_fPending = false; }
    void FillDebugStatus(std::string& text) const override;

    bool HasPending() const { return m_fPending; }
    // Moves this end's waiting frame to the peer when the peer has a free receive buffer.
    bool DeliverPending();

private:
    CCommPhysicalLocal* m_pPeer = nullptr;
    bool m_fPending = false;
    int m_iPendingSize = 0;
    char m_abPending[kRecieveBuffSize] = {};
    std::function<void()> m_Wakeup;
};
