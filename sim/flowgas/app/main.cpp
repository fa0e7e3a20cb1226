// sim_flowgas: simulated flowing-gas degas units on one line, for the desktop program's demo and
// for trying its degas windows by hand.
//
//   sim_flowgas [--units N] [--tcp PORT | --pty-link PATH] [--clock-scale S]
//
// With --pty-link the slave side of a pseudo-terminal is linked at PATH (point the desktop
// program's COM port at it); with --tcp the units answer on 127.0.0.1:PORT. Lines typed on the
// standard input switch faults: "fault UNIT silent|garbled|split|overlong|noterm|binary|digit
// on|off".
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "sim/flowgas/flowgas_line.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

bool SwitchFault(qvx::sim::CFlowGasLine& line, const std::string& text) {
    std::istringstream in(text);
    std::string word, name, onOff;
    int unit = -1;
    if (!(in >> word >> unit >> name >> onOff) || word != "fault" || unit < 0 || unit > 9)
        return false;
    qvx::sim::SFlowGasFaults& f = line.Faults(unit);
    const bool on = onOff == "on";
    if (name == "silent")
        f.silent = on;
    else if (name == "garbled")
        f.garbled = on;
    else if (name == "split")
        f.split = on;
    else if (name == "overlong")
        f.overlong = on;
    else if (name == "noterm")
        f.noTerminator = on;
    else if (name == "binary")
        f.binary = on;
    else if (name == "digit")
        f.wrongDigit = on;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int units = 3;
    int tcpPort = -1;
    std::string link;
    double scale = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--units")
            units = std::atoi(argv[i + 1]);
        else if (a == "--tcp")
            tcpPort = std::atoi(argv[i + 1]);
        else if (a == "--pty-link")
            link = argv[i + 1];
        else if (a == "--clock-scale")
            scale = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (units < 1 || units > 10 || scale <= 0 || tcpPort > 65535) {
        std::fprintf(stderr, "bad --units, --tcp or --clock-scale\n");
        return 2;
    }
    qvx::sim::CFlowGasLine line;
    for (int u = 0; u < units; ++u) line.AddUnit(u, std::to_string(4711 + u));
    qvx::sim::CFlowGasServer server(line);
    std::string error;
    if (tcpPort >= 0) {
        if (!server.OpenTcp(static_cast<uint16_t>(tcpPort), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf("flowing-gas units on 127.0.0.1:%u\n", server.Port());
    } else {
        std::string slave;
        if (!server.OpenPty(slave, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (!link.empty()) {
            unlink(link.c_str());
            if (symlink(slave.c_str(), link.c_str()) != 0) {
                std::perror("symlink");
                return 1;
            }
        }
        std::printf("flowing-gas units on %s\n", link.empty() ? slave.c_str() : link.c_str());
    }
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    std::string pending;
    // Without a terminal (started in the background) the units go on serving; a signal ends
    // the simulator and removes its link.
    bool commands = true;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (g_stop == 0) {
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * scale;
        server.ServeOnce(50, now);
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (commands && poll(&p, 1, 0) > 0) {
            char buf[256];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                commands = false;
                continue;
            }
            pending.append(buf, static_cast<size_t>(n));
            for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                const std::string cmd = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                std::printf("%s: %s\n", cmd.c_str(),
                            SwitchFault(line, cmd) ? "ok" : "not understood");
                std::fflush(stdout);
            }
        }
    }
    if (!link.empty()) unlink(link.c_str());
    return 0;
}
