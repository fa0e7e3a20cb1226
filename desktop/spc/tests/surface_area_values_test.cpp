// The SPC variables the surface-area report types give: each taken from the computed report's
// own result, none from a report without a usable result.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/tests/dft_test_support.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/sample/sample_information.h"
#include "desktop/spc/spc_data.h"
#include "desktop/spc/surface_area_values.h"

namespace {

TEST(SurfaceAreaSPCValues, TheBetAndTPlotVariablesComeFromTheirResults) {
    CReportOptionsBase options;
    auto* bet = static_cast<CBETReportType*>(
        options.AddReportType(std::make_unique<CBETReportType>(), true));
    auto* tplot = static_cast<CTPlotReportType*>(
        options.AddReportType(std::make_unique<CTPlotReportType>(), true));
    tplot->areaSource = CTPlotReportType::kSourceEntered;
    tplot->enteredArea = 500;
    GADList sets;
    auto set = std::make_unique<GAD>(nullptr, &options);
    GAD* data = set.get();
    sets.InsertAt(0, std::move(set));
    data->m_crossSectionNm2 = 0.162;
    data->m_densityConversionFactor = 0.0015468;
    // A BET isotherm of monolayer 100 cm3/g STP and constant 100: by hand its area is
    // 100 x 6.02214e23 x 0.162e-18 / 22414 = 435.26 m2/g.
    for (double x : {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kAbsolute) = 760 * x;
        row.ValueAt(GAD::kQuantity) = 100 * 100 * x / ((1 - x) * (1 - x + 100 * x));
        data->m_points.push_back(row);
    }
    data->SetCounts(6, 0);
    SSPCReportSet reports;
    reports.dataSets = &sets;
    reports.found[kCodeBet] = bet;
    reports.found[CTPlotReportType::kCode] = tplot;
    double value = 0;
    EXPECT_FALSE(TakeSurfaceAreaValue(reports, kCodeBet, 108, value)) << "not yet computed";
    ASSERT_TRUE(bet->DoPlotReport(sets, 1));
    ASSERT_TRUE(TakeSurfaceAreaValue(reports, kCodeBet, 108, value));
    EXPECT_NEAR(value, 435.26, 0.01);
    ASSERT_TRUE(TakeSurfaceAreaValue(reports, kCodeBet, 119, value));
    EXPECT_NEAR(value, 100, 1e-6);
    ASSERT_TRUE(TakeSurfaceAreaValue(reports, kCodeBet, 120, value));
    EXPECT_NEAR(value, 100, 1e-6);
    // The t-plot of the same points: its values are the report's own accessors.
    tplot->DoPlotReport(sets, 1);
    ASSERT_TRUE(TakeSurfaceAreaValue(reports, CTPlotReportType::kCode, 111, value));
    EXPECT_EQ(value, tplot->GetExternalSurfaceArea());
    ASSERT_TRUE(TakeSurfaceAreaValue(reports, CTPlotReportType::kCode, 116, value));
    EXPECT_EQ(value, tplot->GetMicroporeVolume());
    // A code of another report gives nothing here.
    EXPECT_FALSE(TakeSurfaceAreaValue(reports, kCodeBet, 111, value));
    EXPECT_FALSE(TakeSurfaceAreaValue(reports, 104, 109, value)) << "no Langmuir report";
}

// Points given by relative pressure (Po 760 mmHg) and quantity, all on the adsorption branch.
void SetRelative(GAD& data, const std::vector<double>& xs, const std::vector<double>& qs) {
    data.m_points.clear();
    for (size_t i = 0; i < xs.size(); ++i) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = xs[i];
        row.ValueAt(GAD::kAbsolute) = 760 * xs[i];
        row.ValueAt(GAD::kQuantity) = qs[i];
        data.m_points.push_back(row);
    }
    data.SetCounts(static_cast<uint16_t>(xs.size()), 0);
}

struct SSpcSample {
    SSpcSample() {
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        sets.InsertAt(0, std::move(set));
        data->m_crossSectionNm2 = 0.162;
        data->m_densityConversionFactor = 0.0015468;
        data->m_adsorptiveName = CStr(u"N2");
        data->m_analysisTemperatureK = 77.35;
        reports.dataSets = &sets;
    }
    template <class R>
    R* Add() {
        auto* type = static_cast<R*>(options.AddReportType(std::make_unique<R>(), true));
        reports.found[type->GetReportTypeCode()] = type;
        return type;
    }
    // Computes the reports each code needs, as a load does, and takes the code's value.
    bool Take(int16_t code, double& value) {
        const SSPCValueSource source = GetSPCValueSource(code);
        for (uint16_t r : source.needs) {
            CReportType* type = reports.Find(r);
            if (!type) return false;
            const bool ok = type->DoPlotReport(sets, type->GetDataSetCount(sets));
            if (r != kCodeSummary) reports.marks[r] = ok;
        }
        return TakeSurfaceAreaValue(reports, source.taker, code, value);
    }
    CReportOptionsBase options;
    GADList sets;
    GAD* data = nullptr;
    SSPCReportSet reports;
};

struct SCodeCase {
    int16_t code;
    double expected, tolerance;
    const char* source;
};

void ExpectCodes(SSpcSample& s, std::initializer_list<SCodeCase> cases) {
    for (const SCodeCase& c : cases) {
        double value = -1;
        ASSERT_TRUE(s.Take(c.code, value)) << "code " << c.code << " gives no value";
        EXPECT_NEAR(value, c.expected, c.tolerance) << "code " << c.code << ": " << c.source;
    }
}

// The MP method on the bent thickness plot of its own test (Harkins-Jura thickness,
// t = (13.99 / (0.034 - log10 x))^0.5 A; 10 cm3/g STP per angstrom up to 4.1 A, then 3): by
// hand only the interval 4.1-4.2 A fills, area 108.276 m2/g, volume 0.04493454 cm3/g, mean
// hydraulic radius 4.15 A.
TEST(SurfaceAreaSPCValues, TheMpVariablesComeFromItsTotals) {
    SSpcSample s;
    s.Add<CMPMethodReportType>();
    std::vector<double> xs;
    for (double t : {4.1, 5.0, 6.0}) xs.push_back(std::pow(10.0, 0.034 - 13.99 / (t * t)));
    SetRelative(*s.data, xs, {41, 43, 46.7});
    ExpectCodes(s, {{131, 108.276, 0.01, "MP surface area"},
                    {132, 0.04493454, 1e-6, "MP pore volume"},
                    {133, 4.15, 1e-3, "MP mean hydraulic radius"}});
}

// The average pore width, 4V/A. A BET isotherm of monolayer 100 cm3/g STP and constant 100:
// area 100 x 6.02214e23 x 0.162e-18 / 22414 = 435.26 m2/g; the total pore volume taken at
// P/Po 0.3, where q = 100 x 100 x 0.3 / (0.7 x 30.7) = 139.600 cm3/g STP, is 139.600 x 0.0015468
// = 0.215934 cm3/g; the width 4 x 0.215934 / 435.26 x 1e4 = 19.844 A.
TEST(SurfaceAreaSPCValues, TheAveragePoreWidthIsFourVolumesOverTheBetArea) {
    SSpcSample s;
    auto* summary = s.Add<CSummaryReportType>();
    s.Add<CBETReportType>();
    summary->adsTotalPoreVolumePressure = 0.3;
    std::vector<double> xs = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}, qs;
    for (double x : xs) qs.push_back(100 * 100 * x / ((1 - x) * (1 - x + 100 * x)));
    SetRelative(*s.data, xs, qs);
    // The particle size with a density of 2 g/cm3: 6 / (2 x 435.26) x 10000 = 68.925.
    CGasAdsSmpInfo info;
    info.Mass.Density = 2;
    s.reports.info = &info;
    ExpectCodes(s, {{108, 435.26, 0.01, "BET surface area"},
                    {153, 19.844, 0.005, "adsorption average pore width, 4V/A"},
                    {146, 68.925, 0.005, "particle size from the BET area"}});
    double value = 0;
    EXPECT_FALSE(s.Take(154, value)) << "no desorption branch, no desorption width";
}

// A sample whose BET fit its page refuses: points whose BET transform is exactly
// 0.01 x - 0.0005 (q = x / ((1 - x) (0.01 x - 0.0005))), intercept -0.0005 and constant
// C = (0.01 - 0.0005) / -0.0005 = -19 by hand. The line's area, 0.162e-18 x 6.02214e23 /
// (0.0095 x 22414) = 458.2 m2/g, is no value of any variable: not the BET results, not the
// particle size or the 4V/A width made from it.
TEST(SurfaceAreaSPCValues, ARefusedBetFitGivesNoValueAndLendsItsAreaToNone) {
    SSpcSample s;
    auto* summary = s.Add<CSummaryReportType>();
    auto* bet = s.Add<CBETReportType>();
    summary->adsTotalPoreVolumePressure = 0.3;
    summary->spSurfaceArea = 0;
    CGasAdsSmpInfo info;
    info.Mass.Density = 2;
    s.reports.info = &info;
    std::vector<double> xs = {0.1, 0.15, 0.2, 0.25, 0.3}, qs;
    for (double x : xs) qs.push_back(x / ((1 - x) * (0.01 * x - 0.0005)));
    SetRelative(*s.data, xs, qs);
    double value = 0;
    for (const int16_t code : {108, 119, 120, 121, 146, 153}) {
        value = -1;
        EXPECT_FALSE(s.Take(code, value)) << "code " << code << " gives " << value;
    }
    EXPECT_NEAR(bet->GetResult(0).m_cB, -19, 1e-6) << "the fit is the refused one";

    // Where the summary shows the single-point area, the width stands on it, as on the
    // summary's page: at P/Po 0.3, q = 0.3 / (0.7 x 0.0025) = 171.4286 cm3/g STP; the area
    // 0.7 x 171.4286 x 0.162e-18 x 6.02214e23 / 22414 = 522.31 m2/g, the volume 171.4286 x
    // 0.0015468 = 0.265166 cm3/g, the width 4 x 0.265166 / 522.31 x 1e4 = 20.307 A (the refused
    // BET area would give 23.15 A).
    summary->spSurfaceArea = 1;
    s.reports.poreWidthDone = false;
    ExpectCodes(s, {{153, 20.307, 0.005, "4V/A on the single-point area"}});
}

// The t-plot's micropore area and volume are values only where its page shows them. Points on
// the Harkins-Jura thickness (t = (13.99 / (0.034 - log10 x))^0.5 A) with q = 10 t + b cm3/g STP:
// by hand the external area is 10 x 0.0015468 x 1e4 = 154.68 m2/g, the micropore volume
// b x 0.0015468 cm3/g, the micropore area the total area less 154.68 m2/g.
TEST(SurfaceAreaSPCValues, TheTPlotMicroporeValuesAreMissingWhereItsPageRefusesThem) {
    struct SCase {
        double intercept, totalArea;
        bool area, volume;
        const char* why;
    };
    const SCase cases[] = {
        {10, 500, true, true, "a rising line and a total area"},
        {10, 0, false, true, "no total surface area: no micropore area"},
        {-10, 500, false, false, "a negative intercept: no micropore volume, nor area"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.why);
        SSpcSample s;
        auto* tplot = s.Add<CTPlotReportType>();
        tplot->areaSource = CTPlotReportType::kSourceEntered;
        tplot->enteredArea = c.totalArea;
        std::vector<double> xs, qs;
        for (double t : {3.6, 4.0, 4.4, 4.8}) {
            xs.push_back(std::pow(10.0, 0.034 - 13.99 / (t * t)));
            qs.push_back(10 * t + c.intercept);
        }
        SetRelative(*s.data, xs, qs);
        double value = -1;
        ASSERT_TRUE(s.Take(111, value)) << "the line itself stands";
        EXPECT_NEAR(value, 154.68, 0.01);
        value = -1;
        EXPECT_EQ(s.Take(110, value), c.area) << value;
        if (c.area) {
            EXPECT_NEAR(value, c.totalArea - 154.68, 0.01);
        }
        value = -1;
        EXPECT_EQ(s.Take(116, value), c.volume) << value;
        if (c.volume) {
            EXPECT_NEAR(value, c.intercept * 0.0015468, 1e-7);
        }
    }
}

// The DFT variables: the fit's total area and volume. The solid is made of 200 m2/g in 12 A
// slits and 50 m2/g in 60 A slits of the shipped kernel, so the area is 250 m2/g. The same
// computed fit stands for each of the three DFT reports here, to show which total each code
// takes (area for 138, 140 and 155; volume for 139 and 156).
TEST(SurfaceAreaSPCValues, TheDftVariablesTakeTheFitsTotals) {
    dfttest::CSlitKernelModels models{testing::TempDir(), "spcdft"};
    SSpcSample s;
    auto* dft = s.Add<CDFTPoreSizeReportType>();
    dfttest::FillSlitIsotherm(*s.data, 200, 50);
    s.reports.found[CDFTSurfaceEnergyReportType::kCode] = dft;
    s.reports.found[CDFTDualModelReportType::kCode] = dft;
    ASSERT_TRUE(dft->DoPlotReport(s.sets, 1));
    double area = 0, volume = 0;
    for (const int16_t code : {138, 140, 155}) {
        ASSERT_TRUE(TakeSurfaceAreaValue(s.reports, GetSPCValueSource(code).taker, code, area))
            << code;
        EXPECT_NEAR(area, 250, 1) << code;
    }
    for (const int16_t code : {139, 156}) {
        ASSERT_TRUE(TakeSurfaceAreaValue(s.reports, GetSPCValueSource(code).taker, code, volume))
            << code;
        EXPECT_EQ(volume, dft->GetTotalPoreVolume()) << code;
        EXPECT_GT(volume, 0) << code;
    }
    // A fit that fails (a gas the model does not describe) gives no value.
    s.data->m_adsorptiveName = CStr(u"Ar");
    dft->DoPlotReport(s.sets, 1);
    EXPECT_FALSE(TakeSurfaceAreaValue(s.reports, CDFTPoreSizeReportType::kCode, 138, area));
}

}  // namespace
