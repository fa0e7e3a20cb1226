// The results the module calculates from its current data set (surface areas, pore volumes, the
// t-method, BJH on either branch, Horvath-Kawazoe), with any report options, over any data set
// the collected-data file yields. Input: see analysis_module.h.
//
// A result that holds is a number; the points a result names are points of the data set and
// its tables are whole. The results are the same when they are asked again (the report and the
// transmission each calculate them), and the same again when the data set, written back with the
// marks the calculation gave its points, is read afresh.
#include <cmath>

#include "analysis_module.h"

namespace {

using qvxfuzz::Check;
using qvxfuzz::SameBits;

bool SameArea(const SAreaResult& a, const SAreaResult& b) {
    return a.fValid == b.fValid && SameBits(a.dAreaM2PerG, b.dAreaM2PerG) &&
           SameBits(a.dSlope, b.dSlope) && SameBits(a.dIntercept, b.dIntercept) &&
           SameBits(a.dCorrelation, b.dCorrelation) &&
           SameBits(a.dMonolayerCm3PerG, b.dMonolayerCm3PerG) && SameBits(a.dConstant, b.dConstant);
}

bool SameList(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i])) return false;
    return true;
}

bool SameBJH(const SBJHResult& a, const SBJHResult& b) {
    return a.fValid == b.fValid && a.iGroups == b.iGroups && a.iFirst == b.iFirst &&
           a.iEnd == b.iEnd && SameList(a.adLength, b.adLength) &&
           SameList(a.adBoundary, b.adBoundary) && SameList(a.adDiameter, b.adDiameter) &&
           SameList(a.adArea, b.adArea) && SameList(a.adVolume, b.adVolume) &&
           SameList(a.adCumulativeArea, b.adCumulativeArea) &&
           SameList(a.adCumulativeVolume, b.adCumulativeVolume) && a.auPoints == b.auPoints;
}

bool SameResults(const SAnalysisResults& a, const SAnalysisResults& b) {
    const STMethodResult& t = a.sTMethod;
    const STMethodResult& u = b.sTMethod;
    const SHKResult& h = a.sHK;
    const SHKResult& k = b.sHK;
    return SameArea(a.sBet, b.sBet) && SameArea(a.sLangmuir, b.sLangmuir) &&
           SameArea(a.sBetSingle, b.sBetSingle) &&
           a.sAdsorptionVolume.fValid == b.sAdsorptionVolume.fValid &&
           SameBits(a.sAdsorptionVolume.dVolumeCm3PerG, b.sAdsorptionVolume.dVolumeCm3PerG) &&
           a.sDesorptionVolume.fValid == b.sDesorptionVolume.fValid &&
           SameBits(a.sDesorptionVolume.dVolumeCm3PerG, b.sDesorptionVolume.dVolumeCm3PerG) &&
           t.fValid == u.fValid && SameBits(t.dSlope, u.dSlope) &&
           SameBits(t.dIntercept, u.dIntercept) && SameBits(t.dCorrelation, u.dCorrelation) &&
           SameBits(t.dExternalAreaM2PerG, u.dExternalAreaM2PerG) &&
           SameBits(t.dMicroporeVolumeCm3PerG, u.dMicroporeVolumeCm3PerG) &&
           SameBits(t.dMicroporeAreaM2PerG, u.dMicroporeAreaM2PerG) &&
           SameBJH(a.sBJHAdsorption, b.sBJHAdsorption) &&
           SameBJH(a.sBJHDesorption, b.sBJHDesorption) && h.fValid == k.fValid &&
           h.fConsistent == k.fConsistent && h.fSmoothed == k.fSmoothed &&
           SameBits(h.dMedianWidth, k.dMedianWidth) &&
           SameBits(h.dMaximumVolume, k.dMaximumVolume) &&
           SameBits(h.dMaximumVolumeRelativePressure, k.dMaximumVolumeRelativePressure) &&
           SameList(h.adWidth, k.adWidth) && SameList(h.adVolume, k.adVolume) &&
           SameList(h.adDerivative, k.adDerivative) && h.auIndex == k.auIndex;
}

void CheckWhole(const SAnalysisResults& r, size_t points) {
    for (const SAreaResult* a : {&r.sBet, &r.sLangmuir, &r.sBetSingle})
        Check(!a->fValid || std::isfinite(a->dAreaM2PerG),
              "a surface area that holds is no number");
    for (const SPoreVolumeResult* v : {&r.sAdsorptionVolume, &r.sDesorptionVolume})
        Check(!v->fValid || std::isfinite(v->dVolumeCm3PerG),
              "a total pore volume that holds is no number");
    for (const SBJHResult* b : {&r.sBJHAdsorption, &r.sBJHDesorption}) {
        for (unsigned i : b->auPoints)
            Check(i < points, "a BJH branch names a point past the data");
        if (!b->fValid) continue;
        Check(0 <= b->iFirst && b->iFirst <= b->iEnd && b->iEnd <= b->iGroups,
              "the reported BJH groups are not groups of the distribution");
        const size_t reported = static_cast<size_t>(b->iEnd - b->iFirst);
        Check(b->adVolume.size() >= reported && b->adCumulativeVolume.size() >= reported &&
                  b->adArea.size() >= reported && b->adCumulativeArea.size() >= reported,
              "a BJH table is shorter than its reported groups");
    }
    const SHKResult& h = r.sHK;
    for (unsigned i : h.auIndex) Check(i < points, "Horvath-Kawazoe names a point past the data");
    if (h.fValid)
        Check(h.adVolume.size() == h.adWidth.size() && h.adDerivative.size() == h.adWidth.size() &&
                  h.auIndex.size() == h.adWidth.size(),
              "the Horvath-Kawazoe table's columns differ in length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qvxfuzz::CAnalysisModule* module = new qvxfuzz::CAnalysisModule();
    if (!module->Start(data, size)) return 0;
    CAnalyzer& a = module->Analyzer();
    a.CalculateAnalysisData();
    const SAnalysisResults first = a.Results();
    CheckWhole(first, a.CollectedData().NumberOfPoints());
    // The results as the panel shows them.
    std::vector<CMessage> shown;
    a.GetFormattedAnalysisResults(shown);

    a.CalculateAnalysisData();
    Check(SameResults(a.Results(), first), "the results change when they are calculated again");

    Check(a.CollectedData().Save(false), "a data set that was read could not be written back");
    Check(module->Reload(), "a data set written back does not read");
    a.CalculateAnalysisData();
    Check(SameResults(a.Results(), first),
          "the results change when the data set is written back and read again");
    return 0;
}
