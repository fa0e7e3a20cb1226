// An operation begun at the analyzer's front panel as the desktop's status views and its prompt
// window show it: the step cell names what runs, the prompt window closed while its prompt
// stands comes back with a click on a status view, and goes for good once the prompt is answered
// or the operation ends.
#include "desktop/control/frames/panel_prompt.h"

#include <gtest/gtest.h>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <string>

#include "../../tests/control_test_support.h"
#include "desktop/control/views/status_view.h"
#include "frames_test_support.h"

namespace {

// The record as the analyzer reports an operation its front panel began: running, its text id,
// its stage and the number of the operator prompt standing (0 for none).
CComOperTypes::SOperationState PanelState(uint32_t operation, uint16_t prompt, uint32_t stage = 0) {
    CComOperTypes::SOperationState s = OperState(operation != 0 ? 1 : 0, 0);
    Put(s, CStatusSource::kPanelOperation, operation);
    Put(s, CStatusSource::kOperatorPrompt, prompt);
    Put(s, CStatusSource::kStage, stage);
    return s;
}

std::string T(unsigned id) {
    return CStr::CStrFromResource(id).ToUtf8();
}

class PanelPromptTest : public ::testing::Test {
protected:
    PanelPromptTest() {
        LoadFrameTexts();
        host.resize(1100, 200);
        host.show();
    }
    ~PanelPromptTest() override { PumpEvents(); }
    std::string Step(const CStatusView& view) const { return view.GetPort(0)->stepText.ToUtf8(); }
    std::string Message(const CStatusView& view) const { return view.GetPort(0)->message.ToUtf8(); }
    QApplication& app = FramesApp();  // before any widget
    QWidget host;
};

// The step cell names the operation while it is in no analysis stage, as "Idle" would say
// nothing runs; a panel analysis in its stages shows them, and the end of the operation shows
// the analyzer idle again.
TEST_F(PanelPromptTest, TheStepCellNamesWhatRunsAtThePanel) {
    CStatusSource source(PanelState(4505, 0), nullptr);
    CStatusView view(&source, &host, Qt::black, Qt::white);
    EXPECT_EQ(Step(view), "System Leak Test");
    EXPECT_EQ(view.GetPort(0)->title.ToUtf8(), "System Leak Test");
    EXPECT_EQ(Message(view), T(CStatusView::kMsgPanelRunning));
    source.Update(PanelState(3404, 0, 2));  // a panel analysis in its analysis stage
    EXPECT_EQ(Step(view), T(CGasAdsStatusView::kPhaseStep0 + 2));
    EXPECT_EQ(view.GetPort(0)->phase, 2);
    source.Update(PanelState(3404, 0, 0));
    EXPECT_EQ(Step(view), "Analysis");
    source.Update(PanelState(0, 0));
    EXPECT_EQ(Step(view), T(CGasAdsStatusView::kPhaseStep0)) << "Idle once it ended";
    EXPECT_EQ(view.GetPort(0)->phase, 0);

    // The desktop's own run (no panel operation) keeps the stage's step.
    CComOperTypes::SOperationState own = OperState(1, 0);
    Put(own, CStatusSource::kStage, uint32_t{1});
    source.Update(own);
    EXPECT_EQ(Step(view), T(CGasAdsStatusView::kPhaseStep0 + 1));
}

// The operator closes the prompt window while the prompt stands: the status view says the prompt
// can be seen here, and a click on it brings the window back with its prompt; Continue there is
// the answer. Answered (here or at the panel), the click brings nothing back.
TEST_F(PanelPromptTest, AClosedPromptWindowComesBackWithAClickOnTheStatusView) {
    CStatusSource source(PanelState(4505, 0), nullptr);
    CStatusView view(&source, &host, Qt::black, Qt::white);
    CPanelOperationPrompt prompt(&source, nullptr, nullptr, nullptr);
    source.Update(PanelState(4505, 3));
    QMessageBox* box = prompt.Box();
    ASSERT_NE(box, nullptr) << "the prompt window opens";
    const QString text = box->text();
    EXPECT_EQ(Message(view), T(CStatusView::kMsgPanelPromptHere));

    ASSERT_TRUE(Click(box->button(QMessageBox::Close)));
    PumpEvents();
    EXPECT_EQ(prompt.Box(), nullptr) << "closed by the operator";
    QTest::mouseClick(view.GetWnd(), Qt::LeftButton, {}, view.GetWnd()->rect().center());
    PumpEvents();
    box = prompt.Box();
    ASSERT_NE(box, nullptr) << "a click on the status view brings the prompt back";
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), text);
    EXPECT_NE(box->findChild<QPushButton*>(QStringLiteral("continueButton")), nullptr);
    // A second click while it is open keeps the one window.
    QTest::mouseClick(view.GetWnd(), Qt::LeftButton, {}, view.GetWnd()->rect().center());
    PumpEvents();
    EXPECT_EQ(prompt.Box(), box);

    // Answered at the panel: the window goes and nothing comes back.
    source.Update(PanelState(4505, 0));
    PumpEvents();
    EXPECT_EQ(prompt.Box(), nullptr);
    EXPECT_FALSE(view.OpenPrompt());
    EXPECT_FALSE(prompt.Reopen());
    EXPECT_EQ(Message(view), T(CStatusView::kMsgPanelRunning));

    // The next prompt, closed, then the operation ends: the click opens nothing.
    source.Update(PanelState(4505, 4));
    ASSERT_NE(prompt.Box(), nullptr);
    ASSERT_TRUE(Click(prompt.Box()->button(QMessageBox::Close)));
    PumpEvents();
    source.Update(PanelState(0, 0));
    QTest::mouseClick(view.GetWnd(), Qt::LeftButton, {}, view.GetWnd()->rect().center());
    PumpEvents();
    EXPECT_EQ(prompt.Box(), nullptr);
}

// Without a prompt window to bring back (a status view of an analyzer whose prompts the desktop
// does not offer), the message sends the operator to the panel and a click does nothing.
TEST_F(PanelPromptTest, WithoutAPromptWindowTheMessageSendsTheOperatorToThePanel) {
    CStatusSource source(PanelState(4506, 2), nullptr);
    CStatusView view(&source, &host, Qt::black, Qt::white);
    EXPECT_EQ(Message(view), T(CStatusView::kMsgPanelPrompt));
    EXPECT_FALSE(view.OpenPrompt());
    {
        CPanelOperationPrompt prompt(&source, nullptr, nullptr, nullptr);
        source.Update(PanelState(4506, 3));
        EXPECT_EQ(Message(view), T(CStatusView::kMsgPanelPromptHere));
    }
    // The prompt window's owner gone: the next change says the panel again.
    source.Update(PanelState(4506, 4));
    EXPECT_EQ(Message(view), T(CStatusView::kMsgPanelPrompt));
    EXPECT_FALSE(view.OpenPrompt());
}

}  // namespace
