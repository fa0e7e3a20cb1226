// The reflected description of the conditions: every member present, values as stored, one child
// per pressure-table row, and the adsorptive parts described through their adsorptive record.
#include <gtest/gtest.h>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/records/meta.h"

namespace {

size_t MemberCount(const NMeta::STypeValue& node) {
    return node.m_first.size() + node.m_second.size();
}

const NMeta::STypeValue* FindLeafWithValue(const NMeta::STypeValue& node, const char* value) {
    for (const auto& c : node.m_first)
        if (c->m_value.ToUtf8() == value) return c.get();
    return nullptr;
}

TEST(AnalysisCondDescription, ListsEveryMemberWithItsStoredValue) {
    RegisterAnalysisCondDescriptions();
    CGasAdsAnalysisCond cond;
    cond.AnalysisMode = CGasAdsAnalysisCond::kDosing;
    cond.AbsolutePressure = 1;
    cond.ReportOnly = 0;
    cond.PressureTable.RemoveAll();
    for (int i = 0; i < 3; ++i) cond.PressureTable.AppendSegment(0.1 * (i + 1), 0.2 * (i + 1), 0);

    const NMeta::STypeValue tree = NMeta::Describe(&cond);
    // Description, mode, two switches and four adsorptives lie in the first list; the eight
    // nested groups (the table among them) in the second.
    EXPECT_EQ(tree.m_first.size(), 8u);
    EXPECT_EQ(tree.m_second.size(), 8u);
    EXPECT_EQ(MemberCount(tree), 16u);

    EXPECT_EQ(tree.m_first[1]->m_value.ToUtf8(), "1") << "the analysis mode";
    EXPECT_EQ(tree.m_first[2]->m_value.ToUtf8(), "1") << "the absolute switch";
    EXPECT_EQ(tree.m_first[3]->m_value.ToUtf8(), "0") << "the report-only switch";
    EXPECT_NE(tree.m_first[2]->m_display, tree.m_first[3]->m_display) << "yes and no differ";

    const NMeta::STypeValue& table = *tree.m_second[4];
    EXPECT_EQ(table.m_first.size(), 3u) << "one child per row";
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

}  // namespace
