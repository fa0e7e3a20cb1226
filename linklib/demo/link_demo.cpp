// link_demo: starts both ends of the analyzer link in one process over TCP on 127.0.0.1, the
// analyzer end as server and the desktop end as client, runs the init handshake and exchanges
// messages of different sizes on several channels. Every step is printed; the program ends by
// itself, with status 0 when every reply came back intact.
//
//   link_demo [--port N]     N = 0 (the default) lets the system choose a free port
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "demo_tcp.h"
#include "linklib/comcrc.h"
#include "linklib/comdtlnk.h"
#include "linklib/comtrns.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "linklib/unique_fd.h"

namespace {

// The index is the channel number, so the order follows channels 0 to 4 as main creates them. A
// further channel needs a name here first, because the prints index this array directly.
const char* const kChannelNames[] = {"start-up", "init", "manual", "operation", "script"};

// Serves the printed lines only; the final check compares whole bodies.
unsigned short Crc(const std::vector<char>& data) {
    return CCommCRC()(data.data(), static_cast<unsigned>(data.size()), 0);
}

// The same size and seed give the same bytes again, with unsigned overflow wrapping as part of the
// generator. The final check relies on this: it rebuilds the expected reply instead of keeping a
// copy of what was sent.
std::vector<char> MakeBody(size_t size, unsigned seed) {
    std::vector<char> body(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : body) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after very
        // few steps.
        c = static_cast<char>(x >> 16);
    }
    return body;
}

// One channel end of either side: prints what happens and keeps outgoing bytes alive until the
// transport reports them sent.
class DemoChannel : public CCommTransport {
public:
    // The side name is kept as a pointer, so it must outlive the channel; the callers pass string
    // literals.
    DemoChannel(CCommDataLink* link, int channel, const char* side)
        : CCommTransport(link, channel), m_Side(side), m_iChannel(channel) {}

    // The body goes into m_Outgoing before SendMessage gets its pointer, so the bytes have an
    // owner from the start. On refusal the entry just added is the one at the back, and dropping
    // it leaves the earlier bodies, which are still in use, alone.
    bool Queue(unsigned char id, std::vector<char> body) {
        m_Outgoing.push_back(std::move(body));
        const auto& b = m_Outgoing.back();
        std::printf("%-9s -> message %3u on channel %d (%s), %zu bytes, crc %04X\n", m_Side,
                    static_cast<unsigned>(id), m_iChannel, kChannelNames[m_iChannel], b.size(),
                    static_cast<unsigned>(Crc(b)));
        if (!SendMessage(id, b.data(), b.size())) {
            std::printf("%-9s    send queue full, message %u refused\n", m_Side,
                        static_cast<unsigned>(id));
            m_Outgoing.pop_back();
            return false;
        }
        return true;
    }

    // Complete messages in order of arrival. The desktop's pile up here until main checks them;
    // the analyzer takes each one out as it answers.
    std::deque<std::pair<unsigned char, std::vector<char>>> received;

protected:
    void MessageSent(unsigned char id, const char*, unsigned long size) override {
        std::printf(
            "%-9s    message %3u on channel %d written (%lu bytes, counted as acknowledged over "
            "TCP)\n",
            m_Side, static_cast<unsigned>(id), m_iChannel, size);
        // Reports are matched by order and not by id: the oldest body is released, so messages of
        // one channel must be reported in the order they were queued.
        m_Outgoing.pop_front();
    }
    void MessageReset(unsigned char id, const char*, unsigned long) override {
        std::printf("%-9s    message %3u on channel %d reset\n", m_Side, static_cast<unsigned>(id),
                    m_iChannel);
        m_Outgoing.pop_front();
    }
    // The channel has one receive buffer, reused for each message, so a message has to be copied
    // out before the next one asks for memory. A size of exactly 1,048,576 bytes is still
    // accepted.
    char* GetMemory(unsigned char, unsigned long size) override {
        if (size > 1u << 20) return nullptr;  // nothing this demo sends is that big
        m_Incoming.assign(size, 0);
        return m_Incoming.data();
    }
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override {
        // An empty message may come with a null pointer and becomes an empty body. The copy also
        // frees m_Incoming for the next message.
        std::vector<char> body = data ? std::vector<char>(data, data + size) : std::vector<char>{};
        std::printf("%-9s <- message %3u on channel %d (%s), %lu bytes, crc %04X\n", m_Side,
                    static_cast<unsigned>(id), m_iChannel, kChannelNames[m_iChannel], size,
                    static_cast<unsigned>(Crc(body)));
        received.emplace_back(id, std::move(body));
        // Called after the message is stored, because the analyzer's override reads it from the
        // back of received.
        OnMessage();
    }
    virtual void OnMessage() {}

    const char* m_Side;
    int m_iChannel;

private:
    std::deque<std::vector<char>> m_Outgoing;
    std::vector<char> m_Incoming;
};

// The analyzer's channels answer every message: with the same bytes under id + 100, except the
// request for analysis data (operation message 18), answered with a 32,012-byte block.
class AnalyzerChannel : public DemoChannel {
public:
    AnalyzerChannel(CCommDataLink* link, int channel) : DemoChannel(link, channel, "analyzer") {}

    // Channel 0 speaks for all five, so one link reset prints one line; the base class reset below
    // runs for every channel.
    void ResetChannel() override {
        // Reported once per reset, and not for the disconnection at the end.
        if (m_iChannel == 0 && GetDataLink() && GetDataLink()->GetPhysical()->IsConnected())
            std::printf("%-9s    link reset (init request from the desktop)\n", m_Side);
        DemoChannel::ResetChannel();
    }

protected:
    void OnMessage() override {
        // The binding holds a copy of the pair, so the entry can be removed before the reply is
        // queued. Message 7 on channel 2 goes back as 107 with the same bytes, while 18 on channel
        // 3 keeps its id and gets the data block.
        auto [id, body] = received.back();
        received.pop_back();
        if (m_iChannel == 3 && id == 18) {
            Queue(18, MakeBody(32012, 18));
        } else {
            Queue(static_cast<unsigned char>(id + 100), std::move(body));
        }
    }
};

class DesktopMonitor : public CCommMonitor {
public:
    using CCommMonitor::CCommMonitor;
    bool connected = false;
    // Only sets the flag; the poll loop in main sees it on its next round and queues the messages
    // there.
    void LinkConnected() override {
        std::printf("desktop      link up: init acknowledged by the analyzer\n");
        connected = true;
    }
    bool LinkFailed(unsigned long retries) override {
        std::printf("desktop      link failing after %lu retries: giving up\n", retries);
        return true;
    }
};

// An invalid descriptor tells the caller of failure, and *actual is then left as it was.
CUniqueFd Listen(uint16_t port, uint16_t* actual) {
    CUniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    if (!fd) return fd;
    // Lets a fixed port be bound again while connections of an earlier run still linger in the
    // system.
    int one = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 ||
        ::listen(fd.Get(), 1) < 0)
        return CUniqueFd();
    // With port 0 the system picks the port during bind, so the number the client needs can be
    // asked for only now.
    socklen_t len = sizeof addr;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&addr), &len);
    *actual = ntohs(addr.sin_port);
    return fd;
}

int Usage() {
    std::fprintf(stderr, "usage: link_demo [--port N]   (N = 0: a free port)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Line buffering makes each step appear at once even when the output goes to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            // Trailing characters such as in "80x" are refused. A number too large for long comes
            // back as LONG_MAX and fails the range test, so the later cast to 16 bits loses
            // nothing.
            if (!end || *end || port < 0 || port > 65535) return Usage();
        } else {
            return Usage();
        }
    }

    // The analyzer end: a listening socket on loopback.
    uint16_t actual = 0;
    CUniqueFd listenFd = Listen(static_cast<uint16_t>(port), &actual);
    if (!listenFd) {
        std::fprintf(stderr, "link_demo: cannot listen on 127.0.0.1:%ld: %s\n", port,
                     std::strerror(errno));
        return 1;
    }
    std::printf("analyzer     listening on 127.0.0.1:%u\n", static_cast<unsigned>(actual));

    // Each layer gets a pointer to the one below, so the order of these declarations matters:
    // destruction runs backwards and takes the monitor and the channels before the links, and the
    // links before the sockets.
    CDemoTcpPhysical analyzerPhys("analyzer"), desktopPhys("desktop");
    CCommDataLink analyzerLink(&analyzerPhys), desktopLink(&desktopPhys);
    std::vector<std::unique_ptr<AnalyzerChannel>> analyzer;
    std::vector<std::unique_ptr<DemoChannel>> desktop;
    for (int c = 0; c < 5; ++c) {
        analyzer.push_back(std::make_unique<AnalyzerChannel>(&analyzerLink, c));
        desktop.push_back(std::make_unique<DemoChannel>(&desktopLink, c, "desktop"));
    }
    DesktopMonitor monitor(&desktopLink);
    monitor.Register();

    // The desktop end connects (the connection completes once the analyzer accepts it).
    CUniqueFd clientFd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(actual);
    // This blocking connect returns although accept comes later in the same thread, because the
    // system completes the handshake into the backlog that Listen opened. It must therefore come
    // after Listen and may come before accept.
    if (!clientFd ||
        ::connect(clientFd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        std::fprintf(stderr, "link_demo: cannot connect: %s\n", std::strerror(errno));
        return 1;
    }
    CUniqueFd serverFd(::accept(listenFd.Get(), nullptr, nullptr));
    listenFd.Reset();
    if (!serverFd) {
        std::fprintf(stderr, "link_demo: accept failed: %s\n", std::strerror(errno));
        return 1;
    }
    // Both ends are attached before Init, so the request finds a connected peer.
    analyzerPhys.Attach(std::move(serverFd));
    std::printf("analyzer     accepted the desktop's connection\n");
    desktopPhys.Attach(std::move(clientFd));
    std::printf("desktop      connected to 127.0.0.1:%u, sending the init request\n",
                static_cast<unsigned>(actual));
    desktopLink.Init();

    struct Planned {
        int channel;
        unsigned char id;
        size_t size;
    };
    // The ids must stay at 155 or below for id + 100 to fit a byte. Message 18 has its own rule in
    // AnalyzerChannel::OnMessage and in the check at the end, and the three places have to agree.
    const Planned plan[] = {
        {0, 1, 12},    // start-up: a small greeting
        {2, 7, 0},     // manual: an empty request
        {2, 8, 1024},  // manual: exactly one packet
        {4, 3, 1025},  // script: one byte more than a packet
        {3, 5, 8128},  // operation: a start-analysis record
        {3, 18, 0},    // operation: ask for the analysis data (32,012 bytes back)
    };
    bool queued = false;
    CTimeTimer deadline;
    // Failure is the starting value, so each early way out of the loop reports it without further
    // code.
    int status = 1;
    for (;;) {
        // Waits for the handshake and then queues the whole plan once. A refused message leaves
        // the reply count short, and the time limit ends the loop.
        if (monitor.connected && !queued) {
            queued = true;
            for (const auto& p : plan) desktop[p.channel]->Queue(p.id, MakeBody(p.size, p.id));
        }
        size_t replies = 0;
        for (auto& c : desktop) replies += c->received.size();
        // Tested before the time limit, so an exchange that completes in the last round still
        // counts.
        if (queued && replies == std::size(plan)) {
            status = 0;
            break;
        }
        if (deadline.Elapsed().Msec() > 10000) {
            std::printf("link_demo: no complete exchange within 10 s\n");
            break;
        }
        // A closed end stops the loop at once; poll ignores negative descriptors and would only
        // idle until the time limit.
        if (analyzerPhys.Fd() < 0 || desktopPhys.Fd() < 0) break;

        pollfd fds[2] = {{analyzerPhys.Fd(), POLLIN, 0}, {desktopPhys.Fd(), POLLIN, 0}};
        // Writability is asked for only while bytes are queued. An idle socket is nearly always
        // writable, so asking for it each time would make poll return at once and the loop spin.
        if (analyzerPhys.WantsWrite()) fds[0].events |= POLLOUT;
        if (desktopPhys.WantsWrite()) fds[1].events |= POLLOUT;
        ::poll(fds, 2, 10);
        CDemoTcpPhysical* ends[2] = {&analyzerPhys, &desktopPhys};
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents & POLLOUT) ends[i]->OnWritable();
            // Hang-up and error are reported by poll unasked and go to the read path as well.
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ends[i]->OnReadable();
            // Runs without any socket event, since frames already read and waiting for a free
            // buffer cause no new one.
            ends[i]->DeliverBuffered();
        }
        // The 10 ms limit on poll brings control here even when both sockets are quiet, so the
        // timers keep being served.
        CTimeOneShot::Tick();
    }

    // Check every reply against what was sent.
    if (status == 0) {
        for (const auto& p : plan) {
            auto& got = desktop[p.channel]->received;
            bool ok = false;
            // Searches by id and content, so the replies of one channel may arrive in any order.
            for (auto it = got.begin(); it != got.end(); ++it) {
                const bool match =
                    (p.id == 18)
                        ? (it->first == 18 && it->second == MakeBody(32012, 18))
                        : (it->first == p.id + 100 && it->second == MakeBody(p.size, p.id));
                if (match) {
                    // A reply used once is removed, so it can't satisfy two entries of the plan.
                    // The loop must end here, as erasing invalidates the iterator.
                    got.erase(it);
                    ok = true;
                    break;
                }
            }
            if (!ok) {
                std::printf("link_demo: reply to message %u on channel %d is wrong\n",
                            static_cast<unsigned>(p.id), p.channel);
                status = 1;
            }
        }
    }
    std::printf(
        "link_demo: %zu messages exchanged in %u ms, %lu + %lu frames in %lu + %lu writes; %s\n",
        2 * std::size(plan), deadline.Elapsed().Msec(), desktopPhys.FramesSent(),
        analyzerPhys.FramesSent(), desktopPhys.Writes(), analyzerPhys.Writes(),
        status == 0 ? "every reply intact" : "FAILED");
    // Closed while the links and channels still exist, so that whatever the disconnection reports
    // reaches live objects.
    desktopPhys.Close("demo finished");
    analyzerPhys.Close("demo finished");
    return status;
}
