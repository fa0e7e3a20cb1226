#pragma once
// A grid over QTableWidget shaped like the grid kit the editors were written for: cells are
// objects owned by the grid (replaceable, with a state word, colours, an in-place text limit and
// per-character and live checks); row 0 and column 0 are the fixed header row and column.
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <vector>

enum EGridCellState : unsigned {
    GVIS_FOCUSED = 0x1,
    GVIS_SELECTED = 0x2,
    GVIS_READONLY = 0x8,
    GVIS_FIXED = 0x10,
    GVIS_FIXEDROW = 0x20,
    GVIS_FIXEDCOL = 0x40,
    GVIS_MODIFIED = 0x80,
};

class CGridCtrl;

class CGridCell {
public:
    virtual ~CGridCell() = default;
    QString text;
    unsigned state = 0;
    QColor back;  // invalid: default (white)
    QColor fore;  // invalid: default (black)
    unsigned format = 0;
    int textLimit = 0;  // most characters of the in-place editor, 0 no limit
    bool error = false;

    // The in-place editor asks for every printable character typed.
    virtual bool IsCharValid(QChar) { return true; }
    // The kit's check of an edited text before it is stored.
    virtual bool ValidateEdit(const QString&) { return true; }
    // Run with the editor's text on every change; answers validity.
    virtual bool LiveCheck(CGridCtrl&, int, int, const QString&) { return true; }
    virtual bool IsCheckCell() const { return false; }
    virtual bool IsComboCell() const { return false; }
    // Copies the kit attributes (state, colours, format, limit) from another cell.
    void CopyAttributes(const CGridCell& o);
};

class CGridCellCheck : public CGridCell {
public:
    bool checked = false;
    bool IsCheckCell() const override { return true; }
};

class CGridCellCombo : public CGridCell {
public:
    QStringList options;
    bool IsComboCell() const override { return true; }
};

class CGridCtrl : public QTableWidget {
public:
    explicit CGridCtrl(QWidget* parent = nullptr);
    ~CGridCtrl() override;

    int GetRowCount() const { return static_cast<int>(m_cells.size()); }
    int GetColumnCount() const { return m_cols; }
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return m_fixedCols; }
    void SetRowCount(int n);
    void SetColumnCount(int n);
    void SetFixedRowCount(int n);
    void SetFixedColumnCount(int n);
    // Inserts an empty row before `row` (or appends with -1); answers its index, -1 on failure.
    int InsertRow(const QString& heading, int row = -1);
    bool DeleteRow(int row);
    bool DeleteColumn(int col);
    void DeleteNonFixedRows();

    CGridCell* GetCell(int row, int col) const;
    // Puts `cell` in place of the old one (the old cell is deleted).
    void SetCell(int row, int col, std::unique_ptr<CGridCell> cell);
    QString GetItemText(int row, int col) const;
    void SetItemText(int row, int col, const QString& text);
    void SetItemState(int row, int col, unsigned state);
    unsigned GetItemState(int row, int col) const;
    void SetColumnWidthPx(int col, int px) { setColumnWidth(col, px); }
    void RedrawCell(int row, int col);
    void RedrawAll();

    bool IsEditable() const { return m_editable; }
    void SetEditable(bool on) { m_editable = on; }
    bool IsValidCell(int row, int col) const {
        return row >= 0 && col >= 0 && row < GetRowCount() && col < m_cols;
    }
    void SetFocusCell(int row, int col);
    void GetFocusCell(int& row, int& col) const;
    bool CanEditCell(int row, int col) const;
    // Starts the in-place editor of a cell (tests and the mouse use it).
    void EditCell(int row, int col);
    // Ends the running in-place edit now, storing its text (as Return does).
    void EndEditing();

    // Notifications to the owner.
    std::function<bool(int, int, const QString&)> onValidateEdit;  // end of edit, text stored
    std::function<void(int, int, const QString&)> onEndEdit;       // after validation, typed text
    std::function<void(int, int)> onSelChanged;                    // focus cell moved
    std::function<void(int, int)> onCheckChanged;
    // The in-place editor's text changed (after the cell's live check), as the user types.
    std::function<void(int, int, const QString&)> onEditChanged;
    std::function<void(int, int)> onRightButtonDown;
    std::function<void()> onFocusIn;
    std::function<void()> onFocusOut;

    // Called by the in-place editor (internal).
    void SetOpenEditor(QWidget* editor) { m_openEditor = editor; }
    // The in-place editor while an edit runs, else null.
    QWidget* OpenEditor() const { return m_openEditor.data(); }
    void EndInPlaceEdit(int row, int col, const QString& text);

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void SyncItem(int row, int col);
    void Rebuild();
    std::vector<std::vector<std::unique_ptr<CGridCell>>> m_cells;
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    bool m_editable = true;
    bool m_syncing = false;
    QPointer<QWidget> m_openEditor;
};
