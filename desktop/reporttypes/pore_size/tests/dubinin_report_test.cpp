// The Dubinin report type on an isotherm generated from the Dubinin-Radushkevich equation, its
// failure page and its stored options.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/psd_spc_values.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

// The Dubinin-Radushkevich equation itself: log10 q = log10 q0 - D log10^2(Po/P), with
// q0 = 100 cm3/g STP and D = 0.15.
double DrQuantity(double x) {
    const double l = std::log10(1 / x);
    return 100 * std::pow(10.0, -0.15 * l * l);
}

class DubininReport : public ::testing::Test {
protected:
    DubininReport() {
        dub = static_cast<CDubininReportType*>(
            options.AddReportType(std::make_unique<CDubininReportType>(), true));
        dub->flags[CDubininReportType::kRadushkevich] = 1;
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        list.InsertAt(0, std::move(set));
        data->m_densityConversionFactor = 0.0015468;
        data->m_crossSectionNm2 = 0.162;
        data->m_adsorptiveName = CStr(u"N2");
        data->m_analysisTemperatureK = 77.35;
    }
    void SetPoints(const std::vector<double>& xs) {
        data->m_points.clear();
        for (double x : xs) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kAbsolute) = x * 760;
            row.ValueAt(GAD::kQuantity) = DrQuantity(x);
            data->m_points.push_back(row);
        }
        data->SetCounts(static_cast<uint16_t>(xs.size()), 0);
    }
    satest::SCells Page(int outputs) {
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"Dubinin"));
        CReportDataItemBase* last = nullptr;
        for (int k = 0; k < outputs; ++k)
            last = dub->GenerateReport(k, model, *section, list, last);
        satest::SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        return cells;
    }

    CReportOptionsBase options;
    CDubininReportType* dub = nullptr;
    GADList list;
    GAD* data = nullptr;
};

TEST_F(DubininReport, ADubininRadushkevichIsothermGivesItsCapacityAndVolume) {
    SetPoints({2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2, 0.2});
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    const qvx::SDubininResult* r = dub->GetResult(0);
    ASSERT_NE(r, nullptr);
    // By hand from the generating equation: slope -0.15, capacity 100 cm3/g STP, volume
    // 100 x 0.0015468 = 0.15468 cm3/g; the point at 0.2 lies outside the fit range.
    EXPECT_NEAR(r->drSlope, -0.15, 1e-9);
    EXPECT_NEAR(r->drV0, 100, 1e-6);
    EXPECT_NEAR(r->drMicroporeVolume, 0.15468, 1e-8);
    EXPECT_EQ(r->drFitCount, 8u);
    // The Astakhov fit of the same points finds the Radushkevich exponent.
    EXPECT_NEAR(r->daExponent, 2, 0.05);

    dub->reports = {1, 1, 1, 0};
    ASSERT_EQ(dub->GetSelectedOutputCount(), 3);
    const satest::SCells cells = Page(3);
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtDubRadushkevich))) << CStr(cells.all).ToUtf8();
    EXPECT_TRUE(cells.Has(CStr(u"0.154680"))) << CStr(cells.all).ToUtf8();
}

TEST_F(DubininReport, TooFewPointsOrNoAffinityGiveAnErrorPage) {
    SetPoints({1e-3, 1e-2});
    EXPECT_FALSE(dub->DoPlotReport(list, 1));
    EXPECT_TRUE(dub->AnyFailed());
    EXPECT_EQ(dub->GetOutputKind(0), CDubininReportType::kKindError);
    EXPECT_EQ(dub->GetResult(0), nullptr);

    SetPoints({2e-4, 1e-3, 1e-2, 4e-2});
    data->m_adsorptiveName = CStr(u"Kr");
    dub->errors.clear();
    EXPECT_FALSE(dub->DoPlotReport(list, 1));
    const satest::SCells cells = Page(1);
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtDubNoAffinity))) << CStr(cells.all).ToUtf8();
}

TEST_F(DubininReport, TheOptionsRoundTripAndDamagedRangesKeepTheirValues) {
    CDubininReportType fresh;
    EXPECT_EQ(fresh.GetAffinity(CStr(u"co2")), 0.461);
    EXPECT_EQ(fresh.columns, (std::array<uint16_t, 6>{2, 1, 3, 4, 5, 6}));
    fresh.flags = {0, 1, 0};
    fresh.reports = {1, 1, 0, 1};
    fresh.fixedExponent = 2.5;
    fresh.drHigh = 0.1;
    fresh.adsorbates.At(3) = AdsData(CStr(u"Kr"), 0.37, 0);
    COutStream out;
    fresh.Write(out);
    EXPECT_EQ(out.Bytes().size(), fresh.GetDataSize());
    CDubininReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.flags, fresh.flags);
    EXPECT_EQ(back.reports, fresh.reports);
    EXPECT_EQ(back.fixedExponent, 2.5);
    EXPECT_EQ(back.drHigh, 0.1);
    EXPECT_EQ(back.adsorbates.Entries(), fresh.adsorbates.Entries());

    CDubininReportType damaged;
    damaged.daLow = 0.5;
    damaged.daHigh = 0.1;  // reversed
    damaged.fixedExponent = std::nan("");
    COutStream bad;
    damaged.Write(bad);
    CDubininReportType read;
    CInStream badIn(bad.Bytes());
    ASSERT_NE(read.Read(badIn), 0);
    EXPECT_EQ(read.daLow, 0.0001);
    EXPECT_EQ(read.daHigh, 0.05);
    EXPECT_EQ(read.fixedExponent, 2);
}

TEST_F(DubininReport, ThePlotOptionsAreKeptAndOlderRecordsKeepTheirDefaults) {
    CDubininReportType fresh;
    fresh.distPlot.m_xAuto = 0;
    fresh.distPlot.m_xMin = 5;
    fresh.distPlot.m_xMax = 25;
    fresh.isoPlot.m_showSecond = 0;
    fresh.isoPlot.m_fifth = 1;
    fresh.drHigh = 0.1;
    COutStream out;
    fresh.Write(out);
    EXPECT_EQ(out.Bytes().size(), fresh.GetDataSize());
    CDubininReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.distPlot.m_xAuto, 0);
    EXPECT_EQ(back.distPlot.m_xMin, 5);
    EXPECT_EQ(back.distPlot.m_xMax, 25);
    EXPECT_EQ(back.isoPlot.m_showSecond, 0);
    EXPECT_EQ(back.isoPlot.m_fifth, 1);

    // The same record as version 5 wrote it: no plot options after the pressure range.
    std::vector<uint8_t> older = out.Bytes();
    older[0] = 5;
    older.resize(older.size() - fresh.isoPlot.GetDataSize() - fresh.distPlot.GetDataSize());
    CDubininReportType old;
    CInStream oldIn(older);
    ASSERT_NE(old.Read(oldIn), 0);
    EXPECT_EQ(old.drHigh, 0.1) << "the options before the plots are read";
    EXPECT_EQ(old.distPlot.m_xAuto, 1) << "the plots keep their defaults";
    EXPECT_EQ(old.isoPlot.m_fifth, 0);

    // A version-6 record cut inside its plots fails rather than keep half a plot.
    std::vector<uint8_t> cut = out.Bytes();
    cut.resize(cut.size() - 10);
    CDubininReportType damaged;
    CInStream cutIn(cut);
    EXPECT_EQ(damaged.Read(cutIn), 0);
}

}  // namespace

TEST_F(DubininReport, StatisticalProcessControlTakesTheCapacityOfTheMethodsThatRan) {
    SetPoints({2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2, 0.2});
    dub->flags[CDubininReportType::kAstakhov] = 0;
    double value = -1;
    EXPECT_FALSE(TakePoreSizeSPCValue(*dub, 130, value)) << "nothing before a run";
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    // The generating capacity q0 = 100 cm3/g STP.
    ASSERT_TRUE(TakePoreSizeSPCValue(*dub, 130, value));
    EXPECT_NEAR(value, 100, 1e-6);
    EXPECT_NEAR(dub->GetRadushkevichPoreVolume(), 100, 1e-6);
    EXPECT_FALSE(TakePoreSizeSPCValue(*dub, 128, value)) << "the Astakhov method did not run";
    EXPECT_FALSE(TakePoreSizeSPCValue(*dub, 141, value)) << "a Horvath-Kawazoe code";
}

namespace {

// The data table of a tabular page: the last item the page adds for a method.
CReportTableData* DubDataTable(CReportDataItemBase* item) {
    return dynamic_cast<CReportTableData*>(item);
}

std::vector<CStr> DubTitles(const CReportTableData& table) {
    std::vector<CStr> titles;
    for (size_t c = 0; c < table.GetColumnCount(); ++c)
        titles.push_back(table.GetColumn(c)->m_title);
    return titles;
}

}  // namespace

TEST_F(DubininReport, TheRadushkevichTableTakesTheColumnsItCanShowPackedFromTheFirstSlot) {
    using A = std::array<uint16_t, 6>;
    const struct {
        A columns, expected;
    } cases[] = {
        {{2, 1, 3, 4, 5, 6}, {2, 1, 3, 4, 5, 0}},  // the distribution is the Astakhov method's
        {{1, 2, 3, 4, 5, 1}, {1, 2, 3, 4, 5, 0}},  // room for five columns only
        {{7, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {{0, 3, 0, 6, 1, 0}, {0, 3, 0, 1, 0, 0}},  // empty slots stay; the table skips them
        {{9, 4, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0}},  // a code no table knows is dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDubininReportType::BuildRadushkevichColumns(c.columns), c.expected)
            << c.columns[0] << c.columns[1] << c.columns[2] << c.columns[3] << c.columns[4]
            << c.columns[5];
}

TEST_F(DubininReport, TheDefaultColumnsGiveSixAstakhovAndFiveRadushkevichColumnsOfThePoints) {
    const std::vector<double> xs = {2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2, 0.2};
    SetPoints(xs);
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Dubinin"));
    // With only Radushkevich on, the page ends with its data table.
    dub->flags = {0, 1, 0};
    CReportTableData* dr = DubDataTable(dub->GenerateReport(0, model, *section, list, nullptr));
    ASSERT_NE(dr, nullptr);
    const std::vector<CStr> drTitles = DubTitles(*dr);
    ASSERT_EQ(drTitles.size(), 5u);
    for (size_t c = 0; c < 5; ++c)
        EXPECT_EQ(drTitles[c], dub->GetColumnTitle(dub->columns[c], true)) << c;
    // Row 0 by hand from the generating equation at x = 2e-4: log10(Po/P) = 3.698970,
    // squared 13.68238; log10 q = 2 - 0.15 x 13.68238 = -0.0523569.
    EXPECT_EQ(dr->GetColumn(4)->GetCellText(0), CStr(u"13.68238"));
    const auto& drValues = dub->ColumnValues(true);
    ASSERT_EQ(drValues[3].size(), xs.size());
    EXPECT_NEAR(drValues[3][0], -0.0523569, 1e-6);
    EXPECT_NEAR(drValues[1][0], 2e-4, 1e-12);
    EXPECT_NEAR(drValues[0][0], 2e-4 * 760, 1e-9) << "the absolute pressure of the point";
    EXPECT_EQ(dr->GetColumn(2)->GetRowCount(), xs.size());

    dub->flags = {1, 0, 1};
    CReportTableData* da = DubDataTable(dub->GenerateReport(0, model, *section, list, nullptr));
    ASSERT_NE(da, nullptr);
    const std::vector<CStr> daTitles = DubTitles(*da);
    ASSERT_EQ(daTitles.size(), 6u);
    EXPECT_EQ(daTitles[5], dub->GetColumnTitle(DUB_COL_DISTRIBUTION, false));
    const qvx::SDubininResult* r = dub->GetResult(0);
    ASSERT_NE(r, nullptr);
    const auto& daValues = dub->ColumnValues(false);
    ASSERT_EQ(daValues[5].size(), xs.size()) << "one value per point, not the spare one";
    // The program's default length unit is the nanometre: per nm is ten times per angstrom.
    EXPECT_NEAR(daValues[5][3], 10 * r->daDistribution[3], 1e-12);
    EXPECT_EQ(da->GetColumn(0)->GetRowCount(), xs.size());
}

TEST_F(DubininReport, OnlyTheColumnsATableCanShowAppearAndStoredCodesAreKeptAsTheyAre) {
    SetPoints({2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2});
    dub->flags = {1, 1, 1};
    dub->columns = {7, 0, 0, 0, 0, 0};
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Dubinin"));
    CReportTableData* da = DubDataTable(dub->GenerateReport(0, model, *section, list, nullptr));
    ASSERT_NE(da, nullptr);
    ASSERT_EQ(da->GetColumnCount(), 1u);
    EXPECT_EQ(da->GetColumn(0)->m_title, dub->GetColumnTitle(DUB_COL_PORE_WIDTH, false));
    // The Radushkevich table above it has no data column.
    size_t emptyTables = 0;
    for (size_t i = 0; i < section->GetItemCount(); ++i)
        if (const auto* t = dynamic_cast<const CReportTableData*>(section->GetItem(i)))
            if (!t->IsOptionTable() && t->GetColumnCount() == 0) ++emptyTables;
    EXPECT_EQ(emptyTables, 1u);

    // A code no table knows is read back unchanged and shows as no column.
    dub->columns = {9, 3, 0, 0, 0, 0};
    COutStream out;
    dub->Write(out);
    CDubininReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.columns[0], 9);
    EXPECT_TRUE(dub->GetColumnTitle(9, false).IsEmpty());
    dub->flags = {1, 0, 1};
    CReportTableData* two = DubDataTable(dub->GenerateReport(0, model, *section, list, nullptr));
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->GetColumnCount(), 1u);
    EXPECT_EQ(two->GetColumn(0)->m_title, dub->GetColumnTitle(DUB_COL_QUANTITY, false));
}

TEST_F(DubininReport, ColumnsWithoutAResultAreRefusedWithAMessage) {
    dub->errors.clear();
    EXPECT_FALSE(dub->GenerateColumns());
    bool said = false;
    for (const CStr& e : dub->errors) said = said || e.ToUtf8().rfind("1018-", 0) == 0;
    EXPECT_TRUE(said);
}

TEST_F(DubininReport, TheColumnChooserOffersEightNamesInCodeOrder) {
    std::vector<CStr> names;
    CDubininReportType::GetColumnNames(names);
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[0], CStr::CStrFromResource(kTxtDubColumnName0));
    EXPECT_EQ(names[7], CStr::CStrFromResource(kTxtDubColumnName0 + 7));
    // The transformed pressure is named with the unit chosen for Po/P.
    EXPECT_NE(names[5].ToUtf8().find("p°/p"), std::string::npos) << names[5].ToUtf8();
    EXPECT_EQ(names[5].ToUtf8().find('%'), std::string::npos);
}

TEST_F(DubininReport, ThePlotsOverlayTheOtherSamplesOnlyWithTheirOverlaySwitch) {
    SetPoints({2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2});
    // An overlay sample of twice the capacity: its log10 q lies log10 2 higher at each point.
    auto twice = std::make_unique<GAD>(nullptr, &options);
    twice->m_points = data->m_points;
    for (CPressureData& row : twice->m_points) row.ValueAt(GAD::kQuantity) *= 2;
    twice->SetCounts(static_cast<uint16_t>(twice->m_points.size()), 0);
    twice->m_densityConversionFactor = 0.0015468;
    twice->m_crossSectionNm2 = 0.162;
    twice->m_adsorptiveName = CStr(u"N2");
    twice->m_analysisTemperatureK = 77.35;
    list.InsertAt(1, std::move(twice));
    dub->reports = {0, 1, 0, 0};
    ASSERT_TRUE(dub->DoPlotReport(list, 2));
    ASSERT_FALSE(dub->AnyFailed());
    for (uint16_t overlay : {0, 1}) {
        dub->isoPlot.m_fifth = overlay;
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"Dubinin"));
        auto* graph =
            dynamic_cast<CReportGraphData*>(dub->GenerateReport(0, model, *section, list, nullptr));
        ASSERT_NE(graph, nullptr);
        ASSERT_EQ(graph->GetCurveCount(), overlay ? 2u : 1u);
        if (!overlay) continue;
        const std::vector<double>& own = graph->GetCurve(0)->GetColumn(1)->GetNumbers();
        const std::vector<double>& other = graph->GetCurve(1)->GetColumn(1)->GetNumbers();
        ASSERT_EQ(own.size(), 8u) << "one point a measured point, none for the spare element";
        ASSERT_EQ(other.size(), 8u);
        for (size_t k = 0; k < own.size(); ++k)
            EXPECT_NEAR(other[k] - own[k], std::log10(2.0), 1e-9) << k;
    }
}
