/*
 * Checks the log file, the messages shown to the user through a sink, and the autostart entry that
 * restarts the program. A message given before the log is opened waits in a queue; opening writes
 * the queue out and shows its warnings. Once the log is open, a message is written with a time
 * stamp at once and, depending on its kind, passed to the sink, which supplies the answer to a
 * question. Logger, sink, clock, program path and restart registration are process-wide, so the
 * fixture closes the logger and sets up a scratch folder and a fixed clock before a test opens
 * anything.
 */
#include "desktop/core/log.h"
#include "desktop/core/restart_registration.h"
#include "desktop/core/tests/saved_env.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "desktop/core/app_paths.h"
#include "desktop/core/datetime.h"
#include "test_support.h"

using coretest::S;

namespace {

// Writes each code unit low byte first whatever the machine's own order, so U+00E9 becomes E9 00.
// FF FE is the byte order mark for that layout.
std::vector<uint8_t> Wide(const std::u16string& text, bool mark) {
    std::vector<uint8_t> out;
    if (mark) out = {0xFF, 0xFE};
    for (char16_t c : text) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

// The reverse of Wide; `from` is 2 to skip the mark. A single byte left over at the end is
// dropped, and input with nothing after `from` gives an empty text.
std::u16string FromWide(const std::vector<uint8_t>& bytes, size_t from) {
    std::u16string out;
    for (size_t i = from; i + 1 < bytes.size(); i += 2)
        out.push_back(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    return out;
}

struct LogFixture : ::testing::Test {
    // Declared first because the paths below are built from it, and so also destroyed last.
    coretest::ScratchDir dir;
    std::string program = dir.File("6573");
    std::string logPath = dir.File("6573.LOG");
    std::string iniPath = dir.File("6573.INI");
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();

    void SetUp() override {
        coretest::LoadTexts();
        // Stamps are in local time. With the zone at UTC the fixed clock reads 14:05:09, and tzset
        // makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        // A log that is still open has to be closed before the program path, from which the log's
        // place is derived, changes.
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromUtf8(program));
        CDateTime::SetClock([] { return int64_t(1741356309); });
        SetMessageSink(sink);
    }
    void TearDown() override {
        // Closed before the sink and the clock are taken away and the scratch folder goes with the
        // fixture.
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        CDateTime::SetClock(nullptr);
    }
    std::u16string LogText() { return FromWide(coretest::ReadBytes(logPath), 2); }
};

}  // namespace

TEST_F(LogFixture, NewFileHasMarkAndStampedLines) {
    ASSERT_TRUE(CLogMessage::OpenLog());
    CLogMessage().Log(S("  first line  "));
    CLogMessage().Log(S("   "));  // blank texts are not logged
    auto bytes = coretest::ReadBytes(logPath);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    // The text is trimmed before it is written: the two blanks after the stamp are the separator,
    // not the ones passed in.
    EXPECT_EQ(LogText(), u"03/07/25 14:05:09  first line\n");
    EXPECT_TRUE(sink->m_asked.empty());  // kind 0 shows nothing
    EXPECT_EQ(CLogMessage::GetLogFileSpec().ToUtf8(), logPath);
}

TEST_F(LogFixture, MessagesBeforeOpenAreQueuedAndReplayed) {
    CLogMessage warn;
    warn.ShowWarning(S("early warning"));
    CLogMessage ask;
    ask.AskYesNo(S("early question?"));
    // A question cannot wait for the queue to be replayed, so it is answered No at once, without
    // asking the sink that is already set.
    EXPECT_TRUE(ask.IsNo());  // nobody could be asked
    EXPECT_EQ(CLogger::Instance().PendingCount(), 2u);
    EXPECT_FALSE(std::filesystem::exists(logPath));

    // The clock moves on a minute before opening, and both lines bear the later time: the stamp is
    // made when a line is written, not when the message is queued.
    CDateTime::SetClock([] { return int64_t(1741356309 + 60); });
    ASSERT_TRUE(CLogger::Instance().Open());
    EXPECT_EQ(CLogger::Instance().PendingCount(), 0u);
    EXPECT_EQ(LogText(), u"03/07/25 14:06:09  early warning\n03/07/25 14:06:09  early question?\n");
    // The warning is shown on opening; the question is only logged.
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_EQ(sink->m_asked[0].kind, kMsgWarning);
    EXPECT_EQ(sink->m_asked[0].text.Text(), u"early warning");
}

TEST_F(LogFixture, AnswersComeFromTheSinkAndQuestionsWithoutOneAreNeverYes) {
    ASSERT_TRUE(CLogMessage::OpenLog());
    // The scripted answers are given out in the order of the questions: Yes to a, Cancel to b and
    // 7 to c.
    sink->Script({kAnsYes, kAnsCancel, 7});
    CLogMessage a, b, c;
    a.AskYesNo(S("one?"));
    b.AskYesNoCancel(S("two?"));
    c.AskYesNo(S("three?"));  // an answer the kind does not offer is taken as No
    EXPECT_TRUE(a.IsYes());
    EXPECT_TRUE(b.IsCancel());
    EXPECT_TRUE(c.IsNo());

    SetMessageSink(nullptr);
    CLogMessage d, e;
    // With no sink each kind falls back to its refusing answer, No or Cancel, and the log records
    // both the question and that answer.
    d.AskYesNo(S("unseen?"));
    e.AskOkCancel(S("unseen ok?"));
    EXPECT_TRUE(d.IsNo());
    EXPECT_TRUE(e.IsCancel());
    std::u16string log = LogText();
    EXPECT_NE(log.find(u"unseen?\n"), std::u16string::npos);
    EXPECT_NE(log.find(u"answered No"), std::u16string::npos);
    EXPECT_NE(log.find(u"answered Cancel"), std::u16string::npos);
}

TEST_F(LogFixture, BlankQuestionShowsNothingAndAnswersNone) {
    ASSERT_TRUE(CLogMessage::OpenLog());
    CLogMessage m;
    m.AskYesNo(S(" \t "));
    // No answer is set at all, so a caller that tests !IsNo() gets true here although nobody
    // agreed; only IsYes() shows consent.
    EXPECT_FALSE(m.IsYes());
    EXPECT_FALSE(m.IsNo());
    EXPECT_FALSE(m.IsCancel());
    EXPECT_TRUE(sink->m_asked.empty());
}

TEST_F(LogFixture, KindsAndNoteLayoutReachTheSink) {
    ASSERT_TRUE(CLogMessage::OpenLog());
    CLogMessage().PostNote(S("note"), false);
    CLogMessage().PostNoteOnce(S("once"));
    CLogMessage().ShowWarningId(1563);
    CLogMessage().PostNoteId(64999);  // a missing text shows its identifier
    ASSERT_EQ(sink->m_asked.size(), 4u);
    EXPECT_EQ(sink->m_asked[0].kind, kMsgNote);
    EXPECT_FALSE(sink->m_asked[0].noteLayout);
    EXPECT_EQ(sink->m_asked[1].kind, kMsgNoteOnce);
    EXPECT_TRUE(sink->m_asked[1].noteLayout);
    EXPECT_EQ(sink->m_asked[2].kind, kMsgWarning);
    EXPECT_EQ(sink->m_asked[2].text.Text(), CStr::CStrFromResource(1563).Text());
    EXPECT_NE(sink->m_asked[3].text.Find(S("64999")), -1);
    // Each of the four messages also reaches the sink as a log line, beside being shown.
    EXPECT_EQ(sink->m_lines.size(), 4u);
}

TEST_F(LogFixture, OldEightBitLogIsWidened) {
    // A file without the mark is taken as eight-bit text. Opening rewrites it in wide form, and
    // the old line keeps its place and gets no stamp. No .CPY file may be left beside the log.
    coretest::WriteText(logPath, "old line\n");
    ASSERT_TRUE(CLogMessage::OpenLog());
    CLogMessage().Log(S("new"));
    auto bytes = coretest::ReadBytes(logPath);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(LogText(), u"old line\n03/07/25 14:05:09  new\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("6573.CPY")));
}

TEST_F(LogFixture, CutBackAtTheLimitKeepsNewestWholeLines) {
    coretest::WriteText(iniPath, "[public]\nLogSize=100\n");  // below 400 counts as 400
    const uint32_t limit = 400 * 1024;
    // Lines of 100 code units (200 bytes) numbered so that the kept part can be checked.
    std::u16string body;
    int lines = 0;
    // Counts two bytes for each code unit and two for the mark. The 200 held back are one more
    // line, so the last line added still leaves the file below limit plus slack, and opening must
    // not cut it.
    while (2 * body.size() + 2 < limit + CLogger::kCutSlack - 200) {
        std::u16string line = CStr::FromUtf8(std::to_string(lines++)).Text();
        line.resize(99, u'.');
        body += line + u"\n";
    }
    coretest::WriteBytes(logPath, Wide(body, true));
    ASSERT_TRUE(CLogMessage::OpenLog());
    EXPECT_EQ(CLogger::Instance().Interface()->GetLogSizeLimit(), limit);
    // Below limit + slack: not cut yet.
    EXPECT_EQ(coretest::ReadBytes(logPath).size(), 2 * body.size() + 2);

    // The file is now at most 200 bytes short of limit plus slack. This line has 309 code units
    // and gets 20 more for stamp, separator and line end, 658 bytes in all, which is enough to
    // cross.
    CStr crossing(u"crossing ");
    crossing.AppendRepeat(u'c', 300);
    CLogMessage().Log(crossing);            // brings the file over limit + slack
    CLogMessage().Log(S("after the cut"));  // this write finds it over and cuts first
    auto bytes = coretest::ReadBytes(logPath);
    // The cut goes back to the limit itself, not to limit plus slack. The 200 spare bytes leave
    // room for the last line, which takes 66.
    EXPECT_LE(bytes.size(), limit + 200);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    std::u16string kept = FromWide(bytes, 2);
    // The kept part begins at a line start and ends with the newest line.
    ASSERT_FALSE(kept.empty());
    // Filler lines begin with their number and go on with dots, so a digit here shows that no
    // partial line was kept at the front.
    EXPECT_TRUE(kept[0] >= u'0' && kept[0] <= u'9');
    EXPECT_EQ(kept.substr(kept.size() - 16), u"  after the cut\n");
    EXPECT_NE(kept.find(u"crossing"), std::u16string::npos);
}

TEST_F(LogFixture, OddCutPointStillKeepsWholeCodeUnits) {
    coretest::WriteText(iniPath, "[public]\nLogSize=400\n");
    // This one line takes 500000 bytes, more than the limit of 409600, so the cut point falls
    // inside it. The kept part must then begin at the next line, though that leaves far less than
    // the limit.
    std::u16string body(250000, u'x');
    body.push_back(u'\n');
    body += u"tail \u00E9\n";
    std::vector<uint8_t> bytes = Wide(body, true);
    bytes.insert(bytes.end() - 2, {0x41, 0x00});  // keep total length even
    coretest::WriteBytes(logPath, bytes);
    // Opening alone already cuts a file that is over the size; no write is needed.
    ASSERT_TRUE(CLogMessage::OpenLog());
    std::u16string kept = LogText();
    // The accented letter comes back intact only if the bytes are still paired as they were. The
    // inserted 'A' lies after these six characters.
    EXPECT_EQ(kept.substr(0, 6), u"tail \u00E9");
}

TEST_F(LogFixture, UnopenableLogReportsAndKeepsQueue) {
    std::filesystem::create_directories(logPath);  // a folder where the file should be
    CLogMessage().ShowWarning(S("queued"));
    EXPECT_FALSE(CLogMessage::OpenLog());
    EXPECT_FALSE(CLogMessage::IsLogReady());
    EXPECT_EQ(CLogger::Instance().PendingCount(), 1u);
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_EQ(sink->m_asked[0].kind, kMsgWarning);
    // The one message shown is about the failed opening. The queued warning is neither shown nor
    // lost, but waits for an opening that succeeds.
    EXPECT_EQ(sink->m_asked[0].text.Find(S("queued")), -1);
}

TEST_F(LogFixture, FileErrorTexts) {
    ASSERT_TRUE(CLogMessage::OpenLog());
    // Code 2 is the system's own error number and brings the system's words, while 1005 belongs to
    // the program and takes its text from string 1413.
    CLogMessage().ShowFileError(2, S("/data/a.SMP"));
    CLogMessage().ShowFileError(1005, S("/data/b.SMP"));
    CLogMessage().ShowFileError(2, CStr());  // no path: nothing
    ASSERT_EQ(sink->m_asked.size(), 2u);
    EXPECT_NE(sink->m_asked[0].text.Find(S("No such file")), -1);
    EXPECT_NE(sink->m_asked[0].text.Find(S("/data/a.SMP")), -1);
    EXPECT_NE(sink->m_asked[1].text.Find(CStr::CStrFromResource(1413)), -1);
}

TEST_F(LogFixture, OwnFileErrorCodesDoNotBorrowOtherMessages) {
    ASSERT_TRUE(CLogMessage::OpenLog());
    for (int code : {1010, 1011, 1012}) {
        // Emptied on each round, so that entry 0 is the message for this code.
        sink->m_asked.clear();
        CLogMessage().ShowFileError(code, S("/data/c.SMP"));
        ASSERT_EQ(sink->m_asked.size(), 1u);
        const CStr own = CStr::CStrFromResource(static_cast<unsigned int>(20000 + code));
        EXPECT_FALSE(own.IsEmpty()) << "no text for file error " << code;
        EXPECT_NE(sink->m_asked[0].text.Find(own), -1) << "file error " << code;
        // 1005 shows string 1413, which is code + 408. The same sum would lead 1010 to 1418,
        // another message's text, so these codes have strings 21010 to 21012 instead.
        EXPECT_EQ(sink->m_asked[0].text.Find(CStr::CStrFromResource(code + 408)), -1)
            << "file error " << code << " shows the text of another message";
    }
}

TEST_F(LogFixture, SystemErrors) {
    ASSERT_TRUE(CLogMessage::OpenLog());
    // Nothing is written for 10035, the Windows number for a call that would block, nor for 0, nor
    // for the second argument 15, which is handed back as the result.
    EXPECT_EQ(CLogMessage().LogSystemError(10035, 3), 0);
    EXPECT_EQ(CLogMessage().LogSystemError(0, 3), 0);
    EXPECT_EQ(CLogMessage().LogSystemError(10061, 15), 15);
    EXPECT_TRUE(LogText().empty());
    // The second argument 3 supplies the word "Connect" in the line, and 10061 is the Windows
    // number for a refused connection.
    EXPECT_EQ(CLogMessage().LogSystemError(10061, 3), 0);
    std::u16string log = LogText();
    EXPECT_NE(log.find(u"  Connect - "), std::u16string::npos);
    // The refusal is told in this system's words and number, never the Windows socket number.
    EXPECT_NE(
        log.find(u"Connect - System error " + CStr::FromUtf8(std::to_string(ECONNREFUSED)).Text() +
                 u": " + CStr::FromUtf8(std::strerror(ECONNREFUSED)).Text()),
        std::u16string::npos)
        << CStr(log).ToUtf8();
    EXPECT_EQ(log.find(u"10061"), std::u16string::npos);
    EXPECT_TRUE(GetSocketErrorText(10035).IsEmpty());
    EXPECT_TRUE(GetSystemErrorText(99999).IsEmpty());
}

TEST_F(LogFixture, PendingWindowLinesAreBoundedUntilASinkAppears) {
    SetMessageSink(nullptr);
    CLogUI ui(CStr::FromUtf8(logPath), CStr::FromUtf8(iniPath));
    for (int i = 0; i < 150; ++i) ui.AddLine(CStr::FromUtf8(std::to_string(i)));
    ASSERT_EQ(ui.PendingLines().size(), CLogUI::kMaxPendingLines);
    // Of the 150 lines the oldest 50 are dropped, so the first one kept is "50".
    EXPECT_EQ(ui.PendingLines().front().Text(), u"50");
    SetMessageSink(sink);
    ui.AddLine(S("live"));
    // The 100 waiting lines go out ahead of the live one, which keeps the order in the window.
    ASSERT_EQ(sink->m_lines.size(), 101u);
    EXPECT_EQ(sink->m_lines.front().Text(), u"50");
    EXPECT_EQ(sink->m_lines.back().Text(), u"live");
}

TEST_F(LogFixture, LogSizeOutOfRangeIsHeldToWhatFits) {
    struct Case {
        const char* value;
        uint32_t limit;
    };
    // The setting counts units of 1024 bytes, so 800 gives 819200. 100 and -5 are raised to 400.
    // The last is held to 4194303, because 4194303 * 1024 = 4294966272 is the largest such
    // multiple that fits in 32 bits.
    const Case cases[] = {
        {"100", 409600}, {"800", 819200}, {"-5", 409600}, {"99999999", 4294966272u}};
    for (const auto& c : cases) {
        coretest::WriteText(iniPath, std::string("[public]\nLogSize=") + c.value + "\n");
        CLogUI ui(CStr::FromUtf8(logPath), CStr::FromUtf8(iniPath));
        EXPECT_EQ(ui.GetLogSizeLimit(), c.limit) << c.value;
    }
}

TEST_F(LogFixture, RunOnceReferenceCount) {
    // The entry goes under the scratch folder, so the test does not touch the autostart folder of
    // the user who runs it.
    const SSavedEnv savedXdg = SetEnvSaved("XDG_CONFIG_HOME", dir.File("config"));
    std::string entry = GetRunOnceEntryPath().ToUtf8();
    EXPECT_EQ(entry, dir.File("config/autostart/6573.desktop"));
    {
        CRunOnceHold outer;
        { CRunOnceHold inner; }
        EXPECT_TRUE(IsRunOnceHeld());
        EXPECT_TRUE(std::filesystem::exists(entry));
        // The program that runs, by its real file: not the name it goes by in its home.
        const std::string self = std::filesystem::canonical("/proc/self/exe").string();
        EXPECT_NE(self, program);
        EXPECT_NE(coretest::ReadText(entry).find("Exec=\"" + self + "\"\n"), std::string::npos)
            << coretest::ReadText(entry);
    }
    EXPECT_FALSE(IsRunOnceHeld());
    EXPECT_FALSE(std::filesystem::exists(entry));
    // A release with no hold left must do no harm.
    ReleaseRunOnce();
    EXPECT_FALSE(IsRunOnceHeld());
    RestoreEnv(savedXdg);
}

// Each home's registration has an entry of its own, so that two homes of one user never replace
// or remove each other's: the home's key names the entry, and an entry held while the key is set
// moves to the new name. An entry that earlier versions shared among all homes goes with this
// home's own when it starts this home, and stays when it starts another.
TEST_F(LogFixture, EachHomeHasARunOnceEntryOfItsOwn) {
    namespace fs = std::filesystem;
    const SSavedEnv savedXdg = SetEnvSaved("XDG_CONFIG_HOME", dir.File("config"));
    // Read before a key is set, this is the name without a home in it; an entry is put there by
    // hand further down.
    const std::string shared = GetRunOnceEntryPath().ToUtf8();
    SetRunOnceArguments({"--home", "/homes/a"});
    SetRunOnceEntryKey("/homes/a");
    const std::string a = GetRunOnceEntryPath().ToUtf8();
    SetRunOnceEntryKey("/homes/b");
    const std::string b = GetRunOnceEntryPath().ToUtf8();
    EXPECT_NE(a, shared);
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path(), fs::path(shared).parent_path());
    SetRunOnceEntryKey("/homes/a");
    {
        CRunOnceHold hold;
        EXPECT_TRUE(fs::exists(a));
        SetRunOnceEntryKey("/homes/b");
        EXPECT_FALSE(fs::exists(a)) << "the held entry moved";
        EXPECT_TRUE(fs::exists(b));
        // Moves the entry back, so the release at the end of the block has to remove it under its
        // current name and leave nothing under the other.
        SetRunOnceEntryKey("/homes/a");
    }
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));

    const std::string self = "\"" + fs::canonical("/proc/self/exe").string() + "\"";
    // The key and the arguments are those of /homes/a. /homes/ab begins with the same characters,
    // so the home has to be compared as a whole argument and not as a prefix.
    const struct {
        const char* home;
        bool goes;
    } cases[] = {{"/homes/a", true}, {"/homes/ab", false}, {"/homes/b", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        // The entry names this very test program, so the home is the only thing in which the cases
        // differ.
        coretest::WriteText(shared, "[Desktop Entry]\nType=Application\nName=6573\nExec=" + self +
                                        " \"--home\" \"" + c.home + "\"\n");
        { CRunOnceHold hold; }
        EXPECT_EQ(fs::exists(shared), !c.goes);
    }
    // The last case leaves the shared entry in place. The key and the arguments are process-wide
    // and are put back for the tests that follow.
    fs::remove(shared);
    SetRunOnceEntryKey("");
    SetRunOnceArguments({});
    RestoreEnv(savedXdg);
}

// The restart passes the program its arguments (its home), each quoted as a desktop entry's Exec
// key wants it; arguments set while the registration is held rewrite the entry at once.
// The kernel's name of a program file replaced while the program runs (an update) ends in
// " (deleted)": the restart starts the file at that path, not a path that does not exist.
TEST(RunOnceProgram, AProgramReplacedWhileItRunsIsStartedFromItsPath) {
    // Only an ending " (deleted)" is cut off; in the middle of the path it is part of a folder's
    // name and stays.
    const struct {
        const char* link;
        const char* program;
    } cases[] = {
        {"/opt/qvx/6573", "/opt/qvx/6573"},
        {"/opt/qvx/6573 (deleted)", "/opt/qvx/6573"},
        {"/opt/qvx (deleted)/6573", "/opt/qvx (deleted)/6573"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunOnceProgramOfLink(c.link), c.program) << c.link;
}

TEST_F(LogFixture, RunOnceEntryPassesTheArgumentsQuoted) {
    const SSavedEnv savedXdg = SetEnvSaved("XDG_CONFIG_HOME", dir.File("config"));
    const std::string entry = GetRunOnceEntryPath().ToUtf8();
    const std::string self = "\"" + std::filesystem::canonical("/proc/self/exe").string() + "\"";
    // Two rounds of escaping add up in the file: quoting puts a backslash before '$', '"' and a
    // backslash, and the rules for string values then double every backslash. So '$' is preceded
    // by two backslashes, and a single backslash becomes four.
    const struct {
        std::vector<std::string> arguments;
        std::string exec;
    } cases[] = {
        {{}, self},
        {{"--home", "/data/qvx"}, self + R"( "--home" "/data/qvx")"},
        // A blank stays inside the quotes; '$', '"' and the backslash are escaped, '%' doubled.
        {{"--home", "/my data/100%"}, self + R"( "--home" "/my data/100%%")"},
        {{"--home", "/a$b\"c\\d"}, self + R"( "--home" "/a\\$b\\"c\\\\d")"},
    };
    for (const auto& c : cases) {
        SetRunOnceArguments(c.arguments);
        {
            CRunOnceHold hold;
            // The line breaks on both sides make this match the whole line, so a surplus argument
            // or a missing quote fails.
            EXPECT_NE(coretest::ReadText(entry).find("\nExec=" + c.exec + "\n"), std::string::npos)
                << coretest::ReadText(entry);
        }
    }
    CRunOnceHold hold;
    // The hold was taken with the last case's arguments still set, so finding "/later" in the file
    // proves that this call rewrote it.
    SetRunOnceArguments({"--home", "/later"});
    EXPECT_NE(coretest::ReadText(entry).find("\nExec=" + self + R"( "--home" "/later")" + "\n"),
              std::string::npos);
    SetRunOnceArguments({});
    RestoreEnv(savedXdg);
}
