/*
 * Edits a summary variable in a modal dialog with one sub-editor for the channel statistic and one
 * for the line fit, of which the radio pair enables one at a time. The table name, the decimals
 * and the selections handed to the sub-editors belong to the variable itself and can change while
 * the dialog is open. Name, label, flags and the chosen channels and statistics are written only
 * in OnApply, once the name is accepted. Edit wraps all this in a snapshot, which is what undoes
 * the live changes on Cancel.
 */
#include "desktop/scripts/report/scr_summary_var_edit.h"

#include "desktop/core/log.h"
#include "desktop/scripts/report/scr_rpt_stat_dlgs.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/report/scr_summary_var.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

void RegisterScrSummaryVarTemplate() {
    static bool done = false;
    if (done) return;
    done = true;
    std::vector<SDlgItem> items;
    int row = 0;
    // Items are placed on the row the counter has reached. The four captioned rows take rows 0 to
    // 3, the show-value box row 4, the channel statistic rows 5 to 7, the line fit rows 8 to 12
    // and the buttons row 13.
    const auto add = [&items, &row](unsigned id, ECtlKind kind, const char* text, int col,
                                    int span) {
        items.push_back({static_cast<int>(id), kind, 0, text, row, col, span});
    };
    const struct {
        unsigned id;
        ECtlKind kind;
        const char* caption;
    } rows[] = {{kCtlScrVarTable, ECtlKind::Combo, "Recording table"},
                {kCtlScrVarName, ECtlKind::Edit, "Name"},
                {kCtlScrVarLabel, ECtlKind::Edit, "Label"},
                {kCtlScrVarDecimals, ECtlKind::Edit, "Decimal places"}};
    for (const auto& r : rows) {
        add(0, ECtlKind::Static, r.caption, 0, 1);
        add(r.id, r.kind, "", 1, 2);
        ++row;
    }
    add(kCtlScrVarShowValue, ECtlKind::Check, "Show the value in sub-reports", 0, 3);
    ++row;
    // Puts a caption in column col and its control in the next one, so a pair uses two columns. On
    // the x-limit row the check box has column 0, "From" columns 1 and 2, and "to" columns 3 and
    // 4.
    const auto pair = [&add](unsigned label, const char* caption, unsigned id, ECtlKind kind,
                             int col) {
        add(label, ECtlKind::Static, caption, col, 1);
        add(id, kind, "", col + 1, 1);
    };
    add(kCtlScrVarOneDimensional, ECtlKind::Radio, "Statistic of a channel", 0, 3);
    ++row;
    pair(2325, "Channel", kScrCtlSignal1D, ECtlKind::Combo, 0);
    pair(2326, "Unit", kScrCtlUnit1D, ECtlKind::Combo, 2);
    ++row;
    pair(1582, "Statistic", kScrCtlStatList1D, ECtlKind::Combo, 0);
    pair(2327, "Spread window (min)", kScrCtlWindow, ECtlKind::Edit, 2);
    ++row;
    add(kCtlScrVarTwoDimensional, ECtlKind::Radio, "Line fit", 0, 3);
    ++row;
    pair(2328, "X axis", kScrCtlXChoice, ECtlKind::Combo, 0);
    add(kScrCtlXUnit, ECtlKind::Combo, "", 2, 1);
    ++row;
    pair(2329, "Y axis", kScrCtlYChoice, ECtlKind::Combo, 0);
    add(kScrCtlYUnit, ECtlKind::Combo, "", 2, 1);
    ++row;
    add(kScrCtlXRangeUsed, ECtlKind::Check, "Limit x", 0, 1);
    pair(2330, "From", kScrCtlXMin, ECtlKind::Edit, 1);
    pair(2331, "to", kScrCtlXMax, ECtlKind::Edit, 3);
    ++row;
    pair(2332, "Value", kScrCtlStatList2D, ECtlKind::Combo, 0);
    ++row;
    add(IDOK, ECtlKind::DefButton, "OK", 0, 1);
    add(IDCANCEL, ECtlKind::Button, "Cancel", 1, 1);
    RegisterDialogTemplate({kScrSummaryVarTemplate, 0, "Variable", items});
}

CScrRptSummaryVarEdit::CScrRptSummaryVarEdit(QWidget* parent, uint32_t kind,
                                             CScrRptSummaryVar& variable, CScrRecTableList* tables)
    : CMessageFormDlg(parent, kScrSummaryVarTemplate),
      m_kind(kind),
      m_variable(variable),
      m_tables(tables),
      m_name(variable.GetName().ToQString()),
      m_label(variable.GetLabel().ToQString()),
      m_showValue(variable.m_showValue != 0 ? 1 : 0),
      m_statKind(variable.m_statKind == CScrRptSummaryVar::kTwoDimensional ? 1 : 0) {}

CScrRptSummaryVarEdit::~CScrRptSummaryVarEdit() {
    // The sub-editors refer to the variable's selections; they go before it can.
    DestroyParts();
}

// Looks the table up by the variable's current name on each call, so the answer follows
// OnTableChanged. It is null when there is no list or the list has no table of that name; callers
// must allow for that.
const CScrRecTable* CScrRptSummaryVarEdit::CurrentTable() const {
    return m_tables ? m_tables->Find(m_variable.m_tableName) : nullptr;
}

bool CScrRptSummaryVarEdit::OnInitDialog() {
    m_table = new CMMComboBoxField(kCtlScrVarTable);
    AddField(m_table);
    const bool missing = !CurrentTable();
    // A stored name that matches no table is still offered and selected, so opening the dialog and
    // pressing OK does not silently move the variable to another table.
    if (missing) m_table->AddItem(m_variable.m_tableName.ToQString(), kNoItemData, true);
    if (m_tables) {
        for (uint16_t n = 0; n < m_tables->GetCount(); ++n) {
            const CStr& name = m_tables->At(n)->GetName();
            const bool current = !missing && name.Text() == m_variable.m_tableName.Text();
            m_table->AddItem(name.ToQString(), kNoItemData, current);
        }
    }
    m_table->Subscribe(kEvSelChanged, this, &CScrRptSummaryVarEdit::OnTableChanged);
    AddField(new CMMTextEditField(kCtlScrVarName, &m_name, 0));
    AddField(new CMMCheckField(kCtlScrVarShowValue, &m_showValue));
    AddField(new CMMTextEditField(kCtlScrVarLabel, &m_label, 0));
    int16_t& decimals = m_variable.m_decimals;
    // The field edits the variable's own count, so a stored value outside 0 to 9 is brought into
    // range before it is bound: 12 opens as 9.
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    AddField(new CMMNumericEditField<int16_t>(kCtlScrVarDecimals, &decimals, 0, 0,
                                              FixedFormat(6, 0), 0, 9));
    auto* kind = new CMMRadioField(kCtlScrVarOneDimensional, kCtlScrVarTwoDimensional, &m_statKind);
    AddField(kind);
    kind->Subscribe(kEvClicked, this, &CScrRptSummaryVarEdit::OnKindChanged);
    const CScrRecTable* table = CurrentTable();
    // Both sub-editors are made whatever the stored kind, because EnableKind uses the two pointers
    // without a null check. They work on references to the variable's selections and may get a
    // null table.
    m_sub1D = new CNoviceRpt1DStatSubEditor(m_kind, this, table, m_variable.m_1d,
                                            m_variable.m_stat1D, true);
    m_sub2D = new CNoviceRpt2DStatSubEditor(m_kind, this, table, m_variable.m_2d,
                                            m_variable.m_stat2D, true);
    return CMessageFormDlg::OnInitDialog();
}

// The enabling is done after the base class has attached the fields, so that the initial state
// matches the stored kind.
bool CScrRptSummaryVarEdit::AttachFields() {
    const bool attached = CMessageFormDlg::AttachFields();
    EnableKind();
    return attached;
}

// Disables the group that is not chosen and enables the other, going by m_statKind: 1 is the line
// fit, anything else the channel statistic.
void CScrRptSummaryVarEdit::EnableKind() {
    if (m_statKind == 1) {
        m_sub1D->DisableAll();
        m_sub2D->EnableAll();
        // The x limits stay off while their box is clear.
        if (auto* range = dynamic_cast<CMMCheckField*>(m_sub2D->FindField(kScrCtlXRangeUsed)))
            range->ApplyRules();
    } else {
        m_sub2D->DisableAll();
        m_sub1D->EnableAll();
    }
}

// EnableKind reads m_statKind, so the radio field must have stored the new choice there by the
// time this event arrives.
int CScrRptSummaryVarEdit::OnKindChanged(zEvent*) {
    EnableKind();
    return 1;
}

int CScrRptSummaryVarEdit::OnTableChanged(zEvent*) {
    const int selected = m_table->GetCurSel();
    if (selected < 0) return 1;
    // The name goes into the variable at once because CurrentTable searches by it; both
    // sub-editors then get the table found, or null if the unmatched stored name was picked again.
    m_variable.m_tableName = CStr::FromQString(m_table->GetItemText(selected));
    const CScrRecTable* table = CurrentTable();
    m_sub1D->SetTable(table);
    m_sub2D->SetTable(table);
    return 1;
}

bool CScrRptSummaryVarEdit::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    if (m_name.isEmpty()) {
        CLogMessage().ShowWarningId(kMsgNoName, GetWnd());
        return false;
    }
    // Formulas refer to the variable by this name, so a blank inside it is refused. The label has
    // no such rule.
    if (m_name.contains(QLatin1Char(' '))) {
        CLogMessage().ShowWarningId(kMsgBlankInName, GetWnd());
        return false;
    }
    // A time axis counts as two positions ahead of the channels of the x list.
    const CScrRecTable* table = CurrentTable();
    // The sub-editors answer list positions, not channel numbers. A negative position means
    // nothing is chosen and leaves the stored channel or axis kind alone.
    const int c1 = m_sub1D->ChosenEntry();
    const int x = m_sub2D->ChosenX();
    const int y = m_sub2D->ChosenY();
    if (table) {
        const int count = table->GetChannelCount();
        const auto channelAt = [table](int position) {
            return table->Channels()[static_cast<size_t>(position)];
        };
        // A position is turned into a channel through the table's channel list, and one past its
        // end keeps the stored channel. X entry 5, for example, is the channel at position 3 of
        // that list.
        if (c1 >= 0 && c1 < count) m_variable.m_1d.signal = channelAt(c1);
        if (x >= 2 && x - 2 < count) m_variable.m_2d.xSignal = channelAt(x - 2);
        if (y >= 0 && y < count) m_variable.m_2d.ySignal = channelAt(y);
    } else {
        // With no table to translate through, the position itself is taken as the channel number:
        // x entry 5 stores channel 3.
        if (c1 >= 0) m_variable.m_1d.signal = static_cast<uint16_t>(c1);
        if (x >= 2) m_variable.m_2d.xSignal = static_cast<uint16_t>(x - 2);
        if (y >= 0) m_variable.m_2d.ySignal = static_cast<uint16_t>(y);
    }
    // Entries 0 and 1 are the two time axes and are stored as they are; any later entry becomes
    // kind 2, a channel.
    if (x >= 0) m_variable.m_2d.xKind = static_cast<uint16_t>(x < 2 ? x : 2);
    // Both statistics are stored whichever group is active, so the settings of the other kind are
    // kept for a later switch; m_statKind decides which one counts.
    m_variable.m_stat1D = m_sub1D->ChosenStatistic();
    m_variable.m_stat2D = m_sub2D->ChosenValue();
    m_variable.m_name = CStr::FromQString(m_name);
    // An empty label falls back to the name, so a variable accepted here has a label.
    m_variable.m_label = CStr::FromQString(m_label.isEmpty() ? m_name : m_label);
    m_variable.m_showValue = m_showValue != 0 ? 1 : 0;
    m_variable.m_statKind =
        m_statKind == 1 ? CScrRptSummaryVar::kTwoDimensional : CScrRptSummaryVar::kOneDimensional;
    return true;
}

bool CScrRptSummaryVar::Edit(QWidget* parent, CScrRecTableList* tables) {
    RegisterScrSummaryVarTemplate();
    // The snapshot comes before the dialog because the decimals, table name and selections are
    // changed in the variable itself, some of them as soon as the dialog opens.
    PushSnapshot();
    bool ok = false;
    {
        // The dialog uses the list passed in, not the variable's own m_tables, which may be null
        // for a variable read from a file. It is gone before a restore touches the members it
        // refers to.
        CScrRptSummaryVarEdit dialog(parent, m_kind, *this, tables);
        ok = dialog.RunModal();
    }
    if (!ok && HasSnapshot()) RestoreSnapshot();
    PopSnapshot();
    return ok;
}
