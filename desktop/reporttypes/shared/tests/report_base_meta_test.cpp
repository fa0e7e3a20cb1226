// The descriptions every report type's options stand on: the pressure range, the plot options
// with their corner points, the report-type base and the overlay files, walked as a record's
// listing of changed values walks them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "desktop/calc/plot_data.h"
#include "desktop/conditions/analysis_cond.h"
#include "desktop/records/meta.h"
#include "desktop/report/overlay_list.h"
#include "desktop/report/pressure_range.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/shared/report_base_meta.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"

namespace {

CStr BaseMetaText(unsigned id) {
    return CStr::CStrFromResource(id);
}

// "a (b)", written out here from the two texts.
CStr BaseMetaJoined(unsigned a, unsigned b) {
    return BaseMetaText(a) + CStr(u" (") + BaseMetaText(b) + CStr(u")");
}

// Used in failure messages, to show which members a node really had.
std::string BaseMetaNames(const NMeta::STypeValue& node) {
    std::string out;
    for (const auto& c : node.m_first) out += c->m_name.ToUtf8() + " | ";
    return out;
}

// The member node of that name; fails the test when there is none.
const NMeta::STypeValue* BaseMetaMember(const NMeta::STypeValue& node, const CStr& name) {
    // The first match wins. The search covers a node's own members one level down and does not
    // enter the bases in m_second.
    for (const auto& c : node.m_first)
        if (c->m_name == name) return c.get();
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller gets null and has
    // to test for it before use, with ASSERT_NE or an if.
    ADD_FAILURE() << "no member \"" << name.ToUtf8() << "\" among " << BaseMetaNames(node);
    return nullptr;
}

// What one childless node must hold. The value text and the shown text are kept apart because they
// can differ: a flag with the value "1" may be shown as a text from the resources.
struct SBaseMetaLeaf {
    CStr name;
    const char* value;
    CStr shown;
};

void ExpectBaseMetaLeaves(const NMeta::STypeValue& node, const std::vector<SBaseMetaLeaf>& leaves) {
    // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves just this
    // helper, so the calling test goes on.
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
    // The ids are written as numbers, so a changed constant in report_base_meta.h makes this check
    // fail instead of changing along with it. A bound is shown exactly as its value text; the flag
    // has the value 1 or 0 and is shown as resource text 1480 or 1481.
    ExpectBaseMetaLeaves(
        range, {{BaseMetaJoined(3514, 3541), low, CStr::FromUtf8(low)},
                {BaseMetaJoined(3514, 3542), high, CStr::FromUtf8(high)},
                {BaseMetaText(3543), relative ? "1" : "0", BaseMetaText(relative ? 1480 : 1481)}});
}

// The plot options' corner points: two nodes named by their corner, each holding the point's
// coordinates node with x and y.
void ExpectCorners(const NMeta::STypeValue& ranges, const char* const (&xy)[2][2]) {
    // xy is indexed by corner first and coordinate second: xy[0] is (x minimum, y minimum) and
    // xy[1] is (x maximum, y maximum). The ranges node and the coordinates nodes just group
    // others, so their own texts must be empty.
    EXPECT_EQ(ranges.m_name, BaseMetaText(3571));
    EXPECT_TRUE(ranges.m_value.IsEmpty() && ranges.m_display.IsEmpty());
    ASSERT_EQ(ranges.m_first.size(), 2u) << BaseMetaNames(ranges);
    // The description takes these names from TwoChoiceText by index, so their order here has to
    // follow its array of corners: minimum, then maximum.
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
    // Runs before each test of the fixture. The registration sits behind a function-local static,
    // so further calls do nothing, and the tests work alone or in any order.
    void SetUp() override { RegisterReportBaseDescriptions(); }
};

TEST_F(ReportBaseDescriptions, PlotOptionsShowTheirFiveFlagsAndTheirTwoCornerPoints) {
    qvx::CPlotData plot;
    plot.m_showFirst = 1;
    plot.m_showSecond = 0;
    plot.m_xAuto = 0;
    plot.m_yAuto = 1;
    // A 7 shows that the flags are listed as plain numbers and not reduced to 0 or 1.
    plot.m_fifth = 7;
    // The four bounds all differ, so x and y, or minimum and maximum, cannot be swapped unnoticed.
    // The y maximum lies below the y minimum: the description passes the bounds on without sorting
    // or checking them.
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
    // The order is that of the flags array in the description: m_showFirst, m_showSecond, m_xAuto,
    // m_yAuto, m_fifth. The names come from a list of axis choices and do not say what a flag
    // switches; m_xAuto, for one, appears as the relative pressure text with ", X". Text 3559 is
    // also the type name of the overlay list.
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
    // The root has an empty path, so its line is " = " and its value. Own members are joined with
    // one slash and bases with two, which keeps a base apart from a member of the same name.
    out.push_back(path + " = " + node.m_value.ToUtf8());
    for (const auto& c : node.m_first)
        FlattenBaseMetaTree(*c, path + "/" + c->m_name.ToUtf8(), out);
    for (const auto& c : node.m_second)
        FlattenBaseMetaTree(*c, path + "//" + c->m_name.ToUtf8(), out);
}

TEST_F(ReportBaseDescriptions, ChangingOneBoundOfThePlotChangesExactlyOneValueOfTheWalk) {
    qvx::CPlotData before;
    qvx::CPlotData after;
    // The default y maximum is 1000 and the change is one millionth. It takes ten significant
    // digits to appear: a text rounded to six would read 1000 on both sides, and the change would
    // be missing from the walk.
    after.m_yMax = 1000.000001;
    std::vector<std::string> a;
    std::vector<std::string> b;
    FlattenBaseMetaTree(NMeta::Describe(&before), "", a);
    FlattenBaseMetaTree(NMeta::Describe(&after), "", b);
    // The two walks are compared by position, which works as long as a changed value neither adds
    // nor drops a node.
    ASSERT_EQ(a.size(), b.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) changed.push_back(a[i] + " -> " + b[i]);
    ASSERT_EQ(changed.size(), 1u) << ::testing::PrintToString(changed);
    // The path leads from the axis ranges to the maximum corner, to its coordinates, and to "2",
    // which is y.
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
    // In the last case low is above high. 0.35 and 0.0125 must come out in the order they were
    // given, so neither the range nor its description may swap them.
    const SRangeCase cases[] = {
        {CPressureRange(), "0", "1", true},
        {CPressureRange(0.05, 0.3, 1), "0.05", "0.3", true},
        // An absolute range over every pressure a point can have, in mmHg.
        {CPressureRange(-380000, 380000, 0), "-380000", "380000", false},
        {CPressureRange(0.35, 0.0125, 1), "0.35", "0.0125", true},
    };
    for (const SRangeCase& c : cases) {
        // Puts the bounds of the case into each failure message, since the checks themselves run
        // in shared helpers.
        SCOPED_TRACE(std::string(c.low) + " to " + c.high);
        const NMeta::STypeValue root = NMeta::Describe(&c.range);
        EXPECT_TRUE(root.m_second.empty());
        ExpectRangeMembers(root, c.low, c.high, c.relative);
    }
}

TEST_F(ReportBaseDescriptions, TheReportTypeBaseShowsItsRangeUnderItsOwnName) {
    CBETReportType bet;
    bet.pressureRange.Set(0.05, 0.25, 1);
    // The description is looked up for CReportType and called by hand, so the base's own
    // description runs although the object is a CBETReportType.
    const NMeta::STypeDesc& desc = NMeta::FindTypeDesc(typeid(CReportType));
    ASSERT_TRUE(desc.describe);
    EXPECT_TRUE(desc.getter().IsEmpty()) << "the base has no type name";
    NMeta::STypeValue root;
    // The description gets an untyped pointer and reads it as a CReportType. Converting to the
    // base here, where the compiler still knows both types, yields the address of the base part.
    const CReportType& base = bet;
    desc.describe(NMeta::SMemberDesc{&base, desc.getter}, root);
    ASSERT_EQ(root.m_first.size(), 1u) << BaseMetaNames(root);
    EXPECT_TRUE(root.m_second.empty());
    const NMeta::STypeValue& range = *root.m_first[0];
    EXPECT_EQ(range.m_name.ToUtf8(), BaseMetaJoined(3566, 3514).ToUtf8());
    // The range node has no text of its own; its three members come from the description
    // registered for CPressureRange.
    EXPECT_TRUE(range.m_value.IsEmpty() && range.m_display.IsEmpty());
    ExpectRangeMembers(range, "0.05", "0.25", true);
}

// One list of the overlay files: 25 places named "1" to "25", empty ones shown as "" as well.
void ExpectOverlayPlaces(const NMeta::STypeValue& list, unsigned name,
                         const std::vector<std::pair<size_t, const char*>>& filled) {
    // filled pairs a zero-based index with its text, and a place not listed there must be empty.
    // The node names count from 1, so index 24 is the place named "25".
    EXPECT_EQ(list.m_name, BaseMetaText(name));
    EXPECT_TRUE(list.m_value.IsEmpty() && list.m_display.IsEmpty());
    ASSERT_EQ(list.m_first.size(), 25u) << BaseMetaNames(list);
    for (size_t i = 0; i < 25; ++i) {
        const NMeta::STypeValue& place = *list.m_first[i];
        EXPECT_EQ(place.m_name.ToUtf8(), std::to_string(i + 1));
        std::string text;
        for (const auto& [at, t] : filled)
            if (at == i) text = t;
        EXPECT_EQ(place.m_value.ToUtf8(), text) << "place " << i + 1;
        EXPECT_EQ(place.m_display.ToUtf8(), "\"" + text + "\"") << "place " << i + 1;
    }
}

TEST_F(ReportBaseDescriptions, TheOverlayFilesShowBothListsWithEveryPlace) {
    OverlayList overlays;
    // The paths use the first and the last place and the second texts one in between, so lists
    // that were mixed up or shifted by one place would fail.
    overlays.m_paths[0] = CStr(u"/data/first.smp");
    overlays.m_paths[24] = CStr(u"/data/last.smp");
    overlays.m_secondTexts[3] = CStr(u"reference 4");
    EXPECT_EQ(NMeta::FindTypeDesc(typeid(overlays)).getter(), BaseMetaText(3559));

    const NMeta::STypeValue root = NMeta::Describe(&overlays);
    EXPECT_TRUE(root.m_second.empty());
    ASSERT_EQ(root.m_first.size(), 2u) << BaseMetaNames(root);
    ExpectOverlayPlaces(*root.m_first[0], 3563, {{0, "/data/first.smp"}, {24, "/data/last.smp"}});
    ExpectOverlayPlaces(*root.m_first[1], 3531, {{3, "reference 4"}});
}

// The report options name their overlay files by the list's own description.
TEST_F(ReportBaseDescriptions, TheReportOptionsShowTheirOverlayFilesAsTheList) {
    CReportOptionsBase options;
    // The index counts from 0, so the path appears in the place named "3". Setting a path leaves
    // the second texts alone, which the last check covers with an empty list.
    options.SetOverlayFile(2, CStr(u"/data/over.smp"));
    const NMeta::STypeValue root = NMeta::Describe(&options);
    const NMeta::STypeValue* overlays = BaseMetaMember(root, BaseMetaText(3559));
    ASSERT_NE(overlays, nullptr);
    ASSERT_EQ(overlays->m_first.size(), 2u) << BaseMetaNames(*overlays);
    ExpectOverlayPlaces(*overlays->m_first[0], 3563, {{2, "/data/over.smp"}});
    ExpectOverlayPlaces(*overlays->m_first[1], 3531, {});
}

// A report type's report pressures: the table's flag, the pressure kind of its rows and the rows
// with their relative pressures.
void ExpectReportPressures(const NMeta::STypeValue& type, uint16_t mode, uint16_t absoluteOnly,
                           size_t value, const std::vector<const char*>& pressures) {
    // The tree has three levels of classes: the table's own member is the absolute-only flag, its
    // base holds the mode, and the base of that holds the rows. The parameter value is the index
    // of the number to compare within each row.
    const NMeta::STypeValue* table = BaseMetaMember(type, BaseMetaJoined(3576, 3466));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->m_first.size(), 1u) << BaseMetaNames(*table);
    EXPECT_EQ(table->m_first[0]->m_name, BaseMetaJoined(3438, 8681));
    EXPECT_EQ(table->m_first[0]->m_value.ToUtf8(), std::to_string(absoluteOnly));
    ASSERT_EQ(table->m_second.size(), 1u);
    const NMeta::STypeValue& base = *table->m_second[0];
    ASSERT_EQ(base.m_first.size(), 1u) << BaseMetaNames(base);
    EXPECT_EQ(base.m_first[0]->m_name, BaseMetaJoined(8681, 3466));
    EXPECT_EQ(base.m_first[0]->m_value.ToUtf8(), std::to_string(mode));
    // The mode is shown with the same two texts as the relative flag of a pressure range: 1480 for
    // anything but 0, and 1481 for 0.
    EXPECT_EQ(base.m_first[0]->m_display, BaseMetaText(mode != 0 ? 1480 : 1481));
    ASSERT_EQ(base.m_second.size(), 1u);
    const NMeta::STypeValue& rows = *base.m_second[0];
    ASSERT_EQ(rows.m_first.size(), pressures.size()) << BaseMetaNames(rows);
    for (size_t i = 0; i < pressures.size(); ++i) {
        SCOPED_TRACE(i);
        const NMeta::STypeValue& row = *rows.m_first[i];
        EXPECT_EQ(row.m_name.ToUtf8(), std::to_string(i + 1));
        // The row's values come first, under a node of no name; value 1 is the relative
        // pressure, value 3 (no name of its own) the absolute pressure.
        ASSERT_FALSE(row.m_first.empty()) << BaseMetaNames(row);
        const NMeta::STypeValue& values = *row.m_first[0];
        ASSERT_EQ(values.m_first.size(), 11u) << BaseMetaNames(values);
        // Index 1 is the one value expected to have a name here; a call with another index, such
        // as 3, expects an empty one.
        EXPECT_EQ(values.m_first[value]->m_name, value == 1 ? BaseMetaJoined(3543, 3514) : CStr());
        EXPECT_EQ(values.m_first[value]->m_value.ToUtf8(), pressures[i]);
    }
}

// The program's own registrations at start-up: the report types of the catalogue walk with their
// range and plot options filled.
TEST(ReportTypeDescriptions, RangeAndPlotOptionsOfTheCataloguedTypesAreFilled) {
    // As the program starts: the sample's parts and conditions, then the catalogue.
    RegisterAnalysisCondDescriptions();
    // This test does not call RegisterReportBaseDescriptions itself; the range and plot nodes are
    // expected to be filled as a result of the start-up calls.
    RegisterReportTypeCatalogue(false);

    CBETReportType bet;
    bet.pressureRange.Set(0.01, 0.3, 1);
    const NMeta::STypeValue betTree = NMeta::Describe(&bet);
    // The BET type names its range 3514 (3566), while the base and the t-plot type use the same
    // texts the other way round, 3566 (3514). With an if in place of an ASSERT, a missing member
    // fails the test but the other types are still checked.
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
        // Index 2 is m_xAuto. The number of flags has not been checked at this point, and at()
        // throws on a list that is too short, where [] would read past its end.
        EXPECT_EQ(plot->m_first[0]->m_first.at(2)->m_value.ToUtf8(), "0") << "x axis fixed";
        // Just the x bounds were set, so the y parts are the defaults 0 and 1000.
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
        // The defaults are a range per axis, but the corners pair the two minima and the two
        // maxima: (0, 0) and (1, 1000).
        const char* corners[2][2] = {{"0", "0"}, {"1", "1000"}};
        ExpectCorners(*plot->m_first[1], corners);
    }
}

// The report pressures of the BET and Langmuir types, and the Langmuir type's two graphs, walk
// filled as the program registers them at start-up.
TEST(ReportTypeDescriptions, ReportPressuresAndLangmuirGraphsAreFilled) {
    // The same calls as in the test above, so this test also works when run alone. Both tests can
    // run in one process, so the registrations have to bear being called twice.
    RegisterAnalysisCondDescriptions();
    RegisterReportTypeCatalogue(false);

    // The BET defaults: five relative report pressures.
    CBETReportType bet;
    // The arguments after the tree say: mode 1, absolute-only flag 0, and the pressures read from
    // value 1 of each row.
    ExpectReportPressures(NMeta::Describe(&bet), 1, 0, 1,
                          {"0.05", "0.125", "0.2", "0.275", "0.35"});
    // The three changes reach the three levels of the table's tree. Changing the mode does not
    // convert the stored pressures, and cutting the size to 2 keeps the first rows, so 0.05 and
    // 0.125 are still found in value 1.
    bet.reportPressures.SetMode(0);
    bet.reportPressures.SetAbsoluteOnly(true);
    bet.reportPressures.SetSize(2);
    ExpectReportPressures(NMeta::Describe(&bet), 0, 1, 1, {"0.05", "0.125"});

    // The Langmuir defaults: six absolute pressures in mmHg, kept in the rows' value 3.
    CLangmuirReportType langmuir;
    // The two graphs get different settings, so descriptions that mixed them up would fail.
    // overlays is expected back as the fifth flag.
    langmuir.langmuirPlotOptions.xAuto = 0;
    langmuir.langmuirPlotOptions.overlays = 1;
    langmuir.langmuirPlotOptions.xLow = 0.5;
    langmuir.langmuirPlotOptions.xHigh = 400;
    langmuir.isothermPlotOptions.yAuto = 0;
    langmuir.isothermPlotOptions.yHigh = 250;
    const NMeta::STypeValue tree = NMeta::Describe(&langmuir);
    // The same tree is checked twice, once for each value: value 3 rises in steps of 38, and value
    // 1 is 0 in all six rows. The mode is 1 as for BET, so it does not tell which of the two
    // values is filled.
    ExpectReportPressures(tree, 1, 0, 3, {"38", "76", "114", "152", "190", "228"});
    ExpectReportPressures(tree, 1, 0, 1, {"0", "0", "0", "0", "0", "0"});

    struct SPlotCase {
        unsigned which;
        const char* flags[5];
        const char* corners[2][2];
    };
    // The leading number is the text in parentheses after 3569. In the first case flag 2 is 0 from
    // xAuto, flag 4 is 1 from overlays, and x runs from 0.5 to 400. In the second, flag 3 is 0
    // from yAuto and the y maximum is 250; the rest are defaults.
    const SPlotCase plots[] = {
        {3568, {"1", "1", "0", "1", "1"}, {{"0.5", "0"}, {"400", "1000"}}},
        {3523, {"1", "1", "1", "0", "0"}, {{"0", "0"}, {"1", "250"}}},
    };
    for (const SPlotCase& c : plots) {
        SCOPED_TRACE(c.which);
        const NMeta::STypeValue* plot = BaseMetaMember(tree, BaseMetaJoined(3569, c.which));
        // ASSERT ends the whole test here, so a missing graph also leaves the cases after it
        // unchecked.
        ASSERT_NE(plot, nullptr);
        ASSERT_EQ(plot->m_first.size(), 2u) << BaseMetaNames(*plot);
        const NMeta::STypeValue& flags = *plot->m_first[0];
        EXPECT_EQ(flags.m_name, BaseMetaText(3561));
        ASSERT_EQ(flags.m_first.size(), 5u) << BaseMetaNames(flags);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(flags.m_first[i]->m_value.ToUtf8(), c.flags[i]) << "flag " << i;
        ExpectCorners(*plot->m_first[1], c.corners);
    }
}

}  // namespace
