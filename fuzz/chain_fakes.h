// The far end of the module chain for the controller targets: a pseudo-terminal whose master side
// the target fills with the module's replies before the controller asks. The controller empties
// its input before each command (tcflush), which would throw those replies away, so the targets
// that include this header make tcflush a no-op: replies then wait in line as if the module had
// answered each command the moment it came.
#pragma once

#include <fcntl.h>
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
        // Device time-outs shrink to a few milliseconds: a reply that is there is taken at once.
        qvx::board::SetClockScale(1000.0);
        CIOSerial::SetMinimumWaitUs(5000);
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
    // Queues the module's replies (a pseudo-terminal holds about 4 KB).
    void Reply(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }

private:
    int m_master = -1;
    int m_keep = -1;
    std::string m_slave;
};

}  // namespace qvxfuzz
