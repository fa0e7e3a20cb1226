// Names of reference-analysis samples.
#include "desktop/control/sample_selection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "control_test_support.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"

using namespace ctest;

namespace {

// Drops the folder, so the expected names don't depend on where the scratch directory lies.
std::string NameOf(const CFileSpec& fileSpec) {
    return fileSpec.GetFileName().ToUtf8();
}

// A name is a character for the kind, up to four characters of the serial, "-", the counter and
// ".smp". Kind 1 with serial KL523071 and counter 3 gives "9" + "KL52" + "-3.smp". A serial
// shorter than four characters is used whole, so "AB" gives "2AB-0.smp".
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
        // MakePCPSampleSpec takes the counter by reference and may move it on, so it gets a copy.
        // No file is ever written here, so each number is free and the counter must come back
        // unchanged.
        uint16_t counter = c.counter;
        EXPECT_EQ(NameOf(MakePCPSampleSpec(dir.Path(), c.serial, c.kind, counter)), c.name);
        EXPECT_EQ(counter, c.counter);
    }
    EXPECT_STREQ(ReferenceKind(2)->templateFile, "TMPL-NB.TPL");
    EXPECT_STREQ(ReferenceKind(4)->templateFile, "TMPL-NR.TPL");
    // Kinds 0 to 4 are the ones named above; the first number past them yields a null pointer,
    // which a caller has to check before reading templateFile.
    EXPECT_EQ(ReferenceKind(5), nullptr);
}

// A taken number is skipped and the counter reports the one finally used: from 3, with 3 and 4 on
// disk, the search stops at 5.
TEST(ReferenceSampleName, NeverNamesAnExistingSample) {
    ScratchDir dir;
    for (int n : {3, 4}) std::ofstream(dir.File("9KL52-" + std::to_string(n) + ".smp")) << "old";
    uint16_t counter = 3;
    EXPECT_EQ(NameOf(MakePCPSampleSpec(dir.Path(), "KL523071", 1, counter)), "9KL52-5.smp");
    EXPECT_EQ(counter, 5);
    // All ten numbers of the cycle taken: the name goes beyond them.
    for (int n = 0; n < 10; ++n) std::ofstream(dir.File("9KL52-" + std::to_string(n) + ".smp"));
    // Starting in the middle shows that neither the numbers after 7 nor those before it are
    // reused: 0 to 9 all exist, so the result is 10.
    counter = 7;
    EXPECT_EQ(NameOf(MakePCPSampleSpec(dir.Path(), "KL523071", 1, counter)), "9KL52-10.smp");
}

TEST(ReferenceSampleName, AFolderThatIsMissingOrReadOnlyGivesNoName) {
    ScratchDir dir;
    uint16_t counter = 0;
    unsigned problem = 0;
    // The subfolder "pcp" was never created. The call reports this through the optional last
    // argument and an empty spec, and does not make the folder itself.
    EXPECT_TRUE(MakePCPSampleSpec(dir.File("pcp"), "AB", 0, counter, &problem).IsEmpty());
    EXPECT_EQ(problem, CAnalysisSelectSamplesState::kMsgFolderMissing);
    if (geteuid() != 0) {  // root writes anywhere
        // Mode 0500 lets the owner list and enter the folder but create nothing in it.
        chmod(dir.Path().c_str(), 0500);
        EXPECT_TRUE(MakePCPSampleSpec(dir.Path(), "AB", 0, counter, &problem).IsEmpty());
        EXPECT_EQ(problem, CAnalysisSelectSamplesState::kMsgFolderReadOnly);
        // Gives the owner write permission again, without which no entry of the folder can be
        // removed. The checks above are EXPECT, not ASSERT, so a failure still reaches this line.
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
        // The inner block ends this exclusive sample before StoreConditions works on the same
        // file.
        CGasAdsSample t(&manager, templ, kAccessExclusive);
        ASSERT_NE(t.Create(CFileSpec()), 0);
    }
    CGasAdsAnalysisCond cond;
    // Gives the template a pressure table that can be recognised in the new sample.
    cond.PressureTable.AppendSegment(0.05, 0.30, 0.05);
    ASSERT_TRUE(StoreConditions(templ, cond));

    CGasAnalysisSamplesData samples(&manager, 2);
    // Port 1 is occupied beforehand, so that finding it empty later proves that CreatePCPSample
    // cleared it.
    samples.SetSample(1, std::make_shared<CGasAdsSample>(&manager, dir.FileSpecOf("other.smp"),
                                                         kAccessExclusive));
    uint16_t counter = 4;
    // The return value is 0 on success and otherwise the number of the message to show.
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
    // Without this, two empty tables would also pass the comparison of row counts.
    EXPECT_GT(read.PressureTable.GetRowCount(), 0);

    // Kind 0 has no template here: no sample, message 30086.
    EXPECT_EQ(CreatePCPSample(samples, dir.Path(), "KL523071", 0, counter),
              CAnalysisSelectSamplesState::kMsgNoTemplate);
    // Port 0 held the sample made above, so a failed call leaves the port empty and not with the
    // previous sample.
    EXPECT_EQ(samples.GetSample(0), nullptr);
}

// The Po and bath temperature of the sample page go into the samples' conditions; one Po serves
// only ports that name the same gas.
TEST(SamplePagePoAndBath, ReachEachSamplesConditionsAndPoOnlyForOneGas) {
    ScratchDir dir;
    SCollectedDataSettings::Set(SCollectedDataSettings{});
    RegisterSampleParts();
    // As in the program, the samples hold their conditions as records (with the adsorptive).
    RegisterAnalysisCondSamplePart();
    CFileManager manager{CStr::FromUtf8("6573")};
    CGasAnalysisSamplesData samples(&manager, 3);
    // Writes a sample file with Po 760 and bath 77.35, loads it into the port, then names the gas
    // on the loaded record, so the name has to be set after the reload. The ASSERT macros leave
    // only this lambda, not the test.
    auto make = [&](uint16_t port, const char* file, const char* gas) {
        const CFileSpec fileSpec = dir.FileSpecOf(file);
        {
            CGasAdsSample s(&manager, fileSpec, kAccessExclusive);
            ASSERT_NE(s.Create(CFileSpec()), 0);
        }
        CGasAdsAnalysisCond cond;
        cond.PoAndT.SetPoValue(760.0);
        cond.PoAndT.bathTemperature.SetValue(77.35);
        ASSERT_TRUE(StoreConditions(fileSpec, cond));
        samples.SetFileSpec(port, fileSpec);
        ASSERT_TRUE(samples.ReloadSample(port, kAccessExclusive));
        auto* record = dynamic_cast<CGasAdsAnalysisCond*>(
            samples.GetSample(port)->GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(record, nullptr);
        record->AdsorptivePart(320).SetAdsorptiveName(CStr::FromUtf8(gas));
    };
    make(0, "a.smp", "N2");
    make(2, "c.smp", "n2");  // port 1 stays empty and is passed over
    // Returns Po first, then the bath temperature, as the port's sample now holds them.
    auto conditionsOf = [&](uint16_t port) {
        CGasAdsAnalysisCond cond;
        EXPECT_TRUE(ReadSampleConditions(*samples.GetSample(port), cond));
        return std::pair{cond.PoAndT.GetPoValue().GetValue(),
                         cond.PoAndT.bathTemperature.GetValue()};
    };

    EXPECT_TRUE(SameAdsorptive(samples)) << "the same gas in another letter case";
    const double po = 771.5, bath = 87.3;
    // The result counts the samples written to, not the ports: three ports, of which 0 and 2 are
    // filled, give 2.
    EXPECT_EQ(ApplyPoAndBathTemperature(samples, &po, &bath), 2);
    for (uint16_t port : {0, 2}) EXPECT_EQ(conditionsOf(port), std::pair(771.5, 87.3)) << port;
    // Saved with the sample, the values are in its file.
    ASSERT_NE(samples.GetSample(0)->Create(CFileSpec()), 0);
    {
        // Reads through a new object, so the values must come from the file and not from the
        // sample in the port.
        CGasAdsSample back(&manager, dir.FileSpecOf("a.smp"), kAccessSharedRead);
        CGasAdsAnalysisCond cond;
        ASSERT_TRUE(ReadSampleConditions(back, cond));
        EXPECT_DOUBLE_EQ(cond.PoAndT.GetPoValue().GetValue(), 771.5);
        EXPECT_DOUBLE_EQ(cond.PoAndT.bathTemperature.GetValue(), 87.3);
    }

    // A second gas: each sample keeps its own Po; the bath temperature still goes in.
    make(1, "b.smp", "Ar");
    EXPECT_FALSE(SameAdsorptive(samples));
    const double po2 = 650.0, bath2 = 90.0;
    // All three samples count, although they take only the bath temperature.
    EXPECT_EQ(ApplyPoAndBathTemperature(samples, &po2, &bath2), 3);
    // Port 0 keeps the 771.5 of the first call and port 1 the 760 it was made with; 650 reaches
    // neither, while both baths become 90.
    EXPECT_EQ(conditionsOf(0), std::pair(771.5, 90.0));
    EXPECT_EQ(conditionsOf(1), std::pair(760.0, 90.0));
    // No fields on the page: nothing written.
    EXPECT_EQ(ApplyPoAndBathTemperature(samples, nullptr, nullptr), 0);

    samples.RemoveSamples();
    EXPECT_TRUE(SameAdsorptive(samples)) << "no sample: nothing differs";
    // The registered factories outlast the test, so the set is put back to the one without the
    // conditions record.
    ClearSamplePartFactories();
    RegisterSampleParts();
}

// A sample chosen again on the page starts without the notes of its earlier run, and a "$" in
// its descriptions becomes its ID.
TEST(SamplePageEnter, ClearsUserDescriptionsTwoAndThreeAndAppliesTheId) {
    ScratchDir dir;
    SCollectedDataSettings::Set(SCollectedDataSettings{});
    RegisterSampleParts();
    CFileManager manager{CStr::FromUtf8("6573")};
    const CFileSpec fileSpec = dir.FileSpecOf("again.smp");
    {
        CGasAdsSample s(&manager, fileSpec, kAccessExclusive);
        // The descriptions are set before Create, so that they are in the file when the page loads
        // it.
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        info->SetDescription(1, CStr(u"Run $"));
        info->SetDescription(2, CStr(u"old note"));
        info->SetDescription(3, CStr(u"S/N 1  50 cm3"));
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    for (int32_t mode : {kModeNormal, kModeQuickStart, kModeBlank, kModeReference}) {
        SCOPED_TRACE(mode);
        // Each mode gets its own sample set on the same file, so no loaded sample carries over
        // from the mode before.
        auto samples = std::make_shared<CGasAnalysisSamplesData>(&manager, 1);
        samples->SetFileSpec(0, fileSpec);
        CAnalysisSelectSamplesState state(nullptr, samples, mode);
        state.Enter();
        auto sample = samples->GetSample(0);
        if (mode == kModeReference) {
            // The reference page makes its own sample; it does not reload the port's file.
            EXPECT_EQ(sample, nullptr);
            continue;
        }
        ASSERT_NE(sample, nullptr);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->GetDescription(2).IsEmpty());
        EXPECT_TRUE(info->GetDescription(3).IsEmpty());
        const std::string first = info->GetDescription(1).ToUtf8();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(first.rfind("Run ", 0), 0u) << first;
        EXPECT_EQ(first.find('$'), std::string::npos) << first;
        // "Run " has four characters, so a longer text without "$" means that something took its
        // place; the ID itself is not fixed here.
        EXPECT_GT(first.size(), 4u) << "the ID stands where the \"$\" was";
    }
}

}  // namespace
