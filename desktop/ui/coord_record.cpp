/*
 * Presents one document of the record store to its container by forwarding each request to the
 * referenced document, which must therefore outlive the record. Family texts are attributes of the
 * document's root file, while questions about the program's family go to the file manager reached
 * through the root's hub. The editor forms come from the two callables given at construction.
 */
#include "desktop/ui/coord_record.h"

#include <utility>

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"

CCoordSubsetRecord::CCoordSubsetRecord(CCoordSubset& document, FormMaker edit, FormMaker editDialog)
    : m_doc(document), m_edit(std::move(edit)), m_editDialog(std::move(editDialog)) {}

QString CCoordSubsetRecord::GetFilePath() const {
    return m_doc.GetFileSpec().GetFullPath().ToQString();
}

QString CCoordSubsetRecord::GetExtraFormName(int index) {
    return m_doc.GetOutputName(index).ToQString();
}

bool CCoordSubsetRecord::Edit(CContainer* container) {
    // An empty callable means the document has no such form: the answer is false and nothing is
    // called.
    return m_edit && m_edit(m_doc, container);
}

bool CCoordSubsetRecord::EditDialog(CContainer* container) {
    return m_editDialog && m_editDialog(m_doc, container);
}

bool CCoordSubsetRecord::Create() {
    if (!m_doc.IsOpen()) return false;
    // Same file: the document is written into its open file, which is then flushed.
    if (m_doc.CreateFile(m_doc.GetFileSpec(), false) == 0) return false;
    return m_doc.Flush() != 0;
}

bool CCoordSubsetRecord::Reopen() {
    return m_doc.Open(CFileSpec(), 0) != 0;
}

QString CCoordSubsetRecord::Attribute(uint16_t number) const {
    CSubsetFile* file = m_doc.GetRootFile();
    // Without a root file this reads as an empty text, and SetAttribute drops its text silently.
    return file ? file->GetAttribute(number).ToQString() : QString();
}

void CCoordSubsetRecord::SetAttribute(uint16_t number, const QString& text) {
    if (CSubsetFile* file = m_doc.GetRootFile())
        file->SetAttribute(number, CStr::FromQString(text));
}

QString CCoordSubsetRecord::GetFamily() const {
    return Attribute(kAttrFamily);
}
QString CCoordSubsetRecord::GetFirstFamily() const {
    return Attribute(kAttrOriginFamily);
}
void CCoordSubsetRecord::SetFamily(const QString& family) {
    SetAttribute(kAttrFamily, family);
}
namespace {
CFileManager* ManagerOf(const CCoordSubset& doc) {
    // The cast gives null when the hub is no file manager; ProgramFamily then answers an empty
    // text and BelongsToPlatformFamily answers false.
    return dynamic_cast<CFileManager*>(doc.GetRoot()->GetHub());
}
}  // namespace

QString CCoordSubsetRecord::ProgramFamily() const {
    CFileManager* manager = ManagerOf(m_doc);
    return manager ? manager->GetFamilyName(0).ToQString() : QString();
}
bool CCoordSubsetRecord::BelongsToPlatformFamily() const {
    CFileManager* manager = ManagerOf(m_doc);
    return manager && manager->IsPlatformFamily(m_doc.GetSubsetId());
}
void CCoordSubsetRecord::SetFirstFamily(const QString& family) {
    SetAttribute(kAttrOriginFamily, family);
}
