// The analysis report of a finished run, as qvx_app hands it out: printed through the print
// spooler (paged, with page numbers and form feeds), published as the module's HTML page
// (continuous) and transmitted on the serial line (CRLF records). The run is a whole simulated
// analysis with the BJH and Horvath-Kawazoe reports switched on in its setup group.
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyzer_run.h"
#include "controller_data_file.h"
#include "platform/board/unique_fd.h"

namespace {

using e2e::FreePort;
using e2e::ReadFile;
using e2e::RemoveEntry;

constexpr int kReportClockScale = 80;

// Seven adsorption points (0.05 to 0.4) and three desorption points, free space measured,
// equilibration every 2 s.
const char* const kReportConditions =
    "10\n5\n902\n1\n1000\n0.05\n0.4\n"
    "7 [ 0.05 0.1 0.15 0.2 0.25 0.3 0.4 ]\n"
    "3 [ 0.35 0.25 0.15 ]\n"
    "1100\n2\n60\n";

// Lines of group 0's report options (counted from its heading) switched to "yes" (101): print,
// transmit, the BJH report with both branches, and the Horvath-Kawazoe report.
constexpr int kPrintLine = 1, kTransmitLine = 2, kBjhLine = 46, kBjhAdsorptionLine = 49,
              kBjhDesorptionLine = 52, kHkLine = 58;

class AnalysisReportRun : public ::testing::Test {
protected:
    using Screen = std::array<std::string, 4>;

    void SetUp() override {
        char dir[] = "/tmp/qvx_e2e_rp_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_root = dir;
    }
    void TearDown() override {
        e2e::StopProcess(m_app, 5000);
        e2e::StopProcess(m_sim, 5000);
        if (m_root.rfind("/tmp/qvx_e2e_rp_", 0) == 0)
            nftw(m_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    pid_t Spawn(const std::vector<std::string>& argv, const std::string& log) {
        return e2e::SpawnOnScaledClock(argv, log, kReportClockScale);
    }
    void SpawnSimulator() {
        m_sim = Spawn({e2e::kBinDir + "/sim_analyzer", "--root", m_root, "--scenario",
                       m_root + "/scenario.txt", "--clock-scale", std::to_string(kReportClockScale),
                       "--panel", m_root + "/screen.txt"},
                      m_root + "/sim.log");
        ASSERT_TRUE(WaitFor(
            [&] { return access((m_root + "/var/sim/control").c_str(), F_OK) == 0; }, 10000));
    }
    void SpawnController() {
        m_app = Spawn({e2e::kBinDir + "/qvx_app", "--root", m_root, "--tcp-port",
                       std::to_string(FreePort(SOCK_STREAM)), "--udp-port",
                       std::to_string(FreePort(SOCK_DGRAM))},
                      m_root + "/app.log");
    }
    std::string SetupFile() const { return m_root + "/var/opt/lib/6573/setup/M1"; }

    // A first controller writes the setup file; group 0's conditions and report options are
    // replaced in it, and simulator and controller start afresh on it.
    void StartWithReports(const std::string& scenario) {
        std::ofstream(m_root + "/scenario.txt") << scenario;
        ASSERT_NO_FATAL_FAILURE(SpawnSimulator());
        SpawnController();
        ASSERT_TRUE(WaitFor(
            [&] { return ReadFile(SetupFile()).find("Common Settings") != std::string::npos; },
            10000));
        e2e::StopProcess(m_app, 5000);
        e2e::StopProcess(m_sim, 5000);
        std::string text = ReadFile(SetupFile());
        const size_t group = text.find("# == Setup Group 0 ==");
        const std::string conditions = "# Analysis Conditions\n";
        size_t from = text.find(conditions, group);
        ASSERT_NE(from, std::string::npos) << text;
        from += conditions.size();
        const size_t to = text.find("\n\n", from);
        ASSERT_NE(to, std::string::npos);
        text.replace(from, to + 1 - from, kReportConditions);

        const size_t report = text.find("# Report Options\n", group);
        ASSERT_NE(report, std::string::npos) << text;
        std::vector<size_t> starts{report};
        for (size_t at = text.find('\n', report); at != std::string::npos && starts.size() < 70;
             at = text.find('\n', at + 1))
            starts.push_back(at + 1);
        for (int line : {kHkLine, kBjhDesorptionLine, kBjhAdsorptionLine, kBjhLine, kTransmitLine,
                         kPrintLine}) {
            const size_t at = starts[static_cast<size_t>(line)];
            ASSERT_EQ(text.substr(at, 4), "100\n") << "report option line " << line << "\n"
                                                   << text.substr(report, 600);
            text.replace(at, 3, "101");
        }
        std::ofstream(SetupFile(), std::ios::trunc) << text;

        // The printer on its port and the first serial port, as the board has them.
        std::filesystem::create_directories(m_root + "/dev/usb");
        std::ofstream(m_root + "/dev/usb/lp0") << "";
        std::remove((m_root + "/screen.txt").c_str());
        ASSERT_NO_FATAL_FAILURE(SpawnSimulator());
        if (access((m_root + "/dev/ttyAM0").c_str(), F_OK) != 0)
            std::ofstream(m_root + "/dev/ttyAM0") << "";
        SpawnController();
        // The idle screen; a valve check that the sped-up chain could not answer in time is
        // retried with [ENTER], as the operator would.
        auto lastRetry = std::chrono::steady_clock::now() - std::chrono::seconds(10);
        const bool idle = WaitFor(
            [&] {
                const Screen s = ReadScreen();
                if (s[2].rfind("Valve failure", 0) == 0 &&
                    std::chrono::steady_clock::now() - lastRetry > std::chrono::seconds(2)) {
                    lastRetry = std::chrono::steady_clock::now();
                    Control("key E");
                }
                return s[1].rfind("Reload", 0) == 0;
            },
            30000);
        ASSERT_TRUE(idle) << ReadFile(m_root + "/screen.txt") << ReadFile(m_root + "/app.log");
        ASSERT_EQ(ReadFile(SetupFile() + ".damaged"), "");
    }

    bool WaitFor(const std::function<bool()>& cond, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return cond();
    }
    Screen ReadScreen() {
        Screen s;
        std::ifstream in(m_root + "/screen.txt");
        for (auto& row : s) std::getline(in, row);
        return s;
    }
    int TimesTaken(const std::string& line) const {
        const std::string log = ReadFile(m_root + "/sim.log"), taken = "control: " + line + "\n";
        int n = 0;
        for (size_t at = log.find(taken); at != std::string::npos; at = log.find(taken, at + 1))
            ++n;
        return n;
    }
    void Control(const std::string& line) {
        const int before = TimesTaken(line);
        qvx::board::CUniqueFd fd(
            open((m_root + "/var/sim/control").c_str(), O_WRONLY | O_NONBLOCK));
        if (!fd) return;
        const std::string text = line + "\n";
        const ssize_t n = write(fd.get(), text.data(), text.size());
        fd.reset();
        if (n == static_cast<ssize_t>(text.size()))
            WaitFor([&] { return TimesTaken(line) > before; }, 5000);
    }
    // Analyze, then [ENTER] through the operator's questions up to the confirmation.
    void PressAnalyze() {
        Control("key A");
        Control("key 4");
        std::string question;
        WaitFor(
            [&] {
                question = ReadScreen()[2];
                return question.rfind("Select Setup", 0) == 0 ||
                       question.rfind("[ENTER] to Start", 0) == 0;
            },
            5000);
        for (int i = 0; i < 12; ++i) {
            const bool confirm = question.rfind("[ENTER] to Start", 0) == 0;
            Control("key E");
            if (confirm) break;
            const std::string asked = question;
            WaitFor(
                [&] {
                    question = ReadScreen()[2];
                    return question != asked;
                },
                2000);
        }
    }

    // The job file of the newest spooler command for `queue` (recorded, not run, in
    // simulation), or "" while there is none.
    std::string SpooledJob(const std::string& queue) const {
        std::istringstream log(ReadFile(m_root + "/var/log/qvx_commands.log"));
        std::string found;
        for (std::string line; std::getline(log, line);) {
            if (line.find("/usr/bin/lpr") == std::string::npos ||
                line.find("-P" + queue) == std::string::npos)
                continue;
            const size_t space = line.find_last_of(' ');
            found = line.substr(space + 1);
        }
        return found.empty() ? "" : ReadFile(found);
    }
    std::string HtmlPage() const {
        std::string page;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_root + "/var")) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && e.path().extension() == ".html" && name != "recent.html" &&
                name != "about.html")
                page = ReadFile(e.path().string());
        }
        return page;
    }

    std::string m_root;
    pid_t m_sim = -1, m_app = -1;
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(AnalysisReportRun, FinishedRunIsPrintedPublishedAndTransmitted) {
    ASSERT_NO_FATAL_FAILURE(StartWithReports(
        "serial M1\npo_tube yes\nsample_mass 0.5\nbet_area 100\nbet_c 100\nadsorption_tau 3\n"));
    PressAnalyze();
    const std::string data = m_root + "/var/opt/lib/6573/data/M1/";
    ASSERT_TRUE(WaitFor(
        [&] {
            ReadScreen();
            std::string status;
            std::vector<e2e::SDataFilePoint> points;
            return e2e::ParseDataFile(ReadFile(e2e::NewestDataFile(data)), status, points) &&
                   status == "complete";
        },
        200000))
        << ReadFile(m_root + "/app.log");
    ASSERT_TRUE(WaitFor([&] { return !SpooledJob("Serial_Transmission").empty(); }, 20000))
        << ReadFile(m_root + "/var/log/qvx_commands.log");

    const char* const sections[] = {
        "BET Multipoint Surface Area Report", "BJH Adsorption Pore Distribution Report",
        "BJH Desorption Pore Distribution Report", "Horvath-Kawazoe Report"};

    // Printed: the top margin, the page number ending in column 76 on line 5, the title block
    // with the module's serial number, every section, and a form feed after every page.
    const std::string printed = SpooledJob("Print");
    const std::vector<std::string> lines = SplitLines(printed);
    ASSERT_GT(lines.size(), 20u) << printed;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], "") << i;
    EXPECT_EQ(lines[4], std::string(70, ' ') + "Page 1");
    EXPECT_NE(printed.find("Serial Number: M1\n"), std::string::npos) << printed;
    for (const char* s : sections) EXPECT_NE(printed.find(s), std::string::npos) << s;
    // BJH adsorption, BJH desorption and Horvath-Kawazoe each open a page of their own.
    EXPECT_GE(std::count(printed.begin(), printed.end(), '\f'), 4);
    EXPECT_EQ(printed.back(), '\f');
    EXPECT_NE(printed.find(std::string(70, ' ') + "Page 2\n"), std::string::npos);
    // The BET section recovers the simulated sample's 100 m2/g; the BJH section sums its
    // table, and the HK section names its geometry.
    const size_t area = printed.find("Surface Area:");
    ASSERT_NE(area, std::string::npos);
    EXPECT_NEAR(std::stod(printed.substr(printed.find_first_not_of(' ', area + 13))), 100.0, 3.0);
    EXPECT_NE(printed.find("BJH Pore Volume:"), std::string::npos);
    EXPECT_NE(printed.find("Slit Pore Geometry (Original H-K)"), std::string::npos);

    // The HTML page: the same report, continuous (no page numbers, no form feeds), as text.
    const std::string html = HtmlPage();
    ASSERT_NE(html.find("<pre>\n"), std::string::npos) << html;
    for (const char* s : sections) EXPECT_NE(html.find(s), std::string::npos) << s;
    EXPECT_EQ(html.find('\f'), std::string::npos);
    EXPECT_EQ(html.find("Page 1"), std::string::npos);

    // The serial transmission: records ending in CRLF, no bare line feeds, no form feeds.
    const std::string sent = SpooledJob("Serial_Transmission");
    ASSERT_FALSE(sent.empty());
    // The last record's CRLF, then the transmission's end-of-file byte 0x1A.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.substr(sent.size() - 3), "\r\n\x1A");
    for (size_t at = sent.find('\n'); at != std::string::npos; at = sent.find('\n', at + 1))
        ASSERT_EQ(sent[at - 1], '\r') << "line feed without CR at " << at;
    EXPECT_EQ(sent.find('\f'), std::string::npos);
    // The header's sample mass record, in the stream's plain number form.
    EXPECT_NE(sent.find("\r\n0.5\r\n"), std::string::npos) << sent;
}

}  // namespace
