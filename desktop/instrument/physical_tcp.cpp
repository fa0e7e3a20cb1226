#include "desktop/instrument/physical_tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "desktop/core/log.h"
#include "desktop/instrument/ipv4.h"

namespace {

// Operation numbers of the socket error log.
enum : int32_t {
    kOpBind = 1,
    kOpCloseSocket = 2,
    kOpConnect = 3,
    kOpRecv = 6,
    kOpSend = 7,
    kOpSendTo = 8,
};

// The layer reports socket errors by their Windows numbers, which the error texts are keyed on.
int SocketErrorCode(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return 10061;
        case QAbstractSocket::RemoteHostClosedError:
            return 10054;
        case QAbstractSocket::HostNotFoundError:
            return 11001;
        case QAbstractSocket::SocketAccessError:
            return 10013;
        case QAbstractSocket::SocketResourceError:
            return 10055;
        case QAbstractSocket::SocketTimeoutError:
            return 10060;
        case QAbstractSocket::NetworkError:
            return 10050;
        case QAbstractSocket::AddressInUseError:
            return 10048;
        case QAbstractSocket::SocketAddressNotAvailableError:
            return 10049;
        default:
            return 10000 + static_cast<int>(error) + 100;
    }
}

constexpr int kCodeReset = 10054;

// The same numbers for the errno of a socket call on the connection.
int WsaCode(int error) {
    switch (error) {
        case ECONNREFUSED:
            return 10061;
        case ECONNRESET:
        case EPIPE:
            return kCodeReset;
        case ECONNABORTED:
            return 10053;
        case ETIMEDOUT:
            return 10060;
        case ENETDOWN:
            return 10050;
        case ENETUNREACH:
            return 10051;
        case EHOSTUNREACH:
            return 10065;
        case EADDRINUSE:
            return 10048;
        case EADDRNOTAVAIL:
            return 10049;
        case EACCES:
            return 10013;
        case ENOBUFS:
        case ENOMEM:
            return 10055;
        default:
            return error;  // an errno of its own, which the error texts also know
    }
}

void LogSocketError(int code, int32_t operation) {
    if (code == 0) return;
    CLogMessage().LogSystemError(code, operation);
}

struct SShared {
    int instances = 0;
    std::unique_ptr<QUdpSocket> discovery;
    CCommPhysicalTCP::SDiscoveryTarget target;
};
SShared& Shared() {
    static SShared shared;
    return shared;
}

void CloseDiscoverySocket() {
    SShared& shared = Shared();
    if (shared.discovery) {
        shared.discovery->close();
        shared.discovery.reset();
    }
}

void CopyId(char (&dest)[4], const std::string& text) {
    std::memset(dest, 0, sizeof dest);
    std::memcpy(dest, text.data(), std::min(text.size(), sizeof dest));
}

}  // namespace

void CCommPhysicalTCP::SetDiscoveryTarget(const SDiscoveryTarget& target) {
    Shared().target = target;
}

CCommPhysicalTCP::SDiscoveryTarget CCommPhysicalTCP::GetDiscoveryTarget() {
    return Shared().target;
}

template <class F>
void CCommPhysicalTCP::Guarded(F&& f) {
    // The owner may delete the layer from inside a notification; nothing of it is touched after.
    std::shared_ptr<bool> alive = m_pAlive;
    ++m_iCallbackDepth;
    f();
    if (*alive) --m_iCallbackDepth;
}

CCommPhysicalTCP::CCommPhysicalTCP(CCommPhysicalTCPNotify* handler)
    : m_pNotify(handler), m_pHost(new QObject), m_pStage(new char[kStageSize]) {
    ++Shared().instances;
    m_Timer.SetHandler(this);
    m_Out.reserve(kHighWater + kMaxFrame);
    m_pReadable = new QSocketNotifier(QSocketNotifier::Read, m_pHost);
    m_pWritable = new QSocketNotifier(QSocketNotifier::Write, m_pHost);
    m_pFlushTimer = new QTimer(m_pHost);
    m_pFlushTimer->setSingleShot(true);
    m_pFlushTimer->setInterval(0);
    QObject::connect(m_pFlushTimer, &QTimer::timeout, m_pHost, [this] {
        m_fFlushScheduled = false;
        Guarded([this] { Flush(); });
    });
    QObject::connect(m_pReadable, &QSocketNotifier::activated, m_pHost, [this] {
        if (!m_fClosing) Guarded([this] { Receive(); });
    });
    QObject::connect(m_pWritable, &QSocketNotifier::activated, m_pHost, [this] {
        if (!m_fClosing) Guarded([this] { OnWritable(); });
    });
}

CCommPhysicalTCP::~CCommPhysicalTCP() {
    *m_pAlive = false;
    m_Timer.Stop();
    m_fClosing = true;
    m_pFlushTimer->stop();
    m_pHost->disconnect();
    for (QObject* child : m_pHost->children()) child->disconnect();
    CloseSocket();
    if (m_iCallbackDepth > 0) {
        // Deleted from inside one of its own signals: the notifiers go when Qt is done with them.
        m_pHost->deleteLater();
    } else {
        delete m_pHost;
    }
    SShared& shared = Shared();
    --shared.instances;
    CloseDiscoverySocket();
}

void CCommPhysicalTCP::CloseSocket() {
    // The notifiers let go of the descriptor before it is closed.
    m_pReadable->setEnabled(false);
    m_pWritable->setEnabled(false);
    if (m_iSocket >= 0) {
        ::close(m_iSocket);
        m_iSocket = -1;
    }
}

void CCommPhysicalTCP::SetInstAddr(const std::string& model, const std::string& serial,
                                   const std::string& address, int port,
                                   const std::string& localAddress) {
    CopyId(m_abModel, model);
    CopyId(m_abSerial, serial);
    m_Address = address;
    m_iPort = port;
    m_LocalAddress = localAddress.substr(0, 31);
}

void CCommPhysicalTCP::ReportFailed(int reason) {
    std::shared_ptr<bool> alive = m_pAlive;
    if (m_pNotify) m_pNotify->OnConnectFailed(this, reason);
    if (!*alive || !m_fWasConnected || m_eState == eConnected) return;
    // Once the analyzer has been reached the layer does not give up on it: a controller that
    // is restarted refuses connections, or sends no answer, until it listens again. Discovery
    // starts over after the usual wait, for as long as the layer lives.
    m_iFatalError = 0;
    m_eState = eDatagramFailed;
    m_Timer.Start(kDiscoveryWaitMs);
}

void CCommPhysicalTCP::Discover() {
    m_iFatalError = 0;
    qvx::Ipv4Bytes ip{};
    const bool valid = qvx::ParseIpv4(m_Address, ip);
    m_LastDatagram.assign(12, 0);
    std::memcpy(m_LastDatagram.data(), m_abModel, 4);
    std::memcpy(m_LastDatagram.data() + 4, m_abSerial, 4);
    std::memcpy(m_LastDatagram.data() + 8, ip.data(), 4);
    if (!valid || qvx::Ipv4ToHost(ip) == 0) {
        m_eState = eIdle;
        ReportFailed(kReasonBadAddress);
        return;
    }

    SShared& shared = Shared();
    if (!shared.discovery) {
        auto socket = std::make_unique<QUdpSocket>();
        qvx::Ipv4Bytes local{};
        QHostAddress bindAddress(QHostAddress::AnyIPv4);
        if (qvx::ParseIpv4(m_LocalAddress, local) && qvx::Ipv4ToHost(local) != 0)
            bindAddress = QHostAddress(qvx::Ipv4ToHost(local));
        // Qt turns on SO_BROADCAST for every UDP socket it creates.
        if (!socket->bind(bindAddress, shared.target.localPort,
                          QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            LogSocketError(SocketErrorCode(socket->error()), kOpBind);
            m_eState = eIdle;
            ReportFailed(kReasonFailed);
            return;
        }
        shared.discovery = std::move(socket);
    }

    const qint64 sent = shared.discovery->writeDatagram(
        m_LastDatagram.data(), static_cast<qint64>(m_LastDatagram.size()),
        QHostAddress(QString::fromStdString(shared.target.destination)),
        shared.target.destinationPort);
    if (sent == static_cast<qint64>(m_LastDatagram.size())) {
        m_eState = eDiscovering;
        m_iDiscoveryFailures = 0;
    } else {
        LogSocketError(SocketErrorCode(shared.discovery->error()), kOpSendTo);
        ++m_iDiscoveryFailures;
        m_eState = eDatagramFailed;
        if (m_iDiscoveryFailures >= kMaxDatagramFailures) {
            m_eState = eConnecting;
            m_iDiscoveryFailures = 0;
            ReportFailed(kReasonFailed);
            return;
        }
    }
    m_Timer.Start(kDiscoveryWaitMs);
}

void CCommPhysicalTCP::Connect() {
    // The analyzer is reached by its address; the system's ARP table is left alone (clearing it
    // needs rights this program does not have, and a fresh connect resolves the address anyway).
    CloseSocket();
    m_StageBegin = m_StageEnd = 0;
    m_uiCount = 0;
    m_Out.clear();
    m_OutPos = 0;
    m_eState = eConnecting;
    m_Timer.Start(kConnectWaitMs);

    qvx::Ipv4Bytes ip{};
    int error = 0;
    if (!qvx::ParseIpv4(m_Address, ip) || m_iPort <= 0 || m_iPort > 0xFFFF) {
        error = EADDRNOTAVAIL;
    } else {
        m_iSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_iSocket < 0) {
            error = errno;
        } else {
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(m_iPort));
            addr.sin_addr.s_addr = htonl(qvx::Ipv4ToHost(ip));
            int rc;
            do {
                rc = ::connect(m_iSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
            } while (rc < 0 && errno == EINTR);
            if (rc < 0 && errno != EINPROGRESS) error = errno;
        }
    }
    if (error != 0) {
        // Reported from the event loop, as a connect that fails later is.
        const int code = WsaCode(error);
        // The layer may be gone by then while its Qt objects wait to be deleted.
        QTimer::singleShot(0, m_pHost, [this, code, alive = m_pAlive] {
            if (*alive && m_eState == eConnecting) Guarded([this, code] { OnSocketError(code); });
        });
        return;
    }
    // Writable once the connect is done, either way.
    m_pWritable->setSocket(m_iSocket);
    m_pReadable->setSocket(m_iSocket);
    m_pWritable->setEnabled(true);
}

void CCommPhysicalTCP::OnWritable() {
    if (m_eState == eConnecting) {
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(m_iSocket, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        if (error != 0) {
            OnSocketError(WsaCode(error));
            return;
        }
        m_pWritable->setEnabled(false);
        OnSocketConnected();
        return;
    }
    Flush();
}

void CCommPhysicalTCP::OnSocketConnected() {
    if (m_eState != eConnecting) return;
    m_Timer.Stop();
    CloseDiscoverySocket();
    m_iFatalError = 0;
    m_eState = eConnected;
    m_fWasConnected = true;
    m_Timer.Start(kPollMs);
    int one = 1;
    ::setsockopt(m_iSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_pReadable->setEnabled(true);
    std::shared_ptr<bool> alive = m_pAlive;
    if (m_pNotify) m_pNotify->OnConnected(this);
    if (!*alive || m_eState != eConnected) return;
    if (m_pHandler) m_pHandler->Connected();
}

void CCommPhysicalTCP::OnSocketError(int code) {
    SetFatalComError(code);
    if (m_eState == eConnecting) {
        // A refused or failed connect is a failed connect: never reported as connected.
        LogSocketError(code, kOpConnect);
        m_Timer.Stop();
        CloseSocket();
        m_eState = eIdle;
        ReportFailed(kReasonFailed);
        return;
    }
    if (m_eState == eConnected) {
        if (code != kCodeReset) {
            m_iRecvError = code;
            LogSocketError(code, kOpRecv);
        }
        DropConnection(code == kCodeReset ? "peer reset" : "socket error");
    }
}

void CCommPhysicalTCP::DropConnection(const char* why) {
    (void)why;
    m_Timer.Stop();
    std::shared_ptr<bool> alive = m_pAlive;
    Close();
    if (*alive) Discover();
}

void CCommPhysicalTCP::Close() {
    // Closed for good unless a caller starts over: no retry of an earlier state follows.
    m_Timer.Stop();
    ResetSend();
    m_fClosing = true;
    CloseSocket();
    m_fClosing = false;
    m_StageBegin = m_StageEnd = 0;
    m_uiCount = 0;
    m_Out.clear();
    m_OutPos = 0;
    m_fReportSent = false;
    m_eState = eIdle;
    std::shared_ptr<bool> alive = m_pAlive;
    if (m_pNotify) m_pNotify->OnDisconnected(this);
    if (!*alive) return;
    if (m_pHandler) m_pHandler->Disconnected();
}

void CCommPhysicalTCP::Reconnect() {
    // Nothing more is read on this connection; what is queued still goes.
    m_pReadable->setEnabled(false);
    m_eState = eReconnect;
    m_Timer.Start(kDiscoveryWaitMs);
}

void CCommPhysicalTCP::TimeExpired() {
    if (m_iFatalError != 0) {
        ReportFailed(kReasonFailed);
        return;
    }
    std::shared_ptr<bool> alive = m_pAlive;
    switch (m_eState) {
        case eDiscovering:
            Connect();
            break;
        case eConnecting:
            Close();
            if (*alive) Discover();
            break;
        case eConnected:
            Receive();
            if (!*alive || m_eState != eConnected) return;
            Flush();
            if (!*alive || m_eState != eConnected) return;
            m_Timer.Start(kPollMs);
            break;
        case eReconnect:
            ResetSend();
            Close();
            if (*alive) Discover();
            break;
        case eDatagramFailed:
            Discover();
            break;
        default:
            break;
    }
}

void CCommPhysicalTCP::Receive() {
    if (m_eState != eConnected || m_iSocket < 0) return;
    // Frames still waiting for a receive buffer come first; the socket waits meanwhile.
    if (m_StageBegin < m_StageEnd) return;
    std::shared_ptr<bool> alive = m_pAlive;
    // A few reads per event, so that a long message is taken in one pass of the loop; bounded, so
    // that a peer that never pauses cannot starve the window.
    for (int i = 0; i < 4; ++i) {
        CopyFramesInPlace();  // the read overwrites them
        ssize_t n;
        do {
            n = ::recv(m_iSocket, m_pStage.get(), kStageSize, 0);
        } while (n < 0 && errno == EINTR);
        if (n == 0) {
            DropConnection("peer closed");
            return;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            OnSocketError(WsaCode(errno));
            return;
        }
        m_StageBegin = 0;
        m_StageEnd = static_cast<size_t>(n);
        // What the frames of this read make the data link send goes out in one write after them.
        m_fDelivering = true;
        DeliverFrames();
        if (!*alive) return;
        m_fDelivering = false;
        FlushSend();
        if (m_eState != eConnected || m_StageBegin < m_StageEnd) return;
        if (static_cast<size_t>(n) < kStageSize) return;  // nothing more waiting
    }
}

void CCommPhysicalTCP::DeliverFrames() {
    std::shared_ptr<bool> alive = m_pAlive;
    const char* stage = m_pStage.get();
    while (m_eState == eConnected && m_StageBegin < m_StageEnd) {
        if (m_uiCount == 0 && !m_pRecv && m_StageEnd - m_StageBegin >= 2) {
            // A frame whole in the read buffer goes to the data link from there.
            const size_t at = m_StageBegin;
            const unsigned length = static_cast<unsigned char>(stage[at]) |
                                    (static_cast<unsigned char>(stage[at + 1]) << 8);
            if (length >= kMinFrame && length <= kMaxFrame && m_StageEnd - at >= length) {
                m_StageBegin += length;
                if (NotifyFrameInPlace(stage + at + 2, static_cast<int>(length - 2))) {
                    if (!*alive) return;
                    continue;
                }
                m_StageBegin = at;  // no free receive buffer: waits below
            }
        }
        if (m_uiCount < 2) {
            m_abLength[m_uiCount++] = static_cast<unsigned char>(stage[m_StageBegin++]);
            if (m_uiCount < 2) continue;
            m_uiLength = m_abLength[0] | (m_abLength[1] << 8);
            if (m_uiLength == 0 && TakeHeldNotice()) return;
            if (m_uiLength < kMinFrame || m_uiLength > kMaxFrame) {
                // A byte stream cannot be resynchronised after a bad length: start over.
                ++m_ulBadFrames;
                DropConnection("frame length out of range");
                return;
            }
        }
        if (!m_pRecv) m_pRecv = GetRecieveBuff();
        if (!m_pRecv) {
            // Every receive buffer holds a frame the data link has not freed yet: stop reading
            // and try again soon.
            m_pReadable->setEnabled(false);
            if (!m_fDeliverScheduled) {
                m_fDeliverScheduled = true;
                QTimer::singleShot(10, m_pHost, [this, alive = m_pAlive] {
                    if (!*alive) return;
                    m_fDeliverScheduled = false;
                    Guarded([this] { DeliverFrames(); });
                });
            }
            return;
        }
        const size_t want = m_uiLength - m_uiCount;
        const size_t have = m_StageEnd - m_StageBegin;
        const size_t take = want < have ? want : have;
        std::memcpy(m_pRecv + (m_uiCount - 2), stage + m_StageBegin, take);
        m_StageBegin += take;
        m_uiCount += static_cast<unsigned>(take);
        if (m_uiCount == m_uiLength) {
            m_uiCount = 0;
            m_pRecv = nullptr;
            NotifyDataAvailable(static_cast<int>(m_uiLength - 2));
            if (!*alive) return;
        }
    }
    if (m_StageBegin == m_StageEnd) {
        m_StageBegin = m_StageEnd = 0;
        if (m_eState == eConnected && m_iSocket >= 0 && !m_pReadable->isEnabled())
            m_pReadable->setEnabled(true);
    }
}

bool CCommPhysicalTCP::TakeHeldNotice() {
    // The analyzer's notice: a marker, a u16 length and the holder's address text, after the
    // length word of 0 that no frame has. It comes in one piece, right after the connection.
    static constexpr char kMarker[8] = {'Q', 'V', 'X', 'H', 'E', 'L', 'D', '\0'};
    const char* at = m_pStage.get() + m_StageBegin;
    const size_t have = m_StageEnd - m_StageBegin;
    if (have < sizeof kMarker + 2 || std::memcmp(at, kMarker, sizeof kMarker) != 0) return false;
    const size_t n = static_cast<unsigned char>(at[8]) | (static_cast<unsigned char>(at[9]) << 8);
    if (n > 255 || have < sizeof kMarker + 2 + n) return false;
    m_HeldBy.assign(at + 10, n);
    ++m_ulHeldNotices;
    m_Timer.Stop();
    std::shared_ptr<bool> alive = m_pAlive;
    Close();
    if (!*alive) return true;
    if (m_pNotify) m_pNotify->OnAnalyzerHeld(this, m_HeldBy);
    if (!*alive || m_eState != eIdle) return true;
    // Tried again until the other program lets the analyzer go (or this one gives up the start).
    m_eState = eDatagramFailed;
    m_Timer.Start(kHeldRetryMs);
    return true;
}

void CCommPhysicalTCP::Send(const char* part0, int size0, const char* part1, int size1,
                            const char* part2, int size2) {
    if (m_eState != eConnected) return;  // dropped without a report, as on a dead line
    const int s0 = part0 && size0 > 0 ? size0 : 0;
    const int s1 = part1 && size1 > 0 ? size1 : 0;
    const int s2 = part2 && size2 > 0 ? size2 : 0;
    const unsigned length = static_cast<unsigned>(s0 + s1 + s2) + 2;
    if (length > kMaxSendFrame + 2)
        return;  // the data link never builds one; the peer cannot take it
    // Appended part by part: the queue's room is reserved, and nothing is filled twice.
    const char head[2] = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    const size_t at = m_Out.size();
    m_Out.insert(m_Out.end(), head, head + 2);
    for (auto [p, n] : {std::pair{part0, s0}, std::pair{part1, s1}, std::pair{part2, s2}})
        if (n > 0) m_Out.insert(m_Out.end(), p, p + n);
    ScheduleFlush();
    if (PendingBytes() < kHighWater) {
        // Taken whole into the stream: the data link may hand over its next frame at once.
        NotifyDataSent();
    } else {
        m_fReportSent = true;
        m_HeldAt = at;
    }
}

void CCommPhysicalTCP::ScheduleFlush() {
    if (m_fFlushScheduled) return;
    m_fFlushScheduled = true;
    m_pFlushTimer->start();
}

void CCommPhysicalTCP::ResetSend() {
    // Only the frame not yet reported sent is the data link's to take back, and only while none
    // of it is written (a frame partly written must go out whole, or the peer loses the framing).
    // Every frame reported sent has been retired by the data link: dropping one would lose it,
    // and the peer would refuse every later frame as out of sequence.
    if (m_fReportSent && m_HeldAt >= m_OutPos && m_HeldAt < m_Out.size()) m_Out.resize(m_HeldAt);
    m_fReportSent = false;
}

bool CCommPhysicalTCP::WriteQueued() {
    if (PendingBytes() == 0 || m_iSocket < 0) return true;
    ssize_t n;
    do {
        n = ::send(m_iSocket, m_Out.data() + m_OutPos, PendingBytes(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            m_pWritable->setEnabled(true);
            return true;
        }
        m_iSendError = WsaCode(errno);
        return false;
    }
    ++m_ulWrites;
    m_OutPos += static_cast<size_t>(n);
    if (PendingBytes() == 0) {
        m_Out.clear();
        m_OutPos = 0;
        m_pWritable->setEnabled(false);
        return true;
    }
    // The socket is full: the rest goes when it is writable again. The frames written whole
    // leave the queue, so that it cannot grow while the socket never quite drains.
    size_t done = 0;
    for (;;) {
        const size_t length = static_cast<unsigned char>(m_Out[done]) |
                              (static_cast<unsigned char>(m_Out[done + 1]) << 8);
        if (done + length > m_OutPos) break;
        done += length;
    }
    if (done > 0) {
        m_Out.erase(m_Out.begin(), m_Out.begin() + static_cast<std::ptrdiff_t>(done));
        m_OutPos -= done;
        // A held frame written whole is no longer the data link's to take back.
        m_HeldAt = m_HeldAt >= done ? m_HeldAt - done : SIZE_MAX;
    }
    m_pWritable->setEnabled(true);
    return true;
}

void CCommPhysicalTCP::FlushSend() {
    // Straight from the data link: the batch goes now. A failure is left to the event loop's
    // flush, which drops the connection outside the data link's call.
    if (m_eState != eConnected && m_eState != eReconnect) return;
    if (m_fFlushing || m_fDelivering || PendingBytes() == 0) return;
    if (WriteQueued() && PendingBytes() == 0 && !m_fReportSent && m_fFlushScheduled) {
        m_fFlushScheduled = false;
        m_pFlushTimer->stop();
    }
}

void CCommPhysicalTCP::Flush() {
    // Frames taken before a reconnect request still go out, as they would have been written
    // at once; nothing new is taken after it.
    if ((m_eState != eConnected && m_eState != eReconnect) || m_fFlushing) return;
    m_fFlushing = true;
    if (!WriteQueued()) {
        LogSocketError(m_iSendError, kOpSend);
        m_fFlushing = false;
        DropConnection("write failed");
        return;
    }
    m_fFlushing = false;
    if (m_fReportSent && PendingBytes() < kHighWater) {
        m_fReportSent = false;
        NotifyDataSent();
    }
}

void CCommPhysicalTCP::FillDebugStatus(std::string& text) const {
    char line[64];
    const int pending = static_cast<int>(PendingBytes());
    const int lines[6] = {static_cast<int>(m_eState), 0, pending, 0, m_iSendError, m_iRecvError};
    const char* names[6] = {"m_eState",         "m_uiStart",     "m_uiSize",
                            "m_uiSendDataSize", "dm_iSendError", "dm_iRecvError"};
    for (int i = 0; i < 6; ++i) {
        std::snprintf(line, sizeof line, "%s = %d\r\n", names[i], lines[i]);
        text += line;
    }
}
