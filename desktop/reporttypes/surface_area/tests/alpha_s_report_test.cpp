// The alpha-S report type: its fit on an isotherm built from a known reference curve, its
// surface area and micropore volume, its faults, its stored options and its pages.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/core/base_units.h"
#include "desktop/report/export_options.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::SCells;
using satest::T;

// A reference isotherm whose alpha-s is P/Po / 0.4 (1 at 0.4, as alpha-s is defined), from P/Po
// 0.05 to 0.9: the cubic through a straight table is that straight line, so every alpha-s below
// is exact by hand.
std::vector<CMMPoint> StraightAlphaSTable() {
    std::vector<CMMPoint> table;
    for (double p = 0.05; p < 0.91; p += 0.05) table.emplace_back(p, p / 0.4);
    return table;
}

class AlphaSReport : public satest::TReportFixture<CAlphaSReportType> {
protected:
    AlphaSReport() {
        alphaS = report;
        data->m_densityConversionFactor = 0.0015468;  // nitrogen at 77 K
    }
    // A sample that adsorbs q = intercept + slope * alpha-s on the straight reference, at the
    // given relative pressures.
    void SetLineIsotherm(double intercept, double slope, const std::vector<double>& pressures) {
        std::vector<std::pair<double, double>> points;
        for (double x : pressures) points.push_back({x * 760, intercept + slope * x / 0.4});
        SetPoints(points);
    }
    CAlphaSReportType* alphaS = nullptr;
};

TEST_F(AlphaSReport, ALineOnTheReferenceGivesBackItsSlopeInterceptAreaAndVolume) {
    alphaS->reference = StraightAlphaSTable();
    alphaS->fitLow = 0.15;
    alphaS->fitHigh = 0.45;
    alphaS->baseSurfaceArea = 100;
    // q = 20 + 50 alpha-s; P/Po 0.02 lies below the reference table, 0.2 (alpha-s 0.5) and
    // 0.4 (alpha-s 1) outside the fit range.
    SetLineIsotherm(20, 50, {0.02, 0.08, 0.12, 0.16, 0.2, 0.4, 0.6});
    ASSERT_TRUE(alphaS->DoPlotReport(list, 1));
    EXPECT_NEAR(alphaS->fit.m_slope, 50, 1e-9);
    EXPECT_NEAR(alphaS->fit.m_intercept, 20, 1e-9);
    EXPECT_NEAR(alphaS->fit.m_correlation, 1, 1e-12);
    EXPECT_EQ(alphaS->inFit, (std::vector<short>{0, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(alphaS->inReference, (std::vector<short>{0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(alphaS->alphaSPoints[0].m_x, -1);
    EXPECT_EQ(alphaS->alphaSPoints[0].m_y, -1);
    // By hand: the sample's own quantity at P/Po 0.4 is 20 + 50 = 70, so the area is
    // 100 x 50 / 70 = 71.4286 m2/g; the micropore volume 20 x 0.0015468 = 0.030936 cm3/g.
    double area = 0;
    ASSERT_TRUE(alphaS->CalcSurfaceArea(area));
    EXPECT_NEAR(area, 100.0 * 50 / 70, 1e-9);
    SCells tables = Page(0);
    EXPECT_TRUE(tables.Has(CStr(u"71.4286"))) << CStr(tables.all).ToUtf8();
    EXPECT_TRUE(tables.Has(CStr(u"0.030936")));
    EXPECT_TRUE(tables.Has(T(kTxtAlphaSMicroporeVolume)));
    // Three fitted rows carry "*"; the point below the reference has no alpha-s.
    EXPECT_EQ(std::count(tables.texts.begin(), tables.texts.end(), u"*"), 3);
}

TEST_F(AlphaSReport, TheAreaAtPOverPoFourTenthsIsInterpolatedOrAbsent) {
    alphaS->reference = StraightAlphaSTable();
    alphaS->fitLow = 0.1;
    alphaS->fitHigh = 2;
    alphaS->baseSurfaceArea = 100;
    struct SCase {
        const char* what;
        std::vector<double> pressures;
        bool has;
        double q04;  // the sample's quantity at 0.4, by hand, on q = 10 + 40 alpha-s
    };
    // Between 0.3 (q 40) and 0.5 (q 60) the straight interpolation at 0.4 gives 50.
    for (const SCase& c : {SCase{"interpolated", {0.1, 0.3, 0.5}, true, 50},
                           SCase{"exact point", {0.1, 0.2, 0.4}, true, 50},
                           SCase{"never reaches 0.4", {0.1, 0.2, 0.3}, false, 0},
                           SCase{"starts above 0.4", {0.45, 0.6, 0.8}, false, 0}}) {
        SCOPED_TRACE(c.what);
        SetLineIsotherm(10, 40, c.pressures);
        alphaS->Calculate(*data);
        double area = -1;
        ASSERT_EQ(alphaS->CalcSurfaceArea(area), c.has);
        if (c.has) {
            EXPECT_NEAR(area, 100 * 40 / c.q04, 1e-9);
        } else {
            EXPECT_TRUE(Page(0).Has(T(kTxtAlphaSNoArea)));
        }
    }
}

TEST_F(AlphaSReport, TooFewFitPointsOrAFallingLineFailWithTheirCause) {
    struct SCase {
        const char* what;
        bool defaults;
        double intercept, slope;
        unsigned message;
    };
    // A new report type has the single reference point (1e-9, 1e-4): no sample point lies in
    // its range. A falling line gives no area.
    for (const SCase& c : {SCase{"default reference", true, 20, 50, kTxtAlphaSTooFewPoints},
                           SCase{"falling line", false, 80, -20, kTxtAlphaSNoLine}}) {
        SCOPED_TRACE(c.what);
        alphaS->SetDefaults();
        alphaS->errors.clear();
        if (!c.defaults) alphaS->reference = StraightAlphaSTable();
        SetLineIsotherm(c.intercept, c.slope, {0.08, 0.1, 0.12, 0.14, 0.16});
        EXPECT_FALSE(alphaS->DoPlotReport(list, 1));
        EXPECT_NE(std::find(alphaS->errors.begin(), alphaS->errors.end(), T(c.message)),
                  alphaS->errors.end());
        // The failure page comes first; the results show the cause, never a volume.
        ASSERT_EQ(alphaS->GetSelectedOutputCount(), 3);
        EXPECT_EQ(alphaS->GetDefaultTitle(0), T(kTxtAlphaSAxis) + T(kTxtPageErrors));
        // A reference table without a curve is named as the cause, on the failure page.
        EXPECT_EQ(Page(0).Has(T(kTxtAlphaSNoReference)), c.defaults) << CStr(Page(0).all).ToUtf8();
        SCells results = Page(1);
        EXPECT_FALSE(results.Has(T(kTxtAlphaSMicroporeVolume))) << CStr(results.all).ToUtf8();
        EXPECT_TRUE(
            results.Has(T(c.defaults ? unsigned{kTxtNoResultsValue} : unsigned{kTxtAlphaSNoLine})));
    }
}

TEST_F(AlphaSReport, ANegativeInterceptKeepsTheLineAndTheAreaAndDropsOnlyTheMicroporeVolume) {
    alphaS->reference = StraightAlphaSTable();
    alphaS->fitLow = 0.2;
    alphaS->fitHigh = 1.2;
    alphaS->baseSurfaceArea = 100;
    alphaS->plot.m_xAuto = 1;
    // q = -0.3 + 25 alpha-s: by hand the area is 100 x 25 / (25 - 0.3) = 101.2146 m2/g.
    SetLineIsotherm(-0.3, 25, {0.1, 0.2, 0.3, 0.4, 0.5});
    ASSERT_TRUE(alphaS->DoPlotReport(list, 1));
    EXPECT_FALSE(alphaS->failed);
    EXPECT_NEAR(alphaS->fit.m_intercept, -0.3, 1e-9);
    double area = 0;
    ASSERT_TRUE(alphaS->CalcSurfaceArea(area));
    EXPECT_NEAR(area, 100 * 25 / 24.7, 1e-9);
    ASSERT_EQ(alphaS->GetSelectedOutputCount(), 2) << "tables and graph, no failure page";
    SCells tables = Page(0);
    EXPECT_TRUE(tables.Has(CStr(u"101.2146"))) << CStr(tables.all).ToUtf8();
    EXPECT_TRUE(tables.Has(T(kTxtAlphaSNegativeIntercept)));
    EXPECT_FALSE(tables.Has(T(kTxtAlphaSNoLine)));
    // The graph draws the fit line through the negative intercept.
    CReportModel model;
    CReportTypeData* section = model.AddReportType(alphaS->GetTitle());
    auto* graph =
        dynamic_cast<CReportGraphData*>(alphaS->GenerateReport(1, model, *section, list, nullptr));
    ASSERT_NE(graph, nullptr);
    ASSERT_GE(graph->GetCurveCount(), 1u);
    ASSERT_NE(graph->GetCurve(0)->GetFitLine(), nullptr);
}

TEST_F(AlphaSReport, RepeatedPlotStepsRecordTheirHeadingsOnce) {
    alphaS->reference = StraightAlphaSTable();
    SetLineIsotherm(20, 50, {0.08, 0.12, 0.16});
    ASSERT_TRUE(alphaS->DoPlotReport(list, 1));
    ASSERT_TRUE(alphaS->DoPlotReport(list, 1));
    EXPECT_EQ(std::count(alphaS->errors.begin(), alphaS->errors.end(), T(kTxtPrimaryNote)), 1);
    EXPECT_EQ(std::count(alphaS->errors.begin(), alphaS->errors.end(), T(kTxtOverlayCalculated)),
              1);
}

TEST_F(AlphaSReport, TheGraphPlotsFittedAndUnfittedPointsWithTheLine) {
    alphaS->reference = StraightAlphaSTable();
    alphaS->fitLow = 0.15;
    alphaS->fitHigh = 0.45;
    alphaS->tableSelected = 0;
    alphaS->plot.m_xAuto = 0;
    alphaS->plot.m_xMin = 1.0;
    alphaS->plot.m_xMax = 0.2;
    SetLineIsotherm(20, 50, {0.02, 0.08, 0.12, 0.16, 0.4});
    ASSERT_TRUE(alphaS->DoPlotReport(list, 1));
    ASSERT_EQ(alphaS->GetSelectedOutputCount(), 1);
    CReportModel model;
    CReportTypeData* section = model.AddReportType(alphaS->GetTitle());
    auto* graph =
        dynamic_cast<CReportGraphData*>(alphaS->GenerateReport(0, model, *section, list, nullptr));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetCurveCount(), 1u);
    const CRSGraphCurveData* fitted = graph->GetCurve(0);
    EXPECT_EQ(fitted->GetColumn(0)->GetValueCount(), 3u);
    ASSERT_NE(fitted->GetLinked(), nullptr);
    EXPECT_EQ(fitted->GetLinked()->GetColumn(0)->GetValueCount(), 1u) << "alpha-s 1 is not fitted";
    ASSERT_NE(fitted->GetFitLine(), nullptr);
    // The x axis from 1.0 down to 0.2 runs from 0.2 to 1.0, reversed.
    const CRSGraphAxisData* x = graph->GetAxis(0);
    EXPECT_EQ(x->m_storedMin, 0.2);
    EXPECT_EQ(x->m_storedMax, 1.0);
    EXPECT_EQ(x->m_furtherBytes[0], 1);

    alphaS->graphSelected = 0;
    EXPECT_EQ(alphaS->GetSelectedOutputCount(), 0);
}

TEST(AlphaSRecord, RoundTripsAndReadsItsOlderVersions) {
    CAlphaSReportType a;
    a.reference = {CMMPoint(0.05, 0.2), CMMPoint(0.4, 1), CMMPoint(0.8, 2.5)};
    a.fitLow = 0.3;
    a.fitHigh = 0.9;
    a.baseSurfaceArea = 42.5;
    a.referenceFile = CStr(u"C:/ref/silica.ALS");
    a.graphSelected = 0;
    a.pressureRange.Set(0.01, 0.95, 1);
    COutStream out;
    a.Write(out);
    EXPECT_EQ(out.Bytes().size(), a.GetDataSize());
    CAlphaSReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.reference.size(), 3u);
    EXPECT_EQ(back.reference[2].m_y, 2.5);
    EXPECT_EQ(back.fitHigh, 0.9);
    EXPECT_EQ(back.baseSurfaceArea, 42.5);
    EXPECT_EQ(back.referenceFile, a.referenceFile);
    EXPECT_EQ(back.graphSelected, 0);
    EXPECT_EQ(back.pressureRange.GetHigh(), 0.95);

    // Versions 2 to 4: the old header first; version 2 keeps its range as two reals, and a
    // version-3 record never given a table (0 to 1000) reads as 0.2 to 0.4 where version 4 keeps
    // what it says.
    auto old = [](uint8_t version, double low, double high, size_t points) {
        COutStream o;
        o.PutU8(version);
        for (uint8_t b : satest::OldReportHeader()) o.PutU8(b);
        o.PutU16(static_cast<uint16_t>(points));
        for (size_t i = 0; i < points; ++i) CMMPoint(0.1 * (i + 1), 0.25 * (i + 1)).WriteData(o);
        o.PutF64(low);
        o.PutF64(high);
        if (version >= 3)
            CPressureRange(0.05, 0.8, 1).Write(o);
        else {
            o.PutF64(0.05);
            o.PutF64(0.8);
        }
        o.PutU16(1);
        o.PutU16(1);
        sa::WritePlot(o, qvx::CPlotData());
        CStr(u"old.ALS").Write(o);
        if (version >= 2) o.PutF64(12);
        return o.Bytes();
    };
    struct SCase {
        uint8_t version;
        double low, high;
        size_t points;
        double wantLow, wantHigh;
    };
    for (const SCase c : {SCase{3, 0, 1000, 0, 0.2, 0.4}, SCase{4, 0, 1000, 0, 0, 1000},
                          SCase{3, 0, 1000, 3, 0, 1000}, SCase{2, 0.1, 0.6, 2, 0.1, 0.6}}) {
        SCOPED_TRACE(static_cast<int>(c.version));
        const std::vector<uint8_t> bytes = old(c.version, c.low, c.high, c.points);
        CAlphaSReportType r;
        CInStream ri(bytes);
        ASSERT_NE(r.Read(ri), 0);
        EXPECT_EQ(r.fitLow, c.wantLow);
        EXPECT_EQ(r.fitHigh, c.wantHigh);
        EXPECT_EQ(r.pressureRange.GetLow(), 0.05);
        EXPECT_EQ(r.pressureRange.GetFlag(), 1);
        EXPECT_EQ(r.referenceFile, CStr(u"old.ALS"));
        EXPECT_EQ(r.baseSurfaceArea, 12);
    }
}

TEST(AlphaSRecord, DamagedValuesReadAsTheirDefaults) {
    struct SCase {
        const char* what;
        double fitLow, area, referenceX;
    };
    for (const SCase c :
         {SCase{"fit range NaN", std::nan(""), 5, 0.1}, SCase{"fit range negative", -3, 5, 0.1},
          SCase{"area infinite", 0.3, INFINITY, 0.1}, SCase{"reference beyond 1", 0.3, 5, 7}}) {
        SCOPED_TRACE(c.what);
        CAlphaSReportType a;
        a.reference = {CMMPoint(0.05, 0.2), CMMPoint(c.referenceX, 1)};
        a.fitLow = c.fitLow;
        a.baseSurfaceArea = c.area;
        COutStream out;
        a.Write(out);
        CAlphaSReportType back;
        CInStream in(out.Bytes());
        ASSERT_NE(back.Read(in), 0);
        EXPECT_TRUE(std::isfinite(back.fitLow) && back.fitLow >= 0);
        EXPECT_TRUE(std::isfinite(back.baseSurfaceArea) && back.baseSurfaceArea >= 0);
        for (const CMMPoint& p : back.reference) EXPECT_LE(p.m_x, 1.0);
    }
    // A record of a newer version is not read.
    COutStream newer;
    newer.PutU8(6);
    CAlphaSReportType r;
    CInStream in(newer.Bytes());
    EXPECT_EQ(r.Read(in), 0);
    EXPECT_EQ(r.reference.size(), 1u);
}

}  // namespace

TEST_F(AlphaSReport, TheSurfaceAreaIsTheSameInEveryQuantityUnit) {
    // By hand: on the straight reference, seven points q = 10 + 40 alpha-s (cm3/g STP) fitted
    // over alpha-s 0.2 to 1.6 give slope 40 and Q(0.4) = 50, so the area is 100 x 40 / 50 =
    // 80 m2/g whatever unit the quantity is shown in.
    alphaS->reference = StraightAlphaSTable();
    alphaS->fitLow = 0.2;
    alphaS->fitHigh = 1.6;
    alphaS->baseSurfaceArea = 100;
    SetLineIsotherm(10, 40, {0.08, 0.16, 0.24, 0.32, 0.40, 0.48, 0.56});
    CBaseUnits& units = CBaseUnits::Instance();
    const int16_t was = units.GetSelectedUnit(GasAmountAdsorbed_T::Instance());
    for (int16_t code : {int16_t{27}, int16_t{26}, int16_t{28}}) {
        SCOPED_TRACE(code);
        units.SetUnit(GasAmountAdsorbed_T::Instance(), code);
        ASSERT_TRUE(alphaS->DoPlotReport(list, 1));
        double area = 0;
        ASSERT_TRUE(alphaS->CalcSurfaceArea(area));
        EXPECT_NEAR(area, 80, 1e-9);
        EXPECT_TRUE(Page(0).Has(CStr(u"80.0000")));
    }
    units.SetUnit(GasAmountAdsorbed_T::Instance(), was);
}
