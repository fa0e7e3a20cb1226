/*
 * Builds the pressure-options form and binds its doses, tolerances, delay and limits to the
 * record. Check boxes open the values that depend on them, and the two low-pressure dose switches
 * exclude each other through a pair of click handlers. The constructor creates the fields,
 * finishes the form, and then hides or disables what the instrument family, the option flag or a
 * running sample rules out. The high-pressure delay is shown only while pressures are not
 * absolute, and that can be changed again after the page is open.
 */
#include "desktop/conditions/pressure_opt_editor.h"

#include <QWidget>

#include "desktop/conditions/cond_forms.h"
#include "desktop/conditions/form_controls.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/units.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int32_t kOptMaxDecants = 1052;
constexpr int kTextDelayPo = 6208;
constexpr int kTextDelayPZero = 6209;

// Column 1 is the default start because column 0 of such a row holds a check box or stays empty as
// an indent; rows without either pass 0. A unit id of 0 adds no unit control.
void AddRow(std::vector<SDlgItem>& items, unsigned edit, unsigned label, unsigned unit,
            const char* caption, int row, int col = 1) {
    items.push_back({static_cast<int>(label), ECtlKind::Static, 0, caption, row, col});
    items.push_back({static_cast<int>(edit), ECtlKind::Edit, 0, "", row, col + 1});
    if (unit) items.push_back({static_cast<int>(unit), ECtlKind::Static, 0, "", row, col + 2});
}

}  // namespace

void RegisterPressureOptTemplate() {
    std::vector<SDlgItem> items;
    items.reserve(40);
    int row = 0;
    // The row is advanced only by the AddRow that follows, so a switch and its value share one
    // line. The same holds for the volume increment and the first dose.
    items.push_back({kCtlSecondDoseSwitch, ECtlKind::Check, 0, "Low-pressure dose", row, 0});
    AddRow(items, kCtlSecondDose, 11623, kCtlSecondDoseUnit, "Dose", row++);
    items.push_back({kCtlMaxIncSwitch, ECtlKind::Check, 0, "Maximum volume increment", row, 0});
    AddRow(items, kCtlMaxInc, 11626, kCtlMaxIncUnit, "Increment", row++);
    AddRow(items, kCtlAbsTolerance, 11630, 11631, "Absolute tolerance", row++, 0);
    AddRow(items, kCtlRelTolerance, 11633, kCtlRelToleranceUnit, "Relative tolerance", row++, 0);
    AddRow(items, kCtlDelay, kCtlDelayLabel, kCtlDelayUnitText, "High-pressure delay (s)", row++,
           0);
    items.push_back({kCtlFirstDoseSwitch, ECtlKind::Check, 0, "First low-pressure dose", row, 0});
    AddRow(items, kCtlFirstDose, 11637, 11647, "Dose", row++);
    AddRow(items, kCtlMaxDecants, 11639, 0, "Maximum decants", row++);
    items.push_back({kCtlLimitsCaption, ECtlKind::Static, 0, "Limits", row++, 0});
    AddRow(items, kCtlLowerLimit, 11642, 11643, "Lower", row++);
    AddRow(items, kCtlUpperLimit, 11645, 11646, "Upper", row++);
    RegisterDialogTemplate({kPressureOptTemplate, 0, "Pressure options", items});
}

CGasAdsPressureOptEditor::CGasAdsPressureOptEditor(CContainer* container,
                                                   CGasAdsPressureOpt& record, Hub* hub,
                                                   const QString& filePath,
                                                   const CSubsetOptions& options, bool absolute,
                                                   bool optionFlag1)
    : CMMIEditor(kPressureOptTemplate, container, &record, hub, filePath), m_opt(record) {
    PushSnapshot();
    const bool option7178 = options.IsEnabled(kOptLockMask5);
    // With option 7178 the mask loses the bit of value 2, so a running sample does not lock the
    // values. The switches are registered with the same mask, which is why they are disabled
    // separately near the end of the constructor.
    const unsigned short mask = option7178 ? 5 : 7;
    const SDlgTemplate* form = FindDialogTemplate(static_cast<int>(kPressureOptTemplate));
    auto has = [form](unsigned id) { return FormHasControl(form, id); };
    auto add = [this, mask](CMMField* f) {
        AddField(f);
        RegisterLockField(f, mask);
        return f;
    };
    auto real = [](unsigned id, double* value, unsigned label, unsigned unit, int width,
                   int decimals, double min, double max, const CUnitsType* type = nullptr) {
        return new CMMNumericEditField<double>(id, value, label, unit, FixedFormat(width, decimals),
                                               min, max, type);
    };

    if (has(kCtlSecondDoseSwitch)) {
        m_second = new CMMCheckField(kCtlSecondDoseSwitch, &m_opt.SecondLowDoseSwitch);
        add(m_second);
        m_second->EnableWhenChecked(
            add(real(kCtlSecondDose, &m_opt.SecondLowDose, 11623, kCtlSecondDoseUnit, 7, 4, 0.01,
                     50, &GasAmountAdsorbed_T::Instance())));
        // The handler clears the first-dose switch when both would be on.
        m_second->Subscribe(kEvClicked, this, &CGasAdsPressureOptEditor::OnSecondDoseClicked);
    }
    if (has(kCtlMaxIncSwitch)) {
        auto* incSwitch = new CMMCheckField(kCtlMaxIncSwitch, &m_opt.MaxVolumeIncrementSwitch);
        add(incSwitch);
        incSwitch->EnableWhenChecked(
            add(real(kCtlMaxInc, &m_opt.MaxVolumeIncrement, 11626, kCtlMaxIncUnit, 9, 5, 0.001, 999,
                     &GasAmountAdsorbed_T::Instance())));
    }
    add(real(kCtlAbsTolerance, &m_opt.AbsoluteTolerance, 11630, 11631, 8, 3, 0, 760,
             &GasPressure_T::Instance()));
    // A percentage from 0 to 100 without a unit type; the sign is written after
    // FinishConstruction.
    add(real(kCtlRelTolerance, &m_opt.RelativeTolerance, 11633, kCtlRelToleranceUnit, 5, 1, 0,
             100));
    if (has(kCtlDelay)) {
        // This text follows the unit chosen for relative pressure and not the unit of time: text
        // 6208 under the Po code, 6209 under the PZero code. The delay's own edit therefore gets 0
        // as its unit control.
        add(new CUnitText(
            kCtlDelayUnitText, GasRelativePressure_T::Instance(),
            {{kUnitCodePo, UiText(kTextDelayPo)}, {kUnitCodePZero, UiText(kTextDelayPZero)}}, {},
            {}));
        add(real(kCtlDelay, &m_opt.HighPressureDelay, kCtlDelayLabel, 0, 5, 0, 1, 10000,
                 &Time_Seconds_T::Instance()));
    }
    if (has(kCtlFirstDoseSwitch)) {
        m_first = new CMMCheckField(kCtlFirstDoseSwitch, &m_opt.FirstLowDoseSwitch);
        // Added without the add helper because its lock registration depends on optionFlag1.
        AddField(m_first);
        if (optionFlag1) RegisterLockField(m_first, mask);
        m_first->Subscribe(kEvClicked, this, &CGasAdsPressureOptEditor::OnFirstDoseClicked);
        // Families with option 7178 keep the dose and its limits open whatever the switch.
        auto dependent = [&](CMMField* f) {
            if (!option7178) m_first->EnableWhenChecked(f);
        };
        if (optionFlag1)
            dependent(add(real(kCtlFirstDose, &m_opt.FirstLowDose, 11637, 11647, 7, 4, 0.01, 50,
                               &GasAmountAdsorbed_T::Instance())));
        if (has(kCtlMaxDecants)) {
            // A whole number from 0 to 6 held in a double, hence the format without decimals. It
            // bypasses dependent, so it follows the switch even in families with option 7178.
            CMMField* decants = add(real(kCtlMaxDecants, &m_opt.MaxDecants, 11639, 0, 2, 0, 0, 6));
            m_first->EnableWhenChecked(decants);
            m_maxDecants = decants;
        }
        if (optionFlag1 && has(kCtlLowerLimit)) {
            dependent(add(new CMMStaticField(kCtlLimitsCaption)));
            // Both limits are taken as the common numeric base because the sub-editor that pairs
            // them works on that type.
            auto* low = static_cast<CMMNumericEditBase*>(
                real(kCtlLowerLimit, &m_opt.LowerLimit, 11642, 11643, 6, 2, 0, 999));
            auto* high = static_cast<CMMNumericEditBase*>(
                real(kCtlUpperLimit, &m_opt.UpperLimit, 11645, 11646, 6, 2, 0, 999));
            dependent(add(low));
            dependent(add(high));
            // Links the two limits as a lower and an upper bound. No pointer is kept here; the
            // sub-editor is handed this editor as its owner.
            new CMMMinMaxSubEditor(this, low, high, 0.0);
        }
    }
    FinishConstruction();
    // A percentage has no unit type: its sign is the form's own.
    if (QWidget* w = GetWnd() ? FindControl(GetWnd(), kCtlRelToleranceUnit) : nullptr)
        SetWindowText(w, QStringLiteral("%"));
    // The field is hidden but remains bound, so the stored number of decants is kept.
    if (m_maxDecants && !options.IsEnabled(kOptMaxDecants)) m_maxDecants->Hide();
    // Without the flag the first dose and the limits were never bound, so their captions, edits
    // and units are hidden by id. The decants label, 11639, is not in the list because option 1052
    // decides about that row.
    if (!optionFlag1)
        for (unsigned id :
             {11636u, 11637u, 11647u, 11640u, 11641u, 11642u, 11643u, 11644u, 11645u, 11646u})
            if (QWidget* w = FindControl(GetWnd(), static_cast<int>(id))) w->hide();
    // A running sample of a family that keeps its values open still keeps its switches.
    if (Hub* h = HubMember()->GetHub(); h && option7178 && !Key().IsEmpty()) {
        // The switches are disabled only if the hub accepts the request and answers 2. With no
        // hub, an empty key or a refused request they stay as the fields above left them.
        CodeRequest r(0, 4);
        if (h->Request(HubMember(), Key(), r) == kHubAccept && r.m_value == 2)
            for (unsigned id : {kCtlSecondDoseSwitch, kCtlMaxIncSwitch, kCtlFirstDoseSwitch})
                if (CMMField* f = FindField(id)) f->Disable();
    }
    // Sets the first visibility; it needs the form's window, so it comes after FinishConstruction.
    ShowHighPressureDelay(absolute);
}

CGasAdsPressureOptEditor::~CGasAdsPressureOptEditor() {
    DestroyParts();
}

// Sets the visibility in both directions, so it can be called each time the absolute-pressure
// switch changes. The delay's value in the record is untouched, and nothing happens while there is
// no window.
void CGasAdsPressureOptEditor::ShowHighPressureDelay(bool absolute) {
    for (unsigned id : {kCtlDelay, kCtlDelayUnitText, kCtlDelayLabel})
        if (QWidget* w = GetWnd() ? FindControl(GetWnd(), static_cast<int>(id)) : nullptr)
            w->setVisible(!absolute);
}

// The switch clicked last wins: with the first dose on, checking the second leaves first 0 and
// second 1. Unchecking changes nothing else, so both may be off. The test reads the record, so it
// relies on the click being stored before the event arrives.
int CGasAdsPressureOptEditor::OnSecondDoseClicked(zEvent*) {
    if (m_opt.SecondLowDoseSwitch && m_opt.FirstLowDoseSwitch) {
        m_opt.FirstLowDoseSwitch = 0;
        // The other switch was changed directly in the record, so the fields must be redrawn or
        // its box would still look checked.
        RefreshFields();
    }
    return 0;
}

// The mirror of OnSecondDoseClicked: here the first dose was clicked, so the second is the one
// cleared. A change to the exclusion rule has to be made in both handlers.
int CGasAdsPressureOptEditor::OnFirstDoseClicked(zEvent*) {
    if (m_opt.SecondLowDoseSwitch && m_opt.FirstLowDoseSwitch) {
        m_opt.SecondLowDoseSwitch = 0;
        RefreshFields();
    }
    return 0;
}
