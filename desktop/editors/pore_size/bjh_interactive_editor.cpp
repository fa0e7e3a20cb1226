/*
 * Shows a pore-size distribution as two graphs and turns a range picked on either into stored
 * diameters and a new calculation. The window and its options form share one report object:
 * ApplyRange writes the range into it, resets both pickers from it, refreshes the form and
 * recalculates. BuildGraph lays out the axes and an empty curve, and FillGraph puts the calculated
 * columns into that curve.
 */
#include "desktop/editors/pore_size/bjh_interactive_editor.h"

#include <algorithm>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/pore_size/psd_options.h"

// The pages are set up in this body because virtual calls made from the base constructor would not
// reach BuildGraph and FillGraph of this class.
CBJHInteractiveEditor::CBJHInteractiveEditor(QWidget* parent, CBJHBaseReportType& type,
                                             std::shared_ptr<GADList> dataSets)
    : CInteractiveReport(parent, type, type, std::move(dataSets)), m_type(type) {
    m_form = AddOptionsForm<CBJHEditor>(static_cast<unsigned>(type.GetEditorTemplateId()), nullptr,
                                        type);
    AddRangeGraph(kCumulative, true);
    AddRangeGraph(kDifferential, true);
    ShowPoreRange();
    RebuildGraph(kIsotherm, false);
    RefillPages();
    resize(1000, 600);
}

CBJHInteractiveEditor::~CBJHInteractiveEditor() {
    DropOptionsForm();
}

void CBJHInteractiveEditor::ShowPoreRange() {
    const TFormatter<double>& f = DPoreSize::Formatter();
    const double low = f.ToDisplayUnits(m_type.minDiameter);
    const double high = f.ToDisplayUnits(m_type.maxDiameter);
    SetPickRange(kCumulative, low, high);
    SetPickRange(kDifferential, low, high);
}

// Picks arrive in display units and in either order: 500 to 20 is taken as 20 to 500. Each end is
// converted first and clamped afterwards, because the formatter's limits apply to stored values.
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
    SetModified();
    Recalculate();
}

// The pickers hold display values, so a unit change needs a fresh conversion of the stored
// diameters: 20 to 500 becomes 10 to 250 when sizes are shown as radii.
void CBJHInteractiveEditor::OnUnitsChanged() {
    ShowPoreRange();
    CInteractiveReport::OnUnitsChanged();
}

void CBJHInteractiveEditor::BuildGraph(int position, CReportModel& model, CReportGraphData& graph) {
    if (position != kCumulative && position != kDifferential) return;
    const bool cumulative = position == kCumulative;
    graph.SetTitle(m_type.GetColumnTitle(cumulative ? CBJHBaseReportType::kColCumVolume
                                                    : CBJHBaseReportType::kColDvDlog));
    // Pore sizes span decades: the width axis is logarithmic, as on the report's plots, unless
    // the report's plot of this distribution asks for a linear one, which starts at zero.
    const uint16_t plotted = cumulative ? 2 : 4;
    bool linear = false;
    // The first plot of this variable decides; with two such plots, a linear setting on the second
    // has no effect. With none, the axis stays logarithmic.
    for (const SBJHPlot& plot : m_type.plots)
        if (plot.plotType == plotted) {
            linear = plot.linearX != 0;
            break;
        }
    CRSGraphAxisData* widthAxis =
        graph.AddAxis(0, 1, m_type.GetColumnTitle(CBJHBaseReportType::kColAverage));
    widthAxis->m_options[0] = linear ? 1 : 0;
    if (linear) {
        widthAxis->m_options[1] = 0;
        widthAxis->m_storedMin = 0;
    }
    graph.AddAxis(2, 2,
                  m_type.GetColumnTitle(cumulative ? CBJHBaseReportType::kColCumVolume
                                                   : CBJHBaseReportType::kColDvDlog));
    CDataSetColumn* x = model.NewColumn();
    CDataSetColumn* y = model.NewColumn();
    // The 1 and 2 refer to the axes added above under those numbers. The columns get their values
    // in FillGraph, which looks this curve up as number 0.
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
        // Points are drawn in pairs, so the longer column is cut: 40 widths and 38 values leave 38
        // points.
        xs.resize(std::min(xs.size(), ys.size()));
        ys.resize(xs.size());
    } else {
        // The widths may have been read before the second column failed, so both are emptied.
        xs.clear();
        ys.clear();
    }
    c->GetColumn(0)->SetNumbers(xs);
    c->GetColumn(1)->SetNumbers(ys);
}

void RegisterBJHInteractiveEditors() {
    for (uint16_t code :
         {kCodeBjhAdsorption, kCodeBjhDesorption, kCodeDhAdsorption, kCodeDhDesorption})
        psd::SetInteractiveEditorFactory(
            code, [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets, int index) {
                auto* bjh = dynamic_cast<CBJHBaseReportType*>(&type);
                // Refuses a report of another class, for which the cast gives null, and an index
                // other than 0, before the data sets are moved into a window.
                if (!bjh || index != 0) return false;
                return CInteractiveReport::ShowEditorWindow(
                    new CBJHInteractiveEditor(parent, *bjh, std::move(sets)), *bjh);
            });
}
