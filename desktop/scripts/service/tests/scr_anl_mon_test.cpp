// The script run monitor against the desktop's script channel on an in-process link, with the
// instrument played by the test: what it sends, which block it fetches next, how the end of a run
// waits for the last log entry and the last block, the port states, the prompts and the saved
// state.
#include "desktop/scripts/service/scr_anl_mon.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QTemporaryDir>

#include "desktop/core/debug_state.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"

#include "desktop/scripts/service/service_samples.h"
#include "service_test_support.h"

using namespace svctest;

namespace {

// Stands in for a monitor with a real script: the overrides note their calls in one list, so a
// test can compare the order as well as the presence of the steps. Blocks go into a list of their
// own instead of a document.
class RecordingMonitor : public CScrAnlMon {
public:
    using CScrAnlMon::CScrAnlMon;
    std::vector<std::string> calls;
    std::vector<std::pair<uint16_t, uint16_t>> stored;  // block number, already stored
    int saves = 0;
    uint16_t steps = 3;
    Bytes code{'a', 'b'};

    CStr GetPromptTitle() const override { return CStr(u"Unit 1"); }
    CStr GetWaitText(uint8_t type, uint16_t line) const override {
        return CStr::FromUtf8("wait " + std::to_string(type) + " " + std::to_string(line));
    }
    // The flags of the result keep their defaults and the bytes are the two of code, so a test can
    // recognise them at the peer.
    SScrWrittenScript WriteScript(uint32_t capacity) override {
        calls.push_back("write " + std::to_string(capacity));
        SScrWrittenScript s;
        s.bytes = code;
        return s;
    }
    uint16_t GetStepCount() const override { return steps; }
    void OnRecordingStarted() override { calls.push_back("recording"); }
    void OnRecordingFinishing() override { calls.push_back("finishing"); }
    void OnRunStarted() override { calls.push_back("run"); }
    void StoreBlock(const CScrRecBlock& block, uint16_t already) override {
        stored.emplace_back(block.GetBlockNum(), already);
    }
    void OnLogStarted() override { calls.push_back("logstart"); }
    void OnLogFinished() override { calls.push_back("logdone"); }
    void OnRunEnded() override { calls.push_back("ended"); }
    CStr GetDataPromptText(uint16_t step, uint16_t signal) const override {
        return CStr::FromUtf8("value " + std::to_string(step) + " " + std::to_string(signal));
    }
    void SaveSamples() override {
        ++saves;
        // The base version still runs after the count, so the monitor's own saving stays part of
        // the test.
        CScrAnlMon::SaveSamples();
    }
};

class MonitorTest : public ::testing::Test {
protected:
    MonitorTest() {
        App();
        // The sample is in port 0 before the monitor is built, because the monitor receives the
        // same shared samples data.
        samples->SetSampleRef(0, doc);
        CScrAnlMon::SInit init;
        init.channel = &pair.channel;
        init.samples = samples;
        mon = std::make_unique<RecordingMonitor>(init);
    }
    ~MonitorTest() override {
        // The monitor goes while the channel and the samples still exist. Widgets it left to
        // deleteLater are removed only when the deferred deletes are delivered, which the next
        // line forces, as no event loop runs here.
        mon.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The requests of table blocks the peer received: (table, block).
    std::vector<std::pair<uint16_t, uint16_t>> BlockRequests() const {
        // Both numbers are 16 bits with the low byte first: a body of 02 00 05 00 gives table 2,
        // block 5. Bodies shorter than four bytes are passed over.
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const auto& [id, body] : pair.peer.received)
            if (id == CScrCommTransport::eReqTableBlock && body.size() >= 4)
                out.emplace_back(
                    static_cast<uint16_t>(static_cast<uint8_t>(body[0]) | (body[1] << 8)),
                    static_cast<uint16_t>(static_cast<uint8_t>(body[2]) | (body[3] << 8)));
        return out;
    }
    void Start() {
        mon->Enter();
        pair.Pump();
    }

    // Members are destroyed in reverse order, so the clock, declared first, outlasts the channel
    // pair and the monitor that run on it.
    Clock clock;
    ChannelPair pair;
    std::shared_ptr<MemoryDocument> doc = std::make_shared<MemoryDocument>(CFileSpec());
    std::shared_ptr<CServiceTestSamplesData> samples =
        std::make_shared<CServiceTestSamplesData>(nullptr, 0);
    std::unique_ptr<RecordingMonitor> mon;
};

}  // namespace

TEST_F(MonitorTest, EnterSendsTheScriptAndStartsRecordingWithThreeEndConditionsOpen) {
    struct StepCountEar : CScrStateNotify {
        int told = -1;
        void OnStepCount(uint16_t c) override { told = c; }
    } ear;
    ear.Subscribe(&pair.channel);
    // Set to a finished state beforehand, so that the reset made by Enter can be seen.
    samples->SetPortState(0, kPortDone);
    Start();
    EXPECT_EQ(samples->GetPortState(0), kPortNoAnalysis);
    EXPECT_EQ(mon->calls,
              (std::vector<std::string>{"logstart", "write 1024000", "recording", "run"}));
    ASSERT_EQ(pair.peer.Count(CScrCommTransport::eExecuteScript), 1);
    EXPECT_EQ(pair.peer.received.back().second, (Bytes{'a', 'b'}));
    EXPECT_EQ(ear.told, 3);
    // The value is a count of what still holds up the end of the run. Later tests see 1 both when
    // only the log is open and when only a table is.
    EXPECT_EQ(mon->GetPending(), 3);
    EXPECT_EQ(mon->Tables().GetPhase(), CScrAnlMonTable::kRunning);
    EXPECT_EQ(mon->LogWatch().GetPhase(), CScrAnlMonLog::kRunning);
}

TEST_F(MonitorTest, FetchesTheTableFurthestBehindFirstAndTheLowerSlotOnATie) {
    Start();
    Status s;
    s.state = 1;
    // An entry holds the oldest block, the newest block and the points in the newest; its position
    // in the list is the slot. This one has blocks 0 and 1, with 10 points in block 1.
    s.tables = {{0, 1, 10}};
    pair.PushStatus(s);
    ASSERT_EQ(BlockRequests(), (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}}));
    // One request at a time: the tables told meanwhile wait for its reply.
    s.tables = {{0, 1, 10}, {0, 3, 10}, {0, 5, 10}, {0, 5, 10}};
    pair.PushStatus(s);
    EXPECT_EQ(BlockRequests().size(), 1u);
    // Slot 0 has now reached block 1, its newest, so it is 0 behind and the choice falls among the
    // other slots.
    pair.PushBlock(0, 0, 10, true);
    EXPECT_EQ(mon->stored.back(), (std::pair<uint16_t, uint16_t>{0, 0}));
    // Slots 2 and 3 are 5 behind, slot 1 is 3 behind: slot 2 first.
    EXPECT_EQ(BlockRequests().back(), (std::pair<uint16_t, uint16_t>{2, 0}));
    pair.PushBlock(2, 0, 10, true);
    // Slot 2 is now 4 behind, slot 3 still 5.
    EXPECT_EQ(BlockRequests().back(), (std::pair<uint16_t, uint16_t>{3, 0}));
}

TEST_F(MonitorTest, BlocksTheInstrumentDroppedAreSkippedToTheOldestHeld) {
    Start();
    Status s;
    s.state = 1;
    // Blocks 0 to 3 are already gone, so the first request must name block 4, and once it is
    // stored the next one wanted is 5.
    s.tables = {{4, 6, 10}};
    pair.PushStatus(s);
    EXPECT_EQ(BlockRequests(), (std::vector<std::pair<uint16_t, uint16_t>>{{0, 4}}));
    pair.PushBlock(0, 4, 10, true);
    EXPECT_EQ(mon->Tables().Slot(0).next, 5);
}

TEST_F(MonitorTest, AFillingBlockIsReadAgainOnlyAfterItsAgeAndStoresOnlyNewPoints) {
    Start();
    Status s;
    s.state = 1;
    s.tables = {{0, 0, 4}};
    pair.PushStatus(s);
    // The newest block is still filling: not read before it is 5 s old.
    EXPECT_TRUE(BlockRequests().empty());
    EXPECT_TRUE(mon->Tables().IsPolling());
    clock.Advance(4900);
    pair.Pump();
    EXPECT_TRUE(BlockRequests().empty());
    // The poll that finds it older than 5 s reads it.
    clock.Advance(5200);
    // The clock now stands at 4900 + 5200 = 10100 ms since the block was reported.
    pair.Pump();
    ASSERT_EQ(BlockRequests().size(), 1u);
    pair.PushBlock(0, 0, 4, false);
    EXPECT_EQ(mon->stored.back(), (std::pair<uint16_t, uint16_t>{0, 0}));
    // Three more points alone must not cause a request: the count stays at 1 until the block has
    // aged again.
    s.tables = {{0, 0, 7}};
    pair.PushStatus(s);
    EXPECT_EQ(BlockRequests().size(), 1u);
    clock.Advance(10100);
    pair.Pump();
    ASSERT_EQ(BlockRequests().size(), 2u);
    pair.PushBlock(0, 0, 7, false);
    // The second read of the block says 4 points are stored already.
    EXPECT_EQ(mon->stored.back(), (std::pair<uint16_t, uint16_t>{0, 4}));
}

TEST_F(MonitorTest, AReplyThatIsNotTheRequestedBlockStoresNothingButTheFetchGoesOn) {
    Start();
    Status s;
    s.state = 1;
    s.tables = {{0, 2, 10}};
    pair.PushStatus(s);
    const int savesBefore = mon->saves;
    // The request outstanding is for table 0, block 0. The replies miss it in turn by the table
    // number, by the block number and by holding no points.
    for (const auto& [table, block, points] :
         std::vector<std::array<uint16_t, 3>>{{1, 0, 10}, {0, 1, 10}, {0, 0, 0}}) {
        pair.PushBlock(table, block, points, true);
        EXPECT_TRUE(mon->stored.empty());
    }
    // Only the first wrong reply came while a request was outstanding; each was saved for.
    EXPECT_GT(mon->saves, savesBefore);
    // The position has not moved, so block 0 is still the one to fetch.
    EXPECT_EQ(mon->Tables().Slot(0).next, 0);
}

TEST_F(MonitorTest, TheEndWaitsForTheLastLogEntryThenSendsDoneOnceAndEndsWhenUnloaded) {
    Status s;
    s.oldestLog = 0;
    s.nextLog = 5;  // entries 0-4 were written before the run
    pair.PushStatus(s);
    // The run starts only after the status above, so the monitor knows 5 as the first log number
    // of its own run.
    Start();
    s.state = 1;
    s.nextLog = 8;
    pair.PushStatus(s);
    s.state = 3;
    pair.PushStatus(s);
    EXPECT_EQ(samples->GetPortState(0), kPortNoAnalysis);  // never running: left alone
    clock.Advance(2000);
    pair.Pump();
    // Settled, no tables: only the log is still open (entries 5-7 not yet in).
    EXPECT_EQ(mon->GetPending(), 1);
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eDoneScript), 0);
    // Entry 6 is not the last: with the next number at 8, the newest entry is 7, and the done
    // message has to wait for it.
    mon->LogWatch().OnLogNumber(6);
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eDoneScript), 0);
    mon->LogWatch().OnLogNumber(7);
    pair.Pump();
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eDoneScript), 1);
    // The instrument keeps the script a while: checked again every second.
    clock.Advance(3000);
    pair.Pump();
    EXPECT_EQ(std::count(mon->calls.begin(), mon->calls.end(), "ended"), 0);
    // State 0 tells that the script is gone from the instrument. The next check, within the second
    // that follows, may then end the run.
    s.state = 0;
    pair.PushStatus(s);
    clock.Advance(1000);
    EXPECT_EQ(std::count(mon->calls.begin(), mon->calls.end(), "ended"), 1);
    // Five more seconds show that the checks have stopped: neither the end nor the done message is
    // repeated.
    clock.Advance(5000);
    EXPECT_EQ(std::count(mon->calls.begin(), mon->calls.end(), "ended"), 1);
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eDoneScript), 1);
}

TEST_F(MonitorTest, TheFinalSweepFetchesAFillingBlockAtOnce) {
    Start();
    Status s;
    s.state = 1;
    s.tables = {{0, 0, 3}};
    pair.PushStatus(s);
    // The run ends with block 0 still filling. Only 2 s pass, less than the 5 s a filling block
    // otherwise has to age, and yet it must be requested, since no later read will come.
    s.state = 4;
    pair.PushStatus(s);
    clock.Advance(2000);
    pair.Pump();
    ASSERT_EQ(BlockRequests().size(), 1u);
    EXPECT_EQ(mon->GetPending(), 1);
    pair.PushBlock(0, 0, 3, false);
    pair.Pump();
    EXPECT_EQ(mon->GetPending(), 0);
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eDoneScript), 1);
}

TEST_F(MonitorTest, PortStatesFollowTheRunSuspendAndResumeWhateverTheyWere) {
    Start();
    // Set by hand, because the monitor changes the port at the end of a run only if it was
    // running.
    samples->SetPortState(0, kPortRunning);
    Status s;
    s.state = 1;
    pair.PushStatus(s);
    s.state = 4;
    pair.PushStatus(s);
    EXPECT_EQ(samples->GetPortState(0), kPortCancelled);
    s.suspended = 1;
    pair.PushStatus(s);
    EXPECT_EQ(samples->GetPortState(0), kPortSuspended);
    // The script state is still 4 and the port was cancelled earlier, but the end of a suspension
    // sets it to running all the same.
    s.suspended = 0;
    pair.PushStatus(s);
    EXPECT_EQ(samples->GetPortState(0), kPortRunning);
    s.state = 3;
    pair.PushStatus(s);
    EXPECT_EQ(samples->GetPortState(0), kPortFinished);
}

TEST_F(MonitorTest, WaitPromptsShowTheTextReplaceEachOtherAndAnswerOnTheChannel) {
    Start();
    Status s;
    s.state = 1;
    s.waitSeq = 1;
    s.waiting = 1;
    s.waitKind = 2;
    s.waitText = 7;
    pair.PushStatus(s);
    // A QPointer turns null when its widget is destroyed, which is how the test later sees that
    // the first prompt has really gone.
    QPointer<CScrWaitPrompt> first = mon->Ctrl().GetWaitPrompt();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Text(), "wait 2 7");
    EXPECT_EQ(first->windowTitle(), "Unit 1");
    // The new sequence number is what marks a new wait. At number 3 below the text stays the same,
    // and a prompt is still expected.
    s.waitSeq = 2;
    s.waitText = 8;
    pair.PushStatus(s);
    // The replaced prompt is deleted through a deferred delete, so without this the pointer would
    // still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    ASSERT_TRUE(mon->Ctrl().GetWaitPrompt());
    mon->Ctrl().GetWaitPrompt()->accept();
    pair.Pump();
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eContinueExternal), 1);
    EXPECT_EQ(mon->Ctrl().GetWaitPrompt(), nullptr);
    s.waitSeq = 3;
    pair.PushStatus(s);
    ASSERT_TRUE(mon->Ctrl().GetWaitPrompt());
    // Rejecting a prompt does not just close it: it sends a cancel to the instrument, while
    // accepting sends a continue.
    mon->Ctrl().GetWaitPrompt()->reject();
    pair.Pump();
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eCancel), 1);
    // A wait that ends on the instrument closes its prompt.
    s.waitSeq = 4;
    pair.PushStatus(s);
    s.waiting = 0;
    s.waitSeq = 5;
    pair.PushStatus(s);
    EXPECT_EQ(mon->Ctrl().GetWaitPrompt(), nullptr);
}

TEST_F(MonitorTest, ValuePromptSendsTheEnteredValue) {
    Start();
    Status s;
    s.state = 1;
    s.step = 2;
    s.dataSeq = 1;
    s.dataWaiting = 1;
    s.signal = 400;  // beyond the library's signals: a plain field, no name
    pair.PushStatus(s);
    // The cast also checks the choice of prompt: a signal without library data must get the
    // default kind, whose field can be set directly.
    auto* prompt = dynamic_cast<CScrWaitPromptDataDefault*>(mon->Ctrl().GetDataPrompt());
    ASSERT_NE(prompt, nullptr);
    prompt->Field()->setValue(12.5);
    prompt->accept();
    pair.Pump();
    ASSERT_EQ(pair.peer.Count(CScrCommTransport::eContinueExternalData), 1);
    for (const auto& [id, body] : pair.peer.received) {
        if (id != CScrCommTransport::eContinueExternalData) continue;
        ASSERT_GE(body.size(), 4u);
        float v = 0;
        // The value travels as the first four bytes of the body, copied out because the body is a
        // plain byte buffer. 12.5 has an exact float form, so nothing is lost on the way.
        std::memcpy(&v, body.data(), 4);
        EXPECT_FLOAT_EQ(v, 12.5f);
    }
}

TEST(ValuePromptShape, LargestValueFollowsWidthAndDecimals) {
    struct Case {
        uint16_t width, decimals;
        double largest;
    };
    // The width counts all digits and not the point: 6 wide with 2 decimals is 999999 / 100 =
    // 9999.99, and 3 wide with 3 decimals is 999 / 1000 = 0.999. A width of 0 leaves 0.
    for (const Case& c :
         {Case{6, 2, 9999.99}, Case{4, 0, 9999}, Case{3, 3, 0.999}, Case{0, 0, 0}}) {
        EXPECT_DOUBLE_EQ(CScrWaitPromptDataDefault::LargestValue(c.width, c.decimals), c.largest)
            << c.width << "," << c.decimals;
    }
}

TEST_F(MonitorTest, SavedStateComesBackWholeAndAnotherVersionFails) {
    Start();
    Status s;
    s.state = 1;
    s.nextLog = 9;
    s.tables = {{1, 4, 6}};
    pair.PushStatus(s);
    COutStream out;
    mon->WriteState(out);
    // The announced size must match what is really written, so a field added to WriteState has to
    // be counted in GetStateSize too.
    EXPECT_EQ(out.Bytes().size(), mon->GetStateSize());

    CScrAnlMon::SInit init;
    init.channel = &pair.channel;
    init.samples = samples;
    RecordingMonitor copy(init);
    CInStream in(out.Bytes());
    copy.ReadState(in);
    EXPECT_TRUE(in.Ok());
    // The status gave 9 as the next log number, so the newest entry is 8.
    EXPECT_EQ(copy.LogWatch().GetNewest(), 8);
    EXPECT_EQ(copy.Tables().Slot(0).oldest, 1);
    EXPECT_EQ(copy.Tables().Slot(0).newest, 4);
    EXPECT_EQ(copy.Tables().Slot(0).newestPts, 6);

    std::vector<uint8_t> bad = out.Bytes();
    // The first byte is the version. With another value there, ReadState must mark the stream as
    // failed, which is how the caller learns of it.
    bad[0] = 2;
    CInStream badIn(bad);
    copy.ReadState(badIn);
    EXPECT_FALSE(badIn.Ok());
}

TEST_F(MonitorTest, ResumeFailsWhenTheInstrumentHasNoScriptAndOtherwiseFollowsWithoutSending) {
    // No status has come yet, so there is no script to follow and Resume must refuse.
    EXPECT_FALSE(mon->Resume());
    Status s;
    s.state = 1;
    pair.PushStatus(s);
    EXPECT_TRUE(mon->Resume());
    pair.Pump();
    // The script is already on the instrument, and sending it again would start a second run. The
    // three end conditions are open just as after Enter.
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eExecuteScript), 0);
    EXPECT_EQ(mon->GetPending(), 3);
}

// While the debug state list exists a monitor lists itself under the configuration's name, and
// leaves the list when it goes.
TEST(MonitorDebugStateTest, AMonitorListsItselfUnderItsConfigurationsName) {
    App();
    QTemporaryDir dir;
    CProfileFile profile(CStr::FromQString(dir.filePath("6573.ini")));
    auto config = std::make_shared<CInstConfigBase>(CInstConfigBase::kDiagnosticUnit, profile,
                                                    dir.path().toStdString(), "6573");
    // The list has to exist before the monitor is built, or the monitor would not be entered in
    // it.
    DebugShowState::Create();
    {
        // The inner scope destroys the monitor and the channel before the count below is taken, so
        // that 0 shows both have left the list.
        Clock clock;
        ChannelPair pair;
        CScrAnlMon::SInit init;
        init.channel = &pair.channel;
        init.config = config;
        init.samples = std::make_shared<CServiceTestSamplesData>(nullptr, 0);
        RecordingMonitor mon(init);
        EXPECT_EQ(mon.Name(), "CScrAnlMon (Diagnostic Unit)");
        EXPECT_EQ(DebugShowState::Count(), 2u) << "the monitor and its script channel";
        const std::string text = DebugShowState::StatusText();
        EXPECT_NE(text.find("CScrAnlMon (Diagnostic Unit)\nscript state 0"), std::string::npos)
            << text;
    }
    EXPECT_EQ(DebugShowState::Count(), 0u);
    // The list is global to the program, so it is released here to keep it out of the tests that
    // follow.
    DebugShowState::Release();
}
