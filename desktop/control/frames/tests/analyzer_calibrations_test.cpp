// The calibrations of an analyzer as the program assembles them: the demonstration analyzer is
// brought up through the desktop's link, its calibration commands are bound on the menu, and a
// calibration chosen there runs in its window over the real channel front ends to its record.
#include "desktop/control/frames/analyzer_calibrations.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "../../calibration/tests/cal_fakes.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/control/frames/cal_frame.h"
#include "desktop/core/base_units.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/tests/saved_env.h"
#include "desktop/core/units.h"
#include "desktop/instrument/demo_physical.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_init.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/status_poller.h"
#include "desktop/instrument/tests/fake_menu_host.h"
#include "frames_test_support.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "qvx_source_dir.h"

using namespace caltest;

namespace {

// An application image whose version block the start-up exchange reads.
std::vector<char> AppImage() {
    std::vector<char> image(600);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    const uint32_t versionAt = 0x3E00100;
    for (int i = 0; i < 4; ++i) image[8 + i] = static_cast<char>((versionAt >> (8 * i)) & 0xFF);
    std::fill(image.begin() + 0x100, image.begin() + 0x120, 0);
    const std::string version = "App 1.0";
    std::copy(version.begin(), version.end(), image.begin() + 0x100);
    return image;
}

class AnalyzerCalibrationsTest : public ::testing::Test {
protected:
    SSavedEnv m_savedConfig;
    static constexpr int64_t kNow = 1760000000;

    AnalyzerCalibrationsTest() : scoped(clock), profile(CStr::FromUtf8(dir.File("6573.ini"))) {
        FramesApp();
        LoadFrameTexts();
        std::filesystem::create_directories(dir.File("Hardware"));
        const auto image = AppImage();
        std::ofstream(dir.File("Hardware/6573.BIN"), std::ios::binary)
            .write(image.data(), static_cast<std::streamsize>(image.size()));
        profile.WriteString(CStr(u"private"), CStr(u"Units"), CStr(u"1"));
        profile.WriteString(CStr(u"Unit 1"), CStr(u"Serial"), CStr(u"DEMO01"));
        m_savedConfig = SetEnvSaved("XDG_CONFIG_HOME", dir.File("config"));
        CInstConfigBase::SetTokenFolder(dir.File("tokens"));
        CDateTime::SetClock([] { return kNow; });
    }
    ~AnalyzerCalibrationsTest() override {
        calibrations.reset();
        starter.reset();
        PumpEvents();
        while (IsRunOnceHeld()) ReleaseRunOnce();
        CDateTime::SetClock(nullptr);
        CInstConfigBase::SetTokenFolder("");
        RestoreEnv(m_savedConfig);
    }
    bool RunUntil(const std::function<bool()>& done, uint32_t maxMs) {
        for (uint32_t t = 0; t <= maxMs; t += 100) {
            if (done()) return true;
            clock.Advance(100);
            CTimeOneShot::Tick();
            for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return done();
    }
    // Brings the demonstration analyzer up and assembles its calibrations when it is.
    void StartAnalyzer() {
        SInstInitHooks hooks;
        hooks.started = [this](CInstInit6573& init) {
            log = std::make_shared<CInstLog>(&init.Config());
            calibrations = CAnalyzerCalibrations::Create(init, &manager, log);
        };
        starter = std::make_unique<CAnalyzerStarter>(
            [this](uint16_t index) -> std::unique_ptr<CInstConfigBase> {
                const std::string folder =
                    std::filesystem::path(dir.File("6573.ini")).parent_path().string();
                return std::make_unique<CInstConfigBase>(index, profile, folder, "6573");
            },
            hooks);
        starter->Start(1);
        ASSERT_TRUE(RunUntil([this] { return calibrations != nullptr; }, 30000));
    }

    CTimeManualClock clock{1000};
    CTimeScopedClock scoped;
    CQuietSink quiet;
    CScratch dir;
    CProfileFile profile;
    CFileManager manager{CStr::FromUtf8("6573")};
    std::shared_ptr<CInstLog> log;
    std::unique_ptr<CAnalyzerStarter> starter;
    std::unique_ptr<CAnalyzerCalibrations> calibrations;
    instrtest::CFakeInstrumentMenuHost host;
};

TEST_F(AnalyzerCalibrationsTest, ACalibrationChosenOnTheMenuRunsOnTheAnalyzerToItsDatedRecord) {
    StartAnalyzer();
    ASSERT_NE(calibrations, nullptr);
    calibrations->BindCommands(host);
    // Every calibration and the reset of the pressure calibration, in the unit's range.
    std::vector<int32_t> bound;
    for (const auto& [command, handler] : host.commands) bound.push_back(command);
    EXPECT_EQ(bound, (std::vector<int32_t>{4011, 4033, 4034, 4035, 4036, 4037, 4038, 4039}));
    SInstMenuState reset;
    host.updates.at(4036)(reset);
    EXPECT_FALSE(reset.enabled) << "the reset needs the service mode";

    SInstMenuState dosing;
    host.updates.at(4037)(dosing);
    ASSERT_TRUE(dosing.enabled);
    host.commands.at(4037)();
    CCalController* c = calibrations->Controller(CAnalyzerCalibrations::eDosingServo);
    auto* frame = dynamic_cast<CCalFrame*>(c->GetFrame());
    ASSERT_NE(frame, nullptr) << "the command opens the calibration's window";
    ASSERT_NE(frame->Bar(), nullptr);
    ASSERT_TRUE(Click(frame->Bar()->Button(0)));
    EXPECT_EQ(calibrations->System().Pending(), CCalSystem::eDosingServo);

    // The analyzer runs it, finishes, sends its record and goes back to idle: the record is kept
    // with today's date and the window closes.
    ASSERT_TRUE(RunUntil([c] { return !c->Wizard()->Machine().IsOpen(); }, 20000));
    EXPECT_EQ(calibrations->System().Pending(), CCalSystem::eNone);
    EXPECT_EQ(calibrations->System().Data().Record().U32(CCalRecord::eServoDate),
              static_cast<uint32_t>(kNow));
    PumpEvents();
    EXPECT_EQ(c->GetFrame(), nullptr);

    calibrations->UnbindCommands(host);
    EXPECT_TRUE(host.commands.empty());
    EXPECT_TRUE(host.updates.empty());
}

// The calibration-log entries that say the analyzer is not calibrated.
class NotCalibratedEntries : public NInstLog::CObserver {
public:
    explicit NotCalibratedEntries(CInstLog& log) : m_log(log) { m_log.AddObserver(this); }
    ~NotCalibratedEntries() override { m_log.RemoveObserver(this); }
    NotCalibratedEntries(const NotCalibratedEntries&) = delete;
    NotCalibratedEntries& operator=(const NotCalibratedEntries&) = delete;
    void OnEntryAdded(const NInstLog::SEntry& entry, bool) override {
        if (entry.category == NInstLog::eCalibration &&
            entry.text.ToUtf8() == "The analyzer is not calibrated.")
            ++count;
    }
    int count = 0;

private:
    CInstLog& m_log;
};

// The user is told once that the analyzer is not calibrated, when it comes up; each analysis start
// on it logs the state again without telling it again, until it has been calibrated.
TEST(AnalyzerCalibrationState, IsToldOnceAndLoggedAtEveryAnalysisStart) {
    FramesApp();
    LoadFrameTexts();
    StringTable::Merge(std::string(QVX_SOURCE_DIR) + "/desktop/instrument/texts-en-instrument.tsv");
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped(clock);
    CQuietSink quiet;
    CScratch dir;
    CProfileFile profile(CStr::FromUtf8(dir.File("6573.ini")));
    profile.WriteString(CStr(u"Unit 1"), CStr(u"Serial"), CStr(u"M7"));
    CInstConfigBase config(
        1, profile, std::filesystem::path(dir.File("6573.ini")).parent_path().string(), "6573");
    ASSERT_FALSE(config.IsDemo());
    auto log = std::make_shared<CInstLog>(&config);
    NotCalibratedEntries entries(*log);
    // The analyzer's channels over a link that nothing answers: no calibration file is there.
    CDemoPhysical6573 demo;
    CCommDataLink link{&demo};
    CComInitFE init{&link};
    CComOperFE oper{&link};
    CComManualFE manual{&link};
    CFileManager manager{CStr::FromUtf8("6573")};
    CAnalyzerCalibrations::SParts parts;
    parts.hub = &manager;
    parts.config = &config;
    parts.log = log;
    parts.init = &init;
    parts.oper = &oper;
    parts.manual = &manual;
    // Notes reach a scripted sink through the application log, opened in the scratch folder.
    auto told = std::make_shared<CScriptedMessageSink>();
    const auto previous = GetMessageSink();
    const CStr oldProgram = GetProgramFilePath();
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromUtf8(dir.File("6573")));
    SetMessageSink(told);
    ASSERT_TRUE(CLogMessage::OpenLog());
    const auto notCalibratedNotes = [&] {
        int n = 0;
        for (const auto& m : told->m_asked)
            if (m.text.ToUtf8().find("is not calibrated") != std::string::npos) ++n;
        return n;
    };
    auto calibrations = std::make_unique<CAnalyzerCalibrations>(parts);
    EXPECT_EQ(entries.count, 1) << "reported when the calibrations attach";
    EXPECT_EQ(notCalibratedNotes(), 1);
    RunCalibrationCheck(&config);  // what the start of an analysis on it runs
    RunCalibrationCheck(&config);
    EXPECT_EQ(entries.count, 3) << "each start is logged";
    EXPECT_EQ(notCalibratedNotes(), 1) << "and not told again";
    // Calibrated in full, then reset: the user is told anew.
    CCalRecord record = calibrations->System().Data().Record();
    for (int i = 0; i <= 8; ++i)
        record.SetU32(static_cast<size_t>(CCalRecord::DateOffset(i)), 1700000000u);
    calibrations->System().Data().StoreFromInstrument(record);
    RunCalibrationCheck(&config);
    EXPECT_EQ(notCalibratedNotes(), 1);
    record.SetU32(CCalRecord::eSampleScaleDate, 0);
    calibrations->System().Data().StoreFromInstrument(record);
    RunCalibrationCheck(&config);
    EXPECT_EQ(notCalibratedNotes(), 2);
    EXPECT_EQ(entries.count, 4);
    CLogger::Instance().Shutdown();
    SetMessageSink(previous);
    SetProgramFilePath(oldProgram);
    calibrations.reset();
    RunCalibrationCheck(&config);
    EXPECT_EQ(entries.count, 4) << "the check goes with the calibrations";
}

TEST_F(AnalyzerCalibrationsTest, TheMenuEntriesCarryTheCommandsOfTheUnitsRange) {
    QMenu menu;
    std::vector<int32_t> commands;
    AddCalibrationMenuItems(menu, 4100, [&](QAction* action, int32_t command) {
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->text().isEmpty());
        commands.push_back(command);
    });
    EXPECT_EQ(commands, (std::vector<int32_t>{4111, 4133, 4134, 4135, 4136, 4137, 4138, 4139}));
    EXPECT_EQ(CAnalyzerCalibrations::CommandOffset(CAnalyzerCalibrations::eVolume), 39);
}

TEST_F(AnalyzerCalibrationsTest, ThePoEntryIsNamedWithThePoUnitChosenNow) {
    CBaseUnits& units = CBaseUnits::Instance();
    const int16_t before = units.GetSelectedUnit(GasPo_T::Instance());
    units.SetUnit(GasPo_T::Instance(), 38);
    QMenu menu;
    QAction* po = nullptr;
    AddCalibrationMenuItems(menu, 4100, [&](QAction* action, int32_t command) {
        if (command ==
            4100 + CAnalyzerCalibrations::CommandOffset(CAnalyzerCalibrations::ePressureZero))
            po = action;
    });
    ASSERT_NE(po, nullptr);
    EXPECT_EQ(po->text().toStdString(), "Measure &Po...");
    // The unit is changed while the program runs: the next opening of the menu shows it.
    units.SetUnit(GasPo_T::Instance(), 39);
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(po->text().toStdString(), "Measure &p\u00b0...");
    units.SetUnit(GasPo_T::Instance(), before);
}

}  // namespace
