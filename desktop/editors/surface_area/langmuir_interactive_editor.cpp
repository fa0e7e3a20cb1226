/*
 * Connects the Langmuir report to the shared interactive page, with its results and two graphs. A
 * range picked on the transform graph arrives in display units, is stored in the report's options
 * and leads to a recalculation. What the transform graph and the results show is left to the
 * report type, and is passed over while there are no data sets.
 */
#include "desktop/editors/surface_area/langmuir_interactive_editor.h"

#include <algorithm>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

CLangmuirInteractiveEditor::CLangmuirInteractiveEditor(QWidget* parent, CLangmuirReportType& type,
                                                       std::shared_ptr<GADList> dataSets)
    : CInteractiveReport(parent, type, type, std::move(dataSets)), m_type(type) {
    CreateResultsPage(kResults, 0.5, sa::Text(kTxtLangmuirResults));
    AddRangeGraph(kTransform, true);
    ShowPickRange();
    RebuildGraph(kIsotherm, true);
    RefillPages();
    resize(1000, 600);
}

void CLangmuirInteractiveEditor::ShowPickRange() {
    const TFormatter<double>& p = DPressureAbs::Formatter();
    SetPickRange(kTransform, p.ToDisplayUnits(m_type.GetLowPressure()),
                 p.ToDisplayUnits(m_type.GetHighPressure()));
}

void CLangmuirInteractiveEditor::OnUnitsChanged() {
    // The stored range does not change with the unit, but the numbers that mark it on the graph
    // do, so they are converted again before the base class handles the change.
    ShowPickRange();
    CInteractiveReport::OnUnitsChanged();
}

void CLangmuirInteractiveEditor::ApplyRange(int index, double low, double high) {
    if (index != kTransform) return;
    // The picked ends are display units; beyond what an absolute pressure keeps they are held at
    // its limits.
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    // The two ends may come in either order: a pick from 300 down to 50 is stored with 50 as the
    // low end and 300 as the high one.
    m_type.SetPressureRange(PickedWithinLimits(pf, std::min(low, high)),
                            PickedWithinLimits(pf, std::max(low, high)));
    Recalculate();
    SetModified();
}

void CLangmuirInteractiveEditor::BuildGraph(int position, CReportModel& model,
                                            CReportGraphData& graph) {
    if (position == kTransform && DataSets())
        m_type.SetupInteractiveGraph(model, graph, *DataSets());
}

void CLangmuirInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    if (position == kTransform && DataSets()) m_type.FillInteractiveGraph(graph, *DataSets());
}

void CLangmuirInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    if (DataSets()) m_type.AddInteractiveResults(builder, *DataSets());
}
