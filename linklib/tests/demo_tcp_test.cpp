// The demo's TCP layer over a socket pair: frames queued by the data link go out together in one
// write, arrive whole and in order, and a queue past its limit holds the frame's report until it
// has gone out.
#include "linklib/demo/demo_tcp.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <vector>

#include "link_test_util.h"

namespace {

using namespace linktest;

struct Counter : CCommPhysicalEvH {
    using CCommPhysicalEvH::CCommPhysicalEvH;
    int sent = 0;
    std::vector<Bytes> frames;
    void DataSent() override { ++sent; }
    void DataAvailable() override {
        const char* p = m_pPhysical->GetPacketBuff();
        frames.emplace_back(p, p + m_pPhysical->GetPacketSize());
        m_pPhysical->FreePacket();
    }
    void Connected() override {}
    void Disconnected() override {}
};

class DemoTcp : public ::testing::Test {
protected:
    DemoTcp() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ca.Register();
        cb.Register();
        a.Attach(CUniqueFd(fds[0]));
        b.Attach(CUniqueFd(fds[1]));
    }
    void SendFrame(size_t size, unsigned seed) {
        const Bytes f = Pattern(size, seed);
        a.Send(reinterpret_cast<const char*>(f.data()), 4,
               reinterpret_cast<const char*>(f.data() + 4), static_cast<int>(size - 4), nullptr, 0);
    }
    CDemoTcpPhysical a{"a"}, b{"b"};
    Counter ca{&a}, cb{&b};
};

TEST_F(DemoTcp, QueuedFramesGoOutInOneWrite) {
    for (unsigned i = 0; i < 32; ++i) SendFrame(1004, i);
    EXPECT_EQ(ca.sent, 32);  // each reported written as soon as it is queued
    EXPECT_EQ(a.Writes(), 0u);
    ASSERT_TRUE(a.WantsWrite());
    a.OnWritable();
    EXPECT_EQ(a.Writes(), 1u);
    EXPECT_FALSE(a.WantsWrite());
    b.OnReadable();
    ASSERT_EQ(cb.frames.size(), 32u);
    for (unsigned i = 0; i < 32; ++i) EXPECT_EQ(cb.frames[i], Pattern(1004, i)) << i;
}

TEST_F(DemoTcp, AFullQueueReportsTheFrameOnceItHasGoneOut) {
    const size_t frames = CDemoTcpPhysical::kMaxQueuedBytes / 1006 + 1;
    for (unsigned i = 0; i < frames; ++i) SendFrame(1004, i);
    EXPECT_EQ(ca.sent, static_cast<int>(frames) - 1);
    a.OnWritable();
    EXPECT_EQ(ca.sent, static_cast<int>(frames));
    EXPECT_EQ(a.Writes(), 1u);
    b.OnReadable();
    EXPECT_EQ(cb.frames.size(), frames);

    // A held frame that the data link takes back never reaches the stream; the others do.
    for (unsigned i = 0; i < frames; ++i) SendFrame(1004, 100 + i);
    a.ResetSend();
    a.OnWritable();
    b.OnReadable();
    ASSERT_EQ(cb.frames.size(), 2 * frames - 1);
    EXPECT_EQ(cb.frames.back(), Pattern(1004, 100 + static_cast<unsigned>(frames) - 2));
}

}  // namespace
