// The heat-of-adsorption pages in the user's units: quantities, heats and the pressure of the
// isosteres follow the units their titles name.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/reporttypes/isotherm/hoa_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

// A Langmuir isotherm q = qm b P / (1 + b P) with b = b0 exp(Q / (R T)) (qm 50 cm3/g STP,
// b0 1e-6 per mmHg): its isostere at q is ln P = -Q / (R T) + ln(q / (b0 (qm - q))), P in mmHg.
SHOASample Langmuir(double temperatureK, double heatKjPerMol) {
    SHOASample s;
    s.adsorptive = CStr(u"CO2");
    s.temperatureK = temperatureK;
    const double b = 1e-6 * std::exp(heatKjPerMol / (CHOACalculation::kGasConstant * temperatureK));
    for (int k = 1; k <= 40; ++k) {
        const double p = 0.5 * k * k;
        s.pressures.push_back(p);
        s.quantities.push_back(50 * b * p / (1 + b * p));
    }
    return s;
}

struct SUnitsKept {
    SUnitsKept()
        : pressure(CBaseUnits::Instance().GetSelectedUnit(GasPressure_T::Instance())),
          quantity(CBaseUnits::Instance().GetSelectedUnit(GasAmountAdsorbed_T::Instance())) {}
    ~SUnitsKept() {
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), pressure);
        CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), quantity);
    }
    int16_t pressure, quantity;
};

CReportGraphData* GraphOf(const CReportTypeData& section) {
    for (size_t i = 0; i < section.GetItemCount(); ++i)
        if (auto* g = dynamic_cast<CReportGraphData*>(section.GetItem(i))) return g;
    return nullptr;
}

// The numbers of column `c` of the section's first table.
std::vector<double> TableColumn(const CReportTypeData& section, size_t c) {
    for (size_t i = 0; i < section.GetItemCount(); ++i)
        if (auto* t = dynamic_cast<const CReportTableData*>(section.GetItem(i)))
            if (c < t->GetColumnCount() && t->GetColumn(c)->m_column)
                return t->GetColumn(c)->m_column->GetNumbers();
    return {};
}

satest::SCells Cells(CReportTypeData& section) {
    satest::SCells cells;
    int rows = 0, columns = 0;
    section.ExportCells(cells, rows, columns);
    return cells;
}

// In kPa and mmol/g: a quantity of 5 cm3/g STP is 5 / 22.4141 = 0.2231 mmol/g; the isostere at
// it, by the model, has the intercept ln(5 / (1e-6 x 45)) = 11.6183 with P in mmHg, and
// 11.6183 + ln(0.1333224) = 9.6033 with P in kPa; the heat (25 kJ/mol) does not change.
TEST(HeatOfAdsorptionReport, ThePagesFollowTheUsersQuantityAndPressureUnits) {
    SUnitsKept kept;
    CHOAReport report;
    ASSERT_TRUE(report.calc.Calculate(
        {Langmuir(273.15, 25), Langmuir(288.15, 25), Langmuir(298.15, 25)}, {5, 10}));
    ASSERT_EQ(report.calc.m_isosteres.size(), 2u);
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);        // kPa
    CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), 26);  // mmol/g
    SHOAReportInput input;
    input.logoFlag = 0;
    const std::shared_ptr<CReportModel> model = report.BuildModel(input, true);
    ASSERT_EQ(model->GetSectionCount(), 3u);

    const CStr quantityUnit = DVolumeAds().GetUnitsText(),
               heatUnit = DHeatOfAdsorption().GetUnitsText();
    const CStr pressureUnit = CBaseUnits::Instance().GetUnitsText(
        CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()), true);
    ASSERT_NE(quantityUnit, CStr(u"cm\u00B3/g STP"));
    const satest::SCells table = Cells(*model->GetSection(0));
    EXPECT_TRUE(table.Has(quantityUnit)) << CStr(table.all).ToUtf8();
    EXPECT_TRUE(table.Has(heatUnit));
    const std::vector<double> quantities = TableColumn(*model->GetSection(0), 0);
    const std::vector<double> intercepts = TableColumn(*model->GetSection(0), 2);
    const std::vector<double> heats = TableColumn(*model->GetSection(0), 3);
    ASSERT_EQ(quantities.size(), 2u);
    ASSERT_EQ(intercepts.size(), 2u);
    ASSERT_EQ(heats.size(), 2u);
    EXPECT_NEAR(quantities[0], 5 / 22.4141, 1e-6);
    // The spline between measured points moves the fitted line by about 0.2 % of its slope
    // (the heat's own tolerance), some 0.02 in the intercept.
    EXPECT_NEAR(intercepts[0], 9.6033, 0.03) << "the intercept with P in kPa";
    EXPECT_NEAR(heats[0], 25, 0.05) << "the heat, in kJ/mol";

    auto* isosteres = GraphOf(*model->GetSection(1));
    ASSERT_NE(isosteres, nullptr);
    EXPECT_NE(isosteres->FindAxis(2)->m_title.Text().find(pressureUnit.Text()),
              std::u16string::npos);
    // The first isostere (q = 5) at 273.15 K: ln P = -25 / (R x 273.15) + 9.6033 with P in kPa.
    const std::vector<double>& lnP = isosteres->GetCurve(0)->GetColumn(1)->GetNumbers();
    ASSERT_FALSE(lnP.empty());
    EXPECT_NEAR(lnP[0], -25 / (CHOACalculation::kGasConstant * 273.15) + 9.6033, 0.01);

    // The same isostere in mmHg: its intercept is ln(0.1333224) = ln 1.333224 - ln 10
    // = 0.287600 - 2.302585 = -2.014985 below, exactly.
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34);  // mmHg
    const std::shared_ptr<CReportModel> inMmHg = report.BuildModel(input, true);
    const std::vector<double> mmHgIntercepts = TableColumn(*inMmHg->GetSection(0), 2);
    ASSERT_EQ(mmHgIntercepts.size(), 2u);
    EXPECT_NEAR(intercepts[0] - mmHgIntercepts[0], -2.014985, 2e-6);
    EXPECT_EQ(TableColumn(*inMmHg->GetSection(0), 1), TableColumn(*model->GetSection(0), 1))
        << "the slopes do not depend on the pressure unit";

    auto* heat = GraphOf(*model->GetSection(2));
    ASSERT_NE(heat, nullptr);
    const std::vector<double>& qs = heat->GetCurve(0)->GetColumn(0)->GetNumbers();
    ASSERT_EQ(qs.size(), 2u);
    EXPECT_NEAR(qs[0], 5 / 22.4141, 1e-6);
    EXPECT_NE(heat->FindAxis(1)->m_title.Text().find(quantityUnit.Text()), std::u16string::npos);
}

}  // namespace
