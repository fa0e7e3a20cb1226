/*
 * Builds, for the surface-area report types, descriptions that turn a stored record into a tree of
 * captioned text values. The small factories at the top each return a function that takes a
 * member's address and adds nodes for it, and the caption helpers return functions that fetch
 * their resource texts when called. The Register functions combine both into one record
 * description per report type and file it under the type's typeid. Members are reached through
 * untyped pointers, so the factory chosen for a member must match its real type. The public entry
 * at the end runs all the registrations once per process.
 */
#include "desktop/reporttypes/surface_area/sa_meta.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "desktop/calc/plot_data.h"
#include "desktop/report/pressure_range.h"
#include "desktop/reporttypes/shared/report_base_meta.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/acceptance_band_report.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/f_plot_report.h"
#include "desktop/reporttypes/surface_area/freundlich_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/listing_reports.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"

namespace sa::meta {

namespace {

// The first two ids are the ones the MP report uses for its own yes and no; the third stands in
// for a thickness curve number outside the name table.
constexpr unsigned kTxtMetaYes = 1480;
constexpr unsigned kTxtMetaNo = 1481;
constexpr unsigned kTxtMetaNone = 3433;

// Looks the texts up at the moment of the call. Two ids giving "A" and "B" yield "A, B", a single
// id has no separator, and an empty list yields an empty text.
CStr JoinTexts(const std::vector<unsigned>& ids) {
    CStr out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += CStr(u", ");
        out += CStr::CStrFromResource(ids[i]);
    }
    return out;
}

// A leaf node: the stored value as plain text and the text shown for it.
NMeta::STypeValue& AddLeaf(const NMeta::SMemberDesc& d, NMeta::STypeValue& node, const CStr& plain,
                           const CStr& shown) {
    // The leaf takes over the member's caption getter and becomes a child of the node passed in.
    // Callers get that parent back, not the new leaf, so further members can be added beside it.
    node.m_first.push_back(std::make_unique<NMeta::STypeValue>(plain, shown, d.getter));
    return node;
}

// Shared by Describe16 and Describe32. The width and the caption function are copied into the
// closure, because it runs long after this call has returned.
NMeta::DescribeFn DescribeInteger(bool wide, const ValueCaption& caption) {
    return [wide, caption](const NMeta::SMemberDesc& d,
                           NMeta::STypeValue& node) -> NMeta::STypeValue& {
        // A member without an object still gets an entry through AddNullMember; returning here
        // keeps the casts below from dereferencing null.
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        // The pointer is untyped, so the flag alone decides whether four or two bytes are read.
        // The 16-bit case is unsigned: a stored 0xFFFF shows as 65535, not -1.
        const int v = wide ? *static_cast<const int32_t*>(d.object)
                           : static_cast<int>(*static_cast<const uint16_t*>(d.object));
        const CStr plain = CStr::FromUtf8(std::to_string(v));
        // The plain text stays the number even when a caption function supplies the shown text.
        // Without one, both texts are the number.
        return AddLeaf(d, node, plain, caption ? caption(v) : plain);
    };
}

}  // namespace

// Main texts are joined by commas, with the qualifiers in parentheses after them: main ids for "A"
// and "B" with a qualifier "C" give "A, B (C)". With no qualifiers the parentheses are left out.
NMeta::TextGetter Caption(const std::vector<unsigned>& main,
                          const std::vector<unsigned>& qualifiers) {
    // Both lists are captured by value since the getter outlives the arguments. The texts are
    // fetched on each call, not when the description is registered.
    return [main, qualifiers] {
        CStr out = JoinTexts(main);
        if (!qualifiers.empty()) out += CStr(u" (") + JoinTexts(qualifiers) + CStr(u")");
        return out;
    };
}

// Lets callers write braced id lists. The explicit vectors matter: passing the two lists on
// unchanged would select this same overload again and recurse without end.
NMeta::TextGetter Caption(std::initializer_list<unsigned> main,
                          std::initializer_list<unsigned> qualifiers) {
    return Caption(std::vector<unsigned>(main), std::vector<unsigned>(qualifiers));
}

// Treats every nonzero value as yes, so a switch stored as something other than 1 still reads as
// set.
CStr YesNo(int value) {
    return CStr::CStrFromResource(value != 0 ? kTxtMetaYes : kTxtMetaNo);
}

// The curve type is the index into the table, so the order of the ids must follow the type
// numbers; they are not consecutive. Type 4 gives 3615 and type 5 gives 8774, while -1 or 6 falls
// back to the text for none.
CStr ThicknessCurveName(int type) {
    static constexpr unsigned kNames[] = {8770, 8771, 8772, 8773, 3615, 8774};
    return CStr::CStrFromResource(type >= 0 && type < 6 ? kNames[type] : kTxtMetaNone);
}

// For members stored in 16 bits. On a wider member it would read just the first two bytes.
NMeta::DescribeFn Describe16(const ValueCaption& caption) {
    return DescribeInteger(false, caption);
}

// For members stored in 32 bits, such as the t-plot's curve type. On a 16-bit member it would also
// read the two bytes that follow it.
NMeta::DescribeFn Describe32(const ValueCaption& caption) {
    return DescribeInteger(true, caption);
}

// Plain and shown text are the same, without units. Fourteen significant digits hide binary
// rounding noise: 0.1 + 0.2 comes out as 0.3.
NMeta::DescribeFn DescribeDouble() {
    return [](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        // The longest result of this format, with sign, point, 14 digits and a three-digit
        // exponent, takes 21 characters, so 40 leaves ample room.
        char text[40];
        std::snprintf(text, sizeof text, "%.14g", *static_cast<const double*>(d.object));
        const CStr plain = CStr::FromUtf8(text);
        return AddLeaf(d, node, plain, plain);
    };
}

// The plain text holds the stored number as it is, whereas the shown text is whatever the
// formatter makes of it, followed by a space and its units text. The two can therefore differ in
// both value and digits.
NMeta::DescribeFn DescribeFormatted(const TFormatter<double>& formatter) {
    // The closure keeps the formatter's address and no copy, so the formatter must live as long as
    // the registered description. In return, its display text and units are asked for afresh at
    // each description.
    const TFormatter<double>* f = &formatter;
    return [f](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const double v = *static_cast<const double*>(d.object);
        char text[40];
        std::snprintf(text, sizeof text, "%.14g", v);
        return AddLeaf(d, node, CStr::FromUtf8(text),
                       f->FormatDisplayText(v) + CStr(u" ") + f->GetUnitsText());
    };
}

// For a member that is itself a record with its own description. The callback ignores the object
// it is handed and names the type given here, so a derived object would be described as the
// declared type.
NMeta::DescribeFn DescribeNested(const std::type_info& type) {
    // Keeping the address is sound because objects named by typeid last until the program ends.
    const std::type_info* t = &type;
    return NMeta::DescribeRecordPointer([t](const void*) -> const std::type_info& { return *t; });
}

NMeta::DescribeFn DescribeBase(const std::type_info& type) {
    return NMeta::DescribeRecord(type);
}

// Describes n equal elements lying next to each other, starting at the member's address. The count
// is fixed when the describer is built, so n and the element size must match the real array; too
// large an n would read past its end.
NMeta::DescribeFn DescribeArrayOf(size_t n, size_t elementSize, NMeta::DescribeFn element,
                                  std::function<CStr(size_t)> elementCaption) {
    return NMeta::DescribeArray(
        n, std::move(element),
        [elementSize](const void* o, size_t i) -> const void* {
            // The step is in bytes, hence the char pointer: with 2-byte elements, index 3 lies 6
            // bytes after the start.
            return static_cast<const char*>(o) + i * elementSize;
        },
        std::move(elementCaption));
}

}  // namespace sa::meta

// ---- the descriptions of the surface-area report types

namespace {

using sa::meta::Caption;
using sa::meta::Describe16;
using sa::meta::DescribeArrayOf;
using sa::meta::DescribeDouble;
using sa::meta::DescribeFormatted;
using sa::meta::DescribeNested;
using sa::meta::Member;

CStr SaMetaText(unsigned id) {
    return CStr::CStrFromResource(id);
}

// A text joined to a literal, "m, X" or "m (2)".
CStr SaMetaJoin(const CStr& a, const char16_t* b, bool parenthesised) {
    return parenthesised ? a + u" (" + b + u")" : a + u", " + b;
}

// A list of points of any length, each described by its registered description and named by its
// number.
NMeta::DescribeFn DescribePointList() {
    // The number of points is known only once there is an object, so the array describer is built
    // anew inside each call, where the fixed-size arrays build theirs at registration.
    return [](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const auto& points = *static_cast<const std::vector<CMMPoint>*>(d.object);
        // The inner describer steps from element to element, so it must get the address of the
        // first point and not that of the vector object. The caption getter is passed on so that
        // the list keeps its member's caption.
        return DescribeArrayOf(points.size(), sizeof(CMMPoint), DescribeNested(typeid(CMMPoint)))(
            NMeta::SMemberDesc{points.data(), d.getter}, node);
    };
}

// The three switches that choose which optional values a page lists.
template <class R>
std::vector<NMeta::SMemberInfo> SaOptionFlags() {
    // R needs an optionFlags array with at least three 16-bit entries. The captions are found by
    // adding the index to the first option's id, so the three text ids must stay consecutive.
    std::vector<NMeta::SMemberInfo> flags;
    for (unsigned i = 0; i < 3; ++i)
        flags.push_back(NMeta::SMemberInfo{Describe16(),
                                           Caption({kTxtSaMetaOption}, {kTxtSaMetaOption1 + i}),
                                           [i](const void* o) -> const void* {
                                               // The index is captured by value, since the loop has
                                               // long ended when this runs; each entry thus keeps
                                               // its own flag number.
                                               return &static_cast<const R*>(o)->optionFlags[i];
                                           }});
    return flags;
}

// The range belongs to the common base CReportType, so one member pointer serves every report type
// that lists it. The caller chooses which of the two ids is the main text and which the qualifier,
// because the report types word it in either order.
NMeta::SMemberInfo SaStoredRange(unsigned first, unsigned second) {
    return Member(DescribeNested(typeid(CPressureRange)), Caption({first}, {second}),
                  &CReportType::pressureRange);
}

void RegisterBetDescription() {
    using R = CBETReportType;
    // Names the six switches by their position in the stored array. The order is not the same in
    // both halves: X, Y, plots for the first graph, then plots, X, Y for the second, so index 3 is
    // "plots (2)" and index 4 is "axis, X (2)".
    const auto plotSwitch = [](size_t i) -> CStr {
        const CStr axis = SaMetaText(kTxtSaMetaAxis);
        switch (i) {
            case 0:
                return SaMetaJoin(axis, u"X", false);
            case 1:
                return SaMetaJoin(axis, u"Y", false);
            case 2:
                return SaMetaText(kTxtSaMetaPlots);
            case 3:
                return SaMetaJoin(SaMetaText(kTxtSaMetaPlots), u"2", true);
            case 4:
                return SaMetaJoin(SaMetaJoin(axis, u"X", false), u"2", true);
            case 5:
                return SaMetaJoin(SaMetaJoin(axis, u"Y", false), u"2", true);
            default:
                return SaMetaText(kTxtSaMetaInvalid);
        }
    };
    // Follows the order of the stored output switches: table, transform graph, isotherm graph,
    // summary. The trailing call on Caption fetches the text at once, because an element caption
    // must return text and not a getter.
    const auto output = [](size_t i) -> CStr {
        switch (i) {
            case 0:
                return SaMetaText(kTxtSaMetaTabular);
            case 1:
                return Caption({kTxtSaMetaGraph, kTxtSaMetaTransform})();
            case 2:
                return Caption({kTxtSaMetaGraph, kTxtSaMetaIsotherm})();
            case 3:
                return SaMetaText(kTxtSaMetaSummary);
            default:
                return SaMetaText(kTxtSaMetaInvalid);
        }
    };
    // The corner points come in pairs, low then high, one pair per graph. Index 2 is therefore the
    // low corner of the second graph and carries the "(2)".
    const auto corner = [](size_t i) -> CStr {
        switch (i) {
            case 0:
                return SaMetaText(kTxtSaMetaCornerLow);
            case 1:
                return SaMetaText(kTxtSaMetaCornerHigh);
            case 2:
                return SaMetaJoin(SaMetaText(kTxtSaMetaCornerLow), u"2", true);
            case 3:
                return SaMetaJoin(SaMetaText(kTxtSaMetaCornerHigh), u"2", true);
            default:
                return SaMetaText(kTxtSaMetaInvalid);
        }
    };
    // The counts 6, 4 and 4 repeat the lengths of the arrays in the report type and must change
    // together with them and with the caption functions above. An index without a caption would
    // show the text for invalid.
    NMeta::RegisterType(
        typeid(R),
        NMeta::MakeRecordDesc(
            {Member(DescribeArrayOf(6, sizeof(uint16_t), Describe16(), plotSwitch),
                    Caption({kTxtSaMetaPlotSwitches}), &R::plotSwitches),
             Member(DescribeArrayOf(4, sizeof(uint16_t), Describe16(), output),
                    Caption({kTxtSaMetaReports}), &R::outputs),
             Member(DescribeArrayOf(4, sizeof(CMMPoint), DescribeNested(typeid(CMMPoint)), corner),
                    Caption({kTxtSaMetaCorners}), &R::plotCorners),
             Member(DescribeNested(typeid(CPressureTable)),
                    Caption({kTxtSaMetaReportPressures}, {kTxtSaMetaTable}), &R::reportPressures),
             SaStoredRange(kTxtSaMetaPressure, kTxtSaMetaRange),
             Member(DescribeFormatted(DPressureRel::Formatter()),
                    Caption({kTxtSaMetaFitRange}, {kTxtSaMetaLow}), &R::fitLow),
             Member(DescribeFormatted(DPressureRel::Formatter()),
                    Caption({kTxtSaMetaFitRange}, {kTxtSaMetaHigh}), &R::fitHigh),
             NMeta::SMemberInfo{Describe16(), Caption({kTxtSaMetaReportPressures}),
                                [](const void* o) -> const void* {
                                    // A switch stored as a signed word: its bits are the same.
                                    return &static_cast<const R*>(o)->useReportPressures;
                                }}},
            Caption({kTxtSaMetaBet})));
}

// The Langmuir type keeps of each graph's plot options the three flags and two ranges it stores;
// they are the plot options of any report graph and are shown as such: the two curves drawn,
// the autoscale flags and the overlays among the five flags, the ranges as the corner points.
NMeta::STypeValue& DescribeLangmuirPlot(const NMeta::SMemberDesc& d, NMeta::STypeValue& node) {
    // With no stored options there is nothing to convert, so the null entry is added before the
    // reference below is formed.
    if (!d.object) {
        NMeta::AddNullMember(d, node);
        return node;
    }
    const auto& options = *static_cast<const SLangmuirPlot*>(d.object);
    // Works on a temporary set of full plot options built from the stored ones. The overlay switch
    // is then put into the fifth flag separately.
    qvx::CPlotData plot = PlotOptionsOfAxes(options);
    plot.m_fifth = options.overlays;
    // The description is looked up when needed, so the plot options type may be registered after
    // this one. If it has no description, the node is returned unchanged.
    const NMeta::STypeDesc& desc = NMeta::FindTypeDesc(typeid(plot));
    // The temporary ends with this function, so the describer has to turn it into texts during the
    // call and must not keep its address.
    if (desc.describe) desc.describe(NMeta::SMemberDesc{&plot, d.getter}, node);
    return node;
}

// The reduced plot options get a description of their own first, which the report type then uses
// for both of its graphs. The fit limits are shown as bare numbers here, unlike the BET ones,
// which go through the relative-pressure formatter.
void RegisterLangmuirDescription() {
    using R = CLangmuirReportType;
    NMeta::RegisterType(typeid(SLangmuirPlot),
                        NMeta::STypeDesc{DescribeLangmuirPlot, Caption({kTxtSaMetaPlotOptions})});
    NMeta::RegisterType(
        typeid(R),
        NMeta::MakeRecordDesc(
            {Member(DescribeNested(typeid(SLangmuirPlot)),
                    Caption({kTxtSaMetaPlotOptions}, {kTxtSaMetaGraph}), &R::langmuirPlotOptions),
             Member(Describe16(), Caption({kTxtSaMetaTabular}), &R::resultsTable),
             Member(Describe16(), Caption({kTxtSaMetaGraph}), &R::langmuirPlot),
             Member(Describe16(), Caption({kTxtSaMetaIsotherm}), &R::isothermPlot),
             Member(DescribeNested(typeid(SLangmuirPlot)),
                    Caption({kTxtSaMetaPlotOptions}, {kTxtSaMetaIsothermGraph}),
                    &R::isothermPlotOptions),
             Member(DescribeNested(typeid(CPressureTable)),
                    Caption({kTxtSaMetaReportPressures}, {kTxtSaMetaTable}), &R::pressureTable),
             SaStoredRange(kTxtSaMetaPressure, kTxtSaMetaRange),
             Member(DescribeDouble(), Caption({kTxtSaMetaFitRange}, {kTxtSaMetaLow}), &R::fitLow),
             Member(DescribeDouble(), Caption({kTxtSaMetaFitRange}, {kTxtSaMetaHigh}), &R::fitHigh),
             Member(Describe16(), Caption({kTxtSaMetaReportPressures}), &R::interpolate)},
            Caption({kTxtSaMetaLangmuir})));
}

void RegisterTPlotDescription() {
    using R = CTPlotReportType;
    // Presents three separate fields as one array of constants. It needs the whole report object,
    // which is why the member's getter below returns the object itself and not a field's address.
    const auto rangeValue = [](const void* o, size_t i) -> const void* {
        const auto* t = static_cast<const R*>(o);
        // The local array holds only addresses, and the one returned points into the report, so it
        // stays valid after the return. There is no range check: the count of 3 given to
        // DescribeArray bounds the index.
        const double* values[] = {&t->thicknessLow, &t->thicknessHigh, &t->correction};
        return values[i];
    };
    // Must keep the order of the addresses above: low thickness, high thickness, surface area
    // correction.
    const auto rangeCaption = [](size_t i) -> CStr {
        switch (i) {
            case 0:
                return Caption({kTxtSaMetaThickness, kTxtSaMetaLow})();
            case 1:
                return Caption({kTxtSaMetaThickness, kTxtSaMetaHigh})();
            case 2:
                return Caption({kTxtSaMetaCorrection, kTxtSaMetaSurfaceArea})();
            default:
                return SaMetaText(kTxtSaMetaInvalid);
        }
    };
    // Turns the stored source code into the text shown for it; the plain text remains the number.
    // An unknown code reads as invalid.
    const auto source = [](int v) -> CStr {
        switch (v) {
            case R::kSourceBet:
                return Caption({kTxtSaMetaSurfaceArea, kTxtSaMetaBetName})();
            case R::kSourceLangmuir:
                return Caption({kTxtSaMetaSurfaceArea, kTxtSaMetaLangmuirName})();
            case R::kSourceEntered:
                return Caption({kTxtSaMetaSurfaceArea, kTxtSaMetaEntered})();
            default:
                return SaMetaText(kTxtSaMetaInvalid);
        }
    };
    // The curve type is the one member here read as 32 bits. The parameters of every listed
    // equation are described whichever curve is chosen, since nothing here tests the selection.
    NMeta::RegisterType(
        typeid(R),
        NMeta::MakeRecordDesc(
            {Member(sa::meta::Describe32(sa::meta::ThicknessCurveName),
                    Caption({kTxtSaMetaThicknessCurve}), &R::equationType),
             Member(DescribeNested(typeid(HalseyEquation)), Caption({kTxtSaMetaHalsey}),
                    &R::halsey),
             Member(DescribeNested(typeid(HarkinsEquation)), Caption({kTxtSaMetaHarkins}),
                    &R::harkins),
             Member(DescribeNested(typeid(qvx::CPlotData)),
                    Caption({kTxtSaMetaPlotOptions}, {kTxtSaMetaGraph}), &R::plot),
             NMeta::SMemberInfo{NMeta::DescribeArray(3, DescribeDouble(), rangeValue, rangeCaption),
                                Caption({kTxtSaMetaConstants}),
                                [](const void* o) -> const void* { return o; }},
             Member(Describe16(), Caption({kTxtSaMetaTabular}), &R::tableSelected),
             Member(Describe16(), Caption({kTxtSaMetaGraph}), &R::graphSelected),
             Member(DescribeNested(typeid(CCarbonEquation)), Caption({kTxtSaMetaCarbon}),
                    &R::carbon),
             SaStoredRange(kTxtSaMetaRange, kTxtSaMetaPressure),
             Member(DescribeNested(typeid(BroekhoffDeBoerEquation)), Caption({kTxtSaMetaBroekhoff}),
                    &R::broekhoff),
             Member(DescribeNested(typeid(UserDefinedEquation)), Caption({kTxtSaMetaUserDefined}),
                    &R::userDefined),
             Member(DescribeNested(typeid(KrukJaroniecSayariEquation)), Caption({kTxtSaMetaKruk}),
                    &R::kruk),
             Member(Describe16(source), Caption({kTxtSaMetaSurfaceArea}, {kTxtSaMetaType}),
                    &R::areaSource),
             Member(DescribeFormatted(DSurfaceArea::Formatter()),
                    Caption({kTxtSaMetaSurfaceArea}, {kTxtSaMetaEntered}), &R::enteredArea)},
            Caption({kTxtSaMetaTPlot})));
}

// The reference table can have any length, so it goes through the point list describer, while the
// fit limits use the alpha-s formatter.
void RegisterAlphaSDescription() {
    using R = CAlphaSReportType;
    NMeta::RegisterType(
        typeid(R),
        NMeta::MakeRecordDesc(
            {Member(DescribePointList(), Caption({kTxtSaMetaReferenceTable}), &R::reference),
             Member(DescribeFormatted(DAlphaS::Formatter()),
                    Caption({kTxtSaMetaRange}, {kTxtSaMetaLow}), &R::fitLow),
             Member(DescribeFormatted(DAlphaS::Formatter()),
                    Caption({kTxtSaMetaRange}, {kTxtSaMetaHigh}), &R::fitHigh),
             SaStoredRange(kTxtSaMetaRange, kTxtSaMetaPressure),
             Member(Describe16(), Caption({kTxtSaMetaTabular}), &R::tableSelected),
             Member(Describe16(), Caption({kTxtSaMetaGraph}), &R::graphSelected),
             Member(DescribeNested(typeid(qvx::CPlotData)), Caption({kTxtSaMetaPlotOptions}),
                    &R::plot),
             Member(NMeta::DescribeText(), Caption({kTxtSaMetaReferenceFile}), &R::referenceFile),
             Member(DescribeFormatted(DSurfaceArea::Formatter()),
                    Caption({kTxtSaMetaSurfaceArea}, {kTxtSaMetaReference}), &R::baseSurfaceArea)},
            Caption({kTxtSaMetaAlphaS})));
}

// Besides the reference points, both the file they are tied to and a free text are described, so
// the reference can be identified from the output.
void RegisterFPlotDescription() {
    using R = CFPlotReportType;
    NMeta::RegisterType(
        typeid(R),
        NMeta::MakeRecordDesc(
            {Member(DescribePointList(), Caption({kTxtSaMetaIsotherm}, {kTxtSaMetaReference}),
                    &R::reference),
             Member(DescribeNested(typeid(CFileSpec)), Caption({kTxtSaMetaReferenceFile}),
                    &R::referenceSample),
             Member(NMeta::DescribeText(), Caption({kTxtSaMetaDescription}), &R::referenceText),
             Member(Describe16(), Caption({kTxtSaMetaTabular}), &R::tableSelected),
             Member(Describe16(), Caption({kTxtSaMetaGraph}), &R::graphSelected),
             Member(DescribeNested(typeid(qvx::CPlotData)),
                    Caption({kTxtSaMetaPlotOptions}, {kTxtSaMetaGraph}), &R::plot),
             SaStoredRange(kTxtSaMetaPressure, kTxtSaMetaRange)},
            Caption({kTxtSaMetaFPlot})));
}

// The members are gathered in a vector first, because the three option flags come from a function
// and cannot be written into a braced list. This type lists no pressure range.
void RegisterFreundlichDescription() {
    using R = CFreundlichReportType;
    std::vector<NMeta::SMemberInfo> members = {
        Member(Describe16(), Caption({kTxtSaMetaMonolayer}, {kTxtSaMetaEntered}),
               &R::relativeToMonolayer),
        Member(DescribeFormatted(DMonolayerCapacity::Formatter()), Caption({kTxtSaMetaMonolayer}),
               &R::monolayerCapacity),
        Member(Describe16(), Caption({kTxtSaMetaTabular}), &R::tableSelected),
        Member(Describe16(), Caption({kTxtSaMetaGraph}), &R::logPlotSelected),
        Member(DescribeNested(typeid(qvx::CPlotData)),
               Caption({kTxtSaMetaPlotOptions}, {kTxtSaMetaGraph}), &R::logPlot),
        Member(Describe16(), Caption({kTxtSaMetaIsotherm}), &R::isothermPlotSelected),
        Member(DescribeNested(typeid(qvx::CPlotData)),
               Caption({kTxtSaMetaPlotOptions}, {kTxtSaMetaIsothermGraph}), &R::isothermPlot)};
    // The flags go after the fixed members; moving them avoids copying their function objects.
    for (NMeta::SMemberInfo& m : SaOptionFlags<R>()) members.push_back(std::move(m));
    NMeta::RegisterType(typeid(R),
                        NMeta::MakeRecordDesc(std::move(members), Caption({kTxtSaMetaFreundlich})));
}

// Built like the Freundlich description, with two pairs of a switch and its entered value:
// monolayer capacity and heat of adsorption. The value is listed even when its switch is off.
void RegisterTemkinDescription() {
    using R = CTemkinReportType;
    std::vector<NMeta::SMemberInfo> members = {
        Member(Describe16(), Caption({kTxtSaMetaMonolayer}, {kTxtSaMetaEntered}), &R::useMonolayer),
        Member(DescribeFormatted(DMonolayerCapacity::Formatter()), Caption({kTxtSaMetaMonolayer}),
               &R::monolayerCapacity),
        Member(Describe16(), Caption({kTxtSaMetaHeat}, {kTxtSaMetaEntered}), &R::useHeat),
        Member(DescribeFormatted(DHeatOfAdsorption::Formatter()), Caption({kTxtSaMetaHeat}),
               &R::heatOfAdsorption),
        Member(Describe16(), Caption({kTxtSaMetaTabular}), &R::resultsSelected),
        Member(Describe16(), Caption({kTxtSaMetaGraph}), &R::temkinPlotSelected),
        Member(DescribeNested(typeid(qvx::CPlotData)),
               Caption({kTxtSaMetaPlotOptions}, {kTxtSaMetaGraph}), &R::temkinPlot),
        Member(Describe16(), Caption({kTxtSaMetaIsotherm}), &R::isothermPlotSelected),
        Member(DescribeNested(typeid(qvx::CPlotData)),
               Caption({kTxtSaMetaPlotOptions}, {kTxtSaMetaIsothermGraph}), &R::isothermPlot)};
    for (NMeta::SMemberInfo& m : SaOptionFlags<R>()) members.push_back(std::move(m));
    // Appended last, so the pressure range follows the option flags.
    members.push_back(SaStoredRange(kTxtSaMetaRange, kTxtSaMetaPressure));
    NMeta::RegisterType(typeid(R),
                        NMeta::MakeRecordDesc(std::move(members), Caption({kTxtSaMetaTemkin})));
}

void RegisterListingDescriptions() {
    // The switch is stored as an array of one, so index 0 is the sole valid position.
    const auto tabular = [](size_t i) {
        return SaMetaText(i == 0 ? kTxtSaMetaTabular : kTxtSaMetaInvalid);
    };
    NMeta::RegisterType(
        typeid(COptionsReportType),
        NMeta::MakeRecordDesc({Member(DescribeArrayOf(1, sizeof(uint16_t), Describe16(), tabular),
                                      Caption({kTxtSaMetaReports}), &COptionsReportType::selected)},
                              Caption({kTxtSaMetaListing})));
    // Here the switch is a single 16-bit word, so it needs no array describer; the caption of the
    // type is the same as for the options listing.
    NMeta::RegisterType(typeid(CSmpLogReportType),
                        NMeta::MakeRecordDesc({Member(Describe16(), Caption({kTxtSaMetaReports}),
                                                      &CSmpLogReportType::selected)},
                                              Caption({kTxtSaMetaListing})));
    using R = CManuIsothermReport;
    // Plots are numbered from 1 in the caption: index 0 gives "(1)" and index 2 gives "(3)".
    const auto plot = [](size_t i) -> CStr {
        if (i >= R::kPlots) return SaMetaText(kTxtSaMetaInvalid);
        // Adding the index to the character '1' yields a digit only up to index 8, so more than
        // nine plots would need a real number conversion.
        const std::u16string number(1, static_cast<char16_t>(u'1' + i));
        return SaMetaJoin(SaMetaText(kTxtSaMetaType), number.c_str(), true);
    };
    NMeta::RegisterType(
        typeid(R),
        NMeta::MakeRecordDesc(
            {Member(DescribeArrayOf(R::kPlots, sizeof(uint16_t), Describe16(), plot),
                    Caption({kTxtSaMetaReports}), &R::plotSelected),
             Member(Describe16(), Caption({kTxtSaMetaOverlays}, {kTxtSaMetaSamples}),
                    &R::drawOverlays),
             Member(DescribeDouble(), Caption({kTxtSaMetaVolume}, {kTxtSaMetaReferenceValue}),
                    &R::referenceValue)},
            Caption({kTxtSaMetaBand})));
}

}  // namespace

// May be called any number of times: the initializer of the local static runs on the first call
// alone, and the language makes concurrent callers wait for it to finish.
void sa::RegisterSurfaceAreaDescriptions() {
    static const bool registered = [] {
        RegisterBetDescription();
        RegisterLangmuirDescription();
        RegisterTPlotDescription();
        RegisterAlphaSDescription();
        RegisterFPlotDescription();
        RegisterFreundlichDescription();
        RegisterTemkinDescription();
        RegisterListingDescriptions();
        // The value carries no meaning; the static just needs something to be initialized with.
        return true;
    }();
    (void)registered;
}
