// The service-test sample on real subset files: a new file written and read back whole, a copy
// under another name, the run's save of its data alone, templates imported, names of new files,
// the file types of the two kinds, the options report, and damaged or short files.
#include "desktop/scripts/sample/scr_sample.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_check.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/report_table.h"
#include "desktop/sample/tests/message_capture.h"
#include "desktop/scripts/sample/scr_options_report.h"
#include "scr_test_support.h"

using namespace rtest;
using scrtest::MakeBlock;

namespace {

class ScrSampleTest : public ::testing::Test {
protected:
    void SetUp() override { scrtest::EnsureTestLibrary(); }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // The defaults are an exclusive open of the first kind. The last constructor argument, 0,
    // keeps a failed open from showing a message, so tests have to check IsComplete themselves. A
    // file that does not exist yet is created in exclusive mode.
    std::unique_ptr<CScrSample> Open(const std::string& name, int32_t mode = kAccessExclusive,
                                     uint32_t kind = 0) {
        return std::make_unique<CScrSample>(kind, &manager, At(name), mode, 0);
    }

    // A whole service test: information, a three-step script, recorded points in two tables,
    // show-if answers and a log entry; saved in place.
    void WriteFullSample(const std::string& name) {
        // A failed ASSERT in here leaves only this helper, and the calling test runs on. The
        // document closes when the helper returns, so callers can open the same file again in any
        // mode.
        auto s = Open(name);
        ASSERT_TRUE(s->IsComplete());
        CScrSampleInfo& info = *s->GetSampleInformation();
        info.SetDescription(1, CStr(u"Leak test"));
        info.SetDescription(2, CStr(u"Ann"));
        info.Comment = CStr(u"after service");
        info.SetShortCode(CStr(u"LK"));
        ASSERT_TRUE(info.SetCount(123));
        info.SetSkipSetting(1);
        CScrAnalysisCond& cond = *s->GetAnalysisConditions();
        cond.SetDescription(CStr(u"Manifold leak"));
        scrtest::FillScript(cond.GetScript(), 3);
        CScrCollectedData& data = *s->GetCollectedData();
        // The block is built twice, once for its address and once for its size. Both temporaries
        // live until the end of the full expression, so the pointer stays valid during the call,
        // and equal arguments give equal sizes.
        ASSERT_TRUE(data.AddBlock(MakeBlock(0, 2, true, 0, 40).data(),
                                  MakeBlock(0, 2, true, 0, 40).size()));
        const std::vector<uint8_t> other = MakeBlock(5, 1, false, 0, 7);
        ASSERT_TRUE(data.AddBlock(other.data(), other.size()));
        data.SetIdentification(CStr(u"Unit 2"));
        data.ShowIfAnswers()[11] = 1;
        CDateTime when;
        when.SetTime(1700000000);
        s->GetSampleLog()->AddEntry(when, CStr(u"Run started"));
        ASSERT_NE(s->Create(CFileSpec()), 0);
    }

    // Mirrors WriteFullSample value for value, so a change to one needs the same change in the
    // other. It takes a non-const sample because the tables are reached through a non-const
    // collected data object.
    void ExpectFullSample(CScrSample& s) {
        ASSERT_TRUE(s.IsComplete());
        const CScrSampleInfo& info = *s.GetSampleInformation();
        EXPECT_EQ(info.GetDescription(1).ToUtf8(), "Leak test");
        EXPECT_EQ(info.GetDescription(2).ToUtf8(), "Ann");
        EXPECT_EQ(info.Comment.ToUtf8(), "after service");
        EXPECT_EQ(info.GetShortCode().ToUtf8(), "LK");
        EXPECT_EQ(info.GetCount(), 123);
        EXPECT_EQ(info.GetSkipSetting(), 1);
        const CScrAnalysisCond& cond = *s.GetAnalysisConditions();
        EXPECT_EQ(cond.GetDescription().ToUtf8(), "Manifold leak");
        ASSERT_EQ(cond.GetScript().GetStepCount(), 3);
        EXPECT_TRUE(cond.GetScript().GetStep(1)->IsRecordStop());
        CScrCollectedData& data = *s.GetCollectedData();
        EXPECT_EQ(data.GetIdentification().ToUtf8(), "Unit 2");
        EXPECT_EQ(data.GetShowIfAnswer(11), 1);
        ASSERT_EQ(data.GetTable(0).GetRowCount(), 40u);
        // Recorded times run in steps of 100, so row 39, the last of 40, stands at 3900. In table
        // 5 the value equals the row number, which makes the last of its 7 rows 6.0.
        EXPECT_EQ(CScrCollTableData::PointTime(data.GetTable(0).GetPoint(39)), 3900u);
        ASSERT_EQ(data.GetTable(5).GetRowCount(), 7u);
        EXPECT_FLOAT_EQ(CScrCollTableData::PointValue(data.GetTable(5).GetPoint(6), 0), 6.0f);
        ASSERT_EQ(s.GetSampleLog()->Entries().size(), 1u);
        EXPECT_EQ(s.GetSampleLog()->Entries()[0].Text.ToUtf8(), "Run started");
        // Compares the pointers, not the contents: the information must refer to the very log
        // object the document owns after loading, or entries added through one would not be seen
        // through the other.
        EXPECT_EQ(s.GetSampleInformation()->GetSampleLog(), s.GetSampleLog());
    }

    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
};

}  // namespace

TEST_F(ScrSampleTest, ANewFileIsWrittenAndReadBackWhole) {
    WriteFullSample("full.svt");
    EXPECT_TRUE(CheckSubsetFileConsistency(dir.File("full.svt"), 3100).ok);
    {
        Hub plain;
        CSubsetFile f(&plain, At("full.svt"), SHubKey{}, kOpenReadOnly);
        // The two recorded blocks take 2000 and 2001 in the order they were added, and the script
        // takes 3100, the first id of its range. The remaining ids are the document's fixed parts.
        for (uint16_t id : {1050, 1051, 1052, 1054, 705, 2000, 2001, 3100})
            EXPECT_TRUE(f.HasSubset(id)) << id;
        EXPECT_EQ(f.GetAttribute(kAttrState).ToUtf8(), "8");
        EXPECT_EQ(f.GetAttribute(kAttrDescription).ToUtf8(), "Leak test");
    }
    auto s = Open("full.svt", kAccessSharedRead);
    ExpectFullSample(*s);
    EXPECT_EQ(s->GetAnalysisConditions()->GetScriptSubsetId(), 3100);
}

TEST_F(ScrSampleTest, SavingAgainReplacesTheScriptSubsetInsteadOfAddingOne) {
    WriteFullSample("again.svt");
    // Each round loads the file and saves it in place. With the first save that makes four, so a
    // script subset left behind each time would give a count of 4 where 1 is expected.
    for (int i = 0; i < 3; ++i) {
        auto s = Open("again.svt");
        ASSERT_TRUE(s->IsComplete());
        ASSERT_NE(s->Create(CFileSpec()), 0) << i;
    }
    Hub plain;
    CSubsetFile f(&plain, At("again.svt"), SHubKey{}, kOpenReadOnly);
    int scripts = 0;
    for (uint16_t id : f.GetSubsetIds()) scripts += id >= 3100 ? 1 : 0;
    EXPECT_EQ(scripts, 1);
    auto s = Open("again.svt", kAccessSharedRead);
    ExpectFullSample(*s);
}

TEST_F(ScrSampleTest, ACopyUnderAnotherNameCarriesEveryBlockAndTheScript) {
    WriteFullSample("orig.svt");
    {
        auto s = Open("orig.svt");
        ASSERT_TRUE(s->IsComplete());
        // A point not yet saved goes along with the copy.
        const std::vector<uint8_t> more = MakeBlock(5, 1, false, 0, 9);
        // Table 5 already has 7 rows, and the new block starts again at 0 with 9 points. The copy
        // must then show 9 rows, not 16, because the points cover the same rows and extend them by
        // two.
        ASSERT_TRUE(s->GetCollectedData()->AddBlock(more.data(), more.size()));
        ASSERT_NE(s->Create(At("copy.svt")), 0);
        // The document now lives in the copy; saving it there keeps one script subset.
        ASSERT_NE(s->Create(CFileSpec()), 0);
    }
    EXPECT_TRUE(CheckSubsetFileConsistency(dir.File("copy.svt"), 3100).ok);
    auto copy = Open("copy.svt", kAccessSharedRead);
    ASSERT_TRUE(copy->IsComplete());
    EXPECT_EQ(copy->GetCollectedData()->GetTable(5).GetRowCount(), 9u);
    EXPECT_EQ(copy->GetCollectedData()->GetTable(0).GetRowCount(), 40u);
    EXPECT_EQ(CScrCollTableData::PointTime(copy->GetCollectedData()->GetTable(0).GetPoint(20)),
              2000u);
    EXPECT_EQ(copy->GetAnalysisConditions()->GetScript().GetStepCount(), 3);
    Hub plain;
    CSubsetFile f(&plain, At("copy.svt"), SHubKey{}, kOpenReadOnly);
    int scripts = 0;
    for (uint16_t id : f.GetSubsetIds()) scripts += id >= 3100 ? 1 : 0;
    EXPECT_EQ(scripts, 1);
}

TEST_F(ScrSampleTest, ANewFileFromATemplateTakesItsSetUpAndNoData) {
    WriteFullSample("template.svt");
    {
        // The template keeps its data out of a test made from it: a template holds none.
        auto t =
            std::make_shared<CScrSample>(0, &manager, At("template.svt"), kAccessSharedRead, 1);
        ASSERT_TRUE(t->IsComplete());
        // Only the object in memory is emptied. The file was opened for shared reading and the
        // save goes to another name, so the 40 rows stored in the template stay as they are.
        t->GetCollectedData()->SetDefaults();
        ASSERT_NE(t->Create(At("run.svt")), 0);
    }
    auto s = Open("run.svt", kAccessSharedRead);
    ASSERT_TRUE(s->IsComplete());
    EXPECT_EQ(s->GetSampleInformation()->GetDescription(1).ToUtf8(), "Leak test");
    EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 3);
    EXPECT_EQ(s->GetCollectedData()->GetTable(0).GetRowCount(), 0u);
    // The template itself is unchanged.
    auto t = Open("template.svt", kAccessSharedRead);
    EXPECT_EQ(t->GetCollectedData()->GetTable(0).GetRowCount(), 40u);
}

TEST_F(ScrSampleTest, TheRunsSaveWritesOnlyTheRecordedDataAndTheLog) {
    WriteFullSample("run.svt");
    {
        // In this mode Create leaves out the information and the conditions. The description
        // changed below exists only in memory, and the file must still say "Leak test" afterwards,
        // while the block for table 7 and the second log entry are stored.
        auto s = Open("run.svt", kAccessAnalysisSave);
        ASSERT_TRUE(s->IsComplete());
        s->GetSampleInformation()->SetDescription(1, CStr(u"changed in memory"));
        const std::vector<uint8_t> more = MakeBlock(7, 1, false, 0, 3);
        ASSERT_TRUE(s->GetCollectedData()->AddBlock(more.data(), more.size()));
        CDateTime when;
        when.SetTime(1700000100);
        s->GetSampleLog()->AddEntry(when, CStr(u"Step 2"));
        ASSERT_NE(s->Create(CFileSpec()), 0);
    }
    auto s = Open("run.svt", kAccessSharedRead);
    EXPECT_EQ(s->GetSampleInformation()->GetDescription(1).ToUtf8(), "Leak test");
    EXPECT_EQ(s->GetCollectedData()->GetTable(7).GetRowCount(), 3u);
    EXPECT_EQ(s->GetSampleLog()->Entries().size(), 2u);
}

TEST_F(ScrSampleTest, ImportTakesTheSetUpOfAnotherFileOnlyIntoASampleWithoutData) {
    WriteFullSample("source.svt");
    {
        auto s = Open("empty.svt");
        ASSERT_TRUE(s->IsComplete());
        // A new sample starts in state 8, the one state here in which an import is accepted. The
        // refusal further down comes from setting state 1, although that sample has no recorded
        // rows either.
        ASSERT_EQ(s->GetSampleState(), 8);
        ASSERT_TRUE(s->ImportFromFile(At("source.svt"), 0));
        EXPECT_EQ(s->GetSampleInformation()->GetDescription(1).ToUtf8(), "Leak test");
        EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 3);
        EXPECT_EQ(s->GetAnalysisConditions()->GetScriptSubsetId(), 0)
            << "the id names the script of the own file, which has none yet";
        EXPECT_EQ(s->GetCollectedData()->GetTable(0).GetRowCount(), 0u);
        // This save gives the imported script a subset in the sample's own file. The three steps
        // found after reopening are read from there and no longer depend on the source file.
        ASSERT_NE(s->Create(CFileSpec()), 0);
    }
    auto s = Open("empty.svt");
    EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 3);
    // A sample in any other state takes nothing.
    s->SetSampleState(1);
    s->GetSampleInformation()->SetDescription(1, CStr(u"mine"));
    EXPECT_FALSE(s->ImportFromFile(At("source.svt"), 0));
    EXPECT_EQ(s->GetSampleInformation()->GetDescription(1).ToUtf8(), "mine");
}

TEST_F(ScrSampleTest, TheSampleStateComesBackFromTheFile) {
    {
        auto s = Open("state.svt");
        s->SetSampleState(1);
        ASSERT_NE(s->Create(CFileSpec()), 0);
    }
    EXPECT_EQ(Open("state.svt", kAccessSharedRead)->GetSampleState(), 1);
}

// Places inside every record of a file: its block header, its version byte, its middle and its
// last byte. (Every byte of the file would take a minute; these are where readers decide.)
std::vector<size_t> ScrPlacesInRecords(const CFileSpec& target) {
    // The file is opened only for the length of this call, so callers can read or rewrite it
    // afterwards. Places are positions in the whole file as its directory describes it, and
    // callers skip those beyond the bytes they hold.
    Hub plain;
    CSubsetFile f(&plain, target, SHubKey{}, kOpenReadOnly);
    std::vector<size_t> places{0, 16, 31};
    for (uint16_t id : f.GetSubsetIds()) {
        const SDirectoryEntry e = f.GetDirectoryData()->Find(id);
        // Each record's data follows an 18-byte block header. For an entry at offset 100 with
        // length 40 the places are 101 in the header, then 118, 119, 138 and 157 in the data.
        const size_t data = e.offset + 18;
        for (size_t at :
             {size_t{e.offset} + 1, data, data + 1, data + e.length / 2, data + e.length - 1})
            places.push_back(at);
    }
    return places;
}

bool ScrAnyPartDamaged(CScrSample& s) {
    // The script lies in a subset of its own, so it can be unreadable while the conditions record
    // that names it is intact. Asking the four parts alone would miss that case.
    if (s.GetAnalysisConditions()->IsScriptUnreadable()) return true;
    // The casts give the list one element type, which the loop needs to deduce it. The log is held
    // by a smart pointer, hence the get().
    for (CCoordSubset* p : {static_cast<CCoordSubset*>(s.GetSampleInformation()),
                            static_cast<CCoordSubset*>(s.GetAnalysisConditions()),
                            static_cast<CCoordSubset*>(s.GetCollectedData()),
                            static_cast<CCoordSubset*>(s.GetSampleLog().get())})
        if (p->IsDamaged()) return true;
    return false;
}

// Reads every point of the tables the test writes, and the script's steps.
void ScrReadEverything(CScrSample& s) {
    for (uint16_t t : {0, 5}) {
        CScrCollTableData& table = s.GetCollectedData()->GetTable(t);
        // A damaged record may claim a huge number of rows. The cap of 5000 keeps the loop short
        // in that case and lies well above the 40 and 7 rows really written.
        const uint32_t rows = std::min<uint32_t>(table.GetRowCount(), 5000);
        for (uint32_t i = 0; i < rows; ++i) table.GetPoint(i);
    }
    const CScrAnlScript& script = s.GetAnalysisConditions()->GetScript();
    for (uint16_t i = 0; i < script.GetStepCount(); ++i) (void)script.GetStep(i)->GetStepName();
}

// One stored record as bytes, version byte included: read as it lies, written back as given.
class CScrRawRecord : public CFileMMI {
public:
    // Read and Write are overridden whole, so the version byte is kept as plain data and no field
    // is interpreted. A test can then shorten the public bytes and store them under the real id.
    // GetDataSize has to match what Write puts out, so both go by the same vector.
    explicit CScrRawRecord(uint16_t id) : CFileMMI(nullptr), m_id(id) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override {}
    uint16_t Read(CInStream& in) override { return in.GetBytes(bytes, in.Remaining()) ? 1 : 0; }
    uint16_t Write(COutStream& out) const override {
        out.PutBytes(bytes.data(), bytes.size());
        return 1;
    }
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(bytes.size()); }
    uint16_t ReadData(CInStream&) override { return 0; }
    uint16_t WriteData(COutStream&) const override { return 0; }
    std::vector<uint8_t> bytes;

private:
    uint16_t m_id;
};

TEST_F(ScrSampleTest, AFileCutShortIsNeverWrittenOver) {
    WriteFullSample("whole.svt");
    const std::vector<uint8_t> bytes = ReadAll(dir.File("whole.svt"));
    for (size_t n : ScrPlacesInRecords(At("whole.svt"))) {
        if (n >= bytes.size()) continue;
        SCOPED_TRACE(n);
        // Keeps the first n bytes, so place 0 gives an empty file and place 31 a file of 31 bytes.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        WriteAll(dir.File("cut.svt"), cut);
        auto s = Open("cut.svt");
        // Most cuts take the directory with them and the file does not open at all.
        if (!s->IsComplete()) continue;
        // Everything is read before asking for damage, so that damage noticed only when a point or
        // step is fetched counts too. A cut that leaves no part damaged is passed over, as saving
        // may then succeed.
        ScrReadEverything(*s);
        if (!ScrAnyPartDamaged(*s)) continue;
        EXPECT_EQ(s->Create(CFileSpec()), 0);
        // The document is closed before the comparison, so anything it might write on closing
        // would show up as a difference from the cut bytes.
        s.reset();
        EXPECT_EQ(ReadAll(dir.File("cut.svt")), cut);
    }
}

TEST_F(ScrSampleTest, APartStoredShortIsRefusedAndTheFileIsNeverWrittenOver) {
    // Each part, a block of recorded points and the script, stored with half of its bytes.
    for (uint16_t id : {1051, 1052, 1054, 705, 2000, 3100}) {
        SCOPED_TRACE(id);
        const std::string name = "short" + std::to_string(id) + ".svt";
        WriteFullSample(name);
        {
            Hub plain;
            CSubsetFile f(&plain, At(name), SHubKey{}, kOpenOrCreate);
            // The script's subset is rewritten as a plain record, which its reader finds short.
            f.SetFirstTemporaryId(id == 3100 ? 3410 : 3100);
            CScrRawRecord record(id);
            if (id == 3100) {
                record.bytes.assign(12, 0xFF);
            } else {
                ASSERT_NE(f.ReadFromFile(&record), 0);
                // Integer division rounds down, so a record of 81 bytes keeps 40. The version byte
                // at the front survives, and the reader gets as far as the fields before it runs
                // out of data.
                record.bytes.resize(record.bytes.size() / 2);
            }
            ASSERT_NE(f.WriteSubset(&record), 0);
            f.Commit();
        }
        // Taken after the damage is stored and the helper file is closed. It is the state that
        // opening, reading and the refused save must leave unchanged, byte for byte.
        const std::vector<uint8_t> before = ReadAll(dir.File(name));
        {
            auto s = Open(name);
            // A damaged part is at its defaults; the document still opens to be looked at.
            EXPECT_TRUE(s->IsComplete());
            // EXPECT_TRUE does not stop the test, so the parts are touched only if the document is
            // complete.
            if (s->IsComplete()) {
                ScrReadEverything(*s);
                if (id == 3100) {
                    EXPECT_TRUE(s->GetAnalysisConditions()->IsScriptUnreadable());
                }
                if (id == 2000) {
                    EXPECT_EQ(s->GetCollectedData()->GetTable(0).GetPoint(0), nullptr)
                        << "a block that cannot be read holds no point";
                }
                // One damaged part is enough to refuse the whole save. Otherwise the defaults
                // standing in for that part would replace what is still stored of it.
                EXPECT_EQ(s->Create(CFileSpec()), 0);
            }
        }
        EXPECT_EQ(ReadAll(dir.File(name)), before);
    }
}

TEST_F(ScrSampleTest, FlippedBytesNeverCrashTheReaders) {
    WriteFullSample("flip.svt");
    const std::vector<uint8_t> bytes = ReadAll(dir.File("flip.svt"));
    for (size_t at : ScrPlacesInRecords(At("flip.svt"))) {
        if (at >= bytes.size()) continue;
        SCOPED_TRACE(at);
        std::vector<uint8_t> damaged = bytes;
        // The mask is not zero, so the byte changes whatever it held: 0x00 becomes 0xA5 and 0xA5
        // becomes 0x00.
        damaged[at] ^= 0xA5;
        WriteAll(dir.File("bad.svt"), damaged);
        auto s = Open("bad.svt", kAccessSharedRead);
        // Both outcomes of the open are accepted and no values are checked. The test passes if
        // every reader comes back, whatever it made of the changed byte.
        if (s->IsComplete()) ScrReadEverything(*s);
    }
}

TEST_F(ScrSampleTest, AFileThatCannotBeOpenedIsReportedWithItsPath) {
    stest::CMessageCapture messages;
    WriteAll(dir.File("junk.svt"), std::vector<uint8_t>(100, 0x5A));
    CScrSample s(0, &manager, At("junk.svt"), kAccessExclusive, 1);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_FALSE(s.IsComplete());
    // The failure may arrive through the manager's sink or as a message, and either one counts as
    // shown.
    const bool named = !sink.fileErrors.empty() || messages.Count() > 0;
    EXPECT_TRUE(named) << "the failure is shown";
    // Without the flag nothing is shown.
    messages.Clear();
    // The sink still holds the errors of the first open, so the quiet open is judged by the number
    // not growing.
    const size_t errors = sink.fileErrors.size();
    CScrSample quiet(0, &manager, At("junk.svt"), kAccessExclusive, 0);
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_EQ(sink.fileErrors.size(), errors);
}

TEST_F(ScrSampleTest, TheDegasUnitsFilesHaveTheirOwnIds) {
    {
        auto s = Open("unit.svt-941", kAccessExclusive, 1);
        ASSERT_TRUE(s->IsComplete());
        EXPECT_EQ(s->GetSubsetId(), 1620);
        EXPECT_EQ(s->GetAnalysisConditions()->GetSubsetId(), 1621);
        EXPECT_EQ(s->GetReportOptions()->GetSubsetId(), 1622);
        ASSERT_NE(s->Create(CFileSpec()), 0);
    }
    Hub plain;
    CSubsetFile f(&plain, At("unit.svt-941"), SHubKey{}, kOpenReadOnly);
    // The second kind changes the ids of the document and the conditions, 1620 and 1621, while
    // 1051, 1054 and 705 are the same in both kinds. The absence of 1050 shows that the file was
    // not written as the first kind.
    for (uint16_t id : {1620, 1051, 1621, 1054, 705}) EXPECT_TRUE(f.HasSubset(id)) << id;
    EXPECT_FALSE(f.HasSubset(1050));
}

TEST_F(ScrSampleTest, DefaultNamesTakeCodeSerialAndAFreeNumber) {
    stest::CMessageCapture messages;
    auto s = Open("namer.svt");
    s->GetSampleInformation()->SetShortCode(CStr(u"AB"));
    const CStr folder = S(dir.File("tests"));
    std::filesystem::create_directories(dir.File("tests"));
    struct {
        uint16_t start;
        std::vector<uint16_t> taken;
        uint16_t expected;
        bool warned;
    } cases[] = {
        {7, {}, 7, false},         {7, {7, 8}, 9, false}, {59999, {}, 59999, false},
        {59999, {59999}, 0, true}, {60000, {}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // The folder is emptied for each case, because a name left by the one before would count
        // as taken.
        std::filesystem::remove_all(dir.File("tests"));
        std::filesystem::create_directories(dir.File("tests"));
        for (uint16_t n : c.taken) {
            char name[32];
            std::snprintf(name, sizeof name, "ABSN12%05u.SVT", static_cast<unsigned>(n));
            WriteAll(dir.File("tests/" + std::string(name)), {1});
        }
        messages.Clear();
        CFileSpec target;
        uint16_t sequence = c.start;
        // The name is the short code, the first four characters of the serial and five digits, so
        // AB, SN123456 and 9 give ABSN1200009.SVT. The sequence goes in as the first number to try
        // and comes out as the one used. When 59999 is taken or the start is beyond it, the number
        // falls back to 0 with a warning, and the call still succeeds.
        ASSERT_TRUE(s->MakeDefaultFileSpec(target, sequence, CStr(u"SN123456"), folder));
        char expected[32];
        std::snprintf(expected, sizeof expected, "ABSN12%05u.SVT",
                      static_cast<unsigned>(c.expected));
        EXPECT_EQ(target.GetFullPath().ToUtf8(), dir.File("tests/" + std::string(expected)));
        EXPECT_EQ(sequence, c.expected);
        EXPECT_EQ(messages.Count(), c.warned ? 1u : 0u);
    }
}

TEST_F(ScrSampleTest, NameTextsFromOutsideCannotLeadTheFileToAnotherFolder) {
    auto s = Open("namer.svt");
    s->GetSampleInformation()->SetShortCode(CStr(u"../"));
    CFileSpec target;
    uint16_t sequence = 1;
    ASSERT_TRUE(s->MakeDefaultFileSpec(target, sequence, CStr(u"a/b\\c"), S(dir.File(""))));
    // Slashes and backslashes are dropped from both texts and other characters stay: "../" becomes
    // ".." and "a/b\c" becomes "abc". The result is a single file name inside the given folder.
    EXPECT_EQ(target.GetFullPath().ToUtf8(), dir.File("..abc00001.SVT"));
    // The degas unit's files are named the same way, ".SVT" too.
    auto unit = Open("unit.svt-941", kAccessExclusive, 1);
    unit->GetSampleInformation()->SetShortCode(CStr(u"X"));
    // A serial shorter than four characters is used whole, giving X, 941 and 00001. The number is
    // still 1, because making a name does not create the file.
    ASSERT_TRUE(unit->MakeDefaultFileSpec(target, sequence, CStr(u"941"), S(dir.File(""))));
    EXPECT_EQ(target.GetFileName().ToUtf8(), "X94100001.SVT");
}

TEST(ScrSampleFileTypes, EachKindHasThreeTypesAndOtherKindsNone) {
    std::vector<SScrFileType> registered;
    // The callback refers to a local vector, so it has to be taken out again before the test
    // returns. Otherwise a later registration would write to a vector that is gone.
    SetScrFileTypeRegistrar([&](const SScrFileType& t) { registered.push_back(t); });
    ClearSubsetDocTypes();
    RegisterScriptSampleFileTypes(2);
    EXPECT_TRUE(registered.empty());
    RegisterScriptSampleFileTypes(0);
    RegisterScriptSampleFileTypes(1);
    // Three types for each kind, in the order of registration: indexes 0 to 2 belong to kind 0 and
    // 3 to 5 to kind 1. Kind 2 added nothing.
    ASSERT_EQ(registered.size(), 6u);
    EXPECT_EQ(std::u16string(registered[1].mask), u"*.SAC");
    EXPECT_EQ(registered[1].rootId, 1052);
    EXPECT_EQ(std::u16string(registered[5].mask), u"*.SRO-941");
    EXPECT_EQ(registered[5].documentId, 1620);
    SetScrFileTypeRegistrar(nullptr);
    ClearSubsetDocTypes();
}

TEST_F(ScrSampleTest, AnEditorHoldingTheFileSeesTheRunsRecordedPointsAfterEachSave) {
    WriteFullSample("shared.svt");
    auto editor = Open("shared.svt", kAccessExclusive);
    ASSERT_TRUE(editor->IsComplete());
    // Has to come before the run opens the file, since the editor holds it exclusively until it
    // agrees to share.
    editor->SetSharing(true);
    auto run = Open("shared.svt", kAccessAnalysisSave);
    ASSERT_TRUE(run->IsComplete()) << "an editor that shares lets the run in";
    const std::vector<uint8_t> more = MakeBlock(9, 2, false, 0, 12);
    ASSERT_TRUE(run->GetCollectedData()->AddBlock(more.data(), more.size()));
    ASSERT_NE(run->Create(CFileSpec()), 0);
    // The editor has not reopened or reloaded anything. Its table 9 shows the 12 rows because the
    // run's save reaches documents that hold the same file through the same manager.
    EXPECT_EQ(editor->GetCollectedData()->GetTable(9).GetRowCount(), 12u);
    // The editor's own save keeps the run's data as the run wrote it.
    editor->GetSampleInformation()->SetDescription(1, CStr(u"edited"));
    ASSERT_NE(editor->Create(CFileSpec()), 0);
    // Both documents are closed before the last open, so the values below come from the file and
    // not from an object still in memory.
    run.reset();
    editor.reset();
    auto back = Open("shared.svt", kAccessSharedRead);
    EXPECT_EQ(back->GetSampleInformation()->GetDescription(1).ToUtf8(), "edited");
    EXPECT_EQ(back->GetCollectedData()->GetTable(9).GetRowCount(), 12u);
    EXPECT_EQ(back->GetCollectedData()->GetTable(0).GetRowCount(), 40u);
}

TEST_F(ScrSampleTest, TheOptionsReportListsTheSetUpAndTheRunOnlyWhenThereIsOne) {
    WriteFullSample("opts.svt");
    auto s = Open("opts.svt", kAccessSharedRead);
    ASSERT_EQ(s->GetSampleState(), 8);
    for (uint16_t state : {8, 1}) {
        SCOPED_TRACE(state);
        // The state is changed only in memory, and the data is the same in both rounds. The fourth
        // table therefore depends on the state, not on whether recorded rows exist.
        s->SetSampleState(state);
        CReportModel model;
        CReportTypeData* section = BuildScrOptionsReport(*s, model);
        ASSERT_NE(section, nullptr);
        ASSERT_NE(section->GetHeader(), nullptr);
        std::vector<const CReportTableData*> tables;
        for (size_t i = 0; i < section->GetItems().GetCount(); ++i)
            if (auto* t = dynamic_cast<const CReportTableData*>(section->GetItems().GetAt(i)))
                tables.push_back(t);
        // Information and conditions; the recorded run only for a file with data; the sample
        // log last.
        ASSERT_EQ(tables.size(), state == 8 ? 3u : 4u);
        EXPECT_EQ(tables[0]->GetTitle(), CStr::CStrFromResource(1821));
        EXPECT_EQ(tables[1]->GetTitle(), CStr::CStrFromResource(2071));
        EXPECT_EQ(tables.back()->GetTitle(), CStr::CStrFromResource(3313));
        // WriteFullSample adds one log entry, so a column of the log table holds one text. The log
        // is found with back() because its index is 2 in state 8 and 3 in state 1.
        EXPECT_EQ(tables.back()->GetColumn(2)->m_column->GetTexts().size(), 1u);
    }
}
