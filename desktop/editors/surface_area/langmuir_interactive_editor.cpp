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
    ShowPickRange();
    CInteractiveReport::OnUnitsChanged();
}

void CLangmuirInteractiveEditor::ApplyRange(int index, double low, double high) {
    if (index != kTransform) return;
    // The picked ends are display units; beyond what an absolute pressure keeps they are held at
    // its limits.
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    m_type.SetPressureRange(PickedWithinLimits(pf, std::min(low, high)),
                            PickedWithinLimits(pf, std::max(low, high)));
    Recalculate();
    SetModified();
}

void CLangmuirInteractiveEditor::BuildGraph(int position, CReportModel& model,
                                            CReportGraphData& graph) {
    if (position != kTransform) return;
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    graph.SetTitle(sa::Text(kTxtLangmuirPlot));
    graph.AddAxis(0, 1, sa::Label(kTxtLangmuirColumnPressure, pf.GetUnitsText()));
    graph.AddAxis(2, 2,
                  sa::Label(kTxtLangmuirColumnTransform, pf.GetUnitsText(),
                            DLangmuirTransform::Formatter().GetUnitsText()));
    CRSGraphCurveData* c =
        m_type.AddStyledCurve(graph, model, sa::Text(kTxtLangmuirName), 1, 2, 0, 1, true, 0);
    if (c) c->SetMarker(1);
}

void CLangmuirInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    if (position != kTransform) return;
    CRSGraphCurveData* fitted = graph.GetCurve(0);
    if (!fitted || !fitted->GetColumn(0) || !fitted->GetColumn(1)) return;
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    const TFormatter<double>& tf = DLangmuirTransform::Formatter();
    const qvx::CNumLangmuirCalculation& r = m_type.result;
    // The points in the calculation's range on the curve, the others on its linked curve.
    std::vector<double> fx, fy, ox, oy;
    for (size_t k = 0; k < m_type.selectedPressure.size() && k < r.m_transform.size(); ++k) {
        const double p = m_type.selectedPressure[k];
        const bool in = p >= m_type.GetLowPressure() && p <= m_type.GetHighPressure();
        (in ? fx : ox).push_back(pf.ToDisplayUnits(p));
        (in ? fy : oy).push_back(tf.ToDisplayUnits(r.m_transform[k]));
    }
    fitted->GetColumn(0)->SetNumbers(fx);
    fitted->GetColumn(1)->SetNumbers(fy);
    if (CRSGraphCurveData* other = fitted->GetLinked();
        other && other->GetColumn(0) && other->GetColumn(1)) {
        other->GetColumn(0)->SetNumbers(ox);
        other->GetColumn(1)->SetNumbers(oy);
    }
    // P/Q = intercept + slope P: in display units the slope scales as transform per pressure.
    if (r.Succeeded())
        fitted->SetFitLine(tf.ToDisplayUnits(r.m_slope) / pf.ToDisplayUnits(1.0),
                           tf.ToDisplayUnits(r.m_intercept));
}

void CLangmuirInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    m_type.AddResultRows(builder);
}
