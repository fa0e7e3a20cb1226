// Discovery datagrams and the network settings they change: which datagrams address this
// analyzer, the delay, the rate limit, and the interface configuration that is written.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "controller/bootctrl.h"
#include "controller/discovery.h"
#include "controller/network_interface.h"
#include "fakes.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"

namespace {

// Packs the ids and the address into the 12-byte layout FromBytes decodes: model at 0-3, serial at
// 4-7, address at 8-11. An id shorter than four characters keeps zero bytes after it, so "657"
// arrives as 6, 5, 7, 0; a longer one is cut to four.
CCommTCPBase::SInstrumentIPAddr Datagram(const char* model, const char* serial, uint8_t a,
                                         uint8_t b, uint8_t c, uint8_t d) {
    uint8_t bytes[12] = {};
    std::memcpy(bytes, model, strnlen(model, 4));
    std::memcpy(bytes + 4, serial, strnlen(serial, 4));
    bytes[8] = a, bytes[9] = b, bytes[10] = c, bytes[11] = d;
    CCommTCPBase::SInstrumentIPAddr dg;
    EXPECT_TRUE(dg.FromBytes(bytes, 12));
    return dg;
}

// Matches the command's first word exactly, so the program must be given by its full path. The
// count runs from the last ClearRecordedCommands, and an empty command is skipped before its first
// word is read.
int CountProgramCommands(const std::string& program) {
    int n = 0;
    for (const auto& c : qvx::board::RecordedCommands()) n += !c.empty() && c[0] == program;
    return n;
}

class Discovery : public ::testing::Test {
protected:
    // Recorded commands and replies are kept outside the fixture, so both are cleared before and
    // after a test; otherwise the counts would include another test's commands.
    void SetUp() override {
        qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
        qvx::board::ClearRecordedCommands();
        qvx::board::ClearRecordedReplies();
    }
    void TearDown() override {
        qvx::board::ClearRecordedCommands();
        qvx::board::ClearRecordedReplies();
    }
    // Moves the clock in steps of 100 ms and ticks the one-shots after each, so that timers run
    // out in order along the way. A time that is no multiple of 100 is rounded up: 250 moves the
    // clock by 300.
    void Advance(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 100) {
            clock.Advance(CTimeInterval(100));
            CTimeOneShot::Tick();
        }
    }
    CTempRoot root;
    CTimeManualClock clock{1000};
    // Refers to the clock above, so it must be declared after it: it is then built later and
    // destroyed earlier.
    CTimeScopedClock scoped{clock};
};

TEST_F(Discovery, OnlyTheAnalyzersOwnIdsAddressIt) {
    struct SCase {
        const char* file;  // "" = no file
        const char* model;
        const char* serial;
        bool accepted;
    } cases[] = {
        {"6573\n1234\n", "6573", "1234", true},
        {"6573\n1234\n", "6573", "1235", false},
        {"6573\n1234\n", "657", "1234", false},
        {"6573\n12345\n", "6573", "1234", false},  // a longer serial never matches
        {"", "", "", true},                        // no file: only two empty ids
        {"", "6573", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + "|" + c.model + "|" + c.serial);
        std::string path = root.Path(qvx::board::kPathBroadcastId);
        if (*c.file) {
            // An ofstream creates no directories, and a failed open would go unnoticed here.
            qvx::board::MakeParentDirs(qvx::board::kPathBroadcastId);
            std::ofstream(path) << c.file;
        } else {
            // The rows share one root, so the file written by an earlier row has to go before a
            // row without a file is tried.
            std::remove(path.c_str());
        }
        auto dg = Datagram(c.model, c.serial, 10, 1, 2, 3);
        EXPECT_EQ(CBootControl::AcceptBroadcast(dg), c.accepted);
        // An accepted datagram yields its address as text, a refused one the empty string; both
        // calls must agree on the same datagram.
        EXPECT_EQ(CBootControl::HandleBroadcast(dg), c.accepted ? "10.1.2.3" : "");
    }
}

TEST_F(Discovery, AnotherAnalyzersDatagramNeverMovesThisOne) {
    qvx::board::MakeParentDirs(qvx::board::kPathBroadcastId);
    std::ofstream(root.Path(qvx::board::kPathBroadcastId)) << "6573\n1234\n";
    // It carries the address this analyzer has (the default), but other ids.
    EXPECT_EQ(CBootControl::HandleBroadcast(Datagram("6573", "9999", 192, 168, 77, 101)), "");
}

TEST_F(Discovery, AddressIsTakenTwoSecondsLaterAndFloodsAreRateLimited) {
    std::vector<std::string> applied;
    // The first callback applies an address, the second turns a datagram into the address to take.
    // This one accepts any ids, so the test covers timing alone.
    CDiscovery d(
        [&](const std::string& a) {
            applied.push_back(a);
            return pid_t{0};
        },
        [](const CCommTCPBase::SInstrumentIPAddr& dg) { return dg.AddressText(); });
    d.OnDatagram(Datagram("6573", "1234", 10, 1, 2, 3));
    for (int i = 0; i < 100; ++i) d.OnDatagram(Datagram("6573", "1234", 10, 1, 2, 9));
    Advance(1900);
    EXPECT_TRUE(applied.empty());
    Advance(200);
    ASSERT_EQ(applied, std::vector<std::string>({"10.1.2.3"}));
    EXPECT_EQ(d.Ignored(), 100u);
    // Within the interval after a change, more are ignored; after it, one is taken again.
    Advance(CDiscovery::kMinIntervalMs - 1000);
    // Comes about a second before the interval since the change has run out, so it is ignored.
    d.OnDatagram(Datagram("6573", "1234", 10, 1, 2, 4));
    Advance(3000);
    // Three seconds are longer than the delay, so an ignored datagram is dropped, not kept until
    // the interval ends.
    EXPECT_EQ(applied.size(), 1u);
    Advance(1000);
    d.OnDatagram(Datagram("6573", "1234", 10, 1, 2, 5));
    Advance(2100);
    EXPECT_EQ(applied, std::vector<std::string>({"10.1.2.3", "10.1.2.5"}));
}

TEST_F(Discovery, SettingTheSameAddressTwiceRestartsTheInterfaceOnce) {
    // The interface reports the address it was given last (as on the board).
    qvx::board::SetRecordedReply(
        "/sbin/ifconfig", 0,
        "eth0: flags=4163<UP>  mtu 1500\n        inet 192.168.77.101  netmask 255.255.254.0  "
        "broadcast 192.168.77.255\n");
    EXPECT_TRUE(CBootControl::SetIP("10.1.2.3", ""));
    EXPECT_EQ(CountProgramCommands("/sbin/ifdown"), 1);
    EXPECT_EQ(CountProgramCommands("/sbin/ifup"), 1);
    std::string file = ReadFile(root.Path(qvx::board::kPathNetworkInterfaces));
    EXPECT_NE(file.find("iface eth0 inet static\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\taddress 10.1.2.3\n\tbroadcast 10.1.2.255\n\tnetmask 255.255.254.0\n"
                        "\tgateway 10.1.2.1\n"),
              std::string::npos)
        << file;
    // The second SetIP compares with what ifconfig reports. With the old reply still in place, the
    // same address would look like a change.
    qvx::board::SetRecordedReply(
        "/sbin/ifconfig", 0,
        "eth0: flags=4163<UP>  mtu 1500\n        inet 10.1.2.3  netmask 255.255.254.0  "
        "broadcast 10.1.2.255\n");
    EXPECT_FALSE(CBootControl::SetIP("10.1.2.3", ""));
    // The count covers the whole test, so 1 means that the second call did not touch the
    // interface.
    EXPECT_EQ(CountProgramCommands("/sbin/ifdown"), 1);
    EXPECT_TRUE(CBootControl::IsIP("10.1.2.3", "255.255.254.0"));
    uint8_t a[4], m[4];
    CBootControl::GetIP(a, m);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), std::vector<uint8_t>({10, 1, 2, 3}));
    EXPECT_EQ(std::vector<uint8_t>(m, m + 4), std::vector<uint8_t>({255, 255, 254, 0}));
}

TEST_F(Discovery, DhcpWritesTheSettingLinesAsComments) {
    CNetworkInterface net;
    net.UseDHCP(true);
    ASSERT_TRUE(net.WriteNetworkConfiguration());
    std::string file = ReadFile(root.Path(qvx::board::kPathNetworkInterfaces));
    // The whole file is compared, down to the space after the empty gateway.
    EXPECT_EQ(file,
              "# /etc/network/interfaces automatically generated by Quorvane application\n\n"
              "auto lo\niface lo inet loopback\n\n"
              "auto eth0\niface eth0 inet dhcp\n"
              "#\taddress 192.168.77.101\n#\tbroadcast 192.168.77.255\n"
              "#\tnetmask 255.255.254.0\n#\tgateway \n");
}

TEST_F(Discovery, MailhubValueIsCutToFifteenCharacters) {
    qvx::board::MakeParentDirs(qvx::board::kPathMailRelayConf);
    std::ofstream(root.Path(qvx::board::kPathMailRelayConf))
        << "root=\n  mailhub=mail.example.organisation.com\n";
    CNetworkInterface net;
    // The name is found although its line is indented, and 15 characters of the value end in the
    // middle of "organisation".
    EXPECT_STREQ(net.GetEMailServer(), "mail.example.or");
}

}  // namespace
