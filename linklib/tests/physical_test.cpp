#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "link_test_util.h"
#include "linklib/comlocal.h"
#include "linklib/comlossy.h"

namespace {

using namespace linktest;

struct Reader : CCommPhysicalEvH {
    using CCommPhysicalEvH::CCommPhysicalEvH;
    std::vector<Bytes> frames;
    bool freeAtOnce = true;
    void DataAvailable() override {
        const char* p = m_pPhysical->GetPacketBuff();
        frames.emplace_back(p, p + m_pPhysical->GetPacketSize());
        if (freeAtOnce) m_pPhysical->FreePacket();
    }
    void DataSent() override {}
    void Connected() override {}
    void Disconnected() override {}
};

TEST(PhysicalRing, HoldsEightFramesAndGivesThemBackInOrder) {
    CapturePhysical phys;
    // No handler yet: the ring still fills.
    for (unsigned char i = 0; i < 8; ++i) ASSERT_TRUE(phys.Inject(Bytes(i + 1u, i)));
    EXPECT_EQ(phys.GetRecieveBuff(), nullptr);  // all eight hold frames
    Reader reader(&phys);
    reader.Register();
    for (unsigned char i = 0; i < 8; ++i) {
        ASSERT_EQ(phys.GetPacketSize(), i + 1);
        EXPECT_EQ(Bytes(phys.GetPacketBuff(), phys.GetPacketBuff() + i + 1), Bytes(i + 1u, i));
        phys.FreePacket();
    }
    ASSERT_TRUE(phys.Inject(Bytes{42}));
    ASSERT_EQ(reader.frames.size(), 1u);
    EXPECT_EQ(reader.frames[0], Bytes{42});
    // Freeing with nothing held does not run the ring ahead of what arrived.
    phys.FreePacket();
    ASSERT_TRUE(phys.Inject(Bytes{43}));
    EXPECT_EQ(reader.frames.back(), Bytes{43});
}

// Frames handed over where the layer read them share the ring with copied ones, in arrival
// order; before the layer reuses its memory the frames not yet freed move into their buffers.
TEST(PhysicalRing, FramesInPlaceKeepTheirOrderAndSurviveTheLayerReusingItsMemory) {
    CapturePhysical phys;
    Reader reader(&phys);
    reader.Register();
    reader.freeAtOnce = false;
    std::vector<char> read = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(phys.NotifyFrameInPlace(read.data(), 2));
    ASSERT_TRUE(phys.Inject(Bytes{9}));
    ASSERT_TRUE(phys.NotifyFrameInPlace(read.data() + 2, 4));
    phys.CopyFramesInPlace();
    std::fill(read.begin(), read.end(), 0);  // the layer reads the next bytes over them
    const std::vector<Bytes> expected = {Bytes{1, 2}, Bytes{9}, Bytes{3, 4, 5, 6}};
    for (const Bytes& frame : expected) {
        ASSERT_EQ(phys.GetPacketSize(), static_cast<int>(frame.size()));
        EXPECT_EQ(Bytes(phys.GetPacketBuff(), phys.GetPacketBuff() + frame.size()), frame);
        phys.FreePacket();
    }
    // A full ring takes nothing in place either, and its slots come back for both kinds.
    for (unsigned char i = 0; i < 8; ++i) ASSERT_TRUE(phys.NotifyFrameInPlace(read.data(), 1));
    EXPECT_FALSE(phys.NotifyFrameInPlace(read.data(), 1));
    EXPECT_EQ(phys.GetRecieveBuff(), nullptr);
    phys.FreePacket();
    EXPECT_NE(phys.GetRecieveBuff(), nullptr);
    EXPECT_FALSE(phys.NotifyFrameInPlace(read.data(), 1)) << "the next buffer is lent";
}

TEST(PhysicalRing, DestroyedHandlerIsForgotten) {
    CapturePhysical phys;
    {
        Reader reader(&phys);
        reader.Register();
        ASSERT_TRUE(phys.Inject(Bytes{1}));
        EXPECT_EQ(reader.frames.size(), 1u);
    }
    EXPECT_TRUE(phys.Inject(Bytes{2}));  // no handler to call any more
    phys.NotifyDataSent();
    // And a handler whose layer goes first does not reach back into it.
    auto layer = std::make_unique<CapturePhysical>();
    Reader orphan(layer.get());
    orphan.Register();
    layer.reset();
}

TEST(LocalLayer, FrameWaitsWhileThePeerHasNoFreeBuffer) {
    CCommPhysicalLocal a, b;
    Reader ra(&a), rb(&b);
    ra.Register();
    rb.Register();
    rb.freeAtOnce = false;  // b keeps every frame it gets
    CCommPhysicalLocal::Join(a, b);
    EXPECT_TRUE(a.IsLocal() && a.IsFast() && a.IsReliable() && a.IsConnected());
    for (int i = 0; i < 9; ++i) {
        const char byte = static_cast<char>(i);
        a.Send(&byte, 1, nullptr, 0, nullptr, 0);
        CCommPhysicalLocal::Pump(a, b);
    }
    EXPECT_EQ(rb.frames.size(), 8u);
    EXPECT_TRUE(a.HasPending());  // the ninth waits, nothing is lost or overwritten
    b.FreePacket();
    EXPECT_EQ(CCommPhysicalLocal::Pump(a, b), 1u);
    EXPECT_FALSE(a.HasPending());
    for (char i = 1; i <= 8; ++i) {  // the ring now holds frames 1 to 8, in order
        ASSERT_EQ(b.GetPacketSize(), 1);
        EXPECT_EQ(b.GetPacketBuff()[0], i);
        b.FreePacket();
    }
    a.Disconnect();
    EXPECT_FALSE(b.IsConnected());
}

// The lossy layer may drop, duplicate, damage and hold back frames, but what arrives arrives in
// the order it was sent: a held-back frame holds back everything behind it.
class LossyLayer : public ClockedTest {
protected:
    LossyLayer() { CCommPhysicalLossy::Join(a, b); }
    void SendNumbered(unsigned n) {
        const char bytes[2] = {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
        a.Send(bytes, 2, nullptr, 0, nullptr, 0);
    }
    static unsigned Number(const Bytes& f) { return f.size() == 2 ? f[0] | (f[1] << 8) : ~0u; }
    void Run(uint32_t msec) {
        for (uint32_t t = 0; t < msec; ++t) {
            CCommPhysicalLossy::Pump(a, b);
            clock.Advance(1);
        }
        CCommPhysicalLossy::Pump(a, b);
    }

    CCommPhysicalLossy a, b;
    Reader rb{&b};
};

TEST_F(LossyLayer, ADelayedFrameHoldsBackTheFramesBehindIt) {
    rb.Register();
    SendNumbered(0);
    a.DelayNext(50);
    SendNumbered(1);
    SendNumbered(2);
    SendNumbered(3);
    Run(10);
    // Frame 0 is through; 2 and 3 were due long ago but wait behind 1.
    ASSERT_EQ(rb.frames.size(), 1u);
    Run(60);
    ASSERT_EQ(rb.frames.size(), 4u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Number(rb.frames[i]), i);
    EXPECT_EQ(a.Counts().ulDelayed, 1u);
}

TEST_F(LossyLayer, RandomFaultsNeverReorder) {
    rb.Register();
    SLossyFaults f;
    f.uiDropPercent = 10;
    f.uiDuplicatePercent = 10;
    f.uiDelayPercent = 30;
    f.ulMaxDelayMsec = 20;
    f.ulFrameMsec = 0;
    a.SetFaults(f, 99);
    for (unsigned i = 0; i < 2000; ++i) {
        SendNumbered(i);
        if (i % 5 == 0) Run(1);  // several frames share a millisecond, others do not
    }
    Run(100);
    const SLossyCounts& c = a.Counts();
    ASSERT_GT(c.ulDelayed, 0u);
    ASSERT_GT(c.ulDuplicated, 0u);
    ASSERT_GT(c.ulDropped, 0u);
    EXPECT_EQ(rb.frames.size(), 2000u - c.ulDropped + c.ulDuplicated);
    for (size_t i = 1; i < rb.frames.size(); ++i)
        ASSERT_LE(Number(rb.frames[i - 1]), Number(rb.frames[i])) << "frame " << i;
}

}  // namespace
