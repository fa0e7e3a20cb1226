#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link_test_util.h"

namespace {

using namespace linktest;

class DataLinkTest : public ClockedTest {
protected:
    CapturePhysical phys;
    CCommDataLink link{&phys};
};

TEST_F(DataLinkTest, InitRequestFrameIsD120E003) {
    link.Init();
    ASSERT_EQ(phys.frames.size(), 1u);
    EXPECT_EQ(phys.frames[0], (Bytes{0xD1, 0x20, 0xE0, 0x03}));
    EXPECT_TRUE(link.IsInitializing());
}

TEST_F(DataLinkTest, FirstDataPacketAfterResetCarriesAck30Seq0) {
    RecordingTransport ch(&link, 0);
    ch.Send(7, Bytes{1, 2, 3});
    auto data = phys.DataFrames();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(Control(data[0]), 0x001E);
    // CRC over control word and payload, and the payload is [id][data].
    EXPECT_EQ(data[0], MakeFrame(0x001E, Bytes{7, 1, 2, 3}));
}

// Three packets arrive from the peer on channel 3, then six messages go out: the sixth has
// sequence 5 and acknowledges sequence 2.
TEST_F(DataLinkTest, ControlWordOfSequence5Ack2OnChannel3) {
    RecordingTransport ch(&link, 3);
    for (unsigned seq = 0; seq < 3; ++seq)
        ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, seq, 3), Bytes{9, 0})));
    ASSERT_EQ(ch.received.size(), 3u);
    for (int i = 0; i < 5; ++i) ch.Send(1, Bytes{1});
    ch.Send(2, Bytes(200, 0));  // longer than 128 bytes: compressed
    ch.Send(3, Bytes{1});
    auto data = phys.DataFrames();
    ASSERT_EQ(data.size(), 7u);
    EXPECT_EQ(Control(data[4]), DataControl(2, 4, 3));
    EXPECT_EQ(Control(data[5]), 0x8CA2);
    EXPECT_EQ(data[5][2], 0xA2);
    EXPECT_EQ(data[5][3], 0x8C);
    EXPECT_EQ(Control(data[6]), DataControl(2, 6, 3));
}

TEST_F(DataLinkTest, FullWindowHoldsDataButNotTheAcknowledgement) {
    RecordingTransport ch(&link, 1);
    for (int i = 0; i < 35; ++i) ch.Send(static_cast<unsigned char>(i), Bytes{1});
    EXPECT_EQ(phys.DataFrames().size(), 30u);
    EXPECT_EQ(link.GetNumBuffered(), 30u);
    const size_t before = phys.frames.size();
    // Data from the peer needs acknowledging: with the window full it goes as a plain
    // acknowledgement (sequence = the next to be used, no payload), and no new data goes out.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 1), Bytes{5})));
    ASSERT_EQ(phys.frames.size(), before + 1);
    EXPECT_EQ(phys.frames.back(), MakeFrame(DataControl(0, 30, 0), Bytes{}));
    EXPECT_EQ(phys.DataFrames().size(), 30u);
    // An acknowledgement outside [oldest unacknowledged, next) retires nothing.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 1, 1), Bytes{})));
    EXPECT_EQ(link.GetNumBuffered(), 30u);
    EXPECT_EQ(ch.Count("sent"), 0u);
    // Acknowledging sequence 9 retires ten packets; the five waiting messages follow and carry
    // the acknowledgement of the peer's packet.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(9, 2, 1), Bytes{})));
    EXPECT_EQ(ch.Count("sent"), 10u);
    auto data = phys.DataFrames();
    ASSERT_EQ(data.size(), 35u);
    EXPECT_EQ(SeqOf(Control(data[30])), 30u);
    EXPECT_EQ(AckOf(Control(data[30])), 0u);
    EXPECT_EQ(SeqOf(Control(data[31])), 0u);  // sequence numbers wrap after 30
    EXPECT_EQ(link.GetNumBuffered(), 25u);
}

TEST_F(DataLinkTest, RepeatsAndGapsAreDroppedButAcknowledged) {
    RecordingTransport ch(&link, 2);
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 2), Bytes{1, 0xAA})));
    ASSERT_EQ(ch.received.size(), 1u);
    ASSERT_FALSE(phys.frames.empty());
    EXPECT_EQ(phys.frames.back(), MakeFrame(DataControl(0, 0, 0), Bytes{}));  // plain ack of 0
    phys.frames.clear();

    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 2), Bytes{1, 0xAA})));  // repeat
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 2, 2), Bytes{1, 0xBB})));  // after a gap
    EXPECT_EQ(ch.received.size(), 1u);
    ASSERT_EQ(phys.frames.size(), 2u);
    for (const auto& f : phys.frames) EXPECT_EQ(AckOf(Control(f)), 0u);

    // A plain acknowledgement carrying the expected sequence does not advance it.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 1, 0), Bytes{})));
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 1, 2), Bytes{1, 0xCC})));
    ASSERT_EQ(ch.received.size(), 2u);
    EXPECT_EQ(ch.received[1].data, Bytes{0xCC});
}

TEST_F(DataLinkTest, DataForAnUnregisteredChannelIsAcknowledgedAndDropped) {
    RecordingTransport ch(&link, 0);
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 17), Bytes{1, 2})));
    EXPECT_TRUE(ch.received.empty());
    ASSERT_EQ(phys.frames.size(), 1u);
    EXPECT_EQ(AckOf(Control(phys.frames[0])), 0u);
    // The next in-order packet for a registered channel is taken.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 1, 0), Bytes{1, 2})));
    EXPECT_EQ(ch.received.size(), 1u);
}

TEST_F(DataLinkTest, CompressedWithCountZeroDeliversBytesUnchanged) {
    RecordingTransport ch(&link, 0);
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 0, true), Bytes{0x00, 4, 'a', 'b'})));
    ASSERT_EQ(ch.received.size(), 1u);
    EXPECT_EQ(ch.received[0].id, 4);
    EXPECT_EQ(ch.received[0].data, (Bytes{'a', 'b'}));
}

// Damaged or hostile frames: each is dropped, counted, and delivers nothing.
TEST_F(DataLinkTest, BadFramesAreDroppedAndCounted) {
    RecordingTransport ch(&link, 0);
    Bytes goodCrcBadPayload = MakeFrame(DataControl(30, 0, 0), Bytes{1, 2, 3});
    goodCrcBadPayload[5] ^= 0x01;
    Bytes overrun = {0x01};  // one pass whose flags expand far past a work buffer
    overrun.insert(overrun.end(), 1000, 0xFF);
    const struct {
        const char* what;
        Bytes frame;
    } cases[] = {
        {"short frame", Bytes{0x01, 0x02, 0x03}},
        {"wrong CRC", goodCrcBadPayload},
        {"compressed without count", MakeFrame(DataControl(30, 0, 0, true), Bytes{})},
        {"pass count above 15", MakeFrame(DataControl(30, 0, 0, true), Bytes{0x10, 1, 2})},
        {"decompression overrun", MakeFrame(DataControl(30, 0, 0, true), overrun)},
        {"unknown special", MakeFrame(0x03E5, Bytes{})},
    };
    for (const auto& c : cases) ASSERT_TRUE(phys.Inject(c.frame)) << c.what;
    EXPECT_TRUE(ch.received.empty());
    EXPECT_TRUE(phys.frames.empty()) << "nothing to acknowledge";
    const SCommLinkDrops& drops = link.GetDrops();
    EXPECT_EQ(drops.ulShortFrames, 1u);
    EXPECT_EQ(drops.ulBadCrc, 1u);
    EXPECT_EQ(drops.ulBadCompression, 3u);
    EXPECT_EQ(drops.ulUnknownSpecial, 1u);
    // A poll is ignored without counting, and the link still takes good data.
    ASSERT_TRUE(phys.Inject(MakeFrame(0x03FE, Bytes{})));
    EXPECT_EQ(drops.ulUnknownSpecial, 1u);
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 0), Bytes{1, 2, 3})));
    EXPECT_EQ(ch.received.size(), 1u);
}

TEST_F(DataLinkTest, ReliableLayerSendsNoCrcNoAcksAndRetiresOnWrite) {
    phys.reliable = true;
    RecordingTransport ch(&link, 5);
    ch.Send(1, Bytes{1, 2});
    ASSERT_EQ(phys.frames.size(), 1u);
    EXPECT_EQ(phys.frames[0][0], 0);
    EXPECT_EQ(phys.frames[0][1], 0);
    EXPECT_EQ(ch.Count("sent"), 1u);  // acknowledged as soon as written
    EXPECT_EQ(link.GetNumBuffered(), 0u);
    // Received data is taken without a CRC check and never answered by a plain acknowledgement;
    // its acknowledgement field is ignored.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(17, 0, 5), Bytes{3, 4}, false)));
    EXPECT_EQ(ch.received.size(), 1u);
    EXPECT_EQ(phys.frames.size(), 1u);
}

// Channels with data take turns, each after the one that sent last, wrapping from 31 to 0; a
// channel that goes away mid-way is skipped.
TEST_F(DataLinkTest, ChannelsTakeTurnsInChannelOrderAfterTheLastSender) {
    phys.holdSent = true;
    RecordingTransport ch31(&link, 31), ch0(&link, 0);
    auto ch7 = std::make_unique<RecordingTransport>(&link, 7);
    RecordingTransport ch12(&link, 12);
    ch12.Send(1, Bytes{1});  // goes at once; the rest wait for it to be written
    for (auto* ch : {&ch31, &ch0, ch7.get()}) {
        ch->Send(1, Bytes{1});
        ch->Send(2, Bytes{2});
    }
    ch12.Send(2, Bytes{2});
    std::vector<unsigned> order;
    for (int i = 0; i < 8; ++i) {
        if (i == 4) ch7.reset();
        phys.NotifyDataSent();
    }
    for (const auto& f : phys.DataFrames()) order.push_back(ChannelOf(Control(f)));
    EXPECT_EQ(order, (std::vector<unsigned>{12, 31, 0, 7, 12, 31, 0}));
}

TEST_F(DataLinkTest, FastLayerNeverCompresses) {
    phys.fast = true;
    RecordingTransport ch(&link, 0);
    ch.Send(1, Bytes(600, 0));
    ASSERT_EQ(phys.frames.size(), 1u);
    EXPECT_EQ(Control(phys.frames[0]) & 0x8000, 0);
    EXPECT_EQ(phys.frames[0].size(), 4u + 601u);
}

TEST_F(DataLinkTest, UnacknowledgedPacketsAreResentAfterTheTimeout) {
    RecordingTransport ch(&link, 0);
    ch.Send(1, Bytes{1});
    ch.Send(2, Bytes{2});
    ASSERT_EQ(phys.DataFrames().size(), 2u);
    clock.Advance(CCommDataLink::ms_ulTimeoutLengthmsec);
    CTimeOneShot::Tick();
    auto data = phys.DataFrames();
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(SeqOf(Control(data[2])), 0u);
    EXPECT_EQ(SeqOf(Control(data[3])), 1u);
    EXPECT_EQ(link.GetRetryCount(), 1u);
    // An acknowledgement sets the retry count back.
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(1, 0, 0), Bytes{})));
    EXPECT_EQ(link.GetRetryCount(), 0u);
    EXPECT_EQ(ch.Count("sent"), 2u);
}

// The last frame written was a plain acknowledgement, but data is still unacknowledged: the
// time-out resends the data rather than polling, or the data could wait for ever.
TEST_F(DataLinkTest, TimeoutAfterAHeaderOnlyFrameStillResendsData) {
    RecordingTransport ch(&link, 0);
    ch.Send(1, Bytes{1});
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 0), Bytes{2, 2})));
    ASSERT_EQ(phys.frames.size(), 2u);
    EXPECT_EQ(phys.frames[1].size(), 4u);  // the plain acknowledgement went last
    clock.Advance(CCommDataLink::ms_ulTimeoutLengthmsec);
    CTimeOneShot::Tick();
    ASSERT_EQ(phys.frames.size(), 3u);
    EXPECT_EQ(SeqOf(Control(phys.frames[2])), 0u);
    EXPECT_EQ(phys.frames[2].size(), 6u);
}

TEST_F(DataLinkTest, QuietLinkSendsAPoll) {
    RecordingTransport ch(&link, 0);
    ch.Send(1, Bytes{1});
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(0, 0, 0), Bytes{})));  // acknowledged
    phys.frames.clear();
    clock.Advance(CCommDataLink::ms_ulConfirmTimeoutmsec);
    CTimeOneShot::Tick();
    ASSERT_EQ(phys.frames.size(), 1u);
    EXPECT_EQ(Control(phys.frames[0]), 0x03FE);
}

// A reliable layer retires a frame with its sent report; while it holds the report back, the
// frame is still timed and goes again when the time runs out.
TEST_F(DataLinkTest, ReliableLayerHoldingItsReportResendsAfterTheTimeout) {
    phys.reliable = true;
    phys.holdSent = true;
    RecordingTransport ch(&link, 0);
    ch.Send(1, Bytes{1});
    ASSERT_EQ(phys.DataFrames().size(), 1u);
    clock.Advance(CCommDataLink::ms_ulTimeoutLengthmsec - 1);
    CTimeOneShot::Tick();
    EXPECT_EQ(phys.DataFrames().size(), 1u);
    clock.Advance(1);
    CTimeOneShot::Tick();
    auto data = phys.DataFrames();
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[1], data[0]);
    phys.NotifyDataSent();
    EXPECT_EQ(ch.Count("sent"), 1u);
    // Reported at once from now on: nothing is timed any more, so nothing goes again.
    phys.holdSent = false;
    ch.Send(2, Bytes{2});
    clock.Advance(CCommDataLink::ms_ulTimeoutLengthmsec);
    CTimeOneShot::Tick();
    EXPECT_EQ(phys.DataFrames().size(), 3u);
    EXPECT_EQ(ch.Count("sent"), 2u);
}

// The quiet time counts from the last frame written, on either kind of layer: each frame starts
// it again, and the poll goes only after a whole quiet time without frames.
TEST_F(DataLinkTest, QuietTimeCountsFromTheLastFrameWritten) {
    for (bool reliable : {false, true}) {
        SCOPED_TRACE(reliable);
        CapturePhysical layer;
        layer.reliable = reliable;
        CCommDataLink dl(&layer);
        RecordingTransport ch(&dl, 0);
        ch.Send(1, Bytes{1});
        if (!reliable) {
            ASSERT_TRUE(layer.Inject(MakeFrame(DataControl(0, 0, 0), Bytes{})));
        }
        clock.Advance(CCommDataLink::ms_ulConfirmTimeoutmsec - 1000);
        CTimeOneShot::Tick();
        ch.Send(2, Bytes{2});
        if (!reliable) {
            ASSERT_TRUE(layer.Inject(MakeFrame(DataControl(1, 0, 0), Bytes{})));
        }
        layer.frames.clear();
        clock.Advance(CCommDataLink::ms_ulConfirmTimeoutmsec - 1);
        CTimeOneShot::Tick();
        EXPECT_TRUE(layer.frames.empty());
        clock.Advance(1);
        CTimeOneShot::Tick();
        ASSERT_EQ(layer.frames.size(), 1u);
        EXPECT_EQ(Control(layer.frames[0]), 0x03FE);
    }
}

struct StopMonitor : CCommMonitor {
    using CCommMonitor::CCommMonitor;
    bool stop = true;
    int failures = 0;
    int connected = 0;
    bool LinkFailed(unsigned long) override {
        ++failures;
        return stop;
    }
    void LinkConnected() override { ++connected; }
};

TEST_F(DataLinkTest, MonitorThatSaysStopDoesNotWedgeTheLink) {
    StopMonitor monitor(&link);
    monitor.Register();
    RecordingTransport ch(&link, 0);
    phys.fatal = true;
    ch.Send(1, Bytes{1});
    EXPECT_EQ(monitor.failures, 1);
    EXPECT_TRUE(phys.frames.empty());
    // Still refusing while the error lasts; every request asks the monitor again.
    ch.Send(2, Bytes{2});
    EXPECT_EQ(monitor.failures, 2);
    EXPECT_TRUE(phys.frames.empty());

    phys.fatal = false;
    link.Init();  // recovers: the handshake goes out
    ASSERT_EQ(phys.frames.size(), 1u);
    EXPECT_EQ(Control(phys.frames[0]), 0x03E0);
    EXPECT_EQ(ch.Count("reset"), 2u);
    ASSERT_TRUE(phys.Inject(MakeFrame(0x03FF, Bytes{})));
    EXPECT_EQ(monitor.connected, 1);
    EXPECT_FALSE(link.IsInitializing());
    ch.Send(3, Bytes{3});
    ASSERT_EQ(phys.DataFrames().size(), 1u);
    EXPECT_EQ(Control(phys.DataFrames()[0]), 0x001E);
}

TEST_F(DataLinkTest, RetriesAskTheMonitorEveryThirdTimeAndResetRecovers) {
    StopMonitor monitor(&link);
    monitor.Register();
    monitor.stop = false;
    RecordingTransport ch(&link, 0);
    ch.Send(1, Bytes{1});
    for (int i = 0; i < 3; ++i) {
        clock.Advance(CCommDataLink::ms_ulTimeoutLengthmsec);
        CTimeOneShot::Tick();
    }
    EXPECT_EQ(monitor.failures, 1);
    EXPECT_FALSE(link.IsFailed());
    monitor.stop = true;
    for (int i = 0; i < 3; ++i) {
        clock.Advance(CCommDataLink::ms_ulTimeoutLengthmsec);
        CTimeOneShot::Tick();
    }
    EXPECT_EQ(monitor.failures, 2);
    EXPECT_TRUE(link.IsFailed());
    // Failed: received frames wait and no data goes out (the quiet-time poll still may).
    const size_t sent = phys.DataFrames().size();
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 0), Bytes{1, 2})));
    for (int i = 0; i < 30; ++i) {
        clock.Advance(CCommDataLink::ms_ulTimeoutLengthmsec);
        CTimeOneShot::Tick();
    }
    EXPECT_EQ(phys.DataFrames().size(), sent);
    EXPECT_TRUE(ch.received.empty());

    link.Reset(true);
    EXPECT_FALSE(link.IsFailed());
    ch.Send(2, Bytes{2});
    EXPECT_EQ(phys.DataFrames().size(), sent + 1);
}

TEST_F(DataLinkTest, InitHandshakeBetweenTwoEnds) {
    // Peer side answers an init request with a reset and the acknowledgement.
    CapturePhysical peerPhys;
    CCommDataLink peer(&peerPhys);
    RecordingTransport peerCh(&peer, 0);
    ASSERT_TRUE(peerPhys.Inject(MakeFrame(0x03E0, Bytes{})));
    ASSERT_EQ(peerPhys.frames.size(), 1u);
    EXPECT_EQ(peerPhys.frames[0], MakeFrame(0x03FF, Bytes{}));

    // An end that is initialising discards everything but the acknowledgement, init requests
    // included.
    link.Init();
    RecordingTransport ch(&link, 0);
    ASSERT_TRUE(phys.Inject(MakeFrame(0x03E0, Bytes{})));
    ASSERT_TRUE(phys.Inject(MakeFrame(DataControl(30, 0, 0), Bytes{1, 2})));
    EXPECT_TRUE(ch.received.empty());
    EXPECT_EQ(phys.frames.size(), 1u);
    // Init requests repeat on the timeout.
    clock.Advance(CCommDataLink::ms_ulTimeoutLengthmsec);
    CTimeOneShot::Tick();
    ASSERT_EQ(phys.frames.size(), 2u);
    EXPECT_EQ(Control(phys.frames[1]), 0x03E0);
}

// Init sends its request and asks the physical layer to connect again. A layer that drops the
// connection for that loses the request: it goes again as soon as the new connection is made, not
// a time-out later. A connection made while no request is outstanding sends nothing.
TEST_F(DataLinkTest, AnOutstandingInitRequestGoesAgainOnANewConnection) {
    struct SReconnecting : CapturePhysical {
        void Reconnected() {
            if (m_pHandler) m_pHandler->Connected();
        }
    } layer;
    layer.reliable = layer.fast = true;
    CCommDataLink end(&layer);
    RecordingTransport ch(&end, 0);
    end.Init();
    ASSERT_EQ(layer.frames.size(), 1u);
    layer.Reconnected();
    ASSERT_EQ(layer.frames.size(), 2u);
    EXPECT_EQ(Control(layer.frames[1]), 0x03E0);
    EXPECT_TRUE(end.IsInitializing());

    ASSERT_TRUE(layer.Inject(MakeFrame(0x03FF, Bytes{}, false)));
    ASSERT_FALSE(end.IsInitializing());
    layer.Reconnected();
    EXPECT_EQ(layer.frames.size(), 2u);
}

TEST_F(DataLinkTest, StateDumpHasTheDocumentedLines) {
    RecordingTransport ch(&link, 4);
    std::string text;
    link.FillDebugStatus(text);
    EXPECT_EQ(
        text.rfind("m_uiNumRcv = 0 \r\nm_fLastSpecial = false \r\nm_uiRetryCount = 0 \r\n", 0), 0u);
    EXPECT_NE(text.find("Packet 30: uiChannel = 0  uiAck = 0 uiSeq = 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("m_uiLastChanel = 31\r\n\r\nChannel: 4\r\nm_uiNextQueueItem = 0\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("QueueItem  64: ID = 0  Size = 0 Sent = 4294967295\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\nPhysical\r\n"), std::string::npos);
}

}  // namespace
