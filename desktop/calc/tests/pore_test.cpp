/*
 * Tests pore size calculations from isotherms: the BJH family for mesopores, the pore
 * distributions and derivatives made from such results, and the HK models for micropores. The main
 * approach is to go backwards: an isotherm is computed from a pore size chosen beforehand, and the
 * calculation has to find that size again. CBJHCalc and CHKCalc do their work in the constructor,
 * so a test fills an input structure, constructs the object and then reads status and results.
 * Formulas with a closed form are checked against independent numeric or analytic values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "desktop/calc/bjh_calc.h"
#include "desktop/calc/hk_calc.h"
#include "desktop/calc/log_width_derivative.h"

using namespace qvx;

namespace {

// Desorption branch of a solid whose mesopores all have one diameter: filled above the pressure
// where the Kelvin radius plus the film equals the pore radius, only the film below it.
struct SinglePoreIsotherm {
    // Relative pressures, falling, and the adsorbed gas quantities that belong to them.
    std::vector<double> x, y;
};

SinglePoreIsotherm MakeSinglePore(double diameter, double poreVolume, const CThicknessFunction& t,
                                  double kelvinA, double density) {
    // Pore diameter that empties at relative pressure x: twice the sum of Kelvin radius and film
    // thickness. The logarithm is negative for x below 1, hence the sign.
    auto size = [&](double x) { return 2 * (-kelvinA / std::log(x) + t.GetThickness(x)); };
    double lo = 0.05, hi = 0.99;
    // Bisection for the pressure where size(x) equals the diameter, which works because size rises
    // with x over this range. 200 halvings are far more than a double can resolve, so lo and hi
    // end up together.
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (size(mid) < diameter ? lo : hi) = mid;
    }
    const double xc = lo;
    SinglePoreIsotherm iso;
    // 91 points from 0.95 down to 0.05.
    for (int i = 0; i <= 90; ++i) {
        const double x = 0.95 - i * 0.01;
        const double r = diameter / 2;
        // The radius left open inside the film, held at 0 once the film would be thicker than the
        // pore radius.
        const double core = std::max(0.0, r - t.GetThickness(x));
        // A small external surface keeps the plateau rising, as on a real sample.
        const double external = 20 * t.GetThickness(x) * 1e-4;
        // An emptied pore keeps the ring of the film, which is 1 - core^2 / r^2 of its cross
        // section. With r = 30 and a film of 5 the core is 25 and about 31 % of the volume
        // remains.
        const double liquid =
            external + (x >= xc ? poreVolume : poreVolume * (1 - core * core / (r * r)));
        iso.x.push_back(x);
        // The division turns liquid volume into gas quantity; the calculation multiplies by the
        // same factor, so both must use one density value.
        iso.y.push_back(liquid / density);
    }
    return iso;
}

// The first position is returned if the maximum occurs more than once.
size_t PeakIndex(const std::vector<double>& v) {
    return static_cast<size_t>(std::max_element(v.begin(), v.end()) - v.begin());
}

}  // namespace

TEST(BJHCalc, SingleSizePoresGiveAPeakAtThatSize) {
    const CThicknessFunction hj(CThicknessFunction::eHarkinsJura);
    const double diameter = 60, volume = 0.5, density = 0.0015468;
    const SinglePoreIsotherm iso = MakeSinglePore(diameter, volume, hj, 9.53, density);
    for (int method : {0, 1, 2}) {  // BJH standard, Dollimore-Heal, BJH with the Faas correction
        const bool bjh = method != 1;
        SBJHInput in;
        in.x = iso.x;
        in.y = iso.y;
        in.thickness = &hj;
        in.bjh = bjh;
        in.correction = method == 2 ? CBJHCalc::eFaas : CBJHCalc::eStandard;
        in.adsorption = false;
        in.densityConversion = density;
        in.kelvinConstantAngstrom = 9.53;
        // The limits are set wide around the 60 angstrom pores, so they don't cut the peak.
        in.upperDiameterAngstrom = 3000;
        in.lowerDiameterAngstrom = 10;
        CBJHCalc calc(in);
        ASSERT_EQ(calc.m_status, CBJHCalc::eComputed) << method;
        const auto diameters = calc.GetAverageDiameters();
        const auto volumes = calc.GetVolumeIncrements();
        const size_t peak = PeakIndex(volumes);
        // The steps of the isotherm limit how finely a size can be resolved, so the peak may lie
        // anywhere from 54 to 66, and the total volume from 0.375 to 0.625.
        EXPECT_NEAR(diameters[peak], diameter, 0.1 * diameter) << method;
        EXPECT_GT(volumes[peak], 0.6 * calc.m_totalVolumeCm3PerG) << method;
        EXPECT_NEAR(calc.m_totalVolumeCm3PerG, volume, 0.25 * volume) << method;
        // Neighbouring pores share a boundary, so n intervals have n + 1 of them.
        EXPECT_EQ(calc.GetBoundaryDiameters().size(), diameters.size() + 1);

        // The same points as an adsorption branch (ascending) give the same pores.
        in.x.assign(iso.x.rbegin(), iso.x.rend());
        in.y.assign(iso.y.rbegin(), iso.y.rend());
        in.adsorption = true;
        CBJHCalc ascending(in);
        // Exact equality is required: the direction of the branch may only change the order of
        // reading, not the arithmetic.
        EXPECT_EQ(ascending.GetAverageDiameters(), diameters);
        EXPECT_EQ(ascending.GetVolumeIncrements(), volumes);
    }
}

TEST(BJHCalc, KelvinRadiusAndPressureWithCorrections) {
    const CThicknessFunction hj(CThicknessFunction::eHarkinsJura);
    SBJHInput in;
    in.x = {0.9, 0.5};
    in.y = {300, 100};
    in.thickness = &hj;
    in.kelvinConstantAngstrom = 9.53;
    in.kelvinFactor = 0;
    CBJHCalc standard(in);
    in.correction = CBJHCalc::eKrukJaroniecSayari;
    CBJHCalc kjs(in);
    EXPECT_NEAR(standard.KelvinRadius(0.5), 9.53 / std::log(2.0), 1e-12);
    // The KJS correction adds 3 angstrom to the Kelvin radius of 9.53 / ln 2, about 13.75.
    EXPECT_NEAR(kjs.KelvinRadius(0.5), standard.KelvinRadius(0.5) + 3, 1e-12);
    // A vanishing relative pressure answers 0 rather than a tiny radius.
    EXPECT_EQ(standard.KelvinRadius(1e-31), 0);
    // KelvinPressure takes a diameter, so 40 stands for a radius of 20 and the result is about
    // 0.621.
    EXPECT_NEAR(standard.KelvinPressure(40), std::exp(-2 * 9.53 / 40), 1e-15);
    // The inverse takes the correction off again: diameter 46 is radius 23, less 3 is 20, the same
    // as 40 without correction.
    EXPECT_NEAR(kjs.KelvinPressure(46), standard.KelvinPressure(40), 1e-15);
    // Diameter 0 can't be divided by, so a fixed pressure just below 1 is returned.
    EXPECT_EQ(standard.KelvinPressure(0), 0.9998);
}

TEST(BJHCalc, StatusTable) {
    const CThicknessFunction hj(CThicknessFunction::eHarkinsJura);
    // Except for the last three rows, which vary the points or the limit, a row spoils one
    // parameter of an otherwise usable input, so its status names that cause.
    struct Case {
        const char* what;
        std::vector<double> x, y;
        const CThicknessFunction* t;
        double a, d, upper;
        int status;
    };
    const Case cases[] = {
        {"no thickness curve",
         {0.9, 0.5},
         {3, 1},
         nullptr,
         9.53,
         0.0015,
         3000,
         CBJHCalc::eNoThicknessCurve},
        {"Kelvin constant 0",
         {0.9, 0.5},
         {3, 1},
         &hj,
         0,
         0.0015,
         3000,
         CBJHCalc::eBadKelvinConstant},
        {"density factor 0",
         {0.9, 0.5},
         {3, 1},
         &hj,
         9.53,
         0,
         3000,
         CBJHCalc::eBadDensityConversion},
        {"one point", {0.9}, {3}, &hj, 9.53, 0.0015, 3000, CBJHCalc::eTooFewPoints},
        {"quantities rise as pressure falls",
         {0.9, 0.8, 0.7},
         {1, 2, 3},
         &hj,
         9.53,
         0.0015,
         3000,
         CBJHCalc::eTooFewMonotonicPoints},
        {"upper limit below every pore",
         {0.95, 0.9, 0.8, 0.7, 0.5, 0.3},
         {900, 700, 500, 300, 200, 100},
         &hj,
         9.53,
         0.0015,
         5,
         CBJHCalc::eNoPoreInRange},
    };
    for (const auto& c : cases) {
        SBJHInput in;
        in.x = c.x;
        in.y = c.y;
        in.thickness = c.t;
        in.adsorption = false;
        in.kelvinConstantAngstrom = c.a;
        in.densityConversion = c.d;
        in.upperDiameterAngstrom = c.upper;
        // Kept below the smallest upper limit in the table, 5, so that row still describes a
        // proper range that happens to hold no pore.
        in.lowerDiameterAngstrom = 1;
        CBJHCalc calc(in);
        EXPECT_EQ(calc.m_status, c.status) << c.what;
        if (c.status == CBJHCalc::eNoPoreInRange) {
            // Without a pore in range the total is -1, which can't be mistaken for a measured
            // volume of 0.
            EXPECT_EQ(calc.m_totalVolumeCm3PerG, -1);
        }
    }
}

TEST(PoreDistribution, CumulativeDensitiesAndIncrements) {
    // Three boundaries enclose two intervals, so three increments don't fit.
    EXPECT_FALSE(CBJHPoreDistribution({30, 20, 10}, {1, 2, 3}).IsValid());
    CBJHPoreDistribution d({40, 20, 10}, {2, 3});
    ASSERT_TRUE(d.IsValid());
    std::vector<double> out;
    d.GetCumulative(out, true);
    // The flag chooses the end where summing starts: from the first interval 2, 2 + 3, and without
    // it from the last, 3 + 2, 3.
    EXPECT_EQ(out, (std::vector<double>{2, 5}));
    d.GetCumulative(out, false);
    EXPECT_EQ(out, (std::vector<double>{5, 3}));
    d.GetDensity(out, false);
    // Increment over interval width: 2 / (40 - 20) and 3 / (20 - 10).
    EXPECT_EQ(out, (std::vector<double>{0.1, 0.3}));
    d.GetLogDensity(out, false);
    // Here the interval is measured in log10 of the width, so the first divisor is log10(40 / 20).
    EXPECT_NEAR(out[0], 2 / std::log10(2.0), 1e-12);

    // Imported distributions carry the amount at one end: in front when the first value is
    // positive (or there is no last value), else at the end.
    std::vector<double> widths;
    CImportedPoreDistribution front({10, 20, 30}, {1, 2}, 0.5, 0);
    ASSERT_TRUE(front.GetCumulativeCurve(widths, out, true));
    // The amount 0.5 lies before the first width: 0.5, 0.5 + 1, 1.5 + 2.
    EXPECT_EQ(out, (std::vector<double>{0.5, 1.5, 3.5}));
    EXPECT_EQ(widths, (std::vector<double>{10, 20, 30}));
    CImportedPoreDistribution back({10, 20, 30}, {1, 2}, 0, 4);
    back.GetCumulative(out, true);
    // With the amount at the end the sums are 1, 1 + 2, 3 + 4, and the edge values are the
    // increments followed by that 4.
    EXPECT_EQ(out, (std::vector<double>{1, 3, 7}));
    back.GetEdgeValues(widths, out);
    EXPECT_EQ(out, (std::vector<double>{1, 2, 4}));

    struct Case {
        std::vector<double> values;
        bool ok;
        std::vector<double> increments;
        double first, last;
    };
    // A curve that rises overall may dip, which leaves a negative increment. The start value is
    // returned as first for a rising curve, the end value as last for a falling one. Without an
    // overall direction, as in 1, 2, 1 or a constant, the conversion fails.
    const Case cases[] = {
        {{1, 3, 2, 4, 5}, true, {2, -1, 2, 1}, 1, 0},
        {{9, 7, 4, 1}, true, {2, 3, 3}, 0, 1},
        {{1, 2, 1}, false, {}, 0, 0},
        {{5, 5, 5}, false, {}, 0, 0},
    };
    for (const auto& c : cases) {
        // The values are replaced in place, so the function gets a copy and the case stays intact.
        std::vector<double> widths(c.values.size(), 1.0), values = c.values;
        // Starting at -1 shows that a successful call has set both, even where the expected value
        // is 0.
        double first = -1, last = -1;
        EXPECT_EQ(CumulativeToIncrements(widths, values, first, last), c.ok);
        if (c.ok) {
            EXPECT_EQ(values, c.increments);
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
}

TEST(DerivativeOverLogWidth, StraightLineInLogWidthGivesItsSlopeEverywhere) {
    const double c = 0.37;
    std::vector<double> widths, values;
    // Widths grow by a factor of 1.3, which makes them evenly spaced in log width; the last is
    // about 865.
    for (double w = 10; w <= 1000; w *= 1.3) {
        widths.push_back(w);
        values.push_back(c * std::log10(w));
    }
    // Includes both ends, where a derivative has neighbours on one side only.
    const std::vector<double> at{widths.front(), 25, 100, 400, widths.back()};
    std::vector<double> up, down, perWidth;
    ASSERT_TRUE(DerivativeOverLogWidth(widths, values, at, up, true, true));
    for (double v : up) EXPECT_NEAR(v, c, 1e-9);
    ASSERT_TRUE(DerivativeOverLogWidth(widths, values, at, perWidth, true, false));
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_NEAR(perWidth[i], c / (std::log(10.0) * at[i]), 1e-6 * c / at[i]);

    std::vector<double> rw(widths.rbegin(), widths.rend()), rv(values.rbegin(), values.rend());
    ASSERT_TRUE(DerivativeOverLogWidth(rw, rv, at, down, false, true));
    // Reading the curve from wide to narrow with the flag off turns the sign, so a curve summed
    // from the other end can be handled.
    for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(down[i], -up[i], 1e-12);

    // One point has no slope.
    EXPECT_FALSE(DerivativeOverLogWidth({1}, {1}, at, down, true, true));
}

namespace {
// Fills everything except the isotherm, so callers must add x and y before constructing a CHKCalc.
SHKInput CarbonNitrogen(int model) {
    SHKInput in;
    in.poreModel = model;
    // Carbon and nitrogen constants of the kind the physical-parameter tables supply.
    // The zero-energy distance is 0.858 of the diameter (Lennard-Jones).
    in.adsorbent = SHKParamValues(3.40, 3.40 * 0.858, 3.845e15, 1.02e-24, 1.35e-28);
    in.adsorptive = SHKParamValues(3.00, 3.00 * 0.858, 6.7e14, 1.46e-24, 2.0e-29);
    in.temperatureK = 77.35;
    in.densityConversion = 0.0015468;
    return in;
}
}  // namespace

TEST(HKCalc, SlitPotentialEqualsTheAveragedTwoWallPotential) {
    SHKInput in = CarbonNitrogen(CHKCalc::eSlit);
    // The isotherm only serves to get the object built; two points are enough, whereas one would
    // end with eTooFewPoints.
    in.x = {1e-6, 1e-5};
    in.y = {1, 2};
    CHKCalc hk(in);
    // The constants are taken from the object, so the numeric average and the closed form work
    // with the same values.
    const double s = hk.m_s0, d0 = hk.m_d0;
    for (double L : {7.0, 9.0, 12.0, 20.0}) {
        // Midpoint-rule average of the 10-4 potential of both walls across the pore.
        const int steps = 200000;
        // The centre of a molecule can move between d0 from one wall and d0 from the other, which
        // needs L greater than 2 * d0.
        const double a = d0, b = L - d0, h = (b - a) / steps;
        double sum = 0;
        for (int i = 0; i < steps; ++i) {
            const double z = a + (i + 0.5) * h;
            // The fourth powers attract and the tenth powers repel, once for the wall at distance
            // z and once for the one at L - z.
            sum += -std::pow(s / z, 4) + std::pow(s / z, 10) - std::pow(s / (L - z), 4) +
                   std::pow(s / (L - z), 10);
        }
        // sum * h is the integral, and dividing by the free path L - 2 * d0 makes it an average.
        const double average = hk.m_k / (2 * std::pow(s, 4)) * sum * h / (L - 2 * d0);
        // Times the Avogadro number and over RT in erg per mole, the energy becomes a pure number,
        // the logarithm of the relative pressure.
        const double expected = average * 6.02214129e23 / (8.31441e7 * 77.35);
        EXPECT_NEAR(hk.Potential(L), expected, 1e-6 * std::fabs(expected)) << L;
    }
}

TEST(HKCalc, WidthsFoundForPressuresMadeFromKnownWidths) {
    for (int model : {CHKCalc::eSlit, CHKCalc::eCylinder, CHKCalc::eSphere}) {
        SHKInput probe = CarbonNitrogen(model);
        probe.x = {1e-6, 1e-5};
        probe.y = {1, 2};
        // Used only for its Potential function; its own two points play no part in the check.
        const CHKCalc reference(probe);
        // Above the width where the cylinder potential turns (about 7 angstrom here).
        const std::vector<double> widths{8.5, 10, 12, 15, 20};
        SHKInput in = CarbonNitrogen(model);
        for (size_t i = 0; i < widths.size(); ++i) {
            // The potential is ln(p/po), so its exponential is the pressure at which a pore of
            // this width fills.
            in.x.push_back(std::exp(reference.Potential(widths[i])));
            in.y.push_back(50.0 * (i + 1));
        }
        CHKCalc hk(in);
        ASSERT_EQ(hk.m_status, CHKCalc::eComputed) << model;
        for (size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(hk.m_widths[i], widths[i] - 3.40, 0.02 * widths[i]) << model << " " << i;
        EXPECT_FALSE(hk.m_notMonotonic);
        // The last quantity, 50 * 5 = 250, times the density factor.
        EXPECT_NEAR(hk.m_volumes.back(), 250 * 0.0015468, 1e-12);
        EXPECT_GT(hk.m_medianWidth, hk.m_widths.front());
        EXPECT_LT(hk.m_medianWidth, hk.m_widths.back());
    }
}

// With the default parameters of both substances the lowest pressure the slit model reaches is
// about 0.1, above every micropore point: that is a failure, not a distribution of zero widths.
TEST(HKCalc, NoPointWithinTheModelsReachIsAFailure) {
    SHKInput in;
    in.x = {1e-6, 1e-5, 1e-4, 1e-3, 1e-2};
    in.y = {10, 20, 30, 40, 50};
    for (int model : {CHKCalc::eSlit, CHKCalc::eCylinder, CHKCalc::eSphere}) {
        in.poreModel = model;
        CHKCalc hk(in);
        if (hk.m_status == CHKCalc::eComputed) {
            // A model that reaches these pressures must then give real widths.
            EXPECT_GT(*std::max_element(hk.m_widths.begin(), hk.m_widths.end()), 0) << model;
            continue;
        }
        EXPECT_EQ(hk.m_status, CHKCalc::eNoPointInModelRange) << model;
        EXPECT_EQ(hk.m_maxVolume, 0) << model;
    }
    in.poreModel = CHKCalc::eSlit;
    // The loop lets a model pass either way; for the slit the failure is definite and is checked
    // on its own.
    EXPECT_EQ(CHKCalc(in).m_status, CHKCalc::eNoPointInModelRange);
}

TEST(HKCalc, EdgeStatuses) {
    SHKInput in = CarbonNitrogen(CHKCalc::eSlit);
    in.x = {1e-30, 1e-5, 1.0, 1e-4};
    // Points 0 and 2 can't be solved. They get width 0 without stopping the others, so the point
    // after the relative pressure 1 still has a real width.
    in.y = {1, 2, 3, 4};
    CHKCalc hk(in);
    EXPECT_EQ(hk.m_widths[0], 0);  // below the lowest reachable pressure
    EXPECT_EQ(hk.m_widths[2], 0);  // relative pressure 1
    EXPECT_EQ(hk.m_volumes[2], 0);
    EXPECT_GT(hk.m_widths[3], 0);

    in.temperatureK = 0;
    EXPECT_EQ(CHKCalc(in).m_status, CHKCalc::eZeroTemperature);
    // The temperature is still 0 here, so this also shows that the number of points is checked
    // first.
    in.x = {0.1};
    in.y = {1};
    EXPECT_EQ(CHKCalc(in).m_status, CHKCalc::eTooFewPoints);

    // A Chen-Yang fit through scattered points is rejected and the calculation runs without it.
    SHKInput cy = CarbonNitrogen(CHKCalc::eSlit);
    cy.x = {1e-5, 1e-4};
    cy.y = {10, 20};
    cy.chenYang = true;
    cy.chenYangX = {0.03, 0.06, 0.09, 0.12, 0.15};
    cy.chenYangY = {10, 3, 40, 2, 90};
    CHKCalc poor(cy);
    // This status is a notice rather than a failure: the widths are filled in as well, so a caller
    // must not discard the result for it.
    EXPECT_EQ(poor.m_status, CHKCalc::eChenYangPoorFit);
    EXPECT_FALSE(poor.IsChenYangActive());
    EXPECT_GT(poor.m_widths[1], 0);
}
