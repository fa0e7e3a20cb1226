// The reflected descriptions of the DFT records: the smoothing choice lists its index by name,
// its fifteen values numbered from 1 and its flag as yes or no; the model identity shows its kind
// by name and its texts in double quotes; the pages list their base part, the pore table its
// columns and the result graph its plot type, its kind and its two axis ranges.
#include <gtest/gtest.h>

#include <initializer_list>
#include <typeinfo>
#include <utility>
#include <vector>

#include "desktop/records/meta.h"
#include "desktop/reporttypes/isotherm/dft_records.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/dft_subreports.h"

namespace {

// Expected texts are fetched by resource id, not spelled out, so the tests compare with the string
// table itself and not with one wording of it.
CStr DftMetaText(unsigned id) {
    return CStr::CStrFromResource(id);
}

}  // namespace

// One record is described three times, with the index and the flag changed between passes. Index 3
// shows as its number, 14 has a text of its own, and 15 gets text 3433, which the tests below also
// expect for a geometry and a column without a name.
TEST(DftDescriptions, TheSmoothingChoiceListsItsIndexValuesAndFlag) {
    CDFTRegularization r;
    struct SCase {
        uint16_t chosen;
        uint16_t flag;
        CStr index;
        CStr flagText;
    } cases[] = {
        {3, 1, CStr(u"3"), DftMetaText(1480)},
        {14, 0, DftMetaText(3615), DftMetaText(1481)},
        {15, 1, DftMetaText(3433), DftMetaText(1480)},
    };
    for (const SCase& c : cases) {
        r.chosen = c.chosen;
        r.flag = c.flag;
        const NMeta::STypeValue root = NMeta::Describe(&r);
        // The count is asserted, not merely expected, because the lines below index into the
        // vector; a shorter list ends the test here instead of being read past its end.
        ASSERT_EQ(root.m_first.size(), 3u);
        EXPECT_EQ(root.m_first[0]->m_display, c.index) << c.chosen;
        EXPECT_EQ(root.m_first[0]->m_name, DftMetaText(3465));
        // The second entry is a group: its children are the single values, one for each element of
        // the array.
        const NMeta::STypeValue& values = *root.m_first[1];
        ASSERT_EQ(values.m_first.size(), CDFTRegularization::kCount);
        EXPECT_EQ(values.m_first.front()->m_name, CStr(u"1"));
        EXPECT_EQ(values.m_first.back()->m_name, CStr(u"15"));
        // Names count from 1 but positions from 0, so position 2 is the value named "3" and must
        // match values[2], formatted as the edit field shows it.
        EXPECT_EQ(values.m_first[2]->m_display, CDFTRegularization::EditText(r.values[2]));
        EXPECT_EQ(root.m_first[2]->m_display, c.flagText) << c.flag;
    }
}

TEST(DftDescriptions, TheModelIdentityShowsItsKindByNameAndItsTextsQuoted) {
    CDFTModelSpec m;
    m.category = 1;
    m.modelType = 0;
    m.geometry = 7;  // no such geometry
    m.gas = "N2";
    m.identifier = "N2 slit";
    m.type = "DFT";
    m.description = "Made here";
    m.bathTemperatureK = 77.35;
    const NMeta::STypeValue root = NMeta::Describe(&m);
    // Entries follow a fixed order that the indexes below rely on: 0 to 2 the numbers shown by
    // name, 3 to 6 the quoted strings, 7 the temperature, shown as a plain number.
    ASSERT_EQ(root.m_first.size(), 8u);
    EXPECT_EQ(root.m_first[0]->m_display, DftMetaText(3627));
    EXPECT_EQ(root.m_first[1]->m_display, DftMetaText(3620));
    EXPECT_EQ(root.m_first[2]->m_display, DftMetaText(3433));
    EXPECT_EQ(root.m_first[3]->m_display, CStr(u"\"N2\""));
    EXPECT_EQ(root.m_first[4]->m_display, CStr(u"\"N2 slit\""));
    EXPECT_EQ(root.m_first[5]->m_display, CStr(u"\"DFT\""));
    EXPECT_EQ(root.m_first[6]->m_display, CStr(u"\"Made here\""));
    EXPECT_EQ(root.m_first[7]->m_display, CStr(u"77.35"));
    // A label with a qualifier is built as "text (text)"; the same pattern recurs in the axis and
    // report option names.
    EXPECT_EQ(root.m_first[7]->m_name,
              DftMetaText(3509) + CStr(u" (") + DftMetaText(3619) + CStr(u")"));
}

TEST(DftDescriptions, ThePoreTableColumnsAreListedByName) {
    CPoreColumns columns;
    // Six slots, each holding a column number: 1 and 9 have names, while 12 has none and must fall
    // back to text 3433 instead of indexing past the names.
    columns.columns = {1, 3, 0, 9, 12, 0};
    const NMeta::STypeValue root = NMeta::Describe(&columns);
    ASSERT_EQ(root.m_first.size(), 1u);
    EXPECT_EQ(root.m_first[0]->m_name, DftMetaText(3589));
    const auto& list = root.m_first[0]->m_first;
    ASSERT_EQ(list.size(), 6u);
    // The stored number indexes this list directly, with no shift, so slot 3 holding 9 must show
    // names[9].
    const std::vector<CStr> names = CPoreColumns::GetColumnNames();
    EXPECT_EQ(list[0]->m_display, names[1]);
    EXPECT_EQ(list[3]->m_display, names[9]);
    EXPECT_EQ(list[4]->m_display, DftMetaText(3433)) << "a value of no column";
    EXPECT_EQ(list[5]->m_name, CStr(u"6"));
}

TEST(DftDescriptions, TheResultGraphListsItsBaseKindsAndAxisRanges) {
    CDFTResultGraph graph(0, CDFTResultGraph::kVolumePerWidth, nullptr);
    graph.plotType = 1;
    graph.xAxis.automatic = 0;
    graph.xAxis.minimum = 17;
    graph.xAxis.maximum = 3000;
    const NMeta::STypeValue root = NMeta::Describe(&graph);
    EXPECT_EQ(NMeta::FindTypeDesc(typeid(CDFTResultGraph)).getter(), DftMetaText(3634));
    // Nested parts are in m_second and plain values in m_first, so the base part and both axes are
    // counted apart from the two values checked below.
    ASSERT_EQ(root.m_second.size(), 3u) << "the base part and the two axis ranges";
    EXPECT_TRUE(root.m_second[0]->m_name.IsEmpty()) << "the base part has no name";
    ASSERT_EQ(root.m_first.size(), 2u);
    EXPECT_EQ(root.m_first[0]->m_display, DftMetaText(7458)) << "the first sample as bars";
    EXPECT_EQ(root.m_first[1]->m_display, CDFTResultGraph::GetTypeCaption(10, false, 0));
    // m_value keeps the raw number while m_display carries the caption, so the kind can be checked
    // both ways.
    EXPECT_EQ(root.m_first[1]->m_value, CStr(u"10"));
    const NMeta::STypeValue& x = *root.m_second[1];
    EXPECT_EQ(x.m_name, DftMetaText(3676) + CStr(u" (") + DftMetaText(3596) + CStr(u")"));
    ASSERT_EQ(x.m_first.size(), 4u);
    EXPECT_EQ(x.m_first[0]->m_display, DftMetaText(1481)) << "a fixed range";
    EXPECT_EQ(x.m_first[1]->m_display, CStr(u"17"));
    EXPECT_EQ(x.m_first[2]->m_display, CStr(u"3000"));
    EXPECT_EQ(x.m_first[3]->m_display, DftMetaText(3571));
    EXPECT_EQ(root.m_second[2]->m_name,
              DftMetaText(3676) + CStr(u" (") + DftMetaText(3677) + CStr(u")"));
    // The second axis was left as constructed, so it shows the yes text where the x axis, with
    // automatic set to 0, shows the no text.
    EXPECT_EQ(root.m_second[2]->m_first[0]->m_display, DftMetaText(1480)) << "autoscaled";
}

TEST(DftDescriptions, EveryPageListsItsBasePartAndThePoreTableItsColumns) {
    CDFTIsothermTable isotherm;
    CDFTSurfaceEnergyResultTable energy;
    CDFTGoodnessOfFitGraph goodness(true);
    CDFTGoodnessVsSmoothing sweep(nullptr);
    // The four pages are described through base pointers, and typeid of the dereferenced pointer
    // names the actual class in a failure message.
    for (const CDFTSubReport* page :
         std::initializer_list<const CDFTSubReport*>{&isotherm, &energy, &goodness, &sweep}) {
        const NMeta::STypeValue root = NMeta::Describe(page);
        EXPECT_EQ(root.m_second.size(), 1u) << typeid(*page).name();
        EXPECT_TRUE(root.m_first.empty()) << typeid(*page).name();
    }
    CDFTPoreResultTable table;
    // Slot 1 holds column 4, so the nested list must show names[4] at position 1.
    table.columns.columns = {1, 4, 0, 0, 0, 0};
    const NMeta::STypeValue root = NMeta::Describe(&table);
    ASSERT_EQ(root.m_second.size(), 1u);
    ASSERT_EQ(root.m_first.size(), 1u);
    EXPECT_EQ(root.m_first[0]->m_name, DftMetaText(3589));
    ASSERT_EQ(root.m_first[0]->m_first.size(), 6u);
    EXPECT_EQ(root.m_first[0]->m_first[1]->m_display, CPoreColumns::GetColumnNames()[4]);
}

TEST(DftDescriptions, ASmoothingValueHasNoUnitFiveDecimalsAndTheRangeZeroToTen) {
    const TFormatter<double>& f = CDFTRegularization::DRegParam::Formatter();
    CStr shown = f.FormatEditText(0.001);
    // Surrounding blanks are dropped so that only the digits are compared: 0.001 becomes 0.00100
    // with five decimals.
    shown.Trim();
    EXPECT_EQ(shown, CStr(u"0.00100"));
    EXPECT_TRUE(f.GetUnitsText().IsEmpty());
    // The upper limit belongs to the range: 10 is accepted and 10.5 is not.
    EXPECT_TRUE(f.IsInRange(10));
    EXPECT_FALSE(f.IsInRange(10.5));
    EXPECT_FALSE(f.IsInRange(-0.1));
    EXPECT_EQ(CDFTRegularization::DRegParam().GetValue(), 0);
}

TEST(DftDescriptions, EachDftReportTypeListsItsLabelAndItsSevenOptions) {
    const auto label = [](unsigned a, CStr inner) {
        return DftMetaText(a) + CStr(u" (") + inner + CStr(u")");
    };
    // The order matters, since entry i of the base part is compared with members[i]; the last
    // label puts two texts, joined by a comma, inside its brackets.
    const std::vector<CStr> members = {
        label(3569, DftMetaText(3626)),
        label(3628, DftMetaText(3614)),
        label(3566, DftMetaText(3514)),
        DftMetaText(3564),
        label(3563, DftMetaText(3629)),
        label(3628, DftMetaText(3629)),
        label(3566, DftMetaText(3514) + CStr(u", ") + DftMetaText(3629)),
    };
    CDFTPoreSizeReportType pores;
    CDFTSurfaceEnergyReportType energy;
    CDFTDualModelReportType dual;
    // Only this report gets a path; it is read back at the end as entry 4 of the base part, in
    // quotes.
    dual.dualSamplePath = CStr(u"ref.SMP");
    const std::pair<const CDFTReportType*, unsigned> cases[] = {
        {&pores, 3418}, {&energy, 3419}, {&dual, 3425}};
    for (const auto& [type, id] : cases) {
        SCOPED_TRACE(id);
        // The pointer has the base type, but typeid of the dereferenced object gives the derived
        // class, so each pass finds its own description and title id.
        const NMeta::STypeDesc& desc = NMeta::FindTypeDesc(typeid(*type));
        ASSERT_TRUE(desc.describe) << "the type is described";
        EXPECT_EQ(desc.getter(), DftMetaText(id));
        // Guards the comparison above, which would also hold if both texts were empty.
        EXPECT_FALSE(DftMetaText(id).IsEmpty());
        const NMeta::STypeValue root = NMeta::Describe(type);
        ASSERT_EQ(root.m_second.size(), 1u) << "the base part";
        const NMeta::STypeValue& base = *root.m_second[0];
        ASSERT_EQ(base.m_first.size(), members.size());
        for (size_t i = 0; i < members.size(); ++i)
            EXPECT_EQ(base.m_first[i]->m_name, members[i]) << i;
        // The nested records are filled by their own descriptions: the smoothing shows its three
        // entries, the model its eight, the sub-reports one node per page of the list.
        EXPECT_EQ(base.m_first[0]->m_first.size(), 3u);
        EXPECT_EQ(base.m_first[1]->m_first.size(), 8u);
        EXPECT_EQ(base.m_first[3]->m_first.size(), type->subReports.GetCount());
        // Without this the count check above would also pass for a report with no pages, as 0
        // equals 0.
        EXPECT_GT(type->subReports.GetCount(), 0u);
    }
    const NMeta::STypeValue root = NMeta::Describe(&dual);
    EXPECT_EQ(root.m_second[0]->m_first[4]->m_display, CStr(u"\"ref.SMP\""));
}
