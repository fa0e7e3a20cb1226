// The sections a sample adds to exports and to the options report: which parts, in which order,
// with which headings, by the export's flags, the sample's state and the model's options.
#include <gtest/gtest.h>

#include "desktop/core/subset_options.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/sample_report_sections.h"

using namespace rtest;

namespace {

using E = SSampleReportEntry;

// Brace order is kind, heading id, part id, measured flag. A heading entry leaves the part id at
// 0, and a part entry leaves the heading id at 0.
E Heading(unsigned id) {
    return {E::kHeading, id, 0, false};
}
// Only the analysis conditions are expected with the measured flag set, so it defaults to false
// for the other parts.
E Part(uint16_t id, bool measured = false) {
    return {E::kPart, 0, id, measured};
}

// The tests choose the model through the family name given to Sample(): "sections-tube" has both
// options set, "sections-plain" keeps the defaults of CSubsetOptions.
class ReportSectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factories must be registered before a sample is built: Sample() casts the
        // information part to its real class and uses the result unchecked.
        RegisterSampleParts();
        RegisterDegasCondPart();
        auto tube = std::make_shared<CSubsetOptions>();
        tube->SetFlag(1036, true);
        tube->SetFlag(kOptReportListInOptionsReport, true);
        RegisterSubsetOptions(S("sections-tube"), tube);
        RegisterSubsetOptions(S("sections-plain"), std::make_shared<CSubsetOptions>());
    }
    // The factories are shared by the whole process, so they are cleared here to keep them from
    // reaching tests that expect parts without their class.
    void TearDown() override { ClearSamplePartFactories(); }
    // Each call counts n up and so opens a file of its own (1.smp, 2.smp), which lets one test
    // hold several samples exclusively at once. State and entered flag are set independently. The
    // sample points to the fixture's manager and must be gone before the fixture is.
    std::unique_ptr<CGasAdsSample> Sample(const char* family, uint16_t state, bool entered) {
        auto s = std::make_unique<CGasAdsSample>(
            &manager, CFileSpec(S(dir.File(std::to_string(++n) + ".smp"))), kAccessExclusive);
        s->SetOptionFlags(S(family));
        s->SetSampleState(state);
        dynamic_cast<CGasAdsSmpInfo*>(s->GetPart(kSubsetSampleInformation))->EnteredData =
            entered ? 1 : 0;
        return s;
    }
    CScratchDir dir;
    CFileManager manager{S("6573")};
    int n = 0;
};

}  // namespace

TEST_F(ReportSectionsTest, AnExportListsTheSetupTheDataAndTheLogByItsFlags) {
    SSampleExportOptions all;
    all.headings = all.setup = all.sampleLog = all.collectedData = true;
    // Each heading stands directly before its part. The conditions carry true because the sample
    // compared with this list has EnteredData 0.
    const std::vector<E> setupWithTube = {Heading(1821), Part(kSubsetSampleInformation),
                                          Heading(6961), Part(kSubsetSampleTube),
                                          Heading(8323), Part(kSubsetDegasConditions),
                                          Heading(1835), Part(kSubsetAnalysisConditions, true),
                                          Heading(3240), Part(kSubsetAdsorptive),
                                          Heading(1898), Part(kSubsetReportOptions)};
    {
        auto s = Sample("sections-tube", kStateComplete, false);
        std::vector<E> expected = setupWithTube;
        // Measured data comes under heading 1917, entered data under 1916 below. The log is
        // expected as a table entry, not as a plain part.
        expected.insert(expected.end(), {Heading(1917),
                                         Part(kSubsetCollectedData),
                                         Heading(3313),
                                         {E::kSampleLogTable, 0, kSubsetSampleLog, false}});
        EXPECT_EQ(SampleReportSections(*s, all), expected);
    }
    {
        // Entered data: its own heading, and the conditions are told the isotherm was not
        // measured; no tube without the model's option.
        auto s = Sample("sections-plain", kStateEntered, true);
        const std::vector<E> got = SampleReportSections(*s, all);
        EXPECT_EQ(std::count(got.begin(), got.end(), Part(kSubsetSampleTube)), 0);
        EXPECT_EQ(std::count(got.begin(), got.end(), Part(kSubsetAnalysisConditions, false)), 1);
        EXPECT_EQ(std::count(got.begin(), got.end(), Heading(1916)), 1);
    }
}

TEST_F(ReportSectionsTest, TheCollectedDataComesOnlyInStatesWithData) {
    SSampleExportOptions data;
    data.collectedTables = true;
    // The entered flag stays false for all six states, so the state alone decides here, even for
    // kStateEntered.
    const std::pair<uint16_t, bool> cases[] = {{kStateComplete, true},   {kStateRunning, true},
                                               {kStateEntered, true},    {kStateNoData, false},
                                               {kStatePrepTaken, false}, {kStatePrepDone, false}};
    for (const auto& [state, listed] : cases) {
        SCOPED_TRACE(state);
        auto s = Sample("sections-plain", state, false);
        const std::vector<E> got = SampleReportSections(*s, data);
        EXPECT_EQ(got, listed ? std::vector<E>{Part(kSubsetCollectedData)} : std::vector<E>{})
            << "no heading without the headings flag";
    }
    auto s = Sample("sections-plain", kStateComplete, false);
    // A state with data is not enough: with no flag set, nothing is listed.
    EXPECT_TRUE(SampleReportSections(*s, SSampleExportOptions{}).empty());
    EXPECT_EQ(SampleReportSections(*s, SampleTablesExportOptions()),
              (std::vector<E>{Heading(1917), Part(kSubsetCollectedData)}));
    SSampleExportOptions log;
    log.headings = log.sampleLog = log.optionFlag8 = true;
    // With optionFlag8 the log's heading is 3724 instead of the 3313 expected in the first test.
    // It comes first because neither set-up nor data was asked for.
    EXPECT_EQ(SampleReportSections(*s, log).front(), Heading(3724));
}

// Both conditions are needed: the plain model with true and the listing model with false each end
// at the adsorptive, and only the listing model with true goes on to the reports.
TEST_F(ReportSectionsTest, TheOptionsReportListsTheReportsOnlyWhenTheModelAndTheOptionsHaveThem) {
    auto plain = Sample("sections-plain", kStateNoData, false);
    std::vector<E> got = SampleOptionsReportSections(*plain, true);
    EXPECT_EQ(std::count(got.begin(), got.end(), Part(kSubsetSampleTube)), 1)
        << "the options report shows the tube whatever the model";
    EXPECT_EQ(got.back(), Part(kSubsetAdsorptive));
    auto listing = Sample("sections-tube", kStateNoData, false);
    EXPECT_EQ(SampleOptionsReportSections(*listing, false).back(), Part(kSubsetAdsorptive));
    got = SampleOptionsReportSections(*listing, true);
    // Stops the test before size() - 2 could wrap around on a shorter list.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], Heading(1898));
    // Unlike the other entries, the report list carries a heading id and a part id together, and
    // still follows a heading entry of its own.
    EXPECT_EQ(got.back(), (E{E::kReportList, 6972, kSubsetReportOptions, false}));
}
