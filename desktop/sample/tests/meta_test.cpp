// The member descriptions of the sample model: the trees the registry builds from them.
#include "desktop/records/meta.h"

#include <gtest/gtest.h>

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_meta.h"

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
