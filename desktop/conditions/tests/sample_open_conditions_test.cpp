// What a sample's collected data takes when the sample is read: a sample not analysed yet follows
// its analysis conditions' Po, temperature and free space (and keeps them through a save), an
// analysed one keeps what its points were stored with, and a free space calculated from the sample
// tube takes the tube's volumes.
#include <gtest/gtest.h>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/sample_tube.h"

using rtest::S;

namespace {

class SampleOpenConditionsTest : public ::testing::Test {
protected:
    SampleOpenConditionsTest() {
        RegisterSampleParts();
        RegisterAnalysisCondSamplePart();
    }
    ~SampleOpenConditionsTest() override { ClearSamplePartFactories(); }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }

    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{S("6573")};
};

CGasAdsAnalysisCond& Conditions(CGasAdsSample& sample) {
    return *dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(CGasAdsAnalysisCond::kSubsetId));
}

TEST_F(SampleOpenConditionsTest, EnteredFreeSpaceAndPoReachTheCollectedDataAndSurviveASave) {
    {
        CGasAdsSample sample(&manager, At("s.SMP"), kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        CGasAdsAnalysisCond& cond = Conditions(sample);
        cond.FreeSpace.Type = 2;
        cond.FreeSpace.EnteredAnalysis = 12.5;
        cond.FreeSpace.EnteredAmbient = 4.5;
        cond.PoAndT.poOption = 0;
        cond.PoAndT.SetPoValue(33.25);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    for (int round = 0; round < 2; ++round) {
        CGasAdsSample sample(&manager, At("s.SMP"), kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        CGasAdsCollectedData& cd = *sample.GetCollectedData();
        EXPECT_DOUBLE_EQ(cd.GetPoAndT().m_enteredPo, 33.25) << "round " << round;
        double warm = 0, cold = 0;
        ASSERT_TRUE(cd.GetFreeSpace(warm, cold, false));
        EXPECT_DOUBLE_EQ(cold, 12.5) << "round " << round;
        EXPECT_DOUBLE_EQ(warm, 4.5) << "round " << round;
        // Saved and opened again, the collected data still holds the conditions' values.
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
}

TEST_F(SampleOpenConditionsTest, AnAnalysedSampleKeepsThePoItsPointsWereStoredWith) {
    {
        CGasAdsSample sample(&manager, At("done.SMP"), kAccessExclusive);
        CGasAdsCollectedData& cd = *sample.GetCollectedData();
        cd.GetPoAndT().m_enteredPo = 761.5;
        cd.AddPoint(0, 100.0, 5.0, 1, true);
        sample.SetSampleState(kStateComplete);
        // The conditions were changed after the analysis.
        Conditions(sample).PoAndT.SetPoValue(33.25);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CGasAdsSample sample(&manager, At("done.SMP"), kAccessSharedRead);
    EXPECT_DOUBLE_EQ(sample.GetCollectedData()->GetPoAndT().m_enteredPo, 761.5);
}

// A tube described by its geometry (stem size 1): ambient volume 5 + 2 + 0.5 = 7.5 cm3, immersed
// 10 + 3 + 0.25 = 13.25 cm3; 2 g of a 4 g/cm3 sample take 0.5 cm3 of it; the bath is at 87.27 K.
// Analysis free space (13.25 - 0.5) x 273.15 / 87.27 + 7.5 x 273.15 / 298 = 46.781334 cm3,
// ambient (13.25 - 0.5 + 7.5) x 273.15 / 298 = 18.561367 cm3 (273.15 in single precision).
TEST_F(SampleOpenConditionsTest, AFreeSpaceCalculatedFromTheTubeTakesTheTubesVolumes) {
    {
        CGasAdsSample sample(&manager, At("tube.SMP"), kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        auto* tube = dynamic_cast<CSampleTube*>(sample.GetPart(kSubsetSampleTube));
        ASSERT_NE(tube, nullptr);
        CSampleTubeData& t = tube->Data();
        t.m_tubeType = CSampleTubeData::kFromGeometry;
        t.m_stemSize = 1;
        t.m_tubeVolume = 10.0;
        t.m_excludeOptionVolumes = 0;
        t.m_systemData.m_ambientBase = 5.0;
        t.m_systemData.m_stems[1] = {2.0, 3.0, 0.5, 0.25};
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        info->Mass.SampleMass = 2.0;
        info->Mass.Density = 4.0;
        CGasAdsAnalysisCond& cond = Conditions(sample);
        cond.FreeSpace.Type = CGasCollFreespace::kCalculated;
        cond.PoAndT.poOption = 0;
        cond.PoAndT.temperatureOption = 0;
        cond.PoAndT.bathTemperature.SetValue(87.27);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CGasAdsSample sample(&manager, At("tube.SMP"), kAccessSharedRead);
    ASSERT_TRUE(sample.IsComplete());
    double warm = 0, cold = 0;
    ASSERT_TRUE(sample.GetCollectedData()->GetFreeSpace(warm, cold, false));
    EXPECT_NEAR(cold, 46.781334, 1e-5);
    EXPECT_NEAR(warm, 18.561367, 1e-5);
}

}  // namespace
