// The surface-area selector's rules and thickness file, the overlay list and the pressure range.
#include <gtest/gtest.h>

#include "desktop/records/tests/test_support.h"
#include "desktop/report/overlay_list.h"
#include "desktop/report/surface_area_selector.h"

namespace {

// Builds four points of quantity 10 whose counts split them 3 and 1. The file expected below has
// no line for the last point, at 0.9, so the split shows which points are written.
GAD ThreePoints() {
    GAD set(nullptr, nullptr);
    std::vector<CPressureData> rows(4);
    const double x[] = {0.1, 0.2, 0.3, 0.9};
    for (size_t i = 0; i < 4; ++i) {
        rows[i].ValueAt(GAD::kRelative) = x[i];
        rows[i].ValueAt(GAD::kQuantity) = 10;
    }
    set.AssignPoints(rows);
    set.SetCounts(3, 1);
    set.m_densityConversionFactor = 0.0015468;
    return set;
}

TEST(SurfaceAreaSelector, DefaultChoiceAndEnables) {
    struct {
        double bet, langmuir;
        SurfaceAreaSelector::EAreaType expected;
    } cases[] = {{100, 120, SurfaceAreaSelector::kBet},
                 {100, 0, SurfaceAreaSelector::kBet},
                 {0, 120, SurfaceAreaSelector::kLangmuir},
                 {0, 0, SurfaceAreaSelector::kEntered}};
    // An area of 0 stands for one that is not available. BET is the choice whenever it is
    // positive, even beside a larger Langmuir area (100 against 120). Langmuir comes next, and the
    // entered area is what remains.
    for (auto c : cases) {
        SurfaceAreaSelector s(c.bet, c.langmuir, 1);
        EXPECT_EQ(s.areaType, c.expected);
        EXPECT_EQ(s.IsControlEnabled(100), c.bet > 0);
        EXPECT_EQ(s.IsControlEnabled(101), c.langmuir > 0);
    }
    // With neither area present the two texts fall back to "--". Control 105 stays usable while
    // 103 does not.
    SurfaceAreaSelector none(0, 0, 1);
    EXPECT_EQ(none.AreaText(103), "--");
    EXPECT_EQ(none.AreaText(104), "--");
    EXPECT_TRUE(none.IsControlEnabled(105));
    EXPECT_FALSE(none.IsControlEnabled(103));
}

TEST(SurfaceAreaSelector, WritesAdsorptionPointsAsThickness) {
    rtest::CScratchDir dir;
    SurfaceAreaSelector s(100, 0, 0);
    std::vector<std::u16string> warnings;
    auto warn = [&](const CStr& m) { warnings.push_back(m.Text()); };
    ASSERT_TRUE(s.OnOK(2, ThreePoints(), dir.File("t.txt"), warn));
    auto bytes = rtest::ReadAll(dir.File("t.txt"));
    // The expected thickness agrees with quantity times conversion factor over area, scaled by
    // 10000: 10 * 0.0015468 / 100 * 10000 = 1.5468. Lines end in CR LF, and the bytes are compared
    // raw so that a changed line end fails too.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "0.1\t1.5468\r\n0.2\t1.5468\r\n0.3\t1.5468\r\n");
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(s.OnOK(3, ThreePoints(), dir.File("t.txt"), warn));  // wrong state
    // The list was empty before this call, so the one warning belongs to the refused state.
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(SurfaceAreaSelector, AFileThatCannotBeWrittenIsReportedAndKeepsTheDialogOpen) {
    rtest::CScratchDir dir;
    SurfaceAreaSelector s(100, 0, 0);
    std::vector<std::u16string> warnings;
    // The folders in this path are not created, so opening the file fails. OnOK has to return
    // false and warn exactly once.
    EXPECT_FALSE(s.OnOK(2, ThreePoints(), dir.File("no/such/folder/t.txt"),
                        [&](const CStr& m) { warnings.push_back(m.Text()); }));
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(OverlayList, OlderVersionsAndRoundTrip) {
    // Version 1: three paths of 80 narrow characters, no second texts.
    qvx::CByteWriter w;
    w.PutU8(1);
    // The middle path is empty on purpose: b.smp must still arrive in slot 2, so an empty entry
    // keeps its place.
    for (const char* p : {"C:\\a.smp", "", "b.smp"}) w.PutFixedText(p, 80);
    OverlayList l;
    l.m_paths[10] = CStr(u"stays empty after defaults");
    l.SetDefaults();
    qvx::CByteReader in(w.Bytes());
    ASSERT_NE(l.Read(in), 0);
    // Reading has to use up the whole record, the version byte and three 80-byte texts, 1 + 3 * 80
    // = 241 bytes.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(l.m_paths[0], CStr(u"C:\\a.smp"));
    EXPECT_EQ(l.m_paths[2], CStr(u"b.smp"));
    EXPECT_TRUE(l.m_paths[3].IsEmpty());

    // Slot 24 is the last of the 25, so a loop that stops one short in Write or Read loses this
    // text.
    l.m_secondTexts[24] = CStr(u"last");
    qvx::CByteWriter out;
    l.Write(out);
    EXPECT_EQ(out.Size(), l.GetDataSize());
    OverlayList back;
    qvx::CByteReader in2(out.Bytes());
    ASSERT_NE(back.Read(in2), 0);
    EXPECT_EQ(back.m_secondTexts[24], CStr(u"last"));
    EXPECT_FALSE(back.IsEmpty());

    // Half a record must fail as a whole: Read returns 0 and leaves the list empty, not partly
    // filled.
    std::vector<uint8_t> cut = out.Bytes();
    cut.resize(cut.size() / 2);
    qvx::CByteReader in3(cut);
    OverlayList damaged;
    EXPECT_EQ(damaged.Read(in3), 0);
    EXPECT_TRUE(damaged.IsEmpty());

    // Thirty names exceed the 25 slots, so SetFiles has to stop after filling slot 24.
    std::vector<CStr> many(30, CStr(u"x.smp"));
    l.SetFiles(many);
    EXPECT_EQ(l.m_paths[24], CStr(u"x.smp"));
}

TEST(OverlayList, TheSelectorReplacesTheListOnlyWhenConfirmed) {
    OverlayList list;
    list.m_title = CStr(u"Overlay samples");
    list.m_paths[0] = CStr(u"/data/a.smp");
    list.m_paths[3] = CStr(u"/data/b.smp");
    list.m_secondTexts[3] = CStr(u"second");
    list.SetSelectorMode(2, 128);

    OverlayList::SSelectorRequest asked;
    // The callback stands in for the file selector. It copies the request out for the checks
    // below, and its false return means cancelled.
    EXPECT_FALSE(list.SelectFiles([&](const auto& request, auto&) {
        asked = request;
        return false;
    }));
    EXPECT_EQ(list.m_paths[3], CStr(u"/data/b.smp")) << "cancelled: unchanged";
    // Only filled slots are handed over, in slot order: slots 0 and 3 become entries 0 and 1.
    EXPECT_EQ(asked.preselected, (std::vector<CStr>{CStr(u"/data/a.smp"), CStr(u"/data/b.smp")}));
    EXPECT_EQ(asked.title, CStr(u"Overlay samples"));
    EXPECT_EQ(asked.pattern, CStr(u"*.SMP"));
    EXPECT_EQ(asked.maxFiles, 25);
    // The mode's own flag 8 is added to the caller's 128, which gives 136.
    EXPECT_EQ(asked.flags, 128 | 8);
    EXPECT_EQ(asked.families, (std::vector<int>{1, 5}));

    std::vector<CStr> thirty;
    // Each path carries its number, so the checks can tell which entry landed in which slot.
    for (int i = 0; i < 30; ++i) thirty.push_back(CStr::FromUtf8("/data/" + std::to_string(i)));
    EXPECT_TRUE(list.SelectFiles([&](const auto&, auto& out) {
        out = thirty;
        return true;
    }));
    EXPECT_EQ(list.m_paths[24], CStr(u"/data/24")) << "the first 25 are kept";
    EXPECT_EQ(list.m_paths[0], CStr(u"/data/0"));
    EXPECT_TRUE(list.m_secondTexts[3].IsEmpty()) << "every text is emptied first";
    EXPECT_EQ(list.m_title, CStr(u"Overlay samples"));
    EXPECT_TRUE(OverlayList::FamiliesOfMode(3).empty());
}

TEST(PressureRange, VersionOneFlagAndContains) {
    // The two records differ only in the upper bound, so the flag has to be derived from it: 2.0
    // gives 0 and 1.0 gives 1.
    for (auto [high, flag] : {std::pair{2.0, 0}, {1.0, 1}}) {
        qvx::CByteWriter w;
        w.PutU8(1);
        w.PutF64(0.0);
        w.PutF64(high);
        w.PutU16(0);
        w.PutU16(0);
        CPressureRange r;
        qvx::CByteReader in(w.Bytes());
        ASSERT_TRUE(r.Read(in));
        EXPECT_EQ(r.GetFlag(), flag);
        EXPECT_TRUE(in.AtEnd());
    }
    // The bounds are given high to low. Contains has to accept either order and count both ends as
    // inside.
    CPressureRange down(0.3, 0.1, 1);
    EXPECT_TRUE(down.Contains(0.1));
    EXPECT_TRUE(down.Contains(0.3));
    EXPECT_FALSE(down.Contains(0.31));
}

}  // namespace
