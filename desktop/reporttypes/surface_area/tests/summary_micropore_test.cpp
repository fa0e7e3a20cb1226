// The summary's rows of the micropore report types (MP, Dubinin, Horvath-Kawazoe): each table
// shows its report type's results for an isotherm whose answer is known by hand, only when that
// report type calculated, and the pass/fail tests read the same values.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::SCells;
using satest::T;

constexpr double kMicroDensity = 0.0015468;  // nitrogen: cm3 liquid per cm3 STP

class SummaryMicropores : public satest::TReportFixture<CSummaryReportType> {
protected:
    SummaryMicropores() {
        summary = report;
        data->m_densityConversionFactor = kMicroDensity;
        data->m_crossSectionNm2 = 0.162;
        data->m_adsorptiveName = CStr(u"N2");
        data->m_analysisTemperatureK = 77.35;
    }
    template <class R>
    R* Add() {
        return static_cast<R*>(options.AddReportType(std::make_unique<R>(), true));
    }
    // Points given by relative pressure (Po 760 mmHg) and quantity.
    void SetRelative(const std::vector<double>& xs, const std::vector<double>& qs) {
        std::vector<std::pair<double, double>> points;
        for (size_t i = 0; i < xs.size(); ++i) points.push_back({xs[i] * 760, qs[i]});
        SetPoints(points);
    }
    // The bent thickness plot of the MP method's own test: on the Harkins-Jura curve,
    // t = (13.99 / (0.034 - log10 x))^0.5 angstrom, quantity 10 per angstrom to 4.1 A, then 3.
    // By hand: only the interval 4.1-4.2 A fills, area 108.276 m2/g, volume 0.04493454 cm3/g,
    // mean hydraulic radius 4.15 A; the grid runs from 4.1 to 6.0 A.
    void SetBentThicknessPlot() {
        std::vector<double> xs;
        for (double t : {4.1, 5.0, 6.0}) xs.push_back(std::pow(10.0, 0.034 - 13.99 / (t * t)));
        SetRelative(xs, {41, 43, 46.7});
    }
    // The Dubinin-Radushkevich equation, log10 q = log10 100 - 0.15 log10^2(Po/P): capacity
    // 100 cm3/g STP; its area 100 x 6.02214e23 x 0.162e-18 / 22414 = 435.258 m2/g.
    void SetRadushkevichIsotherm() {
        std::vector<double> xs = {2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2}, qs;
        for (double x : xs) qs.push_back(100 * std::pow(10.0, -0.15 * std::pow(std::log10(x), 2)));
        SetRelative(xs, qs);
    }
    static CStr Shown(const TFormattedNumeric<double>& v) {
        return v.FormatDisplay() + u" " + v.GetUnitsText();
    }

    CSummaryReportType* summary = nullptr;
};

TEST_F(SummaryMicropores, TheMpTableShowsAreaVolumeAndRadiusOverItsThicknessRange) {
    auto* mp = Add<CMPMethodReportType>();
    SetBentThicknessPlot();
    const SCells page = Page(0);
    EXPECT_TRUE(page.Has(T(kTxtSummaryMp))) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(T(kTxtSummaryMpArea)));
    EXPECT_TRUE(page.Has(T(kTxtSummaryMpVolume)));
    EXPECT_TRUE(page.Has(T(kTxtSummaryMpRadius)));
    EXPECT_TRUE(page.Has(Shown(DSurfaceArea(108.276)))) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(Shown(DPoreVolume(0.04493454))));
    EXPECT_TRUE(page.Has(Shown(DThickness(4.15))));
    // The range row names the thickness grid from its first to its last vertex.
    CWideFormat range = LoadFormat(kTxtSummaryMpRange);
    range % Shown(DThickness(4.1)).ToWide() % Shown(DThickness(6.0)).ToWide();
    EXPECT_TRUE(page.Has(CStr(range))) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(mp->errors.empty()) << "the summary's calculation adds no messages";

    // Items switched off leave their rows out; all three off leave the table out.
    summary->mpPoreVolume = 0;
    summary->mpHydraulicRadius = 0;
    SCells fewer = Page(0);
    EXPECT_TRUE(fewer.Has(T(kTxtSummaryMpArea)));
    EXPECT_FALSE(fewer.Has(T(kTxtSummaryMpVolume)));
    EXPECT_FALSE(fewer.Has(T(kTxtSummaryMpRadius)));
    summary->mpSurfaceArea = 0;
    EXPECT_FALSE(Page(0).Has(T(kTxtSummaryMp)));
}

TEST_F(SummaryMicropores, TheMpRowsGiveTheMethodsRefusalOnACondensationStep) {
    // A film of 330 m2/g, micropores of 0.05 cm3/g and mesopores of 0.6 cm3/g condensing at
    // 9.5 A of Harkins-Jura thickness: the MP pages refuse (the plot bends upward), and so does
    // every MP row and pass/fail test here, with no number.
    Add<CMPMethodReportType>();
    std::vector<double> xs, qs;
    for (double t = 3.0; t <= 15.0; t += 0.5) {
        xs.push_back(std::pow(10.0, 0.034 - 13.99 / (t * t)));
        qs.push_back((0.05 + 330e-4 * t + (t >= 9.5 ? 0.6 : 0)) / kMicroDensity);
    }
    SetRelative(xs, qs);
    summary->passFail[0].enabled = 1;
    summary->passFail[0].resultType = 21;  // the MP pore volume
    const SCells page = Page(0);
    const std::u16string refused = T(kTxtMPNotApplicable).Text();
    for (unsigned label : {kTxtSummaryMpArea, kTxtSummaryMpVolume, kTxtSummaryMpRadius}) {
        SCOPED_TRACE(label);
        const auto at = std::find(page.texts.begin(), page.texts.end(), T(label).Text());
        ASSERT_NE(at, page.texts.end()) << CStr(page.all).ToUtf8();
        ASSERT_NE(at + 1, page.texts.end());
        EXPECT_EQ(*(at + 1), refused);
    }
    EXPECT_FALSE(page.Has(Shown(DPoreVolume(0)))) << CStr(page.all).ToUtf8();
    const auto test = std::find(page.texts.begin(), page.texts.end(),
                                summary->passFail[0].GetResultTypeName().Text());
    ASSERT_NE(test, page.texts.end());
    ASSERT_NE(test + 1, page.texts.end());
    EXPECT_NE((test + 1)->find(refused), std::u16string::npos) << CStr(*(test + 1)).ToUtf8();
}

TEST_F(SummaryMicropores, ATypeThatCannotCalculateLeavesItsTableOut) {
    // One point: neither the MP method nor Dubinin nor Horvath-Kawazoe can calculate.
    Add<CMPMethodReportType>();
    Add<CDubininReportType>()->Flags = {1, 1, 0};
    Add<CHKReportType>();
    SetRelative({0.01}, {50});
    const SCells page = Page(0);
    for (unsigned title :
         {kTxtSummaryMp, kTxtSummaryRadushkevich, kTxtSummaryAstakhov, kTxtSummaryHk})
        EXPECT_FALSE(page.Has(T(title))) << title << ": " << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(T(6161))) << "nothing to show";
}

TEST_F(SummaryMicropores, DubininTablesFollowTheMethodsTheReportRuns) {
    auto* dub = Add<CDubininReportType>();
    SetRadushkevichIsotherm();
    struct SCase {
        uint16_t astakhov, radushkevich;
    };
    for (const SCase c : {SCase{0, 1}, SCase{1, 0}, SCase{1, 1}}) {
        SCOPED_TRACE(c.astakhov * 10 + c.radushkevich);
        dub->Flags[DUB_ASTAKHOV] = c.astakhov;
        dub->Flags[DUB_RADUSHKEVICH] = c.radushkevich;
        const SCells page = Page(0);
        EXPECT_EQ(page.Has(T(kTxtSummaryRadushkevich)), c.radushkevich != 0)
            << CStr(page.all).ToUtf8();
        EXPECT_EQ(page.Has(T(kTxtSummaryAstakhov)), c.astakhov != 0);
        EXPECT_EQ(page.Has(T(kTxtSummaryRadushkevichVolume)), c.radushkevich != 0);
        EXPECT_EQ(page.Has(T(kTxtSummaryAstakhovVolume)), c.astakhov != 0);
        if (c.radushkevich) {
            EXPECT_TRUE(page.Has(Shown(DPoreVolume(100)))) << CStr(page.all).ToUtf8();
            EXPECT_TRUE(page.Has(CStr(u"435.25"))) << CStr(page.all).ToUtf8();
        }
    }
}

TEST_F(SummaryMicropores, ADubininGroupShowsOnlyWithBothSwitchesAndItsMethodOn) {
    auto* dub = Add<CDubininReportType>();
    SetRadushkevichIsotherm();
    // The options-side switch comes from the Dubinin record as read, the report-side one from
    // the report run; the group's method must also run.
    struct SCase {
        uint16_t stored, selected, method;
        bool shown;
    };
    for (const SCase c : {SCase{0, 1, 1, false}, SCase{1, 0, 1, false}, SCase{1, 1, 0, false},
                          SCase{1, 1, 1, true}}) {
        SCOPED_TRACE(c.stored * 100 + c.selected * 10 + c.method);
        CDubininReportType record;
        record.Reports[DUB_SUMMARY] = c.stored;
        COutStream out;
        record.Write(out);
        CInStream in(out.Bytes());
        ASSERT_EQ(dub->Read(in), 1);
        dub->SetSummaryFlag(c.selected != 0);
        dub->Flags = {c.method, c.method, 0};
        dub->Doubles[DUB_EXPONENT] = 2;
        summary->TakeItemsFromReportFlags();
        const SCells page = Page(0);
        for (unsigned title : {kTxtSummaryRadushkevich, kTxtSummaryRadushkevichVolume,
                               kTxtSummaryAstakhov, kTxtSummaryAstakhovVolume})
            EXPECT_EQ(page.Has(T(title)), c.shown) << title << ": " << CStr(page.all).ToUtf8();
    }
    CDubininReportType::RadushkevichSummarySwitch = CDubininReportType::AstakhovSummarySwitch = 0;
    CDubininReportType::RadushkevichSummarySelected = CDubininReportType::AstakhovSummarySelected =
        0;
}

TEST_F(SummaryMicropores, TheHorvathKawazoeTableShowsTheLargestVolumeAndItsPressure) {
    Add<CHKReportType>()->physParams.selectedAdsorbent = 3;
    // Quantities 50, 70, ... 150 cm3/g STP: the largest volume is the liquid volume of the last
    // point, 150 x 0.0015468 = 0.23202 cm3/g, reached at P/Po 0.05.
    SetRelative({1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 0.05}, {50, 70, 90, 110, 130, 150});
    const SCells page = Page(0);
    EXPECT_TRUE(page.Has(T(kTxtSummaryHk))) << CStr(page.all).ToUtf8();
    CWideFormat label = LoadFormat(kTxtSummaryHkVolume);
    label % DPressureRel::Formatter().GetUnitsText().ToWide() %
        DPressureRel(0.05).FormatEdit().ToWide();
    EXPECT_TRUE(page.Has(CStr(label))) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(Shown(DPoreVolume(0.23202))));
    EXPECT_TRUE(page.Has(T(kTxtSummaryHkWidth)));
    summary->hkPoreVolume = 0;
    EXPECT_FALSE(Page(0).Has(CStr(label)));
}

// Taken from the report types' flags, the Horvath-Kawazoe table shows only when the HK record,
// as read, includes it in the summary and the report options say the report runs.
TEST_F(SummaryMicropores, TheHorvathKawazoeIncludeSwitchDecidesItsTableWhenTakenFromTheReport) {
    CHKReportType* hk = Add<CHKReportType>();
    SetRelative({1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 0.05}, {50, 70, 90, 110, 130, 150});
    struct SCase {
        uint16_t stored, selected;
        bool shown;
    };
    for (const SCase c : {SCase{0, 1, false}, SCase{1, 0, false}, SCase{1, 1, true}}) {
        SCOPED_TRACE(c.stored * 10 + c.selected);
        CHKReportType record;
        record.reportOutputs[3] = c.stored;
        COutStream out;
        record.Write(out);
        CInStream in(out.Bytes());
        ASSERT_EQ(hk->Read(in), 1);
        hk->SetSummaryFlag(c.selected != 0);
        summary->TakeItemsFromReportFlags();
        const SCells page = Page(0);
        EXPECT_EQ(page.Has(T(kTxtSummaryHk)), c.shown) << CStr(page.all).ToUtf8();
        EXPECT_EQ(page.Has(T(kTxtSummaryHkWidth)), c.shown);
    }
    CHKReportType::HKSummarySwitch = CHKReportType::HKSummarySelected = 0;
}

TEST_F(SummaryMicropores, PassFailTestsReadTheMicroporeResults) {
    struct SCase {
        uint16_t resultType;
        double minimum;  // just above the hand value, so the test fails low
    };
    // MP area 108.276 m2/g, MP volume 0.0449 cm3/g, Radushkevich capacity 100 cm3/g STP.
    Add<CMPMethodReportType>();
    SetBentThicknessPlot();
    for (const SCase c : {SCase{20, 108.2}, SCase{21, 0.044}}) {
        SCOPED_TRACE(c.resultType);
        CSummaryPassFail& t = summary->passFail[0];
        t.enabled = 1;
        t.resultType = c.resultType;
        t.useMinimum = 1;
        t.minimum = c.minimum;
        // Only the minimum is in force, but the stored maximum is compared too.
        t.useMaximum = 0;
        t.maximum = 1000;
        EXPECT_TRUE(Page(0).Has(T(6167))) << "within the limits";
        t.minimum = c.minimum * 2;
        EXPECT_FALSE(Page(0).Has(T(6167))) << "below a doubled minimum";
    }
    // A Dubinin result whose method the report does not run counts as 0.
    auto* dub = Add<CDubininReportType>();
    SetRadushkevichIsotherm();
    CSummaryPassFail& t = summary->passFail[0];
    t.resultType = 19;
    t.minimum = 99;
    dub->Flags = {0, 1, 0};
    EXPECT_TRUE(Page(0).Has(T(6167)));
    t.resultType = 17;
    EXPECT_FALSE(Page(0).Has(T(6167))) << "the Astakhov volume of a report without that method";
}

}  // namespace
