#include "desktop/editors/pore_size/dubinin_interactive_editor.h"

#include <algorithm>
#include <cmath>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/psd_options.h"

namespace {

CStr DubText(unsigned id) {
    return CStr::CStrFromResource(id);
}

}  // namespace

CDubininInteractiveEditor::CDubininInteractiveEditor(QWidget* parent, CDubininReportType& type,
                                                     int mode, std::shared_ptr<GADList> dataSets)
    : CInteractiveReport(parent, type, type, std::move(dataSets)),
      m_type(type),
      m_mode(mode == CDubininReportType::kModeAstakhov ? mode
                                                       : CDubininReportType::kModeRadushkevich) {
    CreateResultsPage(kResults, 0.5,
                      DubText(m_mode == CDubininReportType::kModeAstakhov ? kTxtDubAstakhov
                                                                          : kTxtDubRadushkevich));
    // The Astakhov axis moves with the fitted exponent, so its range follows only on release.
    AddRangeGraph(kGraph, m_mode == CDubininReportType::kModeRadushkevich);
    ResetPickRange();
    RefillPages();
    resize(1000, 600);
}

CDubininInteractiveEditor::~CDubininInteractiveEditor() = default;

void CDubininInteractiveEditor::ResetPickRange() {
    const bool astakhov = m_mode == CDubininReportType::kModeAstakhov;
    const double low = astakhov ? m_type.daLow : m_type.drLow;
    const double high = astakhov ? m_type.daHigh : m_type.drHigh;
    SetPickRange(kGraph, m_type.PressureToPlotX(high, m_mode), m_type.PressureToPlotX(low, m_mode));
}

void CDubininInteractiveEditor::Recalculate() {
    CInteractiveReport::Recalculate();
    if (m_mode == CDubininReportType::kModeAstakhov) ResetPickRange();
}

void CDubininInteractiveEditor::ApplyRange(int index, double low, double high) {
    if (index != kGraph) return;
    const double p1 = m_type.PlotXToPressure(low, m_mode);
    const double p2 = m_type.PlotXToPressure(high, m_mode);
    m_type.SetFitRange(std::min(p1, p2), std::max(p1, p2), m_mode);
    SetModified();
    Recalculate();
}

void CDubininInteractiveEditor::BuildGraph(int position, CReportModel& model,
                                           CReportGraphData& graph) {
    if (position != kGraph) return;
    graph.SetTitle(DubText(kTxtDubIsoPlot));
    graph.AddAxis(0, 1, DubText(kTxtDubAxisLogX));
    graph.AddAxis(2, 2, DubText(kTxtDubAxisLogV));
    CDataSetColumn* x = model.NewColumn();
    CDataSetColumn* y = model.NewColumn();
    if (CRSGraphCurveData* c = graph.AddCurve(
            DubText(m_mode == CDubininReportType::kModeAstakhov ? kTxtDubAstakhov
                                                                : kTxtDubRadushkevich),
            x, 1, y, 2)) {
        c->SetGraphType(2);
        c->SetColor(CReportType::GetCurveColor(0));
        c->SetMarker(1);
        c->Show();
    }
}

void CDubininInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    if (position != kGraph) return;
    CRSGraphCurveData* c = graph.GetCurve(0);
    if (!c || !c->GetColumn(0) || !c->GetColumn(1)) return;
    std::vector<double> xs, ys;
    // Every point of the sample on the method's own axis, so the picker can reach any of them.
    if (const GAD* set = DataSets() ? DataSets()->GetAt(0) : nullptr)
        for (const CPressureData& row : set->m_points) {
            const double p = row.ValueAt(GAD::kRelative), q = row.ValueAt(GAD::kQuantity);
            if (!(p > 0 && p < 1 && q > 0)) continue;
            xs.push_back(m_type.PressureToPlotX(p, m_mode));
            ys.push_back(std::log10(q));
        }
    c->GetColumn(0)->SetNumbers(xs);
    c->GetColumn(1)->SetNumbers(ys);
}

void CDubininInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    const qvx::SDubininResult* r = m_type.GetResult(0);
    if (!r || !r->valid) {
        builder.AddRow(DubText(kTxtDubFailed), CStr());
        return;
    }
    if (m_mode == CDubininReportType::kModeAstakhov) {
        builder.AddValueRowRes(kTxtDubMicroporeVolume, 6, r->daV0);
        builder.AddValueRowRes(kTxtDubArea, 4, r->daSurfaceArea);
        builder.AddValueRowRes(kTxtDubEnergy, 4, r->daEnergyKJPerMol);
        builder.AddValueRowRes(kTxtDubExponent, 4, r->daExponent);
        builder.AddValueRowRes(kTxtDubCorrelation, 6, r->daCorrelation);
        builder.AddValueRowRes(kTxtDubFitPoints, 0, static_cast<double>(r->daFitCount));
    } else {
        builder.AddValueRowRes(kTxtDubMicroporeVolume, 6, r->drMicroporeVolume);
        builder.AddValueRowRes(kTxtDubCapacity, 4, r->drV0);
        builder.AddValueRowRes(kTxtDubArea, 4, r->drSurfaceArea);
        builder.AddValueRowRes(kTxtDubEnergy, 4, r->drEnergyKJPerMol);
        builder.AddValueRowRes(kTxtDubCorrelation, 6, r->drCorrelation);
        builder.AddValueRowRes(kTxtDubFitPoints, 0, static_cast<double>(r->drFitCount));
    }
}

void RegisterDubininInteractiveEditor() {
    psd::SetInteractiveEditorFactory(
        CDubininReportType::kCode,
        [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets, int mode) {
            auto* dubinin = dynamic_cast<CDubininReportType*>(&type);
            if (!dubinin) return false;
            return CInteractiveReport::ShowEditorWindow(
                new CDubininInteractiveEditor(parent, *dubinin, mode, std::move(sets)), *dubinin);
        });
}
