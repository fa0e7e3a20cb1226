// The analyzer object on a scripted module and a manual clock: the start record and its
// conversion, run status and its file, readings and their range, waits and the operator's
// cancel, the limits on equilibration, the restart after a power failure, and the mail guards.
#include "controller/analyzer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "controller/am_control.h"
#include "controller/analysis_directory.h"
#include "controller/message.h"
#include "controller/setup_options.h"
#include "controller/spool.h"
#include "fakes.h"
#include "linklib/tmtimer.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"
#include "scripted_module.h"

namespace {

class CRecordingLog : public ILogHandler {
public:
    std::vector<int> codes;
    void SendLogMessage(ELogMessage c) override { codes.push_back(c); }
    void ClearMessages() override { codes.clear(); }
};

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

class AnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override {
        qvx::board::SetRoot(m_root.Dir());
        qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
        qvx::board::ClearRecordedCommands();
        CMessageQueue::Instance().Clear();
        SRunSetup::Current() = SRunSetup::Defaults();
        module.sample = 760.0;
    }
    void TearDown() override {
        CAnalyzer::SetEquilibrationLimitForTest(0);
        qvx::board::SetRoot("/");
    }
    std::unique_ptr<CAnalyzer> Make() {
        return std::make_unique<CAnalyzer>(&console, &module, &shared.sInfo, &log);
    }
    template <class T>
    T StateAt(size_t offset) {
        T v{};
        std::memcpy(&v, shared.sInfo.abOperationState + offset, sizeof v);
        return v;
    }

    CTempRoot m_root;
    CManualClock clock;
    CTimeScopedClock scoped{clock};
    CScriptedModule module;
    CFakeConsoleBase base;
    CControllerConsole console{&base};
    STaskUIShared shared;
    CRecordingLog log;
};

// ---- start record --------------------------------------------------------------------------

SStartAnalysis SampleRecord() {
    SStartAnalysis r;
    r.fMass = 0.25f;
    r.fDensity = 2.5f;
    r.sSampleId = "Alumina lot 7";
    r.fEvacuationRate = 500.0f;
    r.fEvacuationTimeMin = 1.5f;
    r.ulFreeSpaceMode = 0;
    r.ulPoMode = 0;
    r.fEnteredPo = 758.5f;
    r.fBathTemperature = 77.35f;
    r.ulAnalysisMode = 0;
    r.uEquilibrationTime = 7;
    r.uScanTime = 90;
    r.afTargets = {0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.25f, 0.2f, 0.15f, 0.1f};
    r.uTargets = 10;
    r.uAdsorptionTargets = 6;
    r.fNonideality = 6.6f;
    r.fDensityConversion = 0.0015468f;
    r.fMolecularArea = 0.162f;
    r.fVolumeCorrection = 1.25f;
    return r;
}

TEST_F(AnalyzerTest, StartRecordLaysOutItsFieldsAtTheirOffsets) {
    std::vector<uint8_t> b = SampleRecord().ToBytes();
    ASSERT_EQ(b.size(), 8128u);
    auto f32 = [&](size_t o) {
        float v;
        std::memcpy(&v, b.data() + o, 4);
        return v;
    };
    EXPECT_EQ(f32(0), 0.25f);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 8)), "Alumina lot 7");
    EXPECT_EQ(f32(76), 1.5f);  // minutes on the wire
    EXPECT_EQ(b[108], 10);
    EXPECT_EQ(b[110], 6);
    EXPECT_EQ(f32(112 + 4 * 9), 0.1f);
    EXPECT_EQ(f32(112 + 4 * 10), 0.0f);
    EXPECT_EQ(f32(8112), 6.6f);
    EXPECT_EQ(f32(8124), 1.25f);
    SStartAnalysis back;
    std::string error;
    ASSERT_TRUE(SStartAnalysis::Parse(b.data(), b.size(), back, error)) << error;
    EXPECT_EQ(back.afTargets.size(), 10u);
    EXPECT_EQ(back.sSampleId, "Alumina lot 7");
}

struct SCountCase {
    uint16_t total, adsorption;
    size_t size;
    bool ok;
};

TEST_F(AnalyzerTest, StartRecordWithImpossibleCountsIsRefused) {
    const SCountCase cases[] = {{2000, 2000, 8128, true}, {2001, 10, 8128, false},
                                {10, 11, 8128, false},    {0, 0, 8128, true},
                                {10, 6, 8127, false},     {10, 6, 8129, false}};
    for (const SCountCase& c : cases) {
        SStartAnalysis r = SampleRecord();
        std::vector<uint8_t> b = r.ToBytes();
        b[108] = static_cast<uint8_t>(c.total & 0xFF);
        b[109] = static_cast<uint8_t>(c.total >> 8);
        b[110] = static_cast<uint8_t>(c.adsorption & 0xFF);
        b[111] = static_cast<uint8_t>(c.adsorption >> 8);
        b.resize(c.size, 0);
        SStartAnalysis out;
        std::string error;
        EXPECT_EQ(SStartAnalysis::Parse(b.data(), b.size(), out, error), c.ok)
            << c.total << "/" << c.adsorption << " size " << c.size << ": " << error;
    }
}

// Values that no data file can hold, and evacuation times whose seconds do not fit an int, are
// refused before they reach the data set.
TEST_F(AnalyzerTest, StartRecordWithValuesThatAreNoNumbersIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct SCase {
        const char* name;
        std::function<void(SStartAnalysis&)> change;
        bool ok;
    };
    const SCase cases[] = {
        {"NaN mass", [&](SStartAnalysis& r) { r.fMass = nan; }, false},
        {"infinite mass", [&](SStartAnalysis& r) { r.fMass = -inf; }, false},
        // Every quantity is per gram of the sample: a mass of nothing or less gives no result.
        {"zero mass", [](SStartAnalysis& r) { r.fMass = 0.0f; }, false},
        {"negative mass", [](SStartAnalysis& r) { r.fMass = -6.3f; }, false},
        {"a mass of 0.0001 g", [](SStartAnalysis& r) { r.fMass = 0.0001f; }, true},
        {"NaN entered Po", [&](SStartAnalysis& r) { r.fEnteredPo = nan; }, false},
        {"infinite free space",
         [&](SStartAnalysis& r) {
             r.ulFreeSpaceMode = 1;
             r.fFreeSpace = inf;
         },
         false},
        {"NaN bath temperature", [&](SStartAnalysis& r) { r.fBathTemperature = nan; }, false},
        {"NaN target", [&](SStartAnalysis& r) { r.afTargets[3] = nan; }, false},
        {"NaN evacuation time", [&](SStartAnalysis& r) { r.fEvacuationTimeMin = nan; }, false},
        {"evacuation seconds past 2^31",
         [](SStartAnalysis& r) { r.fEvacuationTimeMin = 35791395.0f; }, false},
        {"negative evacuation time", [](SStartAnalysis& r) { r.fEvacuationTimeMin = -1.0f; },
         false},
        {"evacuation of 10000 hours", [](SStartAnalysis& r) { r.fEvacuationTimeMin = 600000.0f; },
         true},
        {"zero evacuation time", [](SStartAnalysis& r) { r.fEvacuationTimeMin = 0.0f; }, true},
        // The constants kept with the run's data and read back after a restart: within the
        // ranges of their kinds, or the run's file could never be read again.
        {"NaN molecular area", [&](SStartAnalysis& r) { r.fMolecularArea = nan; }, false},
        {"zero molecular area", [](SStartAnalysis& r) { r.fMolecularArea = 0.0f; }, false},
        {"molecular area of 2 nm2", [](SStartAnalysis& r) { r.fMolecularArea = 2.0f; }, false},
        {"negative density conversion", [](SStartAnalysis& r) { r.fDensityConversion = -0.0015f; },
         false},
        {"non-ideality of 100 %/atm", [](SStartAnalysis& r) { r.fNonideality = 100.0f; }, false},
        {"negative non-ideality", [](SStartAnalysis& r) { r.fNonideality = -5.0f; }, false},
        {"an ideal gas (helium)", [](SStartAnalysis& r) { r.fNonideality = 0.0f; }, true},
        {"krypton's 0.202 nm2", [](SStartAnalysis& r) { r.fMolecularArea = 0.202f; }, true},
    };
    for (const SCase& c : cases) {
        SStartAnalysis r = SampleRecord();
        c.change(r);
        std::vector<uint8_t> b = r.ToBytes();
        SStartAnalysis out;
        std::string error;
        EXPECT_EQ(SStartAnalysis::Parse(b.data(), b.size(), out, error), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

TEST_F(AnalyzerTest, StartRecordConversionFillsSetupAndSample) {
    struct SCase {
        const char* name;
        std::function<void(SStartAnalysis&)> change;
        std::function<void(const SRunSetup&, const SSampleInformation&, CCollectedData&)> check;
        bool tall = false;
    };
    const SCase cases[] = {
        {"evacuation 1.5 min is 90 s", [](SStartAnalysis&) {},
         [](const SRunSetup& g, const SSampleInformation& s, CCollectedData&) {
             EXPECT_EQ(g.iEvacuationTimeS, 90);
             EXPECT_EQ(s.iEvacuationTimeS, 90);
         }},
        {"evacuation 0.99 min is 59 s", [](SStartAnalysis& r) { r.fEvacuationTimeMin = 0.99f; },
         [](const SRunSetup& g, const SSampleInformation&, CCollectedData&) {
             EXPECT_EQ(g.iEvacuationTimeS, 59);
         }},
        {"entered Po", [](SStartAnalysis&) {},
         [](const SRunSetup& g, const SSampleInformation& s, CCollectedData&) {
             EXPECT_EQ(g.ePoChoice, Choice::kPoEntered);
             EXPECT_DOUBLE_EQ(s.dPoMmHg, 758.5);
         }},
        {"Po mode 1 is previously measured, entered Po ignored",
         [](SStartAnalysis& r) { r.ulPoMode = 1; },
         [](const SRunSetup& g, const SSampleInformation& s, CCollectedData&) {
             EXPECT_EQ(s.ePoChoice, Choice::kPoPreviouslyMeasured);
             EXPECT_EQ(g.ePoChoice, Choice::kPoPreviouslyMeasured);
             EXPECT_DOUBLE_EQ(s.dPoMmHg, 760.0);
         }},
        {"Po mode 2 is during analysis", [](SStartAnalysis& r) { r.ulPoMode = 2; },
         [](const SRunSetup&, const SSampleInformation& s, CCollectedData&) {
             EXPECT_EQ(s.ePoChoice, Choice::kPoDuringAnalysis);
         }},
        {"free space mode 1 stores the value",
         [](SStartAnalysis& r) {
             r.ulFreeSpaceMode = 1;
             r.fFreeSpace = 0.5f;
         },
         [](const SRunSetup& g, const SSampleInformation&, CCollectedData& d) {
             EXPECT_EQ(g.eFreeSpace, Choice::kFreeSpacePrevious);
             EXPECT_DOUBLE_EQ(d.FreeSpace(), 0.5);
         }},
        {"free space mode 3 keeps the stored value",
         [](SStartAnalysis& r) {
             r.ulFreeSpaceMode = 3;
             r.fFreeSpace = 0.5f;
         },
         [](const SRunSetup& g, const SSampleInformation&, CCollectedData& d) {
             EXPECT_EQ(g.eFreeSpace, Choice::kFreeSpacePrevious);
             EXPECT_DOUBLE_EQ(d.FreeSpace(), 0.125);
         }},
        {"free space mode 7 is none", [](SStartAnalysis& r) { r.ulFreeSpaceMode = 7; },
         [](const SRunSetup& g, const SSampleInformation& s, CCollectedData&) {
             EXPECT_EQ(g.eFreeSpace, Choice::kFreeSpaceNone);
             EXPECT_EQ(s.eFreeSpace, Choice::kFreeSpaceNone);
         }},
        {"six adsorption targets, no desorption without the tall elevator", [](SStartAnalysis&) {},
         [](const SRunSetup& g, const SSampleInformation&, CCollectedData&) {
             EXPECT_EQ(g.adAdsorption.size(), 6u);
             EXPECT_TRUE(g.adDesorption.empty());
         }},
        {"tall elevator takes entries 6 to 9 as desorption", [](SStartAnalysis&) {},
         [](const SRunSetup& g, const SSampleInformation&, CCollectedData&) {
             ASSERT_EQ(g.adDesorption.size(), 4u);
             EXPECT_FLOAT_EQ(static_cast<float>(g.adDesorption[0]), 0.25f);
             EXPECT_FLOAT_EQ(static_cast<float>(g.adDesorption[3]), 0.1f);
         },
         true},
        {"no targets empties both tables",
         [](SStartAnalysis& r) {
             r.afTargets.clear();
             r.uTargets = r.uAdsorptionTargets = 0;
         },
         [](const SRunSetup& g, const SSampleInformation&, CCollectedData&) {
             EXPECT_TRUE(g.adAdsorption.empty());
             EXPECT_EQ(g.adAdsorption.capacity(), 0u);
             EXPECT_TRUE(g.adDesorption.empty());
         },
         true},
        {"sample ID cut to 20 characters",
         [](SStartAnalysis& r) { r.sSampleId = std::string(64, 'x'); },
         [](const SRunSetup&, const SSampleInformation& s, CCollectedData&) {
             EXPECT_EQ(s.sSampleId, std::string(20, 'x'));
         }},
        {"units and plain values", [](SStartAnalysis& r) { r.ulAnalysisMode = 3; },
         [](const SRunSetup& g, const SSampleInformation& s, CCollectedData&) {
             EXPECT_EQ(g.eAnalysisMode, Choice::kModeScan);
             EXPECT_EQ(g.iEquilibrationTimeS, 7);
             EXPECT_EQ(g.iScanTimeMin, 90);
             EXPECT_NEAR(g.dNonidealityPctPerAtm, 6.6, 1e-6);
             EXPECT_NEAR(g.dMolecularAreaNm2, 0.162, 1e-7);
             EXPECT_NEAR(g.dVolumeCorrection, 1.25, 1e-7);
             EXPECT_NEAR(g.dDensity, 2.5, 1e-7);
             EXPECT_NEAR(s.dMassG, 0.25, 1e-7);
             EXPECT_NEAR(s.dBathTemperatureK, 77.35, 1e-5);
             EXPECT_NEAR(s.dEvacuationRateMmHgPerMin, 500.0, 1e-9);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SRunSetup::Current() = SRunSetup::Defaults();
        module.tall = c.tall;
        auto a = Make();
        a->CollectedData().SetFreeSpace(0.125);
        SStartAnalysis r = SampleRecord();
        c.change(r);
        std::vector<uint8_t> bytes = r.ToBytes();
        SStartAnalysis parsed;
        std::string error;
        ASSERT_TRUE(SStartAnalysis::Parse(bytes.data(), bytes.size(), parsed, error)) << error;
        a->SetFrontEndAnalysisParameters(parsed);
        c.check(SRunSetup::Current(), a->CollectedData().SampleInformation(), a->CollectedData());
    }
}

// ---- run status ----------------------------------------------------------------------------

TEST_F(AnalyzerTest, RunStatusSurvivesARestartAndATruncatedFileMakesTheModuleIdle) {
    {
        auto a = Make();
        a->RunStatus().SetOperation(Operation::kAnalyze);
        a->RunStatus().SetAnalysisStage(2);
        a->RunStatus().SetTask(CRunStatus::eAdsorption);
        a->RunStatus().Selections() = CTransducerSelections(true, false, false, true);
        a->RunStatus().SetPoChargeTime(12345);
        a->RunStatus().Save();
        std::ifstream in(a->RunStatus().FilePath());
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), "Run Status Version 1\n\n3404\n0\n1 0 0 1 \n4\n12345\n2\n");
    }
    shared.sInfo.ulCurrentOperation = 3400;
    std::memset(shared.sInfo.abOperationState, 0, sizeof shared.sInfo.abOperationState);
    {
        auto a = Make();
        EXPECT_EQ(a->RunStatus().Operation(), Operation::kAnalyze);
        EXPECT_EQ(a->RunStatus().Task(), CRunStatus::eAdsorption);
        EXPECT_EQ(a->RunStatus().PoChargeTime(), 12345);
        EXPECT_EQ(StateAt<uint32_t>(32), 2u);
        EXPECT_EQ(shared.sInfo.ulCurrentOperation, 3400u);  // untouched until SetOperation
        // Cut the file after the offset line.
        std::string path = a->RunStatus().FilePath();
        std::ofstream(path, std::ios::trunc) << "Run Status Version 1\n\n3404\n0\n";
    }
    auto a = Make();
    EXPECT_EQ(a->RunStatus().Operation(), Operation::kIdle);
    std::ifstream in(a->RunStatus().FilePath());
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "Run Status Version 1\n\n3400\n0\n0 0 0 0 \n0\n0\n0\n");
}

TEST_F(AnalyzerTest, PercentCompleteCountsOnlyDuringAnalysesAndPoMeasurements) {
    auto a = Make();
    a->RunStatus().SetOperation(Operation::kAnalyze);
    a->ResetPercentComplete(2);
    for (int i = 0; i < 3; ++i) a->IncrementPercentComplete();
    EXPECT_EQ(a->PercentComplete(), 100);
    a->ResetPercentComplete(0);
    a->IncrementPercentComplete();
    EXPECT_EQ(a->PercentComplete(), 100);
    a->ResetPercentComplete(3);
    a->IncrementPercentComplete();
    EXPECT_EQ(a->PercentComplete(), 33);
    a->RunStatus().SetOperation(3407);
    a->ResetPercentComplete(2);
    a->IncrementPercentComplete();
    EXPECT_EQ(a->PercentComplete(), 0);
    EXPECT_EQ(a->RunStatus().ErrorType(), 3803);
    a->RunStatus().SetOperation(Operation::kIdle);
    EXPECT_EQ(a->RunStatus().ErrorType(), 3800);
}

TEST_F(AnalyzerTest, QuantityCorrectionNeedsBothPairsAndADifferentialSpan) {
    CQadsCorrection c;
    EXPECT_DOUBLE_EQ(c.Correct(10.0, 2.0), 10.0);
    c.SetUnbalanced(10.0, 0.0);
    c.SetBalanced(12.0, 0.5);
    EXPECT_DOUBLE_EQ(c.Correct(10.0, 2.0), 10.0);  // 0.5 apart: unchanged
    c.SetBalanced(12.0, 4.0);
    EXPECT_DOUBLE_EQ(c.Correct(10.0, 2.0), 10.0 - 2.0 * 2.0 / 4.0);
    c.SetUnbalanced(10.0, 0.0);  // forgets the balanced pair
    EXPECT_FALSE(c.IsInitialized());
}

// ---- readings ------------------------------------------------------------------------------

TEST_F(AnalyzerTest, ReadingsOutOfRangeThrowTheirOwnErrorsExceptInDiagnostics) {
    auto a = Make();
    module.sampleCounts = 16777214;
    EXPECT_NO_THROW(a->GetSamplePressure(false));
    module.sampleCounts = 16777215;
    try {
        a->GetSamplePressure(false);
        ADD_FAILURE() << "no range error";
    } catch (const CTransducerRangeError& e) {
        EXPECT_EQ(e.LogMessage(), 13);
        EXPECT_EQ(e.Type(), CTransducerRangeError::eOverRange);
    }
    module.sampleCounts = 1000000;
    module.tempCounts = 0;
    try {
        a->GetQuantityAdsorbed(false);
        ADD_FAILURE() << "no range error";
    } catch (const CTransducerRangeError& e) {
        EXPECT_EQ(e.LogMessage(), 18);
        EXPECT_EQ(e.Type(), CTransducerRangeError::eUnderRange);
    }
    a->RunStatus().SetTask(CRunStatus::eDiagnostic);
    EXPECT_NO_THROW(a->GetQuantityAdsorbed(false));
    module.tempCounts = 3372700;
    module.qads = 1.5;
    a->RunStatus().SetQuantityOffset(12.5);
    EXPECT_DOUBLE_EQ(a->GetQuantityAdsorbed(false).Value(), 14.0);
}

TEST_F(AnalyzerTest, ToleranceIsAbsoluteOrPercentOfTheSecond) {
    DPressure a(100.0, -99.9, 1000.0), b(101.0, -99.9, 1000.0), abs(0.5, -99.9, 1000.0);
    EXPECT_TRUE(CAnalyzer::WithinTolerance(a, b, 1.0, abs));
    EXPECT_FALSE(CAnalyzer::WithinTolerance(a, b, 0.5, abs));
    EXPECT_TRUE(CAnalyzer::WithinTolerance(a, b, 0.0, DPressure(1.0, -99.9, 1000.0)));
}

TEST_F(AnalyzerTest, ManualCommandsReachTheModule) {
    auto a = Make();
    a->HandleCommand('b', 1.0);
    EXPECT_EQ(module.valves[CComManualTypes::ePoValve], eValveOpen);
    a->HandleCommand('7', 0.0);
    EXPECT_EQ(module.direction, eServoDirection1);
    a->HandleCommand('7', 2.5);
    EXPECT_EQ(module.direction, eServoDirection0);
    a->HandleCommand('3', 1.0);
    EXPECT_EQ(module.valves[3], eValveOpen);
    EXPECT_EQ(module.valves[4], eValveOpen);
    EValveState before[10];
    std::memcpy(before, module.valves, sizeof before);
    a->HandleCommand('9', 1.0);
    EXPECT_EQ(std::memcmp(before, module.valves, sizeof before), 0);
    a->HandleCommand('z');
    ASSERT_EQ(module.zeroed.size(), 1u);
    EXPECT_EQ(module.zeroed[0], (std::vector<bool>{true, false, false, true}));
}

// The equilibration display's rate, from a smoother of the recent readings.
TEST_F(AnalyzerTest, EquilibrationDisplayShowsTheSmoothedRateWhileItFits) {
    struct SCase {
        const char* name;
        int count;
        double first, step;
        bool absolute;
        const char* rate;  // the right-hand text of the display's last line
    };
    const SCase cases[] = {
        {"not yet full", 10, 100.0, 1.0, false, "R="},
        {"relative, percent per reading", 11, 100.0, 1.0, false, "R= 0.952 %"},
        {"absolute, change per reading", 11, 100.0, 1.5, true, "R=  1.50"},
        {"too fast to show", 11, -5.0, 1.0, false, "R="},
    };
    auto a = Make();
    a->RunStatus().SetOperation(Operation::kAnalyze);
    for (const SCase& c : cases) {
        CNumSmoothSG filter(11);
        for (int i = 0; i < c.count; ++i) filter.AddPoint(c.first + c.step * i);
        a->ShowEquilibration(filter, "", true, c.absolute);
        const std::string& line = base.lines[2];
        const std::string expected = c.rate;
        ASSERT_GE(line.size(), expected.size()) << c.name;
        // Right-aligned: the line ends with the rate text, and nothing of a rate follows "R=".
        std::string tail = line.substr(line.rfind("R="));
        while (!tail.empty() && tail.back() == ' ') tail.pop_back();
        EXPECT_EQ(tail, expected) << c.name << ": |" << line << "|";
    }
}

// ---- waits ---------------------------------------------------------------------------------

TEST_F(AnalyzerTest, WaitRunsOnTheClockAndEscapeWithEnterCancels) {
    auto a = Make();
    uint32_t t0 = clock.now;
    EXPECT_TRUE(a->Wait(0.0));
    EXPECT_EQ(clock.now, t0);
    EXPECT_TRUE(a->Wait(2.0));
    EXPECT_GE(clock.now - t0, 2000u);
    EXPECT_LT(clock.now - t0, 2300u);
    // ESCAPE, then anything but ENTER at the confirmation: the wait goes on.
    base.keys = {KEY_ESCAPE, KEY_BACK};
    EXPECT_TRUE(a->Wait(1.0));
    base.keys = {KEY_ESCAPE, KEY_ENTER};
    EXPECT_FALSE(a->Wait(10.0));
    ASSERT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes.back(), eLogOperatorCancelled);
}

// The warm-up cannot be cancelled, so [ESCAPE] does not ask: no confirmation, no cancel error,
// the warm-up runs to its end.
TEST_F(AnalyzerTest, WarmUpRefusesEscapeWithoutOfferingACancel) {
    auto a = Make();
    module.elevator = 1;  // lowering
    const uint32_t t0 = clock.now;
    module.onRead = [&] {
        if (clock.now - t0 > 3000) module.elevator = 0;
    };
    base.keys = {KEY_ESCAPE, KEY_ENTER};
    a->WarmUp();
    EXPECT_EQ(module.elevator, 0);
    EXPECT_TRUE(log.codes.empty());
    EXPECT_TRUE(CMessageQueue::Instance().Queue(CMessageQueue::eErrors).empty());
    EXPECT_GE(base.beeps, 1);
    // Waits outside the warm-up still offer it.
    base.keys = {KEY_ESCAPE, KEY_ENTER};
    EXPECT_FALSE(a->Wait(1.0));
    EXPECT_EQ(log.codes, std::vector<int>{eLogOperatorCancelled});
}

// The end of an operation goes to the module as commands, and a module that does not answer
// hears none of them: once it answers again the whole ending is sent anew, venting as the end
// of the operation it missed vents, before anything else; an ending it heard is not repeated.
TEST_F(AnalyzerTest, AnEndingTheModuleDidNotHearIsSentOnceItAnswersAgain) {
    struct SCase {
        const char* name;
        int operation;
        double po;    // the Po tube's pressure the operation left (mmHg)
        bool poVent;  // the Po tube is let down through the Po valve
        bool silent;  // the module did not answer while the operation ended
    } const cases[] = {
        // A Po measurement's end always vents, whatever the pressures: the ending must be that
        // of the Po measurement, not of the idle module it finds.
        {"Po measurement", Operation::kPoTube, 700.0, false, true},
        {"calibration, Po tube full", Operation::kCalFirst, 900.0, true, true},
        {"Po measurement heard", Operation::kPoTube, 700.0, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = Make();
        module.sample = 153.0;
        module.po = c.po;
        module.qads = 0.0;
        module.answers = !c.silent;
        a->RunStatus().SetOperation(c.operation);
        a->Terminate(false);
        ASSERT_EQ(a->RunStatus().Operation(), Operation::kIdle);
        // What a module that heard nothing still holds: the operation's valves and gas.
        if (c.silent) {
            for (EValveState& v : module.valves) v = eValveClosed;
            module.servoOn = false;
            module.balance = false;
            module.target = 0.0;
            module.elevator = 4;
        }
        EXPECT_FALSE(a->SendMissedEnding()) << "sent while the module is silent";
        module.answers = true;
        bool poVented = false, backfilled = false;
        module.onValve = [&](CComManualTypes::EValve v, EValveState state) {
            if (state != eValveOpen) return;
            if (v == CComManualTypes::ePoValve) {
                poVented = true;
                module.po = 700.0;
            }
            if (v == CComManualTypes::eAdsorptive) backfilled = true;
        };
        EXPECT_EQ(a->SendMissedEnding(), c.silent);
        EXPECT_FALSE(a->SendMissedEnding()) << "sent twice";
        module.onValve = nullptr;
        if (!c.silent) continue;
        EXPECT_EQ(poVented, c.poVent);
        EXPECT_TRUE(backfilled) << "the sample side is let up to atmospheric";
        EXPECT_EQ(module.po, 700.0);
        // The idle state of an ended operation.
        EXPECT_EQ(module.elevator, 0);
        for (CComManualTypes::EValve v :
             {CComManualTypes::eVacuum, CComManualTypes::eValve4b, CComManualTypes::eValve4s})
            EXPECT_EQ(module.valves[v], eValveOpen) << v;
        for (CComManualTypes::EValve v :
             {CComManualTypes::eAdsorptive, CComManualTypes::eHelium, CComManualTypes::eValve5b,
              CComManualTypes::eValve5s, CComManualTypes::ePoValve})
            EXPECT_EQ(module.valves[v], eValveClosed) << v;
        EXPECT_TRUE(module.servoOn);
        EXPECT_EQ(module.direction, eServoDirection1);
        EXPECT_EQ(module.target, 780.0);
        EXPECT_TRUE(module.balance);
        EXPECT_EQ(a->RunStatus().Operation(), Operation::kIdle);
        EXPECT_EQ(a->RunStatus().Task(), CRunStatus::eNone);
    }
}

TEST_F(AnalyzerTest, LabelledWaitCountsDownFiveStepsASecond) {
    auto a = Make();
    uint32_t t0 = clock.now;
    EXPECT_TRUE(a->Wait(3415, ISeconds(0)));
    EXPECT_EQ(clock.now, t0);
    EXPECT_TRUE(a->Wait(3415, ISeconds(3)));
    EXPECT_GE(clock.now - t0, 3000u);
    EXPECT_LT(clock.now - t0, 3500u);
}

TEST_F(AnalyzerTest, ElevatorThatNeverRisesTimesOutAfterItsLimit) {
    for (bool tall : {false, true}) {
        module.tall = tall;
        module.elevator = 2;
        auto a = Make();
        uint32_t t0 = clock.now;
        EXPECT_FALSE(a->WaitForElevatorUp());
        double s = (clock.now - t0) / 1000.0;
        // The 5-s error display comes on top of the limit.
        EXPECT_NEAR(s, tall ? 95.0 : 35.0, 1.5) << tall;
        EXPECT_EQ(log.codes.back(), eLogElevatorTimeout);
    }
}

// ---- limits --------------------------------------------------------------------------------

TEST_F(AnalyzerTest, EquilibrationThatNeverSettlesEndsWithADosingTimeout) {
    auto a = Make();
    CAnalyzer::SetEquilibrationLimitForTest(600);
    // The pressure reaches the target at once; the quantity keeps drifting (a leak).
    module.sample = 100.0;
    double q = 0.0;
    module.onQuantity = [&] {
        q += 0.05;
        module.qads = q;
    };
    uint32_t t0 = clock.now;
    EXPECT_FALSE(a->DoseAndEquilibrate(DPressure(100.0, -99.9, 1000.0), ISeconds(5)));
    EXPECT_EQ(log.codes.back(), eLogDosingTimeout);
    // The limit, plus the interval, a reservoir refill and the error display at most.
    EXPECT_LT((clock.now - t0) / 1000.0, 800.0);
}

TEST_F(AnalyzerTest, ThoroughReservoirEvacuationStopsAtItsLimitWhenNeverStable) {
    auto a = Make();
    double q = 0.0;
    // Readings that never settle: every one a new value.
    module.onQuantity = [&] { module.qads = (q += 0.01); };
    uint32_t t0 = clock.now;
    EXPECT_TRUE(a->EvacuateReservoirs(true));
    double s = (clock.now - t0) / 1000.0;
    EXPECT_GT(s, 60.0);
    EXPECT_LT(s, 60.0 + 600.0 + 20.0);
}

// The leak test checks the closed sample side once a second against the pressure it started at;
// only three checks above the allowed rise in a row fail it.
TEST_F(AnalyzerTest, LeakTestFailsOnlyOnThreeChecksInARowAboveTheAllowedRise) {
    struct SCase {
        const char* name;
        std::vector<double> rise;  // rise over the start at each second's check
        bool passes;
    };
    const double above = 0.05, within = 0.02, at = 0.04;
    const SCase cases[] = {
        {"broken runs of two", {above, above, within, above, above}, true},
        {"three in a row", {within, above, above, above, within}, false},
        {"exactly the allowed rise", {at, at, at, at, at}, true},
    };
    for (const SCase& c : cases) {
        log.codes.clear();
        CMessageQueue::Instance().Clear();
        auto a = Make();
        const uint32_t t0 = clock.now;
        bool started = false;
        module.onRead = [&] {
            // The first reading is the start pressure; later ones follow the second of the test.
            size_t k = (clock.now - t0) / 1000;
            module.sample = 0.01 + (started && k < c.rise.size() ? c.rise[k] : 0.0);
            started = true;
        };
        EXPECT_EQ(a->LeakTest(ISeconds(5), 0.04), c.passes) << c.name;
        module.onRead = nullptr;
        const auto& errors = CMessageQueue::Instance().Queue(CMessageQueue::eErrors);
        if (c.passes) {
            EXPECT_TRUE(log.codes.empty()) << c.name;
            EXPECT_TRUE(errors.empty()) << c.name;
            EXPECT_NEAR((clock.now - t0) / 1000.0, 5.0, 0.3) << c.name;
        } else {
            ASSERT_EQ(log.codes, std::vector<int>{eLogLeakTestFailed}) << c.name;
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_NE(errors.front().FirstLine().find("Leak test"), std::string::npos)
                << errors.front().FirstLine();
            // Failed at the fourth second's check, then the error shown for 5 s.
            EXPECT_NEAR((clock.now - t0) / 1000.0, 3.2 + 5.0, 0.3) << c.name;
        }
    }
    // No time to test: nothing is read or waited for.
    auto a = Make();
    const uint32_t t0 = clock.now;
    EXPECT_TRUE(a->LeakTest(ISeconds(0), 0.04));
    EXPECT_EQ(clock.now, t0);
}

// ---- evacuation and reservoirs -------------------------------------------------------------

// The evacuation's phases against a sample pressure that stays where it is: the restricted
// phase's limit follows the start pressure and the rate; the unrestricted phase's 180 s end an
// analysis but not a calibration; a calibration zeroes nothing.
TEST_F(AnalyzerTest, EvacuationLimitsAndZeroingFollowTheOperation) {
    struct SCase {
        const char* name;
        int operation;
        double pressure;
        bool ok;
        double seconds;  // from the start, the error display included
    };
    const SCase cases[] = {
        // (700 - 10) / 1 + 300 = 990 s of restricted evacuation after the first 15 s.
        {"restricted limit", Operation::kAnalyze, 700.0, false, 15.0 + 990.2 + 5.0},
        {"unrestricted limit", Operation::kAnalyze, 8.0, false, 15.0 + 180.2 + 5.0},
        {"calibration goes on", Operation::kCalFirst, 8.0, true, 15.0 + 180.2},
        {"already evacuated", Operation::kAnalyze, 3.0, true, 15.0},
    };
    for (const SCase& c : cases) {
        log.codes.clear();
        module.zeroed.clear();
        module.sample = c.pressure;
        auto a = Make();
        a->RunStatus().SetOperation(c.operation);
        const uint32_t t0 = clock.now;
        EXPECT_EQ(a->Evacuate(60.0, 0, false, false, false, false), c.ok) << c.name;
        EXPECT_NEAR((clock.now - t0) / 1000.0, c.seconds, 0.5) << c.name;
        if (c.ok) {
            EXPECT_TRUE(log.codes.empty()) << c.name;
        } else {
            EXPECT_EQ(log.codes, std::vector<int>{eLogEvacuationTimeout}) << c.name;
        }
        // The transducers are zeroed at the end of an analysis's evacuation only: sample and
        // balance, not the Po transducer without the Po tube.
        const bool zeroes = c.ok && c.operation == Operation::kAnalyze;
        ASSERT_EQ(module.zeroed.size(), zeroes ? 1u : 0u) << c.name;
        if (zeroes) {
            EXPECT_EQ(module.zeroed[0], (std::vector<bool>{true, false, true, false}));
        }
        a->RunStatus().SetOperation(Operation::kIdle);
    }
}

// The reservoir watch refills only outside its working window (its edges belong outside), and a
// forced refill with the quantity transducer under its range is an error.
TEST_F(AnalyzerTest, ReservoirCheckRefillsOutsideItsWindowOnly) {
    struct SCase {
        double q;
        unsigned long counts;
        bool force, ok, refilled;
        int log;
    };
    const SCase cases[] = {
        {95.0, 3200000, false, true, true, 0},
        {-2.75, 3200000, false, true, true, 0},
        {94.9, 3200000, false, true, false, 0},
        {-2.7, 3200000, false, true, false, 0},
        {10.0, 3200000, true, true, true, 0},
        {150.0, 59999, false, true, false, 0},
        {150.0, 59999, true, false, false, eLogQuantityUnderrange},
    };
    for (const SCase& c : cases) {
        log.codes.clear();
        module.qads = c.q;
        module.qCounts = c.counts;
        auto a = Make();
        bool refilled = !c.refilled;
        EXPECT_EQ(a->CheckReservoirs(c.force, false, &refilled), c.ok) << c.q << " " << c.force;
        EXPECT_EQ(refilled, c.refilled) << c.q << " " << c.force;
        EXPECT_EQ(log.codes, c.log ? std::vector<int>{c.log} : std::vector<int>{}) << c.q;
    }
}

TEST_F(AnalyzerTest, PreliminaryStepsCountTheFreeSpaceMeasurementAndThePoPhases) {
    struct SCase {
        int freeSpace, po, steps;
    };
    const SCase cases[] = {{Choice::kFreeSpaceNone, Choice::kPoEntered, 3},
                           {Choice::kFreeSpaceMeasure, Choice::kPoDuringAnalysis, 9},
                           {Choice::kFreeSpaceMeasure, Choice::kPoEntered, 7},
                           {Choice::kFreeSpaceCalculate, Choice::kPoDuringAnalysis, 5}};
    for (const SCase& c : cases) {
        SRunSetup::Current().eFreeSpace = c.freeSpace;
        auto a = Make();
        SSampleInformation s = a->CollectedData().SampleInformation();
        s.ePoChoice = c.po;
        a->SetSampleInformation(s);
        EXPECT_EQ(a->NumberOfPreliminaryAnalysisSteps(), c.steps) << c.freeSpace << " " << c.po;
    }
}

// A calibration that ended abnormally: marked so for the desktop program, idle again with three
// beeps, and nothing of an analysis (no data file) written.
TEST_F(AnalyzerTest, AnAbnormalEndOfACalibrationIsMarkedAndWritesNoData) {
    auto a = Make();
    a->RunStatus().SetOperation(Operation::kCalFirst);
    a->Terminate(false);
    EXPECT_EQ(StateAt<uint32_t>(8), 3u);
    EXPECT_EQ(a->RunStatus().Operation(), Operation::kIdle);
    EXPECT_GE(base.beeps, 3);
    EXPECT_TRUE(a->CollectedData().FilePath().empty());
    EXPECT_TRUE(DataFileListing(m_root.Dir() + "/var/opt/lib/6573/data/T1/", {}).empty());
}

TEST_F(AnalyzerTest, ZeroScanTimeBudgetKeepsTheRampFinite) {
    SRunSetup& g = SRunSetup::Current();
    g.adAdsorption = {0.1};
    g.adDesorption.clear();
    g.eFreeSpace = Choice::kFreeSpaceNone;
    auto a = Make();
    SSampleInformation s = a->CollectedData().SampleInformation();
    s.eAnalysisMode = Choice::kModeScan;
    s.iScanTimeMin = 0;
    s.ePoChoice = Choice::kPoEntered;
    s.dPoMmHg = 760.0;
    a->SetSampleInformation(s);
    a->RunStatus().SetOperation(Operation::kAnalyze);
    // The pressure follows the servo target; the quantity is steady.
    module.onRead = [&] { module.sample = module.target; };
    module.qads = 5.0;
    ASSERT_TRUE(a->CollectAdsorptionData());
    ASSERT_EQ(a->CollectedData().NumberOfPoints(), 1u);
    EXPECT_TRUE(std::isfinite(a->CollectedData().Points()[0].dPressureMmHg));
    EXPECT_NEAR(a->CollectedData().Points()[0].dPressureMmHg, 76.0, 0.01);
}

// A scan of ten minutes to one target of 0.3 x 760 mmHg ramps over the budget of scan time x 60
// less 0.8 s per target, 599.2 s of the clock, however long each pass of the ramp takes: on an idle
// module a pass is about a second; on a busy one every reading costs time (here 1.5 s), and a
// ramp counted in passes would take several times as long.
TEST_F(AnalyzerTest, AScanRampsOverTheScanTimeHoweverLongItsPassesTake) {
    for (const uint32_t readingMs : {0u, 1500u}) {
        SCOPED_TRACE(testing::Message() << readingMs << " ms per reading");
        SRunSetup& g = SRunSetup::Current();
        g.adAdsorption = {0.3};
        g.adDesorption.clear();
        g.eFreeSpace = Choice::kFreeSpaceNone;
        auto a = Make();
        SSampleInformation s = a->CollectedData().SampleInformation();
        s.eAnalysisMode = Choice::kModeScan;
        s.iScanTimeMin = 10;
        s.ePoChoice = Choice::kPoEntered;
        s.dPoMmHg = 760.0;
        a->SetSampleInformation(s);
        a->RunStatus().SetOperation(Operation::kAnalyze);
        const double last = 0.3 * 760.0;
        uint32_t rampStart = 0, rampEnd = 0;
        module.sample = 0.0;
        module.servoOn = false;
        module.target = 0.0;
        module.onRead = [&] {
            clock.now += readingMs;
            if (!module.servoOn) return;
            module.sample = module.target;
            if (rampStart == 0) rampStart = clock.now;
            if (rampEnd == 0 && module.target >= last - 1e-9) rampEnd = clock.now;
        };
        module.qads = 5.0;
        ASSERT_TRUE(a->CollectAdsorptionData());
        ASSERT_NE(rampEnd, 0u);
        EXPECT_NEAR((rampEnd - rampStart) / 1000.0, 599.2, 15.0);
        ASSERT_EQ(a->CollectedData().NumberOfPoints(), 1u);
        EXPECT_NEAR(a->CollectedData().Points()[0].dPressureMmHg, last, 0.01);
        module.onRead = nullptr;
    }
}

// With Po measured for each point, the target 0.05 is dosed with the previous point's Po (1000.0
// mmHg, to 50.0 mmHg) while the point keeps its own reading, 1000.3: its P/Po is 50.0 / 1000.3 =
// 0.049985 (by hand), below the surface-area range 0.05-0.30, and it is not assigned to it; the
// next point, 0.1 of 1000.3 over 1000.3, is.
TEST_F(AnalyzerTest, APointIsAssignedToARangeByItsOwnRelativePressure) {
    SRunSetup& g = SRunSetup::Current();
    g.adAdsorption = {0.04, 0.05, 0.1};
    g.adDesorption.clear();
    g.eFreeSpace = Choice::kFreeSpaceNone;
    auto a = Make();
    SSampleInformation s = a->CollectedData().SampleInformation();
    s.eAnalysisMode = Choice::kModeScan;
    s.iScanTimeMin = 10;
    s.ePoChoice = Choice::kPoDuringAnalysis;
    s.dPoMmHg = 1000.0;
    a->SetSampleInformation(s);
    // The range of the sample's setup group, which every page printed during the run follows.
    SSetupOptions::ResetInstance();
    struct SSetupBack {
        ~SSetupBack() { SSetupOptions::ResetInstance(); }
    } back;
    SReportOptions& o =
        SSetupOptions::Instance()->Group(static_cast<unsigned>(s.iSetupGroup)).cReport;
    o.cAreaFrom.SetValue(0.05);
    o.cAreaTo.SetValue(0.30);
    g.dSurfaceAreaLow = 0.05;
    g.dSurfaceAreaHigh = 0.30;
    a->RunStatus().SetOperation(Operation::kAnalyze);
    module.sample = 0.0;
    module.po = 1000.0;
    module.onRead = [&] {
        if (module.servoOn) module.sample = module.target;
        // The Po tube reads a little higher from the second point on.
        if (module.target > 45.0) module.po = 1000.3;
    };
    module.qads = 5.0;
    ASSERT_TRUE(a->CollectAdsorptionData());
    const auto& p = a->CollectedData().Points();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[1].dPressureMmHg, 50.0, 1e-6);
    EXPECT_NEAR(p[1].dPoMmHg, 1000.3, 1e-6);
    EXPECT_EQ(p[1].ulAssignment & 1u, 0u) << "P/Po 0.049985 lies below 0.05";
    EXPECT_EQ(p[2].ulAssignment & 1u, 1u);
    EXPECT_EQ(p[0].ulAssignment & 1u, 0u);
}

// ---- start-up ------------------------------------------------------------------------------

TEST_F(AnalyzerTest, RestartDuringAnAnalysisReportsItInterruptedAndKeepsItsData) {
    std::string file;
    {
        auto a = Make();
        a->RunStatus().SetOperation(Operation::kAnalyze);
        // The points are being collected when the power goes: the stage is on disk with the
        // operation, not only in the shared block that the restart begins anew.
        a->RunStatus().SetAnalysisStage(2);
        CCollectedData& d = a->CollectedData();
        d.SetStartOfAnalysis("T1");
        for (double p : {76.0, 152.0}) {
            SDataPoint pt;
            pt.dPressureMmHg = p;
            pt.dQuantityCm3Stp = p / 100.0;
            pt.dPoMmHg = 760.0;
            d.AddDataPoint(pt);
        }
        ASSERT_TRUE(d.Save(true));
        file = d.FilePath();
    }
    std::memset(shared.sInfo.abOperationState, 0, sizeof shared.sInfo.abOperationState);
    module.valves[0] = module.valves[3] = module.valves[4] = eValveOpen;
    module.qCounts = 3200000;
    auto a = Make();
    a->LoadDataSetsFromDisk();
    a->Initialize();
    EXPECT_EQ(a->RunStatus().Operation(), Operation::kIdle);
    EXPECT_EQ(StateAt<uint32_t>(8), 3u);  // ended abnormally
    ASSERT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes.front(), eLogPowerFailure);
    const auto& errors = CMessageQueue::Instance().Queue(CMessageQueue::eErrors);
    ASSERT_FALSE(errors.empty());
    // The progress reached: the two points of the interrupted run.
    EXPECT_EQ(errors.front().SecondLine().rfind("2/", 0), 0u) << errors.front().SecondLine();
    // The run's own file is ended with its points; no second file was started.
    EXPECT_EQ(a->CollectedData().FilePath(), file);
    CCollectedData reread("6573", "T1");
    ASSERT_TRUE(reread.Load()) << ReadTextFile(file);
    EXPECT_TRUE(reread.Ended());
    EXPECT_EQ(reread.NumberOfPoints(), 2u);
    EXPECT_EQ(DataFileListing(m_root.Dir() + "/var/opt/lib/6573/data/T1/", {}).size(), 1u);
    // Cut off by the power failure, on disk and on its page: never "Completed".
    EXPECT_EQ(reread.CutOff(), eLogPowerFailure);
    std::ostringstream page;
    a->SendReport(page, true);
    EXPECT_NE(page.str().find("Power fail: "), std::string::npos) << page.str();
    EXPECT_EQ(page.str().find("Completed:"), std::string::npos) << page.str();
    const auto& results = CMessageQueue::Instance().Queue(CMessageQueue::eResults);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.front().FirstLine() + "|" + results.front().SecondLine(),
              "Run cut off:|Power Fail");
}

// The stage of an analysis reaches the run-status file as it changes, so that a restart knows
// whether the run it ends had begun collecting.
TEST_F(AnalyzerTest, TheAnalysisStageIsOnDiskAsSoonAsItChanges) {
    auto a = Make();
    a->RunStatus().SetOperation(Operation::kAnalyze);
    for (uint32_t stage : {1u, 2u, 3u}) {
        a->RunStatus().SetAnalysisStage(stage);
        EXPECT_EQ(
            ReadTextFile(a->RunStatus().FilePath()),
            "Run Status Version 1\n\n3404\n0\n0 0 0 0 \n0\n0\n" + std::to_string(stage) + "\n");
    }
}

// A restart during an operation that is no analysis (a Zero Test, a Po measurement) names the
// operation that was cut off; the data set of the earlier, finished analysis is not its progress
// and stays as it was, ended and unchanged.
TEST_F(AnalyzerTest, RestartDuringAnotherOperationNamesItAndLeavesTheEarlierAnalysis) {
    struct SCase {
        int operation;
        const char* named;
    } cases[] = {{4507, "Zero Test"}, {Operation::kPoTube, "Po"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.named);
        CMessageQueue::Instance().Clear();
        std::string text;
        {
            auto a = Make();
            CCollectedData& d = a->CollectedData();
            d.SetStartOfAnalysis("T1");
            for (double p : {76.0, 152.0}) {
                SDataPoint pt;
                pt.dPressureMmHg = p;
                pt.dQuantityCm3Stp = p / 100.0;
                pt.dPoMmHg = 760.0;
                d.AddDataPoint(pt);
            }
            d.SetEndOfAnalysis();
            ASSERT_TRUE(d.Save(true));
            text = ReadTextFile(d.FilePath());
            a->RunStatus().SetOperation(c.operation);
        }
        module.valves[0] = module.valves[3] = module.valves[4] = eValveOpen;
        auto a = Make();
        a->LoadDataSetsFromDisk();
        a->Initialize();
        EXPECT_EQ(a->RunStatus().Operation(), Operation::kIdle);
        const auto& errors = CMessageQueue::Instance().Queue(CMessageQueue::eErrors);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().FirstLine().find("Power Fail") != std::string::npos, true)
            << errors.front().FirstLine();
        EXPECT_NE(errors.front().SecondLine().find(c.named), std::string::npos)
            << errors.front().SecondLine();
        EXPECT_EQ(errors.front().SecondLine().find("completed"), std::string::npos);
        EXPECT_EQ(ReadTextFile(a->CollectedData().FilePath()), text);
        EXPECT_TRUE(CMessageQueue::Instance().Queue(CMessageQueue::eResults).empty());
    }
}

// A restarted module takes up its newest data set: the points, the sample and the free space as
// saved, and later saves go on in the same file.
TEST_F(AnalyzerTest, RestartMakesTheNewestDataSetCurrent) {
    const double pressures[] = {76.1234, 152.2468, 100.5};
    {
        auto a = Make();
        CCollectedData& d = a->CollectedData();
        for (int set = 0; set < 2; ++set) {
            SSampleInformation s = d.SampleInformation();
            s.sSampleId = set == 0 ? "older" : "Alumina\nlot 7";
            s.dMassG = 0.2543;
            s.dPoMmHg = 758.25;
            s.dBathTemperatureK = 77.35;
            s.iSetupGroup = 3;
            s.sGroupId = "Group \"three\"";
            d.SetSampleInformation(s);
            d.SetStartOfAnalysis("T1");
            d.SetFreeSpace(0.0412345);
            for (int i = 0; i < 2 + set; ++i) {
                SDataPoint p;
                p.dPressureMmHg = pressures[i];
                p.dQuantityCm3Stp = 12.34567 + i;
                p.dPoMmHg = 758.5;
                p.dPortDifferential = -0.125;
                p.ulElapsedMs = 60000u * static_cast<uint32_t>(i);
                p.ulAssignment = 3;
                p.fDesorption = i == 2;
                d.AddDataPoint(p);
            }
            if (set == 1) d.SetEndOfAnalysis();
            ASSERT_TRUE(d.Save(true));
        }
    }
    auto a = Make();
    EXPECT_EQ(a->CollectedData().NumberOfPoints(), 0u);
    a->LoadDataSetsFromDisk();
    const CCollectedData& d = a->CollectedData();
    EXPECT_TRUE(CMessageQueue::Instance().Queue(CMessageQueue::eErrors).empty());
    ASSERT_EQ(d.NumberOfPoints(), 3u);
    // The identification is read back whole, its line end too: only quotes end it.
    EXPECT_EQ(d.SampleInformation().sSampleId, "Alumina\nlot 7");
    EXPECT_EQ(d.SampleInformation().sGroupId, "Group \"three\"");
    EXPECT_EQ(d.SampleInformation().iSetupGroup, 3);
    EXPECT_DOUBLE_EQ(d.SampleInformation().dMassG, 0.2543);
    EXPECT_DOUBLE_EQ(d.SampleInformation().dPoMmHg, 758.25);
    EXPECT_DOUBLE_EQ(d.SampleInformation().dBathTemperatureK, 77.35);
    EXPECT_NEAR(d.FreeSpace(), 0.0412345, 1e-9);
    EXPECT_TRUE(d.Ended());
    const SDataPoint& last = d.Points()[2];
    EXPECT_NEAR(last.dPressureMmHg, 100.5, 1e-9);
    EXPECT_NEAR(last.dQuantityCm3Stp, 14.34567, 1e-4);
    EXPECT_DOUBLE_EQ(last.dPoMmHg, 758.5);
    EXPECT_DOUBLE_EQ(last.dPortDifferential, -0.125);
    EXPECT_EQ(last.ulElapsedMs, 120000u);
    EXPECT_EQ(last.ulAssignment, 3u);
    EXPECT_TRUE(last.fDesorption);
    EXPECT_FALSE(d.Points()[1].fDesorption);
    // The review's report reads the loaded set.
    EXPECT_EQ(a->GetProgressString().rfind("3/", 0), 0u) << a->GetProgressString();
    const std::string dir = m_root.Dir() + "/var/opt/lib/6573/data/T1/";
    EXPECT_EQ(d.FilePath(), dir + "Alumina-lot 7");
    // The same sample again gets a name of its own.
    ASSERT_TRUE(a->CollectedData().Save(true));
    EXPECT_EQ(a->CollectedData().FilePath(), dir + "Alumina-lot 7-2");
    // Storage cleared (the desktop's re-initialisation): nothing left to take up, and nothing
    // that a later save would write back.
    for (const char* name : {"older", "Alumina-lot 7", "Alumina-lot 7-2"})
        std::remove((dir + name).c_str());
    a->LoadDataSetsFromDisk();
    EXPECT_EQ(a->CollectedData().NumberOfPoints(), 0u);
    EXPECT_TRUE(a->CollectedData().FilePath().empty());
}

// The file as it lies on disk, line by line: version line, sample information, header, and the
// seven lists of the points (the last one their branch).
TEST_F(AnalyzerTest, TheDataFileIsWrittenInTheVersionThreeForm) {
    CCollectedData d("6573", "T1");
    SSampleInformation s;
    s.sSampleId = "  Silica 12  ";
    s.dMassG = 0.5;
    s.dEmptyTubeMassG = 12.25;
    s.dTubeAndSampleMassG = 12.75;
    s.eFreeSpace = Choice::kFreeSpaceMeasure;
    s.dPoMmHg = 760;
    s.ePoChoice = Choice::kPoEntered;
    s.dBathTemperatureK = 77.15;
    s.dEvacuationRateMmHgPerMin = 500;
    s.iEvacuationTimeS = 60;
    s.eAnalysisMode = Choice::kModeEquilibrate;
    s.iEquilibrationTimeS = 5;
    s.iScanTimeMin = 10;
    s.iSetupGroup = 2;
    s.sGroupId = "N2 BET";
    d.SetSampleInformation(s);
    d.SetStartOfAnalysis("T1");
    d.SetFreeSpace(0.0152346);
    SDataPoint p;
    p.dPressureMmHg = 10.5;
    p.dQuantityCm3Stp = 1.5e-05;
    p.dPoMmHg = 760;
    p.ulElapsedMs = 61000;
    p.ulAssignment = 1;
    p.dPortDifferential = -0.25;
    d.AddDataPoint(p);
    p.dPressureMmHg = 20.25;
    p.dQuantityCm3Stp = 2;
    p.ulAssignment = 3;
    d.AddDataPoint(p);
    std::istringstream in(d.FileText());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::vector<std::string> head = {"Collected Data Version 4",
                                           "",
                                           "# == Sample Information ==",
                                           "",
                                           "\"  Silica 12\"",
                                           "0.5",
                                           "12.25",
                                           "12.75",
                                           "902",
                                           "760",
                                           "3101",
                                           "77.15",
                                           "500",
                                           "60",
                                           "1100",
                                           "5",
                                           "10",
                                           "2",
                                           "\"N2 BET\"",
                                           "",
                                           "# == Header Information ==",
                                           "",
                                           "6573",
                                           "T1",
                                           "1"};
    ASSERT_EQ(lines.size(), 48u) << d.FileText();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 25), head);
    EXPECT_EQ(lines[25].size(), 8u);  // hh:mm:ss
    EXPECT_EQ(lines[25][2], ':');
    EXPECT_EQ(lines[26].size(), 8u);  // dd/mm/yy
    EXPECT_EQ(lines[29], "0.0152346");
    EXPECT_EQ(lines[30], "");
    EXPECT_EQ(lines[31], "# == Data ==");
    const std::vector<std::string> data = {
        "2 [ 10.5 20.25 ]", "2 [ 1.5e-05 2 ]",   "2 [ 61000 61000 ]", "2 [ 1 3 ]",
        "2 [ 760 760 ]",    "2 [ -0.25 -0.25 ]", "2 [ 0 0 ]"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 33, lines.begin() + 40), data);
    // Who started the run (the panel, with the default constants), and that nothing cut it off.
    const std::vector<std::string> origin = {"",      "# == Run Origin ==", "",    "0",
                                             "0.162", "0.0015468",          "6.6", "0"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 40, lines.end()), origin);
    // An empty data set writes seven empty lists and reads back empty.
    d.SetStartOfAnalysis("T1");
    EXPECT_NE(d.FileText().find("0 [ ]\n0 [ ]\n0 [ ]\n0 [ ]\n0 [ ]\n0 [ ]\n0 [ ]\n"),
              std::string::npos);
    ASSERT_TRUE(d.Save(true));
    CCollectedData back("6573", "T1");
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.NumberOfPoints(), 0u);
    EXPECT_EQ(back.SampleInformation().sSampleId, "  Silica 12");
}

// What is saved is what was measured: every real of the sample information, the header and the
// points reads back bit for bit (the data set's own text is unchanged by a save and a load), and
// each point keeps its branch, also a first desorption point above the top adsorption pressure
// (the bath's Po rose between the branches).
TEST_F(AnalyzerTest, ASavedDataSetReadsBackAsMeasured) {
    CCollectedData d("6573", "T1");
    SSampleInformation s;
    s.sSampleId = "exact";
    s.dMassG = 0.1 + 0.2;  // 0.30000000000000004
    s.dEmptyTubeMassG = 12.345678912345;
    s.dTubeAndSampleMassG = 1.0 / 3.0;
    s.dPoMmHg = 759.87654321;
    s.dBathTemperatureK = 77.3456789;
    s.dEvacuationRateMmHgPerMin = 1e-300;
    s.fFromDesktop = true;
    s.dMolecularAreaNm2 = 0.1420000001;
    s.dDensityConversion = 0.00155;
    s.dNonidealityPctPerAtm = 4.4e-5;
    d.SetSampleInformation(s);
    d.SetStartOfAnalysis("T1");
    d.SetFreeSpace(-0.000929123456789);
    struct SPoint {
        double pressure, quantity, po, differential;
        bool desorption;
    };
    const SPoint points[] = {
        {114.35116, 9723234.375, 750.0, -0.125000001, false},
        {742.5, 123.456789012, 750.0, 1e-17, false},
        {748.6, 120.0000001, 760.0, 0.0, true},  // above the top adsorption point's pressure
        {600.123456789, 1.7976931348623157e308, 760.0000000001, -2.5e-9, true},
    };
    for (const SPoint& sp : points) {
        SDataPoint p;
        p.dPressureMmHg = sp.pressure;
        p.dQuantityCm3Stp = sp.quantity;
        p.dPoMmHg = sp.po;
        p.dPortDifferential = sp.differential;
        p.fDesorption = sp.desorption;
        d.AddDataPoint(p);
    }
    ASSERT_TRUE(d.Save(true));
    CCollectedData back("6573", "T1");
    ASSERT_TRUE(back.Load());
    // The tube + sample mass is the one the data set derived from the other two.
    s = d.SampleInformation();
    EXPECT_EQ(s.dTubeAndSampleMassG, 12.345678912345 + (0.1 + 0.2));
    const SSampleInformation& b = back.SampleInformation();
    EXPECT_EQ(b.dMassG, s.dMassG);
    EXPECT_EQ(b.dEmptyTubeMassG, s.dEmptyTubeMassG);
    EXPECT_EQ(b.dTubeAndSampleMassG, s.dTubeAndSampleMassG);
    EXPECT_EQ(b.dPoMmHg, s.dPoMmHg);
    EXPECT_EQ(b.dBathTemperatureK, s.dBathTemperatureK);
    EXPECT_EQ(b.dEvacuationRateMmHgPerMin, s.dEvacuationRateMmHgPerMin);
    EXPECT_TRUE(b.fFromDesktop);
    EXPECT_EQ(b.dMolecularAreaNm2, s.dMolecularAreaNm2);
    EXPECT_EQ(b.dDensityConversion, s.dDensityConversion);
    EXPECT_EQ(b.dNonidealityPctPerAtm, s.dNonidealityPctPerAtm);
    EXPECT_EQ(back.FreeSpace(), d.FreeSpace());
    ASSERT_EQ(back.NumberOfPoints(), std::size(points));
    for (size_t i = 0; i < std::size(points); ++i) {
        SCOPED_TRACE(i);
        const SDataPoint& p = back.Points()[i];
        EXPECT_EQ(p.dPressureMmHg, points[i].pressure);
        EXPECT_EQ(p.dQuantityCm3Stp, points[i].quantity);
        EXPECT_EQ(p.dPoMmHg, points[i].po);
        EXPECT_EQ(p.dPortDifferential, points[i].differential);
        EXPECT_EQ(p.fDesorption, points[i].desorption);
    }
    EXPECT_EQ(back.Text(), d.Text());
    // A second round writes the same bytes.
    EXPECT_EQ(back.FileText(), d.FileText());
}

// A reading that is no number (a gauge that failed, a free space of a zero density) is saved as
// such and read back: the data set stays whole instead of being refused and set aside with
// every point of the run. Each case puts one such value into one field of an otherwise ordinary
// data set.
TEST_F(AnalyzerTest, ADataSetHoldingValuesThatAreNoNumbersReadsBackWhole) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct SCase {
        const char* field;
        double value;
    };
    const SCase cases[] = {{"pressure", nan},  {"quantity", inf},     {"quantity", -nan},
                           {"po", -inf},       {"differential", nan}, {"free space", inf},
                           {"sample po", nan}, {"sample mass", -inf}};
    // Bit for bit, but any NaN of the same sign is the NaN that was saved.
    auto same = [](double a, double b) {
        return std::isnan(a) ? std::isnan(b) && std::signbit(a) == std::signbit(b)
                             : std::memcmp(&a, &b, sizeof a) == 0;
    };
    const std::string dir = m_root.Dir() + "/var/opt/lib/6573/data/T1/";
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
        const std::string field = c.field;
        CCollectedData d("6573", "T1");
        SSampleInformation s;
        s.sSampleId = "gauge";
        if (field == "sample po") s.dPoMmHg = c.value;
        if (field == "sample mass") s.dMassG = c.value;
        d.SetSampleInformation(s);
        d.SetStartOfAnalysis("T1");
        d.SetFreeSpace(field == "free space" ? c.value : 0.125);
        for (int i = 0; i < 3; ++i) {
            SDataPoint p;
            p.dPressureMmHg = 100.0 * (i + 1);
            p.dQuantityCm3Stp = 2.5 * (i + 1);
            p.dPoMmHg = 760.0;
            p.dPortDifferential = 0.5;
            if (i == 1) {
                if (field == "pressure") p.dPressureMmHg = c.value;
                if (field == "quantity") p.dQuantityCm3Stp = c.value;
                if (field == "po") p.dPoMmHg = c.value;
                if (field == "differential") p.dPortDifferential = c.value;
            }
            d.AddDataPoint(p);
        }
        ASSERT_TRUE(d.Save(true));
        CCollectedData back("6573", "T1");
        ASSERT_TRUE(back.Load()) << d.FileText();
        ASSERT_EQ(back.NumberOfPoints(), 3u);
        EXPECT_FALSE(std::filesystem::exists(dir + ".gauge.damaged"));
        for (size_t i = 0; i < 3; ++i) {
            const SDataPoint& p = d.Points()[i];
            const SDataPoint& q = back.Points()[i];
            EXPECT_TRUE(same(p.dPressureMmHg, q.dPressureMmHg)) << i;
            EXPECT_TRUE(same(p.dQuantityCm3Stp, q.dQuantityCm3Stp)) << i;
            EXPECT_TRUE(same(p.dPoMmHg, q.dPoMmHg)) << i;
            EXPECT_TRUE(same(p.dPortDifferential, q.dPortDifferential)) << i;
        }
        EXPECT_TRUE(same(back.FreeSpace(), d.FreeSpace()));
        EXPECT_TRUE(same(back.SampleInformation().dPoMmHg, d.SampleInformation().dPoMmHg));
        EXPECT_TRUE(same(back.SampleInformation().dMassG, d.SampleInformation().dMassG));
        // Saved again, the file is the same.
        EXPECT_EQ(back.FileText(), d.FileText());
    }
}

// The file keeps two digits of a stamp's year: a data set stamped before 2000 (a controller whose
// clock was never set starts at 1970; a data set without an end is stamped 0) reads back with its
// stamps, not a century later.
TEST_F(AnalyzerTest, StampsBeforeTheYear2000ReadBackAsSaved) {
    const struct {
        const char* what;
        int64_t start, end;
    } cases[] = {{"no end", 1706781600, 0},          // 2024-02-01 10:00 UTC
                 {"clock never set", 86400, 90061},  // 1970-01-02, 1970-01-02 01:01:01
                 {"1999", 946684799, 946684799},     // 1999-12-31 23:59:59 UTC
                 {"2068", 3124137600, 3124137600}};  // 2068-12-31 UTC
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = m_root.Dir() + "/var/opt/lib/6573/data/T1/";
        ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
        // The stamps as the file holds them, local time of this process.
        auto line = [](int64_t when) {
            const time_t t = static_cast<time_t>(when);
            std::tm tm{};
            localtime_r(&t, &tm);
            char text[64];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d\n%02d/%02d/%02d\n", tm.tm_hour,
                          tm.tm_min, tm.tm_sec, tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
            return std::string(text);
        };
        std::ofstream(dir + "00001.dat")
            << "Collected Data Version 3\n\n# == Sample Information ==\n\n\"old\"\n0.25\n1\n"
               "1.25\n902\n758\n3101\n77.3\n500\n60\n1100\n5\n10\n1\n\"\"\n\n"
               "# == Header Information ==\n\n6573\nT1\n0\n"
            << line(c.start) << line(c.end)
            << "0.04\n\n# == Data ==\n\n1 [ 100 ]\n1 [ 5 ]\n1 [ 0 ]\n1 [ 1 ]\n1 [ 760 ]\n"
               "1 [ 0 ]\n1 [ 0 ]\n";
        CCollectedData read("6573", "T1");
        ASSERT_TRUE(read.Load());
        EXPECT_EQ(read.StartTime(), c.start);
        EXPECT_EQ(read.EndTime(), c.end);
        ASSERT_TRUE(read.Save(false));
        CCollectedData back("6573", "T1");
        ASSERT_TRUE(back.Load());
        EXPECT_EQ(back.StartTime(), c.start);
        EXPECT_EQ(back.EndTime(), c.end);
    }
}

// Files of earlier forms are still read: version 1 (no port differentials), a file without a
// version line, and the labelled form this controller wrote before; texts with trailing blanks
// read as a save writes them.
TEST_F(AnalyzerTest, DataFilesOfEarlierFormsAreStillRead) {
    const std::string dir = m_root.Dir() + "/var/opt/lib/6573/data/T1/";
    const std::string body =
        "\n# == Sample Information ==\n\n\"old  \"\n0.25\n1\n1.25\n902\n758\n3101\n77.3\n500\n"
        "60\n1100\n5\n10\n1\n\"N2 \"\n\n# == Header Information ==\n\n6573\nT1\n0\n10:00:00\n"
        "01/02/24\n11:00:00\n01/02/24\n0.04\n\n# == Data ==\n\n2 [ 100 700 ]\n2 [ 5 50 ]\n"
        "2 [ 0 60000 ]\n2 [ 1 0 ]\n2 [ 760 760 ]\n";
    struct SCase {
        const char* name;
        std::string text;
    } cases[] = {
        {"version 2", "Collected Data Version 2\n" + body + "2 [ 0 0.5 ]\n"},
        {"version 1", "Collected Data Version 1\n" + body},
        {"no version line", body.substr(1)},
        {"labelled",
         "Sample ID: old \nSerial: T1\nMass (g): 0.25\nPo (mmHg): 758\nFree space (cm3 "
         "STP/mmHg): 0.04\nStatus: complete\nPoints: 2\nA 100 5 760 0 0 1\nA 700 50 760 0 60000 "
         "0\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
        std::ofstream(dir + "00001.dat") << c.text;
        CCollectedData d("6573", "T1");
        ASSERT_TRUE(d.Load());
        // The texts without the trailing blanks, which the file does not keep: a save writes
        // what was read.
        EXPECT_EQ(d.SampleInformation().sSampleId, "old");
        EXPECT_EQ(d.SampleInformation().sGroupId, std::string(c.name) == "labelled" ? "" : "N2");
        EXPECT_DOUBLE_EQ(d.SampleInformation().dMassG, 0.25);
        EXPECT_DOUBLE_EQ(d.SampleInformation().dPoMmHg, 758.0);
        EXPECT_DOUBLE_EQ(d.FreeSpace(), 0.04);
        EXPECT_TRUE(d.Ended());
        ASSERT_EQ(d.NumberOfPoints(), 2u);
        EXPECT_DOUBLE_EQ(d.Points()[1].dQuantityCm3Stp, 50.0);
        EXPECT_EQ(d.Points()[1].ulElapsedMs, 60000u);
        EXPECT_DOUBLE_EQ(d.Points()[1].dPortDifferential,
                         std::string(c.name) == "version 2" ? 0.5 : 0.0);
        EXPECT_FALSE(d.Points()[1].fDesorption);
        // Saved again, it is in the current form, in the same file.
        ASSERT_TRUE(d.Save(false));
        EXPECT_EQ(ReadTextFile(dir + "00001.dat").rfind("Collected Data Version 4\n", 0), 0u);
    }
}

// A data set whose module has no serial number has no folder of its own: loading leaves it as it
// is rather than taking (or emptying it for) whatever lies in the folder above the modules'.
TEST_F(AnalyzerTest, ADataSetWithoutASerialNumberLoadsNothing) {
    const std::string dir = m_root.Dir() + "/var/opt/lib/6573/data/";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    CCollectedData other("6573", "T1");
    SDataPoint p;
    p.dPressureMmHg = 100.0;
    other.AddDataPoint(p);
    std::ofstream(dir + "stray") << other.FileText();
    for (const char* serial : {"", "T2"}) {
        SCOPED_TRACE(serial);
        CCollectedData d("6573", serial);
        p.dPressureMmHg = 42.0;
        d.AddDataPoint(p);
        EXPECT_TRUE(d.Load());
        // Without a serial number its own point stays; a module of its own loads its (empty)
        // folder.
        EXPECT_EQ(d.NumberOfPoints(), *serial == 0 ? 1u : 0u);
        EXPECT_EQ(d.Pressure(0), *serial == 0 ? 42.0 : 0.0);
    }
}

// New files are named after the sample inside the module's folder, whatever the ID holds; the
// five newest data sets stay, the calibration files and files kept aside are spared.
TEST_F(AnalyzerTest, NewDataFilesAreNamedAfterTheSampleAndTheFiveNewestStay) {
    const std::string dir = m_root.Dir() + "/var/opt/lib/6573/data/T1/";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    std::ofstream(dir + "offset-calibration") << "zeros";
    std::ofstream(dir + ".x.damaged") << "kept";
    struct SCase {
        std::string id, file;
    } cases[] = {{"Sample 1", "Sample 1"},
                 {"Sample 1  ", "Sample 1-2"},
                 {"   ", "untitled"},
                 {"", "untitled-2"},
                 {"../../etc/x", "_.-..-etc-x"},
                 {".hidden", "_hidden"},
                 {"offset-calibration", "offset-calibration-2"}};
    CCollectedData d("6573", "T1");
    for (const SCase& c : cases) {
        SSampleInformation s = d.SampleInformation();
        s.sSampleId = c.id;
        d.SetSampleInformation(s);
        d.SetStartOfAnalysis("T1");
        ASSERT_TRUE(d.Save(true)) << c.id;
        EXPECT_EQ(d.FilePath(), dir + c.file) << c.id;
    }
    std::vector<std::string> left = DataFileListing(dir, {});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".x.damaged", "_.-..-etc-x", "_hidden",
                                              "offset-calibration", "offset-calibration-2",
                                              "untitled", "untitled-2"}));
    EXPECT_EQ(ReadTextFile(dir + "offset-calibration"), "zeros");
    // A rewrite stays in the current file.
    ASSERT_TRUE(d.Save(false));
    EXPECT_EQ(d.FilePath(), dir + "offset-calibration-2");
}

// A save that fails is no silent loss: Save says so, and the analyzer shows it on the panel and
// queues it as an error, once until a save succeeds again.
TEST_F(AnalyzerTest, ASaveThatFailsIsReported) {
    const std::string data = m_root.Dir() + "/var/opt/lib/6573/data";
    ASSERT_EQ(system(("mkdir -p '" + data + "'").c_str()), 0);
    std::ofstream(data + "/T1") << "a file where the folder goes";
    auto a = Make();
    a->CollectedData().SetStartOfAnalysis("T1");
    EXPECT_FALSE(a->SaveData(true));
    EXPECT_FALSE(a->CollectedData().LastSaveError().empty());
    EXPECT_FALSE(a->SaveData(false));
    const auto& errors = CMessageQueue::Instance().Queue(CMessageQueue::eErrors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().SecondLine(), "Data not saved");
    EXPECT_EQ(base.lines[2], "Data not saved      ");
    std::remove((data + "/T1").c_str());
    EXPECT_TRUE(a->SaveData(true));
    EXPECT_EQ(ReadTextFile(a->CollectedData().FilePath()).rfind("Collected Data Version 4", 0), 0u);
}

// A newest file that cannot be read whole leaves an empty data set, is reported on the error
// queue and kept aside (hidden, so that it is neither taken up again nor pruned); the older data
// set and the bytes of the damaged one stay.
TEST_F(AnalyzerTest, ADamagedDataFileIsReportedAndKeptAside) {
    const std::string dir = m_root.Dir() + "/var/opt/lib/6573/data/T1/";
    std::string good;
    {
        CCollectedData d("6573", "T1");
        d.SetStartOfAnalysis("T1");
        SDataPoint p;
        p.dPressureMmHg = 100;
        p.dQuantityCm3Stp = 5;
        p.dPoMmHg = 760;
        d.AddDataPoint(p);
        good = d.FileText();
    }
    auto cut = [&](const std::string& marker) { return good.substr(0, good.find(marker)); };
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::string damagedCases[] = {
        "", std::string("\0\xff\x01garbage", 10),
        cut("# == Header"),                               // cut short
        cut("]\n\n# == Run Origin"),                      // last list without its ']'
        cut("0.0015468"),                                 // the origin cut short
        replace("Origin ==\n\n0\n", "Origin ==\n\n2\n"),  // origin neither 0 nor 1
        replace("1 [ 100 ]", "2 [ 100 ]"),                // more than the brackets hold
        replace("1 [ 100 ]", "1 [ none ]"),               // no number
        replace("1 [ 5 ]", "2 [ 5 6 ]"),                  // lists of different lengths
        replace("T1\n1\n", "T1\n2\n"),                    // in progress neither 0 nor 1
        // A desktop run's constants out of the ranges of their kinds (each would print an area
        // or a volume as valid: "nan m2/g", a negative area).
        replace("Origin ==\n\n0\n0.162\n", "Origin ==\n\n1\nnan\n"),
        replace("Origin ==\n\n0\n0.162\n", "Origin ==\n\n1\n-0.162\n"),
        replace("Origin ==\n\n0\n0.162\n", "Origin ==\n\n1\n0\n"),
        replace("0.162\n0.0015468\n", "0.162\n-0.0015468\n"),
        replace("0.162\n0.0015468\n", "0.162\ninf\n"),
        replace("0.0015468\n6.6\n", "0.0015468\n-6.6\n"),
        replace("0.0015468\n6.6\n", "0.0015468\n100\n"),
        "Sample ID: x\nSerial: T1\nMass (g): 0.5\nPo (mmHg): 760\n",  // earlier form, cut short
    };
    for (const std::string& bytes : damagedCases) {
        SCOPED_TRACE(bytes);
        CMessageQueue::Instance().Clear();
        ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
        {
            CCollectedData d("6573", "T1");
            d.SetStartOfAnalysis("T1");
            d.AddDataPoint(SDataPoint{});
            ASSERT_TRUE(d.Save(true));
        }
        // Newer than the good one by its modification time.
        std::ofstream(dir + "bad", std::ios::binary) << bytes;
        struct timespec times[2] = {{0, UTIME_NOW}, {4102444800, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir + "bad").c_str(), times, 0), 0);
        auto a = Make();
        a->LoadDataSetsFromDisk();
        EXPECT_EQ(a->CollectedData().NumberOfPoints(), 0u);
        const auto& errors = CMessageQueue::Instance().Queue(CMessageQueue::eErrors);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors.front().FirstLine().find("Data file"), std::string::npos);
        EXPECT_EQ(ReadTextFile(dir + ".bad.damaged"), bytes);
        const std::string older = ReadTextFile(dir + "untitled");
        EXPECT_FALSE(older.empty());
        // A rewrite of the data set (as the end of a run cut off by a power failure makes) has
        // no file of its own: it never lands on the older data set that is newest now.
        EXPECT_FALSE(a->SaveData(false));
        EXPECT_EQ(ReadTextFile(dir + "untitled"), older);
        // The next data set cannot land on the damaged one.
        ASSERT_TRUE(a->CollectedData().Save(true));
        EXPECT_EQ(ReadTextFile(dir + ".bad.damaged"), bytes);
    }
    // The good file itself reads.
    std::ofstream(dir + "good") << good;
    struct timespec times[2] = {{0, UTIME_NOW}, {4102444900, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "good").c_str(), times, 0), 0);
    CCollectedData d("6573", "T1");
    ASSERT_TRUE(d.Load());
    EXPECT_EQ(d.NumberOfPoints(), 1u);
}

// ---- serial transmission -------------------------------------------------------------------

// The records of a transmission, split at CRLF; the last element holds what follows the last one.
std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

// The host's contract: 36 header records, 25 result records, the point count and the points in
// the chosen layout, closed by 0x1A. The expected records are the layout worked by hand.
TEST_F(AnalyzerTest, TheSerialTransmissionKeepsTheHostsRecordLayout) {
    SRunSetup& g = SRunSetup::Current();
    g.eFreeSpace = Choice::kFreeSpacePrevious;
    g.dDensity = 2.5;
    // The report options are those of the sample's group (4) when the data are sent.
    SSetupOptions::ResetInstance();
    struct SSetupBack {
        ~SSetupBack() { SSetupOptions::ResetInstance(); }
    } back;
    SReportOptions& o = SSetupOptions::Instance()->Group(4u).cReport;
    auto choice = [](int id) { return NNamedValues::EValue(id); };
    o.cBetMulti.cReport.SetValue(choice(Choice::kYes));
    o.cLangmuir.cReport.SetValue(choice(Choice::kPassFail));
    o.cLangmuir.cMinimum.SetValue(0.0);
    o.cLangmuir.cMaximum.SetValue(1.0);  // the Langmuir area lies far above 1 m2/g
    o.cBetSingle.cReport.SetValue(choice(Choice::kPassFail));
    o.cBetSingle.cMinimum.SetValue(0.0);
    o.cBetSingle.cMaximum.SetValue(9999.0);
    o.cNonideality.SetValue(6.6);
    auto a = Make();
    CCollectedData& d = a->CollectedData();
    SSampleInformation s = d.SampleInformation();
    s.sSampleId = "Lot 7";
    s.sGroupId = "";
    s.iSetupGroup = 4;
    s.dMassG = 0.5;
    s.dPoMmHg = 758;
    s.ePoChoice = Choice::kPoEntered;
    s.iEvacuationTimeS = 59;
    s.iEquilibrationTimeS = 5;
    s.eFreeSpace = Choice::kFreeSpacePrevious;
    s.eAnalysisMode = Choice::kModeScan;
    s.iScanTimeMin = 300;
    d.SetSampleInformation(s);
    d.SetStartOfAnalysis("T1");
    d.SetFreeSpace(0.04);
    // A BET isotherm (vm 10 cm3/g, c 100) on 0.5 g: four surface-area points.
    for (double x : {0.1, 0.15, 0.2, 0.3}) {
        SDataPoint p;
        p.dPressureMmHg = x * 758;
        p.dPoMmHg = 758;
        p.dQuantityCm3Stp = 0.5 * 10 * 100 * x / ((1 - x) * (1 - x + 100 * x));
        p.ulAssignment = 1;
        p.ulElapsedMs = 1999;
        d.AddDataPoint(p);
    }
    d.SetEndOfAnalysis();
    for (int format : {2100, 2101}) {
        SCOPED_TRACE(format);
        o.cFormat.SetValue(choice(format));
        std::ostringstream os;
        a->SendData(os);
        const std::vector<std::string> r = Records(os.str());
        ASSERT_EQ(r.back(), "\x1a");
        const size_t points = format == 2100 ? 4 * 4 : 3 + 4;
        ASSERT_EQ(r.size(), 36 + 25 + 1 + points + 1);
        EXPECT_EQ(r[0].size(), 22u);  // the product, filled
        EXPECT_EQ(r[1], "\"                    \"");
        EXPECT_EQ(r[2], "4");
        EXPECT_EQ(r[3], "\"                    \"");
        EXPECT_EQ(r[4], "\"Lot 7               \"");
        EXPECT_EQ(r[5], "0.5");
        EXPECT_EQ(r[6].size(), 22u);  // "dd/mm/yy", "hh:mm:ss"
        EXPECT_EQ(r[6].substr(9, 3), "\", ");
        EXPECT_EQ(r[9], "0");  // 59 s
        EXPECT_EQ(r[10], "1");
        EXPECT_EQ(r[11], "0.04");
        EXPECT_EQ(r[12], "6.6");
        EXPECT_EQ(r[13], "2.5");
        EXPECT_EQ(r[14], "758");
        EXPECT_EQ(r[15], "1");
        EXPECT_EQ(r[16], "0.0833333");
        EXPECT_EQ(r[17], "300");
        EXPECT_EQ(r[18], "0");  // Harkins and Jura
        EXPECT_EQ(r[19], "13.99");
        EXPECT_EQ(r[25], "1");  // Halsey
        EXPECT_EQ(r[31], "0");  // slit
        // BET area 10 cm3/g of monolayer: about 43.5 m2/g; Yes gives flag 1.
        EXPECT_NEAR(std::stod(r[36]), 10 * kAreaPerMonolayerCm3Nm2 * 0.162, 1e-3);
        EXPECT_EQ(r[37], "1");
        EXPECT_EQ(r[39], "0");  // Langmuir outside its pass/fail range
        EXPECT_EQ(r[41], "1");  // single point inside
        EXPECT_EQ(r[58], "0");  // H-K relative pressure, no flag after it
        EXPECT_EQ(r[61], "4");
        if (format == 2100) {
            EXPECT_EQ(r[62], "75.8");
            EXPECT_EQ(r[62 + 8], "1");   // elapsed 1999 ms
            EXPECT_EQ(r[62 + 12], "1");  // assignment
        } else {
            EXPECT_EQ(r[62], "");
            EXPECT_EQ(r[64], "");
            EXPECT_EQ(r[65].rfind("1,1,75.8,", 0), 0u) << r[65];
            EXPECT_EQ(r[65].back(), ',');  // no Po of its own
        }
    }
    // No points: the no-data text instead of both blocks.
    d.SetStartOfAnalysis("T1");
    std::ostringstream os;
    a->SendData(os);
    EXPECT_EQ(os.str(), "No collected data to report.\r\n\x1a");
}

// ---- diagnostic traces ---------------------------------------------------------------------

TEST_F(AnalyzerTest, RawPrintWritesStraightToThePrinterDeviceWhenThereIsOne) {
    const std::string dir = m_root.Dir() + "/dev/usb";
    const std::string device = dir + "/lp0";
    // No printer: nothing written, no file made in its place.
    CPrinter::RawPrint("lost\n");
    EXPECT_FALSE(std::ifstream(device).good());
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    std::ofstream(device) << "old job";
    CPrinter::RawPrint("  1.00000 av=2.0\r\n");
    EXPECT_EQ(ReadTextFile(device), "  1.00000 av=2.0\r\n");
    CPrinter::RawPrint(nullptr);
    EXPECT_EQ(ReadTextFile(device), "");
}

// In diagnostic mode the sequences trace their readings on the printer; otherwise they print
// nothing. The device is a pipe here, so that every line written can be read back.
class DiagnosticTrace : public AnalyzerTest {
protected:
    void SetUp() override {
        AnalyzerTest::SetUp();
        const std::string dir = m_root.Dir() + "/dev/usb";
        ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
        ASSERT_EQ(mkfifo((dir + "/lp0").c_str(), 0600), 0);
        m_fd = open((dir + "/lp0").c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override {
        g_fDiagnosticMode = false;
        if (m_fd >= 0) close(m_fd);
        AnalyzerTest::TearDown();
    }
    std::string Printed() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(m_fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        return out;
    }
    int m_fd = -1;
};

TEST_F(DiagnosticTrace, AReservoirRefillPrintsTheQuantityCarriedOver) {
    module.qads = 12.5;
    module.qCounts = 3200000;
    for (bool mode : {false, true}) {
        g_fDiagnosticMode = mode;
        auto a = Make();
        a->RunStatus().SetQuantityOffset(1.25);
        ASSERT_TRUE(a->CheckReservoirs(true, false, nullptr));
        EXPECT_EQ(Printed(),
                  mode ? " cts = 3200000 old cum ads =   1.2500   new cum ads =  13.7500\n" : "")
            << mode;
    }
}

// A calculated free space prints its correction: the mass with the old and new free space, then
// each point's quantity with its adjustment. 0.5 g of 2.5 g/cm3 at 77.35 K in a tube of 10.59:
// (10.59 - 0.5 x 273.15 / 2.5 / 77.35) / 760 = 0.0130049; at 100 mmHg and 5 %/atm the point
// loses (1 + 5 / 76000 x 100) x 0.0130049 x 100 = 1.30905 cm3 STP.
TEST_F(DiagnosticTrace, ACalculatedFreeSpacePrintsTheCorrectionOfEachPoint) {
    SRunSetup::Current().dNonidealityPctPerAtm = 5.0;
    for (bool mode : {false, true}) {
        g_fDiagnosticMode = mode;
        CCollectedData data("6573", "T1");
        SSampleInformation s = data.SampleInformation();
        s.dBathTemperatureK = 77.35;
        data.SetSampleInformation(s);
        SDataPoint p;
        p.dPressureMmHg = 100.0;
        p.dQuantityCm3Stp = 5.0;
        data.AddDataPoint(p);
        data.ApplyFreeSpaceAdjustment(10.59, 0.5, 2.5);
        EXPECT_EQ(Printed(), mode ? "sw=   0.50000 old free=,   0.00000 new free=   0.01300\n"
                                    "old VI=   5.00000 Vadj=  -1.30905\n"
                                  : "")
            << mode;
    }
}

// In diagnostic mode the points each BJH branch was taken from carry bit 4. Adsorption: every
// point from the top (0.95) down, each lower in quantity and pressure. Desorption: from the top
// on, the 0.9 point (62.3 cm3 STP) lies above the top's 61.3 and is passed over; 0.8, 0.6 and 0.4
// are taken.
TEST_F(DiagnosticTrace, BJHMarksThePointsItTakesInDiagnosticModeOnly) {
    SRunSetup& g = SRunSetup::Current();
    g.eReportBJH = Choice::kYes;
    g.sBJHAdsorption.eReport = Choice::kYes;
    g.sBJHDesorption.eReport = Choice::kYes;
    for (bool mode : {false, true}) {
        g_fDiagnosticMode = mode;
        auto a = Make();
        SSampleInformation s = a->CollectedData().SampleInformation();
        s.dMassG = 0.5;
        a->SetSampleInformation(s);
        const double up[] = {0.001, 0.01, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.7, 0.9, 0.95};
        const double down[] = {0.9, 0.8, 0.6, 0.4};
        auto add = [&](double x, bool desorption) {
            SDataPoint p;
            p.dPoMmHg = 760.0;
            p.dPressureMmHg = x * 760.0;
            p.dQuantityCm3Stp =
                0.5 * (40.0 + 30.0 * x + (desorption ? 10.0 * x : 0.0) + 60.0 * x * x);
            p.ulAssignment = 1;
            p.fDesorption = desorption;
            a->CollectedData().AddDataPoint(p);
        };
        for (double x : up) add(x, false);
        for (double x : down) add(x, true);
        a->CalculateAnalysisData();
        const std::vector<SDataPoint>& points = a->CollectedData().Points();
        ASSERT_EQ(points.size(), 15u);
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(points[i].ulAssignment, mode && i != 11 ? 5u : 1u) << mode << " " << i;
        // Switched off again, the marks go with the next calculation.
        g_fDiagnosticMode = false;
        a->CalculateAnalysisData();
        EXPECT_EQ(a->CollectedData().Points()[0].ulAssignment, 1u);
    }
}

TEST_F(DiagnosticTrace, APressureStabilityCheckPrintsEachPassAgainstItsStart) {
    g_fDiagnosticMode = true;
    auto a = Make();
    module.sample = 100.0;
    // Steady for two passes of 0.8 s, then 0.3 % up: the third pass ends the check.
    const uint32_t t0 = clock.now;
    module.onRead = [&] { module.sample = clock.now - t0 > 2000 ? 100.3 : 100.0; };
    EXPECT_FALSE(a->IsPressureStable(1));
    EXPECT_EQ(Printed(), "100.00000 100.00000\n100.00000 100.00000\n100.30000 100.00000\n");
}

// Only a rise of more than 0.2 % of the start ends the check, whatever the sign of the start: from
// 0 any rise fails, and from below zero a climb fails while a fall does not. The servo is back as
// it was either way. Each case holds its start for the first reading, then its later value.
TEST_F(AnalyzerTest, APressureStabilityCheckFailsOnARiseFromAnyStart) {
    struct Case {
        double start, later;
        bool stable;
    };
    const Case cases[] = {
        {100.0, 100.0, true}, {100.0, 100.3, false}, {100.0, 99.0, true}, {0.0, 0.0, true},
        {0.0, 0.01, false},   {0.0, -0.01, true},    {-0.5, -0.5, true},  {-0.5, -0.4, false},
        {-0.5, -0.6, true},   {-0.5, -0.4995, true},  // 0.1 % of the start's size: within the band
    };
    for (const Case& c : cases) {
        auto a = Make();
        module.servoOn = true;
        module.direction = eServoDirection0;
        module.target = 42.0;
        bool first = true;
        module.onRead = [&] {
            module.sample = first ? c.start : c.later;
            first = false;
        };
        EXPECT_EQ(a->IsPressureStable(1), c.stable) << c.start << " -> " << c.later;
        EXPECT_TRUE(module.servoOn) << c.start << " -> " << c.later;
        EXPECT_EQ(module.direction, eServoDirection0);
        EXPECT_EQ(module.target, 42.0);
    }
}

// ---- mail ----------------------------------------------------------------------------------

TEST_F(AnalyzerTest, MailGoesToOneCheckedAddressWithoutHeaderBreaks) {
    EXPECT_TRUE(IsValidMailAddress("lab@example.com"));
    for (const char* bad : {"", "-oQ/tmp@x.com", "a@b", "a b@c.com", "a@b.com\nBcc: x@y.com",
                            "a@@b.com", "a;rm@b.com", "a@b..com"})
        EXPECT_FALSE(IsValidMailAddress(bad)) << bad;
    EXPECT_EQ(StripLineBreaks("ID\r\nBcc: x"), "IDBcc: x");
    EXPECT_EQ(HtmlEscape("<b>&\"'"), "&lt;b&gt;&amp;&quot;&#39;");

    auto a = Make();
    std::string page = m_root.Dir() + "/page.html";
    std::ofstream(page) << "<pre>x</pre>";
    SRunSetup::Current().sMailAddress = "lab@example.com; rm -rf /";
    EXPECT_FALSE(a->SendMail("T1", "s", page));
    EXPECT_TRUE(qvx::board::RecordedCommands().empty());
    SRunSetup::Current().sMailAddress = "lab@example.com";
    EXPECT_TRUE(a->SendMail("T1", "id\nBcc: evil@x.com", page));
    ASSERT_EQ(qvx::board::RecordedCommands().size(), 1u);
    EXPECT_EQ(qvx::board::RecordedCommands()[0],
              (std::vector<std::string>{"/usr/sbin/sendmail", "lab@example.com"}));
}

TEST_F(AnalyzerTest, HtmlReportEscapesTheSampleId) {
    auto a = Make();
    SSampleInformation s = a->CollectedData().SampleInformation();
    s.sSampleId = "<script>x</script>";
    a->SetSampleInformation(s);
    SDataPoint p;
    p.dPressureMmHg = 76;
    p.dPoMmHg = 760;
    p.dQuantityCm3Stp = 1;
    a->CollectedData().AddDataPoint(p);
    a->PrintHTMLReport(true, nullptr, "");
    std::ifstream recent(ModuleFolder("6573", "T1", "html") + "recent");
    std::string path;
    std::getline(recent, path);
    std::ifstream page(path);
    std::stringstream ss;
    ss << page.rdbuf();
    EXPECT_EQ(ss.str().find("<script>"), std::string::npos);
    EXPECT_NE(ss.str().find("&lt;script&gt;"), std::string::npos);
}

}  // namespace

// ---- saturation and Po measurements --------------------------------------------------------

namespace {
// A sample over which the adsorptive condenses at `psat`: the vacuum valve empties the tube;
// while the sample servo runs, the pressure follows its target; left alone, it stays, or falls
// back to `psat` when above it.
void CondensingSample(CScriptedModule& m, double psat) {
    m.onRead = [&m, psat] {
        if (m.valves[CComManualTypes::eVacuum] == eValveOpen) {
            m.sample = 0.0;
            return;
        }
        m.sample = m.servoOn ? m.target : std::min(m.sample, psat);
    };
}
}  // namespace

TEST_F(AnalyzerTest, ATargetOfOneSaturatesTheSampleAndItsPressureBecomesPo) {
    SRunSetup& g = SRunSetup::Current();
    g.adAdsorption = {0.5, 1.0, 0.8};
    g.adDesorption.clear();
    auto a = Make();
    SSampleInformation s = a->CollectedData().SampleInformation();
    s.ePoChoice = Choice::kPoEntered;
    s.dPoMmHg = 760.0;
    a->SetSampleInformation(s);
    a->RunStatus().SetOperation(Operation::kAnalyze);
    CondensingSample(module, 752.0);
    module.qads = 5.0;
    ASSERT_TRUE(a->CollectAdsorptionData()) << log.codes.size();
    const auto& p = a->CollectedData().Points();
    ASSERT_EQ(p.size(), 3u);
    // The saturated point: measured over the condensate, recorded with the Po entered.
    EXPECT_NEAR(p[1].dPressureMmHg, 752.0, 1e-9);
    EXPECT_NEAR(p[1].dPoMmHg, 760.0, 1e-9);
    // Every later target and point uses the pressure over the saturated sample as Po.
    EXPECT_NEAR(a->CollectedData().SampleInformation().dPoMmHg, 752.0, 1e-9);
    EXPECT_NEAR(p[2].dPressureMmHg, 0.8 * 752.0, 1e-6);
    EXPECT_NEAR(p[2].dPoMmHg, 752.0, 1e-9);
}

TEST_F(AnalyzerTest, DesorptionAfterSaturationReleasesItBeforeItsFirstPoint) {
    SRunSetup& g = SRunSetup::Current();
    g.adAdsorption = {1.0};
    g.adDesorption = {0.95, 0.5};
    auto a = Make();
    SSampleInformation s = a->CollectedData().SampleInformation();
    s.ePoChoice = Choice::kPoEntered;
    s.dPoMmHg = 752.0;
    a->SetSampleInformation(s);
    a->RunStatus().SetOperation(Operation::kAnalyze);
    CondensingSample(module, 752.0);
    module.sample = 752.0;
    module.target = 752.0;
    module.qads = 5.0;
    ASSERT_TRUE(a->CollectDesorptionData());
    const auto& p = a->CollectedData().Points();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].dPressureMmHg, 0.95 * 752.0, 1.0);
    EXPECT_TRUE(p[0].fDesorption);
}

TEST_F(AnalyzerTest, ASaturationPointThatIsNeverReachedEndsWithADosingTimeout) {
    auto a = Make();
    module.sample = 100.0;  // the pressure does not follow the servo
    module.qads = 5.0;
    const uint32_t t0 = clock.now;
    EXPECT_FALSE(a->EquilibrateSaturationPoint(200.0, 1));
    ASSERT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes.back(), eLogDosingTimeout);
    // 600 ticks of 0.2 s, the reservoir checks and the error display.
    EXPECT_GE((clock.now - t0) / 1000.0, 119.0);
    EXPECT_LT((clock.now - t0) / 1000.0, 400.0);
}

TEST_F(AnalyzerTest, PoInTheSampleTubeIsThePressureOverTheCondensingAdsorptive) {
    auto a = Make();
    SSampleInformation s = a->CollectedData().SampleInformation();
    s.dPoMmHg = 740.0;  // the last Po known: the search starts 10 mmHg above it
    a->SetSampleInformation(s);
    CondensingSample(module, 757.0);
    // Gas taken up quickly only while the servo pushes above the condensation pressure.
    module.onQuantity = [&] {
        if (module.servoOn && module.target > 757.0) module.qads += 0.2;
    };
    module.qads = 5.0;
    CComOperTypes::SPoOptions sampleTube;
    a->StartFrontEndPoMeasurement(sampleTube);
    EXPECT_NEAR(a->CollectedData().SampleInformation().dPoMmHg, 757.0, 1e-6);
    EXPECT_EQ(StateAt<uint32_t>(88), 1u);
    EXPECT_NEAR(StateAt<float>(92), 757.0f, 1e-3f);
    EXPECT_EQ(a->RunStatus().Operation(), Operation::kIdle);
}

// The search for Po in the sample tube, wherever the bath's Po lies beside the one known: a sample
// that still takes up gas jumps in quantity at every dose and its pressure then falls `uptakeMmHg`
// below the target, so a single jump proves nothing; only the condensing adsorptive holds its
// pressure at `psat` however far the servo pushed. The Po stored is `psat`; with a Po above the
// transducer's 1,000 mmHg none is stored and the operator is told.
struct SPoSearchCase {
    const char* name;
    double knownPo, psat, uptakeMmHg;
};

TEST_F(AnalyzerTest, PoInTheSampleTubeIsFoundWhereverItLiesInTheRange) {
    const SPoSearchCase cases[] = {
        {"FarAboveTheKnownPo", 760.0, 860.0, 4.0},  // a warm bath: 13 % above
        {"BelowTheKnownPo", 800.0, 757.0, 4.0},
        {"AtTheKnownPo", 760.0, 757.0, 0.0},
        {"AboveTheRange", 760.0, 1100.0, 0.0},
    };
    for (const SPoSearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.codes.clear();
        auto a = Make();
        SSampleInformation s = a->CollectedData().SampleInformation();
        s.dPoMmHg = c.knownPo;
        a->SetSampleInformation(s);
        double lastOnTarget = 0.0;
        bool wasOn = false;
        module.onRead = [&] {
            if (module.valves[CComManualTypes::eVacuum] == eValveOpen) {
                module.sample = 0.0;
            } else if (module.servoOn) {
                module.sample = module.target;
                lastOnTarget = module.target;
            } else if (wasOn) {
                module.sample = std::min(lastOnTarget - c.uptakeMmHg, c.psat);
            }
            wasOn = module.servoOn;
        };
        module.onQuantity = [&] {
            const bool condensing = module.target > c.psat;
            if (module.servoOn && (condensing || c.uptakeMmHg > 0.0)) module.qads += 0.2;
        };
        module.qads = 5.0;
        CComOperTypes::SPoOptions sampleTube;
        a->StartFrontEndPoMeasurement(sampleTube);
        const bool inRange = c.psat <= 1000.0;
        const double stored = a->CollectedData().SampleInformation().dPoMmHg;
        if (inRange) {
            EXPECT_NEAR(stored, c.psat, 1e-6);
            EXPECT_EQ(StateAt<uint32_t>(88), 1u);
            EXPECT_TRUE(std::find(log.codes.begin(), log.codes.end(), eLogPoFillTimeout) ==
                        log.codes.end());
        } else {
            EXPECT_EQ(stored, c.knownPo) << "no Po is stored";
            EXPECT_TRUE(std::find(log.codes.begin(), log.codes.end(), eLogPoFillTimeout) !=
                        log.codes.end())
                << "the operator is told";
        }
        EXPECT_EQ(a->RunStatus().Operation(), Operation::kIdle);
        module.onRead = nullptr;
        module.onQuantity = nullptr;
    }
}

// ---- results -------------------------------------------------------------------------------

namespace {
void AddBetPoints(CAnalyzer& a, double vmPerG, double massG) {
    for (double x : {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}) {
        SDataPoint p;
        p.dPoMmHg = 760.0;
        p.dPressureMmHg = x * 760.0;
        p.dQuantityCm3Stp = massG * vmPerG * 80.0 * x / ((1.0 - x) * (1.0 - x + 80.0 * x));
        p.ulAssignment = 1;
        a.CollectedData().AddDataPoint(p);
    }
}
std::vector<std::string> ResultLines() {
    std::vector<std::string> lines;
    for (const CMessage& m : CMessageQueue::Instance().Queue(CMessageQueue::eResults))
        lines.push_back(m.FirstLine() + "|" + m.SecondLine());
    return lines;
}
}  // namespace

TEST_F(AnalyzerTest, AFailedPassFailResultLeadsTheQueueWithTheVerdict) {
    SRunSetup& g = SRunSetup::Current();
    g.eReportBet = Choice::kPassFail;
    g.sBetMultiLimits = {Choice::kPassFail, 200.0, 300.0};  // the area is about 100 m2/g
    g.sLangmuir.eReport = Choice::kYes;
    g.sAdsorptionVolume.eReport = Choice::kYes;
    auto a = Make();
    SSampleInformation s = a->CollectedData().SampleInformation();
    s.dMassG = 0.5;
    a->SetSampleInformation(s);
    AddBetPoints(*a, 23.0, 0.5);
    a->CalculateAnalysisData();
    a->QueueAnalysisResults();
    std::vector<std::string> lines = ResultLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "* Analysis Failed *|BET Mt-pt Area: Fail");
    EXPECT_EQ(lines[1].rfind("BET Mt-pt Area: Fail|", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("Langmuir Area: |", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("Ads Pore Volume:|", 0), 0u) << lines[3];
    EXPECT_NEAR(a->BetAreaM2PerG(), 23.0 * kAreaPerMonolayerCm3Nm2 * 0.162, 1e-6);
    EXPECT_TRUE(a->LangmuirResult().fValid);
    EXPECT_NEAR(a->AdsorptionPoreVolume().dVolumeCm3PerG,
                a->CollectedData().Points().back().dQuantityCm3Stp / 0.5 * 0.0015468, 1e-9);

    // An invalid result on pass/fail fails the analysis with "Insufficient data".
    g.sBetMultiLimits = {Choice::kPassFail, 50.0, 150.0};
    g.sLangmuir.eReport = Choice::kPassFail;
    g.sAdsorptionVolume.eReport = Choice::kNo;
    a->CollectedData().SetStartOfAnalysis("T1");
    SDataPoint one;
    one.dPoMmHg = 760.0;
    one.dPressureMmHg = 76.0;
    one.dQuantityCm3Stp = 5.0;
    one.ulAssignment = 1;
    a->CollectedData().AddDataPoint(one);
    a->CalculateAnalysisData();
    a->QueueAnalysisResults();
    lines = ResultLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "* Analysis Failed *|BET Mt-pt Area: Fail");
    EXPECT_EQ(lines[2], "Langmuir Area: Fail|Insufficient data");

    // Nothing selected: nothing queued, not even a verdict.
    g.eReportBet = Choice::kNo;
    g.sLangmuir.eReport = Choice::kNo;
    a->CalculateAnalysisData();
    a->QueueAnalysisResults();
    EXPECT_TRUE(ResultLines().empty());
}

// The results live in the data set: a new calculation first invalidates those of the last one
// (also when the new run has no point yet), and each result is judged by the limits of the
// options it was calculated with.
TEST_F(AnalyzerTest, ResultsAreJudgedByTheLimitsTheyWereCalculatedWithAndNeverOutliveARun) {
    SRunSetup& g = SRunSetup::Current();
    g.eReportBet = Choice::kPassFail;
    g.sBetMultiLimits = {Choice::kPassFail, 200.0, 300.0};  // the area is about 100 m2/g
    auto a = Make();
    SSampleInformation s = a->CollectedData().SampleInformation();
    s.dMassG = 0.5;
    a->SetSampleInformation(s);
    AddBetPoints(*a, 23.0, 0.5);
    a->CalculateAnalysisData();
    ASSERT_TRUE(a->CollectedData().Results().sBet.fValid);
    const double area = a->CollectedData().Results().sBet.dAreaM2PerG;
    EXPECT_EQ(a->CollectedData().Results().sRanges.sBet.dMinimum, 200.0);
    // Limits edited after the calculation leave its verdict.
    g.sBetMultiLimits = {Choice::kPassFail, 50.0, 150.0};
    a->QueueAnalysisResults();
    std::vector<std::string> lines = ResultLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "* Analysis Failed *|BET Mt-pt Area: Fail");
    // A new run without points: the last run's results are no longer valid; their values stay.
    a->CollectedData().SetStartOfAnalysis("T1");
    a->CalculateAnalysisData();
    EXPECT_FALSE(a->CollectedData().Results().sBet.fValid);
    EXPECT_FALSE(a->BetResult().fValid);
    EXPECT_EQ(a->CollectedData().Results().sBet.dAreaM2PerG, area);
}

// The t-method, BJH and H-K rows follow the surface areas in their order; the H-K rows show only
// with their pass/fail gates on.
TEST_F(AnalyzerTest, PoreResultsAreListedInOrderBehindTheirGates) {
    SRunSetup& g = SRunSetup::Current();
    g.eReportBet = Choice::kNo;
    g.eReportTMethod = Choice::kYes;
    g.eReportBJH = Choice::kYes;
    g.sBJHAdsorption.eReport = Choice::kYes;
    g.sBJHDesorption.eReport = Choice::kYes;
    g.eReportHK = Choice::kYes;
    auto a = Make();
    SSampleInformation s = a->CollectedData().SampleInformation();
    s.dMassG = 0.5;
    s.dBathTemperatureK = 77.35;
    a->SetSampleInformation(s);
    // A rising branch to 0.95 and a falling one.
    const double up[] = {0.001, 0.01, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.7, 0.9, 0.95};
    const double down[] = {0.9, 0.8, 0.6, 0.4};
    auto add = [&](double x, bool desorption) {
        SDataPoint p;
        p.dPoMmHg = 760.0;
        p.dPressureMmHg = x * 760.0;
        p.dQuantityCm3Stp = 0.5 * (40.0 + 30.0 * x + (desorption ? 10.0 * x : 0.0) + 60.0 * x * x);
        p.ulAssignment = (x >= 0.1 && x <= 0.5) ? 2 : 0;
        p.fDesorption = desorption;
        a->CollectedData().AddDataPoint(p);
    };
    for (double x : up) add(x, false);
    for (double x : down) add(x, true);
    a->CalculateAnalysisData();
    a->QueueAnalysisResults();
    std::vector<std::string> lines = ResultLines();
    auto all = [&] {
        std::string t;
        for (const std::string& l : lines) t += l + "\n";
        return t;
    };
    ASSERT_EQ(lines.size(), 5u) << all();
    EXPECT_EQ(lines[0].rfind("t-Meth Ext Area:|", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("t-Meth Mic Area:|", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("t-Meth Volume: |", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("BJH Ads Pore Volume:|", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("BJH Des Pore Volume:|", 0), 0u) << lines[4];
    EXPECT_TRUE(a->TMethodResult().fValid);
    EXPECT_TRUE(a->BJHResult(false).fValid);
    EXPECT_TRUE(a->BJHResult(true).fValid);
    EXPECT_TRUE(a->HKResult().fValid);

    g.eHKVolumeGate = g.eHKWidthGate = Choice::kYes;
    g.eReportTMethod = Choice::kNo;
    g.eReportBJH = Choice::kNo;
    a->CalculateAnalysisData();
    a->QueueAnalysisResults();
    lines = ResultLines();
    ASSERT_EQ(lines.size(), 2u) << all();
    EXPECT_EQ(lines[0].rfind("H-K Max. Pore Vol.:", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("H-K Med. Pore Width:", 0), 0u) << lines[1];
    EXPECT_FALSE(a->BJHResult(false).fValid);
}
