// Whole analyses with real processes: qvx_app against sim_analyzer on a fast scaled clock, started
// from the front panel. The points the controller collects must be the simulated sample's
// isotherm; faults switched on in the simulator must end the run with its data kept.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyzer_run.h"
#include "controller_data_file.h"
#include "platform/board/unique_fd.h"
#include "qvx_source_dir.h"

extern char** environ;

namespace {

using e2e::FreePort;
using e2e::ReadFile;
using e2e::RemoveEntry;

// Fast enough that a ten-point analysis (about half an hour of instrument time)
// takes well under a minute; the chain's serial exchanges still run in real time.
constexpr int kAnalysisClockScale = 150;
// The fault runs stop early; a slower clock keeps their short valve windows wide.
constexpr int kFaultClockScale = 80;
// The leak during the run repeats its first desorption point twenty times.
constexpr int kLeakClockScale = 120;
// Saturation detects the end of a rise, the run most sensitive to stale readings.
constexpr int kSaturationClockScale = 40;

// The module's readings reach the controller through the chain's serial exchanges, which run in
// real time: each refresh spans (real time of one exchange cycle) x (clock scale) instrument
// seconds. On a machine busier than its cores, a cycle stretches, several equilibration samples
// in a row read the same stale value, look perfectly steady, and a desorption point is taken
// before its pressure has settled. Under such load the isotherm run takes the fault runs' slower
// clock, so the readings keep their instrument-time spacing and the bands stay as strict. A test
// run that keeps every core busy (CTest with one job per core) counts as loaded from half the
// cores on: just under a full load, the fast clock was seen to read a free space of zero and end
// the run without a point.
int IsothermClockScale() {
    return e2e::MachineIsLoaded() ? kFaultClockScale : kAnalysisClockScale;
}

using Screen = std::array<std::string, 4>;

struct SPoint {
    bool desorption;
    double p, q, po;
};

// The simulated sample: a BET film with a limited number of layers (the simulator's default 15)
// that grows no thicker than the Harkins-Jura thickness of nitrogen (it reaches that near p/p°
// 0.35). A monolayer of 1 m2 holds 1 / 4.3532 cm3 STP, 0.3553 nm of liquid nitrogen.
double BetUptakeCm3PerG(double areaM2PerG, double c, double x) {
    const double vm = areaM2PerG / 4.3532, n = 15.0;
    double xn = std::pow(x, n);
    const double layers = c * x * (1.0 - (n + 1.0) * xn + n * xn * x) /
                          ((1.0 - x) * (1.0 + (c - 1.0) * x - c * xn * x));
    const double harkinsJuraNm = 0.1 * std::sqrt(13.99 / (0.034 - std::log10(x)));
    return vm * std::min(layers, harkinsJuraNm / 0.3553);
}

class AnalysisRun : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/qvx_e2e_an_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_root = dir;
    }
    void TearDown() override {
        Stop(m_app);
        Stop(m_sim);
        if (m_root.rfind("/tmp/qvx_e2e_an_", 0) == 0)
            nftw(m_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    pid_t Spawn(const std::vector<std::string>& argv, const std::string& log) {
        return e2e::SpawnOnScaledClock(argv, log, m_scale);
    }
    static void Stop(pid_t& pid) { e2e::StopProcess(pid, 5000); }

    void Start(const std::string& scenario) {
        std::ofstream(m_root + "/scenario.txt") << scenario;
        ASSERT_NO_FATAL_FAILURE(Launch());
    }

    // The simulator on the scenario written, then the controller.
    void Launch() {
        m_sim = Spawn({e2e::kBinDir + "/sim_analyzer", "--root", m_root, "--scenario",
                       m_root + "/scenario.txt", "--clock-scale", std::to_string(m_scale),
                       "--panel", m_root + "/screen.txt"},
                      m_root + "/sim.log");
        ASSERT_TRUE(WaitFor(
            [&] { return access((m_root + "/var/sim/control").c_str(), F_OK) == 0; }, 10000));
        ASSERT_NO_FATAL_FAILURE(StartController());
    }

    std::string SetupFile() const { return m_root + "/var/opt/lib/6573/setup/M1"; }

    // Starts on the scenario with other analysis conditions in setup group 0 (the group an
    // analysis selects first): a first controller writes its setup file as soon as it starts and
    // is stopped there, without waiting for its module; the conditions replace group 0's in that
    // file, and the simulator and the controller start afresh on it (new panel devices: nothing of
    // the first run reads the keys).
    void StartWithConditions(const std::string& scenario, const std::string& conditions) {
        std::ofstream(m_root + "/scenario.txt") << scenario;
        m_sim = Spawn({e2e::kBinDir + "/sim_analyzer", "--root", m_root, "--scenario",
                       m_root + "/scenario.txt", "--clock-scale", std::to_string(m_scale),
                       "--panel", m_root + "/screen.txt"},
                      m_root + "/sim.log");
        ASSERT_TRUE(WaitFor(
            [&] { return access((m_root + "/var/sim/control").c_str(), F_OK) == 0; }, 10000));
        SpawnController();
        ASSERT_TRUE(WaitFor(
            [&] { return ReadFile(SetupFile()).find("Common Settings") != std::string::npos; },
            10000));
        Stop(m_app);
        Stop(m_sim);
        std::string text = ReadFile(SetupFile());
        const std::string heading = "# Analysis Conditions\n";
        size_t from = text.find(heading, text.find("# == Setup Group 0 =="));
        ASSERT_NE(from, std::string::npos) << text;
        from += heading.size();
        size_t to = text.find("\n\n", from);
        ASSERT_NE(to, std::string::npos) << text;
        text.replace(from, to + 1 - from, conditions);
        std::ofstream(SetupFile(), std::ios::trunc) << text;
        m_seen.clear();
        std::remove((m_root + "/screen.txt").c_str());  // the idle screen must be the new one
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_EQ(ReadFile(SetupFile() + ".damaged"), "") << "the edited setup did not read";
    }

    void SpawnController() {
        m_app = Spawn({e2e::kBinDir + "/qvx_app", "--root", m_root, "--tcp-port",
                       std::to_string(FreePort(SOCK_STREAM)), "--udp-port",
                       std::to_string(FreePort(SOCK_DGRAM))},
                      m_root + "/app.log");
    }

    void StartController() {
        SpawnController();
        // The operator's idle screen; a valve check that the sped-up chain could not answer in
        // time is retried with [ENTER], as the operator would.
        auto lastRetry = std::chrono::steady_clock::now() - std::chrono::seconds(10);
        bool idle = WaitFor(
            [&] {
                Screen s = ReadScreen();
                if (s[2].rfind("Valve failure", 0) == 0 &&
                    std::chrono::steady_clock::now() - lastRetry > std::chrono::seconds(2)) {
                    lastRetry = std::chrono::steady_clock::now();
                    Control("key E");
                }
                return s[1].rfind("Ready", 0) == 0;
            },
            30000);
        ASSERT_TRUE(idle) << ScreenText() << ReadFile(m_root + "/sim.log");
    }

    bool WaitFor(const std::function<bool()>& cond, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return cond();
    }

    Screen ReadScreen() {
        Screen s;
        std::ifstream in(m_root + "/screen.txt");
        for (auto& row : s) std::getline(in, row);
        if (m_seen.empty() || m_seen.back() != s) m_seen.push_back(s);
        return s;
    }
    std::string ScreenText() {
        std::string out;
        for (const auto& row : ReadScreen()) out += "|" + row + "|\n";
        return out;
    }
    std::string SeenText() const {
        std::string out;
        for (const Screen& s : m_seen) out += s[1] + "|" + s[2] + "|" + s[3] + "\n";
        return out;
    }
    bool Seen(const std::string& text) const {
        for (const Screen& s : m_seen)
            for (const auto& row : s)
                if (row.find(text) != std::string::npos) return true;
        return false;
    }

    // Number of times the simulator has logged taking the control line.
    int TimesTaken(const std::string& line) const {
        const std::string log = ReadFile(m_root + "/sim.log"), taken = "control: " + line + "\n";
        int n = 0;
        for (size_t at = log.find(taken); at != std::string::npos; at = log.find(taken, at + 1))
            ++n;
        return n;
    }
    // Writes one line to the simulator's control FIFO and waits until the simulator took it.
    void Control(const std::string& line) {
        const int before = TimesTaken(line);
        qvx::board::CUniqueFd fd(
            open((m_root + "/var/sim/control").c_str(), O_WRONLY | O_NONBLOCK));
        if (!fd) return;
        std::string text = line + "\n";
        ssize_t n = write(fd.get(), text.data(), text.size());
        fd.reset();
        if (n == static_cast<ssize_t>(text.size()))
            WaitFor([&] { return TimesTaken(line) > before; }, 5000);
    }

    // Analyze, then [ENTER] through the operator's questions of the factory setup group (the
    // group, the sample identification and mass, the evacuation rate) up to the confirmation,
    // each key once the question before has been replaced by the next.
    void PressAnalyze() {
        Control("key A");
        Control("key 4");
        std::string question;
        WaitFor(
            [&] {
                question = ReadScreen()[2];
                return question.rfind("Select Setup", 0) == 0 ||
                       question.rfind("[ENTER] to Start", 0) == 0;
            },
            5000);
        for (int i = 0; i < 12; ++i) {
            const bool confirm = question.rfind("[ENTER] to Start", 0) == 0;
            // The simulated sample's mass (the scenarios' "sample_mass 0.5"), typed over the
            // sample information's default.
            if (question.rfind("Sample mass:", 0) == 0) Control("key 0.5");
            Control("key E");
            if (confirm) break;
            const std::string asked = question;
            WaitFor(
                [&] {
                    question = ReadScreen()[2];
                    return question != asked;
                },
                2000);
        }
    }

    std::string DataFolder() const { return m_root + "/var/opt/lib/6573/data/M1/"; }
    std::string DataFile() const { return e2e::NewestDataFile(DataFolder()); }
    std::string RunStatusFile() const { return m_root + "/var/opt/lib/6573/status/M1"; }

    // The data set's status line and points as the controller saved them.
    bool ReadData(std::string& status, std::vector<SPoint>& points) {
        std::vector<e2e::SDataFilePoint> read;
        points.clear();
        if (!e2e::ParseDataFile(ReadFile(DataFile()), status, read)) return false;
        for (const auto& p : read) points.push_back({p.desorption, p.p, p.q, p.po});
        return true;
    }

    bool WaitUntilComplete(int ms) {
        std::string status;
        std::vector<SPoint> points;
        return WaitFor(
            [&] {
                ReadScreen();
                return ReadData(status, points) && status == "complete";
            },
            ms);
    }
    // Waits until the data file holds at least `count` points, left in `points`.
    bool WaitForPoints(size_t count, std::vector<SPoint>& points, int ms) {
        std::string status;
        return WaitFor(
            [&] {
                ReadScreen();
                return ReadData(status, points) && points.size() >= count;
            },
            ms);
    }
    // Back at the operator screen with the run's error waiting in the queue (the mark) and
    // `message` shown under the pressure line.
    bool WaitForErrorShown(const std::string& message) {
        return WaitFor(
            [&] {
                Screen s = ReadScreen();
                return s[1].rfind("Ready", 0) == 0 && s[1].back() == '*' &&
                       (s[2] + "\n" + s[3]).find(message) != std::string::npos;
            },
            30000);
    }

    std::string m_root;
    pid_t m_sim = -1, m_app = -1;
    int m_scale = kAnalysisClockScale;
    std::vector<Screen> m_seen;
};

// The conditions below keep the simulated instrument time short: the evacuation time after the
// pressure is stable is 5 s (the stable vacuum is what the sample needs; the simulated sample
// holds no gas after it), and the sample takes up gas with a time constant of 3 s
// ("adsorption_tau 3") instead of 20, so that with readings every 1 or 2 s each point settles
// within a minute of instrument time instead of several while the settling rules stay as strict.
const char* const kFastSample = "adsorption_tau 3\n";

// Group 0's analysis conditions for the runs that a fault or a stop ends after their first
// points: four adsorption and two desorption points, no free space, equilibration every second.
constexpr size_t kShortRunPoints = 6;
const char* const kShortRunConditions =
    "10\n5\n900\n1\n1000\n0.1\n0.4\n4 [ 0.1 0.2 0.3 0.4 ]\n2 [ 0.3 0.2 ]\n1100\n1\n60\n";

// Group 0's analysis conditions for the isotherm test: free space measured, seven adsorption
// points (six of them in the BET range) and three desorption points, equilibration every 2 s
// (tube mass, evacuation time in seconds, free space, density, table kind, first and last
// pressure, the two tables, mode, equilibration time, scan time).
const char* const kIsothermConditions =
    "10\n5\n902\n1\n1000\n0.05\n0.4\n"
    "7 [ 0.05 0.1 0.15 0.2 0.25 0.3 0.4 ]\n"
    "3 [ 0.35 0.25 0.15 ]\n"
    "1100\n2\n60\n";

TEST_F(AnalysisRun, FrontPanelAnalysisReproducesTheSimulatedIsotherm) {
    const double kArea = 100.0, kC = 100.0, kMass = 0.5;
    m_scale = IsothermClockScale();
    ASSERT_NO_FATAL_FAILURE(
        StartWithConditions(std::string("serial M1\npo_tube yes\nsample_mass 0.5\nbet_area 100\n"
                                        "bet_c 100\n") +
                                kFastSample,
                            kIsothermConditions));
    const auto start = std::chrono::steady_clock::now();
    PressAnalyze();
    ASSERT_TRUE(WaitUntilComplete(m_scale == kAnalysisClockScale ? 150000 : 160000))
        << ScreenText() << SeenText() << ReadFile(DataFile());
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "analysis: 10 points in %.1f s of wall time at clock x%d\n", wall,
                 m_scale);

    std::string status;
    std::vector<SPoint> points;
    ASSERT_TRUE(ReadData(status, points));
    ASSERT_EQ(points.size(), 10u) << ReadFile(DataFile());
    int desorption = 0;
    for (const SPoint& p : points) {
        desorption += p.desorption;
        ASSERT_GT(p.po, 700.0);
        double x = p.p / p.po;
        double expected = BetUptakeCm3PerG(kArea, kC, x);
        // Within the simulator's noise (the desorption branch of a pure-BET sample retraces it).
        // Desorption points carry the reservoir evacuations of the branch, each read through the
        // chain's real-time refresh, which lags a few instrument seconds at this clock speed on a
        // loaded machine: a wider band there.
        const double band = p.desorption ? 0.025 : 0.01;
        EXPECT_NEAR(p.q / kMass, expected, band * expected)
            << (p.desorption ? "desorption" : "adsorption") << " point at x=" << x;
    }
    EXPECT_EQ(desorption, 3);

    // Multi-point BET over 0.05-0.30 recovers the configured area.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (const SPoint& p : points) {
        double x = p.p / p.po;
        if (p.desorption || x < 0.045 || x > 0.305) continue;
        double y = x / ((p.q / kMass) * (1.0 - x));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++n;
    }
    ASSERT_GE(n, 5);
    double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    double intercept = (sy - slope * sx) / n;
    double area = 4.3532 / (slope + intercept);
    EXPECT_NEAR(area, kArea, 0.02 * kArea);

    // The module is idle again: run status back to "Idle", the operator screen back. The data
    // file is marked complete before the operation ends, so the status may trail it briefly.
    std::string line;
    auto operation = [&] {
        std::istringstream rs(ReadFile(RunStatusFile()));
        std::getline(rs, line);
        std::getline(rs, line);
        std::getline(rs, line);
        return line;
    };
    EXPECT_TRUE(WaitFor([&] { return operation() == "3400"; }, 20000)) << line;
    EXPECT_TRUE(WaitFor([&] { return ReadScreen()[1].rfind("Ready", 0) == 0; }, 20000))
        << ScreenText();
}

// A table that ends its adsorption branch at 1.0: the sample is saturated point by point until
// the pressure over it stops rising, that point stands at the bath's saturation pressure, and the
// desorption branch first brings the sample down from saturation. One desorption point: the long
// way down from 0.9 to 0.5 that a further point takes is the isotherm run's, where the clock is
// chosen for the machine's load; on this run's fixed clock a loaded machine delays the servo's
// commands by whole scaled seconds and the reservoir overflows before it is emptied.
TEST_F(AnalysisRun, ATargetOfOneSaturatesTheSampleAtTheBathsPo) {
    // Saturation ends when the pressure stops rising: stale readings on a busy machine look like
    // a stop, so this run always takes a clock slow enough, and readings far enough apart, for
    // fresh readings between samples.
    m_scale = kSaturationClockScale;
    ASSERT_NO_FATAL_FAILURE(StartWithConditions(
        std::string("serial M1\npo_tube yes\nbath_po 765\n") + kFastSample,
        "10\n5\n900\n1\n1000\n0.1\n1\n3 [ 0.1 0.3 1 ]\n1 [ 0.9 ]\n1100\n5\n60\n"));
    PressAnalyze();
    ASSERT_TRUE(WaitUntilComplete(160000)) << ScreenText() << SeenText() << ReadFile(DataFile());
    std::string status;
    std::vector<SPoint> points;
    ASSERT_TRUE(ReadData(status, points));
    ASSERT_EQ(points.size(), 4u) << ScreenText() << SeenText() << ReadFile(DataFile());
    EXPECT_NEAR(points[2].p, 765.0, 0.01 * 765.0) << ReadFile(DataFile());
    EXPECT_TRUE(points[3].desorption);
    EXPECT_NEAR(points[3].p / points[3].po, 0.9, 0.02) << ReadFile(DataFile());
}

// Po measured from the front panel's Po key in the Po tube: the value stored and shown is the
// simulated bath's saturation pressure, and the module is idle again afterwards.
TEST_F(AnalysisRun, PoMeasuredInThePoTubeFromThePanelIsTheBathsPo) {
    m_scale = IsothermClockScale();
    ASSERT_NO_FATAL_FAILURE(Start("serial M1\npo_tube yes\nbath_po 765\n"));
    Control("key A");
    Control("key .");
    ASSERT_TRUE(WaitFor([&] { return ReadScreen()[2].rfind("Measure Po in?", 0) == 0; }, 10000))
        << ScreenText();
    Control("key C");  // the Po tube
    ASSERT_TRUE(WaitFor([&] { return ReadScreen()[3].rfind("Po Tube", 0) == 0; }, 10000))
        << ScreenText();
    Control("key E");
    ASSERT_TRUE(WaitFor([&] { return ReadScreen()[2].rfind("[ENTER] to Start", 0) == 0; }, 10000))
        << ScreenText();
    Control("key E");
    ASSERT_TRUE(WaitFor([&] { return ReadScreen()[2].rfind("Evacuate", 0) == 0; }, 20000))
        << SeenText();
    // Back at the operator screen, the stored Po is the first message under the pressure line.
    double po = 0.0;
    const bool shown = WaitFor(
        [&] {
            Screen s = ReadScreen();
            if (s[1].rfind("Ready", 0) != 0 || s[2].rfind("Po=", 0) != 0) return false;
            po = std::atof(s[2].c_str() + 3);
            return true;
        },
        120000);
    ASSERT_TRUE(shown) << SeenText();
    EXPECT_NEAR(po, 765.0, 0.005 * 765.0) << SeenText();
}

// Po measured from the panel in the sample tube, on a bath whose Po (967 mmHg,
// sim/scenarios/warm_bath.txt) lies far above the 760 mmHg the setup group holds: the value
// stored is the bath's, not the pressure where the search started; also over a sample that is
// still taking up gas when the search begins (a slow one, whose uptake jumps at the first dose
// as condensing gas would). A bath whose Po lies above the sample transducer's 1,000 mmHg has
// none to find: the operator is told, and the Po known before stays.
struct SPoSampleTubeCase {
    const char* name;
    const char* scenario;  // lines added to the warm bath
    double po;             // the bath's Po, 0 when none is found
};

class PoInTheSampleTube : public AnalysisRun,
                          public ::testing::WithParamInterface<SPoSampleTubeCase> {};

TEST_P(PoInTheSampleTube, IsTheBathsPoWhereverItLies) {
    // The search tells a rise of the uptake from eleven readings a second apart. At the fast
    // clock they span a few tens of milliseconds of real time, less than the chain's exchanges
    // take on a busy machine: all eleven read one stale value, no rise is seen, and the search
    // runs into its time limit. Whether the machine is busy is not known when the run starts
    // (the load average lags), so the search always has the slow clock.
    m_scale = kSaturationClockScale;
    ASSERT_NO_FATAL_FAILURE(Start(
        "serial M1\n" + ReadFile(std::string(QVX_SOURCE_DIR) + "/sim/scenarios/warm_bath.txt") +
        GetParam().scenario));
    Control("key A");
    Control("key .");
    ASSERT_TRUE(WaitFor([&] { return ReadScreen()[2].rfind("Measure Po in?", 0) == 0; }, 10000))
        << ScreenText();
    ASSERT_EQ(ReadScreen()[3].rfind("Sample Tube", 0), 0u) << ScreenText();
    Control("key E");
    ASSERT_TRUE(WaitFor([&] { return ReadScreen()[2].rfind("[ENTER] to Start", 0) == 0; }, 10000))
        << ScreenText();
    Control("key E");
    ASSERT_TRUE(WaitFor([&] { return ReadScreen()[2].rfind("Evacuate", 0) == 0; }, 20000))
        << SeenText();
    if (GetParam().po == 0.0) {
        // The error stays under the pressure line, marked, once the panel is ready again.
        EXPECT_TRUE(WaitFor(
            [&] {
                Screen s = ReadScreen();
                return s[1].rfind("Ready", 0) == 0 && s[1].back() == '*' &&
                       (s[2] + "\n" + s[3]).find("fill timeout") != std::string::npos;
            },
            300000))
            << SeenText();
        EXPECT_FALSE(Seen("Po=")) << SeenText();
        return;
    }
    double po = 0.0;
    const bool shown = WaitFor(
        [&] {
            Screen s = ReadScreen();
            if (s[1].rfind("Ready", 0) != 0 || s[2].rfind("Po=", 0) != 0) return false;
            po = std::atof(s[2].c_str() + 3);
            return true;
        },
        300000);
    ASSERT_TRUE(shown) << SeenText();
    EXPECT_NEAR(po, GetParam().po, 0.005 * GetParam().po) << SeenText();
}

INSTANTIATE_TEST_SUITE_P(
    , PoInTheSampleTube,
    ::testing::Values(SPoSampleTubeCase{"WarmBath", "", 967.0},
                      SPoSampleTubeCase{"SlowSample", "adsorption_tau 90\n", 967.0},
                      SPoSampleTubeCase{"AboveTheRange", "bath_po 1100\n", 0.0}),
    [](const ::testing::TestParamInfo<SPoSampleTubeCase>& info) {
        return std::string(info.param.name);
    });

// Faults switched on while the analysis runs: the run ends with the operator's error and the
// points measured so far stay in the data set.
struct SFaultCase {
    const char* name;
    const char* control;   // control line sent after the first points
    const char* category;  // error category shown
    const char* message;   // the error's text, kept under the pressure line afterwards
};

class AnalysisFault : public AnalysisRun, public ::testing::WithParamInterface<SFaultCase> {};

TEST_P(AnalysisFault, EndsTheRunAndKeepsThePoints) {
    const SFaultCase& c = GetParam();
    m_scale = kFaultClockScale;
    ASSERT_NO_FATAL_FAILURE(StartWithConditions(
        std::string("serial M1\npo_tube yes\n") + kFastSample, kShortRunConditions));
    PressAnalyze();
    std::string status;
    std::vector<SPoint> points;
    ASSERT_TRUE(WaitForPoints(2, points, 90000)) << SeenText();
    Control(c.control);
    // Once the run ends, the instrument is put right, as a technician would: a transducer stuck
    // over range would keep the warm-up after the run venting until the warm-up's own bound, which
    // is minutes of instrument time and not what this test is about.
    EXPECT_TRUE(WaitFor(
        [&] {
            ReadScreen();
            return Seen("Terminate");
        },
        90000))
        << SeenText();
    Control("clear_faults");
    ASSERT_TRUE(WaitUntilComplete(120000)) << ScreenText();
    ASSERT_TRUE(ReadData(status, points));
    EXPECT_GE(points.size(), 2u);
    EXPECT_LT(points.size(), kShortRunPoints);
    // Back at the operator screen with the run's error waiting in the queue (the mark); the
    // error queue comes first, so its message is the one shown under the pressure line.
    EXPECT_TRUE(WaitForErrorShown(c.message)) << SeenText();
    if (!Seen(c.category)) std::fprintf(stderr, "(the %s message passed unseen)\n", c.category);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AnalysisFault,
    ::testing::Values(
        SFaultCase{"TransducerOverRange", "transducer_fault sample over", "ANLS_ERR:", "overrange"},
        SFaultCase{"StuckDosingServo", "servo_stuck yes", "ANLS_ERR:", "Dosing timeout"}),
    [](const ::testing::TestParamInfo<SFaultCase>& info) { return std::string(info.param.name); });

// The adsorptive valve stuck closed from the start: the reservoirs are never filled, the first
// dose cannot reach its pressure, and the run ends with the dosing time-out and an empty data set
// on disk. (On an analyzer without a Po tube the factory group takes the entered Po, so the run
// goes from the evacuation straight to its first dose; with one it would first fill the Po tube
// through the same stuck valve.)
TEST_F(AnalysisRun, AStuckAdsorptiveValveEndsTheRunWithADosingTimeout) {
    m_scale = kFaultClockScale;
    ASSERT_NO_FATAL_FAILURE(Start("serial M1\npo_tube no\nstuck_valve 1 closed\n"));
    PressAnalyze();
    ASSERT_TRUE(WaitFor([&] { return ReadScreen()[2].rfind("Fill Adsorp", 0) == 0; }, 90000))
        << SeenText();
    ASSERT_TRUE(WaitUntilComplete(120000)) << ScreenText() << SeenText();
    std::string status;
    std::vector<SPoint> points;
    ASSERT_TRUE(ReadData(status, points));
    EXPECT_TRUE(points.empty()) << ReadFile(DataFile());
    EXPECT_TRUE(WaitFor(
        [&] {
            Screen s = ReadScreen();
            return s[1].rfind("Ready", 0) == 0 && s[1].back() == '*' &&
                   s[3].rfind("Dosing timeout", 0) == 0;
        },
        30000))
        << SeenText();
}

// A leak on the sample port from the start, larger than the pump can hold below the evacuation's
// thresholds: the first evacuation never gets there, the run ends with the evacuation time-out,
// and its data file (begun at the start) is kept, ended, with no points.
TEST_F(AnalysisRun, ALeakFromTheStartEndsTheRunWithAnEvacuationTimeout) {
    m_scale = kFaultClockScale;
    ASSERT_NO_FATAL_FAILURE(Start("serial M1\npo_tube yes\nleak 30\n"));
    PressAnalyze();
    ASSERT_TRUE(WaitFor([&] { return ReadScreen()[2].rfind("Evacuate", 0) == 0; }, 60000))
        << SeenText();
    ASSERT_TRUE(WaitUntilComplete(120000)) << ScreenText() << SeenText();
    std::string status;
    std::vector<SPoint> points;
    ASSERT_TRUE(ReadData(status, points));
    EXPECT_TRUE(points.empty()) << ReadFile(DataFile());
    EXPECT_TRUE(WaitForErrorShown("Evacuation timeout")) << SeenText();
}

// A leak that opens once the adsorption branch is measured: the first desorption point's
// pressure never stops rising over the sample, every repeat of the point finds it rising, and the
// run ends with the dosing time-out, the adsorption points kept.
TEST_F(AnalysisRun, ALeakDuringTheRunEndsItAtTheFirstDesorptionPoint) {
    // Readings every 5 s: the check that the pressure still rises then spans 50 s of instrument
    // time, long enough to see the rise through readings that lag on a loaded machine, even on
    // a clock faster than the other fault runs' (the twenty repeats of the point are most of the
    // run).
    m_scale = kLeakClockScale;
    ASSERT_NO_FATAL_FAILURE(StartWithConditions(
        std::string("serial M1\npo_tube yes\n") + kFastSample,
        "10\n5\n900\n1\n1000\n0.1\n0.2\n2 [ 0.1 0.2 ]\n2 [ 0.15 0.1 ]\n1100\n5\n60\n"));
    PressAnalyze();
    std::string status;
    std::vector<SPoint> points;
    ASSERT_TRUE(WaitForPoints(2, points, 90000)) << SeenText();
    Control("leak 0.5");
    ASSERT_TRUE(WaitUntilComplete(170000)) << ScreenText() << SeenText();
    ASSERT_TRUE(ReadData(status, points));
    EXPECT_EQ(points.size(), 2u) << ReadFile(DataFile());
    for (const SPoint& p : points) EXPECT_FALSE(p.desorption);
    EXPECT_TRUE(WaitForErrorShown("Dosing timeout")) << SeenText();
}

// The controller stops in the middle of an analysis (its module process dies where it stands, as
// at a power failure) and starts again: the operator is told of the power failure with the points
// reached, and the run's own data file is ended with its points; no second data set is begun.
TEST_F(AnalysisRun, ARestartAfterAPowerFailureEndsTheInterruptedRunInItsOwnFile) {
    m_scale = kFaultClockScale;
    ASSERT_NO_FATAL_FAILURE(StartWithConditions(
        std::string("serial M1\npo_tube yes\n") + kFastSample, kShortRunConditions));
    PressAnalyze();
    std::string status;
    std::vector<SPoint> points;
    ASSERT_TRUE(WaitForPoints(2, points, 90000)) << SeenText();
    Stop(m_app);
    ASSERT_TRUE(ReadData(status, points));
    ASSERT_EQ(status, "running");
    const size_t reached = points.size();
    m_seen.clear();
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitUntilComplete(60000)) << ScreenText() << SeenText();
    ASSERT_TRUE(ReadData(status, points));
    EXPECT_EQ(points.size(), reached) << ReadFile(DataFile());
    EXPECT_EQ(e2e::DataFileCount(DataFolder()), 1u);
    const std::string progress = std::to_string(reached) + "/";
    EXPECT_TRUE(WaitFor(
        [&] {
            Screen s = ReadScreen();
            const std::string message = s[2] + "\n" + s[3];
            return s[1].rfind("Ready", 0) == 0 && message.find("Power Fail") != std::string::npos &&
                   message.find(progress) != std::string::npos;
        },
        30000))
        << progress << "\n"
        << SeenText();
}

// A module silenced during a run hears nothing of the run's end: the run is cut off, and once
// the module answers again the controller sends it the end it missed (the dewar down, the warm-up
// venting and letting the sample side up to atmospheric, the idle valves and servos) before
// anything else, and the next analysis runs to its end.
TEST_F(AnalysisRun, AModuleSilencedDuringARunIsEndedOnceItAnswersAndRunsTheNextAnalysis) {
    m_scale = kFaultClockScale;
    ASSERT_NO_FATAL_FAILURE(StartWithConditions(
        std::string("serial M1\npo_tube yes\n") + kFastSample, kShortRunConditions));
    PressAnalyze();
    std::string status;
    std::vector<SPoint> points;
    ASSERT_TRUE(WaitForPoints(2, points, 90000)) << SeenText();
    Control("silent_after 0");
    ASSERT_TRUE(WaitUntilComplete(120000)) << "the first run's end\n" << SeenText();
    const std::string first = DataFile();
    ASSERT_EQ(e2e::DataFileCutOff(ReadFile(first)), 100) << ReadFile(first);

    // The pressure line of the idle screen: no reading while the module does not answer, its
    // reading again once it answers and the controller has ended it (the ending's own display
    // comes before it, too short to be sure to be seen).
    // Whether the idle screen's pressure line shows a reading (0 or 1), or is no idle screen
    // (-1).
    auto idleReading = [](const Screen& s) {
        const size_t at = s[1].find("P=");
        if (s[1].rfind("Ready", 0) != 0 || at == std::string::npos) return -1;
        return s[1].find_first_of("0123456789", at) == std::string::npos ? 0 : 1;
    };
    ASSERT_TRUE(WaitFor([&] { return idleReading(ReadScreen()) == 0; }, 30000))
        << "the idle screen of a silent module\n"
        << SeenText();
    m_seen.clear();
    Control("clear_faults");
    ASSERT_TRUE(WaitFor([&] { return idleReading(ReadScreen()) == 1; }, 120000))
        << "the idle screen once the module answers\n"
        << SeenText();
    // The sample side is let up to about atmospheric, as the end of a run leaves it for the
    // tube to come off, not held at the pressure of the point the run was cut off at.
    const std::string line = ReadScreen()[1];
    const double reading = std::atof(line.substr(line.find("P=") + 2).c_str());
    EXPECT_GT(reading, 700.0) << SeenText();

    m_seen.clear();
    PressAnalyze();
    ASSERT_TRUE(WaitFor(
        [&] {
            ReadScreen();
            return DataFile() != first && ReadData(status, points) && status == "complete";
        },
        200000))
        << "the second run's end\n"
        << SeenText() << ReadFile(m_root + "/app.log");
    EXPECT_EQ(points.size(), kShortRunPoints) << ReadFile(DataFile());
    EXPECT_EQ(e2e::DataFileCutOff(ReadFile(DataFile())), 0) << ReadFile(DataFile());
    EXPECT_FALSE(Seen("overrange")) << SeenText();
}

// The module's start-up checks its valves: with the vacuum-side valve 4-s that never opens, the
// operator sees "Valve failure" and nothing else until the valve answers and [ENTER] retries.
TEST_F(AnalysisRun, AValveThatDoesNotOpenHoldsTheStartUntilItAnswers) {
    m_scale = kFaultClockScale;
    std::ofstream(m_root + "/scenario.txt") << "serial M1\npo_tube yes\nstuck_valve 4 closed\n";
    m_sim = Spawn(
        {e2e::kBinDir + "/sim_analyzer", "--root", m_root, "--scenario", m_root + "/scenario.txt",
         "--clock-scale", std::to_string(m_scale), "--panel", m_root + "/screen.txt"},
        m_root + "/sim.log");
    ASSERT_TRUE(
        WaitFor([&] { return access((m_root + "/var/sim/control").c_str(), F_OK) == 0; }, 10000));
    SpawnController();
    auto failure = [&] {
        Screen s = ReadScreen();
        return s[2].rfind("Valve failure", 0) == 0 && s[3].rfind("[ENTER] to retry.", 0) == 0;
    };
    ASSERT_TRUE(WaitFor(failure, 30000)) << ScreenText();
    // A retry while the valve still sticks fails again.
    Control("key E");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(WaitFor(failure, 30000)) << SeenText();
    EXPECT_FALSE(Seen("Ready")) << SeenText();
    // The valve answers (here it sticks open): the next retry reaches the operator screen.
    Control("stuck_valve 4 open");
    Control("key E");
    EXPECT_TRUE(WaitFor([&] { return ReadScreen()[1].rfind("Ready", 0) == 0; }, 30000))
        << SeenText();
}

}  // namespace
