/*
 * Turns the pressure rows of up to 26 data sets into graphs in two steps. DoPlotReport has to run
 * first: it sets the band lines from the primary sample's family and copies the rows into points.
 * GenerateReport then draws one selected plot per output number from those copies. When an overlay
 * has no points, failed is set and an error page takes output 0, moving the plots up by one.
 * GetSelectedOutputCount, GetOutputPlot and GetDefaultTitle rely on this same numbering, so they
 * must change together.
 */
#include "desktop/reporttypes/surface_area/acceptance_band_report.h"

#include <algorithm>
#include <cmath>

#include "desktop/records/file_spec.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/sample/sample.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

constexpr double kDefaultReference = 400;
// Desorption points are drawn at this value minus their relative pressure, which unfolds the
// isotherm to the right of 1: 0.3 lands at 1.700001, and a point at exactly 1 lands at 1.000001,
// still beyond the adsorption branch.
constexpr double kDesorptionMirror = 2.000001;

using SPoint = std::array<double, 2>;

constexpr int32_t kDataSetColors[16] = {
    0x0000FF, 0x00FF00, 0xFF0000, 0x808000, 0x800080, 0x008080, 0x000000, 0x808080,
    0xFFFF00, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x808000, 0x800080, 0x008000, 0x800000,
};

// The table has 16 entries and DoPlotReport accepts up to 26 data sets, so indexes 16 to 25 share
// the one fallback colour.
int32_t DataSetColor(size_t i) {
    return i < 16 ? kDataSetColors[i] : 0xB2FFAC;
}

// Only an exact match with one of the two texts counts. Any other family, including the empty text
// used when the primary has no sample, gets the other set of limits.
bool IsAnalyzerFamily(const CStr& family) {
    return family == CStr(u"Kestrin") || family == CStr(u"6573");
}

// A name of 0 leaves the title empty, and GenerateReport then numbers the line instead. The colour
// stays at the default of SLine.
CManuIsothermReport::SLine Line(unsigned name, std::vector<SPoint> points) {
    CManuIsothermReport::SLine line;
    line.name = name ? Text(name) : CStr();
    line.points = std::move(points);
    return line;
}

}  // namespace

CManuIsothermReport::CManuIsothermReport() : TReportType(kTxtBandTitle, kTxtBandName) {
    ResetPlots();
    SetDefaults();
}

CManuIsothermReport::CManuIsothermReport(CCoordSubset* parent)
    : TReportType(parent, kTxtBandTitle, kTxtBandName) {
    ResetPlots();
    SetDefaults();
}

void CManuIsothermReport::ResetPlots() {
    // The text numbers do not rise with the plot: the second plot has 6485, the third 6483. They
    // have to be listed and cannot be counted up from the first.
    const unsigned titles[kPlots] = {kTxtBandPlot1, kTxtBandPlot2, kTxtBandPlot3, kTxtBandPlot4};
    for (size_t i = 0; i < kPlots; ++i) {
        plots[i] = SPlot();
        plots[i].title = titles[i];
        plots[i].id = static_cast<uint16_t>(42000 + 100 * i);
    }
    // Title, id, subtitle and the scaled flag are set only here. BuildPlots clears just the lines
    // and the ranges, so these survive each plot step.
    plots[1].subtitle = kTxtBandReference;
    plots[1].scaled = true;
}

void CManuIsothermReport::SetDefaults() {
    // Only the third plot, the one without band lines, is selected at first.
    plotSelected = {0, 0, 1, 0};
    drawOverlays = 1;
    referenceValue = kDefaultReference;
}

// Writes 18 bytes: four flags and the overlay switch of two bytes each, then the eight-byte
// reference value. ReadData takes them in the same order, so a new field needs both methods,
// GetDataSize and a new version number.
uint16_t CManuIsothermReport::WriteData(COutStream& out) const {
    for (uint16_t f : plotSelected) out.PutU16(f);
    out.PutU16(drawOverlays);
    out.PutF64(referenceValue);
    return 1;
}

uint16_t CManuIsothermReport::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    if (v == 0 || v > kVersion) return 0;
    // Records before version 2 carry an older header ahead of the flags. It has to be skipped
    // first, or the flags would be read from its bytes.
    if (v < 2 && !SkipOldReportHeader(in)) return 0;
    // Flags read as 0 or 1, so that the count of outputs and the plots they name agree.
    for (uint16_t& f : plotSelected) f = in.GetU16() != 0 ? 1 : 0;
    drawOverlays = in.GetU16() != 0 ? 1 : 0;
    referenceValue = in.GetF64();
    if (!in.Ok()) return 0;
    // A damaged reference value is no quantity adsorbed: it reads as the default.
    if (!sa::FormatterHolds(DVolumeAds::Formatter(), referenceValue) || referenceValue <= 0)
        referenceValue = kDefaultReference;
    return 1;
}

// Clearing comes first because the lines are appended: a second plot step would otherwise draw
// each band twice. The third plot gets nothing after that, so its zero ranges make it autoscaled.
void CManuIsothermReport::BuildPlots(const CStr& family) {
    for (SPlot& p : plots) {
        p.lines.clear();
        p.xMin = p.xMax = p.yMin = p.yMax = 0;
    }
    const bool analyzer = IsAnalyzerFamily(family);
    SPlot& p1 = plots[0];
    p1.xMin = 0;
    // Reaches past 2 so that the whole mirrored desorption branch fits beside the adsorption
    // branch.
    p1.xMax = 2.1;
    if (analyzer) {
        p1.yMin = -0.028;
        p1.yMax = 0.028;
        p1.lines.push_back(Line(kTxtBandLow, {{0, -0.006}, {1, -0.026}, {2, -0.006}}));
        p1.lines.push_back(Line(kTxtBandHigh, {{0, 0.006}, {1, 0.026}, {2, 0.006}}));
    } else {
        p1.yMin = -0.35;
        p1.yMax = 0.35;
        p1.lines.push_back(Line(kTxtBandLow, {{0, -0.05}, {1, -0.3}, {2, -0.15}}));
        p1.lines.push_back(Line(kTxtBandHigh, {{0, 0.05}, {1, 0.3}, {2, 0.15}}));
    }
    SPlot& p2 = plots[1];
    p2.xMin = 0.4;
    p2.xMax = 1.6;
    // The limits here are fractions of the reference value. The named families get the wider box
    // in this plot, 0.01 against 0.005, although their band in the first plot is the narrower one.
    const double half = analyzer ? 0.01 : 0.005;
    p2.yMin = analyzer ? 0.98 : 0.99;
    p2.yMax = analyzer ? 1.02 : 1.01;
    // The fifth point repeats the first to close the box.
    p2.lines.push_back(Line(
        kTxtBandBox,
        {{0.5, 1 - half}, {1.5, 1 - half}, {1.5, 1 + half}, {0.5, 1 + half}, {0.5, 1 - half}}));
    SPlot& p4 = plots[3];
    // With an upper end of 0.35 this plot shows adsorption only, as desorption points at relative
    // pressures up to 1 are mirrored to above 1. Its limits are the same for both groups of
    // families.
    p4.xMin = 0;
    p4.xMax = 0.35;
    p4.yMin = -0.0015;
    p4.yMax = 0.004;
    p4.lines.push_back(
        Line(kTxtBandLow,
             {{0.06, -0.0005}, {0.12, -0.0006}, {0.18, -0.0007}, {0.24, -0.001}, {0.3, -0.0012}}));
    p4.lines.push_back(
        Line(kTxtBandHigh,
             {{0.06, 0.0022}, {0.12, 0.0027}, {0.18, 0.0031}, {0.24, 0.0035}, {0.3, 0.0039}}));
}

bool CManuIsothermReport::DoPlotReport(GADList& list, int count) {
    if (count <= 0 || list.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    const GAD* primary = list.GetAt(0);
    BuildPlots(primary && primary->GetSample() ? primary->GetSample()->GetFileFamily() : CStr());
    failed = false;
    dataSetFailed.fill(0);
    points.clear();
    // The second condition keeps the index inside dataSetFailed, so data sets beyond the 26th are
    // ignored.
    for (int i = 0; i < count && static_cast<size_t>(i) < dataSetFailed.size(); ++i) {
        const GAD* d = list.GetAt(static_cast<size_t>(i));
        if (!d) d = primary;
        if (i == 1) AddErrorRes(kTxtBandOverlays);
        if (i >= 1) {
            AddErrorRes(kTxtOverlayHeading);
            AddError(Text(kTxtOverlayNote) + d->GetSampleFileSpec().GetCompactPath(54));
            AddErrorRes(kTxtOverlayHeading);
        }
        auto record = std::make_unique<SPoints>();
        record->desorptionStart = d->m_desorptionStart;
        for (const CPressureData& row : d->m_points) {
            const double q = row.ValueAt(GAD::kQuantity);
            // Both lists grow by one entry per row, so an index means the same row in each;
            // GenerateReport depends on this when it rescales a quantity by its absolute pressure.
            record->relative.push_back({row.ValueAt(GAD::kRelative), q});
            record->absolute.push_back({row.ValueAt(GAD::kAbsolute), q});
        }
        const bool has = record->HasPoints();
        // The record is stored even when it is empty, so that index i keeps naming the same data
        // set in points, dataSetFailed and the list.
        points.push_back(std::move(record));
        if (has) {
            if (i >= 1) AddErrorRes(kTxtOverlayCalculated);
            continue;
        }
        AddErrorRes(kTxtBandNoPoints);
        if (i == 0) {
            AddErrorRes(kTxtBandPrimaryNoPoints);
        } else {
            // The flag keeps this overlay out of the plots, while failed adds the error page in
            // front of them.
            dataSetFailed[static_cast<size_t>(i)] = 1;
            failed = true;
        }
    }
    return true;
}

int CManuIsothermReport::GetSelectedOutputCount() const {
    int n = failed ? 1 : 0;
    for (uint16_t f : plotSelected) n += f != 0 ? 1 : 0;
    return n;
}

// Counts down through the selected plots only. With the first and third selected, output 1 gives
// index 2; if failed is set, the same plot is output 2 and output 0 gives -1.
int CManuIsothermReport::GetOutputPlot(int output) const {
    int n = failed ? output - 1 : output;
    if (n < 0) return -1;
    for (size_t i = 0; i < kPlots; ++i)
        if (plotSelected[i] == 1 && n-- == 0) return static_cast<int>(i);
    return -1;
}

CStr CManuIsothermReport::GetDefaultTitle(int output) const {
    if (failed && output == 0) return Text(kTxtBandErrorPage);
    const int plot = GetOutputPlot(output);
    return plot < 0 ? CStr() : Text(plots[static_cast<size_t>(plot)].title);
}

CReportDataItemBase* CManuIsothermReport::GenerateReport(int output, CReportModel& model,
                                                         CReportTypeData& section,
                                                         GADList& dataSets,
                                                         CReportDataItemBase* after) {
    if (failed && output == 0) return DoError(section, model, after);
    const int index = GetOutputPlot(output);
    // Without a plot for this output nothing is added, and the caller gets back the item it passed
    // in.
    if (index < 0) return after;
    const SPlot& plot = plots[static_cast<size_t>(index)];
    const TFormatter<double>& pf = DPressureRel::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    CReportGraphData* graph = section.AddGraph();
    graph->SetRect({kLeft, 0, kRight, 650}, true);
    sa::PlaceBelow(graph, after, 6);
    graph->SetTitle(Text(plot.title));
    if (plot.subtitle) {
        CWideFormat f = LoadFormat(plot.subtitle);
        // The reference value in the unit the quantity axis is in, named.
        CStr value = qf.FormatDisplayText(referenceValue);
        value.Trim();
        value += CStr(u" ") + qf.GetUnitsText();
        f % value.ToWide();
        graph->SetSubtitle(CStr(f));
    }
    graph->m_graphFlags = 2;
    CRSGraphAxisData* x = graph->AddAxis(0, 1, sa::Label(kTxtBandAxisPressure, pf.GetUnitsText()));
    CRSGraphAxisData* y = graph->AddAxis(2, 2, sa::Label(kTxtBandAxisQuantity, qf.GetUnitsText()));
    auto range = [](CRSGraphAxisData& axis, double low, double high) {
        // Only a pair of zeros means automatic; a range that merely starts at 0, such as 0 to 2.1,
        // is fixed.
        if (low == 0 && high == 0) {
            axis.m_options[1] = axis.m_options[2] = 1;  // automatic at both ends
            return;
        }
        axis.m_options[1] = axis.m_options[2] = 0;
        axis.m_storedMin = low;
        axis.m_storedMax = high;
    };
    const double scale = plot.scaled ? referenceValue : 1;
    range(*x, plot.xMin, plot.xMax);
    range(*y, qf.ToDisplayUnits(plot.yMin * scale), qf.ToDisplayUnits(plot.yMax * scale));

    auto column = [&model](const std::vector<double>& values) {
        CDataSetColumn* c = model.NewColumn();
        c->SetNumbers(values);
        return c;
    };
    auto curve = [&](const CStr& title, const std::vector<double>& xs,
                     const std::vector<double>& ys, int32_t color, uint8_t marker,
                     uint8_t graphType) {
        CRSGraphCurveData* c = graph->AddCurve(title, column(xs), 1, column(ys), 2);
        c->SetGraphType(graphType);
        c->SetColor(color);
        c->SetMarker(marker);
        c->SetLineStyle(0);
        c->Show();
        return c;
    };
    // With overlays switched off only the primary is drawn; the minimum also covers an empty list
    // of points.
    const size_t drawn = drawOverlays ? points.size() : std::min<size_t>(points.size(), 1);
    const bool several = drawn > 1;
    for (size_t i = 0; i < drawn; ++i) {
        const SPoints* r = points[i].get();
        if (!r || (i >= 1 && dataSetFailed[i])) continue;
        // A desorption start beyond the last row means that there is no desorption branch, and all
        // rows count as adsorption.
        const size_t n = std::min(r->desorptionStart, r->relative.size());
        // The second plot shows the quantity scaled to a pressure of 760 mmHg.
        auto value = [&](size_t k) {
            if (index != 1) return r->relative[k][1];
            // A quantity of 100 at 750 mmHg becomes 100 * 760 / 750, about 101.33. A zero or
            // absent pressure gives 0 and avoids the division.
            const double p = k < r->absolute.size() ? r->absolute[k][0] : 0;
            return p == 0 ? 0.0 : r->absolute[k][1] * 760 / p;
        };
        std::vector<double> ax, ay, dx, dy;
        for (size_t k = 0; k < n; ++k) {
            ax.push_back(pf.ToDisplayUnits(r->relative[k][0]));
            ay.push_back(qf.ToDisplayUnits(value(k)));
        }
        const bool desorption = n < r->relative.size();
        // Starts one row early so that the desorption curve begins at the last adsorption point:
        // with 40 rows and a start of 25, adsorption takes rows 0 to 24 and desorption 24 to 39.
        // The test on n keeps the unsigned index from wrapping when there are no adsorption rows.
        for (size_t k = n > 0 ? n - 1 : 0; desorption && k < r->relative.size(); ++k) {
            dx.push_back(pf.ToDisplayUnits(kDesorptionMirror - r->relative[k][0]));
            dy.push_back(qf.ToDisplayUnits(value(k)));
        }
        const GAD* d = dataSets.GetAt(i);
        const CStr name = d ? d->GetSampleFileSpec().GetCompactPath(54) : CStr();
        const uint8_t marker =
            static_cast<uint8_t>(GetCurveMarker(static_cast<uint16_t>(i)) & 0xFF);
        // When several data sets are drawn, both branches carry the file name, colour and marker
        // of their sample; a single one is labelled by branch instead.
        curve(several ? name : Text(kTxtBandAdsorption), ax, ay, several ? DataSetColor(i) : 0,
              several ? marker : 0, 3);
        if (desorption)
            curve(several ? name : Text(kTxtBandDesorption), dx, dy,
                  several ? DataSetColor(i) : 0x000080, several ? marker : 1, 3);
    }
    // The band lines; in the scaled plot each bound lies 0.05 further out from the reference.
    const double lowest = qf.GetMinimum(), highest = qf.GetMaximum();
    for (size_t l = 0; l < plot.lines.size(); ++l) {
        const SLine& line = plot.lines[l];
        std::vector<double> xs, ys;
        for (const SPoint& p : line.points) {
            double v = p[1];
            if (plot.scaled) {
                // For the default reference of 400 and a half width of 0.01, the bounds 396 and
                // 404 are drawn at 395.95 and 404.05. Clamping again after the shift keeps the
                // line within the formatter's range.
                v = std::clamp(v * referenceValue, lowest, highest);
                v = std::clamp(v < referenceValue ? v - 0.05 : v + 0.05, lowest, highest);
            }
            xs.push_back(pf.ToDisplayUnits(p[0]));
            ys.push_back(qf.ToDisplayUnits(v));
        }
        CStr title = line.name;
        if (title.IsEmpty()) {
            CWideFormat f = MakeFormat(u"Overlay %d");
            f % (l + 1);
            title = CStr(f);
        }
        curve(title, xs, ys, line.color, 1, 1);
    }
    return graph;
}
