/*
 * Lays out the options form of the Temkin report as a dialog template and binds its controls to
 * one report object. The two halves meet only through the control ids: the template places an id
 * on the form, and the constructor attaches a field to the same id together with the address of
 * the report member it edits. Each plot has a check box that is handed on to that plot's two axes.
 * The fields point into the report, so it has to outlive the editor.
 */
#include "desktop/editors/surface_area/temkin_editor.h"

#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/editors/surface_area/plot_axis_fields.h"
#include "desktop/ui/button_fields.h"
#include "platform/desktop/dialog_template.h"

using psdform::Control;

// The flag boxes take ids 11930, 11931 and 11932 by adding 0 to 2 to kCtlTkFlag, and the
// constructor's loop counts the same way. The two plots repeat captions such as "Autoscale x
// axis", so only the id tells their controls apart.
void RegisterTemkinEditorTemplates() {
    const std::vector<SDlgItem> items = {
        DlgItem(kCtlTkCapacityOn, ECtlKind::Check, "Monolayer capacity", 0, 0, 2),
        DlgItem(kCtlTkCapacity, ECtlKind::Edit, "", 0, 2),
        DlgItem(kCtlTkCapacityUnits, ECtlKind::Static, "", 0, 3),
        DlgItem(kCtlTkHeatOn, ECtlKind::Check, "Heat of adsorption", 1, 0, 2),
        DlgItem(kCtlTkHeat, ECtlKind::Edit, "", 1, 2),
        DlgItem(kCtlTkHeatLabel, ECtlKind::Static, "", 1, 3),
        DlgItem(kCtlTkPressures, ECtlKind::Button, "Pressures...", 2, 3),
        DlgItem(kCtlTkFlag + 0, ECtlKind::Check, "Report option 1", 2, 0, 2),
        DlgItem(kCtlTkFlag + 1, ECtlKind::Check, "Report option 2", 3, 0, 2),
        DlgItem(kCtlTkFlag + 2, ECtlKind::Check, "Report option 3", 4, 0, 2),
        DlgItem(kCtlTkTable, ECtlKind::Check, "Tabular report", 5, 0, 2),
        DlgItem(kCtlTkPlot, ECtlKind::Check, "Temkin plot", 6, 0, 2),
        DlgItem(kCtlTkOverlay, ECtlKind::Check, "Overlay samples", 7, 0, 2),
        DlgItem(kCtlTkXAuto, ECtlKind::Check, "Autoscale x axis", 8, 0, 2),
        DlgItem(kCtlTkXMinLabel, ECtlKind::Static, "x from", 9, 0),
        DlgItem(kCtlTkXMin, ECtlKind::Edit, "", 9, 1),
        DlgItem(kCtlTkXMax, ECtlKind::Edit, "", 9, 2),
        DlgItem(kCtlTkXUnits, ECtlKind::Static, "", 9, 3),
        DlgItem(kCtlTkYAuto, ECtlKind::Check, "Autoscale y axis", 10, 0, 2),
        DlgItem(kCtlTkYMinLabel, ECtlKind::Static, "y from", 11, 0),
        DlgItem(kCtlTkYMin, ECtlKind::Edit, "", 11, 1),
        DlgItem(kCtlTkYMax, ECtlKind::Edit, "", 11, 2),
        DlgItem(kCtlTkYUnits, ECtlKind::Static, "", 11, 3),
        DlgItem(kCtlTkIsotherm, ECtlKind::Check, "Isotherm plot", 12, 0, 2),
        DlgItem(kCtlTkIsoOverlay, ECtlKind::Check, "Overlay samples", 13, 0, 2),
        DlgItem(kCtlTkIsoXAuto, ECtlKind::Check, "Autoscale x axis", 14, 0, 2),
        DlgItem(kCtlTkIsoXMinLabel, ECtlKind::Static, "x from", 15, 0),
        DlgItem(kCtlTkIsoXMin, ECtlKind::Edit, "", 15, 1),
        DlgItem(kCtlTkIsoXMax, ECtlKind::Edit, "", 15, 2),
        DlgItem(kCtlTkIsoXUnits, ECtlKind::Static, "", 15, 3),
        DlgItem(kCtlTkIsoYAuto, ECtlKind::Check, "Autoscale y axis", 16, 0, 2),
        DlgItem(kCtlTkIsoYMinLabel, ECtlKind::Static, "y from", 17, 0),
        DlgItem(kCtlTkIsoYMin, ECtlKind::Edit, "", 17, 1),
        DlgItem(kCtlTkIsoYMax, ECtlKind::Edit, "", 17, 2),
        DlgItem(kCtlTkIsoYUnits, ECtlKind::Static, "", 17, 3),
    };
    RegisterDialogTemplate(
        {static_cast<int>(CTemkinReportType::kEditorTemplate), 0, "%s options", items});
}

// The same report goes to the base class as a pointer and is kept here as a reference; nothing is
// copied, and the caller keeps ownership.
CTemkinEditor::CTemkinEditor(unsigned templateId, CContainer* container, CTemkinReportType& type,
                             Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    // Comes before the heat is raised below, so the snapshot has the heat as it was stored.
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    safields::AddSwitchedValue(*this, kCtlTkCapacityOn, &m_type.useMonolayer, kCtlTkCapacity,
                               &m_type.monolayerCapacity, kCtlTkCapacityUnits,
                               DMonolayerCapacity::Formatter(), GasAmountAdsorbed_T::Instance());
    // A heat stored below the formatter's range (an older file's 0) is shown as its lowest value.
    const TFormatter<double>& heatFormat = DHeatOfAdsorption::Formatter();
    // The negated comparison also catches a NaN, which a plain "less than" would let through. The
    // minimum itself is left alone, and the new value goes into the report even when useHeat is
    // off.
    if (!(m_type.heatOfAdsorption >= heatFormat.GetMinimum()))
        m_type.heatOfAdsorption = heatFormat.GetMinimum();
    safields::AddSwitchedValue(*this, kCtlTkHeatOn, &m_type.useHeat, kCtlTkHeat,
                               &m_type.heatOfAdsorption, kCtlTkHeatLabel, heatFormat,
                               MolarEnergy_T::Instance());
    safields::AddPressuresButton(*this, kCtlTkPressures, &CTemkinEditor::OnPressures);
    // The first flag's control stands for the whole group, so a template that has 11930 must have
    // 11931 and 11932 as well.
    if (Control(this, kCtlTkFlag))
        for (unsigned i = 0; i < 3; ++i)
            AddField(new CRecordCheck(kCtlTkFlag + i, &m_type.optionFlags[i]));
    AddField(new CRecordCheck(kCtlTkTable, &m_type.resultsSelected));

    qvx::CPlotData& tp = m_type.temkinPlot;
    // The returned check box governs both axes of this plot; the overlay choice is kept in
    // m_fifth.
    CRecordCheck* plot = safields::AddPlotOutput(*this, kCtlTkPlot, &m_type.temkinPlotSelected,
                                                 kCtlTkOverlay, &tp.m_fifth);
    // The limits are natural logarithms: -12 to 7 covers pressures from about 0.0000061 to about
    // 1,097. The units control is given as 0 because AddLogPressureUnits below takes charge of
    // that label.
    safields::SAxis x{kCtlTkXAuto,
                      &tp.m_xAuto,
                      kCtlTkXMin,
                      kCtlTkXMax,
                      &tp.m_xMin,
                      &tp.m_xMax,
                      kCtlTkXMinLabel,
                      0,
                      &GasLnPressure_T::Instance(),
                      FixedFormat(9, 5),
                      FixedFormat(9, 5),
                      -12,
                      7,
                      false};
    // The autoscale box is kept because the unit text below needs it, so the axis must be added
    // first.
    CRecordCheck* xAuto = safields::AddAxis(*this, x, plot, true);
    safields::AddLogPressureUnits(*this, kCtlTkXUnits, kTxtTkLnUnitsP, kTxtTkLnUnitsPSymbol,
                                  *xAuto);
    // One limit serves the amount axes of both plots; its negative is the lower bound, so an axis
    // may start below zero.
    const double amountMax = DVolumeAds::Formatter().GetMaximum();
    safields::AddAxis(*this,
                      {kCtlTkYAuto, &tp.m_yAuto, kCtlTkYMin, kCtlTkYMax, &tp.m_yMin, &tp.m_yMax,
                       kCtlTkYMinLabel, kCtlTkYUnits, &GasAmountAdsorbed_T::Instance(),
                       FixedFormat(9, 4), FixedFormat(9, 4), -amountMax, amountMax},
                      plot, true);

    qvx::CPlotData& ip = m_type.isothermPlot;
    // The isotherm plot has its own check box and its own plot data, so its axes do not depend on
    // the Temkin plot's box.
    CRecordCheck* isotherm = safields::AddPlotOutput(
        *this, kCtlTkIsotherm, &m_type.isothermPlotSelected, kCtlTkIsoOverlay, &ip.m_fifth);
    // Pressure is linear here, from 0 to 1000, and the axis gets its units control directly,
    // unlike the logarithmic one above.
    safields::SAxis isoX{kCtlTkIsoXAuto,
                         &ip.m_xAuto,
                         kCtlTkIsoXMin,
                         kCtlTkIsoXMax,
                         &ip.m_xMin,
                         &ip.m_xMax,
                         kCtlTkIsoXMinLabel,
                         kCtlTkIsoXUnits,
                         &GasPressure_T::Instance(),
                         FixedFormat(11, 6),
                         FixedFormat(11, 6),
                         0,
                         1000,
                         false};
    safields::AddAxis(*this, isoX, isotherm, false);
    safields::AddAxis(
        *this,
        {kCtlTkIsoYAuto, &ip.m_yAuto, kCtlTkIsoYMin, kCtlTkIsoYMax, &ip.m_yMin, &ip.m_yMax,
         kCtlTkIsoYMinLabel, kCtlTkIsoYUnits, &GasAmountAdsorbed_T::Instance(), FixedFormat(9, 4),
         FixedFormat(9, 4), -amountMax, amountMax},
        isotherm, false);
    // Add any new field above this point, so that it is in place when construction is finished and
    // the captions are fitted.
    FinishConstruction();
    FitCaptions(GetWnd());
}

CTemkinEditor::~CTemkinEditor() = default;

// Hands the event and this form's own report to the shared pressure editing, whose result becomes
// the handler's result.
int CTemkinEditor::OnPressures(zEvent* e) {
    return safields::EditOwnPressures(*this, m_type, e);
}
