#include "demo_tcp.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "linklib/bytestream.h"

void CDemoTcpPhysical::Attach(CUniqueFd fd) {
    m_Fd = std::move(fd);
    ::fcntl(m_Fd.Get(), F_SETFL, ::fcntl(m_Fd.Get(), F_GETFL) | O_NONBLOCK);
    int one = 1;
    ::setsockopt(m_Fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (m_pHandler) m_pHandler->Connected();
}

void CDemoTcpPhysical::Close(const char* why) {
    if (!m_Fd.IsValid()) return;
    std::printf("%-9s connection closed: %s\n", m_Name.c_str(), why);
    m_Fd.Reset();
    m_Out.clear();
    m_OutPos = 0;
    m_fReportSent = false;
    m_In.clear();
    if (m_pHandler) m_pHandler->Disconnected();
}

void CDemoTcpPhysical::Send(const char* part0, int size0, const char* part1, int size1,
                            const char* part2, int size2) {
    if (!m_Fd.IsValid()) return;
    const int total = size0 + size1 + size2;
    uint8_t count[2];
    qvx::CByteWriter::Encode(static_cast<uint16_t>(total + 2), count);
    const size_t start = m_Out.size();
    m_Out.insert(m_Out.end(), count, count + 2);
    if (part0 && size0 > 0) m_Out.insert(m_Out.end(), part0, part0 + size0);
    if (part1 && size1 > 0) m_Out.insert(m_Out.end(), part1, part1 + size1);
    if (part2 && size2 > 0) m_Out.insert(m_Out.end(), part2, part2 + size2);
    ++m_ulFramesSent;
    if (m_Out.size() - m_OutPos <= kMaxQueuedBytes) {
        // Copied into the queue: the data link may hand over the next frame at once.
        NotifyDataSent();
        return;
    }
    // A full queue: this frame is reported once the queue has gone out.
    m_fReportSent = true;
    m_HeldFrame = start;
}

void CDemoTcpPhysical::ResetSend() {
    // Frames reported written are the peer's already and go out whole. The frame still held may
    // go, unless some of its bytes are on the stream: the peer would lose the framing.
    if (m_fReportSent && m_OutPos <= m_HeldFrame) m_Out.resize(m_HeldFrame);
    m_fReportSent = false;
}

void CDemoTcpPhysical::Flush() {
    while (m_Fd.IsValid() && m_OutPos < m_Out.size()) {
        // Everything queued in one write.
        const ssize_t n =
            ::send(m_Fd.Get(), m_Out.data() + m_OutPos, m_Out.size() - m_OutPos, MSG_NOSIGNAL);
        ++m_ulWrites;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (errno == EINTR) continue;
            Close(std::strerror(errno));
            return;
        }
        m_OutPos += static_cast<size_t>(n);
    }
    if (!m_Fd.IsValid()) return;
    m_Out.clear();
    m_OutPos = 0;
    if (m_fReportSent) {
        m_fReportSent = false;
        NotifyDataSent();
    }
}

void CDemoTcpPhysical::OnReadable() {
    char chunk[4096];
    for (;;) {
        if (!m_Fd.IsValid()) return;
        const ssize_t n = ::recv(m_Fd.Get(), chunk, sizeof chunk, 0);
        if (n > 0) {
            m_In.insert(m_In.end(), chunk, chunk + n);
            continue;
        }
        if (n == 0) {
            DeliverBuffered();
            Close("peer closed");
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) Close(std::strerror(errno));
        break;
    }
    DeliverBuffered();
}

void CDemoTcpPhysical::DeliverBuffered() {
    size_t pos = 0;
    while (m_Fd.IsValid() && m_In.size() - pos >= 2) {
        const unsigned count =
            qvx::CByteReader::Decode<uint16_t>(reinterpret_cast<const uint8_t*>(m_In.data() + pos));
        if (count < 2 || count > kRecieveBuffSize + 2) {
            // A byte stream cannot be resynchronised after a bad length.
            Close("frame length out of range");
            return;
        }
        if (m_In.size() - pos < count) break;
        char* buffer = GetRecieveBuff();
        if (!buffer) break;  // all receive buffers in use: the frame waits in the stream
        std::memcpy(buffer, m_In.data() + pos + 2, count - 2);
        pos += count;
        ++m_ulFramesReceived;
        NotifyDataAvailable(static_cast<int>(count - 2));
    }
    if (m_Fd.IsValid()) m_In.erase(m_In.begin(), m_In.begin() + static_cast<long>(pos));
}
