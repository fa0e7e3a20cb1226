// The sample's own operations: listeners told about saves and new names, the ID put into the
// descriptions and advanced with the file, the run record kept by the collected data, and log
// entries.
#include <gtest/gtest.h>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_parts.h"
#include "message_capture.h"

using namespace rtest;

namespace {

// Keeps only the file names, as UTF-8, so the expected values do not depend on where the scratch
// directory lies. A rename is stored as the pair of old and new name, in that order.
struct CListener : ISampleEventListener {
    std::vector<std::string> saved;
    std::vector<std::pair<std::string, std::string>> renamed;
    void OnSampleFileSaved(const CFileSpec& f, CSubsetFile* file) override {
        EXPECT_NE(file, nullptr);
        saved.push_back(f.GetFileName().ToUtf8());
    }
    void OnSampleFileRenamed(const CFileSpec& a, const CFileSpec& b) override {
        renamed.emplace_back(a.GetFileName().ToUtf8(), b.GetFileName().ToUtf8());
    }
};

class ModelOpsTest : public ::testing::Test {
protected:
    // The factories are registered by free functions and not through the manager, so each test
    // sets them up before it builds a sample and clears them afterwards.
    void SetUp() override { RegisterSampleParts(); }
    void TearDown() override { ClearSamplePartFactories(); }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // Needs a sample that holds this part, since the result of the cast is dereferenced at once.
    static CGasAdsSmpInfo& Info(CGasAdsSample& s) {
        return *dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
    }
    static NewSampleIDControl& Ids(CGasAdsSample& s) {
        return *dynamic_cast<NewSampleIDControl*>(s.GetPart(kSubsetSampleIdControl));
    }
    stest::CMessageCapture capture;
    // Members are destroyed in reverse order, so the manager goes before the scratch directory
    // that holds its files.
    CScratchDir dir;
    CFileManager manager{S("6573")};
};

}  // namespace

TEST_F(ModelOpsTest, ListenersHearOfEverySaveAndOfANewName) {
    CListener listener, gone;
    AddSampleEventListener(&listener);
    AddSampleEventListener(&listener);
    AddSampleEventListener(&gone);
    RemoveSampleEventListener(&gone);
    CGasAdsSample s(&manager, At("first.smp"), kAccessExclusive);
    // An empty specification saves the sample under the name it already has, so a save is heard
    // here but no rename.
    ASSERT_NE(s.Create(CFileSpec()), 0);
    EXPECT_EQ(listener.saved, std::vector<std::string>{"first.smp"}) << "once, though added twice";
    ASSERT_NE(s.Create(At("second.smp")), 0);
    ASSERT_EQ(listener.renamed.size(), 1u);
    EXPECT_EQ(listener.renamed[0],
              std::make_pair(std::string("first.smp"), std::string("second.smp")));
    EXPECT_TRUE(gone.saved.empty());
    EXPECT_TRUE(gone.renamed.empty());
    // Listeners are registered by address and this one lives on the stack, so it is removed before
    // the function returns. The count taken next is the mark that a further save must not move.
    RemoveSampleEventListener(&listener);
    const size_t heard = listener.saved.size();
    ASSERT_NE(s.Create(CFileSpec()), 0);
    EXPECT_EQ(listener.saved.size(), heard) << "removed listeners hear nothing";
}

TEST_F(ModelOpsTest, TheIdGoesIntoTheFirstThreeDescriptionsAndAnAdvanceIsKeptInTheFile) {
    {
        CGasAdsMethod m(&manager, At("ids.MTH"), kAccessExclusive);
        Ids(m).SetIdTemplate(CStr(u"S-~~~"));
        Ids(m).Sequence = 41;
        for (int n = 1; n <= 4; ++n) Info(m).SetDescription(n, CStr(u"lot $"));
        // With an empty argument the ID is built from template and sequence: 41 in the three
        // places of "S-~~~" gives "S-041".
        m.ApplySampleId(CStr());
        EXPECT_EQ(Info(m).GetDescription(1).ToUtf8(), "lot S-041");
        EXPECT_EQ(Info(m).GetDescription(3).ToUtf8(), "lot S-041");
        EXPECT_EQ(Info(m).GetDescription(4).ToUtf8(), "lot $") << "description 4 keeps its $";
        EXPECT_EQ(Ids(m).Sequence, 41u) << "applying does not advance";
        // The first call used up the $ in description 2, so a new one is put in. The second call
        // passes its own text, which takes the place of the generated ID.
        m.SetDescription2(CStr(u"by hand $"));
        m.ApplySampleId(CStr(u"X7"));
        EXPECT_EQ(Info(m).GetDescription(2).ToUtf8(), "by hand X7");
        // True advances the sequence from 41 to 42 before the $ is filled.
        EXPECT_EQ(m.MakeSampleId(true, CStr(u"run $")).ToUtf8(), "run S-042");
    }
    // The end of the block has closed the exclusive method. No Create was called in it, so the 42
    // reached the file without an explicit save.
    CGasAdsMethod again(&manager, At("ids.MTH"), kAccessSharedRead);
    EXPECT_EQ(Ids(again).Sequence, 42u) << "the advanced sequence was saved with the method";
}

TEST_F(ModelOpsTest, TheRunRecordAndLogEntriesStayWithTheSample) {
    {
        CGasAdsSample s(&manager, At("run.smp"), kAccessExclusive);
        s.SetStartTime(1700000000);
        s.SetEndTime(1700003600);
        s.SetUnitNumber(3);
        s.SetInstrumentLetter('B');
        s.SetSerialNumber(CStr(u"SN-1042"));
        s.SetDataFlag();
        // Drops the lines logged while the sample was opened and filled, so the count below covers
        // just the two entries.
        capture.Clear();
        CDateTime when;
        when.SetTime(1700000100);
        s.AddLogEntry(when, CStr(u"evacuation started"), true);
        s.AddLogEntry(when, CStr(u"quiet entry"));
        // Only the entry under option flag 8 reaches the application log, with the file.
        int lines = 0;
        for (const CStr& line : capture.sink->m_lines) {
            EXPECT_EQ(line.ToUtf8().find("quiet"), std::string::npos);
            if (line.ToUtf8().find("run.smp: evacuation started") != std::string::npos) ++lines;
        }
        EXPECT_EQ(lines, 1);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CGasAdsSample s(&manager, At("run.smp"), kAccessSharedRead);
    EXPECT_EQ(s.GetEndTime().GetTime() - s.GetStartTime().GetTime(), 3600);
    EXPECT_EQ(s.GetUnitNumber(), 3);
    EXPECT_EQ(s.GetInstrumentLetter(), 'B');
    EXPECT_EQ(s.GetSerialNumber().ToUtf8(), "SN-1042");
    EXPECT_EQ(s.GetDataFlag(), 1);
    auto* log = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog));
    ASSERT_NE(log, nullptr);
    // Counting from the end lets the log hold other entries before these two: the quiet one is
    // last, the evacuation one stands just before it.
    ASSERT_GE(log->Entries().size(), 2u);
    EXPECT_EQ(log->Entries()[log->Entries().size() - 2].Text.ToUtf8(), "evacuation started");
    EXPECT_TRUE(s.IsFamily(manager.GetFamilyName(kSubsetSample)));
    EXPECT_FALSE(s.IsFamily(S("no such family")));
}
