// The sample document on real subset files: a new sample and its attributes, parts kept byte for
// byte, an analysis adding points one by one with a save after each, the BET area of the result,
// damaged and truncated files, and the access rules between editors and the analysis.
#include "desktop/sample/sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "desktop/calc/bet_calculation.h"
#include "desktop/calc/isotherm_conversions.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/sample_tube.h"
#include "sample_test_support.h"

using namespace rtest;
using namespace stest;

namespace {

// A stored part as some other library writes it: a version byte and bytes of its own.
class CForeignPart : public CFileMMI {
public:
    CForeignPart(uint16_t id, std::vector<uint8_t> bytes, uint8_t version = 3)
        : CFileMMI(nullptr), m_id(id), m_bytes(bytes), m_ownVersion(version) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(1 + m_bytes.size()); }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }
    uint8_t GetVersion() const override { return m_ownVersion; }

private:
    uint16_t m_id;
    std::vector<uint8_t> m_bytes;
    uint8_t m_ownVersion;
};

class SampleTest : public ::testing::Test {
protected:
    void SetUp() override { SCollectedDataSettings::Set(SCollectedDataSettings{}); }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }

    // A sample with a few points, saved; returns its bytes.
    std::vector<uint8_t> MakeSmallSample(const std::string& name, int points) {
        CGasAdsSample s(&manager, At(name), kAccessExclusive);
        EXPECT_TRUE(s.IsComplete());
        auto* cd = s.GetCollectedData();
        for (int i = 0; i < points; ++i)
            cd->AddPoint(static_cast<uint16_t>(i), 50.0 * (i + 1), 10.0 * (i + 1),
                         static_cast<uint16_t>(i), true);
        cd->RecalculateWithReportOptions();
        EXPECT_NE(s.Create(CFileSpec()), 0);
        return ReadAll(dir.File(name));
    }

    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
};

}  // namespace

TEST_F(SampleTest, NewSampleHasStateNoDataAndItsAttributesAfterTheFirstSave) {
    {
        CGasAdsSample s(&manager, At("new.smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsOpen());
        ASSERT_TRUE(s.IsComplete());
        EXPECT_EQ(s.GetSampleState(), kStateNoData);
        EXPECT_FALSE(s.IsSampleDamaged());
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    SSubsetFileAttributes attrs(At("new.smp"));
    ASSERT_NE(attrs.m_loaded, 0);
    EXPECT_EQ(attrs.m_group.GetAttribute(1).ToUtf8(), "V01.00");
    EXPECT_EQ(attrs.m_group.GetAttribute(2).ToUtf8(), "Sample");
    EXPECT_EQ(attrs.m_group.GetAttribute(3).ToUtf8(), "8");
    EXPECT_EQ(attrs.m_group.GetAttribute(7).ToUtf8(), "Dirty");
    Hub plain;
    CSubsetFile f(&plain, At("new.smp"), SHubKey{}, kOpenReadOnly);
    EXPECT_TRUE(f.HasSubset(kSubsetSample));
    EXPECT_TRUE(f.HasSubset(kSubsetCollectedData));
    EXPECT_FALSE(f.HasSubset(kSubsetSampleInformation)) << "an empty foreign part writes nothing";
}

TEST_F(SampleTest, PartsWithoutTheirClassKeepTheirBytesThroughASave) {
    const std::vector<uint16_t> ids = {kSubsetSampleInformation,      kSubsetSampleTube,
                                       kSubsetDegasConditions,        kSubsetAnalysisConditions,
                                       kSubsetReportOptions,          kSubsetSampleLog,
                                       kSubsetCollectedPsatAdsorptive};
    {
        Hub plain;
        CSubsetFile f(&plain, At("keep.smp"), SHubKey{}, kOpenOrCreate);
        for (uint16_t id : ids) {
            CForeignPart part(id, Pattern(40 + id % 17, static_cast<uint8_t>(id)));
            ASSERT_NE(f.WriteSubset(&part), 0);
        }
        CForeignPart sample(kSubsetSample, {}, 1);  // the sample's own record: no data
        ASSERT_NE(f.WriteSubset(&sample), 0);
        f.SetAttribute(kAttrState, S("1"));
        f.Commit();
    }
    {
        CGasAdsSample s(&manager, At("keep.smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        EXPECT_EQ(s.GetSampleState(), kStateComplete);
        s.GetCollectedData()->AddPoint(0, 100, 20, 1, true);
        ASSERT_NE(s.Create(CFileSpec()), 0);
        ASSERT_NE(s.Create(At("copy.smp")), 0) << "save as";
    }
    for (const char* name : {"keep.smp", "copy.smp"}) {
        CGasAdsSample s(&manager, At(name), kAccessSharedRead);
        ASSERT_TRUE(s.IsComplete()) << name;
        EXPECT_EQ(s.GetCollectedData()->GetPointCount(), 1) << name;
        for (uint16_t id : ids) {
            auto* part = dynamic_cast<CRawSamplePart*>(s.GetPart(id));
            ASSERT_NE(part, nullptr) << id;
            auto expected = Pattern(40 + id % 17, static_cast<uint8_t>(id));
            expected.insert(expected.begin(), 3);
            EXPECT_EQ(part->Bytes(), expected) << name << " part " << id;
        }
    }
}

// A part no library registers and that holds nothing sends a reader to the file; one with
// bytes hands them over. Either way a sample held for editing does not refuse its readers.
TEST_F(SampleTest, AReaderOfAHeldSampleGetsItsUnregisteredParts) {
    for (bool withPart : {false, true}) {
        const std::string name = withPart ? "psat.smp" : "bare.smp";
        MakeSmallSample(name, 2);
        if (withPart) {
            Hub plain;
            CSubsetFile f(&plain, At(name), SHubKey{}, kOpenOrCreate);
            CForeignPart part(kSubsetCollectedPsatAdsorptive, Pattern(9, 7));
            ASSERT_NE(f.WriteSubset(&part), 0);
            f.Commit();
        }
        sink.fileErrors.clear();
        CGasAdsSample held(&manager, At(name), kAccessExclusive);
        ASSERT_TRUE(held.IsComplete()) << name;
        CGasAdsSample reader(&manager, At(name), kAccessSharedRead);
        EXPECT_TRUE(reader.IsComplete()) << name;
        EXPECT_FALSE(sink.HasFileError(kFileErrHubRefused)) << name;
        EXPECT_EQ(reader.GetCollectedData()->GetPointCount(), 2) << name;
        auto* part = dynamic_cast<CRawSamplePart*>(reader.GetPart(kSubsetCollectedPsatAdsorptive));
        ASSERT_NE(part, nullptr) << name;
        EXPECT_EQ(part->Bytes().size(), withPart ? 10u : 0u) << name;
    }
}

TEST_F(SampleTest, AnalysisOfAPureBetIsothermGivesTheConfiguredArea) {
    const double area = 100.0, c = 100.0;
    const int layers = 15;
    std::vector<double> xs = {0.01, 0.03,  0.05, 0.075, 0.1, 0.125, 0.15, 0.175, 0.2, 0.225,
                              0.25, 0.275, 0.3,  0.4,   0.5, 0.6,   0.7,  0.8,   0.9, 0.95};
    const size_t adsorption = xs.size();
    for (double x : {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2}) xs.push_back(x);
    std::vector<double> P, V;
    for (double x : xs) {
        P.push_back(x * 760.0);
        V.push_back(BetUptake(x, area, c, layers));
    }
    // The analysis measures dosed quantities: the adsorbed amount plus the gas in the free space
    // of the sample's defaults (entered 1 cm3 warm and cold, Po 760, bath 77.3 K, 298 K).
    std::vector<double> D;
    qvx::CGasCompressibilityTable noData;
    qvx::DosedFromAdsorbedWithZ(D, V, P, 1.0, qvx::CEnteredFreeSpace(1, 1, 0.003, 0),
                                qvx::CEnteredPo(760, 77.3, 298), noData);
    {
        CGasAdsSample s(&manager, At("bet.smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        s.SetSampleState(kStateRunning);
        auto* cd = s.GetCollectedData();
        for (size_t i = 0; i < xs.size(); ++i) {
            cd->BeginUpdate();
            cd->AddPoint(static_cast<uint16_t>(i), P[i], D[i], static_cast<uint16_t>(i),
                         i < adsorption);
            cd->EndUpdate();
            EXPECT_EQ(cd->RecalculateWithReportOptions(), kRecalcDone);
            ASSERT_NE(s.Create(CFileSpec()), 0) << "saved after point " << i;
            CGasAdsSample reader(&manager, At("bet.smp"), kAccessSharedRead);
            EXPECT_EQ(reader.GetCollectedData()->GetPointCount(), i + 1);
        }
        s.SetSampleState(kStateComplete);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CGasAdsSample s(&manager, At("bet.smp"), kAccessSharedRead);
    ASSERT_TRUE(s.IsComplete());
    EXPECT_EQ(s.GetSampleState(), kStateComplete);
    CReportDataSet data;
    EXPECT_EQ(s.GetCollectedData()->FillReportData(data), kRecalcDone);
    ASSERT_EQ(data.m_points.size(), xs.size());
    EXPECT_EQ(data.m_desorptionStart, adsorption);
    EXPECT_EQ(data.m_desorptionCount, xs.size() - adsorption + 1);
    std::vector<double> x = data.Column(kColRelativePressure, 0, data.GetAdsorptionEnd());
    std::vector<double> y = data.Column(kColVolumeAdsorbed, 0, data.GetAdsorptionEnd());
    ASSERT_EQ(x.size(), adsorption);
    for (size_t i = 0; i < adsorption; ++i) {
        EXPECT_NEAR(x[i], xs[i], 1e-12);
        EXPECT_NEAR(y[i], V[i], 1e-6 * V[i]) << "volume adsorbed of point " << i;
    }
    qvx::SBETInput in;
    in.x = x;
    in.y = y;
    for (double xi : x)
        in.flags.push_back(xi >= 0.05 - 1e-9 && xi <= 0.3 + 1e-9
                               ? qvx::CNumBETCalculation::kSelected |
                                     qvx::CNumBETCalculation::kInFitRange
                               : 0);
    qvx::CNumBETCalculation bet(in);
    ASSERT_TRUE(bet.Succeeded());
    EXPECT_NEAR(bet.m_surfaceAreaM2PerG, area, 0.02 * area);
}

TEST_F(SampleTest, OpeningNeverModifiesTheFile) {
    auto bytes = MakeSmallSample("o.smp", 3);
    for (int32_t mode : {kAccessExclusive, kAccessSharedRead, kAccessEdit}) {
        {
            CGasAdsSample s(&manager, At("o.smp"), mode);
            ASSERT_TRUE(s.IsComplete());
            s.SetSampleState(kStateRunning);  // never saved
        }
        EXPECT_EQ(ReadAll(dir.File("o.smp")), bytes) << mode;
    }
    // A file without state attribute reads as state 8; a state set and dropped is not kept.
    CGasAdsSample s(&manager, At("o.smp"), kAccessExclusive);
    EXPECT_EQ(s.GetSampleState(), kStateNoData);
}

TEST_F(SampleTest, DamagedAndTruncatedFilesLoadAsDamagedAndAreNeverWritten) {
    const auto good = MakeSmallSample("d.smp", 4);
    ASSERT_GT(good.size(), 100u);
    std::vector<std::vector<uint8_t>> variants;
    const size_t cutStride = std::max<size_t>(1, good.size() / 80);
    for (size_t cut = 0; cut < good.size(); cut += cutStride)
        variants.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    // The store leaves zero-filled room around its blocks: flips spread over the bytes that carry
    // something, so that they reach the records and not only the gaps.
    std::vector<size_t> carried;
    for (size_t at = 0; at < good.size(); ++at)
        if (good[at] != 0) carried.push_back(at);
    const size_t flipStride = std::max<size_t>(1, carried.size() / 100);
    for (size_t k = 0; k < carried.size(); k += flipStride) {
        auto v = good;
        v[carried[k]] ^= 0xFF;
        variants.push_back(v);
    }
    size_t damaged = 0;
    for (size_t i = 0; i < variants.size(); ++i) {
        WriteAll(dir.File("v.smp"), variants[i]);
        {
            CGasAdsSample s(&manager, At("v.smp"), kAccessExclusive);
            if (s.IsComplete() && s.IsSampleDamaged()) {
                ++damaged;
                EXPECT_EQ(s.Create(CFileSpec()), 0) << "variant " << i;
                CReportDataSet data;
                s.GetCollectedData()->FillReportData(data);
            }
        }
        ASSERT_EQ(ReadAll(dir.File("v.smp")), variants[i]) << "variant " << i << " was written";
    }
    EXPECT_GT(damaged, 0u) << "the sweep reaches the records";
}

// A point that held more report assignments than a point keeps (40 in a row of an older layout)
// keeps the first 31; the sample then counts its collected data as not read whole, names them,
// and is not saved over its file, which still holds the rest.
TEST_F(SampleTest, APointWhoseReportCodesWereCutKeepsTheSampleOffItsFile) {
    const auto good = MakeSmallSample("c.smp", 4);
    CGasAdsSample s(&manager, At("c.smp"), kAccessExclusive);
    ASSERT_TRUE(s.IsComplete());
    EXPECT_FALSE(s.IsSampleDamaged());
    EXPECT_TRUE(s.UnreadPartIds().empty());
    COutStream out;
    out.PutU8(0xE0);
    out.PutF64(std::numeric_limits<double>::quiet_NaN());
    out.PutU16(5);
    for (double v : {50.0, 0.1, 10.0}) out.PutF64(v);
    out.PutU16(0);
    out.PutU16(40);
    for (uint16_t c = 0; c < 40; ++c) out.PutU16(static_cast<uint16_t>(200 + c));
    out.PutU8(0);
    for (double v : {0.0, 0.0, 0.0}) out.PutF64(v);
    out.PutU16(0);
    const std::vector<uint8_t> bytes = out.Take();
    CInStream in(bytes);
    CPressureData row;
    ASSERT_TRUE(row.Read(in));
    ASSERT_TRUE(row.WasCodeListCut());
    s.GetCollectedData()->GetPressureTable().Row(0) = row;
    EXPECT_TRUE(s.IsSampleDamaged());
    EXPECT_EQ(s.UnreadPartIds(), std::vector<uint16_t>{kSubsetCollectedData});
    EXPECT_EQ(s.Create(CFileSpec()), 0);
    EXPECT_EQ(ReadAll(dir.File("c.smp")), good) << "the file keeps what it held";
}

// A save is one change of the file: a write that fails anywhere in it (the first part, the
// collected data, the attributes, the directory) leaves the old file byte for byte, and the
// sample can be saved again.
TEST_F(SampleTest, SaveThatFailsMidwayLeavesTheOldFileByteForByte) {
    const auto old = MakeSmallSample("m.smp", 4);
    int step = 1;
    for (; step < 200; ++step) {
        SCOPED_TRACE("write " + std::to_string(step) + " fails");
        WriteAll(dir.File("m.smp"), old);
        CFaultyLayer layer;
        CGasAdsSample s(&manager, At("m.smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        ASSERT_EQ(layer.writes, 0) << "opening writes nothing";
        s.GetCollectedData()->AddPoint(4, 600.0, 70.0, 4, true);
        s.GetCollectedData()->RecalculateWithReportOptions();
        layer.failAtWrite = step;
        const uint16_t saved = s.Create(CFileSpec());
        if (layer.writes < step) {
            EXPECT_NE(saved, 0) << "a save without a failure succeeds";
            break;
        }
        EXPECT_EQ(saved, 0) << "the failure is reported";
        if (ReadAll(dir.File("m.smp")) != old) {
            // Only a mark written after the switch failed: the new sample is all there.
            CGasAdsSample now(&manager, At("m.smp"), kAccessSharedRead);
            ASSERT_TRUE(now.IsComplete());
            ASSERT_EQ(now.GetCollectedData()->GetPointCount(), 5) << "the old file changed";
        }
        layer.failAtWrite = 0;
        EXPECT_NE(s.Create(CFileSpec()), 0) << "saved again once the disk works";
    }
    EXPECT_GT(step, 5) << "the save made several writes to fail";
    CGasAdsSample back(&manager, At("m.smp"), kAccessSharedRead);
    ASSERT_TRUE(back.IsComplete());
    EXPECT_EQ(back.GetCollectedData()->GetPointCount(), 5);
}

TEST_F(SampleTest, ExclusiveEditingAndTheAnalysisSide) {
    MakeSmallSample("x.smp", 2);
    {
        CGasAdsSample editor(&manager, At("x.smp"), kAccessExclusive);
        ASSERT_TRUE(editor.IsOpen());
        CGasAdsSample second(&manager, At("x.smp"), kAccessExclusive);
        EXPECT_FALSE(second.IsOpen()) << "a second editor is refused";
        CGasAdsSample whole(&manager, At("x.smp"), kAccessWholeInPlace);
        EXPECT_FALSE(whole.IsOpen());
        {
            CGasAdsSample analysis(&manager, At("x.smp"), kAccessAnalysisSave);
            EXPECT_FALSE(analysis.IsOpen()) << "not while the editor does not share";
        }
        editor.SetSharing(true);
        CGasAdsSample analysis(&manager, At("x.smp"), kAccessAnalysisSave);
        ASSERT_TRUE(analysis.IsOpen());
        ASSERT_TRUE(analysis.IsComplete());
        // The analysis adds a point and saves; the editor's copy follows.
        auto* cd = analysis.GetCollectedData();
        cd->AddPoint(2, 150, 30, 2, true);
        EXPECT_NE(analysis.Create(CFileSpec()), 0);
        EXPECT_EQ(editor.GetCollectedData()->GetPointCount(), 3)
            << "the editor reloads what the analysis saved";
        CGasAdsSample reader(&manager, At("x.smp"), kAccessSharedRead);
        EXPECT_TRUE(reader.IsOpen()) << "readers are always let in";
    }
    {
        CGasAdsSample whole(&manager, At("x.smp"), kAccessWholeInPlace);
        ASSERT_TRUE(whole.IsOpen());
        CGasAdsSample editor(&manager, At("x.smp"), kAccessExclusive);
        EXPECT_FALSE(editor.IsOpen());
        CGasAdsSample analysis(&manager, At("x.smp"), kAccessAnalysisSave);
        EXPECT_TRUE(analysis.IsOpen());
    }
}

// An editor's save merges what the analysis saved: when it brings nothing new, the file already
// holds the collected data and nothing is written; a new Po point is written.
TEST_F(SampleTest, MergingWritesTheCollectedDataOnlyWhenTheFileBroughtSomethingNew) {
    MakeSmallSample("g.smp", 2);
    CFaultyLayer layer;
    CGasAdsSample editor(&manager, At("g.smp"), kAccessExclusive);
    ASSERT_TRUE(editor.IsComplete());
    CGasAdsCollectedData* cd = editor.GetCollectedData();
    int before = layer.writes;
    EXPECT_NE(cd->MergeWithFile(editor.GetRootFile()), 0);
    EXPECT_EQ(layer.writes, before) << "nothing changed: nothing written";
    editor.SetSharing(true);
    {
        CGasAdsSample analysis(&manager, At("g.smp"), kAccessAnalysisSave);
        ASSERT_TRUE(analysis.IsComplete());
        analysis.GetCollectedData()->AddPoPoint(0, 755.0, 3);
        ASSERT_NE(analysis.Create(CFileSpec()), 0);
    }
    EXPECT_EQ(cd->GetPoAndT().m_eachPoint.Items().size(), 1u) << "the editor reloaded";
    // A change of the editor's own is written even though the file brought nothing new.
    cd->SetFpiFileName(CStr(u"Ar.FPI"));
    before = layer.writes;
    EXPECT_NE(cd->MergeWithFile(editor.GetRootFile()), 0);
    EXPECT_GT(layer.writes, before);
}

TEST_F(SampleTest, StateOfACopyOfARunningSample) {
    MakeSmallSample("r.smp", 2);
    {
        CGasAdsSample s(&manager, At("r.smp"), kAccessWholeInPlace);
        ASSERT_TRUE(s.IsComplete());
        s.SetSampleState(kStateRunning);
        ASSERT_NE(s.Create(At("r2.smp")), 0);
        EXPECT_EQ(s.GetSampleState(), kStateRunning);
    }
    SSubsetFileAttributes attrs(At("r2.smp"));
    EXPECT_EQ(attrs.m_group.GetAttribute(3).ToUtf8(), "1") << "points exist: complete";
}

TEST_F(SampleTest, AMethodNameInAnyCaseKeepsNoData) {
    MakeSmallSample("src.smp", 3);
    for (const char* name : {"m1.MTH", "m2.Mth", "m3.mtH"}) {
        SCOPED_TRACE(name);
        {
            CGasAdsSample s(&manager, At("src.smp"), kAccessExclusive);
            ASSERT_NE(s.Create(At(name)), 0);
            EXPECT_EQ(s.GetSampleState(), kStateNoData);
        }
        SSubsetFileAttributes attrs(At(name));
        EXPECT_EQ(attrs.m_group.GetAttribute(3).ToUtf8(), "8");
        CGasAdsSample saved(&manager, At(name), kAccessSharedRead);
        ASSERT_TRUE(saved.IsComplete());
        EXPECT_EQ(saved.GetCollectedData()->GetPointCount(), 0)
            << "the state says no data: the points are not kept either";
    }
}

TEST_F(SampleTest, MethodsKeepNoDataAndCarryTheSampleIdControl) {
    MakeSmallSample("src.smp", 3);
    {
        CGasAdsSample s(&manager, At("src.smp"), kAccessExclusive);
        ASSERT_NE(s.Create(At("as.MTH")), 0);
        EXPECT_EQ(s.GetSampleState(), kStateNoData);
    }
    SSubsetFileAttributes attrs(At("as.MTH"));
    EXPECT_EQ(attrs.m_group.GetAttribute(3).ToUtf8(), "8");
    EXPECT_EQ(attrs.m_group.GetAttribute(2).ToUtf8(), "Sample");
    {
        CGasAdsMethod m(&manager, At("as.MTH"), kAccessExclusive);
        ASSERT_TRUE(m.IsComplete());
        EXPECT_EQ(m.GetSubsetId(), kSubsetMethod);
        EXPECT_EQ(m.GetCollectedData()->GetPointCount(), 0) << "a method keeps no points";
        ASSERT_NE(m.Create(CFileSpec()), 0);
    }
    Hub plain;
    CSubsetFile f(&plain, At("as.MTH"), SHubKey{}, kOpenReadOnly);
    EXPECT_TRUE(f.HasSubset(kSubsetMethod));
    // A new sample takes the set-up of the method, not its data.
    CGasAdsSample fresh(&manager, At("fresh.smp"), kAccessExclusive);
    EXPECT_TRUE(fresh.CopyFromFile(At("as.MTH"), false));
    fresh.GetCollectedData()->AddPoint(0, 1, 1, 0, true);
    fresh.SetSampleState(kStateComplete);
    EXPECT_FALSE(fresh.CopyFromFile(At("as.MTH"), false)) << "a sample with data is left alone";
}

// Whether a sample's isotherm is measured or entered by hand belongs to the sample: a set-up copied
// from another file brings its descriptions and conditions but never that flag, either way.
TEST_F(SampleTest, CopyingASetUpKeepsTheSamplesOwnDataEntryFlag) {
    struct SParts {
        SParts() { RegisterSampleParts(); }
        ~SParts() { ClearSamplePartFactories(); }
    } parts;
    struct SCase {
        const char* name;
        uint16_t sourceEntered;
        uint16_t ownEntered;
    };
    for (const SCase& c : {SCase{"entered method, measured sample", 1, 0},
                           SCase{"measured source, entered sample", 0, 1}}) {
        SCOPED_TRACE(c.name);
        const std::string source = std::string("src") + char('0' + c.sourceEntered) + ".MTH";
        {
            CGasAdsSample s(&manager, At("setup.smp"), kAccessExclusive);
            ASSERT_TRUE(s.IsComplete());
            auto* info = dynamic_cast<CSampleInformationBase*>(s.GetPart(kSubsetSampleInformation));
            ASSERT_NE(info, nullptr);
            info->EnteredData = c.sourceEntered;
            info->SetDescription(1, S("from the source"));
            ASSERT_NE(s.Create(At(source)), 0);
        }
        CGasAdsSample fresh(&manager, At(std::string("fresh") + char('0' + c.ownEntered) + ".smp"),
                            kAccessExclusive);
        ASSERT_TRUE(fresh.IsComplete());
        auto* info = dynamic_cast<CSampleInformationBase*>(fresh.GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        info->EnteredData = c.ownEntered;
        EXPECT_TRUE(fresh.CopyFromFile(At(source), false));
        EXPECT_EQ(info->GetDescription(1).ToUtf8(), "from the source") << "the set-up is copied";
        EXPECT_EQ(info->EnteredData, c.ownEntered);
    }
}

namespace {
class CHalfGram : public ISampleInformationLink {
public:
    double GetSampleMassG() const override { return 0.5; }
    double GetSampleDensityGPerCm3() const override { return 0; }
};
}  // namespace

TEST_F(SampleTest, CompressibilityFactorModelOfTheFamilyAndStateNotices) {
    ResetSubsetOptions();
    GetCurrentSubsetOptions()->SetFlag(kOptCompressibilityFactorModel, true);
    {
        CGasAdsSample s(&manager, At("f.smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        CHalfGram info;
        auto* cd = s.GetCollectedData();
        cd->SetSampleInformation(&info);
        cd->GetFreespace().m_enteredAnalysis = 10;
        cd->AddPoint(0, 760, 20, 0, true);
        cd->AddPoint(1, 380, 10, 1, true);
        EXPECT_EQ(cd->RecalculateIsotherm(false), kRecalcDone);
        EXPECT_DOUBLE_EQ(cd->GetPressureTable().Row(0).ValueAt(kColVolumeAdsorbed), 20);
        s.OnStateNotice(kStateComplete);
        EXPECT_EQ(cd->GetPointCount(), 2) << "state 1 leaves the data";
        s.OnStateNotice(kStateEntered);
        EXPECT_EQ(cd->GetPointCount(), 1) << "state 4: one empty row";
        s.OnStateNotice(kStateNoData);
        EXPECT_EQ(cd->GetPointCount(), 0);
        cd->SetSampleInformation(nullptr);
    }
    ResetSubsetOptions();
}

// Collected data of version 4 counted only the quantities dosed as measured: on a family with the
// compressibility-factor model the sample converts them once as it reads them. The example's
// numbers are worked by hand: cold free space 10 cm3, P = 760 mmHg and D = 20 cm3 give V = 20
// (the free-space gas removed for q is the same gas added back), and P = 380, D = 10 give 10.
TEST_F(SampleTest, OlderCollectedDataIsConvertedOnceWhenTheSampleIsRead) {
    ResetSubsetOptions();
    GetCurrentSubsetOptions()->SetFlag(kOptCompressibilityFactorModel, true);
    RegisterCollectedConditionsReader([](CCoordSubset&, SCollectedConditions& c) {
        c.freeSpaceType = 2;
        return true;
    });
    struct SRestore {
        ~SRestore() {
            ClearSamplePartFactories();
            ResetSubsetOptions();
        }
    } restore;
    {
        CGasAdsSample s(&manager, At("v4.smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        s.SetSampleState(kStateComplete);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    // The file's family has the model.
    const CStr family = SSubsetFileAttributes(At("v4.smp")).m_group.GetAttribute(kAttrFamily);
    ASSERT_FALSE(family.IsEmpty());
    RegisterSubsetOptions(family, GetCurrentSubsetOptions());
    // The version 4 record: the base fields, the three parts, the model text, the port and the
    // free-space factor; the volumes adsorbed hold what the older program stored.
    CGasCollPressTable table;
    table.SetPoint(0, 760, 20, 0, true);
    table.SetPoint(1, 380, 10, 1, true);
    table.Row(0).ValueAt(kColVolumeAdsorbed) = 3;
    table.Row(1).ValueAt(kColVolumeAdsorbed) = 1;
    CGasCollPoAndT po;
    CGasCollFreespace fs;
    fs.m_enteredAnalysis = 10;
    CBytes b;
    b.U8(1).U8(0xE0).U16(4).U8(3).U16(7).U16(2).Str(u"model").Str(u"app").Str(u"SN1");
    b.Str(u"user").U16(1).Time().Time().I64(42).Time();
    b.Raw(WriteRecord(table)).Raw(WriteRecord(po)).Raw(WriteRecord(fs));
    b.Ascii("Old", 62).U16(1).F64(0.0);
    {
        CSubsetFile file(nullptr, At("v4.smp"), SHubKey{}, kOpenOrCreate);
        CForeignPart older(CGasAdsCollectedData::kSubsetId, b.Get(), 4);
        ASSERT_NE(file.WriteSubset(&older), 0);
        file.Commit();
    }
    auto volumes = [](CGasAdsSample& s) {
        const CGasCollPressTable& t = s.GetCollectedData()->GetPressureTable();
        std::vector<double> v;
        for (uint16_t i = 0; i < t.GetRowCount(); ++i) v.push_back(t.Row(i).ValueAt(4));
        return v;
    };
    {
        CGasAdsSample s(&manager, At("v4.smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        ASSERT_FALSE(s.IsSampleDamaged());
        EXPECT_EQ(s.GetCollectedData()->GetReadVersion(), 4);
        const std::vector<double> v = volumes(s);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_NEAR(v[0], 20, 1e-9);
        EXPECT_NEAR(v[1], 10, 1e-9);
        EXPECT_EQ(s.GetCollectedData()->GetPressureTable().Row(0).ValueAt(kColQuantityDosed), 20);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    // Saved as the current version, it reads back as it was saved.
    {
        Hub plain;
        CSubsetFile file(&plain, At("v4.smp"), SHubKey{}, kOpenReadOnly);
        CGasAdsCollectedData stored(nullptr, nullptr);
        ASSERT_NE(file.ReadSubset(&stored, false), 0);
        EXPECT_EQ(stored.GetReadVersion(), CGasAdsCollectedData::kVersion);
    }
    // The points keep their measured values; the volumes are derived again by the recalculation.
    CGasAdsSample again(&manager, At("v4.smp"), kAccessExclusive);
    EXPECT_EQ(again.GetCollectedData()->GetReadVersion(), CGasAdsCollectedData::kVersion);
    const CGasCollPressTable& t = again.GetCollectedData()->GetPressureTable();
    ASSERT_EQ(t.GetRowCount(), 2);
    EXPECT_EQ(t.Row(0).ValueAt(kColQuantityDosed), 20);
    EXPECT_EQ(t.Row(1).ValueAt(kColQuantityDosed), 10);
    EXPECT_EQ(t.Row(1).ValueAt(kColMeasuredPressure), 380);
}

// The free space calculated from the sample tube: the empty tube's free space less the sample's
// own volume brought to 0 deg C at each temperature. Hand calculation for 0.5 g at 2.2 g/cm3
// (0.227273 cm3) in an empty tube of free space 0: 0.227273 x 273.15 = 62.0795 cm3 K, so the cold
// free space at a 77.35 K bath is -62.0795 / 77.35 = -0.80258 cm3 STP and the warm one at the
// 298 K manifold -62.0795 / 298 = -0.20832 cm3 STP. The form shows it beside its choice.
TEST_F(SampleTest, TheFreeSpaceCalculatedFromTheTubeLeavesOutTheSamplesOwnVolume) {
    RegisterSampleParts();  // the sample information and the tube, as the program has them
    CGasAdsSample s(&manager, At("calc.smp"), kAccessExclusive);
    ASSERT_TRUE(s.IsComplete());
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
    auto* tube = dynamic_cast<CSampleTube*>(s.GetPart(kSubsetSampleTube));
    ASSERT_TRUE(info && tube);
    info->Mass.SampleMass = 0.5;
    info->Mass.Density = 2.2;
    tube->Data().m_tubeType = CSampleTubeData::kBlankTube;
    tube->Data().m_ambientFreeSpace = 0;
    tube->Data().m_analysisFreeSpace = 0;
    CGasAdsCollectedData& cd = *s.GetCollectedData();
    cd.GetPoAndT().m_poOption = CGasCollPoAndT::kEnter;
    cd.GetPoAndT().m_temperatureOption = 0;
    cd.GetPoAndT().m_enteredTemperature = 77.35;
    cd.GetFreespace().m_type = CGasCollFreespace::kCalculated;
    double warm = 0, cold = 0;
    ASSERT_TRUE(cd.GetFreeSpace(warm, cold, false));
    EXPECT_NEAR(cold, -0.80258, 2e-5);
    EXPECT_NEAR(warm, -0.20832, 2e-5);
    // Asked for while another type is chosen, the same.
    cd.GetFreespace().m_type = CGasCollFreespace::kEntered;
    double warm2 = 0, cold2 = 0;
    ASSERT_TRUE(cd.GetFreeSpaceOfType(CGasCollFreespace::kCalculated, warm2, cold2, false));
    EXPECT_EQ(cold2, cold);
    EXPECT_EQ(warm2, warm);
    // A tube whose empty free space is 1.5 cm3 shifts both by 1.5.
    tube->Data().m_ambientFreeSpace = 1.5;
    tube->Data().m_analysisFreeSpace = 1.5;
    ASSERT_TRUE(cd.GetFreeSpaceOfType(CGasCollFreespace::kCalculated, warm2, cold2, false));
    EXPECT_NEAR(cold2, 1.5 - 0.80258, 2e-5);
    EXPECT_NEAR(warm2, 1.5 - 0.20832, 2e-5);
}

// A quasi-equilibrium free space with no reference points to correct by works the quantities
// out with the entered free space it stands in for: a run's points are not left at 0.
TEST_F(SampleTest, AQuasiFreeSpaceWithoutReferencePointsKeepsTheIsotherm) {
    std::vector<double> adsorbed[2];
    const CGasCollFreespace::EType types[2] = {CGasCollFreespace::kQuasi,
                                               CGasCollFreespace::kEntered};
    for (int k = 0; k < 2; ++k) {
        CGasAdsSample s(&manager, At("q" + std::to_string(k) + ".smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        CGasAdsCollectedData& cd = *s.GetCollectedData();
        cd.GetFreespace().m_type = types[k];
        ASSERT_EQ(cd.GetFreespace().m_reference.GetCount(), 0u);
        for (int i = 0; i < 3; ++i)
            cd.AddPoint(static_cast<uint16_t>(i), 50.0 * (i + 1), 10.0 * (i + 1),
                        static_cast<uint16_t>(i), true);
        cd.RecalculateWithReportOptions();
        for (uint16_t i = 0; i < 3; ++i)
            adsorbed[k].push_back(cd.GetPressureTable().Row(i).ValueAt(kColVolumeAdsorbed));
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GT(adsorbed[0][i], 0.0) << "point " << i;
        EXPECT_EQ(adsorbed[0][i], adsorbed[1][i]) << "point " << i;
    }
}
