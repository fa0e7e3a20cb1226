// The controller's TCP physical layer against plain sockets on loopback: framing, the bounds of
// the frame length, what a lost client leaves, batched writes, the discovery datagrams, and a
// layer kept to loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controller/comtcpm.h"
#include "platform/board/unique_fd.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stands for the data link: keeps every frame handed up and frees its slot at once.
class CFrameSink : public CCommPhysicalEvH {
public:
    explicit CFrameSink(CCommPhysical* p) : CCommPhysicalEvH(p) { Register(); }
    std::vector<Bytes> frames;
    int sent = 0;
    bool holdFrames = false;
    void DataSent() override { ++sent; }
    void DataAvailable() override {
        if (holdFrames) return;
        const char* b = m_pPhysical->GetPacketBuff();
        frames.emplace_back(b, b + m_pPhysical->GetPacketSize());
        m_pPhysical->FreePacket();
    }
    void Connected() override {}
    void Disconnected() override {}
};

class LinkTcp : public ::testing::Test {
protected:
    LinkTcp() : tcp(0, 0), sink(&tcp) {
        tcp.SetClientLostHandler([this]() { ++lost; });
        tcp.SetBroadcastHandler(
            [this](const CCommTCPBase::SInstrumentIPAddr& d) { datagrams.push_back(d); });
    }

    qvx::board::CUniqueFd Connect() {
        qvx::board::CUniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(tcp.TcpPort());
        EXPECT_EQ(connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        int one = 1;
        setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return fd;
    }

    // Runs the layer's select step until `done` holds (a bound of real time, never reached when
    // all is well).
    bool Pump(const std::function<bool()>& done, int passes = 500) {
        for (int i = 0; i < passes; ++i) {
            if (done()) return true;
            fd_set r, w, e;
            FD_ZERO(&r);
            FD_ZERO(&w);
            FD_ZERO(&e);
            tcp.InitFDSet(&r, &w, &e);
            timeval tv{0, 10000};
            if (select(tcp.MaxFD(-1) + 1, &r, &w, &e, &tv) > 0) tcp.CheckFDActivity(&r, &w, &e);
        }
        return done();
    }

    static void Write(int fd, const Bytes& b) {
        ASSERT_EQ(write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    }

    static Bytes Frame(const Bytes& content) {
        Bytes f = {static_cast<uint8_t>((content.size() + 2) & 0xFF),
                   static_cast<uint8_t>((content.size() + 2) >> 8)};
        f.insert(f.end(), content.begin(), content.end());
        return f;
    }

    // Whether the server has closed the client's connection.
    static bool ClosedByPeer(int fd) {
        char c;
        return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    }

    CCommPhysicalTCP tcp;
    CFrameSink sink;
    int lost = 0;
    std::vector<CCommTCPBase::SInstrumentIPAddr> datagrams;
};

TEST_F(LinkTcp, FramesArriveWholeHoweverTheStreamIsCut) {
    qvx::board::CUniqueFd c = Connect();
    ASSERT_TRUE(Pump([&] { return tcp.IsConnected(); }));
    Bytes a = Frame({1, 2, 3, 4, 5});
    // The length word split over two writes, then the body in single bytes.
    Write(c.get(), {a[0]});
    ASSERT_TRUE(Pump([&] { return false; }, 3) || true);
    Write(c.get(), {a[1]});
    for (size_t i = 2; i < a.size(); ++i) {
        Pump([&] { return false; }, 2);
        Write(c.get(), {a[i]});
    }
    // An empty frame and a frame of the largest size, sent in one write.
    Bytes big(CCommPhysical::kRecieveBuffSize, 0x5A);
    Bytes both = Frame({});
    Bytes f2 = Frame(big);
    both.insert(both.end(), f2.begin(), f2.end());
    Write(c.get(), both);
    ASSERT_TRUE(Pump([&] { return sink.frames.size() == 3; }));
    EXPECT_EQ(sink.frames[0], Bytes({1, 2, 3, 4, 5}));
    EXPECT_TRUE(sink.frames[1].empty());
    EXPECT_EQ(sink.frames[2], big);
    EXPECT_EQ(lost, 0);
}

TEST_F(LinkTcp, FrameLengthOutsideTheSoundRangeDropsTheClient) {
    for (unsigned length : {0u, 1u, CCommPhysicalTCP::kMaxFrameLength + 1, 0xFFFFu}) {
        SCOPED_TRACE(length);
        const int before = lost;
        qvx::board::CUniqueFd c = Connect();
        ASSERT_TRUE(Pump([&] { return tcp.IsConnected(); }));
        Write(c.get(),
              {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8), 9, 9, 9});
        ASSERT_TRUE(Pump([&] { return !tcp.IsConnected(); }));
        EXPECT_EQ(lost, before + 1);
        EXPECT_TRUE(Pump([&] { return ClosedByPeer(c.get()); }));
    }
    EXPECT_EQ(tcp.BadFrameLengths(), 4u);
    EXPECT_TRUE(sink.frames.empty());
}

TEST_F(LinkTcp, AClientLostMidFrameLeavesNothingForTheNext) {
    {
        qvx::board::CUniqueFd c = Connect();
        ASSERT_TRUE(Pump([&] { return tcp.IsConnected(); }));
        Bytes f = Frame(Bytes(100, 7));
        f.resize(40);  // the frame stops in its middle
        Write(c.get(), f);
        Pump([&] { return false; }, 3);
    }
    ASSERT_TRUE(Pump([&] { return !tcp.IsConnected(); }));
    EXPECT_EQ(lost, 1);
    qvx::board::CUniqueFd c2 = Connect();
    ASSERT_TRUE(Pump([&] { return tcp.IsConnected(); }));
    Write(c2.get(), Frame({0xAB, 0xCD}));
    ASSERT_TRUE(Pump([&] { return sink.frames.size() == 1; }));
    EXPECT_EQ(sink.frames[0], Bytes({0xAB, 0xCD}));
}

// A second desktop program is told at once who holds the analyzer (the held client's address)
// and let go, its frames unread; the analyzer is its once the first program has gone.
TEST_F(LinkTcp, ASecondClientIsToldWhoHoldsTheAnalyzerAndTakesItOnceTheFirstHasGone) {
    qvx::board::CUniqueFd first = Connect();
    ASSERT_TRUE(Pump([&] { return tcp.IsConnected(); }));
    EXPECT_EQ(tcp.ClientAddress(), "127.0.0.1");
    qvx::board::CUniqueFd second = Connect();
    Write(second.get(), Frame({2}));  // its start-up, sent before it reads
    ASSERT_TRUE(Pump([&] { return tcp.ClientsTurnedAway() == 1; }));
    // Everything it gets up to the close: the notice whole, nothing of the first client's link.
    Bytes got;
    ASSERT_TRUE(Pump([&] {
        uint8_t buf[256];
        const ssize_t n = recv(second.get(), buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.insert(got.end(), buf, buf + n);
        return n == 0;
    })) << "the turned-away connection was not closed";
    const Bytes expected = {0, 0,   'Q', 'V', 'X', 'H', 'E', 'L', 'D', 0,  9,
                            0, '1', '2', '7', '.', '0', '.', '0', '.', '1'};
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(sink.frames.empty()) << "a turned-away client's frame reached the data link";
    EXPECT_TRUE(tcp.IsConnected());
    first.reset();
    ASSERT_TRUE(Pump([&] { return !tcp.IsConnected(); }));
    qvx::board::CUniqueFd third = Connect();
    Write(third.get(), Frame({3}));
    ASSERT_TRUE(Pump([&] { return sink.frames.size() == 1; }));
    EXPECT_EQ(sink.frames[0], Bytes({3}));
}

// A desktop program that reconnects closes its connection and connects again at once: the
// analyzer sees both before its next pass, and the new connection is its client, not turned away.
TEST_F(LinkTcp, AClientThatReconnectsAtOnceIsTakenNotTurnedAway) {
    qvx::board::CUniqueFd first = Connect();
    ASSERT_TRUE(Pump([&] { return tcp.IsConnected(); }));
    first.reset();
    qvx::board::CUniqueFd again = Connect();
    Write(again.get(), Frame({4}));
    ASSERT_TRUE(Pump([&] { return sink.frames.size() == 1; }));
    EXPECT_EQ(sink.frames[0], Bytes({4}));
    EXPECT_EQ(tcp.ClientsTurnedAway(), 0u);
}

TEST_F(LinkTcp, QueuedFramesGoOutTogetherAtTheFlush) {
    qvx::board::CUniqueFd c = Connect();
    ASSERT_TRUE(Pump([&] { return tcp.IsConnected(); }));
    const char head[4] = {1, 2, 3, 4};
    std::string body(1000, 'x');
    for (int i = 0; i < 3; ++i) tcp.Send(head, 4, body.data(), 1000, nullptr, 0);
    // Each frame is reported out at once (it is copied), but nothing is written yet.
    EXPECT_EQ(sink.sent, 3);
    char probe;
    EXPECT_LT(recv(c.get(), &probe, 1, MSG_DONTWAIT | MSG_PEEK), 0);
    tcp.Flush();
    std::vector<uint8_t> got(3 * 1006);
    size_t have = 0;
    while (have < got.size()) {
        ssize_t n = recv(c.get(), got.data() + have, got.size() - have, 0);
        ASSERT_GT(n, 0);
        have += static_cast<size_t>(n);
    }
    for (int i = 0; i < 3; ++i) {
        const uint8_t* f = got.data() + i * 1006;
        EXPECT_EQ(f[0] | (f[1] << 8), 1006);
        EXPECT_EQ(std::memcmp(f + 2, head, 4), 0);
        EXPECT_EQ(f[6], 'x');
    }
}

TEST_F(LinkTcp, ALongQueueHoldsTheDataLinkBackUntilTheSocketCatchesUp) {
    qvx::board::CUniqueFd c = Connect();
    ASSERT_TRUE(Pump([&] { return tcp.IsConnected(); }));
    std::string body(1030, 'y');
    int frames = 0;
    while (sink.sent == frames && frames < 200) {
        tcp.Send(body.data(), 1030, nullptr, 0, nullptr, 0);
        ++frames;
    }
    // The frame that passed the high-water mark waits for its report.
    EXPECT_EQ(sink.sent, frames - 1);
    EXPECT_GE(tcp.BytesQueued(), CCommPhysicalTCP::kSendHighWater);
    std::vector<char> drain(1 << 20);
    ASSERT_TRUE(Pump([&] {
        recv(c.get(), drain.data(), drain.size(), MSG_DONTWAIT);
        return sink.sent == frames;
    }));
}

TEST_F(LinkTcp, OnlyDatagramsOfTwelveBytesAreHandedOn) {
    qvx::board::CUniqueFd u(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(tcp.UdpPort());
    auto send = [&](size_t n) {
        std::vector<uint8_t> d(n, 0);
        if (n >= 12) {
            std::memcpy(d.data(), "6573", 4);
            std::memcpy(d.data() + 4, "1234", 4);
            d[8] = 10, d[9] = 1, d[10] = 2, d[11] = 3;
        }
        sendto(u.get(), d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    };
    for (size_t n : {0, 1, 11, 13, 40, 12}) send(n);
    ASSERT_TRUE(Pump([&] { return datagrams.size() == 1 && tcp.DatagramsIgnored() == 5; }));
    EXPECT_EQ(datagrams[0].Model(), "6573");
    EXPECT_EQ(datagrams[0].Serial(), "1234");
    EXPECT_EQ(datagrams[0].AddressText(), "10.1.2.3");
}

// A layer told to listen on loopback takes connections there and none on the machine's other
// addresses.
TEST(LinkTcpListen, ALayerOnLoopbackIsNotReachedFromAnotherAddress) {
    CCommPhysicalTCP tcp(0, 0, INADDR_LOOPBACK);
    ASSERT_NE(tcp.TcpPort(), 0);
    ASSERT_NE(tcp.UdpPort(), 0);
    auto connects = [&](uint32_t address) {
        qvx::board::CUniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(address);
        a.sin_port = htons(tcp.TcpPort());
        return connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    };
    EXPECT_TRUE(connects(INADDR_LOOPBACK));
    uint32_t other = 0;
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (ifaddrs* i = list; i && other == 0; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        const uint32_t a = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        if ((a >> 24) != 127) other = a;
    }
    freeifaddrs(list);
    if (other == 0) GTEST_SKIP() << "this machine has no address but loopback";
    EXPECT_FALSE(connects(other));
}

}  // namespace
