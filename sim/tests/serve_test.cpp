// The simulator's terminals and FIFOs, opened as the controller opens them, under a root the
// test chooses.
#include "sim/serve.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/board/command_runner.h"
#include "platform/board/paths.h"
#include "platform/board/unique_fd.h"

namespace qvx::sim {
namespace {

using board::CUniqueFd;

// The descriptors this process has open.
int OpenDescriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++count;
        closedir(d);
    }
    return count;
}

// Gives each test a fresh temporary directory as the board's root, so the device paths resolve
// below it, and fails the test if that directory can't be emptied and removed afterwards.
class ServeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/sim_serve_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        qvx::board::SetRoot(m_root);
    }
    void TearDown() override {
        for (const char* p :
             {"/dev/ttyAM0", "/dev/ttyAM1", "/dev/interconnect_in", "/dev/interconnect_out",
              "/var/sim/control", "/var/log/qvx_commands.log"})
            unlink((m_root + p).c_str());
        // rmdir removes only empty directories, so the files go first and "/var" comes after its
        // children. Results are ignored because a test need not have created every path.
        for (const char* d : {"/dev", "/var/sim", "/var/log", "/var"}) rmdir((m_root + d).c_str());
        // This is the real leak check: a file or directory missing from the lists above keeps the
        // root non-empty and makes this rmdir fail.
        EXPECT_EQ(rmdir(m_root.c_str()), 0) << "the simulator left files in " << m_root;
        qvx::board::SetRoot("/");
    }

    // Serves until the descriptor has `count` bytes to read (or a few rounds pass).
    std::string Exchange(CAnalyzerServer& server, int fd, const std::string& out, size_t count) {
        EXPECT_EQ(write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
        std::string in;
        // Stops once `count` bytes are in, or after 20 rounds. A read takes up to 256 bytes, so
        // the result can be longer than `count`; on a timeout it is shorter, and the caller's
        // comparison reports that.
        for (int round = 0; round < 20 && in.size() < count; ++round) {
            server.ServeOnce(100, [] { return 1.0; });
            pollfd p{fd, POLLIN, 0};
            while (poll(&p, 1, 50) > 0) {
                char buf[256];
                ssize_t n = read(fd, buf, sizeof buf);
                // poll also returns a positive value for a hang-up or an error, where read yields
                // nothing; without this break the loop would spin.
                if (n <= 0) break;
                in.append(buf, static_cast<size_t>(n));
                if (in.size() >= count) break;
            }
        }
        return in;
    }

    std::string m_root;
};

TEST_F(ServeTest, TheTerminalAndTheNetworkAroundTheBoardFollowTheirSwitches) {
    board::SetCommandMode(board::CommandMode::Record);
    board::ClearRecordedReplies();
    CAnalyzerServer server{SScenario()};
    std::string error;
    ASSERT_TRUE(server.Open(error)) << error;
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_NONBLOCK
    // lets a read return at once when nothing has arrived.
    CUniqueFd port(open((m_root + "/dev/ttyAM0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_TRUE(port);
    const std::string prompt = "Enter the characters 9Fd~[! and then press Enter\r\n";
    // What comes back on the port within a few rounds of serving.
    auto answer = [&] {
        EXPECT_EQ(write(port.get(), prompt.data(), prompt.size()),
                  static_cast<ssize_t>(prompt.size()));
        std::string in;
        // Runs all three rounds even if bytes arrive early, so an empty result means that the line
        // stayed silent throughout and a longer one shows any surplus bytes.
        for (int round = 0; round < 3; ++round) {
            server.ServeOnce(50, [] { return 1.0; });
            char buf[64];
            ssize_t n;
            while ((n = read(port.get(), buf, sizeof buf)) > 0)
                in.append(buf, static_cast<size_t>(n));
        }
        return in;
    };
    auto ping = [] { return board::RunCommand({"ping", "-c", "4", "192.168.77.100"}); };

    // The six characters named in the prompt come back, ended by a carriage return and no line
    // feed.
    EXPECT_EQ(answer(), "9Fd~[!\r");
    auto r = ping();
    EXPECT_EQ(r.exitStatus, 0);
    // The leading space matters: "0% packet loss" alone would also match inside "100% packet
    // loss".
    EXPECT_NE(r.output.find(" 0% packet loss"), std::string::npos) << r.output;

    EXPECT_TRUE(server.Control("serial_terminal no", 2.0, error)) << error;
    EXPECT_TRUE(server.Control("network down", 2.0, error)) << error;
    EXPECT_EQ(answer(), "");
    r = ping();
    // ping exits with 1 when no reply came and with 2 on other errors, so "down" and "unplugged"
    // are told apart by status as well as by the missing loss summary.
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.output.find(" 100% packet loss"), std::string::npos) << r.output;
    EXPECT_TRUE(server.Control("network unplugged", 2.0, error)) << error;
    r = ping();
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.output.find("packet loss"), std::string::npos) << r.output;
    EXPECT_FALSE(server.Control("network sideways", 2.0, error));
    // The stick out of the USB port: its mount fails, and a recorded mount is done again once the
    // stick is back.
    auto mount = [] { return board::RunCommand({"/bin/mount", "-t", "vfat", "a", "b"}); };
    EXPECT_EQ(mount().exitStatus, 0);
    EXPECT_TRUE(server.Control("usb_stick no", 2.0, error)) << error;
    // 32 is mount's own exit code for a failed mount.
    EXPECT_EQ(mount().exitStatus, 32);

    // Clearing the faults puts the terminal and the network back with the module's faults.
    EXPECT_TRUE(server.Control("servo_stuck yes", 2.0, error)) << error;
    EXPECT_TRUE(server.Control("clear_faults", 3.0, error)) << error;
    EXPECT_FALSE(server.Board().Model().Scenario().servoStuck);
    EXPECT_EQ(answer(), "9Fd~[!\r");
    EXPECT_EQ(ping().exitStatus, 0);
    // No "usb_stick yes" was sent, so this shows that clear_faults put the stick back too.
    EXPECT_EQ(mount().exitStatus, 0);

    port.reset();
    server.Close();
    struct stat st {};
    // lstat doesn't follow links, so a dangling symbolic link left behind would also be caught.
    EXPECT_NE(lstat((m_root + "/var/sim/replies").c_str(), &st), 0);
}

TEST_F(ServeTest, ChainGaugesAndInterconnectAnswerThroughTheBoardPaths) {
    // Taken before the server exists, as the baseline for the comparison after Close.
    const int descriptorsBefore = OpenDescriptors();
    CAnalyzerServer server{SScenario()};
    std::string error;
    ASSERT_TRUE(server.Open(error)) << error;

    CUniqueFd chain(open((m_root + "/dev/ttyAM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_TRUE(chain);
    EXPECT_EQ(Exchange(server, chain.get(), "0QRY;", 13), "0QRY6573,1.0;");

    CUniqueFd gauge(open((m_root + "/dev/ttyAM0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_TRUE(gauge);
    // Waits for a 14-byte reply but compares just the first five characters, leaving the reading
    // that follows unchecked.
    EXPECT_EQ(Exchange(server, gauge.get(), "*0100P3\n", 14).substr(0, 5), "*0001");

    // Opening a FIFO with O_RDWR succeeds on Linux whether or not a reader is present, while
    // O_WRONLY with O_NONBLOCK fails without one.
    CUniqueFd command(open((m_root + "/dev/interconnect_in").c_str(), O_RDWR | O_NONBLOCK));
    CUniqueFd response(open((m_root + "/dev/interconnect_out").c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(command);
    ASSERT_TRUE(response);
    EXPECT_EQ(write(command.get(), "1", 1), 1);
    std::string answer;
    for (int round = 0; round < 20 && answer.empty(); ++round) {
        server.ServeOnce(100, [] { return 2.0; });
        char c;
        if (read(response.get(), &c, 1) == 1) answer.push_back(c);
    }
    EXPECT_EQ(answer, "1");
    EXPECT_TRUE(server.Board().InLoader());

    // A control line switches a fault on.
    CUniqueFd control(open((m_root + "/var/sim/control").c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_TRUE(control);
    std::string controlled;
    // Runs from within ServeOnce; the loop below watches `controlled` to learn that the line was
    // handled. The line arrives without its newline.
    server.onControl = [&](const std::string& line, bool ok, const std::string&) {
        controlled = line + (ok ? " ok" : " refused");
    };
    EXPECT_EQ(write(control.get(), "servo_stuck yes\n", 16), 16);
    for (int round = 0; round < 20 && controlled.empty(); ++round)
        server.ServeOnce(100, [] { return 3.0; });
    EXPECT_EQ(controlled, "servo_stuck yes ok");
    EXPECT_TRUE(server.Board().Model().Scenario().servoStuck);
    control.reset();

    // The controller closing and reopening its port does not hang up the line.
    chain.reset();
    chain.reset(open((m_root + "/dev/ttyAM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_TRUE(chain);
    EXPECT_NE(Exchange(server, chain.get(), "\r", 10).find("Ver"), std::string::npos);

    // These were opened after the baseline count, so they must be closed before the descriptors
    // are counted again; `control` already is.
    for (CUniqueFd* fd : {&chain, &gauge, &command, &response}) fd->reset();
    server.Close();
    // Everything the server opened is closed again, the control FIFO included.
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
    struct stat st {};
    EXPECT_NE(lstat((m_root + "/dev/ttyAM1").c_str(), &st), 0);
    EXPECT_NE(lstat((m_root + "/dev/interconnect_in").c_str(), &st), 0);
    EXPECT_NE(lstat((m_root + "/var/sim/control").c_str(), &st), 0);
}

}  // namespace
}  // namespace qvx::sim

namespace qvx::sim {
namespace {

TEST(PanelServe, DisplayBytesAreDrawnAndTypedKeysReachTheKeypad) {
    char tmpl[] = "/tmp/sim_panel_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string root = tmpl;
    qvx::board::SetRoot(root);
    {
        // Lives in an inner block so that its destructor has run before the checks below that the
        // device is gone and the directories can be removed.
        CPanelServer panel;
        std::string error;
        ASSERT_TRUE(panel.Open(error)) << error;
        struct stat st {};
        EXPECT_EQ(stat((root + "/var/opt/lib/qvx_keypad").c_str(), &st), 0);

        CUniqueFd lcd(open((root + "/dev/lcd").c_str(), O_WRONLY | O_NONBLOCK));
        CUniqueFd kpd(open((root + "/dev/kpd").c_str(), O_RDONLY | O_NONBLOCK));
        ASSERT_TRUE(lcd);
        ASSERT_TRUE(kpd);
        // The literal is split because a hex escape takes every hex digit that follows: joined up,
        // "\x01" would swallow the "6573".
        std::string bytes =
            "\x1bW\x1bl\x1bm\x01\x01"
            "6573 V5.03";
        ASSERT_EQ(write(lcd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        bool changed = false;
        for (int i = 0; i < 10 && !changed; ++i) changed = panel.ServeOnce(100);
        // The row is padded with blanks to 20 columns: ten characters of text and ten spaces.
        EXPECT_EQ(panel.Display().Row(0), "6573 V5.03          ");

        // 'e' gives "E" and Escape (27) gives the pair "AX", hence three bytes from two typed
        // keys.
        panel.Type('e');
        panel.Type(27);
        char keys[8] = {};
        EXPECT_EQ(read(kpd.get(), keys, sizeof keys), 3);
        EXPECT_EQ(std::string(keys, 3), "EAX");

        // A dead key never reaches the keypad device, typed or sent; a dead cell goes blank.
        SScenario faults;
        faults.deadKeys = "E5";
        faults.deadCellRow = 0;
        faults.deadCellColumn = 0;
        EXPECT_TRUE(panel.SetFaults(faults));
        EXPECT_EQ(panel.Display().Row(0), " 573 V5.03          ");
        panel.Type('e');
        // With E and 5 dead, the typed 'e' yields nothing and "A5X6E" loses its 5 and E, leaving
        // "AX6".
        panel.SendKeypadChars("A5X6E");
        EXPECT_EQ(read(kpd.get(), keys, sizeof keys), 3);
        EXPECT_EQ(std::string(keys, 3), "AX6");
        // Setting the same faults again changes nothing, and the return value says so.
        EXPECT_FALSE(panel.SetFaults(faults));
    }
    struct stat st {};
    EXPECT_NE(lstat((root + "/dev/lcd").c_str(), &st), 0);
    rmdir((root + "/dev").c_str());
    rmdir((root + "/var/opt/lib").c_str());
    rmdir((root + "/var/opt").c_str());
    rmdir((root + "/var").c_str());
    EXPECT_EQ(rmdir(root.c_str()), 0);
    qvx::board::SetRoot("/");
}

}  // namespace
}  // namespace qvx::sim
