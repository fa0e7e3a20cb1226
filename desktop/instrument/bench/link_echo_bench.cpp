// A 32,012-byte message (one block of analysis data) echoed over loopback: through the desktop's
// TCP layer and data link to a controller end and back, beside a plain socket echo of the same
// bytes in the same run. The controller end is the controller's own TCP layer (BM_LinkEchoQvx)
// or linklib's small demo layer (BM_LinkEcho). The *TwoProcesses pair runs the controller end in
// a process of its own, as in the programs, and compares it with a plain echo built the same way.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <memory>
#include <vector>

#include "controller_tcp_layer.h"
#include "desktop/instrument/physical_tcp.h"
#include "echo_child.h"
#include "linklib/comdtlnk.h"
#include "linklib/comtrns.h"
#include "linklib/demo/demo_tcp.h"
#include "linklib/tmtimer.h"

namespace {

constexpr size_t kMessage = 32012;

QCoreApplication& App() {
    static int argc = 1;
    static char arg0[] = "desktop_instrument_bench";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

using echobench::CEchoChild;
using echobench::ConnectLoopback;
using echobench::Listen;

class Channel : public CCommTransport {
public:
    Channel(CCommDataLink* link, bool echo) : CCommTransport(link, 3), m_fEcho(echo) {}
    int received = 0;

protected:
    char* GetMemory(unsigned char, unsigned long size) override {
        m_In.resize(size);
        return m_In.data();
    }
    void MessageRecieved(unsigned char id, char*, unsigned long) override {
        ++received;
        // Sent back from where it arrived, as the plain echo does: the next message comes only
        // after this one is back, so the memory is not written meanwhile.
        if (m_fEcho) SendMessage(static_cast<unsigned char>(id + 100), m_In.data(), m_In.size());
    }

private:
    bool m_fEcho;
    std::vector<char> m_In;
};

// range(0) 1: the controller echoes; 0: one way, the desktop sends and the controller receives.
void BM_LinkEcho(benchmark::State& state) {
    const bool echo = state.range(0) != 0;
    App();
    CTimeManualClock clock(1000);
    CTimeScopedClock scoped(clock);
    uint16_t port = 0;
    const int listenFd = Listen(&port);
    CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", 9});  // the discard port: nobody listens

    CCommPhysicalTCP desktop(nullptr);
    CCommDataLink desktopLink(&desktop);
    Channel desktopCh(&desktopLink, false);
    desktop.SetInstAddr("6573", "1", "127.0.0.1", port, "");
    desktop.Discover();
    clock.Advance(3000);
    CTimeOneShot::Tick();
    ::fcntl(listenFd, F_SETFL, ::fcntl(listenFd, F_GETFL) | O_NONBLOCK);
    int fd = -1;
    while ((fd = ::accept(listenFd, nullptr, nullptr)) < 0) QCoreApplication::processEvents();
    CDemoTcpPhysical controller("controller");
    CCommDataLink controllerLink(&controller);
    Channel controllerCh(&controllerLink, echo);
    controller.Attach(CUniqueFd(fd));
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    QSocketNotifier writable(fd, QSocketNotifier::Write);
    QObject::connect(&readable, &QSocketNotifier::activated, [&] { controller.OnReadable(); });
    QObject::connect(&writable, &QSocketNotifier::activated, [&] { controller.OnWritable(); });
    while (desktop.GetState() != CCommPhysicalTCP::eConnected) QCoreApplication::processEvents();

    std::vector<char> message(kMessage, 'x');
    for (auto _ : state) {
        const int before = echo ? desktopCh.received : controllerCh.received;
        desktopCh.SendMessage(5, message.data(), message.size());
        while ((echo ? desktopCh.received : controllerCh.received) == before) {
            writable.setEnabled(controller.WantsWrite());
            QCoreApplication::processEvents();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>((echo ? 2 : 1) * kMessage));
    state.counters["writes"] = static_cast<double>(desktop.WritesIssued());
    ::close(listenFd);
    CCommPhysicalTCP::SetDiscoveryTarget({});
}
BENCHMARK(BM_LinkEcho)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The desktop's layer against the controller's: one loop turns the Qt event loop (the desktop end)
// and the controller's select() pass (accept, receive, one batched write), as each program does.
// range(0) 1: the controller echoes; 0: one way. range(1) 0: each turn runs the desktop's pass
// first; 1: the controller's first, the order in which the message travels, so that a turn
// carries it there and back (two processes each wait once per message they receive; with the
// desktop first, every echo also costs a poll and a select that find nothing). The programs' own
// shape, each end waiting in its own loop, is BM_LinkEchoQvxTwoProcesses below.
void BM_LinkEchoQvx(benchmark::State& state) {
    const bool echo = state.range(0) != 0;
    const bool controllerFirst = state.range(1) != 0;
    App();
    CTimeManualClock clock(1000);
    CTimeScopedClock scoped(clock);
    ctl::CCommPhysicalTCP controller(0, 0);
    CCommDataLink controllerLink(&controller);
    controller.SetClientLostHandler([&] { controllerLink.Reset(true); });
    Channel controllerCh(&controllerLink, echo);
    // The desktop's discovery datagram goes to the controller's own UDP port, which ignores it
    // (no broadcast handler).
    CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", controller.UdpPort()});

    CCommPhysicalTCP desktop(nullptr);
    CCommDataLink desktopLink(&desktop);
    Channel desktopCh(&desktopLink, false);
    desktop.SetInstAddr("6573", "1", "127.0.0.1", controller.TcpPort(), "");
    desktop.Discover();
    clock.Advance(3000);
    CTimeOneShot::Tick();

    auto controllerPass = [&] {
        fd_set r, w, e;
        FD_ZERO(&r);
        FD_ZERO(&w);
        FD_ZERO(&e);
        controller.InitFDSet(&r, &w, &e);
        timeval tv{0, 0};
        if (::select(controller.MaxFD(-1) + 1, &r, &w, &e, &tv) > 0)
            controller.CheckFDActivity(&r, &w, &e);
        controller.Flush();
    };
    auto turn = [&] {
        if (controllerFirst) {
            controllerPass();
            QCoreApplication::processEvents();
        } else {
            QCoreApplication::processEvents();
            controllerPass();
        }
        CTimeOneShot::Tick();
    };
    for (int i = 0; i < 100000 && !(desktop.GetState() == CCommPhysicalTCP::eConnected &&
                                    controller.IsConnected());
         ++i)
        turn();
    if (!controller.IsConnected()) {
        state.SkipWithError("the desktop did not connect");
        return;
    }

    std::vector<char> message(kMessage, 'x');
    for (auto _ : state) {
        const int before = echo ? desktopCh.received : controllerCh.received;
        desktopCh.SendMessage(5, message.data(), message.size());
        while ((echo ? desktopCh.received : controllerCh.received) == before) turn();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>((echo ? 2 : 1) * kMessage));
    state.counters["writes"] = static_cast<double>(desktop.WritesIssued());
    CCommPhysicalTCP::SetDiscoveryTarget({});
}
BENCHMARK(BM_LinkEchoQvx)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Unit(benchmark::kMicrosecond);

// Each end in a process of its own, as in the programs: the desktop's layer on the Qt event loop
// of this process, waiting in it for its socket; the controller's layer, data link and echo
// channel in a child process that waits in select() as the controller's loop does. Real time:
// the time of the child is part of every echo.
void BM_LinkEchoQvxTwoProcesses(benchmark::State& state) {
    App();
    CEchoChild child([](int fd) {
        ctl::CCommPhysicalTCP controller(0, 0);
        CCommDataLink controllerLink(&controller);
        controller.SetClientLostHandler([&] { controllerLink.Reset(true); });
        Channel controllerCh(&controllerLink, true);
        controller.AttachClient(fd);
        while (controller.IsConnected()) {
            fd_set r, w, e;
            FD_ZERO(&r);
            FD_ZERO(&w);
            FD_ZERO(&e);
            controller.InitFDSet(&r, &w, &e);
            timeval tv{0, 100000};
            if (::select(controller.MaxFD(-1) + 1, &r, &w, &e, &tv) > 0)
                controller.CheckFDActivity(&r, &w, &e);
            controller.Flush();
            CTimeOneShot::Tick();
        }
    });

    CTimeManualClock clock(1000);
    CTimeScopedClock scoped(clock);
    CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", 9});  // the discard port: nobody listens
    {
        CCommPhysicalTCP desktop(nullptr);
        CCommDataLink desktopLink(&desktop);
        Channel desktopCh(&desktopLink, false);
        desktop.SetInstAddr("6573", "1", "127.0.0.1", child.Port(), "");
        desktop.Discover();
        clock.Advance(3000);
        CTimeOneShot::Tick();
        for (int i = 0; i < 1000 && desktop.GetState() != CCommPhysicalTCP::eConnected; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (desktop.GetState() != CCommPhysicalTCP::eConnected) {
            state.SkipWithError("the desktop did not connect");
        } else {
            std::vector<char> message(kMessage, 'x');
            for (auto _ : state) {
                const int before = desktopCh.received;
                desktopCh.SendMessage(5, message.data(), message.size());
                while (desktopCh.received == before)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * kMessage));
            state.counters["writes"] = static_cast<double>(desktop.WritesIssued());
        }
    }  // the desktop closes its end: the child sees the client go and leaves
    child.Wait();
    CCommPhysicalTCP::SetDiscoveryTarget({});
}
BENCHMARK(BM_LinkEchoQvxTwoProcesses)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The plain socket echo built the same way: the child waits in select() and sends back what it
// read as it reads it; this process sends the message and waits in poll() until all of it is
// back.
void BM_PlainSocketEchoTwoProcesses(benchmark::State& state) {
    CEchoChild child([](int fd) {
        int one = 1;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<char> buffer(64 * 1024);
        size_t have = 0, sent = 0;
        for (;;) {
            fd_set r, w;
            FD_ZERO(&r);
            FD_ZERO(&w);
            if (have < buffer.size()) FD_SET(fd, &r);
            if (sent < have) FD_SET(fd, &w);
            timeval tv{0, 100000};
            if (::select(fd + 1, &r, &w, nullptr, &tv) <= 0) continue;
            if (FD_ISSET(fd, &r)) {
                const ssize_t n = ::recv(fd, buffer.data() + have, buffer.size() - have, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN)) break;
                if (n > 0) have += static_cast<size_t>(n);
            }
            if (sent < have) {
                const ssize_t n = ::send(fd, buffer.data() + sent, have - sent, MSG_NOSIGNAL);
                if (n > 0) sent += static_cast<size_t>(n);
            }
            if (sent == have) have = sent = 0;
        }
    });
    const int a = ConnectLoopback(child.Port());
    if (a < 0) {
        state.SkipWithError("no connection to the child");
        return;
    }
    std::vector<char> message(kMessage, 'x'), back(kMessage);
    for (auto _ : state) {
        size_t sent = 0, got = 0;
        while (got < kMessage) {
            pollfd p{a, static_cast<short>(POLLIN | (sent < kMessage ? POLLOUT : 0)), 0};
            ::poll(&p, 1, 100);
            ssize_t n;
            if (sent < kMessage && (p.revents & POLLOUT) &&
                (n = ::send(a, message.data() + sent, kMessage - sent, MSG_NOSIGNAL)) > 0)
                sent += static_cast<size_t>(n);
            if ((p.revents & POLLIN) && (n = ::recv(a, back.data() + got, kMessage - got, 0)) > 0)
                got += static_cast<size_t>(n);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * kMessage));
    ::close(a);
    child.Wait();
}
BENCHMARK(BM_PlainSocketEchoTwoProcesses)->UseRealTime()->Unit(benchmark::kMicrosecond);

// range(0) 1: echo; 0: one way.
void BM_PlainSocketEcho(benchmark::State& state) {
    const bool echo = state.range(0) != 0;
    uint16_t port = 0;
    const int listenFd = Listen(&port);
    const int a = ConnectLoopback(port);
    if (a < 0) {
        ::close(listenFd);
        state.SkipWithError("no loopback connection");
        return;
    }
    const int b = ::accept(listenFd, nullptr, nullptr);
    int one = 1;
    ::fcntl(b, F_SETFL, ::fcntl(b, F_GETFL) | O_NONBLOCK);
    ::setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<char> message(kMessage, 'x'), atB(kMessage), atA(kMessage);
    for (auto _ : state) {
        size_t sentA = 0, gotB = 0, sentB = 0, gotA = 0;
        while (echo ? gotA < kMessage : gotB < kMessage) {
            ssize_t n;
            if (sentA < kMessage &&
                (n = ::send(a, message.data() + sentA, kMessage - sentA, 0)) > 0)
                sentA += static_cast<size_t>(n);
            if (gotB < kMessage && (n = ::recv(b, atB.data() + gotB, kMessage - gotB, 0)) > 0)
                gotB += static_cast<size_t>(n);
            if (echo && sentB < gotB && (n = ::send(b, atB.data() + sentB, gotB - sentB, 0)) > 0)
                sentB += static_cast<size_t>(n);
            if ((n = ::recv(a, atA.data() + gotA, kMessage - gotA, 0)) > 0)
                gotA += static_cast<size_t>(n);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>((echo ? 2 : 1) * kMessage));
    ::close(a);
    ::close(b);
    ::close(listenFd);
}
BENCHMARK(BM_PlainSocketEcho)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
