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
};

// Registers the page's form (once).
void RegisterPressureOptTemplate();

class CGasAdsPressureOptEditor : public CMMIEditor {
public:
    // The lock mask of every field: 5 with feature option 7178, else 7.
    CGasAdsPressureOptEditor(CContainer* container, CGasAdsPressureOpt& record, Hub* hub,
                             const QString& filePath, bool option7178 = false);

    // At most one low-pressure dose setting is on after a click.
    int OnSecondDoseClicked(zEvent*);
    int OnFirstDoseClicked(zEvent*);

private:
    CGasAdsPressureOpt& m_opt;
    CMMCheckField* m_first = nullptr;
    CMMCheckField* m_second = nullptr;
};
