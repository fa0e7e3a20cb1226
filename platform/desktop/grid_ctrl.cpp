/*
 * Shows a matrix of owned cell objects through QTableWidget items. The cells hold the real data
 * and SyncItem copies them to the items, so a change made directly on a cell shows only after a
 * redraw. A finished edit travels from the delegate to EndInPlaceEdit, into the cell, and back out
 * to the item; a check box click goes from item to cell. While m_syncing is set, the table's own
 * change signals are ignored, so writes from code are not taken for the user's. Structural changes
 * alter m_cells first and then call Rebuild.
 */
#include "platform/desktop/grid_ctrl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "platform/desktop/control_hook.h"

// Text, the error flag and whatever a derived cell adds stay as they are.
void CGridCell::CopyAttributes(const CGridCell& o) {
    state = o.state;
    back = o.back;
    fore = o.fore;
    format = o.format;
    textLimit = o.textLimit;
}

namespace {
// The in-place editor: a line edit that filters characters and live-checks its text against its
// cell, or a combo box for combo cells.
class CGridDelegate : public QStyledItemDelegate {
public:
    explicit CGridDelegate(CGridCtrl* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& idx) const override {
        const int row = idx.row(), col = idx.column();
        CGridCell* cell = m_grid->GetCell(row, col);
        // Returning null makes Qt open no editor, which is how fixed and read-only cells, and a
        // grid switched off for editing, refuse one.
        if (!cell || !m_grid->CanEditCell(row, col)) return nullptr;
        if (cell->IsComboCell()) {
            auto* cb = new QComboBox(parent);
            // The cast rests on IsComboCell alone, so a cell answering true there must derive from
            // CGridCellCombo.
            cb->addItems(static_cast<CGridCellCombo*>(cell)->options);
            // The box is not editable, so a text missing from the options selects nothing new and
            // the first option stays current.
            cb->setCurrentText(cell->text);
            m_grid->SetOpenEditor(cb);
            return cb;
        }
        auto* ed = new QLineEdit(parent);
        ed->setObjectName(QStringLiteral("gridInPlaceEdit"));
        if (cell->textLimit > 0) ed->setMaxLength(cell->textLimit);
        m_grid->SetOpenEditor(ed);
        auto* hook = new CControlHook(ed);
        CGridCtrl* grid = m_grid;
        // Captures the position rather than the cell pointer, since SetCell may replace the cell
        // while the editor is open. Without a cell, the character is let through.
        hook->onChar = [grid, row, col](QChar c) {
            CGridCell* cl = grid->GetCell(row, col);
            return !cl || cl->IsCharValid(c);
        };
        // textEdited fires for the user's changes but not for setText, so filling the editor at
        // the start runs no check.
        QObject::connect(ed, &QLineEdit::textEdited, ed, [grid, ed, row, col](const QString& t) {
            CGridCell* cl = grid->GetCell(row, col);
            if (!cl) return;
            cl->LiveCheck(*grid, row, col, t);
            QPalette pal = ed->palette();
            // The colour follows the cell's error flag, not LiveCheck's answer, so a check has to
            // set that flag to turn the editor red.
            pal.setColor(QPalette::Base, cl->error ? QColor(255, 0, 0) : QColor(255, 255, 255));
            ed->setPalette(pal);
            if (grid->onEditChanged) grid->onEditChanged(row, col, t);
        });
        return ed;
    }
    // Only the line edit is filled here; a combo box got its text in createEditor.
    void setEditorData(QWidget* editor, const QModelIndex& idx) const override {
        if (auto* ed = qobject_cast<QLineEdit*>(editor))
            ed->setText(m_grid->GetItemText(idx.row(), idx.column()));
    }
    // The model is bypassed: the text goes into the cell, and SyncItem then writes the item.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& idx) const override {
        QString text;
        if (auto* ed = qobject_cast<QLineEdit*>(editor))
            text = ed->text();
        else if (auto* cb = qobject_cast<QComboBox*>(editor))
            text = cb->currentText();
        m_grid->EndInPlaceEdit(idx.row(), idx.column(), text);
    }

private:
    CGridCtrl* m_grid;
};
}  // namespace

CGridCtrl::CGridCtrl(QWidget* parent) : QTableWidget(parent) {
    // The fixed row and column are ordinary cells, so Qt's own headers are hidden.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setItemDelegate(new CGridDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(false);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int r, int c, int, int) {
        // The row is -1 when the current cell is cleared, which is not reported as a move.
        if (!m_syncing && onSelChanged && r >= 0) onSelChanged(r, c);
    });
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (m_syncing) return;
        CGridCell* cell = GetCell(it->row(), it->column());
        if (cell && cell->IsCheckCell()) {
            auto* cc = static_cast<CGridCellCheck*>(cell);
            bool now = it->checkState() == Qt::Checked;
            // itemChanged fires for other item changes as well, so the stored state is compared
            // and only a real toggle is reported.
            if (now != cc->checked) {
                cc->checked = now;
                if (onCheckChanged) onCheckChanged(it->row(), it->column());
            }
        }
    });
}

CGridCtrl::~CGridCtrl() = default;

void CGridCtrl::Rebuild() {
    m_syncing = true;
    setRowCount(GetRowCount());
    setColumnCount(m_cols);
    // m_syncing is a plain flag, not a counter, and SyncItem clears it on leaving. Code that needs
    // it set must not expect it to survive a SyncItem call.
    m_syncing = false;
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < m_cols; ++c) SyncItem(r, c);
}

static std::unique_ptr<CGridCell> NewCell() {
    return std::make_unique<CGridCell>();
}

void CGridCtrl::SetRowCount(int n) {
    if (n < 0) n = 0;
    while (GetRowCount() > n) m_cells.pop_back();
    while (GetRowCount() < n) {
        std::vector<std::unique_ptr<CGridCell>> row;
        row.reserve(static_cast<size_t>(m_cols));
        for (int c = 0; c < m_cols; ++c) row.push_back(NewCell());
        m_cells.push_back(std::move(row));
    }
    Rebuild();
}

void CGridCtrl::SetColumnCount(int n) {
    if (n < 0) n = 0;
    // The column count is kept apart from the rows, so it holds even while there are none, and
    // rows added later get their full width.
    m_cols = n;
    for (auto& row : m_cells) {
        while (static_cast<int>(row.size()) > n) row.pop_back();
        while (static_cast<int>(row.size()) < n) row.push_back(NewCell());
    }
    Rebuild();
}

void CGridCtrl::SetFixedRowCount(int n) {
    m_fixedRows = n;
    // Grows the grid when it is too small but never shrinks it. The Rebuild below is needed even
    // when the size stays, because colours and edit flags depend on the fixed count.
    if (GetRowCount() < n) SetRowCount(n);
    Rebuild();
}

void CGridCtrl::SetFixedColumnCount(int n) {
    m_fixedCols = n;
    if (m_cols < n) SetColumnCount(n);
    Rebuild();
}

int CGridCtrl::InsertRow(const QString& heading, int row) {
    // A negative row appends. With 1 fixed row and 5 rows in all, row 0 is refused, 1 to 4 insert
    // before that row, and 5 appends.
    if (row >= 0 && (row < m_fixedRows || row > GetRowCount())) return -1;
    std::vector<std::unique_ptr<CGridCell>> cells;
    cells.reserve(static_cast<size_t>(m_cols));
    for (int c = 0; c < m_cols; ++c) cells.push_back(NewCell());
    if (!cells.empty()) cells[0]->text = heading;
    int at = row < 0 ? GetRowCount() : row;
    m_cells.insert(m_cells.begin() + at, std::move(cells));
    // The table's items are not shifted: the table gains a row at its end and each item is
    // rewritten from the cell now at its position.
    Rebuild();
    return at;
}

bool CGridCtrl::DeleteRow(int row) {
    if (row < m_fixedRows || row >= GetRowCount()) return false;
    m_cells.erase(m_cells.begin() + row);
    Rebuild();
    return true;
}

bool CGridCtrl::DeleteColumn(int col) {
    if (col < 0 || col >= m_cols) return false;
    for (auto& row : m_cells) row.erase(row.begin() + col);
    --m_cols;
    Rebuild();
    return true;
}

void CGridCtrl::DeleteNonFixedRows() {
    SetRowCount(m_fixedRows);
}

// The grid keeps ownership. The pointer survives row insertions, which move only the owning
// pointers, but not SetCell on that position or the removal of its row or column.
CGridCell* CGridCtrl::GetCell(int row, int col) const {
    if (!IsValidCell(row, col)) return nullptr;
    return m_cells[row][col].get();
}

void CGridCtrl::SetCell(int row, int col, std::unique_ptr<CGridCell> cell) {
    // A cell offered for an invalid position is destroyed on return, as ownership has already
    // passed to this call.
    if (!IsValidCell(row, col) || !cell) return;
    m_cells[row][col] = std::move(cell);
    SyncItem(row, col);
}

QString CGridCtrl::GetItemText(int row, int col) const {
    CGridCell* c = GetCell(row, col);
    return c ? c->text : QString();
}

void CGridCtrl::SetItemText(int row, int col, const QString& text) {
    if (CGridCell* c = GetCell(row, col)) {
        c->text = text;
        SyncItem(row, col);
    }
}

void CGridCtrl::SetItemState(int row, int col, unsigned state) {
    if (CGridCell* c = GetCell(row, col)) {
        // Replaces the whole word. To lock an edited cell (0x80) pass 0x88; 0x8 alone would drop
        // the modified mark.
        c->state = state;
        SyncItem(row, col);
    }
}

unsigned CGridCtrl::GetItemState(int row, int col) const {
    CGridCell* c = GetCell(row, col);
    return c ? c->state : 0;
}

// Creates the item on first use, then derives its text, flags and colours from the cell. The table
// owns the item.
void CGridCtrl::SyncItem(int row, int col) {
    CGridCell* cell = GetCell(row, col);
    if (!cell) return;
    m_syncing = true;
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem();
        setItem(row, col, it);
    }
    const bool fixed = row < m_fixedRows || col < m_fixedCols;
    it->setText(cell->IsCheckCell() ? QString() : cell->text);
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // m_editable is not part of the flags: CanEditCell tests it when an editor is requested, so
    // SetEditable needs no redraw.
    if (!fixed && !(cell->state & GVIS_READONLY)) fl |= Qt::ItemIsEditable;
    if (cell->IsCheckCell()) {
        fl |= Qt::ItemIsUserCheckable;
        it->setCheckState(static_cast<CGridCellCheck*>(cell)->checked ? Qt::Checked
                                                                      : Qt::Unchecked);
    }
    it->setFlags(fl);
    QColor back = cell->back;
    if (!back.isValid()) back = fixed ? QColor(240, 240, 240) : QColor(255, 255, 255);
    it->setBackground(back);
    it->setForeground(cell->fore.isValid() ? cell->fore : QColor(0, 0, 0));
    if (fixed) it->setTextAlignment(Qt::AlignCenter);
    m_syncing = false;
}

void CGridCtrl::RedrawCell(int row, int col) {
    SyncItem(row, col);
}

void CGridCtrl::RedrawAll() {
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < m_cols; ++c) SyncItem(r, c);
}

// Moves the focus cell without calling onSelChanged; an invalid position clears it.
void CGridCtrl::SetFocusCell(int row, int col) {
    m_syncing = true;
    if (IsValidCell(row, col))
        setCurrentCell(row, col);
    else
        setCurrentCell(-1, -1);
    m_syncing = false;
}

void CGridCtrl::GetFocusCell(int& row, int& col) const {
    row = currentRow();
    col = currentColumn();
}

bool CGridCtrl::CanEditCell(int row, int col) const {
    CGridCell* c = GetCell(row, col);
    return m_editable && c && row >= m_fixedRows && col >= m_fixedCols &&
           !(c->state & GVIS_READONLY);
}

void CGridCtrl::EditCell(int row, int col) {
    if (!CanEditCell(row, col)) return;
    // Not guarded by m_syncing, so onSelChanged runs if this moves the current cell.
    setCurrentCell(row, col);
    editItem(item(row, col));
}

void CGridCtrl::EndEditing() {
    QWidget* ed = m_openEditor.data();
    // Cleared before the commit, so a callback that calls EndEditing again finds no editor and
    // returns. commitData reaches EndInPlaceEdit through the delegate.
    m_openEditor = nullptr;
    if (!ed) return;
    commitData(ed);
    closeEditor(ed, QAbstractItemDelegate::NoHint);
}

void CGridCtrl::EndInPlaceEdit(int row, int col, const QString& text) {
    CGridCell* cell = GetCell(row, col);
    if (!cell) return;
    cell->text = text;
    cell->state |= GVIS_MODIFIED;
    // The text is already stored and marked modified, so the handler can still change the cell
    // before SyncItem shows it. onEndEdit then gets the text as typed, not the cell's.
    if (onValidateEdit) onValidateEdit(row, col, text);
    SyncItem(row, col);
    if (onEndEdit) onEndEdit(row, col, text);
}

void CGridCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // An editor closed is gone from the edit, though it is deleted only later.
    if (editor == m_openEditor.data()) m_openEditor = nullptr;
    QTableWidget::closeEditor(editor, hint);
}

void CGridCtrl::focusInEvent(QFocusEvent* e) {
    QTableWidget::focusInEvent(e);
    if (onFocusIn) onFocusIn();
}

void CGridCtrl::focusOutEvent(QFocusEvent* e) {
    QTableWidget::focusOutEvent(e);
    if (onFocusOut) onFocusOut();
}

void CGridCtrl::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton && m_editable && onRightButtonDown) {
        // Outside the cells the index is invalid and the handler gets -1, -1. It runs before the
        // base class handles the press, so the current cell is still the earlier one.
        QModelIndex idx = indexAt(e->position().toPoint());
        onRightButtonDown(idx.row(), idx.column());
    }
    QTableWidget::mousePressEvent(e);
}

bool CGridCtrl::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab leave the grid for the next or previous control of the dialog: past the
    // item view's own Tab handling, which would move between cells.
    return QWidget::focusNextPrevChild(next);  // NOLINT(bugprone-parent-virtual-call)
}
