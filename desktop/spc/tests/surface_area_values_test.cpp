// The SPC variables the surface-area report types give: each taken from the computed report's
// own result, none from a report without a usable result.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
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

}  // namespace
