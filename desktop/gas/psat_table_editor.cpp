/*
 * Shows a saturation pressure table in a grid and writes each accepted edit straight into the
 * table object. The form passes its table on to the grid, which holds it by reference, so the
 * table must outlive both. Row operations change the table first and the grid second, and they
 * still work on the table when there is no grid. New rows get their values from NewPsatPoint(),
 * and ValidateCellText() keeps typed pressures rising.
 */
#include "desktop/gas/psat_table_editor.h"

#include "desktop/core/units.h"
#include "desktop/gas/adsorptive_values.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace qvx {

namespace {

// Headings, cells and the parsing of typed text all use this one formatter, so they agree on the
// unit.
const TFormatter<double>& PressureFormatter() {
    return DPoPress::Formatter();
}

const TFormatter<double>& TemperatureFormatter() {
    return DPsatTemperature::Formatter();
}

bool ParseWith(const TFormatter<double>& formatter, const QString& text, double& value) {
    return formatter.ParseText(CStr::FromQString(text), nullptr, value);
}

}  // namespace

void RegisterPsatTableTemplate() {
    SDlgTemplate t;
    t.templateId = static_cast<int>(PSatTableEditor::kTemplateId);
    // The constructor of PSatTableEditor fills the %s with the name it is given.
    t.caption = "Saturation Pressure Table - %s";
    t.items = {
        {PSatTableEditor::kGrid, ECtlKind::Grid, 0, "", 0, 0, 3},
        {PSatTableEditor::kInsert, ECtlKind::Button, 0, "Insert", 1, 0},
        {PSatTableEditor::kDelete, ECtlKind::Button, 0, "Delete", 1, 1},
        {PSatTableEditor::kAppend, ECtlKind::Button, 0, "Append", 1, 2},
    };
    RegisterDialogTemplate(t);
}

// ---- the grid ----

CPSatVTTable::CPSatVTTable(CMMBaseView* view, unsigned id, CPsatVsTDC& table)
    : CMMGridSubEditor(view, id), m_table(table) {}

void CPSatVTTable::SetupColumns() {
    SetRowLimits(kMinRows, kMaxRows);
    // Headings and status texts name the unit the column is shown and typed in.
    const QString pressureUnit = PressureFormatter().GetUnitsText().ToQString();
    const QString temperatureUnit = TemperatureFormatter().GetUnitsText().ToQString();
    const QString pressure = UiFormat(3237, {pressureUnit});
    const QString pressureStatus = UiFormat(3239, {pressureUnit});
    const QString temperature = UiFormat(3236, {temperatureUnit});
    const QString temperatureStatus = UiFormat(3238, {temperatureUnit});
    AddColumn(pressure, 12, pressureStatus);
    AddColumn(temperature, 10, temperatureStatus);
    // m_field counts columns from 1, whereas ValidateCellText() and OnCellChanged() get them from
    // 0: pressure is 1 here and 0 there.
    m_field->SetColumnInfo(1, std::make_unique<CMMColumnInfo<double>>(1, pressure, pressureStatus,
                                                                      PressureFormatter()));
    m_field->SetColumnInfo(2, std::make_unique<CMMColumnInfo<double>>(
                                  2, temperature, temperatureStatus, TemperatureFormatter()));
    // Comes last because FillRow() takes each cell's formatter from the column information set
    // above.
    Refresh();
}

void CPSatVTTable::FillRow(int row) {
    const size_t i = static_cast<size_t>(row);
    for (int col = 0; col < 2; ++col) {
        auto cell = std::make_unique<CMMNumericGridCell<double>>();
        cell->SetFormatter(m_field->GetColumnFormatter(col + 1));
        cell->value = col == 0 ? m_table.GetPsatAt(i) : m_table.GetTemperatureAt(i);
        // The text is made from the formatter and the value, so both must be set before this.
        cell->RefreshText();
        m_field->ReplaceCell(row + 1, col + 1, std::move(cell));
    }
    SetRowNumber(row);
}

// Besides redrawing, this can change the table: an empty one gets the points (0.1, 0.1) and (0.2,
// 0.2), and a single point gets a second one 0.1 higher in both values.
void CPSatVTTable::Refresh() {
    // The curve needs two points at least.
    while (m_table.GetCount() < static_cast<size_t>(kMinRows)) {
        if (m_table.GetCount() == 0)
            m_table.AddPoint(0.1, 0.1);
        else
            m_table.AddPoint(m_table.GetPsatAt(m_table.GetCount() - 1) + 0.1,
                             m_table.GetTemperatureAt(m_table.GetCount() - 1) + 0.1);
    }
    if (!Grid()) return;
    const int rows = static_cast<int>(m_table.GetCount());
    DeleteAllRows();
    SetDataRowCount(rows);
    for (int r = 0; r < static_cast<int>(m_table.GetCount()); ++r) FillRow(r);
}

// The result tells whether the table took the point, not whether the grid shows it. A table with
// ten points refuses.
bool CPSatVTTable::AppendRow() {
    if (m_table.GetCount() >= static_cast<size_t>(kMaxRows)) return false;
    const size_t at = m_table.GetCount();
    // Worked out before the insertion, since NewPsatPoint() reads the neighbours at their present
    // indexes.
    const CPsatVsTDC::SPoint p = NewPsatPoint(m_table, at);
    m_table.InsertPoint(at, p.psat, p.temperatureK);
    if (Grid() && CMMGridSubEditor::AppendRow()) FillRow(static_cast<int>(at));
    return true;
}

bool CPSatVTTable::InsertRow(int row) {
    if (m_table.GetCount() >= static_cast<size_t>(kMaxRows) || row < 0) return false;
    // A row past the end is brought back to the end, so the call then appends.
    const size_t at = std::min(static_cast<size_t>(row), m_table.GetCount());
    const CPsatVsTDC::SPoint p = NewPsatPoint(m_table, at);
    m_table.InsertPoint(at, p.psat, p.temperatureK);
    if (Grid() && CMMGridSubEditor::InsertRow(static_cast<int>(at))) {
        FillRow(static_cast<int>(at));
        // The rows below the new one have moved down and would otherwise show their former
        // numbers.
        RenumberRows();
    }
    return true;
}

bool CPSatVTTable::DeleteRow(int row) {
    // A table of two points refuses to shrink, which keeps the minimum that Refresh() would have
    // to restore.
    if (m_table.GetCount() <= static_cast<size_t>(kMinRows) || row < 0 ||
        static_cast<size_t>(row) >= m_table.GetCount())
        return false;
    m_table.RemovePoint(static_cast<size_t>(row));
    if (Grid()) {
        CMMGridSubEditor::DeleteRow(row);
        RenumberRows();
    }
    return true;
}

void CPSatVTTable::Clear() {
    // Clearing keeps the first two points with their values: ten rows become two, not none.
    while (m_table.GetCount() > static_cast<size_t>(kMinRows))
        m_table.RemovePoint(m_table.GetCount() - 1);
    Refresh();
}

bool CPSatVTTable::ValidateCellText(int row, int col, const QString& text) {
    // Only pressures have an order to keep. Temperatures pass unchecked, as does a lone point,
    // which has no neighbour.
    if (col != 0 || m_table.GetCount() == 1) return true;
    double p = 0;
    if (!ParseWith(PressureFormatter(), text, p)) return true;  // the cell's own check reports it
    const size_t r = static_cast<size_t>(row);
    // The pressure must lie strictly between its neighbours: between 600 and 700, 650 passes and
    // 700 is refused. The first and last rows have one bound each. Written as negated comparisons,
    // the tests also refuse a NaN.
    if (r > 0 && r - 1 < m_table.GetCount() && !(p > m_table.GetPsatAt(r - 1))) return false;
    if (r + 1 < m_table.GetCount() && !(p < m_table.GetPsatAt(r + 1))) return false;
    return true;
}

void CPSatVTTable::OnCellChanged(int row, int col, const QString& text) {
    if (row < 0) return;
    const size_t r = static_cast<size_t>(row);
    if (r >= m_table.GetCount()) m_table.AddPoint(0, 0);
    // AddPoint() does nothing when the table is full, so the row may still be missing and is
    // tested again.
    if (r >= m_table.GetCount()) return;
    const TFormatter<double>& f = col == 0 ? PressureFormatter() : TemperatureFormatter();
    double value = f.GetDefault();
    // Text that cannot be parsed stores the default of the column. It is assigned again because
    // ParseText() was given the variable by reference.
    if (!ParseWith(f, text, value)) value = f.GetDefault();
    if (col == 0)
        m_table.SetPsatAt(r, value);
    else
        m_table.SetTemperatureAt(r, value);
}

// ---- the form ----

PSatTableEditor::PSatTableEditor(CPsatVsTDC& table, CContainer* container, const QString& name,
                                 Hub* hub, const QString& filePath)
    : CMMIEditor(kTemplateId, container, &table, hub, filePath) {
    m_grid = new CPSatVTTable(this, kGrid, table);
    // The window title still holds the template's caption at this point; without a window the
    // title starts from an empty text.
    SetTitle(UiFormatText(GetWnd() ? GetWnd()->windowTitle() : QString(), {name}));
    FinishConstruction();
    // The null stands for a button this form does not have: its template has just Insert, Delete
    // and Append.
    m_grid->SetRowButtons(new CMMButtonField(kInsert), new CMMButtonField(kDelete), nullptr,
                          new CMMButtonField(kAppend));
}

PSatTableEditor::~PSatTableEditor() {
    // Called here, while the members of this class still exist; a base destructor would run after
    // they are gone.
    DestroyParts();
}

void PSatTableEditor::OpenBeside(CContainer* container, Editor* owner, CPsatVsTDC& table,
                                 const QString& name, Hub* hub, const QString& filePath) {
    if (!container) return;
    // The search goes by template id, not by table, so an open page is brought forward whichever
    // table it shows. A negative index means that none is open.
    const int open = container->FindChildWithView(kTemplateId);
    if (open >= 0) {
        container->ShowChild(open);
        return;
    }
    const int index = container->OpenChild(owner);
    CContainer* page = container->GetChild(index);
    if (!page) return;
    // No pointer is kept here; the editor is given the page as its container.
    new PSatTableEditor(table, page, name, hub, filePath);
    page->SwitchView(0, false);
    container->RelayoutChild(index);
}

}  // namespace qvx
