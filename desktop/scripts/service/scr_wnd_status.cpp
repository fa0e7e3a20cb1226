/*
 * Collects the channel's notifications into two value texts, a percentage and a progress text,
 * which the view reads back whenever it paints. Most notifications only store what they are told;
 * OnStatusEnd then works out the texts from the stored state, step and step count and asks for a
 * repaint. During a timed wait a one-shot timer renews just the wait text between notifications.
 * The script pointer is not owned and is used until OnScriptName replaces it.
 */
#include "desktop/scripts/service/scr_wnd_status.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include "desktop/instrument/inst_system.h"
#include "desktop/scripts/scr_anl_script.h"

namespace {

// The lowest byte is red: 0x00FF8000 gives red 0, green 128 and blue 255.
QColor StatusColour(uint32_t rgb) {
    // Settings hold colours as 0x00BBGGRR.
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

QString StatusText(const CStr& text) {
    return QString::fromStdU16String(text.Text());
}

bool StatusServiceMode() {
    IInstrumentHost* host = GetInstrumentHost();
    return host && host->IsServiceMode();
}

}  // namespace

// ---- View

CScrStatusView::CScrStatusView(CScrWndStatus& status, QWidget* parent, uint32_t background,
                               uint32_t text)
    : QWidget(parent), m_rStatus(status), m_uiBack(background), m_uiText(text) {}

// Asks for 86 average characters by six lines at 0.8 of the line height. With a character width of
// 7 and a line of 16 that is 602 by 76, the fraction being cut off.
QSize CScrStatusView::sizeHint() const {
    const QFontMetrics fm(font());
    return {86 * fm.averageCharWidth(), static_cast<int>(6 * 0.8 * (fm.height() + fm.leading()))};
}

void CScrStatusView::paintEvent(QPaintEvent* event) {
    (void)event;
    const QFontMetrics fm(font());
    const int c = fm.averageCharWidth();
    const int l = fm.height() + fm.leading();
    const int w = width();
    // The canvas is never lower than the size hint, so the layout stays the same in a squeezed
    // widget and the excess is cut off. The frame below uses the real height to keep its bottom
    // edge visible.
    const int h = std::max(height(), sizeHint().height());
    // Drawn off screen and copied in one transfer, so that the strip does not flicker at each
    // refresh.
    QPixmap canvas(w, h);
    QPainter p(&canvas);
    p.fillRect(0, 0, w, h, StatusColour(m_uiBack));
    p.setPen(StatusColour(m_uiText));
    p.drawRect(0, 0, w - 1, height() - 1);
    // One unit is a tenth of the width inside margins of two characters. With a width of 628 and a
    // character width of 7, the unit is 60 and the cells start at 14, 44, 284 and 314. The last
    // cell is wider than the space left, so a long step text runs to the edge.
    const int u = (w - 4 * c) / 10;
    const int top = l / 2;
    int x = 2 * c;
    const auto cell = [&](int width, const CStr& text) {
        p.drawText(QRect(x, top, width, l), Qt::AlignLeft | Qt::AlignVCenter, StatusText(text));
        x += width;
    };
    cell(u / 2, m_rStatus.GetCaption(0));
    cell(4 * u, m_rStatus.GetValue(0));
    // Outside service mode the cell is drawn empty but still moves x on, so the step text keeps
    // its place.
    cell(u / 2, StatusServiceMode() ? m_rStatus.GetCaption(1) : CStr());
    cell(10 * u, m_rStatus.GetValue(1));
    const QRect bar(2 * c, 2 * l, w - 4 * c, 2 * l);
    p.fillRect(bar, Qt::white);
    // Integer arithmetic: a bar 600 wide at 33 percent is filled for 198 pixels. Multiplying
    // before dividing keeps the share from becoming zero.
    const int filled = bar.width() * m_rStatus.GetPercentage() / 100;
    p.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()),
               m_rStatus.IsSuspended() ? QColor(192, 0, 0) : QColor(0, 0, 128));
    p.drawRect(bar);
    p.setPen(Qt::black);
    p.drawText(bar, Qt::AlignCenter, StatusText(m_rStatus.GetProgressText()));
    // Painting on the pixmap must be finished before the pixmap is used as a source.
    p.end();
    QPainter(this).drawPixmap(0, 0, canvas);
}

// ---- Observer

CScrWndStatus::CScrWndStatus(CScrCommTransport* channel, uint32_t background, uint32_t text)
    : m_pChannel(channel), m_uiBack(background), m_uiText(text) {
    // The handler is set before subscribing because notifications start this timer.
    m_Refresh.SetHandler(this);
    if (m_pChannel) Subscribe(m_pChannel);
}

CScrWndStatus::~CScrWndStatus() {
    // The timer and the subscription end first, so neither can call into an object that is being
    // taken apart.
    m_Refresh.Stop();
    Unsubscribe();
    // The view draws this object's texts: it goes first.
    delete m_pView.data();
}

CScrStatusView* CScrWndStatus::CreateView(QWidget* parent) {
    // The frame owns the view; it may go before or after this observer.
    m_pView = new CScrStatusView(*this, parent, m_uiBack, m_uiText);
    return m_pView;
}

CStr CScrWndStatus::GetCaption(int row) const {
    if (row == 0) return CStr::CStrFromResource(kCaptionName);
    if (row == 1) return CStr::CStrFromResource(kCaptionStep);
    return CStr();
}

CStr CScrWndStatus::GetValue(int row) const {
    return row == 0 || row == 1 ? m_aValues[static_cast<size_t>(row)] : CStr();
}

void CScrWndStatus::Invalidate() {
    if (m_pView) m_pView->update();
}

// Only stored here. OnExternalWait and OnStatusEnd test it, so a new state shows at the next
// OnStatusEnd.
void CScrWndStatus::OnScriptState(uint8_t state) {
    m_uiState = state;
}

// The check keeps a repeated report from suspending the watch twice. While suspended, the refresh
// timer runs out without being restarted; the next OnStatusEnd on a running step with a wait
// starts it again.
void CScrWndStatus::OnSuspendChanged(bool suspended) {
    m_fSuspended = suspended;
    if (suspended) {
        if (!m_StepWatch.IsSuspended()) m_StepWatch.Suspend();
    } else {
        m_StepWatch.Resume();
    }
}

// The step is stored first because OnExternalWait looks it up. Resetting the watch makes the
// elapsed time count from this step.
void CScrWndStatus::OnStep(uint16_t current, uint16_t highest) {
    (void)highest;
    m_uiStep = current;
    m_StepWatch.Reset();
    if (m_pScript && m_pScript->GetStep(current)) {
        if (m_pScript->HasTimedWait(current)) OnExternalWait(true, 0, 0);
        ComputeWaitLength(current);
    }
}

void CScrWndStatus::OnStepCount(uint16_t count) {
    m_uiStepCount = count;
}

// Only the start of a timed wait in a running script matters here. It restarts the watch so that
// elapsed time counts from the wait, and the end of a wait is ignored.
void CScrWndStatus::OnExternalWait(bool waiting, uint8_t kind, uint16_t textLine) {
    (void)kind;
    (void)textLine;
    if (waiting && m_uiState == CScrCommTransport::eRunning && m_pScript &&
        m_pScript->HasTimedWait(m_uiStep)) {
        m_Refresh.Start(CTimeInterval(kRefreshMs));
        m_StepWatch.Reset();
    }
}

// Recomputes at once, so the texts never mix the new name with the previous script's step.
void CScrWndStatus::OnScriptName(const CStr& name, const CScrAnlScript* script) {
    m_aValues[0] = name;
    m_pScript = script;
    OnStatusEnd();
}

void CScrWndStatus::ComputeWaitLength(uint16_t step) {
    const CScrAnlStep* s = m_pScript ? m_pScript->GetStep(step) : nullptr;
    if (!s) return;
    double seconds = 0, minutes = 0;
    const bool inSeconds = s->GetWaitSeconds(&seconds);
    const bool inMinutes = !inSeconds && s->GetWaitMinutes(&minutes);
    if (!inSeconds && !inMinutes) return;
    m_Refresh.Start(CTimeInterval(kRefreshMs));
    if (seconds > 0)
        m_uiWaitMs = static_cast<uint32_t>(seconds * 1000.0);
    else if (minutes > 0)
        m_uiWaitMs = static_cast<uint32_t>(minutes * 60000.0);
    else
        m_uiWaitMs = 0;
}

// Elapsed time is capped at the total, so a late refresh cannot show more than the whole wait.
// Step index 2 with a 1.5 minute wait, 45 seconds in, yields the values 3, 0.75 and 1.5.
CStr CScrWndStatus::MakeWaitText() const {
    const CScrAnlStep* s = m_pScript ? m_pScript->GetStep(m_uiStep) : nullptr;
    if (!s) return CStr();
    double seconds = 0, minutes = 0;
    const double elapsedMs =
        std::min<double>(m_StepWatch.Elapsed().Msec(), static_cast<double>(m_uiWaitMs));
    if (s->GetWaitSeconds(&seconds))
        return CStr(LoadFormat(kMsgWaitSeconds) % (m_uiStep + 1) % (elapsedMs / 1000.0) %
                    (m_uiWaitMs / 1000.0));
    if (s->GetWaitMinutes(&minutes))
        return CStr(LoadFormat(kMsgWaitMinutes) % (m_uiStep + 1) % (elapsedMs / 60000.0) %
                    (m_uiWaitMs / 60000.0));
    return CStr();
}

void CScrWndStatus::OnStatusEnd() {
    // Stopped first and restarted by ComputeWaitLength only for a step with a wait, so the timer
    // does not run on through other steps.
    m_Refresh.Stop();
    if (m_uiState == CScrCommTransport::eRunning && m_pScript && m_uiStep >= m_uiStepCount) {
        m_uiStep = 0;
        // The text kept from the last running step stays beside the full bar.
        m_aValues[1] = m_StepText;
        m_uiPercent = 100;
        m_ProgressText = CStr(u"100% of Steps Complete");
        // Later records leave the full bar alone until the channel tells a new state.
        m_uiState = CScrCommTransport::eCleanUp;
    } else if (m_uiState == CScrCommTransport::eRunning && m_pScript) {
        // The branch above took every step at or past the count, so the count is above zero here.
        // Step 3 of 8 gives 37, as the fraction is cut off.
        const float share = static_cast<float>(m_uiStep) / static_cast<float>(m_uiStepCount);
        m_uiPercent = static_cast<uint16_t>(share * 100.0f);
        m_ProgressText = CStr(MakeFormat(u"%d%% of Steps Complete") % m_uiPercent);
        m_StepText = m_pScript->GetStepCaption(m_uiStep);
        if (const CScrAnlStep* s = m_pScript->GetStep(m_uiStep)) {
            ComputeWaitLength(m_uiStep);
            double v = 0;
            if (s->GetWaitSeconds(&v) || s->GetWaitMinutes(&v)) m_StepText = MakeWaitText();
        }
        m_aValues[1] = m_StepText;
    } else if (m_uiState != CScrCommTransport::eCleanUp) {
        // The full bar of a finished script stays until the channel tells a new state.
        m_aValues[1] = CStr();
        m_uiPercent = 0;
        m_ProgressText = CStr();
        m_fSuspended = false;
    }
    Invalidate();
}

// The timer fires once, so it restarts itself here, except while suspended. An empty text leaves
// the current one standing.
void CScrWndStatus::TimeExpired() {
    if (m_fSuspended) return;
    m_Refresh.Start(CTimeInterval(kRefreshMs));
    const CStr text = MakeWaitText();
    if (text.IsEmpty()) return;
    m_aValues[1] = text;
    Invalidate();
}
