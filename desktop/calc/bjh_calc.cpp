/*
 * Turns one isotherm branch into a list of cylindrical pores by walking from high to low pressure
 * and giving each drop in quantity to newly emptied pores, less what the thinning film in already
 * open pores releases. The constructor checks the input, prepares a descending branch, runs one of
 * three methods and trims the pores to the report range. The methods share the member vectors:
 * boundaries start with one entry before any pore, so there is one more boundary than pores.
 * Results are complete only when the status is eComputed.
 */
#include "desktop/calc/bjh_calc.h"

#include <algorithm>
#include <cmath>

namespace qvx {

namespace {
constexpr double kPi = 3.14159265;
// Keeps ln x away from 0: at 0.9998 and a Kelvin constant of 9.53 the radius is about 47650
// angstrom, large but finite.
constexpr double kMaxX = 0.9998;
constexpr double kMinX = 1e-10;
}  // namespace

// With a constant of 9.53, x = 0.5 gives 9.53 / 0.693 = 13.75 angstrom for a factor of 0 and half
// of that for 1. The Kruk-Jaroniec-Sayari correction adds 3 angstrom after the division. An x near
// 0 returns 0.
double CBJHCalc::KelvinRadius(double x) const {
    if (x < 1e-30) return 0;
    double r = -m_kelvinConstant / std::log(x);
    if (m_bjh) {
        r /= m_kelvinFactor + 1;
        if (m_correction == eKrukJaroniecSayari) r += 3;
    }
    return r;
}

// Inverse of KelvinRadius, but taking a diameter. The 6 taken off here is the 3 angstrom added to
// the radius there, so the two must change together. For 27.5 angstrom, a constant of 9.53 and a
// factor of 0 it returns exp(-0.693), or 0.5.
double CBJHCalc::KelvinPressure(double d) const {
    if (m_bjh && m_correction == eKrukJaroniecSayari) d -= 6;
    const double u = m_bjh ? m_kelvinFactor + 1 : 1;
    if (d * u < 1e-30) return kMaxX;
    const double e = -2 * m_kelvinConstant / (d * u);
    if (e >= 11.51292) return 99999;
    return std::exp(e);
}

// Film thickness plus Kelvin radius, doubled, without the meniscus factor or correction that
// KelvinRadius applies. Pressures of 1, 0 or below have no usable logarithm and return 0.
double CBJHCalc::PoreDiameterAt(double x, double kelvinConstant, const CThicknessFunction& curve) {
    const double lnx = std::log(x);
    if (lnx == 0 || !std::isfinite(lnx)) return 0;
    return 2 * (curve.GetThickness(x) - kelvinConstant / lnx);
}

CBJHCalc::CBJHCalc(const SBJHInput& in)
    : m_correction(in.correction),
      m_bjh(in.bjh),
      m_adsorption(in.adsorption),
      m_kelvinConstant(in.kelvinConstantAngstrom),
      m_densityConversion(in.densityConversion),
      m_upper(in.upperDiameterAngstrom),
      m_lower(in.lowerDiameterAngstrom),
      m_kelvinFactor(in.bjh ? in.kelvinFactor : 0),
      m_thickness(in.thickness) {
    // The curve is held by pointer and not owned, so it must outlive any use of T.
    if (!m_thickness) {
        m_status = eNoThicknessCurve;
        return;
    }
    if (m_kelvinConstant <= 0) {
        m_status = eBadKelvinConstant;
        return;
    }
    if (m_densityConversion <= 0) {
        m_status = eBadDensityConversion;
        return;
    }
    const size_t count = std::min(in.x.size(), in.y.size());
    if (count < 2) {
        m_status = eTooFewPoints;
        return;
    }
    std::vector<double> x(in.x.begin(), in.x.begin() + static_cast<ptrdiff_t>(count));
    std::vector<double> y(in.y.begin(), in.y.begin() + static_cast<ptrdiff_t>(count));
    // The limits come before the logarithms, so points at or above saturation, or at zero, still
    // give finite radii.
    for (double& v : x) v = std::clamp(v, kMinX, kMaxX);
    if (m_adsorption) {
        std::reverse(x.begin(), x.end());
        std::reverse(y.begin(), y.end());
    }
    // Walk from high to low pressure; a point stays only when both its pressure and quantity are
    // below those of the input point before it.
    for (size_t i = 0; i < count; ++i) {
        if (i == 0 || (x[i] < x[i - 1] && y[i] < y[i - 1])) {
            m_x.push_back(x[i]);
            m_y.push_back(y[i]);
        }
    }
    if (m_x.size() < 2) {
        m_status = eTooFewMonotonicPoints;
        return;
    }
    if (m_y.back() == 0) return;  // status stays initial
    // The origin closes the branch. RunBJH and RunDollimoreHeal stop before it; RunFaas takes the
    // step down to it to thin the film but opens no pore there.
    m_x.push_back(0);
    m_y.push_back(0);

    if (!m_bjh)
        RunDollimoreHeal();
    else if (m_correction == eFaas)
        RunFaas();
    else
        RunBJH();

    m_poreCount = m_averageDiameters.size();
    if (m_poreCount == 0) {
        m_status = eNoPore;
        return;
    }
    // Pores run from wide to narrow, so the range is cut from both ends. Only the ends are
    // trimmed; nothing is removed from the middle.
    size_t first = 0;
    while (first < m_poreCount && m_averageDiameters[first] > m_upper) ++first;
    size_t last = m_poreCount;  // one past
    while (last > first && m_averageDiameters[last - 1] < m_lower) --last;
    if (first >= last) {
        m_status = eNoPoreInRange;
        return;
    }
    m_rangeFirst = first;
    // m_rangeEnd is the index of the last pore kept, while last is one past it.
    m_rangeEnd = last - 1;
    m_rangeCount = last - first;
    std::vector<double> areas, volumes;
    m_totalAreaM2PerG = 0;
    m_totalVolumeCm3PerG = 0;
    for (size_t i = first; i < last; ++i) {
        const double d = m_averageDiameters[i], l = m_poreLengths[i];
        // Length is in cm and diameter in angstrom, hence 1e-12 for m2 and 1e-16 for cm3. A length
        // of 1e12 and a diameter of 100 give about 314 m2/g and 0.785 cm3/g.
        const double area = kPi * l * d * 0.01 * 1e-10;
        const double volume = kPi * l * (d / 2) * (d / 2) * 1e-16;
        areas.push_back(area);
        volumes.push_back(volume);
        m_totalAreaM2PerG += area;
        m_totalVolumeCm3PerG += volume;
    }
    // Needs the range members set above; with m_rangeCount still 0 it would return an empty list.
    const std::vector<double> bounds = GetBoundaryDiameters();
    m_areaDistribution = CBJHPoreDistribution(bounds, areas);
    m_volumeDistribution = CBJHPoreDistribution(bounds, volumes);
    m_status = eComputed;
}

// Steps from point l to a later point f and opens one pore for each accepted step, with its size
// held fixed from then on.
void CBJHCalc::RunBJH() {
    const size_t n = m_x.size();
    m_boundaryDiameters.push_back(2 * (KelvinRadius(m_x[0]) + T(m_x[0])));
    m_boundaryPressures.push_back(m_x[0]);
    size_t l = 0;
    for (;;) {
        size_t f = l + 1;
        double net = 0;
        bool end = false;
        // When the film alone accounts for more than the quantity released, f moves one point
        // further and the step is widened, so no pore gets a negative volume.
        for (;; ++f) {
            if (f >= n - 1) {
                end = true;
                break;
            }
            const double tf = T(m_x[f]), tl = T(m_x[l]);
            double g = 0;
            // Liquid released by the film in pores already open: the growth of the empty core from
            // radius half - tl to half - tf, times the pore length.
            for (size_t k = 0; k < m_averageDiameters.size(); ++k) {
                const double half = m_averageDiameters[k] / 2;
                g += kPi * ((half - tf) * (half - tf) - (half - tl) * (half - tl)) * 1e-16 *
                     m_poreLengths[k];
            }
            net = (m_y[l] - m_y[f]) * m_densityConversion - g;
            if (net >= 0) break;
        }
        // The origin was reached before the net volume turned non-negative, so the remainder is
        // given to no pore.
        if (end) break;
        m_boundaryDiameters.push_back(2 * (KelvinRadius(m_x[f]) + T(m_x[f])));
        m_boundaryPressures.push_back(m_x[f]);
        const double r1 = KelvinRadius(m_x[l]), r2 = KelvinRadius(m_x[f]);
        const double q = r1 * r1 + r2 * r2;
        // A mean Kelvin diameter that leans to the narrower end: radii of 20 and 10 give 2 * 200 *
        // 30 / 500 = 24, a radius of 12 rather than 15.
        const double dk = q < 1e-30 ? 0 : 2 * r1 * r2 * (r1 + r2) / q;
        const double rk = dk / 2;
        const double xm = KelvinPressure(dk);
        // The pore is the Kelvin core plus the film present at the pressure where that core
        // empties.
        m_averageDiameters.push_back(2 * (rk + T(xm)));
        const double cross = kPi * rk * rk * 1e-16;
        // The net volume left the core, so the length comes from the core's cross-section and not
        // from the whole pore's.
        m_poreLengths.push_back(cross > 0 ? net / cross : 0);
        l = f;
    }
}

// Here diameters describe the open space inside the film. They grow at each step as the film
// thins, so the stored values are final only after the loop has ended.
void CBJHCalc::RunFaas() {
    const size_t n = m_x.size();
    m_boundaryDiameters.push_back(2 * KelvinRadius(m_x[0]));
    m_boundaryPressures.push_back(m_x[0]);
    for (size_t k = 0; k + 1 < n; ++k) {
        const size_t before = m_averageDiameters.size();
        const double dt = T(m_x[k]) - T(m_x[k + 1]);
        double h = 0;
        for (size_t j = 0; j < before; ++j) {
            const double half = m_averageDiameters[j] / 2;
            h += kPi * ((half + dt) * (half + dt) - half * half) * 1e-16 * m_poreLengths[j];
        }
        const double v = (m_y[k] - m_y[k + 1]) * m_densityConversion;
        double s = dt;
        if (h < v) {
            // The last step ends at the origin: it thins the film in the open pores but adds no
            // pore or boundary.
            if (k < n - 2) {
                m_boundaryDiameters.push_back(2 * KelvinRadius(m_x[k + 1]));
                m_boundaryPressures.push_back(m_x[k + 1]);
                const double r1 = KelvinRadius(m_x[k]), r2 = KelvinRadius(m_x[k + 1]);
                const double q = r1 * r1 + r2 * r2;
                const double dk = q < 1e-30 ? 0 : 2 * r1 * r2 * (r1 + r2) / q;
                // Film lost between the emptying of the mean pore and the end of the step; it
                // widens the new pore at once.
                const double nFilm = T(KelvinPressure(dk)) - T(m_x[k + 1]);
                const double cross = kPi * (dk / 2 + nFilm) * (dk / 2 + nFilm) * 1e-16;
                m_poreLengths.push_back(cross > 0 ? (v - h) / cross : 0);
                m_averageDiameters.push_back(dk + 2 * nFilm);
            }
        } else {
            double area = 0;
            for (size_t j = 0; j < before; ++j)
                area += m_poreLengths[j] * m_averageDiameters[j] * 3.1415926500000005e-12;
            // The film could release more than was measured, so it is thinned only by as much as
            // the measured volume covers over the open area. A volume of 0.001 cm3 over 100 m2 is
            // 0.1 angstrom.
            s = area == 0 ? dt : v * 1e-6 / (area * 1e-10);
        }
        for (size_t j = 0; j < before; ++j) m_averageDiameters[j] += 2 * s;
        // Index before is the boundary that existed when the step began. The one just added
        // already belongs to the lower pressure and must not be widened in this step.
        for (size_t j = 0; j <= before && j < m_boundaryDiameters.size(); ++j)
            m_boundaryDiameters[j] += 2 * s;
    }
}

// Opens one pore per pressure step, using running sums of area and length for the film correction
// instead of a loop over the earlier pores.
void CBJHCalc::RunDollimoreHeal() {
    const size_t n = m_x.size();
    m_boundaryDiameters.push_back(2 * (KelvinRadius(m_x[0]) + T(m_x[0])));
    m_boundaryPressures.push_back(m_x[0]);
    double areaSum = 0, lengthSum = 0;
    for (size_t k = 0; k + 2 < n; ++k) {
        const double xk = m_x[k], xk1 = m_x[k + 1];
        m_boundaryPressures.push_back(xk1);
        m_boundaryDiameters.push_back(2 * (T(xk1) + KelvinRadius(xk1)));
        const double dp = (m_boundaryDiameters[k] + m_boundaryDiameters[k + 1]) / 2;
        const double dt = T(xk) - T(xk1);
        const double rk = (KelvinRadius(xk) + KelvinRadius(xk1)) / 2;
        // Pore radius less Kelvin radius is the mean film thickness, here in cm.
        const double tm = (dp / 2 - rk) * 1e-8;
        const double ratio = (rk + dt) != 0 ? dp / 2 / (rk + dt) : 0;
        // Scales the emptied core to the full pore by the square of the radii: a pore radius of 50
        // over a core of 40 gives 1.5625.
        const double r = ratio * ratio;
        double vp = r * ((m_y[k] - m_y[k + 1]) * m_densityConversion -
                         (areaSum - 6.2831853 * tm * lengthSum) * dt * 1e-8);
        // A step explained by the film alone, or a NaN, becomes a pore of zero volume. It is still
        // stored, which keeps pores and boundaries in step.
        if (!(vp > 0)) vp = 0;
        const double area = dp > 0 ? 4 * vp / (dp * 1e-8) : 0;
        areaSum += area;
        const double length = dp > 0 ? area / (dp * 3.14159265 * 1e-8) : 0;
        lengthSum += length;
        m_averageDiameters.push_back(dp);
        m_poreLengths.push_back(length);
    }
}

std::vector<double> CBJHCalc::GetAverageDiameters() const {
    if (m_rangeCount == 0) return {};
    return {m_averageDiameters.begin() + static_cast<ptrdiff_t>(m_rangeFirst),
            m_averageDiameters.begin() + static_cast<ptrdiff_t>(m_rangeFirst + m_rangeCount)};
}

std::vector<double> CBJHCalc::GetBoundaryDiameters() const {
    // One more boundary than pores is needed to enclose the range; a shorter list returns empty.
    if (m_rangeCount == 0 || m_boundaryDiameters.size() < m_rangeFirst + m_rangeCount + 1)
        return {};
    return {m_boundaryDiameters.begin() + static_cast<ptrdiff_t>(m_rangeFirst),
            m_boundaryDiameters.begin() + static_cast<ptrdiff_t>(m_rangeFirst + m_rangeCount + 1)};
}

std::vector<double> CBJHCalc::GetBoundaryPressures() const {
    if (m_rangeCount == 0 || m_boundaryPressures.size() < m_rangeFirst + m_rangeCount + 1)
        return {};
    return {m_boundaryPressures.begin() + static_cast<ptrdiff_t>(m_rangeFirst),
            m_boundaryPressures.begin() + static_cast<ptrdiff_t>(m_rangeFirst + m_rangeCount + 1)};
}

}  // namespace qvx
