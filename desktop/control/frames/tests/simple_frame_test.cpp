// The window of a controller without a wizard: its views stacked from the factories, one window
// per command, the close box.
#include "desktop/control/frames/simple_frame.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLayout>

#include "../../tests/control_test_support.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_system.h"
#include "frames_test_support.h"
#include "platform/desktop/windows.h"

namespace {

// Drives controllers of windows without a wizard through real widgets. The fixture's Factory hands
// out label views and counts them in made, which is how the tests tell a newly built window from
// one that was merely raised. Tests open frames through ShowFrame, OnMenuCommand or a saved open
// flag, then check layout, closing and the saved settings. Closing is followed by PumpEvents
// before the frame is looked up again.
class SimpleFrameTest : public ::testing::Test {
protected:
    SimpleFrameTest() {
        FramesApp();
        LoadFrameTexts();
    }
    // Work still queued in the event loop gets its turn here, so that it does not run into the
    // next test.
    ~SimpleFrameTest() override { PumpEvents(); }
    CInstrumentSimpleController::ViewFactory Factory() {
        // The lambda keeps the fixture's address, so a set of views built from it must not be used
        // after the test. Main, middle and bottom views all add to the same count.
        return [this](QWidget* parent) {
            ++made;
            return new QLabel(QStringLiteral("view"), parent);
        };
    }
    // The name "LogWindow" is also the settings key that the tests below read back.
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
        // The comma operator puts both assignments under the one if, so a missing view also leaves
        // its height unset.
        if (k.middle) v.middle = Factory(), v.middleHeight = 40;
        if (k.bottom) v.bottom = Factory(), v.bottomHeight = 60;
        CInstrumentSimpleController c(nullptr, kDesc, v, false);
        c.ShowFrame();
        auto* f = dynamic_cast<CInstrumentSimpleFrame*>(c.GetFrame());
        ASSERT_NE(f, nullptr);
        QWidget* w = f->Window();
        w->resize(400, 300);
        // Applies the new size to the views at once; the heights are read below without running
        // the event loop.
        w->layout()->activate();
        // With both views 40 + 60 = 100 is used and the main view gets 200; with the bottom alone
        // it gets 240, with neither 300.
        const int used = (k.middle ? 40 : 0) + (k.bottom ? 60 : 0);
        EXPECT_EQ(f->MainView()->height(), 300 - used) << k.middle << k.bottom;
        if (k.bottom) {
            // QRect::bottom() is top + height - 1, so a view ending at the edge of a 300 pixel
            // window reports 299.
            EXPECT_EQ(f->BottomView()->geometry().bottom(), 299);
            f->SetBottomHeight(100);
            // Growing the bottom view from 60 to 100 takes 40 more from the main view: 200 is left
            // with the bottom alone, 160 with both.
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
    // Only a main view is set, so one window makes one view; a second window would have made it 2.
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

// The window's place and whether it was open are kept in the instrument's section of the
// settings file: closed by the user it stays closed, open at the program's end it opens again.
TEST_F(SimpleFrameTest, TheWindowsPlaceAndOpenFlagAreKeptInTheSettingsFile) {
    ctest::ScratchDir dir;
    CProfileFile profile(CStr::FromUtf8(dir.File("6573.ini")));
    // One unit serves the controllers in turn, so each starts from what the one before it saved.
    CInstConfigBase unit(1, profile, dir.Path(), "6573");
    CInstrumentSimpleController::SViews v;
    v.main = Factory();
    QRect placed;
    {
        CInstrumentSimpleController c(&unit, kDesc, v, false);
        EXPECT_EQ(c.GetFrame(), nullptr) << "nothing saved: closed, as the descriptor says";
        c.OnMenuCommand();
        auto* f = dynamic_cast<CInstrumentSimpleFrame*>(c.GetFrame());
        ASSERT_NE(f, nullptr);
        // The saved value starts with the open flag and a space, so two characters are enough to
        // check it.
        EXPECT_EQ(unit.ReadSetting("LogWindow", "").substr(0, 2), "1 ") << "shown: open";
        f->Window()->Outer()->setGeometry(60, 40, 420, 310);
        // Read back instead of reusing the numbers, as the window may adjust the geometry it is
        // given.
        placed = f->Window()->Outer()->geometry();
        // The program ends with the window open.
    }
    EXPECT_EQ(unit.ReadSetting("LogWindow", "").substr(0, 2), "1 ");
    {
        CInstrumentSimpleController c(&unit, kDesc, v, false);
        auto* f = dynamic_cast<CInstrumentSimpleFrame*>(c.GetFrame());
        ASSERT_NE(f, nullptr) << "open at the last end: open at once";
        EXPECT_EQ(f->Window()->Outer()->geometry(), placed);
        EXPECT_TRUE(f->Window()->Outer()->close());
        PumpEvents();
    }
    const std::string saved = unit.ReadSetting("LogWindow", "");
    EXPECT_EQ(saved.substr(0, 2), "0 ") << saved;
    CInstrumentSimpleController c(&unit, kDesc, v, false);
    EXPECT_EQ(c.GetFrame(), nullptr) << "closed by the user: stays closed";
    c.OnMenuCommand();
    ASSERT_NE(c.GetFrame(), nullptr);
    // The closing changed the open flag but kept the place, so the command brings the window back
    // where it was.
    EXPECT_EQ(dynamic_cast<CInstrumentSimpleFrame*>(c.GetFrame())->Window()->Outer()->geometry(),
              placed);
}

// The instrument system's three windows come from the registered maker: the instrument and status
// windows open at once with the views the system passes, the log window waits for its command,
// and a window without a main view gets no controller.
TEST_F(SimpleFrameTest, TheSystemsWindowsAreMadeFromTheRegisteredMaker) {
    ctest::ScratchDir dir;
    CProfileFile profile(CStr::FromUtf8(dir.File("6573.ini")));
    int logMade = 0;
    CInstrumentSimpleController::SViews logViews;
    logViews.main = [&logMade](QWidget* parent) {
        ++logMade;
        return new QLabel(QStringLiteral("log"), parent);
    };
    // The registered views refer to the local logMade, so the maker is taken away again at the end
    // of the test.
    RegisterSimpleWindowMaker(logViews);
    auto views = [this] {
        auto v = std::make_shared<CInstrumentSimpleController::SViews>();
        v->main = Factory();
        v->preferredHeight = 200;
        v->preferredWidth = 300;
        return v;
    };
    struct SCase {
        bool statusHasMain;
        int controllers;
        int viewsMade;
    };
    // With all main views there are three controllers and two views made at once; without the
    // status window's main view, two controllers and one view.
    for (const SCase& k : {SCase{true, 3, 2}, SCase{false, 2, 1}}) {
        made = 0;
        logMade = 0;
        CInstrumentSystemBase system(std::make_shared<CInstrumentComBase>());
        system.SetConfig(std::make_shared<CInstConfigBase>(1, profile, dir.Path(), "6573"), 0);
        auto status = views();
        if (!k.statusHasMain) status->main = nullptr;
        EXPECT_EQ(system.CreateWindowControllers(views(), status), k.controllers);
        EXPECT_EQ(system.ControllerCount(), static_cast<size_t>(k.controllers));
        EXPECT_EQ(made, k.viewsMade) << "the windows that open at once";
        EXPECT_EQ(logMade, 0) << "the log window waits for its command";
        system.ReleaseControllers();
        PumpEvents();
    }
    CInstrumentSystemBase::SetWindowControllerMaker(nullptr);
}

}  // namespace
