#include "controller/comtcpm.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool CCommTCPBase::SInstrumentIPAddr::FromBytes(const uint8_t* bytes, size_t size) {
    if (size != kSize) return false;
    std::memcpy(acModel, bytes, 4);
    std::memcpy(acSerial, bytes + 4, 4);
    std::memcpy(abAddress, bytes + 8, 4);
    return true;
}

void CCommTCPBase::SInstrumentIPAddr::ToBytes(uint8_t* bytes) const {
    std::memcpy(bytes, acModel, 4);
    std::memcpy(bytes + 4, acSerial, 4);
    std::memcpy(bytes + 8, abAddress, 4);
}

std::string CCommTCPBase::SInstrumentIPAddr::Model() const {
    return std::string(acModel, strnlen(acModel, 4));
}

std::string CCommTCPBase::SInstrumentIPAddr::Serial() const {
    return std::string(acSerial, strnlen(acSerial, 4));
}

std::string CCommTCPBase::SInstrumentIPAddr::AddressText() const {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", abAddress[0], abAddress[1], abAddress[2],
                  abAddress[3]);
    return text;
}

namespace {
uint16_t BoundPort(const qvx::board::CUniqueFd& fd) {
    if (!fd) return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

bool Bind(int fd, uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}
}  // namespace

CCommPhysicalTCP::CCommPhysicalTCP(uint16_t tcpPort, uint16_t udpPort, uint32_t listenAddress)
    : m_usTcpPort(tcpPort),
      m_usUdpPort(udpPort),
      m_ulListenAddress(listenAddress),
      m_pStage(new char[kStageSize]) {
    m_out.reserve(kSendHighWater + kMaxFrameLength);
    InitListen();
}

bool CCommPhysicalTCP::InitListen() {
    m_udp.reset();
    m_listen.reset();
    bool ok = true;
    m_udp.reset(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!m_udp || !Bind(m_udp.get(), m_ulListenAddress, m_usUdpPort)) {
        m_udp.reset();
        ok = false;
    }
    m_listen.reset(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (m_listen) {
        int one = 1;
        setsockopt(m_listen.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (!Bind(m_listen.get(), m_ulListenAddress, m_usTcpPort) || listen(m_listen.get(), 5) != 0)
            m_listen.reset();
    }
    if (!m_listen) ok = false;
    return ok;
}

uint16_t CCommPhysicalTCP::TcpPort() const {
    return BoundPort(m_listen);
}

uint16_t CCommPhysicalTCP::UdpPort() const {
    return BoundPort(m_udp);
}

int CCommPhysicalTCP::MaxFD(int n) const {
    for (int fd : {m_udp.get(), m_listen.get(), m_client.get()})
        if (fd > n) n = fd;
    for (const SLeaving& l : m_leaving)
        if (l.fd.get() > n) n = l.fd.get();
    return n;
}

void CCommPhysicalTCP::InitFDSet(fd_set* read, fd_set* write, fd_set*) const {
    if (m_udp) FD_SET(m_udp.get(), read);
    if (m_client) {
        FD_SET(m_client.get(), read);
        if (BytesQueued() > 0) FD_SET(m_client.get(), write);
    }
    // Also while a client is held: a second desktop program is told at once that another one
    // holds the analyzer, instead of waiting unanswered in the listen queue.
    if (m_listen) FD_SET(m_listen.get(), read);
    for (const SLeaving& l : m_leaving) FD_SET(l.fd.get(), read);
}

void CCommPhysicalTCP::CheckFDActivity(fd_set* read, fd_set* write, fd_set*) {
    if (m_udp && FD_ISSET(m_udp.get(), read)) ReadDatagrams();
    ServeLeaving(read);
    // The client first: a desktop program that reconnects has closed its old connection before
    // it makes the new one, and must find its place free rather than be told it is held.
    const bool hadClient = static_cast<bool>(m_client);
    if (m_client && FD_ISSET(m_client.get(), read)) Receive();
    if (m_client && FD_ISSET(m_client.get(), write)) Flush();
    if (!m_listen || !FD_ISSET(m_listen.get(), read)) return;
    if (m_client && ClientHasClosed()) DropClient();
    if (!m_client) {
        // A client dropped in this pass: the next one waits for the next pass, after the data
        // link has been reset for it.
        if (!hadClient) Accept();
        return;
    }
    TurnAway();
}

bool CCommPhysicalTCP::ClientHasClosed() const {
    char byte;
    const ssize_t n = recv(m_client.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

namespace {
std::string PeerAddress(const sockaddr_in& a) {
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &a.sin_addr, text, sizeof text)) return {};
    return text;
}
}  // namespace

std::vector<char> CCommPhysicalTCP::HeldNotice(const std::string& holder) {
    const size_t n = holder.size() < 255 ? holder.size() : 255;
    std::vector<char> notice = {0, 0};
    notice.insert(notice.end(), std::begin(kHeldMarker), std::end(kHeldMarker));
    notice.push_back(static_cast<char>(n & 0xFF));
    notice.push_back(static_cast<char>(n >> 8));
    notice.insert(notice.end(), holder.begin(), holder.begin() + static_cast<std::ptrdiff_t>(n));
    return notice;
}

void CCommPhysicalTCP::Accept() {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(m_listen.get(), reinterpret_cast<sockaddr*>(&peer), &len,
                     SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    m_client.reset(fd);
    m_ClientAddress = PeerAddress(peer);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void CCommPhysicalTCP::TurnAway() {
    qvx::board::CUniqueFd other(
        accept4(m_listen.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!other) return;
    ++m_ulTurnedAway;
    // A few bytes into a fresh socket's empty buffer: one non-blocking send takes them whole.
    const std::vector<char> notice = HeldNotice(m_ClientAddress);
    (void)send(other.get(), notice.data(), notice.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    shutdown(other.get(), SHUT_WR);
    // Closed once the far end has closed too, or after a few seconds: nothing of this connection
    // stays with the analyzer.
    constexpr size_t kMostLeaving = 8;
    if (m_leaving.size() >= kMostLeaving) m_leaving.erase(m_leaving.begin());
    m_leaving.push_back(
        {std::move(other), std::chrono::steady_clock::now() + std::chrono::seconds(5)});
}

void CCommPhysicalTCP::ServeLeaving(fd_set* read) {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_leaving.begin(); it != m_leaving.end();) {
        bool gone = now > it->until;
        if (!gone && FD_ISSET(it->fd.get(), read)) {
            char scratch[2048];
            const ssize_t n = recv(it->fd.get(), scratch, sizeof scratch, 0);
            gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
        it = gone ? m_leaving.erase(it) : it + 1;
    }
}

void CCommPhysicalTCP::AttachClient(int fd) {
    DropClient();
    m_client.reset(fd);
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void CCommPhysicalTCP::ReadDatagrams() {
    // A bounded number per pass, so that a flood cannot starve the keypad and the link.
    for (int i = 0; i < 16; ++i) {
        uint8_t buf[64];
        // MSG_TRUNC gives the datagram's real length, so that a long one is told from a short one.
        ssize_t n = recv(m_udp.get(), buf, sizeof buf, MSG_TRUNC);
        if (n < 0) return;
        CCommTCPBase::SInstrumentIPAddr datagram;
        if (!datagram.FromBytes(buf, static_cast<size_t>(n))) {
            ++m_ulDatagramsIgnored;
            continue;
        }
        if (m_fnBroadcast) m_fnBroadcast(datagram);
    }
}

void CCommPhysicalTCP::Receive() {
    // A few reads per event, so that a long message is taken in one pass of the loop; bounded,
    // so that a client that never pauses cannot starve the keypad and the display.
    char* stage = m_pStage.get();
    for (int i = 0; i < 4 && m_client; ++i) {
        CopyFramesInPlace();  // the read overwrites them
        ssize_t n;
        do {
            n = recv(m_client.get(), stage, kStageSize, 0);
        } while (n < 0 && errno == EINTR);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            DropClient();
            return;
        }
        if (n < 0) return;
        if (!Consume(stage, static_cast<size_t>(n))) return;
        if (static_cast<size_t>(n) < kStageSize) return;  // nothing more waiting
    }
}

bool CCommPhysicalTCP::Consume(const char* bytes, size_t count) {
    while (count > 0) {
        if (m_usCount == 0 && !m_pRecv && count >= 2) {
            // A frame whole in the read buffer goes to the data link from there.
            const unsigned length =
                static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8);
            if (length >= kMinFrameLength && length <= kMaxFrameLength && count >= length &&
                NotifyFrameInPlace(bytes + 2, static_cast<int>(length - 2))) {
                bytes += length;
                count -= length;
                // The data link may have answered by dropping the link, or the client may be gone.
                if (!m_client) return false;
                continue;
            }
        }
        if (m_usCount < 2) {
            m_abLength[m_usCount++] = static_cast<uint8_t>(*bytes++);
            --count;
            if (m_usCount < 2) continue;
            m_usLength = static_cast<uint16_t>(m_abLength[0] | (m_abLength[1] << 8));
            if (m_usLength < kMinFrameLength || m_usLength > kMaxFrameLength) {
                // A byte stream cannot be resynchronised after a bad length.
                ++m_ulBadLengths;
                DropClient();
                return false;
            }
            if (!m_pRecv) m_pRecv = GetRecieveBuff();
            if (!m_pRecv) {
                // Every slot still held by the data link: the link is stuck, and the stream
                // cannot wait unread.
                DropClient();
                return false;
            }
        } else {
            size_t want = static_cast<size_t>(m_usLength - m_usCount);
            size_t take = want < count ? want : count;
            std::memcpy(m_pRecv + (m_usCount - 2), bytes, take);
            m_usCount = static_cast<uint16_t>(m_usCount + take);
            bytes += take;
            count -= take;
        }
        if (m_usCount >= 2 && m_usCount == m_usLength) {
            m_usCount = 0;
            m_pRecv = nullptr;
            NotifyDataAvailable(m_usLength - 2);
            // The data link may have answered by dropping the link, or the client may be gone.
            if (!m_client) return false;
        }
    }
    return true;
}

void CCommPhysicalTCP::Send(const char* a, int na, const char* b, int nb, const char* c, int nc) {
    if (!m_client) {
        // Nobody to send to: the frame is as good as written, so the data link does not stall.
        NotifyDataSent();
        return;
    }
    auto clamp = [](int n) { return n > 0 ? static_cast<size_t>(n) : size_t{0}; };
    size_t sa = clamp(na), sb = clamp(nb), sc = clamp(nc);
    size_t content = sa + sb + sc;
    if (content > kMaxSendFrame) content = kMaxSendFrame;
    const size_t total = content + 2;
    if (m_outPos > 0 && m_outPos == m_out.size()) {
        m_out.clear();
        m_outPos = 0;
    }
    m_out.push_back(static_cast<char>(total & 0xFF));
    m_out.push_back(static_cast<char>(total >> 8));
    size_t left = content;
    for (auto [p, n] : {std::pair{a, sa}, std::pair{b, sb}, std::pair{c, sc}}) {
        size_t take = n < left ? n : left;
        if (p && take > 0) m_out.insert(m_out.end(), p, p + take);
        left -= take;
    }
    m_fSentPending = true;
    ReportSentIfRoom();
}

void CCommPhysicalTCP::ReportSentIfRoom() {
    // The frame is copied: the data link may hand over the next one at once, until the queue is
    // long enough that the socket has to catch up first.
    if (m_fSentPending && BytesQueued() < kSendHighWater) {
        m_fSentPending = false;
        NotifyDataSent();
    }
}

void CCommPhysicalTCP::ResetSend() {
    // Bytes already queued must still go out whole, or the peer loses the framing; the data
    // link just no longer hears about the frame.
    m_fSentPending = false;
}

void CCommPhysicalTCP::Flush() {
    while (m_client && BytesQueued() > 0) {
        ssize_t n = send(m_client.get(), m_out.data() + m_outPos, BytesQueued(),
                         MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            DropClient();
            return;
        }
        m_outPos += static_cast<size_t>(n);
        break;  // one system call per pass; the rest goes when the socket is writable again
    }
    if (BytesQueued() == 0) {
        m_out.clear();
        m_outPos = 0;
    }
    ReportSentIfRoom();
}

void CCommPhysicalTCP::DropClient() {
    if (!m_client) return;
    m_client.reset();
    m_ClientAddress.clear();
    ++m_ulClientsDropped;
    m_out.clear();
    m_outPos = 0;
    m_fSentPending = false;
    m_usCount = 0;
    m_usLength = 0;
    if (m_fnClientLost) m_fnClientLost();
}
