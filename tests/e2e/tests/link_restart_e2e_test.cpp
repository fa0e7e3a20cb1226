// A controller killed outright leaves its semaphore sets; the next start under the same root
// removes them, and nothing that belongs to another program.
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "analyzer_run.h"

namespace e2e {
namespace {

class LinkRestart : public AnalyzerRun {};

TEST_F(LinkRestart, SetsOfAKilledControllerGoAtTheNextStartAndOnlyThose) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator(""));
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitUntilControllerSettled(9));
    std::set<SIpcObject> sets;
    for (const SIpcObject& o : IpcObjectsOf(ControllerFamily()))
        if (o.kind == 's') sets.insert(o);
    ASSERT_FALSE(sets.empty());

    // Another program's set, recorded in the pid file as if its id had been reused since.
    int foreign = semget(IPC_PRIVATE, 1, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(foreign, 0);
    {
        std::ofstream pidFile(Path("/var/run/qvx_app.pid"), std::ios::app);
        pidFile << foreign << " 12345\n";
    }

    pid_t app = ControllerPid();
    std::set<pid_t> family = ControllerFamily();
    ASSERT_EQ(kill(app, SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] {
        for (pid_t p : family)
            if (p != app && ProcessRunning(p)) return false;
        return true;
    }));
    for (const SIpcObject& o : sets) EXPECT_TRUE(IpcObjectExists(o)) << "set " << o.id;
    TerminateController();  // reaps the killed main

    ASSERT_NO_FATAL_FAILURE(StartController());
    EXPECT_TRUE(WaitFor([&] {
        for (const SIpcObject& o : sets)
            if (IpcObjectExists(o)) return false;
        return true;
    }));
    EXPECT_TRUE(IpcObjectExists({'s', foreign})) << "another program's set was removed";
    semctl(foreign, 0, IPC_RMID);
    EXPECT_TRUE(WaitUntilControllerSettled(9));
}

}  // namespace
}  // namespace e2e
