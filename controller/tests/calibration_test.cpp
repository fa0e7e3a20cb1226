// The module's calibrations on a module whose pressures follow its valves and servo, with a
// manual clock: the requests' records, the valve states and selections of the transducer
// calibrations, the operator's reference choice, the failure codes for the desktop program, the
// quantity-adsorbed branches and the balance page.
#include "controller/calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "controller/analyzer.h"
#include "controller/message.h"
#include "fakes.h"
#include "linklib/bytestream.h"
#include "linklib/tmtimer.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"
#include "scripted_module.h"

namespace {

// A module whose sample pressure is 0 with the vacuum valve open and otherwise follows the
// dosing servo's target; the reservoir differential counts follow the sample pressure, so the
// quantity-adsorbed factor comes out of the counts-per-mmHg the test chooses.
class CCalModule : public CAMControlBase {
public:
    bool poTube = true, tall = false;
    double sample = 760.0, portDiff = 0.0;
    double countsPerMmHg = 5775.0;
    unsigned long tempCounts = 3372700;
    EValveState valves[10] = {};
    std::vector<std::array<EValveState, 8>> allValves;
    bool servoOn = false;
    double target = 0.0;
    std::vector<double> doseTargets;  // every servo target set with the servo on, rising
    int zeroResult = 4, scaleResult = 4, secondPointResult = 1, balanceResult = 1,
        quantityResult = -1;  // -1: the module's own range check
    std::vector<std::pair<std::vector<bool>, bool>> zeroed;
    std::vector<std::pair<std::vector<bool>, double>> scaled;
    std::vector<std::pair<double, double>> factors;
    std::vector<bool> referenceByOptions;
    int firstPoints = 0, secondPoints = 0, balanceStores = 0;
    int failDoseAt = 0;  // the n-th rising dose never gets there (0: none)
    int rangeErrorAfter = -1;

    // A module whose servo only raises the pressure while dosing and only lowers it while
    // letting gas out, as the instrument's does; its quantity-adsorbed reading follows the sample
    // pressure. Only an evacuation of the sample side (vacuum and sample valves open) empties it.
    bool directional = false;
    double quantityPerMmHg = 0.0;
    EServoDirection direction = eServoDirection0;

    double Sample() {
        if (directional) {
            if (valves[CComManualTypes::eVacuum] == eValveOpen &&
                valves[CComManualTypes::eValve5s] == eValveOpen)
                sample = 0.0;
            return sample;
        }
        if (valves[CComManualTypes::eVacuum] == eValveOpen) return 0.0;
        return sample;
    }
    void MoveTo(double t) {
        if (!directional)
            sample = t;
        else if (direction == eServoDirection0)
            sample = std::max(sample, t);
        else
            sample = std::min(sample, t);
    }
    std::string GetSerialNumber() const override { return "CAL1"; }
    std::string GetModelName() const override { return "p"; }
    bool HasPoTube() const override { return poTube; }
    bool HasTallElevator() const override { return tall; }
    void SetSerialNumber(const std::string&) override {}
    double GetSamplePressure(unsigned long* c, bool) override {
        if (rangeErrorAfter == 0 && c) {
            *c = 0;  // under range
            return 0.0;
        }
        if (rangeErrorAfter > 0) --rangeErrorAfter;
        if (c) *c = 1000000;
        return Sample();
    }
    double GetPoPressure(unsigned long* c, bool) override {
        if (c) *c = 1000000;
        return Sample();
    }
    double GetPortDifferentialPressure(unsigned long* c) override {
        if (c) *c = 9469000;
        return portDiff;
    }
    double GetQuantityAdsorbed(unsigned long* r, unsigned long* t, bool) override {
        if (r) *r = 3200000 + static_cast<unsigned long>(std::lround(Sample() * countsPerMmHg));
        if (t) *t = tempCounts;
        return Sample() * quantityPerMmHg;
    }
    double GetReservoirDifferentialPressure(unsigned long*, bool) override { return 0.0; }
    EValveState GetValveState(CComManualTypes::EValve v) override { return valves[v]; }
    CComManualTypes::ELEDState GetPowerLEDState() override { return CComManualTypes::eLEDOn; }
    double GetServoTarget() override { return target; }
    EServoDirection GetServoDirection() override { return eServoDirection0; }
    bool GetServoOn() override { return servoOn; }
    bool GetBalanceServoEnabled() override { return true; }
    double GetBalanceServoTarget() override { return 0.0; }
    double GetReservoirDifferentialPressureGold() override { return 0.0; }
    double GetSamplePressureGold() override { return 0.0; }
    double GetBalancePressureGold() override { return 0.0; }
    double GetPoPortPressureGold() override { return 0.0; }
    int GetElevatorState() override { return 0; }
    void SetValveState(CComManualTypes::EValve v, EValveState s) override { valves[v] = s; }
    void SetValvePairState(CComManualTypes::EValve a, CComManualTypes::EValve b,
                           EValveState s) override {
        valves[a] = valves[b] = s;
    }
    void SetAllValves(const EValveState s[8]) override {
        std::array<EValveState, 8> a{};
        for (int i = 0; i < 8; ++i) valves[i] = a[static_cast<size_t>(i)] = s[i];
        allValves.push_back(a);
    }
    void PulseValvePair(CComManualTypes::EValve, CComManualTypes::EValve, unsigned long) override {}
    void PulseValve(CComManualTypes::EValve, unsigned long) override {}
    void SetServo(bool on, EServoDirection d, double t, bool) override {
        servoOn = on;
        target = t;
        if (!on) return;
        direction = d;
        if (t > 0.0 && (doseTargets.empty() || doseTargets.back() != t)) doseTargets.push_back(t);
        if (failDoseAt > 0 && static_cast<int>(doseTargets.size()) >= failDoseAt) return;
        if (t > 0.0) MoveTo(t);
    }
    void SetServoTarget(double t, bool) override {
        target = t;
        if (servoOn && t > 0.0) MoveTo(t);
    }
    void SetServoDirection(EServoDirection d) override { direction = d; }
    void SetServoOn(bool on) override { servoOn = on; }
    void SetBalanceServoEnabled(bool) override {}
    void SetBalanceServoTarget(double, bool) override {}
    void SetPowerLEDState(CComManualTypes::ELEDState) override {}
    void DoOperation(const SOperation&, bool) override {}
    void AveragePressures(bool) override {}
    bool IsIdle() override { return true; }
    bool IsActive() override { return true; }
    bool IsOperationFinished() override { return true; }
    SCalibrationARM GetCalibrationData() override { return {}; }
    void CancelOperation() override {}
    void ResetPressureCalibrations() override {}
    void SetCalibrationData(const SCalibrationARM&) override {}
    void SetReferenceCalibrationData(const SReferenceCalibration&) override {}
    void SetReferenceCalibrationByOptions(const std::vector<bool>& s) override {
        referenceByOptions = s;
    }
    void SetElevator(CComManualTypes::EElevatorActuation) override {}
    int ZeroTransducers(const std::vector<bool>& s, bool reference) override {
        zeroed.push_back({s, reference});
        return zeroResult;
    }
    int ScaleTransducers(const std::vector<bool>& s, double p) override {
        scaled.push_back({s, p});
        if (scaleThrows)
            throw CTransducerRangeError(CTransducerRangeError::eOverRange,
                                        NNamedValues::EValue(4000), NNamedValues::EValue(12), 0);
        return scaleResult;
    }
    bool scaleThrows = false;
    int SetFirstServoCalibrationPoint() override {
        ++firstPoints;
        return 1;
    }
    int SetSecondServoCalibrationPoint() override {
        ++secondPoints;
        return secondPointResult;
    }
    int SetBalanceServoOffset() override {
        ++balanceStores;
        return balanceResult;
    }
    int SetQuantityAdsorbedCalibration(double a, double d) override {
        factors.push_back({a, d});
        if (quantityResult >= 0) return quantityResult;
        return a >= 16.25 && a <= 65.0 && d >= 16.25 && d <= 65.0 ? 1 : 0;
    }
    int MatchPoOffset() override { return 1; }
};

class CLogCodes : public ILogHandler {
public:
    std::vector<int> codes;
    void SendLogMessage(ELogMessage c) override { codes.push_back(c); }
    void ClearMessages() override { codes.clear(); }
};

// A console base that hands the records of the requests to the dispatcher and answers the
// console's questions when they are asked (known by the status code the analyzer publishes):
// the vacuum level is confirmed, the reference question gets `saveKeys` (then ENTER).
class CRequestConsole : public CFakeConsoleBase {
public:
    std::vector<uint8_t> zero, scale, quantity;
    std::vector<int> saveKeys;
    const SSharedAnalysisInfo* info = nullptr;
    int GetKey() override {
        uint16_t id = 0;
        if (info) std::memcpy(&id, info->abOperationState + 38, 2);
        if (id == 1) return KEY_ENTER;
        if (id == 2) {
            if (saveKeys.empty()) return KEY_ENTER;
            int k = saveKeys.front();
            saveKeys.erase(saveKeys.begin());
            return k;
        }
        return KEY_NONE;
    }
    const std::vector<uint8_t>& GetFrontEndZeroTransducer() const override { return zero; }
    const std::vector<uint8_t>& GetFrontEndVolumeAdsorbedCal() const override { return quantity; }
    const std::vector<uint8_t>& GetFrontEndScaleTransducersCal() const override { return scale; }
};

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    qvx::CByteWriter w;
    for (uint32_t v : words) w.PutU32(v);
    return w.Bytes();
}

class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        qvx::board::SetRoot(m_root.Dir());
        qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
        CMessageQueue::Instance().Clear();
        base.info = &shared.sInfo;
    }
    void TearDown() override { qvx::board::SetRoot("/"); }
    std::unique_ptr<CAnalyzer> Make() {
        // No question of an earlier run is still showing.
        std::memset(shared.sInfo.abOperationState + 38, 0, 2);
        return std::make_unique<CAnalyzer>(&console, &module, &shared.sInfo, &log);
    }
    uint32_t StateU32(size_t offset) {
        uint32_t v = 0;
        std::memcpy(&v, shared.sInfo.abOperationState + offset, 4);
        return v;
    }

    CTempRoot m_root;
    CManualClock clock;
    CTimeScopedClock scoped{clock};
    CCalModule module;
    CRequestConsole base;
    CControllerConsole console{&base};
    STaskUIShared shared;
    CLogCodes log;
};

// ---- records of the requests -----------------------------------------------------------------

TEST_F(CalibrationTest, ZeroRequestSelectsEveryNonzeroWordAndRunsToTheOperationEnd) {
    struct SCase {
        std::vector<uint8_t> record;
        std::vector<bool> selection;
    };
    const SCase cases[] = {
        {Words({0, 0, 0, 0}), {false, false, false, false}},
        {Words({1, 2, 0, 7}), {true, true, false, true}},
    };
    for (const auto& c : cases) {
        module.zeroed.clear();
        auto a = Make();
        base.zero = c.record;
        ASSERT_TRUE(DispatchCalibrationRequest(*a, base, Request::eZeroTransducers));
        ASSERT_FALSE(module.zeroed.empty());
        EXPECT_EQ(module.zeroed.back().first, c.selection);
        EXPECT_FALSE(module.zeroed.back().second);
        EXPECT_EQ(a->RunStatus().Operation(), Operation::kIdle) << "the request ends it";
        EXPECT_TRUE(log.codes.empty());
    }
    // A record of the wrong size starts nothing.
    base.zero = Words({1, 1});
    module.zeroed.clear();
    auto a = Make();
    EXPECT_TRUE(DispatchCalibrationRequest(*a, base, Request::eZeroTransducers));
    EXPECT_TRUE(module.zeroed.empty());
    EXPECT_FALSE(DispatchCalibrationRequest(*a, base, KEY_ENTER));
}

TEST_F(CalibrationTest, QuantityRequestTruncatesTheEvacuationMinutesTimesSixty) {
    // Minutes on the wire; the evacuation waits that many whole seconds after its stable vacuum.
    // Compared through the run's length: 0.5 min against 0.0166 min (0 s).
    auto run = [&](float minutes) {
        qvx::CByteWriter w;
        w.PutF32(50.0f);
        w.PutF32(minutes);
        base.quantity = w.Bytes();
        module.quantityResult = 0;  // refused: the run ends after its adsorption branch
        auto a = Make();
        uint32_t t0 = clock.now;
        EXPECT_TRUE(DispatchCalibrationRequest(*a, base, Request::eQuantityAdsorbedCal));
        return (clock.now - t0) / 1000.0;
    };
    double none = run(0.0166f);
    double half = run(0.5f);
    EXPECT_NEAR(half - none, 30.0, 0.5);
    EXPECT_EQ(log.codes.back(), eLogQuantityCalFailed);
}

// ---- transducer calibrations ---------------------------------------------------------------

TEST_F(CalibrationTest, ZeroOpensThePoValveOnlyWhenPoIsSelected) {
    for (bool po : {false, true}) {
        module.allValves.clear();
        auto a = Make();
        ASSERT_TRUE(a->ZeroTransducers(CTransducerSelections(true, po, false, false)));
        ASSERT_FALSE(module.allValves.empty());
        const auto& last = module.allValves.back();
        EXPECT_EQ(last[CComManualTypes::ePoValve], po ? eValveOpen : eValveClosed) << po;
        EXPECT_EQ(last[CComManualTypes::eVacuum], eValveOpen);
        EXPECT_EQ(last[CComManualTypes::eAdsorptive], eValveClosed);
        EXPECT_EQ(last[CComManualTypes::eValve5s], eValveOpen);
        EXPECT_EQ(a->RunStatus().Selections(), CTransducerSelections(true, po, false, false));
    }
}

TEST_F(CalibrationTest, SaveAsReferenceChoiceStartsAtNoAndNextTurnsItToYes) {
    struct SCase {
        std::vector<int> keys;
        bool reference;
    };
    const SCase cases[] = {
        {{KEY_ENTER}, false},
        {{KEY_NEXT, KEY_ENTER}, true},
        {{KEY_NEXT, KEY_BACK, KEY_NEXT, KEY_ENTER}, false},
    };
    for (const auto& c : cases) {
        module.zeroed.clear();
        auto a = Make();
        base.saveKeys = c.keys;
        ASSERT_TRUE(a->ZeroTransducers(CTransducerSelections(true, false, false, true)));
        ASSERT_FALSE(module.zeroed.empty());
        EXPECT_EQ(module.zeroed.back().second, c.reference);
    }
    // The question is published with its status code for the desktop program (3413, sent as
    // its distance from 3411).
    uint16_t id = 0;
    std::memcpy(&id, shared.sInfo.abOperationState + 38, 2);
    EXPECT_EQ(id, 2u);
}

TEST_F(CalibrationTest, RejectedZeroOrScaleFailsWithItsMessageWhicheverTransducer) {
    for (int rejected : {0, 1, 2, 3}) {
        CMessageQueue::Instance().Clear();
        module.zeroResult = rejected;
        auto a = Make();
        EXPECT_FALSE(a->ZeroTransducers(CTransducerSelections(true, false, false, false)));
        const CMessage* e = CMessageQueue::Instance().GetLastError();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->SecondLine(), "calibration failed") << rejected;
    }
    // A refused scale still leaves its selection as the current one, and the desktop program
    // gets code 30.
    module.scaleResult = 1;
    auto a = Make();
    CComOperTypes::SScalePressure s;
    s.ulPo = 1;
    s.fPressureMmHg = 760.0f;
    a->StartFrontEndScaleTransducersCal(s);
    EXPECT_EQ(module.scaled.back().first, std::vector<bool>({false, true, false, false}));
    EXPECT_DOUBLE_EQ(module.scaled.back().second, 760.0);
    EXPECT_EQ(log.codes, std::vector<int>({eLogScaleFailed}));
    EXPECT_EQ(StateU32(8), 3u) << "ended as failed";
}

TEST_F(CalibrationTest, ScaleRequestEndsTheOperationOnARangeError) {
    auto a = Make();
    module.scaleThrows = true;
    base.scale = Words({1, 0, 0x44360000u});  // 728.0 as a float
    EXPECT_TRUE(DispatchCalibrationRequest(*a, base, Request::eScaleTransducers));
    EXPECT_DOUBLE_EQ(module.scaled.back().second, 728.0);
    EXPECT_EQ(log.codes, std::vector<int>({eLogScaleFailed}));
    EXPECT_EQ(StateU32(8), 3u);
    EXPECT_EQ(a->RunStatus().Operation(), Operation::kIdle);
}

TEST_F(CalibrationTest, TemperatureAtTheModulesZeroFailsTheQuantityCalibration) {
    auto a = Make();
    module.tempCounts = 520000;
    EXPECT_FALSE(a->CalibrateQuantityAdsorbed(DReferenceVolume(50.0), 0));
    EXPECT_TRUE(module.factors.empty()) << "no infinite factor offered to the module";
    EXPECT_EQ(CMessageQueue::Instance().GetLastError()->SecondLine(), "adsorbed cal. failed");
}

TEST_F(CalibrationTest, MatchScalesPoAloneToTheSampleReadingAfterDosingTo760) {
    auto a = Make();
    a->RunStatus().Selections() = CTransducerSelections(true, false, false, false);
    ASSERT_TRUE(a->MatchTransducers());
    // The evacuation zeroes nothing in a calibration: the first zero is the match's own, of the
    // current selection and not kept as the reference.
    ASSERT_FALSE(module.zeroed.empty());
    EXPECT_EQ(module.zeroed[0].first, std::vector<bool>({true, false, false, false}));
    EXPECT_FALSE(module.zeroed[0].second);
    ASSERT_FALSE(module.scaled.empty());
    EXPECT_EQ(module.scaled.back().first, std::vector<bool>({false, true, false, false}));
    EXPECT_DOUBLE_EQ(module.scaled.back().second, 760.0);

    // A failed match sends its code once, after its own message.
    module.scaleResult = 0;
    log.codes.clear();
    a->StartFrontEndMatchTransducers();
    EXPECT_EQ(log.codes, std::vector<int>({eLogMatchFailed}));
    EXPECT_EQ(CMessageQueue::Instance().GetLastError()->SecondLine(), "match failed");
}

TEST_F(CalibrationTest, RangeErrorInACalibrationSendsItsCodeAndEndsTheOperation) {
    auto a = Make();
    module.rangeErrorAfter = 3;
    a->StartFrontEndDosingServoCal();
    EXPECT_EQ(log.codes.back(), eLogDosingServoFailed);
    EXPECT_EQ(StateU32(8), 3u);
    EXPECT_EQ(a->RunStatus().Operation(), Operation::kIdle);
}

// ---- servo calibrations --------------------------------------------------------------------

TEST_F(CalibrationTest, DosingServoMeasuresRisingThenFallingBetweenItsPressures) {
    auto a = Make();
    ASSERT_TRUE(a->CalibrateDosingServo());
    EXPECT_EQ(module.doseTargets, std::vector<double>({50.0, 760.0, 700.0, 100.0}));
    EXPECT_EQ(module.firstPoints, 2);
    EXPECT_EQ(module.secondPoints, 2);
    // A refused second point is reported at once.
    module.secondPointResult = 0;
    module.doseTargets.clear();
    EXPECT_FALSE(a->CalibrateDosingServo());
    EXPECT_EQ(module.doseTargets, std::vector<double>({50.0, 760.0}));
    EXPECT_EQ(CMessageQueue::Instance().GetLastError()->SecondLine(), "servo cal. failed");
}

TEST_F(CalibrationTest, BalancePageCountsOnlyVerificationRowsAgainstTheTolerance) {
    struct SCase {
        std::vector<double> balance;  // the verification rows' balance pressures
        bool passed;
        const char* result;
    };
    const SCase cases[] = {
        {{0.05, 0.0, -0.02, 0.01, 0.07, 0.09}, true, "<b>Pass:</b></dt><dd>New offset = -0.25"},
        {{0.0, 0.0, 0.0, 0.0, 0.0, 0.1000001}, false, "<dd>Large outlier</dd></dl>"},
        {{0.0, 0.0, 0.0500001, 0.06, 0.07, 0.0}, false, "<dd>3 passes, 4 needed</dd></dl>"},
    };
    for (const auto& c : cases) {
        std::string path;
        {
            CZeroBalanceReport page("SN 7");
            path = page.Path();
            page.AddLine(450.0, 449.9, 0.0, 3.0);  // counts nowhere
            for (double b : c.balance) page.AddLine(500.0, 500.1, -0.25, b);
            EXPECT_EQ(page.Passed(), c.passed);
            page.AddResult();
        }
        std::string text = ReadFile(path);
        EXPECT_NE(text.find(c.result), std::string::npos) << text;
        EXPECT_EQ(text.find("Error:"), std::string::npos);
        EXPECT_EQ(text.rfind("<p>Tolerance = 0.05 mmHg</p>\n<table>\n<tr><th>Try</th>", 0), 0u);
    }
    // Each run writes a page of its own.
    CZeroBalanceReport first("X1");
    CZeroBalanceReport second("X1");
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_NE(second.Path().find("balance-calibration-2.html"), std::string::npos);
}

TEST_F(CalibrationTest, BalancePageOfAnEndedRunCarriesTheNewestError) {
    std::string path;
    {
        CZeroBalanceReport page("E1");
        path = page.Path();
        page.AddLine(50.0, 50.0, 0.0, 0.2);
        CMessageQueue::Instance().Add(CMessageQueue::eErrors,
                                      CMessage("Calibrate", "Dosing timeout"));
    }
    std::string text = ReadFile(path);
    EXPECT_NE(
        text.find("</table><dl><dt><b>Error:</b></dt><dd>Calibrate Dosing timeout</dd></dl>\n"),
        std::string::npos)
        << text;
}

TEST_F(CalibrationTest, BalanceServoStoresTheOffsetOfTheVerificationTries) {
    auto a = Make();
    module.portDiff = 0.02;
    ASSERT_TRUE(a->ZeroBalanceServo());
    EXPECT_EQ(module.balanceStores, 1);
    // Outliers fail it without storing.
    module.portDiff = 0.5;
    EXPECT_FALSE(a->ZeroBalanceServo());
    EXPECT_EQ(module.balanceStores, 1);
    EXPECT_EQ(CMessageQueue::Instance().GetLastError()->SecondLine(), "servo cal. failed");
}

// ---- quantity adsorbed ---------------------------------------------------------------------

TEST_F(CalibrationTest, QuantityAdsorbedFitsTenPointsAndKeepsEqualFactorsWithoutTheTallElevator) {
    auto a = Make();
    ASSERT_TRUE(a->CalibrateQuantityAdsorbed(DReferenceVolume(50.0), 0));
    EXPECT_EQ(module.doseTargets,
              std::vector<double>({76, 152, 228, 304, 380, 456, 532, 608, 684, 760}));
    ASSERT_EQ(module.factors.size(), 1u);
    // (V / 760) x (temperature counts - 520000) / (counts per mmHg).
    const double expected = 50.0 / 760.0 * (3372700.0 - 520000.0) / 5775.0;
    EXPECT_NEAR(module.factors[0].first, expected, 1e-3);
    EXPECT_EQ(module.factors[0].first, module.factors[0].second);
    // The shared record: ten adsorption points, no desorption point, new data flagged.
    CComOperTypes::SVolumeCalBranch ads, des;
    ASSERT_TRUE(ads.FromBytes(shared.sInfo.abVolumeCal, 84));
    ASSERT_TRUE(des.FromBytes(shared.sInfo.abVolumeCal + 84, 84));
    EXPECT_EQ(ads.uPoints, 10);
    EXPECT_EQ(des.uPoints, 0);
    EXPECT_FLOAT_EQ(ads.afReference[9], static_cast<float>(760.0 * 50.0 / 760.0));
    EXPECT_EQ(StateU32(68), 1u);
}

// With the tall elevator the desorption branch follows: nine points let down from 684 to 76 mmHg,
// each fitted as the quantity reading against the reference volume's gas times the adsorption
// factor. The module's servo lowers the pressure only when told to let gas out, so a branch that
// doses instead stays at 760 mmHg and fails.
TEST_F(CalibrationTest, QuantityAdsorbedWithTheTallElevatorFitsBothBranchesToTheirOwnFactors) {
    module.tall = true;
    module.directional = true;
    module.sample = 0.0;
    module.quantityPerMmHg = 0.07;
    auto a = Make();
    ASSERT_TRUE(a->CalibrateQuantityAdsorbed(DReferenceVolume(50.0), 0));
    CComOperTypes::SVolumeCalBranch ads, des;
    ASSERT_TRUE(ads.FromBytes(shared.sInfo.abVolumeCal, 84));
    ASSERT_TRUE(des.FromBytes(shared.sInfo.abVolumeCal + 84, 84));
    EXPECT_EQ(ads.uPoints, 10);
    ASSERT_EQ(des.uPoints, 9);
    // By hand: the adsorption factor is (V / 760) x (temperature counts - 520000) / (counts per
    // mmHg) = 32.4983; each desorption point is p x V / 760 x 32.4983 against 0.07 p, so the
    // desorption factor is 50 / 760 x 32.4983 / 0.07 = 30.5435.
    const double sA = 50.0 / 760.0 * (3372700.0 - 520000.0) / 5775.0;
    const double sD = 50.0 / 760.0 * sA / 0.07;
    for (int k = 1; k <= 9; ++k) {
        const double p = (1.0 - k / 10.0) * 760.0;
        EXPECT_NEAR(des.afTransducer[k - 1], 0.07 * p, 1e-3) << k;
        EXPECT_NEAR(des.afReference[k - 1], p * 50.0 / 760.0 * sA, 1e-3) << k;
    }
    ASSERT_EQ(module.factors.size(), 2u);
    EXPECT_NEAR(module.factors[1].first, sA, 1e-3);
    EXPECT_NEAR(module.factors[1].second, sD, 1e-3);
    EXPECT_NEAR(sD, 30.5435, 1e-4);
}

TEST_F(CalibrationTest, QuantityFactorOutsideItsRangeOrAFailedDoseStoresNothing) {
    struct SCase {
        double countsPerMmHg;
        bool ok;
    };
    // Factors of about 65.0 and 16.25 are taken; a little beyond is refused with 4020.
    const double k65 = 50.0 / 760.0 * (3372700.0 - 520000.0) / 65.0;
    const SCase cases[] = {{k65 * 1.0001, true},
                           {k65 * 0.999, false},
                           {k65 * 4.0 * 0.9999, true},
                           {k65 * 4.001, false}};
    for (const auto& c : cases) {
        module.countsPerMmHg = c.countsPerMmHg;
        module.factors.clear();
        auto a = Make();
        EXPECT_EQ(a->CalibrateQuantityAdsorbed(DReferenceVolume(50.0), 0), c.ok) << c.countsPerMmHg;
    }
    module.countsPerMmHg = 5775.0;
    module.factors.clear();
    module.doseTargets.clear();
    module.failDoseAt = 5;
    auto a = Make();
    EXPECT_FALSE(a->CalibrateQuantityAdsorbed(DReferenceVolume(50.0), 0));
    EXPECT_TRUE(module.factors.empty());
    CComOperTypes::SVolumeCalBranch ads;
    ASSERT_TRUE(ads.FromBytes(shared.sInfo.abVolumeCal, 84));
    EXPECT_EQ(ads.uPoints, 4);
}

TEST(LeastSquaresSlope, IsTheFittedSlopeAndZeroWithoutSpread) {
    EXPECT_NEAR(LeastSquaresSlope({1, 2, 3, 4}, {3, 5, 7, 9}), 2.0, 1e-12);
    EXPECT_NEAR(LeastSquaresSlope({0, 1, 2}, {0, 1.1, 1.9}), 0.95, 1e-12);
    EXPECT_EQ(LeastSquaresSlope({2, 2, 2}, {1, 2, 3}), 0.0);
    EXPECT_EQ(LeastSquaresSlope({1}, {1}), 0.0);
}

}  // namespace
