// The controller's link end driven by a desktop-side peer (linklib over TCP), with qvx_app and the
// simulated analyzer as real processes: the start-up exchange, the init, manual and operation
// requests with their reply sizes, clients that misbehave, and a flood of discovery datagrams.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analyzer_run.h"
#include "controller_data_file.h"
#include "link_peer.h"

namespace e2e {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class LinkRun : public AnalyzerRun {
protected:
    void StartBoth(const std::string& scenario = "") {
        ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
        tcpPort = PickPort(SOCK_STREAM);
        udpPort = PickPort(SOCK_DGRAM);
        ASSERT_NO_FATAL_FAILURE(StartController(
            {"--tcp-port", std::to_string(tcpPort), "--udp-port", std::to_string(udpPort)}));
    }
    // Connects the peer and waits until slot 0's module is known (init reply ready word 1).
    void ConnectAndWaitReady() {
        ASSERT_TRUE(peer.Connect(tcpPort)) << "no link to the controller";
        bool ready = WaitFor([&] {
            auto r = peer.Request(1, 0, {}, 100, 2000);
            return r && r->size() == 100 && U32(*r, 0) == 1;
        });
        ASSERT_TRUE(ready) << SimulatorLog();
    }
    int RawClient() {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(tcpPort);
        for (int i = 0; i < 400; ++i) {
            if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
            usleep(50000);
        }
        close(fd);
        return -1;
    }
    void SendDatagram(const Bytes& d) {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(udpPort);
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
        close(fd);
    }

    uint16_t tcpPort = 0;
    uint16_t udpPort = 0;
    CLinkPeer peer;
};

TEST_F(LinkRun, StartupExchangeReportsTheControllerAndKeepsTheFirstSessionId) {
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    ASSERT_NO_FATAL_FAILURE(ConnectAndWaitReady());

    auto q = peer.Request(0, 4, {}, 14);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->size(), 84u);
    EXPECT_EQ(U32(*q, 0), 1u);  // initialisation done
    EXPECT_EQ(U32(*q, 4), 1u);  // downloads refused
    EXPECT_EQ(Text(*q, 44, 32), "6573 V5.03 Nov  8 2019");

    auto s1 = peer.Request(0, 17, U32Bytes(5), 18);
    auto s2 = peer.Request(0, 17, U32Bytes(9), 18);
    ASSERT_TRUE(s1 && s2);
    EXPECT_EQ(U32(*s1, 0), 5u);
    EXPECT_EQ(U32(*s2, 0), 5u);

    auto d = peer.Request(0, 6, {1, 0, 0, 1, 0}, 9);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, Bytes({1}));  // refused
    // Nothing answers IP data or clear errors; the link goes on.
    peer.Post(0, 10, Bytes(8, 0));
    peer.Post(0, 13, {});
    auto again = peer.Request(0, 4, {}, 14);
    ASSERT_TRUE(again);
    for (const auto& m : peer.Channel(0).received) EXPECT_NE(m.id, 7) << "download chunk asked";
}

TEST_F(LinkRun, EveryRequestIsAnsweredWithItsRecordSize) {
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    ASSERT_NO_FATAL_FAILURE(ConnectAndWaitReady());

    struct SCase {
        int channel;
        uint8_t id;
        Bytes payload;
        uint8_t reply;
        size_t size;
    };
    const SCase cases[] = {
        {1, 0, {}, 100, 100},  {1, 2, {}, 101, 192},    {2, 0, {}, 100, 116}, {3, 0, {}, 100, 100},
        {3, 17, {}, 102, 168}, {3, 18, {}, 103, 32012}, {3, 19, {}, 104, 8},  {3, 20, {}, 105, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + "/" + std::to_string(c.id));
        auto r = peer.Request(c.channel, c.id, c.payload, c.reply);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->size(), c.size);
    }
    // Idle, acknowledged: status 0 and the cleared Po of 760.
    auto op = peer.Request(3, 0, {}, 100);
    ASSERT_TRUE(op);
    EXPECT_EQ(U32(*op, 8), 0u);
    EXPECT_FLOAT_EQ(F32(*op, 92), 760.0f);

    // The calibration record names the module as the configuration does.
    auto config = peer.Request(1, 0, {}, 100);
    auto cal = peer.Request(1, 2, {}, 101);
    ASSERT_TRUE(config && cal);
    EXPECT_EQ(Text(*cal, 0, 32), Text(*config, 4, 32));
    EXPECT_EQ(Text(*config, 36, 32), "1.0");

    // A pressure reference goes through the module (the gauges' one owner); a full status asked
    // for meanwhile comes right after it.
    size_t before = peer.Channel(2).received.size();
    peer.Post(2, 10, {});
    peer.Post(2, 0, {});
    ASSERT_TRUE(peer.Pump([&] { return peer.Channel(2).received.size() >= before + 2; }, 15000));
    EXPECT_EQ(peer.Channel(2).received[before].id, 101);
    EXPECT_EQ(peer.Channel(2).received[before].data.size(), 4u);
    EXPECT_EQ(peer.Channel(2).received[before + 1].id, 100);

    // The module log: answered once the module process is up (none before), from number 0 on.
    std::optional<Bytes> log;
    EXPECT_TRUE(WaitFor([&] {
        return (log = peer.Request(3, 1, {0, 0}, 101, 500)).has_value();
    })) << SimulatorLog();
}

// The start record as the desktop sends it: the sample's mass and ID, no free space, an entered
// Po, one adsorption point at p/p° 0.1 (offsets of the record's layout).
Bytes DesktopStartRecord(float mass, const std::string& id) {
    Bytes b(8128, 0);
    auto f32 = [&](size_t at, float v) { std::memcpy(b.data() + at, &v, 4); };
    auto u32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto u16 = [&](size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); };
    f32(0, mass);
    f32(4, 2.2f);
    std::memcpy(b.data() + 8, id.data(), id.size());
    f32(72, 500.0f);  // evacuation rate, mmHg/min
    f32(76, 0.1f);    // evacuation time, minutes
    u32(80, 4);       // no free space
    u32(88, 0);       // Po entered
    f32(92, 760.0f);
    f32(96, 77.35f);  // bath, K
    u16(104, 5);      // equilibration, s
    u16(106, 10);     // scan time, min
    u16(108, 1);      // one target
    u16(110, 1);      // an adsorption point
    f32(112, 0.1f);
    f32(8112, 5.0f);        // non-ideality, %/atm
    f32(8116, 0.0015468f);  // density conversion
    f32(8120, 0.162f);      // molecular area, nm2
    return b;
}

TEST_F(LinkRun, AnalysisStartNeedsItsExactRecordAndThenReportsRunning) {
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    ASSERT_NO_FATAL_FAILURE(ConnectAndWaitReady());
    peer.Post(3, 5, Bytes(8127, 0));
    peer.Post(3, 5, Bytes(8129, 0));
    auto op = peer.Request(3, 0, {}, 100);
    ASSERT_TRUE(op);
    EXPECT_EQ(U32(*op, 8), 0u) << "a start record of the wrong size was taken";
    // The module's process may not be up yet although the module is known: a start that cannot
    // reach it reads as cancelled (never as running), is acknowledged and is sent again.
    bool running = false;
    for (int attempt = 0; attempt < 100 && !running; ++attempt) {
        peer.Post(3, 5, DesktopStartRecord(1.0f, "S"));
        op = peer.Request(3, 0, {}, 100);
        ASSERT_TRUE(op);
        running = U32(*op, 8) == 1u;
        if (running) break;
        EXPECT_EQ(U32(*op, 8), 3u) << "attempt " << attempt;
        peer.Post(3, 4, {});
        usleep(200000);
    }
    EXPECT_TRUE(running);
    // Cancel, then acknowledged: back to 0.
    peer.Post(3, 4, {});
    op = peer.Request(3, 0, {}, 100);
    ASSERT_TRUE(op);
    EXPECT_EQ(U32(*op, 8), 0u);
}

// The lines of the sample information in the newest data file of the controller's module (the
// sample ID at line 5, then sample mass, empty tube and tube + sample), or none.
std::vector<std::string> NewestSampleLines(const std::string& root) {
    std::vector<std::string> lines;
    const std::string data = root + "/var/opt/lib/6573/data/";
    std::string newest;
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.is_directory()) newest = NewestDataFile(e.path().string() + "/");
    std::istringstream in(ReadAll(newest));
    for (std::string line; lines.size() < 8 && std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Tubes weighed on the front panel for one sample never reach the record of an analysis the
// desktop starts later: its start request gives the sample mass alone.
TEST_F(LinkRun, ADesktopStartedAnalysisRecordsTheMassesOfItsOwnRequest) {
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    auto shows = [&](int row, const std::string& prefix, int ms = 10000) {
        return WaitForScreen([&](const Screen& s) { return s[row].rfind(prefix, 0) == 0; }, ms);
    };
    // The desktop's cancel (Escape and its confirmation on the module's keys) of the run going
    // on, then its acknowledgement of the end: the link's operation status is back to 0.
    auto cancelRun = [&] {
        ASSERT_TRUE(peer.Post(3, 3, {}));
        ASSERT_TRUE(WaitFor([&] {
            auto op = peer.Request(3, 0, {}, 100, 2000);
            return op && U32(*op, 8) == 3;
        })) << "the run never read as cancelled";
        ASSERT_TRUE(peer.Post(3, 4, {}));
        ASSERT_TRUE(WaitFor([&] {
            auto op = peer.Request(3, 0, {}, 100, 2000);
            return op && U32(*op, 8) == 0;
        })) << "the cancelled run never ended";
    };
    // On the panel, before the desktop links: Setup, group 0, Edit Setup, System Options: "Request
    // Sample Mass?" on to "Tube and tube+sample", Done.
    // The module takes keys once its start-up is through: the first one is pressed again until
    // the menu comes, as the operator would.
    for (int i = 0; i < 10 && !shows(2, "Select Setup: 0 ?", 3000); ++i) Control("key A2");
    ASSERT_TRUE(shows(2, "Select Setup: 0 ?")) << ScreenText(ReadScreen());
    Control("key E");
    ASSERT_TRUE(shows(3, "Edit Setup")) << ScreenText(ReadScreen());
    Control("key E");
    ASSERT_TRUE(shows(3, "Analysis Conditions")) << ScreenText(ReadScreen());
    Control("key CCC");
    ASSERT_TRUE(shows(3, "System Options")) << ScreenText(ReadScreen());
    Control("key E");
    for (int i = 0; i < 10 && !shows(2, "Request Sample Mass?", 1500); ++i) Control("key E");
    ASSERT_TRUE(shows(2, "Request Sample Mass?")) << ScreenText(ReadScreen());
    Control("key C");
    ASSERT_TRUE(shows(3, "Tube and tube+sample")) << ScreenText(ReadScreen());
    Control("key S");
    ASSERT_TRUE(shows(1, "Ready")) << ScreenText(ReadScreen());

    // Analyze sample 303 in a tube of 12.3456 g, 12.5456 g with the sample.
    Control("key A4");
    ASSERT_TRUE(shows(2, "Select Setup")) << ScreenText(ReadScreen());
    Control("key E");
    ASSERT_TRUE(shows(2, "Sample ID:")) << ScreenText(ReadScreen());
    Control("key 303E");
    ASSERT_TRUE(shows(2, "Empty tube mass:")) << ScreenText(ReadScreen());
    Control("key 12.3456E");
    ASSERT_TRUE(shows(2, "Tube+sample mass:")) << ScreenText(ReadScreen());
    Control("key 12.5456E");
    for (int i = 0; i < 5 && !shows(2, "[ENTER] to Start", 1500); ++i) Control("key E");
    ASSERT_TRUE(shows(2, "[ENTER] to Start")) << ScreenText(ReadScreen());
    Control("key E");
    std::vector<std::string> lines;
    ASSERT_TRUE(WaitFor([&] {
        lines = NewestSampleLines(Root());
        return lines.size() == 8 && lines[4] == "\"303\"";
    })) << ScreenText(ReadScreen());
    EXPECT_EQ(lines[6], "12.3456");
    EXPECT_EQ(lines[7], "12.5456");
    // The desktop links (the panel then shows its remote operation).
    ASSERT_NO_FATAL_FAILURE(ConnectAndWaitReady());
    // The desktop ends that run and starts its own samples of 0.2 g and 1.0 g, each ended in turn.
    for (const auto& [mass, id] : {std::pair{0.2f, "DESK-02"}, std::pair{1.0f, "DESK-10"}}) {
        SCOPED_TRACE(id);
        // The status back to 0 after the cancel means the module's run has ended (its data
        // saved, the system back to reload): the module takes the next start at its idle screen.
        ASSERT_NO_FATAL_FAILURE(cancelRun());
        ASSERT_TRUE(peer.Post(3, 5, DesktopStartRecord(mass, id))) << "start record not sent";
        ASSERT_TRUE(WaitFor([&] {
            lines = NewestSampleLines(Root());
            return lines.size() == 8 && lines[4] == "\"" + std::string(id) + "\"";
        })) << "the start request made no data file of its sample";
        EXPECT_FLOAT_EQ(std::stof(lines[5]), mass);
        EXPECT_EQ(lines[6], "0");
        EXPECT_FLOAT_EQ(std::stof(lines[7]), mass);
    }
    ASSERT_NO_FATAL_FAILURE(cancelRun());
}

TEST_F(LinkRun, ClientsThatBreakTheStreamAreDroppedAndTheNextOneIsServed) {
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    // A client that goes in the middle of a frame.
    int a = RawClient();
    ASSERT_GE(a, 0);
    const uint8_t partial[] = {100, 0, 1, 2, 3};
    ASSERT_EQ(write(a, partial, sizeof partial), 5);
    usleep(100000);
    close(a);
    // A frame that announces 1,039 bytes: the controller drops the connection.
    int b = RawClient();
    ASSERT_GE(b, 0);
    Bytes big(1039, 0);
    big[0] = 1039 & 0xFF;
    big[1] = 1039 >> 8;
    ASSERT_EQ(write(b, big.data(), big.size()), 1039);
    char c;
    bool closed = WaitFor([&] {
        ssize_t n = recv(b, &c, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    });
    close(b);
    EXPECT_TRUE(closed);
    // A sound desktop program is served as if nothing had happened.
    ASSERT_NO_FATAL_FAILURE(ConnectAndWaitReady());
    auto q = peer.Request(0, 4, {}, 14);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->size(), 84u);
}

TEST_F(LinkRun, DiscoveryFloodReaddressesOnceAndTheLinkStaysResponsive) {
    // The analyzer's ids, as the service editor stores them.
    {
        std::string dir = Path("/var/opt/lib");
        std::string cmd = "mkdir -p '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        std::ofstream(Path("/var/opt/lib/qvx_broadcast_id")) << "6573\nS001\n";
    }
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    ASSERT_NO_FATAL_FAILURE(ConnectAndWaitReady());
    Bytes mine = {'6', '5', '7', '3', 'S', '0', '0', '1', 10, 1, 2, 3};
    Bytes other = {'6', '5', '7', '3', 'X', '9', '9', '9', 10, 1, 2, 4};
    for (int i = 0; i < 300; ++i) {
        SendDatagram(mine);
        SendDatagram(other);
        SendDatagram(Bytes(i % 40, 7));  // sizes other than 12 are ignored
        if (i % 50 == 0) {
            auto q = peer.Request(0, 4, {}, 14, 3000);
            ASSERT_TRUE(q) << "the link stalled during the flood";
        }
    }
    const std::string log = Path("/var/log/qvx_commands.log");
    ASSERT_TRUE(WaitFor([&] { return Count(ReadAll(log), "/sbin/ifup eth0") >= 1; }, 10000))
        << ReadAll(log);
    // Let the rate limit's window pass in part; nothing more may happen meanwhile.
    usleep(200000);
    std::string commands = ReadAll(log);
    EXPECT_EQ(Count(commands, "/sbin/ifdown eth0"), 1) << commands;
    EXPECT_EQ(Count(commands, "/sbin/ifup eth0"), 1) << commands;
    std::string interfaces = ReadAll(Path("/etc/network/interfaces"));
    EXPECT_NE(interfaces.find("iface eth0 inet static"), std::string::npos) << interfaces;
    EXPECT_NE(interfaces.find("\taddress 10.1.2.3\n"), std::string::npos) << interfaces;
    auto q = peer.Request(0, 4, {}, 14);
    ASSERT_TRUE(q);
}

}  // namespace
}  // namespace e2e
