/*
 * Keeps the cells of an editable grid, their typed values, error marks and column headings in
 * step. A typed text goes from the grid's hooks to the field, is checked by the cell, then by the
 * sub-editor, and is committed only when both accept it. The error flags in the cells are the
 * shared state from which the corner mark and the field's validity follow. The sub-editor builds
 * the grid on attach and runs the row commands. The field counts rows and columns from the
 * headings at 0, while the sub-editor's callbacks and row commands count data from 0, so grid cell
 * (3,2) is data cell (2,1).
 */
#include "desktop/ui/grid_field.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>

#include "desktop/ui/base_view.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/ui_env.h"

static const QColor kErrorColour(255, 0, 0);
static const QColor kEditableColour(255, 255, 255);
static QColor ReadOnlyColour() {
    return QApplication::palette().color(QPalette::Button);
}

// Red in error, the read-only colour, else white.
static QColor CellStateColour(const CGridCell& cell) {
    // Error is tested first, so a read-only cell that holds an error shows red.
    return cell.error                     ? kErrorColour
           : (cell.state & GVIS_READONLY) ? ReadOnlyColour()
                                          : kEditableColour;
}

void CMMBaseGridCell::UpdateBackColour() {
    if (keepColour) return;
    back = CellStateColour(*this);
}

// The placeholders are replaced in a copy, so m_header keeps them and the next call after a unit
// change puts in the new unit.
QString CMMBaseColumnInfo::GetHeaderText() const {
    QString t = m_header;
    if (const CBaseFormatter* f = Formatter())
        t.replace(QStringLiteral("%Unit"), f->GetUnitsText().ToQString());
    if (m_flag) t.replace(QStringLiteral("%BJHDim"), UiUnitLabel(BJHPoreDim_T::Instance()));
    return t;
}

// Without a formatter the placeholders stay in the text as they are; with one, the limits are
// asked for anew on each call.
QString CMMBaseColumnInfo::GetStatusText() const {
    QString t = m_status;
    if (const CBaseFormatter* f = Formatter()) {
        t.replace(QStringLiteral("%Unit"), f->GetUnitsText().ToQString());
        t.replace(QStringLiteral("%min"), MinText());
        t.replace(QStringLiteral("%max"), MaxText());
    }
    return t;
}

// ---- numeric cells

template <typename T>
void CMMNumericGridCell<T>::SetFormatter(const CBaseFormatter* f) {
    // A formatter for another value type casts to null. The cell then counts as having none:
    // RefreshText leaves its text alone and ValidateEdit accepts whatever is typed.
    fmt = dynamic_cast<const TFormatter<T>*>(f);
    // Whole-number cells refuse signs they cannot hold (unsigned) or any decimal point.
    filterKind = fmt ? NumericInputClass(*fmt) : kInputReal;
    if (fmt) {
        // One character more than the display width may be typed: a width of 8 gives a limit of 9.
        const int width = fmt->GetDisplayFormat().width;
        textLimit = width > 0 ? width + 1 : 0;  // a format without a width sets no limit
    }
}

// Rebuilds text and error from the stored value, so a typed text that was not accepted gives way
// to the last accepted value. A zero shown as blank is still checked against the range.
template <typename T>
void CMMNumericGridCell<T>::RefreshText() {
    if (!fmt) return;
    errorCode = rangeCheck && !fmt->IsInRange(value) ? kCellRange : 0;
    error = errorCode != 0;
    UpdateBackColour();
    text = blankWhenZero && value == T{} ? QString()
                                         : fmt->FormatDisplayText(value).ToQString().trimmed();
}

// Checks the typed text and stores its value only on success; a refused text leaves the former
// value in place. Empty text means zero in a blankWhenZero cell and is an error in the others.
template <typename T>
bool CMMNumericGridCell<T>::ValidateEdit(const QString& raw) {
    if (!fmt) return true;
    const QString t = raw.trimmed();
    if (t.isEmpty()) {
        if (blankWhenZero) {
            value = T{};
            errorCode = 0;
        } else {
            errorCode = kCellEmpty;
        }
    } else {
        // Parsing goes into a local, so neither a bad number nor one out of range touches value.
        T v{};
        if (!fmt->ParseText(CStr::FromQString(t), nullptr, v))
            errorCode = kCellNotNumber;
        else if (rangeCheck && !fmt->IsInRange(v))
            errorCode = kCellRange;
        else {
            value = rangeCheck ? fmt->SettleAtLimit(v) : v;
            errorCode = 0;
        }
    }
    // This goes by the stored value, so it also clears the text after a refusal if the kept value
    // is zero; the end-of-edit hook can put the typed text back.
    if (blankWhenZero && value == T{}) text.clear();
    error = errorCode != 0;
    UpdateBackColour();
    return errorCode == 0;
}

// Runs the cell's own check first and asks the field only if that passes. By then ValidateEdit has
// stored the value, so a refusal by the field marks the cell but does not bring back the former
// value.
template <typename T>
bool CMMNumericGridCell<T>::LiveCheck(CGridCtrl& grid, int row, int col, const QString& t) {
    if (ValidateEdit(t)) {
        CMMGridField* f = GridFieldOf(grid);
        if (f && !f->OnValidateCell(row, col, t)) errorCode = kCellRejected;
    }
    error = errorCode != 0;
    UpdateBackColour();
    return errorCode == 0;
}

// The member templates are defined in this source file, so a cell of a further value type needs
// its own line here or its users will not link.
template class CMMNumericGridCell<double>;
template class CMMNumericGridCell<uint16_t>;
template class CMMNumericGridCell<int16_t>;

// Gives null for a grid whose property is empty, as before Attach and after the field's
// destructor. Attach stores exactly a CMMGridField pointer as void*, which is what makes the cast
// back valid.
CMMGridField* GridFieldOf(CGridCtrl& grid) {
    return static_cast<CMMGridField*>(grid.property("mmGridField").value<void*>());
}

// Numeric and text cells share one base and combo cells have another, hence the two casts. Cells
// of other kinds keep their colour.
static void ApplyCellColour(CGridCell* cell) {
    if (auto* b = dynamic_cast<CMMBaseGridCell*>(cell)) {
        b->UpdateBackColour();
    } else if (auto* c = dynamic_cast<CMMGridCellCombo*>(cell)) {
        if (!c->keepColour) c->back = CellStateColour(*c);
    }
}

// ---- grid field

CMMGridField::~CMMGridField() {
    if (!m_grid) return;
    m_grid->setProperty("mmGridField", QVariant());
    // The grid can outlive its field (a form's window goes after its fields) and still lose
    // focus or end an edit on the way: its notifications must not reach this field then.
    m_grid->onValidateEdit = nullptr;
    m_grid->onEndEdit = nullptr;
    m_grid->onSelChanged = nullptr;
    m_grid->onCheckChanged = nullptr;
    m_grid->onEditChanged = nullptr;
    m_grid->onRightButtonDown = nullptr;
    m_grid->onFocusIn = nullptr;
    m_grid->onFocusOut = nullptr;
}

// A second call does nothing once the grid is known. m_grid is set before the owner is called,
// because InitGrid and SetupColumns reach the grid through this field; InitGrid comes first since
// it cuts the grid down to its heading row and column, to which columns are then added.
bool CMMGridField::Attach(CMMBaseView* view) {
    if (m_grid) return true;
    if (!AttachWindow(view)) return false;
    m_grid = dynamic_cast<CGridCtrl*>(m_ctrl.data());
    if (!m_grid) return false;
    m_grid->setProperty("mmGridField", QVariant::fromValue<void*>(this));
    if (m_owner) {
        m_owner->InitGrid();
        m_owner->SetupColumns();
    }
    return true;
}

void CMMGridField::OnSubclassed() {
    CGridCtrl* g = dynamic_cast<CGridCtrl*>(m_ctrl.data());
    if (!g) return;
    g->onValidateEdit = [this](int r, int c, const QString& t) { return ValidateEdit(r, c, t); };
    g->onEndEdit = [this](int r, int c, const QString& typed) {
        CGridCell* cell = m_grid->GetCell(r, c);
        const bool inError =
            (dynamic_cast<CMMBaseGridCell*>(cell) || dynamic_cast<CMMGridCellCombo*>(cell)) &&
            cell->error;
        // The heading row is left out, and only cells that carry the error flag get the typed text
        // back; accepted cells keep the text their check gave them.
        if (r >= 1 && inError) {
            cell->text = typed;  // the rejected text stays visible
            m_grid->RedrawCell(r, c);
        }
    };
    // A cell being typed in makes the window changed as an edit field's typing does (its Save
    // offered, its close asking), and refused while what it shows is refused.
    g->onEditChanged = [this](int, int, const QString&) { NotifyChanged(); };
    g->onSelChanged = [this](int r, int c) {
        SetFocusCell(r, c);
        CGridCell* cell = m_grid->GetCell(r, c);
        if (cell && cell->IsComboCell() && m_owner) m_owner->OnComboCell(r - 1, c - 1);
        OnSelectionChanged();
        ShowColumnStatus(c);
    };
    // Returns to the remembered cell if it still exists, for rows may have been deleted meanwhile;
    // otherwise the grid's own focus cell is taken over.
    g->onFocusIn = [this] {
        if (m_focusRow >= 1 && m_grid->IsValidCell(m_focusRow, m_focusCol))
            SetFocusCell(m_focusRow, m_focusCol);
        else
            UpdateFocusCell();
    };
    g->onFocusOut = [this] {
        int r, c;
        m_grid->GetFocusCell(r, c);
        if (CGridCell* cell = m_grid->GetCell(r, c)) {
            cell->state &= ~GVIS_SELECTED;
            m_grid->RedrawCell(r, c);
        }
        // Clicking a row button can itself take the focus from the grid, so the buttons go by
        // whether a focus cell exists, not by the lost focus.
        if (m_owner) m_owner->UpdateRowButtons(m_grid->IsValidCell(r, c));
    };
    g->onRightButtonDown = [this](int r, int c) {
        if (m_owner) m_owner->OnRightButtonDown(r, c);
    };
}

// Before the grid is attached the field's own code decides; afterwards the cells do, and m_code is
// not consulted. Heading cells are skipped, so the corner mark cannot count as an error.
bool CMMGridField::HasError() {
    if (!m_grid) return m_code != 0;
    for (int r = m_grid->GetFixedRowCount(); r < m_grid->GetRowCount(); ++r)
        for (int c = m_grid->GetFixedColumnCount(); c < m_grid->GetColumnCount(); ++c)
            if (CGridCell* cell = m_grid->GetCell(r, c); cell && cell->error) return true;
    return false;
}

bool CMMGridField::EndInPlaceEdit() {
    // The cell's editor takes the focus from the grid, so the grid is not the view's current
    // field while a cell is typed in: a save or a close from the menu ends the edit here. What
    // the edit stores is checked and committed cell by cell as it ends.
    if (m_grid && m_grid->OpenEditor()) m_grid->EndEditing();
    return true;
}

// The whole grid decides, not the cell just edited: with two bad cells, correcting one still
// reports the field as invalid.
void CMMGridField::NotifyChanged() {
    if (!m_view) return;
    m_view->SetModified(true);
    if (HasError())
        m_view->OnFieldInvalid(this);
    else
        m_view->OnFieldValid(this);
}

void CMMGridField::SetCellTextLimit(int row, int col, int limit) {
    CGridCell* c = m_grid ? m_grid->GetCell(row, col) : nullptr;
    if (dynamic_cast<CMMBaseGridCell*>(c) || dynamic_cast<CMMGridCellCombo*>(c))
        c->textLimit = limit;
}

// Refreshes each column that has an info, whatever unit type changed. Painting is held back until
// the texts and headings are all set, and the status line is touched only if this field is the
// view's current one.
void CMMGridField::RefreshColumns(const CUnitsType*) {
    if (!m_grid) return;
    m_grid->setUpdatesEnabled(false);
    for (auto& info : m_infos) {
        const int col = info->Column();
        for (int r = 1; r < m_grid->GetRowCount(); ++r)
            if (auto* cell = dynamic_cast<CMMBaseGridCell*>(m_grid->GetCell(r, col))) {
                cell->RefreshText();
                m_grid->RedrawCell(r, col);
            }
        m_grid->SetItemText(0, col, info->GetHeaderText());
    }
    m_grid->setUpdatesEnabled(true);
    if (m_view && m_view->m_current == this) ShowColumnStatus(m_focusCol);
}

void CMMGridField::OnUnitChanged(CUnitsType type, int16_t) {
    // An owner that returns true has dealt with the change itself, and the standard refresh is
    // skipped.
    if (m_owner && m_owner->OnUnitsChanged(type)) return;
    RefreshColumns(&type);
}

bool CMMGridField::OnValidateCell(int row, int col, const QString& text) {
    return !m_owner || m_owner->ValidateCellText(row - 1, col - 1, text);
}

void CMMGridField::OnSelectionChanged() {
    if (m_owner) m_owner->OnSelectionChanged();
}

void CMMGridField::ShowColumnStatus(int col) {
    if (!m_view) return;
    // A column without an info leaves the previous status text standing.
    if (CMMBaseColumnInfo* info = GetColumnInfo(col)) m_view->SetStatusText(info->GetStatusText());
}

void CMMGridField::SetFocusCell(int row, int col) {
    if (!m_grid) return;
    m_grid->SetFocusCell(row, col);
    // The position is read back from the grid instead of trusting the arguments, so what is
    // remembered is where the grid's focus really is.
    m_grid->GetFocusCell(m_focusRow, m_focusCol);
    const bool valid = m_grid->IsValidCell(m_focusRow, m_focusCol);
    if (valid) {
        // Only a valid cell is remembered here, so after a failed move m_lastRow and m_lastCol
        // still name the last good position for FocusCellOrRemembered.
        m_lastRow = m_focusRow;
        m_lastCol = m_focusCol;
        m_grid->scrollToItem(m_grid->item(m_focusRow, m_focusCol));
        CGridCell* cell = m_grid->GetCell(m_focusRow, m_focusCol);
        if (HasFocus()) {
            cell->state |= GVIS_SELECTED;
            ShowColumnStatus(m_focusCol);
        } else {
            cell->state &= ~GVIS_SELECTED;
        }
        m_grid->RedrawCell(m_focusRow, m_focusCol);
    }
    if (m_owner) m_owner->UpdateRowButtons(valid);
}

// A negative index stands for the remembered one: (-1, 2) keeps the last row and moves to grid
// column 2.
void CMMGridField::FocusCellOrRemembered(int row, int col) {
    SetFocusCell(row < 0 ? m_lastRow : row, col < 0 ? m_lastCol : col);
}

// Row 0 holds the headings, so a remembered position there is not restored. The grid's own focus
// cell then replaces it, and if that is invalid too the row buttons are told that no cell has the
// focus.
void CMMGridField::UpdateFocusCell() {
    if (!m_grid) return;
    if (m_grid->IsValidCell(m_focusRow, m_focusCol) && m_focusRow >= 1) {
        SetFocusCell(m_focusRow, m_focusCol);
        return;
    }
    int r, c;
    m_grid->GetFocusCell(r, c);
    m_focusRow = r;
    m_focusCol = c;
    if (m_grid->IsValidCell(r, c))
        SetFocusCell(r, c);
    else if (m_owner)
        m_owner->UpdateRowButtons(false);
}

void CMMGridField::ReplaceCell(int row, int col, std::unique_ptr<CGridCell> cell) {
    if (m_grid) m_grid->SetCell(row, col, std::move(cell));
}

void CMMGridField::SetColumnInfo(int col, std::unique_ptr<CMMBaseColumnInfo> info) {
    // Removing the old entry first keeps at most one info per column, which GetColumnInfo relies
    // on as it returns the first match.
    std::erase_if(m_infos, [col](const auto& i) { return i->Column() == col; });
    if (m_grid) {
        for (int r = 1; r < m_grid->GetRowCount(); ++r)
            if (auto* cell = dynamic_cast<CMMBaseGridCell*>(m_grid->GetCell(r, col)))
                cell->SetFormatter(info->Formatter());
        // The heading names its unit from the start, not only after the user changes a unit.
        if (col < m_grid->GetColumnCount() && !info->GetHeaderText().isEmpty())
            m_grid->SetItemText(0, col, info->GetHeaderText());
    }
    // The info is moved into the list last, because the cells and the heading above still read
    // from it.
    m_infos.push_back(std::move(info));
}

// The list keeps ownership: the pointer is good only until SetColumnInfo replaces this column's
// info.
CMMBaseColumnInfo* CMMGridField::GetColumnInfo(int col) const {
    for (auto& i : m_infos)
        if (i->Column() == col) return i.get();
    return nullptr;
}

const CBaseFormatter* CMMGridField::GetColumnFormatter(int col) const {
    CMMBaseColumnInfo* i = GetColumnInfo(col);
    return i ? i->Formatter() : nullptr;
}

// Sets one cell's flag and then settles the field. An invalid cell without markInvalid is only
// repainted, its flag unchanged. The corner is updated at the end because it reads the flags set
// here.
void CMMGridField::SetCellValid(int row, int col, bool valid, bool markInvalid) {
    CGridCell* cell = m_grid ? m_grid->GetCell(row, col) : nullptr;
    if (!cell) return;
    if (valid)
        cell->error = false;
    else if (markInvalid)
        cell->error = true;
    ApplyCellColour(cell);
    m_grid->RedrawCell(row, col);
    // The field becomes valid only when no bad cell is left, and is reported invalid only while
    // m_code is 0, so a code already set is not overwritten by a later cell's refusal.
    if (valid && !HasError())
        Validate(true, 0, true);
    else if (!valid && markInvalid && m_code == 0)
        Validate(false, kFieldRejectedChar, true);
    UpdateCornerCell();
}

void CMMGridField::UpdateCornerCell() {
    if (!m_grid || m_grid->GetRowCount() < 1 || m_grid->GetColumnCount() < 1) return;
    CGridCell* corner = m_grid->GetCell(0, 0);
    if (HasError()) {
        corner->text = QStringLiteral("X");
        corner->fore = kErrorColour;
    } else {
        corner->text.clear();
        // An invalid QColor drops the red, leaving the corner without a colour of its own.
        corner->fore = QColor();
    }
    m_grid->RedrawCell(0, 0);
}

// Runs when the grid asks whether a typed text may be stored. The cell checks and stores it, the
// text is rebuilt from the value, and the owner hears of the change before its own check. The
// owner's answer replaces the cell's, and only a yes commits. The view is notified in either case,
// since a refused text must also be reported.
bool CMMGridField::ValidateEdit(int row, int col, const QString& text) {
    if (row < 1) return true;
    CGridCell* cell = m_grid->GetCell(row, col);
    bool result = cell ? cell->ValidateEdit(text) : true;
    SetCellValid(row, col, result, true);
    if (result && m_owner) {
        if (auto* b = dynamic_cast<CMMBaseGridCell*>(m_grid->GetCell(row, col))) {
            b->RefreshText();
            m_grid->RedrawCell(row, col);
        }
        m_owner->OnCellChanged(row - 1, col - 1, m_grid->GetItemText(row, col));
        result = m_owner->ValidateCell(row - 1, col - 1);
        if (result) Commit();
    }
    NotifyChanged();
    return result;
}

// ---- sub-editor

CMMGridSubEditor::CMMGridSubEditor(CMMBaseView* view, unsigned id) : CSubEditor(view) {
    m_field = new CMMGridField(id, this);
    AddField(m_field);
}

CMMGridSubEditor::~CMMGridSubEditor() = default;

CGridCtrl* CMMGridSubEditor::Grid() const {
    return m_field->Grid();
}
int CMMGridSubEditor::DataRowCount() const {
    return Grid() ? Grid()->GetRowCount() - 1 : 0;
}
int CMMGridSubEditor::DataColumnCount() const {
    return Grid() ? Grid()->GetColumnCount() - 1 : 0;
}

namespace {
// The narrowest width in which a text fits on two lines broken at a space.
int TwoLineWidth(const QFontMetrics& metrics, const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int best = metrics.horizontalAdvance(text);
    // Tries each space as the break and keeps the smallest wider line. With words 30, 50 and 20
    // wide and spaces of 5, the whole is 110, the first break gives max(30, 75) = 75 and the
    // second max(85, 20) = 85, so the result is 75. A single word needs its full width.
    for (qsizetype i = 1; i < words.size(); ++i) {
        const int first = metrics.horizontalAdvance(words.mid(0, i).join(QLatin1Char(' ')));
        const int second = metrics.horizontalAdvance(words.mid(i).join(QLatin1Char(' ')));
        best = std::min(best, std::max(first, second));
    }
    return best;
}
}  // namespace

void CMMGridSubEditor::InitGrid() {
    CGridCtrl* g = Grid();
    g->setFont(QApplication::font());
    g->SetColumnCount(1);
    g->SetRowCount(1);
    g->SetFixedRowCount(1);
    g->SetFixedColumnCount(1);
    // Column widths are counted in this unit, so the font must be set before it is measured. The
    // lower bound of 1 keeps columns from getting zero width.
    m_widthUnit = std::max(1, QFontMetrics(g->font()).horizontalAdvance(QStringLiteral("X")));
    g->setColumnWidth(0, std::max(m_widthUnit * 6, 30));
    m_field->UpdateCornerCell();
}

// Adds a column at the right and returns its data index: the first one added is grid column 1 and
// returns 0. With a unit of 8, a requested width of 10 and a header needing 75, the column becomes
// max(80, 75 + 16) = 91 wide.
int CMMGridSubEditor::AddColumn(const QString& header, int widthInUnits,
                                const QString& statusText) {
    CGridCtrl* g = Grid();
    const int col = g->GetColumnCount();
    g->SetColumnCount(col + 1);
    // A header wraps onto two lines: the column is at least as wide as the wider of its two
    // lines, so that no header is cut (a unit at its end is what a reader looks for).
    g->setColumnWidth(col,
                      std::max(widthInUnits * m_widthUnit,
                               TwoLineWidth(QFontMetrics(g->font()), header) + 2 * m_widthUnit));
    CGridCell* h = g->GetCell(0, col);
    h->format = 0x2011;
    g->SetItemText(0, col, header);
    if (!statusText.isEmpty())
        m_field->SetColumnInfo(col, std::make_unique<CMMBaseColumnInfo>(col, header, statusText));
    return col - 1;
}

// Takes a grid column and applies the width as given; the minimum that AddColumn derives from the
// header is not enforced here.
void CMMGridSubEditor::SetColumnWidth(int col, int widthInUnits) {
    if (Grid()) Grid()->setColumnWidth(col, widthInUnits * m_widthUnit);
}

void CMMGridSubEditor::SetRowNumber(int row) {
    CGridCtrl* g = Grid();
    if (g && g->GetFixedColumnCount() > 0)
        g->SetItemText(row + 1, 0, QString::asprintf("%5d", row + 1));
}

void CMMGridSubEditor::RenumberRows() {
    for (int r = 0; r < DataRowCount(); ++r) SetRowNumber(r);
}

// Adds n rows to those present instead of bringing the total to n. With 2 rows, a maximum of 4 and
// n = 3, min(3, 4 - 2) = 2 rows are added. A negative result adds none, and m_maxRows of 0 sets no
// limit.
void CMMGridSubEditor::SetDataRowCount(int n) {
    CGridCtrl* g = Grid();
    int add = n;
    if (m_maxRows > 0) add = std::min(add, m_maxRows - DataRowCount());
    for (int i = 0; i < add; ++i) g->InsertRow(QString());
    RenumberRows();
}

QString CMMGridSubEditor::GetCellText(int row, int col) const {
    return Grid() ? Grid()->GetItemText(row + 1, col + 1) : QString();
}

// Asking for the focus cell may move it: when the grid has no valid one, the remembered cell is
// focused and read again. That may fail too, so callers test for a negative row.
void CMMGridSubEditor::GridFocusCell(int& row, int& col) {
    Grid()->GetFocusCell(row, col);
    if (!Grid()->IsValidCell(row, col)) {
        m_field->FocusCellOrRemembered(-1, -1);
        Grid()->GetFocusCell(row, col);
    }
}

int CMMGridSubEditor::GetFocusRow() {
    int r, c;
    GridFocusCell(r, c);
    return r - 1;
}

int CMMGridSubEditor::GetFocusColumn() {
    int r, c;
    GridFocusCell(r, c);
    return c - 1;
}

void CMMGridSubEditor::SetFocusColumn(int col) {
    // An index out of range is ignored and the former choice stays. The special value -2 that
    // FocusRowAfterCommand knows therefore cannot be set through here.
    if (col >= 0 && col < DataColumnCount()) m_focusColumn = col;
}

// Row and column are grid positions here and in the three methods that follow, unlike in
// ValidateCell, which takes data positions.
void CMMGridSubEditor::SetCellReadOnly(int row, int col) {
    CGridCell* c = Grid()->GetCell(row, col);
    if (!c) return;
    c->state |= GVIS_READONLY;
    ApplyCellColour(c);
    Grid()->RedrawCell(row, col);
}

void CMMGridSubEditor::SetCellEditable(int row, int col) {
    CGridCell* c = Grid()->GetCell(row, col);
    if (!c) return;
    c->state &= ~GVIS_READONLY;
    ApplyCellColour(c);
    Grid()->RedrawCell(row, col);
}

void CMMGridSubEditor::SetColumnReadOnly(int col) {
    for (int r = 1; r < Grid()->GetRowCount(); ++r) SetCellReadOnly(r, col);
}

void CMMGridSubEditor::SetColumnEditable(int col) {
    for (int r = 1; r < Grid()->GetRowCount(); ++r) SetCellEditable(r, col);
}

bool CMMGridSubEditor::IsCellChecked(int row, int col) const {
    auto* c = dynamic_cast<CGridCellCheck*>(Grid()->GetCell(row, col));
    return c && c->checked;
}

void CMMGridSubEditor::SetCheckCell(int row, int col, bool checked) {
    CGridCtrl* g = Grid();
    // Rows are added up to the one asked for (within the maximum).
    while (row >= g->GetRowCount() && !MaxReached()) g->InsertRow(QString());
    RenumberRows();
    CGridCell* old = g->GetCell(row, col);
    // If the maximum stopped the loop before the row was reached there is no cell, and the call
    // has no further effect.
    if (!old) return;
    if (auto* c = dynamic_cast<CGridCellCheck*>(old)) {
        c->checked = checked;
        g->RedrawCell(row, col);
        return;
    }
    auto cell = std::make_unique<CGridCellCheck>();
    // The attributes are copied while the old cell still exists; SetCell then puts the new one in
    // its place.
    cell->CopyAttributes(*old);
    cell->checked = checked;
    g->SetCell(row, col, std::move(cell));
}

// Puts in a new cell even where a text cell already stands, so a cell pointer fetched earlier must
// be fetched again.
void CMMGridSubEditor::CreateTextCell(int row, int col, const QString& text, int limit) {
    CGridCtrl* g = Grid();
    while (row >= g->GetRowCount() && !MaxReached()) g->InsertRow(QString());
    CGridCell* old = g->GetCell(row, col);
    if (!old) return;
    auto cell = std::make_unique<CMMBaseGridCell>();
    cell->CopyAttributes(*old);
    cell->text = text;
    cell->textLimit = limit;
    g->SetCell(row, col, std::move(cell));
}

// Returns the data index of the new row, or -1 if the grid refused. The row numbers are not
// renewed here.
int CMMGridSubEditor::InsertEmptyRow(int row) {
    const int r = Grid()->InsertRow(QString(), row + 1);
    return r < 0 ? -1 : r - 1;
}

// Deletes from the right, so the numbers of the remaining columns and their infos do not shift.
// The extra 1 is the fixed column: n = 3 leaves four grid columns.
void CMMGridSubEditor::TruncateColumns(int n) {
    while (Grid()->GetColumnCount() > n + 1) DeleteColumn(Grid()->GetColumnCount() - 1);
}

void CMMGridSubEditor::DeleteColumn(int col) {
    Grid()->DeleteColumn(col);
    // An empty info displaces the old one, so the deleted column's header, status text and
    // formatter are no longer found under its number.
    m_field->SetColumnInfo(col, std::make_unique<CMMBaseColumnInfo>(col, QString(), QString()));
}

// Each button may be null. One the view already knows is not added a second time, and if the
// window exists the buttons are attached at once.
void CMMGridSubEditor::SetRowButtons(CMMButtonField* insert, CMMButtonField* del,
                                     CMMButtonField* clear, CMMButtonField* append) {
    m_insert = insert;
    m_delete = del;
    m_clear = clear;
    m_append = append;
    for (CMMButtonField* b : {insert, del, clear, append}) {
        if (!b) continue;
        if (!m_view || !m_view->FindField(b->GetId())) AddField(b);
    }
    BindRowButtons(true);
    if (m_view && m_view->GetWnd())
        for (CMMButtonField* b : {insert, del, clear, append})
            if (b) b->Attach(m_view);
    UpdateRowButtons(false);
}

void CMMGridSubEditor::BindRowButtons(bool on) {
    struct Bind {
        CMMButtonField* b;
        void (CMMGridSubEditor::*cmd)();
    };
    for (Bind x :
         {Bind{m_insert, &CMMGridSubEditor::OnInsert}, Bind{m_delete, &CMMGridSubEditor::OnDelete},
          Bind{m_clear, &CMMGridSubEditor::OnClear}, Bind{m_append, &CMMGridSubEditor::OnAppend}}) {
        if (!x.b) continue;
        // The old subscription goes first, so binding twice does not make one click run its
        // command twice. With on false this is all that happens.
        x.b->Unsubscribe(this, kEvClicked);
        if (on)
            x.b->Subscribe(kEvClicked, static_cast<const void*>(this),
                           [this, cmd = x.cmd](zEvent*) {
                               (this->*cmd)();
                               return 0;
                           });
    }
    m_bound = on;
}

static void EnableButton(CMMButtonField* b, bool on) {
    if (b) b->Enable(on);
}

// Read-only switches all four off before anything else is looked at. Delete needs more rows than
// the minimum: with m_minRows at 1 and one row left, it is off.
void CMMGridSubEditor::UpdateRowButtons(bool hasFocusCell) {
    if (m_readOnlyApplied) {
        for (CMMButtonField* b : {m_insert, m_delete, m_append, m_clear}) EnableButton(b, false);
        return;
    }
    const int rows = DataRowCount();
    if (hasFocusCell) {
        EnableButton(m_insert, !MaxReached());
        EnableButton(m_append, !MaxReached());
        EnableButton(m_delete, rows > m_minRows);
        EnableButton(m_clear, rows > 0);
    } else {
        EnableButton(m_insert, false);
        EnableButton(m_delete, false);
        EnableButton(m_append, false);
        // Without a focus cell, Clear is only switched off when there are no rows; otherwise it
        // keeps its state, since it does not depend on a chosen row.
        if (rows == 0) EnableButton(m_clear, false);
    }
}

// Checks the text already in a cell again and marks the result. While read-only is applied every
// existing cell passes, which clears its error mark; a missing cell counts as invalid.
bool CMMGridSubEditor::ValidateCell(int row, int col) {
    CGridCtrl* g = Grid();
    CGridCell* cell = g ? g->GetCell(row + 1, col + 1) : nullptr;
    if (!cell) return false;
    bool valid = true;
    if (!m_readOnlyApplied) {
        // A copy is needed because the cell's check may rewrite its text, as a blank zero does,
        // and the second check must see the same text as the first.
        const QString text = cell->text;
        valid = cell->ValidateEdit(text) && ValidateCellText(row, col, text);
    }
    m_field->SetCellValid(row + 1, col + 1, valid, true);
    return valid;
}

bool CMMGridSubEditor::ValidateRow(int row) {
    bool all = true;
    // ValidateCell stands before && so that it runs for every column; the other way round, cells
    // after the first bad one would not be checked or marked.
    for (int c = 0; c < DataColumnCount(); ++c) all = ValidateCell(row, c) && all;
    return all;
}

// Stops at the first bad row, so the rows below it keep the marks they had.
bool CMMGridSubEditor::ValidateAll() {
    for (int r = 0; r < DataRowCount(); ++r)
        if (!ValidateRow(r)) return false;
    return true;
}

bool CMMGridSubEditor::InsertRow(int row) {
    return Grid()->InsertRow(QString(), row + 1) >= 0;
}

bool CMMGridSubEditor::DeleteRow(int row) {
    return Grid()->DeleteRow(row + 1);
}

bool CMMGridSubEditor::AppendRow() {
    // Index 0 is the heading row, so only a result above 0 is a new data row.
    return Grid()->InsertRow(QString()) > 0;
}

// With the rows go all cells that could be in error, so the field is set valid and the corner
// cleared before a focus cell is looked for. The minimum number of rows is not considered.
void CMMGridSubEditor::DeleteAllRows() {
    Grid()->DeleteNonFixedRows();
    m_field->Validate(true, 0, true);
    m_field->UpdateCornerCell();
    m_field->UpdateFocusCell();
}

void CMMGridSubEditor::SetReadOnly(bool on) {
    m_readOnlyRequested = on;
    // The grid is switched before ApplyReadOnly, which reads IsEditable: in the other order,
    // enabling would find the grid still locked and leave the cells read-only.
    Grid()->SetEditable(!on);
    ApplyReadOnly(on);
    UpdateRowButtons(true);
}

void CMMGridSubEditor::EnableAll() {
    SetReadOnly(false);
}
void CMMGridSubEditor::DisableAll() {
    SetReadOnly(true);
}

void CMMGridSubEditor::ApplyReadOnly(bool readOnly) {
    if (readOnly != m_readOnlyApplied) {
        // The flag must change before ValidateAll, because ValidateCell reads it: switching
        // read-only on clears the errors, and switching it off checks the values afresh.
        m_readOnlyApplied = readOnly;
        ValidateAll();
    }
    const bool ro = readOnly || !Grid()->IsEditable();
    for (int c = 1; c < Grid()->GetColumnCount(); ++c)
        ro ? SetColumnReadOnly(c) : SetColumnEditable(c);
}

void CMMGridSubEditor::FocusRowAfterCommand(int row) {
    int col;
    // The value -2 keeps the column the user was in, which is already a grid column. Any other
    // negative value means the first data column, and a chosen data column is raised by 1.
    if (m_focusColumn == -2)
        col = m_field->RememberedCol();
    else
        col = (m_focusColumn < 0 ? 0 : m_focusColumn) + 1;
    m_field->SetFocusCell(row + 1, col);
}

void CMMGridSubEditor::OnAppend() {
    if (MaxReached() || !AppendRow()) return;
    RenumberRows();
    const int last = DataRowCount() - 1;
    // The focus moves to the new row only if its cells pass; empty cells that need a value are
    // marked red instead, and the focus cell stays where it was.
    if (ValidateRow(last)) FocusRowAfterCommand(last);
    if (!m_field->HasFocus()) m_field->SetFocus();
    Grid()->RedrawAll();
    m_field->Commit();
    Grid()->scrollToBottom();
}

void CMMGridSubEditor::OnInsert() {
    if (MaxReached()) return;
    // The focus row is read before the insertion, and the same index then names the new row for
    // the check and the focus.
    const int row = GetFocusRow();
    if (row < 0 || !InsertRow(row)) return;
    RenumberRows();
    if (ValidateRow(row)) FocusRowAfterCommand(row);
    if (!m_field->HasFocus()) m_field->SetFocus();
    Grid()->RedrawAll();
    m_field->Commit();
}

void CMMGridSubEditor::OnDelete() {
    if (DataRowCount() <= m_minRows) return;
    const int row = GetFocusRow();
    if (row < 0 || !DeleteRow(row) || DataRowCount() == 0) return;
    RenumberRows();
    const bool all = ValidateAll();
    m_field->UpdateCornerCell();
    if (all) {
        // The focus stays at the same index, or moves up if the last row went: deleting row 4 of 0
        // to 4 leaves four rows, so min(4, 3) gives row 3.
        FocusRowAfterCommand(std::min(row, DataRowCount() - 1));
        if (m_view) m_view->OnFieldValid(m_field);
    }
    if (!m_field->HasFocus()) m_field->SetFocus();
    Grid()->RedrawAll();
    m_field->Commit();
}

void CMMGridSubEditor::OnClear() {
    QWidget* owner = m_view ? m_view->GetWnd() : nullptr;
    if (UiMessages().AskYesNo(2568, UiText(2568), owner) != EUiAnswer::Yes) return;
    // The column is chosen before the rows go, because SetFocusCell remembers a position only
    // while its cell is valid. The value -2 means the first data column here.
    m_field->FocusCellOrRemembered(-1, (m_focusColumn < 0 ? 0 : m_focusColumn) + 1);
    Clear();
    m_field->Commit();
    // The grid takes the focus only if Clear left or created rows.
    if (DataRowCount() > 0) m_field->SetFocus();
}
