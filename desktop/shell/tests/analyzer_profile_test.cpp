// The analyzer's settings that its analyses carry: the volume correction of its configuration and
// the Po tube and tall elevator of the model it reports reach the profile the analysis wizards
// start from, also after the configuration dialog changed them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdlib>

#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_config_6573.h"
#include "desktop/records/file_manager.h"
#include "desktop/shell/analyzer_systems.h"
#include "desktop/shell/main_frame.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "shell_test_support.h"

namespace {

class AnalyzerProfileTest : public ::testing::Test {
protected:
    AnalyzerProfileTest() { frame.InitFrame(); }
    bool RunUntil(const std::function<bool()>& done) { return RunOnClock(clock, done); }

    struct SApp {
        SApp() { TestApp(); }
    } app;
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    CScratch home;
    // The demonstration analyzer is unit 1 of the home before the settings are read.
    CDemoAnalyzerHome demo{home, home.File("6573.INI"), "VolCorrect=12.34\n"};
    CSinkScope sinks;
    CProfileFile profile{home.FileSpec("6573.INI")};
    CFileManager manager{CStr(u"6573")};
    CMainFrameBase frame{201, nullptr};
};

TEST_F(AnalyzerProfileTest, TheConfigurationsSettingsReachTheAnalysisProfile) {
    C6573InstrumentSystem::SContext context;
    context.hub = &manager;
    CAnalyzerStartup startup(frame, profile, home.Path().toStdString(), context);
    startup.Post();
    ASSERT_TRUE(RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; }));
    C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
    // The demonstration analyzer reports model "p": a Po tube, the normal elevator.
    EXPECT_DOUBLE_EQ(system->Profile().volumeCorrection, 12.34);
    EXPECT_TRUE(system->Profile().hasPoTube);
    EXPECT_FALSE(system->Profile().hasTallElevator);

    // A volume correction accepted in the configuration dialog is the next analysis's.
    auto* config = dynamic_cast<CInstConfig6573*>(&system->Init().Config());
    ASSERT_NE(config, nullptr);
    config->SetVolumeCorrection(2.5);
    config->NotifyConfigAccepted();
    EXPECT_DOUBLE_EQ(system->Profile().volumeCorrection, 2.5);
}

}  // namespace
