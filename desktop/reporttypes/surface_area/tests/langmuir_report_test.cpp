// The Langmuir report type: its calculation on an exact Langmuir isotherm, its stored options
// and its pages.
#include <gtest/gtest.h>

#include "desktop/core/base_units.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"
#include "desktop/sample/legacy_record.h"
#include "linklib/bytestream.h"

namespace {

using satest::SCells;

// The Langmuir isotherm itself: Q = Qm b P / (1 + b P).
double LangmuirQuantity(double qm, double b, double p) {
    return qm * b * p / (1 + b * p);
}

class LangmuirReport : public ::testing::Test {
protected:
    LangmuirReport() {
        langmuir = static_cast<CLangmuirReportType*>(
            options.AddReportType(std::make_unique<CLangmuirReportType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        list.InsertAt(0, std::move(set));
        data->m_crossSectionNm2 = 0.162;
    }
    void SetPoints(const std::vector<std::pair<double, double>>& points) {
        data->m_points.clear();
        for (auto [p, q] : points) {
            CPressureData row;
            row.ValueAt(GAD::kAbsolute) = p;
            row.ValueAt(GAD::kRelative) = p / 760;
            row.ValueAt(GAD::kQuantity) = q;
            data->m_points.push_back(row);
        }
        data->SetCounts(static_cast<uint16_t>(points.size()), 0);
    }
    // Qm 50 cm3/g STP and b 0.05 per mmHg.
    void SetExactIsotherm() {
        std::vector<std::pair<double, double>> points;
        for (double p : {10.0, 40.0, 80.0, 150.0, 250.0, 400.0, 600.0})
            points.push_back({p, LangmuirQuantity(50, 0.05, p)});
        SetPoints(points);
    }

    // The first curve of the first page, a plot: null when the page is none.
    const CRSGraphCurveData* FirstPlotCurve(CReportModel& model) {
        CReportTypeData* section = model.AddReportType(CStr(u"Langmuir"));
        const auto* graph = dynamic_cast<const CReportGraphData*>(
            langmuir->GenerateReport(0, model, *section, list, nullptr));
        return graph ? graph->GetCurve(0) : nullptr;
    }

    CReportOptionsBase options;
    CLangmuirReportType* langmuir = nullptr;
    GADList list;
    GAD* data = nullptr;
};

TEST_F(LangmuirReport, AnExactLangmuirIsothermGivesItsMonolayerConstantAndArea) {
    SetExactIsotherm();
    ASSERT_TRUE(langmuir->DoPlotReport(list, 1));
    const auto& r = langmuir->result;
    // By hand from the generating parameters: P/Q = 1/(b Qm) + P/Qm, so slope 1/50 = 0.02 and
    // intercept 1/(0.05 x 50) = 0.4; the area 0.162 x 6.02214e23 / (0.02 x 2.2414e22) =
    // 217.63 m2/g.
    EXPECT_NEAR(r.m_slope, 0.02, 1e-12);
    EXPECT_NEAR(r.m_intercept, 0.4, 1e-9);
    EXPECT_NEAR(r.m_qmCm3PerG, 50, 1e-8);
    EXPECT_NEAR(r.m_b, 0.05, 1e-10);
    EXPECT_NEAR(langmuir->GetSurfaceArea(), 217.63, 0.01);
    EXPECT_NEAR(r.m_correlation, 1, 1e-12);
    ASSERT_EQ(r.m_isothermModel.size(), 7u);
    EXPECT_NEAR(r.m_isothermModel[3], LangmuirQuantity(50, 0.05, 150), 1e-9);
    EXPECT_TRUE(langmuir->IsCalculated());
}

TEST_F(LangmuirReport, AFallingLineOrTooFewPointsGiveNoArea) {
    // Quantities that fall with pressure: P/Q rises faster than linearly; its line through the
    // two lowest points still rises, so use points whose transform falls.
    SetPoints({{100, 10}, {200, 40}, {300, 90}});
    EXPECT_FALSE(langmuir->DoPlotReport(list, 1));
    EXPECT_LT(langmuir->result.m_slope, 0);
    EXPECT_EQ(langmuir->GetSurfaceArea(), 0) << "no area from a falling line";
    EXPECT_TRUE(langmuir->failed);
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Langmuir"));
    langmuir->GenerateReport(1, model, *section, list, nullptr);
    SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtLangmuirNoLine)));

    SetPoints({{100, 10}});
    EXPECT_FALSE(langmuir->DoPlotReport(list, 1));
    EXPECT_EQ(langmuir->GetSurfaceArea(), 0);
}

TEST_F(LangmuirReport, ThePagesComeInOrderWithTheResults) {
    SetExactIsotherm();
    langmuir->isothermPlot = 1;
    ASSERT_TRUE(langmuir->DoPlotReport(list, 1));
    ASSERT_EQ(langmuir->GetSelectedOutputCount(), 3);
    EXPECT_EQ(langmuir->GetDefaultTitle(0), CStr::CStrFromResource(kTxtLangmuirResultsPage));
    EXPECT_EQ(langmuir->GetDefaultTitle(2), CStr::CStrFromResource(kTxtLangmuirIsothermPage));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Langmuir"));
    CReportDataItemBase* last = nullptr;
    for (int k = 0; k < 3; ++k) last = langmuir->GenerateReport(k, model, *section, list, last);
    ASSERT_EQ(section->GetItems().GetCount(), 4u) << "results, fit points and two plots";
    SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    EXPECT_TRUE(cells.Has(CStr(u"217.62"))) << CStr(cells.all).ToUtf8();
}

// The Langmuir plot shows the points of the fit range on the data set's curve, the others on its
// linked curve, and the line fitted over the first: on the exact isotherm (Qm 50, b 0.05) fitted
// up to 100 mmHg, P/Q = 0.4 + 0.02 P.
TEST_F(LangmuirReport, TheLangmuirPlotSetsTheFittedPointsApartAndDrawsTheirLine) {
    SetExactIsotherm();
    langmuir->SetPressureRange(0, 100);
    langmuir->resultsTable = 0;
    ASSERT_TRUE(langmuir->DoPlotReport(list, 1));
    CReportModel model;
    const CRSGraphCurveData* fitted = FirstPlotCurve(model);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(fitted->GetColumn(0)->GetNumbers(), (std::vector<double>{10, 40, 80}));
    ASSERT_EQ(fitted->GetColumn(1)->GetNumbers().size(), 3u);
    EXPECT_NEAR(fitted->GetColumn(1)->GetNumbers()[1], 40 / LangmuirQuantity(50, 0.05, 40), 1e-9);
    ASSERT_NE(fitted->GetLinked(), nullptr);
    EXPECT_EQ(fitted->GetLinked()->GetColumn(0)->GetNumbers(),
              (std::vector<double>{150, 250, 400, 600}));
    ASSERT_NE(fitted->GetFitLine(), nullptr);
    EXPECT_NEAR(fitted->GetFitLine()->m_curve.GetCoefficient(0), 0.4, 1e-9);
    EXPECT_NEAR(fitted->GetFitLine()->m_curve.GetCoefficient(1), 0.02, 1e-12);
}

TEST_F(LangmuirReport, ThePlotsAxisNamesTheUnitOfPOverQ) {
    // p/Q is a pressure per quantity adsorbed: mmHg·g/mmol in mmHg and mmol/g, mmHg·cm3/g STP
    // inverted (g/cm3 STP) by default; the pressure is named once.
    SetExactIsotherm();
    langmuir->resultsTable = 0;
    CBaseUnits& units = CBaseUnits::Instance();
    const int16_t was = units.GetSelectedUnit(GasAmountAdsorbed_T::Instance());
    for (auto [code, label] :
         {std::pair<int16_t, const char*>{26, "p/Q (mmHg\u00b7g/mmol)"},
          std::pair<int16_t, const char*>{27, "p/Q (mmHg\u00b7g/cm\u00b3 STP)"}}) {
        units.SetUnit(GasAmountAdsorbed_T::Instance(), code);
        ASSERT_TRUE(langmuir->DoPlotReport(list, 1));
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"Langmuir"));
        const auto* graph = dynamic_cast<const CReportGraphData*>(
            langmuir->GenerateReport(0, model, *section, list, nullptr));
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->GetAxis(1)->m_title.ToUtf8(), label);
    }
    units.SetUnit(GasAmountAdsorbed_T::Instance(), was);
}

// An adsorption branch followed by its desorption: the isotherm plot draws the points and the
// model up to the highest pressure only.
TEST_F(LangmuirReport, TheIsothermPlotEndsWhereThePressuresTurnBack) {
    SetExactIsotherm();
    for (double p : {500.0, 300.0, 100.0}) {
        CPressureData row;
        row.ValueAt(GAD::kAbsolute) = p;
        row.ValueAt(GAD::kRelative) = p / 760;
        row.ValueAt(GAD::kQuantity) = LangmuirQuantity(50, 0.05, p) + 1;
        data->m_points.push_back(row);
    }
    data->SetCounts(7, 3);
    langmuir->resultsTable = 0;
    langmuir->langmuirPlot = 0;
    langmuir->isothermPlot = 1;
    ASSERT_TRUE(langmuir->DoPlotReport(list, 1));
    CReportModel model;
    const CRSGraphCurveData* points = FirstPlotCurve(model);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetColumn(0)->GetNumbers().size(), 7u);
    EXPECT_DOUBLE_EQ(points->GetColumn(0)->GetNumbers().back(), 600);
    ASSERT_NE(points->GetLinked(), nullptr);
    EXPECT_EQ(points->GetLinked()->GetColumn(0)->GetNumbers().size(), 7u) << "the model's curve";
}

// Points interpolated at the report's own pressures need measured points around them: the
// default table (38 to 228 mmHg) cannot be interpolated on an isotherm that starts at 100 mmHg.
// The calculation stops with its message and every page is still drawn, without results.
TEST_F(LangmuirReport, AnInterpolationThatCannotBeMadeLeavesThePagesWithoutResults) {
    SetPoints({{100, 40}, {200, 45}, {300, 47}, {400, 48}});
    langmuir->interpolate = 1;
    langmuir->isothermPlot = 1;
    EXPECT_FALSE(langmuir->DoPlotReport(list, 1));
    ASSERT_EQ(langmuir->GetSelectedOutputCount(), 4) << "the error page and three others";
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Langmuir"));
    CReportDataItemBase* last = nullptr;
    for (int k = 0; k < 4; ++k) last = langmuir->GenerateReport(k, model, *section, list, last);
    SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtLangmuirInterpolation)))
        << CStr(cells.all).ToUtf8();
    EXPECT_EQ(langmuir->GetSurfaceArea(), 0);
}

TEST_F(LangmuirReport, TheOptionsRoundTripAndDamagedValuesTakeTheirDefaults) {
    langmuir->isothermPlot = 1;
    langmuir->langmuirPlotOptions.overlays = 1;
    langmuir->SetPressureRange(20, 500);
    langmuir->interpolate = 1;
    COutStream out;
    langmuir->Write(out);
    EXPECT_EQ(out.Bytes().size(), langmuir->GetDataSize());
    CLangmuirReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.isothermPlot, 1);
    EXPECT_EQ(back.langmuirPlotOptions.overlays, 1);
    EXPECT_EQ(back.fitLow, 20);
    EXPECT_EQ(back.fitHigh, 500);
    EXPECT_EQ(back.interpolate, 1);
    EXPECT_EQ(back.pressureTable.GetRowCount(), 6);

    CLangmuirReportType damaged;
    damaged.fitLow = -5;
    damaged.fitHigh = std::nan("");
    COutStream bad;
    damaged.Write(bad);
    CLangmuirReportType read;
    CInStream badIn(bad.Bytes());
    ASSERT_NE(read.Read(badIn), 0);
    EXPECT_EQ(read.fitLow, 0);
    EXPECT_EQ(read.fitHigh, 760);
}

}  // namespace

namespace {

TEST(LangmuirOldSettings, EachLayoutTakesItsTableAndPlot) {
    CStr messages;
    {
        std::vector<uint8_t> record(19604, 0);
        record[8468] = 1;
        CLangmuirReportType l;
        l.isothermPlot = 1;
        l.CreateOldConverter()->ConvertLayout1(messages, CLegacyRecord(record));
        EXPECT_EQ(l.resultsTable, 1);
        EXPECT_EQ(l.langmuirPlot, 1);
        EXPECT_EQ(l.isothermPlot, 0) << "the old layouts know no isotherm plot";
        EXPECT_EQ(l.fitHigh, 1000);
    }
    {
        // The third layout: switches at 70 and 71, the plot ranges as four reals at 72.
        CLegacyRecord block(std::vector<uint8_t>(100, 0));
        block.SetF32(72, 10.0f);
        block.SetF32(76, 500.0f);
        std::vector<uint8_t> bytes = block.Bytes();
        bytes[70] = 1;
        CLangmuirReportType l;
        l.CreateOldConverter()->ConvertLayout3(messages, CLegacyRecord(bytes), CStr(u"N2"));
        EXPECT_EQ(l.resultsTable, 1);
        EXPECT_EQ(l.langmuirPlot, 0);
        EXPECT_EQ(l.langmuirPlotOptions.xAuto, 0);
        EXPECT_EQ(l.langmuirPlotOptions.xHigh, 500);
        EXPECT_EQ(l.langmuirPlotOptions.yAuto, 1) << "a zero pair is autoscaled";
    }
    EXPECT_TRUE(messages.IsEmpty());
}

}  // namespace

namespace {

// A foreign instrument's file: the report options hand its record to the Langmuir report, which
// fits from 0 up to the file's highest pressure, whatever range it had before.
TEST(LangmuirOldSettings, AForeignFileSetsBothRangesFromZeroToItsHighestPressure) {
    CReportOptionsBase options;
    auto* langmuir = static_cast<CLangmuirReportType*>(
        options.AddReportType(std::make_unique<CLangmuirReportType>(), false));
    langmuir->pressureRange.Set(10, 500, 1);
    langmuir->fitLow = 20;
    langmuir->fitHigh = 400;
    qvx::CByteWriter record;
    record.PutZeros(CReportOptionsBase::kOldFamilyHighestPressureAt + sizeof(double));
    record.PutAt(CReportOptionsBase::kOldFamilyHighestPressureAt, 612.375);
    options.ImportOldIsothermSettings(CLegacyRecord(record.Take()));
    EXPECT_TRUE(options.IsSelected(104));
    EXPECT_EQ(langmuir->pressureRange.GetLow(), 0);
    EXPECT_EQ(langmuir->pressureRange.GetHigh(), 612.375);
    EXPECT_EQ(langmuir->pressureRange.GetFlag(), 0) << "the range is one of absolute pressures";
    EXPECT_EQ(langmuir->fitLow, 0);
    EXPECT_EQ(langmuir->fitHigh, 612.375);
}

}  // namespace
