/*
 * Keeps two BET plots, a results page and an isotherm in step with one fit range held by the
 * report type. A range picked on either BET plot goes to ApplyRange, which stores it, moves the
 * mark on the other plot and recalculates. The build and fill overrides hand the drawing to the
 * report type and do nothing when there are no data sets.
 */
#include "desktop/editors/surface_area/bet_interactive_editor.h"

#include <algorithm>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

// m_type is set before the body runs, so the overrides of this class can already use it while the
// pages are being made.
CBETInteractiveEditor::CBETInteractiveEditor(QWidget* parent, CBETReportType& type,
                                             std::shared_ptr<GADList> dataSets)
    : CInteractiveReport(parent, type, type, std::move(dataSets)), m_type(type) {
    CreateResultsPage(kResults, 0.5, sa::Text(kTxtBetResultsTitle));
    // The fit range is relative pressure on both plots: no conversion between them.
    AddRangeGraph(kTransform, true);
    // The mark is set after its graph has been added, from the limits stored in the report.
    SetPickRange(kTransform, m_type.GetPressureLimitLow(), m_type.GetPressureLimitHigh());
    AddRangeGraph(kRouquerol, true);
    SetPickRange(kRouquerol, m_type.GetPressureLimitLow(), m_type.GetPressureLimitHigh());
    RebuildGraph(kIsotherm, true);
    RefillPages();
    resize(1000, 600);
}

// The ends may arrive in either order: a drag from 0.30 back to 0.05 is stored as 0.05 to 0.30.
// The other plot is given the limits read back from the report, so it shows what was stored.
// Recalculate comes after SetFitRange because it has to work with the new range.
void CBETInteractiveEditor::ApplyRange(int index, double low, double high) {
    if (index != kTransform && index != kRouquerol) return;
    const double from = std::min(low, high), to = std::max(low, high);
    m_type.SetFitRange(from, to);
    SetPickRange(index == kTransform ? kRouquerol : kTransform, m_type.GetPressureLimitLow(),
                 m_type.GetPressureLimitHigh());
    Recalculate();
    SetModified();
}

// Positions other than the two BET plots fall through untouched, the isotherm among them.
void CBETInteractiveEditor::BuildGraph(int position, CReportModel& model, CReportGraphData& graph) {
    if (!DataSets()) return;
    if (position == kTransform)
        m_type.BuildEditorTransformGraph(model, graph, *DataSets());
    else if (position == kRouquerol)
        m_type.BuildEditorRouquerolGraph(model, graph, *DataSets());
}

// Refreshes a graph that already exists, with the same choice of plot as BuildGraph.
void CBETInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    if (!DataSets()) return;
    if (position == kTransform)
        m_type.RefreshEditorTransformGraph(graph, *DataSets());
    else if (position == kRouquerol)
        m_type.RefreshEditorRouquerolGraph(graph, *DataSets());
}

// The cross-section is taken from the first data set alone; with no data set, 0 is passed.
void CBETInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    const GAD* first = DataSets() ? DataSets()->GetAt(0) : nullptr;
    m_type.AddResultRows(builder, first ? first->m_crossSectionNm2 : 0);
}
