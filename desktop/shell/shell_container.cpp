/*
 * Joins a document and the forms that edit it into the single record a container works with. The
 * constructor asks the registered maker for forms and falls back to a plain form, and after that
 * most calls are simply forwarded to the forms. Subset id, file path and writing go to the
 * document instead. Forms may be absent, so the forwarding methods each have an answer for that
 * case. The forms hold a reference to the document's record and must be released before it.
 */
#include "desktop/shell/shell_container.h"

#include <QLabel>

#include "desktop/records/coord_subset.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/editor.h"
#include "platform/desktop/dialog_template.h"

namespace {
constexpr int kPlainFormTemplate = 61017;
constexpr unsigned kPlainFormName = 1;

// One maker serves the whole program; it is an empty function until SetContainerFormsMaker is
// called.
ContainerFormsMaker& FormsMaker() {
    static ContainerFormsMaker maker;
    return maker;
}

// The form of a kind that brings no editor of its own: the file it shows.
class CPlainRecordForm : public CMMIEditor {
public:
    CPlainRecordForm(CContainer* container, CCoordSubset& record)
        : CMMIEditor(kPlainFormTemplate, container, &record, nullptr, QString()) {
        AddField(new CMMStaticField(kPlainFormName));
        FinishConstruction();
        if (QWidget* wnd = GetWnd()) {
            // The label is looked up by its object name, "ctl" followed by the control id, which
            // is "ctl1" here. If the window or the label is not found, the form simply shows no
            // path.
            if (auto* name = wnd->findChild<QLabel*>(QStringLiteral("ctl%1").arg(kPlainFormName))) {
                name->setText(record.GetFileSpec().GetFullPath().ToQString());
            }
        }
    }
    ~CPlainRecordForm() override { DestroyParts(); }
};

// The template is registered the first time it is needed; later records find it and reuse it.
std::unique_ptr<IContainerRecord> PlainForms(CCoordSubset& record) {
    if (!FindDialogTemplate(kPlainFormTemplate)) {
        SDlgItem name;
        name.id = kPlainFormName;
        name.kind = ECtlKind::Static;
        name.text = "                                                  ";
        name.row = 0;
        name.col = 0;
        RegisterDialogTemplate({kPlainFormTemplate, 0, "Record", {name}});
    }
    // The callback receives the container when a form is wanted, makes a new form and keeps no
    // pointer to it.
    return std::make_unique<CCoordSubsetRecord>(record, [](CCoordSubset& doc, CContainer* c) {
        new CPlainRecordForm(c, doc);
        return true;
    });
}
}  // namespace

// Affects records constructed afterwards; existing ones keep the forms they were given, since the
// maker is called just once, in the constructor.
void SetContainerFormsMaker(ContainerFormsMaker maker) {
    FormsMaker() = std::move(maker);
}

// A null document, or one without a record, leaves m_forms null, and the methods below then give
// their fallback answers.
CShellContainerRecord::CShellContainerRecord(std::unique_ptr<CRecordDocument> document)
    : m_document(std::move(document)) {
    if (CCoordSubset* record = m_document ? m_document->Record() : nullptr) {
        // Calling an empty std::function throws, so it is tested first. A maker that answers null
        // for a kind leads to the plain form as well.
        if (FormsMaker()) {
            m_forms = FormsMaker()(*record);
        }
        if (!m_forms) {
            m_forms = PlainForms(*record);
        }
    }
}

CShellContainerRecord::~CShellContainerRecord() {
    // The forms refer to the record: they go before it.
    m_forms.reset();
}

// The forms go first because they refer to the record. The document object itself stays, so
// Document() remains usable, while GetSubsetId answers 0 and GetFilePath an empty string.
void CShellContainerRecord::DropRecord() {
    m_forms.reset();
    if (m_document) {
        m_document->DropRecord();
    }
}

CDataContainer* CShellContainerRecord::Data() {
    return m_forms ? m_forms->Data() : nullptr;
}

int CShellContainerRecord::GetSubsetId() const {
    return m_document ? m_document->GetSubsetId() : 0;
}

QString CShellContainerRecord::GetFilePath() const {
    return m_document ? m_document->GetFilePath().ToQString() : QString();
}

bool CShellContainerRecord::IsSample() const {
    return m_forms && m_forms->IsSample();
}

bool CShellContainerRecord::IsDefaultDocument() const {
    return m_forms && m_forms->IsDefaultDocument();
}

// Without forms the answer is true, unlike the other yes/no queries here, so such a record is not
// filtered out.
bool CShellContainerRecord::MatchesStateFilter() const {
    return !m_forms || m_forms->MatchesStateFilter();
}

bool CShellContainerRecord::IsUserReportType() const {
    return m_forms && m_forms->IsUserReportType();
}

bool CShellContainerRecord::BelongsToPlatformFamily() const {
    return m_forms && m_forms->BelongsToPlatformFamily();
}

int CShellContainerRecord::GetExtraFormCount() {
    return m_forms ? m_forms->GetExtraFormCount() : 0;
}

QString CShellContainerRecord::GetExtraFormName(int index) {
    return m_forms ? m_forms->GetExtraFormName(index) : QString();
}

bool CShellContainerRecord::Edit(CContainer* container) {
    return m_forms && m_forms->Edit(container);
}

bool CShellContainerRecord::EditDialog(CContainer* container) {
    return m_forms && m_forms->EditDialog(container);
}

bool CShellContainerRecord::OpenExtraForm(CContainer* container, int index) {
    return m_forms && m_forms->OpenExtraForm(container, index);
}

// Goes to the document and not to the forms. It fails when there is no document or its record is
// not open.
bool CShellContainerRecord::Create() {
    return m_document && m_document->Save();
}

// Without forms there is nothing to reopen, which counts as success.
bool CShellContainerRecord::Reopen() {
    return !m_forms || m_forms->Reopen();
}

QString CShellContainerRecord::GetFamily() const {
    return m_forms ? m_forms->GetFamily() : QString();
}

QString CShellContainerRecord::GetFirstFamily() const {
    return m_forms ? m_forms->GetFirstFamily() : QString();
}

void CShellContainerRecord::SetFamily(const QString& family) {
    if (m_forms) {
        m_forms->SetFamily(family);
    }
}

void CShellContainerRecord::SetFirstFamily(const QString& family) {
    if (m_forms) {
        m_forms->SetFirstFamily(family);
    }
}

QString CShellContainerRecord::ProgramFamily() const {
    return m_forms ? m_forms->ProgramFamily() : QString();
}

void CShellContainerRecord::SetOpenInContainer(bool open) {
    if (m_forms) {
        m_forms->SetOpenInContainer(open);
    }
}

void CShellContainerRecord::OnStateNotice(CContainer* container, int code) {
    if (m_forms) {
        m_forms->OnStateNotice(container, code);
    }
}

SChangeNode CShellContainerRecord::Describe() {
    return m_forms ? m_forms->Describe() : SChangeNode{};
}

void CShellContainerRecord::AddLogEntry(const QString& text) {
    if (m_forms) {
        m_forms->AddLogEntry(text);
    }
}

// The cast tells shell records from other container records. The returned pointer is borrowed from
// the container's record and is valid only as long as that record lives.
CShellDocument* ShellDocumentOf(const CContainer* container) {
    auto* record =
        container ? dynamic_cast<CShellContainerRecord*>(container->GetRecord()) : nullptr;
    return record ? &record->Document() : nullptr;
}

// Asks through Data(), so it also works for container records of other classes. For a shell record
// the data comes from the forms, so after DropRecord this gives null while ShellDocumentOf still
// finds the document.
CCoordSubset* StoreRecordOf(const CContainer* container) {
    IContainerRecord* record = container ? container->GetRecord() : nullptr;
    return record ? dynamic_cast<CCoordSubset*>(record->Data()) : nullptr;
}

QString CShellContainerRecord::UnreadNotice() const {
    return m_forms ? m_forms->UnreadNotice() : QString();
}

QString CShellContainerRecord::UnreadTitleMark() const {
    return m_forms ? m_forms->UnreadTitleMark() : QString();
}
