// The port list of an analysis: samples started from a method, the files it may delete and the
// ones it must keep, the checks on a chosen file, and its stored form.
#include "desktop/sample/analysis_samples.h"

#include <gtest/gtest.h>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "message_capture.h"
#include "sample_test_support.h"

using namespace rtest;
using namespace stest;

namespace {

// The states a chosen sample may be in. kStateComplete lies outside the mask, which the test of
// chosen files relies on.
constexpr uint32_t kMask = kStateNoData | kStatePrepDone;

// Gives each test a scratch folder with the method BET.MTH in it, a list of the messages asked,
// and an id generator of its own.
class AnalysisSamplesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The part factories are registered before the method is built, and TearDown clears them
        // so that no registration outlasts a test.
        RegisterSampleParts();
        // A method whose sample information names the batch.
        CGasAdsMethod m(&manager, At("BET.MTH"), kAccessExclusive);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(m.GetPart(kSubsetSampleInformation));
        // The $ is a placeholder: the samples started from this method carry their own id there,
        // "Batch $" becoming "Batch 000-010".
        info->SetDescription(1, CStr(u"Batch $"));
        info->Mass.SampleMass = 0.3;
        EXPECT_NE(m.Create(CFileSpec()), 0);
    }
    void TearDown() override { ClearSamplePartFactories(); }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // A sample of the user's own, in a state.
    CFileSpec UserSample(const std::string& name, uint16_t state) {
        // The object with exclusive access lives only inside this helper; the list gets just the
        // file name.
        CGasAdsSample s(&manager, At(name), kAccessExclusive);
        s.SetSampleState(state);
        EXPECT_NE(s.Create(CFileSpec()), 0);
        return At(name);
    }

    CScratchDir dir;
    CMessageCapture capture;
    // A reference into capture, so capture has to be declared before it: members are initialised
    // in the order of declaration.
    std::shared_ptr<CScriptedMessageSink>& messages = capture.sink;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
    NewSampleIDControl generator;
};

}  // namespace

TEST_F(AnalysisSamplesTest, AMethodStartsASampleOnEveryPort) {
    CAnalysisSamplesData list(kSubsetSample, 2, kMask, 0, &manager);
    // The sequence holds the last number used, so the two ports get 10 and 11.
    generator.Sequence = 9;
    ASSERT_EQ(list.StartFromMethod(At("BET.MTH"), generator, S(dir.Path())), 2u);
    for (uint32_t n = 0; n < 2; ++n) {
        auto sample = list.GetSample(n);
        ASSERT_TRUE(sample) << n;
        EXPECT_TRUE(list.GetPortFileSpec(n).FileExists());
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Mass.SampleMass, 0.3);
        EXPECT_EQ(info->GetDescription(1).ToUtf8(), n == 0 ? "Batch 000-010" : "Batch 000-011");
    }
    // The id names the file as well as filling in the description.
    EXPECT_EQ(list.GetPortFileSpec(0).GetStem().ToUtf8(), "000-010");
    EXPECT_EQ(list.GetAnySampleFlag(), 0) << "both samples are in an accepted state";
}

// Files the list made and that hold nothing are replaced; a sample that got data, or one the
// user brought in, stays on disk.
TEST_F(AnalysisSamplesTest, OnlyItsOwnEmptyFilesAreDeleted) {
    CAnalysisSamplesData list(kSubsetSample, 2, kMask, 0, &manager);
    ASSERT_EQ(list.StartFromMethod(At("BET.MTH"), generator, S(dir.Path())), 2u);
    // The names are copied before the second start, which gives the ports other files.
    const CFileSpec first = list.GetPortFileSpec(0);
    const CFileSpec second = list.GetPortFileSpec(1);
    // Port 1's sample was analysed meanwhile.
    list.GetSample(1)->SetSampleState(kStateComplete);
    ASSERT_NE(list.GetSample(1)->Create(CFileSpec()), 0);
    // Starting again makes the list give up both ports' files. It deletes port 0's, which is still
    // empty, and leaves port 1's, which now has data.
    ASSERT_EQ(list.StartFromMethod(At("BET.MTH"), generator, S(dir.Path())), 2u);
    EXPECT_FALSE(first.FileExists()) << "the list's own empty sample is replaced";
    EXPECT_TRUE(second.FileExists()) << "a sample with data is kept";

    // The user's own sample, brought in for port 0, survives removal and a method choice.
    const CFileSpec own = UserSample("mine.smp", kStateNoData);
    ASSERT_TRUE(list.SetSampleFile(0, own));
    // A file brought in by the user does not count as made by the list. It is as empty as the one
    // deleted above, so only this difference keeps it on disk.
    EXPECT_FALSE(list.IsCreatedByList(0));
    list.RemovePortSample(0);
    EXPECT_TRUE(own.FileExists());
    EXPECT_TRUE(list.GetPortFileSpec(0).GetFullPath().IsEmpty());
    ASSERT_TRUE(list.SetSampleFile(0, own));
    list.StartFromMethod(At("BET.MTH"), generator, S(dir.Path()));
    EXPECT_TRUE(own.FileExists());
}

TEST_F(AnalysisSamplesTest, ChosenFilesAreCheckedAgainstOtherPortsAndTheStateMask) {
    CAnalysisSamplesData list(kSubsetSample, 2, kMask, 0, &manager);
    const CFileSpec a = UserSample("a.smp", kStateNoData);
    const CFileSpec done = UserSample("done.smp", kStateComplete);
    ASSERT_TRUE(list.SetSampleFile(1, a));
    // Forgets earlier messages, so that the counts below are those of the two refusals alone: 1
    // after the first and 2 after the second.
    messages->m_asked.clear();
    EXPECT_FALSE(list.SetSampleFile(0, a)) << "a file already in port 1";
    EXPECT_EQ(messages->m_asked.size(), 1u);
    // A refused file leaves the port empty.
    EXPECT_FALSE(list.GetSample(0));
    EXPECT_FALSE(list.SetSampleFile(0, done)) << "state 1 is outside the mask";
    EXPECT_EQ(messages->m_asked.size(), 2u);
    EXPECT_EQ(list.GetSampleCount(), 1u);
    // A list of two has the ports 0 and 1. A port beyond them is not selectable, and asking for
    // its file gives an empty name.
    EXPECT_FALSE(list.IsSelectable(2));
    EXPECT_TRUE(list.GetPortFileSpec(7).GetFullPath().IsEmpty());
}

TEST_F(AnalysisSamplesTest, StoredFormAndAMissingStoredFile) {
    CAnalysisSamplesData list(kSubsetSample, 2, kMask, 0, &manager);
    const CFileSpec a = UserSample("a.smp", kStateNoData);
    const CFileSpec b = UserSample("b.smp", kStateNoData);
    ASSERT_TRUE(list.SetSampleFile(0, a));
    ASSERT_TRUE(list.SetSampleFile(1, b));
    const auto bytes = WriteRecord(list);
    EXPECT_EQ(bytes.size(), list.GetDataSize());
    // Byte 0 is the record's version and byte 1 an inner one; the end of the test alters the
    // second to have the read refused.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 1);
    // The list lets go of its samples before the file of one is removed from disk.
    list.ClearAllSamples();
    std::remove(b.Native().c_str());
    CAnalysisSamplesData back(kSubsetSample, 2, kMask, 0, &manager);
    messages->m_asked.clear();
    size_t consumed = 0;
    // A stored name whose file is gone does not fail the read. Its port comes back empty, the
    // other port keeps its file, and one message is shown.
    ASSERT_NE(ReadRecord(back, bytes, &consumed), 0);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(back.GetPortFileSpec(0).GetFullPath(), a.GetFullPath());
    EXPECT_TRUE(back.GetPortFileSpec(1).GetFullPath().IsEmpty());
    EXPECT_EQ(messages->m_asked.size(), 1u) << "one note per missing file";
    auto bad = bytes;
    bad[1] = 2;
    EXPECT_EQ(ReadRecord(back, bad), 0) << "an unknown inner version";
}
