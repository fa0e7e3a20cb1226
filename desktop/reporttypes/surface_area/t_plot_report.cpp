/*
 * Calculates t-plots from adsorption points, keeps the options that steer them, and turns the
 * results into tables, a graph and a stored record. DoPlotReport comes first: it builds an input
 * for each data set with PrepareCalcInput and keeps the calculation result at the data set's
 * index. Result rows, curves, refusal texts and checks then read these results through
 * GetCalcResult, and the messages flag set in the same run helps decide which outputs exist.
 * Thicknesses and amounts stay in internal units until a row or a curve is made. A converter class
 * fills the same options from three older record layouts.
 */
#include "desktop/reporttypes/surface_area/t_plot_report.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "desktop/calc/param_xml.h"
#include "desktop/conditions/method_wizard.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/mm_point.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

// Static, so shared by every t-plot report type. ReadData puts the word kept by a record older
// than version 3 into SummaryCalculated; it therefore speaks for the last such record read, and
// reading a newer record leaves it alone.
uint16_t CTPlotReportType::SummaryCalculated = 0;
uint16_t CTPlotReportType::SummaryUse = 0;

namespace {

// The display value of one internal unit, used as a multiplier for slopes, intercepts and their
// errors. This works only while the two units differ by a plain factor, without an offset.
double AmountFactor() {
    return DVolumeAds::Formatter().ToDisplayUnits(1.0);
}
double ThicknessFactor() {
    return DThickness::Formatter().ToDisplayUnits(1.0);
}

// One constant empty result shared by all callers. It lets GetCalcResult return a reference even
// when there is no result at the index.
const qvx::CTPlotCalc& DefaultResult() {
    static const qvx::CTPlotCalc empty;
    return empty;
}

// The area the report type of `code` in the data set's own sample computes, on a copy of it, so
// that the sample's own report keeps its results; 0 without one.
double AreaFrom(const GAD& d, uint16_t code) {
    CReportType* found = d.FindReportType(code);
    if (!found) return 0;
    // The copy is made by writing the found report type to a byte stream and reading it back into
    // a new instance without a parent. It thus calculates with the sample's options, while its
    // working values go away with the copy at the end of this function.
    std::unique_ptr<CReportTypeBase> copy = found->CreateInstance(nullptr);
    COutStream out;
    found->Write(out);
    CInStream in(out.Bytes());
    copy->Read(in);
    auto* report = dynamic_cast<CReport*>(copy.get());
    // Has to come before CalcSurfaceArea below, since that call is where the copy could report
    // errors.
    if (report) report->collectErrors = 0;
    if (auto* bet = dynamic_cast<CBETReportType*>(copy.get())) return bet->CalcSurfaceArea(d);
    if (auto* langmuir = dynamic_cast<CLangmuirReportType*>(copy.get()))
        return langmuir->CalcSurfaceArea(d);
    // A report type that is neither BET nor Langmuir gives no area, the same answer as a missing
    // one.
    return 0;
}

CStr EquationText(const Equation& e) {
    // The casts find the concrete class so that its own stream operator writes the text. An
    // equation that matches none of them gives an empty string, so a new equation class needs a
    // line here.
    std::wostringstream out;
    if (auto* h = dynamic_cast<const HalseyEquation*>(&e)) out << *h;
    if (auto* h = dynamic_cast<const HarkinsEquation*>(&e)) out << *h;
    if (auto* c = dynamic_cast<const CCarbonEquation*>(&e)) out << *c;
    if (auto* b = dynamic_cast<const BroekhoffDeBoerEquation*>(&e)) out << *b;
    if (auto* k = dynamic_cast<const KrukJaroniecSayariEquation*>(&e)) out << *k;
    std::wstring text = out.str();
    // The text form ends with a NUL character.
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return CStr::FromWide(text);
}

// Takes the t-plot options from the report settings of the earlier programs' sample files; old
// values are floats. The old layouts know no Broekhoff-de Boer or user-defined equation and no
// source of the total area: those start from their defaults.
class COldTPlotReportConverter : public COldReportConverter {
public:
    // The defaults reach the report as soon as the converter is constructed, before a layout is
    // read. None of the three Convert methods changes these four options again.
    explicit COldTPlotReportConverter(CTPlotReportType* report)
        : COldReportConverter(report), m_tplot(report) {
        m_tplot->broekhoff.SetDefaults();
        m_tplot->userDefined.SetDefaults();
        m_tplot->areaSource = CTPlotReportType::kSourceBet;
        m_tplot->enteredArea = 1.0;
    }
    void ConvertLayout1(CStr&, const CLegacyRecord& r) override {
        // Kinds other than 0, 1 and 2 leave the equation type and all constants as they were; the
        // other options are still taken.
        const int8_t kind = static_cast<int8_t>(r.U8(8308));
        const double a = r.F32(8310), b = r.F32(8314), c = r.F32(8318);
        if (kind == 0 || kind == 2) {
            // Kind 2 (carbon black) keeps the carbon black constants; the three floats are the
            // Harkins-Jura record's, as with kind 0.
            m_tplot->equationType = kind == 0 ? qvx::CThicknessFunction::eHarkinsJura
                                              : qvx::CThicknessFunction::eCarbonBlack;
            Constants(m_tplot->harkins, a, b, c);
        } else if (kind == 1) {
            m_tplot->equationType = qvx::CThicknessFunction::eHalsey;
            // This layout keeps Halsey's first two constants in the other order and the second
            // with the other sign. Stored values 3.5, 5 and 0.25 become m_param0 = -5, m_param1 =
            // 3.5 and m_param2 = 0.25.
            Constants(m_tplot->halsey, -b, a, c);
        }
        m_tplot->graphSelected = r.U16(8470) != 0 ? 1 : 0;
        m_tplot->thicknessLow = r.F32(8322);
        m_tplot->thicknessHigh = r.F32(8326);
        m_tplot->correction = r.F32(8330);
        // No table switch and no axis ranges are taken from this layout, so the table is turned on
        // and both axes scale themselves.
        m_tplot->tableSelected = 1;
        m_tplot->plot.m_xAuto = m_tplot->plot.m_yAuto = 1;
    }
    void ConvertLayout2(CStr&, const CLegacyRecord& b, const CStr&) override {
        const bool harkins = b.U8(110) == 1;
        m_tplot->equationType =
            harkins ? qvx::CThicknessFunction::eHarkinsJura : qvx::CThicknessFunction::eHalsey;
        // The cast gives both branches the common base type; without it the conditional operator
        // would have two unrelated reference types to choose from.
        Constants(harkins ? static_cast<Equation&>(m_tplot->harkins) : m_tplot->halsey, b.F32(111),
                  b.F32(115), b.F32(119));
        m_tplot->tableSelected = b.U8(131) != 0 ? 1 : 0;
        m_tplot->graphSelected = b.U8(136) != 0 ? 1 : 0;
        m_tplot->thicknessLow = b.F32(123);
        m_tplot->thicknessHigh = b.F32(127);
        m_tplot->correction = b.F32(132);
        // The plot options run from byte 136 to the end of the record. The test keeps a shorter
        // record from turning the length into a wrapped or zero value.
        if (b.Size() > 136)
            m_tplot->plot.ImportOldPlotOptions(b.Bytes().data() + 136, b.Size() - 136);
    }
    void ConvertLayout3(CStr&, const CLegacyRecord& b, const CStr&) override {
        const bool harkins = b.U8(88) == 1;
        m_tplot->equationType =
            harkins ? qvx::CThicknessFunction::eHarkinsJura : qvx::CThicknessFunction::eHalsey;
        // Harkins constants are taken in stored order, Halsey's first two are swapped: 3.5, 5 and
        // 0.25 at bytes 89, 93 and 97 become m_param0 = 5, m_param1 = 3.5 and m_param2 = 0.25.
        // Unlike in layout 1, no sign changes.
        if (harkins)
            Constants(m_tplot->harkins, b.F32(89), b.F32(93), b.F32(97));
        else
            Constants(m_tplot->halsey, b.F32(93), b.F32(89), b.F32(97));
        m_tplot->tableSelected = b.U8(102) != 0 ? 1 : 0;
        m_tplot->graphSelected = b.U8(115) != 0 ? 1 : 0;
        m_tplot->thicknessLow = b.F32(107);
        m_tplot->thicknessHigh = b.F32(111);
        m_tplot->correction = b.F32(103);
        m_tplot->plot.ImportOldRanges(b.F32(116), b.F32(120), b.F32(124), b.F32(128));
    }

private:
    // Assigns by position only; what each constant means depends on the equation, so the caller
    // has to put the values into that equation's order.
    static void Constants(Equation& e, double first, double second, double third) {
        e.m_param0 = first;
        e.m_param1 = second;
        e.m_param2 = third;
    }
    // Not owned: the report type has to outlive its converter.
    CTPlotReportType* m_tplot;
};

}  // namespace

std::unique_ptr<COldReportConverter> CTPlotReportType::CreateOldConverter() {
    return std::make_unique<COldTPlotReportConverter>(this);
}

CTPlotReportType::CTPlotReportType() : TReportType(kTxtTPlotTitle, kTxtTPlotName) {
    SetDefaults();
}

CTPlotReportType::CTPlotReportType(CCoordSubset* parent)
    : TReportType(parent, kTxtTPlotTitle, kTxtTPlotName) {
    SetDefaults();
}

void CTPlotReportType::SetDefaults() {
    tableSelected = 1;
    graphSelected = 1;
    thicknessLow = 3.5;
    thicknessHigh = 5.0;
    correction = 1.0;
    equationType = qvx::CThicknessFunction::eHarkinsJura;
    for (Equation* e : std::initializer_list<Equation*>{&halsey, &harkins, &carbon, &broekhoff,
                                                        &userDefined, &kruk})
        e->SetDefaults();
    areaSource = kSourceBet;
    enteredArea = DSurfaceArea::Formatter().GetDefault();
    plot.SetDefaults();
    // The general defaults come first, because they would overwrite the narrower t-plot range set
    // in the next two lines.
    pressureRange.SetDefaults();
    pressureRange.SetLow(0.05);
    pressureRange.SetHigh(0.7);
}

// Has to agree with what WriteData puts out. Of the fixed 41 bytes, 38 are the four doubles (32)
// and the three 16-bit words (6) written there; a field added to WriteData needs its size added
// here.
uint32_t CTPlotReportType::GetDataSize() const {
    COutStream range;
    // The range is written to a scratch stream only to learn how many bytes it takes.
    pressureRange.Write(range);
    uint32_t size = 41 + static_cast<uint32_t>(plot.GetDataSize() + range.Bytes().size());
    for (const Equation* e : std::initializer_list<const Equation*>{
             &halsey, &harkins, &carbon, &broekhoff, &userDefined, &kruk})
        size += e->GetDataSize();
    return size;
}

// The order of these calls is the record format, and ReadData follows it step by step. A new or
// moved field needs a higher kVersion and a matching branch there, or existing records would be
// read out of step.
uint16_t CTPlotReportType::WriteData(COutStream& out) const {
    WriteThicknessEquationType(out, equationType);
    halsey.Write(out);
    harkins.Write(out);
    // A plot that cannot be written ends the record here with 0; the equation type and two
    // equations are already in the stream by then.
    if (!sa::WritePlot(out, plot)) return 0;
    out.PutF64(thicknessLow);
    out.PutF64(thicknessHigh);
    out.PutF64(correction);
    out.PutU16(tableSelected);
    out.PutU16(graphSelected);
    carbon.Write(out);
    pressureRange.Write(out);
    broekhoff.Write(out);
    userDefined.Write(out);
    kruk.Write(out);
    out.PutU16(areaSource);
    out.PutF64(enteredArea);
    return 1;
}

// Reads record versions 1 to kVersion and fills what an older version lacks with defaults. A
// return of 0 means failure, and the fields read up to that point have already been replaced, so
// the object should not be used as if it were unchanged.
uint16_t CTPlotReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    if (v == 0 || v > kVersion) return 0;
    // Versions 1 to 4 carry an extra header before the data; unless it is skipped, every later
    // field would be read from the wrong place.
    if (v < 5 && !SkipOldReportHeader(in)) return 0;
    ReadThicknessEquationType(in, equationType);
    halsey.Read(in);
    harkins.Read(in);
    if (!sa::ReadPlot(in, plot)) return 0;
    thicknessLow = in.GetF64();
    thicknessHigh = in.GetF64();
    correction = in.GetF64();
    if (v >= 3) {
        tableSelected = in.GetU16() != 0 ? 1 : 0;
        graphSelected = in.GetU16() != 0 ? 1 : 0;
    } else {
        // Versions 1 and 2 keep five words here where later ones keep two: table, graph, one that
        // is dropped, the calculated word, and another that is dropped. The dropped ones still
        // have to be read to reach the next field.
        const uint16_t table = in.GetU16(), graph = in.GetU16();
        in.GetU16();
        const uint16_t calculated = in.GetU16();
        in.GetU16();
        tableSelected = table != 0 ? 1 : 0;
        graphSelected = graph != 0 ? 1 : 0;
        // Tested here because the static outlives this object: a truncated record must not leave a
        // meaningless value for others to see.
        if (in.Ok()) SummaryCalculated = calculated;
    }
    if (v >= 2) {
        carbon.Read(in);
        // Read into a local range first, so that a failed read leaves the member's range as it
        // was.
        CPressureRange range;
        if (!range.Read(in)) return 0;
        pressureRange.Set(range.GetLow(), range.GetHigh(), range.GetFlag());
    } else {
        carbon.SetDefaults();
        pressureRange.SetDefaults();
    }
    if (v >= 3) {
        broekhoff.Read(in);
        userDefined.Read(in);
        // The Kruk equation came with version 4 but stands before the area source, not at the end.
        // A version 3 record goes straight from the user-defined equation to the source.
        if (v >= 4)
            kruk.Read(in);
        else
            kruk.SetDefaults();
        areaSource = in.GetU16();
        enteredArea = in.GetF64();
    } else {
        broekhoff.SetDefaults();
        userDefined.SetDefaults();
        kruk.SetDefaults();
        areaSource = kSourceBet;
        enteredArea = 1.0;
    }
    // One test covers all the reads above. It comes before the range checks, so a truncated record
    // is rejected and not repaired into defaults.
    if (!in.Ok()) return 0;
    // A damaged record: values outside their ranges read as the defaults, never as options.
    const TFormatter<double>& tf = DThickness::Formatter();
    // The limits are replaced as a pair, since one good limit beside a default could still be
    // reversed. A stored 6.0 to 5.0 becomes 3.5 to 5.0.
    if (!sa::FormatterHolds(tf, thicknessLow) || !sa::FormatterHolds(tf, thicknessHigh) ||
        thicknessLow > thicknessHigh) {
        thicknessLow = 3.5;
        thicknessHigh = 5.0;
    }
    // The correction is handed to the calculation as the area divisor, so zero, negative, infinite
    // and NaN values are all turned into 1.
    if (!std::isfinite(correction) || correction <= 0) correction = 1.0;
    // GetSurfaceAreaSourceName uses this value as an array index, which is one more reason to keep
    // it within the known sources.
    if (areaSource > kSourceEntered) areaSource = kSourceBet;
    if (!sa::FormatterHolds(DSurfaceArea::Formatter(), enteredArea))
        enteredArea = DSurfaceArea::Formatter().GetDefault();
    const double low = pressureRange.GetLow(), high = pressureRange.GetHigh();
    // Relative pressures have to lie within 0 to 1 and in order. Finiteness is tested first
    // because comparisons with NaN are false and would let it through.
    if (!std::isfinite(low) || !std::isfinite(high) || low < 0 || high > 1.0 || low > high)
        pressureRange.Set(0.05, 0.7, 1);
    return 1;
}

// Adds to a "reportOptions" element that has to exist under the root already; without it nothing
// is written and no error is given.
void CTPlotReportType::WriteOptionsXml(CParamXmlDoc& doc) const {
    pugi::xml_node options = doc.GetRoot().child("reportOptions");
    if (!options) return;
    pugi::xml_node report = options.append_child("report");
    report.append_attribute("id") = "tplot";
    doc.AddRange(report, "relativePressure", pressureRange.GetLow(), pressureRange.GetHigh());
    doc.AddRange(report, "thickness", thicknessLow, thicknessHigh);
    qvx::CThicknessFunction::WriteThicknessEquationXml(report, equationType);
    // Every equation, not only the selected one.
    for (const Equation* e : std::initializer_list<const Equation*>{
             &halsey, &harkins, &carbon, &broekhoff, &userDefined, &kruk})
        e->WriteXml(report);
    // All three sources are listed with the current one marked as selected. The entered area is
    // written whichever source is selected.
    pugi::xml_node sources = qvx::AppendSelectList(report, "surfaceArea");
    qvx::AppendSelectItem(sources, "bet", "BET", areaSource == kSourceBet);
    qvx::AppendSelectItem(sources, "lang", "Langmuir", areaSource == kSourceLangmuir);
    qvx::AppendSelectItem(sources, "entered", "Entered", areaSource == kSourceEntered);
    qvx::AppendFloatElement(report, "enteredArea", enteredArea);
    qvx::AppendFloatElement(report, "surfaceAreaCorrectionFactor", correction);
}

// Only a plan that asks for the carbon black thickness has any effect. For other plans the
// thickness limits are ignored as well, and the user's equation stays.
void CTPlotReportType::TakeMethodPlan(const SMethodReportPlan& plan) {
    if (!plan.carbonBlackThickness) return;
    equationType = qvx::CThicknessFunction::eCarbonBlack;
    SetThicknessRange(plan.thicknessLow, plan.thicknessHigh);
}

// Takes angstrom and checks nothing, so the caller has to pass low no greater than high. A
// reversed pair would hold no points and would be replaced by the defaults when the record is read
// back.
void CTPlotReportType::SetThicknessRange(double low, double high) {
    thicknessLow = low;
    thicknessHigh = high;
}

// Halsey is also the answer for an unlisted type, so there is always an equation to refer to. The
// reference points into this object and stays valid only as long as the object does.
const Equation& CTPlotReportType::GetSelectedEquation() const {
    switch (equationType) {
        case qvx::CThicknessFunction::eHarkinsJura:
            return harkins;
        case qvx::CThicknessFunction::eCarbonBlack:
            return carbon;
        case qvx::CThicknessFunction::eBroekhoffDeBoer:
            return broekhoff;
        case qvx::CThicknessFunction::eReference:
            return userDefined;
        case qvx::CThicknessFunction::eKrukJaroniecSayari:
            return kruk;
        default:
            return halsey;
    }
}

// std::as_const picks the const overload; without it this function would call itself without end.
// The cast only takes off the const added here, as the object itself is not const.
Equation& CTPlotReportType::GetSelectedEquation() {
    return const_cast<Equation&>(std::as_const(*this).GetSelectedEquation());
}

// The user-defined curve supplies its own formula text, the others have fixed ones. An unlisted
// type gives an empty string, not Halsey's name.
CStr CTPlotReportType::GetEquationName() const {
    switch (equationType) {
        case qvx::CThicknessFunction::eHalsey:
            return Text(kTxtHalseyFormula);
        case qvx::CThicknessFunction::eHarkinsJura:
            return Text(kTxtHarkinsFormula);
        case qvx::CThicknessFunction::eCarbonBlack:
            return Text(kTxtCarbonFormula);
        case qvx::CThicknessFunction::eBroekhoffDeBoer:
            return Text(kTxtBroekhoffFormula);
        case qvx::CThicknessFunction::eReference:
            return userDefined.GetFormulaText();
        case qvx::CThicknessFunction::eKrukJaroniecSayari:
            return Text(kTxtKrukFormula);
        default:
            return CStr();
    }
}

// The array is indexed by areaSource, so its order has to follow the source constants. A value
// past the last source gives an empty name.
CStr CTPlotReportType::GetSurfaceAreaSourceName() const {
    static const unsigned names[] = {kTxtTPlotSourceBet, kTxtTPlotSourceLangmuir,
                                     kTxtTPlotSourceEntered};
    return areaSource <= kSourceEntered ? Text(names[areaSource]) : CStr();
}

// ---- calculation

qvx::STPlotInput CTPlotReportType::PrepareCalcInput(const GAD& d) const {
    qvx::STPlotInput input;
    // The pressure range, equation, thickness limits and correction come from the t-plot report
    // type found in the data set, so each sample is calculated with its own. Without one the input
    // goes back as constructed, with no points added.
    const auto* own = dynamic_cast<const CTPlotReportType*>(d.FindReportType(kCode));
    if (!own) return input;
    // Only adsorption points inside the pressure range are taken, as relative pressure and amount.
    d.GetPointVectors(input.x, input.y, GAD::kRelative, kCode, own->pressureRange,
                      GAD::kAdsorption);
    input.densityConversion = d.m_densityConversionFactor;
    // The input keeps only a pointer to the equation inside the data set's report type, so it must
    // not be used after that report type is gone or has been read anew.
    input.thickness = &own->GetSelectedEquation();
    input.thicknessLowAngstrom = own->thicknessLow;
    input.thicknessHighAngstrom = own->thicknessHigh;
    input.areaDivisor = own->correction;
    switch (areaSource) {
        case kSourceEntered:
            input.referenceAreaM2PerG = enteredArea;
            break;
        case kSourceLangmuir:
            input.referenceAreaM2PerG = AreaFrom(d, 104);
            break;
        default:
            input.referenceAreaM2PerG = AreaFrom(d, kCodeBet);
            break;
    }
    return input;
}

// A missing reference area does not spoil the line, because the fit needs only thickness and
// amount; such a result still counts. A slope of 0 is accepted, one of -0.2 is not. An index
// without a result falls back to the empty one.
bool CTPlotReportType::HasUsableLine(size_t index) const {
    const qvx::CTPlotCalc& r = GetCalcResult(index);
    // Too few points in the thickness range leave the line's zeros: no line was fitted.
    const bool fitted =
        r.m_status == qvx::CTPlotCalc::eComputed || r.m_status == qvx::CTPlotCalc::eNoReferenceArea;
    return fitted && std::isfinite(r.m_slope) && std::isfinite(r.m_intercept) && r.m_slope >= 0;
}

// Counts the points the line was fitted to, both limits included. With limits 3.5 and 5.0,
// thicknesses of 0, 3.5, 4.2, 5.0 and 5.3 give 3. A thickness of zero or less means the curve has
// no value at that pressure.
size_t CTPlotReportType::FitPointCount(size_t index) const {
    const qvx::CTPlotCalc& r = GetCalcResult(index);
    size_t n = 0;
    for (double th : r.m_thickness)
        if (th > 0 && th >= r.m_low && th <= r.m_high) ++n;
    return n;
}

// Returns the text to show in place of line results, or 0 when the line may be used. It looks at
// the first data set only, as do the two micropore refusals that start from it.
unsigned CTPlotReportType::LineRefusal() const {
    switch (GetCalcResult(0).m_status) {
        case qvx::CTPlotCalc::eComputed:
        case qvx::CTPlotCalc::eNoReferenceArea:
            return HasUsableLine(0) ? 0u : unsigned{kTxtTPlotNoLine};
        case qvx::CTPlotCalc::eTooFewPointsInRange:
            return kTxtTPlotTooFewInRange;
        default:
            return kTxtTPlotNotCalculated;
    }
}

// Runs the calculation for count data sets and keeps the results for all later calls. True does
// not mean that every data set succeeded: messages and dataSetFailed tell that. False means there
// is nothing to show for the first data set.
bool CTPlotReportType::DoPlotReport(GADList& list, int count) {
    if (count <= 0 || count > 65535 || list.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    // Flags and results of the previous run are cleared together, so that no data set is judged by
    // an old result.
    messages = false;
    dataSetFailed.fill(0);
    results.clear();
    for (int i = 0; i < count; ++i) {
        const qvx::STPlotInput input = PrepareCalcInput(m_notes.Begin(*this, list, i));
        auto calc = std::make_shared<qvx::CTPlotCalc>(input);
        // Stored whatever its status, for two reasons: results[i] has to stay the result of data
        // set i, and HasUsableLine below looks the new entry up by its index.
        results.push_back(calc);
        // A local copy of the status: when it is changed to eNoLine, the stored result still says
        // eComputed. This is why LineRefusal asks HasUsableLine again and does not rely on the
        // stored status.
        int status = calc->m_status;
        // A falling or infinite line is no result: it fails like too few points in the range.
        if (status == qvx::CTPlotCalc::eComputed && !HasUsableLine(results.size() - 1))
            status = qvx::CTPlotCalc::eNoLine;
        if (status == qvx::CTPlotCalc::eComputed) {
            m_notes.Completed(*this);
            continue;
        }
        messages = true;
        // dataSetFailed has a fixed size. A failure beyond its end still sets messages and adds
        // its error, but is not marked by index.
        if (static_cast<size_t>(i) < dataSetFailed.size())
            dataSetFailed[static_cast<size_t>(i)] = 1;
        switch (status) {
            case qvx::CTPlotCalc::eNoReferenceArea:
                AddErrorRes(areaSource == kSourceBet ? kTxtTPlotNoBetArea : kTxtTPlotNoOtherArea);
                break;
            case qvx::CTPlotCalc::eTooFewPoints:
                AddErrorRes(kTxtTPlotTooFewPoints);
                break;
            case qvx::CTPlotCalc::eNoThicknessCurve:
                AddErrorRes(kTxtTPlotNoEquation);
                break;
            case qvx::CTPlotCalc::eNoLine:
                AddErrorRes(kTxtTPlotNoLine);
                break;
            // Takes both too few points in the thickness range and a calculation that was not
            // carried out.
            default:
                AddErrorRes(kTxtTPlotTooFewInRange);
                break;
        }
        // The run stops only when the first data set has no thickness curve, too few points or no
        // calculation at all. Its other failures still leave something to report, so the loop goes
        // on; failures of later data sets never stop it.
        if (i == 0 &&
            (status == qvx::CTPlotCalc::eNotComputed || status == qvx::CTPlotCalc::eTooFewPoints ||
             status == qvx::CTPlotCalc::eNoThicknessCurve))
            return false;
    }
    return true;
}

// The causes are tested from the most basic on: no line, no total area, then a micropore area that
// would make no sense. The first that applies is the text shown, 0 means the area can be shown.
unsigned CTPlotReportType::MicroporeAreaRefusal() const {
    if (const unsigned line = LineRefusal()) return line;
    const qvx::CTPlotCalc& r = GetCalcResult(0);
    // Written as !(x > 0) so that a NaN area is refused too; the plain test x <= 0 would be false
    // for it.
    if (r.m_status == qvx::CTPlotCalc::eNoReferenceArea || !(r.m_referenceArea > 0))
        return areaSource == kSourceBet ? kTxtTPlotNoBetArea : kTxtTPlotNoOtherArea;
    // The total area has to exceed the external area and the micropore volume has to be positive.
    // A volume of 0.02 with areas 200 and 150 passes; with areas 200 and 210 it gets the footnote.
    if (!(r.m_microporeVolumeCm3PerG > 0 && r.m_referenceArea > r.m_externalAreaM2PerG))
        return kTxtTPlotFootnote;
    return 0;
}

// Unlike the area, the volume needs no reference area, so a missing BET or Langmuir result does
// not refuse it. An intercept of exactly 0 is shown as a volume of zero.
unsigned CTPlotReportType::MicroporeVolumeRefusal() const {
    if (const unsigned line = LineRefusal()) return line;
    return GetCalcResult(0).m_intercept < 0 ? unsigned{kTxtTPlotNegativeIntercept} : 0u;
}

// An index past the end or an empty entry gives the shared empty result, so callers need no check
// of their own. The reference must not be kept across a new DoPlotReport, which clears the
// results.
const qvx::CTPlotCalc& CTPlotReportType::GetCalcResult(size_t index) const {
    return index < results.size() && results[index] ? *results[index] : DefaultResult();
}

// Leaves the values untouched for an index outside 0 to 25 or a data set without a usable line.
// The two strings are lookup keys and have to stay exactly as they are for code that reads them.
void CTPlotReportType::GetResultValues(SReportResults& values, int index) const {
    if (index < 0 || index >= 26) return;
    // A data set without a fitted line has no values: zeros would read as results.
    if (!HasUsableLine(static_cast<size_t>(index))) return;
    const qvx::CTPlotCalc& r = GetCalcResult(static_cast<size_t>(index));
    values.values["external surface area"] = r.m_externalAreaM2PerG;
    values.values["micropore volume"] = r.m_microporeVolumeCm3PerG;
}

// ---- checks

bool CTPlotReportType::Check(COptionTableBuilder* table) const {
    // Judges the first data set and returns true when a value is negative; zero passes. With a
    // table, all three rows are written before it returns. Without one, the first failure settles
    // the answer.
    const qvx::CTPlotCalc& r = GetCalcResult(0);
    const std::pair<unsigned, double> checks[] = {
        {kTxtTPlotExternalArea, r.m_externalAreaM2PerG},
        {kTxtTPlotCheckArea, r.m_microporeAreaM2PerG},
        {kTxtTPlotCheckVolume, r.m_microporeVolumeCm3PerG}};
    bool anyFailed = false;
    for (const auto& [label, value] : checks) {
        const bool failed = value < 0;
        sa::CheckRow(table, label, failed, kTxtTPlotCheckFailed, kTxtTPlotCheckNote);
        if (failed && !table) return true;
        anyFailed = anyFailed || failed;
    }
    return anyFailed;
}

// True means that a check failed, not that the calculation succeeded. The return value of
// DoPlotReport is dropped; the check works on whatever results it left.
bool CTPlotReportType::CalculateAndCheck(GADList& dataSets) {
    DoPlotReport(dataSets, GetDataSetCount(dataSets));
    return Check(nullptr);
}

CReportDataItemBase* CTPlotReportType::AddValidationTable(CReportTypeData& section,
                                                          CReportModel& model, GADList& dataSets,
                                                          CReportDataItemBase* after) {
    // The table passed to Check is never null here, so all three rows are added. Its return value
    // is not needed, since the rows themselves show the outcome.
    return sa::AddCheckTable(*this, section, model, dataSets, after,
                             [&](COptionTableBuilder& t) { Check(&t); });
}

// ---- outputs

int CTPlotReportType::GetSelectedOutputCount() const {
    // The count depends on messages and so is right only after DoPlotReport. GetOutputKind has to
    // be given the same three flags, or output numbers and kinds would no longer match.
    return sa::OutputCount(messages, tableSelected, graphSelected);
}

int CTPlotReportType::GetOutputKind(int output) const {
    return sa::OutputKind(output, messages, tableSelected, graphSelected);
}

CStr CTPlotReportType::GetDefaultTitle(int output) const {
    return sa::OutputTitle(kTxtTPlotName, GetOutputKind(output));
}

CReportDataItemBase* CTPlotReportType::GenerateReport(int output, CReportModel& model,
                                                      CReportTypeData& section, GADList& dataSets,
                                                      CReportDataItemBase* after) {
    // The heading is placed first and the chosen output goes below it. If there is nothing more to
    // add, the heading item itself is returned as the place to continue from.
    CReportDataItemBase* item = AddWarningsHeading(dataSets, section, after);
    const int kind = GetOutputKind(output);
    // Tested before the data set count, so that the collected messages can be shown even when
    // there is no data.
    if (kind == kMessages) return DoError(section, model, item);
    // The graph code uses the first data set without a check of its own, so an empty list has to
    // stop here.
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return item;
    }
    if (kind == kTables) return AddTables(section, model, dataSets, item);
    return AddGraph(section, model, dataSets, item);
}

void CTPlotReportType::AddResultRows(COptionTableBuilder& t, GADList& dataSets) const {
    const qvx::CTPlotCalc& r = GetCalcResult(0);
    // Too few points in the range, or a falling or infinite line: the table names the cause
    // instead of zeros or areas and volumes made from it.
    if (const unsigned refusal = LineRefusal()) {
        // This single row is then the whole result table; nothing below is worked out from the
        // line's zeros.
        t.AddRowResRes(kTxtNoResults, refusal);
        return;
    }
    const CStr areaUnit = Text(kTxtTPlotAreaUnit);
    const CStr amountUnit = DVolumeAds::Formatter().GetUnitsText();
    const CStr thicknessUnit = DThickness::Formatter().GetUnitsText();
    if (const unsigned refusal = MicroporeVolumeRefusal())
        t.AddRowResRes(kTxtTPlotMicroporeVolume, refusal);
    else
        t.AddFormattedRow(Text(kTxtTPlotMicroporeVolume), DPoreVolume(r.m_microporeVolumeCm3PerG),
                          DPoreVolume::Formatter().GetUnitsText());
    // The asterisk refers to the footnote that AddTables puts below the points table.
    if (MicroporeAreaRefusal() == 0)
        t.AddValueRowRes(kTxtTPlotMicroporeArea, 4, r.m_microporeAreaM2PerG, areaUnit);
    else
        t.AddRowRes(kTxtTPlotMicroporeArea, CStr(u"*"));
    t.AddValueRowRes(kTxtTPlotExternalArea, 4, r.m_externalAreaM2PerG, areaUnit);
    // A slope is an amount per thickness, so its factor is the quotient of the two. If amounts are
    // doubled and thicknesses multiplied by 0.1 for display, a slope of 3 becomes 3 * 2 / 0.1 =
    // 60. The intercept is an amount and takes the amount factor alone.
    const double slopeFactor = AmountFactor() / ThicknessFactor();
    const CStr slopeUnit = amountUnit + CStr(u"/") + thicknessUnit;
    if (FitPointCount(0) == 2) {
        // A line through two points fits them exactly: its zero errors and r = 1 say nothing
        // of its quality, so they are not shown as if they did.
        t.AddValueRowRes(kTxtTPlotSlope, 6, r.m_slope * slopeFactor, slopeUnit);
        t.AddValueRowRes(kTxtTPlotIntercept, 6, r.m_intercept * AmountFactor(), amountUnit);
        t.AddRowResRes(kTxtTPlotCorrelation, kTxtTPlotTwoPoints);
    } else {
        // The errors are in the same units as their values and need the same factors.
        t.AddValueErrorRowRes(kTxtTPlotSlope, 6, r.m_slope * slopeFactor,
                              r.m_slopeError * slopeFactor, slopeUnit);
        t.AddValueErrorRowRes(kTxtTPlotIntercept, 6, r.m_intercept * AmountFactor(),
                              r.m_interceptError * AmountFactor(), amountUnit);
        t.AddValueRowRes(kTxtTPlotCorrelation, 6, r.m_correlation);
    }
    t.AddValueRowRes(kTxtTPlotCorrection, 3, correction);
    const GAD* first = dataSets.GetAt(0);
    t.AddValueRowRes(kTxtTPlotDensity, 7, first ? first->m_densityConversionFactor : 0);
    // The name of the area source is put into the row's label, so the reader sees which area was
    // used, or which one is missing when the row holds a text.
    CWideFormat sourceLabel = LoadFormat(kTxtTPlotTotalArea);
    sourceLabel % GetSurfaceAreaSourceName().ToWide();
    if (r.m_referenceArea > 0)
        t.AddValueRow(CStr(sourceLabel), 4, r.m_referenceArea, areaUnit);
    else
        t.AddRow(CStr(sourceLabel),
                 Text(areaSource == kSourceBet ? kTxtTPlotNoBetArea : kTxtTPlotNoOtherArea));
    // These limits are read from the result, so the row shows the range the fit really used.
    t.AddRangeRow(Text(kTxtTPlotThicknessRange), DThickness(r.m_low), DThickness(r.m_high),
                  thicknessUnit);
    t.AddRowRes(kTxtTPlotEquation, GetEquationName());
}

CReportDataItemBase* CTPlotReportType::AddTables(CReportTypeData& section, CReportModel& model,
                                                 GADList& dataSets, CReportDataItemBase* after) {
    // last is the item the next one goes below. Each table is fitted to its rows before the next
    // is placed, since its height decides where that one starts.
    CReportDataItemBase* last = after;
    COptionTableBuilder results = COptionTableBuilder::ConstructAfter(
        &section, last, Text(kTxtTPlotResults), kLeft, kRight, model);
    AddResultRows(results, dataSets);
    results.FitHeight();
    last = results.GetTable();

    const TFormatter<double>& pf = DPressureRel::Formatter();
    const TFormatter<double>& tf = DThickness::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    // The user-defined curve is a list of points with no formula, so it gets a table of its own
    // with pressure and thickness. The others are written as one line of text with their
    // constants.
    if (equationType == qvx::CThicknessFunction::eReference) {
        CTabularTableBuilder eq = CTabularTableBuilder::ConstructAfter(
            &section, last, 2, Text(kTxtTPlotEquationTable), kLeft, kRight, model);
        if (STableColumnInfo* c =
                eq.AddColumn(0, sa::Label(kTxtTPlotColumnPressure, pf.GetUnitsText())))
            ApplyColumnFormat(*c, pf.GetEditFormat());
        if (STableColumnInfo* c =
                eq.AddColumn(1, sa::Label(kTxtTPlotColumnThickness, tf.GetUnitsText())))
            ApplyColumnFormat(*c, tf.GetEditFormat());
        std::vector<CMMPoint> points;
        userDefined.GetPoints(points);
        for (const CMMPoint& p : points) {
            eq.AddNumber(0, p.m_x);
            eq.AddNumber(1, tf.ToDisplayUnits(p.m_y));
        }
        eq.FitHeight();
        last = eq.GetTable();
    } else {
        COptionTableBuilder eq = COptionTableBuilder::ConstructAfter(
            &section, last, Text(kTxtTPlotEquationTable), kLeft, kRight, model);
        eq.AddRow(CStr(), EquationText(GetSelectedEquation()));
        eq.FitHeight();
        last = eq.GetTable();
    }

    CWideFormat pointsTitle = LoadFormat(kTxtTPlotPointsTitle);
    pointsTitle % Text(kTxtTPlotResults).ToWide();
    CTabularTableBuilder t = CTabularTableBuilder::ConstructAfter(
        &section, last, 4, CStr(pointsTitle), kLeft, kRight, model);
    const CStr titles[] = {sa::Label(kTxtTPlotColumnPressure, pf.GetUnitsText()),
                           sa::Label(kTxtTPlotColumnThickness, tf.GetUnitsText()),
                           sa::Label(kTxtTPlotColumnQuantity, qf.GetUnitsText()),
                           Text(kTxtTPlotColumnFitted)};
    // Only the three number columns have a format; the fourth holds the fit mark as text, hence
    // the c < 3 test below.
    const TFormatter<double>* formats[] = {&pf, &tf, &qf};
    const int32_t widths[] = {100, 100, 80, 50};
    for (uint16_t c = 0; c < 4; ++c) {
        STableColumnInfo* info = t.AddColumn(c, titles[c]);
        if (!info) continue;
        info->m_width = widths[c];
        if (c < 3) ApplyColumnFormat(*info, formats[c]->GetEditFormat());
    }
    const qvx::CTPlotCalc& r = GetCalcResult(0);
    // Stops at the shortest of the three arrays, so that a row never mixes in a value that does
    // not exist.
    for (size_t k = 0; k < r.m_thickness.size() && k < r.m_x.size() && k < r.m_y.size(); ++k) {
        const double th = r.m_thickness[k];
        if (!(th > 0)) continue;  // no thickness at this pressure: no row
        t.AddNumber(0, pf.ToDisplayUnits(r.m_x[k]));
        t.AddNumber(1, tf.ToDisplayUnits(th));
        t.AddNumber(2, qf.ToDisplayUnits(r.m_y[k]));
        // Marks the points used for the fit by the same inclusive test as FitPointCount; the two
        // have to be changed together, as does the split in AddPlotCurves.
        t.AddText(3, th >= r.m_low && th <= r.m_high ? CStr(u"*") : CStr());
    }
    t.FitHeight();
    last = t.GetTable();
    // Explains the asterisk in the micropore area row. A missing reference area, being 0, also
    // comes here when the external area is zero or more.
    if (r.m_microporeVolumeCm3PerG <= 0 || r.m_referenceArea <= r.m_externalAreaM2PerG) {
        CReportTextData* note = section.AddText();
        CWideFormat f = MakeFormat(u"* %s");
        f % Text(kTxtTPlotFootnote).ToWide();
        note->SetText(CStr(f));
        note->SetRect({kLeft, 0, kRight, 25}, true);
        sa::PlaceBelow(note, last, 6);
        last = note;
    }
    // An empty text closes the section and is returned, so that whatever follows is placed below
    // it and not directly under the table or the footnote.
    CReportTextData* end = section.AddText();
    end->SetText(CStr());
    end->SetRect({kLeft, 0, kRight, 25}, true);
    sa::PlaceBelow(end, last, 6);
    return end;
}

// Draws one data set as two curves of the same colour family: the points in the fit range with the
// fitted line, and linked to them the points outside it. Points without a thickness are left out.
void CTPlotReportType::AddPlotCurves(CReportModel& model, CReportGraphData& graph, size_t index,
                                     const CStr& title) const {
    const qvx::CTPlotCalc& r = GetCalcResult(index);
    const TFormatter<double>& tf = DThickness::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    std::vector<double> fx, fy, ox, oy;
    for (size_t k = 0; k < r.m_thickness.size() && k < r.m_y.size(); ++k) {
        const double th = r.m_thickness[k];
        if (!(th > 0)) continue;
        const bool inside = th >= r.m_low && th <= r.m_high;
        (inside ? fx : ox).push_back(tf.ToDisplayUnits(th));
        (inside ? fy : oy).push_back(qf.ToDisplayUnits(r.m_y[k]));
    }
    auto column = [&model](const std::vector<double>& values) {
        CDataSetColumn* c = model.NewColumn();
        c->SetNumbers(values);
        return c;
    };
    const int i = static_cast<int>(index);
    const int32_t color = GetCurveColor(i);
    CRSGraphCurveData* fitted = graph.AddCurve(title, column(fx), 1, column(fy), 2);
    fitted->SetColor(color);
    fitted->SetGraphType(2);
    fitted->SetLineStyle(0);
    fitted->SetMarker(1);
    fitted->Show();
    const bool usable =
        r.m_status == qvx::CTPlotCalc::eComputed || r.m_status == qvx::CTPlotCalc::eNoReferenceArea;
    // The line is given in display units, like the points, with the same factors as in
    // AddResultRows. Without a usable line the points are still drawn.
    if (usable && HasUsableLine(index))
        if (CRSGraphOverlayData* line = fitted->SetFitLine(
                r.m_slope * AmountFactor() / ThicknessFactor(), r.m_intercept * AmountFactor()))
            line->m_color = color;
    auto linked = std::make_unique<CRSGraphCurveData>();
    linked->SetDataColumn(0, column(ox), 1);
    linked->SetDataColumn(1, column(oy), 2);
    fitted->LinkCurve(std::move(linked));
    // The linked curve is fetched back from its owner because linked is empty after the move.
    if (CRSGraphCurveData* other = fitted->GetLinked()) {
        other->SetTitle(Text(kMsgLinkedCurveTitle));
        other->SetGraphType(2);
        other->SetColor(LightColor(color, 0.4));
        other->SetLineStyle(0);
        // The first data set asks for marker index 0, the second for 2, the third for 3, so index
        // 1 is passed over. The mask keeps the low byte, which is all that the cast to uint8_t can
        // hold.
        other->SetMarker(static_cast<uint8_t>(
            GetCurveMarker(static_cast<uint16_t>(index == 0 ? 0 : index + 1)) & 0xFF));
        other->Show();
    }
}

CReportDataItemBase* CTPlotReportType::AddGraph(CReportTypeData& section, CReportModel& model,
                                                GADList& dataSets, CReportDataItemBase* after) {
    CReportGraphData* graph = section.AddGraph();
    // The graph is 20 units lower when something stands above it, to leave room for that item.
    graph->SetRect({kLeft, 0, kRight, after ? 630 : 650}, true);
    sa::PlaceBelow(graph, after, 6);
    graph->SetTitle(Text(kTxtTPlotGraph));
    graph->SetSubtitle(GetEquationName());
    const TFormatter<double>& tf = DThickness::Formatter();
    const TFormatter<double>& qf = DVolumeAds::Formatter();
    CRSGraphAxisData* x =
        graph->AddAxis(0, 1, sa::Label(kTxtTPlotAxisThickness, tf.GetUnitsText()));
    CRSGraphAxisData* y = graph->AddAxis(2, 2, sa::Label(kTxtTPlotAxisQuantity, qf.GetUnitsText()));
    // The stored axis limits are in internal units and are converted like the points; otherwise a
    // fixed range would not fit curves drawn in other display units.
    sa::SetAxisRange(*x, plot.m_xAuto != 0, tf.ToDisplayUnits(plot.m_xMin),
                     tf.ToDisplayUnits(plot.m_xMax), true);
    sa::SetAxisRange(*y, plot.m_yAuto != 0, qf.ToDisplayUnits(plot.m_yMin),
                     qf.ToDisplayUnits(plot.m_yMax), false);
    graph->m_graphFlags = 2;
    AddPlotCurves(model, *graph, 0, dataSets.GetAt(0)->FormatTitle());
    // The first data set is always drawn, the others only when m_fifth is set. The loop is bounded
    // by results too, because DoPlotReport may have stopped after the first data set.
    if (plot.m_fifth)
        for (size_t k = 1; k < dataSets.GetCount() && k < results.size(); ++k)
            if (const GAD* d = dataSets.GetAt(k)) AddPlotCurves(model, *graph, k, d->FormatTitle());
    return graph;
}

CReportDataItemBase* CTPlotReportType::AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                                         const CExportOptions&,
                                                         CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    // This section shows the stored options only, so it needs no calculation beforehand.
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, last, GetTitle(), kLeft, kRight, model);
    t.AddYesNoRowRes(kTxtTPlotOptTable, tableSelected != 0);
    t.AddYesNoRowRes(kTxtTPlotOptGraph, graphSelected != 0);
    t.AddFormattedRow(Text(kTxtTPlotOptLow), DThickness(thicknessLow),
                      DThickness::Formatter().GetUnitsText());
    t.AddFormattedRow(Text(kTxtTPlotOptHigh), DThickness(thicknessHigh),
                      DThickness::Formatter().GetUnitsText());
    t.AddValueRowRes(kTxtTPlotOptCorrection, 3, correction);
    // For a type outside the known range GetSelectedEquation would answer with Halsey; the test
    // keeps those constants from being listed as the chosen ones.
    if (equationType >= 0 && equationType <= qvx::CThicknessFunction::eKrukJaroniecSayari)
        GetSelectedEquation().AddParameterRows(t);
    t.AddRowRes(kTxtTPlotOptSource, GetSurfaceAreaSourceName());
    t.FitHeight();
    return t.GetTable();
}
