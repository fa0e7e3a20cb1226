// The right numbers end to end: an analysis started from the desktop's analysis wizard (in this
// process) on qvx_app and sim_analyzer (real processes on a scaled clock) whose gas is non-ideal
// and whose analyzer has a volume correction well away from 1, with the free space calculated
// from that volume correction. The analyzer's settings reach the wizard the way the program's
// analyzer system takes them from the configuration. The BET area computed from the sample file
// and the one computed from the controller's own data file must both be the area the simulator's
// sample was configured with; leaving out the non-ideality, the volume correction or the
// sample's volume at the bath temperature each puts them several percent off. On an analyzer
// without a Po tube or tall elevator the start checks refuse before anything starts.
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyzer_run.h"
#include "controller_data_file.h"
#include "desktop/calc/bet_calculation.h"
#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/analysis_state.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/core/profile.h"
#include "desktop/core/subset_options.h"
#include "desktop/instrument/inst_config_6573.h"
#include "desktop/instrument/inst_init.h"
#include "desktop/instrument/physical_tcp.h"
#include "desktop/instrument/status_poller.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/shell/option_keys.h"
#include "e2e_app.h"
#include "linklib/tm1shot.h"
#include "platform/board/unique_fd.h"
#include "sim/scenario.h"

// A namespace of its own: the e2e sources build as one unit, beside the desktop analysis test's
// helpers of the same names.
namespace numbers_e2e {
namespace {

using e2e::FreePort;
using e2e::ReadFile;
using e2e::RemoveEntry;

constexpr int kClockScale = 150;

// The simulated sample and instrument: 1 g of a 10 m2/g powder (BET C 100) of density 2.5 g/cm3
// (0.4 cm3 of skeleton) in a sample tube whose bulb holds 16 cm3 in the bath against the balance
// tube's 6 cm3, with nitrogen's non-ideality at 77 K (the simulator's default). The free space
// is then mostly tube: at p/po 0.3 it holds three times the gas the sample takes up, and the
// non-ideality alone is 5 % of the BET area (worked from the simulator's geometry with the BET
// equation; the volume correction 1 instead of 35.31 is a factor of five, the sample volume
// left at room temperature 10 %).
constexpr double kArea = 10.0;
constexpr double kMass = 1.0;
constexpr double kDensity = 2.5;
const char* const kScenario =
    "serial M1\npo_tube yes\nsample_mass 1.0\nbet_area 10\nbet_c 100\n"
    "sample_skeletal_volume 0.4\nsample_cold_volume 16\nbalance_cold_volume 6\n";
// The saturation pressure of the simulator's bath (its default), entered as the sample's Po.
constexpr double kBathPo = 765.0;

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

class StatusBridge : public CInstrument::CObserver {
public:
    explicit StatusBridge(CStatusSource& source) : m_source(source) {}
    void OnOperationState(const CComOperTypes::SOperationState& state) override {
        m_source.Update(state);
    }

private:
    CStatusSource& m_source;
};

// The multi-point BET area (m2/g) of isotherm points (relative pressure, cm3 STP/g).
double BetArea(const std::vector<double>& x, const std::vector<double>& y) {
    qvx::SBETInput in;
    in.x = x;
    in.y = y;
    for (size_t i = 0; i < x.size(); ++i)
        in.flags.push_back(qvx::CNumBETCalculation::kSelected |
                           qvx::CNumBETCalculation::kInFitRange);
    qvx::CNumBETCalculation bet(in);
    return bet.Succeeded() ? bet.m_surfaceAreaM2PerG : -1.0;
}

class Numbers : public e2e::AnalyzerRun {
protected:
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
        std::vector<unsigned> questions;

        ~Desktop() {
            wizard.reset();
            if (init && init->GetInstrument() && bridge)
                init->GetInstrument()->RemoveObserver(bridge.get());
            status.reset();
            starter.reset();
        }
    };

    void SetUp() override {
        e2e::TestApp();
        // The model's feature tables, "6573" current, as the program sets them up at its start:
        // the sample file is reduced as this family's are.
        SetupModelOptions();
        m_clockScale = kClockScale;
        ASSERT_NO_FATAL_FAILURE(AnalyzerRun::SetUp());
        m_root = Root();
        m_desk = m_root + "/desk";
        std::filesystem::create_directories(m_root + "/opt/bin");
        std::filesystem::create_directories(m_root + "/var/opt/lib");
        std::ofstream(m_root + "/var/opt/lib/qvx_bootversion") << "BootBlock 3.10\n";
        std::filesystem::create_directories(m_desk + "/Hardware");
        std::filesystem::create_directories(m_desk + "/data");
        const auto image = MakeImage();
        for (const std::string& path :
             {m_root + "/opt/bin/qvx_app.bin", m_desk + "/Hardware/6573.BIN"})
            std::ofstream(path, std::ios::binary)
                .write(image.data(), static_cast<long>(image.size()));
        SCollectedDataSettings::Set(SCollectedDataSettings{});
        // The sample's parts as the program registers them at its start.
        RegisterSampleParts();
        RegisterAnalysisCondSamplePart();
    }
    void TearDown() override {
        m_desktop.reset();
        ClearSamplePartFactories();
        CInstInit6573::SetLinkPort(1040);
        CCommPhysicalTCP::SetDiscoveryTarget({});
        AnalyzerRun::TearDown();
        ResetSubsetOptions();
    }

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
    // The simulator with the scenario, qvx_app on it, and the desktop's configuration of the
    // analyzer with the volume correction given (as the configuration dialog writes it).
    void StartAnalyzer(const std::string& scenario, const std::string& volumeCorrection) {
        std::ofstream(m_desk + "/6573.ini")
            << "[Unit 1]\nSerial=M1\nTCPAddr=127.0.0.1\nVolCorrect=" << volumeCorrection << "\n";
        ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
        ASSERT_NO_FATAL_FAILURE(StartController());
        // The operator's idle screen (a valve check the sped-up chain missed is retried).
        ASSERT_TRUE(
            WaitForScreen([](const e2e::Screen& s) { return s[1].rfind("Ready", 0) == 0; }, 30000))
            << SimulatorLog();
        const int tcp = TcpPort();
        const int udp = UdpPort();
        CInstInit6573::SetLinkPort(tcp);
        CCommPhysicalTCP::SetDiscoveryTarget({0, "127.0.0.1", static_cast<uint16_t>(udp)});
    }

    // The desktop's side: the analyzer started with its own configuration, whose model letters
    // and volume correction make the analysis wizard's analyzer profile.
    void StartDesktop() {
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
        d.starter = std::make_unique<CAnalyzerStarter>(
            [this, &d](uint16_t index) {
                return std::make_unique<CInstConfig6573>(index, *d.profile, m_desk, "6573");
            },
            hooks);
        d.starter->Start(1);
        ASSERT_TRUE(Pump([&] { return up; }, 40000)) << "the desktop did not bring the analyzer up";
        d.init = d.starter->Running().front().get();
        CInstrument* inst = d.init->GetInstrument();
        ASSERT_NE(inst, nullptr);
        d.status = std::make_unique<CStatusSource>(inst->GetOperState(), inst->GetOperFE());
        d.bridge = std::make_unique<StatusBridge>(*d.status);
        inst->AddObserver(d.bridge.get());
        d.requests = std::make_unique<COperFERequests>(inst->GetOperFE());
        auto* config = dynamic_cast<CInstConfig6573*>(&d.init->Config());
        ASSERT_NE(config, nullptr);
        config->SetModelLetters(d.init->GetInitSequence()->ModelLetters());
        d.analyzer.serialNumber = "M1";
        d.analyzer.modelLetters = d.init->GetInitSequence()->ModelLetters();
        ReadAnalyzerSettings(d.analyzer, *config);
        CAnalysisWizardNormal::SContext ctx;
        ctx.hub = &m_manager;
        ctx.settingsFile = d.init->Config().GetSettingsFileSpec();
        ctx.links.status = d.status.get();
        ctx.links.requests = d.requests.get();
        ctx.links.analyzer = &d.analyzer;
        ctx.showError = [&d](const CStr& text) { d.errors.push_back(text.ToUtf8()); };
        ctx.askYesNo = [&d](unsigned id) {
            d.questions.push_back(id);
            return false;
        };
        d.wizard = std::make_unique<CAnalysisWizardNormal>(kModeNormal, std::move(ctx));
    }

    // A sample of the simulated mass and density with conditions: the table's segments, the
    // free space calculated from the analyzer's volume correction (type 5), the Po option, and
    // nitrogen's non-ideality.
    CFileSpec MakeSample(const std::string& name, uint16_t poOption, bool desorption) {
        const CFileSpec fileSpec(CStr::FromUtf8(m_desk + "/data/" + name + ".smp"));
        CGasAdsSample s(&m_manager, fileSpec, kAccessExclusive);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(s.GetPart(kSubsetAnalysisConditions));
        EXPECT_TRUE(info && cond);
        if (!info || !cond) return fileSpec;
        info->Mass.SampleMass = kMass;
        info->Mass.Density = kDensity;
        cond->PressureTable.AppendSegment(0.05, 0.30, 0.05);
        if (desorption) cond->PressureTable.AppendSegment(0.25, 0.15, 0.05);
        cond->FreeSpace.Type = 5;
        cond->PoAndT.poOption = poOption;
        cond->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId).Data().nonIdealityFactor =
            6.58e-5;
        EXPECT_NE(s.Create(CFileSpec()), 0);
        return fileSpec;
    }

    // Puts the sample in port 0 and presses Start; true when the run started.
    bool PressStart(const CFileSpec& fileSpec) {
        CAnalysisWizardNormal& w = *m_desktop->wizard;
        if (w.GetStateId() != 1) w.Enter();
        if (w.GetStateId() != 1) return false;
        w.m_dPoPressure = kBathPo;
        w.Samples().SetFileSpec(0, fileSpec);
        if (!w.Samples().ReloadSample(0, kAccessExclusive)) return false;
        w.OnButton(1);
        return w.GetStateId() == 2;
    }

    // The controller's points (p, q in cm3 STP, po) of its data file.
    // The adsorption points (pressure, quantity, Po) of the controller's newest data file.
    std::vector<std::array<double, 3>> ControllerPoints() {
        std::string status;
        std::vector<e2e::SDataFilePoint> read;
        std::vector<std::array<double, 3>> points;
        if (!e2e::ParseDataFile(
                ReadFile(e2e::NewestDataFile(m_root + "/var/opt/lib/6573/data/M1/")), status, read))
            return points;
        for (const auto& p : read)
            if (!p.desorption) points.push_back({p.p, p.q, p.po});
        return points;
    }

    std::string m_root, m_desk;
    CFileManager m_manager{CStr::FromUtf8("6573")};
    std::unique_ptr<Desktop> m_desktop;
};

TEST_F(Numbers, TheBetAreaOfANonIdealGasWithAVolumeCorrectionIsTheSimulatedSamples) {
    qvx::sim::SScenario scenario;
    std::string error;
    ASSERT_TRUE(qvx::sim::ParseScenario(kScenario, scenario, error)) << error;
    // The analyzer's configuration holds the volume correction of its tubes, two decimals.
    char volumeCorrection[16];
    std::snprintf(volumeCorrection, sizeof volumeCorrection, "%.2f",
                  qvx::sim::VolumeCorrection(scenario));
    ASSERT_EQ(std::string(volumeCorrection), "35.31");
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer(kScenario, volumeCorrection));
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    EXPECT_NEAR(m_desktop->analyzer.volumeCorrection, 35.31, 1e-9);

    const CFileSpec fileSpec = MakeSample("numbers", 0, false);
    ASSERT_TRUE(PressStart(fileSpec))
        << (m_desktop->errors.empty() ? "" : m_desktop->errors.back());
    // The start record carries the configured volume correction and nitrogen's non-ideality.
    float sent = 0;
    std::memcpy(&sent, m_desktop->wizard->StartRecord().bytes.data() + 8124, 4);
    EXPECT_NEAR(sent, 35.31f, 1e-4f);
    std::memcpy(&sent, m_desktop->wizard->StartRecord().bytes.data() + 8112, 4);
    EXPECT_NEAR(sent, 5.0f, 0.01f);
    ASSERT_TRUE(Pump([&] { return m_desktop->wizard->GetStateId() == 3; }, 150000))
        << ReadFile(m_root + "/app.log");

    // The controller's own points.
    const auto points = ControllerPoints();
    ASSERT_EQ(points.size(), 6u) << ReadFile(m_root + "/app.log");
    std::vector<double> cx, cy;
    for (const auto& p : points) {
        cx.push_back(p[0] / p[2]);
        cy.push_back(p[1] / kMass);
    }
    const double controllerArea = BetArea(cx, cy);
    std::fprintf(stderr, "BET area from the controller's data: %.3f m2/g\n", controllerArea);
    EXPECT_NEAR(controllerArea, kArea, 0.01 * kArea);

    // The desktop's, from the sample file as a report reads it.
    CGasAdsSample s(&m_manager, fileSpec, kAccessSharedRead);
    ASSERT_TRUE(s.IsComplete());
    CReportDataSet data;
    ASSERT_EQ(s.GetCollectedData()->FillReportData(data), kRecalcDone);
    const double desktopArea =
        BetArea(data.Column(kColRelativePressure, 0, data.GetAdsorptionEnd()),
                data.Column(kColVolumeAdsorbed, 0, data.GetAdsorptionEnd()));
    std::fprintf(stderr, "BET area from the sample file: %.3f m2/g\n", desktopArea);
    EXPECT_NEAR(desktopArea, kArea, 0.01 * kArea);
    // The sample's free space is the one the analyzer calculated: its volume correction less the
    // sample's 0.4 cm3 at the bath, 35.31 - 0.4 x 273.15 / 77.35 = 33.897 cm3 STP (the
    // quantities dosed it keeps hold that free space's gas).
    double warm = 0, cold = 0;
    ASSERT_TRUE(s.GetCollectedData()->GetFreeSpace(warm, cold, false));
    EXPECT_NEAR(cold, 35.31 - 0.4 * 273.15 / 77.35, 0.05);
}

// An analyzer without a Po tube and without the tall elevator (model letter "a"): measuring Po at
// every point is refused with message 30037, and desorption targets ask message 30034, whose No
// leaves the run unstarted.
TEST_F(Numbers, AnAnalyzerWithoutPoTubeOrTallElevatorRefusesWhatItCannotRun) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyzer(
        "serial M1\npo_tube no\ntall_elevator no\nsample_mass 1.0\nbet_area 10\n", "0.00"));
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    EXPECT_FALSE(m_desktop->analyzer.hasPoTube);
    EXPECT_FALSE(m_desktop->analyzer.hasTallElevator);

    const CFileSpec measured = MakeSample("po_each", CAnlysisState::kPoMeasureEach, false);
    EXPECT_FALSE(PressStart(measured));
    const std::string noPoTube = FormatMessageId(NStartCheck::kNoPoTube, {}).ToUtf8();
    ASSERT_FALSE(m_desktop->errors.empty());
    EXPECT_NE(m_desktop->errors.back().find(noPoTube), std::string::npos)
        << m_desktop->errors.back();

    const CFileSpec entered = MakeSample("desorption", 0, true);
    m_desktop->errors.clear();
    EXPECT_FALSE(PressStart(entered));
    EXPECT_EQ(m_desktop->questions, std::vector<unsigned>{NStartCheck::kNoTallElevator});
    // Nothing reached the analyzer: it stays idle, with no data set.
    EXPECT_FALSE(std::filesystem::exists(m_root + "/var/opt/lib/6573/data/M1/00001.dat"));
}

}  // namespace
}  // namespace numbers_e2e
