// The instrument configuration: identity, settings, file names, observers, and the access token.
#include "desktop/instrument/inst_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/instrument/inst_log.h"
#include "test_support.h"

using namespace instrtest;

namespace {

class ConfigTest : public ::testing::Test {
protected:
    ConfigTest() : profile(CStr::FromUtf8(dir.File("6573.ini"))) {
        CInstConfigBase::SetTokenFolder(dir.File("tokens"));
    }
    ~ConfigTest() override { CInstConfigBase::SetTokenFolder(""); }
    void Set(const char* key, const char* value, const char* section = "Unit 2") {
        profile.WriteString(CStr::FromUtf8(section), CStr::FromUtf8(key), CStr::FromUtf8(value));
    }
    TempDir dir;
    CProfileFile profile;
};

}  // namespace

TEST_F(ConfigTest, IdentityFilesAndColours) {
    Set("Serial", "Dem42");
    Set("BackColor", "1 2");
    Set("ForeColor", "300 0 7");
    CInstConfigBase config(2, profile, dir.Path(), "6573");
    EXPECT_EQ(config.GetName(), "Unit 2");
    EXPECT_TRUE(config.IsDemo());
    EXPECT_EQ(config.GetMenuIdBase(), 4100);
    EXPECT_EQ(config.GetAppImageSpec(), dir.Path() + "/Hardware/6573.BIN");
    EXPECT_EQ(config.GetCalibrationFileSpec(), dir.Path() + "/Hardware/calDem42.dat");
    EXPECT_EQ(config.GetScheduleFileSpec(), dir.Path() + "/Hardware/scheddiagtestsDem42.dat");
    EXPECT_EQ(config.GetBackColor(), 0xFF0201u) << "a missing blue keeps the default's";
    EXPECT_EQ(config.GetForeColor(), 0x07002Cu) << "each number is cut to 8 bits";
    for (const char* serial : {"DE", "DEX1", "xDEM", ""}) {
        Set("Serial", serial);
        EXPECT_FALSE(CInstConfigBase(2, profile, dir.Path(), "6573").IsDemo()) << serial;
    }
}

// A unit's title names it as its menu does, so a degas unit's messages do not call it "Unit".
TEST_F(ConfigTest, TheTitleNamesTheUnitAsItsMenuDoes) {
    Set("Serial", "DEMO1");
    EXPECT_EQ(CInstConfigBase(2, profile, dir.Path(), "6573").GetTitle(),
              "Unit 2 (serial number DEMO1)");
    profile.WriteString(CStr(u"Halvicon 1"), CStr(u"Serial"), CStr(u"DEMO1"));
    EXPECT_EQ(CInstConfigBase(1, profile, dir.Path(), "6573", "hardware", "Halvicon %d").GetTitle(),
              "Halvicon 1 (serial number DEMO1)");
}

TEST_F(ConfigTest, SessionIdAndBusyMark) {
    CInstConfigBase config(2, profile, dir.Path(), "6573");
    config.SetSessionId(77);
    EXPECT_TRUE(config.SessionChanged());
    config.SetSessionId(77);
    EXPECT_FALSE(config.SessionChanged());
    struct Holder : CInstConfigData {
        using CInstConfigData::CInstConfigData;
        std::vector<bool> seen;
        void OnBusyChanged(bool busy) override { seen.push_back(busy); }
    } holder(&config);
    holder.Register();
    config.EndBusy();  // not busy: nothing to tell
    config.BeginBusy();
    config.EndBusy();
    EXPECT_EQ(holder.seen, (std::vector<bool>{true, false}));
}

TEST_F(ConfigTest, TheAccessTokenLivesInAPrivateFileNotInTheIniFile) {
    Set("XAPIToken", "secret-1");
    {
        CInstConfigBase config(2, profile, dir.Path(), "6573");
        EXPECT_EQ(config.GetAccessToken(), "secret-1");
        EXPECT_TRUE(config.ReadSetting("XAPIToken", "", true).empty()) << "moved out of the INI";
        struct stat st {};
        ASSERT_EQ(::stat(config.GetTokenFilePath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(config.GetTokenFilePath().rfind(dir.File("tokens"), 0), 0u);
        ASSERT_TRUE(config.SetAccessToken("secret-2"));
    }
    CInstConfigBase again(2, profile, dir.Path(), "6573");
    EXPECT_EQ(again.GetAccessToken(), "secret-2");
}

TEST_F(ConfigTest, AnUncalibratedRealInstrumentIsNotedOnceAndLogged) {
    // Notes reach the scripted sink through the application log, opened in the scratch folder.
    auto sink = std::make_shared<CScriptedMessageSink>();
    StringTable::EnsureLoaded();
    const CStr oldProgram = GetProgramFilePath();
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromUtf8(dir.File("6573")));
    SetMessageSink(sink);
    ASSERT_TRUE(CLogMessage::OpenLog());
    struct SCase {
        const char* serial;
        bool calibrated;
        size_t notes, entries;
    };
    for (const SCase& c :
         {SCase{"777", true, 0, 0}, SCase{"DEM1", false, 0, 0}, SCase{"778", false, 1, 1}}) {
        SCOPED_TRACE(c.serial);
        Set("Serial", c.serial);
        CInstConfigBase config(2, profile, dir.Path(), "6573");
        std::filesystem::create_directories(config.GetHardwareDir());
        CInstLog log(&config);
        sink->m_asked.clear();
        config.ReportCalibrationState(&log, c.calibrated);
        EXPECT_EQ(sink->m_asked.size(), c.notes);
        if (c.notes) {
            EXPECT_EQ(sink->m_asked[0].kind, kMsgNoteOnce);
            EXPECT_NE(sink->m_asked[0].text.ToUtf8().find(config.GetTitle()), std::string::npos);
        }
        NInstLog::SFilter f;
        f.anyCategory = true;
        size_t entries = 0;
        for (auto it = log.CreateIterator(f, 0); !it->AtEnd(); it->Next()) {
            EXPECT_EQ(it->Current().category, NInstLog::eCalibration);
            ++entries;
        }
        EXPECT_EQ(entries, c.entries);
    }
    CLogger::Instance().Shutdown();
    SetProgramFilePath(oldProgram);
    SetMessageSink(nullptr);
}
