// The demonstration of an analysis from the desktop: runs the simulated analyzer and qvx_app on a
// fast clock under a temporary root, brings the analyzer up through the desktop's instrument link,
// starts an analysis of a pure-BET sample with the start-analysis wizard, and prints the isotherm
// and the BET area from the sample file when the run ends.
//
//   analysis_demo <folder of sim_analyzer and qvx_app>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/calc/bet_calculation.h"
#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_init.h"
#include "desktop/instrument/physical_tcp.h"
#include "desktop/instrument/status_poller.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"
#include "linklib/tm1shot.h"

namespace {

// Given to the simulator as an argument and to both child processes through the environment, so
// that they run at the same rate. The limits passed to Pump() are real time and do not scale with
// it.
constexpr int kClockScale = 150;

// Lets the kernel choose a free loopback port: binds to port 0, then reads back the number with
// getsockname(). Returns 0 if a step fails. The socket is closed before returning, so a child
// process can bind the port itself.
int FreePort(int type) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    // Zeroing the structure leaves sin_port at 0, which is the request for a port of the kernel's
    // choice.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Starts argv[0] with its output appended to the log file. Returns the child's pid, or -1 if
// fork() fails, which Stop() accepts and ignores. A failure after the fork shows up as the child's
// exit code: 126 if a file could not be opened, 127 if execv() failed.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log) {
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which stay alive for the whole call. execv()
    // needs the list to end with a null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Gives the child a process group of its own, with its pid as the group id, so that Stop()
        // can kill the whole group through -pid.
        setpgid(0, 0);
        setenv("QVX_CLOCK_SCALE", std::to_string(kClockScale).c_str(), 1);
        setenv("QVX_COMMANDS", "record", 1);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (in < 0 || out < 0) _exit(126);
        // Descriptors made by dup2() do not inherit close-on-exec, so 0, 1 and 2 stay open in the
        // new program while the originals close at execv().
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execv(args[0], args.data());
        // _exit() rather than exit(), so that the child does not flush stdio buffers copied from
        // the parent or run its exit handlers.
        _exit(127);
    }
    return pid;
}

// Asks the process to end and polls for up to 5 s (500 rounds of 10 ms). After that it kills the
// group and waits until the child has been reaped.
void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        // Zero means still running. The pid means the child has just been reaped, and -1 that
        // there is nothing left to wait for; both finish the job.
        if (waitpid(pid, nullptr, WNOHANG) != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Waits for cond while keeping the desktop side alive. The program does not enter the Qt event
// loop with exec(), so a plain sleep here would stall the link and the wizard. cond is tested once
// more after the deadline, so a change during the last round still counts.
bool Pump(const std::function<bool()>& cond, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        CTimeOneShot::Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return cond();
}

// Returns line n of the simulator's panel file, counted from 0. The file is opened anew on each
// call to see its latest content. A missing file gives an empty string, which matches none of the
// prefixes waited for.
std::string Row(const std::string& screenFile, int n) {
    std::ifstream in(screenFile);
    std::string row;
    for (int i = 0; i <= n; ++i) std::getline(in, row);
    return row;
}

// Passes the instrument's operation states on to the status source that the wizard reads. It holds
// a reference, so the source must outlive it.
class StatusBridge : public CInstrument::CObserver {
public:
    explicit StatusBridge(CStatusSource& source) : m_source(source) {}
    void OnOperationState(const CComOperTypes::SOperationState& s) override { m_source.Update(s); }

private:
    CStatusSource& m_source;
};

// The conditions as the conditions editor stores them in the sample file.
class CConditionsMember : public CFileMMI {
public:
    // Keeps a reference to the conditions, not a copy, so they must stay alive until the subset
    // has been written.
    explicit CConditionsMember(const CGasAdsAnalysisCond& c) : CFileMMI(nullptr), m_c(c) {}
    uint16_t GetSubsetId() const override { return CGasAdsAnalysisCond::kSubsetId; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return m_c.GetDataSize(); }
    uint16_t Write(COutStream& out) const override { return m_c.Write(out); }
    uint16_t ReadData(CInStream&) override { return 0; }
    uint16_t WriteData(COutStream& out) const override { return m_c.WriteData(out); }

private:
    const CGasAdsAnalysisCond& m_c;
};

// Sets up the files, starts both processes, runs the analysis and stops the processes again.
// Returns 0 only if the BET calculation succeeded, otherwise 1.
int Run(const std::string& bin, const std::string& root) {
    const std::string desk = root + "/desk";
    // The folders have to exist before the files below are written, since std::ofstream does not
    // create them.
    std::filesystem::create_directories(root + "/opt/bin");
    std::filesystem::create_directories(root + "/var/opt/lib");
    std::filesystem::create_directories(desk + "/Hardware");
    std::filesystem::create_directories(desk + "/data");
    // The controller's application image (its check sum is compared at the start-up exchange),
    // the board's boot block, and the desktop's copy of the image.
    std::vector<char> image(4096);
    // A fixed, repeatable pattern: 3, 10, 17 and so on, wrapping at 256, so that byte 36 is 255
    // and byte 37 is 6.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    const uint32_t versionAt = 0x3E00100;
    // Stores the value low byte first in bytes 8 to 11: 00, 01, E0, 03. Its low part, 0x100, is
    // also the offset at which the version text is placed.
    for (int i = 0; i < 4; ++i) image[8 + i] = static_cast<char>((versionAt >> (8 * i)) & 0xFF);
    // Clears 32 bytes of the pattern first, so that the 7 characters of the text are followed by
    // zeros.
    std::fill(image.begin() + 0x100, image.begin() + 0x120, 0);
    std::memcpy(image.data() + 0x100, "App 1.0", 7);
    for (const std::string& p : {root + "/opt/bin/qvx_app.bin", desk + "/Hardware/6573.BIN"})
        std::ofstream(p, std::ios::binary).write(image.data(), static_cast<long>(image.size()));
    std::ofstream(root + "/var/opt/lib/qvx_bootversion") << "BootBlock 3.10\n";
    // The serial number M1 also appears in the scenario and in the analyzer profile further down;
    // change all three together.
    std::ofstream(desk + "/6573.ini") << "[Unit 1]\nSerial=M1\nTCPAddr=127.0.0.1\n";
    std::ofstream(root + "/scenario.txt")
        << "serial M1\npo_tube yes\nsample_mass 1.0\nbet_area 100\nbet_c 100\n";

    const std::string screen = root + "/screen.txt";
    const pid_t sim =
        Spawn({bin + "/sim_analyzer", "--root", root, "--scenario", root + "/scenario.txt",
               "--clock-scale", std::to_string(kClockScale), "--panel", screen},
              root + "/sim.log");
    // qvx_app is started once the simulator has created its control file, or after 10 s at the
    // latest.
    Pump([&] { return access((root + "/var/sim/control").c_str(), F_OK) == 0; }, 10000);
    const int tcp = FreePort(SOCK_STREAM), udp = FreePort(SOCK_DGRAM);
    const pid_t app = Spawn({bin + "/qvx_app", "--root", root, "--tcp-port", std::to_string(tcp),
                             "--udp-port", std::to_string(udp)},
                            root + "/app.log");
    int result = 1;
    {
        std::printf("== the analyzer starts (simulated module, clock x%d)\n", kClockScale);
        std::fflush(stdout);
        // Set 10 s back so that the first valve failure is answered at once instead of waiting out
        // the 2 s gap.
        auto lastRetry = std::chrono::steady_clock::now() - std::chrono::seconds(10);
        Pump(
            [&] {
                // rfind() with position 0 tests for a prefix. The 2 s gap gives the panel time to
                // change after a key, as this condition is evaluated every few milliseconds.
                if (Row(screen, 2).rfind("Valve failure", 0) == 0 &&
                    std::chrono::steady_clock::now() - lastRetry > std::chrono::seconds(2)) {
                    lastRetry = std::chrono::steady_clock::now();
                    std::ofstream(root + "/var/sim/control") << "key E\n";
                }
                return Row(screen, 1).rfind("Reload", 0) == 0;
            },
            30000);
        // The port and the discovery target must be set before the starter runs, because both were
        // chosen at run time.
        CInstInit6573::SetLinkPort(tcp);
        CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", static_cast<uint16_t>(udp)});
        CProfileFile profile(CStr::FromUtf8(desk + "/6573.ini"));
        SInstInitHooks hooks;
        bool up = false;
        hooks.started = [&up](CInstInit6573&) { up = true; };
        hooks.showMessage = [](unsigned id, const std::string& name) {
            std::printf("desktop: message %u for %s\n", id, name.c_str());
        };
        // The factory refers to the profile and the folder by reference. Both are declared earlier
        // and so are destroyed after the starter.
        CAnalyzerStarter starter(
            [&](uint16_t index) {
                return std::make_unique<CInstConfigBase>(index, profile, desk, "6573");
            },
            hooks);
        std::printf("== the desktop connects to qvx_app and brings the analyzer up\n");
        std::fflush(stdout);
        starter.Start(1);
        // Start() is followed by pumping because the connection advances through events and
        // timers. The check for an empty list protects the front() call below.
        if (!Pump([&] { return up; }, 40000) || starter.Running().empty()) {
            std::printf("demo: the desktop could not bring the analyzer up\n");
        } else {
            CInstInit6573& init = *starter.Running().front();
            CInstrument* inst = init.GetInstrument();
            CStatusSource status(inst->GetOperState(), inst->GetOperFE());
            StatusBridge bridge(status);
            inst->AddObserver(&bridge);
            COperFERequests requests(inst->GetOperFE());
            SAnalyzerProfile analyzer;
            analyzer.serialNumber = "M1";
            CFileManager manager(CStr::FromUtf8("6573"));
            const CFileSpec fileSpec(CStr::FromUtf8(desk + "/data/bet.smp"));
            {
                // The inner block closes the sample, and with it the exclusive access, before the
                // conditions are written to the same file.
                CGasAdsSample s(&manager, fileSpec, kAccessExclusive);
                s.GetCollectedData()->GetPoAndT().m_poOption = CAnlysisState::kPoMeasureEach;
                s.Create(CFileSpec());
            }
            {
                CGasAdsAnalysisCond cond;
                // The pressures lie between 0.05 and 0.30 of saturation, the range commonly used
                // for a BET fit.
                cond.PressureTable.AppendSegment(0.05, 0.30, 0.05);
                Hub plain;
                // The sample file already exists at this point, so the conditions are added to it
                // as a further subset.
                CSubsetFile f(&plain, fileSpec, SHubKey{}, kOpenOrCreate);
                CConditionsMember member(cond);
                f.WriteSubset(&member);
                f.Commit();
                f.Flush();
            }
            // The context carries plain pointers to objects of this block. They are declared
            // before the wizard and so are destroyed after it.
            CAnalysisWizardNormal::SContext ctx;
            ctx.hub = &manager;
            ctx.settingsFile = init.Config().GetSettingsFileSpec();
            ctx.links.status = &status;
            ctx.links.requests = &requests;
            ctx.links.analyzer = &analyzer;
            ctx.config = &init.Config();
            ctx.showError = [](const CStr& t) { std::printf("desktop: %s\n", t.ToUtf8().c_str()); };
            CAnalysisWizardNormal wizard(kModeNormal, ctx);
            wizard.Enter();
            wizard.Samples().SetFileSpec(0, fileSpec);
            wizard.Samples().ReloadSample(0, kAccessExclusive);
            std::printf("== the analysis of %s starts from the desktop's wizard\n",
                        fileSpec.GetFullPath().ToUtf8().c_str());
            std::fflush(stdout);
            // Presses the forward button, which should take the wizard to state 2, where the
            // analysis runs.
            wizard.OnButton(1);
            uint16_t shown = 0;
            // If the wizard did not reach state 2, the wait is skipped. Otherwise state 3 marks
            // the end. The limit of 180 s covers 27000 s, or 7.5 hours, on a clock 150 times as
            // fast.
            const bool ended = wizard.GetStateId() == 2 &&
                               Pump(
                                   [&] {
                                       auto s = wizard.Samples().GetSample(0);
                                       // Without a sample object the count is taken as 0. A line
                                       // is printed only when the number changes, not on every
                                       // poll.
                                       const uint16_t n =
                                           s ? s->GetCollectedData()->GetPointCount() : 0;
                                       if (n != shown) {
                                           shown = n;
                                           std::printf("   %u points in the sample file\n", n);
                                           std::fflush(stdout);
                                       }
                                       return wizard.GetStateId() == 3;
                                   },
                                   180000);
            if (ended) {
                CGasAdsSample s(&manager, fileSpec, kAccessSharedRead);
                CReportDataSet data;
                s.GetCollectedData()->FillReportData(data);
                // Both columns stop at the end of the adsorption branch, so desorption points do
                // not enter the fit.
                const auto x = data.Column(kColRelativePressure, 0, data.GetAdsorptionEnd());
                const auto y = data.Column(kColVolumeAdsorbed, 0, data.GetAdsorptionEnd());
                std::printf("== the isotherm in the sample file\n   P/Po        cm3/g STP\n");
                for (size_t i = 0; i < x.size() && i < y.size(); ++i)
                    std::printf("   %-10.5f  %.4f\n", x[i], y[i]);
                qvx::SBETInput in;
                in.x = x;
                in.y = y;
                // One entry for each point, with both flags set, so that the calculation takes in
                // the whole branch.
                in.flags.assign(x.size(), qvx::CNumBETCalculation::kSelected |
                                              qvx::CNumBETCalculation::kInFitRange);
                qvx::CNumBETCalculation bet(in);
                // Success means that the calculation could be done. The area is printed beside the
                // expected 100 but not compared with it.
                if (bet.Succeeded()) {
                    std::printf("== BET surface area: %.2f m2/g (the simulated sample: 100)\n",
                                bet.m_surfaceAreaM2PerG);
                    result = 0;
                }
            } else {
                std::printf("demo: the analysis did not end in time\n");
            }
            // The bridge ends with this block while the instrument belongs to the starter and
            // lives longer, so it must be unregistered first.
            inst->RemoveObserver(&bridge);
        }
    }
    // The desktop objects are already gone here, so the link is no longer in use when the
    // processes are stopped.
    Stop(app);
    Stop(sim);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: analysis_demo <folder of sim_analyzer and qvx_app>\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    // The sample parts are registered before Run() creates or opens a sample.
    RegisterSampleParts();
    // mkdtemp() replaces the X characters in place, so this has to be a writable array.
    char dir[] = "/tmp/qvx_analysis_demo_XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const int result = Run(argv[1], dir);
    // Run() has stopped both processes by now, so they no longer write here. The logs and the
    // sample file are removed with the folder.
    std::filesystem::remove_all(dir);
    return result;
}
