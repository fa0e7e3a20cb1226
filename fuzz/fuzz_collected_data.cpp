// The collected-data file as the module finds it at start-up: any content, in the current form,
// an earlier version or the labelled form, is read without harm; a file that reads is written
// back and reads again to the same data set, every real to the bit and every point on its branch.
// The same bytes taken as the reals of a data set the module measured (any bits: readings that
// are no number too) save, and the saved file reads back to that data set: nothing is saved that
// the next start-up refuses.
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "controller/analysis_setup.h"
#include "fuzz_support.h"
#include "platform/board/paths.h"

namespace {

// The same real, bit for bit; a NaN is the same as any NaN of its sign (the file keeps no payload).
bool Same(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool SameDataSet(const CCollectedData& a, const CCollectedData& b) {
    const SSampleInformation& s = a.SampleInformation();
    const SSampleInformation& t = b.SampleInformation();
    if (s.sSampleId != t.sSampleId || s.sGroupId != t.sGroupId || !Same(s.dMassG, t.dMassG) ||
        !Same(s.dEmptyTubeMassG, t.dEmptyTubeMassG) ||
        !Same(s.dTubeAndSampleMassG, t.dTubeAndSampleMassG) || s.eFreeSpace != t.eFreeSpace ||
        !Same(s.dPoMmHg, t.dPoMmHg) || s.ePoChoice != t.ePoChoice ||
        !Same(s.dBathTemperatureK, t.dBathTemperatureK) ||
        !Same(s.dEvacuationRateMmHgPerMin, t.dEvacuationRateMmHgPerMin) ||
        s.iEvacuationTimeS != t.iEvacuationTimeS || s.eAnalysisMode != t.eAnalysisMode ||
        s.iEquilibrationTimeS != t.iEquilibrationTimeS || s.iScanTimeMin != t.iScanTimeMin ||
        s.iSetupGroup != t.iSetupGroup)
        return false;
    if (!Same(a.FreeSpace(), b.FreeSpace()) || a.Ended() != b.Ended() ||
        a.NumberOfPoints() != b.NumberOfPoints())
        return false;
    for (size_t i = 0; i < a.NumberOfPoints(); ++i) {
        const SDataPoint& p = a.Points()[i];
        const SDataPoint& q = b.Points()[i];
        if (!Same(p.dPressureMmHg, q.dPressureMmHg) ||
            !Same(p.dQuantityCm3Stp, q.dQuantityCm3Stp) || !Same(p.dPoMmHg, q.dPoMmHg) ||
            !Same(p.dPortDifferential, q.dPortDifferential) || p.ulElapsedMs != q.ulElapsedMs ||
            p.ulAssignment != q.ulAssignment || p.fDesorption != q.fDesorption)
            return false;
    }
    return true;
}

void ClearFolder(const std::string& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

// The input's bytes as the reals of a measured data set: the sample's masses, Po, temperature
// and rate, the free space, then four reals a point.
void CheckMeasuredDataSet(const uint8_t* data, size_t size, const std::string& dir) {
    ClearFolder(dir);
    qvxfuzz::CInput in(data, size);
    CCollectedData measured("6573", "F1");
    SSampleInformation s;
    s.sSampleId = "measured";
    s.dMassG = in.F64();
    s.dEmptyTubeMassG = in.F64();
    s.dPoMmHg = in.F64();
    s.dBathTemperatureK = in.F64();
    s.dEvacuationRateMmHgPerMin = in.F64();
    measured.SetSampleInformation(s);
    measured.SetStartOfAnalysis("F1");
    measured.SetFreeSpace(in.F64());
    for (size_t i = 0; i < 64 && !in.Empty(); ++i) {
        SDataPoint p;
        p.dPressureMmHg = in.F64();
        p.dQuantityCm3Stp = in.F64();
        p.dPoMmHg = in.F64();
        p.dPortDifferential = in.F64();
        p.ulElapsedMs = static_cast<uint32_t>(i) * 1000u;
        measured.AddDataPoint(p);
    }
    qvxfuzz::Check(measured.Save(true), "a measured data set could not be saved");
    CCollectedData loaded("6573", "F1");
    qvxfuzz::Check(loaded.Load(), "a saved data set is refused by the next load");
    qvxfuzz::Check(SameDataSet(measured, loaded), "a saved data set reads back other values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        // The board's root must be there for the module's folders to be made under it.
        std::filesystem::create_directories(qvxfuzz::CScratch::Get().File("root"));
        qvx::board::SetRoot(qvxfuzz::CScratch::Get().File("root"));
        return ModuleFolder("6573", "F1", "data");
    }();
    CheckMeasuredDataSet(data, size, dir);
    // Only this input's file in the folder (a damaged one is moved aside by the reader).
    ClearFolder(dir);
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
