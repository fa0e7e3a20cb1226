// The desktop program's direct terminal connection of a channel (socket mode).
#include <gtest/gtest.h>

#include "link_test_util.h"

namespace {

using namespace linktest;

// Stands in for a real terminal and does no I/O. StartConnect merely counts the attempt, so a test
// completes a connection itself by setting connected and then calling the observer.
class FakeTerminal : public CCommTerminal {
public:
    std::string address;
    uint16_t port = 0;
    CObserver* observer = nullptr;
    bool connected = false;
    bool acceptWrites = true;
    int connects = 0;
    int closes = 0;
    Bytes written;

    void AddObserver(CObserver* o) override { observer = o; }
    void RemoveObserver(CObserver* o) override {
        if (observer == o) observer = nullptr;
    }
    bool IsConnected() const override { return connected; }
    void StartConnect() override { ++connects; }
    void Close() override {
        ++closes;
        connected = false;
    }
    void ClearSendBuffer() override {}
    // With acceptWrites off, the bytes are refused and not recorded, which is how a test plays a
    // broken connection.
    bool Send(const char* data, int count) override {
        if (!acceptWrites) return false;
        written.insert(written.end(), data, data + count);
        return true;
    }
};

class TerminalTest : public ClockedTest {
protected:
    TerminalTest() {
        CCommTransport::SetTerminalFactory([this](const std::string& address, uint16_t port) {
            auto t = std::make_unique<FakeTerminal>();
            t->address = address;
            t->port = port;
            // Ownership goes to the caller of the factory. The fixture keeps a plain pointer for
            // inspection, valid only while that owner keeps the terminal.
            terminal = t.get();
            return std::unique_ptr<CCommTerminal>(std::move(t));
        });
        CCommTransport::SetErrorSink([this](const std::string& text) { errors.push_back(text); });
    }
    ~TerminalTest() override {
        // Both callbacks capture this fixture and are held outside it, so they are cleared before
        // it goes away; a later call would otherwise reach a destroyed object.
        CCommTransport::SetTerminalFactory(nullptr);
        CCommTransport::SetErrorSink(nullptr);
    }

    FakeTerminal* terminal = nullptr;
    std::vector<std::string> errors;
    CapturePhysical phys;  // not local: channels get a terminal
    // Declared after phys because it holds a pointer to it: members are destroyed in reverse
    // order, so the link goes first.
    CCommDataLink link{&phys};
};

TEST_F(TerminalTest, MessagesGoStraightToTheTerminalOnceConnected) {
    RecordingTransport ch(&link, 3);
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->port, 51003);
    EXPECT_EQ(terminal->connects, 0);  // not asked to connect at once
    ch.Connect();
    EXPECT_EQ(terminal->connects, 1);
    ch.Connect();  // an attempt is under way: no second one
    EXPECT_EQ(terminal->connects, 1);

    // The flag is set before the callback, so code that asks IsConnected while handling
    // TermConnected already sees true.
    terminal->connected = true;
    terminal->observer->TermConnected();
    EXPECT_TRUE(link.IsSocketCom());

    ASSERT_TRUE(ch.Send(9, Bytes{1, 2, 3}));
    // On the terminal a message is its id, a four-byte length with the low byte first, then the
    // body: 1 + 4 + 3 = 8 bytes here.
    EXPECT_EQ(terminal->written, (Bytes{9, 3, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(ch.Count("sent"), 1u);
    EXPECT_TRUE(phys.frames.empty());
    ASSERT_TRUE(ch.Send(4, Bytes{}));
    EXPECT_EQ(terminal->written.size(), 13u);  // an empty message is its header alone

    // Link packets that still arrive are dropped in socket mode.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 3), Bytes{1, 2})));
    EXPECT_TRUE(ch.received.empty());
}

TEST_F(TerminalTest, StreamIsCutIntoMessagesWhereverDeliveriesSplit) {
    RecordingTransport ch(&link, 2);
    terminal->connected = true;
    terminal->observer->TermConnected();
    // Three messages back to back: id 7 with 5 bytes, id 8 with none and id 9 with 2, making 10 +
    // 5 + 7 = 22 bytes.
    Bytes stream = {7, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 8, 0, 0, 0, 0, 9, 2, 0, 0, 0, 'o', 'k'};
    // End offsets of the deliveries: after the first id, inside its length, two bytes into its
    // body, inside the second header, and just after the third id.
    const size_t cuts[] = {1, 3, 7, 12, 16, stream.size()};
    size_t from = 0;
    for (size_t to : cuts) {
        terminal->observer->TermDataRecieved(reinterpret_cast<const char*>(stream.data() + from),
                                             static_cast<int>(to - from));
        from = to;
    }
    ASSERT_EQ(ch.received.size(), 3u);
    EXPECT_EQ(ch.received[0].id, 7);
    EXPECT_EQ(ch.received[0].data, (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(ch.received[1].id, 8);
    EXPECT_EQ(ch.received[1].size, 0u);
    EXPECT_EQ(ch.received[2].data, (Bytes{'o', 'k'}));
}

TEST_F(TerminalTest, FailedWriteResetsTheLinkAndReconnects) {
    RecordingTransport ch(&link, 1);
    // Connected by hand without calling Connect, so the attempt counted below can come only from
    // the failed write.
    terminal->connected = true;
    terminal->observer->TermConnected();
    terminal->acceptWrites = false;
    EXPECT_FALSE(ch.Send(1, Bytes{1}));
    EXPECT_EQ(terminal->closes, 1);
    EXPECT_EQ(terminal->connects, 1);  // started again by the channel reset
    terminal->observer->TermError("connection refused");
    // An empty error text does not reach the sink, so two reports leave one entry.
    terminal->observer->TermError("");
    EXPECT_EQ(errors, std::vector<std::string>{"connection refused"});
}

TEST_F(TerminalTest, LocalLayerGetsNoTerminal) {
    struct LocalCapture : CapturePhysical {
        bool IsLocal() const override { return true; }
    } local;
    CCommDataLink localLink(&local);
    terminal = nullptr;
    RecordingTransport ch(&localLink, 0);
    // The factory sets this pointer whenever it runs, so null shows that it was not called for
    // this channel.
    EXPECT_EQ(terminal, nullptr);
}

}  // namespace
