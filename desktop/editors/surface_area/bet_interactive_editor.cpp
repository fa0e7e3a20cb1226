#include "desktop/editors/surface_area/bet_interactive_editor.h"

#include <algorithm>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

CBETInteractiveEditor::CBETInteractiveEditor(QWidget* parent, CBETReportType& type,
                                             std::shared_ptr<GADList> dataSets)
    : CInteractiveReport(parent, type, type, std::move(dataSets)), m_type(type) {
    CreateResultsPage(kResults, 0.5, sa::Text(kTxtBetResultsTitle));
    AddRangeGraph(kIsotherm, false);
    AddGraph(kTransform, false);
    SetPickRange(kIsotherm, m_type.GetPressureLimitLow(), m_type.GetPressureLimitHigh());
    RefillPages();
    resize(1000, 600);
}

void CBETInteractiveEditor::ApplyRange(int index, double low, double high) {
    if (index != kIsotherm) return;
    m_type.SetFitRange(std::min(low, high), std::max(low, high));
    Recalculate();
    SetModified();
}

void CBETInteractiveEditor::BuildGraph(int position, CReportModel& model, CReportGraphData& graph) {
    const CStr relative = DPressureRel::Formatter().GetUnitsText();
    const bool isotherm = position == kIsotherm;
    graph.SetTitle(sa::Text(isotherm ? kTxtIsothermPlot : kTxtTransformPlot));
    graph.AddAxis(0, 1, sa::Label(kTxtAxisPressure, relative));
    graph.AddAxis(2, 2,
                  isotherm
                      ? sa::Label(kTxtColumnQuantity, DVolumeAds::Formatter().GetUnitsText())
                      : sa::Label(kTxtAxisTransform, DBETTransform::Formatter().GetUnitsText()));
    CDataSetColumn* x = model.NewColumn();
    CDataSetColumn* y = model.NewColumn();
    if (CRSGraphCurveData* c = graph.AddCurve(sa::Text(kTxtBetTitle), x, 1, y, 2)) {
        c->SetGraphType(isotherm ? 3 : 2);
        c->SetColor(CReportType::GetCurveColor(0));
        c->SetMarker(1);
        c->Show();
    }
}

void CBETInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    CRSGraphCurveData* c = graph.GetCurve(0);
    if (!c || !c->GetColumn(0) || !c->GetColumn(1)) return;
    const qvx::CNumBETCalculation& r = m_type.GetResult(0);
    std::vector<double> xs, ys;
    if (position == kIsotherm) {
        if (const GAD* set = DataSets() ? DataSets()->GetAt(0) : nullptr)
            for (const CPressureData& row : set->m_points) {
                xs.push_back(DPressureRel::Formatter().ToDisplayUnits(row.ValueAt(GAD::kRelative)));
                ys.push_back(DVolumeAds::Formatter().ToDisplayUnits(row.ValueAt(GAD::kQuantity)));
            }
    } else {
        for (size_t k = 0; k < r.m_fitX.size() && k < r.m_fitTransform.size(); ++k) {
            xs.push_back(r.m_fitX[k]);
            ys.push_back(DBETTransform::Formatter().ToDisplayUnits(r.m_fitTransform[k]));
        }
        if (r.Succeeded())
            c->SetFitLine(DBETTransform::Formatter().ToDisplayUnits(r.m_slope),
                          DBETTransform::Formatter().ToDisplayUnits(r.m_intercept));
    }
    c->GetColumn(0)->SetNumbers(xs);
    c->GetColumn(1)->SetNumbers(ys);
}

void CBETInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    const GAD* first = DataSets() ? DataSets()->GetAt(0) : nullptr;
    m_type.AddResultRows(builder, first ? first->m_crossSectionNm2 : 0);
}
