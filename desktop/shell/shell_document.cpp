/*
 * Implements a document on top of a store record that it either owns or borrows. The methods work
 * through m_record, and a null pointer there gives an empty or false answer. Writing requires an
 * open record: Save stays on the current file, SaveAs moves to another, and CreateAs chooses
 * between moving the record and writing out one part. MarkStateUsed changes an attribute in memory
 * and leaves a flag that the next successful Save acts on. Exports go through a table of functions
 * keyed by subset id.
 */
#include "desktop/shell/shell_document.h"

#include <QFileInfo>
#include <map>

#include "desktop/records/coord_subset.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/subset_file.h"

namespace {
// Built on first use, so an exporter can be registered even during static initialization of
// another source file.
std::map<uint16_t, RecordExporter>& Exporters() {
    static std::map<uint16_t, RecordExporter> exporters;
    return exporters;
}
}  // namespace

// A second registration for the same id replaces the first.
void SetRecordExporter(uint16_t subsetId, RecordExporter exporter) {
    Exporters()[subsetId] = std::move(exporter);
}

// m_owned must stay declared before m_record: members are initialized in declaration order, and
// m_record reads the pointer from m_owned.
CRecordDocument::CRecordDocument(std::unique_ptr<CCoordSubset> record)
    : m_owned(std::move(record)), m_record(m_owned.get()) {}

// m_owned stays empty, so the destructor leaves the record alone. The owner must keep it alive as
// long as this document uses it.
CRecordDocument::CRecordDocument(CCoordSubset* record) : m_record(record) {}

// Defined here because the header only forward-declares CCoordSubset, and unique_ptr needs the
// complete type to delete it.
CRecordDocument::~CRecordDocument() = default;

uint16_t CRecordDocument::GetSubsetId() const {
    return m_record ? m_record->GetSubsetId() : 0;
}

CStr CRecordDocument::GetFilePath() const {
    return m_record ? m_record->GetFileSpec().GetFullPath() : CStr();
}

bool CRecordDocument::IsOpen() const {
    return m_record && m_record->IsOpen();
}

bool CRecordDocument::Save() {
    if (!IsOpen()) {
        return false;
    }
    // An empty file name writes the record to the file it is open on.
    const bool ok = m_record->CreateFile(CFileSpec(), false) != 0;
    // A state mark needs the extra commit of the root file. If the write failed, the flag stays
    // set and the next Save tries again.
    if (ok && m_stateMarked) {
        if (CSubsetFile* file = m_record->GetRootFile()) {
            file->Commit();
        }
        m_stateMarked = false;
    }
    return ok;
}

bool CRecordDocument::SaveAs(const CStr& path) {
    if (!IsOpen()) {
        return false;
    }
    const bool ok = m_record->CreateFile(CFileSpec(path), false) != 0;
    return ok;
}

bool CRecordDocument::IsCompatibleType(uint16_t id) const {
    return m_record && m_record->IsCompatibleType(id);
}

bool CRecordDocument::HasPart(uint16_t id) const {
    return m_record && m_record->FindChild(id) != nullptr;
}

std::set<int32_t> CRecordDocument::GetOutputTypes(uint16_t id) const {
    std::set<int32_t> types;
    if (!m_record) {
        return types;
    }
    // The id may name the record itself or one of its parts; an id that is neither gives an empty
    // set.
    const CCoordSubset* subset = id == m_record->GetSubsetId() ? m_record : m_record->FindChild(id);
    if (subset) {
        for (const auto& [type, pattern] : subset->GetFileTypeSet()) {
            (void)pattern;
            types.insert(type);
        }
    }
    return types;
}

bool CRecordDocument::ExportToFile(const CStr& path) {
    if (!IsOpen()) {
        return false;
    }
    auto it = Exporters().find(m_record->GetSubsetId());
    // False when the kind has no exporter, when an empty function was registered, or when the
    // exporter itself reports failure.
    return it != Exporters().end() && it->second && it->second(*m_record, path);
}

CStr CRecordDocument::GetDescription() const {
    return m_record ? m_record->GetDescription() : CStr();
}

bool CRecordDocument::CreateAs(uint16_t id, const CStr& path) {
    if (!IsOpen()) {
        return false;
    }
    // A compatible id means the whole record is written, and it moves to the new file through
    // SaveAs.
    if (m_record->IsCompatibleType(id)) {
        return SaveAs(path);
    }
    // A part writes itself into a file of its own; the record stays on its file.
    CCoordSubset* part = m_record->FindChild(id);
    return part && part->Create(CFileSpec(path)) != 0;
}

void CRecordDocument::CommitFamily(const CStr& family) {
    CSubsetFile* file = m_record ? m_record->GetRootFile() : nullptr;
    if (!file) {
        return;
    }
    // The attribute is set only when it differs, but the commit below runs either way.
    if (file->GetAttribute(kAttrFamily) != family) {
        file->SetAttribute(kAttrFamily, family);
    }
    file->Commit();
}

bool CRecordDocument::ReturnToFile(const CStr& previous) {
    // Switching back to a file that was never written would create it empty.
    return m_record && !previous.IsEmpty() && CFileSpec(previous).FileExists() &&
           m_record->SaveAs(CFileSpec(previous), 9) != 0;
}

void CRecordDocument::DropRecord() {
    // The plain pointer is cleared before the record is destroyed, so it never dangles. A borrowed
    // record is only forgotten, not deleted. IsOpen answers false from here on, which makes the
    // writing methods refuse.
    m_record = nullptr;
    m_owned.reset();
}

bool CRecordDocument::IsDefaultDocument() const {
    return m_record && m_record->IsDefaultDocument();
}

CFAttrGroup CRecordDocument::GetFileAttributes() const {
    CSubsetFile* file = m_record ? m_record->GetRootFile() : nullptr;
    return file ? file->GetAttributeGroup() : CFAttrGroup();
}

bool CRecordDocument::MarkStateUsed() {
    CSubsetFile* file = IsOpen() ? m_record->GetRootFile() : nullptr;
    if (file == nullptr) {
        return false;
    }
    bool number = false;
    // toShort also gives 0 for text that is not a number, so the flag is needed to tell "0" from
    // an empty or unreadable attribute. " 0 " is marked; "" and "x" are not. After marking, the
    // value reads 8, so a second call returns false.
    const int state = file->GetAttribute(kAttrState).ToQString().trimmed().toShort(&number);
    if (!number || state != 0) {
        return false;
    }
    file->SetAttribute(kAttrState, CStr::FromUtf8("8"));
    m_stateMarked = true;
    return true;
}

// A default document, or one whose file is not on disk yet, can be saved in place. Otherwise the
// file's family is compared with the manager's family name 0, ignoring case; a file without a
// family does not need a new name.
bool CRecordDocument::NeedsSaveAs() const {
    if (!IsOpen() || IsDefaultDocument() || !QFileInfo::exists(GetFilePath().ToQString())) {
        return false;
    }
    CSubsetFile* file = m_record->GetRootFile();
    CFileManager* manager = GetProgramFileManager();
    if (file == nullptr || manager == nullptr) {
        return false;
    }
    const CStr family = file->GetAttribute(kAttrFamily);
    return !family.IsEmpty() && family.ToQString().compare(manager->GetFamilyName(0).ToQString(),
                                                           Qt::CaseInsensitive) != 0;
}
