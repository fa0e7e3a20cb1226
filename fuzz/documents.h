// The document kinds the desktop program writes, opened as the program opens them: samples and
// methods, analysis conditions, adsorptives and service tests (subset files) and the report
// (".REP", a file of its own). Shared by the seed writer, the round-trip test and the fuzz
// targets that read whole documents.
#pragma once

#include <memory>
#include <string>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/scripts/sample/scr_sample.h"

namespace qvxfuzz {

// The parts a sample builds, registered once per process as the program registers them.
inline void RegisterDocumentParts() {
    static const bool done = [] {
        RegisterSampleParts();
        RegisterDegasCondPart();
        RegisterAnalysisCondSamplePart();
        RegisterReportOptionsSamplePart({});
        return true;
    }();
    (void)done;
}

// The subset-file document a file of this extension holds (upper case, without the dot), or
// nothing for an extension that is not one.
inline std::unique_ptr<CCoordSubset> OpenDocument(const std::string& ext, Hub* hub,
                                                  const CFileSpec& spec, int32_t mode) {
    RegisterDocumentParts();
    if (ext == "SMP") return std::make_unique<CGasAdsSample>(hub, spec, mode);
    if (ext == "MTH") return std::make_unique<CGasAdsMethod>(hub, spec, mode);
    if (ext == "ANC") return std::make_unique<CGasAdsAnalysisCond>(hub, spec, mode);
    if (ext == "ADP")
        return std::make_unique<qvx::CGasAdsAdsorptiveData>(
            hub, spec, mode, qvx::CAdsorptiveDataSubset::kSubsetId, CStr(u"N2"));
    if (ext == "SVT") return std::make_unique<CScrSample>(0, hub, spec, mode, 0);
    if (ext == "SVT-941") return std::make_unique<CScrSample>(1, hub, spec, mode, 0);
    return nullptr;
}

inline bool IsDocumentKind(const std::string& ext) {
    for (const char* kind : {"SMP", "MTH", "ANC", "ADP", "SVT", "SVT-941"})
        if (ext == kind) return true;
    return false;
}

inline std::string UpperExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace qvxfuzz
