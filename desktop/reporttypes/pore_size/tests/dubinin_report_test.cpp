// The Dubinin report type on isotherms generated from the Dubinin-Radushkevich and
// Dubinin-Astakhov equations: its outputs, tables, plots, stored options and options report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/psd_spc_values.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

// Runs the Dubinin report on isotherms computed from a known slope, intercept and exponent, so the
// expected results follow from the equation. The fixture holds one sample with its report options;
// a test sets methods and outputs, calls DoPlotReport to fit, then Generate to add one selected
// output to the model, and reads it back as text through Cells and DubRowValue. The fit has to
// come first, because tables and plots are made from its results. The last tests need no data:
// they check the pressure transformation and the width of the fit ranges on a bare report object.
constexpr double kDubTestR = 8.314462618e-3;  // kJ/(mol K)
constexpr double kDubTestT = 77.35;
constexpr double kDubTestBeta = 0.33;  // nitrogen's affinity coefficient by default

// The Dubinin-Astakhov equation: log10 q = log10 q0 - D log10^n(Po/P), q0 = 100 cm3/g STP.
// n = 2 is the Dubinin-Radushkevich equation. In the usual form W = W0 exp(-(A / (beta E))^n)
// with A = RT ln(Po/P), D = (RT ln 10)^n / (ln 10 (beta E)^n), so that
// E = RT ln 10 / ((D ln 10)^(1/n) beta).
double DubTestQuantity(double x, double d, double n) {
    // For x = 2e-4, d = 0.15 and n = 2 the logarithm is 3.69897, its square 13.68238, and the
    // quantity 100 x 10^-2.05236 = 0.886. x must not exceed 1: the logarithm would turn negative,
    // and a fractional n would then give NaN.
    return 100 * std::pow(10.0, -d * std::pow(std::log10(1 / x), n));
}
double DubTestEnergy(double d, double n) {
    return kDubTestR * kDubTestT * std::log(10.0) / std::pow(d * std::log(10.0), 1 / n) /
           kDubTestBeta;
}

// The first eight lie inside the default fit range and 0.2 lies above it. Tests rely on this split
// of 8 and 1, and on 2e-4 being the first point, whose transformed pressure is worked out by hand.
const std::vector<double> kDubTestPressures = {2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2, 0.2};

CStr DubT(unsigned id) {
    return CStr::CStrFromResource(id);
}

// Replaces the points already there, so a test can refill the fixture's sample with another
// isotherm. The counts are set separately from the points and must match them. The density factor
// turns the capacity of 100 into the volume 0.15468 expected throughout.
void DubTestData(GAD& data, const std::vector<double>& xs, double d, double n) {
    data.m_points.clear();
    for (double x : xs) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kAbsolute) = x * 760;
        row.ValueAt(GAD::kQuantity) = DubTestQuantity(x, d, n);
        data.m_points.push_back(row);
    }
    data.SetCounts(static_cast<uint16_t>(xs.size()), 0);
    data.m_densityConversionFactor = 0.0015468;
    data.m_crossSectionNm2 = 0.162;
    data.m_adsorptiveName = CStr(u"N2");
    data.m_analysisTemperatureK = kDubTestT;
}

class DubininReport : public ::testing::Test {
protected:
    DubininReport() {
        // The options take ownership of the report type and the list that of the data set; `dub`
        // and `data` are only borrowed pointers, kept so that tests can change both after the
        // hand-over.
        dub = static_cast<CDubininReportType*>(
            options.AddReportType(std::make_unique<CDubininReportType>(), true));
        dub->Flags = {1, 1, 0};
        dub->Doubles[DUB_EXPONENT] = 2;
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        list.InsertAt(0, std::move(set));
        DubTestData(*data, kDubTestPressures, 0.15, 2);
    }
    // An overlay sample of its own report options; `d` and `n` of its isotherm.
    GAD* AddOverlay(const std::vector<double>& xs, double d = 0.15, double n = 2) {
        // The data set keeps a pointer to its options, so these are held by unique_ptr: when the
        // vector grows, only the pointers move and the addresses stay valid. An overlay also needs
        // a Dubinin report of its own, because the preparation fits it with its own ranges and
        // methods and stops if there is none.
        overlayOptions.push_back(std::make_unique<CReportOptionsBase>());
        overlayOptions.back()->AddReportType(std::make_unique<CDubininReportType>(), true);
        auto set = std::make_unique<GAD>(nullptr, overlayOptions.back().get());
        GAD* overlay = set.get();
        DubTestData(*overlay, xs, d, n);
        list.InsertAt(list.GetCount(), std::move(set));
        return overlay;
    }
    std::vector<int> Kinds() const {
        std::vector<int> kinds;
        for (int i = 0; i < dub->GetSelectedOutputCount(); ++i)
            kinds.push_back(dub->GetOutputKind(i));
        return kinds;
    }
    // `output` is a position among the selected outputs, not a kind. It shifts as flags and
    // switches change, and by one more when an error table is put in front.
    CReportDataItemBase* Generate(int output) {
        // A section of its own for every output: a section of the same name would replace it.
        const CStr name = CStr::FromUtf8("Dubinin " + std::to_string(++sections));
        return dub->GenerateReport(output, model, *model.AddReportType(name), list, nullptr);
    }
    // Collects the sections of every output generated so far, oldest first. A label that occurs in
    // two of them is answered by DubRowValue with the value of the earlier one.
    satest::SCells Cells() {
        satest::SCells cells;
        int rows = 0, columns = 0;
        for (size_t s = 0; s < model.GetSectionCount(); ++s)
            model.GetSection(s)->ExportCells(cells, rows, columns);
        return cells;
    }

    // The options are declared before the list and are therefore destroyed after it, so the data
    // sets never outlive the options they point to.
    CReportOptionsBase options;
    std::vector<std::unique_ptr<CReportOptionsBase>> overlayOptions;
    CDubininReportType* dub = nullptr;
    GADList list;
    GAD* data = nullptr;
    CReportModel model;
    int sections = 0;
};

// The value cell after a row label, as text; empty when the label is not there.
std::u16string DubRowValue(const satest::SCells& cells, const CStr& label) {
    // Relies on the export placing a value directly behind its label and compares whole cells.
    // Writing i + 1 < size() avoids the wrap-around of size() - 1 for an empty export, and a label
    // in the last cell counts as having no value.
    for (size_t i = 0; i + 1 < cells.texts.size(); ++i)
        if (cells.texts[i] == label.Text()) return cells.texts[i + 1];
    return {};
}

// The cells of a stand-alone options table that `fill` fills.
satest::SCells DubStandAloneRows(const std::function<void(COptionTableBuilder&)>& fill) {
    CReportModel model;
    COptionTableBuilder t(nullptr, CStr(), 75, 775, model);
    fill(t);
    std::unique_ptr<CReportTableData> table = t.TakeTable();
    satest::SCells cells;
    int rows = 0, columns = 0;
    // No table comes back when `fill` added nothing, and the cells then stay empty. Tests use this
    // to check that a method adds no rows.
    if (table) table->ExportCells(cells, 0, 0, rows, columns);
    return cells;
}

// std::stod stops at the first character that is not part of the number, so a unit behind the
// value does no harm. Text without a number, such as the empty string of a missing row, throws and
// fails the test instead of passing for 0.
double DubLeadingNumber(const std::u16string& text) {
    return std::stod(CStr(text).ToUtf8());
}

// ---- outputs

TEST_F(DubininReport, TheOutputsFollowTheMethodsAndSwitchesInTheirOrder) {
    using K = CDubininReportType;
    const struct {
        std::array<uint16_t, 3> flags;
        std::array<uint16_t, 4> reports;
        std::vector<int> kinds;
    } cases[] = {
        {{1, 0, 1}, {1, 0, 0, 0}, {K::kKindAstakhovTable}},
        {{1, 1, 0},
         {1, 1, 1, 0},
         {K::kKindRadushkevichTable, K::kKindAstakhovTable, K::kKindRadushkevichPlot,
          K::kKindAstakhovPlot, K::kKindDistPlot}},
        {{0, 1, 0}, {1, 1, 1, 0}, {K::kKindRadushkevichTable, K::kKindRadushkevichPlot}},
        {{1, 0, 0}, {1, 1, 1, 0}, {K::kKindAstakhovTable, K::kKindAstakhovPlot, K::kKindDistPlot}},
        {{1, 1, 0},
         {0, 1, 1, 1},
         {K::kKindRadushkevichPlot, K::kKindAstakhovPlot, K::kKindDistPlot}},
        {{0, 0, 0}, {1, 1, 1, 1}, {}},
    };
    // One run is enough for all cases: the list of outputs is worked out from the current flags
    // and switches on each call. Tables come before plots and Radushkevich before Astakhov. The
    // distribution comes last and needs the Astakhov method; the fourth switch adds no output.
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    for (const auto& c : cases) {
        dub->Flags = c.flags;
        dub->Reports = c.reports;
        EXPECT_EQ(Kinds(), c.kinds)
            << c.flags[0] << c.flags[1] << " " << c.reports[0] << c.reports[1] << c.reports[2];
    }
    // The titles are those of the kinds.
    dub->Flags = {1, 1, 0};
    dub->Reports = {1, 1, 1, 0};
    EXPECT_EQ(dub->GetDefaultTitle(0), DubT(kTxtDubRadushkevichTitle));
    EXPECT_EQ(dub->GetDefaultTitle(3), DubT(kTxtDubAstakhovIsoTitle));
    EXPECT_NE(dub->GetDefaultTitle(4).ToUtf8().find('2'), std::string::npos)
        << "the distribution's title names the fitted exponent: "
        << dub->GetDefaultTitle(4).ToUtf8();
}

TEST_F(DubininReport, AFailedOverlayPutsTheErrorTableFirstAndIsDrawnEmpty) {
    AddOverlay({1e-3});  // one point: the preparation leaves it out
    dub->Flags = {0, 0, 0};
    dub->Reports = {1, 1, 1, 0};
    dub->IsoPlot.m_fifth = 1;
    ASSERT_TRUE(dub->DoPlotReport(list, 2));
    EXPECT_TRUE(dub->AnyFailed());
    EXPECT_EQ(Kinds(), std::vector<int>{CDubininReportType::kKindError})
        << "no method: the error table alone";
    dub->Flags = {0, 1, 0};
    EXPECT_EQ(Kinds(), (std::vector<int>{CDubininReportType::kKindError,
                                         CDubininReportType::kKindRadushkevichTable,
                                         CDubininReportType::kKindRadushkevichPlot}));
    auto* graph = dynamic_cast<CReportGraphData*>(Generate(2));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetCurveCount(), 2u);
    // The skipped overlay keeps an empty curve, so curve numbers still match data set numbers. The
    // sample's curve holds 8 values, not 9, because the point at 0.2 goes to the linked curve of
    // unfitted points.
    EXPECT_EQ(graph->GetCurve(1)->GetColumn(0)->GetValueCount(), 0u) << "the skipped overlay";
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(0)->GetValueCount(), 8u);
    // The error table lists why.
    Generate(0);
    EXPECT_TRUE(Cells().Has(DubT(kTxtDubTooFewPoints))) << CStr(Cells().all).ToUtf8();
}

TEST_F(DubininReport, OverlaysAreCalculatedOnlyForAPlotThatDrawsThem) {
    AddOverlay(kDubTestPressures);
    // An overlay counts only if three things agree: the plot's m_fifth is set, the plot is
    // selected, and a method that draws it is on. Otherwise the answer is 1, the sample alone,
    // whatever the list holds.
    const struct {
        std::array<uint16_t, 3> flags;
        std::array<uint16_t, 4> reports;
        uint16_t isoOverlay, distOverlay;
        int dataSets;
    } cases[] = {
        {{1, 1, 0}, {1, 1, 1, 0}, 0, 0, 1},
        {{0, 1, 0}, {0, 1, 0, 0}, 1, 0, 2},
        {{0, 1, 0}, {1, 0, 0, 0}, 1, 0, 1},  // the plot with the flag is not selected
        {{1, 0, 0}, {0, 0, 1, 0}, 0, 1, 2},
        {{0, 1, 0}, {0, 0, 1, 0}, 0, 1, 1},  // the distribution is drawn only with Astakhov
    };
    for (const auto& c : cases) {
        dub->Flags = c.flags;
        dub->Reports = c.reports;
        dub->IsoPlot.m_fifth = c.isoOverlay;
        dub->PoreDistPlot.m_fifth = c.distOverlay;
        EXPECT_EQ(dub->GetDataSetCount(list), c.dataSets)
            << c.flags[0] << c.flags[1] << " " << c.reports[1] << c.reports[2];
    }
}

TEST_F(DubininReport, ASecondRunAddsNoSecondHeadingOrSuccessMessage) {
    AddOverlay(kDubTestPressures);
    dub->Reports = {0, 1, 0, 0};
    dub->IsoPlot.m_fifth = 1;
    ASSERT_TRUE(dub->DoPlotReport(list, 2));
    const size_t first = dub->errors.size();
    ASSERT_TRUE(dub->DoPlotReport(list, 2));
    // An equal number of messages alone could hide an extra heading in place of another message,
    // so the headings are counted separately below.
    EXPECT_EQ(dub->errors.size(), first);
    size_t headings = 0;
    for (const CStr& e : dub->errors) headings += e == DubT(kTxtPrimaryNote) ? 1 : 0;
    EXPECT_EQ(headings, 1u);
}

// ---- tables

TEST_F(DubininReport, TheRadushkevichTableShowsTheLineOfTheGeneratingEquation) {
    // DR with D = 0.15: slope -0.15, intercept log10 100 = 2, capacity 100 cm3/g STP, micropore
    // volume 100 x 0.0015468 = 0.15468 cm3/g, area 100 x 6.02214e23 x 0.162e-18 / 22414 =
    // 435.258 m2/g, energy RT ln10 / sqrt(0.15 ln10) / 0.33 = 7.6356 kJ/mol (the program's
    // 2.303 for ln 10 moves it by 0.01 %). The point at 0.2 lies outside the fit range.
    dub->Flags = {0, 1, 0};
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    // Generate returns only the table of data columns. The rows with slope, volume and energy are
    // other items of the same section and are read through Cells.
    auto* dataTable = dynamic_cast<CReportTableData*>(Generate(0));
    ASSERT_NE(dataTable, nullptr);
    const satest::SCells cells = Cells();
    EXPECT_TRUE(cells.Has(DubT(kTxtDubRadushkevichTitle)));
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubSlope))), -0.15, 1e-6)
        << CStr(cells.all).ToUtf8();
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubIntercept))), 2, 1e-6);
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubCorrelation))), 1, 1e-6);
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubCapacity))), 100, 1e-2);
    const std::u16string volume = DubRowValue(cells, DubT(kTxtDubMicroporeVolume));
    EXPECT_NEAR(DubLeadingNumber(volume), 0.15468, 1e-6);
    EXPECT_NE(volume.find(DubT(kTxtDubUnitVolume).Text()), std::u16string::npos)
        << "a liquid volume in cm3/g: " << CStr(volume).ToUtf8();
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubArea))), 435.258, 0.01);
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubEnergy))), DubTestEnergy(0.15, 2),
                0.002);
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubAffinity))), 0.33, 1e-9);
    EXPECT_TRUE(DubRowValue(cells, DubT(kTxtDubExponent)).empty()) << "no exponent row";

    // Five data columns, the transformed pressure of the first point by hand:
    // log10(1 / 2e-4)^2 = 13.68238.
    ASSERT_EQ(dataTable->GetColumnCount(), 5u);
    EXPECT_EQ(dataTable->GetColumn(0)->m_title, dub->GetColumnTitle(DUB_COL_ABS_PRESSURE, true));
    EXPECT_EQ(dataTable->GetColumn(4)->GetCellText(0), CStr(u"13.68238"));
    // The table lists all nine points, including the one at 0.2 that took no part in the fit.
    EXPECT_EQ(dataTable->GetColumn(2)->GetRowCount(), kDubTestPressures.size());
}

TEST_F(DubininReport, TheAstakhovTableShowsTheLineAndExponentOfTheGeneratingEquation) {
    // DA with n = 3 and D = 0.05, the exponent entered: slope -0.05, intercept 2, capacity 100,
    // volume 0.15468 cm3/g, energy RT ln10 / (0.05 ln10)^(1/3) / 0.33 = 9.2243 kJ/mol.
    DubTestData(*data, kDubTestPressures, 0.05, 3);
    dub->Flags = {1, 0, 0};
    // The third flag is 0, so this exponent is used as entered and not fitted, which the row
    // checked further down confirms with a no.
    dub->Doubles[DUB_EXPONENT] = 3;
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    auto* dataTable = dynamic_cast<CReportTableData*>(Generate(0));
    ASSERT_NE(dataTable, nullptr);
    const satest::SCells cells = Cells();
    EXPECT_TRUE(cells.Has(DubT(kTxtDubAstakhovTitle)));
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubSlope))), -0.05, 1e-6)
        << CStr(cells.all).ToUtf8();
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubIntercept))), 2, 1e-6);
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubCapacity))), 100, 1e-2);
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubMicroporeVolume))), 0.15468, 1e-6);
    // The program's 2.303 for ln 10 moves the energy by about 0.001 here, a little more than with
    // exponent 2, and 0.002 leaves room for that.
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(cells, DubT(kTxtDubEnergy))), DubTestEnergy(0.05, 3),
                0.002);
    EXPECT_EQ(CStr(DubRowValue(cells, DubT(kTxtDubExponent))).ToUtf8(), "3.0000 ");
    EXPECT_EQ(DubRowValue(cells, DubT(kTxtDubExponentFitted)), DubT(kTxtDubNo).Text());
    EXPECT_FALSE(DubRowValue(cells, DubT(kTxtDubModeWidth)).empty());
    // This is the unrounded result, so it can be held to 1e-9, while the volume read from the
    // table's text is good only to its printed digits.
    EXPECT_NEAR(dub->GetAstakhovPoreVolume(), 0.15468, 1e-9);

    // Six data columns; the transformed pressure takes the exponent: 3.698970^3 = 50.61071.
    ASSERT_EQ(dataTable->GetColumnCount(), 6u);
    EXPECT_EQ(dataTable->GetColumn(4)->GetCellText(0), CStr(u"50.61071"));
    EXPECT_EQ(dataTable->GetColumn(4)->m_title, dub->GetColumnTitle(DUB_COL_TRANSFORMED, false));
    EXPECT_NE(dataTable->GetColumn(4)->m_title.ToUtf8().find('3'), std::string::npos);
    EXPECT_EQ(dataTable->GetColumn(5)->m_title, dub->GetColumnTitle(DUB_COL_DISTRIBUTION, false));
}

TEST_F(DubininReport, TheColumnSlotsArePackedForEachTable) {
    using A = std::array<uint16_t, 6>;
    // The Radushkevich slots come from the chosen ones by dropping codes that table cannot show
    // and moving the later ones up, while zeros keep their place. {0,3,0,6,1,0} loses the 6, the 1
    // moves from the fifth slot to the fourth, and two columns result against three for Astakhov.
    // A code may occur twice, as the 1 in the second case.
    const struct {
        A columns, radushkevich;
        size_t astakhovColumns, radushkevichColumns;
    } cases[] = {
        {{2, 1, 3, 4, 5, 6}, {2, 1, 3, 4, 5, 0}, 6, 5},  // the distribution is Astakhov's
        {{1, 2, 3, 4, 5, 1}, {1, 2, 3, 4, 5, 0}, 6, 5},  // room for five columns only
        {{7, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1, 0},
        {{0, 3, 0, 6, 1, 0}, {0, 3, 0, 1, 0, 0}, 3, 2},  // empty slots leave no gap
        {{9, 4, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0}, 1, 1},  // a code no table knows: no column
    };
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    dub->Reports = {1, 0, 0, 0};
    for (const auto& c : cases) {
        dub->Columns.codes = c.columns;
        auto* dr = dynamic_cast<CReportTableData*>(Generate(0));
        auto* da = dynamic_cast<CReportTableData*>(Generate(1));
        // A table without columns is still a table: in the third case the Radushkevich one has
        // none, and the pointer must not be null.
        ASSERT_TRUE(dr && da);
        EXPECT_EQ(dub->RadushkevichColumns.codes, c.radushkevich) << c.columns[0] << c.columns[1];
        EXPECT_EQ(dr->GetColumnCount(), c.radushkevichColumns) << c.columns[0] << c.columns[1];
        EXPECT_EQ(da->GetColumnCount(), c.astakhovColumns) << c.columns[0] << c.columns[1];
    }
}

TEST_F(DubininReport, WithoutResultsTheColumnsAreRefusedWithTheMessage) {
    EXPECT_FALSE(dub->GenerateColumns());
    ASSERT_FALSE(dub->errors.empty());
    // rfind with start position 0 can match only at the very beginning, so this asks whether the
    // message starts with that number.
    EXPECT_EQ(dub->errors.back().ToUtf8().rfind("1018-", 0), 0u) << dub->errors.back().ToUtf8();
}

// ---- plots

TEST_F(DubininReport, TheTransformedPlotSplitsTheFittedPointsFromTheOthersUnderItsLine) {
    dub->Reports = {0, 1, 0, 0};
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    auto* graph = dynamic_cast<CReportGraphData*>(Generate(0));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetTitleItem()->GetText(), DubT(kTxtDubRadushkevichIsoTitle));
    ASSERT_EQ(graph->GetCurveCount(), 1u);
    const CRSGraphCurveData* curve = graph->GetCurve(0);
    const CRSGraphCurveData* other = curve->GetLinked();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(curve->GetColumn(0)->GetValueCount(), 8u);
    ASSERT_EQ(other->GetColumn(0)->GetValueCount(), 1u) << "0.2 lies outside the fit range";
    // For 0.2 the logarithm of 5 is 0.69897, so the point sits at x = 0.48856 and y = 2 - 0.15 x
    // 0.48856 = 1.92672. It lies on the line although it was not used for it.
    EXPECT_NEAR(other->GetColumn(0)->GetNumbers()[0], std::pow(std::log10(5.0), 2), 1e-12);
    EXPECT_NEAR(other->GetColumn(1)->GetNumbers()[0], std::log10(DubTestQuantity(0.2, 0.15, 2)),
                1e-12);
    ASSERT_NE(curve->GetFitLine(), nullptr);
    EXPECT_NEAR(curve->GetFitLine()->m_curve.GetCoefficient(1), -0.15, 1e-9);
    EXPECT_NEAR(curve->GetFitLine()->m_curve.GetCoefficient(0), 2, 1e-9);
}

TEST_F(DubininReport, ThePlotOptionsSetTheAxesOverlaysAndShownCurves) {
    AddOverlay(kDubTestPressures, 0.1, 2);
    dub->Reports = {0, 1, 1, 0};
    dub->Flags = {1, 0, 1};
    dub->IsoPlot.m_xAuto = 0;
    // The minimum is entered above the maximum. The axis then stores the ordered pair 5 and 20 and
    // notes the reversal in a separate byte, so the plot runs from 20 down to 5.
    dub->IsoPlot.m_xMin = 20;
    dub->IsoPlot.m_xMax = 5;
    dub->IsoPlot.m_fifth = 0;
    dub->PoreDistPlot.m_fifth = 1;
    dub->PoreDistPlot.m_showFirst = dub->PoreDistPlot.m_showSecond = 0;
    ASSERT_TRUE(dub->DoPlotReport(list, 2));
    // A failed overlay would put the error table at position 0, and Generate(0) below would no
    // longer return the transformed plot.
    ASSERT_FALSE(dub->AnyFailed());
    ASSERT_EQ(Kinds(), (std::vector<int>{CDubininReportType::kKindAstakhovPlot,
                                         CDubininReportType::kKindDistPlot}));

    auto* iso = dynamic_cast<CReportGraphData*>(Generate(0));
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(iso->GetCurveCount(), 1u) << "no overlay without the plot's overlay flag";
    const CRSGraphAxisData* x = iso->FindAxis(1);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->m_storedMin, 5);
    EXPECT_EQ(x->m_storedMax, 20);
    EXPECT_EQ(x->m_furtherBytes[0], 1) << "reversed";

    auto* dist = dynamic_cast<CReportGraphData*>(Generate(1));
    ASSERT_NE(dist, nullptr);
    ASSERT_EQ(dist->GetCurveCount(), 2u) << "the overlay with the distribution's flag";
    // The distribution takes all nine points; it is not split at the fit range as the transformed
    // plot is.
    EXPECT_EQ(dist->GetCurve(0)->GetColumn(0)->GetValueCount(), kDubTestPressures.size());
    std::vector<uint8_t> shown;
    for (size_t i = 0; i < dist->GetCurveCount(); ++i) shown.push_back(dist->GetCurve(i)->m_shown);
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 0})) << "both display flags off: hidden";
}

TEST_F(DubininReport, StatisticalProcessControlTakesTheCapacityOfTheMethodsThatRan) {
    dub->Flags = {0, 1, 0};
    // Starts at a value no capacity can have, so a call that reports success without storing
    // anything would be noticed.
    double value = -1;
    EXPECT_FALSE(TakePoreSizeSPCValue(*dub, 130, value)) << "nothing before a run";
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    // The generating capacity q0 = 100 cm3/g STP.
    ASSERT_TRUE(TakePoreSizeSPCValue(*dub, 130, value));
    EXPECT_NEAR(value, 100, 1e-6);
    EXPECT_FALSE(TakePoreSizeSPCValue(*dub, 128, value)) << "the Astakhov method did not run";
    EXPECT_FALSE(TakePoreSizeSPCValue(*dub, 141, value)) << "a Horvath-Kawazoe code";
}

// ---- the interactive editor's rows

satest::SCells DubEditorRows(const CDubininReportType& dub, int fit) {
    return DubStandAloneRows([&](COptionTableBuilder& t) { dub.AddResultRows(t, fit); });
}

TEST_F(DubininReport, TheEditorRowsSayWhyThereAreNoResults) {
    using K = CDubininReportType;
    EXPECT_EQ(DubRowValue(DubEditorRows(*dub, K::kFitRadushkevich), DubT(kTxtDubNoResults)),
              DubT(kTxtDubNoResultsValue).Text())
        << "before a run";
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    const satest::SCells dr = DubEditorRows(*dub, K::kFitRadushkevich);
    EXPECT_NEAR(DubLeadingNumber(DubRowValue(dr, DubT(kTxtDubMicroporeVolume))), 0.15468, 1e-6);
    EXPECT_TRUE(DubRowValue(dr, DubT(kTxtDubModeWidth)).empty()) << "Astakhov's alone";
    EXPECT_FALSE(DubRowValue(DubEditorRows(*dub, K::kFitAstakhov), DubT(kTxtDubModeWidth)).empty());
    EXPECT_TRUE(DubRowValue(DubEditorRows(*dub, 7), DubT(kTxtDubEnergy)).empty())
        << "no rows for a fit that is neither";

    // Two points in the Radushkevich range: no line worth showing.
    dub->RadushkevichLow = 0.015;
    dub->RadushkevichHigh = 0.05;
    dub->Flags = {1, 0, 0};  // the Radushkevich fit still runs, the report asks for Astakhov
    ASSERT_TRUE(dub->DoPlotReport(list, 1));
    ASSERT_EQ(dub->GetResult(0)->drFitCount, 2u);
    EXPECT_EQ(DubRowValue(DubEditorRows(*dub, K::kFitRadushkevich), DubT(kTxtDubNoResults)),
              DubT(kTxtDubTooFewFitted).Text());
}

// ---- the transformed axis

TEST(DubininTransform, PressuresAndAxisPositionsConvertBothWays) {
    const CDubininReportType dub;
    // The position is the square of log10(1/p): 0.01 gives 2 squared, 4. A pressure of 0 has no
    // logarithm and is treated as 1e-9, which gives 9 squared, 81, the same as 1e-9 itself.
    const struct { double p, x; } cases[] = {{0, 81}, {1e-9, 81}, {0.01, 4}, {0.1, 1}, {1, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(dub.TransformPressure(c.p, false), c.x, 1e-12) << c.p;
        EXPECT_NEAR(dub.TransformPressure(c.p, true), c.x, 1e-12) << "exponent 2 before a fit";
    }
    // The way back is 10^-sqrt(x), so 81 leads to 1e-9 and 4 to 0.01. The tolerances are scaled to
    // these results; a fixed 1e-12 would be a thousandth of the first one. A pressure of 0 does
    // not survive the round trip and returns as 1e-9.
    EXPECT_NEAR(dub.UntransformX(81, false), 1e-9, 1e-21);
    EXPECT_NEAR(dub.UntransformX(4, false), 0.01, 1e-15);
    // Without the limit the logarithm of 0.1 is -1 and its square 1, so a pressure of 10 would
    // land on the position of 0.1.
    EXPECT_EQ(dub.TransformPressure(10, false), 0) << "above saturation: the axis' origin";
}

// ---- the range check of the options header

TEST(DubininRangeCheck, ARangeBelowTwoDecadesWarns) {
    // The span is log10(high) - log10(low): 2.7 for 0.0001 to 0.05 and 1.7 for 0.001 to 0.05. In
    // the last case 1e-9 replaces the logarithm, not the pressure, so the span is about -1.3 and
    // warns; a pressure of 1e-9 would give 7.7 decades and pass.
    const struct {
        double low, high, astakhovLow, astakhovHigh;
        bool warns;
    } cases[] = {
        {0.0001, 0.05, 0.0001, 0.05, false},  // 2.7 decades
        {0.001, 0.05, 0.0001, 0.05, true},    // 1.7 decades
        {0.0001, 0.05, 0.001, 0.05, true},    // the Astakhov range alone
        {0, 0.05, 0.0001, 0.05, true},        // log of 0 taken as 1e-9 itself
    };
    for (const auto& c : cases) {
        CDubininReportType dub;
        dub.RadushkevichLow = c.low;
        dub.RadushkevichHigh = c.high;
        dub.AstakhovLow = c.astakhovLow;
        dub.AstakhovHigh = c.astakhovHigh;
        // The check looks only at the limits in the options, so an empty list is enough. Its
        // return value true means a warning, not success.
        GADList none;
        EXPECT_EQ(dub.CalculateAndCheck(none), c.warns) << c.low << " " << c.astakhovLow;
        // The header row must reach the same verdict as the check: it returns it and also shows it
        // as text, so both are compared with the expected case.
        const satest::SCells cells = DubStandAloneRows(
            [&](COptionTableBuilder& t) { EXPECT_EQ(dub.AddRangeSpanRow(&t), c.warns); });
        EXPECT_EQ(DubRowValue(cells, DubT(kTxtDubRangeSpan)),
                  DubT(c.warns ? kTxtDubRangeNarrow : kTxtDubPassed).Text());
    }
}

}  // namespace
