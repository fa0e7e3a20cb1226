#include "desktop/records/subset_file.h"

#include <gtest/gtest.h>

#include "desktop/records/file_manager.h"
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

TEST_F(SubsetFileTest, CommitPlacesAttributesAfterDirectoryAndRewritesItInPlace) {
    auto f = Open("a.smp");
    f->SetAttribute(kAttrFamily, S("6573"));
    f->SetAttribute(kAttrFormatVersion, S("V01.00"));
    f->SetStateAttribute(16);
    ASSERT_TRUE(f->CreateFile());
    f->Commit();
    auto b = ReadAll(dir.File("a.smp"));
    EXPECT_EQ(U32At(b, 24), 32u) << "the directory did not move";
    EXPECT_EQ(U16At(b, 51), 1) << "one entry";
    EXPECT_EQ(U16At(b, 53), 100);
    EXPECT_EQ(U32At(b, 55), 14558u);
    EXPECT_EQ(U16At(b, 14558 + 12), 100);
    EXPECT_EQ(b.size(), 14558u + 18 + U32At(b, 14558 + 14));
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

    a.data = Pattern(400, 3);  // grows: moves to the end, old block freed
    ASSERT_NE(f->WriteSubset(&a), 0);
    auto bytes = ReadAll(dir.File("g.smp"));
    EXPECT_EQ(std::string(bytes.begin() + oldOffset, bytes.begin() + oldOffset + 6), "FREE  ");
    EXPECT_EQ(U16At(bytes, oldOffset + 12), 1);
    EXPECT_EQ(U32At(bytes, oldOffset + 14), 105u) << "the old data length";
    const auto& extents = f->GetDirectoryData()->GetFreeList().GetExtents();
    ASSERT_EQ(extents.size(), 1u);
    EXPECT_EQ(extents[0].offset, oldOffset);
    EXPECT_EQ(extents[0].length, 18u + 105u);
    EXPECT_GT(f->GetDirectoryData()->Find(300).offset, oldOffset);

    CBlobRecord c(nullptr, 302);
    c.data = Pattern(60, 4);  // 18 + 65 fits the freed 123 bytes: first fit
    ASSERT_NE(f->WriteSubset(&c), 0);
    EXPECT_EQ(f->GetDirectoryData()->Find(302).offset, oldOffset);
    f.reset();

    EXPECT_EQ(ReadBlob("g.smp", 300), Pattern(400, 3));
    EXPECT_EQ(ReadBlob("g.smp", 301), Pattern(50, 2));
    EXPECT_EQ(ReadBlob("g.smp", 302), Pattern(60, 4));
}

TEST_F(SubsetFileTest, SameSizeRewriteTouchesOnlyItsOwnBlock) {
    auto f = Open("s.smp");
    CBlobRecord a(nullptr, 300);
    a.data = Pattern(80, 1);
    ASSERT_NE(f->WriteSubset(&a), 0);
    auto before = ReadAll(dir.File("s.smp"));
    a.data = Pattern(80, 9);
    ASSERT_NE(f->WriteSubset(&a), 0);
    auto after = ReadAll(dir.File("s.smp"));
    ASSERT_EQ(before.size(), after.size());
    uint32_t at = f->GetDirectoryData()->Find(300).offset;
    for (size_t i = 0; i < after.size(); ++i) {
        bool inBlock = i >= at + 18 && i < at + 18 + 85;
        if (!inBlock) {
            ASSERT_EQ(before[i], after[i]) << "byte " << i << " outside the block changed";
        }
    }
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

TEST_F(SubsetFileTest, InterruptedDirectoryWriteNeverListsAUsedBlockAsFree) {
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
        layer.failAtWrite = 3;  // new block, directory entries, then the free list fails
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
    EXPECT_EQ(ReadBlob("i.smp", 300), Pattern(900, 3)) << "the switch itself was made";
    EXPECT_EQ(ReadBlob("i.smp", 301), Pattern(50, 2));
}

TEST_F(SubsetFileTest, FailedDirectoryMoveKeepsTheOldData) {
    {
        CFaultyLayer layer;
        layer.skipSync = true;
        auto f = Open("dm.smp");
        std::vector<std::unique_ptr<CBlobRecord>> recs;
        for (uint16_t i = 0; i < 100; ++i) {
            recs.push_back(std::make_unique<CBlobRecord>(nullptr, static_cast<uint16_t>(300 + i)));
            recs.back()->data = Pattern(40, static_cast<uint8_t>(i));
            ASSERT_NE(f->WriteSubset(recs.back().get()), 0);
        }
        // Grow every second record until the next growth makes the directory move.
        uint16_t i = 0;
        while (f->GetHeader().dirOffset == 32 && i < 100) {
            int32_t capacityBefore = f->GetDirectoryData()->GetFreeList().GetCapacity();
            if (capacityBefore == 50 &&
                f->GetDirectoryData()->GetFreeList().GetExtents().size() == 47)
                break;
            recs[i]->data = Pattern(400, 1);
            ASSERT_NE(f->WriteSubset(recs[i].get()), 0);
            i += 2;
        }
        ASSERT_EQ(f->GetHeader().dirOffset, 32) << "fixture: the directory has not moved yet";
        ASSERT_EQ(f->GetDirectoryData()->GetFreeList().GetExtents().size(), 47u)
            << "fixture: the next freed block makes the directory grow";
        layer.failAtWrite = layer.writes + 2;  // the block write succeeds, the directory's fails
        recs[i]->data = Pattern(400, 1);
        EXPECT_EQ(f->WriteSubset(recs[i].get()), 0);
        // The record that failed keeps its old content on disk.
        f.reset();
        EXPECT_EQ(ReadBlob("dm.smp", static_cast<uint16_t>(300 + i)),
                  Pattern(40, static_cast<uint8_t>(i)));
        EXPECT_EQ(ReadBlob("dm.smp", 300), Pattern(400, 1));
    }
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
    auto b = ReadAll(dir.File("t.smp"));
    b.erase(b.end() - 500, b.end());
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

TEST_F(SubsetFileTest, OlderLayoutOpensAndKeepsItsVersionWhenWritten) {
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
    auto b = ReadAll(dir.File("old.smp"));
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 14), "01");
    EXPECT_EQ(ReadBlob("old.smp", 300), Pattern(30, 5));
    SSubsetFileAttributes attrs(FileAt("old.smp"));
    EXPECT_EQ(attrs.m_group.GetAttribute(kAttrFamily).ToUtf8(), "Fam1");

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
    size_t freeList = 32 + 18 + 1 + 2 + 14100;
    ASSERT_EQ(bytes[freeList], 1);
    bytes[freeList + 3] = 3;  // three entries: start mark, one extent, end mark
    size_t slot = freeList + 5 + 8;
    for (int i = 0; i < 4; ++i) bytes[slot + i] = static_cast<uint8_t>(aAt >> (8 * i));
    bytes[slot + 4] = 123;  // covers the block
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
