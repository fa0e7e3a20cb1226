// The Dubinin report's options taken over from the report settings of earlier programs' "SM"
// files: methods, switches, columns and the affinity coefficient of the file's adsorptive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/sample/legacy_record.h"

namespace {

// An old report-settings block with the Dubinin fields set: method 2 (both), the inverse
// affinity 1 / 0.33 for the adsorptive, a fixed exponent of 2.5.
std::vector<uint8_t> OldDubBlock(uint8_t method, float inverseAffinity) {
    std::vector<uint8_t> b(300, 0);
    auto f32 = [&b](size_t at, float v) { std::memcpy(&b[at], &v, 4); };
    b[43] = 1;
    f32(232, inverseAffinity);
    b[236] = method;
    b[237] = 0xFF;
    f32(238, 2.5f);
    b[242] = 1;
    const uint8_t columns[] = {3, 1, 2, 4, 11, 6};
    std::memcpy(&b[243], columns, 6);
    b[249] = 1;
    b[269] = 0;
    return b;
}

using OldDubType = CDubininReportType;

TEST(OldDubininSettings, TheSecondLayoutSetsMethodsSwitchesAndColumns) {
    CDubininReportType dub;
    dub.Reports = {0, 0, 1, 0};
    CStr messages;
    dub.CreateOldConverter()->ConvertLayout2(messages, CLegacyRecord(OldDubBlock(2, 1 / 0.33f)),
                                             CStr(u"N2"));
    EXPECT_EQ(dub.Flags, (std::array<uint16_t, 3>{1, 1, 0xFFFF}))
        << "both methods; the signed optimise byte widened";
    EXPECT_EQ(dub.Reports, (std::array<uint16_t, 4>{1, 1, 0, 1}));
    EXPECT_DOUBLE_EQ(dub.Doubles[DUB_EXPONENT], 2.5);
    EXPECT_EQ(dub.Columns.codes, (std::array<uint16_t, 6>{3, 1, 2, 4, 0, 6}))
        << "a code the report does not know is no column";
    // 1 / (1 / 0.33) in single precision.
    EXPECT_NEAR(dub.GetAffinity(CStr(u"N2")), 0.33, 1e-7);
    EXPECT_DOUBLE_EQ(dub.RadushkevichLow, 0.0001) << "the ranges are left alone";
    EXPECT_TRUE(messages.IsEmpty());
}

TEST(OldDubininSettings, TheMethodByteSelectsAstakhovRadushkevichBothOrNeither) {
    struct SCase {
        uint8_t method;
        uint16_t astakhov, radushkevich;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 1}, {3, 0, 0}};
    for (const SCase& c : cases) {
        CDubininReportType dub;
        CStr messages;
        dub.CreateOldConverter()->ConvertLayout2(messages, CLegacyRecord(OldDubBlock(c.method, 3)),
                                                 CStr(u"N2"));
        EXPECT_EQ(dub.Flags[DUB_ASTAKHOV], c.astakhov) << "method " << int(c.method);
        EXPECT_EQ(dub.Flags[DUB_RADUSHKEVICH], c.radushkevich) << "method " << int(c.method);
    }
}

TEST(OldDubininSettings, ANewAdsorptiveTakesAFreeEntryAndAZeroInverseGivesNoCoefficient) {
    CDubininReportType dub;
    CStr messages;
    dub.CreateOldConverter()->ConvertLayout2(messages, CLegacyRecord(OldDubBlock(1, 4)),
                                             CStr(u"Kr"));
    EXPECT_DOUBLE_EQ(dub.GetAffinity(CStr(u"Kr")), 0.25);
    EXPECT_DOUBLE_EQ(dub.GetAffinity(CStr(u"N2")), 0.33) << "the other entries stay";
    EXPECT_EQ(dub.AdsParams.At(3).m_name, CStr(u"Kr"));

    // A block without a coefficient would give an infinite one: the entry holds none instead.
    dub.CreateOldConverter()->ConvertLayout2(messages, CLegacyRecord(OldDubBlock(1, 0)),
                                             CStr(u"Ar"));
    EXPECT_EQ(dub.GetAffinity(CStr(u"Ar")), 0.0);
}

TEST(OldDubininSettings, TheOtherLayoutsAndADamagedExponentLeaveTheOptions) {
    CDubininReportType dub;
    const auto flags = dub.Flags;
    CStr messages;
    std::vector<uint8_t> block = OldDubBlock(2, 3);
    dub.CreateOldConverter()->ConvertLayout1(messages, CLegacyRecord(block));
    dub.CreateOldConverter()->ConvertLayout3(messages, CLegacyRecord(block), CStr(u"N2"));
    EXPECT_EQ(dub.Flags, flags);
    EXPECT_EQ(dub.GetAffinity(CStr(u"N2")), 0.33);

    const float nan = std::nanf("");
    std::memcpy(&block[238], &nan, 4);
    dub.CreateOldConverter()->ConvertLayout2(messages, CLegacyRecord(block), CStr(u"N2"));
    EXPECT_DOUBLE_EQ(dub.Doubles[DUB_EXPONENT], 2.0);
}

}  // namespace

TEST(OldDubininSettings, TheDistributionPlotTakesTheOldPlotOptionsAtItsSwitch) {
    // The old plot options: four floats from the third byte on (x from 5 to 25 angstrom, y
    // automatic), the curve selector at the nineteenth (1: the first curve style alone).
    std::vector<uint8_t> b = OldDubBlock(0, 3);
    auto f32 = [&b](size_t at, float v) { std::memcpy(&b[at], &v, 4); };
    b[269] = 1;
    f32(271, 5);
    f32(275, 25);
    b[287] = 1;
    CDubininReportType dub;
    CStr messages;
    dub.CreateOldConverter()->ConvertLayout2(messages, CLegacyRecord(b), CStr(u"N2"));
    EXPECT_EQ(dub.Reports[DUB_PORE_DIST_PLOT], 1);
    EXPECT_EQ(dub.PoreDistPlot.m_xAuto, 0);
    EXPECT_EQ(dub.PoreDistPlot.m_xMin, 5);
    EXPECT_EQ(dub.PoreDistPlot.m_xMax, 25);
    EXPECT_EQ(dub.PoreDistPlot.m_yAuto, 1);
    EXPECT_EQ(dub.PoreDistPlot.m_showFirst, 0);
    EXPECT_EQ(dub.PoreDistPlot.m_showSecond, 1);
    EXPECT_EQ(dub.IsoPlot.m_xMax, CDubininReportType().IsoPlot.m_xMax) << "the other plot stays";

    // A block that ends before the plot options leaves the plot as it was.
    b.resize(280);
    CDubininReportType cut;
    cut.CreateOldConverter()->ConvertLayout2(messages, CLegacyRecord(b), CStr(u"N2"));
    const CDubininReportType fresh;
    EXPECT_EQ(cut.PoreDistPlot.m_xMin, fresh.PoreDistPlot.m_xMin);
    EXPECT_EQ(cut.PoreDistPlot.m_xAuto, fresh.PoreDistPlot.m_xAuto);
    EXPECT_EQ(cut.PoreDistPlot.m_showFirst, fresh.PoreDistPlot.m_showFirst);
}
