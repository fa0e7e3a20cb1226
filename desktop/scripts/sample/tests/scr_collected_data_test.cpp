// The recorded data of a service test: blocks as the analyzer sends them (sent again with more
// points, malformed, for tables that do not exist), blocks of points on file and in memory, the
// stored record in its current and older forms, and damaged records.
#include "desktop/scripts/sample/scr_collected_data.h"

#include <gtest/gtest.h>

#include "desktop/records/file_manager.h"
#include "desktop/records/subset_check.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/tests/sample_test_support.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "scr_test_support.h"

using namespace rtest;
using scrtest::MakeBlock;

namespace {

// Checks how service-test points are gathered from blocks, split into stored blocks, saved and
// read back. Incoming blocks are built with MakeBlock, where point i has time 100 * i and signal s
// the value i + 0.1 * s, so a point's index can be told from its contents. Some records are put
// together piece by piece with CBytes, to reach an older version and damaged data. Cases without a
// file use a CScrCollectedData with no parent; the fixture adds a scratch folder and a file
// manager for samples on disk.
class CountingTableObserver : public CScrCollTableDataNotify {
public:
    void OnDataChanged() override { ++calls; }
    int calls = 0;
};

class CountingDataObserver : public CScrCollDataNotify {
public:
    void OnDataChanged() override { ++calls; }
    int calls = 0;
};

bool Feed(CScrCollectedData& data, const std::vector<uint8_t>& block) {
    return data.AddBlock(block.data(), block.size());
}

// The bytes of one point of `signalCount` signalCount.
std::vector<uint8_t> ScrPoint(uint32_t time, uint16_t signalCount) {
    // A point is a 4-byte time followed by one 4-byte float per signal: 12 bytes for 2 signals, 68
    // for 16. Every signal repeats the time as its value.
    COutStream out;
    out.PutU32(time);
    for (uint16_t s = 0; s < signalCount; ++s) out.PutF32(static_cast<float>(time));
    return out.Take();
}

class ScrCollectedDataFileTest : public ::testing::Test {
protected:
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    std::unique_ptr<CScrSample> Open(const std::string& name, int32_t mode = kAccessExclusive) {
        return std::make_unique<CScrSample>(0, &manager, At(name), mode, 0);
    }

    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
};

}  // namespace

TEST(ScrCollectedData, ABlockSentAgainWithMorePointsAddsOnlyTheNewOnes) {
    CScrCollectedData data(nullptr);
    CountingTableObserver tableObserver;
    CountingDataObserver dataObserver;
    data.GetTable(3).AddObserver(&tableObserver);
    data.AddObserver(&dataObserver);

    // Both blocks carry number 0. The second repeats points 0 to 9 and brings 10 to 24, so 15 are
    // added and the table has 25, not 35.
    ASSERT_TRUE(Feed(data, MakeBlock(3, 2, false, 0, 10)));
    ASSERT_TRUE(Feed(data, MakeBlock(3, 2, true, 0, 25)));
    CScrCollTableData& t = data.GetTable(3);
    EXPECT_EQ(t.GetRowCount(), 25u);
    EXPECT_EQ(t.GetSignalCount(), 2);
    EXPECT_EQ(data.GetReceivingBlock(3), 1) << "a closed block moves on to the next number";
    EXPECT_EQ(data.GetReceivedPoints(3), 0);
    EXPECT_EQ(tableObserver.calls, 2);
    EXPECT_EQ(dataObserver.calls, 2);
    // Every point is there once, in order.
    for (uint32_t i = 0; i < 25; ++i) {
        const uint8_t* p = t.GetPoint(i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(CScrCollTableData::PointTime(p), 100 * i);
        EXPECT_FLOAT_EQ(CScrCollTableData::PointValue(p, 1), static_cast<float>(i) + 0.1f);
    }
    // The next block adds to the table.
    ASSERT_TRUE(Feed(data, MakeBlock(3, 2, false, 1, 5, 25)));
    EXPECT_EQ(t.GetRowCount(), 30u);
    EXPECT_EQ(CScrCollTableData::PointTime(t.GetPoint(29)), 2900u);
    t.RemoveObserver(&tableObserver);
    data.RemoveObserver(&dataObserver);
}

TEST(ScrCollectedData, BlocksThatAreMalformedOrForNoTableStoreNothing) {
    CScrCollectedData data(nullptr);
    std::vector<uint8_t> shortBlock = MakeBlock(0, 2, false, 0, 4);
    shortBlock.resize(shortBlock.size() - 1);
    const std::vector<uint8_t> cases[] = {
        MakeBlock(128, 2, false, 0, 4),  // no such table
        shortBlock,                      // points announced but not there
        std::vector<uint8_t>(11, 0),     // shorter than the header
    };
    // At 65,535 signals one point takes 4 + 65,535 * 4 = 262,144 bytes. The header is then altered
    // although no point bytes follow it.
    std::vector<uint8_t> huge = MakeBlock(0, 0xFFFF, false, 0, 0);
    huge[8] = 0xFF;
    huge[9] = 0xFF;
    EXPECT_FALSE(Feed(data, huge));
    for (const auto& block : cases) EXPECT_FALSE(Feed(data, block));
    // GetTable(128) gives table 0, so a block for table 128 stored through it would turn up there;
    // that is why table 0 is looked at.
    for (uint16_t n : {0, 127}) EXPECT_EQ(data.GetTable(n).GetRowCount(), 0u);
}

TEST(ScrCollectedData, PointsOfAnotherSignalCountNeverMixWithEarlierOnesInABlock) {
    CScrCollectedData data(nullptr);
    ASSERT_TRUE(Feed(data, MakeBlock(0, 2, true, 0, 3)));
    // Points 3 and 4 have 3 signals and take 16 bytes instead of 12. A block has one point size,
    // so they open a second block even though the first is nearly empty.
    ASSERT_TRUE(Feed(data, MakeBlock(0, 3, false, 1, 2, 3)));
    CScrCollTableData& t = data.GetTable(0);
    ASSERT_EQ(t.GetRowCount(), 5u);
    EXPECT_EQ(t.GetBlockCount(), 2);
    // In memory only the last block stays; its points read with their own size.
    const uint8_t* p = t.GetPoint(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CScrCollTableData::PointTime(p), 400u);
    EXPECT_FLOAT_EQ(CScrCollTableData::PointValue(p, 2), 4.2f);
}

TEST(ScrCollectedData, TableNumbersPastTheLastGiveTableZero) {
    CScrCollectedData data(nullptr);
    for (uint16_t n : {128, 65535}) EXPECT_EQ(&data.GetTable(n), &data.GetTable(0)) << n;
    EXPECT_NE(&data.GetTable(127), &data.GetTable(0));
}

TEST(ScrCollectedData, FindTimeGivesTheFirstPointAtOrAfterTheTime) {
    CScrCollectedData data(nullptr);
    ASSERT_TRUE(Feed(data, MakeBlock(0, 1, false, 0, 5)));  // times 0, 100, ... 400
    CScrCollTableData& t = data.GetTable(0);
    // Time 1 lies between points 0 and 1 and gives 1. Time 401 is past the last point and gives 5,
    // the row count, which is not a valid index.
    const struct {
        uint32_t time, index;
    } cases[] = {{0, 0}, {1, 1}, {100, 1}, {399, 4}, {400, 4}, {401, 5}, {1000000, 5}};
    for (const auto& c : cases) EXPECT_EQ(t.FindTime(c.time), c.index) << c.time;
}

TEST(ScrCollectedData, ANewBlockStartsWhenTheLastHoldsMoreThan56320Bytes) {
    // 16 signalCount make 68 bytes a point: 829 points are 56,372 bytes.
    for (const auto& [points, blocks] : {std::pair{829u, 1u}, std::pair{830u, 2u}}) {
        CScrCollectedData data(nullptr);
        const std::vector<uint8_t> point = ScrPoint(7, 16);
        for (uint32_t i = 0; i < points; ++i) data.GetTable(0).AddPoint(point.data(), 16);
        EXPECT_EQ(data.GetTable(0).GetBlockCount(), blocks) << points;
        EXPECT_EQ(data.GetTable(0).GetRowCount(), points);
        EXPECT_EQ(data.GetTable(0).GetBlocks().front().points, 829u > points ? points : 829u);
    }
}

TEST(ScrCollectedData, BlockIdsFollowTheHighestLastBlockAndRunOutAfter2999) {
    CScrCollectedData data(nullptr);
    // Table 5 ends in block 2500, table 9 in 2999; lower gaps are never reused.
    using namespace stest;
    // Each table is its version, the number of blocks, the id and point count of each block, the
    // total of points and one more 16-bit value. Table 5 has two blocks of one point each, hence a
    // total of 2.
    CBytes tables;
    for (uint16_t t = 0; t < 128; ++t) {
        tables.U8(1);
        if (t == 5)
            tables.U16(2).U16(2000).U16(1).U16(2500).U16(1).U32(2).U16(1);
        else
            tables.U16(0).U32(0).U16(0);
    }
    CBytes record;
    // The 768 zeros are three 16-bit values for each of 128 tables: 3 * 128 * 2.
    record.U8(4).Zeros(768).Str(u"").Raw(tables.Get()).Time().Time().U32(0);
    ASSERT_NE(ReadRecord(data, record.Get()), 0);
    EXPECT_EQ(data.NextFreeBlockId(), 2501);

    CBytes full;
    for (uint16_t t = 0; t < 128; ++t) {
        full.U8(1);
        if (t == 9)
            full.U16(1).U16(2999).U16(1).U32(1).U16(1);
        else
            full.U16(0).U32(0).U16(0);
    }
    CBytes record2;
    record2.U8(4).Zeros(768).Str(u"").Raw(full.Get()).Time().Time().U32(0);
    ASSERT_NE(ReadRecord(data, record2.Get()), 0);
    // 0 means that no id is left, since 2999 is the last one and in use; it is not an id a block
    // can have.
    EXPECT_EQ(data.NextFreeBlockId(), 0);
    const std::vector<uint8_t> point = ScrPoint(1, 2);
    data.GetTable(1).AddPoint(point.data(), 2);
    EXPECT_EQ(data.GetTable(1).GetRowCount(), 0u) << "no id left: the point is dropped";
    EXPECT_EQ(data.GetTable(1).GetBlockCount(), 0);
}

TEST(ScrCollectedData, RecordRoundTripsWithShowIfAnswersAndTimes) {
    CScrCollectedData data(nullptr);
    ASSERT_TRUE(Feed(data, MakeBlock(2, 3, false, 4, 6)));
    data.SetIdentification(CStr(u"Unit 1, S/N 123"));
    CDateTime start, end;
    start.SetTime(1700000000);
    end.SetTime(1700003600);
    data.SetStartTime(start);
    data.SetEndTime(end);
    data.ShowIfAnswers()[7] = 1;
    data.ShowIfAnswers()[3] = 0;
    const std::vector<uint8_t> bytes = stest::WriteRecord(data);
    EXPECT_EQ(bytes.size(), data.GetDataSize());
    EXPECT_EQ(bytes[0], 4);

    CScrCollectedData back(nullptr);
    ASSERT_NE(stest::ReadRecord(back, bytes), 0);
    EXPECT_EQ(back.GetIdentification().ToUtf8(), "Unit 1, S/N 123");
    EXPECT_EQ(back.GetStartTime().GetTime(), 1700000000);
    EXPECT_EQ(back.GetEndTime().GetTime(), 1700003600);
    EXPECT_EQ(back.GetShowIfAnswer(7), 1);
    EXPECT_EQ(back.GetShowIfAnswer(3), 0);
    EXPECT_EQ(back.GetShowIfAnswer(99), 0) << "a key without an answer counts as off";
    // The record stores how many points each block has, not the points, so the counts are right
    // here although back has no file to read points from.
    EXPECT_EQ(back.GetTable(2).GetRowCount(), 6u);
    EXPECT_EQ(back.GetTable(2).GetBlockCount(), 1);
    EXPECT_EQ(back.GetFirstSignals(2), 3);
    EXPECT_EQ(back.GetReceivingBlock(2), 4);
    EXPECT_EQ(back.GetReceivedPoints(2), 6);
}

TEST(ScrCollectedData, AVersion1RecordReads32TablesAndLeavesTheOthersEmpty) {
    using namespace stest;
    CBytes record;
    record.U8(1);
    // Version 1 has the three arrays one after the other with 32 entries each. The value a * 100 +
    // i names its array and table, so table 31 must give 31, 131 and 231; a mix-up of arrays would
    // show.
    for (int a = 0; a < 3; ++a)
        for (uint16_t i = 0; i < 32; ++i) record.U16(static_cast<uint16_t>(a * 100 + i));
    record.Ascii("Old run", 64);
    for (uint16_t t = 0; t < 32; ++t) {
        record.U8(1);
        if (t == 31)
            record.U16(1).U16(2000).U16(4).U32(4).U16(2);
        else
            record.U16(0).U32(0).U16(0);
    }
    record.Time().Time();
    CScrCollectedData data(nullptr);
    ASSERT_NE(ReadRecord(data, record.Get()), 0);
    EXPECT_EQ(data.GetIdentification().ToUtf8(), "Old run");
    EXPECT_EQ(data.GetTable(31).GetRowCount(), 4u);
    EXPECT_EQ(data.GetFirstSignals(31), 31);
    EXPECT_EQ(data.GetReceivingBlock(31), 131);
    EXPECT_EQ(data.GetReceivedPoints(31), 231);
    // 32 is the first table the old record lacks and 127 the last there is. The times end the
    // record, so there are no show-if answers either.
    for (uint16_t t : {32, 100, 127}) {
        EXPECT_EQ(data.GetTable(t).GetRowCount(), 0u) << t;
        EXPECT_EQ(data.GetFirstSignals(t), 0) << t;
    }
    EXPECT_TRUE(data.ShowIfAnswers().empty());
}

TEST(ScrCollectedData, EveryTruncationOfARecordIsRefusedAndLeavesTheDefaults) {
    CScrCollectedData data(nullptr);
    ASSERT_TRUE(Feed(data, MakeBlock(0, 1, false, 0, 3)));
    data.SetIdentification(CStr(u"run"));
    data.ShowIfAnswers()[1] = 1;
    const std::vector<uint8_t> bytes = stest::WriteRecord(data);
    // n stops short of the full size, which would be a good record; n = 0 is an empty one.
    for (size_t n = 0; n < bytes.size(); ++n) {
        CScrCollectedData back(nullptr);
        // Set so that the empty text afterwards proves that a refused record clears the object
        // instead of leaving its old contents.
        back.SetIdentification(CStr(u"before"));
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_EQ(stest::ReadRecord(back, cut), 0) << n;
        EXPECT_TRUE(back.GetIdentification().IsEmpty()) << n;
        EXPECT_EQ(back.GetTable(0).GetRowCount(), 0u) << n;
        EXPECT_TRUE(back.ShowIfAnswers().empty()) << n;
    }
}

TEST(ScrCollectedData, CountsInARecordBeyondItsBytesAreRefused) {
    using namespace stest;
    // A table claiming 60,000 blocks, and a record claiming a billion show-if answers.
    CBytes table;
    // After the count just 6 bytes follow, where 60,000 blocks at 4 bytes each would need 240,000.
    table.U8(1).U16(60000).U32(0).U16(0);
    CBytes record;
    record.U8(4).Zeros(768).Str(u"").Raw(table.Get());
    CScrCollectedData data(nullptr);
    EXPECT_EQ(ReadRecord(data, record.Get()), 0);

    CBytes empty;
    for (int t = 0; t < 128; ++t) empty.U8(1).U16(0).U32(0).U16(0);
    CBytes record2;
    // A billion answers are announced and a single one of 6 bytes follows.
    record2.U8(4).Zeros(768).Str(u"").Raw(empty.Get()).Time().Time().U32(1000000000).U32(1).U16(1);
    EXPECT_EQ(ReadRecord(data, record2.Get()), 0);
}

TEST(ScrCollDataBlock, ABlockRecordWhosePointsAreNotThereIsRefused) {
    using namespace stest;
    CScrCollectedData owner(nullptr);
    CScrCollDataBlock block(2000, 1, &owner);
    CBytes good;
    // Two points of one signal, 8 bytes each. The bad record below has the same 16 bytes of points
    // but claims three, which need 24.
    good.U8(1).U16(2).U16(1).U32(5).F32(1.5f).U32(6).F32(2.5f);
    ASSERT_NE(ReadRecord(block, good.Get()), 0);
    EXPECT_EQ(block.GetPointCount(), 2);
    EXPECT_EQ(CScrCollTableData::PointTime(block.GetPoint(1)), 6u);
    EXPECT_EQ(block.GetPoint(2), nullptr);
    CBytes bad;
    bad.U8(1).U16(3).U16(1).U32(5).F32(1.5f).U32(6).F32(2.5f);
    EXPECT_EQ(ReadRecord(block, bad.Get()), 0);
    // The two points read before are gone as well: a refused record leaves the block empty.
    EXPECT_EQ(block.GetPointCount(), 0);
    EXPECT_EQ(block.GetPoint(0), nullptr);
}

TEST(ScrCollDataBlock, APointLargerThanTheGrowthStepStillFitsWhole) {
    CScrCollectedData owner(nullptr);
    CScrCollDataBlock block(2000, 0, &owner);
    // 400 signalCount: 1,604 bytes, more than one growth step of the buffer.
    const std::vector<uint8_t> point = ScrPoint(9, 400);
    ASSERT_TRUE(block.Append(point.data(), 400));
    EXPECT_GE(block.GetCapacity(), 1604);
    EXPECT_EQ(block.GetUsedLength(), 1604);
    EXPECT_FLOAT_EQ(CScrCollTableData::PointValue(block.GetPoint(0), 399), 9.0f);
}

TEST(ScrCollTableData, ObserversAreLimitedToTenAndTheLastTakesARemovedOnesPlace) {
    CScrCollectedData data(nullptr);
    CountingTableObserver observers[11];
    CScrCollTableData& t = data.GetTable(0);
    for (auto& o : observers) t.AddObserver(&o);
    // Observers 0 to 9 are held. Removing observer 0 moves observer 9 into its place, and the loop
    // below checks that 1 to 9 are each called exactly once, neither lost nor called twice.
    t.RemoveObserver(&observers[0]);
    t.NotifyObservers();
    EXPECT_EQ(observers[0].calls, 0);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(observers[i].calls, 1) << i;
    EXPECT_EQ(observers[10].calls, 0) << "an eleventh observer is ignored";
}

TEST_F(ScrCollectedDataFileTest, PointsOfManyBlocksAreKeptOnFileAndReadBack) {
    const uint32_t total = 2000;  // 2 signalCount, 12 bytes a point: 4,694 a block, so 1 block...
    {
        // The inner scope destroys the exclusively opened sample before the file is checked and
        // opened again.
        auto sample = Open("rec.svt");
        ASSERT_TRUE(sample->IsComplete());
        CScrCollectedData& data = *sample->GetCollectedData();
        // 16 signalCount: 829 points a block, three blocks for 2000 points.
        uint16_t number = 0;
        // 20 received blocks of 100 points, all closed and numbered 0 to 19. Stored blocks are cut
        // by size instead: 829 + 829 + 342 = 2000 points in three.
        for (uint32_t first = 0; first < total; first += 100, ++number)
            ASSERT_TRUE(Feed(data, MakeBlock(1, 16, true, number, 100, first)));
        EXPECT_EQ(data.GetTable(1).GetBlockCount(), 3);
        // Going back to the first block drops the last from memory: it is saved first.
        EXPECT_EQ(CScrCollTableData::PointTime(data.GetTable(1).GetPoint(5)), 500u);
        // Index 1500 lies in the second stored block, 829 to 1657, so the search has to go beyond
        // the first.
        EXPECT_EQ(data.GetTable(1).FindTime(100 * 1500), 1500u);
        ASSERT_NE(sample->Create(CFileSpec()), 0);
    }
    EXPECT_TRUE(CheckSubsetFileConsistency(dir.File("rec.svt"), 3100).ok);
    auto sample = Open("rec.svt", kAccessSharedRead);
    ASSERT_TRUE(sample->IsComplete());
    CScrCollTableData& t = sample->GetCollectedData()->GetTable(1);
    ASSERT_EQ(t.GetRowCount(), total);
    // The first and last point of each of the three blocks, where an error of one in the block
    // limits would show.
    for (uint32_t i : {0u, 828u, 829u, 1657u, 1658u, total - 1}) {
        const uint8_t* p = t.GetPoint(i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(CScrCollTableData::PointTime(p), 100 * i) << i;
        EXPECT_FLOAT_EQ(CScrCollTableData::PointValue(p, 15), static_cast<float>(i) + 1.5f);
    }
}
