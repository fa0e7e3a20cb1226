// The instrument log: append, read back with filters, and the daily purge, with a crash injected
// between writing the new file and replacing the old one.
#include "desktop/instrument/inst_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "linklib/bytestream.h"
#include "test_support.h"

using namespace instrtest;

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kNow = 1765000000;  // Dec 2025, midday-ish UTC

CDateTime At(int64_t seconds) {
    CDateTime t;
    t.SetTime(seconds);
    return t;
}

class InstLogTest : public ::testing::Test {
protected:
    InstLogTest() : profile(CStr::FromUtf8(dir.File("6573.ini"))) {
        profile.WriteString(CStr::FromUtf8("Unit 1"), CStr::FromUtf8("Serial"),
                            CStr::FromUtf8("777"));
        config2 = std::make_unique<CInstConfigBase>(1, profile, dir.Path(), "6573");
        std::filesystem::create_directories(config2->GetHardwareDir());
        log = std::make_unique<CInstLog>(config2.get());
        SetNow(kNow);
    }
    ~InstLogTest() override {
        CDateTime::SetClock(nullptr);
        CInstLog::SetBeforeReplaceHook(nullptr);
    }
    void SetNow(int64_t t) {
        now = t;
        CDateTime::SetClock([this] { return now; });
    }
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
        f.categories = {0};
        return f;
    }
    // Writes a log file directly: (category, seconds, text) oldest first.
    void WriteFile(const std::vector<std::tuple<int32_t, int64_t, std::string>>& records) {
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
    EXPECT_TRUE(Read(f).empty()) << "no categories select nothing";
    f.categories = {1};
    EXPECT_EQ(Read(f), (std::vector<std::pair<int32_t, std::string>>{{1, "calibration"}}));
    f.categories = {NInstLog::eMessagesAndOthers};
    EXPECT_EQ(Read(f),
              (std::vector<std::pair<int32_t, std::string>>{{2, "message"}, {5, "other"}}));
    f.categories = {0};
    f.newestFirst = true;
    EXPECT_EQ(Read(f, 1), (std::vector<std::pair<int32_t, std::string>>{{0, "unknown"}}));
    f.from = At(kNow - 25);
    f.to = At(kNow - 1);
    f.categories = {0, 1, 2, 5};
    EXPECT_EQ(Read(f).size(), 3u);
}

TEST_F(InstLogTest, RecordLayoutAndOlderVersions) {
    log->LogMessageEvent(At(kNow), CStr());
    const Bytes bytes = FileBytes();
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
    std::ofstream file(log->GetLogFilePath(), std::ios::binary | std::ios::app);
    file.write(reinterpret_cast<const char*>(out.Bytes().data()),
               static_cast<std::streamsize>(out.Bytes().size()));
    file.close();
    EXPECT_EQ(Read(All()), (std::vector<std::pair<int32_t, std::string>>{{2, ""}, {3, "abc"}}));
}

TEST_F(InstLogTest, CutShortFilesKeepWhatWasRead) {
    WriteFile({{0, kNow - 20, "one"}, {1, kNow - 10, "two"}});
    const Bytes whole = FileBytes();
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
        const int32_t category = i == 10 ? 9 : (i == 20 ? 1 : 2);
        const int64_t t = i == 20 ? kNow - 500 * kDay : kNow - 10 * kDay + i;
        records.emplace_back(category, t, "recent" + std::to_string(i));
    }
    WriteFile(records);
    ASSERT_TRUE(log->Purge());
    const auto got = Read(All());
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
    for (int i = 0; i < 10000; ++i) records.emplace_back(2, kNow - kDay + i, "m");
    WriteFile(records);
    // 100,000 days of seconds does not fit 32 bits.
    profile.WriteString(CStr::FromUtf8("Unit 1"), CStr::FromUtf8("Analysis"),
                        CStr::FromUtf8("100000"));
    profile.WriteString(CStr::FromUtf8("Unit 1"), CStr::FromUtf8("Service"),
                        CStr::FromUtf8("sixty"));
    ASSERT_TRUE(log->Purge());
    const auto got = Read(All());
    ASSERT_EQ(got.size(), 10002u);
    EXPECT_EQ(got[0].second, "ancient analysis");
    EXPECT_EQ(got[1].second, "calibration within 90 days");
}

TEST_F(InstLogTest, PurgeRunsOncePerDayAndAgainAfterMidnight) {
    log->LogMessageEvent(At(kNow), CStr::FromUtf8("a"));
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
    CInstLog::SetBeforeReplaceHook([] { return false; });
    EXPECT_FALSE(log->Purge());
    EXPECT_EQ(FileBytes(), before) << "the log is untouched until the new one replaces it";
    EXPECT_TRUE(config2->ReadSetting("LogFileUpdate", "", true).empty());
    CInstLog::SetBeforeReplaceHook(nullptr);
    ASSERT_TRUE(log->Purge());
    const auto got = Read(All());
    ASSERT_EQ(got.size(), 10000u);
    EXPECT_EQ(got.front().second, "e3");
    EXPECT_FALSE(std::filesystem::exists(config2->GetHardwareDir() + "/777.TMP"));
}
