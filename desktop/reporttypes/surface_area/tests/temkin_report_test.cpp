// The Temkin report type: its fit on isotherms generated from the Temkin equation, its fault
// messages, its stored options and its pages.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/core/base_units.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::SCells;
using satest::TemkinQuantity;

// Checks the Temkin report by feeding it points whose answer is known beforehand. Pressure and
// quantity pairs go in through SetPoints, DoPlotReport fits Q = B ln P + A to them, and the tests
// then read the getters, the fit fields and the generated pages. SetModelIsotherm supplies exact
// points, so the fit has to return the generating B and A almost to rounding. The unit test also
// changes the unit selection shared by the whole process, so it puts the former unit back after
// each case.
class TemkinReport : public satest::TReportFixture<CTemkinReportType> {
protected:
    TemkinReport() {
        temkin = report;
        data->m_analysisTemperatureK = 77.35;
    }
    // Places six points on Q = b ln p + a. With b = 12 and a = 30 the point at 60 is 12 * 4.094 +
    // 30 = 79.13.
    void SetModelIsotherm(double b, double a) {
        std::vector<std::pair<double, double>> points;
        for (double p : {5.0, 20.0, 60.0, 150.0, 300.0, 600.0})
            points.push_back({p, TemkinQuantity(b, a, p)});
        SetPoints(points);
    }
    CTemkinReportType* temkin = nullptr;
};

TEST_F(TemkinReport, IsothermsFromTheModelGiveBackTheirResultAndConstant) {
    // Expected values by hand from the generating B and A (mmHg and cm3/g STP, the default
    // display units): R = R_gas T / B with R_gas = 0.00831441 kJ/(mol K), K = exp(A / B).
    struct SCase {
        double b, a;
        bool checkFails;
    };
    // The three K values are exp(30/12) = 12.18, exp(2/5) = 1.49 and exp(-4/8) = 0.607, so just
    // the last one falls below 1.
    for (const SCase c : {SCase{12, 30, false}, SCase{5, 2, false}, SCase{8, -4, true}}) {
        SCOPED_TRACE(c.a);
        SetModelIsotherm(c.b, c.a);
        ASSERT_TRUE(temkin->DoPlotReport(list, 1));
        EXPECT_NEAR(temkin->fit.m_slope, c.b, 1e-10);
        EXPECT_NEAR(temkin->fit.m_intercept, c.a, 1e-9);
        EXPECT_NEAR(temkin->GetTemkinResult(), 77.35 * 0.00831441 / c.b, 1e-12);
        // The tolerance scales with K because an error in A / B is multiplied by K in the
        // exponential.
        EXPECT_NEAR(temkin->GetEquilibriumConstant(), std::exp(c.a / c.b),
                    1e-9 * std::exp(c.a / c.b));
        EXPECT_NEAR(temkin->GetTemkinResultError(), 0, 1e-9);
        EXPECT_NEAR(temkin->fit.m_correlation, 1, 1e-12);
        // The size is asserted first because the next line indexes the third entry, which belongs
        // to the pressure 60.
        ASSERT_EQ(temkin->modelQuantity.size(), 6u);
        EXPECT_NEAR(temkin->modelQuantity[2], TemkinQuantity(c.b, c.a, 60), 1e-9);
        // K below 1 (A negative) fails the check.
        EXPECT_EQ(temkin->CalculateAndCheck(list), c.checkFails);
    }

    // Fixed Qm 2 and heat 4 kJ/mol: R becomes Qm RT / (B dQ).
    SetModelIsotherm(12, 30);
    temkin->useMonolayer = 1;
    temkin->monolayerCapacity = 2;
    temkin->useHeat = 1;
    temkin->heatOfAdsorption = 4;
    ASSERT_TRUE(temkin->DoPlotReport(list, 1));
    // The factor Qm / dQ is 2 / 4, so the result is half the unscaled one: 0.0268 instead of
    // 0.0536.
    EXPECT_NEAR(temkin->GetTemkinResult(), 2 * 77.35 * 0.00831441 / (12 * 4), 1e-12);
}

TEST_F(TemkinReport, ALineThatCannotGiveAResultShowsItsCauseNotNumbers) {
    struct SCase {
        const char* what;
        std::vector<std::pair<double, double>> points;
        unsigned message;
    };
    // In the last case B is 0.1 / ln 10 = 0.0434 and A is 999.9, so A / B is about 23000. The
    // exponential overflows a double above about 709, which leaves a good line without a usable K.
    const SCase cases[] = {
        {"one point", {{100, 10}}, kTxtTemkinTooFewPoints},
        {"flat line (B zero)", {{10, 20}, {100, 20}, {500, 20}}, kTxtTemkinNoLine},
        {"K beyond the doubles", {{10, 1000}, {100, 1000.1}}, kTxtTemkinNoLine},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetPoints(c.points);
        EXPECT_FALSE(temkin->DoPlotReport(list, 1));
        EXPECT_FALSE(temkin->HasResult());
        EXPECT_EQ(temkin->GetTemkinResult(), 0);
        EXPECT_EQ(temkin->GetEquilibriumConstant(), 0);
        // A failed fit keeps all three outputs, so a page can still be generated to carry the
        // message.
        ASSERT_EQ(temkin->GetSelectedOutputCount(), 3);
        SCells results = Page(1);
        EXPECT_TRUE(results.Has(CStr::CStrFromResource(c.message))) << CStr(results.all).ToUtf8();
        EXPECT_FALSE(results.Has(CStr(u"inf"))) << CStr(results.all).ToUtf8();
    }
}

TEST_F(TemkinReport, ANegativePressureFailsTheFitAndAZeroPressureIsLeftOut) {
    // The two vectors are parallel, one quantity per pressure, and are filled directly so that
    // FitTemkin is tested without the point selection before it.
    temkin->selectedPressure = {-5, 100, 200};
    temkin->selectedQuantity = {3, 10, 12};
    // The two positive points would be enough for a line, but one negative pressure rejects the
    // whole fit instead of being skipped.
    EXPECT_FALSE(temkin->FitTemkin(77.35));
    EXPECT_FALSE(temkin->HasResult());

    // Q = 12 ln P + 30 through the two positive points; the point at zero stays listed.
    SetPoints({{0, 0}, {10, TemkinQuantity(12, 30, 10)}, {90, TemkinQuantity(12, 30, 90)}});
    ASSERT_TRUE(temkin->DoPlotReport(list, 1));
    // The point at zero has no logarithm, so it takes no part in the line, yet it must stay among
    // the selected points.
    EXPECT_EQ(temkin->selectedPressure.size(), 3u);
    EXPECT_NEAR(temkin->fit.m_slope, 12, 1e-10);
    EXPECT_NEAR(temkin->GetEquilibriumConstant(), std::exp(2.5), 1e-9);
    SCells results = Page(0);
    // An "inf" here would mean that the logarithm of the zero pressure had reached the page.
    EXPECT_FALSE(results.Has(CStr(u"inf"))) << CStr(results.all).ToUtf8();
}

TEST_F(TemkinReport, ThePagesComeInOrderWithTheResults) {
    SetModelIsotherm(12, 30);
    temkin->isothermPlotSelected = 1;
    ASSERT_TRUE(temkin->DoPlotReport(list, 1));
    ASSERT_EQ(temkin->GetSelectedOutputCount(), 3);
    const CStr name = CStr::CStrFromResource(kTxtTemkinName);
    EXPECT_EQ(temkin->GetDefaultTitle(1), name + CStr::CStrFromResource(3072));
    EXPECT_EQ(temkin->GetDefaultTitle(2), name + CStr::CStrFromResource(8265));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Temkin"));
    // Each call receives the item returned by the call before it, starting from null. Three calls
    // leave four items, so one output adds more than one item.
    CReportDataItemBase* last = nullptr;
    for (int k = 0; k < 3; ++k) last = temkin->GenerateReport(k, model, *section, list, last);
    ASSERT_EQ(section->GetItems().GetCount(), 4u) << "results, points and two plots";
    SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    // K = exp(2.5) = 12.1825; RT/B = 0.643119 / 12 = 0.053593.
    EXPECT_TRUE(cells.Has(CStr(u"12.1825"))) << CStr(cells.all).ToUtf8();
    EXPECT_TRUE(cells.Has(CStr(u"0.053593"))) << CStr(cells.all).ToUtf8();
}

TEST_F(TemkinReport, TheOptionsRoundTripAndDamagedValuesTakeTheirDefaults) {
    temkin->useHeat = 1;
    // 8.5 differs from the default of 1, so a Read that skipped this field would be noticed.
    temkin->heatOfAdsorption = 8.5;
    temkin->isothermPlotSelected = 1;
    temkin->temkinPlot.m_xMin = -3;
    temkin->optionFlags = {0, 1, 1};
    temkin->pressureRange.Set(20, 500, 0);
    COutStream out;
    temkin->Write(out);
    // GetDataSize has to agree with the bytes Write really produces; a new stored field must be
    // added to both.
    EXPECT_EQ(out.Bytes().size(), temkin->GetDataSize());
    CTemkinReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.useHeat, 1);
    EXPECT_EQ(back.heatOfAdsorption, 8.5);
    EXPECT_EQ(back.isothermPlotSelected, 1);
    EXPECT_EQ(back.temkinPlot.m_xMin, -3);
    EXPECT_EQ(back.optionFlags[1], 1);
    EXPECT_EQ(back.pressureRange.GetHigh(), 500);

    // A heat of 0 (below 0.001), a corner x of 8 (above ln-pressure 7) or a NaN capacity resets
    // every option read before it; the fields after it are still read.
    struct SDamage {
        const char* what;
        double heat, cornerX, capacity;
    };
    // Each case spoils one field and keeps the other two valid, so a failure points to one range
    // check.
    for (const SDamage d : {SDamage{"heat 0", 0, 0, 1}, SDamage{"corner 8", 8.5, 8, 1},
                            SDamage{"capacity NaN", 8.5, 0, std::nan("")}}) {
        SCOPED_TRACE(d.what);
        CTemkinReportType damaged;
        damaged.useHeat = 1;
        damaged.heatOfAdsorption = d.heat;
        damaged.temkinPlot.m_xMin = d.cornerX;
        damaged.monolayerCapacity = d.capacity;
        damaged.isothermPlotSelected = 1;
        COutStream bad;
        damaged.Write(bad);
        CTemkinReportType read;
        CInStream badIn(bad.Bytes());
        // Damaged values do not make the read fail: it still reports success and falls back to
        // defaults.
        ASSERT_NE(read.Read(badIn), 0);
        EXPECT_EQ(read.useHeat, 0);
        // In the corner and capacity cases the stored heat of 8.5 is valid by itself, yet it goes
        // back to 1 with the rest.
        EXPECT_EQ(read.heatOfAdsorption, 1);
        EXPECT_EQ(read.monolayerCapacity, 1);
        EXPECT_EQ(read.isothermPlotSelected, 1) << "read after the reset";
    }
}

}  // namespace

TEST_F(TemkinReport, ResultAndConstantFollowTheirUnitsAndSaySo) {
    // By hand from the generating line Q = 12 ln(P/mmHg) + 30 cm3/g STP at 77.35 K:
    // RT/(dQ/d ln P) = 0.643139 / 12 kJ/mol per cm3/g STP, 22.414 times that per mmol/g;
    // K = exp(30/12) = 12.1825 per mmHg, 7.50062 times that per kPa (K P has no unit).
    SetModelIsotherm(12, 30);
    CBaseUnits& units = CBaseUnits::Instance();
    const double rt = 77.35 * 0.00831441;
    struct SCase {
        const CUnitsType* type;
        int16_t code;
        double result, constant;
        const char16_t* resultUnit;
        const char16_t* constantUnit;
    };
    // Per kPa, K is 12.1825 * 7.50062 = 91.38, while the result stays put because a pressure
    // factor only shifts ln P by a constant. Per mmol/g, the result is 0.053593 * 22.414 = 1.2012,
    // while K stays put because A and B scale alike.
    const SCase cases[] = {
        {&GasPressure_T::Instance(), 34, rt / 12, std::exp(2.5), u"kJ/mol per cm³/g STP",
         u"1/mmHg"},
        {&GasPressure_T::Instance(), 32, rt / 12, std::exp(2.5) * 760 / 101.325,
         u"kJ/mol per cm³/g STP", u"1/kPa"},
        {&GasAmountAdsorbed_T::Instance(), 26, rt / 12 * 22.413969, std::exp(2.5),
         u"kJ/mol per mmol/g", u"1/mmHg"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        // The earlier code is kept so that the next case starts from the default units and differs
        // from them in one unit only.
        const int16_t was = units.GetSelectedUnit(*c.type);
        units.SetUnit(*c.type, c.code);
        ASSERT_TRUE(temkin->DoPlotReport(list, 1));
        // The tolerance is relative, about 0.00012 on a result of 1.2012.
        EXPECT_NEAR(temkin->GetTemkinResult(), c.result, 1e-4 * c.result);
        EXPECT_NEAR(temkin->GetEquilibriumConstant(), c.constant, 1e-4 * c.constant);
        const SCells page = Page(0);
        EXPECT_TRUE(page.Has(CStr(c.resultUnit)));
        EXPECT_TRUE(page.Has(CStr(c.constantUnit)));
        EXPECT_TRUE(page.Has(CStr(u"Temkin result RT/(dQ/d ln P):")));
        units.SetUnit(*c.type, was);
    }
}
