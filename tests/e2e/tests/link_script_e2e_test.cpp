// Scripts from the desktop program through the script channel: run in slot 0's module process,
// with the status stream, the log read back, the refusal of a second script while one is loaded,
// a cancel that runs the termination section, a script larger than the pipe buffer, and signals
// recorded by a script and read back block by block.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "analyzer_run.h"
#include "link_peer.h"

namespace e2e {
namespace {

// Script byte code: records of u32 opcode, u32 payload length, payload.
class CScript {
public:
    CScript& Record(uint32_t opcode, const Bytes& payload = {}) {
        Put32(opcode);
        Put32(static_cast<uint32_t>(payload.size()));
        m_code.insert(m_code.end(), payload.begin(), payload.end());
        return *this;
    }
    CScript& Step(uint16_t step) { return Record(32753, {uint8_t(step), uint8_t(step >> 8)}); }
    CScript& WaitMs(uint32_t ms) { return Record(1, U32Bytes(ms)); }
    CScript& WaitUser(uint8_t kind, uint16_t id) {
        Bytes p(12, 0);
        p[0] = kind;
        p[8] = uint8_t(id);
        p[9] = uint8_t(id >> 8);
        return Record(3, p);
    }
    const Bytes& Code() const { return m_code; }

private:
    void Put32(uint32_t v) {
        Bytes b = U32Bytes(v);
        m_code.insert(m_code.end(), b.begin(), b.end());
    }
    Bytes m_code;
};

struct SStatus {
    uint32_t records = 0;
    uint8_t state = 0;
    uint8_t suspended = 0;
    uint16_t step = 0;
    uint8_t waitingExternal = 0;
    uint16_t nextLog = 0;
};

SStatus ParseStatus(const Bytes& b) {
    SStatus s;
    if (b.size() < 28) return s;
    s.records = U32(b, 0);
    s.state = b[4];
    s.suspended = b[5];
    s.step = U16(b, 6);
    s.waitingExternal = b[12];
    s.nextLog = U16(b, 24);
    return s;
}

class LinkScript : public AnalyzerRun {
protected:
    void SetUp() override {
        AnalyzerRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartSimulator(""));
        tcpPort = PickPort(SOCK_STREAM);
        ASSERT_NO_FATAL_FAILURE(
            StartController({"--tcp-port", std::to_string(tcpPort), "--udp-port",
                             std::to_string(PickPort(SOCK_DGRAM))}));
        ASSERT_TRUE(peer.Connect(tcpPort));
        // The module process is up once the operation channel's log request is answered.
        ASSERT_TRUE(WaitFor([&] {
            return peer.Request(3, 1, {0, 0}, 101, 500).has_value();
        })) << SimulatorLog();
    }
    // The newest status of the stream (or asked for) that satisfies `cond`.
    bool WaitStatus(const std::function<bool(const SStatus&)>& cond, SStatus* out = nullptr,
                    int ms = 15000) {
        auto& ch = peer.Channel(4);
        size_t seen = 0;
        return peer.Pump(
            [&] {
                for (; seen < ch.received.size(); ++seen) {
                    if (ch.received[seen].id != 11) continue;
                    SStatus s = ParseStatus(ch.received[seen].data);
                    if (cond(s)) {
                        if (out) *out = s;
                        return true;
                    }
                }
                return false;
            },
            ms);
    }
    std::vector<std::pair<uint16_t, std::vector<uint32_t>>> Log() {
        std::vector<std::pair<uint16_t, std::vector<uint32_t>>> out;
        auto r = peer.Request(4, 1, {0, 0}, 12);
        if (!r) return out;
        size_t p = 0;
        while (p + 16 <= r->size()) {
            uint16_t len = U16(*r, p);
            if (len < 16 || p + len > r->size()) break;
            std::vector<uint32_t> values;
            for (size_t v = p + 16; v < p + len; v += 4) values.push_back(U32(*r, v));
            out.push_back({U16(*r, p + 8), values});
            p += len;
        }
        return out;
    }

    uint16_t tcpPort = 0;
    CLinkPeer peer;
};

TEST_F(LinkScript, ScriptRunsReportsItsStepsAndItsLogIsReadBack) {
    CScript s;
    s.Record(32752).Step(1).WaitMs(300).Step(2).Record(20000, Bytes(5, 1));
    peer.Post(4, 3, s.Code());
    SStatus done;
    ASSERT_TRUE(WaitStatus([](const SStatus& st) { return st.state == 3; }, &done));
    EXPECT_EQ(done.records, 5u);  // the unknown record is skipped and counted
    EXPECT_EQ(done.step, 2);
    auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].first, 0);  // step event
    EXPECT_EQ(log[0].second, std::vector<uint32_t>({1}));
    EXPECT_EQ(log[1].second, std::vector<uint32_t>({2}));
    peer.Post(4, 10, {});  // done: back to idle
    ASSERT_TRUE(WaitStatus([](const SStatus& st) { return st.state == 0; }));
}

TEST_F(LinkScript, SecondScriptWhileOneIsLoadedIsRefusedAndCancelRunsTheTermination) {
    CScript first;
    first.Record(32752).Step(1).WaitUser(1, 42).Step(2).Record(32756).Step(9);
    peer.Post(4, 3, first.Code());
    ASSERT_TRUE(WaitStatus([](const SStatus& st) { return st.state == 1 && st.waitingExternal; }));
    CScript second;
    second.Record(32752).Step(7);
    auto refused = peer.Request(4, 3, second.Code(), 11);
    ASSERT_TRUE(refused) << "no answer to a script sent while one is loaded";
    EXPECT_EQ(ParseStatus(*refused).state, 1);
    peer.Post(4, 9, {});  // cancel
    SStatus end;
    ASSERT_TRUE(WaitStatus([](const SStatus& st) { return st.state == 4; }, &end));
    auto log = Log();
    std::vector<uint32_t> steps;
    bool cancelLogged = false;
    for (const auto& e : log) {
        if (e.first == 0 && !e.second.empty()) steps.push_back(e.second[0]);
        cancelLogged |= e.first == 3;
    }
    EXPECT_EQ(steps, std::vector<uint32_t>({1, 9}));  // step 2 skipped, the termination ran
    EXPECT_TRUE(cancelLogged);
}

TEST_F(LinkScript, ScriptBeyondTheSizeCapIsRefusedWithAReply) {
    CScript huge;
    huge.Record(32752);
    for (int i = 0; i < 300; ++i) huge.Record(20000, Bytes(1000, 0));
    ASSERT_GT(huge.Code().size(), 256u * 1024u);
    auto refused = peer.Request(4, 3, huge.Code(), 11);
    ASSERT_TRUE(refused);
    EXPECT_EQ(ParseStatus(*refused).state, 0);
    EXPECT_EQ(ParseStatus(*refused).records, 0u);
    // A script within the cap still runs afterwards.
    CScript small;
    small.Record(32752).Step(4);
    peer.Post(4, 3, small.Code());
    SStatus done;
    ASSERT_TRUE(WaitStatus([](const SStatus& st) { return st.state == 3; }, &done));
    EXPECT_EQ(done.step, 4);
}

TEST_F(LinkScript, ScriptLargerThanThePipeBufferRunsWhileTheLinkIsServed) {
    CScript big;
    big.Record(32752).WaitUser(1, 1);
    for (int i = 0; i < 200; ++i) big.Record(20000, Bytes(1000, uint8_t(i)));
    big.Step(3);
    ASSERT_GT(big.Code().size(), 65536u);
    peer.Post(4, 3, big.Code());
    // The link answers while the module takes the script in.
    auto q = peer.Request(0, 4, {}, 14, 3000);
    ASSERT_TRUE(q);
    ASSERT_TRUE(WaitStatus([](const SStatus& st) { return st.waitingExternal == 1; }));
    peer.Post(4, 4, {});  // continue
    SStatus done;
    ASSERT_TRUE(WaitStatus([](const SStatus& st) { return st.state == 3; }, &done));
    EXPECT_EQ(done.records, 203u);
    EXPECT_EQ(done.step, 3);
}

TEST_F(LinkScript, RecordedSignalsAreReadBackBlockByBlock) {
    auto u16 = [](uint16_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8)}; };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // One table of two signals (sample pressure and elevator position): every 200 ms for 1.5 s,
    // then one point on demand after the stop.
    CScript s;
    s.Record(32760, u16(1))
        .Record(32761, cat({u16(0), u16(2)}))
        .Record(32762, cat({U32Bytes(200), u16(0), u16(2), u16(1), u16(10)}))
        .WaitMs(1500)
        .Record(32763)
        .Record(32764, cat({u16(0), u16(2), Bytes(4, 0), u16(1), u16(10)}));
    peer.Post(4, 3, s.Code());
    ASSERT_TRUE(WaitStatus([](const SStatus& st) { return st.state == 3; }));
    auto status = peer.Request(4, 0, {}, 11);
    ASSERT_TRUE(status);
    ASSERT_EQ(status->size(), 28u + 8u);
    EXPECT_EQ(U16(*status, 26), 1u);  // one table
    EXPECT_EQ(U16(*status, 28), 0u);  // its oldest and newest blocks
    EXPECT_EQ(U16(*status, 30), 0u);
    const uint16_t points = U16(*status, 32);
    // Periodic points over 1.5 s (how many depends on the console's ticks) and one on demand.
    EXPECT_GE(points, 5u);

    auto block = peer.Request(4, 2, cat({u16(0), u16(0)}), 13);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size(), 12u + 12u * points);
    EXPECT_EQ(U16(*block, 0), 0u);  // table
    EXPECT_EQ(U16(*block, 2), 2u);  // signals
    EXPECT_EQ(U16(*block, 4), 1u);  // closed at the script's end
    EXPECT_EQ(U16(*block, 6), 0u);  // block number
    EXPECT_EQ(U16(*block, 8), points);
    uint32_t last = 0;
    for (uint16_t i = 0; i < points; ++i) {
        const size_t at = 12 + 12u * i;
        // The recorder's timer restarts after each point: periodic points lie a period apart.
        if (i > 0 && i + 1 < points) {
            EXPECT_GE(U32(*block, at), last + 200) << i;
        }
        EXPECT_GE(U32(*block, at), last) << i;
        last = U32(*block, at);
        const float elevator = F32(*block, at + 8);
        EXPECT_TRUE(elevator == 0.0f || elevator == 1.0f || elevator == 2.0f) << elevator;
    }
    EXPECT_GE(last, 1300u);  // the on-demand point comes after the 1.5 s wait
    peer.Post(4, 10, {});
    ASSERT_TRUE(WaitStatus([](const SStatus& st) { return st.state == 0; }));
}

}  // namespace
}  // namespace e2e
