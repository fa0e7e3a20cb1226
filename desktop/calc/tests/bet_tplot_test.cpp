/*
 * Checks the BET fit, the film thickness equations and the t-plot by feeding them data built from
 * a known answer and asking for that answer back. The BET and t-plot classes compute in their
 * constructors, so a test fills an input struct, constructs the object and reads its status and
 * results. The t-plot test uses the thickness class twice: one Harkins-Jura object makes the
 * isotherm and is then lent to the calculation. Failures are expected as status codes or marker
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/calc/bet_calculation.h"
#include "desktop/calc/thickness_function.h"

using namespace qvx;

namespace {
// A point needs both bits to enter the fit; kSelected alone puts it among the other points.
constexpr uint16_t kFit = CNumBETCalculation::kSelected | CNumBETCalculation::kInFitRange;

// A BET isotherm made from a chosen monolayer capacity and constant.
double BetQuantity(double x, double qm, double c) {
    // Rearranged, x / (q (1 - x)) = 1 / (qm c) + x (c - 1) / (qm c), a straight line in x. With qm
    // = 100 and c = 80 the slope is 0.009875 and the intercept 0.000125. x must stay below 1,
    // where the divisor reaches zero.
    return qm * c * x / ((1 - x) * (1 + (c - 1) * x));
}
}  // namespace

TEST(BETCalculation, RecoversMonolayerConstantAndAreaOfAConstructedIsotherm) {
    const double qm = 100, c = 80;
    SBETInput in;
    for (double x = 0.05; x <= 0.301; x += 0.025) {
        in.x.push_back(x);
        in.y.push_back(BetQuantity(x, qm, c));
        in.flags.push_back(kFit);
    }
    in.x.push_back(0.5);  // selected but outside the fit range
    in.y.push_back(BetQuantity(0.5, qm, c));
    in.flags.push_back(CNumBETCalculation::kSelected);
    CNumBETCalculation bet(in);
    ASSERT_EQ(bet.m_status, CNumBETCalculation::eComputed);
    EXPECT_TRUE(bet.Succeeded());
    EXPECT_NEAR(bet.m_qmCm3PerG, qm, 1e-9 * qm);
    // c is slope / intercept + 1 = 79 + 1, and the small intercept magnifies rounding, hence a
    // looser tolerance than for qm.
    EXPECT_NEAR(bet.m_cB, c, 1e-7 * c);
    // 4.353 m2 per cm3/g STP for a cross-section of 0.162 nm2.
    EXPECT_NEAR(bet.m_surfaceAreaM2PerG / qm, 4.353, 0.001);
    EXPECT_NEAR(bet.m_correlation, 1, 1e-12);
    EXPECT_LT(bet.m_slopeError, 1e-9);
    ASSERT_EQ(bet.m_otherX.size(), 1u);
    for (size_t i = 0; i < in.x.size(); ++i) EXPECT_NEAR(bet.m_model[i], in.y[i], 1e-7 * in.y[i]);
}

TEST(BETCalculation, StatusTable) {
    struct Case {
        const char* what;
        std::vector<double> x, y;
        std::vector<uint16_t> flags;
        int status;
    };
    const Case cases[] = {
        {"only fit points at or above 1: failure replaces the warning",
         {0.1, 1.0, 1.2},
         {10, 20, 30},
         {CNumBETCalculation::kSelected, kFit, kFit},
         CNumBETCalculation::eTooFewPoints},
        {"a point at 1 is left out with a warning",
         {0.1, 0.2, 1.0},
         {10, 12, 30},
         {kFit, kFit, kFit},
         CNumBETCalculation::eComputedSomePointsAtOrAboveOne},
        {"fit-range bit without the selected bit is used nowhere",
         {0.1, 0.2},
         {10, 12},
         {kFit, CNumBETCalculation::kInFitRange},
         CNumBETCalculation::eTooFewPoints},
        {"all fit points at one pressure give no line",
         {0.1, 0.1, 0.1},
         {10, 11, 12},
         {kFit, kFit, kFit},
         CNumBETCalculation::eTooFewPoints},
    };
    // Two points at distinct pressures below 1 are enough. The first case loses both its fit
    // points, the third has only one, and the fourth has three but no spread in x to divide by.
    for (const auto& c : cases) {
        CNumBETCalculation bet(SBETInput{c.x, c.y, c.flags, 0.162});
        EXPECT_EQ(bet.m_status, c.status) << c.what;
        if (!bet.Succeeded()) {
            EXPECT_EQ(bet.m_surfaceAreaM2PerG, 0) << c.what;
        }
    }
}

TEST(BETCalculation, TwoPointsGiveExactLineWithZeroErrorsAndZeroQuantityIsFloored) {
    CNumBETCalculation bet(SBETInput{{0.1, 0.2}, {10, 12}, {kFit, kFit}, 0.162});
    EXPECT_EQ(bet.m_status, CNumBETCalculation::eComputed);
    // Two points leave no degrees of freedom (n - 2 = 0), so the errors have to come out as 0 and
    // not as 0 / 0.
    EXPECT_EQ(bet.m_slopeError, 0);
    EXPECT_EQ(bet.m_interceptError, 0);
    EXPECT_NEAR(std::fabs(bet.m_correlation), 1, 1e-12);

    CNumBETCalculation zero(SBETInput{{0.1, 0.2, 1.0}, {0, 12, 5}, {kFit, kFit, 0}, 0.162});
    ASSERT_FALSE(zero.m_fitTransform.empty());
    // The floor of 1e-30 replaces the whole divisor q (1 - x); a floor on q alone would leave a
    // factor 0.9 in the expected value.
    EXPECT_DOUBLE_EQ(zero.m_fitTransform[0], 0.1 / 1e-30);
    EXPECT_TRUE(std::isfinite(zero.m_model[2]));  // x = 1 in the model curve
}

TEST(ThicknessFunction, PublishedEquationsEvaluatedIndependently) {
    // Each equation written out with its published constants, apart from the class's tables.
    struct Case {
        int type;
        double (*reference)(double);
    };
    const Case cases[] = {
        {CThicknessFunction::eHalsey,
         [](double x) {
             // The second factor turns the cube root into the exponent 0.333. At x = 0.8 the two
             // differ by about 0.01 angstrom, far above the tolerance of 1e-9.
             return 3.54 * std::cbrt(5.0 / std::log(1 / x)) *
                    std::pow(5.0 / std::log(1 / x), 0.333 - 1.0 / 3);
         }},
        {CThicknessFunction::eHarkinsJura,
         [](double x) { return std::sqrt(13.99 / (0.034 - std::log10(x))); }},
        {CThicknessFunction::eKrukJaroniecSayari,
         [](double x) { return std::pow(60.65 / (0.03071 - std::log10(x)), 0.3968); }},
        {CThicknessFunction::eCarbonBlack, [](double x) { return 0.88 * x * x + 6.45 * x + 2.98; }},
    };
    for (const auto& c : cases) {
        CThicknessFunction f(c.type);
        for (double x : {0.05, 0.1, 0.3, 0.5, 0.8})
            EXPECT_NEAR(f.GetThickness(x), c.reference(x), 1e-9) << c.type << " " << x;
    }
    // Harkins-Jura at 0.5: about 6.0 angstrom, sqrt(13.99 / 0.335).
    EXPECT_NEAR(CThicknessFunction(CThicknessFunction::eHarkinsJura).GetThickness(0.5), 6.46, 0.01);
    // The Halsey formula would still give about 2.1 here, so the 0 shows a cutoff at very low
    // pressure. The carbon black polynomial takes no logarithm and is evaluated as usual.
    for (int t : {CThicknessFunction::eHalsey, CThicknessFunction::eHarkinsJura,
                  CThicknessFunction::eKrukJaroniecSayari})
        EXPECT_EQ(CThicknessFunction(t).GetThickness(5e-11), 0);
    EXPECT_DOUBLE_EQ(CThicknessFunction(CThicknessFunction::eCarbonBlack).GetThickness(5e-11),
                     2.98 + 6.45 * 5e-11 + 0.88 * 25e-22);
}

TEST(ThicknessFunction, BroekhoffDeBoerRootSatisfiesItsEquation) {
    CThicknessFunction f(CThicknessFunction::eBroekhoffDeBoer);
    for (double x : {0.1, 0.3, 0.5, 0.7}) {
        const double t = f.GetThickness(x);
        ASSERT_GT(t, 0) << x;
        // The equation has no simple closed form for t, so the root is put back into it and
        // compared with log10(x).
        EXPECT_NEAR(std::log10(x), -16.11 / (t * t) + 0.1682 * std::exp(-0.1137 * t), 1e-7) << x;
    }
    EXPECT_NEAR(f.GetThickness(0.5), 6.5, 0.2);
    f.m_param0 = 1;  // positive: no root
    // Both terms on the right are now above 0 for every positive t, while log10(0.5) is -0.301, so
    // nothing can balance them.
    EXPECT_EQ(f.GetThickness(0.5), -1);
}

TEST(ThicknessFunction, ReferenceTableAnswersInsideItsRangeOnly) {
    CThicknessFunction f(CThicknessFunction::eReference);
    EXPECT_FALSE(f.IsUsable());
    f.m_param0 = 42;
    f.SetTable({0.1, 0.2, 0.4, 0.6, 0.8}, {3.5, 4.2, 5.3, 6.6, 8.5});
    f.SetDefaults();
    EXPECT_EQ(f.m_param0, 42);  // constants of the reference type are not touched
    EXPECT_TRUE(f.IsUsable());
    EXPECT_NEAR(f.GetThickness(0.1), 3.5, 1e-12);
    EXPECT_NEAR(f.GetThickness(0.8), 8.5, 1e-12);
    EXPECT_EQ(f.GetThickness(0.1 - 2e-7), -1);
    EXPECT_EQ(f.GetThickness(0.8 + 2e-7), -1);
    EXPECT_GT(f.GetThickness(0.3), 4.2);
    EXPECT_LT(f.GetThickness(0.3), 5.3);
    EXPECT_EQ(CThicknessFunction::GetTypeName(5), "Kruk-Jaroniec-Sayari");
    EXPECT_EQ(CThicknessFunction::GetTypeName(9), "");
}

TEST(TPlotCalc, RecoversSlopeAndInterceptOfAConstructedLine) {
    CThicknessFunction hj(CThicknessFunction::eHarkinsJura);
    const double slope = 12.5, intercept = 40;  // cm3/g STP per angstrom, cm3/g STP
    STPlotInput in;
    for (double x = 0.1; x < 0.8; x += 0.05) {
        in.x.push_back(x);
        in.y.push_back(intercept + slope * hj.GetThickness(x));
    }
    in.thickness = &hj;
    // Of the pressures above, 0.1 to 0.25 give 3.68 to 4.69 angstrom and are fitted; 0.3 gives
    // 5.01 and falls just outside.
    in.thicknessLowAngstrom = 3.5;
    in.thicknessHighAngstrom = 5.0;
    in.densityConversion = 0.0015468;
    in.areaDivisor = 1;
    in.referenceAreaM2PerG = 500;
    CTPlotCalc t(in);
    ASSERT_EQ(t.m_status, CTPlotCalc::eComputed);
    EXPECT_NEAR(t.m_slope, slope, 1e-9);
    EXPECT_NEAR(t.m_intercept, intercept, 1e-8);
    EXPECT_NEAR(t.m_microporeVolumeCm3PerG, 0.0015468 * intercept, 1e-10);
    // 1 cm3 spread 1 angstrom thick covers 1e4 m2, so the external area is 0.0015468 * 12.5 * 1e4
    // = 193.35 and the micropore area 500 - 193.35 = 306.65.
    EXPECT_NEAR(t.m_externalAreaM2PerG, 0.0015468 * slope * 1e4, 1e-6);
    EXPECT_NEAR(t.m_microporeAreaM2PerG, 500 - t.m_externalAreaM2PerG, 1e-9);

    in.referenceAreaM2PerG = 0;
    CTPlotCalc noRef(in);
    EXPECT_EQ(noRef.m_status, CTPlotCalc::eNoReferenceArea);
    EXPECT_LT(noRef.m_microporeAreaM2PerG, 0);
    EXPECT_NEAR(noRef.m_slope, slope, 1e-9);

    in.thicknessLowAngstrom = 50;
    in.thicknessHighAngstrom = 60;
    CTPlotCalc none(in);
    EXPECT_EQ(none.m_status, CTPlotCalc::eTooFewPointsInRange);
    // A failed range leaves the slope at 0, yet the thickness of each point is still filled in.
    EXPECT_EQ(none.m_slope, 0);
    EXPECT_EQ(none.m_thickness.size(), in.x.size());

    in.thickness = nullptr;
    EXPECT_EQ(CTPlotCalc(in).m_status, CTPlotCalc::eNoThicknessCurve);
}
