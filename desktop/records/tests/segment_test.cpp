/*
 * Tests of segments, the blocks in a subset file that are written in several appends by one writer
 * at a time. Each case opens a file through the fixture's manager on behalf of an owner, opens
 * write or read segments from it, and closes it again through the same manager. Several cases then
 * reopen the file, or run the consistency check on it, to see what really reached the disk. Other
 * cases force trouble: a failing directory write, damaged directory entries, a missing id, a
 * foreign owner or a read-only file.
 */
#include "desktop/records/segment.h"

#include <gtest/gtest.h>

#include "desktop/records/file_manager.h"
#include "desktop/records/subset_check.h"
#include "test_support.h"

using namespace rtest;

namespace {

using rtest::COwner;

class SegmentTest : public ::testing::Test {
protected:
    // Opens for exclusive access and creates the file if needed, so a test that wants to reopen a
    // file by name closes it first.
    CSubsetFile* OpenFile(const std::string& name, CBaseMMI* member) {
        return manager.OpenFile(member, CFileSpec(S(dir.File(name))), kAccessExclusive, false,
                                kOpenOrCreate);
    }
    // Members are destroyed in reverse order: the owner, which points at the manager, goes before
    // it, and the scratch folder goes last.
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
    COwner owner{&manager};
};

TEST_F(SegmentTest, IdsAreTheFirstFreeFromTheStartIndex) {
    CSubsetFile* f = OpenFile("s.sac", &owner);
    ASSERT_NE(f, nullptr);
    for (uint16_t expected : {2000, 2001, 2002}) {
        // The writer is destroyed at the end of each round, which frees the way for the next one.
        // Its id stays taken even though no data was written.
        auto w = f->OpenWriteSegment(&owner, 0);
        ASSERT_TRUE(w->IsGood());
        EXPECT_EQ(w->GetId(), expected);
    }
    EXPECT_EQ(f->OpenWriteSegment(&owner, 0)->GetId(), 2003);
    // Ids count from 2000 plus the start index: 2000 + 1100 = 3100.
    EXPECT_EQ(f->OpenWriteSegment(&owner, 1100)->GetId(), 3100);
    manager.CloseFile(&owner, f);
}

TEST_F(SegmentTest, OneActiveWriterAtATime) {
    CSubsetFile* f = OpenFile("s.sac", &owner);
    auto first = f->OpenWriteSegment(&owner, 0);
    ASSERT_TRUE(first->IsGood());
    auto size = f->GetSubsetIds();
    auto second = f->OpenWriteSegment(&owner, 0);
    EXPECT_FALSE(second->IsGood());
    EXPECT_EQ(second->GetResult().GetCode(), kSegWriterActive);
    EXPECT_EQ(f->GetSubsetIds(), size) << "a refused segment changes nothing";
    first.reset();
    // The refused segment is still held here, so it does not count as a writer.
    EXPECT_TRUE(f->OpenWriteSegment(&owner, 0)->IsGood()) << "free again once destroyed";
    manager.CloseFile(&owner, f);
}

TEST_F(SegmentTest, StreamBufferHoldsBytesUntilFlushedAndReadsBackToTheEnd) {
    CSubsetFile* f = OpenFile("s.sac", &owner);
    uint16_t id = 0;
    {
        auto w = f->OpenWriteSegment(&owner, 0);
        id = w->GetId();
        auto sb = CSeqSegmentStreambuff::CSeqSegmentStreambuffWrite(w, 11);
        // The requested 11 bytes are raised to a buffer of 1024, so the text below fits without
        // reaching the file.
        EXPECT_EQ(sb->GetBufferSize(), 1024u);
        const char data[] = "hello world";
        sb->sputn(data, 11);
        // An empty segment takes 18 bytes for its block header. After Close the size is 18 + 11 =
        // 29.
        EXPECT_EQ(f->GetSubsetSize(id), 18u) << "nothing reached the file yet";
        EXPECT_TRUE(sb->Close());
        EXPECT_EQ(f->GetSubsetSize(id), 18u + 11u);
    }
    auto r = f->OpenReadSegment(&owner, id, true);
    ASSERT_TRUE(r->IsGood());
    auto sb = CSeqSegmentStreambuff::CSeqSegmentStreambuffRead(r, 0);
    // Zero-filled so that the 11 characters read end in a null for the string comparison.
    char out[32] = {};
    // Asking for 32 bytes runs into the end of the segment: the 11 there are delivered, and the
    // segment then reports kSegEnd.
    EXPECT_EQ(sb->sgetn(out, sizeof out), 11);
    EXPECT_STREQ(out, "hello world");
    EXPECT_FALSE(r->IsGood());
    EXPECT_EQ(r->GetResult().GetCode(), kSegEnd);

    auto w = f->OpenWriteSegment(&owner, 0);
    auto wsb = CSeqSegmentStreambuff::CSeqSegmentStreambuffWrite(w, 1024);
    std::vector<char> big(3000, 'x');
    wsb->sputn(big.data(), 3000);
    // 3000 bytes are more than two full buffers of 1024, so the position has to count across
    // flushes.
    EXPECT_EQ(wsb->pubseekoff(0, std::ios_base::cur, std::ios_base::out), 3000);
    manager.CloseFile(&owner, f);
}

TEST_F(SegmentTest, RecordsRoundTripAndSurviveOtherWritesAndReopen) {
    CSubsetFile* f = OpenFile("s.sac", &owner);
    f->SetFirstTemporaryId(3100);
    CBlobRecord rec(nullptr, 0), other(nullptr, 300);
    rec.data = Pattern(5000, 3);
    uint16_t id = 0;
    // Start index 1100 gives id 3100, the same number set above as the first temporary id.
    ASSERT_TRUE(WriteRecordToSegment(*f, &owner, 1100, rec, id));
    EXPECT_EQ(id, 3100);
    // Opened before the other record is written but read after it, so the reader has to keep its
    // own position while the file is used elsewhere.
    auto reader = f->OpenReadSegment(&owner, id, false);
    other.data = Pattern(700, 4);
    ASSERT_NE(f->WriteSubset(&other), 0);
    uint8_t first[4] = {};
    reader->Read(first, 4);
    EXPECT_EQ(first[0], 1) << "the version byte";
    EXPECT_EQ(first[1], 0x88)
        << "reading goes on at its position after another write";  // 5000 = 0x1388
    manager.CloseFile(&owner, f);

    f = OpenFile("s.sac", &owner);
    f->SetFirstTemporaryId(3100);
    CBlobRecord back(nullptr, 0);
    ASSERT_TRUE(ReadRecordFromSegment(*f, &owner, id, back));
    EXPECT_EQ(back.data, rec.data);
    manager.CloseFile(&owner, f);
}

TEST_F(SegmentTest, ActiveWriterIsPushedOutWhenAnotherBlockNeedsTheEnd) {
    CSubsetFile* f = OpenFile("s.sac", &owner);
    auto w = f->OpenWriteSegment(&owner, 0);
    auto data = Pattern(2000, 5);
    ASSERT_TRUE(w->Write(data.data(), 1000).IsOk());
    // The segment's place before the push, 18 + 1000 = 1018 bytes long so far.
    uint32_t before = f->GetDirectoryData()->Find(w->GetId()).offset;
    CBlobRecord other(nullptr, 300);
    other.data = Pattern(300000, 6);  // larger than any free space: taken at the end
    ASSERT_NE(f->WriteSubset(&other), 0);
    uint32_t otherAt = f->GetDirectoryData()->Find(300).offset;
    uint32_t segmentAt = f->GetDirectoryData()->Find(w->GetId()).offset;
    EXPECT_GE(otherAt, before + 1018) << "the segment's committed place is not taken";
    // The record takes 300023 bytes: its data, the 18-byte block header and 5 bytes of its own,
    // the version byte among them. With 65536 bytes of room, the segment lands at least 365559
    // bytes after the record's start.
    EXPECT_GE(segmentAt, otherAt + 300023 + 65536) << "pushed out beyond, with room to spare";
    ASSERT_TRUE(w->Write(data.data() + 1000, 1000).IsOk());
    uint16_t id = w->GetId();
    w.reset();
    // Reads across both halves: the first 1000 bytes were written before the move and the rest
    // after it, so equality shows that the move carried the data along.
    auto r = f->OpenReadSegment(&owner, id, false);
    std::vector<uint8_t> back(2000);
    uint32_t got = 0;
    r->Read(back.data(), 2000, &got);
    EXPECT_EQ(got, 2000u);
    EXPECT_EQ(back, data);
    manager.CloseFile(&owner, f);
    EXPECT_TRUE(CheckSubsetFileConsistency(dir.File("s.sac")).ok);
}

TEST_F(SegmentTest, PushedOutSegmentKeepsItsCommittedDataWhenTheDirectoryFails) {
    auto data = Pattern(1000, 5);
    uint16_t id = 0;
    {
        // Set up before the file is opened and gone before the reopening below, which therefore
        // works without the injected failure.
        CFaultyLayer layer;
        CSubsetFile* f = OpenFile("p.sac", &owner);
        auto w = f->OpenWriteSegment(&owner, 0);
        id = w->GetId();
        ASSERT_TRUE(w->Write(data.data(), 1000).IsOk());
        // The record needs the end: the segment is copied out, the record written, and then
        // the directory write fails (as a crash there would leave the old directory).
        layer.failAtWrite = layer.writes + 3;
        CBlobRecord other(nullptr, 300);
        other.data = Pattern(300000, 6);
        EXPECT_EQ(f->WriteSubset(&other), 0);
        w.reset();
        manager.CloseFile(&owner, f);
    }
    // A fresh open goes by the directory on disk. As its update failed, it still names the
    // segment's old place, so those bytes must not have been overwritten.
    CSubsetFile* f = OpenFile("p.sac", &owner);
    auto r = f->OpenReadSegment(&owner, id, false);
    ASSERT_TRUE(r->IsGood());
    std::vector<uint8_t> back(1000);
    uint32_t got = 0;
    r->Read(back.data(), 1000, &got);
    EXPECT_EQ(back, data) << "the committed segment data is intact";
    manager.CloseFile(&owner, f);
}

TEST_F(SegmentTest, EmptySegmentBetweenFreedBlocksIsNeverListedFree) {
    CSubsetFile* f = OpenFile("e.sac", &owner);
    CBlobRecord a(nullptr, 300), b(nullptr, 301), c(nullptr, 302);
    a.data = Pattern(100, 1);
    ASSERT_NE(f->WriteSubset(&a), 0);
    // The writer is a temporary, destroyed at the end of this statement, so the block stays at its
    // bare header between the two records.
    uint16_t empty = f->OpenWriteSegment(&owner, 0)->GetId();  // 18 bytes, no data
    b.data = Pattern(100, 2);
    ASSERT_NE(f->WriteSubset(&b), 0);
    auto data = Pattern(50, 9);
    uint16_t full = 0;
    {
        auto w = f->OpenWriteSegment(&owner, 0);
        full = w->GetId();
        ASSERT_TRUE(w->Write(data.data(), 50).IsOk());
    }
    // Both neighbours of the empty segment grow and are freed, then their space is reused.
    a.data = Pattern(9000, 3);
    b.data = Pattern(9000, 4);
    ASSERT_NE(f->WriteSubset(&a), 0);
    ASSERT_NE(f->WriteSubset(&b), 0);
    // Small sizes from 60 to 65 bytes that fit the freed places. If those had been merged across
    // the empty segment, one of these writes could land on its header.
    for (uint16_t i = 0; i < 6; ++i) {
        c.data = Pattern(60 + i, static_cast<uint8_t>(i));
        ASSERT_NE(f->WriteSubset(&c), 0);
    }
    SDirectoryEntry e = f->GetDirectoryData()->Find(empty);
    // Checks the full 18 bytes of the header, since a segment without data still owns them.
    EXPECT_FALSE(f->GetDirectoryData()->GetFreeList().Overlaps(e.offset, e.offset + 18u));
    manager.CloseFile(&owner, f);
    SSubsetCheckResult check = CheckSubsetFileConsistency(dir.File("e.sac"));
    EXPECT_TRUE(check.ok) << check.problem;
    f = OpenFile("e.sac", &owner);
    EXPECT_TRUE(f->OpenReadSegment(&owner, empty, false)->IsGood());
    auto r = f->OpenReadSegment(&owner, full, false);
    std::vector<uint8_t> back(50);
    uint32_t got = 0;
    r->Read(back.data(), 50, &got);
    EXPECT_EQ(back, data);
    manager.CloseFile(&owner, f);
}

TEST_F(SegmentTest, SegmentClaimingMoreThanTheFileIsRefused) {
    uint16_t id = 0;
    uint32_t at = 0;
    {
        CSubsetFile* f = OpenFile("big.sac", &owner);
        auto w = f->OpenWriteSegment(&owner, 0);
        id = w->GetId();
        auto data = Pattern(300, 1);
        ASSERT_TRUE(w->Write(data.data(), 300).IsOk());
        at = f->GetDirectoryData()->Find(id).offset;
        w.reset();
        manager.CloseFile(&owner, f);
    }
    struct SCase {
        const char* name;
        uint32_t offset;
        uint32_t length;
    } cases[] = {
        {"claims 1 GiB", at, 1u << 30},
        {"runs a little past the end", at, 0},  // set below: the file's size - offset + 10
        {"block header of another id", at + 1, 18 + 300},
    };
    // Each case patches a fresh copy of these bytes, so damage from one does not carry over into
    // the next.
    auto original = ReadAll(dir.File("big.sac"));
    // Ends ten bytes past the file: with a size of 1000 and an offset of 600 the length is 410,
    // reaching 1010.
    cases[1].length = static_cast<uint32_t>(original.size() - at + 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = original;
        // Byte 24 of the file holds the directory's offset. Its 18-byte block header and 3 more
        // bytes come before the entries.
        size_t entries = U32At(b, 24) + 18 + 3;
        bool patched = false;
        // Walks up to 1410 entries of ten bytes: a two-byte id, a four-byte offset and a four-byte
        // length.
        for (size_t e = entries; e < entries + 14100; e += 10) {
            if (U16At(b, e) != id) continue;
            for (int i = 0; i < 4; ++i) {
                // Stores the number low byte first: a length of 1 << 30 becomes 0, 0, 0, 0x40.
                b[e + 2 + i] = static_cast<uint8_t>(c.offset >> (8 * i));
                b[e + 6 + i] = static_cast<uint8_t>(c.length >> (8 * i));
            }
            patched = true;
        }
        ASSERT_TRUE(patched);
        WriteAll(dir.File("big.sac"), b);
        CSubsetFile* f = OpenFile("big.sac", &owner);
        // The file itself still opens; the bad entry shows when its segment is opened.
        ASSERT_NE(f, nullptr);
        auto r = f->OpenReadSegment(&owner, id, false);
        EXPECT_FALSE(r->IsGood());
        EXPECT_EQ(r->GetResult().GetCode(), kSegStreamFailed);
        CBlobRecord back(nullptr, 0);
        EXPECT_FALSE(ReadRecordFromSegment(*f, &owner, id, back));
        manager.CloseFile(&owner, f);
    }
}

TEST_F(SegmentTest, CopyReproducesAnUnbrokenRunAndReportsAGap) {
    CSubsetFile* src = OpenFile("src.sac", &owner);
    // Makes ids 2000 to 2002 with 100, 101 and 102 bytes of data, so each copy can be told by its
    // size.
    for (int i = 0; i < 3; ++i) {
        auto w = src->OpenWriteSegment(&owner, 0);
        auto d = Pattern(100 + i, static_cast<uint8_t>(i));
        w->Write(d.data(), static_cast<uint32_t>(d.size()));
    }
    CSubsetFile* good = OpenFile("good.sac", &owner);
    EXPECT_TRUE(src->CopyTemporarySubsets(&owner, *good));
    EXPECT_EQ(good->GetSubsetSize(2002), 18u + 102u);

    // Leaves 2000 and 2002 with a gap between them, which the copy has to report instead of
    // passing over.
    src->DeleteSubset(2001);
    CSubsetFile* gap = OpenFile("gap.sac", &owner);
    EXPECT_FALSE(src->CopyTemporarySubsets(&owner, *gap));
    EXPECT_EQ(src->GetLastError(), kFileErrCopyTemporary);
    manager.CloseFile(&owner, src);
    manager.CloseFile(&owner, good);
    manager.CloseFile(&owner, gap);
}

TEST_F(SegmentTest, OwnerCheckAndRelease) {
    CSubsetFile* f = OpenFile("s.sac", &owner);
    // Shares the manager but did not open this file, which is what the segment is refused for.
    COwner stranger(&manager);
    auto w = f->OpenWriteSegment(&stranger, 0);
    EXPECT_EQ(w->GetResult().GetCode(), kSegNotAttached);
    auto good = f->OpenWriteSegment(&owner, 0);
    ASSERT_TRUE(good->IsGood());
    // Without this extra use, closing for the single owner could end the file object while the
    // test still looks at its segment. Release at the end gives it back.
    f->AddUse();  // another holder keeps the file open
    manager.CloseFile(&owner, f);
    EXPECT_FALSE(good->IsGood()) << "its owner left the file";
    EXPECT_EQ(good->GetResult().GetCode(), kSegNotAttached);
    f->Release();
}

TEST_F(SegmentTest, WritesPastTheLimitFailTheSegment) {
    CFaultyLayer layer;
    // The test writes many megabytes and does not depend on what survives a crash, so the syncs
    // are left out.
    layer.skipSync = true;
    CSubsetFile* f = OpenFile("s.sac", &owner);
    auto w = f->OpenWriteSegment(&owner, 0);
    std::vector<uint8_t> chunk(4 * 1024 * 1024, 1);
    SFileResult r;
    // At most ten chunks of 4 MiB, 40 MiB in all, stopping at the first write that reports the
    // limit.
    for (int i = 0; i < 10 && r.GetCode() != kSegTooLong; ++i)
        r = w->Write(chunk.data(), static_cast<uint32_t>(chunk.size()));
    EXPECT_EQ(r.GetCode(), kSegTooLong);
    EXPECT_GT(w->GetPosition(), CSeqFileSegment::kMaxPosition) << "the last write was made";
    // Once past the limit, even a single byte is refused.
    EXPECT_EQ(w->Write(chunk.data(), 1).GetCode(), kSegTooLong);
    manager.CloseFile(&owner, f);
}

TEST_F(SegmentTest, ReadOnlyFileGivesNoWriter) {
    {
        CSubsetFile* f = OpenFile("r.sac", &owner);
        // The file has to exist on disk before it can be opened read-only below.
        f->CreateFile();
        manager.CloseFile(&owner, f);
    }
    CSubsetFile* f = manager.OpenFile(&owner, CFileSpec(S(dir.File("r.sac"))), kAccessSharedRead,
                                      false, kOpenReadOnly);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->OpenWriteSegment(&owner, 0)->GetResult().GetCode(), kSegReadOnly);
    manager.CloseFile(&owner, f);
}

}  // namespace
