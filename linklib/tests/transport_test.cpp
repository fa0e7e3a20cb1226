#include <gtest/gtest.h>

#include <cstring>

#include "link_test_util.h"

namespace {

using namespace linktest;

// Fast and reliable, as over TCP: payloads appear on the wire as the transport cut them.
class TransportTest : public ClockedTest {
protected:
    TransportTest() {
        phys.fast = true;
        phys.reliable = true;
    }
    static Bytes Payload(const Bytes& frame) { return Bytes(frame.begin() + 4, frame.end()); }

    CapturePhysical phys;
    CCommDataLink link{&phys};
};

TEST_F(TransportTest, MessageSizesAroundThePacketLimitAndTheirHeaders) {
    RecordingTransport ch(&link, 2);
    const struct {
        unsigned long size;
        std::vector<size_t> payloads;
    } cases[] = {
        {0, {1}}, {1, {2}}, {1024, {1025}}, {1025, {1029, 1}}, {3000, {1029, 1024, 952}},
    };
    unsigned char id = 10;
    for (const auto& c : cases) {
        phys.frames.clear();
        Bytes body = Pattern(c.size, id);
        ch.Send(id, body);
        ASSERT_EQ(phys.frames.size(), c.payloads.size()) << c.size;
        Bytes joined;
        for (size_t i = 0; i < c.payloads.size(); ++i) {
            Bytes p = Payload(phys.frames[i]);
            ASSERT_EQ(p.size(), c.payloads[i]) << c.size << " packet " << i;
            joined.insert(joined.end(), p.begin(), p.end());
        }
        EXPECT_EQ(joined[0], id);
        size_t header = 1;
        if (c.size > 1024) {
            uint32_t announced = joined[1] | (joined[2] << 8) | (joined[3] << 16) |
                                 (static_cast<uint32_t>(joined[4]) << 24);
            EXPECT_EQ(announced, c.size);
            header = 5;
        }
        EXPECT_EQ(Bytes(joined.begin() + static_cast<long>(header), joined.end()), body);
        ++id;
    }
    EXPECT_EQ(ch.Count("sent"), std::size(cases));
}

TEST_F(TransportTest, ReceivesBothHeaderFormsAndEmptyMessages) {
    RecordingTransport ch(&link, 0);
    // Empty message: one packet holding only the id, reported with null data.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 0), Bytes{42}, false)));
    ASSERT_EQ(ch.received.size(), 1u);
    EXPECT_EQ(ch.received[0].id, 42);
    EXPECT_EQ(ch.received[0].size, 0u);
    EXPECT_TRUE(ch.received[0].data.empty());

    // 1,025 bytes: a 5-byte header with 1,024 bytes, then one byte.
    Bytes body = Pattern(1025, 3);
    Bytes first = {7, 0x01, 0x04, 0x00, 0x00};
    first.insert(first.end(), body.begin(), body.begin() + 1024);
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 1, 0), first, false)));
    EXPECT_EQ(ch.received.size(), 1u);
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 2, 0), Bytes{body[1024]}, false)));
    ASSERT_EQ(ch.received.size(), 2u);
    EXPECT_EQ(ch.received[1].id, 7);
    EXPECT_EQ(ch.received[1].data, body);
}

TEST_F(TransportTest, WithoutMemoryEachPacketGoesToNextPacketRecieved) {
    RecordingTransport ch(&link, 0);
    ch.useMemory = false;
    Bytes first = {9, 0x08, 0x04, 0x00, 0x00};  // 1,032 bytes announced
    first.insert(first.end(), 1024, 0x5A);
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 0), first, false)));
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 1, 0), Bytes(8, 0x33), false)));
    ASSERT_EQ(ch.parts.size(), 2u);
    EXPECT_EQ(ch.parts[0].size(), 1024u);
    EXPECT_EQ(ch.parts[1], Bytes(8, 0x33));
    ASSERT_EQ(ch.received.size(), 1u);
    EXPECT_EQ(ch.received[0].size, 1032u);
    EXPECT_TRUE(ch.received[0].data.empty());
}

TEST_F(TransportTest, DataBeyondTheAnnouncedSizeIsDroppedAndCounted) {
    RecordingTransport ch(&link, 0);
    Bytes first = {5, 0x4C, 0x04, 0x00, 0x00};  // 1,100 bytes announced
    first.insert(first.end(), 1024, 0x11);
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 0), first, false)));
    // 200 more bytes where only 76 are left: the memory holds exactly 1,100 bytes, so writing the
    // surplus would show as an overflow under the sanitizer.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 1, 0), Bytes(200, 0x22), false)));
    ASSERT_EQ(ch.received.size(), 1u);
    EXPECT_EQ(ch.received[0].data.size(), 1100u);
    EXPECT_EQ(ch.received[0].data.back(), 0x22);
    EXPECT_EQ(ch.GetSurplusBytesDropped(), 124u);
    // The channel goes on with the next message.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 2, 0), Bytes{6, 1}, false)));
    ASSERT_EQ(ch.received.size(), 2u);
    EXPECT_EQ(ch.received[1].id, 6);
}

TEST_F(TransportTest, FullQueueRefusesTheMessageAndSaysSo) {
    phys.holdSent = true;  // the first packet stays on the wire: nothing completes
    RecordingTransport ch(&link, 1);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(ch.Send(static_cast<unsigned char>(i), Bytes{1}));
    EXPECT_TRUE(ch.IsSendQueueFull());
    EXPECT_EQ(ch.SendQueueRoom(), 0);
    Bytes refused{9, 9};
    EXPECT_FALSE(ch.SendMessage(200, reinterpret_cast<const char*>(refused.data()), 2));
    EXPECT_EQ(ch.GetRefusedMessages(), 1u);
    // The refused message is never reported; the 64 queued are reset in order.
    link.Reset(true);
    ASSERT_EQ(ch.events.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(ch.events[i].kind, "reset");
        EXPECT_EQ(ch.events[i].id, i);
    }
    EXPECT_TRUE(ch.IsSendQueueEmpty());
    EXPECT_EQ(ch.SendQueueRoom(), 64);
}

TEST_F(TransportTest, ResetMidMessageReportsItAndEveryLaterOneInOrder) {
    phys.fast = false;  // not reliable either: packets wait for acknowledgement
    phys.reliable = false;
    RecordingTransport ch(&link, 3);
    ch.Send(1, Pattern(5 * 1024, 1));  // five packets
    ch.Send(2, Bytes{2});
    ch.Send(3, Bytes{3});
    ASSERT_EQ(phys.DataFrames().size(), 7u);
    // The first two packets are acknowledged; the third is outstanding when the peer restarts.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(1, 0, 0), Bytes{})));
    EXPECT_TRUE(ch.events.empty());
    // A partly received message on the same channel is abandoned with its memory.
    Bytes part = {8, 0x00, 0x10, 0x00, 0x00};
    part.insert(part.end(), 1024, 0x44);
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(1, 0, 3), part)));
    ASSERT_TRUE(phys.Inject(MakeFrame(0x03E0, Bytes{})));  // init request from the peer
    ASSERT_EQ(ch.events.size(), 4u);
    EXPECT_EQ(ch.events[0].kind, "reset");
    EXPECT_EQ(ch.events[0].id, 1);
    EXPECT_EQ(ch.events[1].id, 2);
    EXPECT_EQ(ch.events[2].id, 3);
    EXPECT_EQ(ch.events[3].kind, "discardmem");
    EXPECT_EQ(ch.events[3].size, 4096u);
    EXPECT_EQ(phys.frames.back(), MakeFrame(0x03FF, Bytes{}));
}

TEST_F(TransportTest, FlushKeepsOnlyTheMessageBeingSent) {
    phys.holdSent = true;
    RecordingTransport ch(&link, 0);
    for (unsigned char i = 1; i <= 4; ++i) ch.Send(i, Bytes{i});
    ch.FlushSendQueue();
    ASSERT_EQ(ch.events.size(), 3u);
    EXPECT_EQ(ch.events[0].id, 4);  // newest first
    EXPECT_EQ(ch.events[2].id, 2);
    EXPECT_EQ(ch.SendQueueRoom(), 63);
    phys.NotifyDataSent();
    EXPECT_EQ(ch.Count("sent"), 1u);
    EXPECT_TRUE(ch.IsSendQueueEmpty());
}

// A channel end that supplies its message packet by packet.
class PacketSource : public RecordingTransport {
public:
    using RecordingTransport::RecordingTransport;
    Bytes body;
    size_t offset = 0;
    int handedOut = 0;
    int maxOut = 0;
    std::vector<const char*> discarded;
    std::deque<Bytes> live;

protected:
    const char* GetNextPacket(unsigned char, unsigned long size) override {
        live.emplace_back(body.begin() + static_cast<long>(offset),
                          body.begin() + static_cast<long>(offset + size));
        offset += size;
        ++handedOut;
        maxOut = std::max(maxOut, handedOut);
        return reinterpret_cast<const char*>(live.back().data());
    }
    void DiscardPacket(unsigned char, const char* packet) override {
        discarded.push_back(packet);
        --handedOut;
    }
};

TEST_F(TransportTest, PacketByPacketMessagesKeepAtMostThreeOutAndOrder) {
    phys.fast = false;
    phys.reliable = false;
    PacketSource ch(&link, 0);
    ch.body = Pattern(5000, 9);
    ASSERT_TRUE(ch.SendMessage(1, nullptr, 5000));
    ch.Send(2, Bytes{7});  // queued behind: must not overtake
    EXPECT_EQ(phys.DataFrames().size(), 3u);
    for (unsigned ack = 0; ack < 5; ++ack)
        ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(ack, 0, 0), Bytes{})));
    EXPECT_LE(ch.maxOut, 3);
    auto data = phys.DataFrames();
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(data[5][4], 2);  // the second message after all five packets of the first
    EXPECT_EQ(ch.discarded.size(), 5u);
    EXPECT_EQ(ch.Count("sent"), 1u);
    EXPECT_EQ(ch.handedOut, 0);
}

}  // namespace
