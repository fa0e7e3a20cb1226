#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "desktop/conditions/legacy_conditions.h"

namespace {

using namespace NLegacyConditions;

void PutF32(std::vector<uint8_t>& b, size_t at, float v) {
    std::memcpy(b.data() + at, &v, 4);  // little-endian host, as the blocks
}
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(LegacyConditions, WellFormedIsothermKeepsTheRiseAndTheFall) {
    bool skipped = false;
    std::vector<double> rows = WellFormedIsotherm({0.1, 0.05, 0.2, 0.9, 0.5, 0.6, 0.3}, skipped);
    EXPECT_EQ(rows, (std::vector<double>{0.05, 0.2, 0.9, 0.5, 0.3}));
    EXPECT_TRUE(skipped);
    rows = WellFormedIsotherm({0.4}, skipped);
    EXPECT_EQ(rows, (std::vector<double>{0.4}));
    EXPECT_FALSE(skipped);
}

TEST(LegacyConditions, CountsAndDivisorsFromOldFilesAreChecked) {
    std::vector<uint8_t> block(200, 0);
    std::vector<double> p;
    PutU16(block, 88, 5);
    for (int i = 0; i < 5; ++i) PutF32(block, 90 + 4 * i, 100.0f * (i + 1));
    ASSERT_TRUE(ReadPressureList(block, 88, 90, p));
    EXPECT_EQ(p.size(), 5u);
    PutU16(block, 88, 0xFFFF);  // -1: nothing
    ASSERT_TRUE(ReadPressureList(block, 88, 90, p));
    EXPECT_TRUE(p.empty());
    PutU16(block, 88, 30000);  // runs far past the block
    EXPECT_FALSE(ReadPressureList(block, 88, 90, p));
    EXPECT_FALSE(ReadPressureList(block, 199, 90, p)) << "count beyond the block";

    std::vector<double> q = {100, 200};
    EXPECT_FALSE(DividePressures(q, 0.0));
    EXPECT_FALSE(DividePressures(q, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(DividePressures(q, -760));
    ASSERT_TRUE(DividePressures(q, 400));
    EXPECT_EQ(q[1], 0.5);
}

TEST(LegacyConditions, FormThreeDividesByThePoItWasMeasuredWith) {
    std::vector<uint8_t> block(200, 0);
    std::memcpy(block.data(), "Old method", 10);
    PutU16(block, 29, 15);
    PutF32(block, 42, 800.0f);  // the stored saturation pressure
    block[39] = 1;              // Po measured
    PutU16(block, 88, 2);
    PutF32(block, 90, 80.0f);
    PutF32(block, 94, 400.0f);
    CGasAdsAnalysisCond cond;
    ASSERT_TRUE(ConvertLegacyForm3(cond, block, false, 0.0));
    ASSERT_EQ(cond.PressureTable.GetRowCount(), 2);
    EXPECT_DOUBLE_EQ(cond.PressureTable.GetAt(1).ValueAt(0), 0.5) << "no Po given: the stored one";
    EXPECT_EQ(cond.Equilibration.Entries[0].interval, 15);
    EXPECT_EQ(cond.Description, CStr(u"Old method"));
    ASSERT_TRUE(ConvertLegacyForm3(cond, block, false, 400.0));
    EXPECT_DOUBLE_EQ(cond.PressureTable.GetAt(1).ValueAt(0), 1.0) << "the given Po";

    PutF32(block, 42, 0.0f);
    CGasAdsAnalysisCond untouched;
    untouched.PressureTable.AppendSegment(0, 0.3, 0);
    EXPECT_FALSE(ConvertLegacyForm3(untouched, block, false, 0.0)) << "a zero saturation pressure";
    EXPECT_EQ(untouched.PressureTable.GetRowCount(), 1) << "the record is left as it was";
    ASSERT_TRUE(ConvertLegacyForm3(untouched, block, true, 0.0))
        << "absolute pressures need no divisor";
}

TEST(LegacyConditions, FormOneDropsTheFirstDesorptionPressure) {
    std::vector<uint8_t> block(19604, 0);
    PutF32(block, 256, 1.5f);
    PutU16(block, 274, 2);
    PutF32(block, 278, 0.1f);
    PutF32(block, 282, 0.9f);
    PutU16(block, 4278, 3);
    PutF32(block, 4280, 0.9f);
    PutF32(block, 4284, 0.5f);
    PutF32(block, 4288, 0.2f);
    CGasAdsAnalysisCond cond;
    ASSERT_TRUE(ConvertLegacyForm1(cond, block));
    ASSERT_EQ(cond.PressureTable.GetRowCount(), 4);
    EXPECT_FLOAT_EQ(static_cast<float>(cond.PressureTable.GetAt(2).ValueAt(0)), 0.5f);
    EXPECT_EQ(cond.Preparation.EvacuationTime, 1.5);
    block.resize(19000);
    EXPECT_FALSE(ConvertLegacyForm1(cond, block));
}

TEST(LegacyConditions, FormFiveReportsLeftOutPoints) {
    std::vector<uint8_t> block(200, 0);
    PutF32(block, 42, 1.0f);
    PutF32(block, 46, 0.02f);
    const float p[] = {0.1f, 0.05f, 0.2f, 0.9f, 0.5f, 0.6f, 0.3f};
    PutU16(block, 87, 7);
    for (int i = 0; i < 7; ++i) PutF32(block, 89 + 4 * i, p[i]);
    CGasAdsAnalysisCond cond;
    bool skipped = false;
    ASSERT_TRUE(ConvertLegacyForm5(cond, block, false, 0.0, skipped));
    EXPECT_TRUE(skipped);
    EXPECT_EQ(cond.PressureTable.GetRowCount(), 5);
    EXPECT_EQ(cond.PressureOptions.SecondLowDoseSwitch, 1);
}

}  // namespace
