/*
 * Fits Akima cubics through a table of points and uses them to smooth the low end of a measured
 * curve. Fit must succeed before Evaluate gives values; the table, the slopes and the search
 * position stay in the object, so a new fit replaces the last. Smooth fits coordinate 0 against
 * coordinate 1, samples that curve, passes the samples through LowRegionFit and Filter11, fits
 * them again and reads the smoothed values back at the original points.
 */
#include "desktop/calc/akima.h"

#include <algorithm>
#include <cmath>

#include "desktop/calc/linear_fit.h"

namespace qvx {

void CAkima::TransformPoint(CAxisPoint& out, const CAxisPoint& in) const {
    const bool logs[2] = {m_xAxis == 0 ? m_logX : m_logY, m_xAxis == 0 ? m_logY : m_logX};
    for (int a = 0; a < 2; ++a) {
        const double v = in[a];
        // A value of 0 or less has no logarithm and counts as 1e-9.
        out[a] = logs[a] ? (v > 0 ? std::log10(v) : -9.0) : v;
    }
}

bool CAkima::Fit(const std::vector<CAxisPoint>& input, size_t n, int direction, int xAxis,
                 bool logX, bool logY, size_t maxPoints) {
    m_valid = false;
    m_cachedIndex = 0;
    m_cachedX = -308.0;
    m_direction = direction;
    m_xAxis = xAxis == 1 ? 1 : 0;
    m_yAxis = 1 - m_xAxis;
    m_logX = logX;
    m_logY = logY;
    m_maxPoints = maxPoints;
    if (n == 0 || input.size() < n || maxPoints <= 2) return false;
    // 5000 points with maxPoints 2500 give 4999 / 2500 + 1 = 2, so every second point is looked
    // at; up to maxPoints points the step is 1.
    m_stride = (n - 1) / maxPoints + 1;
    const size_t size = std::min(n, maxPoints) + 4;
    m_points.assign(size, CAxisPoint{0, 0});

    // Gather a strictly rising (or, for direction 1, strictly falling) run of raw x.
    std::vector<size_t> taken{0};
    double lastRaw = input[0][m_xAxis];
    for (size_t i = 1; i < n && taken.size() < maxPoints - 1; i += m_stride) {
        const double raw = input[i][m_xAxis];
        if (direction == 0 ? raw > lastRaw : raw < lastRaw) {
            taken.push_back(i);
            lastRaw = raw;
        }
    }
    // A falling run is turned round so that the table rises, as the search in Evaluate needs.
    if (direction != 0) std::reverse(taken.begin(), taken.end());
    m_used = taken.size();
    for (size_t k = 0; k < m_used; ++k) TransformPoint(m_points[k + 1], input[taken[k]]);
    if (m_used == 1) {
        m_count = 1;
        m_valid = true;
        return true;
    }
    // Two points on the straight line through the last two extend the table at the top.
    const size_t last = m_used;
    const double dx = X(last) - X(last - 1), dy = Y(last) - Y(last - 1);
    for (int e = 1; e <= 2; ++e) {
        m_points[last + e][m_xAxis] = X(last) + e * dx;
        m_points[last + e][m_yAxis] = Y(last) + e * dy;
    }
    m_points[0][m_xAxis] = 2 * X(1) - X(2);
    m_points[0][m_yAxis] = 0;
    m_count = m_used + 2;
    m_points.resize(m_count + 1);

    m_slopes.assign(m_count + 4, 0.0);
    // m_slopes[i] is the slope between points i - 2 and i - 1. Different raw values may both
    // become -9 in the logarithm, hence the test for a zero width.
    for (size_t i = 3; i - 1 <= m_count; ++i) {
        const double h = X(i - 1) - X(i - 2);
        m_slopes[i] = h != 0 ? (Y(i - 1) - Y(i - 2)) / h : 0;
    }
    // Each point slope below needs two slopes on either side, so two more at each end continue the
    // trend: 2 and 3 at the start get 1 and 0 before them.
    m_slopes[m_count + 2] = 2 * m_slopes[m_count + 1] - m_slopes[m_count];
    m_slopes[m_count + 3] = 2 * m_slopes[m_count + 2] - m_slopes[m_count + 1];
    m_slopes[2] = 2 * m_slopes[3] - m_slopes[4];
    m_slopes[1] = 2 * m_slopes[2] - m_slopes[3];

    m_pointSlopes.assign(m_count + 1, 0.0);
    for (size_t k = 2; k - 1 <= m_count; ++k) {
        // The side that bends less weighs more: slopes 1, 1, 3, 4 around a point give w1 = 1, w2 =
        // 0 and a point slope of 1. Without a bend on either side the mean avoids 0 / 0.
        const double w1 = std::fabs(m_slopes[k + 2] - m_slopes[k + 1]);
        const double w2 = std::fabs(m_slopes[k] - m_slopes[k - 1]);
        m_pointSlopes[k - 1] = (w1 + w2) == 0
                                   ? (m_slopes[k] + m_slopes[k + 1]) / 2
                                   : (m_slopes[k + 1] * w2 + m_slopes[k] * w1) / (w1 + w2);
    }
    m_pointSlopes[0] = 0;
    m_valid = true;
    return true;
}

// Takes x and returns y in the table's own scale, so as log10 where Fit was told to use logs.
// Beyond the end points the end values are returned, without extrapolation.
double CAkima::Evaluate(double x) {
    if (!m_valid) return 0;
    if (m_count < 4 || x <= X(1)) return Y(1);
    const size_t lastAccepted = m_used;
    if (x >= X(lastAccepted)) return Y(lastAccepted);
    // d is the upper end of the interval that holds x. The search starts where the last call
    // ended, so a sweep in order takes few steps.
    size_t d = std::clamp<size_t>(m_cachedIndex, 2, lastAccepted);
    if (x >= m_cachedX) {
        while (d < lastAccepted && x >= X(d)) ++d;
    } else {
        while (d > 2 && x < X(d - 1)) --d;
    }
    const double dx = X(d) - X(d - 1);
    const double h = x - X(d - 1);
    const double m = m_slopes[d + 1];
    const double t0 = m_pointSlopes[d - 1], t1 = m_pointSlopes[d];
    // The cubic gives Y(d - 1) at h = 0 and Y(d) at h = dx, with slopes t0 and t1 there; the clamp
    // stops it from swinging beyond these two values.
    double y = Y(d - 1) + t0 * h + (3 * m - 2 * t0 - t1) * h * h / dx +
               (t0 + t1 - 2 * m) * h * h * h / (dx * dx);
    const double lo = std::min(Y(d - 1), Y(d)), hi = std::max(Y(d - 1), Y(d));
    y = std::clamp(y, lo, hi);
    m_cachedX = x;
    m_cachedIndex = d;
    return y;
}

// Replaces coordinate 0 of the leading points, those up to a fifth of the last coordinate 1, by c
// + 10^(slope * log10(q) + intercept), q being coordinate 1. c is tried in steps of 0.0001 from
// -0.0999 and the best correlation wins. q must be positive for the logarithm, which Smooth sees
// to. False leaves the table as it was.
bool CIsothermSmooth::LowRegionFit(std::vector<CAxisPoint>& table, double upperBound) {
    if (table.empty()) return false;
    const double limit = 0.2 * table.back()[1];
    size_t count = 0;
    while (count < table.size() && table[count][1] <= limit) ++count;
    if (count < 5) return false;
    std::vector<double> u(count), w(count), v(count);
    for (size_t i = 0; i < count; ++i) {
        u[i] = std::log10(table[i][1]);
        w[i] = table[i][0] * table[i][0];
    }
    double bestCorr = 0, bestSlope = 0, bestIntercept = 0, bestC = 0;
    bool found = false;
    for (int k = 0;; ++k) {
        const double c = -0.0999 + 0.0001 * k;
        if (!(std::fabs(c) < 0.1 && c < upperBound)) break;
        bool usable = true;
        for (size_t i = 0; i < count; ++i) {
            const double d = table[i][0] - c;
            if (!(d > 0)) {
                usable = false;
                break;
            }
            v[i] = std::log10(d);
        }
        if (!usable) continue;
        CLinearFit fit;
        if (!fit.FitWeighted(u, v, w)) continue;
        if (fit.m_correlation > bestCorr && fit.m_slope > 0 &&
            std::pow(10.0, fit.m_slope * u[0] + fit.m_intercept) + c >= 5e-5) {
            bestCorr = fit.m_correlation;
            bestSlope = fit.m_slope;
            bestIntercept = fit.m_intercept;
            bestC = c;
            found = true;
        }
    }
    if (!found || bestCorr <= 0.2) return false;
    for (size_t i = 0; i < count; ++i)
        table[i][0] = std::pow(10.0, bestSlope * u[i] + bestIntercept) + bestC;
    return true;
}

void CIsothermSmooth::Filter11(std::vector<CAxisPoint>& table, bool keepStart) {
    static const double kWeights[11] = {0.0029918, 0.020005, 0.061858, 0.12503,  0.18509,  0.21005,
                                        0.18509,   0.12503,  0.061858, 0.020005, 0.0029918};
    const size_t n = table.size();
    if (n < 6) return;
    // The ends are extended by reflection through the end point, so a straight run 1, 2, 3 gets 0,
    // -1, -2 before it. With keepStart the start is not extended and its first five values stay.
    // Reading from this copy keeps means already written out of later ones.
    std::vector<double> ext;
    ext.reserve(n + 10);
    const double p0 = table[0][0], pn = table[n - 1][0];
    if (!keepStart)
        for (size_t k = 5; k >= 1; --k) ext.push_back(2 * p0 - table[k][0]);
    for (const auto& p : table) ext.push_back(p[0]);
    for (size_t k = 2; k <= 6; ++k) ext.push_back(2 * pn - table[n - k][0]);
    const size_t offset = keepStart ? 0 : 5;
    for (size_t i = keepStart ? 5 : 0; i < n; ++i) {
        double s = 0;
        const size_t centre = i + offset;
        for (size_t k = 0; k < 11; ++k) s += kWeights[k] * ext[centre - 5 + k];
        table[i][0] = s;
    }
}

bool CIsothermSmooth::Smooth(double po, std::vector<CAxisPoint>& input) {
    const size_t n = input.size();
    if (n < 5 || !(po > 0)) return false;
    std::vector<CAxisPoint> points = input;
    size_t i = 0;
    while (i < n && !(points[i][0] / po > 0.1)) ++i;
    if (i == 0) return false;
    // i counts the leading points with coordinate 0 up to a tenth of po, j those of them up to 90
    // % of the last one's coordinate 1. Only these j points are smoothed.
    const double yLimit = 0.9 * points[i - 1][1];
    double smallest = points[0][0];
    size_t j = 0;
    for (; j < i; ++j) {
        if (points[j][1] <= 0) return false;
        if (points[j][1] > yLimit) break;
        smallest = std::min(smallest, points[j][0]);
    }
    if (smallest <= 0)
        for (auto& p : points) p[0] += 5e-5 - smallest;
    // Two samples per point, at most 1000. Five points give 10 and are refused, so at least 6 are
    // needed.
    const size_t a = std::min<size_t>(2 * j, 1000);
    if (a < 11) return false;
    if (!Fit(points, j, 0, 1, false, false, 2500)) return false;
    std::vector<CAxisPoint> table(a);
    const double q0 = points[0][1], q1 = points[j - 1][1];
    for (size_t k = 0; k < a; ++k) {
        // Even steps, because the filter weighs by position alone: 6 points from 1 to 6.5 give 12
        // samples 0.5 apart.
        const double q = q0 + static_cast<double>(k) * (q1 - q0) / static_cast<double>(a - 1);
        table[k] = {Evaluate(q), q};
    }
    const bool keepStart = LowRegionFit(table, smallest);
    Filter11(table, keepStart);
    if (!Fit(table, a, 0, 1, false, false, 2500)) return false;
    for (size_t k = 0; k < j; ++k) points[k][0] = Evaluate(points[k][1]);
    // The caller's points change only here, once both fits have succeeded.
    input = std::move(points);
    return true;
}

}  // namespace qvx
