// The module process of slot 0 as far as its results and reports go: an analyzer over the
// module's real control, whose current data set is read from the collected-data file the input
// holds, as the module reads it at start-up, and the report options of the setup group taken
// from the input's first two bytes.
//
// Input: u16 of report choices (see ApplyChoices), then the collected-data file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "controller/am_control.h"
#include "controller/analysis_setup.h"
#include "controller/analyzer.h"
#include "controller/setup_options.h"
#include "fuzz_support.h"
#include "platform/board/paths.h"

namespace qvxfuzz {

// The same value, bit for bit (a NaN is the same as itself).
inline bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The report options a setup group can hold, one bit or field of `choices` each: BET (bit 0,
// pass/fail with bit 1), Langmuir (2), single-point BET (3), the t-method (4), the total pore
// volume of either branch (5, 6), BJH (7) on the adsorption (8) and desorption (9) branch,
// Horvath-Kawazoe's geometry (bits 10-11: none, slit, cylinder, sphere) smoothed (12), the
// "Calculate" free space (13), and the thickness curve of the t-method and BJH (bits 14-15).
inline void ApplyChoices(uint16_t choices, SRunSetup& g) {
    const auto bit = [&](int n) { return (choices >> n & 1u) != 0; };
    const auto report = [&](int n) { return bit(n) ? Choice::kYes : Choice::kNo; };
    g = SRunSetup::Defaults();
    g.eReportBet = bit(0) ? (bit(1) ? Choice::kPassFail : Choice::kYes) : Choice::kNo;
    g.sLangmuir.eReport = report(2);
    g.sBetSingle.eReport = report(3);
    g.eReportTMethod = report(4);
    g.sAdsorptionVolume.eReport = report(5);
    g.sDesorptionVolume.eReport = report(6);
    g.eReportBJH = report(7);
    g.sBJHAdsorption.eReport = report(8);
    g.sBJHDesorption.eReport = report(9);
    const int geometry = choices >> 10 & 3;
    g.eReportHK = geometry != 0 ? Choice::kYes : Choice::kNo;
    g.sHK.eGeometry = PoreGeometry::kSlit + (geometry == 0 ? 0 : geometry - 1);
    g.eHKVolumeGate = g.eHKWidthGate = g.eReportHK;
    g.sHK.fSmooth = bit(12);
    if (bit(13)) {
        g.eFreeSpace = Choice::kFreeSpaceCalculate;
        g.dVolumeCorrection = 12.5;
        g.dDensity = 2.2;
    }
    const int curve = std::min(choices >> 14 & 3, 2);
    g.sTMethod.eCurve = g.sBJH.eCurve = ThicknessCurve::kHarkinsJura + curve;
}

class CAnalysisModule {
public:
    CAnalysisModule() {
        // The board's root must be there for the module's folders to be made under it.
        std::filesystem::create_directories(CScratch::Get().File("root"));
        qvx::board::SetRoot(CScratch::Get().File("root"));
        m_commandPipe = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_commandPipe < 0) Fail("no /dev/null");
        m_status.d.ulPresence = ePresent;
        std::memcpy(m_status.d.szSerial, "F1", 2);
        m_control = std::make_unique<CAMControl>(0, m_commandPipe, m_status, m_shared, false);
        m_analyzer =
            std::make_unique<CAnalyzer>(nullptr, m_control.get(), &m_shared.sInfo, nullptr);
        const CCollectedData& d = m_analyzer->CollectedData();
        m_folder = ModuleFolder(d.Model(), d.Serial(), "data");
    }
    CAnalysisModule(const CAnalysisModule&) = delete;
    CAnalysisModule& operator=(const CAnalysisModule&) = delete;

    CAnalyzer& Analyzer() { return *m_analyzer; }
    const std::string& Folder() const { return m_folder; }

    // Takes the report choices and makes the input's file the module's only data file; true when
    // it reads as the current data set.
    bool Start(const uint8_t* data, size_t size) {
        CInput in(data, size);
        SSetupOptions::ResetInstance();
        ApplyChoices(in.U16(), SRunSetup::Current());
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec))
            std::filesystem::remove_all(entry.path(), ec);
        const std::vector<uint8_t> file = in.Rest();
        WriteFile(m_folder + "input", file.data(), file.size());
        Check(std::filesystem::exists(m_folder + "input"),
              "the input is not in the module's folder");
        CCollectedData& set = m_analyzer->CollectedData();
        set = CCollectedData(set.Model(), set.Serial());
        return set.Load() && !set.FilePath().empty();
    }

    // A data set loaded afresh from the module's current file.
    bool Reload() {
        CCollectedData& set = m_analyzer->CollectedData();
        set = CCollectedData(set.Model(), set.Serial());
        return set.Load();
    }

private:
    int m_commandPipe = -1;
    STaskUIShared m_shared;
    SAMStatus m_status;
    std::unique_ptr<CAMControl> m_control;
    std::unique_ptr<CAnalyzer> m_analyzer;
    std::string m_folder;
};

}  // namespace qvxfuzz
