/*
 * Turns the adsorption points of a data set into alpha-s values by means of a reference table,
 * fits a line of quantity against alpha-s and lays out the result rows, the point table and the
 * graph. Calculate leaves its results in members which the output methods read, so the data set
 * wanted must be the one calculated last; the graph of overlays runs it once per data set and ends
 * with the first again. The options travel through WriteData and ReadData as a versioned record,
 * and ReadData replaces unusable limits, areas and tables before a calculation uses them.
 */
#include "desktop/reporttypes/surface_area/alpha_s_report.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/calc/akima.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/bet_report.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

// The constructors run SetDefaults, so these two constants, not the initialisers in the class,
// decide the fit range of a new report type. ReadData falls back to them as well.
constexpr double kDefaultFitLow = 0.2;
constexpr double kDefaultFitHigh = 0.4;

// Converts from the stored unit of quantity adsorbed to the unit on display. The slope and the
// intercept of the line go through it too: alpha-s has no unit, so both carry the unit of the
// quantity.
double Quantity(double v) {
    return DVolumeAds::Formatter().ToDisplayUnits(v);
}

// The alpha-s of a relative pressure on the reference table: a monotone cubic through the table,
// kept within the alpha-s of the two table points around the pressure.
class CReferenceCurve {
public:
    // The table must be in ascending order of relative pressure, because At searches it by
    // bisection. Nothing is sorted here.
    explicit CReferenceCurve(const std::vector<CMMPoint>& table) : m_table(table) {
        std::vector<qvx::CAxisPoint> points;
        points.reserve(table.size());
        for (const CMMPoint& p : table) points.push_back({p.m_x, p.m_y});
        m_spline.Fit(points, points.size(), 0, 0, false, false);
    }
    // Evaluates the cubic and then holds the value between the ordinates of the neighbouring table
    // points. With the points (0.10, 0.60) and (0.20, 0.80), a spline value of 0.83 at 0.15
    // becomes 0.80. The 0 that stands in for a spline without a valid fit is raised to 0.60 in the
    // same way.
    double At(double p) {
        double a = m_spline.IsValid() ? m_spline.Evaluate(p) : 0;
        const auto above = std::lower_bound(m_table.begin(), m_table.end(), p,
                                            [](const CMMPoint& r, double x) { return r.m_x < x; });
        // A table point before and one at or after the pressure are both needed for the limits.
        // The ordinates may fall as well as rise, hence the min and max around them: std::clamp
        // requires its lower limit not to exceed its upper one.
        if (above != m_table.end() && above != m_table.begin()) {
            const double y0 = std::prev(above)->m_y, y1 = above->m_y;
            a = std::clamp(a, std::min(y0, y1), std::max(y0, y1));
        } else if (above != m_table.end() && above->m_x == p) {
            // Reached when the pressure equals that of the first table point, which has no
            // predecessor to clamp against.
            a = above->m_y;
        }
        return a;
    }

private:
    // Held by reference, not copied: the table must outlive the curve and must not change while it
    // is in use. Calculate builds the curve as a local over the report type's own table.
    const std::vector<CMMPoint>& m_table;
    qvx::CAkima m_spline;
};

}  // namespace

CAlphaSReportType::CAlphaSReportType() : TReportType(kTxtAlphaSName, kTxtAlphaSName) {
    SetDefaults();
}

CAlphaSReportType::CAlphaSReportType(CCoordSubset* parent)
    : TReportType(parent, kTxtAlphaSName, kTxtAlphaSName) {
    SetDefaults();
}

// The reference table gets one placeholder point. That keeps front() and back() valid in
// Calculate, while a size below two still marks the table as not entered.
void CAlphaSReportType::SetDefaults() {
    reference.assign(1, CMMPoint(1e-9, 1e-4));
    fitLow = kDefaultFitLow;
    fitHigh = kDefaultFitHigh;
    pressureRange.Set(0, 1.0, 1);
    tableSelected = 1;
    graphSelected = 1;
    plot.SetDefaults();
    referenceFile = CStr();
    // Zero means that no base area was given; AddResultRows then leaves the surface-area row out.
    baseSurfaceArea = 0;
}

// Has to agree with what WriteData puts out. Of the 31 fixed bytes, 28 are the three doubles and
// two 16-bit switches written there directly (3 * 8 + 2 * 2). The pressure range is written to a
// scratch stream just to learn its length.
uint32_t CAlphaSReportType::GetDataSize() const {
    COutStream range;
    pressureRange.Write(range);
    return 31 + static_cast<uint32_t>(range.Bytes().size() + plot.GetDataSize()) +
           18 * static_cast<uint32_t>(reference.size()) + referenceFile.GetStreamSize();
}

// The order of the fields is the record layout, and ReadData takes them in the same order. A field
// added here needs a higher kVersion, a version test in ReadData and its bytes in GetDataSize. On
// a return of 0 the stream already holds the fields before the plot.
uint16_t CAlphaSReportType::WriteData(COutStream& out) const {
    sa::WritePoints(out, reference);
    out.PutF64(fitLow);
    out.PutF64(fitHigh);
    pressureRange.Write(out);
    out.PutU16(tableSelected);
    out.PutU16(graphSelected);
    if (!sa::WritePlot(out, plot)) return 0;
    referenceFile.Write(out);
    out.PutF64(baseSurfaceArea);
    return 1;
}

// Works in two stages: the fields are read as the version lays them out, then the values are
// checked and replaced where needed. Most fields go straight into the members, so after a return
// of 0 the object may hold a mixture of old and new options.
uint16_t CAlphaSReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    if (v == 0 || v > kVersion) return 0;
    if (v < 5 && !SkipOldReportHeader(in)) return 0;
    sa::ReadPoints(in, reference);
    fitLow = in.GetF64();
    fitHigh = in.GetF64();
    CPressureRange range;
    if (!sa::ReadPressureRange(in, v >= 3, range)) return 0;
    pressureRange.Set(range.GetLow(), range.GetHigh(), range.GetFlag());
    tableSelected = in.GetU16() != 0 ? 1 : 0;
    graphSelected = in.GetU16() != 0 ? 1 : 0;
    if (!sa::ReadPlot(in, plot)) return 0;
    referenceFile.Read(in);
    // Version 1 records carry no base area; 0 makes the report leave out the area row.
    baseSurfaceArea = v >= 2 ? in.GetF64() : 0;
    // The single reads above are not tested one by one, so this has to come before the values are
    // judged.
    if (!in.Ok()) return 0;

    // Records of the oldest layouts kept 0 to 1000 as the range of a table never entered.
    const TFormatter<double>& af = DAlphaS::Formatter();
    // Both limits are compared as edit text, so a stored value that differs from 0 or 1000 by less
    // than the shown digits still counts as equal. A record with a table of two points or more
    // keeps such a range.
    if (v <= 3 && reference.size() < 2 && af.FormatEditText(fitLow) == af.FormatEditText(0.0) &&
        af.FormatEditText(fitHigh) == af.FormatEditText(1000.0)) {
        fitLow = kDefaultFitLow;
        fitHigh = kDefaultFitHigh;
    }
    // A damaged record: values outside their ranges read as the defaults, never as options.
    if (!sa::FormatterHolds(af, fitLow) || !sa::FormatterHolds(af, fitHigh)) {
        // Both limits are replaced even when only one is bad. A default next to a stored limit
        // could make a reversed range, such as a stored low of 0.9 with the default high of 0.4.
        fitLow = kDefaultFitLow;
        fitHigh = kDefaultFitHigh;
    }
    if (!sa::FormatterHolds(DSurfaceArea0::Formatter(), baseSurfaceArea)) baseSurfaceArea = 0;
    const double low = pressureRange.GetLow(), high = pressureRange.GetHigh();
    // One bad part drops the whole range, and so does a flag other than 1. Equal limits are
    // accepted.
    if (!std::isfinite(low) || !std::isfinite(high) || low < 0 || high > 1.0 || low > high ||
        pressureRange.GetFlag() != 1)
        pressureRange.Set(0, 1.0, 1);
    const bool tableOk = std::all_of(reference.begin(), reference.end(), [](const CMMPoint& p) {
        return std::isfinite(p.m_x) && std::isfinite(p.m_y) && p.m_x >= 0 && p.m_x <= 1.0;
    });
    // A single bad point discards the entire table, since a gap would bend the curve unnoticed.
    // The test for an empty table is separate because all_of is true for one. With the placeholder
    // in place, Calculate reports the missing reference.
    if (!tableOk || reference.empty()) reference.assign(1, CMMPoint(1e-9, 1e-4));
    return 1;
}

// Takes the limits in either order: 1.2 and 0.4 are stored as 0.4 to 1.2. If one of them is
// outside the alpha-s formatter's range, neither is changed. The results stay those of the old
// range until Calculate runs again.
void CAlphaSReportType::SetAlphaSRange(double low, double high) {
    const TFormatter<double>& af = DAlphaS::Formatter();
    if (!sa::FormatterHolds(af, low) || !sa::FormatterHolds(af, high)) return;
    fitLow = std::min(low, high);
    fitHigh = std::max(low, high);
}

// ---- calculation

void CAlphaSReportType::Calculate(const GAD& d) {
    samplePoints.clear();
    alphaSPoints.clear();
    inReference.clear();
    inFit.clear();
    densityFactor = d.m_densityConversionFactor;
    CXYPoints points;
    d.GetReportPoints(points, GAD::kRelative, kCode);
    // All points are kept, also those outside the reference table: CalcSurfaceArea looks for the
    // quantity at 0.4 in this list.
    for (const SXYPoint& p : points) samplePoints.emplace_back(p.x, p.y);
    // An overlay is compared with its own sample's reference table and fit range.
    const auto* own = dynamic_cast<const CAlphaSReportType*>(d.FindReportType(kCode));
    // A data set without an alpha-S report type of its own is calculated with the options of this
    // one.
    if (!own) own = this;
    // front() and back() below are undefined on an empty vector.
    if (own->reference.empty()) return;
    // A new report type's table is a single placeholder point: the page says what is missing,
    // not only that too few points were fitted.
    if (own->reference.size() < 2) AddErrorRes(kTxtAlphaSNoReference);
    const double low = own->fitLow, high = own->fitHigh;
    const double lowest = own->reference.front().m_x, highest = own->reference.back().m_x;
    CReferenceCurve curve(own->reference);
    std::vector<double> fx, fy;
    // Each sample point adds one entry to alphaSPoints, inReference and inFit, so one index serves
    // all of them and samplePoints. With a fit range of 0.2 to 0.4, a point whose alpha-s is 0.35
    // is fitted; one at 0.55 keeps its alpha-s but has inFit 0.
    for (const CMMPoint& s : samplePoints) {
        const double p = s.m_x, q = s.m_y;
        // Both ends of the table belong to the range. Beyond them the cubic would extrapolate, so
        // no alpha-s is made there.
        if (lowest <= p && p <= highest) {
            const double a = curve.At(p);
            alphaSPoints.emplace_back(a, q);
            inReference.push_back(1);
            const bool fitted = low <= a && a <= high;
            inFit.push_back(fitted ? 1 : 0);
            if (fitted) {
                fx.push_back(a);
                fy.push_back(q);
            }
        } else {
            // Fills the place so that the indices stay aligned. Readers go by inReference and not
            // by the value -1.
            alphaSPoints.emplace_back(-1, -1);
            inReference.push_back(0);
            inFit.push_back(0);
        }
    }
    // A line needs two points. The fit is replaced by a fresh one, or the line of the data set
    // calculated before would be reported for this one.
    if (fx.size() < 2) {
        AddErrorRes(kTxtAlphaSTooFewPoints);
        fit = qvx::CLinearFit();
        return;
    }
    fit.FitPoints(fx, fy);
    if (fit.m_valid && !HasUsableLine()) AddErrorRes(kTxtAlphaSNoLine);
}

// Decides for the plot step, the result rows, the area and the drawn line alike. A slope of
// exactly 0 counts as usable and leads to an area of 0.
bool CAlphaSReportType::HasUsableLine() const {
    // A falling or infinite line gives no area. A negative intercept is no reason to drop the
    // line: only the micropore volume is made from it (a non-porous sample's intercept lies
    // about zero, on either side).
    return fit.m_valid && std::isfinite(fit.m_slope) && std::isfinite(fit.m_intercept) &&
           fit.m_slope >= 0;
}

bool CAlphaSReportType::HasMicroporeVolume() const {
    return HasUsableLine() && fit.m_intercept >= 0;
}

// The lambda leaves the results of whichever data set it handled last in the members, which is why
// GenerateReport calculates the first one again.
bool CAlphaSReportType::DoPlotReport(GADList& list, int count) {
    return sa::RunPlotStep(*this, m_notes, list, count, failed, dataSetFailed,
                           [this](const GAD& d) {
                               Calculate(d);
                               return samplePoints.size() > 1 && HasUsableLine();
                           });
}

// Finds the quantity at 0.4 by a straight line between the points on either side, then scales the
// base area by slope over that quantity. From (0.35, 10) and (0.45, 12) the quantity is 11; a base
// area of 200 and a slope of 12.1 then give 200 * 12.1 / 11 = 220. The points are expected in
// rising order of pressure, as the search stops at the first one to reach 0.4.
bool CAlphaSReportType::CalcSurfaceArea(double& area) const {
    // The slope is fitted in the stored unit of quantity adsorbed, so the quantity at 0.4 is
    // taken in the same unit: the area is then the same in every display unit. (A relative
    // pressure has no unit to convert.)
    if (samplePoints.empty() || !HasUsableLine()) return false;
    double previousP = 0, previousQ = 0, q04 = 0;
    bool reached = false;
    for (size_t i = 0; i < samplePoints.size(); ++i) {
        const double p = samplePoints[i].m_x;
        const double q = samplePoints[i].m_y;
        if (p >= 0.4) {
            // An exact hit needs no neighbour, so a set of points that begins at 0.4 still gives
            // an area.
            if (p == 0.4) {
                q04 = q;
            } else {
                if (i == 0) return false;  // the first point already lies above 0.4
                q04 = previousQ + (q - previousQ) * (0.4 - previousP) / (p - previousP);
            }
            reached = true;
            break;
        }
        previousP = p;
        previousQ = q;
    }
    if (!reached) return false;
    // A quantity of 0 would divide by zero; the area is then 0 and still counts as found.
    area = q04 == 0 ? 0 : baseSurfaceArea * fit.m_slope / q04;
    const TFormatter<double>& af = DSurfaceArea::Formatter();
    const double shown = af.RoundedDisplayValue(area);
    // The comparison uses rounded display values, so an area beyond a limit by less than the shown
    // digits is drawn back to that limit. One that is visibly outside stays as calculated.
    if (shown >= af.RoundedDisplayValue(af.GetMinimum()) &&
        shown <= af.RoundedDisplayValue(af.GetMaximum()))
        area = std::clamp(area, af.GetMinimum(), af.GetMaximum());
    return true;
}

// ---- outputs

int CAlphaSReportType::GetSelectedOutputCount() const {
    return sa::OutputCount(failed, tableSelected, graphSelected);
}

// What an index stands for depends on failed and on both output switches, so it holds only until
// one of them changes.
int CAlphaSReportType::GetOutputKind(int output) const {
    return sa::OutputKind(output, failed, tableSelected, graphSelected);
}

CStr CAlphaSReportType::GetDefaultTitle(int output) const {
    return sa::OutputTitle(kTxtAlphaSAxis, GetOutputKind(output));
}

CReportDataItemBase* CAlphaSReportType::GenerateReport(int output, CReportModel& model,
                                                       CReportTypeData& section, GADList& dataSets,
                                                       CReportDataItemBase* after) {
    // After a failed plot step the error page takes index 0 and moves the other outputs up by one.
    if (failed && output == 0) return DoError(section, model, after);
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return after;
    }
    // The members may still belong to an overlay from the plot step; the pages show the first data
    // set.
    Calculate(*dataSets.GetAt(0));
    if (GetOutputKind(output) == kTables) return AddTables(section, model, dataSets, after);
    return AddGraph(section, model, dataSets, after);
}

// Runs the calculation itself, so a caller needs no earlier Calculate and finds the members set to
// the first data set afterwards.
void CAlphaSReportType::AddResultRows(COptionTableBuilder& t, GADList& dataSets) {
    const GAD* first = dataSets.GetAt(0);
    if (first) Calculate(*first);
    const qvx::CLinearFit& f = fit;
    // Tested ahead of HasUsableLine, so that a fit with nothing in it gets the plain text for no
    // results and not the one for a falling line.
    if (f.m_slope == 0 && f.m_slopeError == 0 && f.m_intercept == 0 && f.m_interceptError == 0 &&
        f.m_correlation == 0) {
        t.AddRowResRes(kTxtNoResults, kTxtNoResultsValue);
        return;
    }
    // A falling line: name the cause instead of an area made from it.
    if (!HasUsableLine()) {
        t.AddRowResRes(kTxtNoResults, kTxtAlphaSNoLine);
        return;
    }
    const CStr quantityUnit = DVolumeAds::Formatter().GetUnitsText();
    t.AddValueErrorRow(Text(kTxtAlphaSSlope), DVolumeAds(f.m_slope), DVolumeAds(f.m_slopeError),
                       quantityUnit);
    t.AddValueErrorRow(Text(kTxtAlphaSIntercept), DVolumeAds(f.m_intercept),
                       DVolumeAds(f.m_interceptError), quantityUnit);
    t.AddValueRowRes(kTxtAlphaSCorrelation, 6, f.m_correlation);
    if (baseSurfaceArea > 0) {
        double area = 0;
        if (CalcSurfaceArea(area))
            t.AddFormattedRow(Text(kTxtAlphaSArea), DSurfaceArea(area),
                              DSurfaceArea::Formatter().GetUnitsText());
        else
            t.AddRowResRes(kTxtAlphaSArea, kTxtAlphaSNoArea);
    }
    // The volume is the intercept times the density factor: an intercept of 5 with a factor of
    // 0.0015 gives 0.0075. The usable line is already established above, so the other branch can
    // only mean a negative intercept.
    if (HasMicroporeVolume())
        t.AddFormattedRow(Text(kTxtAlphaSMicroporeVolume),
                          DPoreVolume(f.m_intercept * densityFactor),
                          DPoreVolume::Formatter().GetUnitsText());
    else
        t.AddRowResRes(kTxtAlphaSMicroporeVolume, kTxtAlphaSNegativeIntercept);
    t.AddValueRowRes(kTxtAlphaSDensityFactor, 7, densityFactor);
}

CReportDataItemBase* CAlphaSReportType::AddTables(CReportTypeData& section, CReportModel& model,
                                                  GADList& dataSets, CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder results = COptionTableBuilder::ConstructAfter(
        &section, last, Text(kTxtAlphaSResults), kLeft, kRight, model);
    // Besides filling the rows this calculates the first data set, whose point vectors the second
    // table reads below.
    AddResultRows(results, dataSets);
    results.FitHeight();
    last = results.GetTable();

    CTabularTableBuilder points = CTabularTableBuilder::ConstructAfter(
        &section, last, 4, referenceFile, kLeft, kRight, model);
    const TFormatter<double>& pf = DPressureRel::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    const TFormatter<double>& af = DAlphaS::Formatter();
    const CStr titles[] = {sa::Label(kTxtAlphaSColumnPressure, pf.GetUnitsText()),
                           sa::Label(kTxtAlphaSColumnQuantity, qf.GetUnitsText()),
                           Text(kTxtAlphaSColumnAlphaS), Text(kTxtAlphaSColumnFitted)};
    const TFormatter<double>* formats[] = {&pf, &qf, &af};
    for (uint16_t c = 0; c < 4; ++c) {
        STableColumnInfo* info = points.AddColumn(c, titles[c]);
        // The fourth column holds text and has no entry in formats, so the test also keeps the
        // index inside the array.
        if (info && c < 3) ApplyColumnFormat(*info, formats[c]->GetEditFormat());
    }
    for (size_t i = 0; i < samplePoints.size(); ++i) {
        points.AddNumber(0, pf.ToDisplayUnits(samplePoints[i].m_x));
        points.AddNumber(1, qf.ToDisplayUnits(samplePoints[i].m_y));
        // A point outside the reference table has no alpha-s; its placeholder of -1 must not
        // appear as a number.
        points.AddNumber(2, inReference[i] ? af.ToDisplayUnits(alphaSPoints[i].m_x)
                                           : std::numeric_limits<double>::quiet_NaN());
        points.AddText(3, inFit[i] ? CStr(u"*") : CStr());
    }
    points.FitHeight();
    return points.GetTable();
}

// Draws from the members, so the caller has to calculate the data set first. The fitted points
// make the main curve; the others in the reference range are linked to it in a lighter colour, or
// stand as a curve of their own if there is no fitted one.
CRSGraphCurveData* CAlphaSReportType::AddCurves(CReportModel& model, CReportGraphData& graph,
                                                int index, int32_t xAxis, int32_t yAxis,
                                                const CStr& title) {
    const CStr xTitle = Text(kTxtAlphaSAxis);
    const CStr yTitle = sa::Label(kTxtAlphaSQuantityAxis, DVolumeAds::Formatter().GetUnitsText());
    auto column = [&model](const CStr& name, const std::vector<double>& values) {
        CDataSetColumn* c = model.NewColumn();
        c->SetTitle(name);
        c->SetNumbers(values);
        return c;
    };
    std::vector<double> ux, uy, fx, fy;
    for (size_t i = 0; i < alphaSPoints.size(); ++i) {
        if (!inReference[i]) continue;  // outside the reference range: no alpha-s
        const double a = alphaSPoints[i].m_x, q = Quantity(alphaSPoints[i].m_y);
        (inFit[i] ? fx : ux).push_back(a);
        (inFit[i] ? fy : uy).push_back(q);
    }
    const int32_t color = GetCurveColor(index);
    const int32_t light = LightColor(color, 0.4);
    CRSGraphCurveData* fitted = nullptr;
    if (fit.m_valid && alphaSPoints.size() > 1 && !fx.empty()) {
        fitted = graph.AddCurve(title, column(xTitle, fx), xAxis, column(yTitle, fy), yAxis);
        fitted->SetGraphType(2);
        fitted->SetColor(color);
        fitted->SetLineStyle(0);
        fitted->SetMarker(1);
        fitted->Show();
        // The largest double is finite and would pass HasUsableLine, so it is ruled out here.
        // Slope and intercept are converted like the points; otherwise the line would miss them in
        // any unit but the stored one.
        const double largest = std::numeric_limits<double>::max();
        if (HasUsableLine() && fit.m_slope != largest && fit.m_slope != -largest)
            if (CRSGraphOverlayData* line =
                    fitted->SetFitLine(Quantity(fit.m_slope), Quantity(fit.m_intercept)))
                line->m_color = light;
    }
    if (!ux.empty()) {
        if (fitted) {
            auto linked = std::make_unique<CRSGraphCurveData>();
            linked->SetDataColumn(0, column(xTitle, ux), xAxis);
            linked->SetDataColumn(1, column(yTitle, uy), yAxis);
            fitted->LinkCurve(std::move(linked));
            // Ownership has moved to the fitted curve, so the linked one is reached through it
            // from here on.
            if (CRSGraphCurveData* other = fitted->GetLinked()) {
                other->SetGraphType(2);
                other->SetTitle(Text(kMsgLinkedCurveTitle));
                other->SetColor(light);
                other->SetLineStyle(0);
                other->Show();
            }
        } else {
            CRSGraphCurveData* alone =
                graph.AddCurve(Text(kMsgLinkedCurveTitle) + CStr(u" ") + title, column(xTitle, ux),
                               xAxis, column(yTitle, uy), yAxis);
            alone->SetTitle(title);
            alone->SetGraphType(2);
            alone->SetColor(light);
            alone->SetLineStyle(0);
            alone->Show();
        }
    }
    // Null also when unfitted points were drawn on their own.
    return fitted;
}

CReportGraphData* CAlphaSReportType::AddGraph(CReportTypeData& section, CReportModel& model,
                                              GADList& dataSets, CReportDataItemBase* after) {
    CReportGraphData* graph = section.AddGraph();
    graph->SetRect({kLeft, 0, kRight, 650}, true);
    sa::PlaceBelow(graph, after, 12);
    graph->SetTitle(Text(kTxtAlphaSPlot));
    CRSGraphAxisData* x = graph->AddAxis(0, 1, Text(kTxtAlphaSAxis));
    CRSGraphAxisData* y = graph->AddAxis(
        2, 2, sa::Label(kTxtAlphaSQuantityAxis, DVolumeAds::Formatter().GetUnitsText()));
    sa::SetAxisRange(*x, plot.m_xAuto != 0, plot.m_xMin, plot.m_xMax, true);
    // The y limits are stored in the unit of the stored quantities and need converting; the
    // alpha-s limits above do not.
    sa::SetAxisRange(*y, plot.m_yAuto != 0, Quantity(plot.m_yMin), Quantity(plot.m_yMax), false);
    graph->m_graphFlags = 2;
    const GAD* first = dataSets.GetAt(0);
    Calculate(*first);
    AddCurves(model, *graph, 0, 1, 2, first->FormatTitle());
    if (plot.m_fifth && dataSets.GetCount() > 1) {
        // The index k picks the colour and the failure flag, so a null entry is skipped without
        // renumbering the data sets after it. dataSetFailed has a fixed size, hence the bounds
        // test.
        for (size_t k = 1; k < dataSets.GetCount(); ++k) {
            const GAD* d = dataSets.GetAt(k);
            if (!d) continue;
            CStr title = d->FormatTitle();
            if (k < dataSetFailed.size() && dataSetFailed[k])
                title = Text(kTxtFailedOverlay) + title;
            Calculate(*d);
            AddCurves(model, *graph, static_cast<int>(k), 1, 2, title);
        }
        // The pages after this one read the analysed sample's results.
        Calculate(*first);
    }
    return graph;
}

// Lists the stored options only and needs no calculation. The limits of an axis appear just when
// its automatic range is off, and the axis rows only when the graph is selected.
CReportDataItemBase* CAlphaSReportType::AddOptionsSection(CReportTypeData& page,
                                                          CReportModel& model,
                                                          const CExportOptions&,
                                                          CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, last, GetTitle(), kLeft, kRight, model);
    t.AddRowRes(kTxtAlphaSOptReference, referenceFile);
    DAlphaS low, high;
    low.SetValue(fitLow);
    high.SetValue(fitHigh);
    t.AddRangeRow(Text(kTxtAlphaSOptFitRange), low, high);
    DSurfaceArea0 area;
    area.SetValue(baseSurfaceArea);
    t.AddFormattedRow(Text(kTxtAlphaSOptBaseArea), area, area.GetUnitsText());
    t.AddYesNoRowRes(kTxtAlphaSResults, tableSelected != 0);
    t.AddYesNoRowRes(kTxtAlphaSPlot, graphSelected != 0);
    if (graphSelected) {
        t.AddYesNoRowRes(kTxtOptGraphOverlays, plot.m_fifth != 0);
        t.AddYesNoRowRes(kTxtOptGraphAutoX, plot.m_xAuto != 0);
        if (!plot.m_xAuto) {
            DAlphaS xl, xh;
            xl.SetValue(plot.m_xMin);
            xh.SetValue(plot.m_xMax);
            t.AddRangeRow(Text(kTxtOptGraphRangeX), xl, xh);
        }
        t.AddYesNoRowRes(kTxtOptGraphAutoY, plot.m_yAuto != 0);
        if (!plot.m_yAuto) {
            DVolumeAds yl, yh;
            yl.SetValue(plot.m_yMin);
            yh.SetValue(plot.m_yMax);
            t.AddRangeRow(Text(kTxtOptGraphRangeY), yl, yh, yl.GetUnitsText());
        }
    }
    t.FitHeight();
    return t.GetTable();
}
