// The script status strip: the share of steps done, the end of a script, and the wait-time text
// of a timed wait with its refresh, suspended and resumed.
#include "desktop/scripts/service/scr_wnd_status.h"

#include <gtest/gtest.h>

#include "service_test_support.h"

using namespace svctest;

namespace {

// The script has eight steps counted from 0: a, b and c are 0 to 2, the timed wait is 3, and e to
// h are 4 to 7. The clock moves only when a test advances it, so the elapsed times are exact.
class StatusStripTest : public ::testing::Test {
protected:
    StatusStripTest() {
        App();
        AddSteps(script, {"a", "b", "c"});
        script.InsertStep(std::make_unique<TestStep>("wait", 90.0), 3);
        AddSteps(script, {"e", "f", "g", "h"});
    }
    // One status record: state, step, then its end.
    void Record(uint8_t state, uint16_t step) {
        status.OnScriptState(state);
        status.OnStep(step, step);
        status.OnStatusEnd();
    }

    Clock clock;
    CScrAnlScript script{0};
    CScrWndStatus status{nullptr, 0xFFFFFF, 0};
};

}  // namespace

TEST_F(StatusStripTest, ProgressIsTheTruncatedShareOfStepsDone) {
    struct Case {
        uint16_t count, step;
        uint16_t percent;
        const char* text;
    };
    // The share is cut, not rounded: 3 of 8 is 37.5 and gives 37, 7 of 8 is 87.5 and gives 87. A
    // count of 0 gives 100 instead of a division by zero. Each case has a strip of its own, so
    // nothing carries over.
    for (const Case& c :
         {Case{0xFFFF, 0, 0, "0% of Steps Complete"}, Case{8, 3, 37, "37% of Steps Complete"},
          Case{8, 7, 87, "87% of Steps Complete"}, Case{0, 0, 100, "100% of Steps Complete"}}) {
        CScrWndStatus s(nullptr, 0xFFFFFF, 0);
        s.OnScriptName(CStr(u"run.SVT"), &script);
        s.OnStepCount(c.count);
        s.OnScriptState(1);
        s.OnStep(c.step, c.step);
        s.OnStatusEnd();
        EXPECT_EQ(s.GetPercentage(), c.percent) << c.count << "/" << c.step;
        EXPECT_EQ(s.GetProgressText().ToUtf8(), c.text);
        EXPECT_EQ(s.GetValue(0).ToUtf8(), "run.SVT");
    }
}

TEST_F(StatusStripTest, FullBarStaysUntilANewStateAndAnIdleChannelShowsNothing) {
    status.OnScriptName(CStr(u"run"), &script);
    status.OnStepCount(8);
    Record(1, 2);
    // Step index 2 is shown to the operator as number 3.
    EXPECT_NE(status.GetValue(1).ToUtf8().find("3."), std::string::npos);
    // Index 8 is one past the last of eight steps, which ends the script: the strip goes to
    // eCleanUp by itself, with no new state reported.
    status.OnStep(8, 8);
    status.OnStatusEnd();
    EXPECT_EQ(status.GetPercentage(), 100);
    EXPECT_EQ(status.GetState(), CScrCommTransport::eCleanUp);
    status.OnStatusEnd();
    EXPECT_EQ(status.GetPercentage(), 100);
    status.OnScriptState(0);
    status.OnStatusEnd();
    EXPECT_EQ(status.GetPercentage(), 0);
    EXPECT_TRUE(status.GetProgressText().IsEmpty());
    EXPECT_TRUE(status.GetValue(1).IsEmpty());
}

TEST_F(StatusStripTest, TimedWaitShowsElapsedOfLengthNeverBeyondAndStopsWhileSuspended) {
    status.OnScriptName(CStr(u"run"), &script);
    status.OnStepCount(8);
    Record(1, 3);
    // The step's length of 90.0 seconds is kept in milliseconds.
    EXPECT_EQ(status.GetWaitLengthMs(), 90000u);
    EXPECT_TRUE(status.IsRefreshing());
    clock.Advance(30000);
    EXPECT_NE(status.GetValue(1).ToUtf8().find("30 of 90"), std::string::npos)
        << status.GetValue(1).ToUtf8();
    // The 20 seconds that pass while suspended must not count: the text stays at 30, and 10
    // seconds after resuming it reads 30 + 10 = 40, not 60.
    status.OnSuspendChanged(true);
    clock.Advance(20000);
    EXPECT_FALSE(status.IsRefreshing());
    EXPECT_NE(status.GetValue(1).ToUtf8().find("30 of 90"), std::string::npos);
    status.OnSuspendChanged(false);
    status.OnStatusEnd();
    clock.Advance(10000);
    EXPECT_NE(status.GetValue(1).ToUtf8().find("40 of 90"), std::string::npos)
        << status.GetValue(1).ToUtf8();
    // Running time is now 30 + 10 + 80 = 120 seconds, so the text is held at the length of 90.
    clock.Advance(80000);
    EXPECT_NE(status.GetValue(1).ToUtf8().find("90 of 90"), std::string::npos)
        << status.GetValue(1).ToUtf8();
}

TEST_F(StatusStripTest, ViewDrawsWithoutAScriptAndGoesBeforeTheObserver) {
    // The parent owns the view, as with any Qt child, so deleting it deletes the view while the
    // strip lives on. The strip must then have dropped its pointer, or the next record would reach
    // a dead widget.
    auto* parent = new QWidget;
    CScrStatusView* view = status.CreateView(parent);
    view->resize(600, 80);
    view->grab();
    delete parent;
    EXPECT_EQ(status.GetView(), nullptr);
    Record(1, 1);  // no view: nothing to invalidate
}
