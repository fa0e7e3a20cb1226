/*
 * Wraps a CSampleTubeData record as a subset that is either a part of a parent sample or the root
 * of its own file. Both constructors end in Construct, which hands the option flags to the data
 * before anything is read. Reading is delegated to the data, and saving adds file attributes only
 * when there is no parent. The report rows come from a free function, so a copy of the data held
 * elsewhere can be listed the same way.
 */
#include "desktop/sample/sample_tube.h"

#include <cstdio>

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"

namespace {

constexpr int32_t kOptNonIdealityShown = 7181;
constexpr int32_t kOptSealText = 1039;

// The value 2.5 with 4 decimals gives "2.5000". A text longer than the buffer is cut off by
// snprintf, not written past its end.
CStr FixedNumber(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return CStr::FromUtf8(buf);
}

CStr TubeText(unsigned id) {
    return CStr::CStrFromResource(id);
}

CStr YesNo(uint16_t flag) {
    return TubeText(flag ? 1480 : 1481);
}

}  // namespace

CSampleTube::CSampleTube(CCoordSubset* parent) : CCoordSubset(parent) {
    Construct();
}

CSampleTube::CSampleTube(Hub* hub, const CFileSpec& fileSpec, int32_t mode)
    : CCoordSubset(hub, fileSpec, mode, false) {
    Construct();
}

void CSampleTube::Construct() {
    m_data.SetOptions(&GetOptionFlags());
    // A tube file that could not be opened has nothing to read.
    if (GetParent() || GetRootFile()) Initialize();
}

uint16_t CSampleTube::ReadData(CInStream& in) {
    // Reading an older record consults these flags to settle the tube type and free spaces, so
    // they must be set before Read.
    m_data.SetOptions(&GetOptionFlags());
    return m_data.Read(in);
}

uint16_t CSampleTube::SaveToFile(CSubsetFile* file) {
    const uint16_t result = CCoordSubset::SaveToFile(file);
    // A part inside a sample stops here, since the attributes belong to the whole file and would
    // describe the sample as a tube. A failed base save stops here too, before the commit below.
    if (!result || !file || GetParent()) return result;
    if (auto* manager = dynamic_cast<CFileManager*>(m_hub))
        file->SetAttribute(kAttrFamily, manager->GetFamilyName(kSubsetId));
    file->SetAttribute(kAttrFormatVersion, CStr(u"V01.00"));
    file->SetAttribute(kAttrDocumentKind, CStr(u"SampTube"));
    file->SetAttribute(kAttrDescription, GetDescription());
    // Comes after the last SetAttribute so that the commit covers the attributes.
    file->Commit();
    return result;
}

uint16_t CSampleTube::GetEditorTemplateId() const {
    switch (m_data.m_tubeType) {
        case CSampleTubeData::kFromGeometry:
            return 5240;
        case CSampleTubeData::kBlankTubeEntered:
            return 5320;
        // Takes blank tubes and also any type value the enum does not know.
        default:
            return GetOptionFlags().IsEnabled(CSampleTubeData::kOptBlankTubeForm) ? 5322 : 5323;
    }
}

std::vector<CSampleTube::SRow> CSampleTube::ReportRows() const {
    return SampleTubeReportRows(m_data, GetOptionFlags(), GetDescription(), false);
}

std::vector<CSampleTube::SRow> SampleTubeReportRows(const CSampleTubeData& data,
                                                    const CSubsetOptions& options,
                                                    const CStr& description, bool collectedCopy) {
    std::vector<CSampleTube::SRow> rows;
    rows.push_back({7591, description});
    if (data.m_tubeType == CSampleTubeData::kFromGeometry) {
        // Stem sizes 0 to 2 map to texts 7592 to 7594, so size 1 shows 7593; a larger number shows
        // text 3433.
        rows.push_back({7590, TubeText(data.m_stemSize <= 2 ? 7592u + data.m_stemSize : 3433u)});
        rows.push_back({7601, FixedNumber(data.m_tubeVolume, 4)});
        rows.push_back({7602, YesNo(data.m_auxiliaryOption)});
        rows.push_back({7603, YesNo(data.m_excludeOptionVolumes)});
        return rows;
    }
    // Both blank tube types share the rows from here on; geometry tubes have already returned.
    rows.push_back({6995, FixedNumber(data.m_ambientFreeSpace, 4)});
    rows.push_back({6996, FixedNumber(data.m_analysisFreeSpace, 4)});
    if (options.IsEnabled(kOptNonIdealityShown))
        rows.push_back({6999, FixedNumber(data.m_nonIdealityFactor, 7)});
    rows.push_back({7602, YesNo(data.m_auxiliaryOption)});
    rows.push_back({7603, YesNo(data.m_excludeOptionVolumes)});
    // The tube part names seal 1 by the family's text; the collected copy by its tube type.
    const bool sealText = collectedCopy ? data.m_tubeType == CSampleTubeData::kBlankTubeEntered
                                        : options.IsEnabled(kOptSealText);
    // Seal 1 gives 7606 when sealText holds and 7002 otherwise. Seals 0 and 2 give 7001 and 7003
    // either way, and anything above 2 gives 3433.
    const unsigned seal = sealText && data.m_sealType == 1 ? 7606u
                          : data.m_sealType <= 2           ? 7001u + data.m_sealType
                                                           : 3433u;
    rows.push_back({7000, TubeText(seal)});
    return rows;
}

// The pointer is never null, even if the file could not be opened, so it does not by itself prove
// success.
std::unique_ptr<CSampleTube> CreateSampleTubeFile(const CFileSpec& fileSpec, int32_t mode) {
    return std::make_unique<CSampleTube>(GetProgramFileManager(), fileSpec, mode);
}
