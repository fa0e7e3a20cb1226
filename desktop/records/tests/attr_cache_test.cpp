/*
 * Exercises the attribute cache of a folder through CFileManager, using real files in a scratch
 * directory. MakeFile saves files behind the manager's back, TouchFolder gives the folder a new
 * time, and List() then makes the cache notice the difference. The outcome is read from the
 * listing, from the filesOpened counter, from the messages in the sink and, in some tests, from
 * QVXDIR.DB3 through a direct SQLite connection. The order is files first, then TouchFolder, then
 * List(), because creating a file moves the folder's time by itself.
 */
#include "desktop/records/attr_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "desktop/records/file_manager.h"
#include "test_support.h"

using namespace rtest;

namespace {

class AttrCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a timeout of 0 a locked database fails at once instead of making the test wait. The
        // setting is not tied to one manager, so TearDown puts the normal value back for later
        // tests.
        SetAttrCacheBusyTimeout(0);
        manager.SetFamilyFilters({SFileAttrFilter(kAttrFamily, S("6573"), 1)});
    }
    void TearDown() override { SetAttrCacheBusyTimeout(CFAttrCache::kBusyTimeoutMs); }

    // A small sample-like file with family, kind, state and description.
    void MakeFile(const std::string& name, const std::string& description, int state = 4,
                  time_t writeTime = 1700000000) {
        Hub writer;  // a plain hub: the file reaches no attribute cache when it is saved
        {
            // The inner scope closes the file before its time is set; a write on closing would
            // otherwise replace the fixed time.
            CSubsetFile f(&writer, CFileSpec(S(dir.File(name))), SHubKey{}, kOpenOrCreate);
            ASSERT_TRUE(f.IsOpen());
            f.SetAttribute(kAttrFamily, S("6573"));
            f.SetAttribute(kAttrDocumentKind, S("Sample"));
            f.SetStateAttribute(static_cast<uint16_t>(state));
            f.SetAttribute(kAttrDescription, S(description));
            ASSERT_TRUE(f.CreateFile());
            f.Commit();
        }
        // Files get the same time unless the caller says otherwise, so a file looks changed when a
        // test changes it, not because of when it was made.
        SetWriteTime(dir.File(name), writeTime);
    }
    CFileSpec Folder() { return CFileSpec(S(dir.Path() + "/")); }
    // Null when the cache cannot be used, so tests that read the counters through it call List()
    // first.
    CFAttrCache* Cache() { return manager.GetAttributeCache(Folder()); }
    SFileList List() {
        SFileList files;
        // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_EQ(manager.ListFiles(Folder(), files, {}, {}), 0);
        return files;
    }
    // Makes the folder look changed to the cache, as adding or removing a file would.
    void TouchFolder(time_t t) { SetWriteTime(dir.Path(), t); }

    // Members are destroyed in reverse order: the manager goes first, while the sink and the
    // folder it may still use exist.
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
};

TEST_F(AttrCacheTest, SecondListingOpensNoFileAndTouchedFileIsReadAgain) {
    MakeFile("a.smp", "first");
    MakeFile("b.smp", "second");
    MakeFile("c.smp", "third");
    TouchFolder(1700000100);
    auto files = List();
    ASSERT_EQ(files.size(), 3u);
    // Index 1 counts on the listing coming back in the order a, b, c.
    EXPECT_EQ(files[1].m_fileName.ToUtf8(), "b.smp");
    EXPECT_EQ(files[1].m_description.ToUtf8(), "second");
    EXPECT_EQ(files[1].m_status, 4);
    EXPECT_EQ(files[1].m_folder.ToUtf8(), dir.Path() + "/");
    EXPECT_TRUE(std::filesystem::exists(dir.File("QVXDIR.DB3")));
    EXPECT_EQ(Cache()->GetStats().filesOpened, 3u);

    List();
    EXPECT_EQ(Cache()->GetStats().filesOpened, 3u) << "an unchanged folder opens no file";

    // Just b's time moves, from 1700000000 to 1700000500, so the counter goes from 3 to 4 while a
    // and c are served from what is held.
    SetWriteTime(dir.File("b.smp"), 1700000500);
    files = List();
    EXPECT_EQ(Cache()->GetStats().filesOpened, 4u) << "only the touched file is read";
    EXPECT_EQ(files.size(), 3u);
}

TEST_F(AttrCacheTest, NewCacheOnTheSameFolderReloadsFromTheDatabase) {
    MakeFile("a.smp", "first");
    TouchFolder(1700000100);
    List();
    // A second manager starts with nothing in memory, so a filesOpened of 0 shows that it did not
    // need a.smp itself.
    CFileManager second(S("6573"));
    second.SetFamilyFilters(manager.GetFamilyFilters());
    SFileList files;
    ASSERT_EQ(second.ListFiles(Folder(), files, {}, {}), 0);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].m_description.ToUtf8(), "first");
    EXPECT_EQ(second.GetAttributeCache(Folder())->GetStats().filesOpened, 0u)
        << "the entry came from the database";
}

TEST_F(AttrCacheTest, ApostropheInNameSurvivesStorageAndReload) {
    MakeFile("o'brien.smp", "quoted");
    TouchFolder(1700000100);
    List();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("QVXDIR.DB3").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The folder holds one file, so one row is enough to see its stored name, however many
    // attributes it has.
    sqlite3_prepare_v2(db, "SELECT DISTINCT FileName FROM Attributes", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The apostrophe is stored as an asterisk and turned back on reload, as the second manager
    // shows below. The text belongs to the statement, so it is compared before the statement is
    // finalized.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "o*brien.smp");
    sqlite3_finalize(st);
    // Closed before the second manager uses the database: with the timeout at 0, a lock held here
    // would fail its access immediately.
    sqlite3_close(db);

    CFileManager second(S("6573"));
    second.SetFamilyFilters(manager.GetFamilyFilters());
    SFileList files;
    ASSERT_EQ(second.ListFiles(Folder(), files, {}, {}), 0);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].m_fileName.ToUtf8(), "o'brien.smp");
    EXPECT_EQ(second.GetAttributeCache(Folder())->GetStats().filesOpened, 0u);
}

TEST_F(AttrCacheTest, ReloadDropsAttribute5AndVanishedFiles) {
    MakeFile("a.smp", "first");
    MakeFile("b.smp", "second");
    TouchFolder(1700000100);
    List();
    // Held in memory at first, which is why the next line can read it back; the reload after the
    // folder change is what loses it.
    manager.SetCachedAttribute(CFileSpec(S(dir.File("a.smp"))), 5, S("five"));
    EXPECT_EQ(manager.GetCachedAttribute(CFileSpec(S(dir.File("a.smp"))), 5).ToUtf8(), "five");
    std::filesystem::remove(dir.File("b.smp"));
    TouchFolder(1700000200);
    auto files = List();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(manager.GetCachedAttribute(CFileSpec(S(dir.File("a.smp"))), 5).IsEmpty())
        << "attribute 5 is stored but never loaded";

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("QVXDIR.DB3").c_str(), &db), SQLITE_OK);
    auto count = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_step(st);
        int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    // The two tables are treated differently: the vanished file loses its Attributes rows, but its
    // LastModified row stays.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attributes WHERE FileName='b.smp'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LastModified WHERE FileName='b.smp'"), 1);
    sqlite3_close(db);
}

TEST_F(AttrCacheTest, FiltersAndNamesThatAreNeverListed) {
    MakeFile("a.smp", "own family");
    {
        Hub writer;
        CSubsetFile f(&writer, CFileSpec(S(dir.File("z.smp"))), SHubKey{}, kOpenOrCreate);
        f.SetAttribute(kAttrFamily, S("other"));
        ASSERT_TRUE(f.CreateFile());
        f.Commit();
    }
    rtest::WriteAll(dir.File("CACHE.QVX"), {1, 2, 3});
    rtest::WriteAll(dir.File("notes.txt"), {'h', 'i'});
    TouchFolder(1700000100);
    auto files = List();
    ASSERT_EQ(files.size(), 1u) << "other families, non-subset files and the cache files are out";
    EXPECT_EQ(files[0].m_fileName.ToUtf8(), "a.smp");

    // The manager's own family filter still lets a.smp in and the extra filter adds z.smp, which
    // makes 2.
    SFileList all;
    manager.ListFiles(Folder(), all, {SFileAttrFilter(kAttrFamily, S("other"))}, {});
    EXPECT_EQ(all.size(), 2u) << "filters A add the other family";
    // a.smp passes the family filter and is then removed by its description; z.smp was not
    // accepted to begin with, so nothing is left.
    SFileList exclude;
    manager.ListFiles(Folder(), exclude, {}, {SFileAttrFilter(kAttrDescription, S("own family"))});
    EXPECT_TRUE(exclude.empty()) << "filters B take out what they match";
}

// A file cut short is left out of the listing without a message, at every listing; opened on its
// own it still tells what is wrong.
TEST_F(AttrCacheTest, AFileCutShortIsLeftOutWithoutAMessage) {
    MakeFile("whole.smp", "whole");
    const std::vector<uint8_t> bytes = ReadAll(dir.File("whole.smp"));
    WriteAll(dir.File("cut.smp"),
             std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    // Two folder times, so that the second round scans the folder again and meets the cut file
    // once more.
    for (time_t t : {1700000100, 1700000200}) {
        TouchFolder(t);
        const auto files = List();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].m_fileName.ToUtf8(), "whole.smp");
        // The streamed part is evaluated when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(sink.fileErrors.empty()) << sink.fileErrors.front().second;
    }
    EXPECT_EQ(manager.OpenFile(nullptr, CFileSpec(S(dir.File("cut.smp"))), kAccessNoCache, true,
                               kOpenReadOnly),
              nullptr);
    EXPECT_EQ(sink.fileErrors.size(), 1u) << "opening the file itself reports it";
}

TEST_F(AttrCacheTest, CommitUpdatesTheCacheAtOnce) {
    MakeFile("a.smp", "before");
    TouchFolder(1700000100);
    List();
    {
        // Opened with the cache flag set, so the commit reaches the folder's cache, unlike the
        // files MakeFile writes through a plain hub.
        CSubsetFile* f = manager.OpenFile(nullptr, CFileSpec(S(dir.File("a.smp"))), kAccessDocument,
                                          true, kOpenOrCreate);
        ASSERT_NE(f, nullptr);
        f->SetAttribute(kAttrDescription, S("after"));
        f->Commit();
        manager.CloseFile(nullptr, f);
    }
    EXPECT_EQ(
        manager.GetCachedAttribute(CFileSpec(S(dir.File("a.smp"))), kAttrDescription).ToUtf8(),
        "after");
    // Saving changes the file's time as well, so the count stays the same only if the cache took
    // over the new time along with the new text.
    uint64_t opened = Cache()->GetStats().filesOpened;
    List();
    EXPECT_EQ(Cache()->GetStats().filesOpened, opened) << "the saved file needs no re-read";
}

TEST_F(AttrCacheTest, LockedDatabaseDropsTheWriteButTheListingSucceeds) {
    MakeFile("a.smp", "first");
    TouchFolder(1700000100);
    List();  // creates the database
    // Added after the database exists, so the next listing has a new entry to write while the lock
    // is held.
    MakeFile("b.smp", "second");
    TouchFolder(1700000200);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("QVXDIR.DB3").c_str(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection keeps the cache's connection from writing
    // until the rollback below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE TRANSACTION", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sink.logs.clear();
    auto files = List();
    EXPECT_EQ(files.size(), 2u) << "the entry in memory is listed";
    EXPECT_FALSE(sink.logs.empty()) << "the failed write is logged";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(std::filesystem::exists(dir.File("QVXDIR.DB3"))) << "a busy database is kept";
}

TEST_F(AttrCacheTest, DatabaseThatIsNoDatabaseIsReplaced) {
    MakeFile("a.smp", "first");
    // 4096 equal bytes lack the header SQLite looks for, so the file is rejected as no database.
    // It is then deleted, whereas a database that is merely busy is kept.
    std::vector<uint8_t> junk(4096, 0x5A);
    rtest::WriteAll(dir.File("QVXDIR.DB3"), junk);
    TouchFolder(1700000100);
    EXPECT_EQ(Cache(), nullptr) << "the cache is unusable this time";
    EXPECT_FALSE(std::filesystem::exists(dir.File("QVXDIR.DB3")));
    TouchFolder(1700000200);
    auto files = List();
    EXPECT_EQ(files.size(), 1u) << "the next attempt starts afresh";
}

TEST_F(AttrCacheTest, MissingFolderGivesNoCache) {
    CFileSpec missing(S(dir.Path() + "/nothing/"));
    SFileList files;
    // A missing folder gives 1 where a successful listing gives 0; asking for one attribute there
    // gives an empty string instead of an error.
    EXPECT_EQ(manager.ListFiles(missing, files, {}, {}), 1);
    EXPECT_TRUE(
        manager.GetCachedAttribute(CFileSpec(S(dir.Path() + "/nothing/x.smp")), 0).IsEmpty());
}

TEST_F(AttrCacheTest, LargeFolderAsksBeforeGoingOn) {
    // The numbers run from 1000 to 1102, so the names have equal length and sort in the order they
    // were made.
    for (int i = 0; i < 103; ++i) MakeFile("f" + std::to_string(1000 + i) + ".smp", "x");
    TouchFolder(1700000100);
    // With the answer No, the one question ends the scan: 101 of the 103 files are listed and two
    // are left out.
    sink.answerNo = true;
    auto files = List();
    EXPECT_EQ(sink.questions.size(), 1u);
    EXPECT_EQ(files.size(), 101u) << "the scan stops after the files read so far";
}

}  // namespace
