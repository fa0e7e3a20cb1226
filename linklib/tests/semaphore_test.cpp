#include "linklib/semaphore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "linklib/unique_fd.h"

namespace {

bool SemaphoreExists(int id) {
    semid_ds ds{};
    union {
        int val;
        semid_ds* buf;
        unsigned short* array;
    } arg{};
    arg.buf = &ds;
    return semctl(id, 0, IPC_STAT, arg) == 0;
}

// Waits for a child and returns its exit status (-1 when it did not exit normally).
int ReapChild(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when the pipe has a byte within the time given.
bool Readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1;
}

TEST(Semaphore, StartsFreeAndCountsOneHolder) {
    CSemaphore sem;
    ASSERT_TRUE(sem.IsValid());
    EXPECT_EQ(sem.GetValue(), 1);
    ASSERT_TRUE(sem.Obtain());
    EXPECT_EQ(sem.GetValue(), 0);
    ASSERT_TRUE(sem.Release());
    EXPECT_EQ(sem.GetValue(), 1);
}

TEST(Semaphore, DestroyingRemovesTheSemaphore) {
    int id = -1;
    {
        CSemaphore sem;
        ASSERT_TRUE(sem.IsValid());
        id = sem.GetId();
        EXPECT_TRUE(SemaphoreExists(id));
    }
    EXPECT_FALSE(SemaphoreExists(id));
}

TEST(Semaphore, SecondProcessWaitsUntilTheHolderReleases) {
    CSemaphore sem;
    ASSERT_TRUE(sem.IsValid());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    CUniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    ASSERT_TRUE(sem.Obtain());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        readEnd.Reset();
        const bool got = sem.Obtain();
        const char byte = got ? 'y' : 'n';
        (void)!write(writeEnd.Get(), &byte, 1);
        if (got) sem.Release();
        _exit(got ? 0 : 1);
    }
    writeEnd.Reset();
    // While the lock is held the child gets nowhere.
    EXPECT_FALSE(Readable(readEnd.Get(), 100));
    ASSERT_TRUE(sem.Release());
    ASSERT_TRUE(Readable(readEnd.Get(), 5000));
    char byte = 0;
    EXPECT_EQ(read(readEnd.Get(), &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    EXPECT_EQ(ReapChild(child), 0);
    EXPECT_EQ(sem.GetValue(), 1);
}

// The scoped lock holds the semaphore for its scope, gives it back on every way out, hands it on
// when moved, and is no lock at all without a semaphore.
TEST(SemaphoreLock, HoldsForItsScopeAndMovesOwnership) {
    CSemaphore sem;
    ASSERT_TRUE(sem.IsValid());
    {
        const CSemaphoreLock lock(sem);
        EXPECT_TRUE(lock.OwnsLock());
        EXPECT_EQ(sem.GetValue(), 0);
    }
    EXPECT_EQ(sem.GetValue(), 1);
    auto early = [&](bool leave) {
        const CSemaphoreLock lock(&sem);
        if (leave) return 1;
        return sem.GetValue();
    };
    EXPECT_EQ(early(true), 1);
    EXPECT_EQ(sem.GetValue(), 1);
    EXPECT_EQ(early(false), 0);

    CSemaphoreLock outer;
    EXPECT_FALSE(outer.OwnsLock());
    {
        CSemaphoreLock inner(sem);
        outer = std::move(inner);
    }
    EXPECT_TRUE(outer.OwnsLock());
    EXPECT_EQ(sem.GetValue(), 0);  // the moved-from lock gave nothing back
    outer.Unlock();
    EXPECT_EQ(sem.GetValue(), 1);
    outer.Unlock();  // a second Unlock is nothing
    EXPECT_EQ(sem.GetValue(), 1);

    const CSemaphoreLock none(static_cast<CSemaphore*>(nullptr));
    EXPECT_FALSE(none.OwnsLock());
}

TEST(UniqueFd, ClosesOnceAndHandsOn) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int readFd = fds[0];
    {
        CUniqueFd a(fds[0]);
        CUniqueFd b(fds[1]);
        CUniqueFd moved(std::move(a));
        EXPECT_FALSE(a.IsValid());
        EXPECT_EQ(moved.Get(), readFd);
        const int handed = b.Release();
        EXPECT_FALSE(b.IsValid());
        EXPECT_NE(fcntl(handed, F_GETFD), -1);  // released: still open, now the caller's
        const CUniqueFd taken(handed);
    }
    EXPECT_EQ(fcntl(readFd, F_GETFD), -1);  // closed by its owner
}

TEST(Semaphore, ProcessThatDiesHoldingTheLockGivesItBack) {
    CSemaphore sem;
    ASSERT_TRUE(sem.IsValid());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Takes the lock and dies without releasing it.
        _exit(sem.Obtain() ? 0 : 1);
    }
    ASSERT_EQ(ReapChild(child), 0);
    EXPECT_EQ(sem.GetValue(), 1);
}

TEST(Semaphore, ForkedCopyGoingAwayLeavesTheSemaphoreInPlace) {
    auto sem = std::make_unique<CSemaphore>();
    ASSERT_TRUE(sem->IsValid());
    const int id = sem->GetId();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sem.reset();
        _exit(0);
    }
    ASSERT_EQ(ReapChild(child), 0);
    EXPECT_TRUE(SemaphoreExists(id));
    EXPECT_TRUE(sem->Obtain());
    EXPECT_TRUE(sem->Release());
    sem.reset();
    EXPECT_FALSE(SemaphoreExists(id));
}

}  // namespace
