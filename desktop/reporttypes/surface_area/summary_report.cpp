/*
 * Builds the summary report of a gas adsorption sample: it gathers areas, pore volumes, pore
 * widths and fit results from other report types, adds a few values of its own and judges them by
 * pass/fail tests. The user's choices are flags and pressures that are stored, read back from
 * several record versions and listed in the options report. GenerateReport runs the source report
 * types, then places table after table. Order matters there: the single-point area and total
 * volumes stay in members from which the average widths are later made. A test's result number
 * selects its caption, formatter, refusal and value.
 */
#include "desktop/reporttypes/surface_area/summary_report.h"

#include <cmath>
#include <functional>

#include "desktop/calc/physical_constants.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/freundlich_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/sa_meta.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_links.h"

namespace {

using sa::kLeft;
using sa::kRight;
using sa::Text;
// An old text field takes up this many bytes in the file however short its text is, so ReadOldText
// has to consume them all to reach the next field.
constexpr int kOldTextWidth = 80;
// The highest relative pressure at which a limiting pore width is given.
constexpr double kLimitingWidthPressureMax = 0.9998;

// The value with its formatter's display text and unit.
CStr WithUnit(const TFormattedNumeric<double>& v) {
    CStr out = v.FormatDisplay();
    out.AppendChar(u' ');
    out.Append(v.GetUnitsText());
    return out;
}

// A pore width whose unit joins a length unit with the user's pore dimension, so changing from
// diameter to radius changes the figure and not just its label. The average widths and the limits
// of width results use it; the limiting widths and the pore ranges use DPoreSize instead.
class CPoreWidth : public TFormattedNumeric<double> {
public:
    CPoreWidth() : TFormattedNumeric<double>(Formatter()) {}
    explicit CPoreWidth(double v) : CPoreWidth() { m_value = v; }
    static const TFormatter<double>& Formatter() {
        // Made on the first call and not deleted, so the reference stays valid to the end of the
        // program.
        static const TFormatter<double>* f = new TFormatter<double>(
            0.0, 99999.99, 0.0, FixedFormat(9, 2), FixedFormat(0, 2),
            CUnitsTypeList::Combine(SmallLength_T::Instance(), BJHPoreDim_T::Instance()));
        return *f;
    }
};

// The BJH adsorption report type of the sample's report list, when it has one.
const CBJHAdReportType* BjhAdsorptionType(const GADList& dataSets) {
    // Only the first data set is asked. The result is null for an empty list, for a data set
    // without options and for a report type of another class; CalcTotalPoreVolumes accepts that
    // null and then computes no limiting widths.
    const GAD* first = dataSets.GetAt(0);
    const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
    return options
               ? dynamic_cast<const CBJHAdReportType*>(options->FindReportType(kCodeBjhAdsorption))
               : nullptr;
}

// The pore-dimension word of the user's pore-size unit ("diameter", "radius", "width").
CStr PoreDimensionWord() {
    CStr word;
    BJHPoreDim_T::Instance().GetUnitName(
        word, CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance()), false);
    word.MakeLower();
    return word;
}

// The label of a row that gives a pore-size report's value over the report's pore range.
CStr PoreRangeLabel(const CBJHBaseReportType& type, const CStr& dimensionWord) {
    // The order of the operands counts: smallest size, largest size, then the dimension word.
    CWideFormat f = LoadFormat(kTxtSummaryPoreRange);
    f % WithUnit(DPoreSize(type.minDiameter)).ToWide() %
        WithUnit(DPoreSize(type.maxDiameter)).ToWide() % dimensionWord.ToWide();
    return CStr(f);
}

// Compared with the selected pore-dimension unit when the average widths are written: on a match
// their labels speak of a radius, otherwise of a diameter.
constexpr int16_t kPoreRadiusUnit = 30;

// The density the sample's information gives, 0 when it has none.
double SampleDensity(const GAD& dataSet) {
    // A missing sample, a missing information part and a stored density of 0 come out alike.
    // CalcNanoparticleSize turns that 0 into a size of 0, and the size table is then left out.
    const CGasAdsSample* sample = dataSet.GetSample();
    const auto* info =
        sample
            ? dynamic_cast<const ISampleInformationLink*>(sample->GetPart(kSubsetSampleInformation))
            : nullptr;
    return info ? info->GetSampleDensityGPerCm3() : 0;
}

// A table of label/value rows under its title, followed by a blank row; nothing when there are
// no rows.
void AddSummaryRows(CReportTypeData& section, CReportDataItemBase*& last, const CStr& title,
                    CReportModel& model, const std::vector<std::pair<CStr, CStr>>& rows) {
    // Returning before a table is made leaves last untouched. GenerateReport depends on that: if
    // last still points at the heading when all sections are done, it knows that nothing was
    // added.
    if (rows.empty()) return;
    COptionTableBuilder t =
        COptionTableBuilder::ConstructAfter(&section, last, title, kLeft, kRight, model);
    for (const auto& [label, value] : rows) t.AddRow(label, value);
    t.AddBlankRow();
    t.FitHeight();
}

// Serves result numbers above kLastType. They can come out of a file, because ReadData keeps the
// number unchecked, and their limits still need a formatter.
const TFormatter<double>& GenericFormatter() {
    static const TFormatter<double>* f =
        new TFormatter<double>(-1e308, 1e308, 0.0, FixedFormat(0, 4), FixedFormat(0, 4));
    return *f;
}

// A fixed narrow text field of an old record.
bool ReadOldText(CInStream& in, CStr& text) {
    std::string s;
    // The field is consumed to its full width on either path. With a four-letter text the zero
    // byte comes at i = 4, so five bytes are read and 80 - 4 - 1 = 75 are skipped, 80 in total. A
    // text that fills the field has no zero byte and ends the loop by itself.
    for (int i = 0; i < kOldTextWidth; ++i) {
        const uint8_t c = in.GetU8();
        if (c == 0) {
            in.Skip(static_cast<size_t>(kOldTextWidth - i - 1));
            break;
        }
        s.push_back(static_cast<char>(c));
    }
    // The text is assigned even if the stream has failed. ReadData therefore reads into local
    // strings and drops them when this returns false.
    text = CStr::FromUtf8(s);
    return in.Ok();
}

}  // namespace

// ---- CSummaryPassFail

void CSummaryPassFail::SetDefaults() {
    // Result type 0 is the single-point surface area, so a fresh test already names an existing
    // result while it is switched off.
    enabled = resultType = useMinimum = useMaximum = 0;
    adsPressure = desPressure = 0.3;
    belowMinimumText = CStr();
    aboveMaximumText = CStr();
}

// The 41 are the four 16-bit words and four doubles of WriteData, 8 + 32 = 40 bytes, and one byte
// that WriteData does not put out itself. The texts vary in length, so they are written to a
// scratch stream and measured there. A field added to WriteData has to be counted here too.
uint32_t CSummaryPassFail::GetDataSize() const {
    COutStream texts;
    aboveMaximumText.Write(texts);
    belowMinimumText.Write(texts);
    return 41 + static_cast<uint32_t>(texts.Bytes().size());
}

// The order of the fields is the file format: ReadData takes the same words, doubles and texts in
// the same order, with the text for too high a value ahead of the one for too low a value.
// Changing an order or a width would shift everything read after it.
uint16_t CSummaryPassFail::WriteData(COutStream& out) const {
    out.PutU16(enabled);
    out.PutU16(resultType);
    out.PutU16(useMinimum);
    out.PutU16(useMaximum);
    out.PutF64(adsPressure);
    out.PutF64(desPressure);
    out.PutF64(minimum);
    out.PutF64(maximum);
    aboveMaximumText.Write(out);
    belowMinimumText.Write(out);
    return 1;
}

// The values go into locals first and reach the members after the stream and both texts have
// proved good, so a failed read returns 0 and leaves the test as it was. Declarators in one
// statement are initialised from left to right, which keeps the calls on the stream in file order.
uint16_t CSummaryPassFail::ReadData(CInStream& in) {
    const uint16_t e = in.GetU16(), t = in.GetU16(), mn = in.GetU16(), mx = in.GetU16();
    const double ads = in.GetF64(), des = in.GetF64();
    const double lo = in.GetF64(), hi = in.GetF64();
    CStr above, below;
    // From version 2 on the texts are stored the way CStr writes them; before that they are
    // fixed-width fields. The && also keeps the order, the text for too high a value first, and
    // stops at the first failure.
    const bool texts = GetVersionByte() >= 2 ? above.Read(in) && below.Read(in)
                                             : ReadOldText(in, above) && ReadOldText(in, below);
    if (!in.Ok() || !texts) return 0;
    enabled = e != 0;
    // The number is kept even if no result has it. The caption, the formatter and the name have a
    // fallback for such numbers, and PassFailValue gives 0.
    resultType = t;
    useMinimum = mn != 0;
    useMaximum = mx != 0;
    // A damaged pressure or limit takes its default rather than reach the verdict.
    adsPressure = std::isfinite(ads) && ads > 0 && ads < 1 ? ads : 0.3;
    // Both ends of the range are excluded, so a stored 0 or 1 becomes 0.3 just as a NaN does.
    desPressure = std::isfinite(des) && des > 0 && des < 1 ? des : 0.3;
    // A NaN limit would make both comparisons of the verdict false and so let any value pass. 0
    // takes its place, as it does for an infinite limit.
    minimum = std::isfinite(lo) ? lo : 0;
    maximum = std::isfinite(hi) ? hi : 0;
    aboveMaximumText = above;
    belowMinimumText = below;
    return 1;
}

// The result number decides the unit and the rounding in which a limit is shown and compared, so a
// new result number needs a place here as well as in PassFailValue. The numbers up to kLastType
// that have no case are surface areas: 0 to 6, 16, 18, 20, 25 and 26.
const TFormatter<double>& CSummaryPassFail::GetLimitFormatter() const {
    switch (resultType) {
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 17:
        case 21:
        case 23:
        case 27:
        case 28:
            return DPoreVolume::Formatter();
        case 12:
        case 13:
        case 14:
        case 22:
        case 24:
        case 29:
        case 30:
            return CPoreWidth::Formatter();
        case 15:
            return DNanoparticleSize::Formatter();
        case 19:
            return DMonolayerCapacity::Formatter();
        default:
            return resultType <= kLastType ? DSurfaceArea::Formatter() : GenericFormatter();
    }
}

// The name is the text of a group followed by the text of the result. The later branches lean on
// the earlier ones: 25 to 30 are caught by the area, volume and width tests, so the upper bounds
// further down can stand without a lower one. Number 18, for example, is too high for the bound of
// 17 and is taken by the bound of 19.
CStr CSummaryPassFail::GetResultTypeName() const {
    unsigned group = kTxtGroupOther;
    if (resultType <= 6 || resultType == 25 || resultType == 26)
        group = kTxtGroupArea;
    else if ((resultType >= 7 && resultType <= 11) || resultType == 27 || resultType == 28)
        group = kTxtGroupVolume;
    else if ((resultType >= 12 && resultType <= 14) || resultType == 29 || resultType == 30)
        group = kTxtGroupWidth;
    else if (resultType == 15)
        group = 1926;
    else if (resultType <= 17)
        group = 6154;
    else if (resultType <= 19)
        group = 6155;
    else if (resultType <= 22)
        group = 6156;
    else if (resultType <= 24)
        group = 6157;
    CStr name = Text(group);
    // A number above kLastType has no result text at its offset, so its name ends with the group.
    if (resultType <= kLastType) name += Text(kTxtResultNameBase + resultType);
    if (resultType == kAdsTotalPoreVolume || resultType == kDesTotalPoreVolume) {
        CWideFormat f = LoadFormat(kTxtPassFailAtPressure);
        f % (resultType == kAdsTotalPoreVolume ? adsPressure : desPressure);
        name += CStr(f);
    }
    return name;
}

// ---- captions and reflected descriptions

namespace {

// Holds text numbers, not texts: the caption is put together when it is asked for.
struct SResultCaption {
    std::vector<unsigned> main, qualifiers;
};

// The caption of each result type, by its number: what a result is and, in parentheses, which
// report gives it and how.
const std::vector<SResultCaption>& ResultCaptions() {
    // The position in this list is the result number, 0 to 30. Entries may be appended but not
    // inserted or moved, because stored records, the captions of the summary items and the
    // pass/fail tests refer to the position.
    static const std::vector<SResultCaption> captions = {
        {{3627}, {8785, 8794}},
        {{3627}, {8785, 8795}},
        {{3627}, {8787}},
        {{3627}, {8788, 8798}},
        {{3627}, {8788, 3603}},
        {{3627}, {8786, 8765, 3584}},
        {{3627}, {8786, 8784, 3584}},
        {{3525, 3581}, {8786, 8765, 3604}},
        {{3525, 3581}, {8786, 8784, 3604}},
        {{3525, 3581}, {8788, 8798}},
        {{3525, 3581}, {8786, 8765, 3584}},
        {{3525, 3581}, {8786, 8784, 3584}},
        {{3642, 3581}, {3591}},
        {{3642, 3581}, {8786, 8765, 3591}},
        {{3642, 3581}, {8786, 8784, 3591}},
        {{8796}, {}},
        {{3627}, {8789, 8798}},
        {{3525, 3581}, {8789, 8798}},
        {{3627}, {8790, 8798}},
        {{8797}, {8789}},
        {{3627}, {8792, 3584}},
        {{3525, 3581}, {8792, 3584}},
        {{3605, 3581}, {8792}},
        {{3525, 3581}, {8793, 3550}},
        {{3557, 3581}, {8793, 3606}},
        {{3627}, {8791, 8765, 3584}},
        {{3627}, {8791, 8784, 3584}},
        {{3525, 3581}, {8791, 8765, 3584}},
        {{3525, 3581}, {8791, 8784, 3584}},
        {{3642, 3581}, {8791, 8765, 3591}},
        {{3642, 3581}, {8791, 8784, 3591}},
    };
    return captions;
}

// Gives back a function rather than a text. The registration runs once and so keeps no finished
// caption; the texts are looked up when the caption is asked for.
NMeta::TextGetter ResultCaptionOf(uint16_t type) {
    return [type] { return CSummaryPassFail::GetResultTypeCaption(type); };
}

// A pass/fail limit, shown with the formatter of the result its test compares.
NMeta::DescribeFn DescribeLimit(double CSummaryPassFail::*limit) {
    // A limit has no unit of its own: its formatter follows from the result type, which sits in
    // the same record. The function therefore expects d.object to point at the whole
    // CSummaryPassFail and not at the limit, and passes a new member description with the limit's
    // address to the ordinary description.
    return [limit](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const auto& test = *static_cast<const CSummaryPassFail*>(d.object);
        return sa::meta::DescribeFormatted(test.GetLimitFormatter())(
            NMeta::SMemberDesc{&(test.*limit), d.getter}, node);
    };
}

void RegisterSummaryDescriptions() {
    // The initialiser of a local static runs once, even if several threads construct reports at
    // the same time, so both constructors can call this function without a check of their own.
    static const bool registered = [] {
        using sa::meta::Caption;
        using sa::meta::Describe16;
        using sa::meta::DescribeDouble;
        using sa::meta::Member;
        using P = CSummaryPassFail;
        // The accessor of the two limits. It hands over the record itself instead of the address
        // of a member, because DescribeLimit has to see the result type too.
        const auto whole = [](const void* o) { return o; };
        NMeta::RegisterType(
            typeid(P),
            NMeta::MakeRecordDesc(
                {Member(Describe16(), Caption({3601}), &P::enabled),
                 Member(Describe16([](int v) {
                            return P::GetResultTypeCaption(static_cast<uint16_t>(v));
                        }),
                        Caption({3465}), &P::resultType),
                 Member(Describe16(), Caption({3599}), &P::useMinimum),
                 Member(Describe16(), Caption({3600}), &P::useMaximum),
                 Member(DescribeDouble(), Caption({3514}, {3543, 8765}), &P::adsPressure),
                 Member(DescribeDouble(), Caption({3514}, {3543, 8784}), &P::desPressure),
                 NMeta::SMemberInfo{DescribeLimit(&P::minimum), Caption({3451}, {3599}), whole},
                 NMeta::SMemberInfo{DescribeLimit(&P::maximum), Caption({3451}, {3600}), whole},
                 Member(NMeta::DescribeText(), Caption({3602}, {3600}), &P::aboveMaximumText),
                 Member(NMeta::DescribeText(), Caption({3602}, {3599}), &P::belowMinimumText)},
                Caption({8783})));
        using S = CSummaryReportType;
        // A summary item and the pass/fail result of the same number share one caption, so the
        // number given here has to be that result's position in ResultCaptions. For instance
        // hkPoreVolume goes with 23.
        const auto item = [](uint16_t S::*flag, uint16_t type) {
            return Member(Describe16(), ResultCaptionOf(type), flag);
        };
        // These items have no result number, so no pass/fail test can name them and they bring
        // their own caption.
        const auto other = [](uint16_t S::*flag, NMeta::TextGetter caption) {
            return Member(Describe16(), std::move(caption), flag);
        };
        // The members stand in the order in which WriteData stores them, which puts the
        // Dollimore-Heal items behind the pass/fail tests. The tests are described as four
        // elements spaced by the size of one, so that count has to follow the length of passFail.
        return NMeta::RegisterType(
            typeid(S),
            NMeta::MakeRecordDesc(
                {// The oldest layouts' first word stays in the record, undescribed.
                 NMeta::SMemberInfo{},
                 item(&S::spSurfaceArea, 0),
                 Member(DescribeDouble(), Caption({3514}, {8785, 8794}), &S::spSurfaceAreaPressure),
                 item(&S::betSurfaceArea, 1),
                 item(&S::langmuirSurfaceArea, 2),
                 item(&S::tplotMicroporeArea, 3),
                 item(&S::tplotExternalArea, 4),
                 item(&S::bjhAdsSurfaceArea, 5),
                 item(&S::bjhDesSurfaceArea, 6),
                 item(&S::adsTotalPoreVolume, 7),
                 Member(DescribeDouble(), Caption({3514}, {8786, 8765, 3604}),
                        &S::adsTotalPoreVolumePressure),
                 item(&S::desTotalPoreVolume, 8),
                 Member(DescribeDouble(), Caption({3514}, {8786, 8784, 3604}),
                        &S::desTotalPoreVolumePressure),
                 item(&S::tplotMicroporeVolume, 9),
                 item(&S::bjhAdsPoreVolume, 10),
                 item(&S::bjhDesPoreVolume, 11),
                 item(&S::averagePoreWidth, 12),
                 item(&S::bjhAdsPoreWidth, 13),
                 item(&S::bjhDesPoreWidth, 14),
                 other(&S::freundlich, Caption({8799})),
                 other(&S::temkin, Caption({8800})),
                 other(&S::alphaS, Caption({8801})),
                 other(&S::dftPoreSize, Caption({3607, 3581}, {3620})),
                 other(&S::dftSurfaceEnergy, Caption({8803}, {3620})),
                 item(&S::nanoparticleSize, 15),
                 item(&S::hkPoreVolume, 23),
                 item(&S::hkPoreWidth, 24),
                 item(&S::drSurfaceArea, 18),
                 item(&S::drPoreVolume, 19),
                 item(&S::daSurfaceArea, 16),
                 item(&S::daPoreVolume, 17),
                 item(&S::mpSurfaceArea, 20),
                 item(&S::mpPoreVolume, 21),
                 item(&S::mpHydraulicRadius, 22),
                 Member(
                     sa::meta::DescribeArrayOf(4, sizeof(P), sa::meta::DescribeNested(typeid(P))),
                     Caption({8783}), &S::passFail),
                 item(&S::dhAdsSurfaceArea, 25),
                 item(&S::dhDesSurfaceArea, 26),
                 item(&S::dhAdsPoreVolume, 27),
                 item(&S::dhDesPoreVolume, 28),
                 item(&S::dhAdsPoreWidth, 29),
                 item(&S::dhDesPoreWidth, 30),
                 other(&S::dftDualModel, Caption({3607, 3581}, {8802}))},
                Caption({3400})));
    }();
    (void)registered;
}

}  // namespace

CStr CSummaryPassFail::GetResultTypeCaption(uint16_t type) {
    const std::vector<SResultCaption>& captions = ResultCaptions();
    // Covers numbers past the end of the list, which a stored record can contain.
    if (type >= captions.size()) return sa::meta::Caption({3433})();
    return sa::meta::Caption(captions[type].main, captions[type].qualifiers)();
}

// ---- CSummaryReportType

CSummaryReportType::CSummaryReportType() : CReportType(0) {
    RegisterSummaryDescriptions();
    SetDefaults();
}

CSummaryReportType::CSummaryReportType(CCoordSubset* parent) : CReportType(parent, 0) {
    RegisterSummaryDescriptions();
    SetDefaults();
}

CStr CSummaryReportType::GetTitle() const {
    return Text(kTxtSummaryTitle);
}

CStr CSummaryReportType::GetReportName() const {
    return Text(kTxtSummaryName);
}

std::unique_ptr<CReportTypeBase> CSummaryReportType::CreateInstance(CCoordSubset* parent) const {
    return std::make_unique<CSummaryReportType>(parent);
}

// The pointers lead into this object, so they are good only while it lives. The list holds 37
// distinct flags and names the first two again at its end; it suits setting one value throughout,
// as both of its callers do, but not counting or toggling.
std::array<uint16_t*, 39> CSummaryReportType::ItemFlags() {
    return {&spSurfaceArea,
            &betSurfaceArea,
            &langmuirSurfaceArea,
            &tplotMicroporeArea,
            &tplotExternalArea,
            &bjhAdsSurfaceArea,
            &bjhDesSurfaceArea,
            &dhAdsSurfaceArea,
            &dhDesSurfaceArea,
            &adsTotalPoreVolume,
            &desTotalPoreVolume,
            &tplotMicroporeVolume,
            &bjhAdsPoreVolume,
            &bjhDesPoreVolume,
            &dhAdsPoreVolume,
            &dhDesPoreVolume,
            &averagePoreWidth,
            &bjhAdsPoreWidth,
            &bjhDesPoreWidth,
            &dhAdsPoreWidth,
            &dhDesPoreWidth,
            &freundlich,
            &temkin,
            &alphaS,
            &dftPoreSize,
            &dftSurfaceEnergy,
            &nanoparticleSize,
            &dftDualModel,
            &hkPoreVolume,
            &hkPoreWidth,
            &drSurfaceArea,
            &drPoreVolume,
            &daSurfaceArea,
            &daPoreVolume,
            &mpSurfaceArea,
            &mpPoreVolume,
            &mpHydraulicRadius,
            &spSurfaceArea,
            &betSurfaceArea};
}

// Switches the items on, sets the pressures asked for and resets the tests, but leaves legacyWord
// and the used pressures alone. ReadData needs that, because it calls this after it has read the
// word of a version 1 record.
void CSummaryReportType::ResetItems() {
    for (uint16_t* f : ItemFlags()) *f = 1;
    // 0 means that no pressure is fixed: CalcSinglePointSurfaceArea then starts from 0.3 within
    // the BET range.
    spSurfaceAreaPressure = 0;
    adsTotalPoreVolumePressure = 0.95;
    desTotalPoreVolumePressure = 0.95;
    for (CSummaryPassFail& t : passFail) t.SetDefaults();
}

void CSummaryReportType::SetDefaults() {
    legacyWord = 1;
    ResetItems();
    // Until a calculation has run, GetSinglePointPressure answers for the pore volumes with the
    // pressures asked for.
    adsPressureUsed = adsTotalPoreVolumePressure;
    desPressureUsed = desTotalPoreVolumePressure;
}

uint32_t CSummaryReportType::GetDataSize() const {
    // The fixed fields are legacyWord, 37 flags and three pressures, 2 + 74 + 24 = 100 bytes; one
    // more byte is not put out by WriteData itself. The tests add their own sizes, which depend on
    // their texts.
    uint32_t size = 101;
    for (const CSummaryPassFail& t : passFail) size += t.GetDataSize();
    return size;
}

// The sequence is the file format, and it does not follow the grouping of the report: two
// pressures stand between flags, and seven flags come after the tests. A new field needs a branch
// for its version in ReadData, a higher version number and its bytes in GetDataSize.
uint16_t CSummaryReportType::WriteData(COutStream& out) const {
    out.PutU16(legacyWord);
    out.PutU16(spSurfaceArea);
    out.PutF64(spSurfaceAreaPressure);
    for (uint16_t v : {betSurfaceArea, langmuirSurfaceArea, tplotMicroporeArea, tplotExternalArea,
                       bjhAdsSurfaceArea, bjhDesSurfaceArea})
        out.PutU16(v);
    out.PutU16(adsTotalPoreVolume);
    out.PutF64(adsTotalPoreVolumePressure);
    out.PutU16(desTotalPoreVolume);
    out.PutF64(desTotalPoreVolumePressure);
    for (uint16_t v : {tplotMicroporeVolume, bjhAdsPoreVolume, bjhDesPoreVolume,
                       averagePoreWidth,     bjhAdsPoreWidth,  bjhDesPoreWidth,
                       freundlich,           temkin,           alphaS,
                       dftPoreSize,          dftSurfaceEnergy, nanoparticleSize,
                       hkPoreVolume,         hkPoreWidth,      drSurfaceArea,
                       drPoreVolume,         daSurfaceArea,    daPoreVolume,
                       mpSurfaceArea,        mpPoreVolume,     mpHydraulicRadius})
        out.PutU16(v);
    // A test's record has a length that depends on its two texts, so the flags behind the tests
    // have no fixed offset. A test that cannot be written ends the whole record with 0.
    for (const CSummaryPassFail& t : passFail)
        if (!t.Write(out)) return 0;
    for (uint16_t v : {dhAdsSurfaceArea, dhDesSurfaceArea, dhAdsPoreVolume, dhDesPoreVolume,
                       dhAdsPoreWidth, dhDesPoreWidth, dftDualModel})
        out.PutU16(v);
    return 1;
}

double CSummaryReportType::CheckedPressure(double value, double fallback) {
    // -1 is what an imported older sample stores when no point gave the value: it is kept.
    if (value == kNoPointPressure) return value;
    // 0 and 1 are both accepted, since 0 is the mark for no fixed single-point pressure. A NaN, an
    // infinity or a value such as 1.2 gives the fallback, which is 0.95 for the pore volumes and 0
    // for the surface area. The check for -1 has to come first, because -1 would fail the range.
    return std::isfinite(value) && value >= 0 && value <= 1.0 ? value : fallback;
}

// The version byte decides which fields the stream holds. A field that the file's version lacks
// must not be read, or the rest would be read out of step. The values go straight into the
// members, so after a return of 0 the report may be partly filled.
uint16_t CSummaryReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    // Records before version 10 have an extra header ahead of their first word, which has to be
    // passed over before a field is read.
    if (v < 10 && !SkipOldReportHeader(in)) return 0;
    // A flag is 0 or 1 whatever the file holds.
    auto flag = [&in](uint16_t& f) { f = in.GetU16() != 0 ? 1 : 0; };
    legacyWord = in.GetU16();
    if (v == 1) {
        // A version 1 record ends with its first word and names no items. They are first switched
        // on and then narrowed by the program-wide switches of the report types; in the other
        // order the reset would undo the switches.
        ResetItems();
        TakeItemsFromReportFlags();
        return in.Ok() ? 1 : 0;
    }
    flag(spSurfaceArea);
    // Before version 8 the pressure is not in the file and follows from the flag, which therefore
    // has to be read first: an item that is off gets 0.3, an item that is on gets 0 and so looks
    // for its point in the BET range.
    if (v >= 8)
        spSurfaceAreaPressure = CheckedPressure(in.GetF64(), 0);
    else
        spSurfaceAreaPressure = spSurfaceArea == 0 ? 0.3 : 0.0;
    spSurfaceAreaPressureUsed = spSurfaceAreaPressure;
    for (uint16_t* f : {&betSurfaceArea, &langmuirSurfaceArea, &tplotMicroporeArea,
                        &tplotExternalArea, &bjhAdsSurfaceArea, &bjhDesSurfaceArea})
        flag(*f);
    flag(adsTotalPoreVolume);
    adsTotalPoreVolumePressure = CheckedPressure(in.GetF64(), 0.95);
    flag(desTotalPoreVolume);
    desTotalPoreVolumePressure = CheckedPressure(in.GetF64(), 0.95);
    for (uint16_t* f : {&tplotMicroporeVolume, &bjhAdsPoreVolume, &bjhDesPoreVolume}) flag(*f);
    // The used pressures are set along with the stored ones, so that GetSinglePointPressure gives
    // the file's values before a calculation has run.
    adsPressureUsed = adsTotalPoreVolumePressure;
    desPressureUsed = desTotalPoreVolumePressure;
    for (uint16_t* f : {&averagePoreWidth, &bjhAdsPoreWidth, &bjhDesPoreWidth}) flag(*f);
    // Below version 3, and for the two DFT flags below version 4, nothing is read and the flags
    // keep what they held, which is 1 in a newly constructed report. The items that need version
    // 6, 7 or 9 are set to 0 instead when the file is older.
    if (v >= 3)
        for (uint16_t* f : {&freundlich, &temkin, &alphaS}) flag(*f);
    if (v >= 4)
        for (uint16_t* f : {&dftPoreSize, &dftSurfaceEnergy}) flag(*f);
    if (v >= 6)
        flag(nanoparticleSize);
    else
        nanoparticleSize = 0;
    // These nine flags are present in every version from 2 on, but they stand behind the ones that
    // depend on versions 3, 4 and 6, so those branches have to come first.
    for (uint16_t* f : {&hkPoreVolume, &hkPoreWidth, &drSurfaceArea, &drPoreVolume, &daSurfaceArea,
                        &daPoreVolume, &mpSurfaceArea, &mpPoreVolume, &mpHydraulicRadius})
        flag(*f);
    for (CSummaryPassFail& t : passFail) {
        if (v >= 5) {
            // A test that cannot be read ends the whole read: the length of its record is then
            // unknown, and the flags behind it could not be found.
            if (!in.Ok() || t.Read(in) == 0) return 0;
        } else {
            t.SetDefaults();
        }
    }
    if (v >= 7) {
        for (uint16_t* f : {&dhAdsSurfaceArea, &dhDesSurfaceArea, &dhAdsPoreVolume,
                            &dhDesPoreVolume, &dhAdsPoreWidth, &dhDesPoreWidth})
            flag(*f);
    } else {
        dhAdsSurfaceArea = dhDesSurfaceArea = dhAdsPoreVolume = dhDesPoreVolume = 0;
        dhAdsPoreWidth = dhDesPoreWidth = 0;
    }
    if (v >= 9)
        flag(dftDualModel);
    else
        dftDualModel = 0;
    return in.Ok() ? 1 : 0;
}

// Touches the item flags alone; the pressures and the pass/fail tests stay as they are, unlike in
// ResetItems.
void CSummaryReportType::SelectAll(bool on) {
    for (uint16_t* f : ItemFlags()) *f = on ? 1 : 0;
}

// Adds the items that come from one report type, given by its code, to the selection. Flags are
// set and not cleared, so a caller that wants these items alone has to call SelectAll(false)
// first. An unknown code changes nothing, and the total pore volumes and the average pore width
// belong to no code.
void CSummaryReportType::SelectItemsOfReport(uint16_t code) {
    auto set = [](std::initializer_list<uint16_t*> flags) {
        for (uint16_t* f : flags) *f = 1;
    };
    switch (code) {
        // The single-point area goes with the BET report, from which its calculation takes the
        // pressure range when no pressure is fixed.
        case 103:
            set({&spSurfaceArea, &betSurfaceArea});
            break;
        case 104:
            set({&langmuirSurfaceArea});
            break;
        case 105:
            set({&tplotMicroporeArea, &tplotExternalArea, &tplotMicroporeVolume});
            break;
        case 106:
            set({&bjhAdsSurfaceArea, &bjhAdsPoreVolume, &bjhAdsPoreWidth});
            break;
        case 107:
            set({&bjhDesSurfaceArea, &bjhDesPoreVolume, &bjhDesPoreWidth});
            break;
        case 108:
            set({&hkPoreVolume, &hkPoreWidth});
            break;
        case 109:
            set({&drSurfaceArea, &drPoreVolume, &daSurfaceArea, &daPoreVolume});
            break;
        case 110:
            set({&mpSurfaceArea, &mpPoreVolume, &mpHydraulicRadius});
            break;
        case 113:
            set({&freundlich});
            break;
        case 114:
            set({&temkin});
            break;
        case 116:
            set({&alphaS});
            break;
        case 118:
            set({&dftPoreSize});
            break;
        case 119:
            set({&dftSurfaceEnergy});
            break;
        case 120:
            set({&dhAdsSurfaceArea, &dhAdsPoreVolume, &dhAdsPoreWidth});
            break;
        case 121:
            set({&dhDesSurfaceArea, &dhDesPoreVolume, &dhDesPoreWidth});
            break;
        default:
            break;
    }
}

void CSummaryReportType::SetSinglePointEnabled(uint16_t type, bool on) {
    const uint16_t v = on ? 1 : 0;
    if (type == kAdsVolume) adsTotalPoreVolume = v;
    if (type == kDesVolume) desTotalPoreVolume = v;
    if (type == kSurfaceArea) spSurfaceArea = v;
}

// Sets the pressure asked for and the pressure used together, so GetSinglePointPressure returns
// the new value at once; the next calculation may replace the used one. A number that is none of
// the three types changes nothing.
void CSummaryReportType::SetSinglePointPressure(uint16_t type, double pressure) {
    if (type == kAdsVolume) adsTotalPoreVolumePressure = adsPressureUsed = pressure;
    if (type == kDesVolume) desTotalPoreVolumePressure = desPressureUsed = pressure;
    if (type == kSurfaceArea) spSurfaceAreaPressure = spSurfaceAreaPressureUsed = pressure;
}

// Returns the pressure used, which can differ from the one asked for once a calculation has run. A
// number other than the surface area or the desorption volume gets the adsorption pressure.
double CSummaryReportType::GetSinglePointPressure(uint16_t type) const {
    if (type == kSurfaceArea) return spSurfaceAreaPressureUsed;
    if (type == kDesVolume) return desPressureUsed;
    return adsPressureUsed;
}

// Concerns the surface area alone. With 0 stored, the next calculation looks for its point in the
// BET range again.
void CSummaryReportType::ClearSinglePointPressure() {
    spSurfaceAreaPressure = 0;
    spSurfaceAreaPressureUsed = 0;
}

void CSummaryReportType::TakeItemsFromReportFlags() {
    // The report types built so far keep their summary switches; the others' items stay.
    betSurfaceArea =
        CBETReportType::BETSummarySwitch != 0 && CBETReportType::BETSummarySelected != 0 ? 1 : 0;
    // Both switches of a report type have to be on for its items to count. The three MP items
    // share one answer, because the switches do not tell them apart.
    const uint16_t mp =
        CMPMethodReportType::MPSummarySwitch != 0 && CMPMethodReportType::MPSummarySelected != 0
            ? 1
            : 0;
    mpSurfaceArea = mpPoreVolume = mpHydraulicRadius = mp;
    // Each Dubinin method is a group of its own with its own pair of switches; the report then
    // shows a group only while the Dubinin report also runs its method.
    using Dub = CDubininReportType;
    drSurfaceArea = drPoreVolume =
        Dub::RadushkevichSummarySwitch != 0 && Dub::RadushkevichSummarySelected != 0 ? 1 : 0;
    daSurfaceArea = daPoreVolume =
        Dub::AstakhovSummarySwitch != 0 && Dub::AstakhovSummarySelected != 0 ? 1 : 0;
    // The BJH branches each by their own switches; the Dollimore-Heal records keep no
    // program-wide switch, so their items stay.
    const auto bjh = [](size_t branch) -> uint16_t {
        return CBJHBaseReportType::BJHSummarySwitch[branch] != 0 &&
                       CBJHBaseReportType::BJHSummarySelected[branch] != 0
                   ? 1
                   : 0;
    };
    // Index 0 of the switch arrays is the adsorption branch and index 1 the desorption branch.
    bjhAdsSurfaceArea = bjhAdsPoreVolume = bjhAdsPoreWidth = bjh(0);
    bjhDesSurfaceArea = bjhDesPoreVolume = bjhDesPoreWidth = bjh(1);
    hkPoreVolume = hkPoreWidth =
        CHKReportType::HKSummarySwitch != 0 && CHKReportType::HKSummarySelected != 0 ? 1 : 0;
}

// ---- the summary's own values

bool CSummaryReportType::CalcSinglePointSurfaceArea(const GAD& d) {
    // A pressure of 0 or below, so also the -1 that CheckedPressure keeps, means that none is
    // fixed. The target is then 0.3 and the lookup gets the BET range. A fixed pressure is looked
    // up with the whole range from 0 to 1 and needs no BET report type.
    const double p = spSurfaceAreaPressure;
    double target = p;
    CPressureRange range(0, 1.0, 1);
    if (p <= 0) {
        target = 0.3;
        const auto* bet = dynamic_cast<const CBETReportType*>(d.FindReportType(kCodeBet));
        if (!bet) return false;
        // The higher of the two lows and the lower of the two highs give the overlap of the user's
        // range with the limits of the BET report type. A user range of 0.05 to 0.35 and limits of
        // 0.01 to 0.30 would leave 0.05 to 0.30.
        range.Set(std::max(bet->pressureRange.GetLow(), bet->GetPressureLimitLow()),
                  std::min(bet->pressureRange.GetHigh(), bet->GetPressureLimitHigh()), 1);
    }
    double q = 0;
    const bool found = d.GetQuantityAtPressure(target, q, kCodeBet, range, GAD::kAdsorption, false);
    // Without a fixed pressure the one reported is what target holds after the lookup; a fixed one
    // is reported as it was asked for. If nothing was found, the used pressure stays as it was.
    if (found && p <= 0) spSurfaceAreaPressureUsed = target;
    if (found && p > 0) spSurfaceAreaPressureUsed = p;
    spSurfaceAreaValid = found && q > 0;
    // This is the BET equation with its intercept taken as zero, so the monolayer amount is (1 -
    // p) * q: with q = 10 at p = 0.3 it is 0.7 * 10 = 7. Avogadro's number and the molar volume
    // turn it into molecules, and the cross-section of one molecule into an area. The used
    // pressure has to be settled before this step.
    spSurfaceAreaValue = spSurfaceAreaValid
                             ? (1 - spSurfaceAreaPressureUsed) * q * d.m_crossSectionNm2 *
                                   qvx::kAvogadro / qvx::kStpMolarVolumeScaled
                             : 0;
    return spSurfaceAreaValid;
}

bool CSummaryReportType::CalcTotalPoreVolumes(const GADList& dataSets,
                                              const CBJHAdReportType* bjhAds) {
    // The branches below work on the used pressures by reference. Without this reset a second call
    // would start from whatever the first had left there, not from the pressures the user asked
    // for.
    adsPressureUsed = adsTotalPoreVolumePressure;
    desPressureUsed = desTotalPoreVolumePressure;
    const GAD* d = dataSets.GetAt(0);
    if (!d) return false;
    // The limiting widths come from a report type of the sample's kind with its default
    // settings, so that they do not change with the user's own BJH choices.
    std::unique_ptr<CReportTypeBase> fresh = bjhAds ? bjhAds->CreateInstance(this) : nullptr;
    // The new report type belongs to fresh and is destroyed when this method returns, so widths
    // must not be kept. With a null bjhAds both are null, and the limiting widths keep their
    // earlier values.
    const auto* widths = dynamic_cast<const CBJHBaseReportType*>(fresh.get());
    const CPressureRange range(0, 1.0, 1);
    // Handles one branch of the isotherm and writes its results to the caller's members. An amount
    // of 0 or less does not count as a result. The width is worked out at the pressure as it
    // stands after the lookup, and also when no volume was found.
    auto branch = [&](double& pressure, int mode, bool& valid, double& value, double& width) {
        valid = false;
        double q = 0;
        if (d->GetQuantityAtPressure(pressure, q, kCodeSummary, range, mode, true) && q > 0) {
            valid = true;
            // The amount is a gas volume, and the factor turns it into the volume the same matter
            // takes up as a liquid in the pores. With a factor of 0.0015 an amount of 200 would
            // give 0.3.
            value = d->m_densityConversionFactor * q;
        }
        if (!widths) return;
        // Near saturation the Kelvin equation gives no finite width.
        width = pressure <= kLimitingWidthPressureMax
                    ? widths->GetPoreWidthAtPressure(pressure, d->m_adsorptiveName)
                    : 0;
    };
    branch(adsPressureUsed, GAD::kAdsorption, adsTotalPoreVolumeValid, adsTotalPoreVolumeValue,
           adsLimitingPoreWidth);
    branch(desPressureUsed, GAD::kDesorption, desTotalPoreVolumeValid, desTotalPoreVolumeValue,
           desLimitingPoreWidth);
    return adsTotalPoreVolumeValid || desTotalPoreVolumeValid;
}

// Picks the surface area in the order BET, Langmuir, single point, moving on while the area is
// still 0, and keeps the name of the choice for the row label. A null report type is passed over,
// which is how callers shut out a BET area that its page refuses. False means that there is no
// area to divide by, and then no width is changed.
bool CSummaryReportType::CalcAveragePoreWidths(const GADList& dataSets, const CBETReportType* bet,
                                               const CBJHAdReportType* bjhAds,
                                               const CLangmuirReportType* langmuir) {
    double s = 0;
    if (bet && bet->IsCalculated()) {
        s = bet->GetSurfaceArea();
        averageWidthBasis = Text(kTxtBasisBet);
    }
    // The Langmuir area in m2/g like the others: the width's formula takes no other unit.
    if (s == 0 && langmuir && langmuir->IsCalculated()) {
        s = langmuir->GetSurfaceArea();
        averageWidthBasis = Text(kTxtBasisLangmuir);
    }
    // Relies on an earlier CalcSinglePointSurfaceArea, which is not run from here. GenerateReport
    // runs it while it writes the areas, ahead of the widths.
    if (s == 0 && spSurfaceAreaValid) {
        s = spSurfaceAreaValue;
        averageWidthBasis = Text(kTxtBasisSinglePoint);
    }
    if (s == 0) return false;
    // The volumes are calculated again if either branch lacks one. With a null bjhAds this leaves
    // the limiting widths as an earlier call computed them.
    if (!adsTotalPoreVolumeValid || !desTotalPoreVolumeValid)
        CalcTotalPoreVolumes(dataSets, bjhAds);
    // 4V/A in angstroms, V in cm3/g and A in m2/g.
    if (adsTotalPoreVolumeValid) {
        adsAverageWidthValid = true;
        // 1e-6 turns cm3 into m3 and 1e10 turns metres into angstroms, together a factor of 10000.
        // A volume of 0.5 and an area of 200 give 0.5 * 4 / 200 = 0.01, and so 100 angstroms.
        adsAverageWidthValue = adsTotalPoreVolumeValue * 4 / s * 1e-6 * 1e10;
    }
    if (desTotalPoreVolumeValid) {
        desAverageWidthValid = true;
        desAverageWidthValue = desTotalPoreVolumeValue * 4 / s * 1e-6 * 1e10;
    }
    return true;
}

// The diameter of equal solid spheres with this area per gram is 6 / (density * area). With g/cm3
// and m2/g the quotient is in micrometres, and 10000 turns it into angstroms: a density of 4 and
// an area of 50 give 6 / 200 = 0.03, so 300. A product of 0 gives 0, which the summary takes as no
// size.
DNanoparticleSize CSummaryReportType::CalcNanoparticleSize(double density, double surfaceArea) {
    const double product = density * surfaceArea;
    return DNanoparticleSize(product == 0 ? 0 : 6 / product * 10000);
}

// This getter and the five after it wrap stored numbers in their display types and calculate
// nothing. They give what the last CalcTotalPoreVolumes or CalcAveragePoreWidths left, so one of
// these has to run first.
DPoreVolume CSummaryReportType::GetAdsTotalPoreVolume() const {
    return DPoreVolume(adsTotalPoreVolumeValue);
}

DPoreVolume CSummaryReportType::GetDesTotalPoreVolume() const {
    return DPoreVolume(desTotalPoreVolumeValue);
}

DPoreSize CSummaryReportType::GetAdsLimitingPoreWidth() const {
    return DPoreSize(adsLimitingPoreWidth);
}

DPoreSize CSummaryReportType::GetDesLimitingPoreWidth() const {
    return DPoreSize(desLimitingPoreWidth);
}

DPoreSize CSummaryReportType::GetAdsAveragePoreWidth() const {
    return DPoreSize(adsAverageWidthValue);
}

DPoreSize CSummaryReportType::GetDesAveragePoreWidth() const {
    return DPoreSize(desAverageWidthValue);
}

// Adds a fixed set of rows and puts a text in place of a missing value, so the table keeps its
// shape. The total volumes are calculated at the start, because the used pressures and the getters
// handed to block are read afterwards.
void CSummaryReportType::AddSinglePointLines(COptionTableBuilder& table, const GADList& dataSets) {
    const GAD* first = dataSets.GetAt(0);
    CalcTotalPoreVolumes(dataSets, BjhAdsorptionType(dataSets));
    CWideFormat widthLabel = LoadFormat(kTxtSinglePointLinesWidth);
    widthLabel % PoreDimensionWord().ToWide();
    const CStr widthText(widthLabel);
    auto block = [&](unsigned heading, bool available, double pressure, const DPoreVolume& volume,
                     const DPoreSize& width) {
        table.AddRow(Text(heading), CStr(u" "));
        table.AddRow(Text(kTxtSinglePointLinesVolume),
                     available ? WithUnit(volume) : Text(kTxtNotAvailable));
        table.AddRow(Text(kTxtSinglePointLinesPressure),
                     available ? DPressureRel(pressure).FormatEdit() : Text(kTxtNoPressure));
        // A width of 0 stands for none: CalcTotalPoreVolumes sets it above a relative pressure of
        // 0.9998. The volume can therefore be shown while its width is not available.
        table.AddRow(widthText,
                     available && width.GetValue() > 0 ? WithUnit(width) : Text(kTxtNotAvailable));
        table.AddBlankRow();
    };
    // A volume is shown if its item is on, its used pressure is above 0 and the lookup found an
    // amount. A used pressure still at -1 therefore counts as not available.
    block(kTxtSinglePointLinesAds,
          adsTotalPoreVolume != 0 && adsPressureUsed > 0 && adsTotalPoreVolumeValid,
          adsPressureUsed, GetAdsTotalPoreVolume(), GetAdsLimitingPoreWidth());
    block(kTxtSinglePointLinesDes,
          desTotalPoreVolume != 0 && desPressureUsed > 0 && desTotalPoreVolumeValid,
          desPressureUsed, GetDesTotalPoreVolume(), GetDesLimitingPoreWidth());
    // The calculation runs as part of the condition and fills the area and the pressure that the
    // two rows show. It is skipped when the item is off or there is no data set.
    if (spSurfaceArea != 0 && first && CalcSinglePointSurfaceArea(*first)) {
        table.AddRow(Text(kTxtSinglePointLinesArea), WithUnit(DSurfaceArea(spSurfaceAreaValue)));
        table.AddRow(Text(kTxtSinglePointLinesPressure),
                     DPressureRel(spSurfaceAreaPressureUsed).FormatEdit());
    } else {
        table.AddRow(Text(kTxtSinglePointLinesArea), Text(kTxtNotAvailable));
        table.AddRow(Text(kTxtSinglePointLinesPressure), Text(kTxtNoPressure));
    }
}

// ---- old settings

namespace {

// Which summary items a sample of the oldest layout showed. The old layouts know none of the
// later report types: an imported sample never has them in its summary.
class COldSummaryReportConverter : public COldReportConverter {
public:
    explicit COldSummaryReportConverter(CSummaryReportType* report)
        : COldReportConverter(report), m_summary(report) {
        // The items are cleared in the report as soon as the converter is made. This therefore
        // holds for layouts 2 and 3 as well, whose conversions do nothing further.
        for (uint16_t* f :
             {&report->freundlich, &report->temkin, &report->alphaS, &report->dftPoreSize,
              &report->dftSurfaceEnergy, &report->nanoparticleSize, &report->hkPoreVolume,
              &report->hkPoreWidth, &report->drSurfaceArea, &report->drPoreVolume,
              &report->daSurfaceArea, &report->daPoreVolume, &report->mpSurfaceArea,
              &report->mpPoreVolume, &report->mpHydraulicRadius})
            *f = 0;
    }
    void ConvertLayout1(CStr&, const CLegacyRecord& r) override {
        CSummaryReportType& s = *m_summary;
        auto flag = [](bool on) { return static_cast<uint16_t>(on ? 1 : 0); };
        s.spSurfaceArea = flag(r.U8(8298) != 0);
        s.betSurfaceArea = flag(r.U8(8296) != 0);
        s.langmuirSurfaceArea = flag(r.U8(8297) != 0);
        // One byte of the old record stands for the whole t-plot, so its two areas and its volume
        // go on and off together.
        s.tplotMicroporeArea = s.tplotExternalArea = s.tplotMicroporeVolume = flag(r.U8(8299) != 0);
        const bool bjh = r.U8(8349) != 0;
        // The value 1 in this byte marks the adsorption branch, 2 the desorption branch and 3
        // both. The branches count only if the BJH byte is set as well.
        const uint8_t branches = r.U8(8372);
        s.bjhAdsSurfaceArea = s.bjhAdsPoreVolume = s.bjhAdsPoreWidth =
            flag(bjh && (branches & 1) != 0);
        s.bjhDesSurfaceArea = s.bjhDesPoreVolume = s.bjhDesPoreWidth =
            flag(bjh && (branches & 2) != 0);
        // Both items come from one choice: 1 shows the adsorption volume, 2 the desorption volume
        // and another value neither, so they are not both on after this conversion.
        s.adsTotalPoreVolume = flag(r.U8(8334) == 1);
        s.desTotalPoreVolume = flag(r.U8(8334) == 2);
    }
    void ConvertLayout2(CStr&, const CLegacyRecord&, const CStr&) override {}
    void ConvertLayout3(CStr&, const CLegacyRecord&, const CStr&) override {}

private:
    // Points at the report that made the converter and does not own it, so the report has to
    // outlive the converter.
    CSummaryReportType* m_summary;
};

}  // namespace

std::unique_ptr<COldReportConverter> CSummaryReportType::CreateOldConverter() {
    return std::make_unique<COldSummaryReportConverter>(this);
}

// ---- generation

bool CSummaryReportType::RunReportCalculation(CReportType* type, GADList& dataSets) {
    // A missing report type counts as a failed calculation, so callers can pass the result of a
    // lookup or a cast without checking it.
    if (!type) return false;
    // The source reports calculate for the summary without adding to their messages.
    type->collectErrors = 0;
    const bool ok = type->DoPlotReport(dataSets, type->GetDataSetCount(dataSets));
    // Set to 1 and not to its earlier value, so a report type collects its errors again whatever
    // it did before.
    type->collectErrors = 1;
    return ok;
}

CReportType* CSummaryReportType::CalculatedType(uint16_t code, GADList& dataSets) {
    const GAD* first = dataSets.GetAt(0);
    const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
    CReportType* type = options ? options->FindReportType(code) : nullptr;
    // The pointer belongs to the report options. The report type is calculated anew on each call,
    // so results seen through an earlier pointer to it are replaced. A failed run gives null
    // although the report type exists.
    return RunReportCalculation(type, dataSets) ? type : nullptr;
}

// Gives the value that a test compares, and 0 where there is no result; callers ask
// PassFailRefusal first to tell a refused result from a real 0. The report types count here
// whether or not the user selected them for the sample, unlike in the tables of GenerateReport.
double CSummaryReportType::PassFailValue(const CSummaryPassFail& test, GADList& dataSets,
                                         CBETReportType* bet) {
    const GAD* first = dataSets.GetAt(0);
    switch (test.resultType) {
        case CSummaryPassFail::kSinglePointArea:
            return bet && first && CalcSinglePointSurfaceArea(*first) ? spSurfaceAreaValue : 0;
        case CSummaryPassFail::kBetArea:
            return bet ? bet->GetSurfaceArea() : 0;
        case CSummaryPassFail::kAdsTotalPoreVolume:
        case CSummaryPassFail::kDesTotalPoreVolume:
            if (!bet) return 0;
            CalcTotalPoreVolumes(dataSets, BjhAdsorptionType(dataSets));
            return test.resultType == CSummaryPassFail::kAdsTotalPoreVolume
                       ? adsTotalPoreVolumeValue
                       : desTotalPoreVolumeValue;
        case CSummaryPassFail::kAveragePoreWidth: {
            // A BET area its page refuses is no basis for the width.
            const bool betShown =
                bet && bet->IsCalculated() &&
                bet->AreaRefusal(first ? first->m_crossSectionNm2
                                       : bet->GetResult(0).m_crossSectionNm2) == 0;
            CalcAveragePoreWidths(
                dataSets, betShown ? bet : nullptr, nullptr,
                dynamic_cast<CLangmuirReportType*>(CalculatedType(104, dataSets)));
            // The adsorption width goes first; the desorption width stands in for it when
            // adsorption has none.
            return adsAverageWidthValid ? adsAverageWidthValue : desAverageWidthValue;
        }
        default:
            break;
    }
    // The micropore results count only when their report type calculates for this sample.
    auto calculated = [&dataSets](uint16_t code) { return CalculatedType(code, dataSets); };
    const uint16_t r = test.resultType;
    if (r == CSummaryPassFail::kLangmuirArea) {
        auto* langmuir = dynamic_cast<CLangmuirReportType*>(calculated(104));
        return langmuir ? langmuir->GetSurfaceArea() : 0;
    }
    if (r == 3 || r == 4 || r == 9) {
        auto* tplot = dynamic_cast<CTPlotReportType*>(calculated(CTPlotReportType::kCode));
        if (!tplot) return 0;
        return r == 3   ? tplot->GetMicroporeArea()
               : r == 4 ? tplot->GetExternalSurfaceArea()
                        : tplot->GetMicroporeVolume();
    }
    if (r == CSummaryPassFail::kNanoparticleSize) {
        // RunReportCalculation also returns false for a null bet, and that is what allows bet to
        // be used on the next line.
        if (!RunReportCalculation(bet, dataSets) || !first) return 0;
        return CalcNanoparticleSize(SampleDensity(*first), bet->GetSurfaceArea());
    }
    // The pore-size distributions: area, volume and average width of BJH adsorption and
    // desorption (5, 10, 13 and 6, 11, 14) and of Dollimore-Heal (25, 27, 29 and 26, 28, 30).
    struct SPoreResult {
        uint16_t area, volume, width, code;
    };
    // The number picks both the row and the column. 11 is found in the second row as its volume,
    // so report type 107 is calculated and its cumulative pore volume returned. No number appears
    // twice, so at most one report type is run.
    for (const SPoreResult p : {SPoreResult{5, 10, 13, 106}, SPoreResult{6, 11, 14, 107},
                                SPoreResult{25, 27, 29, 120}, SPoreResult{26, 28, 30, 121}}) {
        if (r != p.area && r != p.volume && r != p.width) continue;
        auto* type = dynamic_cast<CBJHBaseReportType*>(calculated(p.code));
        if (!type) return 0;
        return r == p.area     ? type->GetCumulativeSurfaceArea()
               : r == p.volume ? type->GetCumulativePoreVolume()
                               : type->GetAveragePoreDiameter();
    }
    if (r >= 16 && r <= 19) {
        auto* dub = dynamic_cast<CDubininReportType*>(calculated(CDubininReportType::kCode));
        // One report type covers both methods: 16 and 17 belong to Astakhov, 18 and 19 to
        // Radushkevich. A successful run does not yet mean that the wanted method took part, so
        // its flag is checked too.
        const unsigned method = r <= 17 ? DUB_ASTAKHOV : DUB_RADUSHKEVICH;
        if (!dub || dub->Flags[method] == 0) return 0;
        switch (r) {
            case 16:
                return dub->GetAstakhovSurfaceArea();
            case 17:
                return dub->GetAstakhovPoreVolume();
            case 18:
                return dub->GetRadushkevichSurfaceArea();
            default:
                return dub->GetRadushkevichPoreVolume();
        }
    }
    if (r >= 20 && r <= 22) {
        auto* mp = dynamic_cast<CMPMethodReportType*>(calculated(CMPMethodReportType::kCode));
        if (!mp) return 0;
        return r == 20   ? mp->GetSurfaceArea()
               : r == 21 ? mp->GetPoreVolume()
                         : mp->GetMeanHydraulicRadius().GetValue();
    }
    if (r == 23 || r == 24) {
        auto* hk = dynamic_cast<CHKReportType*>(calculated(CHKReportType::kCode));
        if (!hk) return 0;
        return r == 23 ? hk->GetPoreVolume() : hk->GetPoreWidth();
    }
    // A number without a branch above gives 0, which the test then compares with its limits like a
    // result.
    return 0;
}

// Says whether a test may have a verdict: 0 if it may, otherwise the number of the text that tells
// why not. A report type that is missing altogether also gives 0, and PassFailValue then gives a
// value of 0. The caller has to pass a betRefusal other than 0 whenever the BET results do not
// count, also after a failed calculation.
unsigned CSummaryReportType::PassFailRefusal(const CSummaryPassFail& test, GADList& dataSets,
                                             const CBETReportType* bet, unsigned betRefusal) {
    const uint16_t r = test.resultType;
    // The BET area and the particle size made from it.
    if (r == CSummaryPassFail::kBetArea || r == CSummaryPassFail::kNanoparticleSize)
        return bet ? betRefusal : 0;
    if (r == CSummaryPassFail::kLangmuirArea) {
        const GAD* first = dataSets.GetAt(0);
        const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
        const auto* langmuir = dynamic_cast<const CLangmuirReportType*>(
            options ? options->FindReportType(104) : nullptr);
        // The report type is looked up before it is calculated, because CalculatedType alone does
        // not tell a missing one from one that failed. The fit flags read next then belong to the
        // run made here.
        if (!langmuir || CalculatedType(104, dataSets)) return 0;
        if (langmuir->result.m_fitFailed) return kTxtLangmuirFitFailed;
        return langmuir->result.HasFitPoints() ? kTxtLangmuirNoLine : kTxtLangmuirTooFewPoints;
    }
    if (r >= 20 && r <= 22) {
        const auto* mp = dynamic_cast<const CMPMethodReportType*>(
            CalculatedType(CMPMethodReportType::kCode, dataSets));
        return mp ? mp->Refusal() : 0;
    }
    if (r == 3 || r == 4 || r == 9) {
        const auto* tplot = dynamic_cast<const CTPlotReportType*>(
            CalculatedType(CTPlotReportType::kCode, dataSets));
        if (!tplot) return 0;
        return r == 3   ? tplot->MicroporeAreaRefusal()
               : r == 4 ? tplot->ExternalAreaRefusal()
                        : tplot->MicroporeVolumeRefusal();
    }
    if (r == CSummaryPassFail::kAveragePoreWidth && bet && betRefusal) {
        // A selected BET report whose page refuses its area gives no width: the width does not
        // move to another area without a word. Without the BET report the width stands on the
        // Langmuir or single-point area where there is one.
        const GAD* first = dataSets.GetAt(0);
        const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
        if (options && options->IsSelected(kCodeBet)) return betRefusal;
        // Called for its answer whether some other area exists. The widths it stores on the way
        // are worked out again by PassFailValue.
        if (!CalcAveragePoreWidths(
                dataSets, nullptr, nullptr,
                dynamic_cast<CLangmuirReportType*>(CalculatedType(104, dataSets))))
            return betRefusal;
    }
    return 0;
}

// Each section places its table below last and moves last on to the new item, so the order of the
// blocks is the order on the page. The final last is returned so that the caller can continue
// below it. A section without rows adds nothing.
CReportDataItemBase* CSummaryReportType::GenerateReport(int, CReportModel& model,
                                                        CReportTypeData& section, GADList& dataSets,
                                                        CReportDataItemBase* after) {
    GAD* first = dataSets.GetAt(0);
    const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
    auto* bet =
        options ? dynamic_cast<CBETReportType*>(options->FindReportType(kCodeBet)) : nullptr;
    // The BET results count only where the BET page shows them: a fit it refuses (too few
    // points, a negative BET constant) gives no area here either, and no width or size from it.
    const bool betRun = RunReportCalculation(bet, dataSets);
    const unsigned betRefusal = bet ? bet->AreaRefusal(first ? first->m_crossSectionNm2
                                                             : bet->GetResult(0).m_crossSectionNm2)
                                    : 0;
    const bool betCalculated = betRun && betRefusal == 0;
    // A report type the user did not select for the sample adds nothing to its summary.
    auto run = [&dataSets, options](uint16_t code) {
        // The selection is checked before the calculation, so a report type that is not selected
        // is not run from here. Callers get null for it, the same as for a failed calculation.
        return options && options->IsSelected(code) ? CalculatedType(code, dataSets) : nullptr;
    };
    auto* langmuir = dynamic_cast<CLangmuirReportType*>(run(104));
    auto* tplot = dynamic_cast<CTPlotReportType*>(run(CTPlotReportType::kCode));
    // The four pore-size distributions, in the order their rows appear.
    struct SPoreSource {
        // The flags and text numbers are plain members so that a pointer to member can choose
        // between area and volume; one loop then writes both kinds of rows.
        CBJHBaseReportType* type;
        uint16_t area, volume, width;
        unsigned areaHeading, volumeHeading, widthLabel;
    };
    // The four report types are run here whether or not their items are on, and the area, volume
    // and width sections share the results. A null type is one that was not selected or did not
    // calculate.
    const std::array<SPoreSource, 4> poreSources = {{
        {dynamic_cast<CBJHBaseReportType*>(run(106)), bjhAdsSurfaceArea, bjhAdsPoreVolume,
         bjhAdsPoreWidth, kTxtSummaryBjhAdsArea, kTxtSummaryBjhAdsVolume, kTxtSummaryBjhAdsWidth},
        {dynamic_cast<CBJHBaseReportType*>(run(107)), bjhDesSurfaceArea, bjhDesPoreVolume,
         bjhDesPoreWidth, kTxtSummaryBjhDesArea, kTxtSummaryBjhDesVolume, kTxtSummaryBjhDesWidth},
        {dynamic_cast<CBJHBaseReportType*>(run(120)), dhAdsSurfaceArea, dhAdsPoreVolume,
         dhAdsPoreWidth, kTxtSummaryDhAdsArea, kTxtSummaryDhAdsVolume, kTxtSummaryDhAdsWidth},
        {dynamic_cast<CBJHBaseReportType*>(run(121)), dhDesSurfaceArea, dhDesPoreVolume,
         dhDesPoreWidth, kTxtSummaryDhDesArea, kTxtSummaryDhDesVolume, kTxtSummaryDhDesWidth},
    }};
    const CStr dimensionWord = PoreDimensionWord();
    // Each distribution whose item is set: its heading, then its value over its pore range.
    using SRows = std::vector<std::pair<CStr, CStr>>;
    auto addRangeRows = [&poreSources, &dimensionWord](SRows& rows, uint16_t SPoreSource::*shown,
                                                       unsigned SPoreSource::*heading, auto value) {
        for (const SPoreSource& p : poreSources) {
            if (!(p.*shown) || !p.type) continue;
            rows.emplace_back(Text(p.*heading), CStr());
            rows.emplace_back(PoreRangeLabel(*p.type, dimensionWord), value(*p.type));
        }
    };
    // Unlike the pore-size reports, Freundlich, Temkin and alpha-S are run only if their item is
    // on.
    auto* freundlichType =
        freundlich ? dynamic_cast<CFreundlichReportType*>(run(CFreundlichReportType::kCode))
                   : nullptr;
    auto* temkinType =
        temkin ? dynamic_cast<CTemkinReportType*>(run(CTemkinReportType::kCode)) : nullptr;
    auto* alphaSType =
        alphaS ? dynamic_cast<CAlphaSReportType*>(run(CAlphaSReportType::kCode)) : nullptr;
    CReportDataItemBase* last = after;
    COptionTableBuilder heading = COptionTableBuilder::ConstructAfter(
        &section, last, Text(kTxtSummaryTitle), kLeft, kRight, model);
    heading.FitHeight();
    // Kept so that the end of the method can tell whether anything was placed below the heading.
    CReportDataItemBase* headingItem = last;
    const CStr relativeUnit = DPressureRel::Formatter().GetUnitsText();

    // Surface areas.
    {
        std::vector<std::pair<CStr, CStr>> rows;
        // This has to happen before the widths are written: the calculation leaves the
        // single-point area behind, and the widths fall back on it when neither BET nor Langmuir
        // gives an area.
        if (spSurfaceArea && first && CalcSinglePointSurfaceArea(*first)) {
            CWideFormat f = LoadFormat(kTxtSinglePointArea);
            f % relativeUnit.ToWide() %
                DPressureRel(spSurfaceAreaPressureUsed).FormatEdit().ToWide();
            rows.emplace_back(CStr(f), WithUnit(DSurfaceArea(spSurfaceAreaValue)));
        }
        // A BET result that counts gives a number. A selected BET report without one still has its
        // row, with the reason in place of the area. The reason can be 0 there, if the calculation
        // failed but the page names no refusal, and the text about too few fit points is used.
        if (betSurfaceArea && betCalculated)
            rows.emplace_back(Text(kTxtSummaryBetArea),
                              WithUnit(DSurfaceArea(bet->GetSurfaceArea())));
        else if (betSurfaceArea && bet && options && options->IsSelected(kCodeBet))
            rows.emplace_back(Text(kTxtSummaryBetArea),
                              Text(betRefusal ? betRefusal : EBETText::kTxtTooFewFitPoints));
        // The pointer is null if the Langmuir report is not selected or did not calculate. Its row
        // is then left out, where the BET row would give a reason.
        if (langmuirSurfaceArea && langmuir)
            rows.emplace_back(Text(kTxtSummaryLangmuirArea),
                              WithUnit(DSurfaceArea(langmuir->GetSurfaceArea())));
        // As on the t-plot page: no micropore area without a total surface area to take it from.
        if (tplotMicroporeArea && tplot)
            rows.emplace_back(Text(kTxtSummaryTPlotMicroporeArea),
                              tplot->MicroporeAreaRefusal()
                                  ? Text(tplot->MicroporeAreaRefusal())
                                  : WithUnit(DSurfaceArea(tplot->GetMicroporeArea())));
        if (tplotExternalArea && tplot)
            rows.emplace_back(Text(kTxtSummaryTPlotExternalArea),
                              tplot->ExternalAreaRefusal()
                                  ? Text(tplot->ExternalAreaRefusal())
                                  : WithUnit(DSurfaceArea(tplot->GetExternalSurfaceArea())));
        addRangeRows(rows, &SPoreSource::area, &SPoreSource::areaHeading,
                     [](const CBJHBaseReportType& t) {
                         return WithUnit(DSurfaceArea(t.GetCumulativeSurfaceArea()));
                     });
        AddSummaryRows(section, last, Text(kTxtSummaryAreas), model, rows);
    }
    // Total pore volumes, with the widest pores filled at their pressures.
    CalcTotalPoreVolumes(dataSets, BjhAdsorptionType(dataSets));
    {
        std::vector<std::pair<CStr, CStr>> rows;
        // The label names the widest pore filled at the pressure used, so a width of 0 appears
        // there as not available while the volume is still given. The operands go in as width,
        // dimension word, pressure unit and pressure.
        auto total = [&](bool shown, unsigned headingId, double pressure, double volume,
                         double width) {
            if (!shown) return;
            rows.emplace_back(Text(headingId), CStr());
            CWideFormat f = LoadFormat(kTxtTotalVolumeRow);
            f % (width > 0 ? WithUnit(DPoreSize(width)) : Text(kTxtNotAvailable)).ToWide() %
                dimensionWord.ToWide() % relativeUnit.ToWide() %
                DPressureRel(pressure).FormatEdit().ToWide();
            rows.emplace_back(CStr(f), WithUnit(DPoreVolume(volume)));
        };
        total(adsTotalPoreVolume && adsTotalPoreVolumeValue > 0, kTxtAdsVolumeHeading,
              adsPressureUsed, adsTotalPoreVolumeValue, adsLimitingPoreWidth);
        total(desTotalPoreVolume && desTotalPoreVolumeValue > 0, kTxtDesVolumeHeading,
              desPressureUsed, desTotalPoreVolumeValue, desLimitingPoreWidth);
        if (tplotMicroporeVolume && tplot)
            rows.emplace_back(Text(kTxtSummaryTPlotVolume),
                              tplot->MicroporeVolumeRefusal()
                                  ? Text(tplot->MicroporeVolumeRefusal())
                                  : WithUnit(DPoreVolume(tplot->GetMicroporeVolume())));
        addRangeRows(rows, &SPoreSource::volume, &SPoreSource::volumeHeading,
                     [](const CBJHBaseReportType& t) {
                         return WithUnit(DPoreVolume(t.GetCumulativePoreVolume()));
                     });
        AddSummaryRows(section, last, Text(kTxtSummaryVolumes), model, rows);
    }
    // Average pore widths.
    {
        std::vector<std::pair<CStr, CStr>> rows;
        // 4V/A is the diameter of a cylinder; a radius is half of it.
        const bool radius =
            CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance()) == kPoreRadiusUnit;
        const CStr dimensionText = Text(radius ? kTxtSummaryRadiusBasis : kTxtSummaryDiameterBasis);
        // A BET area the BET page refuses is no basis for 4V/A, and taking the Langmuir or
        // single-point area instead would change the width's meaning without a word: the rows
        // give the BET page's verdict.
        const bool betRefused = bet && !betCalculated && options && options->IsSelected(kCodeBet);
        if (averagePoreWidth && betRefused) {
            if (!adsTotalPoreVolumeValid && !desTotalPoreVolumeValid)
                CalcTotalPoreVolumes(dataSets, BjhAdsorptionType(dataSets));
            const CStr verdict = Text(betRefusal ? betRefusal : EBETText::kTxtTooFewFitPoints);
            // Builds the same label as a real width would have, with BET named as its basis, so
            // the verdict stands where the reader looks for the number.
            auto refused = [&](bool shown, unsigned id) {
                if (!shown) return;
                CWideFormat f = LoadFormat(id);
                f % dimensionWord.ToWide() % dimensionText.ToWide() % Text(kTxtBasisBet).ToWide();
                rows.emplace_back(CStr(f), verdict);
            };
            refused(adsTotalPoreVolumeValid && adsTotalPoreVolumeValue > 0, kTxtAdsAverageWidth);
            refused(desTotalPoreVolumeValid && desTotalPoreVolumeValue > 0, kTxtDesAverageWidth);
        } else if (averagePoreWidth &&
                   CalcAveragePoreWidths(dataSets, betCalculated ? bet : nullptr, nullptr,
                                         langmuir)) {
            // The value follows the pore dimension, and so does its label.
            auto add = [&](bool shown, unsigned id, double width) {
                if (!shown) return;
                CWideFormat f = LoadFormat(id);
                f % dimensionWord.ToWide() % dimensionText.ToWide() % averageWidthBasis.ToWide();
                rows.emplace_back(CStr(f), WithUnit(CPoreWidth(width)));
            };
            add(adsAverageWidthValid && adsTotalPoreVolumeValue > 0, kTxtAdsAverageWidth,
                adsAverageWidthValue);
            add(desAverageWidthValid && desTotalPoreVolumeValue > 0, kTxtDesAverageWidth,
                desAverageWidthValue);
        }
        // These widths come from the distributions themselves and need no BET area, so they appear
        // even when the rows above carry a refusal.
        for (const SPoreSource& p : poreSources) {
            if (!p.width || !p.type) continue;
            CWideFormat f = LoadFormat(p.widthLabel);
            f % dimensionWord.ToWide() % dimensionText.ToWide();
            rows.emplace_back(CStr(f), WithUnit(CPoreWidth(p.type->GetAveragePoreDiameter())));
        }
        AddSummaryRows(section, last, Text(kTxtSummaryWidths), model, rows);
    }
    // The tables of single report types.
    if (freundlichType && freundlichType->HasResult()) {
        COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
            &section, last, Text(kTxtSummaryFreundlich), kLeft, kRight, model);
        freundlichType->AddConstantRow(t);
        t.AddValueErrorRowRes(kTxtFreundlichExponent, 4, freundlichType->exponent,
                              freundlichType->exponentError);
        t.AddBlankRow();
        t.FitHeight();
    }
    if (temkinType && temkinType->HasResult()) {
        COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
            &section, last, Text(kTxtSummaryTemkin), kLeft, kRight, model);
        temkinType->AddResultRows(t);
        t.AddBlankRow();
        t.FitHeight();
    }
    if (alphaSType && alphaSType->HasUsableLine()) {
        COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
            &section, last, Text(kTxtSummaryAlphaS), kLeft, kRight, model);
        // Without a reference surface area the alpha-S area has no row. With one, a calculation
        // that fails or gives 0 or less is answered by a text.
        if (alphaSType->GetReferenceSurfaceArea() > 0) {
            double area = 0;
            if (alphaSType->CalcSurfaceArea(area) && area > 0)
                t.AddRow(Text(kTxtAlphaSArea), WithUnit(DSurfaceArea(area)));
            else
                t.AddRowResRes(kTxtAlphaSArea, kTxtAlphaSNoArea);
        }
        // As on the alpha-S page: a negative intercept gives no micropore volume.
        if (alphaSType->HasMicroporeVolume())
            t.AddRow(Text(kTxtAlphaSMicroporeVolume),
                     WithUnit(DPoreVolume(alphaSType->GetLinearFit().m_intercept *
                                          (first ? first->m_densityConversionFactor : 0))));
        else
            t.AddRowResRes(kTxtAlphaSMicroporeVolume, kTxtAlphaSNegativeIntercept);
        t.AddBlankRow();
        t.FitHeight();
    }
    // The DFT reports write their own summary tables when they calculated and have something to
    // show.
    for (const auto& [shown, code] :
         {std::pair{dftPoreSize, CDFTPoreSizeReportType::kCode},
          std::pair{dftSurfaceEnergy, CDFTSurfaceEnergyReportType::kCode},
          std::pair{dftDualModel, CDFTDualModelReportType::kCode}}) {
        // Tested before the report type is run, so a DFT report whose item is off is not
        // calculated for the summary.
        if (!shown) continue;
        const auto* dft = dynamic_cast<const CDFTReportType*>(run(code));
        // The DFT report places the table itself, so the new end of the chain has to be taken from
        // the return value. Otherwise the next table would be set below the wrong item.
        if (dft && dft->showSubReports) last = dft->AddSummaryTable(section, model, last);
    }
    // Nanoparticle size from the BET area and the sample's density; a sample without a density
    // has no size to show.
    if (nanoparticleSize && betCalculated && first && first->GetSample()) {
        const DNanoparticleSize size =
            CalcNanoparticleSize(SampleDensity(*first), bet->GetSurfaceArea());
        if (size > 0) {
            COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
                &section, last, Text(kTxtNanoTitle), kLeft, kRight, model);
            t.AddRow(Text(kTxtNanoRow), WithUnit(size));
            t.AddBlankRow();
            t.FitHeight();
        }
    }
    // Horvath-Kawazoe, Dubinin and MP: each table only when its report type calculated.
    if (hkPoreVolume || hkPoreWidth) {
        // The test around this keeps the calculation from running when neither of the two items is
        // on.
        if (auto* hk = dynamic_cast<CHKReportType*>(run(CHKReportType::kCode))) {
            COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
                &section, last, Text(kTxtSummaryHk), kLeft, kRight, model);
            if (hkPoreVolume) {
                CWideFormat f = LoadFormat(kTxtSummaryHkVolume);
                f % relativeUnit.ToWide() %
                    DPressureRel(hk->GetMaxVolumePressure()).FormatEdit().ToWide();
                t.AddRow(CStr(f), WithUnit(DPoreVolume(hk->GetPoreVolume())));
            }
            if (hkPoreWidth)
                // A slit width, as the Horvath-Kawazoe page shows it: the pore dimension of the
                // cylinder models (width, diameter, radius) does not apply to it.
                t.AddRow(Text(kTxtSummaryHkWidth), WithUnit(DPoreWidth3(hk->GetPoreWidth())));
            t.AddBlankRow();
            t.FitHeight();
        }
    }
    if (drSurfaceArea || drPoreVolume || daSurfaceArea || daPoreVolume) {
        if (auto* dub = dynamic_cast<CDubininReportType*>(run(CDubininReportType::kCode))) {
            // The first option word selects the Astakhov method, the second Radushkevich.
            auto table = [&](unsigned title, bool areaShown, double area, bool volumeShown,
                             unsigned volumeText, const CStr& volume) {
                // With both items off, the title would stand over an empty table. The volume comes
                // in as finished text together with the number of its label, because the two
                // methods label it differently.
                if (!areaShown && !volumeShown) return;
                COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
                    &section, last, Text(title), kLeft, kRight, model);
                if (areaShown) t.AddRow(Text(kTxtSummaryDubininArea), WithUnit(DSurfaceArea(area)));
                if (volumeShown) t.AddRow(Text(volumeText), volume);
                t.AddBlankRow();
                t.FitHeight();
            };
            if (dub->Flags[DUB_RADUSHKEVICH] != 0)
                table(kTxtSummaryRadushkevich, drSurfaceArea != 0,
                      dub->GetRadushkevichSurfaceArea(), drPoreVolume != 0,
                      kTxtSummaryRadushkevichVolume,
                      WithUnit(DPoreVolume(dub->GetRadushkevichPoreVolume())));
            if (dub->Flags[DUB_ASTAKHOV] != 0)
                table(kTxtSummaryAstakhov, daSurfaceArea != 0, dub->GetAstakhovSurfaceArea(),
                      daPoreVolume != 0, kTxtSummaryAstakhovVolume,
                      WithUnit(DPoreVolume(dub->GetAstakhovPoreVolume())));
        }
    }
    if (mpSurfaceArea || mpPoreVolume || mpHydraulicRadius) {
        if (auto* mp = dynamic_cast<CMPMethodReportType*>(run(CMPMethodReportType::kCode))) {
            COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
                &section, last, Text(kTxtSummaryMp), kLeft, kRight, model);
            // Where the MP pages refuse their table, every row gives their reason.
            const unsigned refusal = mp->Refusal();
            // Empty if nothing is refused: the first row of an area or volume is then a bare
            // heading, and the row with the thickness range carries the value. On a refusal that
            // first row gives the reason and the second is left out.
            const CStr refused = refusal ? Text(refusal) : CStr();
            // The thickness range over which the pores were counted.
            CWideFormat f = LoadFormat(kTxtSummaryMpRange);
            f % WithUnit(mp->GetSmallestThickness()).ToWide() %
                WithUnit(mp->GetLargestThickness()).ToWide();
            const CStr range(f);
            if (mpSurfaceArea) {
                t.AddRow(Text(kTxtSummaryMpArea), refused);
                if (!refusal) t.AddRow(range, WithUnit(DSurfaceArea(mp->GetSurfaceArea())));
            }
            if (mpPoreVolume) {
                t.AddRow(Text(kTxtSummaryMpVolume), refused);
                if (!refusal) t.AddRow(range, WithUnit(DPoreVolume(mp->GetPoreVolume())));
            }
            if (mpHydraulicRadius)
                t.AddRow(Text(kTxtSummaryMpRadius),
                         refusal ? refused : WithUnit(mp->GetMeanHydraulicRadius()));
            t.AddBlankRow();
            t.FitHeight();
        }
    }
    // Pass/fail tests.
    bool anyTest = false;
    // The table is made only if a test is enabled. An empty one would move last on, and the check
    // for a summary without content would then miss it.
    for (const CSummaryPassFail& t : passFail) anyTest = anyTest || t.enabled;
    if (anyTest) {
        COptionTableBuilder table = COptionTableBuilder::ConstructAfter(
            &section, last, Text(kTxtPassFailTitle), kLeft, kRight, model);
        for (const CSummaryPassFail& t : passFail) {
            if (!t.enabled) continue;
            const CStr name = t.GetResultTypeName();
            // A value its own page refuses gets no verdict: the row says why instead.
            if (const unsigned refusal = PassFailRefusal(
                    t, dataSets, bet,
                    betCalculated ? 0u : (betRefusal ? betRefusal : kTxtTooFewFitPoints))) {
                // The BET reason handed over above is 0 only if the BET results count; a
                // calculation that failed without a named reason is passed on as too few fit
                // points.
                CWideFormat f = LoadFormat(kTxtPassFailRefused);
                f % Text(refusal).ToWide();
                table.AddRow(name, CStr(f));
                continue;
            }
            const TFormatter<double>& fmt = t.GetLimitFormatter();
            TFormattedNumeric<double> result(fmt);
            result.SetValue(PassFailValue(t, dataSets, bet));
            // Compared as the page shows them: rounded and in the user's unit (the rounding
            // already converts; a second conversion would scale the amounts twice).
            const double v = fmt.RoundedDisplayValue(result.GetValue());
            // The limits are rounded the same way as the value. With two decimals shown, a limit
            // of 50 and a value of 49.996 both become 50.00, and the test passes as the figures on
            // the page suggest.
            const double lo = fmt.RoundedDisplayValue(t.minimum);
            const double hi = fmt.RoundedDisplayValue(t.maximum);
            // A test with neither limit in use passes whatever its value is, and nothing is
            // compared.
            if (!t.useMinimum && !t.useMaximum) {
                table.AddRow(name, Text(kTxtPass));
                continue;
            }
            // The amount by which the value misses the limit, a difference of display values,
            // goes back to the stored unit once and is shown through the same formatter.
            auto fail = [&](unsigned id, double limit, double byShown, const CStr& message) {
                // The limit arrives in the stored unit and is converted by the formatter, while
                // byShown is already a display value. With a minimum shown as 50 and a value shown
                // as 47.5 the miss is 2.5 in the user's unit.
                TFormattedNumeric<double> by(fmt);
                by.SetClampedFromDisplay(byShown);
                CWideFormat f = LoadFormat(id);
                f % fmt.FormatDisplayText(limit).ToWide() % by.FormatDisplay().ToWide();
                table.AddRow(name, CStr(f));
                if (!message.IsEmpty())
                    table.AddRow(CStr(u" "), message);
                else
                    table.AddRow(name, CStr(u" "));
            };
            // Both comparisons are strict, so a value that equals a limit as shown passes.
            if (lo > v)
                fail(kTxtFailLow, t.minimum, lo - v, t.belowMinimumText);
            else if (v > hi)
                fail(kTxtFailHigh, t.maximum, v - hi, t.aboveMaximumText);
            else
                table.AddRow(name, Text(6167));
        }
        table.FitHeight();
    }
    // Nothing has moved last on, so the sections above came out empty. The text is placed a fixed
    // gap below the heading and becomes the item from which the caller continues.
    if (last == headingItem) {
        CReportTextData* none = section.AddText();
        none->SetText(Text(6161));
        none->SetRect({kLeft, 0, kRight, 25}, true);
        none->PlaceBelow(headingItem, COptionTableBuilder::kGap);
        last = none;
    }
    return last;
}

// ---- options report

CReportDataItemBase* CSummaryReportType::AddOptionsSection(CReportTypeData& page,
                                                           CReportModel& model,
                                                           const CExportOptions&,
                                                           CReportDataItemBase* after) {
    // The settings are listed as they are stored, and no report type is calculated for it.
    CReportDataItemBase* last = after;
    // The pointer is the address of the flag itself. It supplies the yes or no and also identifies
    // the row, so that a callback can tell which row it follows.
    struct SRow {
        unsigned text;
        const uint16_t* member;
    };
    // Makes one titled table of yes/no rows. last is shared by reference, so the tables come to
    // stand below one another in the order of the calls. more runs after each row and may be null,
    // as it is for groups without extra rows.
    auto group = [&](unsigned title, std::initializer_list<SRow> rows,
                     const std::function<void(COptionTableBuilder&, const SRow&)>& more) {
        COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
            true, &page, last, Text(title), kLeft, kRight, model);
        for (const SRow& r : rows) {
            t.AddYesNoRowRes(r.text, *r.member != 0);
            if (more) more(t, r);
        }
        t.FitHeight();
    };
    group(6083,
          {{6091, &spSurfaceArea},
           {6092, &betSurfaceArea},
           {6093, &langmuirSurfaceArea},
           {6094, &tplotMicroporeArea},
           {6095, &tplotExternalArea},
           {6096, &bjhAdsSurfaceArea},
           {6097, &bjhDesSurfaceArea},
           {6116, &dhAdsSurfaceArea},
           {6117, &dhDesSurfaceArea}},
          nullptr);
    group(6084,
          {{6098, &adsTotalPoreVolume},
           {6099, &desTotalPoreVolume},
           {6100, &tplotMicroporeVolume},
           {6101, &bjhAdsPoreVolume},
           {6102, &bjhDesPoreVolume},
           {6118, &dhAdsPoreVolume},
           {6119, &dhDesPoreVolume}},
          [this](COptionTableBuilder& t, const SRow& r) {
              // The pressure stands directly below its volume, and only if the item is on. It is
              // the pressure asked for and not the one a calculation used.
              if (r.member == &adsTotalPoreVolume && adsTotalPoreVolume)
                  t.AddFormattedRow(Text(6129), DPressureRel(adsTotalPoreVolumePressure));
              if (r.member == &desTotalPoreVolume && desTotalPoreVolume)
                  t.AddFormattedRow(Text(6129), DPressureRel(desTotalPoreVolumePressure));
          });
    group(6085,
          {{6103, &averagePoreWidth},
           {6104, &bjhAdsPoreWidth},
           {6105, &bjhDesPoreWidth},
           {6120, &dhAdsPoreWidth},
           {6121, &dhDesPoreWidth}},
          nullptr);
    group(6086,
          {{6124, &freundlich},
           {6125, &temkin},
           {6126, &alphaS},
           {6127, &dftPoreSize},
           {6128, &dftSurfaceEnergy},
           {6106, &nanoparticleSize}},
          nullptr);
    // Option flag 1 decides whether the micropore items are listed here. GenerateReport itself
    // does not test it.
    if (CReportOptionFlags::IsSet(1)) {
        group(6090, {{6114, &hkPoreVolume}, {6115, &hkPoreWidth}}, nullptr);
        group(6089, {{6109, &drSurfaceArea}, {6110, &drPoreVolume}}, nullptr);
        group(6087, {{6107, &daSurfaceArea}, {6108, &daPoreVolume}}, nullptr);
        group(6186, {{6111, &mpSurfaceArea}, {6112, &mpPoreVolume}, {6113, &mpHydraulicRadius}},
              nullptr);
    }
    COptionTableBuilder tests = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, last, Text(kTxtPassFailTitle), kLeft, kRight, model);
    // The tests are numbered from 1, and a disabled one keeps its row, so the number shown matches
    // the position in the list.
    for (size_t i = 0; i < passFail.size(); ++i) {
        const CSummaryPassFail& t = passFail[i];
        CWideFormat f = MakeFormat(u"%s %d:");
        f % Text(kTxtPassFailTitle).ToWide() % static_cast<int>(i + 1);
        tests.AddRow(CStr(f), t.enabled ? t.GetResultTypeName() : Text(1481));
        if (!t.enabled) continue;
        // One formatted value serves both limits, since they belong to the same result and so
        // share its formatter. A limit that is not in use is left out together with its text.
        TFormattedNumeric<double> limit(t.GetLimitFormatter());
        if (t.useMaximum) {
            limit.SetValue(t.maximum);
            tests.AddFormattedRow(Text(6131), limit);
            tests.AddRowRes(6132, t.aboveMaximumText);
        }
        if (t.useMinimum) {
            limit.SetValue(t.minimum);
            tests.AddFormattedRow(Text(6133), limit);
            tests.AddRowRes(6134, t.belowMinimumText);
        }
    }
    tests.FitHeight();
    return last;
}
