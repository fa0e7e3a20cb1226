// Instrument systems: the start-up kinds (configured count, slots and menu positions, removal,
// the close query and shut-down), the systems' menu commands and the analyzer's configuration.
#include "desktop/instrument/inst_system.h"
#include "desktop/core/tests/saved_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/instrument/inst_config_6573.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/physical_tcp.h"
#include "desktop/instrument/tests/fake_menu_host.h"
#include "test_support.h"

using namespace instrtest;

namespace {

// A system that records its calibration files.
class TestSystem : public CInstrumentSystemBase {
public:
    // The flag belongs to the test and must outlive the system, because the destructor writes
    // through this pointer. With no flag given, the destruction goes unrecorded.
    explicit TestSystem(std::shared_ptr<CInstrumentComBase> link, bool* deleted = nullptr)
        : CInstrumentSystemBase(std::move(link)), m_deleted(deleted) {}
    ~TestSystem() override {
        if (m_deleted) *m_deleted = true;
    }
    // The overrides note the paths they are given and touch no file, so a test can check what a
    // menu command asked for without an instrument.
    void SaveCalibration(const std::string& file) override { saved.push_back(file); }
    void LoadCalibration(const std::string& file) override { loaded.push_back(file); }
    // Joins both paths into one string, so a single comparison checks the file restored and the
    // place where the current calibration is kept.
    void RestoreCalibration(const std::string& file, const std::string& backup) override {
        restored.push_back(file + " <- kept in " + backup);
    }
    std::vector<std::string> saved, loaded, restored;

private:
    bool* m_deleted;
};

// Gives each test a fresh directory, settings file and fake main window. The host, message sink,
// token folder, start-up kinds and environment variable are shared by the whole process, so the
// constructor sets them and the destructor puts them back; a new global used here needs both
// halves.
class InstSystemTest : public ::testing::Test {
protected:
    SSavedEnv m_savedXdg;
    // The path for the profile comes from dir, which works because members are built in the order
    // they are declared, not in the order of this list.
    InstSystemTest() : profile(CStr::FromUtf8(dir.File("6573.ini"))) {
        m_savedXdg = SetEnvSaved("XDG_CONFIG_HOME", dir.File("config"));
        CInstConfigBase::SetTokenFolder(dir.File("tokens"));
        SetInstrumentHost(&host);
        SetMessageSink(sink);
        // The kinds are reached through a static Get, so whatever an earlier test left in them
        // would show up in this one.
        CInitStartupType::ResetAll();
    }
    ~InstSystemTest() override {
        // The kinds are reset first, while the host, the sink and the token folder are still set
        // and the fixture's members still exist.
        CInitStartupType::ResetAll();
        while (IsRunOnceHeld()) ReleaseRunOnce();
        // The host was registered by its plain address and is a member of this fixture, so the
        // registration has to be withdrawn before the object goes.
        SetInstrumentHost(nullptr);
        SetMessageSink(nullptr);
        CInstConfigBase::SetTokenFolder("");
        RestoreEnv(m_savedXdg);
    }
    // Writes to the "private" section, where Begin looks for the configured count: "Units" for the
    // analyzers (kind 0) and "Halvicons" for the prep units (kind 1).
    void SetUnits(const char* key, const char* value) {
        profile.WriteString(CStr(u"private"), CStr::FromUtf8(key), CStr::FromUtf8(value));
    }
    // Unit numbers start at 1, while the slots given to AddSystem start at 0, so unit 1 goes to
    // slot 0. Each system gets a link object of its own but shares the fixture's settings file and
    // directory. The hardware directory is created first, so that it exists when the configuration
    // is attached.
    std::unique_ptr<TestSystem> MakeSystem(uint16_t unit, int kind = 0, bool* deleted = nullptr) {
        auto system = std::make_unique<TestSystem>(std::make_shared<CInstrumentComBase>(), deleted);
        auto config = std::make_shared<CInstConfigBase>(unit, profile, dir.Path(), "6573");
        std::filesystem::create_directories(config->GetHardwareDir());
        system->SetConfig(config, kind);
        return system;
    }
    // Begins the analyzers with `units` configured (at most four).
    void BeginAnalyzers(const char* units) {
        // The key must be written before Begin, which reads the count. With a count above zero
        // Begin also takes the run-once registration, which the close query depends on.
        SetUnits("Units", units);
        CInitStartupType::Get(0).Begin(4, profile, {}, {});
    }

    // Must stay ahead of profile: the settings path is taken from it during construction, and in
    // the reverse order of destruction the profile goes before the directory.
    TempDir dir;
    CProfileFile profile;
    CFakeInstrumentMenuHost host;
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
};

// Begin gets a maximum of 4, so "7" is cut to 4. The start callback runs for unit 1 alone, even
// when 2 or 4 units are configured; a count of zero starts nothing and leaves the registration
// free.
TEST_F(InstSystemTest, TheConfiguredCountIsReadLimitedAndStartsTheFirstUnit) {
    struct SCase {
        const char* units;  // nullptr: the key is missing
        uint16_t configured;
        bool started;
    };
    // The missing key has to come first, since the later cases write "Units" and nothing removes
    // it again. "65537" shows that the number is reduced to 16 bits before it is limited: 65537 -
    // 65536 = 1, whereas limiting first would give 4.
    for (const SCase& c : {SCase{nullptr, 0, false}, SCase{"0", 0, false}, SCase{"2", 2, true},
                           SCase{"7", 4, true}, SCase{"65537", 1, true}}) {
        // A registration still held from the previous case would make the last check of this one
        // pass even if Begin had not taken it.
        CInitStartupType::ResetAll();
        while (IsRunOnceHeld()) ReleaseRunOnce();
        if (c.units) SetUnits("Units", c.units);
        int prepared = 0;
        std::vector<uint16_t> starts;
        CInitStartupType& kind = CInitStartupType::Get(0);
        kind.Begin(
            4, profile, [&] { ++prepared; }, [&](uint16_t unit) { starts.push_back(unit); });
        const std::string what = c.units ? c.units : "missing";
        EXPECT_EQ(prepared, 1) << what << ": the preparation runs in every case";
        EXPECT_EQ(kind.GetConfiguredUnits(), c.configured) << what;
        EXPECT_EQ(starts, c.started ? std::vector<uint16_t>{1} : std::vector<uint16_t>{}) << what;
        EXPECT_EQ(IsRunOnceHeld(), c.started) << what;
    }
}

// A popup's position is 1, plus the analyzers running in lower slots, plus 1 while a child window
// is maximized. Slot 2 stays empty here, to tell positions counted from running systems apart from
// those counted from slots.
TEST_F(InstSystemTest, PopupsFollowTheRunningAnalyzersAndAMaximizedChild) {
    BeginAnalyzers("4");
    CInitStartupType& kind = CInitStartupType::Get(0);
    kind.AddSystem(0, MakeSystem(1), 1020);
    kind.AddSystem(1, MakeSystem(2), 1020);
    host.maximized = true;
    kind.AddSystem(3, MakeSystem(4), 1020);
    ASSERT_EQ(host.inserted.size(), 3u);
    EXPECT_EQ(host.inserted[0].position, 1);
    EXPECT_EQ(host.inserted[1].position, 2) << "after the first analyzer's popup";
    EXPECT_EQ(host.inserted[2].position, 4) << "two before it, one more for the maximized child";
    // The menu id follows the slot and not the position: the third popup sits in slot 3 and gets
    // 1020 + 3 = 1023.
    EXPECT_EQ(host.inserted[0].menuId, 1020);
    EXPECT_EQ(host.inserted[1].menuId, 1021);
    EXPECT_EQ(host.inserted[2].menuId, 1023);
    // Command ids are spaced a hundred apart per slot: slot 0 starts at 4000 and slot 1 at 4100.
    // The other tests add their offsets to these bases.
    EXPECT_EQ(host.inserted[1].base, 4100);
    EXPECT_EQ(host.redraws, 3);

    bool deleted = false;
    // With a maximum of 4 the valid slots are 0 to 3. AddSystem takes ownership of the system, so
    // one it refuses is destroyed during the call.
    kind.AddSystem(4, MakeSystem(5, 0, &deleted), 1020);
    EXPECT_TRUE(deleted) << "a slot past the maximum takes nothing";
    EXPECT_EQ(kind.GetSystem(4), nullptr);
    EXPECT_EQ(host.redraws, 4) << "the menu bar is redrawn all the same";

    // Removal works out the position afresh. Without the maximized child, the popup of slot 1 is
    // at 1 + 1 = 2, with slot 0 the one system before it.
    host.maximized = false;
    CInstrumentSystemBase* second = kind.GetSystem(1);
    EXPECT_EQ(CInitStartupType::ForSystem(second->GetConfig().get()), &kind);
    kind.RemoveSystem(second, false);
    // The host is given a position to delete, not the menu id 1021.
    EXPECT_EQ(host.deleted, std::vector<int>{2});
    EXPECT_EQ(kind.GetSystem(1), nullptr);
    EXPECT_EQ(host.closeReason, 0u);
}

// Closing needs three things together: the close flag, the analyzer kind and no analyzer left. The
// removals are ordered so that each of the first two lacks one of them.
TEST_F(InstSystemTest, TheLastAnalyzerRemovedWithTheCloseFlagClosesTheProgram) {
    BeginAnalyzers("2");
    SetUnits("Halvicons", "2");
    CInitStartupType::Get(1).Begin(4, profile, {}, {});
    CInitStartupType::Get(0).AddSystem(0, MakeSystem(1), 1020);
    CInitStartupType::Get(0).AddSystem(1, MakeSystem(2), 1020);
    CInitStartupType::Get(1).AddSystem(0, MakeSystem(1, 1), 3001);

    CInitStartupType::Get(0).RemoveSystem(CInitStartupType::Get(0).GetSystem(0), true);
    EXPECT_EQ(host.closeReason, 0u) << "another analyzer still runs";
    // This empties kind 1 with the close flag set, so the kind is what keeps the program open.
    CInitStartupType::Get(1).RemoveSystem(CInitStartupType::Get(1).GetSystem(0), true);
    EXPECT_EQ(host.closeReason, 0u) << "prep units never close the program";
    // The remaining analyzer is still found in slot 1: removing slot 0 does not move the others
    // down.
    CInitStartupType::Get(0).RemoveSystem(CInitStartupType::Get(0).GetSystem(1), true);
    EXPECT_EQ(host.closeReason, CInitStartupType::kCloseReasonLastAnalyzer);
}

TEST_F(InstSystemTest, TheCloseQueryAsksOnlyWhileAnOperationHoldsTheRestartRegistration) {
    bool asked = false;
    // The function reports through its second argument whether the user was asked, apart from the
    // result, which says whether closing may go on.
    EXPECT_TRUE(CanCloseInstrumentSystems(0, asked)) << "no instrument";
    EXPECT_FALSE(asked);

    BeginAnalyzers("1");  // holds the registration
    SetUnits("Halvicons", "1");
    CInitStartupType::Get(1).Begin(4, profile, {}, {});
    CInitStartupType::Get(0).AddSystem(0, MakeSystem(1), 1020);
    CInitStartupType::Get(1).AddSystem(0, MakeSystem(1, 1), 3001);

    // Both kinds have a system, yet a single question is expected. A refusal makes the result
    // false, and the first argument 0 selects the standard question.
    host.answer = false;
    EXPECT_FALSE(CanCloseInstrumentSystems(0, asked));
    EXPECT_TRUE(asked);
    EXPECT_EQ(host.asked, std::vector<unsigned>{CInitStartupType::kMsgCloseQuestion})
        << "the prep units are not asked after the analyzers asked";

    host.asked.clear();
    host.answer = true;
    // A nonzero first argument replaces the standard question by the message with that number.
    EXPECT_TRUE(CanCloseInstrumentSystems(4711, asked));
    EXPECT_EQ(host.asked, std::vector<unsigned>{4711});

    while (IsRunOnceHeld()) ReleaseRunOnce();
    // The systems are still in their slots, so it is the released registration that silences the
    // question. The variable was true after the last call, which shows that the function sets it
    // to false itself.
    host.asked.clear();
    EXPECT_TRUE(CanCloseInstrumentSystems(0, asked));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(InstSystemTest, ShutdownLogsTheLastEntryAndDeletesEverySystem) {
    BeginAnalyzers("1");
    bool deleted = false;
    CInitStartupType::Get(0).AddSystem(0, MakeSystem(1, 0, &deleted), 1020);
    // Sharing ownership of the log keeps it readable after the system is gone.
    std::shared_ptr<CInstLog> log = CInitStartupType::Get(0).GetSystem(0)->GetLog();
    ASSERT_TRUE(log);
    auto config = CInitStartupType::Get(0).GetSystem(0)->GetConfig();  // the log reads through it
    ShutdownInstrumentSystems();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CInitStartupType::Get(0).GetSystem(0), nullptr);
    NInstLog::SFilter all;
    all.anyCategory = true;
    auto entries = log->CreateIterator(all, 0);
    // The count covers the system's whole life, so it also shows that adding the system writes no
    // entry of its own.
    ASSERT_EQ(entries->Size(), 1u);
    EXPECT_EQ(entries->Current().category, NInstLog::eMessage);
}

TEST_F(InstSystemTest, ManualControlAndCalibrationItemsFollowTheBusyMark) {
    // Set before the system is made, so that the option is in place whenever the system reads it.
    host.busyGateOption = true;
    BeginAnalyzers("1");
    CInitStartupType::Get(0).AddSystem(0, MakeSystem(1), 1020);
    CInstrumentSystemBase* system = CInitStartupType::Get(0).GetSystem(0);
    EXPECT_TRUE(system->IsBusyGateOn()) << "read from option flag 8";
    CInstConfigBase& config = *system->GetConfig();

    // The fake host keeps the bound commands by their full id, so calling an entry stands for
    // choosing the menu item. Offset 0 switches manual control over, and switching it on posts
    // command 4001.
    host.commands.at(4000)();  // manual control on
    EXPECT_TRUE(config.GetManualControl());
    EXPECT_EQ(host.posted, std::vector<int32_t>{4001}) << "the instrument window opens";
    host.commands.at(4000)();  // and off: nothing posted
    EXPECT_FALSE(config.GetManualControl());
    EXPECT_EQ(host.posted.size(), 1u);

    // Manual control is switched on before the busy stretch, so that there is a state for
    // BeginBusy to suspend and EndBusy to bring back. Meanwhile the items for restoring (4090) and
    // saving (4091) a calibration are disabled as well.
    config.SetManualControl(true);
    SInstMenuState manual = host.Update(4000);
    EXPECT_TRUE(manual.enabled);
    EXPECT_TRUE(manual.checked);
    EXPECT_TRUE(host.Update(4090).enabled);
    config.BeginBusy();
    EXPECT_FALSE(config.GetManualControl()) << "the idle notifier switched it off";
    manual = host.Update(4000);
    EXPECT_FALSE(manual.enabled);
    EXPECT_FALSE(manual.checked);
    EXPECT_FALSE(host.Update(4090).enabled);
    EXPECT_FALSE(host.Update(4091).enabled);
    config.EndBusy();
    EXPECT_TRUE(config.GetManualControl()) << "and back on when idle";

    // The configuration dialog and the log window come from the dialogs registered above.
    std::vector<std::string> opened;
    CInstConfigBase::SetConfigureHandler(
        [&](CInstConfigBase& c) { opened.push_back("config " + c.GetName()); });
    CInstrumentSystemBase::SetLogWindowOpener(
        [&](CInstrumentSystemBase& s) { opened.push_back("log " + s.GetName()); });
    host.commands.at(4003)();
    host.commands.at(4004)();
    // Both handlers are registered for the whole class and refer to the local list, so they must
    // be withdrawn before the test ends.
    CInstConfigBase::SetConfigureHandler(nullptr);
    CInstrumentSystemBase::SetLogWindowOpener(nullptr);
    host.commands.at(4003)();  // nothing registered: nothing happens
    EXPECT_EQ(opened, (std::vector<std::string>{"config Unit 1", "log Unit 1"}));

    CInitStartupType::Get(0).RemoveSystem(system, false);
    EXPECT_TRUE(host.commands.empty()) << "the menu's commands are unbound with it";
    EXPECT_TRUE(host.updates.empty());
}

// The question promises that the calibration in use is kept in the backup first: the restore
// is asked to keep it there, also when the backup itself is the file restored.
TEST_F(InstSystemTest, RestoringKeepsTheCurrentCalibrationInTheBackupFirst) {
    // Written before the system is made. The backup's name is built from this serial number: "M7"
    // gives "M7LAST" in the hardware directory, without an extension.
    profile.WriteString(CStr(u"Unit 1"), CStr(u"Serial"), CStr(u"M7"));
    BeginAnalyzers("1");
    CInitStartupType::Get(0).AddSystem(0, MakeSystem(1), 1020);
    auto* system = static_cast<TestSystem*>(CInitStartupType::Get(0).GetSystem(0));
    const std::string hw = system->GetConfig()->GetHardwareDir();
    const std::string backup = hw + "/M7LAST";
    struct SCase {
        std::string chosen;
        bool yes;
        std::vector<std::string> restored;
    };
    // An empty path stands for a cancelled file choice: no question follows, even though the
    // prepared answer is yes. When a file was chosen and the answer is no, the question is asked
    // once and nothing is restored.
    for (const SCase& c : {SCase{hw + "/old.CAL", true, {hw + "/old.CAL <- kept in " + backup}},
                           SCase{backup, true, {backup + " <- kept in " + backup}},
                           SCase{hw + "/old.CAL", false, {}}, SCase{"", true, {}}}) {
        system->restored.clear();
        host.asked.clear();
        host.answer = c.yes;
        // Kind 1 is the choice of a file to restore; saving uses kind 2. The function refers to
        // the current case, so it must be set anew on each pass.
        host.choose = [&c](int kind, const std::string&) {
            EXPECT_EQ(kind, 1);
            return c.chosen;
        };
        host.commands.at(4090)();
        EXPECT_EQ(system->restored, c.restored) << c.chosen << " yes=" << c.yes;
        EXPECT_EQ(host.asked.size(), c.chosen.empty() ? 0u : 1u);
    }
}

TEST_F(InstSystemTest, SavingProposesSerialAndDateAndRewritesTheInformationFile) {
    // Noon keeps the date at 1 January in time zones from twelve hours behind UTC to just under
    // twelve hours ahead, should the date be taken in local time.
    CDateTime::SetClock([] { return int64_t{1767225600} + 12 * 3600; });  // 2026-01-01 noon UTC
    profile.WriteString(CStr(u"Unit 1"), CStr(u"Serial"), CStr(u"M7"));
    BeginAnalyzers("1");
    CInitStartupType::Get(0).AddSystem(0, MakeSystem(1), 1020);
    auto* system = static_cast<TestSystem*>(CInitStartupType::Get(0).GetSystem(0));
    const std::string hw = system->GetConfig()->GetHardwareDir();
    std::filesystem::create_directories(hw);
    std::string proposal;
    // Returns another name than the one proposed, so the test can tell that the user's choice is
    // saved and not the proposal.
    host.choose = [&](int kind, const std::string& proposed) {
        EXPECT_EQ(kind, 2);
        proposal = proposed;
        return hw + "/mine.CAL";
    };
    host.commands.at(4091)();
    // The clock is shared by the process, so it is put back as soon as the command has run, before
    // a failing assertion could leave the test early.
    CDateTime::SetClock(nullptr);
    EXPECT_EQ(proposal, hw + "/M7-2026-01-01.CAL");
    EXPECT_EQ(system->saved, std::vector<std::string>{hw + "/mine.CAL"});
    // Opened in binary mode so that the byte order mark and the line ends arrive unchanged on each
    // platform.
    std::ifstream info(system->GetConfig()->GetInfoFileSpec(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(info)), {});
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2)) << "UTF-16 with its mark";
    // The explicit length 8 is needed because the text contains zero bytes, which would otherwise
    // end it. The zeros are written with three octal digits because a shorter escape would swallow
    // the digit after it: "\07" is one character, while "\0007" is a zero byte followed by "7".
    EXPECT_NE(bytes.find(std::string("M\0007\000\r\000\n\000", 8)), std::string::npos)
        << "the serial number line ends in CR LF";
    // Eighty dashes at two bytes each make 160 bytes. The search finds them directly before a line
    // end, so a longer row would match too.
    std::string rule;
    for (int i = 0; i < 80; ++i) rule += std::string("-\0", 2);
    EXPECT_NE(bytes.find(rule + std::string("\r\0\n\0", 4)), std::string::npos);
}

TEST_F(InstSystemTest, ALostInstrumentIsNotedLoggedAndRemoved) {
    // The note's text comes from this entry; the %s is where the analyzer's name goes.
    StringTable::Set(CInstrumentSystemBase::kMsgLost, CStr(u"Lost: %s"));
    BeginAnalyzers("1");
    bool deleted = false;
    CInitStartupType::Get(0).AddSystem(0, MakeSystem(1, 0, &deleted), 1020);
    std::shared_ptr<CInstLog> log = CInitStartupType::Get(0).GetSystem(0)->GetLog();
    auto config = CInitStartupType::Get(0).GetSystem(0)->GetConfig();  // the log reads through it
    // The call destroys the very system it is made on, so nothing may use that pointer afterwards.
    // The removal runs as for a last analyzer with the close flag: popup 1 is deleted and the
    // program is asked to close.
    CInitStartupType::Get(0).GetSystem(0)->OnInstrumentLost(true, true);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CInitStartupType::Get(0).GetSystem(0), nullptr);
    EXPECT_EQ(host.deleted, std::vector<int>{1});
    EXPECT_EQ(host.closeReason, CInitStartupType::kCloseReasonLastAnalyzer);
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_NE(host.notes[0].ToUtf8().find("Unit 1"), std::string::npos) << "names the analyzer";
    NInstLog::SFilter all;
    all.anyCategory = true;
    EXPECT_EQ(log->CreateIterator(all, 0)->Size(), 1u);
}

TEST_F(InstSystemTest, TheLinkObjectHasEightSlotsAndGoesWithItsLastSystem) {
    auto link = std::make_shared<CInstrumentComBase>();
    std::weak_ptr<CInstrumentComBase> watch = link;
    std::vector<std::unique_ptr<TestSystem>> systems;
    // Each system enters itself in the link's next free slot on construction and shares ownership
    // of the link. The ninth finds slots 0 to 7 taken and is not entered.
    for (int i = 0; i < 9; ++i) systems.push_back(std::make_unique<TestSystem>(link));
    // Drops the test's own share, so that from here the systems alone keep the link alive; the
    // weak pointer watches without adding a share.
    link.reset();
    EXPECT_EQ(watch.lock()->GetSystem(7), systems[7].get());
    for (int i = 0; i < 8; ++i) EXPECT_NE(watch.lock()->GetSystem(i), systems[8].get());
    // Destroying the first system clears its slot, while the link lives on through the remaining
    // eight.
    systems.erase(systems.begin());
    EXPECT_EQ(watch.lock()->GetSystem(0), nullptr);
    systems.clear();
    EXPECT_TRUE(watch.expired());
}

TEST_F(InstSystemTest, TheStartupRequestPostsItsMessageAndRunsTheCallback) {
    std::vector<int> runs;
    // Stores the callback and the value with kind 1 and posts the message; the callback runs when
    // RunStartupRequest is called for the same kind.
    PostStartupRequest([&](int kind) { runs.push_back(kind); }, 1, 3001);
    EXPECT_EQ(host.messages, std::vector<unsigned>{1335});
    EXPECT_EQ(CInitStartupType::Get(1).m_iValue, 3001);
    EXPECT_TRUE(runs.empty()) << "the main window answers the message later";
    RunStartupRequest(1);
    RunStartupRequest(0);  // nothing stored for the analyzers
    EXPECT_EQ(runs, std::vector<int>{1});
}

// ----- the analyzer's configuration

TEST_F(InstSystemTest, VolumeCorrectionReadsClampsWritesAndLogs) {
    struct SCase {
        const char* stored;  // nullptr: missing
        double value;
    };
    // The missing key comes first, because the later cases write it and it stays in the file. Text
    // that is no number reads as 0, and 99.994 becomes 99.99 with either sign, while 150 is kept
    // as it stands.
    for (const SCase& c : {SCase{nullptr, 0.0}, SCase{"abc", 0.0}, SCase{"1.25", 1.25},
                           SCase{"99.994", 99.99}, SCase{"-99.994", -99.99}, SCase{"150", 150.0}}) {
        if (c.stored) {
            profile.WriteString(CStr(u"Unit 1"), CStr(u"VolCorrect"), CStr::FromUtf8(c.stored));
        }
        // A new object for each case, so that the value is read from the file again.
        CInstConfig6573 config(1, profile, dir.Path(), "6573");
        EXPECT_DOUBLE_EQ(config.GetVolumeCorrection(), c.value) << (c.stored ? c.stored : "-");
        EXPECT_DOUBLE_EQ(config.GetPoPressure(), 760.0);
    }
    // Unit 2 has a section of its own, still without the key, whereas the loop left "150" in the
    // section of unit 1.
    CInstConfig6573 config(2, profile, dir.Path(), "6573");
    std::filesystem::create_directories(config.GetHardwareDir());
    auto log = std::make_shared<CInstLog>(&config);
    config.SetLog(log);
    EXPECT_FALSE(config.AcceptVolumeCorrection(config.GetVolumeCorrection()))
        << "no change: nothing written";
    EXPECT_EQ(config.ReadSetting("VolCorrect", "none", true), "none");
    const double before = config.GetVolumeCorrection();
    // AcceptVolumeCorrection compares the current value with the one passed in. Going from 0 to
    // 1.5 counts as a change, so the value is stored with two decimals as "1.50" and one log entry
    // is made.
    config.SetVolumeCorrection(1.5);
    EXPECT_TRUE(config.AcceptVolumeCorrection(before));
    EXPECT_EQ(config.ReadSetting("VolCorrect", ""), "1.50");
    NInstLog::SFilter all;
    all.anyCategory = true;
    EXPECT_EQ(log->CreateIterator(all, 0)->Size(), 1u);
}

// Runs without the fixture, so it sets the token folder itself and clears it at the end. The
// letter t implies the Po tube as well as the tall elevator, p gives the tube alone, and capital T
// counts as neither.
TEST(InstConfig6573, ModelLettersTellElevatorAndPoTube) {
    TempDir dir;
    CProfileFile profile(CStr::FromUtf8(dir.File("6573.ini")));
    CInstConfigBase::SetTokenFolder(dir.File("tokens"));
    CInstConfig6573 config(1, profile, dir.Path(), "6573");
    struct SCase {
        const char* letters;
        bool tall, po;
    };
    for (const SCase& c :
         {SCase{"", false, false}, SCase{"t", true, true}, SCase{"tp", true, true},
          SCase{"p", false, true}, SCase{"s", false, false}, SCase{"T", false, false}}) {
        config.SetModelLetters(c.letters);
        EXPECT_EQ(config.HasTallElevator(), c.tall) << c.letters;
        EXPECT_EQ(config.HasPoTube(), c.po) << c.letters;
    }
    EXPECT_FALSE(config.InitDataStorage(true)) << "no init channel yet";
    CInstConfigBase::SetTokenFolder("");
}

}  // namespace

// ConfigureTcpLink fills in what is missing and writes the result back, so the settings file shows
// the addressing in use. A missing key and an empty one are kept apart: a missing serial becomes
// "000", an empty one stays empty.
TEST_F(InstSystemTest, TheTcpLinkTakesItsAddressingFromTheSettingsAndWritesItBack) {
    struct SCase {
        const char* name;
        std::map<std::string, std::string> unit;  // keys present in "Unit 1"
        const char* pcip;                         // null: missing
        std::map<std::string, std::string> written;
        std::string local;
    };
    const std::vector<SCase> cases = {
        {"all missing",
         {},
         nullptr,
         {{"Model", "6573"}, {"Serial", "000"}, {"TCPAddr", "0.0.0.0"}},
         "0.0.0.0"},
        // An empty model takes the default; an empty serial or address stays empty.
        {"all empty",
         {{"Model", ""}, {"Serial", ""}, {"TCPAddr", ""}},
         "",
         {{"Model", "6573"}, {"Serial", ""}, {"TCPAddr", ""}},
         ""},
        {"all set",
         {{"Model", "6574"}, {"Serial", "123"}, {"TCPAddr", "10.0.0.9"}},
         "10.0.0.1",
         {{"Model", "6574"}, {"Serial", "123"}, {"TCPAddr", "10.0.0.9"}},
         "10.0.0.1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File(std::string(c.name) + ".ini");
        {
            // The inner block closes the stream, so the text is on disk before the settings object
            // opens the file.
            std::ofstream out(file);
            out << "[Unit 1]\n";
            // A key absent from the map gets no line, while an empty value gives a line such as
            // "Model=". The same holds for PCIP below, with null against an empty string.
            for (const auto& [k, v] : c.unit) out << k << "=" << v << "\n";
            if (c.pcip) out << "[private]\nPCIP=" << c.pcip << "\n";
        }
        CProfileFile settings(CStr::FromUtf8(file));
        CInstConfigBase config(1, settings, dir.Path(), "6573");
        CCommPhysicalTCP layer(nullptr);
        CInstrumentSystemBase::ConfigureTcpLink(config, layer, "6573", 1040);
        EXPECT_EQ(layer.GetInstAddr(), c.written.at("TCPAddr"));
        // What was written is in the file itself, as another program would read it.
        CProfileFile reread(CStr::FromUtf8(file));
        // The default "(missing)" cannot be confused with an expected value, so a key that was not
        // written back shows up even where the expected text is empty.
        for (const auto& [key, value] : c.written) {
            CStr text;
            reread.ReadString(CStr(u"Unit 1"), CStr::FromUtf8(key), text, 512, CStr(u"(missing)"));
            EXPECT_EQ(text.ToUtf8(), value) << key;
        }
        CStr local;
        reread.ReadStringIn(CProfileFile::kPrivate, CStr(u"PCIP"), local, 512, CStr(u"(missing)"));
        EXPECT_EQ(local.ToUtf8(), c.local);
    }
}

TEST_F(InstSystemTest, TheScriptLogMonitorWritesToTheSystemsLogAndRecordFile) {
    auto system = MakeSystem(1);
    // The system is used without being put in a slot, as the monitor needs just its log and its
    // configuration.
    CScrLogMonitor* monitor =
        system->CreateScriptLogMonitor(nullptr, MakeAnalyzerLogEntryHandler());
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->GetSubsetId(), CInstrumentSystemBase::kScriptLogSubset);
    EXPECT_EQ(monitor->GetInstrumentName(), system->GetName());
    monitor->LogInstrumentMessage(0, CStr(u"from the script"));
    NInstLog::SFilter f;
    f.anyCategory = true;
    auto it = system->GetLog()->CreateIterator(f, 0);
    ASSERT_FALSE(it->AtEnd());
    EXPECT_EQ(it->Current().text.ToUtf8(), "from the script");
    // The start of a script is recorded in the system's settings file; the test checks that the
    // file exists, not what it contains.
    monitor->OnScriptStart(1'700'000'000);
    EXPECT_TRUE(std::filesystem::exists(system->GetConfig()->GetSettingsFileSpec()));
}

TEST_F(InstSystemTest, TheServiceMenuIsBoundOnceFollowsServiceModeAndGoesWithTheMenu) {
    std::vector<std::pair<int32_t, int>> ran;
    // Handlers are registered for 20 and 21 too, to show that they are passed over once the system
    // has its own diagnostic records. Each handler keeps its offset by value, since the loop
    // variable is gone by the time it runs.
    for (int32_t offset : {6, 8, 9, 10, 19, 20, 21})
        CInstrumentSystemBase::SetServiceCommand(offset,
                                                 [&ran, offset](CInstrumentSystemBase&, int kind) {
                                                     ran.push_back({offset, kind});
                                                 });
    auto system = MakeSystem(2);
    // The menu is added directly, without a start-up kind. Slot 1 gives the command base 4100.
    system->AddMenu(2, 1, 1020);
    const int32_t base = 4100;
    EXPECT_EQ(host.commands.count(base + 6), 0u) << "not before a service-test controller";
    system->RegisterServiceMenu();
    // The second call must change nothing: each command still runs once below, and one RemoveMenu
    // clears them.
    system->RegisterServiceMenu();
    int edited = 0;
    CScrScheduleDiagnosticData::SetEditDialog([&edited](CScrScheduleDiagnosticData&) {
        ++edited;
        return false;
    });
    int diagnosed = 0;
    CProblemDiagnosticData::SetDialog(
        [&diagnosed](CProblemDiagnosticData& record, CInstrumentSystemBase&) {
            record.texts[0] = CStr(u"Ada");
            return ++diagnosed == 1;  // OK the first time, Cancel the second
        });
    // Must come before the commands are run: offsets 20 and 21 work on the records created here.
    system->CreateDiagnosticRecords(dir.File("userdiag"));
    for (int32_t offset : {6, 8, 9, 10, 19, 20, 21}) host.commands.at(base + offset)();
    CScrScheduleDiagnosticData::SetEditDialog(nullptr);
    EXPECT_EQ(ran,
              (std::vector<std::pair<int32_t, int>>{{6, 0}, {8, 0}, {9, 0}, {10, 0}, {19, 0}}));
    EXPECT_EQ(edited, 1) << "offset 20 edits the system's own schedule";
    EXPECT_EQ(diagnosed, 1) << "offset 21 runs the system's own problem diagnostic";
    // A second object reads the record back from its file, which proves that OK saved it. It then
    // stores "Bea" there, behind the back of the system's own record.
    CProblemDiagnosticData stored(system->GetConfig()->GetProblemDiagFileSpec());
    ASSERT_TRUE(stored.Open());
    EXPECT_EQ(stored.texts[0].ToUtf8(), "Ada") << "saved on OK";
    stored.texts[0] = CStr(u"Bea");
    ASSERT_TRUE(stored.Save());
    // The system's record held "Ada" and the dialog writes "Ada" again before cancelling, so "Bea"
    // can have come from nowhere but the file.
    system->OnProblemDiagnostic();
    EXPECT_EQ(system->GetProblemDiagnostic()->texts[0].ToUtf8(), "Bea")
        << "Cancel drops the edits: the file's details stay";
    CProblemDiagnosticData::SetDialog(nullptr);
    struct SCase {
        bool serviceMode, fullRights, enabled;
    };
    // The items need service mode and full rights together; either one alone leaves them disabled.
    for (const SCase& c :
         {SCase{false, true, false}, SCase{true, false, false}, SCase{true, true, true}}) {
        host.serviceMode = c.serviceMode;
        host.fullRights = c.fullRights;
        for (int32_t offset : {6, 8, 9, 10})
            EXPECT_EQ(host.Update(base + offset).enabled, c.enabled)
                << offset << " service " << c.serviceMode << " rights " << c.fullRights;
    }
    EXPECT_EQ(host.updates.count(base + 19), 0u) << "the diagnostics items are not updated";
    system->RemoveMenu(1);
    for (int32_t offset : {6, 8, 9, 10, 19, 20, 21})
        EXPECT_EQ(host.commands.count(base + offset), 0u);
    EXPECT_FALSE(system->IsServiceMenuBound());
    // The handlers are shared by the class and refer to the local list, so an empty function
    // replaces each of them before the list goes.
    for (int32_t offset : {6, 8, 9, 10, 19, 20, 21})
        CInstrumentSystemBase::SetServiceCommand(offset, {});
}

TEST_F(InstSystemTest, TheThreeWindowControllersComeFromTheirDescriptors) {
    auto system = MakeSystem(1);
    // Relies on no maker being registered, which is why the test withdraws its own at the end.
    EXPECT_EQ(system->CreateWindowControllers(nullptr, nullptr), 0) << "no maker: none";
    std::vector<std::string> made;
    CInstrumentSystemBase::SetWindowControllerMaker(
        [&made](CInstrumentSystemBase&, const CInstrumentSystemBase::SWindowDescriptor& d,
                const std::shared_ptr<void>& views) {
            // Packs each descriptor into one line of name, offset, open flag as 1 or 0, and a mark
            // if views were passed. "LogWindow 4 0" is thus closed at first and gets no views.
            made.push_back(std::string(d.windowName) + " " + std::to_string(d.offset) + " " +
                           std::to_string(d.initiallyOpen) + (views ? " views" : ""));
            // The system counts what the maker returns without looking inside, so any pointer that
            // is not null serves as a controller.
            return std::make_shared<int>(0);
        });
    EXPECT_EQ(system->CreateWindowControllers(std::make_shared<int>(1), std::make_shared<int>(2)),
              3);
    EXPECT_EQ(made, (std::vector<std::string>{"InstrumentWindow 1 1 views",
                                              "StatusWindow 2 1 views", "LogWindow 4 0"}));
    EXPECT_EQ(system->ControllerCount(), 3u);
    // A controller made singly from its own descriptor joins the same list as the three standard
    // ones, raising the count from 3 to 4.
    const CInstrumentSystemBase::SWindowDescriptor extra{30, false, "Extra", 1, 2, 3};
    EXPECT_NE(system->CreateSimpleController(extra, nullptr), nullptr);
    EXPECT_EQ(made.back(), "Extra 30 0");
    EXPECT_EQ(system->ControllerCount(), 4u);
    CInstrumentSystemBase::SetWindowControllerMaker(nullptr);
}
