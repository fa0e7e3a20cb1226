// The reflected descriptions of the DFT records: the smoothing choice lists its index by name,
// its fifteen values numbered from 1 and its flag as yes or no; the model identity shows its kind
// by name and its texts in double quotes.
#include <gtest/gtest.h>

#include "desktop/records/meta.h"
#include "desktop/reporttypes/isotherm/dft_records.h"

namespace {

CStr DftMetaText(unsigned id) {
    return CStr::CStrFromResource(id);
}

}  // namespace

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
        ASSERT_EQ(root.m_first.size(), 3u);
        EXPECT_EQ(root.m_first[0]->m_display, c.index) << c.chosen;
        EXPECT_EQ(root.m_first[0]->m_name, DftMetaText(3465));
        const NMeta::STypeValue& values = *root.m_first[1];
        ASSERT_EQ(values.m_first.size(), CDFTRegularization::kCount);
        EXPECT_EQ(values.m_first.front()->m_name, CStr(u"1"));
        EXPECT_EQ(values.m_first.back()->m_name, CStr(u"15"));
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
    ASSERT_EQ(root.m_first.size(), 8u);
    EXPECT_EQ(root.m_first[0]->m_display, DftMetaText(3627));
    EXPECT_EQ(root.m_first[1]->m_display, DftMetaText(3620));
    EXPECT_EQ(root.m_first[2]->m_display, DftMetaText(3433));
    EXPECT_EQ(root.m_first[3]->m_display, CStr(u"\"N2\""));
    EXPECT_EQ(root.m_first[4]->m_display, CStr(u"\"N2 slit\""));
    EXPECT_EQ(root.m_first[5]->m_display, CStr(u"\"DFT\""));
    EXPECT_EQ(root.m_first[6]->m_display, CStr(u"\"Made here\""));
    EXPECT_EQ(root.m_first[7]->m_display, CStr(u"77.35"));
    EXPECT_EQ(root.m_first[7]->m_name,
              DftMetaText(3509) + CStr(u" (") + DftMetaText(3619) + CStr(u")"));
}

TEST(DftDescriptions, ThePoreTableColumnsAreListedByName) {
    CPoreColumns columns;
    columns.columns = {1, 3, 0, 9, 12, 0};
    const NMeta::STypeValue root = NMeta::Describe(&columns);
    ASSERT_EQ(root.m_first.size(), 1u);
    EXPECT_EQ(root.m_first[0]->m_name, DftMetaText(3589));
    const auto& list = root.m_first[0]->m_first;
    ASSERT_EQ(list.size(), 6u);
    const std::vector<CStr> names = CPoreColumns::GetColumnNames();
    EXPECT_EQ(list[0]->m_display, names[1]);
    EXPECT_EQ(list[3]->m_display, names[9]);
    EXPECT_EQ(list[4]->m_display, DftMetaText(3433)) << "a value of no column";
    EXPECT_EQ(list[5]->m_name, CStr(u"6"));
}
