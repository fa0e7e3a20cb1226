// Two complete ends of the link (data link and transports on several channels) exchanging
// messages over the in-process layer and over the lossy layer, with time driven by the test clock.
#include <gtest/gtest.h>

#include <memory>

#include "link_test_util.h"
#include "linklib/comlocal.h"
#include "linklib/comlossy.h"

namespace {

using namespace linktest;

constexpr unsigned kChannels = 5;
const size_t kSizes[] = {0, 1, 1024, 1025, 8128, 32012};

struct End {
    explicit End(CCommPhysical* phys) : link(phys) {
        for (unsigned c = 0; c < kChannels; ++c)
            channels.push_back(std::make_unique<RecordingTransport>(&link, static_cast<int>(c)));
    }
    CCommDataLink link;
    std::vector<std::unique_ptr<RecordingTransport>> channels;
};

struct Monitor : CCommMonitor {
    using CCommMonitor::CCommMonitor;
    int connected = 0;
    void LinkConnected() override { ++connected; }
};

// Every channel of `from` sends every size once, in a channel-dependent order; returns what each
// channel of the receiver must see, in order.
std::vector<std::vector<std::pair<unsigned char, Bytes>>> QueueAll(End& from, unsigned salt) {
    std::vector<std::vector<std::pair<unsigned char, Bytes>>> expect(kChannels);
    for (unsigned c = 0; c < kChannels; ++c) {
        for (size_t k = 0; k < std::size(kSizes); ++k) {
            const size_t i = (k + c) % std::size(kSizes);
            const auto id = static_cast<unsigned char>(salt + 10 * c + i);
            Bytes body = Pattern(kSizes[i], id);
            expect[c].emplace_back(id, body);
            EXPECT_TRUE(from.channels[c]->Send(id, body));
        }
    }
    return expect;
}

void CheckReceived(const End& to,
                   const std::vector<std::vector<std::pair<unsigned char, Bytes>>>& expect) {
    for (unsigned c = 0; c < kChannels; ++c) {
        const auto& got = to.channels[c]->received;
        ASSERT_EQ(got.size(), expect[c].size()) << "channel " << c;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].id, expect[c][i].first) << "channel " << c << " message " << i;
            EXPECT_EQ(got[i].size, expect[c][i].second.size());
            EXPECT_TRUE(got[i].data == expect[c][i].second) << "channel " << c << " message " << i;
        }
    }
}

std::string Dump(const CCommDataLink& link) {
    std::string text;
    link.FillDebugStatus(text);
    return text;
}

size_t CountSent(const End& e) {
    size_t n = 0;
    for (const auto& c : e.channels) n += c->Count("sent");
    return n;
}

size_t CountReceived(const End& e) {
    size_t n = 0;
    for (const auto& c : e.channels) n += c->received.size();
    return n;
}

// Two ends joined over one kind of layer, on a test clock set before the ends exist.
template <class Layer>
class JoinedEnds : public ::testing::Test {
protected:
    JoinedEnds() { Layer::Join(pa, pb); }

    CTimeManualClock clock{100};
    CTimeScopedClock scoped{clock};
    Layer pa, pb;
    End a{&pa}, b{&pb};
};

class LocalExchange : public JoinedEnds<CCommPhysicalLocal> {};

TEST_F(LocalExchange, AllSizesOnSeveralChannelsBothWays) {
    Monitor monitor(&a.link);
    monitor.Register();
    a.link.Init();
    CCommPhysicalLocal::Pump(pa, pb);
    ASSERT_EQ(monitor.connected, 1);

    auto toB = QueueAll(a, 0);
    auto toA = QueueAll(b, 100);
    CCommPhysicalLocal::Pump(pa, pb);
    CheckReceived(b, toB);
    CheckReceived(a, toA);
    const size_t total = kChannels * std::size(kSizes);
    EXPECT_EQ(CountSent(a), total);
    EXPECT_EQ(CountSent(b), total);
    EXPECT_EQ(a.link.GetDrops().ulBadCrc + b.link.GetDrops().ulBadCrc, 0u);
}

TEST_F(LocalExchange, PeerRestartResetsBothEndsAndReportsQueuedMessages) {
    Monitor monitor(&a.link);
    monitor.Register();

    QueueAll(a, 0);
    QueueAll(b, 100);
    // Let a few frames across, so that both ends are mid-message.
    for (int i = 0; i < 12; ++i) {
        pa.DeliverPending();
        pb.DeliverPending();
    }
    const size_t total = kChannels * std::size(kSizes);
    ASSERT_LT(CountReceived(b), total);
    a.link.Init();  // the desktop end restarts the link
    CCommPhysicalLocal::Pump(pa, pb);
    EXPECT_EQ(monitor.connected, 1);
    // Every message is accounted for exactly once on each end: sent before the restart, or reset.
    for (End* e : {&a, &b}) {
        for (const auto& c : e->channels) {
            EXPECT_EQ(c->Count("sent") + c->Count("reset"), std::size(kSizes));
            EXPECT_TRUE(c->IsSendQueueEmpty());
        }
    }
    size_t discarded = 0;
    for (const auto& c : b.channels) discarded += c->Count("discardmem");
    for (const auto& c : a.channels) discarded += c->Count("discardmem");
    EXPECT_GT(discarded, 0u);

    // Afterwards the link starts again from sequence 0 and carries everything.
    for (End* e : {&a, &b})
        for (auto& c : e->channels) {
            c->received.clear();
            c->events.clear();
        }
    auto toB = QueueAll(a, 50);
    auto toA = QueueAll(b, 150);
    CCommPhysicalLocal::Pump(pa, pb);
    CheckReceived(b, toB);
    CheckReceived(a, toA);
}

TEST_F(LocalExchange, AnalysisDataBlockGoesThroughInOnePump) {
    Bytes block = Pattern(32012, 18);
    ASSERT_TRUE(b.channels[3]->Send(18, block));
    const unsigned frames = CCommPhysicalLocal::Pump(pa, pb);
    EXPECT_EQ(frames, 32u);  // 32 packets, no acknowledgement traffic on a reliable layer
    ASSERT_EQ(a.channels[3]->received.size(), 1u);
    EXPECT_TRUE(a.channels[3]->received[0].data == block);
}

// Runs both lossy ends on the test clock until `done` or the simulated time runs out.
template <class Done>
bool RunLossy(CCommPhysicalLossy& pa, CCommPhysicalLossy& pb, CTimeManualClock& clock, Done done,
              uint32_t maxMsec) {
    for (uint32_t t = 0; t < maxMsec; t += 5) {
        CCommPhysicalLossy::Pump(pa, pb);
        CTimeOneShot::Tick();
        CCommPhysicalLossy::Pump(pa, pb);
        if (done()) return true;
        clock.Advance(5);
    }
    return false;
}

// Faults on the frames each end sends. Frames held back hold back everything behind them, as on
// every medium the link runs on, so they are tried in both directions like the other faults.
struct FaultCase {
    const char* name;
    SLossyFaults aToB;
    SLossyFaults bToA;
    bool bothWays;
};

class LossyLink : public JoinedEnds<CCommPhysicalLossy> {};
class LossyExchange : public LossyLink, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LossyExchange, EverythingArrivesOnceInOrder) {
    const SLossyFaults faults = GetParam().aToB;
    pa.SetFaults(faults, 1234);
    pb.SetFaults(GetParam().bToA, 5678);
    const bool bothWays = GetParam().bothWays;

    Monitor monitor(&a.link);
    monitor.Register();
    a.link.Init();
    ASSERT_TRUE(RunLossy(
        pa, pb, clock, [&] { return monitor.connected > 0; }, 60000));

    auto toB = QueueAll(a, 0);
    std::vector<std::vector<std::pair<unsigned char, Bytes>>> toA(kChannels);
    if (bothWays) toA = QueueAll(b, 100);
    const size_t total = kChannels * std::size(kSizes);
    const size_t back = bothWays ? total : 0;
    ASSERT_TRUE(RunLossy(
        pa, pb, clock,
        [&] {
            return CountReceived(a) == back && CountReceived(b) == total && CountSent(a) == total &&
                   CountSent(b) == back;
        },
        3600 * 1000))
        << "received " << CountReceived(a) << "/" << CountReceived(b) << " sent " << CountSent(a)
        << "/" << CountSent(b) << "\n"
        << Dump(a.link) << "\n----\n"
        << Dump(b.link);
    CheckReceived(b, toB);
    CheckReceived(a, toA);
    for (End* e : {&a, &b})
        for (const auto& c : e->channels) EXPECT_EQ(c->Count("reset"), 0u);

    // The faults really happened, and the link really used its defences.
    const SLossyCounts& ca = pa.Counts();
    EXPECT_EQ(faults.uiDropPercent > 0, ca.ulDropped > 0);
    EXPECT_EQ(faults.uiDuplicatePercent > 0, ca.ulDuplicated > 0);
    EXPECT_EQ(faults.uiDelayPercent > 0, ca.ulDelayed > 0);
    if (faults.uiCorruptPercent) {
        EXPECT_GT(ca.ulCorrupted, 0u);
        EXPECT_GT(a.link.GetDrops().ulBadCrc + b.link.GetDrops().ulBadCrc, 0u);
    }
}

SLossyFaults Faults(unsigned drop, unsigned dup, unsigned corrupt, unsigned delay) {
    SLossyFaults f;
    f.uiDropPercent = drop;
    f.uiDuplicatePercent = dup;
    f.uiCorruptPercent = corrupt;
    f.uiDelayPercent = delay;
    f.ulMaxDelayMsec = 4;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LossyExchange,
    ::testing::Values(FaultCase{"clean", Faults(0, 0, 0, 0), Faults(0, 0, 0, 0), true},
                      FaultCase{"drops", Faults(10, 0, 0, 0), Faults(10, 0, 0, 0), true},
                      FaultCase{"duplicates", Faults(0, 10, 0, 0), Faults(0, 10, 0, 0), true},
                      FaultCase{"corruption", Faults(0, 0, 10, 0), Faults(0, 0, 10, 0), true},
                      FaultCase{"mixed", Faults(8, 5, 5, 0), Faults(8, 5, 5, 0), true},
                      FaultCase{"delays", Faults(0, 0, 0, 15), Faults(0, 0, 0, 15), true},
                      FaultCase{"delaysAndLosses", Faults(8, 5, 5, 10), Faults(8, 5, 5, 10), true}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Two ends that each fill their window with a 32,012-byte message acknowledge each other's data
// with plain acknowledgements: both messages cross long before any packet timer runs out.
TEST_F(LossyLink, FullWindowsBothWaysNeedNoTimeOut) {
    pa.KeepSentFrames(true);
    pb.KeepSentFrames(true);
    const Bytes toB = Pattern(32012, 1), toA = Pattern(32012, 2);
    ASSERT_TRUE(a.channels[3]->Send(18, toB));
    ASSERT_TRUE(b.channels[3]->Send(18, toA));
    EXPECT_EQ(a.link.GetNumBuffered(), CCommDataLink::kMaxBuffered);
    EXPECT_EQ(b.link.GetNumBuffered(), CCommDataLink::kMaxBuffered);
    ASSERT_TRUE(RunLossy(
        pa, pb, clock,
        [&] {
            return a.channels[3]->received.size() == 1 && b.channels[3]->received.size() == 1 &&
                   CountSent(a) == 1 && CountSent(b) == 1;
        },
        CCommDataLink::ms_ulTimeoutLengthmsec / 4))
        << Dump(a.link) << "\n----\n"
        << Dump(b.link);
    EXPECT_TRUE(b.channels[3]->received[0].data == toB);
    EXPECT_TRUE(a.channels[3]->received[0].data == toA);
    // 32 data packets each way, none of them twice.
    for (const CCommPhysicalLossy* p : {&pa, &pb}) {
        size_t data = 0;
        for (const auto& f : p->SentFrames()) data += f.size() > 4;
        EXPECT_EQ(data, 32u);
    }
}

TEST_F(LossyLink, CompressibleDataTravelsCompressed) {
    pa.KeepSentFrames(true);
    Bytes zeros(8128, 0);
    ASSERT_TRUE(a.channels[1]->Send(5, zeros));
    ASSERT_TRUE(RunLossy(
        pa, pb, clock, [&] { return CountSent(a) == 1; }, 10000));
    ASSERT_EQ(b.channels[1]->received.size(), 1u);
    EXPECT_TRUE(b.channels[1]->received[0].data == zeros);
    size_t wire = 0;
    for (const auto& f : pa.SentFrames()) {
        wire += f.size();
        if (f.size() > 4) {
            EXPECT_TRUE(static_cast<unsigned char>(f[3]) & 0x80);
        }
    }
    EXPECT_LT(wire, 400u);
}

TEST_F(LossyLink, DeadLinkIsReportedAndInitBringsItBack) {
    struct StopAfter : Monitor {
        using Monitor::Monitor;
        unsigned long lastRetry = 0;
        bool LinkFailed(unsigned long retry) override {
            lastRetry = retry;
            return retry >= 6;
        }
    } monitor(&a.link);
    monitor.Register();

    SLossyFaults all;
    all.uiDropPercent = 100;
    pa.SetFaults(all, 1);
    ASSERT_TRUE(a.channels[0]->Send(1, Bytes{1, 2, 3}));
    ASSERT_TRUE(RunLossy(
        pa, pb, clock, [&] { return a.link.IsFailed(); }, 60000));
    EXPECT_EQ(monitor.lastRetry, 6u);

    pa.SetFaults(SLossyFaults{}, 1);
    a.link.Init();
    ASSERT_TRUE(RunLossy(
        pa, pb, clock, [&] { return monitor.connected > 0; }, 10000));
    EXPECT_EQ(a.channels[0]->Count("reset"), 1u);  // the message queued before is reported
    ASSERT_TRUE(a.channels[0]->Send(2, Bytes{4, 5}));
    ASSERT_TRUE(RunLossy(
        pa, pb, clock, [&] { return b.channels[0]->received.size() == 1; }, 10000));
    EXPECT_EQ(b.channels[0]->received[0].data, (Bytes{4, 5}));
}

}  // namespace
