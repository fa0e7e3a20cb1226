/*
 * Edits the options of the Horvath-Kawazoe report in a form bound directly to the report type,
 * with a modal dialog for the physical constants behind the interaction term. Changes to the
 * calculation options are announced through OnOptionsChanged, while ticking an output only marks
 * the form as modified. The dialog edits working copies of one adsorbent and one adsorptive; it
 * writes them back when the selection changes or on apply, and restores all parameters on cancel.
 * The output list leads on to the column dialog for the tabular report or to a plot form in a
 * child container.
 */
#include "desktop/editors/pore_size/hk_editor.h"

#include <QApplication>
#include <algorithm>
#include <set>

#include "desktop/core/units.h"
#include "desktop/editors/pore_size/bjh_tabular_editor.h"
#include "desktop/editors/pore_size/hk_plot_editor.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

using psdform::Control;

namespace {

// The name of an empty column slot.
constexpr unsigned kTxtHkNoColumn = 3433;

// The constants lie between about 1e-30 and 1e16, too wide a span for a fixed number of decimals.
SNumberFormat ScientificFormat(int width, int digits) {
    SNumberFormat f;
    f.width = width;
    f.precision = digits;
    f.notation = SNumberFormat::kScientific;
    return f;
}

// The controls of one set of constants: diameter, diameter at zero energy, polarizability,
// magnetic susceptibility, density.
constexpr unsigned kAdsorbentIds[5] = {kCtlHkAdsorbentDiameter, kCtlHkAdsorbentZero,
                                       kCtlHkAdsorbentPolarizability, kCtlHkAdsorbentSusceptibility,
                                       kCtlHkAdsorbentDensity};
// Both arrays must keep the same order. SetItems pairs index k with label k, AddSetFields binds
// each index to a particular constant, and OnInitDialog locks indexes 2 to 4.
constexpr unsigned kAdsorptiveIds[5] = {kCtlHkAdsorptiveDiameter, kCtlHkAdsorptiveZero,
                                        kCtlHkAdsorptivePolarizability,
                                        kCtlHkAdsorptiveSusceptibility, kCtlHkAdsorptiveDensity};

// Fills two template columns: the labels go in col and the controls in col + 1, which is why the
// two sets are placed at 0 and 2.
std::vector<SDlgItem> SetItems(const char* heading, unsigned combo, const unsigned ids[5],
                               int col) {
    static const char* const labels[5] = {
        "Diameter (A):", "Diameter at zero energy (A):", "Polarizability (cm3):",
        "Magnetic susceptibility (cm3):", "Density (1/cm2):"};
    std::vector<SDlgItem> items = {
        DlgItem(static_cast<int>(9500 + col), ECtlKind::Static, heading, 0, col),
        DlgItem(static_cast<int>(combo), ECtlKind::Combo, "", 0, col + 1)};
    for (int k = 0; k < 5; ++k) {
        // The label ids depend on the column so that the two sets do not collide in one template:
        // column 0 gives 9510 to 9514 and column 2 gives 9530 to 9534.
        items.push_back(DlgItem(static_cast<int>(9510 + 10 * col + k), ECtlKind::Static, labels[k],
                                k + 1, col));
        items.push_back(DlgItem(static_cast<int>(ids[k]), ECtlKind::Edit, "", k + 1, col + 1));
    }
    return items;
}

}  // namespace

void RegisterHKEditorTemplates() {
    std::vector<SDlgItem> options = {
        DlgItem(9520, ECtlKind::Static, "Interaction parameter:", 0, 0, 2),
        DlgItem(kCtlHkCalculated, ECtlKind::Radio, "Calculated", 1, 0),
        DlgItem(kCtlHkComputedValue, ECtlKind::Static, "", 1, 1),
        DlgItem(kCtlHkComputedUnits, ECtlKind::Static, "erg cm4", 1, 2),
        DlgItem(kCtlHkEntered, ECtlKind::Radio, "Entered", 2, 0),
        DlgItem(kCtlHkEnteredValue, ECtlKind::Edit, "", 2, 1),
        DlgItem(kCtlHkEnteredLabel, ECtlKind::Static, "erg cm4", 2, 2),
        DlgItem(kCtlHkParams, ECtlKind::Button, "Physical parameters...", 3, 0, 2),
        DlgItem(9521, ECtlKind::Static, "Pore geometry:", 4, 0, 2),
        DlgItem(kCtlHkSlit, ECtlKind::Radio, "Slit (original H-K)", 5, 0, 2),
        DlgItem(kCtlHkSlit + 1, ECtlKind::Radio, "Cylinder (Saito-Foley)", 6, 0, 2),
        DlgItem(kCtlHkSphere, ECtlKind::Radio, "Sphere", 7, 0, 2),
        DlgItem(kCtlHkChenYang, ECtlKind::Check, "Cheng-Yang correction", 8, 0, 2),
        DlgItem(kCtlHkSmooth, ECtlKind::Check, "Smoothed derivatives", 9, 0, 2),
        DlgItem(9522, ECtlKind::Static, "Outputs:", 10, 0),
        DlgItem(kCtlHkOutputs, ECtlKind::CheckList, "", 11, 0, 2, 3),
        DlgItem(kCtlHkEditOutput, ECtlKind::Button, "Edit...", 11, 2),
        DlgItem(kCtlHkPressures, ECtlKind::Button, "Pressures...", 12, 2),
    };
    RegisterDialogTemplate({static_cast<int>(kHkOptionsTemplate), 0, "%s options", options});
    std::vector<SDlgItem> params = SetItems("Adsorbent:", kCtlHkAdsorbent, kAdsorbentIds, 0);
    const std::vector<SDlgItem> second =
        SetItems("Adsorptive:", kCtlHkAdsorptive, kAdsorptiveIds, 2);
    params.insert(params.end(), second.begin(), second.end());
    RegisterDialogTemplate(
        {static_cast<int>(kHkParamsTemplate), 0, "Horvath-Kawazoe physical parameters", params});
    // OpenPlotEditor looks for the plot template before it opens a plot form, so the plot
    // templates are registered together with the two forms above.
    RegisterHKPlotTemplates();
}

// ---- the physical-parameter dialog

CHKAdsOptionsEditor::CHKAdsOptionsEditor(QWidget* parent, CHKPhysicalParams& params,
                                         bool constantsEditable)
    : CMessageFormDlg(parent, kHkParamsTemplate),
      m_params(params),
      m_before(params),
      m_editable(constantsEditable),
      m_adsorbent(params.GetAdsorbent()),
      m_current(params.selectedAdsorbent),
      m_combo(params.selectedAdsorbent) {
    // The table may have no row for the report's gas. The dialog then starts from a default set,
    // which is handed to StoreAdsorptive when the user switches gas or applies.
    const int row = params.FindAdsorptiveRow(params.adsorptiveName);
    m_adsorptive = row >= 0 ? params.adsorptives[static_cast<size_t>(row)]
                            : CHKPhysicalParams::DefaultSet(params.adsorptiveName);
}

// The fields point into set.values, so set must be an object that lives as long as the dialog,
// here one of its two member copies. Switching entries assigns a new set to the same member, and
// RefreshFields is then enough to show it.
void CHKAdsOptionsEditor::AddSetFields(SPhysParameter& set, const unsigned ids[5]) {
    qvx::SHKParamValues& v = set.values;
    const CUnitsType& length = SmallLength_T::Instance();
    AddField(new CMMNumericEditField<double>(ids[0], &v.diameterAngstrom, 0, 0, FixedFormat(7, 3),
                                             2, 100, &length));
    AddField(new CMMNumericEditField<double>(ids[1], &v.zeroEnergyDiameterAngstrom, 0, 0,
                                             FixedFormat(6, 3), 1, 10, &length));
    AddField(new CMMNumericEditField<double>(ids[2], &v.polarizabilityCm3, 0, 0,
                                             ScientificFormat(10, 3), 1e-25, 9.99e-23));
    AddField(new CMMNumericEditField<double>(ids[3], &v.susceptibilityCm3, 0, 0,
                                             ScientificFormat(10, 3), 1e-30, 9.99e-28));
    AddField(new CMMNumericEditField<double>(ids[4], &v.densityPerCm2, 0, 0,
                                             ScientificFormat(10, 3), 1e13, 9.99e15));
}

bool CHKAdsOptionsEditor::OnInitDialog() {
    // The combo box is bound to m_combo and not to m_current, because OnAdsorbentSelected still
    // needs the previous row in m_current to save the edited set.
    m_adsorbents = new CMMComboBoxTypedField<int>(kCtlHkAdsorbent, &m_combo);
    AddField(m_adsorbents);
    AddSetFields(m_adsorbent, kAdsorbentIds);
    // Each item carries its table row as data, since unnamed rows are skipped and positions can
    // differ: if row 1 has no name, row 2 appears at position 1 but still carries 2.
    for (size_t i = 0; i < m_params.adsorbents.size(); ++i)
        if (!m_params.adsorbents[i].mnemonic.empty())
            m_adsorbents->AddItem(QString::fromStdString(m_params.adsorbents[i].mnemonic),
                                  static_cast<int>(i), static_cast<int>(i) == m_current);
    m_adsorbents->Subscribe(kEvSelChanged, this, &CHKAdsOptionsEditor::OnAdsorbentSelected);

    // The table's adsorptives and the program's known gases.
    std::set<QString> gases;
    // Collecting the names in a set lists a gas found in both sources once, and sorts the list.
    for (const SPhysParameter& p : m_params.adsorptives)
        if (!p.mnemonic.empty()) gases.insert(QString::fromStdString(p.mnemonic));
    for (const qvx::SKnownAdsorptive& entry :
         qvx::CKnownAdsorptives::Instance().Entries(qvx::GetAdsorptiveFolder()))
        if (!entry.mnemonic.isEmpty()) gases.insert(entry.mnemonic);
    m_adsorptives = new qvx::CGasMnemonicComboBox(kCtlHkAdsorptive, gases,
                                                  QString::fromStdString(m_params.adsorptiveName));
    AddField(m_adsorptives);
    m_adsorptives->Subscribe(kEvSelChanged, this, &CHKAdsOptionsEditor::OnAdsorptiveSelected);
    AddSetFields(m_adsorptive, kAdsorptiveIds);
    const bool ok = CMessageFormDlg::OnInitDialog();
    // Only polarizability, susceptibility and density are locked; the two diameters stay editable
    // in either case.
    if (!m_editable)
        for (const unsigned* ids : {kAdsorbentIds, kAdsorptiveIds})
            for (int k = 2; k < 5; ++k)
                if (CMMField* f = FindField(ids[k])) f->Enable(false);
    return ok;
}

int CHKAdsOptionsEditor::OnAdsorbentSelected(zEvent*) {
    const int sel = m_adsorbents->GetCurSel();
    if (sel < 0) return 0;
    const int row = m_adsorbents->GetItemData(sel);
    if (row < 0 || row >= static_cast<int>(m_params.adsorbents.size())) return 0;
    // The edited copy must go back to its own row before m_current and m_adsorbent move on. Going
    // from row 0 to row 3 saves the copy in row 0 and then loads row 3; in the other order the
    // edits to row 0 would be lost.
    m_params.AdsorbentRow(static_cast<size_t>(m_current)) = m_adsorbent;
    m_current = row;
    m_adsorbent = m_params.adsorbents[static_cast<size_t>(row)];
    RefreshFields();
    return 1;
}

int CHKAdsOptionsEditor::OnAdsorptiveSelected(zEvent*) {
    const int sel = m_adsorptives->GetCurSel();
    if (sel < 0) return 0;
    // The set carries its own mnemonic, so no previous row has to be remembered as it is for the
    // adsorbent. It must be stored before the new gas is loaded over it.
    m_params.StoreAdsorptive(m_adsorptive);
    const std::string name = m_adsorptives->GetItemText(sel).toStdString();
    const int row = m_params.FindAdsorptiveRow(name);
    m_adsorptive = row >= 0 ? m_params.adsorptives[static_cast<size_t>(row)]
                            : CHKPhysicalParams::DefaultSet(name);
    RefreshFields();
    return 1;
}

bool CHKAdsOptionsEditor::OnApply() {
    // Typed values count even when their field still holds the focus.
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldAt(i)->IsModified() && !FieldAt(i)->Commit()) return false;
    if (!CMessageFormDlg::OnApply()) return false;
    // The interaction term is computed from the selected adsorbent and the named adsorptive, so
    // the selection is stored along with the edited sets.
    m_params.selectedAdsorbent = static_cast<uint16_t>(m_current);
    m_params.AdsorbentRow(static_cast<size_t>(m_current)) = m_adsorbent;
    m_params.StoreAdsorptive(m_adsorptive);
    m_params.adsorptiveName = m_adsorptive.mnemonic;
    return true;
}

bool CHKAdsOptionsEditor::CanCancel() {
    // Rows written back while switching entries are undone with the rest.
    m_params = m_before;
    return true;
}

// ---- the options form

CHKEditor::CHKEditor(unsigned templateId, CContainer* container, CHKReportType& type, Hub* hub,
                     const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // An enteredIP of 0 stands for the calculated choice; OnIPChoiceClicked and
    // OnPhysicalParameters rely on that.
    auto* choice = new CMMRadioField(kCtlHkCalculated, kCtlHkEntered, &m_type.enteredIP);
    AddField(choice);
    choice->Subscribe(kEvClicked, this, &CHKEditor::OnChanged);
    auto* computed = new CMMStaticField(kCtlHkComputedValue);
    auto* computedUnits = new CMMStaticField(kCtlHkComputedUnits);
    AddField(computed);
    AddField(computedUnits);
    choice->EnableWhenSelected(computed, kCtlHkCalculated);
    choice->EnableWhenSelected(computedUnits, kCtlHkCalculated);
    SNumberFormat ip;
    ip.width = 10;
    ip.precision = 3;
    ip.notation = SNumberFormat::kScientific;
    auto* entered = new CMMNumericEditField<double>(kCtlHkEnteredValue, &m_type.enteredIPValue,
                                                    kCtlHkEnteredLabel, 0, ip, 1e-46, 9.99e-40);
    entered->SetLiveUpdate(true);
    AddField(entered);
    entered->Subscribe(kEvCommitted, this, &CHKEditor::OnChanged);
    choice->EnableWhenSelected(entered, kCtlHkEntered);
    auto* params = new CMMButtonField(kCtlHkParams);
    AddField(params);
    // The radio field is given only the first and last id of its group, so the ids from kCtlHkSlit
    // to kCtlHkSphere must stay consecutive, with the cylinder at kCtlHkSlit + 1.
    auto* geometry = new CMMRadioField(kCtlHkSlit, kCtlHkSphere, &m_type.poreGeometry);
    AddField(geometry);
    geometry->Subscribe(kEvClicked, this, &CHKEditor::OnChanged);
    // The sphere model has its own interaction term: the choice does not apply to it.
    geometry->EnableWhenNotSelected(choice, kCtlHkSphere);
    auto* chenYang = new CRecordCheck(kCtlHkChenYang, &m_type.applyChenYang);
    auto* smooth = new CRecordCheck(kCtlHkSmooth, &m_type.smoothDerivative);
    AddField(chenYang);
    AddField(smooth);
    chenYang->Subscribe(kEvClicked, this, &CHKEditor::OnChanged);
    smooth->Subscribe(kEvClicked, this, &CHKEditor::OnChanged);
    // The template is chosen by the caller and may lack these controls. The output list is then
    // not created, and the methods that use m_list test it for null.
    if (Control(this, kCtlHkPressures) && Control(this, kCtlHkOutputs)) {
        auto* pressures = new CMMButtonField(kCtlHkPressures);
        AddField(pressures);
        pressures->Subscribe(kEvClicked, this, &CHKEditor::OnPressures);
        m_list = new CMMCheckListBoxField(kCtlHkOutputs);
        AddField(m_list);
        // Filling or highlighting the list changes nothing; a tick marks itself.
        m_list->ClearNotifyView();
        m_list->Subscribe(kEvItemChecked, this, &CHKEditor::OnOutputToggled);
        m_list->Subscribe(kEvDblClick, this, &CHKEditor::OnEditOutput);
        if (psdform::Control(this, kCtlHkEditOutput)) {
            auto* edit = new CMMButtonField(kCtlHkEditOutput);
            AddField(edit);
            edit->Subscribe(kEvClicked, this, &CHKEditor::OnEditOutput);
        }
    }
    FinishConstruction();
    // A second handler on the same click: OnChanged reports the new option, while this one
    // rewrites the computed value when the calculated choice is active.
    choice->Subscribe(kEvClicked, this, &CHKEditor::OnIPChoiceClicked);
    params->Subscribe(kEvClicked, this, &CHKEditor::OnPhysicalParameters);
    ShowComputedIP();
    FillOutputList();
    // Comes after the fields have been added and linked, so that it acts on the complete form.
    if (UiSettings().restrictUser) DisableAllFields();
    FitCaptions(GetWnd());
}

CHKEditor::~CHKEditor() = default;

// Works from the parameters stored in the report. A gas without a table row falls back to its
// default set, the same rule the dialog uses, so the value shown agrees with the constants the
// dialog would open with.
void CHKEditor::ShowComputedIP() {
    const CHKPhysicalParams& p = m_type.physParams;
    const int row = p.FindAdsorptiveRow(p.adsorptiveName);
    const SPhysParameter adsorptive = row >= 0 ? p.adsorptives[static_cast<size_t>(row)]
                                               : CHKPhysicalParams::DefaultSet(p.adsorptiveName);
    const double value = qvx::CHKCalc::InteractionTerm(p.GetAdsorbent().values, adsorptive.values);
    // The format gives two decimals in a width of eight, so 3.487e-43 is shown as 3.49e-43.
    if (QWidget* w = Control(this, kCtlHkComputedValue))
        SetWindowText(w, QString::asprintf("%8.2e", value));
}

void CHKEditor::FillOutputList() {
    if (!m_list) return;
    // While m_filling is set, OnOutputToggled ignores the ticks made here. The earlier value is
    // put back at the end instead of false, so a fill that starts with the flag already set leaves
    // it set.
    const bool was = m_filling;
    m_filling = true;
    // With nothing highlighted the index is negative, and the first entry is used instead.
    const int selected = std::max(0, m_list->GetCurSel());
    m_list->ResetContent();
    m_list->AddItem(CStr::CStrFromResource(kTxtHkTabularItem).ToQString(), 0, false);
    m_list->SelectItem(0, m_type.reportOutputs[0] != 0);
    // Output k has its tick in reportOutputs[k] but its quantity in plotQuantity[k - 1], because
    // output 0 is the tabular report. The number k is kept as item data since a skipped plot
    // shifts the positions: without plot 1, plot 2 sits at position 1 and still carries 2.
    for (int k = 1; k <= 2; ++k) {
        const uint16_t y = m_type.plotQuantity[static_cast<size_t>(k - 1)];
        // A plot of anything but the two distributions has no entry.
        if (y != 2 && y != 3) continue;
        const int entry = m_list->AddItem(
            CStr::CStrFromResource(y == 2 ? kTxtHkCumulativePlot : kTxtHkDifferentialPlot)
                .ToQString(),
            k, false);
        m_list->SelectItem(entry, m_type.reportOutputs[static_cast<size_t>(k)] != 0);
    }
    // The new list can be shorter than the old one. If position 2 was highlighted and only two
    // entries remain, the highlight moves to position 1.
    m_list->SetCurSel(std::min(selected, m_list->GetCount() - 1));
    m_filling = was;
}

int CHKEditor::OnChanged(zEvent*) {
    OnOptionsChanged();
    return 1;
}

int CHKEditor::OnIPChoiceClicked(zEvent*) {
    if (m_type.enteredIP == 0) ShowComputedIP();
    return 1;
}

int CHKEditor::OnPhysicalParameters(zEvent*) {
    // A calculated interaction parameter depends on the constants, so they are open for editing;
    // with an entered one the dialog is told to lock them.
    const bool editable = m_type.enteredIP == 0;
    bool ok = false;
    if (editPhysicalParameters) {
        // The callback, when set, takes the place of the dialog and edits the report's parameters
        // directly, so a refusal is undone from this copy. The dialog does its own restoring in
        // CanCancel.
        const CHKPhysicalParams before = m_type.physParams;
        ok = editPhysicalParameters(m_type.physParams, editable);
        if (!ok) m_type.physParams = before;
    } else {
        // If the form has no window of its own, the active window becomes the dialog's parent.
        CHKAdsOptionsEditor dialog(GetWnd() ? GetWnd()->window() : QApplication::activeWindow(),
                                   m_type.physParams, editable);
        ok = dialog.RunModal();
    }
    if (!ok) return 1;
    // The computed value is plain text that is not bound to the constants, so it has to be
    // rewritten once they have changed.
    ShowComputedIP();
    OnOptionsChanged();
    SetModified(true);
    return 1;
}

int CHKEditor::OnOutputToggled(zEvent*) {
    if (m_filling || !m_list) return 1;
    const int entry = m_list->GetCurSel();
    if (entry < 0) return 1;
    const bool on = m_list->IsItemChecked(entry);
    if (!m_list->GetControl() || !m_list->GetControl()->isEnabled()) {
        // A tick that arrives while the list is disabled is turned back. The flag keeps this
        // reversal from being handled as another click.
        m_filling = true;
        m_list->SelectItem(entry, !on);
        m_filling = false;
        return 1;
    }
    // The item data, not the list position, tells which output was ticked, and the check below
    // keeps it within the three outputs.
    const int output = m_list->GetItemData(entry);
    if (output < 0 || output > 2) return 1;
    m_type.reportOutputs[static_cast<size_t>(output)] = on ? 1 : 0;
    SetModified(true);
    return 1;
}

int CHKEditor::OnPressures(zEvent* e) {
    // The handler works on its own copy of the event, so the caller's is left unchanged and a null
    // event is accepted too.
    zEvent event = e ? *e : zEvent{};
    event.value = 1;
    // The event also brings the result back: the form is marked as modified only if the call
    // succeeds and param is 1 afterwards.
    if (m_type.EditOwnPressures(&event, nullptr, nullptr, GetWnd()) && event.param == 1)
        SetModified(true);
    return 1;
}

int CHKEditor::OnEditOutput(zEvent*) {
    // Both the double click and the edit button arrive here, so there may be no highlighted entry;
    // nothing is opened then.
    const int entry = m_list ? m_list->GetCurSel() : -1;
    if (entry < 0) return 1;
    const int output = m_list->GetItemData(entry);
    // Any value other than 0 is the plot number that OpenPlotEditor expects, and 0 goes on to the
    // column dialog.
    if (output != 0) {
        OpenPlotEditor(output);
        return 1;
    }
    // The tabular report's six columns.
    CColumnArrayDialog::Choices choices;
    // The loop relies on the column codes being consecutive from kColNone to kColDvDw. The empty
    // slot gets its name from a resource text, the others from the report type.
    for (uint16_t code = CHKReportType::kColNone; code <= CHKReportType::kColDvDw; ++code)
        choices.emplace_back(code, code == CHKReportType::kColNone
                                       ? CStr::CStrFromResource(kTxtHkNoColumn).ToQString()
                                       : m_type.GetColumnTitle(code).ToQString());
    CColumnArrayDialog::EditForForm(*this, m_type.columns, editColumns, choices,
                                    m_type.GetTitle().ToQString());
    return 1;
}

bool CHKEditor::OpenPlotEditor(int plot) {
    if ((plot != 1 && plot != 2) || !m_container) return false;
    // Each plot has its own view number, the base plus 1 or 2. Asking for the same plot again
    // finds the open form by that number and shows it, so two forms do not edit the same plot side
    // by side.
    const unsigned view = kHkPlotViewBase + static_cast<unsigned>(plot);
    const int existing = m_container->FindChildWithView(view);
    if (existing >= 0) {
        m_container->ShowChild(existing, true);
        return true;
    }
    // Checked before OpenChild, so that a missing template does not leave an empty child behind.
    if (!FindDialogTemplate(static_cast<int>(kHkPlotTemplate))) return false;
    const int child = m_container->OpenChild(this);
    CContainer* c = m_container->GetChild(child);
    if (!c) return false;
    new HKPlotEditor(c, plot, m_type, this, HubMember()->GetHub(), Key().m_path.ToQString());
    // The layout is redone only after the editor has been built in the child, when there is
    // content to arrange.
    m_container->RelayoutChild(child);
    return true;
}
