/*
 * Builds and refills the graph that shows quantity adsorbed against pressure beside an open report
 * editor. The building functions lay down axes and an ordered run of curves, two to a data set or
 * to a cycle, and the refilling functions find a curve by its place in that run, so both must walk
 * data sets, cycles and branches in the same order. FillIsothermCurve is the one place where
 * points are selected and converted to the user's units. The title of an axis doubles as a record
 * of what the axis shows: SetIsothermAxes compares it to decide whether scale and range have to be
 * set again.
 */
#include "desktop/reporttypes/isotherm/isotherm_graphs.h"

#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/isotherm/dft_records.h"

namespace isograph {

namespace {

// The styled curves take the second of a pair as their base index: in an interactive graph that
// gives the desorption curves the lighter colours.
constexpr unsigned kTxtGraphTitle = 5488;
constexpr unsigned kTxtRelativeAxis = 5500;
constexpr unsigned kTxtQuantityAxis = 5502;
constexpr unsigned kTxtAbsoluteAxis = 8121;
constexpr unsigned kTxtAdsorption = 5506;
constexpr unsigned kTxtDesorption = 5507;

// The title holds the unit text, so it changes with the user's unit as well as with the kind of
// pressure. SetIsothermAxes relies on this to notice a change of unit.
CStr RelativeTitle() {
    return dft::FormatText(kTxtRelativeAxis, {DPressureRel::Formatter().GetUnitsText()});
}
CStr AbsoluteTitle() {
    return dft::FormatText(kTxtAbsoluteAxis, {DPressureAbs::Formatter().GetUnitsText()});
}
CStr QuantityTitle() {
    return dft::FormatText(kTxtQuantityAxis, {DVolumeAds::Formatter().GetUnitsText()});
}

CStr CurveTitle(const GAD& set, bool adsorption) {
    return set.FormatTitle() + CStr(u" : ") +
           CStr::CStrFromResource(adsorption ? kTxtAdsorption : kTxtDesorption);
}

// Curves of several samples (overlays) are told apart by a legend under the plot that names
// each by its sample; a graph of one sample needs none.
void NameOverlaidCurves(CReportGraphData& graph, int dataSets) {
    constexpr uint8_t kLegendBelowPlot = 5;
    if (dataSets > 1) graph.SetLegendMode(kLegendBelowPlot);
}

// The options are written before ResetRange, so that the range is worked out again from the new
// settings.
void SetLinearFromZero(CRSGraphAxisData& axis) {
    axis.m_options[0] = 1;       // linear
    axis.m_furtherBytes[0] = 0;  // not reversed
    axis.m_options[1] = 0;       // minimum fixed ...
    axis.m_storedMin = 0;        // ... at 0
    axis.m_options[2] = 1;       // maximum automatic
    axis.ResetRange();
}

}  // namespace

CRSGraphAxisData* FindGraphAxis(CReportGraphData& graph, int32_t id) {
    for (size_t i = 0; i < graph.GetAxisCount(); ++i)
        if (CRSGraphAxisData* a = graph.GetAxis(i); a && a->m_id == id) return a;
    return nullptr;
}

void FillIsothermCurve(CRSGraphCurveData* curve, const GAD& set, uint16_t code, int xKind,
                       int cycle, bool adsorption) {
    if (!curve) return;
    CDataSetColumn* xs = curve->GetColumn(0);
    CDataSetColumn* ys = curve->GetColumn(1);
    if (!xs || !ys) return;
    // Both columns are emptied before any points are selected, so a later return leaves an empty
    // curve and not the points of an earlier fill.
    xs->SetNumbers(std::vector<double>{});
    ys->SetNumbers(std::vector<double>{});
    CXYPoints relative, absolute;
    // Cycle 0 takes the branch through the report's own point selection. A higher number takes the
    // rising part (0) or the falling part (1) of that cycle and ignores `code`.
    if (cycle <= 0) {
        const int branch = adsorption ? GAD::kAdsorption : GAD::kDesorption;
        set.SelectPoints(relative, GAD::kRelative, code, set.m_range, branch, false);
        set.SelectPoints(absolute, GAD::kAbsolute, code, set.m_range, branch, false);
    } else {
        set.GetCyclePoints(relative, absolute, static_cast<size_t>(cycle), adsorption ? 0 : 1);
    }
    // A desorption branch of one point is no curve; an adsorption point is still shown.
    if (!adsorption && relative.size() <= 1) return;
    const bool absoluteX = xKind == kAbsoluteX;
    // Both lists are fetched but one is drawn, x and y together, so a quantity stays paired with
    // the pressure of its own point.
    const CXYPoints& points = absoluteX ? absolute : relative;
    std::vector<double> x, y;
    for (const SXYPoint& p : points) {
        x.push_back(absoluteX ? DPressureAbs::Formatter().ToDisplayUnits(p.x)
                              : DPressureRel::Formatter().ToDisplayUnits(p.x));
        y.push_back(DVolumeAds::Formatter().ToDisplayUnits(p.y));
    }
    xs->SetNumbers(x);
    ys->SetNumbers(y);
}

void SetIsothermAxisTitles(CRSGraphAxisData* x, CRSGraphAxisData* y, bool absolute) {
    if (!x || !y) return;
    x->m_title = absolute ? AbsoluteTitle() : RelativeTitle();
    y->m_title = QuantityTitle();
}

// Data set k owns curves 2k and 2k + 1, the order in which BuildIsothermGraph adds them: set 3 has
// curves 6 and 7. `adsorptionFirst` has to be the value the graph was built with, or the branches
// land under each other's titles and colours.
void RefillCurvePairs(CReportGraphData& graph, const GADList& sets, uint16_t code, int xKind,
                      int count, bool adsorptionFirst) {
    for (int k = 0; k < count; ++k) {
        const GAD* set = sets.GetAt(static_cast<size_t>(k));
        if (!set) break;
        const size_t first = 2 * static_cast<size_t>(k);
        // A graph with fewer curves than the sets call for is filled as far as it goes.
        if (first < graph.GetCurveCount())
            FillIsothermCurve(graph.GetCurve(first), *set, code, xKind, 0, adsorptionFirst);
        if (first + 1 < graph.GetCurveCount())
            FillIsothermCurve(graph.GetCurve(first + 1), *set, code, xKind, 0, !adsorptionFirst);
    }
}

// Changes the titles and the points but leaves the scale and the range of both axes alone.
void RebuildGraphCurves(CReportGraphData& graph, const GADList& sets, uint16_t code, int xKind,
                        int count, bool adsorptionFirst) {
    SetIsothermAxisTitles(FindGraphAxis(graph, kXAxisId), FindGraphAxis(graph, kYAxisId),
                          xKind != kRelativeX);
    RefillCurvePairs(graph, sets, code, xKind, count, adsorptionFirst);
}

int BuildIsothermGraph(CReportType& type, CReportGraphData& graph, CReportModel& model,
                       const GADList& sets, bool adsorptionFirst, bool relative, bool allDataSets) {
    graph.SetTitle(CStr::CStrFromResource(kTxtGraphTitle));
    CRSGraphAxisData* x = graph.AddAxis(0, kXAxisId, CStr(u"X-Axis"));
    x->m_options[0] = 1;
    x->m_furtherBytes[0] = 0;
    x->m_storedMin = 0;
    // Relative pressures find their own ends; absolute ones start at 0.
    x->m_options[1] = relative ? 1 : 0;
    // The maximum follows the data for either kind of pressure; ResetRange comes after the last of
    // these settings so that it sees them all.
    x->m_options[2] = 1;
    x->ResetRange();
    CRSGraphAxisData* y = graph.AddAxis(2, kYAxisId, CStr(u"Y-Axis"));
    SetLinearFromZero(*y);
    SetIsothermAxisTitles(x, y, !relative);
    // Without `allDataSets` the first set alone is drawn, and an empty list gives 0 curves and
    // returns 0.
    const int count = allDataSets ? sets.GetCount() : std::min<int>(1, sets.GetCount());
    NameOverlaidCurves(graph, count);
    for (int i = 0; i < count; ++i) {
        const GAD& set = *sets.GetAt(static_cast<size_t>(i));
        for (int second = 0; second < 2; ++second) {
            // Each set adds its two curves next to each other, the branch named by
            // `adsorptionFirst` in front. RefillCurvePairs counts on this order.
            const bool adsorption = second == 0 ? adsorptionFirst : !adsorptionFirst;
            CRSGraphCurveData* curve = type.AddStyledCurve(
                graph, model, CurveTitle(set, adsorption), kXAxisId, kYAxisId, i, 0, false, second);
            curve->SetGraphType(1);
            // These calls come after AddStyledCurve and override its style for the first set: its
            // leading curve gets a marker and graph type 3, while the other curves keep type 1.
            if (i == 0 && second == 0) {
                curve->SetMarker(1);
                curve->SetGraphType(3);
            }
            // The second curve of the first set is a lighter tint of that set's own colour, so the
            // two branches read as a pair.
            if (i == 0 && second == 1)
                curve->SetColor(CReportType::LightColor(CReportType::GetCurveColor(0), 0.4));
            FillIsothermCurve(curve, set, type.GetReportTypeCode(),
                              relative ? kRelativeX : kAbsoluteX, 0, adsorption);
        }
    }
    return count;
}

void BuildIsothermEditorGraph(CReportType& type, CReportModel& model, CReportGraphData& graph,
                              const GADList& sets, int plotType, bool linear) {
    graph.SetTitle(CStr::CStrFromResource(kTxtGraphTitle));
    // These first titles are placeholders. They differ from every title SetIsothermAxes can want,
    // so its first call finds a change and sets up both axes.
    CRSGraphAxisData* x = graph.AddAxis(0, kXAxisId, CStr(u"X-Axis"));
    CRSGraphAxisData* y = graph.AddAxis(2, kYAxisId, CStr(u"Y-Axis"));
    SetIsothermAxes(x, y, plotType, linear);
    SetLinearFromZero(*y);
    const int count = type.GetDataSetCount(sets);
    NameOverlaidCurves(graph, count);
    for (int i = 0; i < count; ++i) {
        const GAD* set = sets.GetAt(static_cast<size_t>(i));
        if (!set) break;
        const int cycles = set->GetCycleCount();
        // The curves are laid down by set, then cycle, then adsorption before desorption, and are
        // left empty here. With set 0 of two cycles, set 1 starts at curve 4.
        for (int j = 1; j <= cycles; ++j) {
            for (int second = 0; second < 2; ++second) {
                CStr title = CurveTitle(*set, second == 0);
                // The cycle number is added to the title when there are several to tell apart.
                if (cycles > 1) title = title + CStr::FromUtf8(" - " + std::to_string(j));
                CRSGraphCurveData* curve = type.AddStyledCurve(graph, model, title, kXAxisId,
                                                               kYAxisId, i, 0, false, second);
                if (i == 0 && second == 1)
                    curve->SetColor(CReportType::LightColor(CReportType::GetCurveColor(0), 0.4));
            }
        }
    }
}

void SetIsothermAxes(CRSGraphAxisData* x, CRSGraphAxisData* y, int plotType, bool linear) {
    if (!x || !y) return;
    // A plot type other than 0 or 1 gets an empty title.
    const CStr xTitle = plotType == 0 ? RelativeTitle() : plotType == 1 ? AbsoluteTitle() : CStr();
    // Scale and range are written together with a new title. While kind and unit stay the same,
    // nothing here touches the x axis.
    if (xTitle != x->m_title) {
        x->m_title = xTitle;
        x->m_furtherBytes[0] = 0;
        x->m_options[0] = linear ? 1 : 0;
        if (linear && plotType == 0) {
            // The ends stay automatic or fixed as they were.
            x->m_storedMin = 0;
            // Relative pressure runs naturally from 0 to 1, so those ends are stored whether or
            // not the axis uses them as fixed ones.
            x->m_storedMax = 1.0;
        } else if (linear) {
            x->m_storedMin = 0;
            x->m_options[1] = 0;
            // Absolute pressure has no natural upper end: the minimum is held at 0 and the maximum
            // follows the data.
            x->m_options[2] = 1;
        } else {
            // A logarithmic axis cannot start at 0, so both of its ends follow the data.
            x->m_options[1] = x->m_options[2] = 1;
        }
        x->ResetRange();
    }
    const CStr yTitle = QuantityTitle();
    // The quantity title changes with the unit alone; its range then starts from 0 again, as a
    // range in the old unit would not fit the converted points.
    if (yTitle != y->m_title) {
        y->m_title = yTitle;
        y->m_storedMin = 0;
        y->m_options[1] = 0;
        y->m_options[2] = 1;
        y->ResetRange();
    }
}

// The axes are settled first and the curves refilled after. The number of data sets comes from the
// same call as in BuildIsothermEditorGraph, which keeps the curve indexes in step.
void RefreshIsothermEditorGraph(CReportType& type, CReportGraphData& graph, const GADList& sets,
                                int plotType, bool linear) {
    SetIsothermAxes(FindGraphAxis(graph, kXAxisId), FindGraphAxis(graph, kYAxisId), plotType,
                    linear);
    RefillCycleCurves(graph, sets, type.GetReportTypeCode(), plotType, type.GetDataSetCount(sets));
}

void RefillCycleCurves(CReportGraphData& graph, const GADList& sets, uint16_t code, int xKind,
                       int count) {
    // The index runs on over all sets and cycles and moves by two even when the graph has no curve
    // at that place, so a short graph cannot shift later sets onto the wrong curves.
    size_t index = 0;
    for (int i = 0; i < count; ++i) {
        const GAD* set = sets.GetAt(static_cast<size_t>(i));
        if (!set) break;
        for (int cycle = 0; cycle < set->GetCycleCount(); ++cycle, index += 2) {
            if (index < graph.GetCurveCount())
                FillIsothermCurve(graph.GetCurve(index), *set, code, xKind, cycle, true);
            if (index + 1 < graph.GetCurveCount())
                FillIsothermCurve(graph.GetCurve(index + 1), *set, code, xKind, cycle, false);
        }
    }
}

}  // namespace isograph
