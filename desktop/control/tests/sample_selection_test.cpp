// Names of reference-analysis samples.
#include "desktop/control/sample_selection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "control_test_support.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/sample/sample_parts.h"

using namespace ctest;

namespace {

std::string NameOf(const CFileSpec& fileSpec) {
    return fileSpec.GetFileName().ToUtf8();
}

TEST(ReferenceSampleName, FollowsTheKindsPatternWithTheSerialsFirstFourCharacters) {
    ScratchDir dir;
    struct Case {
        const char* serial;
        int32_t kind;
        uint16_t counter;
        const char* name;
    };
    const Case cases[] = {
        {"KL523071", 1, 3, "9KL52-3.smp"}, {"AB", 0, 0, "2AB-0.smp"},
        {"KL523071", 2, 5, "BKL52-5.smp"}, {"KL523071", 4, 9, "NKL52-9.smp"},
        {"KL523071", 3, 1, "VKL52-1.smp"},
    };
    for (const Case& c : cases) {
        uint16_t counter = c.counter;
        EXPECT_EQ(NameOf(MakePCPSampleSpec(dir.Path(), c.serial, c.kind, counter)), c.name);
        EXPECT_EQ(counter, c.counter);
    }
    EXPECT_STREQ(ReferenceKind(2)->templateFile, "TMPL-NB.TPL");
    EXPECT_STREQ(ReferenceKind(4)->templateFile, "TMPL-NR.TPL");
    EXPECT_EQ(ReferenceKind(5), nullptr);
}

TEST(ReferenceSampleName, NeverNamesAnExistingSample) {
    ScratchDir dir;
    for (int n : {3, 4}) std::ofstream(dir.File("9KL52-" + std::to_string(n) + ".smp")) << "old";
    uint16_t counter = 3;
    EXPECT_EQ(NameOf(MakePCPSampleSpec(dir.Path(), "KL523071", 1, counter)), "9KL52-5.smp");
    EXPECT_EQ(counter, 5);
    // All ten numbers of the cycle taken: the name goes beyond them.
    for (int n = 0; n < 10; ++n) std::ofstream(dir.File("9KL52-" + std::to_string(n) + ".smp"));
    counter = 7;
    EXPECT_EQ(NameOf(MakePCPSampleSpec(dir.Path(), "KL523071", 1, counter)), "9KL52-10.smp");
}

TEST(ReferenceSampleName, AFolderThatIsMissingOrReadOnlyGivesNoName) {
    ScratchDir dir;
    uint16_t counter = 0;
    unsigned problem = 0;
    EXPECT_TRUE(MakePCPSampleSpec(dir.File("pcp"), "AB", 0, counter, &problem).IsEmpty());
    EXPECT_EQ(problem, CAnalysisSelectSamplesState::kMsgFolderMissing);
    if (geteuid() != 0) {  // root writes anywhere
        chmod(dir.Path().c_str(), 0500);
        EXPECT_TRUE(MakePCPSampleSpec(dir.Path(), "AB", 0, counter, &problem).IsEmpty());
        EXPECT_EQ(problem, CAnalysisSelectSamplesState::kMsgFolderReadOnly);
        chmod(dir.Path().c_str(), 0700);
    }
}

TEST(ReferenceSample, IsMadeFromTheKindsTemplateIntoPortZero) {
    ScratchDir dir;
    SCollectedDataSettings::Set(SCollectedDataSettings{});
    RegisterSampleParts();
    CFileManager manager{CStr::FromUtf8("6573")};
    const CFileSpec templ = dir.FileSpecOf("TMPL-VB.TPL");
    {
        CGasAdsSample t(&manager, templ, kAccessExclusive);
        ASSERT_NE(t.Create(CFileSpec()), 0);
    }
    CGasAdsAnalysisCond cond;
    cond.PressureTable.AppendSegment(0.05, 0.30, 0.05);
    ASSERT_TRUE(StoreConditions(templ, cond));

    CGasAnalysisSamplesData samples(&manager, 2);
    samples.SetSample(1, std::make_shared<CGasAdsSample>(&manager, dir.FileSpecOf("other.smp"),
                                                         kAccessExclusive));
    uint16_t counter = 4;
    EXPECT_EQ(CreatePCPSample(samples, dir.Path(), "KL523071", 3, counter), 0u);
    auto made = samples.GetSample(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(NameOf(made->GetFileSpec()), "VKL52-4.smp");
    EXPECT_EQ(samples.GetSample(1), nullptr) << "the other ports are emptied";
    // The new file carries the template's conditions.
    CGasAdsSample back(&manager, made->GetFileSpec(), kAccessSharedRead);
    CGasAdsAnalysisCond read;
    ASSERT_TRUE(ReadSampleConditions(back, read));
    EXPECT_EQ(read.PressureTable.GetRowCount(), cond.PressureTable.GetRowCount());
    EXPECT_GT(read.PressureTable.GetRowCount(), 0);

    // Kind 0 has no template here: no sample, message 30086.
    EXPECT_EQ(CreatePCPSample(samples, dir.Path(), "KL523071", 0, counter),
              CAnalysisSelectSamplesState::kMsgNoTemplate);
    EXPECT_EQ(samples.GetSample(0), nullptr);
}

}  // namespace
