// The status poller against a controller end whose answers the test controls.
#include "desktop/instrument/status_poller.h"

#include <gtest/gtest.h>

#include "desktop/instrument/inst_init_base.h"
#include "linklib/comlocal.h"
#include "test_support.h"

using namespace instrtest;

namespace {

struct PollerOwner : CCommInstInitBase {
    std::vector<unsigned long> noResponse;
    // OnNoResponse returns true from this count on, which tells the poller to give up.
    unsigned long giveUpAt = 12;
    std::string GetInstName() const override { return "Unit 1"; }
    void OnStartupDone(bool) override {}
    void Abort() override {}
    void ShowMessage(unsigned) override {}
    bool OnNoResponse(unsigned long count) override {
        noResponse.push_back(count);
        return count >= giveUpAt;
    }
};

struct PollerSeen : CInstrument::CObserver {
    int manual = 0;
    std::vector<int> oper;
    void OnManualStatus(const CComManualTypes::SFullHardwareState&) override { ++manual; }
    void OnOperationState(const CComOperTypes::SOperationState& s) override {
        // The test controller fills each operation-state reply with the number of the request it
        // answers, so this list shows which requests were answered.
        oper.push_back(static_cast<unsigned char>(s.bytes[0]));
    }
};

class PollerTest : public ::testing::Test {
protected:
    // The link is brought up before the handlers are set and the poller is made, so the counts
    // hold the poller's requests only. Channel 2 answers for the full status, channel 3 for the
    // operation state.
    PollerTest() {
        CCommPhysicalLocal::Join(desktopPhys, controllerPhys);
        for (int c = 0; c < 4; ++c)
            controller.push_back(std::make_unique<RecordingChannel>(&controllerLink, c));
        desktopLink.Init();
        Pump();
        controller[2]->onMessage = [this](unsigned char id, const Bytes&) {
            // Counted before the decision to answer, so dropped requests count as asked.
            ++fullAsked;
            if (id == 0 && Answer(dropFull)) controller[2]->Queue(100, Bytes(116, 0));
        };
        controller[3]->onMessage = [this](unsigned char id, const Bytes&) {
            ++operAsked;
            if (id == 0 && Answer(dropOper))
                controller[3]->Queue(100, Bytes(100, static_cast<char>(operAsked)));
        };
        poller =
            std::make_unique<CInstrument>(&owner, CComManualTypes::SFullHardwareState{}, &manual,
                                          CComOperTypes::SOperationState{}, &oper, nullptr);
        poller->AddObserver(&seen);
    }
    // Takes the counter by reference and uses up one drop for each request left unanswered.
    // Silence is looked at first and uses up none.
    bool Answer(int& drops) {
        if (silent) return false;
        if (drops > 0) {
            --drops;
            return false;
        }
        return true;
    }
    void Pump() { CCommPhysicalLocal::Pump(desktopPhys, controllerPhys); }
    // Runs `ms` of link time in 100 ms steps, the link moving after each.
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 100) {
            clock.Advance(100);
            Pump();
        }
    }

    LinkClock clock;
    CCommPhysicalLocal desktopPhys, controllerPhys;
    CCommDataLink desktopLink{&desktopPhys}, controllerLink{&controllerPhys};
    std::vector<std::unique_ptr<RecordingChannel>> controller;
    CComManualFE manual{&desktopLink};
    CComOperFE oper{&desktopLink};
    PollerOwner owner;
    PollerSeen seen;
    // Declared after the links, front ends, owner and observer it points to, so it is destroyed
    // before them.
    std::unique_ptr<CInstrument> poller;
    int fullAsked = 0, operAsked = 0;
    int dropFull = 0, dropOper = 0;
    bool silent = false;
};

}  // namespace

TEST_F(PollerTest, OnePairPerTickFromAPromptController) {
    // 5000 ms at one tick every 500 ms makes ten ticks, and each must bring exactly one request
    // and one answer of both kinds.
    Run(5000);
    EXPECT_EQ(fullAsked, 10);
    EXPECT_EQ(operAsked, 10);
    EXPECT_EQ(seen.manual, 10);
    EXPECT_EQ(seen.oper.size(), 10u);
    EXPECT_LE(poller->GetUnansweredTicks(), 1u);
    EXPECT_TRUE(owner.noResponse.empty());
}

TEST_F(PollerTest, ASilentControllerIsReportedEverySeventhTickAndGivenUpAtTheTwelfth) {
    silent = true;
    // 3500 ms is seven ticks, so exactly one report is due, and the next 3500 ms bring the second.
    Run(3500);
    EXPECT_EQ(owner.noResponse, std::vector<unsigned long>{1});
    Run(3500);
    EXPECT_EQ(owner.noResponse, (std::vector<unsigned long>{1, 2}));
    // Another 60000 ms would be 120 ticks and 17 more reports; the list stops at twelve because
    // the owner's true ended the polling.
    Run(60000);
    ASSERT_EQ(owner.noResponse.size(), 12u);
    EXPECT_EQ(owner.noResponse.back(), 12u);
    EXPECT_FALSE(poller->IsPolling());
    EXPECT_LE(manual.Outstanding(), 1u) << "asking again must not pile up waiting requests";
}

TEST_F(PollerTest, ALostReplyIsAskedAgainAndPollingGoesOn) {
    dropFull = 1;  // the first full-status request goes unanswered
    dropOper = 1;  // and so does the first operation-state request
    Run(10000);
    // 10000 ms is twenty ticks, so ten answers leave room for those spent waiting on the two lost
    // replies.
    EXPECT_GE(seen.oper.size(), 10u);
    EXPECT_TRUE(owner.noResponse.empty()) << "a lost reply is not a lost analyzer";
    EXPECT_EQ(manual.Outstanding() + oper.Outstanding(), 0u);
}

TEST_F(PollerTest, AnAnswerAfterSilencesResetsTheCounts) {
    silent = true;
    Run(7000);
    ASSERT_EQ(owner.noResponse.size(), 2u);
    silent = false;
    Run(4000);
    EXPECT_EQ(poller->GetSilences(), 0u);
    EXPECT_FALSE(seen.oper.empty());
    // Seven more ticks would bring a third report if the count of unanswered ticks had not started
    // afresh with the answers.
    Run(3500);
    EXPECT_EQ(owner.noResponse.size(), 2u);
}

TEST_F(PollerTest, AFullStatusWithoutOperationStateAsksNoSecondFullStatus) {
    dropOper = 1000;
    // Five ticks, short of the seventh at which silence is reported. The pair stays open while its
    // second half is missing, so no new full status may go out.
    Run(2500);
    EXPECT_EQ(fullAsked, 1);
    EXPECT_TRUE(poller->IsPollOutstanding());
}
