// The TCP physical layer against a fake controller on 127.0.0.1 that runs linklib's own TCP layer
// and data link (or, in raw mode, lets the test write the stream's bytes itself).
#include "desktop/instrument/physical_tcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "desktop/instrument/ipv4.h"
#include "test_support.h"

using namespace instrtest;

namespace {

struct Events : CCommPhysicalTCPNotify {
    int connected = 0;
    int disconnected = 0;
    std::vector<int> failed;
    void OnConnected(CCommPhysicalTCP*) override { ++connected; }
    void OnConnectFailed(CCommPhysicalTCP*, int reason) override { failed.push_back(reason); }
    void OnDisconnected(CCommPhysicalTCP*) override { ++disconnected; }
};

struct Monitor : CCommMonitor {
    using CCommMonitor::CCommMonitor;
    int up = 0;
    void LinkConnected() override { ++up; }
};

// Records the frames the layer delivers; can hold them to fill the receive ring.
struct FrameSink : CCommPhysicalEvH {
    explicit FrameSink(CCommPhysical* p) : CCommPhysicalEvH(p) { Register(); }
    std::vector<Bytes> frames;
    bool hold = false;
    int held = 0;
    int connects = 0;
    int sent = 0;
    void DataSent() override { ++sent; }
    void DataAvailable() override {
        if (hold) {
            ++held;
            return;
        }
        Take();
    }
    void Take() {
        frames.emplace_back(m_pPhysical->GetPacketBuff(),
                            m_pPhysical->GetPacketBuff() + m_pPhysical->GetPacketSize());
        m_pPhysical->FreePacket();
    }
    void Release() {
        hold = false;
        while (held > 0) {
            --held;
            Take();
        }
    }
    void Connected() override { ++connects; }
    void Disconnected() override {}
};

Bytes Frame(const Bytes& packet) {
    Bytes f;
    const unsigned n = static_cast<unsigned>(packet.size()) + 2;
    f.push_back(static_cast<char>(n & 0xFF));
    f.push_back(static_cast<char>(n >> 8));
    f.insert(f.end(), packet.begin(), packet.end());
    return f;
}

Bytes Pattern(size_t n, unsigned seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return b;
}

class TcpLayerTest : public ::testing::Test {
protected:
    explicit TcpLayerTest(bool raw = false) : controller(raw) {
        CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", controller.UdpPort()});
    }
    ~TcpLayerTest() override { CCommPhysicalTCP::SetDiscoveryTarget({}); }

    void Address(CCommPhysicalTCP& layer, const std::string& addr = "127.0.0.1") {
        layer.SetInstAddr("65", "DEMO123", addr, controller.TcpPort(), "");
    }
    // Discovery, then the 3 s wait, then the connect.
    void ConnectLayer(CCommPhysicalTCP& layer, Events& events) {
        Address(layer);
        const size_t before = controller.datagrams.size();
        const int connectedBefore = events.connected;
        layer.Discover();
        ASSERT_TRUE(WaitFor([&] { return controller.datagrams.size() > before; }));
        clock.Advance(3000);
        ASSERT_TRUE(
            WaitFor([&] { return events.connected > connectedBefore && controller.HasClient(); }));
    }

    // The data link's init asks the layer for a new connection: the link comes up on the
    // connection made after it, when the init request goes again.
    void InitLink(CCommDataLink& link, CCommPhysicalTCP& layer, Events& events, Monitor& monitor) {
        const int connects = events.connected;
        link.Init();
        EXPECT_EQ(layer.GetState(), CCommPhysicalTCP::eReconnect);
        clock.Advance(3000);
        ASSERT_TRUE(WaitFor([&] { return layer.GetState() == CCommPhysicalTCP::eDiscovering; }));
        clock.Advance(3000);
        ASSERT_TRUE(WaitFor([&] { return events.connected == connects + 1; }));
        for (int i = 0; i < 5 && monitor.up == 0; ++i) {
            clock.Advance(1000);
            WaitFor([&] { return monitor.up > 0; }, 200);
        }
        ASSERT_EQ(monitor.up, 1);
    }

    LinkClock clock;
    FakeController controller;
};

class RawTcpLayerTest : public TcpLayerTest {
protected:
    RawTcpLayerTest() : TcpLayerTest(true) {}
    void ConnectRaw(CCommPhysicalTCP& layer, Events& events) {
        Address(layer);
        layer.Discover();
        ASSERT_TRUE(WaitFor([&] { return !controller.datagrams.empty(); }));
        clock.Advance(3000);
        ASSERT_TRUE(WaitFor([&] { return events.connected == 1 && controller.accepted == 1; }));
    }
};

// A peer that accepts the layer's connection and reads only when the test says so. A few MB
// (more than loopback's send buffer takes) make the layer's writes come back short.
class SilentPeer {
public:
    SilentPeer() {
        m_iListen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_iListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_iListen, 1);
        socklen_t len = sizeof addr;
        ::getsockname(m_iListen, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~SilentPeer() {
        if (fd >= 0) ::close(fd);
        ::close(m_iListen);
    }
    bool Accept() {
        return WaitFor([&] { return (fd = ::accept(m_iListen, nullptr, nullptr)) >= 0; });
    }
    // Reads what has arrived, letting the layer write more in between, until `size` bytes are in
    // or nothing has come for a while.
    void ReadUpTo(size_t size) {
        std::vector<char> chunk(256 * 1024);
        for (int idle = 0; received.size() < size && idle < 300;) {
            const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (n > 0) {
                received.insert(received.end(), chunk.data(), chunk.data() + n);
                idle = 0;
            } else {
                Settle(1);
                ++idle;
            }
        }
    }
    uint16_t port = 0;
    int fd = -1;
    Bytes received;

private:
    int m_iListen = -1;
};

// Splits a stream into its frames' packets; false when it does not end on a frame boundary.
bool SplitFrames(const Bytes& stream, std::vector<Bytes>* packets) {
    size_t at = 0;
    while (stream.size() - at >= 2) {
        const size_t n = static_cast<unsigned char>(stream[at]) |
                         (static_cast<unsigned char>(stream[at + 1]) << 8);
        if (n < 2 || stream.size() - at < n) return false;
        packets->emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at + 2),
                              stream.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return at == stream.size();
}

}  // namespace

TEST(Ipv4Test, OnlyStrictDottedQuadsParse) {
    struct Case {
        const char* text;
        bool ok;
        qvx::Ipv4Bytes bytes;
    };
    const Case cases[] = {
        {"192.168.1.77", true, {192, 168, 1, 77}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"256.1.1.1", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1..3.4", false, {}},
        {" 1.2.3.4", false, {}},
        {"1.2.3.4 ", false, {}},
        {"-1.2.3.4", false, {}},
        {"1.2.3.0004", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        qvx::Ipv4Bytes out{9, 9, 9, 9};
        EXPECT_EQ(qvx::ParseIpv4(c.text, out), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(out, c.bytes) << c.text;
        else
            EXPECT_EQ(out, (qvx::Ipv4Bytes{9, 9, 9, 9}))
                << c.text << " must leave the output alone";
    }
    EXPECT_EQ(qvx::FormatIpv4({10, 0, 255, 1}), "10.0.255.1");
}

TEST_F(TcpLayerTest, DiscoveryConnectAndMessagesBothWays) {
    Events events;
    CCommPhysicalTCP layer(&events);
    CCommDataLink link(&layer);
    RecordingChannel ch1(&link, 1), ch3(&link, 3);
    Monitor monitor(&link);
    monitor.Register();

    ConnectLayer(layer, events);
    ASSERT_EQ(controller.datagrams.size(), 1u);
    const Bytes expected = {'6', '5', 0, 0, 'D', 'E', 'M', 'O', 127, 0, 0, 1};
    EXPECT_EQ(controller.datagrams[0], expected) << "model and serial cut or padded to four bytes";
    EXPECT_EQ(layer.GetState(), CCommPhysicalTCP::eConnected);

    InitLink(link, layer, events, monitor);

    ASSERT_TRUE(ch1.Queue(0, {}));
    ASSERT_TRUE(WaitFor([&] { return !controller.Channel(1).received.empty(); }));
    EXPECT_EQ(controller.Channel(1).received.front().first, 0);

    // A long reply crosses as many packets and arrives whole.
    const Bytes big = Pattern(32012, 7);
    ASSERT_TRUE(controller.Channel(3).Queue(103, big));
    ASSERT_TRUE(WaitFor([&] { return !ch3.received.empty(); }));
    EXPECT_EQ(ch3.received.front().first, 103);
    EXPECT_EQ(ch3.received.front().second, big);
}

TEST_F(TcpLayerTest, ALongMessageLeavesInOneBatch) {
    Events events;
    CCommPhysicalTCP layer(&events);
    CCommDataLink link(&layer);
    RecordingChannel ch3(&link, 3);
    Monitor monitor(&link);
    monitor.Register();
    ConnectLayer(layer, events);
    InitLink(link, layer, events, monitor);
    Settle(20);

    const unsigned long writesBefore = layer.WritesIssued();
    const Bytes big = Pattern(32012, 3);
    ASSERT_TRUE(ch3.Queue(5, big));
    ASSERT_TRUE(WaitFor([&] { return !controller.Channel(3).received.empty(); }));
    EXPECT_EQ(controller.Channel(3).received.front().second, big);
    // 32 packets, not 32 writes.
    EXPECT_LE(layer.WritesIssued() - writesBefore, 2u);
}

TEST_F(TcpLayerTest, UnusableAddressFailsAtOnceWithoutDatagram) {
    for (const char* address : {"0.0.0.0", "256.1.1.1", "1.2.3", "", "1.2.3.4.5", "1.2.3.x"}) {
        Events events;
        CCommPhysicalTCP layer(&events);
        Address(layer, address);
        layer.Discover();
        EXPECT_EQ(events.failed, std::vector<int>{CCommPhysicalTCP::kReasonBadAddress}) << address;
        EXPECT_FALSE(CTimeOneShot::AnyRunning()) << address;
    }
    Settle(30);
    EXPECT_TRUE(controller.datagrams.empty());
}

TEST_F(TcpLayerTest, RefusedConnectIsAFailureNeverAConnection) {
    Events events;
    CCommPhysicalTCP layer(&events);
    FrameSink sink(&layer);
    controller.StopListening();
    Address(layer);
    layer.Discover();
    ASSERT_TRUE(WaitFor([&] { return !controller.datagrams.empty(); }));
    clock.Advance(3000);
    ASSERT_TRUE(WaitFor([&] { return !events.failed.empty(); }));
    EXPECT_EQ(events.failed, std::vector<int>{CCommPhysicalTCP::kReasonFailed});
    EXPECT_EQ(events.connected, 0);
    EXPECT_EQ(sink.connects, 0) << "the data link must not hear of a connection";
    EXPECT_NE(layer.GetState(), CCommPhysicalTCP::eConnected);
}

TEST_F(TcpLayerTest, PeerCloseLeadsToDiscoveryAndANewConnection) {
    Events events;
    CCommPhysicalTCP layer(&events);
    CCommDataLink link(&layer);
    RecordingChannel ch1(&link, 1);
    ConnectLayer(layer, events);
    const int resetsBefore = ch1.resets;

    controller.DropClient();
    ASSERT_TRUE(WaitFor([&] { return events.disconnected == 1; }));
    EXPECT_GT(ch1.resets, resetsBefore) << "the data link resets its channels";
    EXPECT_EQ(layer.GetState(), CCommPhysicalTCP::eDiscovering);
    ASSERT_TRUE(WaitFor([&] { return controller.datagrams.size() == 2; }));

    clock.Advance(3000);
    ASSERT_TRUE(WaitFor([&] { return events.connected == 2 && controller.accepted == 2; }));
}

TEST_F(TcpLayerTest, NoConnectionWithinTenSecondsStartsOver) {
    Events events;
    CCommPhysicalTCP layer(&events);
    Address(layer);
    layer.Discover();
    ASSERT_TRUE(WaitFor([&] { return controller.datagrams.size() == 1; }));
    clock.Advance(3000);
    // The connect is under way (or done); with the event loop not run, the socket never reports.
    ASSERT_EQ(layer.GetState(), CCommPhysicalTCP::eConnecting);
    clock.Advance(10000);
    EXPECT_EQ(layer.GetState(), CCommPhysicalTCP::eDiscovering);
    ASSERT_TRUE(WaitFor([&] { return controller.datagrams.size() == 2; }));
}

TEST_F(TcpLayerTest, FreshLayerDebugStatus) {
    Events events;
    CCommPhysicalTCP layer(&events);
    std::string text;
    layer.FillDebugStatus(text);
    EXPECT_EQ(text,
              "m_eState = 0\r\nm_uiStart = 0\r\nm_uiSize = 0\r\nm_uiSendDataSize = 0\r\n"
              "dm_iSendError = 0\r\ndm_iRecvError = 0\r\n");
}

TEST_F(RawTcpLayerTest, FramesCarryTheirLengthAndSplitLengthBytesJoin) {
    Events events;
    CCommPhysicalTCP layer(&events);
    FrameSink sink(&layer);
    ConnectRaw(layer, events);

    const char header[4] = {1, 2, 3, 4};
    const char body[3] = {'a', 'b', 'c'};
    layer.Send(header, 4, nullptr, 0, body, 3);
    ASSERT_TRUE(WaitFor([&] { return controller.rawReceived.size() >= 9; }));
    EXPECT_EQ(controller.rawReceived, (Bytes{9, 0, 1, 2, 3, 4, 'a', 'b', 'c'}));

    controller.WriteRaw({6});
    Settle(20);
    controller.WriteRaw({0, 'w', 'x'});
    Settle(20);
    controller.WriteRaw({'y', 'z', 2, 0});  // and an empty frame behind it
    ASSERT_TRUE(WaitFor([&] { return sink.frames.size() == 2; }));
    EXPECT_EQ(sink.frames[0], (Bytes{'w', 'x', 'y', 'z'}));
    EXPECT_TRUE(sink.frames[1].empty());
}

TEST_F(RawTcpLayerTest, FrameLengthOutOfRangeDropsTheConnectionAndRediscovers) {
    for (unsigned bad : {0u, 1u, 1039u, 65535u}) {
        FakeController peer(true);
        CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", peer.UdpPort()});
        Events events;
        CCommPhysicalTCP layer(&events);
        FrameSink sink(&layer);
        layer.SetInstAddr("65", "DEMO", "127.0.0.1", peer.TcpPort(), "");
        layer.Discover();
        ASSERT_TRUE(WaitFor([&] { return peer.datagrams.size() == 1; }));
        clock.Advance(3000);
        ASSERT_TRUE(WaitFor([&] { return events.connected == 1 && peer.accepted == 1; }));

        Bytes stream = {static_cast<char>(bad & 0xFF), static_cast<char>(bad >> 8)};
        stream.resize(1100, 'q');
        peer.WriteRaw(stream);
        ASSERT_TRUE(WaitFor([&] { return events.disconnected == 1; })) << bad;
        EXPECT_TRUE(sink.frames.empty()) << bad;
        EXPECT_EQ(layer.FramesDropped(), 1u) << bad;
        ASSERT_TRUE(WaitFor([&] { return peer.datagrams.size() == 2; })) << bad;
    }
    // The largest frame the receive buffer holds passes.
    CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", controller.UdpPort()});
    Events events;
    CCommPhysicalTCP layer(&events);
    FrameSink sink(&layer);
    ConnectRaw(layer, events);
    controller.WriteRaw(Frame(Pattern(1036, 1)));
    ASSERT_TRUE(WaitFor([&] { return sink.frames.size() == 1; }));
    EXPECT_EQ(sink.frames[0], Pattern(1036, 1));
}

TEST_F(RawTcpLayerTest, FramesWaitForAFreeReceiveBuffer) {
    Events events;
    CCommPhysicalTCP layer(&events);
    FrameSink sink(&layer);
    ConnectRaw(layer, events);
    sink.hold = true;
    Bytes stream;
    for (unsigned i = 0; i < 10; ++i) {
        const Bytes f = Frame(Pattern(5, i));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    controller.WriteRaw(stream);
    ASSERT_TRUE(WaitFor([&] { return sink.held == 8; }));
    Settle(30);
    EXPECT_EQ(sink.held, 8) << "eight receive buffers: the rest waits";
    sink.Release();
    ASSERT_TRUE(WaitFor([&] { return sink.frames.size() == 10; }));
    for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(sink.frames[i], Pattern(5, i));
    EXPECT_EQ(events.disconnected, 0);
}

TEST_F(RawTcpLayerTest, SendWhileNotConnectedIsDropped) {
    Events events;
    CCommPhysicalTCP layer(&events);
    const char header[4] = {1, 2, 3, 4};
    layer.Send(header, 4, nullptr, 0, nullptr, 0);
    ConnectRaw(layer, events);
    Settle(30);
    EXPECT_TRUE(controller.rawReceived.empty());
}

// More than the socket takes at once: the writes come back short and the rest follows when the
// peer reads, every frame whole and in order. Past the high-water mark the frame just taken is
// reported sent only once the socket has drained.
TEST_F(TcpLayerTest, ShortWritesKeepFramesWholeAndHoldTheSentReport) {
    SilentPeer peer;
    Events events;
    CCommPhysicalTCP layer(&events);
    FrameSink sink(&layer);
    layer.SetInstAddr("65", "DEMO", "127.0.0.1", peer.port, "");
    layer.Discover();
    ASSERT_TRUE(WaitFor([&] { return controller.datagrams.size() == 1; }));
    clock.Advance(3000);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitFor([&] { return events.connected == 1; }));

    constexpr int kFrames = 5000;
    std::vector<Bytes> packets;
    for (int i = 0; i < kFrames; ++i) {
        packets.push_back(Pattern(CCommPhysical::kMaxSendFrame, static_cast<unsigned>(i)));
        layer.Send(packets.back().data(), 4, packets.back().data() + 4, 30,
                   packets.back().data() + 34, static_cast<int>(packets.back().size()) - 34);
    }
    const int reportedAtOnce = sink.sent;
    EXPECT_LT(reportedAtOnce, kFrames) << "the high-water mark holds the data link back";
    Settle(30);
    EXPECT_EQ(sink.sent, reportedAtOnce) << "nothing more reported while the peer does not read";

    const size_t total = kFrames * (CCommPhysical::kMaxSendFrame + 2);
    peer.ReadUpTo(total);
    std::vector<Bytes> got;
    ASSERT_TRUE(SplitFrames(peer.received, &got));
    EXPECT_EQ(got, packets);
    EXPECT_GT(layer.WritesIssued(), 1u) << "the socket took the batch in several writes";
    EXPECT_EQ(sink.sent, reportedAtOnce + 1) << "the held report, once drained";
    EXPECT_EQ(events.disconnected, 0);
}

// The data link takes back only the frame it has not heard is sent: frames reported sent were
// retired by it and go out whole and in order (dropping one would put the peer out of sequence
// for good), and later frames follow on a frame boundary.
TEST_F(TcpLayerTest, ResetSendTakesBackOnlyTheFrameNotReportedSent) {
    SilentPeer peer;
    Events events;
    CCommPhysicalTCP layer(&events);
    FrameSink sink(&layer);
    layer.SetInstAddr("65", "DEMO", "127.0.0.1", peer.port, "");
    layer.Discover();
    ASSERT_TRUE(WaitFor([&] { return controller.datagrams.size() == 1; }));
    clock.Advance(3000);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitFor([&] { return events.connected == 1; }));

    // Frames handed over one at a time, as the data link does, each after the last one's report,
    // until the socket is full and the layer holds a report back.
    std::vector<Bytes> packets;
    for (int i = 0; i < 20000; ++i) {
        packets.push_back(Pattern(1001, static_cast<unsigned>(i)));
        layer.Send(packets.back().data(), static_cast<int>(packets.back().size()), nullptr, 0,
                   nullptr, 0);
        if (sink.sent == static_cast<int>(packets.size())) continue;
        Settle(2);  // the queue goes to the socket; the report comes while the socket takes it
        if (sink.sent < static_cast<int>(packets.size())) break;
    }
    Settle(30);
    ASSERT_EQ(sink.sent + 1, static_cast<int>(packets.size())) << "one report held back";
    layer.ResetSend();
    layer.ResetSend();  // nothing held any more: nothing more goes
    packets.pop_back();
    const Bytes last = Pattern(77, 999);
    layer.Send(last.data(), static_cast<int>(last.size()), nullptr, 0, nullptr, 0);
    packets.push_back(last);
    peer.ReadUpTo(packets.size() * 1003 + 79);

    std::vector<Bytes> got;
    ASSERT_TRUE(SplitFrames(peer.received, &got));
    ASSERT_EQ(got.size(), packets.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(got[i] == packets[i]) << "frame " << i;
}

// With every receive buffer taken the layer stops reading: more than one read's worth waits in
// the socket and arrives whole, in order, once the buffers are freed.
TEST_F(RawTcpLayerTest, AStreamLongerThanOneReadWaitsInTheSocketForReceiveBuffers) {
    Events events;
    CCommPhysicalTCP layer(&events);
    FrameSink sink(&layer);
    ConnectRaw(layer, events);
    sink.hold = true;
    Bytes stream;
    constexpr unsigned kCount = 70;  // 70 x 1,038 bytes: more than one 64 KB read
    for (unsigned i = 0; i < kCount; ++i) {
        const Bytes f = Frame(Pattern(1036, i));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    controller.WriteRaw(stream);
    ASSERT_TRUE(WaitFor([&] { return sink.held == 8; }));
    Settle(30);
    EXPECT_EQ(sink.held, 8);
    sink.Release();
    ASSERT_TRUE(WaitFor([&] { return sink.frames.size() == kCount; }));
    for (unsigned i = 0; i < kCount; ++i) EXPECT_EQ(sink.frames[i], Pattern(1036, i)) << i;
    EXPECT_EQ(events.disconnected, 0);
}

// Frames the data link has not freed yet keep their bytes when the next read comes in.
TEST_F(RawTcpLayerTest, HeldFramesKeepTheirBytesAcrossTheNextRead) {
    Events events;
    CCommPhysicalTCP layer(&events);
    FrameSink sink(&layer);
    ConnectRaw(layer, events);
    sink.hold = true;
    for (unsigned round = 0; round < 2; ++round) {
        Bytes stream;
        for (unsigned i = 0; i < 2; ++i) {
            const Bytes f = Frame(Pattern(300, round * 2 + i));
            stream.insert(stream.end(), f.begin(), f.end());
        }
        controller.WriteRaw(stream);
        ASSERT_TRUE(WaitFor([&] { return sink.held == static_cast<int>(2 * round + 2); }));
    }
    sink.Release();
    ASSERT_EQ(sink.frames.size(), 4u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(sink.frames[i], Pattern(300, i)) << i;
}
