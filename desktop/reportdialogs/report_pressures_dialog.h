// The report-pressures dialogs: a report's pressure range, the sample's points with a check box
// per point saying whether the report leaves it out, and for the BET report a second grid of
// interpolation pressures with its presets. Both grids are pressure-table grids of one class,
// chosen by a table kind.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/conditions/p_table.h"
#include "desktop/report/pressure_range.h"
#include "desktop/sample/pressure_table.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/sub_editor.h"

class CMMButtonField;
class CMMNumericEditBase;
class CReportListBase;
class GAD;
struct zEvent;

enum EReportPressuresControls : unsigned {
    kReportPressuresTemplate = 5175,
    kReportPressuresBetTemplate = 5173,
    kInterpPresetsTemplate = 5174,
    kCtlRangeLow = 12921,
    kCtlRangeLowLabel = 12922,
    kCtlRangeHigh = 12923,
    kCtlRangeHighLabel = 12924,
    kCtlPointGrid = 12920,
    kCtlClearAllPoints = 11432,
    kCtlSetAllPoints = 11433,
    kCtlUseInterpTable = 11434,
    kCtlInterpGrid = 1479,
    kCtlInterpPresets = 11553,
    kCtlInterpInsert = 2162,
    kCtlInterpDelete = 2164,
    kCtlInterpClear = 2163,
    kCtlInterpAppend = 2160,
    kCtlPresetFirst = 11461,  // 11461-11465: none, then presets 1 to 4
    kCtlPresetLast = 11465,
};

// Registers the forms of both dialogs and of the presets choice (again is harmless).
void RegisterReportPressuresTemplates();

// The edit fields of a pressure range: low and high, relative pressures or absolute ones by the
// range's flag, kept in order by a min-max pair.
class CPressureRangeSubEditor : public CSubEditor {
public:
    CPressureRangeSubEditor(CMMBaseView* view, CPressureRange& range, unsigned lowId,
                            unsigned lowLabel, unsigned highId, unsigned highLabel);
    CMMNumericEditBase* LowField() const { return m_low; }
    CMMNumericEditBase* HighField() const { return m_high; }

private:
    CPressureRange& m_range;
    CMMNumericEditBase* m_low;
    CMMNumericEditBase* m_high;
};

// The points of a data set with the check boxes of one report.
class CReportPressuresSubEdit : public CPTable {
public:
    CReportPressuresSubEdit(std::vector<CPressureData>& points, CMMBaseView* view, uint16_t code,
                            bool highRange, const CReportListBase* reports);
    void Reset() override;
    void Fill() override;
    void ShowReportColumn(uint16_t code, int width);

private:
    int OnClearAll(zEvent*);
    int OnSetAll(zEvent*);
    uint16_t m_code;
};

// The BET report's interpolation pressures, with the presets.
class CReportInterpTableSubEditor : public CPTable {
public:
    CReportInterpTableSubEditor(CPressureTable& table, CMMBaseView* view, int kind);
    void Enable(bool on);
    // The index of the last row of the rising part of the table.
    static int GetRisingEnd(const std::vector<CPressureData>& rows);
    // Preset 1-4 (0 inserts nothing) into the rising part ending at row n; a table holding only
    // the default row loses it first.
    static void InsertPresetPressures(std::vector<CPressureData>& rows, int preset, int n);
    static void InsertPressureSorted(std::vector<CPressureData>& rows, double p, int& n);

    // Run on the presets button: the choice 0-4 or -1 when cancelled. A dialog by default.
    std::function<int(int initial)> choosePreset;

private:
    int OnPresets(zEvent*);
    int RunPresetsDialog(int initial);
    CMMButtonField* m_presets = nullptr;
};

class CReportPressuresDialog : public CMessageFormDlg {
public:
    // The data set may be null: the point grid and its buttons are then disabled.
    CReportPressuresDialog(QWidget* parent, unsigned templateId, GAD* dataSet, uint16_t code,
                           const CStr& title, CPressureRange& range);
    CReportPressuresSubEdit* PointGrid() const { return m_points; }
    CPressureRangeSubEditor* RangeEditor() const { return m_rangeEditor; }

protected:
    bool OnInitDialog() override;

    CPressureRange& m_range;
    GAD* m_dataSet;
    uint16_t m_code;
    CStr m_title;
    CPressureRangeSubEditor* m_rangeEditor = nullptr;
    CReportPressuresSubEdit* m_points = nullptr;
};

class CReportPressuresDialogBET : public CReportPressuresDialog {
public:
    CReportPressuresDialogBET(QWidget* parent, unsigned templateId, GAD* dataSet, uint16_t code,
                              const CStr& title, CPressureRange& range, CPressureTable& table,
                              int16_t* useTable);
    CReportInterpTableSubEditor* InterpGrid() const { return m_interp; }

protected:
    bool OnInitDialog() override;

private:
    int OnUseTableChanged(zEvent*);
    CPressureTable& m_table;
    int16_t* m_useTable;
    CReportInterpTableSubEditor* m_interp = nullptr;
};

// Whether the points of the sample's collected data are shown in the high pressure range.
bool IsHighPressureRange(const GAD* dataSet);
