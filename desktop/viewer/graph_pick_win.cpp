/*
 * Lays draggable vertical lines over a report graph and turns mouse movement into values on its x
 * axis. A move without a button looks for a line under the pointer and records it in m_state. A
 * left press on a found line starts the drag, moves then store and report values, and the release
 * reports a last time with `final` set. The stored values are what counts: the lines are worked
 * out from them at each paint, so a new scale or size needs no bookkeeping here. Mouse events that
 * concern no line go on to CReportGraphWin.
 */
#include "desktop/viewer/graph_pick_win.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Pick line colours (COLORREF): blue, green, red, in turn.
constexpr int32_t kPickColours[3] = {0x00E10000, 0x00008000, 0x000000E0};
// The lowest byte is red and the third one blue, so this is pure blue.
constexpr int32_t kRangeColour = 0x00FF0000;

// ValueToPixel expects the logarithm on a logarithmic axis, while ValueToPixelChecked and
// PixelToValue work with plain values. Mixing the two up puts lines in the wrong place only on
// logarithmic axes, so it is easily overlooked.
double AxisSpace(const CRSGraphAxisView& axis, double v) {
    return axis.IsLog() ? std::log10(v) : v;
}

// The pixels of the y axis's ends (top first).
std::pair<int, int> YEnds(const CRSGraphAxisView& y) {
    // The axis may run either way in pixels, so the two ends are sorted. Callers rely on the
    // smaller y coming first when they test whether the mouse is between them.
    const int a = y.ValueToPixel(AxisSpace(y, y.Minimum()));
    const int b = y.ValueToPixel(AxisSpace(y, y.Maximum()));
    return {std::min(a, b), std::max(a, b)};
}

// A vertical line at x, drawn only inside the plot's left and right, its ends inside its top and
// bottom.
bool ClipVertical(const SPlotRect& plot, int x, int y0, int y1, QLine& line) {
    // The two directions differ: an x outside the plot drops the line, while the ends are pulled
    // to the plot's edge. With a plot from 20 to 200, ends at 10 and 250 become 20 and 200. `line`
    // is left untouched when the result is false.
    if (x < plot.left || x > plot.right) return false;
    line =
        QLine(x, std::clamp(y0, plot.top, plot.bottom), x, std::clamp(y1, plot.top, plot.bottom));
    return true;
}

void DrawPickLines(QPainter& painter, const std::vector<SPickLine>& lines) {
    painter.save();
    for (const SPickLine& l : lines) {
        painter.setPen(QPen(l.colour, 2, Qt::SolidLine));
        painter.drawLine(l.line);
    }
    painter.restore();
}

}  // namespace

// ---- point picks

CReportGraphPointWin::CReportGraphPointWin(const CStr& name, QWidget* parent, int pickCount)
    : CReportGraphWin(name, parent) {
    // Without tracking Qt sends move events only while a button is down, and Hover would never
    // find a pick to drag.
    setMouseTracking(true);
    SetPickCount(pickCount);
}

// An unchanged count keeps values, receivers and a drag in progress. Any other count clears them
// all, so SetPick has to be called again for the picks afterwards. A negative count is taken as 0.
void CReportGraphPointWin::SetPickCount(int n) {
    n = std::max(n, 0);
    if (n == PickCount()) return;
    m_values.assign(static_cast<size_t>(n), 0.0);
    m_receivers.assign(static_cast<size_t>(n), nullptr);
    m_state = 0;
    m_current = 0;
}

// An index out of range is ignored. The receiver is kept as a plain pointer and called during
// drags, so it must outlive the window or be replaced by null first. No repaint is requested here.
void CReportGraphPointWin::SetPick(int index, double value, CReportGraphPointWinNotify* receiver) {
    if (index < 0 || index >= PickCount()) return;
    m_values[static_cast<size_t>(index)] = value;
    m_receivers[static_cast<size_t>(index)] = receiver;
}

// Answers for the x axis view alone, recognised by its address. Picks can be dragged past one
// another, so their order says nothing about size and the smallest and largest are searched for.
bool CReportGraphPointWin::GetPickedRange(const CRSGraphAxisView& axis, double& low,
                                          double& high) const {
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    GetXYAxisViews(x, y);
    if (&axis != x || m_values.empty()) return false;
    const auto [lo, hi] = std::minmax_element(m_values.begin(), m_values.end());
    low = *lo;
    high = *hi;
    return true;
}

std::vector<SPickLine> CReportGraphPointWin::PickLines() const {
    std::vector<SPickLine> lines;
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    if (!GetXYAxisViews(x, y)) return lines;
    const auto [top, bottom] = YEnds(*y);
    // A pick outside the axis or the plot gets no line but keeps its value and its index. The
    // colour follows the index, so hiding one pick does not recolour the others; pick 3 has the
    // colour of pick 0 again.
    for (size_t i = 0; i < m_values.size(); ++i) {
        bool inside = false;
        const int px = x->ValueToPixelChecked(m_values[i], inside);
        QLine line;
        if (inside && ClipVertical(PlotRect(), px, bottom, top, line))
            lines.push_back({line, ColorFromRef(kPickColours[i % 3])});
    }
    return lines;
}

void CReportGraphPointWin::DrawGraph(QPainter& painter, int dpiY, bool printing,
                                     bool monochrome) const {
    // The base graph goes first so that the lines lie on top of it. They are drawn when printing
    // too.
    CReportGraphWin::DrawGraph(painter, dpiY, printing, monochrome);
    DrawPickLines(painter, PickLines());
}

void CReportGraphPointWin::Hover(QPoint at) {
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    int hit = -1;
    if (GetXYAxisViews(x, y)) {
        const auto [top, bottom] = YEnds(*y);
        // The loop runs on after a hit, so of two picks at the same place the higher index wins,
        // which is also the one drawn on top. A pick at pixel 100 is hit from 99 to 101.
        for (size_t i = 0; i < m_values.size(); ++i) {
            bool inside = false;
            const int px = x->ValueToPixelChecked(m_values[i], inside);
            if (inside && std::abs(px - at.x()) < 2 && at.y() >= top && at.y() <= bottom)
                hit = static_cast<int>(i);
        }
    }
    if (hit >= 0) {
        if (m_state != 1) setCursor(Qt::SizeHorCursor);
        m_state = 1;
        m_current = hit;
    } else {
        if (m_state != 0) setCursor(Qt::ArrowCursor);
        m_state = 0;
    }
}

void CReportGraphPointWin::mouseMoveEvent(QMouseEvent* event) {
    if (!IsInteractive()) return;
    // While the base class has its band active the move belongs to it, and no pick may be hovered
    // or dragged.
    if (IsBandActive()) {
        CReportGraphWin::mouseMoveEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    if (m_state == 2 && GetXYAxisViews(x, y)) {
        // Clamping holds a drag that leaves the plot at its edge, so the value stays within what
        // the plot shows.
        const int px = std::clamp(p.x(), PlotRect().left, PlotRect().right);
        const double value = x->PixelToValue(px);
        m_values[static_cast<size_t>(m_current)] = value;
        update();
        // The value is stored before the call, so a receiver that asks PickValue gets the new one.
        if (auto* r = m_receivers[static_cast<size_t>(m_current)])
            r->OnPointMoved(m_current, false, value);
        return;
    }
    Hover(p);
}

void CReportGraphPointWin::mousePressEvent(QMouseEvent* event) {
    // The state from the last hover decides, not the position of the press. The press is not
    // handed on, so the base class does not act on it as well.
    if (IsInteractive() && event->button() == Qt::LeftButton && m_state == 1) {
        m_pickDrag = true;
        m_state = 2;
        return;
    }
    CReportGraphWin::mousePressEvent(event);
}

void CReportGraphPointWin::mouseReleaseEvent(QMouseEvent* event) {
    if (!(IsInteractive() && event->button() == Qt::LeftButton && m_state == 2)) {
        CReportGraphWin::mouseReleaseEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    m_pickDrag = false;
    // Hover below may set m_current to another pick, so the index of the dragged one is kept for
    // the final report.
    const int index = m_current;
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    // A release outside the plot's left and right keeps the value from the last move.
    if (p.x() >= PlotRect().left && p.x() <= PlotRect().right && GetXYAxisViews(x, y)) {
        m_values[static_cast<size_t>(index)] = x->PixelToValue(p.x());
        update();
    }
    // The drag has to end before Hover, which then marks the pick under the pointer as hovered
    // again. A second press can thus drag it without a move in between.
    m_state = 0;
    Hover(p);
    if (auto* r = m_receivers[static_cast<size_t>(index)])
        r->OnPointMoved(index, true, m_values[static_cast<size_t>(index)]);
}

// ---- range picks

CReportGraphRangeWin::CReportGraphRangeWin(const CStr& name, QWidget* parent)
    : CReportGraphWin(name, parent) {
    setMouseTracking(true);
}

// The ends are stored as given, without sorting. Low may exceed high here and after a drag, so
// code that hands the range out sorts it first.
void CReportGraphRangeWin::SetRange(double low, double high) {
    m_low = low;
    m_high = high;
}

void CReportGraphRangeWin::SetRange(double low, double high, CReportGraphRangeWinNotify* receiver,
                                    int index) {
    // Replaces the first receiver only; one set through SetRangeAndFlags stays and goes on being
    // told.
    SetRange(low, high);
    m_receiverA = receiver;
    m_indexA = index;
}

void CReportGraphRangeWin::SetRangeAndFlags(double low, double high,
                                            const std::vector<uint16_t>& flags,
                                            CReportGraphRangeWinNotify* receiver, int index) {
    SetRange(low, high);
    // The window works on its own copy of the flags. Changes reach the caller through
    // OnRangePicked, not through this vector.
    m_flags = flags;
    m_receiverB = receiver;
    m_indexB = index;
}

bool CReportGraphRangeWin::GetPickedRange(const CRSGraphAxisView& axis, double& low,
                                          double& high) const {
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    GetXYAxisViews(x, y);
    if (&axis != x) return false;
    // A low end of 0 has no place on a logarithmic axis: the range is its high end alone.
    if (m_low == 0 && axis.IsLog()) {
        low = high = m_high;
        return true;
    }
    low = std::min(m_low, m_high);
    high = std::max(m_low, m_high);
    return true;
}

int CReportGraphRangeWin::HitTest(QPoint at) const {
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    if (!GetXYAxisViews(x, y)) return 0;
    const auto [top, bottom] = YEnds(*y);
    const bool inY = at.y() >= top && at.y() <= bottom;
    if (!inY) return 0;
    const SPlotRect& plot = PlotRect();
    // An end beyond the axis is grabbed in a strip of five pixels beside the plot. With the plot
    // from 50 to 400 the strips are 44 to 48 and 402 to 406.
    const bool leftZone = at.x() > plot.left - 7 && at.x() < plot.left - 1;
    const bool rightZone = at.x() > plot.right + 1 && at.x() < plot.right + 7;
    auto hot = [&](double v) {
        bool inside = false;
        const int px = x->ValueToPixelChecked(v, inside);
        if (inside) return std::abs(px - at.x()) < 2;
        // Zero and negative values have no logarithm, so on a logarithmic axis they count as lying
        // off the low side.
        const bool below = v < x->Minimum() || (x->IsLog() && !(v > 0));
        return (leftZone && below) || (rightZone && v > x->Maximum());
    };
    // The low end is tested first, so it is the one taken when both ends coincide or lie off the
    // same side.
    if (hot(m_low)) return 1;
    if (hot(m_high)) return 2;
    return 0;
}

std::vector<SPickLine> CReportGraphRangeWin::RangeLines() const {
    std::vector<SPickLine> lines;
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    if (!GetXYAxisViews(x, y)) return lines;
    const auto [top, bottom] = YEnds(*y);
    const SPlotRect& plot = PlotRect();
    const QColor colour = ColorFromRef(kRangeColour);
    const bool inY = m_mouse.y() >= top && m_mouse.y() <= bottom;
    const bool leftZone = inY && m_mouse.x() > plot.left - 7 && m_mouse.x() < plot.left - 1;
    const bool rightZone = inY && m_mouse.x() > plot.right + 1 && m_mouse.x() < plot.right + 7;
    // An end on the axis is drawn at its pixel. One off the axis appears only while the mouse is
    // in the strip on its side, three pixels outside the plot, to show that it can be grabbed
    // there.
    for (double v : {m_low, m_high}) {
        bool inside = false;
        const int px = x->ValueToPixelChecked(v, inside);
        QLine line;
        if (inside) {
            if (ClipVertical(plot, px, bottom, top, line)) lines.push_back({line, colour});
        } else if (leftZone && (v < x->Minimum() || (x->IsLog() && !(v > 0)))) {
            lines.push_back({QLine(plot.left - 3, bottom, plot.left - 3, top), colour});
        } else if (rightZone && v > x->Maximum()) {
            lines.push_back({QLine(plot.right + 3, bottom, plot.right + 3, top), colour});
        }
    }
    return lines;
}

void CReportGraphRangeWin::DrawGraph(QPainter& painter, int dpiY, bool printing,
                                     bool monochrome) const {
    CReportGraphWin::DrawGraph(painter, dpiY, printing, monochrome);
    DrawPickLines(painter, RangeLines());
}

void CReportGraphRangeWin::Tell(bool final) const {
    // Dragging one end past the other leaves the members crossed, so the report sorts them: low at
    // 8 and high at 5 are told as 5 and 8. The drag itself goes on with the same end.
    const double low = std::min(m_low, m_high), high = std::max(m_low, m_high);
    if (m_receiverA) m_receiverA->OnRangeChanged(m_indexA, final, low, high);
    if (m_receiverB) m_receiverB->OnRangePicked(m_indexB, final, low, high, m_flags);
}

void CReportGraphRangeWin::Hover(QPoint at) {
    m_mouse = at;
    const int hit = HitTest(at);
    if (hit != 0) {
        if (m_state != hit) setCursor(Qt::SizeHorCursor);
        // HitTest's 1 and 2 are used directly as the hover states.
        m_state = hit;
    } else {
        if (m_state != 0) setCursor(Qt::ArrowCursor);
        m_state = 0;
    }
    // A repaint is needed even when the state is unchanged, because RangeLines depends on the
    // mouse position.
    update();
}

void CReportGraphRangeWin::mouseMoveEvent(QMouseEvent* event) {
    if (!IsInteractive()) return;
    if (IsBandActive()) {
        CReportGraphWin::mouseMoveEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    if ((m_state == 3 || m_state == 4) && GetXYAxisViews(x, y)) {
        // An end grabbed in a strip beside the plot comes to the plot's edge with the first move,
        // since the position is clamped.
        const double value = x->PixelToValue(std::clamp(p.x(), PlotRect().left, PlotRect().right));
        (m_state == 3 ? m_low : m_high) = value;
        m_mouse = p;
        update();
        Tell(false);
        return;
    }
    Hover(p);
}

void CReportGraphRangeWin::mousePressEvent(QMouseEvent* event) {
    if (IsInteractive() && event->button() == Qt::LeftButton) {
        if (m_state == 1 || m_state == 2) {
            m_pickDrag = true;
            // Turns hovering into dragging of the same end: 1 becomes 3 and 2 becomes 4.
            m_state += 2;
            return;
        }
        // Points can be toggled only away from the range ends. The click is used up even when no
        // point is near enough.
        if (m_state == 0 && (event->modifiers() & Qt::ControlModifier)) {
            TogglePoint(event->position().toPoint());
            return;
        }
    }
    CReportGraphWin::mousePressEvent(event);
}

void CReportGraphRangeWin::mouseReleaseEvent(QMouseEvent* event) {
    if (!(IsInteractive() && event->button() == Qt::LeftButton && (m_state == 3 || m_state == 4))) {
        CReportGraphWin::mouseReleaseEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    m_pickDrag = false;
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    if (p.x() >= PlotRect().left && p.x() <= PlotRect().right && GetXYAxisViews(x, y)) {
        (m_state == 3 ? m_low : m_high) = x->PixelToValue(p.x());
        update();
    }
    m_state = 0;
    Hover(p);
    // Sent after the state is back to hovering or idle, so receivers do not see a drag any more.
    Tell(true);
}

bool CReportGraphRangeWin::TogglePoint(QPoint at) {
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    if (!PlotRect().Contains(at) || !GetXYAxisViews(x, y)) return false;
    const CReportGraphData* g = Graph();
    const CRSGraphCurveData* curve = g ? g->GetCurve(0) : nullptr;
    const CDataSetColumn* xc = curve ? curve->GetColumn(0) : nullptr;
    const CDataSetColumn* yc = curve ? curve->GetColumn(1) : nullptr;
    if (!xc || !yc || xc->GetKind() != CDataSetColumn::kNumbers ||
        yc->GetKind() != CDataSetColumn::kNumbers)
        return false;
    const auto& xs = xc->GetNumbers();
    const auto& ys = yc->GetNumbers();
    // The columns may differ in length; rows without both values are no points.
    const size_t n = std::min(xs.size(), ys.size());
    int best = -1, bestDistance = 0;
    QPoint bestAt;
    for (size_t i = 0; i < n; ++i) {
        bool inX = false, inY = false;
        const int px = x->ValueToPixelChecked(xs[i], inX);
        const int py = y->ValueToPixelChecked(ys[i], inY);
        // Points off either axis cannot be seen, so they cannot be clicked.
        if (!inX || !inY) continue;
        const int d = std::abs(at.x() - px) + std::abs(at.y() - py);
        // Distance is the sum of both offsets. Of equally near points the first row wins.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
            bestAt = QPoint(px, py);
        }
    }
    // The nearest point must lie within 4 pixels in both directions: for a point at (100, 100) a
    // click at (104, 96) counts and one at (105, 100) does not.
    if (best < 0 || std::abs(at.x() - bestAt.x()) >= 5 || std::abs(at.y() - bestAt.y()) >= 5)
        return false;
    // The flags run parallel to the rows of the x column. If the length does not match, earlier
    // flags belong to other data and all start again at 0.
    if (m_flags.size() != xs.size()) m_flags.assign(xs.size(), 0);
    uint16_t& flag = m_flags[static_cast<size_t>(best)];
    flag = flag == 0 ? 1 : 0;
    update();
    // Only the second receiver takes flags. A click has no dragging phase, so it is reported as
    // final at once.
    if (m_receiverB)
        m_receiverB->OnRangePicked(m_indexB, true, std::min(m_low, m_high), std::max(m_low, m_high),
                                   m_flags);
    return true;
}
