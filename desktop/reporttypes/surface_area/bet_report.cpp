/*
 * Picks the points of an isotherm for the BET calculation, runs it for the data sets and lays out
 * the results, the transform plot and the isotherm plot. DoPlotReport passes the flagged points of
 * SelectPoints to the calculation and keeps one result per data set, under the data set's index.
 * The pages, data checks and editor graphs read these through GetResult without calculating again,
 * so DoPlotReport has to come first. It also sets errorPage, dataSetFailed and fitRangeClipped,
 * from which the outputs derive their numbering and messages. The options come from SetDefaults, a
 * versioned record or the converter for old layouts.
 */
#include "desktop/reporttypes/surface_area/bet_report.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/calc/akima.h"
#include "desktop/core/defaults.h"
#include "desktop/core/formatted_value.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/legacy_record.h"

// Static, so one value serves every BET report type in the program: the switch follows the record
// that ReadData finished last, the other follows SetSummaryFlag.
uint16_t CBETReportType::BETSummarySwitch = 0;
uint16_t CBETReportType::BETSummarySelected = 0;

namespace {

using sa::kLeft;
using sa::kRight;
using sa::Text;
// Written before each plot corner. ReadData steps over it without comparing it.
constexpr uint16_t kCornerTag = 2;
// Upper end of the stored quantity range of the isotherm plot, shared by the defaults, the
// converter and records that hold only two corners.
constexpr double kIsothermCornerTop = 9999.9999;

// A text of the table whose one directive takes the given unit label.
CStr WithLabel(unsigned id, const CStr& label) {
    CWideFormat f = LoadFormat(id);
    f % label.ToWide();
    return CStr(f);
}

CStr RelativeLabel() {
    return DPressureRel::Formatter().GetUnitsText();
}
CStr TransformLabel() {
    return DBETTransform::Formatter().GetUnitsText();
}
CStr QuantityLabel() {
    return DVolumeAds::Formatter().GetUnitsText();
}

double ToTransformDisplay(double v) {
    return DBETTransform::Formatter().ToDisplayUnits(v);
}
double ToQuantityDisplay(double v) {
    return DVolumeAds::Formatter().ToDisplayUnits(v);
}

// One object for the life of the program, so GetResult can hand out a reference even where no
// result exists.
const qvx::CNumBETCalculation& EmptyCalculation() {
    static const qvx::CNumBETCalculation empty;
    return empty;
}

// Without an item above, the new one must not keep an attachment to another.
void PlaceItem(CReportDataItemBase* item, CReportDataItemBase* after) {
    if (after)
        item->PlaceBelow(after, 6);
    else
        item->ClearAttachments();
}

// An axis range: automatic from 0 (the transform plot) or from the stored corners, swapped with
// the reversed flag when the stored minimum lies above the maximum.
void SetAxisRange(CRSGraphAxisData& axis, bool autoScale, bool autoMin, double low, double high,
                  bool swap) {
    // Option 1 stands for an automatic minimum and option 2 for an automatic maximum. With autoMin
    // off, the axis starts at a fixed 0 and only its upper end follows the data.
    if (autoScale) {
        axis.m_options[1] = autoMin ? 1 : 0;
        axis.m_options[2] = 1;
        if (!autoMin) axis.m_storedMin = 0;
        return;
    }
    axis.m_options[1] = 0;
    axis.m_options[2] = 0;
    // Limits of 0.3 and 0.05 become an axis from 0.05 to 0.3 with the reversed byte set. Without
    // swap they are stored as they come, and the byte is left alone.
    if (swap && low > high) {
        std::swap(low, high);
        axis.m_furtherBytes[0] = 1;  // reversed range
    }
    axis.m_storedMin = low;
    axis.m_storedMax = high;
}

// Fills a BET report type from old record layouts. The constructor sets the options for which the
// layouts have no value, and one of the ConvertLayout methods then supplies the rest. The report
// type is not owned and must outlive the converter.
class COldBETReportConverter : public COldReportConverter {
public:
    explicit COldBETReportConverter(CBETReportType* report)
        : COldReportConverter(report), m_bet(report) {
        m_bet->outputs[CBETReportType::kOutIsothermPlot] = 0;
        m_bet->plotSwitches[CBETReportType::kTransformOverlays] = 0;
        m_bet->plotSwitches[CBETReportType::kIsothermOverlays] = 0;
        m_bet->plotSwitches[CBETReportType::kIsothermAutoX] = 1;
        m_bet->plotSwitches[CBETReportType::kIsothermAutoY] = 1;
        m_bet->plotCorners[2] = CMMPoint(0, 0);
        m_bet->plotCorners[3] = CMMPoint(1, kIsothermCornerTop);
        // None of the layout methods sets a fit range, so the line is fitted over the full range
        // of relative pressure.
        m_bet->fitLow = 0;
        m_bet->fitHigh = 1.0;
    }
    // Takes only the transform plot switch from the record. Both axes of that plot become
    // automatic, so its corners need no values.
    void ConvertLayout1(CStr&, const CLegacyRecord& record) override {
        m_bet->outputs[CBETReportType::kOutResults] = 1;
        m_bet->outputs[CBETReportType::kOutTransformPlot] = record.U16(8466);
        m_bet->outputs[CBETReportType::kOutSummary] = 1;
        m_bet->plotSwitches[CBETReportType::kTransformAutoX] = 1;
        m_bet->plotSwitches[CBETReportType::kTransformAutoY] = 1;
    }
    // This layout and the next hold the same fields at different offsets, so both go through
    // Convert.
    void ConvertLayout2(CStr&, const CLegacyRecord& block, const CStr&) override {
        Convert(block, 66, 68, 43, 70);
    }
    void ConvertLayout3(CStr&, const CLegacyRecord& block, const CStr&) override {
        Convert(block, 52, 53, 33, 54);
    }

private:
    // A signed byte widened into a 16-bit switch.
    static uint16_t S8(const CLegacyRecord& b, size_t at) {
        // The sign is carried along: a byte of 0xFF becomes 0xFFFF. Any non-zero byte therefore
        // stays non-zero, which is all that the tests of these switches look at.
        return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(b.U8(at))));
    }
    // The axis limits are four consecutive 4-byte floats: x low, x high, y low, y high. With axes
    // at 70 they lie at 70, 74, 78 and 82.
    void Convert(const CLegacyRecord& b, size_t results, size_t plot, size_t summary, size_t axes) {
        m_bet->outputs[CBETReportType::kOutResults] = S8(b, results);
        m_bet->outputs[CBETReportType::kOutTransformPlot] = S8(b, plot);
        m_bet->outputs[CBETReportType::kOutSummary] = S8(b, summary);
        const double x0 = b.F32(axes), x1 = b.F32(axes + 4);
        const double y0 = b.F32(axes + 8), y1 = b.F32(axes + 12);
        // Both limits at 0 mean an automatic axis. A single 0 is an ordinary limit, so 0 to 0.3
        // stays a fixed range.
        m_bet->plotSwitches[CBETReportType::kTransformAutoX] = (x0 == 0 && x1 == 0) ? 1 : 0;
        m_bet->plotSwitches[CBETReportType::kTransformAutoY] = (y0 == 0 && y1 == 0) ? 1 : 0;
        m_bet->plotCorners[0] = CMMPoint(x0, y0);
        m_bet->plotCorners[1] = CMMPoint(x1, y1);
    }
    CBETReportType* m_bet;
};

}  // namespace

// ---- identity and options

CBETReportType::CBETReportType() : CReportType(0) {
    sa::RegisterSurfaceAreaDescriptions();
    Construct();
}

CBETReportType::CBETReportType(CCoordSubset* parent) : CReportType(parent, 0) {
    sa::RegisterSurfaceAreaDescriptions();
    Construct();
}

// Shared by both constructors. SetDefaults does not touch the members set here, so calling it
// later resets the options but not the report-pressure switch or the state of the last run.
void CBETReportType::Construct() {
    useReportPressures = 0;
    errorPage = false;
    dataSetFailed.fill(false);
    calculated = false;
    SetDefaults();
}

CStr CBETReportType::GetTitle() const {
    return Text(kTxtBetTitle);
}

CStr CBETReportType::GetReportName() const {
    return Text(kTxtBetName);
}

std::unique_ptr<CReportTypeBase> CBETReportType::CreateInstance(CCoordSubset* parent) const {
    return std::make_unique<CBETReportType>(parent);
}

// The first three outputs are the pages in page order: results and transform plot on, isotherm
// plot off. The fourth is no page and is not counted by GetSelectedOutputCount.
void CBETReportType::SetDefaults() {
    outputs = {1, 1, 0, 1};
    plotSwitches = {1, 1, 0, 0, 1, 1};
    plotCorners[0] = CMMPoint(0, 0);
    plotCorners[1] = CMMPoint(1, 99.999999);
    plotCorners[2] = CMMPoint(0, 0);
    plotCorners[3] = CMMPoint(1, kIsothermCornerTop);
    // The five default report pressures; the table is not emptied first, as a new record's
    // table is empty.
    for (double p : {0.05, 0.125, 0.2, 0.275, 0.35}) {
        const uint16_t n = reportPressures.GetRowCount();
        reportPressures.SetSize(static_cast<uint16_t>(n + 1));
        reportPressures.GetAt(n).ValueAt(GAD::kRelative) = p;
    }
    // By default the fit range covers the whole report range. The same two limits serve as
    // fallbacks in ReadData and as the bounds tested by CheckFitRange.
    pressureRange.Set(0.05, 0.30, 1);
    fitLow = 0.05;
    fitHigh = 0.30;
}

// Must keep step with WriteData, whose own fixed fields take 12 bytes of switches, 8 of outputs,
// 72 of corners (four times a 2-byte tag and two doubles), 16 of fit limits and 2 for the
// report-pressure switch. The table and the range are written to scratch streams to get their
// lengths.
uint32_t CBETReportType::GetDataSize() const {
    COutStream table;
    reportPressures.Write(table);
    COutStream range;
    pressureRange.Write(range);
    return 111 + static_cast<uint32_t>(table.Bytes().size() + range.Bytes().size());
}

// The sequence is the layout that ReadData expects for the newest version. A change here needs a
// new version number, a branch in ReadData and a new sum in GetDataSize.
uint16_t CBETReportType::WriteData(COutStream& out) const {
    for (uint16_t s : plotSwitches) out.PutU16(s);
    for (uint16_t o : outputs) out.PutU16(o);
    for (const CMMPoint& p : plotCorners) {
        out.PutU16(kCornerTag);
        out.PutF64(p.m_x);
        out.PutF64(p.m_y);
    }
    if (!reportPressures.Write(out)) return 0;
    pressureRange.Write(out);
    out.PutF64(fitLow);
    out.PutF64(fitHigh);
    out.PutU16(static_cast<uint16_t>(useReportPressures));
    return 1;
}

double CBETReportType::CheckedRelative(double value, double fallback) {
    return std::isfinite(value) && value >= 0 && value <= 1.0 ? value : fallback;
}

// Collects nearly everything in locals and copies it to the members once the whole record has been
// read, so a record cut short leaves those options as they were. The table of report pressures is
// the exception: it is read in place.
uint16_t CBETReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    if (v < 7 && !SkipOldReportHeader(in)) return 0;
    std::array<uint16_t, 6> switches = plotSwitches;
    std::array<uint16_t, 4> outs = outputs;
    if (v >= 4) {
        for (auto& s : switches) s = in.GetU16();
        for (auto& o : outs) o = in.GetU16();
    } else {
        // Records below version 4 hold three switches and three outputs. The third output must be
        // read to keep the stream in position, though its value is replaced: the isotherm plot is
        // off and the fourth output on.
        for (int i = 0; i < 3; ++i) switches[static_cast<size_t>(i)] = in.GetU16();
        switches[3] = 0;
        switches[4] = 1;
        switches[5] = 1;
        for (int i = 0; i < 3; ++i) outs[static_cast<size_t>(i)] = in.GetU16();
        outs[2] = 0;
        outs[3] = 1;
    }
    std::array<CMMPoint, 4> corners = plotCorners;
    // Records below version 4 have the corners of the transform plot only; those of the isotherm
    // plot get their defaults further down.
    const int storedCorners = v >= 4 ? 4 : 2;
    for (int i = 0; i < storedCorners; ++i) {
        in.GetU16();
        corners[static_cast<size_t>(i)].m_x = in.GetF64();
        corners[static_cast<size_t>(i)].m_y = in.GetF64();
    }
    if (v < 4) {
        corners[2] = CMMPoint(0, 0);
        corners[3] = CMMPoint(1, kIsothermCornerTop);
    }
    if (!in.Ok()) return 0;
    // Version 1 has no table of report pressures, so the one already in the object stays.
    if (v >= 2 && !reportPressures.Read(in)) return 0;
    CPressureRange range;
    if (v >= 5) {
        if (!range.Read(in)) return 0;
    } else {
        range.SetDefaults();
    }
    // The fit range has three forms: absent below version 5, where the whole range from 0 to 1
    // applies, a complete pressure range in version 5, and two plain doubles from version 6 on.
    double low = 0, high = 1.0;
    if (v == 5) {
        CPressureRange fit;
        if (!fit.Read(in)) return 0;
        low = fit.GetLow();
        high = fit.GetHigh();
    } else if (v >= 6) {
        low = in.GetF64();
        high = in.GetF64();
    }
    // Below version 5 the record says nothing about report pressures, and the object keeps its
    // present setting.
    int16_t use = useReportPressures;
    if (v >= 5) use = static_cast<int16_t>(in.GetU16());
    // The last test of the stream. The members assigned below change only after it has passed.
    if (!in.Ok()) return 0;

    // Every value out of its range (a damaged file) takes its default; the calculation never
    // sees it.
    for (size_t i = 0; i < switches.size(); ++i)
        plotSwitches[i] = switches[i] > 1 ? 1 : switches[i];
    for (size_t i = 0; i < outs.size(); ++i) outputs[i] = outs[i] > 1 ? 1 : outs[i];
    for (size_t i = 0; i < corners.size(); ++i) {
        const bool finite = std::isfinite(corners[i].m_x) && std::isfinite(corners[i].m_y);
        // A corner is taken whole or not at all: one non-finite coordinate leaves the corner the
        // object already had.
        if (finite) plotCorners[i] = corners[i];
    }
    // Limits are checked as relative pressures only for flag 1; a range with another flag is taken
    // over unchanged.
    if (range.GetFlag() == 1) {
        pressureRange.Set(CheckedRelative(range.GetLow(), 0.05),
                          CheckedRelative(range.GetHigh(), 0.30), 1);
    } else {
        pressureRange = range;
    }
    // Each limit falls back on its own: a stored -1 to 0.25 reads as 0.05 to 0.25.
    fitLow = CheckedRelative(low, 0.05);
    fitHigh = CheckedRelative(high, 0.30);
    useReportPressures = use != 0 ? 1 : 0;
    BETSummarySwitch = outputs[kOutSummary];
    return 1;
}

// An unusable limit leaves the present one in place, and the other is still taken. The limits are
// not put in order, so the caller must pass the lower one first: no point lies inside a reversed
// range.
void CBETReportType::SetFitRange(double low, double high) {
    fitLow = CheckedRelative(low, fitLow);
    fitHigh = CheckedRelative(high, fitHigh);
}

bool CBETReportType::OpenInteractiveEditor(QWidget* parent, void* context,
                                           std::shared_ptr<GADList> dataSets, int index) {
    // The data sets are passed on without being moved here, because the base class still needs
    // them when no editor opens.
    if (index == 0 && sa::OpenInteractiveEditor(*this, parent, dataSets)) return true;
    return CReportType::OpenInteractiveEditor(parent, context, std::move(dataSets), index);
}

void CBETReportType::SetSummaryFlag(bool on) {
    BETSummarySelected = on ? 1 : 0;
}

std::unique_ptr<COldReportConverter> CBETReportType::CreateOldConverter() {
    // The converter keeps a plain pointer to this object and has to be finished with before the
    // object goes away.
    return std::make_unique<COldBETReportConverter>(this);
}

// Adds to an existing reportOptions element and writes nothing if the document has none. Both
// ranges use the same element name; the scope attribute tells the report range (global) from the
// fit range (lineFit).
void CBETReportType::WriteOptionsXml(CParamXmlDoc& doc) const {
    pugi::xml_node options = doc.GetRoot().child("reportOptions");
    if (!options) return;
    pugi::xml_node report = options.append_child("report");
    report.append_attribute("id") = "bet";
    doc.AddRange(report, "relativePressure", pressureRange.GetLow(), pressureRange.GetHigh())
        .append_attribute("scope") = "global";
    doc.AddRange(report, "relativePressure", fitLow, fitHigh).append_attribute("scope") = "lineFit";
}

CReportDataItemBase* CBETReportType::AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                                       const CExportOptions&,
                                                       CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, last, GetReportName(), kLeft, kRight, model);
    auto rel = [](double v) { return DPressureRel(v); };
    // The y axes hold the BET transform and the quantity adsorbed, each shown in its own unit.
    auto plotRows = [&](size_t overlays, size_t autoX, size_t autoY, size_t lo, size_t hi) {
        t.AddYesNoRowRes(kTxtOptOverlays, plotSwitches[overlays] != 0);
        t.AddYesNoRowRes(kTxtOptAutoX, plotSwitches[autoX] != 0);
        // Fixed limits are listed only when the automatic range is off, here and for the y axis.
        if (!plotSwitches[autoX])
            t.AddRangeRow(Text(kTxtOptRangeX), rel(plotCorners[lo].m_x), rel(plotCorners[hi].m_x));
        t.AddYesNoRowRes(kTxtOptAutoY, plotSwitches[autoY] != 0);
        if (plotSwitches[autoY]) return;
        // The corner index tells the plots apart: corners 0 and 1 belong to the transform plot, 2
        // and 3 to the isotherm plot.
        if (lo == 0)
            t.AddRangeRow(Text(kTxtOptRangeY), DBETTransform(plotCorners[lo].m_y),
                          DBETTransform(plotCorners[hi].m_y));
        else
            t.AddRangeRow(Text(kTxtOptRangeY), DVolumeAds(plotCorners[lo].m_y),
                          DVolumeAds(plotCorners[hi].m_y));
    };
    t.AddYesNoRowRes(kTxtOptResults, outputs[kOutResults] != 0);
    t.AddYesNoRowRes(kTxtOptTransformPlot, outputs[kOutTransformPlot] != 0);
    if (outputs[kOutTransformPlot])
        plotRows(kTransformOverlays, kTransformAutoX, kTransformAutoY, 0, 1);
    t.AddBlankRow();
    t.AddYesNoRowRes(kTxtOptIsothermPlot, outputs[kOutIsothermPlot] != 0);
    if (outputs[kOutIsothermPlot])
        plotRows(kIsothermOverlays, kIsothermAutoX, kIsothermAutoY, 2, 3);
    t.AddBlankRow();
    t.AddRangeRow(Text(kTxtOptFitRange), rel(fitLow), rel(fitHigh));
    t.AddBlankRow();
    t.FitHeight();
    return t.GetTable();
}

// ---- point selection and calculation

bool CBETReportType::WantsOverlays() const {
    // An overlay switch counts only together with its plot. DoPlotReport relies on this when it
    // decides whether a failed overlay matters.
    return (outputs[kOutTransformPlot] && plotSwitches[kTransformOverlays]) ||
           (outputs[kOutIsothermPlot] && plotSwitches[kIsothermOverlays]);
}

// Fills the input with points and one flag word for each. The ranges come from the BET report type
// of the data set itself, so an overlay is judged by its own sample's options, while the report
// pressures and their switch are those of this object. Without a BET report type on the data set
// the input stays without points.
void CBETReportType::SelectPoints(qvx::SBETInput& r, const GAD& d) {
    r.crossSectionNm2 = d.m_crossSectionNm2;
    const auto* own = dynamic_cast<const CBETReportType*>(d.FindReportType(kCodeBet));
    if (!own) return;
    const double low = own->pressureRange.GetLow(), high = own->pressureRange.GetHigh();
    const double fLow = own->fitLow, fHigh = own->fitHigh;

    std::vector<uint16_t> selection;
    d.GetPointSelection(true, kCodeBet, selection);
    const size_t n = selection.size();
    const size_t measured = d.GetAdsorptionEnd();
    r.x.assign(n, 0);
    r.y.assign(n, 0);
    r.flags.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        // The arrays follow the length of the selection. Entries past the adsorption end keep
        // zeros, so index i means the same point in the selection and in the input.
        if (i < measured) {
            r.x[i] = d.m_points[i].ValueAt(GAD::kRelative);
            r.y[i] = d.m_points[i].ValueAt(GAD::kQuantity);
        }
        const double x = r.x[i];
        uint16_t f = kPointAny;
        // Both limits are inclusive, and a non-zero selection entry means that the user excluded
        // the point. A relative pressure of 1 is never selected, whatever the range: the BET
        // transform divides by Po/P - 1, which is 0 there.
        if (low <= x && x <= high && x < 1 && selection[i] == 0) f |= kPointSelected;
        r.flags[i] = f;
    }
    // The interactive editor works on measured points even when report pressures are switched on.
    // The fit flag is set without looking at the selected flag: with a report range of 0.05 to
    // 0.20 and a fit range up to 0.30, a point at 0.25 is in the fit range but not selected.
    // NoteClippedFitRange looks for such points.
    if (useReportPressures == 0 || interactive) {
        for (size_t i = 0; i < n; ++i)
            if (fLow <= r.x[i] && r.x[i] <= fHigh && r.x[i] < 1) r.flags[i] |= kPointInFit;
        return;
    }
    const uint16_t rows = reportPressures.GetRowCount();
    if (rows == 0) {
        // From here on an early return leaves the measured points in the input without a fit flag,
        // so no point is offered for the line.
        AddErrorRes(kTxtReportPressuresUnusable);
        return;
    }
    // Counts the rows up to the first fall in pressure and ignores the rest: 0.05, 0.125, 0.2,
    // 0.1, 0.3 gives three usable rows. Equal neighbours do not end the count.
    uint16_t k = 0;
    double previous = -1;
    for (uint16_t i = 0; i < rows; ++i) {
        const double p = reportPressures.GetAt(i).ValueAt(GAD::kRelative);
        if (p < previous) break;
        previous = p;
        ++k;
    }
    if (k < 3) {
        AddErrorRes(kTxtReportPressuresUnusable);
        return;
    }
    if (!CheckReportPressures(d)) return;
    std::vector<qvx::CAxisPoint> table;
    // The flags are not consulted, so points that are excluded or outside the report range still
    // shape the curve from which the quantities are read.
    for (size_t i = 0; i < n; ++i) table.push_back({r.x[i], r.y[i]});
    qvx::CAkima akima;
    akima.Fit(table, table.size(), 0, 0, false, false);
    std::vector<double> xs, ys;
    std::vector<uint16_t> flags;
    for (uint16_t i = 0; i < k; ++i) {
        const double p = reportPressures.GetAt(i).ValueAt(GAD::kRelative);
        xs.push_back(p);
        ys.push_back(akima.IsValid() ? akima.Evaluate(p) : 0);
        // A pressure of 1 or more gets 9. Below 1 the bit of value 2 is added, and inside the fit
        // range the bit of value 4 as well. With a fit range of 0.05 to 0.30, 0.275 gets 15 and
        // 0.35 gets 11.
        uint16_t f = 9;
        if (p < 1) f = (fLow <= p && p <= fHigh) ? 15 : 11;
        flags.push_back(f);
    }
    // The interpolated points take the place of the measured ones only now that all of them exist.
    r.x = std::move(xs);
    r.y = std::move(ys);
    r.flags = std::move(flags);
}

// The first report pressure must lie above the first measured one, and a later measured point must
// lie above the next-to-last report pressure. The last one may thus reach beyond the data: for
// 0.05, 0.125, 0.2, 0.275, 0.35, measurements from 0.01 to 0.30 are enough, as 0.30 exceeds 0.275.
bool CBETReportType::CheckReportPressures(const GAD& d) {
    // A table of fewer than three rows passes here because SelectPoints reports it with a message
    // of its own. The test also keeps the row number below from going negative.
    if (useReportPressures == 0 || reportPressures.GetRowCount() < 3) return true;
    const size_t measured = d.GetAdsorptionEnd();
    if (measured > 0) {
        const double first = reportPressures.GetAt(0).ValueAt(GAD::kRelative);
        const double nextToLast =
            reportPressures.GetAt(static_cast<uint16_t>(reportPressures.GetRowCount() - 2))
                .ValueAt(GAD::kRelative);
        bool later = false;
        for (size_t i = 1; i < measured; ++i)
            if (d.m_points[i].ValueAt(GAD::kRelative) > nextToLast) later = true;
        if (first > d.m_points[0].ValueAt(GAD::kRelative) && later) return true;
    }
    AddErrorRes(kTxtReportPressuresOutside);
    return false;
}

// Calculates afresh and leaves the stored results alone, though SelectPoints may add error
// messages. The return value is 0 whenever the report would refuse the area, so 0 means no area
// and not a measured one.
double CBETReportType::CalcSurfaceArea(const GAD& d) {
    qvx::SBETInput input;
    SelectPoints(input, d);
    const qvx::CNumBETCalculation calc(input);
    return calc.Succeeded() && AreaRefusal(calc, d.m_crossSectionNm2) == 0
               ? calc.m_surfaceAreaM2PerG
               : 0;
}

// Never fails: an index without a result gives the empty calculation, whose vectors the callers
// can test as usual. Do not keep the reference across a run of DoPlotReport, which clears the
// results.
const qvx::CNumBETCalculation& CBETReportType::GetResult(size_t n) const {
    if (n < results.size() && results[n]) return *results[n];
    return EmptyCalculation();
}

// The numbers are in the units of the calculation, not those on display. An index out of range or
// a calculation without success adds nothing to the map.
void CBETReportType::GetResultValues(SReportResults& values, int n) const {
    if (n < 0 || n >= kMaxDataSets) return;
    const qvx::CNumBETCalculation& r = GetResult(static_cast<size_t>(n));
    if (!r.Succeeded()) return;
    values.values["surface area"] = r.m_surfaceAreaM2PerG;
    values.values["bet constant"] = r.m_cB;
    values.values["monolayer capacity"] = r.m_qmCm3PerG;
}

// Runs the calculation for the data sets in turn. A failure of the first one, the analysed sample,
// ends the run with false; a failed overlay is only marked and the run goes on to return true.
bool CBETReportType::DoPlotReport(GADList& list, int count) {
    // Cleared ahead of every early return, so that calculated is true only after a complete run.
    calculated = false;
    if (count <= 0 || count > 65535 || list.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    errorPage = false;
    dataSetFailed.fill(false);
    results.clear();
    fitRangeClipped = false;
    for (int i = 0; i < count; ++i) {
        const GAD* d = list.GetAt(static_cast<size_t>(i));
        // A missing entry is replaced by the first data set, so that results keeps one entry per
        // index.
        if (!d) d = list.GetAt(0);
        if (i == 0) {
            const CStr note = Text(kTxtPrimaryNote);
            // The last text written is remembered, so a repeated run of the same report does not
            // repeat its notes.
            if (note != m_lastPrimaryNote) {
                Note(note);
                m_lastPrimaryNote = note;
            }
        } else if (WantsOverlays()) {
            const CStr heading = Text(kTxtOverlayNote) + d->GetSampleFileSpec().GetCompactPath(54);
            if (std::find(m_overlayNotes.begin(), m_overlayNotes.end(), heading) ==
                m_overlayNotes.end()) {
                AddErrorRes(kTxtOverlayHeading);
                Note(heading);
                // The heading goes into the first free slot. Once all slots are taken it is still
                // written but not remembered, and appears again on the next run.
                for (CStr& slot : m_overlayNotes)
                    if (slot.IsEmpty()) {
                        slot = heading;
                        break;
                    }
            }
        }
        qvx::SBETInput input;
        SelectPoints(input, *d);
        auto calc = std::make_shared<qvx::CNumBETCalculation>(input);
        // Stored before its success is known: a failed data set must take up its place too, or the
        // results after it would move to a wrong index.
        results.push_back(calc);
        bool ok = calc->Succeeded();
        if (!ok) {
            // The bits above the lowest four hold the reason: a status from 0x10 to 0x1F gives 1,
            // the zero intercept.
            const int reason = calc->m_status >> 4;
            AddErrorRes(reason == 0   ? kTxtFitTooFewPoints
                        : reason == 1 ? kTxtFitZeroIntercept
                                      : kTxtFitFailed);
            if (reason == 0 && i == 0) NoteClippedFitRange(input, *d);
        }
        // The check stands on the left of && so that its message about the report pressures
        // appears even when the calculation has already failed.
        ok = CheckReportPressures(*d) && ok;
        if (i == 0 && !ok) {
            errorPage = true;
            AddErrorRes(kTxtPrimaryFailed);
            return false;
        }
        // Failures of overlays are recorded only if overlays are shown, on a report plot or in the
        // editor. Otherwise they add no error page.
        if (WantsOverlays() || (interactive && overlaysEnabled)) {
            if (static_cast<size_t>(i) < dataSetFailed.size())
                dataSetFailed[static_cast<size_t>(i)] = !ok;
            if (ok) {
                const CStr note = Text(kTxtOverlayCalculated);
                if (note != m_lastOverlayNote) {
                    Note(note);
                    m_lastOverlayNote = note;
                }
            } else {
                errorPage = true;
            }
        }
    }
    calculated = true;
    return true;
}

// Explains a fit that has too few points because the report range cuts into the fit range. It
// counts the points in the fit range that the user has not excluded, and how many of those are
// selected as well.
void CBETReportType::NoteClippedFitRange(const qvx::SBETInput& input, const GAD& d) {
    const auto* own = dynamic_cast<const CBETReportType*>(d.FindReportType(kCodeBet));
    if (!own) return;
    // Fit-range points that the report's range leaves out (a point the user excluded is out for
    // its own reason, and measured points only: report pressures are always inside).
    std::vector<uint16_t> selection;
    d.GetPointSelection(true, kCodeBet, selection);
    size_t inFit = 0, inBoth = 0;
    for (size_t k = 0; k < input.x.size() && k < input.flags.size(); ++k) {
        if (!(input.flags[k] & kPointInFit)) continue;
        if (k < selection.size() && selection[k] != 0) continue;
        ++inFit;
        if (input.flags[k] & kPointSelected) ++inBoth;
    }
    // With fewer than two points in the fit range itself, the report range is not the cause. With
    // six there and only one of them selected, it is, and the note is written.
    if (inFit < 2 || inBoth >= 2) return;
    fitRangeClipped = true;
    CWideFormat f = LoadFormat(kTxtFitRangeClippedDetail);
    // The values fill the directives of the text in this order: fit limits, points in the fit
    // range, points in both ranges, report limits.
    f % DPressureRel(own->fitLow).FormatEdit().ToWide() %
        DPressureRel(own->fitHigh).FormatEdit().ToWide() % std::to_wstring(inFit) %
        std::to_wstring(inBoth) % DPressureRel(own->pressureRange.GetLow()).FormatEdit().ToWide() %
        DPressureRel(own->pressureRange.GetHigh()).FormatEdit().ToWide();
    Note(CStr(f));
}

// ---- data checks

namespace {
void CheckRow(COptionTableBuilder* table, unsigned label, bool failed, const CStr& result,
              unsigned note) {
    // CalculateAndCheck passes no table, as it wants only the verdicts.
    if (!table) return;
    table->AddRowWithNote(Text(label), failed ? result : Text(kTxtCheckPassed),
                          failed && note ? Text(note) : CStr());
}
}  // namespace

// This check and the three after it return true for a failure, not for a pass, and judge the first
// data set only. Constants from 0 to 300 pass. Just the negative one has an explaining note; 0
// leaves that cell empty.
bool CBETReportType::CheckBETConstant(COptionTableBuilder* table) const {
    const double c = GetResult(0).m_cB;
    const bool negative = c < 0;
    const bool high = c > 300;
    CheckRow(table, kTxtCheckConstant, negative || high,
             Text(negative ? kTxtConstantNegative : kTxtConstantHigh),
             negative ? static_cast<unsigned>(kTxtConstantNegativeNote) : 0u);
    return negative || high;
}

bool CBETReportType::CheckCorrelation(COptionTableBuilder* table) const {
    const bool failed = GetResult(0).m_correlation < 0.9975;
    CheckRow(table, kTxtCorrelation, failed, WithLabel(kTxtCorrelationLow, Text(kTxtBetPageTitle)),
             kTxtCorrelationNote);
    return failed;
}

bool CBETReportType::CheckSurfaceArea(COptionTableBuilder* table) const {
    const bool failed = GetResult(0).m_surfaceAreaM2PerG < 0;
    CheckRow(table, kTxtCheckArea, failed, Text(kTxtAreaNegative), kTxtAreaNegativeNote);
    return failed;
}

bool CBETReportType::CheckFitRange(COptionTableBuilder* table) const {
    const auto& r = GetResult(0);
    // Without fitted points there is no range to judge: the check counts as passed and adds no
    // row.
    if (r.m_fitX.empty()) return false;
    // Only the ends are tested, which relies on fitted pressures in rising order. A line fitted
    // from 0.06 to 0.31 fails, one from 0.05 to 0.30 passes.
    const bool failed = r.m_fitX.front() < 0.05 || r.m_fitX.back() > 0.3;
    CheckRow(table, kTxtCheckFitRange, failed, Text(kTxtFitRangeOutside), kTxtFitRangeNote);
    return failed;
}

bool CBETReportType::CalculateAndCheck(GADList& dataSets) {
    DoPlotReport(dataSets, GetDataSetCount(dataSets));
    // Returns true if at least one check failed. Each call stands on the left of ||, so all four
    // run whatever the earlier ones found.
    bool failed = CheckBETConstant(nullptr);
    failed = CheckCorrelation(nullptr) || failed;
    failed = CheckSurfaceArea(nullptr) || failed;
    failed = CheckFitRange(nullptr) || failed;
    return failed;
}

CReportDataItemBase* CBETReportType::AddCheckTable(CReportTypeData& section, CReportModel& model,
                                                   GADList& dataSets, CReportDataItemBase* after) {
    return sa::AddCheckTable(
        *this, section, model, dataSets, after,
        [&](COptionTableBuilder& t) {
            // The same checks as in CalculateAndCheck, now with a table to write to; their return
            // values are not needed.
            CheckBETConstant(&t);
            CheckCorrelation(&t);
            CheckSurfaceArea(&t);
            CheckFitRange(&t);
        },
        false);
}

// ---- the interactive editor's graphs

namespace {

// The graph's axis of that id: 1 the x axis, 2 the y axis.
CRSGraphAxisData* AxisOfKind(CReportGraphData& graph, int32_t kind) {
    for (size_t a = 0; a < graph.GetAxisCount(); ++a)
        if (CRSGraphAxisData* axis = graph.GetAxis(a); axis && axis->m_id == kind) return axis;
    return nullptr;
}

}  // namespace

// Sets up the axes with the ids 1 and 2 and one curve per data set. The result is the number of
// data sets, which can be more than the curves added if the list is shorter.
size_t CBETReportType::BuildEditorGraph(CReportModel& model, CReportGraphData& graph,
                                        GADList& dataSets, bool rouquerol) {
    graph.SetTitle(Text(rouquerol ? kTxtRouquerolPlot : kTxtTransformPlot));
    CRSGraphAxisData* x = graph.AddAxis(0, 1, CStr(u"X-Axis"));
    CRSGraphAxisData* y = graph.AddAxis(2, 2, CStr(u"Y-Axis"));
    // Replaces the provisional titles given above. It finds the axes by their ids, so both must
    // have been added first.
    SetEditorAxisTitles(graph, rouquerol);
    SetAxisRange(*x, plotSwitches[kTransformAutoX] != 0, false, plotCorners[0].m_x,
                 plotCorners[1].m_x, true);
    SetAxisRange(*y, plotSwitches[kTransformAutoY] != 0, false,
                 ToTransformDisplay(plotCorners[0].m_y), ToTransformDisplay(plotCorners[1].m_y),
                 false);
    graph.m_graphFlags = 0;
    // A negative count would turn into a huge number on conversion to size_t.
    const size_t count = static_cast<size_t>(std::max(GetDataSetCount(dataSets), 0));
    for (size_t i = 0; i < count && i < dataSets.GetCount(); ++i)
        AddStyledCurve(graph, model, dataSets.GetAt(i)->FormatTitle(), 1, 2, static_cast<int>(i), 1,
                       !rouquerol, 0);
    return count;
}

// Called for a new graph and again at each refresh, so the titles follow a change of the display
// units.
void CBETReportType::SetEditorAxisTitles(CReportGraphData& graph, bool rouquerol) const {
    if (CRSGraphAxisData* x = AxisOfKind(graph, 1))
        x->m_title = WithLabel(kTxtAxisPressure, RelativeLabel());
    CRSGraphAxisData* y = AxisOfKind(graph, 2);
    if (!y) return;
    if (!rouquerol) {
        y->m_title = WithLabel(kTxtAxisTransform, TransformLabel());
        return;
    }
    // The Rouquerol axis text takes two labels, that of the pressure first and then that of the
    // quantity.
    CWideFormat f = LoadFormat(kTxtRouquerolAxis);
    f % RelativeLabel().ToWide() % QuantityLabel().ToWide();
    y->m_title = CStr(f);
}

// Puts new numbers into the curves that BuildEditorGraph made and adds none: curve i shows result
// i.
size_t CBETReportType::RefreshEditorGraph(CReportGraphData& graph, GADList& dataSets,
                                          bool rouquerol) {
    SetEditorAxisTitles(graph, rouquerol);
    const size_t count = static_cast<size_t>(std::max(GetDataSetCount(dataSets), 0));
    for (size_t i = 0; i < count && i < graph.GetCurveCount(); ++i) {
        // A failed overlay keeps the points it had before. The first curve is refreshed in any
        // case.
        if (i > 0 && i < dataSetFailed.size() && dataSetFailed[i]) continue;
        if (CRSGraphCurveData* curve = graph.GetCurve(i)) RefreshEditorCurve(*curve, i, rouquerol);
    }
    return count;
}

void CBETReportType::RefreshEditorCurve(CRSGraphCurveData& curve, size_t i, bool rouquerol) const {
    const qvx::CNumBETCalculation& r = GetResult(i);
    curve.SetMarker(1);
    // The BET transform, or Q (1 - P/Po) for the Rouquerol plot, at each point.
    const auto ys = [&](const std::vector<double>& x, const std::vector<double>& q,
                        const std::vector<double>& transform) {
        // Walks along the pressures and takes 0 where a quantity or transform is missing, so both
        // columns end up equally long. For the Rouquerol plot, a quantity of 20 at a pressure of
        // 0.25 gives 20 * 0.75 = 15, which is then converted for display.
        std::vector<double> out;
        for (size_t k = 0; k < x.size(); ++k)
            out.push_back(rouquerol ? DVolumeAds::Formatter().ToDisplayUnits(
                                          (k < q.size() ? q[k] : 0) * (1 - x[k]))
                                    : ToTransformDisplay(k < transform.size() ? transform[k] : 0));
        return out;
    };
    if (curve.GetColumn(0) && curve.GetColumn(1)) {
        curve.GetColumn(0)->SetNumbers(r.m_fitX);
        curve.GetColumn(1)->SetNumbers(ys(r.m_fitX, r.m_fitY, r.m_fitTransform));
    }
    if (CRSGraphCurveData* other = curve.GetLinked();
        other && other->GetColumn(0) && other->GetColumn(1)) {
        other->GetColumn(0)->SetNumbers(r.m_otherX);
        other->GetColumn(1)->SetNumbers(ys(r.m_otherX, r.m_otherY, r.m_otherTransform));
    }
    // The line belongs to the transform plot and has no meaning for Q (1 - P/Po). A slope of the
    // largest double, of either sign, is not drawn.
    if (!rouquerol && std::fabs(r.m_slope) != std::numeric_limits<double>::max())
        curve.SetFitLine(ToTransformDisplay(r.m_slope), ToTransformDisplay(r.m_intercept));
}

// ---- outputs

int CBETReportType::GetSelectedOutputCount() const {
    // Only the first three outputs are pages; the error page comes in front of them when there is
    // one.
    int n = errorPage ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        if (outputs[static_cast<size_t>(i)]) ++n;
    return n;
}

CStr CBETReportType::GetDefaultTitle(int output) const {
    // The suffixes are gathered in the order in which GenerateReport numbers its pages, so a title
    // always belongs to the page of the same index. An index outside the list gives an empty
    // title.
    std::vector<unsigned> suffixes;
    if (errorPage) suffixes.push_back(kTxtErrorSuffix);
    if (outputs[kOutResults]) suffixes.push_back(kTxtResultsSuffix);
    if (outputs[kOutTransformPlot]) suffixes.push_back(kTxtTransformSuffix);
    if (outputs[kOutIsothermPlot]) suffixes.push_back(kTxtIsothermSuffix);
    if (output < 0 || static_cast<size_t>(output) >= suffixes.size()) return CStr();
    return Text(kTxtBetPageTitle) + Text(suffixes[static_cast<size_t>(output)]);
}

CReportDataItemBase* CBETReportType::GenerateReport(int output, CReportModel& model,
                                                    CReportTypeData& section, GADList& dataSets,
                                                    CReportDataItemBase* after) {
    // Comes first on each output, the error page included, and what follows is placed below the
    // item it returns.
    CReportDataItemBase* item = AddWarningsHeading(dataSets, section, after);
    if (errorPage && output == 0) return DoError(section, model, item);
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return item;
    }
    const qvx::CNumBETCalculation& r = GetResult(0);
    // With no line to show, each selected output gets this text in place of its tables or plot.
    // The wording tells a fit range cut by the report range from one that simply holds too few
    // points.
    if (r.m_fitX.size() < 2) {
        CReportTextData* t = section.AddText();
        t->SetText(Text(fitRangeClipped ? kTxtFitRangeClipped : kTxtTooFewFitPoints));
        t->SetRect({30, 0, 775, 25}, true);
        t->AlignCenter();
        PlaceItem(t, item);
        return t;
    }
    // The page is the output's own, counted among the selected outputs after the error page: a
    // second run with the same options (a refreshed window, Print after Screen, an overlay)
    // makes the same pages again.
    int index = output - (errorPage ? 1 : 0);
    for (size_t k = 0; k < 3; ++k) {
        // An unselected output is skipped before index is lowered, because || stops at its first
        // true side. With an error page, results and isotherm plot selected and output 2, index
        // starts at 1, drops to 0 at the results and picks the isotherm plot.
        if (!outputs[k] || index-- != 0) continue;
        switch (k) {
            case 0:
                return AddResultsTables(section, model, dataSets, item);
            case 1:
                return AddTransformPlot(section, model, dataSets, item);
            default:
                return AddIsothermPlot(section, model, dataSets, item);
        }
    }
    return item;
}

// Judges the stored result of the first data set. The overload below cannot know of a clipped fit
// range, so the more exact reason is put in here.
unsigned CBETReportType::AreaRefusal(double crossSection) const {
    const unsigned refusal = AreaRefusal(GetResult(0), crossSection);
    return refusal == kTxtTooFewFitPoints && fitRangeClipped ? unsigned{kTxtFitRangeClipped}
                                                             : refusal;
}

// Returns the text number of the first reason against an area, or 0 if there is none. The missing
// cross-section comes last: it alone leaves a sound line and monolayer capacity to report.
unsigned CBETReportType::AreaRefusal(const qvx::CNumBETCalculation& r, double crossSection) {
    if (r.m_fitX.size() < 2) return kTxtTooFewFitPoints;
    if (r.m_slope == 0 && r.m_slopeError == 0 && r.m_intercept == 0 && r.m_interceptError == 0 &&
        r.m_correlation == 0)
        return kTxtNoResultsValue;
    // A negative or non-finite line (a negative BET constant) has no physical monolayer: the
    // cause is named instead of numbers computed from it.
    if (!std::isfinite(r.m_slope) || !std::isfinite(r.m_intercept) || r.m_intercept < 0 ||
        r.m_slope < 0 || r.m_cB < 0)
        return kTxtNegativeConstant;
    return crossSection > 0 ? 0u : unsigned{kTxtNoCrossSection};
}

void CBETReportType::AddResultRows(COptionTableBuilder& t, double crossSection) const {
    const qvx::CNumBETCalculation& r = GetResult(0);
    const unsigned refusal = AreaRefusal(crossSection);
    // Only these two reasons end the table. Too few points are dealt with by GenerateReport before
    // a page gets here, and a missing cross-section costs just the area row.
    if (refusal == kTxtNoResultsValue || refusal == kTxtNegativeConstant) {
        t.AddRowResRes(kTxtNoResults, refusal);
        return;
    }
    // Without the adsorptive's cross-section there is no area, only the monolayer.
    if (crossSection > 0)
        t.AddValueErrorRowRes(kTxtBetSurfaceArea, 4, r.m_surfaceAreaM2PerG, r.m_surfaceAreaError,
                              Text(kTxtAreaUnit));
    else
        t.AddRowResRes(kTxtBetSurfaceArea, kTxtNoCrossSection);
    t.AddValueErrorRow(Text(kTxtBetSlope), DBETTransform(r.m_slope), DBETTransform(r.m_slopeError));
    t.AddValueErrorRow(Text(kTxtBetIntercept), DBETTransform(r.m_intercept),
                       DBETTransform(r.m_interceptError));
    t.AddValueRowRes(kTxtBetConstant, 6, r.m_cB);
    t.AddFormattedRow(Text(kTxtMonolayer), DVolumeAds(r.m_qmCm3PerG), QuantityLabel());
    t.AddValueRowRes(kTxtCorrelation, 7, r.m_correlation);
    t.AddValueRowRes(kTxtCrossSection, 4, crossSection, Text(kTxtCrossSectionUnit));
}

CReportDataItemBase* CBETReportType::AddResultsTables(CReportTypeData& section, CReportModel& model,
                                                      GADList& dataSets,
                                                      CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder results = COptionTableBuilder::ConstructAfter(
        &section, last, Text(kTxtBetResultsTitle), kLeft, kRight, model);
    const GAD* first = dataSets.GetAt(0);
    // The cross-section kept with the result stands in when the list has no first entry.
    AddResultRows(results, first ? first->m_crossSectionNm2 : GetResult(0).m_crossSectionNm2);
    results.FitHeight();
    last = results.GetTable();

    CTabularTableBuilder points =
        CTabularTableBuilder::ConstructAfter(&section, last, 3, CStr(), kLeft, kRight, model);
    struct SColumn {
        unsigned title;
        CStr label;
        int32_t width;
        const TFormatter<double>& formatter;
    };
    const SColumn columns[] = {
        {kTxtColumnPressure, RelativeLabel(), 90, DPressureRel::Formatter()},
        {kTxtColumnQuantity, QuantityLabel(), 80, DVolumeAds::Formatter()},
        {kTxtColumnTransform, TransformLabel(), 100, DBETTransform::Formatter()},
    };
    for (uint16_t c = 0; c < 3; ++c) {
        STableColumnInfo* info = points.AddColumn(c, WithLabel(columns[c].title, columns[c].label));
        if (!info) continue;
        info->m_width = columns[c].width;
        ApplyColumnFormat(*info, columns[c].formatter.GetEditFormat());
        info->m_flags = static_cast<uint8_t>((info->m_flags & ~2u) | 4u);
    }
    const qvx::CNumBETCalculation& r = GetResult(0);
    // Lists the points of the line only, not the others of the isotherm. The three vectors run in
    // parallel, one entry per fitted point.
    for (size_t k = 0; k < r.m_fitX.size(); ++k) {
        points.AddNumber(0, DPressureRel::Formatter().ToDisplayUnits(r.m_fitX[k]));
        points.AddNumber(1, ToQuantityDisplay(r.m_fitY[k]));
        points.AddNumber(2, ToTransformDisplay(r.m_fitTransform[k]));
    }
    points.FitHeight();
    return points.GetTable();
}

// Makes a curve of the fitted points with a linked one for the remaining points in a lighter
// colour. A failed data set still gets both curves and its title, but with empty columns and no
// line.
CRSGraphCurveData* CBETReportType::AddTransformCurve(CReportGraphData& graph, CReportModel& model,
                                                     size_t i, const CStr& title) {
    const qvx::CNumBETCalculation& r = GetResult(i);
    const int32_t color = GetCurveColor(static_cast<int>(i));
    auto column = [&](unsigned id, const std::vector<double>& values, bool transform) {
        CDataSetColumn* c = model.NewColumn();
        c->SetTitle(WithLabel(id, id == kTxtColumnX ? RelativeLabel() : TransformLabel()));
        std::vector<double> shown;
        shown.reserve(values.size());
        // Only the transform has a display unit to convert to here; the pressures go in as they
        // are.
        for (double v : values) shown.push_back(transform ? ToTransformDisplay(v) : v);
        c->SetNumbers(shown);
        return c;
    };
    const bool failed = i < dataSetFailed.size() && dataSetFailed[i];
    const std::vector<double> none;
    CDataSetColumn* x = column(kTxtColumnX, failed ? none : r.m_fitX, false);
    CDataSetColumn* y = column(kTxtColumnY, failed ? none : r.m_fitTransform, true);
    graph.m_graphFlags = 2;
    CRSGraphCurveData* curve = graph.AddCurve(title, x, 1, y, 2);
    curve->SetColor(color);
    curve->SetMarker(1);
    curve->SetGraphType(2);
    curve->SetLineStyle(0);
    curve->Show();

    auto linked = std::make_unique<CRSGraphCurveData>();
    linked->SetDataColumn(0, column(kTxtColumnX, failed ? none : r.m_otherX, false), 1);
    linked->SetDataColumn(1, column(kTxtColumnY, failed ? none : r.m_otherTransform, true), 2);
    // The plain pointer is taken before the move. Ownership passes to the curve, while the object
    // stays where it is and can still be styled.
    CRSGraphCurveData* other = linked.get();
    curve->LinkCurve(std::move(linked));
    other->SetGraphType(2);
    other->SetTitle(Text(kMsgLinkedCurveTitle));
    other->SetColor(LightColor(color, 0.4));
    other->SetLineStyle(0);
    // The other points use the marker after the one of their own overlay: AddTransformPlot gives
    // overlay 2 marker 2, and its other points get marker 3. The analysed sample uses 0.
    other->SetMarker(
        static_cast<uint8_t>(GetCurveMarker(static_cast<uint16_t>(i > 0 ? i + 1 : 0)) & 0xFF));
    other->Show();

    if (!failed && std::fabs(r.m_slope) != std::numeric_limits<double>::max() &&
        r.m_fitX.size() >= 2) {
        // Slope and intercept are converted in the same way as the points, so that the line passes
        // through them in each display unit.
        CRSGraphOverlayData* fit =
            curve->SetFitLine(ToTransformDisplay(r.m_slope), ToTransformDisplay(r.m_intercept));
        fit->m_color = LightColor(color, 0.5);
        fit->m_shown = 1;
        fit->m_styleNumber = 0;
    }
    return curve;
}

CReportDataItemBase* CBETReportType::AddTransformPlot(CReportTypeData& section, CReportModel& model,
                                                      GADList& dataSets,
                                                      CReportDataItemBase* after) {
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return after;
    }
    CReportGraphData* graph = section.AddGraph();
    graph->SetRect({kLeft, 0, kRight, 650}, true);
    PlaceItem(graph, after);
    graph->SetTitle(Text(kTxtTransformPlot));
    CRSGraphAxisData* xAxis = graph->AddAxis(0, 1, WithLabel(kTxtAxisPressure, RelativeLabel()));
    CRSGraphAxisData* yAxis = graph->AddAxis(2, 2, WithLabel(kTxtAxisTransform, TransformLabel()));
    // Stored pressure limits in reverse order turn the x axis around; the y axis is never
    // reversed. The y limits are kept in the stored unit and converted here.
    SetAxisRange(*xAxis, plotSwitches[kTransformAutoX] != 0, false, plotCorners[0].m_x,
                 plotCorners[1].m_x, true);
    SetAxisRange(*yAxis, plotSwitches[kTransformAutoY] != 0, false,
                 ToTransformDisplay(plotCorners[0].m_y), ToTransformDisplay(plotCorners[1].m_y),
                 false);
    yAxis->m_furtherBytes[0] = 0;
    AddTransformCurve(*graph, model, 0, dataSets.GetAt(0)->FormatTitle());
    if (plotSwitches[kTransformOverlays] && dataSets.GetCount() >= 2) {
        for (size_t i = 1; i < dataSets.GetCount(); ++i) {
            CRSGraphCurveData* c =
                AddTransformCurve(*graph, model, i, dataSets.GetAt(i)->FormatTitle());
            // AddTransformCurve gives every curve marker 1; overlays are told apart by replacing
            // it afterwards.
            c->SetMarker(static_cast<uint8_t>(GetCurveMarker(static_cast<uint16_t>(i)) & 0xFF));
        }
    }
    return graph;
}

// Draws the measured quantities and, linked to them, the quantities of the BET model at the same
// pressures.
CRSGraphCurveData* CBETReportType::AddIsothermCurve(CReportGraphData& graph, CReportModel& model,
                                                    size_t i, const CStr& title) {
    const qvx::CNumBETCalculation& r = GetResult(i);
    std::vector<double> xs, qs, model_;
    if (!(i < dataSetFailed.size() && dataSetFailed[i])) {
        double previous = -1;
        for (size_t k = 0; k < r.m_x.size() && k < r.m_y.size(); ++k) {
            const double x = r.m_x[k];
            // Ends at the first fall in pressure and at saturation: of 0.1, 0.5, 0.9, 0.7 the
            // first three points are drawn.
            if (x < previous || x >= 1) break;
            previous = x;
            xs.push_back(x);
            qs.push_back(ToQuantityDisplay(r.m_y[k]));
            // A missing model value becomes 0, so that all three columns keep the same length.
            model_.push_back(ToQuantityDisplay(k < r.m_model.size() ? r.m_model[k] : 0));
        }
    }
    auto column = [&](unsigned id, const std::vector<double>& values) {
        CDataSetColumn* c = model.NewColumn();
        c->SetTitle(WithLabel(id, id == kTxtColumnX ? RelativeLabel() : QuantityLabel()));
        c->SetNumbers(values);
        return c;
    };
    graph.m_graphFlags = 2;
    CRSGraphCurveData* curve =
        graph.AddCurve(title, column(kTxtColumnX, xs), 1, column(kTxtColumnY, qs), 2);
    curve->SetColor(GetCurveColor(static_cast<int>(i)));
    curve->SetGraphType(2);
    curve->SetLineStyle(0);
    curve->Show();
    auto linked = std::make_unique<CRSGraphCurveData>();
    linked->SetDataColumn(0, column(kTxtColumnX, xs), 1);
    linked->SetDataColumn(1, column(kTxtColumnY, model_), 2);
    CRSGraphCurveData* bet = linked.get();
    curve->LinkCurve(std::move(linked));
    bet->SetGraphType(1);
    bet->SetStyleByte18(1);
    bet->SetTitle(Text(kTxtBetModel));
    bet->SetColor(LightColor(GetCurveColor(static_cast<int>(i)), 0.5));
    bet->SetLineStyle(0);
    bet->Show();
    return curve;
}

CReportDataItemBase* CBETReportType::AddIsothermPlot(CReportTypeData& section, CReportModel& model,
                                                     GADList& dataSets,
                                                     CReportDataItemBase* after) {
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return after;
    }
    CReportGraphData* graph = section.AddGraph();
    graph->SetRect({kLeft, 0, kRight, 650}, true);
    PlaceItem(graph, after);
    graph->SetTitle(Text(kTxtIsothermPlot));
    CRSGraphAxisData* xAxis = graph->AddAxis(0, 1, WithLabel(kTxtAxisPressure, RelativeLabel()));
    CRSGraphAxisData* yAxis = graph->AddAxis(2, 2, QuantityLabel());
    if (plotSwitches[kIsothermAutoX]) {
        xAxis->m_options[1] = xAxis->m_options[2] = 1;
    } else {
        SetAxisRange(*xAxis, false, false, plotCorners[2].m_x, plotCorners[3].m_x, true);
    }
    if (plotSwitches[kIsothermAutoY]) {
        // The upper end is worked out from the analysed sample alone. Without points both ends
        // stay automatic.
        const qvx::CNumBETCalculation& r = GetResult(0);
        yAxis->m_options[1] = 1;
        yAxis->m_options[2] = 1;
        if (!r.m_y.empty()) {
            const TFormatter<double>& q = DVolumeAds::Formatter();
            // Despite their names, m ends as the largest quantity and s as the smallest; each
            // starts at the opposite limit of the formatter so that the first point replaces it.
            double m = q.GetMinimum(), s = q.GetMaximum();
            for (double y : r.m_y) {
                m = std::max(m, y);
                s = std::min(s, y);
            }
            yAxis->m_options[2] = 0;
            // Leaves headroom of a twentieth of the sum of both magnitudes. Quantities from 10 to
            // 100 give 100 + 0.05 * 110 = 105.5. The conversion to the display unit comes last, as
            // the points are in the stored unit.
            yAxis->m_storedMax = ToQuantityDisplay(m + 0.1 * 0.5 * (std::fabs(s) + std::fabs(m)));
        }
    } else {
        // The isotherm plot has corners 2 and 3 to itself, with quantities as y values, so they
        // are converted as such and not as transforms.
        SetAxisRange(*yAxis, false, false, ToQuantityDisplay(plotCorners[2].m_y),
                     ToQuantityDisplay(plotCorners[3].m_y), false);
    }
    yAxis->m_furtherBytes[0] = 0;
    AddIsothermCurve(*graph, model, 0, dataSets.GetAt(0)->FormatTitle());
    if (plotSwitches[kIsothermOverlays]) {
        // Overlays start at 1, since index 0 is the analysed sample drawn above; the index also
        // selects the result, the colour and the marker.
        for (size_t i = 1; i < dataSets.GetCount(); ++i) {
            CRSGraphCurveData* c =
                AddIsothermCurve(*graph, model, i, dataSets.GetAt(i)->FormatTitle());
            c->SetMarker(static_cast<uint8_t>(GetCurveMarker(static_cast<uint16_t>(i)) & 0xFF));
        }
    }
    return graph;
}
