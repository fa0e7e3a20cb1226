/*
 * Builds the options page of the summary report, whose check boxes are bound straight to the
 * report's switches. Two static tables pair control ids with members of the report, and an item
 * whose control is not in the template is passed over. Two installation flags shape the page: one
 * enables the single-value reports, the other hides the dual model. Each pass/fail test has a box
 * and a button, and the button's id gives the index of the test that its dialog edits. Where code
 * rather than a field changes the report, the fields are refreshed afterwards to show it.
 */
#include "desktop/editors/surface_area/summary_editor.h"

#include <QWidget>
#include <vector>

#include "desktop/core/units.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/editors/surface_area/summary_pass_fail_editor.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

// Option flags of the installation that shape the page: the single-value reports (Horvath-
// Kawazoe, Dubinin, MP) are offered with flag 1; flag 14 leaves the DFT dual model out.
constexpr unsigned kSummaryFlagSingleValues = 1;
constexpr unsigned kSummaryFlagNoDualModel = 14;

// Gives null when the form's template has no such control; callers test for that and leave the
// item out.
QWidget* SummaryControl(const CMMBaseView* view, unsigned id) {
    return FindControl(view->GetWnd(), static_cast<int>(id));
}

// A check box and the item of the summary it switches.
struct SSummaryItem {
    unsigned id;
    // A pointer to member, so one constant table serves whichever report is being edited:
    // `m_type.*item` yields the switch, and its address is what the check box is bound to.
    uint16_t CSummaryReportType::*item;
};

using S = CSummaryReportType;
// In the page's order.
const SSummaryItem kSummaryItems[] = {
    {11501, &S::spSurfaceArea},
    {11502, &S::betSurfaceArea},
    {11503, &S::langmuirSurfaceArea},
    {11504, &S::tplotMicroporeArea},
    {11505, &S::tplotExternalArea},
    {11506, &S::bjhAdsSurfaceArea},
    {11507, &S::bjhDesSurfaceArea},
    {11526, &S::dhAdsSurfaceArea},
    {11527, &S::dhDesSurfaceArea},
    {kCtlSummaryAdsVolume, &S::adsTotalPoreVolume},
    {kCtlSummaryDesVolume, &S::desTotalPoreVolume},
    {11510, &S::tplotMicroporeVolume},
    {11511, &S::bjhAdsPoreVolume},
    {11512, &S::bjhDesPoreVolume},
    {11528, &S::dhAdsPoreVolume},
    {11529, &S::dhDesPoreVolume},
    {11513, &S::averagePoreWidth},
    {11514, &S::bjhAdsPoreWidth},
    {11515, &S::bjhDesPoreWidth},
    {11530, &S::dhAdsPoreWidth},
    {11531, &S::dhDesPoreWidth},
    {11538, &S::freundlich},
    {11539, &S::temkin},
    {11540, &S::alphaS},
    {11541, &S::dftPoreSize},
    {11649, &S::dftSurfaceEnergy},
    {11516, &S::nanoparticleSize},
};
// The single-value reports, offered with option flag 1.
const SSummaryItem kSummarySingleValueItems[] = {
    {11524, &S::hkPoreVolume},  {11525, &S::hkPoreWidth},   {11519, &S::drSurfaceArea},
    {11520, &S::drPoreVolume},  {11517, &S::daSurfaceArea}, {11518, &S::daPoreVolume},
    {11521, &S::mpSurfaceArea}, {11522, &S::mpPoreVolume},  {11523, &S::mpHydraulicRadius},
};
// Captions in front of the single-value boxes. They are plain texts and not fields, so they have
// to be greyed separately.
constexpr unsigned kSummarySingleValueLabels[] = {11542, 11543, 11545, 11546};
// Texts beside the four average-pore boxes of BJH and D-H; they are empty in the template below
// and get the pore dimension when the form is built.
constexpr unsigned kSummaryPoreUnitLabels[] = {11536, 11537, 11550, 11551};

}  // namespace

void RegisterSummaryEditorTemplates() {
    // A template already registered under this id is kept, so a second call changes nothing. The
    // list below serves when there is none.
    if (FindDialogTemplate(static_cast<int>(kSummaryOptionsTemplate))) return;
    std::vector<SDlgItem> s = {
        DlgItem(11501, ECtlKind::Check, "Single point surface area", 0, 0, 2),
        DlgItem(11502, ECtlKind::Check, "BET surface area", 1, 0, 2),
        DlgItem(11503, ECtlKind::Check, "Langmuir surface area", 2, 0, 2),
        DlgItem(11504, ECtlKind::Check, "t-Plot micropore area", 3, 0, 2),
        DlgItem(11505, ECtlKind::Check, "t-Plot external surface area", 4, 0, 2),
        DlgItem(11506, ECtlKind::Check, "BJH adsorption cumulative surface area", 5, 0, 2),
        DlgItem(11507, ECtlKind::Check, "BJH desorption cumulative surface area", 6, 0, 2),
        DlgItem(11526, ECtlKind::Check, "D-H adsorption cumulative surface area", 7, 0, 2),
        DlgItem(11527, ECtlKind::Check, "D-H desorption cumulative surface area", 8, 0, 2),
        DlgItem(kCtlSummaryAdsVolume, ECtlKind::Check, "Adsorption total pore volume at", 9, 0),
        DlgItem(kCtlSummaryAdsPressure, ECtlKind::Edit, "", 9, 1),
        DlgItem(kCtlSummaryAdsPressureUnits, ECtlKind::Static, "", 9, 2),
        DlgItem(kCtlSummaryDesVolume, ECtlKind::Check, "Desorption total pore volume at", 10, 0),
        DlgItem(kCtlSummaryDesPressure, ECtlKind::Edit, "", 10, 1),
        DlgItem(kCtlSummaryDesPressureUnits, ECtlKind::Static, "", 10, 2),
        DlgItem(11510, ECtlKind::Check, "t-Plot micropore volume", 11, 0, 2),
        DlgItem(11511, ECtlKind::Check, "BJH adsorption cumulative pore volume", 12, 0, 2),
        DlgItem(11512, ECtlKind::Check, "BJH desorption cumulative pore volume", 13, 0, 2),
        DlgItem(11528, ECtlKind::Check, "D-H adsorption cumulative pore volume", 14, 0, 2),
        DlgItem(11529, ECtlKind::Check, "D-H desorption cumulative pore volume", 15, 0, 2),
        DlgItem(kCtlSummarySelectAllItems, ECtlKind::Button, "Select all", 17, 0),
        DlgItem(kCtlSummaryClearAllItems, ECtlKind::Button, "Clear all", 17, 1),

        DlgItem(11513, ECtlKind::Check, "Average pore width (4V/A)", 0, 3, 2),
        DlgItem(11514, ECtlKind::Check, "BJH adsorption average pore", 1, 3),
        DlgItem(11536, ECtlKind::Static, "", 1, 4),
        DlgItem(11515, ECtlKind::Check, "BJH desorption average pore", 2, 3),
        DlgItem(11537, ECtlKind::Static, "", 2, 4),
        DlgItem(11530, ECtlKind::Check, "D-H adsorption average pore", 3, 3),
        DlgItem(11550, ECtlKind::Static, "", 3, 4),
        DlgItem(11531, ECtlKind::Check, "D-H desorption average pore", 4, 3),
        DlgItem(11551, ECtlKind::Static, "", 4, 4),
        DlgItem(11538, ECtlKind::Check, "Freundlich", 5, 3, 2),
        DlgItem(11539, ECtlKind::Check, "Temkin", 6, 3, 2),
        DlgItem(11540, ECtlKind::Check, "Alpha-S", 7, 3, 2),
        DlgItem(11541, ECtlKind::Check, "DFT pore size", 8, 3, 2),
        DlgItem(11649, ECtlKind::Check, "DFT surface energy", 9, 3, 2),
        DlgItem(11516, ECtlKind::Check, "Nanoparticle size", 10, 3, 2),
        DlgItem(kCtlSummaryDualModel, ECtlKind::Check, "DFT dual model", 11, 3, 2),
        DlgItem(11542, ECtlKind::Static, "Horvath-Kawazoe:", 12, 3),
        DlgItem(11524, ECtlKind::Check, "Pore volume", 12, 4),
        DlgItem(11525, ECtlKind::Check, "Pore width", 12, 5),
        DlgItem(11543, ECtlKind::Static, "Dubinin-Radushkevich:", 13, 3),
        DlgItem(11519, ECtlKind::Check, "Micropore surface area", 13, 4),
        DlgItem(11520, ECtlKind::Check, "Micropore volume", 13, 5),
        DlgItem(11545, ECtlKind::Static, "Dubinin-Astakhov:", 14, 3),
        DlgItem(11517, ECtlKind::Check, "Micropore surface area", 14, 4),
        DlgItem(11518, ECtlKind::Check, "Micropore volume", 14, 5),
        DlgItem(11546, ECtlKind::Static, "MP method:", 15, 3),
        DlgItem(11521, ECtlKind::Check, "Surface area", 15, 4),
        DlgItem(11522, ECtlKind::Check, "Pore volume", 15, 5),
        DlgItem(11523, ECtlKind::Check, "Hydraulic radius", 16, 4),
    };
    // Adds a box and a button for each test below the rest, with ids and rows rising together: k =
    // 2 gives kCtlSummaryTestCheck + 2 and kCtlSummaryTestButton + 2 in row 20. OnEditPassFail
    // depends on the ids being consecutive.
    for (unsigned k = 0; k < 4; ++k) {
        const int row = 18 + static_cast<int>(k);
        s.push_back(DlgItem(static_cast<int>(kCtlSummaryTestCheck + k), ECtlKind::Check,
                            "Pass/fail test", row, 0, 2));
        s.push_back(DlgItem(static_cast<int>(kCtlSummaryTestButton + k), ECtlKind::Button,
                            "Edit...", row, 2));
    }
    RegisterDialogTemplate({static_cast<int>(kSummaryOptionsTemplate), 0, "%s options", s});
}

CSummaryEditor::CSummaryEditor(unsigned templateId, CContainer* container, CSummaryReportType& type,
                               Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // Remembered in the loop because the pressure fields created later depend on these two boxes.
    // Either stays null when the template lacks the box, and its pressure is then not tied to one.
    CRecordCheck* adsVolume = nullptr;
    CRecordCheck* desVolume = nullptr;
    for (const SSummaryItem& c : kSummaryItems) {
        if (!SummaryControl(this, c.id)) continue;
        auto* check = new CRecordCheck(c.id, &(m_type.*c.item));
        AddField(check);
        if (c.id == kCtlSummaryAdsVolume) adsVolume = check;
        if (c.id == kCtlSummaryDesVolume) desVolume = check;
    }
    // The relative pressures at which the total pore volumes are taken.
    const CUnitsType& relative = GasRelativePressure_T::Instance();
    // Adds a pressure field that is enabled while its volume box is ticked. The limits keep the
    // relative pressure above 0 and below 1, where the gas is saturated: 0.9998 is the highest
    // value in range.
    auto pressure = [&](unsigned id, double* bound, unsigned units, CRecordCheck* box) {
        auto* field = new CMMNumericEditField<double>(id, bound, 0, units, FixedFormat(11, 9), 1e-9,
                                                      0.9998, &relative);
        AddField(field);
        if (box) box->EnableWhenChecked(field);
    };
    pressure(kCtlSummaryAdsPressure, &m_type.adsTotalPoreVolumePressure,
             kCtlSummaryAdsPressureUnits, adsVolume);
    pressure(kCtlSummaryDesPressure, &m_type.desTotalPoreVolumePressure,
             kCtlSummaryDesPressureUnits, desVolume);
    for (unsigned id : kSummaryPoreUnitLabels)
        if (SummaryControl(this, id)) AddPoreDimensionText(*this, id);

    // With the flag set the box is hidden and gets no field, so no control on the page shows or
    // edits the stored choice.
    if (CReportOptionFlags::IsSet(kSummaryFlagNoDualModel)) {
        if (QWidget* w = SummaryControl(this, kCtlSummaryDualModel)) w->hide();
    } else if (SummaryControl(this, kCtlSummaryDualModel)) {
        AddField(new CRecordCheck(kCtlSummaryDualModel, &m_type.dftDualModel));
    }
    CreateSingleValueFields();

    // The two buttons come as a pair: a template with just one of them gets neither bound.
    if (SummaryControl(this, kCtlSummarySelectAllItems) &&
        SummaryControl(this, kCtlSummaryClearAllItems)) {
        auto* all = new CMMButtonField(kCtlSummarySelectAllItems);
        auto* none = new CMMButtonField(kCtlSummaryClearAllItems);
        AddField(all);
        AddField(none);
        all->Subscribe(kEvClicked, this, &CSummaryEditor::OnSelectAll);
        none->Subscribe(kEvClicked, this, &CSummaryEditor::OnClearAll);
    }
    // The box switches a test on and its button opens the test's dialog, so the button is enabled
    // with the box. The template's general caption is replaced by the name of the result that the
    // test is about.
    for (unsigned k = 0; k < m_type.passFail.size(); ++k) {
        const unsigned checkId = kCtlSummaryTestCheck + k;
        if (!SummaryControl(this, checkId)) continue;
        auto* check = new CRecordCheck(checkId, &m_type.passFail[k].enabled);
        auto* button = new CMMButtonField(kCtlSummaryTestButton + k);
        AddField(check);
        AddField(button);
        check->EnableWhenChecked(button);
        button->Subscribe(kEvClicked, this, &CSummaryEditor::OnEditPassFail);
        ShowTestCaption(static_cast<int>(k));
    }
    FinishConstruction();
    // Comes after the test captions are set, so that the fitting works on the final texts.
    FitCaptions(GetWnd());
}

CSummaryEditor::~CSummaryEditor() = default;

// Binds the single-value boxes whether or not the installation offers them. Without the flag they
// are disabled but stay tied to the report's switches, so the stored choices are not lost by
// opening the page.
void CSummaryEditor::CreateSingleValueFields() {
    const bool offered = CReportOptionFlags::IsSet(kSummaryFlagSingleValues);
    for (const SSummaryItem& c : kSummarySingleValueItems) {
        if (!SummaryControl(this, c.id)) continue;
        auto* check = new CRecordCheck(c.id, &(m_type.*c.item));
        AddField(check);
        // Attached now, so that attaching the form later does not undo the flag's rule.
        check->Attach(this);
        check->Enable(offered);
    }
    for (unsigned id : kSummarySingleValueLabels)
        if (QWidget* w = SummaryControl(this, id)) w->setEnabled(offered);
}

void CSummaryEditor::ShowTestCaption(int k) {
    if (QWidget* w = SummaryControl(this, kCtlSummaryTestCheck + static_cast<unsigned>(k)))
        SetWindowText(w, m_type.passFail[static_cast<size_t>(k)].GetResultTypeName().ToQString());
}

// SelectAll changes the report behind the boxes, so they are refreshed to show the new switches;
// the change is marked by hand, since no box was clicked.
int CSummaryEditor::OnSelectAll(zEvent*) {
    m_type.SelectAll(true);
    RefreshFields();
    SetModified(true);
    return 1;
}

int CSummaryEditor::OnClearAll(zEvent*) {
    m_type.SelectAll(false);
    RefreshFields();
    SetModified(true);
    return 1;
}

// One handler serves the buttons of all the tests and finds the test from the button's id:
// kCtlSummaryTestButton + 2 gives k = 2. An id outside the tests, or a missing event, is ignored
// before anything is touched.
int CSummaryEditor::OnEditPassFail(zEvent* e) {
    if (!e) return 1;
    const int k = e->id - static_cast<int>(kCtlSummaryTestButton);
    if (k < 0 || k >= static_cast<int>(m_type.passFail.size())) return 1;
    CSummaryPassFail& test = m_type.passFail[static_cast<size_t>(k)];
    // The dialog writes into the test while it is open: Cancel puts the whole record back.
    m_type.PushSnapshot();
    // When editPassFail is set it answers in place of the dialog, under the same terms: it may
    // edit the test directly and returns true to keep the edits.
    const bool ok = editPassFail ? editPassFail(test, k) : [&] {
        CSummaryPassFailEditor dialog(GetWnd(), test, k);
        return dialog.RunModal();
    }();
    if (ok)
        SetModified(true);
    else
        m_type.RestoreSnapshot();
    // Popped on both paths, and after the restore, which needs the snapshot still there. A return
    // added between push and pop would leave one behind.
    m_type.PopSnapshot();
    // Shown again whatever the answer: an OK may have chosen another result, and a cancel has put
    // the old one back.
    ShowTestCaption(k);
    RefreshFields();
    return 1;
}
