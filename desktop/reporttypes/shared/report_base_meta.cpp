#include "desktop/reporttypes/shared/report_base_meta.h"

#include <array>
#include <cstdint>
#include <typeinfo>
#include <utility>

#include "desktop/calc/plot_data.h"
#include "desktop/core/defaults.h"
#include "desktop/records/meta.h"
#include "desktop/report/overlay_list.h"
#include "desktop/report/pressure_range.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/surface_area/sa_meta.h"
#include "desktop/sample/mm_point.h"

namespace {

using sa::meta::DescribeArrayOf;
using sa::meta::DescribeDouble;
using sa::meta::Member;

// The element names of the two arrays of the plot options, by index.
CStr BaseMetaAxisName(size_t i) {
    return AxisChoiceText(static_cast<int32_t>(i));
}
CStr BaseMetaRangeName(size_t i) {
    return TwoChoiceText(static_cast<int32_t>(i));
}

void RegisterPointDescription() {
    // The coordinates, x then y, are one array of two reals named "1" and "2".
    NMeta::RegisterType(
        typeid(CMMPoint),
        NMeta::MakeRecordDesc({NMeta::SMemberInfo{
            NMeta::DescribeArray(2, DescribeDouble(),
                                 [](const void* o, size_t i) -> const void* {
                                     const auto* p = static_cast<const CMMPoint*>(o);
                                     return i == 0 ? &p->m_x : &p->m_y;
                                 }),
            NMeta::TextFromId(kTxtBaseMetaCoordinates), [](const void* o) { return o; }}}));
}

// The plot options keep their range as four numbers; the description shows them as the two
// corner points (minimum, maximum) that the stored form writes.
NMeta::STypeValue& DescribePlotRanges(const NMeta::SMemberDesc& d, NMeta::STypeValue& node) {
    if (!d.object) {
        NMeta::AddNullMember(d, node);
        return node;
    }
    const auto& plot = *static_cast<const qvx::CPlotData*>(d.object);
    const std::array<CMMPoint, 2> corners = {CMMPoint(plot.m_xMin, plot.m_yMin),
                                             CMMPoint(plot.m_xMax, plot.m_yMax)};
    // Each corner is described by the description of its own class, in the array's member list.
    const NMeta::DescribeFn corner =
        NMeta::DescribeRecordPointer([](const void* o) -> const std::type_info& {
            return typeid(*static_cast<const CMMPoint*>(o));
        });
    return DescribeArrayOf(corners.size(), sizeof(CMMPoint), corner, BaseMetaRangeName)(
        NMeta::SMemberDesc{corners.data(), d.getter}, node);
}

void RegisterPlotDataDescription() {
    using P = qvx::CPlotData;
    NMeta::RegisterType(
        typeid(P),
        NMeta::MakeRecordDesc(
            {NMeta::SMemberInfo{
                 // The five flags lie one after the other, as the stored form writes them.
                 NMeta::DescribeArray(
                     5, NMeta::DescribePlain<uint16_t>(),
                     [](const void* o, size_t i) -> const void* {
                         const auto* p = static_cast<const P*>(o);
                         const uint16_t* flags[] = {&p->m_showFirst, &p->m_showSecond, &p->m_xAuto,
                                                    &p->m_yAuto, &p->m_fifth};
                         return flags[i];
                     },
                     BaseMetaAxisName),
                 NMeta::TextFromId(kTxtBaseMetaPlotFlags), [](const void* o) { return o; }},
             NMeta::SMemberInfo{DescribePlotRanges, NMeta::TextFromId(kTxtBaseMetaAxisRanges),
                                [](const void* o) { return o; }}},
            NMeta::TextFromId(kTxtBaseMetaPlotOptions)));
}

// A member of the range read through its getter: the range keeps its fields to itself.
template <class V>
NMeta::SMemberInfo RangeMember(NMeta::DescribeFn describe, NMeta::TextGetter name,
                               V (CPressureRange::*get)() const) {
    NMeta::DescribeFn read = [describe = std::move(describe), get](
                                 const NMeta::SMemberDesc& d,
                                 NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const V value = (static_cast<const CPressureRange*>(d.object)->*get)();
        return describe(NMeta::SMemberDesc{&value, d.getter}, node);
    };
    return NMeta::SMemberInfo{std::move(read), std::move(name), [](const void* o) { return o; }};
}

void RegisterPressureRangeDescription() {
    const auto pressure = [](unsigned which) {
        return NMeta::JoinParen(NMeta::TextFromId(kTxtBaseMetaPressure), NMeta::TextFromId(which));
    };
    NMeta::RegisterType(
        typeid(CPressureRange),
        NMeta::MakeRecordDesc(
            {RangeMember(DescribeDouble(), pressure(kTxtBaseMetaLow), &CPressureRange::GetLow),
             RangeMember(DescribeDouble(), pressure(kTxtBaseMetaHigh), &CPressureRange::GetHigh),
             RangeMember(sa::meta::Describe16(), NMeta::TextFromId(kTxtBaseMetaRelative),
                         &CPressureRange::GetFlag)}));
}

// The overlay files: their paths and their second texts, each list all 25 places, empty ones
// included, so that a file added or removed shows as the one place that changed.
void RegisterOverlayListDescription() {
    const auto list = [](const std::array<CStr, OverlayList::kEntries> OverlayList::*texts) {
        return NMeta::DescribeArray(OverlayList::kEntries, NMeta::DescribeText(),
                                    [texts](const void* o, size_t i) -> const void* {
                                        return &(static_cast<const OverlayList*>(o)->*texts)[i];
                                    });
    };
    NMeta::RegisterType(
        typeid(OverlayList),
        NMeta::MakeRecordDesc(
            {NMeta::SMemberInfo{list(&OverlayList::m_paths), NMeta::TextFromId(kTxtBaseMetaFiles),
                                [](const void* o) { return o; }},
             NMeta::SMemberInfo{list(&OverlayList::m_secondTexts),
                                NMeta::TextFromId(kTxtBaseMetaFileTexts),
                                [](const void* o) { return o; }}},
            NMeta::TextFromId(kTxtBaseMetaOverlays)));
}

void RegisterReportTypeBaseDescription() {
    // The range is described by the class of the range object itself.
    const NMeta::DescribeFn range =
        NMeta::DescribeRecordPointer([](const void* o) -> const std::type_info& {
            return typeid(*static_cast<const CPressureRange*>(o));
        });
    NMeta::RegisterType(
        typeid(CReportType),
        NMeta::MakeRecordDesc({Member(range,
                                      NMeta::JoinParen(NMeta::TextFromId(kTxtBaseMetaRange),
                                                       NMeta::TextFromId(kTxtBaseMetaPressure)),
                                      &CReportType::pressureRange)}));
}

}  // namespace

void RegisterReportBaseDescriptions() {
    static const bool registered = [] {
        RegisterPointDescription();
        RegisterPlotDataDescription();
        RegisterPressureRangeDescription();
        RegisterReportTypeBaseDescription();
        RegisterOverlayListDescription();
        return true;
    }();
    (void)registered;
}
