/*
 * Lets the user choose where a report or an export goes: to the screen, a printer or a file, with
 * its copies, folder, name and format. The sub-editors write straight into the caller's
 * CReportDest, so each dialog keeps a copy from before the edits and puts it back on Cancel.
 * ApplyRules decides which controls are usable, and OnFileNameChanged asks the destination for a
 * verdict on folder and name, which can hold back OK. Two sets of control ids let one form show
 * two destinations at once. The templates have to be registered before a dialog uses them.
 */
#include "desktop/reportdialogs/report_dest_dialog.h"

#include <QApplication>
#include <QTimer>

#include "desktop/report/export_options.h"

#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/dir_select_edit_field.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int kMaxPath = 255;

// The formats a destination offers, each with the text naming it; the report file only to
// report destinations. PDF is always written here (Qt's own writer).
struct SFormat {
    uint16_t value;
    unsigned textId;
    bool reportSetOnly;
};
// The table's order is the order in the combo. Report destinations are offered all five formats,
// list destinations the four without the report file.
constexpr SFormat kFormats[] = {
    {CReportDest::kReportFile, 1805, true}, {CReportDest::kSpreadsheet, 1806, false},
    {CReportDest::kXml, 3336, false},       {CReportDest::kPdf, 1808, false},
    {CReportDest::kText, 1807, false},
};

void EnableDestControl(CMMBaseView* view, unsigned id, bool on) {
    // A control that the form does not have is skipped, so the same rules can run on every
    // template.
    if (QWidget* w = FindControl(view->GetWnd(), static_cast<int>(id))) w->setEnabled(on);
}

// The name field carries the destination's own verdict on the file name.
class CDestNameField : public CMMTextEditField {
public:
    // The field keeps a pointer to the sub-editor's error and not a copy, so CheckValue gives the
    // latest verdict. The int therefore has to live as long as the field does.
    CDestNameField(unsigned id, QString* bound, const int* error)
        : CMMTextEditField(id, bound, kMaxPath, 0, 0, 0), m_error(error) {}
    int CheckValue() override { return *m_error; }

private:
    const int* m_error;
};

// One destination's choice of where its output goes, over three rows from the given one: screen,
// printer or file; the copies to print; the folder to write in.
void AddDestChoiceItems(std::vector<SDlgItem>& items, const SDestFieldIds& ids, int row) {
    // The radio ids must be consecutive, in the order screen, printer, file: ApplyRules and the
    // radio field address them as a range starting at the screen id. Format and name are left to
    // the caller, as their rows differ between forms.
    items.push_back(DlgItem(ids.screen, ECtlKind::Radio, "Screen", row, 0));
    items.push_back(DlgItem(ids.screen + 1, ECtlKind::Radio, "Printer", row, 1));
    items.push_back(DlgItem(ids.screen + 2, ECtlKind::Radio, "File", row, 2));
    items.push_back(DlgItem(ids.printerLabel, ECtlKind::Static, "Copies:", row + 1, 0));
    items.push_back(DlgItem(ids.copies, ECtlKind::Edit, "", row + 1, 1));
    items.push_back(DlgItem(ids.fileLabel, ECtlKind::Static, "Folder:", row + 2, 0));
    items.push_back(DlgItem(ids.folder, ECtlKind::Edit, "", row + 2, 1, 2));
}

}  // namespace

// Declared ahead because RegisterReportDestTemplates calls it before its definition.
static void RegisterExportOptionsTemplate();

const SDestFieldIds& SDestFieldIds::ReportSet() {
    static const SDestFieldIds ids{kCtlDestScreen, kCtlDestCopies,    kCtlDestPrinterLabel,
                                   kCtlDestFormat, kCtlDestFileLabel, kCtlDestFolder,
                                   kCtlDestName};
    return ids;
}

// The name control is the same as in the report set. A form that shows both sets therefore cannot
// give each its own name field, and the two-destination form has none.
const SDestFieldIds& SDestFieldIds::ListSet() {
    static const SDestFieldIds ids{kCtlListScreen, kCtlListCopies,    kCtlListPrinterLabel,
                                   kCtlListFormat, kCtlListFileLabel, kCtlListFolder,
                                   kCtlDestName};
    return ids;
}

static void RegisterTwoDestTemplate() {
    std::vector<SDlgItem> items = {
        DlgItem(kCtlDestReportOutput, ECtlKind::Check, "Report", 0, 0, 3)};
    // Each destination choice takes three rows, so the report fills rows 1 to 3 with its format on
    // 4. The export's check is on 5, its choice on 6 to 8 and its format on 9.
    AddDestChoiceItems(items, SDestFieldIds::ReportSet(), 1);
    items.push_back(DlgItem(9403, ECtlKind::Static, "Format:", 4, 0));
    items.push_back(DlgItem(kCtlDestFormat, ECtlKind::Combo, "", 4, 1, 2));
    items.push_back(DlgItem(kCtlExportOutput, ECtlKind::Check, "Export", 5, 0, 3));
    AddDestChoiceItems(items, SDestFieldIds::ListSet(), 6);
    items.push_back(DlgItem(9404, ECtlKind::Static, "Format:", 9, 0));
    items.push_back(DlgItem(kCtlListFormat, ECtlKind::Combo, "", 9, 1, 2));
    items.push_back(DlgItem(9405, ECtlKind::Static, "Contents:", 10, 0));
    items.push_back(DlgItem(kCtlExportVariant, ECtlKind::Combo, "", 10, 1, 2));
    items.push_back(DlgItem(1, ECtlKind::DefButton, "OK", 11, 1));
    items.push_back(DlgItem(2, ECtlKind::Button, "Cancel", 11, 2));
    RegisterDialogTemplate({static_cast<int>(kTwoDestTemplate), 0, "Report destinations", items});
}

void RegisterReportDestTemplates() {
    for (unsigned id : {kDestWithSwitchTemplate, kDestTemplate}) {
        std::vector<SDlgItem> items;
        // The switch takes a row of its own and pushes the rest down by one. The file name is on
        // row 4 with it and on row 3 without it.
        int row = 0;
        if (id == kDestWithSwitchTemplate)
            items.push_back(
                DlgItem(kCtlDestReportOutput, ECtlKind::Check, "Send the report", row++, 0, 3));
        AddDestChoiceItems(items, SDestFieldIds::ReportSet(), row);
        row += 3;
        items.push_back(DlgItem(9400, ECtlKind::Static, "File name:", row, 0));
        items.push_back(DlgItem(kCtlDestName, ECtlKind::Edit, "", row++, 1, 2));
        items.push_back(DlgItem(9401, ECtlKind::Static, "Format:", row, 0));
        items.push_back(DlgItem(kCtlDestFormat, ECtlKind::Combo, "", row++, 1, 2));
        items.push_back(DlgItem(1, ECtlKind::DefButton, "OK", row, 1));
        items.push_back(DlgItem(2, ECtlKind::Button, "Cancel", row, 2));
        RegisterDialogTemplate({static_cast<int>(id), 0, "Report destination", items});
    }
    std::vector<SDlgItem> exportItems;
    // The list ids are used here because CExportDestSubEditor builds its fields on that set. The
    // report ids would leave its fields without controls.
    AddDestChoiceItems(exportItems, SDestFieldIds::ListSet(), 0);
    exportItems.insert(exportItems.end(), {DlgItem(9402, ECtlKind::Static, "File name:", 3, 0),
                                           DlgItem(kCtlDestName, ECtlKind::Edit, "", 3, 1, 2),
                                           DlgItem(9403, ECtlKind::Static, "Format:", 4, 0),
                                           DlgItem(kCtlListFormat, ECtlKind::Combo, "", 4, 1, 2),
                                           DlgItem(9404, ECtlKind::Static, "Variant:", 5, 0),
                                           DlgItem(kCtlExportVariant, ECtlKind::Combo, "", 5, 1, 2),
                                           DlgItem(1, ECtlKind::DefButton, "OK", 6, 1),
                                           DlgItem(2, ECtlKind::Button, "Cancel", 6, 2)});
    RegisterDialogTemplate(
        {static_cast<int>(kExportDestTemplate), 0, "Export destination", exportItems});
    // The remaining two forms are registered here as well, so one call prepares all five
    // templates.
    RegisterExportOptionsTemplate();
    RegisterTwoDestTemplate();
}

// ---- CReportDestSubEditor

CReportDestSubEditor::CReportDestSubEditor(CMMBaseView* view, CReportDest& dest, bool reportSet)
    : CSubEditor(view),
      m_dest(dest),
      m_ids(reportSet ? SDestFieldIds::ReportSet() : SDestFieldIds::ListSet()),
      m_folder(dest.GetFile().GetDirectory().ToQString()),
      m_name(dest.GetFile().GetStem().ToQString()) {
    // The report file is not offered to list destinations, so a destination that still carries it
    // is moved to the spreadsheet format. Otherwise no combo entry would match. The dialogs have
    // taken their copy by now, so Cancel brings the old format back.
    if (!reportSet && m_dest.fileFormat == CReportDest::kReportFile)
        m_dest.fileFormat = CReportDest::kSpreadsheet;
    m_folderField = new CMMDirSelectEditField(m_ids.folder, m_folder);
    AddField(m_folderField);
    // Both typing and committing lead to a new verdict, so the name's error state follows the
    // folder while it is being edited.
    m_folderField->Subscribe(kEvTextChanged, this, &CReportDestSubEditor::OnNameEdited);
    m_folderField->Subscribe(kEvCommitted, this, &CReportDestSubEditor::OnNameEdited);
    // The number goes directly into the destination, held between the smallest and largest copies
    // it allows.
    AddField(new CMMNumericEditField<uint16_t>(m_ids.copies, &m_dest.copies, 0, 0,
                                               FixedFormat(2, 0), CReportDest::kMinCopies,
                                               CReportDest::kMaxCopies));
    m_format = new CMMComboBoxField(m_ids.format);
    // Stays -1 when no offered format matches the destination's, and then no entry is selected
    // here.
    int current = -1;
    for (const SFormat& f : kFormats) {
        if (f.reportSetOnly && !reportSet) continue;
        const int entry = m_format->AddItem(UiText(f.textId), f.value, false);
        if (f.value == m_dest.fileFormat) current = entry;
    }
    AddField(m_format);
    if (current >= 0) m_format->SetCurSel(current);
    m_format->Subscribe(kEvSelChanged, this, &CReportDestSubEditor::OnFormat);
    // One field covers the three radios and writes the choice into the destination's kind.
    auto* kind = new CRecordRadio(m_ids.screen, m_ids.screen + 2, &m_dest.kind);
    AddField(kind);
    kind->Subscribe(kEvClicked, this, &CReportDestSubEditor::OnKindOrSwitch);
}

void CReportDestSubEditor::CreateFileNameField(bool blankName) {
    m_blankName = blankName;
    // A stem with an asterisk is a pattern and not the name of one file, so the user starts from
    // an empty field.
    if (blankName || m_name.contains('*')) m_name.clear();
    // Without this call m_nameField stays null. OnFileNameChanged then passes no name to the
    // destination, which suits the forms that have no name control.
    m_nameField = new CDestNameField(m_ids.name, &m_name, &m_nameError);
    AddField(m_nameField);
    m_nameField->Subscribe(kEvTextChanged, this, &CReportDestSubEditor::OnNameEdited);
    m_nameField->Subscribe(kEvCommitted, this, &CReportDestSubEditor::OnNameEdited);
}

void CReportDestSubEditor::AddSwitch(unsigned id, uint16_t* bound) {
    // The bound value is read again each time the rules run, so it has to outlive the sub-editor.
    // Without a switch the destination counts as on.
    m_switch = bound;
    auto* check = new CRecordCheck(id, bound);
    AddField(check);
    check->Subscribe(kEvClicked, this, &CReportDestSubEditor::OnKindOrSwitch);
}

void CReportDestSubEditor::ApplyRules() {
    // The format list shows the destination's format (the one remembered from the last time),
    // also when the list was filled before its control existed.
    for (int i = 0; i < m_format->GetCount(); ++i) {
        if (m_format->GetItemData(i) == m_dest.fileFormat) {
            if (m_format->GetCurSel() != i) m_format->SetCurSel(i);
            break;
        }
    }
    // A switch turned off disables everything below, whatever the kind: with the value 0 and the
    // kind set to file, the radios, folder, format and name are all greyed out.
    const bool on = !m_switch || *m_switch != 0;
    for (unsigned id = m_ids.screen; id <= m_ids.screen + 2; ++id)
        EnableDestControl(m_view, id, on);
    const bool printer = on && m_dest.kind == CReportDest::kPrinter;
    const bool file = on && m_dest.kind == CReportDest::kFile;
    // The copies and their label follow the printer choice, the folder label and format follow the
    // file choice. With the screen chosen, both groups are disabled.
    for (unsigned id : {m_ids.copies, m_ids.printerLabel}) EnableDestControl(m_view, id, printer);
    for (unsigned id : {m_ids.fileLabel, m_ids.format}) EnableDestControl(m_view, id, file);
    // Only a folder that is written to can be wrong: the field checks itself as it is enabled.
    m_folderField->Enable(file);
    // Several files are written, each under its own name: there is no name to give.
    if (m_nameField) EnableDestControl(m_view, m_ids.name, file && !m_blankName);
}

int CReportDestSubEditor::OnKindOrSwitch(zEvent*) {
    // The rules run first because enabling the folder field makes it check itself, and
    // OnFileNameChanged then reads that field's error.
    ApplyRules();
    OnFileNameChanged();
    return 0;
}

int CReportDestSubEditor::OnFormat(zEvent*) {
    const int entry = m_format->GetCurSel();
    if (entry < 0) return 0;
    // The destination takes the new format first. The name is judged afterwards, since the earlier
    // verdict was reached under the previous format.
    m_dest.OnFormatChanged(static_cast<uint16_t>(m_format->GetItemData(entry)));
    OnFileNameChanged();
    return 0;
}

int CReportDestSubEditor::OnNameEdited(zEvent*) {
    OnFileNameChanged();
    return 0;
}

// Recomputes m_nameError, the value that the name field shows and that OK is checked against. It
// runs after each change of folder, name, format, kind or switch.
void CReportDestSubEditor::OnFileNameChanged() {
    if (m_dest.kind != CReportDest::kFile) {
        // Nothing is written to a file: its name cannot be wrong.
        if (m_nameError) {
            // Only a standing error needs clearing. The field is validated again so that it stops
            // showing the old one.
            m_nameError = 0;
            if (m_nameField) m_nameField->Validate(true, 0, false);
        }
        return;
    }
    // The text in the control is the newest, but it exists only once the field is attached. Until
    // then the stored folder and name are used.
    const QString folder =
        m_folderField && m_folderField->IsAttachedToControl() ? m_folderField->GetText() : m_folder;
    const CStr name = CStr::FromQString(
        m_nameField && m_nameField->IsAttachedToControl() ? m_nameField->GetText() : m_name);
    // A null name tells the destination that the form has no name field, which is different from a
    // field left empty.
    m_nameError = m_dest.OnFileNameChanged(CStr::FromQString(folder), m_nameField ? &name : nullptr,
                                           m_blankName);
    // Kept in step so that the fallback above holds the last folder judged.
    m_folder = folder;
    // A folder that cannot be used is the folder field's to show (red, with its reason); the
    // name is not blamed for it, though OK stays refused.
    const bool folderBlamed = m_folderField && m_folderField->HasError();
    // With a faulty folder the name field is shown as valid, yet m_nameError keeps its value, and
    // that is what NameError reports when OK is pressed.
    if (m_nameField) m_nameField->Validate(m_nameError == 0 || folderBlamed, m_nameError, false);
}

// ---- CExportDestSubEditor

CExportDestSubEditor::CExportDestSubEditor(CMMBaseView* view, CReportDest& dest)
    : CReportDestSubEditor(view, dest, false) {
    // The variant combo starts empty. The caller fills it, and SelectVariant then finds the entry
    // that belongs to the destination.
    m_variant = new CMMComboBoxField(kCtlExportVariant);
    AddField(m_variant);
    m_variant->Subscribe(kEvSelChanged, this, &CExportDestSubEditor::OnVariant);
}

void CExportDestSubEditor::SelectVariant() {
    // Entries are matched by their item data and not by position. If none carries the stored
    // variant, the selection is left alone.
    for (int i = 0; i < m_variant->GetCount(); ++i)
        if (m_variant->GetItemData(i) == m_dest.exportVariant) m_variant->SetCurSel(i);
}

int CExportDestSubEditor::OnVariant(zEvent*) {
    const int entry = m_variant->GetCurSel();
    // Without a selection the stored variant is kept.
    if (entry >= 0) m_dest.exportVariant = static_cast<uint16_t>(m_variant->GetItemData(entry));
    return 0;
}

// ---- CReportDestDlg

CReportDestDlg::CReportDestDlg(QWidget* parent, CReportDest* dest, bool withSwitch, bool blankName)
    : CMMFormDialog(parent, withSwitch ? kDestWithSwitchTemplate : kDestTemplate),
      m_dest(dest),
      m_copy(*dest),
      m_withSwitch(withSwitch),
      m_blankName(blankName) {}

// The export destination may be null. Then no export editor is made, and the placeholder copy is
// not written back, because CanCancel tests the same pointer.
CReportDestDlg::CReportDestDlg(QWidget* parent, CReportDest* dest, CReportDest* exportDest,
                               unsigned templateId)
    : CMMFormDialog(parent, templateId),
      m_dest(dest),
      m_copy(*dest),
      m_exportDest(exportDest),
      m_exportCopy(exportDest ? *exportDest : CReportDest()),
      m_withSwitch(true),
      m_blankName(false) {
    // Made now so that the caller can fill the variant combo before the dialog runs.
    if (m_exportDest) {
        m_exportEditor = new CExportDestSubEditor(this, *m_exportDest);
        m_exportEditor->AddExportFields();
        AddSubEditor(m_exportEditor);
    }
}

// The report editor is made here, unlike the export editor from the constructor. Its fields must
// be added before the base class initialises the form, and the rules run afterwards, when there
// are controls to enable.
bool CReportDestDlg::OnInitDialog() {
    m_editor = new CReportDestSubEditor(this, *m_dest, true);
    // The two-destination form has no name field: each destination keeps its file's name.
    if (!m_exportDest) m_editor->CreateFileNameField(m_blankName);
    if (m_withSwitch) m_editor->AddReportOutputCheck();
    AddSubEditor(m_editor);
    const bool ok = CMMFormDialog::OnInitDialog();
    m_editor->ApplyRules();
    if (m_exportEditor) {
        // By now the caller has had its chance to fill the combo, so the stored variant can be
        // looked up.
        m_exportEditor->SelectVariant();
        m_exportEditor->ApplyRules();
    }
    return ok;
}

// An error in either destination keeps the dialog open. The editors are tested for null because
// the report editor exists only after OnInitDialog and the export editor only with an export
// destination.
bool CReportDestDlg::OnApply() {
    if (m_editor && m_editor->NameError() != 0) return false;
    if (m_exportEditor && m_exportEditor->NameError() != 0) return false;
    return true;
}

bool CReportDestDlg::CanCancel() {
    *m_dest = m_copy;
    // The editors have been writing into the caller's objects all along, so cancelling has to put
    // back the export destination as well as the report's.
    if (m_exportDest) *m_exportDest = m_exportCopy;
    return true;
}

// ---- CExportDestDlg

CExportDestDlg::CExportDestDlg(QWidget* parent, CReportDest* dest, bool blankName)
    : CMMFormDialog(parent, kExportDestTemplate), m_dest(dest), m_copy(*dest) {
    // Made now so that the caller can fill the variant combo before the dialog runs.
    m_editor = new CExportDestSubEditor(this, *m_dest);
    // This form holds a single destination, so the shared name control is free for the export to
    // use.
    m_editor->CreateFileNameField(blankName);
    AddSubEditor(m_editor);
}

bool CExportDestDlg::OnInitDialog() {
    // Controls must be ready before the rules can enable them, so the variant and the rules follow
    // the base class.
    const bool ok = CMMFormDialog::OnInitDialog();
    m_editor->SelectVariant();
    m_editor->ApplyRules();
    return ok;
}

// The edits went straight into the caller's destination, including any format replaced when the
// editor was built. The copy taken before that undoes them.
bool CExportDestDlg::CanCancel() {
    *m_dest = m_copy;
    return true;
}

// ---- CExportOptionsEditor

static void RegisterExportOptionsTemplate() {
    std::vector<SDlgItem> items = {
        DlgItem(kCtlExportParameters, ECtlKind::Check, "Parameters", 0, 0, 2),
        DlgItem(kCtlExportParameterOption, ECtlKind::Check, "All parameter details", 0, 2),
        DlgItem(kCtlExportDataTablesA, ECtlKind::Check, "Collected data tables", 1, 0, 2),
        DlgItem(kCtlExportDataTablesB, ECtlKind::Check, "Further data tables", 1, 2),
        DlgItem(kCtlExportSampleLog, ECtlKind::Check, "Sample log", 2, 0, 2),
        DlgItem(kCtlExportHeadings, ECtlKind::Check, "Headings", 2, 2),
    };
    // The report ids match the sub-editor that CExportOptionsEditor creates. There is no name row,
    // and accordingly that editor does not ask for a name field.
    AddDestChoiceItems(items, SDestFieldIds::ReportSet(), 3);
    items.insert(items.end(), {DlgItem(9402, ECtlKind::Static, "Format:", 6, 0),
                               DlgItem(kCtlDestFormat, ECtlKind::Combo, "", 6, 1, 2),
                               DlgItem(1, ECtlKind::DefButton, "OK", 7, 1),
                               DlgItem(2, ECtlKind::Button, "Cancel", 7, 2)});
    RegisterDialogTemplate({static_cast<int>(kExportOptionsTemplate), 0, "Export", items});
}

// The options are copied into members that the check fields edit, while the destination is edited
// in place. Only the destination therefore needs a copy for Cancel.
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
    // Headings are kept out of the list above and of the group disabled below, so they can be
    // chosen even without a sample.
    AddField(new CMMCheckField(kCtlExportHeadings, &m_headings));
    // With a known file the option can be used only while the parameters are checked. Without one
    // it is disabled outright further down, and no link is made.
    if (m_known) parameters->EnableWhenChecked(option);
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
    // The name is checked before anything is written, so a refused OK leaves the options
    // untouched.
    if (m_editor && m_editor->NameError() != 0) return false;
    m_options.headings = m_headings ? 1 : 0;
    m_options.sampleLog = m_sampleLog ? 1 : 0;
    m_options.parameters = m_parameters ? 1 : 0;
    m_options.dataTablesA = m_dataA ? 1 : 0;
    m_options.dataTablesB = m_dataB ? 1 : 0;
    m_options.parameterOption = m_parameterOption ? 1 : 0;
    return true;
}

// The options need no restoring here, as OnApply alone copies the checks back into them.
bool CExportOptionsEditor::CanCancel() {
    m_dest = m_copy;
    return true;
}

bool RunExportOptionsDialog(CReportDest& dest, CExportOptions& options,
                            const SExportFileClasses& classes, unsigned templateId,
                            const QString& title,
                            const std::function<void(CMMFormDialog&)>& script) {
    // The settings are loaded before the dialog copies the destination. Cancel therefore returns
    // to the loaded state, not to what the caller passed in.
    options.LoadSettings(dest);
    // This has to follow the loading, which would otherwise overwrite the fixed switches.
    if (!classes.sampleOrMethod) ApplyFixedExportSwitches(options, classes);
    CExportOptionsEditor dlg(nullptr, dest, options, classes.sample, classes.anyKnown, templateId);
    if (!title.isEmpty()) dlg.SetTitle(title);
    // The script waits for the event loop that RunModal starts, so it acts on a dialog that is
    // already running.
    if (script) QTimer::singleShot(0, qApp, [&] { script(dlg); });
    if (!dlg.RunModal()) return false;
    // Choices are remembered only for samples and methods. For other files the fixed switches were
    // applied, and saving those would replace the user's own choices.
    if (classes.sampleOrMethod) options.SaveSettings(dest);
    return true;
}
