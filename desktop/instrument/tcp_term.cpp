/*
 * Moves bytes between one TCP socket and a list of observers, and connects again after a failure.
 * Socket signals enter through Guarded, which counts the handlers now running so that the
 * destructor knows how to release the socket; events go out through ForObservers. Blocks to send
 * wait in a queue that SendPump empties while connected. One timer serves both the pause before a
 * reconnect and the polling of a waiting queue, and m_fRetryPending tells TimeExpired which of
 * them ran out.
 */
#include "desktop/instrument/tcp_term.h"

#include <QTcpSocket>
#include <algorithm>

void CTCPTermFE::Install() {
    CCommTransport::SetTerminalFactory([](const std::string& address, uint16_t port) {
        return std::unique_ptr<CCommTerminal>(new CTCPTermFE(address, port));
    });
}

CTCPTermFE::CTCPTermFE(const std::string& address, uint16_t port)
    : m_Address(address), m_uiPort(port), m_pSocket(std::make_unique<QTcpSocket>()) {
    m_Timer.SetHandler(this);
    QTcpSocket* s = m_pSocket.get();
    QObject::connect(s, &QTcpSocket::connected, s, [this] { Guarded([this] { OnConnected(); }); });
    QObject::connect(s, &QTcpSocket::readyRead, s, [this] { Guarded([this] { Receive(); }); });
    QObject::connect(s, &QTcpSocket::bytesWritten, s,
                     [this](qint64) { Guarded([this] { SendPump(); }); });
    QObject::connect(s, &QTcpSocket::disconnected, s, [this] {
        // An abort of our own also closes the socket, so m_fClosing keeps it from being taken for
        // a failure and starting a retry.
        if (!m_fClosing) Guarded([this] { OnFailed({}); });
    });
    QObject::connect(s, &QTcpSocket::errorOccurred, s, [this](QAbstractSocket::SocketError e) {
        if (m_fClosing) return;
        if (e == QAbstractSocket::RemoteHostClosedError) return;  // the close event follows
        Guarded([this] { OnFailed(m_pSocket->errorString().toStdString()); });
    });
}

CTCPTermFE::~CTCPTermFE() {
    *m_pAlive = false;
    m_Timer.Stop();
    m_fClosing = true;
    // Cuts the signal connections before the abort, since the lambdas hold this object.
    m_pSocket->disconnect();
    m_pSocket->abort();
    // Destroyed from a socket signal (an observer deleting its channel): Qt finishes with it.
    if (m_iDepth > 0) m_pSocket.release()->deleteLater();
}

template <class F>
void CTCPTermFE::Guarded(F&& f) {
    // The handler may delete this object, so the flag is held by a local copy and read before
    // m_iDepth is touched.
    std::shared_ptr<bool> alive = m_pAlive;
    ++m_iDepth;
    f();
    if (*alive) --m_iDepth;
}

template <class F>
void CTCPTermFE::ForObservers(F&& f) {
    std::shared_ptr<bool> alive = m_pAlive;
    // The pass runs over a copy because a callback may change the list. An observer removed
    // meanwhile is skipped, and one added meanwhile is not called in this pass.
    const std::vector<CObserver*> observers = m_Observers;
    for (CObserver* o : observers) {
        if (!*alive) return;
        if (std::find(m_Observers.begin(), m_Observers.end(), o) != m_Observers.end()) f(o);
    }
}

void CTCPTermFE::AddObserver(CObserver* observer) {
    if (!observer ||
        std::find(m_Observers.begin(), m_Observers.end(), observer) != m_Observers.end())
        return;
    m_Observers.push_back(observer);
    // A late observer would otherwise miss the connection that already stands.
    if (m_fConnected) observer->TermConnected();
}

void CTCPTermFE::RemoveObserver(CObserver* observer) {
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer),
                      m_Observers.end());
}

void CTCPTermFE::StartConnect() {
    m_fRetryPending = false;
    m_Timer.Stop();
    m_fClosing = true;
    m_pSocket->abort();
    m_fClosing = false;
    m_fConnected = false;
    ++m_ulAttempts;
    m_pSocket->connectToHost(QString::fromStdString(m_Address), m_uiPort);
}

void CTCPTermFE::Close() {
    // Remembered before the flag is cleared, so a second Close tells nobody. The send queue is
    // kept.
    const bool wasConnected = m_fConnected;
    m_fConnected = false;
    m_fRetryPending = false;
    m_Timer.Stop();
    m_fClosing = true;
    m_pSocket->abort();
    m_fClosing = false;
    if (wasConnected) ForObservers([](CObserver* o) { o->TermDisconnected(); });
}

void CTCPTermFE::OnConnected() {
    m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_fConnected = true;
    m_uiRetryMs = kFirstRetryMs;
    ForObservers([](CObserver* o) { o->TermConnected(); });
    SendPump();
}

void CTCPTermFE::OnFailed(const std::string& text) {
    std::shared_ptr<bool> alive = m_pAlive;
    const bool wasConnected = m_fConnected;
    m_fConnected = false;
    if (!text.empty()) ForObservers([&text](CObserver* o) { o->TermError(text); });
    if (!*alive) return;
    if (wasConnected) ForObservers([](CObserver* o) { o->TermDisconnected(); });
    if (!*alive) return;
    ScheduleRetry();
}

void CTCPTermFE::ScheduleRetry() {
    // Not at once: a refused connect would otherwise spin as fast as the loop turns.
    m_fRetryPending = true;
    m_Timer.Start(m_uiRetryMs);
    // Failures in a row wait 1000, 2000, 4000, 8000 and 16000 ms, then 30000 because 32000 is over
    // the limit. OnConnected sets the pause back to the first value.
    m_uiRetryMs = std::min(m_uiRetryMs * 2, kMaxRetryMs);
}

bool CTCPTermFE::Send(const char* data, int count) {
    if (count > 0) m_Queue.emplace_back(data, data + count);
    SendPump();
    // True means that the block was taken into the queue, not that it was sent.
    return true;
}

void CTCPTermFE::SendPump() {
    if (!m_fConnected) {
        // A running timer is left alone, as it may hold the reconnect pause, which 100 ms would
        // cut short.
        if (!m_Queue.empty() && !m_Timer.IsRunning()) m_Timer.Start(kSendRetryMs);
        return;
    }
    while (!m_Queue.empty()) {
        const std::vector<char>& block = m_Queue.front();
        // A block leaves the queue only when the socket took all of it; a refused one stays in
        // front for the next connection.
        if (m_pSocket->write(block.data(), static_cast<qint64>(block.size())) !=
            static_cast<qint64>(block.size())) {
            OnFailed(m_pSocket->errorString().toStdString());
            return;
        }
        m_Queue.pop_front();
    }
}

void CTCPTermFE::Receive() {
    if (!m_fConnected) return;
    const QByteArray bytes = m_pSocket->readAll();
    if (bytes.isEmpty()) return;
    ForObservers([&bytes](CObserver* o) {
        o->TermDataRecieved(bytes.constData(), static_cast<int>(bytes.size()));
    });
}

void CTCPTermFE::TimeExpired() {
    if (m_fRetryPending) {
        StartConnect();
        return;
    }
    SendPump();
    Receive();
}
