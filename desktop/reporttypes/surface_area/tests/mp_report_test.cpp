// The MP method: its micropore table on thickness plots whose envelope is known by hand, its
// stored record in every version, its outputs and pages, and the old settings it converts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/report/export_options.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_results.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"
#include "desktop/sample/legacy_record.h"

namespace {

using satest::SCells;
using satest::T;

constexpr double kNitrogenDensity = 0.0015468;  // cm3 liquid per cm3 STP

// The relative pressure at which the Harkins-Jura curve with its published constants
// (t = (13.99 / (0.034 - log10 x))^0.5 angstrom) gives the thickness t.
double MPPressureAtThickness(double t) {
    return std::pow(10.0, 0.034 - 13.99 / (t * t));
}

TEST(MPCalc, AThicknessPlotThroughTheOriginLeavesNoMicropores) {
    // V = 10 t: every slope from every vertex is 10, so each step takes the next point (the first
    // of equal slopes) and every point is a vertex in order. One slope everywhere: the area of
    // every interval is f x 1e4 x 10 = 154.68 m2/g and no pores fill anywhere. The grid's last
    // point, 7.2, lies past the last vertex (7.0): the line goes on there, it does not level off
    // into a last interval that would take the whole area as pores.
    const std::vector<double> t = {4, 5, 6, 7}, v = {40, 50, 60, 70};
    const sa::SMPCalcResult r = sa::CalcMicroporeTable(t, v, kNitrogenDensity);
    ASSERT_EQ(r.status, sa::SMPCalcResult::eComputed);
    EXPECT_EQ(r.vertexThickness, t);
    EXPECT_NEAR(r.table.firstIntervalAreaM2PerG, 154.68, 1e-9);
    EXPECT_NEAR(r.table.largestThicknessAngstrom, 7.2, 1e-9);
    EXPECT_NEAR(r.table.totalAreaM2PerG, 0, 1e-9);
    EXPECT_NEAR(r.table.totalVolumeCm3PerG, 0, 1e-12);
}

TEST(MPCalc, ABentEnvelopeGivesTheAreaAndVolumeOfItsPores) {
    // By hand: vertices (4.1, 41) and (6.0, 46.7); the origin to 4.1 has slope 10, the rest
    // slope 3. The grid is 0, 4.1, 4.2, 4.4, ..., 6.0 (D = int(1.9 / 0.2 + 3) = 12 points, 11
    // intervals). S[0] = f 1e4 x 10 = 154.68, every later S = f 1e4 x 3 = 46.404 m2/g, so only
    // interval 1 (4.1 to 4.2) fills: area 108.276 m2/g, mean thickness 4.15 A, volume
    // 108.276 x 1e-4 x 4.15 = 0.044934540 cm3/g, distribution 108.276 / 0.1 = 1082.76.
    // The point at 5.0 lies below the chord and is no vertex.
    const sa::SMPCalcResult r =
        sa::CalcMicroporeTable({4.1, 5.0, 6.0}, {41, 43, 46.7}, kNitrogenDensity);
    ASSERT_EQ(r.status, sa::SMPCalcResult::eComputed);
    ASSERT_EQ(r.vertexThickness.size(), 2u);
    const sa::SMPTable& m = r.table;
    ASSERT_EQ(m.intervalCount, 11);
    EXPECT_EQ(m.capacity, 12);
    EXPECT_NEAR(m.firstIntervalAreaM2PerG, 154.68, 1e-9);
    EXPECT_EQ(m.incrementalAreaM2PerG[0], 0) << "the first interval never fills";
    EXPECT_NEAR(m.incrementalAreaM2PerG[1], 108.276, 1e-6);
    EXPECT_NEAR(m.areaDistribution[1], 1082.76, 1e-4);
    EXPECT_NEAR(m.incrementalVolumeCm3PerG[1], 0.04493454, 1e-9);
    for (size_t j = 2; j < 11; ++j) EXPECT_NEAR(m.incrementalAreaM2PerG[j], 0, 1e-6) << j;
    EXPECT_NEAR(m.totalAreaM2PerG, 108.276, 1e-6);
    EXPECT_NEAR(m.totalVolumeCm3PerG, 0.04493454, 1e-9);
    EXPECT_NEAR(m.meanHydraulicRadiusAngstrom, 4.15, 1e-9);
    EXPECT_NEAR(m.smallestThicknessAngstrom, 4.1, 1e-12);
    EXPECT_NEAR(m.upperThicknessAngstrom[1], 4.2, 1e-12);
    EXPECT_NEAR(m.largestThicknessAngstrom, 6.0, 1e-9);
}

// Gas volume (cm3/g STP) of a sample whose pores the MP model describes exactly: an external
// surface of 100 m2/g and slit micropores of 200 m2/g that fill at a hydraulic radius of 4 A and
// of 100 m2/g that fill at 6 A; each open surface holds a film t thick, a filled pore its
// radius. Liquid volume = 1e-4 x sum(area x min(t, radius)) cm3/g, gas = liquid / f.
double SlitSampleQuantity(double t) {
    const double liquid = 1e-4 * (100 * t + 200 * std::min(t, 4.0) + 100 * std::min(t, 6.0));
    return liquid / kNitrogenDensity;
}

TEST(MPCalc, SlitPoresOfTwoWidthsGiveTheirAreasAndVolumesByHand) {
    // By hand: the slope stands for 400 m2/g below 4 A, 200 m2/g from 4 to 6 A and 100 m2/g
    // above. The pores of 200 m2/g fill in the interval 4.0-4.2 (mean thickness 4.1 A): volume
    // 200 x 1e-4 x 4.1 = 0.082 cm3/g; those of 100 m2/g in 6.0-6.2: 100 x 1e-4 x 6.1 = 0.061.
    // Total 300 m2/g and 0.143 cm3/g; mean hydraulic radius 0.143 x 1e4 / 300 = 4.7667 A.
    std::vector<double> t, v;
    for (int k = 0; k <= 30; ++k) {
        t.push_back(3.0 + 0.2 * k);
        v.push_back(SlitSampleQuantity(t.back()));
    }
    const sa::SMPCalcResult r = sa::CalcMicroporeTable(t, v, kNitrogenDensity);
    ASSERT_EQ(r.status, sa::SMPCalcResult::eComputed);
    const sa::SMPTable& m = r.table;
    EXPECT_NEAR(m.firstIntervalAreaM2PerG, 400, 1e-6);
    EXPECT_NEAR(m.totalAreaM2PerG, 300, 1e-4);
    EXPECT_NEAR(m.totalVolumeCm3PerG, 0.143, 1e-6);
    EXPECT_NEAR(m.meanHydraulicRadiusAngstrom, 0.143e4 / 300, 1e-4);
    for (size_t j = 0; j < m.intervalCount; ++j) {
        SCOPED_TRACE(m.upperThicknessAngstrom[j]);
        EXPECT_GT(m.incrementalAreaM2PerG[j], -1e-6) << "no area rises on an MP sample";
        const double expected = std::fabs(m.upperThicknessAngstrom[j] - 4.2) < 1e-6   ? 200
                                : std::fabs(m.upperThicknessAngstrom[j] - 6.2) < 1e-6 ? 100
                                                                                      : 0;
        EXPECT_NEAR(m.incrementalAreaM2PerG[j], expected, 1e-4);
    }
}

TEST(MPCalc, ACondensationStepIsNoMicroporeAndTheMethodSaysItDoesNotApply) {
    // A mesoporous silica: micropores of 0.05 cm3/g full before the first point, a film of
    // 330 m2/g (liquid 1e-4 x 330 x t) and mesopores of 0.6 cm3/g that condense at 9.5 A. From
    // the origin the steepest line runs past the step (0.6814 / 9.5 = 0.0717 against
    // 0.0599 / 3 = 0.0200 cm3 liquid per A to the first point), so the envelope bridges every
    // point before it: reported as pores it would be 0.6 cm3/g of "micropores" around 10 A, the
    // fault of the method on such a sample. The points below the bridge lie far below it
    // (the one at 9 A holds 0.0797 / f against 0.0717 x 9 / f on the line: 38 % below).
    std::vector<double> t, v;
    for (double th = 3.0; th <= 15.0; th += 0.5) {
        t.push_back(th);
        v.push_back((0.05 + 330e-4 * th + (th >= 9.5 ? 0.6 : 0)) / kNitrogenDensity);
    }
    const sa::SMPCalcResult r = sa::CalcMicroporeTable(t, v, kNitrogenDensity);
    ASSERT_EQ(r.status, sa::SMPCalcResult::eBendsUpward);
    EXPECT_EQ(r.bendFromAngstrom, 0) << "the bridge starts at the origin";
    EXPECT_NEAR(r.bendToAngstrom, 9.5, 1e-12);
    EXPECT_EQ(r.table.intervalCount, 0);

    // The same sample below the step (the micropore filling and the film): on the envelope.
    t.resize(12);
    v.resize(12);
    const sa::SMPCalcResult below = sa::CalcMicroporeTable(t, v, kNitrogenDensity);
    EXPECT_EQ(below.status, sa::SMPCalcResult::eComputed);
}

TEST(MPCalc, GridEdgesAndFailures) {
    struct SCase {
        const char* what;
        std::vector<double> t, v;
        sa::SMPCalcResult::EStatus status;
        unsigned intervals;  // or entries needed for an overrun
        double secondUpper;  // upper bound of interval 1, when there is one
    };
    const SCase cases[] = {
        // t1 = 3.0 starts the grid at the next multiple, 3.2; 3.0 to 202.5 needs exactly the
        // 1,000 entries the tables hold.
        {"3.0 to 202.5", {3.0, 202.5}, {30, 31}, sa::SMPCalcResult::eComputed, 999, 3.2},
        {"3.1 starts at 3.2", {3.1, 10}, {31, 32}, sa::SMPCalcResult::eComputed, 36, 3.2},
        // int((202.9 - 3) / 0.2 + 3) = 1002 entries.
        {"3.0 to 202.9 overruns", {3.0, 202.9}, {30, 31}, sa::SMPCalcResult::eOverrun, 1002, 0},
        // A flat plot after the first point: one vertex, one interval.
        {"one vertex", {5, 10}, {50, 50}, sa::SMPCalcResult::eComputed, 1, 0},
        {"nothing adsorbed", {5, 10}, {0, -1}, sa::SMPCalcResult::eNoVertex, 0, 0},
        // Two points at one thickness would make an interval of zero width: the second is no
        // vertex (its slope from the first is no number).
        {"repeated thickness", {5, 5, 10}, {50, 60, 50}, sa::SMPCalcResult::eComputed, 1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const sa::SMPCalcResult r = sa::CalcMicroporeTable(c.t, c.v, kNitrogenDensity);
        ASSERT_EQ(r.status, c.status);
        if (c.status == sa::SMPCalcResult::eOverrun) {
            EXPECT_EQ(r.entriesNeeded, c.intervals);
            EXPECT_EQ(r.firstThickness, 3.0);
            EXPECT_EQ(r.lastThickness, 202.9);
            continue;
        }
        EXPECT_EQ(r.table.intervalCount, c.intervals);
        for (double a : r.table.incrementalAreaM2PerG) EXPECT_TRUE(std::isfinite(a));
        if (c.intervals > 1) {
            EXPECT_NEAR(r.table.upperThicknessAngstrom[1], c.secondUpper, 1e-12);
        }
        if (c.intervals == 1) {
            EXPECT_EQ(r.table.totalAreaM2PerG, 0);
            EXPECT_EQ(r.table.largestThicknessAngstrom, c.t[0]);
            EXPECT_EQ(r.table.smallestThicknessAngstrom, c.t[0]);
        }
    }
}

class MPReport : public satest::TReportFixture<CMPMethodReportType> {
protected:
    MPReport() {
        mp = report;
        data->m_densityConversionFactor = kNitrogenDensity;
    }
    // Points on the Harkins-Jura curve at the given thicknesses.
    void SetThicknessPlot(const std::vector<double>& t, const std::vector<double>& v) {
        std::vector<std::pair<double, double>> points;
        for (size_t i = 0; i < t.size(); ++i)
            points.push_back({MPPressureAtThickness(t[i]) * 760, v[i]});
        SetPoints(points);
    }
    CMPMethodReportType* mp = nullptr;
};

TEST_F(MPReport, TheTablePageShowsTheIntervalsOfTheBentEnvelope) {
    SetThicknessPlot({4.1, 5.0, 6.0}, {41, 43, 46.7});
    ASSERT_TRUE(mp->DoPlotReport(list, 1));
    EXPECT_FALSE(mp->RunFailed());
    EXPECT_NEAR(mp->GetSurfaceArea(), 108.276, 1e-4);
    EXPECT_NEAR(mp->GetMeanHydraulicRadius(), 4.15, 1e-6);
    ASSERT_EQ(mp->GetSelectedOutputCount(), 1);
    EXPECT_EQ(mp->GetDefaultTitle(0), T(kTxtMPName) + u" " + T(kTxtMPTabular));
    const SCells page = Page(0);
    // The first interval runs from 0 to the first vertex, formatted "%0.3f - %7.3f" in the
    // thickness unit shown.
    const auto interval = [](double from, double to) {
        const CUnitsTypeList small = CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance());
        char text[64];
        std::snprintf(text, sizeof text, "%0.3f - %7.3f",
                      CBaseUnits::Instance().ConvertToDisplay(from, small),
                      CBaseUnits::Instance().ConvertToDisplay(to, small));
        return CStr::FromUtf8(text);
    };
    EXPECT_TRUE(page.Has(interval(0, 4.1))) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(interval(4.1, 4.2)));
    EXPECT_TRUE(page.Has(interval(5.8, 6.0)));
    EXPECT_FALSE(page.Has(interval(6.0, 6.2))) << "the grid ends at the last vertex";
    EXPECT_TRUE(page.Has(CStr(u"154.6800"))) << "the first-interval area";
    EXPECT_TRUE(page.Has(CStr(u"0.0015468"))) << "the density conversion factor";
    EXPECT_TRUE(page.Has(CMPMethodReportType::GetColumnTitle(MPColumnArray::kIncArea)));
    EXPECT_FALSE(page.Has(T(kTxtMPTooFewIntervals)));
}

TEST_F(MPReport, TooFewPointsOrIntervalsNameTheCause) {
    // One point: the analysed sample fails, the run is not done.
    SetThicknessPlot({5.0}, {50});
    EXPECT_FALSE(mp->DoPlotReport(list, 1));
    EXPECT_TRUE(mp->RunFailed());
    EXPECT_NE(std::find(mp->errors.begin(), mp->errors.end(), T(kTxtMPTooFewIntervals)),
              mp->errors.end());

    // A flat plot after the first point: one interval; the pages say so instead of a table.
    SetThicknessPlot({5.0, 10.0}, {50, 50});
    mp->outputs = {1, 1, 0, 0, 0, 0};
    ASSERT_TRUE(mp->DoPlotReport(list, 1));
    EXPECT_FALSE(mp->RunFailed());
    EXPECT_EQ(mp->GetSurfaceArea(), 0);
    EXPECT_EQ(mp->GetLargestThickness(), mp->GetSmallestThickness());
    EXPECT_TRUE(Page(0).Has(T(kTxtMPTooFewIntervals)));
    EXPECT_TRUE(Page(1).Has(T(kTxtMPTooFewIntervals)));

    // Nothing adsorbed: no envelope; the error page comes first.
    SetThicknessPlot({5.0, 10.0}, {0, 0});
    ASSERT_TRUE(mp->DoPlotReport(list, 1));
    EXPECT_TRUE(mp->RunFailed());
    EXPECT_EQ(mp->GetSelectedOutputCount(), 3);
    EXPECT_EQ(mp->GetOutputKind(0), CMPMethodReportType::kKindError);
    EXPECT_EQ(mp->GetOutputKind(1), 0);
    EXPECT_EQ(mp->GetOutputKind(2), 1);
}

TEST_F(MPReport, ASampleWithACondensationStepGetsTheMethodsRefusalNotATable) {
    // The mesoporous thickness plot of the calculation's test (a step of 0.6 cm3/g at 9.5 A):
    // no table, no plot and no values; the pages and the messages say the method does not
    // apply and where the plot bends.
    std::vector<double> t, v;
    for (double th = 3.0; th <= 15.0; th += 0.5) {
        t.push_back(th);
        v.push_back((0.05 + 330e-4 * th + (th >= 9.5 ? 0.6 : 0)) / kNitrogenDensity);
    }
    SetThicknessPlot(t, v);
    mp->outputs = {1, 1, 0, 0, 0, 0};
    ASSERT_TRUE(mp->DoPlotReport(list, 1));
    EXPECT_TRUE(mp->RunFailed());
    EXPECT_EQ(mp->Refusal(), unsigned{kTxtMPNotApplicable});
    EXPECT_NE(std::find(mp->errors.begin(), mp->errors.end(), T(kTxtMPNotApplicable)),
              mp->errors.end());
    EXPECT_EQ(std::find(mp->errors.begin(), mp->errors.end(), T(kTxtMPTooFewIntervals)),
              mp->errors.end());
    const bool detailed = std::any_of(mp->errors.begin(), mp->errors.end(), [](const CStr& e) {
        return e.ToUtf8().find(DThickness(9.5).FormatDisplay().Trim().ToUtf8()) !=
               std::string::npos;
    });
    EXPECT_TRUE(detailed) << "the message names where the plot bends";
    ASSERT_EQ(mp->GetOutputKind(0), CMPMethodReportType::kKindError);
    for (int output : {1, 2}) {
        const SCells page = Page(output);
        EXPECT_TRUE(page.Has(T(kTxtMPNotApplicable))) << CStr(page.all).ToUtf8();
    }
    SReportResults values(CStr(u"mp"));
    mp->GetResultValues(values, 0);
    EXPECT_TRUE(values.values.empty());
}

TEST_F(MPReport, AnOverlayWithOnePointFailsAloneAndIsNotedOnce) {
    SetThicknessPlot({4.1, 5.0, 6.0}, {41, 43, 46.7});
    // The sample alone: its page notes no calculated overlay.
    ASSERT_TRUE(mp->DoPlotReport(list, 1));
    EXPECT_EQ(std::count(mp->errors.begin(), mp->errors.end(), T(kTxtMPOverlayDone)), 0);
    auto overlay = std::make_unique<GAD>(nullptr, &options);
    CPressureData row;
    row.ValueAt(GAD::kRelative) = 0.1;
    row.ValueAt(GAD::kQuantity) = 10;
    overlay->m_points = {row};
    overlay->SetCounts(1, 0);
    list.InsertAt(1, std::move(overlay));
    mp->outputs = {0, 1, 0, 0, 0, 0};
    mp->plots[0].overlay = MPPlotData::kOverlaySamples;
    EXPECT_TRUE(mp->WantsOverlays());
    EXPECT_EQ(mp->GetDataSetCount(list), 2);
    ASSERT_TRUE(mp->DoPlotReport(list, 2));
    EXPECT_TRUE(mp->DataSetFailed(1));
    EXPECT_FALSE(mp->DataSetFailed(0));
    EXPECT_GT(mp->GetSurfaceArea(), 100);
    const auto count = [this](const CStr& t) {
        return std::count(mp->errors.begin(), mp->errors.end(), t);
    };
    EXPECT_EQ(count(T(kTxtMPOverlayNote)), 1);
    EXPECT_EQ(count(T(kTxtMPPrimaryNote)), 1);
    ASSERT_TRUE(mp->DoPlotReport(list, 2));
    EXPECT_EQ(count(T(kTxtMPOverlayNote)), 1) << "the overlay's label is recorded once";
    EXPECT_EQ(count(T(kTxtMPPrimaryNote)), 1);
    EXPECT_EQ(count(T(kTxtMPTooFewIntervals)), 2) << "each run records the failure";
    EXPECT_EQ(count(T(kTxtMPOverlayDone)), 0) << "the one overlay failed";

    // The plot: the analysed sample's curve and the failed overlay's, empty and marked.
    CReportModel model;
    CReportTypeData* section = model.AddReportType(mp->GetTitle());
    const int plotOutput = mp->RunFailed() ? 1 : 0;
    auto* graph = dynamic_cast<CReportGraphData*>(
        mp->GenerateReport(plotOutput, model, *section, list, nullptr));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetCurveCount(), 2u);
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(0)->GetValueCount(), 11u);
    EXPECT_EQ(graph->GetCurve(1)->GetColumn(0)->GetValueCount(), 0u);
    EXPECT_EQ(graph->GetCurve(1)->GetTitle().Text().rfind(T(kTxtMPFailedPrefix).Text(), 0), 0u);
}

TEST(MPRecord, ANewRecordWritesItsDefaultsAndItsSize) {
    CMPMethodReportType mp;
    COutStream out;
    mp.Write(out);
    EXPECT_EQ(out.Bytes().size(), mp.GetDataSize());
    CInStream in(out.Bytes());
    EXPECT_EQ(in.GetU8(), 4);
    EXPECT_EQ(in.GetU16(), 1) << "Harkins and Jura";
    HalseyEquation halsey;
    HarkinsEquation harkins;
    halsey.Read(in);
    harkins.Read(in);
    for (uint16_t expected : {1, 0, 0, 0, 0, 0}) EXPECT_EQ(in.GetU16(), expected);
    EXPECT_EQ(in.GetU8(), 1);
    for (uint16_t expected : {8, 9, 1, 2, 3, 4}) EXPECT_EQ(in.GetU16(), expected);
    for (int kind = 2; kind <= 5; ++kind) {
        MPPlotData p;
        ASSERT_EQ(p.Read(in), 1);
        EXPECT_EQ(p.kind, kind);
        EXPECT_EQ(p.overlay, 0);
    }
}

// An MP record of an older version: the old header, the options, and what the version adds.
std::vector<uint8_t> MPOldRecord(uint8_t version, const std::array<int, 4>& kinds,
                                 const std::vector<uint16_t>& trailing, bool range) {
    CMPMethodReportType mp;
    for (size_t i = 0; i < 4; ++i) mp.plots[i].kind = kinds[i];
    mp.outputs = {1, 1, 0, 1, 0, 1};
    mp.pressureRange.Set(0.01, 0.5, 1);
    COutStream out;
    out.PutU8(version);
    for (uint8_t b : satest::OldReportHeader()) out.PutU8(b);
    WriteThicknessEquationType(out, 0);
    mp.halsey.Write(out);
    mp.harkins.Write(out);
    for (uint16_t o : mp.outputs) out.PutU16(o);
    mp.columns.Write(out);
    for (const MPPlotData& p : mp.plots) p.Write(out);
    for (uint16_t v : trailing) out.PutU16(v);
    if (range) mp.pressureRange.Write(out);
    return out.Bytes();
}

TEST(MPRecord, OlderVersionsAndDamagedKindsRead) {
    struct SCase {
        const char* what;
        uint8_t version;
        std::array<int, 4> stored;
        std::vector<uint16_t> trailing;
        bool range;
        std::array<int, 4> expected;
        double high;
    };
    const SCase cases[] = {
        {"version 1: default range", 1, {2, 3, 4, 5}, {}, false, {2, 3, 4, 5}, 1.0},
        {"version 2 trailing kinds", 2, {5, 5, 5, 5}, {0, 1, 2, 3, 4, 0}, true, {2, 3, 4, 5}, 0.5},
        {"version 2 other values keep",
         2,
         {6, 5, 4, 3},
         {9, 0, 7, 5, 2, 1},
         true,
         {6, 5, 4, 3},
         0.5},
        {"kinds 0, 1, 7 repaired", 3, {0, 1, 7, 6}, {}, true, {2, 3, 4, 6}, 0.5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMPMethodReportType mp;
        CMPMethodReportType::MPSummarySwitch = 0;
        const std::vector<uint8_t> bytes = MPOldRecord(c.version, c.stored, c.trailing, c.range);
        CInStream in(bytes);
        ASSERT_EQ(mp.Read(in), 1);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(mp.plots[i].kind, c.expected[i]) << i;
        EXPECT_EQ(mp.thicknessCurve, 0);
        EXPECT_EQ(mp.outputs[3], 1);
        EXPECT_DOUBLE_EQ(mp.pressureRange.GetHigh(), c.high);
        EXPECT_EQ(CMPMethodReportType::MPSummarySwitch, 1) << "every read takes the switch";
    }
}

TEST(MPRecord, ARoundTripKeepsEveryOptionAndADamagedRangeReadsAsDefault) {
    CMPMethodReportType a;
    a.thicknessCurve = 0;
    a.halsey.m_param0 = -4.5;
    a.outputs = {0, 1, 1, 0, 1, 0};
    a.columns.SetColumn(2, MPColumnArray::kAreaDist);
    a.plots[2].overlay = MPPlotData::kOverlaySamples;
    a.plots[2].plot.m_xAuto = 0;
    a.plots[2].plot.m_xMax = 12.5;
    a.pressureRange.Set(0.02, 0.4, 1);
    COutStream out;
    a.Write(out);
    CMPMethodReportType b;
    CInStream in(out.Bytes());
    ASSERT_EQ(b.Read(in), 1);
    COutStream again;
    b.Write(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    EXPECT_EQ(b.columns.codes[2], MPColumnArray::kAreaDist);

    a.pressureRange.Set(0.5, 0.2, 1);  // low above high
    COutStream damaged;
    a.Write(damaged);
    CInStream din(damaged.Bytes());
    ASSERT_EQ(b.Read(din), 1);
    EXPECT_DOUBLE_EQ(b.pressureRange.GetLow(), 0);
    EXPECT_DOUBLE_EQ(b.pressureRange.GetHigh(), 1.0);
}

TEST(MPRecord, TheFixedColumnsStayFixed) {
    MPColumnArray c;
    c.SetColumn(0, 5);
    EXPECT_EQ(c.codes[0], 8);
    c.SetColumn(3, 10);
    EXPECT_EQ(c.codes[3], 2) << "a code above 9 changes nothing";
    c.SetColumn(3, 6);
    EXPECT_EQ(c.codes[3], 6);
    EXPECT_EQ(c.GetColumn(0), 0);
    EXPECT_EQ(c.GetColumn(1), 0);
    EXPECT_EQ(c.GetColumn(3), 6);
    EXPECT_EQ(MPColumnArray::GetColumnChoices(0).size(), 1u);
    EXPECT_EQ(MPColumnArray::GetColumnChoices(4).size(), 7u);
}

TEST(MPRecord, OutputsAndOverlaysFollowTheSwitches) {
    CMPMethodReportType mp;
    mp.outputs = {1, 1, 0, 1, 0, 0};
    EXPECT_EQ(mp.GetSelectedOutputCount(), 3);
    EXPECT_EQ(mp.GetOutputKind(0), 0);
    EXPECT_EQ(mp.GetOutputKind(1), 1);
    EXPECT_EQ(mp.GetOutputKind(2), 3);
    EXPECT_EQ(mp.GetOutputKind(3), CMPMethodReportType::kKindError);
    // Plots 1 and 3 of the same kind: the later title is numbered.
    mp.plots[2].kind = MPPlotData::kCumVolume;
    EXPECT_NE(mp.GetDefaultTitle(1), mp.GetDefaultTitle(2));
    EXPECT_FALSE(mp.WantsOverlays());
    mp.plots[1].overlay = MPPlotData::kOverlaySamples;  // plot 2 is off
    EXPECT_FALSE(mp.WantsOverlays());
    mp.plots[2].overlay = MPPlotData::kOverlaySamples;
    EXPECT_TRUE(mp.WantsOverlays());
}

TEST(MPRecord, TheOldConverterTakesTheSelectedCurveAndSwitches) {
    std::vector<uint8_t> block(400, 0);
    block[298] = 2;  // not 1: the Halsey curve
    const float constants[] = {-5.0f, 3.54f, 0.333f};
    std::memcpy(&block[299], constants, sizeof constants);
    block[311] = 1;
    block[338] = 1;
    block[43] = 0xFF;  // a signed byte: -1
    block[314] = 5;
    CMPMethodReportType mp;
    const HarkinsEquation harkins = mp.harkins;
    auto converter = mp.CreateOldConverter();
    CStr messages;
    converter->ConvertLayout2(messages, CLegacyRecord(block), CStr());
    EXPECT_EQ(mp.thicknessCurve, 0);
    EXPECT_DOUBLE_EQ(mp.halsey.m_param0, -5.0);
    EXPECT_NEAR(mp.halsey.m_param1, 3.54, 1e-6);
    EXPECT_DOUBLE_EQ(mp.harkins.m_param0, harkins.m_param0);
    EXPECT_EQ(mp.outputs[0], 1);
    EXPECT_EQ(mp.outputs[1], 0);
    EXPECT_EQ(mp.outputs[2], 1);
    EXPECT_EQ(mp.outputs[5], 0xFFFF);
    EXPECT_EQ(mp.columns.codes[0], 8);
    EXPECT_EQ(mp.columns.codes[2], 5);
    EXPECT_EQ(mp.plots[1].kind, 3) << "kinds keep their values";
}

}  // namespace

namespace {

TEST(MPRecord, TheSummaryTakesTheMpItemsOnlyWhenBothSwitchesAreOn) {
    struct SCase {
        uint16_t stored, selected, expected;
    };
    for (const SCase& c : {SCase{1, 1, 1}, SCase{1, 0, 0}, SCase{0, 1, 0}}) {
        CMPMethodReportType mp;
        mp.outputs[CMPMethodReportType::kSummary] = c.stored;
        COutStream out;
        mp.Write(out);
        CInStream in(out.Bytes());
        ASSERT_EQ(mp.Read(in), 1);
        mp.SetSummaryFlag(c.selected != 0);
        CSummaryReportType summary;
        summary.TakeItemsFromReportFlags();
        EXPECT_EQ(summary.mpSurfaceArea, c.expected) << c.stored << c.selected;
        EXPECT_EQ(summary.mpPoreVolume, c.expected);
        EXPECT_EQ(summary.mpHydraulicRadius, c.expected);
    }
    CMPMethodReportType::MPSummarySwitch = CMPMethodReportType::MPSummarySelected = 0;
}

}  // namespace

namespace {

TEST(MPRecord, EveryCutOfARecordReadsAsAWholeRecordOrAsTheDefaults) {
    CMPMethodReportType written;
    written.thicknessCurve = 0;
    written.outputs = {0, 1, 1, 1, 1, 1};
    written.columns.SetColumn(5, MPColumnArray::kAreaDist);
    written.plots[1].overlay = MPPlotData::kCumArea;
    written.pressureRange.Set(0.01, 0.3, 1);
    COutStream out;
    written.Write(out);
    const std::vector<uint8_t>& whole = out.Bytes();
    const CMPMethodReportType defaults;
    COutStream defaultBytes;
    defaults.Write(defaultBytes);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        CMPMethodReportType read;
        read.outputs = {1, 1, 1, 1, 1, 1};
        CInStream in(part);
        read.Read(in);
        COutStream again;
        read.Write(again);
        // A cut record never leaves a mix of its values and stale ones.
        EXPECT_TRUE(again.Bytes() == defaultBytes.Bytes() || again.Bytes() == whole)
            << "cut at " << cut;
    }
    CMPMethodReportType::MPSummarySwitch = 0;
}

}  // namespace

namespace {

TEST(MPRecord, TheCatalogueListsItAfterTheDubininReport) {
    std::vector<uint16_t> codes;
    for (const auto& p : BuildReportTypePrototypes(false)) codes.push_back(p->GetReportTypeCode());
    const auto dubinin = std::find(codes.begin(), codes.end(), uint16_t{109});
    ASSERT_NE(dubinin, codes.end());
    ASSERT_NE(dubinin + 1, codes.end());
    EXPECT_EQ(*(dubinin + 1), CMPMethodReportType::kCode);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CMPMethodReportType::kCode), 1);
}

}  // namespace

namespace {

TEST_F(MPReport, ThePlotPagesFollowTheirKindOverlayAndRanges) {
    SetThicknessPlot({4.1, 5.0, 6.0}, {41, 43, 46.7});
    mp->outputs = {0, 1, 0, 0, 0, 0};
    MPPlotData& p = mp->plots[0];
    struct SCase {
        const char* what;
        int kind, overlay;
        bool xAuto;
        size_t axes, curves;
        int yPlotType;  // the y axis is titled as this plot type
        bool xReversed;
    };
    const SCase cases[] = {
        {"kind 6 plots like 2", MPPlotData::kImported, 0, true, 2, 1, 0, false},
        {"second quantity on the right", MPPlotData::kCumVolume, MPPlotData::kAreaDist, true, 3, 2,
         0, false},
        {"fixed x range from high to low", MPPlotData::kCumArea, 0, false, 2, 1, 2, true},
        {"imported overlay on an area plot adds nothing", MPPlotData::kAreaDist,
         MPPlotData::kImported, true, 2, 1, 3, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        p.kind = c.kind;
        p.overlay = c.overlay;
        p.plot.m_xAuto = c.xAuto ? 1 : 0;
        p.plot.m_yAuto = c.xAuto ? 1 : 0;
        p.plot.m_xMin = 8;
        p.plot.m_xMax = 2;
        p.plot.m_yMin = 5;
        p.plot.m_yMax = 1;
        ASSERT_TRUE(mp->DoPlotReport(list, 1));
        CReportModel model;
        CReportTypeData* section = model.AddReportType(mp->GetTitle());
        auto* graph =
            dynamic_cast<CReportGraphData*>(mp->GenerateReport(0, model, *section, list, nullptr));
        ASSERT_NE(graph, nullptr);
        ASSERT_EQ(graph->GetAxisCount(), c.axes);
        EXPECT_EQ(graph->GetCurveCount(), c.curves);
        const CRSGraphAxisData* y = graph->FindAxis(2);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(y->m_title, CMPMethodReportType::GetAxisTitle(c.yPlotType));
        const CRSGraphAxisData* x = graph->FindAxis(1);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->m_furtherBytes[0] != 0, c.xReversed);
        if (!c.xAuto) {
            EXPECT_LT(x->m_storedMin, x->m_storedMax) << "drawn from the smaller end";
            EXPECT_EQ(y->m_furtherBytes[0], 0) << "the y range is never reversed";
            EXPECT_DOUBLE_EQ(y->m_storedMin, 5) << "a cumulative area is taken as stored";
        }
        // The analysed sample's curve holds one point per interval.
        EXPECT_EQ(graph->GetCurve(0)->GetColumn(1)->GetValueCount(), 11u);
    }
}

}  // namespace

namespace {

TEST(MPRecord, TheOptionsListingShowsTheCurveTheOutputsAndEachSelectedPlot) {
    CMPMethodReportType mp;
    mp.thicknessCurve = 0;
    mp.outputs = {1, 0, 1, 0, 0, 0};
    mp.plots[1].overlay = MPPlotData::kOverlaySamples;
    CReportModel model;
    CReportTypeData* page = model.AddReportType(mp.GetTitle());
    mp.AddOptionsSection(*page, model, CExportOptions(), nullptr);
    SCells cells;
    int rows = 0, columns = 0;
    page->ExportCells(cells, rows, columns);
    EXPECT_TRUE(cells.Has(T(kTxtHalseyHeading))) << CStr(cells.all).ToUtf8();
    EXPECT_FALSE(cells.Has(T(kTxtHarkinsHeading))) << "only the selected curve";
    EXPECT_TRUE(cells.Has(T(kTxtMPColumnSlot + 2)));  // the table's columns: it is on
    EXPECT_TRUE(cells.Has(T(kTxtMPColumn0 + 1)));     // incremental pore volume
    // Plot 2 (kind 3) is on and overlays the samples; plot 1 is off and has no section.
    EXPECT_TRUE(cells.Has(CMPMethodReportType::GetOverlayName(MPPlotData::kOverlaySamples)));
    const std::u16string plotSection =
        (CMPMethodReportType::GetOverlayName(2) + T(kTxtMPPlotOptions)).Text();
    EXPECT_EQ(cells.all.find(plotSection), std::u16string::npos);
    EXPECT_NE(
        cells.all.find((CMPMethodReportType::GetOverlayName(3) + T(kTxtMPPlotOptions)).Text()),
        std::u16string::npos);
}

}  // namespace
