// The channel front ends over an in-process link to a controller end made of recording channels.
#include "desktop/instrument/channel_front_ends.h"

#include <gtest/gtest.h>

#include "linklib/comlocal.h"
#include "test_support.h"

using namespace instrtest;

namespace {

// Drives the desktop's init, manual and operation front ends over an in-process link whose far end
// only records what arrives. A test makes requests, pumps the two physical ends so that the
// messages cross, and then queues the controller's replies by hand. The requester objects note
// each callback as a short string, so one comparison checks what came, to whom and in what order.
// Nothing moves without a pump, which lets tests catch messages still waiting to be sent.
struct ManualReplies : CComManualFENotify {
    std::vector<std::string> got;
    std::string name;
    explicit ManualReplies(std::string n = "") : name(std::move(n)) {}
    void FullStatus(const CComManualTypes::SFullHardwareState& s) override {
        got.push_back("status " + std::to_string(static_cast<unsigned char>(s.bytes[0])));
    }
    void RcvPressureReference(float r) override { got.push_back("ref " + std::to_string(r)); }
};

struct OperReplies : CComOperFENotify {
    std::vector<std::string> got;
    void RcvOperState(const CComOperTypes::SOperationState& s) override {
        got.push_back("state " + std::to_string(static_cast<unsigned char>(s.bytes[0])));
    }
    void RcvLogData(unsigned long size, const char*) override {
        got.push_back("log " + std::to_string(size));
    }
    // Byte 32011 is the last of the 32012-byte record, so a right value here shows that the record
    // arrived to its end.
    void RcvAnalysisData(const CComOperTypes::SAnalysisData& d) override {
        got.push_back("data " + std::to_string(static_cast<unsigned char>(d.bytes[32011])));
    }
    void StartLost(unsigned char request) override {
        got.push_back("lost " + std::to_string(request));
    }
};

// The body is zero except for its marked ends. A last of 0 leaves the final byte alone, so a
// one-byte record keeps first.
Bytes FrameRecord(size_t size, char first, char last = 0) {
    Bytes b(size, 0);
    if (size > 0) {
        b.front() = first;
        b.back() = last ? last : b.back();
    }
    return b;
}

// The members are declared in order of dependence: the links point at the physical ends, and the
// front ends and recording channels at the links. Destruction runs the other way, so nothing
// outlives what it points to.
class FrontEndTest : public ::testing::Test {
protected:
    FrontEndTest() {
        CCommPhysicalLocal::Join(desktopPhys, controllerPhys);
        // The index in the vector is also the channel number: 1 is init, 2 manual and 3 operation.
        for (int c = 0; c < 4; ++c)
            controller.push_back(std::make_unique<RecordingChannel>(&controllerLink, c));
        desktopLink.Init();
        Pump();
    }
    void Pump() { CCommPhysicalLocal::Pump(desktopPhys, controllerPhys); }
    // A failed ASSERT in a helper only leaves the helper, so a refused reply marks the test as
    // failed but the test goes on.
    void Reply(int channel, unsigned char id, Bytes body) {
        ASSERT_TRUE(controller[static_cast<size_t>(channel)]->Queue(id, std::move(body)));
        Pump();
    }

    LinkClock clock;
    CCommPhysicalLocal desktopPhys, controllerPhys;
    CCommDataLink desktopLink{&desktopPhys}, controllerLink{&controllerPhys};
    std::vector<std::unique_ptr<RecordingChannel>> controller;
    CComInitFE init{&desktopLink};
    CComManualFE manual{&desktopLink};
    CComOperFE oper{&desktopLink};
};

}  // namespace

TEST_F(FrontEndTest, RequestsCarryTheirIdsAndExactBodies) {
    ASSERT_TRUE(manual.ReqOpenValve(7, 1));
    ASSERT_TRUE(manual.ReqPulseValve(3, 250));
    ASSERT_TRUE(manual.ReqServoSampleTarget(1.5f));
    CAnalysisDataTypes::SStartAnalysis start;
    // Marks on the first and last of the 8128 bytes show below that the whole record crossed the
    // link.
    start.bytes[0] = 'S';
    start.bytes[8127] = 'E';
    ASSERT_TRUE(oper.StartAnalysis(start));
    start.bytes[0] = 'X';  // the message holds its own copy
    ASSERT_TRUE(oper.DoneToIdle());
    Pump();

    auto& m = controller[2]->received;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].first, 1);
    // Both arguments travel as 32-bit little-endian words: 7, then 1.
    EXPECT_EQ(m[0].second, (Bytes{7, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(m[1].first, 3);
    EXPECT_EQ(m[1].second, (Bytes{3, 0, 0, 0, static_cast<char>(250), 0, 0, 0}));
    EXPECT_EQ(m[2].first, 7);
    // 1.5f is 0x3FC00000, sent lowest byte first.
    EXPECT_EQ(m[2].second, (Bytes{0, 0, static_cast<char>(0xC0), 0x3F}));
    auto& o = controller[3]->received;
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0].first, 5);
    ASSERT_EQ(o[0].second.size(), 8128u);
    EXPECT_EQ(o[0].second.front(), 'S');
    EXPECT_EQ(o[0].second.back(), 'E');
    EXPECT_EQ(o[1].first, 4);
    EXPECT_TRUE(o[1].second.empty());
}

TEST_F(FrontEndTest, RepliesGoToTheirRequestersInOrderAndWrongSizesAreDropped) {
    ManualReplies first("first"), second("second");
    ASSERT_TRUE(manual.ReqFullStatus(&first));
    ASSERT_TRUE(manual.ReqFullStatus(&second));
    Pump();
    Reply(2, 100, FrameRecord(115, 9));  // one byte short: nobody hears of it
    Reply(2, 100, FrameRecord(116, 1));
    Reply(2, 100, FrameRecord(116, 2));
    // Had the short record used up a waiting requester, first would have got nothing and second
    // would have got status 1.
    EXPECT_EQ(first.got, std::vector<std::string>{"status 1"});
    EXPECT_EQ(second.got, std::vector<std::string>{"status 2"});
    EXPECT_EQ(manual.Outstanding(), 0u);
}

TEST_F(FrontEndTest, AReplyGoesToARequesterOfItsOwnKind) {
    OperReplies poller, run;
    ASSERT_TRUE(oper.ReqOperState(&poller));
    ASSERT_TRUE(oper.ReqAnalysisData(&run));
    Pump();
    // The analysis data comes first (and an unasked log block): neither may reach the poller.
    Reply(3, 101, FrameRecord(12, 1));
    Bytes data = FrameRecord(32012, 1, 42);
    Reply(3, 103, data);
    Reply(3, 100, FrameRecord(100, 5));
    // The poller asked first and was answered last, so a reply is matched by its kind before its
    // place in the line.
    EXPECT_EQ(poller.got, std::vector<std::string>{"state 5"});
    EXPECT_EQ(run.got, std::vector<std::string>{"data 42"});
}

TEST_F(FrontEndTest, ResetAndDisconnectForgetWaitingRequesters) {
    ManualReplies a;
    ASSERT_TRUE(manual.ReqFullStatus(&a));
    EXPECT_EQ(manual.Outstanding(), 1u);
    // No reply can come for requests made before a reset. Requesters left in the ring would take
    // the replies meant for later ones.
    desktopLink.Reset(true);
    EXPECT_EQ(manual.Outstanding(), 0u);

    ManualReplies b;
    desktopLink.Init();
    Pump();
    ASSERT_TRUE(manual.ReqFullStatus(&b));
    // The loss of the physical connection must reach the front end by itself, as nothing is pumped
    // after it.
    desktopPhys.Disconnect();
    EXPECT_EQ(manual.Outstanding(), 0u);
}

// A start that a link reset drops before it went out whole is never run by the analyzer, which
// says nothing of it: the sinks are told, so that a run does not wait for it without end. Other
// dropped requests, and a start that went out, are not reported.
TEST_F(FrontEndTest, AStartDroppedByALinkResetIsToldToTheSinks) {
    OperReplies sink;
    oper.AddNotify(&sink);
    ASSERT_TRUE(oper.StartAnalysis(CAnalysisDataTypes::SStartAnalysis{}));
    ASSERT_TRUE(oper.DoneToIdle());
    ASSERT_TRUE(oper.StartMatchTransducers());
    desktopLink.Reset(true);
    // Nothing was pumped, so all three messages were still queued at the reset. The two starts, 5
    // and 12, are reported in the order they were made; the DoneToIdle between them is dropped
    // silently.
    EXPECT_EQ(sink.got, (std::vector<std::string>{"lost 5", "lost 12"}));

    sink.got.clear();
    desktopLink.Init();
    Pump();
    ASSERT_TRUE(oper.StartPo(CComOperTypes::SPoOptions{}));
    Pump();
    desktopLink.Reset(true);
    EXPECT_TRUE(sink.got.empty()) << "a start that went out whole is the analyzer's";
    oper.RemoveNotify(&sink);
}

TEST_F(FrontEndTest, ADestroyedRequesterIsForgotten) {
    ManualReplies later;
    {
        // This object is both a waiting requester and a registered sink. Its end must undo both,
        // or the front end would keep pointers to a dead object.
        ManualReplies gone;
        ASSERT_TRUE(manual.ReqFullStatus(&gone));
        manual.AddNotify(&gone);
    }
    ASSERT_TRUE(manual.ReqFullStatus(&later));
    EXPECT_EQ(manual.Outstanding(), 1u);
    Pump();
    Reply(2, 100, FrameRecord(116, 3));
    EXPECT_EQ(later.got, std::vector<std::string>{"status 3"});
}

TEST_F(FrontEndTest, AFullRingOrSendQueueRefusesAndQueuesNobody) {
    ManualReplies r;
    // A requester may wait more than once: the same object takes all 32 places.
    for (size_t i = 0; i < CComRequesterRing::kCapacity; ++i) ASSERT_TRUE(manual.ReqFullStatus(&r));
    EXPECT_FALSE(manual.ReqFullStatus(&r)) << "a 33rd waiting requester is refused";
    EXPECT_EQ(manual.Outstanding(), CComRequesterRing::kCapacity);

    // Fill the operation channel's send queue while nothing moves.
    OperReplies o;
    // DoneToIdle has no requester, so the count is limited by the send queue and not by the ring.
    int accepted = 0;
    while (oper.DoneToIdle()) ++accepted;
    EXPECT_EQ(accepted, static_cast<int>(CCommTransport::kMaxQueued));
    EXPECT_FALSE(oper.ReqOperState(&o));
    // The requester of a refused message must not stay in the ring, where it would take the reply
    // to somebody else's request.
    EXPECT_EQ(oper.Outstanding(), 0u);
}

TEST_F(FrontEndTest, SinkRegistration) {
    std::vector<std::unique_ptr<OperReplies>> sinks;
    for (unsigned i = 0; i < 33; ++i) {
        sinks.push_back(std::make_unique<OperReplies>());
        oper.AddNotify(sinks.back().get());
    }
    // RemoveNotify returns the slot the sink held, 0 to 31, or 32 when it was not registered.
    EXPECT_EQ(oper.RemoveNotify(sinks[32].get()), 32u) << "the 33rd was never registered";
    EXPECT_EQ(oper.RemoveNotify(sinks[5].get()), 5u);
    EXPECT_EQ(oper.RemoveNotify(sinks[5].get()), 32u);
    sinks.clear();  // each registered sink removes itself as it goes
    OperReplies fresh;
    oper.AddNotify(&fresh);
    // Slot 0 is free again only because the destroyed sinks took themselves out; otherwise just
    // slot 5 would be open.
    EXPECT_EQ(oper.RemoveNotify(&fresh), 0u);
}

TEST_F(FrontEndTest, InitRepliesAndPressureReference) {
    struct InitReplies : CComInitFENotify {
        // Starts at a value the reply does not carry, so a callback that never came cannot pass
        // for one.
        uint32_t firstWord = 99;
        std::string model;
        int cals = 0;
        void RcvInstConfig(const CComInitTypes::SInstConfig& c) override {
            firstWord = c.U32At(0);
            model = c.TextAt(68, 32);
        }
        void RcvCalibration(const CComInitTypes::SCalibration&) override { ++cals; }
    } r;
    ASSERT_TRUE(init.ReqInstConfig(&r));
    ASSERT_TRUE(init.ReqCalibration(&r));
    ASSERT_TRUE(init.ReqResetPressureCal(&r));
    EXPECT_EQ(init.Outstanding(), 3u) << "a reset is answered by the calibration record";
    Pump();
    // The model text takes bytes 68 to 99, the end of the 100-byte record, and stops at the first
    // zero, giving AB.
    Bytes config(100, 0);
    config[0] = 2;
    config[68] = 'A';
    config[69] = 'B';
    Reply(1, 100, config);
    Reply(1, 101, Bytes(192, 0));
    EXPECT_EQ(r.firstWord, 2u);
    EXPECT_EQ(r.model, "AB");
    EXPECT_EQ(r.cals, 1);
    Reply(1, 101, Bytes(192, 0));
    EXPECT_EQ(r.cals, 2) << "the record after a reset reaches the one that asked for it";
    EXPECT_EQ(init.Outstanding(), 0u);

    ManualReplies m;
    ASSERT_TRUE(manual.ReqPressureReference(&m));
    Pump();
    // 10.0f is 0x41200000, lowest byte first; to_string prints it with six decimals.
    Reply(2, 101, Bytes{0, 0, 0x20, 0x41});
    EXPECT_EQ(m.got, std::vector<std::string>{"ref 10.000000"});
}
