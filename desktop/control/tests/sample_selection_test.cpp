// Names of reference-analysis samples.
#include "desktop/control/sample_selection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "control_test_support.h"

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

}  // namespace
