// The DFT report's step-by-step calculation for its interactive editor: one calculation per call,
// the data sets first and then the smoothing sweep, a new run once complete; and the sweep's
// helpers that pick the step nearest a smoothing value and take its result.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"
#include "desktop/reporttypes/isotherm/tests/dft_test_support.h"

namespace {

// Options that keep imported pore distributions, as a sample's do.
class CDftStepsOptions : public CReportOptionsBase {
public:
    CImportedPoreDataSetList* GetImportedPoreDataSets() override { return &imported; }
    const CImportedPoreDataSetList* GetImportedPoreDataSets() const override { return &imported; }
    CImportedPoreDataSetList imported;
};

class DftSteps : public ::testing::Test {
protected:
    DftSteps() {
        dft = static_cast<CDFTPoreSizeReportType*>(
            options.AddReportType(std::make_unique<CDFTPoreSizeReportType>(), true));
        // Two data sets made by the kernel from 200 m2/g in 12 A slits (and 100 m2/g for the
        // second).
        for (double area : {200.0, 100.0}) {
            auto set = std::make_unique<GAD>(nullptr, &options);
            dfttest::FillSlitIsotherm(*set, area, 0);
            list.InsertAt(list.GetCount(), std::move(set));
        }
    }
    static std::shared_ptr<qvx::CDFTCalc> Made(double lambda) {
        qvx::SDFTInput in;
        in.lambda = lambda;
        return std::make_shared<qvx::CDFTCalc>(in);
    }

    dfttest::CSlitKernelModels models{testing::TempDir(), "dftsteps"};
    CDftStepsOptions options;
    CDFTPoreSizeReportType* dft = nullptr;
    GADList list;
};

}  // namespace

TEST_F(DftSteps, EachCallAddsOneCalculationUntilTheSweepIsCompleteThenARunStartsOver) {
    dft->interactive = true;
    dft->regularization.chosen = 3;
    const int sets = dft->GetDataSetCount(list);
    ASSERT_GE(sets, 1);
    const size_t calls = static_cast<size_t>(sets) + CDFTReportType::kSmoothingSteps;
    for (size_t call = 1; call <= calls; ++call) {
        ASSERT_FALSE(dft->IsCalculationComplete(list)) << "before call " << call;
        ASSERT_TRUE(dft->DoPlotReport(list, sets));
        EXPECT_EQ(dft->GetCalcCount() + dft->GetSmoothingCalcCount(), call);
    }
    ASSERT_TRUE(dft->IsCalculationComplete(list));
    ASSERT_EQ(dft->GetCalcCount(), static_cast<size_t>(sets));
    // The data sets' calculations use the chosen smoothing; sweep step k uses value k.
    EXPECT_DOUBLE_EQ(dft->calcs[0]->m_lambda, dft->regularization.GetSelectedValue());
    for (size_t k = 0; k < CDFTReportType::kSmoothingSteps; ++k)
        EXPECT_DOUBLE_EQ(dft->smoothingCalcs[k]->m_lambda, dft->regularization.GetValue(k)) << k;
    // The fit of the first data set gives back the area that made it (within 0.5 %).
    EXPECT_NEAR(dft->calcs[0]->GetTotalArea(), 200, 1.0);

    // Complete: the next call starts a new run with the first data set's calculation.
    ASSERT_TRUE(dft->DoPlotReport(list, sets));
    EXPECT_EQ(dft->GetCalcCount(), 1u);
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 0u);
    // A count of no data sets is refused in this mode too.
    EXPECT_FALSE(dft->DoPlotReport(list, 0));
}

TEST_F(DftSteps, TheNearestSweepStepCountsStepZeroAsOneMillionth) {
    dft->regularization.chosen = 7;
    EXPECT_EQ(dft->FindNearestScanIndex(0.05), 7) << "no sweep yet: the chosen index";
    dft->regularization.values[1] = 0.001;
    dft->regularization.values[2] = 0.01;
    dft->regularization.values[3] = 0.1;  // no sweep step for it yet
    for (double v : {0.0, 0.001, 0.01}) dft->smoothingCalcs.push_back(Made(v));
    struct SCase {
        double value;
        int step;
    } cases[] = {{2e-6, 0}, {0.0003, 0}, {0.0008, 1}, {0.006, 2}, {0.5, 2}, {0.0, 0}};
    for (const SCase& c : cases) EXPECT_EQ(dft->FindNearestScanIndex(c.value), c.step) << c.value;
}

TEST_F(DftSteps, TheChosenSweepStepBecomesTheResultOnlyOnceTheSweepHasIt) {
    dft->regularization.values[2] = 0.01;
    dft->regularization.chosen = 2;
    dft->calcs.push_back(Made(0.5));
    dft->smoothingCalcs.push_back(Made(0));
    dft->smoothingCalcs.push_back(Made(0.001));
    const auto before = dft->calcs[0];
    dft->UseSelectedSmoothing();
    EXPECT_EQ(dft->calcs[0], before) << "the sweep has no step 2 yet";
    dft->smoothingCalcs.push_back(Made(0.01));
    dft->UseSelectedSmoothing();
    EXPECT_EQ(dft->calcs[0], dft->smoothingCalcs[2]);

    dft->DropLastSmoothingCalc();
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 2u);
    dft->ClearCalcs();
    EXPECT_TRUE(dft->IsNothingComputed());
    dft->DropLastSmoothingCalc();
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 0u);
}

namespace {

struct SDftCurve {
    CReportModel model;
    CReportGraphData graph;
    CRSGraphCurveData* curve;
    SDftCurve() : curve(graph.AddCurve(CStr(u"c"), model.NewColumn(), 1, model.NewColumn(), 2)) {}
    std::vector<double> X() const { return curve->GetColumn(0)->GetNumbers(); }
    std::vector<double> Y() const { return curve->GetColumn(1)->GetNumbers(); }
};

}  // namespace

TEST_F(DftSteps, AResultGraphKindDrawsItsSeriesOverTheWidths) {
    ASSERT_TRUE(dft->DoPlotReport(list, 1));
    const qvx::CDFTCalc& calc = *dft->calcs.front();
    ASSERT_EQ(calc.m_error, qvx::CDFTCalc::eNoError);
    const size_t n = calc.m_widths.size();
    ASSERT_GT(n, 10u);
    struct SCase {
        int kind;
        bool drawn;
    } cases[] = {{0, false}, {1, false}, {2, true},  {3, true}, {4, true},  {5, true},
                 {6, true},  {7, true},  {8, false}, {9, true}, {10, true}, {11, false}};
    for (const SCase& c : cases) {
        SDftCurve curve;
        CDFTReportType::FillResultSeries(curve.curve, calc, c.kind);
        EXPECT_EQ(curve.X().size(), c.drawn ? n : 0u) << c.kind;
        EXPECT_EQ(curve.Y().size(), curve.X().size()) << c.kind;
    }
    SDftCurve cumulative;
    CDFTReportType::FillResultSeries(cumulative.curve, calc, CDFTResultGraph::kCumVolume);
    EXPECT_EQ(cumulative.Y(), calc.m_volumeCumulative);
    // Widths in the analyst's length unit: nanometres here, a tenth of the angstrom values.
    ASSERT_EQ(cumulative.X().size(), n);
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(cumulative.X()[i], calc.m_widths[i] / 10, 1e-12);

    // A series not as long as the widths is not drawn against them.
    qvx::CDFTCalc broken{qvx::SDFTInput()};
    broken.m_widths = {10, 20, 30};
    broken.m_volumeCumulative = {0.1, 0.2};
    SDftCurve none;
    CDFTReportType::FillResultSeries(none.curve, broken, CDFTResultGraph::kCumVolume);
    EXPECT_TRUE(none.X().empty());
}

TEST_F(DftSteps, TheSampleAndReferencePartsOfTheIsothermsSplitWhereTheSampleEnds) {
    qvx::CDFTCalc calc{qvx::SDFTInput()};
    calc.m_x = {0.01, 0.1, 0.5, 0.2};
    calc.m_y = {10, 20, 30, 15};
    calc.m_firstPointCount = 3;
    calc.m_fitPressures = {0.01, 0.1, 0.2};
    calc.m_fitValues = {11, 21, 14};
    calc.m_fitRowsFromFirst = 2;
    SDftCurve measured, reference, fit, referenceFit;
    CDFTReportType::FillSampleMeasuredCurve(measured.curve, calc);
    CDFTReportType::FillReferenceMeasuredCurve(reference.curve, calc);
    CDFTReportType::FillSampleFitCurve(fit.curve, calc);
    CDFTReportType::FillReferenceFitCurve(referenceFit.curve, calc);
    EXPECT_EQ(measured.X().size(), 3u);
    ASSERT_EQ(reference.X().size(), 1u);
    EXPECT_DOUBLE_EQ(reference.X()[0], DPressureRel::Formatter().ToDisplayUnits(0.2));
    EXPECT_EQ(fit.X().size(), 2u);
    ASSERT_EQ(referenceFit.Y().size(), 1u);
    EXPECT_DOUBLE_EQ(referenceFit.Y()[0], DVolumeAds::Formatter().ToDisplayUnits(14));
}

TEST_F(DftSteps, TheReferenceCurveMarksThePointsInsideItsRangeThatThisReportUses) {
    CDFTDualModelReportType dual;
    dual.dualPressureRange.SetLow(0.02);
    dual.dualPressureRange.SetHigh(0.3);
    // The third point is flagged as left out; the fifth lies beyond the flags (counts as used).
    dual.referencePoints = {{0.01, 1}, {0.05, 2}, {0.1, 3}, {0.5, 4}, {0.25, 5}};
    dual.referencePointFlags = {0, 0, 1, 0};
    SDftCurve curve;
    const size_t columnsBefore = curve.model.GetColumns().GetCount();
    EXPECT_EQ(dual.FillReferenceCurve(curve.curve, curve.model), 5u);
    EXPECT_EQ(curve.X().size(), 5u);
    EXPECT_DOUBLE_EQ(curve.Y()[4], DVolumeAds::Formatter().ToDisplayUnits(5));
    CDataSetColumn* use = curve.curve->GetColumn(4);
    ASSERT_NE(use, nullptr) << "the use column is bound to the curve";
    EXPECT_EQ(use->GetNumbers(), (std::vector<double>{0, 1, 0, 0, 1}));
    // A second fill reuses the column it bound.
    dual.referencePointFlags = {0, 1};
    EXPECT_EQ(dual.FillReferenceCurve(curve.curve, curve.model), 5u);
    EXPECT_EQ(curve.curve->GetColumn(4), use);
    EXPECT_EQ(curve.model.GetColumns().GetCount(), columnsBefore + 1);
    EXPECT_EQ(use->GetNumbers(), (std::vector<double>{0, 0, 1, 0, 1}));
    // No reference points: nothing drawn and nothing to mark.
    dual.referencePoints.clear();
    EXPECT_EQ(dual.FillReferenceCurve(curve.curve, curve.model), 0u);
    EXPECT_TRUE(curve.X().empty());
}

TEST_F(DftSteps, ImportedDistributionsAreDrawnBesideTheInteractiveResultOnceItIsComplete) {
    // 0.1 cm3/g in pores of 10-20 A and 0.2 in 20-40 A (cumulated from the largest pores).
    ASSERT_TRUE(options.imported.Add(
        CImportedPoreDataSet(CStr(u"Reference silica"), {10, 20, 40}, {0.1, 0.2}, 0, 0)));
    ASSERT_TRUE(options.imported.Add(
        CImportedPoreDataSet(CStr(u"Carbon"), {10, 20, 40}, {0.3, 0.1}, 0, 0)));
    const int sets = dft->GetDataSetCount(list);
    ASSERT_EQ(sets, 2);
    auto curveNames = [](const CReportGraphData& g) {
        std::vector<std::string> names;
        for (size_t i = 0; i < g.GetCurveCount(); ++i)
            names.push_back(g.GetCurve(i)->GetTitle().ToUtf8());
        return names;
    };
    {
        // Outside the interactive editor the result graph keeps to its own curves.
        CReportModel model;
        CReportGraphData graph;
        dft->AddImportedCurves(model, graph, list);
        EXPECT_EQ(graph.GetCurveCount(), 4u) << "two curves per data set";
    }
    dft->interactive = 1;
    CReportModel model;
    CReportGraphData graph;
    dft->AddImportedCurves(model, graph, list);
    const std::vector<std::string> names = curveNames(graph);
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[4], "Reference silica : " + CStr::CStrFromResource(7568).ToUtf8());
    EXPECT_EQ(names[7], "Carbon : " + CStr::CStrFromResource(7577).ToUtf8());
    EXPECT_EQ(graph.GetCurve(4)->GetAxis(1), 2);
    EXPECT_EQ(graph.GetCurve(5)->GetAxis(1), 3) << "the per-width curve on the second y axis";

    dft->FillImportedCurves(graph, list);
    EXPECT_EQ(graph.GetCurve(4)->GetColumn(0)->GetValueCount(), 0u)
        << "nothing imported is drawn before the calculation is complete";
    for (int call = 0; call < sets + static_cast<int>(CDFTReportType::kSmoothingSteps); ++call)
        ASSERT_TRUE(dft->DoPlotReport(list, sets));
    ASSERT_TRUE(dft->IsCalculationComplete(list));
    dft->FillImportedCurves(graph, list);
    EXPECT_FALSE(graph.GetCurve(0)->GetColumn(0)->GetNumbers().empty())
        << "the sample's own result is drawn";
    const std::vector<double> cumulative = graph.GetCurve(4)->GetColumn(1)->GetNumbers();
    ASSERT_FALSE(cumulative.empty());
    EXPECT_NEAR(*std::max_element(cumulative.begin(), cumulative.end()), 0.3, 1e-12)
        << "the first distribution's total pore volume";
    EXPECT_FALSE(graph.GetCurve(7)->GetColumn(1)->GetNumbers().empty());

    // Switched off, or on the surface-energy report, no imported curves are added.
    dft->EnableImportedData(false);
    CReportGraphData off;
    dft->AddImportedCurves(model, off, list);
    EXPECT_EQ(off.GetCurveCount(), 4u);
}

TEST_F(DftSteps, AVolumeGraphOfTheReportDrawsTheImportedDistributionsAsItsSecondCurve) {
    ASSERT_TRUE(options.imported.Add(
        CImportedPoreDataSet(CStr(u"Reference silica"), {10, 20, 40}, {0.1, 0.2}, 0, 0)));
    ASSERT_TRUE(options.imported.Add(
        CImportedPoreDataSet(CStr(u"Carbon"), {10, 20, 40}, {0.3, 0.1}, 0, 0)));
    ASSERT_TRUE(dft->DoPlotReport(list, 1));
    // The pages of the cumulative-volume and cumulative-area graphs, both asked for the imported
    // distributions; only the volume graph can draw them.
    const struct {
        uint16_t type;
        std::vector<std::string> curves;
    } cases[] = {
        {CDFTResultGraph::kCumVolume, {"", "Reference silica", "Carbon"}},
        {CDFTResultGraph::kCumArea, {""}},
    };
    for (const auto& c : cases) {
        int output = -1;
        for (int k = 0; k < dft->GetSelectedOutputCount(); ++k)
            if (CDFTSubReport* s = dft->FindSelectedSubReport(k); s && s->GetGraphType() == c.type)
                output = k;
        ASSERT_GE(output, 0) << c.type;
        auto* graphReport = dynamic_cast<CDFTResultGraph*>(dft->FindSelectedSubReport(output));
        ASSERT_NE(graphReport, nullptr);
        graphReport->secondCurve = CDFTResultGraph::kImported;
        CReportModel model;
        CReportTypeData* section = model.AddReportType(dft->GetDefaultTitle(output));
        dft->GenerateReport(output, model, *section, list, nullptr);
        CReportGraphData* graph = nullptr;
        for (size_t i = 0; i < section->GetItemCount(); ++i)
            if (auto* g = dynamic_cast<CReportGraphData*>(section->GetItem(i))) graph = g;
        ASSERT_NE(graph, nullptr) << c.type;
        ASSERT_EQ(graph->GetCurveCount(), c.curves.size()) << c.type;
        for (size_t i = 1; i < c.curves.size(); ++i) {
            EXPECT_EQ(graph->GetCurve(i)->GetTitle().ToUtf8(), c.curves[i]);
            const std::vector<double> y = graph->GetCurve(i)->GetColumn(1)->GetNumbers();
            ASSERT_FALSE(y.empty());
            // Cumulated from the largest pores: the total at the smallest width.
            EXPECT_NEAR(*std::max_element(y.begin(), y.end()), i == 1 ? 0.3 : 0.4, 1e-12);
        }
    }
}

// The volume graphs of the report read widths in the analyst's length unit, as the imported
// distributions drawn beside them do, and dV/dw per that unit: angstrom keeps the calculation's
// numbers, nanometres divide the widths by 10 and multiply dV/dw by 10 (1 nm = 10 A).
TEST_F(DftSteps, TheVolumeGraphsReadWidthsAndDensitiesInTheAnalystsLengthUnit) {
    ASSERT_TRUE(options.imported.Add(
        CImportedPoreDataSet(CStr(u"Reference silica"), {10, 20, 40}, {0.1, 0.2}, 0, 0)));
    ASSERT_TRUE(dft->DoPlotReport(list, 1));
    const qvx::CDFTCalc& calc = *dft->calcs.front();
    const std::vector<double> perAngstrom =
        CDFTResultGraph::GetValues(calc, CDFTResultGraph::kVolumePerWidth);
    CBaseUnits& units = CBaseUnits::Instance();
    struct SRestore {
        int16_t length;
        ~SRestore() { CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), length); }
    } restore{units.GetSelectedUnit(SmallLength_T::Instance())};
    const struct {
        int16_t unit;
        const char16_t* name;
        double widthFactor;
    } cases[] = {{1, u"Å", 1.0}, {0, u"nm", 0.1}};
    for (const auto& c : cases) {
        units.SetUnit(SmallLength_T::Instance(), c.unit);
        int output = -1;
        for (int k = 0; k < dft->GetSelectedOutputCount(); ++k)
            if (CDFTSubReport* s = dft->FindSelectedSubReport(k);
                s && s->GetGraphType() == CDFTResultGraph::kVolumePerWidth)
                output = k;
        ASSERT_GE(output, 0);
        auto* page = dynamic_cast<CDFTResultGraph*>(dft->FindSelectedSubReport(output));
        ASSERT_NE(page, nullptr);
        page->secondCurve = CDFTResultGraph::kImported;
        page->xAxis.automatic = 0;
        page->xAxis.minimum = 20;
        page->xAxis.maximum = 500;
        CReportModel model;
        CReportTypeData* section = model.AddReportType(dft->GetDefaultTitle(output));
        dft->GenerateReport(output, model, *section, list, nullptr);
        CReportGraphData* graph = nullptr;
        for (size_t i = 0; i < section->GetItemCount(); ++i)
            if (auto* g = dynamic_cast<CReportGraphData*>(section->GetItem(i))) graph = g;
        ASSERT_NE(graph, nullptr) << c.unit;
        ASSERT_EQ(graph->GetCurveCount(), 2u) << c.unit;
        const std::vector<double> x = graph->GetCurve(0)->GetColumn(0)->GetNumbers();
        const std::vector<double> y = graph->GetCurve(0)->GetColumn(1)->GetNumbers();
        ASSERT_EQ(x.size(), calc.m_widths.size());
        ASSERT_EQ(y.size(), perAngstrom.size());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_NEAR(x[i], calc.m_widths[i] * c.widthFactor, 1e-9) << c.unit;
            EXPECT_NEAR(y[i], perAngstrom[i] / c.widthFactor, 1e-9) << c.unit;
        }
        // The imported set's bins of 10-20 and 20-40 A centre on 15 and 30 A.
        const std::vector<double> ix = graph->GetCurve(1)->GetColumn(0)->GetNumbers();
        ASSERT_EQ(ix.size(), 2u);
        EXPECT_NEAR(ix[0], 15 * c.widthFactor, 1e-9) << c.unit;
        const CStr unit(c.name);
        EXPECT_NE(graph->GetAxis(size_t{0})->m_title.Text().find(unit.Text()), std::u16string::npos)
            << graph->GetAxis(size_t{0})->m_title.ToUtf8();
        EXPECT_NE(graph->GetAxis(size_t{1})->m_title.Text().find(unit.Text()), std::u16string::npos)
            << graph->GetAxis(size_t{1})->m_title.ToUtf8();
        // A fixed width range of 20 to 500 A, shown in the axis's unit.
        EXPECT_NEAR(graph->GetAxis(size_t{0})->m_storedMin, 20 * c.widthFactor, 1e-9);
        EXPECT_NEAR(graph->GetAxis(size_t{0})->m_storedMax, 500 * c.widthFactor, 1e-9);
    }
}

namespace {

// A density page names the pore dimension its x axis is drawn in: over a radius axis it is
// dV/dlog(Radius), not dV/dlog(W); and a new pore graph's x range, kept in angstrom of width,
// is 1 to 1000 A: 0.05 to 50 nm of radius where the analyst reads radii in nanometres.
TEST_F(DftSteps, ADensityPageNamesTheDimensionItsAxisShows) {
    CBaseUnits& units = CBaseUnits::Instance();
    struct SRestore {
        int16_t length, dimension;
        ~SRestore() {
            CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), length);
            CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), dimension);
        }
    } restore{units.GetSelectedUnit(SmallLength_T::Instance()),
              units.GetSelectedUnit(BJHPoreDim_T::Instance())};
    units.SetUnit(SmallLength_T::Instance(), 0);  // nm
    units.SetUnit(BJHPoreDim_T::Instance(), 30);  // radius
    const std::u16string radius = CDFTResultGraph::PoreDimensionName().Text();
    ASSERT_EQ(CStr(radius).ToUtf8(), "Radius");
    for (uint16_t kind : {CDFTResultGraph::kVolumePerLogWidth, CDFTResultGraph::kAreaPerWidth,
                          CDFTResultGraph::kVolumePerWidth, CDFTResultGraph::kAreaPerLogWidth}) {
        SCOPED_TRACE(kind);
        const CDFTResultGraph page(0, kind, dft);
        const std::u16string title = page.GetTitle().Text();
        EXPECT_NE(title.find(radius), std::u16string::npos) << CStr(title).ToUtf8();
        EXPECT_EQ(title.find(u"(W)"), std::u16string::npos) << CStr(title).ToUtf8();
        EXPECT_EQ(title.find(u"dW"), std::u16string::npos) << CStr(title).ToUtf8();
        const std::u16string y = CDFTResultGraph::GetYTitle(kind, 0).Text();
        EXPECT_NE(y.find(radius), std::u16string::npos) << CStr(y).ToUtf8();
        EXPECT_NE(page.GetXTitle().Text().find(radius), std::u16string::npos);
        // 1 A of width is 0.05 nm of radius, 1000 A is 50 nm.
        EXPECT_EQ(page.xAxis.automatic, 1);
        EXPECT_NEAR(CDFTResultGraph::ShownLimit(page.xAxis.minimum, true, 0, kind), 0.05, 1e-12);
        EXPECT_NEAR(CDFTResultGraph::ShownLimit(page.xAxis.maximum, true, 0, kind), 50, 1e-9);
    }
}

}  // namespace
