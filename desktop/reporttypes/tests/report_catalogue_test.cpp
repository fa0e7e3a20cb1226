// The catalogue of report types: the program's prototypes follow the sample report catalogue's
// order, and once registered every new sample's report options offer them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "desktop/conditions/report_options.h"
#include "desktop/gas/gas_report.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/surface_area_selector.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/reporttypes/tests/registered_catalogue.h"
#include "desktop/sample/sample.h"

namespace {

// Checks the list of report types from its order to its effects elsewhere. Prototypes are built
// from the catalogue entries, registration hands them to new samples, and a type from another
// library can fill an entry by its class name. Registration also connects the surface area source
// and the length formatter used outside the report types. These registrations outlive a single
// test, so the tests that make them clear factories, hooks or entries before they end.
TEST(ReportCatalogue, PrototypesFollowTheCatalogueOrder) {
    // What each catalogue entry makes, in the catalogue's order: the prototypes are exactly these.
    std::vector<uint16_t> expected;
    // An entry for which no type can be made gives null and is skipped, so the expected list has
    // no gap for it.
    for (const SReportCatalogueEntry& entry : SampleReportCatalogueEntries())
        if (auto type = MakeCatalogueReportType(entry))
            expected.push_back(type->GetReportTypeCode());
    std::vector<uint16_t> codes;
    for (const auto& p : BuildReportTypePrototypes(false)) {
        codes.push_back(p->GetReportTypeCode());
        EXPECT_EQ(p->GetParent(), nullptr) << "a prototype belongs to no file";
    }
    EXPECT_EQ(codes, expected);
    // Stops the test before the two indexed reads below if the list is too short.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], kCodeSummary) << "the summary comes first";
    EXPECT_EQ(codes[1], kCodeIsotherm);
}

TEST(ReportCatalogue, ARegisteredCatalogueReachesEveryNewSamplesReportOptions) {
    rtest::CScratchDir dir;
    CFileManager manager{CStr(u"6573")};
    // Registration has to come before the sample is constructed. Being declared earlier, this
    // object is also destroyed later, so the factories are cleared after the sample is gone.
    const SRegisteredCatalogue catalogue;
    const size_t count = RegisteredReportTypes().size();
    // Without this check the count comparison below could pass as 0 equal to 0, and front() would
    // be called on an empty list.
    ASSERT_GT(count, 0u);
    CGasAdsSample sample(&manager, CFileSpec(CStr::FromUtf8(dir.File("a.smp"))), kAccessExclusive);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(static_cast<size_t>(options->GetReportList().GetCount()), count);
    CReportTypeBase* bet = options->GetReportList().FindByCode(kCodeBet);
    ASSERT_NE(bet, nullptr);
    EXPECT_EQ(bet->GetParent(), options) << "each sample has its own instance";
    EXPECT_NE(bet, RegisteredReportTypes().front());
}

}  // namespace

namespace {

// A report type of another library: the user-defined report's place in the catalogue.
class CStubUserReport : public CReportType {
public:
    explicit CStubUserReport(CCoordSubset* parent = nullptr) : CReportType(parent, 0) {}
    // The same string is the key under which the test registers the factory; the code 124 below is
    // what it then looks for in the lists.
    CStr GetClassName() const override { return CStr(u"CUDRType"); }
    CStr GetTitle() const override { return CStr(u"User report"); }
    int GetSelectedOutputCount() const override { return 1; }
    int GetEditorTemplateId() const override { return 0; }
    uint16_t GetReportTypeCode() const override { return 124; }
    CStr GetReportName() const override { return CStr(u"User report"); }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override {
        return std::make_unique<CStubUserReport>(parent);
    }
    // Reports success without any work, since the test needs only the type's code and place.
    bool DoPlotReport(GADList&, int) override { return true; }
};

TEST(ReportCatalogue, ATypeRegisteredByAnotherLibraryTakesItsEntrysPlace) {
    RegisterCatalogueReportType("CUDRType", [] { return std::make_unique<CStubUserReport>(); });
    std::vector<uint16_t> codes;
    for (const auto& p : BuildReportTypePrototypes(false)) codes.push_back(p->GetReportTypeCode());
    // It stands after the built-in types that precede its entry and before the options report.
    auto at = std::find(codes.begin(), codes.end(), uint16_t{124});
    ASSERT_NE(at, codes.end());
    // If 104 were missing, its position would be the end of the list and this comparison would
    // fail, so it also proves that 104 is present.
    EXPECT_GT(at - codes.begin(),
              std::find(codes.begin(), codes.end(), uint16_t{104}) - codes.begin());
    // Left out while only the basic reports are offered.
    std::vector<uint16_t> basic;
    for (const auto& p : BuildReportTypePrototypes(true)) basic.push_back(p->GetReportTypeCode());
    EXPECT_EQ(std::find(basic.begin(), basic.end(), uint16_t{124}), basic.end());
    // A null factory withdraws the registration; the loop then confirms that the entry makes
    // nothing again.
    RegisterCatalogueReportType("CUDRType", nullptr);
    for (const auto& p : BuildReportTypePrototypes(false)) EXPECT_NE(p->GetReportTypeCode(), 124);
}

}  // namespace

namespace {

TEST(ReportCatalogue, TheThicknessCurveDialogGetsTheAreasOfTheSamplesReportTypes) {
    // No area source is set by hand in this test: registering the catalogue is what lets
    // ForDataSet compute an area.
    const SRegisteredCatalogue catalogue;
    CReportOptionsBase options;
    // Only the BET type is added, which is why the Langmuir area is unavailable below. The
    // released pointer passes straight to a new owner, and the cast relies on the registered BET
    // type being a CReportType.
    for (const CReportTypeBase* p : RegisteredReportTypes())
        if (p->GetReportTypeCode() == kCodeBet)
            options.AddReportType(std::unique_ptr<CReportType>(static_cast<CReportType*>(
                                      p->CreateInstance(nullptr).release())),
                                  true);
    GAD data(nullptr, &options);
    data.m_crossSectionNm2 = 0.162;
    // The BET equation with Qm 100 cm3/g STP and C 100: 435.26 m2/g by hand (see the BET tests).
    for (double x : {0.06, 0.10, 0.14, 0.18, 0.22, 0.26, 0.30}) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        // At x = 0.10 this gives 1000 / (0.9 * 10.9) = 101.94.
        row.ValueAt(GAD::kQuantity) = 100 * 100 * x / ((1 - x) * (1 - x + 100 * x));
        data.m_points.push_back(row);
    }
    // All seven points count as adsorption and none as desorption.
    data.SetCounts(static_cast<uint16_t>(data.m_points.size()), 0);
    const SurfaceAreaSelector selector = SurfaceAreaSelector::ForDataSet(data, 12);
    EXPECT_NEAR(selector.betArea, 435.26, 0.01);
    EXPECT_TRUE(selector.betAvailable);
    EXPECT_FALSE(selector.langmuirAvailable) << "the sample has no Langmuir report type";
    EXPECT_EQ(selector.areaType, SurfaceAreaSelector::kBet);
    // With the source removed, the same data set no longer yields a BET area, so the value came
    // through that source.
    SurfaceAreaSelector::SetAreaSource(nullptr);
    EXPECT_FALSE(SurfaceAreaSelector::ForDataSet(data, 12).betAvailable);
}

TEST(ReportCatalogue, TheAdsorptivesReportShowsLengthsThroughTheReportsLengthClass) {
    RegisterReportTypeCatalogue(false);
    // The destructor resets all three registrations even when the check below fails.
    struct SClear {
        ~SClear() {
            ClearSamplePartFactories();
            SurfaceAreaSelector::SetAreaSource(nullptr);
            qvx::SetGasReportLengthFormatter(nullptr);
        }
    } clear;
    // Compares addresses: both sides must be the very same formatter object, not two that behave
    // alike.
    EXPECT_EQ(&qvx::GasReportLengthFormatter(), &DLength::Formatter());
}

}  // namespace
