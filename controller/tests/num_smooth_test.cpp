// Savitzky-Golay smoothing: the coefficient rule against published sets, the streaming smoother's
// window and fallbacks, and whole-series smoothing in one call and point by point.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "controller/num_smooth.h"

namespace {

// Published sets: Savitzky and Golay (1964), Anal. Chem. 36, 1627, tables I, III, V, IX (the
// divisor applied), and the one-sided quadratic and the quartic 9-point sets printed to three
// decimals in Numerical Recipes (2nd ed.), section 14.8.
TEST(SavitzkyGolay, CoefficientsMatchPublishedSets) {
    struct SCase {
        const char* name;
        unsigned left, right, order, derivative;
        std::vector<double> expected;
        double tolerance;
    } cases[] = {
        {"5-point quadratic smoothing",
         2,
         2,
         2,
         0,
         {-3 / 35., 12 / 35., 17 / 35., 12 / 35., -3 / 35.},
         1e-12},
        {"7-point quadratic smoothing",
         3,
         3,
         2,
         0,
         {-2 / 21., 3 / 21., 6 / 21., 7 / 21., 6 / 21., 3 / 21., -2 / 21.},
         1e-12},
        {"7-point quartic smoothing",
         3,
         3,
         4,
         0,
         {5 / 231., -30 / 231., 75 / 231., 131 / 231., 75 / 231., -30 / 231., 5 / 231.},
         1e-12},
        {"5-point first derivative", 2, 2, 2, 1, {-0.2, -0.1, 0.0, 0.1, 0.2}, 1e-12},
        // The set gives half the second derivative: 2, -1, -2, -1, 2 over 7 for the whole.
        {"5-point half second derivative",
         2,
         2,
         2,
         2,
         {1 / 7., -0.5 / 7., -1 / 7., -0.5 / 7., 1 / 7.},
         1e-12},
        {"one-sided quadratic, 4 before", 4, 0, 2, 0, {0.086, -0.143, -0.086, 0.257, 0.886}, 5e-4},
        {"9-point quartic",
         4,
         4,
         4,
         0,
         {0.035, -0.128, 0.070, 0.315, 0.417, 0.315, 0.070, -0.128, 0.035},
         5e-4},
    };
    for (const SCase& c : cases) {
        const double* coef = CNumSmoothSG::FindSmooth(c.left, c.right, c.order, c.derivative);
        ASSERT_NE(coef, nullptr) << c.name;
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NEAR(coef[k], c.expected[k], c.tolerance) << c.name << " at " << k;
        // Later requests get the same kept array.
        EXPECT_EQ(CNumSmoothSG::FindSmooth(c.left, c.right, c.order, c.derivative), coef);
    }
}

// A quadratic is fitted exactly: value, slope and curvature of y = 3 + 0.5 t - 0.25 t^2.
double Quadratic(double t) {
    return 3.0 + 0.5 * t - 0.25 * t * t;
}

TEST(SavitzkyGolay, CentredTableWindowUsesItsSetAndTheCentredSlope) {
    CNumSmoothSG s(10u);  // an even count gives 5 each side: 11 samples
    EXPECT_EQ(s.Dim(), 11u);
    for (int t = 0; t < 15; ++t) s.AddPoint(Quadratic(t));
    ASSERT_TRUE(s.IsInitialized());
    // The ring holds t = 4 .. 14; the window's centre is t = 9.
    EXPECT_NEAR(s.Smooth(), Quadratic(9), 1e-9);
    EXPECT_NEAR(s.Deriv1(), 0.5 - 0.5 * 9, 1e-9);
    EXPECT_NEAR(s.Deriv2(), -0.5, 1e-9);
}

TEST(SavitzkyGolay, CentredWindowOutsideTheTableUsesMeanAndSlope) {
    CNumSmoothSG s(13u);  // 6, 6, 2 is not in the table
    const double samples[] = {1, 4, 2, 8, 5, 7, 3, 9, 6, 0, 2, 4, 8};
    for (double x : samples) s.AddPoint(x);
    ASSERT_TRUE(s.IsInitialized());
    EXPECT_NEAR(s.Smooth(), 59.0 / 13.0, 1e-12);
    // Sum (i - 6) x_i = 22 over sum (i - 6)^2 = 182, worked by hand.
    EXPECT_NEAR(s.Deriv1(), 22.0 / 182.0, 1e-12);
    EXPECT_EQ(s.Deriv2(), 0.0);

    CNumSmoothSG even(13u);
    for (int i = 0; i < 4; ++i) even.AddPoint(i * 2.0);
    EXPECT_EQ(even.Deriv1(), 0.0);  // no middle sample with an even count
    even.AddPoint(8.0);
    EXPECT_NEAR(even.Deriv1(), 2.0, 1e-12);
}

TEST(SavitzkyGolay, PartialWindowAppliesTheFirstCoefficients) {
    CNumSmoothSG s(5u);
    s.AddPoint(1.0);
    s.AddPoint(1.0);
    EXPECT_FALSE(s.IsInitialized());
    EXPECT_NEAR(s.Smooth(), (-3.0 + 12.0) / 35.0, 1e-12);
}

TEST(SavitzkyGolay, OneSidedWindowGivesValueAndSlopeAtTheNewestSample) {
    for (unsigned order : {2u, 4u}) {
        CNumSmoothSG s(10, 0, order);
        for (int t = 0; t < 20; ++t) s.AddPoint(Quadratic(t));
        EXPECT_NEAR(s.Smooth(), Quadratic(19), 1e-7) << order;
        EXPECT_NEAR(s.Deriv1(), 0.5 - 0.5 * 19, 1e-7) << order;
        EXPECT_NEAR(s.Deriv2(), -0.5, 1e-7) << order;
    }
}

TEST(SavitzkyGolay, ShiftClearAndInitialSamples) {
    const double samples[] = {2, 4, 6, 8, 10};
    CNumSmoothSG s(2, 2, 2, samples);
    ASSERT_TRUE(s.IsInitialized());
    EXPECT_NEAR(s.Smooth(), 6.0, 1e-12);
    s.ShiftData(-1.5);
    EXPECT_NEAR(s.Smooth(), 4.5, 1e-12);
    EXPECT_NEAR(s.Deriv1(), 2.0, 1e-12);

    // Without a smoothing set the running sum carries the shift.
    CNumSmoothSG mean(6, 6, 2);
    mean.AddPoint(1.0);
    mean.AddPoint(3.0);
    mean.ShiftData(10.0);
    EXPECT_NEAR(mean.Smooth(), 12.0, 1e-12);

    s.Clear();
    EXPECT_EQ(s.Dim(), 5u);
    EXPECT_FALSE(s.IsInitialized());
    EXPECT_EQ(s.Smooth(), 0.0);
    EXPECT_EQ(s.Deriv2(), 0.0);
}

TEST(SavitzkyGolay, SetDimRefitsTheSamplesInStorageOrder) {
    CNumSmoothSG s(5u);
    for (int t = 0; t < 7; ++t) s.AddPoint(t);  // the ring stores 5, 6, 2, 3, 4
    s.SetDim(2, 2, 4);
    // A quartic through five points passes through them all: the value is the stored middle.
    EXPECT_EQ(s.Dim(), 5u);
    EXPECT_NEAR(s.Smooth(), 2.0, 1e-9);
}

TEST(SavitzkyGolay, TooManyInitialSamplesKeepsTheNewest) {
    CNumVector<double> v{100, 100, 1, 2, 3, 4, 5};
    CNumSmoothSG s(2, 2, 2, v);
    EXPECT_EQ(s.Dim(), 5u);
    EXPECT_NEAR(s.Smooth(), 3.0, 1e-12);
}

TEST(SavitzkyGolaySeries, ImpulseGivesTheSetAndPolynomialsPassUnchanged) {
    CNumSmoothSGFull sg(2, 2, 2);
    const double spike[9] = {0, 0, 0, 0, 35, 0, 0, 0, 0};
    double out[9];
    sg.Smooth(9, spike, out);
    // The body (the ends take one-sided fits that see the spike too).
    const double expected[5] = {-3, 12, 17, 12, -3};
    for (int i = 2; i < 7; ++i) EXPECT_NEAR(out[i], expected[i - 2], 1e-9) << i;

    // Head and tail use one-sided fits of the same order: a quadratic comes back whole.
    double quad[12];
    double smooth[12];
    for (int t = 0; t < 12; ++t) quad[t] = Quadratic(t);
    CNumSmoothSGFull(3, 1, 2).Smooth(12, quad, smooth);
    for (int t = 0; t < 12; ++t) EXPECT_NEAR(smooth[t], quad[t], 1e-9) << t;

    const double shortSeries[3] = {5, -1, 7};
    double copy[3];
    sg.Smooth(3, shortSeries, copy);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(copy[i], shortSeries[i]);
}

// The point-by-point smoother driven by its flags gives one output per input, equal to the
// whole-series result.
TEST(SavitzkyGolaySeries, PointByPointMatchesTheWholeSeries) {
    struct SCase {
        unsigned short left, right, order;
        unsigned count;
    } cases[] = {{2, 2, 2, 10}, {3, 0, 2, 9}, {2, 1, 2, 8}, {4, 4, 4, 9}, {2, 2, 2, 3}};
    for (const SCase& c : cases) {
        std::vector<double> in(c.count);
        for (unsigned i = 0; i < c.count; ++i) in[i] = std::sin(0.7 * i) + 0.1 * i;
        std::vector<double> whole(c.count);
        CNumSmoothSGFull(c.left, c.right, c.order).Smooth(c.count, in.data(), whole.data());

        CNumSmoothSGFull sg(c.left, c.right, c.order);
        std::vector<double> out;
        for (double x : in) {
            ASSERT_TRUE(sg.MayAdd());
            sg.AddRaw(x);
            while (sg.Ready()) out.push_back(sg.GetSmooth());
        }
        sg.EndOfData();
        while (sg.Ready()) out.push_back(sg.GetSmooth());
        EXPECT_FALSE(sg.MayAdd());
        ASSERT_EQ(out.size(), in.size()) << c.left << c.right << c.order << " " << c.count;
        for (unsigned i = 0; i < c.count; ++i) EXPECT_NEAR(out[i], whole[i], 1e-12) << i;
    }
}

}  // namespace
