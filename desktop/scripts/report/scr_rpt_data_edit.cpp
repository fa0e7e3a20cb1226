/*
 * Runs the modal editor of a data report and registers the editor's control layout. Each list
 * change goes straight to the report, after which the list is rebuilt from it, so line n of the
 * list stays item n of the report. The title is the exception: it is held in the dialog and
 * written back by OnApply. The list ends in one blank line, which is how a new item can be put
 * after the last one. Edit brackets the whole run with a snapshot of the report.
 */
#include "desktop/scripts/report/scr_rpt_data_edit.h"

#include "desktop/scripts/report/scr_rpt.h"
#include "desktop/scripts/report/scr_rpt_1dstat.h"
#include "desktop/scripts/report/scr_rpt_2dstat.h"
#include "desktop/scripts/report/scr_rpt_graph.h"
#include "desktop/scripts/report/scr_rpt_histogram.h"
#include "desktop/scripts/report/scr_rpt_item_dlgs.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Gives null for an item kind outside the five cases; AddItem tests for that before it uses the
// result.
std::unique_ptr<CScrRptItem> MakeDataEditItem(uint32_t kind, uint16_t itemKind) {
    switch (itemKind) {
        case CScrRptItem::kTable:
            return std::make_unique<CScrRptTable>(kind);
        case CScrRptItem::kGraph:
            return std::make_unique<CScrRptGraph>(kind);
        case CScrRptItem::kStat1D:
            return std::make_unique<CScrRpt1DStat>(kind);
        case CScrRptItem::kStat2D:
            return std::make_unique<CScrRpt2DStat>(kind);
        case CScrRptItem::kHistogram:
            return std::make_unique<CScrRptHistogram>(kind);
        default:
            return nullptr;
    }
}

}  // namespace

void RegisterScrReportEditorTemplates() {
    RegisterScrDataEditTemplate();
    RegisterScrReportOptTemplate();
}

void RegisterScrDataEditTemplate() {
    std::vector<SDlgItem> items = {
        DlgItem(0, ECtlKind::Static, "Title:", 0, 0),
        DlgItem(kScrCtlDataTitle, ECtlKind::Edit, "", 0, 1, 2),
        DlgItem(0, ECtlKind::Static, "Recording table:", 1, 0),
        DlgItem(kScrCtlDataTable, ECtlKind::Combo, "", 1, 1, 2),
        DlgItem(kScrCtlItemList, ECtlKind::List, "", 2, 0, 2, 9),
        DlgItem(kScrCtlAddTable, ECtlKind::Button, "Add table", 2, 2),
        DlgItem(kScrCtlAddGraph, ECtlKind::Button, "Add graph", 3, 2),
        DlgItem(kScrCtlAdd1DStat, ECtlKind::Button, "Add 1-D statistics", 4, 2),
        DlgItem(kScrCtlAddHistogram, ECtlKind::Button, "Add histogram", 5, 2),
        DlgItem(kScrCtlAdd2DStat, ECtlKind::Button, "Add 2-D statistics", 6, 2),
        DlgItem(kScrCtlEditItem, ECtlKind::Button, "Edit...", 7, 2),
        DlgItem(kScrCtlDeleteItem, ECtlKind::Button, "Delete", 8, 2),
        DlgItem(kScrCtlItemUp, ECtlKind::Button, "Move up", 9, 2),
        DlgItem(kScrCtlItemDown, ECtlKind::Button, "Move down", 10, 2),
        DlgItem(1, ECtlKind::DefButton, "OK", 11, 1),
        DlgItem(2, ECtlKind::Button, "Cancel", 11, 2),
    };
    RegisterDialogTemplate({static_cast<int>(kScrDataEditTemplate), 0, "", items});
}

CScrRptDataEdit::CScrRptDataEdit(uint32_t kind, QWidget* parent, CScrRptData& report,
                                 CScrRecTableList* tables)
    : CMessageFormDlg(parent, kScrDataEditTemplate),
      m_kind(kind),
      m_report(report),
      m_tables(tables),
      m_title(report.GetTitle().ToQString()) {
    RegisterScrReportTemplates();
}

// Creates the fields and hooks up their events. The list is filled with -1 here, which sets no
// selection; AttachFields makes the first one.
bool CScrRptDataEdit::OnInitDialog() {
    AddField(new CMMTextEditField(kScrCtlDataTitle, &m_title, 0));
    const struct {
        unsigned id;
        uint16_t kind;
    } adders[] = {{kScrCtlAddTable, CScrRptItem::kTable},
                  {kScrCtlAddGraph, CScrRptItem::kGraph},
                  {kScrCtlAdd1DStat, CScrRptItem::kStat1D},
                  {kScrCtlAddHistogram, CScrRptItem::kHistogram},
                  {kScrCtlAdd2DStat, CScrRptItem::kStat2D}};
    for (const auto& a : adders) {
        auto* button = new CMMButtonField(a.id);
        AddField(button);
        // Copied to a local so that the lambda holds the value itself: the handler runs on later
        // clicks, when the adders array of this call is gone.
        const uint16_t itemKind = a.kind;
        button->Subscribe(kEvClicked, this, [this, itemKind](zEvent*) {
            AddItem(itemKind);
            return 0;
        });
    }
    const struct {
        unsigned id;
        void (CScrRptDataEdit::*handler)();
    } actions[] = {{kScrCtlEditItem, &CScrRptDataEdit::EditSelected},
                   {kScrCtlDeleteItem, &CScrRptDataEdit::DeleteSelected},
                   {kScrCtlItemUp, &CScrRptDataEdit::MoveUp},
                   {kScrCtlItemDown, &CScrRptDataEdit::MoveDown}};
    for (const auto& a : actions) {
        auto* button = new CMMButtonField(a.id);
        AddField(button);
        // Captured by value for the same reason as the item kind above.
        const auto handler = a.handler;
        button->Subscribe(kEvClicked, this, [this, handler](zEvent*) {
            (this->*handler)();
            return 0;
        });
    }
    m_list = new CMMListBoxField(kScrCtlItemList);
    AddField(m_list);
    // A double click on the blank end line does nothing, because EditSelected checks the line
    // itself.
    m_list->Subscribe(kEvDblClick, this, [this](zEvent*) {
        EditSelected();
        return 0;
    });
    m_list->Subscribe(kEvSelChanged, this, [this](zEvent*) {
        UpdateButtons();
        return 0;
    });
    m_combo = new CMMComboBoxTypedField<int32_t>(kScrCtlDataTable, &m_comboLine);
    AddField(m_combo);
    m_combo->Subscribe(kEvSelChanged, this, &CScrRptDataEdit::OnTableChosen);
    FillList(-1);
    // The report's own table name comes first when the script has no such table.
    int line = 0;
    if (!m_tables || !m_tables->Find(m_report.GetTableName()))
        m_combo->AddItem(m_report.GetTableName().ToQString(), line++, false);
    if (m_tables)
        for (uint16_t n = 0; n < m_tables->GetCount(); ++n)
            m_combo->AddItem(m_tables->At(n)->GetName().ToQString(), line++, false);
    return CMessageFormDlg::OnInitDialog();
}

bool CScrRptDataEdit::AttachFields() {
    const bool ok = CMessageFormDlg::AttachFields();
    if (m_list) m_list->SetCurSel(0);
    UpdateButtons();
    if (m_combo) m_combo->SelectString(m_report.GetTableName().ToQString(), true);
    return ok;
}

// The title reaches the report only after the base class has accepted the fields; if it refuses,
// the report keeps its title.
bool CScrRptDataEdit::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_report.SetTitle(CStr::FromQString(m_title));
    return true;
}

int CScrRptDataEdit::Selection() const {
    return m_list ? m_list->GetCurSel() : -1;
}

bool CScrRptDataEdit::IsItemLine(int line) const {
    return line >= 0 && line < m_report.GetItemCount();
}

// Rebuilds the list with one line more than the report has items. A negative select leaves the
// selection unset, and so does a list whose control does not exist yet.
void CScrRptDataEdit::FillList(int select) {
    m_list->ResetContent();
    for (uint16_t n = 0; n < m_report.GetItemCount(); ++n)
        m_list->AddItem(m_report.GetItem(n)->GetName().ToQString(), n, false);
    m_list->AddItem(QString(), -1, false);
    if (select >= 0 && m_list->GetControl()) m_list->SetCurSel(select);
}

// Switches Edit and Delete only. The move buttons are not touched here, so MoveUp and MoveDown
// check their range themselves.
void CScrRptDataEdit::UpdateButtons() {
    const bool item = IsItemLine(Selection());
    EnableField(kScrCtlEditItem, item);
    EnableField(kScrCtlDeleteItem, item);
}

// Looked up again on each use, because OnTableChosen can change the name while the dialog is open.
// The result is null when there is no table list or no table of that name, and the item dialogs
// get that null.
const CScrRecTable* CScrRptDataEdit::RecTable() const {
    return m_tables ? m_tables->Find(m_report.GetTableName()) : nullptr;
}

void CScrRptDataEdit::AddItem(uint16_t itemKind) {
    const int s = Selection();
    if (s < 0 || s > m_report.GetItemCount()) return;
    std::unique_ptr<CScrRptItem> item = MakeDataEditItem(m_kind, itemKind);
    // The item is edited before it joins the report, so cancelling its dialog just destroys it and
    // leaves the report and the list as they were.
    if (!item || !item->Edit(GetWnd(), RecTable(), 0)) return;
    m_report.InsertItem(std::move(item), static_cast<uint16_t>(s));
    FillList(s + 1);
    UpdateButtons();
}

void CScrRptDataEdit::EditSelected() {
    const int s = Selection();
    if (!IsItemLine(s)) return;
    if (!m_report.GetItem(static_cast<uint16_t>(s))->Edit(GetWnd(), RecTable(), 0)) return;
    // The rebuild picks up a name changed in the item's dialog.
    FillList(s);
}

void CScrRptDataEdit::DeleteSelected() {
    const int s = Selection();
    if (!IsItemLine(s)) return;
    m_report.RemoveItem(static_cast<uint16_t>(s));
    FillList(s);
    UpdateButtons();
}

void CScrRptDataEdit::MoveUp() {
    const int s = Selection();
    if (s < 1 || s >= m_report.GetItemCount()) return;
    m_report.SwapItems(static_cast<uint16_t>(s), static_cast<uint16_t>(s - 1));
    FillList(s - 1);
}

void CScrRptDataEdit::MoveDown() {
    const int s = Selection();
    if (s < 0 || s + 1 >= m_report.GetItemCount()) return;
    m_report.SwapItems(static_cast<uint16_t>(s), static_cast<uint16_t>(s + 1));
    FillList(s + 1);
}

// Takes the name from the text of the chosen line, so the extra entry for a missing table works
// like the others. The report changes at once, not in OnApply; undoing it on Cancel depends on the
// snapshot.
int CScrRptDataEdit::OnTableChosen(zEvent*) {
    const int sel = m_combo->GetCurSel();
    if (sel >= 0) m_report.SetTableName(CStr::FromQString(m_combo->GetItemText(sel)));
    return 0;
}

// The snapshot must be taken before the dialog can touch the report, and restored before it is
// popped. Both outcomes reach the pop, so pushes and pops stay balanced; an early return added in
// between would break that.
bool CScrRptData::Edit(QWidget* parent, CScrRecTableList* tables) {
    PushSnapshot();
    CScrRptDataEdit dialog(m_kind, parent, *this, tables);
    const bool ok = dialog.RunModal();
    if (!ok) RestoreSnapshot();
    PopSnapshot();
    return ok;
}
