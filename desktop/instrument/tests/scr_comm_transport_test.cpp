// The desktop's script channel against a hand-driven peer on an in-process layer pair (status
// records, log and table replies written byte by byte) and against the demonstration analyzer.
#include "desktop/instrument/scr_comm_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/core/debug_state.h"
#include "desktop/instrument/demo_physical.h"
#include "linklib/bytestream.h"
#include "linklib/comlocal.h"
#include "linklib/scrdata.h"
#include "test_support.h"

using namespace instrtest;

namespace {

// The defaults describe an idle controller: every number is zero and there are no tables. A test
// therefore sets just the fields it is about and can push the same object again after changing one
// of them.
struct StatusSpec {
    uint32_t records = 0;
    uint8_t state = 0, suspended = 0;
    uint16_t step = 0, highest = 0, waitSeq = 0;
    uint8_t waiting = 0, waitKind = 0;
    uint16_t waitText = 0, dataSeq = 0;
    uint8_t dataWaiting = 0;
    uint16_t signal = 0, oldestLog = 0, nextLog = 0;
    std::vector<std::array<uint16_t, 3>> tables;
    // A negative value means the record states the real number of tables. Zero or more is written
    // in its place, so a record can claim 500 tables while carrying one.
    int tableCountOverride = -1;
};

// Lays the fields out at fixed offsets: a head of 28 bytes, then 8 bytes for each table. Two
// tables give 28 + 16 = 44 bytes. Bytes that are not written stay zero.
Bytes StatusRecord(const StatusSpec& s) {
    Bytes b(28 + 8 * s.tables.size(), 0);
    PutU32(b, 0, s.records);
    b[4] = static_cast<char>(s.state);
    b[5] = static_cast<char>(s.suspended);
    PutU16(b, 6, s.step);
    PutU16(b, 8, s.highest);
    PutU16(b, 10, s.waitSeq);
    b[12] = static_cast<char>(s.waiting);
    b[13] = static_cast<char>(s.waitKind);
    PutU16(b, 14, s.waitText);
    PutU16(b, 16, s.dataSeq);
    b[18] = static_cast<char>(s.dataWaiting);
    b[19] = 1;  // reserved; the controller writes 1 here
    PutU16(b, 20, s.signal);
    PutU16(b, 22, s.oldestLog);
    PutU16(b, 24, s.nextLog);
    PutU16(b, 26,
           static_cast<uint16_t>(s.tableCountOverride >= 0 ? s.tableCountOverride
                                                           : static_cast<int>(s.tables.size())));
    // A slot is 8 bytes wide but holds three 16-bit numbers, so its last two bytes stay zero. Slot
    // 1 starts at 28 + 8 = 36, and its third number lies at 40.
    for (size_t i = 0; i < s.tables.size(); ++i)
        for (size_t f = 0; f < 3; ++f) PutU16(b, 28 + 8 * i + 2 * f, s.tables[i][f]);
    return b;
}

// Builds a head of 16 bytes followed by 4 bytes per argument. No field holds the argument count;
// it follows from the length at offset 0. Two arguments give 24 bytes, and (24 - 16) / 4 is 2
// again.
Bytes LogEntry(uint16_t number, uint16_t text, std::vector<uint32_t> args) {
    Bytes b(16 + 4 * args.size(), 0);
    PutU16(b, 0, static_cast<uint16_t>(b.size()));
    PutU16(b, 2, number);
    PutU32(b, 4, 1000u * number);
    // This text number is what arrives as SScriptLogRecord::number. The log number at offset 2 is
    // a different value, the one that observers hear through OnLogNumber.
    PutU16(b, 8, text);
    PutU16(b, 10, 1);
    PutU16(b, 12, 4);
    for (size_t i = 0; i < args.size(); ++i) PutU32(b, 16 + 4 * i, args[i]);
    return b;
}

// Writes every notification as one line.
struct StateLog : CScrStateNotify {
    // One list for all kinds of notification, so that comparing it checks the order between them
    // as well as their values. Flags appear as 0 or 1.
    std::vector<std::string> calls;
    void OnScriptState(uint8_t s) override { calls.push_back("state " + std::to_string(s)); }
    void OnSuspendChanged(bool s) override { calls.push_back("suspend " + std::to_string(s)); }
    void OnRecordCount(uint32_t c) override { calls.push_back("records " + std::to_string(c)); }
    void OnStep(uint16_t c, uint16_t h) override {
        calls.push_back("step " + std::to_string(c) + " " + std::to_string(h));
    }
    void OnStepCount(uint16_t c) override { calls.push_back("stepcount " + std::to_string(c)); }
    void OnExternalWait(bool w, uint8_t k, uint16_t t) override {
        calls.push_back("wait " + std::to_string(w) + " " + std::to_string(k) + " " +
                        std::to_string(t));
    }
    void OnExternalDataWait(bool w, uint16_t s) override {
        calls.push_back("datawait " + std::to_string(w) + " " + std::to_string(s));
    }
    void OnStatusEnd() override { calls.push_back("end"); }
    void OnScriptName(const CStr& n, const CScrAnlScript*) override {
        calls.push_back("name " + n.ToUtf8());
    }
};

struct DataLog : CScrDataNotify {
    std::vector<std::string> calls;
    // Entries and blocks are kept apart from the lines in calls because they go to whoever asked
    // for them, while ranges, tables and log numbers go to observers. A test can then check the
    // two routes separately.
    std::vector<SScriptLogRecord> entries;
    std::vector<uint16_t> blockPoints;
    void OnLogRange(uint16_t o, uint16_t n) override {
        calls.push_back("range " + std::to_string(o) + " " + std::to_string(n));
    }
    void OnTableInfo(uint16_t t, uint16_t o, uint16_t n, uint16_t p) override {
        calls.push_back("table " + std::to_string(t) + " " + std::to_string(o) + " " +
                        std::to_string(n) + " " + std::to_string(p));
    }
    void OnLogEntry(const SScriptLogRecord& e) override { entries.push_back(e); }
    void OnLogEnd() override { calls.push_back("logend"); }
    void OnLogNumber(uint16_t n) override { calls.push_back("lognumber " + std::to_string(n)); }
    void OnTableBlock(const CScrRecBlock& b) override { blockPoints.push_back(b.GetNumPoints()); }
};

struct InitItem : CInitItemNotify {
    int calls = 0;
    void OnScriptStatus() override { ++calls; }
};

// The desktop's channel on one end of a local pair; the test plays the instrument on the other.
class ScriptChannelTest : public ::testing::Test {
protected:
    // The pair must be joined before the link is started, and pumping here lets the connection
    // come up, so a test body begins with a link that can carry messages.
    ScriptChannelTest() {
        CCommPhysicalLocal::Join(desk, inst);
        deskLink.Init();
        Pump();
    }
    // Runs before the members are destroyed, so the pair is disconnected while both links, the
    // channel and the peer still exist.
    ~ScriptChannelTest() override { desk.Disconnect(); }
    // One pass may cause an answer that needs another pass, so this goes on until a pass moves
    // nothing. On return both directions are quiet.
    void Pump() {
        while (CCommPhysicalLocal::Pump(desk, inst) > 0) {
        }
    }
    // ASSERT_TRUE needs a function returning void and leaves just this helper when it fails. The
    // calling test is marked as failed but runs on.
    void Push(unsigned char id, const Bytes& body) {
        ASSERT_TRUE(peer.Queue(id, body));
        Pump();
    }
    void PushStatus(const StatusSpec& s) { Push(11, StatusRecord(s)); }

    // The order of declaration matters: the links point to the two physical ends, and the channel
    // and the peer point to the links. Members are destroyed in reverse, so users go before what
    // they use. Observers that are locals of a test are gone before the channel is.
    CCommPhysicalLocal desk, inst;
    CCommDataLink deskLink{&desk};
    CCommDataLink instLink{&inst};
    CScrCommTransport channel{&deskLink};
    RecordingChannel peer{&instLink, 4};
};

}  // namespace

TEST_F(ScriptChannelTest, RequestsGoOutWithTheControllersIdsAndSizes) {
    ASSERT_TRUE(channel.ReqUploadStatus());
    DataLog d;
    ASSERT_TRUE(channel.ReqLogData(0x1234, &d));
    ASSERT_TRUE(channel.ReqTableBlock(3, 0x0102, &d));
    // The step count 7 stays on the desktop. The expected message with id 3 holds the five script
    // bytes and nothing else.
    ASSERT_TRUE(channel.ExecuteScript(Bytes{1, 2, 3, 4, 5}, 7));
    ASSERT_TRUE(channel.ExecuteScript({}, CScrCommTransport::kNoStepCount));
    ASSERT_TRUE(channel.ContinueExternal());
    ASSERT_TRUE(channel.ContinueExternalData(1.5f));
    ASSERT_TRUE(channel.Skip());
    ASSERT_TRUE(channel.Suspend());
    ASSERT_TRUE(channel.Resume());
    ASSERT_TRUE(channel.Cancel());
    ASSERT_TRUE(channel.DoneScript());
    // Nothing has been carried until here, so the comparison below also shows that queued requests
    // keep the order in which they were made.
    Pump();
    // Numbers travel low byte first: table 3 and point 0x0102 become 3, 0, 2, 1. The float 1.5 is
    // 0x3FC00000 and becomes 00 00 C0 3F; its 0xC0 needs the cast because it does not fit a signed
    // char.
    const std::vector<std::pair<unsigned char, Bytes>> expected = {
        {0, {}},
        {1, {0x34, 0x12}},  // the first log number alone: the controller takes two bytes
        {2, {3, 0, 2, 1}},
        {3, {1, 2, 3, 4, 5}},
        {3, {}},  // an empty script is sent as no bytes
        {4, {}},
        {5, {0, 0, static_cast<char>(0xC0), 0x3F}},
        {6, {}},
        {7, {}},
        {8, {}},
        {9, {}},
        {10, {}},
    };
    // This has to stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(peer.received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(peer.received[i].first, expected[i].first) << i;
        EXPECT_EQ(peer.received[i].second, expected[i].second) << i;
    }
}

TEST_F(ScriptChannelTest, FirstStatusReportsWhatIsSetAndCompletesTheStartOnce) {
    StateLog s;
    DataLog d;
    s.Subscribe(&channel);
    d.Subscribe(&channel);
    InitItem item;
    // The item is told once, by the first status after it is set. The second PushStatus below
    // leaves its count at 1.
    channel.SetInitItem(&item);
    StatusSpec st;
    st.records = 5;
    st.state = 1;
    st.step = 2;
    st.highest = 2;
    st.waiting = 1;
    st.waitKind = 3;
    st.waitText = 40;
    st.waitSeq = 1;
    st.oldestLog = 0;
    st.nextLog = 4;
    st.tables = {{1, 2, 30}};
    PushStatus(st);
    EXPECT_EQ(item.calls, 1);
    // A first status is compared with a picture of zeros, so suspend and datawait, both zero here,
    // give no line. The order of the lines is part of what is checked.
    EXPECT_EQ(s.calls,
              (std::vector<std::string>{"state 1", "records 5", "step 2 2", "wait 1 3 40", "end"}));
    // The first number of a table line is the slot's index, followed by the three numbers from the
    // record, so {1, 2, 30} in slot 0 reads 0 1 2 30.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"range 0 4", "table 0 1 2 30"}));

    // The same record again: only the end of the status.
    s.calls.clear();
    d.calls.clear();
    PushStatus(st);
    EXPECT_EQ(item.calls, 1);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"end"}));
    EXPECT_TRUE(d.calls.empty());

    // The record counter alone: the count and the unchanged step numbers.
    s.calls.clear();
    st.records = 6;
    PushStatus(st);
    // A changed record count brings a step call with it even though both step numbers are the same
    // as before.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"records 6", "step 2 2", "end"}));
    EXPECT_EQ(channel.GetCurrentStep(), 2);
    EXPECT_EQ(channel.GetScriptState(), 1);
}

TEST_F(ScriptChannelTest, WaitsReportOnSequenceChangesAndTruthValuesOnly) {
    StateLog s;
    s.Subscribe(&channel);
    StatusSpec st;
    // An idle record first, so that each case below is measured against a known status and not
    // against the very first one.
    PushStatus(st);
    // A case edits the record and lists the calls that this edit alone should cause. The label is
    // shown when the comparison fails.
    struct Case {
        const char* what;
        std::function<void(StatusSpec&)> change;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"suspended 1 -> 2 is no change",
         [](StatusSpec& x) { x.suspended = 1; },
         {"suspend 1", "end"}},
        {"", [](StatusSpec& x) { x.suspended = 2; }, {"end"}},
        {"operator wait that ended and started again",
         [](StatusSpec& x) { x.waitSeq = 2; },
         {"wait 0 0 0", "end"}},
        {"value wait",
         [](StatusSpec& x) {
             x.dataWaiting = 1;
             x.signal = 14;
             x.dataSeq = 1;
         },
         {"datawait 1 14", "end"}},
    };
    // The cases share one record and build on each other, so their order matters. Suspended goes
    // 0, 1, 2, and the 2 gives no call because it is as true as the 1. The new waitSeq reports a
    // wait although waiting stays 0.
    for (const Case& c : cases) {
        s.calls.clear();
        c.change(st);
        PushStatus(st);
        EXPECT_EQ(s.calls, c.calls) << c.what;
    }
}

TEST_F(ScriptChannelTest, LateSubscribersGetTheWholePictureEarlyOnesNothingBeforeAStatus) {
    StateLog early;
    DataLog earlyData;
    early.Subscribe(&channel);
    earlyData.Subscribe(&channel);
    channel.SetScriptName(CStr(u"BET"), nullptr);
    channel.SetStepCount(9);
    // Name and step count come from the desktop itself, so they are passed on at once. State and
    // steps come from a status record, and none has arrived yet.
    EXPECT_EQ(early.calls, (std::vector<std::string>{"name BET", "stepcount 9"}));
    EXPECT_TRUE(earlyData.calls.empty());

    StatusSpec st;
    st.state = 1;
    st.suspended = 1;
    st.step = 4;
    st.highest = 5;
    st.dataWaiting = 1;
    st.signal = 13;
    st.oldestLog = 2;
    st.nextLog = 7;
    st.tables = {{0, 0, 0}, {4, 6, 11}};
    PushStatus(st);

    StateLog late;
    DataLog lateData;
    late.Subscribe(&channel);
    lateData.Subscribe(&channel);
    // These lines come from Subscribe itself, as no status is pushed after it. Unlike a status,
    // which reports changes, this replay includes a wait that is not active, hence wait 0 0 0.
    EXPECT_EQ(late.calls,
              (std::vector<std::string>{"name BET", "stepcount 9", "state 1", "suspend 1",
                                        "step 4 5", "wait 0 0 0", "datawait 1 13", "end"}));
    // Both slots are replayed, including slot 0 whose numbers are all zero, so a late observer
    // learns how many tables there are.
    EXPECT_EQ(lateData.calls,
              (std::vector<std::string>{"range 2 7", "table 0 0 0 0", "table 1 4 6 11"}));
}

// A new script may produce the same table numbers as the last one. Without the clearing, an equal
// record would count as unchanged and observers would hear nothing about the new script's tables.
TEST_F(ScriptChannelTest, ExecutingClearsTheTableSlotsSoTheNextStatusReportsEveryTable) {
    DataLog d;
    d.Subscribe(&channel);
    StatusSpec st;
    st.tables = {{1, 1, 3}, {2, 2, 4}};
    PushStatus(st);
    d.calls.clear();
    PushStatus(st);
    // Shows that an equal record is silent, so the lines found after ExecuteScript can be put down
    // to that call.
    EXPECT_TRUE(d.calls.empty());
    ASSERT_TRUE(channel.ExecuteScript(Bytes{0}, 1));
    Pump();
    PushStatus(st);
    EXPECT_EQ(d.calls, (std::vector<std::string>{"table 0 1 1 3", "table 1 2 2 4"}));
}

TEST_F(ScriptChannelTest, StatusTableCountBeyondTheBytesIsCappedToWhatArrived) {
    DataLog d;
    d.Subscribe(&channel);
    StatusSpec st;
    st.tables = {{1, 1, 1}};
    // The record is 28 + 8 = 36 bytes long, which has room for one slot, so the reader must go by
    // the length and not by the 500 it claims.
    st.tableCountOverride = 500;
    PushStatus(st);
    // The log range 0 to 0 equals the starting picture and gives no line, so the table stands
    // alone.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"table 0 1 1 1"}));
    // A record shorter than its head is no status at all.
    InitItem item;
    channel.SetInitItem(&item);
    // 20 bytes are less than the head of 28. The item was set after the good status above, so its
    // count stays 0 unless this short record is taken for a status.
    Push(11, Bytes(20, 1));
    EXPECT_EQ(item.calls, 0);
}

TEST_F(ScriptChannelTest, LogReplyGoesToTheRequesterNumbersToEveryObserver) {
    DataLog requester, other;
    requester.Subscribe(&channel);
    other.Subscribe(&channel);
    ASSERT_TRUE(channel.ReqLogData(10, &requester));
    Pump();
    Bytes reply;
    // Each entry is 24 bytes, so the reply is 72 bytes with no separators. The reader finds the
    // next entry by adding the length stored in the current one.
    for (uint16_t n : {10, 11, 12}) {
        Bytes e = LogEntry(n, static_cast<uint16_t>(100 + n), {n, 2u * n});
        reply.insert(reply.end(), e.begin(), e.end());
    }
    Push(12, reply);
    ASSERT_EQ(requester.entries.size(), 3u);
    // The third entry has log number 12 and text number 100 + 12 = 112. Its second argument is 2 *
    // 12 = 24.
    EXPECT_EQ(requester.entries[2].number, 112);
    EXPECT_EQ(requester.entries[2].argCount, 2u);
    EXPECT_EQ(requester.entries[2].args[1], 24u);
    // The requester is subscribed as well, so it hears the log numbers as an observer and logend
    // as the one who asked. The other observer gets the numbers but neither entries nor logend.
    EXPECT_EQ(requester.calls,
              (std::vector<std::string>{"lognumber 10", "lognumber 11", "lognumber 12", "logend"}));
    EXPECT_EQ(other.calls,
              (std::vector<std::string>{"lognumber 10", "lognumber 11", "lognumber 12"}));
    EXPECT_TRUE(other.entries.empty());
    // The requester is forgotten: a second reply is dropped.
    requester.calls.clear();
    Push(12, reply);
    EXPECT_EQ(requester.entries.size(), 3u);
    EXPECT_TRUE(std::find(requester.calls.begin(), requester.calls.end(), "logend") ==
                requester.calls.end());
}

// The first entry is whole and is delivered. The second is 20 bytes long but claims 400, so the
// walk cannot go on past it. The requester must still get logend, or it would wait for a reply
// that has already come.
TEST_F(ScriptChannelTest, DamagedLogEntryEndsTheWalkButTheRequestStillEnds) {
    DataLog requester;
    ASSERT_TRUE(channel.ReqLogData(0, &requester));
    Bytes reply = LogEntry(0, 1, {});
    Bytes bad = LogEntry(1, 1, {5});
    PutU16(bad, 0, 400);  // claims far more than follows
    reply.insert(reply.end(), bad.begin(), bad.end());
    Push(12, reply);
    EXPECT_EQ(requester.entries.size(), 1u);
    EXPECT_EQ(requester.calls.back(), "logend");
}

TEST_F(ScriptChannelTest, TableBlockGoesToItsRequesterOnceAndOnlyWhenWhole) {
    CScrRecBlock block;
    block.SetData(7, 1, 2);
    block.SetNumPoints(3);
    char* copy = nullptr;
    // CopyBlock allocates the buffer and leaves it to the caller, so the bytes are copied into
    // image and the buffer is freed with delete[].
    const uint16_t n = block.CopyBlock(&copy);
    Bytes image(copy, copy + n);
    delete[] copy;

    DataLog requester;
    ASSERT_TRUE(channel.ReqTableBlock(1, 7, &requester));
    Push(13, Bytes(image.begin(), image.end() - 4));  // cut short
    EXPECT_TRUE(requester.blockPoints.empty());
    // Asked again so that the whole block has a requester whether or not the cut one used up the
    // first request.
    ASSERT_TRUE(channel.ReqTableBlock(1, 7, &requester));
    Push(13, image);
    Push(13, image);  // no requester any more
    EXPECT_EQ(requester.blockPoints, (std::vector<uint16_t>{3}));
}

TEST_F(ScriptChannelTest, ObserversBeyondTwentyAndDestroyedRequestersAreNotCalled) {
    // Held by pointer so that an observer keeps its address while the vector grows, and so that a
    // single one can be destroyed further down.
    std::vector<std::unique_ptr<StateLog>> many;
    for (int i = 0; i < 21; ++i) {
        many.push_back(std::make_unique<StateLog>());
        many.back()->Subscribe(&channel);
    }
    PushStatus(StatusSpec{});
    // Index 19 is the twentieth observer and the last to get a slot; index 20 finds none. The
    // default record changes nothing, so end is the one line expected.
    EXPECT_EQ(many[19]->calls, (std::vector<std::string>{"end"}));
    EXPECT_TRUE(many[20]->calls.empty());
    // A freed slot takes the next one.
    many[0].reset();
    StateLog again;
    again.Subscribe(&channel);
    // The status has already arrived, so an observer that gets a slot is sent the current picture
    // while subscribing. An empty list would mean that it was refused.
    EXPECT_FALSE(again.calls.empty());

    {
        // The object is both requester and observer, and leaving the scope destroys it with its
        // requests still open. Its destruction has to withdraw it from the channel.
        DataLog gone;
        ASSERT_TRUE(channel.ReqLogData(0, &gone));
        ASSERT_TRUE(channel.ReqTableBlock(0, 0, &gone));
        gone.Subscribe(&channel);
    }
    Push(12, LogEntry(0, 1, {}));  // must not reach the destroyed requester
}

TEST_F(ScriptChannelTest, RunClockHearsStartAndDone) {
    struct Clock : CScrRunClock {
        int64_t start = 0;
        int done = 0;
        void OnScriptStart(int64_t t) override { start = t; }
        void OnScriptDone() override { ++done; }
    } clock;
    channel.SetRunClock(&clock);
    ASSERT_TRUE(channel.ExecuteScript({}, CScrCommTransport::kNoStepCount));
    // No pumping is needed: the clock is told inside ExecuteScript and DoneScript, before anything
    // reaches the instrument.
    EXPECT_GT(clock.start, 0);
    ASSERT_TRUE(channel.DoneScript());
    EXPECT_EQ(clock.done, 1);
}

// The demonstration analyzer runs a script of steps and a recording table.
// While the debug state list exists the channel lists itself with its link's state and the
// messages still waiting to go out, and it leaves the list when it goes.
TEST(ScriptChannelDebugStateTest, ListsConnectionAndQueueWhileItExists) {
    // The list has to exist before the channel is made, because the channel enters itself in it,
    // and it is released after the channel has gone.
    DebugShowState::Create();
    auto stateOf = [] {
        const std::string text = DebugShowState::StatusText();
        // The newlines on both sides make the name match a whole line and not a part of a longer
        // one.
        const std::string name = "\nCScrCommTransport\n";
        const size_t at = text.find(name);
        if (at == std::string::npos) return std::string("(not listed)");
        const size_t from = at + name.size();
        // The state is the line after the name. If no newline follows, find gives npos, and substr
        // then takes the text up to its end.
        return text.substr(from, text.find('\n', from) - from);
    };
    {
        CCommPhysicalLocal desk, inst;
        CCommPhysicalLocal::Join(desk, inst);
        CCommDataLink deskLink{&desk};
        CCommDataLink instLink{&inst};
        // Held by pointer so that the channel can be destroyed while its link is still there,
        // which lets the test look at the list afterwards.
        auto channel = std::make_unique<CScrCommTransport>(&deskLink);
        RecordingChannel peer{&instLink, 4};
        auto pump = [&] {
            while (CCommPhysicalLocal::Pump(desk, inst) > 0) {
            }
        };
        deskLink.Init();
        pump();
        EXPECT_EQ(DebugShowState::Count(), 1u);
        EXPECT_EQ(stateOf(), "connection connected, queued 0");

        // Queued but not yet carried: the line counts them; once carried the queue is empty.
        ASSERT_TRUE(channel->ReqUploadStatus());
        ASSERT_TRUE(channel->ExecuteScript(Bytes{1, 2, 3}, 1));
        ASSERT_TRUE(channel->Skip());
        EXPECT_EQ(stateOf(), "connection connected, queued 3");
        pump();
        EXPECT_EQ(stateOf(), "connection connected, queued 0");
        EXPECT_EQ(peer.received.size(), 3u);

        desk.Disconnect();
        EXPECT_EQ(stateOf(), "connection disconnected, queued 0");

        channel.reset();
        EXPECT_EQ(DebugShowState::Count(), 0u);
        EXPECT_EQ(stateOf(), "(not listed)");
    }
    DebugShowState::Release();
}

TEST(ScriptChannelDemoTest, DemoAnalyzerRunsAScriptAndAnswersTableRequests) {
    TestApp();
    LinkClock clock;
    CDemoPhysical6573 demo;
    CCommDataLink link{&demo};
    CScrCommTransport channel{&link};
    auto pump = [&] {
        while (demo.PumpNow() > 0) {
        }
    };
    link.Init();
    pump();
    StateLog s;
    DataLog d;
    s.Subscribe(&channel);
    d.Subscribe(&channel);
    InitItem item;
    channel.SetInitItem(&item);
    ASSERT_TRUE(channel.ReqUploadStatus());
    pump();
    EXPECT_EQ(item.calls, 1);

    Bytes code;
    // Appends one instruction: the operation in 4 bytes, the length of its payload in 4 bytes,
    // then the payload as 16-bit numbers. {0, 2} gives 8 + 4 = 12 bytes with a stated length of 4.
    auto record = [&](uint32_t op, std::vector<uint16_t> payload) {
        Bytes r(8 + 2 * payload.size(), 0);
        PutU32(r, 0, op);
        PutU32(r, 4, static_cast<uint32_t>(2 * payload.size()));
        for (size_t i = 0; i < payload.size(); ++i) PutU16(r, 8 + 2 * i, payload[i]);
        code.insert(code.end(), r.begin(), r.end());
    };
    record(32760, {1});       // one table
    record(32761, {0, 2});    // of two signals
    record(32753, {1});       // step 1
    record(32754, {3});       // repeat three times:
    record(32764, {0, 2});    //   one point
    record(32755, {});        // end of repeat
    record(32753, {2});       // step 2
    record(32753, {0xFFFF});  // a record cut short follows
    // The last record would be 10 bytes long and loses one, so it states 2 payload bytes and has
    // 1. The analyzer must end the script there and not take it as a step, which is why the
    // current step stays 2 below.
    code.resize(code.size() - 1);
    ASSERT_TRUE(channel.ExecuteScript(code, 2));
    pump();
    // Time moves when the test advances it. The limit of 20 rounds turns a script that does not
    // end into a failed check instead of an endless loop.
    for (int i = 0; i < 20 && channel.GetScriptState() != CScrCommTransport::eFinished; ++i) {
        clock.Advance(1000);
        pump();
    }
    EXPECT_EQ(channel.GetScriptState(), CScrCommTransport::eFinished);
    EXPECT_EQ(channel.GetCurrentStep(), 2);
    EXPECT_EQ(demo.ScriptEnd().Tables().GetNumPoints(0), 3);
    // Searched for and not compared with the whole list, as the table may also be reported while
    // it is still growing. The final 3 is the number of points, one for each round of the repeat.
    EXPECT_NE(std::find(d.calls.begin(), d.calls.end(), "table 0 0 0 3"), d.calls.end());

    ASSERT_TRUE(channel.ReqTableBlock(0, 0, &d));
    pump();
    EXPECT_EQ(d.blockPoints, (std::vector<uint16_t>{3}));

    ASSERT_TRUE(channel.DoneScript());
    pump();
    EXPECT_EQ(channel.GetScriptState(), CScrCommTransport::eNoScript);
}
