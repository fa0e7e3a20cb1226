/*
 * Publishes the semaphore's id only once its count is set; the other methods test that id first,
 * so after a failed set-up they make no system call.
 */
#include "linklib/semaphore.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The caller must define this union for semctl's fourth argument.
union SemArg {
    int val;
    semid_ds* buf;
    unsigned short* array;
};

bool Op(int id, short delta) {
    sembuf op{};
    op.sem_num = 0;
    op.sem_op = delta;
    op.sem_flg = SEM_UNDO;
    for (;;) {
        if (semop(id, &op, 1) == 0) return true;
        // An interrupted semop has changed nothing, so it can simply be repeated; other errors end
        // the wait.
        if (errno != EINTR) return false;
    }
}

}  // namespace

CSemaphore::CSemaphore() {
    const int id = semget(IPC_PRIVATE, 1, IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0) return;
    SemArg arg{};
    arg.val = 1;
    if (semctl(id, 0, SETVAL, arg) < 0) {
        // System V semaphores outlive their process, so one without its starting count is removed
        // here.
        semctl(id, 0, IPC_RMID);
        return;
    }
    m_iId = id;
    m_pidCreator = getpid();
}

CSemaphore::~CSemaphore() {
    if (m_iId >= 0 && getpid() == m_pidCreator) semctl(m_iId, 0, IPC_RMID);
    m_iId = -1;
}

bool CSemaphore::Obtain() {
    return m_iId >= 0 && Op(m_iId, -1);
}

bool CSemaphore::Release() {
    return m_iId >= 0 && Op(m_iId, 1);
}

int CSemaphore::GetValue() const {
    return m_iId >= 0 ? semctl(m_iId, 0, GETVAL) : -1;
}
