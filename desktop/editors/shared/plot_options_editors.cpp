/*
 * Describes the option dialogs of five isotherm graphs as rows of data and runs them all through
 * one editor. A row gives a dialog's control ids, units, formats and limits; registration turns
 * the rows into dialog templates, and the editor's constructor builds its fields from the same
 * row, so both sides agree on the ids. The fields write straight into the caller's plot data,
 * which therefore has to outlive the editor.
 */
#include "desktop/editors/shared/plot_options_editors.h"

#include "desktop/core/units.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/sub_editor.h"
#include "platform/desktop/dialog_template.h"

namespace {

// The quantity-adsorbed axes take the program's bound of quantities adsorbed on both sides.
constexpr double kAmountBound = 10000;

// Fills the form by position, so the values must keep the member order of SPlotOptionsForm; the
// control ids share one type and a swap would still compile. With first = 11340 the x minimum is
// 11347, the x maximum 11351 and the y minimum 11350.
SPlotOptionsForm MakeForm(unsigned templateId, unsigned first, const CUnitsType* xUnit, int xWidth,
                          int xDecimals, double xLow, double xHigh, bool xLinked,
                          const CUnitsType* yUnit, int yWidth, int yDecimals, double yLow,
                          double yHigh) {
    // Each family member numbers its controls alike from its first flag on.
    return SPlotOptionsForm{templateId, first,      first + 1,  first + 3,  first + 4, first + 7,
                            first + 5,  first + 11, first + 13, xUnit,      xWidth,    xDecimals,
                            xLow,       xHigh,      xLinked,    first + 10, first + 6, first + 12,
                            first + 14, yUnit,      yWidth,     yDecimals,  yLow,      yHigh};
}

}  // namespace

// Built on the first call and shared afterwards, so the returned reference stays valid and the
// unit singletons are not needed before that call.
const SPlotOptionsForm& LinearPlotForm() {
    static const SPlotOptionsForm form =
        MakeForm(5160, 11340, &GasRelativePressure_T::Instance(), 11, 9, 0, 1, true,
                 &GasAmountAdsorbed_T::Instance(), 9, 4, -kAmountBound, kAmountBound);
    return form;
}

// A logarithmic axis cannot start at 0, so the x limits begin at 1e-9, the smallest step that nine
// decimals can show.
const SPlotOptionsForm& LogPlotForm() {
    static const SPlotOptionsForm form =
        MakeForm(5161, 11360, &GasRelativePressure_T::Instance(), 11, 9, 1e-9, 1, true,
                 &GasAmountAdsorbed_T::Instance(), 9, 4, -kAmountBound, kAmountBound);
    return form;
}

// The x limits are absolute pressures here and are not linked: the editor makes no minimum/maximum
// pair for them.
const SPlotOptionsForm& AbsLinearPlotForm() {
    static const SPlotOptionsForm form =
        MakeForm(5162, 11300, &GasPressure_T::Instance(), 10, 5, 0, 1000, false,
                 &GasAmountAdsorbed_T::Instance(), 9, 4, -kAmountBound, kAmountBound);
    return form;
}

// As on the other logarithmic form, the lower x bound is one unit of the last decimal, here 1e-5
// with five decimals.
const SPlotOptionsForm& AbsLogPlotForm() {
    static const SPlotOptionsForm form =
        MakeForm(5163, 11400, &GasPressure_T::Instance(), 10, 5, 1e-5, 1000, false,
                 &GasAmountAdsorbed_T::Instance(), 9, 4, -kAmountBound, kAmountBound);
    return form;
}

// The axes change roles: x is a plain number from 2 to 120 and y is the pressure. Counted from
// 11420 the ids match MakeForm's offsets except for the first flag, which is 11419, so the row is
// written out in member order.
const SPlotOptionsForm& PressCompPlotForm() {
    // Its controls do not follow the family's numbering.
    static const SPlotOptionsForm form{
        5164, 11419, 11421, 11423, 11424, 11427, 11425, 11431, 11433, nullptr,
        6,    2,     2,     120,   true,  11430, 11426, 11432, 11434, &GasPressure_T::Instance(),
        10,   5,     1e-5,  1000};
    return form;
}

void RegisterPlotOptionsTemplates() {
    static bool registered = false;
    // Later calls return at once, so a template is not registered twice.
    if (registered) return;
    registered = true;
    for (const SPlotOptionsForm* f : {&LinearPlotForm(), &LogPlotForm(), &AbsLinearPlotForm(),
                                      &AbsLogPlotForm(), &PressCompPlotForm()}) {
        SDlgTemplate t;
        t.templateId = static_cast<int>(f->templateId);
        t.captionTextId = static_cast<int>(f->templateId);
        const auto add = [&t](unsigned id, ECtlKind kind, int textId, int row, int col) {
            SDlgItem item;
            item.id = static_cast<int>(id);
            item.kind = kind;
            item.textId = textId;
            item.row = row;
            item.col = col;
            t.items.push_back(item);
        };
        // The grid has two rows of curve flags, then for each axis an automatic check above a line
        // of label, minimum, maximum and units.
        add(f->firstFlag, ECtlKind::Check, 1905, 0, 0);
        add(f->secondFlag, ECtlKind::Check, 1906, 1, 0);
        add(f->xAuto, ECtlKind::Check, 1907, 2, 0);
        add(f->xMinLabel, ECtlKind::Static, 1910, 3, 0);
        add(f->xMin, ECtlKind::Edit, 0, 3, 1);
        add(f->xMax, ECtlKind::Edit, 0, 3, 2);
        add(f->xMaxUnits, ECtlKind::Static, 0, 3, 3);
        add(f->yAuto, ECtlKind::Check, 1908, 4, 0);
        add(f->yMinLabel, ECtlKind::Static, 1911, 5, 0);
        add(f->yMin, ECtlKind::Edit, 0, 5, 1);
        add(f->yMax, ECtlKind::Edit, 0, 5, 2);
        add(f->yMaxUnits, ECtlKind::Static, 0, 5, 3);
        RegisterDialogTemplate(t);
    }
}

// SPlotRecordHolder is the first base, so the record exists by the time CMMIEditor is handed its
// pointer; a member would be made too late.
CPlotOptionsEditor::CPlotOptionsEditor(const SPlotOptionsForm& form, qvx::CPlotData& plot,
                                       CContainer* container, Hub* hub, const QString& filePath)
    : SPlotRecordHolder(plot),
      CMMIEditor(form.templateId, container, m_plotRecord.get(), hub, filePath),
      m_form(form) {
    // Revert brings back the options as they were when the editor opened.
    m_plotRecord->PushSnapshot();
    // The field works on a signed 16-bit value while the plot stores an unsigned one; the cast
    // gives it the same two bytes, not a copy.
    const auto flag = [this](unsigned id, uint16_t& value) {
        auto* field = new CMMCheckField(id, reinterpret_cast<int16_t*>(&value));
        AddField(field);
        return field;
    };
    flag(form.firstFlag, plot.m_showFirst);
    flag(form.secondFlag, plot.m_showSecond);
    CMMCheckField* xAuto = flag(form.xAuto, plot.m_xAuto);
    // An id of 0 stands for no such control: the minimum carries the axis label and the maximum
    // the units.
    const auto limit = [this](unsigned id, double& value, unsigned label, unsigned units,
                              const CUnitsType* unit, int width, int decimals, double low,
                              double high) {
        auto* field = new CMMNumericEditField<double>(
            id, &value, label, units, FixedFormat(width, decimals), low, high, unit);
        field->SetRange(low, high);
        AddField(field);
        return field;
    };
    auto* xMin = limit(form.xMin, plot.m_xMin, form.xMinLabel, 0, form.xUnit, form.xWidth,
                       form.xDecimals, form.xLow, form.xHigh);
    auto* xMax = limit(form.xMax, plot.m_xMax, 0, form.xMaxUnits, form.xUnit, form.xWidth,
                       form.xDecimals, form.xLow, form.xHigh);
    // The limits can be edited only while automatic scaling is off.
    xAuto->EnableWhenUnchecked(xMin);
    xAuto->EnableWhenUnchecked(xMax);
    if (form.xLinked) new CMMMinMaxSubEditor(this, xMin, xMax, 0);
    CMMCheckField* yAuto = flag(form.yAuto, plot.m_yAuto);
    auto* yMin = limit(form.yMin, plot.m_yMin, form.yMinLabel, 0, form.yUnit, form.yWidth,
                       form.yDecimals, form.yLow, form.yHigh);
    auto* yMax = limit(form.yMax, plot.m_yMax, 0, form.yMaxUnits, form.yUnit, form.yWidth,
                       form.yDecimals, form.yLow, form.yHigh);
    yAuto->EnableWhenUnchecked(yMin);
    yAuto->EnableWhenUnchecked(yMax);
    // The y limits are tied in all forms, whatever xLinked says.
    new CMMMinMaxSubEditor(this, yMin, yMax, 0);
    FinishConstruction();
}

// The parts go while the form and the record still exist; the bases follow, the editor before the
// record holder.
CPlotOptionsEditor::~CPlotOptionsEditor() {
    DestroyParts();
}

CMMField* CPlotOptionsEditor::Field(unsigned controlId) const {
    return FindField(controlId);
}

CLinearPlotOptionsEditor::CLinearPlotOptionsEditor(qvx::CPlotData& plot, CContainer* container,
                                                   Hub* hub, const QString& filePath)
    : CPlotOptionsEditor(LinearPlotForm(), plot, container, hub, filePath) {}
CLogPlotOptionsEditor::CLogPlotOptionsEditor(qvx::CPlotData& plot, CContainer* container, Hub* hub,
                                             const QString& filePath)
    : CPlotOptionsEditor(LogPlotForm(), plot, container, hub, filePath) {}
CAbsLinearPlotOptionsEditor::CAbsLinearPlotOptionsEditor(qvx::CPlotData& plot,
                                                         CContainer* container, Hub* hub,
                                                         const QString& filePath)
    : CPlotOptionsEditor(AbsLinearPlotForm(), plot, container, hub, filePath) {}
CAbsLogPlotOptionsEditor::CAbsLogPlotOptionsEditor(qvx::CPlotData& plot, CContainer* container,
                                                   Hub* hub, const QString& filePath)
    : CPlotOptionsEditor(AbsLogPlotForm(), plot, container, hub, filePath) {}
CPressCompPlotOptionsEditor::CPressCompPlotOptionsEditor(qvx::CPlotData& plot,
                                                         CContainer* container, Hub* hub,
                                                         const QString& filePath)
    : CPlotOptionsEditor(PressCompPlotForm(), plot, container, hub, filePath) {}
