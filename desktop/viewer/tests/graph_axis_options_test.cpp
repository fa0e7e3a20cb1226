// The saved axis range setting: its stored form, older versions, defaults and copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/meta.h"
#include "desktop/viewer/graph_axis_options.h"

// Pins down how an axis range setting is stored, copied and described. The first test writes a
// record, compares it with bytes put together by hand, then alters those same bytes to imitate an
// older and a truncated record. The others check that copies carry the values over and that the
// description follows the current fields. The last one changes the global string table, so it
// saves the texts first and restores them at the end.
TEST(GraphAxisOptions, StoresItsFieldsByteForByteAndReadsOlderVersions) {
    CGraphAxisOptions o{DPressureRel()};
    o.SetDefaults();
    EXPECT_EQ(o.Automatic, 1);
    EXPECT_EQ(o.Minimum.GetValue(), DPressureRel::Formatter().GetMinimum());
    EXPECT_EQ(o.Maximum.GetValue(), DPressureRel::Formatter().GetMaximum());
    o.Automatic = 0;
    o.Minimum.SetValue(0.05);
    o.Maximum.SetValue(0.3);
    o.ScaleKind = 1;
    COutStream out;
    o.Write(out);
    COutStream want;
    want.PutU8(2);
    want.PutI16(0);
    want.PutF64(0.05);
    want.PutF64(0.3);
    want.PutI16(1);
    // Comparing whole buffers fixes field order and widths as well as values: 1 + 2 + 8 + 8 + 2 =
    // 21 bytes, which GetDataSize must also report.
    EXPECT_EQ(out.Bytes(), want.Bytes());
    EXPECT_EQ(out.Bytes().size(), o.GetDataSize());

    CGraphAxisOptions back{DPressureRel()};
    CInStream in(out.Bytes());
    ASSERT_EQ(back.Read(in), 1);
    EXPECT_EQ(back.Automatic, 0);
    EXPECT_EQ(back.Minimum.GetValue(), 0.05);
    EXPECT_EQ(back.Maximum.GetValue(), 0.3);
    EXPECT_EQ(back.ScaleKind, 1);

    // Version 1 ends after the maximum: linear.
    std::vector<uint8_t> v1 = want.Bytes();
    v1[0] = 1;
    // 19 bytes is the version byte, the 2-byte flag and two 8-byte limits, so only the trailing
    // scale kind is dropped.
    v1.resize(19);
    CGraphAxisOptions old{DPressureRel()};
    // Starts at the opposite value, so the 0 expected below can only come from Read resetting the
    // field.
    old.ScaleKind = 1;
    CInStream r1(v1);
    ASSERT_EQ(old.Read(r1), 1);
    EXPECT_EQ(old.ScaleKind, 0);
    EXPECT_EQ(old.Maximum.GetValue(), 0.3);

    // Cut short: the record falls back to its defaults.
    std::vector<uint8_t> cut = want.Bytes();
    // 10 bytes end one byte short of a complete minimum (1 + 2 + 8 = 11).
    cut.resize(10);
    CGraphAxisOptions damaged{DPressureRel()};
    damaged.Automatic = 0;
    CInStream rc(cut);
    damaged.Read(rc);
    EXPECT_EQ(damaged.Automatic, 1);
    EXPECT_EQ(damaged.ScaleKind, 0);
}

TEST(GraphAxisOptions, CopiesTakeTheSettingButNotTheSubEditor) {
    CGraphAxisOptions a{DPressureRel()};
    a.Automatic = 0;
    a.Minimum.SetValue(0.1);
    a.Maximum.SetValue(0.2);
    a.ScaleKind = 1;
    const CGraphAxisOptions b(a);
    EXPECT_EQ(b.Automatic, 0);
    EXPECT_EQ(b.Minimum.GetValue(), 0.1);
    EXPECT_EQ(b.ScaleKind, 1);
    EXPECT_EQ(b.SubEditor(), nullptr);
    CGraphAxisOptions c{DPressureRel()};
    c = a;
    EXPECT_EQ(c.Maximum.GetValue(), 0.2);
    // Compares addresses: after assignment both maxima must refer to the same formatter object,
    // not merely to equal ones.
    EXPECT_EQ(&c.Maximum.Formatter(), &a.Maximum.Formatter());
}

TEST(GraphAxisOptions, DescribesItsFourSettingsInOrderWithTheirTexts) {
    // Distinct texts for the ids the description uses, put back afterwards.
    const unsigned ids[] = {3571, 3573, 3574, 3575, 3593, 3594, 3433, 1480, 1481};
    std::vector<CStr> saved;
    for (unsigned id : ids) {
        saved.push_back(CStr::CStrFromResource(id));
        // Each text contains its own id, so a wrong lookup shows up in the failure message.
        StringTable::Set(id, CStr::FromUtf8("t" + std::to_string(id)));
    }
    CGraphAxisOptions o{DPressureRel()};
    o.SetDefaults();
    o.Automatic = 0;
    o.Minimum.SetValue(0.05);
    o.Maximum.SetValue(0.3);
    struct Scale {
        int16_t kind;
        const char* text;
    };
    // Kind 7 is neither of the two named kinds: its display falls back to t3433, while the stored
    // value still reads 7.
    for (const Scale s : {Scale{0, "t3594"}, Scale{1, "t3593"}, Scale{7, "t3433"}}) {
        o.ScaleKind = s.kind;
        const NMeta::STypeValue tree = NMeta::Describe<CGraphAxisOptions>(&o);
        ASSERT_EQ(tree.m_first.size(), 4u);
        std::vector<std::string> names;
        for (const auto& n : tree.m_first) names.push_back(n->m_name.ToUtf8());
        EXPECT_EQ(names, (std::vector<std::string>{"t3573", "t3574", "t3575", "t3571"}));
        EXPECT_EQ(tree.m_first[0]->m_value.ToUtf8(), "0");
        EXPECT_EQ(tree.m_first[0]->m_display.ToUtf8(), "t1481");
        // The raw value carries 17 significant digits, enough to restore the exact double, hence
        // the tail after 0.05; the display text goes through the formatter instead.
        EXPECT_EQ(tree.m_first[1]->m_value.ToUtf8(), "0.050000000000000003");
        EXPECT_EQ(tree.m_first[1]->m_display, o.Minimum.FormatDisplay());
        EXPECT_EQ(tree.m_first[2]->m_display, o.Maximum.FormatDisplay());
        EXPECT_EQ(tree.m_first[3]->m_value.ToUtf8(), std::to_string(s.kind));
        EXPECT_EQ(tree.m_first[3]->m_display.ToUtf8(), s.text);
    }
    o.Automatic = 1;
    EXPECT_EQ(NMeta::Describe<CGraphAxisOptions>(&o).m_first[0]->m_display.ToUtf8(), "t1480");
    for (size_t i = 0; i < std::size(ids); ++i) StringTable::Set(ids[i], saved[i]);
}
