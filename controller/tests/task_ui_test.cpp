// The link process's terminal inputs against the other users of the first serial port: a pty
// stands for the port, a second descriptor on it for the CPU quality test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "controller/task_ui.h"
#include "controller/tasks.h"
#include "fakes.h"

namespace {

bool Watched(const fd_set& set, int fd) {
    return FD_ISSET(fd, &set);
}

volatile sig_atomic_t g_fWatchdogFired = 0;
void WatchdogFired(int) {
    g_fWatchdogFired = 1;
}

// Interrupts a read that waits longer than a second (no restart), so that a loop that would
// block fails the test instead of hanging it.
class CWatchdog {
public:
    CWatchdog() {
        g_fWatchdogFired = 0;
        struct sigaction sa {};
        sa.sa_handler = WatchdogFired;
        sigaction(SIGALRM, &sa, &m_old);
        itimerval t{};
        t.it_value.tv_sec = 1;
        setitimer(ITIMER_REAL, &t, nullptr);
    }
    ~CWatchdog() {
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &m_old, nullptr);
    }
    bool Fired() const { return g_fWatchdogFired != 0; }

private:
    struct sigaction m_old {};
};

class SerialHandOver : public ::testing::Test {
protected:
    void SetUp() override {
        g_fCOMPortFree = 1;
        m_cTerminal.reset(posix_openpt(O_RDWR | O_NOCTTY));
        ASSERT_TRUE(m_cTerminal);
        ASSERT_EQ(grantpt(m_cTerminal.get()), 0);
        ASSERT_EQ(unlockpt(m_cTerminal.get()), 0);
        const std::string slave = ptsname(m_cTerminal.get());
        // The CPU quality test's descriptor on the port, opened as its serial device does.
        m_cTest.reset(open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
        ASSERT_TRUE(m_cTest);
        m_cPort = OpenSerialInput(slave.c_str());
        ASSERT_TRUE(m_cPort);
        m_pSerial = std::make_unique<CSerialStream>(m_cPort.get());  // switches the port to raw
        ASSERT_TRUE(MakeOwnedPipe(m_aKeys));
        fcntl(m_aKeys[0].get(), F_SETFL, O_NONBLOCK);
    }
    void TearDown() override { g_fCOMPortFree = 1; }

    // The terminal types `text`; returns once the port has it.
    void Type(const char* text) {
        const ssize_t size = static_cast<ssize_t>(std::char_traits<char>::length(text));
        ASSERT_EQ(write(m_cTerminal.get(), text, static_cast<size_t>(size)), size);
        pollfd p{m_cTest.get(), POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1);
    }
    // One pass's select() over what the stream watches; true when the port came out ready.
    bool SelectPort(fd_set& set) {
        FD_ZERO(&set);
        m_pSerial->InitFDSet(&set);
        if (!Watched(set, m_cPort.get())) return false;
        timeval tv{2, 0};
        return select(m_cPort.get() + 1, &set, nullptr, nullptr, &tv) == 1;
    }
    std::string Keys() {
        char buf[64];
        ssize_t n = read(m_aKeys[0].get(), buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    std::string TestReads() {
        char buf[64];
        ssize_t n = read(m_cTest.get(), buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }

    qvx::board::CUniqueFd m_cTerminal, m_cTest, m_cPort;
    std::unique_ptr<CSerialStream> m_pSerial;
    OwnedPipe m_aKeys;
};

TEST_F(SerialHandOver, ALentPortIsNotWatchedByEitherStream) {
    OwnedPipe stdinPipe;
    ASSERT_TRUE(MakeOwnedPipe(stdinPipe));
    CInputStream input(stdinPipe[0].get());
    ASSERT_EQ(write(stdinPipe[1].get(), "s", 1), 1);
    ASSERT_NO_FATAL_FAILURE(Type("p"));

    TaskCOMPort(SIGWINCH);  // lent: pending bytes must not wake the loop
    fd_set set;
    FD_ZERO(&set);
    input.InitFDSet(&set);
    m_pSerial->InitFDSet(&set);
    EXPECT_FALSE(Watched(set, stdinPipe[0].get()));
    EXPECT_FALSE(Watched(set, m_cPort.get()));

    TaskCOMPort(SIGWINCH);  // given back: both are watched and read again
    ASSERT_TRUE(SelectPort(set));
    m_pSerial->CheckFDActivity(&set, m_aKeys[1].get(), false);
    FD_ZERO(&set);
    input.InitFDSet(&set);
    ASSERT_TRUE(Watched(set, stdinPipe[0].get()));
    input.CheckFDActivity(&set, m_aKeys[1].get(), false);
    EXPECT_EQ(Keys(), "ps");
}

TEST_F(SerialHandOver, BytesTheTestTookAfterTheSelectDoNotBlockTheLoop) {
    ASSERT_NO_FATAL_FAILURE(Type("x"));
    fd_set set;
    ASSERT_TRUE(SelectPort(set));
    // Between this select() and the read, the port is lent, its byte taken, and given back.
    TaskCOMPort(SIGWINCH);
    ASSERT_EQ(TestReads(), "x");
    TaskCOMPort(SIGWINCH);
    {
        CWatchdog watchdog;
        m_pSerial->CheckFDActivity(&set, m_aKeys[1].get(), false);
        EXPECT_FALSE(watchdog.Fired()) << "the read waited for a byte that was not there";
    }
    EXPECT_EQ(Keys(), "");
    // Nothing to read was no fault: the port is still watched and the next key goes through.
    ASSERT_GE(m_pSerial->FD(), 0);
    ASSERT_NO_FATAL_FAILURE(Type("y"));
    ASSERT_TRUE(SelectPort(set));
    m_pSerial->CheckFDActivity(&set, m_aKeys[1].get(), false);
    EXPECT_EQ(Keys(), "y");
}

TEST_F(SerialHandOver, APortLentAfterTheSelectKeepsItsBytesForTheTest) {
    ASSERT_NO_FATAL_FAILURE(Type("z"));
    fd_set set;
    ASSERT_TRUE(SelectPort(set));
    TaskCOMPort(SIGWINCH);  // the signal lands between select() and the read
    m_pSerial->CheckFDActivity(&set, m_aKeys[1].get(), false);
    EXPECT_EQ(Keys(), "");
    EXPECT_EQ(TestReads(), "z");
}

}  // namespace
