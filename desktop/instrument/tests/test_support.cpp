/*
 * Runs the peer side of the instrument tests on one thread: sockets, notifiers and timers make
 * progress only while WaitFor or Settle pumps the Qt event loop. FakeController accepts one client
 * at a time on loopback and either collects its bytes raw or feeds them through a data link with
 * five recording channels. StartupAnswers hooks into such a channel and queues scripted replies to
 * incoming messages. The remaining helpers supply temporary directories and firmware-like images
 * with predictable contents.
 */
#include "test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <cstdio>

namespace instrtest {

// Created on first use and never deleted, so it outlives every test. QCoreApplication keeps
// referring to argc and argv, which is why they are static as well.
QCoreApplication& TestApp() {
    static int argc = 1;
    static char arg0[] = "desktop_instrument_tests";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// The condition is tested before the time, so one that already holds returns true without running
// any events. False means it still failed after more than maxMs.
bool WaitFor(const std::function<bool()>& done, int maxMs) {
    TestApp();
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > maxMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Pumps events for the full time with no early exit, which gives unwanted events a chance to show
// up before a test asserts their absence.
void Settle(int ms) {
    TestApp();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The body moves into m_Out first, so the pointer handed to SendMessage refers to storage that
// outlasts this call. A refused message is taken out again, leaving only accepted bodies there.
bool RecordingChannel::Queue(unsigned char id, Bytes body) {
    m_Out.push_back(std::move(body));
    if (!SendMessage(id, m_Out.back().data(), m_Out.back().size())) {
        m_Out.pop_back();
        return false;
    }
    return true;
}

FakeController::FakeController(bool raw) : m_fRaw(raw) {
    TestApp();
    m_Udp = std::make_unique<QUdpSocket>();
    m_Udp->bind(QHostAddress::LocalHost, 0);
    m_uiUdpPort = m_Udp->localPort();
    QObject::connect(m_Udp.get(), &QUdpSocket::readyRead, m_Udp.get(), [this] {
        // One readyRead can stand for several datagrams, so the queue is drained completely; each
        // datagram stays a separate entry.
        while (m_Udp->hasPendingDatagrams()) {
            QNetworkDatagram d = m_Udp->receiveDatagram();
            const QByteArray bytes = d.data();
            datagrams.emplace_back(bytes.begin(), bytes.end());
        }
    });

    Listen();

    if (!m_fRaw) {
        m_Phys = std::make_unique<CDemoTcpPhysical>("controller");
        m_Link = std::make_unique<CCommDataLink>(m_Phys.get());
        for (int c = 0; c < 5; ++c)
            m_Channels.push_back(std::make_unique<RecordingChannel>(m_Link.get(), c));
    }
}

// Notifiers go before the descriptors they watch. Channels, link and physical layer then go in
// reverse order of construction, since each was given a raw pointer to the next.
FakeController::~FakeController() {
    Unwatch();
    m_AcceptNotifier.reset();
    StopListening();
    if (m_iRawFd >= 0) ::close(m_iRawFd);
    m_Channels.clear();
    m_Link.reset();
    m_Phys.reset();
}

// Does nothing while already listening. The port found the first time is kept in m_uiTcpPort, so
// listening again after StopListening returns to the address clients already know.
void FakeController::Listen() {
    if (m_iListen >= 0) return;
    m_iListen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Address reuse lets the same port be bound again while old connections linger in TIME_WAIT.
    int one = 1;
    ::setsockopt(m_iListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(m_uiTcpPort);  // 0 the first time: any free port
    ::bind(m_iListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_iListen, 4);
    socklen_t len = sizeof addr;
    ::getsockname(m_iListen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_uiTcpPort = ntohs(addr.sin_port);
    m_AcceptNotifier = std::make_unique<QSocketNotifier>(m_iListen, QSocketNotifier::Read);
    QObject::connect(m_AcceptNotifier.get(), &QSocketNotifier::activated, m_AcceptNotifier.get(),
                     [this] { OnAccept(); });
}

void FakeController::StopListening() {
    m_AcceptNotifier.reset();
    if (m_iListen >= 0) ::close(m_iListen);
    m_iListen = -1;
}

// The newest client wins: the old one is unwatched and closed before its replacement is watched.
// The listening socket is non-blocking, so a client that has already vanished gives a negative
// descriptor and the current connection stays.
void FakeController::OnAccept() {
    const int fd = ::accept4(m_iListen, nullptr, nullptr, SOCK_NONBLOCK);
    if (fd < 0) return;
    ++accepted;
    Unwatch();
    if (m_fRaw) {
        if (m_iRawFd >= 0) ::close(m_iRawFd);
        m_iRawFd = fd;
    } else {
        if (m_Phys->Fd() >= 0) m_Phys->Close("replaced");
        m_Phys->Attach(CUniqueFd(fd));
    }
    Watch();
}

// Needs an open descriptor for the current mode, and must be called again for each new connection
// because the notifiers are tied to one descriptor.
void FakeController::Watch() {
    const int fd = m_fRaw ? m_iRawFd : m_Phys->Fd();
    m_ReadNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_ReadNotifier.get(), &QSocketNotifier::activated, m_ReadNotifier.get(),
                     [this] {
                         if (m_fRaw) {
                             char chunk[4096];
                             for (;;) {
                                 const ssize_t n = ::recv(m_iRawFd, chunk, sizeof chunk, 0);
                                 if (n <= 0) {
                                     // End of stream keeps a socket readable, so the notifier
                                     // would fire without end if left enabled. A negative result,
                                     // such as no more data for now, just ends this round.
                                     if (n == 0) m_ReadNotifier->setEnabled(false);
                                     break;
                                 }
                                 rawReceived.insert(rawReceived.end(), chunk, chunk + n);
                             }
                             return;
                         }
                         m_Phys->OnReadable();
                         // Reading may have closed the connection, so the descriptor is checked
                         // again before deciding whether to wait for writability.
                         if (m_Phys->Fd() < 0) {
                             m_ReadNotifier->setEnabled(false);
                             m_WriteNotifier->setEnabled(false);
                         } else {
                             m_WriteNotifier->setEnabled(m_Phys->WantsWrite());
                         }
                     });
    m_WriteNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // An idle socket is nearly always writable; the notifier is enabled only while output is
    // waiting, otherwise it would keep the event loop busy.
    m_WriteNotifier->setEnabled(false);
    QObject::connect(m_WriteNotifier.get(), &QSocketNotifier::activated, m_WriteNotifier.get(),
                     [this] {
                         if (m_fRaw) return;
                         m_Phys->OnWritable();
                         m_WriteNotifier->setEnabled(m_Phys->Fd() >= 0 && m_Phys->WantsWrite());
                     });
    if (!m_fRaw) {
        // The demo layer writes at once and leaves the rest for a writable event.
        QTimer* poll = new QTimer(m_ReadNotifier.get());
        // Messages queued by a test outside the notifier callbacks would not enable the write
        // notifier, so this checks every millisecond. The timer is a child of the read notifier
        // and is deleted with it in Unwatch.
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, poll, [this] {
            if (m_Phys->Fd() >= 0 && m_Phys->WantsWrite()) m_WriteNotifier->setEnabled(true);
        });
        poll->start();
    }
}

void FakeController::Unwatch() {
    m_ReadNotifier.reset();
    m_WriteNotifier.reset();
}

// Only the connection ends; the listening socket stays open, so the client can connect again.
void FakeController::DropClient() {
    Unwatch();
    if (m_fRaw) {
        if (m_iRawFd >= 0) ::close(m_iRawFd);
        m_iRawFd = -1;
    } else if (m_Phys->Fd() >= 0) {
        m_Phys->Close("dropped by the test");
    }
}

// For raw mode with a client accepted. A send may take only part of the bytes, hence the loop. The
// socket is non-blocking, so a full send buffer fails the assertion instead of waiting.
// MSG_NOSIGNAL turns a closed peer into an error rather than a SIGPIPE.
void FakeController::WriteRaw(const Bytes& bytes) {
    ASSERT_GE(m_iRawFd, 0);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(m_iRawFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        done += static_cast<size_t>(n);
    }
}

}  // namespace instrtest

#include <filesystem>
#include <fstream>
#include <random>

namespace instrtest {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("qvx-instr-" + std::to_string(rd()));
        // create_directory returns false when the name already exists, so a collision draws
        // another number and a directory is never shared.
        if (std::filesystem::create_directory(candidate)) {
            m_Path = candidate.string();
            break;
        }
    }
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

// The name may contain subdirectories, which are created as needed; an existing file is replaced.
void TempDir::Write(const std::string& name, const Bytes& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Fills the image with a repeating pattern (3, 10, 17, ...) and stores versionAt at bytes 8 to 11,
// lowest byte first, so size must be at least 12. With versionAt 0x3E00100 those bytes are 00 01
// E0 03 and the text lands at offset 0x100.
Bytes MakeImage(const std::string& version, size_t size, uint32_t versionAt) {
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    for (int i = 0; i < 4; ++i) image[8 + i] = static_cast<char>((versionAt >> (8 * i)) & 0xFF);
    const size_t at = versionAt - 0x3E00000;
    // A field that does not fit whole is skipped, leaving the pattern there. Otherwise 32 bytes
    // are cleared first, so a shorter version ends in zeros; a longer one would run past the
    // field.
    if (at + 32 <= size) {
        std::fill(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + 32),
                  0);
        std::copy(version.begin(), version.end(), image.begin() + static_cast<long>(at));
    }
    return image;
}

}  // namespace instrtest

namespace instrtest {

// Layout: three 32-bit values at 0, 4 and 8, two 32-byte texts at 12 and 44, then address and
// netmask at 76, 84 bytes in all. Each version must fit its 32 bytes.
Bytes StartupAnswers::QueryBlock() const {
    Bytes b(84, 0);
    // Lowest byte first: put(4, 0x01020304) writes 04 03 02 01 at offsets 4 to 7.
    auto put = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, initState);
    put(4, applicationFlag);
    put(8, crc);
    std::copy(bootVersion.begin(), bootVersion.end(), b.begin() + 12);
    std::copy(appVersion.begin(), appVersion.end(), b.begin() + 44);
    const char ip[8] = {
        127, 0, 0, 1, static_cast<char>(255), static_cast<char>(255), static_cast<char>(255), 0};
    std::copy(ip, ip + 8, b.begin() + 76);
    return b;
}

// The handler keeps references to this object and the channel, so both must outlive its use.
// Fields are read when a message arrives, so a test can change the answers between messages.
void StartupAnswers::Attach(RecordingChannel& channel) {
    channel.onMessage = [this, &channel](unsigned char id, const Bytes& body) {
        ids.push_back(id);
        // The id is recorded before this check, so a silent controller still shows what it was
        // asked.
        if (!answer) return;
        switch (id) {
            case 0:
                channel.Queue(1, {});
                break;
            case 2:
                channel.Queue(3, {});
                break;
            case 4:
                channel.Queue(14, QueryBlock());
                break;
            case 6: {
                Bytes status(4, 0);
                for (int i = 0; i < 4; ++i)
                    status[static_cast<size_t>(i)] =
                        static_cast<char>((downloadStatus >> (8 * i)) & 0xFF);
                channel.Queue(9, status);
                break;
            }
            case 11:
                channel.Queue(15, Bytes(4, 0));
                break;
            case 17:
                // The request body is sent back unchanged.
                channel.Queue(18, body);
                break;
            default:
                break;
        }
    };
}

}  // namespace instrtest
