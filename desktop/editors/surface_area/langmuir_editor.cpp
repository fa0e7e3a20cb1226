/*
 * Builds the options form of a report with a transformed plot, an isotherm plot and a pressure
 * range for the calculation. The template function lays out the controls, and the constructor
 * binds them by id to members of the report type, so edits go straight to the report's options.
 * Three of the four plot axes go through a shared helper; the y axis of the Langmuir plot is
 * assembled by hand because its unit is a combination of two. The pressures button hands the
 * report's own pressure table to a shared helper.
 */
#include "desktop/editors/surface_area/langmuir_editor.h"

#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/editors/surface_area/plot_axis_fields.h"
#include "desktop/ui/button_fields.h"
#include "platform/desktop/dialog_template.h"

// These ids are the ones the constructor binds its fields to, so both places have to change
// together. The caption with the bare number 9471 is fixed text that no field refers to.
void RegisterLangmuirEditorTemplates() {
    const std::vector<SDlgItem> items = {
        DlgItem(kCtlLgTable, ECtlKind::Check, "Tabular report", 0, 0, 2),
        DlgItem(kCtlLgPressures, ECtlKind::Button, "Pressures...", 0, 3),
        DlgItem(kCtlLgPlot, ECtlKind::Check, "Langmuir plot", 1, 0, 2),
        DlgItem(kCtlLgOverlay, ECtlKind::Check, "Overlay samples", 2, 0, 2),
        DlgItem(kCtlLgXAuto, ECtlKind::Check, "Autoscale x axis", 3, 0, 2),
        DlgItem(kCtlLgXMinLabel, ECtlKind::Static, "x from", 4, 0),
        DlgItem(kCtlLgXMin, ECtlKind::Edit, "", 4, 1),
        DlgItem(kCtlLgXMax, ECtlKind::Edit, "", 4, 2),
        DlgItem(kCtlLgXUnits, ECtlKind::Static, "", 4, 3),
        DlgItem(kCtlLgYAuto, ECtlKind::Check, "Autoscale y axis", 5, 0, 2),
        DlgItem(kCtlLgYMinLabel, ECtlKind::Static, "y from", 6, 0),
        DlgItem(kCtlLgYMin, ECtlKind::Edit, "", 6, 1),
        DlgItem(kCtlLgYMax, ECtlKind::Edit, "", 6, 2),
        DlgItem(kCtlLgYUnits, ECtlKind::Static, "", 6, 3),
        DlgItem(kCtlLgIsotherm, ECtlKind::Check, "Isotherm plot", 7, 0, 2),
        DlgItem(kCtlLgIsoOverlay, ECtlKind::Check, "Overlay samples", 8, 0, 2),
        DlgItem(kCtlLgIsoXAuto, ECtlKind::Check, "Autoscale x axis", 9, 0, 2),
        DlgItem(kCtlLgIsoXMinLabel, ECtlKind::Static, "x from", 10, 0),
        DlgItem(kCtlLgIsoXMin, ECtlKind::Edit, "", 10, 1),
        DlgItem(kCtlLgIsoXMax, ECtlKind::Edit, "", 10, 2),
        DlgItem(kCtlLgIsoXUnits, ECtlKind::Static, "", 10, 3),
        DlgItem(kCtlLgIsoYAuto, ECtlKind::Check, "Autoscale y axis", 11, 0, 2),
        DlgItem(kCtlLgIsoYMinLabel, ECtlKind::Static, "y from", 12, 0),
        DlgItem(kCtlLgIsoYMin, ECtlKind::Edit, "", 12, 1),
        DlgItem(kCtlLgIsoYMax, ECtlKind::Edit, "", 12, 2),
        DlgItem(kCtlLgIsoYUnits, ECtlKind::Static, "", 12, 3),
        DlgItem(9471, ECtlKind::Static, "Calculate from", 13, 0),
        DlgItem(kCtlLgFitLow, ECtlKind::Edit, "", 13, 1),
        DlgItem(kCtlLgFitHigh, ECtlKind::Edit, "", 13, 2),
        DlgItem(kCtlLgFitUnits, ECtlKind::Static, "", 13, 3),
    };
    RegisterDialogTemplate(
        {static_cast<int>(CLangmuirReportType::kEditorTemplate), 0, "%s options", items});
}

// The fields are given addresses inside the report type, which therefore has to outlive the
// editor.
CLangmuirEditor::CLangmuirEditor(unsigned templateId, CContainer* container,
                                 CLangmuirReportType& type, Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    // Comes before the first field is bound, and so before the form can change an option.
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // A reference to the shared unit object, not a copy, so its address can be handed to the
    // fields and stays valid after the constructor ends.
    const CUnitsType& pressure = GasPressure_T::Instance();
    const double amountMax = DVolumeAds::Formatter().GetMaximum();

    AddField(new CRecordCheck(kCtlLgTable, &m_type.resultsTable));
    // Has to be a reference, since the fields take the addresses of its members; a copy would
    // vanish with the constructor and the entries with it.
    SLangmuirPlot& lp = m_type.langmuirPlotOptions;
    safields::AddPlotOutput(*this, kCtlLgPlot, &m_type.langmuirPlot, kCtlLgOverlay, &lp.overlays,
                            false);
    // No plot box is passed, so the ends of this axis depend only on the automatic box and can be
    // edited while the plot itself is switched off. The box returned for the plot is not needed
    // for the same reason.
    safields::AddAxis(
        *this,
        {kCtlLgXAuto, &lp.xAuto, kCtlLgXMin, kCtlLgXMax, &lp.xLow, &lp.xHigh, kCtlLgXMinLabel,
         kCtlLgXUnits, &pressure, FixedFormat(10, 5), FixedFormat(10, 5), 0, 1000},
        nullptr, false);
    // The Langmuir plot's y axis is a pressure per amount adsorbed: it follows both units.
    const double transformMax = DLangmuirTransform::Formatter().GetMaximum();
    // Pressure is combined with the inverse of the adsorbed amount, which gives the unit of
    // pressure per amount. The axis helper is given a single unit type for the other axes, so the
    // fields of this one are created directly below.
    const CUnitsTypeList transform =
        CUnitsTypeList::Combine(GasPressure_T::Instance(), GasAmountAdsorbedInv_T::Instance());
    auto* yAuto = new CRecordCheck(kCtlLgYAuto, &lp.yAuto);
    AddField(yAuto);
    // The two ends share one caption and one unit text: the low end carries the caption's id, the
    // high end that of the units, and 0 fills the place each lacks.
    auto* yLow =
        new CMMNumericEditField<double>(kCtlLgYMin, &lp.yLow, kCtlLgYMinLabel, 0, FixedFormat(9, 3),
                                        -transformMax, transformMax, transform);
    auto* yHigh =
        new CMMNumericEditField<double>(kCtlLgYMax, &lp.yHigh, 0, kCtlLgYUnits, FixedFormat(9, 3),
                                        -transformMax, transformMax, transform);
    AddField(yLow);
    AddField(yHigh);
    // Both ends can be typed only while automatic scaling is off. Each needs its own call, or one
    // would stay editable beside a ticked box.
    yAuto->EnableWhenUnchecked(yLow);
    yAuto->EnableWhenUnchecked(yHigh);
    // Ties the two ends together as the minimum and maximum of one range, so it needs both fields
    // to exist already.
    new CMMMinMaxSubEditor(this, yLow, yHigh, 0.0);

    // The isotherm plot has its own set of options, of the same type as the other plot's.
    SLangmuirPlot& ip = m_type.isothermPlotOptions;
    safields::AddPlotOutput(*this, kCtlLgIsotherm, &m_type.isothermPlot, kCtlLgIsoOverlay,
                            &ip.overlays, false);
    // The isotherm's x maximum shows one decimal more than its minimum.
    safields::AddAxis(*this,
                      {kCtlLgIsoXAuto, &ip.xAuto, kCtlLgIsoXMin, kCtlLgIsoXMax, &ip.xLow, &ip.xHigh,
                       kCtlLgIsoXMinLabel, kCtlLgIsoXUnits, &pressure, FixedFormat(10, 5),
                       FixedFormat(11, 6), 0, 1000},
                      nullptr, false);
    // The amount's limit is applied with both signs, so negative ends are accepted here, while the
    // pressure axis starts at 0.
    safields::AddAxis(*this,
                      {kCtlLgIsoYAuto, &ip.yAuto, kCtlLgIsoYMin, kCtlLgIsoYMax, &ip.yLow, &ip.yHigh,
                       kCtlLgIsoYMinLabel, kCtlLgIsoYUnits, &GasAmountAdsorbed_T::Instance(),
                       FixedFormat(9, 4), FixedFormat(9, 4), -amountMax, amountMax},
                      nullptr, false);

    // The absolute-pressure range of the calculation.
    const SNumberFormat abs = DPressureAbs::Formatter().GetDisplayFormat();
    // The low end has no caption id because the words beside it are fixed text in the template.
    // Both ends accept 0 to 1000 and use the display format of an absolute pressure.
    auto* low = new CMMNumericEditField<double>(kCtlLgFitLow, &m_type.fitLow, 0, 0, abs, 0, 1000,
                                                &pressure);
    // Only this end carries the id of the unit text, which serves the whole row.
    auto* high = new CMMNumericEditField<double>(kCtlLgFitHigh, &m_type.fitHigh, 0, kCtlLgFitUnits,
                                                 abs, 0, 1000, &pressure);
    AddField(low);
    AddField(high);
    // Makes the calculation range a minimum and maximum pair, as was done for the hand-built axis.
    new CMMMinMaxSubEditor(this, low, high, 0.0);
    safields::AddPressuresButton(*this, kCtlLgPressures, &CLangmuirEditor::OnPressures);
    // Called when every field, pair and button has been added; the captions are fitted to the
    // finished window afterwards.
    FinishConstruction();
    FitCaptions(GetWnd());
}

CLangmuirEditor::~CLangmuirEditor() = default;

// Passes the address of the report's pressure table along with the report type, so the helper
// works on that table itself and not on a copy.
int CLangmuirEditor::OnPressures(zEvent* e) {
    return safields::EditOwnPressures(*this, m_type, e, &m_type.pressureTable);
}
