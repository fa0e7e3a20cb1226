#pragma once
// A document of the record store with one stored value, its form (the value's field and a second
// field to move the focus to), and the record that shows it in a container; shared by the
// container tests of the form framework and of the program's main window.
#include <QString>

#include "desktop/records/coord_subset.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/editor.h"

class QLineEdit;

enum {
    kValueDocTmpl = 9210,
    kValueDocField = 211,
    kValueDocOther = 212,
};

void RegisterValueDocTemplate();

class CValueDoc : public CCoordSubset {
public:
    CValueDoc(Hub* hub, const CFileSpec& file);
    uint16_t GetSubsetId() const override { return 300; }
    void SetDefaults() override { value = 1; }
    uint32_t GetDataSize() const override { return 1 + 8; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    double value = 1;
};

class CValueDocEditor : public CMMIEditor {
public:
    CValueDocEditor(CContainer* c, CValueDoc& doc);

private:
    double m_other = 0;
};

// The record that shows the document in a container through the form above; it does not own the
// document.
CCoordSubsetRecord* NewValueDocRecord(CValueDoc& doc);
// Writes the file with `value` in it, through a file manager of the family.
bool WriteValueDoc(const CFileSpec& file, double value, const CStr& family);
// The value the file holds, read through a file manager of the family.
double StoredValueDoc(const CFileSpec& file, const CStr& family);
// The line edit of a control of the view.
QLineEdit* ValueDocEdit(Editor* view, unsigned id);
