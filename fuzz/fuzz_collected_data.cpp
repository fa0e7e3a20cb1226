// The collected-data file as the module finds it at start-up: any content, in the current form,
// an earlier version or the labelled form, is read without harm; a file that reads is written
// back and reads again to the same data set, every real to the bit and every point on its branch.
#include <filesystem>

#include "controller/analysis_setup.h"
#include "fuzz_support.h"
#include "platform/board/paths.h"

namespace {

bool SameDataSet(const CCollectedData& a, const CCollectedData& b) {
    const SSampleInformation& s = a.SampleInformation();
    const SSampleInformation& t = b.SampleInformation();
    if (s.sSampleId != t.sSampleId || s.sGroupId != t.sGroupId || s.dMassG != t.dMassG ||
        s.dEmptyTubeMassG != t.dEmptyTubeMassG || s.dTubeAndSampleMassG != t.dTubeAndSampleMassG ||
        s.eFreeSpace != t.eFreeSpace || s.dPoMmHg != t.dPoMmHg || s.ePoChoice != t.ePoChoice ||
        s.dBathTemperatureK != t.dBathTemperatureK ||
        s.dEvacuationRateMmHgPerMin != t.dEvacuationRateMmHgPerMin ||
        s.iEvacuationTimeS != t.iEvacuationTimeS || s.eAnalysisMode != t.eAnalysisMode ||
        s.iEquilibrationTimeS != t.iEquilibrationTimeS || s.iScanTimeMin != t.iScanTimeMin ||
        s.iSetupGroup != t.iSetupGroup)
        return false;
    if (a.FreeSpace() != b.FreeSpace() || a.Ended() != b.Ended() ||
        a.NumberOfPoints() != b.NumberOfPoints())
        return false;
    for (size_t i = 0; i < a.NumberOfPoints(); ++i) {
        const SDataPoint& p = a.Points()[i];
        const SDataPoint& q = b.Points()[i];
        if (p.dPressureMmHg != q.dPressureMmHg || p.dQuantityCm3Stp != q.dQuantityCm3Stp ||
            p.dPoMmHg != q.dPoMmHg || p.dPortDifferential != q.dPortDifferential ||
            p.ulElapsedMs != q.ulElapsedMs || p.ulAssignment != q.ulAssignment ||
            p.fDesorption != q.fDesorption)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        // The board's root must be there for the module's folders to be made under it.
        std::filesystem::create_directories(qvxfuzz::CScratch::Get().File("root"));
        qvx::board::SetRoot(qvxfuzz::CScratch::Get().File("root"));
        return ModuleFolder("6573", "F1", "data");
    }();
    // Only this input's file in the folder (a damaged one is moved aside by the reader).
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
    qvxfuzz::WriteFile(dir + "input", data, size);
    qvxfuzz::Check(std::filesystem::exists(dir + "input"),
                   "the input is not in the module's folder");
    CCollectedData first("6573", "F1");
    if (!first.Load() || first.FilePath().empty()) return 0;
    qvxfuzz::Check(first.Save(false), "a data set that was read could not be written back");
    CCollectedData second("6573", "F1");
    qvxfuzz::Check(second.Load(), "a data set written back does not read");
    qvxfuzz::Check(SameDataSet(first, second), "a data set written back reads differently");
    return 0;
}
