// The documents the main frame creates, opens, saves and closes, and the windows that show them.
// A document kind is a record of the record store held in a subset file; the kinds register their
// record factories with the record store (sample, conditions and report kinds come with their own
// folders) and their patterns with the main frame's file-type table.
#pragma once

#include <QMdiSubWindow>
#include <memory>

#include "desktop/core/str.h"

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
    ~CRecordDocument() override;
    uint16_t GetSubsetId() const override;
    CStr GetFilePath() const override;
    bool IsOpen() const override;
    bool Save() override;
    bool SaveAs(const CStr& path) override;
    CCoordSubset* Record() const { return m_record.get(); }

private:
    std::unique_ptr<CCoordSubset> m_record;
};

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
    // Called when the window is gone (the frame's lists).
    std::function<void(CDocumentWindow*)> onDestroyed;
    // Runs Save As for a new record when saving on close; true when saved.
    std::function<bool(CDocumentWindow*)> onSaveNew;
    void UpdateTitle();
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
};
