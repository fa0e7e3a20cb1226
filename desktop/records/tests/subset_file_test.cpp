#include "desktop/records/subset_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "desktop/records/file_manager.h"
#include "desktop/records/subset_check.h"
#include "test_support.h"

using namespace rtest;

namespace {

class SubsetFileTest : public ::testing::Test {
protected:
    CFileSpec FileAt(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    std::unique_ptr<CSubsetFile> Open(const std::string& name, int32_t createMode = kOpenOrCreate) {
        return std::make_unique<CSubsetFile>(&hub, FileAt(name), SHubKey{}, createMode);
    }
    std::vector<uint8_t> ReadBlob(const std::string& name, uint16_t id) {
        auto f = Open(name, kOpenReadOnly);
        CBlobRecord r(nullptr, id);
        EXPECT_TRUE(f->IsOpen());
        EXPECT_NE(f->ReadFromFile(&r), 0) << "subset " << id << " unreadable";
        return r.data;
    }
    // A new file with records 300 and 301 of `size` bytes each (patterns 1 and 2); returns where
    // record 300's block lies.
    uint32_t WriteTwoRecords(const std::string& name, size_t size) {
        auto f = Open(name);
        CBlobRecord a(nullptr, 300, Pattern(size, 1)), b(nullptr, 301, Pattern(size, 2));
        EXPECT_NE(f->WriteSubset(&a), 0);
        EXPECT_NE(f->WriteSubset(&b), 0);
        return f->GetDirectoryData()->Find(300).offset;
    }

    CScratchDir dir;
    CRecordingSink sink;
    CFileManager hub{S("6573")};
};

TEST_F(SubsetFileTest, NewFileHasTheEmptyDirectoryLayout) {
    auto f = Open("new.smp");
    ASSERT_TRUE(f->IsOpen());
    EXPECT_FALSE(f->HasStream()) << "nothing is written before the first write";
    ASSERT_TRUE(f->CreateFile());
    auto b = ReadAll(dir.File("new.smp"));
    ASSERT_EQ(b.size(), 14558u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 12), std::string("^vQVX##&&FS\0", 12));
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "0200");
    EXPECT_EQ(U32At(b, 24), 32u);
    EXPECT_EQ(U32At(b, 28), 14508u);
    EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 38), "SUBSET");
    EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 42), std::string("101\0", 4));
    EXPECT_EQ(U16At(b, 44), 101);
    EXPECT_EQ(U32At(b, 46), 14508u);
    EXPECT_EQ(b[50], 2) << "directory version byte";
    EXPECT_EQ(U16At(b, 51), 0) << "no entries";
    for (size_t i = 53; i < 53 + 14100; ++i) ASSERT_EQ(b[i], 0) << "entry slot byte " << i;
    const std::vector<uint8_t> freeList = {0x01, 0x32, 0x00, 0x02, 0x00, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,
                                           0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 14153, b.begin() + 14174), freeList);
    for (size_t i = 14174; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << "free slot byte " << i;
}

TEST_F(SubsetFileTest, CommitPlacesAttributesAtTheEndAndMovesTheDirectoryBeyond) {
    auto f = Open("a.smp");
    f->SetAttribute(kAttrFamily, S("6573"));
    f->SetAttribute(kAttrFormatVersion, S("V01.00"));
    f->SetStateAttribute(16);
    ASSERT_TRUE(f->CreateFile());
    f->Commit();
    auto b = ReadAll(dir.File("a.smp"));
    EXPECT_EQ(U16At(b, 14558 + 12), 100) << "the attribute block at the old end of the file";
    uint32_t dirAt = 14558 + 18 + U32At(b, 14558 + 14);
    // The directory is never rewritten where it lies: the new one follows the attributes and
    // the old block is free.
    EXPECT_EQ(U32At(b, 24), dirAt);
    EXPECT_EQ(U32At(b, 28), 14508u);
    EXPECT_EQ(U16At(b, dirAt + 19), 1) << "one entry";
    EXPECT_EQ(U16At(b, dirAt + 21), 100);
    EXPECT_EQ(U32At(b, dirAt + 23), 14558u);
    EXPECT_EQ(b.size(), dirAt + 18u + 14508u);
    EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 38), "FREE  ");
    const auto& extents = f->GetDirectoryData()->GetFreeList().GetExtents();
    ASSERT_EQ(extents.size(), 1u);
    EXPECT_EQ(extents[0].offset, 32u);
    EXPECT_EQ(extents[0].length, 14526u);
    EXPECT_TRUE(CheckSubsetFileConsistency(dir.File("a.smp")).ok);
    f.reset();

    SSubsetFileAttributes attrs(FileAt("a.smp"));
    EXPECT_EQ(attrs.m_loaded, 1);
    EXPECT_EQ(attrs.m_group.GetAttribute(kAttrFamily).ToUtf8(), "6573");
    EXPECT_EQ(attrs.m_group.GetAttribute(kAttrState).ToUtf8(), "16");
}

TEST_F(SubsetFileTest, GrowingSubsetFreesOldBlockAndLaterWritesReuseIt) {
    auto f = Open("g.smp");
    CBlobRecord a(nullptr, 300), b(nullptr, 301);
    a.data = Pattern(100, 1);
    b.data = Pattern(50, 2);
    ASSERT_NE(f->WriteSubset(&a), 0);
    ASSERT_NE(f->WriteSubset(&b), 0);
    uint32_t oldOffset = f->GetDirectoryData()->Find(300).offset;
    EXPECT_EQ(oldOffset, 14558u);

    a.data = Pattern(400, 3);  // grows: moves, old block freed
    ASSERT_NE(f->WriteSubset(&a), 0);
    auto bytes = ReadAll(dir.File("g.smp"));
    EXPECT_EQ(std::string(bytes.begin() + oldOffset, bytes.begin() + oldOffset + 6), "FREE  ");
    EXPECT_EQ(U16At(bytes, oldOffset + 12), 1);
    EXPECT_EQ(U32At(bytes, oldOffset + 14), 105u) << "the old data length";
    const CFreeList& freeList = f->GetDirectoryData()->GetFreeList();
    EXPECT_TRUE(freeList.Overlaps(oldOffset, oldOffset + 123u)) << "the old extent is free";
    EXPECT_NE(f->GetDirectoryData()->Find(300).offset, oldOffset);

    uint64_t sizeBefore = ReadAll(dir.File("g.smp")).size();
    CBlobRecord c(nullptr, 302);
    c.data = Pattern(60, 4);  // fits freed space: first fit, the file does not grow for it
    ASSERT_NE(f->WriteSubset(&c), 0);
    EXPECT_LT(f->GetDirectoryData()->Find(302).offset, sizeBefore);
    EXPECT_TRUE(CheckSubsetFileConsistency(dir.File("g.smp")).ok);
    f.reset();

    EXPECT_EQ(ReadBlob("g.smp", 300), Pattern(400, 3));
    EXPECT_EQ(ReadBlob("g.smp", 301), Pattern(50, 2));
    EXPECT_EQ(ReadBlob("g.smp", 302), Pattern(60, 4));
}

TEST_F(SubsetFileTest, SameSizeRewriteNeverOverwritesTheOnlyCopy) {
    {
        auto f = Open("s.smp");
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(6000, 1);
        ASSERT_NE(f->WriteSubset(&a), 0);
        uint32_t at = f->GetDirectoryData()->Find(300).offset;
        a.data = Pattern(6000, 2);
        ASSERT_NE(f->WriteSubset(&a), 0);
        EXPECT_NE(f->GetDirectoryData()->Find(300).offset, at) << "written to a new block";
    }
    {
        // The rewrite's block write fails halfway (as a kill in a multi-page write would).
        CFaultyLayer layer;
        layer.failAtWrite = 1;
        auto f = Open("s.smp");
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(6000, 9);
        EXPECT_EQ(f->WriteSubset(&a), 0);
    }
    EXPECT_EQ(ReadBlob("s.smp", 300), Pattern(6000, 2));
}

TEST_F(SubsetFileTest, DeletedSpaceIsNotReusedBeforeTheDirectoryIsOnDisk) {
    {
        auto f = Open("del.smp");
        CBlobRecord a(nullptr, 300), b(nullptr, 301);
        a.data = Pattern(1000, 1);
        b.data = Pattern(10, 2);
        ASSERT_NE(f->WriteSubset(&a), 0);
        ASSERT_NE(f->WriteSubset(&b), 0);
    }
    {
        CFaultyLayer layer;
        auto f = Open("del.smp");
        uint32_t aAt = f->GetDirectoryData()->Find(300).offset;
        f->DeleteSubset(300);
        // The next write's block fits the deleted one; its directory write then fails (a
        // crash at that moment leaves the old directory, which still names the deleted block).
        layer.failAtWrite = 2;
        CBlobRecord c(nullptr, 302);
        c.data = Pattern(500, 3);
        EXPECT_EQ(f->WriteSubset(&c), 0);
        EXPECT_FALSE(f->HasSubset(300));
        layer.failAtWrite = 0;
        ASSERT_NE(f->WriteSubset(&c), 0);
        uint32_t cAt = f->GetDirectoryData()->Find(302).offset;
        EXPECT_FALSE(cAt < aAt + 1023 && aAt < cAt + 523) << "the deleted block was taken";
    }
    auto f = Open("del.smp", kOpenReadOnly);
    EXPECT_FALSE(f->HasSubset(300)) << "the delete was committed with the next directory";
    EXPECT_EQ(ReadBlob("del.smp", 302), Pattern(500, 3));
}

TEST_F(SubsetFileTest, DeletedSpaceBeforeACommitSurvivesTheOldDirectory) {
    {
        auto f = Open("del2.smp");
        CBlobRecord a(nullptr, 300), b(nullptr, 301);
        a.data = Pattern(1000, 1);
        b.data = Pattern(10, 2);
        ASSERT_NE(f->WriteSubset(&a), 0);
        ASSERT_NE(f->WriteSubset(&b), 0);
    }
    {
        CFaultyLayer layer;
        auto f = Open("del2.smp");
        f->DeleteSubset(300);
        layer.failAtWrite = 2;  // the block is written, the directory is not
        CBlobRecord c(nullptr, 302);
        c.data = Pattern(500, 3);
        EXPECT_EQ(f->WriteSubset(&c), 0);
    }
    // On disk the old directory still names record 300: its bytes must be intact.
    EXPECT_EQ(ReadBlob("del2.smp", 300), Pattern(1000, 1));
    EXPECT_TRUE(CheckSubsetFileConsistency(dir.File("del2.smp")).ok);
}

TEST_F(SubsetFileTest, DeletedLastBlockSpaceIsReusedAfterReopen) {
    auto f = Open("d.smp");
    CBlobRecord a(nullptr, 300), b(nullptr, 301);
    a.data = Pattern(100, 1);
    b.data = Pattern(3000, 2);
    ASSERT_NE(f->WriteSubset(&a), 0);
    ASSERT_NE(f->WriteSubset(&b), 0);
    uint32_t bAt = f->GetDirectoryData()->Find(301).offset;
    f->DeleteSubset(301);
    f->Commit();  // writes the directory with the deletion
    f.reset();
    f = Open("d.smp");
    ASSERT_TRUE(f->IsOpen());
    EXPECT_FALSE(f->HasSubset(301));
    CBlobRecord c(nullptr, 302);
    c.data = Pattern(200, 3);
    ASSERT_NE(f->WriteSubset(&c), 0);
    uint32_t cAt = f->GetDirectoryData()->Find(302).offset;
    EXPECT_GE(cAt, bAt);
    EXPECT_LT(cAt, bAt + 3000) << "the deleted block's space is taken again";
}

TEST_F(SubsetFileTest, FreeListMergesSmallGapsAndGrowsCapacity) {
    CFreeList fl;
    fl.Free(1000, 100);
    fl.Free(1110, 50);  // 10 bytes apart: one extent covering the gap
    ASSERT_EQ(fl.GetExtents().size(), 1u);
    EXPECT_EQ(fl.GetExtents()[0].length, 160u);
    fl.Free(1179, 10);  // 19 bytes beyond the end: stays apart
    EXPECT_EQ(fl.GetExtents().size(), 2u);

    CFreeList many;
    for (uint32_t i = 0; i < 47; ++i) many.Free(10000 + i * 100, 10);
    EXPECT_EQ(many.GetCapacity(), 50);
    many.Free(90000, 10);  // the 48th extent
    EXPECT_EQ(many.GetCapacity(), 100);
    EXPECT_EQ(many.GetDataSize(), 805u);
}

TEST_F(SubsetFileTest, DirectoryMovesWhenItsFreeListGrows) {
    CFaultyLayer layer;
    layer.skipSync = true;
    auto f = Open("m.smp");
    // 50 records with gaps between them; rewriting every second one bigger frees 25 blocks
    // that cannot merge, then more: the capacity passes 50 and the directory grows by 400.
    std::vector<std::unique_ptr<CBlobRecord>> recs;
    for (uint16_t i = 0; i < 110; ++i) {
        recs.push_back(std::make_unique<CBlobRecord>(nullptr, static_cast<uint16_t>(300 + i)));
        recs.back()->data = Pattern(40, static_cast<uint8_t>(i));
        ASSERT_NE(f->WriteSubset(recs.back().get()), 0);
    }
    for (uint16_t i = 0; i < 110; i += 2) {
        recs[i]->data = Pattern(400, static_cast<uint8_t>(i + 1));
        ASSERT_NE(f->WriteSubset(recs[i].get()), 0);
    }
    EXPECT_GE(f->GetDirectoryData()->GetFreeList().GetCapacity(), 100);
    EXPECT_NE(f->GetHeader().dirOffset, 32) << "the larger directory moved";
    EXPECT_EQ(f->GetHeader().dirLength,
              static_cast<int32_t>(14103 + f->GetDirectoryData()->GetFreeList().GetDataSize()));
    f.reset();
    for (uint16_t i = 0; i < 110; ++i)
        EXPECT_EQ(ReadBlob("m.smp", static_cast<uint16_t>(300 + i)).size(), i % 2 ? 40u : 400u);
}

TEST_F(SubsetFileTest, FailedWriteMidwayKeepsTheOldData) {
    {
        auto f = Open("f.smp");
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(500, 1);
        ASSERT_NE(f->WriteSubset(&a), 0);
    }
    struct SCase {
        const char* name;
        int64_t budget;  // bytes before the disk is full
        int failAt;      // write call that fails
    } cases[] = {
        {"disk full inside the new block", 300, 0},
        {"disk full at the start of the new block", 0, 0},
        {"I/O error on the block write", -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CFaultyLayer layer;
            layer.byteBudget = c.budget;
            layer.failAtWrite = c.failAt;
            auto f = Open("f.smp");
            ASSERT_TRUE(f->IsOpen());
            CBlobRecord a(nullptr, 300);
            a.data = Pattern(20000, 7);  // grows: written at the end of the file
            EXPECT_EQ(f->WriteSubset(&a), 0) << "the failure is reported";
            EXPECT_FALSE(sink.fileErrors.empty());
            sink.fileErrors.clear();
        }
        EXPECT_EQ(ReadBlob("f.smp", 300), Pattern(500, 1));
    }
}

TEST_F(SubsetFileTest, InterruptedWritesLeaveAConsistentFileWithOldOrNewData) {
    // Each write of a rewrite in turn (block, directory, header, "FREE" mark) fails halfway:
    // a torn directory or header must never leave an entry with a new offset and an old
    // length, or a used block listed free.
    for (int failAt = 1; failAt <= 4; ++failAt) {
        SCOPED_TRACE("failing write " + std::to_string(failAt));
        std::string name = "i" + std::to_string(failAt) + ".smp";
        {
            auto f = Open(name);
            CBlobRecord a(nullptr, 300), b(nullptr, 301);
            a.data = Pattern(500, 1);
            b.data = Pattern(50, 2);
            ASSERT_NE(f->WriteSubset(&a), 0);
            ASSERT_NE(f->WriteSubset(&b), 0);
            a.data = Pattern(700, 5);
            ASSERT_NE(f->WriteSubset(&a), 0);
        }
        {
            CFaultyLayer layer;
            auto f = Open(name);
            layer.failAtWrite = failAt;
            CBlobRecord a(nullptr, 300);
            a.data = Pattern(40000, 3);
            EXPECT_EQ(f->WriteSubset(&a), 0) << "the failure is reported";
        }
        SSubsetCheckResult check = CheckSubsetFileConsistency(dir.File(name));
        EXPECT_TRUE(check.ok) << check.problem;
        auto back = ReadBlob(name, 300);
        EXPECT_TRUE(back == Pattern(700, 5) || back == Pattern(40000, 3));
        EXPECT_EQ(ReadBlob(name, 301), Pattern(50, 2));
    }
}

TEST_F(SubsetFileTest, DirectoryOnDiskNeverListsAUsedBlockAsFree) {
    {
        auto f = Open("i.smp");
        CBlobRecord a(nullptr, 300), b(nullptr, 301);
        a.data = Pattern(500, 1);
        b.data = Pattern(50, 2);
        ASSERT_NE(f->WriteSubset(&a), 0);
        ASSERT_NE(f->WriteSubset(&b), 0);
    }
    {
        CFaultyLayer layer;
        auto f = Open("i.smp");
        layer.failAtWrite = 3;  // new block, new directory, then the header fails
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(900, 3);
        EXPECT_EQ(f->WriteSubset(&a), 0);
    }
    // Read the directory as it is on disk, without the repairs an open makes.
    int error = 0;
    auto file = GetPosixFileLayer().Open(dir.File("i.smp"), EFileOpen::ReadOnly, error);
    ASSERT_TRUE(file);
    uint8_t raw[32];
    file->ReadAt(0, raw, 32);
    CInStream hin(raw, 32);
    SSubsetFileHeader header;
    ASSERT_TRUE(header.Read(hin));
    CDirectory directory(nullptr);
    int32_t readError = 0;
    ASSERT_TRUE(ReadSubsetBlock(101, header, {}, file.get(), &directory, readError, nullptr));
    for (const auto& e : directory.m_data.GetEntries())
        for (const auto& x : directory.m_data.GetFreeList().GetExtents())
            EXPECT_FALSE(x.offset < e.offset + e.length + 18 && e.offset < x.offset + x.length)
                << "free extent at " << x.offset << " overlaps subset " << e.id;
    EXPECT_EQ(ReadBlob("i.smp", 300), Pattern(500, 1)) << "the header was not switched";
    EXPECT_EQ(ReadBlob("i.smp", 301), Pattern(50, 2));
}

TEST_F(SubsetFileTest, FailedDirectoryWriteKeepsTheOldDataAndTheObjectGoesOn) {
    // A failing directory write at any size of the free list (its capacity grows from 50 to
    // 100 on the way): the record keeps its old content on disk and in the directory, and the
    // next write of the same object succeeds.
    CFaultyLayer layer;
    layer.skipSync = true;
    auto f = Open("dm.smp");
    std::vector<std::unique_ptr<CBlobRecord>> recs;
    for (uint16_t i = 0; i < 120; ++i) {
        recs.push_back(std::make_unique<CBlobRecord>(nullptr, static_cast<uint16_t>(300 + i)));
        recs.back()->data = Pattern(40, static_cast<uint8_t>(i));
        ASSERT_NE(f->WriteSubset(recs.back().get()), 0);
    }
    for (uint16_t i = 0; i < 120; i += 2) {
        SCOPED_TRACE(i);
        layer.failAtWrite = layer.writes + 2;  // the block write succeeds, the directory's fails
        recs[i]->data = Pattern(400, 1);
        EXPECT_EQ(f->WriteSubset(recs[i].get()), 0);
        EXPECT_EQ(f->GetSubsetSize(static_cast<uint16_t>(300 + i)), 45u);
        layer.failAtWrite = 0;
        ASSERT_NE(f->WriteSubset(recs[i].get()), 0);
    }
    EXPECT_GE(f->GetDirectoryData()->GetFreeList().GetCapacity(), 100);
    f.reset();
    layer.skipSync = false;
    SSubsetCheckResult check = CheckSubsetFileConsistency(dir.File("dm.smp"));
    EXPECT_TRUE(check.ok) << check.problem;
    for (uint16_t i = 0; i < 120; ++i)
        EXPECT_EQ(ReadBlob("dm.smp", static_cast<uint16_t>(300 + i)).size(), i % 2 ? 40u : 400u);
}

TEST_F(SubsetFileTest, FullDirectoryRefusesANewId) {
    CFaultyLayer layer;
    layer.skipSync = true;
    auto f = Open("full.smp");
    CBlobRecord r(nullptr, 0);
    for (uint32_t id = 200; id < 200 + CDirectoryData::kSlots; ++id) {
        CBlobRecord rec(nullptr, static_cast<uint16_t>(id));
        rec.data = {1};
        ASSERT_NE(f->WriteSubset(&rec), 0) << id;
    }
    CBlobRecord extra(nullptr, 1900);
    extra.data = {2};
    EXPECT_EQ(f->WriteSubset(&extra), 0);
    EXPECT_EQ(f->GetLastError(), kFileErrDirectoryFull);
    CBlobRecord existing(nullptr, 200);
    existing.data = Pattern(100, 1);
    EXPECT_NE(f->WriteSubset(&existing), 0) << "existing ids can still be rewritten";
    f.reset();
    layer.skipSync = false;
    EXPECT_EQ(ReadBlob("full.smp", 200), Pattern(100, 1));
    EXPECT_EQ(ReadBlob("full.smp", 1609).size(), 1u);
}

TEST_F(SubsetFileTest, SecondWriterIsRefusedAndCannotWriteWithAStaleDirectory) {
    {
        auto f = Open("l.smp");
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(10, 1);
        ASSERT_NE(f->WriteSubset(&a), 0);
    }
    CFileManager other(S("6573"));  // stands for another program
    auto mine = Open("l.smp");
    auto theirs = std::make_unique<CSubsetFile>(&other, FileAt("l.smp"), SHubKey{}, kOpenOrCreate);
    CBlobRecord a(nullptr, 301), b(nullptr, 302);
    a.data = Pattern(200, 2);
    b.data = Pattern(200, 3);
    ASSERT_NE(mine->WriteSubset(&a), 0);
    EXPECT_EQ(theirs->WriteSubset(&b), 0) << "locked by the first writer";
    EXPECT_EQ(theirs->GetLastError(), kFileErrLocked);
    mine.reset();
    EXPECT_EQ(theirs->WriteSubset(&b), 0) << "its directory predates the first writer's";
    theirs.reset();
    EXPECT_EQ(ReadBlob("l.smp", 301), Pattern(200, 2));
    EXPECT_EQ(ReadBlob("l.smp", 300), Pattern(10, 1));
}

TEST_F(SubsetFileTest, DamagedBlockHeaderIsReportedAndRecordReset) {
    {
        auto f = Open("x.smp");
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(10, 1);
        ASSERT_NE(f->WriteSubset(&a), 0);
    }
    auto b = ReadAll(dir.File("x.smp"));
    uint32_t at = 14558;
    ASSERT_EQ(U16At(b, at + 12), 300);
    b[at + 14] += 1;  // length one more than the directory says
    WriteAll(dir.File("x.smp"), b);
    auto f = Open("x.smp", kOpenReadOnly);
    CBlobRecord r(nullptr, 300);
    r.data = {9, 9};
    EXPECT_EQ(f->ReadFromFile(&r), 0);
    EXPECT_TRUE(sink.HasFileError(kFileErrBlockMismatch));
    EXPECT_TRUE(r.data.empty()) << "a record that failed to load is at its defaults";
}

TEST_F(SubsetFileTest, ARecordThatRefusesItsVersionIsReportedHereOrLeftToTheCaller) {
    {
        auto f = Open("v.smp");
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(10, 1);
        ASSERT_NE(f->WriteSubset(&a), 0);
    }
    // The record reads version 1 only; the stored block says 2.
    auto b = ReadAll(dir.File("v.smp"));
    const uint32_t at = 14558;
    ASSERT_EQ(U16At(b, at + 12), 300);
    b[at + 18] = 2;
    WriteAll(dir.File("v.smp"), b);
    for (const bool report : {true, false}) {
        SCOPED_TRACE(report ? "reported here" : "left to the caller");
        sink.fileErrors.clear();
        auto f = Open("v.smp", kOpenReadOnly);
        CBlobRecord r(nullptr, 300);
        r.data = {9, 9};
        EXPECT_EQ(f->ReadSubset(&r, false, report), 0);
        EXPECT_TRUE(f->LastReadRefused());
        EXPECT_EQ(f->GetLastReadError(), kFileErrDamaged);
        EXPECT_EQ(sink.fileErrors.size(), report ? 1u : 0u);
        EXPECT_TRUE(r.data.empty()) << "a record that failed to load is at its defaults";
        // The next read that succeeds clears the refusal.
        CBlobRecord missing(nullptr, 555);
        EXPECT_EQ(f->ReadSubset(&missing, false, report), 0);
        EXPECT_FALSE(f->LastReadRefused());
    }
    // A block whose header is damaged is the file's fault: reported whatever the caller asks.
    b[at + 14] += 1;
    WriteAll(dir.File("v.smp"), b);
    sink.fileErrors.clear();
    auto f = Open("v.smp", kOpenReadOnly);
    CBlobRecord r(nullptr, 300);
    EXPECT_EQ(f->ReadSubset(&r, false, false), 0);
    EXPECT_FALSE(f->LastReadRefused());
    EXPECT_TRUE(sink.HasFileError(kFileErrBlockMismatch));
}

TEST_F(SubsetFileTest, MissingIdFailsSilentlyAndTruncatedFileIsDamage) {
    {
        auto f = Open("t.smp");
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(1000, 1);
        ASSERT_NE(f->WriteSubset(&a), 0);
    }
    {
        auto f = Open("t.smp", kOpenReadOnly);
        CBlobRecord r(nullptr, 555);
        EXPECT_EQ(f->ReadFromFile(&r), 0);
        EXPECT_EQ(f->GetLastError(), kFileErrNoBlock);
        EXPECT_TRUE(sink.fileErrors.empty()) << "a missing id is not shown";
    }
    // The entry claims more than the file holds.
    auto b = ReadAll(dir.File("t.smp"));
    size_t entry = U32At(b, 24) + 18 + 3;
    ASSERT_EQ(U16At(b, entry), 300);
    uint32_t length = U32At(b, entry + 6) + 2000000;
    for (int i = 0; i < 4; ++i) b[entry + 6 + i] = static_cast<uint8_t>(length >> (8 * i));
    size_t at = U32At(b, entry + 2);
    for (int i = 0; i < 4; ++i) b[at + 14 + i] = static_cast<uint8_t>(length >> (8 * i));
    WriteAll(dir.File("t.smp"), b);
    auto f = Open("t.smp", kOpenReadOnly);
    CBlobRecord r(nullptr, 300);
    EXPECT_EQ(f->ReadFromFile(&r), 0);
    EXPECT_TRUE(sink.HasFileError(kFileErrDamaged));
}

std::vector<uint8_t> OlderLayoutFile(const char* major) {
    // Older magic, the given major version, a version-1 directory of 60 slots without a free
    // list, and the older fixed attribute subset.
    COutStream out;
    const uint8_t oldMagic[12] = {0x43, 0x2B, 0x2B, 0x20, 0x49, 0x53,
                                  0x20, 0x47, 0x4F, 0x4F, 0x44, 0};
    out.PutBytes(oldMagic, 12);
    out.PutBytes(major, 2);
    out.PutBytes("00", 2);
    out.PutI32(0);
    out.PutI32(0);
    uint32_t dirLen = 1 + 2 + 600;
    out.PutI32(32);
    out.PutI32(static_cast<int32_t>(dirLen));
    uint32_t attrAt = 32 + 18 + dirLen;
    SSubsetBlockHeader{101, dirLen}.Write(out);
    out.PutU8(1);
    out.PutU16(1);
    uint32_t attrLen = 1 + 72 + 64;
    out.PutU16(100);
    out.PutU32(attrAt);
    out.PutU32(attrLen);
    out.PutZeros(590);
    SSubsetBlockHeader{100, attrLen}.Write(out);
    out.PutU8(1);
    // descriptors: {0, 4, 0} "Fam1", {2, 6, 4} "Sample"
    uint16_t desc[12][3] = {{0, 4, 0}, {2, 6, 4}};
    for (auto& d : desc)
        for (uint16_t v : d) out.PutU16(v);
    std::u16string pool = u"Fam1Sample";
    pool.resize(32, u'\0');
    for (char16_t c : pool) out.PutU16(c);
    return out.Take();
}

TEST_F(SubsetFileTest, OlderLayoutOpensAndIsUpgradedOnItsFirstWrite) {
    WriteAll(dir.File("old.smp"), OlderLayoutFile("01"));
    {
        auto f = Open("old.smp");
        ASSERT_TRUE(f->IsOpen());
        EXPECT_EQ(f->GetAttribute(kAttrFamily).ToUtf8(), "Fam1");
        EXPECT_EQ(f->GetAttribute(kAttrDocumentKind).ToUtf8(), "Sample");
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(30, 5);
        ASSERT_NE(f->WriteSubset(&a), 0);
        f->Commit();
    }
    // The first directory written carries a free list: the header says so, or every later
    // open would skip the list and freed space would never be used again.
    auto b = ReadAll(dir.File("old.smp"));
    EXPECT_EQ(std::string(b.begin(), b.begin() + 12), std::string("^vQVX##&&FS\0", 12));
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "0200");
    EXPECT_EQ(ReadBlob("old.smp", 300), Pattern(30, 5));
    SSubsetFileAttributes attrs(FileAt("old.smp"));
    EXPECT_EQ(attrs.m_group.GetAttribute(kAttrFamily).ToUtf8(), "Fam1");
    {
        auto f = Open("old.smp");
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(3000, 6);  // grows: its old block is freed
        ASSERT_NE(f->WriteSubset(&a), 0);
    }
    {
        auto f = Open("old.smp");
        EXPECT_FALSE(f->GetDirectoryData()->GetFreeList().GetExtents().empty())
            << "the free list is read after reopening";
        uint64_t size = ReadAll(dir.File("old.smp")).size();
        CBlobRecord c(nullptr, 301);
        c.data = Pattern(10, 7);
        ASSERT_NE(f->WriteSubset(&c), 0);
        EXPECT_LT(f->GetDirectoryData()->Find(301).offset, size) << "freed space is used again";
    }
    EXPECT_TRUE(CheckSubsetFileConsistency(dir.File("old.smp")).ok);

    for (const char* bad : {"03"}) {
        WriteAll(dir.File("bad.smp"), OlderLayoutFile(bad));
        auto f = Open("bad.smp");
        EXPECT_FALSE(f->IsOpen());
        EXPECT_EQ(f->GetLastError(), kFileErrBadHeader);
    }
    auto minor = OlderLayoutFile("01");
    minor[15] = '1';
    WriteAll(dir.File("minor.smp"), minor);
    EXPECT_EQ(Open("minor.smp")->GetLastError(), kFileErrBadHeader);
}

TEST_F(SubsetFileTest, AbsurdDirectoryCountsFailTheOpen) {
    auto b = OlderLayoutFile("01");
    b[32 + 18 + 1] = 0xFF;  // 65535 entries in a directory of 60 slots
    b[32 + 18 + 2] = 0xFF;
    WriteAll(dir.File("c.smp"), b);
    auto f = Open("c.smp");
    EXPECT_FALSE(f->IsOpen());
}

TEST_F(SubsetFileTest, DamagedFreeListNeverHandsOutUsedSpace) {
    uint32_t aAt = 0;
    {
        auto f = Open("fl.smp");
        CBlobRecord a(nullptr, 300), b(nullptr, 301);
        a.data = Pattern(100, 1);
        b.data = Pattern(100, 2);
        ASSERT_NE(f->WriteSubset(&a), 0);
        ASSERT_NE(f->WriteSubset(&b), 0);
        aAt = f->GetDirectoryData()->Find(300).offset;
    }
    // Forge a free extent over record 300 into the stored free list.
    auto bytes = ReadAll(dir.File("fl.smp"));
    size_t freeList = U32At(bytes, 24) + 18 + 1 + 2 + 14100;
    ASSERT_EQ(bytes[freeList], 1);
    bytes[freeList + 3] = 3;  // three entries: start mark, one extent, end mark
    bytes[freeList + 4] = 0;
    size_t slot = freeList + 5 + 8;
    for (int i = 0; i < 4; ++i) bytes[slot + i] = static_cast<uint8_t>(aAt >> (8 * i));
    bytes[slot + 4] = 123;  // covers the block
    bytes[slot + 5] = 0;
    bytes[slot + 6] = 0;
    bytes[slot + 7] = 0;
    bytes[slot + 8] = 0xFF;
    bytes[slot + 9] = 0xFF;
    bytes[slot + 10] = 0xFF;
    bytes[slot + 11] = 0x7F;
    WriteAll(dir.File("fl.smp"), bytes);
    {
        auto f = Open("fl.smp");
        EXPECT_TRUE(f->GetDirectoryData()->GetFreeList().GetExtents().empty());
        CBlobRecord c(nullptr, 302);
        c.data = Pattern(10, 3);
        ASSERT_NE(f->WriteSubset(&c), 0);
        EXPECT_NE(f->GetDirectoryData()->Find(302).offset, aAt);
    }
    EXPECT_EQ(ReadBlob("fl.smp", 300), Pattern(100, 1));
}

TEST_F(SubsetFileTest, ReadOnlyFileRefusesWrites) {
    {
        auto f = Open("r.smp");
        ASSERT_TRUE(f->CreateFile());
    }
    auto f = Open("r.smp", kOpenReadOnly);
    CBlobRecord a(nullptr, 300);
    a.data = {1};
    EXPECT_EQ(f->WriteSubset(&a), 0);
    EXPECT_EQ(f->GetLastError(), kFileErrReadOnly);
    EXPECT_EQ(ReadAll(dir.File("r.smp")).size(), 14558u);
}

TEST_F(SubsetFileTest, MissingFileWithoutCreateIsError2) {
    auto f = Open("none.smp", kOpenReadOnly);
    EXPECT_FALSE(f->IsOpen());
    EXPECT_EQ(f->GetLastError(), kFileErrNotFound);
    EXPECT_TRUE(sink.HasFileError(kFileErrNotFound));
}

TEST_F(SubsetFileTest, FailedCreationLeavesNoFileThatCannotOpen) {
    // The new file's writes fail in turn (its directory, its header): the name either does not
    // exist or names a whole file, and no temporary file stays behind.
    for (int failAt = 1; failAt <= 2; ++failAt) {
        SCOPED_TRACE(failAt);
        std::string name = "new" + std::to_string(failAt) + ".smp";
        {
            CFaultyLayer layer;
            layer.failAtWrite = failAt;
            auto f = Open(name);
            CBlobRecord a(nullptr, 300);
            a.data = {1, 2, 3};
            EXPECT_EQ(f->WriteSubset(&a), 0);
            EXPECT_FALSE(sink.fileErrors.empty());
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File(name)));
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (e.path().filename().string().rfind(name, 0) == 0) ++files;
        EXPECT_EQ(files, 0u) << "a temporary file stayed behind";
        auto f = Open(name);
        CBlobRecord a(nullptr, 300);
        a.data = {4};
        ASSERT_NE(f->WriteSubset(&a), 0) << "a later attempt creates the file";
    }
}

TEST_F(SubsetFileTest, TwoProgramsCreatingOneFileNeverTruncateEachOther) {
    CFileManager other(S("6573"));  // stands for another program
    auto mine = Open("both.smp");
    auto theirs =
        std::make_unique<CSubsetFile>(&other, FileAt("both.smp"), SHubKey{}, kOpenOrCreate);
    ASSERT_FALSE(mine->HasStream());
    ASSERT_FALSE(theirs->HasStream());
    CBlobRecord a(nullptr, 300), b(nullptr, 301);
    a.data = Pattern(300, 1);
    b.data = Pattern(200, 2);
    ASSERT_NE(mine->WriteSubset(&a), 0);
    EXPECT_EQ(theirs->WriteSubset(&b), 0) << "the file exists now and the first program writes it";
    EXPECT_EQ(theirs->GetLastError(), kFileErrLocked);
    EXPECT_EQ(ReadBlob("both.smp", 300), Pattern(300, 1)) << "nothing was truncated";
    mine.reset();
    ASSERT_NE(theirs->WriteSubset(&b), 0) << "it writes into the existing file once it is free";
    theirs.reset();
    EXPECT_EQ(ReadBlob("both.smp", 300), Pattern(300, 1));
    EXPECT_EQ(ReadBlob("both.smp", 301), Pattern(200, 2));
}

// A layer that runs a hook once, right after the first read of a given size.
class CHookLayer : public IRecordFileLayer {
public:
    CHookLayer() { m_previous = SetRecordFileLayer(this); }
    ~CHookLayer() override { SetRecordFileLayer(m_previous); }
    std::unique_ptr<IRecordFile> Open(const std::string& path, EFileOpen mode,
                                      int& error) override {
        auto inner = GetPosixFileLayer().Open(path, mode, error);
        if (!inner) return nullptr;
        return std::make_unique<CFile>(std::move(inner), *this);
    }
    size_t readSize = 0;
    std::function<void()> hook;

private:
    class CFile : public IRecordFile {
    public:
        CFile(std::unique_ptr<IRecordFile> inner, CHookLayer& layer)
            : m_inner(std::move(inner)), m_layer(layer) {}
        int64_t ReadAt(uint64_t offset, void* data, size_t size) override {
            int64_t n = m_inner->ReadAt(offset, data, size);
            if (size == m_layer.readSize && m_layer.hook) {
                auto hook = std::move(m_layer.hook);
                m_layer.hook = nullptr;
                hook();
            }
            return n;
        }
        int64_t WriteAt(uint64_t offset, const void* data, size_t size) override {
            return m_inner->WriteAt(offset, data, size);
        }
        bool Sync() override { return m_inner->Sync(); }
        int64_t Size() override { return m_inner->Size(); }
        bool Truncate(uint64_t size) override { return m_inner->Truncate(size); }
        bool TryLockExclusive() override { return m_inner->TryLockExclusive(); }
        void Unlock() override { m_inner->Unlock(); }
        int LastError() const override { return m_inner->LastError(); }

    private:
        std::unique_ptr<IRecordFile> m_inner;
        CHookLayer& m_layer;
    };
    IRecordFileLayer* m_previous;
};

TEST_F(SubsetFileTest, WriteByAnotherProgramWhileTheDirectoryIsReadIsNeverOverwritten) {
    {
        auto f = Open("race.smp");
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(100, 1);
        ASSERT_NE(f->WriteSubset(&a), 0);
    }
    CFileManager other(S("6573"));
    CHookLayer layer;  // outlives every file opened through it
    std::unique_ptr<CSubsetFile> mine;
    {
        layer.readSize = 14508;  // the directory's data, read at open
        layer.hook = [&] {
            // Another program writes between this program's reading of the directory and the
            // rest of its open.
            CSubsetFile theirs(&other, FileAt("race.smp"), SHubKey{}, kOpenOrCreate);
            CBlobRecord b(nullptr, 301);
            b.data = Pattern(5000, 2);
            ASSERT_NE(theirs.WriteSubset(&b), 0);
        };
        mine = Open("race.smp");
        ASSERT_TRUE(mine->IsOpen());
    }
    ASSERT_FALSE(mine->HasSubset(301)) << "fixture: the directory was read before that write";
    CBlobRecord c(nullptr, 302);
    c.data = Pattern(5000, 3);
    EXPECT_EQ(mine->WriteSubset(&c), 0) << "its directory is stale";
    EXPECT_EQ(mine->GetLastError(), kFileErrLocked);
    mine.reset();
    EXPECT_EQ(ReadBlob("race.smp", 301), Pattern(5000, 2));
    EXPECT_EQ(ReadBlob("race.smp", 300), Pattern(100, 1));
}

TEST_F(SubsetFileTest, BareFileNameOpensInTheCurrentFolder) {
    std::error_code ec;
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    {
        CSubsetFile f(&hub, CFileSpec(S("bare.smp")), SHubKey{}, kOpenOrCreate);
        EXPECT_TRUE(f.IsOpen()) << "error " << f.GetLastError();
        CBlobRecord a(nullptr, 300);
        a.data = {7};
        EXPECT_NE(f.WriteSubset(&a), 0);
    }
    {
        CSubsetFile f(&hub, CFileSpec(S("bare.smp")), SHubKey{}, kOpenReadOnly);
        EXPECT_TRUE(f.IsOpen());
        EXPECT_TRUE(f.HasSubset(300));
    }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(dir.File("bare.smp")));
}

// Patches the stored directory entry of `id`: offset and length.
// Where the directory's entry of `id` lies in the file's bytes (0 when it has none).
size_t EntryAt(const std::vector<uint8_t>& b, uint16_t id) {
    size_t entries = U32At(b, 24) + 18 + 3;
    for (size_t e = entries; e < entries + 14100; e += 10)
        if (U16At(b, e) == id) return e;
    ADD_FAILURE() << "no entry " << id;
    return 0;
}

void PatchEntry(std::vector<uint8_t>& b, uint16_t id, uint32_t offset, uint32_t length) {
    const size_t e = EntryAt(b, id);
    if (e == 0) return;
    for (int i = 0; i < 4; ++i) {
        b[e + 2 + i] = static_cast<uint8_t>(offset >> (8 * i));
        b[e + 6 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
}

void RenameEntry(std::vector<uint8_t>& b, uint16_t id, uint16_t to) {
    const size_t e = EntryAt(b, id);
    if (e == 0) return;
    b[e] = static_cast<uint8_t>(to);
    b[e + 1] = static_cast<uint8_t>(to >> 8);
}

TEST_F(SubsetFileTest, DamagedEntryLengthNeverGrowsTheFile) {
    const uint32_t aAt = WriteTwoRecords("big.smp", 100);
    auto b = ReadAll(dir.File("big.smp"));
    PatchEntry(b, 300, aAt, 0x80000000u);
    WriteAll(dir.File("big.smp"), b);
    {
        auto f = Open("big.smp");
        ASSERT_TRUE(f->IsOpen());
        CBlobRecord c(nullptr, 302);
        c.data = Pattern(10, 3);
        EXPECT_NE(f->WriteSubset(&c), 0);
    }
    EXPECT_LT(ReadAll(dir.File("big.smp")).size(), 200000u) << "the file did not grow";
    EXPECT_EQ(ReadBlob("big.smp", 301), Pattern(100, 2));
    EXPECT_EQ(ReadBlob("big.smp", 302), Pattern(10, 3));
}

// A directory that lists id 300 twice, the second entry claiming 256 MiB beyond the file:
// rewriting the id moves the first entry and leaves the second as damaged as it was.
TEST_F(SubsetFileTest, RewritingAnIdListedTwiceNeverGrowsTheFileToTheOtherEntrysClaim) {
    WriteTwoRecords("twice.smp", 100);
    auto b = ReadAll(dir.File("twice.smp"));
    PatchEntry(b, 301, U32At(b, EntryAt(b, 301) + 2), 1u << 28);
    RenameEntry(b, 301, 300);
    WriteAll(dir.File("twice.smp"), b);
    {
        auto f = Open("twice.smp");
        for (uint8_t i = 0; i < 3; ++i) {
            CBlobRecord a(nullptr, 300, Pattern(200, i));
            ASSERT_NE(f->WriteSubset(&a), 0);
        }
    }
    EXPECT_LT(ReadAll(dir.File("twice.smp")).size(), 200000u) << "the file did not grow";
    EXPECT_EQ(ReadBlob("twice.smp", 300), Pattern(200, 2));
}

TEST_F(SubsetFileTest, RewritingAnEntryOverTheHeaderNeverFreesTheHeader) {
    WriteTwoRecords("hdr.smp", 10);
    auto b = ReadAll(dir.File("hdr.smp"));
    PatchEntry(b, 300, 0, 15);
    WriteAll(dir.File("hdr.smp"), b);
    {
        auto f = Open("hdr.smp");
        ASSERT_TRUE(f->IsOpen());
        CBlobRecord a(nullptr, 300);
        a.data = Pattern(500, 5);
        ASSERT_NE(f->WriteSubset(&a), 0);
        EXPECT_FALSE(f->GetDirectoryData()->GetFreeList().Overlaps(0, 32));
        CBlobRecord c(nullptr, 302);
        c.data = Pattern(5, 6);  // would take freed space at the file's start first
        ASSERT_NE(f->WriteSubset(&c), 0);
    }
    auto f = Open("hdr.smp");
    ASSERT_TRUE(f->IsOpen()) << "the header is intact";
    EXPECT_EQ(ReadBlob("hdr.smp", 300), Pattern(500, 5));
    EXPECT_EQ(ReadBlob("hdr.smp", 301), Pattern(10, 2));
}

// A record whose block ran past the end of the file when it was opened: the saves grow the file
// over it, and from the save that makes it whole it holds the same bytes, save after save, while
// the file stays open and after it is opened again.
TEST_F(SubsetFileTest, BlockRunningPastTheEndKeepsItsBytesOnceTheFileHoldsIt) {
    const uint32_t aAt = WriteTwoRecords("grow.smp", 100);
    // Record 300 claims 20000 bytes more than the file holds, in its entry and its block header.
    auto bytes = ReadAll(dir.File("grow.smp"));
    const uint32_t length = static_cast<uint32_t>(bytes.size() + 20000 - aAt - 18);
    PatchEntry(bytes, 300, aAt, length);
    for (int i = 0; i < 4; ++i) bytes[aAt + 14 + i] = static_cast<uint8_t>(length >> (8 * i));
    WriteAll(dir.File("grow.smp"), bytes);
    const size_t end = aAt + 18 + length;
    // Block 300 as the save that made it whole left it.
    std::vector<uint8_t> whole;
    auto save = [&](CSubsetFile& f, int times, uint8_t seed) {
        for (int i = 0; i < times; ++i) {
            CBlobRecord c(nullptr, static_cast<uint16_t>(302 + i % 2),
                          Pattern(3000 + 100 * i, static_cast<uint8_t>(seed + i)));
            ASSERT_NE(f.WriteSubset(&c), 0);
            auto now = ReadAll(dir.File("grow.smp"));
            if (now.size() < end) continue;
            std::vector<uint8_t> block(now.begin() + aAt,
                                       now.begin() + static_cast<std::ptrdiff_t>(end));
            if (whole.empty())
                whole = block;
            else
                ASSERT_TRUE(block == whole) << "save " << i << " wrote over the block";
        }
    };
    {
        auto f = Open("grow.smp");
        save(*f, 12, 10);
    }
    ASSERT_FALSE(whole.empty()) << "the saves grew the file over the block";
    {
        auto f = Open("grow.smp");
        save(*f, 6, 50);
    }
    EXPECT_EQ(ReadBlob("grow.smp", 301), Pattern(100, 2));
    EXPECT_EQ(ReadBlob("grow.smp", 303), Pattern(3500, 55));
}

// At offset 10 the file header's modified time and directory offset read as a block header (the
// upper half of the time its id, the offset its length): an entry naming it is damage, never a
// record whose bytes every save rewrites.
TEST_F(SubsetFileTest, BlockInsideTheFileHeaderNeverReads) {
    WriteTwoRecords("hdr.smp", 10);
    auto b = ReadAll(dir.File("hdr.smp"));
    const uint16_t id = U16At(b, 22);
    PatchEntry(b, 300, 10, U32At(b, 24));
    RenameEntry(b, 300, id);
    WriteAll(dir.File("hdr.smp"), b);
    auto f = Open("hdr.smp", kOpenReadOnly);
    ASSERT_TRUE(f->IsOpen());
    ASSERT_TRUE(f->HasSubset(id));
    CRawRecord header(id);
    EXPECT_EQ(f->ReadFromFile(&header), 0);
    EXPECT_EQ(f->GetLastReadError(), kFileErrDamaged);
    EXPECT_EQ(ReadBlob("hdr.smp", 301), Pattern(10, 2));
}

// Id 0 reads as "no entry" everywhere, and from the first temporary id on a block is counted
// without its header: no record is stored under either, and the file stays as it was.
TEST_F(SubsetFileTest, ARecordUnderAnIdNoRecordMayHaveIsRefused) {
    WriteTwoRecords("ids.smp", 10);
    const auto before = ReadAll(dir.File("ids.smp"));
    struct SCase {
        uint16_t firstTemporaryId;
        uint16_t id;
        bool stored;
    } cases[] = {
        {kFirstTemporaryId, 0, false},
        {kFirstTemporaryId, 2000, false},
        {kFirstTemporaryId, 3409, false},
        {kFirstTemporaryId, 3410, false},
        {kFirstTemporaryId, 65535, false},
        {3100, 3100, false},
        {3100, 3500, false},
        {3100, 2500, true},
        {kFirstTemporaryId, 1999, true},
    };
    for (const SCase& c : cases) {
        sink.fileErrors.clear();
        auto f = Open("ids.smp");
        f->SetFirstTemporaryId(c.firstTemporaryId);
        CBlobRecord r(nullptr, c.id, Pattern(40, 7));
        EXPECT_EQ(f->WriteSubset(&r) != 0, c.stored) << c.id << " from " << c.firstTemporaryId;
        if (c.stored) continue;
        EXPECT_EQ(f->GetLastError(), kFileErrBadRecordId) << c.id;
        EXPECT_TRUE(sink.HasFileError(kFileErrBadRecordId)) << "said: " << c.id;
        f.reset();
        EXPECT_EQ(ReadAll(dir.File("ids.smp")), before) << c.id << ": the file is untouched";
    }
}

// A file from elsewhere holds a record under id 3500, above every segment's id, as its last
// block, and one under id 0: each is damage, and writes after it never take their bytes.
TEST_F(SubsetFileTest, AnEntryUnderAnIdNoRecordHasReadsAsDamageAndKeepsItsBytes) {
    const uint32_t zeroAt = WriteTwoRecords("odd.smp", 100);
    auto b = ReadAll(dir.File("odd.smp"));
    // Record 300 becomes a record under id 0, in its entry and its block header.
    RenameEntry(b, 300, 0);
    b[zeroAt + 12] = 0;
    b[zeroAt + 13] = 0;
    // A block under id 3500 appended at the end of the file, with its entry in the directory.
    const uint16_t odd = 3500;
    const auto oddAt = static_cast<uint32_t>(b.size());
    const uint32_t length = 100;
    const uint8_t tag[12] = {'S', 'U', 'B', 'S', 'E', 'T', '3', '5', '0', '0', 0, 0};
    b.insert(b.end(), std::begin(tag), std::end(tag));
    for (int i = 0; i < 2; ++i) b.push_back(static_cast<uint8_t>(odd >> (8 * i)));
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(length >> (8 * i)));
    const auto data = Pattern(length, 9);
    b.insert(b.end(), data.begin(), data.end());
    const size_t countAt = U32At(b, 24) + 18 + 1;
    const uint16_t count = U16At(b, countAt);
    const size_t slot = countAt + 2 + 10u * count;
    for (int i = 0; i < 2; ++i) b[slot + i] = static_cast<uint8_t>(odd >> (8 * i));
    for (int i = 0; i < 4; ++i) {
        b[slot + 2 + i] = static_cast<uint8_t>(oddAt >> (8 * i));
        b[slot + 6 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    b[countAt] = static_cast<uint8_t>(count + 1);
    b[countAt + 1] = static_cast<uint8_t>((count + 1) >> 8);
    WriteAll(dir.File("odd.smp"), b);
    auto block = [&](uint32_t at) {
        const auto now = ReadAll(dir.File("odd.smp"));
        if (now.size() < at + 18 + length) return std::vector<uint8_t>();
        return std::vector<uint8_t>(now.begin() + at,
                                    now.begin() + static_cast<std::ptrdiff_t>(at + 18 + length));
    };
    const auto oddBytes = block(oddAt), zeroBytes = block(zeroAt);
    ASSERT_FALSE(oddBytes.empty());
    {
        auto f = Open("odd.smp");
        ASSERT_TRUE(f->IsOpen()) << "the file's other records stay readable";
        CRawRecord raw(odd);
        EXPECT_EQ(f->ReadFromFile(&raw), 0);
        EXPECT_EQ(f->GetLastReadError(), kFileErrDamaged);
        EXPECT_TRUE(sink.HasFileError(kFileErrDamaged));
        for (uint8_t i = 0; i < 4; ++i) {
            CBlobRecord c(nullptr, static_cast<uint16_t>(302 + i % 2), Pattern(30 + 50 * i, i));
            ASSERT_NE(f->WriteSubset(&c), 0);
        }
    }
    EXPECT_EQ(block(oddAt), oddBytes) << "no write took the block's last bytes";
    EXPECT_EQ(block(zeroAt), zeroBytes);
    EXPECT_EQ(ReadBlob("odd.smp", 303), Pattern(180, 3));
    EXPECT_EQ(ReadBlob("odd.smp", 301), Pattern(100, 2));
}

TEST_F(SubsetFileTest, CurrentLayoutBytesOfTheEarlierWriterReadAndRewrite) {
    // A file as the earlier writer left it: header, the directory at 32 (one entry, one free
    // extent), a freed block and a record after it.
    COutStream out;
    const uint32_t dirLen = 14508, freeAt = 14558, recAt = freeAt + 40;
    out.PutBytes(SSubsetFileHeader::kMagic, 12);
    out.PutBytes("0200", 4);
    out.PutI32(1000);
    out.PutI32(2000);
    out.PutI32(32);
    out.PutI32(static_cast<int32_t>(dirLen));
    SSubsetBlockHeader{101, dirLen}.Write(out);
    out.PutU8(2);
    out.PutU16(1);
    out.PutU16(300);
    out.PutU32(recAt);
    out.PutU32(1 + 4 + 3);
    out.PutZeros(14090);
    out.PutU8(1);
    out.PutU16(50);
    out.PutU16(3);
    out.PutU32(0xFFFFFFFFu);
    out.PutU32(0);
    out.PutU32(freeAt);
    out.PutU32(40);
    out.PutU32(0x7FFFFFFFu);
    out.PutU32(0);
    out.PutZeros(8 * 47);
    SSubsetBlockHeader{1, 22}.Write(out);
    out.PutZeros(22);
    SSubsetBlockHeader{300, 8}.Write(out);
    out.PutU8(1);
    out.PutU32(3);
    out.PutBytes("abc", 3);
    WriteAll(dir.File("earlier.smp"), out.Take());
    ASSERT_TRUE(CheckSubsetFileConsistency(dir.File("earlier.smp")).ok);
    EXPECT_EQ(ReadBlob("earlier.smp", 300), std::vector<uint8_t>({'a', 'b', 'c'}));
    {
        auto f = Open("earlier.smp");
        ASSERT_EQ(f->GetDirectoryData()->GetFreeList().GetExtents().size(), 1u);
        CBlobRecord b(nullptr, 301);
        b.data = Pattern(10, 1);  // 33 bytes: fits the free extent
        ASSERT_NE(f->WriteSubset(&b), 0);
        EXPECT_EQ(f->GetDirectoryData()->Find(301).offset, freeAt);
    }
    EXPECT_TRUE(CheckSubsetFileConsistency(dir.File("earlier.smp")).ok);
    EXPECT_EQ(ReadBlob("earlier.smp", 300), std::vector<uint8_t>({'a', 'b', 'c'}));
    EXPECT_EQ(ReadBlob("earlier.smp", 301), Pattern(10, 1));
}

TEST(SubsetFileResult, StateAndSignedCode) {
    SFileResult r;
    r.Set(1, 8);
    EXPECT_FALSE(r.IsOk());
    EXPECT_EQ(r.GetCode(), 8);
    r.Set(2, -3);
    EXPECT_EQ(r.GetState(), 2);
    EXPECT_EQ(r.GetCode(), -3);
    r.SetState(5);
    EXPECT_TRUE(r.IsOk());
    EXPECT_EQ(r.GetCode(), 0);
}

}  // namespace

// A batch is one change: readers see the old file until it commits, the writer reads its own
// records meanwhile, an inner batch commits with the outer one, and a batch that is not
// committed leaves the file as it was, byte for byte.
TEST(SubsetFileBatch, ReachesTheDiskWholeOrNotAtAll) {
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager hub{S("6573")};
    const CFileSpec fileSpec(S(dir.File("b.smp")));
    auto reader = [&](uint16_t id) {
        CSubsetFile f(nullptr, fileSpec, SHubKey{}, kOpenReadOnly);
        CBlobRecord r(nullptr, id);
        return f.ReadFromFile(&r) != 0 ? r.data : std::vector<uint8_t>{0xEE};
    };
    CSubsetFile f(&hub, fileSpec, SHubKey{}, kOpenOrCreate);
    CBlobRecord a(nullptr, 300, Pattern(500, 1));
    CBlobRecord b(nullptr, 301, Pattern(40, 2));
    ASSERT_NE(f.WriteSubset(&a), 0);
    ASSERT_NE(f.WriteSubset(&b), 0);
    const std::vector<uint8_t> before = ReadAll(dir.File("b.smp"));

    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "left uncommitted");
        CSubsetFileBatch batch(&f);
        ASSERT_TRUE(batch.IsStarted());
        CBlobRecord a2(nullptr, 300, Pattern(9000, 3));  // grows: a new place at the end
        CBlobRecord c(nullptr, 302, Pattern(30, 4));     // fits in free space if any
        ASSERT_NE(f.WriteSubset(&a2), 0);
        f.DeleteSubset(301);
        {
            CSubsetFileBatch inner(&f);
            ASSERT_TRUE(inner.IsStarted());
            ASSERT_NE(f.WriteSubset(&c), 0);
            EXPECT_TRUE(inner.Commit());
        }
        CBlobRecord own(nullptr, 300);
        ASSERT_NE(f.ReadFromFile(&own), 0);
        EXPECT_EQ(own.data, a2.data) << "the writer reads what it wrote";
        EXPECT_EQ(reader(300), a.data) << "another reader still sees the old file";
        EXPECT_EQ(reader(301), b.data);
        if (commit) {
            ASSERT_TRUE(batch.Commit());
        }
    }
    // Uncommitted, the first round left nothing behind; the second is all there.
    EXPECT_EQ(reader(300), Pattern(9000, 3));
    EXPECT_EQ(reader(302), Pattern(30, 4));
    CSubsetFile check(nullptr, fileSpec, SHubKey{}, kOpenReadOnly);
    EXPECT_FALSE(check.HasSubset(301));
    EXPECT_NE(before, ReadAll(dir.File("b.smp")));
}

TEST(SubsetFileBatch, UncommittedBatchLeavesTheFileByteForByte) {
    CScratchDir dir;
    CRecordingSink sink;
    const CFileSpec fileSpec(S(dir.File("u.smp")));
    CSubsetFile f(nullptr, fileSpec, SHubKey{}, kOpenOrCreate);
    // A file with free space inside (the rewrite of 300 frees its first place).
    for (auto [id, n] : {std::pair<uint16_t, size_t>{300, 4000}, {301, 100}, {300, 6000}}) {
        CBlobRecord r(nullptr, id, Pattern(n, static_cast<uint8_t>(id)));
        ASSERT_NE(f.WriteSubset(&r), 0);
    }
    const std::vector<uint8_t> before = ReadAll(dir.File("u.smp"));
    {
        CSubsetFileBatch batch(&f);
        CBlobRecord small(nullptr, 303, Pattern(1000, 9));  // into the free space
        CBlobRecord big(nullptr, 301, Pattern(20000, 8));   // at the end
        ASSERT_NE(f.WriteSubset(&small), 0);
        ASSERT_NE(f.WriteSubset(&big), 0);
        ASSERT_NE(before, ReadAll(dir.File("u.smp"))) << "fixture: the batch wrote to the file";
    }
    EXPECT_EQ(before, ReadAll(dir.File("u.smp")));
    // The object goes on from the old state.
    CBlobRecord r(nullptr, 301);
    ASSERT_NE(f.ReadFromFile(&r), 0);
    EXPECT_EQ(r.data, Pattern(100, 301 & 0xFF));
    EXPECT_FALSE(f.HasSubset(303));
    CBlobRecord again(nullptr, 303, Pattern(10, 5));
    EXPECT_NE(f.WriteSubset(&again), 0);
}
