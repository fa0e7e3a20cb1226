// The document kinds the desktop program writes, opened as the program opens them: samples and
// methods, analysis conditions, adsorptives and service tests (subset files) and the report
// (".REP", a file of its own). Shared by the seed writer, the round-trip test and the fuzz
// targets that read whole documents.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/segment.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "records_fakes.h"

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
                                                  const CFileSpec& fileSpec, int32_t mode) {
    RegisterDocumentParts();
    if (ext == "SMP") return std::make_unique<CGasAdsSample>(hub, fileSpec, mode);
    if (ext == "MTH") return std::make_unique<CGasAdsMethod>(hub, fileSpec, mode);
    if (ext == "ANC") return std::make_unique<CGasAdsAnalysisCond>(hub, fileSpec, mode);
    if (ext == "ADP")
        return std::make_unique<qvx::CGasAdsAdsorptiveData>(
            hub, fileSpec, mode, qvx::CAdsorptiveDataSubset::kSubsetId, CStr(u"N2"));
    if (ext == "SVT") return std::make_unique<CScrSample>(0, hub, fileSpec, mode, 0);
    if (ext == "SVT-941") return std::make_unique<CScrSample>(1, hub, fileSpec, mode, 0);
    return nullptr;
}

inline bool IsDocumentKind(const std::string& ext) {
    for (const char* kind : {"SMP", "MTH", "ANC", "ADP", "SVT", "SVT-941"})
        if (ext == kind) return true;
    return false;
}

// A seed of the documents corpus is one byte naming the kind (its place in this list), then the
// file as the program wrote it.
inline const char* const kDocumentKinds[] = {"SMP", "MTH", "ANC", "ADP", "SVT", "SVT-941", "REP"};
constexpr size_t kDocumentKindCount = sizeof kDocumentKinds / sizeof kDocumentKinds[0];
inline std::string DocumentKindOf(uint8_t first) {
    return kDocumentKinds[first % kDocumentKindCount];
}
inline uint8_t DocumentKindByte(const std::string& ext) {
    for (size_t i = 0; i < kDocumentKindCount; ++i)
        if (ext == kDocumentKinds[i]) return static_cast<uint8_t>(i);
    return 0;
}

inline std::string UpperExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

using rtest::CRawRecord;

// Every record of the file as it is stored (segments read whole), and the attributes under
// their numbers plus kAttributeBase.
inline constexpr uint32_t kAttributeBase = 1u << 16;

inline std::map<uint32_t, std::vector<uint8_t>> Records(const std::string& path) {
    std::map<uint32_t, std::vector<uint8_t>> records;
    Hub plain;
    COwner owner(&plain);
    CSubsetFile file(&plain, CFileSpec(CStr::FromUtf8(path)), SHubKey{}, kOpenReadOnly);
    if (!file.IsOpen()) return records;
    for (uint16_t id : file.GetSubsetIds()) {
        if (id == kSubsetDirectory || id == kSubsetAttributes) continue;
        CRawRecord record(id);
        const bool segment = id >= file.GetFirstTemporaryId() && id <= kLastTemporaryId;
        // A record that does not read is kept as missing: compared, it shows as gone.
        if (segment ? ReadRecordFromSegment(file, &owner, id, record)
                    : file.ReadFromFile(&record) != 0)
            records[id] = record.data;
    }
    const CFAttrGroup attributes = file.GetAttributeGroup();
    for (size_t i = 0; i < attributes.GetCount(); ++i) {
        const std::string text = attributes.GetValueAt(i).ToUtf8();
        records[kAttributeBase + attributes.GetNumberAt(i)] =
            std::vector<uint8_t>(text.begin(), text.end());
    }
    return records;
}

inline std::string RecordName(uint32_t key) {
    return key >= kAttributeBase ? "attribute " + std::to_string(key - kAttributeBase)
                                 : "record " + std::to_string(key);
}

}  // namespace qvxfuzz
