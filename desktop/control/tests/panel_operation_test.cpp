#include "desktop/control/panel_operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/control/tests/control_test_support.h"

namespace {

// The record as the analyzer reports an operation its front panel began: running, its text id
// and the number of the operator prompt standing (0 for none).
CComOperTypes::SOperationState PanelState(uint32_t operation, uint16_t prompt) {
    CComOperTypes::SOperationState s = OperState(operation != 0 ? 1 : 0, 0);
    Put(s, CStatusSource::kPanelOperation, operation);
    Put(s, CStatusSource::kOperatorPrompt, prompt);
    return s;
}

struct Seen {
    std::vector<std::string> events;  // log lines, "show: ..." and "hide"
    int enters = 0;
    bool sendOk = true;
    CPanelOperationWatch::SHooks Hooks() {
        CPanelOperationWatch::SHooks h;
        h.log = [this](const CStr& l) { events.push_back(l.ToUtf8()); };
        h.showPrompt = [this](const CStr& t) { events.push_back("show: " + t.ToUtf8()); };
        h.hidePrompt = [this]() { events.push_back("hide"); };
        h.sendEnter = [this]() {
            ++enters;
            return sendOk;
        };
        return h;
    }
};

// A desktop that links while the panel's System Check (4506) waits at a prompt sees the check
// and its prompt at once; the prompt answered at the panel goes, the next one comes, and the end
// of the check is logged once.
TEST(PanelOperationWatch,
     ADiagnosticRunningWhenTheDesktopLinksIsLoggedAndItsPromptsFollowThePanel) {
    CStatusSource source(PanelState(4506, 7), nullptr);
    Seen seen;
    CPanelOperationWatch watch(&source, seen.Hooks());
    EXPECT_EQ(watch.Operation(), 4506u);
    EXPECT_TRUE(watch.PromptShown());
    source.Update(PanelState(4506, 0));  // answered at the panel
    source.Update(PanelState(4506, 0));
    source.Update(PanelState(4506, 9));  // two prompts later: a poll in between saw the first only
    source.Update(PanelState(0, 0));
    source.Update(OperState(0, 0));
    const std::string prompt =
        "show: System Check at the analyzer waits for the operator: do what its front panel "
        "asks, then choose Continue (here or at the panel).";
    EXPECT_EQ(seen.events, (std::vector<std::string>{
                               "System Check started at the analyzer's front panel.", prompt,
                               "hide", prompt, "hide", "System Check ended at the analyzer."}));
    EXPECT_EQ(seen.enters, 0);
}

// Two prompts in a row, each answered from the desktop: one Enter per prompt, however often the
// operator chooses Continue, and none while no prompt stands.
TEST(PanelOperationWatch, EachPromptIsAnsweredFromTheDesktopWithOneEnter) {
    CStatusSource source(PanelState(4505, 0), nullptr);
    Seen seen;
    CPanelOperationWatch watch(&source, seen.Hooks());
    EXPECT_FALSE(watch.Answer());
    source.Update(PanelState(4505, 1));
    EXPECT_TRUE(watch.Answer());
    EXPECT_FALSE(watch.Answer());
    source.Update(PanelState(4505, 2));  // the next prompt, before a poll saw the first go
    EXPECT_TRUE(watch.Answer());
    EXPECT_EQ(seen.enters, 2);
    EXPECT_EQ(std::count(seen.events.begin(), seen.events.end(),
                         "System Leak Test: the operator's prompt was answered from 6573."),
              2);
    // An Enter the link could not send is not counted as an answer: it may be chosen again.
    source.Update(PanelState(4505, 3));
    seen.sendOk = false;
    EXPECT_FALSE(watch.Answer());
    seen.sendOk = true;
    EXPECT_TRUE(watch.Answer());
}

// Operations of the panel one after the other, and ones the desktop started (no panel operation in
// the record): each panel operation's end before the next one's start; the desktop's own run is
// not the watcher's; an unnamed operation is logged by its number.
TEST(PanelOperationWatch, EveryPanelOperationIsLoggedOnceFromStartToEnd) {
    CStatusSource source(OperState(0, 0), nullptr);
    Seen seen;
    CPanelOperationWatch watch(&source, seen.Hooks());
    source.Update(OperState(1, 0));  // the desktop's own analysis
    source.Update(OperState(2, 3));
    source.Update(PanelState(3404, 0));
    source.Update(PanelState(3404, 0));
    source.Update(PanelState(3401, 0));
    source.Update(PanelState(9999, 0));
    source.Update(OperState(0, 0));
    EXPECT_EQ(seen.events, (std::vector<std::string>{
                               "Analysis started at the analyzer's front panel.",
                               "Analysis ended at the analyzer.",
                               "Po started at the analyzer's front panel.",
                               "Po ended at the analyzer.",
                               "Operation 9999 started at the analyzer's front panel.",
                               "Operation 9999 ended at the analyzer.",
                           }));
}

}  // namespace
