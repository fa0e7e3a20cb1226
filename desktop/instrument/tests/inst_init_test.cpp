// Bringing analyzers up end to end: the demonstration analyzer inside the program, and a fake
// controller on 127.0.0.1 built from linklib's ends.
#include "desktop/instrument/inst_init.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/instrument/demo_physical.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/startup_fe.h"
#include "desktop/instrument/status_poller.h"
#include "linklib/comcrc.h"
#include "linklib/comdtlnk.h"
#include "linklib/tmtimer.h"
#include "test_support.h"

using namespace instrtest;

namespace {

struct InitEvents : CInstrument::CObserver {
    int oper = 0;
    void OnOperationState(const CComOperTypes::SOperationState&) override { ++oper; }
};

// The controller's answers on channels 1 to 4.
void AnswerInit(FakeController& c, uint32_t* configWord = nullptr) {
    c.Channel(1).onMessage = [&c, configWord](unsigned char id, const Bytes&) {
        if (id == 0) {
            Bytes config(100, 0);
            config[0] = static_cast<char>(configWord ? *configWord : 1);
            config[68] = 'p';
            c.Channel(1).Queue(100, config);
        }
        if (id == 2) c.Channel(1).Queue(101, Bytes(192, 0));
    };
    c.Channel(2).onMessage = [&c](unsigned char id, const Bytes&) {
        if (id == 0) c.Channel(2).Queue(100, Bytes(116, 0));
    };
    c.Channel(3).onMessage = [&c](unsigned char id, const Bytes&) {
        if (id == 0) c.Channel(3).Queue(100, Bytes(100, 0));
    };
    c.Channel(4).onMessage = [&c](unsigned char id, const Bytes&) {
        if (id == 0) c.Channel(4).Queue(11, Bytes(28, 0));
    };
}

class InstInitTest : public ::testing::Test {
protected:
    InstInitTest() : profile(CStr::FromUtf8(dir.File("6573.ini"))) {
        image = MakeImage("App 1.0", 40000);  // more than one download block
        dir.Write("Hardware/6573.BIN", image);
        hooks.showMessage = [this](unsigned id, const std::string&) { messages.push_back(id); };
        hooks.askYesNo = [this](unsigned, const std::string&) { return yes; };
        hooks.started = [this](CInstInit6573& i) { started.push_back(i.GetIndex()); };
        hooks.ended = [this](CInstInit6573& i) { ended.push_back(i.GetIndex()); };
        hooks.lost = [this](CInstInit6573& i) { lost.push_back(i.GetIndex()); };
    }
    ~InstInitTest() override {
        CCommPhysicalTCP::SetDiscoveryTarget({});
        CInstInit6573::SetLinkPort(1040);
    }
    void Unit(int n, const std::string& serial, const std::string& address = "") {
        const CStr section = CStr::FromUtf8("Unit " + std::to_string(n));
        profile.WriteString(section, CStr::FromUtf8("Serial"), CStr::FromUtf8(serial));
        if (!address.empty())
            profile.WriteString(section, CStr::FromUtf8("TCPAddr"), CStr::FromUtf8(address));
    }
    CAnalyzerStarter::ConfigFactory Factory() {
        return [this](uint16_t index) {
            return std::make_unique<CInstConfigBase>(index, profile, dir.Path(), "6573");
        };
    }
    // The link layer finds the fake controller and connects to it.
    static void AimLinkAt(FakeController& controller) {
        CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", controller.UdpPort()});
        CInstInit6573::SetLinkPort(controller.TcpPort());
    }
    // The fake controller as unit 1 at 127.0.0.1, answering the start-up (the image's checksum)
    // and the channels of the initialisation.
    void ServeAsUnit1(FakeController& controller, StartupAnswers& answers) {
        AimLinkAt(controller);
        answers.crc = CCommCRC()(image.data(), static_cast<unsigned>(image.size()), 0);
        answers.Attach(controller.Channel(0));
        AnswerInit(controller);
        Unit(1, "1234", "127.0.0.1");
    }
    // Runs link time in 100 ms steps with the event loop turning in between.
    bool RunUntil(const std::function<bool()>& done, uint32_t maxMs) {
        for (uint32_t t = 0; t <= maxMs; t += 100) {
            if (done()) return true;
            clock.Advance(100);
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return done();
    }

    LinkClock clock;
    TempDir dir;
    CProfileFile profile;
    Bytes image;
    SInstInitHooks hooks;
    bool yes = true;
    std::vector<unsigned> messages;
    std::vector<int> started, ended, lost;
};

}  // namespace

TEST_F(InstInitTest, TheDemoAnalyzerTakesTheImageStartsAndIsPolled) {
    TestApp();
    Unit(1, "DEMO01");
    CAnalyzerStarter starter(Factory(), hooks);
    starter.Start(1);
    ASSERT_TRUE(RunUntil([&] { return !started.empty(); }, 30000))
        << "messages " << messages.size();
    ASSERT_EQ(starter.Running().size(), 1u);
    CInstInit6573& unit = *starter.Running()[0];
    auto* demo = dynamic_cast<CDemoPhysical6573*>(unit.GetPhysical());
    ASSERT_NE(demo, nullptr) << "a DEM serial number never opens a socket";
    EXPECT_EQ(demo->StartupArm().Crc(),
              CCommCRC()(image.data(), static_cast<unsigned>(image.size()), 0));
    EXPECT_EQ(unit.Config().GetAppVersion(), "Demo Application");
    EXPECT_EQ(unit.GetInitSequence()->ModelLetters(), "p");
    EXPECT_TRUE(messages.empty());

    InitEvents record;
    unit.GetInstrument()->AddObserver(&record);
    RunUntil([&] { return record.oper >= 4; }, 3000);
    EXPECT_GE(record.oper, 4) << "the poller asks every 500 ms";

    // An analysis on the simulator: its state moves to running.
    CAnalysisDataTypes::SStartAnalysis start;
    start.bytes[108] = 5;
    ASSERT_TRUE(unit.GetInitSequence()->OperFE().StartAnalysis(start));
    RunUntil([&] { return unit.GetInstrument()->GetOperState().U32At(8) == 1; }, 3000);
    EXPECT_EQ(unit.GetInstrument()->GetOperState().U32At(8), 1u);
    unit.GetInstrument()->RemoveObserver(&record);
}

// A start whose merge took only newer dates of the values the file holds (nothing the user relies
// on changed) says nothing and logs nothing about the calibrations.
TEST_F(InstInitTest, AStartThatTookOnlyNewerDatesSaysNothingOfTheCalibrations) {
    TestApp();
    Unit(1, "DEMO01");
    hooks.mergeCalibration = [&](CInstInit6573&, const CComInitTypes::SCalibration& cal) {
        SCalibrationMerge merge;
        merge.updated = true;
        merge.record = cal;
        return merge;
    };
    CAnalyzerStarter starter(Factory(), hooks);
    starter.Start(1);
    ASSERT_TRUE(RunUntil([&] { return !started.empty(); }, 30000));
    CInstInit6573& unit = *starter.Running()[0];
    EXPECT_TRUE(unit.Config().PendingCalibrationNotes().empty());
    CInstLog log(&unit.Config());
    NInstLog::SFilter f;
    f.categories = {NInstLog::eCalibration};
    EXPECT_TRUE(log.CreateIterator(f, 0)->AtEnd());
}

TEST_F(InstInitTest, AnOlderControllerCalibrationIsReplacedAndBothMergesAreNotedAndLogged) {
    TestApp();
    Unit(1, "DEMO01");
    CComInitTypes::SCalibration desktop;
    for (size_t i = 0; i < desktop.kSize; ++i) desktop.data()[i] = static_cast<char>(i * 7);
    std::vector<CComInitTypes::SCalibration> received;
    hooks.mergeCalibration = [&](CInstInit6573&, const CComInitTypes::SCalibration& cal) {
        received.push_back(cal);
        SCalibrationMerge merge;
        merge.instrumentOlder = true;
        merge.updated = true;
        merge.changed = "sample pressure zero, Po scale";
        merge.record = desktop;
        return merge;
    };
    CAnalyzerStarter starter(Factory(), hooks);
    starter.Start(1);
    ASSERT_TRUE(RunUntil([&] { return !started.empty(); }, 30000));
    CInstInit6573& unit = *starter.Running()[0];
    auto* demo = dynamic_cast<CDemoPhysical6573*>(unit.GetPhysical());
    ASSERT_NE(demo, nullptr);

    ASSERT_EQ(received.size(), 1u) << "one merge per start";
    EXPECT_TRUE(std::equal(desktop.data(), desktop.data() + desktop.kSize,
                           demo->InitEnd().calibration.data()))
        << "the analyzer holds the desktop's record";
    // Both notes wait for the analyzer's calibration state, to go out with it as one note.
    const std::vector<CStr>& notes = unit.Config().PendingCalibrationNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].ToUtf8().find("held older calibrations"), std::string::npos);
    EXPECT_NE(notes[1].ToUtf8().find("that changed were taken into its calibration file on "
                                     "this computer: sample pressure zero, Po scale."),
              std::string::npos)
        << notes[1].ToUtf8();

    CInstLog log(&unit.Config());
    NInstLog::SFilter f;
    f.newestFirst = false;
    f.categories = {NInstLog::eCalibration, NInstLog::eMessage};
    std::vector<int32_t> categories;
    for (auto it = log.CreateIterator(f, 0); !it->AtEnd(); it->Next())
        categories.push_back(it->Current().category);
    EXPECT_EQ(categories, (std::vector<int32_t>{NInstLog::eCalibration, NInstLog::eCalibration,
                                                NInstLog::eMessage}))
        << "both merges, then the analyzer's start";
}

TEST_F(InstInitTest, AConfigurationNotReadyIsAskedAgainAfterADelayWithALimit) {
    TestApp();
    Unit(1, "demo02");
    Unit(2, "DEM3");
    CAnalyzerStarter starter(Factory(), hooks);
    starter.Start(2);
    ASSERT_NE(starter.Current(), nullptr);
    auto* demo = dynamic_cast<CDemoPhysical6573*>(starter.Current()->GetPhysical());
    ASSERT_NE(demo, nullptr);
    demo->InitEnd().config.SetU32At(0, 0);
    int asked = 0;
    // Count the configuration requests the simulator sees.
    ASSERT_TRUE(RunUntil([&] { return starter.Current()->GetInitSequence() != nullptr; }, 30000));
    CInstInitInit6573* seq = starter.Current()->GetInitSequence();
    ASSERT_TRUE(RunUntil([&] { return seq->ConfigRetries() >= 3; }, 10000));
    asked = seq->ConfigRetries();
    EXPECT_LE(asked, 4) << "one question a second, not a storm";
    // Never ready: the start of this unit is given up and the next one starts.
    ASSERT_TRUE(RunUntil([&] { return !ended.empty(); }, 70000));
    EXPECT_EQ(ended, std::vector<int>{1});
    EXPECT_NE(std::find(messages.begin(), messages.end(), CInstInit6573::kMsgAbort),
              messages.end());
    ASSERT_TRUE(RunUntil([&] { return !started.empty(); }, 30000));
    EXPECT_EQ(started, std::vector<int>{2});
}

TEST_F(InstInitTest, AnAnalyzerOverTcpStartsAndIsPolledAndSurvivesADroppedConnection) {
    FakeController controller;
    StartupAnswers answers;
    ServeAsUnit1(controller, answers);

    CAnalyzerStarter starter(Factory(), hooks);
    starter.Start(1);
    ASSERT_TRUE(RunUntil([&] { return !started.empty(); }, 60000))
        << "messages " << messages.size() << ", startup ids " << answers.ids.size();
    ASSERT_EQ(controller.datagrams.size() >= 1, true);
    const Bytes& datagram = controller.datagrams[0];
    EXPECT_EQ(Bytes(datagram.begin(), datagram.begin() + 8),
              (Bytes{'6', '5', '7', '3', '1', '2', '3', '4'}));
    CInstInit6573& unit = *starter.Running()[0];
    // The script status came between the calibration and the full status, and the poller holds
    // the script channel from then on.
    ASSERT_FALSE(controller.Channel(4).received.empty());
    EXPECT_EQ(controller.Channel(4).received.front().first, 0);
    ASSERT_NE(unit.GetInstrument()->GetScriptChannel(), nullptr);
    EXPECT_TRUE(unit.GetInstrument()->GetScriptChannel()->HasStatus());
    InitEvents record;
    unit.GetInstrument()->AddObserver(&record);
    ASSERT_TRUE(RunUntil([&] { return record.oper >= 3; }, 3000));

    // The controller drops the connection and, as the real one does, starts its data link afresh
    // for the next client: the layer finds it again, both ends start over and polling goes on.
    controller.DropClient();
    controller.Link().Reset(true);
    const int before = record.oper;
    ASSERT_TRUE(RunUntil([&] { return record.oper > before + 3; }, 30000))
        << "no status after the reconnect";
    EXPECT_GE(controller.accepted, 2);
    EXPECT_TRUE(lost.empty());
    unit.GetInstrument()->RemoveObserver(&record);
}

// The start's link handshake sends its init request and then makes the connection again: the
// request must go again on the new connection at once. Lost with the old one, it went only after
// the link's reply time limit (the program's "CommTimeout", 10 s), which every analyzer's start
// waited out. Timed on the link clock, with a controller that answers at once.
TEST_F(InstInitTest, AnAnalyzerIsUpAsSoonAsItsControllerAnswersTheHandshakesNewConnection) {
    FakeController controller;
    CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", controller.UdpPort()});
    CInstInit6573::SetLinkPort(controller.TcpPort());
    StartupAnswers answers;
    answers.crc = CCommCRC()(image.data(), static_cast<unsigned>(image.size()), 0);
    answers.Attach(controller.Channel(0));
    AnswerInit(controller);
    Unit(1, "1234", "127.0.0.1");
    // The reply time limit as the program sets it.
    struct SLimit {
        uint32_t was = CCommDataLink::ms_ulTimeoutLengthmsec;
        ~SLimit() { CCommDataLink::ms_ulTimeoutLengthmsec = was; }
    } limit;
    CCommDataLink::ms_ulTimeoutLengthmsec = 10000;

    CAnalyzerStarter starter(Factory(), hooks);
    const uint32_t start = CTimeTimer::Unsafe_Now();
    uint32_t handshakeConnection = 0;
    starter.Start(1);
    ASSERT_TRUE(RunUntil(
        [&] {
            if (controller.accepted >= 2 && handshakeConnection == 0)
                handshakeConnection = CTimeTimer::Unsafe_Now();
            return !started.empty();
        },
        30000))
        << "messages " << messages.size() << ", startup ids " << answers.ids.size();
    const uint32_t up = CTimeTimer::Unsafe_Now();
    // The first connection, and the one the handshake makes again.
    EXPECT_EQ(controller.accepted, 2);
    ASSERT_NE(handshakeConnection, 0u);
    EXPECT_LT(up - handshakeConnection, 1000u) << "the link waited on the new connection";
    // From the start: the waits the start makes on purpose (the analyzer takes its address from
    // the discovery datagram before each connect, the handshake waits a moment for the link and
    // for the connection to be dropped), and little more.
    const uint32_t planned = 2 * CCommPhysicalTCP::kDiscoveryWaitMs +
                             CCommPhysicalTCP::kDiscoveryWaitMs + CCommStartupFE::kWaitMs;
    EXPECT_LT(up - start, planned + 1000) << "up after " << up - start << " ms";
}

TEST_F(InstInitTest, AControllerRestartedOnTheSameAddressIsLinkedAgainAndCommandsSaySoMeanwhile) {
    FakeController controller;
    StartupAnswers answers;
    ServeAsUnit1(controller, answers);
    CAnalyzerStarter starter(Factory(), hooks);
    starter.Start(1);
    ASSERT_TRUE(RunUntil([&] { return !started.empty(); }, 60000));
    CInstInit6573& unit = *starter.Running()[0];
    EXPECT_TRUE(unit.IsLinkUp());
    InitEvents record;
    unit.GetInstrument()->AddObserver(&record);
    ASSERT_TRUE(RunUntil([&] { return record.oper >= 2; }, 3000));

    // The controller goes away: its connection closes and nothing listens at the address, so
    // the layer's attempts to connect again are refused for a while.
    controller.DropClient();
    controller.StopListening();
    controller.Link().Reset(true);
    const auto* tcp = dynamic_cast<const CCommPhysicalTCP*>(unit.GetPhysical());
    ASSERT_NE(tcp, nullptr);
    // Every attempt begins with a discovery datagram: several mean several refused connects.
    const size_t datagrams = controller.datagrams.size();
    ASSERT_TRUE(RunUntil([&] { return controller.datagrams.size() >= datagrams + 3; }, 30000))
        << "the layer gave up after " << controller.datagrams.size() - datagrams
        << " attempt(s); state " << tcp->GetState();
    EXPECT_FALSE(unit.IsLinkUp());
    messages.clear();
    EXPECT_FALSE(unit.CheckLinkUp()) << "a command while the analyzer is away goes on";
    EXPECT_EQ(messages, std::vector<unsigned>{CInstInit6573::kMsgLinkDown});

    // Started again on the same address: the link is made again and polling goes on.
    const int accepted = controller.accepted;
    controller.Listen();
    const int before = record.oper;
    ASSERT_TRUE(RunUntil([&] { return record.oper > before + 3; }, 30000))
        << "no status after the controller came back; layer state " << tcp->GetState();
    EXPECT_EQ(controller.accepted, accepted + 1);
    EXPECT_TRUE(unit.IsLinkUp());
    messages.clear();
    EXPECT_TRUE(unit.CheckLinkUp());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(lost.empty());
    unit.GetInstrument()->RemoveObserver(&record);
}

TEST_F(InstInitTest, AnAnalyzerThatRefusesOrNeverAnswersDoesNotHoldBackTheNext) {
    FakeController controller;
    AimLinkAt(controller);
    StartupAnswers answers;
    answers.answer = false;  // connected, but silent on the start-up channel
    answers.Attach(controller.Channel(0));
    Unit(1, "1111", "127.0.0.1");
    Unit(2, "2222", "0.0.0.0");  // an unusable address fails at once
    Unit(3, "DEMO3");
    CAnalyzerStarter starter(Factory(), hooks);
    starter.Start(3);
    ASSERT_TRUE(RunUntil([&] { return !started.empty(); }, CInstInit6573::kStartLimitMs + 60000));
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));
    EXPECT_EQ(started, std::vector<int>{3});
}

// An analyzer silent for longer than the loss limit is lost (the hook removes its system), but
// it stays configured: its link keeps looking for it and, once it answers, it is started again
// as at the program's start (start-up exchange, init sequence, a new poller) without anyone's
// action. Two ways to go silent: the controller is stopped (its connection closes and connects
// are refused), or it stops answering on a connection that stays open, as one switched off
// does: that connection is made again after the loss.
TEST_F(InstInitTest, ALostAnalyzerIsLookedForAndStartedAgainWhenItAnswers) {
    enum class ESilence { kStopped, kMute };
    for (const ESilence silence : {ESilence::kStopped, ESilence::kMute}) {
        SCOPED_TRACE(silence == ESilence::kStopped ? "stopped" : "mute");
        started.clear();
        lost.clear();
        ended.clear();
        // Hears the first system's polls; it outlives the starter, which may still hold that
        // system at the end of a failed run.
        InitEvents firstRecord;
        FakeController controller;
        StartupAnswers answers;
        ServeAsUnit1(controller, answers);
        CAnalyzerStarter starter(Factory(), hooks);
        starter.Start(1);
        ASSERT_TRUE(RunUntil([&] { return !started.empty(); }, 60000));
        CInstInit6573& unit = *starter.Running()[0];
        unit.GetInstrument()->AddObserver(&firstRecord);
        const size_t startups = answers.ids.size();

        if (silence == ESilence::kStopped) {
            controller.DropClient();
            controller.StopListening();
            controller.Link().Reset(true);
        } else {
            for (int channel : {1, 2, 3}) controller.Channel(channel).onMessage = nullptr;
        }
        // Twelve silences of seven 500-ms ticks, and a little more.
        ASSERT_TRUE(RunUntil([&] { return !lost.empty(); }, 12 * 7 * 500 + 5000)) << "not lost";
        EXPECT_EQ(lost, std::vector<int>{1});
        EXPECT_TRUE(unit.IsLost());
        EXPECT_FALSE(unit.CheckLinkUp());
        ASSERT_EQ(starter.Running().size(), 1u) << "the analyzer was dropped";

        const int accepted = controller.accepted;
        const size_t datagrams = controller.datagrams.size();
        if (silence == ESilence::kStopped) {
            // Still looked for: discovery datagrams go on while nothing listens.
            ASSERT_TRUE(
                RunUntil([&] { return controller.datagrams.size() >= datagrams + 3; }, 60000))
                << "the analyzer was no longer looked for";
            controller.Listen();
        } else {
            AnswerInit(controller);
        }
        ASSERT_TRUE(RunUntil([&] { return started.size() == 2; }, 60000))
            << "not started again; startup ids " << answers.ids.size() - startups;
        EXPECT_EQ(started, (std::vector<int>{1, 1}));
        EXPECT_TRUE(ended.empty());
        EXPECT_GT(controller.accepted, accepted) << "no new connection";
        EXPECT_GT(answers.ids.size(), startups) << "no start-up exchange";
        EXPECT_FALSE(unit.IsLost());
        ASSERT_NE(unit.GetInstrument(), nullptr);
        // A new system, known by what it does rather than by its address (the allocator may
        // give the lost one's back): it starts with no silence counted, and its polls reach
        // its own observers only, none of the lost one's.
        EXPECT_EQ(unit.GetInstrument()->GetSilences(), 0u);
        const int firstPolls = firstRecord.oper;
        InitEvents record;
        unit.GetInstrument()->AddObserver(&record);
        EXPECT_TRUE(RunUntil([&] { return record.oper >= 3; }, 5000)) << "not polled";
        unit.GetInstrument()->RemoveObserver(&record);
        EXPECT_EQ(firstRecord.oper, firstPolls) << "the lost system is still polled";
        messages.clear();
        EXPECT_TRUE(unit.CheckLinkUp());
        EXPECT_TRUE(messages.empty());
    }
}

// A lost analyzer whose start fails once it is reached again is given up as a start of the
// program is: the note says it could not be started, and it is no longer looked for (no
// question or start every few seconds).
TEST_F(InstInitTest, ALostAnalyzerWhoseStartFailsAgainIsGivenUpAndNoLongerLookedFor) {
    FakeController controller;
    StartupAnswers answers;
    ServeAsUnit1(controller, answers);
    CAnalyzerStarter starter(Factory(), hooks);
    starter.Start(1);
    ASSERT_TRUE(RunUntil([&] { return !started.empty(); }, 60000));
    controller.DropClient();
    controller.StopListening();
    controller.Link().Reset(true);
    ASSERT_TRUE(RunUntil([&] { return !lost.empty(); }, 12 * 7 * 500 + 5000)) << "not lost";

    answers.answer = false;  // back, but silent on the start-up channel
    controller.Listen();
    messages.clear();
    ASSERT_TRUE(RunUntil([&] { return !ended.empty(); }, CInstInit6573::kStartLimitMs + 60000))
        << "the start after the loss never ended";
    EXPECT_EQ(ended, std::vector<int>{1});
    EXPECT_EQ(started, std::vector<int>{1});
    EXPECT_EQ(messages, std::vector<unsigned>{CInstInit6573::kMsgAbort});
    const size_t datagrams = controller.datagrams.size();
    const int accepted = controller.accepted;
    RunUntil([] { return false; }, 60000);
    EXPECT_EQ(controller.datagrams.size(), datagrams);
    EXPECT_EQ(controller.accepted, accepted);
    EXPECT_FALSE(controller.HasClient());
}
