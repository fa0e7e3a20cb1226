// The far end of the module chain for the controller targets: a pseudo-terminal whose master side
// the target fills with the module's replies before the controller asks. The controller empties
// its input before each command (tcflush), which would throw those replies away, so the targets
// that include this header make tcflush a no-op: replies then wait in line as if the module had
// answered each command the moment it came.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "controller/io_serial.h"
#include "fuzz_support.h"
#include "platform/board/clock.h"

extern "C" int tcflush(int, int) {
    return 0;
}

namespace qvxfuzz {

class CPtyModule {
public:
    CPtyModule() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) Fail("no pty");
        m_slave = ptsname(m_master);
        // A slave descriptor stays open so that the line never hangs up between opens.
        m_keep = open(m_slave.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(m_keep, &t);
        cfmakeraw(&t);
        tcsetattr(m_keep, TCSANOW, &t);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        fcntl(m_keep, F_SETFL, fcntl(m_keep, F_GETFL) | O_NONBLOCK);
        // The controller's clock is the injected one: its sleeps advance it and cost nothing.
        // A device time-out then lasts a few real microseconds: every reply the module gives is
        // on the line before the command goes out (Reply waits for that), so a read finds it at
        // once, and a missing reply costs no real time.
        qvx::board::SetClockScale(10000.0);
        qvx::board::UseManualClock(0);
        CIOSerial::SetMinimumWaitUs(0);
    }
    const std::string& SlavePath() const { return m_slave; }

    // Drops what the controller wrote and what it left unread.
    void Clear() {
        char buf[4096];
        while (read(m_master, buf, sizeof buf) > 0) {
        }
        while (read(m_keep, buf, sizeof buf) > 0) {
        }
    }
    // Queues the module's replies (a pseudo-terminal holds about 4 KB) and returns once they
    // have reached the controller's side of the line: the terminal passes them on a moment
    // after the write, and the controller's time-outs are too short to wait for that.
    void Reply(const std::string& bytes) {
        const int before = Pending();
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        const int expected = before + static_cast<int>(done);
        // Bounded only so that a terminal that loses bytes cannot hang the run.
        for (int i = 0; i < 200000 && Pending() < expected; ++i) usleep(5);
    }

private:
    // Bytes waiting on the controller's side.
    int Pending() const {
        int n = 0;
        return ioctl(m_keep, FIONREAD, &n) == 0 ? n : 0;
    }

    int m_master = -1;
    int m_keep = -1;
    std::string m_slave;
};

}  // namespace qvxfuzz
