// The window of a controller without a wizard: its views stacked from the factories, one window
// per command, the close box.
#include "desktop/control/frames/simple_frame.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLayout>

#include "frames_test_support.h"
#include "platform/desktop/windows.h"

namespace {

class SimpleFrameTest : public ::testing::Test {
protected:
    SimpleFrameTest() {
        FramesApp();
        LoadFrameTexts();
    }
    ~SimpleFrameTest() override { PumpEvents(); }
    CInstrumentSimpleController::ViewFactory Factory() {
        return [this](QWidget* parent) {
            ++made;
            return new QLabel(QStringLiteral("view"), parent);
        };
    }
    static constexpr CInstrumentControllerDescriptor kDesc{7, 0, "LogWindow", 2172, 0, 0};
    int made = 0;
};

TEST_F(SimpleFrameTest, TheViewsStackAndAMissingOneLeavesItsHeightToTheMainView) {
    struct SCase {
        bool middle, bottom;
    };
    for (const SCase& k : {SCase{false, false}, SCase{true, true}, SCase{false, true}}) {
        CInstrumentSimpleController::SViews v;
        v.main = Factory();
        v.preferredHeight = 300;
        v.preferredWidth = 400;
        if (k.middle) v.middle = Factory(), v.middleHeight = 40;
        if (k.bottom) v.bottom = Factory(), v.bottomHeight = 60;
        CInstrumentSimpleController c(nullptr, kDesc, v, false);
        c.ShowFrame();
        auto* f = dynamic_cast<CInstrumentSimpleFrame*>(c.GetFrame());
        ASSERT_NE(f, nullptr);
        QWidget* w = f->Window();
        w->resize(400, 300);
        w->layout()->activate();
        const int used = (k.middle ? 40 : 0) + (k.bottom ? 60 : 0);
        EXPECT_EQ(f->MainView()->height(), 300 - used) << k.middle << k.bottom;
        if (k.bottom) {
            EXPECT_EQ(f->BottomView()->geometry().bottom(), 299);
            f->SetBottomHeight(100);
            EXPECT_EQ(f->MainView()->height(), 300 - used - 40);
        }
    }
}

TEST_F(SimpleFrameTest, TheCommandOfAnOpenWindowMakesNothingNewAndTheCloseBoxClosesIt) {
    CInstrumentSimpleController::SViews v;
    v.main = Factory();
    CInstrumentSimpleController c(nullptr, kDesc, v, false);
    EXPECT_EQ(c.GetFrame(), nullptr);
    c.OnMenuCommand();
    c.OnMenuCommand();
    EXPECT_EQ(made, 1);
    ASSERT_NE(c.GetFrame(), nullptr);
    auto* f = dynamic_cast<CInstrumentSimpleFrame*>(c.GetFrame());
    EXPECT_TRUE(f->Window()->Outer()->close()) << "no wizard keeps it open";
    PumpEvents();
    EXPECT_EQ(c.GetFrame(), nullptr);
    EXPECT_FALSE(c.IsOpenFlag());
    // Open at the last end of the program: open at once.
    CInstrumentSimpleController again(nullptr, kDesc, v, true);
    EXPECT_NE(again.GetFrame(), nullptr);
}

}  // namespace
