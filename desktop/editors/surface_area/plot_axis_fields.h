// What the option forms of the isotherm-fit reports (BET, Langmuir, Freundlich, Temkin) share:
// one plot's axis, an automatic box with its from and to numbers.
#pragma once

#include "desktop/core/units.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/views.h"

namespace safields {

struct SAxis {
    unsigned autoId;
    uint16_t* autoFlag;
    unsigned minId, maxId;
    double *low, *high;
    unsigned labelId, unitsId;
    const CUnitsType* unit;
    SNumberFormat minFormat, maxFormat;
    double lowest, highest;
    // The two numbers are kept in order by a min-max pair.
    bool linked = true;
};

// Adds the automatic box (enabled while the plot's output box is ticked, when one is given) and
// the two numbers (enabled while the automatic box is clear; with `followOutput` also disabled
// with the box). Returns the automatic box.
inline CRecordCheck* AddAxis(CMMFormView& view, const SAxis& a, CMMCheckField* output,
                             bool followOutput) {
    auto* automatic = new CRecordCheck(a.autoId, a.autoFlag);
    view.AddField(automatic);
    if (output) output->EnableWhenChecked(automatic);
    auto* from = new CMMNumericEditField<double>(a.minId, a.low, a.labelId, 0, a.minFormat,
                                                 a.lowest, a.highest, a.unit);
    auto* to = new CMMNumericEditField<double>(a.maxId, a.high, 0, a.unitsId, a.maxFormat, a.lowest,
                                               a.highest, a.unit);
    view.AddField(from);
    view.AddField(to);
    automatic->EnableWhenUnchecked(from, followOutput);
    automatic->EnableWhenUnchecked(to, followOutput);
    if (a.linked) new CMMMinMaxSubEditor(&view, from, to, 0.0);
    return automatic;
}

}  // namespace safields
