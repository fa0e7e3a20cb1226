// The editor of a target pressure table: a grid of segments (start pressure, step, dose
// increment, equilibration interval and end pressure per row) with its four row buttons, as a
// page of the analysis-conditions editor or on its own. Pressures are stored relative; under the
// absolute-pressure switch of the conditions they are typed and shown multiplied by 1000
// (absolute pressures against a saturation pressure of 1000).
#pragma once

#include "desktop/conditions/cond_forms.h"

#include "desktop/conditions/p_table.h"
#include "desktop/sample/pressure_table.h"
#include "desktop/ui/editor.h"

class CContainer;
class CGasAdsAnalysisCond;

enum EPressTableControls : unsigned {
    kPressTableTemplate = CondForm(5182),
    kCtlPressureGrid = 1479,
};

// Registers the table's form (again is harmless).
void RegisterPressTableTemplate();

class CGasAdsPressTableEditor : public CMMIEditor {
public:
    // owner: the analysis conditions that hold the table, or null for a table of its own.
    CGasAdsPressTableEditor(unsigned templateId, CContainer* container, CPressureTable& table,
                            CGasAdsAnalysisCond* owner, Hub* hub, const QString& filePath);
    ~CGasAdsPressTableEditor() override;

    virtual void SetReadOnly(bool on);
    void RefreshFields() override;
    void UpdateScale(bool on);
    CPTable* Grid() const { return m_grid; }

private:
    // The sample's state as a lock code: 0 when nobody answers, 8 when nobody is concerned.
    int32_t AskLockCode(bool& answered);

    CPressureTable& m_table;
    CGasAdsAnalysisCond* m_owner;
    CPTable* m_grid = nullptr;
};
