/*
 * Builds the forms on which a user sets a report's pressure range, flags sample points for that
 * report and, for BET, edits a list of pressures to interpolate at. The templates must be
 * registered before a dialog using their ids runs. The constructors attach sub-editors that work
 * directly on the caller's range, points and table, so those objects must outlive the dialog.
 * OnInitDialog then lets the base set up the window before it fills the point grid and sets what
 * is enabled.
 */
#include "desktop/reportdialogs/report_pressures_dialog.h"

#include <algorithm>
#include <cmath>

#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/report_list.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

// The resource text that IsHighPressureRange compares with the model id of the collected data.
enum ETexts : unsigned {
    kTxtEnteredModel = 8620,
};

// The option flag that by itself puts the collected data in the high range, whatever the model id.
constexpr int kOptHighRange = 7180;
// The pressure of the row an empty interpolation table shows.
constexpr double kRelativeLow = 1e-9;

// The absolute bounds of a report's pressure range.
const TFormatter<double>& FullPressureFormatter() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The range editor takes only the display format and the maximum from it and
    // passes its own lower bound of 0.
    static const TFormatter<double> f(0.0, 380000.0, 760.0, FixedFormat(6, 0), FixedFormat(6, 0),
                                      CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()));
    return f;
}

// Only the relative-pressure slot is filled. InsertPressureSorted compares rows through
// ValueAt(1), so the index chosen here has to name that same slot.
CPressureData NewInterpRow(double p) {
    CPressureData row;
    row.ValueAt(CPTable::PressureIndex(CPTable::kInterpRelative)) = p;
    return row;
}

// Both forms start with these controls, which lets CReportPressuresDialog find the same ids on
// either template. They take up rows 0 to 2, so the callers place their own controls from row 3
// on.
std::vector<SDlgItem> RangeItems() {
    return {DlgItem(kCtlRangeLowLabel, ECtlKind::Static, "Lowest pressure", 0, 0),
            DlgItem(kCtlRangeLow, ECtlKind::Edit, "", 0, 1),
            DlgItem(kCtlRangeHighLabel, ECtlKind::Static, "Highest pressure", 0, 2),
            DlgItem(kCtlRangeHigh, ECtlKind::Edit, "", 0, 3),
            DlgItem(kCtlPointGrid, ECtlKind::Grid, "", 1, 0, 4),
            DlgItem(kCtlClearAllPoints, ECtlKind::Button, "Clear all", 2, 0),
            DlgItem(kCtlSetAllPoints, ECtlKind::Button, "Set all", 2, 1)};
}

}  // namespace

void RegisterReportPressuresTemplates() {
    std::vector<SDlgItem> plain = RangeItems();
    plain.push_back(DlgItem(1, ECtlKind::DefButton, "OK", 3, 2));
    plain.push_back(DlgItem(2, ECtlKind::Button, "Cancel", 3, 3));
    RegisterDialogTemplate({kReportPressuresTemplate, 0, "Report pressures", plain});

    // The interpolation controls fill rows 3 to 5, so OK and Cancel move down to row 6, while on
    // the plain form they sit in row 3.
    std::vector<SDlgItem> bet = RangeItems();
    bet.push_back(
        DlgItem(kCtlUseInterpTable, ECtlKind::Check, "Interpolate at these pressures", 3, 0, 2));
    bet.push_back(DlgItem(kCtlInterpPresets, ECtlKind::Button, "Presets...", 3, 2));
    bet.push_back(DlgItem(kCtlInterpGrid, ECtlKind::Grid, "", 4, 0, 4));
    bet.push_back(DlgItem(kCtlInterpInsert, ECtlKind::Button, "Insert", 5, 0));
    bet.push_back(DlgItem(kCtlInterpDelete, ECtlKind::Button, "Delete", 5, 1));
    bet.push_back(DlgItem(kCtlInterpClear, ECtlKind::Button, "Clear", 5, 2));
    bet.push_back(DlgItem(kCtlInterpAppend, ECtlKind::Button, "Append", 5, 3));
    bet.push_back(DlgItem(1, ECtlKind::DefButton, "OK", 6, 2));
    bet.push_back(DlgItem(2, ECtlKind::Button, "Cancel", 6, 3));
    RegisterDialogTemplate({kReportPressuresBetTemplate, 0, "BET report pressures", bet});

    // A radio's offset from kCtlPresetFirst is its preset number and the index into kPresets in
    // InsertPresetPressures, so captions and values must be changed together. For example,
    // kCtlPresetFirst + 2 is captioned with the three pressures of kPresets[2].
    RegisterDialogTemplate(
        {kInterpPresetsTemplate,
         0,
         "Interpolation presets",
         {DlgItem(kCtlPresetFirst, ECtlKind::Radio, "None", 0, 0),
          DlgItem(kCtlPresetFirst + 1, ECtlKind::Radio, "0.3", 1, 0),
          DlgItem(kCtlPresetFirst + 2, ECtlKind::Radio, "0.08, 0.14, 0.2", 2, 0),
          DlgItem(kCtlPresetFirst + 3, ECtlKind::Radio, "0.06, 0.08, 0.12, 0.16, 0.2", 3, 0),
          DlgItem(kCtlPresetFirst + 4, ECtlKind::Radio, "0.01, 0.03, 0.06, 0.08, 0.1", 4, 0),
          DlgItem(1, ECtlKind::DefButton, "OK", 5, 0),
          DlgItem(2, ECtlKind::Button, "Cancel", 5, 1)}});
}

// ---- the range fields

CPressureRangeSubEditor::CPressureRangeSubEditor(CMMBaseView* view, CPressureRange& range,
                                                 unsigned lowId, unsigned lowLabel, unsigned highId,
                                                 unsigned highLabel)
    : CSubEditor(view), m_range(range) {
    // The flag is read once, here: a range that changes between relative and absolute later needs
    // a new sub-editor to get the right format, limit and units.
    const bool relative = !range.IsAbsolute();
    const TFormatter<double>& f = relative ? DPressureRel::Formatter() : FullPressureFormatter();
    // Both pointers are cast to the base class so that the two branches of the conditional have
    // one common type.
    const CUnitsType* units =
        relative ? static_cast<const CUnitsType*>(&GasRelativePressure_T::Instance())
                 : static_cast<const CUnitsType*>(&GasPressure_T::Instance());
    // The field is bound to the range's own low value by pointer, so the range must live as long
    // as the field does.
    m_low = new CMMNumericEditField<double>(lowId, range.LowPtr(), lowLabel, 0,
                                            f.GetDisplayFormat(), 0, f.GetMaximum(), units);
    m_high = new CMMNumericEditField<double>(highId, range.HighPtr(), highLabel, 0,
                                             f.GetDisplayFormat(), 0, f.GetMaximum(), units);
    AddField(m_low);
    AddField(m_high);
    // The pair rule links the two fields, so it can only be made once both exist.
    new CMMMinMaxSubEditor(view, m_low, m_high, 0.0);
}

// The editor keeps a reference to this range and pointers to its two values, so the range must
// outlive the editor returned.
CPressureRangeSubEditor* CPressureRange::CreateSubEditor(CMMBaseView* view, unsigned lowId,
                                                         unsigned lowLabel, unsigned highId,
                                                         unsigned highLabel) {
    return new CPressureRangeSubEditor(view, *this, lowId, lowLabel, highId, highLabel);
}

// ---- the points of one report

CReportPressuresSubEdit::CReportPressuresSubEdit(std::vector<CPressureData>& points,
                                                 CMMBaseView* view, uint16_t code, bool highRange,
                                                 const CReportListBase* reports)
    : CPTable(view, kCtlPointGrid, kPoints, points, highRange, reports), m_code(code) {
    auto* clear = new CMMButtonField(kCtlClearAllPoints);
    auto* set = new CMMButtonField(kCtlSetAllPoints);
    AddField(clear);
    AddField(set);
    clear->Subscribe(kEvClicked, this, &CReportPressuresSubEdit::OnClearAll);
    set->Subscribe(kEvClicked, this, &CReportPressuresSubEdit::OnSetAll);
}

// The column width is set after the base has filled the grid, so that nothing the base does while
// filling can override it.
void CReportPressuresSubEdit::Fill() {
    CPTable::Fill();
    ShowReportColumn(m_code, 5);
}

void CReportPressuresSubEdit::Reset() {
    CPTable::Reset();
}

// The column is found from the report's position in the list: with a first report column of 4 and
// an index of 2, column 7 gets the width. Nothing happens without report columns, a report list or
// a grid, or when the code is not in the list; the dialog passes a null list when the data set has
// no options.
void CReportPressuresSubEdit::ShowReportColumn(uint16_t code, int width) {
    if (!m_reportColumns || !m_reports || !Grid()) return;
    const int index = m_reports->IndexOfCode(code);
    if (index >= 0) SetColumnWidth(m_firstReportColumn + index + 1, width);
}

int CReportPressuresSubEdit::OnClearAll(zEvent*) {
    SetReportFlagForAll(m_code, false);
    return 0;
}

int CReportPressuresSubEdit::OnSetAll(zEvent*) {
    SetReportFlagForAll(m_code, true);
    return 0;
}

// ---- the interpolation table

CReportInterpTableSubEditor::CReportInterpTableSubEditor(CPressureTable& table, CMMBaseView* view,
                                                         int kind)
    : CPTable(view, kCtlInterpGrid, kind, table.Items(), false) {
    // The four row buttons are handed to the base table, while the presets button belongs to this
    // class and is subscribed here.
    SetRowButtons(new CMMButtonField(kCtlInterpInsert), new CMMButtonField(kCtlInterpDelete),
                  new CMMButtonField(kCtlInterpClear), new CMMButtonField(kCtlInterpAppend));
    m_presets = new CMMButtonField(kCtlInterpPresets);
    AddField(m_presets);
    m_presets->Subscribe(kEvClicked, this, &CReportInterpTableSubEditor::OnPresets);
}

void CReportInterpTableSubEditor::Enable(bool on) {
    SetReadOnly(!on);
    // The presets button was added with AddField too, so it is left out of this loop and handled
    // below, where the table's kind also counts.
    for (CMMField* f : m_fields)
        if (f != m_presets) f->Enable(on);
    for (CMMButtonField* b : {m_insert, m_delete, m_clear, m_append})
        if (b) b->Enable(on);
    // The presets are relative pressures and have no meaning in a table of absolute ones, so there
    // the button is hidden, not just disabled.
    if (m_kind == kInterpRelative) {
        m_presets->Show(true);
        m_presets->Enable(on);
    } else {
        m_presets->Show(false);
    }
}

// Walks up to the first drop and returns the row before it: 0.05, 0.1, 0.2, 0.15 gives 2. Equal
// neighbours still count as rising, and a table that never drops gives its last index. An empty
// table gives 0, the same as a single row.
int CReportInterpTableSubEditor::GetRisingEnd(const std::vector<CPressureData>& rows) {
    const int count = static_cast<int>(rows.size());
    if (count < 2) return count - 1 < 0 ? 0 : count - 1;
    for (int i = 0; i + 1 < count; ++i)
        if (rows[static_cast<size_t>(i)].ValueAt(1) > rows[static_cast<size_t>(i) + 1].ValueAt(1))
            return i;
    return count - 1;
}

void CReportInterpTableSubEditor::InsertPresetPressures(std::vector<CPressureData>& rows,
                                                        int preset, int n) {
    // Indexed by preset number; entry 0 is empty and stands for the choice that inserts nothing.
    static const std::vector<double> kPresets[] = {
        {}, {0.3}, {0.08, 0.14, 0.2}, {0.06, 0.08, 0.12, 0.16, 0.2}, {0.01, 0.03, 0.06, 0.08, 0.1}};
    if (preset <= 0 || preset > 4) return;
    // The comparison is exact, so a lone row is dropped only if it holds precisely the placeholder
    // value. With n at 0 the decrement leaves -1, which the first insertion into the now empty
    // table sets back to 0.
    if (rows.size() == 1 && rows[0].ValueAt(1) == kRelativeLow) {
        rows.clear();
        --n;
    }
    // n is passed by reference, so each insertion hands the moved end of the rising part to the
    // next. Preset 2 on a table of just 0.1 gives 0.08, 0.1, 0.14, 0.2, with n going from 0 to 3.
    for (double p : kPresets[preset]) InsertPressureSorted(rows, p, n);
}

// Keeps rows 0 to n in rising order and leaves the order of the rows after n alone. A pressure
// within 1e-9 of a row it meets is dropped as a duplicate, and n then stays as it was.
void CReportInterpTableSubEditor::InsertPressureSorted(std::vector<CPressureData>& rows, double p,
                                                       int& n) {
    const CPressureData row = NewInterpRow(p);
    if (rows.empty()) {
        rows.push_back(row);
        n = 0;
        return;
    }
    if (rows.size() == 1) {
        if (std::fabs(p - rows[0].ValueAt(1)) < kRelativeLow) return;
        rows.insert(p > rows[0].ValueAt(1) ? rows.end() : rows.begin(), row);
        ++n;
        return;
    }
    // Limits the search to the rising part and also to the table's real size, should n point past
    // the end.
    const int last = std::min(n, static_cast<int>(rows.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        const double v = rows[static_cast<size_t>(i)].ValueAt(1);
        if (std::fabs(p - v) < kRelativeLow) return;
        // The rows up to n rise, so the first larger one marks the place for p.
        if (v > p) {
            rows.insert(rows.begin() + i, row);
            ++n;
            return;
        }
    }
    // With two or more rows, an n of 0 means the table falls from its first row, and p is above
    // that row. Going in front keeps the fall intact and n at 0: 0.3, 0.2 with p 0.35 becomes
    // 0.35, 0.3, 0.2.
    if (n == 0) {
        rows.insert(rows.begin(), row);
        return;
    }
    // p is above the whole rising part, so it becomes the new peak just before the falling rows:
    // 0.1, 0.2, 0.15 with n 1 and p 0.3 becomes 0.1, 0.2, 0.3, 0.15, and n becomes 2.
    rows.insert(rows.begin() + std::min(n + 1, static_cast<int>(rows.size())), row);
    ++n;
}

// The radio field edits a local copy, which is returned only when the dialog is confirmed; -1
// keeps Cancel apart from choice 0.
int CReportInterpTableSubEditor::RunPresetsDialog(int initial) {
    int16_t value = static_cast<int16_t>(initial);
    CMessageFormDlg dlg(m_view ? m_view->GetWnd() : nullptr, kInterpPresetsTemplate);
    dlg.AddField(new CMMRadioField(kCtlPresetFirst, kCtlPresetLast, &value));
    return dlg.RunModal() ? value : -1;
}

int CReportInterpTableSubEditor::OnPresets(zEvent*) {
    const int choice = choosePreset ? choosePreset(3) : RunPresetsDialog(3);
    if (choice > 0) {
        // The rising end is worked out afresh on each press, because the rows may have been edited
        // since the last one.
        InsertPresetPressures(m_rows, choice, GetRisingEnd(m_rows));
        // The rows were changed behind the grid's back, so the field has to be marked modified by
        // hand.
        m_field->SetModified(true);
    }
    Reset();
    UpdateRowButtons(true);
    return 0;
}

// ---- the dialogs

bool IsHighPressureRange(const GAD* dataSet) {
    // A missing data set, sample or collected data is not an error; each simply gives false.
    CGasAdsSample* sample = dataSet ? dataSet->GetSample() : nullptr;
    CGasAdsCollectedData* cd = sample ? sample->GetCollectedData() : nullptr;
    if (!cd) return false;
    return cd->GetOptionFlags().IsEnabled(kOptHighRange) ||
           cd->m_modelId.Compare(CStr::CStrFromResource(kTxtEnteredModel)) == 0;
}

CReportPressuresDialog::CReportPressuresDialog(QWidget* parent, unsigned templateId, GAD* dataSet,
                                               uint16_t code, const CStr& title,
                                               CPressureRange& range)
    : CMessageFormDlg(parent, templateId, false, title.ToQString()),
      m_range(range),
      m_dataSet(dataSet),
      m_code(code),
      m_title(title) {
    m_rangeEditor = range.CreateSubEditor(this, kCtlRangeLow, kCtlRangeLowLabel, kCtlRangeHigh,
                                          kCtlRangeHighLabel);
    if (dataSet) {
        const CReportOptionsBase* options = dataSet->GetReportOptions();
        // The grid edits the data set's own points in place. Without report options it gets a null
        // report list, which ShowReportColumn accepts.
        m_points = new CReportPressuresSubEdit(
            dataSet->m_points, this, code, IsHighPressureRange(dataSet),
            options ? &static_cast<const CReportListBase&>(options->GetReportList()) : nullptr);
        // A sample measured without a saturation pressure has no relative pressures to show.
        if (CGasAdsSample* sample = dataSet->GetSample())
            if (CGasAdsCollectedData* collected = sample->GetCollectedData())
                m_points->SetAbsoluteOnly(collected->GetPressureTable().Table().IsAbsoluteOnly());
    }
}

bool CReportPressuresDialog::OnInitDialog() {
    // The base goes first, because the grid and the controls looked up below need the window.
    const bool ok = CMessageFormDlg::OnInitDialog();
    if (m_points) {
        m_points->Reset();
    } else {
        // With no data set there is no point sub-editor to look after these three controls, so
        // their widgets are disabled directly.
        for (int id : {kCtlClearAllPoints, kCtlSetAllPoints, kCtlPointGrid})
            if (QWidget* w = FindControl(GetWnd(), id)) w->setEnabled(false);
    }
    return ok;
}

CReportPressuresDialogBET::CReportPressuresDialogBET(QWidget* parent, unsigned templateId,
                                                     GAD* dataSet, uint16_t code, const CStr& title,
                                                     CPressureRange& range, CPressureTable& table,
                                                     int16_t* useTable)
    : CReportPressuresDialog(parent, templateId, dataSet, code, title, range),
      m_table(table),
      m_useTable(useTable) {
    auto* check = new CMMCheckField(kCtlUseInterpTable, useTable);
    AddField(check);
    check->Subscribe(kEvClicked, this, &CReportPressuresDialogBET::OnUseTableChanged);
    // The table kind follows the range's flag, so the interpolation grid and the range fields show
    // the same sort of pressure.
    m_interp = new CReportInterpTableSubEditor(
        table, this, range.IsAbsolute() ? CPTable::kInterpAbsolute : CPTable::kInterpRelative);
}

bool CReportPressuresDialogBET::OnInitDialog() {
    const bool ok = CReportPressuresDialog::OnInitDialog();
    // A null switch pointer counts as off.
    m_interp->Enable(m_useTable && *m_useTable != 0);
    return ok;
}

// Reads the switch through the pointer, so it relies on the check field having stored the click
// before the event arrives.
int CReportPressuresDialogBET::OnUseTableChanged(zEvent*) {
    m_interp->Enable(m_useTable && *m_useTable != 0);
    return 0;
}
