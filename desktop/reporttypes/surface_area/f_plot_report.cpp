/*
 * Divides each adsorption point by a reference isotherm interpolated at the same relative pressure
 * and presents the ratios as a table and a graph. Calculate fills two parallel vectors, selected
 * and referenceValues, and both the table and the curves read their numbers from them. These
 * vectors hold one data set at a time, so Calculate has to run for a data set before its rows or
 * curve are built. The stored options are written and read back in one fixed order, with version
 * checks for older records.
 */
#include "desktop/reporttypes/surface_area/f_plot_report.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/calc/akima.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

CFPlotReportType::CFPlotReportType() : TReportType(kTxtFPlotName, kTxtFPlotName) {
    SetDefaults();
}

CFPlotReportType::CFPlotReportType(CCoordSubset* parent)
    : TReportType(parent, kTxtFPlotName, kTxtFPlotName) {
    // Inside a constructor the virtual call resolves to this class's own SetDefaults, so the
    // options are set before any record is read.
    SetDefaults();
}

void CFPlotReportType::SetDefaults() {
    // The table is never left empty here: one point at (0, 0) stands for no reference data. With
    // it the range in Calculate runs from 0 to 0, so only points at pressure 0 could be kept.
    reference.assign(1, CMMPoint(0, 0));
    referenceSample.Clear();
    referenceText = CStr();
    tableSelected = 1;
    graphSelected = 1;
    plot.SetDefaults();
    pressureRange.SetDefaults();
}

uint32_t CFPlotReportType::GetDataSize() const {
    // The range is written to a scratch stream just to measure its length. The sum covers the same
    // parts that WriteData emits, so a field added there needs its bytes added here.
    COutStream range;
    pressureRange.Write(range);
    return 18 * static_cast<uint32_t>(reference.size()) + referenceSample.GetDataSize() +
           referenceText.GetStreamSize() + static_cast<uint32_t>(plot.GetDataSize()) +
           static_cast<uint32_t>(range.Bytes().size()) + 7;
}

uint16_t CFPlotReportType::WriteData(COutStream& out) const {
    // The order of these writes is the record format. ReadData takes the fields back in the same
    // sequence, so a change here needs a new version and a matching branch there.
    sa::WritePoints(out, reference);
    referenceSample.Write(out);
    referenceText.Write(out);
    out.PutU16(tableSelected);
    out.PutU16(graphSelected);
    if (!sa::WritePlot(out, plot)) return 0;
    pressureRange.Write(out);
    return 1;
}

uint16_t CFPlotReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    // Version 0 and versions above kVersion are refused before anything is read, because their
    // layout is not known here.
    if (v == 0 || v > kVersion) return 0;
    if (v < 4 && !SkipOldReportHeader(in)) return 0;
    sa::ReadPoints(in, reference);
    if (!referenceSample.Read(in)) return 0;
    // A version 1 record holds no reference text, so the path of the reference file just read
    // takes its place.
    if (v >= 2)
        referenceText.Read(in);
    else
        referenceText = referenceSample.GetFullPath();
    tableSelected = in.GetU16() != 0 ? 1 : 0;
    graphSelected = in.GetU16() != 0 ? 1 : 0;
    if (!sa::ReadPlot(in, plot)) return 0;
    CPressureRange range;
    if (!sa::ReadPressureRange(in, v >= 3, range)) return 0;
    pressureRange.Set(range.GetLow(), range.GetHigh(), range.GetFlag());
    if (!in.Ok()) return 0;
    // A damaged record: a range or reference point that is no relative pressure and quantity
    // reads as the defaults, never as options.
    const double low = pressureRange.GetLow(), high = pressureRange.GetHigh();
    // The finite tests are needed because every comparison with NaN is false, so a NaN bound would
    // pass the range tests. A range of 0.2 to 1.2 fails on its upper bound and is reset as a
    // whole, not clipped to 1.0.
    if (!std::isfinite(low) || !std::isfinite(high) || low < 0 || high > 1.0 || low > high ||
        pressureRange.GetFlag() != 1)
        pressureRange.SetDefaults();
    // One bad point rejects the whole table, since dropping it alone would silently change the
    // interpolated reference around it.
    const bool tableOk = std::all_of(reference.begin(), reference.end(), [](const CMMPoint& p) {
        return std::isfinite(p.m_x) && std::isfinite(p.m_y) && p.m_x >= 0 && p.m_x <= 1.0 &&
               p.m_y >= 0;
    });
    if (!tableOk || reference.empty()) reference.assign(1, CMMPoint(0, 0));
    return 1;
}

// ---- calculation

unsigned CFPlotReportType::Calculate(const GAD& d, const std::vector<CMMPoint>& points) {
    // Emptied first, so that a failed calculation never leaves another data set's points.
    selected.clear();
    referenceValues.clear();
    if (referenceSample.GetFullPath().IsEmpty()) return kTxtFPlotNoReferenceFile;
    CXYPoints chosen;
    // Only the points this report type selects are taken, as relative pressures, the same scale as
    // the reference table.
    d.GetReportPoints(chosen, GAD::kRelative, kCode);
    for (const SXYPoint& p : chosen) selected.emplace_back(p.x, p.y);
    if (selected.empty()) return kTxtFPlotNoPoints;
    if (points.empty()) return kTxtFPlotNoReferencePoints;
    std::vector<qvx::CAxisPoint> table;
    table.reserve(points.size());
    for (const CMMPoint& p : points) table.push_back({p.m_x, p.m_y});
    qvx::CAkima spline;
    spline.Fit(table, table.size(), 0, 0, false, false);
    // The range runs from the first reference pressure to the largest, whatever lies between.
    const double low = points.front().m_x;
    // For reference pressures 0.05, 0.60 and 0.40 the range is 0.05 to 0.60: a point at 0.50 is
    // kept and one at 0.02 is dropped.
    double high = 0;
    for (const CMMPoint& p : points) high = std::max(high, p.m_x);
    referenceValues.clear();
    std::vector<CMMPoint> kept;
    for (const CMMPoint& s : selected) {
        // Both ends are inclusive, and points outside are dropped so that the spline is never
        // evaluated beyond the reference data.
        if (low <= s.m_x && s.m_x <= high) {
            kept.push_back(s);
            // Without a valid spline the reference becomes 0, which the table and the curve both
            // treat as having no ratio.
            referenceValues.emplace_back(s.m_x, spline.IsValid() ? spline.Evaluate(s.m_x) : 0);
        }
    }
    // Replacing the selection with the kept points makes entry i of both vectors belong to the
    // same pressure, which the table and the curve rely on.
    selected = kept;
    return referenceValues.empty() ? unsigned{kTxtFPlotNoneInReference} : 0u;
}

bool CFPlotReportType::DoPlotReport(GADList& list, int count) {
    return sa::RunPlotStep(*this, m_notes, list, count, failed, dataSetFailed,
                           [this](const GAD& d) {
                               // Calculate answers 0 for success and a text number for failure, so
                               // the code is turned into a message and then into the true or false
                               // this step returns.
                               const unsigned code = Calculate(d, reference);
                               if (code != 0) AddErrorRes(code);
                               return code == 0;
                           });
}

// Draws whatever Calculate left in the working vectors; index only chooses the curve's name,
// colour and marker.
CRSGraphCurveData* CFPlotReportType::AddRatioCurve(CReportModel& model, CReportGraphData& graph,
                                                   int index, int32_t xAxis, int32_t yAxis) {
    std::vector<double> xs, fs;
    for (size_t i = 0; i < selected.size(); ++i) {
        // When the reference table is empty, Calculate returns with points selected but no
        // reference values, so the size test yields 0 instead of reading past the end.
        const double ref = i < referenceValues.size() ? referenceValues[i].m_y : 0;
        if (ref == 0) continue;  // no ratio to a zero reference
        xs.push_back(selected[i].m_x);
        fs.push_back(selected[i].m_y / ref);
    }
    CDataSetColumn* x = model.NewColumn();
    x->SetTitle(Text(kTxtFPlotAxisPressure));
    x->SetNumbers(xs);
    CDataSetColumn* y = model.NewColumn();
    y->SetTitle(Text(kTxtFPlotAxisRatio));
    y->SetNumbers(fs);
    CWideFormat name = LoadFormat(kTxtFPlotCurve);
    name % index;
    CRSGraphCurveData* curve = graph.AddCurve(CStr(name), x, xAxis, y, yAxis);
    curve->SetGraphType(3);
    curve->SetColor(GetCurveColor(index));
    curve->SetLineStyle(0);
    curve->SetMarker(static_cast<uint8_t>(GetCurveMarker(static_cast<uint16_t>(index)) & 0xFF));
    curve->Show();
    return curve;
}

// ---- outputs

int CFPlotReportType::GetSelectedOutputCount() const {
    return sa::OutputCount(failed, tableSelected, graphSelected);
}

int CFPlotReportType::GetOutputKind(int output) const {
    return sa::OutputKind(output, failed, tableSelected, graphSelected);
}

CStr CFPlotReportType::GetDefaultTitle(int output) const {
    return sa::OutputTitle(kTxtFPlotPageBase, GetOutputKind(output));
}

CReportDataItemBase* CFPlotReportType::GenerateReport(int output, CReportModel& model,
                                                      CReportTypeData& section, GADList& dataSets,
                                                      CReportDataItemBase* after) {
    // After a failed calculation output 0 is the error page, so this test comes before any data
    // set is touched.
    if (failed && output == 0) return DoError(section, model, after);
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return after;
    }
    // The working vectors may still describe another data set, so the first one is calculated
    // again before either output reads them.
    Calculate(*dataSets.GetAt(0), reference);
    if (GetOutputKind(output) == kTable) return AddTable(section, model, after);
    return AddGraph(section, model, dataSets, after);
}

CReportDataItemBase* CFPlotReportType::AddTable(CReportTypeData& section, CReportModel& model,
                                                CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder head = COptionTableBuilder::ConstructAfter(
        &section, last, Text(kTxtFPlotTable), kLeft, kRight, model);
    head.AddRowRes(kTxtFPlotReferenceSample, referenceSample.GetFullPath());
    head.FitHeight();
    last = head.GetTable();
    CTabularTableBuilder t =
        CTabularTableBuilder::ConstructAfter(&section, last, 4, CStr(u" "), kLeft, kRight, model);
    const TFormatter<double>& pf = DPressureRel::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    const CStr titles[] = {sa::Label(kTxtFPlotColumnPressure, pf.GetUnitsText()),
                           sa::Label(kTxtFPlotColumnQuantity, qf.GetUnitsText()),
                           sa::Label(kTxtFPlotColumnReference, qf.GetUnitsText()),
                           Text(kTxtFPlotColumnRatio)};
    const SNumberFormat formats[] = {pf.GetEditFormat(), qf.GetEditFormat(), qf.GetEditFormat(),
                                     FixedFormat(0, 4)};
    for (uint16_t c = 0; c < 4; ++c)
        if (STableColumnInfo* info = t.AddColumn(c, titles[c]))
            ApplyColumnFormat(*info, formats[c]);
    const DVolumeAds zero(0.0);
    for (size_t i = 0; i < selected.size(); ++i) {
        const double ref = i < referenceValues.size() ? referenceValues[i].m_y : 0;
        // The first three columns are converted to display units, while the ratio is taken from
        // the stored values because the units cancel: 12 against a reference of 8 gives 1.5.
        t.AddNumber(0, pf.ToDisplayUnits(selected[i].m_x));
        t.AddNumber(1, qf.ToDisplayUnits(selected[i].m_y));
        t.AddNumber(2, qf.ToDisplayUnits(ref));
        // A reference shown as zero gives no ratio.
        t.AddNumber(3, zero.DiffersAsText(ref) ? selected[i].m_y / ref
                                               : std::numeric_limits<double>::quiet_NaN());
    }
    t.FitHeight();
    return t.GetTable();
}

CReportDataItemBase* CFPlotReportType::AddGraph(CReportTypeData& section, CReportModel& model,
                                                GADList& dataSets, CReportDataItemBase* after) {
    CReportGraphData* graph = section.AddGraph();
    graph->SetRect({kLeft, 0, kRight, 650}, true);
    sa::PlaceBelow(graph, after, 6);
    graph->SetTitle(Text(kTxtFPlotGraph));
    CRSGraphAxisData* x = graph->AddAxis(
        0, 1, sa::Label(kTxtFPlotAxisPressure, DPressureRel::Formatter().GetUnitsText()));
    CRSGraphAxisData* y = graph->AddAxis(2, 2, Text(kTxtFPlotAxisRatio));
    sa::SetAxisRange(*x, plot.m_xAuto != 0, plot.m_xMin, plot.m_xMax, true);
    sa::SetAxisRange(*y, plot.m_yAuto != 0, plot.m_yMin, plot.m_yMax, false);
    graph->m_graphFlags = 2;
    auto titled = [](const GAD& d, const CStr& file) {
        CWideFormat f = MakeFormat(u"%s : %s  = %s");
        f % d.FormatTitle().ToWide() % Text(kTxtFPlotReferenceSample).ToWide() % file.ToWide();
        return CStr(f);
    };
    const GAD* first = dataSets.GetAt(0);
    // The first data set's curve must be added before the overlay loop, which overwrites the
    // working vectors.
    AddRatioCurve(model, *graph, 0, 1, 2)->SetTitle(titled(*first, referenceSample.GetFileName()));
    if (plot.m_fifth) {
        for (size_t k = 1; k < dataSets.GetCount(); ++k) {
            const GAD* d = dataSets.GetAt(k);
            // Each overlay is compared with its own sample's reference isotherm; one without an
            // f-plot gets no curve, and one whose calculation fails shows no
            // points.
            const auto* own =
                d ? dynamic_cast<CFPlotReportType*>(d->FindReportType(kCode)) : nullptr;
            if (!own) continue;
            // The overlay is calculated in this object with the other report's reference table, so
            // the other report's own working vectors stay untouched.
            Calculate(*d, own->reference);
            AddRatioCurve(model, *graph, static_cast<int>(k), 1, 2)
                ->SetTitle(titled(*d, own->referenceSample.GetFileName()));
        }
        // Puts the first data set's points back, so that the working vectors do not keep those of
        // the last overlay.
        Calculate(*first, reference);
    }
    return graph;
}

CReportDataItemBase* CFPlotReportType::AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                                         const CExportOptions&,
                                                         CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, last, GetTitle(), kLeft, kRight, model);
    t.AddRowRes(kTxtFPlotReferenceSample, referenceSample.GetFullPath());
    t.AddYesNoRowRes(kTxtFPlotTable, tableSelected != 0);
    t.AddYesNoRowRes(kTxtFPlotGraph, graphSelected != 0);
    if (graphSelected) {
        t.AddYesNoRowRes(kTxtOptGraphOverlays, plot.m_fifth != 0);
        t.AddYesNoRowRes(kTxtOptGraphAutoX, plot.m_xAuto != 0);
        // The axis limits are listed only when automatic scaling is off, as they are the ones
        // entered for a fixed axis.
        if (!plot.m_xAuto)
            t.AddRangeRow(Text(kTxtOptGraphRangeX), DPressureRel(plot.m_xMin),
                          DPressureRel(plot.m_xMax));
        t.AddYesNoRowRes(kTxtOptGraphAutoY, plot.m_yAuto != 0);
        if (!plot.m_yAuto)
            t.AddRangeRow(Text(kTxtOptGraphRangeY), DGeneric4(plot.m_yMin), DGeneric4(plot.m_yMax));
    }
    t.FitHeight();
    return t.GetTable();
}
