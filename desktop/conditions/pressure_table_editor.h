// The editor of a target pressure table: a grid of segments (start pressure, step, dose
// increment, equilibration interval and end pressure per row) with its four row buttons, as a
// page of the analysis-conditions editor or on its own.
#pragma once

#include "desktop/conditions/cond_forms.h"

#include "desktop/sample/pressure_table.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/grid_field.h"

class CContainer;
class CGasAdsAnalysisCond;

enum EPressTableControls : unsigned {
    kPressTableTemplate = CondForm(5182),
    kCtlPressureGrid = 1479,
};

// Registers the table's form (again is harmless).
void RegisterPressTableTemplate();

// The grid of an analysis pressure table. Pressures are stored relative; under the scale flag
// the pressure columns show them multiplied by 1000 (absolute pressures against a saturation
// pressure of 1000).
class CPressureTableGrid : public CMMGridSubEditor {
public:
    enum EColumn { kStart = 0, kStep, kDose, kInterval, kEnd, kColumnCount };

    CPressureTableGrid(CMMBaseView* view, unsigned id, CPressureTable& table);

    void SetupColumns() override;
    void Refresh() override { Load(); }
    void Load();
    void OnCellChanged(int row, int col, const QString& text) override;
    bool InsertRow(int row) override;
    bool DeleteRow(int row) override;
    void Clear() override;
    bool AppendRow() override;
    void SetScale(bool on);
    bool IsScaled() const { return m_scale; }

private:
    void FillRow(int row);
    double& StoredValue(CPressureData& row, int col);

    CPressureTable& m_table;
    bool m_scale = false;
};

class CGasAdsPressTableEditor : public CMMIEditor {
public:
    // owner: the analysis conditions that hold the table, or null for a table of its own.
    CGasAdsPressTableEditor(unsigned templateId, CContainer* container, CPressureTable& table,
                            CGasAdsAnalysisCond* owner, Hub* hub, const QString& filePath);
    ~CGasAdsPressTableEditor() override;

    virtual void SetReadOnly(bool on);
    void RefreshFields() override;
    void UpdateScale(bool on);
    CPressureTableGrid* Grid() const { return m_grid; }

private:
    // The sample's state as a lock code: 0 when nobody answers, 8 when nobody is concerned.
    int32_t AskLockCode(bool& answered);

    CPressureTable& m_table;
    CGasAdsAnalysisCond* m_owner;
    CPressureTableGrid* m_grid = nullptr;
};
