/*
 * Tests of how records, tables and attribute groups turn into bytes and back. Most cases write an
 * object to a COutStream or build its bytes by hand, read them through a CInStream, and compare
 * values, counts and exact bytes. Small classes derived from CDataContainer supply the layouts for
 * the version and snapshot rules. A read reports failure as 0, so the checks compare its result
 * with 0. The expected bytes show that numbers are stored low byte first.
 */
#include <gtest/gtest.h>

#include "desktop/records/data_container.h"
#include "desktop/records/file_attr.h"
#include "test_support.h"

using namespace rtest;

namespace {

// A record of version 2 whose version-1 layout lacked the second value.
class CTwoValues : public CDataContainer {
public:
    // These values differ from those in the test streams, so a failed read that falls back to them
    // can be told from one that stopped partway.
    void SetDefaults() override {
        a = 7;
        b = 9;
    }
    uint8_t GetVersion() const override { return 2; }
    // Says no to versions 1 and 2 as well, yet both are read: the answer counts for versions newer
    // than GetVersion().
    uint16_t CanReadVersion(uint8_t v) const override { return acceptNewer && v == 3; }
    // The version byte plus two four-byte values, 9 in all.
    uint32_t GetDataSize() const override { return 1 + 4 + 4; }
    uint16_t ReadData(CInStream& in) override {
        in.Get(a);
        // Decides by the version byte that came from the stream, so accepted version 3 data also
        // takes the two-value path. A version 1 stream holds nothing for b, and trying to read it
        // would run off the end.
        if (GetVersionByte() >= 2) {
            in.Get(b);
        } else {
            b = 0;
        }
        // Asked once after the reads, so a stream that ends inside either value fails the whole
        // record.
        return in.Ok() ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override {
        out.PutI32(a);
        out.PutI32(b);
        return 1;
    }
    int32_t a = 7, b = 9;
    bool acceptNewer = false;
};

// Takes the bytes by value so that a braced list can be passed and stays alive while the stream
// reads it.
uint16_t ReadFrom(CDataContainer& r, std::vector<uint8_t> bytes) {
    CInStream in(bytes);
    return r.Read(in);
}

TEST(Records, VersionByteRules) {
    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool acceptNewer;
        bool ok;
        int32_t a, b;
    } cases[] = {
        {"current version", {2, 1, 0, 0, 0, 2, 0, 0, 0}, false, true, 1, 2},
        {"older version reads its own layout", {1, 5, 0, 0, 0}, false, true, 5, 0},
        {"version 0 fails even with data", {0, 1, 0, 0, 0, 2, 0, 0, 0}, false, false, 7, 9},
        {"newer version refused", {3, 1, 0, 0, 0, 2, 0, 0, 0}, false, false, 7, 9},
        {"newer version accepted", {3, 1, 0, 0, 0, 2, 0, 0, 0}, true, true, 1, 2},
        {"empty stream", {}, false, false, 7, 9},
        {"short data", {2, 1, 0}, false, false, 7, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTwoValues r;
        // Neither 100 nor 200 is a default, so finding 7 and 9 after a failed read proves that the
        // defaults were set and the old values not just left alone.
        r.a = 100;
        r.b = 200;
        r.acceptNewer = c.acceptNewer;
        EXPECT_EQ(ReadFrom(r, c.bytes) != 0, c.ok);
        EXPECT_EQ(r.a, c.a);
        EXPECT_EQ(r.b, c.b);
    }
}

TEST(Records, WriteAlwaysWritesTheCurrentVersion) {
    CTwoValues r;
    ASSERT_NE(ReadFrom(r, {1, 5, 0, 0, 0}), 0);
    EXPECT_EQ(r.GetVersionByte(), 1);
    COutStream out;
    r.Write(out);
    // The version byte is 2 although 1 was read, followed by 5 and by the 0 that ReadData gave b
    // for the older layout.
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{2, 5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(out.Size(), r.GetDataSize());
}

TEST(Records, SnapshotsRestoreAndAreNeverCopied) {
    CTwoValues r;
    r.a = 1;
    r.RestoreSnapshot();  // empty stack: nothing happens
    EXPECT_EQ(r.a, 1);
    r.PushSnapshot();
    r.a = 50;
    r.RestoreSnapshot();
    EXPECT_EQ(r.a, 1);
    EXPECT_TRUE(r.HasSnapshot());
    r.a = 60;
    // Restoring leaves the snapshot on the stack, so it can be restored again until PopSnapshot
    // removes it.
    r.RestoreSnapshot();
    EXPECT_EQ(r.a, 1) << "a second restore gives the same state";

    CTwoValues copy(r);
    EXPECT_FALSE(copy.HasSnapshot());
    CTwoValues other;
    // Gives the target a snapshot of its own, so the check below shows that assignment dropped it.
    other.PushSnapshot();
    other = r;
    EXPECT_FALSE(other.HasSnapshot()) << "assignment discards the target's snapshots";

    r.PopSnapshot();
    EXPECT_FALSE(r.HasSnapshot());
}

// A record that announces one byte fewer than it writes.
class CShortSized : public CTwoValues {
public:
    uint32_t GetDataSize() const override { return 8; }
};

TEST(Records, SnapshotKeepsEveryByteWrittenEvenWhenTheSizeIsWrong) {
    CShortSized r;
    r.a = 1;
    // Four different bytes with 0x01 stored last: a snapshot cut to the announced 8 bytes would
    // lose exactly that one.
    r.b = 0x01020304;
    r.PushSnapshot();
    r.b = 0;
    r.RestoreSnapshot();
    EXPECT_EQ(r.b, 0x01020304);
}

TEST(Records, PlainTableRoundTripAndCountChecks) {
    TDynamicTable<int16_t, 0> t(int16_t{-1});
    t.Resize(3);
    t.At(1) = 42;
    EXPECT_EQ(t[7], -1) << "out of range gives the default element";
    COutStream out;
    t.Write(out);
    EXPECT_EQ(out.Size(), t.GetDataSize());
    // Version 1, count 3 in two bytes, the default element -1, then -1, 42, -1: 1 + 2 + 2 + 6 = 11
    // bytes.
    EXPECT_EQ(out.Bytes(),
              (std::vector<uint8_t>{1, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 42, 0, 0xFF, 0xFF}));

    TDynamicTable<int16_t, 0> back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(back[1], 42);

    std::vector<uint8_t> absurd = {1, 0xFF, 0xFF, 0, 0};  // 65,535 elements announced, none there
    TDynamicTable<int16_t, 0> bad;
    CInStream bin(absurd);
    EXPECT_EQ(bad.Read(bin), 0);
    EXPECT_EQ(bad.GetCount(), 0u);
}

TEST(Records, RecordTableReadsTheStoredCountWhateverItHeld) {
    CFAttrTable written;
    for (uint16_t i = 0; i < 3; ++i) written.Append(CFAttrDesc(i, S("v" + std::to_string(i))));
    COutStream out;
    written.Write(out);
    EXPECT_EQ(out.Size(), written.GetDataSize());
    // One table starts larger and one smaller than the stored three, so reading has to shrink the
    // first and grow the second.
    for (size_t held : {5u, 1u}) {
        CFAttrTable t;
        t.Resize(held);
        CInStream in(out.Bytes());
        ASSERT_NE(t.Read(in), 0);
        ASSERT_EQ(t.GetCount(), 3u);
        EXPECT_EQ(t[2].m_value.ToUtf8(), "v2");
    }
}

TEST(Attributes, GroupStreamFormIsExact) {
    CFAttrGroup empty;
    COutStream e;
    empty.Write(e);
    // Two 0xFF bytes, a version byte, a two-byte count of 0 and an 11-byte default element: 16
    // bytes, which is why attributes start at offset 16.
    EXPECT_EQ(e.Bytes(), (std::vector<uint8_t>{0xFF, 0xFF, 1, 0, 0, 0, 0, 0xFF, 0x7F, 0xE0, 1, 0, 0,
                                               0, 0, 0}));
    CFAttrGroup g;
    g.SetAttribute(1, S("a"));
    g.SetAttribute(2, S("b"));
    COutStream out;
    g.Write(out);
    EXPECT_EQ(out.Size(), g.GetDataSize());
    const auto& b = out.Bytes();
    EXPECT_EQ(U16At(b, 3), 2) << "count";
    EXPECT_EQ(U16At(b, 16), 1) << "first attribute after the default element";
}

TEST(Attributes, ReadingRemovesDuplicatesKeepingTheFirst) {
    CFAttrTable t;
    t.Append(CFAttrDesc(2, S("first")));
    t.Append(CFAttrDesc(5, S("five")));
    t.Append(CFAttrDesc(2, S("second")));
    COutStream out;
    // The group form opens with this marker, so writing it and then the table by hand gets
    // duplicate ids into the stream.
    out.PutU16(0xFFFF);
    t.Write(out);
    CFAttrGroup g;
    CInStream in(out.Bytes());
    ASSERT_NE(g.Read(in), 0);
    EXPECT_EQ(g.GetCount(), 2u);
    EXPECT_EQ(g.GetAttribute(2).ToUtf8(), "first");
}

// Builds twelve descriptors of three 16-bit numbers (id, text length, offset in the pool), the
// pool, a zero and the count: 72 + 128 + 4 = 204 bytes. Unused descriptors are zeros.
std::vector<uint8_t> OlderGroup(std::vector<std::array<uint16_t, 3>> desc, const std::string& pool,
                                uint16_t count) {
    COutStream out;
    desc.resize(12, {0, 0, 0});
    for (auto& d : desc)
        for (uint16_t v : d) out.PutU16(v);
    out.PutFixedText(pool, 128);
    out.PutU16(0);
    out.PutU16(count);
    return out.Take();
}

TEST(Attributes, OlderGroupFormStopsAtEmptyTextAndRejectsBadPools) {
    CFAttrGroup g;
    // Id 0 takes 3 characters at offset 0, "Fam". Id 1 has length 0 and ends the reading, so id 2,
    // "XY" at offset 3, is left out although the count says 3.
    auto bytes = OlderGroup({{{0, 3, 0}}, {{1, 0, 3}}, {{2, 2, 3}}}, "FamXY", 3);
    CInStream in(bytes);
    ASSERT_NE(g.Read(in), 0);
    EXPECT_EQ(g.GetCount(), 1u);
    EXPECT_EQ(g.GetAttribute(0).ToUtf8(), "Fam");

    auto beyond = OlderGroup({{{0, 100, 100}}}, "x", 1);  // reaches past the 128-byte pool
    CInStream bin(beyond);
    // The group still holds "Fam" from the read above, and the failed read must empty it.
    EXPECT_EQ(g.Read(bin), 0);
    EXPECT_EQ(g.GetCount(), 0u);
}

TEST(Attributes, StateFilterFollowsTheFamilyRule) {
    struct SCase {
        const char* family;
        const char* state;
        const char* filter;
        bool match;
    } cases[] = {
        {"9600 series", "16", "256", true}, {"Tessaro Hg Porosimetry", "32", "512", true},
        {"6573", "16", "256", false},       {"6573", "256", "256", true},
        {"6573", " 12abc", "12", true},     {"9600", "016", "256", false},
    };
    for (const auto& c : cases) {
        CFAttrGroup g;
        g.SetAttribute(kAttrFamily, S(c.family));
        g.SetAttribute(kAttrState, S(c.state));
        EXPECT_EQ(g.Matches(SFileAttrFilter(kAttrState, S(c.filter)), false), c.match)
            << c.family << " / " << c.state;
    }
}

TEST(Attributes, MatchesNoneAndExistence) {
    CFAttrGroup g;
    g.SetAttribute(4, S(""));
    g.SetAttribute(0, S("6573"));
    EXPECT_TRUE(g.MatchesNone({}, false));
    EXPECT_FALSE(g.MatchesNone({SFileAttrFilter(0, S(""))}, false)) << "empty text matches";
    EXPECT_FALSE(g.HasAttribute(SFileAttrFilter(4, S("")))) << "empty value does not exist";
    EXPECT_FALSE(g.HasAttribute(SFileAttrFilter(9, S(""))));
    EXPECT_TRUE(g.GetAttribute(9).IsEmpty());
    EXPECT_TRUE(g.MatchesNone({SFileAttrFilter(3, S("4"))}, true)) << "state filters skipped";
}

}  // namespace
