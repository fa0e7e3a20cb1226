// A calibration run through its controller and the wizard engine, as the program runs it: the
// menu command opens the window, the bar's clicks reach the state machine, the analyzer's
// reports move it, and the window closes when the machine has left.
#include <gtest/gtest.h>

#include "cal_fakes.h"
#include "desktop/control/calibration/cal_controllers.h"

using namespace caltest;

namespace {

// Each test drives a real controller and wizard machine, with fakes only at the edges: `link`
// collects the requests sent, `host` answers questions and rights, and `store` holds the saved
// record. The store belongs to the fixture, not the controller, so a second controller in the same
// test finds what the first one saved.
class CalControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = std::make_unique<CCalSystem>(
            &manager, CFileSpec(CStr::FromUtf8(dir.File("calS1.dat"))), host, link, true);
    }
    // `lastStatus` is the operation status the machine sees at construction: 0 means the analyzer
    // is idle and a saved run is not resumed, 1 means it still runs one.
    std::unique_ptr<CCalController> Servo(uint32_t lastStatus = 0) {
        auto machine = std::make_unique<CCalExtendedWizard>(
            *system, store, CCalExtendedWizard::eDosingServo, lastStatus);
        // Taken before the move below empties `machine`; the menu predicate uses it while the
        // controller owns the machine.
        CCalExtendedWizard* m = machine.get();
        const auto type = CCalExtendedWizard::eDosingServo;
        CInstrumentControllerDescriptor d{
            static_cast<uint16_t>(CCalExtendedWizard::CommandId(type)),
            0,
            "CalWindow",
            30100,
            0,
            0};
        return std::make_unique<CCalController>(
            nullptr, d, std::move(machine), [m] { return m->MenuEnabled(); },
            [this] {
                ++framesMade;
                return std::make_unique<CInstrumentSystemFrame>();
            });
    }

    CQuietSink quiet;
    CScratch dir;
    CFileManager manager{CStr::FromUtf8("6573")};
    CFakeHost host;
    CFakeLink link;
    CMemoryStore store;
    // Declared after the manager, host and link it is built on, so it is destroyed before them.
    std::unique_ptr<CCalSystem> system;
    int framesMade = 0;
};

TEST_F(CalControllerTest, ACalibrationRunsFromTheMenuToItsRecordThroughTheBar) {
    auto c = Servo();
    // Building the controller on an idle analyzer opens no window; only the menu command does.
    EXPECT_EQ(framesMade, 0);
    c->OnMenuCommand();
    ASSERT_EQ(framesMade, 1);
    CCalWizardHandler* w = c->Wizard();
    CWizzardButtonView* bar = c->GetFrame()->m_pButtonBar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(w->Machine().State(), CCalExtendedWizard::eReady);
    // The bar mirrors the machine.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(bar->Button(n).shown, w->Machine().Button(n).visible) << n;
        EXPECT_EQ(bar->Button(n).enabled, w->Machine().Button(n).enabled) << n;
    }
    EXPECT_EQ(bar->Button(0).text,
              CStr::CStrFromResource(static_cast<unsigned>(w->Machine().Button(0).caption)));
    EXPECT_EQ(bar->GetDefault(), 0) << "calibrations move forward with button 0";

    // Click id 500 is button 0 of the bar, which starts the run from the ready state.
    bar->OnClick(500);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"dosing"}));
    EXPECT_EQ(w->Machine().State(), CCalExtendedWizard::eRunning);
    EXPECT_EQ(bar->Button(0).enabled, w->Machine().Button(0).enabled);
    // Running, then finished. The finish alone does not end the run: the machine leaves only at
    // the idle status 0 sent below.
    for (uint32_t s : {1u, 2u}) w->OnOperationState(s);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"reqcal", "done"}));
    EXPECT_FALSE(w->CloseRequested());
    w->OnOperationState(0);
    EXPECT_FALSE(w->IsActive());
    EXPECT_TRUE(w->CloseRequested()) << "the window closes when the machine has left";
    EXPECT_EQ(host.busy, 0);

    // The window goes; the command opens a fresh run.
    c->OnFrameClosed(false);
    c->OnMenuCommand();
    EXPECT_EQ(framesMade, 2);
    // `w` is still valid because the wizard outlives its window, whereas the bar is fetched again
    // from the new frame.
    EXPECT_EQ(w->Machine().State(), CCalExtendedWizard::eReady);
    EXPECT_NE(c->GetFrame()->m_pButtonBar->GetHandler(), nullptr);
}

TEST_F(CalControllerTest, ClosingARunningWindowGoesThroughTheCancelConfirmation) {
    auto c = Servo();
    c->OnMenuCommand();
    c->GetFrame()->m_pButtonBar->OnClick(500);
    // Drops the start request, so the later checks see only what closing sends.
    link.Take();
    host.confirmCancel = false;
    EXPECT_FALSE(c->CanClose());
    EXPECT_EQ(host.asked.size(), 1u) << "the close asked the machine's cancel question";
    EXPECT_TRUE(link.Take().empty()) << "declined: nothing is sent";
    EXPECT_TRUE(c->Wizard()->IsActive());
    host.confirmCancel = true;
    // Still false after the user agrees: the cancel has only been sent, and the window must stay
    // until the machine has left.
    EXPECT_FALSE(c->CanClose());
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"cancel"}));
}

TEST_F(CalControllerTest, TheMenuFollowsTheMachineAndARunningCalibrationReopens) {
    auto c = Servo();
    std::vector<unsigned> warnings;
    c->m_ShowWarning = [&](unsigned id) { warnings.push_back(id); };
    host.rights = false;
    c->OnMenuCommand();
    EXPECT_EQ(warnings, (std::vector<unsigned>{1994}));
    EXPECT_EQ(framesMade, 0);
    host.rights = true;
    c->OnMenuCommand();
    c->GetFrame()->m_pButtonBar->OnClick(500);
    host.rights = false;
    EXPECT_TRUE(c->UpdateMenuItem()) << "a running calibration's command stays enabled";
    // Destroyed without leaving the run, so the store keeps the record in its running state.
    c.reset();  // the program ends while the analyzer runs the calibration

    // Counts only the second controller's windows from here.
    framesMade = 0;
    // Status 1 together with the saved running state resumes the run in construction, with no menu
    // command and with the rights still withdrawn.
    auto again = Servo(1);
    EXPECT_EQ(framesMade, 1) << "the window reopens at once";
    EXPECT_EQ(again->Wizard()->Machine().State(), CCalExtendedWizard::eRunning);
    ASSERT_NE(again->GetFrame()->m_pButtonBar, nullptr);
    EXPECT_EQ(again->GetFrame()->m_pButtonBar->Button(3).enabled,
              again->Wizard()->Machine().Button(3).enabled);
}

}  // namespace
