// The reflected descriptions of the surface-area options: the tree a record turns into names each
// setting by its caption and shows its value as the sample log shows it, so that a changed
// setting is found by comparing two trees.
#include <gtest/gtest.h>

#include <string>

#include "desktop/records/meta.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::T;

// The text of a caption written with its joins: "m (n, o)".
CStr MetaCaption(std::initializer_list<unsigned> main, std::initializer_list<unsigned> qual = {}) {
    CStr out;
    for (unsigned id : main) out += (out.IsEmpty() ? CStr() : CStr(u", ")) + T(id);
    if (qual.size() == 0) return out;
    CStr inner;
    for (unsigned id : qual) inner += (inner.IsEmpty() ? CStr() : CStr(u", ")) + T(id);
    return out + u" (" + inner + u")";
}

const NMeta::STypeValue* MetaChild(const NMeta::STypeValue& node, const CStr& name) {
    for (const auto& c : node.m_first)
        if (c->m_name == name) return c.get();
    return nullptr;
}

// The names of a node's member nodes, for failure messages.
std::string MetaNames(const NMeta::STypeValue& node) {
    std::string out;
    for (const auto& c : node.m_first) out += c->m_name.ToUtf8() + " | ";
    return out;
}

TEST(MPDescription, AnOutputSwitchIsNamedByItsElementCaptionAndShownAsYesOrNo) {
    RegisterThicknessEquationDescriptions();
    CMPMethodReportType mp;
    const NMeta::STypeValue before = NMeta::Describe(&mp);
    mp.outputs[1] = 1;
    const NMeta::STypeValue after = NMeta::Describe(&mp);
    // Seven members in their order, the range last.
    ASSERT_EQ(after.m_first.size(), 7u) << MetaNames(after);
    EXPECT_EQ(after.m_first[0]->m_name, T(8776));
    EXPECT_EQ(after.m_first[0]->m_display, T(8771)) << "Harkins-Jura by default";
    EXPECT_EQ(after.m_first[6]->m_name, MetaCaption({3566}, {3514}));

    const NMeta::STypeValue* reports[] = {MetaChild(before, T(3564)), MetaChild(after, T(3564))};
    ASSERT_TRUE(reports[0] && reports[1]) << MetaNames(after);
    ASSERT_EQ(reports[1]->m_first.size(), 6u);
    const NMeta::STypeValue& was = *reports[0]->m_first[1];
    const NMeta::STypeValue& now = *reports[1]->m_first[1];
    EXPECT_EQ(now.m_name, MetaCaption({3525}, {3581, 3584}));
    EXPECT_EQ(was.m_display, T(1481));
    EXPECT_EQ(now.m_display, T(1480));
    EXPECT_NE(was.m_value, now.m_value) << "the change is seen by comparing the plain values";
    EXPECT_EQ(reports[1]->m_first[0]->m_name, T(3567));
    EXPECT_EQ(reports[1]->m_first[5]->m_name, T(3578));
}

TEST(MPDescription, ColumnsAndPlotsAreNamedByWhatTheyShow) {
    CMPMethodReportType mp;
    mp.columns.SetColumn(2, MPColumnArray::kAreaDist);
    mp.plots[3].overlay = MPPlotData::kOverlaySamples;
    const NMeta::STypeValue tree = NMeta::Describe(&mp);
    const NMeta::STypeValue* columns = MetaChild(tree, T(3589));
    ASSERT_NE(columns, nullptr) << MetaNames(tree);
    ASSERT_EQ(columns->m_second.size(), 1u) << "the codes belong to the column array's base";
    ASSERT_EQ(columns->m_second[0]->m_first.size(), 1u);
    const NMeta::STypeValue& codes = *columns->m_second[0]->m_first[0];
    ASSERT_EQ(codes.m_first.size(), 6u);
    EXPECT_EQ(codes.m_first[0]->m_display, MetaCaption({8819}, {3581}));
    EXPECT_EQ(codes.m_first[2]->m_display, MetaCaption({8779}, {3581}));
    EXPECT_EQ(codes.m_first[2]->m_name, CStr(u"3"));

    const NMeta::STypeValue* plots = MetaChild(tree, T(3559));
    ASSERT_NE(plots, nullptr);
    ASSERT_EQ(plots->m_first.size(), 4u);
    const NMeta::STypeValue& fourth = *plots->m_first[3];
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
    const SCase cases[] = {
        {0, MetaCaption({3627}, {8785, 8794})},
        {7, MetaCaption({3525, 3581}, {8786, 8765, 3604})},
        {15, T(8796)},
        {19, MetaCaption({8797}, {8789})},
        {30, MetaCaption({3642, 3581}, {8791, 8784, 3591})},
        {31, T(3433)},
        {400, T(3433)},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CSummaryPassFail::GetResultTypeCaption(c.type).ToUtf8(), c.caption.ToUtf8())
            << c.type;
}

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
    const NMeta::STypeValue* mp = MetaChild(tree, CSummaryPassFail::GetResultTypeCaption(21));
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(mp->m_display, T(1481));
    EXPECT_EQ(tree.m_first.back()->m_name, MetaCaption({3607, 3581}, {8802}));

    const NMeta::STypeValue* tests = MetaChild(tree, T(8783));
    ASSERT_NE(tests, nullptr);
    ASSERT_EQ(tests->m_first.size(), 4u);
    const NMeta::STypeValue& third = *tests->m_first[2];
    EXPECT_EQ(third.m_name, CStr(u"3")) << "the tests are named by their numbers";
    ASSERT_EQ(third.m_first.size(), 10u) << MetaNames(third);
    EXPECT_EQ(third.m_first[0]->m_display, T(1480));
    EXPECT_EQ(third.m_first[1]->m_display, CSummaryPassFail::GetResultTypeCaption(7));
    // The limits are shown as the tested result is: a pore volume with its unit.
    const NMeta::STypeValue& minimum = *third.m_first[6];
    EXPECT_EQ(minimum.m_name, MetaCaption({3451}, {3599}));
    EXPECT_EQ(minimum.m_display,
              DPoreVolume(0.5).FormatDisplay() + u" " + DPoreVolume::Formatter().GetUnitsText());
}

}  // namespace
