#include <gtest/gtest.h>

#include <memory>

#include "link_test_util.h"
#include "linklib/comlocal.h"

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

}  // namespace
