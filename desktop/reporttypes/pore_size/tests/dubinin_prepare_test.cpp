// The Dubinin report's preparation of its data sets: each is taken with its own sample's Dubinin
// options, an overlay with too few points is left out, and the sample's own data set with too
// few points or a sample without a Dubinin report stops the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"

namespace {

// A Dubinin-Radushkevich isotherm, log10 q = 2 - 0.15 log10^2(Po/P) (q in cm3/g STP).
void DubPrepPoints(GAD& data, const std::vector<double>& xs) {
    data.m_points.clear();
    for (double x : xs) {
        const double l = std::log10(1 / x);
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kAbsolute) = x * 760;
        row.ValueAt(GAD::kQuantity) = 100 * std::pow(10.0, -0.15 * l * l);
        data.m_points.push_back(row);
    }
    data.SetCounts(static_cast<uint16_t>(xs.size()), 0);
    data.m_densityConversionFactor = 0.0015468;
    data.m_crossSectionNm2 = 0.162;
    data.m_adsorptiveName = CStr(u"N2");
    data.m_analysisTemperatureK = 77.35;
}

const std::vector<double> kDubPrepGood = {2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2};

class DubininPrepare : public ::testing::Test {
protected:
    DubininPrepare() {
        dub = static_cast<CDubininReportType*>(
            options.AddReportType(std::make_unique<CDubininReportType>(), true));
        dub->Flags = {0, 1, 0};  // Radushkevich only
        overlayDub = static_cast<CDubininReportType*>(
            overlayOptions.AddReportType(std::make_unique<CDubininReportType>(), true));
        overlayDub->Flags = {0, 1, 0};
        auto sample = std::make_unique<GAD>(nullptr, &options);
        auto overlay = std::make_unique<GAD>(nullptr, &overlayOptions);
        DubPrepPoints(*sample, kDubPrepGood);
        DubPrepPoints(*overlay, kDubPrepGood);
        overlayData = overlay.get();
        list.InsertAt(0, std::move(sample));
        list.InsertAt(1, std::move(overlay));
    }
    bool Said(unsigned id) const {
        const CStr text = CStr::CStrFromResource(id);
        return std::any_of(dub->errors.begin(), dub->errors.end(),
                           [&](const CStr& e) { return e.ToUtf8() == text.ToUtf8(); });
    }

    CReportOptionsBase options, overlayOptions;
    CDubininReportType* dub = nullptr;
    CDubininReportType* overlayDub = nullptr;
    GADList list;
    GAD* overlayData = nullptr;
};

TEST_F(DubininPrepare, AnOverlayWithOnePointIsLeftOutAndTheSampleStillCalculates) {
    DubPrepPoints(*overlayData, {1e-3});
    EXPECT_TRUE(dub->DoPlotReport(list, 2));
    EXPECT_TRUE(Said(kTxtDubTooFewPoints));
    EXPECT_FALSE(Said(kTxtDubSampleFailed)) << "only the sample's own failure stops the report";
    EXPECT_NE(dub->GetResult(0), nullptr);
    EXPECT_EQ(dub->GetResult(1), nullptr);
    EXPECT_TRUE(dub->AnyFailed()) << "the left-out overlay puts the error page first";
}

TEST_F(DubininPrepare, TheSampleWithOnePointStopsTheReportWithBothMessages) {
    DubPrepPoints(*list.GetAt(0), {1e-3});
    EXPECT_FALSE(dub->DoPlotReport(list, 2));
    EXPECT_TRUE(Said(kTxtDubTooFewPoints));
    EXPECT_TRUE(Said(kTxtDubSampleFailed));
    EXPECT_EQ(dub->GetResult(0), nullptr);
}

TEST_F(DubininPrepare, AnOverlayWhoseSampleHasNoDubininReportStopsThePreparation) {
    CReportOptionsBase bare;
    auto stranger = std::make_unique<GAD>(nullptr, &bare);
    DubPrepPoints(*stranger, kDubPrepGood);
    list.InsertAt(2, std::move(stranger));
    EXPECT_FALSE(dub->PrepareDataSets(list, 3));
    EXPECT_FALSE(dub->DoPlotReport(list, 3));
}

TEST_F(DubininPrepare, EachDataSetIsFittedWithTheRangesAndMethodsOfItsOwnSample) {
    // The overlay's own Radushkevich range holds no point, so that fit fails; its own options ask
    // for Astakhov only, so the overlay still succeeds, although the report's own options ask
    // for Radushkevich.
    overlayDub->RadushkevichLow = 0.5;
    overlayDub->RadushkevichHigh = 0.6;
    overlayDub->Flags = {1, 0, 0};
    ASSERT_TRUE(dub->DoPlotReport(list, 2));
    EXPECT_FALSE(dub->AnyFailed());
    const qvx::SDubininResult* overlay = dub->GetResult(1);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->drFitCount, 0u);
    EXPECT_GT(overlay->daFitCount, 2u);

    overlayDub->Flags = {0, 1, 0};
    EXPECT_TRUE(dub->DoPlotReport(list, 2));
    EXPECT_TRUE(dub->AnyFailed()) << "now the overlay's failed fit is one it asked for";
    EXPECT_EQ(dub->GetResult(1), nullptr);
}

}  // namespace
