/*
 * Builds the preparation page's dialog templates and binds their controls to the conditions'
 * preparation record. A template has to be registered before an editor is opened on it, because
 * the constructor looks the form up and binds most rows only where the form has the control. The
 * feature options then decide which record value a row edits, which range and unit it takes, and
 * which rows are hidden. On families with heating, one handler keeps the degas grid and the
 * heating values in step with the heating switch, and it also sets their first state. The backfill
 * gas lives outside the preparation record, so a revert has to handle it separately.
 */
#include "desktop/conditions/prep_editor.h"

#include <QWidget>

#include "desktop/conditions/cond_forms.h"
#include "desktop/conditions/form_controls.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/units.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/grid_field.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr int32_t kOptRatePerMinute = 1030;
// Within this page the option governs just the vacuum row: without it the edit, its label and its
// unit are hidden, while the evacuation pressure stays visible.
constexpr int32_t kOptPressureRows = 1040;
constexpr int32_t kOptRateShown = 1041;
constexpr int32_t kOptHeating = 1042;
constexpr int32_t kOptVacuumSetpoint = 1050;

// Puts the label in column 0, the edit in column 1 and the unit in column 2. Rows with an empty
// unit text are those whose field is given a unit type; hours and seconds are written into the
// form because their fields have none.
void AddPrepValueRow(std::vector<SDlgItem>& items, unsigned edit, unsigned label, unsigned unit,
                     const char* caption, const char* unitText, int row) {
    items.push_back({static_cast<int>(label), ECtlKind::Static, 0, caption, row, 0});
    items.push_back({static_cast<int>(edit), ECtlKind::Edit, 0, "", row, 1});
    items.push_back({static_cast<int>(unit), ECtlKind::Static, 0, unitText, row, 2});
}

// The evacuation settings every preparation form has; returns the next free row.
int AddEvacuationRows(std::vector<SDlgItem>& items, bool minuteForm) {
    int row = 0;
    if (!minuteForm)
        items.push_back({kCtlFastEvac, ECtlKind::Check, 0, "Fast evacuation", row++, 0, 3});
    AddPrepValueRow(items, kCtlPrepEvacRate, kCtlPrepEvacRateLabel, kCtlPrepEvacRateUnit,
                    "Evacuation rate", "", row++);
    AddPrepValueRow(items, kCtlPrepEvacTime, 11602, 11610, "Evacuation time", "h", row++);
    // The minute form ends after the rate and the time, so it returns 2. The full form goes on
    // through rows 3 to 7 and returns 8, the row where the heating form continues.
    if (minuteForm) return row;
    AddPrepValueRow(items, kCtlEvacPressure, 11676, 11677, "Evacuation pressure", "", row++);
    AddPrepValueRow(items, kCtlVacuum, kCtlVacuumLabel, kCtlVacuumUnit, "Vacuum", "", row++);
    items.push_back({kCtlTimedStep, ECtlKind::Check, 0, "Timed step", row++, 0, 3});
    AddPrepValueRow(items, kCtlTimedDuration, 11613, 11614, "Duration", "s", row++);
    items.push_back({kCtlPrepFlag, ECtlKind::Check, 0, "Preparation option", row++, 0, 3});
    return row;
}

}  // namespace

void RegisterPrepTemplates() {
    std::vector<SDlgItem> plain;
    AddEvacuationRows(plain, false);
    RegisterDialogTemplate({kPrepTemplate, 0, "Preparation", plain});

    std::vector<SDlgItem> minute;
    AddEvacuationRows(minute, true);
    RegisterDialogTemplate({kPrepMinuteTemplate, 0, "Preparation", minute});

    std::vector<SDlgItem> heating;
    int row = AddEvacuationRows(heating, false);
    heating.push_back({kCtlPrepBackfill, ECtlKind::Check, 0, "Backfill the sample", row++, 0, 3});
    // The row is not advanced here, so the gas combo shares the line with its caption.
    heating.push_back({kCtlPrepBackfillText, ECtlKind::Static, 0, "Backfill gas", row, 0});
    heating.push_back({kCtlPrepBackfillGas, ECtlKind::Combo, 0, "", row++, 1, 2});
    heating.push_back({kCtlPrepHeating, ECtlKind::Check, 0, "Heat the sample", row++, 0, 3});
    AddPrepValueRow(heating, kCtlHeatingTarget, 203, 205, "Target temperature", "", row++);
    AddPrepValueRow(heating, kCtlHeatingRamp, 200, 202, "Ramp rate", "", row++);
    AddPrepValueRow(heating, kCtlPrepHoldPressure, 227, 229, "Hold pressure", "", row++);
    heating.push_back({kCtlPrepDegasGrid, ECtlKind::Grid, 0, "", row++, 0, 4, 3});
    // The grid is three rows high and row++ counted just the first. With the grid at row 14, row
    // is 15 here and becomes 17, which puts the buttons below the grid.
    row += 2;
    heating.push_back({2162, ECtlKind::Button, 0, "Insert", row, 0});
    heating.push_back({2164, ECtlKind::Button, 0, "Delete", row, 1});
    heating.push_back({2163, ECtlKind::Button, 0, "Clear", row, 2});
    heating.push_back({2160, ECtlKind::Button, 0, "Append", row++, 3});
    heating.push_back({kCtlElevatorText, ECtlKind::Static, 0, "Dewar elevator", row++, 0, 3});
    static const char* const kElevator[] = {"Standard", "Raised during preparation",
                                            "Lowered during preparation"};
    // The radio ids must stay consecutive, 12511 to 12513, because the radio field is given just
    // the first and the last of them.
    for (int i = 0; i < 3; ++i)
        heating.push_back({static_cast<int>(kCtlElevatorFirst) + i, ECtlKind::Radio, 0,
                           kElevator[i], row++, 0, 3});
    RegisterDialogTemplate({kPrepHeatingTemplate, 0, "Preparation", heating});
}

// Creates the fields first, then calls FinishConstruction, and only afterwards attaches the grid's
// buttons, hides rows and applies the heating state. The record and the backfill adsorptive are
// held by reference, so both must outlive the editor.
CGasAdsAnalysisPrepEditor::CGasAdsAnalysisPrepEditor(unsigned templateId, CContainer* container,
                                                     CGasAdsAnalysisPrep& record,
                                                     qvx::CGasAdsAdsorptiveData& backfill,
                                                     const CSubsetOptions& options, Hub* hub,
                                                     const QString& filePath)
    : CMMIEditor(templateId, container, &record, hub, filePath), m_prep(record) {
    PushSnapshot();
    // Mask 5 is 7 without the bit of value 2, the lock state of a running sample, so such families
    // keep the masked fields open during a run. Fast evacuation, the backfill controls and the
    // heating switch are registered with 7 whatever the option.
    const unsigned short mask = options.IsEnabled(kOptLockMask5) ? 5 : 7;
    const bool perMinute = options.IsEnabled(kOptRatePerMinute);
    const SDlgTemplate* form = FindDialogTemplate(static_cast<int>(templateId));
    auto has = [form](unsigned id) { return FormHasControl(form, id); };
    auto add = [&](CMMField* f, unsigned short m) {
        AddField(f);
        RegisterLockField(f, m);
        return f;
    };
    auto number = [&](unsigned id, double* value, unsigned label, unsigned unit,
                      SNumberFormat format, double min, double max,
                      const CUnitsType* unitType) -> CMMField* {
        return add(
            new CMMNumericEditField<double>(id, value, label, unit, format, min, max, unitType),
            mask);
    };
    // The switches are stored as unsigned words; a check box uses the same bits signed.
    auto check = [&](unsigned id, uint16_t* value, unsigned short m) {
        auto* f = new CMMCheckField(id, reinterpret_cast<int16_t*>(value));
        add(f, m);
        return f;
    };

    // Stays null on the minute form, which has no such check box; the rate and the pressure are
    // then not tied to any switch.
    CMMCheckField* fast =
        has(kCtlFastEvac) ? check(kCtlFastEvac, &m_prep.FastEvacuation, 7) : nullptr;
    if (has(kCtlPrepEvacRate)) {
        // The two rates are separate values in the record, each with its own range and unit type:
        // 1 to 1000 per minute or 1 to 50 otherwise. Nothing here converts one into the other.
        CMMField* rate = perMinute
                             ? number(kCtlPrepEvacRate, &m_prep.EvacuationRatePerMinute,
                                      kCtlPrepEvacRateLabel, kCtlPrepEvacRateUnit,
                                      FixedFormat(6, 1), 1, 1000, &GasPressureRateMin_T::Instance())
                             : number(kCtlPrepEvacRate, &m_prep.EvacuationRate,
                                      kCtlPrepEvacRateLabel, kCtlPrepEvacRateUnit,
                                      FixedFormat(5, 1), 1, 50, &GasPressureRate_T::Instance());
        // Fast evacuation replaces the entered rate and pressure, so both fields are open only
        // while the box is unchecked.
        if (fast) fast->EnableWhenUnchecked(rate);
    }
    if (has(kCtlPrepEvacTime))
        number(kCtlPrepEvacTime, &m_prep.EvacuationTime, 11602, 11610, FixedFormat(6, 2), 0, 999,
               nullptr);
    if (has(kCtlEvacPressure)) {
        CMMField* pressure = number(kCtlEvacPressure, &m_prep.EvacuationPressure, 11676, 11677,
                                    FixedFormat(4, 1), 0.5, 30, &GasPressure_T::Instance());
        if (fast) fast->EnableWhenUnchecked(pressure);
    }
    // Analyzers that take the rate per minute have no vacuum, timed step or preparation option,
    // whatever the form holds.
    if (!perMinute) {
        if (has(kCtlVacuum)) {
            // The same three controls serve two different record values: a setpoint of 1 to 500 in
            // vacuum-level units, or a pressure from 1e-8 to 1.
            if (options.IsEnabled(kOptVacuumSetpoint)) {
                number(kCtlVacuum, &m_prep.VacuumSetpoint, kCtlVacuumLabel, kCtlVacuumUnit,
                       FixedFormat(3, 0), 1, 500, &GasVacLevel_T::Instance());
            } else {
                // Fixed notation with one decimal would show a level such as 1e-8 as 0.0, hence
                // the scientific notation.
                SNumberFormat scientific = FixedFormat(8, 1);
                scientific.notation = SNumberFormat::kScientific;
                number(kCtlVacuum, &m_prep.VacuumLevel, kCtlVacuumLabel, kCtlVacuumUnit, scientific,
                       1e-8, 1, &GasPressure_T::Instance());
            }
        }
        if (has(kCtlTimedStep)) {
            CMMCheckField* timed = check(kCtlTimedStep, &m_prep.TimedStepEnabled, mask);
            // The duration is a 16-bit unsigned value; its upper limit of 10000 fits well within
            // 65535. It can be edited only while the timed step is checked.
            if (has(kCtlTimedDuration))
                timed->EnableWhenChecked(add(
                    new CMMNumericEditField<uint16_t>(kCtlTimedDuration, &m_prep.TimedStepDuration,
                                                      11613, 11614, FixedFormat(7, 0), 1, 10000),
                    mask));
        }
        if (has(kCtlPrepFlag)) check(kCtlPrepFlag, &m_prep.PrepOptionFlag, mask);
    }
    const bool heating = options.IsEnabled(kOptHeating);
    // Unlike the rows above, these controls are bound without asking whether the form has them, so
    // a family with option 1042 is expected to open the heating template.
    if (heating) {
        check(kCtlPrepBackfill, &m_prep.PrepBackfill, 7);
        add(new CMMStaticField(kCtlPrepBackfillText), 7);
        // The combo edits the conditions' backfill adsorptive and not a member of the preparation
        // record; Revert depends on this pointer, which stays null without heating.
        m_backfill = new qvx::CLocalAdsorptiveCombo(kCtlPrepBackfillGas, backfill);
        add(m_backfill, 7);
        check(kCtlPrepHeating, &m_prep.PrepHeating, 7)
            ->Subscribe(kEvClicked, this, &CGasAdsAnalysisPrepEditor::OnHeatingChanged);
        m_grid = new CDegasTableEditor(this, kCtlPrepDegasGrid, m_prep.DegasTable);
        // Kept as a group so that OnHeatingChanged can enable or disable the three together. They
        // also carry the lock mask from number.
        m_heatingFields = {number(kCtlHeatingTarget, &m_prep.HeatingTargetTemperature, 203, 205,
                                  FixedFormat(3, 0), 20, 450, &AbsTempInternalC_T::Instance()),
                           number(kCtlHeatingRamp, &m_prep.HeatingRampRate, 200, 202,
                                  FixedFormat(4, 1), 0.1, 20, &AbsTempRate_T::Instance()),
                           number(kCtlPrepHoldPressure, &m_prep.HoldPressure, 227, 229,
                                  FixedFormat(4, 0), 1, 1000, &GasPressure_T::Instance())};
        add(new CMMStaticField(kCtlElevatorText), mask);
        add(new CMMRadioField(kCtlElevatorFirst, kCtlElevatorLast, &m_prep.ElevatorOperation),
            mask);
    }
    FinishConstruction();
    // The row buttons belong to the grid and are not added as fields of the page, but they are
    // registered for locking so that a locked sample's table cannot be changed through them.
    if (m_grid) {
        auto* insert = new CMMButtonField(2162);
        auto* del = new CMMButtonField(2164);
        auto* clear = new CMMButtonField(2163);
        auto* append = new CMMButtonField(2160);
        m_grid->SetRowButtons(insert, del, clear, append);
        for (CMMField* b : std::initializer_list<CMMField*>{insert, del, clear, append})
            RegisterLockField(b, mask);
    }
    // Hiding affects the widgets only. A rate hidden here is still a bound field, and its value
    // stays in the record.
    if (QWidget* wnd = GetWnd()) {
        auto hide = [wnd](std::initializer_list<unsigned> ids) {
            for (unsigned id : ids)
                if (QWidget* w = FindControl(wnd, static_cast<int>(id))) w->hide();
        };
        if (!options.IsEnabled(kOptRateShown))
            hide({kCtlPrepEvacRate, kCtlPrepEvacRateLabel, kCtlPrepEvacRateUnit});
        if (!options.IsEnabled(kOptPressureRows))
            hide({kCtlVacuum, kCtlVacuumLabel, kCtlVacuumUnit});
        // These rows were not bound above for such analyzers, so a form that still holds them
        // would show dead controls.
        if (perMinute)
            hide({kCtlVacuum, kCtlVacuumLabel, kCtlVacuumUnit, kCtlTimedStep, kCtlTimedDuration,
                  11613, 11614, kCtlPrepFlag});
    }
    // No click has happened yet, so the stored switch is applied by hand. This has to follow the
    // creation of the grid and the heating fields.
    if (heating) OnHeatingChanged(nullptr);
}

// The parts are torn down here, while this class's members still exist; by the time the base
// destructor runs they are gone.
CGasAdsAnalysisPrepEditor::~CGasAdsAnalysisPrepEditor() {
    DestroyParts();
}

// The base class was given just the preparation record, so the backfill adsorptive chosen in the
// combo has to be put back by its own call.
void CGasAdsAnalysisPrepEditor::Revert() {
    Editor::Revert();
    if (m_backfill) m_backfill->RevertAdsorptive();
}

// Reads the switch from the record and ignores the event, which is why the constructor can pass
// null. Switching heating off leaves the table and the values stored; they just cannot be edited.
int CGasAdsAnalysisPrepEditor::OnHeatingChanged(zEvent*) {
    const bool on = m_prep.PrepHeating != 0;
    if (m_grid) {
        m_grid->SetReadOnly(!on);
        m_grid->Refresh();
    }
    for (CMMField* f : m_heatingFields) f->Enable(on);
    return 0;
}
