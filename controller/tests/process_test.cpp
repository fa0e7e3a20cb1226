// qvx_app as a whole: started with a temporary root, a module on a pseudo-terminal, the
// interconnect device and a display and keypad of this test's making; it must reach the idle
// screen in the chosen language, route keys to the module process, and leave nothing behind
// after SIGTERM.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "controller/setup_options.h"
#include "fakes.h"
#include "platform/board/paths.h"

namespace {

// Reads the display protocol from the display FIFO into four rows of 20 characters.
class CDisplay {
public:
    // The FIFO must already exist. Opening it O_RDWR lets the open succeed before qvx_app has its
    // own end open, and since this descriptor is a writer too, the reader sees no end of file when
    // qvx_app closes. The rows are blanked before the thread starts, so that needs no lock.
    explicit CDisplay(const std::string& path) {
        m_cFD.reset(open(path.c_str(), O_RDWR | O_NONBLOCK));
        for (auto& r : m_rows) r = std::string(20, ' ');
        m_thread = std::thread([this] { Run(); });
    }
    // Run looks at the flag at least once per 20 ms poll, so the join is short. It must come
    // before the members go, as the thread uses the descriptor, the rows and the mutex.
    ~CDisplay() {
        m_fStop = true;
        m_thread.join();
    }
    // Returns a copy made under the lock, so the caller can compare it while the display goes on
    // changing. r must be 0 to 3.
    std::string Row(int r) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rows[r];
    }

private:
    // Takes one byte; the caller holds m_mutex. m_iEsc is the parser state: 0 text, 1 after ESC, 2
    // row expected, 3 column expected. It is a member so that a sequence split over two reads
    // carries on. Example: 27, 'm', 2, 1 puts the cursor at m_iRow 1, m_iCol 0. A letter other
    // than 'l' or 'm' after ESC is dropped and text resumes.
    void Feed(unsigned char c) {
        if (m_iEsc == 1) {
            m_iEsc = 0;
            if (c == 'l') {
                for (auto& r : m_rows) r = std::string(20, ' ');
                m_iRow = m_iCol = 0;
            } else if (c == 'm') {
                m_iEsc = 2;
            }
            return;
        }
        if (m_iEsc == 2) {
            // Positions arrive counted from 1. They are stored unchecked; the bounds test at the
            // write below deals with bad ones.
            m_iRow = c - 1;
            m_iEsc = 3;
            return;
        }
        if (m_iEsc == 3) {
            m_iCol = c - 1;
            m_iEsc = 0;
            return;
        }
        if (c == 27) {
            m_iEsc = 1;
            return;
        }
        // Nothing wraps: past column 19 the characters are dropped while the column still counts
        // on, until a clear or a new position brings the cursor back.
        if (m_iRow >= 0 && m_iRow < 4 && m_iCol >= 0 && m_iCol < 20) m_rows[m_iRow][m_iCol] = c;
        ++m_iCol;
    }
    void Run() {
        while (!m_fStop) {
            pollfd p{m_cFD.get(), POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            unsigned char buf[512];
            ssize_t n = read(m_cFD.get(), buf, sizeof buf);
            // Taken only after the read, so Row never waits for poll. The whole buffer is fed
            // under one lock; if read failed, n is -1 and the loop does nothing.
            std::lock_guard<std::mutex> lock(m_mutex);
            for (ssize_t i = 0; i < n; ++i) Feed(buf[i]);
        }
    }
    qvx::board::CUniqueFd m_cFD;
    std::string m_rows[4];
    int m_iRow = 0, m_iCol = 0, m_iEsc = 0;
    std::mutex m_mutex;
    std::atomic<bool> m_fStop{false};
    std::thread m_thread;
};

// The interconnect device: answers mode switches, counts buzzer sounds.
class CInterconnectDevice {
public:
    // Makes and opens both FIFOs, so it must be constructed before qvx_app is started. The thread
    // reads single bytes from `in`: a '3' is counted and gets no answer, any other byte is echoed
    // to `out` as the reply.
    CInterconnectDevice(const std::string& in, const std::string& out) {
        mkfifo(in.c_str(), 0600);
        mkfifo(out.c_str(), 0600);
        m_cIn.reset(open(in.c_str(), O_RDWR | O_NONBLOCK));
        m_cOut.reset(open(out.c_str(), O_RDWR | O_NONBLOCK));
        m_thread = std::thread([this] {
            while (!m_fStop) {
                pollfd p{m_cIn.get(), POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                char c;
                if (read(m_cIn.get(), &c, 1) != 1) continue;
                if (c == '3') {
                    ++buzzes;
                } else {
                    ssize_t n = write(m_cOut.get(), &c, 1);
                    (void)n;
                }
            }
        });
    }
    ~CInterconnectDevice() {
        m_fStop = true;
        m_thread.join();
    }
    // Atomic because the test reads it while the device thread counts.
    std::atomic<int> buzzes{0};

private:
    qvx::board::CUniqueFd m_cIn, m_cOut;
    std::atomic<bool> m_fStop{false};
    std::thread m_thread;
};

// Lists direct children only, those forked by the process's main thread. Once the process is gone
// the file cannot be opened and the list is empty, so callers must collect the pids beforehand.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t c;
    while (in >> c) out.push_back(c);
    return out;
}

// Skips the header line, then compares the fifth column, the creator's pid. The kernel keeps that
// pid with the segment after the creator has ended, so this also finds segments left behind by a
// dead process.
int SegmentsCreatedBy(pid_t pid) {
    std::ifstream in("/proc/sysvipc/shm");
    std::string line;
    std::getline(in, line);
    int count = 0;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        long key, id, perms, size, cpid;
        if (ss >> key >> id >> perms >> size >> cpid && cpid == pid) ++count;
    }
    return count;
}

// A healthy module in its idle state: the vacuum valve and both valves 4 open, as the start-up's
// valve check wants to read them back.
std::string IdleModuleReply(const std::string& line) {
    if (line.size() >= 5 && line.compare(0, 4, "0GTH") == 0) return "0GTH1F02C;";
    return HealthyModuleReply(line);
}

// Returns at the first true result and does not call cond again, which the waitpid conditions rely
// on: a second call for a reaped child would fail.
bool WaitFor(const std::function<bool()>& cond, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        usleep(20000);
    }
    // One last look, for a condition that came true during the final sleep.
    return cond();
}

TEST(ControllerProcess, BootsToTheIdleScreenTakesKeysAndShutsDownCleanly) {
    CTempRoot root;
    qvx::board::MakeParentDirs("/dev/x");
    qvx::board::MakeParentDirs(qvx::board::kPathKeypadMarker);
    std::ofstream(root.Path(qvx::board::kPathKeypadMarker)) << "";
    CFarEnd module(ChainResponder(IdleModuleReply));
    // Returns the full length of its input and leaves the string argument untouched, so it
    // supplies no reply text.
    CFarEnd gauges([](const std::string& p, std::string&) { return p.size(); });
    ASSERT_EQ(symlink(module.SlavePath().c_str(), root.Path(qvx::board::kPathChainSerial).c_str()),
              0);
    ASSERT_EQ(
        symlink(gauges.SlavePath().c_str(), root.Path(qvx::board::kPathConsoleSerial).c_str()), 0);
    CInterconnectDevice ic(root.Path(qvx::board::kPathInterconnectIn),
                           root.Path(qvx::board::kPathInterconnectOut));
    mkfifo(root.Path(qvx::board::kPathDisplay).c_str(), 0600);
    mkfifo(root.Path(qvx::board::kPathKeypad).c_str(), 0600);
    CDisplay display(root.Path(qvx::board::kPathDisplay));
    // With both ends held here, the open needs no reader and a later write cannot raise SIGPIPE.
    qvx::board::CUniqueFd keypad(
        open(root.Path(qvx::board::kPathKeypad).c_str(), O_RDWR | O_NONBLOCK));

    pid_t app = fork();
    if (app == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        setenv("QVX_CLOCK_SCALE", "10", 1);
        execl(QVX_APP_PATH, "qvx_app", "--root", root.Dir().c_str(), "--language", "2902",
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, and 127 cannot pass for the expected status.
        _exit(127);
    }
    ASSERT_GT(app, 0);

    bool idle = WaitFor(
        [&] {
            return display.Row(1).find(
                       "Pr\xea"
                       "t") == 0;
        },
        20000);
    // EXPECT rather than ASSERT, so that a missing idle screen does not skip the SIGTERM further
    // down.
    EXPECT_TRUE(idle) << "row 0: " << display.Row(0) << "\nrow 1: " << display.Row(1);
    // Compared at the full 20 characters, trailing blank included.
    EXPECT_EQ(display.Row(0), "6573 V5.03 SN1234 p ");
    // The display's own character set: one byte for the accented letter.
    EXPECT_EQ(display.Row(1),
              "Pr\xea"
              "t       P= 12.52 ");

    // A function key the module does not take yet is refused with one beep (the buzzer).
    int before = ic.buzzes;
    ASSERT_EQ(write(keypad.get(), "A5", 2), 2);
    EXPECT_TRUE(WaitFor([&] { return ic.buzzes > before; }, 5000));

    // Module 0 may show its screen before main has forked the last modules.
    std::vector<pid_t> children;
    // The lambda stores each list it fetches, because the pids are needed after main has ended,
    // when they can no longer be looked up.
    EXPECT_TRUE(WaitFor([&] { return (children = ChildrenOf(app)).size() >= 9u; }, 10000))
        << children.size();  // front panel, chain, monitor, six modules
    // Gives the zero at the end its meaning: without it, a run that never created a segment would
    // pass too.
    EXPECT_GT(SegmentsCreatedBy(app), 0);

    kill(app, SIGTERM);
    int status = -1;
    // WNOHANG yields 0 while main runs and its pid once it has ended, which also reaps it and
    // fills status.
    bool ended = WaitFor([&] { return waitpid(app, &status, WNOHANG) == app; }, 10000);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (pid_t c : children) {
        std::ifstream st("/proc/" + std::to_string(c) + "/stat");
        std::string stat;
        std::getline(st, stat);
        // Signal 0 only tests whether the pid exists. It succeeds for a zombie too, so each child
        // must have been reaped as well as ended; the stat line shows the state of one that was
        // not.
        EXPECT_NE(kill(c, 0), 0) << "child " << c << " still there: " << stat;
    }
    EXPECT_EQ(SegmentsCreatedBy(app), 0);
}

// qvx_app started without a language, over a setup file saved in French: the module speaks French
// from its first screen, as the operator chose it before the restart.
TEST(ControllerProcess, TheSetupFilesLanguageHoldsAfterARestart) {
    CTempRoot root;
    qvx::board::MakeParentDirs("/dev/x");
    qvx::board::MakeParentDirs(qvx::board::kPathKeypadMarker);
    std::ofstream(root.Path(qvx::board::kPathKeypadMarker)) << "";
    CFarEnd module(ChainResponder(IdleModuleReply));
    CFarEnd gauges([](const std::string& p, std::string&) { return p.size(); });
    ASSERT_EQ(symlink(module.SlavePath().c_str(), root.Path(qvx::board::kPathChainSerial).c_str()),
              0);
    ASSERT_EQ(
        symlink(gauges.SlavePath().c_str(), root.Path(qvx::board::kPathConsoleSerial).c_str()), 0);
    CInterconnectDevice ic(root.Path(qvx::board::kPathInterconnectIn),
                           root.Path(qvx::board::kPathInterconnectOut));
    SSetupOptions::ResetInstance();
    // Before the language is set, so that the defaults cannot replace it.
    SSetupOptions::Instance()->SetDefaults();
    SSystemOptions::s_sGlobals.cLanguage.SetValue(NNamedValues::EValue(2902));
    // The module's setup file is named by its serial number (the display shows it as SN1234).
    const bool saved = SSetupOptions::Instance()->Save("6573", "1234");
    // Reset ahead of the check on saved: a failing ASSERT returns at once and would leave this
    // instance to later tests.
    SSetupOptions::ResetInstance();
    ASSERT_TRUE(saved);
    mkfifo(root.Path(qvx::board::kPathDisplay).c_str(), 0600);
    mkfifo(root.Path(qvx::board::kPathKeypad).c_str(), 0600);
    CDisplay display(root.Path(qvx::board::kPathDisplay));
    qvx::board::CUniqueFd keypad(
        open(root.Path(qvx::board::kPathKeypad).c_str(), O_RDWR | O_NONBLOCK));

    pid_t app = fork();
    if (app == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        setenv("QVX_CLOCK_SCALE", "10", 1);
        // With no --language argument either, the child gets no language from outside the setup
        // file.
        unsetenv("QVX_LANGUAGE");
        execl(QVX_APP_PATH, "qvx_app", "--root", root.Dir().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(app, 0);
    const bool idle = WaitFor(
        [&] {
            return display.Row(1).find(
                       "Pr\xea"
                       "t") == 0;
        },
        20000);
    EXPECT_TRUE(idle) << "row 0: " << display.Row(0) << "\nrow 1: " << display.Row(1);
    kill(app, SIGTERM);
    int status = -1;
    EXPECT_TRUE(WaitFor([&] { return waitpid(app, &status, WNOHANG) == app; }, 10000));
}

// SIGTERM while main is still forking its children (sent as soon as the first process after the
// chain process exists): every process ends on it and main needs no SIGKILL for any of them.
TEST(ControllerProcess, SigtermWhileTheProcessesStartEndsThemAll) {
    // The signal lands at a slightly different moment each round; every round has its own root,
    // far ends and device.
    for (int round = 0; round < 5; ++round) {
        CTempRoot root;
        qvx::board::MakeParentDirs("/dev/x");
        CFarEnd module(ChainResponder(IdleModuleReply));
        CFarEnd gauges([](const std::string& p, std::string&) { return p.size(); });
        ASSERT_EQ(
            symlink(module.SlavePath().c_str(), root.Path(qvx::board::kPathChainSerial).c_str()),
            0);
        ASSERT_EQ(
            symlink(gauges.SlavePath().c_str(), root.Path(qvx::board::kPathConsoleSerial).c_str()),
            0);
        CInterconnectDevice ic(root.Path(qvx::board::kPathInterconnectIn),
                               root.Path(qvx::board::kPathInterconnectOut));
        std::string err = root.Dir() + "/stderr.txt";
        pid_t app = fork();
        if (app == 0) {
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
            int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            setenv("QVX_CLOCK_SCALE", "10", 1);
            execl(QVX_APP_PATH, "qvx_app", "--root", root.Dir().c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(app, 0);
        // Polled without pause: the window between a fork and the child's own handlers is short.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<pid_t> seen;
        while (std::chrono::steady_clock::now() < end) {
            seen = ChildrenOf(app);
            // Front panel and chain are the first two, so the third child is the first one after
            // the chain process.
            if (seen.size() >= 3) break;
        }
        ASSERT_GE(seen.size(), 3u);
        kill(app, SIGTERM);
        int status = -1;
        bool ended = WaitFor([&] { return waitpid(app, &status, WNOHANG) == app; }, 15000);
        if (!ended) {
            // The children go first: once main is dead they are no longer listed under it. This
            // clean-up also precedes the ASSERT, which would leave the test with processes
            // running.
            for (pid_t c : ChildrenOf(app)) kill(c, SIGKILL);
            kill(app, SIGKILL);
            waitpid(app, &status, 0);
        }
        ASSERT_TRUE(ended) << "round " << round;
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::ifstream in(err);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("did not end on SIGTERM"), std::string::npos) << text;
        EXPECT_EQ(SegmentsCreatedBy(app), 0);
    }
}

}  // namespace

namespace {

// The root is left empty, with no link for a serial port, and no signal is sent: qvx_app has to
// give up by itself.
TEST(ControllerProcess, MissingSerialPortEndsWithTheInternalErrorMessage) {
    CTempRoot root;
    std::string out = root.Dir() + "/stdout.txt";
    pid_t app = fork();
    if (app == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        execl(QVX_APP_PATH, "qvx_app", "--root", root.Dir().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return waitpid(app, &status, WNOHANG) == app; }, 10000));
    EXPECT_TRUE(WIFEXITED(status));
    // Only the low eight bits of an exit status survive, so an exit with -1 shows as 255.
    EXPECT_EQ(WEXITSTATUS(status), 255);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Internal Error: Program exiting.");
}

TEST(ControllerProcess, BadCommandLineIsRefused) {
    pid_t app = fork();
    if (app == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 2);
        // 70000 is above the highest TCP port, 65535. Cut to 16 bits it would become 4464, a valid
        // port, so the range has to be checked on the full number.
        execl(QVX_APP_PATH, "qvx_app", "--tcp-port", "70000", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return waitpid(app, &status, WNOHANG) == app; }, 10000));
    // A failed exec would give 127 and death by a signal 0, so 2 tells the refusal apart from
    // both.
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
