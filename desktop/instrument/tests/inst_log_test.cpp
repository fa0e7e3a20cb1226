// The instrument log: append, read back with filters, and the daily purge, with a crash injected
// between writing the new file and replacing the old one.
#include "desktop/instrument/inst_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/tests/fake_menu_host.h"
#include "linklib/bytestream.h"
#include "test_support.h"

using namespace instrtest;

namespace {

// Exercises a CInstLog on a real file in a temporary directory, with the current time supplied by
// the test. The fixture ties profile, configuration and log together; the clock and the hook
// before the replace are static state, so its destructor clears both. Records reach the file in
// two ways: through the log's own methods, which notify observers and also mark the day's purge as
// done, or as raw bytes, which leave that purge due. Results are then checked through the filtered
// iterator or by comparing the file's bytes.
constexpr int64_t kDay = 86400;
constexpr int64_t kNow = 1765000000;  // Dec 2025, midday-ish UTC

CDateTime At(int64_t seconds) {
    CDateTime t;
    t.SetTime(seconds);
    return t;
}

// Member order matters here: the directory must exist before the profile's path is formed from it,
// and the log, which holds a plain pointer to the configuration, is declared after it and so
// destroyed first.
class InstLogTest : public ::testing::Test {
protected:
    InstLogTest() : profile(CStr::FromUtf8(dir.File("6573.ini"))) {
        // The serial number has to be in the profile before the log is used, because it names the
        // file: 777 gives 777.log in the hardware directory.
        profile.WriteString(CStr::FromUtf8("Unit 1"), CStr::FromUtf8("Serial"),
                            CStr::FromUtf8("777"));
        config2 = std::make_unique<CInstConfigBase>(1, profile, dir.Path(), "6573");
        std::filesystem::create_directories(config2->GetHardwareDir());
        log = std::make_unique<CInstLog>(config2.get());
        SetNow(kNow);
    }
    ~InstLogTest() override {
        // The clock function captures this fixture, so it must be taken out before the fixture's
        // memory goes; otherwise the next reading of the time would use a dead object.
        CDateTime::SetClock(nullptr);
        CInstLog::SetBeforeReplaceHook(nullptr);
    }
    void SetNow(int64_t t) {
        now = t;
        // The function reads the member at each call, so the time stands still until SetNow moves
        // it.
        CDateTime::SetClock([this] { return now; });
    }
    // Returns the category as it stands in the file, which can be one without an event, such as
    // the 9 in the purge test. A max of 0 sets no limit: the purge tests get 10,000 entries back
    // that way.
    std::vector<std::pair<int32_t, std::string>> Read(NInstLog::SFilter f, int max = 0) {
        std::vector<std::pair<int32_t, std::string>> out;
        for (auto it = log->CreateIterator(f, max); !it->AtEnd(); it->Next())
            out.emplace_back(it->Current().storedCategory, it->Current().text.ToUtf8());
        return out;
    }
    NInstLog::SFilter All(bool newestFirst = false) {
        NInstLog::SFilter f;
        f.newestFirst = newestFirst;
        f.anyCategory = true;
        // With anyCategory set this list does not narrow the result; records of categories 1, 2,
        // 3, 5 and 9 come back through this filter too.
        f.categories = {0};
        return f;
    }
    // Writes a log file directly: (category, seconds, text) oldest first.
    void WriteFile(const std::vector<std::tuple<int32_t, int64_t, std::string>>& records) {
        // Bypassing AddEntry leaves LogFileUpdate unset, so a Purge that follows is still due, and
        // lets a test store categories that AddEntry would turn into 0. The field order must stay
        // that of the log itself: version 2, text, category, time.
        qvx::CByteWriter out;
        for (const auto& [category, t, text] : records) {
            out.PutU16(2);
            CStr::FromUtf8(text).Write(out);
            out.PutU16(static_cast<uint16_t>(category));
            At(t).Write(out);
        }
        std::ofstream file(log->GetLogFilePath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.Bytes().data()),
                   static_cast<std::streamsize>(out.Bytes().size()));
    }
    Bytes FileBytes() {
        std::ifstream file(log->GetLogFilePath(), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    TempDir dir;
    CProfileFile profile;
    std::unique_ptr<CInstConfigBase> config2;
    std::unique_ptr<CInstLog> log;
    int64_t now = kNow;
};

}  // namespace

TEST_F(InstLogTest, EntriesAreAppendedAndSelected) {
    struct Seen : NInstLog::CObserver {
        std::vector<std::string> texts;
        void OnEntryAdded(const NInstLog::SEntry& e, bool) override {
            texts.push_back(e.text.ToUtf8());
        }
    } seen;
    log->AddObserver(&seen);
    log->LogAnalysisEvent(At(kNow - 30), CStr::FromUtf8("analysis"));
    log->LogCalibrationEvent(At(kNow - 20), CStr::FromUtf8("calibration"));
    log->LogMessageEvent(At(kNow - 10), CStr::FromUtf8("message"));
    log->AddEntry(5, At(kNow - 5), CStr::FromUtf8("other"), false);
    log->AddEntry(9, At(kNow), CStr::FromUtf8("unknown"), false);  // no event: category 0
    log->RemoveObserver(&seen);
    EXPECT_EQ(log->GetLogFilePath(), config2->GetHardwareDir() + "/777.log");
    EXPECT_EQ(seen.texts.size(), 5u);

    NInstLog::SFilter f;
    f.newestFirst = false;
    // An empty category list without anyCategory matches nothing, rather than standing for no
    // restriction.
    EXPECT_TRUE(Read(f).empty()) << "no categories select nothing";
    f.categories = {1};
    EXPECT_EQ(Read(f), (std::vector<std::pair<int32_t, std::string>>{{1, "calibration"}}));
    f.categories = {NInstLog::eMessagesAndOthers};
    EXPECT_EQ(Read(f),
              (std::vector<std::pair<int32_t, std::string>>{{2, "message"}, {5, "other"}}));
    f.categories = {0};
    f.newestFirst = true;
    // Two entries are stored under category 0, "analysis" and "unknown"; reading newest first with
    // a limit of 1 must stop at the later one.
    EXPECT_EQ(Read(f, 1), (std::vector<std::pair<int32_t, std::string>>{{0, "unknown"}}));
    f.from = At(kNow - 25);
    f.to = At(kNow - 1);
    f.categories = {0, 1, 2, 5};
    // The window runs from 25 seconds to 1 second before kNow, so the entries at -20, -10 and -5
    // pass, while "analysis" at -30 and "unknown" at 0 fall outside although their category is
    // listed.
    EXPECT_EQ(Read(f).size(), 3u);
}

TEST_F(InstLogTest, RecordLayoutAndOlderVersions) {
    log->LogMessageEvent(At(kNow), CStr());
    const Bytes bytes = FileBytes();
    // Version 2 bytes, an empty text 7, category 2 and time 18: 29 bytes in all. A change to any
    // of these sizes makes existing logs unreadable to this layout.
    ASSERT_EQ(bytes.size(), 2u + 7u + 2u + 18u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 9),
              (Bytes{2, 0, static_cast<char>(0xE0), 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytes[9], 2) << "the category follows the text";

    // A version-1 record (8-bit text with a u16 count), then a version the reader does not know.
    qvx::CByteWriter out;
    out.PutU16(1);
    out.PutU16(3);
    out.PutBytes("abc", 3);
    out.PutU16(3);
    At(kNow).Write(out);
    out.PutU16(3);
    out.PutZeros(30);
    // Opened for appending, so the version-2 record stays in front and one reading has to cope
    // with three versions in a row.
    std::ofstream file(log->GetLogFilePath(), std::ios::binary | std::ios::app);
    file.write(reinterpret_cast<const char*>(out.Bytes().data()),
               static_cast<std::streamsize>(out.Bytes().size()));
    file.close();
    EXPECT_EQ(Read(All()), (std::vector<std::pair<int32_t, std::string>>{{2, ""}, {3, "abc"}}));
}

TEST_F(InstLogTest, CutShortFilesKeepWhatWasRead) {
    WriteFile({{0, kNow - 20, "one"}, {1, kNow - 10, "two"}});
    const Bytes whole = FileBytes();
    // The cut stops one byte short of the whole file, so the second record is never complete and
    // at most the first may come back.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::ofstream(log->GetLogFilePath(), std::ios::binary | std::ios::trunc)
            .write(whole.data(), static_cast<std::streamsize>(cut));
        const auto got = Read(All());
        EXPECT_LE(got.size(), 1u) << cut;
    }
}

TEST_F(InstLogTest, PurgeKeepsTheNewestEntriesAndEveryCategory) {
    std::vector<std::tuple<int32_t, int64_t, std::string>> records;
    // Five old entries, then 10,000 recent ones; among the recent ones an old one and a record of
    // a category without an event.
    for (int i = 0; i < 5; ++i)
        records.emplace_back(0, kNow - 400 * kDay, "old" + std::to_string(i));
    records.emplace_back(5, kNow - 400 * kDay, "old other");
    for (int i = 0; i < 10000; ++i) {
        // Record 10 gets category 9, which has no event, and record 20 is dated 500 days back.
        // Both lie within the last 10,000 records, so neither its category nor its age may cost a
        // record its place.
        const int32_t category = i == 10 ? 9 : (i == 20 ? 1 : 2);
        const int64_t t = i == 20 ? kNow - 500 * kDay : kNow - 10 * kDay + i;
        records.emplace_back(category, t, "recent" + std::to_string(i));
    }
    WriteFile(records);
    ASSERT_TRUE(log->Purge());
    const auto got = Read(All());
    // The file holds 5 + 1 + 10,000 = 10,006 records. The first six fall outside the newest
    // 10,000, counted by position in the file, and at 400 days old all six are dropped.
    ASSERT_EQ(got.size(), 10000u) << "the newest 10,000 stay, the older ones are judged";
    EXPECT_EQ(got.front().second, "recent0");
    EXPECT_EQ(got[10], (std::pair<int32_t, std::string>{9, "recent10"})) << "category kept";
    EXPECT_EQ(got[20].second, "recent20") << "old but among the newest";
    EXPECT_FALSE(log->Purge()) << "once a day";
}

TEST_F(InstLogTest, RetentionIsJudgedPerCategoryInSixtyFourBits) {
    std::vector<std::tuple<int32_t, int64_t, std::string>> records;
    records.emplace_back(0, kNow - 3000 * kDay, "ancient analysis");
    records.emplace_back(3, kNow - 61 * kDay, "old service");
    records.emplace_back(1, kNow - 61 * kDay, "calibration within 90 days");
    records.emplace_back(5, kNow - kDay, "other");
    // These fill the newest 10,000 places, so the four records before them are the ones judged by
    // age.
    for (int i = 0; i < 10000; ++i) records.emplace_back(2, kNow - kDay + i, "m");
    WriteFile(records);
    // 100,000 days of seconds does not fit 32 bits.
    profile.WriteString(CStr::FromUtf8("Unit 1"), CStr::FromUtf8("Analysis"),
                        CStr::FromUtf8("100000"));
    profile.WriteString(CStr::FromUtf8("Unit 1"), CStr::FromUtf8("Service"),
                        CStr::FromUtf8("sixty"));
    ASSERT_TRUE(log->Purge());
    const auto got = Read(All());
    // Two of the four judged records go: the service entry, since "sixty" is no number and must
    // not lead to a limit that keeps 61 days, and the category 5 entry, although it is one day
    // old.
    ASSERT_EQ(got.size(), 10002u);
    // The limit is 100,000 * 86,400 = 8,640,000,000 seconds. Cut to 32 bits it would be
    // 50,065,408, about 579 days, and this 3,000-day-old entry would be lost.
    EXPECT_EQ(got[0].second, "ancient analysis");
    EXPECT_EQ(got[1].second, "calibration within 90 days");
}

TEST_F(InstLogTest, PurgeRunsOncePerDayAndAgainAfterMidnight) {
    log->LogMessageEvent(At(kNow), CStr::FromUtf8("a"));
    // No purge has been called yet: adding the entry filled in LogFileUpdate by itself, which is
    // why the explicit Purge on the same day returns false.
    const std::string firstDay = config2->ReadSetting("LogFileUpdate", "", true);
    EXPECT_FALSE(firstDay.empty());
    EXPECT_FALSE(log->Purge());
    SetNow(kNow + kDay);
    EXPECT_TRUE(log->Purge());
    EXPECT_NE(config2->ReadSetting("LogFileUpdate", "", true), firstDay);
}

TEST_F(InstLogTest, ACrashBeforeTheReplaceLeavesTheWholeOldLog) {
    std::vector<std::tuple<int32_t, int64_t, std::string>> records;
    for (int i = 0; i < 10003; ++i)
        records.emplace_back(0, kNow - 400 * kDay + i, "e" + std::to_string(i));
    WriteFile(records);
    const Bytes before = FileBytes();
    // A hook that returns false stops the purge after the new file is written and before it takes
    // the old one's place.
    CInstLog::SetBeforeReplaceHook([] { return false; });
    EXPECT_FALSE(log->Purge());
    EXPECT_EQ(FileBytes(), before) << "the log is untouched until the new one replaces it";
    // The day must stay unmarked after the failure, or the retry below, made on the same day,
    // would be refused.
    EXPECT_TRUE(config2->ReadSetting("LogFileUpdate", "", true).empty());
    CInstLog::SetBeforeReplaceHook(nullptr);
    ASSERT_TRUE(log->Purge());
    const auto got = Read(All());
    ASSERT_EQ(got.size(), 10000u);
    // Of 10,003 entries the three oldest, e0 to e2, are beyond the newest 10,000 and too old to
    // stay, so e3 comes first.
    EXPECT_EQ(got.front().second, "e3");
    EXPECT_FALSE(std::filesystem::exists(config2->GetHardwareDir() + "/777.TMP"));
}

TEST_F(InstLogTest, ATornRecordIsSkippedAndThePurgeCutsIt) {
    // A, B, C written, C torn by a crash at every possible byte; D, E, F appended by the next
    // start. D, E and F stay readable with their own times, and the next day's purge keeps every
    // whole entry and drops only the torn bytes.
    WriteFile({{0, kNow - 50, "A"}, {1, kNow - 40, "B"}, {2, kNow - 30, "C is the torn one"}});
    const Bytes three = FileBytes();
    WriteFile({{0, kNow - 50, "A"}, {1, kNow - 40, "B"}});
    // The file with A and B alone ends where C begins in the longer one, which gives C's offset
    // without knowing the record sizes.
    const size_t cStart = FileBytes().size();
    WriteFile({{3, kNow - 20, "D"}, {0, kNow - 10, "E"}, {2, kNow, "F"}});
    const Bytes later = FileBytes();
    // Runs from one byte of C to all but its last, so C is present in part but never whole.
    for (size_t cut = 1; cut < three.size() - cStart; ++cut) {
        SCOPED_TRACE(cut);
        Bytes torn(three.begin(), three.begin() + static_cast<std::ptrdiff_t>(cStart + cut));
        torn.insert(torn.end(), later.begin(), later.end());
        std::ofstream(log->GetLogFilePath(), std::ios::binary | std::ios::trunc)
            .write(torn.data(), static_cast<std::streamsize>(torn.size()));
        const std::vector<std::pair<int32_t, std::string>> expected = {
            {0, "A"}, {1, "B"}, {3, "D"}, {0, "E"}, {2, "F"}};
        ASSERT_EQ(Read(All()), expected);
        // Times are checked besides the texts because a reader that picks up again at the wrong
        // byte could still find a text and pair it with a wrong time.
        std::vector<int64_t> times;
        for (auto it = log->CreateIterator(All(), 0); !it->AtEnd(); it->Next())
            times.push_back(it->Current().time.GetTime());
        EXPECT_EQ(times, (std::vector<int64_t>{kNow - 50, kNow - 40, kNow - 20, kNow - 10, kNow}));
        // The clock does not move between passes, so the mark is cleared to make the purge due
        // again each time round.
        profile.WriteString(CStr::FromUtf8("Unit 1"), CStr::FromUtf8("LogFileUpdate"), CStr());
        ASSERT_TRUE(log->Purge());
        EXPECT_EQ(Read(All()), expected);
        EXPECT_EQ(FileBytes().size(), cStart + later.size()) << "the torn bytes are cut";
    }
}

TEST_F(InstLogTest, ThePurgeKeepsWhatItCannotRead) {
    // Records of a newer program among ours: the reading skips them, the purge keeps the file.
    WriteFile({{0, kNow - 400 * kDay, "old"}});
    Bytes bytes = FileBytes();
    // Starts with version 3, which the reader does not know. Unlike the torn version-2 bytes of
    // the test before, these must survive: the purge gives up and leaves the file as it is.
    const Bytes newer = {3, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    bytes.insert(bytes.end(), newer.begin(), newer.end());
    WriteFile({{2, kNow, "after"}});
    const Bytes after = FileBytes();
    bytes.insert(bytes.end(), after.begin(), after.end());
    std::ofstream(log->GetLogFilePath(), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(Read(All()),
              (std::vector<std::pair<int32_t, std::string>>{{0, "old"}, {2, "after"}}));
    EXPECT_FALSE(log->Purge());
    EXPECT_EQ(FileBytes(), bytes);
    // A log that is there but cannot be read is not emptied either.
    std::filesystem::permissions(log->GetLogFilePath(), std::filesystem::perms::none);
    // An account with full rights, such as root, can open the file in spite of the permissions;
    // the check is then skipped, as the case cannot be produced.
    if (!std::ifstream(log->GetLogFilePath())) {
        EXPECT_FALSE(log->Purge());
        // Access has to come back before FileBytes can read the file for the comparison.
        std::filesystem::permissions(
            log->GetLogFilePath(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(FileBytes(), bytes);
    }
    std::filesystem::permissions(log->GetLogFilePath(), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
}

TEST_F(InstLogTest, EventDescriptorsNameEachCategory) {
    const auto& descs = NInstLog::GetEventDescs();
    ASSERT_EQ(descs.size(), 6u);
    for (int32_t c = 0; c < 6; ++c) {
        EXPECT_EQ(descs[c]->category, c);
        EXPECT_EQ(descs[c]->subNumber, 1u);
        EXPECT_EQ(descs[c]->textId, 2820 + c);
        EXPECT_EQ(NInstLog::GetEventDescById(c), descs[c]);
        // A sub-number of -1 matches whatever the descriptor has, whereas a given one must be
        // equal: 1 finds it, and 2 below yields the empty descriptor.
        EXPECT_EQ(NInstLog::FindEventDesc(c, -1), descs[c]);
        EXPECT_EQ(NInstLog::FindEventDesc(c, 1), descs[c]);
        EXPECT_FALSE(CStr::CStrFromResource(2820 + c).ToUtf8().starts_with("[")) << c;
    }
    EXPECT_EQ(NInstLog::FindEventDesc(2, 2), NInstLog::EmptyEventDesc());
    EXPECT_EQ(NInstLog::FindEventDesc(7, -1), NInstLog::EmptyEventDesc());
    EXPECT_EQ(NInstLog::GetEventDescById(6), NInstLog::EmptyEventDesc());
}

TEST_F(InstLogTest, EntriesThatAskAreEchoedUnderOptionFlag8) {
    struct SHost : CFakeInstrumentMenuHost {
        bool flag8 = false;
        bool IsOptionKeySet(int index) const override { return index == 8 && flag8; }
    } host;
    SetInstrumentHost(&host);
    StringTable::EnsureLoaded();
    const CStr oldProgram = GetProgramFilePath();
    // The logger is shut down before the program path changes, so that OpenLog starts afresh with
    // 6573.LOG in the temporary directory.
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromUtf8(dir.File("6573")));
    ASSERT_TRUE(CLogMessage::OpenLog());
    struct SCase {
        bool flag8, echo, logged;
        const char* text;
    } cases[] = {{false, true, false, "flag clear"},
                 {true, false, false, "echo not asked"},
                 {true, true, true, "both"}};
    for (const SCase& c : cases) {
        host.flag8 = c.flag8;
        log->LogCalibrationEvent(At(kNow), CStr::FromUtf8(c.text), c.echo);
    }
    // The logger is closed before its file is read back, and the host is taken out because it
    // lives on this test's stack.
    CLogger::Instance().Shutdown();
    SetInstrumentHost(nullptr);
    SetProgramFilePath(oldProgram);
    std::ifstream file(dir.File("6573.LOG"), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The program log is 16-bit text, so two bytes make one unit; copying them avoids reading the
    // char buffer through a pointer of another type.
    std::u16string text(raw.size() / 2, u'\0');
    std::memcpy(text.data(), raw.data(), text.size() * 2);
    const std::string logged = CStr(text).ToUtf8();
    for (const SCase& c : cases) {
        // Compares presence with the expected flag, so an echo that should not be there fails the
        // test just as a missing one does.
        EXPECT_EQ(logged.find(std::string("(serial number 777): ") + c.text) != std::string::npos,
                  c.logged)
            << c.text << "\n"
            << logged;
    }
    EXPECT_NE(logged.find("unit 1 "), std::string::npos) << logged;
}
