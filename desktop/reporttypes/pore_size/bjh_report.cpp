/*
 * Calculates pore size distributions by the BJH and Dollimore-Heal methods for either isotherm
 * branch, and stores, tabulates and plots them. Options come from defaults, a stored record or an
 * old fixed layout. DoPlotReport must run first: it calls Calculate for each data set and fills
 * the shared results and failure flags. GenerateReport then turns an output number into an error
 * page, a table or a plot, and the table and plots take their numbers through GetColumnValues.
 * Diameters stay in angstrom throughout, with the largest pores first, and are converted to the
 * user's units as the last step.
 */
#include "desktop/reporttypes/pore_size/bjh_report.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "desktop/conditions/method_wizard.h"
#include "desktop/conditions/report_options.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_results.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/psd_options.h"
#include "desktop/reporttypes/shared/fixed_pore_table.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/legacy_record.h"
#include "linklib/numintrp.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

// The formatter is built on the first call and is not deleted, so the reference that each
// DPoreSize takes stays valid until the program ends. Its units combine length with pore
// dimension, so one conversion covers both nanometres and the step from diameter to radius.
const TFormatter<double>& DPoreSize::Formatter() {
    static const TFormatter<double>* formatter = new TFormatter<double>(
        1.0, 99999.999, 1.0, FixedFormat(9, 3), FixedFormat(0, 3),
        CUnitsTypeList::Combine(SmallLength_T::Instance(), BJHPoreDim_T::Instance()));
    return *formatter;
}
DPoreSize::DPoreSize() : TFormattedNumeric<double>(Formatter()) {}

namespace {
// Decimals of a pore size in the tables: one in angstroms, and as many more as the display unit
// is tens of angstroms (two in nanometres), so that a size shows the same digits in any unit
// (a fixed size of 4.25 nm is not rounded to 4.2).
int PoreSizeDecimals() {
    // The factor includes the pore dimension. For a radius in nanometres it is 0.05, whose
    // negative logarithm 1.3 rounds to 1, giving two decimals just as for the diameter's factor of
    // 0.1.
    const double perAngstrom = DPoreSize::Formatter().ToDisplayUnits(1.0);
    // Written as a negated comparison so that a factor that is not a number also stops here,
    // before the logarithm is taken.
    if (!(perAngstrom > 0) || perAngstrom >= 1) return 1;
    return std::min(6, 1 + static_cast<int>(std::lround(-std::log10(perAngstrom))));
}
}  // namespace

namespace {

constexpr size_t kAdsorbateNameBytes = 16;
constexpr double kLargestDiameter = 1e7;

// The arguments fill the placeholders in list order, so each call has to give them in the order in
// which the text resource uses them.
CStr Format(unsigned id, std::initializer_list<CStr> args) {
    CWideFormat f = LoadFormat(id);
    for (const CStr& a : args) f % a.ToWide();
    return CStr(f);
}

CStr Units(const TFormatter<double>& f) {
    return f.GetUnitsText();
}

// dV/dD and dA/dD are computed per angstrom of diameter. They are shown per the user's length
// unit of the user's pore dimension, so that they stay the densities of the widths beside them:
// with the radius, widths halve and densities double.
double BjhPerPoreUnit(double perAngstromOfDiameter) {
    // Inverse unit types are needed because the length is in the denominator: 0.002 per angstrom
    // of diameter becomes 0.02 per nanometre of diameter, and 0.04 per nanometre of radius.
    const CUnitsTypeList units =
        CUnitsTypeList::Combine(SmallLength_Inv_T::Instance(), BJHPoreDim_Inv_T::Instance());
    return CBaseUnits::Instance().ConvertToDisplay(perAngstromOfDiameter, units);
}

CStr BjhUnitName(const CUnitsType& type, bool label) {
    CStr name;
    type.GetUnitName(name, CBaseUnits::Instance().GetSelectedUnit(type), label);
    return name;
}

// The word of the user's pore dimension (Diameter, Radius, Width).
CStr BjhPoreDimension() {
    return BjhUnitName(BJHPoreDim_T::Instance(), false);
}

// A stored plot type outside the distributions becomes the plot's own default.
void CheckPlotType(SBJHPlot& p, size_t index) {
    // The range 2 to 7 must hold because AddPlot subtracts 2 and uses the result as an index into
    // six-entry tables. A stored 9 in the third plot (index 2) becomes 4.
    if (p.plotType < 2 || p.plotType > 7) p.plotType = static_cast<uint16_t>(2 + index);
}

// The plot record of this program's own earlier layout.
void ReadOwnPlot(CInStream& in, SBJHPlot& p, size_t index) {
    // The fields are read in stored order, and each is consumed before it is judged, so a bad
    // value does not shift the ones behind it. Flags are reduced to 0 or 1.
    p.xAuto = in.GetU16() != 0 ? 1 : 0;
    p.yAuto = in.GetU16() != 0 ? 1 : 0;
    p.overlay = in.GetU16();
    if (p.overlay > CBJHBaseReportType::kOverlayImported) p.overlay = 0;
    p.linearX = in.GetU16() != 0 ? 1 : 0;
    p.plotType = in.GetU16();
    CheckPlotType(p, index);
    double r[4];
    for (double& v : r) v = in.GetF64();
    // The four limits are taken together or not at all; one damaged number keeps the whole
    // previous range instead of mixing old and new ends.
    if (std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]) && std::isfinite(r[3])) {
        p.xLow = r[0];
        p.xHigh = r[1];
        p.yLow = r[2];
        p.yHigh = r[3];
    }
}

// The plot record: version 2, the common plot options, the overlay selection, the linear-x flag
// and the plot type; version 1 ends before the plot type, which its owner supplies.
constexpr uint8_t kPlotVersion = 2;
// The 6 bytes are the three words after the common plot options; the 47 must cover the version
// byte and what CPlotData writes. GetDataSize multiplies by this constant, so it has to change
// together with WritePlotRecord.
constexpr uint32_t kPlotRecordSize = 47 + 6;

// Writes the exact sequence that ReadPlotRecord expects. A field added here needs a higher
// kPlotVersion and a version test in the reader, as was done for the plot type.
void WritePlotRecord(COutStream& out, const SBJHPlot& p) {
    out.PutU8(kPlotVersion);
    qvx::CPlotData d;
    d.m_showFirst = p.showFirst;
    d.m_showSecond = p.showSecond;
    d.m_xAuto = p.xAuto;
    d.m_yAuto = p.yAuto;
    d.m_fifth = p.overlaysFlag;
    d.m_xMin = p.xLow;
    d.m_xMax = p.xHigh;
    d.m_yMin = p.yLow;
    d.m_yMax = p.yHigh;
    d.WriteData(out);
    for (uint16_t v : {p.overlay, p.linearX, p.plotType}) out.PutU16(v);
}

// Reads everything into locals and assigns only after the stream has proved good, so a truncated
// record or one of an unknown version leaves the plot as it was.
bool ReadPlotRecord(CInStream& in, SBJHPlot& p) {
    const uint8_t version = in.GetU8();
    if (!in.Ok() || version == 0 || version > kPlotVersion) return false;
    qvx::CPlotData d;
    if (!d.ReadData(in)) return false;
    const uint16_t overlay = in.GetU16(), linear = in.GetU16();
    // A version 1 record has no type word. Reading one anyway would swallow the first two bytes of
    // the next record, so the plot keeps the type it already has.
    const uint16_t type = version >= 2 ? in.GetU16() : p.plotType;
    if (!in.Ok()) return false;
    p.showFirst = d.m_showFirst;
    p.showSecond = d.m_showSecond;
    p.xAuto = d.m_xAuto != 0 ? 1 : 0;
    p.yAuto = d.m_yAuto != 0 ? 1 : 0;
    p.overlaysFlag = d.m_fifth;
    if (std::isfinite(d.m_xMin) && std::isfinite(d.m_xMax) && std::isfinite(d.m_yMin) &&
        std::isfinite(d.m_yMax)) {
        p.xLow = d.m_xMin;
        p.xHigh = d.m_xMax;
        p.yLow = d.m_yMin;
        p.yHigh = d.m_yMax;
    }
    p.overlay = overlay <= CBJHBaseReportType::kOverlayImported ? overlay : 0;
    p.linearX = linear != 0 ? 1 : 0;
    // The type is stored unchecked because the plot's index is not known here; ReadData runs
    // CheckPlotType over the plots afterwards.
    p.plotType = type;
    return true;
}

// The column set: version 1, six u16 codes in slot order.
constexpr uint8_t kColumnsVersion = 1;

// The codes go to a local array first, so a record that breaks off leaves the old columns
// complete. Codes above kColRange become 0 one by one, without rejecting the rest.
bool ReadColumnRecord(CInStream& in, std::array<uint16_t, 6>& columns) {
    const uint8_t version = in.GetU8();
    if (!in.Ok() || version == 0 || version > kColumnsVersion) return false;
    std::array<uint16_t, 6> read{};
    for (uint16_t& c : read) c = in.GetU16();
    if (!in.Ok()) return false;
    for (size_t i = 0; i < read.size(); ++i)
        columns[i] = read[i] <= CBJHBaseReportType::kColRange ? read[i] : 0;
    return true;
}

// Compares UTF-8 bytes without regard to ASCII case, so "n2" finds "N2". The lengths are compared
// first because std::equal would otherwise read past a shorter second name. The casts to unsigned
// char are needed since tolower is undefined for negative values.
bool SameName(const std::string& a, const CStr& b) {
    const std::string s = b.ToUtf8();
    return a.size() == s.size() && std::equal(a.begin(), a.end(), s.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Takes the BJH settings of the fixed record layouts of older sample files.
class COldBJHReportConverter : public COldReportConverter {
public:
    explicit COldBJHReportConverter(CBJHBaseReportType* report)
        : COldReportConverter(report), m_bjh(report) {}
    // A zero byte 8358 selects Harkins-Jura here, whereas the third layout marks it with a 1. For
    // Halsey the two leading constants change places and the one from 8364 changes sign: 0.333 at
    // 8360 and -5 at 8364 give 5 and 0.333.
    void ConvertLayout1(CStr&, const CLegacyRecord& r) override {
        if (!m_bjh->IsBJHMethod()) return;
        const bool harkins = r.U8(8358) == 0;
        SetEquation(harkins, harkins ? r.F32(8360) : -r.F32(8364),
                    harkins ? r.F32(8364) : r.F32(8360), r.F32(8368));
        m_bjh->tabularIntervals = 1;
        SetDiameters(r.F32(8350), r.F32(8354));
        m_bjh->outputs[0] = 1;
        m_bjh->outputs[7] = 1;
        // The offsets are listed in the order of the plots, not of the record: the second
        // adsorption plot has its word at 8478, after the 8474 and 8476 of the fourth and fifth.
        // Sorting these lists would switch on the wrong plots.
        static const size_t ads[] = {8472, 8478, 8482, 8474, 8476, 8480};
        static const size_t des[] = {8486, 8490, 8494, 8484, 8488, 8492};
        const size_t* at = m_bjh->IsAdsorptionBranch() ? ads : des;
        for (size_t p = 0; p < 6; ++p) m_bjh->outputs[p + 1] = r.U16(at[p]) != 0 ? 1 : 0;
    }
    // Nothing is taken from this layout, so the report keeps the settings it had before the
    // import.
    void ConvertLayout2(CStr&, const CLegacyRecord&, const CStr&) override {}
    // Nonzero selections become 1, and values outside their range are dropped singly while the
    // rest is still imported. The overlay and the plot type are not set here, so each plot keeps
    // the ones it had.
    void ConvertLayout3(CStr& messages, const CLegacyRecord& b, const CStr&) override {
        if (!m_bjh->IsBJHMethod()) return;
        // For Halsey the first two constants swap places, but unlike in the first layout neither
        // changes sign.
        const bool harkins = b.U8(132) == 1;
        SetEquation(harkins, harkins ? b.F32(133) : b.F32(137), harkins ? b.F32(137) : b.F32(133),
                    b.F32(141));
        m_bjh->tabularIntervals = 1;
        if (b.U8(159) == 1) messages += CStr::CStrFromResource(6602);
        SetDiameters(b.F32(146), b.F32(150));
        const double fraction = b.F32(154);
        if (std::isfinite(fraction) && fraction >= 0 && fraction <= 1)
            m_bjh->poreFraction = fraction;
        auto flag = [&b](size_t at) { return static_cast<int8_t>(b.U8(at)) != 0 ? 1 : 0; };
        m_bjh->outputs[0] = static_cast<uint16_t>(flag(158));
        m_bjh->outputs[7] = static_cast<uint16_t>(flag(33));
        for (size_t c = 0; c < 6; ++c) {
            uint16_t code = b.U8(162 + c);
            // Code 10 is translated to the size range in the first column slot alone. In the other
            // slots it is treated as an ordinary code.
            if (c == 0 && code == 10) code = CBJHBaseReportType::kColRange;
            m_bjh->columns[c] = code <= CBJHBaseReportType::kColRange ? code : 0;
        }
        for (size_t p = 0; p < 6; ++p) {
            // Each plot takes a block of 20 bytes: the first starts at 168 and the sixth at 268.
            // Within it come the selection, the linear-x byte and four floats at offsets 2, 6, 10
            // and 14; the last two bytes are not read.
            const size_t at = 168 + 20 * p;
            m_bjh->outputs[p + 1] = static_cast<uint16_t>(flag(at));
            SBJHPlot& plot = m_bjh->plots[p];
            plot.linearX = b.U8(at + 1) != 0 ? 1 : 0;
            const double x0 = b.F32(at + 2), x1 = b.F32(at + 6);
            const double y0 = b.F32(at + 10), y1 = b.F32(at + 14);
            // A pair of zeros stands for an automatic axis. A pair that is not finite does not
            // equal zero, so it gives a fixed axis, but the limits below are then not replaced and
            // the earlier ones apply.
            plot.xAuto = x0 == 0 && x1 == 0 ? 1 : 0;
            plot.yAuto = y0 == 0 && y1 == 0 ? 1 : 0;
            if (!plot.xAuto && std::isfinite(x0) && std::isfinite(x1)) {
                plot.xLow = x0;
                plot.xHigh = x1;
            }
            if (!plot.yAuto && std::isfinite(y0) && std::isfinite(y1)) {
                plot.yLow = y0;
                plot.yHigh = y1;
            }
        }
    }

private:
    // The choice of curve is taken even when its constants are damaged; the chosen equation then
    // keeps all three constants it had. The constants are replaced together, since a mixture would
    // describe no real curve.
    void SetEquation(bool harkins, double a, double b, double c) {
        m_bjh->thicknessCurve =
            harkins ? qvx::CThicknessFunction::eHarkinsJura : qvx::CThicknessFunction::eHalsey;
        if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return;
        qvx::CThicknessFunction& f = m_bjh->EquationAt(m_bjh->thicknessCurve);
        f.m_param0 = a;
        f.m_param1 = b;
        f.m_param2 = c;
    }
    // Takes the limits as a pair, and only for 0 <= low < high <= 1e7 angstrom. Otherwise both
    // earlier limits stay.
    void SetDiameters(double low, double high) {
        if (std::isfinite(low) && std::isfinite(high) && low >= 0 && high > low &&
            high <= kLargestDiameter) {
            m_bjh->minDiameter = low;
            m_bjh->maxDiameter = high;
        }
    }
    // Borrowed from the caller: the converter writes straight into this report and must not be
    // used after the report is gone.
    CBJHBaseReportType* m_bjh;
};

// One shared object for the whole program, so that GetResult can return a reference even when a
// data set has no entry in the results.
const qvx::CBJHCalc& EmptyResult() {
    static const qvx::CBJHCalc empty;
    return empty;
}

// Akima interpolation over log10 of the diameters.
std::vector<double> AtDiameters(const std::vector<double>& diameters,
                                const std::vector<double>& values,
                                const std::vector<double>& targets) {
    // A diameter of zero or less has no logarithm and is placed just above 0, the logarithm of 1
    // angstrom, so that it sorts with the smallest pores instead of yielding infinity.
    auto lg = [](double d) { return d > 0 ? std::log10(d) : 1e-9; };
    std::vector<std::pair<double, double>> pts;
    for (size_t i = 0; i < diameters.size() && i < values.size(); ++i)
        pts.emplace_back(lg(diameters[i]), values[i]);
    // The calculation delivers the largest pores first, but the interpolation wants ascending x,
    // so the pairs are sorted by diameter. The values stay tied to their diameters by being sorted
    // as pairs.
    std::sort(pts.begin(), pts.end());
    std::vector<double> out;
    // With one point there is nothing to interpolate, so every target gets its value; with none,
    // every target gets 0. The result has one entry per target in either case.
    if (pts.size() < 2) return std::vector<double>(targets.size(), pts.empty() ? 0 : pts[0].second);
    std::vector<double> xs, ys;
    for (auto [x, y] : pts) {
        // Repeated diameters would give a zero step between points. The first of them is kept,
        // which after the pair sort is the one with the smallest value.
        if (!xs.empty() && x <= xs.back()) continue;
        xs.push_back(x);
        ys.push_back(y);
    }
    if (xs.size() < 2) return std::vector<double>(targets.size(), ys.front());
    CNumInterpolate interp(CNumInterpolate::eAkima);
    interp.SetAscending(static_cast<unsigned>(xs.size()), xs.data(), ys.data());
    for (double t : targets) {
        // Outside the calculated intervals nothing was measured: no pores there.
        const double lt = lg(t);
        // Targets beyond the ends take the nearest end value. With a largest calculated diameter
        // of 500, running totals at 3000 and 1000 come out equal, so the increment formed between
        // them is 0.
        const double v = lt < xs.front()  ? ys.front()
                         : lt > xs.back() ? ys.back()
                                          : interp.Interpolate(lt);
        out.push_back(std::isfinite(v) ? v : 0);
    }
    return out;
}

}  // namespace

CBJHBaseReportType::CBJHBaseReportType() : CReportType(0) {
    SetDefaults();
}

CBJHBaseReportType::CBJHBaseReportType(CCoordSubset* parent) : CReportType(parent, 0) {
    SetDefaults();
}

// Shared by all objects of the class: slot 0 belongs to report code 106 and slot 1 to the other
// BJH report. Reading a BJH record overwrites its slot with the last output flag, so the report
// read last decides.
std::array<uint16_t, 2> CBJHBaseReportType::BJHSummarySwitch{};
std::array<uint16_t, 2> CBJHBaseReportType::BJHSummarySelected{};

// Sets both slots of the selection and leaves BJHSummarySwitch, which comes from stored records,
// untouched.
void CBJHBaseReportType::SetSummaryFlag(bool on) {
    BJHSummarySelected.fill(on ? 1 : 0);
}

// Both constructors rely on this for the initial state. The readers also do: they keep the present
// value wherever a stored one is damaged, so the options must hold usable values before a record
// is read.
void CBJHBaseReportType::SetDefaults() {
    thicknessCurve = qvx::CThicknessFunction::eHarkinsJura;
    halsey = HalseyEquation();
    harkins = HarkinsEquation();
    carbon = CCarbonEquation();
    broekhoff = BroekhoffDeBoerEquation();
    reference = UserDefinedEquation();
    kruk = KrukJaroniecSayariEquation();
    minDiameter = 17;
    maxDiameter = 3000;
    poreFraction = 0;
    outputs.fill(0);
    tabularIntervals = 1;
    smooth = 0;
    correction = qvx::CBJHCalc::eFaas;
    cumulativeOrder = 0;
    // Fifteen sizes, largest first, bound fourteen intervals. GetColumnValues pairs each size with
    // the next one, so the order carries meaning; the ends match the default diameter limits of
    // 3000 and 17.
    fixedPoreSizes = {3000, 1000, 500, 300, 200, 150, 100, 80, 60, 50, 40, 30, 25, 20, 17};
    adsorbates.SetDefaults();
    // The general defaults come first, and the first two entries are then overwritten. The factors
    // are in angstrom and are looked up later by the name of the adsorptive.
    adsorbates.At(0) = AdsData(CStr(u"N2"), 9.53, 0);
    adsorbates.At(1) = AdsData(CStr(u"Ar"), 10.44, 0);
    columns = {kColRange, kColAverage, kColIncVolume, kColCumVolume, kColIncArea, kColCumArea};
    for (size_t i = 0; i < plots.size(); ++i) {
        plots[i] = SBJHPlot();
        // Plot i starts with type 2 + i, so the six plots show the six distributions once each.
        // This is the same rule that CheckPlotType falls back on.
        plots[i].plotType = static_cast<uint16_t>(2 + i);
    }
    // ReadData sets this same range for BJH records below version 3, which hold none, so the two
    // places must be kept alike.
    pressureRange.Set(0.1, 0.995, 1);
}

// Takes over which outputs a method plan switches on and leaves all other options. The
// static_assert makes a change in the number of flags a build error, because the loop would
// otherwise run past the end of the plan's array.
void CBJHBaseReportType::TakeMethodPlan(const SMethodReportPlan& plan) {
    if (!IsBJHMethod()) return;
    static_assert(std::tuple_size_v<decltype(plan.bjhOutputs)> == kOutputFlags);
    for (size_t i = 0; i < outputs.size(); ++i) outputs[i] = plan.bjhOutputs[i] ? 1 : 0;
}

namespace {

// Sizes are kept as plain numbers and wrapped in a table for storage, so that GetDataSize and
// WriteData measure and write the same object.
CFixedPoreTable ToTable(const std::vector<double>& sizes) {
    CFixedPoreTable table;
    for (double v : sizes) table.Append(CFixedPoreData(v));
    return table;
}

// A low limit of 0 is accepted, but the high one must be strictly greater, since an empty range
// would leave no pores to calculate.
void TakeDiameters(double low, double high, double& minimum, double& maximum) {
    // Damaged diameters keep what was there.
    if (std::isfinite(low) && std::isfinite(high) && low >= 0 && high > low &&
        high <= kLargestDiameter) {
        minimum = low;
        maximum = high;
    }
}

// A factor that is no number is no factor: it reads as 0, which the calculation takes for none,
// and is saved so.
void SettleAdsorbateValues(AdsParameters& adsorbates) {
    // Both values of every entry are settled, named or not, so that no invalid number reaches a
    // calculation, a listing or the next saved record.
    for (size_t e = 0; e < AdsParameters::kEntryCount; ++e) {
        AdsData& a = adsorbates.At(e);
        if (!std::isfinite(a.m_value0)) a.m_value0 = 0;
        if (!std::isfinite(a.m_value1)) a.m_value1 = 0;
    }
}

// The stored word: 0 from the largest pores down, any other value from the smallest up.
uint16_t CumulativeOrder(uint16_t stored) {
    return stored != 0 ? 1 : 0;
}

}  // namespace

// Must agree byte for byte with WriteData plus one version byte, which is counted here but not
// written there. Any field added to the record has to be added in both.
uint32_t CBJHBaseReportType::GetDataSize() const {
    // The version byte, the two enumerations, three reals, the output flags and three words.
    size_t size = 51;
    for (size_t t = 0; t < 6; ++t) size += EquationAt(t).GetDataSize();
    // The fixed sizes and the adsorbates report their own lengths, so a longer size table is
    // counted without a change here.
    size += ToTable(fixedPoreSizes).GetDataSize() + adsorbates.GetDataSize();
    // One version byte and six words make 13 bytes for the columns, and six plots of 53 bytes make
    // 318.
    size += 1 + columns.size() * 2 + plots.size() * kPlotRecordSize;
    // The pressure range is written to a scratch stream just to learn its length.
    COutStream range;
    pressureRange.Write(range);
    return static_cast<uint32_t>(size + range.Bytes().size());
}

// The order of the fields is the format: ReadData takes them in this sequence. The equations go
// out by code 0 to 5, while the reader names them one after another beginning with Halsey, so
// renumbering the curves would break stored files.
uint16_t CBJHBaseReportType::WriteData(COutStream& out) const {
    out.PutU16(thicknessCurve);
    for (size_t t = 0; t < 6; ++t) EquationAt(t).Write(out);
    out.PutF64(minDiameter);
    out.PutF64(maxDiameter);
    out.PutF64(poreFraction);
    for (uint16_t f : outputs) out.PutU16(f);
    for (uint16_t v : {tabularIntervals, smooth, correction, cumulativeOrder}) out.PutU16(v);
    ToTable(fixedPoreSizes).Write(out);
    adsorbates.Write(out);
    out.PutU8(kColumnsVersion);
    for (uint16_t c : columns) out.PutU16(c);
    for (const SBJHPlot& p : plots) WritePlotRecord(out, p);
    pressureRange.Write(out);
    return 1;
}

// Reads a record of any supported version. A field that a version lacks must not be read, or all
// that follows would be shifted; it gets a default instead. Damaged values are consumed and then
// ignored, whereas a stream that ends early returns 0, with the fields read up to then already
// changed.
uint16_t CBJHBaseReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    if (v == kOwnLayoutVersion) return ReadOwnLayout(in);
    // The BJH and Dollimore-Heal records grew their members in different versions.
    const bool bjh = GetReportTypeCode() == 106 || GetReportTypeCode() == 107;
    // Versions below 8 carry a further report header ahead of the options, which has to be passed
    // over before the first field.
    if (v < 8 && !SkipOldReportHeader(in)) return 0;
    if (!ReadThicknessEquationType(in, thicknessCurve)) return 0;
    if (!halsey.Read(in) || !harkins.Read(in)) return 0;
    // BJH records gained three equations in version 4 and the Kruk-Jaroniec-Sayari one in version
    // 5, while Dollimore-Heal records hold them in every version. A version 4 BJH record thus
    // reads five equations and gets the default for the sixth.
    if (!bjh || v >= 4) {
        if (!carbon.Read(in) || !broekhoff.Read(in) || !reference.Read(in)) return 0;
    } else {
        carbon = CCarbonEquation();
        broekhoff = BroekhoffDeBoerEquation();
        reference = UserDefinedEquation();
    }
    if (!bjh || v >= 5) {
        if (!kruk.Read(in)) return 0;
    } else {
        kruk = KrukJaroniecSayariEquation();
    }
    // Separate initializers run from left to right, so low is read before high. As arguments of
    // one call the two reads could happen in either order.
    const double low = in.GetF64(), high = in.GetF64();
    TakeDiameters(low, high, minDiameter, maxDiameter);
    // The fraction is present in every BJH record but only from version 7 in the others. A value
    // outside 0 to 1 is read and dropped.
    if (bjh || v >= 7) {
        const double fraction = in.GetF64();
        if (std::isfinite(fraction) && fraction >= 0 && fraction <= 1) poreFraction = fraction;
    }
    for (uint16_t& f : outputs) f = in.GetU16() != 0 ? 1 : 0;
    if (bjh) BJHSummarySwitch[GetReportTypeCode() == 106 ? 0 : 1] = outputs[kOutputFlags - 1];
    tabularIntervals = in.GetU16() != 0 ? 1 : 0;
    if (!bjh || v >= 2) smooth = in.GetU16() != 0 ? 1 : 0;
    correction = qvx::CBJHCalc::eFaas;
    // The word appears from version 5 for BJH and from version 7 otherwise. Records without it, or
    // with an unknown code, get the Faas correction.
    if (v >= (bjh ? 5 : 7)) {
        const uint16_t corr = in.GetU16();
        if (corr <= qvx::CBJHCalc::eFaas) correction = corr;
    }
    // The conditional also decides whether a word is consumed. Without one the order is 0, from
    // the largest pores down.
    cumulativeOrder = v >= (bjh ? 6 : 2) ? CumulativeOrder(in.GetU16()) : uint16_t{0};
    if (!in.Ok()) return 0;
    CFixedPoreTable table;
    if (!table.Read(in)) return 0;
    std::vector<double> sizes;
    for (const CFixedPoreData& d : table.Items()) sizes.push_back(d.m_size);
    // One bad size rejects the whole list, since dropping a single entry would merge two intervals
    // unnoticed. An empty list passes the test and clears the sizes; GetColumnValues then uses the
    // calculated intervals.
    if (std::all_of(sizes.begin(), sizes.end(), [](double d) { return std::isfinite(d) && d > 0; }))
        fixedPoreSizes = sizes;
    if (!adsorbates.Read(in)) return 0;
    SettleAdsorbateValues(adsorbates);
    if (!ReadColumnRecord(in, columns)) return 0;
    for (SBJHPlot& p : plots)
        if (!ReadPlotRecord(in, p)) return 0;
    // Runs after all the plots are read, because it needs each one's index to choose the
    // replacement type.
    for (size_t i = 0; i < plots.size(); ++i) CheckPlotType(plots[i], i);
    if (!bjh || v >= 3) {
        CPressureRange range;
        if (!range.Read(in)) return 0;
        psd::TakeStoredRange(range, pressureRange);
    } else {
        pressureRange.Set(0.1, 0.995, 1);
    }
    // Older records keep the six plot types in an older coding, 1-6, after the second of eight
    // words.
    if (bjh ? (v >= 3 && v <= 6) : v <= 2) {
        // All eight words are consumed although six are used, so that the stream ends where the
        // record does.
        uint16_t old[8];
        for (uint16_t& c : old) c = in.GetU16();
        // The old codes 1 to 6 correspond to 2 to 7 now. With 3 in the second word, the first plot
        // gets type 4; a word outside 1 to 6 leaves the type just read.
        for (size_t i = 0; i < plots.size(); ++i)
            if (old[i + 1] >= 1 && old[i + 1] <= 6)
                plots[i].plotType = static_cast<uint16_t>(old[i + 1] + 1);
    }
    return in.Ok() ? 1 : 0;
}

// Reads the layout marked by its own version number, in which the fields do not depend on a
// version and the sizes, names and plots are stored plainly. As in ReadData, 0 means failure and
// may leave the options partly replaced.
uint16_t CBJHBaseReportType::ReadOwnLayout(CInStream& in) {
    const uint16_t curve = in.GetU16();
    if (curve <= qvx::CThicknessFunction::eKrukJaroniecSayari) thicknessCurve = curve;
    // The equations stand in the order of their codes, and all six are present whichever curve is
    // selected.
    for (size_t t = 0; t < 6; ++t)
        if (!EquationAt(t).Read(in)) return 0;
    const double low = in.GetF64(), high = in.GetF64(), fraction = in.GetF64();
    TakeDiameters(low, high, minDiameter, maxDiameter);
    if (std::isfinite(fraction) && fraction >= 0 && fraction <= 1) poreFraction = fraction;
    for (uint16_t& f : outputs) f = in.GetU16() != 0 ? 1 : 0;
    if (IsBJHMethod())
        BJHSummarySwitch[GetReportTypeCode() == 106 ? 0 : 1] = outputs[kOutputFlags - 1];
    tabularIntervals = in.GetU16() != 0 ? 1 : 0;
    smooth = in.GetU16() != 0 ? 1 : 0;
    const uint16_t corr = in.GetU16();
    correction = corr <= qvx::CBJHCalc::eFaas ? corr : uint16_t{qvx::CBJHCalc::eFaas};
    cumulativeOrder = CumulativeOrder(in.GetU16());
    const uint16_t n = in.GetU16();
    // The count is checked before it drives the loop, so a damaged one cannot make the reader
    // collect tens of thousands of sizes from a stream that has already ended.
    if (!in.Ok() || n > 1000) return 0;
    std::vector<double> sizes;
    for (uint16_t i = 0; i < n; ++i) sizes.push_back(in.GetF64());
    if (std::all_of(sizes.begin(), sizes.end(), [](double d) { return std::isfinite(d) && d > 0; }))
        fixedPoreSizes = sizes;
    for (size_t e = 0; e < AdsParameters::kEntryCount; ++e) {
        std::string name;
        for (size_t i = 0; i < kAdsorbateNameBytes; ++i) {
            const uint8_t c = in.GetU8();
            // Zero padding and bytes outside ASCII are left out of the name, but all 16 bytes are
            // still consumed, which keeps the two values behind it in place.
            if (c != 0 && c < 0x80) name.push_back(static_cast<char>(c));
        }
        AdsData& a = adsorbates.At(e);
        a.m_name = CStr::FromUtf8(name);
        a.m_value0 = in.GetF64();
        a.m_value1 = in.GetF64();
        if (!std::isfinite(a.m_value0)) a.m_value0 = 0;
        if (!std::isfinite(a.m_value1)) a.m_value1 = 0;
    }
    for (uint16_t& c : columns) {
        c = in.GetU16();
        if (c > kColRange) c = kColNone;
    }
    for (size_t i = 0; i < plots.size(); ++i) ReadOwnPlot(in, plots[i], i);
    CPressureRange range;
    if (!range.Read(in)) return 0;
    // The range goes through the same helper as in ReadData instead of being assigned directly, so
    // both layouts treat a stored range alike.
    psd::TakeStoredRange(range, pressureRange);
    return in.Ok() ? 1 : 0;
}

// Looks for a selected plot with overlay code 1, the case in which AddPlot draws the curves of
// further data sets. A selected plot of the sample alone does not count. Output 0 is the table,
// hence the shift by one.
bool CBJHBaseReportType::IsAnyGraphSelected() const {
    for (size_t i = 0; i < plots.size(); ++i)
        if (outputs[i + 1] && plots[i].overlay == 1) return true;
    return false;
}

// Returns null for the Dollimore-Heal reports, which take nothing from old layouts, so a caller
// has to test the result. The converter refers to this object and must not outlive it.
std::unique_ptr<COldReportConverter> CBJHBaseReportType::CreateOldConverter() {
    if (!IsBJHMethod()) return nullptr;
    return std::make_unique<COldBJHReportConverter>(this);
}

void CBJHBaseReportType::WriteOptionsXml(CParamXmlDoc& doc) const {
    WriteOptionsXml(doc, CStr(u"N2"));
}

// Adds to an existing reportOptions element and writes nothing without one, so the caller must
// have created it. The adsorptive decides which single factor is written; it is 0 when no entry
// carries that name.
void CBJHBaseReportType::WriteOptionsXml(CParamXmlDoc& doc, const CStr& adsorptive) const {
    if (!IsBJHMethod()) return;
    pugi::xml_node options = doc.GetRoot().child("reportOptions");
    if (!options) return;
    pugi::xml_node report = options.append_child("report");
    report.append_attribute("id") = IsAdsorptionBranch() ? "bjhads" : "bjhdes";
    doc.AddRange(report, "relativePressure", pressureRange.GetLow(), pressureRange.GetHigh());
    doc.AddRange(report, "PoreDiameter", minDiameter, maxDiameter);
    WriteXmlFloat(report, "poreFraction", poreFraction);
    WriteXmlFloat(report, "adsorbatePropertyFactor", GetAdsorbateFactor(adsorptive));
    qvx::CThicknessFunction::WriteThicknessEquationXml(report, thicknessCurve);
    for (size_t t = 0; t < 6; ++t) EquationAt(t).WriteXml(report);
    pugi::xml_node list = doc.AddSelectList(report, "BJHCorrection");
    // The numbers are the stored correction codes 0, 1 and 2, in the same order as the texts in
    // CorrectionText.
    doc.AddSelectItem(list, "std", CStr(u"Standard"), correction == 0);
    doc.AddSelectItem(list, "kjs", CStr(u"Kruk-Jaroniec-Sayari"), correction == 1);
    doc.AddSelectItem(list, "faas", CStr(u"Faas"), correction == 2);
    doc.AddParamBool(report, "SmoothDerivative", smooth != 0);
    doc.AddParamBool(report, "CumulativeLarger", cumulativeOrder == 0);
}

// Gives one point per interval, placed at its smaller boundary: boundaries 100, 80, 60 with
// volumes a and b give (80, a) and (60, b). The increments come straight from the calculation in
// angstrom, without the zeroing that NaturalValues applies. The name is filled in even if no
// points follow.
void CBJHBaseReportType::GetResultValues(SReportResults& out, int dataSet) const {
    if (dataSet < 0 || dataSet >= kMaxDataSets) return;
    out.name = CStr(u"incremental distribution");
    const qvx::CBJHCalc& r = GetResult(static_cast<size_t>(dataSet));
    if (r.m_status != qvx::CBJHCalc::eComputed) return;
    const std::vector<double> bounds = r.GetBoundaryDiameters();
    const std::vector<double> volumes = r.GetVolumeIncrements();
    for (size_t i = 0; i < volumes.size() && i + 1 < bounds.size(); ++i) {
        out.x.push_back(bounds[i + 1]);
        out.y.push_back(volumes[i]);
    }
}

// Gives null for an unknown code, whereas EquationAt would fall back to Harkins-Jura. The check
// comes first so that a calculation does not run on a curve nobody chose.
const qvx::CThicknessFunction* CBJHBaseReportType::GetSelectedThicknessFunction() const {
    if (thicknessCurve > qvx::CThicknessFunction::eKrukJaroniecSayari) return nullptr;
    return &EquationAt(thicknessCurve);
}

// Reuses the const overload so that the mapping from code to member exists once. Casting the
// constness away is valid because this object is not const here.
Equation& CBJHBaseReportType::EquationAt(size_t type) {
    return const_cast<Equation&>(std::as_const(*this).EquationAt(type));
}

const Equation& CBJHBaseReportType::EquationAt(size_t type) const {
    switch (type) {
        case qvx::CThicknessFunction::eHalsey:
            return halsey;
        case qvx::CThicknessFunction::eCarbonBlack:
            return carbon;
        case qvx::CThicknessFunction::eBroekhoffDeBoer:
            return broekhoff;
        case qvx::CThicknessFunction::eReference:
            return reference;
        case qvx::CThicknessFunction::eKrukJaroniecSayari:
            return kruk;
        default:
            return harkins;
    }
}

// The first entry with a matching name wins. Unnamed entries are passed over, since they would
// otherwise match an adsorptive without a name. The result 0 means that no factor is known.
double CBJHBaseReportType::GetAdsorbateFactor(const CStr& adsorptive) const {
    for (const AdsData& a : adsorbates.Entries())
        if (!a.m_name.IsEmpty() && SameName(a.m_name.ToUtf8(), adsorptive)) return a.m_value0;
    return 0;
}

// The width is twice the film thickness plus the Kelvin radius. The logarithm is negative below
// saturation, so subtracting adds: with a factor of 9.53, x = 0.5 and a film of 6.25, the radius
// is 13.75 and the width 40 angstrom.
double CBJHBaseReportType::GetPoreWidthAtPressure(double x, const CStr& adsorptive) const {
    const qvx::CThicknessFunction* t = GetSelectedThicknessFunction();
    const double f = GetAdsorbateFactor(adsorptive);
    // At x = 1 the logarithm is zero and the division fails, so both ends are excluded. The
    // negated comparisons also catch values that are not numbers. A result of 0 means that no
    // width exists.
    if (!t || !t->IsUsable() || !(f > 0) || !(x > 0) || !(x < 1)) return 0;
    return 2 * (t->GetThickness(x) - f / std::log(x));
}

// An invalid pair is ignored without a message and leaves both limits as they were, so a caller
// that must know has to compare them afterwards.
void CBJHBaseReportType::SetPoreDiameterRange(double minimum, double maximum) {
    if (!(std::isfinite(minimum) && std::isfinite(maximum)) || minimum < 0 || maximum <= minimum)
        return;
    minDiameter = minimum;
    maxDiameter = maximum;
}

qvx::CBJHCalc CBJHBaseReportType::Calculate(const GAD& d) const {
    // An overlay sample is calculated with the options kept in its own file, found by the same
    // report code. This object's options serve when the data set has none, so curves in one plot
    // may rest on different ranges or equations.
    const auto* own =
        dynamic_cast<const CBJHBaseReportType*>(d.FindReportType(GetReportTypeCode()));
    if (!own) own = this;
    qvx::SBJHInput in;
    // The points are limited to the pressure range of the options in use and to the branch of this
    // report.
    d.GetPointVectors(in.x, in.y, GAD::kRelative, GetReportTypeCode(), own->pressureRange,
                      IsAdsorptionBranch() ? GAD::kAdsorption : GAD::kDesorption);
    in.bjh = IsBJHMethod();
    in.adsorption = IsAdsorptionBranch();
    in.correction = own->correction;
    in.densityConversion = d.m_densityConversionFactor;
    in.kelvinConstantAngstrom = own->GetAdsorbateFactor(d.m_adsorptiveName);
    // The pore fraction belongs to BJH alone; the other method is handed 0 whatever the options
    // hold.
    in.kelvinFactor = IsBJHMethod() ? own->poreFraction : 0;
    in.upperDiameterAngstrom = own->maxDiameter;
    in.lowerDiameterAngstrom = own->minDiameter;
    const qvx::CThicknessFunction* t = own->GetSelectedThicknessFunction();
    // The calculation gets no curve instead of one with unusable constants.
    in.thickness = t && t->IsUsable() ? t : nullptr;
    qvx::CBJHCalc r(in);
    // The calculation keeps no pointer past this call: the thickness function stays with the
    // options; the results carry only numbers.
    return r;
}

// ---- data checks

namespace {

// The largest pores a branch resolves come from its highest pressure point.
constexpr double kLowestBranchTop = 0.95;
// Nitrogen's hysteresis loop closes here; desorption-like steps on adsorption are suspect.
constexpr double kClosureLow = 0.40, kClosureHigh = 0.45;
// Below this diameter (angstrom) the Kelvin equation no longer describes pore filling.
constexpr double kSmallestModelledPore = 17.0;

// The checks call this whether or not a page is being built; with no table it does nothing. With
// one, a passed check also gets a row, but without a note.
void BjhCheckRow(COptionTableBuilder* table, const CStr& label, bool fired, const CStr& result,
                 unsigned note) {
    if (!table) return;
    table->AddRowWithNote(label, fired ? result : Text(kTxtCheckPassed),
                          fired ? Text(note) : CStr());
}

}  // namespace

// Takes the points of the first data set alone, with this object's pressure range. An empty list
// gives an empty vector, which the callers treat as nothing to check.
std::vector<double> CBJHBaseReportType::SelectedPressures(const GADList& dataSets) const {
    std::vector<double> x, y;
    const GAD* d = dataSets.GetCount() ? dataSets.GetAt(0) : nullptr;
    if (!d) return x;
    d->GetPointVectors(x, y, GAD::kRelative, GetReportTypeCode(), pressureRange,
                       IsAdsorptionBranch() ? GAD::kAdsorption : GAD::kDesorption);
    return x;
}

// Checks whether the branch reaches far enough up to show the largest pores. Without points it
// neither fires nor adds a row.
bool CBJHBaseReportType::CheckBranchTop(const GADList& dataSets, COptionTableBuilder* table) const {
    const std::vector<double> p = SelectedPressures(dataSets);
    if (p.empty()) return false;
    // Adsorption climbs to its top; desorption starts there.
    const double top = IsAdsorptionBranch() ? p.back() : p.front();
    // A top of exactly 0.95 passes, while 0.949 fires.
    const bool fired = top < kLowestBranchTop;
    BjhCheckRow(table, Text(kTxtCheckBranchTop), fired,
                Format(kTxtCheckBranchTopLow, {GetMethodName()}), kTxtCheckBranchTopLowNote);
    return fired;
}

// Fires as soon as one selected point lies between 0.40 and 0.45, ends included. It looks at where
// the points are, not at the shape of the isotherm, and does not apply to desorption.
bool CBJHBaseReportType::CheckClosure(const GADList& dataSets, COptionTableBuilder* table) const {
    if (!IsAdsorptionBranch()) return false;
    const std::vector<double> p = SelectedPressures(dataSets);
    if (p.empty()) return false;
    const bool fired = std::any_of(p.begin(), p.end(),
                                   [](double x) { return x >= kClosureLow && x <= kClosureHigh; });
    BjhCheckRow(table, Text(kTxtCheckClosure), fired, Text(kTxtCheckClosureFound),
                kTxtCheckClosureNote);
    return fired;
}

// Depends on the options alone, so it needs no data sets. The default minimum of 17 passes because
// the comparison is strict.
bool CBJHBaseReportType::CheckSmallPores(COptionTableBuilder* table) const {
    const bool fired = minDiameter < kSmallestModelledPore;
    if (table) {
        const int16_t unit = CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance());
        const unsigned name = unit == 29 ? 1170u : unit == 31 ? 1048u : 1050u;
        BjhCheckRow(table, Format(kTxtListMinDiameter, {Text(name)}), fired,
                    Text(kTxtCheckSmallPores), kTxtCheckSmallPoresNote);
    }
    return fired;
}

bool CBJHBaseReportType::CheckCarbonCurve(COptionTableBuilder* table) const {
    const bool fired = thicknessCurve == qvx::CThicknessFunction::eCarbonBlack;
    BjhCheckRow(table, Text(kTxtCheckCarbon), fired, Text(kTxtCheckCarbonUsed),
                kTxtCheckCarbonUsedNote);
    return fired;
}

// The calculation comes first so that its results and messages exist for the pages. Its return
// value is not used: the checks look at the options and measured points, so they also run after a
// failure.
bool CBJHBaseReportType::CalculateAndCheck(GADList& dataSets) {
    DoPlotReport(dataSets, GetDataSetCount(dataSets));
    // Every check runs: none depends on another.
    bool fired = CheckBranchTop(dataSets, nullptr);
    // The call stands to the left of the operator on purpose. With the operands swapped, a check
    // that fired earlier would short-circuit the later ones.
    fired = CheckClosure(dataSets, nullptr) || fired;
    fired = CheckSmallPores(nullptr) || fired;
    fired = CheckCarbonCurve(nullptr) || fired;
    return fired;
}

// Runs the same four checks as CalculateAndCheck, this time with a table to fill. A new check has
// to be added in both places, or a warning would appear without its explanation.
CReportDataItemBase* CBJHBaseReportType::AddValidationTable(CReportTypeData& section,
                                                            CReportModel& model, GADList& dataSets,
                                                            CReportDataItemBase* after) {
    return psd::AddCheckTable(*this, section, model, dataSets, after, [&](COptionTableBuilder& t) {
        CheckBranchTop(dataSets, &t);
        CheckClosure(dataSets, &t);
        CheckSmallPores(&t);
        CheckCarbonCurve(&t);
    });
}

bool CBJHBaseReportType::OpenInteractiveEditor(QWidget* parent, void* context,
                                               std::shared_ptr<GADList> dataSets, int index) {
    // The pointer is passed on as it is, not moved, because the base class still needs the data
    // sets when this editor declines.
    if (index == 0 && psd::OpenInteractiveEditor(*this, parent, dataSets, index)) return true;
    return CReportType::OpenInteractiveEditor(parent, context, std::move(dataSets), index);
}

// An index without a result yields the shared empty object, so callers test the status and need no
// bounds check of their own.
const qvx::CBJHCalc& CBJHBaseReportType::GetResult(size_t i) const {
    return i < results.size() ? results[i] : EmptyResult();
}

// Adds two messages: first which kind of data set failed, the primary one or an overlay, then the
// cause taken from the status. A status without its own text falls to the general line.
void CBJHBaseReportType::RecordFailure(const qvx::CBJHCalc& r, size_t i) {
    const CStr method = GetMethodName(), branch = Text(GetBranchNameId());
    AddError(Format(i == 0 ? kTxtBjhPrimaryFailed : kTxtBjhOverlayFailed, {method}));
    switch (r.m_status) {
        case qvx::CBJHCalc::eTooFewPoints:
            AddError(Format(kTxtBjhTooFewPoints, {method, branch}));
            break;
        case qvx::CBJHCalc::eTooFewMonotonicPoints:
            AddError(Format(kTxtBjhTooFewMonotonic, {method, branch, method}));
            break;
        case qvx::CBJHCalc::eNoPore:
            AddError(Format(kTxtBjhNoPore, {method}));
            break;
        case qvx::CBJHCalc::eNoPoreInRange:
            AddError(Format(kTxtBjhNoPoreInRange, {method}));
            break;
        case qvx::CBJHCalc::eBadKelvinConstant:
            AddErrorRes(kTxtBjhBadFactor);
            break;
        case qvx::CBJHCalc::eBadDensityConversion:
            AddErrorRes(kTxtBjhBadDensity);
            break;
        case qvx::CBJHCalc::eNoThicknessCurve:
            AddErrorRes(kTxtBjhNoThickness);
            break;
        default: {
            CWideFormat f = MakeFormat(u"%s: %s %s");
            f % Text(3109).ToWide() % method.ToWide() % branch.ToWide();
            AddError(CStr(f));
        }
    }
}

// Fills results so that entry i belongs to data set i. A failed overlay is still stored, which
// keeps the later entries in step. Returns false without data or when the primary sample fails;
// failed overlays are recorded but do not change the return value.
bool CBJHBaseReportType::DoPlotReport(GADList& list, int count) {
    if (count <= 0 || count > 65535 || list.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    // Failure flags, results and messages belong together. Flags left from an earlier run would
    // add an error page to GetOutputKind's numbering.
    anyFailed = false;
    failedSets.fill(false);
    results.clear();
    for (int i = 0; i < count; ++i) {
        const GAD* d = list.GetAt(static_cast<size_t>(i));
        // A missing overlay entry is replaced by the first data set, so that the pointer used
        // below refers to some sample.
        if (!d) d = list.GetAt(0);
        if (i == 0) {
            AddErrorRes(kTxtPrimaryNote);
        } else {
            AddErrorRes(kTxtOverlayHeading);
            AddError(Text(kTxtOverlayNote) + d->GetSampleFileSpec().GetCompactPath(54));
        }
        results.push_back(Calculate(*d));
        const qvx::CBJHCalc& r = results.back();
        if (r.m_status != qvx::CBJHCalc::eComputed) {
            // The flags have a fixed size while the count may be larger, so later failures are
            // noted in anyFailed alone.
            if (static_cast<size_t>(i) < failedSets.size())
                failedSets[static_cast<size_t>(i)] = true;
            anyFailed = true;
            RecordFailure(r, static_cast<size_t>(i));
            // Without the primary sample there is no table, and addCurve draws no points for any
            // set, so the overlays are not calculated.
            if (i == 0) return false;
            continue;
        }
        AddErrorRes(kTxtOverlayCalculated);
    }
    return true;
}

// ---- values

namespace {

// An interval whose numbers cannot be drawn: its boundaries or average diameter not positive
// and finite, its volume or area increment negative or not finite, or a Kelvin radius at or
// below the film thickness at its lower boundary (the film would fill the pore).
bool IsUnusable(const qvx::CBJHCalc& r, const std::vector<double>& bounds,
                const std::vector<double>& pressures, const std::vector<double>& averages,
                const std::vector<double>& volumes, const std::vector<double>& areas,
                const qvx::CThicknessFunction* t, size_t i) {
    // The comparison is false for a value that is not a number, and the finite test excludes
    // infinity, so a single call covers each bad case.
    auto good = [](double v) { return std::isfinite(v) && v > 0; };
    if (!good(bounds[i]) || !good(bounds[i + 1]) || !good(averages[i])) return true;
    if (!std::isfinite(volumes[i]) || volumes[i] < 0 || !std::isfinite(areas[i]) || areas[i] < 0)
        return true;
    // Index i + 1 is the lower boundary of interval i. If there is no pressure for it, or the
    // pressure lies outside 0 to 1, this test is left out and the interval is judged by its
    // numbers alone.
    if (t && i + 1 < pressures.size()) {
        const double x = pressures[i + 1];
        const double th = t->GetThickness(x);
        if (x > 0 && x < 1 && th >= 0 && r.KelvinRadius(x) <= th) return true;
    }
    return false;
}

}  // namespace

// Gives a column at the calculated intervals in base units, before any fixed sizes or display
// conversion. On failure it returns false and leaves the output as it was.
bool CBJHBaseReportType::NaturalValues(const qvx::CBJHCalc& r, uint16_t code,
                                       std::vector<double>& out) const {
    const std::vector<double> bounds = r.GetBoundaryDiameters();
    const std::vector<double> pressures = r.GetBoundaryPressures();
    const std::vector<double> averages = r.GetAverageDiameters();
    std::vector<double> volumes = r.GetVolumeIncrements(), areas = r.GetAreaIncrements();
    const size_t n = averages.size();
    // n intervals have n + 1 boundaries. The loops below index all the vectors by interval, so any
    // other combination must stop here.
    if (bounds.size() != n + 1 || volumes.size() != n || areas.size() != n) return false;
    const qvx::CThicknessFunction* t = GetSelectedThicknessFunction();
    // Skipped intervals count as holding no pores, so no table shows a negative or infinite
    // number; the page names them.
    for (size_t i = 0; i < n; ++i)
        if (IsUnusable(r, bounds, pressures, averages, volumes, areas, t, i))
            volumes[i] = areas[i] = 0;
    // Running totals for increments 1, 2, 3 listed from the largest pore are 1, 3, 6 from the
    // largest and 6, 5, 3 from the smallest. Either way, entry i stays with interval i.
    auto cumulative = [&](const std::vector<double>& inc, bool fromLargest) {
        std::vector<double> c(inc.size());
        double sum = 0;
        if (fromLargest) {
            for (size_t i = 0; i < inc.size(); ++i) c[i] = sum += inc[i];
        } else {
            for (size_t i = inc.size(); i-- > 0;) c[i] = sum += inc[i];
        }
        return c;
    };
    // Densities are built from the increments after the unusable ones were zeroed. Negative
    // values, which smoothing can bring about, are cut to zero so that no plot dips below its
    // axis.
    auto density = [&](const std::vector<double>& inc, bool perLog) {
        std::vector<double> d;
        qvx::CBJHPoreDistribution dist(bounds, inc);
        if (perLog)
            dist.GetLogDensity(d, smooth != 0);
        else
            dist.GetDensity(d, smooth != 0);
        for (double& v : d)
            if (!std::isfinite(v) || v < 0) v = 0;
        return d;
    };
    const bool largestFirst = cumulativeOrder == 0;
    switch (code) {
        case kColAverage:
            out = averages;
            break;
        case kColIncVolume:
            // For fixed sizes the running total is returned in place of the increments:
            // GetColumnValues interpolates that total at the chosen sizes and forms the
            // differences. Interpolating the increments themselves would not preserve the sum.
            out = tabularIntervals ? volumes : cumulative(volumes, true);
            break;
        case kColCumVolume:
            out = cumulative(volumes, largestFirst);
            break;
        case kColDvDd:
            out = density(volumes, false);
            break;
        case kColDvDlog:
            out = density(volumes, true);
            break;
        case kColIncArea:
            out = tabularIntervals ? areas : cumulative(areas, true);
            break;
        case kColCumArea:
            out = cumulative(areas, largestFirst);
            // The direction follows the user's choice here, whereas the totals behind the
            // increment columns always run from the largest pore, as they serve for differences
            // alone.
            break;
        case kColDaDd:
            out = density(areas, false);
            break;
        case kColDaDlog:
            out = density(areas, true);
            break;
        case kColPressure:
            out = pressures;
            break;
        case kColRange:
            out = bounds;
            break;
        default:
            return false;
    }
    return true;
}

// The single source of numbers for the table and the plots. It takes the natural values, moves
// them to the fixed sizes if those are selected, and converts units last. An unused column
// succeeds with an empty vector, so one empty slot does not spoil the table.
bool CBJHBaseReportType::GetColumnValues(std::vector<double>& out, uint16_t code,
                                         size_t dataSet) const {
    const qvx::CBJHCalc& r = GetResult(dataSet);
    if (r.m_status != qvx::CBJHCalc::eComputed) return false;
    if (code == kColNone) {
        out.clear();
        return true;
    }
    std::vector<double> values;
    if (!NaturalValues(r, code, values)) return false;
    // An interval needs two sizes, so a shorter list falls back to the calculated intervals even
    // though fixed sizes were selected.
    if (tabularIntervals == 0 && fixedPoreSizes.size() >= 2) {
        const std::vector<double>& f = fixedPoreSizes;
        const size_t n = f.size();
        std::vector<double> bounds = r.GetBoundaryDiameters();
        // Dropping the first boundary leaves the lower edge of each interval, which is where a
        // total counted from the largest pore down to that interval belongs.
        std::vector<double> tail(bounds.begin() + 1, bounds.end());
        std::vector<double> targets;
        switch (code) {
            case kColAverage:
                values.clear();
                // The middle of each fixed interval: 3000 and 1000 give 2000. The list has one
                // entry fewer than the sizes.
                for (size_t k = 0; k + 1 < n; ++k) values.push_back((f[k] + f[k + 1]) / 2);
                break;
            case kColRange:
                values = f;
                break;
            case kColCumVolume:
            case kColCumArea:
            case kColPressure:
            case kColIncVolume:
            case kColIncArea: {
                // The targets are the lower edges of the fixed intervals, so n sizes give n - 1
                // rows, in step with the averages.
                targets.assign(f.begin() + 1, f.end());
                const std::vector<double> at = AtDiameters(tail, values, targets);
                values = at;
                // Totals of 0.10, 0.25 and 0.45 become increments of 0.10, 0.15 and 0.20. The
                // first entry stays as it is and so holds everything above the first lower edge.
                if (code == kColIncVolume || code == kColIncArea)
                    for (size_t k = at.size(); k-- > 1;) values[k] = std::abs(at[k] - at[k - 1]);
                break;
            }
            default:
                // Densities belong to the middle of an interval, so they are interpolated between
                // average diameters. Akima curves can swing below zero between points, hence the
                // cut.
                for (size_t t = 1; t < n; ++t) targets.push_back((f[t - 1] + f[t]) / 2);
                values = AtDiameters(r.GetAverageDiameters(), values, targets);
                for (double& v : values) v = std::max(v, 0.0);
        }
    }
    // Done after the interpolation, which works on diameters in angstrom on both sides. Converting
    // earlier would compare sizes in different units.
    if (code == kColAverage || code == kColRange)
        for (double& v : values) v = DPoreSize::Formatter().ToDisplayUnits(v);
    // Only the densities per length are converted. Those per logarithm of the diameter do not
    // change when the length is scaled, since a factor adds a constant to the logarithm.
    if (code == kColDvDd || code == kColDaDd)
        for (double& v : values) v = BjhPerPoreUnit(v);
    out = values;
    return true;
}

// The codes are plot types: 3 and 6 are densities per length and need the inverse pore dimension,
// 5 and 7 are in area units, and 2 and 4 in volume units. AddPlot and the options list both use
// this, so fixed limits are shown as they are drawn.
CUnitsTypeList CBJHBaseReportType::PlotYUnits(uint16_t code) {
    switch (code) {
        case 3:
            return CUnitsTypeList::Combine(DifferentialVolume_T::Instance(),
                                           BJHPoreDim_Inv_T::Instance());
        case 6:
            return CUnitsTypeList::Combine(DifferentialArea_T::Instance(),
                                           BJHPoreDim_Inv_T::Instance());
        case 5:
        case 7:
            return DSurfaceArea::Formatter().Units();
        default:
            return DPoreVolume::Formatter().Units();
    }
}

// ---- texts

CStr CBJHBaseReportType::CorrectionText() const {
    // Indexed by the stored correction code, so the order must follow those codes.
    static const unsigned ids[] = {kTxtBjhCorrStandard, kTxtBjhCorrKjs, kTxtBjhCorrFaas};
    return Text(correction <= 2 ? ids[correction] : kTxtBjhCorrStandard);
}

CStr CBJHBaseReportType::ThicknessText() const {
    // The order must follow the curve codes 0 to 5. An unknown code gives an empty text.
    static const unsigned ids[] = {kTxtThickHalsey,    kTxtThickHarkinsJura, kTxtThickCarbon,
                                   kTxtThickBroekhoff, kTxtThickUser,        kTxtThickKjs};
    return thicknessCurve <= 5 ? Text(ids[thicknessCurve]) : CStr();
}

CStr CBJHBaseReportType::Subtitle() const {
    // The correction is a choice of the BJH method, so the other method shows the thickness curve
    // alone.
    if (!IsBJHMethod()) return ThicknessText();
    CWideFormat f = MakeFormat(u"%s : %s");
    f % ThicknessText().ToWide() % CorrectionText().ToWide();
    return CStr(f);
}

// Titles carry the user's current units, so they must be built at the time of the report.
// Densities per length use the differential unit names, while the logarithmic ones keep the plain
// volume or area unit.
CStr CBJHBaseReportType::GetColumnTitle(uint16_t code) const {
    const CStr size = Units(DPoreSize::Formatter()), dim = BjhPoreDimension();
    const CStr volume = Units(DPoreVolume::Formatter());
    const CStr area = Units(DSurfaceArea::Formatter());
    const CStr perVolume = BjhUnitName(DifferentialVolume_T::Instance(), true);
    const CStr perArea = BjhUnitName(DifferentialArea_T::Instance(), true);
    const bool s = smooth != 0;
    switch (code) {
        case kColAverage:
            return Format(kTxtBjhColAverage, {dim, size});
        case kColIncVolume:
            return Format(kTxtBjhColIncVolume, {volume});
        case kColCumVolume:
            return Format(kTxtBjhColCumVolume, {volume});
        case kColDvDd:
            return Format(s ? kTxtBjhColDvDdSmooth : kTxtBjhColDvDd, {dim, perVolume});
        case kColDvDlog:
            return Format(s ? kTxtBjhColDvDlogSmooth : kTxtBjhColDvDlog, {dim, volume});
        case kColIncArea:
            return Format(kTxtBjhColIncArea, {area});
        case kColCumArea:
            return Format(kTxtBjhColCumArea, {area});
        case kColDaDd:
            return Format(s ? kTxtBjhColDaDdSmooth : kTxtBjhColDaDd, {dim, perArea});
        case kColDaDlog:
            return Format(s ? kTxtBjhColDaDlogSmooth : kTxtBjhColDaDlog, {dim, area});
        case kColPressure:
            return Text(kTxtBjhColPressure);
        case kColRange:
            return Format(kTxtBjhColRange, {dim, size});
        default:
            return CStr();
    }
}

// Kinds 1 to 6 here mean distributions, one less than the plot type: type 4 has title 3. A caller
// starting from a plot slot has to go through that plot's type, as the slot may show another
// distribution.
CStr CBJHBaseReportType::GetOutputTitle(int kind) const {
    const CStr method = GetMethodName(), branch = Text(GetBranchNameId());
    const CStr order = Text(cumulativeOrder ? kTxtBjhSmallestFirst : kTxtBjhLargestFirst);
    const CStr size = BjhPoreDimension();
    switch (kind) {
        case 0:
            return Format(kTxtBjhTabularTitle, {method, branch});
        case 1:
            return Format(kTxtBjhCumVolumeTitle, {method, branch, order});
        case 2:
            return Format(kTxtBjhDvDdTitle, {method, branch, size});
        case 3:
            return Format(kTxtBjhDvDlogTitle, {method, branch, size});
        case 4:
            return Format(kTxtBjhCumAreaTitle, {method, branch, order});
        case 5:
            return Format(kTxtBjhDaDdTitle, {method, branch, size});
        case 6:
            return Format(kTxtBjhDaDlogTitle, {method, branch, size});
        case 7:
            return Format(kTxtBjhErrorTitle, {method, branch});
        default:
            return CStr();
    }
}

// The index is the plot type less 2, so 0 to 2 are volume plots and 3 to 5 area plots. The default
// case serves the two logarithmic densities, 2 and 5.
CStr CBJHBaseReportType::GetYAxisTitle(int yIndex) const {
    static const unsigned ids[] = {kTxtBjhYCumVolume, kTxtBjhYDvDd, kTxtBjhYDvDlog,
                                   kTxtBjhYCumArea,   kTxtBjhYDaDd, kTxtBjhYDaDlog};
    if (yIndex < 0 || yIndex > 5) return CStr();
    const CStr volume = Units(DPoreVolume::Formatter());
    const CStr area = Units(DSurfaceArea::Formatter());
    const CStr dim = BjhPoreDimension();
    switch (yIndex) {
        case 0:
            return Format(ids[yIndex], {volume});
        case 3:
            return Format(ids[yIndex], {area});
        case 1:
            return Format(ids[yIndex], {dim, BjhUnitName(DifferentialVolume_T::Instance(), true)});
        case 4:
            return Format(ids[yIndex], {dim, BjhUnitName(DifferentialArea_T::Instance(), true)});
        default:
            return Format(ids[yIndex], {dim, yIndex < 3 ? volume : area});
    }
}

namespace {

CStr PoreUnitText(bool shortName) {
    CStr unit;
    BJHPoreDim_T::Instance().GetUnitName(
        unit, CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance()), shortName);
    return unit;
}

}  // namespace

// Lists the options as a chain of tables, each placed below the one before it, and returns the
// last so that the caller can go on from there. Details of the table and of each plot appear only
// if that output is selected.
CReportDataItemBase* CBJHBaseReportType::AddOptionsSection(CReportTypeData& page,
                                                           CReportModel& model,
                                                           const CExportOptions&,
                                                           CReportDataItemBase* after) {
    const CStr shortUnit = PoreUnitText(true), longUnit = PoreUnitText(false);
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, after, GetTitle(), kLeft, kRight, model);
    // EquationAt would answer an unknown code with Harkins-Jura, and its constants would then be
    // listed as if they had been chosen.
    if (thicknessCurve <= qvx::CThicknessFunction::eKrukJaroniecSayari)
        EquationAt(thicknessCurve).AddParameterRows(t);
    t.AddFormattedRow(Format(kTxtListMinDiameter, {shortUnit}), DPoreSize(minDiameter));
    t.AddFormattedRow(Format(kTxtListMaxDiameter, {shortUnit}), DPoreSize(maxDiameter));
    if (IsBJHMethod()) t.AddValueRow(Text(kTxtListFraction), 2, GetPoreFraction());
    t.AddYesNoRowRes(kTxtListSmooth, smooth != 0);
    t.AddRowResRes(kTxtListCumulation,
                   cumulativeOrder ? kTxtBjhSmallestFirst : kTxtBjhLargestFirst);
    t.AddBlankRow();
    t.AddRow(CStr(u" "), Text(kTxtListAdsorbateHeading));
    CStr length;
    SmallLength_T::Instance().GetUnitName(
        length, CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance()), false);
    t.AddRow(Text(kTxtListAdsorbateLabel), Format(kTxtListAdsorbateUnit, {length}));
    const int16_t lengthCode = CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance());
    for (const AdsData& a : adsorbates.Entries()) {
        // An entry left empty is no adsorbate.
        if (a == AdsData::Empty()) continue;
        // The factor is stored in angstrom and converted to the same length unit that the heading
        // above names.
        t.AddValueRow(a.m_name, 5, SmallLength_T::Instance().ConvertToUnit(a.m_value0, lengthCode));
    }
    t.AddBlankRow();
    t.AddYesNoRowRes(IsBJHMethod() ? kTxtBjhTabularItem : kTxtDhTabularItem, outputs[0] != 0);
    // Plot types and overlay codes share one coding, so the overlay names also serve as names for
    // the plots.
    for (size_t k = 0; k < plots.size(); ++k)
        t.AddYesNoRow(GetOverlayName(plots[k].plotType), outputs[k + 1] != 0);
    t.AddBlankRow();
    t.FitHeight();
    CReportDataItemBase* last = t.GetTable();

    if (outputs[0]) {
        COptionTableBuilder tab = COptionTableBuilder::ConstructAfterFlagged(
            true, &page, last, Text(IsBJHMethod() ? kTxtBjhTabularItem : kTxtDhTabularItem), kLeft,
            kRight, model);
        tab.AddRow(Text(kTxtListTableAt), tabularIntervals
                                              ? Text(kTxtListIntervals)
                                              : Format(kTxtListFixedSizes, {shortUnit}));
        tab.AddRow(Text(kTxtListColumns), CStr());
        for (size_t k = 0; k < columns.size(); ++k) {
            const uint16_t c = columns[k];
            if (c > kColRange) continue;
            const bool named = c == kColAverage || c == kColRange;
            const bool longNamed =
                c == kColDvDd || c == kColDvDlog || c == kColDaDd || c == kColDaDlog;
            // The text number is the base plus the column code, so the text resources must stay in
            // the order of the codes.
            const unsigned id = kTxtListColumn0 + c;
            tab.AddRow(Text(kTxtListColumnSlot + static_cast<unsigned>(k)),
                       named       ? Format(id, {shortUnit})
                       : longNamed ? Format(id, {longUnit})
                                   : Text(id));
        }
        // With calculated intervals the fixed sizes play no part in the table, so they are left
        // out here.
        if (!tabularIntervals)
            for (size_t i = 0; i < fixedPoreSizes.size(); ++i)
                tab.AddFormattedRow(CStr::FromUtf8(std::to_string(i + 1)),
                                    DPoreSize(fixedPoreSizes[i]));
        tab.AddBlankRow();
        tab.FitHeight();
        last = tab.GetTable();
    }
    for (size_t k = 0; k < plots.size(); ++k) {
        if (!outputs[k + 1]) continue;
        const SBJHPlot& p = plots[k];
        CWideFormat title = MakeFormat(u"%s %s");
        title % GetOverlayName(p.plotType).ToWide() % Text(kTxtListPlotOptions).ToWide();
        COptionTableBuilder plot = COptionTableBuilder::ConstructAfterFlagged(
            true, &page, last, CStr(title), kLeft, kRight, model);
        plot.AddRowRes(kTxtListOverlay, GetOverlayName(p.overlay));
        plot.AddYesNoRowRes(kTxtOptAutoX, p.xAuto != 0);
        if (!p.xAuto) plot.AddRangeRow(Text(kTxtOptRangeX), DPoreSize(p.xLow), DPoreSize(p.xHigh));
        plot.AddYesNoRowRes(kTxtOptAutoY, p.yAuto != 0);
        if (!p.yAuto) {
            // As the plot draws them: volumes and areas as stored, the densities per the user's
            // unit of the pore dimension, each with the unit of the plot's y axis.
            const CUnitsTypeList units = PlotYUnits(p.plotType);
            const auto shown = [&units](double v) {
                return CBaseUnits::Instance().ConvertToDisplay(v, units);
            };
            const CStr unit = CBaseUnits::Instance().GetUnitsText(units, true);
            plot.AddRangeRow(Text(kTxtOptRangeY), DGeneric6(shown(p.yLow)),
                             DGeneric6(shown(p.yHigh)), unit);
        }
        plot.AddBlankRow();
        plot.FitHeight();
        last = plot.GetTable();
    }
    return last;
}

// Names both overlays and plot types. Codes 3, 4, 6 and 7 are densities whose text includes the
// word for the pore dimension, so they need an argument that the other texts do not take.
CStr CBJHBaseReportType::GetOverlayName(uint16_t code) {
    if (code > kOverlayImported) return CStr(u"INTERNAL: Error in GetOverlayName()");
    const unsigned id = kTxtOverlayName0 + code;
    if (code == 3 || code == 4 || code == 6 || code == 7) {
        CStr unit;
        BJHPoreDim_T::Instance().GetUnitName(
            unit, CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance()), false);
        return Format(id, {unit});
    }
    return Text(id);
}

// ---- outputs

int CBJHBaseReportType::GetSelectedOutputCount() const {
    int n = anyFailed ? 1 : 0;
    for (int i = 0; i < 7; ++i) n += outputs[static_cast<size_t>(i)] ? 1 : 0;
    return n;
}

// Turns a page number into the kind of output, in the order GetSelectedOutputCount counts them.
// With a failure and outputs 0, 2 and 5 selected, page 0 is the error page and pages 1, 2 and 3
// are kinds 0, 2 and 5.
int CBJHBaseReportType::GetOutputKind(int output) const {
    int index = output;
    if (anyFailed) {
        if (output == 0) return kKindError;
        --index;
    }
    for (int k = 0; k < 7; ++k) {
        if (!outputs[static_cast<size_t>(k)]) continue;
        if (index == 0) return k;
        --index;
    }
    // A page number beyond the selected outputs also ends on the error kind, so the caller gets no
    // invalid plot index.
    return kKindError;
}

// Keeps the titles of one report distinct. If two plots both show type 3, the first has the plain
// title and the second the same title followed by 2.
CStr CBJHBaseReportType::GetDefaultTitle(int output) const {
    const int kind = GetOutputKind(output);
    auto sameKind = [this](int a, int b) {
        if (a == b) return true;
        // Two plot slots count as the same kind if they show the same distribution, even though
        // their kind numbers differ.
        if (a >= 1 && a <= 6 && b >= 1 && b <= 6)
            return plots[static_cast<size_t>(a - 1)].plotType ==
                   plots[static_cast<size_t>(b - 1)].plotType;
        return false;
    };
    auto titleOf = [this](int k) {
        if (k >= 1 && k <= 6) return GetOutputTitle(plots[static_cast<size_t>(k - 1)].plotType - 1);
        return GetOutputTitle(k);
    };
    unsigned earlier = 0;
    for (int i = 0; i < output; ++i)
        if (sameKind(GetOutputKind(i), kind)) ++earlier;
    if (earlier == 0) return titleOf(kind);
    CWideFormat f = MakeFormat(u"%s %u");
    f % titleOf(kind).ToWide() % (earlier + 1);
    return CStr(f);
}

// The error page is handled before the test for data sets, because it must appear when nothing
// could be calculated. The warnings heading comes first in either case, and the later items are
// placed below it.
CReportDataItemBase* CBJHBaseReportType::GenerateReport(int output, CReportModel& model,
                                                        CReportTypeData& section, GADList& dataSets,
                                                        CReportDataItemBase* after) {
    CReportDataItemBase* item = AddWarningsHeading(dataSets, section, after);
    const int kind = GetOutputKind(output);
    if (kind == kKindError) return DoError(section, model, item);
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return item;
    }
    if (kind == kKindTabular) return AddTabular(section, model, dataSets, item);
    return AddPlot(kind, section, model, dataSets, item);
}

// Uses the same test as NaturalValues, so the intervals named on the page are exactly those that
// count as empty in the table. Each gets a line with its two boundaries in the user's units.
CReportDataItemBase* CBJHBaseReportType::AddSkippedLines(const qvx::CBJHCalc& r,
                                                         CReportTypeData& section,
                                                         CReportDataItemBase* after) const {
    const std::vector<double> bounds = r.GetBoundaryDiameters();
    const std::vector<double> pressures = r.GetBoundaryPressures();
    const std::vector<double> averages = r.GetAverageDiameters();
    const std::vector<double> volumes = r.GetVolumeIncrements(), areas = r.GetAreaIncrements();
    if (bounds.size() != averages.size() + 1 || volumes.size() != averages.size() ||
        areas.size() != averages.size())
        return after;
    CReportDataItemBase* last = after;
    const TFormatter<double>& f = DPoreSize::Formatter();
    for (size_t i = 0; i < averages.size(); ++i) {
        if (!IsUnusable(r, bounds, pressures, averages, volumes, areas,
                        GetSelectedThicknessFunction(), i))
            continue;
        CWideFormat w = LoadFormat(kTxtBjhSkipped);
        w % GetMethodName().ToWide() % f.FormatDisplayText(bounds[i]).ToWide() %
            f.FormatDisplayText(bounds[i + 1]).ToWide() % Units(f).ToWide();
        CReportTextData* t = section.AddText();
        t->SetText(CStr(w));
        t->SetRect({kLeft, 0, kRight, 20}, true);
        if (last)
            t->PlaceBelow(last, 2);
        else
            t->ClearAttachments();
        last = t;
    }
    return last;
}

// Builds the page from top to bottom: heading, parameters, skipped intervals, then the columns. If
// the calculation did not succeed or gave fewer than two ranges, a line of text takes the place of
// the table.
CReportDataItemBase* CBJHBaseReportType::AddTabular(CReportTypeData& section, CReportModel& model,
                                                    GADList& dataSets, CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    const CStr method = GetMethodName(), branch = Text(GetBranchNameId());
    COptionTableBuilder head = COptionTableBuilder::ConstructAfter(
        &section, last, Format(kTxtBjhTabularTitle, {method, branch}), kLeft, kRight, model);
    if (IsBJHMethod()) head.AddRow(CStr(), CorrectionText());
    head.AddRow(CStr(), ThicknessText());
    head.FitHeight();
    last = head.GetTable();
    const qvx::CBJHCalc& r = GetResult(0);
    if (r.m_rangeCount < 2 || r.m_status != qvx::CBJHCalc::eComputed) {
        CReportTextData* t = section.AddText();
        t->SetText(Format(kTxtBjhNoIntervals, {method}));
        t->SetRect({kLeft, 0, kRight, 25}, true);
        t->PlaceBelow(last, 6);
        return t;
    }
    std::array<std::vector<double>, 6> values;
    // All columns are fetched before the table is laid out, so a column that fails ends the page
    // after its heading instead of leaving a half-filled table.
    for (size_t c = 0; c < columns.size(); ++c)
        if (!GetColumnValues(values[c], columns[c], 0)) {
            CWideFormat f = MakeFormat(u"1029-  INTERNAL: one or more %s tabular columns failed.");
            f % method.ToWide();
            AddError(CStr(f));
            return last;
        }
    const GAD* d = dataSets.GetAt(0);
    COptionTableBuilder params =
        COptionTableBuilder::ConstructAfter(&section, last, CStr(), kLeft, kRight, model);
    const DPoreSize low(minDiameter), high(maxDiameter);
    params.AddRangeRow(Format(kTxtBjhRangeRow, {BjhPoreDimension(), Units(DPoreSize::Formatter())}),
                       low, high);
    // The factor is kept in angstrom and shown in the user's length unit, named in full.
    const CUnitsType& length = SmallLength_T::Instance();
    params.AddValueRow(
        Text(kTxtBjhFactorRow), 5,
        CBaseUnits::Instance().ConvertToDisplay(d ? GetAdsorbateFactor(d->m_adsorptiveName) : 0,
                                                CUnitsTypeList::CUnitsTypeListOf(length)),
        BjhUnitName(length, false));
    params.AddValueRow(Text(kTxtBjhDensityRow), 7, d ? d->m_densityConversionFactor : 0);
    if (IsBJHMethod()) params.AddValueRow(Text(kTxtBjhFractionRow), 2, GetPoreFraction());
    params.FitHeight();
    last = params.GetTable();
    last = AddSkippedLines(r, section, last);

    // The builder needs the number of visible columns in advance, so the unused slots are counted
    // out first.
    uint16_t shown = 0;
    for (uint16_t c : columns) shown = static_cast<uint16_t>(shown + (c != kColNone ? 1 : 0));
    CTabularTableBuilder table =
        CTabularTableBuilder::ConstructAfter(&section, last, shown, CStr(), kLeft, kRight, model);
    // Starts at the largest value so that the first column sets the count and shorter ones lower
    // it. If no column is in use, it is set back to 0 below.
    size_t rows = SIZE_MAX;
    uint16_t col = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const uint16_t code = columns[c];
        if (code == kColNone) continue;
        if (STableColumnInfo* info = table.AddColumn(col, GetColumnTitle(code))) {
            info->m_flags = static_cast<uint8_t>((info->m_flags | 4) & ~2);
            switch (code) {
                case kColAverage:
                    ApplyColumnFormat(*info, FixedFormat(0, PoreSizeDecimals()));
                    break;
                case kColIncVolume:
                case kColCumVolume:
                    ApplyColumnFormat(*info, FixedFormat(0, 6));
                    break;
                case kColDvDd:
                case kColDvDlog:
                case kColDaDd:
                case kColDaDlog:
                    info->m_numberFormat = STableColumnInfo::kExponential;
                    info->m_digits = 4;
                    break;
                case kColIncArea:
                case kColCumArea:
                    ApplyColumnFormat(*info, FixedFormat(0, 3));
                    break;
                case kColPressure:
                    ApplyColumnFormat(*info, FixedFormat(0, 9));
                    break;
                default:
                    break;
            }
        }
        // A range column holds one boundary more than there are rows, because each row prints two
        // of them. Taking the minimum keeps the row loop inside every column.
        rows = std::min(rows, code == kColRange ? values[c].size() - (values[c].empty() ? 0 : 1)
                                                : values[c].size());
        ++col;
    }
    if (rows == SIZE_MAX) rows = 0;
    for (size_t j = 0; j < rows; ++j) {
        // Two counters run here: c goes over the six stored slots and col over the visible
        // columns. They part as soon as a slot is unused.
        col = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            const uint16_t code = columns[c];
            if (code == kColNone) continue;
            if (code == kColRange) {
                char buf[64];
                const int d = PoreSizeDecimals();
                // Row j shows boundaries j and j + 1, so in angstrom the sizes 1000 and 500 read
                // "1000.0 - 500.0". Both ends use the same number of decimals.
                std::snprintf(buf, sizeof buf, "%0.*f - %4.*f", d, values[c][j], d,
                              values[c][j + 1]);
                table.AddText(col, CStr::FromUtf8(buf));
            } else {
                table.AddNumber(col, values[c][j]);
            }
            ++col;
        }
    }
    table.FitHeight();
    return table.GetTable();
}

// The kind selects the stored plot, whose type then decides what is drawn. Sets up the axes first
// and then adds curves by overlay code: 2 to 7 a second distribution, kOverlayImported imported
// data, 1 all data sets, anything else the sample alone.
CReportDataItemBase* CBJHBaseReportType::AddPlot(int kind, CReportTypeData& section,
                                                 CReportModel& model, GADList& dataSets,
                                                 CReportDataItemBase* after) {
    const SBJHPlot& o = plots[static_cast<size_t>(kind - 1)];
    const int yIndex = o.plotType - 2;
    CReportGraphData* graph = section.AddGraph();
    if (after) {
        graph->SetRect({kLeft, 0, kRight, 630}, true);
        graph->PlaceBelow(after, 6);
    } else {
        graph->SetRect({kLeft, 0, kRight, 650}, true);
        graph->ClearAttachments();
    }
    graph->SetTitle(GetOutputTitle(yIndex + 1));
    graph->SetSubtitle(Subtitle());
    const TFormatter<double>& xf = DPoreSize::Formatter();
    CRSGraphAxisData* x =
        graph->AddAxis(0, 1, Format(kTxtBjhAxisDiameter, {BjhPoreDimension(), Units(xf)}));
    CRSGraphAxisData* y = graph->AddAxis(2, 2, GetYAxisTitle(yIndex));
    // Pore sizes span decades: the axis is logarithmic unless the plot asks for a linear one,
    // which starts at zero when it scales itself. A fixed range stored high to low is drawn so.
    x->m_options[0] = o.linearX ? 1 : 0;
    if (o.xAuto) {
        x->m_options[1] = o.linearX ? 0 : 1;
        x->m_options[2] = 1;
        // Set for the linear axis alone, since a logarithmic one cannot start at zero.
        if (o.linearX) x->m_storedMin = 0;
    } else {
        x->m_options[1] = x->m_options[2] = 0;
        // The graph gets its limits in ascending order, and a separate byte carries the direction:
        // a stored range of 3000 to 17 gives 17, 3000 and the byte 1.
        x->m_storedMin = xf.ToDisplayUnits(std::min(o.xLow, o.xHigh));
        x->m_storedMax = xf.ToDisplayUnits(std::max(o.xLow, o.xHigh));
        x->m_furtherBytes[0] = o.xLow > o.xHigh ? 1 : 0;
    }
    if (o.yAuto) {
        y->m_options[1] = 0;
        y->m_options[2] = 1;
        y->m_storedMin = 0;
    } else {
        y->m_options[1] = y->m_options[2] = 0;
        // The stored limits are in the base unit of the plotted quantity (the densities per
        // angstrom of diameter), as the values drawn are before their conversion.
        const CUnitsTypeList units = PlotYUnits(static_cast<uint16_t>(yIndex + 2));
        y->m_storedMin = CBaseUnits::Instance().ConvertToDisplay(o.yLow, units);
        y->m_storedMax = CBaseUnits::Instance().ConvertToDisplay(o.yHigh, units);
    }
    graph->m_graphFlags = 2;
    // One distribution of one data set on the y axis given: the x code is the boundaries for
    // the cumulative kinds, the averages otherwise.
    const auto addCurve = [&](size_t set, int q, int32_t yAxis, int palette, const CStr& title) {
        // Indexed by plot type less 2, so the order must match the axis titles in GetYAxisTitle.
        static const uint16_t yCodes[] = {kColCumVolume, kColDvDd, kColDvDlog,
                                          kColCumArea,   kColDaDd, kColDaDlog};
        const uint16_t yCode = yCodes[q];
        const uint16_t xCode = (q == 0 || q == 3) ? kColRange : kColAverage;
        std::vector<double> xs, ys, px, py;
        // No set is drawn unless the primary sample was calculated, so an overlay does not appear
        // without the curve it is compared with.
        if (GetResult(0).m_status == qvx::CBJHCalc::eComputed && GetColumnValues(xs, xCode, set) &&
            GetColumnValues(ys, yCode, set)) {
            for (size_t k = 0; k < ys.size(); ++k) {
                // A running total belongs to the lower edge of its interval, so with boundaries
                // 100, 80, 60 the first total is drawn at 80 and the second at 60. Densities pair
                // index by index with the averages.
                const size_t xi = xCode == kColRange ? k + 1 : k;
                if (xi >= xs.size()) break;
                px.push_back(xs[xi]);
                py.push_back(ys[k]);
            }
        }
        psd::AddPointsCurve(model, *graph, title, px, py, yAxis, palette, 3);
    };
    const auto setTitle = [&](size_t j) {
        const GAD* d = dataSets.GetAt(j);
        return d ? d->FormatTitle() : CStr();
    };
    if (o.overlay >= 2 && o.overlay <= 7) {
        // A second distribution of the sample on a second y axis that scales itself.
        const int second = o.overlay - 2;
        // The second distribution may have another unit and size, so it gets its own axis, number
        // 3, to which its curve is tied below.
        graph->AddAxis(3, 3, GetYAxisTitle(second));
        addCurve(0, yIndex, 2, 0, GetOutputTitle(yIndex + 1));
        addCurve(0, second, 3, 1, GetOutputTitle(second + 1));
        return graph;
    }
    if (o.overlay == kOverlayImported) {
        addCurve(0, yIndex, 2, 0, GetOutputTitle(yIndex + 1));
        // Imported distributions are of pore volume: the area plots show the sample alone.
        static const int kinds[] = {kPorePlotCumulative, kPorePlotDensity, kPorePlotLogDensity};
        // The test also protects the three-entry table, since yIndex can reach 5.
        if (yIndex <= 2)
            psd::AddImportedCurves(*this, model, *graph, dataSets, kinds[yIndex], xf.Units(),
                                   cumulativeOrder == 0, smooth != 0);
        return graph;
    }
    // Only overlay code 1 draws more than the sample. The number of curves is capped at
    // kMaxDataSets, and a set whose calculation failed contributes no points.
    const size_t sets = o.overlay == 1 ? dataSets.GetCount() : 1;
    for (size_t j = 0; j < sets && j < static_cast<size_t>(kMaxDataSets); ++j)
        addCurve(j, yIndex, 2, static_cast<int>(j), setTitle(j));
    return graph;
}

// The total of the primary sample as the calculation reports it, independent of column choice,
// fixed sizes and cumulation order. It is 0 when there is no successful result.
double CBJHBaseReportType::GetCumulativePoreVolume() const {
    const qvx::CBJHCalc& r = GetResult(0);
    return r.m_status == qvx::CBJHCalc::eComputed ? r.m_totalVolumeCm3PerG : 0;
}

double CBJHBaseReportType::GetCumulativeSurfaceArea() const {
    const qvx::CBJHCalc& r = GetResult(0);
    return r.m_status == qvx::CBJHCalc::eComputed ? r.m_totalAreaM2PerG : 0;
}

// The mean diameter of cylindrical pores, 4V/A. Volume in cm3/g over area in m2/g gives units of
// 1e-6 m, which is 1e4 angstrom: 0.5 and 200 give 0.01 and so 100 angstrom. Without an area the
// result is 0 instead of a division by zero.
double CBJHBaseReportType::GetAveragePoreDiameter() const {
    const double v = GetCumulativePoreVolume(), a = GetCumulativeSurfaceArea();
    return a > 0 ? 4 * v / a * 1e4 : 0;
}

// ---- leaves

#define QVX_BJH_LEAF(Class, title, name, method)                                         \
    CStr Class::GetTitle() const {                                                       \
        return Text(title);                                                              \
    }                                                                                    \
    CStr Class::GetReportName() const {                                                  \
        return Text(name);                                                               \
    }                                                                                    \
    CStr Class::GetMethodName() const {                                                  \
        return Text(method);                                                             \
    }                                                                                    \
    std::unique_ptr<CReportTypeBase> Class::CreateInstance(CCoordSubset* parent) const { \
        return std::make_unique<Class>(parent);                                          \
    }

// The four concrete reports differ here just in their texts. Each CreateInstance builds its own
// class, so a copy made through the base class keeps its method and branch.
QVX_BJH_LEAF(CBJHAdReportType, kTxtBjhAdTitle, kTxtBjhAdName, kTxtBjhMethod)
QVX_BJH_LEAF(CBJHDesReportType, kTxtBjhDesTitle, kTxtBjhDesName, kTxtBjhMethod)
QVX_BJH_LEAF(CDHAdReportType, kTxtDhAdTitle, kTxtDhAdName, kTxtDhMethod)
QVX_BJH_LEAF(CDHDesReportType, kTxtDhDesTitle, kTxtDhDesName, kTxtDhMethod)
