// The member descriptions of the sample model: the trees the registry builds from them.
#include "desktop/records/meta.h"

#include <gtest/gtest.h>

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_meta.h"
#include "desktop/sample/sample_tube.h"

using namespace rtest;

namespace {

const NMeta::STypeValue* FindByValuePrefix(const NMeta::STypeValue& node, const std::string& p) {
    for (const auto* list : {&node.m_first, &node.m_second})
        for (const auto& child : *list) {
            if (child->m_value.ToUtf8().rfind(p, 0) == 0) return child.get();
            if (const auto* found = FindByValuePrefix(*child, p)) return found;
        }
    return nullptr;
}

}  // namespace

TEST(SampleMeta, CollectedDataSpectraAndRows) {
    RegisterSampleModelDescriptions();
    RegisterSampleModelDescriptions();  // a second call changes nothing
    CGasAdsCollectedData d(nullptr, nullptr);
    NMeta::STypeValue first = NMeta::Describe<CGasAdsCollectedData>(&d);
    const auto* empty = FindByValuePrefix(first, "rows=");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_value.ToUtf8(), "rows=0 cols=0");
    EXPECT_TRUE(empty->m_first.empty());
    d.m_spectra.SetDim(2, 3);
    const double v[2][3] = {{1, 2, 3}, {4.5, 5, 6}};
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned c = 0; c < 3; ++c) d.m_spectra(r, c) = v[r][c];
    d.AddPoint(0, 123.5, 7, 3, true);
    NMeta::STypeValue tree = NMeta::Describe<CGasAdsCollectedData>(&d);
    const auto* spectra = FindByValuePrefix(tree, "rows=");
    ASSERT_NE(spectra, nullptr);
    ASSERT_EQ(spectra->m_first.size(), 2u);
    EXPECT_EQ(spectra->m_first[0]->m_name.ToUtf8(), "1:1,2,3,");
    EXPECT_EQ(spectra->m_first[1]->m_name.ToUtf8(), "2:4.5,5,6,");
    EXPECT_NE(FindByValuePrefix(tree, "123.5"), nullptr) << "the point's pressure is in the tree";
}

TEST(SampleMeta, SampleShowsItsParts) {
    RegisterSampleModelDescriptions();
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
    CGasAdsSample s(&manager, CFileSpec(S(dir.File("m.smp"))), kAccessExclusive);
    ASSERT_TRUE(s.IsComplete());
    NMeta::STypeValue tree = NMeta::Describe<CGasAdsSample>(&s);
    EXPECT_EQ(tree.m_first.size(), 6u) << "six parts";
}

namespace {
const NMeta::STypeValue* FindByName(const NMeta::STypeValue& node, const CStr& name) {
    for (const auto* list : {&node.m_first, &node.m_second})
        for (const auto& child : *list) {
            if (child->m_name == name) return child.get();
            if (const auto* found = FindByName(*child, name)) return found;
        }
    return nullptr;
}
}  // namespace

TEST(SampleMeta, SampleTubeFlagsChoicesAndStemArrays) {
    RegisterSampleModelDescriptions();
    // Labels and choices come from the language table; give the ones checked here texts.
    for (unsigned id : {8654u, 8659u, 8653u, 8661u, 1480u, 1481u, 7002u, 7606u, 7594u, 3433u})
        StringTable::Set(id, CStr::FromUtf8("t" + std::to_string(id)));
    CSampleTubeData t;
    t.m_auxiliaryOption = 5;
    t.m_sealType = 1;
    t.m_stemSize = 2;
    t.m_systemData.m_stems[0].ambientStem = 1.5;
    t.m_systemData.m_stems[2].ambientStem = 3.25;
    NMeta::STypeValue tree = NMeta::Describe<CSampleTubeData>(&t);
    const auto* flag = FindByName(tree, CStr(u"t8654"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->m_value.ToUtf8(), "5");
    EXPECT_EQ(flag->m_display.ToUtf8(), "t1480");
    const auto* seal = FindByName(tree, CStr(u"t8659"));
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->m_display.ToUtf8(), "t7002 / t7606");
    EXPECT_EQ(seal->m_value.ToUtf8(), "1");
    EXPECT_EQ(FindByName(tree, CStr(u"t8653"))->m_display.ToUtf8(), "t7594");
    const auto* stems = FindByName(tree, CStr(u"t8661"));
    ASSERT_NE(stems, nullptr);
    ASSERT_EQ(stems->m_first.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(stems->m_first[i]->m_name.ToUtf8(), std::to_string(i + 1));
    EXPECT_EQ(stems->m_first[2]->m_value.ToUtf8(), "3.25");
    t.m_sealType = 3;
    t.m_auxiliaryOption = 0;
    NMeta::STypeValue other = NMeta::Describe<CSampleTubeData>(&t);
    EXPECT_EQ(FindByName(other, CStr(u"t8659"))->m_display.ToUtf8(), "t3433");
    EXPECT_EQ(FindByName(other, CStr(u"t8654"))->m_display.ToUtf8(), "t1481");
}
