#include "desktop/conditions/p_table.h"

#include "desktop/conditions/cond_values.h"

#include <QMenu>
#include <algorithm>
#include <cmath>
#include <memory>

#include "desktop/core/units.h"
#include "desktop/sample/report_list.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/grid_ctrl.h"
#include "platform/desktop/wnd.h"

namespace {

enum EPTableTexts : unsigned {
    kTxtPtReportColumn = 6308,
    kTxtPtReportColumnPrompt = 5068,
    kTxtPtRelativeColumn = 6351,
    kTxtPtAbsoluteColumn = 6352,
    kTxtPtQuantityColumn = 6353,
    kTxtPtRelativePrompt = 6304,
    kTxtPtAbsolutePrompt = 6306,
    kTxtPtDoseTitle = 8239,
    kTxtPtIntervalTitle = 8240,
    kTxtPtIncrementPrompt = 8241,
    kTxtPtDosePrompt = 8242,
    kTxtPtIntervalPrompt = 8243,
    kTxtPtPressureLabel = 8244,  // + value type - 1
    kTxtPtStartTitle = 8624,
    kTxtPtEndTitle = 8625,
    kTxtPtIncrementTitle = 8626,
    kTxtPtSelectedRowsCaption = 3080,
    kTxtPtAllRowsCaption = 3081,
    // Why an end pressure is refused: the value itself is within its range.
    kTxtPtFirstRowFalls = 6320,
    kTxtPtOrder = 6321,
};

constexpr double kPtRelativeLow = 1e-9;
constexpr double kPtAbsoluteEntryLow = 5e-10;
constexpr double kPtAbsoluteLow = 1e-6;
// Absolute entries are a thousand times the stored relative pressure (a saturation pressure of
// 1000 in the pressure unit).
constexpr double kPtAbsoluteScale = 1000.0;
// A pressure is taken as at the lower limit when within single precision of it.
constexpr double kPtLimitSlack = 1.0 / (1 << 23);

QString PtText(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

// Absolute pressures up to 7,500 mmHg, for analyzers with a high-pressure transducer.
const TFormatter<double>& PtHighPressureFormatter() {
    static const TFormatter<double> f(0.0, 7500.0, 760.0, FixedFormat(11, 6), FixedFormat(0, 6),
                                      CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()));
    return f;
}

// The end column: its status line names the rule a refused end pressure breaks.
class CEndColumnInfo : public CMMColumnInfo<double> {
public:
    CEndColumnInfo(int column, const QString& header, const QString& status,
                   const TFormatter<double>& formatter, CPTable& table)
        : CMMColumnInfo<double>(column, header, status, formatter), m_table(table) {}
    QString GetStatusText() const override {
        const QString why = m_table.FocusedRefusal();
        return why.isEmpty() ? CMMColumnInfo<double>::GetStatusText() : why;
    }

private:
    CPTable& m_table;
};

bool IsRelativeKind(int kind) {
    return kind == CPTable::kInterpRelative || kind == CPTable::kAnalysis;
}

// The formatter of the pressure column of a kind: relative pressures in kinds 5 and 6 unless
// they are typed as absolute pressures.
const TFormatter<double>& PtColumnFormatter(int kind, bool highRange, bool absoluteEntry) {
    return IsRelativeKind(kind) && !absoluteEntry ? DPressureRel::Formatter()
                                                  : CPTable::PressureFormatter(kind, highRange);
}

double PtPressureFloor(int kind, bool absoluteEntry) {
    if (IsRelativeKind(kind)) return absoluteEntry ? kPtAbsoluteEntryLow : kPtRelativeLow;
    return PtColumnFormatter(kind, false, false).GetMinimum();
}
double PtPressureCeiling(int kind) {
    return IsRelativeKind(kind) ? DPressureRel::Formatter().GetMaximum()
                                : PtColumnFormatter(kind, false, false).GetMaximum();
}

double PtRoundPressure(double v, int kind) {
    return (IsRelativeKind(kind) ? DPressureRel::Formatter()
                                 : CPTable::PressureFormatter(kind, false))
        .RoundToDisplayPrecision(v);
}

double PtPressureOf(const CPressureData& row, int kind) {
    return row.ValueAt(CPTable::PressureIndex(kind));
}

CPressureData PtNewRow(double p, int kind) {
    CPressureData row;
    row.ValueAt(CPTable::PressureIndex(kind)) = p;
    if (kind == CPTable::kInterpAbsolute) row.ValueAt(0) = p;
    return row;
}

// The row an empty table shows.
CPressureData PtDefaultRow(int kind) {
    return PtNewRow(kind == CPTable::kInterpAbsolute ? kPtAbsoluteLow : kPtRelativeLow, kind);
}

// A segment's dose increment and interval follow the segment it was made from.
void CopyDoseSettings(CPressureData& to, const CPressureData& from) {
    to.SetDoseIncrement(from.GetDoseIncrement());
    to.SetEquilibrationInterval(from.GetEquilibrationInterval());
}

struct SPtMenuItem {
    int command;
    const char* text;
};

// The popup menus of the analysis table's columns.
std::vector<SPtMenuItem> PtMenuItems(unsigned menuId) {
    if (menuId == kPTableIntervalMenu)
        return {{kCmdColumnEditSelected, "Set interval of selected rows..."},
                {kCmdColumnEditAll, "Set interval of all rows..."},
                {kCmdColumnDefaultSelected, "Default interval for selected rows"},
                {kCmdColumnDefaultAll, "Default interval for all rows"}};
    return {{kCmdColumnEditSelected, "Set value of selected rows..."},
            {kCmdColumnEditAll, "Set value of all rows..."},
            {kCmdColumnDefaultSelected, "Default value for selected rows"},
            {kCmdColumnDefaultAll, "Default value for all rows"}};
}

int RunPtPopupMenu(unsigned menuId, QPoint global, QWidget* parent) {
    QMenu menu(parent);
    for (const SPtMenuItem& item : PtMenuItems(menuId))
        menu.addAction(QString::fromUtf8(item.text))->setData(item.command);
    QAction* chosen = menu.exec(global);
    return chosen ? chosen->data().toInt() : 0;
}

}  // namespace

void RegisterPTableTemplates() {
    if (FindDialogTemplate(static_cast<int>(kPTableColumnEditorTemplate))) return;
    RegisterDialogTemplate({static_cast<int>(kPTableColumnEditorTemplate),
                            0,
                            "%s",
                            {DlgItem(kCtlColumnValueLabel, ECtlKind::Static, "", 0, 0),
                             DlgItem(kCtlColumnValue, ECtlKind::Edit, "", 0, 1),
                             DlgItem(kCtlColumnValueUnits, ECtlKind::Static, "", 0, 2),
                             DlgItem(1, ECtlKind::DefButton, "OK", 1, 1),
                             DlgItem(2, ECtlKind::Button, "Cancel", 1, 2)}});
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
    return highRange ? PtHighPressureFormatter() : DPressureAbs::Formatter();
}

const TFormatter<double>& CPTable::DoseIncrementFormatter() {
    return DDoseIncrement::Formatter();
}

void CPTable::Reset() {
    if (!Grid()) return;
    InitGrid();
    Fill();
}

void CPTable::Refresh() {
    if (Grid()) LoadRows();
}

void CPTable::SetAbsoluteEntry(bool on) {
    m_absoluteEntry = on;
    if (!Grid()) return;
    TruncateColumns(0);
    Reset();
}

QString CPTable::FocusedRefusal() {
    const int row = GetFocusRow();
    const auto it = m_refusals.find(row);
    if (it == m_refusals.end() || !Grid()) return {};
    // Only while the row's end is marked: a row that changed place or value says nothing.
    const CGridCell* cell = Grid()->GetCell(row + 1, (m_kind == kAnalysis ? kEnd : 0) + 1);
    return cell && cell->error ? it->second : QString();
}

void CPTable::Fill() {
    if (!Grid()) return;
    m_reportColumns = false;
    m_firstReportColumn = 0;
    TruncateColumns(0);
    // AddColumn answers the data index; the column's formatter belongs to its grid column, one
    // to the right of the row numbers.
    auto column = [this](const QString& title, const QString& prompt, const TFormatter<double>& f,
                         int width = 12) {
        const int col = AddColumn(title, width) + 1;
        m_field->SetColumnInfo(col, std::make_unique<CMMColumnInfo<double>>(col, title, prompt, f));
        return col;
    };
    if (m_kind == kPoints) {
        m_reportColumns = true;
        column(PtText(kTxtPtAbsoluteColumn), {}, PressureFormatter(m_kind, m_highRange));
        if (!m_absoluteOnly) column(PtText(kTxtPtRelativeColumn), {}, DPressureRel::Formatter());
        column(PtText(kTxtPtQuantityColumn), {}, DVolumeAds::Formatter());
    } else if (m_kind == kAnalysis) {
        const TFormatter<double>& pressure =
            PtColumnFormatter(m_kind, m_highRange, m_absoluteEntry);
        const QString endsPrompt =
            PtText(m_absoluteEntry ? kTxtPtAbsolutePrompt : kTxtPtRelativePrompt);
        column(PtText(kTxtPtStartTitle), endsPrompt, pressure);
        column(PtText(kTxtPtIncrementTitle), PtText(kTxtPtIncrementPrompt), pressure);
        const int dose =
            column(PtText(kTxtPtDoseTitle), PtText(kTxtPtDosePrompt), DoseIncrementFormatter());
        const QString intervalTitle = PtText(kTxtPtIntervalTitle);
        const int interval = AddColumn(intervalTitle, 10) + 1;
        m_field->SetColumnInfo(interval, std::make_unique<CMMColumnInfo<uint16_t>>(
                                             interval, intervalTitle, PtText(kTxtPtIntervalPrompt),
                                             UIEquilibrationInterval::Formatter()));
        // The ends' status line names the rule a refused end breaks.
        const int end = AddColumn(PtText(kTxtPtEndTitle), 12) + 1;
        m_field->SetColumnInfo(end, std::make_unique<CEndColumnInfo>(end, PtText(kTxtPtEndTitle),
                                                                     endsPrompt, pressure, *this));
        if (!m_showDoseColumns) {
            SetColumnWidth(dose, 0);
            SetColumnWidth(interval, 0);
        }
    } else if (m_kind == kInterpAbsolute) {
        column(PtText(kTxtPtAbsoluteColumn), PtText(kTxtPtAbsolutePrompt),
               PressureFormatter(m_kind, m_highRange));
    } else {
        column(PtText(kTxtPtRelativeColumn), PtText(kTxtPtRelativePrompt),
               DPressureRel::Formatter());
    }
    Grid()->onCheckChanged = [this](int row, int col) {
        CommitCheckCell(row - 1, col - 1,
                        IsCellChecked(row, col) ? QStringLiteral("1") : QStringLiteral("0"));
    };
    LoadRows();
    if (m_kind == kPoints)
        for (int c = 1; c <= (m_absoluteOnly ? 2 : 3); ++c) SetColumnReadOnly(c);
    if (m_kind == kAnalysis) SetFocusColumn(kEnd);
    if (m_kind == kInterpAbsolute || m_kind == kInterpRelative) SetFocusColumn(0);
}

void CPTable::AddReportColumns() {
    if (!m_reports) return;
    m_firstReportColumn = DataColumnCount();
    QString title = PtText(kTxtPtReportColumn);
    title.replace(QLatin1Char(' '), QLatin1Char('\n'));
    for (int i = 0; i < m_reports->GetCount(); ++i) {
        const int col = AddColumn(title, 7, PtText(kTxtPtReportColumnPrompt));
        SetColumnWidth(col + 1, 0);
    }
}

void CPTable::LoadRows() {
    m_refusals.clear();
    DeleteAllRows();
    if (m_kind == kPoints)
        AddReportColumns();
    else if (m_rows.empty() && m_kind != kAnalysis)
        m_rows.push_back(PtDefaultRow(m_kind));
    // The analysis table shows its default row without storing it, and its start pressures
    // after the first as the ends of the rows before: opening the table changes nothing stored.
    const int shown = m_kind == kAnalysis ? std::max<int>(1, static_cast<int>(m_rows.size()))
                                          : static_cast<int>(m_rows.size());
    SetDataRowCount(shown);
    for (int r = 0; r < shown; ++r) ShowRow(r);
    if (m_readOnlyRequested || m_readOnlyApplied) ApplyReadOnly(true);
    ValidateAll();
}

void CPTable::KeepShownDefaultRow() {
    if (m_kind == kAnalysis && m_rows.empty()) m_rows.push_back(PtDefaultRow(m_kind));
}

void CPTable::ShowRow(int row) {
    const CPressureData fallback = PtDefaultRow(m_kind);
    const CPressureData& data =
        row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)] : fallback;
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
    } else if (m_kind == kAnalysis) {
        const double scale = m_absoluteEntry ? kPtAbsoluteScale : 1.0;
        const double start =
            row == 0 ? data.GetStartPressure() : m_rows[static_cast<size_t>(row) - 1].ValueAt(1);
        show(kStart, start * scale);
        show(kIncrement, data.GetStep() * scale);
        show(kDose, data.GetDoseIncrement());
        auto interval = std::make_unique<CMMNumericGridCell<uint16_t>>();
        interval->SetFormatter(m_field->GetColumnFormatter(kInterval + 1));
        interval->value = data.GetEquilibrationInterval();
        interval->RefreshText();
        m_field->ReplaceCell(row + 1, kInterval + 1, std::move(interval));
        show(kEnd, data.ValueAt(1) * scale);
        // A segment after the first starts where the one before ends.
        if (row > 0) SetCellReadOnly(row + 1, kStart + 1);
    } else {
        show(0, m_kind == kInterpRelative ? data.ValueAt(1) : data.ValueAt(3));
    }
    SetRowNumber(row);
}

bool CPTable::IsPressureAccepted(const std::vector<CPressureData>& rows, int row, double v,
                                 int kind) {
    const double limit = kind == kInterpAbsolute ? kPtAbsoluteLow : kPtRelativeLow;
    if (limit > v + kPtLimitSlack) return false;
    const int count = static_cast<int>(rows.size());
    if (row < 0 || row >= count) return true;
    if (row == 0 && !(rows[0].m_startPressure < v)) return false;
    auto p = [&](int i) { return PtPressureOf(rows[static_cast<size_t>(i)], kind); };
    const int n = count - 1;
    if (row > 0 && row < n && p(row - 1) > v && p(row + 1) > v) return false;
    if (row >= 2 && p(row - 2) > p(row - 1) && v > p(row - 1)) return false;
    if (row < n - 1 && v > p(row + 1) && p(row + 2) > p(row + 1)) return false;
    return true;
}

bool CPTable::ValidateCellText(int row, int col, const QString& text) {
    if (m_kind == kPoints) return true;
    if (m_kind == kAnalysis ? col != kEnd : col != 0) return true;
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return true;
    // The text as typed or shown, in the column's own units (absolute entries a thousand times
    // the stored pressure).
    const bool relative = IsRelativeKind(m_kind) && !m_absoluteEntry;
    const TFormatter<double>& parser =
        relative ? DPressureRel::Formatter() : PtHighPressureFormatter();
    auto parse = [&parser](const QString& t, double& v) {
        return parser.ParseText(CStr::FromQString(t.trimmed()), nullptr, v);
    };
    double shown = 0;
    if (!parse(text, shown)) return false;
    const double v = m_absoluteEntry ? shown / kPtAbsoluteScale : shown;
    // A value within its range that the order of the table refuses: the status line says which
    // rule it breaks, not only the range it meets.
    auto refuse = [this, row](unsigned why) {
        m_refusals[row] = PtText(why);
        if (m_view) m_view->SetStatusText(m_refusals[row]);
        return false;
    };
    m_refusals.erase(row);
    const double limit = m_kind == kInterpAbsolute ? kPtAbsoluteLow : kPtRelativeLow;
    if (!IsPressureAccepted(m_rows, row, v, m_kind))
        return limit > v + kPtLimitSlack ? false
               : m_kind == kAnalysis && row == 0 && !(m_rows[0].m_startPressure < v)
                   ? refuse(kTxtPtFirstRowFalls)
                   : refuse(kTxtPtOrder);
    // Two neighbours that show the same pressure would be one point twice.
    const TFormatter<double>& display = PtColumnFormatter(m_kind, m_highRange, m_absoluteEntry);
    const CStr mine = display.FormatDisplayText(shown);
    for (int other : {row - 1, row + 1}) {
        if (other < 0 || other >= static_cast<int>(m_rows.size())) continue;
        double theirs = 0;
        if (parse(GetCellText(other, col), theirs) && display.FormatDisplayText(theirs) == mine)
            return refuse(kTxtPtOrder);
    }
    return true;
}

double CPTable::ParseAnalysisPressure(const QString& text) const {
    if (m_absoluteEntry) {
        double v = PtHighPressureFormatter().GetDefault();
        if (!PtHighPressureFormatter().ParseText(CStr::FromQString(text), nullptr, v))
            v = PtHighPressureFormatter().GetDefault();
        return v / kPtAbsoluteScale;
    }
    double v = DPressureRel::Formatter().GetDefault();
    if (!DPressureRel::Formatter().ParseText(CStr::FromQString(text), nullptr, v))
        v = DPressureRel::Formatter().GetDefault();
    return v;
}

void CPTable::CommitCell(int row, int col, const QString& text) {
    if (row == 0) KeepShownDefaultRow();
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    CPressureData& data = m_rows[static_cast<size_t>(row)];
    if (m_kind == kAnalysis) {
        switch (col) {
            case kStart:
                if (row == 0) data.SetStartPressure(ParseAnalysisPressure(text));
                break;
            case kIncrement:
                data.SetStep(ParseAnalysisPressure(text));
                break;
            case kDose: {
                const TFormatter<double>& f = DoseIncrementFormatter();
                double v = f.GetDefault();
                if (!f.ParseText(CStr::FromQString(text), nullptr, v)) v = f.GetDefault();
                data.SetDoseIncrement(v);
                break;
            }
            case kInterval: {
                const TFormatter<uint16_t>& f = UIEquilibrationInterval::Formatter();
                uint16_t v = f.GetDefault();
                if (!f.ParseText(CStr::FromQString(text), nullptr, v)) v = f.GetDefault();
                data.SetEquilibrationInterval(v);
                break;
            }
            case kEnd:
                data.ValueAt(1) = ParseAnalysisPressure(text);
                if (row + 1 < static_cast<int>(m_rows.size())) {
                    m_rows[static_cast<size_t>(row) + 1].SetStartPressure(data.ValueAt(1));
                    ShowRow(row + 1);
                }
                break;
            default:
                break;
        }
    } else if (m_kind != kPoints && col == 0) {
        // Absolute interpolation pressures may lie in the high range whatever the analyzer.
        const TFormatter<double>& f =
            m_kind == kInterpAbsolute ? PtHighPressureFormatter() : DPressureRel::Formatter();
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

double CPTable::InsertedPressure(const std::vector<CPressureData>& rows, int row, int kind,
                                 bool absoluteEntry) {
    const int count = static_cast<int>(rows.size());
    if (count == 0) return PtPressureCeiling(kind);
    if (count == 1) return PtRoundPressure(PtPressureOf(rows[0], kind) / 2, kind);
    if (row >= count) return AppendedPressure(rows, kind, absoluteEntry);
    auto p = [&](int i) { return PtPressureOf(rows[static_cast<size_t>(i)], kind); };
    double v;
    if (row > 0) {
        v = (p(row - 1) + p(row)) / 2;
    } else {
        const double e = 2 * p(0) - p(1);
        v = e < PtPressureFloor(kind, absoluteEntry) ? p(0) / 2
            : e > PtPressureCeiling(kind)            ? p(1)
                                                     : e;
    }
    return PtRoundPressure(v, kind);
}

double CPTable::AppendedPressure(const std::vector<CPressureData>& rows, int kind,
                                 bool absoluteEntry) {
    const TFormatter<double>& f = PtColumnFormatter(kind, false, absoluteEntry);
    // The limits are compared with displayed values as they stand.
    const double lower = PtPressureFloor(kind, absoluteEntry), upper = PtPressureCeiling(kind);
    if (rows.empty()) return upper;
    auto shown = [&](double base) { return f.RoundedDisplayValue(base); };
    const double a = shown(PtPressureOf(rows.back(), kind));
    const double b = rows.size() > 1 ? shown(PtPressureOf(rows[rows.size() - 2], kind)) : 0.0;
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
    KeepShownDefaultRow();
    if (m_kind == kPoints || static_cast<int>(m_rows.size()) >= kMaxRows) return false;
    row = std::clamp(row, 0, static_cast<int>(m_rows.size()));
    CPressureData added = PtNewRow(InsertedPressure(m_rows, row, m_kind, m_absoluteEntry), m_kind);
    if (m_kind == kAnalysis && !m_rows.empty()) {
        // Between two segments the new one goes on from the one before; at the top it starts
        // from nothing and takes the settings of the first.
        if (row > 0 && m_rows.size() > 1) {
            CopyDoseSettings(added, m_rows[static_cast<size_t>(row) - 1]);
            added.SetStartPressure(m_rows[static_cast<size_t>(row) - 1].ValueAt(1));
        } else {
            CopyDoseSettings(added, m_rows[0]);
            added.SetStartPressure(0);
        }
    }
    m_rows.insert(m_rows.begin() + row, added);
    if (m_kind == kAnalysis && row + 1 < static_cast<int>(m_rows.size()))
        m_rows[static_cast<size_t>(row) + 1].SetStartPressure(added.ValueAt(1));
    m_field->SetModified(true);
    LoadRows();
    return true;
}

bool CPTable::AppendRow() {
    KeepShownDefaultRow();
    if (m_kind == kPoints || static_cast<int>(m_rows.size()) >= kMaxRows) return false;
    CPressureData added = PtNewRow(AppendedPressure(m_rows, m_kind, m_absoluteEntry), m_kind);
    if (m_kind == kAnalysis && !m_rows.empty()) {
        CopyDoseSettings(added, m_rows.back());
        added.SetStartPressure(m_rows.back().ValueAt(1));
    }
    m_rows.push_back(added);
    m_field->SetModified(true);
    LoadRows();
    return true;
}

bool CPTable::DeleteRow(int row) {
    if (m_kind == kPoints || m_rows.size() < 2) return false;
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
    m_rows.erase(m_rows.begin() + row);
    if (m_kind == kAnalysis && row > 0 && row < static_cast<int>(m_rows.size()))
        m_rows[static_cast<size_t>(row)].SetStartPressure(
            m_rows[static_cast<size_t>(row) - 1].ValueAt(1));
    m_field->SetModified(true);
    LoadRows();
    return true;
}

void CPTable::Clear() {
    if (m_kind == kPoints) return;
    m_rows.clear();
    // What the cleared grid shows is what the table then holds.
    KeepShownDefaultRow();
    m_field->SetModified(true);
    Reset();
    // The status line may still speak of entries that are gone (a call to correct red entries, a
    // refused row's rule): the question box before took the window's activation, so the grid gets
    // its focus back without a word.
    if (m_view) m_view->SetStatusText(QString());
}

void CPTable::SetReportFlagForAll(uint16_t code, bool on) {
    if (m_kind != kPoints || !m_reports) return;
    const int bit = m_reports->IndexOfCode(code);
    if (bit < 0) return;
    for (CPressureData& row : m_rows) row.SetFlag(static_cast<uint16_t>(bit), on);
    m_field->SetModified(true);
    Reset();
}

// ---- setting one value in several rows

void CPTable::OnRightButtonDown(int row, int col) {
    CGridCtrl* g = Grid();
    if (!g) return;
    const QRect cell = g->visualRect(g->model()->index(row, col));
    OnCellRightClick(row - 1, col - 1, g->viewport()->mapToGlobal(cell.center()));
}

void CPTable::OnCellRightClick(int row, int col, QPoint global) {
    if (m_kind != kAnalysis || IsReadOnly()) return;
    if (row < 0 || row >= DataRowCount()) return;
    if (col != kIncrement && col != kDose && col != kInterval) return;
    const unsigned menuId = col == kInterval ? kPTableIntervalMenu : kPTableColumnMenu;
    const int command = choosePopupCommand ? choosePopupCommand(menuId, global)
                                           : RunPtPopupMenu(menuId, global, Grid());
    switch (command) {
        case kCmdColumnEditSelected:
        case kCmdColumnEditAll: {
            const bool all = command == kCmdColumnEditAll;
            QString text = GetCellText(row, col);
            if (EditColumnValue(col, text, all)) ApplyToRows(row, col, text, all);
            break;
        }
        case kCmdColumnDefaultSelected:
        case kCmdColumnDefaultAll:
            ApplyToRows(row, col, QString(), command == kCmdColumnDefaultAll);
            break;
        default:
            break;
    }
}

bool CPTable::EditColumnValue(int col, QString& text, bool allRows) {
    CPTableColumnEditor editor(m_view ? m_view->GetWnd() : nullptr, text, col, m_absoluteEntry,
                               PtText(allRows ? kTxtPtAllRowsCaption : kTxtPtSelectedRowsCaption));
    if (!editor.RunModal()) return false;
    text = editor.GetValueText();
    return true;
}

std::vector<int> CPTable::MarkedRows(int col) const {
    std::vector<int> rows;
    CGridCtrl* g = Grid();
    if (!g) return rows;
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        const CGridCell* cell = g->GetCell(r + 1, col + 1);
        if ((cell && (cell->state & GVIS_SELECTED)) ||
            g->selectionModel()->isSelected(g->model()->index(r + 1, col + 1)))
            rows.push_back(r);
    }
    return rows;
}

void CPTable::ApplyToRows(int row, int col, const QString& text, bool allRows) {
    KeepShownDefaultRow();
    std::vector<int> rows;
    if (allRows)
        for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) rows.push_back(r);
    else
        rows = MarkedRows(col);
    if (rows.empty()) rows.push_back(row);
    for (int r : rows) CommitCell(r, col, text);
    if (m_kind == kAnalysis)
        for (size_t r = 1; r < m_rows.size(); ++r)
            m_rows[r].SetStartPressure(m_rows[r - 1].ValueAt(1));
    LoadRows();
    ValidateAll();
    if (m_view) m_view->SetModified(true);
}

// ---- the column editor

CPTableColumnEditor::CPTableColumnEditor(QWidget* parent, const QString& text, int valueType,
                                         bool absolute, const QString& caption)
    : CMessageFormDlg(parent, kPTableColumnEditorTemplate, false, caption),
      m_valueType(valueType),
      m_absolute(absolute),
      m_label(PtText(kTxtPtPressureLabel + static_cast<unsigned>(std::clamp(valueType, 1, 3) - 1))),
      m_text(text),
      m_dose(CPTable::DoseIncrementFormatter()) {
    RegisterPTableTemplates();
    const CStr typed = CStr::FromQString(text);
    switch (m_valueType) {
        case kDoseValue:
            m_dose.SetFromText(typed);
            break;
        case kIntervalValue:
            m_interval.SetFromText(typed);
            break;
        default:
            if (m_absolute)
                m_pressureAbs.SetFromText(typed);
            else
                m_pressureRel.SetFromText(typed);
            break;
    }
}

CPTableColumnEditor::~CPTableColumnEditor() = default;

bool CPTableColumnEditor::OnInitDialog() {
    CMMField* field = nullptr;
    switch (m_valueType) {
        case kDoseValue:
            field =
                new CMMNumericEditField<double>(kCtlColumnValue, &m_dose, 0, kCtlColumnValueUnits);
            break;
        case kIntervalValue:
            field = new CMMNumericEditField<uint16_t>(kCtlColumnValue, &m_interval, 0,
                                                      kCtlColumnValueUnits);
            break;
        default:
            field = m_absolute ? new CMMNumericEditField<double>(kCtlColumnValue, &m_pressureAbs, 0,
                                                                 kCtlColumnValueUnits)
                               : new CMMNumericEditField<double>(kCtlColumnValue, &m_pressureRel, 0,
                                                                 kCtlColumnValueUnits);
            break;
    }
    AddField(field);
    const bool ok = CMessageFormDlg::OnInitDialog();
    if (QWidget* label = FindControl(GetWnd(), static_cast<int>(kCtlColumnValueLabel)))
        SetWindowText(label, m_label);
    return ok;
}

QString CPTableColumnEditor::GetValueText() const {
    if (QWidget* w = FindControl(GetWnd(), static_cast<int>(kCtlColumnValue)))
        return GetWindowText(w).trimmed();
    // Closed: the value as it was kept.
    switch (m_valueType) {
        case kDoseValue:
            return m_dose.FormatEdit().ToQString().trimmed();
        case kIntervalValue:
            return m_interval.FormatEdit().ToQString().trimmed();
        default:
            return (m_absolute ? m_pressureAbs.FormatEdit() : m_pressureRel.FormatEdit())
                .ToQString()
                .trimmed();
    }
}
