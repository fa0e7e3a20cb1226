/*
 * Builds the table of descriptions through which the options of the BJH, Dollimore-Heal and
 * Horvath-Kawazoe reports can be listed as captioned values. Short caption lists give each stored
 * code its text by position; member describers turn a field's address into nodes of an NMeta tree;
 * the registration functions tie both to a record type by its typeid. Where the options are stored
 * in another shape than the one to be shown, a describer first builds a temporary record and
 * passes that on. RegisterPoreSizeDescriptions is the entry point and has to run before these
 * types are looked up in the registry.
 */
#include "desktop/reporttypes/pore_size/psd_meta.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/calc/plot_data.h"
#include "desktop/records/meta.h"
#include "desktop/report/pressure_range.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/shared/ads_parameters.h"
#include "desktop/reporttypes/shared/fixed_pore_table.h"
#include "desktop/reporttypes/shared/report_base_meta.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "desktop/reporttypes/surface_area/sa_meta.h"

namespace {

using sa::meta::Caption;
using sa::meta::Describe16;
using sa::meta::DescribeArrayOf;
using sa::meta::DescribeBase;
using sa::meta::DescribeDouble;
using sa::meta::DescribeNested;
using sa::meta::Member;

// The vocabulary the captions of the pore-size options are built from.
enum EPsdMetaText : unsigned {
    kTxtPsdMetaBjhAd = 3406,
    kTxtPsdMetaBjhDes = 3407,
    kTxtPsdMetaDhAd = 3420,
    kTxtPsdMetaDhDes = 3421,
    // Shown in place of a caption when a stored code or an element index has no entry in its list,
    // so a bad value in a record still gives a readable line.
    kTxtPsdMetaInvalid = 3433,
    kTxtPsdMetaSamples = 3434,
    kTxtPsdMetaIntervals = 3438,
    kTxtPsdMetaEntered = 3460,
    kTxtPsdMetaCalculated = 3461,
    kTxtPsdMetaDensity = 3463,
    kTxtPsdMetaMnemonic = 3464,
    kTxtPsdMetaType = 3465,
    kTxtPsdMetaTable = 3466,
    kTxtPsdMetaAdsorptive = 3468,
    kTxtPsdMetaPressure = 3514,
    kTxtPsdMetaVolume = 3525,
    kTxtPsdMetaDiameter = 3527,
    kTxtPsdMetaIncremental = 3532,
    kTxtPsdMetaInterval = 3536,
    kTxtPsdMetaRelative = 3543,
    kTxtPsdMetaAbsolute = 3544,
    kTxtPsdMetaLow = 3549,
    kTxtPsdMetaHigh = 3550,
    kTxtPsdMetaSmoothed = 3555,
    kTxtPsdMetaWidth = 3557,
    kTxtPsdMetaPlots = 3559,
    kTxtPsdMetaReports = 3564,
    kTxtPsdMetaRange = 3566,
    kTxtPsdMetaTabular = 3567,
    kTxtPsdMetaLinear = 3571,
    kTxtPsdMetaSummary = 3578,
    kTxtPsdMetaPore = 3581,
    kTxtPsdMetaFraction = 3583,
    kTxtPsdMetaCumulative = 3584,
    kTxtPsdMetaArea = 3585,
    kTxtPsdMetaStandard = 3586,
    kTxtPsdMetaLargestFirst = 3587,
    kTxtPsdMetaSmallestFirst = 3588,
    kTxtPsdMetaColumns = 3589,
    kTxtPsdMetaNothing = 3590,
    kTxtPsdMetaMean = 3591,
    kTxtPsdMetaCorrection = 3592,
    kTxtPsdMetaXAxis = 3596,
    kTxtPsdMetaPlot = 3597,
    kTxtPsdMetaImported = 3598,
    kTxtPsdMetaGeometry = 3614,
    kTxtPsdMetaUserDefined = 3615,
    kTxtPsdMetaSlit = 3623,
    kTxtPsdMetaCylinder = 3624,
    kTxtPsdMetaSphere = 3625,
    kTxtPsdMetaSelected = 3630,
    kTxtPsdMetaAdsorbents = 3632,
    kTxtPsdMetaSize = 3642,
    kTxtPsdMetaHalsey = 8770,
    kTxtPsdMetaHarkins = 8771,
    kTxtPsdMetaCarbon = 8772,
    kTxtPsdMetaBroekhoff = 8773,
    kTxtPsdMetaKruk = 8774,
    kTxtPsdMetaFaas = 8775,
    kTxtPsdMetaThicknessCurve = 8776,
    kTxtPsdMetaVolumeDist = 8777,
    kTxtPsdMetaVolumeLogDist = 8778,
    kTxtPsdMetaAreaDist = 8779,
    kTxtPsdMetaAreaLogDist = 8780,
    kTxtPsdMetaQuantity = 8804,
    kTxtPsdMetaInteraction = 8810,
    kTxtPsdMetaChenYang = 8811,
    kTxtPsdMetaZeroEnergy = 8812,
    kTxtPsdMetaPolarizability = 8813,
    kTxtPsdMetaSusceptibility = 8814,
};

// The captions of an enumeration's values (or of an array's elements) in value order.
using CaptionList = std::vector<NMeta::TextGetter>;

// The caption of a listed value; text 3433 for any value outside the list.
CStr ListedCaption(const CaptionList& list, size_t value) {
    // The getter is called here, while a value is being described, and the bounds test comes first
    // so that a code read from a damaged record cannot index past the list.
    return value < list.size() ? list[value]() : CStr::CStrFromResource(kTxtPsdMetaInvalid);
}

// Makes the code-to-text function for a 16-bit member. The list is moved into the closure, which
// therefore stays valid after the local lists of the registration functions are gone. With the
// three pore geometries, value 2 gives the sphere caption, while 3 and -1 both give text 3433.
sa::meta::ValueCaption ValuesOf(CaptionList list) {
    return [list = std::move(list)](int value) {
        // A negative value is answered before the cast, since converting it to size_t would wrap
        // it to a huge index.
        return value < 0 ? CStr::CStrFromResource(kTxtPsdMetaInvalid)
                         : ListedCaption(list, static_cast<size_t>(value));
    };
}

// The counterpart of ValuesOf for naming array elements by position. An array longer than its list
// gets text 3433 for the extra elements, so a list has to grow together with the array it names.
std::function<CStr(size_t)> ElementsOf(CaptionList list) {
    return [list = std::move(list)](size_t i) { return ListedCaption(list, i); };
}

// Takes the first list by value so that it can be extended and returned without touching the
// caller's. The order of the arguments matters: a caption's position in the result is the stored
// code it stands for.
CaptionList Joined(CaptionList first, const CaptionList& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// ---- what the BJH and Dollimore-Heal options choose from

// The six distributions, in the order of the plots that show them.
CaptionList BjhDistributions() {
    // The order is shared by three users with different offsets: plots are named by positions 0-5,
    // output switches use 1-6 after the tabular report, and plot choices use 2-7 after the first
    // two entries. Inserting or moving a line here shifts the meaning shown for all three.
    return {Caption({kTxtPsdMetaVolume}, {kTxtPsdMetaPore, kTxtPsdMetaCumulative}),
            Caption({kTxtPsdMetaVolumeDist}, {kTxtPsdMetaPore}),
            Caption({kTxtPsdMetaVolumeLogDist}, {kTxtPsdMetaPore}),
            Caption({kTxtPsdMetaArea}, {kTxtPsdMetaPore, kTxtPsdMetaCumulative}),
            Caption({kTxtPsdMetaAreaDist}, {kTxtPsdMetaPore}),
            Caption({kTxtPsdMetaAreaLogDist}, {kTxtPsdMetaPore})};
}

// What a plot shows or draws over itself: nothing, the overlay samples, a distribution, or the
// imported pore distributions.
CaptionList BjhPlotChoices() {
    // Resulting codes: 0 nothing, 1 overlay samples, 2-7 the six distributions, 8 the imported
    // ones. A plot with type 4 is thus shown with caption 4 - 2 = 2 of BjhDistributions, the
    // logarithmic volume distribution.
    return Joined(
        Joined({Caption({kTxtPsdMetaNothing}), Caption({kTxtPsdMetaSamples})}, BjhDistributions()),
        {Caption({kTxtPsdMetaImported})});
}

// The output switches: the tabular report, the six plots and the summary.
CaptionList BjhOutputs() {
    // Eight captions, for elements 0 (tabular) to 7 (summary); the plot with index i has its
    // switch at element i + 1.
    return Joined(Joined({Caption({kTxtPsdMetaTabular})}, BjhDistributions()),
                  {Caption({kTxtPsdMetaSummary})});
}

CaptionList BjhColumns() {
    // Indexed by the column code stored in a slot, 0 being an empty slot. Relative pressure (10)
    // and interval size (11) stand after the volume and area columns, so the order follows the
    // codes and not a sensible reading order.
    return {Caption({kTxtPsdMetaNothing}),
            Caption({kTxtPsdMetaSize}, {kTxtPsdMetaPore, kTxtPsdMetaMean}),
            Caption({kTxtPsdMetaVolume}, {kTxtPsdMetaPore, kTxtPsdMetaIncremental}),
            Caption({kTxtPsdMetaVolume}, {kTxtPsdMetaPore, kTxtPsdMetaCumulative}),
            Caption({kTxtPsdMetaVolumeDist}, {kTxtPsdMetaPore}),
            Caption({kTxtPsdMetaVolumeLogDist}, {kTxtPsdMetaPore}),
            Caption({kTxtPsdMetaArea}, {kTxtPsdMetaPore, kTxtPsdMetaIncremental}),
            Caption({kTxtPsdMetaArea}, {kTxtPsdMetaPore, kTxtPsdMetaCumulative}),
            Caption({kTxtPsdMetaAreaDist}, {kTxtPsdMetaPore}),
            Caption({kTxtPsdMetaAreaLogDist}, {kTxtPsdMetaPore}),
            Caption({kTxtPsdMetaPressure}, {kTxtPsdMetaRelative}),
            Caption({kTxtPsdMetaSize}, {kTxtPsdMetaInterval})};
}

// ---- what the Horvath-Kawazoe options choose from

CaptionList HkColumns() {
    // Has to stay in step with CHKReportType::EColumn: position 0 is kColNone and position 6 is
    // kColDvDw.
    return {Caption({kTxtPsdMetaNothing}),
            Caption({kTxtPsdMetaPressure}, {kTxtPsdMetaRelative}),
            Caption({kTxtPsdMetaPressure}, {kTxtPsdMetaAbsolute}),
            Caption({kTxtPsdMetaQuantity}),
            Caption({kTxtPsdMetaWidth}, {kTxtPsdMetaPore}),
            Caption({kTxtPsdMetaVolume}, {kTxtPsdMetaPore, kTxtPsdMetaCumulative}),
            Caption({kTxtPsdMetaVolumeDist}, {kTxtPsdMetaPore})};
}

// The two quantities a plot shows, in the order of the plots.
CaptionList HkQuantities() {
    // Here the cumulative volume is 0 and dV/dw is 1, but the stored plot quantities are 2 and 3.
    // HkPlotChoices makes up the difference by putting two entries in front, so this list must not
    // be used directly to caption plotQuantity.
    return {Caption({kTxtPsdMetaVolume}, {kTxtPsdMetaPore, kTxtPsdMetaCumulative}),
            Caption({kTxtPsdMetaVolumeDist}, {kTxtPsdMetaPore})};
}

// Slit, cylinder and sphere are positions 0, 1 and 2, the order of the poreGeometry codes;
// HkPlotChoices shifts them to 4, 5 and 6.
CaptionList HkGeometries() {
    return {Caption({kTxtPsdMetaSlit}), Caption({kTxtPsdMetaCylinder}),
            Caption({kTxtPsdMetaSphere})};
}

// What a plot shows or draws over itself: nothing, the overlay samples, a quantity, the
// distribution of a pore model, or the imported pore distributions.
CaptionList HkPlotChoices() {
    // Follows HKOverlayEnum: 2 fixed entries, 2 quantities, 3 pore models and the imported data
    // give codes 0 to 7. Overlay 5, for example, passes over the first four entries and takes the
    // second geometry, the cylinder.
    return Joined(
        Joined({Caption({kTxtPsdMetaNothing}), Caption({kTxtPsdMetaSamples})}, HkQuantities()),
        Joined(HkGeometries(), {Caption({kTxtPsdMetaImported})}));
}

// ---- member kinds of their own

using MemberNode = NMeta::STypeValue&;

// A member kind of this file: `describe` is given the member itself; a member that is not there
// is shown as missing, as every kind shows it.
template <class T, class F>
NMeta::DescribeFn DescribeAs(F describe) {
    // T cannot be deduced and has to be named by the caller. It must be the type whose address the
    // member's getter returns, because the object arrives as a void pointer and the cast below is
    // not checked.
    return [describe = std::move(describe)](const NMeta::SMemberDesc& d,
                                            NMeta::STypeValue& node) -> MemberNode {
        // Tested before the cast is dereferenced, so the describers built on this template can
        // take their member by reference without a null test of their own.
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        return describe(*static_cast<const T*>(d.object), d, node);
    };
}

// A column set: the six column codes, each named by its slot number and shown by the column it
// chooses, in the base part that every column set shares.
NMeta::DescribeFn DescribeColumnSet(CaptionList columns) {
    // Built once, when the column set is registered, and reused for each description. It steps
    // through the codes by sizeof(uint16_t), so they have to lie next to each other.
    NMeta::DescribeFn codes =
        DescribeArrayOf(6, sizeof(uint16_t), Describe16(ValuesOf(std::move(columns))));
    // The address of the whole column member is read as the address of its first code. This holds
    // for the std::array of the HK report; a column class has to begin with its six codes to be
    // described this way.
    return DescribeAs<uint16_t>([codes = std::move(codes)](const uint16_t& first,
                                                           const NMeta::SMemberDesc& d,
                                                           NMeta::STypeValue& node) -> MemberNode {
        // Two levels are built by hand: this node carries the member's caption, and the unnamed
        // one below it carries the codes as its base part.
        auto set = std::make_unique<NMeta::STypeValue>(CStr(), CStr(), d.getter);
        auto base = std::make_unique<NMeta::STypeValue>();
        // The codes are written into the base node before it is moved into the set, since the
        // pointer is empty after the move.
        codes(NMeta::SMemberDesc{&first, NMeta::TextFromId(kTxtPsdMetaColumns)}, *base);
        set->m_second.push_back(std::move(base));
        node.m_first.push_back(std::move(set));
        return node;
    });
}

// Rows that the options keep in another form than the record that describes them (the fixed pore
// sizes as plain numbers, a plot spread over three arrays): each row is described as a record of
// that kind, named by `names` or numbered from 1.
template <class Row>
NMeta::STypeValue& DescribeRows(const std::vector<Row>& rows, const NMeta::SMemberDesc& d,
                                NMeta::STypeValue& node, std::function<CStr(size_t)> names = {}) {
    // The array describer is made anew at each call because the number of rows is known only now,
    // unlike the fixed arrays whose describers are made at registration. The callers pass local
    // vectors, so the row addresses are good only until this call returns and must not be kept in
    // the tree.
    return DescribeArrayOf(rows.size(), sizeof(Row), DescribeNested(typeid(Row)), std::move(names))(
        NMeta::SMemberDesc{rows.data(), d.getter}, node);
}

NMeta::DescribeFn DescribeFixedPoreSizes() {
    return DescribeAs<std::vector<double>>([](const std::vector<double>& sizes,
                                              const NMeta::SMemberDesc& d,
                                              NMeta::STypeValue& node) -> MemberNode {
        // The range constructor converts each double into a CFixedPoreData row. No names are
        // passed on, so the rows are numbered from 1.
        const std::vector<CFixedPoreData> rows(sizes.begin(), sizes.end());
        return DescribeRows(rows, d, node);
    });
}

// A BJH plot keeps its axis settings itself; they are shown as the plot options that the other
// report types' plots keep in their base part.
NMeta::DescribeFn DescribeBjhPlotOptions() {
    return DescribeAs<SBJHPlot>([](const SBJHPlot& plot, const NMeta::SMemberDesc& d,
                                   NMeta::STypeValue& node) -> MemberNode {
        // Held in a named local so that its address stays valid through the call below. It is
        // built from the plot at each description, so later changes to the plot are picked up.
        const qvx::CPlotData options = PlotOptionsOfAxes(plot);
        return DescribeBase(typeid(qvx::CPlotData))(NMeta::SMemberDesc{&options, d.getter}, node);
    });
}

// One Horvath-Kawazoe plot as one record: the options keep the plots' axis options, quantities
// and overlays in three arrays.
struct SHKPlotView {
    // Borrowed from the report being described, not owned: a view must not outlive that report.
    // The two codes beside it are copies.
    const qvx::CPlotData* options = nullptr;
    uint16_t quantity = 0;
    uint16_t overlay = 0;
};

NMeta::DescribeFn DescribeHkPlots() {
    // Takes the whole report instead of a member, which is why its registration uses WholeRecord
    // as the getter.
    return DescribeAs<CHKReportType>([](const CHKReportType& hk, const NMeta::SMemberDesc& d,
                                        NMeta::STypeValue& node) -> MemberNode {
        std::vector<SHKPlotView> plots;
        // One index pairs the entries of the three arrays, which are all declared with two
        // elements; a third plot needs all of them enlarged.
        for (size_t i = 0; i < hk.plotOptions.size(); ++i)
            plots.push_back({&hk.plotOptions[i], hk.plotQuantity[i], hk.plotOverlay[i]});
        // The names come from the plot's position and not from its stored quantity: row 0 is
        // headed as the cumulative volume even if plotQuantity[0] is 3, and the quantity itself is
        // shown as a value inside the row.
        return DescribeRows(plots, d, node, ElementsOf(HkQuantities()));
    });
}

// A text kept as UTF-8, shown in double quotes as the program's other texts are.
NMeta::DescribeFn DescribeUtf8Text() {
    return DescribeAs<std::string>([](const std::string& utf8, const NMeta::SMemberDesc& d,
                                      NMeta::STypeValue& node) -> MemberNode {
        // The text describer is given the address of a CStr, so the std::string is converted first
        // and the result kept alive until the call has returned.
        const CStr text = CStr::FromUtf8(utf8);
        return NMeta::DescribeText()(NMeta::SMemberDesc{&text, d.getter}, node);
    });
}

// Describes one of the five constants nested in SPhysParameter::values. A single member pointer
// cannot lead from the record through that inner struct, so the getter takes the two steps itself,
// with the field chosen by the captured pointer.
NMeta::SMemberInfo PhysValue(NMeta::TextGetter caption, double qvx::SHKParamValues::*value) {
    return NMeta::SMemberInfo{DescribeDouble(), std::move(caption),
                              [value](const void* o) -> const void* {
                                  // The parentheses are needed: unary & binds tighter than the
                                  // member-pointer operator.
                                  return &(static_cast<const SPhysParameter*>(o)->values.*value);
                              }};
}

// The record itself, where a member describes more than one field of it.
const void* WholeRecord(const void* o) {
    // Pairs with DescribeAs, whose T must then be the record type itself: SBJHPlot for the BJH
    // plots and CHKReportType for the HK plots.
    return o;
}

// ---- the registrations

template <class Leaf>
void RegisterBjhLeaf(unsigned label) {
    // Gives a concrete report type a record with a single uncaptioned base entry, so its options
    // come from the description of CBJHBaseReportType. An option added there appears for each of
    // the registered report types without a change here.
    NMeta::RegisterType(
        typeid(Leaf),
        NMeta::MakeRecordDesc({NMeta::SMemberInfo{DescribeBase(typeid(CBJHBaseReportType)),
                                                  {},
                                                  [](const void* o) -> const void* {
                                                      // The void pointer is cast back to Leaf first, and
                                                      // only then to the base, so that the compiler can
                                                      // adjust the address if the base does not lie at the
                                                      // start of the object. Casting straight to the base
                                                      // would skip that adjustment.
                                                      return static_cast<const CBJHBaseReportType*>(
                                                          static_cast<const Leaf*>(o));
                                                  }}},
                              Caption({label})));
}

void RegisterBjhDescriptions() {
    // The uncaptioned first entry receives the whole plot and contributes its axis settings. The
    // overlay and the plot type are read with the same choice list, so one code means the same in
    // both.
    NMeta::RegisterType(
        typeid(SBJHPlot),
        NMeta::MakeRecordDesc(
            {NMeta::SMemberInfo{DescribeBjhPlotOptions(), {}, WholeRecord},
             Member(Describe16(ValuesOf(BjhPlotChoices())), Caption({kTxtPsdMetaType}),
                    &SBJHPlot::overlay),
             Member(Describe16(), Caption({kTxtPsdMetaXAxis}, {kTxtPsdMetaLinear}),
                    &SBJHPlot::linearX),
             Member(Describe16(ValuesOf(BjhPlotChoices())),
                    Caption({kTxtPsdMetaPlot}, {kTxtPsdMetaType}), &SBJHPlot::plotType)}));

    using R = CBJHBaseReportType;
    // These local lists are indexed by the stored option: tabularIntervals 0 means the table and 1
    // the intervals. ValuesOf copies them into its closures, so they may go out of scope at the
    // end of the function.
    const CaptionList intervals = {Caption({kTxtPsdMetaTable}), Caption({kTxtPsdMetaIntervals})};
    // The correction codes: 0 standard, 1 Kruk, 2 Faas.
    const CaptionList corrections = {Caption({kTxtPsdMetaStandard}), Caption({kTxtPsdMetaKruk}),
                                     Caption({kTxtPsdMetaFaas})};
    // The cumulativeOrder codes: 0 starts from the largest pores, 1 from the smallest.
    const CaptionList orders = {
        Caption({kTxtPsdMetaVolume, kTxtPsdMetaCumulative}, {kTxtPsdMetaLargestFirst}),
        Caption({kTxtPsdMetaVolume, kTxtPsdMetaCumulative}, {kTxtPsdMetaSmallestFirst})};
    // The element names depend on position, so outputs must keep the tabular switch first and the
    // summary last, and plots must keep the order of BjhDistributions. The plots are stepped
    // through by sizeof(SBJHPlot), six in a row.
    NMeta::RegisterType(
        typeid(R),
        NMeta::MakeRecordDesc(
            {Member(Describe16(sa::meta::ThicknessCurveName), Caption({kTxtPsdMetaThicknessCurve}),
                    &R::thicknessCurve),
             Member(DescribeNested(typeid(HalseyEquation)), Caption({kTxtPsdMetaHalsey}),
                    &R::halsey),
             Member(DescribeNested(typeid(HarkinsEquation)), Caption({kTxtPsdMetaHarkins}),
                    &R::harkins),
             Member(DescribeNested(typeid(CCarbonEquation)), Caption({kTxtPsdMetaCarbon}),
                    &R::carbon),
             Member(DescribeNested(typeid(BroekhoffDeBoerEquation)),
                    Caption({kTxtPsdMetaBroekhoff}), &R::broekhoff),
             Member(DescribeNested(typeid(UserDefinedEquation)), Caption({kTxtPsdMetaUserDefined}),
                    &R::reference),
             Member(DescribeNested(typeid(KrukJaroniecSayariEquation)), Caption({kTxtPsdMetaKruk}),
                    &R::kruk),
             Member(DescribeDouble(), Caption({kTxtPsdMetaSize}, {kTxtPsdMetaPore, kTxtPsdMetaLow}),
                    &R::minDiameter),
             Member(DescribeDouble(),
                    Caption({kTxtPsdMetaSize}, {kTxtPsdMetaPore, kTxtPsdMetaHigh}),
                    &R::maxDiameter),
             Member(DescribeDouble(), Caption({kTxtPsdMetaFraction}, {kTxtPsdMetaPore}),
                    &R::poreFraction),
             Member(DescribeArrayOf(R::kOutputFlags, sizeof(uint16_t), Describe16(),
                                    ElementsOf(BjhOutputs())),
                    Caption({kTxtPsdMetaReports}), &R::outputs),
             Member(Describe16(ValuesOf(intervals)), Caption({kTxtPsdMetaTabular}),
                    &R::tabularIntervals),
             Member(Describe16(), Caption({kTxtPsdMetaSmoothed}), &R::smooth),
             Member(Describe16(ValuesOf(corrections)), Caption({kTxtPsdMetaCorrection}),
                    &R::correction),
             Member(Describe16(ValuesOf(orders)), Caption({kTxtPsdMetaCumulative}),
                    &R::cumulativeOrder),
             Member(DescribeFixedPoreSizes(), Caption({kTxtPsdMetaTable}, {kTxtPsdMetaPore}),
                    &R::fixedPoreSizes),
             Member(DescribeNested(typeid(AdsParameters)), Caption({kTxtPsdMetaAdsorptive}),
                    &R::adsorbates),
             Member(DescribeColumnSet(BjhColumns()), Caption({kTxtPsdMetaColumns}), &R::columns),
             Member(DescribeArrayOf(6, sizeof(SBJHPlot), DescribeNested(typeid(SBJHPlot)),
                                    ElementsOf(BjhDistributions())),
                    Caption({kTxtPsdMetaPlots}), &R::plots),
             Member<R, CPressureRange>(DescribeNested(typeid(CPressureRange)),
                                       Caption({kTxtPsdMetaRange}, {kTxtPsdMetaPressure}),
                                       &R::pressureRange)}));

    RegisterBjhLeaf<CBJHAdReportType>(kTxtPsdMetaBjhAd);
    RegisterBjhLeaf<CBJHDesReportType>(kTxtPsdMetaBjhDes);
    RegisterBjhLeaf<CDHAdReportType>(kTxtPsdMetaDhAd);
    RegisterBjhLeaf<CDHDesReportType>(kTxtPsdMetaDhDes);
}

void RegisterHkDescriptions() {
    // The mnemonic is a direct member and uses the ordinary pointer form, while the five constants
    // go through PhysValue. They are shown in the units they are stored in: angstrom for the
    // diameters, per cm2 for the density and cm3 for the last two.
    NMeta::RegisterType(
        typeid(SPhysParameter),
        NMeta::MakeRecordDesc(
            {Member(DescribeUtf8Text(), Caption({kTxtPsdMetaMnemonic}), &SPhysParameter::mnemonic),
             PhysValue(Caption({kTxtPsdMetaDiameter}), &qvx::SHKParamValues::diameterAngstrom),
             PhysValue(Caption({kTxtPsdMetaDiameter}, {kTxtPsdMetaZeroEnergy}),
                       &qvx::SHKParamValues::zeroEnergyDiameterAngstrom),
             PhysValue(Caption({kTxtPsdMetaDensity}), &qvx::SHKParamValues::densityPerCm2),
             PhysValue(Caption({kTxtPsdMetaPolarizability}),
                       &qvx::SHKParamValues::polarizabilityCm3),
             PhysValue(Caption({kTxtPsdMetaSusceptibility}),
                       &qvx::SHKParamValues::susceptibilityCm3)}));

    using P = CHKPhysicalParams;
    // A factory rather than a shared value, called once for each table. The row count comes from
    // the array type, so it follows a change of size; it is taken from adsorbents for both tables,
    // which therefore have to stay equally long.
    const auto sets = [] {
        return DescribeArrayOf(std::tuple_size_v<decltype(P::adsorbents)>, sizeof(SPhysParameter),
                               DescribeNested(typeid(SPhysParameter)));
    };
    NMeta::RegisterType(
        typeid(P),
        NMeta::MakeRecordDesc(
            {Member(DescribeUtf8Text(), Caption({kTxtPsdMetaAdsorptive}, {kTxtPsdMetaMnemonic}),
                    &P::adsorptiveName),
             Member(Describe16(sa::meta::ValueCaption()),
                    Caption({kTxtPsdMetaAdsorptive}, {kTxtPsdMetaSelected}), &P::selectedAdsorbent),
             Member(sets(), Caption({kTxtPsdMetaAdsorbents}), &P::adsorbents),
             Member(sets(), Caption({kTxtPsdMetaAdsorptive}), &P::adsorptives)}));

    // Registered although no option is stored in this form: DescribeHkPlots builds such views
    // while describing, and DescribeRows finds this record by its typeid.
    NMeta::RegisterType(
        typeid(SHKPlotView),
        NMeta::MakeRecordDesc(
            {NMeta::SMemberInfo{DescribeBase(typeid(qvx::CPlotData)),
                                {},
                                [](const void* o) -> const void* {
                                    // Returns the stored pointer and not the address of the field,
                                    // so the description goes on to the report's own CPlotData
                                    // outside the view.
                                    return static_cast<const SHKPlotView*>(o)->options;
                                }},
             Member(Describe16(ValuesOf(HkPlotChoices())),
                    Caption({kTxtPsdMetaPlot}, {kTxtPsdMetaType}), &SHKPlotView::quantity),
             Member(Describe16(ValuesOf(HkPlotChoices())), Caption({kTxtPsdMetaType}),
                    &SHKPlotView::overlay)}));

    using H = CHKReportType;
    // Matches reportOutputs: 0 tabular, 1 cumulative plot, 2 dV/dw plot, 3 summary.
    const CaptionList reports = Joined(Joined({Caption({kTxtPsdMetaTabular})}, HkQuantities()),
                                       {Caption({kTxtPsdMetaSummary})});
    // The enteredIP codes: 0 uses the calculated interaction parameter, 1 the entered one. The
    // entered value is listed in either case.
    const CaptionList interaction = {Caption({kTxtPsdMetaCalculated}),
                                     Caption({kTxtPsdMetaEntered})};
    // The pressure range is inherited, so a pointer to it has the base class's type. Naming H
    // explicitly converts it, and the described object is then taken as the report and not as its
    // base.
    NMeta::RegisterType(
        typeid(H),
        NMeta::MakeRecordDesc(
            {Member(DescribeArrayOf(4, sizeof(uint16_t), Describe16(), ElementsOf(reports)),
                    Caption({kTxtPsdMetaReports}), &H::reportOutputs),
             Member(Describe16(ValuesOf(interaction)), Caption({kTxtPsdMetaInteraction}),
                    &H::enteredIP),
             Member(DescribeDouble(), Caption({kTxtPsdMetaInteraction}, {kTxtPsdMetaEntered}),
                    &H::enteredIPValue),
             Member(Describe16(ValuesOf(HkGeometries())),
                    Caption({kTxtPsdMetaGeometry}, {kTxtPsdMetaPore}), &H::poreGeometry),
             Member(Describe16(), Caption({kTxtPsdMetaCorrection}, {kTxtPsdMetaChenYang}),
                    &H::applyChenYang),
             Member(DescribeNested(typeid(CHKPhysicalParams)), Caption({kTxtPsdMetaAdsorptive}),
                    &H::physParams),
             Member(DescribeColumnSet(HkColumns()), Caption({kTxtPsdMetaColumns}), &H::columns),
             NMeta::SMemberInfo{DescribeHkPlots(), Caption({kTxtPsdMetaPlots}), WholeRecord},
             Member<H, CPressureRange>(DescribeNested(typeid(CPressureRange)),
                                       Caption({kTxtPsdMetaRange}, {kTxtPsdMetaPressure}),
                                       &H::pressureRange),
             Member(Describe16(), Caption({kTxtPsdMetaSmoothed}), &H::smoothDerivative)}));
}

}  // namespace

// May be called repeatedly, for instance by several users of the registry: the first call
// registers and later ones change nothing.
void RegisterPoreSizeDescriptions() {
    // Initialisation of a local static runs once even when threads arrive together, the others
    // waiting until it is finished. If a registration throws, the static stays uninitialised and
    // the next call runs the whole lambda again.
    static const bool registered = [] {
        RegisterBjhDescriptions();
        RegisterHkDescriptions();
        // The value has no meaning of its own; the static just needs something to be initialised
        // with.
        return true;
    }();
    (void)registered;
}
