/*
 * Turns a QTabBar into a strip of equally sized tabs with multi-line captions that also acts as
 * one of a frame's views. AddPage breaks a caption into lines, adds the tab and measures it: the
 * widest line so far sets the common width, the first tab the height and text offset, and
 * tabSizeHint reports that size for all tabs. Painting is done here, with a flag kept in the tab's
 * data choosing the background. A selection runs onTabSelected first and then moves the focus to
 * the strip.
 */
#include "desktop/ui/tab_panel.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cstdlib>

#include "desktop/ui/base_view.h"
#include "platform/desktop/dialog_template.h"

CTabPanel::CTabPanel(QWidget* container, const QRect& rect) : QTabBar(container) {
    SetControlId(this, kControlId);
    setFont(GetDialogFont());
    setDrawBase(false);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    if (!rect.isEmpty()) setGeometry(rect);
    hide();  // the container shows it once it is laid out
    connect(this, &QTabBar::currentChanged, this, [this](int i) {
        // Qt reports -1 when no tab is current any more; there is no page to show then.
        if (i < 0) return;
        m_current = i;
        if (onTabSelected) onTabSelected(i);
        SetFocus();
    });
}

QString CTabPanel::BreakTabText(const QString& text) {
    const QChar blank(u' ');
    const QChar lineFeed(u'\n');
    if (text.indexOf(lineFeed) > 0) return text;
    const qsizetype first = text.indexOf(blank);
    // A caption without blanks, or with a leading one, stays as it is.
    if (first <= 0) return text;
    QString out = text;
    if (text.count(blank) == 1) {
        out[first] = lineFeed;
        return out;
    }
    // With several blanks, those past the middle all become line breaks: "A b c d e" has 9
    // characters, the search starts at 5, and the result is "A b c", "d" and "e" on three lines.
    // "A b cdef" has no blank from 5 on and stays on one line.
    const qsizetype half = text.size() / 2;
    const qsizetype from = text.indexOf(blank, half + 1);
    if (from < 0) return text;
    for (qsizetype i = from; i < out.size(); ++i)
        if (out[i] == blank) out[i] = lineFeed;
    return out;
}

int CTabPanel::AddPage(CMMBaseView* page) {
    if (!page) return -1;
    const QWidget* w = page->GetWnd();
    return AddPage(w ? w->windowTitle() : QString(), page->HasErrorField());
}

int CTabPanel::AddPage(const QString& caption, bool flag) {
    const QString text = BreakTabText(caption);
    // The container shows its pages itself; adding the first tab is no user selection.
    const bool blocked = blockSignals(true);
    const int index = addTab(text);
    blockSignals(blocked);
    MeasureTab(index, text);
    SetTabFlag(index, flag);
    return index;
}

void CTabPanel::MeasureTab(int index, const QString& text) {
    QString measured = text;
    const QChar lineFeed(u'\n');
    // The added line feed guarantees that the cut below is found; the empty second line adds no
    // width.
    if (!measured.contains(lineFeed)) measured += lineFeed;
    const QFontMetrics fm(font());
    const int h = fm.height();
    const qsizetype cut = measured.indexOf(lineFeed);
    // Starting from the present common width means that a new tab can widen the strip's tabs but
    // not narrow them.
    int w = std::max(fm.horizontalAdvance(measured.left(cut)), m_tabWidth);
    for (const QString& line : measured.mid(cut + 1).split(lineFeed))
        w = std::max(w, fm.horizontalAdvance(line));
    if (index == 0) {
        // The text offset comes from the tab as the strip first laid it out, before the tabs
        // take their fixed size.
        const int firstHeight = tabRect(0).height();
        // Room for three lines of text. With a font height of 16 and a first tab 24 high, tabs
        // become 48 high and the text starts (24 - 16) / 2 = 4 pixels down.
        m_tabHeight = 3 * h;
        m_tabWidth = w;
        m_textTop = (firstHeight - h) / 2;
        SizeTabs();
    } else if (w > m_tabWidth) {
        m_tabWidth = w;
        SizeTabs();
    }
}

void CTabPanel::SizeTabs() {
    // Setting the elide mode makes the bar lay its tabs out again from their size hints.
    setElideMode(elideMode());
    update();
}

QSize CTabPanel::tabSizeHint(int index) const {
    // Until the height is set, Qt's own size applies, and MeasureTab reads the first tab's height
    // from it.
    if (m_tabHeight <= 0) return QTabBar::tabSizeHint(index);
    return {m_tabWidth, m_tabHeight};
}

QSize CTabPanel::minimumTabSizeHint(int index) const {
    // The same size as the hint, so Qt doesn't squeeze tabs when the strip is too narrow.
    return tabSizeHint(index);
}

void CTabPanel::SetTabFlag(int index, bool flag) {
    if (index < 0 || index >= count()) return;
    setTabData(index, flag);
    update();
}

bool CTabPanel::TabFlag(int index) const {
    return tabData(index).toBool();
}

int CTabPanel::FitWidth(int clientWidth, int count, int& tabWidth) {
    // With fewer tabs than pixels, the loop below is sure to end, at a width of 0 at the latest.
    if (count <= 0 || count >= clientWidth) return 0;
    const int d = (clientWidth - count * tabWidth) / count;
    // Differences of up to 2 pixels per tab are left alone; the loop then keeps at least one spare
    // pixel per tab. For 500 pixels and 4 tabs of 100, d is 25 and the width 125, which leaves
    // nothing, so it drops to 124 and the result is 1. A width of 123 stays, with 2 left over.
    if (std::abs(d) > 2) tabWidth += d;
    while ((clientWidth - count * tabWidth) / count <= 0) --tabWidth;
    return (clientWidth - count * tabWidth) / count;
}

int CTabPanel::FitTabWidths() {
    const int n = count();
    const int clientWidth = contentsRect().width();
    if (n <= 0 || n >= clientWidth) return 0;
    const int left = FitWidth(clientWidth, n, m_tabWidth);
    SizeTabs();
    return left;
}

void CTabPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) DrawItem(painter, i, tabRect(i));
    if (hasFocus() && currentIndex() >= 0) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = tabRect(currentIndex()).adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CTabPanel::DrawItem(QPainter& painter, int index, QRect rect) const {
    if (index < 0) return;
    const QString text = tabText(index).left(kMaxTabText);
    const bool flagged = TabFlag(index);
    QColor background = palette().color(QPalette::Button);
    if (index == currentIndex()) background = palette().color(QPalette::Dark);
    // The flag colour wins over the selection colour, so a flagged tab has the same background
    // whether it is current or not.
    if (flagged) background = m_flagged;
    painter.save();
    painter.setBackgroundMode(flagged ? Qt::TransparentMode : Qt::OpaqueMode);
    painter.setBackground(background);
    painter.fillRect(rect, background);
    // Only the text moves down; the fill above has already covered the whole tab.
    rect.setTop(rect.top() + m_textTop);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.restore();
}

bool CTabPanel::event(QEvent* e) {
    // Tab leaves the strip for the frame's next view, Shift+Tab for the previous one.
    if (e->type() == QEvent::KeyPress && m_frame) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Handled in event() because QWidget uses Tab to move the focus before keyPressEvent is
        // reached. Combinations with Ctrl or Alt go on to Qt.
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
            if (k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier))
                m_frame->FocusPreviousView();
            else
                m_frame->FocusNextView();
            return true;
        }
    }
    return QTabBar::event(e);
}

void CTabPanel::focusInEvent(QFocusEvent* e) {
    QTabBar::focusInEvent(e);
    if (m_frame) m_frame->SetActiveView(this);
}

QWidget* CTabPanel::GetFrameWnd() const {
    return const_cast<CTabPanel*>(this);
}

bool CTabPanel::CanActivate() {
    return count() > 0 && isEnabled() && isVisible();
}

void CTabPanel::SetFocus() {
    // A strip that is still hidden, disabled or empty doesn't take the focus, even when a tab is
    // selected in it.
    if (!m_frame || !CanActivate()) return;
    setFocus(Qt::OtherFocusReason);
    // The container may have switched pages itself: the page shown is the one to select.
    m_current = currentIndex();
    // Setting the index that is already current emits no currentChanged, so this doesn't loop back
    // through the handler that called SetFocus.
    setCurrentIndex(m_current);
    // setFocus sends no focus event when the strip already has the focus, so the frame is also
    // told directly.
    m_frame->SetActiveView(this);
}
