#include "desktop/editors/pore_size/bjh_interactive_editor.h"

#include <algorithm>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/pore_size/psd_options.h"

CBJHInteractiveForm::CBJHInteractiveForm(CBJHInteractiveEditor& page, CBJHBaseReportType& type)
    : CBJHEditor(static_cast<unsigned>(type.GetEditorTemplateId()), nullptr, type), m_page(page) {}

void CBJHInteractiveForm::OnOptionsChanged() {
    m_page.Recalculate();
}

CBJHInteractiveEditor::CBJHInteractiveEditor(QWidget* parent, CBJHBaseReportType& type,
                                             std::shared_ptr<GADList> dataSets)
    : QWidget(parent),
      CInteractive(this, QSize(1000, 600)),
      m_type(type),
      m_dataSets(std::move(dataSets)) {
    if (m_dataSets) m_type.DoPlotReport(*m_dataSets, m_type.GetDataSetCount(*m_dataSets));
    m_form = std::make_unique<CBJHInteractiveForm>(*this, m_type);
    if (QWidget* form = m_form->GetWnd()) form->setParent(this);
    AddRangeGraph(kCumulative, true);
    AddRangeGraph(kDifferential, true);
    ShowPoreRange();
    CInteractive::Recalculate();
    resize(1000, 600);
}

CBJHInteractiveEditor::~CBJHInteractiveEditor() {
    // The form goes first: its fields must not reach a page that is half gone.
    m_form.reset();
}

void CBJHInteractiveEditor::ShowPoreRange() {
    const TFormatter<double>& f = DPoreSize::Formatter();
    const double low = f.ToDisplayUnits(m_type.minDiameter);
    const double high = f.ToDisplayUnits(m_type.maxDiameter);
    SetPickRange(kCumulative, low, high);
    SetPickRange(kDifferential, low, high);
}

void CBJHInteractiveEditor::Recalculate() {
    if (m_dataSets) m_type.DoPlotReport(*m_dataSets, m_type.GetDataSetCount(*m_dataSets));
    CInteractive::Recalculate();
}

void CBJHInteractiveEditor::ApplyRange(int index, double low, double high) {
    if (index != kCumulative && index != kDifferential) return;
    if (low > high) std::swap(low, high);
    const TFormatter<double>& f = DPoreSize::Formatter();
    const auto stored = [&f](double display) {
        return std::clamp(f.FromDisplayUnits(display), f.GetMinimum(), f.GetMaximum());
    };
    m_type.SetPoreDiameterRange(stored(low), stored(high));
    // Both graphs show what was stored (a refused range puts the picker back).
    ShowPoreRange();
    if (m_form) m_form->RefreshFields();
    m_modified = true;
    Recalculate();
}

void CBJHInteractiveEditor::OnUnitsChanged() {
    ShowPoreRange();
    CInteractive::OnAllUnitsChanged();
}

void CBJHInteractiveEditor::BuildGraph(int position, CReportModel& model, CReportGraphData& graph) {
    if (position != kCumulative && position != kDifferential) return;
    const bool cumulative = position == kCumulative;
    graph.SetTitle(m_type.GetColumnTitle(cumulative ? CBJHBaseReportType::kColCumVolume
                                                    : CBJHBaseReportType::kColDvDlog));
    graph.AddAxis(0, 1, m_type.GetColumnTitle(CBJHBaseReportType::kColAverage));
    graph.AddAxis(2, 2,
                  m_type.GetColumnTitle(cumulative ? CBJHBaseReportType::kColCumVolume
                                                   : CBJHBaseReportType::kColDvDlog));
    CDataSetColumn* x = model.NewColumn();
    CDataSetColumn* y = model.NewColumn();
    if (CRSGraphCurveData* c = graph.AddCurve(m_type.GetTitle(), x, 1, y, 2)) {
        c->SetGraphType(3);
        c->SetColor(CReportType::GetCurveColor(0));
        c->SetMarker(1);
        c->Show();
    }
}

void CBJHInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    if (position != kCumulative && position != kDifferential) return;
    CRSGraphCurveData* c = graph.GetCurve(0);
    if (!c || !c->GetColumn(0) || !c->GetColumn(1)) return;
    std::vector<double> xs, ys;
    // A failed run draws nothing rather than the last run's curve.
    const uint16_t code = position == kCumulative ? CBJHBaseReportType::kColCumVolume
                                                  : CBJHBaseReportType::kColDvDlog;
    if (m_type.GetColumnValues(xs, CBJHBaseReportType::kColAverage, 0) &&
        m_type.GetColumnValues(ys, code, 0)) {
        xs.resize(std::min(xs.size(), ys.size()));
        ys.resize(xs.size());
    } else {
        xs.clear();
        ys.clear();
    }
    c->GetColumn(0)->SetNumbers(xs);
    c->GetColumn(1)->SetNumbers(ys);
}

void CBJHInteractiveEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyWindowPositions(
        LayoutWindows(width(), height(), {nullptr, m_form ? m_form->GetWnd() : nullptr}));
}

void RegisterBJHInteractiveEditors() {
    for (uint16_t code :
         {kCodeBjhAdsorption, kCodeBjhDesorption, kCodeDhAdsorption, kCodeDhDesorption})
        psd::SetInteractiveEditorFactory(
            code, [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets, int index) {
                auto* bjh = dynamic_cast<CBJHBaseReportType*>(&type);
                if (!bjh || index != 0) return false;
                auto* editor = new CBJHInteractiveEditor(parent, *bjh, std::move(sets));
                editor->setAttribute(Qt::WA_DeleteOnClose, true);
                editor->setWindowFlag(Qt::Window, true);
                editor->setWindowTitle(bjh->GetTitle().ToQString());
                editor->show();
                return true;
            });
}
