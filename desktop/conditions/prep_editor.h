// The preparation page of the analysis-conditions editors: evacuation rate, pressure, vacuum and
// time, the timed step and, on analyzers that heat the sample themselves, the backfill gas, the
// heating programme with its degas table and the dewar-elevator handling.
#pragma once

#include "desktop/conditions/cond_forms.h"

#include "desktop/conditions/condition_groups.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/editor.h"

class CContainer;
class CSubsetOptions;
class CDegasTableEditor;
template <typename T>
class CMMNumericEditField;
namespace qvx {
class CLocalAdsorptiveCombo;
class CGasAdsAdsorptiveData;
}  // namespace qvx

enum EPrepControls : unsigned {
    kPrepTemplate = CondForm(5212),
    kPrepHeatingTemplate = CondForm(5482),  // backfill, heating and elevator of option 1042
    kPrepMinuteTemplate = CondForm(5034),   // the rate per minute and the time only
    kCtlPrepEvacTime = 11601,
    kCtlVacuum = 11615,
    kCtlVacuumLabel = 11616,
    kCtlVacuumUnit = 11617,
    kCtlTimedStep = 11611,
    kCtlTimedDuration = 11612,
    kCtlPrepFlag = 11620,
    kCtlFastEvac = 11671,
    kCtlPrepEvacRate = 11672,
    kCtlPrepEvacRateLabel = 11673,
    kCtlPrepEvacRateUnit = 11674,
    kCtlEvacPressure = 11675,
    kCtlPrepBackfill = 12506,
    kCtlPrepBackfillText = 11707,
    kCtlPrepBackfillGas = 12507,
    kCtlPrepHeating = 12509,
    kCtlPrepDegasGrid = 102,
    kCtlHeatingRamp = 201,
    kCtlHeatingTarget = 204,
    kCtlPrepHoldPressure = 228,
    kCtlElevatorText = 12673,
    kCtlElevatorFirst = 12511,
    kCtlElevatorLast = 12513,
};

void RegisterPrepTemplates();

class CGasAdsAnalysisPrepEditor : public CMMIEditor {
public:
    // `backfill` is the conditions' preparation backfill adsorptive; `options` the feature
    // options of the file's instrument family.
    CGasAdsAnalysisPrepEditor(unsigned templateId, CContainer* container,
                              CGasAdsAnalysisPrep& record, qvx::CGasAdsAdsorptiveData& backfill,
                              const CSubsetOptions& options, Hub* hub, const QString& filePath);
    ~CGasAdsAnalysisPrepEditor() override;

    void Revert() override;
    int OnHeatingChanged(zEvent*);
    CDegasTableEditor* DegasGrid() const { return m_grid; }

private:
    CGasAdsAnalysisPrep& m_prep;
    CDegasTableEditor* m_grid = nullptr;
    qvx::CLocalAdsorptiveCombo* m_backfill = nullptr;
    std::vector<CMMField*> m_heatingFields;
};
