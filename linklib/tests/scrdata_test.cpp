/*
 * Checks the recorder that stores time-stamped points in rings of 1024-byte blocks, and the copies
 * made of those blocks. A recording runs from Start through SetNumTables and SetupTable to pairs
 * of GetNextPoint and StoreNextPoint, and ends with Done. GetNextPoint takes the lock and
 * StoreNextPoint gives it back, so the two must be paired. Tests with a manual clock compare exact
 * bytes, while the last ones fork a recorder that shares the set, its buffer and its semaphore
 * with the test process.
 */
#include "linklib/scrdata.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "linklib/bytestream.h"
#include "linklib/qvx_assert.h"
#include "linklib/semaphore.h"
#include "linklib/tmtimer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// CopyBlock allocates the copy with new[] and leaves it to the caller, so it is freed here once
// its bytes are in the vector.
Bytes Copy(CScrRecBlockSet& set, uint16_t table, uint16_t block) {
    char* copy = nullptr;
    const uint16_t size = set.CopyBlock(table, block, &copy);
    Bytes out(copy, copy + size);
    delete[] copy;
    return out;
}

// Records one point: the values go into slots 1..n, the set stamps slot 0.
void Record(CScrRecBlockSet& set, uint16_t table, std::initializer_list<float> values) {
    // Written to without a check, so GetNextPoint has to return usable memory even for a table
    // that does not exist or when recording is off.
    auto* p = reinterpret_cast<uint8_t*>(set.GetNextPoint(table));
    size_t slot = 1;
    for (float v : values) qvx::CByteWriter::Encode(v, p + 4 * slot++);
    set.StoreNextPoint(table);
}

Bytes Header(uint16_t table, uint16_t signals, uint16_t closed, uint16_t block, uint16_t points) {
    qvx::CByteWriter w;
    for (uint16_t v : {table, signals, closed, block, points}) w.PutU16(v);
    // The sixth 16-bit field is zero and brings the header to 12 bytes.
    w.PutU16(0);
    return w.Take();
}

// A block set in the controller's form over a buffer of our own, with a real lock, in one process.
struct LockedSet {
    explicit LockedSet(uint16_t n)
        : buffer(new (std::align_val_t(64)) char[CScrRecBlockSet::GetBufferSize(n)]()),
          set(n, sem, buffer.get()) {}
    struct Free {
        // Memory from an aligned new must be released by the matching aligned delete, which the
        // default deleter would not call.
        void operator()(char* p) const { ::operator delete[](p, std::align_val_t(64)); }
    };
    // The order of these members matters: the set is built from the semaphore and the buffer, so
    // it must be constructed after them and destroyed before them.
    CSemaphore sem;
    std::unique_ptr<char[], Free> buffer;
    CScrRecBlockSet set;
};

class ScrRecBlockSetTest : public testing::Test {
protected:
    // Starts at 1000 and not 0, so a stamp that was not taken relative to Start would be off by
    // 1000.
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
};

TEST(ScrRecBlock, HeaderCapacityAndSizes) {
    CScrRecBlock b;
    EXPECT_TRUE(b.IsOwned());
    EXPECT_EQ(b.GetSize(), 1024);
    // The arguments are block, table and signals, while the header stores table and signals first
    // and the block number fourth. 513 is 0x0201, so swapped bytes would show.
    b.SetData(513, 7, 2);
    EXPECT_EQ(Bytes(b.GetData(), b.GetData() + 12), Header(7, 2, 0, 513, 0));
    const struct {
        uint16_t signals, capacity;
    } cases[] = {{0, 253}, {1, 126}, {2, 84}, {16, 14}, {252, 1}};
    // A point takes 4 * (signals + 1) bytes, the extra four for its time, and 1024 - 12 = 1012
    // bytes are left for points. Sixteen signals give 1012 / 68 = 14, and 252 signals fill the
    // space with a single point.
    for (const auto& c : cases) {
        b.SetData(0, 0, c.signals);
        EXPECT_EQ(b.GetMaxPoints(), c.capacity) << c.signals << " signals";
    }
    EXPECT_EQ(CScrRecBlock::CalcSize(2, 3), 48);
    EXPECT_EQ(CScrRecBlock::CalcSize(1, 126), 1020);

    b.SetData(4, 1, 16);
    b.SetNumPoints(13);
    EXPECT_FALSE(b.IsClosed());
    // Reaching the capacity of 14 closes the block without a separate call.
    b.SetNumPoints(14);
    EXPECT_TRUE(b.IsClosed());
    EXPECT_EQ(b.GetPoint(2), b.GetData() + 12 + 2 * 68);

    CScrRecBlock none(false, nullptr);
    // Starts as a non-null value, so the check below shows that CopyBlock really sets it to null
    // when there is nothing to copy.
    char* copy = reinterpret_cast<char*>(1);
    EXPECT_EQ(none.CopyBlock(&copy), 0);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(none.GetMaxPoints(), 0);
}

TEST(ScrRecBlock, ReceivedImagesAreCheckedBeforeUse) {
    auto image = [](uint16_t signals, uint16_t points, size_t length) {
        // Room for a whole header is made first and cut to the wanted length afterwards, so an
        // 11-byte image can be built without writing past the end.
        std::vector<char> v(std::max<size_t>(length, 12));
        Bytes h = Header(0, signals, 0, 0, points);
        std::memcpy(v.data(), h.data(), 12);
        v.resize(length);
        return v;
    };
    // With 0xFFFF signals and points the true size is far above a block, but in 16 bits it wraps
    // round to 12 and would pass for a bare header. 127 points of one signal need 12 + 127 * 8 =
    // 1028 bytes, and 253 signals need 1016 for one point, so that image is refused even with no
    // points in it.
    const struct {
        const char* what;
        std::vector<char> bytes;
        bool valid;
    } cases[] = {
        {"three points of two signals", image(2, 3, 48), true},
        {"full block of one signal", image(1, 126, 1020), true},
        {"header only", image(1, 0, 12), true},
        {"shorter than its points", image(2, 3, 47), false},
        {"shorter than a header", image(0, 0, 11), false},
        {"more points than a block holds", image(1, 127, 1024), false},
        {"a point larger than a block", image(253, 0, 1024), false},
        {"point count that overflows 16 bits", image(0xFFFF, 0xFFFF, 1024), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CScrRecBlock::IsValidImage(c.bytes.data(), c.bytes.size()), c.valid) << c.what;

    // A view over a full block takes its used size from the header, but never more than a block.
    std::vector<char> ok = image(2, 3, 1024);
    EXPECT_EQ(CScrRecBlock(true, ok.data()).GetSize(), 48);
    EXPECT_EQ(CScrRecBlock(false, ok.data()).GetSize(), 1024);
    std::vector<char> bad = image(1, 200, 1024);  // claims 1,612 bytes
    // 12 + 200 * 8 = 1612 bytes would run past the 1024 behind the view, so both the size and the
    // copy stop at the block's end.
    CScrRecBlock view(true, bad.data());
    EXPECT_EQ(view.GetSize(), 1024);
    char* copy = nullptr;
    EXPECT_EQ(view.CopyBlock(&copy), 1024);
    delete[] copy;
}

TEST_F(ScrRecBlockSetTest, OneSignalFillsABlockWith126PointsThenStartsBlock1) {
    CScrRecBlockSet set(8);
    set.Start();
    set.SetNumTables(1);
    set.SetupTable(0, 1);
    for (int i = 0; i < 126; ++i) {
        clock.Advance(10);
        Record(set, 0, {float(i)});
    }
    // The full block is closed at once, but block 1 does not begin until the next point arrives.
    EXPECT_EQ(set.GetMaxBlockNum(0), 0);
    EXPECT_EQ(set.GetNumPoints(0), 126);
    EXPECT_TRUE(set.GetBlock(0, 0).IsClosed());

    clock.Advance(10);
    Record(set, 0, {-1.5f});
    EXPECT_EQ(set.GetMinBlockNum(0), 0);
    EXPECT_EQ(set.GetMaxBlockNum(0), 1);
    EXPECT_EQ(set.GetNumPoints(0), 1);  // the newest block's points, not the table's

    Bytes b0 = Copy(set, 0, 0);
    ASSERT_EQ(b0.size(), 1020u);
    EXPECT_EQ(Bytes(b0.begin(), b0.begin() + 12), Header(0, 1, 1, 0, 126));
    qvx::CByteReader r0(b0);
    // Skips the header and 125 points of eight bytes to reach the last one, stamped 126 * 10 =
    // 1260.
    r0.Skip(12 + 8 * 125);
    EXPECT_EQ(r0.GetU32(), 1260u);  // milliseconds since Start
    EXPECT_EQ(r0.GetF32(), 125.0f);

    Bytes b1 = Copy(set, 0, 1);
    qvx::CByteWriter expected;
    expected.PutBytes(Header(0, 1, 0, 1, 1).data(), 12);
    expected.PutU32(1270);
    expected.PutF32(-1.5f);
    EXPECT_EQ(b1, expected.Bytes());
}

TEST_F(ScrRecBlockSetTest, RingOfTwoOverwritesTheOldestBlock) {
    CScrRecBlockSet set(4);  // two tables of two blocks each
    set.Start();
    set.SetNumTables(2);
    set.SetupTable(0, 1);
    set.SetupTable(1, 1);
    Record(set, 0, {42.0f});
    // 253 points fill blocks 0 and 1 and put one point into block 2, which takes the place of
    // block 0 in a ring of two.
    for (int i = 0; i < 2 * 126 + 1; ++i) Record(set, 1, {float(i)});
    EXPECT_EQ(set.GetMinBlockNum(1), 1);
    EXPECT_EQ(set.GetMaxBlockNum(1), 2);
    EXPECT_EQ(set.GetBlock(1, 2).GetBlockNum(), 2);
    EXPECT_EQ(set.GetBlock(1, 1).GetBlockNum(), 1);
    EXPECT_EQ(&set.GetBlock(1, 0), &set.GetBlock(1, 2));  // block 0 was overwritten by block 2
    // The other table's ring is untouched.
    EXPECT_EQ(Copy(set, 0, 0).size(), 20u);
    EXPECT_EQ(set.GetNumPoints(0), 1);
}

TEST_F(ScrRecBlockSetTest, CopyOfThreePointsOfTwoSignals) {
    CScrRecBlockSet set(4);
    set.Start();
    set.SetNumTables(2);
    set.SetupTable(1, 2);
    for (int i = 0; i < 3; ++i) {
        clock.Advance(5);
        Record(set, 1, {float(i), float(-i)});
    }
    Bytes b = Copy(set, 1, 0);
    qvx::CByteWriter expected;
    expected.PutBytes(Header(1, 2, 0, 0, 3).data(), 12);
    for (int i = 0; i < 3; ++i) {
        expected.PutU32(5 * (i + 1));
        expected.PutF32(float(i));
        expected.PutF32(float(-i));
    }
    EXPECT_EQ(b.size(), 48u);
    EXPECT_EQ(b, expected.Bytes());
}

// A count of 200 is cut to 128. Repeating the count in force must keep the recorded data and leave
// the changed flag alone, while a different count divides the blocks anew and loses the contents.
TEST_F(ScrRecBlockSetTest, TableCountIsCappedAndARepeatChangesNothing) {
    CScrRecBlockSet set(256);
    set.Start();
    set.SetNumTables(200);
    EXPECT_EQ(set.GetNumTables(), 128);
    set.SetupTable(127, 3);
    Record(set, 127, {1, 2, 3});
    // With 128 tables of 256 blocks every table has a ring of two.
    for (int i = 0; i < 2 * 63; ++i) Record(set, 127, {1, 2, 3});  // 63 points a block
    EXPECT_EQ(set.GetMinBlockNum(127), 1);
    EXPECT_EQ(set.GetMaxBlockNum(127), 2);

    // Reads the flag and clears it, so the check after the repeated call sees just what that call
    // did.
    EXPECT_TRUE(set.TakeChanged());
    set.SetNumTables(128);
    EXPECT_FALSE(set.IsChanged());
    EXPECT_EQ(set.GetMaxBlockNum(127), 2);
    EXPECT_EQ(set.GetNumSignals(127), 3);
    EXPECT_EQ(set.GetNumPoints(127), 1);

    set.SetNumTables(64);  // a new division empties the tables and is news for the receiver
    EXPECT_TRUE(set.IsChanged());
    EXPECT_EQ(set.GetNumSignals(63), 0);
    EXPECT_EQ(set.GetNumSignals(127), 0);
}

TEST_F(ScrRecBlockSetTest, PointForATableThatDoesNotExistChangesNothingAndFreesTheLock) {
    LockedSet ls(16);
    CScrRecBlockSet& set = ls.set;
    set.Start();
    set.SetNumTables(3);
    set.SetupTable(0, 1);
    set.SetupTable(2, 2);
    Record(set, 2, {7, 8});
    // The compared range starts behind the 17 block records, 16 plus the spare, and stops 1024
    // bytes before the end, because the spare block may be written to.
    const std::vector<char> before(ls.buffer.get() + 17 * sizeof(CScrRecBlock),
                                   ls.buffer.get() + CScrRecBlockSet::GetBufferSize(16) - 1024);
    set.TakeChanged();

    Record(set, 5, {1.0f});
    Record(set, 1, {1.0f});  // exists, but was never set up
    // A value of 1 means the lock is free: both refused points must still have released it.
    EXPECT_EQ(ls.sem.GetValue(), 1);
    EXPECT_FALSE(set.IsChanged());
    const std::vector<char> after(ls.buffer.get() + 17 * sizeof(CScrRecBlock),
                                  ls.buffer.get() + CScrRecBlockSet::GetBufferSize(16) - 1024);
    EXPECT_TRUE(before == after) << "a table's block was written";
    EXPECT_EQ(set.GetNumPoints(5), 0);
    EXPECT_EQ(set.GetMaxBlockNum(5), 0);
    EXPECT_EQ(Copy(set, 5, 0).size(), 12u);  // the spare block: header only
    EXPECT_EQ(ls.sem.GetValue(), 1);
}

TEST_F(ScrRecBlockSetTest, BlocksLieInTheBufferAfterTheRecords) {
    LockedSet ls(6);
    ls.set.Start();
    ls.set.SetNumTables(2);  // three blocks each
    ls.set.SetupTable(1, 4);
    // Seven records come first, six blocks and the spare. With three blocks to a table, table 1
    // begins at the fourth area, 3 * 1024 bytes in.
    const char* areas = ls.buffer.get() + 7 * sizeof(CScrRecBlock);
    EXPECT_EQ(Bytes(areas + 3 * 1024, areas + 3 * 1024 + 12), Header(1, 4, 0, 0, 0));
    EXPECT_EQ(ls.set.GetBlock(1, 0).GetData(), areas + 3 * 1024);
    EXPECT_EQ(ls.set.GetBlock(7, 0).GetData(), areas + 6 * 1024);  // the spare comes last
}

TEST_F(ScrRecBlockSetTest, SetupIsRefusedOnceRecordingHasBegunOrWhenAPointWouldNotFit) {
    CScrRecBlockSet set(8);
    set.Start();
    set.SetNumTables(2);
    set.SetupTable(0, 253);  // a point of 1,016 bytes does not fit
    EXPECT_EQ(set.GetNumSignals(0), 0);
    // 4 * 253 = 1012 bytes is exactly the space behind the header, so this is the largest setup
    // that fits.
    set.SetupTable(0, 252);
    EXPECT_EQ(set.GetNumSignals(0), 252);
    set.SetupTable(0, 2);  // still empty: may be set up again
    EXPECT_EQ(set.GetNumSignals(0), 2);
    Record(set, 0, {1, 2});
    // A point is already stored with two signals, and another point size would make the block
    // unreadable, so the call changes nothing.
    set.SetupTable(0, 5);
    EXPECT_EQ(set.GetNumSignals(0), 2);
    EXPECT_EQ(set.GetBlock(0, 0).GetNumSignals(), 2);
    set.SetupTable(9, 1);  // no such table
    EXPECT_EQ(set.GetNumSignals(9), 0);
}

TEST_F(ScrRecBlockSetTest, DoneClosesAndStopsAndANewRecordingStartsClean) {
    CScrRecBlockSet set(8);
    set.Start();
    set.SetNumTables(2);
    set.SetupTable(0, 1);
    set.SetupTable(1, 1);
    for (int i = 0; i < 5; ++i) Record(set, 0, {1});
    // Closes the block although it holds 5 of 126 points.
    set.Done();
    EXPECT_FALSE(set.IsRecording());
    EXPECT_TRUE(set.GetBlock(0, 0).IsClosed());
    Record(set, 0, {2});  // recording is off: lost
    EXPECT_EQ(set.GetNumPoints(0), 5);
    EXPECT_EQ(set.GetMaxBlockNum(0), 0);

    // The next script: blocks still hold the last recording's bytes, yet set up as new.
    clock.Advance(100000);
    // Start drops the table division, so SetNumTables and SetupTable are needed again before
    // points are kept.
    set.Start();
    EXPECT_EQ(set.GetNumTables(), 0);
    set.SetNumTables(2);
    set.SetupTable(0, 3);
    EXPECT_EQ(set.GetNumSignals(0), 3);
    clock.Advance(7);
    Record(set, 0, {1, 2, 3});
    Bytes b = Copy(set, 0, 0);
    ASSERT_EQ(b.size(), 28u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), Header(0, 3, 0, 0, 1));
    qvx::CByteReader r(b);
    r.Skip(12);
    EXPECT_EQ(r.GetU32(), 7u);  // the clock restarted with the new recording
}

TEST_F(ScrRecBlockSetTest, StoreWithoutAPointOutIsReportedAndReleasesNothing) {
    LockedSet ls(4);
    ls.set.Start();
    ls.set.SetNumTables(1);
    int reports = 0;
    // The handler refers to a local counter, so it must be taken out again before the test
    // returns.
    QvxAssertHandler old = SetQvxAssertHandler([&](int, const char*, int) { ++reports; });
    ls.set.StoreNextPoint(0);
    SetQvxAssertHandler(std::move(old));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(ls.sem.GetValue(), 1);  // not 2: the lock still excludes
}

// The set, its buffer and its semaphore in one System V shared-memory segment, as the controller
// keeps them. The segment is marked for removal as soon as it is attached, so it goes away with
// the last detach even when a test fails or a child dies.
class SharedSet {
public:
    // The segment holds the set, then the semaphore, then the buffer, with the first two sizes
    // rounded up to a multiple of 64 so that the next part starts on such a boundary. If the
    // segment cannot be created or attached, the pointers stay null and Ok returns false.
    explicit SharedSet(uint16_t n) {
        const size_t setSize = (sizeof(CScrRecBlockSet) + 63) / 64 * 64;
        const size_t semSize = (sizeof(CSemaphore) + 63) / 64 * 64;
        const size_t size = setSize + semSize + CScrRecBlockSet::GetBufferSize(n);
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0) return;
        void* addr = shmat(id, nullptr, 0);
        shmctl(id, IPC_RMID, nullptr);
        if (addr == reinterpret_cast<void*>(-1)) return;
        m_pBase = static_cast<char*>(addr);
        // Built before the set, whose constructor is given a reference to it.
        m_pSem = new (m_pBase + setSize) CSemaphore();
        m_pSet = new (m_pBase) CScrRecBlockSet(n, *m_pSem, m_pBase + setSize + semSize);
    }
    ~SharedSet() {
        if (!m_pBase) return;
        // Objects made by placement new need their destructors called by hand, in reverse order
        // and before the memory is detached.
        m_pSet->~CScrRecBlockSet();
        m_pSem->~CSemaphore();
        shmdt(m_pBase);
    }
    bool Ok() const { return m_pSet && m_pSem->IsValid(); }
    CScrRecBlockSet& Set() { return *m_pSet; }
    CSemaphore& Sem() { return *m_pSem; }

private:
    char* m_pBase = nullptr;
    CSemaphore* m_pSem = nullptr;
    CScrRecBlockSet* m_pSet = nullptr;
};

// Returns the child's exit code, or -1 if waiting failed or the child was ended by a signal. Once
// it returns, the child is gone and its writes to the segment are complete.
int ReapRecorder(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScrRecBlockSetShared, RecorderProcessFillsWhatTheChannelProcessCopies) {
    SharedSet shared(256);
    ASSERT_TRUE(shared.Ok());
    CScrRecBlockSet& set = shared.Set();
    set.Start();
    set.SetNumTables(4);
    set.SetupTable(3, 1);
    // Clears what the setup left behind, so a set flag later comes from the child and shows that
    // the flag itself lives in shared memory.
    set.TakeChanged();
    // The child inherits the attached segment at the same address, so the pointers and references
    // inside the set hold in both processes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < 300; ++i) Record(set, 3, {float(i)});
        // _exit skips destructors and the test framework's own shutdown. A normal return would run
        // ~SharedSet in the child and destroy the semaphore the parent still uses.
        _exit(0);
    }
    ASSERT_EQ(ReapRecorder(child), 0);
    EXPECT_TRUE(set.TakeChanged());
    EXPECT_EQ(set.GetMinBlockNum(3), 0);
    EXPECT_EQ(set.GetMaxBlockNum(3), 2);
    // 300 points are two full blocks of 126 and 48 more. With 256 / 4 = 64 blocks to the table,
    // nothing has been overwritten.
    EXPECT_EQ(set.GetNumPoints(3), 300 - 2 * 126);
    Bytes b2 = Copy(set, 3, 2);
    ASSERT_EQ(b2.size(), 12u + 48 * 8);
    qvx::CByteReader r(b2);
    // Passes the header, 47 points and the last point's time stamp, and so lands on the last
    // value.
    r.Skip(12 + 47 * 8 + 4);
    EXPECT_EQ(r.GetF32(), 299.0f);
}

TEST(ScrRecBlockSetShared, RecorderDyingInsideAPointLeavesTheSetUsable) {
    SharedSet shared(16);
    ASSERT_TRUE(shared.Ok());
    CScrRecBlockSet& set = shared.Set();
    set.Start();
    set.SetNumTables(1);
    set.SetupTable(0, 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        set.GetNextPoint(0);  // takes the lock
        _exit(0);             // and dies holding it
    }
    // The semaphore may be checked only after the child has ended, as it holds the lock until
    // then.
    ASSERT_EQ(ReapRecorder(child), 0);
    ASSERT_EQ(shared.Sem().GetValue(), 1) << "the dead recorder's lock was not given back";
    // The point was handed out but not stored, so it does not count and the copy is a bare header.
    // Making the copy also shows that the lock can be taken again.
    EXPECT_EQ(Copy(set, 0, 0).size(), 12u);
}

}  // namespace
