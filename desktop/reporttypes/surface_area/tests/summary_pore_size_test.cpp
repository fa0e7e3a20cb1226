// The summary's rows of the pore-size distributions (BJH and Dollimore-Heal, both branches) and of
// the DFT reports: each shows its report type's results, for isotherms made from a known pore
// model, only when its item is set and its report type calculated; the pass/fail tests read the
// same values.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"
#include "desktop/reporttypes/isotherm/tests/dft_test_support.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::SCells;
using satest::T;

class SummaryPoreSize : public satest::TReportFixture<CSummaryReportType> {
protected:
    SummaryPoreSize() {
        summary = report;
        data->m_densityConversionFactor = psdtest::kDensity;
        data->m_adsorptiveName = CStr(u"N2");
        data->m_analysisTemperatureK = 77.35;
    }
    template <class R>
    R* Add() {
        auto* type = static_cast<R*>(options.AddReportType(std::make_unique<R>(), true));
        type->correction = qvx::CBJHCalc::eStandard;
        return type;
    }
    // Both branches of the generated cylinder sample (Gaussian around 60 A, 0.40 cm3/g), over
    // pressures whose emptying diameters are log-spaced from 2000 to 15 A.
    void SetGeneratedBranches() {
        std::vector<double> xs;
        for (int i = 0; i <= 60; ++i)
            xs.push_back(gen.PressureFor(2000 * std::pow(15.0 / 2000, i / 60.0)));
        data->m_points.clear();
        auto add = [this](double x) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kAbsolute) = x * 760;
            row.ValueAt(GAD::kQuantity) = gen.Quantity(x);
            data->m_points.push_back(row);
        };
        for (size_t i = xs.size(); i-- > 0;) add(xs[i]);
        for (size_t i = 1; i < xs.size(); ++i) add(xs[i]);
        data->SetCounts(static_cast<uint16_t>(xs.size()), static_cast<uint16_t>(xs.size() - 1));
    }
    // The wall area of the generated cylinders, 4 V / D for each size (V cm3/g, D angstrom, area
    // m2/g): the model's own answer, summed here from its definition.
    double ModelArea() const {
        double area = 0;
        for (size_t j = 0; j < gen.d.size(); ++j) area += 4 * gen.v[j] / gen.d[j] * 1e4;
        return area;
    }
    static CStr Shown(const TFormattedNumeric<double>& v) {
        return v.FormatDisplay() + u" " + v.GetUnitsText();
    }
    // The range row's label of a report's pore range, in the default unit (width, angstrom).
    static CStr RangeLabel(const CBJHBaseReportType& type) {
        CWideFormat f = LoadFormat(kTxtSummaryPoreRange);
        f % Shown(DPoreSize(type.minDiameter)).ToWide() %
            Shown(DPoreSize(type.maxDiameter)).ToWide() % std::wstring(L"width");
        return CStr(f);
    }

    psdtest::SGenerated gen;
    CSummaryReportType* summary = nullptr;
};

TEST_F(SummaryPoreSize, EachDistributionListsAreaVolumeAndWidthOverItsRange) {
    SetGeneratedBranches();
    struct SCase {
        CBJHBaseReportType* type;
        unsigned area, volume, width;
    };
    const SCase cases[] = {
        {Add<CBJHAdReportType>(), kTxtSummaryBjhAdsArea, kTxtSummaryBjhAdsVolume,
         kTxtSummaryBjhAdsWidth},
        {Add<CBJHDesReportType>(), kTxtSummaryBjhDesArea, kTxtSummaryBjhDesVolume,
         kTxtSummaryBjhDesWidth},
        {Add<CDHAdReportType>(), kTxtSummaryDhAdsArea, kTxtSummaryDhAdsVolume,
         kTxtSummaryDhAdsWidth},
        {Add<CDHDesReportType>(), kTxtSummaryDhDesArea, kTxtSummaryDhDesVolume,
         kTxtSummaryDhDesWidth},
    };
    cases[3].type->SetPoreDiameterRange(20, 1500);
    const SCells page = Page(0);
    const std::string all = CStr(page.all).ToUtf8();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.area);
        CBJHBaseReportType& t = *c.type;
        // The model: 0.40 cm3/g of cylinders around 60 A, whose 4V/A is close to 60 A.
        EXPECT_NEAR(t.GetCumulativePoreVolume(), psdtest::kTotalVolume, 0.03);
        EXPECT_NEAR(t.GetCumulativeSurfaceArea(), ModelArea(), 0.1 * ModelArea());
        EXPECT_NEAR(t.GetAveragePoreDiameter(), psdtest::kPeak, 6);
        EXPECT_TRUE(page.Has(T(c.area))) << all;
        EXPECT_TRUE(page.Has(T(c.volume)));
        EXPECT_TRUE(page.Has(RangeLabel(t))) << all;
        EXPECT_TRUE(page.Has(Shown(DSurfaceArea(t.GetCumulativeSurfaceArea()))));
        EXPECT_TRUE(page.Has(Shown(DPoreVolume(t.GetCumulativePoreVolume()))));
        CWideFormat width = LoadFormat(c.width);
        width % std::wstring(L"width") % T(kTxtSummaryDiameterBasis).ToWide();
        EXPECT_TRUE(page.Has(CStr(width))) << all;
        EXPECT_TRUE(t.errors.empty()) << "the summary's calculation adds no messages";
    }
    // The range rows follow each report's own range.
    EXPECT_TRUE(page.Has(RangeLabel(*cases[3].type)));
    EXPECT_NE(RangeLabel(*cases[3].type), RangeLabel(*cases[0].type));
}

TEST_F(SummaryPoreSize, ItemsSwitchedOffOrAReportThatCannotCalculateLeaveTheirRowsOut) {
    SetGeneratedBranches();
    Add<CBJHDesReportType>();
    Add<CDHAdReportType>();
    summary->bjhDesPoreVolume = 0;
    summary->bjhDesPoreWidth = 0;
    SCells page = Page(0);
    EXPECT_TRUE(page.Has(T(kTxtSummaryBjhDesArea)));
    EXPECT_FALSE(page.Has(T(kTxtSummaryBjhDesVolume)));
    EXPECT_FALSE(page.Has(T(kTxtSummaryBjhDesWidth).Left(20)));
    EXPECT_TRUE(page.Has(T(kTxtSummaryDhAdsVolume)));
    // Rows of a report type the sample does not have are never shown.
    EXPECT_FALSE(page.Has(T(kTxtSummaryBjhAdsArea)));

    // Two points: no distribution can be had, and nothing else is selected.
    data->m_points.resize(2);
    data->SetCounts(2, 0);
    summary->adsTotalPoreVolume = summary->desTotalPoreVolume = 0;
    page = Page(0);
    for (unsigned id : {kTxtSummaryBjhDesArea, kTxtSummaryDhAdsArea, kTxtSummaryDhAdsVolume})
        EXPECT_FALSE(page.Has(T(id))) << id << ": " << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(T(6161))) << "nothing to show";
}

// Taken from the report types' flags (as an older summary or options record is read), each BJH
// branch is listed only when its record, as read, includes it in the summary and the report
// options say the report runs; the Dollimore-Heal records have no such switch and their rows
// stay as the summary's items have them.
TEST_F(SummaryPoreSize, TheBjhIncludeSwitchesDecideTheirRowsWhenTakenFromTheReports) {
    SetGeneratedBranches();
    CBJHBaseReportType* ads = Add<CBJHAdReportType>();
    CBJHBaseReportType* des = Add<CBJHDesReportType>();
    CBJHBaseReportType* dh = Add<CDHAdReportType>();
    struct SCase {
        uint16_t adsStored, desStored, dhStored, selected;
    };
    for (const SCase c :
         {SCase{1, 0, 0, 1}, SCase{0, 1, 1, 1}, SCase{1, 1, 0, 0}, SCase{0, 0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.adsStored << c.desStored << c.dhStored << c.selected);
        for (auto [type, stored] : {std::pair{ads, c.adsStored}, std::pair{des, c.desStored},
                                    std::pair{dh, c.dhStored}}) {
            type->outputs[CBJHBaseReportType::kOutputFlags - 1] = stored;
            COutStream out;
            type->Write(out);
            CInStream in(out.Bytes());
            ASSERT_NE(type->Read(in), 0);
            type->SetSummaryFlag(c.selected != 0);
        }
        summary->TakeItemsFromReportFlags();
        const SCells page = Page(0);
        const std::string all = CStr(page.all).ToUtf8();
        for (unsigned id : {kTxtSummaryBjhAdsArea, kTxtSummaryBjhAdsVolume})
            EXPECT_EQ(page.Has(T(id)), c.adsStored && c.selected) << id << ": " << all;
        for (unsigned id : {kTxtSummaryBjhDesArea, kTxtSummaryBjhDesVolume})
            EXPECT_EQ(page.Has(T(id)), c.desStored && c.selected) << id << ": " << all;
        EXPECT_TRUE(page.Has(T(kTxtSummaryDhAdsArea))) << all;
    }
    CBJHBaseReportType::BJHSummarySwitch.fill(0);
    CBJHBaseReportType::BJHSummarySelected.fill(0);
}

TEST_F(SummaryPoreSize, PassFailTestsReadTheDistributions) {
    SetGeneratedBranches();
    CSummaryPassFail& t = summary->passFail[0];
    t.enabled = 1;
    t.useMinimum = t.useMaximum = 1;
    // A distribution the sample does not report counts as 0.
    t.resultType = 26;
    t.minimum = 0;
    t.maximum = 1;
    EXPECT_TRUE(Page(0).Has(T(6167)));
    t.minimum = 0.5;
    EXPECT_FALSE(Page(0).Has(T(6167)));

    Add<CBJHAdReportType>();
    Add<CBJHDesReportType>();
    Add<CDHAdReportType>();
    Add<CDHDesReportType>();
    struct SCase {
        uint16_t resultType;
        double model;  // the generated sample's value
    };
    const double area = ModelArea();
    const SCase cases[] = {{5, area}, {6, area}, {25, area}, {26, area}, {10, 0.4},  {11, 0.4},
                           {27, 0.4}, {28, 0.4}, {13, 60.0}, {14, 60.0}, {29, 60.0}, {30, 60.0}};
    for (const SCase c : cases) {
        SCOPED_TRACE(c.resultType);
        t.resultType = c.resultType;
        t.minimum = 0.85 * c.model;
        t.maximum = 1.15 * c.model;
        EXPECT_TRUE(Page(0).Has(T(6167))) << "within 15 % of the model";
        t.minimum = 1.3 * c.model;
        t.maximum = 2 * c.model;
        EXPECT_FALSE(Page(0).Has(T(6167))) << "below a minimum well above the model";
    }
}

TEST_F(SummaryPoreSize, TheTotalPoreVolumeNamesTheWidestPoreTheBjhModelFillsAtItsPressure) {
    SetGeneratedBranches();
    summary->desTotalPoreVolume = 0;
    SCells page = Page(0);
    EXPECT_TRUE(page.Has(T(kTxtAdsVolumeHeading)));
    EXPECT_TRUE(page.Has(T(kTxtNotAvailable))) << "no BJH adsorption report: no width";

    Add<CBJHAdReportType>();
    page = Page(0);
    // By hand, the Kelvin radius of a hemispherical meniscus plus the Harkins-Jura film:
    // D = 2 (t(x) - 9.53 / ln x), t(x) = (13.99 / (0.034 - log10 x))^0.5 angstrom.
    const double x = summary->adsPressureUsed;
    const double t = std::sqrt(13.99 / (0.034 - std::log10(x)));
    const double width = 2 * (t - psdtest::kKelvinA / std::log(x));
    EXPECT_NEAR(width, 403.1, 0.1) << "at P/Po 0.95";
    EXPECT_TRUE(page.Has(Shown(DPoreSize(width)) + u" width")) << CStr(page.all).ToUtf8();
}

// The DFT reports write their summary tables into the summary page.
class SummaryDft : public satest::TReportFixture<CSummaryReportType> {
protected:
    SummaryDft() {
        dft = static_cast<CDFTPoreSizeReportType*>(
            options.AddReportType(std::make_unique<CDFTPoreSizeReportType>(), true));
        // Nitrogen at 77.35 K: 200 m2/g in 12 A slits and 50 m2/g in 60 A slits, made from the
        // shipped kernel, so the fit's total area is 250 m2/g.
        const qvx::SSlitKernel k = qvx::MakeSlitKernel();
        data->m_adsorptiveName = CStr(u"N2");
        data->m_analysisTemperatureK = 77.35;
        std::vector<std::pair<double, double>> points;
        for (size_t i = 0; i < k.pressures.size(); ++i)
            points.emplace_back(k.pressures[i] * 760, dfttest::SlitUptake(k, i, 200, 50));
        SetPoints(points);
    }

    dfttest::CSlitKernelModels models{testing::TempDir(), "summarydft"};
    CDFTPoreSizeReportType* dft = nullptr;
};

TEST_F(SummaryDft, ThePoreSizeReportAddsItsTotalsUnderItsName) {
    SCells page = Page(0);
    EXPECT_TRUE(page.Has(dft->GetReportName())) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(T(kTxtDftAreaTotal)));
    EXPECT_TRUE(page.Has(CStr(u"250.0"))) << CStr(page.all).ToUtf8();
    EXPECT_FALSE(page.Has(T(6161)));

    report->dftPoreSize = 0;
    EXPECT_FALSE(Page(0).Has(T(kTxtDftAreaTotal))) << "the item is off";
    report->dftPoreSize = 1;
    // A sample of another gas: the fit fails, and the summary shows no totals.
    data->m_adsorptiveName = CStr(u"Ar");
    page = Page(0);
    EXPECT_FALSE(page.Has(T(kTxtDftAreaTotal))) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(T(6161)));
}

}  // namespace
