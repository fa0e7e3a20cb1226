/*
 * Shows a live plot on which the user picks the range of a straight-line fit, for two report types
 * that share one base. A derived constructor adds its options form and then calls Open, which
 * builds the pages and fills them. BuildGraph lays out two curves for each data set, and FillGraph
 * later asks Points for the values and splits them between those curves. A range picked on the
 * plot goes through ApplyRange to StoreRange, which puts it in the report type before the report
 * calculates again. The report type is the shared state: the form, the plot and the results all
 * work on the same object.
 */
#include "desktop/editors/surface_area/fit_range_editor.h"

#include <algorithm>

#include "desktop/editors/surface_area/alpha_s_editor.h"
#include "desktop/editors/surface_area/t_plot_editor.h"

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"

CFitRangeEditor::CFitRangeEditor(QWidget* parent, CReportType& type,
                                 std::shared_ptr<GADList> dataSets)
    : CInteractiveReport(parent, type, type, std::move(dataSets)), m_type(type) {}

// The form is dropped here, while the members of this class still exist; the base destructor runs
// only after they are gone.
CFitRangeEditor::~CFitRangeEditor() {
    DropOptionsForm();
}

// The titles and points come from methods that are pure virtual in this class, so the base
// constructor cannot do this work; the derived constructor calls it once its own report reference
// is set. The range is given in the units of the plot's x axis. The pages are refilled last, when
// the results page and both graphs are in place.
void CFitRangeEditor::Open(const CStr& resultsTitle, double low, double high) {
    CreateResultsPage(kResults, 0.5, resultsTitle);
    AddRangeGraph(kPlot, true);
    SetPickRange(kPlot, low, high);
    RebuildGraph(kIsotherm, true);
    RefillPages();
    resize(1000, 600);
}

// Picks on another graph are ignored here. The ends may arrive in either order: 0.9 and 0.4 are
// stored as 0.4 to 0.9. The range has to be stored before the recalculation, which would otherwise
// still use the old one.
void CFitRangeEditor::ApplyRange(int index, double low, double high) {
    if (index != kPlot) return;
    StoreRange(std::min(low, high), std::max(low, high));
    Recalculate();
    SetModified();
}

CStr CFitRangeEditor::CurveTitle(size_t) const {
    return m_type.GetTitle();
}

// Adds the curves in a fixed order that FillGraph relies on: data set n gets curve 2n for its
// fitted points and curve 2n + 1 for the others. The 1 and 2 passed with the columns are the same
// numbers the two axes were added with.
void CFitRangeEditor::BuildGraph(int, CReportModel& model, CReportGraphData& graph) {
    graph.SetTitle(PlotTitle());
    graph.AddAxis(0, 1, XTitle());
    graph.AddAxis(2, 2, YTitle());
    for (size_t set = 0; set < CurveSetCount(); ++set) {
        const int32_t color = CReportType::GetCurveColor(static_cast<int>(set));
        for (int k = 0; k < 2; ++k) {
            CDataSetColumn* x = model.NewColumn();
            CDataSetColumn* y = model.NewColumn();
            CRSGraphCurveData* c = graph.AddCurve(
                k == 0 ? CurveTitle(set) : CStr::CStrFromResource(kMsgLinkedCurveTitle), x, 1, y,
                2);
            if (!c) continue;
            c->SetGraphType(2);
            // Both curves of a set share one hue, the paler one marking the points left out of the
            // fit.
            c->SetColor(k == 0 ? color : CReportType::LightColor(color, 0.4));
            c->SetMarker(1);
            c->Show();
        }
    }
}

void CFitRangeEditor::FillGraph(int, CReportGraphData& graph) {
    // The last data set first: the sample's own calculation is the one left for the results.
    for (size_t set = CurveSetCount(); set-- > 0;) {
        // The counter is tested before it is lowered, so three sets are taken as 2, 1, 0 and the
        // unsigned value never serves as an index after passing zero.
        const SPoints p = Points(set);
        // The flag of each point decides which pair of lists it joins. The loop ends with the
        // shortest of the three vectors, so a point without its y or its flag is left out.
        std::vector<double> fx, fy, ox, oy;
        for (size_t i = 0; i < p.x.size() && i < p.y.size() && i < p.fitted.size(); ++i) {
            (p.fitted[i] ? fx : ox).push_back(p.x[i]);
            (p.fitted[i] ? fy : oy).push_back(p.y[i]);
        }
        // These indexes must match the order in BuildGraph: set 0 uses curves 0 and 1, set 1 uses
        // curves 2 and 3.
        CRSGraphCurveData* fitted = graph.GetCurve(2 * set);
        CRSGraphCurveData* other = graph.GetCurve(2 * set + 1);
        if (fitted && fitted->GetColumn(0) && fitted->GetColumn(1)) {
            fitted->GetColumn(0)->SetNumbers(fx);
            fitted->GetColumn(1)->SetNumbers(fy);
            if (p.line) fitted->SetFitLine(p.slope, p.intercept);
        }
        if (other && other->GetColumn(0) && other->GetColumn(1)) {
            other->GetColumn(0)->SetNumbers(ox);
            other->GetColumn(1)->SetNumbers(oy);
        }
    }
}

// ---- alpha-S

CAlphaSInteractiveEditor::CAlphaSInteractiveEditor(QWidget* parent, CAlphaSReportType& type,
                                                   std::shared_ptr<GADList> dataSets)
    : CFitRangeEditor(parent, type, std::move(dataSets)), m_alphaS(type) {
    // The form has to exist before Open builds and fills the pages.
    AddOptionsForm<CAlphaSEditor>(static_cast<unsigned>(CAlphaSReportType::kEditorTemplate),
                                  nullptr, type);
    Open(sa::Text(kTxtAlphaSResults), type.fitLow, type.fitHigh);
}

CStr CAlphaSInteractiveEditor::PlotTitle() const {
    return sa::Text(kTxtAlphaSPlot);
}
CStr CAlphaSInteractiveEditor::XTitle() const {
    return sa::Text(kTxtAlphaSAxis);
}
CStr CAlphaSInteractiveEditor::YTitle() const {
    return sa::Label(kTxtAlphaSQuantityAxis, DVolumeAds::Formatter().GetUnitsText());
}

// The count is held at 1 or more before the cast, so the sample's pair of curves exists even with
// no data sets, and a negative count could not turn into a huge unsigned one.
size_t CAlphaSInteractiveEditor::CurveSetCount() const {
    // The sample and, when the plot overlays them, every other data set.
    return DataSets() ? static_cast<size_t>(std::max(m_alphaS.GetDataSetCount(*DataSets()), 1)) : 1;
}

// A set without data falls back to the report's own title.
CStr CAlphaSInteractiveEditor::CurveTitle(size_t set) const {
    const GAD* d = DataSets() ? DataSets()->GetAt(set) : nullptr;
    return d ? d->FormatTitle() : CFitRangeEditor::CurveTitle(set);
}

// Although const, this calculates into the report type that the editor refers to, so each call
// replaces the results of the previous one. Without a data set it reads whatever results the type
// already holds.
CFitRangeEditor::SPoints CAlphaSInteractiveEditor::Points(size_t set) const {
    SPoints p;
    const GAD* d = DataSets() ? DataSets()->GetAt(set) : nullptr;
    // Each data set is compared with its own sample's reference and fit range.
    if (d) m_alphaS.Calculate(*d);
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    for (size_t i = 0; i < m_alphaS.alphaSPoints.size() && i < m_alphaS.inReference.size(); ++i) {
        if (!m_alphaS.inReference[i]) continue;
        p.x.push_back(m_alphaS.alphaSPoints[i].m_x);
        p.y.push_back(qf.ToDisplayUnits(m_alphaS.alphaSPoints[i].m_y));
        p.fitted.push_back(m_alphaS.inFit[i] != 0);
    }
    p.line = m_alphaS.HasUsableLine();
    // Alpha-s is plotted as stored, so only the quantity's unit enters the slope.
    p.slope = qf.ToDisplayUnits(m_alphaS.fit.m_slope);
    p.intercept = qf.ToDisplayUnits(m_alphaS.fit.m_intercept);
    return p;
}

void CAlphaSInteractiveEditor::StoreRange(double low, double high) {
    // Ends picked beyond what an alpha-s keeps are held at its limits.
    const TFormatter<double>& af = DAlphaS::Formatter();
    m_alphaS.SetAlphaSRange(PickedWithinLimits(af, low), PickedWithinLimits(af, high));
}

void CAlphaSInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    if (DataSets()) m_alphaS.AddResultRows(builder, *DataSets());
}

// ---- t-plot

CTPlotInteractiveEditor::CTPlotInteractiveEditor(QWidget* parent, CTPlotReportType& type,
                                                 std::shared_ptr<GADList> dataSets)
    : CFitRangeEditor(parent, type, std::move(dataSets)), m_tplot(type) {
    AddOptionsForm<TPlotEditor>(static_cast<unsigned>(CTPlotReportType::kEditorTemplate), nullptr,
                                type);
    // The report type keeps the thickness in its stored unit while the picker works in display
    // units, so both ends are converted before they are handed over.
    const TFormatter<double>& tf = DThickness::Formatter();
    Open(sa::Text(kTxtTPlotResults), tf.ToDisplayUnits(type.thicknessLow),
         tf.ToDisplayUnits(type.thicknessHigh));
}

void CTPlotInteractiveEditor::OnUnitsChanged() {
    const TFormatter<double>& tf = DThickness::Formatter();
    SetPickRange(kPlot, tf.ToDisplayUnits(m_tplot.thicknessLow),
                 tf.ToDisplayUnits(m_tplot.thicknessHigh));
    CFitRangeEditor::OnUnitsChanged();
}

CStr CTPlotInteractiveEditor::PlotTitle() const {
    return sa::Text(kTxtTPlotGraph);
}
CStr CTPlotInteractiveEditor::XTitle() const {
    return sa::Label(kTxtTPlotAxisThickness, DThickness::Formatter().GetUnitsText());
}
CStr CTPlotInteractiveEditor::YTitle() const {
    return sa::Label(kTxtTPlotAxisQuantity, DVolumeAds::Formatter().GetUnitsText());
}

// The set number is not used because this editor keeps the base's count of one curve set. Unlike
// the alpha-S version, it calculates nothing and reads the report's existing result 0.
CFitRangeEditor::SPoints CTPlotInteractiveEditor::Points(size_t) const {
    SPoints p;
    const TFormatter<double>& tf = DThickness::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    const qvx::CTPlotCalc& r = m_tplot.GetCalcResult(0);
    for (size_t k = 0; k < r.m_thickness.size() && k < r.m_y.size(); ++k) {
        const double t = r.m_thickness[k];
        // Written as a negated test so that a NaN thickness is dropped together with zero and
        // negative ones.
        if (!(t > 0)) continue;
        p.x.push_back(tf.ToDisplayUnits(t));
        p.y.push_back(qf.ToDisplayUnits(r.m_y[k]));
        // The comparison uses stored units on both sides, so a change of display unit cannot move
        // a point in or out of the fit. Both ends are inclusive.
        p.fitted.push_back(t >= r.m_low && t <= r.m_high);
    }
    p.line = m_tplot.HasUsableLine(0) && (r.m_status == qvx::CTPlotCalc::eComputed ||
                                          r.m_status == qvx::CTPlotCalc::eNoReferenceArea);
    // A slope is quantity per thickness, so it takes the quantity's factor divided by the
    // thickness's. If a stored quantity of 1 shows as 2 and a stored thickness of 1 shows as 10, a
    // slope of 5 becomes 5 * 2 / 10 = 1.
    p.slope = r.m_slope * qf.ToDisplayUnits(1.0) / tf.ToDisplayUnits(1.0);
    p.intercept = qf.ToDisplayUnits(r.m_intercept);
    return p;
}

void CTPlotInteractiveEditor::StoreRange(double low, double high) {
    // Ends picked beyond what the thickness keeps are held at its limits.
    const TFormatter<double>& tf = DThickness::Formatter();
    m_tplot.SetThicknessRange(PickedWithinLimits(tf, low), PickedWithinLimits(tf, high));
}

void CTPlotInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    if (DataSets()) m_tplot.AddResultRows(builder, *DataSets());
}
