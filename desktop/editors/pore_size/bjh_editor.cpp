/*
 * Lays out and runs the options forms of the BJH and DH pore size reports and the plot forms
 * opened from them. RegisterBJHEditorTemplates has to run first, since the forms are built from
 * template ids. CBJHEditor binds its fields to the report type's own members, so an edit goes into
 * the report itself, and its output list opens the table form or a CBJHPlotEditor as a child of
 * the same container. A plot form edits one plot of that report type and has its owner refill the
 * list when the plotted variable changes. In both classes m_filling keeps a refill from being
 * taken for the user's choice.
 */
#include "desktop/editors/pore_size/bjh_editor.h"

#include <algorithm>

#include "desktop/core/str.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/bjh_tabular_editor.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/editors/shared/ads_param_editor.h"
#include "desktop/editors/shared/thickness_curve_editors.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"
#include "desktop/ui/ui_number.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

using psdform::Control;

namespace {

QString Text(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

// The form of the options: the BJH forms have the correction group, the adsorption forms the
// pore fraction (hidden again for BJH desorption, whose form shares the adsorption layout). The
// calculation's choices stand on the left, how the results are cumulated and reported on the
// right, so that the form fits the main window's area at its first size with its buttons in
// reach.
std::vector<SDlgItem> OptionsItems(bool bjh, bool fractionControls) {
    // The numbers after each text are row, column, columns spanned and rows spanned: the output
    // list at 8, 3, 2, 4 covers rows 8 to 11 of columns 3 and 4, which leaves column 5 for the
    // buttons beside it. The radios of a group have consecutive ids because their field is given
    // only the first and the last.
    std::vector<SDlgItem> items = {
        DlgItem(9400, ECtlKind::Static, "Thickness curve:", 0, 0, 2),
        DlgItem(kCtlBjhThickness + 0, ECtlKind::Radio, "Halsey", 1, 0, 2),
        DlgItem(kCtlBjhThickness + 1, ECtlKind::Radio, "Harkins and Jura", 2, 0, 2),
        DlgItem(kCtlBjhThickness + 2, ECtlKind::Radio, "Carbon black STSA", 3, 0, 2),
        DlgItem(kCtlBjhThickness + 3, ECtlKind::Radio, "Broekhoff-de Boer", 4, 0, 2),
        DlgItem(kCtlBjhThickness + 4, ECtlKind::Radio, "Reference isotherm", 5, 0, 2),
        DlgItem(kCtlBjhThickness + 5, ECtlKind::Radio, "Kruk-Jaroniec-Sayari", 6, 0, 2),
        DlgItem(kCtlBjhEditEquation, ECtlKind::Button, "Edit equation...", 1, 2),
        DlgItem(kCtlBjhLowLabel, ECtlKind::Static, "Pore diameter from", 7, 0),
        DlgItem(kCtlBjhLow, ECtlKind::Edit, "", 7, 1),
        DlgItem(kCtlBjhLowUnits, ECtlKind::Static, "", 7, 2),
        DlgItem(kCtlBjhHighLabel, ECtlKind::Static, "to", 8, 0),
        DlgItem(kCtlBjhHigh, ECtlKind::Edit, "", 8, 1),
        DlgItem(kCtlBjhHighUnits, ECtlKind::Static, "", 8, 2),
        DlgItem(kCtlBjhSmooth, ECtlKind::Check, "Smoothed derivatives", 10, 0, 2),
        DlgItem(9401, ECtlKind::Static, "Cumulation:", 4, 3),
        DlgItem(kCtlBjhCumulation + 0, ECtlKind::Radio, "From the largest pores", 5, 3, 2),
        DlgItem(kCtlBjhCumulation + 1, ECtlKind::Radio, "From the smallest pores", 6, 3, 2),
        DlgItem(9402, ECtlKind::Static, "Outputs:", 7, 3),
        DlgItem(kCtlBjhOutputs, ECtlKind::CheckList, "", 8, 3, 2, 4),
        DlgItem(kCtlBjhEditOutput, ECtlKind::Button, "Edit...", 8, 5),
        DlgItem(kCtlBjhPressures, ECtlKind::Button, "Pressures...", 9, 5),
        DlgItem(kCtlBjhAdsorbate, ECtlKind::Button, "Adsorbate...", 10, 5),
    };
    // Row 9 on the left is kept free for this pair, between the diameter range in rows 7 and 8 and
    // the check box in row 10.
    if (fractionControls) {
        items.push_back(DlgItem(kCtlBjhFractionLabel, ECtlKind::Static,
                                "Fraction of pores open at both ends:", 9, 0));
        items.push_back(DlgItem(kCtlBjhFraction, ECtlKind::Edit, "", 9, 1));
    }
    // The group fills rows 0 to 3 on the right, above the cumulation that starts in row 4; without
    // it those cells stay empty and nothing else moves.
    if (bjh) {
        items.push_back(DlgItem(9403, ECtlKind::Static, "Correction:", 0, 3));
        items.push_back(DlgItem(kCtlBjhCorrection + 0, ECtlKind::Radio, "Standard", 1, 3, 2));
        items.push_back(
            DlgItem(kCtlBjhCorrection + 1, ECtlKind::Radio, "Kruk-Jaroniec-Sayari", 2, 3, 2));
        items.push_back(DlgItem(kCtlBjhCorrection + 2, ECtlKind::Radio, "Faas", 3, 3, 2));
    }
    return items;
}

// One layout serves every plot, so it holds no text that depends on the plotted variable: the
// combos are filled by FillCombos, and the title and the y unit are set by SetCaptions.
std::vector<SDlgItem> PlotItems() {
    return {
        DlgItem(9410, ECtlKind::Static, "Plot:", 0, 0),
        DlgItem(kCtlPlotVariable, ECtlKind::Combo, "", 0, 1, 3),
        DlgItem(9411, ECtlKind::Static, "Overlay:", 1, 0),
        DlgItem(kCtlPlotOverlay, ECtlKind::Combo, "", 1, 1, 3),
        DlgItem(kCtlPlotLogX + 0, ECtlKind::Radio, "Logarithmic x axis", 2, 0, 2),
        DlgItem(kCtlPlotLogX + 1, ECtlKind::Radio, "Linear x axis", 2, 2, 2),
        DlgItem(kCtlPlotXAuto, ECtlKind::Check, "Autoscale x axis", 3, 0, 2),
        DlgItem(kCtlPlotXLabel, ECtlKind::Static, "x from", 4, 0),
        DlgItem(kCtlPlotXLow, ECtlKind::Edit, "", 4, 1),
        DlgItem(kCtlPlotXHigh, ECtlKind::Edit, "", 4, 2),
        DlgItem(kCtlPlotXUnits, ECtlKind::Static, "", 4, 3),
        DlgItem(kCtlPlotYAuto, ECtlKind::Check, "Autoscale y axis", 5, 0, 2),
        DlgItem(kCtlPlotYLabel, ECtlKind::Static, "y from", 6, 0),
        DlgItem(kCtlPlotYLow, ECtlKind::Edit, "", 6, 1),
        DlgItem(kCtlPlotYHigh, ECtlKind::Edit, "", 6, 2),
        DlgItem(kCtlPlotYUnits, ECtlKind::Static, "", 6, 3),
    };
}

// SetCaptions passes the pore unit's name as a third value for these codes only, so the list has
// to agree with the caption texts: code 4 takes text kTxtPlotCaption + 2 and gets the unit, code 5
// takes the next text and does not.
bool CaptionNamesPoreUnit(uint16_t code) {
    return code == 3 || code == 4 || code == 6 || code == 7;
}

// Pore sizes are kept in angstrom of diameter; they are typed and shown as the report shows
// them: in the length unit, as a radius, diameter or width by the pore-dimension unit.
CUnitsTypeList PoreSizeUnits() {
    return CUnitsTypeList::Combine(SmallLength_T::Instance(), BJHPoreDim_T::Instance());
}

// The selected unit is read at each call, so a caption made with this name goes stale when the
// unit changes and has to be built again.
QString PoreUnitName() {
    CStr unit;
    BJHPoreDim_T::Instance().GetUnitName(
        unit, CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance()), false);
    return unit.ToQString();
}

}  // namespace

void RegisterBJHEditorTemplates() {
    // The BJH forms get both optional groups and the DH forms neither. The constructor checks
    // which controls its form has before it makes fields for them.
    RegisterDialogTemplate(
        {static_cast<int>(kBjhAdTemplate), 0, "%s options", OptionsItems(true, true)});
    RegisterDialogTemplate(
        {static_cast<int>(kBjhDesTemplate), 0, "%s options", OptionsItems(true, true)});
    RegisterDialogTemplate(
        {static_cast<int>(kDhAdTemplate), 0, "%s options", OptionsItems(false, false)});
    RegisterDialogTemplate(
        {static_cast<int>(kDhDesTemplate), 0, "%s options", OptionsItems(false, false)});
    RegisterDialogTemplate({static_cast<int>(kBjhPlotTemplate), 0, "Plot", PlotItems()});
    // The six plots share a layout but not an id: OpenOutputEditor looks for an open form by its
    // id, and with a common one it could not tell plot 2 from plot 3.
    for (int plot = 1; plot <= 6; ++plot)
        RegisterDialogTemplate({static_cast<int>(PlotViewId(plot)), 0, "Plot", PlotItems()});
}

// ---- CBJHEditor

CBJHEditor::CBJHEditor(unsigned templateId, CContainer* container, CBJHBaseReportType& type,
                       Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    if (container)
        if (CContainer* root = container->GetRootContainer()) m_caption = root->Title();
    // Taken before the fields are made, so that a revert goes back to the options as the form
    // found them.
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());

    // Six choices, one for each of the six equations that OnEditEquation hands over.
    auto* thickness =
        new CMMRadioField(kCtlBjhThickness, kCtlBjhThickness + 5, &m_type.thicknessCurve);
    AddField(thickness);
    thickness->Subscribe(kEvClicked, this, &CBJHEditor::OnChanged);
    // A field is made only for a control the form has, so this constructor serves layouts that
    // lack some of the buttons.
    if (Control(this, kCtlBjhEditEquation)) {
        auto* equation = new CMMButtonField(kCtlBjhEditEquation);
        AddField(equation);
        equation->Subscribe(kEvClicked, this, &CBJHEditor::OnEditEquation);
    }

    if (Control(this, kCtlBjhLow) && Control(this, kCtlBjhHigh)) {
        const CUnitsType& pore = BJHPoreDim_T::Instance();
        // The largest value allowed here, 99999.8, lies just under the 99999.9 allowed for the
        // upper end, so even the highest lower end leaves room for a larger one above it.
        auto* low =
            new CMMNumericEditField<double>(kCtlBjhLow, &m_type.minDiameter, 0, kCtlBjhLowUnits,
                                            FixedFormat(9, 3), 1.0, 99999.8, PoreSizeUnits());
        auto* high =
            new CMMNumericEditField<double>(kCtlBjhHigh, &m_type.maxDiameter, 0, kCtlBjhHighUnits,
                                            FixedFormat(9, 3), 11.1, 99999.9, PoreSizeUnits());
        AddField(low);
        AddField(high);
        new CMMMinMaxSubEditor(this, low, high, 0.0);
        const bool bjh = m_type.IsBJHMethod();
        // The label texts lie in two runs of three, each in the order radius, diameter, width:
        // lowText to lowText + 2 for the lower end, lowText + 3 to lowText + 5 for the upper. With
        // the diameter selected the labels are lowText + 1 and lowText + 4.
        const unsigned lowText = bjh ? kTxtBjhLowRadius : kTxtDhLowRadius;
        // Unit 30 is the radius, 31 the diameter, 29 the width.
        auto choices = [&](unsigned first) {
            return std::vector<CUnitText::SChoice>{
                {30, Text(first)}, {31, Text(first + 1)}, {29, Text(first + 2)}};
        };
        AddField(new CUnitText(kCtlBjhLowLabel, pore, choices(lowText), {}, {}));
        AddField(new CUnitText(kCtlBjhHighLabel, pore, choices(lowText + 3), {}, {}));
    }

    if (m_type.IsBJHMethod() && Control(this, kCtlBjhFraction)) {
        // Only the adsorption branch binds the fraction. The desorption form has the controls but
        // no field for them, so the stored fraction stays as it is while that form is edited.
        if (m_type.IsAdsorptionBranch()) {
            auto* fraction = new CMMNumericEditField<double>(kCtlBjhFraction, &m_type.poreFraction,
                                                             kCtlBjhFractionLabel, 0,
                                                             FixedFormat(4, 2), 0.0, 1.0);
            fraction->SetLiveUpdate(true);
            AddField(fraction);
            fraction->Subscribe(kEvCommitted, this, &CBJHEditor::OnChanged);
        } else {
            Control(this, kCtlBjhFraction)->hide();
            if (QWidget* label = Control(this, kCtlBjhFractionLabel)) label->hide();
        }
    }

    auto* smooth = new CRecordCheck(kCtlBjhSmooth, &m_type.smooth);
    AddField(smooth);
    smooth->Subscribe(kEvClicked, this, &CBJHEditor::OnChanged);
    if (m_type.IsBJHMethod() && Control(this, kCtlBjhCorrection)) {
        auto* correction =
            new CMMRadioField(kCtlBjhCorrection, kCtlBjhCorrection + 2, &m_type.correction);
        AddField(correction);
        correction->Subscribe(kEvClicked, this, &CBJHEditor::OnChanged);
    }
    auto* cumulation =
        new CMMRadioField(kCtlBjhCumulation, kCtlBjhCumulation + 1, &m_type.cumulativeOrder);
    AddField(cumulation);
    cumulation->Subscribe(kEvClicked, this, &CBJHEditor::OnChanged);

    if (Control(this, kCtlBjhEditOutput)) {
        auto* edit = new CMMButtonField(kCtlBjhEditOutput);
        AddField(edit);
        edit->Subscribe(kEvClicked, this, &CBJHEditor::OnEditOutput);
    }
    if (Control(this, kCtlBjhAdsorbate)) {
        auto* adsorbate = new CMMButtonField(kCtlBjhAdsorbate);
        AddField(adsorbate);
        adsorbate->Subscribe(kEvClicked, this, &CBJHEditor::OnAdsorbate);
    }
    if (Control(this, kCtlBjhPressures)) {
        auto* pressures = new CMMButtonField(kCtlBjhPressures);
        AddField(pressures);
        pressures->Subscribe(kEvClicked, this, &CBJHEditor::OnPressures);
    }
    // A form without the list leaves m_list unset, which is why the methods that use it test it
    // first.
    if (Control(this, kCtlBjhOutputs)) {
        m_list = new CMMCheckListBoxField(kCtlBjhOutputs);
        AddField(m_list);
        // Filling or highlighting the list changes nothing; a tick marks itself.
        m_list->ClearNotifyView();
        m_list->Subscribe(kEvItemChecked, this, &CBJHEditor::OnOutputChecked);
        // A double click on a row does the same as the Edit button: both open the form of the
        // highlighted output.
        m_list->Subscribe(kEvDblClick, this, &CBJHEditor::OnEditOutput);
    }
    FinishConstruction();
    FillPlotList();
    // Fields are disabled after the last one has been added, since a field added later would be
    // missed. The captions are fitted last, when their texts are in place.
    if (UiSettings().restrictUser) DisableAllFields();
    FitCaptions(GetWnd());
}

CBJHEditor::~CBJHEditor() = default;

// Rebuilds the list so that row i stands for outputs[i]: row 0 is the table and row k is plots[k -
// 1]. Row 3, for example, is named after the variable of plots[2] and ticked by outputs[3]. The
// order must not change, because OnOutputChecked and OpenOutputEditor take the row number as the
// output.
void CBJHEditor::FillPlotList() {
    if (!m_list) return;
    // The earlier value is put back at the end instead of false, so a fill inside another fill
    // does not end the outer one's protection.
    const bool was = m_filling;
    m_filling = true;
    // Read before the list is emptied, which loses the highlight. With nothing highlighted the
    // first row is taken.
    const int selected = std::max(0, m_list->GetCurSel());
    m_list->ResetContent();
    const unsigned tabular = m_type.IsBJHMethod() ? kTxtBjhTabularItem : kTxtDhTabularItem;
    m_list->AddItem(Text(tabular), 0, false);
    m_list->SelectItem(0, m_type.outputs[0] != 0);
    for (int k = 1; k <= 6; ++k) {
        const SBJHPlot& plot = m_type.plots[static_cast<size_t>(k - 1)];
        const int entry = m_list->AddItem(
            CBJHBaseReportType::GetOverlayName(plot.plotType).ToQString(), k, false);
        m_list->SelectItem(entry, m_type.outputs[static_cast<size_t>(k)] != 0);
    }
    m_list->SetCurSel(std::min(selected, m_list->GetCount() - 1));
    m_filling = was;
}

int CBJHEditor::OnChanged(zEvent*) {
    OnOptionsChanged();
    return 1;
}

int CBJHEditor::OnEditEquation(zEvent*) {
    std::vector<Equation*> equations;
    // The editor gets pointers to the report type's own equations, not copies, in the order of
    // their index.
    for (size_t t = 0; t < 6; ++t) equations.push_back(&m_type.EquationAt(t));
    OpenThicknessEquationEditor(*this, m_type.thicknessCurve, equations,
                                m_type.GetReportName().ToQString());
    return 1;
}

// Compares every row with its flag instead of asking the event which row was ticked, and marks the
// form modified only for a real difference. During a refill this must not run: a row just added
// and not yet ticked would read as 0 and clear its output.
int CBJHEditor::OnOutputChecked(zEvent*) {
    if (m_filling || !m_list) return 1;
    for (int i = 0; i < m_list->GetCount() && i < 7; ++i) {
        const uint16_t on = m_list->IsItemChecked(i) ? 1 : 0;
        uint16_t& flag = m_type.outputs[static_cast<size_t>(i)];
        if (flag == on) continue;
        flag = on;
        SetModified(true);
    }
    return 1;
}

int CBJHEditor::OnEditOutput(zEvent*) {
    // With no row highlighted the index is negative, and OpenOutputEditor refuses it.
    if (m_list) OpenOutputEditor(m_list->GetCurSel());
    return 1;
}

int CBJHEditor::OnAdsorbate(zEvent*) {
    OpenBJHAdsEditor(*this, m_type.adsorbates, !m_type.IsBJHMethod());
    return 1;
}

int CBJHEditor::OnPressures(zEvent* e) {
    // Works on a copy, so the caller's event is left alone and a null one becomes an empty event.
    // The form counts as modified only if the call succeeds and param is 1 afterwards.
    zEvent event = e ? *e : zEvent{};
    event.value = 1;
    if (m_type.EditOwnPressures(&event, nullptr, nullptr, GetWnd()) && event.param == 1)
        SetModified(true);
    return 1;
}

// Index 0 opens the table form and 1 to 6 the plots. A form already open is shown again and counts
// as success; false means a wrong index, no container, no template or a child that could not be
// opened.
bool CBJHEditor::OpenOutputEditor(int index) {
    if (index < 0 || index > 6 || !m_container) return false;
    const unsigned view = index == 0 ? static_cast<unsigned>(kBjhTabularView) : PlotViewId(index);
    const int existing = m_container->FindChildWithView(view);
    if (existing >= 0) {
        m_container->ShowChild(existing, true);
        return true;
    }
    // Checked before the child is opened, so that a missing template leaves no empty child behind.
    if (!FindDialogTemplate(static_cast<int>(view))) return false;
    const int child = m_container->OpenChild(this);
    if (child < 0) return false;
    CContainer* c = m_container->GetChild(child);
    if (c && index > 0) new CBJHPlotEditor(c, index, *this);
    if (c && index == 0) new BJHTabularEditor(c, m_type);
    // The child was opened empty and got its form only now, so it has to be laid out again.
    m_container->RelayoutChild(child);
    return true;
}

void CBJHEditor::OnUnitChanged(CUnitsType type, int16_t) {
    // The names in the list are fetched again when the pore dimension changes; a change of another
    // unit leaves the list alone.
    if (type.IsSameType(BJHPoreDim_T::Instance())) FillPlotList();
}

// ---- CBJHPlotEditor

std::vector<uint16_t> CBJHPlotEditor::OverlayCodes(uint16_t plotted) {
    // Gives the overlays in the order the combo shows them, with 8 between 1 and 2 and without the
    // plotted variable itself. For plotted 2 the result is 0, 1, 8, 3, 4, 5, 6, 7.
    std::vector<uint16_t> codes;
    for (uint16_t c : {0, 1, 8, 2, 3, 4, 5, 6, 7}) {
        if (c == plotted) continue;
        // The imported distributions are volumes: they overlay only the volume plots.
        if (c == CBJHBaseReportType::kOverlayImported && plotted > 4) continue;
        codes.push_back(c);
    }
    return codes;
}

// The record holder is the first base, so m_plotRecord exists when CMMIEditor is given its
// address. The plot number is limited to 1 to 6 at each use, since m_plot is set only after the
// bases: a 9 becomes 6 and edits plots[5], a 0 edits plots[0].
CBJHPlotEditor::CBJHPlotEditor(CContainer* container, int plot, CBJHEditor& owner, Hub* hub,
                               const QString& filePath)
    : SBJHPlotRecordHolder(
          owner.ReportType().plots[static_cast<size_t>(std::clamp(plot, 1, 6) - 1)]),
      CMMIEditor(PlotViewId(std::clamp(plot, 1, 6)), container, &m_plotRecord, hub, filePath),
      m_owner(owner),
      m_plot(std::clamp(plot, 1, 6)) {
    // Comes before FillCombos, which may set the overlay to 0: the snapshot keeps the overlay as
    // it was stored.
    PushSnapshot();
    SBJHPlot& p = m_plotRecord.Plot();
    AddField(new CMMRadioField(kCtlPlotLogX, kCtlPlotLogX + 1, &p.linearX));
    m_variable = new CMMComboBoxField(kCtlPlotVariable);
    AddField(m_variable);
    m_variable->Subscribe(kEvSelChanged, this, &CBJHPlotEditor::OnVariableChanged);
    m_overlay = new CMMComboBoxField(kCtlPlotOverlay);
    AddField(m_overlay);
    m_overlay->Subscribe(kEvSelChanged, this, &CBJHPlotEditor::OnOverlayChanged);

    auto* xAuto = new CRecordCheck(kCtlPlotXAuto, &p.xAuto);
    auto* xLow = new CMMNumericEditField<double>(kCtlPlotXLow, &p.xLow, kCtlPlotXLabel, 0,
                                                 FixedFormat(5, 1), 10, 10000, PoreSizeUnits());
    auto* xHigh = new CMMNumericEditField<double>(kCtlPlotXHigh, &p.xHigh, 0, kCtlPlotXUnits,
                                                  FixedFormat(5, 1), 10, 10000, PoreSizeUnits());
    AddField(xAuto);
    AddField(xLow);
    AddField(xHigh);
    // A range can be typed only while its axis is not autoscaled; the same holds for y below.
    xAuto->EnableWhenUnchecked(xLow);
    xAuto->EnableWhenUnchecked(xHigh);
    auto* yAuto = new CRecordCheck(kCtlPlotYAuto, &p.yAuto);
    // The y range is typed and shown as the plot draws it, in the plotted variable's unit.
    const CUnitsTypeList yUnits = CBJHBaseReportType::PlotYUnits(p.plotType);
    // The y fields are kept as members because their unit follows the plotted variable and is set
    // again later. The x fields show pore sizes whatever is plotted, so locals are enough for
    // them.
    m_yLow = new CMMNumericEditField<double>(kCtlPlotYLow, &p.yLow, kCtlPlotYLabel, 0,
                                             FixedFormat(5, 4), -99999, 99999, yUnits);
    m_yHigh = new CMMNumericEditField<double>(kCtlPlotYHigh, &p.yHigh, 0, kCtlPlotYUnits,
                                              FixedFormat(5, 4), -99999, 99999, yUnits);
    AddField(yAuto);
    AddField(m_yLow);
    AddField(m_yHigh);
    yAuto->EnableWhenUnchecked(m_yLow);
    yAuto->EnableWhenUnchecked(m_yHigh);
    new CMMMinMaxSubEditor(this, m_yLow, m_yHigh, 0.0);

    // The combos' handlers are already subscribed here, so the first fill relies on m_filling to
    // pass unnoticed.
    FillCombos();
    SetCaptions();
    FinishConstruction();
    if (UiSettings().restrictUser) DisableAllFields();
    FitCaptions(GetWnd());
}

CBJHPlotEditor::~CBJHPlotEditor() = default;

// Fills both combos from the plot record and first corrects an overlay that the plotted variable
// rules out. If the variable changes from 3 to 5 while 5 is the overlay, the overlay becomes 0.
// The correction is written to the record but does not by itself mark the form modified.
void CBJHPlotEditor::FillCombos() {
    const bool was = m_filling;
    m_filling = true;
    SBJHPlot& p = m_plotRecord.Plot();
    if (p.overlay == p.plotType) p.overlay = 0;
    m_variable->ResetContent();
    for (uint16_t c = 2; c <= 7; ++c)
        m_variable->AddItem(CBJHBaseReportType::GetOverlayName(c).ToQString(), c, c == p.plotType);
    m_overlay->ResetContent();
    const std::vector<uint16_t> codes = OverlayCodes(p.plotType);
    if (std::find(codes.begin(), codes.end(), p.overlay) == codes.end()) p.overlay = 0;
    for (uint16_t c : codes)
        m_overlay->AddItem(CBJHBaseReportType::GetOverlayName(c).ToQString(), c, c == p.overlay);
    m_filling = was;
}

void CBJHPlotEditor::SetCaptions() {
    const uint16_t code = m_plotRecord.Plot().plotType;
    // The caption texts are numbered from code 2, so another code would pick a text that belongs
    // to something else; the old captions stay instead.
    if (code < 2 || code > 7) return;
    CWideFormat f = LoadFormat(kTxtPlotCaption + code - 2);
    const CBJHBaseReportType& type = m_owner.ReportType();
    // The values go in by position: report name, branch name and, for some variables, the pore
    // unit.
    f % type.GetReportName().ToWide() % CStr::CStrFromResource(type.GetBranchNameId()).ToWide();
    if (CaptionNamesPoreUnit(code)) f % CStr::FromQString(PoreUnitName()).ToWide();
    const QString title = CStr(f).ToQString();
    SetTitle(title);
    SetWindowText(GetWnd(), title);
    if (QWidget* units = Control(this, kCtlPlotYUnits))
        SetWindowText(units, CBaseUnits::Instance()
                                 .GetUnitsText(CBJHBaseReportType::PlotYUnits(code), true)
                                 .ToQString());
}

int CBJHPlotEditor::OnVariableChanged(zEvent*) {
    if (m_filling) return 1;
    const int sel = m_variable->GetCurSel();
    if (sel < 0) return 1;
    const auto code = static_cast<uint16_t>(m_variable->GetItemData(sel));
    SBJHPlot& p = m_plotRecord.Plot();
    // Choosing the variable already plotted changes nothing and leaves the form unmodified.
    if (code == p.plotType) return 1;
    p.plotType = code;
    // The stored range is now one of the new variable's values.
    for (CMMNumericEditBase* y : {m_yLow, m_yHigh})
        y->SetUnits(CBJHBaseReportType::PlotYUnits(code));
    // The overlay choices depend on the plotted variable, so both combos are filled again. This
    // and the captions read plotType from the record, which is why it is stored before them.
    FillCombos();
    SetCaptions();
    SetModified(true);
    // The owner's list names each plot after its variable, so this plot's row needs its new name.
    m_owner.FillPlotList();
    return 1;
}

int CBJHPlotEditor::OnOverlayChanged(zEvent*) {
    if (m_filling) return 1;
    const int sel = m_overlay->GetCurSel();
    if (sel < 0) return 1;
    // The code comes from the item's data, because row and code differ: with variable 2 plotted,
    // row 2 of the list is code 8.
    const auto code = static_cast<uint16_t>(m_overlay->GetItemData(sel));
    if (code == m_plotRecord.Plot().overlay) return 1;
    m_plotRecord.Plot().overlay = code;
    SetModified(true);
    return 1;
}

// The base class restores the record; what was derived from the plotted variable is then rebuilt
// here. The y units are set before the fields are refreshed, so that the restored range is shown
// in the restored variable's unit, and the owner's list gets the old name back.
void CBJHPlotEditor::Revert() {
    CMMIEditor::Revert();
    for (CMMNumericEditBase* y : {m_yLow, m_yHigh})
        y->SetUnits(CBJHBaseReportType::PlotYUnits(m_plotRecord.Plot().plotType));
    FillCombos();
    SetCaptions();
    RefreshFields();
    m_owner.FillPlotList();
}

// Does not ask which unit changed, since the title, the y unit and the variable names can each
// depend on a different one.
void CBJHPlotEditor::OnUnitChanged(CUnitsType, int16_t) {
    OnUnitsChanged();
}

void CBJHPlotEditor::OnUnitsChanged() {
    FillCombos();
    SetCaptions();
}
