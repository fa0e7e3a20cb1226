// The analysis controllers: command ids, the enable rules, the window and its close.
#include "desktop/control/analysis_controller.h"

#include <gtest/gtest.h>

#include "control_test_support.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/tests/fake_menu_host.h"

using namespace ctest;

namespace {

// Two units share one profile and one scratch folder, which lets the tests compare them and let
// windows of one unit compete. The folder is declared first because the profile and the units take
// their paths from it, and so it is also destroyed last. The collected-data settings are reset for
// each test so that values set by an earlier one cannot leak in.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest()
        : profile(CStr::FromUtf8(dir.File("6573.ini"))),
          status(OperState(0, 0), nullptr),
          unit1(1, profile, dir.Path(), "6573"),
          unit2(2, profile, dir.Path(), "6573") {
        SCollectedDataSettings::Set(SCollectedDataSettings{});
    }
    // Each context points at the fixture's own objects, so controllers made from it must not
    // outlive the test. Only the unit's configuration differs between calls.
    CAnalysisWizardNormal::SContext Context(CInstConfigBase& config) {
        CAnalysisWizardNormal::SContext c;
        c.hub = &manager;
        c.config = &config;
        c.links.status = &status;
        c.links.requests = &requests;
        return c;
    }
    // The factory counts the frames it makes, which lets a test tell a newly opened window from
    // one that was only brought forward.
    std::function<std::unique_ptr<CInstrumentSystemFrame>()> Frames() {
        return [this] {
            ++framesMade;
            return std::make_unique<CInstrumentSystemFrame>();
        };
    }

    ScratchDir dir;
    CFileManager manager{CStr::FromUtf8("6573")};
    CProfileFile profile;
    CStatusSource status;
    FakeRequests requests;
    CInstConfigBase unit1, unit2;
    int framesMade = 0;
};

// The expected ids show both parts of the rule: unit 2 lies 100 above unit 1 in the same mode
// (4030 and 4130), and reference mode lies 13 above normal mode on the same unit (4130 and 4143).
TEST_F(ControllerTest, CommandIdsFollowTheUnit) {
    CAnalysisControllerBase a(&unit1, kModeNormal, Context(unit1), Frames());
    CAnalysisControllerBase b(&unit2, kModeNormal, Context(unit2), Frames());
    CAnalysisControllerBase r(&unit2, kModeReference, Context(unit2), Frames());
    EXPECT_EQ(a.GetCommandId(), 4030);
    EXPECT_EQ(b.GetCommandId(), 4130);
    EXPECT_EQ(r.GetCommandId(), 4143);
    EXPECT_EQ(framesMade, 0) << "analysis windows start closed";
}

// Both controllers work on unit 1, so the busy state set by the first one's window is what turns
// the second away. The refusal is seen in two ways: the warning arrives through the hook, and the
// frame count stays at 1.
TEST_F(ControllerTest, TheCommandOpensOneWindowAndHoldsTheInstrument) {
    CAnalysisControllerBase a(&unit1, kModeNormal, Context(unit1), Frames());
    CAnalysisControllerBase q(&unit1, kModeQuickStart, Context(unit1), Frames());
    std::vector<unsigned> warnings;
    q.m_ShowWarning = [&](unsigned id) { warnings.push_back(id); };
    a.OnMenuCommand();
    a.OnMenuCommand();
    EXPECT_EQ(framesMade, 1) << "the open window is brought to the top";
    EXPECT_EQ(a.Wizard()->GetStateId(), 1);
    EXPECT_TRUE(unit1.IsBusy());
    EXPECT_TRUE(a.UpdateMenuItem()) << "the active wizard keeps its own command";
    q.OnMenuCommand();
    EXPECT_EQ(warnings, std::vector<unsigned>{1994}) << "another window of a busy instrument";
    EXPECT_EQ(framesMade, 1);
    // Manual control overrides the exception for the active wizard, so even the window's own
    // command is disabled.
    unit1.SetManualControl(true);
    EXPECT_FALSE(a.UpdateMenuItem());
}

// Closing takes two calls here. The first is refused but presses cancel, which brings the wizard
// to state -1; the second is then allowed, and the unit is free again.
TEST_F(ControllerTest, ClosingARunningWindowGoesThroughTheWizardsButtons) {
    CAnalysisControllerBase a(&unit1, kModeNormal, Context(unit1), Frames());
    a.OnMenuCommand();
    auto bar = a.Wizard()->CreateButtonView();
    a.GetFrame()->m_pButtonBar = bar.get();
    a.Wizard()->SetupButtons(1);
    // On the sample page button 3 (cancel) is usable: the close presses it, the wizard ends.
    EXPECT_FALSE(a.CanClose());
    EXPECT_EQ(a.Wizard()->GetStateId(), -1);
    EXPECT_TRUE(a.CanClose()) << "without a bar the window closes at once";
    EXPECT_FALSE(unit1.IsBusy());
}

TEST_F(ControllerTest, TheReferenceWindowNeedsServiceMode) {
    bool service = false;
    // The mode is asked for through a callback that reads the local flag by reference, so the same
    // controller must notice the change without being made anew.
    CAnalysisControllerBase r(&unit1, kModeReference, Context(unit1), Frames(),
                              [&] { return service; });
    EXPECT_FALSE(r.UpdateMenuItem());
    service = true;
    EXPECT_TRUE(r.UpdateMenuItem());
}

// The file selector of the program, answering with a chosen file (or none: cancelled); it
// records the folder and filter of each choice, the shared host does the rest.
class ChoosingHost : public instrtest::CFakeInstrumentMenuHost {
public:
    std::string ChooseFile(int kind, unsigned, const std::string& folder, const std::string& filter,
                           const std::string&) override {
        // Kind, folder and filter are joined with blanks into one string, so a single comparison
        // checks all three.
        selections.push_back(std::to_string(kind) + " " + folder + " " + filter);
        return chosenFile;
    }
    std::vector<std::string> selections;
    std::string chosenFile;
};

// Counts its frames in the override, so a test can show that a command opened no window.
class PlainController : public CInstrumentControllerBase {
public:
    using CInstrumentControllerBase::CInstrumentControllerBase;
    std::unique_ptr<CInstrumentSystemFrame> CreateFrame() override {
        ++frames;
        return std::make_unique<CInstrumentSystemFrame>();
    }
    int frames = 0;
};

// The same command runs twice, first with an empty answer and then with a path. Cancelling must
// reach neither the handler nor the refresh; a chosen file must reach each of them once.
TEST_F(ControllerTest, TheDataFileCommandHandsTheChosenFileToTheInstrumentKind) {
    ChoosingHost host;
    SetInstrumentHost(&host);
    const CInstrumentControllerDescriptor d{7, 0, "DataFile", 0, 0, 0};
    PlainController c(&unit2, d, true);
    EXPECT_EQ(c.GetCommandId(), 7) << "a file command keeps its own id";
    std::vector<std::string> handled;
    int refreshed = 0;
    c.m_DataFileHandler = [&](const std::string& path) { handled.push_back(path); };
    c.m_RefreshView = [&] { ++refreshed; };
    c.OnMenuCommand();  // cancelled
    ASSERT_EQ(host.selections.size(), 1u);
    EXPECT_EQ(host.selections[0], "1 " + unit2.GetHardwareDir() + " *.DB3");
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(refreshed, 0);
    host.chosenFile = dir.File("run.DB3");
    c.OnMenuCommand();
    EXPECT_EQ(handled, std::vector<std::string>{dir.File("run.DB3")});
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(c.frames, 0) << "no window for a file command";
    // The host is a local of this test, so the registered pointer is cleared before the object
    // goes away.
    SetInstrumentHost(nullptr);
}

}  // namespace
