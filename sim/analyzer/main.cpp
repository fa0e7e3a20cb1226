// sim_analyzer: the simulated analysis module, gauges and interconnect device, served on
// pseudo-terminals and FIFOs under the board root for the controller to open.
//
//   sim_analyzer [--root DIR] [--scenario FILE] [--clock-scale N] [--panel SCREEN_FILE]
//
// With --panel it also serves the front panel without a terminal: the display is written to
// SCREEN_FILE (four lines) after every change, and control lines "key CHARS" press keypad
// characters (e.g. "key E", "key AX"). For operating by hand use sim_panel instead.
// QVX_ROOT and QVX_CLOCK_SCALE are read as the controller reads them; the options win. With
// QVX_CLOCK_LEAD (a file path, given to the controller too) the controller's clock never runs
// more than a moment ahead of this simulator's.
// Faults can be switched while it runs by writing lines to the FIFO var/sim/control under the
// root, e.g. `echo "leak 0.5" > ROOT/var/sim/control`, "silent_after 0", "clear_faults",
// "sample_tube off", "sample_tube reference 50", "dewar empty", "gas_supply helium closed"
// (see CModuleBoard::Control); "serial_terminal no" unplugs the terminal on the first serial
// port, "network down" silences the hosts the controller pings ("unplugged": no route), "usb_stick
// no" takes the stick out of the USB port (the stick's files are the folder mnt/usb under the
// root); with --panel, "dead_key 7" keeps a keypad character from the controller and "dead_cell 4
// 20" puts out a display cell.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/board/clock.h"
#include "platform/board/paths.h"
#include "sim/scenario.h"
#include "sim/serve.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

int Usage() {
    std::fprintf(stderr, "usage: sim_analyzer [--root DIR] [--scenario FILE] [--clock-scale N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    qvx::board::InitRootFromEnvironment();
    // The clock has said why on standard error.
    if (!qvx::board::InitClockFromEnvironment()) return 2;
    qvx::sim::SScenario scenario;
    std::string screenFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        if (arg == "--root") {
            qvx::board::SetRoot(value);
        } else if (arg == "--scenario") {
            std::string error;
            if (!qvx::sim::LoadScenarioFile(value, scenario, error)) {
                std::fprintf(stderr, "sim_analyzer: %s\n", error.c_str());
                return 2;
            }
        } else if (arg == "--panel") {
            screenFile = value;
        } else if (arg == "--clock-scale") {
            char* end = nullptr;
            double scale = std::strtod(value.c_str(), &end);
            if (*end != '\0' || !qvx::board::SetClockScale(scale)) {
                std::fprintf(stderr, "sim_analyzer: --clock-scale is a number from %g to %g\n",
                             qvx::board::kMinClockScale, qvx::board::kMaxClockScale);
                return 2;
            }
        } else {
            return Usage();
        }
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    qvx::sim::CAnalyzerServer server(scenario);
    std::string error;
    if (!server.Open(error)) {
        std::fprintf(stderr, "sim_analyzer: %s\n", error.c_str());
        return 1;
    }
    server.Board().onEvent = [](const std::string& text) {
        std::fprintf(stderr, "sim_analyzer: module %s\n", text.c_str());
    };
    server.onBuzzer = [] { std::fprintf(stderr, "sim_analyzer: buzzer\n"); };
    server.onControl = [](const std::string& line, bool ok, const std::string& error) {
        if (ok)
            std::fprintf(stderr, "sim_analyzer: control: %s\n", line.c_str());
        else
            std::fprintf(stderr, "sim_analyzer: control refused: %s\n", error.c_str());
    };
    qvx::sim::CPanelServer panel;
    qvx::sim::SScenario panelFaults = scenario;
    bool screenChanged = false;
    if (!screenFile.empty()) {
        if (!panel.Open(error)) {
            std::fprintf(stderr, "sim_analyzer: %s\n", error.c_str());
            return 1;
        }
        if (panel.SetFaults(scenario)) screenChanged = true;
        server.controlExtension = [&panel, &panelFaults, &screenChanged](
                                      const std::string& line, bool& handled, std::string& error) {
            std::string key = line.substr(0, line.find_first_of(" \t"));
            if (key == "key") {
                handled = true;
                std::string chars = line.substr(4);
                chars.erase(chars.find_last_not_of(" \r\n") + 1);
                panel.SendKeypadChars(chars);
                return true;
            }
            if (key == "clear_faults") {
                // The rest of the instrument is put right as well.
                panelFaults = qvx::sim::SScenario();
            } else if (key == "dead_key" || key == "dead_cell") {
                handled = true;
                qvx::sim::SScenario updated = panelFaults;
                if (!qvx::sim::ParseScenario(line, updated, error)) return false;
                panelFaults = updated;
            } else {
                return true;
            }
            if (panel.SetFaults(panelFaults)) screenChanged = true;
            return true;
        };
    }
    // With QVX_CLOCK_LEAD the controller's clock waits for this loop: it publishes at least every
    // 20 ms of real time, well inside the follower's slack.
    if (!qvx::board::LeadClockFromEnvironment(error)) {
        std::fprintf(stderr, "sim_analyzer: %s\n", error.c_str());
        return 1;
    }
    const int idleMs = qvx::board::IsLeadingClock() ? 20 : (screenFile.empty() ? 200 : 50);
    const double start = qvx::board::ScaledNowSeconds();
    auto now = [start] { return qvx::board::ScaledNowSeconds() - start; };
    std::fprintf(stderr, "sim_analyzer: serving under %s (clock x%g)\n", qvx::board::Root().c_str(),
                 qvx::board::ClockScale());
    while (!g_stop) {
        qvx::board::PublishClockLead();
        server.ServeOnce(idleMs, now);
        if (!screenFile.empty() && (panel.ServeOnce(0) || screenChanged)) {
            screenChanged = false;
            qvx::sim::WriteScreenFile(screenFile, panel.Display());
        }
    }
    qvx::board::EndClockLead();
    server.Close();
    panel.Close();
    return 0;
}
