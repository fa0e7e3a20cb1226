/*
 * Turns one axis record into a visible axis: its range, tick steps, pixel positions, labels, grid
 * lines and cursor readouts. Measure sizes the labels, picking provisional ticks if there is no
 * plot rectangle yet; SetPlotRect then stores the rectangle and chooses the final ticks for its
 * length. ChooseTicks tries steps through ApplyScale, which sets the limits, steps and label style
 * that the drawing and conversion methods share. A change to the record's range or scale therefore
 * needs ApplyScale to run again before drawing.
 */
#include "desktop/viewer/graph_axis_view.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "desktop/viewer/report_fonts.h"

namespace {

// Rounding offset of value-to-pixel conversions, a hair above one half.
constexpr double kPixelRounding = 0.50112341232;
// Ticks counted beyond this are not worth counting: no axis shows that many.
constexpr int kTickCountCap = 30000;
// Lowest end a logarithmic axis may have, which keeps log10 finite when a limit is zero or
// negative.
constexpr double kLogFloor = 1e-30;

// Nudges a quotient upwards before floor, so 2.9999999999 steps count as 3 and not 2. For a
// negative value upwards means a smaller magnitude, hence the factor below one.
double RoundDownFactor(double v) {
    return v > 0 ? 1.00000001 : 0.99999999;
}
// The counterpart for ceil: it nudges the quotient downwards, so 3.0000000001 steps stay 3 and do
// not become 4.
double RoundUpFactor(double v) {
    return v > 0 ? 0.99999999 : 1.00000001;
}
double SnapUpTo(double v, double step) {
    return step * std::ceil(v / step * RoundUpFactor(v));
}
// The end of a tick walk with a little room, whatever the sign of the end.
double EndWithTolerance(double end) {
    return end + std::fabs(end) * 1e-8;
}
// Exponent of the leading digit: 1000 gives 3 and 0.05 gives -2. Callers must handle zero
// themselves, as its logarithm is infinite.
int DecimalExponent(double v) {
    return static_cast<int>(std::floor(std::log10(std::fabs(v))));
}
// Red is in the lowest byte, then green, then blue.
QColor FromColorRef(uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// The steps 1, 2 and 5 times a power of ten, as (index, exponent).
struct SStepSize {
    // Index into kTable, 0 to 2, not the factor itself.
    int u;
    int e;
    double Value() const {
        static constexpr double kTable[3] = {1, 2, 5};
        return kTable[u] * std::pow(10.0, e);
    }
};

// Goes down 10, 5, 2, 1, 0.5 and so on. A logarithmic step above 10 drops by whole decades
// instead, 1000 to 100 to 10, because its ticks skip decades.
SStepSize SmallerStep(SStepSize s, bool log) {
    if (log && s.e > 1) return {0, s.e - 1};
    if (s.u == 0) return {2, s.e - 1};
    return {s.u - 1, s.e};
}

}  // namespace

namespace axisrec {

// The saved flags are the two autoscale flags; the record's own reset saves the linear flag in
// their place, so the viewer saves through here.
void SaveRange(CRSGraphAxisData& a) {
    a.m_currentMin = a.m_storedMin;
    a.m_currentMax = a.m_storedMax;
    a.m_currentOptions[0] = a.m_options[1];
    a.m_currentOptions[1] = a.m_options[2];
}

// Undoes SaveRange, so it must follow one: it copies back whatever the saved fields hold.
void RestoreRange(CRSGraphAxisData& a) {
    a.m_storedMin = a.m_currentMin;
    a.m_storedMax = a.m_currentMax;
    a.m_options[1] = a.m_currentOptions[0];
    a.m_options[2] = a.m_currentOptions[1];
}

void SaveGraphRanges(CReportGraphData& graph) {
    for (size_t i = 0; i < graph.GetAxisCount(); ++i)
        if (CRSGraphAxisData* a = graph.GetAxis(i)) SaveRange(*a);
}

}  // namespace axisrec

CRSGraphAxisView::CRSGraphAxisView(CRSGraphAxisData* record) : m_record(record) {}

// Widens the data range about its middle to the record's minimum span: with a span of 10 and a
// stored minimum of 0, data from 4 to 6 becomes 0 to 10. If the widened low end would fall below
// the stored minimum, the data's own low stays and the high end grows by the part that fell below.
void CRSGraphAxisView::SetAutoRange(double low, double high) {
    const double s = axisrec::MinimumSpan(*m_record);
    const double m = m_record->m_storedMin;
    const double mid = (low + high) / 2;
    const double a = mid - s / 2, b = mid + s / 2;
    double newLow = a < low && a >= m ? a : low;
    double newHigh = std::max(b, high);
    if (newHigh - newLow < s && a < m) newHigh += m - a;
    m_autoLow = newLow;
    m_autoHigh = newHigh;
}

void CRSGraphAxisView::GetRange(double& low, double& high) const {
    // Each end is automatic or fixed on its own, so one stored limit can be combined with one from
    // the data.
    low = axisrec::AutoMin(*m_record) ? m_autoLow : m_record->m_storedMin;
    high = axisrec::AutoMax(*m_record) ? m_autoHigh : m_record->m_storedMax;
    if (IsLog()) {
        low = std::max(low, kLogFloor);
        high = std::max(high, kLogFloor);
    }
    // A maximum below the minimum collapses onto it; the steps below then open the range again.
    high = std::max(low, high);
    if (low == 0 && high == 0) high = 1;
    // Keeps the ends apart, because ChooseTicks takes the logarithm of their difference. With both
    // at 100, eps is 0.0001 and the range becomes 99.99995 to 100.00005.
    const double eps = (std::fabs(high) + std::fabs(low)) * 1e-6 * 0.5;
    if (high - low < eps) {
        low -= eps / 2;
        high += eps / 2;
    }
}

// ---- ticks

double CRSGraphAxisView::SnapLogDown(double v, double step) const {
    // Splits the value into a mantissa d and a decade p, and rounds only the mantissa: 370 with
    // step 2 gives 200. A mantissa below the first step, as in 150, falls back to the start of the
    // decade, 100.
    step = std::min(step, 10.0);
    const double p = std::floor(std::log10(v));
    const double d = v / std::pow(10.0, p);
    const double snapped = step * std::floor(d / step * RoundDownFactor(d));
    return snapped >= 1 ? snapped * std::pow(10.0, p) : std::pow(10.0, p);
}

double CRSGraphAxisView::SnapLogUp(double v, double step) const {
    step = std::min(step, 10.0);
    const double p = std::floor(std::log10(v));
    const double d = v / std::pow(10.0, p);
    // An exact decade is already a tick. Without this, 100 with step 2 would move up to 200.
    if (d == 1) return v;
    // 370 with step 2 gives 400; with a step of 10 or more the result is the start of the next
    // decade, 1000.
    return std::ceil(d / step * RoundUpFactor(d)) * step * std::pow(10.0, p);
}

// Walks the ticks from start to end and returns their number; a null visitor only counts. A step
// that is zero, negative or NaN, or an end that is not finite, gives no ticks. The isFirst flag
// matters only on a logarithmic axis, where it says that start is itself a tick.
int CRSGraphAxisView::VisitTicks(double start, double end, double step, bool isFirst,
                                 const std::function<void(double)>& visit) const {
    if (!(step > 0) || !std::isfinite(start) || !std::isfinite(end)) return 0;
    const double last = EndWithTolerance(end);
    int count = 0;
    if (!IsLog()) {
        // Labelled ticks lie on whole steps (0.1, 0.2, ...), also from a minimum that lies
        // between them (0.04 after a rescale): never 0.04, 0.14, ...
        const double first = SnapUpTo(start, step);
        // Each position is computed from the first one, so rounding errors do not add up along the
        // axis.
        for (double v = first; v < last && count <= kTickCountCap; v = first + count * step) {
            // A tick that misses zero by rounding is passed on as exactly zero, which the label
            // code treats as a special case.
            if (visit) visit(std::fabs(v) < step * 1e-9 ? 0.0 : v);
            ++count;
        }
        return count;
    }
    if (!(start > 0)) return 0;
    const double value = isFirst ? start : SnapLogUp(start, step);
    double p = std::floor(std::log10(value));
    double d = value / std::pow(10.0, p);
    // Decades per tick: 1 for a step of 10, 2 for 100. Below 10 it is zero or negative, and the
    // walk goes through mantissas within a decade.
    const int k = static_cast<int>(std::floor(std::log10(step)));
    for (double v = value; v < last && count <= kTickCountCap; v = d * std::pow(10.0, p)) {
        if (visit) visit(v);
        ++count;
        if (k >= 1) {
            p += k;
        } else {
            // The mantissa starts at 1, which is no multiple of 2 or 5, so it is dropped to 0
            // before adding. Step 2 then gives 1, 2, 4, 6, 8, 10 and step 5 gives 1, 5, 10; step 1
            // needs no such correction.
            if (d < step * 0.5 + 1 && step > 1.1) d = 0;
            d += step;
            if (d > 10 - step * 0.5) {
                d = 1;
                p += 1;
            }
        }
    }
    return count;
}

// Sets the limits, first tick and label style for one pair of steps and returns the number of
// major ticks. ChooseTicks calls it for each trial, so the last call decides what is drawn.
int CRSGraphAxisView::ApplyScale(double major, double minor, double low, double high) {
    m_major = major;
    m_minor = minor;
    if (!(major > 0) || !(minor > 0)) {
        m_min = low;
        m_max = high;
        // Reported as far too many ticks, so that ChooseTicks goes back to the step before.
        return kTickCountCap;
    }
    const bool autoMin = axisrec::AutoMin(*m_record), autoMax = axisrec::AutoMax(*m_record);
    if (!IsLog()) {
        // An automatic end moves outwards to a whole minor step, while a fixed end stays exactly
        // as stored. With a minor step of 0.1, a low of 0.37 becomes 0.3 and a high of 4.12
        // becomes 4.2.
        m_min = autoMin ? minor * std::floor(low / minor * RoundDownFactor(low)) : low;
        m_max = autoMax ? minor * std::ceil(high / minor * RoundUpFactor(high)) : high;
        // Rounded up to a minor step the maximum can fall on the largest value itself (or within
        // the rounding's tolerance below it): its point then lies on the plot's edge and its
        // marker is cut. Once the axis has its length, a maximum that leaves less than a
        // marker's room above the largest value goes up by minor steps.
        const int length = Kind() <= 1 ? m_right - m_left : m_bottom - m_top;
        if (autoMax && m_laidOut && length > 0 && Kind() <= 3) {
            // Adds at most three minor steps; the span is taken anew each round because raising
            // the maximum also shrinks the pixels per unit.
            for (int step = 0; step < 3; ++step) {
                const double span = m_max - m_min;
                if (!(span > 0) || (m_max - high) / span * length >= kEdgeRoom) break;
                m_max += minor;
            }
        }
        m_firstTick = autoMin ? m_min : SnapUpTo(m_min, major);
    } else {
        m_min = autoMin ? SnapLogDown(low, minor) : low;
        m_max = autoMax ? SnapLogUp(high, minor) : high;
        // When a tick spans more than one decade, an automatic minimum is itself the first tick;
        // otherwise the first is the next major position at or above the minimum.
        m_firstTick = major > 10 && autoMin ? m_min : SnapLogUp(m_min, major);
    }
    // ValueToPixel and its inverse work between these logarithms, so they must follow any change
    // of the limits.
    m_logMin = m_min > 0 ? std::log10(m_min) : std::log10(kLogFloor);
    m_logMax = m_max > 0 ? std::log10(m_max) : std::log10(kLogFloor);
    // Tests whether a limit is too small or too large for plain digits: 1e8 is still written out,
    // 1e9 is not. Zero has no exponent and is judged by the major step.
    auto outside = [&](double v) {
        const int e = v == 0 ? DecimalExponent(major) : DecimalExponent(v);
        return e < -5 || e > 8;
    };
    m_scientific = outside(m_min) || outside(m_max);
    // With major steps of 10 or more on a logarithmic axis, labels show just ten and its exponent.
    m_mantissa = !(IsLog() && major >= 10);
    return VisitTicks(m_firstTick, m_max, major, true, nullptr);
}

// Finds the smallest step from the series 1, 2, 5 that gives no more than n labelled ticks,
// starting from a coarse step and refining it.
void CRSGraphAxisView::ChooseTicks(int n) {
    n = std::min(n, kMaxTicks);
    double low = 0, high = 0;
    GetRange(low, high);
    const bool log = IsLog();
    SStepSize size{0, 0};
    if (!log) {
        // Starts at the largest step not above the range: a range of 37 has exponent 1 and
        // mantissa 3.7, which gives 20.
        const double l = std::log10(high - low);
        size.e = static_cast<int>(std::floor(l));
        const double m = std::pow(10.0, l - size.e);
        size.u = m < 2 ? 0 : m < 5 ? 1 : 2;
    } else {
        // Starts with one step across the decades touched: 0.5 to 2000 reaches from exponent -1 to
        // 4, so the step is 1e5.
        size.e = static_cast<int>(std::ceil(std::log10(high)) - std::floor(std::log10(low)));
        size.u = 0;
    }
    auto apply = [&](SStepSize s) {
        // The minor step is two places further down the series: 10 goes with 2, 5 with 1, and 2
        // with 0.5.
        return ApplyScale(s.Value(), SmallerStep(SmallerStep(s, log), log).Value(), low, high);
    };
    int count = apply(size);
    // Each smaller step gives more ticks; the last one that fits is kept. The steps shrink by
    // at least half each time, so a few hundred rounds reach any representable step.
    for (int round = 0; round < 400; ++round) {
        const SStepSize next = SmallerStep(size, log);
        if (!(next.Value() > 0)) break;
        const int previous = count;
        count = apply(next);
        // The trial has already overwritten the scale, so the previous step must be applied again.
        // Before layout, with n = 5 and an automatic range of 0 to 37, steps 20, 10 and 5 give 3,
        // 4 and 8 ticks, and 10 stays. Refinement continues past n while the previous step showed
        // fewer than two ticks, since a single label tells no scale.
        if (count > n && previous > 1) {
            apply(size);
            break;
        }
        size = next;
    }
}

std::vector<double> CRSGraphAxisView::MajorTicks() const {
    std::vector<double> ticks;
    VisitTicks(m_firstTick, m_max, m_major, true, [&](double v) { ticks.push_back(v); });
    return ticks;
}

// ---- pixels

int CRSGraphAxisView::ValueToPixel(double v) const {
    // On a logarithmic axis the argument must already be a log10, unlike in ValueToPixelChecked
    // and the depth offsets. A reversed axis only swaps the value ends; the pixel ends stay left
    // to right or bottom to top.
    double a = IsLog() ? m_logMin : m_min;
    double b = IsLog() ? m_logMax : m_max;
    if (axisrec::IsReversed(*m_record)) std::swap(a, b);
    int p1 = 0, p2 = 0;
    if (IsHorizontal()) {
        p1 = m_left;
        p2 = m_right;
    } else if (IsVertical()) {
        p1 = m_bottom;
        p2 = m_top;
    } else {
        return 0;
    }
    if (b == a) return p1;
    // With 0 to 10 drawn from pixel 100 to 300, the value 2.5 lands on 150. Using floor rounds
    // negative positions the same way as positive ones.
    return static_cast<int>(std::floor((p2 - p1) * (v - a) / (b - a) + p1 + kPixelRounding));
}

// Takes the plain value and converts it itself. The 0 returned for a value outside is also a
// possible pixel, so callers must test inside first.
int CRSGraphAxisView::ValueToPixelChecked(double value, bool& inside) const {
    inside = !(value < m_min || value > m_max) && !(IsLog() && !(value > 0));
    if (!inside) return 0;
    return ValueToPixel(IsLog() ? std::log10(value) : value);
}

// Inverse of ValueToPixel, except that it returns the plain value on a logarithmic axis too. An
// axis without length gives its starting end instead of dividing by zero.
double CRSGraphAxisView::PixelToValue(int pixel) const {
    double a = IsLog() ? m_logMin : m_min;
    double b = IsLog() ? m_logMax : m_max;
    if (axisrec::IsReversed(*m_record)) std::swap(a, b);
    const int p1 = IsHorizontal() ? m_left : m_bottom;
    const int p2 = IsHorizontal() ? m_right : m_top;
    const double v = p2 == p1 ? a : (pixel - p1) * (b - a) / (p2 - p1) + a;
    return IsLog() ? std::pow(10.0, v) : v;
}

// Horizontal shift of a plain value along the depth axis, from 0 at one end to m_depthX at the
// other; DepthOffsetY gives the matching vertical shift.
int CRSGraphAxisView::DepthOffsetX(double value) const {
    const double a = IsLog() ? m_logMin : m_min, b = IsLog() ? m_logMax : m_max;
    if (b == a) return 0;
    double t = ((IsLog() ? std::log10(value) : value) - a) / (b - a);
    if (axisrec::IsReversed(*m_record)) t = 1 - t;
    return static_cast<int>(t * m_depthX);
}

int CRSGraphAxisView::DepthOffsetY(double value) const {
    const double a = IsLog() ? m_logMin : m_min, b = IsLog() ? m_logMax : m_max;
    if (b == a) return 0;
    double t = ((IsLog() ? std::log10(value) : value) - a) / (b - a);
    if (axisrec::IsReversed(*m_record)) t = 1 - t;
    // Negative because pixel rows grow downwards while the depth axis rises.
    return static_cast<int>(-t * m_depthY);
}

// ---- labels

QString CRSGraphAxisView::PlainNumber(double v, int decimals) {
    QString out;
    if (v < 0) out += u'-';
    // Adds half of the last decimal place, so that cutting off the remaining digits rounds. For
    // -1234.567 with two decimals this gives 1234.572, and the result is -1,234.57.
    const double a = std::fabs(v) + 0.5 * std::pow(10.0, -decimals);
    double whole = std::floor(a);
    double fraction = a - whole;
    // Groups of three from the right, the first without its leading zeros.
    std::vector<int> groups;
    // Runs at least once, so zero gives the group 0. The 110 groups cover the 309 digits of the
    // largest double.
    do {
        groups.push_back(static_cast<int>(std::fmod(whole, 1000.0)));
        whole = std::floor(whole / 1000.0);
    } while (whole > 0 && groups.size() < 110);
    out += QString::number(groups.back());
    for (auto it = groups.rbegin() + 1; it != groups.rend(); ++it)
        out += QStringLiteral(",%1").arg(*it, 3, 10, QChar(u'0'));
    if (decimals > 0) {
        out += u'.';
        for (int i = 0; i < decimals; ++i) {
            // The clamp keeps a rounding error in the remainder from producing a character that is
            // no digit.
            const int digit = std::clamp(static_cast<int>(fraction * 10), 0, 9);
            fraction = fraction * 10 - digit;
            out += QChar(u'0' + digit);
        }
    }
    return out;
}

STickLabel CRSGraphAxisView::FormatTickLabel(double v, double s, bool log, bool scientific,
                                             bool mantissa) {
    // A logarithmic step applies within the value's own decade, so it is scaled there first: 0.03
    // with step 1 is judged by a step of 0.01 and gets two decimals.
    if (log && v > 0) s = std::min(s, 1.0) * std::pow(10.0, std::floor(std::log10(v)));
    if (!(s > 0)) return {QStringLiteral("????"), QString()};
    const int es = DecimalExponent(s);
    // Zero takes the step's exponent, as it has none of its own.
    const int ev = v == 0 ? es : DecimalExponent(v);
    if (scientific) {
        STickLabel label;
        if (!mantissa) {
            label.text = QStringLiteral("10");
        } else {
            const double m = v == 0 ? 0 : std::fabs(v) / std::pow(10.0, ev);
            // The mantissa gets as many decimals as the step needs: 250000 with a step of 50000
            // has exponents 5 and 4, hence one decimal, 2.5 x 10 with exponent 5.
            label.text = (v < 0 ? QStringLiteral("-") : QString()) +
                         QString::number(m, 'f', std::max(ev - es, 0)) + QStringLiteral(" x 10");
        }
        label.exponent = QString::number(ev);
        return label;
    }
    // A step written as 0.001 can come out a hair off; the decimals must not.
    const int decimals = s < 1 ? static_cast<int>(std::ceil(std::log10(1 / s) - 1e-9)) : 0;
    return {PlainNumber(v, decimals), QString()};
}

double CRSGraphAxisView::LabelStep() const {
    // Linear ticks lie on whole major steps: their labels carry the major step's decimals.
    return m_major;
}

STickLabel CRSGraphAxisView::TickLabel(double v, double step) const {
    return FormatTickLabel(v, step, IsLog(), m_scientific, m_mantissa);
}

// ---- layout

void CRSGraphAxisView::Measure(int dpiY, int windowWidth, int windowHeight) {
    // Runs before SetPlotRect, which needs the overhangs found here to decide how many ticks fit.
    const QFontMetrics title(ToQFont(m_record->m_titleFont, dpiY));
    const QFontMetrics labels(ToQFont(m_record->m_tickFont, dpiY));
    m_titleHeight =
        m_record->m_title.IsEmpty()
            ? 0
            : title.boundingRect(QRect(0, 0, 100000, 100000), 0, m_record->m_title.ToQString())
                  .height();
    // Label sizes depend on the ticks and their number on the label sizes; a provisional choice of
    // up to 25 breaks the circle on the first pass. Later passes measure the ticks in use.
    if (!m_laidOut) ChooseTicks(25);
    int thickness = 0, along = 0;
    for (double v : MajorTicks()) {
        const STickLabel l = TickLabel(v, LabelStep());
        int w = labels.horizontalAdvance(l.text), h = labels.height();
        if (!l.exponent.isEmpty()) {
            w += labels.horizontalAdvance(l.exponent);
            // The exponent is drawn half a line higher, which makes the label taller by that much.
            h += labels.height() / 2;
        }
        // Thickness is measured across the axis, the other size along it.
        thickness = std::max(thickness, IsHorizontal() ? h : w);
        along = std::max(along, IsHorizontal() ? w : h);
    }
    m_labelThickness = thickness;
    // A label is centred on its tick, so half of it can stick out past the axis end: a largest
    // size of 41 gives 21 pixels.
    m_lowerOverhang = m_upperOverhang = along / 2 + 1;
    m_tickLength = labels.horizontalAdvance(QLatin1Char('A'));
    m_depthX = IsDepth() ? windowWidth / 4 : 0;
    m_depthY = IsDepth() ? windowHeight / 4 : 0;
}

// The overhang is about half a label, so a horizontal axis gets one tick per two label widths or
// so: 400 pixels with overhangs of 20 allow 5. A logarithmic axis gets half as many.
int CRSGraphAxisView::MaxTickCount() const {
    const int over = std::max(1, std::max(m_lowerOverhang, m_upperOverhang));
    int n = 0;
    if (IsHorizontal())
        n = (m_right - m_left) / (4 * over);
    else if (IsVertical())
        n = ((m_bottom - m_top) / std::max(1, m_lowerOverhang + m_upperOverhang)) / 3;
    else
        n = m_depthY / (4 * over);
    return IsLog() ? n / 2 : n;
}

void CRSGraphAxisView::SetPlotRect(int left, int bottom, int right, int top, bool keepTicks) {
    m_left = left;
    m_bottom = bottom;
    m_right = right;
    m_top = top;
    // Must be set, along with the rectangle, before ChooseTicks, because ApplyScale uses the axis
    // length only once this is true.
    m_laidOut = true;
    if (!keepTicks) ChooseTicks(MaxTickCount());
}

// ---- drawing

void CRSGraphAxisView::DrawLabel(QPainter& painter, const STickLabel& label, QPoint anchor) const {
    // The sizes come from the painter, so its font must already be the tick font. The anchor is
    // the outer end of the tick, and the label is placed to lead away from the axis.
    const QFontMetrics fm = painter.fontMetrics();
    const int tw = fm.horizontalAdvance(label.text);
    const int ew = label.exponent.isEmpty() ? 0 : fm.horizontalAdvance(label.exponent);
    const int raise = label.exponent.isEmpty() ? 0 : fm.height() / 2;
    const int w = tw + ew, h = fm.height() + raise;
    QPoint topLeft;
    switch (Kind()) {
        case 0:
            topLeft = {anchor.x() - w / 2, anchor.y()};
            break;
        case 1:
            topLeft = {anchor.x() - w / 2, anchor.y() - h};
            break;
        case 2:
        case 4:
            topLeft = {anchor.x() - w, anchor.y() - h / 2};
            break;
        default:
            topLeft = {anchor.x(), anchor.y() - h / 2};
            break;
    }
    painter.drawText(QRect(topLeft.x(), topLeft.y() + raise, tw, fm.height()),
                     Qt::AlignLeft | Qt::AlignTop, label.text);
    if (ew > 0)
        painter.drawText(QRect(topLeft.x() + tw, topLeft.y(), ew, fm.height()),
                         Qt::AlignLeft | Qt::AlignTop, label.exponent);
}

void CRSGraphAxisView::DrawAxis(QPainter& painter, int dpiY) const {
    if (!m_visible) return;
    painter.save();
    const int k = Kind();
    // The title, centred on its anchor; vertical titles turn with their font's angle.
    if (k != 4 && m_titleHeight > 0) {
        painter.setFont(ToQFont(m_record->m_titleFont, dpiY));
        painter.setPen(ReportFontColor(m_record->m_titleFont));
        // Centres on the axis including its overhangs; equal overhangs cancel out.
        const int mx = (m_left + m_right + m_upperOverhang - m_lowerOverhang) / 2;
        const int my = (m_top + m_bottom + m_lowerOverhang - m_upperOverhang) / 2;
        const int band = m_tickLength + m_labelThickness;
        QPoint at;
        switch (k) {
            case 0:
                at = {mx, m_bottom + m_offset + band};
                break;
            case 1:
                at = {mx, m_top - m_offset - band - m_titleHeight};
                break;
            case 2:
                at = {m_left - (m_titleHeight * 3) / 2 - m_offset - band + 1, my};
                break;
            case 3:
                at = {m_right + m_offset + (m_titleHeight * 3) / 2 + band - 1, my};
                break;
            default:
                at = {m_depthX / 2 + 2 * m_titleHeight - 2 + m_offset + m_right + band,
                      m_bottom - (m_depthY + m_labelThickness) / 3};
                break;
        }
        // A save of its own, so that the shift and rotation for the title do not reach the axis
        // line and ticks.
        painter.save();
        painter.translate(at);
        // The font's angle is in tenths of a degree and counts against the painter's clockwise
        // direction: 900 becomes a turn of -90 degrees.
        painter.rotate(-m_record->m_titleFont.m_rotation / 10.0);
        const QString title = m_record->m_title.ToQString();
        const int w = painter.fontMetrics().horizontalAdvance(title);
        painter.drawText(QRect(-w / 2, 0, w + 1, m_titleHeight), Qt::AlignHCenter | Qt::AlignTop,
                         title);
        painter.restore();
    }
    const QColor colour = FromColorRef(axisrec::Colour(*m_record));
    painter.setPen(QPen(colour, 1, Qt::SolidLine));
    switch (k) {
        case 0:
            painter.drawLine(m_left, m_bottom + m_offset, m_right, m_bottom + m_offset);
            break;
        case 1:
            painter.drawLine(m_left, m_top - m_offset, m_right, m_top - m_offset);
            break;
        case 2:
            painter.drawLine(m_left - m_offset, m_bottom, m_left - m_offset, m_top);
            break;
        case 3:
            painter.drawLine(m_right + m_offset, m_bottom, m_right + m_offset, m_top);
            break;
        default:
            break;
    }
    painter.setFont(ToQFont(m_record->m_tickFont, dpiY));
    auto tick = [&](double v, int length, bool label) {
        // Only ValueToPixel takes this logarithm; the depth offsets get the plain value and
        // convert it themselves.
        const double axisValue = IsLog() ? std::log10(v) : v;
        QPoint from, to;
        if (IsDepth()) {
            from = {m_right + DepthOffsetX(v), m_bottom + DepthOffsetY(v)};
            to = from + QPoint(length, 0);
        } else {
            const int p = ValueToPixel(axisValue);
            switch (k) {
                case 0:
                    from = {p, m_bottom + m_offset};
                    to = from + QPoint(0, length);
                    break;
                case 1:
                    from = {p, m_top - m_offset};
                    to = from - QPoint(0, length);
                    break;
                case 2:
                    from = {m_left - m_offset, p};
                    to = from - QPoint(length, 0);
                    break;
                default:
                    from = {m_right + m_offset, p};
                    to = from + QPoint(length, 0);
                    break;
            }
        }
        // Set for each tick, because drawing a label leaves the label colour in the pen.
        painter.setPen(QPen(colour, 1));
        painter.drawLine(from, to);
        if (label) {
            painter.setPen(ReportFontColor(m_record->m_tickFont));
            DrawLabel(painter, TickLabel(v, LabelStep()), to);
        }
    };
    VisitTicks(m_firstTick, m_max, m_major, true, [&](double v) { tick(v, m_tickLength, true); });
    // Minor ticks start at the minimum, which need not be a tick, so the walk is told to snap up
    // first. Where they meet major ticks, the shorter line vanishes in the longer one.
    VisitTicks(m_min, m_max, m_minor, false, [&](double v) { tick(v, m_tickLength / 2, false); });
    // Drawn last so that the boxes cover the axis labels beneath them.
    for (const SReadout& r : m_readout) {
        if (!r.shown) continue;
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(FromColorRef(kReadoutColour));
        painter.drawRect(r.rect);
        painter.drawText(QRect(r.rect.left() + 1, r.rect.top(), r.rect.width(), r.rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, r.label.text + r.label.exponent);
    }
    painter.restore();
}

void CRSGraphAxisView::DrawGrid(QPainter& painter) const {
    if (!m_visible || IsDepth()) return;
    painter.save();
    painter.setBackgroundMode(Qt::OpaqueMode);
    const QColor colour = FromColorRef(axisrec::Colour(*m_record));
    auto grid = [&](uint8_t mode, double step) {
        if (mode == 0) return;
        // Mode 2 draws dotted lines and any other nonzero mode solid ones.
        painter.setPen(QPen(colour, 1, mode == 2 ? Qt::DotLine : Qt::SolidLine));
        VisitTicks(m_firstTick, m_max, step, true, [&](double v) {
            const int p = ValueToPixel(IsLog() ? std::log10(v) : v);
            // A line on the frame would only thicken it.
            if (IsHorizontal()) {
                if (p != m_left && p != m_right) painter.drawLine(p, m_bottom, p, m_top);
            } else if (p != m_bottom && p != m_top) {
                painter.drawLine(m_left, p, m_right, p);
            }
        });
    };
    // Minor lines first, so that a major line at the same place is drawn over them.
    grid(axisrec::MinorGrid(*m_record), m_minor);
    grid(axisrec::MajorGrid(*m_record), m_major);
    painter.restore();
}

// Updates the box that shows one cursor's value beside the axis. It only stores the text and
// rectangle and requests a repaint; DrawAxis does the painting.
void CRSGraphAxisView::UpdateReadout(QWidget* window, int cursor, bool show, int x, int y,
                                     int dpiY) {
    if (IsDepth()) return;
    SReadout& r = m_readout[cursor & 1];
    if (!show) {
        // The old area must be requested before the slot is cleared, as clearing loses the
        // rectangle.
        if (r.drawn && window) window->update(r.rect);
        r = SReadout();
        return;
    }
    const QRect old = r.rect;
    const double value = PixelToValue(IsHorizontal() ? x : y);
    // A tenth of the minor step makes the reading finer than the labels: a minor step of 0.5
    // becomes 0.05 and gives two decimals. The mantissa is always shown, since a cursor rarely
    // stands on a whole power of ten.
    r.label = FormatTickLabel(value, m_minor / 10, IsLog(), m_scientific, true);
    const QFontMetrics fm(ToQFont(m_record->m_tickFont, dpiY));
    const QSize size(fm.horizontalAdvance(r.label.text + r.label.exponent) + 2, fm.height() + 2);
    QPoint topLeft;
    // The box sits past the tick ends and follows the cursor only along the axis.
    switch (Kind()) {
        case 0:
            topLeft = {x - size.width() / 2, m_bottom + m_offset + m_tickLength};
            break;
        case 1:
            topLeft = {x - size.width() / 2, m_top - m_offset - m_tickLength - size.height()};
            break;
        case 2:
            topLeft = {m_left - m_offset - m_tickLength - size.width(), y - size.height() / 2};
            break;
        default:
            topLeft = {m_right + m_offset + m_tickLength, y - size.height() / 2};
            break;
    }
    r.rect = QRect(topLeft, size);
    r.shown = true;
    r.drawn = true;
    if (window) {
        // The previous place is repainted too, or the old box would remain when the cursor moves.
        if (old.isValid()) window->update(old);
        window->update(r.rect);
    }
}

// Empty while the readout is hidden, because hiding resets its slot.
QString CRSGraphAxisView::ReadoutText(int cursor) const {
    const SReadout& r = m_readout[cursor & 1];
    return r.label.text + r.label.exponent;
}
