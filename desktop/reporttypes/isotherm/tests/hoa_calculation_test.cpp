// The isosteric heat: isotherms generated from a Langmuir model whose constant follows
// Clausius-Clapeyron with a known heat give that heat back; isotherms that cannot give a heat are
// refused with their reason.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/reporttypes/isotherm/hoa_calculation.h"

namespace {

// A Langmuir isotherm q = qm b P / (1 + b P) with b = b0 exp(Q / (R T)): its isosteres obey
// ln P = -Q / (R T) + ln(q / (b0 (qm - q))), a line in 1/T of slope -Q/R for every q.
SHOASample LangmuirSample(double temperatureK, double heatKjPerMol, const char16_t* gas = u"CO2") {
    const double qm = 50, b0 = 1e-6;
    const double b = b0 * std::exp(heatKjPerMol / (CHOACalculation::kGasConstant * temperatureK));
    SHOASample s;
    s.adsorptive = CStr(gas);
    s.temperatureK = temperatureK;
    for (int k = 1; k <= 40; ++k) {
        const double p = 0.5 * k * k;  // 0.5 to 800 mmHg
        s.pressures.push_back(p);
        s.quantities.push_back(qm * b * p / (1 + b * p));
    }
    return s;
}

TEST(HeatOfAdsorption, IsothermsOfAKnownHeatGiveItBack) {
    const double heat = 25;  // kJ/mol
    const std::vector<SHOASample> samples = {
        LangmuirSample(273.15, heat), LangmuirSample(288.15, heat), LangmuirSample(298.15, heat)};
    CHOACalculation hoa;
    ASSERT_TRUE(hoa.Calculate(samples, {5, 10, 15, 20}));
    ASSERT_EQ(hoa.m_isosteres.size(), 4u);
    // Tolerance 0.05 kJ/mol (0.2 %): the only error is the spline between measured points.
    for (const SHOAIsostere& i : hoa.m_isosteres) {
        EXPECT_NEAR(i.GetHeat(), heat, 0.05) << "at " << i.quantity << " cm3/g";
        EXPECT_EQ(i.inverseT.size(), 3u);
        EXPECT_NEAR(i.fit.m_correlation, -1, 1e-4);
    }
}

TEST(HeatOfAdsorption, IsothermsThatCannotGiveAHeatAreRefusedWithTheirReason) {
    struct SCase {
        const char* what;
        std::vector<SHOASample> samples;
        int error;
    };
    const SCase cases[] = {
        {"one isotherm", {LangmuirSample(273.15, 25)}, CHOACalculation::eTooFewSamples},
        {"two adsorptives",
         {LangmuirSample(273.15, 25), LangmuirSample(298.15, 25, u"N2")},
         CHOACalculation::eMixedAdsorptives},
        {"one temperature",
         {LangmuirSample(273.15, 25), LangmuirSample(273.15, 25)},
         CHOACalculation::eOneTemperature},
    };
    for (const SCase& c : cases) {
        CHOACalculation hoa;
        EXPECT_FALSE(hoa.Calculate(c.samples, {5, 10})) << c.what;
        EXPECT_EQ(hoa.m_error, c.error) << c.what;
        EXPECT_FALSE(hoa.GetErrorText().IsEmpty()) << c.what;
        EXPECT_TRUE(hoa.m_isosteres.empty()) << c.what;
    }
    // Quantities above every isotherm: no isostere.
    CHOACalculation hoa;
    EXPECT_FALSE(hoa.Calculate({LangmuirSample(273.15, 25), LangmuirSample(298.15, 25)}, {49.9}));
    EXPECT_EQ(hoa.m_error, CHOACalculation::eNoIsostere);
}

TEST(HeatOfAdsorption, InvertingAnIsothermFindsThePressureOfEachQuantity) {
    // A straight isotherm q = P / 10 between 10 and 100 mmHg.
    std::vector<double> p, q;
    for (double x = 10; x <= 100; x += 10) {
        p.push_back(x);
        q.push_back(x / 10);
    }
    std::vector<double> out;
    EXPECT_EQ(InvertIsotherm(p, q, {0.5, 2.5, 7.25, 11, 3}, out), 3u)
        << "the target above the last point ends the inversion";
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 0) << "below the first point";
    EXPECT_NEAR(out[1], 25, 1e-5);
    EXPECT_NEAR(out[2], 72.5, 1e-5);
}

}  // namespace
