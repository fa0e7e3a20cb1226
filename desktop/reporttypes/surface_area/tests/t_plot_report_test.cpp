// The t-plot report type: its line, micropore volume and areas on an isotherm built from the
// Harkins-Jura thickness curve plus a known micropore volume, its failures, pages and record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "desktop/conditions/method_wizard.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"
#include "desktop/sample/legacy_record.h"

namespace {

using satest::SCells;
using satest::T;

// The Harkins-Jura thickness with its published constants: t = (13.99 / (0.034 - log10 x))^0.5
// angstrom.
double HarkinsJura(double x) {
    return std::sqrt(13.99 / (0.034 - std::log10(x)));
}

class TPlotReport : public satest::TReportFixture<CTPlotReportType> {
protected:
    TPlotReport() {
        tplot = report;
        data->m_densityConversionFactor = 0.0015468;  // nitrogen
        tplot->areaSource = CTPlotReportType::kSourceEntered;
        tplot->enteredArea = 300;
    }
    // q = intercept + slope t(x), the quantity of a micropore volume plus a multilayer.
    void SetLine(double intercept, double slope, const std::vector<double>& pressures) {
        std::vector<std::pair<double, double>> points;
        for (double x : pressures) points.push_back({x * 760, intercept + slope * HarkinsJura(x)});
        SetPoints(points);
        data->SetCounts(static_cast<uint16_t>(points.size()), 0);
    }
    CTPlotReportType* tplot = nullptr;
};

// P/Po 0.1 to 0.25 give thicknesses 3.68 to 4.69 A, inside the default 3.5 to 5.0; 0.05 (3.24 A),
// 0.3 (5.01 A) and 0.5 lie outside.
const std::vector<double> kPressures = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.5};

TEST_F(TPlotReport, ALineOnTheHarkinsJuraCurveGivesItsVolumeAndAreas) {
    // By hand: q = 30 + 10 t. Micropore volume 30 x 0.0015468 = 0.046404 cm3/g; external area
    // 15.468 x 10 = 154.68 m2/g (the usual nitrogen factor 0.0015468 cm3 liquid per cm3 STP
    // over 1e-4 m per A); micropore area 300 - 154.68 = 145.32 m2/g.
    SetLine(30, 10, kPressures);
    ASSERT_TRUE(tplot->DoPlotReport(list, 1));
    const qvx::CTPlotCalc& r = tplot->GetCalcResult(0);
    EXPECT_EQ(r.m_status, qvx::CTPlotCalc::eComputed);
    EXPECT_NEAR(r.m_slope, 10, 1e-9);
    EXPECT_NEAR(r.m_intercept, 30, 1e-9);
    EXPECT_NEAR(tplot->GetMicroporeVolume(), 0.046404, 1e-9);
    EXPECT_NEAR(tplot->GetExternalSurfaceArea(), 154.68, 1e-7);
    EXPECT_NEAR(tplot->GetMicroporeArea(), 145.32, 1e-7);
    EXPECT_EQ(tplot->GetSelectedOutputCount(), 2);
    SCells tables = Page(0);
    EXPECT_TRUE(tables.Has(CStr(u"154.6800"))) << CStr(tables.all).ToUtf8();
    EXPECT_TRUE(tables.Has(CStr(u"145.3200")));
    EXPECT_TRUE(tables.Has(CStr(u"0.046404")));
    // The four points inside the thickness range are starred.
    EXPECT_EQ(std::count(tables.texts.begin(), tables.texts.end(), u"*"), 4);
    EXPECT_FALSE(tables.Has(T(kTxtTPlotFootnote)));

    // A correction factor of 2 halves the external area.
    tplot->correction = 2;
    ASSERT_TRUE(tplot->DoPlotReport(list, 1));
    EXPECT_NEAR(tplot->GetExternalSurfaceArea(), 77.34, 1e-7);
}

TEST_F(TPlotReport, EveryThicknessEquationGivesTheLinesVolumeAndAreaByHand) {
    // The isotherm q = 30 + 10 t(x) for each equation's own published form with its published
    // constants (t in angstrom), written out here: whichever equation the form selects, the line
    // is the same, so by hand the micropore volume is 30 x 0.0015468 = 0.046404 cm3/g and the
    // external area 15.468 x 10 = 154.68 m2/g.
    struct SCase {
        const char* name;
        int equation;
        std::function<double(double)> thickness;  // t(x); null for an implicit form
    };
    const SCase cases[] = {
        {"Halsey, t = 3.54 (-5 / ln x)^0.333", qvx::CThicknessFunction::eHalsey,
         [](double x) { return 3.54 * std::pow(-5 / std::log(x), 0.333); }},
        {"Harkins-Jura", qvx::CThicknessFunction::eHarkinsJura, HarkinsJura},
        {"carbon black STSA, t = 0.88 x^2 + 6.45 x + 2.98", qvx::CThicknessFunction::eCarbonBlack,
         [](double x) { return 0.88 * x * x + 6.45 * x + 2.98; }},
        {"Kruk-Jaroniec-Sayari, t = (60.65 / (0.03071 - log10 x))^0.3968",
         qvx::CThicknessFunction::eKrukJaroniecSayari,
         [](double x) { return std::pow(60.65 / (0.03071 - std::log10(x)), 0.3968); }},
        // log10 x = -16.11 / t^2 + 0.1682 exp(-0.1137 t): the points are placed by thickness.
        {"Broekhoff-de Boer", qvx::CThicknessFunction::eBroekhoffDeBoer, nullptr},
    };
    // The report's range taken down to 0.005, where the Kruk-Jaroniec-Sayari thickness of the
    // default thickness range lies.
    tplot->pressureRange.Set(0.005, 0.7, 1);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        tplot->equationType = c.equation;
        std::vector<std::pair<double, double>> points;
        if (c.thickness) {
            std::vector<double> xs = {0.005, 0.01, 0.015, 0.02, 0.025, 0.03, 0.035, 0.04, 0.045};
            for (double x = 0.05; x < 0.51; x += 0.025) xs.push_back(x);
            for (double x : xs) points.push_back({x * 760, 30 + 10 * c.thickness(x)});
        } else {
            for (double t = 3.0; t <= 8.0; t += 0.25) {
                const double x = std::pow(10.0, -16.11 / (t * t) + 0.1682 * std::exp(-0.1137 * t));
                points.push_back({x * 760, 30 + 10 * t});
            }
        }
        SetPoints(points);
        ASSERT_TRUE(tplot->DoPlotReport(list, 1));
        ASSERT_GE(tplot->FitPointCount(0), 3u);
        EXPECT_NEAR(tplot->GetCalcResult(0).m_slope, 10, 1e-4);
        EXPECT_NEAR(tplot->GetMicroporeVolume(), 0.046404, 1e-6);
        EXPECT_NEAR(tplot->GetExternalSurfaceArea(), 154.68, 1e-3);
        EXPECT_TRUE(Page(0).Has(CStr(u"154.68"))) << CStr(Page(0).all).ToUtf8();
    }
}

TEST_F(TPlotReport, FailuresNameTheirCauseAndShowNoNumbers) {
    struct SCase {
        const char* what;
        std::vector<double> pressures;
        double intercept, slope;
        int equation;
        bool reported;  // the report is still written
        unsigned message;
    };
    for (const SCase& c : {
             SCase{"one point", {0.2}, 30, 10, 1, false, kTxtTPlotTooFewPoints},
             SCase{"none in range", {0.05, 0.5, 0.6}, 30, 10, 1, true, kTxtTPlotTooFewInRange},
             SCase{"empty reference table", kPressures, 30, 10, 4, false, kTxtTPlotNoEquation},
             SCase{"falling line", kPressures, 90, -10, 1, true, kTxtTPlotNoLine},
         }) {
        SCOPED_TRACE(c.what);
        tplot->errors.clear();
        tplot->equationType = c.equation;
        SetLine(c.intercept, c.slope, c.pressures);
        EXPECT_EQ(tplot->DoPlotReport(list, 1), c.reported);
        EXPECT_NE(std::find(tplot->errors.begin(), tplot->errors.end(), T(c.message)),
                  tplot->errors.end());
        EXPECT_EQ(tplot->GetDefaultTitle(0), T(kTxtTPlotName) + T(kTxtPageErrors));
        SCells results = Page(1);
        EXPECT_FALSE(results.Has(T(kTxtTPlotExternalArea))) << CStr(results.all).ToUtf8();
    }
}

TEST_F(TPlotReport, ALineThroughTwoPointsSaysSoInsteadOfZeroErrors) {
    // Only 0.15 (4.04 A) and 0.2 (4.37 A) lie in 3.5-5.0 A: the line q = 30 + 10 t runs through
    // both, so its slope and intercept are the points' own and it has no error estimate.
    SetLine(30, 10, {0.05, 0.15, 0.2, 0.5});
    ASSERT_TRUE(tplot->DoPlotReport(list, 1));
    EXPECT_EQ(tplot->FitPointCount(0), 2u);
    const SCells results = Page(0);
    EXPECT_TRUE(results.Has(T(kTxtTPlotTwoPoints))) << CStr(results.all).ToUtf8();
    EXPECT_FALSE(results.Has(CStr(u"±"))) << "no zero errors shown as errors";
    EXPECT_FALSE(results.Has(CStr(u"1.000000"))) << "no correlation of 1";
    EXPECT_TRUE(results.Has(CStr(u"154.6800"))) << "the external area of the exact line";

    // A third point brings the errors and the correlation back.
    SetLine(30, 10, {0.05, 0.15, 0.2, 0.25, 0.5});
    ASSERT_TRUE(tplot->DoPlotReport(list, 1));
    EXPECT_EQ(tplot->FitPointCount(0), 3u);
    EXPECT_FALSE(Page(0).Has(T(kTxtTPlotTwoPoints)));
}

TEST_F(TPlotReport, ANegativeInterceptShowsNoMicroporeVolume) {
    SetLine(-5, 10, kPressures);
    ASSERT_TRUE(tplot->DoPlotReport(list, 1));
    SCells results = Page(0);
    EXPECT_TRUE(results.Has(T(kTxtTPlotNegativeIntercept))) << CStr(results.all).ToUtf8();
    EXPECT_TRUE(results.Has(CStr(u"154.6800"))) << "the external area comes from the slope";
    // The micropore area is starred and the footnote says why.
    EXPECT_TRUE(results.Has(T(kTxtTPlotFootnote)));
    EXPECT_TRUE(tplot->CalculateAndCheck(list)) << "a negative micropore volume fails its check";
}

TEST_F(TPlotReport, TheTotalAreaComesFromTheSamplesBetReport) {
    // A BET isotherm (Qm 100, C 100) below P/Po 0.3 gives 435.26 m2/g with nitrogen's 0.162 nm2
    // (100 x 6.02214e23 x 0.162e-18 / 22414); the t-plot takes it as the total area.
    auto* bet = static_cast<CBETReportType*>(
        options.AddReportType(std::make_unique<CBETReportType>(), true));
    ASSERT_NE(bet, nullptr);
    data->m_crossSectionNm2 = 0.162;
    std::vector<std::pair<double, double>> points;
    for (double x : {0.05, 0.1, 0.15, 0.2, 0.25, 0.3})
        points.push_back({x * 760, satest::BetQuantity(100, 100, x)});
    SetPoints(points);
    tplot->areaSource = CTPlotReportType::kSourceBet;
    tplot->DoPlotReport(list, 1);
    EXPECT_NEAR(tplot->GetCalcResult(0).m_referenceArea, 435.26, 0.01);
    EXPECT_FALSE(bet->IsCalculated()) << "the sample's own BET report keeps its state";
}

TEST_F(TPlotReport, TheGraphDrawsInsideAndOutsidePointsAndTheLine) {
    SetLine(30, 10, kPressures);
    tplot->tableSelected = 0;
    ASSERT_TRUE(tplot->DoPlotReport(list, 1));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(tplot->GetTitle());
    auto* graph =
        dynamic_cast<CReportGraphData*>(tplot->GenerateReport(0, model, *section, list, nullptr));
    ASSERT_NE(graph, nullptr);
    const CRSGraphCurveData* fitted = graph->GetCurve(0);
    EXPECT_EQ(fitted->GetColumn(0)->GetValueCount(), 4u);
    ASSERT_NE(fitted->GetLinked(), nullptr);
    EXPECT_EQ(fitted->GetLinked()->GetColumn(0)->GetValueCount(), 3u);
    ASSERT_NE(fitted->GetFitLine(), nullptr);
}

TEST(TPlotRecord, RoundTripsAndReadsItsOlderVersions) {
    CTPlotReportType t;
    EXPECT_EQ(t.pressureRange.GetLow(), 0.05);
    EXPECT_EQ(t.pressureRange.GetHigh(), 0.7);
    t.equationType = qvx::CThicknessFunction::eCarbonBlack;
    t.thicknessLow = 4.5;
    t.thicknessHigh = 6.5;
    t.correction = 1.2;
    t.areaSource = CTPlotReportType::kSourceLangmuir;
    t.enteredArea = 250;
    t.graphSelected = 0;
    t.halsey.m_param0 = -5.5;
    COutStream out;
    t.Write(out);
    EXPECT_EQ(out.Bytes().size(), t.GetDataSize());
    CTPlotReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.equationType, qvx::CThicknessFunction::eCarbonBlack);
    EXPECT_EQ(back.thicknessHigh, 6.5);
    EXPECT_EQ(back.correction, 1.2);
    EXPECT_EQ(back.areaSource, CTPlotReportType::kSourceLangmuir);
    EXPECT_EQ(back.enteredArea, 250);
    EXPECT_EQ(back.graphSelected, 0);
    EXPECT_EQ(back.halsey.m_param0, -5.5);

    // Version 1: the old header, the output block of ten bytes whose word at 6 is the summary's
    // calculated flag, no carbon black record nor range (the range takes 0 to 1.0).
    COutStream v1;
    v1.PutU8(1);
    for (uint8_t b : satest::OldReportHeader()) v1.PutU8(b);
    WriteThicknessEquationType(v1, 0);
    HalseyEquation().Write(v1);
    HarkinsEquation().Write(v1);
    sa::WritePlot(v1, qvx::CPlotData());
    v1.PutF64(3.0);
    v1.PutF64(6.0);
    v1.PutF64(1.0);
    for (uint16_t w : {1, 0, 0, 7, 0}) v1.PutU16(w);
    CTPlotReportType old;
    CInStream oi(v1.Bytes());
    ASSERT_NE(old.Read(oi), 0);
    EXPECT_EQ(old.equationType, qvx::CThicknessFunction::eHalsey);
    EXPECT_EQ(old.graphSelected, 0);
    EXPECT_EQ(old.pressureRange.GetLow(), 0);
    EXPECT_EQ(old.pressureRange.GetHigh(), 1.0);
    EXPECT_EQ(old.enteredArea, 1.0);
    EXPECT_EQ(CTPlotReportType::SummaryCalculated, 7);

    // Damaged values read as the defaults.
    CTPlotReportType damaged;
    damaged.thicknessLow = std::nan("");
    damaged.correction = -1;
    damaged.areaSource = 9;
    COutStream d;
    damaged.Write(d);
    CTPlotReportType dr;
    CInStream di(d.Bytes());
    ASSERT_NE(dr.Read(di), 0);
    EXPECT_EQ(dr.thicknessLow, 3.5);
    EXPECT_EQ(dr.correction, 1.0);
    EXPECT_EQ(dr.areaSource, CTPlotReportType::kSourceBet);
}

}  // namespace

namespace {

// A record of the given size with floats and bytes written where the old layouts kept them.
struct SOldBlock {
    explicit SOldBlock(size_t size) : record(std::vector<uint8_t>(size, 0)) {}
    void F32(size_t at, float v) { record.SetF32(at, v); }
    void U8(size_t at, uint8_t v) {
        std::vector<uint8_t> bytes = record.Bytes();
        bytes[at] = v;
        record = CLegacyRecord(bytes);
    }
    CLegacyRecord record;
};

TEST(TPlotOldSettings, EachLayoutTakesItsEquationRangeAndOutputs) {
    CStr messages;
    {
        // The first layout: kind 1 is Halsey, its first constant stored with the sign reversed.
        SOldBlock b(19604);
        b.U8(8308, 1);
        b.F32(8310, 3.54f);
        b.F32(8314, 5.0f);
        b.F32(8318, 0.333f);
        b.F32(8322, 3.5f);
        b.F32(8326, 5.5f);
        b.F32(8330, 1.5f);
        b.U8(8470, 1);
        CTPlotReportType t;
        t.CreateOldConverter()->ConvertLayout1(messages, b.record);
        EXPECT_EQ(t.equationType, qvx::CThicknessFunction::eHalsey);
        EXPECT_FLOAT_EQ(static_cast<float>(t.halsey.m_param0), -5.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(t.halsey.m_param1), 3.54f);
        EXPECT_FLOAT_EQ(static_cast<float>(t.thicknessHigh), 5.5f);
        EXPECT_FLOAT_EQ(static_cast<float>(t.correction), 1.5f);
        EXPECT_EQ(t.graphSelected, 1);
    }
    {
        // The second layout: byte 110 of 2 is Halsey; the constants in their order.
        SOldBlock b(200);
        b.U8(110, 2);
        b.F32(111, -5.0f);
        b.F32(115, 3.54f);
        b.F32(119, 0.333f);
        b.U8(131, 1);
        b.F32(123, 3.0f);
        b.F32(127, 6.0f);
        CTPlotReportType t;
        t.CreateOldConverter()->ConvertLayout2(messages, b.record, CStr(u"N2"));
        EXPECT_EQ(t.equationType, qvx::CThicknessFunction::eHalsey);
        EXPECT_FLOAT_EQ(static_cast<float>(t.halsey.m_param0), -5.0f);
        EXPECT_EQ(t.tableSelected, 1);
        EXPECT_FLOAT_EQ(static_cast<float>(t.thicknessLow), 3.0f);
    }
    {
        // The third layout: Harkins-Jura's constants at 89, 93, 97; fixed axis ranges at 116.
        SOldBlock b(200);
        b.U8(88, 1);
        b.F32(89, 13.99f);
        b.F32(93, 0.034f);
        b.F32(97, 0.5f);
        b.F32(116, 3.0f);
        b.F32(120, 8.0f);
        CTPlotReportType t;
        t.areaSource = CTPlotReportType::kSourceEntered;
        t.CreateOldConverter()->ConvertLayout3(messages, b.record, CStr(u"N2"));
        EXPECT_EQ(t.equationType, qvx::CThicknessFunction::eHarkinsJura);
        EXPECT_FLOAT_EQ(static_cast<float>(t.harkins.m_param0), 13.99f);
        EXPECT_EQ(t.plot.m_xAuto, 0);
        EXPECT_EQ(t.plot.m_xMax, 8.0);
        EXPECT_EQ(t.plot.m_yAuto, 1);
        EXPECT_EQ(t.areaSource, CTPlotReportType::kSourceBet) << "the old layouts know no source";
    }
    EXPECT_TRUE(messages.IsEmpty());
}

}  // namespace

namespace {

TEST(TPlotOptionsXml, ListsEveryEquationAndTheSelectedSource) {
    CTPlotReportType t;
    t.areaSource = CTPlotReportType::kSourceLangmuir;
    CParamXmlDoc doc("sample", "1");
    doc.GetRoot().append_child("reportOptions");
    t.WriteOptionsXml(doc);
    pugi::xml_node report = doc.GetRoot().child("reportOptions").child("report");
    ASSERT_TRUE(report);
    EXPECT_STREQ(report.attribute("id").value(), "tplot");
    size_t curves = 0;
    for (pugi::xml_node c : report.children("thicknessCurve")) {
        (void)c;
        ++curves;
    }
    EXPECT_EQ(curves, 6u) << "every equation, whichever is selected";
    // Only the Langmuir item of the surface-area list is selected.
    std::vector<std::string> selected;
    for (pugi::xml_node list : report.children())
        if (std::string(list.attribute("id").value()) == "surfaceArea")
            for (pugi::xml_node item : list.children())
                if (std::string(item.attribute("selected").value()) == "true" ||
                    std::string(item.attribute("selected").value()) == "1")
                    selected.push_back(item.attribute("id").value());
    EXPECT_EQ(selected, std::vector<std::string>{"lang"}) << [&] {
        std::ostringstream out;
        doc.GetDocument().save(out);
        return out.str();
    }();
}

}  // namespace

TEST(TPlotMethodPlan, CarbonBlackTakesItsThicknessCurveAndRangeOthersKeepTheDefaults) {
    CTPlotReportType carbonBlack, other;
    SMethodReportPlan plan;
    plan.carbonBlackThickness = true;
    carbonBlack.TakeMethodPlan(plan);
    EXPECT_EQ(carbonBlack.equationType, qvx::CThicknessFunction::eCarbonBlack);
    EXPECT_EQ(carbonBlack.thicknessLow, 4.5);
    EXPECT_EQ(carbonBlack.thicknessHigh, 6.5);
    plan.carbonBlackThickness = false;
    other.TakeMethodPlan(plan);
    EXPECT_EQ(other.equationType, qvx::CThicknessFunction::eHarkinsJura);
    EXPECT_EQ(other.thicknessLow, 3.5);
}
