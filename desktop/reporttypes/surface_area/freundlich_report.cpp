/*
 * Fits a straight line through the decimal logarithms of quantity and pressure and turns it into
 * constants, tables and plots. Calculate takes the points of one data set, FitIsotherm fits them,
 * and both leave their results in members that the checks, tables and curves read afterwards.
 * Those members hold one data set at a time, so a result has to be used before the next Calculate,
 * and GenerateReport goes back to the first data set once the overlays are drawn. The fit itself
 * runs in internal units, while the constant is kept in display units. ReadData and WriteData keep
 * the options in a versioned record.
 */
#include "desktop/reporttypes/surface_area/freundlich_report.h"

#include <cmath>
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

// Upper bound that ReadData puts on both ends of a stored pressure range.
constexpr double kFreundlichLargestPressure = 1e6;

// The shifts that the user's units add to a decimal logarithm taken in internal units.
double FreundlichLogShiftQuantity() {
    // A unit change multiplies the quantity, and log10(c * q) = log10(q) + log10(c), so in
    // logarithms it becomes one added number. If 1 internal unit shows as 0.1, the shift is -1.
    return std::log10(DVolumeAds::Formatter().ToDisplayUnits(1.0));
}
double FreundlichLogShiftPressure() {
    return std::log10(DPressureAbs::Formatter().ToDisplayUnits(1.0));
}

}  // namespace

CFreundlichReportType::CFreundlichReportType()
    : TReportType(kTxtFreundlichTitle, kTxtFreundlichName) {
    SetDefaults();
}

CFreundlichReportType::CFreundlichReportType(CCoordSubset* parent)
    : TReportType(parent, kTxtFreundlichTitle, kTxtFreundlichName) {
    SetDefaults();
}

// The corners are logarithms in internal units, so negative limits are normal here. They have to
// stay within the bounds that ReadData tests, or a record written with the defaults would be
// rejected when it is read back.
void CFreundlichReportType::SetLogPlotDefaults() {
    logPlot.SetDefaults();
    logPlot.m_xMin = -5;
    logPlot.m_yMin = -4;
    logPlot.m_xMax = 3;
    logPlot.m_yMax = 4;
}

// Also called by ReadData in the middle of a record, so it must leave every stored option in a
// usable state, including those that were already read.
void CFreundlichReportType::SetDefaults() {
    relativeToMonolayer = 0;
    monolayerCapacity = 1;
    tableSelected = 1;
    logPlotSelected = 1;
    isothermPlotSelected = 0;
    optionFlags = {1, 0, 0};
    SetLogPlotDefaults();
    isothermPlot.SetDefaults();
    pressureRange.Set(0, 1000, 0);
}

uint32_t CFreundlichReportType::GetDataSize() const {
    // The range is written to a scratch stream just to learn its length. A change to the fields in
    // WriteData has to be matched here.
    COutStream range;
    pressureRange.Write(range);
    return static_cast<uint32_t>(logPlot.GetDataSize() + isothermPlot.GetDataSize() +
                                 range.Bytes().size()) +
           23;
}

// The order of the fields is the file format: ReadData takes them back in the same sequence. A
// plot that cannot be written ends the record at once with 0.
uint16_t CFreundlichReportType::WriteData(COutStream& out) const {
    out.PutU16(relativeToMonolayer);
    out.PutF64(monolayerCapacity);
    out.PutU16(tableSelected);
    out.PutU16(logPlotSelected);
    if (!sa::WritePlot(out, logPlot)) return 0;
    out.PutU16(isothermPlotSelected);
    if (!sa::WritePlot(out, isothermPlot)) return 0;
    for (uint16_t f : optionFlags) out.PutU16(f);
    pressureRange.Write(out);
    return 1;
}

// Reads versions 1 to 4 and refuses others with 0. Versions below 4 start with an old header and a
// level byte that tells which later fields exist; version 4 has neither and is treated as level 3,
// the full layout.
uint16_t CFreundlichReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    if (v == 0 || v > kVersion) return 0;
    uint8_t level = 3;
    if (v < 4) {
        if (!SkipOldReportHeader(in)) return 0;
        level = in.GetU8();
    }
    relativeToMonolayer = in.GetU16();
    monolayerCapacity = in.GetF64();
    // The stream state is noted here and carried along in ok, so that a failure up to this point
    // skips the plots and ends in the return of 0 further down.
    bool ok = in.Ok();
    tableSelected = in.GetU16();
    logPlotSelected = in.GetU16();
    if (ok) ok = sa::ReadPlot(in, logPlot);
    // A damaged capacity or log-plot corner makes the whole record suspect: start again from the
    // defaults and read the rest over them.
    const TFormatter<double>& mf = DMonolayerCapacity::Formatter();
    // The comparison uses rounded display values on both sides, so a capacity that sits on a limit
    // isn't rejected for a difference too small to be shown.
    const double capacity = mf.RoundedDisplayValue(monolayerCapacity);
    const bool capacityOk = sa::Inside(capacity, mf.RoundedDisplayValue(mf.GetMinimum()),
                                       mf.RoundedDisplayValue(mf.GetMaximum())) &&
                            std::isfinite(monolayerCapacity);
    // The bounds are on logarithms: lower corners between -5 and 3, upper corners between -4 and
    // 4. The default corners -5, -4, 3 and 4 pass.
    const bool cornersOk = sa::Inside(logPlot.m_xMin, -5, 3) && sa::Inside(logPlot.m_yMin, -5, 3) &&
                           sa::Inside(logPlot.m_xMax, -4, 4) && sa::Inside(logPlot.m_yMax, -4, 4);
    // This also drops the flags read above. The isotherm plot, option flags and pressure range
    // still come from the stream below, because the read position hasn't changed.
    if (!capacityOk || !cornersOk) SetDefaults();
    // Level 1 records hold no isotherm plot, so the flag has to be cleared rather than keep what
    // the object had before.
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
    // Tested before the range is read, since after a failed plot the stream no longer stands at a
    // known field.
    if (!ok) return 0;
    CPressureRange range;
    if (!sa::ReadPressureRange(in, v >= 3, range)) return 0;
    // The upper end is tested against the lower one as well as the limit. A stored range of 500 to
    // 200 therefore fails and becomes 0 to 1000; the two ends are replaced together, so a good end
    // isn't paired with a default one.
    double low = range.GetLow(), high = range.GetHigh();
    // A range that is no pressure range reads as the default one.
    if (!sa::Inside(low, 0, kFreundlichLargestPressure) ||
        !sa::Inside(high, low, kFreundlichLargestPressure)) {
        low = 0;
        high = 1000;
    }
    pressureRange.Set(low, high, 0);
    return in.Ok() ? 1 : 0;
}

// The overlay flag of a plot counts only while that plot is selected.
bool CFreundlichReportType::WantsOverlays() const {
    return (logPlotSelected && logPlot.m_fifth) || (isothermPlotSelected && isothermPlot.m_fifth);
}

// Replaces the results of the previous data set. The points come from the data set, picked by the
// report type code, and too few usable ones are reported as an error here rather than in
// FitIsotherm.
void CFreundlichReportType::Calculate(const GAD& d) {
    selectedPressure.clear();
    selectedQuantity.clear();
    CXYPoints points;
    d.GetReportPoints(points, GAD::kAbsolute, kCode);
    for (const SXYPoint& p : points) {
        selectedPressure.push_back(p.x);
        selectedQuantity.push_back(p.y);
    }
    if (!FitIsotherm()) AddErrorRes(kTxtFreundlichTooFewPoints);
}

// Works on the selected points already in the members. The return value tells whether there were
// enough points, not whether a line was found: a failed fit or a line that doesn't rise returns
// true with fitted still false.
bool CFreundlichReportType::FitIsotherm() {
    logPressure.clear();
    logQuantity.clear();
    fittedPressure.clear();
    fittedQuantity.clear();
    // Everything is cleared before the first early return, so that a data set without a fit can't
    // show the numbers of the one before it.
    fit = qvx::CLinearFit();
    exponent = exponentError = constant = constantError = 0;
    fitted = false;
    for (size_t k = 0; k < selectedPressure.size(); ++k) {
        const double p = selectedPressure[k], q = selectedQuantity[k];
        // Zero and negative values have no logarithm. Skipping them makes the logarithm vectors
        // shorter than the selected ones, so the same index may mean different points in the two;
        // AddResultTables repeats this test to pair them again.
        if (p > 0 && q > 0) {
            logPressure.push_back(std::log10(p));
            logQuantity.push_back(std::log10(q));
        }
    }
    if (logPressure.size() < 2) return false;
    if (!fit.FitPoints(logPressure, logQuantity)) return true;
    const double s = fit.m_slope, i = fit.m_intercept;
    // A flat or falling line has no exponent (1/0) or one that no isotherm has: report it as
    // such rather than numbers made from it.
    if (!(s > 0) || !std::isfinite(s) || !std::isfinite(i)) {
        AddErrorRes(kTxtFreundlichNoLine);
        return true;
    }
    // From log Q = s log P + i follows Q = 10^i * P^s, so n = 1/s. A slope of 0.5 gives n = 2.
    exponent = 1 / s;
    // The derivative of 1/s is -1/s^2, which scales the error of the slope. With s = 0.5 and a
    // slope error of 0.01 the error of n is 0.01 / 0.25 = 0.04.
    exponentError = fit.m_slopeError / (s * s);
    // Moving both axes to display units shifts the intercept by dq - s * dp. With i = 1, s = 0.5,
    // dq = 0 and dp = -1 the exponent is 1.5 and K is about 31.6, the quantity at a displayed
    // pressure of 1, which is 10 internal units.
    constant = std::pow(10.0, i + FreundlichLogShiftQuantity() - s * FreundlichLogShiftPressure());
    constantError = fit.m_interceptError * constant;
    if (relativeToMonolayer) {
        // The capacity is converted with the same quantity formatter that gave the shift above, so
        // the quantity units cancel in the quotient. K and its error are divided by the same
        // number, which leaves the relative error as it was.
        const double m = DVolumeAds::Formatter().ToDisplayUnits(monolayerCapacity);
        constant /= m;
        constantError /= m;
    }
    // Runs over all selected points, including those left out of the fit, so that the fitted
    // vectors match the selected ones index by index.
    for (size_t k = 0; k < selectedPressure.size(); ++k) {
        const double p = selectedPressure[k];
        const double l = p > 0 ? std::log10(p) : 1e-9;
        fittedPressure.push_back(p);
        fittedQuantity.push_back(std::pow(10.0, s * l + i));
    }
    // Set last, so a true value means that the exponent, the constant and the fitted curve are all
    // in place.
    fitted = true;
    return true;
}

// The shared step gets failed and dataSetFailed to work with; GetSelectedOutputCount and the
// overlay titles read them later. The function passed in defines success for one data set: at
// least two selected points and a rising line.
bool CFreundlichReportType::DoPlotReport(GADList& list, int count) {
    // A count of 65535 is no data here too.
    return sa::RunFitPlotStep(*this, list, count, 65535, failed, dataSetFailed,
                              [this](const GAD& d) {
                                  Calculate(d);
                                  return selectedPressure.size() > 1 && fitted;
                              });
}

// ---- checks

bool CFreundlichReportType::CheckExponent(COptionTableBuilder* table) const {
    // Judges the results of the last calculation. FitIsotherm leaves the exponent at 0 when there
    // is no usable line, so a missing fit fails here as well. The local variable hides the member
    // of the same name, which stands for the whole report.
    const bool failed = exponent < 1;
    sa::CheckRow(table, kTxtFreundlichExponent, failed, kTxtFreundlichExponentLow,
                 kTxtFreundlichExponentLowNote);
    return failed;
}

bool CFreundlichReportType::CheckConstant(COptionTableBuilder* table) const {
    // K stays 0 without a fit, and 0 passes this test, so a missing line is caught by
    // CheckExponent instead.
    const bool failed = constant < 0;
    sa::CheckRow(table, kTxtFreundlichConstant, failed, kTxtFreundlichConstantNegative,
                 kTxtFreundlichConstantNegativeNote);
    return failed;
}

// Returns true when a check fails, not when all is well. The plot step has to run first because
// the checks read its results, and the null tables ask for the verdict without adding rows.
bool CFreundlichReportType::CalculateAndCheck(GADList& dataSets) {
    DoPlotReport(dataSets, GetDataSetCount(dataSets));
    if (CheckExponent(nullptr)) return true;
    return CheckConstant(nullptr);
}

CReportDataItemBase* CFreundlichReportType::AddValidationTable(CReportTypeData& section,
                                                               CReportModel& model,
                                                               GADList& dataSets,
                                                               CReportDataItemBase* after) {
    // Both checks run here whatever the first one says, unlike in CalculateAndCheck, because each
    // adds its own row.
    return sa::AddCheckTable(*this, section, model, dataSets, after, [&](COptionTableBuilder& t) {
        CheckExponent(&t);
        CheckConstant(&t);
    });
}

// ---- options report

CReportDataItemBase* CFreundlichReportType::AddOptionsSection(CReportTypeData& page,
                                                              CReportModel& model,
                                                              const CExportOptions&,
                                                              CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, last, GetTitle(), kLeft, kRight, model);
    t.AddYesNoRowRes(kTxtFreundlichOptRelative, relativeToMonolayer != 0);
    // The capacity has no effect on an absolute constant, so its row appears only for a relative
    // one.
    if (relativeToMonolayer) {
        DMonolayerCapacity capacity;
        capacity.SetValue(monolayerCapacity);
        t.AddFormattedRow(Text(kTxtFreundlichOptCapacity), capacity, capacity.GetUnitsText());
    }
    t.AddYesNoRowRes(kTxtFreundlichOptTable, tableSelected != 0);
    t.AddYesNoRowRes(kTxtFreundlichOptLogPlot, logPlotSelected != 0);
    t.AddYesNoRowRes(kTxtFreundlichOptIsothermPlot, isothermPlotSelected != 0);
    // Shared by both plots so that their rows stay alike. The title row has an empty value and
    // serves as a heading.
    auto plotRows = [&t](unsigned title, const qvx::CPlotData& plot) {
        t.AddRowRes(title, CStr());
        t.AddYesNoRowRes(kTxtOptOverlays, plot.m_fifth != 0);
        t.AddYesNoRowRes(kTxtOptAutoX, plot.m_xAuto != 0);
        t.AddYesNoRowRes(kTxtOptAutoY, plot.m_yAuto != 0);
    };
    if (logPlotSelected) plotRows(kTxtFreundlichOptLogPlotTitle, logPlot);
    if (isothermPlotSelected) plotRows(kTxtFreundlichOptIsothermPlotTitle, isothermPlot);
    t.AddBlankRow();
    t.FitHeight();
    return t.GetTable();
}

// ---- outputs

int CFreundlichReportType::GetSelectedOutputCount() const {
    // The list follows the order of EOutput. GetOutputKind must pass the same list, or the number
    // of pages and their contents would no longer agree.
    return sa::OutputCount(
        {failed, tableSelected != 0, logPlotSelected != 0, isothermPlotSelected != 0});
}

int CFreundlichReportType::GetOutputKind(int output) const {
    const int kind = sa::OutputKind(
        output, {failed, tableSelected != 0, logPlotSelected != 0, isothermPlotSelected != 0});
    // An output number that matches no page comes back negative and is mapped to the error page,
    // so callers get a valid EOutput.
    return kind < 0 ? kErrorPage : kind;
}

CStr CFreundlichReportType::GetDefaultTitle(int output) const {
    // The range is tested first because GetOutputKind would turn a bad number into the error page
    // and give it that page's title.
    if (output < 0 || output >= GetSelectedOutputCount()) return CStr();
    // Indexed by EOutput, so the entries must keep its order.
    static const unsigned suffixes[] = {kTxtFreundlichPageErrors, kTxtFreundlichPageResults,
                                        kTxtFreundlichPageLogPlot, kTxtFreundlichPageIsotherm};
    return Text(kTxtFreundlichName) + Text(suffixes[GetOutputKind(output)]);
}

CReportDataItemBase* CFreundlichReportType::GenerateReport(int output, CReportModel& model,
                                                           CReportTypeData& section,
                                                           GADList& dataSets,
                                                           CReportDataItemBase* after) {
    CReportDataItemBase* anchor = AddWarningsHeading(dataSets, section, after);
    const int kind = GetOutputKind(output);
    if (kind == kErrorPage) return DoError(section, model, after);
    // The calculation below takes the first data set without a test, so an empty list has to end
    // here.
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return after;
    }
    // The members may still hold another data set from the plot step or an earlier page, hence a
    // fresh calculation for each page.
    Calculate(*dataSets.GetAt(0));
    if (kind == kResults) return AddResultTables(section, model, anchor);
    const bool isotherm = kind == kIsothermPlot;
    CReportGraphData* graph =
        AddPlot(dataSets.GetAt(0)->FormatTitle(), section, model, anchor, isotherm);
    if (WantsOverlays()) {
        for (size_t k = 1; k < dataSets.GetCount(); ++k) {
            // Overlays start at 1 because AddPlot has already drawn data set 0. A null entry is
            // skipped without moving the others, so k stays the index for colour, curve name and
            // failure flag.
            const GAD* d = dataSets.GetAt(k);
            if (!d) continue;
            CStr name = d->GetSampleFileSpec().GetStem();
            if (k < dataSetFailed.size() && dataSetFailed[k])
                name = Text(kTxtFreundlichFailedOverlay) + name;
            // AddDataCurve draws whatever the members hold, so this has to come before it. A
            // failed overlay is still drawn, with its title marked.
            Calculate(*d);
            CRSGraphCurveData* curve = AddDataCurve(*graph, model, static_cast<int>(k), isotherm);
            CWideFormat f = LoadFormat(kTxtFreundlichOverlayTitle);
            f % name.ToWide() % d->FormatTitle().ToWide();
            curve->SetTitle(CStr(f));
        }
        // The pages after this one read the analysed sample's results.
        Calculate(*dataSets.GetAt(0));
    }
    return graph;
}

void CFreundlichReportType::AddConstantRow(COptionTableBuilder& t) const {
    const CStr pressureUnit = DPressureAbs::Formatter().GetUnitsText();
    // K/Qm has no quantity unit left, so its label takes the pressure unit alone.
    if (relativeToMonolayer)
        t.AddValueErrorRowRes(kTxtFreundlichRelativeConstant, 4, constant, constantError,
                              sa::Label(kTxtFreundlichRelativeConstantUnit, pressureUnit));
    else
        t.AddValueErrorRowRes(kTxtFreundlichConstant, 4, constant, constantError,
                              sa::Label(kTxtFreundlichConstantUnit,
                                        DVolumeAds::Formatter().GetUnitsText(), pressureUnit));
}

// Builds a table of constants and below it a table of points. The points are listed even when
// there is no line, so the reader can see what the fit was given.
CReportDataItemBase* CFreundlichReportType::AddResultTables(CReportTypeData& section,
                                                            CReportModel& model,
                                                            CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
        &section, last, Text(kTxtFreundlichResults), kLeft, kRight, model);
    if (!fitted) {
        // No line, or one that gives no exponent: name the cause instead of showing numbers.
        t.AddRowResRes(kTxtFreundlichConstant,
                       logPressure.size() < 2 ? kTxtFreundlichTooFewPoints : kTxtFreundlichNoLine);
    } else {
        if (relativeToMonolayer) {
            DMonolayerCapacity capacity;
            capacity.SetValue(monolayerCapacity);
            t.AddFormattedRow(Text(kTxtFreundlichMonolayer), capacity, capacity.GetUnitsText());
        }
        AddConstantRow(t);
        t.AddValueErrorRowRes(kTxtFreundlichExponent, 4, exponent, exponentError);
        t.AddValueRowRes(kTxtFreundlichCorrelation, 6, fit.m_correlation);
    }
    t.FitHeight();
    CTabularTableBuilder points =
        CTabularTableBuilder::ConstructAfter(&section, last, 4, CStr(), kLeft, kRight, model);
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    const CStr titles[] = {sa::Label(kTxtFreundlichColumnPressure, pf.GetUnitsText()),
                           sa::Label(kTxtFreundlichColumnQuantity, qf.GetUnitsText()),
                           sa::Label(kTxtFreundlichColumnLogPressure, pf.GetUnitsText()),
                           sa::Label(kTxtFreundlichAxisLogQuantity, qf.GetUnitsText())};
    // Each column takes the edit format of its value class: the logarithm of the pressure with
    // five decimals, that of the quantity with four (the Dubinin report's quantity logarithm
    // keeps five, so its class is not the one here).
    const SNumberFormat formats[] = {pf.GetEditFormat(), qf.GetEditFormat(),
                                     DLogPressureAbs::Formatter().GetEditFormat(),
                                     FixedFormat(0, 4)};
    // Titles and formats are matched to the columns by index, so a new column needs an entry in
    // both arrays.
    for (uint16_t c = 0; c < 4; ++c)
        if (STableColumnInfo* info = points.AddColumn(c, titles[c]))
            ApplyColumnFormat(*info, formats[c]);
    const double dp = FreundlichLogShiftPressure(), dq = FreundlichLogShiftQuantity();
    // Counts the points that have logarithms, apart from the row number k. With pressures 0, 10
    // and 100 and positive quantities, row 0 has empty cells, row 1 takes logPressure[0] = 1 and
    // row 2 takes logPressure[1] = 2, each plus the shift.
    size_t log = 0;
    for (size_t k = 0; k < selectedPressure.size(); ++k) {
        points.AddNumber(0, pf.ToDisplayUnits(selectedPressure[k]));
        points.AddNumber(1, qf.ToDisplayUnits(selectedQuantity[k]));
        // A point left out of the fit (no positive pressure or quantity) has no logarithms: its
        // row keeps its own values and leaves those cells empty.
        if (selectedPressure[k] > 0 && selectedQuantity[k] > 0 && log < logPressure.size()) {
            points.AddNumber(2, logPressure[log] + dp);
            points.AddNumber(3, logQuantity[log] + dq);
            ++log;
        } else {
            points.AddText(2, CStr());
            points.AddText(3, CStr());
        }
    }
    points.FitHeight();
    return points.GetTable();
}

// Sets up graph and axes and draws the first curve from the members, so Calculate must have run
// for the data set named in the title.
CReportGraphData* CFreundlichReportType::AddPlot(const CStr& title, CReportTypeData& section,
                                                 CReportModel& model, CReportDataItemBase* after,
                                                 bool isotherm) {
    const qvx::CPlotData& o = isotherm ? isothermPlot : logPlot;
    CReportGraphData* graph =
        sa::AddPlotGraph(section, after, after ? 630 : 650,
                         Text(isotherm ? kTxtFreundlichIsothermPlot : kTxtFreundlichLogPlot));
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    CRSGraphAxisData* x = graph->AddAxis(
        0, 1,
        sa::Label(isotherm ? kTxtFreundlichAxisPressure : kTxtFreundlichAxisLogPressure,
                  pf.GetUnitsText()));
    CRSGraphAxisData* y = graph->AddAxis(
        2, 2,
        sa::Label(isotherm ? kTxtFreundlichColumnQuantity : kTxtFreundlichAxisLogQuantity,
                  qf.GetUnitsText()));
    // Stored limits are in internal units. The isotherm's are pressures and are converted; the log
    // plot's are already logarithms and get the shift added, so -5 with a shift of -1 is shown as
    // -6.
    auto toX = [&](double v) {
        return isotherm ? pf.ToDisplayUnits(v) : v + FreundlichLogShiftPressure();
    };
    auto toY = [&](double v) {
        return isotherm ? qf.ToDisplayUnits(v) : v + FreundlichLogShiftQuantity();
    };
    sa::SetPlotAxisRange(*x, o.m_xAuto != 0, toX(o.m_xMin), toX(o.m_xMax), true);
    sa::SetPlotAxisRange(*y, o.m_yAuto != 0, toY(o.m_yMin), toY(o.m_yMax), false);
    graph->m_graphFlags = 2;
    CRSGraphCurveData* curve = AddDataCurve(*graph, model, 0, isotherm);
    curve->SetTitle(title);
    return graph;
}

// Draws the data set now in the members, either as measured values or as logarithms, and adds the
// model when there is one. The log plot has fewer points when some had no positive pressure or
// quantity.
CRSGraphCurveData* CFreundlichReportType::AddDataCurve(CReportGraphData& graph, CReportModel& model,
                                                       int index, bool isotherm) {
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    // Adding dp to x and dq to y leaves the slope of the fitted line as it is and moves the
    // intercept by dq - slope * dp. FitIsotherm uses the same expression for K, so line and
    // reported constant agree.
    const double dp = FreundlichLogShiftPressure(), dq = FreundlichLogShiftQuantity();
    std::vector<double> xs, ys;
    if (isotherm) {
        for (size_t k = 0; k < selectedPressure.size(); ++k) {
            xs.push_back(pf.ToDisplayUnits(selectedPressure[k]));
            ys.push_back(qf.ToDisplayUnits(selectedQuantity[k]));
        }
    } else {
        for (size_t k = 0; k < logPressure.size(); ++k) {
            xs.push_back(logPressure[k] + dp);
            ys.push_back(logQuantity[k] + dq);
        }
    }
    // The index in the name keeps the curves of one graph apart.
    CWideFormat name = MakeFormat(u"%s %d");
    name % Text(isotherm ? kTxtFreundlichIsothermPlot : kTxtFreundlichLogPlot).ToWide() % index;
    CRSGraphCurveData* curve = sa::AddPointsCurve(graph, model, CStr(name), xs, ys, index);
    const int32_t fitColor = LightColor(GetCurveColor(index), 0.5);
    if (!fitted) return curve;  // no line to draw
    // In the isotherm the model is a power curve, so it is linked as points of its own; in the log
    // plot it is straight and needs just a slope and an intercept.
    if (isotherm) {
        std::vector<double> mx, my;
        for (size_t k = 0; k < fittedPressure.size(); ++k) {
            mx.push_back(pf.ToDisplayUnits(fittedPressure[k]));
            my.push_back(qf.ToDisplayUnits(fittedQuantity[k]));
        }
        sa::LinkModelCurve(*curve, model, mx, my, Text(kTxtFreundlichModel), fitColor);
    } else {
        // The fitted line in the display units of both axes.
        CRSGraphOverlayData* line =
            curve->SetFitLine(fit.m_slope, fit.m_intercept + dq - fit.m_slope * dp);
        if (line) line->m_color = fitColor;
    }
    return curve;
}
