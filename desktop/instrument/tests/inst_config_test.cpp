// The instrument configuration: identity, settings, file names, observers, and the access token.
#include "desktop/instrument/inst_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "desktop/core/profile.h"
#include "desktop/core/str.h"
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
