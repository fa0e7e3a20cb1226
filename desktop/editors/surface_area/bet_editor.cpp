/*
 * Lays out the BET report's options form and ties its controls to the report type's own members.
 * RegisterBETEditorTemplates stores the control layout under the report type's template number,
 * and the constructor then builds fields over those controls. The fields are given addresses
 * inside the report type, so the report must outlive the form and no separate copy of the options
 * is kept here. The two plots are set up alike: an output box first, then two axes that depend on
 * that box.
 */
#include "desktop/editors/surface_area/bet_editor.h"

#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/editors/shared/range_end_field.h"
#include "desktop/editors/surface_area/plot_axis_fields.h"
#include "desktop/ui/button_fields.h"
#include "platform/desktop/dialog_template.h"

// After its caption each item gives a row, a column and, for some, a column span. The y limits of
// the transform plot, for example, sit in row 6: caption in column 0, the two edits in columns 1
// and 2, the unit in column 3. A control the constructor binds must be listed here under the same
// id.
void RegisterBETEditorTemplates() {
    const std::vector<SDlgItem> items = {
        DlgItem(kCtlBetTable, ECtlKind::Check, "Tabular report", 0, 0, 2),
        DlgItem(kCtlBetPressures, ECtlKind::Button, "Pressures...", 0, 3),
        DlgItem(kCtlBetPlot, ECtlKind::Check, "BET transform plot", 1, 0, 2),
        DlgItem(kCtlBetOverlay, ECtlKind::Check, "Overlay samples", 2, 0, 2),
        DlgItem(kCtlBetXAuto, ECtlKind::Check, "Autoscale x axis", 3, 0, 2),
        DlgItem(kCtlBetXMinLabel, ECtlKind::Static, "x from", 4, 0),
        DlgItem(kCtlBetXMin, ECtlKind::Edit, "", 4, 1),
        DlgItem(kCtlBetXMax, ECtlKind::Edit, "", 4, 2),
        DlgItem(kCtlBetXUnits, ECtlKind::Static, "", 4, 3),
        DlgItem(kCtlBetYAuto, ECtlKind::Check, "Autoscale y axis", 5, 0, 2),
        DlgItem(kCtlBetYMinLabel, ECtlKind::Static, "y from", 6, 0),
        DlgItem(kCtlBetYMin, ECtlKind::Edit, "", 6, 1),
        DlgItem(kCtlBetYMax, ECtlKind::Edit, "", 6, 2),
        DlgItem(kCtlBetYUnits, ECtlKind::Static, "", 6, 3),
        DlgItem(kCtlBetIsotherm, ECtlKind::Check, "Isotherm plot", 7, 0, 2),
        DlgItem(kCtlBetIsoOverlay, ECtlKind::Check, "Overlay samples", 8, 0, 2),
        DlgItem(kCtlBetIsoXAuto, ECtlKind::Check, "Autoscale x axis", 9, 0, 2),
        DlgItem(kCtlBetIsoXMinLabel, ECtlKind::Static, "x from", 10, 0),
        DlgItem(kCtlBetIsoXMin, ECtlKind::Edit, "", 10, 1),
        DlgItem(kCtlBetIsoXMax, ECtlKind::Edit, "", 10, 2),
        DlgItem(kCtlBetIsoXUnits, ECtlKind::Static, "", 10, 3),
        DlgItem(kCtlBetIsoYAuto, ECtlKind::Check, "Autoscale y axis", 11, 0, 2),
        DlgItem(kCtlBetIsoYMinLabel, ECtlKind::Static, "y from", 12, 0),
        DlgItem(kCtlBetIsoYMin, ECtlKind::Edit, "", 12, 1),
        DlgItem(kCtlBetIsoYMax, ECtlKind::Edit, "", 12, 2),
        DlgItem(kCtlBetIsoYUnits, ECtlKind::Static, "", 12, 3),
        DlgItem(9470, ECtlKind::Static, "Line fit from", 13, 0),
        DlgItem(kCtlBetFitLow, ECtlKind::Edit, "", 13, 1),
        DlgItem(kCtlBetFitHigh, ECtlKind::Edit, "", 13, 2),
        DlgItem(kCtlBetFitUnits, ECtlKind::Static, "", 13, 3),
    };
    RegisterDialogTemplate(
        {static_cast<int>(CBETReportType::kEditorTemplate), 0, "%s options", items});
}

// The snapshot comes before the fields, so it holds the options as they stood when the form
// opened. All fields are then added, and FinishConstruction follows once the set is complete.
CBETEditor::CBETEditor(unsigned templateId, CContainer* container, CBETReportType& type, Hub* hub,
                       const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    using B = CBETReportType;
    // plotCorners is used in pairs, the lower corner first: 0 and 1 bound the transform plot, 2
    // and 3 the isotherm. Each pair supplies m_x for the x limits and m_y for the y limits, so a
    // swapped index would edit the other plot's axis.
    auto& sw = m_type.plotSwitches;
    auto& corner = m_type.plotCorners;
    const CUnitsType& relative = GasRelativePressure_T::Instance();
    const double amountMax = DVolumeAds::Formatter().GetMaximum();

    AddField(new CRecordCheck(kCtlBetTable, &m_type.outputs[B::kOutResults]));
    CRecordCheck* plot =
        safields::AddPlotOutput(*this, kCtlBetPlot, &m_type.outputs[B::kOutTransformPlot],
                                kCtlBetOverlay, &sw[B::kTransformOverlays]);
    // An unticked plot's axis numbers go with its autoscale boxes: nothing of it can be edited.
    safields::AddAxis(*this,
                      {kCtlBetXAuto, &sw[B::kTransformAutoX], kCtlBetXMin, kCtlBetXMax,
                       &corner[0].m_x, &corner[1].m_x, kCtlBetXMinLabel, kCtlBetXUnits, &relative,
                       FixedFormat(10, 8), FixedFormat(10, 8), 0, 1.0},
                      plot, true);
    // The y axis has the inverse-amount unit, unlike the isotherm's y axis, which is an amount
    // adsorbed. Its limits run to both sides of zero, so a negative lower end can be entered.
    safields::AddAxis(
        *this,
        {kCtlBetYAuto, &sw[B::kTransformAutoY], kCtlBetYMin, kCtlBetYMax, &corner[0].m_y,
         &corner[1].m_y, kCtlBetYMinLabel, kCtlBetYUnits, &GasAmountAdsorbedInv_T::Instance(),
         FixedFormat(9, 6), FixedFormat(9, 6), -99.999999, 99.999999},
        plot, true);

    // The returned check box is passed to both isotherm axes below, which makes them follow this
    // plot's box and not the transform plot's.
    CRecordCheck* isotherm =
        safields::AddPlotOutput(*this, kCtlBetIsotherm, &m_type.outputs[B::kOutIsothermPlot],
                                kCtlBetIsoOverlay, &sw[B::kIsothermOverlays]);
    // The upper limit 1.0 written with nine decimals, 1.000000000, takes eleven characters, which
    // is the format used here.
    safields::AddAxis(*this,
                      {kCtlBetIsoXAuto, &sw[B::kIsothermAutoX], kCtlBetIsoXMin, kCtlBetIsoXMax,
                       &corner[2].m_x, &corner[3].m_x, kCtlBetIsoXMinLabel, kCtlBetIsoXUnits,
                       &relative, FixedFormat(11, 9), FixedFormat(11, 9), 0, 1.0},
                      isotherm, true);
    // The limits come from the volume formatter's maximum, taken with both signs, so the accepted
    // range follows that formatter and not a number fixed here.
    safields::AddAxis(
        *this,
        {kCtlBetIsoYAuto, &sw[B::kIsothermAutoY], kCtlBetIsoYMin, kCtlBetIsoYMax, &corner[2].m_y,
         &corner[3].m_y, kCtlBetIsoYMinLabel, kCtlBetIsoYUnits, &GasAmountAdsorbed_T::Instance(),
         FixedFormat(9, 4), FixedFormat(9, 4), -amountMax, amountMax},
        isotherm, true);

    // The line-fit range: the part of the report's range whose points the BET line uses.
    const SNumberFormat rel = DPressureRel::Formatter().GetDisplayFormat();
    // The low end names no unit control and the high end names kCtlBetFitUnits, so the one unit
    // caption at the end of the row serves both numbers. Both ends accept 0 to 1.0.
    auto* low = new CRangeEndField(kCtlBetFitLow, &m_type.fitLow, 0, 0, rel, 0, 1.0, &relative);
    auto* high = new CRangeEndField(kCtlBetFitHigh, &m_type.fitHigh, 0, kCtlBetFitUnits, rel, 0,
                                    1.0, &relative);
    // Pair takes both fields, so the two are created and added to the form before it joins them as
    // one range.
    AddField(low);
    AddField(high);
    CRangeEndField::Pair(this, low, high);
    safields::AddPressuresButton(*this, kCtlBetPressures, &CBETEditor::OnPressures);
    // FitCaptions works on the finished window, so it stays after FinishConstruction; a field
    // added below this point would miss both steps.
    FinishConstruction();
    FitCaptions(GetWnd());
}

CBETEditor::~CBETEditor() = default;

// The shared helper gets the address of the pressure list and of the flag that says whether the
// report uses it, so both can change in one edit. Its result is passed on as the handler's own.
int CBETEditor::OnPressures(zEvent* e) {
    return safields::EditOwnPressures(*this, m_type, e, &m_type.reportPressures,
                                      &m_type.useReportPressures);
}
