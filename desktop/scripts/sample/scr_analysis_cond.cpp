#include "desktop/scripts/sample/scr_analysis_cond.h"

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/records_log.h"
#include "desktop/records/segment.h"
#include "desktop/records/subset_file.h"

namespace {
// Versions 1 and 2 kept the description as 41 narrow characters.
constexpr int kScrCondOldDescriptionWidth = 41;
}  // namespace

CScrAnalysisCond::CScrAnalysisCond(uint32_t kind, CCoordSubset* parent)
    : CCoordSubset(parent),
      m_kind(kind == 1 ? 1 : 0),
      m_script(std::make_unique<CScrAnlScript>(m_kind)) {
    Initialize();
    ReadScriptAfterOpen();
}

CScrAnalysisCond::CScrAnalysisCond(uint32_t kind, Hub* hub, const CFileSpec& fileSpec, int32_t mode)
    : CCoordSubset(hub, fileSpec, mode, false),
      m_kind(kind == 1 ? 1 : 0),
      m_script(std::make_unique<CScrAnlScript>(m_kind)) {
    if (!GetRootFile()) return;
    Initialize();
    ReadScriptAfterOpen();
}

CScrAnalysisCond::~CScrAnalysisCond() = default;

void CScrAnalysisCond::ReadScriptAfterOpen() {
    // The record was read on attaching; its script lives in a subset of its own.
    if (IsOpen() && !IsDamaged() && GetRootFile() && GetRootFile()->HasSubset(GetSubsetId()))
        LoadFromFile(GetRootFile());
}

void CScrAnalysisCond::SetDefaults() {
    m_scriptUnreadable = false;
    m_description = CStr(u"Script Test Conditions");
    m_script->SetDefaults();
    m_scriptSubsetId = 0;
}

uint32_t CScrAnalysisCond::GetDataSize() const {
    return m_description.GetStreamSize() + 3;
}

uint16_t CScrAnalysisCond::ReadData(CInStream& in) {
    const bool goodBefore = in.Ok();
    const uint8_t v = m_version;
    CStr description;
    if (v <= 2 ? !description.ReadAscii(in, kScrCondOldDescriptionWidth) : !description.Read(in))
        return 0;
    m_description = description;
    if (v >= 2) {
        uint16_t id = 0;
        in.Get(id);
        m_scriptSubsetId = id;
        return goodBefore && in.Ok() ? 1 : 0;
    }
    // The first version carried the script inline.
    m_scriptSubsetId = 0;
    if (!goodBefore) return 0;
    return m_script->Read(in) != 0 && in.Ok() ? 1 : 0;
}

uint16_t CScrAnalysisCond::WriteData(COutStream& out) const {
    m_description.Write(out);
    out.PutU16(m_scriptSubsetId);
    return 1;
}

uint16_t CScrAnalysisCond::LoadFromFile(CSubsetFile* file) {
    const uint16_t noted = m_scriptSubsetId;
    bool ok = CCoordSubset::LoadFromFile(file) != 0;
    if (ok && m_version >= 2) ok = LoadScript(file);
    // Read as a template from another file, the id still names the script of the own file.
    if (file != GetRootFile()) m_scriptSubsetId = noted;
    return ok ? 1 : 0;
}

bool CScrAnalysisCond::LoadScript(CSubsetFile* file) {
    bool ok = false;
    if (!file || m_scriptSubsetId == 0)
        m_script->SetDefaults();
    else
        ok = ReadRecordFromSegment(*file, GetRoot(), m_scriptSubsetId, *m_script);
    // A script of the own file that cannot be read (damaged, or of steps this program does not
    // know) must not be replaced by the empty one on the next save.
    if (file && file == GetRootFile()) m_scriptUnreadable = !ok && m_scriptSubsetId != 0;
    return ok;
}

bool CScrAnalysisCond::ClearScriptSubset(CSubsetFile* file) {
    if (m_scriptUnreadable && file == GetRootFile()) return false;
    if (m_scriptSubsetId != 0 && file) file->DeleteSubset(m_scriptSubsetId);
    m_scriptSubsetId = 0;
    return true;
}

bool CScrAnalysisCond::SaveScript(CSubsetFile* file) {
    if (!file) return false;
    if (m_scriptSubsetId != 0) file->DeleteSubset(m_scriptSubsetId);
    m_scriptSubsetId = 0;
    uint16_t id = 0;
    if (!WriteRecordToSegment(*file, GetRoot(), kScriptSegmentBase, *m_script, id)) return false;
    m_scriptSubsetId = id;
    m_writtenScriptId = id;
    return true;
}

uint16_t CScrAnalysisCond::SaveToFile(CSubsetFile* file) {
    if (!IsOpen() || !file) return 0;
    if (m_scriptUnreadable && file == GetRootFile()) {
        RecordsLog::ShowFileError(kFileErrDamaged, file->GetFileSpec().GetFullPath());
        return 0;
    }
    const uint16_t noted = m_scriptSubsetId;
    // Into another file the own file's script subset id means nothing: nothing is deleted there.
    if (file != GetRootFile()) m_scriptSubsetId = 0;
    bool ok = SaveScript(file) && CCoordSubset::SaveToFile(file) != 0;
    if (file != GetRootFile()) m_scriptSubsetId = noted;
    if (ok && !GetParent()) {
        // A conditions file of its own: its family, kind and description.
        if (auto* manager = dynamic_cast<CFileManager*>(m_hub))
            file->SetAttribute(kAttrFamily, manager->GetFamilyName(GetSubsetId()));
        file->SetAttribute(kAttrDocumentKind, CStr(u"AnlCond"));
        file->SetAttribute(kAttrDescription, m_description);
        file->Commit();
    }
    return ok ? 1 : 0;
}

void CScrAnalysisCond::AdoptWrittenScriptSubset() {
    m_scriptSubsetId = m_writtenScriptId;
}
