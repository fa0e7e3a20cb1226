#include "demo_tcp.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

CDemoTcpPhysical::~CDemoTcpPhysical() {
    if (m_iFd >= 0) ::close(m_iFd);
}

void CDemoTcpPhysical::Attach(int fd) {
    m_iFd = fd;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (m_pHandler) m_pHandler->Connected();
}

void CDemoTcpPhysical::Close(const char* why) {
    if (m_iFd < 0) return;
    std::printf("%-9s connection closed: %s\n", m_Name.c_str(), why);
    ::close(m_iFd);
    m_iFd = -1;
    m_Out.clear();
    m_OutPos = 0;
    m_fReportSent = false;
    m_In.clear();
    if (m_pHandler) m_pHandler->Disconnected();
}

void CDemoTcpPhysical::Send(const char* part0, int size0, const char* part1, int size1,
                            const char* part2, int size2) {
    if (m_iFd < 0) return;
    const int total = size0 + size1 + size2;
    const unsigned count = static_cast<unsigned>(total) + 2;
    m_Out.push_back(static_cast<char>(count & 0xFF));
    m_Out.push_back(static_cast<char>(count >> 8));
    if (part0 && size0 > 0) m_Out.insert(m_Out.end(), part0, part0 + size0);
    if (part1 && size1 > 0) m_Out.insert(m_Out.end(), part1, part1 + size1);
    if (part2 && size2 > 0) m_Out.insert(m_Out.end(), part2, part2 + size2);
    m_fReportSent = true;
    ++m_ulFramesSent;
    Flush();
}

void CDemoTcpPhysical::ResetSend() {
    // Bytes of a frame already on the stream must be finished, or the peer loses the framing;
    // the data link just no longer hears about it.
    if (m_OutPos == 0) m_Out.clear();
    m_fReportSent = false;
}

void CDemoTcpPhysical::Flush() {
    while (m_iFd >= 0 && m_OutPos < m_Out.size()) {
        ssize_t n = ::send(m_iFd, m_Out.data() + m_OutPos, m_Out.size() - m_OutPos, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (errno == EINTR) continue;
            Close(std::strerror(errno));
            return;
        }
        m_OutPos += static_cast<size_t>(n);
    }
    if (m_iFd < 0) return;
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
        if (m_iFd < 0) return;
        ssize_t n = ::recv(m_iFd, chunk, sizeof chunk, 0);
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
    while (m_iFd >= 0 && m_In.size() - pos >= 2) {
        const unsigned count = static_cast<unsigned char>(m_In[pos]) |
                               (static_cast<unsigned char>(m_In[pos + 1]) << 8);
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
    if (m_iFd >= 0) m_In.erase(m_In.begin(), m_In.begin() + static_cast<long>(pos));
}
