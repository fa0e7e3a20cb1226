/*
 * Builds the options form of the t-plot report and binds its controls directly to the report type.
 * The constructor makes all fields and the rules for when each is enabled, and finishes the form
 * only after that. Changes to the thickness curve, the area source, the entered area, the
 * thickness range and the correction factor go through OnChanged, which announces new options. Two
 * buttons open further dialogs, for the parameters of the chosen curve and for the report's own
 * pressures.
 */
#include "desktop/editors/surface_area/t_plot_editor.h"

#include "desktop/core/units.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/editors/shared/range_end_field.h"
#include "desktop/editors/shared/thickness_curve_editors.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

using psdform::Control;

void RegisterTPlotEditorTemplates() {
    // The six curve radios and the three area radios carry consecutive ids, because the fields
    // bound to them store the offset from the first id. Moving a caption to another offset changes
    // the meaning of stored reports.
    const std::vector<SDlgItem> items = {
        DlgItem(9430, ECtlKind::Static, "Thickness curve:", 0, 0, 2),
        DlgItem(kCtlTpEquation + 0, ECtlKind::Radio, "Halsey", 1, 0, 2),
        DlgItem(kCtlTpEquation + 1, ECtlKind::Radio, "Harkins and Jura", 2, 0, 2),
        DlgItem(kCtlTpEquation + 2, ECtlKind::Radio, "Carbon black STSA", 3, 0, 2),
        DlgItem(kCtlTpEquation + 3, ECtlKind::Radio, "Broekhoff-de Boer", 4, 0, 2),
        DlgItem(kCtlTpEquation + 4, ECtlKind::Radio, "Reference isotherm", 5, 0, 2),
        DlgItem(kCtlTpEquation + 5, ECtlKind::Radio, "Kruk-Jaroniec-Sayari", 6, 0, 2),
        DlgItem(kCtlTpEditEquation, ECtlKind::Button, "Edit equation...", 1, 2),
        DlgItem(kCtlTpPressures, ECtlKind::Button, "Pressures...", 2, 2),
        DlgItem(9431, ECtlKind::Static, "Total surface area from:", 7, 0, 2),
        DlgItem(kCtlTpSource + 0, ECtlKind::Radio, "BET", 8, 0),
        DlgItem(kCtlTpSource + 1, ECtlKind::Radio, "Langmuir", 8, 1),
        DlgItem(kCtlTpSource + 2, ECtlKind::Radio, "Entered", 8, 2),
        DlgItem(kCtlTpEnteredAreaLabel, ECtlKind::Static, "Surface area:", 9, 0),
        DlgItem(kCtlTpEnteredArea, ECtlKind::Edit, "", 9, 1),
        DlgItem(kCtlTpLowLabel, ECtlKind::Static, "Thickness from", 10, 0),
        DlgItem(kCtlTpLow, ECtlKind::Edit, "", 10, 1),
        DlgItem(kCtlTpLowUnits, ECtlKind::Static, "", 10, 2),
        DlgItem(9432, ECtlKind::Static, "to", 11, 0),
        DlgItem(kCtlTpHigh, ECtlKind::Edit, "", 11, 1),
        DlgItem(kCtlTpHighUnits, ECtlKind::Static, "", 11, 2),
        DlgItem(kCtlTpCorrectionLabel, ECtlKind::Static, "Surface area correction factor:", 12, 0),
        DlgItem(kCtlTpCorrection, ECtlKind::Edit, "", 12, 1),
        DlgItem(kCtlTpTable, ECtlKind::Check, "Tabular report", 13, 0, 2),
        DlgItem(kCtlTpGraph, ECtlKind::Check, "t-Plot graph", 14, 0, 2),
        DlgItem(kCtlTpOverlay, ECtlKind::Check, "Overlay samples", 15, 0, 2),
        DlgItem(kCtlTpXAuto, ECtlKind::Check, "Autoscale x axis", 16, 0, 2),
        DlgItem(kCtlTpXMinLabel, ECtlKind::Static, "x from", 17, 0),
        DlgItem(kCtlTpXMin, ECtlKind::Edit, "", 17, 1),
        DlgItem(kCtlTpXMax, ECtlKind::Edit, "", 17, 2),
        DlgItem(kCtlTpXUnits, ECtlKind::Static, "", 17, 3),
        DlgItem(kCtlTpYAuto, ECtlKind::Check, "Autoscale y axis", 18, 0, 2),
        DlgItem(kCtlTpYMinLabel, ECtlKind::Static, "y from", 19, 0),
        DlgItem(kCtlTpYMin, ECtlKind::Edit, "", 19, 1),
        DlgItem(kCtlTpYMax, ECtlKind::Edit, "", 19, 2),
        DlgItem(kCtlTpYUnits, ECtlKind::Static, "", 19, 3),
    };
    RegisterDialogTemplate(
        {static_cast<int>(CTPlotReportType::kEditorTemplate), 0, "%s options", items});
}

TPlotEditor::TPlotEditor(unsigned templateId, CContainer* container, CTPlotReportType& type,
                         Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    // Taken before any field is bound, so the snapshot holds the options as they were when the
    // form opened.
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // Stores 0 for Halsey up to 5 for Kruk-Jaroniec-Sayari. OnEditEquation lists the parameter
    // sets in this same order.
    auto* equation = new CMMRadioField(kCtlTpEquation, kCtlTpEquation + 5, &m_type.equationType);
    AddField(equation);
    equation->Subscribe(kEvClicked, this, &TPlotEditor::OnChanged);
    // The template id comes from the caller, so a form may lack some controls. Those parts are
    // guarded by Control and left out when the control is absent; the unguarded ones are expected
    // in each template.
    if (Control(this, kCtlTpEditEquation)) {
        auto* button = new CMMButtonField(kCtlTpEditEquation);
        AddField(button);
        button->Subscribe(kEvClicked, this, &TPlotEditor::OnEditEquation);
    }
    auto* source = new CMMRadioField(kCtlTpSource, kCtlTpSource + 2, &m_type.areaSource);
    AddField(source);
    source->Subscribe(kEvClicked, this, &TPlotEditor::OnChanged);
    // The entered area takes its display format and its limits from the surface area formatter, so
    // they agree with other areas shown through it.
    const TFormatter<double>& area = DSurfaceArea::Formatter();
    auto* entered = new CMMNumericEditField<double>(
        kCtlTpEnteredArea, &m_type.enteredArea, kCtlTpEnteredAreaLabel, 0, area.GetDisplayFormat(),
        area.GetMinimum(), area.GetMaximum(), &SurfaceArea_T::Instance());
    entered->SetLiveUpdate(true);
    AddField(entered);
    entered->Subscribe(kEvCommitted, this, &TPlotEditor::OnChanged);
    // With BET (0) or Langmuir (1) as the source, the entered area stays disabled.
    source->EnableWhenSelected(entered, kCtlTpSource + 2);  // the entered area
    if (Control(this, kCtlTpPressures)) {
        auto* pressures = new CMMButtonField(kCtlTpPressures);
        AddField(pressures);
        pressures->Subscribe(kEvClicked, this, &TPlotEditor::OnPressures);
    }
    const CUnitsType& thickness = SmallLength_T::Instance();
    // The range is built only when both ends exist, since Pair needs the two fields.
    if (Control(this, kCtlTpLow) && Control(this, kCtlTpHigh)) {
        // A "from" typed past "to" is refused with both values named: the other end is the
        // analyst's to change, never moved behind their back.
        auto* low = new CRangeEndField(kCtlTpLow, &m_type.thicknessLow, kCtlTpLowLabel,
                                       kCtlTpLowUnits, FixedFormat(8, 4), 0, 999, &thickness);
        auto* high = new CRangeEndField(kCtlTpHigh, &m_type.thicknessHigh, 0, kCtlTpHighUnits,
                                        FixedFormat(8, 4), 0, 999, &thickness);
        AddField(low);
        AddField(high);
        // Newest handlers run first and OnChanged ends the walk: the pair checks its order
        // before the options change is announced.
        low->Subscribe(kEvCommitted, this, &TPlotEditor::OnChanged);
        high->Subscribe(kEvCommitted, this, &TPlotEditor::OnChanged);
        // Moved above the two Subscribe calls, this would let OnChanged run first and end the walk
        // before the order of the ends is checked.
        CRangeEndField::Pair(this, low, high);
    }
    // A plain factor without a unit, limited to 0.1-1.0, so it can reduce a value or leave it as
    // it is but not raise it.
    auto* correction =
        new CMMNumericEditField<double>(kCtlTpCorrection, &m_type.correction, kCtlTpCorrectionLabel,
                                        0, FixedFormat(5, 3), 0.1, 1.0);
    correction->SetLiveUpdate(true);
    AddField(correction);
    correction->Subscribe(kEvCommitted, this, &TPlotEditor::OnChanged);

    if (Control(this, kCtlTpTable) && Control(this, kCtlTpGraph)) {
        // Made before the other boxes because the overlay and autoscale boxes below are enabled
        // through it.
        auto* graph = new CRecordCheck(kCtlTpGraph, &m_type.graphSelected);
        AddField(new CRecordCheck(kCtlTpTable, &m_type.tableSelected));
        AddField(graph);
        qvx::CPlotData& p = m_type.plot;
        if (Control(this, kCtlTpOverlay)) {
            auto* overlay = new CRecordCheck(kCtlTpOverlay, &p.m_fifth);
            AddField(overlay);
            graph->EnableWhenChecked(overlay);
        }
        // Builds one axis: the autoscale box follows the graph box, and the two ends can be edited
        // only while autoscale is off. Both ends share one row of the form, so the label belongs
        // to the first field and the unit to the second.
        auto axis = [&](unsigned autoId, uint16_t* autoFlag, unsigned minId, unsigned maxId,
                        double* low, double* high, unsigned label, unsigned units,
                        const CUnitsType& unit, double lowest, double highest) {
            // Only the autoscale box is looked for; a template that has it must also have the two
            // end fields.
            if (!Control(this, autoId)) return;
            auto* automatic = new CRecordCheck(autoId, autoFlag);
            AddField(automatic);
            graph->EnableWhenChecked(automatic);
            auto* from = new CMMNumericEditField<double>(minId, low, label, 0, FixedFormat(11, 4),
                                                         lowest, highest, &unit);
            auto* to = new CMMNumericEditField<double>(maxId, high, 0, units, FixedFormat(11, 4),
                                                       lowest, highest, &unit);
            AddField(from);
            AddField(to);
            automatic->EnableWhenUnchecked(from, true);
            automatic->EnableWhenUnchecked(to, true);
            new CMMMinMaxSubEditor(this, from, to, 0.0);
        };
        // The x axis is a thickness and starts at 0 or above, while the y axis below also accepts
        // negative amounts, down to the formatter's maximum with its sign reversed.
        axis(kCtlTpXAuto, &p.m_xAuto, kCtlTpXMin, kCtlTpXMax, &p.m_xMin, &p.m_xMax, kCtlTpXMinLabel,
             kCtlTpXUnits, thickness, 0, 99999);
        const double amountMax = DVolumeAds::Formatter().GetMaximum();
        axis(kCtlTpYAuto, &p.m_yAuto, kCtlTpYMin, kCtlTpYMax, &p.m_yMin, &p.m_yMax, kCtlTpYMinLabel,
             kCtlTpYUnits, GasAmountAdsorbed_T::Instance(), -amountMax, amountMax);
    }
    FinishConstruction();
    // Comes after the last AddField, so that a restricted user finds all the fields above
    // disabled.
    if (UiSettings().restrictUser) DisableAllFields();
    FitCaptions(GetWnd());
}

TPlotEditor::~TPlotEditor() = default;

// Returning 1 ends the walk through the handlers, so those subscribed earlier to the same event do
// not run after this one.
int TPlotEditor::OnChanged(zEvent*) {
    OnOptionsChanged();
    return 1;
}

int TPlotEditor::OnEditEquation(zEvent*) {
    // The equation type selects one of the six parameter sets by position: type 2 edits the carbon
    // black set. A new curve needs its radio and its entry here at the same offset. The pointers
    // lead into the report type itself, not to copies.
    OpenThicknessEquationEditor(*this, m_type.equationType,
                                {&m_type.halsey, &m_type.harkins, &m_type.carbon, &m_type.broekhoff,
                                 &m_type.userDefined, &m_type.kruk},
                                m_type.GetReportName().ToQString());
    return 1;
}

int TPlotEditor::OnPressures(zEvent* e) {
    // Works on a copy, so the caller's event keeps its value; a null event is replaced by an empty
    // one.
    zEvent event = e ? *e : zEvent{};
    event.value = 1;
    // The event also carries the answer back: the form is marked as modified only when the call
    // succeeds and param is 1 afterwards.
    if (m_type.EditOwnPressures(&event, nullptr, nullptr, GetWnd()) && event.param == 1)
        SetModified(true);
    return 1;
}
