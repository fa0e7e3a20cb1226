// sim_panel: the analyzer's front panel in a terminal. Draws the 4x20 display from the display
// protocol the controller writes to "/dev/lcd" and sends keys typed here to "/dev/kpd" as the
// keypad's characters.
//
//   sim_panel [--root DIR] [--screen-file FILE]
//
// Keys: 0-9 and "." as they are; A (function shift), C, E, S, X; Enter is E, Escape is A X,
// Backspace is C; Ctrl-C or Ctrl-D quits. With --screen-file the screen is also written to FILE
// (four lines) after every change, so a script can read it; keys may then come from a pipe.
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/board/paths.h"
#include "sim/serve.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

void Draw(const qvx::sim::CDisplayModel& d) {
    std::string out = "\x1b[H\x1b[2J+--------------------+\r\n";
    for (int r = 0; r < qvx::sim::CDisplayModel::kRows; ++r) {
        out += "|";
        for (int c = 0; c < qvx::sim::CDisplayModel::kColumns; ++c) {
            bool cursor = d.CursorVisible() && d.CursorRow() == r && d.CursorColumn() == c;
            out += cursor ? "\x1b[7m" + d.Cell(r, c) + "\x1b[0m" : d.Cell(r, c);
        }
        out += "|\r\n";
    }
    out += "+--------------------+\r\n";
    out += "keys: 0-9 . A C E S X  Enter=E  Esc=A X  Backspace=C  Ctrl-C quits\r\n";
    fputs(out.c_str(), stdout);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    qvx::board::InitRootFromEnvironment();
    std::string screenFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc || (arg != "--root" && arg != "--screen-file")) {
            std::fprintf(stderr, "usage: sim_panel [--root DIR] [--screen-file FILE]\n");
            return 2;
        }
        if (arg == "--root")
            qvx::board::SetRoot(argv[++i]);
        else
            screenFile = argv[++i];
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    qvx::sim::CPanelServer panel;
    std::string error;
    if (!panel.Open(error)) {
        std::fprintf(stderr, "sim_panel: %s\n", error.c_str());
        return 1;
    }
    const bool tty = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (tty) {
        tcgetattr(STDIN_FILENO, &saved);
        termios raw = saved;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        Draw(panel.Display());
    }
    bool stdinOpen = true;
    while (!g_stop) {
        bool keyReady = false;
        bool changed = panel.ServeOnce(200, stdinOpen ? STDIN_FILENO : -1, &keyReady);
        if (keyReady) {
            char buf[64];
            ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                stdinOpen = false;  // a finished pipe: keep drawing the screen
                if (tty) break;
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == 3 || (tty && buf[i] == 4)) g_stop = 1;
                panel.Type(buf[i]);
            }
        }
        if (changed) {
            if (tty) Draw(panel.Display());
            if (!screenFile.empty()) qvx::sim::WriteScreenFile(screenFile, panel.Display());
        }
    }
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    panel.Close();
    return 0;
}
