// The summary report type: its stored options old and new, its own single-point values and the
// page it writes from the sample's other report types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "desktop/calc/thickness_function.h"
#include "desktop/core/tests/unit_choice.h"
#include "desktop/report/base_report.h"
#include "desktop/report/export_options.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_results.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"
#include "desktop/sample/legacy_record.h"

namespace {

using satest::BetQuantity;
using satest::SCells;
using satest::T;

class SummaryReport : public ::testing::Test {
protected:
    SummaryReport() {
        summary = static_cast<CSummaryReportType*>(
            options.AddReportType(std::make_unique<CSummaryReportType>(), true));
        bet = static_cast<CBETReportType*>(
            options.AddReportType(std::make_unique<CBETReportType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        list.InsertAt(0, std::move(set));
        data->m_crossSectionNm2 = 0.162;
        // An exact BET isotherm of monolayer 100 cm3/g STP and constant 100.
        for (double x : {0.06, 0.10, 0.14, 0.18, 0.22, 0.26, 0.30, 0.40}) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kQuantity) = BetQuantity(100, 100, x);
            data->m_points.push_back(row);
        }
        data->SetCounts(static_cast<uint16_t>(data->m_points.size()), 0);
    }
    SCells Page() {
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"Summary"));
        summary->GenerateReport(0, model, *section, list, nullptr);
        SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        return cells;
    }

    CReportOptionsBase options;
    CSummaryReportType* summary = nullptr;
    CBETReportType* bet = nullptr;
    GADList list;
    GAD* data = nullptr;
};

TEST_F(SummaryReport, TheSinglePointAreaTakesThePointNearestPointThreeInTheBetRange) {
    ASSERT_TRUE(summary->CalcSinglePointSurfaceArea(*data));
    // By hand: q(0.3) = 100 x 100 x 0.3 / (0.7 x 30.7) = 139.600 cm3/g STP, and the area
    // (1 - 0.3) x 139.600 x 6.02214e23 x 0.162e-18 / 22414 = 425.33 m2/g.
    EXPECT_DOUBLE_EQ(summary->spSurfaceAreaPressureUsed, 0.30);
    EXPECT_NEAR(summary->spSurfaceAreaValue, 425.33, 0.01);
    // A stored pressure searches the whole isotherm, and without a BET report type a stored 0
    // leaves the last result alone.
    summary->SetSinglePointPressure(CSummaryReportType::kSurfaceArea, 0.4);
    ASSERT_TRUE(summary->CalcSinglePointSurfaceArea(*data));
    EXPECT_DOUBLE_EQ(summary->spSurfaceAreaPressureUsed, 0.4);
    GAD alone(nullptr, nullptr);
    alone.m_points = data->m_points;
    summary->ClearSinglePointPressure();
    const double before = summary->spSurfaceAreaValue;
    EXPECT_FALSE(summary->CalcSinglePointSurfaceArea(alone));
    EXPECT_EQ(summary->spSurfaceAreaValue, before);
}

TEST_F(SummaryReport, ThePageShowsTheSinglePointAndBetAreas) {
    const SCells page = Page();
    EXPECT_TRUE(page.Has(CStr::CStrFromResource(kTxtSummaryAreas)));
    EXPECT_TRUE(page.Has(CStr::CStrFromResource(kTxtSummaryBetArea)));
    EXPECT_TRUE(page.Has(CStr(u"435.25"))) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(CStr(u"425.33"))) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(bet->errors.empty()) << "the summary's calculations add no messages";
}

TEST_F(SummaryReport, PassFailTestsCompareTheResultWithTheirLimits) {
    struct SCase {
        const char* what;
        uint16_t useMin, useMax;
        double minimum, maximum;
        unsigned verdict;
    };
    // The BET area is 435.26 m2/g (see the calculation's own test).
    const SCase cases[] = {
        {"no limits", 0, 0, 0, 0, kTxtPass},
        {"inside", 1, 1, 400, 500, 6167},
        {"below the minimum", 1, 0, 500, 0, kTxtFailLow},
        {"above the maximum", 0, 1, 0, 400, kTxtFailHigh},
        {"only the maximum, but the stored minimum counts", 0, 1, 450, 1000, kTxtFailLow},
    };
    for (const SCase& c : cases) {
        CSummaryPassFail& t = summary->passFail[0];
        t.enabled = 1;
        t.resultType = CSummaryPassFail::kBetArea;
        t.useMinimum = c.useMin;
        t.useMaximum = c.useMax;
        t.minimum = c.minimum;
        t.maximum = c.maximum;
        const SCells page = Page();
        const CStr verdict = CStr::CStrFromResource(c.verdict);
        // The failing texts carry the limit; compare their fixed start.
        const std::u16string start = verdict.Text().substr(0, verdict.Text().find(u'%'));
        EXPECT_NE(page.all.find(start), std::u16string::npos)
            << c.what << ": " << CStr(page.all).ToUtf8();
    }
}

TEST_F(SummaryReport, AFailedLimitNamesTheMissingAmountInTheUnitItIsShownIn) {
    // The average pore width 4V/A of the fixture, by hand: V = 0.0015468 x q(0.40), where
    // q(0.40) = 100 x 100 x 0.4 / (0.6 x 40.6) = 164.2036 cm3/g STP, so V = 0.253990 cm3/g; A is
    // the BET area 100 x 6.02214e23 x 0.162e-18 / 22414 = 435.257 m2/g. The width is
    // 4 x 0.253990 / 435.257 x 1e4 = 23.342 A = 2.3342 nm (a radius of 1.1671 nm). The limits are
    // stored in angstrom: a minimum of 1000 A (100 nm) and a maximum of 10 A (1 nm).
    data->m_densityConversionFactor = 0.0015468;
    summary->SetSinglePointPressure(CSummaryReportType::kAdsVolume, 0.40);
    struct SCase {
        const char* what;
        int16_t length, dimension;
        bool minimum;
        const char16_t* expected;
    };
    constexpr int16_t kNm = 0, kAngstrom = 1, kWidth = 29, kRadius = 30;
    const SCase cases[] = {
        {"nm, width", kNm, kWidth, true, u"below the minimum 100.000 by 97.666"},
        {"angstrom, width", kAngstrom, kWidth, true, u"below the minimum 1,000.00 by 976.66"},
        {"nm, radius", kNm, kRadius, true, u"below the minimum 50.000 by 48.833"},
        {"nm, width, above", kNm, kWidth, false, u"above the maximum 1.000 by 1.334"},
        {"angstrom, width, above", kAngstrom, kWidth, false, u"above the maximum 10.00 by 13.34"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CScopedUnitChoice length(SmallLength_T::Instance(), c.length);
        CScopedUnitChoice dimension(BJHPoreDim_T::Instance(), c.dimension);
        CSummaryPassFail& t = summary->passFail[0];
        t.enabled = 1;
        t.resultType = CSummaryPassFail::kAveragePoreWidth;
        t.useMinimum = c.minimum ? 1 : 0;
        t.useMaximum = c.minimum ? 0 : 1;
        t.minimum = c.minimum ? 1000 : 0;
        t.maximum = c.minimum ? 100000 : 10;
        std::u16string page = Page().all;
        // The numbers stand right-aligned in their width: compare with the blanks taken out.
        std::u16string squeezed;
        for (size_t i = 0; i < page.size(); ++i)
            if (page[i] != u' ' || (i > 0 && page[i - 1] != u' ')) squeezed += page[i];
        EXPECT_NE(squeezed.find(c.expected), std::u16string::npos) << CStr(page).ToUtf8();
    }
}

TEST_F(SummaryReport, TheLangmuirPassFailTestReadsTheLangmuirArea) {
    // The exact Langmuir isotherm Q = 50 x 0.05 P / (1 + 0.05 P) (P mmHg): by hand its area is
    // 50 x 6.02214e23 x 0.162e-18 / 22414 = 217.63 m2/g.
    data->m_points.clear();
    for (double p : {10.0, 40.0, 80.0, 150.0, 250.0, 400.0, 600.0}) {
        CPressureData row;
        row.ValueAt(GAD::kAbsolute) = p;
        row.ValueAt(GAD::kRelative) = p / 760;
        row.ValueAt(GAD::kQuantity) = 50 * 0.05 * p / (1 + 0.05 * p);
        data->m_points.push_back(row);
    }
    data->SetCounts(static_cast<uint16_t>(data->m_points.size()), 0);
    CSummaryPassFail& t = summary->passFail[0];
    t.enabled = t.useMinimum = t.useMaximum = 1;
    t.resultType = CSummaryPassFail::kLangmuirArea;
    t.minimum = 0;
    t.maximum = 1;
    EXPECT_TRUE(Page().Has(T(6167))) << "no Langmuir report: the value is 0";
    options.AddReportType(std::make_unique<CLangmuirReportType>(), true);
    EXPECT_FALSE(Page().Has(T(6167)));
    t.minimum = 217.5;
    t.maximum = 217.8;
    EXPECT_TRUE(Page().Has(T(6167))) << CStr(Page().all).ToUtf8();
}

TEST_F(SummaryReport, TheOptionsRoundTripAndOldVersionsReadAsDefined) {
    summary->SelectAll(false);
    summary->betSurfaceArea = 1;
    summary->SetSinglePointPressure(CSummaryReportType::kAdsVolume, 0.9);
    summary->passFail[2].enabled = 1;
    summary->passFail[2].resultType = 7;
    summary->passFail[2].belowMinimumText = CStr(u"too little");
    COutStream out;
    summary->Write(out);
    EXPECT_EQ(out.Bytes().size(), summary->GetDataSize());
    CSummaryReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.betSurfaceArea, 1);
    EXPECT_EQ(back.langmuirSurfaceArea, 0);
    EXPECT_EQ(back.dftDualModel, 0);
    EXPECT_EQ(back.adsTotalPoreVolumePressure, 0.9);
    EXPECT_EQ(back.passFail[2].belowMinimumText, CStr(u"too little"));

    // Version 7: an old header, then the fields up to the Dollimore-Heal items.
    auto version7 = [](uint16_t singlePoint) {
        COutStream v;
        v.PutU8(7);
        for (int i = 0; i < 168; ++i) v.PutU8(0);
        v.PutU16(1);            // legacy word
        v.PutU16(singlePoint);  // no single-point pressure before version 8
        for (int i = 0; i < 6; ++i) v.PutU16(1);
        v.PutU16(1);
        v.PutF64(0.95);
        v.PutU16(1);
        v.PutF64(0.95);
        for (int i = 0; i < 3 + 3 + 3 + 2 + 1 + 9; ++i) v.PutU16(1);
        for (int i = 0; i < 4; ++i) CSummaryPassFail().Write(v);
        for (int i = 0; i < 6; ++i) v.PutU16(1);
        return v;
    };
    for (auto [flag, pressure] : {std::pair<uint16_t, double>{1, 0.0}, {0, 0.3}}) {
        COutStream v = version7(flag);
        CSummaryReportType old;
        CInStream oldIn(v.Bytes());
        ASSERT_NE(old.Read(oldIn), 0);
        EXPECT_EQ(old.spSurfaceAreaPressure, pressure);
        EXPECT_EQ(old.dftDualModel, 0) << "not in version 7";
        EXPECT_EQ(old.dhDesPoreWidth, 1);
    }
    // A damaged pressure reads as its default.
    summary->adsTotalPoreVolumePressure = 0.95;
    COutStream damaged;
    summary->Write(damaged);
    std::vector<uint8_t> bytes = damaged.Take();
    const double bad = 42.0;
    std::memcpy(&bytes[1 + 2 + 2 + 8 + 12 + 2], &bad, sizeof bad);
    CSummaryReportType read;
    CInStream badIn(bytes);
    ASSERT_NE(read.Read(badIn), 0);
    EXPECT_EQ(read.adsTotalPoreVolumePressure, 0.95);
}

TEST_F(SummaryReport, SelectionChangesTouchOnlyTheirItems) {
    summary->SelectAll(false);
    summary->passFail[0].enabled = 1;
    summary->SelectItemsOfReport(kCodeBet);
    EXPECT_EQ(summary->spSurfaceArea, 1);
    EXPECT_EQ(summary->betSurfaceArea, 1);
    EXPECT_EQ(summary->langmuirSurfaceArea, 0);
    EXPECT_EQ(summary->passFail[0].enabled, 1);
    summary->SetSinglePointPressure(3, 0.5);
    summary->SetSinglePointEnabled(5, true);
    EXPECT_EQ(summary->GetSinglePointPressure(CSummaryReportType::kAdsVolume), 0.95);
    EXPECT_EQ(CSummaryReportType::CalcNanoparticleSize(0, 435), 0);
    // By hand: 6 / (2.0 g/cm3 x 300 m2/g) x 10000 = 100 angstroms.
    EXPECT_DOUBLE_EQ(CSummaryReportType::CalcNanoparticleSize(2.0, 300), 100);
}

}  // namespace

namespace {

TEST(SummaryOptions, TheOptionsReportLeavesTheOptionalGroupsOutWithoutTheirFlag) {
    CSummaryReportType summary;
    summary.passFail[1].enabled = 1;
    summary.passFail[1].useMaximum = 1;
    summary.passFail[1].aboveMaximumText = CStr(u"too much");
    for (bool optional : {true, false}) {
        CReportOptionFlags::Set(1, optional);
        CReportModel model;
        CReportTypeData* page = model.AddReportType(CStr(u"Options"));
        summary.AddOptionsSection(*page, model, CExportOptions(), nullptr);
        EXPECT_EQ(page->GetItems().GetCount(), optional ? 9u : 5u);
        satest::SCells cells;
        int rows = 0, columns = 0;
        page->ExportCells(cells, rows, columns);
        EXPECT_TRUE(cells.Has(CStr(u"too much")));
    }
    CReportOptionFlags::Set(1, true);
}

}  // namespace

namespace {

TEST_F(SummaryReport, ItListsTheTPlotAndAlphaSResultsOfTheSample) {
    // The same BET isotherm through the t-plot (entered total 500 m2/g) and the alpha-S plot
    // with the straight reference alpha-s = (P/Po) / 0.4: the summary shows each report's own
    // result, worked here from the report types themselves as the summary must agree with them.
    for (CPressureData& row : data->m_points) row.ValueAt(GAD::kAbsolute) = 760 * row.ValueAt(1);
    data->m_densityConversionFactor = 0.0015468;
    auto* tplot = static_cast<CTPlotReportType*>(
        options.AddReportType(std::make_unique<CTPlotReportType>(), true));
    tplot->areaSource = CTPlotReportType::kSourceEntered;
    tplot->enteredArea = 500;
    tplot->thicknessLow = 3.5;
    tplot->thicknessHigh = 6.0;
    auto* alphaS = static_cast<CAlphaSReportType*>(
        options.AddReportType(std::make_unique<CAlphaSReportType>(), true));
    alphaS->reference.clear();
    for (int i = 1; i <= 18; ++i) alphaS->reference.emplace_back(0.05 * i, 0.05 * i / 0.4);
    alphaS->fitLow = 0.2;
    alphaS->fitHigh = 0.8;
    summary->SelectItemsOfReport(CTPlotReportType::kCode);
    summary->SelectItemsOfReport(CAlphaSReportType::kCode);
    SCells page = Page();
    ASSERT_TRUE(tplot->DoPlotReport(list, 1));
    ASSERT_TRUE(alphaS->DoPlotReport(list, 1));
    EXPECT_TRUE(page.Has(T(kTxtSummaryTPlotExternalArea))) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(DSurfaceArea(tplot->GetExternalSurfaceArea()).FormatEdit()));
    EXPECT_TRUE(page.Has(T(kTxtSummaryTPlotVolume)));
    EXPECT_TRUE(page.Has(T(kTxtSummaryAlphaS)));
    EXPECT_TRUE(page.Has(DPoreVolume(alphaS->GetLinearFit().m_intercept * 0.0015468).FormatEdit()));
    // The summary's calculations add nothing to the reports' own messages.
    EXPECT_TRUE(tplot->errors.size() <= 2u);
}

TEST_F(SummaryReport, ATPlotWithoutALineGivesNoResultOnItsPageTheSummaryOrItsValues) {
    // The BET isotherm's points lie between 3.2 and 6.4 A of Harkins-Jura thickness: a thickness
    // range of 20 to 30 A holds none of them, so no line is fitted and nothing follows from one.
    for (CPressureData& row : data->m_points) row.ValueAt(GAD::kAbsolute) = 760 * row.ValueAt(1);
    data->m_densityConversionFactor = 0.0015468;
    auto* tplot = static_cast<CTPlotReportType*>(
        options.AddReportType(std::make_unique<CTPlotReportType>(), true));
    tplot->areaSource = CTPlotReportType::kSourceEntered;
    tplot->enteredArea = 500;
    tplot->thicknessLow = 20;
    tplot->thicknessHigh = 30;
    summary->SelectItemsOfReport(CTPlotReportType::kCode);
    const SCells page = Page();
    const CStr refusal = T(kTxtTPlotTooFewInRange);
    for (unsigned label :
         {kTxtSummaryTPlotExternalArea, kTxtSummaryTPlotVolume, kTxtSummaryTPlotMicroporeArea}) {
        SCOPED_TRACE(T(label).ToUtf8());
        const auto at = std::find(page.texts.begin(), page.texts.end(), T(label).Text());
        ASSERT_NE(at, page.texts.end()) << CStr(page.all).ToUtf8();
        ASSERT_NE(at + 1, page.texts.end());
        EXPECT_EQ(CStr(*(at + 1)).ToUtf8(), refusal.ToUtf8());
    }
    EXPECT_FALSE(page.Has(CStr(u"0.0000"))) << CStr(page.all).ToUtf8();

    // The t-plot's own page says the same under its own label, not the BET's.
    ASSERT_TRUE(tplot->DoPlotReport(list, 1));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(tplot->GetTitle());
    tplot->GenerateReport(1, model, *section, list, nullptr);
    SCells results;
    int rows = 0, columns = 0;
    section->ExportCells(results, rows, columns);
    EXPECT_TRUE(results.Has(refusal)) << CStr(results.all).ToUtf8();
    EXPECT_FALSE(results.Has(CStr(u"BET"))) << CStr(results.all).ToUtf8();
    SReportResults values(CStr(u"t-Plot"));
    tplot->GetResultValues(values, 0);
    EXPECT_TRUE(values.values.empty()) << "no named value where no line was fitted";
    EXPECT_EQ(tplot->ExternalAreaRefusal(), unsigned{kTxtTPlotTooFewInRange});
}

}  // namespace

namespace {

TEST(SummaryOldSettings, TheFirstLayoutSelectsItsItemsAndLaterReportsStayOff) {
    struct SCase {
        uint8_t totalVolume, bjh, branches;
        uint16_t ads, des, bjhAds, bjhDes;
    };
    // Byte 8334: 1 adsorption, 2 desorption, anything else neither; BJH items need byte 8349
    // and their branch bits in 8372.
    for (const SCase c :
         {SCase{1, 1, 3, 1, 0, 1, 1}, SCase{2, 0, 3, 0, 1, 0, 0}, SCase{3, 1, 2, 0, 0, 0, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.totalVolume));
        std::vector<uint8_t> bytes(19604, 0);
        bytes[8296] = 7;  // any nonzero value counts
        bytes[8299] = 1;
        bytes[8334] = c.totalVolume;
        bytes[8349] = c.bjh;
        bytes[8372] = c.branches;
        CSummaryReportType s;
        CStr messages;
        s.CreateOldConverter()->ConvertLayout1(messages, CLegacyRecord(bytes));
        EXPECT_EQ(s.betSurfaceArea, 1);
        EXPECT_EQ(s.langmuirSurfaceArea, 0);
        EXPECT_EQ(s.tplotMicroporeVolume, 1);
        EXPECT_EQ(s.adsTotalPoreVolume, c.ads);
        EXPECT_EQ(s.desTotalPoreVolume, c.des);
        EXPECT_EQ(s.bjhAdsPoreVolume, c.bjhAds);
        EXPECT_EQ(s.bjhDesPoreWidth, c.bjhDes);
        EXPECT_EQ(s.alphaS, 0);
        EXPECT_EQ(s.mpSurfaceArea, 0);
    }
    // The later layouts change nothing but the reports they never knew.
    CSummaryReportType s;
    CStr messages;
    s.CreateOldConverter()->ConvertLayout2(messages, CLegacyRecord(std::vector<uint8_t>(200, 0)),
                                           CStr(u"N2"));
    EXPECT_EQ(s.betSurfaceArea, 1);
    EXPECT_EQ(s.freundlich, 0);
    EXPECT_EQ(s.averagePoreWidth, 1);
}

}  // namespace

namespace {

// 4V/A takes the BET area, else the Langmuir area, else the single-point area: with V = 0.25
// cm3/g the width is 0.25 x 4 / A x 1e4 angstrom, 100 A for 100 m2/g and 50 A for 200 m2/g.
TEST(SummaryAverageWidth, TheAreaFallsBackFromBetToLangmuirToSinglePoint) {
    struct SCase {
        double bet, langmuir, singlePoint;
        unsigned basis;
        double width;
    };
    const SCase cases[] = {
        {200, 100, 400, kTxtBasisBet, 50},
        {0, 100, 400, kTxtBasisLangmuir, 100},
        {0, 0, 200, kTxtBasisSinglePoint, 50},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bet << " " << c.langmuir << " " << c.singlePoint);
        CBETReportType bet;
        CLangmuirReportType langmuir;
        bet.results.push_back(std::make_shared<qvx::CNumBETCalculation>());
        bet.results.back()->m_surfaceAreaM2PerG = c.bet;
        bet.calculated = true;
        langmuir.result.m_surfaceAreaM2PerG = c.langmuir;
        langmuir.calculated = true;
        CSummaryReportType summary;
        summary.spSurfaceAreaValid = true;
        summary.spSurfaceAreaValue = c.singlePoint;
        summary.adsTotalPoreVolumeValid = summary.desTotalPoreVolumeValid = true;
        summary.adsTotalPoreVolumeValue = summary.desTotalPoreVolumeValue = 0.25;
        GADList sets;
        ASSERT_TRUE(summary.CalcAveragePoreWidths(sets, &bet, nullptr, &langmuir));
        EXPECT_EQ(summary.averageWidthBasis.ToQString(),
                  CStr::CStrFromResource(c.basis).ToQString());
        EXPECT_NEAR(summary.adsAverageWidthValue, c.width, 1e-9);
    }
}

}  // namespace

namespace {

// The single-point lines of the isotherm's interactive editor, on a nitrogen isotherm chosen by
// hand: adsorption points (0.20, 80), (0.40, 100) and (0.9999, 400) cm3/g STP, no desorption
// points, a density conversion of 0.0015468 (cm3 liquid per cm3 STP) and 0.162 nm2 per
// molecule; the sample's report list holds a BJH adsorption report.
class SummarySinglePointLines : public ::testing::Test {
protected:
    SummarySinglePointLines() {
        summary = static_cast<CSummaryReportType*>(
            options.AddReportType(std::make_unique<CSummaryReportType>(), true));
        bjh = static_cast<CBJHAdReportType*>(
            options.AddReportType(std::make_unique<CBJHAdReportType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        list.InsertAt(0, std::move(set));
        data->m_crossSectionNm2 = 0.162;
        data->m_densityConversionFactor = 0.0015468;
        for (auto [x, q] : {std::pair{0.20, 80.0}, {0.40, 100.0}, {0.9999, 400.0}}) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kQuantity) = q;
            data->m_points.push_back(row);
        }
        data->SetCounts(static_cast<uint16_t>(data->m_points.size()), 0);
        summary->adsTotalPoreVolumePressure = 0.40;
        summary->desTotalPoreVolumePressure = 0.95;
        summary->spSurfaceAreaPressure = 0.40;
    }
    // The cells of the lines, label and value by turns.
    std::vector<std::u16string> Lines() {
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"Results"));
        COptionTableBuilder table(section, CStr(u"Results"), 0, 700, model);
        summary->AddSinglePointLines(table, list);
        SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        return cells.texts;
    }

    CReportOptionsBase options;
    CSummaryReportType* summary = nullptr;
    CBJHAdReportType* bjh = nullptr;
    GADList list;
    GAD* data = nullptr;
};

// Harkins-Jura thickness and the nitrogen Kelvin term at 0.40, by hand:
// t = (13.99 / (0.034 - log10 0.4))^0.5 = 5.6911 A, -9.53 / ln 0.4 = 10.4006 A, and the pore
// diameter 2 (t + 10.4006) = 32.18 A.
constexpr double kHarkinsJuraWidthAt04 = 32.1835;

TEST_F(SummarySinglePointLines, EachBranchListsItsVolumePressureAndWidthOrSaysItHasNone) {
    const std::vector<std::u16string> cells = Lines();
    // The program's default pore dimension is the width, its small lengths are in nm.
    CStr widthLabel(LoadFormat(kTxtSinglePointLinesWidth) % std::wstring(L"width"));
    const CStr none = T(kTxtNotAvailable), noPressure = T(kTxtNoPressure);
    // Label, then the start of its value. By hand: 0.0015468 x 100 = 0.154680 cm3/g; the
    // single-point area (1 - 0.4) x 100 x 0.162e-18 x 6.02214129e23 / 22414 = 261.1547 m2/g.
    const std::vector<std::pair<CStr, CStr>> expected = {
        {T(kTxtSinglePointLinesAds), CStr(u" ")},  // a heading: its value is one blank
        {T(kTxtSinglePointLinesVolume), CStr(u"0.154680 ")},
        {T(kTxtSinglePointLinesPressure), CStr(u"0.4")},
        {widthLabel, CStr(u"3.2183 nm")},
        {T(kTxtSinglePointLinesDes), CStr(u" ")},
        {T(kTxtSinglePointLinesVolume), none},
        {T(kTxtSinglePointLinesPressure), noPressure},
        {widthLabel, none},
        {T(kTxtSinglePointLinesArea), CStr(u"261.1547 ")},
        {T(kTxtSinglePointLinesPressure), CStr(u"0.4")},
    };
    size_t at = 0;
    for (const auto& [label, value] : expected) {
        while (at < cells.size() && cells[at] != label.Text()) ++at;
        ASSERT_LT(at + 1, cells.size()) << "no line " << label.ToUtf8();
        // Numbers are right-aligned in their width.
        const std::u16string& shown = cells[at + 1];
        const size_t start = std::min(shown.find_first_not_of(u' '), shown.size() - 1);
        EXPECT_EQ(shown.compare(start, value.Text().size(), value.Text()), 0)
            << label.ToUtf8() << " shows " << CStr(cells[at + 1]).ToUtf8();
        ++at;
    }

    // A branch whose item is off, and a single-point area that cannot be found, say so.
    summary->adsTotalPoreVolume = 0;
    summary->spSurfaceArea = 0;
    const std::vector<std::u16string> off = Lines();
    auto valueAfter = [&off](const CStr& label) {
        const auto it = std::find(off.begin(), off.end(), label.Text());
        return it != off.end() && it + 1 != off.end() ? *(it + 1) : std::u16string(u"(none)");
    };
    EXPECT_EQ(valueAfter(T(kTxtSinglePointLinesVolume)), none.Text());
    EXPECT_EQ(valueAfter(T(kTxtSinglePointLinesArea)), none.Text());
}

TEST_F(SummarySinglePointLines, TheLimitingWidthTakesTheBjhDefaultsAndStopsNearSaturation) {
    // The sample's own BJH report uses the Halsey thickness: the limiting width keeps to the
    // report type's defaults (Harkins-Jura), so it does not move with that choice.
    bjh->thicknessCurve = qvx::CThicknessFunction::eHalsey;
    ASSERT_TRUE(summary->CalcTotalPoreVolumes(list, bjh));
    EXPECT_NEAR(summary->adsTotalPoreVolumeValue, 0.154680, 1e-9);
    EXPECT_NEAR(summary->adsLimitingPoreWidth, kHarkinsJuraWidthAt04, 1e-3);
    EXPECT_NEAR(summary->GetAdsLimitingPoreWidth().GetValue(), kHarkinsJuraWidthAt04, 1e-3);

    // Above 0.9998 there is a volume (0.0015468 x 400 = 0.61872 cm3/g) but no width.
    summary->adsTotalPoreVolumePressure = 0.9999;
    ASSERT_TRUE(summary->CalcTotalPoreVolumes(list, bjh));
    EXPECT_NEAR(summary->adsTotalPoreVolumeValue, 0.61872, 1e-9);
    EXPECT_EQ(summary->adsLimitingPoreWidth, 0);

    // Without a BJH report type the last width stays.
    summary->adsTotalPoreVolumePressure = 0.40;
    ASSERT_TRUE(summary->CalcTotalPoreVolumes(list, bjh));
    summary->adsTotalPoreVolumePressure = 0.9999;
    ASSERT_TRUE(summary->CalcTotalPoreVolumes(list, nullptr));
    EXPECT_NEAR(summary->adsLimitingPoreWidth, kHarkinsJuraWidthAt04, 1e-3);
}

TEST_F(SummaryReport, TheBetRowGivesThePagesVerdictOnAFitItRefuses) {
    // Points whose BET transform is exactly 0.01 x - 0.0005 (q = x / ((1 - x) t)): intercept
    // -0.0005 and C = (0.01 - 0.0005) / -0.0005 = -19 by hand. The BET page refuses the fit;
    // the summary row says so instead of the area computed from the negative line.
    data->m_points.clear();
    for (double x : {0.1, 0.2, 0.3}) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kQuantity) = x / ((1 - x) * (0.01 * x - 0.0005));
        data->m_points.push_back(row);
    }
    data->SetCounts(3, 0);
    // The text beside the row's label.
    auto verdict = [](const SCells& cells) {
        auto at = std::find(cells.texts.begin(), cells.texts.end(), T(kTxtSummaryBetArea).Text());
        return at == cells.texts.end() || at + 1 == cells.texts.end() ? std::u16string()
                                                                      : *(at + 1);
    };
    EXPECT_EQ(verdict(Page()), T(kTxtNegativeConstant).Text());
    EXPECT_NEAR(bet->GetResult(0).m_cB, -19, 1e-6);

    // Too few points in the BET range: the row names that too.
    data->m_points.resize(1);
    data->SetCounts(1, 0);
    EXPECT_EQ(verdict(Page()), T(kTxtTooFewFitPoints).Text());
}

TEST_F(SummaryReport, TheAverageWidthKeepsTheBetBasisAndSaysWhyWhenBetRefusesItsArea) {
    // The negative-C points below (BET transform 0.01 x - 0.0005, C = -19 by hand): the BET page
    // refuses its area. A Langmuir report of the same sample calculates an area, but the 4V/A
    // width does not quietly move to it: its rows name the BET page's verdict.
    data->m_points.clear();
    for (double x : {0.1, 0.2, 0.3}) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kAbsolute) = 760 * x;
        row.ValueAt(GAD::kQuantity) = x / ((1 - x) * (0.01 * x - 0.0005));
        data->m_points.push_back(row);
    }
    data->SetCounts(3, 0);
    data->m_densityConversionFactor = 0.0015468;
    auto* langmuir = static_cast<CLangmuirReportType*>(
        options.AddReportType(std::make_unique<CLangmuirReportType>(), true));
    ASSERT_TRUE(langmuir->DoPlotReport(list, 1));
    ASSERT_GT(langmuir->GetSurfaceArea(), 0) << "a Langmuir area the width could have taken";
    summary->averagePoreWidth = 1;
    summary->adsTotalPoreVolume = 1;
    summary->adsTotalPoreVolumePressure = 0.3;
    const SCells page = Page();
    // The width row: its label names the BET basis and its value the BET page's verdict.
    CWideFormat format = LoadFormat(kTxtAdsAverageWidth);
    format % CStr(u"@").ToWide() % CStr(u"@").ToWide() % CStr(u"@").ToWide();
    const std::u16string lead = CStr(format).Text().substr(0, CStr(format).Text().find(u'@'));
    const auto at = std::find_if(page.texts.begin(), page.texts.end(), [&](const auto& t) {
        return !lead.empty() && t.starts_with(lead);
    });
    ASSERT_NE(at, page.texts.end()) << CStr(page.all).ToUtf8();
    EXPECT_NE(at->find(T(kTxtBasisBet).Text()), std::u16string::npos) << CStr(*at).ToUtf8();
    EXPECT_EQ(at->find(T(kTxtBasisLangmuir).Text()), std::u16string::npos) << CStr(*at).ToUtf8();
    ASSERT_NE(at + 1, page.texts.end());
    EXPECT_EQ(*(at + 1), T(kTxtNegativeConstant).Text());
}

TEST_F(SummaryReport, APassFailTestOnARefusedValueGivesNoVerdictAndSaysWhy) {
    // The negative-C points above: the BET line gives 0.162e-18 x 6.02214e23 / (0.0095 x 22414)
    // = 458.2 m2/g, inside 100 to 1000, which the BET page refuses. The nanoparticle size and
    // the 4V/A width are made from that area; with no other area, no width either.
    data->m_points.clear();
    for (double x : {0.1, 0.2, 0.3}) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kQuantity) = x / ((1 - x) * (0.01 * x - 0.0005));
        data->m_points.push_back(row);
    }
    data->SetCounts(3, 0);
    summary->spSurfaceArea = 0;
    const uint16_t types[] = {CSummaryPassFail::kBetArea, CSummaryPassFail::kNanoparticleSize,
                              CSummaryPassFail::kAveragePoreWidth};
    for (size_t i = 0; i < 3; ++i) {
        CSummaryPassFail& t = summary->passFail[i];
        t.enabled = 1;
        t.resultType = types[i];
        t.useMinimum = t.useMaximum = 1;
        t.minimum = 0.001;
        t.maximum = 1000;
    }
    CWideFormat f = LoadFormat(kTxtPassFailRefused);
    f % T(kTxtNegativeConstant).ToWide();
    const std::u16string refused = CStr(f).Text();
    const SCells page = Page();
    for (const CSummaryPassFail& t : summary->passFail) {
        if (!t.enabled) continue;
        SCOPED_TRACE(t.resultType);
        const auto at =
            std::find(page.texts.begin(), page.texts.end(), t.GetResultTypeName().Text());
        ASSERT_NE(at, page.texts.end()) << CStr(page.all).ToUtf8();
        ASSERT_NE(at + 1, page.texts.end());
        EXPECT_EQ(*(at + 1), refused);
    }
    EXPECT_FALSE(page.Has(T(6167))) << "no test passes";
}

}  // namespace
