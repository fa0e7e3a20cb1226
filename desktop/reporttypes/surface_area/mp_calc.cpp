#include "desktop/reporttypes/surface_area/mp_calc.h"

#include <algorithm>
#include <cmath>

namespace sa {

namespace {

// The relative difference below which two slopes from a vertex are the same slope.
constexpr double kSlopeRounding = 1e-9;

// Quantity on the envelope at a thickness: the envelope is the polyline of its vertices, so
// between two vertices the quantity lies on their chord. (A spline through the vertices bends
// where the envelope is straight: its slopes then rise and fall from one grid interval to the
// next, and a sample of slit pores of two widths came out with negative pore areas.) The grid's
// last point can lie up to one step past the last vertex: there the envelope's last slope goes
// on. Holding the last quantity instead would make the last interval flat and report every
// remaining square metre as pores that fill there.
class CEnvelopeCurve {
public:
    CEnvelopeCurve(const std::vector<double>& t, const std::vector<double>& v) : m_t(t), m_v(v) {}
    double At(double x) const {
        if (x <= m_t.front()) return m_v.front();
        const size_t n = m_t.size();
        if (x >= m_t.back()) {
            if (n < 2) return m_v.back();
            const double slope = (m_v[n - 1] - m_v[n - 2]) / (m_t[n - 1] - m_t[n - 2]);
            return m_v.back() + slope * (x - m_t.back());
        }
        const auto above = std::upper_bound(m_t.begin(), m_t.end(), x);
        const size_t hi = static_cast<size_t>(above - m_t.begin()), lo = hi - 1;
        return m_v[lo] + (m_v[hi] - m_v[lo]) * (x - m_t[lo]) / (m_t[hi] - m_t[lo]);
    }

private:
    const std::vector<double>& m_t;
    const std::vector<double>& m_v;
};

}  // namespace

SMPCalcResult CalcMicroporeTable(const std::vector<double>& thicknessAngstrom,
                                 const std::vector<double>& quantityCm3PerG, double densityFactor) {
    SMPCalcResult result;
    const size_t n = std::min({thicknessAngstrom.size(), quantityCm3PerG.size(), kMPMaxPoints});
    std::vector<double> t(n + 1, 0.0), v(n + 1, 0.0);
    for (size_t k = 1; k <= n; ++k) {
        t[k] = thicknessAngstrom[k - 1];
        v[k] = quantityCm3PerG[k - 1];
    }

    // The envelope of steepest slopes from the origin: from each vertex the point with the
    // steepest rising slope, the first of equal ones. A point at no greater thickness has no
    // slope from the vertex (a division by zero or a step back), so it is never taken: a
    // zero-width interval would divide by zero further on.
    std::vector<double>& vt = result.vertexThickness;
    std::vector<double>& vv = result.vertexQuantity;
    size_t k = 0;
    while (k + 1 <= n) {
        double best = -1;
        size_t next = k;
        for (size_t i = k + 1; i <= n; ++i) {
            if (!(t[i] > t[k])) continue;
            const double s = (v[i] - v[k]) / (t[i] - t[k]);
            // Slopes equal but for rounding count as equal, so the first of them wins: points on
            // one straight stretch all become vertices, as they do by hand.
            if (std::isfinite(s) && s > best + kSlopeRounding * std::fabs(best)) {
                best = s;
                next = i;
            }
        }
        if (best <= 0) break;
        vt.push_back(t[next]);
        vv.push_back(v[next]);
        k = next;
        if (k == n) break;
    }
    if (vt.empty()) {
        result.status = SMPCalcResult::eNoVertex;
        return result;
    }

    // The method reads every bend of the plot as pores filling, which only bends it downward: the
    // measured points then lie on the envelope. Points well below it mean the plot bends upward
    // between two vertices (or between the origin and the first), and the envelope's straight
    // bridge would report that gas as micropores.
    for (size_t i = 1; i <= n; ++i) {
        if (!(t[i] >= kMPMonolayerAngstrom) || t[i] >= vt.back()) continue;
        const auto above = std::upper_bound(vt.begin(), vt.end(), t[i]);
        const size_t hi = static_cast<size_t>(above - vt.begin());
        const double t0 = hi == 0 ? 0 : vt[hi - 1], v0 = hi == 0 ? 0 : vv[hi - 1];
        // Only a point inside a bridge: one at a vertex's own thickness is no bend.
        if (!(t[i] > t0)) continue;
        const double envelope = v0 + (vv[hi] - v0) * (t[i] - t0) / (vt[hi] - t0);
        if (envelope > 0 && envelope - v[i] > kMPEnvelopeTolerance * envelope) {
            result.status = SMPCalcResult::eBendsUpward;
            result.bendFromAngstrom = t0;
            result.bendToAngstrom = vt[hi];
            return result;
        }
    }

    // The grid: the origin, the first vertex, then every multiple of the step above it up to
    // past the last vertex.
    const double t1 = vt.front(), tL = vt.back();
    const double start = std::floor(t1 / kMPGridStep + 1) * kMPGridStep;
    std::vector<double> g{0.0, t1};
    if (tL >= start) {
        const double entries = std::floor((tL - t1) / kMPGridStep + 3);
        if (!(entries <= static_cast<double>(kMPMaxPoints))) {
            result.status = SMPCalcResult::eOverrun;
            result.firstThickness = t1;
            result.lastThickness = tL;
            result.entriesNeeded = std::isfinite(entries) ? static_cast<unsigned>(entries) : 0;
            return result;
        }
        const auto d = static_cast<size_t>(entries);
        g.push_back(start);
        for (size_t b = 3; b < d; ++b) g.push_back(g.back() + kMPGridStep);
    }
    const size_t points = g.size();
    const size_t c = points - 1;

    std::vector<double> vg(points, 0.0);
    vg[1] = vv.front();
    CEnvelopeCurve curve(vt, vv);
    for (size_t i = 2; i < points; ++i) vg[i] = curve.At(g[i]);

    SMPTable& r = result.table;
    r.capacity = static_cast<uint16_t>(points);
    r.intervalCount = static_cast<uint16_t>(c);
    for (std::vector<double>* a :
         {&r.incrementalAreaM2PerG, &r.cumulativeAreaM2PerG, &r.areaDistribution,
          &r.incrementalVolumeCm3PerG, &r.cumulativeVolumeCm3PerG, &r.volumeDistribution,
          &r.upperThicknessAngstrom, &r.meanThicknessAngstrom})
        a->assign(c, 0.0);

    // The surface area each interval's slope stands for: m2/g from cm3 liquid per angstrom.
    std::vector<double> s(c, 0.0);
    for (size_t j = 0; j < c; ++j) {
        s[j] = densityFactor * 10000.0 * (vg[j + 1] - vg[j]) / (g[j + 1] - g[j]);
        r.incrementalAreaM2PerG[j] = j == 0 ? 0 : s[j - 1] - s[j];
        r.upperThicknessAngstrom[j] = g[j + 1];
        r.meanThicknessAngstrom[j] = (g[j] + g[j + 1]) * 0.5;
    }
    r.firstIntervalAreaM2PerG = s[0];
    for (size_t j = 1; j < c; ++j) {
        const double width = r.upperThicknessAngstrom[j] - r.upperThicknessAngstrom[j - 1];
        r.cumulativeAreaM2PerG[j] = r.incrementalAreaM2PerG[j] + r.cumulativeAreaM2PerG[j - 1];
        r.areaDistribution[j] = r.incrementalAreaM2PerG[j] / width;
        // A pore of hydraulic radius t (angstrom) holds area x t of volume: 1e-4 cm3 per m2 A.
        r.incrementalVolumeCm3PerG[j] =
            r.incrementalAreaM2PerG[j] * 0.0001 * r.meanThicknessAngstrom[j];
        r.cumulativeVolumeCm3PerG[j] =
            r.incrementalVolumeCm3PerG[j] + r.cumulativeVolumeCm3PerG[j - 1];
        r.volumeDistribution[j] = r.incrementalVolumeCm3PerG[j] / width;
    }
    r.totalAreaM2PerG = r.cumulativeAreaM2PerG[c - 1];
    r.totalVolumeCm3PerG = r.cumulativeVolumeCm3PerG[c - 1];
    r.largestThicknessAngstrom = r.upperThicknessAngstrom[c - 1];
    r.smallestThicknessAngstrom = r.upperThicknessAngstrom[0];
    r.meanHydraulicRadiusAngstrom =
        r.totalAreaM2PerG == 0 ? 0 : r.totalVolumeCm3PerG * 10000.0 / r.totalAreaM2PerG;
    r.computed = 1;
    result.status = SMPCalcResult::eComputed;
    return result;
}

}  // namespace sa
