// The store under crashes: a seeded history of writes, rewrites, deletes and segment appends is
// ended before each write and sync in turn, with a write torn at a page boundary, and (in a child
// process) at seeded moments by the parent; after each, the file must reopen, be consistent and
// hold every committed operation (or also the one in flight). The ends at every step are copies
// of the folder taken in one run, checked against children really killed at some of them.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "store_crash_harness.h"
#include "test_support.h"

using namespace storecrash;

namespace {

constexpr uint32_t kSeed = 11;

// The history runs once, leaving a copy of the folder at every step (SnapshotEveryStep); each
// copy must reopen with the state after its commits or after the operation in flight.
void CheckEveryStep(CCrashDir& dir, const std::string& name, const std::vector<SOp>& ops,
                    const std::vector<TState>& states, EFault fault, int64_t minimumSteps) {
    SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)));
    std::vector<SCrashSnapshot> snapshots;
    int64_t steps = 0;
    std::string problem;
    dir.Clear();
    ASSERT_TRUE(SnapshotEveryStep(dir.Path(), name, ops, fault, snapshots, steps, problem))
        << problem;
    CCrashDir after;
    for (const auto& snapshot : snapshots) {
        RestoreSnapshot(after, snapshot);
        ASSERT_EQ(CheckAfterCrash(after.File(name), states, snapshot.committed), "")
            << "ended at step " << snapshot.step;
    }
    EXPECT_GT(steps, minimumSteps) << "the history made writes and syncs to end at";
}
constexpr int kHistoryLength = 12;

class StoreCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ops = MakeHistory(kSeed, kHistoryLength);
        states = StatesOf(ops);
    }
    // Ends the history at every step where `fault` can end it and checks what each end leaves.
    void EveryStep(EFault fault, int64_t minimumSteps) {
        CheckEveryStep(dir, "c.smp", ops, states, fault, minimumSteps);
    }

    CCrashDir dir;
    rtest::CRecordingSink sink;
    std::vector<SOp> ops;
    std::vector<TState> states;
};

TEST_F(StoreCrashTest, HistoryRunsWholeAndReadsBack) {
    std::set<int> kinds;
    for (const auto& op : ops) kinds.insert(op.kind);
    for (int kind : {SOp::Write, SOp::Delete, SOp::SegmentOpen, SOp::SegmentWrite})
        EXPECT_TRUE(kinds.count(kind)) << "fixture: the history has operations of kind " << kind;
    size_t committed = 0;
    std::string problem;
    ASSERT_EQ(RunChild(dir.File("c.smp"), ops, EFault::None, 0, -1, committed, problem), 0)
        << problem;
    EXPECT_EQ(committed, ops.size());
    EXPECT_EQ(CheckAfterCrash(dir.File("c.smp"), states, ops.size()), "");
}

TEST_F(StoreCrashTest, KilledBeforeWritesAndSyncs) {
    EveryStep(EFault::KillBefore, 60);
}

TEST_F(StoreCrashTest, WriteTornAtAPageBoundary) {
    EveryStep(EFault::TearAtPage, 30);
}

// A folder's files with what differs from run to run left out: the process id and counter in a
// temporary file's name, and the times (created, modified) in a file's header.
std::map<std::string, std::vector<uint8_t>> ComparableFolder(
    const std::map<std::string, std::vector<uint8_t>>& files) {
    std::map<std::string, std::vector<uint8_t>> comparable;
    for (const auto& [stored, contents] : files) {
        std::string name = stored;
        std::vector<uint8_t> bytes = contents;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            name = name.substr(0, name.find('.', name.find(".smp") + 1)) + ".tmp";
        if (bytes.size() >= SSubsetFileHeader::kSize)
            std::fill(bytes.begin() + 16, bytes.begin() + 24, 0);
        comparable[name] = std::move(bytes);
    }
    return comparable;
}

// The copies taken in one run stand for killed processes: a child really killed (or torn) at a
// step leaves the same files, byte for byte, and has reported the same commits.
TEST_F(StoreCrashTest, AKilledChildLeavesWhatTheCopyAtItsStepHolds) {
    for (EFault fault : {EFault::KillBefore, EFault::TearAtPage}) {
        std::vector<SCrashSnapshot> snapshots;
        int64_t steps = 0;
        std::string problem;
        dir.Clear();
        ASSERT_TRUE(SnapshotEveryStep(dir.Path(), "c.smp", ops, fault, snapshots, steps, problem))
            << problem;
        // An early, a middle and a late step; for a torn write, writes that crossed a page.
        std::vector<size_t> candidates;
        for (size_t i = 0; i < snapshots.size(); ++i)
            if (fault != EFault::TearAtPage || snapshots[i].torn) candidates.push_back(i);
        ASSERT_GE(candidates.size(), 3u);
        for (size_t pick : {size_t{0}, candidates.size() / 2, candidates.size() - 1}) {
            const size_t at = candidates[pick];
            const SCrashSnapshot& copy = snapshots[at];
            SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + ", step " +
                         std::to_string(copy.step));
            dir.Clear();
            size_t committed = 0;
            ASSERT_EQ(RunChild(dir.File("c.smp"), ops, fault, copy.step, -1, committed, problem), 1)
                << problem;
            EXPECT_EQ(committed, copy.committed);
            EXPECT_TRUE(ComparableFolder(FolderBytes(dir.Path())) == ComparableFolder(copy.files))
                << "the killed child left other bytes than the copy";
        }
    }
}

TEST_F(StoreCrashTest, KilledByTheParentAtSeededMoments) {
    std::mt19937 rng(kSeed);
    for (int run = 0; run < 10; ++run) {
        dir.Clear();
        int after = static_cast<int>(rng() % ops.size());
        size_t committed = 0;
        std::string problem;
        int how = RunChild(dir.File("c.smp"), ops, EFault::None, 0, after, committed, problem);
        ASSERT_NE(how, -1) << problem;
        ASSERT_EQ(CheckAfterCrash(dir.File("c.smp"), states, committed), "")
            << "killed after " << committed << " commits";
    }
}

// Every write and sync of each operation fails in turn (a full disk, an I/O error, a short
// write): the operation reports failure and the file keeps the state before it (or, when only a
// "FREE" mark after the commit failed, the state after it); the same object then does the
// operation again without faults.
TEST_F(StoreCrashTest, EveryFailingWriteOrSyncIsReportedAndKeepsTheData) {
    const EFault faults[] = {EFault::FailNoSpace, EFault::FailIo, EFault::ShortWrite};
    for (EFault fault : faults) {
        for (size_t index = 0; index < ops.size(); ++index) {
            const SOp& op = ops[index];
            if (op.kind == SOp::SegmentClose || op.kind == SOp::Reopen) continue;
            for (int64_t step = 1; step < 60; ++step) {
                SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + ", operation " +
                             std::to_string(index) + ", step " + std::to_string(step));
                dir.Clear();
                std::string path = dir.File("f.smp");
                CFaultLayer layer;
                bool fired = false;
                {
                    CRunner runner(path);
                    for (size_t i = 0; i < index; ++i) ASSERT_TRUE(runner.Do(ops[i]));
                    sink.fileErrors.clear();
                    layer.Arm(fault, step);
                    bool ok = runner.Do(op);
                    fired = layer.Fired();
                    layer.Disarm();
                    if (!fired) {
                        ASSERT_TRUE(ok);
                        break;
                    }
                    EXPECT_FALSE(ok) << "a failing write or sync was reported as success";
                    if (op.kind == SOp::Write || op.kind == SOp::Delete) {
                        EXPECT_FALSE(sink.fileErrors.empty()) << "the failure was not shown";
                        TState found;
                        std::string problem;
                        ASSERT_TRUE(ReadState(path, found, problem)) << problem;
                        EXPECT_TRUE(found == states[index] || found == states[index + 1])
                            << "holds " << Describe(found);
                        ASSERT_TRUE(runner.Do(op)) << "the same object goes on";
                    }
                }
                TState found;
                std::string problem;
                ASSERT_TRUE(ReadState(path, found, problem)) << problem;
                if (op.kind == SOp::Write || op.kind == SOp::Delete) {
                    EXPECT_TRUE(found == states[index + 1]) << "holds " << Describe(found);
                } else {
                    EXPECT_TRUE(found == states[index] || found == states[index + 1])
                        << "holds " << Describe(found);
                }
            }
        }
    }
}

// Batches: several writes and deletes that reach the file as one.
class BatchCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ops = MakeBatchHistory(kSeed, 6);
        states = StatesOf(ops);
    }

    CCrashDir dir;
    rtest::CRecordingSink sink;
    std::vector<SOp> ops;
    std::vector<TState> states;
};

// Ended before every write and sync (or with a write torn at a page boundary), the file holds
// the state before a batch or after it, never a part of one.
TEST_F(BatchCrashTest, KilledAnywhereLeavesABatchWholeOrAbsent) {
    size_t batches = 0;
    for (const auto& op : ops) batches += op.kind == SOp::Batch && op.parts.size() > 1;
    ASSERT_GE(batches, 3u) << "fixture: the history has batches of several records";
    for (EFault fault : {EFault::KillBefore, EFault::TearAtPage})
        CheckEveryStep(dir, "b.smp", ops, states, fault, 30);
}

// A batch whose write or sync fails is reported and leaves the file as it was, byte for byte
// (or, when only a mark after the commit failed, committed); the same object then does it again
// and goes on with the history. Each pass runs the whole history on one object with the fault at
// the same step of every batch, so that every batch meets a fault at every step without the
// history before it being run again for each.
TEST_F(BatchCrashTest, FailingWriteOrSyncLeavesTheOldFileByteForByte) {
    // A full disk fails a write as an I/O error does; a short write also leaves half its bytes.
    for (auto [fault, stride] : {std::pair{EFault::FailIo, 1}, std::pair{EFault::ShortWrite, 3}}) {
        size_t batchesFaulted = 0;
        for (int64_t step = 1; step < 80; step += stride) {
            dir.Clear();
            const std::string path = dir.File("f.smp");
            CFaultLayer layer;
            CRunner runner(path);
            bool anyFired = false;
            for (size_t index = 0; index < ops.size(); ++index) {
                SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + ", operation " +
                             std::to_string(index) + ", step " + std::to_string(step));
                if (ops[index].kind != SOp::Batch) {
                    ASSERT_TRUE(runner.Do(ops[index]));
                    continue;
                }
                const std::vector<uint8_t> before = rtest::ReadAll(path);
                // The layer counts every write, sync and rename: the fault was made in this batch
                // when its count went past the armed step.
                const int64_t start = layer.Steps();
                layer.Arm(fault, step);
                bool ok = runner.Do(ops[index]);
                const bool fired = layer.Steps() >= start + step;
                layer.Disarm();
                if (!fired) {
                    ASSERT_TRUE(ok);
                    continue;
                }
                anyFired = true;
                ++batchesFaulted;
                EXPECT_FALSE(ok) << "a failing write or sync was reported as success";
                TState found;
                std::string problem;
                ASSERT_TRUE(ReadState(path, found, problem)) << problem;
                // A file the batch had to create stays, empty.
                const bool unchanged =
                    rtest::ReadAll(path) == before || (before.empty() && found == states[index]);
                EXPECT_TRUE(unchanged || found == states[index + 1])
                    << "the file changed and holds " << Describe(found);
                ASSERT_TRUE(runner.Do(ops[index])) << "the same object goes on";
                ASSERT_TRUE(ReadState(path, found, problem)) << problem;
                EXPECT_TRUE(found == states[index + 1]) << "holds " << Describe(found);
            }
            if (!anyFired) break;
        }
        EXPECT_GE(batchesFaulted, 10u) << "the batches made writes and syncs to fail";
    }
}

}  // namespace
