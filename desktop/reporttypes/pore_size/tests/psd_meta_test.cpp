// The reflected descriptions of the pore-size options: walking a record gives each member under
// its caption, composed from the vocabulary texts, with its value shown as the report options'
// listing shows it, and any value that a choice does not know as "none".
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "desktop/records/meta.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::MetaCaption;
using satest::MetaNames;
using satest::T;

// The expected name and shown value of a member node; nested records show no value.
struct SPsdNode {
    // Both fields are compared as UTF-8 text, so a mismatch prints readably in the test output.
    CStr name;
    // An empty initialiser, written {} in the lists below, expects a node with empty display text,
    // which is how a nested record appears.
    CStr shown;
};

// Compares the direct members of a node by position, so it checks order as well as captions and
// values. The size check is fatal but leaves only this helper, not the calling test; callers that
// index into the node afterwards have to ask HasFailure() first.
void ExpectPsdNodes(const NMeta::STypeValue& node, const std::vector<SPsdNode>& expected) {
    ASSERT_EQ(node.m_first.size(), expected.size()) << MetaNames(node);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(node.m_first[i]->m_name.ToUtf8(), expected[i].name.ToUtf8()) << "member " << i;
        EXPECT_EQ(node.m_first[i]->m_display.ToUtf8(), expected[i].shown.ToUtf8())
            << "member " << i << " " << expected[i].name.ToUtf8();
    }
}

// The walk of a BJH or Dollimore-Heal type: its one base part holds the options' members.
const NMeta::STypeValue& BjhMembers(const NMeta::STypeValue& root) {
    // The root must hold no members of its own, otherwise the indices used on the base part would
    // not cover the whole record. These checks are not fatal, so the access below uses at(), which
    // throws on an absent base part instead of reading past the end.
    EXPECT_TRUE(root.m_first.empty());
    EXPECT_EQ(root.m_second.size(), 1u);
    EXPECT_TRUE(root.m_second.at(0)->m_name.IsEmpty()) << "the base part has no name";
    // The result refers into the tree passed in. Callers keep that tree in a named variable for as
    // long as they use the members; a temporary would leave the reference dangling.
    return *root.m_second.at(0);
}

// A choice among values: the field it is kept in, where its node lies among the options' member
// nodes, and the text shown for each value from 0 (the last value shown lies past the list).
using PsdNodeAt = std::function<const NMeta::STypeValue&(const NMeta::STypeValue& members)>;
// The pointer leads to a field of the very record that the walk describes, so writing through it
// changes what the next walk shows. The position in the list of texts is the stored number: the
// third text belongs to value 2.
struct SPsdChoice {
    const char* what;
    uint16_t* value;
    PsdNodeAt at;
    std::vector<CStr> shown;
};

// Finds a choice that is a direct member. The indices are captured by value because the returned
// function outlives this call.
PsdNodeAt PsdMember(size_t member) {
    return [member](const NMeta::STypeValue& m) -> const NMeta::STypeValue& {
        return *m.m_first.at(member);
    };
}

// A column code: in the column set's base part, among the six slots.
PsdNodeAt PsdColumn(size_t member, size_t slot) {
    // Goes from the member to its base part, then to the single list of codes in it, then to the
    // slot. PsdColumn(17, 4) reaches the fifth column of the BJH options, the one stored in
    // columns[4].
    return [member, slot](const NMeta::STypeValue& m) -> const NMeta::STypeValue& {
        return *m.m_first.at(member)->m_second.at(0)->m_first.at(0)->m_first.at(slot);
    };
}

// The field index counts the plot's own members only; the axis settings lie in the plot's base
// part and take no index. For BJH plots 0 is the overlay and 2 the plot type, while for
// Horvath-Kawazoe plots 1 is the overlay.
PsdNodeAt PsdPlotMember(size_t member, size_t plot, size_t field) {
    return [member, plot, field](const NMeta::STypeValue& m) -> const NMeta::STypeValue& {
        return *m.m_first.at(member)->m_first.at(plot)->m_first.at(field);
    };
}

// Sets each value of each choice in turn and checks the text the walk shows for it and the
// number it keeps for comparing. `inBase`: the members lie in the record's base part.
template <size_t N>
void CheckPsdChoices(const SPsdChoice (&choices)[N], const std::function<NMeta::STypeValue()>& walk,
                     bool inBase) {
    for (const SPsdChoice& c : choices) {
        // The list is one longer than the known values, so the last round stores an unknown one.
        // The thickness curve has seven texts: 0 to 5 are known curves and 6 must show "none".
        for (size_t v = 0; v < c.shown.size(); ++v) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(v));
            *c.value = static_cast<uint16_t>(v);
            // A new tree is built for each value, since a tree holds the texts of the moment it
            // was made. It is named because the node taken from it below is a reference into it.
            const NMeta::STypeValue tree = walk();
            const NMeta::STypeValue& shown = c.at(inBase ? BjhMembers(tree) : tree);
            EXPECT_EQ(shown.m_display.ToUtf8(), c.shown[v].ToUtf8());
            // The number must survive even where the text is "none"; otherwise two different
            // unknown values would compare as equal.
            EXPECT_EQ(shown.m_value.ToUtf8(), std::to_string(v)) << "the stored number";
        }
    }
}

// The program registers the descriptions with its report catalogue at start-up.
class PsdDescriptions : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the registration is repeated within one process and
    // has to bear that.
    void SetUp() override { RegisterReportTypeCatalogue(false); }
};

TEST_F(PsdDescriptions, TheProgramsPoreSizeReportTypesAreDescribedUnderTheirLabels) {
    struct SCase {
        uint16_t code;
        CStr label;
    };
    // Code 108 is the one with an empty label. It also has a different shape from the other four,
    // as the member count below shows.
    const SCase cases[] = {
        {106, T(3406)}, {107, T(3407)}, {120, T(3420)}, {121, T(3421)}, {108, CStr()},
    };
    const std::vector<const CReportTypeBase*> types = RegisteredReportTypes();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        const auto it = std::find_if(types.begin(), types.end(), [&](const CReportTypeBase* t) {
            return t->GetReportTypeCode() == c.code;
        });
        // Fatal, because the iterator is dereferenced in the lines that follow.
        ASSERT_NE(it, types.end()) << "in the catalogue";
        // The iterator yields a pointer, so the second star gives the object itself. On a
        // polymorphic object typeid names the concrete type, not CReportTypeBase, and so finds the
        // description registered for that report.
        const NMeta::STypeDesc& desc = NMeta::FindTypeDesc(typeid(**it));
        ASSERT_TRUE(desc.describe) << "registered";
        EXPECT_EQ(desc.getter().ToUtf8(), c.label.ToUtf8());
        const NMeta::STypeValue tree = NMeta::Describe(*it);
        // Type 108 keeps its members directly on the root, where BjhMembers would fail its check
        // for an empty root. The others keep theirs in the base part.
        const size_t members =
            c.code == 108 ? tree.m_first.size() : BjhMembers(tree).m_first.size();
        EXPECT_EQ(members, c.code == 108 ? 10u : 20u);
    }
}

// Sets fields of one record to recognisable values, then checks the whole member list before
// descending into the nested records. The indices used further down are positions in that first
// list.
TEST_F(PsdDescriptions, BjhOptionsShowEachMemberByCaptionAndValueInOrder) {
    CDHDesReportType bjh;
    bjh.thicknessCurve = 0;
    bjh.minDiameter = 20;
    bjh.maxDiameter = 2500;
    bjh.poreFraction = 0.25;
    // A 1 shows as text 1480 and a 0 as text 1481, so the first, fourth and last outputs are the
    // ones expected to be on.
    bjh.outputs = {1, 0, 0, 1, 0, 0, 0, 1};
    bjh.tabularIntervals = 0;
    bjh.smooth = 1;
    bjh.correction = 1;
    bjh.cumulativeOrder = 1;
    bjh.fixedPoreSizes = {300, 40};
    // With the type set to 4 two lines below, these settings must appear as entries 8 and 4 of the
    // plot choices: texts 3598 and 8778.
    bjh.plots[1].overlay = 8;
    bjh.plots[1].linearX = 1;
    bjh.plots[1].plotType = 4;
    bjh.plots[1].yAuto = 0;
    // The four bounds all differ, so an exchange of x with y or of low with high would show up in
    // the corners checked below.
    bjh.plots[1].xLow = 20;
    bjh.plots[1].yLow = 0.5;
    bjh.plots[1].xHigh = 2500;
    bjh.plots[1].yHigh = 4.25;
    bjh.pressureRange.Set(0.4, 0.995, 1);
    bjh.adsorbates.SetEntry(CStr(u"N2"), 3.54, 0.5);
    const NMeta::STypeValue tree = NMeta::Describe(&bjh);
    const NMeta::STypeValue& m = BjhMembers(tree);
    ExpectPsdNodes(m, {{T(8776), T(8770)},
                       {T(8770), {}},
                       {T(8771), {}},
                       {T(8772), {}},
                       {T(8773), {}},
                       {T(3615), {}},
                       {T(8774), {}},
                       {MetaCaption({3642}, {3581, 3549}), CStr(u"20")},
                       {MetaCaption({3642}, {3581, 3550}), CStr(u"2500")},
                       {MetaCaption({3583}, {3581}), CStr(u"0.25")},
                       {T(3564), {}},
                       {T(3567), T(3466)},
                       {T(3555), T(1480)},
                       {T(3592), T(8774)},
                       {T(3584), MetaCaption({3525, 3584}, {3588})},
                       {MetaCaption({3466}, {3581}), {}},
                       {T(3468), {}},
                       {T(3589), {}},
                       {T(3559), {}},
                       {MetaCaption({3566}, {3514}), {}}});
    // A short member list has ended only the helper by now. Without this return the fixed indices
    // below would read past the end of the list.
    if (HasFailure()) return;

    // Eight output switches named by the output they select.
    ExpectPsdNodes(*m.m_first[10], {{T(3567), T(1480)},
                                    {MetaCaption({3525}, {3581, 3584}), T(1481)},
                                    {MetaCaption({8777}, {3581}), T(1481)},
                                    {MetaCaption({8778}, {3581}), T(1480)},
                                    {MetaCaption({3585}, {3581, 3584}), T(1481)},
                                    {MetaCaption({8779}, {3581}), T(1481)},
                                    {MetaCaption({8780}, {3581}), T(1481)},
                                    {T(3578), T(1480)}});

    // The fixed pore sizes, numbered from 1, each a pore-size row.
    const NMeta::STypeValue& sizes = *m.m_first[15];
    ASSERT_EQ(sizes.m_first.size(), 2u) << MetaNames(sizes);
    EXPECT_EQ(sizes.m_first[1]->m_name.ToUtf8(), "2");
    // Each size is wrapped in a row record with one member, hence the extra step down to reach the
    // number.
    ASSERT_EQ(sizes.m_first[1]->m_first.size(), 1u);
    EXPECT_EQ(sizes.m_first[1]->m_first[0]->m_display.ToUtf8(), "40");

    // The default columns, in the base part of the column set, numbered by slot.
    const NMeta::STypeValue& columns = *m.m_first[17];
    ASSERT_EQ(columns.m_second.size(), 1u);
    ASSERT_EQ(columns.m_second[0]->m_first.size(), 1u);
    const NMeta::STypeValue& codes = *columns.m_second[0]->m_first[0];
    EXPECT_EQ(codes.m_name.ToUtf8(), T(3589).ToUtf8());
    // The order of the defaults is not the order of the codes. By the column choices listed in the
    // next test, these six captions stand for codes 11, 1, 2, 3, 6 and 7.
    ExpectPsdNodes(codes, {{CStr(u"1"), MetaCaption({3642}, {3536})},
                           {CStr(u"2"), MetaCaption({3642}, {3581, 3591})},
                           {CStr(u"3"), MetaCaption({3525}, {3581, 3532})},
                           {CStr(u"4"), MetaCaption({3525}, {3581, 3584})},
                           {CStr(u"5"), MetaCaption({3585}, {3581, 3532})},
                           {CStr(u"6"), MetaCaption({3585}, {3581, 3584})}});

    // Six plots named by the distribution they show by default; the second one changed.
    const NMeta::STypeValue& plots = *m.m_first[18];
    ASSERT_EQ(plots.m_first.size(), 6u) << MetaNames(plots);
    EXPECT_EQ(plots.m_first[0]->m_name.ToUtf8(), MetaCaption({3525}, {3581, 3584}).ToUtf8());
    EXPECT_EQ(plots.m_first[5]->m_name.ToUtf8(), MetaCaption({8780}, {3581}).ToUtf8());
    const NMeta::STypeValue& second = *plots.m_first[1];
    // The name follows the plot's position, not its setting: it remains 8777 although the type now
    // selects 8778, which appears only as the value of the third member.
    EXPECT_EQ(second.m_name.ToUtf8(), MetaCaption({8777}, {3581}).ToUtf8());
    EXPECT_EQ(second.m_second.size(), 1u) << "the plot options as its base part";
    ExpectPsdNodes(second, {{T(3465), T(3598)},
                            {MetaCaption({3596}, {3571}), T(1480)},
                            {MetaCaption({3597}, {3465}), MetaCaption({8778}, {3581})}});
    // Its axis settings shown as plot options: the automatic switches among the five flags, the
    // bounds as the minimum and the maximum corner.
    const NMeta::STypeValue& options = *second.m_second[0];
    ASSERT_EQ(options.m_first.size(), 2u) << MetaNames(options);
    // Flag 2 is the x axis switch, which this test leaves at its default of on. Flag 3 is the y
    // axis switch, set to 0 above.
    EXPECT_EQ(options.m_first[0]->m_first.at(2)->m_value.ToUtf8(), "1");
    EXPECT_EQ(options.m_first[0]->m_first.at(3)->m_value.ToUtf8(), "0");
    const NMeta::STypeValue& corners = *options.m_first[1];
    ASSERT_EQ(corners.m_first.size(), 2u) << MetaNames(corners);
    // Each corner wraps its pair of coordinates in one more record, so the path goes through a
    // single member before x and y.
    const auto corner = [&](size_t i) {
        const NMeta::STypeValue& xy = *corners.m_first[i]->m_first.at(0);
        return xy.m_first.at(0)->m_value.ToUtf8() + " " + xy.m_first.at(1)->m_value.ToUtf8();
    };
    EXPECT_EQ(corner(0), "20 0.5");
    EXPECT_EQ(corner(1), "2500 4.25");

    // The pressure range and the adsorbate table are filled by their own descriptions.
    const NMeta::STypeValue& range = *m.m_first[19];
    // The three members follow the three arguments given to Set, so the second is the upper limit
    // 0.995.
    ASSERT_EQ(range.m_first.size(), 3u) << MetaNames(range);
    EXPECT_EQ(range.m_first[1]->m_value.ToUtf8(), "0.995");
    const NMeta::STypeValue& adsorbates = *m.m_first[16];
    // The table is a single member that holds the eight rows; the name lies one record further
    // down in the first row.
    ASSERT_EQ(adsorbates.m_first.size(), 1u) << MetaNames(adsorbates);
    ASSERT_EQ(adsorbates.m_first[0]->m_first.size(), 8u);
    EXPECT_EQ(adsorbates.m_first[0]->m_first[0]->m_first.at(0)->m_value.ToUtf8(), "N2");
}

TEST_F(PsdDescriptions, BjhChoicesShowTheirValueTextsAndNoneForAnyOther) {
    const CStr none = T(3433);
    CBJHAdReportType bjh;
    // Overlay and plot type share this list. Values 0 to 8 have a text of their own, and 9 is the
    // first that must show "none".
    const std::vector<CStr> plotChoices = {T(3590),
                                           T(3434),
                                           MetaCaption({3525}, {3581, 3584}),
                                           MetaCaption({8777}, {3581}),
                                           MetaCaption({8778}, {3581}),
                                           MetaCaption({3585}, {3581, 3584}),
                                           MetaCaption({8779}, {3581}),
                                           MetaCaption({8780}, {3581}),
                                           T(3598),
                                           none};
    const SPsdChoice choices[] = {
        {"thickness curve",
         &bjh.thicknessCurve,
         PsdMember(0),
         {T(8770), T(8771), T(8772), T(8773), T(3615), T(8774), none}},
        {"tabular intervals", &bjh.tabularIntervals, PsdMember(11), {T(3466), T(3438), none}},
        {"correction", &bjh.correction, PsdMember(13), {T(3586), T(8774), T(8775), none}},
        {"cumulative order",
         &bjh.cumulativeOrder,
         PsdMember(14),
         {MetaCaption({3525, 3584}, {3587}), MetaCaption({3525, 3584}, {3588}), none}},
        {"column",
         &bjh.columns[4],
         PsdColumn(17, 4),
         {T(3590), MetaCaption({3642}, {3581, 3591}), MetaCaption({3525}, {3581, 3532}),
          MetaCaption({3525}, {3581, 3584}), MetaCaption({8777}, {3581}),
          MetaCaption({8778}, {3581}), MetaCaption({3585}, {3581, 3532}),
          MetaCaption({3585}, {3581, 3584}), MetaCaption({8779}, {3581}),
          MetaCaption({8780}, {3581}), MetaCaption({3514}, {3543}), MetaCaption({3642}, {3536}),
          none}},
        {"overlay", &bjh.plots[3].overlay, PsdPlotMember(18, 3, 0), plotChoices},
        {"plot type", &bjh.plots[3].plotType, PsdPlotMember(18, 3, 2), plotChoices},
    };
    // The record is captured by reference, so each walk sees the value just written through the
    // choice's pointer. The last argument says that the members lie in the base part.
    CheckPsdChoices(
        choices, [&] { return NMeta::Describe(&bjh); }, true);
}

TEST_F(PsdDescriptions, HkOptionsShowEachMemberByCaptionAndValueInOrder) {
    CHKReportType hk;
    hk.reportOutputs = {1, 0, 1, 1};
    hk.enteredIP = 1;
    hk.enteredIPValue = 2.5e-43;
    hk.poreGeometry = 1;
    hk.applyChenYang = 1;
    // The first two codes are swapped against their numeric order, so a listing that showed slot
    // numbers in place of stored codes would fail.
    hk.columns = {2, 1, 3, 4, 5, 6};
    // Quantity 3 is a known one and shows text 8777; 9 is unknown and must show "none" for the
    // second plot.
    hk.plotQuantity = {3, 9};
    hk.plotOverlay = {1, 6};
    hk.smoothDerivative = 0;
    const NMeta::STypeValue tree = NMeta::Describe(&hk);
    // The members lie directly on the root here, so the tree is compared without going through a
    // base part.
    ExpectPsdNodes(tree, {{T(3564), {}},
                          {T(8810), T(3460)},
                          {MetaCaption({8810}, {3460}), CStr(u"2.5e-43")},
                          {MetaCaption({3614}, {3581}), T(3624)},
                          {MetaCaption({3592}, {8811}), T(1480)},
                          {T(3468), {}},
                          {T(3589), {}},
                          {T(3559), {}},
                          {MetaCaption({3566}, {3514}), {}},
                          {T(3555), T(1481)}});
    if (HasFailure()) return;

    ExpectPsdNodes(*tree.m_first[0], {{T(3567), T(1480)},
                                      {MetaCaption({3525}, {3581, 3584}), T(1481)},
                                      {MetaCaption({8777}, {3581}), T(1480)},
                                      {T(3578), T(1480)}});

    const NMeta::STypeValue& columns = *tree.m_first[6];
    ASSERT_EQ(columns.m_second.size(), 1u);
    ASSERT_EQ(columns.m_second[0]->m_first.size(), 1u);
    ExpectPsdNodes(*columns.m_second[0]->m_first[0],
                   {{CStr(u"1"), MetaCaption({3514}, {3544})},
                    {CStr(u"2"), MetaCaption({3514}, {3543})},
                    {CStr(u"3"), T(8804)},
                    {CStr(u"4"), MetaCaption({3557}, {3581})},
                    {CStr(u"5"), MetaCaption({3525}, {3581, 3584})},
                    {CStr(u"6"), MetaCaption({8777}, {3581})}});

    // Two plots named by their default quantity, each with its plot options as its base part,
    // what it shows and what it draws over it.
    const NMeta::STypeValue& plots = *tree.m_first[7];
    ASSERT_EQ(plots.m_first.size(), 2u) << MetaNames(plots);
    const NMeta::STypeValue& first = *plots.m_first[0];
    const NMeta::STypeValue& second = *plots.m_first[1];
    EXPECT_EQ(first.m_name.ToUtf8(), MetaCaption({3525}, {3581, 3584}).ToUtf8());
    EXPECT_EQ(second.m_name.ToUtf8(), MetaCaption({8777}, {3581}).ToUtf8());
    EXPECT_EQ(first.m_second.size(), 1u);
    ExpectPsdNodes(
        first, {{MetaCaption({3597}, {3465}), MetaCaption({8777}, {3581})}, {T(3465), T(3434)}});
    ExpectPsdNodes(second, {{MetaCaption({3597}, {3465}), T(3433)}, {T(3465), T(3625)}});
}

TEST_F(PsdDescriptions, HkChoicesShowTheirValueTextsAndNoneForAnyOther) {
    const CStr none = T(3433);
    CHKReportType hk;
    // The overlay choices differ from the BJH ones: values 4 to 6 are the three pore geometries,
    // and 8 is the first unknown value.
    const SPsdChoice choices[] = {
        {"interaction parameter", &hk.enteredIP, PsdMember(1), {T(3461), T(3460), none}},
        {"geometry", &hk.poreGeometry, PsdMember(3), {T(3623), T(3624), T(3625), none}},
        {"column",
         &hk.columns[0],
         PsdColumn(6, 0),
         {T(3590), MetaCaption({3514}, {3543}), MetaCaption({3514}, {3544}), T(8804),
          MetaCaption({3557}, {3581}), MetaCaption({3525}, {3581, 3584}),
          MetaCaption({8777}, {3581}), none}},
        {"overlay",
         &hk.plotOverlay[1],
         PsdPlotMember(7, 1, 1),
         {T(3590), T(3434), MetaCaption({3525}, {3581, 3584}), MetaCaption({8777}, {3581}), T(3623),
          T(3624), T(3625), T(3598), none}},
    };
    CheckPsdChoices(
        choices, [&] { return NMeta::Describe(&hk); }, false);
}

TEST_F(PsdDescriptions, HkPhysicalParametersListBothTablesRowByRow) {
    CHKReportType hk;
    // The defaults come first, so that the adsorbent and adsorptive chosen below are the values
    // the walk finds.
    hk.physParams.SetDefaults();
    hk.physParams.selectedAdsorbent = 4;
    hk.physParams.adsorptiveName = "CO2";
    const NMeta::STypeValue tree = NMeta::Describe(&hk);
    const NMeta::STypeValue& params = *tree.m_first.at(5);
    // The adsorptive name is displayed in quotation marks, and the selected adsorbent as its plain
    // number, not as the name of a row.
    ExpectPsdNodes(params, {{MetaCaption({3468}, {3464}), CStr(u"\"CO2\"")},
                            {MetaCaption({3468}, {3630}), CStr(u"4")},
                            {T(3632), {}},
                            {T(3468), {}}});
    if (HasFailure()) return;
    const NMeta::STypeValue& adsorbents = *params.m_first[2];
    const NMeta::STypeValue& adsorptives = *params.m_first[3];
    // Both tables list all eight rows, used or not; an unused row appears with an empty name in
    // quotation marks.
    ASSERT_EQ(adsorbents.m_first.size(), 8u);
    ASSERT_EQ(adsorptives.m_first.size(), 8u);
    EXPECT_EQ(adsorbents.m_first[7]->m_name.ToUtf8(), "8") << "rows numbered from 1";
    // The built-in "Carbon-Graphite (Ross/Olivier)" adsorbent and an unused adsorptive row, with
    // the values of the published parameter table.
    struct SRow {
        // A reference into the tree above, which therefore has to outlive the list of rows.
        const NMeta::STypeValue& row;
        std::vector<const char16_t*> shown;
    };
    const SRow rows[] = {
        {*adsorbents.m_first[2],
         {u"\"Carbon-Graphite (Ross/Olivier)\"", u"3.4", u"2.918", u"3.845e+15", u"1.02e-24",
          u"1.05e-29"}},
        {*adsorptives.m_first[2],
         {u"\"CO2\"", u"3.23", u"2.77", u"5.45e+14", u"2.7e-24", u"5e-29"}},
        {*adsorptives.m_first[5], {u"\"\"", u"2", u"1", u"1e+14", u"1e-24", u"1e-29"}},
    };
    // Both tables share these six captions in the same order, so one list serves every row. Each
    // row above must give exactly six texts, as the loop below indexes them by caption.
    const CStr names[] = {T(3464), T(3527), MetaCaption({3527}, {8812}), T(3463), T(8813), T(8814)};
    for (const SRow& r : rows) {
        SCOPED_TRACE(r.row.m_name.ToUtf8());
        std::vector<SPsdNode> expected;
        for (size_t i = 0; i < std::size(names); ++i)
            expected.push_back({names[i], CStr(r.shown[i])});
        ExpectPsdNodes(r.row, expected);
    }
}

}  // namespace
