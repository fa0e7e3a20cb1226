/*
 * Fits the transformed isotherm P/Q against P and reports surface area, monolayer capacity and
 * plots from it. Calculate gathers the points of one data set, replaces them with interpolated
 * ones if asked, and stores the outcome in result; the checks, tables and both plots read it from
 * there. Since each Calculate overwrites the last, the drawing loops calculate just before they
 * draw and finish with the first data set again. The limits of the fit come from the Langmuir
 * report stored in the data set, not from the object that calculates. The rest reads and writes
 * the options, including those of older layouts.
 */
#include "desktop/reporttypes/surface_area/langmuir_report.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/calc/akima.h"
#include "desktop/calc/plot_data.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/legacy_record.h"
#include "linklib/bytestream.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

// Used both to ask a data set for its points and to find the Langmuir report that it carries.
constexpr uint16_t kLangmuirCode = 104;
// Written in front of each axis range; ReadRange passes over it without looking at its value.
constexpr uint16_t kRangeTag = 2;
// Largest pressure that CheckedPressure accepts; the limit itself still passes.
constexpr double kLargestPressure = 1e6;

// Takes 2 + 8 + 8 = 18 bytes, the figure that GetDataSize counts for each of the four axis ranges.
void WriteRange(COutStream& out, double low, double high) {
    out.PutU16(kRangeTag);
    out.PutF64(low);
    out.PutF64(high);
}

// False means that the stream ended or failed. A range with a value that isn't finite still
// returns true and changes neither end, so a good low isn't combined with an old high.
bool ReadRange(CInStream& in, double& low, double& high) {
    in.GetU16();
    const double l = in.GetF64(), h = in.GetF64();
    if (!in.Ok()) return false;
    // A damaged axis range keeps what the record had.
    if (std::isfinite(l) && std::isfinite(h)) {
        low = l;
        high = h;
    }
    return true;
}

// The Langmuir options of the earlier programs' sample files: the results table, the Langmuir
// plot and its axes; the old layouts know no isotherm plot and no fit range of their own.
class COldLangmuirReportConverter : public COldReportConverter {
public:
    // Changes the report as soon as the converter is made: the options that no old layout holds
    // get their values here, before any of the layout methods runs.
    explicit COldLangmuirReportConverter(CLangmuirReportType* report)
        : COldReportConverter(report), m_langmuir(report) {
        report->isothermPlot = 0;
        report->isothermPlotOptions = SLangmuirPlot();
        report->isothermPlotOptions.xHigh = 1000;
        report->fitLow = 0;
        report->fitHigh = 1000;
    }
    // This layout gives no more than the plot switch. Both axes are set to autoscale because there
    // are no limits to take over.
    void ConvertLayout1(CStr&, const CLegacyRecord& r) override {
        m_langmuir->resultsTable = 1;
        m_langmuir->langmuirPlot = r.U16(8468) != 0 ? 1 : 0;
        m_langmuir->langmuirPlotOptions.xAuto = m_langmuir->langmuirPlotOptions.yAuto = 1;
        m_langmuir->langmuirPlotOptions.overlays = 0;
    }
    void ConvertLayout2(CStr&, const CLegacyRecord& b, const CStr&) override {
        m_langmuir->resultsTable = b.U8(88) != 0 ? 1 : 0;
        m_langmuir->langmuirPlot = b.U8(90) != 0 ? 1 : 0;
        // Guards the subtraction below, which would wrap round to a huge length for a shorter
        // record. The plot block starts at the same byte that serves as the plot switch above.
        if (b.Size() > 90) {
            qvx::CPlotData plot;
            if (plot.ImportOldPlotOptions(b.Bytes().data() + 90, b.Size() - 90)) Take(plot);
        }
    }
    // The limits are four floats from byte 72 on. CPlotData interprets them, and Take then copies
    // the outcome in the same way as for the second layout.
    void ConvertLayout3(CStr&, const CLegacyRecord& b, const CStr&) override {
        m_langmuir->resultsTable = b.U8(70) != 0 ? 1 : 0;
        m_langmuir->langmuirPlot = b.U8(71) != 0 ? 1 : 0;
        qvx::CPlotData plot;
        plot.ImportOldRanges(b.F32(72), b.F32(76), b.F32(80), b.F32(84));
        Take(plot);
        m_langmuir->langmuirPlotOptions.overlays = 0;
    }

private:
    // Limits are copied only for an axis that doesn't autoscale. An automatic axis keeps the
    // limits the options already had, ready for when autoscaling is switched off.
    void Take(const qvx::CPlotData& plot) {
        SLangmuirPlot& o = m_langmuir->langmuirPlotOptions;
        o.xAuto = plot.m_xAuto;
        o.yAuto = plot.m_yAuto;
        if (!plot.m_xAuto) {
            o.xLow = plot.m_xMin;
            o.xHigh = plot.m_xMax;
        }
        if (!plot.m_yAuto) {
            o.yLow = plot.m_yMin;
            o.yHigh = plot.m_yMax;
        }
    }
    // Points to the report being converted, which CreateOldConverter passes as this, so the
    // converter must not outlive it.
    CLangmuirReportType* m_langmuir;
};

}  // namespace

// Making the converter already resets the isotherm plot and the fit range of this report, so it
// should be created just when a conversion follows.
std::unique_ptr<COldReportConverter> CLangmuirReportType::CreateOldConverter() {
    return std::make_unique<COldLangmuirReportConverter>(this);
}

CLangmuirReportType::CLangmuirReportType() : TReportType(kTxtLangmuirTitle, kTxtLangmuirName) {
    SetDefaults();
}

CLangmuirReportType::CLangmuirReportType(CCoordSubset* parent)
    : TReportType(parent, kTxtLangmuirTitle, kTxtLangmuirName) {
    SetDefaults();
}

void CLangmuirReportType::SetDefaults() {
    resultsTable = 1;
    langmuirPlot = 1;
    isothermPlot = 0;
    langmuirPlotOptions = SLangmuirPlot();
    isothermPlotOptions = SLangmuirPlot();
    // The table is emptied first; otherwise a second call would append the six default pressures
    // to the rows already there.
    pressureTable.RemoveAll();
    pressureTable.SetMode(1);
    for (double p : {38.0, 76.0, 114.0, 152.0, 190.0, 228.0}) {
        // The row count before growing is the index of the new row: the first pass resizes the
        // table to 1 and fills row 0 with 38, the last one fills row 5 with 228.
        const uint16_t n = pressureTable.GetRowCount();
        pressureTable.SetSize(static_cast<uint16_t>(n + 1));
        pressureTable.GetAt(n).ValueAt(GAD::kAbsolute) = p;
    }
    pressureRange.Set(0, 760, 0);
    fitLow = 0;
    fitHigh = 760;
}

uint32_t CLangmuirReportType::GetDataSize() const {
    // Table and range vary in length, so they are written to scratch streams to be measured. The
    // fixed part must follow any change to the fields in WriteData.
    COutStream table;
    pressureTable.Write(table);
    COutStream range;
    pressureRange.Write(range);
    return 4 * 18 + static_cast<uint32_t>(table.Bytes().size() + range.Bytes().size()) + 39;
}

// ReadData depends on this exact order. Note that the overlay flag comes last among the Langmuir
// plot's flags but first among those of the isotherm plot.
uint16_t CLangmuirReportType::WriteData(COutStream& out) const {
    for (uint16_t v :
         {langmuirPlotOptions.xAuto, langmuirPlotOptions.yAuto, langmuirPlotOptions.overlays,
          isothermPlotOptions.overlays, isothermPlotOptions.xAuto, isothermPlotOptions.yAuto})
        out.PutU16(v);
    // The fourth word is a constant zero that ReadData reads and drops, so it has to stay for the
    // positions after it to hold.
    for (uint16_t v : {resultsTable, langmuirPlot, isothermPlot, uint16_t{0}}) out.PutU16(v);
    WriteRange(out, langmuirPlotOptions.xLow, langmuirPlotOptions.xHigh);
    WriteRange(out, langmuirPlotOptions.yLow, langmuirPlotOptions.yHigh);
    WriteRange(out, isothermPlotOptions.xLow, isothermPlotOptions.xHigh);
    WriteRange(out, isothermPlotOptions.yLow, isothermPlotOptions.yHigh);
    if (!pressureTable.Write(out)) return 0;
    pressureRange.Write(out);
    out.PutF64(fitLow);
    out.PutF64(fitHigh);
    out.PutU16(interpolate);
    return 1;
}

// Values that are not finite, negative or above 1e6 give the fallback. With a fallback of 760, an
// input of -5 returns 760, while 0 and 1e6 are returned as they are.
double CLangmuirReportType::CheckedPressure(double value, double fallback) {
    return std::isfinite(value) && value >= 0 && value <= kLargestPressure ? value : fallback;
}

// Reads the layouts of all versions in one pass, with the version deciding at each step which
// fields are there. A field that an older version lacks gets a fixed value. Skipping or adding a
// read in one branch would shift everything behind it.
uint16_t CLangmuirReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    if (v < 7 && !SkipOldReportHeader(in)) return 0;
    // Stores any nonzero word as 1, so a flag from a damaged or older record can't carry another
    // value back into a file.
    auto flag = [&in]() { return static_cast<uint16_t>(in.GetU16() != 0 ? 1 : 0); };
    if (v >= 4) {
        langmuirPlotOptions.xAuto = flag();
        langmuirPlotOptions.yAuto = flag();
        langmuirPlotOptions.overlays = flag();
        isothermPlotOptions.overlays = flag();
        isothermPlotOptions.xAuto = flag();
        isothermPlotOptions.yAuto = flag();
        resultsTable = flag();
        langmuirPlot = flag();
        isothermPlot = flag();
        // Drops the spare word that WriteData fills with zero.
        in.GetU16();
    } else {
        langmuirPlotOptions.xAuto = flag();
        langmuirPlotOptions.yAuto = flag();
        langmuirPlotOptions.overlays = flag();
        isothermPlotOptions.overlays = 0;
        // These versions know no isotherm plot: it is switched off here, and its axes autoscale.
        isothermPlotOptions.xAuto = isothermPlotOptions.yAuto = 1;
        resultsTable = flag();
        langmuirPlot = flag();
        in.GetU16();
        isothermPlot = 0;
    }
    // The Langmuir plot's two ranges are in every version, those of the isotherm plot from version
    // 4 on.
    if (!ReadRange(in, langmuirPlotOptions.xLow, langmuirPlotOptions.xHigh) ||
        !ReadRange(in, langmuirPlotOptions.yLow, langmuirPlotOptions.yHigh))
        return 0;
    if (v >= 4) {
        if (!ReadRange(in, isothermPlotOptions.xLow, isothermPlotOptions.xHigh) ||
            !ReadRange(in, isothermPlotOptions.yLow, isothermPlotOptions.yHigh))
            return 0;
    } else {
        // Below version 4 the flags and ranges read into the plot options are replaced by the
        // defaults. They had to be read all the same, to bring the stream to the pressure table.
        langmuirPlotOptions = SLangmuirPlot();
        isothermPlotOptions = SLangmuirPlot();
    }
    if (v >= 2 && in.Ok() && !pressureTable.Read(in)) return 0;
    // Older records kept the pressure in the first value of a row.
    if (pressureTable.GetRowCount() > 0 && pressureTable.GetAt(0).ValueAt(GAD::kAbsolute) == 0)
        for (uint16_t i = 0; i < pressureTable.GetRowCount(); ++i)
            pressureTable.GetAt(i).ValueAt(GAD::kAbsolute) = pressureTable.GetAt(i).ValueAt(0);
    // Up to version 4 no pressure range is stored, so nothing may be read here and a fixed one is
    // used.
    if (v <= 4) {
        pressureRange.Set(10, 500, 0);
    } else {
        CPressureRange range;
        if (!range.Read(in)) return 0;
        pressureRange.Set(CheckedPressure(range.GetLow(), 0), CheckedPressure(range.GetHigh(), 760),
                          0);
    }
    // The fit range has three forms: none up to version 4, a pressure range object in version 5,
    // and two plain numbers from version 6 on. A version 4 record therefore ends up with 0 to
    // 1000, not with the 0 to 760 of SetDefaults.
    double low = 0, high = 1000;
    if (v == 5) {
        CPressureRange fit;
        if (!fit.Read(in)) return 0;
        low = fit.GetLow();
        high = fit.GetHigh();
    } else if (v >= 6) {
        low = in.GetF64();
        high = in.GetF64();
    }
    // The checks run after the three forms have come together, so each gets the same treatment. A
    // bad lower end becomes 0 and a bad upper end 760.
    fitLow = CheckedPressure(low, 0);
    fitHigh = CheckedPressure(high, 760);
    if (v >= 5) interpolate = flag();
    return in.Ok() ? 1 : 0;
}

// An unusable limit keeps its present value, and each end is judged by itself, so one bad number
// doesn't stop the other from being set.
void CLangmuirReportType::SetPressureRange(double low, double high) {
    fitLow = CheckedPressure(low, fitLow);
    fitHigh = CheckedPressure(high, fitHigh);
}

void CLangmuirReportType::ImportOldIsothermSettings(const CLegacyRecord& record) {
    double highest = 0;
    // The record must hold all eight bytes of the number. A shorter one leaves highest at 0, and
    // both ranges then run from 0 to 0.
    if (record.Size() >= CReportOptionsBase::kOldFamilyHighestPressureAt + sizeof(double)) {
        qvx::CByteReader in(record.Bytes());
        in.Skip(CReportOptionsBase::kOldFamilyHighestPressureAt);
        highest = in.GetF64();
    }
    pressureRange.Set(0, highest, 0);
    fitLow = 0;
    fitHigh = highest;
}

// An overlay flag counts only together with the switch of its own plot.
bool CLangmuirReportType::WantsOverlays() const {
    return (langmuirPlot && langmuirPlotOptions.overlays) ||
           (isothermPlot && isothermPlotOptions.overlays);
}

// Results are cleared first and filled in stages, with several ways out. After an early return
// result is still empty while the selected points may be there, so readers have to go by the
// length of result.m_transform and not by the number of points.
void CLangmuirReportType::Calculate(const GAD& d) {
    selectedPressure.clear();
    selectedQuantity.clear();
    isothermPressure.clear();
    isothermQuantity.clear();
    result = qvx::CNumLangmuirCalculation();
    CXYPoints points;
    d.GetReportPoints(points, GAD::kAbsolute, kLangmuirCode);
    for (const SXYPoint& p : points) {
        selectedPressure.push_back(p.x);
        selectedQuantity.push_back(p.y);
    }
    // The whole measured isotherm is kept next to the selected points: the model is calculated at
    // its pressures, and the isotherm plot draws it.
    for (const CPressureData& row : d.m_points) {
        isothermPressure.push_back(row.ValueAt(GAD::kAbsolute));
        isothermQuantity.push_back(row.ValueAt(GAD::kQuantity));
    }
    // Interpolation is left out in interactive mode, which works on the selected measured points
    // themselves.
    if (interpolate && !interactive) {
        const uint16_t rows = pressureTable.GetRowCount();
        // Fewer than three rows leave no row between the first and the last. The error is noted,
        // but the calculation goes on with the measured points.
        if (rows < 3) {
            AddErrorRes(kTxtReportPressuresUnusableLangmuir);
        } else {
            // The test uses the second and the second last pressure of the table, so the outermost
            // two may lie beyond the data. With the default table these are 76 and 190: the first
            // measured point has to be below 76 and some later one above 190.
            const double t1 = pressureTable.GetAt(1).ValueAt(GAD::kAbsolute);
            const double tn =
                pressureTable.GetAt(static_cast<uint16_t>(rows - 2)).ValueAt(GAD::kAbsolute);
            bool beyond = false;
            for (size_t i = 1; i < d.m_points.size(); ++i)
                if (d.m_points[i].ValueAt(GAD::kAbsolute) > tn) beyond = true;
            const bool inside =
                !d.m_points.empty() && t1 > d.m_points[0].ValueAt(GAD::kAbsolute) && beyond;
            // Leaves before any fit is made, so result stays empty and the tables and plots that
            // follow have no transform to show.
            if (!inside) {
                AddErrorRes(kTxtLangmuirInterpolation);
                return;
            }
            // The curve goes through the selected measured points, which must be copied before the
            // two vectors are cleared for the table's pressures.
            std::vector<qvx::CAxisPoint> table;
            for (size_t i = 0; i < selectedPressure.size(); ++i)
                table.push_back({selectedPressure[i], selectedQuantity[i]});
            qvx::CAkima akima;
            akima.Fit(table, table.size(), 0, 0, false, false);
            selectedPressure.clear();
            selectedQuantity.clear();
            for (uint16_t i = 0; i < rows; ++i) {
                const double p = pressureTable.GetAt(i).ValueAt(GAD::kAbsolute);
                selectedPressure.push_back(p);
                // If no curve could be made, each table pressure gets the quantity 0, so the two
                // vectors keep the same length.
                selectedQuantity.push_back(akima.IsValid() ? akima.Evaluate(p) : 0);
            }
        }
    }
    // The message doesn't stop the calculation; GenerateReport tests the number of points again
    // and shows a text in place of the page.
    if (selectedPressure.size() < 2) AddErrorRes(kTxtLangmuirTooFewPoints);
    // The fit range is taken from the report stored with this data set, so overlays are fitted
    // over their own ranges. A data set without such a report ends here with an empty result.
    const auto* own = dynamic_cast<const CLangmuirReportType*>(d.FindReportType(kLangmuirCode));
    if (!own) return;
    // Kept as a member because AddResultRows prints it beside the area that was calculated from
    // it.
    crossSection = d.m_crossSectionNm2;
    qvx::SLangmuirInput input;
    input.pressure = selectedPressure;
    input.quantity = selectedQuantity;
    input.isothermPressure = isothermPressure;
    input.fitLow = own->fitLow;
    input.fitHigh = own->fitHigh;
    input.crossSectionNm2 = crossSection;
    result = qvx::CNumLangmuirCalculation(input);
    // A failed fit is named first, and a line that can't be used only when there were points to
    // fit. Without points in the fit range no message is added here.
    if (result.m_fitFailed)
        AddErrorRes(kTxtLangmuirFitFailed);
    else if (result.HasFitPoints() && !result.Succeeded())
        AddErrorRes(kTxtLangmuirNoLine);
}

// Leaves the full results of this data set in the members, replacing those from before.
double CLangmuirReportType::CalcSurfaceArea(const GAD& d) {
    Calculate(d);
    return result.m_surfaceAreaM2PerG;
}

// The shared step gets failed and dataSetFailed to work with; the page list and the isotherm plot
// use them later. A data set succeeds with at least two points and a usable line.
bool CLangmuirReportType::DoPlotReport(GADList& list, int count) {
    calculated =
        sa::RunFitPlotStep(*this, list, count, 65536, failed, dataSetFailed, [this](const GAD& d) {
            Calculate(d);
            return selectedPressure.size() > 1 && result.Succeeded();
        });
    return calculated;
}

// ---- validation

bool CLangmuirReportType::CheckLangmuirConstant(COptionTableBuilder* table) const {
    // Like the other two checks it judges the last calculation and returns true for a failure. The
    // local variable hides the member that stands for the whole report.
    const bool failed = result.m_b < 0;
    sa::CheckRow(table, kTxtLangmuirCheckConstant, failed, kTxtLangmuirConstantNegative,
                 kTxtLangmuirConstantNegativeNote);
    return failed;
}

bool CLangmuirReportType::CheckCorrelation(COptionTableBuilder* table) const {
    // A correlation of 0.9980 passes and one of 0.9970 fails.
    const bool failed = result.m_correlation < 0.9975;
    // The row is built here and not by the shared helper because its message has the method's name
    // put into it. Without a table just the verdict is needed.
    if (table) {
        CWideFormat low = LoadFormat(kTxtCorrelationLow);
        low % Text(kTxtLangmuirName).ToWide();
        table->AddRowWithNote(Text(kTxtCorrelation), failed ? CStr(low) : Text(kTxtCheckPassed),
                              failed ? Text(kTxtCorrelationNote) : CStr());
    }
    return failed;
}

bool CLangmuirReportType::CheckSurfaceArea(COptionTableBuilder* table) const {
    const bool failed = DSurfaceArea::Formatter().ToDisplayUnits(result.m_surfaceAreaM2PerG) < 0;
    sa::CheckRow(table, kTxtCheckArea, failed, kTxtAreaNegative, kTxtAreaNegativeNote);
    return failed;
}

// Returns true as soon as one check fails, so later ones may not run. DoPlotReport has to come
// first, since it produces the results they judge.
bool CLangmuirReportType::CalculateAndCheck(GADList& dataSets) {
    DoPlotReport(dataSets, GetDataSetCount(dataSets));
    if (CheckLangmuirConstant(nullptr) || CheckCorrelation(nullptr)) return true;
    return CheckSurfaceArea(nullptr);
}

CReportDataItemBase* CLangmuirReportType::AddValidationTable(CReportTypeData& section,
                                                             CReportModel& model, GADList& dataSets,
                                                             CReportDataItemBase* after) {
    return sa::AddCheckTable(
        *this, section, model, dataSets, after,
        [&](COptionTableBuilder& t) {
            // All three run regardless of each other's verdict, because each is to add its row.
            CheckLangmuirConstant(&t);
            CheckCorrelation(&t);
            CheckSurfaceArea(&t);
        },
        true);
}

// ---- options report

CReportDataItemBase* CLangmuirReportType::AddOptionsSection(CReportTypeData& page,
                                                            CReportModel& model,
                                                            const CExportOptions&,
                                                            CReportDataItemBase* after) {
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, after, GetTitle(), kLeft, kRight, model);
    // Shared by both plots. The limits of an axis are listed only when it doesn't autoscale, as
    // they have no effect otherwise. The pressure axis is the same for both plots, so transform
    // decides just the value class of the y limits.
    const auto plotRows = [&t](const SLangmuirPlot& o, bool transform) {
        t.AddYesNoRowRes(kTxtOptOverlays, o.overlays != 0);
        t.AddYesNoRowRes(kTxtOptAutoX, o.xAuto != 0);
        if (!o.xAuto)
            t.AddRangeRow(Text(kTxtOptRangeX), DPressureAbs(o.xLow), DPressureAbs(o.xHigh));
        t.AddYesNoRowRes(kTxtOptAutoY, o.yAuto != 0);
        // Leaves the lambda, not the method: an automatic y axis has no limits to list.
        if (o.yAuto) return;
        if (transform)
            t.AddRangeRow(Text(kTxtOptRangeY), DLangmuirTransform(o.yLow),
                          DLangmuirTransform(o.yHigh));
        else
            t.AddRangeRow(Text(kTxtOptRangeY), DVolumeAds(o.yLow), DVolumeAds(o.yHigh));
    };
    t.AddYesNoRowRes(kTxtOptResults, resultsTable != 0);
    t.AddYesNoRowRes(kTxtOptTransformPlot, langmuirPlot != 0);
    if (langmuirPlot) plotRows(langmuirPlotOptions, true);
    t.AddBlankRow();
    t.AddYesNoRowRes(kTxtOptIsothermPlot, isothermPlot != 0);
    if (isothermPlot) plotRows(isothermPlotOptions, false);
    t.AddBlankRow();
    // Listed whatever is selected, since the fit range affects the results table and both plots.
    t.AddRangeRow(Text(kTxtOptFitRange), DPressureAbs(fitLow), DPressureAbs(fitHigh));
    t.AddBlankRow();
    t.FitHeight();
    return t.GetTable();
}

// ---- outputs

int CLangmuirReportType::GetSelectedOutputCount() const {
    // Must count the same switches that GetOutputKind turns into pages.
    return (failed ? 1 : 0) + (resultsTable ? 1 : 0) + (langmuirPlot ? 1 : 0) +
           (isothermPlot ? 1 : 0);
}

// Lists the pages that exist, in report order, and picks by position. With no failure, the results
// table on, the Langmuir plot off and the isotherm plot on, the list is results, isotherm: output
// 1 is the isotherm plot, and output 2 falls outside and gives the error page.
int CLangmuirReportType::GetOutputKind(int output) const {
    std::vector<int> kinds;
    if (failed) kinds.push_back(kErrorPage);
    if (resultsTable) kinds.push_back(kResults);
    if (langmuirPlot) kinds.push_back(kLangmuirPlot);
    if (isothermPlot) kinds.push_back(kIsothermPlot);
    return output >= 0 && static_cast<size_t>(output) < kinds.size()
               ? kinds[static_cast<size_t>(output)]
               : kErrorPage;
}

CStr CLangmuirReportType::GetDefaultTitle(int output) const {
    // Indexed by the page kind, so the order of the entries must follow those values.
    static const unsigned titles[] = {kTxtLangmuirErrorPage, kTxtLangmuirResultsPage,
                                      kTxtLangmuirPlotPage, kTxtLangmuirIsothermPage};
    return Text(titles[GetOutputKind(output)]);
}

CReportDataItemBase* CLangmuirReportType::GenerateReport(int output, CReportModel& model,
                                                         CReportTypeData& section,
                                                         GADList& dataSets,
                                                         CReportDataItemBase* after) {
    CReportDataItemBase* item = AddWarningsHeading(dataSets, section, after);
    const int kind = GetOutputKind(output);
    if (kind == kErrorPage) return DoError(section, model, item);
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return item;
    }
    // Calculated afresh for each page, since the members may hold another data set by now.
    Calculate(*dataSets.GetAt(0));
    // Too few points give a line of text in place of either the tables or the plot. It is placed
    // below the warnings heading if there is one.
    if (selectedPressure.size() < 2) {
        CReportTextData* t = section.AddText();
        t->SetText(Text(kTxtLangmuirTooFewPoints));
        t->SetRect({30, 0, 775, 25}, true);
        if (item)
            t->PlaceBelow(item, 6);
        else
            t->ClearAttachments();
        return t;
    }
    if (kind == kResults) return AddResultsTables(section, model, item);
    return AddPlot(section, model, dataSets, item, kind == kIsothermPlot);
}

// Shared by the results page and the interactive editor, so both show the same rows. It doesn't
// calculate; the caller has to do that first.
void CLangmuirReportType::AddResultRows(COptionTableBuilder& t) const {
    const qvx::CNumLangmuirCalculation& r = result;
    if (!r.Succeeded()) {
        // A line that falls or cannot be drawn has no monolayer: say so rather than show numbers.
        t.AddRowResRes(kTxtLangmuirArea,
                       r.m_fitFailed ? kTxtLangmuirFitFailed : kTxtLangmuirNoLine);
        return;
    }
    // Each number is wrapped in its value class so that it appears in the user's units. The slope
    // of P/Q over P is an inverse quantity, while the intercept has the unit of P/Q itself.
    t.AddValueErrorRow(Text(kTxtLangmuirArea), DSurfaceArea(r.m_surfaceAreaM2PerG),
                       DSurfaceArea(r.m_surfaceAreaError), Text(kTxtAreaUnit));
    t.AddValueErrorRow(Text(kTxtLangmuirSlope), DInverseVolume(r.m_slope),
                       DInverseVolume(r.m_slopeError));
    t.AddValueErrorRow(Text(kTxtLangmuirIntercept), DLangmuirTransform(r.m_intercept),
                       DLangmuirTransform(r.m_interceptError));
    t.AddFormattedRow(Text(kTxtLangmuirB), DInversePressure(r.m_b));
    t.AddFormattedRow(Text(kTxtLangmuirQm), DMonolayerCapacity(r.m_qmCm3PerG));
    t.AddValueRowRes(kTxtLangmuirCorrelation, 6, r.m_correlation);
    t.AddValueRowRes(kTxtLangmuirCrossSection, 4, crossSection, Text(kTxtCrossSectionUnit));
}

bool CLangmuirReportType::OpenInteractiveEditor(QWidget* parent, void* context,
                                                std::shared_ptr<GADList> dataSets, int index) {
    // The list is copied, not moved, in this call because the base class still needs it if no
    // editor was opened here. Other indexes go straight to the base class.
    if (index == 0 && sa::OpenInteractiveEditor(*this, parent, dataSets)) return true;
    return CReportType::OpenInteractiveEditor(parent, context, std::move(dataSets), index);
}

CReportDataItemBase* CLangmuirReportType::AddResultsTables(CReportTypeData& section,
                                                           CReportModel& model,
                                                           CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
        &section, last, Text(kTxtLangmuirResults), kLeft, kRight, model);
    AddResultRows(t);
    t.FitHeight();
    CTabularTableBuilder points =
        CTabularTableBuilder::ConstructAfter(&section, last, 3, CStr(), kLeft, kRight, model);
    // Formatters and titles share the column index, so the two arrays must be kept in the same
    // order.
    const TFormatter<double>* formatters[] = {&DPressureAbs::Formatter(), &DVolumeAds::Formatter(),
                                              &DLangmuirTransform::Formatter()};
    const CStr titles[] = {
        sa::Label(kTxtLangmuirColumnPressure, DPressureAbs::Formatter().GetUnitsText()),
        sa::Label(kTxtLangmuirColumnQuantity, DVolumeAds::Formatter().GetUnitsText()),
        sa::Label(kTxtLangmuirColumnTransform, DPressureAbs::Formatter().GetUnitsText(),
                  DInverseVolume::Formatter().GetUnitsText())};
    for (uint16_t c = 0; c < 3; ++c)
        if (STableColumnInfo* info = points.AddColumn(c, titles[c]))
            ApplyColumnFormat(*info, formatters[c]->GetDisplayFormat());
    // A calculation that ended early (an interpolation that could not be made) has no transform:
    // its points are not listed.
    for (size_t k = 0; k < selectedPressure.size() && k < result.m_transform.size(); ++k) {
        const double p = selectedPressure[k];
        // Points outside this report's fit range are left out; points exactly on a limit are
        // listed.
        if (p < fitLow || p > fitHigh) continue;
        points.AddNumber(0, formatters[0]->ToDisplayUnits(p));
        points.AddNumber(1, formatters[1]->ToDisplayUnits(selectedQuantity[k]));
        points.AddNumber(2, formatters[2]->ToDisplayUnits(result.m_transform[k]));
    }
    points.FitHeight();
    return points.GetTable();
}

// Draws one curve for each data set and calculates each one just before drawing it, so the members
// change with every pass.
CReportDataItemBase* CLangmuirReportType::AddPlot(CReportTypeData& section, CReportModel& model,
                                                  GADList& dataSets, CReportDataItemBase* after,
                                                  bool isotherm) {
    if (dataSets.GetCount() == 0) return after;
    const SLangmuirPlot& o = isotherm ? isothermPlotOptions : langmuirPlotOptions;
    CReportGraphData* graph = sa::AddPlotGraph(
        section, after, 630,
        Text(o.overlays ? kTxtLangmuirOverlayPlot
                        : (isotherm ? kTxtLangmuirIsothermPlot : kTxtLangmuirPlot)));
    const TFormatter<double>& xf = DPressureAbs::Formatter();
    const TFormatter<double>& yf =
        isotherm ? DVolumeAds::Formatter() : DLangmuirTransform::Formatter();
    CRSGraphAxisData* x = graph->AddAxis(0, 1, CStr(u"X-Axis"));
    CRSGraphAxisData* y = graph->AddAxis(2, 2, CStr(u"Y-Axis"));
    // Sets the titles of both axes for the Langmuir plot; the isotherm plot keeps the pressure
    // title and replaces that of y in the next line.
    SetTransformAxisTitles(*x, *y);
    if (isotherm) y->m_title = sa::Label(kTxtLangmuirColumnQuantity, yf.GetUnitsText());
    // The isotherm's autoscaled axes are automatic at both ends, the Langmuir plot's start at 0.
    auto scale = [isotherm](CRSGraphAxisData& axis, bool autoScale, double low, double high) {
        if (isotherm)
            sa::SetPlotAxisRange(axis, autoScale, low, high, false);
        else
            sa::SetAxisRange(axis, autoScale, low, high, false);
    };
    scale(*x, o.xAuto != 0, xf.ToDisplayUnits(o.xLow), xf.ToDisplayUnits(o.xHigh));
    scale(*y, o.yAuto != 0, yf.ToDisplayUnits(o.yLow), yf.ToDisplayUnits(o.yHigh));
    graph->m_graphFlags = 2;
    // Without overlays the loop runs once, for the sample itself.
    const size_t count = o.overlays ? dataSets.GetCount() : 1;
    for (size_t i = 0; i < count; ++i) {
        const GAD* d = dataSets.GetAt(i);
        if (!d) continue;
        Calculate(*d);
        const int index = static_cast<int>(i);
        const int32_t color = GetCurveColor(index);
        if (isotherm) {
            // The measured isotherm up to its highest pressure (the desorption after it is not
            // drawn), none for a failed overlay; the model's quantities on the linked curve.
            const bool skip = i < dataSetFailed.size() && dataSetFailed[i];
            std::vector<double> xs, ys, modelY;
            // The model is empty when the calculation ended early. Taking the shortest length then
            // gives no points instead of reading past the end.
            const size_t n = std::min(
                {isothermPressure.size(), isothermQuantity.size(), result.m_isothermModel.size()});
            // Starts below any real pressure so that a first point at 0 is accepted. The loop ends
            // at the first drop: 10, 50, 90, 60 draws three points.
            double previous = -1;
            for (size_t k = 0; !skip && k < n; ++k) {
                const double x = xf.ToDisplayUnits(isothermPressure[k]);
                if (x < previous) break;
                previous = x;
                xs.push_back(x);
                ys.push_back(yf.ToDisplayUnits(isothermQuantity[k]));
                modelY.push_back(yf.ToDisplayUnits(result.m_isothermModel[k]));
            }
            // The curve is added even when it has no points, so a failed overlay still has its
            // entry and the index stays that of the data set.
            CRSGraphCurveData* curve =
                sa::AddPointsCurve(*graph, model, d->FormatTitle(), xs, ys, index);
            sa::LinkModelCurve(*curve, model, xs, modelY, Text(kTxtLangmuirModel),
                               LightColor(color, 0.5));
            continue;
        }
        // Splits the results just calculated into points inside and outside the fit range.
        const STransformPlot plot = TransformPlot(*d);
        CRSGraphCurveData* curve =
            sa::AddPointsCurve(*graph, model, d->FormatTitle(), plot.fx, plot.fy, index);
        curve->SetMarker(1);
        // The linked curve carries the points outside the fit range here, in a lighter shade; in
        // the isotherm plot the same helper carries the model.
        CRSGraphCurveData* others = sa::LinkModelCurve(
            *curve, model, plot.ox, plot.oy, Text(kMsgLinkedCurveTitle), LightColor(color, 0.4));
        others->SetGraphType(2);
        others->SetMarker(0);
        // The line may be refused with null, so the colour is set only if there is one.
        CRSGraphOverlayData* fit = curve->SetFitLine(plot.slope, plot.intercept);
        if (fit) fit->m_color = LightColor(color, 0.5);
    }
    // The pages show the primary sample's results after the overlays were drawn.
    Calculate(*dataSets.GetAt(0));
    return graph;
}

// ---- the interactive editor's Langmuir plot

CLangmuirReportType::STransformPlot CLangmuirReportType::TransformPlot(const GAD& d) const {
    // The points of the data set's own fit range, the others apart, and the fitted line. A
    // calculation that ended early (no Langmuir report of its own, an interpolation that could
    // not be made) has no transform to draw.
    const TFormatter<double>& xf = DPressureAbs::Formatter();
    const TFormatter<double>& yf = DLangmuirTransform::Formatter();
    STransformPlot plot;
    // The fit range has to be the one Calculate used, which is that of the data set's own report;
    // the limits of this object could mark the wrong points as fitted.
    const auto* own = dynamic_cast<const CLangmuirReportType*>(d.FindReportType(kLangmuirCode));
    // The shorter length is 0 after an early end, which leaves all four vectors empty and the line
    // at zero.
    const size_t n = own ? std::min(selectedPressure.size(), result.m_transform.size()) : 0;
    for (size_t k = 0; k < n; ++k) {
        const double p = selectedPressure[k];
        // Points on either limit count as fitted. The two statements that follow use the same
        // flag, so x and y of a point land in the same pair of vectors.
        const bool fitted = own->fitLow <= p && p <= own->fitHigh;
        (fitted ? plot.fx : plot.ox).push_back(xf.ToDisplayUnits(p));
        (fitted ? plot.fy : plot.oy).push_back(yf.ToDisplayUnits(result.m_transform[k]));
    }
    // P/Q = intercept + slope P: in display units the slope scales as transform per pressure.
    // Without a fit both stay 0: the line y = 0.
    if (n >= 2 && std::fabs(result.m_slope) != std::numeric_limits<double>::max()) {
        // With factors cy for the transform and cx for pressure, the displayed slope is cy * s /
        // cx. For cy = 2, cx = 0.1 and s = 3 it is 60: an internal pressure of 10 shows as 1 and
        // raises the transform by 2 * 30 = 60.
        plot.slope = yf.ToDisplayUnits(result.m_slope) / xf.ToDisplayUnits(1.0);
        plot.intercept = yf.ToDisplayUnits(result.m_intercept);
    }
    return plot;
}

// Separate from the axis setup so that FillInteractiveGraph can renew the titles with the units in
// force at that time.
void CLangmuirReportType::SetTransformAxisTitles(CRSGraphAxisData& x, CRSGraphAxisData& y) {
    const CStr pressure = DPressureAbs::Formatter().GetUnitsText();
    x.m_title = sa::Label(kTxtLangmuirColumnPressure, pressure);
    // p/Q is a pressure per quantity adsorbed: "mmHg·g/mmol" (the transform's own compound label
    // already holds the pressure).
    y.m_title = sa::Label(kTxtLangmuirColumnTransform, pressure,
                          DInverseVolume::Formatter().GetUnitsText());
}

// Creates axes and curves without data and returns the number of curves; FillInteractiveGraph
// supplies the numbers. It must run first, as filling doesn't add curves or axes.
int CLangmuirReportType::SetupInteractiveGraph(CReportModel& model, CReportGraphData& graph,
                                               GADList& dataSets) {
    graph.SetTitle(Text(kTxtLangmuirPlot));
    CRSGraphAxisData* x = graph.AddAxis(0, 1, CStr(u"X-Axis"));
    CRSGraphAxisData* y = graph.AddAxis(2, 2, CStr(u"Y-Axis"));
    SetTransformAxisTitles(*x, *y);
    const SLangmuirPlot& o = langmuirPlotOptions;
    const TFormatter<double>& xf = DPressureAbs::Formatter();
    const TFormatter<double>& yf = DLangmuirTransform::Formatter();
    sa::SetPlotAxisRange(*x, o.xAuto != 0, xf.ToDisplayUnits(o.xLow), xf.ToDisplayUnits(o.xHigh),
                         false);
    sa::SetPlotAxisRange(*y, o.yAuto != 0, yf.ToDisplayUnits(o.yLow), yf.ToDisplayUnits(o.yHigh),
                         false);
    // The smaller count keeps the loop inside the list.
    const int count = std::min(GetDataSetCount(dataSets), static_cast<int>(dataSets.GetCount()));
    for (int i = 0; i < count; ++i) {
        // A null data set still gets a curve, with an empty title, because FillInteractiveGraph
        // pairs curves and data sets by index.
        const GAD* d = dataSets.GetAt(static_cast<size_t>(i));
        AddStyledCurve(graph, model, d ? d->FormatTitle() : CStr(), 1, 2, i, 1, true, 0);
    }
    return count;
}

void CLangmuirReportType::FillInteractiveGraph(CReportGraphData& graph, GADList& dataSets) {
    CRSGraphAxisData *x = nullptr, *y = nullptr;
    for (size_t a = 0; a < graph.GetAxisCount(); ++a) {
        CRSGraphAxisData* axis = graph.GetAxis(a);
        // The ids 1 and 2 are the ones SetupInteractiveGraph gives to the pressure and the
        // transform axis.
        if (axis && axis->m_id == 1) x = axis;
        if (axis && axis->m_id == 2) y = axis;
    }
    if (x && y) SetTransformAxisTitles(*x, *y);
    // Comes after the titles, so they are renewed even when there is nothing to draw, and protects
    // the access to the first data set at the end.
    if (dataSets.GetCount() == 0) return;
    for (size_t i = 0; i < graph.GetCurveCount() && i < dataSets.GetCount(); ++i) {
        CRSGraphCurveData* curve = graph.GetCurve(i);
        const GAD* d = dataSets.GetAt(i);
        // A curve is filled only if both columns exist; otherwise x and y could end up with
        // different lengths.
        if (!curve || !d || !curve->GetColumn(0) || !curve->GetColumn(1)) continue;
        Calculate(*d);
        const STransformPlot plot = TransformPlot(*d);
        // The numbers in the existing columns are replaced, so the curve object and its settings
        // survive each refill.
        curve->GetColumn(0)->SetNumbers(plot.fx);
        curve->GetColumn(1)->SetNumbers(plot.fy);
        // The linked curve holds the points outside the fit range. It is refilled together with
        // the main one, because a changed fit range moves points from one to the other.
        if (CRSGraphCurveData* other = curve->GetLinked();
            other && other->GetColumn(0) && other->GetColumn(1)) {
            other->GetColumn(0)->SetNumbers(plot.ox);
            other->GetColumn(1)->SetNumbers(plot.oy);
        }
        // A new line keeps the look the old one was given.
        const CRSGraphOverlayData* was = curve->GetFitLine();
        // Colour and style are copied before SetFitLine is called, since the old line may not
        // exist any more afterwards. A curve without a line gets a lighter shade of its own colour
        // and style 0.
        const int32_t colour = was ? was->m_color : LightColor(curve->m_color, 0.4);
        const int32_t style = was ? was->m_styleNumber : 0;
        if (CRSGraphOverlayData* fit = curve->SetFitLine(plot.slope, plot.intercept)) {
            fit->m_color = colour;
            fit->m_styleNumber = style;
        }
    }
    // The results the editor shows are the sample's, not those of the overlay drawn last.
    Calculate(*dataSets.GetAt(0));
}

void CLangmuirReportType::AddInteractiveResults(COptionTableBuilder& table, GADList& dataSets) {
    // The rows come from the members, so the sample is calculated first. Without one they show the
    // last result there was.
    if (const GAD* sample = dataSets.GetAt(0)) Calculate(*sample);
    AddResultRows(table);
}
