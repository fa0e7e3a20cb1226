// New samples made from a template: free names for new sample files, the sample-ID settings a
// method or the default sample hands on, and a sample refused its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/core/profile.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/tests/scratch_sample_host.h"
#include "message_capture.h"

using namespace rtest;

namespace {

// Members are built from top to bottom and destroyed in reverse, so the scratch directory exists
// before the host takes its path, and the host outlives the subsystem that holds its address. The
// document behind def belongs to files; the fixture only borrows it.
class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The part factories go in before the default documents are loaded, so that def is built
        // with the ID and information parts that Ids and Info cast to.
        RegisterSampleParts();
        std::filesystem::create_directories(dir.File("data"));
        files.BuildDirectoryTable();
        ASSERT_TRUE(files.LoadDefaultDocuments());
        def = dynamic_cast<CGasAdsSample*>(files.GetDefaultDocument(kSubsetSample));
        ASSERT_NE(def, nullptr);
    }
    void TearDown() override {
        files.SetInitialised(false);
        // The factories are registered for the whole process, so they are cleared here and the
        // next test starts without them.
        ClearSamplePartFactories();
    }
    CFileManager& Manager() { return files.GetFileManager(); }
    CFileSpec Data(const std::string& name) { return CFileSpec(S(dir.File("data/" + name))); }
    void Touch(const std::string& name) { std::ofstream(dir.File("data/" + name)) << "x"; }
    // The reference points into the sample's own part and is good only while that sample lives. A
    // method can be passed too, as it is a kind of sample.
    static NewSampleIDControl& Ids(CGasAdsSample& s) {
        return *dynamic_cast<NewSampleIDControl*>(s.GetPart(kSubsetSampleIdControl));
    }
    static CGasAdsSmpInfo& Info(CGasAdsSample& s) {
        return *dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
    }
    // A method on disk with its own ID settings (or not), ID template "M-~~~" at `sequence`.
    void MakeMethod(const std::string& name, bool own, uint32_t sequence) {
        CGasAdsMethod m(&Manager(), Data(name), kAccessExclusive);
        Ids(m).SetIdTemplate(S("M-~~~"));
        Ids(m).Sequence = sequence;
        Ids(m).OwnIdSettings = own ? 1 : 0;
        Ids(m).OwnSequence = own ? 1 : 0;
        Info(m).SetDescription(1, S("lot $"));
        // Descriptions 1 and 4 both hold a "$", so that a test can tell which of them gets the
        // sample ID put in: 1 does, 4 keeps its "$".
        Info(m).SetDescription(4, S("keep $"));
        // A failed ASSERT leaves only this helper; the calling test would go on without the method
        // file.
        ASSERT_NE(m.Create(CFileSpec()), 0);
    }

    stest::CMessageCapture capture;
    CScratchDir dir;
    CScratchSampleHost host{dir.Path()};
    CFileSubsystem files{S("6573"), &host};
    CGasAdsSample* def = nullptr;
};

}  // namespace

TEST_F(TemplateTest, ANewNameNeverLandsOnAnExistingFile) {
    struct SCase {
        const char* idTemplate;
        uint32_t sequence;
        std::vector<std::string> existing;
        std::string stem;
        uint32_t sequenceAfter;
    };
    const SCase cases[] = {
        {"S-~~", 5, {}, "S-05", 5},
        // Taken names make the default sample's sequence move on.
        {"S-~~", 5, {"S-05.SMP", "S-06.SMP"}, "S-07", 7},
        // No "~": the same name comes again, and a suffix makes it free.
        {"fixed", 3, {"fixed.SMP"}, "fixed (2)", 0},
        // Every number of the template taken: the sequence wraps, and the search still ends.
        {"~",
         0,
         {"0.SMP", "1.SMP", "2.SMP", "3.SMP", "4.SMP", "5.SMP", "6.SMP", "7.SMP", "8.SMP", "9.SMP"},
         "0 (2)",
         0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.idTemplate);
        // Each case starts with an empty directory. Otherwise the S-05.SMP touched for the second
        // case would still be lying there for the later ones.
        std::filesystem::remove_all(dir.File("data"));
        std::filesystem::create_directories(dir.File("data"));
        for (const std::string& name : c.existing) Touch(name);
        Ids(*def).SetIdTemplate(S(c.idTemplate));
        Ids(*def).Sequence = c.sequence;
        // The file spec goes in as a pattern that gives directory and extension, and comes back
        // with the free name in its place. In the second case 5 and 6 are taken, so the stem
        // becomes "S-07", and both the returned number and the default sample's sequence are 7.
        CFileSpec fileSpec = Data("*.SMP");
        const uint32_t used = MakeNewSampleFileSpec(fileSpec, kSubsetSample);
        EXPECT_EQ(fileSpec.GetStem().ToUtf8(), c.stem);
        EXPECT_TRUE(fileSpec.MatchesExtension(S("*.SMP")));
        // The call only finds a name and does not create the file, so the name must still be free
        // afterwards.
        EXPECT_FALSE(fileSpec.FileExists());
        EXPECT_EQ(used, c.sequenceAfter);
        EXPECT_EQ(Ids(*def).Sequence, c.sequenceAfter);
    }
    // The advanced sequence was kept in the default sample's file.
    CGasAdsSample again(&Manager(), def->GetFileSpec(), kAccessSharedRead);
    // A second document on the same file shows what was stored on disk and not what def holds in
    // memory; the last case ended at 0.
    EXPECT_EQ(Ids(again).Sequence, 0u);
}

TEST_F(TemplateTest, AMethodWithItsOwnSequenceNumbersItsSamplesOnceEach) {
    MakeMethod("own.MTH", true, 10);
    // The sample's MethodText is expected to come from this attribute, cached under the method's
    // path, since MakeMethod sets no such text.
    Manager().SetCachedAttribute(Data("own.MTH"), 4, S("Own method"));
    CGasAdsSample s(&Manager(), Data("new.smp"), kAccessExclusive);
    // The method stands at 10, so the sample gets the next number, 11, and "M-~~~" turns it into
    // "M-011": three "~" make three digits. The same ID replaces the "$" in description 1.
    ASSERT_TRUE(s.InitFromTemplate(Data("own.MTH"), true));
    EXPECT_EQ(Ids(s).GetIdTemplate().ToUtf8(), "M-~~~");
    EXPECT_EQ(Ids(s).Sequence, 11u) << "the method's next number";
    EXPECT_EQ(Info(s).GetDescription(1).ToUtf8(), "lot M-011");
    EXPECT_EQ(Info(s).GetDescription(4).ToUtf8(), "keep $");
    EXPECT_EQ(Info(s).MethodText.ToUtf8(), "Own method");
    {
        // The block closes this reader before the method is used as a template again.
        CGasAdsMethod m(&Manager(), Data("own.MTH"), kAccessSharedRead);
        EXPECT_EQ(Ids(m).Sequence, 11u) << "the method kept the number it gave away";
    }
    // The same method chosen again keeps the sample's number and the method's sequence.
    ASSERT_TRUE(s.InitFromTemplate(Data("own.MTH"), true));
    EXPECT_EQ(Ids(s).Sequence, 11u);
    CGasAdsMethod m(&Manager(), Data("own.MTH"), kAccessSharedRead);
    EXPECT_EQ(Ids(m).Sequence, 11u);
}

TEST_F(TemplateTest, AMethodWithoutItsOwnSequenceNumbersByTheDefaultSample) {
    MakeMethod("shared.MTH", false, 10);
    // With its own settings off, the method's "M-~~~" and 10 must play no part. The default
    // sample's "D~~~~" at 77 gives "D0077", and 77 itself is used, not the number after it.
    Ids(*def).SetIdTemplate(S("D~~~~"));
    Ids(*def).Sequence = 77;
    CGasAdsSample s(&Manager(), Data("new.smp"), kAccessExclusive);
    ASSERT_TRUE(s.InitFromTemplate(Data("shared.MTH"), true));
    EXPECT_EQ(Ids(s).GetIdTemplate().ToUtf8(), "D~~~~");
    EXPECT_EQ(Ids(s).Sequence, 77u);
    EXPECT_EQ(Info(s).GetDescription(1).ToUtf8(), "lot D0077");
    CGasAdsMethod m(&Manager(), Data("shared.MTH"), kAccessSharedRead);
    EXPECT_EQ(Ids(m).Sequence, 10u) << "the method's own sequence is not used";
}

TEST_F(TemplateTest, TheDefaultSampleAsTemplateAndTemplatesThatCannotBeTaken) {
    {
        CGasAdsSample s(&Manager(), Data("from-default.smp"), kAccessExclusive);
        ASSERT_TRUE(s.InitFromTemplate(def->GetFileSpec(), true));
        EXPECT_EQ(Info(s).MethodText, CStr::CStrFromResource(1833));
    }
    // A sample that already holds data takes no template; an unreadable one gives nothing.
    CGasAdsSample s(&Manager(), Data("done.smp"), kAccessExclusive);
    // The state is set before the template is offered, as it is what makes InitFromTemplate
    // refuse. MethodText must then still read "before", which shows that a refusal leaves the
    // sample as it was.
    s.SetSampleState(kStateComplete);
    Info(s).MethodText = S("before");
    MakeMethod("m.MTH", true, 1);
    EXPECT_FALSE(s.InitFromTemplate(Data("m.MTH"), true));
    EXPECT_EQ(Info(s).MethodText.ToUtf8(), "before");
    std::ofstream(dir.File("data/junk.MTH")) << "not a method";

    NewSampleIDControl control;
    CFileSpec fileSpec = Data("*.SMP");
    EXPECT_FALSE(s.MakeNewSampleId(control, fileSpec, Data("junk.MTH")));
    EXPECT_TRUE(fileSpec.IsEmpty());
    // The failed call has emptied the spec, so it is filled again. Without this the next check for
    // an empty spec would pass whatever the call did.
    fileSpec = Data("*.SMP");
    EXPECT_FALSE(s.MakeNewSampleId(control, fileSpec, Data("done.smp"))) << "not a template";
    EXPECT_TRUE(fileSpec.IsEmpty());
}

TEST_F(TemplateTest, ASampleRefusedItsFileSaysSo) {
    // The writer keeps its exclusive hold to the end of the test, so both the refused second
    // editor and the reader admitted at the end meet a file in use.
    CGasAdsSample writer(&Manager(), Data("busy.smp"), kAccessExclusive);
    ASSERT_NE(writer.Create(CFileSpec()), 0);
    EXPECT_FALSE(writer.HasFileError());
    CGasAdsSample second(&Manager(), Data("busy.smp"), kAccessExclusive);
    EXPECT_TRUE(second.HasFileError());
    EXPECT_EQ(second.GetFileResult().GetCode(), 3);
    // Earlier messages are dropped, so the count of one below belongs to ReportFileError alone.
    capture.Clear();
    second.ReportFileError();
    ASSERT_EQ(capture.Count(), 1u);
    // Text 2064 (the sample is in use) with the path; the model's tests run without the
    // editors' texts, where only its number shows.
    const std::string shown = capture.sink->m_asked[0].text.ToUtf8();
    EXPECT_TRUE(shown.find("busy.smp") != std::string::npos ||
                shown.find("2064") != std::string::npos)
        << shown;
    CGasAdsSample reader(&Manager(), Data("busy.smp"), kAccessSharedRead);
    EXPECT_FALSE(reader.HasFileError()) << "a reader beside the editor is let in";
}
