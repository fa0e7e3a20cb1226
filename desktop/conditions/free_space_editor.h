// The free-space page of the analysis-conditions editors: how the free space of the next
// analysis is obtained, with the settings of the measured and of the entered free space.
#pragma once

#include "desktop/conditions/cond_forms.h"

#include "desktop/conditions/condition_groups.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/editor.h"

class CContainer;

enum EFreeSpaceControls : unsigned {
    kFreeSpaceTemplate = CondForm(5294),
    kFreeSpaceType1Template = CondForm(5491),  // with the second set of type 1
    // The entered analysis free space as a plain number from -10 to 10, without the ambient one.
    kFreeSpacePlainTemplate = CondForm(5279),
    kCtlFreeSpaceTypeFirst = 11521,
    kCtlFreeSpaceTypeLast = 11525,
    kCtlEnteredAmbient = 11531,
    kCtlEnteredAnalysisLabel = 11533,
    kCtlEnteredAnalysis = 11534,
    kCtlEnteredAnalysisUnits = 11535,
    kCtlMeasuredSwitch = 11536,
    kCtlFreeSpaceEvacTime = 11540,
    kCtlOutgasSwitch = 11541,
    kCtlOutgasDuration = 11543,
    kCtlType1EvacTime = 12517,
    kCtlType1Ambient = 12520,
    kCtlType1Analysis = 12523,
};

void RegisterFreeSpaceTemplates();

class CGasAdsFreespaceEditor : public CMMIEditor {
public:
    // The range of the plain number the entered analysis free space holds on the plain form.
    static constexpr double kPlainLimit = 10.0;

    // On the plain form (`kFreeSpacePlainTemplate`) a stored analysis free space beyond the
    // plain number's range is set to 0 as the page opens.
    CGasAdsFreespaceEditor(unsigned templateId, CContainer* container, CGasAdsFreespace& record,
                           Hub* hub, const QString& filePath, bool option7178 = false);
    ~CGasAdsFreespaceEditor() override;

private:
    CGasAdsFreespace& m_freeSpace;
};
