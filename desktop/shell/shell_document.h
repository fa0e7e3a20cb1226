// The documents the main frame creates, opens, saves and closes (each shown in a record container,
// see shell_container.h).
// A document kind is a record of the record store held in a subset file; the kinds register their
// record factories with the record store (sample, conditions and report kinds come with their own
// folders) and their patterns with the main frame's file-type table.
#pragma once

#include <functional>
#include <memory>
#include <set>

#include "desktop/core/str.h"
#include "desktop/records/file_attr.h"

class CCoordSubset;

class CShellDocument {
public:
    virtual ~CShellDocument() = default;
    virtual uint16_t GetSubsetId() const = 0;
    virtual CStr GetFilePath() const = 0;
    virtual bool IsOpen() const = 0;
    // Writes the document to its file; false when nothing was written.
    virtual bool Save() = 0;
    // Writes the document to another file, which becomes its file; false when nothing was written
    // (the document stays with its old file).
    virtual bool SaveAs(const CStr& path) = 0;
    // What Save As asks of a document.
    // Whether the document can be written as a file of the subset id (its own or its partner's).
    virtual bool IsCompatibleType(uint16_t id) const { return id == GetSubsetId(); }
    // Whether one of its parts, at any depth, has the subset id.
    virtual bool HasPart(uint16_t /*id*/) const { return false; }
    // File-type numbers the document (`id` its own subset id) or its part of subset id `id` writes
    // through its own export.
    virtual std::set<int32_t> GetOutputTypes(uint16_t /*id*/) const { return {}; }
    // The document's own export to one of its output types; false when nothing was written.
    virtual bool ExportToFile(const CStr& /*path*/) { return false; }
    virtual CStr GetDescription() const { return CStr(); }
    // Writes the document (`id` compatible with it) or its part of subset id `id` as the new file
    // `path`. Written as itself, the file becomes the document's file; a part leaves the document
    // on its file. False when nothing was written.
    virtual bool CreateAs(uint16_t id, const CStr& path) {
        return id == GetSubsetId() && SaveAs(path);
    }
    // Sets the family attribute of the document's file and commits its attributes.
    virtual void CommitFamily(const CStr& /*family*/) {}
    virtual bool IsDefaultDocument() const { return false; }
    // The attributes its file carries (or will carry once written).
    virtual CFAttrGroup GetFileAttributes() const { return CFAttrGroup(); }
    // Whether a field of its editor holds an invalid entry.
    virtual bool HasErrors() const { return false; }
    // Whether its file belongs to another program's family and must be saved under a new name.
    virtual bool NeedsSaveAs() const { return false; }
};

// A record of the record store as a document.
class CRecordDocument : public CShellDocument {
public:
    explicit CRecordDocument(std::unique_ptr<CCoordSubset> record);
    // A record that another owner keeps (a default document): the window edits it and leaves it.
    explicit CRecordDocument(CCoordSubset* record);
    ~CRecordDocument() override;
    uint16_t GetSubsetId() const override;
    CStr GetFilePath() const override;
    bool IsOpen() const override;
    bool Save() override;
    bool SaveAs(const CStr& path) override;
    bool IsCompatibleType(uint16_t id) const override;
    bool HasPart(uint16_t id) const override;
    std::set<int32_t> GetOutputTypes(uint16_t id) const override;
    bool ExportToFile(const CStr& path) override;
    CStr GetDescription() const override;
    bool CreateAs(uint16_t id, const CStr& path) override;
    void CommitFamily(const CStr& family) override;
    // Lets go of the file another document is about to open: back to `previous` when that file
    // exists and the record can return to it; false when it cannot.
    bool ReturnToFile(const CStr& previous);
    // Gives the record up (its container has closed).
    void DropRecord();
    bool IsDefaultDocument() const override;
    CFAttrGroup GetFileAttributes() const override;
    bool NeedsSaveAs() const override;
    // A file whose state attribute says 0 ("not yet used") is marked 8 in memory; true when it
    // was. The mark reaches the file with the next save.
    bool MarkStateUsed();
    CCoordSubset* Record() const { return m_record; }
    bool OwnsRecord() const { return m_owned != nullptr; }

private:
    std::unique_ptr<CCoordSubset> m_owned;
    CCoordSubset* m_record = nullptr;
    bool m_stateMarked = false;
};

// The export of a record kind to its additional output types (file-type numbers the record lists
// with `AddFileType`); the kind that can write such a file registers it under its subset id.
using RecordExporter = std::function<bool(CCoordSubset& record, const CStr& path)>;
void SetRecordExporter(uint16_t subsetId, RecordExporter exporter);
