// The demonstration analyzer reached the way the program reaches it: the analyzers' start-up kind
// starts the configured unit, the started analyzer becomes an instrument system whose popup is
// inserted into the menu bar, and the popup's commands act on that analyzer (configuration, log
// window, manual control); its script channel feeds the system's script log monitor; a lost
// analyzer takes its popup with it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <map>

#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/core/tests/saved_env.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_init.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/scr_comm_transport.h"
#include "desktop/instrument/status_poller.h"
#include "desktop/instrument/tests/fake_menu_host.h"
#include "test_support.h"

using namespace instrtest;

namespace {

// The analyzer's system as the program makes it: it holds the configuration of the start-up
// object without owning it and runs the script log monitor on the poller's script channel.
class DemoSystem : public CInstrumentSystemBase {
public:
    explicit DemoSystem(CInstInit6573& init)
        : CInstrumentSystemBase(std::make_shared<CInstrumentComBase>()) {
        SetConfig(std::shared_ptr<CInstConfigBase>(std::shared_ptr<void>(), &init.Config()), 0);
        EnableBusyGate();
        CScrLogMonitor* monitor = CreateScriptLogMonitor(init.GetInstrument()->GetScriptChannel(),
                                                         MakeAnalyzerLogEntryHandler());
        if (monitor) monitor->Start();
    }
};

class DemoMenuTest : public ::testing::Test {
protected:
    SSavedEnv m_savedXdg;
    DemoMenuTest() : profile(CStr::FromUtf8(dir.File("6573.ini"))) {
        dir.Write("Hardware/6573.BIN", MakeImage("App 1.0"));
        profile.WriteString(CStr(u"private"), CStr(u"Units"), CStr(u"1"));
        profile.WriteString(CStr(u"Unit 1"), CStr(u"Serial"), CStr(u"DEMO01"));
        // The restart registration goes to the scratch folder's config, not the user's.
        m_savedXdg = SetEnvSaved("XDG_CONFIG_HOME", dir.File("config"));
        CInstConfigBase::SetTokenFolder(dir.File("tokens"));
        SetInstrumentHost(&host);
        CInitStartupType::ResetAll();
    }
    ~DemoMenuTest() override {
        CInitStartupType::ResetAll();
        while (IsRunOnceHeld()) ReleaseRunOnce();
        SetInstrumentHost(nullptr);
        CInstrumentSystemBase::SetLogWindowOpener(nullptr);
        CInstConfigBase::SetConfigureHandler(nullptr);
        CInstConfigBase::SetTokenFolder("");
        RestoreEnv(m_savedXdg);
    }
    bool RunUntil(const std::function<bool()>& done, uint32_t maxMs) {
        for (uint32_t t = 0; t <= maxMs; t += 100) {
            if (done()) return true;
            clock.Advance(100);
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return done();
    }

    LinkClock clock;
    TempDir dir;
    CProfileFile profile;
    CFakeInstrumentMenuHost host;
};

}  // namespace

TEST_F(DemoMenuTest, TheStartedDemoAnalyzersPopupCommandsActOnIt) {
    TestApp();
    SInstInitHooks hooks;
    std::vector<unsigned> messages;
    hooks.showMessage = [&](unsigned id, const std::string&) { messages.push_back(id); };
    hooks.started = [](CInstInit6573& init) {
        CInitStartupType::Get(0).AddSystem(init.GetIndex() - 1, std::make_unique<DemoSystem>(init),
                                           CInitStartupAnalyzer::kMenuValue);
    };
    CAnalyzerStarter starter(
        [this](uint16_t index) {
            return std::make_unique<CInstConfigBase>(index, profile, dir.Path(), "6573");
        },
        hooks);
    // The systems go before the starter that owns their links, whatever way the test ends.
    struct SDropSystems {
        ~SDropSystems() { CInitStartupType::ResetAll(); }
    } dropSystems;
    CInitStartupType::Get(0).Begin(CAnalyzerStarter::kMaxUnits, profile, {},
                                   [&starter](uint16_t units) { starter.Start(units); });
    ASSERT_TRUE(RunUntil([] { return CInitStartupType::Get(0).GetSystem(0) != nullptr; }, 30000))
        << "messages " << messages.size();
    CInstrumentSystemBase* system = CInitStartupType::Get(0).GetSystem(0);
    ASSERT_EQ(host.inserted.size(), 1u);
    EXPECT_EQ(host.inserted[0].base, 4000);

    // Configuration: the dialog gets this analyzer's configuration with what the demo reported.
    std::string configured;
    CInstConfigBase::SetConfigureHandler(
        [&](CInstConfigBase& c) { configured = c.GetSerialNumber() + " " + c.GetAppVersion(); });
    host.commands.at(4003)();
    EXPECT_EQ(configured, "DEMO01 Demo Application");

    // The log window shows this analyzer's log.
    CInstLog* opened = nullptr;
    CInstrumentSystemBase::SetLogWindowOpener(
        [&](CInstrumentSystemBase& s) { opened = s.GetLog().get(); });
    host.commands.at(4004)();
    EXPECT_EQ(opened, system->GetLog().get());

    // Manual control on: checked, and the instrument window is asked for.
    host.commands.at(4000)();
    SInstMenuState state;
    host.updates.at(4000)(state);
    EXPECT_TRUE(state.checked);
    EXPECT_EQ(host.posted, (std::vector<int32_t>{4001}));

    // The script channel of the demo is polled; the monitor follows its log range.
    CScrCommTransport* script = starter.Running()[0]->GetInstrument()->GetScriptChannel();
    ASSERT_NE(script, nullptr);
    RunUntil([&] { return script->HasStatus(); }, 3000);
    EXPECT_TRUE(script->HasStatus());
    ASSERT_NE(system->GetScriptLogMonitor(), nullptr);
    EXPECT_FALSE(system->GetScriptLogMonitor()->IsRequestPending());

    // Lost: noted, popup removed, slot emptied.
    system->OnInstrumentLost(false, true);
    EXPECT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.deleted.size(), 1u);
    EXPECT_EQ(CInitStartupType::Get(0).GetSystem(0), nullptr);
    EXPECT_TRUE(host.commands.empty());
}
