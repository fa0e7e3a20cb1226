// A fixture that runs the simulated analyzer (sim_analyzer, front panel served headless) and the
// controller (qvx_app) as real processes under a temporary root of its own, with a sped-up
// clock and free loopback ports, and always stops and removes everything it started.
#pragma once

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace e2e {

// Where the build puts qvx_app and sim_analyzer.
inline const std::string kBinDir = QVX_E2E_BIN_DIR;

// Both programs run on the same scaled clock: one real second is this many simulated seconds.
inline constexpr int kClockScale = 20;

using Screen = std::array<std::string, 4>;

// A free loopback port of the given socket type (0 when none could be had).
int FreePort(int type);
// Whether the machine is busier than half its cores (the load average of the last minute): a run
// whose results depend on the real time its steps take then takes a slower clock.
bool MachineIsLoaded();
std::string ReadFile(const std::string& path);
// For nftw: removes one entry of a tree, deepest first.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*);

// Starts a program of the build in a process group of its own, input from /dev/null, output and
// errors appended to `logFile`, on the given clock scale; system commands are only recorded.
pid_t SpawnOnScaledClock(const std::vector<std::string>& argv, const std::string& logFile,
                         int clockScale);
// SIGTERM, then SIGKILL to the process group after `ms`; says on stderr where a hung one was.
void StopProcess(pid_t& pid, int ms);

// A System V object (segment or semaphore set) by its id.
struct SIpcObject {
    char kind;  // 'm' shared memory, 's' semaphore set
    int id;
    bool operator<(const SIpcObject& o) const { return kind != o.kind ? kind < o.kind : id < o.id; }
};

class AnalyzerRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts sim_analyzer with the scenario text (written to a file under the root) and waits
    // until its devices exist under the root.
    void StartSimulator(const std::string& scenario);
    // Starts qvx_app under the root (standard input /dev/null, commands recorded, never run).
    // Every start checks the valves, and on a loaded machine the sped-up chain can miss one
    // answer: until the operator screen ("Ready") has been seen, the screen waits below press
    // [ENTER] on "Valve failure", at most every 2 s, as the operator would.
    void StartController(const std::vector<std::string>& extraArgs = {});
    // Stops the simulator (it can be started again, on another scenario).
    void StopSimulator();

    // Waits until `condition` holds or `ms` real milliseconds have passed (polling).
    bool WaitFor(const std::function<bool()>& condition, int ms = 20000);
    // Waits until the display satisfies `condition`; every display state seen while polling is
    // kept in ScreensSeen().
    bool WaitForScreen(const std::function<bool(const Screen&)>& condition, int ms = 20000);
    Screen ReadScreen();
    const std::vector<Screen>& ScreensSeen() const { return m_seen; }
    std::string ScreenText(const Screen& s) const;
    // Everything sim_analyzer has written to standard error so far (its event log).
    std::string SimulatorLog() const;
    // Number of times the simulator's log holds `text`.
    int CountInSimulatorLog(const std::string& text) const;
    // Writes one line to the simulator's control FIFO and waits until the simulator took it.
    void Control(const std::string& line);

    // qvx_app's process family (main and its descendants) as it stands now; every member is
    // also kept for the tear-down.
    std::set<pid_t> ControllerFamily();
    // System V objects that belong to processes in `family`: segments by their creator or last
    // attacher, semaphore sets by the process of their last operation.
    std::set<SIpcObject> IpcObjectsOf(const std::set<pid_t>& family) const;
    // Whether the process runs (a zombie has ended).
    static bool ProcessRunning(pid_t pid);
    // Whether the System V object still exists.
    static bool IpcObjectExists(const SIpcObject& o);

    // Waits until qvx_app's family has at least `processes` members, has not changed between two
    // polls, and no member but main still has main's SIGTERM handler. A forked child starts with
    // a copy of main's handler, which only sets a flag that main's loop reads and the child never
    // looks at: a SIGTERM that reached the child then would be swallowed and the child would run
    // on after main has gone. main keeps the signal blocked across its forks, so it waits as
    // pending until the child puts back the default action; a test that counts the family, its
    // System V objects or what a SIGTERM ends must only start once every child is past that point.
    bool WaitUntilControllerSettled(size_t processes, int ms = 10000);
    // Sends SIGTERM to qvx_app and reaps it; returns its wait status (-1 when it had to be
    // killed after the bound).
    int TerminateController(int ms = 10000);

    // The clock scale of the programs this test starts (kClockScale unless a fixture sets another
    // before it starts them).
    int m_clockScale = kClockScale;

    const std::string& Root() const { return m_root; }
    pid_t ControllerPid() const { return m_app; }
    // The loopback ports of the controller started last (TCP link, UDP discovery).
    int TcpPort() const { return m_tcpPort; }
    int UdpPort() const { return m_udpPort; }
    std::string Path(const std::string& rel) const { return m_root + rel; }

private:
    pid_t Spawn(const std::vector<std::string>& argv, const std::string& logFile) {
        return SpawnOnScaledClock(argv, logFile, m_clockScale);
    }
    static void Stop(pid_t& pid, int ms) { StopProcess(pid, ms); }

    std::string m_root;
    int m_tcpPort = 0, m_udpPort = 0;
    pid_t m_sim = -1;
    pid_t m_app = -1;
    pid_t m_appGroup = -1;
    std::set<pid_t> m_appFamily;  // every descendant of qvx_app ever seen, for the tear-down
    std::vector<Screen> m_seen;
    bool m_retryValveCheck = false;
    std::chrono::steady_clock::time_point m_lastValveRetry{};
};

}  // namespace e2e
