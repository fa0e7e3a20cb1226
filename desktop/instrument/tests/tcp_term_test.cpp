// The channel terminal connection against a plain TCP peer on 127.0.0.1.
#include "desktop/instrument/tcp_term.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "test_support.h"

using namespace instrtest;

namespace {

// Counts each callback and joins received bytes in arrival order, so a test can check the whole
// stream even when TCP splits it over several calls.
struct TermSeen : CCommTerminal::CObserver {
    int connected = 0, disconnected = 0, errors = 0;
    Bytes data;
    void TermDataRecieved(const char* d, int n) override { data.insert(data.end(), d, d + n); }
    void TermConnected() override { ++connected; }
    void TermDisconnected() override { ++disconnected; }
    void TermError(const std::string&) override { ++errors; }
};

// The probe closes on return, so a connect to this port is refused until the test itself listens
// on it.
uint16_t FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

TEST(TcpTermTest, ARefusedConnectBacksOffAndIsNeverReportedConnected) {
    TestApp();
    LinkClock clock;
    const uint16_t port = FreePort();
    TermSeen seen;
    {
        CTCPTermFE term("127.0.0.1", port);
        term.AddObserver(&seen);
        term.StartConnect();
        // The pause growing past its first value is the sign that the refusal has been handled;
        // only then does advancing the clock mean anything.
        ASSERT_TRUE(WaitFor([&] { return term.NextRetryMs() > CTCPTermFE::kFirstRetryMs; }));
        Settle(50);
        EXPECT_EQ(term.ConnectAttempts(), 1u) << "no retry before the pause";
        EXPECT_EQ(seen.connected, 0);
        clock.Advance(CTCPTermFE::kFirstRetryMs);
        ASSERT_TRUE(
            WaitFor([&] { return term.ConnectAttempts() == 2 && term.NextRetryMs() == 4000; }));

        // The peer appears: the next attempt connects, and only that one is reported.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
        // NextRetryMs names the pause after the one now running: it reads 4000 here, yet 2000 is
        // enough to start the third attempt.
        clock.Advance(2000);
        ASSERT_TRUE(WaitFor([&] { return seen.connected == 1 && server.hasPendingConnections(); }));
        QTcpSocket* peer = server.nextPendingConnection();
        // The length is passed explicitly because the zero bytes would end a C string early: five
        // bytes, then "hi".
        ASSERT_TRUE(term.Send("\x05\x02\x00\x00\x00hi", 7));
        ASSERT_TRUE(WaitFor([&] { return peer->bytesAvailable() >= 7; }));
        EXPECT_EQ(peer->readAll(), QByteArray("\x05\x02\x00\x00\x00hi", 7));
        peer->write("back");
        ASSERT_TRUE(WaitFor([&] { return seen.data.size() == 4; }));
        EXPECT_EQ(seen.data, (Bytes{'b', 'a', 'c', 'k'}));
        EXPECT_EQ(term.NextRetryMs(), CTCPTermFE::kFirstRetryMs)
            << "a real connection resets the pause";

        peer->close();
        ASSERT_TRUE(WaitFor([&] { return seen.disconnected == 1; }));
        term.RemoveObserver(&seen);
    }
    // The terminal is gone by now, so events it left in the queue run here, while the observer
    // still exists.
    Settle(20);
}
