// The grid of a pressure table, one class for four uses chosen by a table kind: the target
// pressures of an analysis (kind 6), the interpolation pressures of a report, absolute or
// relative (kinds 4 and 5), and the points of a data set with a check box per report (kind 1).
// Beside it the small dialog that edits one value written into several rows of a column.
#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/formatter.h"
#include "desktop/sample/pressure_data.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/grid_field.h"

class CReportListBase;

enum EPTableIds : unsigned {
    kPTableColumnEditorTemplate = 1370,
    kCtlColumnValueLabel = 2599,
    kCtlColumnValueUnits = 2600,
    kCtlColumnValue = 2601,
    // The popup menus of the analysis table's columns: the interval column has its own wording.
    kPTableColumnMenu = 101,
    kPTableIntervalMenu = 3552,
    kCmdColumnEditSelected = 40001,
    kCmdColumnEditAll = 40002,
    kCmdColumnDefaultSelected = 40003,
    kCmdColumnDefaultAll = 40004,
};

// Registers the column editor's form (again is harmless).
void RegisterPTableTemplates();

// The grid of a pressure table. Kind 1: the points of a data set, values read-only, one check
// box column per report type of the report list (all hidden until one is shown). Kinds 4 and 5:
// interpolation pressures, absolute or relative, one editable column. Kind 6: the segments of an
// analysis, each from the end of the one before to its own end pressure.
// Observes the unit selection: a change of units builds titles, prompts and values again.
class CPTable : public CMMGridSubEditor, public CBaseUnitsNotify {
public:
    enum EKind { kPoints = 1, kInterpAbsolute = 4, kInterpRelative = 5, kAnalysis = 6 };
    // The columns of kind 6.
    enum EAnalysisColumn { kStart = 0, kIncrement, kDose, kInterval, kEnd, kAnalysisColumns };
    static constexpr int kMaxRows = 2000;

    // `reports` names the report types of the points' flag bits (kind 1 only).
    CPTable(CMMBaseView* view, unsigned gridId, int kind, std::vector<CPressureData>& rows,
            bool highRange, const CReportListBase* reports = nullptr);
    ~CPTable() override;

    void SetupColumns() override { Fill(); }
    // An undo or a reload of the record shows the rows again.
    void Refresh() override;
    // Columns and rows built again.
    virtual void Reset();
    virtual void Fill();
    bool ValidateCellText(int row, int col, const QString& text) override;
    void OnCellChanged(int row, int col, const QString& text) override {
        CommitCell(row, col, text);
    }
    void CommitCell(int row, int col, const QString& text);
    void CommitCheckCell(int row, int col, const QString& text);
    bool InsertRow(int row) override;
    bool DeleteRow(int row) override;
    void Clear() override;
    bool AppendRow() override;
    // Kind 1: that report's flag on every point.
    void SetReportFlagForAll(uint16_t code, bool on);
    // Kind 1: points of a table that holds absolute pressures only have no relative column.
    void SetAbsoluteOnly(bool on) { m_absoluteOnly = on; }
    // Kind 6: pressures typed and shown as absolute pressures (a thousand times the stored
    // relative value); the columns are built again.
    void SetAbsoluteEntry(bool on);
    bool IsAbsoluteEntry() const { return m_absoluteEntry; }
    // Kind 6: without the dose columns the dose increment and the interval are hidden.
    void SetShowDoseColumns(bool on) { m_showDoseColumns = on; }
    // The grid's own per-type hook stays as it is; a change of the unit selection rebuilds all.
    using CMMGridSubEditor::OnUnitsChanged;
    void OnUnitsChanged() override { Reset(); }

    // Kind 6: the popup of a data cell of the increment, dose or interval column at a point of
    // the screen; its commands set one value, typed or the default, in several rows.
    void OnRightButtonDown(int row, int col) override;
    void OnCellRightClick(int row, int col, QPoint global);
    // The column editor on `text`; true with the typed text in `text` when closed with OK.
    bool EditColumnValue(int col, QString& text, bool allRows);
    // Commits the text to the column's cells of the marked rows (every row with `allRows`, the
    // clicked row when none is marked), then shows the table again.
    void ApplyToRows(int row, int col, const QString& text, bool allRows);

    // The popup menu: the chosen command or 0. A menu by default; a test answers it.
    std::function<int(unsigned menuId, QPoint global)> choosePopupCommand;

    int Kind() const { return m_kind; }
    int FirstReportColumn() const { return m_firstReportColumn; }
    std::vector<CPressureData>& Rows() { return m_rows; }

    // The table rules without a grid. The pressure a row is judged by: value 3 in kind 4, value
    // 1 otherwise.
    static unsigned PressureIndex(int kind) { return kind == kInterpAbsolute ? 3 : 1; }
    // The pressure of a new row before `row`, and of a row appended, rounded as displayed.
    static double InsertedPressure(const std::vector<CPressureData>& rows, int row, int kind,
                                   bool absoluteEntry = false);
    static double AppendedPressure(const std::vector<CPressureData>& rows, int kind,
                                   bool absoluteEntry = false);
    // Whether `v` may stand in `row`: above the kind's lower limit, and keeping the table rising
    // and then falling, never falling and rising again.
    static bool IsPressureAccepted(const std::vector<CPressureData>& rows, int row, double v,
                                   int kind);
    static const TFormatter<double>& PressureFormatter(int kind, bool highRange);
    // Amount dosed per dose of a segment's targets.
    static const TFormatter<double>& DoseIncrementFormatter();

protected:
    void LoadRows();
    void ShowRow(int row);
    void AddReportColumns();
    // Kind 6 shows one default row for an empty table without storing it: an edit stores it.
    void KeepShownDefaultRow();
    // Kind 6: the pressure in a text of a pressure column, stored relative; the value type's
    // default when the text is no number.
    double ParseAnalysisPressure(const QString& text) const;
    // The rows whose cell in the column is marked.
    std::vector<int> MarkedRows(int col) const;

    int m_kind;
    std::vector<CPressureData>& m_rows;
    const CReportListBase* m_reports;
    bool m_highRange;
    bool m_reportColumns = false;
    int m_firstReportColumn = 0;
    bool m_absoluteOnly = false;
    bool m_absoluteEntry = false;
    bool m_showDoseColumns = true;
    // Why the end pressure of a row was refused though it meets its range, by row.
    std::map<int, QString> m_refusals;

public:
    // The rule the focused row's end pressure breaks, or empty: the end column's status line
    // says it instead of the range the value meets.
    QString FocusedRefusal();
};

// One value for a column of the analysis table: a pressure increment (absolute or relative), a
// dose increment or an equilibration interval.
class CPTableColumnEditor : public CMessageFormDlg {
public:
    enum EValueType { kPressureValue = 1, kDoseValue = 2, kIntervalValue = 3 };
    CPTableColumnEditor(QWidget* parent, const QString& text, int valueType, bool absolute,
                        const QString& caption = {});
    ~CPTableColumnEditor() override;
    QString GetValueText() const;
    int ValueType() const { return m_valueType; }

protected:
    bool OnInitDialog() override;

private:
    int m_valueType;
    bool m_absolute;
    QString m_label;
    QString m_text;
    DPressureAbs m_pressureAbs;
    DPressureRel m_pressureRel;
    TFormattedNumeric<double> m_dose;
    UIEquilibrationInterval m_interval;
};
