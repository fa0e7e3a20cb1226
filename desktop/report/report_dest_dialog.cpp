/*
 * Builds and runs the dialogs that edit a report destination, alone or together with the export
 * options. A shared sub-editor binds its fields straight to the destination, so edits take effect
 * while the dialog is open and Cancel has to write back a copy taken at construction. Field events
 * lead to two steps: ApplyRules enables the controls that fit the kind, and OnFileNameChanged
 * passes the folder and name to the destination and keeps the error it returns. OK is refused
 * while that error is set. The templates must be registered before a dialog that uses them is
 * opened.
 */
#include "desktop/report/report_dest_dialog.h"

#include <QApplication>
#include <QTimer>

#include "desktop/report/export_options.h"

#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

// The three radio buttons have consecutive ids in the order of EKind, which the loop in ApplyRules
// and the radio field's id range rely on.
constexpr unsigned kCtlDestPrinter = kCtlDestScreen + 1;
constexpr unsigned kCtlDestFile = kCtlDestScreen + 2;
constexpr int kMaxPath = 255;

SDlgItem Item(unsigned id, ECtlKind kind, const char* text, int row, int col, int colSpan = 1) {
    SDlgItem item;
    item.id = static_cast<int>(id);
    item.kind = kind;
    item.text = text;
    item.row = row;
    item.col = col;
    item.colSpan = colSpan;
    return item;
}

// The formats a destination offers, each with the text naming it; the report file only to
// report destinations. PDF is always written here (Qt's own writer).
struct SFormat {
    uint16_t value;
    unsigned textId;
    bool reportSetOnly;
};
// The order here is the order of the entries in the combo box; it differs from the numeric order
// of the formats, as text (4) simply comes last after PDF (3) while each entry keeps its own text
// id.
constexpr SFormat kFormats[] = {
    {CReportDest::kReportFile, 1805, true}, {CReportDest::kSpreadsheet, 1806, false},
    {CReportDest::kXml, 3336, false},       {CReportDest::kPdf, 1808, false},
    {CReportDest::kText, 1807, false},
};

void EnableControl(CMMBaseView* view, unsigned id, bool on) {
    // A template may lack a control, as the export one lacks the name field; such an id is passed
    // over.
    if (QWidget* w = FindControl(view->GetWnd(), static_cast<int>(id))) w->setEnabled(on);
}

// The name field carries the destination's own verdict on the file name.
class CDestNameField : public CMMTextEditField {
public:
    CDestNameField(unsigned id, QString* bound, const int* error)
        : CMMTextEditField(id, bound, kMaxPath, 0, 0, 0), m_error(error) {}
    // The verdict is read through the pointer at each check, so the field reports whatever the
    // last OnFileNameChanged stored. The int must live as long as the field.
    int CheckValue() override { return *m_error; }

private:
    const int* m_error;
};

}  // namespace

static void RegisterExportOptionsTemplate();

void RegisterReportDestTemplates() {
    // Both templates share one layout. The switch, where present, takes row 0 and moves the rest
    // down by one: the radio buttons are in row 1 with it and in row 0 without it.
    for (unsigned id : {kDestWithSwitchTemplate, kDestTemplate}) {
        std::vector<SDlgItem> items;
        int row = 0;
        if (id == kDestWithSwitchTemplate)
            items.push_back(
                Item(kCtlDestReportOutput, ECtlKind::Check, "Send the report", row++, 0, 3));
        items.push_back(Item(kCtlDestScreen, ECtlKind::Radio, "Screen", row, 0));
        items.push_back(Item(kCtlDestPrinter, ECtlKind::Radio, "Printer", row, 1));
        items.push_back(Item(kCtlDestFile, ECtlKind::Radio, "File", row++, 2));
        items.push_back(Item(kCtlDestPrinterLabel, ECtlKind::Static, "Copies:", row, 0));
        items.push_back(Item(kCtlDestCopies, ECtlKind::Edit, "", row++, 1));
        items.push_back(Item(kCtlDestFileLabel, ECtlKind::Static, "Folder:", row, 0));
        items.push_back(Item(kCtlDestFolder, ECtlKind::Edit, "", row++, 1, 2));
        items.push_back(Item(9400, ECtlKind::Static, "File name:", row, 0));
        items.push_back(Item(kCtlDestName, ECtlKind::Edit, "", row++, 1, 2));
        items.push_back(Item(9401, ECtlKind::Static, "Format:", row, 0));
        items.push_back(Item(kCtlDestFormat, ECtlKind::Combo, "", row++, 1, 2));
        items.push_back(Item(1, ECtlKind::DefButton, "OK", row, 1));
        items.push_back(Item(2, ECtlKind::Button, "Cancel", row, 2));
        RegisterDialogTemplate({static_cast<int>(id), 0, "Report destination", items});
    }
    RegisterExportOptionsTemplate();
}

// ---- CReportDestSubEditor

CReportDestSubEditor::CReportDestSubEditor(CMMBaseView* view, CReportDest& dest, bool reportSet)
    : CSubEditor(view),
      m_dest(dest),
      m_folder(dest.GetFile().GetDirectory().ToQString()),
      m_name(dest.GetFile().GetStem().ToQString()) {
    // Without the report set the combo box has no entry for the report file, so such a destination
    // moves to the spreadsheet format. This must come before the entries are added, or no entry
    // would match and none would be selected.
    if (!reportSet && m_dest.fileFormat == CReportDest::kReportFile)
        m_dest.fileFormat = CReportDest::kSpreadsheet;
    m_folderField = new CMMTextEditField(kCtlDestFolder, &m_folder, kMaxPath, 0, 0, 0);
    AddField(m_folderField);
    m_folderField->Subscribe(kEvTextChanged, this, &CReportDestSubEditor::OnNameEdited);
    m_folderField->Subscribe(kEvCommitted, this, &CReportDestSubEditor::OnNameEdited);
    AddField(new CMMNumericEditField<uint16_t>(kCtlDestCopies, &m_dest.copies, 0, 0,
                                               FixedFormat(2, 0), CReportDest::kMinCopies,
                                               CReportDest::kMaxCopies));
    m_format = new CMMComboBoxField(kCtlDestFormat);
    int current = -1;
    for (const SFormat& f : kFormats) {
        if (f.reportSetOnly && !reportSet) continue;
        // The format value travels as item data, because a skipped entry makes positions and
        // format values differ. OnFormat reads the value back from there.
        const int entry = m_format->AddItem(UiText(f.textId), f.value, false);
        if (f.value == m_dest.fileFormat) current = entry;
    }
    AddField(m_format);
    // The selection is set before the subscription below, so showing the stored format does not
    // run OnFormat and leaves the file's extension alone.
    if (current >= 0) m_format->SetCurSel(current);
    m_format->Subscribe(kEvSelChanged, this, &CReportDestSubEditor::OnFormat);
    auto* kind = new CRecordRadio(kCtlDestScreen, kCtlDestFile, &m_dest.kind);
    AddField(kind);
    kind->Subscribe(kEvClicked, this, &CReportDestSubEditor::OnKindOrSwitch);
}

// Called at most once, after construction and before the sub-editor is added to its dialog.
// Without this call m_nameField stays null, and OnFileNameChanged then leaves the stem of the file
// untouched.
void CReportDestSubEditor::CreateFileNameField(bool blankName) {
    m_blankName = blankName;
    // A default name such as "*.RPT" has a star as its stem, which is shown as an empty field
    // instead of a name to edit.
    if (blankName || m_name.contains('*')) m_name.clear();
    m_nameField = new CDestNameField(kCtlDestName, &m_name, &m_nameError);
    AddField(m_nameField);
    m_nameField->Subscribe(kEvTextChanged, this, &CReportDestSubEditor::OnNameEdited);
    m_nameField->Subscribe(kEvCommitted, this, &CReportDestSubEditor::OnNameEdited);
}

// Once the switch exists, ApplyRules lets it govern all the other controls; without it the
// destination counts as switched on.
void CReportDestSubEditor::AddReportOutputCheck() {
    m_hasSwitch = true;
    auto* check = new CRecordCheck(kCtlDestReportOutput, &m_dest.reportOutput);
    AddField(check);
    check->Subscribe(kEvClicked, this, &CReportDestSubEditor::OnKindOrSwitch);
}

void CReportDestSubEditor::ApplyRules() {
    const bool on = !m_hasSwitch || m_dest.reportOutput != 0;
    for (unsigned id = kCtlDestScreen; id <= kCtlDestFile; ++id) EnableControl(m_view, id, on);
    // With the switch on and kind kPrinter, the copies are enabled and the folder, format and name
    // are disabled. With the switch off, both flags are false and the radio buttons are disabled
    // too.
    const bool printer = on && m_dest.kind == CReportDest::kPrinter;
    const bool file = on && m_dest.kind == CReportDest::kFile;
    for (unsigned id : {kCtlDestCopies, kCtlDestPrinterLabel}) EnableControl(m_view, id, printer);
    for (unsigned id : {kCtlDestFolder, kCtlDestFileLabel, kCtlDestFormat})
        EnableControl(m_view, id, file);
    // Several files are written, each under its own name: there is no name to give.
    EnableControl(m_view, kCtlDestName, file && !m_blankName);
}

int CReportDestSubEditor::OnKindOrSwitch(zEvent*) {
    ApplyRules();
    // A change of kind can make the name matter or stop mattering, so the error is worked out
    // anew.
    OnFileNameChanged();
    return 0;
}

int CReportDestSubEditor::OnFormat(zEvent*) {
    const int entry = m_format->GetCurSel();
    if (entry < 0) return 0;
    m_dest.OnFormatChanged(static_cast<uint16_t>(m_format->GetItemData(entry)));
    // The new extension is already in the destination's file at this point, and the name check
    // compares against it.
    OnFileNameChanged();
    return 0;
}

int CReportDestSubEditor::OnNameEdited(zEvent*) {
    OnFileNameChanged();
    return 0;
}

void CReportDestSubEditor::OnFileNameChanged() {
    if (m_dest.kind != CReportDest::kFile) {
        // Nothing is written to a file: its name cannot be wrong.
        if (m_nameError) {
            // The old error has to go, since NameError would otherwise keep OK refused for a
            // screen or printer destination.
            m_nameError = 0;
            if (m_nameField) m_nameField->Validate(true, 0, false);
        }
        return;
    }
    // An attached control gives its present text; before that, the bound string stands in for it.
    const QString folder =
        m_folderField && m_folderField->IsAttachedToControl() ? m_folderField->GetText() : m_folder;
    const CStr name = CStr::FromQString(
        m_nameField && m_nameField->IsAttachedToControl() ? m_nameField->GetText() : m_name);
    // A null name tells the destination that there is no name field, so only the folder is taken
    // and checked.
    m_nameError = m_dest.OnFileNameChanged(CStr::FromQString(folder), m_nameField ? &name : nullptr,
                                           m_blankName);
    m_folder = folder;
    if (m_nameField) m_nameField->Validate(m_nameError == 0, m_nameError, false);
}

// ---- CReportDestDlg

CReportDestDlg::CReportDestDlg(QWidget* parent, CReportDest* dest, bool withSwitch, bool blankName)
    : CMMFormDialog(parent, withSwitch ? kDestWithSwitchTemplate : kDestTemplate),
      m_dest(dest),
      m_copy(*dest),
      m_withSwitch(withSwitch),
      m_blankName(blankName) {}

// The fields are made before the base class initialises the dialog, and the enable rules run after
// it, when the controls they look up can be found.
bool CReportDestDlg::OnInitDialog() {
    m_editor = new CReportDestSubEditor(this, *m_dest, true);
    m_editor->CreateFileNameField(m_blankName);
    if (m_withSwitch) m_editor->AddReportOutputCheck();
    AddSubEditor(m_editor);
    const bool ok = CMMFormDialog::OnInitDialog();
    m_editor->ApplyRules();
    return ok;
}

bool CReportDestDlg::OnApply() {
    if (m_editor && m_editor->NameError() != 0) return false;
    return true;
}

// The fields write straight into the destination, so leaving without OK means copying the saved
// state back.
bool CReportDestDlg::CanCancel() {
    *m_dest = m_copy;
    return true;
}

// ---- CExportOptionsEditor

static void RegisterExportOptionsTemplate() {
    std::vector<SDlgItem> items = {
        Item(kCtlExportParameters, ECtlKind::Check, "Parameters", 0, 0, 2),
        Item(kCtlExportParameterOption, ECtlKind::Check, "All parameter details", 0, 2),
        Item(kCtlExportDataTablesA, ECtlKind::Check, "Collected data tables", 1, 0, 2),
        Item(kCtlExportDataTablesB, ECtlKind::Check, "Further data tables", 1, 2),
        Item(kCtlExportSampleLog, ECtlKind::Check, "Sample log", 2, 0, 2),
        Item(kCtlExportHeadings, ECtlKind::Check, "Headings", 2, 2),
        Item(kCtlDestScreen, ECtlKind::Radio, "Screen", 3, 0),
        Item(kCtlDestPrinter, ECtlKind::Radio, "Printer", 3, 1),
        Item(kCtlDestFile, ECtlKind::Radio, "File", 3, 2),
        Item(kCtlDestPrinterLabel, ECtlKind::Static, "Copies:", 4, 0),
        Item(kCtlDestCopies, ECtlKind::Edit, "", 4, 1),
        Item(kCtlDestFileLabel, ECtlKind::Static, "Folder:", 5, 0),
        Item(kCtlDestFolder, ECtlKind::Edit, "", 5, 1, 2),
        Item(9402, ECtlKind::Static, "Format:", 6, 0),
        Item(kCtlDestFormat, ECtlKind::Combo, "", 6, 1, 2),
        Item(1, ECtlKind::DefButton, "OK", 7, 1),
        Item(2, ECtlKind::Button, "Cancel", 7, 2),
    };
    RegisterDialogTemplate({static_cast<int>(kExportOptionsTemplate), 0, "Export", items});
}

// The destination is edited in place with m_copy as its backup, while the options are edited in
// separate members and reach m_options only in OnApply.
CExportOptionsEditor::CExportOptionsEditor(QWidget* parent, CReportDest& dest,
                                           CExportOptions& options, bool samplePresent,
                                           bool knownFilePresent, unsigned templateId)
    : CMMFormDialog(parent, templateId),
      m_dest(dest),
      m_copy(dest),
      m_options(options),
      m_sample(samplePresent),
      m_known(knownFilePresent),
      m_headings(options.headings),
      m_sampleLog(options.sampleLog),
      m_parameters(options.parameters),
      m_dataA(options.dataTablesA),
      m_dataB(options.dataTablesB),
      m_parameterOption(options.parameterOption) {}

bool CExportOptionsEditor::OnInitDialog() {
    auto* parameters = new CMMCheckField(kCtlExportParameters, &m_parameters);
    auto* option = new CMMCheckField(kCtlExportParameterOption, &m_parameterOption);
    auto* dataA = new CMMCheckField(kCtlExportDataTablesA, &m_dataA);
    auto* dataB = new CMMCheckField(kCtlExportDataTablesB, &m_dataB);
    auto* log = new CMMCheckField(kCtlExportSampleLog, &m_sampleLog);
    for (CMMField* f : std::initializer_list<CMMField*>{parameters, option, dataA, dataB, log})
        AddField(f);
    AddField(new CMMCheckField(kCtlExportHeadings, &m_headings));
    // The details option follows the parameters check box only with a known file; otherwise it is
    // disabled below for good.
    if (m_known) parameters->EnableWhenChecked(option);
    // No file name field is created here, so NameError can only come from the folder.
    m_editor = new CReportDestSubEditor(this, m_dest, true);
    AddSubEditor(m_editor);
    const bool ok = CMMFormDialog::OnInitDialog();
    // Without a sample file its parts cannot be chosen; without a known file the option has no
    // meaning.
    for (CMMField* f : {parameters, dataA, dataB, log})
        if (!m_sample) f->Disable();
    if (!m_known) option->Disable();
    m_editor->ApplyRules();
    return ok;
}

bool CExportOptionsEditor::OnApply() {
    if (m_editor && m_editor->NameError() != 0) return false;
    m_options.headings = m_headings ? 1 : 0;
    m_options.sampleLog = m_sampleLog ? 1 : 0;
    m_options.parameters = m_parameters ? 1 : 0;
    m_options.dataTablesA = m_dataA ? 1 : 0;
    m_options.dataTablesB = m_dataB ? 1 : 0;
    m_options.parameterOption = m_parameterOption ? 1 : 0;
    return true;
}

// The options need no restoring, because nothing is written to them before OnApply succeeds.
bool CExportOptionsEditor::CanCancel() {
    m_dest = m_copy;
    return true;
}

bool RunExportOptionsDialog(CReportDest& dest, CExportOptions& options,
                            const SExportFileClasses& classes, unsigned templateId,
                            const QString& title,
                            const std::function<void(CMMFormDialog&)>& script) {
    // Loading comes before the dialog is built, so the copy it keeps for Cancel is the destination
    // as it stands after loading.
    options.LoadSettings(dest);
    // These switches must be set before the constructor below copies the options into its check
    // box members.
    if (!classes.sampleOrMethod) ApplyFixedExportSwitches(options, classes);
    CExportOptionsEditor dlg(nullptr, dest, options, classes.sample, classes.anyKnown, templateId);
    if (!title.isEmpty()) dlg.SetTitle(title);
    // The zero timer fires only once an event loop runs, so the script meets the dialog inside
    // RunModal and not before it.
    if (script) QTimer::singleShot(0, qApp, [&] { script(dlg); });
    if (!dlg.RunModal()) return false;
    // Settings are stored only where the fixed switches were not applied, so those switches do not
    // replace the stored choices.
    if (classes.sampleOrMethod) options.SaveSettings(dest);
    return true;
}
