// The BJH and Dollimore-Heal report types on an isotherm generated from a chosen pore-size
// distribution, their failures on unusable branches, their pages and their stored options.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "desktop/conditions/method_wizard.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/report/export_options.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_results.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/psd_spc_values.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"
#include "desktop/sample/legacy_record.h"

namespace {

using satest::SCells;

using psdtest::kDensity;
using psdtest::kKelvinA;
using psdtest::kPeak;
using psdtest::kTotalVolume;
using psdtest::SGenerated;

// Report options that keep imported pore distributions, as a sample's do.
struct SBjhImportingOptions : CReportOptionsBase {
    const CImportedPoreDataSetList* GetImportedPoreDataSets() const override { return &imported; }
    CImportedPoreDataSetList* GetImportedPoreDataSets() override { return &imported; }
    CImportedPoreDataSetList imported;
};

class BJHReport : public ::testing::Test {
protected:
    BJHReport() {
        ad = static_cast<CBJHBaseReportType*>(
            options.AddReportType(std::make_unique<CBJHAdReportType>(), true));
        des = static_cast<CBJHBaseReportType*>(
            options.AddReportType(std::make_unique<CBJHDesReportType>(), true));
        dhDes = static_cast<CBJHBaseReportType*>(
            options.AddReportType(std::make_unique<CDHDesReportType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        list.InsertAt(0, std::move(set));
        data->m_densityConversionFactor = kDensity;
        data->m_adsorptiveName = CStr(u"N2");
        for (CBJHBaseReportType* t : {ad, des, dhDes}) t->correction = qvx::CBJHCalc::eStandard;
        // The expected widths below are in angstrom of the width (the factor-1 dimension).
        SetUnits(kAngstrom, kWidth);
    }
    ~BJHReport() override { SetUnits(lengthWas, dimensionWas); }
    static constexpr int16_t kNanometre = 0, kAngstrom = 1, kMicrometre = 18;
    static constexpr int16_t kWidth = 29, kRadius = 30, kDiameter = 31;
    static void SetUnits(int16_t length, int16_t dimension) {
        CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), length);
        CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), dimension);
    }
    // Both branches over pressures whose emptying diameters are log-spaced from 2000 to 15 A;
    // the two branches share their top point.
    void SetGenerated() {
        std::vector<double> xs;
        for (int i = 0; i <= 60; ++i)
            xs.push_back(gen.PressureFor(2000 * std::pow(15.0 / 2000, i / 60.0)));
        std::vector<std::pair<double, double>> points;
        for (size_t i = xs.size(); i-- > 0;) points.push_back({xs[i], gen.Quantity(xs[i])});
        const size_t adsorption = points.size();
        for (size_t i = 1; i < xs.size(); ++i) points.push_back({xs[i], gen.Quantity(xs[i])});
        SetPoints(points, adsorption);
    }
    void SetPoints(const std::vector<std::pair<double, double>>& points, size_t adsorption) {
        data->m_points.clear();
        for (auto [x, q] : points) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kAbsolute) = x * 760;
            row.ValueAt(GAD::kQuantity) = q;
            data->m_points.push_back(row);
        }
        data->SetCounts(static_cast<uint16_t>(adsorption),
                        static_cast<uint16_t>(points.size() - adsorption));
    }
    SCells Page(CBJHBaseReportType& type, int outputs) {
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"BJH"));
        CReportDataItemBase* last = nullptr;
        for (int k = 0; k < outputs; ++k)
            last = type.GenerateReport(k, model, *section, list, last);
        SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        return cells;
    }

    const int16_t lengthWas = CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance());
    const int16_t dimensionWas = CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance());
    SGenerated gen;
    SBjhImportingOptions options;
    CBJHBaseReportType *ad = nullptr, *des = nullptr, *dhDes = nullptr;
    GADList list;
    GAD* data = nullptr;
};

// The peak of dV/dlog(D) and the total volume over the report range.
void ExpectRecovered(const CBJHBaseReportType& type, double volumeTolerance) {
    std::vector<double> widths, dvdlog, cumulative;
    ASSERT_TRUE(type.GetColumnValues(widths, CBJHBaseReportType::kColAverage, 0));
    ASSERT_TRUE(type.GetColumnValues(dvdlog, CBJHBaseReportType::kColDvDlog, 0));
    ASSERT_TRUE(type.GetColumnValues(cumulative, CBJHBaseReportType::kColCumVolume, 0));
    ASSERT_EQ(widths.size(), dvdlog.size());
    // The method joins points where only the film thins into one interval.
    ASSERT_GE(widths.size(), 6u);
    const size_t peak =
        static_cast<size_t>(std::max_element(dvdlog.begin(), dvdlog.end()) - dvdlog.begin());
    EXPECT_NEAR(widths[peak], kPeak, 4.0) << "the peak of the distribution";
    // Cumulative from the largest pores: its last value is the whole volume.
    EXPECT_NEAR(cumulative.back(), kTotalVolume, volumeTolerance);
    for (double v : dvdlog) EXPECT_TRUE(std::isfinite(v) && v >= 0);
}

TEST_F(BJHReport, BothBranchesOfAGeneratedIsothermGiveBackItsDistribution) {
    SetGenerated();
    ASSERT_TRUE(des->DoPlotReport(list, 1));
    EXPECT_FALSE(des->AnyFailed());
    ExpectRecovered(*des, 0.02);
    EXPECT_NEAR(des->GetCumulativePoreVolume(), kTotalVolume, 0.02);
    // Cylinders of 60 A: 4 V / A = D, so the average width is near the peak.
    EXPECT_NEAR(des->GetAveragePoreDiameter(), kPeak, 6);

    ASSERT_TRUE(ad->DoPlotReport(list, 1));
    ExpectRecovered(*ad, 0.02);
}

TEST_F(BJHReport, DollimoreHealGivesBackTheSameDistribution) {
    SetGenerated();
    ASSERT_TRUE(dhDes->DoPlotReport(list, 1));
    ExpectRecovered(*dhDes, 0.03);
}

TEST_F(BJHReport, TheTabularPageAndAPlotShowTheDistribution) {
    SetGenerated();
    des->outputs[0] = 1;
    des->outputs[3] = 1;  // dV/dlog(D)
    ASSERT_TRUE(des->DoPlotReport(list, 1));
    ASSERT_EQ(des->GetSelectedOutputCount(), 2);
    EXPECT_EQ(des->GetDefaultTitle(0), des->GetOutputTitle(0));
    EXPECT_EQ(des->GetDefaultTitle(1), des->GetOutputTitle(3));
    const SCells cells = Page(*des, 2);
    EXPECT_TRUE(cells.Has(des->GetOutputTitle(0))) << CStr(cells.all).ToUtf8();
    EXPECT_TRUE(cells.Has(des->GetColumnTitle(CBJHBaseReportType::kColCumVolume)));
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtBjhCorrStandard)));
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtThickHarkinsJura)));
    // A range cell of the interval column.
    EXPECT_NE(cells.all.find(u" - "), std::u16string::npos);
    for (const std::u16string& t : cells.texts) {
        EXPECT_EQ(t.find(u"inf"), std::u16string::npos) << CStr(t).ToUtf8();
        EXPECT_EQ(t.find(u"nan"), std::u16string::npos) << CStr(t).ToUtf8();
    }
}

TEST_F(BJHReport, AtFixedPoreSizesTheTableTakesTheUsersWidths) {
    SetGenerated();
    des->tabularIntervals = 0;
    des->fixedPoreSizes = {20, 40, 50, 55, 60, 65, 70, 80, 100, 200};
    ASSERT_TRUE(des->DoPlotReport(list, 1));
    std::vector<double> sizes, increments;
    ASSERT_TRUE(des->GetColumnValues(sizes, CBJHBaseReportType::kColRange, 0));
    ASSERT_TRUE(des->GetColumnValues(increments, CBJHBaseReportType::kColIncVolume, 0));
    EXPECT_EQ(sizes, des->fixedPoreSizes);
    ASSERT_EQ(increments.size(), 9u);
    double sum = 0;
    for (size_t k = 1; k < increments.size(); ++k) sum += increments[k];
    // The first value is the volume in pores above 40 A, the others the volumes between two
    // sizes; pores between 40 and 200 A hold all the generated volume.
    EXPECT_NEAR(increments[0], kTotalVolume, 0.03);
    EXPECT_NEAR(sum, kTotalVolume, 0.03);
    for (double v : increments) EXPECT_GE(v, 0);
}

// A fixed size is listed with the digits it was given in any length unit: 42.5 A is 4.25 nm,
// not rounded to 4.2.
TEST_F(BJHReport, AFixedPoreSizeKeepsItsDigitsInNanometres) {
    SetGenerated();
    des->tabularIntervals = 0;
    des->fixedPoreSizes = {20, 42.5, 52.3, 60, 100, 200};
    des->outputs = {};
    des->outputs[0] = 1;
    struct SCase {
        int16_t length;
        const char16_t* range;
    };
    for (const SCase& c : {SCase{kAngstrom, u"42.5 - 52.3"}, SCase{kNanometre, u"4.25 - 5.23"}}) {
        SCOPED_TRACE(c.length);
        SetUnits(c.length, kWidth);
        ASSERT_TRUE(des->DoPlotReport(list, 1));
        const SCells cells = Page(*des, 1);
        EXPECT_NE(cells.all.find(c.range), std::u16string::npos) << CStr(cells.all).ToUtf8();
    }
    SetUnits(kAngstrom, kWidth);
}

struct SFailureCase {
    const char* name;
    std::vector<std::pair<double, double>> desorption;
    double factor;
    double density;
    unsigned expected;
};

TEST_F(BJHReport, AnUnusableBranchGivesAnErrorPageNotNumbers) {
    const SFailureCase cases[] = {
        {"one point in the window", {{0.9, 100}}, kKelvinA, kDensity, kTxtBjhTooFewPoints},
        {"quantity rising as pressure falls",
         {{0.9, 100}, {0.8, 120}, {0.7, 140}},
         kKelvinA,
         kDensity,
         kTxtBjhTooFewMonotonic},
        {"no adsorbate factor", {{0.9, 100}, {0.5, 50}}, 0, kDensity, kTxtBjhBadFactor},
        {"no density conversion", {{0.9, 100}, {0.5, 50}}, kKelvinA, 0, kTxtBjhBadDensity},
    };
    for (const SFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> points = {{0.2, 10}};
        points.insert(points.end(), c.desorption.begin(), c.desorption.end());
        SetPoints(points, 1);
        des->adsorbates.At(0).m_value0 = c.factor;
        data->m_densityConversionFactor = c.density;
        des->outputs[0] = 1;
        des->errors.clear();
        EXPECT_FALSE(des->DoPlotReport(list, 1));
        EXPECT_TRUE(des->AnyFailed());
        ASSERT_EQ(des->GetSelectedOutputCount(), 2) << "the error page comes first";
        EXPECT_EQ(des->GetOutputKind(0), CBJHBaseReportType::kKindError);
        const SCells cells = Page(*des, 1);
        const CStr expected = CStr::CStrFromResource(c.expected);
        // The message starts with the method's name where the text has one.
        const std::u16string head = expected.Text().substr(0, expected.Text().find(u'%'));
        EXPECT_TRUE(cells.all.find(head.substr(
                        head.find(u':') == std::u16string::npos ? 0 : head.find(u':') + 1)) !=
                    std::u16string::npos)
            << CStr(cells.all).ToUtf8();
        EXPECT_EQ(des->GetCumulativePoreVolume(), 0);
    }
}

TEST_F(BJHReport, IntervalsWhereTheFilmFillsThePoreAreSkippedAndNamed) {
    // Down to x = 0.02 the Kelvin radius (9.53 / 3.9 = 2.4 A) lies below the Harkins-Jura film
    // (about 3 A): those intervals hold no pores, and the page names them.
    gen.AddNarrowPores(0.05);
    std::vector<std::pair<double, double>> points;
    std::vector<double> xs;
    for (int i = 0; i <= 40; ++i)
        xs.push_back(gen.PressureFor(400 * std::pow(15.0 / 400, i / 40.0)));
    for (double x : {0.08, 0.05, 0.03, 0.02}) xs.push_back(x);
    points.push_back({xs.back(), gen.Quantity(xs.back())});
    for (double x : xs) points.push_back({x, gen.Quantity(x)});
    SetPoints(points, 1);
    des->minDiameter = 1;
    des->pressureRange.Set(0.01, 0.995, 1);
    des->outputs[0] = 1;
    ASSERT_TRUE(des->DoPlotReport(list, 1));
    std::vector<double> volumes, dvdlog;
    ASSERT_TRUE(des->GetColumnValues(volumes, CBJHBaseReportType::kColIncVolume, 0));
    ASSERT_TRUE(des->GetColumnValues(dvdlog, CBJHBaseReportType::kColDvDlog, 0));
    for (double v : volumes) EXPECT_TRUE(std::isfinite(v) && v >= 0);
    for (double v : dvdlog) EXPECT_TRUE(std::isfinite(v) && v >= 0);
    const SCells cells = Page(*des, 1);
    const std::u16string skipped = CStr::CStrFromResource(kTxtBjhSkipped).Text();
    const std::u16string tail = skipped.substr(skipped.rfind(u"skipped"));
    EXPECT_NE(cells.all.find(tail), std::u16string::npos) << CStr(cells.all).ToUtf8();
}

TEST_F(BJHReport, ANewRecordHasItsDefaultsAndTheOptionsRoundTrip) {
    CBJHDesReportType fresh;
    EXPECT_EQ(fresh.GetSelectedOutputCount(), 0);
    EXPECT_EQ(fresh.columns, (std::array<uint16_t, 6>{11, 1, 2, 3, 6, 7}));
    EXPECT_EQ(fresh.plots[2].plotType, 4);
    EXPECT_EQ(fresh.pressureRange.GetLow(), 0.1);
    EXPECT_EQ(fresh.pressureRange.GetHigh(), 0.995);
    EXPECT_EQ(fresh.correction, qvx::CBJHCalc::eFaas);
    EXPECT_EQ(fresh.thicknessCurve, qvx::CThicknessFunction::eHarkinsJura);
    EXPECT_EQ(fresh.GetAdsorbateFactor(CStr(u"ar")), 10.44);

    fresh.outputs[0] = fresh.outputs[2] = fresh.outputs[5] = 1;
    EXPECT_EQ(fresh.GetSelectedOutputCount(), 3);
    fresh.columns = {1, 3, 5, 0, 9, 10};
    fresh.plots[1].overlay = 1;
    fresh.plots[1].xLow = 25;
    fresh.minDiameter = 20;
    fresh.maxDiameter = 1500;
    fresh.smooth = 1;
    fresh.cumulativeOrder = 1;
    fresh.fixedPoreSizes = {20, 50, 100};
    fresh.adsorbates.At(2) = AdsData(CStr(u"Kr"), 12.5, 1);
    fresh.pressureRange.Set(0.05, 0.98, 1);
    COutStream out;
    fresh.Write(out);
    EXPECT_EQ(out.Bytes().size(), fresh.GetDataSize());
    CBJHDesReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.outputs, fresh.outputs);
    EXPECT_EQ(back.columns, fresh.columns);
    EXPECT_EQ(back.plots, fresh.plots);
    EXPECT_EQ(back.adsorbates.Entries(), fresh.adsorbates.Entries());
    EXPECT_EQ(back.fixedPoreSizes, fresh.fixedPoreSizes);
    EXPECT_EQ(back.minDiameter, 20);
    EXPECT_EQ(back.maxDiameter, 1500);
    EXPECT_EQ(back.smooth, 1);
    EXPECT_EQ(back.cumulativeOrder, 1);
    EXPECT_EQ(back.pressureRange.GetLow(), 0.05);
    EXPECT_TRUE(back.IsAnyGraphSelected());

    // Damaged values keep their defaults; an unknown plot type becomes the plot's own.
    CBJHDesReportType damaged;
    damaged.minDiameter = std::nan("");
    damaged.plots[2].plotType = 9;
    damaged.columns[0] = 40;
    COutStream bad;
    damaged.Write(bad);
    CBJHDesReportType read;
    CInStream badIn(bad.Bytes());
    ASSERT_NE(read.Read(badIn), 0);
    EXPECT_EQ(read.minDiameter, 17);
    EXPECT_EQ(read.plots[2].plotType, 4);
    EXPECT_EQ(read.columns[0], 0);
}

// A reset BJH report selects no output; a new method's plan gives each BJH branch its table,
// the cumulative and dV/dlog(D) pore-volume plots and its summary values. Dollimore-Heal, which
// the plan never chooses, keeps its reset options.
TEST_F(BJHReport, ANewMethodsPlanGivesEachBjhBranchItsTableAndPoreVolumePlots) {
    CBJHAdReportType bjhAds;
    CBJHDesReportType bjhDes;
    CDHAdReportType dhAds;
    CDHDesReportType dhDes;
    struct SCase {
        CBJHBaseReportType* type;
        int wantOutputs;
    };
    const SCase cases[] = {{&bjhAds, 3}, {&bjhDes, 3}, {&dhAds, 0}, {&dhDes, 0}};
    for (const SCase& c : cases) {
        const std::string name = c.type->GetReportName().ToUtf8();
        c.type->SetDefaults();
        ASSERT_EQ(c.type->GetSelectedOutputCount(), 0) << name;
        c.type->TakeMethodPlan(SMethodReportPlan());
        EXPECT_EQ(c.type->GetSelectedOutputCount(), c.wantOutputs) << name;
        if (c.wantOutputs == 0) continue;
        EXPECT_EQ(c.type->outputs[7], 1) << name << " in the summary";
        // Pages in order: the table, then the plots of a reset report's first and third types.
        EXPECT_EQ(c.type->GetOutputKind(0), CBJHBaseReportType::kKindTabular) << name;
        EXPECT_EQ(c.type->plots[0].plotType, 2) << name << ": cumulative pore volume";
        EXPECT_EQ(c.type->GetOutputKind(1), 1) << name;
        EXPECT_EQ(c.type->plots[2].plotType, 4) << name << ": dV/dlog(D) pore volume";
        EXPECT_EQ(c.type->GetOutputKind(2), 3) << name;
    }
}

TEST_F(BJHReport, TheOptionsXmlAndTheResultValues) {
    CParamXmlDoc doc("options", "1");
    des->WriteOptionsXml(doc);
    EXPECT_TRUE(doc.GetRoot().child("report").empty()) << "nothing without a reportOptions node";
    doc.GetRoot().append_child("reportOptions");
    des->smooth = 1;
    des->WriteOptionsXml(doc, CStr(u"ar"));
    dhDes->WriteOptionsXml(doc);
    pugi::xml_node reports = doc.GetRoot().child("reportOptions");
    ASSERT_EQ(std::distance(reports.children("report").begin(), reports.children("report").end()),
              1)
        << "the Dollimore-Heal types write nothing";
    pugi::xml_node report = reports.child("report");
    EXPECT_STREQ(report.attribute("id").value(), "bjhdes");
    EXPECT_STREQ(report.child("adsorbatePropertyFactor").attribute("value").value(), "10.44");
    EXPECT_STREQ(report.child("poreFraction").attribute("value").value(), "0");

    SetGenerated();
    ASSERT_TRUE(des->DoPlotReport(list, 1));
    SReportResults results(CStr(u"x"));
    des->GetResultValues(results, 0);
    EXPECT_EQ(results.name, CStr(u"incremental distribution"));
    ASSERT_FALSE(results.x.empty());
    EXPECT_EQ(results.x.size(), results.y.size());
    double sum = 0;
    for (double v : results.y) sum += v;
    EXPECT_NEAR(sum, des->GetCumulativePoreVolume(), 1e-12);
    SReportResults past(CStr(u"kept"));
    des->GetResultValues(past, 26);
    EXPECT_EQ(past.name, CStr(u"kept"));
}

TEST_F(BJHReport, OldRecordsOfBothLayoutsConvert) {
    // The first layout: Halsey (byte 0 at 8358 means Harkins and Jura, so 1 here), its three
    // constants, the diameter range and the desorption plot flags.
    CLegacyRecord first(std::vector<uint8_t>(8500, 0));
    first.SetU16(8358, 1);
    first.SetF32(8360, 5.0f);
    first.SetF32(8364, -3.5f);
    first.SetF32(8368, 0.333f);
    first.SetF32(8350, 20);
    first.SetF32(8354, 2500);
    first.SetU16(8490, 1);  // desorption plot 2
    CStr messages;
    auto converter = des->CreateOldConverter();
    ASSERT_NE(converter, nullptr);
    converter->ConvertLayout1(messages, first);
    EXPECT_EQ(des->thicknessCurve, qvx::CThicknessFunction::eHalsey);
    EXPECT_EQ(des->EquationAt(0).m_param0, 3.5);
    EXPECT_EQ(des->EquationAt(0).m_param1, 5.0);
    EXPECT_EQ(des->minDiameter, 20);
    EXPECT_EQ(des->maxDiameter, 2500);
    EXPECT_EQ(des->outputs, (std::array<uint16_t, 8>{1, 0, 1, 0, 0, 0, 0, 1}));

    // The third layout: columns with the old range code 10, a plot with the linear axis.
    CLegacyRecord third(std::vector<uint8_t>(300, 0));
    third.SetU16(132, 1);
    third.SetF32(146, 15);
    third.SetF32(150, 1000);
    third.SetF32(154, 0.5f);
    third.SetU16(158, 1);
    for (size_t c = 0; c < 6; ++c) third.SetU16(162 + c, static_cast<uint16_t>(c == 0 ? 10 : c));
    third.SetU16(168 + 40, 0x0101);  // plot 3: selected, linear x
    auto second = ad->CreateOldConverter();
    second->ConvertLayout3(messages, third, CStr(u"N2"));
    EXPECT_EQ(ad->thicknessCurve, qvx::CThicknessFunction::eHarkinsJura);
    EXPECT_EQ(ad->minDiameter, 15);
    EXPECT_EQ(ad->poreFraction, 0.5);
    EXPECT_EQ(ad->columns[0], CBJHBaseReportType::kColRange);
    EXPECT_EQ(ad->outputs[0], 1);
    EXPECT_EQ(ad->outputs[3], 1);
    EXPECT_EQ(ad->plots[2].linearX, 1);
    EXPECT_EQ(dhDes->CreateOldConverter(), nullptr) << "Dollimore-Heal converts nothing";
}

TEST_F(BJHReport, PoreDiameterAtAPressureUsesTheSelectedThicknessAndFactor) {
    des->thicknessCurve = qvx::CThicknessFunction::eHalsey;
    const double t = qvx::CThicknessFunction(qvx::CThicknessFunction::eHalsey).GetThickness(0.5);
    EXPECT_NEAR(des->GetPoreWidthAtPressure(0.5, CStr(u"N2")), 2 * (t + 9.53 / std::log(2.0)),
                1e-9);
    EXPECT_EQ(des->GetPoreWidthAtPressure(0.5, CStr(u"CO2")), 0) << "no factor for the adsorptive";
    des->thicknessCurve = 9;
    EXPECT_EQ(des->GetPoreWidthAtPressure(0.5, CStr(u"N2")), 0);
}

}  // namespace

TEST_F(BJHReport, StatisticalProcessControlTakesTheTotalsOfTheSamplesRun) {
    SetGenerated();
    double value = -1;
    EXPECT_FALSE(TakePoreSizeSPCValue(*des, 118, value)) << "nothing before a run";
    ASSERT_TRUE(des->DoPlotReport(list, 1));
    // The generated 0.40 cm3/g, in cylinders around 60 A (4 V / A = D for a cylinder).
    ASSERT_TRUE(TakePoreSizeSPCValue(*des, 118, value));
    EXPECT_NEAR(value, kTotalVolume, 0.02);
    ASSERT_TRUE(TakePoreSizeSPCValue(*des, 126, value));
    EXPECT_NEAR(value, kPeak, 6);
    ASSERT_TRUE(TakePoreSizeSPCValue(*des, 113, value));
    EXPECT_DOUBLE_EQ(value, des->GetCumulativeSurfaceArea());
    EXPECT_FALSE(TakePoreSizeSPCValue(*des, 127, value)) << "a Dubinin code";
}

TEST_F(BJHReport, TheOptionListingShowsTheTablesOfWhatIsSelected) {
    auto listing = [&](CBJHBaseReportType& type, size_t& tables) {
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"Options"));
        type.AddOptionsSection(*section, model, CExportOptions(), nullptr);
        tables = section->GetItemCount();
        SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        return cells;
    };
    des->outputs = {};
    size_t tables = 0;
    SCells cells = listing(*des, tables);
    EXPECT_EQ(tables, 1u) << "with the tabular report off there is no second table";
    // The default adsorbate parameters hold N2 and Ar only: two rows, no empty ones.
    EXPECT_TRUE(cells.Has(CStr(u"N2")));
    EXPECT_TRUE(cells.Has(CStr(u"Ar")));
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtBjhLargestFirst)));
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtListFraction))) << "a BJH method";

    des->outputs[0] = 1;
    des->outputs[2] = 1;
    des->outputs[5] = 1;
    des->tabularIntervals = 0;
    des->fixedPoreSizes = {100, 50, 20};
    cells = listing(*des, tables);
    EXPECT_EQ(tables, 4u) << "the options, the tabular report and plots 2 and 5";
    const size_t plot2 = cells.all.find(CBJHBaseReportType::GetOverlayName(3).Text() + u" " +
                                        CStr::CStrFromResource(kTxtListPlotOptions).Text());
    const size_t plot5 = cells.all.find(CBJHBaseReportType::GetOverlayName(6).Text() + u" " +
                                        CStr::CStrFromResource(kTxtListPlotOptions).Text());
    ASSERT_NE(plot2, std::u16string::npos) << CStr(cells.all).ToUtf8();
    ASSERT_NE(plot5, std::u16string::npos);
    EXPECT_LT(plot2, plot5) << "in plot order";
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtListColumns)));
    dhDes->outputs = {};
    cells = listing(*dhDes, tables);
    EXPECT_FALSE(cells.Has(CStr::CStrFromResource(kTxtListFraction)))
        << "Dollimore-Heal has no pore fraction";
}

namespace {

// The table of data checks a report type adds to the validation page.
SCells BjhChecksPage(CBJHBaseReportType& type, GADList& list) {
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"BJH checks"));
    type.AddValidationTable(*section, model, list, nullptr);
    SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    return cells;
}

}  // namespace

TEST_F(BJHReport, DataChecksFireOnTheConditionsThatMakeAResultDoubtful) {
    // Thresholds: a branch top below P/Po 0.95, adsorption points from 0.40 to 0.45 (both
    // included), a smallest diameter below 17 angstrom, the carbon-black thickness curve.
    struct SCase {
        const char* name;
        bool adsorption;
        std::vector<double> pressures;  // the branch in stored order
        double minDiameter;
        uint16_t curve;
        bool fires;
    } cases[] = {
        {"desorption from 0.98", false, {0.98, 0.7, 0.5, 0.42, 0.3}, 17, 1, false},
        {"desorption from 0.90", false, {0.90, 0.7, 0.5, 0.3}, 17, 1, true},
        {"adsorption to 0.98 clear of the closure", true, {0.3, 0.39, 0.46, 0.98}, 17, 1, false},
        {"adsorption with a point at 0.40", true, {0.3, 0.40, 0.7, 0.98}, 17, 1, true},
        {"adsorption with a point at 0.45", true, {0.3, 0.45, 0.7, 0.98}, 17, 1, true},
        {"adsorption ending at 0.94", true, {0.3, 0.6, 0.94}, 17, 1, true},
        {"smallest diameter 16.9", false, {0.98, 0.5, 0.3}, 16.9, 1, true},
        {"carbon black curve", false, {0.98, 0.5, 0.3}, 17, 2, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> points;
        std::vector<double> ads = {0.2}, desorb = {0.2};
        (c.adsorption ? ads : desorb) = c.pressures;
        for (double x : ads) points.push_back({x, 100 * x});
        for (double x : desorb) points.push_back({x, 100 * x});
        SetPoints(points, ads.size());
        CBJHBaseReportType* type = c.adsorption ? ad : des;
        type->pressureRange.Set(0, 1, 1);
        type->minDiameter = c.minDiameter;
        type->thicknessCurve = c.curve;
        EXPECT_EQ(type->CalculateAndCheck(list), c.fires);
    }
}

TEST_F(BJHReport, TheChecksTableNamesEachCheckAndWhatFired) {
    SetGenerated();
    ad->pressureRange.Set(0, 1, 1);
    ad->minDiameter = 16.9;
    // The generated adsorption branch climbs past 0.95; add the one closure-region point the
    // check looks for by moving the point nearest to it.
    size_t nearest = 0;
    for (size_t i = 0; i < data->GetAdsorptionCount(); ++i)
        if (std::abs(data->m_points[i].ValueAt(GAD::kRelative) - 0.425) <
            std::abs(data->m_points[nearest].ValueAt(GAD::kRelative) - 0.425))
            nearest = i;
    data->m_points[nearest].ValueAt(GAD::kRelative) = 0.43;
    const SCells cells = BjhChecksPage(*ad, list);
    EXPECT_FALSE(cells.Has(CStr(u"not generated"))) << CStr(cells.all).ToUtf8();
    EXPECT_TRUE(cells.Has(satest::T(kTxtCheckClosureFound)));
    EXPECT_TRUE(cells.Has(satest::T(kTxtCheckSmallPores)));
    EXPECT_FALSE(cells.Has(satest::T(kTxtCheckCarbonUsed)));
    EXPECT_FALSE(cells.Has(CStr::CStrFromResource(kTxtCheckBranchTopLow).Left(8)))
        << "the branch reaches past 0.95";
    EXPECT_TRUE(cells.Has(satest::T(kTxtCheckBranchTop)));
}

namespace {

// The graph of a plot page: the page's one output, generated alone.
struct SBjhPlotPage {
    CReportModel model;
    CReportGraphData* graph = nullptr;
};

void BjhPlotPage(CBJHBaseReportType& type, GADList& list, SBjhPlotPage& page) {
    CReportTypeData* section = page.model.AddReportType(CStr(u"BJH"));
    page.graph = dynamic_cast<CReportGraphData*>(
        type.GenerateReport(0, page.model, *section, list, nullptr));
}

}  // namespace

TEST_F(BJHReport, ASecondDistributionOfTheSampleGoesOnASecondYAxis) {
    SetGenerated();
    des->outputs = {};
    des->outputs[1] = 1;
    des->plots[0].plotType = 3;  // dV/dD
    des->plots[0].overlay = 6;   // with dA/dD
    ASSERT_TRUE(des->DoPlotReport(list, 1));
    SBjhPlotPage page;
    ASSERT_NO_FATAL_FAILURE(BjhPlotPage(*des, list, page));
    ASSERT_NE(page.graph, nullptr);
    ASSERT_EQ(page.graph->GetAxisCount(), 3u);
    const CRSGraphAxisData* second = page.graph->FindAxis(3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_title, des->GetYAxisTitle(4));
    ASSERT_EQ(page.graph->GetCurveCount(), 2u);
    const CRSGraphCurveData* own = page.graph->GetCurve(0);
    const CRSGraphCurveData* area = page.graph->GetCurve(1);
    EXPECT_EQ(own->GetTitle(), des->GetOutputTitle(2));
    EXPECT_EQ(own->GetAxis(1), 2);
    EXPECT_EQ(area->GetTitle(), des->GetOutputTitle(5));
    EXPECT_EQ(area->GetAxis(1), 3);
    // The second curve is dA/dD of the same sample: for cylinders dA = 4 dV / D, so at each
    // average diameter D (in angstrom, the default pore-size unit being shown) the two curves
    // keep the ratio 4e4 / D (cm3/g per angstrom against m2/g per angstrom).
    std::vector<double> widths;
    ASSERT_TRUE(des->GetColumnValues(widths, CBJHBaseReportType::kColAverage, 0));
    const std::vector<double>& dv = own->GetColumn(1)->GetNumbers();
    const std::vector<double>& da = area->GetColumn(1)->GetNumbers();
    ASSERT_EQ(dv.size(), da.size());
    ASSERT_GE(dv.size(), 6u);
    for (size_t k = 0; k < dv.size(); ++k) {
        if (dv[k] > 1e-6) {
            EXPECT_NEAR(da[k] / dv[k], 4e4 / widths[k], 4e4 / widths[k] * 1e-6) << k;
        }
    }
}

TEST_F(BJHReport, ImportedDistributionsAreDrawnOverTheVolumePlotsOnly) {
    SetGenerated();
    ASSERT_TRUE(options.imported.Add(CImportedPoreDataSet(
        CStr(u"Reference lot"), {400, 200, 100, 50, 20}, {0.05, 0.1, 0.2, 0.05}, 0, 0)));
    des->outputs = {};
    des->outputs[1] = 1;
    des->plots[0].overlay = CBJHBaseReportType::kOverlayImported;
    const struct {
        uint16_t plotType;
        size_t curves;
    } cases[] = {{2, 2}, {3, 2}, {4, 2}, {5, 1}, {6, 1}, {7, 1}};
    ASSERT_TRUE(des->DoPlotReport(list, 1));
    for (const auto& c : cases) {
        des->plots[0].plotType = c.plotType;
        SBjhPlotPage page;
        ASSERT_NO_FATAL_FAILURE(BjhPlotPage(*des, list, page));
        ASSERT_NE(page.graph, nullptr);
        ASSERT_EQ(page.graph->GetCurveCount(), c.curves) << c.plotType;
        EXPECT_EQ(page.graph->GetCurve(0)->GetTitle(), des->GetOutputTitle(c.plotType - 1));
        if (c.curves < 2) continue;
        const CRSGraphCurveData* imported = page.graph->GetCurve(1);
        EXPECT_EQ(imported->GetTitle(), CStr(u"Reference lot"));
        EXPECT_FALSE(imported->GetColumn(0)->GetNumbers().empty()) << c.plotType;
    }
    // The cumulative curve from the largest pores ends with the whole imported volume, 0.4.
    des->plots[0].plotType = 2;
    SBjhPlotPage page;
    ASSERT_NO_FATAL_FAILURE(BjhPlotPage(*des, list, page));
    const std::vector<double>& cumulative = page.graph->GetCurve(1)->GetColumn(1)->GetNumbers();
    ASSERT_FALSE(cumulative.empty());
    EXPECT_NEAR(*std::max_element(cumulative.begin(), cumulative.end()), 0.4, 1e-9);
}

// The width axis of a plot: logarithmic unless the plot asks for a linear one, which then starts
// at zero when it scales itself; a fixed range stored as 500 to 20 A is drawn from 20 to 500 in
// reverse direction.
TEST_F(BJHReport, APlotsWidthAxisIsLogarithmicUnlessAskedAndKeepsAReversedRange) {
    SetGenerated();
    des->outputs = {};
    des->outputs[1] = 1;
    des->plots[0].plotType = 4;  // dV/dlog(D)
    ASSERT_TRUE(des->DoPlotReport(list, 1));
    const struct {
        uint16_t linearX, xAuto;
        double low, high;
        uint8_t linearAxis, autoMin, autoMax, reversed;
        double min, max;
    } cases[] = {
        {0, 1, 0, 0, 0, 1, 1, 0, 0, 0},       {1, 1, 0, 0, 1, 0, 1, 0, 0, 0},
        {0, 0, 20, 500, 0, 0, 0, 0, 20, 500}, {0, 0, 500, 20, 0, 0, 0, 1, 20, 500},
        {1, 0, 500, 20, 1, 0, 0, 1, 20, 500},
    };
    for (const auto& c : cases) {
        SBJHPlot& plot = des->plots[0];
        plot.linearX = c.linearX;
        plot.xAuto = c.xAuto;
        plot.xLow = c.low;
        plot.xHigh = c.high;
        SBjhPlotPage page;
        ASSERT_NO_FATAL_FAILURE(BjhPlotPage(*des, list, page));
        ASSERT_NE(page.graph, nullptr);
        const CRSGraphAxisData* x = page.graph->FindAxis(1);
        ASSERT_NE(x, nullptr);
        const std::string at = std::to_string(c.linearX) + "/" + std::to_string(c.xAuto) + " " +
                               std::to_string(c.low) + "-" + std::to_string(c.high);
        EXPECT_EQ(x->m_options[0], c.linearAxis) << at;
        EXPECT_EQ(x->m_options[1], c.autoMin) << at;
        EXPECT_EQ(x->m_options[2], c.autoMax) << at;
        EXPECT_EQ(x->m_furtherBytes[0], c.reversed) << at;
        if (c.xAuto) continue;
        EXPECT_DOUBLE_EQ(x->m_storedMin, c.min) << at;
        EXPECT_DOUBLE_EQ(x->m_storedMax, c.max) << at;
    }
}

// Widths and the densities per width convert as a pair: a width shown as x f comes with a
// density per that width of / f. The factors, worked by hand: a radius is half the diameter
// (f 0.5), a nanometre is 10 angstrom (f 0.1), a micrometre 10,000 angstrom (f 1e-4); the width
// counts as the diameter (f 1).
TEST_F(BJHReport, WidthsAndTheirDensitiesConvertTogetherInEveryPoreUnit) {
    const struct {
        int16_t length, dimension;
        double f;
        const char16_t* perVolume;  // the density's unit in its column title
        const char16_t* word;
    } cases[] = {
        {kAngstrom, kWidth, 1.0, u"cm\u00B3/g\u00B7\u00C5", u"Width"},
        {kAngstrom, kDiameter, 1.0, u"cm\u00B3/g\u00B7\u00C5", u"Diameter"},
        {kAngstrom, kRadius, 0.5, u"cm\u00B3/g\u00B7\u00C5", u"Radius"},
        {kNanometre, kDiameter, 0.1, u"cm\u00B3/g\u00B7nm", u"Diameter"},
        {kNanometre, kRadius, 0.05, u"cm\u00B3/g\u00B7nm", u"Radius"},
        {kMicrometre, kWidth, 1e-4, u"cm\u00B3/g\u00B7\u00B5m", u"Width"},
    };
    SetGenerated();
    for (CBJHBaseReportType* type : {des, dhDes}) {
        ASSERT_TRUE(type->DoPlotReport(list, 1));
        std::vector<double> width0, bounds0, dv0, da0, dlog0;
        ASSERT_TRUE(type->GetColumnValues(width0, CBJHBaseReportType::kColAverage, 0));
        ASSERT_TRUE(type->GetColumnValues(bounds0, CBJHBaseReportType::kColRange, 0));
        ASSERT_TRUE(type->GetColumnValues(dv0, CBJHBaseReportType::kColDvDd, 0));
        ASSERT_TRUE(type->GetColumnValues(da0, CBJHBaseReportType::kColDaDd, 0));
        ASSERT_TRUE(type->GetColumnValues(dlog0, CBJHBaseReportType::kColDvDlog, 0));
        ASSERT_GE(width0.size(), 6u);
        for (const auto& c : cases) {
            SetUnits(c.length, c.dimension);
            std::vector<double> width, bounds, dv, da, dlog;
            ASSERT_TRUE(type->GetColumnValues(width, CBJHBaseReportType::kColAverage, 0));
            ASSERT_TRUE(type->GetColumnValues(bounds, CBJHBaseReportType::kColRange, 0));
            ASSERT_TRUE(type->GetColumnValues(dv, CBJHBaseReportType::kColDvDd, 0));
            ASSERT_TRUE(type->GetColumnValues(da, CBJHBaseReportType::kColDaDd, 0));
            ASSERT_TRUE(type->GetColumnValues(dlog, CBJHBaseReportType::kColDvDlog, 0));
            ASSERT_EQ(width.size(), width0.size());
            ASSERT_EQ(dv.size(), dv0.size());
            for (size_t k = 0; k < width.size(); ++k) {
                EXPECT_NEAR(width[k], width0[k] * c.f, 1e-9 * width0[k]) << c.f << " " << k;
                EXPECT_NEAR(bounds[k], bounds0[k] * c.f, 1e-9 * bounds0[k]) << c.f << " " << k;
                EXPECT_NEAR(dv[k], dv0[k] / c.f, 1e-9 * std::abs(dv0[k] / c.f)) << c.f << " " << k;
                EXPECT_NEAR(da[k], da0[k] / c.f, 1e-9 * std::abs(da0[k] / c.f)) << c.f << " " << k;
                // A logarithmic density does not depend on the unit.
                EXPECT_DOUBLE_EQ(dlog[k], dlog0[k]);
            }
            const CStr title = type->GetColumnTitle(CBJHBaseReportType::kColDvDd);
            EXPECT_NE(title.ToWide().find(CStr(c.perVolume).ToWide()), std::wstring::npos)
                << title.ToUtf8();
            EXPECT_NE(title.ToWide().find(CStr(c.word).ToWide()), std::wstring::npos)
                << title.ToUtf8();
            EXPECT_NE(type->GetYAxisTitle(1).ToWide().find(CStr(c.perVolume).ToWide()),
                      std::wstring::npos);
            // The plot draws the converted pair: its x values the widths, its y the densities.
            type->outputs = {};
            type->outputs[1] = 1;
            type->plots[0].plotType = 3;
            type->plots[0].overlay = 0;
            SBjhPlotPage page;
            ASSERT_NO_FATAL_FAILURE(BjhPlotPage(*type, list, page));
            ASSERT_NE(page.graph, nullptr);
            ASSERT_GE(page.graph->GetCurveCount(), 1u);
            EXPECT_EQ(page.graph->GetCurve(0)->GetColumn(0)->GetNumbers(), width);
            EXPECT_EQ(page.graph->GetCurve(0)->GetColumn(1)->GetNumbers(), dv);
        }
        SetUnits(kAngstrom, kWidth);
    }
    // The tabular page in nanometres: the nitrogen adsorbate factor, 9.53 A, reads 0.95300
    // nanometres.
    SetUnits(kNanometre, kDiameter);
    des->outputs = {};
    des->outputs[0] = 1;
    ASSERT_TRUE(des->DoPlotReport(list, 1));
    const SCells cells = Page(*des, 1);
    EXPECT_TRUE(cells.Has(CStr(u"0.95300"))) << CStr(cells.all).ToUtf8();
    EXPECT_TRUE(cells.Has(CStr::CStrFromResource(1042))) << "the length unit named in full";
    EXPECT_TRUE(cells.Has(des->GetColumnTitle(CBJHBaseReportType::kColAverage)));
}

// The options listing gives a plot's fixed y range as the plot draws it, with the unit of its y
// axis: a cumulative volume in cm3/g as stored; dV/dD, stored per angstrom of the diameter, per
// the user's length unit of the chosen dimension. In nanometres of the radius a stored 0.02
// cm3/g per angstrom of diameter is 0.02 * 10 * 2 = 0.4 cm3/g per nm of radius.
TEST_F(BJHReport, APlotsFixedYRangeIsListedWithItsUnit) {
    SetUnits(kNanometre, kRadius);
    for (CBJHBaseReportType* type : {des, dhDes}) {
        SCOPED_TRACE(type->GetReportName().ToUtf8());
        type->outputs = {};
        type->outputs[1] = type->outputs[2] = 1;
        type->plots[0].plotType = 2;  // the cumulative pore volume
        type->plots[1].plotType = 3;  // dV/dD
        for (size_t k : {0u, 1u}) {
            type->plots[k].yAuto = 0;
            type->plots[k].yLow = 0;
        }
        type->plots[0].yHigh = 0.5;
        type->plots[1].yHigh = 0.02;
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"Options"));
        type->AddOptionsSection(*section, model, CExportOptions(), nullptr);
        SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        std::vector<std::u16string> ranges;
        const std::u16string label = CStr::CStrFromResource(kTxtOptRangeY).Text();
        for (size_t i = 0; i + 1 < cells.texts.size(); ++i)
            if (cells.texts[i] == label) ranges.push_back(cells.texts[i + 1]);
        ASSERT_EQ(ranges.size(), 2u) << CStr(cells.all).ToUtf8();
        EXPECT_EQ(ranges[0], u"0.000000 to 0.500000 cm\u00B3/g") << CStr(ranges[0]).ToUtf8();
        EXPECT_EQ(ranges[1], u"0.000000 to 0.400000 cm\u00B3/g\u00B7nm")
            << CStr(ranges[1]).ToUtf8();
    }
    SetUnits(kAngstrom, kWidth);
}
