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

// The catalogue positions of the prototypes' classes.
std::vector<size_t> CataloguePositions(const std::vector<const CReportTypeBase*>& types) {
    const auto& entries = SampleReportCatalogueEntries();
    std::vector<size_t> positions;
    for (const CReportTypeBase* t : types) {
        const std::string name = t->GetClassName().ToUtf8();
        for (size_t i = 0; i < entries.size(); ++i)
            if (name == entries[i].typeName) positions.push_back(i);
    }
    return positions;
}

TEST(ReportCatalogue, PrototypesFollowTheCatalogueOrderAndIncludeBet) {
    auto prototypes = BuildReportTypePrototypes(false);
    std::vector<const CReportTypeBase*> types;
    for (const auto& p : prototypes) types.push_back(p.get());
    const std::vector<size_t> positions = CataloguePositions(types);
    ASSERT_EQ(positions.size(), types.size()) << "every prototype is a catalogue entry";
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    bool hasBet = false;
    for (const CReportTypeBase* t : types) hasBet = hasBet || t->GetReportTypeCode() == kCodeBet;
    EXPECT_TRUE(hasBet);
    for (const CReportTypeBase* t : types)
        EXPECT_EQ(t->GetParent(), nullptr) << "a prototype belongs to no file";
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
