// The descriptions every report type's options stand on: the pressure range, the plot options
// with their corner points, and the report-type base, walked as a record's listing of changed
// values walks them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/calc/plot_data.h"
#include "desktop/records/meta.h"
#include "desktop/report/pressure_range.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/shared/report_base_meta.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"

namespace {

CStr BaseMetaText(unsigned id) {
    return CStr::CStrFromResource(id);
}

// "a (b)", written out here from the two texts.
CStr BaseMetaJoined(unsigned a, unsigned b) {
    return BaseMetaText(a) + CStr(u" (") + BaseMetaText(b) + CStr(u")");
}

std::string BaseMetaNames(const NMeta::STypeValue& node) {
    std::string out;
    for (const auto& c : node.m_first) out += c->m_name.ToUtf8() + " | ";
    return out;
}

// The member node of that name; fails the test when there is none.
const NMeta::STypeValue* BaseMetaMember(const NMeta::STypeValue& node, const CStr& name) {
    for (const auto& c : node.m_first)
        if (c->m_name == name) return c.get();
    ADD_FAILURE() << "no member \"" << name.ToUtf8() << "\" among " << BaseMetaNames(node);
    return nullptr;
}

struct SBaseMetaLeaf {
    CStr name;
    const char* value;
    CStr shown;
};

void ExpectBaseMetaLeaves(const NMeta::STypeValue& node, const std::vector<SBaseMetaLeaf>& leaves) {
    ASSERT_EQ(node.m_first.size(), leaves.size()) << BaseMetaNames(node);
    for (size_t i = 0; i < leaves.size(); ++i) {
        const NMeta::STypeValue& leaf = *node.m_first[i];
        EXPECT_EQ(leaf.m_name.ToUtf8(), leaves[i].name.ToUtf8()) << "member " << i;
        EXPECT_EQ(leaf.m_value.ToUtf8(), leaves[i].value) << leaves[i].name.ToUtf8();
        EXPECT_EQ(leaf.m_display.ToUtf8(), leaves[i].shown.ToUtf8()) << leaves[i].name.ToUtf8();
        EXPECT_TRUE(leaf.m_first.empty() && leaf.m_second.empty()) << leaves[i].name.ToUtf8();
    }
}

// A range's three members: its bounds and whether they are relative pressures.
void ExpectRangeMembers(const NMeta::STypeValue& range, const char* low, const char* high,
                        bool relative) {
    ExpectBaseMetaLeaves(
        range, {{BaseMetaJoined(3514, 3541), low, CStr::FromUtf8(low)},
                {BaseMetaJoined(3514, 3542), high, CStr::FromUtf8(high)},
                {BaseMetaText(3543), relative ? "1" : "0", BaseMetaText(relative ? 1480 : 1481)}});
}

// The plot options' corner points: two nodes named by their corner, each holding the point's
// coordinates node with x and y.
void ExpectCorners(const NMeta::STypeValue& ranges, const char* (&xy)[2][2]) {
    EXPECT_EQ(ranges.m_name, BaseMetaText(3571));
    EXPECT_TRUE(ranges.m_value.IsEmpty() && ranges.m_display.IsEmpty());
    ASSERT_EQ(ranges.m_first.size(), 2u) << BaseMetaNames(ranges);
    const CStr cornerNames[] = {BaseMetaText(3574), BaseMetaText(3575)};
    for (size_t i = 0; i < 2; ++i) {
        const NMeta::STypeValue& corner = *ranges.m_first[i];
        EXPECT_EQ(corner.m_name.ToUtf8(), cornerNames[i].ToUtf8());
        ASSERT_EQ(corner.m_first.size(), 1u) << "corner " << i;
        const NMeta::STypeValue& coordinates = *corner.m_first[0];
        EXPECT_EQ(coordinates.m_name, BaseMetaText(3565));
        EXPECT_TRUE(coordinates.m_value.IsEmpty() && coordinates.m_display.IsEmpty());
        ExpectBaseMetaLeaves(coordinates, {{CStr(u"1"), xy[i][0], CStr::FromUtf8(xy[i][0])},
                                           {CStr(u"2"), xy[i][1], CStr::FromUtf8(xy[i][1])}});
    }
}

class ReportBaseDescriptions : public ::testing::Test {
protected:
    void SetUp() override { RegisterReportBaseDescriptions(); }
};

TEST_F(ReportBaseDescriptions, PlotOptionsShowTheirFiveFlagsAndTheirTwoCornerPoints) {
    qvx::CPlotData plot;
    plot.m_showFirst = 1;
    plot.m_showSecond = 0;
    plot.m_xAuto = 0;
    plot.m_yAuto = 1;
    plot.m_fifth = 7;
    plot.m_xMin = 0.05;
    plot.m_yMin = 12.5;
    plot.m_xMax = 0.35;
    plot.m_yMax = -4e-7;
    EXPECT_EQ(NMeta::FindTypeDesc(typeid(plot)).getter().ToUtf8(), BaseMetaText(3569).ToUtf8());

    const NMeta::STypeValue root = NMeta::Describe(&plot);
    EXPECT_TRUE(root.m_second.empty());
    ASSERT_EQ(root.m_first.size(), 2u) << BaseMetaNames(root);
    const NMeta::STypeValue& flags = *root.m_first[0];
    EXPECT_EQ(flags.m_name, BaseMetaText(3561));
    // The flags are named by what an axis can show: quantity, pressure, relative pressure on X
    // and on Y, time.
    const CStr relative = BaseMetaText(3573);
    ExpectBaseMetaLeaves(flags, {{BaseMetaText(3572), "1", CStr(u"1")},
                                 {BaseMetaText(3524), "0", CStr(u"0")},
                                 {relative + CStr(u", X"), "0", CStr(u"0")},
                                 {relative + CStr(u", Y"), "1", CStr(u"1")},
                                 {BaseMetaText(3559), "7", CStr(u"7")}});
    const char* corners[2][2] = {{"0.05", "12.5"}, {"0.35", "-4e-07"}};
    ExpectCorners(*root.m_first[1], corners);
}

// Every node of a tree as "path = value text", in walk order.
void FlattenBaseMetaTree(const NMeta::STypeValue& node, const std::string& path,
                         std::vector<std::string>& out) {
    out.push_back(path + " = " + node.m_value.ToUtf8());
    for (const auto& c : node.m_first)
        FlattenBaseMetaTree(*c, path + "/" + c->m_name.ToUtf8(), out);
    for (const auto& c : node.m_second)
        FlattenBaseMetaTree(*c, path + "//" + c->m_name.ToUtf8(), out);
}

TEST_F(ReportBaseDescriptions, ChangingOneBoundOfThePlotChangesExactlyOneValueOfTheWalk) {
    qvx::CPlotData before;
    qvx::CPlotData after;
    after.m_yMax = 1000.000001;
    std::vector<std::string> a;
    std::vector<std::string> b;
    FlattenBaseMetaTree(NMeta::Describe(&before), "", a);
    FlattenBaseMetaTree(NMeta::Describe(&after), "", b);
    ASSERT_EQ(a.size(), b.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) changed.push_back(a[i] + " -> " + b[i]);
    ASSERT_EQ(changed.size(), 1u) << ::testing::PrintToString(changed);
    const std::string high = "/" + BaseMetaText(3571).ToUtf8() + "/" + BaseMetaText(3575).ToUtf8() +
                             "/" + BaseMetaText(3565).ToUtf8() + "/2";
    EXPECT_EQ(changed[0], high + " = 1000 -> " + high + " = 1000.000001");
}

TEST_F(ReportBaseDescriptions, APressureRangeShowsItsBoundsAndWhetherTheyAreRelative) {
    struct SRangeCase {
        CPressureRange range;
        const char* low;
        const char* high;
        bool relative;
    };
    const SRangeCase cases[] = {
        {CPressureRange(), "0", "1", true},
        {CPressureRange(0.05, 0.3, 1), "0.05", "0.3", true},
        // An absolute range over every pressure a point can have, in mmHg.
        {CPressureRange(-380000, 380000, 0), "-380000", "380000", false},
        {CPressureRange(0.35, 0.0125, 1), "0.35", "0.0125", true},
    };
    for (const SRangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.low) + " to " + c.high);
        const NMeta::STypeValue root = NMeta::Describe(&c.range);
        EXPECT_TRUE(root.m_second.empty());
        ExpectRangeMembers(root, c.low, c.high, c.relative);
    }
}

TEST_F(ReportBaseDescriptions, TheReportTypeBaseShowsItsRangeUnderItsOwnName) {
    CBETReportType bet;
    bet.pressureRange.Set(0.05, 0.25, 1);
    const NMeta::STypeDesc& desc = NMeta::FindTypeDesc(typeid(CReportType));
    ASSERT_TRUE(desc.describe);
    EXPECT_TRUE(desc.getter().IsEmpty()) << "the base has no type name";
    NMeta::STypeValue root;
    const CReportType& base = bet;
    desc.describe(NMeta::SMemberDesc{&base, desc.getter}, root);
    ASSERT_EQ(root.m_first.size(), 1u) << BaseMetaNames(root);
    EXPECT_TRUE(root.m_second.empty());
    const NMeta::STypeValue& range = *root.m_first[0];
    EXPECT_EQ(range.m_name.ToUtf8(), BaseMetaJoined(3566, 3514).ToUtf8());
    EXPECT_TRUE(range.m_value.IsEmpty() && range.m_display.IsEmpty());
    ExpectRangeMembers(range, "0.05", "0.25", true);
}

// The program's own registrations at start-up: the report types of the catalogue walk with their
// range and plot options filled.
TEST(ReportTypeDescriptions, RangeAndPlotOptionsOfTheCataloguedTypesAreFilled) {
    RegisterReportTypeCatalogue(false);

    CBETReportType bet;
    bet.pressureRange.Set(0.01, 0.3, 1);
    const NMeta::STypeValue betTree = NMeta::Describe(&bet);
    if (const auto* range = BaseMetaMember(betTree, BaseMetaJoined(3514, 3566)))
        ExpectRangeMembers(*range, "0.01", "0.3", true);

    CTPlotReportType tPlot;
    tPlot.pressureRange.Set(0, 760, 0);
    tPlot.plot.m_xAuto = 0;
    tPlot.plot.m_xMin = 3.5;
    tPlot.plot.m_xMax = 10;
    const NMeta::STypeValue tTree = NMeta::Describe(&tPlot);
    if (const auto* range = BaseMetaMember(tTree, BaseMetaJoined(3566, 3514)))
        ExpectRangeMembers(*range, "0", "760", false);
    if (const auto* plot = BaseMetaMember(tTree, BaseMetaJoined(3569, 3568))) {
        ASSERT_EQ(plot->m_first.size(), 2u) << BaseMetaNames(*plot);
        EXPECT_EQ(plot->m_first[0]->m_first.at(2)->m_value.ToUtf8(), "0") << "x axis fixed";
        const char* corners[2][2] = {{"3.5", "0"}, {"10", "1000"}};
        ExpectCorners(*plot->m_first[1], corners);
    }

    // The alpha-s plot keeps its defaults: both curves, both axes automatic, 0-1 and 0-1000.
    CAlphaSReportType alphaS;
    const NMeta::STypeValue aTree = NMeta::Describe(&alphaS);
    if (const auto* plot = BaseMetaMember(aTree, BaseMetaText(3569))) {
        ASSERT_EQ(plot->m_first.size(), 2u) << BaseMetaNames(*plot);
        ExpectBaseMetaLeaves(*plot->m_first[0],
                             {{BaseMetaText(3572), "1", CStr(u"1")},
                              {BaseMetaText(3524), "1", CStr(u"1")},
                              {BaseMetaText(3573) + CStr(u", X"), "1", CStr(u"1")},
                              {BaseMetaText(3573) + CStr(u", Y"), "1", CStr(u"1")},
                              {BaseMetaText(3559), "0", CStr(u"0")}});
        const char* corners[2][2] = {{"0", "0"}, {"1", "1000"}};
        ExpectCorners(*plot->m_first[1], corners);
    }
}

}  // namespace
