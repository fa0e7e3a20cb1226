// The isotherm acceptance-band report type: its plots and band lines by analyzer family, the
// curves it draws for the sample and the overlays, and its stored options.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/core/base_units.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/surface_area/acceptance_band_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::T;

class AcceptanceBand : public satest::TReportFixture<CManuIsothermReport> {
protected:
    AcceptanceBand() {
        band = report;
        SetBranches(*data, 4, 3);
    }
    // An isotherm of `ads` adsorption and `des` desorption points.
    static void SetBranches(GAD& set, int ads, int des) {
        set.m_points.clear();
        for (int k = 0; k < ads + des; ++k) {
            const double x = k < ads ? 0.2 * (k + 1) : 0.2 * (ads + des - k);
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kAbsolute) = x * 760;
            row.ValueAt(GAD::kQuantity) = 100 * x;
            set.m_points.push_back(row);
        }
        set.SetCounts(static_cast<uint16_t>(ads), static_cast<uint16_t>(des));
    }
    GAD* AddOverlay(int ads, int des) {
        auto set = std::make_unique<GAD>(nullptr, &options);
        GAD* g = set.get();
        SetBranches(*g, ads, des);
        list.InsertAt(list.GetCount(), std::move(set));
        return g;
    }
    CReportGraphData* Graph(int output) {
        section = model.AddReportType(band->GetTitle());
        return dynamic_cast<CReportGraphData*>(
            band->GenerateReport(output, model, *section, list, nullptr));
    }
    CManuIsothermReport* band = nullptr;
    CReportModel model;
    CReportTypeData* section = nullptr;
};

TEST_F(AcceptanceBand, TheDefaultIsTheAutoscaledIsothermWithoutBands) {
    ASSERT_TRUE(band->DoPlotReport(list, 1));
    ASSERT_EQ(band->GetSelectedOutputCount(), 1);
    EXPECT_EQ(band->GetDefaultTitle(0), T(kTxtBandPlot3));
    EXPECT_EQ(band->GetDefaultTitle(1), CStr());
    CReportGraphData* graph = Graph(0);
    ASSERT_NE(graph, nullptr);
    // One data set: its adsorption and desorption curves, black and dark red, and no band.
    ASSERT_EQ(graph->GetCurveCount(), 2u);
    EXPECT_EQ(graph->GetCurve(0)->GetTitle(), T(kTxtBandAdsorption));
    EXPECT_EQ(graph->GetCurve(1)->GetTitle(), T(kTxtBandDesorption));
    EXPECT_EQ(graph->GetCurve(0)->m_color, 0);
    EXPECT_EQ(graph->GetCurve(1)->m_color, 0x000080);
    EXPECT_EQ(graph->GetAxis(0)->m_options[2], 1) << "autoscaled";
    // The desorption branch runs from the last adsorption point, mirrored about P/Po 1.
    const std::vector<double>& dx = graph->GetCurve(1)->GetColumn(0)->GetNumbers();
    ASSERT_EQ(dx.size(), 4u);
    EXPECT_NEAR(dx[0], 2.000001 - 0.8, 1e-12);

    band->plotSelected = {0, 0, 0, 0};
    EXPECT_EQ(band->GetSelectedOutputCount(), 0);
}

TEST_F(AcceptanceBand, TheAnalyzerFamilyGetsItsOwnBandsAndTheRestTheDefault) {
    struct SCase {
        const char* family;
        double plot1Top;
    };
    // The family text is compared exactly, letter case included.
    for (const SCase c :
         {SCase{"6573", 0.028}, SCase{"Kestrin", 0.028}, SCase{"kestrin", 0.35}, SCase{"", 0.35}}) {
        SCOPED_TRACE(c.family);
        band->BuildPlots(CStr::FromUtf8(c.family));
        band->BuildPlots(CStr::FromUtf8(c.family));
        EXPECT_EQ(band->plots[0].yMax, c.plot1Top);
        EXPECT_EQ(band->plots[0].lines.size(), 2u) << "rebuilt, not added";
        EXPECT_EQ(band->plots[3].lines.size(), 2u);
        EXPECT_TRUE(band->plots[2].lines.empty());
    }
}

TEST_F(AcceptanceBand, TheScaledPlotPutsItsBandAroundTheReferenceValue) {
    // By hand for the analyzer row and the reference 400: the y axis 0.98 x 400 = 392 to
    // 1.02 x 400 = 408; the band 0.99 x 400 - 0.05 = 395.95 to 1.01 x 400 + 0.05 = 404.05.
    band->plotSelected = {0, 1, 0, 0};
    ASSERT_TRUE(band->DoPlotReport(list, 1));
    band->BuildPlots(CStr(u"6573"));
    CReportGraphData* graph = Graph(0);
    ASSERT_NE(graph, nullptr);
    EXPECT_NEAR(graph->GetAxis(1)->m_storedMin, 392, 1e-9);
    EXPECT_NEAR(graph->GetAxis(1)->m_storedMax, 408, 1e-9);
    const CRSGraphCurveData* box = graph->GetCurve(graph->GetCurveCount() - 1);
    EXPECT_EQ(box->GetTitle(), T(kTxtBandBox));
    const std::vector<double>& ys = box->GetColumn(1)->GetNumbers();
    ASSERT_EQ(ys.size(), 5u);
    EXPECT_NEAR(ys[0], 395.95, 1e-9);
    EXPECT_NEAR(ys[2], 404.05, 1e-9);
    // The data: the quantity scaled to 760 mmHg, Q x 760 / P = 100 x / (760 x) x 760 = 100.
    const std::vector<double>& q = graph->GetCurve(0)->GetColumn(1)->GetNumbers();
    ASSERT_FALSE(q.empty());
    EXPECT_NEAR(q[0], 100, 1e-9);
}

TEST_F(AcceptanceBand, TheReferenceValueIsNamedInTheQuantityUnit) {
    // 400 cm3/g STP is 400 / 22.414 = 17.84591 mmol/g (22.414 cm3 STP per mmol).
    band->plotSelected = {0, 1, 0, 0};
    ASSERT_TRUE(band->DoPlotReport(list, 1));
    band->BuildPlots(CStr(u"6573"));
    CBaseUnits& units = CBaseUnits::Instance();
    const int16_t was = units.GetSelectedUnit(GasAmountAdsorbed_T::Instance());
    units.SetUnit(GasAmountAdsorbed_T::Instance(), 27);
    ASSERT_NE(Graph(0), nullptr);
    EXPECT_EQ(Graph(0)->GetSubtitleItem()->GetText(),
              CStr(u"Reference value: 400.0000 cm\u00b3/g STP"));
    units.SetUnit(GasAmountAdsorbed_T::Instance(), 26);
    CReportGraphData* graph = Graph(0);
    units.SetUnit(GasAmountAdsorbed_T::Instance(), was);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetSubtitleItem()->GetText().ToUtf8(), "Reference value: 17.84591 mmol/g");
    EXPECT_NEAR(graph->GetAxis(1)->m_storedMin, 392 / 22.413969, 1e-3);
}

TEST_F(AcceptanceBand, OverlaysAreDrawnOnlyWhenAskedAndNotWhenEmpty) {
    AddOverlay(3, 0);  // no desorption branch
    GAD* empty = AddOverlay(0, 0);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(band->DoPlotReport(list, 3));
    // The empty overlay fails: the error page comes first and it is not drawn.
    ASSERT_EQ(band->GetSelectedOutputCount(), 2);
    EXPECT_EQ(band->GetDefaultTitle(0), T(kTxtBandErrorPage));
    EXPECT_NE(std::find(band->errors.begin(), band->errors.end(), T(kTxtBandNoPoints)),
              band->errors.end());
    CReportGraphData* graph = Graph(1);
    ASSERT_NE(graph, nullptr);
    // Data set 0: two curves; overlay 1: its adsorption curve only.
    ASSERT_EQ(graph->GetCurveCount(), 3u);
    EXPECT_EQ(graph->GetCurve(2)->m_color, 0x00FF00) << "the colour of data set 1";

    band->drawOverlays = 0;
    CReportGraphData* alone = Graph(1);
    ASSERT_EQ(alone->GetCurveCount(), 2u);
    EXPECT_EQ(alone->GetCurve(0)->GetTitle(), T(kTxtBandAdsorption));
}

TEST(AcceptanceBandRecord, RoundTripsAndDamagedValuesTakeTheirDefaults) {
    CManuIsothermReport r;
    r.plotSelected = {1, 1, 0, 1};
    r.drawOverlays = 0;
    r.referenceValue = 250;
    COutStream out;
    r.Write(out);
    EXPECT_EQ(out.Bytes().size(), 19u);
    CManuIsothermReport back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.plotSelected, r.plotSelected);
    EXPECT_EQ(back.drawOverlays, 0);
    EXPECT_EQ(back.referenceValue, 250);
    for (double bad : {std::nan(""), -5.0, 1e9}) {
        SCOPED_TRACE(bad);
        r.referenceValue = bad;
        COutStream o;
        r.Write(o);
        CManuIsothermReport d;
        CInStream di(o.Bytes());
        ASSERT_NE(d.Read(di), 0);
        EXPECT_EQ(d.referenceValue, 400);
    }
    // Version 1 begins with the old header.
    COutStream v1;
    v1.PutU8(1);
    for (uint8_t b : satest::OldReportHeader()) v1.PutU8(b);
    for (uint16_t f : {0, 1, 0, 0, 1}) v1.PutU16(f);
    v1.PutF64(300);
    CManuIsothermReport old;
    CInStream oi(v1.Bytes());
    ASSERT_NE(old.Read(oi), 0);
    EXPECT_EQ(old.plotSelected[1], 1);
    EXPECT_EQ(old.referenceValue, 300);
}

}  // namespace
