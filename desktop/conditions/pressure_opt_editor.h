// The pressure-options page of the analysis-conditions editors.
#pragma once

#include "desktop/conditions/cond_forms.h"

#include "desktop/conditions/condition_groups.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/editor.h"

struct zEvent;

enum EPressureOptControls : unsigned {
    kPressureOptTemplate = CondForm(5190),
    kCtlSecondDoseSwitch = 11621,
    kCtlSecondDose = 11622,
    kCtlMaxIncSwitch = 11624,
    kCtlMaxInc = 11625,
    kCtlAbsTolerance = 11627,
    kCtlRelTolerance = 11632,
    kCtlFirstDoseSwitch = 11635,
    kCtlFirstDose = 11636,
    kCtlMaxDecants = 11638,
    kCtlLimitsCaption = 11640,
    kCtlLowerLimit = 11641,
    kCtlUpperLimit = 11644,
    kCtlDelay = 11604,
    kCtlDelayUnitText = 11605,
    kCtlDelayLabel = 11606,
    // The units beside the doses and the relative tolerance.
    kCtlSecondDoseUnit = 11628,
    kCtlMaxIncUnit = 11629,
    kCtlRelToleranceUnit = 11634,
};

// Registers the page's form (once).
void RegisterPressureOptTemplate();

class CSubsetOptions;

class CGasAdsPressureOptEditor : public CMMIEditor {
public:
    // The family's feature options decide the lock mask (5 with option 7178, else 7) and whether
    // maximum decants show (option 1052); `optionFlag1` (a program option flag) adds the first
    // low-pressure dose and its limits. With absolute pressures the high-pressure delay hides.
    CGasAdsPressureOptEditor(CContainer* container, CGasAdsPressureOpt& record, Hub* hub,
                             const QString& filePath, const CSubsetOptions& options,
                             bool absolute = false, bool optionFlag1 = false);
    ~CGasAdsPressureOptEditor() override;

    // At most one low-pressure dose setting is on after a click.
    int OnSecondDoseClicked(zEvent*);
    int OnFirstDoseClicked(zEvent*);
    // The conditions' absolute-pressure switch: the delay applies to relative pressures only.
    void ShowHighPressureDelay(bool absolute);

private:
    CGasAdsPressureOpt& m_opt;
    CMMCheckField* m_first = nullptr;
    CMMCheckField* m_second = nullptr;
    CMMField* m_maxDecants = nullptr;
};
