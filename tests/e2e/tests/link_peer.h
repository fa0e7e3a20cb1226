// A desktop-side peer of the controller's link for the end-to-end tests: linklib's data link and
// message layer over a TCP client, with one recording channel end per channel 0-4.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linklib/comdtlnk.h"
#include "linklib/comtrns.h"
#include "linklib/demo/demo_tcp.h"

namespace e2e {

using Bytes = std::vector<uint8_t>;

// A loopback port free at the moment of the call, for a socket of `type` (SOCK_STREAM,
// SOCK_DGRAM).
uint16_t PickPort(int type);

struct SLinkMessage {
    uint8_t id = 0;
    Bytes data;
};

class CPeerChannel : public CCommTransport {
public:
    CPeerChannel(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}
    bool Send(uint8_t id, Bytes data);
    std::vector<SLinkMessage> received;

protected:
    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override;
    void DiscardMemory(unsigned char id, char* data, unsigned long size) override;

private:
    std::deque<Bytes> m_outbox;  // kept alive until the peer goes
};

class CLinkPeer {
public:
    CLinkPeer();

    // Connects to the controller's link port (retrying while it is not yet listening) and runs
    // the link's start-up handshake.
    bool Connect(uint16_t port, int ms = 20000);
    void Close();
    bool IsConnected() const { return m_phys.Fd() >= 0; }
    bool IsLinkUp() const { return m_monitor.fUp; }

    // Serves the socket and the link's timers until `until` holds or `ms` real milliseconds pass.
    bool Pump(const std::function<bool()>& until, int ms);
    // Sends a request and waits for the first reply with `replyId` on the same channel that
    // arrived after it.
    std::optional<Bytes> Request(int channel, uint8_t id, const Bytes& payload, uint8_t replyId,
                                 int ms = 10000);
    // Sends a request that has no reply, serving the link until all of it has left for the
    // controller (false when it had not after `ms` real milliseconds). A message longer than one
    // packet goes out only while the link is served: queued alone, it would never arrive.
    bool Post(int channel, uint8_t id, const Bytes& payload, int ms = 10000);
    CPeerChannel& Channel(int n) { return *m_channels[n]; }

private:
    struct SMonitor : CCommMonitor {
        explicit SMonitor(CCommDataLink* link) : CCommMonitor(link) { Register(); }
        void LinkConnected() override { fUp = true; }
        bool fUp = false;
    };

    CDemoTcpPhysical m_phys;
    CCommDataLink m_link;
    std::unique_ptr<CPeerChannel> m_channels[5];
    SMonitor m_monitor{&m_link};
};

// Little-endian field readers for the replies.
uint32_t U32(const Bytes& b, size_t offset);
uint16_t U16(const Bytes& b, size_t offset);
float F32(const Bytes& b, size_t offset);
Bytes U32Bytes(uint32_t v);
std::string Text(const Bytes& b, size_t offset, size_t width);

}  // namespace e2e
