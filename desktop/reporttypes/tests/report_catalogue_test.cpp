// The catalogue of report types: the program's prototypes follow the sample report catalogue's
// order, and once registered every new sample's report options offer them.
#include <gtest/gtest.h>

#include <string>

#include "desktop/conditions/report_options.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/sample/sample.h"

namespace {

TEST(ReportCatalogue, PrototypesFollowTheCatalogueOrder) {
    // What each catalogue entry makes, in the catalogue's order: the prototypes are exactly these.
    std::vector<uint16_t> expected;
    for (const SReportCatalogueEntry& entry : SampleReportCatalogueEntries())
        if (auto type = MakeCatalogueReportType(entry))
            expected.push_back(type->GetReportTypeCode());
    std::vector<uint16_t> codes;
    for (const auto& p : BuildReportTypePrototypes(false)) {
        codes.push_back(p->GetReportTypeCode());
        EXPECT_EQ(p->GetParent(), nullptr) << "a prototype belongs to no file";
    }
    EXPECT_EQ(codes, expected);
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], kCodeSummary) << "the summary comes first";
    EXPECT_EQ(codes[1], kCodeBet);
}

TEST(ReportCatalogue, ARegisteredCatalogueReachesEveryNewSamplesReportOptions) {
    rtest::CScratchDir dir;
    CFileManager manager{CStr(u"6573")};
    RegisterReportTypeCatalogue(false);
    struct SClearParts {
        ~SClearParts() { ClearSamplePartFactories(); }
    } clearParts;
    const size_t count = RegisteredReportTypes().size();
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
