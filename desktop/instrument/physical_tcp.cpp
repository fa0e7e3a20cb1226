#include "desktop/instrument/physical_tcp.h"

#include <sys/socket.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    : m_pNotify(handler), m_pSocket(std::make_unique<QTcpSocket>()) {
    ++Shared().instances;
    m_Timer.SetHandler(this);
    QTcpSocket* socket = m_pSocket.get();
    m_pFlushTimer = new QTimer(socket);
    m_pFlushTimer->setSingleShot(true);
    m_pFlushTimer->setInterval(0);
    QObject::connect(m_pFlushTimer, &QTimer::timeout, socket, [this] {
        m_fFlushScheduled = false;
        Guarded([this] { Flush(); });
    });
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [this] { Guarded([this] { OnSocketConnected(); }); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] {
        if (!m_fClosing) Guarded([this] { Receive(); });
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this](qint64) {
        if (!m_fClosing) Guarded([this] { Flush(); });
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] {
        if (!m_fClosing) Guarded([this] { OnSocketClosed(); });
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [this](QAbstractSocket::SocketError error) {
                         if (!m_fClosing)
                             Guarded([this, error] { OnSocketError(SocketErrorCode(error)); });
                     });
}

CCommPhysicalTCP::~CCommPhysicalTCP() {
    *m_pAlive = false;
    m_Timer.Stop();
    m_pFlushTimer->stop();
    m_pFlushTimer->disconnect();
    m_fClosing = true;
    m_pSocket->disconnect();
    m_pSocket->abort();
    if (m_iCallbackDepth > 0) {
        // Deleted from inside one of the socket's own signals: the socket goes when Qt is done.
        m_pSocket.release()->deleteLater();
    }
    SShared& shared = Shared();
    --shared.instances;
    CloseDiscoverySocket();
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
    if (m_pNotify) m_pNotify->OnConnectFailed(this, reason);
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
    m_fClosing = true;
    m_pSocket->abort();
    m_fClosing = false;
    m_In.clear();
    m_InPos = 0;
    m_Out.clear();
    m_eState = eConnecting;
    m_Timer.Start(kConnectWaitMs);
    m_pSocket->connectToHost(QString::fromStdString(m_Address), static_cast<quint16>(m_iPort));
}

void CCommPhysicalTCP::OnSocketConnected() {
    if (m_eState != eConnecting) return;
    m_Timer.Stop();
    CloseDiscoverySocket();
    m_iFatalError = 0;
    m_eState = eConnected;
    m_Timer.Start(kPollMs);
    m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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
        m_fClosing = true;
        m_pSocket->abort();
        m_fClosing = false;
        m_eState = eIdle;
        ReportFailed(kReasonFailed);
        return;
    }
    if (m_eState == eConnected) {
        if (code == 10054) return;  // the peer closed: the close event follows
        m_iRecvError = code;
        LogSocketError(code, kOpRecv);
        DropConnection("socket error");
    }
}

void CCommPhysicalTCP::OnSocketClosed() {
    if (m_eState != eConnecting && m_eState != eConnected) return;
    DropConnection("peer closed");
}

void CCommPhysicalTCP::DropConnection(const char* why) {
    (void)why;
    m_Timer.Stop();
    std::shared_ptr<bool> alive = m_pAlive;
    Close();
    if (*alive) Discover();
}

void CCommPhysicalTCP::Close() {
    ResetSend();
    m_fClosing = true;
    if (m_pSocket->state() != QAbstractSocket::UnconnectedState) m_pSocket->abort();
    m_fClosing = false;
    m_In.clear();
    m_InPos = 0;
    m_Out.clear();
    m_fReportSent = false;
    m_eState = eIdle;
    std::shared_ptr<bool> alive = m_pAlive;
    if (m_pNotify) m_pNotify->OnDisconnected(this);
    if (!*alive) return;
    if (m_pHandler) m_pHandler->Disconnected();
}

void CCommPhysicalTCP::Reconnect() {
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
    if (m_eState != eConnected) return;
    const qint64 available = m_pSocket->bytesAvailable();
    if (available > 0) {
        const size_t old = m_In.size();
        m_In.resize(old + static_cast<size_t>(available));
        const qint64 got = m_pSocket->read(m_In.data() + old, available);
        if (got < 0) {
            m_In.resize(old);
            m_iRecvError = SocketErrorCode(m_pSocket->error());
            LogSocketError(m_iRecvError, kOpRecv);
            SetFatalComError(m_iRecvError);
            return;
        }
        m_In.resize(old + static_cast<size_t>(got));
    }
    DeliverFrames();
}

void CCommPhysicalTCP::DeliverFrames() {
    std::shared_ptr<bool> alive = m_pAlive;
    while (m_eState == eConnected && m_In.size() - m_InPos >= 2) {
        const unsigned length = static_cast<unsigned char>(m_In[m_InPos]) |
                                (static_cast<unsigned char>(m_In[m_InPos + 1]) << 8);
        if (length < kMinFrame || length > kMaxFrame) {
            // A byte stream cannot be resynchronised after a bad length: start over.
            ++m_ulBadFrames;
            DropConnection("frame length out of range");
            return;
        }
        if (m_In.size() - m_InPos < length) break;
        char* buffer = GetRecieveBuff();
        if (!buffer) {
            // Every receive buffer holds a frame the data link has not freed yet: try again soon.
            if (!m_fDeliverScheduled) {
                m_fDeliverScheduled = true;
                QTimer::singleShot(10, m_pSocket.get(), [this] {
                    m_fDeliverScheduled = false;
                    Guarded([this] { DeliverFrames(); });
                });
            }
            break;
        }
        std::memcpy(buffer, m_In.data() + m_InPos + 2, length - 2);
        m_InPos += length;
        NotifyDataAvailable(static_cast<int>(length - 2));
        if (!*alive) return;
    }
    if (m_InPos > 0) {
        m_In.erase(m_In.begin(), m_In.begin() + static_cast<std::ptrdiff_t>(m_InPos));
        m_InPos = 0;
    }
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
    m_Out.push_back(static_cast<char>(length & 0xFF));
    m_Out.push_back(static_cast<char>(length >> 8));
    m_Out.insert(m_Out.end(), part0, part0 + s0);
    m_Out.insert(m_Out.end(), part1, part1 + s1);
    m_Out.insert(m_Out.end(), part2, part2 + s2);
    ScheduleFlush();
    if (m_Out.size() + static_cast<size_t>(m_pSocket->bytesToWrite()) < kHighWater) {
        // Taken whole into the stream: the data link may hand over its next frame at once.
        NotifyDataSent();
    } else {
        m_fReportSent = true;
    }
}

void CCommPhysicalTCP::ScheduleFlush() {
    if (m_fFlushScheduled) return;
    m_fFlushScheduled = true;
    m_pFlushTimer->start();
}

void CCommPhysicalTCP::ResetSend() {
    // Frames already handed to the socket are whole and stay; the rest is forgotten.
    m_Out.clear();
    m_fReportSent = false;
}

void CCommPhysicalTCP::Flush() {
    // Frames taken before a reconnect request still go out, as they would have been written
    // at once; nothing new is taken after it.
    if ((m_eState != eConnected && m_eState != eReconnect) || m_fFlushing) return;
    m_fFlushing = true;
    std::shared_ptr<bool> alive = m_pAlive;
    if (!m_Out.empty()) {
        qint64 size = static_cast<qint64>(m_Out.size());
        const char* data = m_Out.data();
        // With nothing of Qt's own still waiting, the batch goes straight to the socket in one
        // call (no copy into Qt's buffer, no split into its buffer's blocks); what the socket
        // does not take waits in Qt's buffer, behind which every later batch queues.
        if (m_pSocket->bytesToWrite() == 0 && m_pSocket->socketDescriptor() >= 0) {
            ssize_t n;
            do {
                n = ::send(static_cast<int>(m_pSocket->socketDescriptor()), data,
                           static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
            } while (n < 0 && errno == EINTR);
            // Any other failure is left to Qt's write below, which reports it.
            if (n > 0) {
                data += n;
                size -= n;
            }
        }
        const qint64 taken = size > 0 ? m_pSocket->write(data, size) : 0;
        m_Out.clear();
        if (taken != size) {
            m_iSendError = SocketErrorCode(m_pSocket->error());
            LogSocketError(m_iSendError, kOpSend);
            m_fFlushing = false;
            DropConnection("write failed");
            return;
        }
        ++m_ulWrites;
        if (size > 0) m_pSocket->flush();  // the rest, as far as the socket takes it now
        if (!*alive) return;
        if (m_eState != eConnected && m_eState != eReconnect) {
            m_fFlushing = false;
            return;
        }
    }
    m_fFlushing = false;
    if (m_fReportSent && m_pSocket->bytesToWrite() < static_cast<qint64>(kHighWater)) {
        m_fReportSent = false;
        NotifyDataSent();
    }
}

void CCommPhysicalTCP::FillDebugStatus(std::string& text) const {
    char line[64];
    const int pending = static_cast<int>(m_Out.size());
    const int lines[6] = {static_cast<int>(m_eState), 0, pending, 0, m_iSendError, m_iRecvError};
    const char* names[6] = {"m_eState",         "m_uiStart",     "m_uiSize",
                            "m_uiSendDataSize", "dm_iSendError", "dm_iRecvError"};
    for (int i = 0; i < 6; ++i) {
        std::snprintf(line, sizeof line, "%s = %d\r\n", names[i], lines[i]);
        text += line;
    }
}
