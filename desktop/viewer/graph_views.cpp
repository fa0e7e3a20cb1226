/*
 * Turns the records of a report graph into pixels: overlay lines, curves, legend, titles and a
 * surface. Geometry is worked out by const methods that return paths, rectangles, markers or
 * quads, and the Draw methods only paint the result. A curve view copies its points when it is
 * built, already in logarithms where an axis is logarithmic, so changed data or a changed scale
 * needs a new view. The plot rectangle must be set before curves, overlays and titles are drawn.
 * Legend and titles must be measured before they are drawn, because Draw uses the stored sizes.
 */
#include "desktop/viewer/graph_views.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "desktop/viewer/report_fonts.h"
#include "linklib/numintrp.h"

namespace {

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. Rounding away from zero
// would make the step uneven around pixel 0.
int RoundPixel(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

// Cuts the segment a-b to the rectangle; false when nothing of it is inside.
bool ClipSegment(QPointF& a, QPointF& b, double left, double top, double right, double bottom) {
    // The segment is a + t * (b - a), and t0 to t1 is the part still inside. Each side of the
    // rectangle raises t0 where the segment enters or lowers t1 where it leaves. From (0, 5) to
    // (10, 5) with left 2 and right 8, t0 becomes 0.2 and t1 0.8, so the ends are (2, 5) and (8,
    // 5). When the result is false, a and b are unchanged.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - left, right - a.x(), a.y() - top, bottom - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: there is no crossing to divide by, and the segment is either
        // wholly outside or not limited by this side.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // b is computed from the old a, which the next line overwrites.
    const QPointF start = a;
    a = start + t0 * QPointF(dx, dy);
    b = start + t1 * QPointF(dx, dy);
    return true;
}

// Numbers other than 1 to 4 draw a solid line.
Qt::PenStyle PenStyleOf(int32_t windowsStyle) {
    switch (windowsStyle) {
        case 1:
            return Qt::DashLine;
        case 2:
            return Qt::DotLine;
        case 3:
            return Qt::DashDotLine;
        case 4:
            return Qt::DashDotDotLine;
        default:
            return Qt::SolidLine;
    }
}

// Numbers other than 0 to 5, such as the -1 for solid, fill without a pattern.
Qt::BrushStyle HatchOf(int32_t hatch) {
    switch (hatch) {
        case 0:
            return Qt::HorPattern;
        case 1:
            return Qt::VerPattern;
        case 2:
            return Qt::FDiagPattern;
        case 3:
            return Qt::BDiagPattern;
        case 4:
            return Qt::CrossPattern;
        case 5:
            return Qt::DiagCrossPattern;
        default:
            return Qt::SolidPattern;
    }
}

// At least 1, so that a marker keeps some size with a very small font.
int HalfLetterWidth(const QFont& font) {
    return std::max(1, QFontMetrics(font).horizontalAdvance(QLatin1Char('A')) / 2);
}

bool IsNumeric(const CDataSetColumn* c) {
    return c && c->GetKind() == CDataSetColumn::kNumbers;
}

}  // namespace

// Red is in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The top byte is
// ignored.
QColor ColorFromRef(int32_t ref) {
    const auto c = static_cast<uint32_t>(ref);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// ---- overlay

QPainterPath CRSGraphOverlayView::Path() const {
    QPainterPath path;
    if (!m_overlay || !m_x || !m_y) return path;
    const bool xLog = m_x->IsLog(), yLog = m_y->IsLog();
    // ValueToPixel takes logarithms on a logarithmic axis, so the limits are converted once and
    // compared in that form below.
    const double yMin = yLog ? std::log10(m_y->Minimum()) : m_y->Minimum();
    const double yMax = yLog ? std::log10(m_y->Maximum()) : m_y->Maximum();
    if (m_overlay->m_kind == CRSGraphOverlayData::kValue) {
        const double v = m_overlay->m_value;
        // Without a logarithm for the value or the axis's low end there is no place for the line,
        // and the path stays empty.
        if ((xLog && !(v > 0)) || (yLog && !(m_y->Minimum() > 0))) return path;
        const int px = m_x->ValueToPixel(xLog ? std::log10(v) : v);
        QPointF a(px, m_y->ValueToPixel(yMin)), b(px, m_y->ValueToPixel(yMax));
        if (ClipSegment(a, b, m_plot.left, m_plot.top, m_plot.right, m_plot.bottom)) {
            path.moveTo(RoundPixel(a.x()), RoundPixel(a.y()));
            path.lineTo(RoundPixel(b.x()), RoundPixel(b.y()));
        }
        return path;
    }
    // The curve is evaluated once for each pixel column across the axis, so its smoothness follows
    // the resolution and not the data. A reversed axis is walked with step -1.
    const int from = m_x->ValueToPixel(xLog ? std::log10(m_x->Minimum()) : m_x->Minimum());
    const int to = m_x->ValueToPixel(xLog ? std::log10(m_x->Maximum()) : m_x->Maximum());
    const int step = to >= from ? 1 : -1;
    int previousSide = 0;  // -1 below, 1 above, 0 inside
    bool first = true;
    // The end test stands at the bottom of the loop so that the last pixel is drawn as well, in
    // either direction.
    for (int px = from;; px += step) {
        double v = m_overlay->m_curve.Evaluate(m_x->PixelToValue(px));
        // A value without a logarithm is treated as infinitely low and so ends up below the axis.
        if (yLog) v = v > 0 ? std::log10(v) : -HUGE_VAL;
        int side = 0;
        // The negated comparison also catches a value that is not a number, which counts as above.
        if (!(v <= yMax)) {
            v = yMax;
            side = 1;
        } else if (!(v >= yMin)) {
            v = yMin;
            side = -1;
        }
        const QPointF p(px, m_y->ValueToPixel(v));
        // As long as the curve stays outside on one side the path only moves, so no line runs
        // along the plot's edge. When it comes back in, the line starts at the edge, from the last
        // clamped point.
        if (first || (side != 0 && side == previousSide))
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
        previousSide = side;
        if (px == to) break;
    }
    return path;
}

void CRSGraphOverlayView::Draw(QPainter& painter) const {
    if (!m_overlay) return;
    painter.save();
    painter.setPen(QPen(ColorFromRef(m_overlay->m_color), 1, PenStyleOf(m_overlay->m_styleNumber)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Path());
    painter.restore();
}

// ---- curve

CRSGraphCurveView::CRSGraphCurveView(CRSGraphCurveData* curve, CRSGraphAxisView* x,
                                     CRSGraphAxisView* y)
    : m_curve(curve), m_x(x), m_y(y) {
    // Columns 0 and 1 are x and y, 3 holds the point labels and 4 tells filled markers from hollow
    // ones. Unless x and y are both numbers and both axes exist, the view has no points, but its
    // linked curve and fit line are still built.
    const CDataSetColumn* xc = curve->GetColumn(0);
    const CDataSetColumn* yc = curve->GetColumn(1);
    if (IsNumeric(xc) && IsNumeric(yc) && x && y) {
        const size_t n = std::min(xc->GetNumbers().size(), yc->GetNumbers().size());
        const CDataSetColumn* lc = curve->GetColumn(3);
        // Labels are used only if there is one for each point; a shorter text column is ignored
        // altogether.
        const bool labelled =
            lc && lc->GetKind() == CDataSetColumn::kText && lc->GetTexts().size() >= n && n > 0;
        const CDataSetColumn* fc = IsNumeric(curve->GetColumn(4)) ? curve->GetColumn(4) : nullptr;
        for (size_t i = 0; i < n; ++i) {
            double xv = xc->GetNumbers()[i], yv = yc->GetNumbers()[i];
            // Points without a logarithm are left out of all the arrays together, so the arrays
            // stay parallel. An index into them is therefore not always a row of the column.
            if (x->IsLog()) {
                if (!(xv > 0)) continue;
                xv = std::log10(xv);
            }
            if (y->IsLog()) {
                if (!(yv > 0)) continue;
                yv = std::log10(yv);
            }
            m_px.push_back(xv);
            m_py.push_back(yv);
            if (labelled) m_labels.push_back(lc->GetTexts()[i]);
            // A missing fill value counts as 0, a hollow marker.
            m_fill.push_back(fc && i < fc->GetNumbers().size() ? fc->GetNumbers()[i] : 0);
        }
    }
    // Splits the points into runs in which x only rises or only falls, since LinePath interpolates
    // y as a function of x. For x = 1, 2, 3, 2, 1 the runs are 0 to 2 and 2 to 4, sharing the
    // turning point. Equal neighbouring x values break a run. An empty m_runs makes LinePath draw
    // straight segments.
    if (curve->m_styleByte18 != 0 && !m_px.empty()) {
        size_t start = 0;
        while (start < m_px.size()) {
            size_t end = start;
            if (start + 1 < m_px.size() && m_px[start + 1] != m_px[start]) {
                const bool up = m_px[start + 1] > m_px[start];
                end = start + 1;
                while (end + 1 < m_px.size() &&
                       (up ? m_px[end + 1] > m_px[end] : m_px[end + 1] < m_px[end]))
                    ++end;
            }
            m_runs.emplace_back(start, end);
            if (end + 1 >= m_px.size()) break;
            // The next run starts at this run's last point; a single point hands on to the next.
            start = end == start ? start + 1 : end;
        }
    }
    // The linked curve builds its own linked curve in the same way, so the chain of records must
    // come to an end.
    if (CRSGraphCurveData* linked = curve->GetLinked())
        m_linked = std::make_unique<CRSGraphCurveView>(linked, x, y);
    if (CRSGraphOverlayData* fit = curve->GetFitLine())
        m_fitLine = std::make_unique<CRSGraphOverlayView>(fit, x, y);
}

// Handed on to the linked view and the fit line, which clip to their own copies.
void CRSGraphCurveView::SetPlotRect(const SPlotRect& r) {
    m_plot = r;
    if (m_linked) m_linked->SetPlotRect(r);
    if (m_fitLine) m_fitLine->SetPlotRect(r);
}

void CRSGraphCurveView::SetMonochrome(bool on) {
    // Walks the whole chain of linked views, so a curve and those linked to it change together.
    for (CRSGraphCurveView* v = this; v; v = v->m_linked.get()) v->m_monochrome = on;
}

// The stored points are already in the form ValueToPixel takes; a second logarithm here would be
// wrong.
QPoint CRSGraphCurveView::ToPixel(size_t i) const {
    return {m_x->ValueToPixel(m_px[i]), m_y->ValueToPixel(m_py[i])};
}

QPainterPath CRSGraphCurveView::LinePath(int penWidth) const {
    QPainterPath path;
    if (m_px.empty()) return path;
    // The plot is narrowed by half the pen so that a thick line stays inside: a pen of 5 takes off
    // 2 pixels on each side.
    const int h = penWidth / 2;
    const double l = m_plot.left + h, r = m_plot.right - h, t = m_plot.top + h,
                 b = m_plot.bottom - h;
    // Straight segments, each cut to the plot by itself. Where nothing is cut they join into one
    // subpath, so a dash pattern runs on across the points instead of starting again at each.
    if (m_runs.empty()) {
        path.moveTo(ToPixel(0));
        for (size_t i = 1; i < m_px.size(); ++i) {
            QPointF a = ToPixel(i - 1), e = ToPixel(i);
            const QPointF start = a, end = e;
            if (!ClipSegment(a, e, l, t, r, b)) {
                // Nothing of this segment shows, but the next one starts at its end.
                path.moveTo(end);
                continue;
            }
            const QPointF from(RoundPixel(a.x()), RoundPixel(a.y()));
            // A new subpath begins where the plot's edge cut off the start, or where the path is
            // not yet at this point.
            if (a != start || path.currentPosition() != from) path.moveTo(from);
            path.lineTo(RoundPixel(e.x()), RoundPixel(e.y()));
            if (e != end) path.moveTo(end);
        }
        return path;
    }
    // Smoothed line: every run gets its own Akima interpolation, evaluated at each pixel column it
    // covers.
    const double xMin = m_x->IsLog() ? std::log10(m_x->Minimum()) : m_x->Minimum();
    const double xMax = m_x->IsLog() ? std::log10(m_x->Maximum()) : m_x->Maximum();
    for (const auto& [first, last] : m_runs) {
        // A single point gives no line.
        if (first == last) continue;
        std::vector<double> xs(m_px.begin() + static_cast<std::ptrdiff_t>(first),
                               m_px.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        std::vector<double> ys(m_py.begin() + static_cast<std::ptrdiff_t>(first),
                               m_py.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        const CNumInterpolate piece(static_cast<unsigned>(xs.size()), xs.data(), ys.data(),
                                    CNumInterpolate::eAkima);
        // A run may go down in x, so its ends are not simply the first and last point. The curve
        // is drawn only between its own smallest and largest x and does not extend beyond the
        // data.
        const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
        const double from = std::max(xMin, *lo), to = std::min(xMax, *hi);
        if (from > to) continue;
        int p0 = m_x->ValueToPixel(from), p1 = m_x->ValueToPixel(to);
        // On a reversed axis the smaller value has the larger pixel.
        if (p0 > p1) std::swap(p0, p1);
        p0 = std::max(p0, static_cast<int>(l));
        p1 = std::min(p1, static_cast<int>(r));
        bool started = false;
        for (int px = p0; px <= p1; ++px) {
            double xv = m_x->PixelToValue(px);
            // PixelToValue returns a plain value, but the piece was built from logarithms.
            if (m_x->IsLog()) xv = std::log10(xv);
            const int py = m_y->ValueToPixel(piece.Interpolate(xv));
            if (py < t || py > b) continue;
            if (started)
                path.lineTo(px, py);
            else
                path.moveTo(px, py);
            started = true;
        }
    }
    return path;
}

std::vector<QRect> CRSGraphCurveView::BarRects() const {
    std::vector<QRect> bars;
    const size_t n = m_px.size();
    if (n == 0) return bars;
    // Bars stand on 0, or on the axis's low end when it is logarithmic and has no 0. If 0 is off
    // the axis, clamping makes them start at the nearest edge of the plot.
    const double base = m_y->IsLog() ? std::log10(m_y->Minimum()) : 0.0;
    const int baseY = std::clamp(m_y->ValueToPixel(base), m_plot.top, m_plot.bottom);
    std::vector<int> xs(n);
    for (size_t i = 0; i < n; ++i) xs[i] = m_x->ValueToPixel(m_px[i]);
    for (size_t i = 0; i < n; ++i) {
        int a = 0, b = 0;
        // A single point has no neighbours to take a width from, so its bar covers the whole axis.
        if (n == 1) {
            a = m_x->ValueToPixel(m_x->IsLog() ? std::log10(m_x->Minimum()) : m_x->Minimum());
            b = m_x->ValueToPixel(m_x->IsLog() ? std::log10(m_x->Maximum()) : m_x->Maximum());
        } else {
            // Bars meet halfway between neighbouring points, and the outer edges of the first and
            // last bar mirror their inner ones. Points at pixels 10, 20 and 40 give bars 5 to 15,
            // 15 to 30 and 30 to 50.
            a = i == 0 ? (3 * xs[0] - xs[1]) / 2 : (xs[i - 1] + xs[i]) / 2;
            b = i == n - 1 ? (3 * xs[n - 1] - xs[n - 2]) / 2 : (xs[i] + xs[i + 1]) / 2;
        }
        a = std::clamp(a, m_plot.left, m_plot.right);
        b = std::clamp(b, m_plot.left, m_plot.right);
        // Points running from right to left give the edges in the other order.
        if (a > b) std::swap(a, b);
        // Points at the same pixel, or bars pushed against the plot's edge, would otherwise have
        // no width.
        if (a == b) b = a + 1;
        const int top = std::clamp(m_y->ValueToPixel(m_py[i]), m_plot.top, m_plot.bottom);
        // The value may be above or below the base, so the two are sorted to keep the rectangle
        // upright.
        bars.push_back(QRect(QPoint(a, std::min(top, baseY)), QPoint(b, std::max(top, baseY))));
    }
    return bars;
}

// The corners are in units of s with y growing downwards, so {0, -1} is above the centre. Codes 0
// and 2, the upright and the slanted cross, are single strokes that return to the centre and must
// be drawn as open lines. Code 1 is a circle, which callers draw as an ellipse in place of this
// square. An unknown code gives an empty shape.
QPolygon CRSGraphCurveView::MarkerShape(int code, QPoint at, int s) {
    auto poly = [&](std::initializer_list<std::pair<int, int>> pts) {
        QPolygon p;
        for (const auto& [dx, dy] : pts) p << at + QPoint(dx * s, dy * s);
        return p;
    };
    switch (code) {
        case 0:
            return poly({{-1, 0}, {1, 0}, {0, 0}, {0, -1}, {0, 1}, {0, 0}});
        case 1:
            return poly({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
        case 2:
            return poly({{-1, -1}, {1, 1}, {0, 0}, {1, -1}, {-1, 1}, {0, 0}});
        case 3:
            return poly({{-1, 1}, {0, -1}, {1, 1}});
        case 4:
            return poly({{-1, -1}, {0, 1}, {1, -1}});
        case 5:
            return poly({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
        case 6:
            return poly({{0, 1}, {1, 0}, {0, -1}, {-1, 0}});
        case 7:
            return poly({{-1, 1}, {1, 1}, {-1, -1}, {1, -1}});
        case 8:
            return poly({{-1, 1}, {-1, -1}, {1, 1}, {1, -1}});
        default:
            return {};
    }
}

int CRSGraphCurveView::MarkerCode() const {
    return m_monochrome ? m_substitute : m_curve->m_marker;
}

std::vector<CRSGraphCurveView::SMarker> CRSGraphCurveView::Markers() const {
    std::vector<SMarker> out;
    const size_t n = m_px.size();
    auto add = [&](size_t i) {
        const QPoint p = ToPixel(i);
        if (m_plot.Contains(p)) out.push_back({p, m_fill[i] != 0});
    };
    // In monochrome only three markers are set, at the quarters of the curve: of 10 points, those
    // at index 2, 5 and 7. With very few points the same one may be taken more than once.
    if (m_monochrome) {
        if (n == 0) return out;
        for (size_t i : {n / 4, n / 2, 3 * n / 4}) add(std::min(i, n - 1));
        return out;
    }
    for (size_t i = 0; i < n; ++i) add(i);
    return out;
}

void CRSGraphCurveView::DrawMarkers(QPainter& painter, int size, bool hollowOnly) const {
    const int code = MarkerCode();
    if (code == kNoMarker) return;
    const QColor colour = ColorFromRef(m_curve->m_color);
    // Hollow markers are drawn in the first pass and filled ones in the second, so filled ones lie
    // on top where they overlap. With hollowOnly one pass draws them all unfilled, whatever their
    // fill value.
    for (int pass = 0; pass < (hollowOnly ? 1 : 2); ++pass) {
        painter.setBrush(pass == 0 ? QBrush(Qt::NoBrush) : QBrush(colour));
        for (const SMarker& m : Markers()) {
            if (!hollowOnly && m.filled != (pass == 1)) continue;
            const QPolygon shape = MarkerShape(code, m.at, size);
            if (code == 1)
                painter.drawEllipse(QRect(m.at - QPoint(size, size), m.at + QPoint(size, size)));
            else if (code == 0 || code == 2)
                painter.drawPolyline(shape);
            else
                painter.drawPolygon(shape);
        }
    }
}

void CRSGraphCurveView::Draw(QPainter& painter, int dpiY, bool printer) const {
    if (!m_px.empty()) {
        painter.save();
        const SCurveDefaults defaults = GetCurveDefaults();
        int width = m_curve->m_styleByte41 != 0 ? defaults.lineWidth : m_curve->m_styleNumber42;
        // Printed lines are five times as wide: 2 becomes 10. LinePath gets the widened pen, so
        // its margin grows with it.
        if (printer) width *= 5;
        const int32_t hatch =
            m_curve->m_styleByte40 != 0 ? defaults.fillPattern : m_curve->m_styleNumber32;
        const QColor colour = ColorFromRef(m_curve->m_color);
        const QColor second = ColorFromRef(m_curve->m_secondColor);
        const QPen linePen(colour, width, PenStyleOf(m_curve->m_lineStyle));
        const QPen markerPen(colour, width);
        const QBrush fill(second, HatchOf(hatch));
        const QFont font = ToQFont(m_curve->m_font, dpiY);
        // Markers and the distance of labels from their points both follow the size of the curve's
        // font.
        const int size = HalfLetterWidth(font);
        painter.setClipRect(
            QRect(QPoint(m_plot.left, m_plot.top), QPoint(m_plot.right, m_plot.bottom)));
        switch (m_curve->m_graphType) {
            case 0:
                painter.setPen(QPen(second, 1));
                painter.setBrush(fill);
                for (const QRect& bar : BarRects()) painter.drawRect(bar);
                break;
            case 1:
                painter.setPen(linePen);
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(LinePath(width));
                // A plain line has no markers of its own; in monochrome it gets the substitute
                // ones, by which it can be told from other lines.
                if (m_monochrome) DrawMarkers(painter, size, true);
                break;
            case 2:
                painter.setPen(markerPen);
                DrawMarkers(painter, size, false);
                break;
            default:
                painter.setPen(linePen);
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(LinePath(width));
                painter.setPen(markerPen);
                DrawMarkers(painter, size, false);
                break;
        }
        // Labels are drawn without clipping, so one for a point near the edge may reach out of the
        // plot.
        painter.setClipping(false);
        if (!m_labels.empty() && m_labels.size() == m_px.size()) {
            painter.setFont(font);
            painter.setPen(colour);
            const QFontMetrics fm(font);
            for (size_t i = 0; i < m_px.size(); ++i) {
                const QPoint p = ToPixel(i);
                if (!m_plot.Contains(p)) continue;
                const QString text = m_labels[i].ToQString();
                const int cx = fm.horizontalAdvance(text), cy = fm.height();
                const int anchor = m_curve->m_styleByte44;
                // The anchor numbers a grid of three by three around the point, row by row from
                // the upper left. Anchor 5 is column 2 and row 1: to the right of the point and
                // centred on its height. Anchor 4 lies on the point itself.
                const int col = anchor % 3, row = anchor / 3;
                const int x = col == 0   ? p.x() - cx - size
                              : col == 1 ? p.x() - cx / 2
                                         : p.x() + size;
                const int y = row == 0   ? p.y() - cy - size
                              : row == 1 ? p.y() - cy / 2
                                         : p.y() + size;
                painter.drawText(QRect(x, y, cx, cy), Qt::AlignLeft | Qt::AlignTop, text);
            }
        }
        painter.restore();
    }
    // Outside the test for points, so a linked curve or fit line is drawn even when this curve is
    // empty. Both go on top of it.
    if (m_linked && m_linked->m_curve->m_shown) m_linked->Draw(painter, dpiY, printer);
    if (m_fitLine && m_fitLine->Overlay()->m_shown) m_fitLine->Draw(painter);
}

void CRSGraphCurveView::MeasureLegendEntry(const QFont& font) {
    const QFontMetrics fm(font);
    // A curve without a title takes no room. The height of 0 is also what keeps DrawLegendEntry
    // from drawing it.
    if (m_curve->GetTitle().IsEmpty()) {
        m_textHeight = m_textWidth = m_sampleWidth = m_entryWidth = 0;
    } else {
        m_textHeight = fm.height();
        m_textWidth = fm.horizontalAdvance(m_curve->GetTitle().ToQString());
        m_sampleWidth = fm.horizontalAdvance(QStringLiteral("XXXX"));
        // Room for the sample, the text and half a sample as a gap: a text of 100 with a sample of
        // 40 gives 160.
        m_entryWidth = m_textWidth + (3 * m_sampleWidth) / 2;
    }
    if (m_linked) {
        m_linked->MeasureLegendEntry(font);
        // A linked curve stands in the same row, so it adds to the width and not to the height.
        // Without the style byte it has no part in the legend.
        if (m_linked->m_curve->m_styleByte20 != 0) m_entryWidth += m_linked->m_entryWidth;
    }
}

void CRSGraphCurveView::DrawLegendEntry(QPainter& painter, int x, int y) const {
    // Uses the sizes stored by MeasureLegendEntry, which must have run with the font the painter
    // has now.
    if (m_textHeight > 0) {
        painter.save();
        const int h = m_textHeight, s = m_sampleWidth;
        const QColor colour = ColorFromRef(m_curve->m_color);
        painter.setPen(colour);
        painter.drawText(QRect(x + s, y, m_textWidth + 1, h), Qt::AlignLeft | Qt::AlignTop,
                         m_curve->GetTitle().ToQString());
        const uint8_t type = m_curve->m_graphType;
        if (type == 0) {
            painter.setPen(QPen(ColorFromRef(m_curve->m_secondColor), 1));
            painter.setBrush(
                QBrush(ColorFromRef(m_curve->m_secondColor), HatchOf(m_curve->m_styleNumber32)));
            // The box fills three quarters of the sample's width, leaving a gap before the text,
            // and the middle three quarters of the height: 2 to 14 of 16 pixels.
            painter.drawRect(QRect(QPoint(x, y + h / 8), QPoint(x + 3 * s / 4, y + 7 * h / 8)));
        }
        if (type == 1 || type == 3) {
            painter.setPen(
                QPen(colour, m_curve->m_styleNumber42, PenStyleOf(m_curve->m_lineStyle)));
            painter.drawLine(x, y + h / 2, x + 3 * s / 4, y + h / 2);
        }
        const int code = MarkerCode();
        // The same choice as in Draw: markers belong to types 2 and 3, and to lines only in
        // monochrome. They are hollow here.
        if ((type == 2 || type == 3 || (type == 1 && m_monochrome)) && code != kNoMarker) {
            painter.setPen(QPen(colour, 1));
            painter.setBrush(Qt::NoBrush);
            // The middle of the sample line, which is three quarters of s long.
            const QPoint at(x + 3 * s / 8, y + h / 2);
            const int size = std::max(1, s / 8);
            if (code == 1)
                painter.drawEllipse(QRect(at - QPoint(size, size), at + QPoint(size, size)));
            else if (code == 0 || code == 2)
                painter.drawPolyline(MarkerShape(code, at, size));
            else
                painter.drawPolygon(MarkerShape(code, at, size));
        }
        painter.restore();
    }
    // Starts where this text ends. The sample width is that of this entry, so the linked one lines
    // up behind it.
    if (m_linked && m_linked->m_curve->m_styleByte20 != 0 && m_linked->m_textHeight > 0)
        m_linked->DrawLegendEntry(painter, x + m_sampleWidth + m_textWidth, y);
}

void CRSGraphCurveView::WriteDataText(std::u16string& out) const {
    if (m_curve->IsEmpty(true)) return;
    // Appends this curve and those linked to it, with an empty line between them: the title, the
    // two axis titles, then one row per point.
    for (const CRSGraphCurveView* v = this; v; v = v->m_linked.get()) {
        if (v != this) out += u'\n';
        const CRSGraphCurveData* c = v->m_curve;
        out += c->GetTitle().Text();
        out += u'\n';
        if (m_x) out += m_x->Record()->m_title.Text();
        out += u'\t';
        if (m_y) out += m_y->Record()->m_title.Text();
        out += u'\n';
        const CDataSetColumn* xc = c->GetColumn(0);
        const CDataSetColumn* yc = c->GetColumn(1);
        if (!IsNumeric(xc) || !IsNumeric(yc)) continue;
        // The rows come from the columns and not from the stored points, so values that a
        // logarithmic axis leaves out are written, and none appear as logarithms.
        const size_t n = std::min(xc->GetNumbers().size(), yc->GetNumbers().size());
        for (size_t i = 0; i < n; ++i) {
            const std::u16string x = QString::number(xc->GetNumbers()[i], 'g', 6).toStdU16String();
            out += x;
            // Pads x with spaces to 16 characters, so \"2.5\" gets 13 of them and the second
            // column lines up. Six significant digits stay below that width.
            out.append(static_cast<size_t>(std::abs(16 - static_cast<int>(x.size()))), u' ');
            out += u"\t ";
            out += QString::number(yc->GetNumbers()[i], 'g', 6).toStdU16String();
            out += u'\n';
        }
    }
}

// ---- legend

std::vector<CRSGraphCurveView*> CRSGraphLegendView::Entries() const {
    std::vector<CRSGraphCurveView*> entries;
    if (!m_curves) return entries;
    for (const auto& v : *m_curves) {
        const CRSGraphCurveData* c = v->Curve();
        // Curves without a title or without points get no entry. Measure and Draw both use this
        // list, so it must not change between them.
        if (c->GetTitle().IsEmpty() || !v->HasPoints()) continue;
        // Curves that would look the same in the legend share one entry, that of the first. The
        // comparison takes title, type, line style, colour and marker.
        const bool repeat = std::any_of(entries.begin(), entries.end(), [&](CRSGraphCurveView* e) {
            const CRSGraphCurveData* d = e->Curve();
            return d->GetTitle() == c->GetTitle() && d->m_graphType == c->m_graphType &&
                   d->m_lineStyle == c->m_lineStyle && d->m_color == c->m_color &&
                   d->m_marker == c->m_marker;
        });
        if (!repeat) entries.push_back(v.get());
    }
    return entries;
}

void CRSGraphLegendView::LayoutGrid(int count, int cellWidth, int cellHeight, int available,
                                    int& columns, int& height, int& width) {
    // As many columns as fit, but at least one, even if that is wider than the room available. The
    // check on cellWidth keeps an empty legend from dividing by zero.
    columns = cellWidth > 0 ? available / cellWidth : 0;
    if (columns <= 0) columns = 1;
    // Enough for the rows needed, sometimes with a little to spare because the division comes
    // last: 5 entries in 3 columns of height 20 give 7 * 20 / 3 = 46, while the two rows take 40.
    height = ((columns + count - 1) * cellHeight) / columns;
    width = cellWidth * columns;
}

void CRSGraphLegendView::Measure(int dpiY, int availableWidth) {
    m_width = m_height = m_cellWidth = m_cellHeight = 0;
    m_columns = 1;
    const int code = Position();
    // Position 0 means no legend; it takes no room and Draw returns early as well.
    if (code == 0) return;
    const QFont font = ToQFont(m_graph->m_legendFont, dpiY);
    const std::vector<CRSGraphCurveView*> entries = Entries();
    // The entries must be measured before their sizes are added up below, and Draw needs those
    // sizes too.
    for (CRSGraphCurveView* e : entries) e->MeasureLegendEntry(font);
    for (CRSGraphCurveView* e : entries) {
        // Codes 6 and 7 put the entries in one row, 2 and 5 in a grid whose cells are as large as
        // the largest entry, and the others stack them in one column.
        switch (code) {
            case 6:
            case 7:
                m_height = std::max(m_height, e->EntryHeight());
                m_width += e->EntryWidth();
                break;
            case 2:
            case 5:
                m_cellWidth = std::max(m_cellWidth, e->EntryWidth());
                m_cellHeight = std::max(m_cellHeight, e->EntryHeight());
                break;
            default:
                m_height += e->EntryHeight();
                m_width = std::max(m_width, e->EntryWidth());
                break;
        }
    }
    if (code == 2 || code == 5)
        LayoutGrid(static_cast<int>(entries.size()), m_cellWidth, m_cellHeight,
                   std::max(availableWidth, 0), m_columns, m_height, m_width);
}

void CRSGraphLegendView::Draw(QPainter& painter, int dpiY, int x, int y) const {
    const int code = Position();
    if (code == 0) return;
    // For code 4 the given x is the legend's right edge, and for 1 and 2 the given y is its
    // bottom. After this x and y are the upper left corner.
    if (code == 4) x -= m_width;
    if (code == 1 || code == 2) y -= m_height;
    painter.save();
    painter.setFont(ToQFont(m_graph->m_legendFont, dpiY));
    int k = 0;
    for (CRSGraphCurveView* e : Entries()) {
        if (code == 2 || code == 5) {
            // Entries fill the grid row by row: with 3 columns, entry 4 goes to column 1 of row 1.
            // Measure leaves m_columns at 1 or more, so the division is defined.
            e->DrawLegendEntry(painter, x + (k % m_columns) * m_cellWidth,
                               y + (k / m_columns) * m_cellHeight);
        } else if (code == 6 || code == 7) {
            e->DrawLegendEntry(painter, x, y);
            x += e->EntryWidth();
        } else {
            e->DrawLegendEntry(painter, x, y);
            y += e->EntryHeight();
        }
        ++k;
    }
    painter.restore();
}

// ---- title

namespace {

QStringList SecondTitleLines(const CReportTextData* t) {
    // Splitting an empty text would give one empty line, which would take up height; no lines are
    // returned instead.
    if (!t || t->GetText().IsEmpty()) return {};
    return t->GetText().ToQString().split(u'\n');
}

}  // namespace

void CRSGraphTitleView::Measure(int dpiY) {
    m_height = m_width = m_band = m_firstWidth = 0;
    if (m_first && !m_first->GetText().IsEmpty()) {
        const QFontMetrics fm(ToQFont(m_first->GetFont(), dpiY));
        const int h1 = fm.height();
        m_firstWidth = fm.horizontalAdvance(m_first->GetText().ToQString());
        // The first title takes one and a half times its line height, which leaves a gap above the
        // second: a height of 20 gives 25 + 5 = 30.
        m_band = h1 * 5 / 4 + h1 / 4;
    }
    int lines = 0, widest = 0;
    if (m_second) {
        const QFontMetrics fm(ToQFont(m_second->GetFont(), dpiY));
        for (const QString& line : SecondTitleLines(m_second)) {
            lines += fm.height();
            widest = std::max(widest, fm.horizontalAdvance(line));
        }
    }
    m_height = m_band + lines;
    m_width = std::max(m_firstWidth, widest);
}

std::vector<QPoint> CRSGraphTitleView::LinePositions(int dpiY, int topStack) const {
    std::vector<QPoint> at;
    // The titles end at the top of the plot, moved up by whatever is stacked between them. The
    // height comes from Measure, which must have run with the same dpiY.
    const int y0 = m_plot.top - m_height - topStack;
    if (m_first && !m_first->GetText().IsEmpty())
        at.emplace_back((m_plot.left + m_plot.right - m_firstWidth) / 2, y0);
    if (m_second) {
        const QFontMetrics fm(ToQFont(m_second->GetFont(), dpiY));
        int y = y0 + m_band;
        for (const QString& line : SecondTitleLines(m_second)) {
            // Lines are centred over the plot, each by its own width. Their order, the first title
            // and then the lines of the second, is the one Draw counts on.
            at.emplace_back((m_plot.left + m_plot.right - fm.horizontalAdvance(line)) / 2, y);
            y += fm.height();
        }
    }
    return at;
}

void CRSGraphTitleView::Draw(QPainter& painter, int dpiY, int topStack) const {
    const std::vector<QPoint> at = LinePositions(dpiY, topStack);
    size_t k = 0;
    painter.save();
    auto draw = [&](const CReportTextData* t, const QString& text) {
        const QFont font = ToQFont(t->GetFont(), dpiY);
        painter.setFont(font);
        painter.setPen(ReportFontColor(t->GetFont()));
        const QFontMetrics fm(font);
        // Takes the positions in turn. The conditions here and in LinePositions must stay the
        // same, or texts would land in the wrong places or run past the end of the list.
        const QPoint p = at[k++];
        painter.drawText(QRect(p.x(), p.y(), fm.horizontalAdvance(text) + 1, fm.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
    };
    if (m_first && !m_first->GetText().IsEmpty()) draw(m_first, m_first->GetText().ToQString());
    for (const QString& line : SecondTitleLines(m_second)) draw(m_second, line);
    painter.restore();
}

// ---- surface

QColor CRSGraphSurfaceView::Colour(double v, double low, double high) {
    // The scale runs from green at the low end over blue in the middle to red at the top. Position
    // 0 is pure green, 128 pure blue and 255 red 254 with blue 1. Values below the range, and a
    // range without extent, stay at 0 unless the value is above `high`.
    int t = 0;
    if (v > high)
        t = 255;
    else if (v >= low && high > low)
        t = static_cast<int>(255 * (v - low) / (high - low));
    t = std::clamp(t, 0, 255);
    const int red = t >= 128 ? 2 * t - 256 : 0;
    const int green = t < 128 ? 255 - 2 * t : 0;
    const int blue = t < 128 ? 2 * t : 511 - 2 * t;
    return QColor(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

std::vector<CRSGraphSurfaceView::SQuad> CRSGraphSurfaceView::Quads() const {
    std::vector<SQuad> quads;
    const CRSGraphSurfaceData* s = m_surface;
    if (!s || !m_x || !m_y || !m_depth || !s->m_xColumn) return quads;
    const auto& xs = s->m_xColumn->GetNumbers();
    const size_t count = s->m_columns.size();
    const double xMin = m_x->Minimum(), xMax = m_x->Maximum();
    const double yMin = m_y->Minimum(), yMax = m_y->Maximum();
    // Each pair of neighbouring columns forms one strip of the surface, and each pair of
    // neighbouring rows one quad in it.
    for (size_t j = 1; j < count; ++j) {
        const CDataSetColumn* c0 = s->m_columns[j - 1];
        const CDataSetColumn* c1 = s->m_columns[j];
        // A column that names no column of the data set is left out of the surface.
        if (!c0 || !c1) continue;
        // Without a depth column the columns stand at depths 1, 2, 3 and so on, so the first strip
        // runs from 1 to 2. With one, strips beyond its last value are left out.
        double d0 = static_cast<double>(j), d1 = static_cast<double>(j + 1);
        if (const CDataSetColumn* dc = s->m_furtherColumn) {
            const auto& dv = dc->GetNumbers();
            if (j >= dv.size()) continue;
            d0 = dv[j - 1];
            d1 = dv[j];
        }
        // Depth is shown as a shift in pixels, added to the position the point has on the front
        // axes.
        const QPoint o0(m_depth->DepthOffsetX(d0), m_depth->DepthOffsetY(d0));
        const QPoint o1(m_depth->DepthOffsetX(d1), m_depth->DepthOffsetY(d1));
        const auto& y0 = c0->GetNumbers();
        const auto& y1 = c1->GetNumbers();
        const size_t n = std::min({xs.size(), y0.size(), y1.size()});
        for (size_t i = 1; i < n; ++i) {
            double xa = xs[i - 1], xb = xs[i];
            double a0 = y0[i - 1], b0 = y0[i], a1 = y1[i - 1], b1 = y1[i];
            // The interpolation below divides by xb - xa.
            if (xa == xb) continue;
            // The tests that follow need xa to be the smaller. The heights of both columns are
            // swapped along with it.
            if (xb < xa) {
                std::swap(xa, xb);
                std::swap(a0, b0);
                std::swap(a1, b1);
            }
            if (xb < xMin || xa > xMax) continue;
            const double lo = std::min({a0, b0, a1, b1}), hi = std::max({a0, b0, a1, b1});
            if (lo > yMax || hi < yMin) continue;
            auto at = [&](double ya, double yb, double x) {
                return ya + (yb - ya) * (x - xa) / (xb - xa);
            };
            // Cuts the quad to the x axis and interpolates the heights at the cut. With x from 0
            // to 10, heights 0 to 20 and an axis starting at 5, the left corner moves to 5 with
            // height 10.
            const double ca = std::max(xa, xMin), cb = std::min(xb, xMax);
            const double na0 = at(a0, b0, ca), nb0 = at(a0, b0, cb);
            const double na1 = at(a1, b1, ca), nb1 = at(a1, b1, cb);
            // In y the corners are pushed to the limit instead of cut, so a peak above the axis
            // becomes flat. The axis minimum must not exceed its maximum here.
            auto clampY = [&](double v) { return std::clamp(v, yMin, yMax); };
            const double v[4] = {clampY(na0), clampY(nb0), clampY(na1), clampY(nb1)};
            SQuad q;
            // One colour for the whole quad, from its highest corner after clamping, so it stays
            // within the scale.
            q.colour = Colour(std::max({v[0], v[1], v[2], v[3]}), yMin, yMax);
            auto px = [&](double x) { return m_x->ValueToPixel(m_x->IsLog() ? std::log10(x) : x); };
            auto py = [&](double y) { return m_y->ValueToPixel(m_y->IsLog() ? std::log10(y) : y); };
            // The corners go round the quad: along the front column, then back along the rear one.
            // That is why v[3] comes before v[2]; the other order would cross the sides.
            q.polygon << QPoint(px(ca), py(v[0])) + o0 << QPoint(px(cb), py(v[1])) + o0
                      << QPoint(px(cb), py(v[3])) + o1 << QPoint(px(ca), py(v[2])) + o1;
            quads.push_back(std::move(q));
        }
    }
    return quads;
}

void CRSGraphSurfaceView::Draw(QPainter& painter) const {
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    // Quads are painted in the order they were made, without sorting by depth, so a later strip
    // covers an earlier one where they overlap.
    for (const SQuad& q : Quads()) {
        painter.setBrush(q.colour);
        painter.drawPolygon(q.polygon);
    }
    painter.restore();
}

void CRSGraphSurfaceView::WriteText(std::u16string& out) const {
    if (!m_surface || !m_surface->m_xColumn) return;
    const auto& xs = m_surface->m_xColumn->GetNumbers();
    for (size_t i = 0; i < xs.size(); ++i) {
        out += QString::number(xs[i], 'g', 6).toStdU16String();
        for (const CDataSetColumn* c : m_surface->m_columns) {
            // The tab is written even when the column or its value is missing, so the following
            // columns keep their places. The number of rows is that of the x column.
            out += u'\t';
            if (c && i < c->GetNumbers().size())
                out += QString::number(c->GetNumbers()[i], 'g', 6).toStdU16String();
        }
        out += u'\n';
    }
}
