// The script log monitor against a hand-driven instrument on an in-process layer pair: the
// instrument keeps a ring of log entries and answers each log request with at most three of them,
// as the controller cuts long replies. Each entry is handled once, across restarts of the monitor
// (the read position is kept in the settings file), across wrapping log numbers, a restarted
// instrument and a link reset that loses a request.
#include "desktop/instrument/scr_log_monitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_log.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"
#include "test_support.h"

using namespace instrtest;

namespace {

// The instrument's side: a ring of log entries from `oldest` to `next` (wrapping), told in
// status records and sent on request.
struct InstrumentLog {
    // next is one past the newest entry, so equal values mean an empty log. The numbers wrap after
    // 65535: from 65530 to 4 there are ten entries.
    uint16_t oldest = 0, next = 0;
    uint16_t flags = 0;
    std::vector<uint16_t> requests;
    // When false, a request is still noted in requests but gets no reply, which plays the part of
    // a reply lost on the way.
    bool answer = true;

    // A bare 28-byte head with no tables, in which the log range is the one thing set.
    Bytes Status() const {
        Bytes b(28, 0);
        PutU16(b, 22, oldest);
        PutU16(b, 24, next);
        return b;
    }
    // The loop tests for n != next because a plain less-than would fail once the numbers wrap.
    // With first 65534 and next 4 it sends 65534, 65535 and 0, and the monitor has to ask again
    // from 1. It does not check first against oldest, so a request outside the range gives entries
    // that the expected lists do not contain.
    Bytes Reply(uint16_t first) const {
        Bytes out;
        for (uint16_t n = first, count = 0; n != next && count < 3; ++n, ++count) {
            // 16 bytes of head and one argument, which repeats the log number.
            Bytes e(20, 0);
            PutU16(e, 0, 20);
            PutU16(e, 2, n);
            PutU32(e, 4, 500);
            PutU16(e, 8, 7);   // text number
            PutU16(e, 10, 1);  // kind
            PutU16(e, 12, flags);
            PutU32(e, 16, n);
            out.insert(out.end(), e.begin(), e.end());
        }
        return out;
    }
};

class ScrLogMonitorTest : public ::testing::Test {
protected:
    ScrLogMonitorTest() {
        CCommPhysicalLocal::Join(desk, inst);
        deskLink.Init();
        Pump();
        peer.onMessage = [this](unsigned char id, const Bytes& body) {
            if (id != 1 || body.size() != 2) return;
            // The bytes go through unsigned char because a plain char may be signed and would
            // spread its sign over the upper bits. FE FF gives 0xFE | 0xFF00 = 65534.
            const uint16_t first = static_cast<uint16_t>(static_cast<unsigned char>(body[0]) |
                                                         static_cast<unsigned char>(body[1]) << 8);
            ring.requests.push_back(first);
            // The reply is put aside and not queued here, because this runs while a message is
            // being received. Pump sends it once the pair is quiet.
            if (ring.answer) pending.push_back(ring.Reply(first));
        };
    }
    ~ScrLogMonitorTest() override { desk.Disconnect(); }
    // Sends one waiting reply per round and lets the pair go quiet in between, since a reply that
    // was cut at three entries makes the monitor ask for more. It returns when nothing moves and
    // no reply is waiting.
    void Pump() {
        for (;;) {
            while (CCommPhysicalLocal::Pump(desk, inst) > 0) {
            }
            if (pending.empty()) return;
            Bytes reply = std::move(pending.front());
            pending.erase(pending.begin());
            ASSERT_TRUE(peer.Queue(12, reply));
        }
    }
    void PushStatus() {
        ASSERT_TRUE(peer.Queue(11, ring.Status()));
        Pump();
    }
    // Monitors made here share the channel and the settings file, so a later one finds the read
    // position of the one before. Tests end the first one's scope before they make the second.
    std::unique_ptr<CScrLogMonitor> MakeMonitor() {
        return std::make_unique<CScrLogMonitor>(
            &channel, 1234, settings, "Unit 1", nullptr,
            [this](const SScriptLogRecord& e, CScrLogMonitor&) { handled.push_back(e.logNumber); });
    }

    TempDir dir;
    // The initializer uses dir, so dir has to be declared before it.
    std::string settings = dir.File("777.sst");
    CCommPhysicalLocal desk, inst;
    CCommDataLink deskLink{&desk};
    CCommDataLink instLink{&inst};
    CScrCommTransport channel{&deskLink};
    RecordingChannel peer{&instLink, 4};
    InstrumentLog ring;
    std::vector<Bytes> pending;
    std::vector<uint16_t> handled;
};

TEST_F(ScrLogMonitorTest, EntriesAreHandledOnceAcrossARestartAndWrappingNumbers) {
    ring.oldest = 65530;
    ring.next = 65534;
    {
        auto monitor = MakeMonitor();
        monitor->Start();
        PushStatus();
        // Four entries need two replies: 65530 to 65532, then 65533 alone.
        EXPECT_EQ(handled, (std::vector<uint16_t>{65530, 65531, 65532, 65533}));
        EXPECT_EQ(monitor->Record().readPosition, 65534);
    }
    // The program starts again; meanwhile the instrument wrote on past 65,535.
    handled.clear();
    ring.requests.clear();
    // oldest stays at 65530, so the entries already handled are still in the ring. The kept
    // position is what stops them from being handled again.
    ring.next = 4;
    auto monitor = MakeMonitor();
    EXPECT_EQ(monitor->Record().readPosition, 65534) << "kept in the settings file";
    monitor->Start();
    PushStatus();
    EXPECT_EQ(ring.requests.front(), 65534);
    // Read as 65534, 65535, 0 and then 1, 2, 3. The position moves from 65535 to 0 like the log
    // numbers do.
    EXPECT_EQ(handled, (std::vector<uint16_t>{65534, 65535, 0, 1, 2, 3}));
    EXPECT_EQ(monitor->Record().readPosition, 4);
    EXPECT_FALSE(monitor->IsRequestPending());
}

TEST_F(ScrLogMonitorTest, ARestartedOrTrimmedInstrumentLogIsReadFromWhereItsEntriesAre) {
    struct SCase {
        const char* what;
        uint16_t firstNext;     // the first run reads 0 .. firstNext
        uint16_t oldest, next;  // the instrument's range afterwards
        std::vector<uint16_t> expected;
    };
    // In the first case the kept position 10 lies beyond next 3, so reading starts over at oldest
    // 0. In the second the position 2 lies before oldest 5: entries 2 to 4 are gone, and reading
    // goes on at 5.
    const SCase cases[] = {
        {"restarted: oldest 0 and next below the read position", 10, 0, 3, {0, 1, 2}},
        {"entries dropped before the read position are skipped", 2, 5, 9, {5, 6, 7, 8}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a read position of its own. Without this the second case would begin
        // with the 3 that the first one left in the file.
        std::filesystem::remove(settings);
        ring.oldest = 0;
        ring.next = c.firstNext;
        {
            auto monitor = MakeMonitor();
            monitor->Start();
            PushStatus();
        }
        handled.clear();
        ring.oldest = c.oldest;
        ring.next = c.next;
        auto monitor = MakeMonitor();
        monitor->Start();
        PushStatus();
        EXPECT_EQ(handled, c.expected);
        EXPECT_EQ(monitor->Record().readPosition, c.next);
        handled.clear();
        // A fresh status record of the same range: nothing new, nothing asked.
        ring.requests.clear();
        PushStatus();
        EXPECT_TRUE(ring.requests.empty());
    }
}

TEST_F(ScrLogMonitorTest, AnInstrumentThatRestartedItselfIsReadFromTheStart) {
    ring.next = 3;
    {
        auto monitor = MakeMonitor();
        monitor->Start();
        PushStatus();
    }
    handled.clear();
    // Its log numbers begin again at 0 but have already passed the position kept.
    ring.next = 5;
    auto monitor = MakeMonitor();
    // The kept position is 3 and the range is 0 to 5, which looks just like two new entries. The
    // numbers cannot show the restart, so the monitor has to be told before it starts; otherwise
    // entries 0 to 2 would be left out.
    monitor->SetInstrumentRestarted(true);
    monitor->Start();
    PushStatus();
    EXPECT_EQ(handled, (std::vector<uint16_t>{0, 1, 2, 3, 4}));
}

TEST_F(ScrLogMonitorTest, ARequestLostWithTheLinkIsAskedAgainAtTheNextRange) {
    ring.next = 2;
    ring.answer = false;
    auto monitor = MakeMonitor();
    monitor->Start();
    PushStatus();
    // The instrument saw the request but sent nothing, so the monitor is still waiting when the
    // channel is reset.
    ASSERT_TRUE(monitor->IsRequestPending());
    channel.ResetChannel();  // the connection went; its reply will not come
    ring.answer = true;
    ring.next = 3;
    PushStatus();
    // No entry was handled before the reset, so the new request begins at 0 again and covers the
    // old entries as well as the new one.
    EXPECT_EQ(handled, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_FALSE(monitor->IsRequestPending());
}

TEST_F(ScrLogMonitorTest, TheRecordKeepsTheScriptsStartTime) {
    auto monitor = MakeMonitor();
    const int64_t start = 1'700'000'000;
    ASSERT_TRUE(channel.ExecuteScript({}, 0)) << "the channel tells its run clock";
    // ExecuteScript has just given the monitor the real time. This call replaces it with a fixed
    // start so that the sums below can be checked.
    monitor->OnScriptStart(start);
    EXPECT_TRUE(monitor->Record().startKnown);
    // The argument is in milliseconds and the result in whole seconds: 90,500 ms are 90 s, and the
    // half second is dropped.
    EXPECT_EQ(monitor->GetTimeStamp(90'500).GetTime(), start + 90);
    CDateTime::SetClock([] { return int64_t{1'800'000'000}; });
    EXPECT_EQ(monitor->GetTimeStamp(0).GetTime(), 1'800'000'000) << "0 ms: now";
    // Made while the first monitor still exists, so the start time must have been written when it
    // was set and not when the monitor ends. No channel is needed to read the file.
    CScrLogMonitor again(nullptr, 1234, settings, "Unit 1", nullptr, {});
    EXPECT_EQ(again.GetTimeStamp(1000).GetTime(), start + 1) << "read back from the file";
    ASSERT_TRUE(channel.DoneScript());
    EXPECT_FALSE(monitor->Record().startKnown);
    // With the start forgotten there is nothing to add 1000 ms to, so the stamp falls back to the
    // current time, here the fixed clock.
    EXPECT_EQ(monitor->GetTimeStamp(1000).GetTime(), 1'800'000'000);
    // The clock is shared by the whole program, so the fixed time must not stay behind for later
    // tests.
    CDateTime::SetClock(nullptr);
}

TEST(ScrLogMonitorRecord, ARecordOfAnotherVersionOrShortGivesTheDefaults) {
    SScrLogMonitorRecord r;
    r.oldest = 1;
    r.next = 2;
    r.readPosition = 3;
    r.startKnown = true;
    std::vector<uint8_t> bytes = r.Write();
    ASSERT_EQ(bytes.size(), SScrLogMonitorRecord::kSize);
    SScrLogMonitorRecord back;
    ASSERT_TRUE(back.Read(bytes));
    EXPECT_EQ(back.readPosition, 3);
    EXPECT_TRUE(back.startKnown);
    // The two lambdas have different types, and the list needs a single one, so both are wrapped
    // in std::function.
    for (auto damage :
         {std::function<void(std::vector<uint8_t>&)>([](std::vector<uint8_t>& b) { b[0] = 2; }),
          std::function<void(std::vector<uint8_t>&)>(
              [](std::vector<uint8_t>& b) { b.resize(20); })}) {
        std::vector<uint8_t> d = bytes;
        damage(d);
        EXPECT_FALSE(back.Read(d));
        // back still holds 3 and true from the good read above, so the first round shows that a
        // failed Read puts the defaults back and does not merely leave the object alone.
        EXPECT_EQ(back.readPosition, 0);
        EXPECT_FALSE(back.startKnown);
    }
}

// The analyzer's handler: the entry's text, and where its flags send it.
class Sample : public IScrPortSample {
public:
    void AddLogEntry(const CDateTime&, const CStr& text) override {
        texts.push_back(text.ToUtf8());
    }
    std::vector<std::string> texts;
};

TEST(ScrLogEntryHandler, FlagsSendTheTextToTheMessageLogInstrumentLogAndPortZero) {
    TempDir dir;
    CProfileFile profile(CStr::FromUtf8(dir.File("6573.ini")));
    auto config = std::make_shared<CInstConfigBase>(1, profile, dir.Path(), "6573");
    std::filesystem::create_directories(config->GetHardwareDir());
    auto log = std::make_shared<CInstLog>(config.get());
    // Notes reach the scripted sink through the application log, opened in the scratch folder.
    auto sink = std::make_shared<CScriptedMessageSink>();
    StringTable::EnsureLoaded();
    // The path, the message sink and the logger belong to the whole program. The old path is kept
    // here and put back at the end.
    const CStr oldProgram = GetProgramFilePath();
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromUtf8(dir.File("6573")));
    SetMessageSink(sink);
    ASSERT_TRUE(CLogMessage::OpenLog());
    // This format joins the unit's name and the entry's text in the notes, as in Unit 1: pressure
    // 5 of 9.
    StringTable::Set(2185, CStr(u"%s: %s"));
    // A script text is found by adding the entry's number to the base, so number 5 with the
    // arguments 5 and 9 gives pressure 5 of 9.
    StringTable::Set(CScrLogMonitor::kTextScriptBase + 5, CStr(u"pressure %d of %d"));
    StringTable::Set(CScrLogMonitor::kTextScriptBase + 3, CStr(u"script text three"));
    // No channel and no settings file: the test hands entries to the handler directly and uses the
    // monitor for its name, its log and its ports.
    CScrLogMonitor monitor(nullptr, 1, "", "Unit 1", log,
                           MakeAnalyzerLogEntryHandler([](uint32_t step) {
                               return CStr::FromUtf8("step " + std::to_string(step));
                           }));
    auto sample = std::make_shared<Sample>();
    monitor.SetPortSample(0, sample);

    struct SCase {
        uint16_t kind, number, flags;
        std::vector<uint32_t> args;
        std::string text;
    };
    // Flag 0x1 sends the text to the sample on port 0, 0x2 to the message log and 0x4 to the
    // instrument log; 0x7 sends it to all three. In the third case number 0 means a step name, and
    // of the argument 0x10000 + 12 just the 12 reaches the step function.
    const SCase cases[] = {
        {0, 3, 0x1, {}, "script text three"},
        {1, 5, 0x2, {5, 9}, "pressure 5 of 9"},
        {1, 0, 0x4, {0x10000 + 12}, "step 12"},
        {1, 5, 0x7, {1, 2}, "pressure 1 of 2"},
    };
    for (const SCase& c : cases) {
        SScriptLogRecord e;
        e.kind = c.kind;
        e.number = c.number;
        e.flags = c.flags;
        e.argCount = c.args.size();
        for (size_t i = 0; i < c.args.size(); ++i) e.args[i] = c.args[i];
        // The text is checked by itself first, so a wrong text can be told from a text sent to the
        // wrong place.
        EXPECT_EQ(ComposeScriptLogText(
                      e, [](uint32_t s) { return CStr::FromUtf8("step " + std::to_string(s)); })
                      .ToUtf8(),
                  c.text);
        MakeAnalyzerLogEntryHandler(
            [](uint32_t s) { return CStr::FromUtf8("step " + std::to_string(s)); })(e, monitor);
    }
    EXPECT_EQ(sample->texts, (std::vector<std::string>{"script text three", "pressure 1 of 2"}));
    std::vector<std::string> notes;
    for (const auto& a : sink->m_asked) notes.push_back(a.text.ToUtf8());
    EXPECT_EQ(notes,
              (std::vector<std::string>{"Unit 1: pressure 5 of 9", "Unit 1: pressure 1 of 2"}));
    NInstLog::SFilter f;
    f.anyCategory = true;
    std::vector<std::string> logged;
    for (auto it = log->CreateIterator(f, 0); !it->AtEnd(); it->Next())
        logged.push_back(it->Current().text.ToUtf8());
    // The two entries are those with 0x4 in their flags, the third and the fourth case.
    EXPECT_EQ(logged.size(), 2u);

    // A sample closed since is passed over; ports beyond eleven are ignored.
    sample.reset();
    monitor.AddPortLogEntry(0, 0, CStr(u"gone"));
    monitor.AddPortLogEntry(12, 0, CStr(u"no port"));
    // The logger is shut down before the path and the sink are put back, as it was opened in the
    // scratch folder that belongs to this test.
    CLogger::Instance().Shutdown();
    SetProgramFilePath(oldProgram);
    SetMessageSink(nullptr);
}

}  // namespace
