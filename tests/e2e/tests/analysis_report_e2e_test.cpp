// The analysis report of a finished run, as qvx_app hands it out: printed through the print
// spooler (paged, with page numbers and form feeds), published as the module's HTML page
// (continuous) and transmitted on the serial line (CRLF records). The run is a whole simulated
// analysis with the BJH and Horvath-Kawazoe reports switched on in its setup group.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyzer_run.h"
#include "controller_data_file.h"

namespace {

using e2e::ReadFile;
using e2e::Screen;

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

class AnalysisReportRun : public e2e::AnalyzerRun {
protected:
    void SetUp() override {
        m_clockScale = kReportClockScale;
        AnalyzerRun::SetUp();
    }

    std::string SetupFile() const { return Root() + "/var/opt/lib/6573/setup/M1"; }

    // A first controller writes the setup file; group 0's conditions and report options are
    // replaced in it, and simulator and controller start afresh on it.
    void StartWithReports(const std::string& scenario) {
        ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
        ASSERT_NO_FATAL_FAILURE(StartController());
        ASSERT_TRUE(WaitFor(
            [&] { return ReadFile(SetupFile()).find("Common Settings") != std::string::npos; },
            10000));
        ASSERT_NE(TerminateController(), -1) << "the first controller did not end";
        StopSimulator();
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
        std::filesystem::create_directories(Root() + "/dev/usb");
        std::ofstream(Root() + "/dev/usb/lp0") << "";
        std::remove((Root() + "/screen.txt").c_str());
        ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
        if (access((Root() + "/dev/ttyAM0").c_str(), F_OK) != 0)
            std::ofstream(Root() + "/dev/ttyAM0") << "";
        ASSERT_NO_FATAL_FAILURE(StartController());
        // The idle screen (a valve check the sped-up chain missed is retried by the fixture).
        const bool idle =
            WaitForScreen([](const Screen& s) { return s[1].rfind("Ready", 0) == 0; }, 30000);
        ASSERT_TRUE(idle) << ReadFile(Root() + "/screen.txt") << ReadFile(Root() + "/app.log");
        ASSERT_EQ(ReadFile(SetupFile() + ".damaged"), "");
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
            // The simulated sample's mass (the scenarios' "sample_mass 0.5"), typed over the
            // sample information's default.
            if (question.rfind("Sample mass:", 0) == 0) Control("key 0.5");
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
        std::istringstream log(ReadFile(Root() + "/var/log/qvx_commands.log"));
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
        for (const auto& e : std::filesystem::recursive_directory_iterator(Root() + "/var")) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && e.path().extension() == ".html" && name != "recent.html" &&
                name != "about.html")
                page = ReadFile(e.path().string());
        }
        return page;
    }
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
    const std::string data = Root() + "/var/opt/lib/6573/data/M1/";
    ASSERT_TRUE(WaitFor(
        [&] {
            ReadScreen();
            std::string status;
            std::vector<e2e::SDataFilePoint> points;
            return e2e::ParseDataFile(ReadFile(e2e::NewestDataFile(data)), status, points) &&
                   status == "complete";
        },
        200000))
        << ReadFile(Root() + "/app.log");
    ASSERT_TRUE(WaitFor([&] { return !SpooledJob("Serial_Transmission").empty(); }, 20000))
        << ReadFile(Root() + "/var/log/qvx_commands.log");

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
    // Started and Completed on the instrument's clock, the one that times the points: the run
    // spans its evacuation, free space and ten points, well over ten minutes of that clock,
    // while the wall clock moved a few minutes at most.
    const auto stamp = [&](const std::string& label) -> long {
        const size_t at = printed.find(label);
        if (at == std::string::npos) return -1;
        int d = 0, mo = 0, y = 0, h = 0, mi = 0, sec = 0;
        if (std::sscanf(printed.c_str() + at + label.size(), " %d/%d/%d %d:%d:%d", &d, &mo, &y, &h,
                        &mi, &sec) != 6)
            return -1;
        return ((static_cast<long>(d) * 24 + h) * 60 + mi) * 60 + sec;
    };
    const long started = stamp("Started:"), completed = stamp("Completed:");
    ASSERT_GE(started, 0) << printed;
    ASSERT_GE(completed, 0) << printed;
    EXPECT_GE(completed - started, 10 * 60) << printed.substr(0, 1200);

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

// A run cut off after its second point, by a module that stops answering or by a restart of
// qvx_app (the power-failure path), says so on its printed report and its HTML page where a whole
// run says "Completed:", and its data file keeps what cut it off (the log code of a power failure,
// 28; 100 for the silent module).
struct SCutOffCase {
    const char* name;
    bool restart;
    const char* ended;
    int code;
};

void PrintTo(const SCutOffCase& c, std::ostream* os) {
    *os << c.name;
}

class CutOffReport : public AnalysisReportRun, public ::testing::WithParamInterface<SCutOffCase> {};

TEST_P(CutOffReport, ThePrintedReportAndThePageSayHowTheRunEnded) {
    const SCutOffCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithReports(
        "serial M1\npo_tube yes\nsample_mass 0.5\nbet_area 100\nbet_c 100\nadsorption_tau 3\n"));
    PressAnalyze();
    const std::string data = Root() + "/var/opt/lib/6573/data/M1/";
    auto read = [&](std::string& status, std::vector<e2e::SDataFilePoint>& points) {
        ReadScreen();
        return e2e::ParseDataFile(ReadFile(e2e::NewestDataFile(data)), status, points);
    };
    std::string status;
    std::vector<e2e::SDataFilePoint> points;
    ASSERT_TRUE(WaitFor([&] { return read(status, points) && points.size() >= 2; }, 200000))
        << "two points: " << ReadFile(Root() + "/app.log");
    if (c.restart) {
        ASSERT_NE(TerminateController(), -1) << "the controller did not end";
        ASSERT_NO_FATAL_FAILURE(StartController());
    } else {
        Control("silent_after 0");
    }
    ASSERT_TRUE(WaitFor([&] { return read(status, points) && status == "complete"; }, 120000))
        << "the run's end: " << ReadFile(Root() + "/app.log");
    EXPECT_LT(points.size(), 10u);
    EXPECT_EQ(e2e::DataFileCutOff(ReadFile(e2e::NewestDataFile(data))), c.code)
        << ReadFile(e2e::NewestDataFile(data));
    ASSERT_TRUE(WaitFor([&] { return !SpooledJob("Print").empty(); }, 30000))
        << ReadFile(Root() + "/var/log/qvx_commands.log");
    const std::string printed = SpooledJob("Print");
    EXPECT_NE(printed.find(c.ended), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Completed:"), std::string::npos) << printed;
    ASSERT_TRUE(WaitFor([&] { return HtmlPage().find(c.ended) != std::string::npos; }, 10000))
        << HtmlPage();
    EXPECT_EQ(HtmlPage().find("Completed:"), std::string::npos) << HtmlPage();
}

INSTANTIATE_TEST_SUITE_P(Ends, CutOffReport,
                         ::testing::Values(SCutOffCase{"SilentModule", false, "Cut off:", 100},
                                           SCutOffCase{"Restart", true, "Power fail:", 28}),
                         [](const ::testing::TestParamInfo<SCutOffCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
