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

enum ETexts : unsigned {
    kTxtReportColumn = 6308,
    kTxtReportColumnPrompt = 5068,
    kTxtRelativeColumn = 6351,
    kTxtAbsoluteColumn = 6352,
    kTxtQuantityColumn = 6353,
    kTxtRelativePrompt = 6304,
    kTxtAbsolutePrompt = 6306,
    kTxtEnteredModel = 8620,
};

constexpr int kOptHighRange = 7180;
constexpr double kRelativeLow = 1e-9;
constexpr double kAbsoluteLow = 1e-6;
// A pressure is taken as at the lower limit when within single precision of it.
constexpr double kLimitSlack = 1.0 / (1 << 23);

QString QResText(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

// Absolute pressures up to 7,500 mmHg, for analyzers with a high-pressure transducer.
const TFormatter<double>& HighPressureFormatter() {
    static const TFormatter<double> f(0.0, 7500.0, 760.0, FixedFormat(11, 6), FixedFormat(0, 6),
                                      CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()));
    return f;
}

// The absolute bounds of a report's pressure range.
const TFormatter<double>& FullPressureFormatter() {
    static const TFormatter<double> f(0.0, 380000.0, 760.0, FixedFormat(6, 0), FixedFormat(6, 0),
                                      CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()));
    return f;
}

// The formatter of the pressure column of a kind: relative pressures in kind 5.
const TFormatter<double>& ColumnFormatter(int kind, bool highRange) {
    return kind == CPTable::kInterpRelative ? DPressureRel::Formatter()
                                            : CPTable::PressureFormatter(kind, highRange);
}

double PressureFloor(int kind) {
    return kind == CPTable::kInterpRelative ? kRelativeLow
                                            : ColumnFormatter(kind, false).GetMinimum();
}
double PressureCeiling(int kind) {
    return ColumnFormatter(kind, false).GetMaximum();
}

double RoundPressure(double v, int kind) {
    return ColumnFormatter(kind, false).RoundToDisplayPrecision(v);
}

double PressureOf(const CPressureData& row, int kind) {
    return row.ValueAt(CPTable::PressureIndex(kind));
}

CPressureData NewRow(double p, int kind) {
    CPressureData row;
    row.ValueAt(CPTable::PressureIndex(kind)) = p;
    if (kind == CPTable::kInterpAbsolute) row.ValueAt(0) = p;
    return row;
}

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
    const bool relative = !range.IsAbsolute();
    const TFormatter<double>& f = relative ? DPressureRel::Formatter() : FullPressureFormatter();
    const CUnitsType* units =
        relative ? static_cast<const CUnitsType*>(&GasRelativePressure_T::Instance())
                 : static_cast<const CUnitsType*>(&GasPressure_T::Instance());
    m_low = new CMMNumericEditField<double>(lowId, range.LowPtr(), lowLabel, 0,
                                            f.GetDisplayFormat(), 0, f.GetMaximum(), units);
    m_high = new CMMNumericEditField<double>(highId, range.HighPtr(), highLabel, 0,
                                             f.GetDisplayFormat(), 0, f.GetMaximum(), units);
    AddField(m_low);
    AddField(m_high);
    new CMMMinMaxSubEditor(view, m_low, m_high, 0.0);
}

CPressureRangeSubEditor* CPressureRange::CreateSubEditor(CMMBaseView* view, unsigned lowId,
                                                         unsigned lowLabel, unsigned highId,
                                                         unsigned highLabel) {
    return new CPressureRangeSubEditor(view, *this, lowId, lowLabel, highId, highLabel);
}

// ---- the grid

CPTable::CPTable(CMMBaseView* view, unsigned gridId, int kind, std::vector<CPressureData>& rows,
                 bool highRange, const CReportListBase* reports)
    : CMMGridSubEditor(view, gridId),
      m_kind(kind),
      m_rows(rows),
      m_reports(reports),
      m_highRange(highRange) {
    SetRowLimits(0, kMaxRows);
}

CPTable::~CPTable() {
    if (CGridCtrl* g = Grid()) g->onCheckChanged = nullptr;
}

const TFormatter<double>& CPTable::PressureFormatter(int, bool highRange) {
    return highRange ? HighPressureFormatter() : DPressureAbs::Formatter();
}

void CPTable::Reset() {
    if (!Grid()) return;
    InitGrid();
    Fill();
}

void CPTable::Fill() {
    if (!Grid()) return;
    m_reportColumns = false;
    m_firstReportColumn = 0;
    TruncateColumns(0);
    // AddColumn answers the data index; the column's formatter belongs to its grid column, one
    // to the right of the row numbers.
    auto column = [this](const QString& title, const QString& prompt, const TFormatter<double>& f) {
        const int col = AddColumn(title, 12) + 1;
        m_field->SetColumnInfo(col, std::make_unique<CMMColumnInfo<double>>(col, title, prompt, f));
    };
    if (m_kind == kPoints) {
        m_reportColumns = true;
        column(QResText(kTxtAbsoluteColumn), {}, PressureFormatter(m_kind, m_highRange));
        if (!m_absoluteOnly) column(QResText(kTxtRelativeColumn), {}, DPressureRel::Formatter());
        column(QResText(kTxtQuantityColumn), {}, DVolumeAds::Formatter());
    } else if (m_kind == kInterpAbsolute) {
        column(QResText(kTxtAbsoluteColumn), QResText(kTxtAbsolutePrompt),
               PressureFormatter(m_kind, m_highRange));
    } else {
        column(QResText(kTxtRelativeColumn), QResText(kTxtRelativePrompt),
               DPressureRel::Formatter());
    }
    Grid()->onCheckChanged = [this](int row, int col) {
        CommitCheckCell(row - 1, col - 1,
                        IsCellChecked(row, col) ? QStringLiteral("1") : QStringLiteral("0"));
    };
    LoadRows();
    if (m_kind == kPoints)
        for (int c = 1; c <= (m_absoluteOnly ? 2 : 3); ++c) SetColumnReadOnly(c);
}

void CPTable::AddReportColumns() {
    if (!m_reports) return;
    m_firstReportColumn = DataColumnCount();
    QString title = QResText(kTxtReportColumn);
    title.replace(QLatin1Char(' '), QLatin1Char('\n'));
    for (int i = 0; i < m_reports->GetCount(); ++i) {
        const int col = AddColumn(title, 7, QResText(kTxtReportColumnPrompt));
        SetColumnWidth(col + 1, 0);
    }
}

void CPTable::LoadRows() {
    DeleteAllRows();
    if (m_kind == kPoints)
        AddReportColumns();
    else if (m_rows.empty())
        m_rows.push_back(NewRow(m_kind == kInterpAbsolute ? kAbsoluteLow : kRelativeLow, m_kind));
    SetDataRowCount(static_cast<int>(m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) ShowRow(r);
    ValidateAll();
}

void CPTable::ShowRow(int row) {
    const CPressureData& data = m_rows[static_cast<size_t>(row)];
    auto show = [&](int col, double value) {
        auto cell = std::make_unique<CMMNumericGridCell<double>>();
        cell->SetFormatter(m_field->GetColumnFormatter(col + 1));
        cell->value = value;
        cell->RefreshText();
        m_field->ReplaceCell(row + 1, col + 1, std::move(cell));
    };
    if (m_kind == kPoints) {
        // The points are only shown: their cells are texts that nothing validates.
        auto text = [&](int col, double value) {
            const auto* f =
                static_cast<const TFormatter<double>*>(m_field->GetColumnFormatter(col + 1));
            CreateTextCell(row + 1, col + 1,
                           f ? f->FormatDisplayText(value).ToQString().trimmed() : QString(), 0);
        };
        text(0, data.ValueAt(3));
        if (!m_absoluteOnly) text(1, data.ValueAt(1));
        text(m_absoluteOnly ? 1 : 2, data.ValueAt(4));
        if (m_reportColumns && m_reports)
            for (int i = 0; i < m_reports->GetCount(); ++i)
                SetCheckCell(row + 1, m_firstReportColumn + i + 1,
                             data.HasFlag(static_cast<uint16_t>(i)));
    } else {
        show(0, m_kind == kInterpRelative ? data.ValueAt(1) : data.ValueAt(3));
    }
    SetRowNumber(row);
}

bool CPTable::IsPressureAccepted(const std::vector<CPressureData>& rows, int row, double v,
                                 int kind) {
    const double limit = kind == kInterpAbsolute ? kAbsoluteLow : kRelativeLow;
    if (limit > v + kLimitSlack) return false;
    const int count = static_cast<int>(rows.size());
    if (row < 0 || row >= count) return true;
    if (row == 0 && !(rows[0].m_startPressure < v)) return false;
    auto p = [&](int i) { return PressureOf(rows[static_cast<size_t>(i)], kind); };
    const int n = count - 1;
    if (row > 0 && row < n && p(row - 1) > v && p(row + 1) > v) return false;
    if (row >= 2 && p(row - 2) > p(row - 1) && v > p(row - 1)) return false;
    if (row < n - 1 && v > p(row + 1) && p(row + 2) > p(row + 1)) return false;
    return true;
}

bool CPTable::ValidateCellText(int row, int col, const QString& text) {
    if (m_kind == kPoints || col != 0) return true;
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return true;
    double v = 0;
    if (!ColumnFormatter(m_kind, m_highRange).ParseText(CStr::FromQString(text), nullptr, v))
        return false;
    if (!IsPressureAccepted(m_rows, row, v, m_kind)) return false;
    // Two neighbours that show the same pressure would be one point twice.
    for (int other : {row - 1, row + 1})
        if (other >= 0 && other < static_cast<int>(m_rows.size()) &&
            GetCellText(other, col).trimmed() == text.trimmed())
            return false;
    return true;
}

void CPTable::CommitCell(int row, int col, const QString& text) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    CPressureData& data = m_rows[static_cast<size_t>(row)];
    if (m_kind != kPoints && col == 0) {
        const TFormatter<double>& f = ColumnFormatter(m_kind, m_highRange);
        double v = f.GetDefault();
        if (!f.ParseText(CStr::FromQString(text), nullptr, v)) v = f.GetDefault();
        data.ValueAt(PressureIndex(m_kind)) = v;
        if (m_kind == kInterpAbsolute) data.ValueAt(0) = v;
    }
    m_field->SetModified(true);
    CommitCheckCell(row, col, text);
}

void CPTable::CommitCheckCell(int row, int col, const QString& text) {
    if (!m_reportColumns || col < m_firstReportColumn) return;
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    m_rows[static_cast<size_t>(row)].SetFlag(static_cast<uint16_t>(col - m_firstReportColumn),
                                             text == QLatin1String("1"));
    m_field->SetModified(true);
}

double CPTable::InsertedPressure(const std::vector<CPressureData>& rows, int row, int kind) {
    const int count = static_cast<int>(rows.size());
    if (count == 0) return PressureCeiling(kind);
    if (count == 1) return RoundPressure(PressureOf(rows[0], kind) / 2, kind);
    if (row >= count) return AppendedPressure(rows, kind);
    auto p = [&](int i) { return PressureOf(rows[static_cast<size_t>(i)], kind); };
    double v;
    if (row > 0) {
        v = (p(row - 1) + p(row)) / 2;
    } else {
        const double e = 2 * p(0) - p(1);
        v = e < PressureFloor(kind) ? p(0) / 2 : e > PressureCeiling(kind) ? p(1) : e;
    }
    return RoundPressure(v, kind);
}

double CPTable::AppendedPressure(const std::vector<CPressureData>& rows, int kind) {
    const TFormatter<double>& f = ColumnFormatter(kind, false);
    // The limits are compared with displayed values as they stand.
    const double lower = PressureFloor(kind), upper = PressureCeiling(kind);
    if (rows.empty()) return upper;
    auto shown = [&](double base) { return f.RoundedDisplayValue(base); };
    const double a = shown(PressureOf(rows.back(), kind));
    const double b = rows.size() > 1 ? shown(PressureOf(rows[rows.size() - 2], kind)) : 0.0;
    const double e = f.RoundedDisplayValue(f.FromDisplayUnits(2 * a - b));
    double v;
    if (e <= lower)
        v = std::max(lower, a / 2);
    else if (e > upper)
        v = rows.size() > 1 ? b : a / 2;
    else
        v = e;
    return f.FromDisplayUnits(v);
}

bool CPTable::InsertRow(int row) {
    if (m_kind == kPoints || static_cast<int>(m_rows.size()) >= kMaxRows) return false;
    row = std::clamp(row, 0, static_cast<int>(m_rows.size()));
    const double p = InsertedPressure(m_rows, row, m_kind);
    m_rows.insert(m_rows.begin() + row, NewRow(p, m_kind));
    m_field->SetModified(true);
    LoadRows();
    return true;
}

bool CPTable::AppendRow() {
    if (m_kind == kPoints || static_cast<int>(m_rows.size()) >= kMaxRows) return false;
    m_rows.push_back(NewRow(AppendedPressure(m_rows, m_kind), m_kind));
    m_field->SetModified(true);
    LoadRows();
    return true;
}

bool CPTable::DeleteRow(int row) {
    if (m_kind == kPoints || m_rows.size() < 2) return false;
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
    m_rows.erase(m_rows.begin() + row);
    m_field->SetModified(true);
    LoadRows();
    return true;
}

void CPTable::Clear() {
    if (m_kind == kPoints) return;
    m_rows.clear();
    m_field->SetModified(true);
    Reset();
}

void CPTable::SetReportFlagForAll(uint16_t code, bool on) {
    if (m_kind != kPoints || !m_reports) return;
    const int bit = m_reports->IndexOfCode(code);
    if (bit < 0) return;
    for (CPressureData& row : m_rows) row.SetFlag(static_cast<uint16_t>(bit), on);
    m_field->SetModified(true);
    Reset();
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

void CReportPressuresSubEdit::Fill() {
    CPTable::Fill();
    ShowReportColumn(m_code, 5);
}

void CReportPressuresSubEdit::Reset() {
    CPTable::Reset();
}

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
    SetRowButtons(new CMMButtonField(kCtlInterpInsert), new CMMButtonField(kCtlInterpDelete),
                  new CMMButtonField(kCtlInterpClear), new CMMButtonField(kCtlInterpAppend));
    m_presets = new CMMButtonField(kCtlInterpPresets);
    AddField(m_presets);
    m_presets->Subscribe(kEvClicked, this, &CReportInterpTableSubEditor::OnPresets);
}

void CReportInterpTableSubEditor::Enable(bool on) {
    SetReadOnly(!on);
    for (CMMField* f : m_fields)
        if (f != m_presets) f->Enable(on);
    for (CMMButtonField* b : {m_insert, m_delete, m_clear, m_append})
        if (b) b->Enable(on);
    if (m_kind == kInterpRelative) {
        m_presets->Show(true);
        m_presets->Enable(on);
    } else {
        m_presets->Show(false);
    }
}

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
    static const std::vector<double> kPresets[] = {
        {}, {0.3}, {0.08, 0.14, 0.2}, {0.06, 0.08, 0.12, 0.16, 0.2}, {0.01, 0.03, 0.06, 0.08, 0.1}};
    if (preset <= 0 || preset > 4) return;
    if (rows.size() == 1 && rows[0].ValueAt(1) == kRelativeLow) {
        rows.clear();
        --n;
    }
    for (double p : kPresets[preset]) InsertPressureSorted(rows, p, n);
}

void CReportInterpTableSubEditor::InsertPressureSorted(std::vector<CPressureData>& rows, double p,
                                                       int& n) {
    const CPressureData row = NewRow(p, kInterpRelative);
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
    const int last = std::min(n, static_cast<int>(rows.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        const double v = rows[static_cast<size_t>(i)].ValueAt(1);
        if (std::fabs(p - v) < kRelativeLow) return;
        if (v > p) {
            rows.insert(rows.begin() + i, row);
            ++n;
            return;
        }
    }
    if (n == 0) {
        rows.insert(rows.begin(), row);
        return;
    }
    rows.insert(rows.begin() + std::min(n + 1, static_cast<int>(rows.size())), row);
    ++n;
}

int CReportInterpTableSubEditor::RunPresetsDialog(int initial) {
    int16_t value = static_cast<int16_t>(initial);
    CMessageFormDlg dlg(m_view ? m_view->GetWnd() : nullptr, kInterpPresetsTemplate);
    dlg.AddField(new CMMRadioField(kCtlPresetFirst, kCtlPresetLast, &value));
    return dlg.RunModal() ? value : -1;
}

int CReportInterpTableSubEditor::OnPresets(zEvent*) {
    const int choice = choosePreset ? choosePreset(3) : RunPresetsDialog(3);
    if (choice > 0) {
        InsertPresetPressures(m_rows, choice, GetRisingEnd(m_rows));
        m_field->SetModified(true);
    }
    Reset();
    UpdateRowButtons(true);
    return 0;
}

// ---- the dialogs

bool IsHighPressureRange(const GAD* dataSet) {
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
    const bool ok = CMessageFormDlg::OnInitDialog();
    if (m_points) {
        m_points->Reset();
    } else {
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
    m_interp = new CReportInterpTableSubEditor(
        table, this, range.IsAbsolute() ? CPTable::kInterpAbsolute : CPTable::kInterpRelative);
}

bool CReportPressuresDialogBET::OnInitDialog() {
    const bool ok = CReportPressuresDialog::OnInitDialog();
    m_interp->Enable(m_useTable && *m_useTable != 0);
    return ok;
}

int CReportPressuresDialogBET::OnUseTableChanged(zEvent*) {
    m_interp->Enable(m_useTable && *m_useTable != 0);
    return 0;
}
