/*
 * Checks how a pressure table is expanded and packed into a start-analysis record: the 16-bit
 * total at offset 108, the adsorption count at 110, then 4-byte floats from 112. There is room for
 * 2,000 targets, so they end at 112 + 4 x 2000 = 8112.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "desktop/conditions/analysis_cond.h"

namespace {

uint16_t U16At(const std::vector<uint8_t>& rec, size_t at) {
    return static_cast<uint16_t>(rec[at] | rec[at + 1] << 8);
}
float F32At(const std::vector<uint8_t>& rec, size_t at) {
    float f;
    std::memcpy(&f, rec.data() + at, 4);  // the test host is little-endian, like the record
    return f;
}

TEST(TargetExpansion, FillsTheStartAnalysisRecordUpToTwoThousandTargets) {
    struct Case {
        double step;
        uint16_t count, adsorption;
    };
    // 0.0005 from 0 to 0.999 ascending, then 0.999 down to 0.0015 in steps of 0.0005:
    // 1,998 adsorption targets and 1,994 desorption targets, of which 2,000 are sent.
    CPressureTable big;
    big.AppendSegment(0, 0.999, 0.0005);
    big.AppendSegment(0, 0.0015, 0.0005);
    std::vector<double> all;
    uint16_t ads = 0;
    big.ExpandTargets(all, ads);
    ASSERT_GT(all.size(), 2000u);
    ASSERT_EQ(ads, 1998);

    // The 0xCC fill makes a stray write visible on either side of the target block.
    std::vector<uint8_t> rec(NStartAnalysis::kRecordSize, 0xCC);
    ASSERT_TRUE(NStartAnalysis::FillTargets(big, rec));
    EXPECT_EQ(U16At(rec, 108), 2000);
    EXPECT_EQ(U16At(rec, 110), 1998);
    EXPECT_FLOAT_EQ(F32At(rec, 112), static_cast<float>(all[0]));
    EXPECT_FLOAT_EQ(F32At(rec, 112 + 4 * 1999), static_cast<float>(all[1999]));
    EXPECT_EQ(rec[107], 0xCC) << "bytes before the targets untouched";
    EXPECT_EQ(rec[8112], 0xCC) << "the non-ideality after the targets untouched";

    CPressureTable small;
    small.AppendSegment(0, 0.1, 0.05);
    small.AppendSegment(0, 0.05, 0);
    // The same record is reused, so the 2,000 earlier targets must be zeroed. The targets are
    // 0.05, 0.1 and 0.05 again, two of them adsorption; the third sits at 112 + 4 x 2 = 120.
    ASSERT_TRUE(NStartAnalysis::FillTargets(small, rec));
    EXPECT_EQ(U16At(rec, 108), 3);
    EXPECT_EQ(U16At(rec, 110), 2);
    EXPECT_FLOAT_EQ(F32At(rec, 120), 0.05f);
    for (size_t at = 124; at < 8112; at += 4) ASSERT_EQ(F32At(rec, at), 0.0f) << at;

    std::vector<uint8_t> wrong(100);
    EXPECT_FALSE(NStartAnalysis::FillTargets(small, wrong));
}

}  // namespace
