/*
 * Runs two process-wide serial ports and the interconnect's command and response channels over
 * non-blocking descriptors. Opening a port saves its terminal settings and makes it raw; closing
 * puts the saved ones back. The setters for speed, framing and flow control fetch the current
 * settings, change a copy and pass it to Apply. Reads turn a scaled time-out into real time with
 * RealWaitUs, wait in WaitReadable and then take single characters. The interconnect shares the
 * same write and wait helpers.
 */
#include "controller/io_serial.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "controller/timer.h"
#include "linklib/qvx_assert.h"
#include "linklib/tmtimer.h"
#include "platform/board/clock.h"
#include "platform/board/paths.h"

namespace {
CIOSerial g_acPorts[2];
long g_lMinimumWaitUs = 200000;

// Repeats until everything is written, since a non-blocking write may take only part of the data.
// An invalid descriptor makes it a no-op, and errors are not reported to the caller.
void WritePort(int fd, const char* data, size_t size) {
    while (size > 0 && fd >= 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                fd_set w;
                FD_ZERO(&w);
                FD_SET(fd, &w);
                // The output queue is full: wait up to one second for room. If none appears, the
                // rest of the data is dropped. The second starts anew whenever the queue fills
                // again.
                timeval tv{1, 0};
                if (select(fd + 1, nullptr, &w, nullptr, &tv) <= 0) return;
                continue;
            }
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}
}  // namespace

void CIOSerial::OpenDevices() {
    const char* paths[2] = {qvx::board::kPathConsoleSerial, qvx::board::kPathChainSerial};
    for (int i = 0; i < 2; ++i) {
        // Skipping open ports lets a repeated call retry only those that failed, without
        // disturbing the others.
        if (g_acPorts[i].IsOpen()) continue;
        if (!g_acPorts[i].Open(qvx::board::BoardPath(paths[i]).c_str())) {
            QvxAssertFailed(10, "io_serial", 68);
        }
    }
}

void CIOSerial::CloseDevices() {
    g_acPorts[0].Close();
    g_acPorts[1].Close();
}

CIOSerial& CIOSerial::GetDevice(int n) {
    if (n != 0 && n != 1) {
        QvxAssertFailed(10, "io_serial", 51);
        return g_acPorts[0];
    }
    return g_acPorts[n];
}

CIOSerial::CIOSerial(const char* path) {
    if (!Open(path)) QvxAssertFailed(10, "io_serial", 68);
}

CIOSerial::~CIOSerial() {
    Close();
}

bool CIOSerial::Open(const char* path) {
    // Restores and releases the previous port before its saved settings are overwritten.
    Close();
    // Kept even if the open below fails, so Reopen can try the same path later.
    m_sPath = path ? path : "";
    // O_NOCTTY stops the port from becoming the controlling terminal, and O_NONBLOCK keeps open
    // from waiting for a carrier and read from blocking. O_CLOEXEC closes the descriptor on exec
    // but not on fork.
    m_cFD.reset(open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_cFD) return false;
    termios t{};
    // A path that is not a terminal fails here but still counts as open; there are then no
    // settings to restore.
    if (tcgetattr(m_cFD.get(), &t) == 0) {
        m_sSaved = t;
        m_fHaveSaved = true;
        // cfmakeraw leaves hardware flow control alone, so it is switched off separately.
        t.c_cflag &= ~CRTSCTS;
        // Reads are assembled here, character by character, so the line discipline must not
        // interpret anything (the Read contract is kept in user space).
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        // Drops characters queued under the old settings.
        tcflush(m_cFD.get(), TCIOFLUSH);
        tcsetattr(m_cFD.get(), TCSANOW, &t);
    }
    return true;
}

bool CIOSerial::Reopen() {
    if (m_sPath.empty()) return false;
    termios now{};
    // Must happen while the old descriptor is still open. It fails if the port was closed or the
    // line no longer answers.
    const bool haveNow = GetAttributes(now);
    const termios saved = m_sSaved;
    const bool haveSaved = m_fHaveSaved;
    // The old descriptor goes without its settings put back: the line it led to has gone.
    m_cFD.reset();
    m_fHaveSaved = false;
    m_cFD.reset(open(m_sPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_cFD) return false;
    termios opened{};
    if (tcgetattr(m_cFD.get(), &opened) == 0) {
        // Keeps the settings saved by the first Open, so that the final Close restores those and
        // not the ones found on reopening.
        m_sSaved = haveSaved ? saved : opened;
        m_fHaveSaved = true;
        // With no current settings to carry over, prepare the same raw mode as Open does.
        if (!haveNow) {
            now = opened;
            now.c_cflag &= ~CRTSCTS;
            cfmakeraw(&now);
            now.c_cc[VMIN] = 1;
            now.c_cc[VTIME] = 0;
        }
        tcflush(m_cFD.get(), TCIOFLUSH);
        tcsetattr(m_cFD.get(), TCSANOW, &now);
    }
    return true;
}

void CIOSerial::Close() {
    if (!m_cFD) return;
    // Has to come before the reset, which gives up the descriptor.
    if (m_fHaveSaved) tcsetattr(m_cFD.get(), TCSANOW, &m_sSaved);
    m_cFD.reset();
    m_fHaveSaved = false;
}

void CIOSerial::WriteChar(char c) {
    WritePort(m_cFD.get(), &c, 1);
}
void CIOSerial::WriteString(const char* text) {
    if (text) WritePort(m_cFD.get(), text, std::strlen(text));
}
void CIOSerial::WriteBytes(const char* data, size_t size) {
    WritePort(m_cFD.get(), data, size);
}

bool CIOSerial::GetAttributes(termios& t) const {
    return m_cFD && tcgetattr(m_cFD.get(), &t) == 0;
}
bool CIOSerial::SetAttributes(const termios& t) {
    return m_cFD && tcsetattr(m_cFD.get(), TCSANOW, &t) == 0;
}

// Discards unread input and unsent output before switching at once, so bytes from before and after
// the change do not mix. Each setter that ends here therefore loses whatever is still queued.
bool CIOSerial::Apply(termios& t) {
    if (!m_cFD) return false;
    tcflush(m_cFD.get(), TCIOFLUSH);
    return tcsetattr(m_cFD.get(), TCSANOW, &t) == 0;
}

bool CIOSerial::SetBaud(speed_t speed) {
    termios t{};
    if (!GetAttributes(t)) return false;
    // These two calls change only the local copy; the port follows in Apply.
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return Apply(t);
}

bool CIOSerial::SetDataBits(int bits) {
    tcflag_t size;
    switch (bits) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return false;
    }
    termios t{};
    if (!GetAttributes(t)) return false;
    // The size is a multi-bit field and must be cleared first: CS7 ORed onto CS8 would still read
    // as CS8.
    t.c_cflag = (t.c_cflag & ~CSIZE) | size;
    return Apply(t);
}

bool CIOSerial::SetStopBits(int bits) {
    if (bits != 1 && bits != 2) return false;
    termios t{};
    if (!GetAttributes(t)) return false;
    if (bits == 2) {
        t.c_cflag |= CSTOPB;
    } else {
        t.c_cflag &= ~CSTOPB;
    }
    return Apply(t);
}

bool CIOSerial::SetParity(EParity parity) {
    termios t{};
    if (!GetAttributes(t)) return false;
    switch (parity) {
        case eNone:
            t.c_cflag &= ~PARENB;
            break;
        case eOdd:
            t.c_cflag |= PARENB | PARODD;
            // With INPCK set and IGNPAR clear, a character with a parity error is not silently
            // dropped; in raw mode it arrives as a zero byte.
            t.c_iflag |= INPCK;
            t.c_iflag &= ~IGNPAR;
            break;
        case eEven:
            t.c_cflag |= PARENB;
            t.c_cflag &= ~PARODD;
            t.c_iflag |= INPCK;
            t.c_iflag &= ~IGNPAR;
            break;
        default:
            return false;
    }
    return Apply(t);
}

bool CIOSerial::SetFlowControl(bool xonXoff) {
    termios t{};
    if (!GetAttributes(t)) return false;
    if (xonXoff) {
        t.c_iflag |= IXON | IXOFF;
    } else {
        // IXANY is cleared as well, though switching flow control on does not set it.
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
    }
    return Apply(t);
}

// Sets 19,200 baud, 8 data bits, no parity, one stop bit and no flow control in one Apply, so the
// queues are flushed once. CLOCAL ignores the modem lines, and clearing HUPCL keeps closing from
// dropping them.
void CIOSerial::SetupForEmbedded() {
    termios t{};
    if (!GetAttributes(t)) return;
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    t.c_cflag &= ~(PARENB | CSTOPB | CSIZE | HUPCL | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_iflag &= ~(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR);
    t.c_oflag &= ~(OPOST | ONLCR | OCRNL);
    t.c_lflag &= ~(ECHO | ECHOE | ECHONL | ICANON | ISIG);
    Apply(t);
}

void CIOSerial::IFlush() {
    if (m_cFD) tcflush(m_cFD.get(), TCIFLUSH);
}
// Throws unsent output away; it does not wait for it to be sent.
void CIOSerial::OFlush() {
    if (m_cFD) tcflush(m_cFD.get(), TCOFLUSH);
}
void CIOSerial::IOFlush() {
    if (m_cFD) tcflush(m_cFD.get(), TCIOFLUSH);
}

long CIOSerial::RealWaitUs(double seconds) {
    // Written this way so that NaN also yields 0.
    if (!(seconds > 0.0)) return 0;
    int64_t scaledUs = static_cast<int64_t>(seconds * 1e6);
    int64_t real = qvx::board::RealUsForScaledUs(scaledUs);
    // With the floor at 200,000, a 5 s time-out that scales to 50,000 real microseconds waits
    // 200,000. A 0.1 s time-out has a floor of only 100,000.
    int64_t floor = scaledUs < g_lMinimumWaitUs ? scaledUs : g_lMinimumWaitUs;
    return static_cast<long>(real > floor ? real : floor);
}

void CIOSerial::SetMinimumWaitUs(long us) {
    g_lMinimumWaitUs = us;
}

bool CIOSerial::WaitReadable(int fd, long realUs) {
    if (fd < 0) return false;
    // On a clock that follows a simulator, a reply is due after the scaled time the caller meant,
    // not after the real time: while the simulator is held up, so is the deadline.
    const bool following = qvx::board::IsFollowingClock();
    // In scaled microseconds: a wait of 200,000 at clock scale 10 ends 2,000,000 scaled
    // microseconds from now. It is fixed before the loop because realUs is overwritten below.
    const int64_t deadline =
        following ? qvx::board::ScaledNowUs() +
                        static_cast<int64_t>(static_cast<double>(realUs) * qvx::board::ClockScale())
                  : 0;
    while (true) {
        // Set and time are rebuilt in each pass because select may change both.
        fd_set r;
        FD_ZERO(&r);
        FD_SET(fd, &r);
        timeval tv{realUs / 1000000, realUs % 1000000};
        int rc = select(fd + 1, &r, nullptr, nullptr, &tv);
        if (rc > 0) return true;
        if (rc != 0 && errno != EINTR) return false;
        if (rc == 0) {
            if (!following) return false;
            const int64_t left = deadline - qvx::board::ScaledNowUs();
            if (left <= 0) return false;
            // Sleep again for what is left, but between 200 and 2000 microseconds: the lower bound
            // avoids a busy loop, the upper one makes sure the followed clock is looked at often.
            realUs = static_cast<long>(
                std::clamp<int64_t>(qvx::board::RealUsForScaledUs(left), 200, 2000));
        }
    }
}

bool CIOSerial::GetChar(char& c) {
    if (!WaitReadable(m_cFD.get(), RealWaitUs(5.0))) return false;
    return read(m_cFD.get(), &c, 1) == 1;
}

// Splits the time-out into ten slices and drains the queued characters after each successful wait.
// Whatever arrived before time ran out is returned, so a caller must check the last character to
// know whether the terminator came.
unsigned CIOSerial::Read(char* buffer, unsigned max, float timeout, char terminator) {
    SetEOL(terminator);
    if (!m_cFD || buffer == nullptr || max == 0) return 0;
    long slice = RealWaitUs(timeout) / 10;
    unsigned stored = 0;
    for (int round = 0; round < 10; ++round) {
        if (!WaitReadable(m_cFD.get(), slice)) continue;
        // One character at a time: whatever follows the terminator stays for the next read.
        while (stored < max) {
            char c;
            ssize_t n = read(m_cFD.get(), &c, 1);
            // The queue is empty or the read failed; go back to waiting with the next slice.
            if (n != 1) break;
            // With terminator '\r', the input "\r\rOK\r" stores "OK\r" and returns 3: leading
            // terminators vanish, the final one is stored and counted. Terminator 0 turns both
            // tests off.
            if (stored == 0 && terminator != 0 && c == terminator) continue;
            buffer[stored++] = c;
            if (terminator != 0 && c == terminator) return stored;
        }
        if (stored >= max) return stored;
    }
    return stored;
}

unsigned CIOSerial::Read(char* buffer, unsigned max, char terminator) {
    // For 127 characters the default is about 0.53 s.
    return Read(buffer, max, static_cast<float>(DefaultTimeout(max)), terminator);
}

bool CIOSerial::ReplyContains(const char* text, char terminator) {
    char buf[128];
    // Leaves the last of the 128 bytes for the closing zero. The search stops at a zero byte
    // inside the reply.
    unsigned n = Read(buf, 127, terminator);
    buf[n] = 0;
    return std::strstr(buf, text) != nullptr;
}

CInterconnect::CInterconnect() {
    // On Linux, read-write mode opens a FIFO even when nobody reads it yet; write-only with
    // O_NONBLOCK would fail.
    m_cCommand.reset(open(qvx::board::BoardPath(qvx::board::kPathInterconnectIn).c_str(),
                          O_RDWR | O_NONBLOCK | O_CLOEXEC));
    m_cResponse.reset(open(qvx::board::BoardPath(qvx::board::kPathInterconnectOut).c_str(),
                           O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

void CInterconnect::FlushFIFO() {
    if (!m_cResponse) return;
    char buf[64];
    // Ends when nothing is left or on an error; it relies on the descriptor being non-blocking.
    while (read(m_cResponse.get(), buf, sizeof buf) > 0) {
    }
}

bool CInterconnect::FlashMode() {
    // Must precede the command, or an old answer would be taken for the reply to this one.
    FlushFIFO();
    WritePort(m_cCommand.get(), "1", 1);
    return WaitAfterReset();
}

bool CInterconnect::AppMode() {
    FlushFIFO();
    WritePort(m_cCommand.get(), "2", 1);
    return WaitAfterReset();
}

// One byte of any value counts as the answer. The time is spent in slices of at most 20 ms, so
// 5,000,000 microseconds give 250 rounds.
bool CInterconnect::WaitAfterReset() {
    if (!m_cResponse) return false;
    long left = CIOSerial::RealWaitUs(5.0);
    while (left > 0) {
        long slice = left < 20000 ? left : 20000;
        // A FIFO without a writer reads as end of file at once: keep waiting for the answer.
        if (CIOSerial::WaitReadable(m_cResponse.get(), slice)) {
            char c;
            ssize_t n = read(m_cResponse.get(), &c, 1);
            if (n == 1) return true;
            // End of file makes the wait return immediately, so sleep for the slice; otherwise the
            // whole time-out would be used up in an instant.
            if (n == 0) usleep(static_cast<useconds_t>(slice));
        }
        left -= slice;
    }
    return false;
}

// Expects no answer, so nothing is flushed or awaited.
void CInterconnect::Buzzer() {
    WritePort(m_cCommand.get(), "3", 1);
}
