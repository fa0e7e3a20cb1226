/*
 * Shows one analyzer's state in port 0 of the status display. Each notification from the source
 * stores what it brings, where later rows depend on it, and then redraws the rows affected. Title,
 * step and message are worked out again from the stored state, because a panel operation, a
 * standing prompt or a silent module can displace the normal text; the measured values go straight
 * through. Clicks on the window take a separate path, through a filter to an opener registered per
 * source and shared by all views.
 */
#include "desktop/control/views/status_view.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <map>

#include "desktop/control/views/content_size.h"

namespace {

// The owner is only compared, never dereferenced; it tells whose opener is registered.
struct SPromptOpener {
    const void* owner;
    std::function<void()> open;
};

std::map<CStatusSource*, SPromptOpener>& PromptOpeners() {
    static std::map<CStatusSource*, SPromptOpener> openers;
    return openers;
}

// The view's window passes its left clicks to the view.
class CClickFilter : public QObject {
public:
    CClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), m_onClick(std::move(onClick)) {}
    // The event is passed on after the click is handled, so the window still gets its own mouse
    // handling.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_onClick();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

}  // namespace

CStatusView::CStatusView(CStatusSource* source, QWidget* parent, QColor text, QColor background)
    : CGasAdsStatusView(parent, 1, text, background), CStatusSnk(source) {
    // Its seven headings whole: the width the status window opens at.
    SetContentSize(GetWnd(), QSize(130 * StatusCharWidth(), GetPreferredHeight()));
    if (QWidget* wnd = GetWnd()) {
        // The window owns the filter as its Qt parent, while the view keeps a QPointer that
        // becomes null if the window is destroyed first.
        auto* clicks = new CClickFilter(wnd, [this] { OpenPrompt(); });
        wnd->installEventFilter(clicks);
        m_pClicks = clicks;
    }
    Connect();
}

// The filter's callback captures this view, so it must go before the view does. If the window has
// already deleted it, the pointer is null and the delete does nothing.
CStatusView::~CStatusView() {
    Disconnect();
    delete m_pClicks.data();
}

void CStatusView::SetPromptOpener(CStatusSource* source, const void* owner,
                                  std::function<void()> open) {
    auto& openers = PromptOpeners();
    if (open) {
        openers[source] = {owner, std::move(open)};
        return;
    }
    const auto it = openers.find(source);
    // Only the registered owner can remove an opener. If A registers, then B replaces it, a late
    // removal by A leaves B's in place.
    if (it != openers.end() && it->second.owner == owner) openers.erase(it);
}

bool CStatusView::CanOpenPrompt() const {
    return m_fPanelPrompt && PromptOpeners().count(GetSource()) != 0;
}

bool CStatusView::OpenPrompt() {
    // This check also guarantees that the entry exists, so the lookup below can't insert an empty
    // function, which would throw when called.
    if (!CanOpenPrompt()) return false;
    // A copy: the opener may replace itself while it runs.
    const std::function<void()> open = PromptOpeners()[GetSource()].open;
    open();
    return true;
}

int32_t CStatusView::PhaseOfStage(uint32_t stage) {
    switch (stage) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 5;
        default:
            return 0;
    }
}

// The hidden flag is only stored for pressure and Po; it takes effect when their next values
// arrive.
void CStatusView::OnSampleInfo(const CStr& name, const CStr& description, uint8_t relHidden) {
    (void)description;  // passed along but not shown
    m_SampleName = name;
    m_uRelHidden = relHidden;
    ShowTitle();
}

// A prompt counts only while an operation is named: operation 0 with a nonzero prompt leaves no
// prompt standing.
void CStatusView::OnPanelOperation(uint32_t operation, uint16_t prompt) {
    m_uPanelOperation = operation;
    m_fPanelPrompt = operation != 0 && prompt != 0;
    ShowTitle();
    ShowStep();
    ShowMessage();
}

void CStatusView::OnModuleAnswers(bool answers) {
    m_fModuleSilent = !answers;
    ShowStep();
    ShowMessage();
}

void CStatusView::ShowTitle() {
    // The desktop's own run is told by its named sample.
    if (m_uPanelOperation != 0 && m_SampleName.IsEmpty())
        SetTitle(0, CStatusSource::PanelOperationName(m_uPanelOperation));
    else
        SetTitle(0, m_SampleName);
}

// The order of the tests is the priority: silent module, standing prompt, panel operation, then
// the analyzer's own text. Operation 3404 without a prompt therefore falls through to the status
// text. The cursor is updated on each call, so the hand shows only while a click would open
// something.
void CStatusView::ShowMessage() {
    // Analyses (3404) and quick starts (3405) report their own status messages.
    const bool analysis = m_uPanelOperation == 3404 || m_uPanelOperation == 3405;
    const bool here = CanOpenPrompt();
    if (QWidget* wnd = GetWnd()) {
        if (here)
            wnd->setCursor(Qt::PointingHandCursor);
        else
            wnd->unsetCursor();
    }
    if (m_fModuleSilent)
        SetMessage(0, CStr::CStrFromResource(kMsgModuleSilent));
    else if (m_fPanelPrompt)
        SetMessage(0, CStr::CStrFromResource(here ? kMsgPanelPromptHere : kMsgPanelPrompt));
    else if (m_uPanelOperation != 0 && !analysis && m_SampleName.IsEmpty())
        SetMessage(0, CStr::CStrFromResource(kMsgPanelRunning));
    else
        SetMessage(0, m_StatusText);
}

void CStatusView::OnStage(uint32_t stage, uint32_t second, uint16_t percent) {
    m_uStage = stage;
    m_fStageError = second != 0;
    m_uPercent = percent;
    ShowStep();
}

// The phase is set first, then its text is overridden where needed. Stage 0 with an operation and
// no error shows the operation's name; stage 2 keeps the text of phase 2.
void CStatusView::ShowStep() {
    SetStep(0, PhaseOfStage(m_uStage), m_fStageError, m_uPercent);
    // A diagnostic (or a Po, a calibration) begun at the panel has no analysis stage: "Idle"
    // would say nothing runs.
    if (m_fModuleSilent)
        SetStepText(0, CStr::CStrFromResource(kMsgNotResponding));
    else if (m_uPanelOperation != 0 && m_uStage == 0 && !m_fStageError)
        SetStepText(0, CStatusSource::PanelOperationName(m_uPanelOperation));
}

void CStatusView::OnPointCount(bool shown, uint16_t point, uint16_t total) {
    SetPointCount(0, shown, point, total);
}

void CStatusView::OnPressure(bool shown, double value) {
    SetPressure(0, shown, value, -1);
}

void CStatusView::OnRelativePressure(bool shown, double value) {
    SetSecondPressure(0, shown && m_uRelHidden == 0, value, -1);
}

void CStatusView::OnQuantityAdsorbed(bool shown, double value) {
    SetQuantityAdsorbed(0, shown, value);
}

void CStatusView::OnPo(bool shown, double value) {
    SetPo(0, shown && m_uRelHidden == 0, value);
}

void CStatusView::OnElapsedTime(bool shown, uint16_t minutes) {
    SetElapsedTime(0, shown, minutes);
}

// The text is kept even while another message displaces it, so it can return once that condition
// ends.
void CStatusView::OnStatusText(const CStr& text) {
    m_StatusText = text;
    ShowMessage();
}
