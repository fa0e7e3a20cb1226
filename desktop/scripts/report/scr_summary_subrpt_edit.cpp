/*
 * Edits a summary sub-report in a modal dialog and puts the old state back when the dialog is not
 * confirmed. Edit registers the dialog template, takes a snapshot of the sub-report and runs the
 * dialog. Texts, check boxes and limit labels are edited in copies that OnApply writes back, while
 * the decimals and the limit values are bound straight to the sub-report. Cancel therefore depends
 * on the snapshot, not on the copies.
 */
#include "desktop/scripts/report/scr_summary_subrpt_edit.h"

#include "desktop/core/log.h"
#include "desktop/scripts/report/scr_rpt_item_dlgs.h"
#include "desktop/scripts/report/scr_summary_subrpt.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace {

struct SSubRptLimitControls {
    unsigned check;
    unsigned value;
    unsigned label;
    const char* caption;
};

// The position in this table is the sub-report's limit index k, so both lower limits come first
// and then both upper ones, not set by set. Reordering the rows would bind a check box to another
// limit's value.
constexpr SSubRptLimitControls kSubRptLimitControls[4] = {
    {kCtlScrSubRptLimit0Check, kCtlScrSubRptLimit0Value, kCtlScrSubRptLimit0Label,
     "Limit set 1, lower"},
    {kCtlScrSubRptLimit1Check, kCtlScrSubRptLimit1Value, kCtlScrSubRptLimit1Label,
     "Limit set 2, lower"},
    {kCtlScrSubRptLimit2Check, kCtlScrSubRptLimit2Value, kCtlScrSubRptLimit2Label,
     "Limit set 1, upper"},
    {kCtlScrSubRptLimit3Check, kCtlScrSubRptLimit3Value, kCtlScrSubRptLimit3Label,
     "Limit set 2, upper"},
};

}  // namespace

void RegisterScrSummarySubRptTemplate() {
    static bool done = false;
    if (done) return;
    done = true;
    std::vector<SDlgItem> items;
    int row = 0;
    // The row counter is captured by reference, so an item lands on whatever row the counter has
    // reached. Title takes row 0, the show-if button row 1, the other texts rows 2 to 5, the
    // limits rows 6 to 9 and the two closing buttons row 10.
    const auto add = [&items, &row](int id, ECtlKind kind, const char* text, int col, int span) {
        items.push_back({id, kind, 0, text, row, col, span});
    };
    const struct {
        unsigned id;
        const char* caption;
    } texts[] = {{kCtlScrSubRptTitle, "Title"},
                 {kCtlScrSubRptResultLabel, "Result label"},
                 {kCtlScrSubRptFormula, "Formula"},
                 {kCtlScrSubRptUnits, "Units"},
                 {kCtlScrSubRptDecimals, "Decimal places"}};
    for (const auto& t : texts) {
        add(0, ECtlKind::Static, t.caption, 0, 1);
        add(static_cast<int>(t.id), ECtlKind::Edit, "", 1, 2);
        ++row;
        if (t.id == kCtlScrSubRptTitle) {
            add(kScrCtlShowIf, ECtlKind::Button, "Show if...", 0, 1);
            ++row;
        }
    }
    for (const auto& limit : kSubRptLimitControls) {
        add(static_cast<int>(limit.check), ECtlKind::Check, limit.caption, 0, 1);
        add(static_cast<int>(limit.value), ECtlKind::Edit, "", 1, 1);
        add(static_cast<int>(limit.label), ECtlKind::Edit, "", 2, 1);
        ++row;
    }
    add(IDOK, ECtlKind::DefButton, "OK", 0, 1);
    add(IDCANCEL, ECtlKind::Button, "Cancel", 1, 1);
    RegisterDialogTemplate({kScrSummarySubRptTemplate, 0, "Sub-report", items});
}

CScrSummarySubRptEdit::CScrSummarySubRptEdit(uint32_t kind, QWidget* parent,
                                             CScrSummarySubRpt& subReport, CScrRecTableList* tables)
    : CMessageFormDlg(parent, kScrSummarySubRptTemplate),
      m_kind(kind),
      m_subReport(subReport),
      m_tables(tables),
      m_title(subReport.GetTitle().ToQString()),
      m_resultLabel(subReport.m_resultLabel.ToQString()),
      m_formula(subReport.m_formula.ToQString()),
      m_units(subReport.m_units.ToQString()) {
    for (size_t k = 0; k < 4; ++k) {
        // A stored flag counts as set when it is not zero; the copy for the check box is reduced
        // to 0 or 1.
        m_limitUsed[k] = subReport.m_limitUsed[k] != 0 ? 1 : 0;
        m_limitLabel[k] = subReport.m_limitLabel[k].ToQString();
    }
}

bool CScrSummarySubRptEdit::OnInitDialog() {
    AddField(new CMMTextEditField(kCtlScrSubRptTitle, &m_title, 0));
    AddField(new CScrShowIfButton(m_subReport, *this));
    AddField(new CMMTextEditField(kCtlScrSubRptResultLabel, &m_resultLabel, 0));
    AddField(new CMMTextEditField(kCtlScrSubRptFormula, &m_formula, 0));
    AddField(new CMMTextEditField(kCtlScrSubRptUnits, &m_units, 0));
    // A stored count outside the field's range opens at the nearest limit; Cancel restores it.
    int16_t& decimals = m_subReport.m_decimals;
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    AddField(new CMMNumericEditField<int16_t>(kCtlScrSubRptDecimals, &decimals, 0, 0,
                                              FixedFormat(6, 0), 0, 9));
    for (size_t k = 0; k < 4; ++k) {
        const SSubRptLimitControls& ids = kSubRptLimitControls[k];
        auto* check = new CMMCheckField(ids.check, &m_limitUsed[k]);
        auto* label = new CMMTextEditField(ids.label, &m_limitLabel[k], 0);
        double& limit = m_subReport.m_limit[k];
        // The negated test also catches NaN, for which no comparison holds, so a NaN opens at
        // -999999.9999; a plain "less than" would let it through. A stored 2000000 opens at
        // 999999.9999.
        if (!(limit >= -kLimitRange)) limit = -kLimitRange;
        if (limit > kLimitRange) limit = kLimitRange;
        auto* value = new CMMNumericEditField<double>(ids.value, &limit, 0, 0, FixedFormat(10, 4),
                                                      -kLimitRange, kLimitRange);
        AddField(check);
        AddField(label);
        AddField(value);
        check->EnableWhenChecked(label);
        check->EnableWhenChecked(value);
    }
    return CMessageFormDlg::OnInitDialog();
}

bool CScrSummarySubRptEdit::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    if (m_title.isEmpty()) {
        CLogMessage().ShowWarningId(kMsgNoTitle, GetWnd());
        return false;
    }
    if (m_resultLabel.isEmpty()) {
        CLogMessage().ShowWarningId(kMsgNoResultLabel, GetWnd());
        return false;
    }
    // The texts go into the sub-report before the formula is checked, because CheckFormula works
    // on the sub-report itself. A refused formula stays stored there while the dialog is open, and
    // Cancel removes it through the snapshot taken in Edit.
    m_subReport.SetTitle(CStr::FromQString(m_title));
    m_subReport.m_resultLabel = CStr::FromQString(m_resultLabel);
    m_subReport.m_formula = CStr::FromQString(m_formula);
    m_subReport.m_units = CStr::FromQString(m_units);
    for (size_t k = 0; k < 4; ++k) {
        m_subReport.m_limitUsed[k] = m_limitUsed[k] != 0 ? 1 : 0;
        m_subReport.m_limitLabel[k] = CStr::FromQString(m_limitLabel[k]);
    }
    // There is no run to evaluate at this point, so the context gets the variables and the table
    // list but a null pointer for the collected data.
    CSymExpressionContextScrFormula context(m_kind, m_subReport.GetVariables(), m_tables, nullptr);
    CStr problems;
    m_subReport.CheckFormula(context, problems);
    if (problems.IsEmpty()) return true;
    CStr text = CStr::CStrFromResource(kMsgFormulaErrors);
    text += problems;
    CLogMessage().ShowWarning(text, GetWnd());
    return false;
}

bool CScrSummarySubRpt::Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) {
    (void)table;
    (void)unused;
    RegisterScrSummarySubRptTemplate();
    // The snapshot has to come before the dialog, because OnInitDialog already clamps the decimals
    // and limits in the sub-report itself.
    PushSnapshot();
    bool ok = false;
    {
        // The inner scope ends the dialog before a restore, since its fields hold pointers to
        // members of this sub-report.
        CScrSummarySubRptEdit dialog(m_kind, parent, *this, m_tables);
        ok = dialog.RunModal();
    }
    if (!ok && HasSnapshot()) RestoreSnapshot();
    // Runs after OK and Cancel alike, so that pushes and pops stay balanced.
    PopSnapshot();
    return ok;
}
