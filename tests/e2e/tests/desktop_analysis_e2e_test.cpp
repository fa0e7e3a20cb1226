// An analysis started from the desktop: the desktop's instrument link and analysis wizard (in this
// process, on Qt's event loop) against qvx_app and sim_analyzer as real processes on a fast scaled
// clock. The sample file must end with every point the controller measured, the BET area of its
// report data must be the simulated sample's, and neither a restart of the desktop nor a dropped
// connection in the middle of the run may lose a point. A whole isotherm of the simulated
// mesoporous silica, both branches, gives a report whose pore volumes, micropores, pore size,
// BET area and free space are those of the sample the simulator was told to be. Each free-space
// choice and each Po choice of the combined and the separate Po forms, and absolute pressures,
// give a run whose isotherm is the simulated sample's, also on a 79.5 K bath whose Po is not
// 760 mmHg; a run cut off by a lost connection or by a controller restart says so.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyzer_run.h"
#include "controller_data_file.h"
#include "desktop/calc/bet_calculation.h"
#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/control/frames/panel_prompt.h"
#include "desktop/control/tests/control_test_support.h"
#include "desktop/control/views/status_view.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/subset_options.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_init.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/physical_tcp.h"
#include "desktop/instrument/status_poller.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/sample_tube.h"
#include "desktop/shell/option_keys.h"
#include "e2e_app.h"
#include "linklib/tm1shot.h"
#include "platform/board/unique_fd.h"
#include "qvx_source_dir.h"
#include "sim/isotherm.h"
#include "sim/scenario.h"

extern char** environ;

namespace {

using e2e::FreePort;
using e2e::ReadFile;
using e2e::RemoveEntry;

constexpr int kClockScale = 150;
// Real-time bounds of a run's first points and of a whole run. The controller's waits end only
// on readings the module gave after them, so on a machine loaded on every core a run stretches
// (to about twice its idle time here); the bounds leave room for more than that.
constexpr int kFirstPointsMs = 240000;
constexpr int kWholeRunMs = 300000;
const double kArea = 100.0;

// An application image as the desktop checks it: the version text sits where the u32 at 8 says.
std::vector<char> MakeImage() {
    std::vector<char> image(4096);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    const uint32_t versionAt = 0x3E00100;
    for (int i = 0; i < 4; ++i) image[8 + i] = static_cast<char>((versionAt >> (8 * i)) & 0xFF);
    std::fill(image.begin() + 0x100, image.begin() + 0x120, 0);
    const std::string version = "App 1.0";
    std::copy(version.begin(), version.end(), image.begin() + 0x100);
    return image;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "; ";
    return out;
}

struct SControllerPoint {
    double p, q, po;
};

// Forwards the poller's operation states to the run's distributor.
class StatusBridge : public CInstrument::CObserver {
public:
    explicit StatusBridge(CStatusSource& source) : m_source(source) {}
    void OnOperationState(const CComOperTypes::SOperationState& state) override {
        m_source.Update(state);
    }

private:
    CStatusSource& m_source;
};

// The desktop's side of one analyzer: the started instrument, its status distributor and the
// normal analysis window's wizard, as the instrument system builds them.
struct Desktop {
    std::unique_ptr<CProfileFile> profile;
    std::unique_ptr<CAnalyzerStarter> starter;
    CInstInit6573* init = nullptr;
    std::unique_ptr<CStatusSource> status;
    std::unique_ptr<StatusBridge> bridge;
    std::unique_ptr<COperFERequests> requests;
    SAnalyzerProfile analyzer;
    std::unique_ptr<CAnalysisWizardNormal> wizard;
    std::vector<std::string> errors;
    std::string progress;

    ~Desktop() {
        wizard.reset();
        if (init && init->GetInstrument() && bridge)
            init->GetInstrument()->RemoveObserver(bridge.get());
        status.reset();
        starter.reset();
    }
};

class DesktopAnalysis : public e2e::AnalyzerRun {
protected:
    void SetUp() override {
        e2e::TestApp();
        m_clockScale = kClockScale;
        ASSERT_NO_FATAL_FAILURE(AnalyzerRun::SetUp());
        m_root = Root();
        m_desk = m_root + "/desk";
        std::filesystem::create_directories(m_root + "/opt/bin");
        // The board's boot block (an older one would make the desktop look for another image).
        std::filesystem::create_directories(m_root + "/var/opt/lib");
        std::ofstream(m_root + "/var/opt/lib/qvx_bootversion") << "BootBlock 3.10\n";
        std::filesystem::create_directories(m_desk + "/Hardware");
        std::filesystem::create_directories(m_desk + "/data");
        const auto image = MakeImage();
        for (const std::string& path :
             {m_root + "/opt/bin/qvx_app.bin", m_desk + "/Hardware/6573.BIN"})
            std::ofstream(path, std::ios::binary)
                .write(image.data(), static_cast<long>(image.size()));
        std::ofstream(m_desk + "/6573.ini") << "[Unit 1]\nSerial=M1\nTCPAddr=127.0.0.1\n";
        SCollectedDataSettings::Set(SCollectedDataSettings{});
        RegisterSampleParts();  // as the program does at its start
    }
    void TearDown() override {
        m_desktop.reset();
        CInstInit6573::SetLinkPort(1040);
        CCommPhysicalTCP::SetDiscoveryTarget({});
        AnalyzerRun::TearDown();
    }

    // Runs the desktop's event loop and the link's timers until `cond` holds.
    bool Pump(const std::function<bool()>& cond, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (cond()) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            CTimeOneShot::Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return cond();
    }

    void StartAnalyzer(const std::string& scenario =
                           "serial M1\npo_tube yes\nsample_mass 1.0\nbet_area 100\nbet_c 100\n") {
        ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
        ASSERT_NO_FATAL_FAILURE(StartController());
        // The operator's idle screen (a valve check the sped-up chain missed is retried).
        ASSERT_TRUE(
            WaitForScreen([](const e2e::Screen& s) { return s[1].rfind("Ready", 0) == 0; }, 30000))
            << SimulatorLog();
        m_tcp = TcpPort();
        m_udp = UdpPort();
        CInstInit6573::SetLinkPort(m_tcp);
        CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", static_cast<uint16_t>(m_udp)});
    }

    // Brings the desktop up (again): the analyzer started, its poller, the analysis wizard.
    void StartDesktop() {
        m_desktop.reset();
        m_desktop = std::make_unique<Desktop>();
        Desktop& d = *m_desktop;
        d.profile = std::make_unique<CProfileFile>(CStr::FromUtf8(m_desk + "/6573.ini"));
        SInstInitHooks hooks;
        bool up = false;
        hooks.started = [&up](CInstInit6573&) { up = true; };
        hooks.showMessage = [&d](unsigned id, const std::string&) {
            d.errors.push_back("message " + std::to_string(id));
        };
        hooks.askYesNo = [&d](unsigned id, const std::string&) {
            d.errors.push_back("question " + std::to_string(id));
            return false;
        };
        hooks.progress = [&d](CInstInit6573&, unsigned id) {
            d.progress += " " + std::to_string(id);
        };
        d.starter = std::make_unique<CAnalyzerStarter>(
            [this, &d](uint16_t index) {
                return std::make_unique<CInstConfigBase>(index, *d.profile, m_desk, "6573");
            },
            hooks);
        d.starter->Start(1);
        ASSERT_TRUE(Pump([&] { return up; }, 40000))
            << "the desktop did not bring the analyzer up: " << Joined(d.errors) << "; progress"
            << d.progress;
        ASSERT_FALSE(d.starter->Running().empty());
        d.init = d.starter->Running().front().get();
        CInstrument* inst = d.init->GetInstrument();
        ASSERT_NE(inst, nullptr);
        d.status = std::make_unique<CStatusSource>(inst->GetOperState(), inst->GetOperFE());
        d.bridge = std::make_unique<StatusBridge>(*d.status);
        inst->AddObserver(d.bridge.get());
        d.requests = std::make_unique<COperFERequests>(inst->GetOperFE());
        d.analyzer.serialNumber = "M1";
        d.analyzer.modelLetters = d.init->GetInitSequence()->ModelLetters();
        CAnalysisWizardNormal::SContext ctx;
        ctx.hub = &m_manager;
        ctx.settingsFile = d.init->Config().GetSettingsFileSpec();
        ctx.links.status = d.status.get();
        ctx.links.requests = d.requests.get();
        ctx.links.analyzer = &d.analyzer;
        ctx.showError = [&d](const CStr& text) { d.errors.push_back(text.ToUtf8()); };
        ctx.askYesNo = [](unsigned) { return true; };
        if (m_askText) ctx.askYesNoText = m_askText;
        d.wizard = std::make_unique<CAnalysisWizardNormal>(kModeNormal, std::move(ctx));
    }

    // A sample file with conditions for the simulated pure-BET sample: the BET range in six
    // adsorption points, free space measured, Po entered (option 0, the conditions' default: the
    // start of the run hands the conditions' option to the collected data). Measuring Po at every
    // point is tested by the controller's own runs; here it would only lengthen the run.
    CFileSpec MakeSample() {
        const CFileSpec fileSpec(CStr::FromUtf8(m_desk + "/data/bet.smp"));
        {
            CGasAdsSample s(&m_manager, fileSpec, kAccessExclusive);
            EXPECT_NE(s.Create(CFileSpec()), 0);
        }
        CGasAdsAnalysisCond cond;
        cond.PressureTable.AppendSegment(0.05, 0.30, 0.05);
        cond.FreeSpace.Type = 0;
        cond.PoAndT.poOption = 0;
        EXPECT_TRUE(ctest::StoreConditions(fileSpec, cond));
        return fileSpec;
    }

    void StartRun(const CFileSpec& fileSpec) {
        CAnalysisWizardNormal& w = *m_desktop->wizard;
        w.Enter();
        ASSERT_EQ(w.GetStateId(), 1);
        w.Samples().SetFileSpec(0, fileSpec);
        ASSERT_TRUE(w.Samples().ReloadSample(0, kAccessExclusive));
        w.OnButton(1);
        ASSERT_EQ(w.GetStateId(), 2) << (m_desktop->errors.empty() ? "" : m_desktop->errors.back());
    }

    // The points the controller saved for the run.
    std::vector<SControllerPoint> ControllerPoints() {
        std::vector<SControllerPoint> points;
        std::string status;
        std::vector<e2e::SDataFilePoint> read;
        e2e::ParseDataFile(ReadFile(e2e::NewestDataFile(m_root + "/var/opt/lib/6573/data/M1/")),
                           status, read);
        for (const auto& p : read) {
            SControllerPoint c{};
            c.p = p.p;
            c.q = p.q;
            c.po = p.po;
            points.push_back(c);
        }
        return points;
    }
    // The newest report page the controller keeps of a run (its own pages, not the calibration
    // pages named apart).
    std::string ControllerPage() {
        std::string page;
        auto newest = std::filesystem::file_time_type::min();
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_root + "/var")) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || e.path().extension() != ".html" || name == "recent.html" ||
                name == "about.html" || name.find("-calibration.") != std::string::npos ||
                e.last_write_time() < newest)
                continue;
            newest = e.last_write_time();
            page = ReadFile(e.path().string());
        }
        return page;
    }
    // What cut the controller's newest run off, as its data file keeps it (-1: no such line).
    int ControllerCutOff() {
        return e2e::DataFileCutOff(
            ReadFile(e2e::NewestDataFile(m_root + "/var/opt/lib/6573/data/M1/")));
    }
    // Points the run has saved so far (the run's own copy of the sample, saved after each batch).
    uint16_t SamplePoints() {
        auto s =
            m_desktop && m_desktop->wizard ? m_desktop->wizard->Samples().GetSample(0) : nullptr;
        return s && s->GetCollectedData() ? s->GetCollectedData()->GetPointCount() : 0;
    }
    std::string LinkReport() {
        Desktop& d = *m_desktop;
        std::ostringstream out;
        auto* tcp = dynamic_cast<CCommPhysicalTCP*>(d.init->GetPhysical());
        out << "layer " << (tcp ? tcp->GetState() : -1) << ", unanswered ticks "
            << d.init->GetInstrument()->GetUnansweredTicks() << ", silences "
            << d.init->GetInstrument()->GetSilences() << ", state "
            << d.status->GetLastState().U32At(8) << ", reported "
            << (d.status->GetLastState().U32At(12) & 0xFFFF) << ", asked again "
            << (d.wizard->RunState() ? d.wizard->RunState()->GetReasks() : 0)
            << ", operation requests waiting "
            << d.init->GetInstrument()->GetOperFE()->Outstanding();
        return out.str();
    }
    bool RunEnded() { return m_desktop->wizard->GetStateId() == 3; }

    // Analyze at the front panel, then [ENTER] through the operator's questions of the factory
    // setup group up to the confirmation, each key once the question before has been replaced.
    // Analyze at the panel, every question answered with its default but the sample mass, typed
    // over when `mass` is given.
    void PressAnalyzeAtThePanel(const std::string& mass = "") {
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
            if (!mass.empty() && question.rfind("Sample mass:", 0) == 0) Control("key " + mass);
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
    // The operator starts an analysis at the panel, and the controller's status file names it.
    void StartAnalysisAtThePanel(const std::string& mass = "") {
        PressAnalyzeAtThePanel(mass);
        ASSERT_TRUE(WaitFor(
            [&] {
                return ReadFile(Path("/var/opt/lib/6573/status/M1")).find("\n3404\n") !=
                       std::string::npos;
            },
            20000))
            << ScreenText(ReadScreen());
    }
    // The operator starts the System Check at the panel (Diagnostics, System Check, Enter), with
    // the dewar empty as the check wants it.
    void StartSystemCheckAtThePanel() {
        Control("dewar empty");
        Control("key A");
        Control("key 7");
        ASSERT_TRUE(WaitFor([&] { return ScreenShows("Diagnostic Type?"); }, 10000))
            << ScreenText(ReadScreen());
        Control("key 4");
        ASSERT_TRUE(WaitFor([&] { return ReadScreen()[3].rfind("System Check", 0) == 0; }, 10000))
            << ScreenText(ReadScreen());
        Control("key E");
    }
    bool ScreenShows(const std::string& text) {
        return ScreenText(ReadScreen()).find(text) != std::string::npos;
    }

    // The finished sample: every controller point, in order, and the configured BET area.
    void CheckSample(const CFileSpec& fileSpec) {
        CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
        ASSERT_TRUE(s.IsComplete());
        EXPECT_EQ(s.GetSampleState(), kStateComplete);
        CGasAdsCollectedData& cd = *s.GetCollectedData();
        // The free space the controller measured is the sample's, not the entered default.
        EXPECT_TRUE(cd.IsAnalysisFreeSpaceMeasured());
        double warm = 0, cold = 0;
        EXPECT_TRUE(cd.GetFreeSpace(warm, cold, false));
        std::fprintf(stderr, "free space of the sample file: warm %.4f, cold %.4f\n", warm, cold);
        const auto expected = ControllerPoints();
        ASSERT_EQ(expected.size(), 6u) << ReadFile(m_root + "/app.log");
        ASSERT_EQ(cd.GetPointCount(), expected.size());
        CReportDataSet data;
        ASSERT_EQ(cd.FillReportData(data), kRecalcDone);
        std::vector<double> x = data.Column(kColRelativePressure, 0, data.GetAdsorptionEnd());
        std::vector<double> y = data.Column(kColVolumeAdsorbed, 0, data.GetAdsorptionEnd());
        ASSERT_EQ(x.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(x[i], expected[i].p / expected[i].po, 1e-4) << "point " << i;
            EXPECT_NEAR(y[i], expected[i].q, 1e-3 * expected[i].q + 1e-3) << "point " << i;
        }
        qvx::SBETInput in;
        in.x = x;
        in.y = y;
        for (size_t i = 0; i < x.size(); ++i)
            in.flags.push_back(qvx::CNumBETCalculation::kSelected |
                               qvx::CNumBETCalculation::kInFitRange);
        qvx::CNumBETCalculation bet(in);
        ASSERT_TRUE(bet.Succeeded());
        std::fprintf(stderr, "BET area from the sample file: %.2f m2/g\n", bet.m_surfaceAreaM2PerG);
        EXPECT_NEAR(bet.m_surfaceAreaM2PerG, kArea, 0.02 * kArea);
    }

    std::string m_root, m_desk;
    // Answers the questions before a run whose texts name the sample's values (none: each is
    // answered Yes by its id).
    std::function<bool(unsigned, const CStr&)> m_askText;
    int m_tcp = 0, m_udp = 0;
    CFileManager m_manager{CStr::FromUtf8("6573")};
    std::unique_ptr<Desktop> m_desktop;
};

// The simulated mesoporous silica as its scenario file describes it, on an analyzer with the tall
// elevator (desorption needs it) whose sample settles within seconds.
std::string MesoporousScenario() {
    return ReadFile(std::string(QVX_SOURCE_DIR) + "/sim/scenarios/mesoporous.txt") +
           "\nserial M1\ntall_elevator yes\nadsorption_tau 3\n";
}

// Its whole isotherm: the BET and t-plot range in steps of 0.025, on to 0.9 in steps of 0.1 and
// 0.95, and back down through the hysteresis loop to 0.40 in steps of 0.025, free space measured,
// Po entered as the bath's (the scenario's).
CFileSpec MakeMesoporousSample(CFileManager& manager, const std::string& folder,
                               const qvx::sim::SScenario& scenario) {
    const CFileSpec fileSpec(CStr::FromUtf8(folder + "/meso.smp"));
    CGasAdsSample s(&manager, fileSpec, kAccessExclusive);
    EXPECT_NE(s.Create(CFileSpec()), 0);
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(s.GetPart(kSubsetAnalysisConditions));
    EXPECT_TRUE(info && cond);
    if (!info || !cond) return fileSpec;
    info->Mass.SampleMass = scenario.sampleMassG;
    info->Mass.Density = scenario.sampleDensityGPerCm3;
    cond->PressureTable.AppendSegment(0.05, 0.30, 0.025);
    cond->PressureTable.AppendSegment(0.30, 0.90, 0.1);
    cond->PressureTable.AppendSegment(0.90, 0.95, 0.05);
    cond->PressureTable.AppendSegment(0.95, 0.40, 0.025);
    cond->FreeSpace.Type = 0;
    cond->PoAndT.poOption = 0;
    cond->PoAndT.SetPoValue(scenario.bathPoMmHg);
    // Nitrogen, which the pore-size reports know their Kelvin constant for.
    cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
    EXPECT_NE(s.Create(CFileSpec()), 0);
    return fileSpec;
}

// A least-squares line through (x, y): slope and intercept.
std::pair<double, double> Line(const std::vector<double>& x, const std::vector<double>& y) {
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        mx += x[i] / static_cast<double>(x.size());
        my += y[i] / static_cast<double>(x.size());
    }
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return {sxy / sxx, my - sxy / sxx * mx};
}

TEST_F(DesktopAnalysis, AMesoporousSamplesWholeIsothermReportsThePoresItWasMadeWith) {
    const std::string text = MesoporousScenario();
    qvx::sim::SScenario scenario;
    std::string error;
    ASSERT_TRUE(qvx::sim::ParseScenario(text, scenario, error)) << error;
    const qvx::sim::CIsotherm isotherm(scenario);
    // The sample's conditions and the report types, registered as the program registers them.
    const reportwin::SRegisteredParts registered;
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer(text));
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const CFileSpec fileSpec = MakeMesoporousSample(m_manager, m_desk + "/data", scenario);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    // About two minutes on an idle machine; a machine busy on every core stretches the run, whose
    // waits end on readings that come late, so the bound leaves room within the test's limit.
    ASSERT_TRUE(Pump([&] { return RunEnded(); }, 420000))
        << "points in the sample: " << SamplePoints() << "\n"
        << ReadFile(m_root + "/app.log");
    std::fprintf(stderr, "whole isotherm: %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

    // The sample's report as the program makes it, with the summary, BET, t-plot and BJH
    // desorption reports chosen.
    CGasAdsSample sample(&m_manager, fileSpec, kAccessSharedRead);
    ASSERT_TRUE(sample.IsComplete());
    ASSERT_EQ(sample.GetCollectedData()->GetPointCount(), ControllerPoints().size());
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    for (uint16_t code : {uint16_t{kCodeSummary}, uint16_t{kCodeBet}, CTPlotReportType::kCode,
                          uint16_t{kCodeBjhDesorption}, CMPMethodReportType::kCode})
        options->SelectReport(code);
    auto* summary = dynamic_cast<CSummaryReportType*>(options->FindReportType(kCodeSummary));
    auto* bet = dynamic_cast<CBETReportType*>(options->FindReportType(kCodeBet));
    auto* tplot = dynamic_cast<CTPlotReportType*>(options->FindReportType(CTPlotReportType::kCode));
    auto* bjh = dynamic_cast<CBJHBaseReportType*>(options->FindReportType(kCodeBjhDesorption));
    ASSERT_TRUE(summary && bet && tplot && bjh);
    bjh->outputs[0] = 1;  // the tabular report
    auto model = std::make_shared<CReportModel>();
    CGasAdsReportGen report(&sample, options, model.get(), &m_manager);
    ASSERT_TRUE(report.GetRunErrors().empty());
    ASSERT_TRUE(summary->CalcTotalPoreVolumes(report));

    const double liquid = qvx::sim::kCm3StpPerCm3Liquid;
    // Total pore volume at 0.95: the micropores, the mesopores and the film on the outer surface
    // the scenario's area leaves beside the mesopores' walls.
    const double total = scenario.microporeVolumeCm3PerG + scenario.mesoporeVolumeCm3PerG +
                         isotherm.ExternalFilm(0.95) / liquid;
    std::fprintf(stderr, "total pore volume %.4f (expected %.4f)\n",
                 summary->adsTotalPoreVolumeValue, total);
    EXPECT_NEAR(summary->adsTotalPoreVolumeValue, total, 0.03 * total);

    // t-plot: the micropore volume.
    std::fprintf(stderr, "t-plot micropore volume %.4f\n", tplot->GetMicroporeVolume());
    EXPECT_NEAR(tplot->GetMicroporeVolume(), scenario.microporeVolumeCm3PerG,
                0.1 * scenario.microporeVolumeCm3PerG);

    // BJH desorption. The scenario's mesopores are a normal distribution of diameters (mean m,
    // spread s) and so symmetric: half their volume lies in pores wider than m, and the report's
    // cumulative volume, read from the widest pores down and interpolated on the log scale the
    // plot uses, reaches half of its total at m. Its dV/dlog(D) is D times the density, whose
    // largest value lies where d/dD [D exp(-(D-m)^2 / 2s^2)] = 0, D = m/2 + sqrt(m^2/4 + s^2)
    // (8.27 nm for 8 and 1.5): the interval holding the largest dV/dlog(D) is that one or, as the
    // measured pressures fall, its neighbour.
    const qvx::CBJHCalc& pores = bjh->GetResult(0);
    ASSERT_EQ(pores.m_status, qvx::CBJHCalc::eComputed);
    const std::vector<double> bounds = pores.GetBoundaryDiameters();  // widest first, angstrom
    const std::vector<double> volumes = pores.GetVolumeIncrements();
    ASSERT_EQ(bounds.size(), volumes.size() + 1);
    double peak = 0, sum = 0;
    size_t peakIndex = 0;
    for (size_t i = 0; i < volumes.size(); ++i) {
        const double perLog = volumes[i] / std::fabs(std::log10(bounds[i] / bounds[i + 1]));
        std::fprintf(stderr, "  BJH %.2f-%.2f nm: %.5f cm3/g, %.4f per log\n", bounds[i] / 10,
                     bounds[i + 1] / 10, volumes[i], perLog);
        if (perLog > peak) {
            peak = perLog;
            peakIndex = i;
        }
        sum += volumes[i];
    }
    ASSERT_GT(sum, 0.0);
    double median = 0, below = 0;
    for (size_t i = 0; i < volumes.size() && median == 0; ++i) {
        if (below + volumes[i] >= 0.5 * sum) {
            const double f = (0.5 * sum - below) / volumes[i];
            median = std::pow(10.0, std::log10(bounds[i]) +
                                        f * (std::log10(bounds[i + 1]) - std::log10(bounds[i]))) /
                     10.0;
        }
        below += volumes[i];
    }
    const double m = scenario.mesoporeDiameterNm;
    const double s = scenario.mesoporeSpreadNm;
    const double mode = m / 2 + std::sqrt(m * m / 4 + s * s);
    const double peakWide = bounds[peakIndex > 0 ? peakIndex - 1 : 0] / 10.0;
    const double peakNarrow = bounds[std::min(peakIndex + 2, bounds.size() - 1)] / 10.0;
    std::fprintf(stderr,
                 "BJH desorption: half the volume at %.2f nm, largest dV/dlog(D) at %.2f-%.2f nm "
                 "(with its neighbours %.2f-%.2f), cumulative volume %.4f\n",
                 median, bounds[peakIndex] / 10, bounds[peakIndex + 1] / 10, peakWide, peakNarrow,
                 bjh->GetCumulativePoreVolume());
    EXPECT_NEAR(median, m, 0.05 * m);
    EXPECT_GE(mode, peakNarrow);
    EXPECT_LE(mode, peakWide);
    EXPECT_NEAR(bjh->GetCumulativePoreVolume(), scenario.mesoporeVolumeCm3PerG,
                0.1 * scenario.mesoporeVolumeCm3PerG);

    // MP: over the whole isotherm the mesopores' condensation bends the thickness plot upward,
    // and the method's envelope would count their 0.6 cm3/g as micropores; the MP pages say the
    // method does not apply instead.
    auto* mp =
        dynamic_cast<CMPMethodReportType*>(options->FindReportType(CMPMethodReportType::kCode));
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(mp->Refusal(), unsigned{kTxtMPNotApplicable});
    EXPECT_EQ(mp->GetPoreVolume(), 0);

    // BET: the micropores fill below the BET range, so the area is not the scenario's film
    // area; a line through the BET transform of the simulator's own uptake at the report's
    // pressures gives the line the report must fit. Its intercept lies close to zero (the filled
    // micropores bend the transform down, and C comes out negative, as it does for real
    // microporous solids), so C itself is as uncertain as that intercept: slope and intercept
    // are each held to 1 % of their sum, the inverse monolayer, which holds the area to 1 %.
    const qvx::CNumBETCalculation& fit = bet->GetResult(0);
    ASSERT_GE(fit.m_fitX.size(), 5u);
    std::vector<double> transform;
    for (double x : fit.m_fitX) transform.push_back(x / ((1 - x) * isotherm.UptakeFor(x)));
    const auto [slope, intercept] = Line(fit.m_fitX, transform);
    const double area = 4.3532 / (slope + intercept);
    std::fprintf(stderr, "BET area %.2f (independent %.2f), C %.1f (independent %.1f)\n",
                 fit.m_surfaceAreaM2PerG, area, fit.m_cB, slope / intercept + 1);
    EXPECT_NEAR(fit.m_surfaceAreaM2PerG, area, 0.01 * area);
    EXPECT_NEAR(fit.m_slope, slope, 0.01 * (slope + intercept));
    EXPECT_NEAR(fit.m_intercept, intercept, 0.01 * (slope + intercept));

    // The header's free space: what the sample tube around the sample holds at the bath beyond
    // the balance tube, per 760 mmHg, as the analyzer measures it with helium: the tubes'
    // difference less the sample's own volume brought to 0 deg C from the bath's temperature.
    const double tube = qvx::sim::VolumeCorrection(scenario) -
                        qvx::sim::SampleVolumeCm3(scenario) * 273.15 / scenario.bathTemperatureK;
    double warm = 0, cold = 0;
    ASSERT_TRUE(sample.GetCollectedData()->GetFreeSpace(warm, cold, false));
    std::fprintf(stderr, "free space: cold %.4f (tube %.4f)\n", cold, tube);
    EXPECT_NEAR(cold, tube, 0.03 * std::fabs(tube));
    // Every page's header draws it after its label (the measured cold free space).
    reportwin::SCells header;
    int rows = 0, columns = 0;
    ASSERT_GT(model->GetSectionCount(), 0u);
    const CReportHeaderData* page = model->GetSection(0)->GetHeader();
    ASSERT_NE(page, nullptr);
    page->ExportCells(header, 0, 0, rows, columns);
    const std::string cells = CStr(header.all).ToUtf8();
    const std::string label = CStr::CStrFromResource(6940).ToUtf8() + "|";
    const size_t at = cells.find(label);
    ASSERT_NE(at, std::string::npos) << cells;
    const double printed = std::stod(cells.substr(at + label.size()));
    std::fprintf(stderr, "header: %s\n", cells.substr(at, 60).c_str());
    EXPECT_NEAR(printed, tube, 0.03 * std::fabs(tube)) << cells;
}

TEST_F(DesktopAnalysis, AnAnalysisStartedFromTheDesktopEndsInTheSampleFile) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const CFileSpec fileSpec = MakeSample();
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    ASSERT_TRUE(Pump([&] { return RunEnded(); }, kWholeRunMs))
        << "points in the sample: " << SamplePoints() << "\n"
        << ReadFile(m_root + "/app.log");
    std::fprintf(stderr, "desktop analysis: %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    CheckSample(fileSpec);
    EXPECT_EQ(m_desktop->init->GetInstrument()->GetOperState().U32At(8) == 0 ||
                  Pump([&] { return m_desktop->status->GetLastState().U32At(8) == 0; }, 5000),
              true)
        << "the analyzer went back to idle";
}

TEST_F(DesktopAnalysis, ADesktopRestartedInTheMiddleOfTheRunStillCollectsEveryPoint) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const CFileSpec fileSpec = MakeSample();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    ASSERT_TRUE(Pump([&] { return SamplePoints() >= 2; }, kFirstPointsMs));
    // The program ends (without ending the run) and is started again. The run's restart hold
    // stays with the ended program, as it should for a restart; in the program it ends with the
    // process, here where the desktop goes.
    m_desktop.reset();
    FreeRunOnceState();
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    ASSERT_EQ(m_desktop->wizard->GetStateId(), 2) << "the run was not picked up";
    ASSERT_TRUE(Pump([&] { return RunEnded(); }, kWholeRunMs))
        << "points in the sample: " << SamplePoints();
    CheckSample(fileSpec);
    EXPECT_FALSE(IsRunOnceHeld()) << "the run picked up keeps no restart hold once it ended";
}

TEST_F(DesktopAnalysis, ADroppedConnectionIsMadeAgainAndNothingIsLost) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const CFileSpec fileSpec = MakeSample();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    ASSERT_TRUE(Pump([&] { return SamplePoints() >= 2; }, kFirstPointsMs));
    auto* tcp = dynamic_cast<CCommPhysicalTCP*>(m_desktop->init->GetPhysical());
    ASSERT_NE(tcp, nullptr);
    tcp->Reconnect();
    ASSERT_TRUE(Pump([&] { return RunEnded(); }, kWholeRunMs))
        << "points in the sample: " << SamplePoints() << "; " << LinkReport();
    CheckSample(fileSpec);
}

// ---- the free space and Po choices of the analysis conditions, each through a whole run

// How one run is asked for, and what it gave.
struct SChoice {
    uint16_t freeSpaceType;  // of the conditions: 0 measured, 2 entered, 4 calculated ...
    uint16_t poOption;       // 0 entered, 4 measured for the sample, 5 measured for each point ...
    int16_t temperatureOption = 0;  // 1: the bath temperature follows from Po
    bool absolute = false;          // the pressure table in absolute pressures
};
struct SRunResult {
    double area = 0;            // BET area of the sample file's isotherm
    double cold = 0, warm = 0;  // the sample's free space as the run left it
    double calculatedCold = 0;  // the free space calculated from the tube
    double calculatedArea = 0;  // BET area with the calculated free space chosen after
    std::vector<double> po;     // Po of each point, as the sample reduces it
    std::vector<double> relative, pressure;
    std::vector<uint32_t> pointMs;  // each point's time
    std::vector<double> readings;   // the Po values the option keeps
    std::vector<uint32_t> readingMs;
    std::vector<SControllerPoint> controller;  // the points as the controller saved them
    std::string log;                           // the sample's log
    bool measuredFreeSpace = false;            // the analyzer's free space arrived
    std::string controllerPage;                // the controller's own page of the run
};

double SampleBetArea(CGasAdsCollectedData& cd) {
    CReportDataSet data;
    if (cd.FillReportData(data) != kRecalcDone) return 0;
    qvx::SBETInput in;
    in.x = data.Column(kColRelativePressure, 0, data.GetAdsorptionEnd());
    in.y = data.Column(kColVolumeAdsorbed, 0, data.GetAdsorptionEnd());
    for (size_t i = 0; i < in.x.size(); ++i)
        in.flags.push_back(qvx::CNumBETCalculation::kSelected |
                           qvx::CNumBETCalculation::kInFitRange);
    qvx::CNumBETCalculation bet(in);
    return bet.Succeeded() ? bet.m_surfaceAreaM2PerG : 0;
}

class FreeSpaceAndPo : public DesktopAnalysis {
protected:
    // The simulator's default sample (README): 0.5 g of 100 m2/g, C 100, skeletal density
    // 2.2 g/cm3, with a Po tube.
    virtual std::string Scenario() const {
        return "serial M1\npo_tube yes\nsample_mass 0.5\nbet_area 100\nbet_c 100\n";
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DesktopAnalysis::SetUp());
        std::string error;
        ASSERT_TRUE(qvx::sim::ParseScenario(Scenario(), m_scenario, error)) << error;
    }
    // The free space the sample tube holds around the sample at the bath beyond the balance
    // tube, as the simulator is built: the tubes' difference less the sample's own volume
    // brought to 0 deg C from the bath's temperature (cm3 STP).
    double ExpectedColdFreeSpace() const {
        return qvx::sim::VolumeCorrection(m_scenario) -
               qvx::sim::SampleVolumeCm3(m_scenario) * 273.15 / m_scenario.bathTemperatureK;
    }

    SRunResult Run(const SChoice& choice) {
        SRunResult r;
        // The sample's conditions as a record of their own, as the program registers them.
        const reportwin::SRegisteredParts registered;
        [&] {
            ASSERT_NO_FATAL_FAILURE(StartAnalyzer(Scenario()));
            ASSERT_NO_FATAL_FAILURE(StartDesktop());
            const CFileSpec fileSpec(CStr::FromUtf8(m_desk + "/data/choice.smp"));
            {
                CGasAdsSample s(&m_manager, fileSpec, kAccessExclusive);
                ASSERT_NE(s.Create(CFileSpec()), 0);
                auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
                auto* cond =
                    dynamic_cast<CGasAdsAnalysisCond*>(s.GetPart(kSubsetAnalysisConditions));
                auto* tube = dynamic_cast<CSampleTube*>(s.GetPart(kSubsetSampleTube));
                ASSERT_TRUE(info && cond && tube);
                info->Mass.SampleMass = m_scenario.sampleMassG;
                info->Mass.Density = m_scenario.sampleDensityGPerCm3;
                // The empty tube's free space on this analyzer: its volume correction.
                tube->Data().m_tubeType = CSampleTubeData::kBlankTube;
                tube->Data().m_ambientFreeSpace = qvx::sim::VolumeCorrection(m_scenario);
                tube->Data().m_analysisFreeSpace = qvx::sim::VolumeCorrection(m_scenario);
                // Five points over the BET range (in thousands of mmHg for absolute pressures).
                const double unit = choice.absolute ? m_scenario.bathPoMmHg / 1000.0 : 1.0;
                cond->AbsolutePressure = choice.absolute ? 1 : 0;
                cond->PressureTable.AppendSegment(0.05 * unit, 0.25 * unit, 0.05 * unit);
                cond->FreeSpace.Type = choice.freeSpaceType;
                cond->FreeSpace.EnteredAnalysis = ExpectedColdFreeSpace();
                cond->FreeSpace.EnteredAmbient = 0;
                cond->PoAndT.poOption = choice.poOption;
                cond->PoAndT.temperatureOption = choice.temperatureOption;
                if (m_beforeRun) m_beforeRun(s);
                // The analyst's bath and, for an entered Po, the scenario's.
                cond->PoAndT.bathTemperature.SetValue(m_scenario.bathTemperatureK);
                cond->PoAndT.SetPoValue(m_scenario.bathPoMmHg);
                if (m_scenario.bathTemperatureK > 78.85) {
                    // Nitrogen's default table ends at 78.85 K: the adsorptive's and the
                    // saturation-pressure gas's tables reach the bath with the vapour-pressure
                    // curve through the normal boiling point (760 mmHg at 77.355 K) and the
                    // scenario's bath (Clausius-Clapeyron, ln P linear in 1/T).
                    const double b = std::log(m_scenario.bathPoMmHg / 760.0) /
                                     (1 / 77.355 - 1 / m_scenario.bathTemperatureK);
                    for (qvx::CPsatVsTDC* table :
                         {&cond->AdsorptivePart(320).GetPsatVsTTable(), &cond->PoAndT.psatVsT}) {
                        table->Clear();
                        for (int k = 0; k < 10; ++k) {
                            const double t = 76.0 + 0.5 * k;
                            table->AddPoint(760.0 * std::exp(b * (1 / 77.355 - 1 / t)), t);
                        }
                    }
                }
                ASSERT_NE(s.Create(CFileSpec()), 0);
            }
            // The analyzer's volume correction as its calibration left it in the configuration.
            m_desktop->analyzer.volumeCorrection = qvx::sim::VolumeCorrection(m_scenario);
            // The analysis window's Po and bath, as its page takes them from the chosen sample.
            m_desktop->wizard->m_dPoPressure = m_scenario.bathPoMmHg;
            m_desktop->wizard->m_dBathTemperature = m_scenario.bathTemperatureK;
            ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
            // The operator screens the run went through, for the controller's own messages.
            auto lastLook = std::chrono::steady_clock::now();
            ASSERT_TRUE(Pump(
                [&] {
                    if (std::chrono::steady_clock::now() - lastLook >
                        std::chrono::milliseconds(50)) {
                        lastLook = std::chrono::steady_clock::now();
                        (void)ReadScreen();
                    }
                    return RunEnded();
                },
                kWholeRunMs))
                << "points in the sample: " << SamplePoints() << "\n"
                << RunRecord(fileSpec);
            CGasAdsSample s(&m_manager, fileSpec, kAccessExclusive);
            ASSERT_TRUE(s.IsComplete()) << RunRecord(fileSpec);
            CGasAdsCollectedData& cd = *s.GetCollectedData();
            ASSERT_EQ(cd.GetPointCount(), 5u) << RunRecord(fileSpec);
            r.area = SampleBetArea(cd);
            EXPECT_TRUE(cd.GetFreeSpace(r.warm, r.cold, false));
            double warm = 0;
            EXPECT_TRUE(cd.GetFreeSpaceOfType(CGasCollFreespace::kCalculated, warm,
                                              r.calculatedCold, false));
            std::vector<uint32_t> times;
            for (uint16_t i = 0; i < cd.GetPointCount(); ++i) {
                const CPressureData& row = cd.GetPressureTable().Row(i);
                r.pressure.push_back(row.ValueAt(kColMeasuredPressure));
                r.relative.push_back(row.ValueAt(kColRelativePressure));
                times.push_back(row.m_time * 60000u);
            }
            r.pointMs = times;
            cd.GetPoAndT().GetPoPoints(r.readings, r.readingMs);
            r.controller = ControllerPoints();
            r.controllerPage = ControllerPage();
            r.measuredFreeSpace = cd.IsAnalysisFreeSpaceMeasured();
            if (auto* log = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog)))
                for (const auto& e : log->Entries()) r.log += e.Text.ToUtf8() + "\n";
            auto source = cd.GetPoAndT().CreatePoSource();
            ASSERT_NE(source, nullptr);
            for (uint32_t t : times) r.po.push_back(source->GetPo(t));
            // The calculated free space chosen afterwards, as on the report form.
            cd.GetFreespace().m_type = CGasCollFreespace::kCalculated;
            r.calculatedArea = SampleBetArea(cd);
            std::fprintf(stderr,
                         "free space %u, Po %u: BET %.2f m2/g, free space cold %.4f warm %.4f "
                         "(expected cold %.4f), calculated %.4f (BET %.2f), Po %.3f\n",
                         choice.freeSpaceType, choice.poOption, r.area, r.cold, r.warm,
                         ExpectedColdFreeSpace(), r.calculatedCold, r.calculatedArea,
                         r.po.empty() ? 0.0 : r.po[0]);
        }();
        return r;
    }

    // What a run that ended short left to say why: the sample's log as the analyzer sent it,
    // the operator screens with the controller's messages, the controller's record of the run
    // (its data file's state and points), and the simulator's and the programs' own logs.
    std::string RunRecord(const CFileSpec& fileSpec) {
        std::ostringstream out;
        out << "---- the sample's log\n";
        {
            CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
            if (auto* log = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog)))
                for (const auto& e : log->Entries()) out << e.Text.ToUtf8() << "\n";
        }
        out << "---- the operator screens\n";
        const auto& seen = ScreensSeen();
        for (size_t i = seen.size() > 60 ? seen.size() - 60 : 0; i < seen.size(); ++i)
            out << ScreenText(seen[i]);
        out << "---- the controller's data file\n";
        std::string status;
        std::vector<e2e::SDataFilePoint> points;
        const std::string file = e2e::NewestDataFile(m_root + "/var/opt/lib/6573/data/M1/");
        e2e::ParseDataFile(ReadFile(file), status, points);
        out << file << ": " << status << ", " << points.size() << " points\n";
        auto tail = [](const std::string& text) {
            return text.size() > 6000 ? "..." + text.substr(text.size() - 6000) : text;
        };
        out << "---- the simulator's log\n" << tail(SimulatorLog());
        out << "---- the programs' output\n" << tail(ReadFile(m_root + "/app.log"));
        return out.str();
    }

    qvx::sim::SScenario m_scenario;
    // What the sample holds before the run (an earlier run's results, say).
    std::function<void(CGasAdsSample&)> m_beforeRun;
};

// Free space measured, entered and calculated: each run's isotherm gives the simulated sample's
// area, and the free space it was reduced with is the simulator's.
TEST_F(FreeSpaceAndPo, TheFreeSpaceMeasuredGivesTheSamplesAreaAndTheCalculatedOneMatchesIt) {
    const SRunResult r = Run({0, 0});
    if (HasFatalFailure()) return;
    EXPECT_NEAR(r.area, m_scenario.betAreaM2PerG, 0.02 * m_scenario.betAreaM2PerG);
    EXPECT_NEAR(r.cold, ExpectedColdFreeSpace(), 0.03 * std::fabs(ExpectedColdFreeSpace()));
    // The free space calculated from the tube (the empty tube's free space less the sample's
    // volume) is the one measured, and so is the area it gives.
    EXPECT_NEAR(r.calculatedCold, r.cold, 0.03 * std::fabs(r.cold));
    EXPECT_NEAR(r.calculatedArea, r.area, 0.01 * r.area);
}

// The controller's own page of the run prints the free space it was sent (cm3 STP at 760 mmHg)
// with its mode.
TEST_F(FreeSpaceAndPo, TheFreeSpaceEnteredGivesTheSamplesArea) {
    const SRunResult r = Run({2, 0});
    if (HasFatalFailure()) return;
    EXPECT_NEAR(r.cold, ExpectedColdFreeSpace(), 1e-4);
    EXPECT_NEAR(r.area, m_scenario.betAreaM2PerG, 0.02 * m_scenario.betAreaM2PerG);
    char entered[32];
    std::snprintf(entered, sizeof entered, "Free Space: %+.2f", r.cold);
    EXPECT_NE(r.controllerPage.find(entered), std::string::npos) << entered << r.controllerPage;
    EXPECT_NE(r.controllerPage.find("(Previous)"), std::string::npos) << r.controllerPage;
}

// "Calculated" in the conditions: the run keeps its isotherm, reduced with the free space
// calculated from the tube and the sample's density. The analyzer was given no free space: its
// own page says that the desktop program reduces the run, never a zero free space of "None"
// beside an area reduced with it.
TEST_F(FreeSpaceAndPo, TheFreeSpaceCalculatedGivesTheSamplesArea) {
    const SRunResult r = Run({4, 0});
    if (HasFatalFailure()) return;
    EXPECT_NEAR(r.cold, ExpectedColdFreeSpace(), 0.01 * std::fabs(ExpectedColdFreeSpace()));
    EXPECT_NEAR(r.area, m_scenario.betAreaM2PerG, 0.02 * m_scenario.betAreaM2PerG);
    EXPECT_NE(r.controllerPage.find("Free Space: reduced by desktop program"), std::string::npos)
        << r.controllerPage;
    EXPECT_NE(r.controllerPage.find("the desktop program reduces"), std::string::npos)
        << r.controllerPage;
    EXPECT_EQ(r.controllerPage.find("(None)"), std::string::npos) << r.controllerPage;
}

// "Quasi-equilibrium" in the conditions, without reference data of the analyzer: the run is reduced
// with the entered free space, which gives the sample's area. The analyzer was given no free space
// for this one either: its page says that the desktop program reduces the run.
TEST_F(FreeSpaceAndPo, TheFreeSpaceQuasiEquilibriumTakesTheEnteredOneAndThePageSaysSo) {
    const SRunResult r = Run({3, 0});
    if (HasFatalFailure()) return;
    EXPECT_NEAR(r.cold, ExpectedColdFreeSpace(), 1e-4);
    EXPECT_NEAR(r.area, m_scenario.betAreaM2PerG, 0.02 * m_scenario.betAreaM2PerG);
    EXPECT_NE(r.controllerPage.find("Free Space: reduced by desktop program"), std::string::npos)
        << r.controllerPage;
    EXPECT_NE(r.controllerPage.find("the desktop program reduces"), std::string::npos)
        << r.controllerPage;
    EXPECT_EQ(r.controllerPage.find("(None)"), std::string::npos) << r.controllerPage;
}

// Po measured for the sample and for each point: every point's Po is the simulator's, and the
// relative pressures are taken with it.
TEST_F(FreeSpaceAndPo, PoMeasuredForTheSampleIsTheSimulatorsPo) {
    const SRunResult r = Run({0, 4});
    if (HasFatalFailure()) return;
    ASSERT_EQ(r.po.size(), 5u);
    for (size_t i = 0; i < r.po.size(); ++i) {
        EXPECT_NEAR(r.po[i], m_scenario.bathPoMmHg, 0.5) << "point " << i;
        EXPECT_NEAR(r.relative[i], r.pressure[i] / m_scenario.bathPoMmHg, 1e-3) << "point " << i;
    }
    EXPECT_NEAR(r.area, m_scenario.betAreaM2PerG, 0.02 * m_scenario.betAreaM2PerG);
}

TEST_F(FreeSpaceAndPo, PoMeasuredForEachPointIsTheSimulatorsPo) {
    const SRunResult r = Run({0, 5});
    if (HasFatalFailure()) return;
    ASSERT_EQ(r.po.size(), 5u);
    for (size_t i = 0; i < r.po.size(); ++i)
        EXPECT_NEAR(r.po[i], m_scenario.bathPoMmHg, 0.5) << "point " << i;
    EXPECT_NEAR(r.area, m_scenario.betAreaM2PerG, 0.02 * m_scenario.betAreaM2PerG);
}

// Every Po option of the combined and the separate Po forms, every free-space type and absolute
// pressures, on a bath of 79.5 K whose Po is 967 mmHg (sim/scenarios/warm_bath.txt): each run's
// BET area is the simulated sample's, each point's Po is what the option names (the Po tube's
// reading, the entered Po, or nitrogen's saturation pressure at the bath), the controller dosed
// and saved its points with that Po, and each measured option keeps the readings it names.
struct SWarmCase {
    const char* name;
    SChoice choice;
    enum EPo { kEnteredPo, kTubePo, kFromTemperature } po;
    size_t readings;            // Po readings the option keeps (0: none, it has one Po)
    const char* scenario = "";  // lines added to the scenario
};

class WarmBath : public FreeSpaceAndPo {
protected:
    void SetUp() override {
        // The model's feature tables, "6573" current, as the program sets them up at its start:
        // the collected data reduce and keep their Po as this family's do.
        SetupModelOptions();
        ASSERT_NO_FATAL_FAILURE(FreeSpaceAndPo::SetUp());
        // Many of these runs charge the Po tube, whose fill is paced by the simulated clock: a
        // slower one keeps them clear of a loaded machine's lags.
        m_clockScale = 100;
    }
    void TearDown() override {
        FreeSpaceAndPo::TearDown();
        ResetSubsetOptions();
    }
    std::string Scenario() const override {
        return "serial M1\n" +
               ReadFile(std::string(QVX_SOURCE_DIR) + "/sim/scenarios/warm_bath.txt");
    }
};

class WarmBathChoices : public WarmBath, public testing::WithParamInterface<SWarmCase> {
protected:
    std::string Scenario() const override { return WarmBath::Scenario() + GetParam().scenario; }
};

// A re-run of a sample analysed before at 77.35 K (its measured free space -0.8027 cm3 STP): on
// the 79.5 K bath the run's free space is the one measured now, the sample's volume brought to
// 0 deg C from 79.5 K (-0.2273 cm3 x 273.15 / 79.5 = -0.781), not the earlier run's.
TEST_F(WarmBath, ARerunMeasuresItsOwnFreeSpace) {
    m_beforeRun = [](CGasAdsSample& s) {
        CGasAdsCollectedData& cd = *s.GetCollectedData();
        cd.SetMeasuredAnalysisFreeSpace(-0.8027, 0);
        cd.SetMeasuredAmbientFreeSpace(0.0, 0);
        cd.GetFreespace().m_type = CGasCollFreespace::kMeasured;
    };
    const SRunResult r = Run({0, 0});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(r.measuredFreeSpace);
    EXPECT_NEAR(r.cold, ExpectedColdFreeSpace(), 0.03 * std::fabs(ExpectedColdFreeSpace()));
    EXPECT_GT(std::fabs(r.cold - -0.8027), 0.01) << "the earlier run's free space";
    EXPECT_NEAR(r.area, m_scenario.betAreaM2PerG, 0.02 * m_scenario.betAreaM2PerG);
}

TEST_P(WarmBathChoices, EachChoiceIsCarriedOutAsItNames) {
    const SWarmCase& c = GetParam();
    ASSERT_NE(m_scenario.bathPoMmHg, 760.0);
    ASSERT_NE(m_scenario.bathTemperatureK, 77.35);
    const SRunResult r = Run(c.choice);
    if (HasFatalFailure()) return;
    const double po = m_scenario.bathPoMmHg;
    EXPECT_NEAR(r.area, m_scenario.betAreaM2PerG, 0.02 * m_scenario.betAreaM2PerG) << r.log;
    ASSERT_EQ(r.po.size(), 5u);
    ASSERT_EQ(r.controller.size(), 5u);
    for (size_t i = 0; i < r.po.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        switch (c.po) {
            case SWarmCase::kEnteredPo:
                EXPECT_NEAR(r.po[i], po, 1e-3);
                break;
            case SWarmCase::kTubePo:
                EXPECT_NEAR(r.po[i], po, 0.01 * po);
                break;
            case SWarmCase::kFromTemperature:
                // The adsorptive's table at the bath: its curve passes through the scenario's
                // 967 mmHg at 79.5 K (never the 760 of a default, nor a table's end of 903).
                EXPECT_NEAR(r.po[i], po, 0.5);
                break;
        }
        EXPECT_NEAR(r.relative[i], r.pressure[i] / r.po[i], 2e-3);
        // The controller dosed and saved with the same Po.
        EXPECT_NEAR(r.controller[i].po, r.po[i], 0.01 * po);
    }
    if (c.readings > 0) {
        EXPECT_EQ(r.readings.size(), c.readings);
        for (double v : r.readings) EXPECT_NEAR(v, po, 0.01 * po);
        // Each reading stands at its point's time: no reading of its own between points.
        if (c.readings == r.pointMs.size()) {
            for (size_t i = 0; i < c.readings; ++i)
                EXPECT_EQ(r.readingMs[i] / 60000, r.pointMs[i] / 60000) << i;
        }
    }
    if (c.choice.freeSpaceType == 0 || c.choice.freeSpaceType == 1) {
        EXPECT_TRUE(r.measuredFreeSpace) << "the analyzer's free space did not arrive";
        EXPECT_NEAR(r.cold, ExpectedColdFreeSpace(), 0.03 * std::fabs(ExpectedColdFreeSpace()));
    }
    // "None", and the third measured form on an analyzer that has measured no free space before
    // (it takes the analyzer's stored one): the run is reduced with none, a BET some 2 % low.
    if (c.choice.freeSpaceType == 6 || c.choice.freeSpaceType == 7) {
        EXPECT_EQ(r.cold, 0.0);
    }
    // The third form's log names the free space taken and that it is the analyzer's kept one.
    if (c.choice.freeSpaceType == 6) {
        EXPECT_NE(r.log.find("kept from its last measurement, 0"), std::string::npos) << r.log;
    }
    // The free space calculated from the tube or from the reference is the simulator's, and the
    // quantities dosed the run keeps are the analyzer's: the calculated free space chosen
    // afterwards gives the same area.
    if (c.choice.freeSpaceType == 4 || c.choice.freeSpaceType == 5) {
        EXPECT_NEAR(r.cold, ExpectedColdFreeSpace(), 0.01 * std::fabs(ExpectedColdFreeSpace()));
        EXPECT_NEAR(r.calculatedArea, m_scenario.betAreaM2PerG, 0.02 * m_scenario.betAreaM2PerG);
    }
    if (c.choice.freeSpaceType == 3) {
        EXPECT_NE(r.log.find("Quasi-equilibrium"), std::string::npos) << r.log;
        EXPECT_NEAR(r.cold, ExpectedColdFreeSpace(), 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , WarmBathChoices,
    testing::Values(
        // The separate Po options (free space measured).
        SWarmCase{"PoEntered", {0, 0}, SWarmCase::kEnteredPo, 0},
        SWarmCase{"PoAtIntervals", {0, 1}, SWarmCase::kTubePo, 1},
        SWarmCase{"PoFromThePsatGas", {0, 2}, SWarmCase::kTubePo, 5},
        SWarmCase{"PoInPort3", {0, 3}, SWarmCase::kTubePo, 5},
        SWarmCase{"PoForTheSample", {0, 4}, SWarmCase::kTubePo, 1},
        SWarmCase{"PoForEachPoint", {0, 5}, SWarmCase::kTubePo, 5},
        SWarmCase{"PoMeasuredAndAdjusted", {0, 6}, SWarmCase::kTubePo, 5},
        SWarmCase{"PoFromTheBathTemperature", {0, 7}, SWarmCase::kFromTemperature, 0},
        SWarmCase{"PoOverTheSource", {0, 8}, SWarmCase::kTubePo, 5},
        // The combined form's choices whose temperature follows from Po.
        SWarmCase{"PsatTableTemperatureFromPo", {0, 2, 1}, SWarmCase::kTubePo, 5},
        SWarmCase{"AtIntervalsTemperatureFromPo", {0, 1, 1}, SWarmCase::kTubePo, 1},
        SWarmCase{"EnteredTemperatureFromPo", {0, 0, 1}, SWarmCase::kEnteredPo, 0},
        // The free-space types (Po entered).
        SWarmCase{"FreeSpaceMeasuredSecondForm", {1, 0}, SWarmCase::kEnteredPo, 0},
        SWarmCase{"FreeSpaceEntered", {2, 0}, SWarmCase::kEnteredPo, 0},
        SWarmCase{"FreeSpaceQuasiEquilibrium", {3, 0}, SWarmCase::kEnteredPo, 0},
        SWarmCase{"FreeSpaceCalculated", {4, 0}, SWarmCase::kEnteredPo, 0},
        // From the reference: the analyzer's volume correction less the sample's volume at the
        // bath, on a sample tube whose bulb holds 10 cm3 more in the bath than the balance
        // tube's (a volume correction of 34.36 cm3 STP at 79.5 K).
        SWarmCase{"FreeSpaceFromTheReference",
                  {5, 0},
                  SWarmCase::kEnteredPo,
                  0,
                  "sample_cold_volume 16\nbalance_cold_volume 6\n"},
        SWarmCase{"FreeSpaceMeasuredThirdForm", {6, 0}, SWarmCase::kEnteredPo, 0},
        SWarmCase{"FreeSpaceNone", {7, 0}, SWarmCase::kEnteredPo, 0},
        // Absolute pressures, with an entered Po and with the Po of the bath temperature.
        SWarmCase{"AbsolutePressures", {0, 0, 0, true}, SWarmCase::kEnteredPo, 0},
        SWarmCase{
            "AbsolutePressuresPoFromTheBath", {0, 7, 0, true}, SWarmCase::kFromTemperature, 0}),
    [](const testing::TestParamInfo<SWarmCase>& info) { return std::string(info.param.name); });

// ---- the choices at the edge of their data, on a bath of 80.4 K whose Po, 1072 mmHg, lies
// beyond nitrogen's default saturation-pressure table (600.193 to 903.122 mmHg, 76.0 to 78.85 K),
// on an analyzer without the tall elevator (sim/scenarios/bath_80_4.txt). Each row says what is
// said before the run (a refusal naming the table's range, or a question naming what the run
// leaves out or takes instead), and for a run that goes ahead its BET area against the simulated
// sample and what the sample's log and report name.
struct SEdgeCase {
    const char* name = "";
    SChoice choice{0, 0};
    // The Po the analyst gives (the Po for the temperature where the temperature follows from
    // it); 0: the scenario's.
    double poMmHg = 0;
    // The conditions' entered free space: the simulator's (true) or a new sample's 0 (false).
    bool enteredFreeSpaceKnown = true;
    // The tube record as a new home leaves it (its default 1.0 cm3 empty-tube free space).
    bool defaultTube = false;
    // Absolute targets 50 to 300 mmHg in steps of 50, then back to 100 in steps of 100.
    bool desorption = false;
    bool answer = true;  // to the question, when one is asked
    // The sample's mass as its information holds it, after the scenario's mass (none: that).
    std::function<void(CSampleMass&)> mass;
    unsigned refusal = 0;
    std::vector<std::string> refusalSays;
    unsigned question = 0;
    std::vector<std::string> questionSays;
    size_t points = 0;  // a run that goes ahead: the points it measures
    std::vector<std::string> logSays, reportSays;
};

class EdgeChoices : public FreeSpaceAndPo, public testing::WithParamInterface<SEdgeCase> {
protected:
    void SetUp() override {
        SetupModelOptions();
        ASSERT_NO_FATAL_FAILURE(FreeSpaceAndPo::SetUp());
        m_clockScale = 100;
    }
    void TearDown() override {
        FreeSpaceAndPo::TearDown();
        ResetSubsetOptions();
    }
    std::string Scenario() const override {
        return "serial M1\n" +
               ReadFile(std::string(QVX_SOURCE_DIR) + "/sim/scenarios/bath_80_4.txt");
    }
};

TEST_P(EdgeChoices, WhatIsSaidBeforeTheRunAndWhatTheRunNames) {
    const SEdgeCase& c = GetParam();
    ASSERT_EQ(m_scenario.bathPoMmHg, 1072.0);
    ASSERT_EQ(m_scenario.bathTemperatureK, 80.4);
    ASSERT_FALSE(m_scenario.tallElevator);
    const reportwin::SRegisteredParts registered;
    std::vector<unsigned> asked;
    std::string questionText;
    m_askText = [&](unsigned id, const CStr& text) {
        asked.push_back(id);
        questionText += text.ToUtf8() + "\n";
        return c.answer;
    };
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer(Scenario()));
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const double po = c.poMmHg > 0 ? c.poMmHg : m_scenario.bathPoMmHg;
    const CFileSpec fileSpec(CStr::FromUtf8(m_desk + "/data/edge.smp"));
    {
        CGasAdsSample s(&m_manager, fileSpec, kAccessExclusive);
        ASSERT_NE(s.Create(CFileSpec()), 0);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(s.GetPart(kSubsetAnalysisConditions));
        auto* tube = dynamic_cast<CSampleTube*>(s.GetPart(kSubsetSampleTube));
        ASSERT_TRUE(info && cond && tube);
        info->Mass.SampleMass = m_scenario.sampleMassG;
        info->Mass.Density = m_scenario.sampleDensityGPerCm3;
        if (c.mass) c.mass(info->Mass);
        if (!c.defaultTube) {
            tube->Data().m_tubeType = CSampleTubeData::kBlankTube;
            tube->Data().m_ambientFreeSpace = qvx::sim::VolumeCorrection(m_scenario);
            tube->Data().m_analysisFreeSpace = qvx::sim::VolumeCorrection(m_scenario);
        }
        if (c.desorption) {
            cond->AbsolutePressure = 1;
            cond->PressureTable.AppendSegment(0.05, 0.30, 0.05);
            cond->PressureTable.AppendSegment(0.30, 0.10, 0.10);
        } else {
            cond->AbsolutePressure = c.choice.absolute ? 1 : 0;
            cond->PressureTable.AppendSegment(0.05, 0.25, 0.05);
        }
        cond->FreeSpace.Type = c.choice.freeSpaceType;
        cond->FreeSpace.EnteredAnalysis = c.enteredFreeSpaceKnown ? ExpectedColdFreeSpace() : 0.0;
        cond->FreeSpace.EnteredAmbient = 0;
        cond->PoAndT.poOption = c.choice.poOption;
        cond->PoAndT.temperatureOption = c.choice.temperatureOption;
        cond->PoAndT.bathTemperature.SetValue(m_scenario.bathTemperatureK);
        cond->PoAndT.SetPoValue(po);
        // The saturation-pressure tables are nitrogen's defaults: they end at 78.85 K.
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    m_desktop->analyzer.volumeCorrection = qvx::sim::VolumeCorrection(m_scenario);
    // The Po tube and the tall elevator as the program reads them from the model letters the
    // analyzer reported ("p": a Po tube, no tall elevator).
    const std::string& letters = m_desktop->analyzer.modelLetters;
    ASSERT_FALSE(letters.empty());
    m_desktop->analyzer.hasTallElevator = letters[0] == 't';
    m_desktop->analyzer.hasPoTube = letters[0] == 'p' || letters[0] == 't';
    ASSERT_FALSE(m_desktop->analyzer.hasTallElevator) << letters;
    m_desktop->wizard->m_dPoPressure = po;
    m_desktop->wizard->m_dBathTemperature = m_scenario.bathTemperatureK;
    CAnalysisWizardNormal& w = *m_desktop->wizard;
    w.Enter();
    ASSERT_EQ(w.GetStateId(), 1);
    w.Samples().SetFileSpec(0, fileSpec);
    ASSERT_TRUE(w.Samples().ReloadSample(0, kAccessExclusive));
    w.OnButton(1);
    const std::string errors = Joined(m_desktop->errors);
    if (c.refusal) {
        EXPECT_EQ(w.GetStateId(), 1) << "refused before the run";
        for (const std::string& words : c.refusalSays)
            EXPECT_NE(errors.find(words), std::string::npos) << words << " in: " << errors;
        EXPECT_TRUE(asked.empty()) << questionText;
        return;
    }
    EXPECT_EQ(errors, "");
    if (c.question) {
        EXPECT_EQ(asked, std::vector<unsigned>{c.question});
        for (const std::string& words : c.questionSays)
            EXPECT_NE(questionText.find(words), std::string::npos)
                << words << " in: " << questionText;
    } else {
        EXPECT_TRUE(asked.empty()) << questionText;
    }
    if (!c.answer) {
        EXPECT_EQ(w.GetStateId(), 1) << "No starts nothing";
        CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
        EXPECT_EQ(s.GetCollectedData()->GetPointCount(), 0u);
        return;
    }
    ASSERT_EQ(w.GetStateId(), 2) << errors;
    ASSERT_TRUE(Pump([&] { return RunEnded(); }, kWholeRunMs))
        << "points in the sample: " << SamplePoints() << "\n"
        << RunRecord(fileSpec);
    CGasAdsSample s(&m_manager, fileSpec, kAccessExclusive);
    ASSERT_TRUE(s.IsComplete()) << RunRecord(fileSpec);
    CGasAdsCollectedData& cd = *s.GetCollectedData();
    ASSERT_EQ(cd.GetPointCount(), c.points) << RunRecord(fileSpec);
    const double area = SampleBetArea(cd);
    std::fprintf(stderr, "%s: BET %.2f m2/g, Po %.3f\n", c.name, area, cd.GetPo());
    EXPECT_NEAR(area, m_scenario.betAreaM2PerG, 0.02 * m_scenario.betAreaM2PerG);
    // Reduced with the Po the analyzer measured (the bath's), never a table's end.
    EXPECT_NEAR(cd.GetPo(), m_scenario.bathPoMmHg, 0.01 * m_scenario.bathPoMmHg);
    std::string log;
    if (auto* l = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog)))
        for (const auto& e : l->Entries()) log += e.Text.ToUtf8() + "\n";
    for (const std::string& words : c.logSays)
        EXPECT_NE(log.find(words), std::string::npos) << words << " in: " << log;
    // The report's header: its pairs and notes as the report page prints them.
    CReportOptionsBase options;
    ReportHeaderFiller filler;
    filler.SetSample(&s, &options);
    CReportModel model;
    CReportHeaderData* header = model.AddReportType(CStr(u"s"))->AddHeader();
    filler.FillHeader(*header);
    std::string report;
    for (uint32_t id = CReportHeaderData::kFirstColumnId; id <= CReportHeaderData::kNotesColumnId;
         ++id)
        if (const CDataSetColumn* column = header->GetHeaderColumn(id))
            for (const CStr& t : column->GetTexts()) report += t.ToUtf8() + "\n";
    for (const std::string& words : c.reportSays)
        EXPECT_NE(report.find(words), std::string::npos) << words << " in: " << report;
}

// A row refused before the run, saying what `says` holds.
SEdgeCase Refused(const char* name, SChoice choice, double poMmHg, unsigned refusal,
                  std::vector<std::string> says) {
    SEdgeCase c;
    c.name = name;
    c.choice = choice;
    c.poMmHg = poMmHg;
    c.refusal = refusal;
    c.refusalSays = std::move(says);
    return c;
}
// A row whose run goes ahead (after the question, answered Yes, when one is asked), measuring
// `points`.
SEdgeCase Runs(const char* name, SChoice choice, size_t points,
               std::vector<std::string> reportSays) {
    SEdgeCase c;
    c.name = name;
    c.choice = choice;
    c.points = points;
    c.reportSays = std::move(reportSays);
    return c;
}
SEdgeCase Asking(SEdgeCase c, unsigned question, std::vector<std::string> says, bool answer) {
    c.question = question;
    c.questionSays = std::move(says);
    c.answer = answer;
    return c;
}

// A sample that weighs nothing, or less: typed so (an older file) or weighed so (the tube with
// the sample no heavier than the empty tube). By hand: 19 - 19 = 0 g, 18.5 - 19 = -0.5 g.
SEdgeCase NoSampleMass(const char* name, uint32_t type, double mass, double empty, double full,
                       const char* says) {
    SEdgeCase c = Refused(name, {0, 0}, 0, NStartCheck::kNoSampleMass,
                          {std::string("The sample mass is ") + says + " g"});
    c.mass = [=](CSampleMass& m) {
        m.MassType = type;
        m.SampleMass = mass;
        m.EmptyTubeMass = empty;
        m.TubePlusSampleMass = full;
        if (type == CSampleMass::kMassByWeighing) m.OnWeighingChanged();
    };
    return c;
}

SEdgeCase QuasiOnANewSample() {
    SEdgeCase c = Asking(
        Runs("QuasiEquilibriumOnANewSampleAsked", {CGasCollFreespace::kQuasi, 0}, 0, {}),
        NStartCheck::kQuasiAsk, {"entered free space, 0.0000 cm³ STP", "choose Measured"}, false);
    c.enteredFreeSpaceKnown = false;
    return c;
}
SEdgeCase QuasiWithTheFreeSpaceEntered() {
    SEdgeCase c =
        Asking(Runs("QuasiEquilibriumWithTheFreeSpaceEntered", {CGasCollFreespace::kQuasi, 0}, 5,
                    {"reduced with the entered free space"}),
               NStartCheck::kQuasiAsk, {"entered free space"}, true);
    c.logSays = {"reduced with the entered free space"};
    return c;
}
SEdgeCase CalculatedOnANewHome() {
    SEdgeCase c = Asking(
        Runs("CalculatedOnANewHomeAsked", {CGasCollFreespace::kCalculated, 0}, 0, {}),
        NStartCheck::kTubeDefaultAsk,
        {"default empty-tube free space, 1.0000 cm³ STP", "tube record", "choose Measured"}, false);
    c.defaultTube = true;
    return c;
}
SEdgeCase AbsoluteWithDesorption() {
    SEdgeCase c =
        Asking(Runs("AbsoluteWithDesorptionWithoutTheTallElevator", {0, 0, 0, true}, 6,
                    {"2 desorption points were left out"}),
               NStartCheck::kNoTallElevator,
               {"has 2 desorption points", "left out", "only the 6 adsorption points"}, true);
    c.desorption = true;
    c.logSays = {"2 desorption points of the conditions were left out"};
    return c;
}
SEdgeCase MeasuredPoAboveTheTable() {
    // The Po for the temperature inside the table, while the analyzer measures one beyond it.
    SEdgeCase c =
        Runs("PsatTableMeasuredPoAboveTheTable", {0, CGasCollPoAndT::kCalculateFromPsat, 1}, 5,
             {"outside the saturation-pressure table"});
    c.poMmHg = 800.0;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    , EdgeChoices,
    testing::Values(
        // The temperature from a Po beyond the table it is looked up in.
        Refused("PsatTableTemperatureFromPoAboveTheTable",
                {0, CGasCollPoAndT::kCalculateFromPsat, 1}, 0, NStartCheck::kPoOutsidePsatTable,
                {"1,072.000 mmHg", "600.193 mmHg", "903.122 mmHg"}),
        Refused("EnteredTemperatureFromPoAboveTheTable", {0, CGasCollPoAndT::kEnter, 1}, 0,
                NStartCheck::kPoOutsidePsatTable, {"1,072.000 mmHg", "903.122 mmHg"}),
        Refused("AtIntervalsTemperatureFromPoBelowTheTable",
                {0, CGasCollPoAndT::kMeasureInterval, 1}, 500.0, NStartCheck::kPoOutsidePsatTable,
                {"500.000 mmHg", "600.193 mmHg"}),
        // Po from a bath beyond the tables.
        Refused("PoFromTheBathAboveTheTable", {0, CGasCollPoAndT::kCalculateFromT, 0}, 0,
                NStartCheck::kNoPoAtTemperature, {"80.40 K"}),
        Refused("PsatTableBathAboveTheTable", {0, CGasCollPoAndT::kCalculateFromPsat, 0}, 0,
                NStartCheck::kNoPoAtTemperature, {"80.40 K"}),
        // Reduced with the Po measured, which the report says beside it.
        MeasuredPoAboveTheTable(),
        // The free space of a new sample and of a new home.
        QuasiOnANewSample(), QuasiWithTheFreeSpaceEntered(), CalculatedOnANewHome(),
        // Absolute targets with desorption on an analyzer without the tall elevator.
        AbsoluteWithDesorption(),
        // A sample of no mass: every result would be per gram of nothing.
        NoSampleMass("ATypedMassOfZero", CSampleMass::kMassEntered, 0.0, 10.0, 10.0, "0.0000"),
        NoSampleMass("WeighingsOfEqualTubes", CSampleMass::kMassByWeighing, 0.0, 19.0, 19.0,
                     "0.0000"),
        NoSampleMass("WeighingsReadTheWrongWayRound", CSampleMass::kMassByWeighing, 0.0, 19.0, 18.5,
                     "-0.5000")),
    [](const testing::TestParamInfo<SEdgeCase>& info) { return std::string(info.param.name); });

// An analyzer added while an analysis started at its front panel runs shows that run in its
// status window (not "Idle"), and a start from the desktop on it is refused with a message
// instead of being sent.
TEST_F(DesktopAnalysis, AnAnalyzerAddedDuringAPanelRunShowsTheRunAndRefusesADesktopStart) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartAnalysisAtThePanel());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    Desktop& d = *m_desktop;
    CStatusView view(d.status.get(), nullptr, Qt::black, Qt::white);
    ASSERT_TRUE(Pump(
        [&] {
            return d.status->GetLastState().U32At(8) == 1 &&
                   d.status->GetLastState().U32At(32) != 0;
        },
        30000))
        << LinkReport();
    const SPortData* port = view.GetPort(0);
    ASSERT_NE(port, nullptr);
    EXPECT_GT(port->phase, 0);
    EXPECT_NE(port->stepText.ToUtf8(), CStr::CStrFromResource(8227).ToUtf8()) << "shown as idle";

    const CFileSpec fileSpec = MakeSample();
    CAnalysisWizardNormal& w = *d.wizard;
    w.Enter();
    w.Samples().SetFileSpec(0, fileSpec);
    ASSERT_TRUE(w.Samples().ReloadSample(0, kAccessExclusive));
    d.errors.clear();
    w.OnButton(1);
    EXPECT_EQ(w.GetStateId(), 1) << "the start went out to a busy analyzer";
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_TRUE(d.errors[0].find("running another operation") != std::string::npos ||
                d.errors[0].find("30125") != std::string::npos)
        << d.errors[0];
    EXPECT_EQ(d.status->GetLastState().U32At(8), 1u);
}

// The quantity adsorbed a status receiver is given, with the relative pressure beside it.
struct SQuantitySeen : CStatusSnk {
    explicit SQuantitySeen(CStatusSource* source) : CStatusSnk(source) {}
    void OnQuantityAdsorbed(bool shown, double value) override {
        if (shown) quantity = value;
    }
    void OnRelativePressure(bool shown, double value) override {
        if (shown) relative = value;
    }
    double quantity = 0, relative = 0;
};

// The desktop's side of what the analyzer's panel runs, as the instrument system builds it: the
// prompt window and the watcher, its lines going into the analyzer's log (kept here as written).
struct SPanelSide : NInstLog::CObserver {
    explicit SPanelSide(Desktop& d)
        : log(std::make_shared<CInstLog>(&d.init->Config())),
          view(d.status.get(), nullptr, Qt::black, Qt::white) {
        // Listening before the watcher links: it logs an operation under way at once.
        log->AddObserver(this);
        prompt = std::make_unique<CPanelOperationPrompt>(
            d.status.get(), d.init->GetInstrument()->GetOperFE(), log, nullptr);
    }
    ~SPanelSide() override {
        prompt.reset();
        log->RemoveObserver(this);
    }
    void OnEntryAdded(const NInstLog::SEntry& entry, bool) override {
        lines.push_back(entry.text.ToUtf8());
    }
    bool Logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string Title() const { return view.GetPort(0) ? view.GetPort(0)->title.ToUtf8() : ""; }
    std::string Step() const { return view.GetPort(0) ? view.GetPort(0)->stepText.ToUtf8() : ""; }
    std::shared_ptr<CInstLog> log;
    CStatusView view;
    std::unique_ptr<CPanelOperationPrompt> prompt;
    std::vector<std::string> lines;
};

// A run started at the analyzer's front panel on a 0.2-g sample, watched from a desktop added
// during it: the desktop shows the quantity adsorbed per gram of that sample, as the controller's
// own report does, not per gram of a mass it does not know. Expected: the simulated sample's BET
// isotherm (100 m2/g, C 100; monolayer 100 / 4.353 cm3 STP/g for nitrogen's 0.162 nm2) at the
// relative pressure shown; the panel's factory group takes no free space, which loses about 1.5 %
// (README), well inside the band, while the whole sample's quantity would be a fifth of it.
TEST_F(DesktopAnalysis, APanelRunWatchedFromTheDesktopShowsItsQuantityPerGramOfItsSample) {
    ASSERT_NO_FATAL_FAILURE(
        StartAnalyzer("serial M1\npo_tube yes\nsample_mass 0.2\nbet_area 100\nbet_c 100\n"));
    ASSERT_NO_FATAL_FAILURE(StartAnalysisAtThePanel("0.2"));
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    Desktop& d = *m_desktop;
    SQuantitySeen seen(d.status.get());
    seen.Connect();
    ASSERT_TRUE(Pump([&] { return (d.status->GetLastState().U32At(64) & 0xFFFFu) >= 2; }, 120000))
        << "points of the panel run seen: " << (d.status->GetLastState().U32At(64) & 0xFFFFu)
        << "; " << LinkReport();
    const double x = seen.relative, c = 100.0, vm = 100.0 / 4.353;
    ASSERT_GT(x, 0.05);
    ASSERT_LT(x, 0.35);
    const double expected = vm * c * x / ((1.0 - x) * (1.0 + (c - 1.0) * x));
    EXPECT_NEAR(seen.quantity, expected, 0.04 * expected)
        << "at p/p0 " << x << " (the whole sample's quantity would be " << 0.2 * expected << ")";
}

// A panel analysis that ends while the desktop is linked: the desktop named it and logged its
// start when it linked, and logs its end when the analyzer goes idle, instead of going back to
// Idle without a word; the panel then goes over to the desktop.
TEST_F(DesktopAnalysis, APanelAnalysisThatEndsWhileTheDesktopIsLinkedIsLoggedWithItsEnd) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer("serial M1\npo_tube yes\nsample_mass 0.2\n"));
    ASSERT_NO_FATAL_FAILURE(StartAnalysisAtThePanel("0.2"));
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    Desktop& d = *m_desktop;
    SPanelSide panel(d);
    ASSERT_TRUE(Pump([&] { return panel.prompt->Watch().Operation() == 3404; }, 30000))
        << LinkReport();
    EXPECT_TRUE(panel.Logged("Analysis started at the analyzer's front panel."))
        << Joined(panel.lines);
    EXPECT_EQ(panel.Title(), "Analysis");
    ASSERT_TRUE(Pump([&] { return panel.prompt->Watch().Operation() == 0; }, kWholeRunMs))
        << "points seen: " << (d.status->GetLastState().U32At(64) & 0xFFFFu) << "; " << LinkReport()
        << "\n"
        << ScreenText(ReadScreen());
    EXPECT_TRUE(panel.Logged("Analysis ended at the analyzer.")) << Joined(panel.lines);
    EXPECT_EQ(panel.Title(), "");
    EXPECT_TRUE(WaitFor([&] { return ScreenShows("Remote Operation"); }, 30000))
        << ScreenText(ReadScreen());
}

// A diagnostic started at the panel before the desktop links is shown in the desktop (its name in
// the status display, a line in the analyzer's log) and its operator prompts are answered there:
// the operator does what the panel asks on the instrument (the sample port tube off and on) and
// chooses Continue in the desktop's prompt window. The check ends with its end logged and every
// row passed, and the panel goes over to the desktop.
TEST_F(DesktopAnalysis, APanelDiagnosticIsShownLoggedAndAnsweredFromTheDesktop) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartSystemCheckAtThePanel());
    ASSERT_TRUE(
        WaitFor([&] { return ReadScreen()[3].rfind("[ENTER] to continue.", 0) == 0; }, 10000))
        << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    Desktop& d = *m_desktop;
    SPanelSide panel(d);
    ASSERT_TRUE(Pump([&] { return panel.prompt->Box() != nullptr; }, 30000))
        << "no prompt window; " << LinkReport() << "\n"
        << ScreenText(ReadScreen());
    EXPECT_EQ(panel.prompt->Watch().Operation(), 4506u);
    EXPECT_EQ(panel.Title(), "System Check");
    EXPECT_EQ(panel.Step(), "System Check") << "the step names the check, not Idle";
    EXPECT_TRUE(panel.Logged("System Check started at the analyzer's front panel."))
        << Joined(panel.lines);
    EXPECT_NE(panel.prompt->Box()->text().toStdString().find("System Check"), std::string::npos);

    // Every prompt answered from the desktop's window, never at the panel.
    std::vector<std::string> answered;
    const bool ended = Pump(
        [&] {
            if (panel.prompt->Watch().Operation() == 0) return true;
            QMessageBox* box = panel.prompt->Box();
            if (!box || !box->isVisible()) return false;
            const e2e::Screen s = ReadScreen();
            if (s[3].rfind("[ENTER] to continue.", 0) != 0) return false;
            if (s[1].rfind("Remove sample port", 0) == 0) Control("sample_tube off");
            if (s[1].rfind("Replace sample port", 0) == 0) Control("sample_tube on");
            auto* cont = box->findChild<QPushButton*>(QStringLiteral("continueButton"));
            if (!cont) return false;
            answered.push_back(s[1]);
            cont->click();
            return false;
        },
        kWholeRunMs);
    std::string asked;
    for (const std::string& a : answered) asked += a + " | ";
    ASSERT_TRUE(ended) << asked << "\n" << ScreenText(ReadScreen());
    EXPECT_EQ(answered.size(), 6u) << asked;
    EXPECT_EQ(panel.prompt->Box(), nullptr);
    EXPECT_TRUE(panel.Logged("System Check ended at the analyzer.")) << Joined(panel.lines);
    EXPECT_TRUE(panel.Logged("System Check: the operator's prompt was answered from 6573."))
        << Joined(panel.lines);
    EXPECT_TRUE(WaitFor([&] { return ScreenShows("Remote Operation"); }, 30000))
        << ScreenText(ReadScreen());
}

// A diagnostic started at the panel before the desktop links keeps the panel: the desktop is
// shown the operation running, the panel goes on showing the test and its operator prompts, and
// the operator answers them there (the sample port tube off and on as asked). Once the test has
// ended the panel goes over to the linked desktop ("Remote Operation") and the desktop sees the
// analyzer idle.
TEST_F(DesktopAnalysis, APanelDiagnosticKeepsThePanelWhileADesktopLinksAndIsAnsweredThere) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartSystemCheckAtThePanel());
    auto prompt = [&] { return ReadScreen()[3].rfind("[ENTER] to continue.", 0) == 0; };
    ASSERT_TRUE(WaitFor(prompt, 10000)) << ScreenText(ReadScreen());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    Desktop& d = *m_desktop;
    ASSERT_TRUE(Pump([&] { return d.status->GetLastState().U32At(8) == 1; }, 30000))
        << LinkReport();
    EXPECT_FALSE(ScreenShows("Remote Operation")) << ScreenText(ReadScreen());
    EXPECT_TRUE(prompt()) << "the prompt stands on the panel\n" << ScreenText(ReadScreen());

    // The operator answers every prompt at the panel, the desktop's link running all along.
    std::vector<std::string> answered;
    std::string last;
    const bool ended = Pump(
        [&] {
            const e2e::Screen s = ReadScreen();
            if (s[1].find("Remote Operation") != std::string::npos) return true;
            if (s[3].rfind("[ENTER] to continue.", 0) != 0 || s[1] == last) return false;
            // A prompt drawn whole stays as it is for a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (ReadScreen() != s) return false;
            if (s[1].rfind("Remove sample port", 0) == 0) Control("sample_tube off");
            if (s[1].rfind("Replace sample port", 0) == 0) Control("sample_tube on");
            last = s[1];
            answered.push_back(s[1]);
            Control("key E");
            return false;
        },
        kWholeRunMs);
    std::string asked;
    for (const std::string& a : answered) asked += a + " | ";
    ASSERT_TRUE(ended) << asked << "\n" << ScreenText(ReadScreen());
    EXPECT_EQ(answered.size(), 6u) << asked;
    EXPECT_TRUE(Pump([&] { return d.status->GetLastState().U32At(8) != 1; }, 30000))
        << "the desktop still sees the check running";
}

// qvx_app ended by its pid and started again while the desktop is linked, and a menu opened at
// its panel before the desktop links again: a desktop analysis then starts (the module leaves the
// menu for it) and the analyst's cancel ends it.
TEST_F(DesktopAnalysis, AfterAControllerRestartWithAPanelMenuOpenADesktopRunStartsAndCancelEndsIt) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    Desktop& d = *m_desktop;
    // The desktop's link runs only while the test pumps its events: the operator's keys below come
    // before it links again, as when they are typed while it is linking.
    ASSERT_GE(TerminateController(), 0);
    ASSERT_NO_FATAL_FAILURE(StartController(
        {"--tcp-port", std::to_string(m_tcp), "--udp-port", std::to_string(m_udp)}));
    ASSERT_TRUE(
        WaitForScreen([](const e2e::Screen& s) { return s[1].rfind("Ready", 0) == 0; }, 30000))
        << SimulatorLog();
    Control("key A");
    Control("key 7");
    ASSERT_TRUE(WaitFor([&] { return ScreenShows("Diagnostic Type?"); }, 10000))
        << ScreenText(ReadScreen());
    ASSERT_TRUE(Pump(
        [&] {
            return ScreenShows("Remote Operation") &&
                   d.init->GetInstrument()->GetUnansweredTicks() == 0 &&
                   d.status->GetLastState().U32At(8) == 0;
        },
        60000))
        << LinkReport() << "\n"
        << ScreenText(ReadScreen());

    const CFileSpec fileSpec = MakeSample();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    // It starts: the module leaves its menu and reports the run's stage. Where the module could
    // not take it (a busy machine can keep the menu from closing in time), it is refused: the run
    // ends before it began and says so in the sample's log. Never does it wait without end.
    ASSERT_TRUE(Pump([&] { return d.status->GetLastState().U32At(32) != 0 || RunEnded(); }, 60000))
        << LinkReport() << "\n"
        << ReadFile(Path("/app.log")) << "\n"
        << ScreenText(ReadScreen());
    if (RunEnded()) {
        CGasAdsSample refused(&m_manager, fileSpec, kAccessSharedRead);
        EXPECT_NE(refused.GetSampleState(), kStateRunning);
        EXPECT_EQ(refused.GetCollectedData()->GetPointCount(), 0);
        std::fprintf(stderr, "the analyzer refused the start: %s\n", LinkReport().c_str());
        return;
    }
    ASSERT_NE(d.wizard->RunState(), nullptr);
    d.wizard->RunState()->Cancel();
    ASSERT_TRUE(Pump([&] { return RunEnded(); }, 60000)) << LinkReport();
    EXPECT_TRUE(Pump([&] { return d.status->GetLastState().U32At(8) == 0; }, 10000))
        << "the analyzer went back to idle: " << LinkReport();
    CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
    EXPECT_NE(s.GetSampleState(), kStateRunning);
}

// A run cut off by a lost connection: qvx_app ended after the third point, the analyzer's windows
// gone with the connection (the run keeps its saved record and its restart hold), qvx_app started
// again on the same root and the analyzer's windows with it. The run is not picked up: its sample
// keeps its points and says it was cut off (no completion date, a note in the report), and the
// program is idle after it (no restart hold, so Exit asks nothing).
TEST_F(DesktopAnalysis, ARunCutOffByALostConnectionSaysSoAndLeavesTheProgramIdle) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const CFileSpec fileSpec = MakeSample();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    ASSERT_TRUE(Pump([&] { return SamplePoints() >= 3; }, 90000)) << LinkReport();
    ASSERT_TRUE(IsRunOnceHeld());
    ASSERT_GE(TerminateController(), 0);
    // The connection is lost: the analyzer's windows go, the program goes on.
    m_desktop.reset();
    ASSERT_TRUE(IsRunOnceHeld()) << "the run's restart hold stays while the analyzer is away";
    ASSERT_NO_FATAL_FAILURE(StartController(
        {"--tcp-port", std::to_string(m_tcp), "--udp-port", std::to_string(m_udp)}));
    ASSERT_TRUE(
        WaitForScreen([](const e2e::Screen& s) { return s[1].rfind("Ready", 0) == 0; }, 30000))
        << SimulatorLog();
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    // The restarted controller reports the run it no longer runs as cut off, with the points it
    // measured: the program takes them and ends the run.
    EXPECT_TRUE(Pump([&] { return m_desktop->wizard->GetStateId() != 2; }, 60000))
        << "the cut-off run did not end: " << LinkReport();
    EXPECT_FALSE(IsRunOnceHeld()) << "the program is not idle after the cut-off run";

    CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
    EXPECT_NE(s.GetSampleState(), kStateRunning);
    CGasAdsCollectedData& cd = *s.GetCollectedData();
    EXPECT_GE(cd.GetPointCount(), 3);
    EXPECT_EQ(cd.GetPointCount(), ControllerPoints().size()) << "every point the controller has";
    EXPECT_TRUE(cd.IsInterrupted());
    EXPECT_TRUE(cd.GetEndTime().IsEmpty());
}

// The module made silent while the desktop is linked and idle (the panel shows the desktop's
// Remote Operation): the analyzer says so in its operation state at once, a run started meanwhile
// is refused
// and ends without waiting, and the module answering again is seen as well.
TEST_F(DesktopAnalysis, AModuleSilencedWhileLinkedIsToldARunIsRefusedAndItIsTakenUpAgain) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    CStatusSource& status = *m_desktop->status;
    ASSERT_TRUE(status.ModuleAnswers());
    Control("silent_after 0");
    ASSERT_TRUE(Pump([&] { return !status.ModuleAnswers(); }, 30000))
        << "the desktop never heard that the module does not answer; " << LinkReport();
    // A run started now is refused by the analyzer: it ends at once, its sample not run.
    const CFileSpec fileSpec = MakeSample();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    ASSERT_TRUE(Pump([&] { return RunEnded(); }, 30000))
        << "the run waited on a module that does not answer; " << LinkReport();
    EXPECT_EQ(SamplePoints(), 0);
    Control("clear_faults");
    ASSERT_TRUE(Pump([&] { return status.ModuleAnswers(); }, 30000))
        << "the module answering again was not seen; " << LinkReport();
}

// The module made silent in the middle of a run: the desktop sees it during the run, and sees it
// answer again.
TEST_F(DesktopAnalysis, AModuleSilencedDuringARunIsToldAndTakenUpAgain) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    CStatusSource& status = *m_desktop->status;
    ASSERT_NO_FATAL_FAILURE(StartRun(MakeSample()));
    ASSERT_TRUE(Pump([&] { return status.GetLastState().U32At(8) == 1; }, 30000)) << LinkReport();
    Control("silent_after 0");
    ASSERT_TRUE(Pump([&] { return !status.ModuleAnswers(); }, 30000))
        << "the desktop never heard that the module does not answer; " << LinkReport();
    Control("clear_faults");
    ASSERT_TRUE(Pump([&] { return status.ModuleAnswers(); }, 30000))
        << "the module answering again was not seen; " << LinkReport();
}

// Two desktop programs on one analyzer. The second is told at once that another program on this
// computer holds it; its Cancel gives the start up with that word and lets go of everything, so
// that the panel is free once the first quits; started again, it takes the analyzer over as soon
// as the first lets it go.
TEST_F(DesktopAnalysis, ASecondDesktopIsToldWhoHoldsTheAnalyzerLetsGoAndTakesItOver) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    CProfileFile profile(CStr::FromUtf8(m_desk + "/6573.ini"));
    std::string held;
    std::vector<unsigned> messages;
    bool up = false, ended = false;
    SInstInitHooks hooks;
    hooks.progressText = [&](CInstInit6573&, unsigned, const CStr& text) { held = text.ToUtf8(); };
    hooks.showMessage = [&](unsigned id, const std::string&) { messages.push_back(id); };
    hooks.started = [&](CInstInit6573&) { up = true; };
    hooks.ended = [&](CInstInit6573&) { ended = true; };
    auto second = [&] {
        return std::make_unique<CAnalyzerStarter>(
            [&](uint16_t index) {
                return std::make_unique<CInstConfigBase>(index, profile, m_desk, "6573");
            },
            hooks);
    };

    auto other = second();
    other->Start(1);
    ASSERT_TRUE(Pump([&] { return !held.empty(); }, 20000))
        << "the second program was not told that the analyzer is held";
    EXPECT_NE(held.find("in use by another program on this computer"), std::string::npos) << held;
    EXPECT_FALSE(up);
    // Cancel: the start is given up with the reason, and nothing of it stays connected.
    other->Current()->Abort();
    ASSERT_TRUE(Pump([&] { return ended; }, 5000));
    EXPECT_EQ(messages, std::vector<unsigned>{CInstInit6573::kMsgNotStartedHeld});
    m_desktop.reset();
    EXPECT_TRUE(WaitFor([&] { return !ScreenShows("Remote Operation"); }, 30000))
        << "the panel stayed locked after the first program quit: " << ScreenText(ReadScreen());
    other.reset();

    // Started again while the first holds the analyzer: it takes it once the first lets go.
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    held.clear();
    ended = false;
    other = second();
    other->Start(1);
    ASSERT_TRUE(Pump([&] { return !held.empty(); }, 20000));
    m_desktop.reset();
    ASSERT_TRUE(Pump([&] { return up; }, 40000))
        << "the second program did not take the analyzer over; ended " << ended;
    EXPECT_FALSE(ended);
    other.reset();
}

// A run cut off by a restart of qvx_app while the desktop stays linked: the restarted controller
// reports idle without the run's end. The run is not called finished: its sample keeps its
// points, has no completion date and is marked cut off, its log says so, and its report's header
// carries the note. The controller's own page of the run reads "Power fail:" where a whole run
// reads "Completed:", and its data file keeps the cause (the power failure's log code, 28).
TEST_F(DesktopAnalysis, ARunCutOffByAControllerRestartSaysSo) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const CFileSpec fileSpec = MakeSample();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    ASSERT_TRUE(Pump([&] { return SamplePoints() >= 1; }, 90000)) << LinkReport();
    ASSERT_GE(TerminateController(), 0);
    ASSERT_NO_FATAL_FAILURE(StartController(
        {"--tcp-port", std::to_string(m_tcp), "--udp-port", std::to_string(m_udp)}));
    ASSERT_TRUE(Pump([&] { return RunEnded(); }, 90000)) << LinkReport() << "\n"
                                                         << ReadFile(Path("/app.log"));

    CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
    EXPECT_NE(s.GetSampleState(), kStateRunning);
    CGasAdsCollectedData& cd = *s.GetCollectedData();
    EXPECT_GE(cd.GetPointCount(), 1);
    EXPECT_TRUE(cd.IsInterrupted());
    EXPECT_TRUE(cd.GetEndTime().IsEmpty());
    std::string log;
    if (auto* l = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog)))
        for (const auto& e : l->Entries()) log += e.Text.ToUtf8() + "\n";
    EXPECT_NE(log.find("cut off"), std::string::npos) << log;
    EXPECT_EQ(log.find("finished"), std::string::npos) << log;

    CReportOptionsBase options;
    ReportHeaderFiller filler;
    filler.SetSample(&s, &options);
    CReportModel model;
    CReportHeaderData* header = model.AddReportType(CStr(u"s"))->AddHeader();
    filler.FillHeader(*header);
    CDataSetColumn* notes = header->GetHeaderColumn(CReportHeaderData::kNotesColumnId);
    ASSERT_NE(notes, nullptr);
    std::string noted;
    for (const CStr& t : notes->GetTexts()) noted += t.ToUtf8() + "\n";
    EXPECT_NE(noted.find("cut off"), std::string::npos) << noted;

    EXPECT_EQ(ControllerCutOff(), 28);
    const std::string page = ControllerPage();
    EXPECT_NE(page.find("Power fail:"), std::string::npos) << page;
    EXPECT_EQ(page.find("Completed:"), std::string::npos) << page;
}

// qvx_app killed (as by a loss of power) once it had taken the start but before the desktop heard
// that it runs it, and started again: the restarted controller never began the run and reports
// idle, as it did before the start. The desktop does not wait for it for ever: the run ends at
// once, its sample keeps no points and is not marked analysed, and its log and a note say that
// the analysis did not start because the analyzer was restarted; a new run can then be started.
TEST_F(DesktopAnalysis, ARunTheRestartedControllerNeverBeganEndsAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    Desktop& d = *m_desktop;
    CInstrument* inst = d.init->GetInstrument();
    // The notes shown reach a scripted sink through the application log.
    const auto shown = std::make_shared<CScriptedMessageSink>();
    const CStr program = GetProgramFilePath();
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromUtf8(m_desk + "/6573"));
    SetMessageSink(shown);
    ASSERT_TRUE(CLogMessage::OpenLog());
    const CFileSpec fileSpec = MakeSample();
    const uint16_t stateBefore =
        CGasAdsSample(&m_manager, fileSpec, kAccessSharedRead).GetSampleState();
    // The run hears nothing of the analyzer until the controller has been killed: the poll that
    // would have told it that the controller took the start never came before the power went.
    inst->RemoveObserver(d.bridge.get());
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    ASSERT_TRUE(Pump([&] { return inst->GetOperState().U32At(8) == 1; }, 30000))
        << "the controller never took the start; " << LinkReport();
    const pid_t app = ControllerPid();
    const std::set<pid_t> family = ControllerFamily();
    ASSERT_EQ(kill(app, SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] {
        for (pid_t p : family)
            if (p != app && ProcessRunning(p)) return false;
        return true;
    }));
    TerminateController();  // reaps the killed main
    ASSERT_NO_FATAL_FAILURE(StartController(
        {"--tcp-port", std::to_string(m_tcp), "--udp-port", std::to_string(m_udp)}));
    inst->AddObserver(d.bridge.get());
    ASSERT_TRUE(Pump([&] { return RunEnded(); }, 90000))
        << "the run still waits for an analysis the controller never began; " << LinkReport();
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(program);
    std::string notes;
    for (const auto& m : shown->m_asked) notes += m.text.ToUtf8() + "\n";

    CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
    EXPECT_EQ(s.GetSampleState(), stateBefore) << "the sample is marked as analysed";
    EXPECT_EQ(s.GetCollectedData()->GetPointCount(), 0);
    std::string log;
    if (auto* l = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog)))
        for (const auto& e : l->Entries()) log += e.Text.ToUtf8() + "\n";
    EXPECT_NE(log.find("did not start: the analyzer was restarted"), std::string::npos) << log;
    EXPECT_EQ(log.find("finished"), std::string::npos) << log;
    EXPECT_EQ(log.find("cut off"), std::string::npos) << log;
    EXPECT_NE(notes.find("did not start: the analyzer was restarted"), std::string::npos) << notes;

    // The analyst starts again, and the restarted controller takes it.
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    EXPECT_TRUE(Pump([&] { return d.status->GetLastState().U32At(8) == 1; }, 30000))
        << LinkReport();
}

// The program ends while its run goes on; the run ends on the analyzer, and the controller is
// started again (as after a power failure) before the program comes back: the program picks the
// ended run up and its sample gets every point the controller measured, as a finished run.
TEST_F(DesktopAnalysis, ARunThatEndedWhileTheProgramWasAwayKeepsItsPointsAcrossAControllerRestart) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const CFileSpec fileSpec = MakeSample();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    ASSERT_TRUE(Pump([&] { return m_desktop->status->GetLastState().U32At(8) == 1; }, 30000))
        << LinkReport();
    m_desktop.reset();
    FreeRunOnceState();
    const std::string dataDir = m_root + "/var/opt/lib/6573/data/M1/";
    ASSERT_TRUE(WaitFor(
        [&] {
            return ReadFile(Path("/var/opt/lib/6573/status/M1")).find("\n3400\n") !=
                       std::string::npos &&
                   e2e::DataFileCutOff(ReadFile(e2e::NewestDataFile(dataDir))) == 0 &&
                   ControllerPoints().size() == 6;
        },
        kWholeRunMs))
        << "the run did not end on the analyzer: " << ReadFile(Path("/app.log"));
    ASSERT_GE(TerminateController(), 0);
    ASSERT_NO_FATAL_FAILURE(StartController(
        {"--tcp-port", std::to_string(m_tcp), "--udp-port", std::to_string(m_udp)}));
    ASSERT_TRUE(
        WaitForScreen([](const e2e::Screen& s) { return s[1].rfind("Ready", 0) == 0; }, 30000));

    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    ASSERT_TRUE(Pump([&] { return m_desktop->wizard->GetStateId() != 2; }, 60000)) << LinkReport();
    CheckSample(fileSpec);
    CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
    ASSERT_NE(s.GetCollectedData(), nullptr);
    EXPECT_FALSE(s.GetCollectedData()->IsInterrupted());
    EXPECT_FALSE(s.GetCollectedData()->GetEndTime().IsEmpty());
}

// The same, but the controller is started again while the run goes on (a power failure): the
// program, back after it, keeps every point the controller measured and says the run was cut off.
TEST_F(DesktopAnalysis, ARunCutOffByAControllerRestartWhileTheProgramWasAwayKeepsItsPoints) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const CFileSpec fileSpec = MakeSample();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    ASSERT_TRUE(Pump([&] { return m_desktop->status->GetLastState().U32At(8) == 1; }, 30000))
        << LinkReport();
    m_desktop.reset();
    FreeRunOnceState();
    ASSERT_TRUE(WaitFor([&] { return ControllerPoints().size() >= 2; }, kFirstPointsMs))
        << ReadFile(Path("/app.log"));
    ASSERT_GE(TerminateController(), 0);
    ASSERT_NO_FATAL_FAILURE(StartController(
        {"--tcp-port", std::to_string(m_tcp), "--udp-port", std::to_string(m_udp)}));
    ASSERT_TRUE(
        WaitForScreen([](const e2e::Screen& s) { return s[1].rfind("Ready", 0) == 0; }, 30000));
    const size_t measured = ControllerPoints().size();
    ASSERT_LT(measured, 6u) << "the run was not cut off";

    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    ASSERT_TRUE(Pump([&] { return m_desktop->wizard->GetStateId() != 2; }, 60000)) << LinkReport();
    CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
    EXPECT_EQ(s.GetSampleState(), kStateComplete);
    ASSERT_NE(s.GetCollectedData(), nullptr);
    CGasAdsCollectedData& cd = *s.GetCollectedData();
    EXPECT_EQ(cd.GetPointCount(), measured);
    EXPECT_TRUE(cd.IsInterrupted());
    EXPECT_TRUE(cd.GetEndTime().IsEmpty());
    std::string log;
    if (auto* l = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog)))
        for (const auto& e : l->Entries()) log += e.Text.ToUtf8() + "\n";
    EXPECT_NE(log.find("cut off"), std::string::npos) << log;
    EXPECT_EQ(log.find("finished"), std::string::npos) << log;
}

// A run whose module stops answering after its second point: the analyzer ends it as failed, and
// the desktop keeps it as cut off (its points, no completion date, the mark), its log saying that
// the analyzer cut it off, never that it finished. The controller's own page reads "Cut off:" and
// its data file keeps the cause (100, the silent module).
TEST_F(DesktopAnalysis, ARunCutOffByAModuleThatStopsAnsweringSaysSo) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const CFileSpec fileSpec = MakeSample();
    ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
    ASSERT_TRUE(Pump([&] { return SamplePoints() >= 2; }, 90000)) << LinkReport();
    Control("silent_after 0");
    ASSERT_TRUE(Pump([&] { return RunEnded(); }, 90000)) << LinkReport() << "\n"
                                                         << ReadFile(Path("/app.log"));

    CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
    EXPECT_NE(s.GetSampleState(), kStateRunning);
    CGasAdsCollectedData& cd = *s.GetCollectedData();
    EXPECT_GE(cd.GetPointCount(), 2);
    EXPECT_LT(cd.GetPointCount(), 6) << "the run went on without its module";
    EXPECT_TRUE(cd.IsInterrupted());
    EXPECT_TRUE(cd.GetEndTime().IsEmpty());
    std::string log;
    if (auto* l = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog)))
        for (const auto& e : l->Entries()) log += e.Text.ToUtf8() + "\n";
    EXPECT_NE(log.find("cut off by the analyzer"), std::string::npos) << log;
    EXPECT_EQ(log.find("finished"), std::string::npos) << log;

    EXPECT_EQ(ControllerCutOff(), 100);
    const std::string page = ControllerPage();
    EXPECT_NE(page.find("Cut off:"), std::string::npos) << page;
    EXPECT_EQ(page.find("Completed:"), std::string::npos) << page;
}

// ---- scan and equilibrate: what the controller was sent and what the run took

// The controller's record of a run, from its data file: the analysis mode and scan time of its
// sample information (as the desktop sent them) and each point's elapsed time in minutes (the
// file holds milliseconds).
struct SControllerRun {
    int mode = 0;
    int scanMinutes = -1;
    std::vector<double> elapsed;
};

SControllerRun ReadControllerRun(const std::string& text) {
    SControllerRun run;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line.find("== Sample Information ==") == std::string::npos) {
    }
    // The sample's identification, three masses, free space, Po, Po choice, bath temperature,
    // evacuation rate and time, then the analysis mode, equilibration time and scan time.
    std::vector<std::string> fields;
    while (fields.size() < 13 && std::getline(in, line))
        if (!fields.empty() || !line.empty()) fields.push_back(line);
    if (fields.size() < 13) return run;
    run.mode = std::atoi(fields[10].c_str());
    run.scanMinutes = std::atoi(fields[12].c_str());
    while (std::getline(in, line) && line.find("== Data ==") == std::string::npos) {
    }
    // The pressures, the quantities, then the elapsed times.
    for (int list = 0; list < 3; ++list) {
        size_t n = 0;
        std::string bracket;
        if (!(in >> n >> bracket) || bracket != "[") return run;
        std::vector<double> values(n);
        for (double& v : values) in >> v;
        in >> bracket;
        if (list == 2)
            for (double ms : values) run.elapsed.push_back(ms / 60000.0);
    }
    return run;
}

class ScanAndEquilibrate : public DesktopAnalysis {
protected:
    // A run of the BET range (six points, 0.05 to 0.30) in the mode named, with the scan time.
    SControllerRun Run(bool scan, uint16_t scanMinutes, const std::string& name) {
        SControllerRun run;
        [&] {
            ASSERT_NO_FATAL_FAILURE(StartAnalyzer());
            ASSERT_NO_FATAL_FAILURE(StartDesktop());
            const CFileSpec fileSpec(CStr::FromUtf8(m_desk + "/data/" + name + ".smp"));
            {
                CGasAdsSample s(&m_manager, fileSpec, kAccessExclusive);
                ASSERT_NE(s.Create(CFileSpec()), 0);
            }
            CGasAdsAnalysisCond cond;
            cond.PressureTable.AppendSegment(0.05, 0.30, 0.05);
            cond.FreeSpace.Type = 0;
            cond.PoAndT.poOption = 0;
            cond.Equilibration.SetScan(scan);
            cond.Equilibration.ScanTime = scanMinutes;
            ASSERT_TRUE(ctest::StoreConditions(fileSpec, cond));
            ASSERT_NO_FATAL_FAILURE(StartRun(fileSpec));
            ASSERT_TRUE(Pump([&] { return RunEnded(); }, 150000))
                << "points in the sample: " << SamplePoints() << "\n"
                << ReadFile(m_root + "/app.log");
            const std::string file = e2e::NewestDataFile(m_root + "/var/opt/lib/6573/data/M1/");
            ASSERT_FALSE(file.empty()) << "the controller kept no record of the run; desktop: "
                                       << Joined(m_desktop->errors) << "; " << LinkReport() << "\n"
                                       << ReadFile(m_root + "/app.log");
            run = ReadControllerRun(ReadFile(file));
            ASSERT_NO_FATAL_FAILURE(CheckSample(fileSpec));
            std::fprintf(stderr, "%s: mode %d, scan time %d min, points at", name.c_str(), run.mode,
                         run.scanMinutes);
            for (double t : run.elapsed) std::fprintf(stderr, " %.3f", t);
            std::fprintf(stderr, "\n");
        }();
        return run;
    }
};

// A scan analysis: the controller is sent the scan mode and the scan time in minutes for the
// whole analysis, and ramps the pressure from vacuum to the last target over that time: the six
// points of 0.05 to 0.30 are passed through the last five sixths of it, 33 minutes of 40 on the
// controller's clock (the same points settled one by one take about 15; a time taken as seconds
// would pass them in well under one). The ramp follows the controller's clock, so a busy machine,
// whose waits end late, does not stretch it either: only the points' own readings and saves take
// a little longer. The isotherm gives the sample's area.
TEST_F(ScanAndEquilibrate, AScanRunTakesTheScanTimeInMinutes) {
    constexpr uint16_t kMinutes = 40;
    const SControllerRun run = Run(true, kMinutes, "scan");
    if (HasFatalFailure()) return;
    EXPECT_EQ(run.mode, 1101) << "scan";
    EXPECT_EQ(run.scanMinutes, kMinutes);
    ASSERT_EQ(run.elapsed.size(), 6u);
    const double span = run.elapsed.back() - run.elapsed.front();
    std::fprintf(stderr, "scan of %u minutes: %.1f minutes from the first point to the last\n",
                 static_cast<unsigned>(kMinutes), span);
    EXPECT_GT(span, 0.85 * kMinutes * 5.0 / 6.0) << "minutes from the first point to the last";
    EXPECT_LT(span, 1.2 * kMinutes * 5.0 / 6.0) << "minutes from the first point to the last";
}

// An equilibrate analysis: the controller is sent the equilibration mode (the scan time it is
// also sent is kept but not used), each point settles, and the isotherm gives the sample's area.
TEST_F(ScanAndEquilibrate, AnEquilibrateRunSettlesEachPoint) {
    const SControllerRun run = Run(false, 10, "equilibrate");
    if (HasFatalFailure()) return;
    EXPECT_EQ(run.mode, 1100) << "equilibrate";
    EXPECT_EQ(run.scanMinutes, 10);
    ASSERT_EQ(run.elapsed.size(), 6u);
}

}  // namespace
