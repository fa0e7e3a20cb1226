// The reflected descriptions of the surface-area options: the tree a record turns into names each
// setting by its caption and shows its value as the sample log shows it, so that a changed
// setting is found by comparing two trees.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/records/meta.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "desktop/reporttypes/surface_area/acceptance_band_report.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/f_plot_report.h"
#include "desktop/reporttypes/surface_area/freundlich_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/listing_reports.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::MetaCaption;
using satest::MetaNames;
using satest::T;

// Looks only at the node's direct members, so anything described under a base class, which sits in
// m_second, is not found. With equal names the first one wins, and a missing name gives null,
// which callers must check before dereferencing. The pointer belongs to the tree and is valid only
// while that tree lives.
const NMeta::STypeValue* MetaChild(const NMeta::STypeValue& node, const CStr& name) {
    for (const auto& c : node.m_first)
        if (c->m_name == name) return c.get();
    return nullptr;
}

// Describes one object twice, around a single changed switch, and expects the two trees to differ
// at that switch in both the shown text and the plain value.
TEST(MPDescription, AnOutputSwitchIsNamedByItsElementCaptionAndShownAsYesOrNo) {
    RegisterThicknessEquationDescriptions();
    CMPMethodReportType mp;
    // The tree is a snapshot: setting outputs[1] afterwards must leave this one unchanged, or the
    // comparison below would have nothing to find.
    const NMeta::STypeValue before = NMeta::Describe(&mp);
    mp.outputs[1] = 1;
    const NMeta::STypeValue after = NMeta::Describe(&mp);
    // Seven members in their order, the range last.
    ASSERT_EQ(after.m_first.size(), 7u) << MetaNames(after);
    EXPECT_EQ(after.m_first[0]->m_name, T(8776));
    EXPECT_EQ(after.m_first[0]->m_display, T(8771)) << "Harkins-Jura by default";
    EXPECT_EQ(after.m_first[6]->m_name, MetaCaption({3566}, {3514}));

    // Both lookups can give null, so they are asserted before any member is indexed.
    const NMeta::STypeValue* reports[] = {MetaChild(before, T(3564)), MetaChild(after, T(3564))};
    ASSERT_TRUE(reports[0] && reports[1]) << MetaNames(after);
    ASSERT_EQ(reports[1]->m_first.size(), 6u);
    // Array elements keep their positions in the tree, so m_first[1] describes outputs[1]. It goes
    // from 0, shown as T(1481), to 1, shown as T(1480).
    const NMeta::STypeValue& was = *reports[0]->m_first[1];
    const NMeta::STypeValue& now = *reports[1]->m_first[1];
    EXPECT_EQ(now.m_name, MetaCaption({3525}, {3581, 3584}));
    EXPECT_EQ(was.m_display, T(1481));
    EXPECT_EQ(now.m_display, T(1480));
    EXPECT_NE(was.m_value, now.m_value) << "the change is seen by comparing the plain values";
    EXPECT_EQ(reports[1]->m_first[0]->m_name, T(3567));
    EXPECT_EQ(reports[1]->m_first[5]->m_name, T(3578));
}

// Changes one column code and one plot overlay from their defaults, then checks that captions
// stand in for the stored codes while the unchanged first column keeps its default caption.
TEST(MPDescription, ColumnsAndPlotsAreNamedByWhatTheyShow) {
    CMPMethodReportType mp;
    mp.columns.SetColumn(2, MPColumnArray::kAreaDist);
    mp.plots[3].overlay = MPPlotData::kOverlaySamples;
    const NMeta::STypeValue tree = NMeta::Describe(&mp);
    const NMeta::STypeValue* columns = MetaChild(tree, T(3589));
    ASSERT_NE(columns, nullptr) << MetaNames(tree);
    // MetaChild cannot reach the codes because it does not search m_second. The path is therefore
    // the column array, its single base, and that base's single member, which holds the six codes.
    ASSERT_EQ(columns->m_second.size(), 1u) << "the codes belong to the column array's base";
    ASSERT_EQ(columns->m_second[0]->m_first.size(), 1u);
    const NMeta::STypeValue& codes = *columns->m_second[0]->m_first[0];
    ASSERT_EQ(codes.m_first.size(), 6u);
    EXPECT_EQ(codes.m_first[0]->m_display, MetaCaption({8819}, {3581}));
    // SetColumn counts from 0 while the tree names elements from 1, so column 2 is m_first[2] and
    // is named "3".
    EXPECT_EQ(codes.m_first[2]->m_display, MetaCaption({8779}, {3581}));
    EXPECT_EQ(codes.m_first[2]->m_name, CStr(u"3"));

    const NMeta::STypeValue* plots = MetaChild(tree, T(3559));
    ASSERT_NE(plots, nullptr);
    ASSERT_EQ(plots->m_first.size(), 4u);
    const NMeta::STypeValue& fourth = *plots->m_first[3];
    // The plot's name is the same caption that its kind member displays further down. Setting the
    // overlay to samples does not alter that name; it shows only in the overlay member.
    EXPECT_EQ(fourth.m_name, MetaCaption({8779}, {3581}));
    const NMeta::STypeValue* overlay = MetaChild(fourth, T(3465));
    const NMeta::STypeValue* kind = MetaChild(fourth, MetaCaption({3597}, {3465}));
    ASSERT_TRUE(overlay && kind) << MetaNames(fourth);
    EXPECT_EQ(overlay->m_display, T(3434));
    EXPECT_EQ(kind->m_display, MetaCaption({8779}, {3581}));
}

TEST(SummaryDescription, ResultTypesHaveTheirCaptions) {
    struct SCase {
        uint16_t type;
        CStr caption;
    };
    // Codes 31 and 400 must both give T(3433), while 30 still has a caption of its own, so a code
    // without a specific caption yields a text rather than an error.
    const SCase cases[] = {
        {0, MetaCaption({3627}, {8785, 8794})},
        {7, MetaCaption({3525, 3581}, {8786, 8765, 3604})},
        {15, T(8796)},
        {19, MetaCaption({8797}, {8789})},
        {30, MetaCaption({3642, 3581}, {8791, 8784, 3591})},
        {31, T(3433)},
        {400, T(3433)},
    };
    // Comparing as UTF-8 lets a failed expectation print legible text.
    for (const SCase& c : cases)
        EXPECT_EQ(CSummaryPassFail::GetResultTypeCaption(c.type).ToUtf8(), c.caption.ToUtf8())
            << c.type;
}

// Sets values in the third test and switches one item off, so that positions, names and displayed
// values can each be told from their neighbours.
TEST(SummaryDescription, TheItemsAndTestsAreDescribedInTheirOrder) {
    CSummaryReportType summary;
    summary.passFail[2].enabled = 1;
    summary.passFail[2].resultType = CSummaryPassFail::kAdsTotalPoreVolume;
    summary.passFail[2].minimum = 0.5;
    summary.mpPoreVolume = 0;
    const NMeta::STypeValue tree = NMeta::Describe(&summary);
    // 42 entries, the first a place holder that describes nothing.
    ASSERT_EQ(tree.m_first.size(), 41u) << MetaNames(tree);
    EXPECT_EQ(tree.m_first[0]->m_name, CSummaryPassFail::GetResultTypeCaption(0));
    EXPECT_EQ(tree.m_first[1]->m_name, MetaCaption({3514}, {8785, 8794}));
    EXPECT_EQ(tree.m_first[1]->m_display, CStr(u"0"));
    EXPECT_EQ(tree.m_first[9]->m_display, CStr(u"0.95")) << "a relative pressure, plainly";
    // A summary item carries the same caption as the result type it belongs to, so code 21 finds
    // the switch set through mpPoreVolume. That was set to 0, hence T(1481).
    const NMeta::STypeValue* mp = MetaChild(tree, CSummaryPassFail::GetResultTypeCaption(21));
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(mp->m_display, T(1481));
    EXPECT_EQ(tree.m_first.back()->m_name, MetaCaption({3607, 3581}, {8802}));

    const NMeta::STypeValue* tests = MetaChild(tree, T(8783));
    ASSERT_NE(tests, nullptr);
    ASSERT_EQ(tests->m_first.size(), 4u);
    // passFail[2] is the third test: index 2 in the tree, but named "3".
    const NMeta::STypeValue& third = *tests->m_first[2];
    EXPECT_EQ(third.m_name, CStr(u"3")) << "the tests are named by their numbers";
    ASSERT_EQ(third.m_first.size(), 10u) << MetaNames(third);
    EXPECT_EQ(third.m_first[0]->m_display, T(1480));
    // The stored code is displayed as a caption. kAdsTotalPoreVolume must therefore equal 7 for
    // this to hold.
    EXPECT_EQ(third.m_first[1]->m_display, CSummaryPassFail::GetResultTypeCaption(7));
    // The limits are shown as the tested result is: a pore volume with its unit.
    const NMeta::STypeValue& minimum = *third.m_first[6];
    EXPECT_EQ(minimum.m_name, MetaCaption({3451}, {3599}));
    // The expected text comes from the value class's own formatter instead of a literal, so the
    // check does not depend on which volume unit is selected.
    EXPECT_EQ(minimum.m_display,
              DPoreVolume(0.5).FormatDisplay() + u" " + DPoreVolume::Formatter().GetUnitsText());
}

}  // namespace

namespace {

TEST(SurfaceAreaDescriptions, EveryTypeListsItsMembersUnderItsCaption) {
    struct SCase {
        std::unique_ptr<CReportTypeBase> type;
        unsigned caption;
        size_t members;
        CStr first, last;
    };
    // A plain array is used because each case owns a unique_ptr and cannot be copied out of an
    // initializer list. Where a type has one member, as the options report does, first and last
    // name the same node.
    SCase cases[] = {
        {std::make_unique<CBETReportType>(), 3403, 8, T(3561), T(3576)},
        {std::make_unique<CLangmuirReportType>(), 3404, 10, MetaCaption({3569}, {3568}), T(3576)},
        {std::make_unique<CTPlotReportType>(), 3405, 14, T(8776), MetaCaption({3627}, {3460})},
        {std::make_unique<CAlphaSReportType>(), 3416, 9, T(8768), MetaCaption({3627}, {3570})},
        {std::make_unique<CFPlotReportType>(), 3417, 7, MetaCaption({3580}, {3570}),
         MetaCaption({3514}, {3566})},
        {std::make_unique<CFreundlichReportType>(), 3413, 10, MetaCaption({8808}, {3460}),
         MetaCaption({3552}, {3612})},
        {std::make_unique<CTemkinReportType>(), 3414, 13, MetaCaption({8808}, {3460}),
         MetaCaption({3566}, {3514})},
        {std::make_unique<COptionsReportType>(), 3401, 1, T(3564), T(3564)},
        {std::make_unique<CSmpLogReportType>(), 3401, 1, T(3564), T(3564)},
        {std::make_unique<CManuIsothermReport>(), 3411, 3, T(3564), MetaCaption({3525}, {3641})},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.caption);
        // typeid on the dereferenced base pointer gives the concrete report type, which is the key
        // for the lookup. Describe also receives only a base pointer, yet must list the concrete
        // type's members, for example 14 for the t-plot and 8 for BET.
        const NMeta::STypeDesc& desc = NMeta::FindTypeDesc(typeid(*c.type));
        ASSERT_TRUE(desc.describe) << "registered";
        EXPECT_EQ(desc.getter(), T(c.caption));
        const NMeta::STypeValue tree = NMeta::Describe(c.type.get());
        // Asserting the count first also guarantees that front() and back() have an element, since
        // each expected count is at least 1.
        ASSERT_EQ(tree.m_first.size(), c.members) << MetaNames(tree);
        EXPECT_EQ(tree.m_first.front()->m_name, c.first);
        EXPECT_EQ(tree.m_first.back()->m_name, c.last);
    }
}

// Covers the ways a member can be displayed: a code as a caption, a quantity with its unit, plain
// numbers, switches, and numbered table points.
TEST(SurfaceAreaDescriptions, ValuesAreShownByTheirCaptionsAndUnits) {
    CTPlotReportType tplot;
    tplot.areaSource = CTPlotReportType::kSourceEntered;
    tplot.enteredArea = 250;
    tplot.correction = 0.975;
    const NMeta::STypeValue t = NMeta::Describe(&tplot);
    const NMeta::STypeValue* source = MetaChild(t, MetaCaption({3627}, {3465}));
    ASSERT_NE(source, nullptr) << MetaNames(t);
    // Both ids are main texts here, joined by a comma, whereas the member's name puts its second
    // id in parentheses.
    EXPECT_EQ(source->m_display, MetaCaption({3627, 3460}));
    const NMeta::STypeValue* area = MetaChild(t, MetaCaption({3627}, {3460}));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->m_display,
              DSurfaceArea(250).FormatDisplay() + u" " + DSurfaceArea::Formatter().GetUnitsText());
    // The thickness range and its correction factor: one array of three plain numbers.
    const NMeta::STypeValue* range = MetaChild(t, T(3475));
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->m_first.size(), 3u);
    EXPECT_EQ(range->m_first[0]->m_name, MetaCaption({8782, 3549}));
    EXPECT_EQ(range->m_first[0]->m_display, CStr(u"3.5"));
    // The correction is set through its own field but appears as the third element of the range,
    // so 0.975 is expected at index 2 while index 0 keeps its default of 3.5.
    EXPECT_EQ(range->m_first[2]->m_display, CStr(u"0.975"));

    CBETReportType bet;
    bet.outputs = {1, 0, 1, 0};
    const NMeta::STypeValue b = NMeta::Describe(&bet);
    const NMeta::STypeValue* outputs = MetaChild(b, T(3564));
    ASSERT_NE(outputs, nullptr);
    ASSERT_EQ(outputs->m_first.size(), 4u);
    // With outputs {1, 0, 1, 0}, index 2 is on and index 3 is off, which checks that neighbouring
    // switches are not mixed up.
    EXPECT_EQ(outputs->m_first[2]->m_name, MetaCaption({3568, 3580}));
    EXPECT_EQ(outputs->m_first[2]->m_display, T(1480));
    EXPECT_EQ(outputs->m_first[3]->m_display, T(1481));
    const NMeta::STypeValue* switches = MetaChild(b, T(3561));
    ASSERT_NE(switches, nullptr);
    ASSERT_EQ(switches->m_first.size(), 6u);
    // The ", Y (2)" part is literal text after the resource caption, not a resource of its own.
    EXPECT_EQ(switches->m_first[5]->m_name, T(3573) + u", Y (2)");

    // A reference table lists each point, numbered from 1.
    CAlphaSReportType alphaS;
    alphaS.reference = {CMMPoint(0.1, 0.25), CMMPoint(0.2, 0.5), CMMPoint(0.3, 0.75)};
    const NMeta::STypeValue a = NMeta::Describe(&alphaS);
    const NMeta::STypeValue* reference = MetaChild(a, T(8768));
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(reference->m_first.size(), 3u);
    EXPECT_EQ(reference->m_first[2]->m_name, CStr(u"3"));

    CManuIsothermReport band;
    const NMeta::STypeValue m = NMeta::Describe(&band);
    ASSERT_FALSE(m.m_first.empty());
    ASSERT_EQ(m.m_first[0]->m_first.size(), 4u);
    // The suffix is the plot's number counted from 1, so index 3 ends in "(4)".
    EXPECT_EQ(m.m_first[0]->m_first[3]->m_name, T(3465) + u" (4)");
    EXPECT_EQ(m.m_first[0]->m_first[2]->m_display, T(1480)) << "the third plot is on by default";
}

}  // namespace
