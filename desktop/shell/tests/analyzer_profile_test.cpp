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
    AnalyzerProfileTest() : profile(home.FileSpec("6573.INI")) {
        QDir().mkpath(home.File("Hardware"));
        QFile image(home.File("Hardware/6573.BIN"));
        image.open(QIODevice::WriteOnly);
        image.write(MakeImage());
        image.close();
        profile.WriteString(CStr(u"private"), CStr(u"Units"), CStr(u"1"));
        profile.WriteString(CStr(u"Unit 1"), CStr(u"Serial"), CStr(u"DEMO1"));
        profile.WriteString(CStr(u"Unit 1"), CStr(u"VolCorrect"), CStr(u"12.34"));
        setenv("XDG_CONFIG_HOME", home.File("config").toUtf8().constData(), 1);
        CInstConfigBase::SetTokenFolder(home.File("tokens").toStdString());
        frame.InitFrame();
    }
    ~AnalyzerProfileTest() override {
        CInstConfigBase::SetTokenFolder("");
        unsetenv("XDG_CONFIG_HOME");
    }
    bool RunUntil(const std::function<bool()>& done) {
        for (int t = 0; t < 300; ++t) {
            if (done()) return true;
            clock.Advance(100);
            CTimeOneShot::Tick();
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return done();
    }

    struct SApp {
        SApp() { TestApp(); }
    } app;
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    CScratch home;
    CSinkScope sinks;
    CProfileFile profile;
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
