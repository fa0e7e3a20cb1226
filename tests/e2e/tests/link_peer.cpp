/*
 * Drives linklib's link over a loopback TCP client, on the calling thread. Pump is the engine: it
 * polls the socket, passes readiness to the physical layer and ticks the timers, and Connect, Post
 * and Request each wait by giving it a condition. Incoming messages are appended to their
 * channel's received list, which Request searches. Nothing moves between calls, so a caller must
 * keep pumping, and Connect has to succeed before messages can be exchanged.
 */
#include "link_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "linklib/bytestream.h"
#include "linklib/tm1shot.h"

namespace e2e {

uint16_t PickPort(int type) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

bool CPeerChannel::Send(uint8_t id, Bytes data) {
    // Stored before sending so the pointer handed over refers to the kept copy; appending to a
    // deque leaves the buffers of earlier messages where they are.
    m_outbox.push_back(std::move(data));
    const Bytes& b = m_outbox.back();
    return SendMessage(id, b.empty() ? nullptr : reinterpret_cast<const char*>(b.data()), b.size());
}

char* CPeerChannel::GetMemory(unsigned char, unsigned long size) {
    // Accepts up to 1048576 bytes; one byte more yields null. The buffer is freed with delete[] in
    // MessageRecieved or DiscardMemory.
    return size <= 1u << 20 ? new char[size] : nullptr;
}

void CPeerChannel::MessageRecieved(unsigned char id, char* data, unsigned long size) {
    SLinkMessage m;
    m.id = id;
    if (data) m.data.assign(data, data + size);
    delete[] data;
    received.push_back(std::move(m));
}

void CPeerChannel::DiscardMemory(unsigned char, char* data, unsigned long) {
    delete[] data;
}

CLinkPeer::CLinkPeer() : m_phys("desktop"), m_link(&m_phys) {
    for (int i = 0; i < 5; ++i) m_channels[i] = std::make_unique<CPeerChannel>(&m_link, i);
}

bool CLinkPeer::Connect(uint16_t port, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        CUniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            // Cleared before Init, so the wait below ends on this connection's LinkConnected and
            // not on an earlier one's.
            m_monitor.fUp = false;
            m_phys.Attach(std::move(fd));
            m_link.Init();
            // The handshake gets the full ms again, so a late connection can make the call last
            // nearly twice that.
            return Pump([&] { return m_monitor.fUp; }, ms);
        }
        fd.Reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void CLinkPeer::Close() {
    m_phys.Close("test");
    m_monitor.fUp = false;
}

bool CLinkPeer::Pump(const std::function<bool()>& until, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (until()) return true;
        // The condition can run twice in a row here, so it must tolerate repeated calls.
        if (std::chrono::steady_clock::now() >= end) return until();
        if (m_phys.Fd() < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
            pollfd p{m_phys.Fd(), static_cast<short>(POLLIN | (m_phys.WantsWrite() ? POLLOUT : 0)),
                     0};
            if (poll(&p, 1, 5) > 0) {
                if (p.revents & (POLLIN | POLLHUP | POLLERR)) m_phys.OnReadable();
                // The descriptor is checked again because OnReadable may have left the link
                // without a socket.
                if (m_phys.Fd() >= 0 && (p.revents & POLLOUT)) m_phys.OnWritable();
            }
            m_phys.DeliverBuffered();
        }
        CTimeOneShot::Tick();
    }
}

bool CLinkPeer::Post(int channel, uint8_t id, const Bytes& payload, int ms) {
    auto& ch = *m_channels[channel];
    if (!ch.Send(id, payload)) return false;
    // Both must drain: the channel's queue and the bytes the physical layer still wants to write.
    return Pump([&] { return ch.IsSendQueueEmpty() && !m_phys.WantsWrite(); }, ms);
}

std::optional<Bytes> CLinkPeer::Request(int channel, uint8_t id, const Bytes& payload,
                                        uint8_t replyId, int ms) {
    auto& ch = *m_channels[channel];
    // With three messages already received, the search starts at index 3, so older replies with
    // the same id don't match.
    size_t seen = ch.received.size();
    ch.Send(id, payload);
    std::optional<Bytes> out;
    Pump(
        [&] {
            for (size_t i = seen; i < ch.received.size(); ++i) {
                if (ch.received[i].id == replyId) {
                    out = ch.received[i].data;
                    return true;
                }
            }
            return false;
        },
        ms);
    return out;
}

uint32_t U32(const Bytes& b, size_t o) {
    // A read past the end gives 0: in a 6-byte reply offset 2 is readable, offset 3 is not.
    return o + 4 <= b.size() ? qvx::CByteReader(b.data() + o, 4).GetU32() : 0;
}
uint16_t U16(const Bytes& b, size_t o) {
    return o + 2 <= b.size() ? qvx::CByteReader(b.data() + o, 2).GetU16() : 0;
}
float F32(const Bytes& b, size_t o) {
    return o + 4 <= b.size() ? qvx::CByteReader(b.data() + o, 4).GetF32() : 0.0f;
}
Bytes U32Bytes(uint32_t v) {
    Bytes b(4);
    qvx::CByteWriter::Encode(v, b.data());
    return b;
}
std::string Text(const Bytes& b, size_t o, size_t width) {
    if (o + width > b.size()) return {};
    const char* s = reinterpret_cast<const char*>(b.data() + o);
    // Stops at the first NUL, or takes all width bytes when the field has none.
    return std::string(s, strnlen(s, width));
}

}  // namespace e2e
