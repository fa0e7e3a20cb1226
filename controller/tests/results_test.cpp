// The module's own reductions of a data set: each recovers the constant that built a synthetic
// isotherm, and says so when the points cannot give a result.
#include <gtest/gtest.h>

#include <cmath>

#include "controller/analysis_results.h"

namespace {

constexpr double kN2AreaNm2 = 0.162;

std::vector<SIsothermPoint> Bet(double vm, double c, double po, std::vector<double> xs) {
    std::vector<SIsothermPoint> out;
    for (double x : xs) out.push_back({x, x * po, vm * c * x / ((1.0 - x) * (1.0 - x + c * x))});
    return out;
}

TEST(Results, MultiPointBetRecoversTheMonolayer) {
    const double vm = 23.0;
    SAreaResult r =
        BetMultiPointArea(Bet(vm, 80.0, 760.0, {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}), kN2AreaNm2);
    ASSERT_TRUE(r.fValid);
    EXPECT_NEAR(r.dAreaM2PerG, vm * kAreaPerMonolayerCm3Nm2 * kN2AreaNm2, 1e-6);
    // About 4.35 m2 per cm3 STP of nitrogen monolayer.
    EXPECT_NEAR(kAreaPerMonolayerCm3Nm2 * kN2AreaNm2, 4.3525, 1e-3);
    // The BET line of the model: slope (c - 1)/(vm c), intercept 1/(vm c), a straight line.
    EXPECT_NEAR(r.dSlope, 79.0 / (vm * 80.0), 1e-9);
    EXPECT_NEAR(r.dIntercept, 1.0 / (vm * 80.0), 1e-9);
    EXPECT_NEAR(r.dCorrelation, 1.0, 1e-9);
    EXPECT_NEAR(r.dConstant, 80.0, 1e-6);
    EXPECT_NEAR(r.dMonolayerCm3PerG, vm, 1e-6);
}

TEST(Results, SinglePointBetUsesTheHighestRelativePressure) {
    auto points = Bet(10.0, 1e6, 760.0, {0.1, 0.3, 0.2});
    SAreaResult r = BetSinglePointArea(points, kN2AreaNm2);
    ASSERT_TRUE(r.fValid);
    EXPECT_NEAR(r.dAreaM2PerG,
                points[1].dQuantityCm3StpPerG * 0.7 * kAreaPerMonolayerCm3Nm2 * kN2AreaNm2, 1e-9);
    // With a very large C the single point is the monolayer itself.
    EXPECT_NEAR(r.dAreaM2PerG, 10.0 * kAreaPerMonolayerCm3Nm2 * kN2AreaNm2, 1e-3);
}

TEST(Results, LangmuirRecoversTheMonolayerOfALangmuirIsotherm) {
    const double vm = 40.0, k = 0.02;  // per mmHg
    std::vector<SIsothermPoint> points;
    for (double p : {20.0, 60.0, 100.0, 160.0, 220.0})
        points.push_back({p / 760.0, p, vm * k * p / (1.0 + k * p)});
    SAreaResult r = LangmuirArea(points, kN2AreaNm2);
    ASSERT_TRUE(r.fValid);
    EXPECT_NEAR(r.dAreaM2PerG, vm * kAreaPerMonolayerCm3Nm2 * kN2AreaNm2, 1e-6);
    // P/q = 1/(vm k) + P/vm: slope 1/vm, intercept 1/(vm k), b = k.
    EXPECT_NEAR(r.dSlope, 1.0 / vm, 1e-12);
    EXPECT_NEAR(r.dIntercept, 1.0 / (vm * k), 1e-9);
    EXPECT_NEAR(r.dCorrelation, 1.0, 1e-9);
    EXPECT_NEAR(r.dMonolayerCm3PerG, vm, 1e-9);
    EXPECT_NEAR(r.dConstant, k, 1e-12);
}

// Hand computation: f = 0.0015468 cm3 liquid per cm3 STP, m = 0.5 g, V = Q f / m at the first
// point below its own Po next to the turning point (the point of highest pressure).
TEST(Results, TotalPoreVolumeIsTakenBelowSaturationNextToTheTurningPoint) {
    const double f = 0.0015468, m = 0.5;
    struct SCase {
        const char* name;
        std::vector<SMeasuredPoint> points;
        bool adsValid;
        double adsQ, adsRel;
        bool desValid;
        double desQ, desRel;
    } cases[] = {
        {"top points above Po",
         {{100, 760, 10},
          {500, 760, 50},
          {780, 760, 90},
          {770, 760, 85},
          {600, 760, 70},
          {300, 760, 40}},
         true,
         50,
         500.0 / 760.0,
         true,
         70,
         600.0 / 760.0},
        // The highest relative pressure (0.95 at 684 mmHg with Po 720) is not the point of
        // highest pressure (700 mmHg with Po 800, 0.875).
        {"Po changing during the run",
         {{300, 760, 30}, {684, 720, 60}, {700, 800, 65}, {650, 800, 62}},
         true,
         65,
         700.0 / 800.0,
         true,
         62,
         650.0 / 800.0},
        {"no desorption points",
         {{100, 760, 10}, {700, 760, 80}},
         true,
         80,
         700.0 / 760.0,
         false,
         0,
         0},
        {"two equal tops: the earlier is the turning point",
         {{100, 760, 10}, {700, 760, 80}, {700, 760, 78}, {400, 760, 60}},
         true,
         80,
         700.0 / 760.0,
         true,
         78,
         700.0 / 760.0},
        {"nothing below saturation", {{770, 760, 10}, {780, 760, 20}}, false, 0, 0, false, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SPoreVolumeResult a = TotalPoreVolume(c.points, false, m, f);
        SPoreVolumeResult d = TotalPoreVolume(c.points, true, m, f);
        ASSERT_EQ(a.fValid, c.adsValid);
        ASSERT_EQ(d.fValid, c.desValid);
        if (a.fValid) {
            EXPECT_NEAR(a.dVolumeCm3PerG, c.adsQ * f / m, 1e-12);
            EXPECT_NEAR(a.dRelativePressure, c.adsRel, 1e-12);
        }
        if (d.fValid) {
            EXPECT_NEAR(d.dVolumeCm3PerG, c.desQ * f / m, 1e-12);
            EXPECT_NEAR(d.dRelativePressure, c.desRel, 1e-12);
        }
    }
    EXPECT_FALSE(TotalPoreVolume({{100, 760, 10}}, false, 0.0, f).fValid);
}

TEST(Results, TooFewOrUnusablePointsGiveNoResult) {
    struct Case {
        const char* name;
        std::vector<SIsothermPoint> points;
    } cases[] = {
        {"none", {}},
        {"one point", Bet(10.0, 50.0, 760.0, {0.2})},
        {"no uptake", {{0.1, 76.0, 0.0}, {0.2, 152.0, 0.0}}},
        {"one pressure twice", {{0.2, 152.0, 5.0}, {0.2, 152.0, 5.1}}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(BetMultiPointArea(c.points, kN2AreaNm2).fValid) << c.name;
        EXPECT_FALSE(LangmuirArea(c.points, kN2AreaNm2).fValid) << c.name;
    }
    EXPECT_FALSE(BetSinglePointArea({}, kN2AreaNm2).fValid);
    EXPECT_FALSE(TotalPoreVolume({}, false, 1.0, 0.0015468).fValid);
}

// ---- Thickness curves and the t-method ----

TEST(Results, ThicknessCurvesGiveTheirLayerAndNoneOutsideTheirDomain) {
    const double hj[3] = {13.99, 0.034, 0.5}, halsey[3] = {3.54, 5.0, 0.333},
                 magee[3] = {0.88, 6.45, 2.98};
    struct Case {
        double x;
        int curve;
        const double* p;
        double t;
    } cases[] = {
        {0.5, ThicknessCurve::kHarkinsJura, hj, 6.462000859},
        {0.2, ThicknessCurve::kHarkinsJura, hj, 4.368836140},
        {0.5, ThicknessCurve::kHalsey, halsey, 6.835422993},
        {0.5, ThicknessCurve::kMageeStsa, magee, 6.425},
        {1.2, ThicknessCurve::kHarkinsJura, hj, 0.0},  // log10 x above the second parameter
        {1.0, ThicknessCurve::kHalsey, halsey, 0.0},
        {1e-39, ThicknessCurve::kMageeStsa, magee, 0.0},  // below the smallest usable pressure
        {0.5, 1903, magee, 0.0},                          // no such curve
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AdsorbedLayerThickness(c.x, c.curve, c.p), c.t, 1e-8) << c.x << " " << c.curve;
}

// Points whose uptake is a straight line in the Harkins-Jura thickness: q = i + s t.
std::vector<SIsothermPoint> TPlot(double i, double s, const std::vector<double>& xs) {
    const double hj[3] = {13.99, 0.034, 0.5};
    std::vector<SIsothermPoint> out;
    for (double x : xs) out.push_back({x, x * 760.0, i + s * AdsorbedLayerThickness(x, 1900, hj)});
    return out;
}

TEST(Results, TMethodRecoversExternalAreaAndMicroporeVolume) {
    const double i = 50.0, s = 8.0;  // cm3 STP/g, cm3 STP/g per angstrom
    STMethodOptions o;
    o.dAreaCorrection = 0.8;
    o.dMinimumThickness = 4.0;
    o.dMaximumThickness = 7.0;
    // 0.1 (3.7 angstrom) and 0.7 (8.6 angstrom) lie outside the window and off the line.
    auto points = TPlot(i, s, {0.2, 0.3, 0.4, 0.5});
    points.insert(points.begin(), {0.1, 76.0, 1.0});
    points.push_back({0.7, 532.0, 900.0});
    STMethodResult r = TMethod(points, 300.0, o);
    ASSERT_TRUE(r.fValid);
    EXPECT_NEAR(r.dSlope, s, 1e-9);
    EXPECT_NEAR(r.dIntercept, i, 1e-8);
    EXPECT_NEAR(r.dCorrelation, 1.0, 1e-12);
    EXPECT_NEAR(r.dExternalAreaM2PerG, s * 0.0015468 * 1e4 / 0.8, 1e-9);
    EXPECT_NEAR(r.dMicroporeVolumeCm3PerG, i * 0.0015468, 1e-10);
    EXPECT_NEAR(r.dMicroporeAreaM2PerG, 300.0 - s * 0.0015468 * 1e4 / 0.8, 1e-9);
}

TEST(Results, TMethodWindowBoundsNegativeUptakeAndFiftyPointLimit) {
    STMethodOptions o;
    const double hj[3] = {13.99, 0.034, 0.5};
    // A point exactly at the maximum thickness counts; a negative uptake does not.
    o.dMaximumThickness = AdsorbedLayerThickness(0.4, 1900, hj);
    auto points = TPlot(10.0, 2.0, {0.2, 0.3, 0.4});
    points.push_back({0.35, 266.0, -5.0});
    STMethodResult r = TMethod(points, 0.0, o);
    ASSERT_TRUE(r.fValid);
    EXPECT_NEAR(r.dSlope, 2.0, 1e-9);
    o.dMaximumThickness = std::nextafter(o.dMaximumThickness, 0.0);
    EXPECT_TRUE(TMethod(TPlot(10.0, 2.0, {0.2, 0.3}), 0.0, o).fValid);
    EXPECT_FALSE(TMethod(TPlot(10.0, 2.0, {0.4, 0.45}), 0.0, o).fValid);  // none inside

    // 70 points in the window: the first 50 lie on one line, the last 20 on another.
    std::vector<double> xs;
    for (int k = 0; k < 70; ++k) xs.push_back(0.2 + 0.003 * k);
    auto many = TPlot(10.0, 2.0, xs);
    for (size_t k = 50; k < many.size(); ++k) many[k].dQuantityCm3StpPerG += 100.0;
    o.dMaximumThickness = 99.0;
    STMethodResult m = TMethod(many, 0.0, o);
    ASSERT_TRUE(m.fValid);
    EXPECT_NEAR(m.dSlope, 2.0, 1e-8);
    EXPECT_NEAR(m.dIntercept, 10.0, 1e-7);
}

TEST(Results, TMethodReferenceAreaFromThePointNearestAThirdOfPo) {
    // Po 760: 0.3 Po is 228 mmHg; the point at 230 mmHg is nearest.
    std::vector<SIsothermPoint> points = {
        {0.1, 76.0, 20.0}, {230.0 / 760.0, 230.0, 40.0}, {0.6, 456.0, 60.0}};
    const double perCm3 = 0.162 * 6.02214129e23 / 2.2414e22;
    EXPECT_NEAR(NearestPointReferenceArea(points, 760.0, 0.162),
                (1.0 - 230.0 / 760.0) * 40.0 * perCm3, 1e-9);
    // With the last point's Po the factor changes, not the choice of point.
    EXPECT_NEAR(NearestPointReferenceArea(points, 800.0, 0.162),
                (1.0 - 230.0 / 800.0) * 40.0 * perCm3, 1e-9);
    // Every point 1000 mmHg or more from 0.3 Po: the first point is taken.
    std::vector<SIsothermPoint> far = {{0.001, 5000.0, 7.0}, {0.002, 8000.0, 9.0}};
    EXPECT_NEAR(NearestPointReferenceArea(far, 5e6, 0.162), (1.0 - 5000.0 / 5e6) * 7.0 * perCm3,
                1e-9);
}

// ---- BJH ----

// With a curve that gives no adsorbed layer, every step's liquid fills one new group of pores:
// the cumulative volume is the liquid desorbed from the top point to the last point, and the one
// step that released liquid opens a group at the weighted Kelvin diameter of its two pressures.
TEST(Results, BJHWithoutALayerRecoversThePoreVolumeAndDiameter) {
    SBJHOptions o;
    o.eCurve = ThicknessCurve::kMageeStsa;
    o.adParameter[0] = o.adParameter[1] = o.adParameter[2] = 0.0;
    const double mass = 0.5, f = o.dDensityConversion;
    // Adsorption up to 0.95 (101), then desorption: 0.9 holds 100, 0.8 holds 40, 0.5 holds 39.
    std::vector<SMeasuredPoint> points = {{380.0, 760.0, 30.0},
                                          {722.0, 760.0, 101.0},
                                          {684.0, 760.0, 100.0},
                                          {608.0, 760.0, 40.0},
                                          {380.0, 760.0, 39.0}};
    SBJHResult r = BJH(points, true, mass, o);
    ASSERT_TRUE(r.fValid);
    // The branch 0.95, 0.9, 0.8, 0.5: three steps open groups; the step to the closing point
    // opens none.
    ASSERT_EQ(r.iGroups, 3);
    EXPECT_NEAR(r.adDiameter[1], 102.822931195, 1e-6);
    EXPECT_NEAR(r.adBoundary[1], 180.902683334, 1e-6);
    EXPECT_NEAR(r.adBoundary[2], 85.415867444, 1e-6);
    EXPECT_EQ(r.iFirst, 0);
    EXPECT_EQ(r.iEnd, 3);
    EXPECT_NEAR(r.adVolume[1], 60.0 * f / mass, 1e-12);
    EXPECT_NEAR(r.CumulativeVolume(), 62.0 * f / mass, 1e-12);
    // A cylinder's wall: 4 V / D.
    EXPECT_NEAR(r.adArea[1], 4e4 * r.adVolume[1] / r.adDiameter[1], 1e-9);

    // A narrow reporting window: the wide groups are left out of the cumulative volume.
    o.dMaximumDiameter = 100.0;
    r = BJH(points, true, mass, o);
    EXPECT_EQ(r.iFirst, 2);
    EXPECT_NEAR(r.CumulativeVolume(), 1.0 * f / mass, 1e-12);
    // Every group above the maximum: nothing reported, groups still counted.
    o.dMaximumDiameter = 10.0;
    r = BJH(points, true, mass, o);
    EXPECT_TRUE(r.fValid);
    EXPECT_EQ(r.iGroups, 3);
    EXPECT_EQ(r.iEnd - r.iFirst, 0);
    EXPECT_EQ(r.CumulativeVolume(), 0.0);
}

TEST(Results, BJHTakesAStrictlyFallingBranchBelowSaturation) {
    struct Case {
        const char* name;
        std::vector<SMeasuredPoint> points;
        bool desorption;
        std::vector<double> q, x;
    } cases[] = {
        {"top at the last point: no desorption branch",
         {{100.0, 760.0, 10.0}, {700.0, 760.0, 50.0}},
         true,
         {},
         {}},
        {"adsorption walks down from the top",
         {{76.0, 760.0, 10.0}, {380.0, 760.0, 20.0}, {700.0, 760.0, 50.0}},
         false,
         {50.0, 20.0, 10.0},
         {700.0 / 760.0, 0.5, 0.1}},
        {"points at or above Po are passed; the next point's Po serves the rest",
         {{770.0, 760.0, 90.0}, {760.0, 760.0, 80.0}, {700.0, 750.0, 70.0}, {380.0, 700.0, 40.0}},
         true,
         {70.0, 40.0},
         {700.0 / 750.0, 380.0 / 700.0}},
        {"uptake or pressure not falling: skipped",
         {{800.0, 820.0, 90.0},
          {700.0, 820.0, 95.0},
          {650.0, 820.0, 80.0},
          {660.0, 820.0, 70.0},
          {400.0, 820.0, 60.0}},
         true,
         {90.0, 80.0, 60.0},
         {800.0 / 820.0, 650.0 / 820.0, 400.0 / 820.0}},
        {"everything above Po: only the end point",
         {{700.0, 760.0, 10.0}, {800.0, 760.0, 20.0}, {790.0, 760.0, 15.0}},
         true,
         {15.0},
         {0.9998}},
    };
    for (const Case& c : cases) {
        std::vector<double> q, x;
        BJHBranchPoints(c.points, c.desorption, q, x);
        EXPECT_EQ(q, c.q) << c.name;
        ASSERT_EQ(x.size(), c.x.size()) << c.name;
        for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], 1e-12) << c.name;
        if (q.size() < 2) {
            EXPECT_FALSE(BJH(c.points, c.desorption, 1.0, SBJHOptions()).fValid) << c.name;
        }
    }
    // 250 falling points: the first 200.
    std::vector<SMeasuredPoint> many = {{759.0, 760.0, 1000.0}};
    for (int k = 1; k < 250; ++k) many.push_back({759.0 - 2.0 * k, 760.0, 1000.0 - 2.0 * k});
    std::vector<double> q, x;
    BJHBranchPoints(many, true, q, x);
    ASSERT_EQ(q.size(), 200u);
    EXPECT_EQ(q.back(), 1000.0 - 2.0 * 199);
    // Tiny relative pressures are bounded from below.
    BJHBranchPoints({{700.0, 760.0, 9.0}, {1e-9, 1e3, 1.0}}, true, q, x);
    EXPECT_EQ(x.back(), 1e-10);
}

// ---- Horvath-Kawazoe ----

// Points whose relative pressures are the filling pressures of known widths: the distribution
// gives the widths back (less the adsorbent's diameter) and their liquid volumes.
std::vector<SMeasuredPoint> Filled(const SHKOptions& o, const std::vector<double>& widths,
                                   double temperature) {
    std::vector<SMeasuredPoint> out;
    for (size_t k = 0; k < widths.size(); ++k) {
        const double x = std::exp(HKFillingFunction(o, widths[k], temperature));
        out.push_back({760.0 * x, 760.0, 10.0 * static_cast<double>(k + 1)});
    }
    return out;
}

TEST(Results, HorvathKawazoeRecoversTheWidthsOfEveryGeometry) {
    const double mass = 0.5, T = 77.35;
    // Widths whose filling pressures rise from about 1e-8 (each geometry fills at its own).
    const struct {
        int geometry;
        std::vector<double> widths;
    } cases[] = {
        {PoreGeometry::kSlit, {7.0, 8.0, 9.0, 10.0, 12.0, 15.0, 20.0}},
        {PoreGeometry::kCylinder, {10.0, 11.0, 12.0, 14.0, 17.0, 20.0, 25.0}},
        {PoreGeometry::kSphere, {13.0, 15.0, 17.0, 20.0, 23.0, 26.0, 30.0}},
    };
    for (const auto& c : cases) {
        const std::vector<double>& widths = c.widths;
        SHKOptions o;
        o.eGeometry = c.geometry;
        o.dRangeTo = 0.9;
        auto points = Filled(o, widths, T);
        ASSERT_GT(points.front().dPressureMmHg / 760.0, 1e-9) << c.geometry;
        ASSERT_LT(points.back().dPressureMmHg / 760.0, 0.9) << c.geometry;
        SHKResult r = HorvathKawazoe(points, mass, T, o);
        ASSERT_TRUE(r.fValid) << c.geometry;
        ASSERT_EQ(r.adWidth.size(), widths.size()) << c.geometry;
        EXPECT_TRUE(r.fConsistent) << c.geometry;
        for (size_t k = 0; k < widths.size(); ++k) {
            EXPECT_NEAR(r.adWidth[k], widths[k] - 3.04, 0.02) << c.geometry << " " << k;
            EXPECT_NEAR(r.adVolume[k], o.dDensityConversion * 10.0 * (k + 1) / mass, 1e-12);
        }
        EXPECT_NEAR(r.dMaximumVolume, o.dDensityConversion * 70.0 / mass, 1e-12);
        EXPECT_NEAR(r.dMaximumVolumeRelativePressure, points.back().dPressureMmHg / 760.0, 1e-12);
        // Half the final volume (35) lies between the third (30) and fourth (40) points.
        const double w2 = widths[2] - 3.04, w3 = widths[3] - 3.04;
        const double median = std::exp(std::log(w2) + (std::log(w3) - std::log(w2)) *
                                                          (std::log(35.0) - std::log(30.0)) /
                                                          (std::log(40.0) - std::log(30.0)));
        EXPECT_NEAR(r.dMedianWidth, median, 0.02) << c.geometry;
    }
}

TEST(Results, HorvathKawazoeSelectionAndUnsolvablePoints) {
    SHKOptions o;
    const double T = 300.0;  // warm enough for the smallest pore to fill at a measurable pressure
    const double xmin = std::exp(HKFillingFunction(o, 1.001 * 6.04, T));
    ASSERT_GT(xmin, 1e-3);
    auto points = Filled(o, {8.0, 10.0}, T);
    points.insert(points.begin(), {760.0 * xmin / 2.0, 760.0, 5.0});  // below the smallest pore
    points.push_back({760.0 * 0.17, 760.0, 40.0});
    points.push_back({760.0 * 0.10, 760.0, 45.0});  // not rising: the selection ends here
    points.push_back({760.0 * 0.175, 760.0, 50.0});
    points.push_back({760.0 * 0.5, 760.0, 60.0});  // outside the range
    SHKResult r = HorvathKawazoe(points, 1.0, T, o);
    ASSERT_TRUE(r.fValid);
    EXPECT_EQ(r.auIndex, (std::vector<unsigned>{0, 1, 2, 3}));
    EXPECT_EQ(r.adWidth[0], 0.0);
    EXPECT_EQ(r.adVolume[0], 0.0);
    EXPECT_GT(r.adWidth[1], 0.0);

    // Nothing inside the range: no result.
    o.dRangeFrom = 0.6;
    o.dRangeTo = 0.7;
    EXPECT_FALSE(HorvathKawazoe(points, 1.0, T, o).fValid);
}

TEST(Results, HorvathKawazoeChengYangNeedsAStraightLangmuirFit) {
    SHKOptions o;
    const double T = 77.35;
    auto points = Filled(o, {8.0, 9.0, 10.0, 12.0}, T);
    const SHKResult plain = HorvathKawazoe(points, 1.0, T, o);
    o.fChengYang = true;
    // Uptake rising ten-fold per point: no straight Langmuir line, no correction.
    for (size_t k = 0; k < points.size(); ++k)
        points[k].dQuantityCm3Stp = std::pow(10.0, static_cast<double>(k));
    SHKResult r = HorvathKawazoe(points, 1.0, T, o);
    o.fChengYang = false;
    SHKResult off = HorvathKawazoe(points, 1.0, T, o);
    EXPECT_EQ(r.adWidth, off.adWidth);
    // A Langmuir isotherm (monolayer 100): corrected, every filling pressure is reached sooner.
    for (SMeasuredPoint& p : points)
        p.dQuantityCm3Stp = 100.0 * p.dPressureMmHg / (1e-3 + p.dPressureMmHg);
    o.fChengYang = true;
    r = HorvathKawazoe(points, 1.0, T, o);
    o.fChengYang = false;
    off = HorvathKawazoe(points, 1.0, T, o);
    ASSERT_EQ(r.adWidth.size(), off.adWidth.size());
    EXPECT_NE(r.adWidth, off.adWidth);
    EXPECT_NEAR(off.adWidth[2], plain.adWidth[2], 1e-12);
}

// A cumulative volume linear in log10 W, V = a + b log10 W, has the derivative b / (W ln 10): the
// smoothing reproduces it (hand calculation), where the plain difference quotient of widely
// spaced points does not.
TEST(Results, HorvathKawazoeSmoothingGivesTheDerivativeOfTheCurve) {
    const double a = 0.01, b = 0.2;
    const std::vector<double> W = {4.0, 5.0, 6.5, 8.0, 11.0, 15.0};
    std::vector<double> V, dV(W.size(), -1.0);
    for (double w : W) V.push_back(a + b * std::log10(w));
    ASSERT_TRUE(HKSmoothDerivative(W, V, dV));
    ASSERT_EQ(dV.size(), W.size());
    for (size_t k = 0; k < W.size(); ++k) {
        const double exact = b / (W[k] * 2.302585092994046);
        EXPECT_NEAR(dV[k], exact, 1e-4 * exact) << W[k];
    }
    // At W = 15 the quotient of the last interval, (V(15) - V(11)) / 4, is 7 % above the curve's.
    EXPECT_GT((V[5] - V[4]) / (W[5] - W[4]), 1.05 * dV[5]);
    // Nothing to spread over: one point, or a last width not above the first.
    for (const std::vector<double>& widths :
         {std::vector<double>{5.0}, std::vector<double>{5.0, 5.0}, std::vector<double>{8.0, 0.0}}) {
        std::vector<double> volumes(widths.size(), 0.1), derivative(widths.size(), 7.0);
        EXPECT_FALSE(HKSmoothDerivative(widths, volumes, derivative));
        EXPECT_EQ(derivative, std::vector<double>(widths.size(), 7.0));
    }
}

// The same isotherm with smoothing off and on: the widths and volumes are the same, only the
// derivative column changes, and only the smoothed result says so.
TEST(Results, HorvathKawazoeSmoothsOnlyWhenAsked) {
    SHKOptions o;
    const double T = 77.35, mass = 0.5, a = 0.02, b = 0.15;
    const std::vector<double> widths = {7.0, 8.0, 9.5, 11.0, 14.0, 18.0, 24.0};
    o.dRangeTo = 0.9;
    auto points = Filled(o, widths, T);
    // Quantities whose liquid volume per gram is a + b log10(w), w the effective width.
    for (size_t k = 0; k < widths.size(); ++k)
        points[k].dQuantityCm3Stp =
            (a + b * std::log10(widths[k] - 3.04)) * mass / o.dDensityConversion;
    const SHKResult plain = HorvathKawazoe(points, mass, T, o);
    o.fSmooth = true;
    const SHKResult smooth = HorvathKawazoe(points, mass, T, o);
    ASSERT_TRUE(plain.fValid && smooth.fValid);
    EXPECT_FALSE(plain.fSmoothed);
    EXPECT_TRUE(smooth.fSmoothed);
    EXPECT_EQ(smooth.adWidth, plain.adWidth);
    EXPECT_EQ(smooth.adVolume, plain.adVolume);
    EXPECT_EQ(smooth.dMedianWidth, plain.dMedianWidth);
    ASSERT_EQ(smooth.adDerivative.size(), widths.size());
    for (size_t k = 1; k < widths.size(); ++k) {
        const double w = smooth.adWidth[k];
        EXPECT_NEAR(smooth.adDerivative[k], b / (w * 2.302585092994046), 0.01 * b / w) << k;
        EXPECT_NE(smooth.adDerivative[k], plain.adDerivative[k]) << k;
    }
}

// Desorption points never enter the distribution, also one whose relative pressure lies above
// every selected adsorption point's.
TEST(Results, HorvathKawazoeLeavesDesorptionPointsOut) {
    SHKOptions o;
    const double T = 77.35;
    auto points = Filled(o, {8.0, 10.0}, T);
    points.push_back({760.0 * 0.40, 760.0, 80.0});        // adsorption, out of range
    points.push_back({760.0 * 0.15, 760.0, 70.0, true});  // desorption, in range
    const SHKResult r = HorvathKawazoe(points, 1.0, T, o);
    ASSERT_TRUE(r.fValid);
    EXPECT_EQ(r.auIndex, (std::vector<unsigned>{0, 1}));
}

}  // namespace
