// The start check and the start record filled from a sample's conditions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "control_test_support.h"
#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/core/base_units.h"
#include "desktop/core/subset_options.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/sample_tube.h"

using namespace ctest;

namespace {

// The description the sample shows (its information's first description).
void Describe(CGasAdsSample& s, const CStr& text) {
    if (auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation)))
        info->SetDescription(1, text);
    else
        s.SetDescription(text);
}

float F32At(const CAnalysisDataTypes::SStartAnalysis& r, size_t at) {
    float f;
    std::memcpy(&f, r.data() + at, 4);  // little-endian host, like the record
    return f;
}
uint32_t U32At(const CAnalysisDataTypes::SStartAnalysis& r, size_t at) {
    return r.U32At(at);
}
uint16_t U16At(const CAnalysisDataTypes::SStartAnalysis& r, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(r.bytes[at]) |
                                 static_cast<uint8_t>(r.bytes[at + 1]) << 8);
}

class StartRecordTest : public ::testing::Test {
protected:
    StartRecordTest() {
        SCollectedDataSettings::Set(SCollectedDataSettings{});
        RegisterSampleParts();
    }

    // A sample file with conditions changed by `edit` and their Po option. The collected data of
    // an earlier run names another option: the conditions decide.
    std::unique_ptr<CGasAdsSample> MakeSample(const std::function<void(CGasAdsAnalysisCond&)>& edit,
                                              uint16_t poOption = 0, bool conditions = true) {
        const CFileSpec fileSpec = dir.FileSpecOf("s" + std::to_string(++n) + ".smp");
        {
            CGasAdsSample s(&manager, fileSpec, kAccessExclusive);
            s.GetCollectedData()->GetPoAndT().m_poOption =
                poOption == 0 ? CAnlysisState::kPoMeasureEach : 0;
            EXPECT_NE(s.Create(CFileSpec()), 0);
        }
        if (conditions) {
            CGasAdsAnalysisCond cond;
            cond.PressureTable.AppendSegment(0.05, 0.30, 0.05);
            cond.PoAndT.poOption = poOption;
            cond.PoAndT.bathTemperature.SetValue(87.0);
            if (edit) edit(cond);
            EXPECT_TRUE(StoreConditions(fileSpec, cond));
        }
        return std::make_unique<CGasAdsSample>(&manager, fileSpec, kAccessExclusive);
    }
    SStartInputs Inputs() {
        SStartInputs in;
        in.poMmHg = 755.0;
        in.bathTemperatureK = 77.4;
        in.analyzer = &analyzer;
        return in;
    }

    ScratchDir dir;
    CFileManager manager{CStr::FromUtf8("6573")};
    SAnalyzerProfile analyzer;
    int n = 0;
};

TEST_F(StartRecordTest, RecordFieldsFollowTheConditions) {
    analyzer.storedPoMmHg = 745.0;
    analyzer.volumeCorrection = 1.02;
    struct Case {
        const char* name;
        std::function<void(CGasAdsAnalysisCond&)> edit;
        uint16_t poOption;
        uint32_t fsMode;
        float freeSpace;
        uint32_t poSource;
        float po;
        float firstTarget = 0.05f;
    };
    const Case cases[] = {
        {"defaults: measured free space, entered Po", nullptr, 0, 0, 0.0f, 0, 755.0f},
        {"entered free space goes per 760",
         [](CGasAdsAnalysisCond& c) {
             c.FreeSpace.Type = 2;
             c.FreeSpace.EnteredAnalysis = 38.0;
         },
         0, 1, 0.05f, 0, 755.0f},
        {"free space type 5", [](CGasAdsAnalysisCond& c) { c.FreeSpace.Type = 5; }, 0, 2, 0.0f, 0,
         755.0f},
        {"free space type 6", [](CGasAdsAnalysisCond& c) { c.FreeSpace.Type = 6; }, 0, 3, 0.0f, 0,
         755.0f},
        {"the second measured form is measured",
         [](CGasAdsAnalysisCond& c) { c.FreeSpace.Type = 1; }, 0, 0, 0.0f, 0, 755.0f},
        {"quasi-equilibrium: the analyzer corrects nothing",
         [](CGasAdsAnalysisCond& c) { c.FreeSpace.Type = 3; }, 0, 4, 0.0f, 0, 755.0f},
        {"calculated from the tube: the analyzer corrects nothing",
         [](CGasAdsAnalysisCond& c) { c.FreeSpace.Type = 4; }, 0, 4, 0.0f, 0, 755.0f},
        {"Po measured at intervals", nullptr, 1, 0, 0.0f, 2, 0.0f},
        {"Po measured in the Po port", nullptr, 3, 0, 0.0f, 2, 0.0f},
        {"Po measured for the sample is measured by the analyzer", nullptr, 4, 0, 0.0f, 2, 0.0f},
        {"Po measured at each point", nullptr, 5, 0, 0.0f, 2, 0.0f},
        {"Po measured and adjusted", nullptr, 6, 0, 0.0f, 2, 0.0f},
        {"Po measured over the source", nullptr, 8, 0, 0.0f, 2, 0.0f},
        // 50 mmHg absolute (0.05 in the table's thousands) is 50/755 of the entered Po.
        {"absolute pressures go as fractions of the entered Po",
         [](CGasAdsAnalysisCond& c) { c.AbsolutePressure = 1; }, 0, 0, 0.0f, 0, 755.0f,
         static_cast<float>(50.0 / 755.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sample = MakeSample(c.edit, c.poOption);
        CAnalysisDataTypes::SStartAnalysis rec;
        rec.bytes.fill(0x55);
        SStartInputs in = Inputs();
        ASSERT_TRUE(CheckStartSample(sample.get(), in).IsEmpty());
        ASSERT_TRUE(FillStartRecord(*sample, in, rec));
        EXPECT_EQ(U32At(rec, 80), c.fsMode);
        EXPECT_FLOAT_EQ(F32At(rec, 84), c.freeSpace);
        EXPECT_EQ(U32At(rec, 88), c.poSource);
        EXPECT_FLOAT_EQ(F32At(rec, 92), c.po);
        EXPECT_FLOAT_EQ(F32At(rec, 96), 77.4f) << "the page's bath temperature";
        EXPECT_EQ(sample->GetCollectedData()->GetPoAndT().m_poOption, c.poOption)
            << "the collected data takes the conditions' option";
        CGasAdsAnalysisCond after;
        ASSERT_TRUE(ReadSampleConditions(*sample, after));
        EXPECT_DOUBLE_EQ(after.PoAndT.GetPoValue().GetValue(), 755.0)
            << "the page's Po becomes the sample's, never the analyzer's stored one";
        EXPECT_DOUBLE_EQ(after.PoAndT.bathTemperature.GetValue(), 77.4);
        EXPECT_FLOAT_EQ(F32At(rec, 0), 1.0f);
        EXPECT_FLOAT_EQ(F32At(rec, 72), 300.0f);
        EXPECT_FLOAT_EQ(F32At(rec, 76), 6.0f) << "0.1 h of evacuation in minutes";
        EXPECT_EQ(U16At(rec, 108), 6);
        EXPECT_EQ(U16At(rec, 110), 6);
        EXPECT_FLOAT_EQ(F32At(rec, 112), c.firstTarget);
        EXPECT_FLOAT_EQ(F32At(rec, 8124), 1.02f);
        EXPECT_NEAR(F32At(rec, 8112), 6.2e-05 * 760 * 100, 1e-4) << "per mmHg to %/atm";
        EXPECT_EQ(rec.bytes[8 + 63], 0) << "the rest of the record is zero";
    }
}

// Po calculated from the bath temperature goes out as an entered Po: the adsorptive's saturation
// pressure at the bath, 853.268 mmHg at 78.35 K in nitrogen's table (a point of the vapour
// pressure data). A bath outside the table (79.5 K, above its last point of 78.85 K) has no Po
// the data know: the start is refused instead of taking the table's end for Po, and so is a
// saturation-pressure gas whose table does not reach the bath.
TEST_F(StartRecordTest, PoFromTheBathTemperatureIsTheAdsorptivesSaturationPressure) {
    // The conditions as the program registers them: the collected data reach their adsorptive.
    RegisterAnalysisCondSamplePart();
    struct SUnregister {
        ~SUnregister() {
            ClearSamplePartFactories();
            RegisterSampleParts();
        }
    } unregister;
    auto sample = MakeSample(nullptr, CGasCollPoAndT::kCalculateFromT);
    SStartInputs in = Inputs();
    in.bathTemperatureK = 78.35;
    ASSERT_TRUE(CheckStartSample(sample.get(), in).IsEmpty())
        << CheckStartSample(sample.get(), in).ToUtf8();
    CAnalysisDataTypes::SStartAnalysis rec;
    ASSERT_TRUE(FillStartRecord(*sample, in, rec));
    EXPECT_EQ(U32At(rec, 88), 0u);
    EXPECT_NEAR(F32At(rec, 92), 853.268, 0.5);
    EXPECT_NEAR(sample->GetCollectedData()->GetPo(), F32At(rec, 92), 0.01)
        << "the sample reduces with the Po the analyzer dosed with";

    // Po from the saturation-pressure gas is measured in the Po tube, its table covering the bath.
    auto psat = MakeSample(nullptr, CGasCollPoAndT::kCalculateFromPsat);
    ASSERT_TRUE(CheckStartSample(psat.get(), in).IsEmpty())
        << CheckStartSample(psat.get(), in).ToUtf8();
    ASSERT_TRUE(FillStartRecord(*psat, in, rec));
    EXPECT_EQ(U32At(rec, 88), 2u);

    in.bathTemperatureK = 79.5;
    for (uint16_t option : {CGasCollPoAndT::kCalculateFromT, CGasCollPoAndT::kCalculateFromPsat}) {
        auto outside = MakeSample(nullptr, option);
        const std::string refused = CheckStartSample(outside.get(), in).ToUtf8();
        EXPECT_TRUE(refused.find("79.50 K") != std::string::npos ||
                    refused.find("30371") != std::string::npos)
            << option << ": " << refused;
    }
}

// Po from the saturation-pressure gas reads the Po tube, which the analyzer fills with the
// adsorptive: a gas other than the adsorptive is refused at the start, saying which two. The
// gases are told apart by the name the gas records key them by, not by their captions: argon
// captioned "Nitrogen" is refused, nitrogen captioned otherwise (or its name in other case) is not.
TEST_F(StartRecordTest, PoFromASaturationPressureGasOtherThanTheAdsorptiveIsRefused) {
    RegisterAnalysisCondSamplePart();
    struct SUnregister {
        ~SUnregister() {
            ClearSamplePartFactories();
            RegisterSampleParts();
        }
    } unregister;
    SStartInputs in = Inputs();
    in.bathTemperatureK = 77.35;
    struct Case {
        const char16_t* name;
        const char16_t* caption;
        bool refused;
    };
    for (const Case& c : {Case{u"Ar", u"Nitrogen", true}, Case{u"N2", u"Stickstoff", false},
                          Case{u"n2 ", u"Nitrogen", false}}) {
        SCOPED_TRACE(CStr(c.name).ToUtf8());
        auto sample = MakeSample(
            [&](CGasAdsAnalysisCond& cond) {
                cond.PoAndT.psatGasName = CStr(c.name);
                cond.PoAndT.psatGasDescription = CStr(c.caption);
            },
            CGasCollPoAndT::kCalculateFromPsat);
        // The adsorptive as read from nitrogen's gas file, which names it.
        auto* record =
            dynamic_cast<CGasAdsAnalysisCond*>(sample->GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(record, nullptr);
        record->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId)
            .SetAdsorptiveName(CStr(u"N2"));
        const std::string refused = CheckStartSample(sample.get(), in).ToUtf8();
        if (!c.refused) {
            EXPECT_EQ(refused, "");
            continue;
        }
        EXPECT_NE(refused.find("saturation-pressure gas Ar"), std::string::npos) << refused;
        EXPECT_NE(refused.find("adsorptive N2"), std::string::npos) << refused;
    }
}

// Absolute target pressures with a Po the analyzer measures cannot be dosed as asked: the start
// says so instead.
TEST_F(StartRecordTest, AbsolutePressuresWithAMeasuredPoAreRefused) {
    auto sample = MakeSample([](CGasAdsAnalysisCond& c) { c.AbsolutePressure = 1; },
                             CGasCollPoAndT::kMeasureEach);
    const std::string refused = CheckStartSample(sample.get(), Inputs()).ToUtf8();
    EXPECT_TRUE(refused.find("absolute") != std::string::npos ||
                refused.find("30372") != std::string::npos)
        << refused;
}

// Every result is per gram: a sample whose mass is nothing or less, typed or given by its
// weighings (an older file, or weighings read the wrong way round), is refused with its mass; the
// least mass a sample can have starts. By hand: 19 - 19 = 0 g, 18.5 - 19 = -0.5 g.
TEST_F(StartRecordTest, ASampleOfNoMassIsRefused) {
    struct SCase {
        const char* what;
        uint32_t type;
        double mass, empty, full;
        const char* said;  // the mass the refusal names, "" when the sample starts
    } cases[] = {
        {"typed 0", CSampleMass::kMassEntered, 0.0, 10.0, 10.0, "0.0000 g"},
        {"typed -0.5", CSampleMass::kMassEntered, -0.5, 10.0, 9.5, "-0.5000 g"},
        {"weighed 19 and 19", CSampleMass::kMassByWeighing, 0.0, 19.0, 19.0, "0.0000 g"},
        {"weighed 19 and 18.5", CSampleMass::kMassByWeighing, 0.0, 19.0, 18.5, "-0.5000 g"},
        {"typed 0.0001", CSampleMass::kMassEntered, 0.0001, 10.0, 10.0001, ""},
        {"weighed 19 and 19.2", CSampleMass::kMassByWeighing, 0.0, 19.0, 19.2, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto sample = MakeSample(nullptr);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        info->Mass.MassType = c.type;
        info->Mass.SampleMass = c.mass;
        info->Mass.EmptyTubeMass = c.empty;
        info->Mass.TubePlusSampleMass = c.full;
        if (c.type == CSampleMass::kMassByWeighing) info->Mass.OnWeighingChanged();
        const std::string refused = CheckStartSample(sample.get(), Inputs()).ToUtf8();
        if (*c.said == 0) {
            EXPECT_EQ(refused, "");
        } else {
            EXPECT_NE(refused.find(std::string("The sample mass is ") + c.said), std::string::npos)
                << refused;
        }
    }
}

// A re-run of a sample whose free space the analyzer measured before asks for the new run's
// free space: the earlier one is no longer marked as measured.
TEST_F(StartRecordTest, AMeasuredFreeSpaceOfAnEarlierRunDoesNotStandForTheNewOne) {
    auto sample = MakeSample(nullptr);
    CGasAdsCollectedData& cd = *sample->GetCollectedData();
    cd.SetMeasuredAnalysisFreeSpace(-0.8027, 0);
    cd.SetMeasuredAmbientFreeSpace(0.0, 0);
    ASSERT_TRUE(cd.IsAnalysisFreeSpaceMeasured() && cd.IsAmbientFreeSpaceMeasured());
    CAnalysisDataTypes::SStartAnalysis rec;
    ASSERT_TRUE(FillStartRecord(*sample, Inputs(), rec));
    EXPECT_EQ(U32At(rec, 80), 0u);
    EXPECT_FALSE(cd.IsAnalysisFreeSpaceMeasured());
    EXPECT_FALSE(cd.IsAmbientFreeSpaceMeasured());
}

TEST_F(StartRecordTest, ASampleWhoseGasDiffersKeepsItsOwnPo) {
    auto sample = MakeSample([](CGasAdsAnalysisCond& c) { c.PoAndT.SetPoValue(702.0); });
    SStartInputs in = Inputs();
    in.keepSamplePo = true;
    ASSERT_TRUE(CheckStartSample(sample.get(), in).IsEmpty());
    CAnalysisDataTypes::SStartAnalysis rec;
    ASSERT_TRUE(FillStartRecord(*sample, in, rec));
    EXPECT_FLOAT_EQ(F32At(rec, 92), 702.0f);
    EXPECT_FLOAT_EQ(F32At(rec, 96), 77.4f);
}

TEST_F(StartRecordTest, TheAdsorptivesCrossSectionAndDensityConversionGoOut) {
    // As in the program, the sample holds its conditions as a record with its adsorptive.
    RegisterAnalysisCondSamplePart();
    struct SRestore {
        ~SRestore() {
            ClearSamplePartFactories();
            RegisterSampleParts();
        }
    } restore;
    auto argon = MakeSample(nullptr);
    auto* record = dynamic_cast<CGasAdsAnalysisCond*>(argon->GetPart(kSubsetAnalysisConditions));
    ASSERT_NE(record, nullptr);
    record->AdsorptivePart(320).Data().crossSectionalArea = 0.142;
    record->AdsorptivePart(320).Data().densityConversionFactor = 0.00128;
    CAnalysisDataTypes::SStartAnalysis rec;
    ASSERT_TRUE(CheckStartSample(argon.get(), Inputs()).IsEmpty());
    ASSERT_TRUE(FillStartRecord(*argon, Inputs(), rec));
    EXPECT_FLOAT_EQ(F32At(rec, 8120), 0.142f);
    EXPECT_FLOAT_EQ(F32At(rec, 8116), 0.00128f);
}

TEST_F(StartRecordTest, FreeSpaceTypeSixIsSentAsThreeAndTheSampleTakesZero) {
    auto sample = MakeSample([](CGasAdsAnalysisCond& c) { c.FreeSpace.Type = 6; });
    CAnalysisDataTypes::SStartAnalysis rec;
    ASSERT_TRUE(FillStartRecord(*sample, Inputs(), rec));
    EXPECT_EQ(sample->GetCollectedData()->GetFreespace().m_type, 0);
}

// The analyzer calculates the free space of type 5 from the volume correction it is sent: the
// sample's calculation starts from the same empty-tube free space, not from the reference an
// earlier run left in the sample, and takes the sample's volume out at the run's bath.
TEST_F(StartRecordTest, FreeSpaceTypeFiveAsksTheAnalyzerToCalculateFromItsVolumeCorrection) {
    analyzer.volumeCorrection = 0.37;
    // Hand calculation: 0.5 g at 2.2 g/cm3 is 0.22727 cm3, 0.22727 x 273.15 / T cm3 STP at the
    // bath: 0.80206 at 77.4 K and 0.78087 at 79.5 K; the free space is 0.37 less that.
    const struct {
        double bathK, cold;
    } cases[] = {{77.4, 0.37 - 0.802061}, {79.5, 0.37 - 0.780875}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bathK << " K");
        auto sample = MakeSample([](CGasAdsAnalysisCond& cond) { cond.FreeSpace.Type = 5; });
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        info->Mass.SampleMass = 0.5;
        info->Mass.Density = 2.2;
        // An earlier run (free space measured on an analyzer of another volume correction).
        sample->GetCollectedData()->GetFreespace().m_referenceAnalysis = 35.31;
        SStartInputs in = Inputs();
        in.bathTemperatureK = c.bathK;
        CAnalysisDataTypes::SStartAnalysis rec;
        ASSERT_TRUE(FillStartRecord(*sample, in, rec));
        EXPECT_EQ(U32At(rec, 80), 2u);
        EXPECT_FLOAT_EQ(F32At(rec, 8124), 0.37f);
        EXPECT_FLOAT_EQ(F32At(rec, 96), static_cast<float>(c.bathK));
        CGasAdsCollectedData& cd = *sample->GetCollectedData();
        EXPECT_DOUBLE_EQ(cd.GetFreespace().m_referenceAnalysis, 0.37);
        double warm = 0, cold = 0;
        ASSERT_TRUE(cd.GetFreeSpace(warm, cold, false));
        EXPECT_NEAR(cold, c.cold, 1e-5);
    }
}

// Po measured at intervals on a family whose collected data keep that choice as an entered Po
// where conditions are only taken over: the run asks the analyzer to measure it, and the run's
// collected data name the Po it measured.
TEST_F(StartRecordTest, PoAtIntervalsOfTheFamilyThatKeepsItAsEnteredIsTheRunsMeasuredPo) {
    auto options = std::make_shared<CSubsetOptions>();
    options->SetFlag(1029, true);
    RegisterSubsetOptions(CStr(u"6573"), options);
    SelectSubsetOptions(CStr(u"6573"));
    struct SRestore {
        ~SRestore() { ResetSubsetOptions(); }
    } restore;
    auto sample = MakeSample(nullptr, CGasCollPoAndT::kMeasureInterval);
    CGasAdsCollectedData& cd = *sample->GetCollectedData();
    ASSERT_TRUE(cd.GetOptionFlags().IsEnabled(1029));
    CAnalysisDataTypes::SStartAnalysis rec;
    ASSERT_TRUE(FillStartRecord(*sample, Inputs(), rec));
    EXPECT_EQ(U32At(rec, 88), 2u) << "the analyzer measures Po";
    EXPECT_EQ(cd.GetPoAndT().m_poOption, CGasCollPoAndT::kMeasureInterval);
    // Conditions taken over outside a run keep the family's entered Po.
    SCollectedConditions taken;
    taken.poOption = CGasCollPoAndT::kMeasureInterval;
    cd.ApplyAnalysisConditions(taken, false);
    EXPECT_EQ(cd.GetPoAndT().m_poOption, CGasCollPoAndT::kEnter);
}

TEST_F(StartRecordTest, ADescriptionOfSixtyFourCharactersFillsTheField) {
    auto sample = MakeSample(nullptr);
    const std::string text(64, 'D');
    Describe(*sample, CStr::FromUtf8(text));
    CAnalysisDataTypes::SStartAnalysis rec;
    ASSERT_TRUE(CheckStartSample(sample.get(), Inputs()).IsEmpty());
    ASSERT_TRUE(FillStartRecord(*sample, Inputs(), rec));
    EXPECT_EQ(std::string(rec.data() + 8, 64), text);
    EXPECT_FLOAT_EQ(F32At(rec, 72), 300.0f) << "no terminator spills over";
}

TEST_F(StartRecordTest, SamplesThatCannotStartAreRefusedWithAMessage) {
    analyzer.hasPoTube = false;
    struct Case {
        const char* name;
        std::function<void(CGasAdsSample&)> edit;
        std::function<void(CGasAdsAnalysisCond&)> cond;
        uint16_t poOption;
        bool conditions;
        unsigned message;
    };
    const Case cases[] = {
        {"description too long",
         [](CGasAdsSample& s) { Describe(s, CStr::FromUtf8(std::string(65, 'x'))); }, nullptr, 0,
         true, NStartCheck::kDescriptionTooLong},
        {"description without an 8-bit form",
         [](CGasAdsSample& s) { Describe(s, CStr(u"N\u2082 sample")); }, nullptr, 0, true,
         NStartCheck::kDescriptionTooLong},
        {"more than 2,000 targets", nullptr,
         [](CGasAdsAnalysisCond& c) {
             c.PressureTable.AppendSegment(0, 0.999, 0.0005);
             c.PressureTable.AppendSegment(0, 0.0015, 0.0005);
         },
         0, true, NStartCheck::kTooManyTargets},
        {"no Po tube for Po at each point", nullptr, nullptr, 5, true, NStartCheck::kNoPoTube},
        {"no Po tube for Po measured for the sample", nullptr, nullptr, 4, true,
         NStartCheck::kNoPoTube},
        {"no conditions", nullptr, nullptr, 0, false, NStartCheck::kNoConditions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sample = MakeSample(c.cond, c.poOption, c.conditions);
        if (c.edit) c.edit(*sample);
        const CStr errors = CheckStartSample(sample.get(), Inputs());
        // The message's own words before its first value (its id where no text table is loaded).
        std::string lead = CStr::CStrFromResource(c.message).ToUtf8();
        lead = lead.empty() ? std::to_string(c.message) : lead.substr(0, lead.find('%'));
        EXPECT_NE(errors.ToUtf8().find(lead), std::string::npos) << errors.ToUtf8();
    }
    EXPECT_FALSE(CheckStartSample(nullptr, Inputs()).IsEmpty());
}

TEST_F(StartRecordTest, DesorptionWithoutATallElevatorAsksFirst) {
    analyzer.hasTallElevator = false;
    auto sample =
        MakeSample([](CGasAdsAnalysisCond& c) { c.PressureTable.AppendSegment(0, 0.2, 0.1); });
    std::vector<unsigned> asked;
    SStartInputs in = Inputs();
    bool answer = false;
    in.askYesNo = [&](unsigned id) {
        asked.push_back(id);
        return answer;
    };
    EXPECT_FALSE(AskStartQuestions(*sample, in));
    EXPECT_EQ(asked, std::vector<unsigned>{NStartCheck::kNoTallElevator});
    answer = true;
    EXPECT_TRUE(AskStartQuestions(*sample, in));
    // The record is filled once everything is answered: it asks nothing more.
    asked.clear();
    CAnalysisDataTypes::SStartAnalysis rec;
    EXPECT_TRUE(FillStartRecord(*sample, in, rec));
    EXPECT_TRUE(asked.empty());
    analyzer.hasTallElevator = true;
    EXPECT_TRUE(AskStartQuestions(*sample, in));
    EXPECT_TRUE(asked.empty()) << "the tall elevator takes the desorption points";
}

}  // namespace

// Po taken from the adsorptive's saturation data or measured (options 4, 5 and 6) needs an
// adsorptive that has a saturation pressure at the bath temperature; an entered Po (0) does not.
TEST_F(StartRecordTest, AnAdsorptiveWithoutSaturationPressureNeedsAnEnteredPo) {
    struct Case {
        uint16_t poOption;
        bool noSaturation;
        bool refused;
    };
    const Case cases[] = {
        {4, true, true},  {5, true, true},   {6, true, true},
        {0, true, false}, {4, false, false}, {5, false, false},
    };
    // As in the program, the sample holds its conditions as a record with its adsorptive.
    RegisterAnalysisCondSamplePart();
    struct SRestore {
        ~SRestore() {
            ClearSamplePartFactories();
            RegisterSampleParts();
        }
    } restore;
    std::string lead = CStr::CStrFromResource(NStartCheck::kPoForAdsorptive).ToUtf8();
    lead = lead.empty() ? std::to_string(NStartCheck::kPoForAdsorptive)
                        : lead.substr(0, lead.find('%'));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Po option " << c.poOption
                                        << (c.noSaturation ? ", no saturation pressure" : ""));
        auto sample = MakeSample(nullptr, c.poOption);
        auto* record =
            dynamic_cast<CGasAdsAnalysisCond*>(sample->GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(record, nullptr);
        record->AdsorptivePart(320).Data().nonCondensable = c.noSaturation ? 1 : 0;
        const std::string errors = CheckStartSample(sample.get(), Inputs()).ToUtf8();
        EXPECT_EQ(errors.find(lead) != std::string::npos, c.refused) << errors;
        // The message names the pressure unit the user reads pressures in.
        if (c.refused) {
            EXPECT_NE(errors.find("mmHg"), std::string::npos) << errors;
        }
    }
}

// Where the bath temperature follows from Po, that Po must lie inside the saturation-pressure
// table it is looked up in (the saturation-pressure gas's for Po from that gas, the adsorptive's
// otherwise): outside it the table has no temperature, and a run would take its end in place of
// one. Nitrogen's default table runs from 600.193 mmHg (76.0 K) to 903.122 mmHg (78.85 K), the
// vapour-pressure data it was made from; 1072 mmHg is nitrogen's at 80.4 K. The refusal names
// the Po and the range, in the analyst's pressure unit.
TEST_F(StartRecordTest, APoForTheTemperatureOutsideTheSaturationTableIsRefusedWithItsRange) {
    RegisterAnalysisCondSamplePart();
    struct SUnregister {
        ~SUnregister() {
            CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34);  // mmHg
            ClearSamplePartFactories();
            RegisterSampleParts();
        }
    } unregister;
    struct Case {
        const char* name;
        uint16_t poOption;
        double poMmHg;
        bool refused;
    };
    const Case cases[] = {
        {"Po from the saturation-pressure table, above it", CGasCollPoAndT::kCalculateFromPsat,
         1072.0, true},
        {"Po from the saturation-pressure table, inside it", CGasCollPoAndT::kCalculateFromPsat,
         800.0, false},
        {"Po entered, above the table", CGasCollPoAndT::kEnter, 1072.0, true},
        {"Po entered, inside the table", CGasCollPoAndT::kEnter, 760.0, false},
        {"Po at intervals, below the table", CGasCollPoAndT::kMeasureInterval, 500.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sample = MakeSample(
            [&](CGasAdsAnalysisCond& cond) {
                cond.PoAndT.temperatureOption = 1;
                cond.PoAndT.poComputedT.SetValue(c.poMmHg);
            },
            c.poOption);
        SStartInputs in = Inputs();
        // The window's Po is the sample's (the Po for the temperature under a measured option).
        in.poMmHg = c.poMmHg;
        // A bath the table does not reach is not asked about: the temperature follows from Po.
        in.bathTemperatureK = 80.4;
        const std::string said = CheckStartSample(sample.get(), in).ToUtf8();
        if (!c.refused) {
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_NE(said.find("600.193 mmHg"), std::string::npos) << said;
        EXPECT_NE(said.find("903.122 mmHg"), std::string::npos) << said;
    }
    // In kilopascals: 600.193 mmHg is 80.019 kPa and 903.122 mmHg 120.406 kPa.
    constexpr int16_t kKilopascal = 32;
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), kKilopascal);
    auto sample = MakeSample(
        [](CGasAdsAnalysisCond& cond) {
            cond.PoAndT.temperatureOption = 1;
            cond.PoAndT.poComputedT.SetValue(1072.0);
        },
        CGasCollPoAndT::kCalculateFromPsat);
    SStartInputs in = Inputs();
    in.poMmHg = 1072.0;
    const std::string said = CheckStartSample(sample.get(), in).ToUtf8();
    EXPECT_NE(said.find("80.019"), std::string::npos) << said;
    EXPECT_NE(said.find("120.40"), std::string::npos) << said;
    EXPECT_NE(said.find("142.92"), std::string::npos) << "1072 mmHg in kPa: " << said;
}

// Each question before a run says what the run will leave out or take in place of what the
// conditions name, with the sample's own numbers; No keeps the sample as it was, Yes starts and
// the sample's log says what was done.
TEST_F(StartRecordTest, TheQuestionsBeforeARunSayWhatItLeavesOutOrTakesInstead) {
    analyzer.hasTallElevator = false;
    analyzer.volumeCorrection = 0.25;
    struct Case {
        const char* name;
        std::function<void(CGasAdsAnalysisCond&)> cond;
        std::function<void(CGasAdsSample&)> sample;
        unsigned question;                // 0: none is asked
        std::vector<std::string> asked;   // what the question says
        std::vector<std::string> logged;  // what the sample's log says after Yes
    };
    auto desorption = [](CGasAdsAnalysisCond& c) {
        // 0.05 to 0.30 up (6 points), then down to 0.10 (2 more).
        c.PressureTable.AppendSegment(0.30, 0.10, 0.10);
    };
    auto tube = [](double analysisFreeSpace) {
        return [analysisFreeSpace](CGasAdsSample& s) {
            auto* t = dynamic_cast<CSampleTube*>(s.GetPart(kSubsetSampleTube));
            ASSERT_NE(t, nullptr);
            t->Data().m_tubeType = CSampleTubeData::kBlankTube;
            t->Data().m_analysisFreeSpace = analysisFreeSpace;
        };
    };
    const Case cases[] = {
        {"desorption without the tall elevator",
         desorption,
         nullptr,
         NStartCheck::kNoTallElevator,
         {"has 2 desorption points", "left out", "only the 6 adsorption points"},
         {"2 desorption points", "left out", "6 adsorption points"}},
        {"quasi-equilibrium without reference data",
         [](CGasAdsAnalysisCond& c) {
             c.FreeSpace.Type = CGasCollFreespace::kQuasi;
             c.FreeSpace.EnteredAnalysis = 0.0;
         },
         nullptr,
         NStartCheck::kQuasiAsk,
         {"entered free space, 0.0000 cm³ STP", "choose Measured"},
         {"entered free space (0.0000 cm³ STP)"}},
        {"calculated from a tube record at its default",
         [](CGasAdsAnalysisCond& c) { c.FreeSpace.Type = CGasCollFreespace::kCalculated; },
         tube(1.0),
         NStartCheck::kTubeDefaultAsk,
         // What the analyst can choose on the conditions' forms: the tube record has no form of
         // its own here.
         {"default empty-tube free space, 1.0000 cm³ STP", "volume correction, 0.2500 cm³ STP",
          "tube record", "choose Measured, or choose Entered"},
         {"default empty-tube free space, 1.0000 cm³ STP"}},
        {"calculated from a tube record set for the analyzer",
         [](CGasAdsAnalysisCond& c) { c.FreeSpace.Type = CGasCollFreespace::kCalculated; },
         tube(0.25),
         0,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sample = MakeSample(c.cond);
        if (c.sample) {
            c.sample(*sample);
            ASSERT_NE(sample->Create(CFileSpec()), 0);
        }
        std::vector<unsigned> ids;
        std::string text;
        bool answer = false;
        SStartInputs in = Inputs();
        in.askYesNoText = [&](unsigned id, const CStr& t) {
            ids.push_back(id);
            text = t.ToUtf8();
            return answer;
        };
        if (c.question == 0) {
            EXPECT_TRUE(AskStartQuestions(*sample, in));
            EXPECT_TRUE(ids.empty());
            continue;
        }
        EXPECT_FALSE(AskStartQuestions(*sample, in));
        EXPECT_EQ(ids, std::vector<unsigned>{c.question});
        for (const std::string& words : c.asked)
            EXPECT_NE(text.find(words), std::string::npos) << words << " in: " << text;
        answer = true;
        EXPECT_TRUE(AskStartQuestions(*sample, in));
        CAnalysisDataTypes::SStartAnalysis rec;
        ASSERT_TRUE(FillStartRecord(*sample, in, rec));
        std::string log;
        if (auto* l = dynamic_cast<CSampleLog*>(sample->GetPart(kSubsetSampleLog)))
            for (const auto& e : l->Entries()) log += e.Text.ToUtf8() + "\n";
        for (const std::string& words : c.logged)
            EXPECT_NE(log.find(words), std::string::npos) << words << " in: " << log;
    }
}
