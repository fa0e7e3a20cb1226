// What the option forms of the isotherm-fit reports (BET, Langmuir, Freundlich, Temkin) share:
// one plot's axis (an automatic box with its from and to numbers), a plot's output and overlay
// boxes, a value entered under its own box, and the report's own pressures button.
#pragma once

#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/report/report_type.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/views.h"

namespace safields {

// A plot's output box and its overlay box, which is enabled while the plot is wanted when
// `overlayFollows` is set. Returns the output box.
inline CRecordCheck* AddPlotOutput(CMMFormView& view, unsigned outputId, uint16_t* output,
                                   unsigned overlayId, uint16_t* overlay,
                                   bool overlayFollows = true) {
    auto* plot = new CRecordCheck(outputId, output);
    view.AddField(plot);
    auto* overlays = new CRecordCheck(overlayId, overlay);
    view.AddField(overlays);
    if (overlayFollows) plot->EnableWhenChecked(overlays);
    return plot;
}

// A value that counts only while its box is ticked: the box, then the number in its value class's
// format and range, enabled with the box.
inline void AddSwitchedValue(CMMFormView& view, unsigned boxId, uint16_t* on, unsigned valueId,
                             double* value, unsigned unitsId, const TFormatter<double>& format,
                             const CUnitsType& unit) {
    auto* box = new CRecordCheck(boxId, on);
    view.AddField(box);
    auto* number =
        new CMMNumericEditField<double>(valueId, value, 0, unitsId, format.GetDisplayFormat(),
                                        format.GetMinimum(), format.GetMaximum(), &unit);
    view.AddField(number);
    box->EnableWhenChecked(number);
}

// The units text of a logarithmic pressure axis, named by its own two texts for the pressure
// symbols (codes 38 and 39) and shown while the axis's automatic box is clear.
inline void AddLogPressureUnits(CMMFormView& view, unsigned id, unsigned textP, unsigned textSymbol,
                                CRecordCheck& automatic) {
    auto* units = new CUnitText(
        id, GasPressureSym_T::Instance(),
        std::vector<CUnitText::SChoice>{{38, CStr::CStrFromResource(textP).ToQString()},
                                        {39, CStr::CStrFromResource(textSymbol).ToQString()}},
        {}, {});
    view.AddField(units);
    automatic.EnableWhenUnchecked(units);
}

// The report's own pressures button, when the form's template has one.
template <class Form>
void AddPressuresButton(Form& form, unsigned id, int (Form::*handler)(zEvent*)) {
    if (!psdform::Control(&form, id)) return;
    auto* pressures = new CMMButtonField(id);
    form.AddField(pressures);
    pressures->Subscribe(kEvClicked, &form, handler);
}

// Runs the report's own pressures dialog for the form's button (with the report's pressure table
// and its use switch, where it has them); accepted, it marks the form changed.
inline int EditOwnPressures(Editor& form, CReportType& type, zEvent* e,
                            CPressureTable* table = nullptr, int16_t* useTable = nullptr) {
    zEvent event = e ? *e : zEvent{};
    event.value = 1;
    if (type.EditOwnPressures(&event, table, useTable, form.GetWnd()) && event.param == 1)
        form.SetModified(true);
    return 1;
}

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
