/*
 * Draws through a QPainter that is either created for a device or borrowed from the caller, and
 * keeps the pen, text colours and current position itself. Calls that change the painter's pen do
 * so between save and restore, so nothing leaks into later drawing. SaveDC and RestoreDC belong in
 * pairs, because they move the painter's stack and m_saved together.
 */
#include "platform/desktop/dc.h"

#include <QFontMetrics>

CDC::CDC(QPaintDevice* device) : m_own(std::make_unique<QPainter>(device)), m_p(m_own.get()) {}
CDC::CDC(QPainter& painter) : m_p(&painter) {}
CDC::~CDC() {
    // Only a painter created here is ended; a borrowed one stays active for its owner.
    if (m_own) m_own->end();
}

int CDC::SaveDC() {
    m_p->save();
    m_saved.push_back({m_pen, m_text, m_bk, m_bkMode});
    return static_cast<int>(m_saved.size());
}

void CDC::RestoreDC(int) {
    if (m_saved.empty()) return;
    m_p->restore();
    const State s = m_saved.back();
    m_saved.pop_back();
    m_pen = s.pen;
    m_text = s.text;
    m_bk = s.bk;
    m_bkMode = s.bkMode;
}

void CDC::FillSolidRect(const QRect& r, QColor c) {
    m_p->fillRect(r, c);
}

void CDC::FrameRect(const QRect& r, QColor c) {
    m_p->save();
    m_p->setPen(c);
    m_p->setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the size given, so a 10 by 5 rectangle is
    // passed as 9 by 4 to stay inside it.
    m_p->drawRect(r.adjusted(0, 0, -1, -1));
    m_p->restore();
}

void CDC::MoveTo(int x, int y) {
    m_pos = QPoint(x, y);
}

void CDC::LineTo(int x, int y) {
    m_p->save();
    m_p->setPen(m_pen);
    m_p->drawLine(m_pos, QPoint(x, y));
    m_p->restore();
    m_pos = QPoint(x, y);
}

void CDC::DrawText(const QString& s, const QRect& r, unsigned format) {
    int flags = 0;
    flags |= (format & DT_CENTER_)  ? Qt::AlignHCenter
             : (format & DT_RIGHT_) ? Qt::AlignRight
                                    : Qt::AlignLeft;
    flags |= (format & DT_VCENTER_) ? Qt::AlignVCenter : Qt::AlignTop;
    if (!(format & DT_SINGLELINE_)) flags |= Qt::TextWordWrap;
    // Fills the whole rectangle, not just the area behind the letters, and must come before the
    // text.
    if (m_bkMode == OPAQUE_BK) m_p->fillRect(r, m_bk);
    m_p->save();
    m_p->setPen(m_text);
    m_p->drawText(r, flags, s);
    m_p->restore();
}

QSize CDC::GetTextExtent(const QString& s) const {
    QFontMetrics fm(m_p->font());
    return QSize(fm.horizontalAdvance(s), fm.height());
}
