/*
 * Builds the options form of a report with a logarithmic plot and an isotherm plot. One function
 * registers the dialog template; the constructor then binds the template's controls, by id, to
 * members of the report type, so the form keeps no copy of the options itself. Each plot is set up
 * in the same order: its output box first, then its axes, which are given that box. The pressures
 * button is the one control with a handler here, and it passes the report type on to a shared
 * helper.
 */
#include "desktop/editors/surface_area/freundlich_editor.h"

#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/editors/surface_area/plot_axis_fields.h"
#include "desktop/ui/button_fields.h"
#include "platform/desktop/dialog_template.h"

using psdform::Control;

// The constructor binds its fields to these same ids, so a control added or renumbered here needs
// the matching change there. The unit texts start empty because they depend on the units in use.
// The three table options must keep consecutive ids, since the constructor reaches them by adding
// 0 to 2 to the first.
void RegisterFreundlichEditorTemplates() {
    const std::vector<SDlgItem> items = {
        DlgItem(kCtlFrCapacityOn, ECtlKind::Check, "Relative to monolayer capacity", 0, 0, 2),
        DlgItem(kCtlFrCapacity, ECtlKind::Edit, "", 0, 2),
        DlgItem(kCtlFrCapacityUnits, ECtlKind::Static, "", 0, 3),
        DlgItem(kCtlFrPressures, ECtlKind::Button, "Pressures...", 1, 3),
        DlgItem(kCtlFrFlag + 0, ECtlKind::Check, "Table option 1", 1, 0, 2),
        DlgItem(kCtlFrFlag + 1, ECtlKind::Check, "Table option 2", 2, 0, 2),
        DlgItem(kCtlFrFlag + 2, ECtlKind::Check, "Table option 3", 3, 0, 2),
        DlgItem(kCtlFrTable, ECtlKind::Check, "Tabular report", 4, 0, 2),
        DlgItem(kCtlFrLogPlot, ECtlKind::Check, "Freundlich plot", 5, 0, 2),
        DlgItem(kCtlFrOverlay, ECtlKind::Check, "Overlay samples", 6, 0, 2),
        DlgItem(kCtlFrXAuto, ECtlKind::Check, "Autoscale x axis", 7, 0, 2),
        DlgItem(kCtlFrXMinLabel, ECtlKind::Static, "x from", 8, 0),
        DlgItem(kCtlFrXMin, ECtlKind::Edit, "", 8, 1),
        DlgItem(kCtlFrXMax, ECtlKind::Edit, "", 8, 2),
        DlgItem(kCtlFrXUnits, ECtlKind::Static, "", 8, 3),
        DlgItem(kCtlFrYAuto, ECtlKind::Check, "Autoscale y axis", 9, 0, 2),
        DlgItem(kCtlFrYMinLabel, ECtlKind::Static, "y from", 10, 0),
        DlgItem(kCtlFrYMin, ECtlKind::Edit, "", 10, 1),
        DlgItem(kCtlFrYMax, ECtlKind::Edit, "", 10, 2),
        DlgItem(kCtlFrYUnits, ECtlKind::Static, "", 10, 3),
        DlgItem(kCtlFrIsotherm, ECtlKind::Check, "Isotherm plot", 11, 0, 2),
        DlgItem(kCtlFrIsoOverlay, ECtlKind::Check, "Overlay samples", 12, 0, 2),
        DlgItem(kCtlFrIsoXAuto, ECtlKind::Check, "Autoscale x axis", 13, 0, 2),
        DlgItem(kCtlFrIsoXMinLabel, ECtlKind::Static, "x from", 14, 0),
        DlgItem(kCtlFrIsoXMin, ECtlKind::Edit, "", 14, 1),
        DlgItem(kCtlFrIsoXMax, ECtlKind::Edit, "", 14, 2),
        DlgItem(kCtlFrIsoXUnits, ECtlKind::Static, "", 14, 3),
        DlgItem(kCtlFrIsoYAuto, ECtlKind::Check, "Autoscale y axis", 15, 0, 2),
        DlgItem(kCtlFrIsoYMinLabel, ECtlKind::Static, "y from", 16, 0),
        DlgItem(kCtlFrIsoYMin, ECtlKind::Edit, "", 16, 1),
        DlgItem(kCtlFrIsoYMax, ECtlKind::Edit, "", 16, 2),
        DlgItem(kCtlFrIsoYUnits, ECtlKind::Static, "", 16, 3),
    };
    // The %s leaves room for the report's name, which the constructor passes to TitleAfterReport.
    RegisterDialogTemplate(
        {static_cast<int>(CFreundlichReportType::kEditorTemplate), 0, "%s options", items});
}

// The fields are given the addresses of members of the report type, so that object has to outlive
// the editor.
CFreundlichEditor::CFreundlichEditor(unsigned templateId, CContainer* container,
                                     CFreundlichReportType& type, Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    // Taken before any field is bound, so it comes ahead of every change made through the form.
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // The box and the capacity are set up as one group because the number matters only while the
    // box is ticked. Its unit is that of an adsorbed amount.
    safields::AddSwitchedValue(*this, kCtlFrCapacityOn, &m_type.relativeToMonolayer, kCtlFrCapacity,
                               &m_type.monolayerCapacity, kCtlFrCapacityUnits,
                               DMonolayerCapacity::Formatter(), GasAmountAdsorbed_T::Instance());
    safields::AddPressuresButton(*this, kCtlFrPressures, &CFreundlichEditor::OnPressures);
    // The first option's control stands for all three: a template without it gets none of these
    // fields. Otherwise control 11930 + i edits optionFlags[i], so 11932 edits the third flag.
    if (Control(this, kCtlFrFlag))
        for (unsigned i = 0; i < 3; ++i)
            AddField(new CRecordCheck(kCtlFrFlag + i, &m_type.optionFlags[i]));
    AddField(new CRecordCheck(kCtlFrTable, &m_type.tableSelected));

    // This must stay a reference: the fields below take addresses of its members, and with a local
    // copy they would edit an object that is gone once the constructor returns.
    qvx::CPlotData& lp = m_type.logPlot;
    // The returned box is kept because both axes of this plot are tied to it.
    CRecordCheck* logPlot = safields::AddPlotOutput(*this, kCtlFrLogPlot, &m_type.logPlotSelected,
                                                    kCtlFrOverlay, &lp.m_fifth);
    // The x ends of the log plot are not kept in order: either may be typed first.
    safields::SAxis x{kCtlFrXAuto,
                      &lp.m_xAuto,
                      kCtlFrXMin,
                      kCtlFrXMax,
                      &lp.m_xMin,
                      &lp.m_xMax,
                      kCtlFrXMinLabel,
                      0,
                      &GasLogPressure_T::Instance(),
                      FixedFormat(7, 5),
                      FixedFormat(7, 5),
                      -5,
                      3,
                      false};
    // With true as the last argument the numbers depend on the plot's own box as well as on the
    // automatic one. The axis was given 0 as its units control, because its unit text is handled
    // separately by the next call, which needs the returned automatic box.
    CRecordCheck* xAuto = safields::AddAxis(*this, x, logPlot, true);
    safields::AddLogPressureUnits(*this, kCtlFrXUnits, kTxtFrLogUnitsP, kTxtFrLogUnitsPSymbol,
                                  *xAuto);
    // Both y ends as wide as a signed value with four decimals: a narrower field would refuse
    // what the range allows.
    safields::AddAxis(*this,
                      {kCtlFrYAuto, &lp.m_yAuto, kCtlFrYMin, kCtlFrYMax, &lp.m_yMin, &lp.m_yMax,
                       kCtlFrYMinLabel, kCtlFrYUnits, &GasLogAmountAdsorbed_T::Instance(),
                       FixedFormat(7, 4), FixedFormat(7, 4), -4, 4},
                      logPlot, true);

    // A second reference into the report type, so the isotherm plot keeps its scales and overlay
    // choice apart from those of the logarithmic plot.
    qvx::CPlotData& ip = m_type.isothermPlot;
    CRecordCheck* isotherm = safields::AddPlotOutput(
        *this, kCtlFrIsotherm, &m_type.isothermPlotSelected, kCtlFrIsoOverlay, &ip.m_fifth);
    // The limit comes from the quantity's formatter and is used with both signs below: a maximum
    // of 500 would allow -500 to 500.
    const double amountMax = DVolumeAds::Formatter().GetMaximum();
    // The isotherm plot's numbers follow only their automatic boxes.
    safields::AddAxis(*this,
                      {kCtlFrIsoXAuto, &ip.m_xAuto, kCtlFrIsoXMin, kCtlFrIsoXMax, &ip.m_xMin,
                       &ip.m_xMax, kCtlFrIsoXMinLabel, kCtlFrIsoXUnits, &GasPressure_T::Instance(),
                       FixedFormat(11, 6), FixedFormat(11, 6), 0, 1000},
                      isotherm, false);
    // Unlike the pressure axis, which starts at 0, this one accepts negative ends.
    safields::AddAxis(
        *this,
        {kCtlFrIsoYAuto, &ip.m_yAuto, kCtlFrIsoYMin, kCtlFrIsoYMax, &ip.m_yMin, &ip.m_yMax,
         kCtlFrIsoYMinLabel, kCtlFrIsoYUnits, &GasAmountAdsorbed_T::Instance(), FixedFormat(10, 4),
         FixedFormat(10, 4), -amountMax, amountMax},
        isotherm, false);
    // Comes after the last field has been added, so that the finished form holds all of them; the
    // captions are fitted after that.
    FinishConstruction();
    FitCaptions(GetWnd());
}

CFreundlichEditor::~CFreundlichEditor() = default;

// The helper's return value is passed back unchanged as the result of the event.
int CFreundlichEditor::OnPressures(zEvent* e) {
    return safields::EditOwnPressures(*this, m_type, e);
}
