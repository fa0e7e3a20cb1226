// The older attribute forms read as the group they become once saved: a save in the current form
// and a reload must not change a single attribute.
#include <gtest/gtest.h>

#include <array>

#include "desktop/records/file_attr.h"
#include "test_support.h"

using namespace rtest;

namespace {

using Descriptors = std::vector<std::array<uint16_t, 3>>;  // number, length, offset

std::vector<uint8_t> OlderGroupForm(Descriptors desc, const std::string& pool, uint16_t count) {
    COutStream out;
    desc.resize(12, {0, 0, 0});
    for (auto& d : desc)
        for (uint16_t v : d) out.PutU16(v);
    out.PutFixedText(pool, 128);
    out.PutU16(0);
    out.PutU16(count);
    return out.Take();
}

std::vector<uint8_t> OlderSubsetForm(Descriptors desc, const std::u16string& pool) {
    COutStream out;
    desc.resize(12, {0, 0, 0});
    for (auto& d : desc)
        for (uint16_t v : d) out.PutU16(v);
    for (size_t i = 0; i < 32; ++i) out.PutU16(i < pool.size() ? pool[i] : 0);
    return out.Take();
}

// The group as it comes back after a save in the current form.
CFAttrGroup SavedAndReloaded(const CFAttrGroup& g) {
    COutStream out;
    g.Write(out);
    CFAttrGroup back;
    CInStream in(out.Bytes());
    EXPECT_NE(back.Read(in), 0);
    return back;
}

std::string AttributesText(const CFAttrGroup& g) {
    std::string s;
    for (size_t i = 0; i < g.GetCount(); ++i)
        s += std::to_string(g.GetNumberAt(i)) + "=" + g.GetValueAt(i).ToUtf8() + ";";
    return s;
}

TEST(MiscFileAttr, OlderGroupFormEndsTextsAtZeroAndKeepsEachNumberOnce) {
    // "ab", a zero byte and "cd" for attribute 0; attribute 4 twice; a text that is all zero.
    const std::string pool("ab\0cdDescOther\0\0", 16);
    auto bytes = OlderGroupForm({{{0, 5, 0}}, {{4, 4, 5}}, {{4, 5, 9}}, {{2, 2, 14}}}, pool, 4);
    CFAttrGroup g;
    CInStream in(bytes);
    ASSERT_NE(g.Read(in), 0);
    EXPECT_EQ(AttributesText(g), "0=ab;4=Desc;2=;");
    EXPECT_EQ(AttributesText(SavedAndReloaded(g)), AttributesText(g));
}

TEST(MiscFileAttr, OlderSubsetFormKeepsEachNumberOnce) {
    const std::u16string pool(u"6573Old\0Kind", 12);
    auto bytes = OlderSubsetForm({{{0, 4, 0}}, {{0, 3, 4}}, {{2, 4, 8}}, {{2, 4, 8}}}, pool);
    CFAttrGroup g;
    CInStream in(bytes);
    ASSERT_TRUE(g.ReadOlderSubsetForm(in));
    EXPECT_EQ(AttributesText(g), "0=6573;2=Kind;");
    EXPECT_EQ(AttributesText(SavedAndReloaded(g)), AttributesText(g));
}

// An empty entry ends the list, whatever offset it carries: the attributes before it are the
// file's, and the entries after it are never looked at.
TEST(MiscFileAttr, AnEmptyOlderSubsetEntryEndsTheListWhateverItsOffset) {
    const std::u16string pool(u"6573Kind", 8);
    for (uint16_t offset : {uint16_t{0}, uint16_t{33}, uint16_t{500}, uint16_t{0xFFFF}}) {
        auto bytes =
            OlderSubsetForm({{{0, 4, 0}}, {{2, 4, 4}}, {{3, 0, offset}}, {{5, 2, 900}}}, pool);
        CFAttrGroup g;
        CInStream in(bytes);
        ASSERT_TRUE(g.ReadOlderSubsetForm(in)) << "offset " << offset;
        EXPECT_EQ(AttributesText(g), "0=6573;2=Kind;") << "offset " << offset;
    }
    // A text that does reach beyond the pool is still refused.
    auto bad = OlderSubsetForm({{{0, 4, 0}}, {{2, 4, 30}}}, pool);
    CFAttrGroup g;
    CInStream in(bad);
    EXPECT_FALSE(g.ReadOlderSubsetForm(in));
}

}  // namespace
