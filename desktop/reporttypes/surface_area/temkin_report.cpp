/*
 * Fits the straight line Q = B ln P + A to the selected points of an adsorption isotherm, derives
 * RT/B and K = exp(A/B) from it, and shows them as tables and plots. Calculate takes the points of
 * one data set and hands them to FitTemkin, which leaves its outcome in members that the checks,
 * the results page and the curve drawing then read. Those members hold one data set at a time, so
 * Calculate has to run for a data set before anything about it is drawn or listed. Pressures,
 * quantities and the fit stay in stored units; RT/B, K and their errors are already in display
 * units. The stored options travel separately through WriteData and ReadData, whose field order
 * has to agree.
 */
#include "desktop/reporttypes/surface_area/temkin_report.h"

#include <cmath>
#include <limits>
#include <utility>

#include "desktop/records/file_spec.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

// Upper bound for both ends of a pressure range read from a record. A stored range of 0 to
// 2000000, for instance, is replaced by the default 0 to 1000.
constexpr double kTemkinLargestPressure = 1e6;

// The display value of a natural-log pressure of 0: the shift the user's pressure unit adds.
double TemkinLnShift() {
    // A change of pressure unit multiplies P by a factor c, and ln(cP) = ln P + ln c, so the
    // display value of 0 is exactly ln c. With a factor of 10 the shift is 2.303.
    return DLnPressureAbs::Formatter().ToDisplayUnits(0.0);
}

}  // namespace

CTemkinReportType::CTemkinReportType() : TReportType(kTxtTemkinTitle, kTxtTemkinName) {
    SetDefaults();
}

CTemkinReportType::CTemkinReportType(CCoordSubset* parent)
    : TReportType(parent, kTxtTemkinTitle, kTxtTemkinName) {
    SetDefaults();
}

// Resets the stored options only; the selected points and the fit are left as they are. ReadData
// also calls this halfway through a record, so an option added here is reset there too, unless it
// is read after that call.
void CTemkinReportType::SetDefaults() {
    useMonolayer = 0;
    monolayerCapacity = 1;
    useHeat = 0;
    heatOfAdsorption = 1;
    resultsSelected = 1;
    temkinPlotSelected = 1;
    isothermPlotSelected = 0;
    optionFlags = {1, 0, 0};
    temkinPlot.SetDefaults();
    isothermPlot.SetDefaults();
    // The same limits are the fallback in ReadData for an unusable range, so change both together.
    pressureRange.Set(0, 1000, 0);
}

// Has to follow WriteData: the eight 16-bit fields and two doubles written there account for 32
// bytes of the constant. The pressure range is written to a scratch stream because its size is
// taken from the bytes it actually produces.
uint32_t CTemkinReportType::GetDataSize() const {
    COutStream range;
    pressureRange.Write(range);
    return static_cast<uint32_t>(temkinPlot.GetDataSize() + isothermPlot.GetDataSize() +
                                 range.Bytes().size()) +
           33;
}

// The order is the one ReadData expects for a level 3 record. The version byte is not written
// here, and a plot that cannot be written ends the record with a return of 0.
uint16_t CTemkinReportType::WriteData(COutStream& out) const {
    out.PutU16(useMonolayer);
    out.PutF64(monolayerCapacity);
    out.PutU16(useHeat);
    out.PutF64(heatOfAdsorption);
    out.PutU16(resultsSelected);
    out.PutU16(temkinPlotSelected);
    if (!sa::WritePlot(out, temkinPlot)) return 0;
    out.PutU16(isothermPlotSelected);
    if (!sa::WritePlot(out, isothermPlot)) return 0;
    for (uint16_t f : optionFlags) out.PutU16(f);
    pressureRange.Write(out);
    return 1;
}

uint16_t CTemkinReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    // A record from a newer version is refused, as its layout cannot be known here.
    if (v == 0 || v > kVersion) return 0;
    // The level tells which optional blocks the record has: from 2 on the isotherm plot, from 3 on
    // the option flags. Records of version 3 and later have them all; older ones carry their level
    // in a byte behind the old header.
    uint8_t level = 3;
    if (v < 3) {
        if (!SkipOldReportHeader(in)) return 0;
        level = in.GetU8();
    }
    useMonolayer = in.GetU16();
    monolayerCapacity = in.GetF64();
    useHeat = in.GetU16();
    heatOfAdsorption = in.GetF64();
    resultsSelected = in.GetU16();
    temkinPlotSelected = in.GetU16();
    // A failure is only remembered here and returned further down. By then members have been
    // overwritten, so after a return of 0 the options are neither the old ones nor a complete new
    // set.
    bool ok = in.Ok() && sa::ReadPlot(in, temkinPlot);
    // A damaged capacity, heat or plot corner makes the whole record suspect: start again from
    // the defaults and read the rest over them.
    const TFormatter<double>& lnf = DLnPressureAbs::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    // Tests a corner of the Temkin plot, whose x is a logarithm of pressure: it may be negative,
    // so the limits come from the ln P formatter and not from the pressure one.
    auto corner = [&](double x, double y) {
        return sa::Inside(x, lnf.GetMinimum(), lnf.GetMaximum()) &&
               sa::Inside(y, qf.GetMinimum(), qf.GetMaximum());
    };
    if (!sa::FormatterHolds(DMonolayerCapacity::Formatter(), monolayerCapacity) ||
        !sa::FormatterHolds(DHeatOfAdsorption::Formatter(), heatOfAdsorption) ||
        !corner(temkinPlot.m_xMin, temkinPlot.m_yMin) ||
        !corner(temkinPlot.m_xMax, temkinPlot.m_yMax))
        SetDefaults();
    // A level 1 record has no isotherm plot, so the plot stays off unless the block below switches
    // it on.
    isothermPlotSelected = 0;
    if (level >= 2) {
        isothermPlotSelected = in.GetU16();
        if (ok) ok = sa::ReadPlot(in, isothermPlot);
    }
    if (level >= 3) {
        for (uint16_t& f : optionFlags) f = in.GetU16();
    } else {
        optionFlags = {1, 0, 0};
    }
    if (!ok) return 0;
    CPressureRange range;
    if (!sa::ReadPressureRange(in, v >= 2, range)) return 0;
    // The high end is tested against the low one, so a reversed range is caught as well: 500 to
    // 100 fails the second test and becomes 0 to 1000.
    double low = range.GetLow(), high = range.GetHigh();
    // A range that is no pressure range reads as the default one.
    if (!sa::Inside(low, 0, kTemkinLargestPressure) ||
        !sa::Inside(high, low, kTemkinLargestPressure)) {
        low = 0;
        high = 1000;
    }
    pressureRange.Set(low, high, 0);
    return in.Ok() ? 1 : 0;
}

bool CTemkinReportType::WantsOverlays() const {
    // An overlay option counts only while its own plot is selected; otherwise GenerateReport would
    // calculate the other data sets for a page that is not produced.
    return (temkinPlotSelected && temkinPlot.m_fifth) ||
           (isothermPlotSelected && isothermPlot.m_fifth);
}

// Replaces the points and the fit of whichever data set was calculated before. A caller that moves
// on to another data set has to calculate the first one again if later code still needs it.
void CTemkinReportType::Calculate(const GAD& d) {
    selectedPressure.clear();
    selectedQuantity.clear();
    CXYPoints points;
    d.GetReportPoints(points, GAD::kAbsolute, kCode);
    for (const SXYPoint& p : points) {
        selectedPressure.push_back(p.x);
        selectedQuantity.push_back(p.y);
    }
    // FitTemkin returns false for fewer than two points above zero pressure and also for a
    // negative pressure. Its other failures return true and show only in the fitted flag.
    if (!FitTemkin(d.m_analysisTemperatureK)) AddErrorRes(kTxtTemkinTooFewPoints);
}

// The return value says whether the points could be used, not whether there is a result: only the
// fitted flag says that. Everything is cleared first, so each early return leaves zeros and not
// the numbers of the previous data set.
bool CTemkinReportType::FitTemkin(double temperatureK) {
    lnPressure.clear();
    modelQuantity.clear();
    fit = qvx::CLinearFit();
    result = resultError = constant = constantError = 0;
    fitted = false;
    // A point at zero pressure has no logarithm: it stays listed but takes no part in the fit.
    std::vector<double> x, y;
    for (size_t k = 0; k < selectedPressure.size(); ++k) {
        const double p = selectedPressure[k];
        // Leaving here makes lnPressure shorter than selectedPressure, which is why code that
        // reads both checks the index against lnPressure as well.
        if (p < 0) return false;
        // Minus infinity holds the place of a zero pressure, so that lnPressure keeps the same
        // indexes as selectedPressure. Readers recognise it with isfinite.
        lnPressure.push_back(p > 0 ? std::log(p) : -std::numeric_limits<double>::infinity());
        if (p > 0) {
            x.push_back(lnPressure.back());
            y.push_back(selectedQuantity[k]);
        }
    }
    if (x.size() < 2) return false;
    // There were enough points, so this returns true to keep Calculate from reporting too few; the
    // results page shows that there is no line.
    if (!fit.FitPoints(x, y)) return true;
    const double b = fit.m_slope, a = fit.m_intercept;
    // A flat line gives an infinite RT/B and K: report that rather than numbers made from it.
    if (b == 0 || !std::isfinite(b) || !std::isfinite(a)) {
        AddErrorRes(kTxtTemkinNoLine);
        return true;
    }
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    // The slope is a quantity per unit of ln P. A pressure unit only shifts ln P and does not
    // stretch it, so the quantity formatter alone converts the slope and its error.
    const double bd = qf.ToDisplayUnits(b), sbd = qf.ToDisplayUnits(fit.m_slopeError);
    const double rt = temperatureK * kGasConstantKJ;
    result = rt / bd;
    // First-order error of RT/B: the relative error is that of the slope. With RT = 2.5, slope 5
    // and slope error 0.1, the result is 0.5 and its error 2.5 * 0.1 / 25 = 0.01, 2% in both
    // cases.
    resultError = rt * sbd / (bd * bd);
    // In the Temkin model B = Qm RT / q, with Qm the monolayer capacity and q the heat, so RT/B is
    // q/Qm. Multiplying by a known Qm leaves the heat.
    if (useMonolayer) {
        const double qm = DMonolayerCapacity::Formatter().ToDisplayUnits(monolayerCapacity);
        result *= qm;
        resultError *= qm;
    }
    // Dividing by a known heat leaves 1/Qm, or, when the capacity was applied too, the ratio of
    // the fitted heat to the entered one, which is 1 when they agree. AddResultRows picks label
    // and unit by the same two flags.
    if (useHeat) {
        const double dq = DHeatOfAdsorption::Formatter().ToDisplayUnits(heatOfAdsorption);
        result /= dq;
        resultError /= dq;
    }
    // Moves the intercept to the logarithm of the display pressure. With intercept 20, slope 5 and
    // a unit whose numbers are ten times larger, it is 20 - 5 * 2.303 = 8.49, and K falls from
    // exp(4) = 54.6 to exp(1.70) = 5.46, a tenth, so that K P stays the same.
    const double ad = qf.ToDisplayUnits(a) - bd * TemkinLnShift();
    constant = std::exp(ad / bd);
    // The relative error of K is that of A/B, which no unit changes: it is taken from the fit
    // itself, so that the error moves with K from one pressure unit to another. (The intercept
    // against the logarithm of another pressure unit has another error, which display(σA) is
    // not.)
    constantError = constant * std::hypot(a * fit.m_slopeError / (b * b), fit.m_interceptError / b);
    // A/B above about 709 overflows. The fitted flag is still false here, so the pages treat this
    // like a missing line.
    if (!std::isfinite(constant)) {
        // exp(A/B) beyond the doubles: no constant to show.
        result = resultError = constant = constantError = 0;
        AddErrorRes(kTxtTemkinNoLine);
        return true;
    }
    // The model stays in stored units and has one entry per selected point. The 0 at zero pressure
    // is a placeholder that AddCurves skips.
    for (double p : selectedPressure) modelQuantity.push_back(p > 0 ? b * std::log(p) + a : 0);
    fitted = true;
    return true;
}

bool CTemkinReportType::DoPlotReport(GADList& list, int count) {
    return sa::RunFitPlotStep(*this, list, count, 65536, failed, dataSetFailed,
                              [this](const GAD& d) {
                                  // The answer for a data set is whether it gave a line with a
                                  // usable K; the points and the fit stay in the members
                                  // afterwards.
                                  Calculate(d);
                                  return selectedPressure.size() > 1 && fitted;
                              });
}

bool CTemkinReportType::CalculateAndCheck(GADList& dataSets) {
    DoPlotReport(dataSets, GetDataSetCount(dataSets));
    // True means that a check failed. Without a fitted line the constant is 0, which fails the
    // first test; a constant of exactly 1 passes. AddValidationTable repeats both conditions and
    // has to change with them.
    return constant < 1 || result < 0;
}

CReportDataItemBase* CTemkinReportType::AddValidationTable(CReportTypeData& section,
                                                           CReportModel& model, GADList& dataSets,
                                                           CReportDataItemBase* after) {
    return sa::AddCheckTable(*this, section, model, dataSets, after, [&](COptionTableBuilder& t) {
        sa::CheckRow(&t, kTxtTemkinConstant, constant < 1, kTxtTemkinConstantLow,
                     kTxtTemkinConstantLowNote);
        sa::CheckRow(&t, kTxtTemkinResultHeat, result < 0, kTxtTemkinResultNegative,
                     kTxtTemkinResultNegativeNote);
    });
}

// ---- options report

CReportDataItemBase* CTemkinReportType::AddOptionsSection(CReportTypeData& page,
                                                          CReportModel& model,
                                                          const CExportOptions&,
                                                          CReportDataItemBase* after) {
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, after, GetTitle(), kLeft, kRight, model);
    t.AddYesNoRowRes(kTxtTemkinOptMonolayer, useMonolayer != 0);
    if (useMonolayer) {
        DMonolayerCapacity qm;
        qm.SetValue(monolayerCapacity);
        t.AddFormattedRow(Text(kTxtTemkinOptMonolayerValue), qm, qm.GetUnitsText());
    }
    t.AddYesNoRowRes(kTxtTemkinOptHeat, useHeat != 0);
    if (useHeat) {
        DHeatOfAdsorption heat;
        heat.SetValue(heatOfAdsorption);
        t.AddFormattedRow(Text(kTxtTemkinOptHeatValue), heat, Text(kTxtTemkinHeatUnit));
    }
    t.AddYesNoRowRes(kTxtTemkinOptResults, resultsSelected != 0);
    t.AddYesNoRowRes(kTxtTemkinOptPlot, temkinPlotSelected != 0);
    t.AddYesNoRowRes(kTxtTemkinOptIsothermPlot, isothermPlotSelected != 0);
    // The Temkin plot's x axis is ln P: its range is shown as such, not converted as a pressure.
    const auto plotRows = [&t](unsigned title, const qvx::CPlotData& plot, bool lnPressure) {
        t.AddRowRes(title, CStr());
        t.AddYesNoRowRes(kTxtOptOverlays, plot.m_fifth != 0);
        t.AddYesNoRowRes(kTxtOptAutoX, plot.m_xAuto != 0);
        // Limits are listed only for an axis that is not scaled automatically, since they have no
        // effect otherwise.
        if (!plot.m_xAuto) {
            if (lnPressure)
                t.AddRangeRow(Text(kTxtOptRangeX), DLnPressureAbs(plot.m_xMin),
                              DLnPressureAbs(plot.m_xMax));
            else
                t.AddRangeRow(Text(kTxtOptRangeX), DPressureAbs(plot.m_xMin),
                              DPressureAbs(plot.m_xMax));
        }
        t.AddYesNoRowRes(kTxtOptAutoY, plot.m_yAuto != 0);
        if (!plot.m_yAuto)
            t.AddRangeRow(Text(kTxtOptRangeY), DVolumeAds(plot.m_yMin), DVolumeAds(plot.m_yMax));
    };
    if (temkinPlotSelected) plotRows(kTxtTemkinOptPlotTitle, temkinPlot, true);
    if (isothermPlotSelected) plotRows(kTxtTemkinOptIsothermPlotTitle, isothermPlot, false);
    t.AddBlankRow();
    t.FitHeight();
    return t.GetTable();
}

// ---- outputs

int CTemkinReportType::GetSelectedOutputCount() const {
    // The order of this list gives the kinds of output their numbers. GetOutputKind passes the
    // same list, and the two must stay alike or a page would appear under another page's title.
    return sa::OutputCount(
        {failed, resultsSelected != 0, temkinPlotSelected != 0, isothermPlotSelected != 0});
}

int CTemkinReportType::GetOutputKind(int output) const {
    const int kind = sa::OutputKind(
        output, {failed, resultsSelected != 0, temkinPlotSelected != 0, isothermPlotSelected != 0});
    return kind < 0 ? kErrorPage : kind;
}

CStr CTemkinReportType::GetDefaultTitle(int output) const {
    // Needed before the lookup: GetOutputKind turns an output that does not exist into the error
    // page, which would give it a title.
    if (output < 0 || output >= GetSelectedOutputCount()) return CStr();
    // Indexed by the kind of output, so a new kind needs its entry here at the matching place.
    static const unsigned suffixes[] = {3070, 3071, 3072, 8265};
    return Text(kTxtTemkinName) + Text(suffixes[GetOutputKind(output)]);
}

CReportDataItemBase* CTemkinReportType::GenerateReport(int output, CReportModel& model,
                                                       CReportTypeData& section, GADList& dataSets,
                                                       CReportDataItemBase* after) {
    CReportDataItemBase* anchor = AddWarningsHeading(dataSets, section, after);
    const int kind = GetOutputKind(output);
    // The error page needs no data set, so it comes before the test for an empty list.
    if (kind == kErrorPage) return DoError(section, model, anchor);
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return after;
    }
    // The members may still hold another data set, so the first one is calculated afresh for each
    // page.
    Calculate(*dataSets.GetAt(0));
    if (kind == kResults) return AddResultsPage(section, model, anchor);
    const bool isotherm = kind == kIsothermPlot;
    CReportGraphData* graph =
        AddPlot(dataSets.GetAt(0)->FormatTitle(), section, model, anchor, isotherm);
    if (WantsOverlays()) {
        // Starts at 1 because AddPlot has already drawn data set 0. Each pass calculates its data
        // set first, as AddCurves draws whatever the members hold.
        for (size_t k = 1; k < dataSets.GetCount(); ++k) {
            const GAD* d = dataSets.GetAt(k);
            if (!d) continue;
            Calculate(*d);
            CStr title = d->FormatTitle();
            if (k < dataSetFailed.size() && dataSetFailed[k]) title = Text(5421) + title;
            AddCurves(*graph, model, static_cast<int>(k), isotherm, title);
        }
        // The pages after this one read the analysed sample's results.
        Calculate(*dataSets.GetAt(0));
    }
    return graph;
}

// Expects a fitted line. The four cases mirror the scaling in FitTemkin: heat ratio without a
// unit, heat, inverse capacity, or plain RT/B in energy per quantity.
void CTemkinReportType::AddResultRows(COptionTableBuilder& t) const {
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    if (useMonolayer && useHeat)
        t.AddValueErrorRowRes(kTxtTemkinResultRatio, 4, result, resultError);
    else if (useMonolayer)
        t.AddValueErrorRowRes(kTxtTemkinResultHeat, 4, result, resultError,
                              Text(kTxtTemkinHeatUnit));
    else if (useHeat)
        t.AddValueErrorRowRes(kTxtTemkinResultInverse, 6, result, resultError,
                              DInverseVolume::Formatter().GetUnitsText());
    else
        t.AddValueErrorRowRes(kTxtTemkinResult, 6, result, resultError,
                              sa::Label(kTxtTemkinResultUnit, qf.GetUnitsText()));
    // K multiplies a pressure (K P has no unit): it is per pressure unit, as the intercept is
    // taken against the logarithm of the pressure in the display unit.
    t.AddValueErrorRowRes(kTxtTemkinConstant, 4, constant, constantError,
                          DInversePressure::Formatter().GetUnitsText());
}

CReportDataItemBase* CTemkinReportType::AddResultsPage(CReportTypeData& section,
                                                       CReportModel& model,
                                                       CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
        &section, last, Text(kTxtTemkinResults), kLeft, kRight, model);
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    if (!fitted) {
        // No line, or one that gives no result: name the cause instead of showing numbers.
        t.AddRowResRes(kTxtTemkinResult,
                       selectedPressure.size() < 2 ? kTxtTemkinTooFewPoints : kTxtTemkinNoLine);
    } else {
        DMonolayerCapacity qm;
        qm.SetValue(monolayerCapacity);
        DHeatOfAdsorption heat;
        heat.SetValue(heatOfAdsorption);
        if (useMonolayer) t.AddFormattedRow(Text(kTxtTemkinMonolayer), qm, qm.GetUnitsText());
        if (useHeat) t.AddFormattedRow(Text(kTxtTemkinHeat), heat, Text(kTxtTemkinHeatUnit));
        AddResultRows(t);
        t.AddValueRowRes(kTxtTemkinCorrelation, 6, fit.m_correlation);
    }
    t.FitHeight();
    CTabularTableBuilder points =
        CTabularTableBuilder::ConstructAfter(&section, last, 3, CStr(), kLeft, kRight, model);
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    const TFormatter<double>& lnf = DLnPressureAbs::Formatter();
    const CStr titles[] = {sa::Label(kTxtTemkinColumnPressure, pf.GetUnitsText()),
                           sa::Label(kTxtTemkinColumnQuantity, qf.GetUnitsText()),
                           sa::Label(kTxtTemkinColumnLnPressure, lnf.GetUnitsText())};
    const TFormatter<double>* formats[] = {&pf, &qf, &lnf};
    for (uint16_t c = 0; c < 3; ++c)
        if (STableColumnInfo* info = points.AddColumn(c, titles[c]))
            ApplyColumnFormat(*info, formats[c]->GetDisplayFormat());
    // Lists every selected point even when no line was fitted, so that the user can see what the
    // fit had to work with.
    for (size_t k = 0; k < selectedPressure.size(); ++k) {
        points.AddNumber(0, pf.ToDisplayUnits(selectedPressure[k]));
        points.AddNumber(1, qf.ToDisplayUnits(selectedQuantity[k]));
        if (k < lnPressure.size() && std::isfinite(lnPressure[k]))
            points.AddNumber(2, lnf.ToDisplayUnits(lnPressure[k]));
        else
            points.AddText(2, CStr());  // zero pressure: no logarithm
    }
    points.FitHeight();
    return points.GetTable();
}

CReportGraphData* CTemkinReportType::AddPlot(const CStr& title, CReportTypeData& section,
                                             CReportModel& model, CReportDataItemBase* after,
                                             bool isotherm) {
    const qvx::CPlotData& o = isotherm ? isothermPlot : temkinPlot;
    CReportGraphData* graph =
        sa::AddPlotGraph(section, after, after ? 630 : 650,
                         Text(isotherm ? kTxtTemkinIsothermPlot : kTxtTemkinPlot));
    // The isotherm is drawn against pressure and the Temkin plot against ln P. The stored axis
    // limits are in the same terms, so this one formatter converts limits and labels alike.
    const TFormatter<double>& xf =
        isotherm ? DPressureAbs::Formatter() : DLnPressureAbs::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    CRSGraphAxisData* x =
        graph->AddAxis(0, 1,
                       sa::Label(isotherm ? 8121u : static_cast<unsigned>(kTxtTemkinAxisLnPressure),
                                 xf.GetUnitsText()));
    CRSGraphAxisData* y =
        graph->AddAxis(2, 2, sa::Label(kTxtTemkinAxisQuantity, qf.GetUnitsText()));
    sa::SetPlotAxisRange(*x, o.m_xAuto != 0, xf.ToDisplayUnits(o.m_xMin),
                         xf.ToDisplayUnits(o.m_xMax), true);
    sa::SetPlotAxisRange(*y, o.m_yAuto != 0, qf.ToDisplayUnits(o.m_yMin),
                         qf.ToDisplayUnits(o.m_yMax), false);
    graph->m_graphFlags = 2;
    AddCurves(*graph, model, 0, isotherm, title);
    return graph;
}

// Draws the data set last passed to Calculate; the index only tells the curves apart, for example
// by colour, and selects no data.
CRSGraphCurveData* CTemkinReportType::AddCurves(CReportGraphData& graph, CReportModel& model,
                                                int index, bool isotherm, const CStr& title) {
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    const TFormatter<double>& lnf = DLnPressureAbs::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    std::vector<double> xs, ys;
    for (size_t k = 0; k < selectedPressure.size(); ++k) {
        // A point at zero pressure has no place on the ln P axis but is still drawn on the
        // isotherm.
        if (!isotherm && !(k < lnPressure.size() && std::isfinite(lnPressure[k]))) continue;
        xs.push_back(isotherm ? pf.ToDisplayUnits(selectedPressure[k])
                              : lnf.ToDisplayUnits(lnPressure[k]));
        ys.push_back(qf.ToDisplayUnits(selectedQuantity[k]));
    }
    CRSGraphCurveData* curve = sa::AddPointsCurve(graph, model, title, xs, ys, index);
    const int32_t light = LightColor(GetCurveColor(index), 0.5);
    // The measured points are already in the graph at this stage, so a data set without a fit
    // still shows them.
    if (!fitted) return curve;  // no line to draw
    if (isotherm) {
        std::vector<double> mx, my;
        for (size_t k = 0; k < modelQuantity.size(); ++k) {
            // Passes over the placeholder entries of modelQuantity; drawn, they would pull the
            // model curve down to a quantity of 0 at zero pressure.
            if (!(selectedPressure[k] > 0)) continue;
            mx.push_back(pf.ToDisplayUnits(selectedPressure[k]));
            my.push_back(qf.ToDisplayUnits(modelQuantity[k]));
        }
        sa::LinkModelCurve(*curve, model, mx, my, Text(kTxtTemkinModel), light);
    } else if (xs.size() >= 2) {
        const double b = fit.m_slope, a = fit.m_intercept;
        // On the ln P axis the model is a straight line, so slope and intercept are enough. The
        // intercept gets the same shift as in FitTemkin, here before the conversion of the
        // quantity; without it the line would lie beside its points in any unit with a shift other
        // than 0.
        CRSGraphOverlayData* line =
            curve->SetFitLine(qf.ToDisplayUnits(b), qf.ToDisplayUnits(a - b * TemkinLnShift()));
        if (line) line->m_color = light;
    }
    return curve;
}
