#pragma once
// Grids inside forms: the grid that is also a field and follows unit changes, the sub-editor that
// owns it with its columns, row buttons and validation, and cells and columns that carry
// formatting and error state. Data coordinates count from 0 after the fixed header row and row
// number column (data row r is grid row r + 1).
#include <QPointer>
#include <memory>
#include <vector>

#include "desktop/ui/field.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_number.h"
#include "platform/desktop/grid_ctrl.h"

class CMMButtonField;
class CMMGridSubEditor;
class CMMGridField;

// Error codes of grid cells.
enum EGridCellError {
    kCellOk = 0,
    kCellEmpty = 1,
    kCellRange = 2,
    kCellNotNumber = 4,
    kCellRejected = 6
};

// What the grid field checks and colours on its own cells, text and combo cells alike.
struct SMMCellChecks {
    int errorCode = 0;
    bool keepColour = false;
    int filterKind = kInputReal;
    bool rangeCheck = true;
};

class CMMBaseGridCell : public CGridCell, public SMMCellChecks {
public:
    virtual bool IsModified() const { return state & GVIS_MODIFIED; }
    virtual void SetModified(bool on) { on ? state |= GVIS_MODIFIED : state &= ~GVIS_MODIFIED; }
    virtual void RefreshText() {}
    // The column's formatter; a numeric cell keeps it when it formats values of its type.
    virtual void SetFormatter(const CBaseFormatter*) {}
    void UpdateBackColour();
};

class CMMGridCellCombo : public CGridCellCombo, public SMMCellChecks {};

// A cell holding a number of type T, shown, parsed and range-checked through core's formatter.
template <typename T>
class CMMNumericGridCell : public CMMBaseGridCell {
public:
    T value{};
    const TFormatter<T>* fmt = nullptr;
    bool blankWhenZero = false;

    bool IsCharValid(QChar c) override { return IsCharAllowed(c, filterKind); }
    void RefreshText() override;
    bool ValidateEdit(const QString& t) override;
    bool LiveCheck(CGridCtrl& grid, int row, int col, const QString& t) override;
    void SetFormatter(const CBaseFormatter* f) override;
};

extern template class CMMNumericGridCell<double>;
extern template class CMMNumericGridCell<uint16_t>;
extern template class CMMNumericGridCell<int16_t>;

// A column's header and status texts; "%Unit" is replaced by the formatter's unit, "%min" and
// "%max" by its limits in display form, "%BJHDim" by the pore dimension's unit.
class CMMBaseColumnInfo {
public:
    CMMBaseColumnInfo(int column, const QString& header, const QString& status,
                      bool poreSizeFlag = false)
        : m_flag(poreSizeFlag), m_column(column), m_header(header), m_status(status) {}
    CMMBaseColumnInfo(const CMMBaseColumnInfo&) = delete;
    CMMBaseColumnInfo& operator=(const CMMBaseColumnInfo&) = delete;
    virtual ~CMMBaseColumnInfo() = default;
    virtual QString GetHeaderText() const;
    virtual QString GetStatusText() const;
    virtual const CBaseFormatter* Formatter() const { return nullptr; }
    int Column() const { return m_column; }

protected:
    // The limits as the display shows them (empty without a formatter).
    virtual QString MinText() const { return {}; }
    virtual QString MaxText() const { return {}; }

    bool m_flag;
    int m_column;
    QString m_header, m_status;
};

// A column of T values with its formatter: a shared one (a value class's) or one of its own.
template <typename T>
class CMMColumnInfo : public CMMBaseColumnInfo {
public:
    CMMColumnInfo(int column, const QString& header, const QString& status,
                  const TFormatter<T>& formatter, bool poreSizeFlag = false)
        : CMMBaseColumnInfo(column, header, status, poreSizeFlag), m_fmt(&formatter) {}
    CMMColumnInfo(int column, const QString& header, const QString& status,
                  std::unique_ptr<TFormatter<T>> formatter, bool poreSizeFlag = false)
        : CMMBaseColumnInfo(column, header, status, poreSizeFlag),
          m_own(std::move(formatter)),
          m_fmt(m_own.get()) {}
    const CBaseFormatter* Formatter() const override { return m_fmt; }

protected:
    QString MinText() const override {
        return m_fmt->FormatDisplayText(m_fmt->GetMinimum()).ToQString().trimmed();
    }
    QString MaxText() const override {
        return m_fmt->FormatDisplayText(m_fmt->GetMaximum()).ToQString().trimmed();
    }

private:
    std::unique_ptr<TFormatter<T>> m_own;
    const TFormatter<T>* m_fmt;
};

class CMMGridField : public CMMField, public CBaseUnitsNotify {
public:
    CMMGridField(unsigned id, CMMGridSubEditor* owner) : CMMField(id), m_owner(owner) {}
    ~CMMGridField() override;
    bool Attach(CMMBaseView* view) override;
    bool HasError() override;
    void NotifyChanged() override;
    bool EndInPlaceEdit() override;
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    void OnUnitsChanged() override { RefreshColumns(nullptr); }

    CGridCtrl* Grid() const { return m_grid.data(); }
    virtual void SetCellTextLimit(int row, int col, int limit);
    // Re-shows the columns after a change of `type` (null: of every type).
    virtual void RefreshColumns(const CUnitsType* type);
    virtual bool OnValidateCell(int row, int col, const QString& text);
    virtual void OnSelectionChanged();
    // Kit coordinates.
    void SetFocusCell(int row, int col);
    void FocusCellOrRemembered(int row, int col);
    void UpdateFocusCell();
    void ReplaceCell(int row, int col, std::unique_ptr<CGridCell> cell);
    void SetColumnInfo(int col, std::unique_ptr<CMMBaseColumnInfo> info);
    CMMBaseColumnInfo* GetColumnInfo(int col) const;
    const CBaseFormatter* GetColumnFormatter(int col) const;
    void SetCellValid(int row, int col, bool valid, bool markInvalid);
    void UpdateCornerCell();
    bool ValidateEdit(int row, int col, const QString& text);
    int RememberedRow() const { return m_focusRow; }
    int RememberedCol() const { return m_focusCol; }

protected:
    void OnSubclassed() override;

private:
    void ShowColumnStatus(int col);
    CMMGridSubEditor* m_owner;
    QPointer<CGridCtrl> m_grid;
    int m_focusRow = -1, m_focusCol = -1;
    int m_lastRow = -1, m_lastCol = -1;
    std::vector<std::unique_ptr<CMMBaseColumnInfo>> m_infos;
};

class CMMGridSubEditor : public CSubEditor {
public:
    CMMGridSubEditor(CMMBaseView* view, unsigned id);
    ~CMMGridSubEditor() override;

    void EnableAll() override;
    void DisableAll() override;
    virtual void SetupColumns() = 0;
    virtual void BindRowButtons(bool on);
    virtual void UpdateRowButtons(bool hasFocusCell);
    virtual bool ValidateCellText(int, int, const QString&) { return true; }
    virtual void OnCellChanged(int, int, const QString&) {}
    virtual bool ValidateRow(int row);
    virtual bool ValidateAll();
    virtual bool OnUnitsChanged(const CUnitsType&) { return false; }
    virtual void OnComboCell(int, int) {}
    virtual void OnSelectionChanged() {}
    virtual void OnRightButtonDown(int, int) {}
    virtual bool InsertRow(int row);
    virtual bool DeleteRow(int row);
    virtual void Clear() { DeleteAllRows(); }
    virtual bool AppendRow();
    virtual void ApplyReadOnly(bool readOnly);

    void InitGrid();
    int AddColumn(const QString& header, int widthInUnits, const QString& statusText = {});
    void SetColumnWidth(int col, int widthInUnits);
    void SetRowNumber(int row);
    void RenumberRows();
    void SetDataRowCount(int n);
    QString GetCellText(int row, int col) const;
    int GetFocusRow();
    int GetFocusColumn();
    void SetFocusColumn(int col);
    void SetCellReadOnly(int row, int col);
    void SetCellEditable(int row, int col);
    void SetColumnReadOnly(int col);
    void SetColumnEditable(int col);
    bool IsCellChecked(int row, int col) const;
    void SetCheckCell(int row, int col, bool checked);
    void CreateTextCell(int row, int col, const QString& text, int limit);
    int InsertEmptyRow(int row);
    void TruncateColumns(int n);
    void DeleteColumn(int col);
    void SetRowButtons(CMMButtonField* insert, CMMButtonField* del, CMMButtonField* clear,
                       CMMButtonField* append);
    void SetReadOnly(bool on);
    void DeleteAllRows();
    bool ValidateCell(int row, int col);
    void SetRowLimits(int minRows, int maxRows) {
        m_minRows = minRows;
        m_maxRows = maxRows;
    }
    int DataRowCount() const;
    int DataColumnCount() const;
    bool IsReadOnly() const { return m_readOnlyApplied; }
    CMMGridField* GridField() const { return m_field; }
    CGridCtrl* Grid() const;

    // The row commands of the buttons.
    void OnAppend();
    void OnInsert();
    void OnDelete();
    void OnClear();

protected:
    CMMButtonField* m_insert = nullptr;
    CMMButtonField* m_delete = nullptr;
    CMMButtonField* m_append = nullptr;
    CMMButtonField* m_clear = nullptr;
    CMMGridField* m_field;
    int m_maxRows = 0, m_minRows = 0;
    int m_widthUnit = 1;
    bool m_readOnlyApplied = false, m_readOnlyRequested = false;
    int m_focusColumn = -1;
    bool m_bound = false;

private:
    void FocusRowAfterCommand(int row);
    // The grid's focus cell (header included); a grid without one first gets the remembered
    // cell or the first.
    void GridFocusCell(int& row, int& col);
    bool MaxReached() const { return m_maxRows > 0 && DataRowCount() >= m_maxRows; }
};

CMMGridField* GridFieldOf(CGridCtrl& grid);
