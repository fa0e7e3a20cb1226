// The sample information and the analysis conditions of a service test: their stored forms, old
// and new, the script kept in a subset of its own, and conditions files of their own.
#include <gtest/gtest.h>

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/tests/sample_test_support.h"
#include "desktop/scripts/sample/scr_analysis_cond.h"
#include "desktop/scripts/sample/scr_sample_info.h"
#include "scr_test_support.h"

using namespace rtest;
using namespace stest;

namespace {

// A sample information record of version 15 or 16 in the base's layout of those versions:
// mass, the descriptions and prompts, density, the texts of a retired feature and the short
// code; from version 16 on, the marker, the skip setting and the count.
std::vector<uint8_t> ScrInfoOfVersion(uint8_t version, bool withExtras) {
    // The two arguments are independent, so the caller has to pair them: version 15 goes with
    // false and 16 with true. The fields carry no tags, and one missing or extra field would shift
    // all that follow.
    CBytes b;
    b.U8(version).F64(0.5).U16(0);
    b.Str(u"Old test").Str(u"").Str(u"").Str(u"");
    b.U16(0).U16(1).U16(1);
    b.Str(u"Test").Str(u"Operator").Str(u"").Str(u"");
    b.Str(u"a comment").F64(1.0).U16(0);
    for (int i = 0; i < 680; ++i) b.Str(u"");
    b.Time().Str(u"OT");
    // These add five bytes, 1 + 2 + 2, with the count 250 last. Dropping the final byte therefore
    // damages the count and nothing before it.
    if (withExtras) b.U8(1).U16(1).U16(250);
    return b.Get();
}

// Members are destroyed in reverse order, so the manager goes before the sink and the scratch
// directory. Documents made in a test body hold a pointer to the manager and go earlier still.
class ScrPartsFileTest : public ::testing::Test {
protected:
    void SetUp() override { scrtest::EnsureTestLibrary(); }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
};

}  // namespace

TEST(ScrSampleInfo, DefaultsAreATestAndAnOperator) {
    CScrSampleInfo info(0, nullptr);
    // Set before the defaults are applied, so the last check can tell a field that SetDefaults
    // leaves alone from one that it clears.
    info.SetShortCode(CStr(u"QQ"));
    info.SetDefaults();
    EXPECT_EQ(info.GetPrompt(1).ToUtf8(), "Test");
    EXPECT_EQ(info.GetPrompt(2).ToUtf8(), "Operator");
    EXPECT_EQ(info.IsPromptUnused(2), 0);
    EXPECT_EQ(info.IsPromptUnused(3), 1);
    EXPECT_EQ(info.GetCount(), 60);
    EXPECT_EQ(info.GetSkipSetting(), 0);
    EXPECT_EQ(info.GetShortCode().ToUtf8(), "QQ") << "other fields keep their values";
}

// The old record ends at the short code, so the count 60 and skip setting 0 have to come from the
// defaults. Both are then changed to values that differ from them, so reading the saved bytes back
// cannot pass by accident.
TEST(ScrSampleInfo, AVersion15RecordGetsTheDefaultCountAndIsSavedAsVersion19) {
    CScrSampleInfo info(0, nullptr);
    ASSERT_NE(ReadRecord(info, ScrInfoOfVersion(15, false)), 0);
    EXPECT_EQ(info.GetDescription(1).ToUtf8(), "Old test");
    EXPECT_EQ(info.GetSkipSetting(), 0);
    EXPECT_EQ(info.GetCount(), 60);
    info.SetSkipSetting(1);
    ASSERT_TRUE(info.SetCount(77));
    const std::vector<uint8_t> bytes = WriteRecord(info);
    EXPECT_EQ(bytes.size(), info.GetDataSize());
    EXPECT_EQ(bytes[0], 19);
    // Sizes are unsigned, so the subtractions below would wrap on a shorter record. Counted from
    // the end, the marker is at 5, the skip setting at 4 and the count at 2.
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(bytes[bytes.size() - 5], 1) << "the marker byte";
    EXPECT_EQ(U16At(bytes, bytes.size() - 4), 1);
    EXPECT_EQ(U16At(bytes, bytes.size() - 2), 77);

    CScrSampleInfo back(0, nullptr);
    ASSERT_NE(ReadRecord(back, bytes), 0);
    EXPECT_EQ(back.GetCount(), 77);
    EXPECT_EQ(back.GetSkipSetting(), 1);
}

// The same object is read twice. It holds 250 from the whole record when the cut one is refused,
// so finding 60 afterwards shows that a failed read resets the fields and does not keep the
// earlier values.
TEST(ScrSampleInfo, ARecordMissingItsStoredCountIsRefused) {
    CScrSampleInfo info(0, nullptr);
    ASSERT_NE(ReadRecord(info, ScrInfoOfVersion(16, true)), 0);
    EXPECT_EQ(info.GetCount(), 250);
    std::vector<uint8_t> cut = ScrInfoOfVersion(16, true);
    cut.resize(cut.size() - 1);
    EXPECT_EQ(ReadRecord(info, cut), 0);
    EXPECT_EQ(info.GetCount(), 60) << "a failed read leaves the defaults";
}

TEST(ScrSampleInfo, TheCountStaysWithinOneTo5000) {
    CScrSampleInfo info(0, nullptr);
    info.SetDefaults();
    // The values lie just outside both ends of the range, plus the largest a uint16_t can hold. A
    // refused value must leave the 60 of the defaults in place.
    for (uint16_t bad : {0, 5001, 65535}) EXPECT_FALSE(info.SetCount(bad)) << bad;
    EXPECT_EQ(info.GetCount(), 60);
    for (uint16_t good : {1, 5000}) EXPECT_TRUE(info.SetCount(good)) << good;
}

TEST(ScrSampleInfo, TheReportTableShowsPromptTwoOnlyWhenItIsInUse) {
    CScrSampleInfo info(0, nullptr);
    info.SetDefaults();
    info.SetDescription(1, CStr(u"T1"));
    info.SetDescription(2, CStr(u"Bob"));
    auto rows = info.GetInfoTableRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].label.ToUtf8(), "Operator");
    EXPECT_EQ(rows[1].value.ToUtf8(), "Bob");
    // The description "Bob" stays set. The flag alone removes the row, taking the table from two
    // rows to one.
    info.SetPromptUnused(2, 1);
    rows = info.GetInfoTableRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value.ToUtf8(), "T1");
}

TEST(ScrAnalysisCond, AVersion1RecordCarriesItsScriptInline) {
    scrtest::EnsureTestLibrary();
    CScrAnlScript script(0);
    scrtest::FillScript(script, 2);
    CBytes b;
    // Version 1 holds the description in a fixed field of 41 bytes, followed directly by a whole
    // script record. It has no subset id, which is why the id reads as 0 below.
    b.U8(1).Ascii("Inline conditions", 41).Raw(WriteRecord(script));
    CScrAnalysisCond cond(0, nullptr);
    ASSERT_NE(ReadRecord(cond, b.Get()), 0);
    EXPECT_EQ(cond.GetDescription().ToUtf8(), "Inline conditions");
    EXPECT_EQ(cond.GetScript().GetStepCount(), 2);
    EXPECT_EQ(cond.GetScriptSubsetId(), 0);
    // Saved now, the record is version 3: description and the id of its script subset.
    const std::vector<uint8_t> bytes = WriteRecord(cond);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes.size(), cond.GetDataSize());
}

TEST(ScrAnalysisCond, RecordsOfEveryVersionReadTheirDescriptionAndId) {
    CBytes v2;
    v2.U8(2).Ascii("Second", 41).U16(3105);
    CBytes v3;
    v3.U8(3).Str(u"Third").U16(3107);
    const struct {
        std::vector<uint8_t> bytes;
        const char* description;
        uint16_t id;
    } cases[] = {{v2.Get(), "Second", 3105}, {v3.Get(), "Third", 3107}};
    for (const auto& c : cases) {
        CScrAnalysisCond cond(0, nullptr);
        ASSERT_NE(ReadRecord(cond, c.bytes), 0) << c.description;
        EXPECT_EQ(cond.GetDescription().ToUtf8(), c.description);
        EXPECT_EQ(cond.GetScriptSubsetId(), c.id);
        // Cut short, the record is refused and comes up at its defaults.
        std::vector<uint8_t> cut = c.bytes;
        // The id is the last field in both layouts, so one byte less leaves half an id. The object
        // already holds the good values, and the checks show that the refused read replaces them
        // with the defaults.
        cut.pop_back();
        EXPECT_EQ(ReadRecord(cond, cut), 0) << c.description;
        EXPECT_EQ(cond.GetDescription().ToUtf8(), "Script Test Conditions");
        EXPECT_EQ(cond.GetScriptSubsetId(), 0);
    }
}

TEST_F(ScrPartsFileTest, AConditionsFileCarriesItsAttributesAndItsScript) {
    // Registered before the first save, because the family attribute checked below takes its text
    // from this name.
    manager.AddFamilyName(1052, S("Script analyzer"));
    {
        CScrAnalysisCond cond(0, &manager, At("leak.sac"), kAccessExclusive);
        ASSERT_TRUE(cond.IsOpen());
        cond.SetDescription(CStr(u"Leak conditions"));
        scrtest::FillScript(cond.GetScript(), 4);
        // An empty file spec saves into the file the document was opened on.
        ASSERT_NE(cond.Create(CFileSpec()), 0);
        const uint16_t first = cond.GetScriptSubsetId();
        EXPECT_GE(first, 3100);
        // Saved twice, the first script subset goes and the id names the new one.
        ASSERT_NE(cond.Create(CFileSpec()), 0);
        // A separate hub reads the stored file while the document is still open, so the checks see
        // what was saved and not what the document holds in memory. Script subsets are recognised
        // by ids from 3100 up.
        Hub plain;
        CSubsetFile f(&plain, At("leak.sac"), SHubKey{}, kOpenReadOnly);
        int scripts = 0;
        for (uint16_t id : f.GetSubsetIds()) scripts += id >= 3100 ? 1 : 0;
        EXPECT_EQ(scripts, 1);
        EXPECT_TRUE(f.HasSubset(cond.GetScriptSubsetId()));
        EXPECT_EQ(f.GetAttribute(kAttrFamily).ToUtf8(), "Script analyzer");
        EXPECT_EQ(f.GetAttribute(kAttrDocumentKind).ToUtf8(), "AnlCond");
        EXPECT_EQ(f.GetAttribute(kAttrDescription).ToUtf8(), "Leak conditions");
    }
    CScrAnalysisCond back(0, &manager, At("leak.sac"), kAccessSharedRead);
    ASSERT_TRUE(back.IsOpen());
    EXPECT_EQ(back.GetDescription().ToUtf8(), "Leak conditions");
    EXPECT_EQ(back.GetScript().GetStepCount(), 4);
}

TEST_F(ScrPartsFileTest, ARecordWhoseScriptSubsetIsMissingFailsToLoad) {
    {
        Hub plain;
        CSubsetFile f(&plain, At("lost.sac"), SHubKey{}, kOpenOrCreate);
        CScrAnalysisCond record(0, nullptr);
        record.SetDefaults();
        // Names a script subset the file does not hold.
        CBytes b;
        b.U8(3).Str(u"Lost script").U16(3123);
        // Reading the record on its own succeeds, since it only takes in the id 3123. The missing
        // subset matters once the conditions are loaded from a file.
        ASSERT_NE(ReadRecord(record, b.Get()), 0);
        ASSERT_NE(f.WriteSubset(&record), 0);
        f.Commit();
    }
    CScrAnalysisCond cond(0, &manager, At("lost.sac"), kAccessSharedRead);
    // The file itself is sound and opens. The failure shows in the result of the load, 0, and in a
    // script left without steps.
    ASSERT_TRUE(cond.IsOpen());
    EXPECT_EQ(cond.LoadFromFile(cond.GetRootFile()), 0);
    EXPECT_EQ(cond.GetScript().GetStepCount(), 0);
}
