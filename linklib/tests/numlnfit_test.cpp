/*
 * Checks straight-line fits against constants worked out apart from the code under test, then
 * against small cases that can be solved by hand. The table-driven test builds a weighted or
 * unweighted fit from a case and compares its results before and after CalculateVariance, because
 * that call rescales the accumulated sums in place. The remaining tests cover lines through the
 * origin, float input, points that determine no line, weights, merging and a line type of 7. Where
 * two ways of feeding the same points must leave the same state, the fits are compared with ==.
 */
#include "linklib/numlnfit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reference statistics computed independently: weighted least squares solved by the inverse of
// the normal matrix in exact rational arithmetic, residuals summed point by point, correlation
// from centred sums.
struct FitCase {
    const char* what;
    std::vector<double> x, y, variance;  // empty variance: unweighted points
    // xint is not -yint / slope: it comes from fitting x against y, as aveX - covXY / varY * aveY.
    // The first case gives 3 - 3.98 / 7.9416 * 6.02 = -0.01697, where -0.05 / 1.99 would be
    // -0.0251. The two agree when the points lie exactly on a line.
    double slope, yint, xint, rms, corr;
    // Variances and covariance divide by the sum of weights, not by n - 1: x = 1..5 gives varX =
    // 10 / 5 = 2. In the weighted case the weights are 1, 0.5, 2 and 0.25, which sum to 3.75.
    double aveX, aveY, varX, varY, covXY;
    // varSlope is 1 / (weight sum * varX), so 1 / (5 * 2) = 0.1 in the first case, and
    // covSlopeYint is -aveX * varSlope = -0.3.
    double varSlope, varYint, covSlopeYint;     // before CalculateVariance
    // The scaling factor is the weighted sum of squared residuals over n - 2, where n counts
    // points and not weights. In the first case 0.107 / 3 = 0.035667 turns 0.1 into 0.0035667.
    double varSlopeS, varYintS, covSlopeYintS;  // after
};

const FitCase kCases[] = {
    {"unweighted, noisy",
     {1, 2, 3, 4, 5},
     {2.1, 3.9, 6.2, 7.8, 10.1},
     {},
     1.99,
     0.05,
     -0.016973909539639367,
     0.14628738838327793,
     0.9986517555689656,
     3.0,
     6.02,
     2.0,
     7.9416,
     3.98,
     0.1,
     1.1,
     -0.3,
     0.0035666666666666668,
     0.039233333333333335,
     -0.0107},
    {"weighted by inverse variance",
     {0, 1, 2, 3},
     {1, 2.5, 2.9, 4.2},
     {1, 2, 0.5, 4},
     0.9588235294117647,
     1.084313725490196,
     -1.0175206274829378,
     0.1976991839139996,
     0.9773483259274771,
     1.4,
     2.4266666666666667,
     0.9066666666666666,
     0.8726222222222222,
     0.8693333333333333,
     0.29411764705882354,
     0.8431372549019608,
     -0.4117647058823529,
     0.02155420991926182,
     0.06178873510188389,
     -0.03017589388696655},
};

CNumLineFit Build(const FitCase& c) {
    const auto n = unsigned(c.x.size());
    if (c.variance.empty())
        return CNumLineFit(n, c.x.data(), c.y.data(), CNumLineFit::eGeneralLine);
    return CNumLineFit(n, c.x.data(), c.y.data(), c.variance.data(), CNumLineFit::eGeneralLine);
}

TEST(NumLineFit, GeneralLineMatchesIndependentReference) {
    for (const FitCase& c : kCases) {
        CNumLineFit f = Build(c);
        const double tol = 1e-12;
        EXPECT_EQ(f.GetNumPoints(), c.x.size()) << c.what;
        EXPECT_NEAR(f.Slope(), c.slope, tol) << c.what;
        EXPECT_NEAR(f.YIntercept(), c.yint, tol) << c.what;
        EXPECT_NEAR(f.XIntercept(), c.xint, tol) << c.what;
        // The RMS error is the root of a small difference between larger sums, so cancellation
        // costs digits and the tolerance is wider.
        EXPECT_NEAR(f.RMSError(), c.rms, 1e-9) << c.what;
        EXPECT_NEAR(f.Correlation(), c.corr, tol) << c.what;
        EXPECT_NEAR(f.AveX(), c.aveX, tol) << c.what;
        EXPECT_NEAR(f.AveY(), c.aveY, tol) << c.what;
        EXPECT_NEAR(f.VarX(), c.varX, tol) << c.what;
        EXPECT_NEAR(f.VarY(), c.varY, 1e-11) << c.what;
        EXPECT_NEAR(f.CovarXY(), c.covXY, tol) << c.what;
        EXPECT_NEAR(f.VarSlope(), c.varSlope, tol) << c.what;
        EXPECT_NEAR(f.VarYIntercept(), c.varYint, tol) << c.what;
        EXPECT_NEAR(f.CovarSlopeYIntercept(), c.covSlopeYint, tol) << c.what;

        // Has to come after the checks above, since the unscaled variances can no longer be read
        // from f once it has run.
        f.CalculateVariance();
        EXPECT_NEAR(f.VarSlope(), c.varSlopeS, 1e-11) << c.what;
        EXPECT_NEAR(f.VarYIntercept(), c.varYintS, 1e-11) << c.what;
        EXPECT_NEAR(f.CovarSlopeYIntercept(), c.covSlopeYintS, 1e-11) << c.what;
        // Scaling every sum alike leaves the line itself where it was.
        EXPECT_NEAR(f.Slope(), c.slope, tol) << c.what;
        EXPECT_NEAR(f.YIntercept(), c.yint, tol) << c.what;
    }
}

TEST(NumLineFit, ExactLineAndLineThroughOrigin) {
    const double x[] = {0, 1, 2}, y[] = {1, 3, 5};
    CNumLineFit g(3, x, y, CNumLineFit::eGeneralLine);
    EXPECT_DOUBLE_EQ(g.Slope(), 2);
    EXPECT_DOUBLE_EQ(g.YIntercept(), 1);
    EXPECT_DOUBLE_EQ(g.XIntercept(), -0.5);
    EXPECT_EQ(g.RMSError(), 0);
    EXPECT_DOUBLE_EQ(g.Correlation(), 1);

    // Forced through the origin, the slope is sum(xy) / sum(xx) = 13 / 5 and its variance 1 /
    // sum(xx). The intercepts and their variances are fixed at 0.
    CNumLineFit o(3, x, y, CNumLineFit::eThroughOrigin);
    EXPECT_DOUBLE_EQ(o.Slope(), 2.6);
    EXPECT_EQ(o.YIntercept(), 0);
    EXPECT_EQ(o.XIntercept(), 0);
    EXPECT_EQ(o.VarYIntercept(), 0);
    EXPECT_EQ(o.CovarSlopeYIntercept(), 0);
    EXPECT_DOUBLE_EQ(o.VarSlope(), 1.0 / 5);

    const double nx[] = {1, 2, 3, 4, 5}, ny[] = {2.1, 3.9, 6.2, 7.8, 10.1};
    CNumLineFit on(5, nx, ny, CNumLineFit::eThroughOrigin);
    EXPECT_NEAR(on.Slope(), 2.0036363636363634, 1e-12);
    EXPECT_NEAR(on.RMSError(), 0.147832829420753, 1e-9);
    EXPECT_NEAR(on.VarSlope(), 0.01818181818181818, 1e-12);
}

TEST(NumLineFit, FloatArraysAreWidened) {
    // These values are exact in binary, so widening them adds no rounding and == is a fair
    // comparison.
    const float x[] = {0.5f, 1.5f, 2.5f, 3.5f}, y[] = {1.25f, 2.0f, 3.5f, 3.75f};
    const double xd[] = {0.5, 1.5, 2.5, 3.5}, yd[] = {1.25, 2.0, 3.5, 3.75};
    EXPECT_TRUE(CNumLineFit(4, x, y, CNumLineFit::eGeneralLine) ==
                CNumLineFit(4, xd, yd, CNumLineFit::eGeneralLine));
    const float s[] = {1, 2, 4, 8};
    const double sd[] = {1, 2, 4, 8};
    EXPECT_TRUE(CNumLineFit(4, x, y, s, CNumLineFit::eGeneralLine) ==
                CNumLineFit(4, xd, yd, sd, CNumLineFit::eGeneralLine));
}

TEST(NumLineFit, DegenerateFitsGiveZeroNotNonsense) {
    CNumLineFit empty;
    for (double v : {empty.AveX(), empty.VarX(), empty.CovarXY(), empty.Slope(), empty.YIntercept(),
                     empty.RMSError(), empty.Correlation(), empty.VarSlope()})
        EXPECT_EQ(v, 0);

    // Two unweighted points: the line is exact, its parameter variances say nothing.
    const double x2[] = {1, 3}, y2[] = {2, 8};
    // With n - 2 = 0 nothing is left to estimate scatter from, so the variances read 0 instead of
    // 1 / (2 * 1) = 0.5.
    CNumLineFit two(2, x2, y2, CNumLineFit::eGeneralLine);
    EXPECT_DOUBLE_EQ(two.Slope(), 3);
    EXPECT_EQ(two.VarSlope(), 0);
    EXPECT_EQ(two.VarYIntercept(), 0);
    CNumLineFit before = two;
    two.CalculateVariance();
    EXPECT_TRUE(two == before);

    // All points at one x: no slope can be fitted.
    const double xs[] = {2, 2, 2}, ys[] = {1, 5, 3};
    // varX is 0 here, so covXY / varX has no value and the slope falls back to 0.
    CNumLineFit same(3, xs, ys, CNumLineFit::eGeneralLine);
    EXPECT_EQ(same.Slope(), 0);
    EXPECT_EQ(same.YIntercept(), 0);
    EXPECT_EQ(same.VarSlope(), 0);
    EXPECT_EQ(same.Correlation(), 0);
    EXPECT_GT(same.RMSError(), 0);  // residuals about y = 0, not a hidden division by zero

    // A perfect fit of many points: no residual variance to scale by.
    const double x3[] = {0, 1, 2, 3}, y3[] = {1, 3, 5, 7};
    CNumLineFit exact(4, x3, y3, CNumLineFit::eGeneralLine);
    CNumLineFit kept = exact;
    exact.CalculateVariance();
    EXPECT_TRUE(exact == kept);
}

TEST(NumLineFit, VarianceWeightsThePointButCountsItOnce) {
    CNumLineFit f;
    // The weights are 1 and 1 / 4, so x averages (0 + 4 / 4) / 1.25 = 0.8, while the point count
    // still rises by two.
    f.AddPoint(0, 0);
    f.AddPoint(4, 8, 4.0);  // a quarter of a point
    EXPECT_EQ(f.GetNumPoints(), 2u);
    EXPECT_DOUBLE_EQ(f.AveX(), 1.0 / 1.25);
    EXPECT_DOUBLE_EQ(f.AveY(), 2.0 / 1.25);
    // Four points of weight one quarter sum to one unweighted point at the same place.
    CNumLineFit quarters, whole;
    for (int i = 0; i < 4; ++i) quarters.AddPoint(2, 3, 4.0);
    whole.AddPoint(2, 3);
    EXPECT_EQ(quarters.GetNumPoints(), 4u);
    EXPECT_DOUBLE_EQ(quarters.AveX(), whole.AveX());
    EXPECT_DOUBLE_EQ(quarters.AveY(), whole.AveY());
}

TEST(NumLineFit, MergingFitsEqualsFeedingAllPoints) {
    const double x[] = {1, 2, 3, 4, 5, 6}, y[] = {1.5, 2.5, 2.75, 4.5, 5.0, 6.25};
    CNumLineFit all(6, x, y, CNumLineFit::eGeneralLine);
    CNumLineFit a(3, x, y, CNumLineFit::eGeneralLine);
    // b has the other line type. Merging takes over its sums but not its type, because a must
    // still give the slope of a general fit.
    CNumLineFit b(3, x + 3, y + 3, CNumLineFit::eThroughOrigin);
    a.AddPoint(b);
    EXPECT_EQ(a.GetNumPoints(), 6u);
    EXPECT_TRUE(a == all);  // these sums are exact in binary, so grouping cannot change them
    EXPECT_DOUBLE_EQ(a.Slope(), all.Slope());
}

TEST(NumLineFit, LineTypeAboveOneIsTakenAsGeneral) {
    const double x[] = {0, 1, 2}, y[] = {1, 3, 5};
    CNumLineFit f(3, x, y, static_cast<CNumLineFit::ELineType>(7));
    EXPECT_EQ(f.GetLineType(), CNumLineFit::eGeneralLine);
    // A fit through the origin would report 0 here, so 1 shows that the general formula was used.
    EXPECT_DOUBLE_EQ(f.YIntercept(), 1);
}

}  // namespace
