/*
 * Checks path joining, port settings, the scaled clock, the command runner and the two owning
 * helpers for descriptors and locks. The first four keep process-wide state, so the tests set what
 * they depend on and put shared settings back for those that follow. TempRoot gives a test its own
 * folder as root and deletes it afterwards. Tests that switch commands to Run finish in Record, so
 * that later ones do not start real programs by accident.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/board/clock.h"
#include "platform/board/command_runner.h"
#include "platform/board/held_lock.h"
#include "platform/board/paths.h"
#include "platform/board/ports.h"
#include "platform/board/unique_fd.h"

namespace qvx::board {
namespace {

// Points the process root at a new folder for as long as the object lives. The destructor sets "/"
// rather than the earlier root, so two of these should not be nested.
class TempRoot {
public:
    TempRoot() {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char templ[] = "/tmp/qvx_board_test_XXXXXX";
        m_dir = mkdtemp(templ);
        SetRoot(m_dir);
    }
    ~TempRoot() {
        // Remove what the test made; the folder is ours (mkdtemp).
        RunRm();
        SetRoot("/");
    }
    const std::string& Dir() const { return m_dir; }

private:
    // Deleting needs Run mode, since Record would only note the rm command and leave the folder
    // behind. The caller's mode is put back afterwards.
    void RunRm() {
        CommandMode old = GetCommandMode();
        SetCommandMode(CommandMode::Run);
        RunCommand({"rm", "-rf", m_dir});
        SetCommandMode(old);
    }
    std::string m_dir;
};

TEST(BoardPaths, JoinsRootAndBoardPath) {
    // Without a trailing slash here and with one further down: both must give the same prefix,
    // with no doubled or missing slash at the join.
    SetRoot("/tmp/r");
    EXPECT_EQ(BoardPath("/dev/ttyAM1"), "/tmp/r/dev/ttyAM1");
    EXPECT_EQ(BoardPath("dev/lcd"), "/tmp/r/dev/lcd");
    EXPECT_FALSE(IsBoardRoot());
    SetRoot("/tmp/r/");
    EXPECT_EQ(BoardPath(kPathRunAppMarker), "/tmp/r/var/opt/lib/qvx_runapp");
    SetRoot("");
    EXPECT_TRUE(IsBoardRoot());
    EXPECT_EQ(BoardPath("/dev/lcd"), "/dev/lcd");
}

TEST(BoardPaths, RelativeRootBecomesAbsolute) {
    // The result depends on the current folder: from "/work" the root becomes "/work/some/dir/".
    // The test therefore checks only the first character and the tail.
    SetRoot("some/dir");
    EXPECT_EQ(Root().front(), '/');
    EXPECT_NE(Root().find("/some/dir/"), std::string::npos);
    SetRoot("/");
}

TEST(BoardPaths, RootFromEnvironment) {
    setenv("QVX_ROOT", "/tmp/envroot", 1);
    InitRootFromEnvironment();
    EXPECT_EQ(BoardPath("/etc/network/interfaces"), "/tmp/envroot/etc/network/interfaces");
    // With the variable gone, a second call must go back to "/" and not keep the root read before.
    unsetenv("QVX_ROOT");
    InitRootFromEnvironment();
    EXPECT_TRUE(IsBoardRoot());
}

TEST(BoardPaths, MakeParentDirsCreatesFolders) {
    TempRoot root;
    // Creates var, var/opt and var/opt/lib under the root but not the last component, which the
    // stream then creates as a file.
    ASSERT_TRUE(MakeParentDirs(kPathBootVersion));
    // The temporary stream closes at the end of the statement, so the file is complete before
    // access looks for it.
    std::ofstream(BoardPath(kPathBootVersion)) << "x";
    EXPECT_EQ(access((root.Dir() + "/var/opt/lib/qvx_bootversion").c_str(), F_OK), 0);
}

TEST(BoardPorts, ParsePortAcceptsOnlyValidNumbers) {
    // The refused texts stop at different checks: "65536" passes the length and digit tests and
    // fails the range, "999999999999" is too long, and "-5" fails on its first character.
    struct Case {
        const char* text;
        bool ok;
        uint16_t port;
    } cases[] = {{"1040", true, 1040}, {"1", true, 1},      {"65535", true, 65535},
                 {"0", false, 0},      {"65536", false, 0}, {"", false, 0},
                 {"12a", false, 0},    {"-5", false, 0},    {"999999999999", false, 0}};
    for (const auto& c : cases) {
        uint16_t p = 0;
        EXPECT_EQ(ParsePort(c.text, &p), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(p, c.port) << c.text;
        }
    }
}

TEST(BoardPorts, EnvironmentOverridesAndBadValueKeepsDefault) {
    setenv("QVX_TCP_PORT", "15040", 1);
    setenv("QVX_UDP_PORT", "nope", 1);
    // A refused value keeps whatever was set before, so the defaults must be in place first for
    // the UDP check to mean anything.
    SetLinkTcpPort(kDefaultLinkTcpPort);
    SetDiscoveryUdpPort(kDefaultDiscoveryUdpPort);
    // The bad UDP text makes the whole call return false, yet the good TCP value is still taken.
    EXPECT_FALSE(InitPortsFromEnvironment());
    EXPECT_EQ(LinkTcpPort(), 15040);
    EXPECT_EQ(DiscoveryUdpPort(), kDefaultDiscoveryUdpPort);
    unsetenv("QVX_TCP_PORT");
    unsetenv("QVX_UDP_PORT");
    SetLinkTcpPort(kDefaultLinkTcpPort);
}

TEST(BoardPorts, ListenAddressTakesADottedAddressAndKeepsTheLastOnAnythingElse) {
    // Holds only while nothing earlier in the process has set an address, so a new test that sets
    // one must put 0 back.
    EXPECT_EQ(ListenAddress(), 0u) << "the board listens on every interface";
    ASSERT_TRUE(SetListenAddress("127.0.0.1"));
    EXPECT_EQ(ListenAddress(), 0x7F000001u);
    // inet_pton wants exactly four decimal parts from 0 to 255, so a host name, three parts, a
    // trailing space and an IPv6 address all fail.
    for (const char* bad : {"", "localhost", "127.0.0", "256.1.1.1", "1.2.3.4 ", "::1"})
        EXPECT_FALSE(SetListenAddress(bad)) << bad;
    EXPECT_FALSE(SetListenAddress(nullptr));
    EXPECT_EQ(ListenAddress(), 0x7F000001u);
    setenv("QVX_LISTEN_ADDRESS", "0.0.0.0", 1);
    EXPECT_TRUE(InitPortsFromEnvironment());
    EXPECT_EQ(ListenAddress(), 0u);
    unsetenv("QVX_LISTEN_ADDRESS");
}

TEST(BoardClock, ManualClockAdvancesOnSleepWithoutWaiting) {
    UseManualClock(1'000'000);
    EXPECT_EQ(ScaledNowUs(), 1'000'000);
    SleepScaled(3600.0);  // an hour passes at once
    // The LL suffix matters: an hour is 3,600,000,000 microseconds, more than a 32-bit int holds.
    EXPECT_EQ(ScaledNowUs(), 1'000'000 + 3600LL * 1'000'000);
    AdvanceManualClock(500);
    // 1 s at the start, 3600 s slept and 500 microseconds added make 3601.0005 s.
    EXPECT_DOUBLE_EQ(ScaledNowSeconds(), 3601.0005);
    // A negative wait must leave the clock where it is, not turn it back.
    SleepScaled(-1.0);
    EXPECT_DOUBLE_EQ(ScaledNowSeconds(), 3601.0005);
    UseSystemClock();
    EXPECT_FALSE(IsManualClock());
}

TEST(BoardClock, ScaleRunsTimeFasterAndShortensSleeps) {
    SetClockScale(1000.0);
    int64_t before = ScaledNowUs();
    SleepScaled(2.0);  // two scaled seconds: 2 ms of real time
    int64_t after = ScaledNowUs();
    EXPECT_GE(after - before, 2'000'000);
    EXPECT_LT(after - before, 2'000'000 * 50);  // generous bound for a loaded machine
    // At 1000 times speed, 1,000,000 scaled microseconds take 1,000,000 / 1000 = 1000 real ones.
    EXPECT_EQ(RealUsForScaledUs(1'000'000), 1000);
    SetClockScale(1.0);
}

TEST(BoardClock, ScaleFromEnvironmentRejectsNonsense) {
    // Extreme factors would overflow the clock's integer microseconds (a huge one at once, a tiny
    // one in every real wait): refused with a message like any other bad text.
    const char* bad[] = {"0",   "-2",    "abc",    "5x",    "inf",
                         "nan", "1e300", "1e-300", "10001", "0.0009"};
    for (const char* b : bad) {
        // Starting from 1.0 each time lets the last check show that a refused factor changed
        // nothing.
        SetClockScale(1.0);
        setenv("QVX_CLOCK_SCALE", b, 1);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(InitClockFromEnvironment()) << b;
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("QVX_CLOCK_SCALE"), std::string::npos) << b;
        EXPECT_NE(message.find(b), std::string::npos) << message;
        EXPECT_EQ(ClockScale(), 1.0) << b;
    }
    // The direct setter must keep the same limits as the environment text.
    for (double b : {0.0, -2.0, HUGE_VAL, std::nan(""), 1e300, 1e-300, 10001.0, 0.0009}) {
        EXPECT_FALSE(SetClockScale(b)) << b;
        EXPECT_EQ(ClockScale(), 1.0) << b;
    }
    // Both ends of the range are allowed, while 0.0009 and 10001 just outside them were refused
    // above.
    for (const char* good : {"0.001", "10000"}) {
        setenv("QVX_CLOCK_SCALE", good, 1);
        EXPECT_TRUE(InitClockFromEnvironment()) << good;
        EXPECT_EQ(ClockScale(), std::strtod(good, nullptr)) << good;
    }
    setenv("QVX_CLOCK_SCALE", "60", 1);
    EXPECT_TRUE(InitClockFromEnvironment());
    EXPECT_EQ(ClockScale(), 60.0);
    unsetenv("QVX_CLOCK_SCALE");
    SetClockScale(1.0);
}

// A controller following a simulator's clock: the leader's publications are written straight into
// the shared file here, as the simulator's process would.
TEST(BoardClock, AFollowerIsHeldNearTheLeadersLastPublicationAndFreedWhenItEnds) {
    TempRoot root;
    const std::string path = root.Dir() + "/clock.lead";
    std::string error;
    ASSERT_TRUE(SetClockScale(100.0));
    ASSERT_TRUE(FollowClock(path, error)) << error;
    EXPECT_TRUE(IsFollowingClock());
    // Opened without O_CREAT, so this succeeds only if FollowClock has already made the file.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A publication is one 64-bit count of real, unscaled microseconds at offset 0, overwritten
    // each time.
    auto publish = [fd](int64_t realUs) {
        ASSERT_EQ(pwrite(fd, &realUs, sizeof realUs, 0), static_cast<ssize_t>(sizeof realUs));
    };
    // Real time on the monotonic clock, in microseconds; multiplied by the factor 100 it can be
    // compared with ScaledNowUs.
    auto realNow = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
    };

    // Nothing published yet: the clock runs free.
    int64_t before = realNow() * 100;
    EXPECT_GE(ScaledNowUs(), before);

    // A leader last seen two seconds ago holds the clock just past that point, however long the
    // follower looks.
    const int64_t lead = realNow() - 2'000'000;
    publish(lead);
    // The slack is real time, so it is added before scaling. Two equal readings then show that the
    // clock stands still, which a free clock at 100 times speed would not.
    const int64_t held = (lead + kFollowSlackUs) * 100;
    EXPECT_EQ(ScaledNowUs(), held);
    EXPECT_EQ(ScaledNowUs(), held);

    // The leader catches up: so does the clock, and a short wait inside the slack needs no hold.
    publish(realNow());
    before = ScaledNowUs();
    EXPECT_GT(before, held);
    SleepScaled(1.0);  // 10 ms of real time, well inside the slack
    EXPECT_GE(ScaledNowUs() - before, 1'000'000);

    // A leader that ended, or that has not moved for longer than any hold-up, holds nobody.
    for (int64_t gone : {INT64_MAX, realNow() - kFollowStaleUs - 1'000'000}) {
        publish(gone);
        before = realNow() * 100;
        EXPECT_GE(ScaledNowUs(), before) << gone;
    }
    close(fd);
    StopLeadingOrFollowing();
    EXPECT_FALSE(IsFollowingClock());
    SetClockScale(1.0);
}

TEST(BoardClock, TheLeaderPublishesItsTimeAndItsEnd) {
    TempRoot root;
    const std::string path = root.Dir() + "/lead";
    std::string error;
    ASSERT_TRUE(LeadClock(path, error)) << error;
    EXPECT_TRUE(IsLeadingClock());
    // Opens the file afresh on each call, so it sees what another process would see.
    auto read = [&path] {
        int64_t v = 0;
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(&v), sizeof v);
        return v;
    };
    // The leader must have published by the time LeadClock returns, without waiting for a clock
    // reading.
    EXPECT_GT(read(), 0);
    EndClockLead();
    EXPECT_EQ(read(), INT64_MAX);
    StopLeadingOrFollowing();
    // A path that cannot be made is refused with the reason.
    EXPECT_FALSE(LeadClock(root.Dir() + "/missing/folder/lead", error));
    EXPECT_NE(error.find("missing/folder"), std::string::npos) << error;
    EXPECT_FALSE(IsLeadingClock());
}

// Whatever the factor and the wait, the conversions to integer microseconds stay in range.
TEST(BoardClock, ConversionsSaturateInsteadOfOverflowing) {
    ASSERT_TRUE(SetClockScale(kMinClockScale));
    // At the smallest factor, real time is 1000 times scaled time, so this product would not fit
    // in 64 bits and is held at the maximum.
    EXPECT_EQ(RealUsForScaledUs(INT64_MAX), INT64_MAX);
    EXPECT_EQ(RealUsForScaledUs(1'000), 1'000'000);
    ASSERT_TRUE(SetClockScale(kMaxClockScale));
    EXPECT_GT(ScaledNowUs(), 0);
    SetClockScale(1.0);
    UseManualClock(5);
    SleepScaled(1e300);  // a wait for ever ends the manual clock's time, it does not wrap it
    EXPECT_EQ(ScaledNowUs(), INT64_MAX);
    // A further second at the maximum must stay there; plain addition would overflow.
    SleepScaled(1.0);
    EXPECT_EQ(ScaledNowUs(), INT64_MAX);
    UseSystemClock();
}

TEST(BoardCommands, RecordModeRecordsAndLogsWithoutRunning) {
    TempRoot root;
    SetCommandMode(CommandMode::Record);
    // Recorded commands and replies outlive a test, so leftovers would upset the count and the
    // answers below.
    ClearRecordedCommands();
    ClearRecordedReplies();
    SetRecordedReply("/sbin/ifconfig", 0, "eth0 inet 10.0.0.2\n");
    auto r = RunCommand({"/sbin/ifconfig", "eth0"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.output, "eth0 inet 10.0.0.2\n");
    // A would-be injection stays one argument and is never run.
    auto d = RunCommand({"/bin/date", "-s", "2026-01-02 03:04; rm -rf /"});
    EXPECT_EQ(d.exitStatus, 0);
    // An ASSERT, because the next line would index past the end if a command were missing.
    ASSERT_EQ(RecordedCommands().size(), 2u);
    EXPECT_EQ(RecordedCommands()[1][2], "2026-01-02 03:04; rm -rf /");
    std::ifstream log(BoardPath(kPathCommandLog));
    std::stringstream ss;
    ss << log.rdbuf();
    // The log quotes the argument with spaces so that it reads as one, while the recorded list
    // keeps it unquoted.
    EXPECT_EQ(ss.str(), "/sbin/ifconfig eth0\n/bin/date -s \"2026-01-02 03:04; rm -rf /\"\n");
    ClearRecordedReplies();
}

TEST(BoardCommands, RecordedCommandAnswersWithTheReplyASimulatorLeft) {
    TempRoot root;
    SetCommandMode(CommandMode::Record);
    ClearRecordedReplies();
    // The "/x" is a dummy last component: MakeParentDirs creates only what lies above it, which
    // here includes the reply folder itself.
    ASSERT_TRUE(MakeParentDirs(std::string(kPathRecordedReplies) + "/x"));
    const std::string dir = BoardPath(kPathRecordedReplies) + "/";
    // A reply file holds the exit status on its first line and the output after it. A status that
    // is not a number, one above 255, or a missing line end makes the file count as absent, giving
    // status 0 and no output.
    struct Case {
        const char* file;  // the reply file's text; nullptr: none
        std::vector<std::string> argv;
        int status;
        const char* output;
    } cases[] = {
        // Found by the program's last path component.
        {"1\n4 packets transmitted, 0 received, 100% packet loss\n",
         {"/bin/ping", "-c", "4", "10.0.0.9"},
         1,
         "4 packets transmitted, 0 received, 100% packet loss\n"},
        {"0\n", {"ping"}, 0, ""},
        // Not a reply: the plain recorded answer.
        {nullptr, {"ping"}, 0, ""},
        {"x\nout\n", {"ping"}, 0, ""},
        {"256\nout\n", {"ping"}, 0, ""},
        {"no line end", {"ping"}, 0, ""},
    };
    for (const Case& c : cases) {
        // Removes the previous case's file, so that the case without one really finds none.
        unlink((dir + "ping").c_str());
        if (c.file) std::ofstream(dir + "ping") << c.file;
        auto r = RunCommand(c.argv);
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.exitStatus, c.status) << (c.file ? c.file : "none");
        EXPECT_EQ(r.output, c.output) << (c.file ? c.file : "none");
    }
    // A reply set in the process comes first.
    std::ofstream(dir + "ping") << "1\nfrom the file\n";
    SetRecordedReply("ping", 0, "set here\n");
    EXPECT_EQ(RunCommand({"ping"}).output, "set here\n");
    ClearRecordedReplies();
}

// Without QVX_COMMANDS the root decides: "/" gives Run and any other root gives Record. The
// variable overrides that, as "run" does here under "/tmp/x".
TEST(BoardCommands, EnvironmentChoosesMode) {
    SetRoot("/");
    unsetenv("QVX_COMMANDS");
    InitCommandsFromEnvironment();
    EXPECT_EQ(GetCommandMode(), CommandMode::Run);
    SetRoot("/tmp/x");
    InitCommandsFromEnvironment();
    EXPECT_EQ(GetCommandMode(), CommandMode::Record);
    setenv("QVX_COMMANDS", "run", 1);
    InitCommandsFromEnvironment();
    EXPECT_EQ(GetCommandMode(), CommandMode::Run);
    unsetenv("QVX_COMMANDS");
    SetRoot("/");
    SetCommandMode(CommandMode::Record);
}

TEST(BoardCommands, RunModePassesArgumentsInputAndStatus) {
    SetCommandMode(CommandMode::Run);
    auto r = RunCommand({"cat"}, "line one\nline two\n");
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "line one\nline two\n");
    // Shell characters are plain argument text.
    auto e = RunCommand({"echo", "$HOME;", "`id`"});
    EXPECT_EQ(e.output, "$HOME; `id`\n");
    auto f = RunCommand({"false"});
    EXPECT_EQ(f.exitStatus, 1);
    // A program that cannot be started is told apart from one that ran and failed, such as "false"
    // with status 1. An empty command also counts as not started.
    auto missing = RunCommand({"/nonexistent/program"});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(RunCommand({}).started);
    SetCommandMode(CommandMode::Record);
}

TEST(BoardCommands, RunModeKillsProgramPastTimeLimit) {
    SetCommandMode(CommandMode::Run);
    // The limit is 0.1 s against a 10 s sleep. A killed program has no exit status of its own, so
    // -1 is reported.
    auto r = RunCommand({"sleep", "10"}, {}, 0.1);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitStatus, -1);
    SetCommandMode(CommandMode::Record);
}

TEST(BoardCommands, FormatQuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(FormatCommandLine({"ping", "-c", "4", "10.1.2.3"}), "ping -c 4 10.1.2.3");
    // An empty argument needs quotes or it would vanish from the line. Inside quotes, a quote mark
    // and a backslash each get a backslash before them.
    EXPECT_EQ(FormatCommandLine({"a", "", "b c", "q\"\\"}), "a \"\" \"b c\" \"q\\\"\\\\\"");
}

}  // namespace
}  // namespace qvx::board

namespace {

// Reading the descriptor flags changes nothing and fails for a closed number. The answer is
// meaningful only while nothing else has opened a file that reuses the number.
bool IsOpenDescriptor(int fd) {
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

// A lock that counts what is done to it.
struct SCountingLock {
    int obtained = 0;
    int released = 0;
    // Counts the call and reports success, so the tests can compare exact numbers of obtains and
    // releases.
    bool Obtain() { return ++obtained > 0; }
    bool Release() { return ++released > 0; }
};

}  // namespace

TEST(BoardResources, OwnedDescriptorClosesOnceAndHandsOnWithRelease) {
    int raw = -1;
    {
        qvx::board::CUniqueFd fd(open("/dev/null", O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd);
        raw = fd.get();
        qvx::board::CUniqueFd moved(std::move(fd));
        EXPECT_FALSE(fd);
        EXPECT_EQ(moved.get(), raw);
        EXPECT_TRUE(IsOpenDescriptor(raw));
    }
    EXPECT_FALSE(IsOpenDescriptor(raw));  // closed when its owner went

    qvx::board::CUniqueFd kept(open("/dev/null", O_RDONLY | O_CLOEXEC));
    raw = kept.release();
    // After release the object holds -1, so reset has nothing to close.
    kept.reset();
    EXPECT_TRUE(IsOpenDescriptor(raw));  // released: the caller owns it now
    qvx::board::CUniqueFd adopted(raw);
    adopted.reset(raw);  // taking the same number again must not close it
    EXPECT_TRUE(IsOpenDescriptor(raw));
    adopted.reset();
    EXPECT_FALSE(IsOpenDescriptor(raw));

    qvx::board::CUniqueFd readEnd, writeEnd;
    ASSERT_TRUE(qvx::board::MakePipe(readEnd, writeEnd));
    // One byte fits in the pipe's buffer, so writing before reading in the same thread does not
    // block.
    ASSERT_EQ(write(writeEnd.get(), "x", 1), 1);
    char c = 0;
    EXPECT_EQ(read(readEnd.get(), &c, 1), 1);
    EXPECT_EQ(c, 'x');
    // No flags were passed to MakePipe, so this checks its close-on-exec default.
    EXPECT_NE(fcntl(readEnd.get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(BoardResources, HeldLockReleasesWhatItHolds) {
    SCountingLock lock;
    {
        qvx::board::CHeldLock held(lock);
        EXPECT_TRUE(held.Held());
        EXPECT_EQ(lock.obtained, 1);
        EXPECT_EQ(lock.released, 0);
        held.Unlock();
        held.Unlock();  // at most once
        EXPECT_EQ(lock.released, 1);
    }
    EXPECT_EQ(lock.released, 1);
    {
        // Adopting skips Obtain but still releases at the end of the scope: obtained stays 1 while
        // released goes to 2.
        qvx::board::CHeldLock adopted(lock, std::adopt_lock);  // obtained by someone before
        EXPECT_EQ(lock.obtained, 1);
    }
    EXPECT_EQ(lock.released, 2);
    {
        // With false the lock is neither obtained nor released, so only "taken" adds to the
        // totals: 2 obtained and 3 released.
        qvx::board::CHeldLock skipped(lock, false);
        EXPECT_FALSE(skipped.Held());
        qvx::board::CHeldLock taken(lock, true);
        EXPECT_TRUE(taken.Held());
    }
    EXPECT_EQ(lock.obtained, 2);
    EXPECT_EQ(lock.released, 3);
}
