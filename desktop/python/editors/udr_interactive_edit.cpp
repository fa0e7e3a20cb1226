#include "desktop/python/editors/udr_interactive_edit.h"

#include "desktop/editors/shared/interactive_report.h"
#include "desktop/python/udr_output.h"
#include "desktop/python/udr_type.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"

CUDRInteractiveEdit::CUDRInteractiveEdit(QWidget* parent, ZEveZad::CUDRType& type,
                                         std::shared_ptr<GADList> dataSets, int index)
    : QWidget(parent),
      CInteractive(this, QSize(1000, 600)),
      m_type(type),
      m_dataSets(std::move(dataSets)),
      m_index(index) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!m_dataSets || index < 0 || index > 4) return;
    m_open = true;
    auto state = m_type.GetGasAdsState();
    state->Configs[static_cast<size_t>(index)]->InInteractiveEdit = 1;
    m_type.interactive = 1;
    RunReport();
    const CUDRSubReport& out = *state->SubReports[static_cast<size_t>(index)];
    const auto summary = out.GetSummary(0);
    if (summary && !summary->sections.empty() && !summary->sections[0].rows.empty()) {
        CreateResultsPage(kSummary, 0.5, summary->sections[0].name);
    } else {
        CreateMessagePage(kSummary, CStr());
        ShowMessagePage(CStr::CStrFromResource(kMsgUDRNoSummary), CStr(), kSummary);
    }
    for (int position : {kFirstGraph, kSecondGraph}) {
        const int n = position == kFirstGraph ? 1 : 2;
        if (out.CountGraphs() >= n) {
            AddGraph(position, false);
        } else {
            CreateMessagePage(position, CStr());
            ShowMessagePage(CStr::CStrFromResource(kMsgUDRNoGraph), CStr(), position);
        }
    }
    const CPressureRange& range = state->Configs[static_cast<size_t>(index)]->PressureRange;
    AddRangeGraph(kIsotherm, false);
    SetPickRange(kIsotherm, range.GetLow(), range.GetHigh());
    CInteractive::Recalculate();
    resize(1000, 600);
}

CUDRInteractiveEdit::~CUDRInteractiveEdit() {
    if (!m_open) return;
    m_type.GetGasAdsState()->Configs[static_cast<size_t>(m_index)]->InInteractiveEdit = 0;
    m_type.interactive = 0;
}

void CUDRInteractiveEdit::RunReport() {
    if (!m_dataSets) return;
    m_type.DoPlotReport(*m_dataSets, m_type.GetDataSetCount(*m_dataSets));
}

void CUDRInteractiveEdit::Recalculate() {
    if (!m_open) return;
    RunReport();
    CInteractive::Recalculate();
}

void CUDRInteractiveEdit::ApplyRange(int index, double low, double high) {
    if (!m_open || index != kIsotherm) return;
    // The range is this report's own, not the report type's options.
    CPressureRange& range =
        m_type.GetGasAdsState()->Configs[static_cast<size_t>(m_index)]->PressureRange;
    range.SetLow(std::min(low, high));
    range.SetHigh(std::max(low, high));
    Recalculate();
    m_modified = true;
}

void CUDRInteractiveEdit::BuildGraph(int position, CReportModel& model, CReportGraphData& graph) {
    if (!m_open) return;
    if (position == kIsotherm) {
        graph.AddAxis(0, 1, CStr(u"P/Po"));
        graph.AddAxis(2, 2, CStr(u"Quantity Adsorbed"));
        CDataSetColumn* x = model.NewColumn();
        CDataSetColumn* y = model.NewColumn();
        if (CRSGraphCurveData* c = graph.AddCurve(CStr(u"Isotherm"), x, 1, y, 2)) {
            c->SetGraphType(3);
            c->SetColor(CReportType::GetCurveColor(0));
            c->SetMarker(1);
            c->Show();
        }
        return;
    }
    const auto& out = *m_type.GetGasAdsState()->SubReports[static_cast<size_t>(m_index)];
    const auto g = out.GetGraph(position == kFirstGraph ? 0 : position == kSecondGraph ? 1 : -1);
    if (!g) return;
    graph.SetTitle(g->title);
    BuildUDRGraphAxes(*g, model, graph);
    FillUDRGraphCurves(*g, graph);
}

void CUDRInteractiveEdit::FillGraph(int position, CReportGraphData& graph) {
    if (!m_open) return;
    if (position == kIsotherm) {
        CRSGraphCurveData* c = graph.GetCurve(0);
        const GAD* set = m_dataSets->GetAt(0);
        if (!c || !set) return;
        CDataSetColumn* x = c->GetColumn(0);
        CDataSetColumn* y = c->GetColumn(1);
        if (!x || !y) return;
        x->Clear();
        y->Clear();
        for (const auto& row : set->m_points) {
            const double p = row.ValueAt(GAD::kRelative), q = row.ValueAt(GAD::kQuantity);
            x->AddNumbers(&p, 1);
            y->AddNumbers(&q, 1);
        }
        return;
    }
    const auto& out = *m_type.GetGasAdsState()->SubReports[static_cast<size_t>(m_index)];
    const auto g = out.GetGraph(position == kFirstGraph ? 0 : position == kSecondGraph ? 1 : -1);
    if (g) FillUDRGraphCurves(*g, graph);
}

void CUDRInteractiveEdit::FillResults(COptionTableBuilder& builder) {
    if (!m_open) return;
    const auto& out = *m_type.GetGasAdsState()->SubReports[static_cast<size_t>(m_index)];
    const auto summary = out.GetSummary(0);
    if (!summary) return;
    const SUDRSummary::SSection empty;
    FillUDRSummarySection(summary->sections.empty() ? empty : summary->sections[0], builder);
}

void CUDRInteractiveEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyWindowPositions(LayoutWindows(width(), height()));
}

void RegisterUDRInteractiveEditor() {
    ZEveZad::CUDRType::SetInteractiveEditorFactory(
        [](ZEveZad::CUDRType& type, QWidget* parent, std::shared_ptr<GADList> sets, int index) {
            auto* editor = new CUDRInteractiveEdit(parent, type, std::move(sets), index);
            // A form of the sample's window when opened from one, else a window of its own.
            return CInteractiveReport::ShowEditorWindow(editor, type);
        });
}
