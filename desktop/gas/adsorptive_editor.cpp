/*
 * Builds and runs the form that edits one adsorptive record. Fields are created just for controls
 * the dialog template holds and are handed addresses inside the record's data block, so that block
 * must stay in place while the form lives; names and file paths go through text copies held by the
 * editor. Committed edits and clicks lead to rule methods that adjust ranges, enabled states and
 * mixture values, and these call one another, so their order matters. A smaller sub-editor offers
 * the file choice alone, and a derived editor adds the gas mixture dialog.
 */
#include "desktop/gas/adsorptive_editor.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QWidget>
#include <cmath>

#include "desktop/core/units.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/gas_mixture_editor.h"
#include "desktop/gas/nist_refprop.h"
#include "desktop/gas/psat_table_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/records_log.h"
#include "desktop/ui/container.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace qvx {

namespace {

using NAdsOption::kCompressibilityCorrection;
using NAdsOption::kCorrectionChoice;

// Lower limit in degrees Celsius for the vapour temperature while it is not controlled.
// UpdateVaporTemperatureRange swaps it for the formatter's own minimum once the control check is
// set.
constexpr double kVaporTemperatureFloor = -200.0;

// Flags of the record are 16-bit unsigned; the check fields bind signed 16-bit values of the
// same width (only 0 and 1 are ever stored).
int16_t* AsFlag(uint16_t* flag) {
    // The language allows an unsigned object to be accessed through the signed type of the same
    // width, and 0 and 1 read the same in both, so no copy back to the record is needed.
    return reinterpret_cast<int16_t*>(flag);
}

QString ComboFolder() {
    return GetAdsorptiveFolder().ToQString();
}

}  // namespace

// ---- templates ----

void RegisterAdsorptiveTemplates() {
    // One list holds the controls for all the ids registered below. Radio groups need consecutive
    // ids, because a group is built from its first and last id and the constructor counts the
    // dosing buttons by stepping through that range.
    std::vector<SDlgItem> items = {
        {CAdsorptiveDataEditor::kAdsorptiveCombo, ECtlKind::ComboEdit, 0, "", 0, 0, 4},
        {115, ECtlKind::Static, 0, "Name", 1, 0},
        {CAdsorptiveDataEditor::kName, ECtlKind::Edit, 0, "", 1, 1},
        {CAdsorptiveDataEditor::kNonCondensable, ECtlKind::Check, 0, "Non-condensable", 1, 2},
        {CAdsorptiveDataEditor::kPsatButton, ECtlKind::Button, 0, "Psat Table...", 1, 3},
        {112, ECtlKind::Static, 0, "Maximum manifold pressure", 2, 0},
        {CAdsorptiveDataEditor::kManifold, ECtlKind::Edit, 0, "", 2, 1},
        {113, ECtlKind::Static, 0, "mmHg", 2, 2},
        {123, ECtlKind::Static, 0, "Hard-sphere diameter", 3, 0},
        {CAdsorptiveDataEditor::kHardSphere, ECtlKind::Edit, 0, "", 3, 1},
        {124, ECtlKind::Static, 0, "A", 3, 2},
        {103, ECtlKind::Static, 0, "Cross-sectional area", 4, 0},
        {CAdsorptiveDataEditor::kArea, ECtlKind::Edit, 0, "", 4, 1},
        {104, ECtlKind::Static, 0, "nm2", 4, 2},
        {133, ECtlKind::Static, 0, "Molecular weight", 5, 0},
        {CAdsorptiveDataEditor::kMolecularWeight, ECtlKind::Edit, 0, "", 5, 1},
        {108, ECtlKind::Static, 0, "Gas correction factor", 6, 0},
        {CAdsorptiveDataEditor::kGasConstant, ECtlKind::Edit, 0, "", 6, 1},
        {152, ECtlKind::Static, 0, "Thermal conductivity", 7, 0},
        {CAdsorptiveDataEditor::kConductivity, ECtlKind::Edit, 0, "", 7, 1},
        {CAdsorptiveDataEditor::kCorrectionFirst, ECtlKind::Radio, 0, "Gas property table", 8, 0},
        {151, ECtlKind::Radio, 0, "Entered factors", 8, 1},
        {CAdsorptiveDataEditor::kRelationFirst, ECtlKind::Radio, 0, "Default relation", 9, 0},
        {CAdsorptiveDataEditor::kRelationSecond, ECtlKind::Radio, 0, "Relation", 9, 1},
        {CAdsorptiveDataEditor::kRelationText, ECtlKind::Static, 0, "log P = A - B / (T + C)", 9,
         2},
        {176, ECtlKind::Static, 0, "A", 10, 0},
        {CAdsorptiveDataEditor::kParamA, ECtlKind::Edit, 0, "", 10, 1},
        {178, ECtlKind::Static, 0, "B", 10, 2},
        {CAdsorptiveDataEditor::kParamB, ECtlKind::Edit, 0, "", 10, 3},
        {180, ECtlKind::Static, 0, "C", 11, 0},
        {CAdsorptiveDataEditor::kParamC, ECtlKind::Edit, 0, "", 11, 1},
        {182, ECtlKind::Static, 0, "From", 12, 0},
        {CAdsorptiveDataEditor::kTempLow, ECtlKind::Edit, 0, "", 12, 1},
        {184, ECtlKind::Static, 0, "K", 12, 2},
        {185, ECtlKind::Static, 0, "To", 13, 0},
        {CAdsorptiveDataEditor::kTempHigh, ECtlKind::Edit, 0, "", 13, 1},
        {187, ECtlKind::Static, 0, "K", 13, 2},
        {170, ECtlKind::Static, 0, "Vapour-pressure relation", 14, 0, 2},
        {CAdsorptiveDataEditor::kUseFSCorrection, ECtlKind::Check, 0, "Free-space correction", 15,
         0},
        {CAdsorptiveDataEditor::kTableLabel, ECtlKind::Static, 0, "Table file:", 15, 1},
        {CAdsorptiveDataEditor::kTableName, ECtlKind::Static, 0, "", 15, 2},
        {CAdsorptiveDataEditor::kBrowseFpi, ECtlKind::Button, 0, "Import...", 16, 0},
        {CAdsorptiveDataEditor::kSaveTable, ECtlKind::Button, 0, "Export...", 16, 1},
        {118, ECtlKind::Static, 0, "Non-ideality factor", 17, 0},
        {CAdsorptiveDataEditor::kNonIdeality, ECtlKind::Edit, 0, "", 17, 1},
        {106, ECtlKind::Static, 0, "Density conversion factor", 18, 0},
        {CAdsorptiveDataEditor::kDensity, ECtlKind::Edit, 0, "", 18, 1},
        {CAdsorptiveDataEditor::kDosingGroup, ECtlKind::Group, 0, "Dosing", 19, 0, 4},
        {CAdsorptiveDataEditor::kDosingFirst, ECtlKind::Radio, 0, "Default", 20, 0},
        {141, ECtlKind::Radio, 0, "Option 1", 20, 1},
        {142, ECtlKind::Radio, 0, "Option 2", 20, 2},
        {CAdsorptiveDataEditor::kVaporButton, ECtlKind::Radio, 0, "Vapour", 20, 3},
        {CAdsorptiveDataEditor::kMixtureModeButton, ECtlKind::Radio, 0, "Gas mixture", 21, 0},
        {CGasAdsAdsorptiveDataEditor::kMixtureButton, ECtlKind::Button, 0, "Mixture...", 21, 1},
        {CAdsorptiveDataEditor::kOptionA, ECtlKind::Check, 0, "Dosing option A", 22, 0},
        {CAdsorptiveDataEditor::kOptionB, ECtlKind::Check, 0, "Dosing option B", 22, 1},
        {CAdsorptiveDataEditor::kVaporTempControl, ECtlKind::Check, 0, "Controlled", 23, 0},
        {126, ECtlKind::Static, 0, "Vapour temperature", 23, 1},
        {CAdsorptiveDataEditor::kVaporTemperature, ECtlKind::Edit, 0, "", 23, 2},
        {127, ECtlKind::Static, 0, "C", 23, 3},
        {CAdsorptiveDataEditor::kMixture, ECtlKind::Check, 0, "Mixture", 24, 0},
        {161, ECtlKind::Static, 0, "", 24, 1},
        {163, ECtlKind::Static, 0, "Active gas", 25, 0},
        {CAdsorptiveDataEditor::kActivePercent, ECtlKind::Edit, 0, "", 25, 1},
        {164, ECtlKind::Static, 0, "%", 25, 2},
        {166, ECtlKind::Static, 0, "Balance gas file", 26, 0},
        {CAdsorptiveDataEditor::kBalanceCombo, ECtlKind::Combo, 0, "", 26, 1, 3},
        {168, ECtlKind::Static, 0, "Active gas file", 27, 0},
        {CAdsorptiveDataEditor::kActiveCombo, ECtlKind::Combo, 0, "", 27, 1, 3},
        {10013, ECtlKind::Static, 0, "", 28, 0},
        {10014, ECtlKind::Static, 0, "", 28, 1},
        {10015, ECtlKind::Static, 0, "", 28, 2},
    };
    // The same items serve each id, so these forms differ by the record's options and the
    // constructor's arguments, not by layout. 1380 is the id the base record returns from
    // GetEditorTemplateId.
    for (int id : {1380, 5176, 5177, 5178, 5179, 5180, 5181, 5369, 5390}) {
        SDlgTemplate t;
        t.templateId = id;
        t.caption = "Adsorptive Properties";
        t.items = items;
        RegisterDialogTemplate(t);
    }
    // The mixture dialog and the saturation table form are opened from this editor, so their
    // templates are registered along with its own.
    RegisterGasMixtureTemplate();
    RegisterPsatTableTemplate();
}

// ---- construction ----

CAdsorptiveDataEditor::CAdsorptiveDataEditor(unsigned templateId, CAdsorptiveDataSubset& record,
                                             CContainer* container, bool withMixtureMode)
    : CMMIEditor(templateId, container, &record, record.GetHub(),
                 record.GetFileSpec().GetFullPath().ToQString()),
      m_record(record) {
    auto& d = m_record.Data();
    // Mirror of the dosing mode for the rules. ApplyVaporMode reads this flag, not the mode, so it
    // has to be set before the first rule runs and again at each change of mode.
    m_vaporFlag = d.dosingMode == EDosingMode::kDosingVapor;
    m_nameText = d.adsorptiveName.ToQString();
    m_descriptionText = d.description.ToQString();
    // The two gas file texts are bound to the combos further down. They also serve as the fallback
    // path when a combo has no listed selection.
    m_balanceText = d.balanceGasFile.ToQString();
    m_activeText = d.activeGasFile.ToQString();
    const QString pattern = "*.ADP";

    if (HasControl(kAdsorptiveCombo)) {
        // The adsorptive files of the folder, the record's own adsorptive first.
        auto* combo = new CFileSelectComboField(kAdsorptiveCombo, {ComboFolder()},
                                                &m_descriptionText, pattern, true, QString());
        // Choosing a file opens it into the record being edited, so the values on the form are
        // replaced and the form counts as modified. If the open fails, the error is reported and
        // the fields are not refreshed; the table state is brought up to date in both cases.
        combo->Subscribe(kEvSelChanged, this, [this, combo](zEvent*) {
            QString path;
            if (!combo->GetSelectedFile(path) || path.isEmpty()) return 1;
            if (m_record.Open(CFileSpec(CStr::FromQString(path)), kAccessSharedRead)) {
                RefreshFields();
                SetModified(true);
            } else {
                m_record.ReportFileError();
            }
            UpdateTableState();
            return 1;
        });
        AddField(combo);
        Lock(combo);
    }
    auto* name = new CMMTextEditField(kName, &m_nameText, 6, 115, 0, 0x20);
    // The field edits a QString copy, so the record sees a new name when the edit is committed and
    // not at each keystroke.
    name->Subscribe(kEvCommitted, this, [this](zEvent*) {
        m_record.SetAdsorptiveName(CStr::FromQString(m_nameText));
        return 1;
    });
    AddField(name);
    Lock(name, 3);
    if (HasControl(kPsatButton)) {
        auto* button = new CMMButtonField(kPsatButton);
        button->Subscribe(kEvClicked, this, [this](zEvent*) {
            OnPsatTable();
            return 1;
        });
        AddField(button);
        Lock(button);
        if (m_record.UsesPropertyLibrary()) button->Hide();
    }
    if (HasControl(kNonCondensable)) {
        auto* check = AddCheck(kNonCondensable, &d.nonCondensable);
        check->Subscribe(kEvClicked, this, [this](zEvent*) {
            OnNonCondensableChanged();
            return 1;
        });
        // A non-condensable gas has no use for a saturation table, so ticking the check shuts the
        // button that opens it.
        if (auto* psat = FindField(kPsatButton)) check->EnableWhenUnchecked(psat);
        if (Option(kCorrectionChoice) && !Option(kCompressibilityCorrection)) check->Hide();
        if (m_record.UsesPropertyLibrary()) check->Disable();
    }
    if (HasControl(kManifold)) {
        m_manifold = AddNumeric(kManifold, &d.manifoldPressure, DManifoldPress::Formatter(), 112,
                                113, &GasPressure_T::Instance());
        Lock(m_manifold, Option(NAdsOption::kManifoldLock) ? 5 : 7);
        // The manifold pressure decides whether vapour dosing may be chosen, so each commit tests
        // the limit again.
        m_manifold->Subscribe(kEvCommitted, this, [this](zEvent*) {
            UpdateVaporButton();
            return 1;
        });
    }
    // Wiring shared by hard-sphere diameter, area, molecular weight and gas constant, the same
    // four values that OnGasValueChanged copies to the active gas. A further field given this
    // handler needs its value copied there too, or a mixture would take the old value back from
    // the active gas.
    auto gasValue = [this](CMMField* field) {
        field->Subscribe(kEvCommitted, this, [this](zEvent*) {
            OnGasValueChanged();
            return 1;
        });
    };
    if (HasControl(kHardSphere)) {
        static const TFormatter<double> hardSphere(1.0, 10.0, 3.86, FixedFormat(6, 3),
                                                   FixedFormat(0, 3));
        m_hardSphere = AddNumeric(kHardSphere, &d.hardSphereDiameter, hardSphere, 123, 124,
                                  &SmallLength_T::Instance());
        gasValue(m_hardSphere);
    }
    m_area = AddNumeric(kArea, &d.crossSectionalArea, DAdsorbateCSArea::Formatter(), 103, 104,
                        &AtomicArea_T::Instance());
    // Narrows the field to 0.001 to 1.0 in place of the formatter's limits that AddNumeric has
    // just set. The area field is made without a control test, so a template for this form is
    // expected to hold that control.
    m_area->SetRange(0.001, 1.0);
    gasValue(m_area);
    if (HasControl(kMolecularWeight)) {
        m_molecularWeight = AddNumeric(kMolecularWeight, &d.molecularWeight,
                                       DAdsorbateMolWeight::Formatter(), 133, 0, nullptr);
        gasValue(m_molecularWeight);
    }
    if (HasControl(kGasConstant)) {
        m_gasConstant = AddNumeric(kGasConstant, &d.mfcGasConstant, DMFCGasConstant::Formatter(),
                                   108, 0, nullptr);
        // The field is made and then hidden when the option is off, so m_gasConstant can still be
        // refreshed after a table import or a mixture calculation.
        if (!Option(NAdsOption::kGasConstant)) m_gasConstant->Hide();
        gasValue(m_gasConstant);
    }
    if (HasControl(kConductivity))
        m_conductivity = AddNumeric(kConductivity, &d.thermalConductivity,
                                    DThermalConductivity::Formatter(), 152, 0, nullptr);

    static const TFormatter<double> nonIdeality(-1.0, 1.0, 6.2e-05, FixedFormat(9, 7),
                                                FixedFormat(0, 7));
    static const TFormatter<double> density(1e-07, 1.0, 0.0015468, FixedFormat(9, 7),
                                            FixedFormat(0, 7));
    // Both branches below call this, and just with the compressibility correction option. Without
    // that option m_nonIdeality and m_density stay null, which is why the later rules test them.
    auto addFactors = [&] {
        if (HasControl(kNonIdeality))
            m_nonIdeality =
                AddNumeric(kNonIdeality, &d.nonIdealityFactor, nonIdeality, 118, 0, nullptr);
        if (HasControl(kDensity))
            m_density = AddNumeric(kDensity, &d.densityConversionFactor, density, 106, 0, nullptr);
    };
    if (Option(kCorrectionChoice)) {
        if (HasControl(kCorrectionFirst)) {
            // The two buttons stand for the record's values 0, factors from the table, and 1,
            // entered factors. The rules further down compare against 1.
            m_correction = new CMMRadioField(kCorrectionFirst, kCorrectionFirst + 1,
                                             &d.compressibilityCorrection);
            AddField(m_correction);
            Lock(m_correction);
        }
        if (HasControl(kRelationSecond)) {
            m_relation =
                new CMMRadioField(kRelationFirst, kRelationSecond, &d.vaporPressureRelation);
            AddField(m_relation);
            Lock(m_relation);
            // The formula, its three parameters and the temperature limits can be used just while
            // the second button, the parameter relation, is selected.
            auto* text = new CMMStaticField(kRelationText);
            AddField(text);
            m_relation->EnableWhenSelected(text, kRelationSecond);
            struct SParam {
                unsigned id;
                double* value;
                const TFormatter<double>& formatter;
                unsigned label;
            };
            const SParam params[] = {
                {kParamA, &d.vaporParamA, DVaporParamA::Formatter(), 176},
                {kParamB, &d.vaporParamB, DVaporParamB::Formatter(), 178},
                {kParamC, &d.vaporParamC, DVaporParamC::Formatter(), 180},
            };
            for (const SParam& p : params) {
                auto* field = AddNumeric(p.id, p.value, p.formatter, p.label, 0, nullptr);
                m_relation->EnableWhenSelected(field, kRelationSecond);
            }
            auto* low = AddNumeric(kTempLow, &d.vaporTempLow, DKelvin3::Formatter(), 182, 184,
                                   &AbsTemp_T::Instance());
            auto* high = AddNumeric(kTempHigh, &d.vaporTempHigh, DKelvin3::Formatter(), 185, 187,
                                    &AbsTemp_T::Instance());
            m_relation->EnableWhenSelected(low, kRelationSecond);
            m_relation->EnableWhenSelected(high, kRelationSecond);
            AddSubEditor(new CMMMinMaxSubEditor(this, low, high, 0));
        }
        if (HasControl(kUseFSCorrection)) {
            auto* check = AddCheck(kUseFSCorrection, &d.compressibilityData.m_useFSCorrection);
            // m_correction is null when the template lacks the correction buttons; the check then
            // has no rule and keeps its own state. The table labels and buttons below follow the
            // same pattern.
            if (m_correction) m_correction->EnableWhenSelected(check, kCorrectionFirst);
            if (!Option(NAdsOption::kFreeSpaceCorrectionRow)) check->Hide();
        }
        for (unsigned id : {kTableLabel, kTableName}) {
            auto* text = new CMMStaticField(id);
            AddField(text);
            if (m_correction) m_correction->EnableWhenSelected(text, kCorrectionFirst);
        }
        for (unsigned id : {kBrowseFpi, kSaveTable}) {
            auto* button = new CMMButtonField(id);
            // One handler serves both buttons. The id is captured by value because the loop
            // variable is gone by the time of a click.
            button->Subscribe(kEvClicked, this, [this, id](zEvent*) {
                if (id == kBrowseFpi)
                    OnBrowseFpi();
                else
                    OnSaveTableAs();
                return 1;
            });
            AddField(button);
            Lock(button);
            if (m_correction) m_correction->EnableWhenSelected(button, kCorrectionFirst);
        }
        if (Option(kCompressibilityCorrection)) {
            addFactors();
        } else {
            // The ids are just collected here and hidden after AttachFields has run, together with
            // those the other branches add.
            m_hideAfterAttach.insert(m_hideAfterAttach.end(),
                                     {117u, 118u, 150u, 151u, 105u, 106u, 119u});
        }
    } else {
        for (unsigned id : {128u, 109u, 129u, 110u, 121u}) ShowField(id, false);
        if (Option(kCompressibilityCorrection)) addFactors();
        // Without the choice the correction follows the model: its buttons would choose nothing.
        m_hideAfterAttach.insert(m_hideAfterAttach.end(), {unsigned{kCorrectionFirst}, 151u});
    }

    if (HasControl(kDosingFirst)) {
        // The last id sets how many modes the group can offer. Mixture mode takes precedence over
        // the vapour option because its button lies at the end of the range. The place in the
        // group matches the stored mode: 141 is mode 1 and 142 is mode 2.
        unsigned last = 142;
        if (withMixtureMode)
            last = kMixtureModeButton;
        else if (Option(NAdsOption::kVaporDosing))
            last = kVaporButton;
        m_dosing = new CMMRadioField(kDosingFirst, last, &d.dosingMode);
        AddField(m_dosing);
        Lock(m_dosing);
        // One control test covers four fields: both option checks, the temperature control and the
        // temperature. They are null or set together, so SetupDosingButtons can test just one of
        // the temperature pair before using both.
        if (HasControl(kOptionA)) {
            m_optionA = AddCheck(kOptionA, &d.dosingOptionA);
            m_optionB = AddCheck(kOptionB, &d.dosingOptionB);
            for (CMMField* f :
                 {static_cast<CMMField*>(m_optionA), static_cast<CMMField*>(m_optionB)}) {
                // Two rules on one field act as alternatives here, since a radio group has one
                // selected button: options A and B are open with either mode 1 or mode 2.
                m_dosing->EnableWhenSelected(f, 141);
                m_dosing->EnableWhenSelected(f, 142);
            }
            m_vaporTempControl = AddCheck(kVaporTempControl, &d.vaporTempControlled);
            m_vaporTempControl->Subscribe(kEvClicked, this, [this](zEvent*) {
                UpdateVaporTemperatureRange();
                return 1;
            });
            m_vaporTemperature =
                AddNumeric(kVaporTemperature, &d.vaporTemperature, DVaporTemperature::Formatter(),
                           126, 127, &AbsTempInternalC_T::Instance());
            if (!Option(NAdsOption::kDosingMode1) && !Option(NAdsOption::kDosingModes12)) {
                m_optionA->Hide();
                m_optionB->Hide();
            }
        }
        // Runs before AttachFields and before the count of visible buttons, which depends on the
        // buttons hidden here.
        SetupDosingButtons();
    }
    if (HasControl(kVaporCheck)) {
        // The check is bound to the editor's flag, not to the record. On a form without dosing
        // buttons ApplyVaporMode turns the flag into the stored mode.
        m_vaporCheck = new CMMCheckField(kVaporCheck, &m_vaporFlag);
        m_vaporCheck->Subscribe(kEvClicked, this, [this](zEvent*) {
            ApplyVaporMode();
            return 1;
        });
        AddField(m_vaporCheck);
    }
    if (HasControl(161))
        SetControlText(161, UiText(Option(NAdsOption::kGasConstant) ? 3362 : 3363));
    if (HasControl(kMixture)) {
        // Ticking the mixture check, like committing a new percentage, passes 1 to the handler so
        // that the blended properties are calculated anew.
        m_mixture = AddCheck(kMixture, &d.isMixture);
        m_mixture->Subscribe(kEvClicked, this, [this](zEvent*) {
            OnActiveGasFileChanged(1);
            return 1;
        });
    }
    if (HasControl(kActivePercent)) {
        m_activePercent = AddNumeric(kActivePercent, &d.activeGasPercent,
                                     DActiveGasPctConc::Formatter(), 163, 164, nullptr);
        m_activePercent->Subscribe(kEvCommitted, this, [this](zEvent*) {
            OnActiveGasFileChanged(1);
            return 1;
        });
        if (m_mixture) m_mixture->EnableWhenChecked(m_activePercent);
    }
    auto gasFileCombo = [&](unsigned id, QString* bound, CStr* target, bool active) {
        auto* combo = new CComboAddBrowseCtrl(id, bound, {ComboFolder()}, pattern);
        combo->AddAttributeFilterNumber(10, 0);
        combo->AddAttributeFilter(11, "3", false);
        // The pointers are captured by value since the parameters of this helper end with the
        // call. What they point to, the editor's text and the record's path, has to outlive the
        // combo.
        combo->Subscribe(kEvSelChanged, this, [this, combo, bound, target, active](zEvent*) {
            QString path;
            // Without a selected file the text keeps its present value, and that is what goes to
            // the record. The record is written before the handler runs, so both agree when the
            // gas file is opened.
            if (combo->GetSelectedFile(path)) *bound = path;
            *target = CStr::FromQString(*bound);
            if (active)
                OnActiveGasFileChanged(1);
            else
                OnBalanceGasFileChanged(1);
            return 1;
        });
        AddField(combo);
        Lock(combo);
        if (m_mixture) m_mixture->EnableWhenChecked(combo);
        return combo;
    };
    if (HasControl(kBalanceCombo))
        m_balanceCombo = gasFileCombo(kBalanceCombo, &m_balanceText, &d.balanceGasFile, false);
    if (HasControl(kActiveCombo))
        m_activeCombo = gasFileCombo(kActiveCombo, &m_activeText, &d.activeGasFile, true);
    if (!Option(NAdsOption::kMixture)) {
        for (unsigned id : {unsigned{kMixture}, unsigned{kActivePercent}, unsigned{kBalanceCombo},
                            unsigned{kActiveCombo}, 161u, 166u, 168u})
            ShowField(id, false);
    }

    if (!withMixtureMode) m_hideAfterAttach.push_back(kMixtureModeButton);
    // From here on the order counts: attach the fields, hide the collected ids, hook up the radio
    // buttons, and then run the rules once to bring the form in line with the record.
    AttachFields();
    for (unsigned id : m_hideAfterAttach) ShowField(id, false);
    // Radio groups announce a click through their first button.
    auto onClick = [this](CMMRadioField* radio, unsigned first,
                          const std::function<void()>& handler) {
        // A group that was not built for this template or these options is null and gets no
        // handler, so the three calls below need no test of their own.
        if (!radio) return;
        if (CMMRadioButton* button = radio->Button(first))
            button->Subscribe(kEvClicked, this, [handler](zEvent*) {
                handler();
                return 1;
            });
    };
    onClick(m_dosing, kDosingFirst, [this] { OnDosingModeChanged(); });
    onClick(m_correction, kCorrectionFirst, [this] { OnNonCondensableChanged(); });
    onClick(m_relation, kRelationFirst, [this] { OnVaporRelationChanged(); });
    // The gas constant can be edited when the table brings a factor above zero. Writing the test
    // as a negated comparison makes a factor that is not a number disable the field too.
    if (m_gasConstant && !(m_record.GetCompressibilityTable().m_mfcFactor > 0))
        m_gasConstant->Disable();
    // A choice with fewer than two buttons is no choice. With neither extra modes, vapour nor
    // mixture on offer just the default button is left, the count is 1, and the group and its
    // frame are hidden.
    if (m_dosing) {
        int visible = 0;
        for (unsigned id = kDosingFirst; id <= kMixtureModeButton; ++id)
            if (m_dosing->Button(id) && IsControlShown(id)) ++visible;
        if (visible < 2) {
            m_dosing->Show(false);
            ShowField(kDosingGroup, false);
        }
    }
    // OnDosingModeChanged ends in ApplyVaporMode, so the vapour rules run on either path. The
    // other branch serves forms that lack the manifold field or the dosing buttons.
    if (m_manifold && m_dosing) {
        UpdateVaporButton();
        OnDosingModeChanged();
    } else {
        ApplyVaporMode();
    }
    OnNonCondensableChanged();
    UpdateVaporTemperatureRange();
    // The argument 0 brings in the active gas without calculating the blend. Opening a form
    // therefore leaves the stored gas constant and conductivity of a mixture as they are.
    OnActiveGasFileChanged(0);
    FinishConstruction();
}

CAdsorptiveDataEditor::~CAdsorptiveDataEditor() {
    m_activeGas.reset();
    // Called in the destructor's body, while the text members whose addresses were given to the
    // fields still exist.
    DestroyParts();
}

// ---- helpers ----

bool CAdsorptiveDataEditor::HasControl(unsigned id) const {
    return GetWnd() && FindControl(GetWnd(), static_cast<int>(id)) != nullptr;
}

bool CAdsorptiveDataEditor::IsControlShown(unsigned id) const {
    QWidget* w = GetWnd() ? FindControl(GetWnd(), static_cast<int>(id)) : nullptr;
    // isHidden tells whether the control itself was hidden. isVisible would also be false for each
    // control of a window not yet shown, and the constructor counts the dosing buttons at that
    // stage.
    return w && !w->isHidden();
}

bool CAdsorptiveDataEditor::IsControlEnabled(unsigned id) const {
    QWidget* w = GetWnd() ? FindControl(GetWnd(), static_cast<int>(id)) : nullptr;
    // Qt reports a child of a disabled widget as disabled, so this is the effective state and not
    // just the control's own setting.
    return w && w->isEnabled();
}

void CAdsorptiveDataEditor::SetControlText(unsigned id, const QString& text) {
    if (QWidget* w = GetWnd() ? FindControl(GetWnd(), static_cast<int>(id)) : nullptr)
        SetWindowText(w, text);
}

CMMNumericEditField<double>* CAdsorptiveDataEditor::AddNumeric(unsigned id, double* value,
                                                               const TFormatter<double>& f,
                                                               unsigned label, unsigned units,
                                                               const CUnitsType* unitType) {
    // The range comes from the formatter; callers that need another one call SetRange afterwards.
    // An id of 0 for the units and a null unit type are passed for plain numbers such as the
    // molecular weight.
    auto* field = new CMMNumericEditField<double>(id, value, label, units, f.CopyDisplayFormat(),
                                                  f.GetMinimum(), f.GetMaximum(), unitType);
    AddField(field);
    Lock(field);
    return field;
}

CMMCheckField* CAdsorptiveDataEditor::AddCheck(unsigned id, uint16_t* flag) {
    auto* field = new CMMCheckField(id, AsFlag(flag));
    AddField(field);
    Lock(field);
    return field;
}

Hub* CAdsorptiveDataEditor::FileHub() const {
    // Other adsorptive files are opened through a file manager. The record's hub may be absent or
    // of another kind; the cast then gives null and the program's manager is used.
    if (dynamic_cast<CFileManager*>(m_record.GetHub())) return m_record.GetHub();
    return GetProgramFileManager();
}

// Asks the record's hub for a code that decides whether some controls may be switched. The answer
// is 8 without a hub or when the hub does not accept, and 4 when it accepts and leaves the preset
// value alone. Callers treat 8 and 4 alike; for other codes they leave those controls as they are.
int CAdsorptiveDataEditor::AskRecordCode() {
    Hub* hub = m_record.GetHub();
    if (!hub) return 8;
    CodeRequest request(1, 0);
    request.m_value = 4;
    const int32_t answer = hub->Ask(HubMember(), m_record.GetOwnKey(), request);
    return answer == kHubAccept ? request.m_value : 8;
}

// ---- rules ----

void CAdsorptiveDataEditor::RefreshFields() {
    auto& d = m_record.Data();
    // The texts are copied first because their fields show the editor's copies and not the record.
    // Refreshing before this would show the names and paths of the previous file. The rules follow
    // last, since they depend on the new values.
    m_nameText = d.adsorptiveName.ToQString();
    m_descriptionText = d.description.ToQString();
    m_balanceText = d.balanceGasFile.ToQString();
    m_activeText = d.activeGasFile.ToQString();
    CMMIEditor::RefreshFields();
    UpdateVaporButton();
    if (m_dosing) OnDosingModeChanged();
    UpdateTableState();
}

void CAdsorptiveDataEditor::SetupDosingButtons() {
    using namespace NAdsOption;
    if (!m_dosing) return;
    const bool mode1 = Option(kDosingMode1), modes12 = Option(kDosingModes12);
    // Button 141 appears with either option, 142 just with both. With kDosingModes12 alone, for
    // example, there is one extra button, 141.
    m_dosing->ShowButton(141, mode1 || modes12);
    m_dosing->ShowButton(142, mode1 && modes12);
    if (m_vaporTempControl) {
        if (Option(kVaporTempControl)) {
            // With the option on, both temperature fields follow the vapour button. Without it
            // they show their values but stay disabled, and no rule is set that could open them
            // again.
            m_dosing->EnableWhenSelected(m_vaporTempControl, kVaporButton);
            m_dosing->EnableWhenSelected(m_vaporTemperature, kVaporButton);
        } else {
            m_vaporTempControl->Refresh();
            m_vaporTemperature->Refresh();
            m_vaporTempControl->Disable();
            m_vaporTemperature->Disable();
        }
    }
    // The option text belongs to the last extra button shown: 142 when both options are on, 141
    // when kDosingModes12 stands alone.
    if (modes12) SetControlText(mode1 ? 142 : 141, m_record.GetDosingOptionText().ToQString());
    if (!Option(kVaporDosing))
        for (unsigned id : {143u, 101u, 126u, 125u, 127u}) ShowField(id, false);
    if (mode1 && !modes12)
        for (unsigned id : {100u, 120u, 101u, 126u, 125u, 127u}) ShowField(id, false);
}

void CAdsorptiveDataEditor::OnDosingModeChanged() {
    auto& d = m_record.Data();
    CFileManager* manager = dynamic_cast<CFileManager*>(m_record.GetHub());
    // The limit is left at the field's present range when the density comes from the source or the
    // file manager is of platform family 0.
    if (m_manifold && !Option(NAdsOption::kDensityFromSource) &&
        !(manager && manager->IsPlatformFamily(0))) {
        // The formatter's maximum holds for a wide manifold without the high one. The high option
        // gives 1050 and neither option gives 925. Vapour dosing is tested last and overrides them
        // all with 800, so a high manifold with vapour still ends at 800.
        double maximum = DManifoldPress::Formatter().GetMaximum();
        if (Option(NAdsOption::kHighManifold))
            maximum = 1050.0;
        else if (!Option(NAdsOption::kWideManifold))
            maximum = 925.0;
        if (d.dosingMode == EDosingMode::kDosingVapor)
            maximum = CAdsorptiveDataSubset::kVaporManifoldLimit;
        m_manifold->SetRange(DManifoldPress::Formatter().GetMinimum(), maximum);
        m_manifold->Refresh();
    }
    // Options A and B belong to the non-vapour modes and temperature control to vapour, so a
    // change of mode clears whichever set no longer applies. Both the check and the record's value
    // are reset, so the two agree at once.
    if (d.dosingMode == EDosingMode::kDosingVapor) {
        if (m_optionA) m_optionA->SetChecked(false);
        if (m_optionB) m_optionB->SetChecked(false);
        d.dosingOptionA = d.dosingOptionB = 0;
    } else {
        if (m_vaporTempControl) m_vaporTempControl->SetChecked(false);
        d.vaporTempControlled = 0;
        // Clearing the control flag changes the lower limit of the temperature, so the range is
        // set again.
        UpdateVaporTemperatureRange();
    }
    m_vaporFlag = d.dosingMode == EDosingMode::kDosingVapor;
    ApplyVaporMode();
}

void CAdsorptiveDataEditor::ApplyVaporMode() {
    for (unsigned id : {unsigned{kRelationFirst}, unsigned{kRelationSecond},
                        unsigned{kRelationText}, unsigned{kParamA}, unsigned{kParamB},
                        unsigned{kParamC}, unsigned{kTempLow}, unsigned{kTempHigh}, 170u,
                        // the fields' labels and units go with them
                        176u, 178u, 180u, 182u, 184u, 185u, 187u})
        ShowField(id, m_vaporFlag);
    // Vapour dosing and a mixture exclude each other. The mixture flag is cleared before the call
    // at the end, so OnActiveGasFileChanged takes its other branch, copies nothing from the active
    // gas and empties the notes.
    if (m_mixture) {
        if (m_vaporFlag) {
            m_mixture->SetChecked(false);
            m_record.Data().isMixture = 0;
            m_mixture->Disable();
        } else {
            m_mixture->Enable(true);
        }
    }
    // Just forms without dosing buttons derive the mode from the flag. With buttons the mode is
    // already stored, and writing it here would turn modes 1, 2 and 4 into 0.
    if (!m_dosing) m_record.Data().dosingMode = static_cast<uint16_t>(m_vaporFlag ? 3 : 0);
    OnActiveGasFileChanged(0);
}

void CAdsorptiveDataEditor::UpdateVaporButton() {
    if (!m_dosing || !HasControl(kVaporButton) || Option(NAdsOption::kDensityFromSource)) return;
    // Vapour is refused above 800 mmHg; exactly 800 is allowed. The default of 925 therefore has
    // to be lowered before the button opens. It is opened again just while the whole group is
    // enabled, so a disabled group stays shut.
    if (m_record.Data().manifoldPressure > CAdsorptiveDataSubset::kVaporManifoldLimit)
        m_dosing->EnableButton(kVaporButton, false);
    else if (m_dosing->IsEnabled())
        m_dosing->EnableButton(kVaporButton, true);
}

void CAdsorptiveDataEditor::UpdateVaporTemperatureRange() {
    if (!m_vaporTemperature) return;
    const TFormatter<double>& f = DVaporTemperature::Formatter();
    // With control on, the formatter's minimum applies; with it off, the range reaches down to
    // -200 degrees Celsius. The upper limit is the same in both cases.
    const double low =
        m_record.Data().vaporTempControlled ? f.GetMinimum() : kVaporTemperatureFloor;
    m_vaporTemperature->SetRange(low, f.GetMaximum());
    m_vaporTemperature->Refresh();
}

// Also the handler for a change of the correction choice, since both inputs decide which factors
// can be edited. The density factor needs entered factors and a condensable gas. The non-ideality
// factor needs entered factors alone, but is touched just for codes 8 and 4.
void CAdsorptiveDataEditor::OnNonCondensableChanged() {
    UpdateTableState();
    const int code = AskRecordCode();
    const auto& d = m_record.Data();
    if (m_density) m_density->Enable(d.compressibilityCorrection == 1 && d.nonCondensable == 0);
    if (m_nonIdeality && (code == 8 || code == 4))
        m_nonIdeality->Enable(d.compressibilityCorrection == 1);
}

void CAdsorptiveDataEditor::UpdateTableState() {
    const auto& d = m_record.Data();
    const bool empty = m_record.GetCompressibilityTable().IsEmpty();
    QString name;
    // With the property library the name shown is that of the fluid found for the adsorptive,
    // ending in ".fld". Otherwise it is the imported file's name, and it stays blank while the
    // table is empty even if the record names a file.
    if (m_record.UsesPropertyLibrary()) {
        const std::string fluid = FindRefPropFluid(d.adsorptiveName.ToUtf8());
        if (!fluid.empty()) name = CFileSpec(CStr::FromUtf8(fluid)).GetStem().ToQString() + ".fld";
    } else if (!empty) {
        name = CFileSpec(d.fpiFileName).GetFileName().ToQString();
    }
    SetControlText(kTableName, name);
    // Export needs a table in use and with content: the factors must not be entered by hand, the
    // table must not be empty, and the properties must not come from the library.
    EnableField(kSaveTable,
                d.compressibilityCorrection != 1 && !empty && !m_record.UsesPropertyLibrary());
    const int code = AskRecordCode();
    if (code == 8 || code == 4) {
        EnableField(kBrowseFpi, d.compressibilityCorrection != 1);
        EnableField(kUseFSCorrection, d.compressibilityCorrection != 1);
    }
}

void CAdsorptiveDataEditor::OnVaporRelationChanged() {
    // On a form with dosing buttons the relation has no effect on these controls. Without them
    // they are open just for the default relation.
    const bool on = m_dosing || m_record.Data().vaporPressureRelation == 0;
    for (unsigned id : {128u, 129u, 121u, 110u}) EnableField(id, on);
}

// Returns a reference to the one chooser shared by all editors, so a caller can put another
// function in place of the file dialogs. The second argument selects saving or opening, and an
// empty result means the user cancelled.
std::function<QString(const QString&, bool)>& CAdsorptiveDataEditor::FpiChooser() {
    static std::function<QString(const QString&, bool)> chooser = [](const QString& folder,
                                                                     bool save) {
        return save ? QFileDialog::getSaveFileName(nullptr, UiText(3243), folder, "*.FPI")
                    : QFileDialog::getOpenFileName(nullptr, UiText(3242), folder, "*.FPI");
    };
    return chooser;
}

// Imports a gas property table and carries its constants over to the record. Returns true for
// status 0 to 2, where 1 and 2 load with a warning; for other values the record's constants are
// left alone.
bool CAdsorptiveDataEditor::LoadTableFile(const QString& path) {
    auto& d = m_record.Data();
    CGasCompressibilityTable& table = m_record.GetCompressibilityTable();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int status = table.LoadFromFile(path.toStdString());
    // The override cursor is a stack in Qt, so each set needs its restore. Restoring here also
    // keeps the wait cursor from showing over the messages below.
    QApplication::restoreOverrideCursor();
    d.fpiFileName = CStr::FromQString(path);
    // Statuses map to message ids in a row: 1 and 2 give 3300 and 3301, and 3 to 10 give 3302 to
    // 3309, so status 5 shows 3304. A value outside 1 to 10 shows no message.
    if (status == 1 || status == 2)
        UiMessages().ShowWarning(3300 + status - 1, UiFormat(3300 + status - 1, {path}), GetWnd());
    if (status >= 3 && status <= 10)
        UiMessages().ShowWarning(3302 + status - 3, UiFormat(3302 + status - 3, {path}), GetWnd());
    if (status < 0 || status > 2) return false;

    bool changed = false;
    // A constant of zero or less counts as absent from the table, and the record keeps its own
    // value. The same test guards the three constants that follow.
    if (table.m_hardSphereDiameter > 0) {
        const double hsd = table.m_hardSphereDiameter * 10;
        // The table gives the diameter in nm: 0.386 x 10 is 3.86 up to rounding.
        changed |= std::fabs(hsd - d.hardSphereDiameter) > 1e-9 * std::fabs(hsd);
        d.hardSphereDiameter = hsd;
    }
    if (table.m_molarMass > 0) {
        // Compared as displayed text, so a difference too small to be seen does not raise the
        // warning, although the table's value is still stored.
        changed |= DAdsorbateMolWeight(d.molecularWeight).DiffersAsText(table.m_molarMass);
        d.molecularWeight = table.m_molarMass;
    }
    if (table.m_mfcFactor > 0) {
        changed |= table.m_mfcFactor != d.mfcGasConstant;
        d.mfcGasConstant = table.m_mfcFactor;
    } else if (m_gasConstant) {
        // The table brings no factor, so the gas constant is shut, the same rule the constructor
        // applies to a table already in the record.
        m_gasConstant->Disable();
    }
    if (table.m_thermalConductivity > 0) {
        changed |=
            DThermalConductivity(d.thermalConductivity).DiffersAsText(table.m_thermalConductivity);
        d.thermalConductivity = table.m_thermalConductivity;
    }
    for (CMMField* f :
         {static_cast<CMMField*>(m_hardSphere), static_cast<CMMField*>(m_molecularWeight),
          static_cast<CMMField*>(m_gasConstant), static_cast<CMMField*>(m_conductivity)})
        if (f) f->Refresh();
    // One message covers however many constants changed. It comes after the fields are refreshed,
    // so the new values are already on the form behind it.
    if (changed) UiMessages().ShowWarning(3241, UiText(3241), GetWnd());
    UpdateTableState();
    SetModified(true);
    return true;
}

void CAdsorptiveDataEditor::OnBrowseFpi() {
    CStr folder;
    if (CFileSubsystem* files = GetFileSubsystem())
        folder = files->GetDirectoryInfo(7).GetBrowseLocation();
    // The folder is empty when there is no file subsystem, which leaves the starting place to the
    // dialog. A cancelled dialog gives an empty path and nothing is loaded.
    const QString path = FpiChooser()(folder.ToQString(), false);
    if (!path.isEmpty()) LoadTableFile(path);
}

void CAdsorptiveDataEditor::OnPsatTable() {
    // The table's form lives in the record's container beside this one; a second click shows it.
    if (!m_container) return;
    // The search goes by type, so an open saturation table form is brought back instead of a
    // second one being made over the same table.
    for (int i = 0; i < m_container->ViewCount(); ++i)
        if (auto* view = dynamic_cast<PSatTableEditor*>(m_container->ViewAt(i))) {
            if (view->GetWnd()) view->GetWnd()->show();
            return;
        }
    auto* editor = new PSatTableEditor(m_record.GetPsatVsTTable(), m_container,
                                       m_record.GetDescription().ToQString(), m_record.GetHub(),
                                       m_record.GetFileSpec().GetFullPath().ToQString());
    if (editor->GetWnd()) editor->GetWnd()->show();
}

void CAdsorptiveDataEditor::OnSaveTableAs() {
    CGasCompressibilityTable& table = m_record.GetCompressibilityTable();
    // An empty table ends the command before a file name is asked for.
    if (table.IsEmpty()) return;
    CStr folder;
    if (CFileSubsystem* files = GetFileSubsystem())
        folder = files->GetDirectoryInfo(7).GetBrowseLocation();
    const QString path = FpiChooser()(folder.ToQString(), true);
    if (!path.isEmpty()) table.SaveToFile(path.toStdString());
}

// Opens the active gas and, for a mixture, copies its properties into the record before the
// balance gas is blended in. The argument is passed on: 1 asks for a new blend, 0 leaves the
// stored blended values.
void CAdsorptiveDataEditor::OnActiveGasFileChanged(int argument) {
    if (!m_activeCombo) return;
    auto& d = m_record.Data();
    // The combo's selection, or the file the record names when the combo has none listed.
    QString path;
    if (!m_activeCombo->GetSelectedFile(path) || path.isEmpty()) path = m_activeText;
    // The open gas is kept while its path is unchanged. This saves reading the file again and
    // preserves the values OnGasValueChanged has written into it, which a fresh open would lose.
    if (!path.isEmpty() &&
        (!m_activeGas || m_activeGas->GetFileSpec().GetFullPath().ToQString() != path)) {
        m_activeGas = std::make_unique<CAdsorptiveDataSubset>(
            FileHub(), CFileSpec(CStr::FromQString(path)), kAccessSharedRead,
            CAdsorptiveDataSubset::kSubsetId, CStr(u"N2"));
    }
    // A gas that failed to open is dropped, so the test below need not ask whether it is open and
    // the next call tries the file again.
    if (m_activeGas && !m_activeGas->IsOpen()) m_activeGas.reset();
    if (d.isMixture && m_activeGas) {
        d.CopyGasProperties(m_activeGas->Data());
        // The base method is called on purpose. This class's RefreshFields runs
        // OnDosingModeChanged, which leads through ApplyVaporMode back to this method and would
        // recurse without end for a mixture.
        CMMIEditor::RefreshFields();
        UpdateTableState();
        const QString text = UiFormat(3361, {m_activeGas->GetAdsorptiveName().ToQString()});
        for (unsigned id : {10013u, 10014u, 10015u}) SetControlText(id, text);
        OnBalanceGasFileChanged(argument);
    } else {
        for (unsigned id : {10013u, 10014u, 10015u}) SetControlText(id, QString());
    }
}

void CAdsorptiveDataEditor::OnBalanceGasFileChanged(int argument) {
    if (!m_balanceCombo) return;
    QString path;
    if (!m_balanceCombo->GetSelectedFile(path) || path.isEmpty()) path = m_balanceText;
    if (path.isEmpty()) return;
    // The balance gas is needed for the calculation alone, so it is opened for this call and
    // closed on return, unlike the active gas.
    CAdsorptiveDataSubset balance(FileHub(), CFileSpec(CStr::FromQString(path)), kAccessSharedRead,
                                  CAdsorptiveDataSubset::kSubsetId, CStr(u"N2"));
    // The blend needs both gases open and a nonzero argument. The refresh below runs either way
    // and covers the two values that CopyGasProperties leaves out, conductivity and gas constant.
    if (balance.IsOpen() && argument && m_activeGas && m_activeGas->IsOpen())
        m_record.ComputeMixtureProperties(*m_activeGas, balance);
    if (m_conductivity) m_conductivity->Refresh();
    if (m_gasConstant) m_gasConstant->Refresh();
}

// For a mixture the record's values are copied from the active gas, so a hand edit has to go into
// that gas too or the next copy would undo it. Just the copy in memory changes; nothing here saves
// the gas file.
void CAdsorptiveDataEditor::OnGasValueChanged() {
    if (!m_record.Data().isMixture || !m_activeGas || !m_activeGas->IsOpen()) return;
    auto& a = m_activeGas->Data();
    const auto& d = m_record.Data();
    a.hardSphereDiameter = d.hardSphereDiameter;
    a.crossSectionalArea = d.crossSectionalArea;
    a.molecularWeight = d.molecularWeight;
    a.mfcGasConstant = d.mfcGasConstant;
    OnBalanceGasFileChanged(1);
}

// ---- the simplified sample editor's combo ----

CNoviceAdsDataSubEditor* CNoviceAdsDataSubEditor::Create(CMMBaseView* view,
                                                         CAdsorptiveDataSubset& record,
                                                         unsigned controlId) {
    // The view owns its sub-editors.
    auto* sub = new CNoviceAdsDataSubEditor(view, record, controlId);
    // With no view nobody else takes the sub-editor, so the caller holds the sole pointer to it.
    if (view) view->AddSubEditor(sub);
    return sub;
}

CNoviceAdsDataSubEditor::CNoviceAdsDataSubEditor(CMMBaseView* view, CAdsorptiveDataSubset& record,
                                                 unsigned controlId)
    : CSubEditor(view), m_record(record), m_text(record.GetDescription().ToQString()) {
    // The adsorptive files of the folder, the sample's own adsorptive first.
    m_combo =
        new CFileSelectComboField(controlId, {ComboFolder()}, &m_text, "*.ADP", true, QString());
    m_combo->Subscribe(kEvSelChanged, this, [this](zEvent*) {
        QString path;
        // An empty path means no file stands behind the selection, for example when it is cleared,
        // and the sample keeps its adsorptive.
        if (m_combo->GetSelectedFile(path) && !path.isEmpty()) ChooseFile(path);
        return 1;
    });
    AddField(m_combo);
    if (view) {
        view->RegisterLockField(m_combo, 3);
        // The field joins a view that may have attached its own fields before, so attaching is
        // asked for again here.
        view->AttachFields();
    }
}

// Loads the chosen file into the sample's own record. On failure the error is shown and the
// combo's text is not reloaded. On success the text is taken from the record's new description
// before the view is refreshed, since the combo shows that copy.
bool CNoviceAdsDataSubEditor::ChooseFile(const QString& path) {
    if (!m_record.Open(CFileSpec(CStr::FromQString(path)), kAccessSharedRead)) {
        RecordsLog::ShowFileError(m_record.GetFileError(), CStr::FromQString(path));
        return false;
    }
    m_text = m_record.GetDescription().ToQString();
    if (CMMBaseView* view = GetView()) {
        view->RefreshFields();
        view->SetModified(true);
    }
    return true;
}

// ---- the gas-adsorption editor ----

CGasAdsAdsorptiveDataEditor::CGasAdsAdsorptiveDataEditor(unsigned templateId,
                                                         CGasAdsAdsorptiveData& record,
                                                         CContainer* container,
                                                         bool withMixtureMode)
    : CAdsorptiveDataEditor(templateId, record, container, withMixtureMode) {
    // Without the control m_mixtureButton stays null, which UpdateMixtureWarning tests for.
    if (!HasControl(kMixtureButton)) return;
    m_mixtureButton = new CMMButtonField(kMixtureButton);
    AddField(m_mixtureButton);
    Lock(m_mixtureButton, static_cast<unsigned short>(record.GetLockMask()));
    m_mixtureButton->Subscribe(kEvClicked, this, &CGasAdsAdsorptiveDataEditor::OnGasMixture);
    if (m_dosing) {
        // Default, option 1 and vapour dosing shut the button; choosing the mixture mode opens it.
        m_dosing->EnableWhenNotSelected(m_mixtureButton, kDosingFirst);
        m_dosing->EnableWhenNotSelected(m_mixtureButton, 141);
        m_dosing->EnableWhenNotSelected(m_mixtureButton, kVaporButton);
        m_dosing->EnableWhenSelected(m_mixtureButton, kMixtureModeButton);
    }
    // The base constructor has already attached its fields and run its rules, so the late button
    // needs all three steps itself: attach it, apply the dosing rules to its first state, and ask
    // for the lock state again.
    AttachFields();
    if (m_dosing) m_dosing->ApplyRules();
    RequeryLockState();
}

// Holds the function that runs the dialog, by reference like FpiChooser, so the modal loop can be
// replaced by a caller.
std::function<bool(CGasMixtureEditor&)>& CGasAdsAdsorptiveDataEditor::MixtureRunner() {
    static std::function<bool(CGasMixtureEditor&)> runner = [](CGasMixtureEditor& dialog) {
        return dialog.RunModal();
    };
    return runner;
}

int CGasAdsAdsorptiveDataEditor::OnGasMixture(zEvent*) {
    // The dialog edits the record's components and percentages; OK stores them and marks this
    // form modified.
    CGasMixtureEditor dialog(this, GetWnd(), m_record.GetMassSpecList(), m_record.massSpecValues());
    // The result is not needed: the warning depends on the component list as it stands, whether
    // the dialog was accepted or cancelled.
    MixtureRunner()(dialog);
    UpdateMixtureWarning();
    return 1;
}

void CGasAdsAdsorptiveDataEditor::UpdateMixtureWarning() {
    if (!m_mixtureButton) return;
    // Just mixture dosing with no components counts as empty. In another mode the list may be
    // empty without a warning.
    const bool empty = m_record.GetDosingMode() == EDosingMode::kDosingMixture &&
                       m_record.GetMassSpecList().GetCount() == 0;
    // The flag keeps the warning from being raised again while the list remains empty; such a call
    // changes nothing.
    if (empty && !m_mixtureWarningRaised) {
        m_mixtureWarningRaised = true;
        m_mixtureButton->Validate(false, 4, false);
        SetStatusText(UiText(3246));
    } else if (!empty && m_mixtureWarningRaised) {
        m_mixtureButton->Validate(true, 0, true);
        SetStatusText(UiText(3246));
    } else if (!empty) {
        SetStatusText(QString());
    }
}

void CGasAdsAdsorptiveDataEditor::SetStatusText(const QString& text) {
    // Keeps the last text in the editor as well as passing it on to the base class for display.
    m_status = text;
    CAdsorptiveDataEditor::SetStatusText(text);
}

}  // namespace qvx
