// The setup options: option text formatting, the value readers, the setup file (layout, round
// trip, damage), the option groups' editors and the console's field editors under scripted keys.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "controller/controller_console.h"
#include "controller/message.h"
#include "controller/option_text.h"
#include "controller/setup_options.h"
#include "fakes.h"
#include "linklib/tmtimer.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"

namespace {

NNamedValues::EValue V(int id) {
    return NNamedValues::EValue(id);
}

// Every test runs on a manual clock (editors pause between keys) and a fresh setup.
class Setup : public ::testing::Test {
protected:
    void SetUp() override {
        SSetupOptions::ResetInstance();
        CMessageQueue::Instance().Clear();
    }
    void TearDown() override { SSetupOptions::ResetInstance(); }
    CTimeManualClock clock{0};
    CTimeScopedClock scoped{clock};
    CScriptedBase base;
    CControllerConsole console{&base};
};

std::string Written() {
    std::ostringstream out;
    SSetupOptions::Instance()->Write(out);
    return out.str();
}

bool ReadSetup(const std::string& text) {
    std::istringstream in(text);
    return SSetupOptions::Instance()->Read(in);
}

// ---- Text helpers and readers ----

TEST(OptionText, OptionLinesAlignLabelsToTwentyOneColumns) {
    struct Case {
        std::string label, value, expected;
    } cases[] = {
        {"Empty tube mass:", " 10.0000 g",
         std::string(18, ' ') + "Empty tube mass:      10.0000 g\n"},
        {std::string(21, 'L'), "v", std::string(18, ' ') + std::string(21, 'L') + "v\n"},
        {std::string(25, 'L'), "v", std::string(18, ' ') + std::string(25, 'L') + "v\n"},
        {"", "", std::string(39, ' ') + "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatOption(c.label, c.value), c.expected) << c.label;
    EXPECT_EQ(FormatHeading(V(700)), std::string(15, ' ') + "Analysis Conditions\n");
    EXPECT_EQ(MakeSectionHeading("Report Options"), "# Report Options\n");
    // Choices print their text, numbers their unit, texts without trailing blanks.
    EXPECT_EQ(FormatOption(V(802), CChoice(V(903), V(900), V(903))),
              FormatOption("Free space?", "Calculate"));
    EXPECT_EQ(FormatOption(V(800), DMass(10.0)), FormatOption("Empty tube mass:", " 10.0000 g"));
    EXPECT_EQ(FormatOption("ID", CTextValue("ab  ", 20, '-')), FormatOption("ID", "ab"));
    EXPECT_EQ(FormatOption("ID", CTextValue("    ", 20, '-')), FormatOption("ID", "    "));
}

TEST(OptionText, ReadersStoreNumbersAndStopAtTheFirstFailure) {
    struct Case {
        const char* text;
        double first, second;
        bool good;
    } cases[] = {
        {"0.5 7", 0.5, 7.0, true},
        {"1e-05\n\n 2", 1e-05, 2.0, true},
        {"abc 7", 0.0, -1.0, false},  // the bad word stores 0, the next keeps its value
        {"0.25", 0.25, 0.0, false},   // ends early
    };
    for (const Case& c : cases) {
        std::istringstream s(c.text);
        SVersionedIStream in(s, 2, kSetupOptionsFileKind);
        DDensity a(-1.0);
        TFormattedValue<double> b(-1.0, 0.0, 1.0, 5, 2, "", NNamedValues::kNone, nullptr);
        in >> a >> b;
        EXPECT_DOUBLE_EQ(a.Value(), c.first) << c.text;
        EXPECT_DOUBLE_EQ(b.Value(), c.second) << c.text;
        EXPECT_EQ(in.Good(), c.good) << c.text;
        // Ranges and formats stay.
        EXPECT_DOUBLE_EQ(a.Minimum(), 0.01);
    }
}

TEST(OptionText, EvacuationTimeShowsMinutesAndSeconds) {
    struct Case {
        int minutes, seconds, width;
        const char* text;
    } cases[] = {{1, 0, 6, "  1:00"},  {0, 5, 6, "  0:05"}, {999, 59, 6, "999:59"},
                 {1, 30, 6, "  1:30"}, {0, 0, 6, "  0:00"}, {2, 5, 3, "2:05"}};
    for (const Case& c : cases) {
        IEvacuationTime t(c.minutes, c.seconds, c.width);
        EXPECT_EQ(t.Value(), 60 * c.minutes + c.seconds);
        EXPECT_EQ(t.GetValueString(true, false, 0), c.text);
    }
}

TEST(OptionText, VolumeCorrectionShowsItsSignInTheSelectedUnit) {
    SSystemOptions::SGlobalOptions g;
    g.cVolumeCorrection.SetValue(2.24141);
    SUnits::Instance().eQuantity = V(3001);
    EXPECT_EQ(g.cVolumeCorrection.GetValueString(false, false, 0), "+0.100");
    SUnits::Instance().eQuantity = V(3000);
    EXPECT_EQ(g.cVolumeCorrection.GetValueString(false, false, 0), "+2.24 ");
    EXPECT_DOUBLE_EQ(g.cVolumeCorrection.Value(), 2.24141);
}

// ---- The setup file ----

TEST_F(Setup, FactorySetupWritesTheKnownSections) {
    SSetupOptions::Instance()->SetDefaults();
    std::string text = Written();
    EXPECT_EQ(text.rfind("Setup Options Version 2\n\n# == Setup Group 0 ==\n\n\n", 0), 0u);
    const std::string conditions =
        "# Analysis Conditions\n10\n60\n900\n1\n1000\n0.1\n0.3\n5 [ 0.1 0.15 0.2 0.25 0.3 ]\n"
        "0 [ ]\n1100\n5\n10\n\n";
    EXPECT_NE(text.find("# == Setup Group 0 ==\n\n\n" + conditions), std::string::npos);
    // The units close the file, with no heading of their own.
    const std::string units = "3000\n3002\n3005\n3008\n3011\n\n";
    ASSERT_GE(text.size(), units.size());
    EXPECT_EQ(text.substr(text.size() - units.size()), units);
    EXPECT_NE(text.find("# == Common Settings ==\n\n# Communications\n\"\"\n2606\n8\n1\n2608\n"
                        "2700\n\n# System Options\n2900\n\"\"\n0\n\n"),
              std::string::npos);
    // Presets and identifications.
    SSetupOptions& s = *SSetupOptions::Instance();
    EXPECT_EQ(s.Group(0u).cSystem.GetGroupID(), "(factory defaults)");
    EXPECT_EQ(s.Group(1u).cSystem.GetGroupID(), "N300-700");
    EXPECT_EQ(s.Group(5u).cSystem.GetGroupID(), "(unused)");
    EXPECT_EQ(s.Group(1u).cReport.cTMethod.cCurve.cCurve.Value(), 1902);
    EXPECT_DOUBLE_EQ(s.Group(2u).cReport.cAreaTo.Value(), 0.21);
    EXPECT_EQ(s.Group(3u).cConditions.adAdsorption.size(), 7u);
}

TEST_F(Setup, EverySettingSurvivesASaveAndALoad) {
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    SSetupGroup& g = s.Group(7u);
    g.cConditions.cEmptyTubeMass.SetValue(12.3456);
    // Reals keep every digit: 0.5555555555555556 is not 0.555556 after a load.
    g.cConditions.adAdsorption = {0.05, 0.5555555555555556};
    g.cConditions.cDensity.SetValue(2.123456789);
    g.cConditions.adDesorption = {0.4, 0.2};
    g.cConditions.cAnalysisMode.SetValue(V(1101));
    g.cReport.cHK.cGeometry.SetValue(V(2002));
    g.cReport.cHK.cAdsorptiveSpherical.SetValue(1.5e-38);
    g.cReport.cBJH.cCurve.acParameter[1].SetValue(7.25);
    g.cReport.cTMethod.cMicroVolumeCheck.SetValue(V(101));
    g.cSystem.cUsage.SetValue(V(615));
    g.cSystem.cSetupID.SetValue("Carbon \"N330\" \\ lot");
    g.cSystem.cRequestBath.SetValue(V(101));
    SSetupGroup::s_sCommunications.cMailAddress.SetValue("lab\"x@example.org  ");
    SSetupGroup::s_sCommunications.cBaud.SetValue(V(2607));
    SSystemOptions::s_sGlobals.cInstrumentID.SetValue("Unit \"A\"");
    SSystemOptions::s_sGlobals.cLanguage.SetValue(V(2902));
    SUnits::Instance().ePressure = V(3009);
    const std::string first = Written();

    SSetupOptions::ResetInstance();
    ASSERT_TRUE(ReadSetup(first));
    EXPECT_EQ(Written(), first);
    SSetupOptions& r = *SSetupOptions::Instance();
    // Quotes inside identifications do not move the values after them.
    EXPECT_EQ(r.Group(7u).cSystem.cSetupID.Value(), "Carbon \"N330\" \\ lot");
    EXPECT_EQ(r.Group(7u).cSystem.cRequestBath.Value(), 101);
    EXPECT_EQ(SSetupGroup::s_sCommunications.cMailAddress.Value(), "lab\"x@example.org");
    EXPECT_EQ(SSetupGroup::s_sCommunications.cBaud.Value(), 2607);
    EXPECT_EQ(SSystemOptions::s_sGlobals.cInstrumentID.Value(), "Unit \"A\"");
    EXPECT_EQ(SUnits::Instance().ePressure, 3009);
    EXPECT_EQ(r.Group(7u).cConditions.adDesorption, (std::vector<double>{0.4, 0.2}));
    EXPECT_EQ(r.Group(7u).cConditions.adAdsorption,
              (std::vector<double>{0.05, 0.5555555555555556}));
    EXPECT_EQ(r.Group(7u).cConditions.cDensity.Value(), 2.123456789);
    EXPECT_EQ(r.Group(7u).cReport.cHK.cAdsorptiveSpherical.Value(), 1.5e-38);
    SSystemOptions::s_sGlobals.cLanguage.SetValue(V(2900));
}

// The Po request "During analysis" needs a Po tube. A setup saved on an analyzer that has one
// is used as "Entered" on one that has none, and saves unchanged there; so does the module
// process, which loads and saves the setup before the analyzer has said what it has.
TEST_F(Setup, APoChoiceThatNeedsATubeSurvivesALoadWhereThereIsNone) {
    SSetupOptions::Instance()->SetInstrumentType(true, true);
    SSetupOptions::Instance()->SetDefaults();
    const std::string factory = Written();
    EXPECT_NE(factory.find("\n101\n201\n3102\n100\n101\n\n"), std::string::npos)
        << "group 0 asks for Po during the analysis";
    for (bool tube : {false, true}) {
        SCOPED_TRACE(tube);
        SSetupOptions::ResetInstance();
        SSetupOptions& s = *SSetupOptions::Instance();
        s.SetInstrumentType(tube, false);
        s.SetDefaults();
        ASSERT_TRUE(ReadSetup(factory));
        EXPECT_EQ(Written(), factory);
        EXPECT_EQ(s.Group(0u).cSystem.cRequestPo.Value(), tube ? 3102 : 3101);
        EXPECT_EQ(s.Group(0u).cSystem.cRequestPo.Last(), tube ? 3102 : 3101);
    }
    // The module process: read and saved with no kind known, then told of its Po tube.
    SSetupOptions::ResetInstance();
    ASSERT_TRUE(ReadSetup(factory));
    EXPECT_EQ(Written(), factory);
    SSetupOptions::Instance()->SetInstrumentType(true, false);
    EXPECT_EQ(SSetupOptions::Instance()->Group(0u).cSystem.cRequestPo.Value(), 3102);
}

// Without a Po tube the operator sees "Entered": passing over it keeps the stored "During
// analysis", a new choice replaces it.
TEST_F(Setup, OnlyANewPoChoiceReplacesTheStoredOne) {
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    s.SetInstrumentType(false, false);
    SSystemOptions& system = s.Group(0u).cSystem;
    const COption po(V(2807), V(2800), V(2815));
    base.keys = {KEY_ENTER};
    system.EditOption(&console, po, KEY_ENTER);
    EXPECT_EQ(system.cRequestPo.Value(), 3101);
    EXPECT_EQ(system.eChosenPo, 3102);
    base.keys = {KEY_NEXT, KEY_ENTER};  // from "Entered" on to "Previously measured"
    system.EditOption(&console, po, KEY_ENTER);
    EXPECT_EQ(system.cRequestPo.Value(), 3100);
    EXPECT_EQ(system.eChosenPo, 3100);
    s.SetInstrumentType(true, false);
    EXPECT_EQ(system.cRequestPo.Value(), 3100);
}

TEST_F(Setup, HeadingsInAnotherLanguageAndExtraCommentsReadTheSame) {
    SSetupOptions::Instance()->SetDefaults();
    SSetupOptions::Instance()->Group(2u).cConditions.cDensity.SetValue(2.5);
    std::string text = Written();
    std::string other = text;
    for (size_t p = 0; (p = other.find("# Analysis Conditions", p)) != std::string::npos;)
        other.replace(p, 21, "# Analysebedingungen\n\n# noch ein Kommentar");
    SSetupOptions::ResetInstance();
    ASSERT_TRUE(ReadSetup(other));
    EXPECT_EQ(Written(), text);
}

TEST_F(Setup, PressureTablesReadWholeOrNotAtAll) {
    struct Case {
        const char* line;
        bool good;
        std::vector<double> table;
    } cases[] = {
        {"3 [ 0.1 0.2 0.3 ]", true, {0.1, 0.2, 0.3}},
        {"0 [ ]", true, {}},
        {"2 [ 0.1 0.2 0.3 ]", false, {9.0}},  // "]" missing where 0.3 stands
        {"3 [ 0.1 0.2", false, {9.0}},        // a count without its points
        {"3", false, {9.0}},
        {"3 ( 0.1 0.2 0.3 ]", false, {9.0}},
        {"4000000000 [ 0.1 ]", false, {9.0}},  // no table of that size is made
        {"-1 [ ]", false, {9.0}},
    };
    for (const Case& c : cases) {
        std::istringstream s(c.line);
        SVersionedIStream in(s, 2, kSetupOptionsFileKind);
        std::vector<double> table{9.0};
        ReadTable(in, table);
        EXPECT_EQ(in.Good(), c.good) << c.line;
        EXPECT_EQ(table, c.table) << c.line;
    }
}

TEST_F(Setup, AFileEndingInsideGroupFourLeavesTheRestAsItWas) {
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    s.Group(2u).cConditions.cDensity.SetValue(2.75);
    std::string text = Written();
    size_t cut = text.find("# == Setup Group 4 ==");
    cut = text.find("# Report Options", cut);
    ASSERT_NE(cut, std::string::npos);
    SSetupOptions::ResetInstance();
    SSetupOptions::Instance()->SetDefaults();
    SSetupOptions::Instance()->Group(6u).cConditions.cDensity.SetValue(3.5);
    SSetupGroup::s_sCommunications.cBaud.SetValue(V(2600));
    EXPECT_FALSE(ReadSetup(text.substr(0, cut + 5)));
    EXPECT_DOUBLE_EQ(SSetupOptions::Instance()->Group(2u).cConditions.cDensity.Value(), 2.75);
    EXPECT_DOUBLE_EQ(SSetupOptions::Instance()->Group(6u).cConditions.cDensity.Value(), 3.5);
    EXPECT_EQ(SSetupGroup::s_sCommunications.cBaud.Value(), 2600);
}

TEST_F(Setup, VersionOneFilesKeepTheValuesTheyDoNotHold) {
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    std::string text = Written();
    // A version 1 file lacks the bath-temperature request and the five H-K parameters.
    std::string v1 = "Setup Options Version 1\n" + text.substr(text.find('\n') + 1);
    auto removeAfter = [&v1](const std::string& anchor, int linesAfter, int count) {
        for (size_t p = 0; (p = v1.find(anchor, p)) != std::string::npos; ++p) {
            size_t start = p;
            for (int i = 0; i < linesAfter; ++i) start = v1.find('\n', start) + 1;
            size_t end = start;
            for (int i = 0; i < count; ++i) end = v1.find('\n', end) + 1;
            v1.erase(start, end - start);
        }
    };
    // System options: heading, id, date, time, usage, sample id, mass, Po, *bath*, evac rate.
    removeAfter("# System Options\n\"", 8, 1);
    // H-K block: after the interaction parameter (line 11 of the block).
    removeAfter("\n3.49e-43\n", 2, 5);
    SSetupOptions::ResetInstance();
    SSetupOptions::Instance()->SetDefaults();
    SSetupOptions::Instance()->Group(0u).cSystem.cRequestBath.SetValue(V(101));
    SSetupOptions::Instance()->Group(0u).cReport.cHK.cAdsorptiveDiameter.SetValue(9.5);
    ASSERT_TRUE(ReadSetup(v1));
    EXPECT_EQ(SSetupOptions::Instance()->Group(0u).cSystem.cRequestBath.Value(), 101);
    EXPECT_DOUBLE_EQ(SSetupOptions::Instance()->Group(0u).cReport.cHK.cAdsorptiveDiameter.Value(),
                     9.5);
    // Everything else reads as written.
    SSetupOptions::Instance()->Group(0u).cSystem.cRequestBath.SetValue(V(100));
    SSetupOptions::Instance()->Group(0u).cReport.cHK.cAdsorptiveDiameter.SetValue(3.0);
    EXPECT_EQ(Written(), text);
}

TEST_F(Setup, CutOrFlippedFilesReadWithoutHarm) {
    SSetupOptions::Instance()->SetDefaults();
    SSetupOptions::Instance()->Group(3u).cConditions.adDesorption = {0.4, 0.3};
    const std::string text = Written();
    // A sweep of cuts and flipped bytes (every few bytes keeps it quick under the sanitizers):
    // each reads to a stop, and the setup then still writes a whole file.
    for (size_t n = 0; n < text.size(); n += 11) {
        SSetupOptions::ResetInstance();
        ReadSetup(text.substr(0, n));
        EXPECT_EQ(Written().rfind("Setup Options Version 2\n", 0), 0u) << n;
    }
    for (size_t i = 0; i < text.size(); i += 13) {
        std::string damaged = text;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
        SSetupOptions::ResetInstance();
        ReadSetup(damaged);
        for (unsigned g = 0; g < 10; ++g)
            EXPECT_LE(SSetupOptions::Instance()->Group(g).cConditions.adAdsorption.size(), 1000u);
    }
}

TEST_F(Setup, LoadWithoutAFileGivesTheFactorySetupAndReportsNothing) {
    CTempRoot root;
    EXPECT_EQ(SSetupOptions::Instance()->Load("6573", "1234"), ESetupLoad::eMissing);
    EXPECT_EQ(SSetupOptions::Instance()->Group(0u).cSystem.GetGroupID(), "(factory defaults)");
    EXPECT_FALSE(CMessageQueue::Instance().HasMessage());
    EXPECT_TRUE(SSetupOptions::Instance()->Save("6573", "1234"));
    std::ifstream in(SSetupOptions::FilePath("6573", "1234"));
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "Setup Options Version 2");
}

TEST_F(Setup, ADamagedFileIsKeptAsideReportedAndNotOverwritten) {
    CTempRoot root;
    SSetupOptions::Instance()->SetDefaults();
    SSetupOptions::Instance()->Group(1u).cSystem.cSetupID.SetValue("Operator's own");
    std::string text = Written();
    const std::string path = SSetupOptions::FilePath("6573", "1234");
    std::string damaged = text.substr(0, text.find("# == Setup Group 3 ==") + 40) + "garbage";
    std::ofstream(path) << damaged;

    SSetupOptions::ResetInstance();
    EXPECT_EQ(SSetupOptions::Instance()->Load("6573", "1234"), ESetupLoad::eDamaged);
    // What could be read is there; the message says the file was kept.
    EXPECT_EQ(SSetupOptions::Instance()->Group(1u).cSystem.cSetupID.Value(), "Operator's own");
    ASSERT_FALSE(CMessageQueue::Instance().Queue(CMessageQueue::eErrors).empty());
    EXPECT_EQ(CMessageQueue::Instance().Queue(CMessageQueue::eErrors).back().SecondLine(),
              "kept as .damaged");
    // The start-up save writes a whole file and leaves the damaged one untouched.
    EXPECT_TRUE(SSetupOptions::Instance()->Save("6573", "1234"));
    std::ifstream kept(path + ".damaged");
    std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptText, damaged);
    std::ifstream now(path);
    std::string nowText((std::istreambuf_iterator<char>(now)), std::istreambuf_iterator<char>());
    EXPECT_EQ(nowText, Written());
}

TEST_F(Setup, ASaveThatCannotBeWrittenWholeLeavesTheOldFile) {
    CTempRoot root;
    SSetupOptions::Instance()->SetDefaults();
    ASSERT_TRUE(SSetupOptions::Instance()->Save("6573", "1234"));
    const std::string path = SSetupOptions::FilePath("6573", "1234");
    const std::string before = Written();
    // A file-size limit below the setup's size makes the write fail half-way.
    pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        SSetupOptions::Instance()->Group(4u).cSystem.cSetupID.SetValue("changed");
        _exit(SSetupOptions::Instance()->Save("6573", "1234") ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, before);
}

TEST_F(Setup, ApplyPassesOnlyLineSettingsThePortKnows) {
    struct CSetter : ISerialPortSetter {
        SSerialSettings got;
        void Apply(const SSerialSettings& s) override { got = s; }
    } setter;
    SSetupOptions::SetSerialPortSetter(&setter);
    SCommunications& c = SSetupGroup::s_sCommunications;
    c.cBaud.SetValue(V(2600));
    c.cDataBits.SetValue(V(6));
    c.cStopBits.SetValue(V(3));
    c.cParity.SetValue(V(2610));
    c.cXonXoff.SetValue(V(2701));
    SSetupOptions::Instance()->Apply();
    SSetupOptions::SetSerialPortSetter(nullptr);
    EXPECT_EQ(setter.got.iBaud, 110);
    EXPECT_EQ(setter.got.iDataBits, -1);
    EXPECT_EQ(setter.got.iStopBits, -1);
    EXPECT_EQ(setter.got.iParity, 2);
    EXPECT_EQ(setter.got.iXonXoff, 1);
}

// ---- Field editors ----

TEST_F(Setup, TypingFillsTheFieldAndRefusesMore) {
    TFormattedValue<double> v(5.0, 0.0, 100.0, 6, 2, "", NNamedValues::kNone, nullptr);
    Type(base.keys, "12.345");
    base.keys.push_back(KEY_ENTER);
    EXPECT_EQ(console.Edit("Value:", &v, false), KEY_ENTER);
    EXPECT_DOUBLE_EQ(v.Value(), 12.34);
    EXPECT_EQ(base.beeps, 1);  // the sixth character did not fit
    EXPECT_EQ(base.lines[2].substr(0, 6), "12.34 ");
}

TEST_F(Setup, BackspaceAfterAFullFieldDeletesTheLastCharacter) {
    TFormattedValue<double> v(5.0, 0.0, 100.0, 6, 2, "", NNamedValues::kNone, nullptr);
    Type(base.keys, "12.34");
    base.keys.push_back(KEY_BACKSPACE);
    Type(base.keys, "9");
    base.keys.push_back(KEY_ENTER);
    EXPECT_EQ(console.Edit("Value:", &v, false), KEY_ENTER);
    EXPECT_DOUBLE_EQ(v.Value(), 12.39);
}

TEST_F(Setup, AnEntryOutOfRangeIsRefusedWithTheRange) {
    DPressure p(100.0, -99.9, 1000.0);
    Type(base.keys, "2000");
    base.keys.push_back(KEY_ENTER);
    EXPECT_EQ(console.Edit("P:", &p, false), KEY_NONE);
    EXPECT_DOUBLE_EQ(p.Value(), 100.0);
    EXPECT_EQ(base.lines[1].substr(0, 20), "USR_ERR:Out of range");
    EXPECT_NE(base.lines[2].find("->"), std::string::npos);
    // An entry in the display unit is stored in mmHg.
    SUnits::Instance().ePressure = V(3009);
    Type(base.keys, "20.00");
    base.keys.push_back(KEY_ENTER);
    EXPECT_EQ(console.Edit("P:", &p, false), KEY_ENTER);
    EXPECT_NEAR(p.Value(), 20.0 / 0.13332239, 1e-6);
    SUnits::Instance().ePressure = V(3008);
}

// An entry that reads as no number (a point or a sign alone) is refused with the range, as an
// entry out of range is: the old value is never taken back without a word.
TEST_F(Setup, AnEntryThatIsNoNumberIsRefusedWithTheRange) {
    for (const char* typed : {".", "-"}) {
        SCOPED_TRACE(typed);
        DPressure p(100.0, -99.9, 1000.0);
        base.keys.clear();
        Type(base.keys, typed);
        base.keys.push_back(KEY_ENTER);
        EXPECT_EQ(console.Edit("P:", &p, false), KEY_NONE);
        EXPECT_DOUBLE_EQ(p.Value(), 100.0);
        EXPECT_EQ(base.lines[1].substr(0, 20), "USR_ERR:Out of range");
    }
}

// The regular pressure table runs upward: a first pressure at or above the last, or a last at or
// below the first, is refused with the range it may take, and the table stays as it was.
TEST_F(Setup, ARegularTableCannotBeTurnedRound) {
    SSetupOptions::Instance()->SetDefaults();
    SAnalysisConditions& c = SSetupOptions::Instance()->Group().cConditions;
    c.cPressureTable.SetValue(V(1000));
    c.cFirstPressure.SetValue(0.05);
    c.cLastPressure.SetValue(0.3);
    c.MakePressureTable();
    const std::vector<double> table = c.adAdsorption;
    struct SCase {
        int option;
        const char* typed;
    } cases[] = {{805, "0.3"}, {805, "0.5"}, {806, "0.05"}, {806, "0.01"}};
    for (const SCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.option) + " " + k.typed);
        base.keys.clear();
        Type(base.keys, k.typed);
        base.keys.push_back(KEY_ENTER);
        const COption o(V(k.option), V(800), V(812));
        EXPECT_EQ(c.EditOption(&console, o, KEY_ENTER), KEY_NONE);
        EXPECT_EQ(base.lines[1].substr(0, 20), "USR_ERR:Out of range");
        EXPECT_DOUBLE_EQ(c.cFirstPressure.Value(), 0.05);
        EXPECT_DOUBLE_EQ(c.cLastPressure.Value(), 0.3);
        EXPECT_EQ(c.adAdsorption, table);
    }
    // Within the range the table follows.
    base.keys.clear();
    Type(base.keys, "0.25");
    base.keys.push_back(KEY_ENTER);
    EXPECT_EQ(c.EditOption(&console, COption(V(806), V(800), V(812)), KEY_ENTER), KEY_ENTER);
    EXPECT_DOUBLE_EQ(c.adAdsorption.back(), 0.25);
}

TEST_F(Setup, ClearThenEnterKeepsTheValueAndEscapeNeverWrites) {
    TFormattedValue<double> v(5.0, 0.0, 100.0, 6, 2, "", NNamedValues::kNone, nullptr);
    base.keys = {KEY_CLEAR, KEY_ENTER};
    EXPECT_EQ(console.Edit("Value:", &v, false), KEY_ENTER);
    EXPECT_DOUBLE_EQ(v.Value(), 5.0);
    base.keys = {'7', KEY_ESCAPE};
    EXPECT_EQ(console.Edit("Value:", &v, false), KEY_ESCAPE);
    EXPECT_DOUBLE_EQ(v.Value(), 5.0);
}

// The volume correction shows its sign, and a clear keeps that sign on the entry line: a field
// holding only its sign is a cleared field, so the value stays whichever key leaves it, in either
// unit, as an unsigned field's does. A sign and a number typed after the clear are taken. By hand:
// 1 mmol is 22.4141 cm3 STP (1 / 0.0446148); +/-99.99 cm3 STP is +/-4.461 mmol.
TEST_F(Setup, ClearingTheSignedVolumeCorrectionKeepsItWhicheverKeyLeaves) {
    SSetupOptions::Instance()->SetDefaults();
    SSystemOptions& sys = SSetupOptions::Instance()->Group().cSystem;
    const COption option(V(2810), V(2800), V(2815));
    struct SCase {
        int unit;  // 3000 cm3 STP, 3001 mmol
        std::vector<int> keys;
        EKeyCode left;
        double stored;        // cm3 STP
        const char* refusal;  // the range said, or "" for none
    } cases[] = {
        {3000, {KEY_CLEAR, KEY_ENTER}, KEY_ENTER, 12.34, ""},
        {3000, {KEY_CLEAR, KEY_BACK}, KEY_BACK, 12.34, ""},
        {3000, {KEY_CLEAR, KEY_DONE}, KEY_DONE, 12.34, ""},
        {3000, {KEY_CLEAR, KEY_ESCAPE}, KEY_ESCAPE, 12.34, ""},
        {3000, {KEY_CLEAR, KEY_NEXT, KEY_ENTER}, KEY_ENTER, 12.34, ""},
        {3000, {KEY_CLEAR, '5', KEY_ENTER}, KEY_ENTER, 5.0, ""},
        {3000, {KEY_CLEAR, KEY_NEXT, '2', KEY_DONE}, KEY_DONE, -2.0, ""},
        {3000, {'1', '0', '0', KEY_ENTER}, KEY_NONE, 12.34, "-99.99 -> +99.99"},
        {3001, {KEY_CLEAR, KEY_ENTER}, KEY_ENTER, 12.34, ""},
        {3001, {KEY_CLEAR, KEY_DONE}, KEY_DONE, 12.34, ""},
        {3001, {KEY_CLEAR, KEY_NEXT, KEY_BACK}, KEY_BACK, 12.34, ""},
        {3001, {KEY_CLEAR, KEY_NEXT, '1', KEY_ENTER}, KEY_ENTER, -22.4141, ""},
        {3001, {KEY_CLEAR, '5', KEY_ENTER}, KEY_NONE, 12.34, "-4.461 -> +4.461"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + " " + std::to_string(c.keys.size()) + " keys, last " +
                     std::to_string(c.keys.back()));
        SUnits::Instance().eQuantity = V(c.unit);
        SSystemOptions::s_sGlobals.cVolumeCorrection.SetValue(12.34);
        base.keys = c.keys;
        base.keys.push_back(KEY_CLEAR);  // acknowledges a refusal, or stays unread
        base.shown.clear();
        EXPECT_EQ(sys.EditOption(&console, option, KEY_ENTER), c.left);
        SUnits::Instance().eQuantity = V(3000);
        EXPECT_NEAR(SSystemOptions::s_sGlobals.cVolumeCorrection.Value(), c.stored, 1e-3);
        const bool refused = std::find(base.shown.begin(), base.shown.end(),
                                       "USR_ERR:Out of range") != base.shown.end();
        EXPECT_EQ(refused, *c.refusal != 0);
        if (refused) {
            EXPECT_EQ(base.lines[2].substr(0, std::strlen(c.refusal)), c.refusal);
        }
    }
}

TEST_F(Setup, ATextFieldOfWidthTwentyIsStoredPadded) {
    CTextValue t("old", 20, '-');
    base.keys = {'1', '2', KEY_ENTER};
    EXPECT_EQ(console.Edit("ID:", &t, false), KEY_ENTER);
    EXPECT_EQ(t.Value(), "12" + std::string(18, ' '));
}

TEST_F(Setup, ChoiceListsPickByDigitAndWrapOnNext) {
    CChoice c(V(4812), V(4800), V(4811));
    base.keys = {'3', KEY_ENTER};
    EXPECT_EQ(console.Edit("T:", &c, false), KEY_ENTER);
    EXPECT_EQ(c.Value(), 4803);
    c.SetValue(V(4811));
    base.keys = {KEY_NEXT, KEY_DONE};
    EXPECT_EQ(console.Edit("T:", &c, false), KEY_DONE);
    EXPECT_EQ(c.Value(), 4800);
    base.keys = {KEY_NEXT, '5', KEY_CLEAR, KEY_ENTER};
    EXPECT_EQ(console.Edit("T:", &c, true), KEY_ENTER);
    EXPECT_EQ(c.Value(), 4800);
    EXPECT_EQ(base.beeps, 0);
}

// The date and the time of the system options are left with ENTER or DONE, kept or retyped: the
// entry line's padding is no part of the value. Only a retyped value sets the clock (recorded
// here, never run).
TEST_F(Setup, TheClockFieldsAreLeftWithEnterOrDoneKeptOrRetyped) {
    CTempRoot root;
    qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    SSystemOptions& system = s.Group(0u).cSystem;
    struct Case {
        int option;
        std::string typed;  // '.' types the field's separator
        int end;
        bool setsClock;
        const char* stored;  // the value the field keeps, when typed
    } cases[] = {
        {2803, "", KEY_ENTER, false, nullptr},
        {2803, "", KEY_DONE, false, nullptr},
        {2803, "17.12.26", KEY_ENTER, true, "17/12/26"},
        {2803, "1.3.27", KEY_DONE, true, "01/03/27"},
        {2804, "", KEY_ENTER, false, nullptr},
        {2804, "10.55.28", KEY_ENTER, true, "10:55:28"},
        {2804, "9.05", KEY_DONE, true, "09:05:00"},
    };
    for (const Case& c : cases) {
        qvx::board::ClearRecordedCommands();
        base.keys.clear();
        Type(base.keys, c.typed);
        base.keys.push_back(c.end);
        const COption option(V(c.option), V(2800), V(2815));
        EXPECT_EQ(system.EditOption(&console, option, KEY_ENTER), c.end) << c.option << c.typed;
        EXPECT_EQ(qvx::board::RecordedCommands().size(), c.setsClock ? 2u : 0u)
            << c.option << c.typed;
        SSystemOptions::SGlobalOptions& g = SSystemOptions::s_sGlobals;
        if (c.stored) {
            EXPECT_EQ(c.option == 2803 ? g.cDate.Value().GetValueString()
                                       : g.cTime.Value().GetValueString(true, true),
                      c.stored);
        }
    }
}

// What the operator of a simulated analyzer typed on the panel and saw vanish: a servo target of
// 677889, a density of 999, an evacuation time of 1000 minutes, a time and a date typed without
// their separators. Each is refused with a message that names the range or the form the field
// takes; on a clock twenty times faster than real time the message still stands for a second of
// real time before any key is read, and the keys typed ahead after the entry do not reach the
// field: the first acknowledges the message, the next one waits for the field asked again.
TEST_F(Setup, ARefusedPanelEntryIsSaidUntilTheOperatorHasSeenIt) {
    CTempRoot root;
    qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
    const CClockScaleScope fast(20.0);
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    SAnalysisConditions& conditions = s.Group(0u).cConditions;
    conditions.cFreeSpace.SetValue(V(903));
    SSystemOptions& system = s.Group(0u).cSystem;
    DPressure target(100.0, -99.9, 1000.0);
    struct SCase {
        const char* what;
        const char* typed;
        std::function<EKeyCode()> edit;
        std::function<std::string()> kept;  // the value after the refusal
        const char* was;
        const char* line2;  // what the message's second line holds
        const char* line1;
    } cases[] = {
        {"servo target", "677889", [&] { return console.Edit("Target Pressure:", &target, false); },
         [&] { return std::to_string(target.Value()); }, "100.000000", "1000.00",
         "USR_ERR:Out of range"},
        {"sample density", "999",
         [&] {
             return conditions.EditOption(&console, COption(V(803), V(800), V(812)), KEY_ENTER);
         },
         [&] { return std::to_string(conditions.cDensity.Value()); }, "1.000000", "99.99",
         "USR_ERR:Out of range"},
        {"evacuation time", "1000",
         [&] {
             return conditions.EditOption(&console, COption(V(801), V(800), V(812)), KEY_ENTER);
         },
         [&] { return std::to_string(conditions.cEvacuationTime.Value()); }, "60", "999.9",
         "USR_ERR:Out of range"},
        {"time without separators", "1430",
         [&] { return system.EditOption(&console, COption(V(2804), V(2800), V(2815)), KEY_ENTER); },
         [] { return std::to_string(qvx::board::RecordedCommands().size()); }, "0",
         "HH:MM:SS  [.] = :", "USR_ERR:Invalid Time"},
        {"date without separators", "181226",
         [&] { return system.EditOption(&console, COption(V(2803), V(2800), V(2815)), KEY_ENTER); },
         [] { return std::to_string(qvx::board::RecordedCommands().size()); }, "0",
         "DD/MM/YY  [.] = /", "USR_ERR:Invalid Date"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        qvx::board::ClearRecordedCommands();
        base.keys.clear();
        Type(base.keys, c.typed);
        // Enter, then two keys typed at once: one acknowledges, the other stays for the field.
        base.keys.push_back(KEY_ENTER);
        base.keys.push_back(KEY_CLEAR);
        base.keys.push_back('5');
        uint32_t enteredAt = 0, acknowledgedAt = 0;
        base.onKey = [&](int key) {
            if (key == KEY_ENTER) enteredAt = clock.NowMsec();
            if (key == KEY_CLEAR) acknowledgedAt = clock.NowMsec();
        };
        EXPECT_EQ(c.edit(), KEY_NONE);
        base.onKey = nullptr;
        EXPECT_EQ(base.lines[1], c.line1);
        EXPECT_NE(base.lines[2].find(c.line2), std::string::npos) << base.lines[2];
        EXPECT_EQ(c.kept(), c.was);
        // A second of real time is twenty of this clock.
        EXPECT_GE(acknowledgedAt - enteredAt, 20000u);
        EXPECT_LT(acknowledgedAt - enteredAt, 30000u);
        ASSERT_EQ(base.keys.size(), 1u);
        EXPECT_EQ(base.keys.front(), '5');
    }
}

// Without a key the message stands five seconds of real time, a hundred on a clock twenty times
// faster, and then gives the field back.
TEST_F(Setup, ARefusalUnacknowledgedStandsFiveSecondsOfRealTime) {
    const CClockScaleScope fast(20.0);
    DPressure target(100.0, -99.9, 1000.0);
    CFakeConsoleBase quiet;  // no key after the entry
    CControllerConsole c(&quiet);
    Type(quiet.keys, "2000");
    quiet.keys.push_back(KEY_ENTER);
    const uint32_t start = clock.NowMsec();
    EXPECT_EQ(c.Edit("Target Pressure:", &target, false), KEY_NONE);
    EXPECT_EQ(quiet.lines[1], "USR_ERR:Out of range");
    const uint32_t held = clock.NowMsec() - start;
    EXPECT_GE(held, 100000u);
    EXPECT_LT(held, 110000u);
}

// Enter without typing leaves a value as it was, however its field rounds it: the entry line
// shows the value cut to its decimals (and in the display unit), and reading that back would move
// it.
TEST_F(Setup, EnterWithoutTypingKeepsAValueTheFieldRounds) {
    struct Case {
        const char* what;
        std::function<double()> edit;  // edits with [ENTER] alone, returns the value after it
        double before;
    };
    TFormattedValue<double> real(0.123456, 0.0, 100.0, 6, 2, "", NNamedValues::kNone, nullptr);
    DPressure pressure(123.456789, -99.9, 1000.0);
    DInteractionParameter interaction(3.4912345e-43);
    const std::vector<Case> cases = {
        {"real of two decimals",
         [&] {
             console.Edit("V:", &real, false);
             return real.Value();
         },
         0.123456},
        {"pressure shown in kPa",
         [&] {
             SUnits::Instance().ePressure = V(3009);
             console.Edit("P:", &pressure, false);
             SUnits::Instance().ePressure = V(3008);
             return pressure.Value();
         },
         123.456789},
        {"interaction parameter",
         [&] {
             console.Edit("I:", &interaction, false);
             return interaction.Value();
         },
         3.4912345e-43},
    };
    for (const Case& c : cases) {
        base.keys = {KEY_ENTER};
        EXPECT_EQ(c.edit(), c.before) << c.what;
    }
    // The evacuation time, edited in tenths of minutes: 95 s is not a whole number of them.
    SSetupOptions::Instance()->SetDefaults();
    SAnalysisConditions& conditions = SSetupOptions::Instance()->Group().cConditions;
    conditions.cEvacuationTime.SetValue(95);
    for (int key : {KEY_ENTER, KEY_BACK, KEY_DONE}) {
        base.keys = {key};
        EXPECT_EQ(conditions.EditOption(&console, COption(V(801), V(800), V(812)), KEY_ENTER), key);
        EXPECT_EQ(conditions.cEvacuationTime.Value(), 95) << key;
    }
    // Typing the shown figures again does store them.
    base.keys.clear();
    Type(base.keys, "1.6");
    base.keys.push_back(KEY_ENTER);
    conditions.EditOption(&console, COption(V(801), V(800), V(812)), KEY_ENTER);
    EXPECT_EQ(conditions.cEvacuationTime.Value(), 96);
    EXPECT_FALSE(base.ranOut);
}

// Every option of a setup group walked with [ENTER] alone, each real of the setup a hair off what
// its field shows: the setup is written back as it was read.
TEST_F(Setup, WalkingEveryOptionWithEnterAloneChangesNothing) {
    CTempRoot root;
    qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
    qvx::board::ClearRecordedCommands();
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    SSetupGroup& g = s.Group(0u);
    // Every option asked: tube masses, a calculated free space, the table kept as it is (a
    // regenerated table follows its first and last pressures by design), and every result
    // reported with its limits.
    g.cSystem.cRequestMass.SetValue(V(202));
    g.cConditions.cFreeSpace.SetValue(V(903));
    g.cConditions.cPressureTable.SetValue(V(1001));
    SReportOptions& o = g.cReport;
    for (SPassFailEditor* e :
         {&o.cBetMulti, &o.cLangmuir, &o.cBetSingle, &o.cAdsorptionVolume, &o.cDesorptionVolume})
        e->cReport.SetValue(V(102));
    for (CChoice* c : {&o.cTMethod.cReport, &o.cHK.cReport}) c->SetValue(V(102));
    for (CChoice* c : {&o.cTMethod.cExternalCheck, &o.cTMethod.cMicroAreaCheck,
                       &o.cTMethod.cMicroVolumeCheck, &o.cBJH.cReport, &o.cBJH.cAdsorption,
                       &o.cBJH.cDesorption, &o.cHK.cVolumeCheck, &o.cHK.cWidthCheck})
        c->SetValue(V(101));
    // Each real (a line holding one number with a point) a part in ten million off, towards
    // zero, so that it stays inside its range.
    std::istringstream lines(Written());
    std::string offGrid;
    for (std::string line; std::getline(lines, line);) {
        char* end = nullptr;
        const double v = std::strtod(line.c_str(), &end);
        if (!line.empty() && line.find('.') != std::string::npos && end != line.c_str() &&
            *end == '\0' && v != 0.0) {
            std::ostringstream x;
            x.precision(17);
            x << v * (1.0 - 1e-7);
            line = x.str();
        }
        offGrid += line + "\n";
    }
    ASSERT_TRUE(ReadSetup(offGrid));
    const std::string before = Written();
    ASSERT_NE(g.cReport.cMolecularArea.Value(), 0.162);
    CEditor* editors[] = {&g.cConditions, &g.cReport, &SSetupGroup::s_sCommunications, &g.cSystem};
    for (CEditor* editor : editors) {
        base.keys.assign(400, KEY_ENTER);
        EXPECT_EQ(console.EditOptionGroup(*editor, KEY_ENTER), KEY_ENTER) << editor->Title();
        EXPECT_FALSE(base.ranOut) << editor->Title();
        // The lines that differ, numbered, rather than two whole files.
        std::istringstream was(before), now(Written());
        std::string a, b, changed;
        for (int n = 1; std::getline(was, a) && std::getline(now, b); ++n)
            if (a != b) changed += std::to_string(n) + ": " + a + " -> " + b + "\n";
        EXPECT_EQ(changed, "") << editor->Title();
        EXPECT_EQ(Written().size(), before.size()) << editor->Title();
    }
    EXPECT_TRUE(qvx::board::RecordedCommands().empty());
}

// "Reset to ..." acts on [ENTER] at once, as the menu offers it: the group is reset and then
// opened in its editor. Leaving that editor with Escape gives up only what was changed in it: the
// reset stands and is saved, so the panel and the file agree.
TEST_F(Setup, AResetChosenWithEnterStandsAndIsSavedWhateverTheEditorAfterIt) {
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    for (int last : {KEY_ESCAPE, KEY_DONE}) {
        s.Group(3u).cConditions.cDensity.SetValue(4.5);
        // Group 3, Enter; the action: Next twice to "Reset to default", Enter; a key that
        // cuts the "Resetting to" message short; then the editor's key.
        base.keys = {'3', KEY_ENTER, KEY_NEXT, KEY_NEXT, KEY_ENTER, KEY_CLEAR, last};
        EXPECT_TRUE(s.Edit(&console)) << last;
        EXPECT_FALSE(base.ranOut);
        EXPECT_DOUBLE_EQ(s.Group(3u).cConditions.cDensity.Value(), 1.0) << last;
        EXPECT_EQ(s.Group(3u).eNumber, 3);
    }
}

// ---- Option groups ----

TEST_F(Setup, TheWalkPassesOverOptionsThatDoNotApply) {
    SSetupOptions::Instance()->SetDefaults();
    SAnalysisConditions& c = SSetupOptions::Instance()->Group().cConditions;
    COption o(V(802), V(800), V(812));
    c.IncrementOption(o);  // 803 needs "Calculate"
    EXPECT_EQ(o.Value(), 804);
    c.IncrementOption(o);  // table "Replace": 805
    EXPECT_EQ(o.Value(), 805);
    o.SetValue(V(807));
    c.IncrementOption(o);  // 808, 809 only with "Edit"
    EXPECT_EQ(o.Value(), 810);
    EXPECT_EQ(c.GetFirstOption(), 801);
    EXPECT_EQ(c.GetLastOption(), 811);
    // Walking back from the first option leaves the group with KEY_BACK.
    base.keys = {KEY_BACK};
    EXPECT_EQ(console.EditOptionGroup(c, KEY_ENTER), KEY_BACK);
}

TEST_F(Setup, RegeneratedTablesRunFromFirstToLast) {
    SAnalysisConditions c(V(614));
    c.cFirstPressure.SetValue(0.05);
    c.cLastPressure.SetValue(0.5);
    c.adAdsorption.resize(7);
    c.adDesorption = {0.3};
    c.MakePressureTable();
    std::vector<double> expected{0.05, 0.125, 0.2, 0.275, 0.35, 0.425, 0.5};
    ASSERT_EQ(c.adAdsorption.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(c.adAdsorption[i], expected[i], 1e-12);
    EXPECT_TRUE(c.adDesorption.empty());
    c.adAdsorption.resize(1);
    c.MakePressureTable();
    EXPECT_EQ(c.adAdsorption, std::vector<double>{0.05});
}

TEST_F(Setup, TablePointsKeepTheirOrder) {
    COption adsorb(V(808), V(808), V(808));
    {
        // 0.15 as point 3 of 0.1, 0.2, 0.3 is refused with the lowest value it may take.
        SAnalysisConditions c(V(614));
        c.adAdsorption = {0.1, 0.2, 0.3};
        base.keys = {KEY_ENTER, KEY_ENTER};
        Type(base.keys, "0.15");
        base.keys.push_back(KEY_ENTER);
        base.keys.push_back(KEY_ESCAPE);
        EXPECT_EQ(c.EditPressures(&console, adsorb, KEY_ENTER), KEY_ESCAPE);
        EXPECT_EQ(c.adAdsorption, (std::vector<double>{0.1, 0.2, 0.3}));
    }
    {
        // 0.35 as point 2 of 0.1 ... 0.4 cuts the points it overtakes.
        SAnalysisConditions c(V(614));
        c.adAdsorption = {0.1, 0.2, 0.3, 0.4};
        base.keys = {KEY_ENTER};
        Type(base.keys, "0.35");
        base.keys.push_back(KEY_DONE);
        EXPECT_EQ(c.EditPressures(&console, adsorb, KEY_ENTER), KEY_DONE);
        EXPECT_EQ(c.adAdsorption, (std::vector<double>{0.1, 0.35}));
    }
    {
        // 0.0 ends the table before the point.
        SAnalysisConditions c(V(614));
        base.keys = {KEY_ENTER, KEY_ENTER};
        Type(base.keys, "0.0");
        base.keys.push_back(KEY_ENTER);
        EXPECT_EQ(c.EditPressures(&console, adsorb, KEY_ENTER), KEY_ENTER);
        EXPECT_EQ(c.adAdsorption, (std::vector<double>{0.1, 0.15}));
    }
}

TEST_F(Setup, AnEmptyAdsorptionTableSetsNoBoundForDesorption) {
    SAnalysisConditions c(V(614));
    c.adAdsorption.clear();
    c.adDesorption = {0.5};
    c.fTallElevator = true;
    COption desorb(V(809), V(809), V(809));
    Type(base.keys, "0.8");
    base.keys.push_back(KEY_DONE);
    EXPECT_EQ(c.EditPressures(&console, desorb, KEY_ENTER), KEY_DONE);
    EXPECT_EQ(c.adDesorption, std::vector<double>{0.8});
    // With adsorption points the first desorption point stays below the last of them.
    c.adAdsorption = {0.1, 0.6};
    base.keys.clear();
    Type(base.keys, "0.7");
    base.keys.push_back(KEY_ENTER);
    Type(base.keys, "0.55");
    base.keys.push_back(KEY_DONE);
    EXPECT_EQ(c.EditPressures(&console, desorb, KEY_ENTER), KEY_DONE);
    EXPECT_EQ(c.adDesorption, std::vector<double>{0.55});
    EXPECT_FALSE(base.ranOut);
}

TEST_F(Setup, EvacuationTimeIsEnteredInMinutes) {
    SSetupOptions::Instance()->SetDefaults();
    SAnalysisConditions& c = SSetupOptions::Instance()->Group().cConditions;
    COption o(V(801), V(800), V(812));
    Type(base.keys, "1.5");
    base.keys.push_back(KEY_ENTER);
    EXPECT_EQ(c.EditOption(&console, o, KEY_ENTER), KEY_ENTER);
    EXPECT_EQ(c.cEvacuationTime.Value(), 90);
}

TEST_F(Setup, TypedAddressesReachTheNetworkOnlyWhenValid) {
    CTempRoot root;
    SCommunications& c = SSetupGroup::s_sCommunications;
    c.ForgetNetwork();
    c.Network().UseDHCP(false);
    c.Network().SetIPAddress("192.168.77.10");
    c.Network().SetSubnetMask("255.255.255.0");
    struct Case {
        int option;
        const char* typed;
        bool taken;
    } cases[] = {
        {2401, "10.0.0.5", true}, {2401, "300.1.1.1", false},  {2401, "1.2.3", false},
        {2401, "1..2.3", false},  {2402, "255.255.0.0", true}, {2402, "255.0.255.0", false},
        {2403, "10.0.0.1", true}, {2403, "10.0.0.1.1", false}, {2407, "mail-1.lab", true},
        {2407, "a=b#c", false},   {2407, "1.2.3.999", false},
    };
    for (const Case& k : cases) {
        COption o(V(k.option), V(2400), V(2412));
        const char* before = k.option == 2401   ? c.Network().GetIPAddress()
                             : k.option == 2402 ? c.Network().GetSubnetMask()
                             : k.option == 2403 ? c.Network().GetGateway()
                                                : c.Network().GetEMailServer();
        std::string old = before;
        base.keys.clear();
        Type(base.keys, k.typed);
        base.keys.push_back(KEY_ENTER);
        EKeyCode key = c.EditOption(&console, o, KEY_ENTER);
        std::string now = k.option == 2401   ? c.Network().GetIPAddress()
                          : k.option == 2402 ? c.Network().GetSubnetMask()
                          : k.option == 2403 ? c.Network().GetGateway()
                                             : c.Network().GetEMailServer();
        if (k.taken) {
            EXPECT_EQ(key, KEY_ENTER) << k.typed;
            EXPECT_EQ(now, k.typed);
        } else {
            EXPECT_EQ(key, KEY_NONE) << k.typed;  // asked again
            EXPECT_EQ(now, old) << k.typed;
        }
    }
    c.ForgetNetwork();
}

TEST_F(Setup, SelectingAGroupNeedsOneInUse) {
    SSetupOptions& s = *SSetupOptions::Instance();
    // A fresh instance: every group unused.
    base.keys = {KEY_ENTER, KEY_DONE, KEY_ESCAPE};
    EXPECT_EQ(s.SelectGroup(&console, false), KEY_ESCAPE);
    EXPECT_EQ(base.beeps, 2);
    base.keys = {'7', KEY_ENTER};
    EXPECT_EQ(s.SelectGroup(&console, true), KEY_ENTER);
    EXPECT_EQ(s.CurrentGroup().Value(), 7);
    base.keys = {'9', KEY_NEXT, KEY_ESCAPE};
    s.SelectGroup(&console, true);
    EXPECT_EQ(base.lines[1].substr(0, 17), "Select Setup: 0 ?");
}

TEST_F(Setup, AbandoningAGroupEditRestoresItAndAcceptingMarksItUsed) {
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    s.SetCurrentGroup(1);
    SSetupGroup& g = s.Group();
    // Into the analysis conditions: a new density... then Escape everything.
    const double density = g.cConditions.cDensity.Value();
    base.keys = {KEY_ENTER, KEY_ENTER, KEY_ENTER};  // 801 evacuation, 802 free space -> 803
    Type(base.keys, "3.25");
    base.keys.push_back(KEY_ENTER);
    base.keys.push_back(KEY_ESCAPE);
    EXPECT_FALSE(g.Edit(&console));
    EXPECT_DOUBLE_EQ(g.cConditions.cDensity.Value(), density);
    EXPECT_EQ(g.cSystem.GetGroupID(), "N300-700");

    base.keys = {KEY_ENTER, KEY_ENTER, KEY_ENTER};
    Type(base.keys, "3.25");
    base.keys.push_back(KEY_ENTER);
    base.keys.push_back(KEY_DONE);
    EXPECT_TRUE(g.Edit(&console));
    EXPECT_DOUBLE_EQ(g.cConditions.cDensity.Value(), 3.25);
    EXPECT_EQ(g.cSystem.cUsage.Value(), 615);
    EXPECT_EQ(g.cSystem.GetGroupID(), "N300-700");  // the preset's name is its ID text
}

TEST_F(Setup, CopyAndResetKeepTheGroupNumber) {
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    s.SetCurrentGroup(9);
    // The source choice starts after the current group: group 0.
    base.keys = {KEY_ENTER};
    EXPECT_EQ(s.CopyGroup(&console), KEY_ENTER);
    EXPECT_EQ(s.Group(9u).cSystem.GetGroupID(), "(factory defaults)");
    EXPECT_EQ(s.Group(9u).eNumber, 9);
    s.SetCurrentGroup(5);
    s.ResetGroup(&console, V(604));
    EXPECT_EQ(s.Group(5u).cSystem.cUsage.Value(), 615);
    EXPECT_EQ(s.Group(5u).cSystem.GetGroupID(), "(factory defaults)");
    EXPECT_EQ(s.Group(5u).eNumber, 5);
}

// [BACK] in the setup menu steps back and never carries out what is shown: on the action it
// returns to the group's choice; on the copy's source it returns to the action, nothing copied.
TEST_F(Setup, BackInTheSetupMenuStepsBackWithoutCopying) {
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    s.Group(1u).cConditions.cDensity.SetValue(4.5);
    const double density = s.Group(0u).cConditions.cDensity.Value();
    struct SCase {
        const char* what;
        std::vector<int> keys;
    } cases[] = {
        {"back on \"Copy another setup\"", {'0', KEY_ENTER, KEY_NEXT, KEY_BACK, KEY_ESCAPE}},
        {"back on \"Copy settings from\"",
         {'0', KEY_ENTER, KEY_NEXT, KEY_ENTER, KEY_BACK, KEY_BACK, KEY_ESCAPE}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        base.keys = c.keys;
        base.shown.clear();
        EXPECT_FALSE(s.Edit(&console));
        EXPECT_FALSE(base.ranOut);
        EXPECT_DOUBLE_EQ(s.Group(0u).cConditions.cDensity.Value(), density);
        EXPECT_EQ(s.Group(0u).cSystem.GetGroupID(), "(factory defaults)");
        // The last screen is the group's choice again.
        EXPECT_EQ(base.lines[1].substr(0, 17), "Select Setup: 0 ?");
    }
}

TEST_F(Setup, WithoutAPoTubeTheSaturationRequestOffersTwoChoices) {
    SSetupOptions& s = *SSetupOptions::Instance();
    s.SetDefaults();
    s.SetInstrumentType(false, false);
    EXPECT_EQ(s.Group(0u).cSystem.cRequestPo.Value(), 3101);
    EXPECT_EQ(s.Group(0u).cSystem.cRequestPo.Last(), 3101);
    // Without the tall elevator the desorption volume is passed over.
    COption o(V(1211), V(1200), V(1217));
    s.Group(0u).cReport.IncrementOption(o);
    EXPECT_EQ(o.Value(), 1213);
}

}  // namespace
