// qvx_app: starts the controller's process family (front panel and link, module chain, external
// reference monitor, six module processes) over shared segments and pipes made before the first
// fork, and takes everything down again when any of them ends or SIGTERM arrives.
//
// Usage: qvx_app [--root DIR] [--tcp-port N] [--udp-port N] [--listen ADDRESS]
//                [--language 2900..2904]
// The same settings come from QVX_ROOT, QVX_TCP_PORT, QVX_UDP_PORT, QVX_LISTEN_ADDRESS,
// QVX_LANGUAGE; --listen binds the link and discovery sockets to one IPv4 address (every
// interface by default, as on the board). QVX_CLOCK_SCALE
// speeds up the clock for simulation (QVX_CLOCK_LEAD lets a simulator hold it back while the
// simulator is held up), QVX_COMMANDS=run|record chooses how system commands go.
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "controller/am_control.h"
#include "controller/analysis_info.h"
#include "controller/bootctrl.h"
#include "controller/debug.h"
#include "controller/extreference.h"
#include "controller/io_serial.h"
#include "controller/named_values.h"
#include "controller/scr6573m.h"
#include "controller/setup_options.h"
#include "controller/tasks.h"
#include "controller/timer.h"
#include "platform/board/clock.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"
#include "platform/board/ports.h"

namespace {

volatile sig_atomic_t g_fIPCInitDoneFlag = 0;
volatile sig_atomic_t g_fTerminate = 0;

void IPCInitDoneHandler(int) {
    g_fIPCInitDoneFlag = 1;
}
void TerminateHandler(int) {
    g_fTerminate = 1;
}
void ChildHandler(int) {}

// How long main waits for its children to end on SIGTERM before it kills them.
constexpr long kChildStopSeconds = 3;

struct SSlot {
    int keyPipe[2] = {-1, -1};
    int commandPipe[2] = {-1, -1};
    int sharedId = -1;
    int statusId = -1;
    STaskUIShared* shared = nullptr;
    SAMStatus* status = nullptr;
};

// Creates and attaches a segment and marks it for removal at once: it then lives exactly as long
// as a process is attached, so no segment outlives the controller, however it ends.
void* MakeSegment(size_t size, int& id) {
    id = shmget(IPC_PRIVATE, size, IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0) return nullptr;
    void* at = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (reinterpret_cast<std::intptr_t>(at) == -1) return nullptr;
    return at;
}

// Waits for the children that were sent SIGTERM; any still running after a bound (real time:
// they end on the signal at once unless something is badly wrong) is killed, so the shut-down
// never waits for ever on a child.
void ReapChildren(pid_t* children, int count) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        bool running = false;
        for (int i = 0; i < count; ++i) {
            if (children[i] <= 0) continue;
            pid_t r = waitpid(children[i], nullptr, WNOHANG);
            if (r == children[i] || (r < 0 && errno == ECHILD)) {
                children[i] = 0;
            } else {
                running = true;
            }
        }
        if (!running) return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= kChildStopSeconds) break;
        timespec step{0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    for (int i = 0; i < count; ++i) {
        if (children[i] <= 0) continue;
        std::fprintf(stderr, "qvx_app: process %d did not end on SIGTERM and was killed\n",
                     static_cast<int>(children[i]));
        kill(children[i], SIGKILL);
        while (waitpid(children[i], nullptr, 0) < 0 && errno == EINTR) {
        }
        children[i] = 0;
    }
}

// The semaphore sets of a controller outlive it when it is killed outright (SIGKILL runs no
// clean-up, and unlike the segments they cannot be marked for removal while in use). main keeps a
// pid file under its root naming itself and the sets it made; the next start under the same root
// removes the sets of a controller that is gone, and only those: each must still be the set that
// was recorded (same creator and creation time), so a set another program got since is left alone.
constexpr const char* kPathPidFile = "/var/run/qvx_app.pid";

struct SRecordedSet {
    int id = -1;
    long ctime = 0;
};

// Whether `pid` is a running qvx_app (a pid can be reused by any program).
bool IsRunningController(pid_t pid) {
    if (pid <= 0 || (kill(pid, 0) != 0 && errno == ESRCH)) return false;
    std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline");
    std::string argv0;
    std::getline(cmd, argv0, '\0');
    size_t slash = argv0.rfind('/');
    return (slash == std::string::npos ? argv0 : argv0.substr(slash + 1)) == "qvx_app";
}

void RemoveSetsOfDeadController() {
    std::ifstream in(qvx::board::BoardPath(kPathPidFile));
    if (!in) return;
    long pid = 0;
    long uid = -1;
    if (!(in >> pid >> uid)) return;
    if (pid == getpid() || IsRunningController(static_cast<pid_t>(pid))) return;
    if (uid != static_cast<long>(getuid())) return;
    SRecordedSet set;
    while (in >> set.id >> set.ctime) {
        semid_ds ds{};
        if (semctl(set.id, 0, IPC_STAT, &ds) != 0) continue;  // gone already
        if (ds.sem_perm.cuid != getuid() || static_cast<long>(ds.sem_ctime) != set.ctime) continue;
        if (semctl(set.id, 0, IPC_RMID) == 0) {
            std::fprintf(stderr, "qvx_app: removed semaphore set %d left by process %ld\n", set.id,
                         pid);
        }
    }
}

void WritePidFile(const std::vector<int>& sets) {
    std::ostringstream out;
    out << getpid() << "\n" << getuid() << "\n";
    for (int id : sets) {
        semid_ds ds{};
        if (id >= 0 && semctl(id, 0, IPC_STAT, &ds) == 0)
            out << id << " " << static_cast<long>(ds.sem_ctime) << "\n";
    }
    qvx::board::MakeParentDirs(kPathPidFile);
    std::string path = qvx::board::BoardPath(kPathPidFile);
    std::string temp = path + ".new";
    {
        std::ofstream f(temp, std::ios::trunc);
        f << out.str();
        if (!f.flush()) return;
    }
    std::rename(temp.c_str(), path.c_str());
}

bool ParseArgs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "qvx_app: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--root") {
            const char* v = value("--root");
            if (!v) return false;
            qvx::board::SetRoot(v);
        } else if (a == "--tcp-port" || a == "--udp-port") {
            const char* v = value(a.c_str());
            uint16_t port = 0;
            if (!v || !qvx::board::ParsePort(v, &port)) {
                std::fprintf(stderr, "qvx_app: %s needs a port number from 1 to 65535\n",
                             a.c_str());
                return false;
            }
            if (a == "--tcp-port") {
                qvx::board::SetLinkTcpPort(port);
            } else {
                qvx::board::SetDiscoveryUdpPort(port);
            }
        } else if (a == "--listen") {
            const char* v = value("--listen");
            if (!v || !qvx::board::SetListenAddress(v)) {
                std::fprintf(stderr, "qvx_app: --listen needs an IPv4 address such as 127.0.0.1\n");
                return false;
            }
        } else if (a == "--language") {
            const char* v = value("--language");
            int lang = v ? std::atoi(v) : 0;
            if (lang < NNamedValues::kEnglish || lang > NNamedValues::kItalian) {
                std::fprintf(stderr, "qvx_app: --language takes 2900 to 2904\n");
                return false;
            }
            NNamedValues::SetDefaultLanguage(lang);
        } else {
            std::fprintf(stderr,
                         "usage: qvx_app [--root DIR] [--tcp-port N] [--udp-port N] "
                         "[--listen ADDRESS] [--language 2900..2904]\n");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qvx::board::InitRootFromEnvironment();
    qvx::board::InitPortsFromEnvironment();
    qvx::board::InitClockFromEnvironment();
    if (const char* lang = std::getenv("QVX_LANGUAGE")) {
        int l = std::atoi(lang);
        if (l >= NNamedValues::kEnglish && l <= NNamedValues::kItalian) {
            NNamedValues::SetDefaultLanguage(l);
        }
    }
    if (!ParseArgs(argc, argv)) return 2;
    // The global options were made before the start-up language was known.
    SSystemOptions::s_sGlobals.cLanguage.SetValue(NNamedValues::DefaultLanguage());
    {
        // Before the first fork: every process of the family follows the simulator's clock.
        std::string error;
        if (!qvx::board::FollowClockFromEnvironment(error)) {
            std::fprintf(stderr, "qvx_app: %s\n", error.c_str());
            return 2;
        }
    }
    qvx::board::InitCommandsFromEnvironment();
    static CBoardClock clock;
    CTimeTimer::SetClock(&clock);
    CDebugHandler::InstallAsAssertHandler();
    setvbuf(stdout, nullptr, _IOLBF, 0);

    struct sigaction sa {};
    sa.sa_handler = IPCInitDoneHandler;
    sigaction(SIGUSR1, &sa, nullptr);
    sa.sa_handler = TerminateHandler;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = ChildHandler;
    sigaction(SIGCHLD, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // TaskUI switches a terminal on standard input to raw input; give it back as it was.
    termios savedTerminal{};
    bool haveTerminal = tcgetattr(0, &savedTerminal) == 0;

    RemoveSetsOfDeadController();
    CScrScript6573::Init();
    CBootControl::SetAppVersion("6573 V5.03 Nov  8 2019");
    CIOSerial::OpenDevices();

    SSlot slots[kModuleSlots];
    STaskControlData control[kModuleSlots];
    STaskUIData ui[kModuleSlots];
    STaskChainModule chain[kModuleSlots];
    bool ok = true;
    for (int i = 0; i < kModuleSlots; ++i) {
        SSlot& s = slots[i];
        if (pipe(s.keyPipe) != 0) {
            std::printf("Pipe Failed on screen(%d): %d\n", i, errno);
        } else {
            // Room for the largest script with its command, so that the link process can hand
            // one over whole without waiting on the module (it stays refused where the system
            // allows no pipe this large).
            fcntl(s.keyPipe[1], F_SETPIPE_SZ, 1 << 20);
        }
        if (!CreateCommandPipe(s.commandPipe)) {
            std::printf("Pipe Failed on module(%d): %d\n", i, errno);
        }
        void* block = MakeSegment(sizeof(STaskUIShared), s.sharedId);
        void* status = MakeSegment(sizeof(SAMStatus), s.statusId);
        if (block == nullptr || status == nullptr) {
            std::fprintf(stderr, "qvx_app: cannot create the shared memory of slot %d: %s\n", i,
                         std::strerror(errno));
            ok = false;
            break;
        }
        s.shared = new (block) STaskUIShared();
        s.status = new (status) SAMStatus();
        s.status->d.ulPresence = ePresenceUnknown;
        s.status->d.bOperationQueued = 0;
        // The segment starts locked: the chain process fills it and opens it.
        s.status->cSemaphore.Obtain();
        control[i] = {i, s.keyPipe[0], s.commandPipe[1], s.shared, s.status};
        ui[i] = {s.shared, s.keyPipe[1], s.status};
        chain[i] = {s.commandPipe[0], s.status};
    }

    if (ok) {
        std::vector<int> sets;
        for (const SSlot& s : slots) {
            sets.push_back(s.shared->cModuleSemaphore.GetId());
            sets.push_back(s.status->cSemaphore.GetId());
            sets.push_back(s.shared->cScript.Semaphore().GetId());
        }
        WritePidFile(sets);
    }

    pid_t children[3 + kModuleSlots];
    for (pid_t& c : children) c = 0;
    CExternalReference* reference = nullptr;

    if (ok) {
        pid_t self = getpid();
        g_iMainPid = self;
        // The shut-down signals stay blocked while main forks: a child starts with main's
        // handlers, and a SIGTERM from main that reached it then would only set the child's copy
        // of the flag. Blocked, it stays pending until the child has reset its handlers
        // (ResetChildSignals unblocks them) and then ends it; main takes its own when it unblocks.
        sigset_t terminate, unblocked;
        sigemptyset(&terminate);
        sigaddset(&terminate, SIGTERM);
        sigaddset(&terminate, SIGINT);
        sigaddset(&terminate, SIGHUP);
        sigprocmask(SIG_BLOCK, &terminate, &unblocked);
        children[0] = fork();
        if (children[0] == 0) TaskUI(ui, kModuleSlots);
        children[1] = fork();
        if (children[1] == 0) TaskChain(chain, control[0], kModuleSlots, self, children[0]);

        // Wait for the modules to be ready; a child that ends, or SIGTERM, ends the wait too.
        bool ended = false;
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR1);
        sigaddset(&block, SIGCHLD);
        sigprocmask(SIG_BLOCK, &block, nullptr);
        while (!g_fIPCInitDoneFlag && !g_fTerminate) {
            if (waitpid(-1, nullptr, WNOHANG) > 0) {
                ended = true;
                break;
            }
            sigsuspend(&unblocked);
        }

        if (g_fIPCInitDoneFlag && !g_fTerminate && !ended) {
            reference = new CExternalReference(true);
            children[2] = reference->MonitorPid();
            for (int i = 0; i < kModuleSlots; ++i) {
                pid_t pid = fork();
                if (pid == 0) TaskControl(control[i], *reference, children[0]);
                children[3 + i] = pid;
            }
            // Until a child ends or a shut-down signal comes; the signals are only taken inside
            // sigsuspend, so none can slip in between the check and the wait.
            while (!g_fTerminate) {
                pid_t pid = waitpid(-1, nullptr, WNOHANG);
                if (pid > 0 || (pid < 0 && errno == ECHILD)) break;
                sigsuspend(&unblocked);
            }
        }
        sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        for (pid_t c : children) {
            if (c > 0) kill(c, SIGTERM);
        }
        ReapChildren(children, 3 + kModuleSlots);
    }

    for (int i = 0; i < kModuleSlots; ++i) {
        SSlot& s = slots[i];
        if (s.shared) {
            s.shared->~STaskUIShared();
            shmdt(s.shared);
        }
        if (s.status) {
            s.status->~SAMStatus();
            shmdt(s.status);
        }
    }
    delete reference;
    if (ok) std::remove(qvx::board::BoardPath(kPathPidFile).c_str());
    CIOSerial::CloseDevices();
    if (haveTerminal) tcsetattr(0, TCSANOW, &savedTerminal);
    return ok ? 0 : 1;
}
