// The module's menu controller and the quality tests under scripted keys: access codes, the
// service parameters' serial number, manual mode's display, the CPU test's serial loop-back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "controller/access_codes.h"
#include "controller/analysis_directory.h"
#include "controller/bootctrl.h"
#include "controller/controller.h"
#include "controller/io_serial.h"
#include "controller/message.h"
#include "controller/qualitytest_menu.h"
#include "controller/setup_options.h"
#include "controller/units.h"
#include "fakes.h"
#include "linklib/tmtimer.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"
#include "scripted_module.h"

namespace {

class CNoLog : public ILogHandler {
public:
    void SendLogMessage(ELogMessage) override {}
    void ClearMessages() override {}
};

class Operator : public ::testing::Test {
protected:
    void SetUp() override {
        SSetupOptions::ResetInstance();
        CMessageQueue::Instance().Clear();
        module.poTube = true;
    }
    void TearDown() override {
        SSetupOptions::ResetInstance();
        CMessageQueue::Instance().Clear();
    }
    std::unique_ptr<CController> Make() {
        analyzer = std::make_unique<CAnalyzer>(&console, &module, &shared.sInfo, &log);
        return std::make_unique<CController>(&console, analyzer.get(), &log, 0, &module);
    }
    CTempRoot root;
    CTimeManualClock clock{0};
    CTimeScopedClock scoped{clock};
    CScriptedModule module;
    CScriptedBase base;
    CControllerConsole console{&base};
    STaskUIShared shared;
    CNoLog log;
    std::unique_ptr<CAnalyzer> analyzer;
};

const std::string kServiceCode = "254-231-218";
const std::string kQualityCode = "38-92-45";

std::string Padded(const std::string& s) {
    return s + std::string(20 - s.size(), ' ');
}

// ---- Access codes ----

TEST(AccessCodes, Sha256MatchesKnownDigests) {
    struct Case {
        std::string in;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Case& c : cases) {
        auto d = Sha256(c.in);
        char hex[65];
        for (int i = 0; i < 32; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", d[static_cast<size_t>(i)]);
        EXPECT_STREQ(hex, c.hex) << c.in.size();
    }
}

TEST(AccessCodes, FactoryCodesOpenOnlyWithTheirWholeEntry) {
    CTempRoot root;
    struct Case {
        EAccessCode which;
        std::string entered;
        bool opens;
    } cases[] = {
        {EAccessCode::eService, Padded(kServiceCode), true},
        {EAccessCode::eService, kServiceCode, false},  // fewer trailing blanks
        {EAccessCode::eService, kServiceCode + "        ", false},
        {EAccessCode::eService, Padded(kQualityCode), false},
        {EAccessCode::eQualityTest, Padded(kQualityCode), true},
        {EAccessCode::eQualityTest, Padded("38-92-46"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAccessCodes::Matches(c.which, c.entered), c.opens) << c.entered;
}

TEST(AccessCodes, TheSettingReplacesTheFactoryCode) {
    CTempRoot root;
    ASSERT_TRUE(CAccessCodes::Set(EAccessCode::eService, Padded("1-2-3")));
    EXPECT_TRUE(CAccessCodes::Matches(EAccessCode::eService, Padded("1-2-3")));
    EXPECT_FALSE(CAccessCodes::Matches(EAccessCode::eService, Padded(kServiceCode)));
    EXPECT_TRUE(CAccessCodes::Matches(EAccessCode::eQualityTest, Padded(kQualityCode)));
    // The file holds no code in the clear.
    std::ifstream in(qvx::board::BoardPath("/var/opt/lib/qvx_access_codes"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("1-2-3"), std::string::npos);
    EXPECT_NE(text.find("service "), std::string::npos);
}

TEST_F(Operator, AWrongCodeBeepsAndAsksAgainUntilEscape) {
    auto c = Make();
    Type(base.keys, "254-231-219");
    base.keys.push_back(KEY_ENTER);
    Type(base.keys, "254-231-218");
    base.keys.push_back(KEY_ENTER);
    EXPECT_TRUE(c->CheckPassword(EAccessCode::eService));
    EXPECT_EQ(base.beeps, 1);
    Type(base.keys, "38-92-45");
    base.keys.push_back(KEY_ESCAPE);
    EXPECT_FALSE(c->CheckPassword(EAccessCode::eService));
}

// ---- Service parameters ----

TEST_F(Operator, AServiceSerialNumberKeepsModuleTitleAndIdentityInStep) {
    module.serial = "T1";
    auto c = Make();
    // Diagnostic mode: Yes; serial number: five characters typed.
    base.keys = {KEY_NEXT, KEY_ENTER};
    Type(base.keys, "12345");
    base.keys.push_back(KEY_ENTER);
    c->EditServiceParameters();
    EXPECT_TRUE(g_fDiagnosticMode);
    g_fDiagnosticMode = false;
    // The chain's command carries four characters: the same four everywhere.
    EXPECT_EQ(module.serial, "1234");
    EXPECT_NE(base.unit.find("|1234|"), std::string::npos) << base.unit;
    std::string model, serial;
    ASSERT_TRUE(CBootControl::GetBroadcastID(&model, &serial));
    EXPECT_EQ(serial, "1234");
    // So the next start finds no mismatch.
    CMessageQueue::Instance().Clear();
    auto again = Make();
    EXPECT_FALSE(CMessageQueue::Instance().HasMessage());
}

TEST_F(Operator, ASerialNumberThatDiffersFromTheStoredOneIsReported) {
    CBootControl::SetBroadcastID("6573", "T12");
    module.serial = "T1";
    auto c = Make();
    ASSERT_FALSE(CMessageQueue::Instance().Queue(CMessageQueue::eErrors).empty());
    const CMessage& m = CMessageQueue::Instance().Queue(CMessageQueue::eErrors).front();
    EXPECT_EQ(m.FirstLine(), "SYS_ERR: SN Mismatch");
    EXPECT_EQ(m.SecondLine(), "C:T12 AM:T1");
}

// ---- Main keys, pressure line, Po guard ----

TEST_F(Operator, RefusedKeysBeepAndRequestCodesBeyondTheTableToo) {
    auto c = Make();
    for (int key : {int(KEY_ZERO), 134}) {
        base.beeps = 0;
        base.keys = {key};
        c->ProcessAKey();
        EXPECT_EQ(base.beeps, 1) << key;
    }
}

// A start record that would save a data file no load can read, or whose sample weighs nothing or
// less (every result is per gram), starts nothing: no file, the operator told why, and the
// operation the link marked as started ends as cancelled.
TEST_F(Operator, AStartRecordWithNoSampleMassStartsAndSavesNothing) {
    for (float mass : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -6.3f}) {
        SCOPED_TRACE(mass);
        CMessageQueue::Instance().Clear();
        auto c = Make();
        SStartAnalysis r = DesktopStartRecord(mass);
        base.start = r.ToBytes();
        shared.sInfo.ulCurrentOperation = 3404;  // as the link's start request leaves it
        const int beeps = base.beeps;
        base.keys = {Request::eStartAnalysis};
        c->ProcessAKey();
        EXPECT_EQ(base.beeps - beeps, 1);
        EXPECT_TRUE(DataFileListing(root.Dir() + "/var/opt/lib/6573/data/T1/", {}).empty());
        EXPECT_EQ(shared.sInfo.ulCurrentOperation, static_cast<uint32_t>(kOperationIdle));
        uint32_t status = 0;
        std::memcpy(&status, shared.sInfo.abOperationState + 8, 4);
        EXPECT_EQ(status, 3u);  // cancelled
        const auto& errors = CMessageQueue::Instance().Queue(CMessageQueue::eErrors);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front().FirstLine(), "Analysis refused:");
        EXPECT_EQ(analyzer->RunStatus().Operation(), Operation::kIdle);
    }
}

TEST_F(Operator, ThePoGuardVentsAboveNineHundredAndClosesBelowEightHundred) {
    auto c = Make();
    const auto po = CComManualTypes::EValve(7);
    struct Step {
        double p;
        bool result;
        EValveState after;
    } steps[] = {{950.0, false, eValveOpen},  {900.0, false, eValveOpen},
                 {850.0, false, eValveOpen},  {799.9, true, eValveClosed},
                 {800.0, true, eValveClosed}, {900.0, true, eValveClosed}};
    for (const Step& s : steps) {
        EXPECT_EQ(c->CheckPoPressure(DPressure(s.p, -99.9, 1000.0)), s.result) << s.p;
        EXPECT_EQ(module.valves[po], s.after) << s.p;
    }
}

// ---- Analyze ----

// A new analysis starts from the Po the last analysis left in the Po tube, only on a module that
// has one and only when a Po was left.
TEST_F(Operator, QuickStartTakesTheLastMeasuredPoWhenThereIsAPoTube) {
    struct Case {
        bool poTube;
        double left, expected;
    } cases[] = {{true, 745.5, 745.5}, {true, 0.0, 760.0}, {false, 745.5, 760.0}};
    for (const Case& k : cases) {
        module.poTube = k.poTube;
        auto c = Make();
        SSampleInformation s = analyzer->CollectedData().SampleInformation();
        s.dPoMmHg = 760.0;
        analyzer->SetSampleInformation(s);
        analyzer->SetPoTubeValue(k.left);
        base.keys = {KEY_DONE};  // keep what the sequence holds, start nothing
        c->Analyze(false);
        EXPECT_FALSE(base.ranOut);
        EXPECT_DOUBLE_EQ(analyzer->CollectedData().SampleInformation().dPoMmHg, k.expected)
            << k.poTube << " " << k.left;
    }
}

// ---- Review ----

TEST_F(Operator, ReviewWithoutDataSaysSoAndBeeps) {
    auto c = Make();
    base.keys = {KEY_NONE};
    c->Review();
    EXPECT_EQ(base.lines[2].substr(0, 18), "No data to review ");
    EXPECT_EQ(base.beeps, 1);
}

TEST_F(Operator, ReviewCyclesAssignmentsOfAdsorptionPointsOnly) {
    auto c = Make();
    CCollectedData& data = analyzer->CollectedData();
    for (double p : {100.0, 200.0, 150.0}) {
        SDataPoint d;
        d.dPressureMmHg = p;
        d.dQuantityCm3Stp = 1.0;
        data.AddDataPoint(d);
    }
    // Sample ID and mass are asked (the group's requests), then the points: point 1 to "s",
    // point 2 (the highest pressure) to "t", and point 3 lies on the desorption branch.
    base.keys = {KEY_ENTER, KEY_ENTER, KEY_NEXT, KEY_ENTER, KEY_NEXT,
                 KEY_NEXT,  KEY_ENTER, KEY_NEXT, KEY_DONE};
    c->Review();
    ASSERT_EQ(data.NumberOfPoints(), 3u);
    EXPECT_EQ(data.Points()[0].ulAssignment, 1u);
    EXPECT_EQ(data.Points()[1].ulAssignment, 2u);
    EXPECT_EQ(data.Points()[2].ulAssignment, 0u);
    EXPECT_EQ(base.beeps, 1);
    EXPECT_FALSE(base.ranOut);
    // Escape drops everything.
    base.keys = {KEY_ENTER, KEY_ENTER, KEY_NEXT, KEY_ESCAPE};
    c->Review();
    EXPECT_EQ(data.Points()[0].ulAssignment, 1u);
}

// The language chosen at "Language?" speaks at once: the next prompt of the same walk, the next
// screen, and the section headings of the setup file saved on Done; a module that loads that file
// later speaks it too, whatever its start-up language.
TEST_F(Operator, TheLanguageChosenInTheSetupTakesEffectAtTheNextText) {
    auto c = Make();
    // Setup: group 0, Edit Setup, on to System Options, Language: Next twice (Francais), on to
    // the identification, Done.
    base.keys = {KEY_SETUP, KEY_ENTER, KEY_ENTER, KEY_NEXT,  KEY_NEXT, KEY_NEXT,
                 KEY_ENTER, KEY_NEXT,  KEY_NEXT,  KEY_ENTER, KEY_DONE};
    c->ProcessAKey();
    EXPECT_FALSE(base.ranOut);
    EXPECT_EQ(SSystemOptions::s_sGlobals.cLanguage.Value(), 2902);
    auto shownStartingWith = [&](const std::string& text) {
        return std::any_of(base.shown.begin(), base.shown.end(),
                           [&](const std::string& l) { return l.rfind(text, 0) == 0; });
    };
    EXPECT_TRUE(shownStartingWith("Select Setup:"));  // before the choice: English
    EXPECT_TRUE(shownStartingWith("ID config. 0:"));
    EXPECT_FALSE(shownStartingWith("ID for Setup 0:"));
    const std::string serial = analyzer->GetSerialNumber();
    const std::string file = ReadFile(SSetupOptions::FilePath("6573", serial));
    EXPECT_NE(file.find("# Conditions analyse\n"), std::string::npos) << file;
    EXPECT_NE(file.find("# Options rapport\n"), std::string::npos);
    EXPECT_EQ(file.find("# Analysis Conditions"), std::string::npos);
    // The next screen: QuickStart asks for the sample in French.
    base.keys = {KEY_QUICKSTART, KEY_ESCAPE};
    c->ProcessAKey();
    EXPECT_TRUE(
        shownStartingWith("ID \xE9"
                          "chantillon:"));
    // A module process that starts later with that file.
    SSetupOptions::ResetInstance();
    EXPECT_EQ(NNamedValues::Word(700), "Analysis Conditions");
    ASSERT_EQ(SSetupOptions::Instance()->Load("6573", serial), ESetupLoad::eLoaded);
    EXPECT_EQ(NNamedValues::Word(700), "Conditions analyse");
}

// The sample's masses as the analyzer keeps them.
struct SMasses {
    double tube, tubeAndSample, sample;
};
SMasses MassesOf(CAnalyzer& a) {
    const SSampleInformation& s = a.CollectedData().SampleInformation();
    return {s.dEmptyTubeMassG, s.dTubeAndSampleMassG, s.dMassG};
}

// "Request Sample Mass?" at "Tube and tube+sample": the weighed tube stays weighed from one
// QuickStart to the next, also through Analyze with the same group; only choosing another group
// brings that group's empty tube mass.
TEST_F(Operator, TheWeighedTubeIsKeptUntilAnotherGroupIsChosen) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    for (unsigned g : {0u, 1u}) setup.Group(g).cSystem.cRequestMass.SetValue(NNamedValues::V(202));
    setup.Group(1u).cConditions.cEmptyTubeMass.SetValue(20.0);
    auto c = Make();
    // QuickStart: sample ID, tube 12.5 g, tube and sample 13.5 g, Done (stored, not started).
    base.keys = {KEY_QUICKSTART, KEY_ENTER};
    Type(base.keys, "12.5");
    base.keys.push_back(KEY_ENTER);
    Type(base.keys, "13.5");
    base.keys.push_back(KEY_DONE);
    c->ProcessAKey();
    SMasses m = MassesOf(*analyzer);
    EXPECT_DOUBLE_EQ(m.tube, 12.5);
    EXPECT_DOUBLE_EQ(m.sample, 1.0);
    // The next sample in the same tube: only the new tube and sample mass is typed.
    base.keys = {KEY_QUICKSTART, KEY_ENTER, KEY_ENTER};
    Type(base.keys, "13.7");
    base.keys.push_back(KEY_DONE);
    c->ProcessAKey();
    m = MassesOf(*analyzer);
    EXPECT_DOUBLE_EQ(m.tube, 12.5);
    EXPECT_DOUBLE_EQ(m.tubeAndSample, 13.7);
    EXPECT_NEAR(m.sample, 1.2, 1e-12);
    // Analyze with group 0 again: still the weighed tube.
    base.keys = {KEY_ANALYZE, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_DONE};
    c->ProcessAKey();
    EXPECT_DOUBLE_EQ(MassesOf(*analyzer).tube, 12.5);
    // Analyze choosing group 1: its tube, with the same sample in it.
    base.keys = {KEY_ANALYZE, '1', KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_DONE};
    c->ProcessAKey();
    m = MassesOf(*analyzer);
    EXPECT_DOUBLE_EQ(m.tube, 20.0);
    EXPECT_NEAR(m.tubeAndSample, 21.2, 1e-12);
    EXPECT_NEAR(m.sample, 1.2, 1e-12);
    EXPECT_EQ(analyzer->CollectedData().SampleInformation().iSetupGroup, 1);
    EXPECT_FALSE(base.ranOut);
}

// [BACK] steps back through the sample questions, the two tube masses being two steps: on
// "Empty tube mass:" it returns to the sample ID, on "Tube+sample mass:" to the empty tube, and
// coming back from the question after the pair lands on its second mass.
TEST_F(Operator, BackStepsBackThroughTheTubeMasses) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    setup.Group(0u).cSystem.cRequestMass.SetValue(NNamedValues::V(202));
    auto c = Make();
    base.keys = {KEY_QUICKSTART, KEY_ENTER, KEY_BACK,  KEY_ENTER, KEY_ENTER,
                 KEY_BACK,       KEY_ENTER, KEY_ENTER, KEY_BACK,  KEY_ESCAPE};
    base.shown.clear();
    c->ProcessAKey();
    EXPECT_FALSE(base.ranOut);
    std::vector<std::string> prompts;
    // The questions (the lines that end in ':') in the order they were asked.
    for (const std::string& l : base.shown) {
        const std::string p = l.substr(0, l.find_last_not_of(' ') + 1);
        if (!p.empty() && p.back() == ':' && (prompts.empty() || prompts.back() != p))
            prompts.push_back(p);
    }
    EXPECT_EQ(
        prompts,
        (std::vector<std::string>{
            "Sample ID:", "Empty tube mass:", "Sample ID:", "Empty tube mass:", "Tube+sample mass:",
            "Empty tube mass:", "Tube+sample mass:", "Evacuation rate:", "Tube+sample mass:"}));
    // Nothing was started or kept: the run was left with [ESCAPE].
    EXPECT_EQ(analyzer->RunStatus().Operation(), Operation::kIdle);
}

// ---- Every key at every step of Analyze and Review ----

// A text without its leading and trailing blanks.
std::string Stripped(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// What the panel shows on its two lower lines (a prompt and its value, or a message).
std::string Screen(const CFakeConsoleBase& b) {
    return Stripped(Stripped(b.lines[1]) + " / " + Stripped(b.lines[2]));
}

// The sample as the analyzer keeps it, in the panel's decimals: ID, empty tube / tube + sample /
// sample mass (g), Po (mmHg), bath (K), evacuation rate (mmHg/min).
std::string Kept(const SSampleInformation& s) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %.4f/%.4f/%.4f Po %.3f bath %.3f rate %.1f",
                  Stripped(s.sSampleId).c_str(), s.dEmptyTubeMassG, s.dTubeAndSampleMassG, s.dMassG,
                  s.dPoMmHg, s.dBathTemperatureK, s.dEvacuationRateMmHgPerMin);
    return text;
}

// One row: the steps passed with [ENTER], the keys then pressed, what the panel showed as each of
// the last keys was read, and what the analyzer keeps afterwards ("" when nothing was kept).
struct SStepKeys {
    const char* what;
    int step;
    std::vector<int> keys;
    std::vector<std::string> screens;
    std::string kept;
};

// Runs `rows` through `run` (Analyze or Review) on the sample `start`, with every key recorded
// with the screen it was read at.
class StepKeysRunner {
public:
    StepKeysRunner(CScriptedBase& base) : m_base(base) {
        m_base.onKey = [this](int) { m_seen.push_back(Screen(m_base)); };
    }
    ~StepKeysRunner() { m_base.onKey = nullptr; }
    StepKeysRunner(const StepKeysRunner&) = delete;
    StepKeysRunner& operator=(const StepKeysRunner&) = delete;
    void Check(const SStepKeys& row, const std::function<void()>& run) {
        m_base.keys.assign(static_cast<size_t>(row.step), KEY_ENTER);
        m_base.keys.insert(m_base.keys.end(), row.keys.begin(), row.keys.end());
        const size_t count = m_base.keys.size();
        m_seen.clear();
        m_base.ranOut = false;
        run();
        EXPECT_FALSE(m_base.ranOut) << "the step wanted more keys";
        ASSERT_EQ(m_seen.size(), count) << "a key was not read";
        const std::vector<std::string> last(m_seen.end() - static_cast<long>(row.screens.size()),
                                            m_seen.end());
        EXPECT_EQ(last, row.screens);
    }

private:
    CScriptedBase& m_base;
    std::vector<std::string> m_seen;
};

// The group asks every question of QuickStart, the masses as tube and tube + sample; the sample
// S1 weighs 1.2 g in a tube of 12.5 g (13.7 g with the sample).
void AskEverything(int massRequest) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    SSystemOptions& sys = setup.Group(0u).cSystem;
    sys.cRequestSampleID.SetValue(NNamedValues::V(101));
    sys.cRequestMass.SetValue(NNamedValues::V(massRequest));
    sys.eChosenPo = NNamedValues::V(Choice::kPoEntered);
    sys.cRequestPo.SetValue(sys.eChosenPo);
    sys.cRequestBath.SetValue(NNamedValues::V(101));
    sys.cRequestEvacuationRate.SetValue(NNamedValues::V(101));
}
SSampleInformation SampleS1() {
    SSampleInformation s;
    s.sSampleId = "S1";
    s.iSetupGroup = 0;
    s.dEmptyTubeMassG = 12.5;
    s.dTubeAndSampleMassG = 13.7;
    s.dMassG = 1.2;
    s.dPoMmHg = 760.0;
    s.dBathTemperatureK = 77.35;
    s.dEvacuationRateMmHgPerMin = 500.0;
    s.ePoChoice = Choice::kPoEntered;
    return s;
}

// QuickStart with tube and tube + sample asked: each step (sample ID, empty tube, tube + sample,
// Po, bath, evacuation rate, the start's confirmation) under each key it takes. [DONE] keeps what
// was entered so far and starts nothing; [ESCAPE] keeps nothing; [BACK] returns a step; [CLEAR]
// empties the field, whose value then stays; a digit types. [DONE] on the empty tube still asks
// the tube + sample mass, never below the new tube; a pair that gives no sample is refused with
// the range of the tube + sample mass (at least the tube and 0.0001 g). Masses by hand: 13.7 -
// 12.5 = 1.2; 21 - 20 = 1; 13.7 - 9 = 4.7; 14 - 12.5 = 1.5; 13 - 12.5 = 0.5.
TEST_F(Operator, EveryKeyAtEveryStepOfQuickStartDoesWhatItsLabelSays) {
    const std::string s1 = "S1 12.5000/13.7000/1.2000 Po 760.000 bath 77.350 rate 500.0";
    const std::string id = "Sample ID: / S1", tube = "Empty tube mass: / 12.5000 g",
                      full = "Tube+sample mass: / 13.7000 g",
                      po = "Saturation pressure: / 760.000 mmHg",
                      bath = "Bath temperature: / 77.350 K",
                      rate = "Evacuation rate: / 500.0 mmHg/min",
                      confirm = "[ENTER] to Start / [ESCAPE] to Cancel";
    const std::string refusedPair = "USR_ERR:Out of range / 12.5001 -> 999.9999";
    const SStepKeys rows[] = {
        {"ID Enter", 0, {KEY_ENTER, KEY_ESCAPE}, {tube}, ""},
        {"ID typed, Done",
         0,
         {'7', KEY_DONE},
         {"Sample ID: / 7"},
         "7 12.5000/13.7000/1.2000 Po 760.000 bath 77.350 rate 500.0"},
        {"ID Back", 0, {KEY_BACK}, {id}, ""},
        {"ID Escape", 0, {KEY_ESCAPE}, {id}, ""},
        {"ID Clear", 0, {KEY_CLEAR, KEY_ESCAPE}, {"Sample ID: /"}, ""},
        {"ID digit, Enter", 0, {'7', KEY_ENTER, KEY_ESCAPE}, {tube}, ""},

        {"tube Enter", 1, {KEY_ENTER, KEY_ESCAPE}, {full}, ""},
        {"tube Done", 1, {KEY_DONE, KEY_ESCAPE}, {full}, ""},
        {"tube 20, Done, Done",
         1,
         {'2', '0', KEY_DONE, KEY_DONE},
         {"Empty tube mass: / 20       g", "Tube+sample mass: / 21.0000 g"},
         "S1 20.0000/21.0000/1.0000 Po 760.000 bath 77.350 rate 500.0"},
        {"tube Back", 1, {KEY_BACK, KEY_ESCAPE}, {id}, ""},
        {"tube Escape", 1, {KEY_ESCAPE}, {tube}, ""},
        {"tube Clear, Enter, Done",
         1,
         {KEY_CLEAR, KEY_ENTER, KEY_DONE},
         {"Empty tube mass: / g", full},
         s1},
        {"tube 9, Enter, Done",
         1,
         {'9', KEY_ENTER, KEY_DONE},
         {full},
         "S1 9.0000/13.7000/4.7000 Po 760.000 bath 77.350 rate 500.0"},
        {"tube 19, tube + sample 19",
         1,
         {'1', '9', KEY_ENTER, '1', '9', KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
         {"USR_ERR:Out of range / 19.0001 -> 999.9999", "Tube+sample mass: / 20.0000 g"},
         ""},

        {"tube + sample Enter", 2, {KEY_ENTER, KEY_ESCAPE}, {po}, ""},
        {"tube + sample 14, Done",
         2,
         {'1', '4', KEY_DONE},
         {"Tube+sample mass: / 14       g"},
         "S1 12.5000/14.0000/1.5000 Po 760.000 bath 77.350 rate 500.0"},
        {"tube + sample Back", 2, {KEY_BACK, KEY_ESCAPE}, {tube}, ""},
        {"tube + sample Escape", 2, {KEY_ESCAPE}, {full}, ""},
        {"tube + sample Clear, Done", 2, {KEY_CLEAR, KEY_DONE}, {"Tube+sample mass: / g"}, s1},
        {"tube + sample = tube, Enter",
         2,
         {'1', '2', '.', '5', KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
         {refusedPair, full},
         ""},
        {"tube + sample = tube, Done",
         2,
         {'1', '2', '.', '5', KEY_DONE, KEY_CLEAR, '1', '3', KEY_DONE},
         {refusedPair, full, "Tube+sample mass: / 1        g", "Tube+sample mass: / 13       g"},
         "S1 12.5000/13.0000/0.5000 Po 760.000 bath 77.350 rate 500.0"},
        {"tube + sample below the tube",
         2,
         {'9', KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
         {refusedPair, full},
         ""},

        {"Po Enter", 3, {KEY_ENTER, KEY_ESCAPE}, {bath}, ""},
        {"Po Done", 3, {KEY_DONE}, {po}, s1},
        {"Po Back", 3, {KEY_BACK, KEY_ESCAPE}, {full}, ""},
        {"Po Escape", 3, {KEY_ESCAPE}, {po}, ""},
        {"Po Clear, Enter",
         3,
         {KEY_CLEAR, KEY_ENTER, KEY_DONE},
         {"Saturation pressure: / mmHg", bath},
         s1},
        {"Po 700, Done",
         3,
         {'7', '0', '0', KEY_DONE},
         {"Saturation pressure: / 700        mmHg"},
         "S1 12.5000/13.7000/1.2000 Po 700.000 bath 77.350 rate 500.0"},

        {"bath Enter", 4, {KEY_ENTER, KEY_ESCAPE}, {rate}, ""},
        {"bath Done", 4, {KEY_DONE}, {bath}, s1},
        {"bath Back", 4, {KEY_BACK, KEY_ESCAPE}, {po}, ""},
        {"bath Escape", 4, {KEY_ESCAPE}, {bath}, ""},
        {"bath Clear, Enter",
         4,
         {KEY_CLEAR, KEY_ENTER, KEY_DONE},
         {"Bath temperature: / K", rate},
         s1},
        {"bath 87, Done",
         4,
         {'8', '7', KEY_DONE},
         {"Bath temperature: / 87      K"},
         "S1 12.5000/13.7000/1.2000 Po 760.000 bath 87.000 rate 500.0"},

        {"rate Enter", 5, {KEY_ENTER, KEY_ESCAPE}, {confirm}, ""},
        {"rate Done", 5, {KEY_DONE}, {rate}, s1},
        {"rate Back", 5, {KEY_BACK, KEY_ESCAPE}, {bath}, ""},
        {"rate Escape", 5, {KEY_ESCAPE}, {rate}, ""},
        {"rate Clear, Enter",
         5,
         {KEY_CLEAR, KEY_ENTER, KEY_DONE},
         {"Evacuation rate: / mmHg/min", confirm},
         s1},
        {"rate 90, Done",
         5,
         {'9', '0', KEY_DONE},
         {"Evacuation rate: / 90     mmHg/min"},
         "S1 12.5000/13.7000/1.2000 Po 760.000 bath 77.350 rate 90.0"},

        {"confirmation Done", 6, {KEY_DONE}, {confirm}, s1},
        {"confirmation Back", 6, {KEY_BACK, KEY_ESCAPE}, {rate}, ""},
        {"confirmation Escape", 6, {KEY_ESCAPE}, {confirm}, ""},
        {"confirmation Clear and a digit",
         6,
         {KEY_CLEAR, '7', KEY_ESCAPE},
         {confirm, confirm, confirm},
         ""},
    };
    for (const SStepKeys& row : rows) {
        SCOPED_TRACE(row.what);
        SSetupOptions::ResetInstance();
        AskEverything(202);
        auto c = Make();
        analyzer->SetSampleInformation(SampleS1());
        const std::string before = Kept(analyzer->CollectedData().SampleInformation());
        ASSERT_EQ(before, s1);
        StepKeysRunner runner(base);
        runner.Check(row, [&] { c->Analyze(false); });
        const SSampleInformation& after = analyzer->CollectedData().SampleInformation();
        // QuickStart names the group in what it keeps: the sign that anything was kept.
        const bool kept = !after.sGroupId.empty();
        EXPECT_EQ(kept ? Kept(after) : "", row.kept);
        if (!kept) {
            EXPECT_EQ(Kept(after), before);
        }
        EXPECT_EQ(analyzer->RunStatus().Operation(), Operation::kIdle) << "nothing is started";
    }
}

// Analyze's first step, the setup group, under each key it takes: [ENTER] and [DONE] take the
// group shown and go on to its questions ([DONE] does not keep the sample there: nothing was
// entered yet); [ESCAPE] leaves with nothing kept; [BACK] and [CLEAR] beep and leave the group
// shown; a digit or [NEXT] shows another group, an unused one cannot be taken. The other group
// brings its own empty tube (20 g), the sample's 1.2 g in it: by hand 20 + 1.2 = 21.2 g.
TEST_F(Operator, EveryKeyAtTheGroupOfAnalyzeDoesWhatItsLabelSays) {
    const std::string group0 = "Select Setup: 0 ? / (factory defaults)",
                      group1 = "Select Setup: 1 ? / N300-700",
                      group5 = "Select Setup: 5 ? / (unused)", id = "Sample ID: / S1";
    const std::string s1 = "S1 12.5000/13.7000/1.2000 Po 760.000 bath 77.350 rate 500.0";
    struct SCase {
        SStepKeys row;
        int beeps;
        int group;  // the group the kept sample names (-1: nothing kept)
    } cases[] = {
        {{"Enter", 0, {KEY_ENTER, KEY_ESCAPE}, {group0, id}, ""}, 0, -1},
        {{"Done, Done at the sample ID", 0, {KEY_DONE, KEY_DONE}, {group0, id}, s1}, 0, 0},
        {{"Back", 0, {KEY_BACK, KEY_ESCAPE}, {group0, group0}, ""}, 1, -1},
        {{"Escape", 0, {KEY_ESCAPE}, {group0}, ""}, 0, -1},
        {{"Clear", 0, {KEY_CLEAR, KEY_ESCAPE}, {group0, group0}, ""}, 1, -1},
        {{"digit 1, Enter, Done on the tube",
          0,
          {'1', KEY_ENTER, KEY_ENTER, KEY_DONE, KEY_DONE},
          {group1, id, "Empty tube mass: / 20.0000 g", "Tube+sample mass: / 21.2000 g"},
          "S1 20.0000/21.2000/1.2000 Po 760.000 bath 77.350 rate 500.0"},
         0,
         1},
        {{"Next, Enter", 0, {KEY_NEXT, KEY_ENTER, KEY_ESCAPE}, {group0, group1, id}, ""}, 0, -1},
        {{"unused group, Enter and Done",
          0,
          {'5', KEY_ENTER, KEY_DONE, KEY_ESCAPE},
          {group0, group5, group5, group5},
          ""},
         2,
         -1},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.row.what);
        SSetupOptions::ResetInstance();
        AskEverything(202);
        // Group 1 asks the same questions; its tube weighs 20 g.
        SSetupOptions& setup = *SSetupOptions::Instance();
        const SSystemOptions& sys0 = setup.Group(0u).cSystem;
        SSystemOptions& sys1 = setup.Group(1u).cSystem;
        sys1.cRequestSampleID = sys0.cRequestSampleID;
        sys1.cRequestMass = sys0.cRequestMass;
        sys1.eChosenPo = sys0.eChosenPo;
        sys1.cRequestPo = sys0.cRequestPo;
        sys1.cRequestBath = sys0.cRequestBath;
        sys1.cRequestEvacuationRate = sys0.cRequestEvacuationRate;
        setup.Group(1u).cConditions.cEmptyTubeMass.SetValue(20.0);
        auto c = Make();
        analyzer->SetSampleInformation(SampleS1());
        const std::string before = Kept(analyzer->CollectedData().SampleInformation());
        const int beeps = base.beeps;
        StepKeysRunner runner(base);
        runner.Check(k.row, [&] { c->Analyze(true); });
        EXPECT_EQ(base.beeps - beeps, k.beeps);
        const SSampleInformation& after = analyzer->CollectedData().SampleInformation();
        const bool kept = !after.sGroupId.empty();
        EXPECT_EQ(kept ? Kept(after) : "", k.row.kept);
        EXPECT_EQ(kept ? after.iSetupGroup : -1, k.group);
        if (!kept) {
            EXPECT_EQ(Kept(after), before);
        }
        EXPECT_EQ(analyzer->RunStatus().Operation(), Operation::kIdle) << "nothing is started";
    }
}

// A sample mass of zero or below is never kept nor run, wherever it comes from: typed, given by
// the weighings, left behind by [BACK], or already held (a record of an older run) where the
// mass is not asked at all. The refusal names the range, or the mass where it is not on the
// screen; where the mass is asked, the operator is taken to it.
TEST_F(Operator, NoSampleMassOfZeroOrBelowIsKeptOrRun) {
    struct SCase {
        int request;        // "Request Sample Mass?": 200 no, 201 yes, 202 tube and tube+sample
        double storedMass;  // g, in the tube of 12.5 g
        SStepKeys row;
    } cases[] = {
        {201,
         1.2,
         {"typed 0",
          1,
          {'0', KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
          {"USR_ERR:Out of range / 0.0001 -> 999.9999", "Sample mass: / 1.2000 g"},
          ""}},
        {201,
         1.2,
         {"typed 0.5, Done",
          1,
          {'0', '.', '5', KEY_DONE},
          {"Sample mass: / 0.5      g"},
          "S1 12.5000/13.0000/0.5000 Po 760.000 bath 77.350 rate 500.0"}},
        {201,
         1.2,
         {"Enter", 1, {KEY_ENTER, KEY_ESCAPE}, {"Saturation pressure: / 760.000 mmHg"}, ""}},
        {201, 1.2, {"Back", 1, {KEY_BACK, KEY_ESCAPE}, {"Sample ID: / S1"}, ""}},
        {201, 1.2, {"Escape", 1, {'5', KEY_ESCAPE}, {"Sample mass: / 5        g"}, ""}},
        {201,
         1.2,
         {"Clear, Done",
          1,
          {KEY_CLEAR, KEY_DONE},
          {"Sample mass: / g"},
          "S1 12.5000/13.7000/1.2000 Po 760.000 bath 77.350 rate 500.0"}},
        {201,
         0.0,
         {"a stored 0 kept with Enter",
          1,
          {KEY_ENTER, KEY_CLEAR, '2', KEY_DONE},
          {"Sample mass: / 0.0000 g", "USR_ERR:Out of range / 0.0001 -> 999.9999",
           "Sample mass: / 0.0000 g", "Sample mass: / 2        g"},
          "S1 12.5000/14.5000/2.0000 Po 760.000 bath 77.350 rate 500.0"}},
        {201,
         0.0,
         {"a stored 0 left with Back, Done",
          1,
          {KEY_BACK, KEY_DONE, KEY_CLEAR, KEY_ESCAPE},
          {"Sample ID: / S1", "USR_ERR:Out of range / Sample mass: 0.0000",
           "Sample mass: / 0.0000 g"},
          ""}},
        {202,
         -0.5,
         {"a stored pair of -0.5, Done",
          0,
          {KEY_DONE, KEY_CLEAR, KEY_ESCAPE},
          {"Sample ID: / S1", "USR_ERR:Out of range / Sample mass: -0.5000",
           "Tube+sample mass: / 13.5000 g"},
          ""}},
        {202,
         1.2,
         {"a new tube left with Back, Done",
          1,
          {'2', '0', KEY_BACK, KEY_DONE, KEY_CLEAR, KEY_DONE},
          {"Sample ID: / S1", "USR_ERR:Out of range / Sample mass: -6.3000",
           "Tube+sample mass: / 21.0000 g"},
          "S1 20.0000/21.0000/1.0000 Po 760.000 bath 77.350 rate 500.0"}},
        {200,
         0.0,
         {"not asked, Done",
          5,
          {KEY_DONE, KEY_CLEAR, KEY_ESCAPE},
          {"[ENTER] to Start / [ESCAPE] to Cancel", "USR_ERR:Out of range / Sample mass: 0.0000",
           "[ENTER] to Start / [ESCAPE] to Cancel"},
          ""}},
        {200,
         0.0,
         {"not asked, Enter",
          5,
          {KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
          {"[ENTER] to Start / [ESCAPE] to Cancel", "USR_ERR:Out of range / Sample mass: 0.0000",
           "[ENTER] to Start / [ESCAPE] to Cancel"},
          ""}},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.request) + " " + k.row.what);
        SSetupOptions::ResetInstance();
        AskEverything(k.request);
        auto c = Make();
        SSampleInformation s = SampleS1();
        s.dMassG = k.storedMass;
        s.dTubeAndSampleMassG = s.dEmptyTubeMassG + k.storedMass;
        analyzer->SetSampleInformation(s);
        const std::string before = Kept(analyzer->CollectedData().SampleInformation());
        StepKeysRunner runner(base);
        // With the mass not asked, the steps after the sample ID are one fewer.
        SStepKeys row = k.row;
        if (k.request == 200) row.step -= 1;
        runner.Check(row, [&] { c->Analyze(false); });
        const SSampleInformation& after = analyzer->CollectedData().SampleInformation();
        const bool kept = !after.sGroupId.empty();
        EXPECT_EQ(kept ? Kept(after) : "", row.kept);
        if (!kept) {
            EXPECT_EQ(Kept(after), before);
        }
        EXPECT_EQ(analyzer->RunStatus().Operation(), Operation::kIdle) << "nothing is started";
    }
}

// What Review keeps: the sample, each point's calculation assignment, and the data file's sample
// ID and masses as written (they must be the analyzer's).
std::string ReviewKept(const CCollectedData& data) {
    std::string kept = Kept(data.SampleInformation()) + " assignments";
    for (const SDataPoint& p : data.Points()) kept += " " + std::to_string(p.ulAssignment);
    std::ifstream file(data.FilePath());
    std::vector<std::string> lines;
    for (std::string line; lines.size() < 8 && std::getline(file, line);) lines.push_back(line);
    if (lines.size() < 8) return kept + " (no data file)";
    char text[96];
    std::snprintf(text, sizeof text, " file %s %.4f/%.4f/%.4f", lines[4].c_str(),
                  std::stod(lines[6]), std::stod(lines[7]), std::stod(lines[5]));
    return kept + text;
}

// Review with tube and tube + sample asked: each step (sample ID, empty tube, tube + sample, Po,
// bath, the points) under each key it takes. [DONE] commits what was entered so far, and so does
// [ENTER] on the last point; [ESCAPE] and [BACK] on the sample ID commit nothing; the data file
// always holds what the analyzer keeps. The masses follow the same rules as in QuickStart. By
// hand: 1 cm3 STP on 1.2 g is 0.833 cm3/g; 21 - 20 = 1; 14 - 12.5 = 1.5.
TEST_F(Operator, EveryKeyAtEveryStepOfReviewDoesWhatItsLabelSays) {
    const std::string s1 = "S1 12.5000/13.7000/1.2000 Po 760.000 bath 77.350 rate 500.0",
                      file = " file \"S1\" 12.5000/13.7000/1.2000",
                      unchanged = s1 + " assignments 0 0 0" + file;
    const std::string tube = "Empty tube mass: / 12.5000 g", full = "Tube+sample mass: / 13.7000 g",
                      po = "Saturation pressure: / 760.000 mmHg",
                      bath = "Bath temperature: / 77.350 K", point1 = "1) P=100.00 / Q=  0.833",
                      point2 = "2) P=200.00 / Q=  0.833";
    const SStepKeys rows[] = {
        {"ID Enter", 0, {KEY_ENTER, KEY_ESCAPE}, {tube}, unchanged},
        {"ID typed, Done",
         0,
         {'7', KEY_DONE},
         {"Sample ID: / 7"},
         "7 12.5000/13.7000/1.2000 Po 760.000 bath 77.350 rate 500.0 assignments 0 0 0 file \"7\" "
         "12.5000/13.7000/1.2000"},
        {"ID typed, Back", 0, {'7', KEY_BACK}, {"Sample ID: / 7"}, unchanged},
        {"ID typed, Escape", 0, {'7', KEY_ESCAPE}, {"Sample ID: / 7"}, unchanged},
        {"ID Clear", 0, {KEY_CLEAR, KEY_ESCAPE}, {"Sample ID: /"}, unchanged},

        {"tube Enter", 1, {KEY_ENTER, KEY_ESCAPE}, {full}, unchanged},
        {"tube Done", 1, {KEY_DONE, KEY_ESCAPE}, {full}, unchanged},
        {"tube 20, Done, Done",
         1,
         {'2', '0', KEY_DONE, KEY_DONE},
         {"Empty tube mass: / 20       g", "Tube+sample mass: / 21.0000 g"},
         "S1 20.0000/21.0000/1.0000 Po 760.000 bath 77.350 rate 500.0 assignments 0 0 0 file "
         "\"S1\" 20.0000/21.0000/1.0000"},
        {"tube Back", 1, {KEY_BACK, KEY_ESCAPE}, {"Sample ID: / S1"}, unchanged},
        {"tube 20, Escape",
         1,
         {'2', '0', KEY_ESCAPE},
         {"Empty tube mass: / 20       g"},
         unchanged},
        {"tube Clear, Enter, Done",
         1,
         {KEY_CLEAR, KEY_ENTER, KEY_DONE},
         {"Empty tube mass: / g", full},
         unchanged},
        {"tube 19, tube + sample 19",
         1,
         {'1', '9', KEY_ENTER, '1', '9', KEY_DONE, KEY_CLEAR, KEY_ESCAPE},
         {"USR_ERR:Out of range / 19.0001 -> 999.9999", "Tube+sample mass: / 20.0000 g"},
         unchanged},

        {"tube + sample Enter", 2, {KEY_ENTER, KEY_ESCAPE}, {po}, unchanged},
        {"tube + sample 14, Done",
         2,
         {'1', '4', KEY_DONE},
         {"Tube+sample mass: / 14       g"},
         "S1 12.5000/14.0000/1.5000 Po 760.000 bath 77.350 rate 500.0 assignments 0 0 0 file "
         "\"S1\" 12.5000/14.0000/1.5000"},
        {"tube + sample Back", 2, {KEY_BACK, KEY_ESCAPE}, {tube}, unchanged},
        {"tube + sample Escape", 2, {KEY_ESCAPE}, {full}, unchanged},
        {"tube + sample Clear, Done",
         2,
         {KEY_CLEAR, KEY_DONE},
         {"Tube+sample mass: / g"},
         unchanged},
        {"tube + sample = tube",
         2,
         {'1', '2', '.', '5', KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
         {"USR_ERR:Out of range / 12.5001 -> 999.9999", full},
         unchanged},

        {"Po Enter", 3, {KEY_ENTER, KEY_ESCAPE}, {bath}, unchanged},
        {"Po Back", 3, {KEY_BACK, KEY_ESCAPE}, {full}, unchanged},
        {"Po Escape", 3, {KEY_ESCAPE}, {po}, unchanged},
        {"Po Clear, Enter",
         3,
         {KEY_CLEAR, KEY_ENTER, KEY_ESCAPE},
         {"Saturation pressure: / mmHg", bath},
         unchanged},
        {"Po 700, Done",
         3,
         {'7', '0', '0', KEY_DONE},
         {"Saturation pressure: / 700        mmHg"},
         "S1 12.5000/13.7000/1.2000 Po 700.000 bath 77.350 rate 500.0 assignments 0 0 0" + file},

        {"bath Enter", 4, {KEY_ENTER, KEY_ESCAPE}, {point1}, unchanged},
        {"bath Back", 4, {KEY_BACK, KEY_ESCAPE}, {po}, unchanged},
        {"bath Escape", 4, {KEY_ESCAPE}, {bath}, unchanged},
        {"bath Clear, Enter",
         4,
         {KEY_CLEAR, KEY_ENTER, KEY_ESCAPE},
         {"Bath temperature: / K", point1},
         unchanged},
        {"bath 87, Done",
         4,
         {'8', '7', KEY_DONE},
         {"Bath temperature: / 87      K"},
         "S1 12.5000/13.7000/1.2000 Po 760.000 bath 87.000 rate 500.0 assignments 0 0 0" + file},

        {"point Enter", 5, {KEY_ENTER, KEY_ESCAPE}, {point2}, unchanged},
        {"point Next, Done",
         5,
         {KEY_NEXT, KEY_DONE},
         {"1) P=100.00 / s  Q=  0.833"},
         s1 + " assignments 1 0 0" + file},
        {"point Next, Back", 5, {KEY_NEXT, KEY_BACK, KEY_ESCAPE}, {bath}, unchanged},
        {"point Next, Escape",
         5,
         {KEY_NEXT, KEY_ESCAPE},
         {"1) P=100.00 / s  Q=  0.833"},
         unchanged},
        {"point Clear and a digit",
         5,
         {KEY_CLEAR, '7', KEY_ESCAPE},
         {point1, point1, point1},
         unchanged},
        {"last point Enter", 7, {KEY_ENTER}, {"3) P=150.00 / Q=  0.833"}, unchanged},
        {"points Next, Enter to the end",
         5,
         {KEY_NEXT, KEY_ENTER, KEY_NEXT, KEY_NEXT, KEY_ENTER, KEY_ENTER},
         {"3) P=150.00 / Q=  0.833"},
         s1 + " assignments 1 2 0" + file},
    };
    for (const SStepKeys& row : rows) {
        SCOPED_TRACE(row.what);
        SSetupOptions::ResetInstance();
        AskEverything(202);
        auto c = Make();
        analyzer->SetSampleInformation(SampleS1());
        CCollectedData& data = analyzer->CollectedData();
        for (double p : {100.0, 200.0, 150.0}) {
            SDataPoint d;
            d.dPressureMmHg = p;
            d.dQuantityCm3Stp = 1.0;
            data.AddDataPoint(d);
        }
        ASSERT_TRUE(data.Save(true));
        ASSERT_EQ(ReviewKept(data), unchanged);
        StepKeysRunner runner(base);
        runner.Check(row, [&] { c->Review(); });
        EXPECT_EQ(ReviewKept(data), row.kept);
    }
}

// Review of a group that asks the sample mass itself: "Sample mass:" under each key it takes, a
// mass of zero or below never committed, whether typed or the data's own; a mass taken moves the
// tube with the sample along. By hand: 1 cm3 STP on 2 g is 0.500 cm3/g; 12.5 + 2 = 14.5 g.
TEST_F(Operator, ReviewCommitsNoSampleMassOfZeroOrBelow) {
    const std::string file = " file \"S1\" 12.5000/13.7000/1.2000",
                      unchanged =
                          "S1 12.5000/13.7000/1.2000 Po 760.000 bath 77.350 rate 500.0 assignments "
                          "0 0 0" +
                          file;
    const std::string range = "USR_ERR:Out of range / 0.0001 -> 999.9999";
    struct SCase {
        double storedMass;  // g
        SStepKeys row;
    } cases[] = {
        {1.2, {"Enter", 1, {KEY_ENTER, KEY_ESCAPE}, {"Saturation pressure: / 760.000 mmHg"}, ""}},
        {1.2, {"Back", 1, {KEY_BACK, KEY_ESCAPE}, {"Sample ID: / S1"}, ""}},
        {1.2, {"typed 5, Escape", 1, {'5', KEY_ESCAPE}, {"Sample mass: / 5        g"}, ""}},
        {1.2, {"Clear, Done", 1, {KEY_CLEAR, KEY_DONE}, {"Sample mass: / g"}, ""}},
        {1.2,
         {"typed 0, Enter",
          1,
          {'0', KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
          {range, "Sample mass: / 1.2000 g"},
          ""}},
        {1.2,
         {"typed 0, Done",
          1,
          {'0', KEY_DONE, KEY_CLEAR, KEY_ESCAPE},
          {range, "Sample mass: / 1.2000 g"},
          ""}},
        {1.2,
         {"typed 2, Done, the points per gram of it",
          1,
          {'2', KEY_DONE},
          {"Sample mass: / 2        g"},
          "S1 12.5000/14.5000/2.0000 Po 760.000 bath 77.350 rate 500.0 assignments 0 0 0 file "
          "\"S1\" 12.5000/14.5000/2.0000"}},
        {1.2,
         {"typed 2, the points per gram of it",
          1,
          {'2', KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ESCAPE},
          {"1) P=100.00 / Q=  0.500"},
          ""}},
        {0.0,
         {"a stored 0, Done at the sample ID",
          0,
          {KEY_DONE, KEY_CLEAR, KEY_ESCAPE},
          {"Sample ID: / S1", "USR_ERR:Out of range / Sample mass: 0.0000",
           "Sample mass: / 0.0000 g"},
          ""}},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.row.what);
        SSetupOptions::ResetInstance();
        AskEverything(201);
        auto c = Make();
        SSampleInformation s = SampleS1();
        s.dMassG = k.storedMass;
        analyzer->SetSampleInformation(s);
        CCollectedData& data = analyzer->CollectedData();
        for (double p : {100.0, 200.0, 150.0}) {
            SDataPoint d;
            d.dPressureMmHg = p;
            d.dQuantityCm3Stp = 1.0;
            data.AddDataPoint(d);
        }
        ASSERT_TRUE(data.Save(true));
        const std::string before = ReviewKept(data);
        StepKeysRunner runner(base);
        runner.Check(k.row, [&] { c->Review(); });
        // "": nothing committed, the data as before.
        EXPECT_EQ(ReviewKept(data), k.row.kept.empty() ? before : k.row.kept);
        if (k.storedMass == 1.2) {
            EXPECT_EQ(before, unchanged);
        }
    }
}

// The first line shown that starts with `prefix` ("" when none).
std::string FirstShown(const std::vector<std::string>& shown, const std::string& prefix) {
    for (const std::string& l : shown)
        if (l.rfind(prefix, 0) == 0) return l;
    return "";
}

// The setup menu's actions under each key they take, from the panel's Setup key: what the group
// holds afterwards is what the setup file holds, so a restart of the module brings back what the
// screen left. A copy taken with [ENTER] ("Copying settings") stands whatever the editor after it
// is left with, as a reset does; an edit left with [ESCAPE] is given up in memory and on file.
// Group 0 holds a density of 2.5 g/cm3, group 1 ("N300-700") 4.5 g/cm3; group 5 is unused.
TEST_F(Operator, EverySetupActionUnderEachKeyIsKeptAsShownAfterARestart) {
    struct SCase {
        const char* what;
        std::vector<int> keys;    // after [SETUP]
        unsigned group;           // the group looked at afterwards
        const char* id;           // its ID line
        double density;           // g/cm3
        const char* said;         // a message line shown on the way, or ""
        double correction = 0.0;  // the volume correction every group shares, cm3 STP
    } cases[] = {
        {"copy, editor Escape",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
         0,
         "N300-700",
         4.5,
         "Copying settings"},
        {"copy, editor Done",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, KEY_ENTER, KEY_CLEAR, KEY_DONE},
         0,
         "N300-700",
         4.5,
         "Copying settings"},
        {"copy, a density edited, editor Escape",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, KEY_ENTER, KEY_CLEAR, KEY_ENTER, KEY_ENTER,
          KEY_ENTER, '3', '.', '2', '5', KEY_ENTER, KEY_ESCAPE},
         0,
         "N300-700",
         4.5,
         "Copying settings"},
        {"copy, a density edited, Done",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, KEY_ENTER, KEY_CLEAR, KEY_ENTER, KEY_ENTER,
          KEY_ENTER, '3', '.', '2', '5', KEY_ENTER, KEY_DONE},
         0,
         "N300-700",
         3.25,
         "Copying settings"},
        {"copy, source taken with Done",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, KEY_DONE, KEY_CLEAR},
         0,
         "N300-700",
         4.5,
         "Copying settings"},
        {"copy, Clear on the source, Enter",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, KEY_CLEAR, KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
         0,
         "N300-700",
         4.5,
         "Copying settings"},
        {"copy, source by its digit, Enter",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, '1', KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
         0,
         "N300-700",
         4.5,
         "Copying settings"},
        {"copy chosen by its digit, Enter",
         {'0', KEY_ENTER, '1', KEY_ENTER, KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
         0,
         "N300-700",
         4.5,
         "Copying settings"},
        {"copy, Back on the source, Escape",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, KEY_BACK, KEY_ESCAPE},
         0,
         "(factory defaults)",
         2.5,
         ""},
        {"copy, Escape on the source",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, KEY_ESCAPE},
         0,
         "(factory defaults)",
         2.5,
         ""},
        {"copy, Done on the action",
         {'0', KEY_ENTER, KEY_NEXT, KEY_DONE, KEY_ESCAPE},
         0,
         "(factory defaults)",
         2.5,
         ""},
        {"copy from an unused group",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, '5', KEY_ENTER, KEY_ESCAPE},
         0,
         "(factory defaults)",
         2.5,
         ""},
        {"reset, editor Escape",
         {'1', KEY_ENTER, KEY_NEXT, KEY_NEXT, KEY_ENTER, KEY_CLEAR, KEY_ESCAPE},
         1,
         "(factory defaults)",
         1.0,
         "Resetting to"},
        {"reset, Done",
         {'1', KEY_ENTER, KEY_NEXT, KEY_NEXT, KEY_DONE, KEY_CLEAR},
         1,
         "(factory defaults)",
         1.0,
         "Resetting to"},
        {"reset, Back on the action",
         {'1', KEY_ENTER, KEY_NEXT, KEY_NEXT, KEY_BACK, KEY_ESCAPE},
         1,
         "N300-700",
         4.5,
         ""},
        {"reset, Escape on the action",
         {'1', KEY_ENTER, KEY_NEXT, KEY_NEXT, KEY_ESCAPE},
         1,
         "N300-700",
         4.5,
         ""},
        {"reset, Clear on the action, Enter, editor Done",
         {'1', KEY_ENTER, KEY_NEXT, KEY_NEXT, KEY_CLEAR, KEY_ENTER, KEY_CLEAR, KEY_DONE},
         1,
         "(factory defaults)",
         1.0,
         "Resetting to"},
        {"edit, Escape on the kind",
         {'1', KEY_ENTER, KEY_ENTER, KEY_ESCAPE},
         1,
         "N300-700",
         4.5,
         ""},
        {"edit, Clear and a digit on the kind, Done",
         {'1', KEY_ENTER, KEY_ENTER, KEY_CLEAR, '7', KEY_DONE},
         1,
         "N300-700",
         4.5,
         ""},
        {"edit, a density, Escape",
         {'1', KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, '3', '.', '2', '5', KEY_ENTER,
          KEY_ESCAPE},
         1,
         "N300-700",
         4.5,
         ""},
        {"edit, a density, Done",
         {'1', KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, '3', '.', '2', '5', KEY_ENTER,
          KEY_DONE},
         1,
         "N300-700",
         3.25,
         ""},
        {"edit, a density cleared, Done",
         {'1', KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_CLEAR, KEY_ENTER,
          KEY_DONE},
         1,
         "N300-700",
         4.5,
         ""},
        {"edit, Done on the action",
         {'1', KEY_ENTER, KEY_DONE, KEY_ESCAPE},
         1,
         "N300-700",
         4.5,
         ""},
        {"group taken with Done", {'1', KEY_DONE}, 1, "N300-700", 4.5, ""},
        {"group Escape", {KEY_ESCAPE}, 0, "(factory defaults)", 2.5, ""},
        {"group Clear and Back, Escape",
         {KEY_CLEAR, KEY_BACK, KEY_ESCAPE},
         0,
         "(factory defaults)",
         2.5,
         ""},

        {"edit, the volume correction, Escape",
         {'1',       KEY_ENTER, KEY_ENTER, KEY_NEXT,  KEY_NEXT,  KEY_NEXT,  KEY_ENTER,
          KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER,
          KEY_ENTER, KEY_ENTER, KEY_ENTER, '5',       KEY_ENTER, KEY_ESCAPE},
         1,
         "N300-700",
         4.5,
         "Volume Correction:",
         0.0},
        {"edit, the volume correction, Done",
         {'1',       KEY_ENTER, KEY_ENTER, KEY_NEXT,  KEY_NEXT,  KEY_NEXT,  KEY_ENTER,
          KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER,
          KEY_ENTER, KEY_ENTER, KEY_ENTER, '5',       KEY_ENTER, KEY_DONE},
         1,
         "N300-700",
         4.5,
         "Volume Correction:",
         5.0},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.what);
        SSetupOptions::ResetInstance();
        SSetupOptions& setup = *SSetupOptions::Instance();
        setup.SetDefaults();
        auto c = Make();
        const std::string serial = analyzer->GetSerialNumber();
        setup.Group(0u).cConditions.cDensity.SetValue(2.5);
        setup.Group(1u).cConditions.cDensity.SetValue(4.5);
        ASSERT_TRUE(setup.Save("6573", serial));
        base.keys = {KEY_SETUP};
        base.keys.insert(base.keys.end(), k.keys.begin(), k.keys.end());
        base.shown.clear();
        base.ranOut = false;
        c->ProcessAKey();
        EXPECT_FALSE(base.ranOut);
        EXPECT_TRUE(base.keys.empty()) << "a key was not read";
        if (*k.said) {
            EXPECT_NE(FirstShown(base.shown, k.said), "") << "the screen said what was done";
        }
        const SSetupGroup& now = setup.Group(k.group);
        // (An ID walked over with [ENTER] is kept as the 20 characters its field shows.)
        EXPECT_EQ(Stripped(now.cSystem.GetGroupID()), k.id) << "in memory";
        EXPECT_DOUBLE_EQ(now.cConditions.cDensity.Value(), k.density) << "in memory";
        EXPECT_EQ(now.eNumber, static_cast<int>(k.group));
        EXPECT_DOUBLE_EQ(SSystemOptions::s_sGlobals.cVolumeCorrection.Value(), k.correction)
            << "in memory";
        // The module started again reads its setup from the file.
        SSetupOptions::ResetInstance();
        ASSERT_EQ(SSetupOptions::Instance()->Load("6573", serial), ESetupLoad::eLoaded);
        const SSetupGroup& loaded = SSetupOptions::Instance()->Group(k.group);
        EXPECT_EQ(Stripped(loaded.cSystem.GetGroupID()), k.id) << "after a restart";
        EXPECT_DOUBLE_EQ(loaded.cConditions.cDensity.Value(), k.density) << "after a restart";
        EXPECT_DOUBLE_EQ(SSystemOptions::s_sGlobals.cVolumeCorrection.Value(), k.correction)
            << "after a restart";
    }
}

// A data set of three points (the second the highest) whose Po was measured at each point.
void AddReviewPoints(CCollectedData& data) {
    for (double p : {100.0, 200.0, 150.0}) {
        SDataPoint d;
        d.dPressureMmHg = p;
        d.dPoMmHg = 745.0 + p / 100.0;
        d.dQuantityCm3Stp = 1.0;
        data.AddDataPoint(d);
    }
}

// A start request from the desktop carries the sample mass only: the tubes weighed on the panel
// for an earlier sample are not this sample's. Its record holds the request's mass, no tube, and
// a tube + sample mass that gives that mass back; Review of the group that asks for both tube
// masses shows them so.
TEST_F(Operator, ADesktopStartTakesItsMassesFromTheRequestOnly) {
    const SRunSetup saved = SRunSetup::Current();
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    setup.Group(0u).cSystem.cRequestMass.SetValue(NNamedValues::V(202));
    auto c = Make();
    // Analyze with group 0: sample 303 in a tube of 12.3456 g, 12.5456 g with the sample; Done
    // keeps the answers.
    base.keys = {KEY_ANALYZE, KEY_ENTER};
    Type(base.keys, "303");
    base.keys.push_back(KEY_ENTER);
    Type(base.keys, "12.3456");
    base.keys.push_back(KEY_ENTER);
    Type(base.keys, "12.5456");
    base.keys.push_back(KEY_ENTER);
    base.keys.push_back(KEY_DONE);
    c->ProcessAKey();
    SMasses m = MassesOf(*analyzer);
    EXPECT_DOUBLE_EQ(m.tube, 12.3456);
    EXPECT_NEAR(m.sample, 0.2, 1e-9);
    for (float mass : {0.2f, 1.0f}) {
        SStartAnalysis r = DesktopStartRecord(mass);
        r.uEquilibrationTime = 5;
        r.uScanTime = 10;
        analyzer->SetFrontEndAnalysisParameters(r);
        m = MassesOf(*analyzer);
        EXPECT_EQ(m.tube, 0.0) << mass;
        EXPECT_EQ(m.tubeAndSample, static_cast<double>(mass)) << mass;
        EXPECT_EQ(m.sample, static_cast<double>(mass)) << mass;
        // Lines 5 to 8 of its data record: the sample ID, its mass, the empty tube and the tube
        // + sample.
        std::istringstream text(analyzer->CollectedData().FileText());
        std::vector<std::string> lines;
        for (std::string line; lines.size() < 8 && std::getline(text, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[4], "\"desktop\"");
        EXPECT_EQ(std::stod(lines[5]), static_cast<double>(mass));
        EXPECT_EQ(lines[6], "0");
        EXPECT_EQ(std::stod(lines[7]), static_cast<double>(mass));
    }
    // Review of the data: its sample ID, then the two tube masses as the record holds them.
    SDataPoint p;
    p.dPressureMmHg = 76.0;
    p.dQuantityCm3Stp = 1.0;
    p.dPoMmHg = 760.0;
    analyzer->CollectedData().AddDataPoint(p);
    base.shown.clear();
    base.keys = {KEY_REVIEW, KEY_ENTER, KEY_ENTER, KEY_ESCAPE};
    c->ProcessAKey();
    const auto at = std::find(base.shown.begin(), base.shown.end(), Padded("Empty tube mass:"));
    ASSERT_NE(at, base.shown.end());
    EXPECT_EQ(*(at + 1), Padded("  0.0000 g"));
    EXPECT_EQ(FirstShown(base.shown, "  1.0000 g"), Padded("  1.0000 g"));
    EXPECT_EQ(FirstShown(base.shown, " 12."), "");
    EXPECT_FALSE(base.ranOut);
    // The next panel sample is none of the desktop's: its ID is not proposed.
    base.shown.clear();
    base.keys = {KEY_QUICKSTART, KEY_ESCAPE};
    c->ProcessAKey();
    const auto id = std::find(base.shown.begin(), base.shown.end(), Padded("Sample ID:"));
    ASSERT_NE(id, base.shown.end());
    EXPECT_EQ(*(id + 1), std::string(20, ' '));
    SRunSetup::Current() = saved;
}

// Review asks the questions of the group the sample was analysed with (here group 0, tube and
// tube+sample), not those of the group selected since (group 1, no mass); the corrected tube and
// sample mass gives the sample mass, and the points' uptake per gram follows it at once.
TEST_F(Operator, ReviewCorrectsTheTubeMassesOfTheSamplesGroup) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    setup.Group(0u).cSystem.cRequestMass.SetValue(NNamedValues::V(202));
    setup.Group(1u).cSystem.cRequestMass.SetValue(NNamedValues::V(200));
    auto c = Make();
    SSampleInformation s = analyzer->CollectedData().SampleInformation();
    s.iSetupGroup = 0;
    s.dEmptyTubeMassG = 12.5;
    s.dTubeAndSampleMassG = 13.5;
    s.ePoChoice = Choice::kPoEntered;
    analyzer->SetSampleInformation(s);
    AddReviewPoints(analyzer->CollectedData());
    setup.SetCurrentGroup(1);
    // Sample ID, the tube kept, tube and sample 13.0 g; then the first point, Done.
    base.keys = {KEY_REVIEW, KEY_ENTER, KEY_ENTER};
    Type(base.keys, "13");
    base.keys.push_back(KEY_ENTER);
    base.keys.push_back(KEY_DONE);
    c->ProcessAKey();
    EXPECT_FALSE(base.ranOut);
    const SMasses m = MassesOf(*analyzer);
    EXPECT_DOUBLE_EQ(m.tube, 12.5);
    EXPECT_DOUBLE_EQ(m.tubeAndSample, 13.0);
    EXPECT_DOUBLE_EQ(m.sample, 0.5);
    // 1 cm3 STP on 0.5 g, shown on the first point while the walk is still open.
    EXPECT_EQ(FirstShown(base.shown, "   Q="), Padded("   Q=  2.000"));
    EXPECT_NE(std::find(base.shown.begin(), base.shown.end(), Padded("Empty tube mass:")),
              base.shown.end());
}

// The point line carries the point's own Po when Po was measured during the analysis, and only
// then.
TEST_F(Operator, ReviewShowsEachPointsPoWhenItWasMeasuredDuringTheRun) {
    // The first point: 1 cm3 STP, Po 746 mmHg (99.46 kPa). Both numbers fit the 20 columns
    // whole: without padding, and with fewer decimals of the uptake where need be.
    struct Case {
        int poChoice;
        int pressureUnit;  // 3008 mmHg, 3009 kPa
        double massG;
        const char* line2;
    } cases[] = {{Choice::kPoDuringAnalysis, 3008, 10.0, "   Q=0.100 Po=746.00"},
                 {Choice::kPoDuringAnalysis, 3009, 10.0, "   Q=0.100 Po=99.46 "},
                 {Choice::kPoDuringAnalysis, 3008, 0.0081, "   Q=123.5 Po=746.00"},
                 {Choice::kPoEntered, 3008, 10.0, "   Q=  0.100        "}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line2);
        SSetupOptions::ResetInstance();
        SSetupOptions& setup = *SSetupOptions::Instance();
        setup.SetDefaults();
        for (unsigned g = 0; g < 10; ++g) {
            setup.Group(g).cSystem.cRequestSampleID.SetValue(NNamedValues::V(100));
            setup.Group(g).cSystem.cRequestMass.SetValue(NNamedValues::V(200));
        }
        auto c = Make();
        SSampleInformation s = analyzer->CollectedData().SampleInformation();
        s.ePoChoice = k.poChoice;
        s.dMassG = k.massG;
        s.dPoMmHg = 760.0;
        analyzer->SetSampleInformation(s);
        AddReviewPoints(analyzer->CollectedData());
        SUnits::Instance().ePressure = NNamedValues::V(k.pressureUnit);
        base.shown.clear();
        base.keys = {KEY_REVIEW, KEY_ESCAPE};
        c->ProcessAKey();
        SUnits::Instance().ePressure = NNamedValues::V(3008);
        EXPECT_EQ(FirstShown(base.shown, "   Q="), k.line2);
    }
}

// The result screens that Review leaves on the panel judge a t-method result only while the
// t-method asks for pass/fail and that result's own check is on, as the printed report does: a
// check turned off shows the value with no verdict and takes no part in the analysis verdict.
// The limits, 0 to 0, are met by none of the three results, so every judged result fails.
TEST_F(Operator, TheResultScreensJudgeATMethodResultOnlyWhileItsOwnCheckIsOn) {
    const SRunSetup saved = SRunSetup::Current();
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetDefaults();
    STMethodEditor& t = setup.Group(0u).cReport.cTMethod;
    t.cExternalMaximum.SetValue(0.0);
    t.cMicroAreaMaximum.SetValue(0.0);
    t.cMicroVolumeMaximum.SetValue(0.0);
    const int no = Choice::kNo, yes = Choice::kYes, pf = Choice::kPassFail;
    struct Case {
        int report, external, area, volume;
    } cases[] = {{pf, no, no, no},  {pf, yes, no, no},   {pf, no, yes, no},
                 {pf, no, no, yes}, {pf, yes, yes, yes}, {yes, yes, yes, yes}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "report " << k.report << " checks " << k.external << " "
                                        << k.area << " " << k.volume);
        t.cReport.SetValue(NNamedValues::V(k.report));
        t.cExternalCheck.SetValue(NNamedValues::V(k.external));
        t.cMicroAreaCheck.SetValue(NNamedValues::V(k.area));
        t.cMicroVolumeCheck.SetValue(NNamedValues::V(k.volume));
        setup.Group(0u).cReport.cBetMulti.cReport.SetValue(NNamedValues::V(no));
        setup.ApplyToRunSetup();  // as the module does when it starts
        auto c = Make();
        SSampleInformation s = analyzer->CollectedData().SampleInformation();
        s.iSetupGroup = 0;
        s.dMassG = 0.5;
        analyzer->SetSampleInformation(s);
        // A rising branch whose points from 0.1 to 0.5 Po make the t-plot.
        for (double x : {0.01, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.7}) {
            SDataPoint p;
            p.dPoMmHg = 760.0;
            p.dPressureMmHg = x * 760.0;
            p.dQuantityCm3Stp = 0.5 * (40.0 + 30.0 * x + 60.0 * x * x);
            p.ulAssignment = (x >= 0.1 && x <= 0.5) ? 2 : 0;
            analyzer->CollectedData().AddDataPoint(p);
        }
        // Review computes and queues the results before its first question, which Escape leaves;
        // then [NEXT] pages through the screens.
        base.shown.clear();
        base.keys = {KEY_REVIEW, KEY_ESCAPE};
        c->ProcessAKey();
        ASSERT_TRUE(analyzer->TMethodResult().fValid);
        for (int i = 0; i < 6; ++i) {
            base.keys = {KEY_NEXT};
            c->ProcessAKey();
        }
        EXPECT_FALSE(base.ranOut);
        std::ostringstream report;
        analyzer->SendReport(report, true);
        const std::string printed = report.str();
        const struct {
            const char* screen;
            const char* line;
            int check;
        } results[] = {{"t-Meth Ext Area:", "\nExternal Surface Area:", k.external},
                       {"t-Meth Mic Area:", "\nMicropore Area:", k.area},
                       {"t-Meth Volume: ", "\nMicropore Volume:", k.volume}};
        bool anyJudged = false;
        for (const auto& r : results) {
            const bool judged = k.report == pf && r.check == yes;
            anyJudged = anyJudged || judged;
            const std::string screen = FirstShown(base.shown, r.screen);
            ASSERT_FALSE(screen.empty()) << r.screen;
            EXPECT_EQ(screen, Padded(std::string(r.screen) + (judged ? "Fail" : "")));
            const size_t at = printed.find(r.line);
            ASSERT_NE(at, std::string::npos) << r.line << printed;
            const std::string line = printed.substr(at + 1, printed.find('\n', at + 1) - at - 1);
            EXPECT_EQ(line.find(" * Fail * ") != std::string::npos, judged) << line;
            EXPECT_EQ(line.find("Pass"), std::string::npos) << line;
        }
        // The verdict leads the screens only when a result was judged; it names the first failure.
        const std::string verdict = FirstShown(base.shown, "* Analysis Failed *");
        EXPECT_EQ(!verdict.empty(), anyJudged);
        EXPECT_EQ(FirstShown(base.shown, "Analysis Passed"), "");
        if (anyJudged) {
            const auto it = std::find(base.shown.begin(), base.shown.end(), verdict);
            ASSERT_NE(it + 1, base.shown.end());
            const char* first = k.external == yes ? "t-Meth Ext Area:Fail"
                                : k.area == yes   ? "t-Meth Mic Area:Fail"
                                                  : "t-Meth Volume: Fail";
            EXPECT_EQ(*(it + 1), Padded(first));
        }
    }
    SRunSetup::Current() = saved;
}

// ---- Manual mode ----

TEST_F(Operator, ManualModeShowsValveLettersAndTogglesByKey) {
    auto c = Make();
    EXPECT_EQ(c->FormatValveStates(), "------");
    module.valves[2] = eValveOpen;
    EXPECT_EQ(c->FormatValveStates(), "-H----");
    module.poTube = false;
    EXPECT_EQ(c->FormatValveStates(), "-H---");
    module.valves[2] = eValveClosed;
    module.poTube = true;
    // '1' vacuum, '3' adsorptive, '0' the valve-4 pair, KEY_MANUAL the Po valve; then leave.
    // Every display pass reads the sample pressure: record what the valve column showed.
    std::vector<std::string> shown;
    module.onRead = [&] { shown.push_back(c->FormatValveStates()); };
    base.keys = {'1', '3', '0', KEY_MANUAL, KEY_DONE};
    c->EnterManualMode();
    module.onRead = nullptr;
    EXPECT_NE(std::find(shown.begin(), shown.end(), "V-NR-0"), shown.end());
    EXPECT_EQ(module.valves[3], module.valves[4]);  // the pair moves together
    EXPECT_FALSE(base.ranOut);
}

// ---- CPU test ----

TEST(CPUTest, PacketLossIsReadFromPingOutput) {
    struct Case {
        const char* output;
        int loss;
    } cases[] = {
        {"4 packets transmitted, 4 received, 0% packet loss, time 3004ms\n", 0},
        {"4 packets transmitted, 0 received, 100% packet loss, time 3004ms\n", 100},
        {"x\n4 packets transmitted, 3 received, 25% packet loss\n", 25},
        {"ping: unknown host\n", -1},
        {"%% packet loss\n", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SQTCPUTest::PacketLoss(c.output), c.loss) << c.output;
}

std::atomic<int> g_winches{0};
void CountWinch(int) {
    ++g_winches;
}

class CPUSerial : public ::testing::Test {
protected:
    void SetUp() override {
        struct sigaction sa {};
        sa.sa_handler = CountWinch;
        sigaction(SIGWINCH, &sa, &old);
        g_winches = 0;
    }
    void TearDown() override { sigaction(SIGWINCH, &old, nullptr); }
    struct sigaction old {};
    CTimeManualClock clock{0};
    CTimeScopedClock scoped{clock};
    CScriptedBase base;
    CControllerConsole console{&base};
};

TEST_F(CPUSerial, ATerminalThatTypesThePatternPasses) {
    CFarEnd terminal([](const std::string& pending, std::string& reply) {
        if (pending.find("press Enter") == std::string::npos) return size_t(0);
        reply = std::string(SQTCPUTest::kPattern) + "\r";
        return pending.size();
    });
    CIOSerial port(terminal.SlavePath().c_str());
    port.SetupForEmbedded();
    SQTCPUTest test(nullptr, getpid());
    test.SetPort(&port);
    base.keys = {KEY_ENTER};
    // The answer needs the far end's thread: poll without keys until it came.
    for (int i = 0; i < 400; ++i) base.keys.push_back(KEY_NONE);
    base.keys.push_back(KEY_ENTER);
    EXPECT_EQ(test.DoTestSerial(&console), KEY_ENTER);
    EXPECT_EQ(base.lines[2].substr(0, 6), "Passed");
    EXPECT_EQ(g_winches.load(), 2);
    // The terminal's Enter, left behind the six characters, is not handed on with the port:
    // the link process would take it for a key.
    char left = 0;
    EXPECT_LT(::read(port.FD(), &left, 1), 1) << int(left);
}

TEST_F(CPUSerial, ASilentTerminalFailsAfterTheTimeLimitAndHandsThePortBack) {
    CFarEnd terminal([](const std::string& pending, std::string&) { return pending.size(); });
    CIOSerial port(terminal.SlavePath().c_str());
    port.SetupForEmbedded();
    SQTCPUTest test(nullptr, getpid());
    test.SetPort(&port);
    base.keys = {KEY_ENTER};
    // Far more polls than the limit takes, then the Enter that closes the result.
    int polls = static_cast<int>(SQTCPUTest::kSerialAnswerLimitS / 0.2) + 50;
    for (int i = 0; i < polls; ++i) base.keys.push_back(KEY_NONE);
    base.keys.push_back(KEY_ENTER);
    EXPECT_EQ(test.DoTestSerial(&console), KEY_ENTER);
    EXPECT_EQ(base.lines[2].substr(0, 8), "Failed: ");
    EXPECT_EQ(g_winches.load(), 2);
    EXPECT_FALSE(base.ranOut);
}

// ---- Interconnect test ----

TEST_F(Operator, TheValveScreenDrivesItsOwnValveAndOffersTheOppositeAction) {
    auto c = Make();
    SQTAnalysisTest test(analyzer.get());
    TFormattedValue<NNamedValues::EValue> vacuum(
        NNamedValues::EValue(4806), NNamedValues::EValue(4800), NNamedValues::EValue(4811));
    // Into Open/Close: the valve is closed, so "Open" is offered; Enter opens it.
    base.keys = {KEY_NEXT};
    base.keys.push_back(KEY_ENTER);
    base.keys.push_back(KEY_NONE);
    base.keys.push_back(KEY_NEXT);  // cycle
    base.keys.push_back(KEY_NEXT);  // top
    base.keys.push_back(KEY_ENTER);
    EXPECT_EQ(test.EditOption(vacuum, &console), KEY_ENTER);
    EXPECT_EQ(module.valves[0], eValveOpen);
    EXPECT_EQ(module.valves[1], eValveClosed);
    // Escape does not leave a valve screen; Enter at the top does.
    base.keys = {KEY_ESCAPE, KEY_NEXT, KEY_ENTER, KEY_NEXT, KEY_NEXT, KEY_ENTER};
    EXPECT_EQ(test.EditOption(vacuum, &console), KEY_ENTER);
    EXPECT_EQ(module.valves[0], eValveClosed);  // the offer was "Close" for the open valve
    EXPECT_FALSE(base.ranOut);
}

TEST_F(Operator, TheKeypadTestShowsTheLastTwentyKeys) {
    std::vector<int> keys{KEY_ANALYZE, '5'};
    for (int i = 0; i < 19; ++i) keys.push_back('1');
    base.keys = keys;
    base.keys.push_back(KEY_ENTER);
    SQTInterconnectTest::DoTestKeypad(&console, "Keypad?");
    EXPECT_EQ(base.lines[2], "5" + std::string(19, '1'));
}

// One menu for every visit: a visit left with [DONE] keeps where the tests were left, one left
// with [ESCAPE] puts back what they were at its start.
TEST_F(Operator, TheQualityMenuKeepsTheTestsOnDoneAndRestoresThemOnEscape) {
    SQualityTestMenu* menu = SQualityTestMenu::Instance(nullptr, 0);
    EXPECT_EQ(SQualityTestMenu::Instance(nullptr, 42), menu);
    struct Case {
        int leave;
        bool kept;
        int option;  // the interconnect test's screen afterwards
        int test;    // the menu's test choice afterwards
    } cases[] = {{KEY_DONE, true, 5202, 4702}, {KEY_ESCAPE, false, 5200, 4701}};
    for (const Case& c : cases) {
        menu->SetDefaults();
        // To the interconnect test, "Next" through its three screens, and out of the menu.
        base.keys = {KEY_NEXT, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, c.leave};
        base.ranOut = false;
        EXPECT_EQ(menu->Edit(&console), c.kept) << c.leave;
        EXPECT_EQ(menu->cInterconnect.cOption.Value(), c.option) << c.leave;
        EXPECT_EQ(menu->cTest.Value(), c.test) << c.leave;
        EXPECT_FALSE(base.ranOut) << c.leave;
    }
    menu->SetDefaults();
}

TEST_F(Operator, ThePixelTestRestoresEveryLine) {
    base.top = "TOP LINE            ";
    for (unsigned i = 0; i < 3; ++i)
        base.lines[i] = "line " + std::to_string(i) + std::string(14, ' ');
    std::string before[4] = {base.top, base.lines[0], base.lines[1], base.lines[2]};
    base.keys = {KEY_NONE, KEY_ENTER};
    SQTInterconnectTest::DoTestPixel(&console);
    EXPECT_EQ(base.top, before[0]);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(base.lines[i], before[i + 1]);
}

}  // namespace

namespace {

// ---- Unit configuration ----

TEST(UnitConfiguration, ItemsFollowThePoTubeAndShowUncalibratedValuesAsSuch) {
    SUnitConfigurationSource src;
    src.sIPAddress = "192.168.77.10  ";
    src.sBootVersion = "BootBlock 3.10";
    src.dPoMmHg = 757.25;
    src.fPoTube = true;
    std::vector<SUnitConfigurationItem> items = BuildUnitConfiguration(src);
    ASSERT_EQ(items.size(), 14u);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(static_cast<int>(items[i].eLabel), 4600 + static_cast<int>(i));
    EXPECT_EQ(items[0].sText, "192.168.77.10");
    EXPECT_EQ(items[1].sText, "BootBlock 3.10");
    EXPECT_EQ(items[2].sText, DPressure(757.25, -99.9, 1000.0).GetValueString(true, false, 0));
    // Never calibrated: the word alone, whatever the value, and no time line.
    for (size_t i = 4; i < items.size(); ++i) EXPECT_EQ(items[i].sText, "UNCALIBRATED") << i;

    src.fPoTube = false;
    items = BuildUnitConfiguration(src);
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(static_cast<int>(items.back().eLabel), 4611);
}

TEST(UnitConfiguration, CalibratedValuesAreShownAgainstTheirResetValues) {
    SUnitConfigurationSource src;
    const long when = 1700000000;
    src.sCalibration.lSampleZero = 887000;  // the reset zero: no offset
    src.sCalibration.lSampleZeroTime = when;
    src.sCalibration.dSampleScale = 0.0001252 * 1.02;
    src.sCalibration.lSampleScaleTime = when;
    src.sCalibration.lBalanceZero = 33600 + 1000;
    src.sCalibration.lBalanceZeroTime = when;
    std::vector<SUnitConfigurationItem> items = BuildUnitConfiguration(src);
    const std::string time = GetCalibrationTime(when);
    EXPECT_EQ(time.size(), 17u) << time;  // "%H:%M:%S %d/%m/%y"
    EXPECT_EQ(items[4].sText,
              DPressure(0.0, -99.9, 1000.0).GetValueString(true, false, 0) + "\n" + time);
    EXPECT_EQ(items[5].sText,
              DCalibrationSlope(102.0).GetValueString(true, false, 0) + "\n" + time);
    EXPECT_EQ(
        items[9].sText,
        DPressure(1000 * 0.0003784, -99.9, 1000.0).GetValueString(true, false, 0) + "\n" + time);
    EXPECT_EQ(GetCalibrationTime(0), "UNCALIBRATED");
}

TEST_F(Operator, UnitConfigurationWrapsAroundAndOnlyEscapeLeaves) {
    module.poTube = false;
    auto c = Make();
    // Done is ignored; twelve Enters come back to the first item; Back goes to the last.
    base.keys = {KEY_DONE};
    for (int i = 0; i < 12; ++i) base.keys.push_back(KEY_ENTER);
    base.keys.push_back(KEY_BACK);
    c->ShowUnitConfiguration();
    EXPECT_TRUE(base.ranOut);  // left only on the escape given when the keys ran out
    EXPECT_TRUE(base.keys.empty());
    EXPECT_EQ(base.lines[0].rfind("Sample Servo High:", 0), 0u) << base.lines[0];
}

// ---- Calibration menu ----

TEST_F(Operator, DoneAtAZeroQuestionKeepsTheAnswersAndStartsNothing) {
    auto c = Make();
    // The sample question answered "No", then Done.
    base.keys = {KEY_NEXT, KEY_DONE};
    c->CalibrateZeroPressure();
    EXPECT_TRUE(module.zeroed.empty());
    // Next time the sample question starts at "No".
    base.keys = {KEY_DONE};
    c->CalibrateZeroPressure();
    EXPECT_EQ(base.lines[1].rfind("Sample Transducer?", 0), 0u) << base.lines[1];
    EXPECT_NE(base.lines[2].find("No"), std::string::npos) << base.lines[2];
    EXPECT_TRUE(module.zeroed.empty());
}

TEST_F(Operator, WithoutAPoTubeTheScaleCalibrationAsksOneQuestion) {
    module.poTube = false;
    auto c = Make();
    // The sample question, then straight to the reference pressure; Escape there.
    base.keys = {KEY_ENTER, KEY_ESCAPE};
    c->CalibratePressureScale();
    EXPECT_TRUE(base.keys.empty());
    EXPECT_FALSE(base.ranOut);
    EXPECT_EQ(base.lines[1].rfind("Reference Pressure:", 0), 0u) << base.lines[1];
}

}  // namespace
