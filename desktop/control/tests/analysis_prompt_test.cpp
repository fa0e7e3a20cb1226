// Which ports an action's prompt offers, and what its OK does.
#include "desktop/control/analysis_prompt.h"

#include <gtest/gtest.h>

#include "control_test_support.h"
#include "desktop/sample/sample_parts.h"

using namespace ctest;

namespace {

// Records each action as a number in call order: 0 cancel, 1 suspend, 2 resume, 3 skip. Port
// status is read from the live sample list, where kind 2 asks for suspended and any other kind for
// running, so a state set by a test is seen at once.
class FakeIface : public CAnalysisStateInterface {
public:
    explicit FakeIface(CGasAnalysisSamplesData& s) : m_s(s) {}
    void Cancel() override { calls.push_back(0); }
    void Suspend() override { calls.push_back(1); }
    void ResumeAnalysis() override { calls.push_back(2); }
    void Skip() override { calls.push_back(3); }
    bool IsPortInStatus(int kind, uint16_t port) const override {
        const uint16_t s = m_s.GetPortState(port);
        return kind == 2 ? s == kPortSuspended : s == kPortRunning;
    }
    std::vector<int> calls;

private:
    CGasAnalysisSamplesData& m_s;
};

// Of eight ports the first three hold samples, one each running, suspended and done; the other
// five stay empty. This gives the prompt one port of each sort to sort out.
class PromptTest : public ::testing::Test {
protected:
    PromptTest() {
        SCollectedDataSettings::Set(SCollectedDataSettings{});
        RegisterSampleParts();
        for (uint16_t p = 0; p < 3; ++p) {
            const CFileSpec fileSpec = dir.FileSpecOf("p" + std::to_string(p) + ".smp");
            samples.SetSample(
                p, std::make_shared<CGasAdsSample>(&manager, fileSpec, kAccessExclusive));
        }
        samples.SetPortState(0, kPortRunning);
        samples.SetPortState(1, kPortSuspended);
        samples.SetPortState(2, kPortDone);
    }
    ScratchDir dir;
    CFileManager manager{CStr::FromUtf8("6573")};
    CGasAnalysisSamplesData samples{&manager, 8};
    FakeIface iface{samples};
};

// Cancel and skip accept a suspended port but do not tick it in advance, so the analyst has to add
// it; the running port is ticked from the start. Resume is the reverse of suspend, and a finished
// port is offered for nothing.
TEST_F(PromptTest, EachActionOffersThePortsItSuits) {
    struct Case {
        int32_t kind;
        bool enabled[3];
        bool ticked[3];
    };
    const Case cases[] = {
        {CAnalysisStatePromptBase::kCancel, {true, true, false}, {true, false, false}},
        {CAnalysisStatePromptBase::kSuspend, {true, false, false}, {true, false, false}},
        {CAnalysisStatePromptBase::kResume, {false, true, false}, {false, true, false}},
        {CAnalysisStatePromptBase::kSkip, {true, true, false}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CAnalysisStatePromptBase prompt(&iface, samples, c.kind);
        EXPECT_EQ(prompt.GetTemplate(), CAnalysisStatePromptBase::kTemplatePorts);
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(prompt.Box(n).enabled, c.enabled[n]) << "port " << n;
            EXPECT_EQ(prompt.Box(n).ticked, c.ticked[n]) << "port " << n;
        }
        // Index 5 is the last of the six boxes, and its port has no sample: the box is there but
        // cannot be used.
        EXPECT_TRUE(prompt.Box(5).shown) << "eight ports: six boxes";
        EXPECT_FALSE(prompt.Box(5).enabled) << "a port without sample";
    }
}

// Port 1 is suspended, so its box is disabled for this action and the tick is ignored. With port 0
// cleared nothing is chosen, and OK must fail without calling the interface; ticking port 0 again
// lets exactly one suspend through.
TEST_F(PromptTest, NoTickedPortMeansNoAction) {
    CAnalysisStatePromptBase prompt(&iface, samples, CAnalysisStatePromptBase::kSuspend);
    prompt.Tick(0, false);
    prompt.Tick(1, true);  // disabled: stays clear
    EXPECT_FALSE(prompt.OnOK());
    EXPECT_TRUE(iface.calls.empty());
    prompt.Tick(0, true);
    EXPECT_TRUE(prompt.OnOK());
    EXPECT_EQ(iface.calls, std::vector<int>{1});
}

// The port has a running state but no sample, and the prompt still acts: with one port the choice
// is made for the analyst, and port 0 is marked as chosen after OK.
TEST_F(PromptTest, ASinglePortListAsksNoPortsAndActsOnTheCurrentOne) {
    CGasAnalysisSamplesData one(&manager, 1);
    one.SetPortState(0, kPortRunning);
    FakeIface single(one);
    CAnalysisStatePromptBase prompt(&single, one, CAnalysisStatePromptBase::kCancel);
    EXPECT_EQ(prompt.GetTemplate(), CAnalysisStatePromptBase::kTemplatePlain);
    EXPECT_TRUE(prompt.OnOK());
    EXPECT_TRUE(prompt.Chosen()[0]);
    EXPECT_EQ(single.calls, std::vector<int>{0});
}

}  // namespace
