/*
 * Feeds an accumulator short series of numbers and compares its count, mean, spread, extremes and
 * power sums with values worked out beforehand. Every series starts with Reset, and the last test
 * puts three through one object, so a sum carried over would show.
 */
#include "desktop/scripts/report/scr_running_stats.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

TEST(ScrRunningStatistics, EmptyAfterReset) {
    CRunningStatistics s;
    s.Reset();
    EXPECT_EQ(s.m_count, 0);
    EXPECT_EQ(s.GetMean(), 0);
    EXPECT_EQ(s.GetStandardDeviation(), 0);
    EXPECT_EQ(s.GetRelativeStandardDeviation(), 0);
    // Empty extremes sit at the far ends, so a first value of either sign replaces both.
    EXPECT_EQ(s.GetMinimum(), DBL_MAX);
    EXPECT_EQ(s.GetMaximum(), -DBL_MAX);
}

TEST(ScrRunningStatistics, OneValueSetsBothEnds) {
    CRunningStatistics s;
    s.Reset();
    s.Add(-7.5);
    EXPECT_EQ(s.GetMean(), -7.5);
    EXPECT_EQ(s.GetStandardDeviation(), 0);
    EXPECT_EQ(s.GetMinimum(), -7.5);
    EXPECT_EQ(s.GetMaximum(), -7.5);
}

TEST(ScrRunningStatistics, PopulationSpreadAndItsRatio) {
    CRunningStatistics s;
    s.Reset();
    for (double x : {3.0, 1.0, 4.0, 2.0}) s.Add(x);
    EXPECT_EQ(s.m_count, 4);
    EXPECT_DOUBLE_EQ(s.GetMean(), 2.5);
    // The squared distances from 2.5 add up to 5, and 5 / 4 = 1.25; the ratio below is 1.1180 /
    // 2.5.
    EXPECT_DOUBLE_EQ(s.GetStandardDeviation(), std::sqrt(1.25));
    EXPECT_NEAR(s.GetRelativeStandardDeviation(), 0.4472, 1e-4);
    EXPECT_EQ(s.GetMinimum(), 1);
    EXPECT_EQ(s.GetMaximum(), 4);
    // 27 + 1 + 64 + 8.
    EXPECT_DOUBLE_EQ(s.m_sumCubes, 100);
    EXPECT_DOUBLE_EQ(s.m_sumFourth, 354);

    // A mean not above zero gives no ratio, whatever the spread.
    s.Reset();
    s.Add(-1);
    s.Add(-3);
    EXPECT_DOUBLE_EQ(s.GetStandardDeviation(), 1);
    EXPECT_EQ(s.GetRelativeStandardDeviation(), 0);

    // Equal values never give the square root of a rounding error below zero.
    s.Reset();
    for (int i = 0; i < 3; ++i) s.Add(0.1);
    EXPECT_EQ(s.GetStandardDeviation(), 0);
}

}  // namespace
