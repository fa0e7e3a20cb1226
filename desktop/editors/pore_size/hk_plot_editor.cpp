/*
 * Edits one of the two Horvath-Kawazoe plots directly in the report's own arrays, with a snapshot
 * of that plot alone for Revert. The plotted quantity drives the rest: changing it rebuilds the
 * overlay list, switches the units of the y range and renames the plot in the options form's
 * output list. The lists and the unit captions are not bound to the record, so they are filled by
 * hand after construction, after a change of quantity and after a revert.
 */
#include "desktop/editors/pore_size/hk_plot_editor.h"

#include <algorithm>

#include "desktop/core/units.h"
#include "desktop/editors/pore_size/hk_editor.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {

std::vector<SDlgItem> HkPlotItems() {
    return {
        DlgItem(kCtlHkPlotFirst, ECtlKind::Check, "Show the curve", 0, 0, 2),
        DlgItem(kCtlHkPlotSecond, ECtlKind::Check, "Show the points", 0, 2, 2),
        DlgItem(9420, ECtlKind::Static, "Plot:", 1, 0),
        DlgItem(kCtlHkPlotYVariable, ECtlKind::Combo, "", 1, 1, 3),
        DlgItem(9421, ECtlKind::Static, "Overlay:", 2, 0),
        DlgItem(kCtlHkPlotXVariable, ECtlKind::Combo, "", 2, 1, 3),
        DlgItem(kCtlHkPlotXAuto, ECtlKind::Check, "Scale the x axis automatically", 3, 0, 3),
        DlgItem(kCtlHkPlotXMinLabel, ECtlKind::Static, "x from", 4, 0),
        DlgItem(kCtlHkPlotXMin, ECtlKind::Edit, "", 4, 1),
        DlgItem(kCtlHkPlotXMax, ECtlKind::Edit, "", 4, 2),
        DlgItem(kCtlHkPlotXUnits, ECtlKind::Static, "", 4, 3),
        DlgItem(kCtlHkPlotYAuto, ECtlKind::Check, "Scale the y axis automatically", 5, 0, 3),
        DlgItem(kCtlHkPlotYMinLabel, ECtlKind::Static, "y from", 6, 0),
        DlgItem(kCtlHkPlotYMin, ECtlKind::Edit, "", 6, 1),
        DlgItem(kCtlHkPlotYMax, ECtlKind::Edit, "", 6, 2),
        DlgItem(kCtlHkPlotYUnits, ECtlKind::Static, "", 6, 3),
    };
}

// Turns the plot number into an array index that is always 0 or 1: plot 1 gives 0, plot 2 gives 1,
// and a stray 0 or 7 is pulled to the nearest end.
size_t HkPlotIndex(int plot) {
    return static_cast<size_t>(std::clamp(plot, 1, 2) - 1);
}

}  // namespace

void RegisterHKPlotTemplates() {
    RegisterDialogTemplate(
        {static_cast<int>(kHkPlotTemplate), 0, "Horvath-Kawazoe plot", HkPlotItems()});
}

// The record keeps references into the report's arrays, not copies, so the report must outlive the
// form and each edit reaches it at once.
SHKPlotRecordHolder::SHKPlotRecordHolder(CHKReportType& type, int plot)
    : m_hkPlotRecord(type.plotOptions[HkPlotIndex(plot)], type.plotQuantity[HkPlotIndex(plot)],
                     type.plotOverlay[HkPlotIndex(plot)]) {}

std::vector<uint16_t> HKPlotEditor::XVariables(uint16_t yVariable) {
    std::vector<uint16_t> codes;
    // The order written here is the order of the list. With 2 plotted the result is 0, 1, 7, 3, 4,
    // 5, 6; with 5 plotted it is 0, 1, 2, 3, 4, 6.
    for (uint16_t v : {0, 1, 7, 2, 3, 4, 5, 6}) {
        if (v == yVariable) continue;
        // Code 7 overlays only the cumulative plots.
        if (v == 7 && yVariable > 3) continue;
        codes.push_back(v);
    }
    return codes;
}

HKPlotEditor::HKPlotEditor(CContainer* container, int plot, CHKReportType& type, CHKEditor* owner,
                           Hub* hub, const QString& filePath)
    : SHKPlotRecordHolder(type, plot),
      CMMIEditor(kHkPlotTemplate, container, &m_hkPlotRecord, hub, filePath),
      m_type(type),
      m_owner(owner),
      m_index(HkPlotIndex(plot)) {
    SetViewId(kHkPlotViewBase + static_cast<unsigned>(m_index + 1));
    // Taken before the fields and lists are set up, because FillXVariables may already reset the
    // stored overlay to 0.
    PushSnapshot();
    qvx::CPlotData& p = m_type.plotOptions[m_index];
    m_first = new CRecordCheck(kCtlHkPlotFirst, &p.m_showFirst);
    AddField(m_first);
    m_first->Subscribe(kEvClicked, this, &HKPlotEditor::OnFirstCurveClicked);
    m_second = new CRecordCheck(kCtlHkPlotSecond, &p.m_showSecond);
    AddField(m_second);
    m_second->Subscribe(kEvClicked, this, &HKPlotEditor::OnSecondCurveClicked);
    m_y = new CMMComboBoxField(kCtlHkPlotYVariable);
    AddField(m_y);
    m_y->Subscribe(kEvSelChanged, this, &HKPlotEditor::OnYVariableChanged);
    m_x = new CMMComboBoxField(kCtlHkPlotXVariable);
    AddField(m_x);
    m_x->Subscribe(kEvSelChanged, this, &HKPlotEditor::OnXVariableChanged);

    const CUnitsType* length = &SmallLength_T::Instance();
    auto* xAuto = new CRecordCheck(kCtlHkPlotXAuto, &p.m_xAuto);
    auto* xMin = new CMMNumericEditField<double>(kCtlHkPlotXMin, &p.m_xMin, kCtlHkPlotXMinLabel, 0,
                                                 FixedFormat(7, 1), 0, 10000, length);
    auto* xMax = new CMMNumericEditField<double>(kCtlHkPlotXMax, &p.m_xMax, 0, kCtlHkPlotXUnits,
                                                 FixedFormat(5, 1), 0, 10000, length);
    AddField(xAuto);
    AddField(xMin);
    AddField(xMax);
    xAuto->EnableWhenUnchecked(xMin);
    xAuto->EnableWhenUnchecked(xMax);
    // The y range is kept in the stored units of the plotted quantity (cm3/g or cm3/g/A) and
    // typed and shown as the plot draws it.
    auto* yAuto = new CRecordCheck(kCtlHkPlotYAuto, &p.m_yAuto);
    const CUnitsTypeList yUnits = CHKReportType::PlotYUnits(m_type.plotQuantity[m_index]);
    m_yMin = new CMMNumericEditField<double>(kCtlHkPlotYMin, &p.m_yMin, kCtlHkPlotYMinLabel, 0,
                                             FixedFormat(9, 4), -9999, 9999, yUnits);
    m_yMax = new CMMNumericEditField<double>(kCtlHkPlotYMax, &p.m_yMax, 0, 0, FixedFormat(9, 4),
                                             -9999, 9999, yUnits);
    AddField(yAuto);
    AddField(m_yMin);
    AddField(m_yMax);
    yAuto->EnableWhenUnchecked(m_yMin);
    yAuto->EnableWhenUnchecked(m_yMax);
    new CMMMinMaxSubEditor(this, m_yMin, m_yMax, 0.0);

    // The y fields must exist by now, since ShowYUnits sets their units, and the combo boxes must
    // exist before their lists are filled.
    ShowYUnits();
    FillYVariables();
    FillXVariables();
    FinishConstruction();
    FitCaptions(GetWnd());
}

HKPlotEditor::~HKPlotEditor() {
    // The parts are destroyed while this class's members still exist. The plot record goes last,
    // because its holder is the first base class and so outlives CMMIEditor.
    DestroyParts();
}

void HKPlotEditor::FillYVariables() {
    // The old value is saved and put back rather than set to false, so a fill started inside
    // another one does not let the change handlers through too early.
    const bool was = m_filling;
    m_filling = true;
    const uint16_t y = m_type.plotQuantity[m_index];
    m_y->ResetContent();
    // The code travels as the item's data, so the handlers never depend on the row. A stored
    // quantity other than 2 or 3 selects no row here.
    for (uint16_t v : {2, 3})
        m_y->AddItem(UiText(static_cast<int>(kTxtHkVariable0 + v)), v, v == y);
    m_filling = was;
}

void HKPlotEditor::FillXVariables() {
    const bool was = m_filling;
    m_filling = true;
    // A reference on purpose: the fallback to 0 below is written into the report. With overlay 3
    // and the quantity changed from 2 to 3, code 3 leaves the list and the stored overlay becomes
    // 0.
    uint16_t& x = m_type.plotOverlay[m_index];
    const uint16_t y = m_type.plotQuantity[m_index];
    const std::vector<uint16_t> codes = XVariables(y);
    // An overlay no longer offered falls back to none.
    if (std::find(codes.begin(), codes.end(), x) == codes.end()) x = 0;
    m_x->ResetContent();
    for (uint16_t v : codes) m_x->AddItem(UiText(static_cast<int>(kTxtHkVariable0 + v)), v, v == x);
    m_filling = was;
}

void HKPlotEditor::ShowYUnits() {
    const uint16_t y = m_type.plotQuantity[m_index];
    // Only these two quantities have a caption here; for any other code the units and texts stay
    // as they are.
    if (y != 2 && y != 3) return;
    const CUnitsTypeList units = CHKReportType::PlotYUnits(y);
    for (CMMNumericEditBase* field : {m_yMin, m_yMax})
        if (field) field->SetUnits(units);
    if (QWidget* control = psdform::Control(this, kCtlHkPlotYUnits))
        SetWindowText(control, CBaseUnits::Instance().GetUnitsText(units, true).ToQString());
    SetUnitsCaption(
        UiText(static_cast<int>(y == 2 ? kTxtHkCumulativeCaption : kTxtHkDifferentialCaption)),
        {&CircleArea_T::Instance()});
}

int HKPlotEditor::OnYVariableChanged(zEvent*) {
    if (m_filling) return 1;
    const int sel = m_y->GetCurSel();
    // No row is selected, so there is no item data to read.
    if (sel < 0) return 1;
    const auto y = static_cast<uint16_t>(m_y->GetItemData(sel));
    // Choosing the same quantity again must not mark the form as modified.
    if (y == m_type.plotQuantity[m_index]) return 1;
    // Stored first, because FillXVariables, ShowYUnits and the owner's output list work from the
    // report and not from the combo box.
    m_type.plotQuantity[m_index] = y;
    FillXVariables();
    ShowYUnits();
    SetModified(true);
    if (m_owner) m_owner->FillOutputList();
    return 1;
}

int HKPlotEditor::OnXVariableChanged(zEvent*) {
    // Rebuilding the list can raise selection events of its own; without this check they could
    // overwrite the stored overlay.
    if (m_filling) return 1;
    const int sel = m_x->GetCurSel();
    if (sel < 0) return 1;
    const auto x = static_cast<uint16_t>(m_x->GetItemData(sel));
    if (x == m_type.plotOverlay[m_index]) return 1;
    m_type.plotOverlay[m_index] = x;
    SetModified(true);
    return 1;
}

int HKPlotEditor::OnFirstCurveClicked(zEvent*) {
    // A plot with neither curve shown would be empty: the other one comes back.
    qvx::CPlotData& p = m_type.plotOptions[m_index];
    // If only the first curve was shown and it is switched off, both flags are 0; the second flag
    // becomes 1 and its check box is redrawn to match.
    if (!p.m_showFirst && !p.m_showSecond) {
        p.m_showSecond = 1;
        m_second->Refresh();
    }
    return 1;
}

int HKPlotEditor::OnSecondCurveClicked(zEvent*) {
    qvx::CPlotData& p = m_type.plotOptions[m_index];
    if (!p.m_showFirst && !p.m_showSecond) {
        p.m_showFirst = 1;
        m_first->Refresh();
    }
    return 1;
}

void HKPlotEditor::Revert() {
    // The record has to be back first, since the lists and units below are rebuilt from it.
    // FillXVariables then applies its fallback again, so a stored overlay that is not offered
    // still ends as 0.
    CMMIEditor::Revert();
    FillYVariables();
    FillXVariables();
    ShowYUnits();
    RefreshFields();
    if (m_owner) m_owner->FillOutputList();
}
