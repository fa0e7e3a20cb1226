// The isotherm report type: its data check on bad isotherms, its outputs and their pages, and
// its stored options old and new.
#include <gtest/gtest.h>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::SCells;

struct SPoint {
    double p, q;
};

class IsothermReport : public ::testing::Test {
protected:
    IsothermReport() {
        iso = static_cast<CIsothermReportType*>(
            options.AddReportType(std::make_unique<CIsothermReportType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        list.InsertAt(0, std::move(set));
    }
    // Points in mmHg and cm3/g STP; Po 760 unless `po` is 0 (no saturation pressure).
    void SetPoints(const std::vector<SPoint>& points, uint16_t adsorption, double po = 760) {
        std::vector<CPressureData> rows;
        for (const SPoint& s : points) {
            CPressureData row;
            row.ValueAt(GAD::kAbsolute) = s.p;
            row.ValueAt(GAD::kRelative) = po > 0 ? s.p / po : 0;
            row.ValueAt(GAD::kQuantity) = s.q;
            rows.push_back(row);
        }
        data->m_points = rows;
        data->SetCounts(adsorption, static_cast<uint16_t>(points.size() - adsorption));
    }
    // A type-II isotherm rising over relative pressure and falling back on the same path.
    void SetGoodIsotherm() {
        SetPoints({{38, 40},
                   {76, 50},
                   {152, 60},
                   {304, 75},
                   {608, 120},
                   {700, 160},
                   {304, 75.05},
                   {152, 60.02},
                   {76, 50}},
                  6);
    }

    CReportOptionsBase options;
    CIsothermReportType* iso = nullptr;
    GADList list;
    GAD* data = nullptr;
};

TEST_F(IsothermReport, TheDataCheckFindsBadIsotherms) {
    // Each bad isotherm and the check that must catch it; a good isotherm passes both.
    struct SCase {
        const char* what;
        std::vector<SPoint> points;
        uint16_t adsorption;
        bool monotonicFails;
        bool desorptionFails;
    };
    const SCase cases[] = {
        {"good",
         {{38, 40}, {76, 50}, {152, 60}, {608, 120}, {152, 60.02}, {76, 50}},
         4,
         false,
         false},
        // A quantity that falls while the pressure still rises.
        {"quantity falls on adsorption",
         {{38, 40}, {76, 50}, {152, 45}, {304, 70}},
         4,
         true,
         false},
        // The pressure falls (desorption begins) and then rises again.
        {"pressure rises again after falling",
         {{38, 40}, {152, 60}, {76, 50}, {304, 70}},
         4,
         true,
         false},
        // A duplicate point repeats the last point: neither a rise nor a fall.
        {"duplicate point", {{38, 40}, {76, 50}, {76, 50}, {152, 60}}, 4, false, false},
        // A duplicate of an earlier point after later ones: the isotherm steps back and up.
        {"repeated pressure, less adsorbed",
         {{38, 40}, {76, 50}, {76, 45}, {152, 60}},
         4,
         true,
         false},
        // Desorption at x = 0.1 lies 5 cm3/g off the adsorption branch: tolerance for an unknown
        // family and mass 1 is 0.1 x 0.6 + 0.2 = 0.26.
        {"desorption strays",
         {{38, 40}, {76, 50}, {152, 60}, {608, 120}, {76, 55}},
         4,
         false,
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetPoints(c.points, c.adsorption);
        EXPECT_EQ(iso->CheckMonotonic(list, nullptr), c.monotonicFails);
        EXPECT_EQ(iso->CheckDesorption(list, nullptr), c.desorptionFails);
        EXPECT_EQ(iso->CalculateAndCheck(list), c.monotonicFails || c.desorptionFails);
    }
}

TEST_F(IsothermReport, DesorptionToleranceFollowsTheFamilyAndSkipsHighPressures) {
    double a = 0, b = 0, c = 0;
    CIsothermReportType::DesorptionTolerances(CStr(u"8467"), a, b, c);
    EXPECT_EQ(b, 0.5);
    CIsothermReportType::DesorptionTolerances(CStr(u"other"), a, b, c);
    EXPECT_EQ(a, 0.05);
    EXPECT_EQ(b, 0.3);
    EXPECT_EQ(c, 0.15);
    // A desorption point at exactly x = 0.4 is not examined, however far off.
    SetPoints({{38, 40}, {304, 75}, {608, 120}, {304, 90}}, 3);
    EXPECT_FALSE(iso->CheckDesorption(list, nullptr));
    // Just inside the tolerance at x = 0.2 (0.2 x 0.6 + 0.2 = 0.32) passes, just outside fails.
    SetPoints({{38, 40}, {152, 60}, {608, 120}, {152, 60.31}}, 3);
    EXPECT_FALSE(iso->CheckDesorption(list, nullptr));
    SetPoints({{38, 40}, {152, 60}, {608, 120}, {152, 60.33}}, 3);
    EXPECT_TRUE(iso->CheckDesorption(list, nullptr));
}

TEST_F(IsothermReport, ASampleWithoutSaturationPressurePassesThePoCheckAndShowsNoPoColumns) {
    // Measured without Po: no relative pressures and no Po log.
    SetPoints({{38, 40}, {76, 50}, {152, 60}}, 3, 0);
    EXPECT_FALSE(iso->CheckPo(list, nullptr));
    ASSERT_TRUE(iso->DoPlotReport(list, 1));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Isotherm"));
    iso->GenerateReport(1, model, *section, list, nullptr);
    SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtIsoTableTitle)));
    EXPECT_FALSE(cells.Has(CStr(u"Relative Pressure"))) << CStr(cells.all).ToUtf8();
    EXPECT_FALSE(cells.Has(CStr(u"Saturation Pressure")));
    EXPECT_TRUE(cells.Has(CStr(u"Absolute Pressure")));
}

TEST_F(IsothermReport, TheOutputsComeInOrderWithTheirPlotsAndAxes) {
    SetGoodIsotherm();
    ASSERT_TRUE(iso->DoPlotReport(list, 1));
    // A data set without gas properties has no compressibility factor: that message puts the
    // message page first.
    ASSERT_TRUE(iso->hasMessages);
    ASSERT_EQ(iso->GetSelectedOutputCount(), 7) << "the messages, the table and five plots";
    EXPECT_EQ(iso->GetDefaultTitle(0),
              CStr::CStrFromResource(kTxtIsoName) + CStr::CStrFromResource(kTxtIsoErrorSuffix));
    EXPECT_EQ(iso->GetDefaultTitle(1), CStr::CStrFromResource(kTxtIsoTableTitle));
    EXPECT_EQ(iso->GetDefaultTitle(2), CStr::CStrFromResource(kTxtIsoPlotLinearRel));
    EXPECT_EQ(iso->GetDefaultTitle(3), CStr::CStrFromResource(kTxtIsoPlotLogRel));
    EXPECT_EQ(iso->GetDefaultTitle(6), CStr::CStrFromResource(kTxtIsoPlotComposition));
    EXPECT_EQ(iso->GetDefaultTitle(7), CStr::CStrFromResource(kTxtIsoName) + CStr(u" Unknown"));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Isotherm"));
    CReportDataItemBase* last = nullptr;
    std::vector<CReportGraphData*> graphs;
    for (int k = 0; k < 7; ++k) {
        last = iso->GenerateReport(k, model, *section, list, last);
        if (auto* g = dynamic_cast<CReportGraphData*>(last)) graphs.push_back(g);
    }
    ASSERT_EQ(graphs.size(), 5u);
    // Linear relative: x linear from 0; log relative: x logarithmic and autoscaled both ends;
    // pressure-composition: y logarithmic.
    const CRSGraphAxisData* linX = graphs[0]->FindAxis(1);
    const CRSGraphAxisData* logX = graphs[1]->FindAxis(1);
    const CRSGraphAxisData* compY = graphs[4]->FindAxis(2);
    ASSERT_TRUE(linX && logX && compY);
    EXPECT_EQ(linX->m_options[0], 1);
    EXPECT_EQ(linX->m_options[1], 0);
    EXPECT_EQ(linX->m_storedMin, 0);
    EXPECT_EQ(logX->m_options[0], 0);
    EXPECT_EQ(logX->m_options[1], 1);
    EXPECT_EQ(compY->m_options[0], 0);
    // Two curves (adsorption, desorption) on every plot of one sample.
    for (CReportGraphData* g : graphs) EXPECT_EQ(g->GetCurveCount(), 2u);
    SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    EXPECT_TRUE(cells.Has(CStr(u"Quantity Adsorbed"))) << CStr(cells.all).ToUtf8();
}

TEST_F(IsothermReport, AFirstDataSetWithoutAdsorptionStopsTheReportWithItsMessage) {
    SetPoints({{700, 160}, {304, 75}}, 0);
    EXPECT_FALSE(iso->DoPlotReport(list, 1));
    EXPECT_TRUE(iso->hasMessages);
    EXPECT_FALSE(iso->DoPlotReport(list, 0)) << "no data sets";
}

TEST_F(IsothermReport, OnlyADesorptionBranchOfOnePointLeavesNoPlots) {
    SetPoints({{38, 40}, {76, 50}, {608, 120}, {76, 50}}, 3);
    iso->isothermBranches = {0, 1};
    ASSERT_TRUE(iso->DoPlotReport(list, 1));
    EXPECT_FALSE(iso->anyBranchShown);
    EXPECT_EQ(iso->GetSelectedOutputCount(), 2) << "the message page and the table";
    EXPECT_EQ(iso->GetDefaultTitle(0),
              CStr::CStrFromResource(kTxtIsoName) + CStr::CStrFromResource(kTxtIsoErrorSuffix));
}

TEST_F(IsothermReport, TheOptionsRoundTripAndOldVersionsReadAsDefined) {
    iso->reportOutputs = {1, 0, 1, 0, 1, 0};
    iso->tabularOptions = {0, 1, 1};
    iso->quantityBasis = CIsothermReportType::kPerEnteredArea;
    iso->enteredSurfaceArea = 250;
    iso->molecularWeight = 39.95;
    iso->interactivePlotType = 2;
    iso->plotOptions[3].m_xAuto = 0;
    iso->plotOptions[3].m_xMin = 5;
    COutStream out;
    iso->Write(out);
    EXPECT_EQ(out.Bytes().size(), iso->GetDataSize());
    CIsothermReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.reportOutputs, iso->reportOutputs);
    EXPECT_EQ(back.tabularOptions, iso->tabularOptions);
    EXPECT_EQ(back.quantityBasis, CIsothermReportType::kPerEnteredArea);
    EXPECT_EQ(back.enteredSurfaceArea, 250);
    EXPECT_EQ(back.molecularWeight, 39.95);
    EXPECT_EQ(back.interactivePlotType, 2);
    EXPECT_EQ(back.plotOptions[3].m_xAuto, 0);
    EXPECT_EQ(back.plotOptions[3].m_xMin, 5);
    EXPECT_FALSE(back.readFromOldVersion);

    // A version-1 record whose plot was drawn on a logarithmic scale (scale word 0): the plot
    // becomes the logarithmic one, with the linear plot's options.
    COutStream v1;
    v1.PutU8(1);
    // The old report header: two 80-byte texts and 8 bytes, read and dropped.
    for (int i = 0; i < 168; ++i) v1.PutU8(0);
    v1.PutU16(0);
    qvx::CPlotData plot;
    plot.m_xAuto = 0;
    plot.m_xMin = 0.01;
    v1.PutU8(1);
    plot.WriteData(v1);
    for (uint16_t f : {1, 0, 1, 1}) v1.PutU16(f);
    CIsothermReportType old;
    CInStream oldIn(v1.Bytes());
    ASSERT_NE(old.Read(oldIn), 0);
    EXPECT_EQ(old.reportOutputs[CIsothermReportType::kLinearRelative], 0);
    EXPECT_EQ(old.reportOutputs[CIsothermReportType::kLogRelative], 1);
    EXPECT_EQ(old.plotOptions[1].m_xMin, 0.01);
    EXPECT_EQ(old.plotOptions[1].m_xAuto, 0);
    EXPECT_EQ(old.isothermBranches[1], 0);
    EXPECT_EQ(old.reportOutputs[CIsothermReportType::kLinearAbsolute], 0);
    EXPECT_TRUE(old.readFromOldVersion);
}

}  // namespace
