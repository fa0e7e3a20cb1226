/*
 * Lays out and runs the form that picks how a pore-size table is tabulated, and a modal chooser
 * for its six column codes. Edits go straight into the report record by reference, so cancelling
 * or reverting means writing kept values back. The chooser copies the codes when it is built,
 * while the form keeps the table mode itself. The pore sizes are left to a child form, which is
 * reused while it is open.
 */
#include "desktop/editors/pore_size/bjh_tabular_editor.h"

#include <QApplication>

#include "desktop/editors/pore_size/bjh_editor.h"
#include "desktop/editors/pore_size/bjh_pore_table_editor.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/ui_env.h"

namespace {

constexpr unsigned kTxtColumnNone = 3433;

}  // namespace

void RegisterBJHTabularTemplates() {
    std::vector<SDlgItem> chooser;
    for (int k = 0; k < 6; ++k) {
        static const char* const labels[6] = {
            "Column 1:", "Column 2:", "Column 3:", "Column 4:", "Column 5:", "Column 6:"};
        // The combo ids run on from kCtlColumnChoice, 2610 to 2615. OnColumnChanged subtracts that
        // base to find the column, so they must stay consecutive.
        chooser.push_back(DlgItem(9700 + k, ECtlKind::Static, labels[k], k, 0));
        chooser.push_back(
            DlgItem(static_cast<int>(kCtlColumnChoice) + k, ECtlKind::Combo, "", k, 1, 2));
    }
    // Without its buttons the chooser could only be cancelled.
    chooser.push_back(DlgItem(IDOK, ECtlKind::DefButton, "OK", 6, 1));
    chooser.push_back(DlgItem(IDCANCEL, ECtlKind::Button, "Cancel", 6, 2));
    RegisterDialogTemplate({static_cast<int>(kColumnChooserTemplate), 0, "Columns", chooser});
    std::vector<SDlgItem> tabular = {
        DlgItem(kCtlTabularFixed, ECtlKind::Radio, "At the fixed pore sizes", 0, 0, 2),
        DlgItem(kCtlTabularIntervals, ECtlKind::Radio, "At the calculated intervals", 1, 0, 2),
        DlgItem(kCtlTabularPoreTable, ECtlKind::Button, "Pore sizes...", 0, 2),
        DlgItem(kCtlTabularColumns, ECtlKind::Button, "Columns...", 2, 0),
    };
    RegisterDialogTemplate({static_cast<int>(kBjhTabularView), 0, "Tabular report", tabular});
}

// ---- the column chooser

CColumnArrayDialog::CColumnArrayDialog(QWidget* parent, std::array<uint16_t, 6>& columns,
                                       Choices choices, const QString& title)
    : CMessageFormDlg(parent, kColumnChooserTemplate),
      m_columns(columns),
      m_before(columns),
      m_choices(std::move(choices)) {
    m_title = title;
}

// Builds one combo per column before the base class sets the dialog up. The entry whose code
// equals the column's present code is added as the selected one; a code missing from the choices
// marks no entry.
bool CColumnArrayDialog::OnInitDialog() {
    for (unsigned k = 0; k < 6; ++k) {
        auto* combo = new CMMComboBoxTypedField<int>(kCtlColumnChoice + k, &m_selected[k]);
        AddField(combo);
        for (size_t i = 0; i < m_choices.size(); ++i)
            combo->AddItem(m_choices[i].second, static_cast<int>(m_choices[i].first),
                           m_choices[i].first == m_columns[k]);
        // Subscribed after the entries are in, so the preselection made above cannot reach the
        // handler as a pick.
        combo->Subscribe(kEvSelChanged, this, &CColumnArrayDialog::OnColumnChanged);
    }
    return CMessageFormDlg::OnInitDialog();
}

// Writes a pick into the caller's array at once, without waiting for OK. The column comes from the
// control's id: 2612 - 2610 = 2, the third column. An id outside the six changes no column.
int CColumnArrayDialog::OnColumnChanged(zEvent* e) {
    SetModified(true);
    if (!e) return 1;
    const int k = e->id - static_cast<int>(kCtlColumnChoice);
    if (k < 0 || k > 5) return 1;
    auto* combo = dynamic_cast<CMMComboBoxField*>(FindField(static_cast<unsigned>(e->id)));
    const int sel = combo ? combo->GetCurSel() : -1;
    // With no combo or no selection, sel is -1 and the column keeps its code. The item data is the
    // column code, which need not equal the entry's position.
    if (sel >= 0)
        m_columns[static_cast<size_t>(k)] = static_cast<uint16_t>(combo->GetItemData(sel));
    return 1;
}

// Undoes the picks already written through the reference by putting back the codes copied at
// construction. It never refuses the cancel.
bool CColumnArrayDialog::CanCancel() {
    m_columns = m_before;
    return true;
}

bool CColumnArrayDialog::Edit(QWidget* parent, std::array<uint16_t, 6>& columns, Choices choices,
                              const QString& title) {
    CColumnArrayDialog dialog(parent, columns, std::move(choices), title);
    return dialog.RunModal();
}

bool CColumnArrayDialog::EditForForm(CMMIEditor& form, std::array<uint16_t, 6>& columns,
                                     const std::function<bool(std::array<uint16_t, 6>&)>& answer,
                                     const Choices& choices, const QString& title) {
    // Edit restores the columns itself on cancel, but `answer` may alter them and still return
    // false; this copy covers both.
    const std::array<uint16_t, 6> before = columns;
    const bool ok =
        answer ? answer(columns) : Edit(QApplication::activeWindow(), columns, choices, title);
    if (ok)
        form.SetModified(true);
    else
        columns = before;
    return ok;
}

// ---- the tabular report's form

CColumnArrayDialog::Choices BJHTabularEditor::ColumnChoices(const CBJHBaseReportType& type) {
    CColumnArrayDialog::Choices choices = {
        {CBJHBaseReportType::kColNone, CStr::CStrFromResource(kTxtColumnNone).ToQString()}};
    for (uint16_t code : {CBJHBaseReportType::kColRange, CBJHBaseReportType::kColAverage,
                          CBJHBaseReportType::kColIncVolume, CBJHBaseReportType::kColCumVolume,
                          CBJHBaseReportType::kColDvDd, CBJHBaseReportType::kColDvDlog,
                          CBJHBaseReportType::kColIncArea, CBJHBaseReportType::kColCumArea,
                          CBJHBaseReportType::kColDaDd, CBJHBaseReportType::kColDaDlog,
                          CBJHBaseReportType::kColPressure})
        choices.emplace_back(code, type.GetColumnTitle(code).ToQString());
    return choices;
}

BJHTabularEditor::BJHTabularEditor(CContainer* container, CBJHBaseReportType& type, Hub* hub,
                                   const QString& filePath)
    : CMMIEditor(kBjhTabularView, container, &type, hub, filePath), m_type(type) {
    PushSnapshot();
    CWideFormat f =
        LoadFormat(type.IsBJHMethod() ? kTxtBjhTabularFormTitle : kTxtDhTabularFormTitle);
    f % type.GetReportName().ToWide();
    const QString title = CStr(f).ToQString();
    SetTitle(title);
    SetWindowText(GetWnd(), title);
    auto* mode =
        new CMMRadioField(kCtlTabularFixed, kCtlTabularIntervals, &m_type.tabularIntervals);
    AddField(mode);
    auto* poreTable = new CMMButtonField(kCtlTabularPoreTable);
    AddField(poreTable);
    poreTable->Subscribe(kEvClicked, this, &BJHTabularEditor::OnEditPoreTable);
    // The pore sizes matter only to the table at the fixed sizes.
    mode->EnableWhenSelected(poreTable, kCtlTabularFixed);
    auto* columns = new CMMButtonField(kCtlTabularColumns);
    AddField(columns);
    columns->Subscribe(kEvClicked, this, &BJHTabularEditor::OnEditColumns);
    FinishConstruction();
    if (UiSettings().restrictUser) DisableAllFields();
    FitCaptions(GetWnd());
}

BJHTabularEditor::~BJHTabularEditor() = default;

// Keeps the mode in a single slot, so a second call replaces the first value.
bool BJHTabularEditor::PushSnapshot() {
    m_keptMode = m_type.tabularIntervals;
    m_kept = true;
    return true;
}

// Does nothing without a kept mode. The refresh makes the radios show the restored value, and the
// kept mode stays for a later Revert.
void BJHTabularEditor::Revert() {
    if (!m_kept) return;
    m_type.tabularIntervals = m_keptMode;
    RefreshFields();
}

int BJHTabularEditor::OnEditColumns(zEvent*) {
    const std::array<uint16_t, 6> before = m_type.columns;
    const bool ok = editColumns ? editColumns(m_type.columns)
                                : CColumnArrayDialog::Edit(QApplication::activeWindow(),
                                                           m_type.columns, ColumnChoices(m_type),
                                                           m_type.GetTitle().ToQString());
    if (ok)
        SetModified(true);
    else
        m_type.columns = before;
    return 1;
}

int BJHTabularEditor::OnEditPoreTable(zEvent*) {
    OpenPoreTable();
    return 1;
}

bool BJHTabularEditor::OpenPoreTable() {
    if (!m_container) return false;
    // An open form is brought forward rather than joined by a second one, since two grids would
    // edit the same sizes.
    const int existing = m_container->FindChildWithView(kBjhPoreTableTemplate);
    if (existing >= 0) {
        m_container->ShowChild(existing, true);
        return true;
    }
    // Tested before OpenChild, so that a missing template leaves no empty child container behind.
    if (!FindDialogTemplate(static_cast<int>(kBjhPoreTableTemplate))) return false;
    const int child = m_container->OpenChild(this);
    CContainer* c = m_container->GetChild(child);
    if (!c) return false;
    // The form edits fixedPoreSizes in place, so the report record must outlive it. No pointer is
    // kept here; a later call finds the form by its template number.
    new BJHPoreTableEditor(kBjhPoreTableTemplate, c, m_type.fixedPoreSizes,
                           m_type.GetBranchNameId(), HubMember()->GetHub(),
                           Key().m_path.ToQString());
    m_container->RelayoutChild(child);
    return true;
}
