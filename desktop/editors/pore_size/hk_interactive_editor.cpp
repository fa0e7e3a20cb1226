/*
 * Puts the Horvath-Kawazoe options form, a results page, a graph and the isotherm into one window
 * built on CInteractiveReport. The constructor adds these parts and then fills the pages. The
 * overrides pass the graph and results work to the report object that the form also edits, so they
 * need no copy of the options. The registered factory is the way in: it makes the window for a
 * matching report.
 */
#include "desktop/editors/pore_size/hk_interactive_editor.h"

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/pore_size/psd_options.h"

CHKInteractiveEditor::CHKInteractiveEditor(QWidget* parent, CHKReportType& type,
                                           std::shared_ptr<GADList> dataSets)
    : CInteractiveReport(parent, type, type, std::move(dataSets)), m_type(type) {
    m_form = AddOptionsForm<CHKEditor>(kHkOptionsTemplate, nullptr, type);
    CreateDefaultResultsPage(kResults, 0.5);
    // The distributions have no range to pick: a plain graph of both quantities, redrawn on
    // every change. The pressure range and single points are picked on the isotherm below the
    // form.
    AddGraph(kGraph, true);
    RebuildGraph(kIsotherm, false);
    RefillPages();
    resize(1000, 600);
}

CHKInteractiveEditor::~CHKInteractiveEditor() {
    // The form holds a reference to the same report object, and it is dropped here, before the
    // base class is torn down.
    DropOptionsForm();
}

void CHKInteractiveEditor::BuildGraph(int position, CReportModel& model, CReportGraphData& graph) {
    // The isotherm at position 3 and calls without data sets leave the model and graph untouched.
    if (position != kGraph || !DataSets()) return;
    m_type.BuildEditorGraph(model, graph, *DataSets());
}

void CHKInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    if (position != kGraph || !DataSets()) return;
    m_type.RefreshEditorGraph(graph, *DataSets());
}

void CHKInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    m_type.AddEditorResultRows(builder);
}

void RegisterHKInteractiveEditor() {
    psd::SetInteractiveEditorFactory(
        CHKReportType::kCode,
        [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets, int index) {
            auto* hk = dynamic_cast<CHKReportType*>(&type);
            // Another report class or an index other than 0 returns false before a window is made.
            if (!hk || index != 0) return false;
            return CInteractiveReport::ShowEditorWindow(
                new CHKInteractiveEditor(parent, *hk, std::move(sets)), *hk);
        });
}
