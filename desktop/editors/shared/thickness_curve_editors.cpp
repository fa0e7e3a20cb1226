/*
 * Builds the forms that edit thickness-curve equations and the form for a table of reference
 * points. Each equation form binds numeric fields directly to the constants of the caller's
 * record, while the table form lets a grid change the points and reloads its rows from the record
 * after a structural change. Committed edits and reverts are passed to the owning options editor
 * through NotifyOwner. Templates must be registered before a form is built, which
 * OpenThicknessEquationEditor does itself. Table files are read and written in stored units,
 * independent of the units on display.
 */
#include "desktop/editors/shared/thickness_curve_editors.h"

#include <QFile>
#include <QFileDialog>
#include <charconv>
#include <cstring>

#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/sample/mm_point.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {

// The point a table starts from and that the first row is checked against.
constexpr double kFirstPressure = 1e-9;
constexpr double kFirstThickness = 0.001;
// The directory-table entry of the reference files.
constexpr int kReferenceDirectory = 11;
// Longest line the file reader takes, in characters, not counting the line feed.
constexpr size_t kMaxThkLine = 999;
constexpr int kShownPathLength = 54;

// Read from the formatter at each call, so a formula line rebuilt after a unit change shows the
// current unit.
QString RelativeUnitLabel() {
    return DPressureRel::Formatter().GetUnitsText().ToQString();
}

// Leaves the item's id unset; a label that a field has to find needs one assigned afterwards.
SDlgItem Label(unsigned textId, int row, int col = 0) {
    SDlgItem item;
    item.kind = ECtlKind::Static;
    item.textId = static_cast<int>(textId);
    item.row = row;
    item.col = col;
    return item;
}

SDlgItem Control(unsigned id, ECtlKind kind, int row, int col, int span = 1) {
    return DlgItem(static_cast<int>(id), kind, "", row, col, span);
}

// Stacks the form from the top: one full-width row for each formula, then one row for each
// constant with its label in column 0 and its edit in column 1. The label uses the row before the
// edit advances it, which keeps the two side by side. With one formula and three constants, the
// formula takes row 0 and the constants rows 1 to 3.
void RegisterEquationTemplate(unsigned templateId, unsigned caption,
                              std::initializer_list<std::pair<unsigned, unsigned>> fields,
                              std::initializer_list<unsigned> formulas) {
    SDlgTemplate t;
    t.templateId = static_cast<int>(templateId);
    t.captionTextId = static_cast<int>(caption);
    int row = 0;
    for (unsigned formula : formulas)
        t.items.push_back(Control(formula, ECtlKind::Static, row++, 0, 2));
    for (const auto& [control, label] : fields) {
        t.items.push_back(Label(label, row));
        t.items.push_back(Control(control, ECtlKind::Edit, row++, 1));
    }
    RegisterDialogTemplate(t);
}

}  // namespace

// The static flag makes repeated calls harmless, so both the tests and the opening function can
// call this without checking.
void RegisterThicknessCurveTemplates() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The order of the pairs sets only the order on screen. Which constant a control edits is
    // decided in the editor's constructor, so the control numbers in the two places must agree.
    RegisterEquationTemplate(kTmplHalsey, kTxtHalseyHeading,
                             {{11261, kTxtConstantA}, {11260, kTxtFactor}, {11262, kTxtExponent}},
                             {11263});
    RegisterEquationTemplate(
        kTmplHarkins, kTxtHarkinsHeading,
        {{11270, kTxtConstantA}, {11272, kTxtConstantB}, {11271, kTxtExponent}}, {11273});
    RegisterEquationTemplate(
        kTmplKrukJaroniecSayari, kTxtKrukHeading,
        {{11270, kTxtConstantA}, {11272, kTxtConstantB}, {11271, kTxtExponent}}, {11273});
    RegisterEquationTemplate(
        kTmplCarbon, kTxtCarbonHeading,
        {{11200, kTxtConstantTerm}, {11201, kTxtLinearTerm}, {11202, kTxtSquareTerm}},
        {11203, 11204});
    RegisterEquationTemplate(kTmplBroekhoff, kTxtBroekhoffHeading,
                             {{100, kTxtConstantA}, {101, kTxtFactor}, {102, kTxtExponent}}, {103});
    SDlgTemplate t;
    t.templateId = static_cast<int>(kTmplTCurveFile);
    t.captionTextId = static_cast<int>(kTxtUserDefinedHeading);
    using E = CTCurveFileEditor;
    t.items = {
        Control(E::kGrid, ECtlKind::Grid, 0, 0, 4),
        DlgItem(E::kInsert, ECtlKind::Button, "&Insert", 1, 0),
        DlgItem(E::kDelete, ECtlKind::Button, "&Delete", 1, 1),
        DlgItem(E::kClear, ECtlKind::Button, "C&lear", 1, 2),
        DlgItem(E::kAppend, ECtlKind::Button, "&Append", 1, 3),
        DlgItem(E::kLoad, ECtlKind::Button, "L&oad...", 2, 0),
        DlgItem(E::kSave, ECtlKind::Button, "&Save...", 2, 1),
        Label(kTxtEquationFormula, 3),
        Control(E::kText, ECtlKind::Edit, 3, 1, 3),
    };
    // The second item from the end is the label above, which Label created without an id. The text
    // field names kTextLabel as its label, so it needs this id. An item added after the label
    // would shift the index.
    t.items[t.items.size() - 2].id = static_cast<int>(E::kTextLabel);
    RegisterDialogTemplate(t);
}

// ---- the equation forms

EquationEditor::EquationEditor(unsigned templateId, Equation& record, CContainer* container,
                               Hub* hub, const QString& filePath, CMMIEditor* owner)
    : CMMIEditor(templateId, container, &record, hub, filePath),
      m_equation(record),
      m_owner(owner) {
    // The constants as they were when the form opened: Close can then put them back, so the
    // form can be left without saving.
    PushSnapshot();
}

// Runs while m_params and m_formulas still exist, before the base class is torn down.
EquationEditor::~EquationEditor() {
    DestroyParts();
}

// Called from the constructor of each concrete form, not from EquationEditor's own: it calls
// UpdateFormulaText, and the derived override is reachable only once the derived constructor is
// running.
void EquationEditor::Build(std::initializer_list<SParamField> fields) {
    for (const SParamField& f : fields) {
        // The field works on the constant through f.value, so the record must outlive the form.
        auto* field = new CMMNumericEditField<double>(
            f.id, f.value, 0, 0, FixedFormat(f.width, f.decimals), f.min, f.max);
        field->Subscribe(kEvCommitted, this, &EquationEditor::OnParamCommitted);
        AddField(field);
        // Remembered by control number so that ParamField can find the field later.
        m_params.emplace_back(f.id, field);
    }
    UpdateFormulaText();
    FinishConstruction();
}

// Creates the static field on the first call and reuses it afterwards, so a unit change replaces
// the text instead of adding a second field for the same control.
void EquationEditor::SetFormula(unsigned controlId, unsigned formatId) {
    CMMStaticField* field = nullptr;
    for (auto& [id, f] : m_formulas)
        if (id == controlId) field = f;
    if (!field) {
        field = new CMMStaticField(controlId);
        AddField(field);
        m_formulas.emplace_back(controlId, field);
    }
    field->SetText(UiFormat(static_cast<int>(formatId), {RelativeUnitLabel()}));
}

// Knows only the constants; the number of a formula line gives nullptr, as does any other unknown
// number.
CMMField* EquationEditor::ParamField(unsigned controlId) const {
    for (const auto& [id, f] : m_params)
        if (id == controlId) return f;
    return nullptr;
}

// By this point the new value is already in the record, so the owner can recalculate from it.
int EquationEditor::OnParamCommitted(zEvent*) {
    NotifyOwner();
    return 0;
}

// The owner is optional. The comparison with this keeps a form that is its own owner from calling
// back into itself.
void EquationEditor::NotifyOwner() {
    if (m_owner && m_owner != this) m_owner->OnOptionsChanged();
}

// The owner is told after the constants are back, so it works with the restored values.
void EquationEditor::Revert() {
    Editor::Revert();
    NotifyOwner();
}

// Which unit changed does not matter: the text is rebuilt whole from the current formatter. The
// constants are left alone.
void EquationEditor::OnUnitChanged(CUnitsType, int16_t) {
    UpdateFormulaText();
}

HalseyEditor::HalseyEditor(Equation& record, CContainer* container, Hub* hub,
                           const QString& filePath, CMMIEditor* owner)
    : EquationEditor(kTmplHalsey, record, container, hub, filePath, owner) {
    // Each entry gives control, constant, width, decimals, minimum and maximum. The first constant
    // is limited to negative values, with zero shut out by the -0.01 limit.
    Build({{11261, &record.m_param0, 11, 3, -100, -0.01},
           {11260, &record.m_param1, 11, 3, -1, 99999},
           {11262, &record.m_param2, 11, 3, 0.01, 1}});
}

void HalseyEditor::UpdateFormulaText() {
    SetFormula(11263, kTxtHalseyFormulaLine);
}

HarkinsEditor::HarkinsEditor(Equation& record, CContainer* container, Hub* hub,
                             const QString& filePath, CMMIEditor* owner)
    : EquationEditor(kTmplHarkins, record, container, hub, filePath, owner) {
    // The smallest values, 0.0001 with four decimals and 0.01 with three, can be typed at the
    // precision of their fields, and zero is refused for all three constants.
    Build({{11270, &record.m_param0, 9, 4, 0.0001, 9999},
           {11272, &record.m_param1, 9, 4, 0.0001, 9999},
           {11271, &record.m_param2, 6, 3, 0.01, 10}});
}

void HarkinsEditor::UpdateFormulaText() {
    SetFormula(11273, kTxtHarkinsFormulaLine);
}

KrukJaroniecSayariEditor::KrukJaroniecSayariEditor(Equation& record, CContainer* container,
                                                   Hub* hub, const QString& filePath,
                                                   CMMIEditor* owner)
    : EquationEditor(kTmplKrukJaroniecSayari, record, container, hub, filePath, owner) {
    // The second constant has five decimals because its minimum is 0.00001; with four it would
    // show as zero. The exponent stops at 1 here, while the Harkins form allows up to 10.
    Build({{11270, &record.m_param0, 9, 4, 0.0001, 9999},
           {11272, &record.m_param1, 10, 5, 0.00001, 9999},
           {11271, &record.m_param2, 6, 4, 0.01, 1}});
}

// Uses the same control number and the same text as the Harkins form. Control numbers may repeat
// because each form has its own template.
void KrukJaroniecSayariEditor::UpdateFormulaText() {
    SetFormula(11273, kTxtHarkinsFormulaLine);
}

CarbonEditor::CarbonEditor(Equation& record, CContainer* container, Hub* hub,
                           const QString& filePath, CMMIEditor* owner)
    : EquationEditor(kTmplCarbon, record, container, hub, filePath, owner) {
    // The constants are bound in the reverse of the screen order: 11202, labelled as the square
    // term and shown last, edits m_param0, and 11200, the constant term shown first, edits
    // m_param2.
    Build({{11202, &record.m_param0, 9, 4, 0.0001, 9999.9999},
           {11201, &record.m_param1, 9, 4, 0.0001, 9999.9999},
           {11200, &record.m_param2, 9, 4, 0.0001, 9999.9999}});
}

// This formula takes two static lines, and both are rebuilt so that they name the same unit.
void CarbonEditor::UpdateFormulaText() {
    SetFormula(11203, kTxtCarbonFormulaLine);
    SetFormula(11204, kTxtCarbonFormulaSquare);
}

BroekhoffEditor::BroekhoffEditor(Equation& record, CContainer* container, Hub* hub,
                                 const QString& filePath, CMMIEditor* owner)
    : EquationEditor(kTmplBroekhoff, record, container, hub, filePath, owner) {
    Build({{100, &record.m_param0, 9, 4, -9999.9999, -0.0001},
           {101, &record.m_param1, 9, 4, 0.0001, 9999.9999},
           {102, &record.m_param2, 9, 4, -9999.9999, 0.0001}});
}

void BroekhoffEditor::UpdateFormulaText() {
    SetFormula(103, kTxtBroekhoffFormulaLine);
}

// ---- the reference table file

std::vector<SThicknessPoint> ParseThicknessTable(const std::string& bytes) {
    // The file holds the stored units, as it is written: a table saved and loaded again is the
    // same table whatever units the user shows.
    const double maxThickness = DThickness::Formatter().GetMaximum();
    // Points are kept in file order, without sorting.
    std::vector<SThicknessPoint> points;
    size_t at = 0;
    while (at < bytes.size()) {
        // A last line without a line feed is still read: its end becomes the end of the text, and
        // lastLine stops the loop after it.
        size_t end = bytes.find('\n', at);
        const bool lastLine = end == std::string::npos;
        if (lastLine) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        // A line longer than the reader takes is cut there, and nothing after it is read.
        const bool tooLong = line.size() > kMaxThkLine;
        // Numbers that start before the cut still count, so an overlong line can give a point.
        if (tooLong) line.resize(kMaxThkLine);
        double values[2] = {};
        int read = 0;
        size_t pos = 0;
        // Takes at most two numbers and ignores whatever follows them. The first field that does
        // not parse ends the line with fewer than two, which drops it whole.
        while (read < 2) {
            // A run of separators counts as one, so "0.1, 3.5" and "0.1 3.5" read alike.
            pos = line.find_first_not_of(" ,\t\n", pos);
            if (pos == std::string::npos) break;
            // When no separator follows, the search gives npos, and the minimum turns that into
            // the end of the line.
            const size_t fieldEnd = std::min(line.find_first_of(" ,\t\n", pos), line.size());
            const char* first = line.data() + pos;
            // Always expects a decimal point, whatever the user's locale. It stops at the first
            // character that is not part of the number, so "3.5\r" from a file with CRLF line ends
            // gives 3.5.
            const auto result = std::from_chars(first, line.data() + fieldEnd, values[read]);
            if (result.ec != std::errc() || result.ptr == first) break;
            ++read;
            pos = fieldEnd;
        }
        // All limits are strict: a pressure of exactly 0 or 1 is dropped. A value read as "nan"
        // fails the comparisons and is dropped too.
        if (read == 2 && values[0] > 0 && values[0] < 1 && values[1] > 0 &&
            values[1] < maxThickness)
            points.push_back({values[0], values[1]});
        if (tooLong || lastLine) break;
    }
    return points;
}

// Writes one line for each point, with a tab between the numbers and CRLF at the end, a form that
// ParseThicknessTable reads back.
std::string FormatThicknessTable(const UserDefinedEquation& record) {
    std::vector<CMMPoint> points;
    record.GetPoints(points);
    std::string out;
    // The shortest text that reads back as the same value, in the classic locale's notation: a
    // fixed count of digits would turn 0.9999996 into 1, which the reader drops.
    auto number = [&out](double v) {
        // 32 characters are enough for the shortest text of any double. to_chars writes no
        // terminating zero, so the length comes from r.ptr.
        char text[32];
        const auto r = std::to_chars(text, text + sizeof text, v);
        out.append(text, r.ptr);
    };
    for (const CMMPoint& p : points) {
        number(p.m_x);
        out += '\t';
        number(p.m_y);
        out += "\r\n";
    }
    return out;
}

// ---- the table grid

CTCurveTable::CTCurveTable(CTCurveFileEditor& editor, unsigned id)
    : CMMGridSubEditor(&editor, id), m_editor(editor) {}

// The points live in the form's record and are read again on each use; the grid keeps only
// displayed cells.
UserDefinedEquation& CTCurveTable::Table() const {
    return m_editor.Record();
}

// Returned by reference so that the file dialogs can be replaced, as the tests do. The flag is
// true for saving, and an empty result means that the user cancelled.
std::function<QString(const QString&, bool)>& CTCurveTable::Chooser() {
    static std::function<QString(const QString&, bool)> chooser = [](const QString& folder,
                                                                     bool save) {
        return save ? QFileDialog::getSaveFileName(nullptr, UiText(kTxtTCurveSaveTitle), folder,
                                                   "*.THK")
                    : QFileDialog::getOpenFileName(nullptr, UiText(kTxtTCurveOpenTitle), folder,
                                                   "*.THK");
    };
    return chooser;
}

void CTCurveTable::SetupColumns() {
    SetRowLimits(1, 0);
    AddColumn(UiText(kTxtTCurvePressureTitle), 12, UiText(kTxtTCurvePressurePrompt));
    AddColumn(UiText(kTxtTCurveThicknessTitle), 10, UiText(kTxtTCurveThicknessPrompt));
    // Data columns start at 1 here because column 0 of the grid holds the row numbers.
    m_field->SetColumnInfo(1, std::make_unique<CMMColumnInfo<double>>(
                                  1, UiText(kTxtTCurvePressureTitle),
                                  UiText(kTxtTCurvePressurePrompt), DPressureRel::Formatter()));
    m_field->SetColumnInfo(2, std::make_unique<CMMColumnInfo<double>>(
                                  2, UiText(kTxtTCurveThicknessTitle),
                                  UiText(kTxtTCurveThicknessPrompt), DThickness::Formatter()));
    LoadRows();
}

// Rebuilds the grid from the record after each change in the number or order of points, so that
// cells, row numbers and points cannot drift apart.
void CTCurveTable::LoadRows() {
    UserDefinedEquation& table = Table();
    // Comes before the check for a grid, so the record gets its starting point even when there is
    // no control to show it.
    if (table.GetPointCount() == 0) table.AppendPoint(kFirstPressure, kFirstThickness);
    if (!Grid()) return;
    DeleteAllRows();
    std::vector<CMMPoint> points;
    table.GetPoints(points);
    SetDataRowCount(static_cast<int>(points.size()));
    for (size_t r = 0; r < points.size(); ++r) {
        const int row = static_cast<int>(r);
        for (int col = 0; col < 2; ++col) {
            auto cell = std::make_unique<CMMNumericGridCell<double>>();
            cell->SetFormatter(m_field->GetColumnFormatter(col + 1));
            // Shown as its value type keeps it: within the range at display precision means
            // exactly at the limit.
            if (col == 0)
                cell->value = DPressureRel(points[r].m_x).GetValue();
            else
                cell->value = DThickness(points[r].m_y).GetValue();
            cell->RefreshText();
            // One is added to both indexes to step over the heading row and the number column.
            m_field->ReplaceCell(row + 1, col + 1, std::move(cell));
        }
        // Numbered by its data row: the grid's heading row comes first.
        SetRowNumber(row);
    }
}

// Checks a typed value against the rows above and below it; a row between two others must lie
// strictly between them. With pressures 0.1, 0.2 and 0.3, the middle row takes 0.25 but refuses
// 0.35 and 0.1. The neighbours come from the record, which still holds the old value of this cell.
bool CTCurveTable::ValidateCellText(int row, int col, const QString& text) {
    const TFormatter<double>& f = col == 0 ? DPressureRel::Formatter() : DThickness::Formatter();
    double v = 0;
    if (!f.ParseText(CStr::FromQString(text), nullptr, v)) return true;  // the cell reports it
    std::vector<CMMPoint> points;
    Table().GetPoints(points);
    const int n = static_cast<int>(points.size());
    const auto at = [&](int r) {
        return col == 0 ? points[static_cast<size_t>(r)].m_x : points[static_cast<size_t>(r)].m_y;
    };
    const double prev =
        row > 0 && row - 1 < n ? at(row - 1) : (col == 0 ? kFirstPressure : kFirstThickness);
    // Below the last row the limit is 1.0 for pressure and 100.0 for thickness.
    const double next = row + 1 < n ? at(row + 1) : (col == 0 ? 1.0 : 100.0);
    // All three go through the same formatter, so they are compared in the units in which the user
    // typed.
    const double dv = f.ToDisplayUnits(v), dp = f.ToDisplayUnits(prev), dn = f.ToDisplayUnits(next);
    const bool last = row == n - 1;
    bool valid = false;
    if (col == 0)
        valid = (row == 0 && dv >= dp) || (last && dn >= dv) || (dp < dv && dv < dn);
    else
        valid = (row == 0 && dv >= dp) || (dp < dv && dv < dn);
    // Only the form is marked here. OnCellChanged stores the value and tells the owner.
    if (valid) m_editor.SetModified(true);
    return valid;
}

// Changes one value in place, so the number of rows stays the same and no reload is needed. Text
// that does not parse leaves the table untouched.
void CTCurveTable::OnCellChanged(int row, int col, const QString& text) {
    const TFormatter<double>& f = col == 0 ? DPressureRel::Formatter() : DThickness::Formatter();
    double v = 0;
    if (!f.ParseText(CStr::FromQString(text), nullptr, v)) return;
    if (col == 0)
        Table().SetPointPressure(v, row);
    else
        Table().SetPointThickness(v, row);
    MarkModified();
}

// Puts a point halfway between the given row and the one above it. Inserting at the second of
// (0.2, 4) and (0.4, 6) gives (0.3, 5), and the old second row moves down.
bool CTCurveTable::InsertRow(int row) {
    std::vector<CMMPoint> points;
    Table().GetPoints(points);
    if (row < 0 || static_cast<size_t>(row) >= points.size()) return false;
    // Refers to the local copy of the points, so it stays valid when the record's own table grows.
    const CMMPoint& here = points[static_cast<size_t>(row)];
    // A point at or below the starting values leaves no room for a midpoint above the start.
    if (!(here.m_x > kFirstPressure && here.m_y > kFirstThickness)) return false;
    const CMMPoint above =
        row > 0 ? points[static_cast<size_t>(row) - 1] : CMMPoint(kFirstPressure, kFirstThickness);
    Table().InsertPoint((here.m_x + above.m_x) / 2, (here.m_y + above.m_y) / 2, row);
    LoadRows();
    MarkModified();
    return true;
}

// Continues the last step: after (0.2, 4) and (0.3, 5) comes (0.4, 6). A single point has no step
// to continue, so both of its values are doubled.
bool CTCurveTable::AppendRow() {
    std::vector<CMMPoint> points;
    Table().GetPoints(points);
    if (points.empty()) return false;
    const CMMPoint& last = points.back();
    CMMPoint next(2 * last.m_x, 2 * last.m_y);
    if (points.size() > 1) {
        const CMMPoint& before = points[points.size() - 2];
        next = CMMPoint(2 * last.m_x - before.m_x, 2 * last.m_y - before.m_y);
    }
    Table().AppendPoint(next.m_x, next.m_y);
    LoadRows();
    MarkModified();
    return true;
}

// Refuses to remove the only row, so deleting cannot empty the table.
bool CTCurveTable::DeleteRow(int row) {
    if (Table().GetPointCount() <= 1 || row < 0 ||
        static_cast<size_t>(row) >= Table().GetPointCount())
        return false;
    Table().DeletePoint(row);
    LoadRows();
    MarkModified();
    return true;
}

// The reload has to follow the clearing: it finds no points and adds the starting one, so the
// table ends with a single row.
void CTCurveTable::Clear() {
    Table().ClearPoints();
    LoadRows();
    MarkModified();
}

// Every change made through the grid ends here. The form and its container are marked before the
// owner is told, and a form without a container skips that step.
void CTCurveTable::MarkModified() {
    m_editor.SetModified(true);
    if (CContainer* c = m_editor.GetContainer()) c->SetModified(true);
    m_editor.NotifyOwner();
}

// Without a file subsystem the folder stays empty and the dialog gets no starting place. A
// cancelled dialog changes nothing.
int CTCurveTable::LoadFromFile(zEvent*) {
    CStr folder;
    if (CFileSubsystem* files = GetFileSubsystem())
        folder = files->GetDirectoryInfo(kReferenceDirectory).GetBrowseLocation();
    const QString path = Chooser()(folder.ToQString(), false);
    if (!path.isEmpty()) LoadFromPath(path);
    return 0;
}

bool CTCurveTable::LoadFromPath(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Reported before the title or the table is touched, so a file that cannot be opened
        // leaves the form as it was.
        CLogMessage().ShowWarning(CStr(LoadFormat(kTxtTCurveCannotOpen) % path.toStdWString()));
        return false;
    }
    m_editor.SetTitle(path);
    const QByteArray bytes = file.readAll();
    std::vector<double> pressures, thicknesses;
    // Split into two parallel lists, pressure and thickness at the same index, because that is how
    // SetTable takes them. Unusable lines have already been dropped.
    for (const SThicknessPoint& p : ParseThicknessTable(bytes.toStdString())) {
        pressures.push_back(p.pressure);
        thicknesses.push_back(p.thickness);
    }
    Table().SetTable(pressures, thicknesses);
    // Follows SetTable because the rows are built from the record, and a table left without points
    // gets its starting row here.
    LoadRows();
    // Keeps the end of the path, where the file name is. A path of 54 characters or fewer is kept
    // whole.
    m_editor.SetTableText(path.right(kShownPathLength));
    MarkModified();
    return true;
}

int CTCurveTable::SaveToFile(zEvent*) {
    CStr folder;
    if (CFileSubsystem* files = GetFileSubsystem())
        folder = files->GetDirectoryInfo(kReferenceDirectory).GetBrowseLocation();
    const QString path = Chooser()(folder.ToQString(), true);
    if (path.isEmpty()) return 0;
    QFile file(path);
    // Truncated so that a shorter table leaves no tail of the old file. Text mode is not
    // requested, so the CRLF line ends are written just as they were formatted.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(QByteArray::fromStdString(FormatThicknessTable(Table())));
    return 0;
}

// ---- the table form

CTCurveFileEditor::CTCurveFileEditor(UserDefinedEquation& record, CContainer* container,
                                     const QString& name, Hub* hub, const QString& filePath,
                                     CMMIEditor* owner)
    : CMMIEditor(kTmplTCurveFile, container, &record, hub, filePath),
      m_record(record),
      m_name(name),
      m_text(record.GetFormulaText().ToQString()),
      m_owner(owner) {
    // The table as it was when the form opened: Close can then put it back.
    PushSnapshot();
    // Created before the buttons because the load and save clicks are sent straight to the grid.
    m_grid = new CTCurveTable(*this, kGrid);
    auto* load = new CMMButtonField(kLoad);
    load->Subscribe(kEvClicked, m_grid, &CTCurveTable::LoadFromFile);
    AddField(load);
    auto* save = new CMMButtonField(kSave);
    save->Subscribe(kEvClicked, m_grid, &CTCurveTable::SaveToFile);
    AddField(save);
    // The field edits m_text, a QString copy, because the record keeps its text as another string
    // type. The handler below carries each committed text over to the record.
    m_textField = new CMMTextEditField(kText, &m_text, kMaxTextLength, kTextLabel);
    m_textField->Subscribe(kEvCommitted, this, [this](zEvent*) {
        m_record.SetFormulaText(CStr::FromQString(m_text));
        NotifyOwner();
        return 0;
    });
    AddField(m_textField);
    if (!name.isEmpty()) SetTitle(name);
    FinishConstruction();
    m_grid->SetRowButtons(new CMMButtonField(kInsert), new CMMButtonField(kDelete),
                          new CMMButtonField(kClear), new CMMButtonField(kAppend));
}

// The grid and the fields refer to this form and to m_text, so they are taken down while those
// still exist.
CTCurveFileEditor::~CTCurveFileEditor() {
    DestroyParts();
}

// Sets the copy and the record together, so that the field and the record agree without a commit
// from the user.
void CTCurveFileEditor::SetTableText(const QString& text) {
    m_text = text;
    m_record.SetFormulaText(CStr::FromQString(text));
    if (m_textField) m_textField->Refresh();
}

void CTCurveFileEditor::NotifyOwner() {
    if (m_owner && m_owner != this) m_owner->OnOptionsChanged();
}

// The order matters: the base class restores the record, then the text copy and the grid are
// renewed from it, and the owner is told last, when everything agrees.
void CTCurveFileEditor::Revert() {
    Editor::Revert();
    m_text = m_record.GetFormulaText().ToQString();
    if (m_textField) m_textField->Refresh();
    if (m_grid) m_grid->Reset();
    NotifyOwner();
}

// ---- opening

CMMIEditor* OpenThicknessEquationEditor(CMMIEditor& owner, int type,
                                        const std::vector<Equation*>& equations,
                                        const QString& name) {
    // Indexed by equation type, so the order must match the types handled in the switch below.
    static const unsigned kTemplates[] = {kTmplHalsey,    kTmplHarkins,    kTmplCarbon,
                                          kTmplBroekhoff, kTmplTCurveFile, kTmplKrukJaroniecSayari};
    // The type is checked against both the template table and the caller's list. A missing record
    // gives nullptr instead of a form.
    if (type < 0 || type > 5 || static_cast<size_t>(type) >= equations.size() ||
        !equations[static_cast<size_t>(type)])
        return nullptr;
    RegisterThicknessCurveTemplates();
    // The form edits the caller's record itself, so the record has to stay alive as long as the
    // form is open.
    Equation& record = *equations[static_cast<size_t>(type)];
    Hub* hub = owner.HubMember()->GetHub();
    const QString path = owner.Key().m_path.ToQString();
    CContainer* container = owner.GetContainer();
    CContainer* page = nullptr;
    int index = -1;
    if (container) {
        // A form of this kind that is already open is brought forward instead of being opened
        // twice. The result is then nullptr, so callers must not take that as a failure.
        const int open = container->FindChildWithView(kTemplates[type]);
        if (open >= 0) {
            container->ShowChild(open);
            return nullptr;
        }
        // The page is opened first because the editor's constructor needs it. Without a container,
        // page stays null and the form is built on its own.
        index = container->OpenChild(&owner);
        page = container->GetChild(index);
    }
    CMMIEditor* editor = nullptr;
    switch (type) {
        case Equation::eHalsey:
            editor = new HalseyEditor(record, page, hub, path, &owner);
            break;
        case Equation::eHarkinsJura:
            editor = new HarkinsEditor(record, page, hub, path, &owner);
            break;
        case Equation::eCarbonBlack:
            editor = new CarbonEditor(record, page, hub, path, &owner);
            break;
        case Equation::eBroekhoffDeBoer:
            editor = new BroekhoffEditor(record, page, hub, path, &owner);
            break;
        case Equation::eReference:
            // The cast is unchecked: the caller's list must hold a UserDefinedEquation at this
            // position. This is also the one form that uses the name.
            editor = new CTCurveFileEditor(static_cast<UserDefinedEquation&>(record), page, name,
                                           hub, path, &owner);
            break;
        default:
            // Only type 5 gets here, since the range check has already refused everything outside
            // 0 to 5.
            editor = new KrukJaroniecSayariEditor(record, page, hub, path, &owner);
            break;
    }
    // Done after the editor exists, because the page has no view to show or lay out until then.
    if (page) {
        page->SwitchView(0, false);
        container->RelayoutChild(index);
    }
    return editor;
}
