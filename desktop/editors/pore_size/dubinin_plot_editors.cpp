/*
 * Builds two plot-option forms whose fields write straight into a CPlotData: axis limits with
 * automatic scaling, an overlay switch and, for the distribution, a switch for each of two curves.
 * One helper lays out the axis rows shared by both templates, and two more create the bound fields
 * and add them to the form. Each constructor takes its snapshot first, then adds and links the
 * fields, and calls FinishConstruction before the captions are fitted. The distribution form also
 * follows unit changes and links its two curve checks through their click handlers.
 */
#include "desktop/editors/pore_size/dubinin_plot_editors.h"

#include "desktop/core/units.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {

// The block takes five rows counted from firstRow. The distribution form starts it at 2, below its
// two curve checks, and the isotherm form starts it at 0.
std::vector<SDlgItem> DubPlotAxisItems(int firstRow) {
    return {
        DlgItem(kCtlDubPlotXAuto, ECtlKind::Check, "Scale the x axis automatically", firstRow, 0,
                3),
        DlgItem(kCtlDubPlotXMinLabel, ECtlKind::Static, "x from", firstRow + 1, 0),
        DlgItem(kCtlDubPlotXMin, ECtlKind::Edit, "", firstRow + 1, 1),
        DlgItem(kCtlDubPlotXMax, ECtlKind::Edit, "", firstRow + 1, 2),
        DlgItem(kCtlDubPlotXUnits, ECtlKind::Static, "", firstRow + 1, 3),
        DlgItem(kCtlDubPlotYAuto, ECtlKind::Check, "Scale the y axis automatically", firstRow + 2,
                0, 3),
        DlgItem(kCtlDubPlotYMinLabel, ECtlKind::Static, "y from", firstRow + 3, 0),
        DlgItem(kCtlDubPlotYMin, ECtlKind::Edit, "", firstRow + 3, 1),
        DlgItem(kCtlDubPlotYMax, ECtlKind::Edit, "", firstRow + 3, 2),
        DlgItem(kCtlDubPlotYUnits, ECtlKind::Static, "", firstRow + 3, 3),
        DlgItem(kCtlDubPlotOverlay, ECtlKind::Check, "Overlay the other samples", firstRow + 4, 0,
                3),
    };
}

// The field is bound to the address of value, so the plot options must stay in place for as long
// as the form exists.
CRecordCheck* AddDubCheck(CMMIEditor& editor, unsigned id, uint16_t& value) {
    auto* field = new CRecordCheck(id, &value);
    editor.AddField(field);
    return field;
}

// An id of 0 for label or units means that this field has no such control. In a pair of limits the
// lower field carries the row's label, and the upper one carries the units where they are not a
// separate field.
CMMNumericEditField<double>* AddDubLimit(CMMIEditor& editor, unsigned id, double& value,
                                         unsigned label, unsigned units, const CUnitsType* unit,
                                         int width, int decimals, double low, double high) {
    auto* field = new CMMNumericEditField<double>(id, &value, label, units,
                                                  FixedFormat(width, decimals), low, high, unit);
    editor.AddField(field);
    return field;
}

}  // namespace

void RegisterDubininPlotTemplates() {
    std::vector<SDlgItem> dist = {
        DlgItem(kCtlDubPlotFirst, ECtlKind::Check, "Show the distribution curve", 0, 0, 3),
        DlgItem(kCtlDubPlotSecond, ECtlKind::Check, "Show the points", 1, 0, 3),
    };
    const std::vector<SDlgItem> axes = DubPlotAxisItems(2);
    dist.insert(dist.end(), axes.begin(), axes.end());
    RegisterDialogTemplate({static_cast<int>(kDubDistPlotTemplate), 0, "Distribution plot", dist});
    std::vector<SDlgItem> iso = DubPlotAxisItems(0);
    // The axis block starts at row 0 here, so its x limits are on row 1; column 4 puts the note
    // just after the x units in column 3.
    iso.push_back(DlgItem(kCtlDubIsoXNote, ECtlKind::Static, "(transformed pressure)", 1, 4));
    RegisterDialogTemplate(
        {static_cast<int>(kDubIsoPlotTemplate), 0, "Transformed isotherm plot", iso});
}

// ---- the transformed isotherm

DubininIsoEditor::DubininIsoEditor(qvx::CPlotData& plot, CContainer* container, Hub* hub,
                                   const QString& filePath)
    : SPlotRecordHolder(plot),
      CMMIEditor(kDubIsoPlotTemplate, container, m_plotRecord.get(), hub, filePath) {
    // The snapshot is taken before a field can change the options. SPlotRecordHolder stands before
    // CMMIEditor in the list of bases, so m_plotRecord already exists when it is passed to the
    // editor's constructor; swapping the bases would break that.
    PushSnapshot();
    CRecordCheck* xAuto = AddDubCheck(*this, kCtlDubPlotXAuto, plot.m_xAuto);
    // The transformed pressure has no unit: a plain number in a wide field.
    auto* xMin = AddDubLimit(*this, kCtlDubPlotXMin, plot.m_xMin, kCtlDubPlotXMinLabel, 0, nullptr,
                             12, 6, 0, 99999);
    auto* xMax = AddDubLimit(*this, kCtlDubPlotXMax, plot.m_xMax, 0, 0, nullptr, 12, 6, 0, 99999);
    // Unit 38 is the relative pressure, 39 the pressure in mmHg.
    auto* xUnits =
        new CUnitText(kCtlDubPlotXUnits, GasPressureSym_T::Instance(),
                      {{38, UiText(kTxtDubIsoXRelative)}, {39, UiText(kTxtDubIsoXLog)}}, {}, {});
    AddField(xUnits);
    auto* xNote = new CMMStaticField(kCtlDubIsoXNote);
    AddField(xNote);
    // The list type is written out because the fields have different classes and a plain braced
    // list would not deduce a common pointer type. The units text and the note go grey together
    // with the limits.
    for (CMMField* f : std::initializer_list<CMMField*>{xMin, xMax, xUnits, xNote})
        xAuto->EnableWhenUnchecked(f);
    CRecordCheck* yAuto = AddDubCheck(*this, kCtlDubPlotYAuto, plot.m_yAuto);
    // The y limits are logarithms, so negative entries are valid: the range from -5 to 3 covers
    // quantities from 0.00001 to 1000.
    const CUnitsType* logAmount = &GasLogAmountAdsorbed_T::Instance();
    auto* yMin = AddDubLimit(*this, kCtlDubPlotYMin, plot.m_yMin, kCtlDubPlotYMinLabel, 0,
                             logAmount, 7, 5, -5, 3);
    auto* yMax = AddDubLimit(*this, kCtlDubPlotYMax, plot.m_yMax, 0, kCtlDubPlotYUnits, logAmount,
                             7, 5, -5, 3);
    yAuto->EnableWhenUnchecked(yMin);
    yAuto->EnableWhenUnchecked(yMax);
    new CMMMinMaxSubEditor(this, yMin, yMax, 0.0);
    AddDubCheck(*this, kCtlDubPlotOverlay, plot.m_fifth);
    FinishConstruction();
    FitCaptions(GetWnd());
}

DubininIsoEditor::~DubininIsoEditor() {
    // Runs while the derived object is still whole. Bases are destroyed in reverse order, so the
    // record holder, being the first base, outlives the editor that uses its record.
    DestroyParts();
}

// ---- the distribution

DubininPlotEditor::DubininPlotEditor(qvx::CPlotData& plot, CContainer* container, Hub* hub,
                                     const QString& filePath)
    : SPlotRecordHolder(plot),
      CMMIEditor(kDubDistPlotTemplate, container, m_plotRecord.get(), hub, filePath),
      m_plot(plot) {
    PushSnapshot();
    // Both curve checks are kept as members because the click handler of each may have to turn the
    // other one back on.
    m_first = AddDubCheck(*this, kCtlDubPlotFirst, plot.m_showFirst);
    m_first->Subscribe(kEvClicked, this, &DubininPlotEditor::OnFirstCurveClicked);
    m_second = AddDubCheck(*this, kCtlDubPlotSecond, plot.m_showSecond);
    m_second->Subscribe(kEvClicked, this, &DubininPlotEditor::OnSecondCurveClicked);
    AddDubCheck(*this, kCtlDubPlotOverlay, plot.m_fifth);
    CRecordCheck* xAuto = AddDubCheck(*this, kCtlDubPlotXAuto, plot.m_xAuto);
    const CUnitsType* length = &SmallLength_T::Instance();
    auto* xMin = AddDubLimit(*this, kCtlDubPlotXMin, plot.m_xMin, kCtlDubPlotXMinLabel, 0, length,
                             7, 1, 0, 10000);
    auto* xMax = AddDubLimit(*this, kCtlDubPlotXMax, plot.m_xMax, 0, kCtlDubPlotXUnits, length, 7,
                             1, 0, 10000);
    xAuto->EnableWhenUnchecked(xMin);
    xAuto->EnableWhenUnchecked(xMax);
    new CMMMinMaxSubEditor(this, xMin, xMax, 0.0);
    CRecordCheck* yAuto = AddDubCheck(*this, kCtlDubPlotYAuto, plot.m_yAuto);
    const CUnitsType* perLength = &CDubininReportType::DistributionUnit();
    auto* yMin = AddDubLimit(*this, kCtlDubPlotYMin, plot.m_yMin, kCtlDubPlotYMinLabel, 0,
                             perLength, 9, 4, -9999, 9999);
    auto* yMax =
        AddDubLimit(*this, kCtlDubPlotYMax, plot.m_yMax, 0, 0, perLength, 9, 4, -9999, 9999);
    auto* yUnits = new CUnitText(kCtlDubPlotYUnits, CDubininReportType::DistributionUnit());
    AddField(yUnits);
    yAuto->EnableWhenUnchecked(yMin);
    yAuto->EnableWhenUnchecked(yMax);
    // The x units are attached to the xMax field, but the y units are a field of their own and
    // need their own link to the check.
    yAuto->EnableWhenUnchecked(yUnits);
    new CMMMinMaxSubEditor(this, yMin, yMax, 0.0);
    FinishConstruction();
    RefreshCaption();
    FitCaptions(GetWnd());
}

DubininPlotEditor::~DubininPlotEditor() {
    DestroyParts();
}

// Called once during construction, before the captions are fitted, and again from both unit
// notifications, so the pore-size unit named in the caption stays current.
void DubininPlotEditor::RefreshCaption() {
    SetUnitsCaption(UiText(kTxtDubDistPlotCaption), {&CircleArea_T::Instance()});
}

int DubininPlotEditor::OnFirstCurveClicked(zEvent*) {
    // A plot with neither curve would be empty: the other one comes back.
    if (!m_plot.m_showFirst && !m_plot.m_showSecond) {
        // Reached when the user has just cleared the last visible curve: with flags 1 and 0,
        // clearing the first gives 0 and 0, and the second is set to 1. Writing the flag does not
        // redraw the check box, so the field is refreshed as well.
        m_plot.m_showSecond = 1;
        m_second->Refresh();
    }
    return 1;
}

// Mirrors OnFirstCurveClicked: if only the points were shown and they are switched off, the curve
// comes back.
int DubininPlotEditor::OnSecondCurveClicked(zEvent*) {
    if (!m_plot.m_showFirst && !m_plot.m_showSecond) {
        m_plot.m_showFirst = 1;
        m_first->Refresh();
    }
    return 1;
}
