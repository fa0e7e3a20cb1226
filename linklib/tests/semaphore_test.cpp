#include "linklib/semaphore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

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
int Reap(pid_t pid) {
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
    ASSERT_TRUE(sem.Obtain());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        const bool got = sem.Obtain();
        const char byte = got ? 'y' : 'n';
        (void)!write(fds[1], &byte, 1);
        if (got) sem.Release();
        _exit(got ? 0 : 1);
    }
    close(fds[1]);
    // While the lock is held the child gets nowhere.
    EXPECT_FALSE(Readable(fds[0], 100));
    ASSERT_TRUE(sem.Release());
    ASSERT_TRUE(Readable(fds[0], 5000));
    char byte = 0;
    EXPECT_EQ(read(fds[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    close(fds[0]);
    EXPECT_EQ(Reap(child), 0);
    EXPECT_EQ(sem.GetValue(), 1);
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
    ASSERT_EQ(Reap(child), 0);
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
    ASSERT_EQ(Reap(child), 0);
    EXPECT_TRUE(SemaphoreExists(id));
    EXPECT_TRUE(sem->Obtain());
    EXPECT_TRUE(sem->Release());
    sem.reset();
    EXPECT_FALSE(SemaphoreExists(id));
}

}  // namespace
