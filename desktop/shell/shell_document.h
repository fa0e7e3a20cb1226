// The documents the main frame creates, opens, saves and closes, and the windows that show them.
// A document kind is a record of the record store held in a subset file; the kinds register their
// record factories with the record store (sample, conditions and report kinds come with their own
// folders) and their patterns with the main frame's file-type table.
#pragma once

#include <QMdiSubWindow>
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
    // The window content that edits the document (a plain view until the kind brings an editor).
    virtual QWidget* CreateView(QWidget* parent);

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
    // Lets go of a file that another document is about to open: back to `previous` when that file
    // exists, otherwise the document gives up its file (its window is closing).
    virtual void ReleaseFile(const CStr& /*previous*/) {}
    virtual bool IsDefaultDocument() const { return false; }
    // The attributes its file carries (or will carry once written).
    virtual CFAttrGroup GetFileAttributes() const { return CFAttrGroup(); }
    // Whether a field of its editor holds an invalid entry.
    virtual bool HasErrors() const { return false; }
    // Whether its file belongs to another program's family and must be saved under a new name.
    virtual bool NeedsSaveAs() const { return false; }
    // A sample shown as a method switches to its method form (a plain record has none).
    virtual void SwitchToMethodForm() {}

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    bool IsNewRecord() const { return m_newRecord; }
    void SetNewRecord(bool on) { m_newRecord = on; }

private:
    bool m_modified = false;
    bool m_newRecord = false;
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
    void ReleaseFile(const CStr& previous) override;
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

// The MDI child of one document (the stand-in of a record container until the kinds bring
// theirs). Closing a modified document asks whether to save it; a save that fails keeps the window
// open and the document modified.
class CDocumentWindow : public QMdiSubWindow {
public:
    CDocumentWindow(std::unique_ptr<CShellDocument> document, QWidget* parent = nullptr);
    ~CDocumentWindow() override;
    CShellDocument* Document() const { return m_document.get(); }
    // Saves the document: with a new record (no file yet) the caller runs Save As instead.
    bool SaveDocument();
    // Asks about unsaved changes; true when the window may close.
    bool QueryClose();
    bool HasErrors() const { return m_document && m_document->HasErrors(); }
    // Called when the window is gone (the frame's lists).
    std::function<void(CDocumentWindow*)> onDestroyed;
    // Runs Save As for a new record when saving on close; true when saved.
    std::function<bool(CDocumentWindow*)> onSaveNew;
    // Called after the document was written to its own file.
    std::function<void(CDocumentWindow*)> onSaved;
    void UpdateTitle();
    // The form the window shows (0 the main form); the document's editor follows it.
    int SelectedForm() const { return m_form; }
    void SetForm(int form) { m_form = form < 0 ? 0 : form; }
    // Once the document is saved the window closes (it was replaced by a window on its new file
    // while it could not be closed yet).
    void SetCloseAfterSave() { m_closeAfterSave = true; }
    bool ClosesAfterSave() const { return m_closeAfterSave; }
    // Closes without asking again (the caller has asked already).
    void CloseAsked() {
        m_queried = true;
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<CShellDocument> m_document;
    bool m_queried = false;
    int m_form = 0;
    bool m_closeAfterSave = false;
};
