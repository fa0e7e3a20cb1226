// A 32,012-byte message (the analysis-data block) echoed over loopback between a desktop-side TCP
// layer and the controller's, beside a plain socket echo of the same bytes in the same run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "controller/comtcpm.h"
#include "linklib/comdtlnk.h"
#include "linklib/comtrns.h"
#include "linklib/demo/demo_tcp.h"
#include "linklib/tm1shot.h"
#include "platform/board/unique_fd.h"

namespace {

// Measures three echo round trips, each with both ends in one thread, so neither end moves on
// unless the loop serves it. In the two link benchmarks a pump lambda waits on both ends'
// descriptors, passes activity to the TCP layers, flushes and ticks the one-shot timers until a
// condition holds. The link must come up first; then each iteration sends one message and pumps
// until its echo raises the sender's received count. The plain echo moves the same payload with
// send and recv, so the byte rates compare directly.
constexpr size_t kSize = 32012;

// Sends back every message it gets (controller end) or counts them (desktop end).
class CEcho : public CCommTransport {
public:
    CEcho(CCommDataLink* link, bool echo) : CCommTransport(link, 3), m_fEcho(echo) {}
    size_t received = 0;

protected:
    char* GetMemory(unsigned char, unsigned long size) override {
        // Sized to exactly this message, so m_in can be copied whole later. The returned pointer
        // holds only until the next resize.
        m_in.resize(size);
        return m_in.data();
    }
    void MessageRecieved(unsigned char id, char*, unsigned long size) override {
        ++received;
        if (m_fEcho) {
            // The reply is sent from its own copy, because the next incoming message resizes and
            // overwrites m_in.
            m_out = m_in;
            SendMessage(id, m_out.data(), size);
        }
    }

private:
    bool m_fEcho;
    std::vector<char> m_in, m_out;
};

class CMonitor : public CCommMonitor {
public:
    using CCommMonitor::CCommMonitor;
    bool up = false;
    // The flag is never cleared, so it tells that the link has come up once, not that it still is.
    void LinkConnected() override { up = true; }
};

// Returns a connected, still blocking socket that the caller must close, or -1 if the connect
// fails.
int ConnectLoopback(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    // Without this, Nagle's algorithm could hold back a short last segment until earlier data is
    // acknowledged, and the wait would show in the timings.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void BM_LinkEcho(benchmark::State& state) {
    CCommPhysicalTCP server(0, 0);
    CCommDataLink serverLink(&server);
    server.SetClientLostHandler([&] { serverLink.Reset(true); });
    CEcho serverEcho(&serverLink, true);
    CDemoTcpPhysical client("bench");
    CCommDataLink clientLink(&client);
    CMonitor monitor(&clientLink);
    // Registered before Init starts the link, so that the connect event finds the monitor in
    // place.
    monitor.Register();
    CEcho clientEnd(&clientLink, false);

    auto pump = [&](const auto& done) {
        // The condition is tested before each pass, so pump returns at once if it already holds.
        // It also returns after 1,000,000 passes without success, which is why the caller checks
        // monitor.up afterwards.
        for (int i = 0; i < 1000000 && !done(); ++i) {
            // select overwrites the sets, and on Linux the timeout too, so all are built anew on
            // each pass.
            fd_set r, w, e;
            FD_ZERO(&r);
            FD_ZERO(&w);
            FD_ZERO(&e);
            server.InitFDSet(&r, &w, &e);
            int maxfd = server.MaxFD(-1);
            if (client.Fd() >= 0) {
                FD_SET(client.Fd(), &r);
                if (client.WantsWrite()) FD_SET(client.Fd(), &w);
                maxfd = std::max(maxfd, client.Fd());
            }
            timeval tv{0, 10000};
            if (select(maxfd + 1, &r, &w, &e, &tv) > 0) {
                server.CheckFDActivity(&r, &w, &e);
                // Fd() is asked again before each test, since FD_ISSET must not be given a
                // negative descriptor.
                if (client.Fd() >= 0 && FD_ISSET(client.Fd(), &r)) client.OnReadable();
                if (client.Fd() >= 0 && FD_ISSET(client.Fd(), &w)) client.OnWritable();
            }
            // Done on every pass, even when select timed out after 10 ms, so queued output and
            // timers don't depend on socket activity.
            server.Flush();
            CTimeOneShot::Tick();
        }
    };
    client.Attach(CUniqueFd(ConnectLoopback(server.TcpPort())));
    clientLink.Init();
    pump([&] { return monitor.up; });
    if (!monitor.up) {
        state.SkipWithError("link did not come up");
        return;
    }
    std::vector<char> body(kSize, 0x5A);
    for (auto _ : state) {
        size_t before = clientEnd.received;
        clientEnd.SendMessage(18, body.data(), body.size());
        pump([&] { return clientEnd.received > before; });
    }
    // Both directions count: 2 * 32,012 = 64,024 bytes per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * kSize));
}
// Rates use wall-clock time, since time spent blocked in select is not CPU time.
BENCHMARK(BM_LinkEcho)->UseRealTime();

// The same echo with the batching layer at both ends: what the link costs once the desktop side
// writes its queued frames at once too.
void BM_LinkEchoBatchedBothEnds(benchmark::State& state) {
    CCommPhysicalTCP server(0, 0);
    CCommDataLink serverLink(&server);
    CEcho serverEcho(&serverLink, true);
    CCommPhysicalTCP client(0, 0);
    CCommDataLink clientLink(&client);
    CMonitor monitor(&clientLink);
    monitor.Register();
    CEcho clientEnd(&clientLink, false);
    auto pump = [&](const auto& done) {
        for (int i = 0; i < 1000000 && !done(); ++i) {
            fd_set r, w, e;
            FD_ZERO(&r);
            FD_ZERO(&w);
            FD_ZERO(&e);
            server.InitFDSet(&r, &w, &e);
            client.InitFDSet(&r, &w, &e);
            timeval tv{0, 10000};
            if (select(std::max(server.MaxFD(-1), client.MaxFD(-1)) + 1, &r, &w, &e, &tv) > 0) {
                server.CheckFDActivity(&r, &w, &e);
                client.CheckFDActivity(&r, &w, &e);
            }
            server.Flush();
            client.Flush();
            CTimeOneShot::Tick();
        }
    };
    client.AttachClient(ConnectLoopback(server.TcpPort()));
    clientLink.Init();
    // The pump flushes only after its select, so output queued by Init could otherwise wait up to
    // 10 ms.
    client.Flush();
    pump([&] { return monitor.up; });
    if (!monitor.up) {
        state.SkipWithError("link did not come up");
        return;
    }
    std::vector<char> body(kSize, 0x5A);
    for (auto _ : state) {
        size_t before = clientEnd.received;
        clientEnd.SendMessage(18, body.data(), body.size());
        pump([&] { return clientEnd.received > before; });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * kSize));
}
BENCHMARK(BM_LinkEchoBatchedBothEnds)->UseRealTime();

void BM_PlainSocketEcho(benchmark::State& state) {
    qvx::board::CUniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener.get(), 1);
    socklen_t len = sizeof a;
    // The port was left at 0 for the kernel to choose; this reads back the chosen one.
    getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &len);
    // The connect completes through the listen backlog, so one thread can connect first and accept
    // afterwards.
    qvx::board::CUniqueFd client(ConnectLoopback(ntohs(a.sin_port)));
    qvx::board::CUniqueFd server(
        accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    int one = 1;
    setsockopt(server.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<char> out(kSize, 0x5A), echo(kSize), back(kSize);
    for (auto _ : state) {
        // The same single-threaded shape as the link: one loop serves both ends.
        size_t sent = 0, got = 0, echoed = 0, returned = 0;
        while (returned < kSize) {
            // POLLOUT is requested only while bytes are waiting to go, as an idle socket is
            // usually writable and poll would return at once.
            const short clientEvents = static_cast<short>(POLLIN | (sent < kSize ? POLLOUT : 0));
            const short serverEvents = static_cast<short>(POLLIN | (echoed < got ? POLLOUT : 0));
            pollfd p[2] = {{client.get(), clientEvents, 0}, {server.get(), serverEvents, 0}};
            poll(p, 2, 10);
            if (sent < kSize && (p[0].revents & POLLOUT)) {
                ssize_t n = send(client.get(), out.data() + sent, kSize - sent, MSG_DONTWAIT);
                if (n > 0) sent += static_cast<size_t>(n);
            }
            if (p[1].revents & POLLIN) {
                ssize_t n = recv(server.get(), echo.data() + got, kSize - got, 0);
                if (n > 0) got += static_cast<size_t>(n);
            }
            // Tried without checking POLLOUT, so bytes just received can go back in the same pass.
            // With got at 20,000 and echoed at 12,000 it offers 8,000 bytes; a full socket buffer
            // gives -1 and leaves echoed as it was.
            if (echoed < got) {
                ssize_t n = send(server.get(), echo.data() + echoed, got - echoed, MSG_DONTWAIT);
                if (n > 0) echoed += static_cast<size_t>(n);
            }
            if (p[0].revents & POLLIN) {
                // The client socket is blocking, unlike the accepted one, so its calls need
                // MSG_DONTWAIT to keep the loop from stalling.
                ssize_t n =
                    recv(client.get(), back.data() + returned, kSize - returned, MSG_DONTWAIT);
                if (n > 0) returned += static_cast<size_t>(n);
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * kSize));
}
BENCHMARK(BM_PlainSocketEcho)->UseRealTime();

}  // namespace
