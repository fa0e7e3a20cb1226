/*
 * Lets the user choose the fit range of one Dubinin method either in a form or on a graph, and
 * fits again after each change. Both routes end in the low and high pressures stored in the report
 * type; the picker is derived from them through TransformPressure, and a range picked on the graph
 * goes back through UntransformX before it is stored. The constructor builds the form, the results
 * page and the graph, and only then places the picker and fills the pages.
 */
#include "desktop/editors/pore_size/dubinin_interactive_editor.h"

#include <algorithm>
#include <cmath>

#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/psd_options.h"
#include "desktop/ui/field.h"
#include "platform/desktop/dialog_template.h"

namespace {

CStr DubText(unsigned id) {
    return CStr::CStrFromResource(id);
}

}  // namespace

// A mode other than kFitAstakhov becomes kFitRadushkevich, so later code needs to test for only
// one of the two. The report type is held by reference and must outlive the editor.
CDubininInteractiveEditor::CDubininInteractiveEditor(QWidget* parent, CDubininReportType& type,
                                                     int mode, std::shared_ptr<GADList> dataSets)
    : CInteractiveReport(parent, type, type, std::move(dataSets)),
      m_type(type),
      m_mode(mode == CDubininReportType::kFitAstakhov ? mode
                                                      : CDubininReportType::kFitRadushkevich) {
    m_form = AddOptionsForm<DubininEditor>(kDubInteractiveTemplate, nullptr, type);
    if (m_mode == CDubininReportType::kFitRadushkevich) {
        // The Radushkevich method has no exponent of its own to fit or enter.
        for (unsigned id : {kCtlDubFitExponent, kCtlDubExponentLabel, kCtlDubExponent}) {
            if (CMMField* field = m_form->FindField(id)) field->Hide();
            if (QWidget* control = psdform::Control(m_form, id)) control->hide();
        }
    }
    // A range typed in the form is one picked on the graph: the fit runs again and the picker
    // moves to it.
    for (unsigned id : {kCtlDubDrLow, kCtlDubDrHigh, kCtlDubDaLow, kCtlDubDaHigh})
        if (CMMField* field = m_form->FindField(id))
            field->Subscribe(kEvCommitted, this, [this](zEvent*) {
                // For Astakhov, Recalculate has already moved the picker; the call after it is
                // what moves it for Radushkevich.
                Recalculate();
                ResetPickRange();
                return 1;
            });
    CreateResultsPage(
        kResults, 0.5,
        DubText(m_mode == CDubininReportType::kFitAstakhov ? kTxtDubAstakhovName
                                                           : kTxtDubRadushkevichName));
    // The Astakhov axis moves with the fitted exponent, so its range follows only on release.
    AddRangeGraph(kGraph, m_mode == CDubininReportType::kFitRadushkevich);
    ResetPickRange();
    RefillPages();
    resize(1000, 600);
}

CDubininInteractiveEditor::~CDubininInteractiveEditor() {
    DropOptionsForm();
}

// With an exponent of 2, relative pressures 0.0001 and 0.01 lie at 16 and 4 on the axis, so the
// stored low pressure supplies the upper end of the picker.
void CDubininInteractiveEditor::ResetPickRange() {
    const bool astakhov = m_mode == CDubininReportType::kFitAstakhov;
    const double low = astakhov ? m_type.AstakhovLow : m_type.RadushkevichLow;
    const double high = astakhov ? m_type.AstakhovHigh : m_type.RadushkevichHigh;
    // The transformed axis runs against the pressure: the high pressure gives the low end.
    SetPickRange(kGraph, m_type.TransformPressure(high, astakhov),
                 m_type.TransformPressure(low, astakhov));
}

void CDubininInteractiveEditor::Recalculate() {
    CInteractiveReport::Recalculate();
    // The fit may have changed the exponent, which moves the same stored pressures to other places
    // on the axis, so the picker is placed after the base class has recalculated.
    if (m_mode == CDubininReportType::kFitAstakhov) ResetPickRange();
}

void CDubininInteractiveEditor::ApplyRange(int index, double low, double high) {
    if (index != kGraph) return;
    const bool astakhov = m_mode == CDubininReportType::kFitAstakhov;
    // Undoing the transform reverses the ends: with an exponent of 2, a pick from 4 to 16 gives
    // 0.01 and then 0.0001. The min and max below restore ascending pressures.
    const double p1 = m_type.UntransformX(low, astakhov);
    const double p2 = m_type.UntransformX(high, astakhov);
    m_type.SetFitRange(astakhov, std::min(p1, p2), std::max(p1, p2));
    // The form shows the same stored pressures and would keep the old numbers without this
    // refresh.
    if (m_form) m_form->RefreshFields();
    SetModified();
    Recalculate();
}

void CDubininInteractiveEditor::BuildGraph(int position, CReportModel& model,
                                           CReportGraphData& graph) {
    if (position != kGraph || !DataSets()) return;
    m_type.BuildEditorGraph(graph, model, *DataSets(), m_mode);
}

void CDubininInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    if (position != kGraph || !DataSets()) return;
    m_type.RefreshEditorGraph(graph, *DataSets(), m_mode);
}

void CDubininInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    m_type.AddResultRows(builder, m_mode);
}

void RegisterDubininInteractiveEditor() {
    psd::SetInteractiveEditorFactory(
        CDubininReportType::kCode,
        [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets, int mode) {
            auto* dubinin = dynamic_cast<CDubininReportType*>(&type);
            // Both checks come before the window is created and the data sets are moved, so a
            // false return leaves nothing half built.
            if (!dubinin || !FindDialogTemplate(static_cast<int>(kDubInteractiveTemplate)))
                return false;
            return CInteractiveReport::ShowEditorWindow(
                new CDubininInteractiveEditor(parent, *dubinin, mode, std::move(sets)), *dubinin);
        });
}
