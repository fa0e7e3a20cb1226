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
    // The distribution has no range to pick: a plain graph, redrawn on every change. The
    // pressure range and single points are picked on the isotherm below the form.
    AddGraph(kGraph, true);
    RebuildGraph(kIsotherm, false);
    RefillPages();
    resize(1000, 600);
}

CHKInteractiveEditor::~CHKInteractiveEditor() {
    DropOptionsForm();
}

bool CHKInteractiveEditor::Differential() const {
    return m_type.plotQuantity[0] == 3;
}

void CHKInteractiveEditor::BuildGraph(int position, CReportModel& model, CReportGraphData& graph) {
    if (position != kGraph) return;
    graph.SetTitle(
        CStr::CStrFromResource(Differential() ? kTxtHkDifferentialPlot : kTxtHkCumulativePlot));
    graph.AddAxis(0, 1, CHKReportType::GetWidthAxisTitle());
    graph.AddAxis(2, 2,
                  m_type.GetColumnTitle(Differential() ? CHKReportType::kColDvDw
                                                       : CHKReportType::kColCumVolume));
    CDataSetColumn* x = model.NewColumn();
    CDataSetColumn* y = model.NewColumn();
    if (CRSGraphCurveData* c = graph.AddCurve(CStr::CStrFromResource(kTxtHkTitle), x, 1, y, 2)) {
        c->SetGraphType(3);
        c->SetColor(CReportType::GetCurveColor(0));
        c->SetMarker(1);
        c->Show();
    }
}

void CHKInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    if (position != kGraph) return;
    CRSGraphCurveData* c = graph.GetCurve(0);
    if (!c || !c->GetColumn(0) || !c->GetColumn(1)) return;
    std::vector<double> xs, ys;
    // A failed run draws nothing rather than the last run's curve.
    if (m_type.GetColumnValues(xs, CHKReportType::kColWidth, 0) &&
        m_type.GetColumnValues(
            ys, Differential() ? CHKReportType::kColDvDw : CHKReportType::kColCumVolume, 0)) {
        xs.resize(std::min(xs.size(), ys.size()));
        ys.resize(xs.size());
    } else {
        xs.clear();
        ys.clear();
    }
    c->GetColumn(0)->SetNumbers(xs);
    c->GetColumn(1)->SetNumbers(ys);
}

void CHKInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    builder.AddRow(CStr::CStrFromResource(kTxtHkGeometry), m_type.GeometryText());
    builder.AddValueRowRes(kTxtHkMaxVolume, 6, m_type.GetPoreVolume());
    builder.AddValueRowRes(kTxtHkMaxVolumePressure, 6, m_type.GetMaxVolumePressure());
    builder.AddValueRowRes(kTxtHkMedianWidth, 4, m_type.GetPoreWidth());
}

void RegisterHKInteractiveEditor() {
    psd::SetInteractiveEditorFactory(
        CHKReportType::kCode,
        [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets, int index) {
            auto* hk = dynamic_cast<CHKReportType*>(&type);
            if (!hk || index != 0) return false;
            return CInteractiveReport::ShowEditorWindow(
                new CHKInteractiveEditor(parent, *hk, std::move(sets)), *hk);
        });
}
