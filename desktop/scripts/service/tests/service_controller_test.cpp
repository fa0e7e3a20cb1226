// The service-test controllers of an instrument system: when their commands may be chosen, what
// choosing one opens, and the start of a scheduled series from the schedule's entry.
#include "desktop/scripts/service/service_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "desktop/control/frames/wizard_header.h"
#include "desktop/core/profile.h"
#include "desktop/core/tests/saved_env.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/tests/fake_menu_host.h"
#include "desktop/records/file_subsystem.h"
#include "service_test_support.h"

using namespace svctest;

namespace {

// Member order matters here: profile is built from Path(), which reads dir, so dir must stay above
// it. The clock stands above the channel pair, so the link is made and torn down while the manual
// clock is still in place.
class ControllerTest : public ::testing::Test {
protected:
    SSavedEnv m_savedConfig;
    ControllerTest() : profile(CStr::FromUtf8(Path("6573.ini"))) {
        App();
        // The config home moves into the temporary folder before any controller exists, so stored
        // settings can't reach the user's own; the old value is kept for the destructor to put
        // back.
        m_savedConfig = SetEnvSaved("XDG_CONFIG_HOME", Path("config"));
        CInstConfigBase::SetTokenFolder(Path("tokens"));
        // The host is registered by address and is a member of this fixture, so the destructor
        // must unregister it before the members go.
        SetInstrumentHost(&host);
        config = std::make_shared<CInstConfigBase>(1, profile, dir.path().toStdString(), "6573");
        std::filesystem::create_directories(config->GetHardwareDir());
        system = std::make_unique<CInstrumentSystemBase>(std::make_shared<CInstrumentComBase>());
        system->SetConfig(config, 0);
        // What a controller sends on this channel reaches pair.peer once the pair is pumped.
        ctx.links.channel = &pair.channel;
    }
    ~ControllerTest() override {
        // The system goes first, while the host is still registered and the token folder still
        // set.
        system.reset();
        SetInstrumentHost(nullptr);
        CInstConfigBase::SetTokenFolder("");
        RestoreEnv(m_savedConfig);
        // No event loop runs in these tests, so objects released with deleteLater would stay alive
        // past the test. Sending the deferred deletes here destroys them while the fixture's
        // members still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir dir;
    Clock clock;
    ChannelPair pair;
    DocumentStore store;
    instrtest::CFakeInstrumentMenuHost host;
    CProfileFile profile;
    std::shared_ptr<CInstConfigBase> config;
    std::unique_ptr<CInstrumentSystemBase> system;
    SServiceContext ctx;
};

}  // namespace

TEST_F(ControllerTest, ServiceTestCommandNeedsServiceModeAndAFreeInstrument) {
    CServiceTestController* c = CreateServiceTestController(*system, ctx, {}, kServiceTest);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCommandId(), config->GetMenuIdBase() + 7);
    EXPECT_FALSE(c->UpdateMenuItem());  // service mode off, instrument idle
    host.serviceMode = true;
    EXPECT_TRUE(c->UpdateMenuItem());
    // The busy mark is taken on the shared config, not through the controller, so it counts as
    // another function's use. Each BeginBusy needs its EndBusy, or the instrument stays taken.
    config->BeginBusy();  // another function uses the instrument
    EXPECT_FALSE(c->UpdateMenuItem());
    config->EndBusy();
    // Any other mode value: the wizard of a service test, the descriptor of a degas test.
    EXPECT_EQ(CServiceTestController::DefaultDescriptor(7).commandId, 13);
    EXPECT_STREQ(CServiceTestController::DefaultDescriptor(7).windowName, "ServiceTestDegas");
}

// The temporary folder holds no templates, so the user-diagnostics command stays disabled. The
// scheduled controller shows that the descriptor's commandId and the menu's id can differ: 65535
// in the descriptor, the menu base plus 20 from GetMenuCommandId.
TEST_F(ControllerTest, UserDiagnosticsNeedTemplatesPresentAtCreation) {
    CServiceTestController* c = CreateServiceTestController(*system, ctx, {}, kServiceUserDiag);
    EXPECT_FALSE(c->TemplatesPresent());
    EXPECT_FALSE(c->UpdateMenuItem());
    EXPECT_EQ(CServiceTestController::DefaultDescriptor(kServiceScheduled).commandId, 65535);
    auto* sched = CreateServiceTestController(*system, ctx, {}, kServiceScheduled);
    EXPECT_EQ(sched->GetMenuCommandId(), config->GetMenuIdBase() + 20);
}

// The service test window opens at the size the user left it at (the default size overrode it).
TEST_F(ControllerTest, TheWindowOpensAtTheSizeTheUserLeftItAt) {
    CServiceTestController* c = CreateServiceTestController(*system, ctx, {}, kServiceTest);
    BindServiceTestController(host, *c);
    // StorePlacement takes the edges left, top, right and bottom, while QRect takes a corner and a
    // size: 20, 10, 660, 430 is the window at (20, 10), 640 wide and 420 high.
    c->StorePlacement(20, 10, 20 + 640, 10 + 420, 1);
    host.serviceMode = true;
    host.commands[c->GetCommandId()]();
    ASSERT_NE(c->GetScriptFrame(), nullptr);
    EXPECT_EQ(c->GetScriptFrame()->Window()->Outer()->geometry(), QRect(20, 10, 640, 420));
}

TEST_F(ControllerTest, ChoosingTheCommandOpensTheWindowAndStartsOnceWhileRunning) {
    CServiceTestController* c = CreateServiceTestController(*system, ctx, {}, kServiceTest);
    BindServiceTestController(host, *c);
    // Checked with count before the calls below, because indexing a map with an unbound id would
    // add an empty entry instead of failing clearly.
    ASSERT_TRUE(host.commands.count(c->GetCommandId()));
    // Outside service mode the command is greyed: choosing it anyway opens nothing.
    host.commands[c->GetCommandId()]();
    EXPECT_EQ(c->GetScriptFrame(), nullptr);
    EXPECT_EQ(c->GetServiceWizard()->GetStateId(), 0);
    EXPECT_FALSE(config->IsBusy());

    host.serviceMode = true;
    host.commands[c->GetCommandId()]();
    ASSERT_NE(c->GetScriptFrame(), nullptr);
    ASSERT_NE(c->GetScriptFrame()->Window(), nullptr);
    EXPECT_TRUE(c->GetScriptFrame()->Window()->Outer()->isVisible()) << "the window shows";
    CServiceTestWizard* w = c->GetServiceWizard();
    EXPECT_EQ(w->GetStateId(), 1);
    EXPECT_TRUE(config->IsBusy());
    // The controller whose wizard runs keeps its command.
    SInstMenuState state;
    host.updates[c->GetCommandId()](state);
    EXPECT_TRUE(state.enabled);
    // The state object's address is kept: if the second choice started the wizard again, GetState
    // would no longer answer this same object.
    const CWizzardState* first = w->GetState();
    host.commands[c->GetCommandId()]();
    EXPECT_EQ(w->GetState(), first);
    // Cancel closes the wizard and frees the instrument.
    w->OnButton(3);
    EXPECT_EQ(w->GetStateId(), -1);
    EXPECT_FALSE(config->IsBusy());
}

TEST_F(ControllerTest, AScheduledRunMakesItsFilesFromTheTemplatesAndOpensTheWindow) {
    auto templ = store.Add(Path("tmpl.SVT"));
    AddSteps(templ->script, {"one"});
    // The schedule exists only after the diagnostic records are made, so this must come before
    // GetSchedule is dereferenced.
    system->CreateDiagnosticRecords(Path("userdiag"));
    ASSERT_NE(system->GetSchedule(), nullptr);
    CServiceTestController* c = CreateServiceTestController(*system, ctx, {}, kServiceScheduled);
    CScrScheduleDiagnosticData& schedule = *system->GetSchedule();
    // The same template is listed twice on purpose: the run must still make two separate files,
    // which the last check of the test compares by path.
    schedule.GetEntry(2).files = {templ->GetFileSpec(), templ->GetFileSpec()};
    schedule.GetEntry(2).promptEnabled = 1;
    schedule.GetEntry(2).promptMinutes = 30;
    auto* wizard = dynamic_cast<CSchedDiagWizard*>(c->GetServiceWizard());
    ASSERT_NE(wizard, nullptr);
    CSchedDiagStarter starter(*c);
    starter.StartScheduledRun(*system, schedule, 2);
    EXPECT_TRUE(wizard->IsPromptEnabled());
    EXPECT_EQ(wizard->GetPromptMinutes(), 30);
    ASSERT_NE(c->GetScriptFrame(), nullptr);
    // The first file runs; the second waits in the due list.
    EXPECT_EQ(wizard->GetStateId(), 2);
    ASSERT_EQ(wizard->DueList().size(), 1u);
    const std::string second = wizard->DueList().front().GetFullPath().ToUtf8();
    // rfind with position 0 can match only at the start, so a result of 0 means the path begins
    // with the schedule's folder.
    EXPECT_EQ(second.rfind(schedule.GetFolder(), 0), 0u) << second;
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_NE(wizard->GetSamplesData()->GetFileSpec(0).GetFullPath().ToUtf8(), second);
}

TEST_F(ControllerTest, TheRunDrivesTheHeadersActionsAndACancelDisablesThemFirst) {
    host.serviceMode = true;
    auto doc = store.Add(Path("a.SVT"));
    AddSteps(doc->script, {"one"});
    CServiceTestController* c = CreateServiceTestController(*system, ctx, {}, kServiceTest);
    c->OnMenuCommand();
    CServiceTestWizard* w = c->GetServiceWizard();
    // A sample must be open and marked as chosen before button 1 is pressed; the press then leads
    // to a run state, which the header uses as its interface.
    w->GetSamplesData()->OpenSample(0, doc->GetFileSpec(), kSvcAccessEdit, true);
    w->SetSamplesChosen(true);
    w->OnButton(1);
    ASSERT_NE(w->RunState(), nullptr);
    CWizardHeader* header = c->GetScriptFrame()->ScriptHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Interface(), w->RunState());
    EXPECT_TRUE(header->ActionButton(CWizardHeader::kSkip)->isEnabled());
    EXPECT_TRUE(header->ActionButton(CWizardHeader::kSuspend)->isEnabled());
    EXPECT_FALSE(header->ActionButton(CWizardHeader::kResume)->isEnabled());
    // The link is not pumped until the buttons have been checked, so they must go grey by the
    // Cancel call itself, without waiting for the instrument. Only the Pump below carries the
    // cancel message to the peer, which must count exactly one.
    w->RunState()->Cancel();
    for (int id : {CWizardHeader::kSkip, CWizardHeader::kSuspend, CWizardHeader::kResume})
        EXPECT_FALSE(header->ActionButton(id)->isEnabled()) << id;
    EXPECT_TRUE(w->GetSamplesData()->IsCancelled());
    pair.Pump();
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eCancel), 1);
}
