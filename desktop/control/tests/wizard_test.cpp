// The wizard engine: the transition table, the button model and the saved state id.
#include "desktop/control/wizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by the tests and not reset between them, so a test that compares the list clears it just
// before the part it checks.
std::vector<std::string> g_events;

class RecState : public CWizzardState {
public:
    RecState(CWizzardStateMgr* parent, int id) : CWizzardState(parent), m_id(id) {}
    // Logging the destruction as well as Leave() lets a test see that the old state object is gone
    // before the next one is entered.
    ~RecState() override { g_events.push_back("delete " + std::to_string(m_id)); }
    void Enter() override {
        CWizzardState::Enter();
        g_events.push_back("enter " + std::to_string(m_id));
    }
    void Leave() override {
        CWizzardState::Leave();
        g_events.push_back("leave " + std::to_string(m_id));
    }
    void OnButton1() override { g_events.push_back("b1 in " + std::to_string(m_id)); }

private:
    int m_id;
};

class TestWizard : public CWizzardHandler {
public:
    std::unique_ptr<CWizzardState> CreateState(int16_t id) override {
        if (id == 9) return nullptr;  // a target without a state object
        return std::make_unique<RecState>(this, id);
    }
    void SaveState() override { ++saves; }
    int saves = 0;
};

TEST(WizardEngine, KeysFollowTheFirstMatchingRowAndTargetZeroEnds) {
    TestWizard w;
    w.OnKey(0);  // empty table
    EXPECT_EQ(w.GetStateId(), -1);
    w.AddTransition(0, 0, 1);
    w.AddTransition(1, 1, 2);
    w.AddTransition(1, 1, 3);  // shadowed by the row before
    w.AddTransition(2, 3, 0);
    w.AddTransition(2, 4, 9);
    // The wizard's id is still -1, so the row that starts at id 0 does not match although its key
    // is 0.
    w.OnKey(0);
    EXPECT_EQ(w.GetStateId(), -1) << "no row matches while no state is current";
    // Puts the wizard at id 0 without a state object. The next key 0 then takes the row (0, 0, 1),
    // and "enter 1" is the first event, with no "leave" before it.
    w.SetState(nullptr, 0, false);
    g_events.clear();
    w.OnKey(0);
    EXPECT_EQ(w.GetStateId(), 1);
    w.OnKey(1);
    EXPECT_EQ(w.GetStateId(), 2) << "the first row added wins";
    EXPECT_EQ(g_events, (std::vector<std::string>{"enter 1", "leave 1", "delete 1", "enter 2"}));
    // Cut down to 16 bits, 65539 would become 3, and the row (2, 3, 0) would end the wizard. The
    // id staying at 2 shows that the key is not truncated.
    w.OnKey(65536 + 3);  // outside 16 bits: no row
    w.OnKey(-1);
    EXPECT_EQ(w.GetStateId(), 2);
    w.OnKey(7);  // no row
    EXPECT_EQ(w.GetStateId(), 2);
    // Takes the row (2, 3, 0): target 0 drops the state object and sets the id back to -1.
    w.OnKey(3);
    EXPECT_EQ(w.GetStateId(), -1);
    EXPECT_EQ(w.GetState(), nullptr);
    EXPECT_EQ(w.GetStatus(), 0);
}

TEST(WizardEngine, AFactoryWithoutStateParksTheWizardAtTheId) {
    TestWizard w;
    w.AddTransition(2, 4, 9);
    w.SetState(std::make_unique<RecState>(&w, 2), 2, true);
    // The row (2, 4, 9) leads to the id for which CreateState() returns null. The move still
    // counts, so GetStateId() gives 9 while GetState() is null.
    w.OnKey(4);
    EXPECT_EQ(w.GetStateId(), 9);
    EXPECT_EQ(w.GetState(), nullptr);
}

// A state that finds on entering that it cannot go on and sends a key at once.
class GiveUpState : public RecState {
public:
    GiveUpState(CWizzardHandler* parent, int id) : RecState(parent, id), m_pWizard(parent) {}
    void Enter() override {
        RecState::Enter();
        // Were the key acted on inside this call, the engine would delete this object while its
        // Enter() is still running, and the GetStatus() below would read freed memory.
        m_pWizard->OnKey(3);
        // Still whole after the key: the engine takes it once this returns.
        g_events.push_back("entered " + std::to_string(GetStatus()));
    }

private:
    CWizzardHandler* m_pWizard;
};

class GiveUpWizard : public TestWizard {
public:
    // Only id 2 sends a key on entering. Id 1 gets a plain RecState, so the chain 1, 2, 1 comes to
    // rest.
    std::unique_ptr<CWizzardState> CreateState(int16_t id) override {
        if (id == 2) return std::make_unique<GiveUpState>(this, id);
        return TestWizard::CreateState(id);
    }
};

TEST(WizardEngine, AKeySentWhileEnteringIsTakenAfterTheEntering) {
    GiveUpWizard w;
    w.AddTransition(1, 1, 2);
    w.AddTransition(2, 3, 1);
    w.SetState(std::make_unique<RecState>(&w, 1), 1, true);
    g_events.clear();
    // One call makes two moves: key 1 leads from 1 to 2, then the key 3 held back during Enter()
    // leads from 2 to 1.
    w.OnKey(1);
    EXPECT_EQ(w.GetStateId(), 1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"leave 1", "delete 1", "enter 2", "entered 3",
                                                  "leave 2", "delete 2", "enter 1"}));
    // Later keys go straight through again.
    g_events.clear();
    w.AddTransition(1, 5, 4);
    w.OnKey(5);
    EXPECT_EQ(w.GetStateId(), 4);
}

TEST(WizardEngine, ButtonsGoToTheCurrentStateAndTheBarFollowsTheFlags) {
    TestWizard w;
    auto bar = w.CreateButtonView();
    EXPECT_EQ(bar->GetDefault(), 1) << "the forward button is the default";
    w.SetState(std::make_unique<RecState>(&w, 5), 5, true);
    g_events.clear();
    bar->OnClick(501);
    EXPECT_EQ(g_events, std::vector<std::string>{"b1 in 5"});
    w.SetButtonEnabled(1, false);
    EXPECT_FALSE(bar->Button(1).enabled);
    EXPECT_EQ(bar->GetDefault(), -1) << "a disabled default is forgotten";
    // Disabling the default button only clears the choice; UpdateButtons() makes a new one. With
    // button 1 disabled it picks 0, and once 0 is hidden as well it picks 2.
    w.UpdateButtons();
    EXPECT_EQ(bar->GetDefault(), 0);
    g_events.clear();
    bar->OnClick(501);  // disabled
    bar->OnClick(504);  // not a wizard button
    EXPECT_TRUE(g_events.empty());
    w.SetButtonVisible(0, false);
    w.SetButtonVisible(7, false);  // ignored
    w.UpdateButtons();
    EXPECT_EQ(bar->GetDefault(), 2);
    EXPECT_FALSE(bar->Button(0).shown);
    w.SetButtonText(3, CStr::FromUtf8("Stop"));
    EXPECT_EQ(bar->Button(3).text.ToUtf8(), "Stop");
    // Ending the wizard lets the bar go and asks the frame to close.
    w.Leave();
    EXPECT_TRUE(w.CloseRequested());
    EXPECT_EQ(w.GetButtonView(), nullptr);
    g_events.clear();
    bar->OnClick(502);
    EXPECT_TRUE(g_events.empty());
}

TEST(WizardEngine, TheStateIdIsSavedAndReadBackWithoutRebuildingTheState) {
    TestWizard w;
    w.SetState(std::make_unique<RecState>(&w, 2), 2, true);
    COutStream out;
    w.WriteState(out);
    // The id is written as two bytes, low byte first, so 2 becomes {2, 0}.
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{2, 0}));
    TestWizard r;
    // Starts from a different id with a live state, so the test shows that reading replaces the id
    // and also drops the old object.
    r.SetState(std::make_unique<RecState>(&r, 1), 1, true);
    CInStream in(out.Bytes());
    r.ReadState(in);
    EXPECT_EQ(r.GetStateId(), 2);
    EXPECT_EQ(r.GetState(), nullptr);
}

}  // namespace
