// The instrument configuration: identity, settings, file names, observers, and the access token.
#include "desktop/instrument/inst_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/instrument/inst_log.h"
#include "test_support.h"

using namespace instrtest;

namespace {

// Checks the instrument configuration against an INI file in a scratch folder: tests write a
// unit's settings, build a configuration over the same profile and look at what it derives, stores
// or reports. The token folder, program path, logger and message sink are shared by the whole
// process, so the fixture points them at the scratch folder or its own sink and puts them back
// afterwards. A test that counts notes must first call NotesToSink, since notes pass through the
// application log.
class ConfigTest : public ::testing::Test {
protected:
    ConfigTest() : profile(CStr::FromUtf8(dir.File("6573.ini"))) {
        CInstConfigBase::SetTokenFolder(dir.File("tokens"));
    }
    ~ConfigTest() override { CInstConfigBase::SetTokenFolder(""); }
    // Runs before the members are destroyed, so the log is closed while its scratch folder still
    // exists. Tests that never called NotesToSink have nothing to undo.
    void TearDown() override {
        if (!m_logOpened) return;
        CLogger::Instance().Shutdown();
        SetProgramFilePath(m_oldProgram);
        SetMessageSink(nullptr);
    }
    // Notes reach `sink` through the application log, opened in the scratch folder until the
    // test ends.
    void NotesToSink() {
        StringTable::EnsureLoaded();
        m_oldProgram = GetProgramFilePath();
        // A log that is already open is closed before the program path changes, so that OpenLog
        // starts afresh in the scratch folder.
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromUtf8(dir.File("6573")));
        SetMessageSink(sink);
        // Set before the log is opened, so that TearDown restores the path and the sink even when
        // opening fails.
        m_logOpened = true;
        ASSERT_TRUE(CLogMessage::OpenLog());
    }
    void Set(const char* key, const char* value, const char* section = "Unit 2") {
        profile.WriteString(CStr::FromUtf8(section), CStr::FromUtf8(key), CStr::FromUtf8(value));
    }
    // Must stay ahead of profile, whose path is built from it in the constructor.
    TempDir dir;
    CProfileFile profile;
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();

private:
    CStr m_oldProgram;
    bool m_logOpened = false;
};

}  // namespace

TEST_F(ConfigTest, IdentityFilesAndColours) {
    Set("Serial", "Dem42");
    Set("BackColor", "1 2");
    Set("ForeColor", "300 0 7");
    CInstConfigBase config(2, profile, dir.Path(), "6573");
    EXPECT_EQ(config.GetName(), "Unit 2");
    EXPECT_TRUE(config.IsDemo());
    // The bases lie 100 apart: unit 1 has 4000 and unit 2 has 4100.
    EXPECT_EQ(config.GetMenuIdBase(), 4100);
    EXPECT_EQ(config.GetAppImageSpec(), dir.Path() + "/Hardware/6573.BIN");
    EXPECT_EQ(config.GetCalibrationFileSpec(), dir.Path() + "/Hardware/calDem42.dat");
    EXPECT_EQ(config.GetScheduleFileSpec(), dir.Path() + "/Hardware/scheddiagtestsDem42.dat");
    // Colours are packed with red in the lowest byte, so 1 2 gives red 01, green 02 and the
    // default blue FF.
    EXPECT_EQ(config.GetBackColor(), 0xFF0201u) << "a missing blue keeps the default's";
    // 300 is 0x12C, of which 0x2C remains as red; green is 0 and blue 7.
    EXPECT_EQ(config.GetForeColor(), 0x07002Cu) << "each number is cut to 8 bits";
    // A demo serial has to begin with the three letters DEM, in either case, as Dem42 above shows.
    // Shorter, interrupted or later matches do not count.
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
    // The name pattern also selects the INI section, so the serial is written under Halvicon 1 and
    // not under Unit 1.
    profile.WriteString(CStr(u"Halvicon 1"), CStr(u"Serial"), CStr(u"DEMO1"));
    EXPECT_EQ(CInstConfigBase(1, profile, dir.Path(), "6573", "hardware", "Halvicon %d").GetTitle(),
              "Halvicon 1 (serial number DEMO1)");
}

TEST_F(ConfigTest, SessionIdAndBusyMark) {
    CInstConfigBase config(2, profile, dir.Path(), "6573");
    config.SetSessionId(77);
    EXPECT_TRUE(config.SessionChanged());
    // SessionChanged speaks of the latest call: setting the same id again clears it.
    config.SetSessionId(77);
    EXPECT_FALSE(config.SessionChanged());
    struct Holder : CInstConfigData {
        using CInstConfigData::CInstConfigData;
        std::vector<bool> seen;
        void OnBusyChanged(bool busy) override { seen.push_back(busy); }
    } holder(&config);
    // Only a registered holder hears of changes, so this comes before the first busy call.
    holder.Register();
    config.EndBusy();  // not busy: nothing to tell
    config.BeginBusy();
    config.EndBusy();
    EXPECT_EQ(holder.seen, (std::vector<bool>{true, false}));
}

TEST_F(ConfigTest, TheAccessTokenLivesInAPrivateFileNotInTheIniFile) {
    // Puts a token in the INI file, from where building the configuration has to move it.
    Set("XAPIToken", "secret-1");
    {
        CInstConfigBase config(2, profile, dir.Path(), "6573");
        EXPECT_EQ(config.GetAccessToken(), "secret-1");
        EXPECT_TRUE(config.ReadSetting("XAPIToken", "", true).empty()) << "moved out of the INI";
        struct stat st {};
        ASSERT_EQ(::stat(config.GetTokenFilePath().c_str(), &st), 0);
        // The mask keeps the permission bits: the owner may read and write, and nobody else has
        // access.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // rfind with position 0 looks only at the beginning, so 0 means that the path starts with
        // the token folder.
        EXPECT_EQ(config.GetTokenFilePath().rfind(dir.File("tokens"), 0), 0u);
        ASSERT_TRUE(config.SetAccessToken("secret-2"));
    }
    // The first configuration is gone by now, so the token can only come from what SetAccessToken
    // stored.
    CInstConfigBase again(2, profile, dir.Path(), "6573");
    EXPECT_EQ(again.GetAccessToken(), "secret-2");
}

TEST_F(ConfigTest, AnUncalibratedRealInstrumentIsNotedOnceAndLogged) {
    ASSERT_NO_FATAL_FAILURE(NotesToSink());
    struct SCase {
        const char* serial;
        bool calibrated;
        size_t notes, entries;
    };
    // Only a real, uncalibrated analyzer is reported: 777 is calibrated and DEM1 is a demo, so
    // both stay silent.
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
        // Entries of all categories are let through, so that a wrongly filed one fails the check
        // below instead of being filtered out.
        f.anyCategory = true;
        size_t entries = 0;
        for (auto it = log.CreateIterator(f, 0); !it->AtEnd(); it->Next()) {
            EXPECT_EQ(it->Current().category, NInstLog::eCalibration);
            ++entries;
        }
        EXPECT_EQ(entries, c.entries);
    }
}

// Two uncalibrated analyzers started again and again: each start that changes nothing says
// nothing; the first says it once per analyzer, with what the start had to say about the file in
// the same note; an analyzer that was calibrated and is no longer is told about again.
TEST_F(ConfigTest, RestartsOfTwoUncalibratedAnalyzersNoteEachStateOnceUntilItChanges) {
    ASSERT_NO_FATAL_FAILURE(NotesToSink());
    Set("Serial", "SIM1", "Unit 1");
    Set("Serial", "SIM2", "Unit 2");
    // One start of the program: each analyzer's calibration state as its calibration system
    // reports it; the first start also brings the note about a missing calibration file.
    auto start = [&](bool firstStart, std::array<bool, 2> calibrated) {
        // The sink collects across starts; clearing it makes the returned list hold this start's
        // notes alone.
        sink->m_asked.clear();
        for (uint16_t unit : {1, 2}) {
            // Each start builds a new configuration object, so what has already been told must be
            // remembered outside it.
            CInstConfigBase config(unit, profile, dir.Path(), "6573");
            // Added before the state is reported, so that both texts go out in a single note.
            if (firstStart) config.AddCalibrationNote(CStr(u"no calibration file"));
            // Units count from 1 and the array from 0. The null log means that only the note is
            // asked for here.
            config.ReportCalibrationState(nullptr, calibrated[unit - 1u]);
        }
        std::vector<std::string> notes;
        for (const auto& m : sink->m_asked) notes.push_back(m.text.ToUtf8());
        return notes;
    };
    const std::vector<std::string> first = start(true, {false, false});
    ASSERT_EQ(first.size(), 2u) << "one note per analyzer";
    for (const std::string& note : first) {
        EXPECT_NE(note.find("no calibration file"), std::string::npos) << note;
        EXPECT_NE(note.find("is not calibrated"), std::string::npos) << note;
        EXPECT_NE(note.find("right without calibrating"), std::string::npos) << note;
    }
    EXPECT_TRUE(start(false, {false, false}).empty()) << "a restart that changes nothing";
    EXPECT_TRUE(start(false, {false, false}).empty());
    // SIM1 becoming calibrated says nothing, but it replaces the remembered state, which is why
    // the next start speaks again.
    EXPECT_TRUE(start(false, {true, false}).empty()) << "calibrated is not news";
    const std::vector<std::string> again = start(false, {false, false});
    // Only SIM1 changed, from calibrated back to uncalibrated; SIM2 has been uncalibrated all
    // along and stays quiet.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].find("SIM1"), std::string::npos) << again[0];
    // Another analyzer in the same place is told about as a new one.
    Set("Serial", "SIM3", "Unit 2");
    const std::vector<std::string> other = start(false, {false, false});
    // SIM1 is unchanged since the last start, so the single note belongs to the new serial in unit
    // 2.
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0].find("SIM3"), std::string::npos) << other[0];
}
