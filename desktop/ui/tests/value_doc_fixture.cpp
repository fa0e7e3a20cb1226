/*
 * Sets up a one-number document with its form and record, plus helpers that write and read it.
 * RegisterValueDocTemplate describes the controls under the same ids that the editor binds its
 * fields to, so the two must agree. WriteValueDoc and StoredValueDoc each use a file manager of
 * their own.
 */
#include "value_doc_fixture.h"

#include <QLineEdit>

#include "desktop/records/file_manager.h"
#include "desktop/ui/edit_field.h"
#include "linklib/bytestream.h"
#include "platform/desktop/dialog_template.h"

void RegisterValueDocTemplate() {
    RegisterDialogTemplate({kValueDocTmpl,
                            0,
                            "Value",
                            {{210, ECtlKind::Static, 0, "Value", 0, 0},
                             {kValueDocField, ECtlKind::Edit, 0, "", 0, 1},
                             {kValueDocOther, ECtlKind::Edit, 0, "", 1, 1}}});
}

CValueDoc::CValueDoc(Hub* hub, const CFileSpec& file)
    : CCoordSubset(hub, file, kAccessExclusive, false) {
    Initialize();
}

uint16_t CValueDoc::ReadData(CInStream& in) {
    return in.Get(value) ? 1 : 0;
}

uint16_t CValueDoc::WriteData(COutStream& out) const {
    out.Put(value);
    return 1;
}

CValueDocEditor::CValueDocEditor(CContainer* c, CValueDoc& doc)
    : CMMIEditor(kValueDocTmpl, c, &doc, UiHub(), QString()) {
    AddField(
        new CMMNumericEditField<double>(kValueDocField, &doc.value, 0, 0, {10, 2, 0}, 0, 1000));
    // The second field edits a member of the editor, not the document, so typing in it leaves the
    // stored value alone.
    AddField(new CMMNumericEditField<double>(kValueDocOther, &m_other, 0, 0, {10, 2, 0}, 0, 1000));
    FinishConstruction();
    PushSnapshot();
}

CCoordSubsetRecord* NewValueDocRecord(CValueDoc& doc) {
    return new CCoordSubsetRecord(doc, [](CCoordSubset& d, CContainer* c) {
        // The downcast holds because the record is built here from a CValueDoc.
        new CValueDocEditor(c, static_cast<CValueDoc&>(d));
        return true;
    });
}

bool WriteValueDoc(const CFileSpec& file, double value, const CStr& family) {
    CFileManager writer(family);
    CValueDoc doc(&writer, file);
    if (!doc.IsOpen()) return false;
    doc.value = value;
    // No view factory is given: this record is there to create the file, not to show it.
    return CCoordSubsetRecord(doc, nullptr).Create();
}

double StoredValueDoc(const CFileSpec& file, const CStr& family) {
    CFileManager reader(family);
    CValueDoc doc(&reader, file);
    return doc.value;
}

QLineEdit* ValueDocEdit(Editor* view, unsigned id) {
    QWidget* wnd = view ? view->GetWnd() : nullptr;
    // Controls are found by object name, so id 211 looks for "ctl211"; a missing view or window
    // gives null.
    return wnd ? wnd->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)) : nullptr;
}
