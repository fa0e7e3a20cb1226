// The reflected description of the conditions: every member present, values as stored, one child
// per pressure-table row, and the adsorptive parts described through their adsorptive record.
#include <gtest/gtest.h>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/records/meta.h"

namespace {

// Adds up the direct children in both lists and does not go deeper, so a nested group counts as
// one member however much it holds.
size_t MemberCount(const NMeta::STypeValue& node) {
    return node.m_first.size() + node.m_second.size();
}

// Looks through the node's own first list only, not through nested groups, and returns the first
// match or null. The pointer belongs to the node, so the tree has to outlive it.
const NMeta::STypeValue* FindLeafWithValue(const NMeta::STypeValue& node, const char* value) {
    for (const auto& c : node.m_first)
        if (c->m_value.ToUtf8() == value) return c.get();
    return nullptr;
}

TEST(AnalysisCondDescription, ListsEveryMemberWithItsStoredValue) {
    // Each test here registers for itself, so it also passes when run alone. Registration
    // therefore has to tolerate being repeated within one process.
    RegisterAnalysisCondDescriptions();
    CGasAdsAnalysisCond cond;
    cond.AnalysisMode = CGasAdsAnalysisCond::kDosing;
    cond.AbsolutePressure = 1;
    cond.ReportOnly = 0;
    // Emptying the table first makes the row count exactly three, whatever a fresh object starts
    // with.
    cond.PressureTable.RemoveAll();
    for (int i = 0; i < 3; ++i) cond.PressureTable.AppendSegment(0.1 * (i + 1), 0.2 * (i + 1), 0);

    const NMeta::STypeValue tree = NMeta::Describe(&cond);
    // Description, mode, two switches and four adsorptives lie in the first list; the eight
    // nested groups (the table among them) in the second.
    EXPECT_EQ(tree.m_first.size(), 8u);
    EXPECT_EQ(tree.m_second.size(), 8u);
    // Eight plus eight: a member that moves between the lists breaks the two checks above, while
    // this total changes only when one is added or lost.
    EXPECT_EQ(MemberCount(tree), 16u);

    EXPECT_EQ(tree.m_first[1]->m_value.ToUtf8(), "1") << "the analysis mode";
    EXPECT_EQ(tree.m_first[2]->m_value.ToUtf8(), "1") << "the absolute switch";
    EXPECT_EQ(tree.m_first[3]->m_value.ToUtf8(), "0") << "the report-only switch";
    // Only the difference is checked, so the test does not depend on the wording of the texts.
    EXPECT_NE(tree.m_first[2]->m_display, tree.m_first[3]->m_display) << "yes and no differ";

    // Preparation, free space, equilibration and backfill take places 0 to 3, which puts the table
    // at 4.
    const NMeta::STypeValue& table = *tree.m_second[4];
    EXPECT_EQ(table.m_first.size(), 3u) << "one child per row";
    // Description, mode and the two switches fill places 0 to 3 of the first list, so the
    // adsorptives start at 4 and i - 4 numbers them from zero.
    for (size_t i = 4; i < 8; ++i)
        EXPECT_GT(MemberCount(*tree.m_first[i]), 0u)
            << "adsorptive " << i - 4 << " is described through its adsorptive record";
}

TEST(AnalysisCondDescription, ChangesShowInTheTree) {
    RegisterAnalysisCondDescriptions();
    CGasAdsAnalysisCond cond;
    cond.AnalysisMode = 7;  // not a known mode: described, not dropped
    const NMeta::STypeValue tree = NMeta::Describe(&cond);
    EXPECT_NE(FindLeafWithValue(tree, "7"), nullptr);
}

TEST(AnalysisCondDescription, PreparationListsItsSeventeenMembersInOrder) {
    RegisterAnalysisCondDescriptions();
    CGasAdsAnalysisCond cond;
    CGasAdsAnalysisPrep& prep = cond.Preparation;
    prep.FastEvacuation = 1;
    prep.EvacuationRatePerMinute = 640.5;
    prep.TimedStepDuration = 300;
    prep.VacuumLevel = 0.002;
    // A description is a snapshot, so it has to be taken again after each change to the
    // preparation. The node is moved out because the tree that owns it ends with the lambda.
    const auto describe = [&cond] {
        NMeta::STypeValue tree = NMeta::Describe(&cond);
        // The preparation is the first nested group.
        return std::move(*tree.m_second.at(0));
    };
    // Pairs a stored elevator value with the resource number of the text it must show. Value 5
    // expects 3433, the text that the next test expects for an unknown analysis method.
    struct Elevator {
        uint32_t value;
        unsigned text;
    };
    for (const Elevator e : {Elevator{2, 3457}, Elevator{5, 3433}}) {
        SCOPED_TRACE(e.value);
        prep.ElevatorOperation = e.value;
        const NMeta::STypeValue node = describe();
        // These counts are fatal checks because the lines below index up to place 15; going on
        // with a shorter list would read past its end.
        ASSERT_EQ(MemberCount(node), 17u);
        ASSERT_EQ(node.m_first.size(), 16u) << "the degas table is the one nested record";
        EXPECT_EQ(node.m_first[15]->m_name, CStr::CStrFromResource(3534));
        // The value keeps the raw number even when the display falls back to a general text, so
        // nothing stored is hidden.
        EXPECT_EQ(node.m_first[15]->m_value.ToUtf8(), std::to_string(e.value));
        EXPECT_EQ(node.m_first[15]->m_display, CStr::CStrFromResource(e.text));
    }
    const NMeta::STypeValue node = describe();
    EXPECT_EQ(node.m_first[0]->m_name, CStr::CStrFromResource(8669));
    EXPECT_EQ(node.m_first[0]->m_display, NMeta::BoolText(true)()) << "a flag is a boolean";
    EXPECT_EQ(node.m_first[5]->m_value.ToUtf8(), "300") << "the timed step's duration";
    EXPECT_EQ(node.m_first[8]->m_value.ToUtf8(), "0.002") << "the vacuum level as stored";
    // 0.002 has the exponent e-03 in scientific form. Searching for "e-0" proves the notation and
    // leaves the number of digits open.
    EXPECT_NE(node.m_first[8]->m_display.ToUtf8().find("e-0"), std::string::npos)
        << "shown in scientific notation";
    EXPECT_EQ(node.m_first[9]->m_value.ToUtf8(), "640.5");
    const std::string perMinute = node.m_first[9]->m_name.ToUtf8();
    // The name is searched, not compared whole, so the expected resource text may be just a part
    // of it.
    EXPECT_NE(perMinute.find(CStr::CStrFromResource(8714).ToUtf8()), std::string::npos)
        << perMinute;
    const NMeta::STypeValue& degas = *node.m_second.at(0);
    EXPECT_EQ(degas.m_name, CStr::CStrFromResource(8677));
    ASSERT_EQ(degas.m_first.size(), 3u);
    EXPECT_EQ(degas.m_first[1]->m_first.size(), 5u) << "all five places of the steps";
    // The test never sets this field, so the text belongs to the value that a new degas table
    // starts with.
    EXPECT_EQ(degas.m_first[2]->m_display, CStr::CStrFromResource(3533)) << "the heating mantle";
}

TEST(AnalysisCondDescription, EachGroupListsItsMembersAsStored) {
    RegisterAnalysisCondDescriptions();
    CGasAdsAnalysisCond cond;
    cond.FreeSpace.Type = 6;
    cond.Backfill.BackfillGas = CStr(u"Ar");
    cond.PressureOptions.UpperLimit = 850.5;
    cond.Equilibration.Count = 3;
    // The third entry is filled so that the checks below can tell the places apart: 30 and 0.4
    // must turn up at index 2 and nowhere earlier.
    cond.Equilibration.Entries[2] = {30, 0.4};
    cond.Equilibration.AnalysisMethod = 4;
    cond.DoseOptions.Entries.resize(2);
    cond.DoseOptions.Entries[1].DoseType = 1;
    const NMeta::STypeValue tree = NMeta::Describe(&cond);
    ASSERT_EQ(tree.m_second.size(), 8u);
    // The nested groups in the conditions' order: preparation, free space, equilibration,
    // backfill, table, pressure options, dosing options, Po and temperature.
    struct Case {
        // A group's place in the second list and the number of its direct children in both lists
        // together. The preparation and the table, places 0 and 4, have their own checks in the
        // tests above.
        const char* name;
        size_t at, members;
    };
    for (const Case& c :
         {Case{"free space", 1, 10}, Case{"equilibration", 2, 5}, Case{"backfill", 3, 3},
          Case{"pressure options", 5, 12}, Case{"dosing options", 6, 6}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemberCount(*tree.m_second[c.at]), c.members);
    }
    EXPECT_EQ(tree.m_second[1]->m_first.at(0)->m_value.ToUtf8(), "6") << "the type as a number";
    EXPECT_EQ(tree.m_second[3]->m_first.at(2)->m_value.ToUtf8(), "Ar");
    const NMeta::STypeValue& upper = *tree.m_second[5]->m_first.at(3);
    EXPECT_EQ(upper.m_value.ToUtf8(), "850.5");
    EXPECT_NE(upper.m_name.ToUtf8().find(CStr::CStrFromResource(3550).ToUtf8()), std::string::npos);

    // Every place of the interval table is described, whatever the count.
    const NMeta::STypeValue& equil = *tree.m_second[2];
    const NMeta::STypeValue& intervals = *equil.m_first.at(1);
    ASSERT_EQ(intervals.m_first.size(), 10u);
    ASSERT_EQ(intervals.m_first[2]->m_first.size(), 2u);
    EXPECT_EQ(intervals.m_first[2]->m_first[0]->m_value.ToUtf8(), "30");
    EXPECT_EQ(intervals.m_first[2]->m_first[1]->m_value.ToUtf8(), "0.4");
    EXPECT_EQ(equil.m_first.at(3)->m_display, CStr::CStrFromResource(3433)) << "an unknown method";

    // The ten places of a dosing point: the points there are, then missing ones.
    const NMeta::STypeValue& dose = *tree.m_second[6];
    // The first child is the number of points, 2 after the resize, while the list beside it keeps
    // ten places.
    EXPECT_EQ(dose.m_first.at(0)->m_value.ToUtf8(), "2");
    const NMeta::STypeValue& points = *dose.m_first.at(1);
    ASSERT_EQ(points.m_first.size(), 10u);
    ASSERT_EQ(points.m_first[1]->m_first.size(), 4u);
    // Index 1 is the second point, whose dose type was set to 1 above; the display must be the
    // text for that type.
    EXPECT_EQ(points.m_first[1]->m_first[1]->m_display, CStr::CStrFromResource(8749));
    EXPECT_TRUE(points.m_first[2]->m_first.empty()) << "no point in the third place";
}

}  // namespace
