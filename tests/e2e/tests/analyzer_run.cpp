#include "analyzer_run.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/board/paths.h"
#include "platform/board/unique_fd.h"

extern char** environ;

namespace e2e {
namespace {

// The simulator's control FIFO under the root (faults, keypad characters), one line a command.
const char* const kPathSimControl = "/var/sim/control";

bool Alive(pid_t pid) {
    // A zombie still answers kill(0); it has ended all the same.
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(st, line)) return false;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

void ChildrenOf(pid_t pid, std::set<pid_t>& out) {
    std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(taskDir.c_str());
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(taskDir + "/" + e->d_name + "/children");
        pid_t c;
        while (in >> c) {
            if (out.insert(c).second) ChildrenOf(c, out);
        }
    }
    closedir(d);
}

// Whether the process has a handler of its own for SIGTERM (from /proc/PID/status, SigCgt).
bool CatchesSigterm(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
        return (mask & (1ull << (SIGTERM - 1))) != 0;
    }
    return false;
}

}  // namespace

bool MachineIsLoaded() {
    double load = 0.0;
    std::ifstream("/proc/loadavg") >> load;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return 2 * load > cores;
}

// A port on 127.0.0.1 that is free now (the kernel's choice for port 0).
int FreePort(int type) {
    qvx::board::CUniqueFd fd(socket(AF_INET, type, 0));
    if (!fd) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    return port;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

void AnalyzerRun::SetUp() {
    char dir[] = "/tmp/qvx_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr) << std::strerror(errno);
    m_root = dir;
}

void AnalyzerRun::TearDown() {
    const auto start = std::chrono::steady_clock::now();
    // The controller first (it holds the simulator's devices open), then the simulator.
    if (m_app > 0) {
        // Give a controller that is still starting its processes a moment to finish (see
        // WaitUntilControllerSettled); it is stopped in any case.
        WaitUntilControllerSettled(1, 2000);
        ControllerFamily();
        Stop(m_app, 5000);
    }
    if (m_appGroup > 0) {
        // Whatever of its family outlived it (it runs in a process group of its own).
        bool left = false;
        for (pid_t p : m_appFamily) left |= Alive(p);
        if (left) kill(-m_appGroup, SIGKILL);
        // System V objects a killed or faulty controller left behind.
        for (const SIpcObject& o : IpcObjectsOf(m_appFamily)) {
            if (o.kind == 'm')
                shmctl(o.id, IPC_RMID, nullptr);
            else
                semctl(o.id, 0, IPC_RMID);
        }
    }
    Stop(m_sim, 5000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    if (ms > 1000) std::fprintf(stderr, "e2e: stopping took %lld ms\n", static_cast<long long>(ms));
    // The root of a failed test stays for its logs.
    if (HasFailure() && !m_root.empty())
        std::fprintf(stderr, "(kept %s)\n", m_root.c_str());
    else if (!m_root.empty() && m_root.rfind("/tmp/qvx_e2e_", 0) == 0)
        nftw(m_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

pid_t SpawnOnScaledClock(const std::vector<std::string>& argv, const std::string& logFile,
                         int clockScale) {
    // The environment as it is, without the board settings of whoever runs the tests; the clock
    // scale is this run's, and system commands (setting the clock) are only ever recorded.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "QVX_", 4) != 0) env.emplace_back(*e);
    }
    env.push_back("QVX_CLOCK_SCALE=" + std::to_string(clockScale));
    env.push_back("QVX_COMMANDS=record");
    // Simulator and controller of one root share a clock lead: the controller's waits stretch
    // while a busy machine holds the simulator up, instead of timing out.
    for (size_t i = 0; i + 1 < argv.size(); ++i)
        if (argv[i] == "--root") env.push_back("QVX_CLOCK_LEAD=" + argv[i + 1] + "/clock.lead");
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Close-on-exec: the program gets the copies on 0, 1 and 2 and no stray descriptors.
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);  // no race with the child's own call
    return pid;
}

void StopProcess(pid_t& pid, int ms) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            // Where it (and what it started) hung, for the report.
            std::set<pid_t> family{pid};
            ChildrenOf(pid, family);
            for (pid_t p : family) {
                std::string base = "/proc/" + std::to_string(p);
                std::string stat = ReadFile(base + "/stat");
                std::string wchan = ReadFile(base + "/wchan");
                std::string cmd = ReadFile(base + "/cmdline");
                for (char& ch : cmd)
                    if (ch == '\0') ch = ' ';
                std::fprintf(stderr, "e2e: %s did not end within %d ms of SIGTERM: %s| wchan %s\n",
                             cmd.c_str(), ms,
                             stat.substr(0, stat.find(' ', stat.find(')') + 3)).c_str(),
                             wchan.c_str());
            }
            kill(-pid, SIGKILL);  // and whatever it started in its group
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

void AnalyzerRun::StartSimulator(const std::string& scenario) {
    ASSERT_EQ(m_sim, -1);
    std::string scenarioFile = m_root + "/scenario.txt";
    std::ofstream(scenarioFile) << scenario;
    m_sim =
        Spawn({kBinDir + "/sim_analyzer", "--root", m_root, "--scenario", scenarioFile,
               "--clock-scale", std::to_string(m_clockScale), "--panel", m_root + "/screen.txt"},
              m_root + "/sim.log");
    ASSERT_GT(m_sim, 0);
    bool ready = WaitFor([&] {
        return access(Path(qvx::board::kPathChainSerial).c_str(), F_OK) == 0 &&
               access(Path(qvx::board::kPathDisplay).c_str(), F_OK) == 0 &&
               access(Path(qvx::board::kPathKeypadMarker).c_str(), F_OK) == 0 &&
               access(Path(kPathSimControl).c_str(), F_OK) == 0;
    });
    ASSERT_TRUE(ready) << "the simulator did not make its devices:\n" << SimulatorLog();
}

void AnalyzerRun::StartController(const std::vector<std::string>& extraArgs) {
    ASSERT_EQ(m_app, -1);
    m_tcpPort = FreePort(SOCK_STREAM);
    m_udpPort = FreePort(SOCK_DGRAM);
    std::vector<std::string> argv = {kBinDir + "/qvx_app",
                                     "--root",
                                     m_root,
                                     "--tcp-port",
                                     std::to_string(m_tcpPort),
                                     "--udp-port",
                                     std::to_string(m_udpPort)};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    m_app = Spawn(argv, m_root + "/app.log");
    ASSERT_GT(m_app, 0);
    m_appGroup = m_app;
    m_appFamily.insert(m_app);
    m_retryValveCheck = true;
    m_lastValveRetry = std::chrono::steady_clock::now() - std::chrono::seconds(10);
}

void AnalyzerRun::StopSimulator() {
    Stop(m_sim, 5000);
}

namespace {
// The start-up valve check's message in each of the controller's languages.
bool ShowsValveFailure(const std::string& line) {
    for (const char* text :
         {"Valve failure", "Ventilfehler", "Défaut de vanne", "Fallo de válvula", "Guasto valvola"})
        if (line.rfind(text, 0) == 0) return true;
    return false;
}
}  // namespace

bool AnalyzerRun::WaitFor(const std::function<bool()>& condition, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // Kept up to date for the tear-down: a controller that dies leaves its family unlisted.
        ControllerFamily();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

Screen AnalyzerRun::ReadScreen() {
    Screen s;
    std::ifstream in(m_root + "/screen.txt");
    for (auto& row : s) std::getline(in, row);
    if (m_seen.empty() || m_seen.back() != s) m_seen.push_back(s);
    return s;
}

bool AnalyzerRun::WaitForScreen(const std::function<bool(const Screen&)>& condition, int ms) {
    return WaitFor(
        [&] {
            Screen s = ReadScreen();
            if (m_retryValveCheck) {
                if (s[1].rfind("Ready", 0) == 0) {
                    m_retryValveCheck = false;
                } else if (ShowsValveFailure(s[2]) &&
                           std::chrono::steady_clock::now() - m_lastValveRetry >
                               std::chrono::seconds(2)) {
                    m_lastValveRetry = std::chrono::steady_clock::now();
                    Control("key E");
                }
            }
            return condition(s);
        },
        ms);
}

std::string AnalyzerRun::ScreenText(const Screen& s) const {
    std::string out;
    for (const auto& row : s) out += "|" + row + "|\n";
    return out;
}

std::string AnalyzerRun::SimulatorLog() const {
    return ReadFile(m_root + "/sim.log");
}

int AnalyzerRun::CountInSimulatorLog(const std::string& text) const {
    std::string log = SimulatorLog();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

void AnalyzerRun::Control(const std::string& line) {
    const std::string taken = "control: " + line + "\n";
    int before = CountInSimulatorLog(taken);
    qvx::board::CUniqueFd fd(open(Path(kPathSimControl).c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_TRUE(fd) << std::strerror(errno);
    std::string text = line + "\n";
    ssize_t n = write(fd.get(), text.data(), text.size());
    fd.reset();
    ASSERT_EQ(n, static_cast<ssize_t>(text.size()));
    ASSERT_TRUE(WaitFor([&] { return CountInSimulatorLog(taken) > before; }, 5000))
        << "the simulator did not take \"" << line << "\":\n"
        << SimulatorLog();
}

std::set<pid_t> AnalyzerRun::ControllerFamily() {
    std::set<pid_t> family;
    if (m_app <= 0) return family;
    family.insert(m_app);
    ChildrenOf(m_app, family);
    m_appFamily.insert(family.begin(), family.end());
    return family;
}

std::set<SIpcObject> AnalyzerRun::IpcObjectsOf(const std::set<pid_t>& family) const {
    std::set<SIpcObject> out;
    {
        // key shmid perms size cpid lpid ...
        std::ifstream in("/proc/sysvipc/shm");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream ss(line);
            long key, id, perms, size, cpid, lpid;
            if (!(ss >> key >> id >> perms >> size >> cpid >> lpid)) continue;
            if (family.count(static_cast<pid_t>(cpid)) || family.count(static_cast<pid_t>(lpid)))
                out.insert({'m', static_cast<int>(id)});
        }
    }
    {
        // key semid perms nsems ...; the set has no creator pid, but each semaphore keeps the
        // pid of its last operation (setting its value counts).
        std::ifstream in("/proc/sysvipc/sem");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream ss(line);
            long key, id, perms, nsems;
            if (!(ss >> key >> id >> perms >> nsems)) continue;
            for (long i = 0; i < nsems; ++i) {
                int pid = semctl(static_cast<int>(id), static_cast<int>(i), GETPID);
                if (pid > 0 && family.count(pid)) {
                    out.insert({'s', static_cast<int>(id)});
                    break;
                }
            }
        }
    }
    return out;
}

bool AnalyzerRun::ProcessRunning(pid_t pid) {
    return Alive(pid);
}

bool AnalyzerRun::IpcObjectExists(const SIpcObject& o) {
    if (o.kind == 'm') {
        shmid_ds ds{};
        return shmctl(o.id, IPC_STAT, &ds) == 0;
    }
    semid_ds ds{};
    return semctl(o.id, 0, IPC_STAT, &ds) == 0;
}

bool AnalyzerRun::WaitUntilControllerSettled(size_t processes, int ms) {
    std::set<pid_t> last;
    return WaitFor(
        [&] {
            std::set<pid_t> family = ControllerFamily();
            bool settled = family.size() >= processes && family == last;
            for (pid_t p : family) settled &= p == m_app || !CatchesSigterm(p);
            last = family;
            return settled;
        },
        ms);
}

int AnalyzerRun::TerminateController(int ms) {
    if (m_app <= 0) return -1;
    ControllerFamily();
    kill(m_app, SIGTERM);
    int status = 0;
    bool ended = WaitFor([&] { return waitpid(m_app, &status, WNOHANG) == m_app; }, ms);
    if (!ended) return -1;  // the tear-down kills it
    m_app = -1;
    return status;
}

}  // namespace e2e
