// The process-control values cached in sample files: what each sample-side variable takes, the
// stored form of the cache, when the cache is trusted and when it is computed again, the report
// types a list asks for, and the maker.
#include "desktop/spc/spc_data.h"

#include <gtest/gtest.h>

#include "desktop/records/file_attr.h"
#include "desktop/spc/spc_var_list.h"
#include "spc_test_support.h"

using namespace spctest;

namespace {

// A stored part as another writer left it: a version byte and bytes of its own.
class CRawPart : public CFileMMI {
public:
    CRawPart(uint16_t id, std::vector<uint8_t> bytes)
        : CFileMMI(nullptr), m_id(id), m_bytes(bytes) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override {}
    // The base class puts a version byte before these bytes and the size counts it, so the cache
    // {1, 2, 3} gives 4.
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(1 + m_bytes.size()); }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }

private:
    uint16_t m_id;
    std::vector<uint8_t> m_bytes;
};

// Lists and lookups here share the parameters 760 and 0. They are part of a variable's identity,
// so a helper that changes them on one side must change them on the other.
class SpcDataTest : public SpcTest {
protected:
    // A variable list of the codes in its own file.
    std::unique_ptr<CGasLibSPCVarList> List(std::initializer_list<int16_t> codes,
                                            const std::string& name = "list.dat") {
        auto list = std::make_unique<CGasLibSPCVarList>(&Manager(), Data(name));
        for (int16_t c : codes) list->AddVariable(CGasLibSPCVariable(c, 760, 0));
        return list;
    }
    // GetValue's return, not the number, tells whether the entry exists; pass found where a
    // missing value matters.
    static double Value(const CBaseSPCData& data, int16_t code, bool* found = nullptr) {
        double v = 0;
        const bool got = data.GetValue(CGasLibSPCVariable(code, 760, 0), v) != 0;
        if (found) *found = got;
        return v;
    }
    // Reads the state from the file itself rather than from an open data object, so a test sees
    // what was really saved.
    std::string Attribute7(const std::string& name) {
        SSubsetFileAttributes attrs(Data(name));
        return attrs.m_group.GetAttribute(kAttrSPCState).ToUtf8();
    }
    // Works on the bare subset file through a plain hub, which changes the state without computing
    // or storing cached values.
    void SetAttribute7(const std::string& name, const char16_t* text) {
        Hub plain;
        CSubsetFile f(&plain, Data(name), SHubKey{}, kOpenOrCreate);
        f.SetAttribute(kAttrSPCState, CStr(text));
        f.Commit();
    }
};

}  // namespace

TEST_F(SpcDataTest, SampleValuesAreTakenCachedAndMarkedClean) {
    MakeSample("a.smp");
    auto list = List({100, 101, 102, 103, 104, 105, 106, 134, 135, 143, 144, 99});
    // The expected free spaces, Po and temperature are read from the sample itself; the other
    // expected numbers are constants of the fixture.
    double warm = 0, cold = 0, po = 0, temperature = 0;
    {
        CGasAdsSample s(&Manager(), Data("a.smp"), kAccessSharedRead);
        ASSERT_TRUE(s.GetCollectedData()->GetFreeSpace(warm, cold, true));
        // 101 and 134 must give the cold space and 135 the warm one, so with equal spaces a swap
        // of the two would still pass.
        ASSERT_NE(warm, cold) << "the fixture must tell the two free spaces apart";
        po = s.GetCollectedData()->GetPo();
        temperature = s.GetCollectedData()->GetAnalysisTemperature();
    }
    {
        CGasLibSPCData data(&Manager(), Data("a.smp"));
        ASSERT_TRUE(data.IsOpen());
        // Load's second argument forces a recalculation and its third writes the result into the
        // file. Nothing is forced here; the new sample has no clean cache, so the values are
        // computed anyway.
        data.Load(*list, 0, 1);
        EXPECT_EQ(data.GetAnalysisTime(), 1700000000);
    }
    EXPECT_EQ(Attribute7("a.smp"), "Clean");
    // A second reader trusts the cache in the file.
    CGasLibSPCData data(&Manager(), Data("a.smp"));
    EXPECT_EQ(data.NeedsRecalculation(0), 0);
    EXPECT_EQ(data.GetAnalysisTime(), 1700000000);
    struct SCase {
        int16_t code;
        double value;
    } cases[] = {{100, 0.25},        {101, cold}, {102, 12},   {103, 7.5},  {104, 120},
                 {105, temperature}, {106, po},   {134, cold}, {135, warm}, {143, 2.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        bool found = false;
        EXPECT_DOUBLE_EQ(Value(data, c.code, &found), c.value);
        EXPECT_TRUE(found);
    }
    // Starts as true, so the check fails unless the lookup really reports the entry as missing.
    bool found = true;
    Value(data, 144, &found);
    EXPECT_FALSE(found) << "a switched-off user parameter gives no entry";
    Value(data, 99, &found);
    EXPECT_FALSE(found) << "an unknown code gives no entry";
    double v = 0;
    EXPECT_EQ(data.GetValue(CGasLibSPCVariable(100, 700, 0), v), 0) << "other param1";
}

// The expected bytes are put together with stream calls, not with the cache's own writer, so a
// changed layout shows even when reading and writing still agree with each other.
TEST_F(SpcDataTest, StoredFormOfTheCache) {
    CGasLibSPCData data(&Manager(), Data("new.smp"));
    data.SetAnalysisTime(1700000000);
    data.AddValue(CGasLibSPCVariable(108, 760, 0), 12.5);
    data.AddValue(CGasLibSPCVariable(100, 760, 0), 0.25);
    COutStream expected;
    expected.PutU8(1);
    CDateTime t;
    t.SetTime(1700000000);
    t.Write(expected);
    expected.PutU8(1);
    // Two variables follow, 20 bytes each: two 16-bit fields and two doubles. They keep the order
    // in which they were added, 108 before 100, not the order of their codes.
    expected.PutU16(2);
    for (auto [code, p1] : {std::pair<int16_t, double>{108, 760}, {100, 760}}) {
        expected.PutU16(0);
        expected.PutI16(code);
        expected.PutF64(p1);
        expected.PutF64(0);
    }
    expected.PutU8(1);
    // The value count is 2 as well, yet three doubles follow because the fill value comes first.
    // Values match variables by position: 12.5 belongs to 108 and 0.25 to 100.
    expected.PutU16(2);
    expected.PutF64(0);  // the fill value
    expected.PutF64(12.5);
    expected.PutF64(0.25);
    COutStream out;
    ASSERT_NE(data.Write(out), 0);
    EXPECT_EQ(out.Bytes(), expected.Bytes());
    EXPECT_EQ(data.GetDataSize(), expected.Bytes().size());

    CGasLibSPCData back(&Manager(), Data("other.smp"));
    CInStream in(expected.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.GetAnalysisTime(), 1700000000);
    EXPECT_DOUBLE_EQ(Value(back, 108), 12.5);
    EXPECT_DOUBLE_EQ(Value(back, 100), 0.25);

    // Every cut of the image fails and leaves an empty cache, which the next load recomputes.
    const std::vector<uint8_t>& image = expected.Bytes();
    // The loop stops one byte short of the whole image, which is valid. At the first cut the
    // object still holds the two values of the good read, so a failed read must clear old contents
    // too.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> part(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
        CInStream short_in(part);
        EXPECT_EQ(back.Read(short_in), 0);
        EXPECT_EQ(back.GetVariables().GetCount(), 0u);
        EXPECT_EQ(back.GetValues().GetCount(), 0u);
        EXPECT_EQ(back.GetAnalysisTime(), 0);
    }
}

TEST_F(SpcDataTest, ACleanCacheIsTrustedUntilTheSampleIsSavedAgain) {
    MakeSample("a.smp");
    auto first = List({100});
    {
        CGasLibSPCData data(&Manager(), Data("a.smp"));
        data.Load(*first, 0, 1);
    }
    auto more = List({100, 105}, "more.dat");
    {
        CGasLibSPCData data(&Manager(), Data("a.smp"));
        data.Load(*more, 0, 1);
        bool found = true;
        Value(data, 105, &found);
        EXPECT_FALSE(found) << "the clean cache is not recomputed for a new variable";
        // Forced but not written: 105 now exists in this object, while the cache in the file still
        // lacks it.
        data.Load(*more, 1, 0);
        Value(data, 105, &found);
        EXPECT_TRUE(found) << "unless asked to";
    }
    {
        // Creating with an empty file spec saves the sample back to its own file, and that save
        // turns the state from Clean to Dirty.
        CGasAdsSample s(&Manager(), Data("a.smp"), kAccessExclusive);
        Info(s).Mass.SampleMass = 0.5;
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    EXPECT_EQ(Attribute7("a.smp"), "Dirty");
    CGasLibSPCData data(&Manager(), Data("a.smp"));
    // Nothing is forced; the Dirty state alone causes the recalculation, which gives the new mass
    // 0.5 and not the cached 0.25.
    data.Load(*first, 0, 0);
    EXPECT_DOUBLE_EQ(Value(data, 100), 0.5);
    EXPECT_EQ(Attribute7("a.smp"), "Dirty") << "a load without write leaves the file alone";
}

TEST_F(SpcDataTest, CleanWithoutCachedValuesOrWithADamagedCacheIsComputedAgain) {
    struct SCase {
        const char* name;
        std::vector<uint8_t> cache;  // subset 578 after its version byte; empty: none
    } cases[] = {
        {"no cache", {}},
        {"damaged cache", {1, 2, 3}},
    };
    auto list = List({100});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new file, otherwise the second would start with the cache that the
        // first one rebuilt.
        std::filesystem::remove(dir.File("data/a.smp"));
        MakeSample("a.smp");
        if (!c.cache.empty()) {
            Hub plain;
            CSubsetFile f(&plain, Data("a.smp"), SHubKey{}, kOpenOrCreate);
            // Three bytes end before the variable and value lists of the stored form can be
            // complete, so reading them fails.
            CRawPart part(CBaseSPCData::kSubsetId, c.cache);
            ASSERT_NE(f.WriteSubset(&part), 0);
        }
        // With the state set to Clean by hand, the missing or unreadable values are the one reason
        // left to recalculate.
        SetAttribute7("a.smp", kSPCClean);
        {
            CGasLibSPCData data(&Manager(), Data("a.smp"));
            EXPECT_EQ(data.GetVariables().GetCount(), 0u);
            EXPECT_EQ(data.NeedsRecalculation(0), 1);
            data.Load(*list, 0, 1);
            EXPECT_DOUBLE_EQ(Value(data, 100), 0.25);
        }
        CGasLibSPCData again(&Manager(), Data("a.smp"));
        EXPECT_EQ(again.NeedsRecalculation(0), 0) << "the rebuilt cache is in the file";
        EXPECT_DOUBLE_EQ(Value(again, 100), 0.25);
    }
}

TEST_F(SpcDataTest, ASampleWithoutDataLeavesTheCacheUntouched) {
    MakeSample("empty.smp", kStateNoData);
    auto list = List({100});
    {
        CGasLibSPCData data(&Manager(), Data("empty.smp"));
        // Even a forced load that is asked to write must give up before it stores anything or
        // marks the sample Clean.
        data.Load(*list, 1, 1);
        EXPECT_EQ(data.GetVariables().GetCount(), 0u);
    }
    EXPECT_NE(Attribute7("empty.smp"), "Clean");
    Hub plain;
    CSubsetFile f(&plain, Data("empty.smp"), SHubKey{}, kOpenReadOnly);
    EXPECT_FALSE(f.HasSubset(CBaseSPCData::kSubsetId));
}

TEST_F(SpcDataTest, MakerGivesTheDataOrState2Code1) {
    MakeSample("a.smp");
    rtest::WriteAll(dir.File("data/bad.smp"), std::vector<uint8_t>(64, 0x5A));
    CGasLibSPCDataMaker maker;
    EXPECT_EQ(maker.GetFilterKind(), 2);
    struct SCase {
        std::string file;
        int state;
        int code;
    } cases[] = {
        {"data/a.smp", 5, 0},
        {"data/bad.smp", 2, 1},
        {"no/such/folder/x.smp", 2, 1},
    };
    // State 5 comes with a data object. State 2 with code 1 comes with a null one, both for a file
    // that is no sample and for a folder that does not exist.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<CBaseSPCData> data;
        const SFileResult result = maker.Open(CFileSpec(S(dir.File(c.file))), data);
        EXPECT_EQ(result.GetState(), c.state);
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(data != nullptr, c.state == 5);
    }
    EXPECT_EQ(std::vector<uint8_t>(64, 0x5A), rtest::ReadAll(dir.File("data/bad.smp")))
        << "a file that is not a sample is left as it was";
}

namespace {

class SpcReportsTest : public SpcDataTest {
protected:
    // The sample holds these four reports, and the calculation of 104 is made to fail.
    SpcReportsTest() {
        reportCodes = {100, 103, 104, 106};
        fails[104] = true;
    }
};

}  // namespace

TEST_F(SpcReportsTest, OnlyTheReportsTheListNeedsAreComputedOnceInOrder) {
    std::vector<int16_t> asked;
    bool bjhPassed = false;
    // The taker gives the code itself as the value, so a stored number can be traced to its call.
    // It also checks that the report is already marked as computed when a value is asked of it.
    RegisterSPCValueTaker(103, [&](SSPCReportSet& r, int16_t code, double& value) {
        asked.push_back(code);
        EXPECT_TRUE(r.IsMarked(103));
        value = code;
        return true;
    });
    RegisterSPCValueTaker(104, [&](SSPCReportSet&, int16_t code, double& value) {
        asked.push_back(code);
        value = code;
        return true;
    });
    // The added 0.5 tells the summary's values from the other takers' plain codes: 114 is stored
    // as 114.5.
    RegisterSPCValueTaker(100, [&](SSPCReportSet& r, int16_t code, double& value) {
        asked.push_back(code);
        bjhPassed = r.Find(106) != nullptr;
        if (!r.poreVolumesDone) r.poreVolumesDone = true;
        value = code + 0.5;
        return code != 115;  // the desorption volume: the calculation gave none
    });
    MakeSample("a.smp");
    // 131 asks for MP, which the sample does not hold.
    auto list = List({108, 119, 114, 115, 109, 100, 131});
    // The variable 100 in the list is the sample mass. It is unrelated to the report code 100, the
    // summary, which serves 114 and 115.
    CGasLibSPCData data(&Manager(), Data("a.smp"));
    data.Load(*list, 1, 0);

    EXPECT_EQ(runs[103], 1) << "108 and 119 share one BET calculation";
    EXPECT_EQ(runs[100], 1);
    EXPECT_EQ(runs[104], 1);
    EXPECT_EQ(runs[106], 0) << "114 alone does not compute BJH";
    EXPECT_TRUE(bjhPassed) << "yet the summary is handed the BJH report";
    // The summary runs last although 114 stands before 109 in the list, so the calculation order
    // does not follow the list.
    EXPECT_EQ(order, (std::vector<uint16_t>{103, 104, 100}));
    bool found = false;
    EXPECT_DOUBLE_EQ(Value(data, 108, &found), 108);
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(Value(data, 119, &found), 119);
    EXPECT_DOUBLE_EQ(Value(data, 114, &found), 114.5);
    EXPECT_TRUE(found);
    Value(data, 115, &found);
    EXPECT_FALSE(found) << "the result gave no value";
    Value(data, 109, &found);
    EXPECT_FALSE(found) << "Langmuir failed to compute";
    Value(data, 131, &found);
    EXPECT_FALSE(found) << "a report the sample does not hold";
    EXPECT_DOUBLE_EQ(Value(data, 100, &found), 0.25) << "the other variables are still stored";
    // A taker that refuses also leaves no entry, so the missing value alone would not prove that
    // 109 was skipped.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 109), 0) << "a failed report is not asked";
}

TEST_F(SpcDataTest, AMissingSampleFileIsNeverMade) {
    auto list = List({100});
    CGasLibSPCDataMaker maker;
    std::unique_ptr<CBaseSPCData> data;
    // The result is not checked, because the maker may refuse or give an empty object; neither may
    // create the file.
    maker.Open(Data("gone.smp"), data);
    if (data) {
        data->Load(*list, 1, 1);
        EXPECT_EQ(data->GetVariables().GetCount(), 0u) << "nothing to take values from";
    }
    // Released before the check, so a file written while closing would be noticed too.
    data.reset();
    EXPECT_FALSE(std::filesystem::exists(dir.File("data/gone.smp")));
}
