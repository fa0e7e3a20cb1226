/*
 * Builds and runs the two option forms of the MP report, which edit the report's own records in
 * place. The options form ticks outputs and opens them: item 0 is the table with its column
 * chooser, items 1 to 4 are plots with a form each in a child container. That item number ties the
 * parts together, as it indexes the output flags, is the data of the list entry and gives the plot
 * form's view id. When a plot's kind changes, its form renews its choices and units and has the
 * owner refill the list, whose entries are named by kind.
 */
#include "desktop/editors/surface_area/mp_editor.h"

#include <QApplication>
#include <algorithm>

#include "desktop/core/str.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/bjh_tabular_editor.h"
#include "desktop/editors/pore_size/psd_form_support.h"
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

QString MPText(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

std::vector<SDlgItem> MPOptionsItems() {
    return {
        DlgItem(9420, ECtlKind::Static, "Thickness curve:", 0, 0, 2),
        DlgItem(kCtlMpThickness + 0, ECtlKind::Radio, "Halsey", 1, 0, 2),
        DlgItem(kCtlMpThickness + 1, ECtlKind::Radio, "Harkins and Jura", 2, 0, 2),
        DlgItem(kCtlMpEditEquation, ECtlKind::Button, "Edit equation...", 1, 2),
        DlgItem(kCtlMpPressures, ECtlKind::Button, "Pressures...", 2, 2),
        DlgItem(9421, ECtlKind::Static, "Outputs:", 3, 0),
        DlgItem(kCtlMpOutputs, ECtlKind::CheckList, "", 4, 0, 2, 4),
        DlgItem(kCtlMpEditOutput, ECtlKind::Button, "Edit...", 4, 2),
    };
}

std::vector<SDlgItem> MPPlotItems() {
    return {
        DlgItem(9422, ECtlKind::Static, "Plot:", 0, 0),
        DlgItem(kCtlMpPlotKind, ECtlKind::Combo, "", 0, 1, 3),
        DlgItem(9423, ECtlKind::Static, "Overlay:", 1, 0),
        DlgItem(kCtlMpOverlay, ECtlKind::Combo, "", 1, 1, 3),
        DlgItem(kCtlMpShowFirst, ECtlKind::Check, "Show lines", 2, 0, 2),
        DlgItem(kCtlMpShowSecond, ECtlKind::Check, "Show points", 2, 2, 2),
        DlgItem(kCtlMpXAuto, ECtlKind::Check, "Autoscale x axis", 3, 0, 2),
        DlgItem(kCtlMpXLabel, ECtlKind::Static, "x from", 4, 0),
        DlgItem(kCtlMpXLow, ECtlKind::Edit, "", 4, 1),
        DlgItem(kCtlMpXHigh, ECtlKind::Edit, "", 4, 2),
        DlgItem(kCtlMpXUnits, ECtlKind::Static, "", 4, 3),
        DlgItem(kCtlMpYAuto, ECtlKind::Check, "Autoscale y axis", 5, 0, 2),
        DlgItem(kCtlMpYLabel, ECtlKind::Static, "y from", 6, 0),
        DlgItem(kCtlMpYLow, ECtlKind::Edit, "", 6, 1),
        DlgItem(kCtlMpYHigh, ECtlKind::Edit, "", 6, 2),
        DlgItem(kCtlMpYUnits, ECtlKind::Static, "", 6, 3),
    };
}

// The unit type of a plot kind's values.
const CUnitsType& MPKindUnits(int kind) {
    switch (kind) {
        case MPPlotData::kVolumeDist:
            return DifferentialVolume_T::Instance();
        case MPPlotData::kCumArea:
            return SurfaceArea_T::Instance();
        case MPPlotData::kAreaDist:
            return DifferentialArea_T::Instance();
        // Takes cumulative volume and whatever kind has no case above, so an unknown kind is
        // labelled as a volume.
        default:
            return Volume_T::Instance();
    }
}

// Reads the unit selected at the moment of the call, so a name built from it goes stale on a unit
// change; the options form refills its list then.
QString MPPoreUnitName() {
    CStr unit;
    BJHPoreDim_T::Instance().GetUnitName(
        unit, CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance()), false);
    return unit.ToQString();
}

}  // namespace

void RegisterMPEditorTemplates() {
    RegisterDialogTemplate(
        {static_cast<int>(kMpOptionsTemplate), 0, "%s options", MPOptionsItems()});
    RegisterDialogTemplate({static_cast<int>(kMpPlotTemplate), 0, "Plot", MPPlotItems()});
}

// ---- CMPEditor

CMPEditor::CMPEditor(unsigned templateId, CContainer* container, CMPMethodReportType& type,
                     Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // The chosen button's offset from the first id is the stored curve: 0 for Halsey (11140) and 1
    // for Harkins and Jura (11141), the order in which OnEditEquation passes the two equations.
    auto* thickness =
        new CMMRadioField(kCtlMpThickness, kCtlMpThickness + 1, &m_type.thicknessCurve);
    AddField(thickness);
    thickness->Subscribe(kEvClicked, this, &CMPEditor::OnChanged);
    for (auto [id, handler] : {std::pair{kCtlMpEditEquation, &CMPEditor::OnEditEquation},
                               std::pair{kCtlMpEditOutput, &CMPEditor::OnEditOutput},
                               std::pair{kCtlMpPressures, &CMPEditor::OnPressures}}) {
        if (!Control(this, id)) continue;
        auto* button = new CMMButtonField(id);
        AddField(button);
        button->Subscribe(kEvClicked, this, handler);
    }
    if (Control(this, kCtlMpOutputs)) {
        m_list = new CMMCheckListBoxField(kCtlMpOutputs);
        // Choosing an output to edit changes nothing of the report: only ticking one does.
        m_list->ClearNotifyView();
        AddField(m_list);
        m_list->Subscribe(kEvItemChecked, this, &CMPEditor::OnOutputChecked);
        m_list->Subscribe(kEvDblClick, this, &CMPEditor::OnEditOutput);
    }
    FinishConstruction();
    RefillOutputList();
    if (UiSettings().restrictUser) DisableAllFields();
    FitCaptions(GetWnd());
}

CMPEditor::~CMPEditor() = default;

// Rebuilds the list from the report, keeps the selection where it can and restores the modified
// mark. It runs at construction, on a unit change, and when a plot form changes its kind or is
// reverted.
void CMPEditor::RefillOutputList() {
    if (!m_list) return;
    const bool was = m_filling;
    m_filling = true;
    const bool modified = IsModified();
    // No selection counts as the first entry, and the cap further down covers a list that became
    // shorter: a selection of 4 in a list now holding 4 entries moves to 3.
    const int selected = std::max(0, m_list->GetCurSel());
    m_list->ResetContent();
    m_list->AddItem(MPText(kTxtMPTabular), 0, false);
    m_list->SelectItem(0, m_type.outputs[0] != 0);
    for (int i = 0; i < 4; ++i) {
        const int kind = m_type.plots[static_cast<size_t>(i)].kind;
        // A plot of any other kind gets no entry, so an entry's position can differ from its
        // output number. With the second plot skipped, the third stands at position 2 but still
        // carries item 3.
        if (kind < MPPlotData::kCumVolume || kind > MPPlotData::kAreaDist) continue;
        // The distributions name the unit of the thickness they are per.
        QString text = MPText(kTxtMPTabular + static_cast<unsigned>(kind - 1));
        if (text.contains(QStringLiteral("%s"))) {
            CWideFormat f = MakeFormat(CStr::FromQString(text));
            f % CStr::FromQString(MPPoreUnitName()).ToWide();
            text = CStr(f).ToQString();
        }
        // The item data is the index into the output flags, which OnOutputChecked and
        // OpenOutputEditor read back; the position must not be used for that.
        const int entry = m_list->AddItem(text, i + 1, false);
        m_list->SelectItem(entry, m_type.outputs[static_cast<size_t>(i) + 1] != 0);
    }
    m_list->SetCurSel(std::min(selected, m_list->GetCount() - 1));
    // Filling and ticking entries from code is no edit by the user, so the mark taken at the start
    // is put back.
    SetModified(modified);
    m_filling = was;
}

int CMPEditor::OnChanged(zEvent*) {
    OnOptionsChanged();
    return 1;
}

int CMPEditor::OnEditEquation(zEvent*) {
    OpenThicknessEquationEditor(*this, m_type.thicknessCurve == 0 ? 0 : 1,
                                {&m_type.halsey, &m_type.harkins},
                                m_type.GetReportName().ToQString());
    return 1;
}

// Compares the ticks of the whole list with the report's flags and writes those that differ, so it
// needs nothing from the event. It must stay out of a refill: entries are added unticked, and
// reading them back before SelectItem would clear stored outputs.
int CMPEditor::OnOutputChecked(zEvent*) {
    if (m_filling || !m_list) return 1;
    for (int entry = 0; entry < m_list->GetCount(); ++entry) {
        const int item = m_list->GetItemData(entry);
        if (item < 0 || item > 4) continue;
        const uint16_t on = m_list->IsItemChecked(entry) ? 1 : 0;
        uint16_t& flag = m_type.outputs[static_cast<size_t>(item)];
        if (flag == on) continue;
        flag = on;
        SetModified(true);
    }
    return 1;
}

int CMPEditor::OnEditOutput(zEvent*) {
    if (m_list) {
        const int entry = m_list->GetCurSel();
        if (entry >= 0) OpenOutputEditor(m_list->GetItemData(entry));
    }
    return 1;
}

// Works on a copy of the event, or on an empty one when none came, because request and answer
// travel through it: value is set to 1 beforehand, and param must be 1 afterwards for the form to
// count as changed.
int CMPEditor::OnPressures(zEvent* e) {
    zEvent event = e ? *e : zEvent{};
    event.value = 1;
    if (m_type.EditOwnPressures(&event, nullptr, nullptr, GetWnd()) && event.param == 1)
        SetModified(true);
    return 1;
}

// Item 0 is finished before the call returns, and the result tells whether the chooser was
// accepted. Items 1 to 4 get a form that stays open beside this one, and the result tells whether
// it is there.
bool CMPEditor::OpenOutputEditor(int item) {
    if (item == 0) {
        if (!FindDialogTemplate(static_cast<int>(kTxtMpColumnChooserTemplate)) && !editColumns)
            return false;
        const std::array<uint16_t, 6> before = m_type.columns.codes;
        bool ok = false;
        if (editColumns) {
            ok = editColumns(m_type.columns.codes);
        } else {
            CColumnArrayDialog::Choices choices;
            const std::vector<CStr> names = MPColumnArray::GetColumnChoices(2);
            for (size_t code = 0; code < names.size(); ++code)
                choices.emplace_back(static_cast<uint16_t>(code), names[code].ToQString());
            ok = CColumnArrayDialog::Edit(QApplication::activeWindow(), m_type.columns.codes,
                                          choices, m_type.GetTitle().ToQString());
        }
        // The first two columns are fixed, whatever the chooser answered.
        m_type.columns.codes[0] = MPColumnArray::kRange;
        m_type.columns.codes[1] = MPColumnArray::kMean;
        // The comparison follows the resetting of the first two columns, so an answer that altered
        // just those does not mark the report changed if they were already in place.
        if (ok && m_type.columns.codes != before)
            SetModified(true);
        else if (!ok)
            m_type.columns.codes = before;
        return ok;
    }
    if (item < 1 || item > 4 || !m_container) return false;
    // Item 3, for example, has view 5146 + 3 = 5149. The plot form sets the same id on itself,
    // which is how an open one is found and shown instead of getting a second form on the same
    // record.
    const unsigned view = kMpPlotView + static_cast<unsigned>(item);
    const int existing = m_container->FindChildWithView(view);
    if (existing >= 0) {
        m_container->ShowChild(existing, true);
        return true;
    }
    if (!FindDialogTemplate(static_cast<int>(kMpPlotTemplate))) return false;
    const int child = m_container->OpenChild(this);
    if (child < 0) return false;
    if (CContainer* c = m_container->GetChild(child)) new CMPPlotEditor(c, item - 1, *this);
    m_container->RelayoutChild(child);
    return true;
}

// ---- CMPPlotEditor

std::vector<int> CMPPlotEditor::OverlayChoices(int plotKind) {
    // Builds the choices in display order and drops the plot's own kind, as a curve over itself
    // would add nothing. Kind 4, for instance, leaves 0, 1, 6, 2, 3, 5 before the rule for
    // imported distributions is applied.
    std::vector<int> kinds;
    for (int k : {0, 1, 6, 2, 3, 4, 5}) {
        if (k == plotKind) continue;
        // The imported distributions are volumes: they overlay only the volume plots.
        if (k == MPPlotData::kImported && plotKind > MPPlotData::kVolumeDist) continue;
        kinds.push_back(k);
    }
    return kinds;
}

CMPPlotEditor::CMPPlotEditor(CContainer* container, int plot, CMPEditor& owner, Hub* hub,
                             const QString& filePath)
    : CMMIEditor(kMpPlotTemplate, container,
                 &owner.ReportType().plots[static_cast<size_t>(std::clamp(plot, 0, 3))], hub,
                 filePath),
      m_owner(owner),
      m_plot(owner.ReportType().plots[static_cast<size_t>(std::clamp(plot, 0, 3))]) {
    SetViewId(kMpPlotView + static_cast<unsigned>(std::clamp(plot, 0, 3) + 1));
    PushSnapshot();
    // m_plot is a reference into the owner's report, so the fields below write straight into it
    // and the form must not outlive that report.
    qvx::CPlotData& p = m_plot.plot;
    m_first = new CRecordCheck(kCtlMpShowFirst, &p.m_showFirst);
    m_second = new CRecordCheck(kCtlMpShowSecond, &p.m_showSecond);
    AddField(m_first);
    AddField(m_second);
    m_first->Subscribe(kEvClicked, this, &CMPPlotEditor::OnFirstChanged);
    m_second->Subscribe(kEvClicked, this, &CMPPlotEditor::OnSecondChanged);
    m_kind = new CMMComboBoxField(kCtlMpPlotKind);
    AddField(m_kind);
    m_kind->Subscribe(kEvSelChanged, this, &CMPPlotEditor::OnKindChanged);
    m_overlay = new CMMComboBoxField(kCtlMpOverlay);
    AddField(m_overlay);
    m_overlay->Subscribe(kEvSelChanged, this, &CMPPlotEditor::OnOverlayChanged);

    const CUnitsType& small = SmallLength_T::Instance();
    auto* xAuto = new CRecordCheck(kCtlMpXAuto, &p.m_xAuto);
    auto* xLow = new CMMNumericEditField<double>(kCtlMpXLow, &p.m_xMin, kCtlMpXLabel, 0,
                                                 FixedFormat(7, 1), 0, 10000, &small);
    auto* xHigh = new CMMNumericEditField<double>(kCtlMpXHigh, &p.m_xMax, 0, kCtlMpXUnits,
                                                  FixedFormat(7, 1), 0, 10000, &small);
    AddField(xAuto);
    AddField(xLow);
    AddField(xHigh);
    xAuto->EnableWhenUnchecked(xLow);
    xAuto->EnableWhenUnchecked(xHigh);
    // The y limits are in the unit of the quantity the plot shows, as the plot draws them.
    auto* yAuto = new CRecordCheck(kCtlMpYAuto, &p.m_yAuto);
    // The y fields name no units text of their own, because ShowUnits writes it together with
    // their unit whenever another kind is chosen.
    m_yLow = new CMMNumericEditField<double>(kCtlMpYLow, &p.m_yMin, kCtlMpYLabel, 0,
                                             FixedFormat(10, 4), -9999, 9999, m_plot.GetYUnits());
    m_yHigh = new CMMNumericEditField<double>(kCtlMpYHigh, &p.m_yMax, 0, 0, FixedFormat(10, 4),
                                              -9999, 9999, m_plot.GetYUnits());
    AddField(yAuto);
    AddField(m_yLow);
    AddField(m_yHigh);
    yAuto->EnableWhenUnchecked(m_yLow);
    yAuto->EnableWhenUnchecked(m_yHigh);
    new CMMMinMaxSubEditor(this, m_yLow, m_yHigh, 0.0);

    FillCombos();
    ShowUnits();
    FinishConstruction();
    if (UiSettings().restrictUser) DisableAllFields();
    FitCaptions(GetWnd());
}

CMPPlotEditor::~CMPPlotEditor() = default;

// Fills both combos from the record, but first adjusts the record: an overlay equal to the plotted
// kind, or one not offered for it, becomes none. A volume plot overlaid with imported data loses
// that overlay here when it is switched to an area kind.
void CMPPlotEditor::FillCombos() {
    const bool was = m_filling;
    m_filling = true;
    if (m_plot.overlay == m_plot.kind) m_plot.overlay = MPPlotData::kNoOverlay;
    m_kind->ResetContent();
    for (int k = MPPlotData::kCumVolume; k <= MPPlotData::kAreaDist; ++k)
        m_kind->AddItem(CMPMethodReportType::GetOverlayName(k).ToQString(), k, k == m_plot.kind);
    m_overlay->ResetContent();
    const std::vector<int> choices = OverlayChoices(m_plot.kind);
    if (std::find(choices.begin(), choices.end(), m_plot.overlay) == choices.end())
        m_plot.overlay = MPPlotData::kNoOverlay;
    for (int k : choices)
        m_overlay->AddItem(CMPMethodReportType::GetOverlayName(k).ToQString(), k,
                           k == m_plot.overlay);
    m_filling = was;
}

void CMPPlotEditor::ShowUnits() {
    const int kind = std::clamp(m_plot.kind, static_cast<int>(MPPlotData::kCumVolume),
                                static_cast<int>(MPPlotData::kAreaDist));
    // The stored range is one of the plotted quantity's values: a kind changed in an open
    // form gives the fields the new kind's unit.
    for (CMMNumericEditBase* y : {m_yLow, m_yHigh})
        if (y) y->SetUnits(m_plot.GetYUnits());
    if (QWidget* units = Control(this, kCtlMpYUnits))
        SetWindowText(units, UiUnitLabel(MPKindUnits(kind)));
    // The titles follow one another in the order of the kinds, with an offset of 2: kind 4 takes
    // kTxtMPPlotUnits0 + 2.
    const QString title = MPText(kTxtMPPlotUnits0 + static_cast<unsigned>(kind - 2));
    SetTitle(title);
    SetWindowText(GetWnd(), title);
}

// `first` tells which switch was clicked. With points off and lines just cleared both flags are 0,
// so the lines flag goes back to 1 and its box is refreshed, as the record changed behind it.
void CMPPlotEditor::KeepOneShown(bool first) {
    // One of the two display switches always stays on: the one just cleared comes back.
    qvx::CPlotData& p = m_plot.plot;
    if (p.m_showFirst == 0 && p.m_showSecond == 0) {
        (first ? p.m_showFirst : p.m_showSecond) = 1;
        (first ? m_first : m_second)->Refresh();
    }
    SetModified(true);
}

int CMPPlotEditor::OnFirstChanged(zEvent*) {
    KeepOneShown(true);
    return 1;
}

int CMPPlotEditor::OnSecondChanged(zEvent*) {
    KeepOneShown(false);
    return 1;
}

int CMPPlotEditor::OnKindChanged(zEvent*) {
    if (m_filling) return 1;
    const int sel = m_kind->GetCurSel();
    if (sel < 0) return 1;
    const int kind = m_kind->GetItemData(sel);
    if (kind == m_plot.kind) return 1;
    // The kind is stored first because the steps after it read it: the overlays on offer, the y
    // unit and title, and the owner's list, whose entry is named by the kind.
    m_plot.kind = kind;
    FillCombos();
    ShowUnits();
    SetModified(true);
    m_owner.RefillOutputList();
    return 1;
}

int CMPPlotEditor::OnOverlayChanged(zEvent*) {
    if (m_filling) return 1;
    const int sel = m_overlay->GetCurSel();
    if (sel < 0) return 1;
    const int overlay = m_overlay->GetItemData(sel);
    if (overlay == m_plot.overlay) return 1;
    m_plot.overlay = overlay;
    SetModified(true);
    return 1;
}

// The combos are not bound to the record as the fields are, so they are filled again by hand once
// the base class has put the record back. Filling them earlier would show, and could even adjust,
// the values being given up.
void CMPPlotEditor::Revert() {
    m_kind->ResetContent();
    m_overlay->ResetContent();
    CMMIEditor::Revert();
    FillCombos();
    ShowUnits();
    RefreshFields();
    m_owner.RefillOutputList();
}
