/*
 * Provides the two editors of report options: a full form for a record, and a short form with a
 * file combo that sits inside another view. Both leave the report list to the same sub-editor,
 * which changes the list in place, redraws the check list from it and marks the view as modified.
 * A chosen file is either opened into the edited record or, on import, into a temporary record
 * whose reports are copied. The last function registers both forms with the service-test sample,
 * which reaches them through callbacks.
 */
#include "desktop/scripts/report/scr_report_opt_editor.h"

#include <QFileDialog>
#include <QListWidget>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/scripts/report/scr_report_opt.h"
#include "desktop/scripts/report/scr_rpt_item_dlgs.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/scripts/sample/scr_sample_editors.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/file_pick_combo.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr unsigned kMsgDeleteAllReports = 2388;
constexpr unsigned kMsgSaveAsFailed = 2062;
constexpr unsigned kMsgImportTitle = 2083;
constexpr unsigned kMsgLoadTitle = 2086;
constexpr unsigned kMsgSaveAsTitle = 2089;
constexpr unsigned kMsgSaveButton = 2422;
constexpr unsigned kMsgLoadButton = 2429;
constexpr unsigned kMsgImportButton = 2431;
constexpr int kReportOptionsCategory = 3;
constexpr int32_t kOpenAsTemplate = 3;

ScrReportFileChooser& OptEditorChooser() {
    // Empty until SetScrReportFileChooser fills it, and while it is empty the Qt dialog is used.
    static ScrReportFileChooser chooser;
    return chooser;
}

// The file selector with its title and button texts; a file to save need not exist.
QString OptEditorChooseFile(unsigned titleId, unsigned buttonId, const QString& folder,
                            const QString& patterns, bool mustExist) {
    // An installed chooser takes the place of the dialog altogether; the title and button texts
    // are not passed to it.
    if (OptEditorChooser()) return OptEditorChooser()(folder, patterns, mustExist);
    QString filter = patterns;
    // Masks arrive joined by semicolons, while Qt expects them separated by spaces within
    // brackets: "*.a;*.b" becomes "(*.a *.b)".
    filter.replace(';', ' ');
    QFileDialog dialog(nullptr, CStr::CStrFromResource(titleId).ToQString(), folder,
                       "(" + filter + ")");
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(mustExist ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::Accept, CStr::CStrFromResource(buttonId).ToQString());
    // Cancelling gives an empty string, which the callers take as no choice and return without a
    // message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// The text the title field edits; a base of the field so that it exists before the field.
struct SScrOptTitleText {
    QString text;
};

// The title of the report options, edited in a text and written to the record on commit.
class CScrOptTitleField : private SScrOptTitleText, public CMMTextEditField {
public:
    CScrOptTitleField(unsigned id, CScrReportOpt& record)
        : SScrOptTitleText{record.GetTitle().ToQString()},
          CMMTextEditField(id, &text, CScrReportOpt::kTitleLimit),
          m_record(record) {}
    bool Commit() override {
        // A refused commit leaves the record's title untouched.
        if (!CMMTextEditField::Commit()) return false;
        m_record.SetTitle(CStr::FromQString(text));
        return true;
    }
    void Refresh() override {
        // The text is fetched from the record first, because the base field works on it; otherwise
        // the old title would still show after another file was loaded.
        text = m_record.GetTitle().ToQString();
        CMMTextEditField::Refresh();
    }

private:
    CScrReportOpt& m_record;
};

// The service-test file's one-page form lays out this library's short editor under its own
// names for the same ids.
constexpr bool SameScrReportCtl(unsigned formId, unsigned editorId) {
    return formId == editorId;
}
// Checked while compiling, so an id changed on one side only stops the build instead of leaving a
// dead control in the one-page form.
static_assert(SameScrReportCtl(kCtlScrReportOptions, kScrCtlOptFile) &&
              SameScrReportCtl(kCtlScrReportList, kScrCtlReportList) &&
              SameScrReportCtl(kCtlScrReportAddData, kScrCtlAddData) &&
              SameScrReportCtl(kCtlScrReportAddSummary, kScrCtlAddSummary) &&
              SameScrReportCtl(kCtlScrReportAddLog, kScrCtlAddLog) &&
              SameScrReportCtl(kCtlScrReportEdit, kScrCtlEditReport) &&
              SameScrReportCtl(kCtlScrReportDelete, kScrCtlDeleteReport) &&
              SameScrReportCtl(kCtlScrReportDeleteAll, kScrCtlDeleteAll) &&
              SameScrReportCtl(kCtlScrReportUp, kScrCtlReportUp) &&
              SameScrReportCtl(kCtlScrReportDown, kScrCtlReportDown));

}  // namespace

void SetScrReportFileChooser(ScrReportFileChooser chooser) {
    OptEditorChooser() = std::move(chooser);
}

QString ScrReportOptionsFolder() {
    CFileSubsystem* files = GetFileSubsystem();
    // With no file subsystem, or no directory entry for this category, the folder is an empty
    // string.
    if (!files || !files->HasDirectoryInfo(kReportOptionsCategory)) return {};
    return files->GetDirectoryInfo(kReportOptionsCategory).GetBrowseLocation().ToQString();
}

void RegisterScrReportOptTemplate() {
    // The ids tie these controls to the fields created by the editor. AddButton passes over a list
    // button whose id the window lacks, so removing one here takes its command away without any
    // error.
    std::vector<SDlgItem> items = {
        DlgItem(0, ECtlKind::Static, "Title:", 0, 0),
        DlgItem(kScrCtlOptTitle, ECtlKind::Edit, "", 0, 1, 2),
        DlgItem(kScrCtlLoad, ECtlKind::Button, "Load...", 1, 0),
        DlgItem(kScrCtlImport, ECtlKind::Button, "Import reports...", 1, 1),
        DlgItem(kScrCtlSaveAs, ECtlKind::Button, "Save as...", 1, 2),
        DlgItem(kScrCtlReportList, ECtlKind::CheckList, "", 2, 0, 2, 8),
        DlgItem(kScrCtlAddData, ECtlKind::Button, "Add data report", 2, 2),
        DlgItem(kScrCtlAddSummary, ECtlKind::Button, "Add summary report", 3, 2),
        DlgItem(kScrCtlAddLog, ECtlKind::Button, "Add log report", 4, 2),
        DlgItem(kScrCtlEditReport, ECtlKind::Button, "Edit...", 5, 2),
        DlgItem(kScrCtlDeleteReport, ECtlKind::Button, "Delete", 6, 2),
        DlgItem(kScrCtlDeleteAll, ECtlKind::Button, "Delete all", 7, 2),
        DlgItem(kScrCtlReportUp, ECtlKind::Button, "Move up", 8, 2),
        DlgItem(kScrCtlReportDown, ECtlKind::Button, "Move down", 9, 2),
    };
    RegisterDialogTemplate({static_cast<int>(kScrReportOptTemplate), 0, "", items});
}

// ---- the check list

CScrRptListField::CScrRptListField(CScrRptList& list, unsigned id, bool blankLine)
    : CMMCheckListBoxField(id), m_list(list), m_blankLine(blankLine) {
    Fill();
}

void CScrRptListField::Fill() {
    ResetContent();
    // Each line carries its report's index as data, and lines and reports run in step, so a line
    // number serves directly as a list index.
    for (uint16_t n = 0; n < m_list.GetCount(); ++n)
        AddItem(m_list.GetAt(n)->GetTitle().ToQString(), n, m_list.GetAt(n)->IsSelected());
    if (m_blankLine) AddItem(QString(), -1, false);
}

bool CScrRptListField::Attach(CMMBaseView* view) {
    // The list sub-editor attaches the view's fields in its own constructor, so a later attach may
    // find the control in place; it is then kept.
    if (GetControl()) return true;
    return CMMCheckListBoxField::Attach(view);
}

void CScrRptListField::Refresh() {
    QListWidget* box = List();
    if (!box) return;
    // The selection and the top line are noted before Fill, which empties the box.
    const int selected = GetCurSel();
    const int top = box->indexAt(QPoint(0, 0)).row();
    Fill();
    // The row is -1 if no item lay at the top, and the list may have become shorter, so both ends
    // are checked before scrolling.
    if (top >= 0 && top < GetCount())
        box->scrollToItem(box->item(top), QAbstractItemView::PositionAtTop);
    const int line = selected >= 0 && selected < GetCount() ? selected : 0;
    SetCurSel(line);
}

bool CScrRptListField::ToggleCheck() {
    const int line = GetCurSel();
    // The blank line lies one past the last report, so GetAt answers null and false is returned;
    // the caller then does not mark the view as modified.
    CScrRpt* report = line >= 0 ? m_list.GetAt(static_cast<uint16_t>(line)) : nullptr;
    if (!report) return false;
    report->SetSelected(IsItemChecked(line));
    return true;
}

// ---- the list sub-editor

CScrRptListSubEdit::CScrRptListSubEdit(uint32_t kind, CMMBaseView* view, CScrRptList& list)
    : CSubEditor(view), m_kind(kind), m_list(list) {
    // Must stay paired with the PopSnapshot in the destructor.
    m_list.PushSnapshot();
    AddButton(kScrCtlAddData, &CScrRptListSubEdit::OnAddData);
    AddButton(kScrCtlAddSummary, &CScrRptListSubEdit::OnAddSummary);
    AddButton(kScrCtlAddLog, &CScrRptListSubEdit::OnAddLog);
    AddButton(kScrCtlEditReport, &CScrRptListSubEdit::OnEdit);
    AddButton(kScrCtlDeleteReport, &CScrRptListSubEdit::OnDelete);
    AddButton(kScrCtlDeleteAll, &CScrRptListSubEdit::OnDeleteAll);
    m_field = new CScrRptListField(m_list, kScrCtlReportList, true);
    AddField(m_field);
    m_field->Subscribe(kEvSelChanged, this, [this](zEvent*) {
        OnSelChange();
        return 0;
    });
    m_field->Subscribe(kEvItemChecked, this, [this](zEvent*) {
        if (m_field->ToggleCheck() && m_view) m_view->SetModified(true);
        return 0;
    });
    AddButton(kScrCtlReportUp, &CScrRptListSubEdit::OnMoveUp);
    AddButton(kScrCtlReportDown, &CScrRptListSubEdit::OnMoveDown);
    // Comes after the fields are added and before OnSelChange, which enables or disables two of
    // them.
    if (m_view) m_view->AttachFields();
    OnSelChange();
}

CScrRptListSubEdit::~CScrRptListSubEdit() {
    m_list.PopSnapshot();
}

void CScrRptListSubEdit::AddButton(unsigned id, void (CScrRptListSubEdit::*handler)()) {
    // Only the buttons the view's window has.
    if (!m_view || !FindControl(m_view->GetWnd(), static_cast<int>(id))) return;
    auto* button = new CMMButtonField(id);
    AddField(button);
    // The handler is captured by value, since the click comes long after this call has returned.
    // Holding it as a member pointer lets one routine serve all eight buttons.
    button->Subscribe(kEvClicked, this, [this, handler](zEvent*) {
        (this->*handler)();
        return 0;
    });
}

int CScrRptListSubEdit::Selected() const {
    const int line = m_field->GetCurSel();
    // The blank line has the index GetCount(), so it counts as no selection.
    return line >= 0 && line < m_list.GetCount() ? line : -1;
}

uint16_t CScrRptListSubEdit::InsertionIndex() const {
    const int line = Selected();
    // New reports go in front of the selected one, or at the end when no report is selected.
    return line >= 0 ? static_cast<uint16_t>(line) : m_list.GetCount();
}

void CScrRptListSubEdit::Changed(int select) {
    // Refresh already restores the line selected before, so passing -1 keeps it; a move passes the
    // new line to make the selection follow the report.
    m_field->Refresh();
    if (select >= 0) m_field->SetCurSel(select);
    if (m_view) m_view->SetModified(true);
}

void CScrRptListSubEdit::AddReport(uint16_t tag) {
    // The place is fixed before the report's dialog opens.
    const uint16_t index = InsertionIndex();
    std::unique_ptr<CScrRpt> report;
    if (tag == CScrRpt::kData)
        report = std::make_unique<CScrRptData>(m_kind);
    else if (tag == CScrRpt::kLog)
        report = std::make_unique<CScrRptLog>();
    else
        report = CScrRptList::CreateReport(m_kind, tag);
    if (!report) return;
    // The report is edited before it joins the list: if the dialog is cancelled, the new object is
    // simply destroyed and the list is unchanged. A kind that cannot be edited goes in at once.
    if (report->IsEditable() &&
        !report->Edit(m_view ? m_view->GetWnd() : nullptr, m_list.GetRecTables()))
        return;
    m_list.InsertAt(std::move(report), index);
    Changed(-1);
}

void CScrRptListSubEdit::OnAddData() {
    AddReport(CScrRpt::kData);
}

void CScrRptListSubEdit::OnAddSummary() {
    AddReport(CScrRpt::kSummary);
}

void CScrRptListSubEdit::OnAddLog() {
    AddReport(CScrRpt::kLog);
}

void CScrRptListSubEdit::OnEdit() {
    const int line = Selected();
    // With no report under the selection there is nothing to edit, so a data report is added at
    // the end instead.
    if (line < 0) return OnAddData();
    CScrRpt* report = m_list.GetAt(static_cast<uint16_t>(line));
    if (!report->IsEditable()) return;
    if (report->Edit(m_view ? m_view->GetWnd() : nullptr, m_list.GetRecTables())) Changed(-1);
}

void CScrRptListSubEdit::OnDelete() {
    const int line = Selected();
    if (line < 0) return;
    m_list.RemoveAt(static_cast<uint16_t>(line));
    Changed(-1);
    // The line number stays but another report, or the blank line, now lies under it, so the edit
    // and delete buttons must be set again.
    OnSelChange();
}

void CScrRptListSubEdit::OnDeleteAll() {
    CLogMessage question;
    question.AskYesNoId(kMsgDeleteAllReports, m_view ? m_view->GetWnd() : nullptr);
    if (!question.IsYes()) return;
    m_list.Clear();
    Changed(-1);
    OnSelChange();
}

void CScrRptListSubEdit::OnMoveUp() {
    const int line = Selected();
    // Covers both no selection (-1) and the first report, which has nowhere to go.
    if (line < 1) return;
    m_list.Swap(static_cast<uint16_t>(line), static_cast<uint16_t>(line - 1));
    Changed(line - 1);
}

void CScrRptListSubEdit::OnMoveDown() {
    const int line = Selected();
    if (line < 0 || line + 1 >= m_list.GetCount()) return;
    m_list.Swap(static_cast<uint16_t>(line), static_cast<uint16_t>(line + 1));
    Changed(line + 1);
}

void CScrRptListSubEdit::OnSelChange() {
    const int line = Selected();
    const CScrRpt* report = line >= 0 ? m_list.GetAt(static_cast<uint16_t>(line)) : nullptr;
    // Without a view there are no buttons to set.
    if (!m_view) return;
    m_view->EnableField(kScrCtlEditReport, report && report->IsEditable());
    m_view->EnableField(kScrCtlDeleteReport, report != nullptr);
}

void CScrRptListSubEdit::InsertCopies(const CScrRptList& other) {
    // The list receives clones, so the source may be destroyed right afterwards, as happens on
    // import.
    m_list.InsertCopies(other, InsertionIndex());
    Changed(-1);
}

// ---- the report-options editor

CScrReportOptEditor::CScrReportOptEditor(uint32_t kind, unsigned templateId, CScrReportOpt& record,
                                         CContainer* container, Hub* hub)
    : CMMIEditor((RegisterScrReportTemplates(), templateId), container, &record, hub,
                 record.GetFileSpec().GetFullPath().ToQString()),
      m_kind(kind),
      m_record(record),
      m_hub(hub) {
    // The templates are registered by now: the comma expression in the base initialiser runs
    // before the base class receives the template id.
    auto* title = new CScrOptTitleField(kScrCtlOptTitle, record);
    AddField(title);
    RegisterLockField(title, 3);
    const struct {
        unsigned id;
        unsigned short lock;
        void (CScrReportOptEditor::*handler)();
    } buttons[] = {{kScrCtlLoad, 4, &CScrReportOptEditor::OnLoad},
                   {kScrCtlImport, 4, &CScrReportOptEditor::OnImport}};
    for (const auto& b : buttons) {
        auto* button = new CMMButtonField(b.id);
        AddField(button);
        RegisterLockField(button, b.lock);
        // Copied out of the loop's table so that the callback holds its own handler; the table is
        // gone when the constructor ends.
        const auto handler = b.handler;
        button->Subscribe(kEvClicked, this, [this, handler](zEvent*) {
            (this->*handler)();
            return 0;
        });
    }
    m_listEdit = new CScrRptListSubEdit(m_kind, this, m_record.GetList());
    // Unlike load and import above, this button is given no lock.
    auto* saveAs = new CMMButtonField(kScrCtlSaveAs);
    AddField(saveAs);
    saveAs->Subscribe(kEvClicked, this, [this](zEvent*) {
        OnSaveAs();
        return 0;
    });
    // Comes last, when the fields and the list sub-editor exist.
    FinishConstruction();
}

CScrReportOptEditor::~CScrReportOptEditor() {
    // Called here, while this class's own members are still alive; by the time the base destructor
    // runs they are gone.
    DestroyParts();
}

void CScrReportOptEditor::OnLoad() {
    const SScrLibrary& library = GetScriptLibrary(m_kind);
    const QString patterns = QString::fromStdU16String(library.GetReportOptionsFileMask()) + ";" +
                             QString::fromStdU16String(library.GetScriptFileMask());
    const QString path = OptEditorChooseFile(kMsgLoadTitle, kMsgLoadButton,
                                             ScrReportOptionsFolder(), patterns, true);
    if (path.isEmpty()) return;
    // The file is opened into the record being edited, so its title and reports take the place of
    // the present ones; OnImport, by contrast, only adds reports.
    if (m_record.Open(CFileSpec(CStr::FromQString(path)), kOpenAsTemplate)) {
        // With a container all of its views are refreshed, otherwise only the fields of this one.
        // The list field is refreshed separately in both cases.
        if (m_container)
            m_container->RefreshAll();
        else
            RefreshFields();
        m_listEdit->ListField()->Refresh();
        SetModified(true);
    } else {
        CLogMessage().ShowFileError(m_record.GetFileError(), CStr::FromQString(path));
    }
}

void CScrReportOptEditor::OnImport() {
    const SScrLibrary& library = GetScriptLibrary(m_kind);
    const QString patterns = QString::fromStdU16String(library.GetReportOptionsFileMask()) + ";" +
                             QString::fromStdU16String(library.GetScriptFileMask());
    const QString path = OptEditorChooseFile(kMsgImportTitle, kMsgImportButton,
                                             ScrReportOptionsFolder(), patterns, true);
    if (path.isEmpty()) return;
    // An editor without a hub uses the program's file manager, as the temporary record needs one
    // to open its file.
    Hub* hub = m_hub ? m_hub : GetProgramFileManager();
    // Lives only for this call. Its reports are cloned into the edited list and its title is not
    // used.
    CScrReportOpt other(m_kind, hub, CFileSpec(CStr::FromQString(path)), kOpenAsTemplate);
    if (other.IsOpen())
        m_listEdit->InsertCopies(other.GetList());
    else
        other.ReportFileError();
}

void CScrReportOptEditor::OnSaveAs() {
    // Saving offers only report-options files, while loading and importing also accept the script
    // file mask.
    const QString mask =
        QString::fromStdU16String(GetScriptLibrary(m_kind).GetReportOptionsFileMask());
    const QString path =
        OptEditorChooseFile(kMsgSaveAsTitle, kMsgSaveButton, ScrReportOptionsFolder(), mask, false);
    if (path.isEmpty()) return;
    if (!m_record.Create(CFileSpec(CStr::FromQString(path)))) {
        CLogMessage().ShowWarningId(kMsgSaveAsFailed, GetWnd());
        // After a failed save the view is marked as modified, so the options do not pass for
        // saved.
        SetModified(true);
    }
}

// ---- the short form

CScrReportOptNoviceSubEditor::CScrReportOptNoviceSubEditor(CMMBaseView* view, CScrReportOpt& record)
    : CSubEditor(view), m_record(record), m_name(record.GetTitle().ToQString()) {
    const QString mask =
        QString::fromStdU16String(GetScriptLibrary(record.GetKind()).GetReportOptionsFileMask());
    // The combo is given the address of m_name, a member, which therefore has to stay in place as
    // long as the combo uses it.
    m_combo = new CFileSelectComboField(kScrCtlOptFile, {ScrReportOptionsFolder()}, &m_name, mask,
                                        true, record.GetFileFamily().ToQString());
    AddField(m_combo);
    if (view) view->RegisterLockField(m_combo, 3);
    m_combo->Subscribe(kEvSelChanged, this, [this](zEvent*) {
        QString path;
        // A selection that yields no file, or an empty path, leaves the record alone.
        if (m_combo->GetSelectedFile(path) && !path.isEmpty()) OnFileChosen(path);
        return 0;
    });
    // Works on the record's own list and reports changes to the same view as the combo does.
    m_listEdit = new CScrRptListSubEdit(record.GetKind(), view, record.GetList());
}

bool CScrReportOptNoviceSubEditor::OnFileChosen(const QString& path) {
    // On failure the error is shown and neither the fields nor the modified mark are touched.
    if (!m_record.Open(CFileSpec(CStr::FromQString(path)), kOpenAsTemplate)) {
        CLogMessage().ShowFileError(m_record.GetFileError(), CStr::FromQString(path));
        return false;
    }
    if (m_view) {
        m_view->RefreshFields();
        m_view->SetModified(true);
    }
    // Refreshed even without a view, because the list field still shows the reports held before
    // the file was opened.
    m_listEdit->ListField()->Refresh();
    return true;
}

CSubEditor* CScrReportOpt::CreateNoviceSubEditor(CMMBaseView* view) {
    // The sub-editor works directly on this record, so the record has to outlive it.
    return new CScrReportOptNoviceSubEditor(view, *this);
}

int32_t CScrReportOpt::EditDialog(void* parent) {
    (void)parent;
    // Must come before the lookup below, which would otherwise miss a form not registered yet.
    RegisterScrReportTemplates();
    if (!FindDialogTemplate(static_cast<int>(kScrReportOptTemplate))) return 0;
    // Copied to a local so that the callback captures the value and not this object.
    const uint32_t kind = m_kind;
    auto* record = new CCoordSubsetRecord(*this, [kind](CCoordSubset& doc, CContainer* c) {
        new CScrReportOptEditor(kind, kScrReportOptTemplate, static_cast<CScrReportOpt&>(doc), c,
                                doc.GetHub());
        return true;
    });
    auto* container = new CContainer(record, true);
    // Zero is also the answer when the frame cannot be created.
    return container->CreateFrame() ? 1 : 0;
}

void RegisterScrSampleReportEditors() {
    RegisterScrReportOptionsNoviceEditor(
        [](CMMIEditor& view, CScrSample& sample, unsigned) -> CSubEditor* {
            // The sample's options may be absent or of another class; the cast then gives null and
            // no sub-editor is made.
            auto* options = dynamic_cast<CScrReportOpt*>(sample.GetReportOptions());
            return options ? options->CreateNoviceSubEditor(&view) : nullptr;
        });
    RegisterScrReportOptionsFullEditor([](CContainer* container, CScrSample& sample) {
        auto* options = dynamic_cast<CScrReportOpt*>(sample.GetReportOptions());
        // False tells the caller that no editor was made, either for want of options of this class
        // or of a container to hold it.
        if (!options || !container) return false;
        RegisterScrReportTemplates();
        new CScrReportOptEditor(options->GetKind(), kScrReportOptTemplate, *options, container,
                                sample.GetHub());
        return true;
    });
}
