/*
 * Runs CDefaults against a scratch settings file and a fake host, covering grid keys, saving, file
 * patterns, menu commands, service mode and its access code. The constructor reads the settings,
 * so tests write the file first and then create the object. The host keeps the handlers that
 * CDefaults binds, and tests run a command by calling the stored function. Time moves only when a
 * test changes the fixture's clock value.
 */
#include "desktop/core/defaults.h"

#include <filesystem>
#include <map>
#include <set>

#include <sodium.h>

#include "desktop/core/app_paths.h"
#include "desktop/core/base_units.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "test_support.h"

using coretest::S;

namespace {

// Records what CDefaults asks of its host and gives the answers a test has set. Option keys and
// timers are kept as sets, so a test can see whether each is on at that moment, while posted
// messages keep their order and number.
struct FakeHost : CDefaultsHost {
    bool promptAnswer = false;
    int prompts = 0;
    std::set<int> flags;
    std::vector<uint32_t> posted;
    std::set<uint32_t> timers;
    std::map<uint16_t, std::function<bool(uint16_t)>> commands;
    std::map<uint16_t, std::function<bool()>> checks;
    bool dialogOk = true;
    SGridDefaults dialogResult;

    void SetOptionKey(int n) override { flags.insert(n); }
    void ClearOptionKey(int n) override { flags.erase(n); }
    bool RunServiceModePrompt(const CStr&, const CStr& scope) override {
        ++prompts;
        EXPECT_EQ(scope.Text(), u"ALL");
        return promptAnswer;
    }
    uint32_t StartTimer(uint32_t id, uint32_t periodMs) override {
        // The service mode check is expected to run once a minute.
        EXPECT_EQ(periodMs, 60000u);
        timers.insert(id);
        return id;
    }
    void KillTimer(uint32_t id) override { timers.erase(id); }
    void PostMainWindowMessage(uint32_t m) override { posted.push_back(m); }
    bool RunDefaultsDialog(SGridDefaults& values) override {
        // A cancelled dialog leaves the caller's values untouched.
        if (dialogOk) values = dialogResult;
        return dialogOk;
    }
    void BindMenuCommand(uint16_t c, std::function<bool(uint16_t)> h) override { commands[c] = h; }
    void BindMenuCheck(uint16_t c, std::function<bool()> f) override { checks[c] = f; }
};

struct DefaultsFixture : ::testing::Test {
    coretest::ScratchDir dir;
    std::string ini = dir.File("6573.INI");
    FakeHost host;
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
    int64_t now = 1741356309;

    void SetUp() override {
        coretest::LoadTexts();
        CLogger::Instance().Shutdown();
        // Puts the program in the scratch folder, so that the settings file CDefaults looks for is
        // the fixture's own.
        SetProgramFilePath(CStr::FromUtf8(dir.File("6573")));
        SetMessageSink(sink);
        // The clock function refers to this fixture, so TearDown must remove it before the fixture
        // is destroyed.
        CDateTime::SetClock([this] { return now; });
        CBaseUnits::Instance().ResetToDefaults();
        ASSERT_TRUE(CLogMessage::OpenLog());
    }
    void TearDown() override {
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        CDateTime::SetClock(nullptr);
        CBaseUnits::Instance().ResetToDefaults();
    }
    struct Modes {
        uint8_t major, minor;
        bool operator==(const Modes&) const = default;
    };
    static Modes Horz(const CDefaults& d, bool linear) {
        // 9 is none of the expected modes, so a value that the call failed to set shows up in the
        // comparison.
        Modes m{9, 9};
        d.ApplyHorzGrid(0, linear, m.major, m.minor);
        return m;
    }
    static Modes Vert(const CDefaults& d, uint8_t kind, bool linear) {
        Modes m{9, 9};
        d.ApplyVertGrid(kind, linear, m.major, m.minor);
        return m;
    }
};

}  // namespace

TEST_F(DefaultsFixture, MissingSettingsFileWarnsAndIsNotReady) {
    CDefaults d(&host);
    EXPECT_FALSE(d.IsReady());
    EXPECT_EQ(d.GetSettingsProfile(), nullptr);
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_EQ(sink->m_asked[0].kind, kMsgWarning);
    EXPECT_EQ(sink->m_asked[0].text.Text(), CStr::CStrFromResource(1563).Text());
}

TEST_F(DefaultsFixture, NewGridKeys) {
    coretest::WriteText(ini, "[private]\nGridHorz=1 0 1 0\nGridVert=1 1 0 0\nGridLineStyle=0 1\n");
    CDefaults d(&host);
    ASSERT_TRUE(d.IsReady());
    // The four flags are linear major, linear minor, log major and log minor. A flag that is off
    // gives mode 0, and one that is on gives its line style plus 1. With styles 0 and 1, the
    // vertical flags 1 1 0 0 give {1, 2} on a linear axis and {0, 0} on a log axis.
    EXPECT_EQ(Horz(d, true), (Modes{1, 0}));
    EXPECT_EQ(Vert(d, 2, true), (Modes{1, 2}));
    EXPECT_EQ(Vert(d, 2, false), (Modes{0, 0}));
    // Kind 3 gets no grid, although the same linear flags are on for kind 2.
    EXPECT_EQ(Vert(d, 3, true), (Modes{0, 0}));
}

TEST_F(DefaultsFixture, OlderKeysDecideWhenTheNewFormIsIncomplete) {
    struct Case {
        const char* text;
        Modes linearHorz;
        Modes logVert;
    };
    // GridMode 1 draws the vertical grid, 2 the horizontal and 3 both; the major mode is GridStyle
    // plus 1 and the minor grid stays off. Without these keys, mode 3 and style 1 apply, giving
    // {2, 0} for both. One bad new key is enough to fall back: the second case has only three
    // numbers in GridHorz, and its complete GridVert is ignored too.
    const Case cases[] = {
        {"[private]\n", {2, 0}, {2, 0}},  // GridMode 3, GridStyle 1
        {"[private]\nGridHorz=1 1 1\nGridVert=1 1 1 1\nGridLineStyle=0 0\n", {2, 0}, {2, 0}},
        {"[private]\nGridMode=1\nGridStyle=0\n", {0, 0}, {1, 0}},
        {"[private]\nGridMode=2\nGridHorz=x\n", {2, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        coretest::WriteText(ini, c.text);
        CDefaults d(&host);
        EXPECT_EQ(Horz(d, true), c.linearHorz) << c.text;
        EXPECT_EQ(Vert(d, 2, false), c.logVert) << c.text;
    }
}

TEST_F(DefaultsFixture, SaveWritesTheGridAndUnitsAndNeverTheOlderKeys) {
    coretest::WriteText(
        ini, "[private]\nGridHorz=1 0 1 0\nGridVert=1 1 0 0\nGridLineStyle=0 1\nFillHist=1\n");
    CDefaults d(&host);
    EXPECT_TRUE(d.GetFillHistograms());
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);
    d.Save();
    std::string text = coretest::ReadText(ini);
    EXPECT_NE(text.find("GridHorz=1 0 1 0"), std::string::npos) << text;
    EXPECT_NE(text.find("GridLineStyle=0 1"), std::string::npos) << text;
    EXPECT_NE(text.find("GasPressure=kPa"), std::string::npos) << text;
    EXPECT_EQ(text.find("GridMode"), std::string::npos) << text;
    EXPECT_EQ(text.find("StartServiceMode"), std::string::npos) << text;
    // Clears the unit in memory, so that the 32 found below must come from the file when the
    // second object is constructed.
    CBaseUnits::Instance().ResetToDefaults();
    CDefaults again(&host);
    EXPECT_EQ(CBaseUnits::Instance().GetSelectedUnit(GasPressure_T::Instance()), 32);
}

TEST_F(DefaultsFixture, FilePatterns) {
    coretest::WriteText(ini, "[private]\n");
    CDefaults d(&host);
    EXPECT_EQ(d.GetFilePattern(725).Text(), u"*.DEG");
    EXPECT_EQ(d.GetFilePattern(301).Text(), u"*.$$$");
    EXPECT_EQ(d.GetFilePattern(1620).Text(), u"*.SVT-941");
    // 65836 loses its upper bits and becomes 300.
    EXPECT_EQ(d.GetFilePattern(65536 + 300).Text(), u"*.SMP");  // taken as 16 bits
    EXPECT_EQ(d.GetDefaultSampleSpec().ToUtf8(), dir.File("6573.SMP"));
}

TEST_F(DefaultsFixture, MenuCommandsAndDialog) {
    coretest::WriteText(ini, "[private]\nFillHist=0\n");
    CDefaults d(&host);
    d.RegisterMenuHandlers();
    ASSERT_TRUE(host.commands.count(1031) && host.commands.count(1032) &&
                host.commands.count(1097));
    // Each call flips the setting and posts one message, so two calls end where they began with
    // two messages.
    EXPECT_TRUE(host.commands[1032](1032));
    EXPECT_TRUE(d.GetFillHistograms());
    EXPECT_TRUE(host.commands[1032](1032));
    EXPECT_FALSE(d.GetFillHistograms());
    EXPECT_EQ(host.posted, (std::vector<uint32_t>{1324, 1324}));

    host.dialogOk = false;
    host.commands[1031](1031);
    EXPECT_EQ(coretest::ReadText(ini).find("GridHorz"),
              std::string::npos);  // cancelled: nothing saved
    host.dialogOk = true;
    host.dialogResult.horz[0] = true;
    host.dialogResult.majorStyle = 1;
    host.commands[1031](1031);
    EXPECT_EQ(d.GetGrid(), host.dialogResult);
    EXPECT_NE(coretest::ReadText(ini).find("GridHorz=1 0 0 0"), std::string::npos);
    // Two messages came from the toggles and two from the dialog runs. Command 999 then answers
    // true but adds none.
    EXPECT_EQ(host.posted.size(), 4u);
    EXPECT_TRUE(d.OnDefaultsCommand(999));
    EXPECT_EQ(host.posted.size(), 4u);
}

TEST_F(DefaultsFixture, ServiceModeNeedsTheAccessPromptEvenWithStartServiceMode) {
    coretest::WriteText(ini, "[private]\nStartServiceMode=1\n");
    CDefaults d(&host);
    d.RegisterMenuHandlers();
    EXPECT_FALSE(d.IsServiceMode());  // the clear-text setting does not switch it on
    EXPECT_FALSE(host.checks[1097]());

    host.promptAnswer = false;
    d.OnServiceModeCommand();
    EXPECT_EQ(host.prompts, 1);
    EXPECT_FALSE(d.IsServiceMode());
    // A refused prompt must leave nothing half switched: neither the mode nor option key 6 is on.
    EXPECT_FALSE(host.flags.count(6));

    host.promptAnswer = true;
    d.OnServiceModeCommand();
    EXPECT_TRUE(d.IsServiceMode());
    // The option key, the timer and the menu check go on together with the mode, and the timeout
    // below must take them all back.
    EXPECT_TRUE(host.flags.count(6));
    EXPECT_TRUE(host.timers.count(12));
    EXPECT_TRUE(host.checks[1097]());

    // One second before the limit the mode still holds; the limit itself, 73 * 3600 = 262800
    // seconds, already ends it.
    now += CDefaults::kServiceModeSeconds - 1;
    d.CheckServiceModeTimeout();
    EXPECT_TRUE(d.IsServiceMode());
    now += 1;  // 73 hours after switching on
    d.CheckServiceModeTimeout();
    EXPECT_FALSE(d.IsServiceMode());
    EXPECT_FALSE(host.flags.count(6));
    EXPECT_FALSE(host.timers.count(12));
    EXPECT_FALSE(host.checks[1097]());
}

TEST_F(DefaultsFixture, ServiceModeCommandTogglesAndClockSetBackKeepsItOn) {
    coretest::WriteText(ini, "[private]\n");
    CDefaults d(&host);
    host.promptAnswer = true;
    d.OnServiceModeCommand();
    // The elapsed time is now negative, which must not count as a timeout.
    now -= 1000000;
    d.CheckServiceModeTimeout();
    EXPECT_TRUE(d.IsServiceMode());
    d.OnServiceModeCommand();
    EXPECT_FALSE(d.IsServiceMode());
    // Switching off asks for no code, so the only prompt is the one from switching on.
    EXPECT_EQ(host.prompts, 1);
}

TEST_F(DefaultsFixture, AccessCodeIsTheAdministratorsSetting) {
    // The administrator's system-wide settings file holds the code; the user's own file does not
    // count, whatever it holds.
    const std::string system = dir.File("xdg/6573/6573.INI");
    std::filesystem::create_directories(dir.File("xdg/6573"));
    SetSystemConfigFolders({dir.File("xdg")});
    // The folder list is global. A destructor restores it even when the ASSERT below leaves the
    // test early.
    struct Reset {
        ~Reset() { ResetSystemConfigFolders(); }
    } reset;
    coretest::WriteText(ini, "[private]\n");
    coretest::WriteText(system, "[private]\n");
    CDefaults d(&host);
    // With no code set in the system file, a default applies. The whole text must match: one
    // character fewer or a trailing blank is refused.
    EXPECT_TRUE(d.CheckServiceAccessCode(S("tzr.wop")));
    EXPECT_FALSE(d.CheckServiceAccessCode(S("tzr.wo")));
    EXPECT_FALSE(d.CheckServiceAccessCode(S("tzr.wop ")));
    // A site's own code, stored as its hash.
    char hash[crypto_pwhash_STRBYTES];
    // The lowest cost limits keep the test quick. The hash text carries its own salt and cost
    // settings, so checking a code needs nothing else, and 10 is the length of the code without
    // its end mark.
    ASSERT_EQ(crypto_pwhash_str(hash, "other-code", 10, crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN),
              0);
    coretest::WriteText(ini, std::string("[private]\nServiceAccessCode=") + hash + "\n");
    EXPECT_FALSE(d.CheckServiceAccessCode(S("other-code")))
        << "a hash in the user's own file opens nothing";
    EXPECT_TRUE(d.CheckServiceAccessCode(S("tzr.wop")));
    // The same object sees the new file, so the code setting is read at each check and not kept
    // from construction.
    coretest::WriteText(system, std::string("[private]\nServiceAccessCode=") + hash + "\n");
    EXPECT_FALSE(d.CheckServiceAccessCode(S("tzr.wop"))) << "the site's code replaces the default";
    EXPECT_TRUE(d.CheckServiceAccessCode(S("other-code")));
    EXPECT_FALSE(d.CheckServiceAccessCode(S("other-cod")));
    // A code kept in the clear is no longer taken.
    coretest::WriteText(system, "[private]\nServiceAccessCode=other-code\n");
    EXPECT_FALSE(d.CheckServiceAccessCode(S("other-code")));
    coretest::WriteText(system, "[private]\nServiceAccessCode=\n");
    EXPECT_FALSE(d.CheckServiceAccessCode(S(""))) << "an empty setting grants nothing";
    EXPECT_FALSE(d.CheckServiceAccessCode(S("tzr.wop"))) << "nor falls back to the default";
}

TEST_F(DefaultsFixture, ChoiceTexts) {
    EXPECT_EQ(AxisChoiceText(2).Text(), (CStr::CStrFromResource(3573) + u", X").Text());
    // Text 3433 stands for any value outside the choices, checked here above the range for the
    // axis and two-way texts and below it for the five-way text.
    EXPECT_EQ(AxisChoiceText(9).Text(), CStr::CStrFromResource(3433).Text());
    EXPECT_EQ(TwoChoiceText(1).Text(), CStr::CStrFromResource(3575).Text());
    EXPECT_EQ(TwoChoiceText(2).Text(), CStr::CStrFromResource(3433).Text());
    EXPECT_EQ(FiveChoiceText(3).Text(),
              (CStr::CStrFromResource(3594) + u", " + CStr::CStrFromResource(3544)).Text());
    EXPECT_EQ(FiveChoiceText(-1).Text(), CStr::CStrFromResource(3433).Text());
}
