#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "desktop/calc/akima.h"
#include "desktop/calc/dubinin_calc.h"
#include "desktop/calc/linear_fit.h"
#include "desktop/calc/plot_data.h"
#include "linklib/numintrp.h"

using namespace qvx;

namespace {
constexpr double kR = 8.31441e-3;  // kJ/(mol K)

// A Dubinin-Astakhov isotherm: V = V0 exp(-(A / (beta E))^n), A = R T ln(1 / x).
SDubininInput MakeIsotherm(double v0, double energy, double n, double beta, double t) {
    SDubininInput in;
    in.temperatureK = t;
    in.beta = beta;
    in.crossSectionNm2 = 0.162;
    in.densityConversion = 0.0015468;
    in.drLow = in.daLow = 1e-5;
    in.drHigh = in.daHigh = 0.1;
    for (double lx = -6; lx <= -1.0001; lx += 0.25) {
        const double x = std::pow(10.0, lx);
        const double a = kR * t * std::log(1 / x);
        const double v = v0 * std::exp(-std::pow(a / (beta * energy), n));
        in.x1.push_back(x);
        in.y1.push_back(v);
        in.y3.push_back(v);
    }
    in.hasTwoPoints = true;
    return in;
}
}  // namespace

TEST(DubininCalc, RadushkevichRecoversVolumeAndEnergy) {
    const SDubininInput in = MakeIsotherm(220, 21, 2, 0.33, 77.35);
    CDubininCalc calc;
    SDubininResult r(in.x1.size());
    ASSERT_TRUE(calc.CalcRadushkevich(in, r));
    EXPECT_NEAR(r.drV0, 220, 1e-6 * 220);
    EXPECT_NEAR(r.drMicroporeVolume, 220 * 0.0015468, 1e-8);
    // 2.303 stands for ln 10 in the energy formula: agreement to 1e-4.
    EXPECT_NEAR(r.drEnergyKJPerMol, 21, 21e-4);
    EXPECT_NEAR(r.drCorrelation, 1, 1e-12);
    EXPECT_NEAR(r.drSurfaceArea, 220 * 4.3525, 0.5);
}

TEST(DubininCalc, AstakhovFindsTheExponentAndEnergy) {
    const SDubininInput in = MakeIsotherm(180, 17, 2.6, 1, 77.35);
    CDubininCalc calc;
    calc.m_optimiseExponent = true;
    SDubininResult r(in.x1.size());
    ASSERT_TRUE(calc.CalcAstakhov(in, r));
    EXPECT_NEAR(r.daExponent, 2.6, 1e-3);
    EXPECT_NEAR(r.daV0, 180, 0.5);
    EXPECT_NEAR(r.daEnergyKJPerMol, 17, 0.05);
    EXPECT_EQ(calc.m_lastExponent, r.daExponent);
    EXPECT_GT(r.daMeanWidth, 0);
    // Points at or above W0 / D repeat the previous width with value 0.
    SDubininInput over = in;
    over.y1[3] = 1e6;
    SDubininResult r2(over.x1.size());
    calc.m_optimiseExponent = false;
    calc.m_fixedExponent = 2.6;
    ASSERT_TRUE(calc.CalcAstakhov(over, r2));
    EXPECT_EQ(r2.daWidth[3], r2.daWidth[2]);
    EXPECT_EQ(r2.daDistribution[3], 0);
}

// A point without a logarithm (pressure or quantity not positive) inside the fit range is left
// out of both fits, flagged unused and reported, so the fits equal those without it.
TEST(DubininCalc, PointsWithoutALogarithmAreLeftOutAndReported) {
    SDubininInput clean = MakeIsotherm(220, 21, 2.3, 1, 77.35);
    clean.drLow = clean.daLow = 0;
    CDubininCalc reference;
    reference.m_optimiseExponent = false;
    reference.m_fixedExponent = 2.3;
    SDubininResult expected(clean.x1.size());
    ASSERT_TRUE(reference.CalcDataSet(clean, expected));

    struct Case {
        const char* what;
        double x, y;
    } cases[] = {{"origin", 0, 0}, {"zero quantity", 1e-3, 0}, {"negative quantity", 2e-3, -5}};
    for (const Case& c : cases) {
        SDubininInput in = clean;
        in.x1.insert(in.x1.begin(), c.x);
        in.y1.insert(in.y1.begin(), c.y);
        in.y3.insert(in.y3.begin(), c.y);
        CDubininCalc calc;
        calc.m_optimiseExponent = false;
        calc.m_fixedExponent = 2.3;
        SDubininResult r(in.x1.size());
        ASSERT_TRUE(calc.CalcDataSet(in, r)) << c.what;
        EXPECT_EQ(r.drLeftOut, 1u) << c.what;
        EXPECT_EQ(r.daLeftOut, 1u) << c.what;
        EXPECT_EQ(r.drUsed[0], 0) << c.what;
        EXPECT_EQ(r.daUsed[0], 0) << c.what;
        EXPECT_EQ(r.drFitCount, expected.drFitCount) << c.what;
        EXPECT_NEAR(r.drMicroporeVolume, expected.drMicroporeVolume,
                    1e-12 * expected.drMicroporeVolume)
            << c.what;
        EXPECT_NEAR(r.daW0, expected.daW0, 1e-12 * expected.daW0) << c.what;
        ASSERT_EQ(calc.m_messages.size(), 2u) << c.what;
        EXPECT_NE(calc.m_messages[0].text.find("Dubinin-Astakhov: 1 point(s)"), std::string::npos);
        EXPECT_NE(calc.m_messages[1].text.find("Dubinin-Radushkevich: 1 point(s)"),
                  std::string::npos);
    }
    EXPECT_TRUE(reference.m_messages.empty());
}

TEST(DubininCalc, FailuresAndWhatTheyRecord) {
    CDubininCalc calc;
    SDubininInput two = MakeIsotherm(100, 20, 2, 1, 77.35);
    two.x1.resize(2);
    two.y1.resize(2);
    two.y3.resize(2);
    SDubininResult r(2);
    EXPECT_FALSE(calc.CalcDataSet(two, r));
    ASSERT_EQ(calc.m_messages.size(), 1u);
    EXPECT_EQ(calc.m_messages[0].text,
              "Dubinin cannot be calculated: the data set has 2 point(s), at least 3 are needed.");

    // Only two points in the DA range with the exponent optimised: 5756 and 5757, no DA result.
    SDubininInput narrow = MakeIsotherm(100, 20, 2, 1, 77.35);
    narrow.daLow = narrow.x1[4];
    narrow.daHigh = narrow.x1[5];
    CDubininCalc onlyDr;
    onlyDr.m_wantDA = false;
    SDubininResult r3(narrow.x1.size());
    EXPECT_TRUE(onlyDr.CalcDataSet(narrow, r3));  // DR succeeds; DA not asked for
    bool saw5756 = false, saw5757 = false;
    for (const auto& m : onlyDr.m_messages) {
        saw5756 |= m.id == 5756;
        saw5757 |= m.id == 5757;
    }
    EXPECT_TRUE(saw5756 && saw5757);
    EXPECT_EQ(r3.daV0, 0);
    CDubininCalc both;
    SDubininResult r4(narrow.x1.size());
    EXPECT_FALSE(both.CalcDataSet(narrow, r4));  // DA asked for and failed

    SDubininInput noBeta = MakeIsotherm(100, 20, 2, 1, 77.35);
    noBeta.beta = 0;
    SDubininResult r5(noBeta.x1.size());
    EXPECT_FALSE(calc.CalcRadushkevich(noBeta, r5));
    EXPECT_EQ(calc.m_messages.back().id, 5773);
}

TEST(DubininCalc, GammaPolynomialAgreesWithTgamma) {
    for (double u = 0; u <= 1.0001; u += 0.05)
        EXPECT_NEAR(CDubininCalc::GammaPolynomial(u), std::tgamma(1 + u), 3e-7) << u;
}

TEST(LinearFit, StandardLineAndItsFailures) {
    CLinearFit fit;
    ASSERT_TRUE(fit.FitPoints({1, 2, 3}, {2, 4, 6}));
    EXPECT_DOUBLE_EQ(fit.m_slope, 2);
    EXPECT_NEAR(fit.m_intercept, 0, 1e-15);
    EXPECT_DOUBLE_EQ(fit.m_correlation, 1);
    EXPECT_EQ(fit.m_slopeError, 0);
    EXPECT_EQ(fit.m_interceptError, 0);

    // x values that sum to zero fit like any other (no division by the sum of x).
    ASSERT_TRUE(fit.FitPoints({-1, 0, 1}, {1, 3, 5}));
    EXPECT_DOUBLE_EQ(fit.m_slope, 2);
    EXPECT_DOUBLE_EQ(fit.m_intercept, 3);

    // Standard errors against the textbook formulas for a small scattered set.
    ASSERT_TRUE(fit.FitPoints({1, 2, 3, 4}, {1, 3, 2, 5}));
    EXPECT_NEAR(fit.m_slope, 1.1, 1e-12);
    EXPECT_NEAR(fit.m_intercept, 0, 1e-12);
    const double s2 = (0.01 + 0.64 + 1.69 + 0.36) / 2;  // residuals 0.1, 0.8, -1.3, 0.6 squared
    EXPECT_NEAR(fit.m_slopeError, std::sqrt(s2 / 5), 1e-12);
    EXPECT_NEAR(fit.m_interceptError, std::sqrt(s2 * (1.0 / 4 + 2.5 * 2.5 / 5)), 1e-12);

    EXPECT_TRUE(fit.FitPoints({1, 2}, {3, 7}));
    EXPECT_EQ(fit.m_slopeError, 0);
    EXPECT_FALSE(fit.FitPoints({2, 2, 2}, {1, 2, 3}));
    EXPECT_FALSE(fit.FitPoints({}, {}));

    ASSERT_TRUE(fit.FitWeighted({1, 2, 3}, {1, 2, 4}, {1, 1}));  // wrong count: unweighted
    EXPECT_NEAR(fit.m_slope, 1.5, 1e-12);
    ASSERT_TRUE(fit.FitWeighted({1, 2, 3}, {1, 2, 4}, {1, 1, 0}));
    EXPECT_NEAR(fit.m_slope, 1, 1e-12);                         // the last point weighs nothing
    EXPECT_NEAR(fit.m_correlation, 0.9819805060619657, 1e-12);  // the unweighted correlation stays
}

TEST(Akima, InterpolatesWithinRangeKeepsEndsAndClamps) {
    std::vector<CAxisPoint> pts{{0, 0}, {1, 1}, {2, 4}, {3, 9}, {4, 16}, {5, 25}, {6, 36}};
    CAkima a;
    ASSERT_TRUE(a.Fit(pts, pts.size(), 0, 0, false, false));
    for (const auto& p : pts) EXPECT_NEAR(a.Evaluate(p[0]), p[1], 1e-12);
    EXPECT_EQ(a.Evaluate(-5), 0);   // below the first point: its y
    EXPECT_EQ(a.Evaluate(10), 36);  // above the last: its y
    const double mid = a.Evaluate(2.5);
    EXPECT_GT(mid, 4);
    EXPECT_LT(mid, 9);
    EXPECT_NEAR(mid, 6.25, 0.1);

    // A step: the cubic would overshoot, the clamp keeps it inside the two neighbours.
    std::vector<CAxisPoint> step{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}};
    CAkima s;
    ASSERT_TRUE(s.Fit(step, step.size(), 0, 0, false, false));
    for (double x = 0; x <= 5; x += 0.1) {
        EXPECT_GE(s.Evaluate(x), 0);
        EXPECT_LE(s.Evaluate(x), 1);
    }

    // Equal neighbours keep only the first; one accepted point answers its y everywhere.
    std::vector<CAxisPoint> flat{{2, 7}, {2, 8}, {2, 9}};
    CAkima f;
    ASSERT_TRUE(f.Fit(flat, 3, 0, 0, false, false));
    EXPECT_EQ(f.GetAcceptedCount(), 1u);
    EXPECT_EQ(f.Evaluate(100), 7);

    // Falling input and logarithmic axes.
    std::vector<CAxisPoint> falling{{100, 1000}, {10, 100}, {1, 10}, {0.1, 1}};
    CAkima l;
    ASSERT_TRUE(l.Fit(falling, 4, 1, 0, true, true));
    EXPECT_NEAR(l.Evaluate(0.5), 1.5, 1e-12);  // in log space: log10 y = log10 x + 1
    CAxisPoint out;
    l.TransformPoint(out, {0, -3});
    EXPECT_EQ(out[0], -9);
    EXPECT_EQ(out[1], -9);
    EXPECT_FALSE(l.Fit(falling, 5, 0, 0, false, false));  // fewer points than asked for
}

TEST(IsothermSmooth, SmoothsNoisyLowPressureDataAndLeavesTheTableAloneOnFailure) {
    std::vector<CAxisPoint> pts;
    for (int i = 0; i < 40; ++i) {
        const double q = 5 + i * 2.0;
        const double noise = (i % 2 ? 1 : -1) * 0.02;
        const double p = 0.001 * q * q * (1 + noise);  // pressure in mmHg, Po 760
        pts.push_back({p, q});
    }
    pts.push_back({200, 300});
    pts.push_back({500, 400});
    auto roughness = [](const std::vector<CAxisPoint>& v, size_t n) {
        double s = 0;
        for (size_t i = 2; i < n; ++i) s += std::fabs(v[i][0] - 2 * v[i - 1][0] + v[i - 2][0]);
        return s;
    };
    std::vector<CAxisPoint> smoothed = pts;
    CIsothermSmooth smoother;
    ASSERT_TRUE(smoother.Smooth(760, smoothed));
    EXPECT_LT(roughness(smoothed, 30), 0.5 * roughness(pts, 30));
    EXPECT_EQ(smoothed.back()[0], 500);  // above the range: untouched
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(smoothed[i][1], pts[i][1]);

    std::vector<CAxisPoint> shortRange{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {200, 6}};
    const auto copy = shortRange;
    EXPECT_FALSE(smoother.Smooth(760, shortRange));  // 2j < 11
    EXPECT_EQ(shortRange, copy);
    std::vector<CAxisPoint> zero = pts;
    zero[3][1] = 0;
    EXPECT_FALSE(smoother.Smooth(760, zero));
    EXPECT_EQ(zero[5][0], pts[5][0]);
}

TEST(PlotData, StreamFormAndOldOptions) {
    CPlotData d;
    CByteWriter w;
    ASSERT_TRUE(d.WriteData(w));
    EXPECT_EQ(w.Size() + 1, d.GetDataSize());  // plus the version byte
    CPlotData back;
    back.m_xMax = 7;
    CByteReader r(w.Bytes());
    ASSERT_TRUE(back.ReadData(r));
    EXPECT_EQ(back.m_xMax, 1);
    EXPECT_EQ(back.m_yMax, 1000);

    CPlotData old;
    old.ImportOldRanges(0, 0, 5, 50);
    EXPECT_EQ(old.m_xAuto, 1);
    EXPECT_EQ(old.m_yAuto, 0);
    EXPECT_EQ(old.m_yMin, 5);
    EXPECT_EQ(old.m_yMax, 50);
    for (auto [selector, first, second] : {std::tuple{0, 1, 1}, {1, 0, 1}, {2, 1, 0}, {3, 0, 0}}) {
        uint8_t record[20] = {};
        record[18] = static_cast<uint8_t>(selector);
        ASSERT_TRUE(old.ImportOldPlotOptions(record, sizeof record));
        EXPECT_EQ(old.m_showFirst, first) << selector;
        EXPECT_EQ(old.m_showSecond, second) << selector;
    }
    std::vector<uint8_t> truncated(w.Bytes().begin(), w.Bytes().begin() + 20);
    CByteReader rt(truncated);
    EXPECT_FALSE(back.ReadData(rt));
}

TEST(Akima, InteriorValuesAgreeWithTheSharedInterpolation) {
    // linklib's Akima interpolation is written apart from this one; away from the top end (where
    // this one extends the table along its last chord) both are Akima's method and must agree.
    std::vector<CAxisPoint> pts;
    std::vector<double> xs, ys;
    for (int i = 0; i < 12; ++i) {
        const double x = 0.3 * i + 0.05 * (i % 3);
        const double y = std::sin(x) + 0.2 * x * x;
        pts.push_back({x, y});
        xs.push_back(x);
        ys.push_back(y);
    }
    CAkima a;
    ASSERT_TRUE(a.Fit(pts, pts.size(), 0, 0, false, false));
    CNumInterpolate shared(static_cast<unsigned>(xs.size()), xs.data(), ys.data(),
                           CNumInterpolate::eAkima);
    for (double x = xs[0]; x < xs[8]; x += 0.01) {
        const double mine = a.Evaluate(x), theirs = shared.Interpolate(x);
        // Both must agree unless this one clamped an overshoot into the interval's y range.
        const size_t i =
            static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()) - 1;
        const double lo = std::min(ys[i], ys[i + 1]), hi = std::max(ys[i], ys[i + 1]);
        if (theirs >= lo && theirs <= hi) {
            EXPECT_NEAR(mine, theirs, 1e-12) << x;
        }
    }
}

// A range that holds too few points is named to the user with its limits and its count, not as
// an internal fault.
TEST(DubininCalc, TooFewPointsInTheRadushkevichRangeSaysWhichRangeAndHowMany) {
    SDubininInput in = MakeIsotherm(100, 20, 2, 1, 77.35);
    // The fixture's pressures are 10^(-6 + k/4): only 10^-3.75 = 0.000178 lies in this range.
    in.drLow = 0.00015;
    in.drHigh = 0.0002;
    CDubininCalc calc;
    calc.m_wantDA = false;
    SDubininResult r(in.x1.size());
    EXPECT_FALSE(calc.CalcDataSet(in, r));
    ASSERT_FALSE(calc.m_messages.empty());
    const std::string& text = calc.m_messages.back().text;
    EXPECT_EQ(text,
              "Dubinin-Radushkevich cannot be calculated: 1 usable point(s) lie in the relative "
              "pressure range 0.00015 to 0.0002, at least 2 are needed. Widen the range or "
              "collect more points in it.");
    for (const auto& m : calc.m_messages)
        EXPECT_EQ(m.text.find("INTERNAL"), std::string::npos) << m.text;
}
