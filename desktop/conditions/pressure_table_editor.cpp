#include "desktop/conditions/pressure_table_editor.h"

#include <algorithm>
#include <cmath>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/cond_forms.h"
#include "desktop/core/formatter.h"
#include "desktop/records/hub.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr unsigned kCtlInsert = 2162;
constexpr unsigned kCtlDelete = 2164;
constexpr unsigned kCtlClear = 2163;
constexpr unsigned kCtlAppend = 2160;

// Relative pressures show four decimals; scaled ones (times 1000) two.
const TFormatter<double>& RelativeCellFormatter() {
    static const TFormatter<double> f(0.0, 1.0, 0.0, FixedFormat(0, 4), FixedFormat(0, 4));
    return f;
}
const TFormatter<double>& ScaledFormatter() {
    static const TFormatter<double> f(0.0, 1000.0, 0.0, FixedFormat(0, 2), FixedFormat(0, 2));
    return f;
}
// cm3/g STP per dose.
const TFormatter<double>& DoseFormatter() {
    static const TFormatter<double> f(0.0, 1000.0, 0.0, FixedFormat(0, 2), FixedFormat(0, 2));
    return f;
}
// Seconds.
const TFormatter<double>& IntervalCellFormatter() {
    static const TFormatter<double> f(1.0, 10000.0, 5.0, FixedFormat(0, 0), FixedFormat(0, 0));
    return f;
}

bool IsPressureColumn(int col) {
    return col == CPressureTableGrid::kStart || col == CPressureTableGrid::kStep ||
           col == CPressureTableGrid::kEnd;
}

}  // namespace

void RegisterPressTableTemplate() {
    RegisterDialogTemplate({kPressTableTemplate,
                            0,
                            "Pressure table",
                            {{kCtlPressureGrid, ECtlKind::Grid, 0, "", 0, 0, 4},
                             {kCtlInsert, ECtlKind::Button, 0, "Insert", 1, 0},
                             {kCtlDelete, ECtlKind::Button, 0, "Delete", 1, 1},
                             {kCtlClear, ECtlKind::Button, 0, "Clear", 1, 2},
                             {kCtlAppend, ECtlKind::Button, 0, "Append", 1, 3}}});
}

// ---- the grid ----

CPressureTableGrid::CPressureTableGrid(CMMBaseView* view, unsigned id, CPressureTable& table)
    : CMMGridSubEditor(view, id), m_table(table) {}

void CPressureTableGrid::SetupColumns() {
    SetRowLimits(1, 0);
    TruncateColumns(0);
    struct SColumn {
        const char* header;
        int width;
    };
    const SColumn columns[kColumnCount] = {{"Start pressure", 12},
                                           {"Step", 10},
                                           {"Dose increment", 12},
                                           {"Interval (s)", 10},
                                           {"End pressure", 12}};
    for (int c = 0; c < kColumnCount; ++c) {
        const QString header = QString::fromUtf8(columns[c].header);
        AddColumn(header, columns[c].width);
        const TFormatter<double>& f = IsPressureColumn(c)
                                          ? (m_scale ? ScaledFormatter() : RelativeCellFormatter())
                                      : c == kDose ? DoseFormatter()
                                                   : IntervalCellFormatter();
        m_field->SetColumnInfo(c + 1,
                               std::make_unique<CMMColumnInfo<double>>(c + 1, header, header, f));
    }
    Load();
}

double& CPressureTableGrid::StoredValue(CPressureData& row, int col) {
    switch (col) {
        case kStart:
            return row.m_startPressure;
        case kStep:
            return row.m_step;
        case kDose:
            return row.m_doseIncrement;
        default:
            return row.ValueAt(kColRelativePressure);
    }
}

void CPressureTableGrid::FillRow(int row) {
    CPressureData& data = m_table.GetAt(static_cast<uint16_t>(row));
    for (int col = 0; col < kColumnCount; ++col) {
        auto cell = std::make_unique<CMMNumericGridCell<double>>();
        cell->SetFormatter(m_field->GetColumnFormatter(col + 1));
        if (col == kInterval)
            cell->value = data.GetEquilibrationInterval();
        else
            cell->value =
                StoredValue(data, col) * (m_scale && IsPressureColumn(col) ? 1000.0 : 1.0);
        cell->RefreshText();
        m_field->ReplaceCell(row + 1, col + 1, std::move(cell));
    }
    SetRowNumber(row + 1);
}

void CPressureTableGrid::Load() {
    if (!Grid()) return;
    DeleteAllRows();
    SetDataRowCount(m_table.GetRowCount());
    for (int r = 0; r < m_table.GetRowCount(); ++r) FillRow(r);
}

void CPressureTableGrid::OnCellChanged(int row, int col, const QString& text) {
    if (row < 0 || row >= m_table.GetRowCount() || col < 0 || col >= kColumnCount) return;
    CPressureData& data = m_table.GetAt(static_cast<uint16_t>(row));
    const auto* f = static_cast<const TFormatter<double>*>(m_field->GetColumnFormatter(col + 1));
    double shown = 0;
    if (!f || !f->ParseText(CStr::FromQString(text), nullptr, shown)) return;
    if (col == kInterval) {
        data.SetEquilibrationInterval(static_cast<uint16_t>(std::lround(shown)));
        return;
    }
    StoredValue(data, col) = m_scale && IsPressureColumn(col) ? shown / 1000.0 : shown;
}

bool CPressureTableGrid::InsertRow(int row) {
    if (row < 0 || row > m_table.GetRowCount()) return false;
    m_table.AppendSegment(0.0, 0.0, 0.0);
    auto& rows = m_table.Items();
    std::rotate(rows.begin() + row, rows.end() - 1, rows.end());
    Load();
    return true;
}

bool CPressureTableGrid::DeleteRow(int row) {
    if (row < 0 || row >= m_table.GetRowCount() || m_table.GetRowCount() <= 1) return false;
    if (!m_table.RemoveAt(static_cast<uint16_t>(row))) return false;
    Load();
    return true;
}

void CPressureTableGrid::Clear() {
    // The grid keeps one row at least: clearing leaves one default segment. (Opening shows a
    // stored empty table as it is.)
    m_table.RemoveAll();
    m_table.AppendSegment(0.0, 0.0, 0.0);
    Load();
}

bool CPressureTableGrid::AppendRow() {
    m_table.AppendSegment(0.0, 0.0, 0.0);
    Load();
    return true;
}

void CPressureTableGrid::SetScale(bool on) {
    m_scale = on;
    if (Grid()) SetupColumns();
}

// ---- the editor ----

CGasAdsPressTableEditor::CGasAdsPressTableEditor(unsigned templateId, CContainer* container,
                                                 CPressureTable& table, CGasAdsAnalysisCond* owner,
                                                 Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &table, hub, filePath), m_table(table), m_owner(owner) {
    m_grid = new CPressureTableGrid(this, kCtlPressureGrid, m_table);
    PushSnapshot();
    FinishConstruction();
    m_grid->SetRowButtons(new CMMButtonField(kCtlInsert), new CMMButtonField(kCtlDelete),
                          new CMMButtonField(kCtlClear), new CMMButtonField(kCtlAppend));
    if (m_owner) UpdateScale(m_owner->AbsolutePressure != 0);
    bool answered = false;
    const int32_t code = AskLockCode(answered);
    if (answered && (code == 1 || code == 2 || code == 4)) SetReadOnly(true);
}

CGasAdsPressTableEditor::~CGasAdsPressTableEditor() {
    DestroyParts();
}

int32_t CGasAdsPressTableEditor::AskLockCode(bool& answered) {
    answered = false;
    Hub* hub = HubMember()->GetHub();
    if (!hub || Key().IsEmpty()) return 0;
    CodeRequest r(0, 4);
    const int32_t answer = hub->Request(HubMember(), Key(), r);
    if (answer == kHubRefuse) return 0;
    answered = true;
    return answer == kHubNotConcerned ? 8 : r.m_value;
}

void CGasAdsPressTableEditor::SetReadOnly(bool on) {
    if (m_owner && m_owner->GetOptionFlags().IsEnabled(kOptLockMask5)) {
        bool answered = false;
        const int32_t code = AskLockCode(answered);
        if (answered && (code == 2 || code == 32)) on = false;
    }
    m_grid->SetReadOnly(on);
}

void CGasAdsPressTableEditor::UpdateScale(bool on) {
    m_grid->SetScale(on);
    if (m_grid->IsReadOnly()) {
        // The rebuilt columns are editable again: keep a read-only grid read-only.
        m_grid->ApplyReadOnly(true);
        return;
    }
    bool answered = false;
    const int32_t code = AskLockCode(answered);
    // With nobody to ask (a table of its own) the buttons follow the grid alone.
    if (answered && code == 4) return;
    m_grid->UpdateRowButtons(true);
}

void CGasAdsPressTableEditor::RefreshFields() {
    CMMIEditor::RefreshFields();
    if (m_owner) UpdateScale(m_owner->AbsolutePressure != 0);
}
