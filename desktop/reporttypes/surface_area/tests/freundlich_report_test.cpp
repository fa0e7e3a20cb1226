// The Freundlich report type: its fit on isotherms generated from the Freundlich equation, its
// fault messages, its stored options and its pages.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/report/export_options.h"
#include "desktop/reporttypes/surface_area/freundlich_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::SCells;

// The Freundlich isotherm itself: Q = K P^(1/n).
double FreundlichQuantity(double k, double n, double p) {
    // With K 2.5 and n 2, a pressure of 100 gives 2.5 x 10 = 25. For a positive n, zero pressure
    // gives zero quantity, which has no logarithm either.
    return k * std::pow(p, 1 / n);
}

// Runs the tests on the report, data list and point setter of the shared fixture, and adds
// isotherms computed from a chosen K and n, so the expected fit is known beforehand.
class FreundlichReport : public satest::TReportFixture<CFreundlichReportType> {
protected:
    // The base fixture is constructed before this body runs, so its report can be taken over here.
    // Both names then point to the same object.
    FreundlichReport() { freundlich = report; }
    void SetModelIsotherm(double k, double n) {
        std::vector<std::pair<double, double>> points;
        // The order of these pressures matters: the fit test reads fittedQuantity[3] as the
        // quantity at 150 mmHg and expects six entries.
        for (double p : {5.0, 20.0, 60.0, 150.0, 300.0, 600.0})
            points.push_back({p, FreundlichQuantity(k, n, p)});
        SetPoints(points);
    }
    CFreundlichReportType* freundlich = nullptr;
};

TEST_F(FreundlichReport, IsothermsFromTheModelGiveBackTheirConstantAndExponent) {
    // Expected values are the generating parameters: log10 Q = log10 K + (1/n) log10 P, so the
    // line has slope 1/n and intercept log10 K exactly (pressure in mmHg, quantity in cm3/g STP,
    // the program's default display units).
    struct SCase {
        // The generating parameters, which are also the expected results.
        double k, n;
        bool exponentFails;
    };
    // The exponents 2 and 4 pass the report's check. An exponent of 0.5 means a line of slope 2:
    // the fit itself still succeeds, and only the check on the exponent fails.
    for (const SCase c : {SCase{2.5, 2.0, false}, SCase{40.0, 4.0, false}, SCase{0.8, 0.5, true}}) {
        SCOPED_TRACE(c.n);
        SetModelIsotherm(c.k, c.n);
        ASSERT_TRUE(freundlich->DoPlotReport(list, 1));
        // For K 2.5 and n 2 the slope is 0.5 and the intercept log10 2.5 = 0.39794.
        EXPECT_NEAR(freundlich->fit.m_slope, 1 / c.n, 1e-12);
        EXPECT_NEAR(freundlich->fit.m_intercept, std::log10(c.k), 1e-12);
        // The exponent is the reciprocal of the slope, so a small error in the slope grows by
        // about n squared, 16 times for n = 4. The tolerance is wider than the slope's for that
        // reason.
        EXPECT_NEAR(freundlich->exponent, c.n, 1e-10);
        EXPECT_NEAR(freundlich->GetConstant(), c.k, 1e-9 * c.k);
        EXPECT_NEAR(freundlich->fit.m_correlation, 1, 1e-12);
        EXPECT_NEAR(freundlich->exponentError, 0, 1e-9);
        ASSERT_EQ(freundlich->fittedQuantity.size(), 6u);
        EXPECT_NEAR(freundlich->fittedQuantity[3], FreundlichQuantity(c.k, c.n, 150), 1e-9);
        // These checks return true when they fail. As the constant passes in each case, the
        // combined result of CalculateAndCheck must follow the exponent alone.
        EXPECT_EQ(freundlich->CheckExponent(nullptr), c.exponentFails);
        EXPECT_FALSE(freundlich->CheckConstant(nullptr));
        EXPECT_EQ(freundlich->CalculateAndCheck(list), c.exponentFails);
    }

    // Relative to a monolayer capacity of 2: K and its error are halved, n stays.
    SetModelIsotherm(2.5, 2.0);
    // Dividing each quantity by 2 lowers log10 Q by the constant log10 2. The line moves down
    // without turning, so K becomes 2.5 / 2 = 1.25 and the exponent stays 2.
    freundlich->relativeToMonolayer = 1;
    freundlich->monolayerCapacity = 2;
    ASSERT_TRUE(freundlich->DoPlotReport(list, 1));
    EXPECT_NEAR(freundlich->GetConstant(), 1.25, 1e-9);
    EXPECT_NEAR(freundlich->exponent, 2.0, 1e-10);
}

TEST_F(FreundlichReport, APointAtZeroPressureIsListedButLeftOutOfTheFit) {
    // Zero pressure has no logarithm. The two points left lie on Q = 3 P^(1/2), and a line through
    // two points is exact, so K and n still come back.
    SetPoints({{0, 0}, {10, FreundlichQuantity(3, 2, 10)}, {90, FreundlichQuantity(3, 2, 90)}});
    ASSERT_TRUE(freundlich->DoPlotReport(list, 1));
    // The two lists differ in length once a point is left out, so the same index need not mean the
    // same point: here logPressure[0] belongs to selectedPressure[1].
    EXPECT_EQ(freundlich->selectedPressure.size(), 3u);
    EXPECT_EQ(freundlich->logPressure.size(), 2u);
    EXPECT_NEAR(freundlich->exponent, 2, 1e-10);
    EXPECT_NEAR(freundlich->GetConstant(), 3, 1e-9);
}

TEST_F(FreundlichReport, ALineThatCannotGiveAnExponentShowsItsCauseNotNumbers) {
    struct SCase {
        const char* what;
        std::vector<std::pair<double, double>> points;
        // The resource number of the text that the results page must show.
        unsigned message;
    };
    // The zero-pressure point drops out and leaves a single point, too few for a line. The falling
    // quantities give a negative slope (40 to 20 over one decade is about -0.30), and the flat
    // ones a slope of 0, whose reciprocal is infinite.
    const SCase cases[] = {
        {"one point", {{100, 10}}, kTxtFreundlichTooFewPoints},
        {"only one positive point", {{0, 5}, {100, 10}}, kTxtFreundlichTooFewPoints},
        {"quantity falls with pressure", {{10, 40}, {100, 20}, {500, 5}}, kTxtFreundlichNoLine},
        {"flat line (n infinite)", {{10, 20}, {100, 20}, {500, 20}}, kTxtFreundlichNoLine},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetPoints(c.points);
        EXPECT_FALSE(freundlich->DoPlotReport(list, 1));
        EXPECT_FALSE(freundlich->HasResult());
        EXPECT_EQ(freundlich->exponent, 0);
        EXPECT_EQ(freundlich->GetConstant(), 0);
        // The error page comes first, then the results table, which names the cause.
        ASSERT_EQ(freundlich->GetSelectedOutputCount(), 3);
        // The error page takes index 0 and moves the results table to index 1. The third output is
        // the logarithmic plot, as the isotherm plot is not selected here.
        SCells results = Page(1);
        EXPECT_TRUE(results.Has(CStr::CStrFromResource(c.message))) << CStr(results.all).ToUtf8();
        EXPECT_FALSE(results.Has(CStr(u"inf"))) << CStr(results.all).ToUtf8();
    }
}

TEST_F(FreundlichReport, ThePagesComeInOrderWithTheResults) {
    SetModelIsotherm(2.5, 2.0);
    // The table and the logarithmic plot are selected by default; this adds the third page.
    freundlich->isothermPlotSelected = 1;
    ASSERT_TRUE(freundlich->DoPlotReport(list, 1));
    ASSERT_EQ(freundlich->GetSelectedOutputCount(), 3);
    const CStr name = CStr::CStrFromResource(kTxtFreundlichName);
    EXPECT_EQ(freundlich->GetDefaultTitle(0), name + CStr::CStrFromResource(3071));
    EXPECT_EQ(freundlich->GetDefaultTitle(2), name + CStr::CStrFromResource(8265));
    // Index 3 lies past the last output and gives an empty title.
    EXPECT_EQ(freundlich->GetDefaultTitle(3), CStr());
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Freundlich"));
    CReportDataItemBase* last = nullptr;
    // Each call is handed the item the call before it returned, and the first gets null. Output 0
    // adds two tables, so three outputs make four items.
    for (int k = 0; k < 3; ++k) last = freundlich->GenerateReport(k, model, *section, list, last);
    ASSERT_EQ(section->GetItems().GetCount(), 4u) << "results, points and two plots";
    SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    EXPECT_TRUE(cells.Has(CStr(u"2.5000"))) << CStr(cells.all).ToUtf8();
    EXPECT_TRUE(cells.Has(CStr(u"2.0000"))) << CStr(cells.all).ToUtf8();

    // Only the isotherm plot: it is output 0.
    freundlich->tableSelected = 0;
    // Output numbers count the selected pages only, so the isotherm plot moves from 2 to 0 when
    // the two before it are switched off.
    freundlich->logPlotSelected = 0;
    EXPECT_EQ(freundlich->GetOutputKind(0), CFreundlichReportType::kIsothermPlot);
}

TEST_F(FreundlichReport, ThePointsTableShowsEachLogarithmInItsValueClassFormat) {
    // By hand: log10 10 = 1, log10 1000 = 3, log10 5 = 0.69897, log10 50 = 1.69897; the pressure
    // logarithm shows five decimals, the quantity logarithm four (mmHg and cm3/g STP, the
    // default display units).
    SetPoints({{10, 5}, {1000, 50}});
    ASSERT_TRUE(freundlich->DoPlotReport(list, 1));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Freundlich"));
    freundlich->GenerateReport(0, model, *section, list, nullptr);
    const CReportTableData* points = nullptr;
    // The points table is recognised by its four columns. If that number changes, the pointer
    // stays null and the test stops at the assertion below.
    for (size_t i = 0; i < section->GetItems().GetCount(); ++i)
        if (auto* t = dynamic_cast<const CReportTableData*>(section->GetItems().GetAt(i)))
            if (t->GetColumnCount() == 4) points = t;
    ASSERT_NE(points, nullptr) << "the points table";
    ASSERT_EQ(points->GetColumn(2)->GetRowCount(), 2u);
    EXPECT_EQ(points->GetColumn(2)->GetCellText(0), CStr(u"1.00000"));
    EXPECT_EQ(points->GetColumn(2)->GetCellText(1), CStr(u"3.00000"));
    EXPECT_EQ(points->GetColumn(3)->GetCellText(0), CStr(u"0.6990"));
    EXPECT_EQ(points->GetColumn(3)->GetCellText(1), CStr(u"1.6990"));
}

TEST_F(FreundlichReport, TheOptionsReportListsTheCapacityOnlyWhenItIsUsed) {
    // Each call builds a fresh model and page, so cells from an earlier call cannot satisfy a
    // later check.
    auto section = [this]() {
        CReportModel model;
        CReportTypeData* page = model.AddReportType(CStr(u"Options"));
        freundlich->AddOptionsSection(*page, model, CExportOptions(), nullptr);
        SCells cells;
        int rows = 0, columns = 0;
        page->ExportCells(cells, rows, columns);
        return cells;
    };
    const CStr capacity = CStr::CStrFromResource(kTxtFreundlichOptCapacity);
    EXPECT_FALSE(section().Has(capacity));
    freundlich->relativeToMonolayer = 1;
    freundlich->monolayerCapacity = 12.5;
    SCells cells = section();
    EXPECT_TRUE(cells.Has(capacity));
    EXPECT_TRUE(cells.Has(CStr(u"12.5000"))) << CStr(cells.all).ToUtf8();
}

TEST_F(FreundlichReport, TheOptionsRoundTripAndDamagedValuesTakeTheirDefaults) {
    freundlich->relativeToMonolayer = 1;
    freundlich->monolayerCapacity = 12.5;
    freundlich->isothermPlotSelected = 1;
    // The stored values differ from the defaults, such as -2 against -5 here, so a field that was
    // not read back would show.
    freundlich->logPlot.m_xMin = -2;
    freundlich->optionFlags = {0, 1, 1};
    freundlich->pressureRange.Set(20, 500, 0);
    COutStream out;
    freundlich->Write(out);
    // The announced size must equal the bytes written; a field added to Write has to be counted in
    // GetDataSize too.
    EXPECT_EQ(out.Bytes().size(), freundlich->GetDataSize());
    CFreundlichReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.relativeToMonolayer, 1);
    EXPECT_EQ(back.monolayerCapacity, 12.5);
    EXPECT_EQ(back.isothermPlotSelected, 1);
    EXPECT_EQ(back.logPlot.m_xMin, -2);
    EXPECT_EQ(back.optionFlags[2], 1);
    EXPECT_EQ(back.pressureRange.GetLow(), 20);
    EXPECT_EQ(back.pressureRange.GetHigh(), 500);

    // A capacity of 0 (below the smallest), NaN, or a log-plot corner outside its bounds resets
    // every option read before it; the fields after it are still read.
    struct SDamage {
        const char* what;
        double capacity, lowerX;
    };
    // Each case damages one value and leaves the other valid. A corner of -2 is therefore expected
    // back as -5 even when only the capacity is bad, because the options are reset together.
    for (const SDamage d : {SDamage{"capacity 0", 0, -2}, SDamage{"capacity NaN", std::nan(""), -2},
                            SDamage{"corner -6", 12.5, -6}}) {
        SCOPED_TRACE(d.what);
        CFreundlichReportType damaged;
        damaged.relativeToMonolayer = 1;
        damaged.monolayerCapacity = d.capacity;
        damaged.logPlot.m_xMin = d.lowerX;
        damaged.isothermPlotSelected = 1;
        COutStream bad;
        damaged.Write(bad);
        CFreundlichReportType read;
        CInStream badIn(bad.Bytes());
        // Damaged values do not make the read fail: it still returns nonzero and the defaults take
        // their place.
        ASSERT_NE(read.Read(badIn), 0);
        EXPECT_EQ(read.relativeToMonolayer, 0);
        EXPECT_EQ(read.monolayerCapacity, 1);
        EXPECT_EQ(read.logPlot.m_xMin, -5);
        EXPECT_EQ(read.isothermPlotSelected, 1) << "read after the reset";
    }

    CFreundlichReportType badRange;
    // NaN compares false with every number, so a plain test for below or above the limits would
    // let it through. Both ends are damaged here, and 0 and 1000 are expected back.
    badRange.pressureRange.Set(-3, std::nan(""), 0);
    COutStream rangeOut;
    badRange.Write(rangeOut);
    CFreundlichReportType rangeBack;
    CInStream rangeIn(rangeOut.Bytes());
    ASSERT_NE(rangeBack.Read(rangeIn), 0);
    EXPECT_EQ(rangeBack.pressureRange.GetLow(), 0);
    EXPECT_EQ(rangeBack.pressureRange.GetHigh(), 1000);
}

}  // namespace
