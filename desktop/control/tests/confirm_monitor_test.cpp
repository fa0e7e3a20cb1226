/*
 * Drives a confirm-and-monitor wizard from its menu command to its closed state, against a fake
 * script channel and a test type whose answers each test sets. Button presses 500 and 503 and the
 * states handed to Report move the wizard; the tests then read its phase, its buttons, the
 * recorded scripts and requests, and the saved record. The fixture's settings folder and channel
 * outlive a CWizConfMon, so building a second one on them stands for a program restart. The last
 * test leaves the fakes and runs the transport-backed channel over two joined local links.
 */
#include "desktop/control/confirm_monitor.h"
#include "desktop/core/tests/saved_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/control/tests/control_test_support.h"
#include "desktop/control/wizard_record.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_log.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"
#include "linklib/comtrns.h"

namespace {

using ctest::ScratchDir;

// The script channel as the instrument would answer it.
class FakeScriptChannel : public IScriptChannel {
public:
    bool IsScriptRunning() const override { return running; }
    // The script is recorded even when it is refused, and running takes the value of accept, so a
    // refusal also leaves the channel idle.
    bool Execute(const std::vector<uint8_t>& script) override {
        scripts.push_back(script);
        running = accept;
        return accept;
    }
    // A request is recorded and nothing else happens: running stays as it was and no listener is
    // called. An abort therefore ends nothing until the test reports kStateEnded itself.
    bool Request(uint8_t id) override {
        requests.push_back(id);
        return true;
    }
    void AddStateListener(CScrStateNotify* l) override { listeners.push_back(l); }
    void RemoveStateListener(CScrStateNotify* l) override {
        // Drops every entry equal to l and does nothing when l is not in the list.
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
    }
    void Report(int32_t state) {
        // Cleared before the listeners are called, so one that asks IsScriptRunning from its
        // callback already gets false.
        if (state == kStateEnded) running = false;
        // A listener may remove itself inside its callback, as the wizard's operation does when a
        // run ends. That would invalidate the iterators of a loop over the live list, so the loop
        // walks a copy.
        const auto copy = listeners;
        for (CScrStateNotify* l : copy) l->OnScriptState(state);
    }

    bool running = false;
    bool accept = true;
    std::vector<std::vector<uint8_t>> scripts;
    std::vector<uint8_t> requests;
    // Not owned: whoever registers must remove itself before it is destroyed, or Report calls a
    // dead object.
    std::vector<CScrStateNotify*> listeners;
};

class MonitorView : public CWizzardContent {};

// A function with one setting of its own (stored behind the phase) and switches for every
// decision a type takes.
class TestType : public CWizConfMonType {
public:
    TestType(CInstConfigBase* config, CInstLog* log, FakeScriptChannel* channel)
        : CWizConfMonType(Settings(), config, log), m_pChannel(channel) {}
    // Static because the constructor passes the result to the base class before TestType's own
    // members exist. The tests look up the saved record under the same subset id, 1530, and expect
    // the confirm view to carry template 5400, so these numbers change together.
    static SWizConfMonSettings Settings() {
        SWizConfMonSettings s;
        s.subsetId = 1530;
        s.descriptor = {70, 0, "DegasZero", 30100, 3052, 0};
        s.formTemplate = 5400;
        return s;
    }

    // The running operation is given the concrete TestType and the channel, so the template can
    // call FillScript on it. A confirm-only type gets an operation that has neither.
    std::unique_ptr<CWizConfMonOp> CreateOp(CWizConfMonWizard* wizard) override {
        if (confirmOnly) return std::make_unique<NWizConfMon::CWizOpConfirmOnly>(wizard);
        return std::make_unique<TWizConfMonOp<TestType>>(wizard, m_pChannel, this);
    }
    // Writes by index, so the caller must pass a buffer of at least two bytes; the first test sees
    // 2048. The cast keeps the low byte of setting: 12 is written as 12, 256 would be written as
    // 0.
    bool FillScript(std::vector<uint8_t>& script) {
        script[0] = 0x5A;
        script[1] = static_cast<uint8_t>(setting);
        return true;
    }
    bool IsAvailable() const override { return available; }
    // Empty by default, which makes a cancel take effect at the first press. A text makes the type
    // ask through the cancel dialog first and write a log entry.
    CStr GetCancelLogText() const override { return CStr::FromUtf8(cancelLogText); }
    CStr GetCancelQuestion() const override { return CStr::FromUtf8("Stop the zero?"); }
    // Follows the same switch as CreateOp, so a type without a running operation does not ask to
    // be monitored either.
    bool NeedsMonitoring() override { return !confirmOnly; }
    bool Succeeded() override { return succeeds; }
    void OnFailed() override { ++failed; }
    void OnFinished() override { ++finished; }
    void OnAborted() override { ++aborted; }
    void OnScriptState3() override { events.push_back(3); }
    void OnScriptState4() override { events.push_back(4); }
    std::unique_ptr<CWizzardContent> CreateMonitorView() override {
        return std::make_unique<MonitorView>();
    }
    int GetPreferredWidth() const override { return width; }

    void SetDefaults() override { setting = 7; }
    // One version byte plus the two bytes of setting: with setting 12 the saved record ends in 1,
    // 12, 0. Must change together with ReadData and WriteData.
    uint32_t GetDataSize() const override { return 3; }
    // setting is assigned before the stream is checked, so after a return of 0 its value means
    // nothing until SetDefaults replaces it.
    uint16_t ReadData(CInStream& in) override {
        setting = in.GetU16();
        return in.Ok() ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override {
        out.PutU16(setting);
        return 1;
    }

    uint16_t setting = 7;
    // Read afresh at each call, so a test may flip them after the type has been handed to a
    // CWizConfMon.
    bool available = true, confirmOnly = false, succeeds = true;
    std::string cancelLogText;
    int width = 40;
    int failed = 0, finished = 0, aborted = 0;
    std::vector<int> events;

private:
    FakeScriptChannel* m_pChannel;
};

class ConfMonTest : public ::testing::Test {
protected:
    // Members are built in declaration order, not in the order of this list: dir must stay ahead
    // of profile, because Profile(dir) writes the ini file into it, and profile ahead of unit,
    // which takes it.
    ConfMonTest() : profile(Profile(dir)), unit(1, profile, dir.Path(), "6573") {
        // The restart hold writes an autostart entry: keep it in the scratch folder.
        m_savedXdg = SetEnvSaved("XDG_CONFIG_HOME", dir.Path());
        std::filesystem::create_directories(unit.GetHardwareDir());
        // Tests compare the hold with this value rather than with false, so they work whichever
        // state the process is in when a test begins.
        heldBefore = IsRunOnceHeld();
    }
    // The body runs before the members are destroyed, so the variable stops pointing at the
    // scratch folder while that folder still exists.
    ~ConfMonTest() override { RestoreEnv(m_savedXdg); }
    SSavedEnv m_savedXdg;
    // The unit's serial number names its settings file.
    static CStr Profile(const ScratchDir& d) {
        const CStr path = CStr::FromUtf8(d.File("6573.ini"));
        // Goes through a temporary CProfileFile because this runs while the profile member is
        // still waiting to be built. That is also why the function is static.
        CProfileFile(path).WriteString(CStr::FromUtf8("Unit 1"), CStr::FromUtf8("Serial"),
                                       CStr::FromUtf8("KL5230"));
        return path;
    }

    // Each call gives a fresh type with default settings on the shared unit, log and channel.
    // Scripts recorded for one type are therefore still counted when a second one is made in the
    // same test.
    std::shared_ptr<TestType> MakeType() {
        return std::make_shared<TestType>(&unit, &log, &channel);
    }
    // The lambda counts each window and keeps the size asked for. It captures this, which holds
    // because each CWizConfMon is a local of a test body and goes before the fixture.
    CWizConfMon::FrameFactory Frames() {
        return [this](int w, int h) {
            ++framesMade;
            sizes.emplace_back(w, h);
            return std::make_unique<CInstrumentSystemFrame>();
        };
    }
    size_t CalibrationLogEntries() {
        NInstLog::SFilter filter;
        filter.categories = {NInstLog::eCalibration};
        return log.CreateIterator(filter, 0)->Size();
    }
    // Opens the window and presses Start: the operation runs.
    void StartRunning(CWizConfMon& c) {
        c.OnMenuCommand();
        c.Wizard()->GetButtonView()->OnClick(500);
        // A fatal assertion needs a void function and leaves just this one: after a failure here
        // the calling test carries on.
        ASSERT_EQ(c.Wizard()->GetPhase(), CWizConfMonWizard::ePhaseRunning);
    }

    ScratchDir dir;
    CProfileFile profile;
    CInstConfigBase unit;
    CInstLog log{&unit};
    FakeScriptChannel channel;
    int framesMade = 0;
    std::vector<std::pair<int, int>> sizes;
    bool heldBefore = false;
};

TEST_F(ConfMonTest, ARunGoesThroughConfirmAndMonitorAndEndsClosed) {
    auto type = MakeType();
    CWizConfMon c(&unit, type, Frames());
    EXPECT_EQ(c.GetCommandId(), 4070);
    EXPECT_EQ(framesMade, 0) << "an idle function starts without a window";

    c.OnMenuCommand();
    CWizConfMonWizard* w = c.Wizard();
    CWizzardButtonView* bar = w->GetButtonView();
    ASSERT_NE(bar, nullptr) << "the window shows the wizard's bar";
    EXPECT_EQ(w->GetPhase(), CWizConfMonWizard::ePhaseConfirm);
    EXPECT_TRUE(unit.IsBusy());
    EXPECT_FALSE(bar->Button(1).shown);
    EXPECT_FALSE(bar->Button(2).shown);
    EXPECT_EQ(bar->Button(0).text, CStr::CStrFromResource(2030));
    EXPECT_EQ(bar->Button(3).text, CStr::CStrFromResource(2027));
    EXPECT_EQ(bar->GetDefault(), 0);
    auto* confirm = dynamic_cast<CWizConfMonConfirmView*>(w->GetContent());
    ASSERT_NE(confirm, nullptr) << "phase 1 shows the type's form";
    EXPECT_EQ(confirm->GetTemplate(), 5400u);

    // Changed after the window is open but before Start. Finding 12 in both the script and the
    // record shows that they are built from the type's state at Start.
    type->setting = 12;
    bar->OnClick(500);
    EXPECT_EQ(w->GetPhase(), CWizConfMonWizard::ePhaseRunning);
    ASSERT_EQ(channel.scripts.size(), 1u);
    EXPECT_EQ(channel.scripts[0].size(), 2048u);
    EXPECT_EQ(channel.scripts[0][1], 12) << "the type writes the script";
    EXPECT_EQ(channel.listeners.size(), 1u) << "the operation follows the script state";
    EXPECT_FALSE(bar->Button(0).enabled);
    EXPECT_NE(dynamic_cast<MonitorView*>(w->GetContent()), nullptr);
    EXPECT_TRUE(IsRunOnceHeld());
    bar->OnClick(500);
    EXPECT_EQ(channel.scripts.size(), 1u) << "Start is pressed once";

    std::vector<uint8_t> saved;
    // Read back while the script still runs, so the record must have been written at Start. A
    // program that dies during the run leaves it behind for the next start.
    ASSERT_TRUE(LoadWizardRecord(unit.GetSettingsFileSpec(), 1530, saved));
    EXPECT_EQ(saved, (std::vector<uint8_t>{1, 2, 0, 0, 0, 1, 12, 0}))
        << "version, phase 2 (LE), the type's version and setting";

    channel.Report(IScriptChannel::kStateEnded);
    EXPECT_EQ(w->GetPhase(), CWizConfMonWizard::ePhaseIdle);
    EXPECT_TRUE(w->CloseRequested());
    EXPECT_TRUE(channel.listeners.empty());
    EXPECT_FALSE(unit.IsBusy());
    EXPECT_EQ(IsRunOnceHeld(), heldBefore);
    EXPECT_EQ(type->finished, 1);
    ASSERT_TRUE(LoadWizardRecord(unit.GetSettingsFileSpec(), 1530, saved));
    // Byte 1 is the low byte of the phase: it was 2 while running and is 0 for idle.
    EXPECT_EQ(saved[1], 0) << "the ended run is not resumed";
    // One pair means one window for the whole run. The 40 comes from the type's width and the 22
    // is the height PreferredHeight reports.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{40, 22}}));
}

TEST_F(ConfMonTest, AFailedRunStaysOpenUntilClosedWithButton3) {
    auto type = MakeType();
    type->succeeds = false;
    CWizConfMon c(&unit, type, Frames());
    StartRunning(c);
    CWizConfMonWizard* w = c.Wizard();
    channel.Report(IScriptChannel::kStateEnded);
    EXPECT_EQ(w->GetPhase(), CWizConfMonWizard::ePhaseFailed);
    EXPECT_EQ(type->failed, 1);
    EXPECT_FALSE(w->CloseRequested());
    EXPECT_EQ(w->GetButtonView()->Button(3).text, CStr::CStrFromResource(2032));
    EXPECT_TRUE(IsRunOnceHeld()) << "the hold goes when the operator closes";

    w->GetButtonView()->OnClick(503);
    EXPECT_EQ(w->GetPhase(), CWizConfMonWizard::ePhaseIdle);
    EXPECT_TRUE(w->CloseRequested());
    EXPECT_TRUE(channel.listeners.empty());
    EXPECT_EQ(IsRunOnceHeld(), heldBefore);
    EXPECT_FALSE(unit.IsBusy());
}

TEST_F(ConfMonTest, ButtonsAndReportsOutsideTheirPhaseDoNothing) {
    auto type = MakeType();
    CWizConfMon c(&unit, type, Frames());
    c.OnMenuCommand();
    // Both states would have an effect during a run: 3 would reach the type and the end state
    // would finish the wizard. In the confirm phase they must change nothing.
    channel.Report(3);
    channel.Report(IScriptChannel::kStateEnded);
    EXPECT_EQ(c.Wizard()->GetPhase(), CWizConfMonWizard::ePhaseConfirm);
    EXPECT_TRUE(type->events.empty());

    // The instrument refuses the script: the confirmation stays.
    channel.accept = false;
    c.Wizard()->GetButtonView()->OnClick(500);
    EXPECT_EQ(c.Wizard()->GetPhase(), CWizConfMonWizard::ePhaseConfirm);
    // A listener left over from the refused start would let a later report act on an operation
    // that does not run.
    EXPECT_TRUE(channel.listeners.empty());
    EXPECT_EQ(IsRunOnceHeld(), heldBefore);

    // Button 3 in the confirm phase aborts without touching the instrument.
    c.Wizard()->GetButtonView()->OnClick(503);
    EXPECT_EQ(type->aborted, 1);
    EXPECT_EQ(c.Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
    EXPECT_TRUE(channel.requests.empty());
    EXPECT_FALSE(unit.IsBusy());
}

TEST_F(ConfMonTest, ScriptQuestionsAreTakenByTheTypeThenAnswered) {
    auto type = MakeType();
    CWizConfMon c(&unit, type, Frames());
    StartRunning(c);
    channel.Report(3);
    channel.Report(4);
    channel.Report(7);
    // States 3 and 4 each reach the type and each bring one answer, 10. State 7 adds to neither
    // list.
    EXPECT_EQ(type->events, (std::vector<int>{3, 4}));
    EXPECT_EQ(channel.requests, (std::vector<uint8_t>{10, 10}));
    EXPECT_EQ(c.Wizard()->GetPhase(), CWizConfMonWizard::ePhaseRunning);
}

TEST_F(ConfMonTest, ATypeThatLogsNoCancelAbortsAtTheFirstPress) {
    auto type = MakeType();
    CWizConfMon c(&unit, type, Frames());
    StartRunning(c);
    c.Wizard()->GetButtonView()->OnClick(503);
    // cancelLogText is empty here, so the press sends the abort, 9, with no dialog and no log
    // entry.
    EXPECT_EQ(channel.requests, (std::vector<uint8_t>{9}));
    EXPECT_EQ(c.Wizard()->GetPhase(), CWizConfMonWizard::ePhaseRunning)
        << "the wizard leaves when the script reports its end";
    EXPECT_EQ(CalibrationLogEntries(), 0u);
    channel.Report(IScriptChannel::kStateEnded);
    EXPECT_EQ(c.Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
}

TEST_F(ConfMonTest, ALoggedCancelIsConfirmedOnceAndLoggedPerPress) {
    auto type = MakeType();
    type->cancelLogText = "Zero calibration cancelled";
    int opened = 0, closed = 0;
    // The hooks stand in for the dialog window. Opening just counts and checks the texts, so the
    // confirmation stays open until the test calls OnCancel or OnOK on it.
    type->m_CancelDialog.open = [&](CCalibConfirmCancel& d, void*) {
        ++opened;
        EXPECT_EQ(d.GetTitle(), CStr::CStrFromResource(2283)) << "an empty title takes 2283";
        EXPECT_EQ(d.GetQuestion(), CStr::FromUtf8("Stop the zero?"));
    };
    type->m_CancelDialog.close = [&](CCalibConfirmCancel&) { ++closed; };
    CWizConfMon c(&unit, type, Frames());
    StartRunning(c);
    CWizzardButtonView* bar = c.Wizard()->GetButtonView();

    bar->OnClick(503);
    bar->OnClick(503);
    EXPECT_EQ(opened, 1) << "a second press while the dialog is open opens no second one";
    EXPECT_TRUE(channel.requests.empty());

    // Declined: nothing sent, the dialog can come again.
    type->GetCancelConfirmation()->OnCancel();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(channel.requests.empty());
    bar->OnClick(503);
    EXPECT_EQ(opened, 2);

    // OK sends the abort and writes the first entry. The next press skips the dialog, sends 9
    // again and writes the second.
    type->GetCancelConfirmation()->OnOK();
    EXPECT_EQ(channel.requests, (std::vector<uint8_t>{9}));
    EXPECT_EQ(CalibrationLogEntries(), 1u);
    bar->OnClick(503);
    EXPECT_EQ(channel.requests, (std::vector<uint8_t>{9, 9})) << "confirmed stays confirmed";
    EXPECT_EQ(CalibrationLogEntries(), 2u) << "one entry per confirmed press";

    channel.Report(IScriptChannel::kStateEnded);
    EXPECT_EQ(type->GetCancelConfirmation(), nullptr) << "the next run asks again";
}

TEST_F(ConfMonTest, AConfirmOnlyTypeEndsAtStartWithoutRunningAnything) {
    auto type = MakeType();
    type->confirmOnly = true;
    CWizConfMon c(&unit, type, Frames());
    c.OnMenuCommand();
    c.Wizard()->GetButtonView()->OnClick(500);
    EXPECT_EQ(c.Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
    EXPECT_TRUE(c.Wizard()->CloseRequested());
    EXPECT_TRUE(channel.scripts.empty());
    EXPECT_EQ(IsRunOnceHeld(), heldBefore);
    EXPECT_FALSE(unit.IsBusy());
}

TEST_F(ConfMonTest, TheMenuFollowsAvailabilityUnlessTheFunctionRuns) {
    auto type = MakeType();
    type->available = false;
    CWizConfMon c(&unit, type, Frames());
    std::vector<unsigned> warnings;
    // Replaces the message box, so the refused command can be checked by its resource id, 1994,
    // and no window is made.
    c.m_ShowWarning = [&](unsigned id) { warnings.push_back(id); };
    EXPECT_FALSE(c.UpdateMenuItem());
    c.OnMenuCommand();
    EXPECT_EQ(warnings, (std::vector<unsigned>{1994}));
    EXPECT_EQ(framesMade, 0);

    type->available = true;
    StartRunning(c);
    type->available = false;
    EXPECT_TRUE(c.UpdateMenuItem()) << "a running function's command stays enabled";
}

TEST_F(ConfMonTest, ARunningOperationIsResumedAfterARestart) {
    {
        // The inner scope destroys the wizard in mid-run. No end was reported, so channel.running
        // stays true and the record on disk still says phase 2; a resume needs both.
        auto type = MakeType();
        CWizConfMon c(&unit, type, Frames());
        type->setting = 3;
        StartRunning(c);
    }                  // the program ends while the script runs
    ReleaseRunOnce();  // its hold went with the process
    EXPECT_FALSE(unit.IsBusy());
    ASSERT_TRUE(channel.listeners.empty()) << "a wizard that goes leaves no listener behind";

    framesMade = 0;
    auto type = MakeType();
    CWizConfMon c(&unit, type, Frames());
    CWizConfMonWizard* w = c.Wizard();
    EXPECT_EQ(framesMade, 1) << "the window reopens at once";
    EXPECT_EQ(w->GetPhase(), CWizConfMonWizard::ePhaseRunning);
    // The new type starts with 7, so a 3 can have come only from the saved record.
    EXPECT_EQ(type->setting, 3) << "the type's record is read back";
    EXPECT_FALSE(w->IsResumed()) << "cleared once the window shows it";
    EXPECT_EQ(channel.listeners.size(), 1u);
    EXPECT_TRUE(unit.IsBusy());
    EXPECT_FALSE(w->GetButtonView()->Button(0).enabled);
    EXPECT_EQ(channel.scripts.size(), 1u) << "nothing is started again";
    channel.Report(IScriptChannel::kStateEnded);
    EXPECT_EQ(w->GetPhase(), CWizConfMonWizard::ePhaseIdle);
}

TEST_F(ConfMonTest, ASavedRunTheInstrumentNoLongerRunsIsDropped) {
    {
        auto type = MakeType();
        CWizConfMon c(&unit, type, Frames());
        StartRunning(c);
    }
    ReleaseRunOnce();
    // The record still says running but the channel does not, and the channel's answer decides: no
    // window opens and the unit is not marked busy.
    channel.running = false;
    framesMade = 0;
    auto type = MakeType();
    CWizConfMon c(&unit, type, Frames());
    EXPECT_EQ(framesMade, 0);
    EXPECT_EQ(c.Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
    EXPECT_FALSE(unit.IsBusy());
}

TEST_F(ConfMonTest, ADamagedRecordGivesTheDefaults) {
    // The first record has 9 where the version 1 belongs, the second breaks off inside the
    // four-byte phase, and the third lacks the high byte of the setting.
    for (const std::vector<uint8_t>& bad :
         {std::vector<uint8_t>{9, 2, 0, 0, 0, 1, 3, 0}, std::vector<uint8_t>{1, 2, 0},
          std::vector<uint8_t>{1, 2, 0, 0, 0, 1, 3}}) {
        ASSERT_TRUE(SaveWizardRecord(unit.GetSettingsFileSpec(), 1530, bad));
        // With the channel running, a good record would be resumed, so the idle phase below can be
        // put down to the record alone.
        channel.running = true;
        auto type = MakeType();
        // Neither the default 7 nor the 3 in the records, so the final 7 proves that SetDefaults
        // ran.
        type->setting = 99;
        CWizConfMon c(&unit, type, Frames());
        EXPECT_EQ(c.Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
        EXPECT_EQ(type->setting, 7);
    }
}

TEST_F(ConfMonTest, AnUnwritableSettingsFileIsReported) {
    auto type = MakeType();
    CWizConfMon c(&unit, type, Frames());
    // Done after the wizard is built, so that loading is undisturbed and the save made on opening
    // the window is what fails.
    std::filesystem::remove_all(unit.GetHardwareDir());
    // A file where the folder should be: nothing can be created there.
    { std::ofstream(unit.GetHardwareDir()) << "x"; }
    c.OnMenuCommand();
    EXPECT_TRUE(c.Wizard()->SaveFailed());
}

TEST_F(ConfMonTest, AWidthOfZeroTakesTheDefault) {
    auto type = MakeType();
    type->width = 0;
    CWizConfMon c(&unit, type, Frames());
    EXPECT_EQ(c.PreferredWidth(), 65);
    EXPECT_EQ(c.PreferredHeight(), 22);
}

// The analyzer's end of the script channel: what arrives, and status records sent back.
class ScriptPeer : public CCommTransport {
public:
    explicit ScriptPeer(CCommDataLink* link) : CCommTransport(link, CScrCommTransport::kChannel) {}
    std::vector<std::pair<unsigned char, std::vector<char>>> received;
    // Sends a 28-byte status record, zero except for the state in byte 4. The buffer is a member,
    // so its bytes stay valid after this returns, until the next call refills it.
    bool SendStatus(uint8_t state) {
        m_Out.assign(28, 0);
        m_Out[4] = static_cast<char>(state);
        return SendMessage(CScrCommTransport::eRepStatus, m_Out.data(), m_Out.size());
    }

protected:
    // One buffer serves every incoming message, so its contents last until the next call;
    // MessageRecieved copies them out for that reason.
    char* GetMemory(unsigned char, unsigned long size) override {
        m_In.assign(size, 0);
        return m_In.data();
    }
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override {
        received.emplace_back(id,
                              data ? std::vector<char>(data, data + size) : std::vector<char>{});
    }

private:
    std::vector<char> m_Out, m_In;
};

class StateRecorder : public CScrStateNotify {
public:
    void OnScriptState(uint8_t state) override { states.push_back(state); }
    std::vector<uint8_t> states;
};

// The wizard's requests reach the analyzer as the transport's own messages, and its listeners
// hear the channel's states until they are removed.
TEST(ScriptTransportChannel, MapsTheWizardsRequestsAndListenersOntoTheTransport) {
    CCommPhysicalLocal desk, inst;
    CCommPhysicalLocal::Join(desk, inst);
    CCommDataLink deskLink{&desk}, instLink{&inst};
    CScrCommTransport transport{&deskLink};
    ScriptPeer peer{&instLink};
    deskLink.Init();
    // Nothing moves between the two ends by itself. Each send has to be followed by a pump, which
    // repeats until a pass moves nothing, before the other side can be checked.
    auto pump = [&] {
        while (CCommPhysicalLocal::Pump(desk, inst) > 0) {
        }
    };
    pump();
    CScriptTransportChannel channel(transport);
    EXPECT_FALSE(channel.IsScriptRunning());

    ASSERT_TRUE(channel.Execute({1, 2, 3}));
    ASSERT_TRUE(channel.Request(IScriptChannel::kRequestAbort));
    ASSERT_TRUE(channel.Request(IScriptChannel::kRequestAnswer));
    EXPECT_FALSE(channel.Request(7)) << "a suspend is not the wizard's to send";
    pump();
    // Three messages from four requests: the refused 7 was not sent. The assertion is fatal
    // because the lines below index the list.
    ASSERT_EQ(peer.received.size(), 3u);
    EXPECT_EQ(peer.received[0].first, CScrCommTransport::eExecuteScript);
    EXPECT_EQ(peer.received[0].second, (std::vector<char>{1, 2, 3}));
    EXPECT_EQ(peer.received[1].first, CScrCommTransport::eCancel);
    EXPECT_EQ(peer.received[2].first, CScrCommTransport::eDoneScript);

    StateRecorder listener;
    channel.AddStateListener(&listener);
    ASSERT_TRUE(peer.SendStatus(CScrCommTransport::eRunning));
    pump();
    EXPECT_TRUE(channel.IsScriptRunning());
    EXPECT_EQ(listener.states, std::vector<uint8_t>{CScrCommTransport::eRunning});
    channel.RemoveStateListener(&listener);
    ASSERT_TRUE(peer.SendStatus(CScrCommTransport::eFinished));
    pump();
    EXPECT_EQ(listener.states.size(), 1u) << "a removed listener hears nothing more";
    desk.Disconnect();
}

}  // namespace
