/*
 * Assigns a pore width to each relative pressure by inverting a pore potential for slit, cylinder
 * or sphere, then derives cumulative volume, dV/dW and the median width. All the work happens in
 * the constructor: it prepares the constants that Potential reads, optionally fits a monolayer
 * capacity for the Chen-Yang term, searches the widths point by point and finally differentiates.
 * m_status carries the outcome; some failures return early, while Chen-Yang problems are recorded
 * and the search goes on.
 */
#include "desktop/calc/hk_calc.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "desktop/calc/line_fit_core.h"
#include "desktop/calc/log_width_derivative.h"
#include "desktop/calc/physical_constants.h"

namespace qvx {

namespace {
constexpr double kGasConstantErg = 8.31441e7;  // erg / (mol K)
// Saturation has no finite width: in the slit model, for one, exp(Potential) approaches 1 only as
// the width grows without limit.
constexpr double kMaxRelativePressure = 0.9999998807907104;
constexpr int kMaxSearchSteps = 100000;
constexpr int kCylinderTerms = 50;

struct SCylinderCoefficients {
    std::array<double, kCylinderTerms> alpha{}, beta{};
    SCylinderCoefficients() {
        alpha[0] = beta[0] = 1;
        for (int k = 1; k < kCylinderTerms; ++k) {
            // Each coefficient follows from the one before; the first step gives alpha[1] = 5.5^2
            // = 30.25 and beta[1] = 2.5^2 = 6.25. The table is built once, on the first call of
            // Cylinder().
            const double a = (-4.5 - k) / k, b = (-1.5 - k) / k;
            alpha[k] = a * a * alpha[k - 1];
            beta[k] = b * b * beta[k - 1];
        }
    }
};
const SCylinderCoefficients& Cylinder() {
    static const SCylinderCoefficients c;
    return c;
}

double KirkwoodMullerAdsorbent(const SHKParamValues& s, const SHKParamValues& a) {
    const double q =
        s.polarizabilityCm3 / s.susceptibilityCm3 + a.polarizabilityCm3 / a.susceptibilityCm3;
    return q != 0 ? 4.9098e-6 * s.polarizabilityCm3 * a.polarizabilityCm3 / q : 0;
}
double KirkwoodMullerAdsorptive(const SHKParamValues& a) {
    return 1.22745e-6 * a.polarizabilityCm3 * a.susceptibilityCm3;
}
}  // namespace

// Same sum as the calculated term in the constructor, but without its 1e32 factor. That factor is
// also applied to an entered term, so entered values must be in the units returned here.
double CHKCalc::InteractionTerm(const SHKParamValues& adsorbent, const SHKParamValues& adsorptive) {
    return adsorbent.densityPerCm2 * KirkwoodMullerAdsorbent(adsorbent, adsorptive) +
           adsorptive.densityPerCm2 * KirkwoodMullerAdsorptive(adsorptive);
}

// Returns the natural logarithm of the relative pressure at which a pore of width L fills; callers
// take exp of it. The constants must be set first.
double CHKCalc::Potential(double L) const {
    switch (m_model) {
        case eSlit: {
            const double a = L - m_d0;
            // At L = 2 * d0 both the bracket and the divisor vanish, which is why the search stays
            // slightly above that width.
            return (m_slitConstant / (L - m_twoD0)) *
                   (m_s0p4 / (3 * a * a * a) - m_s0p10 / (9 * std::pow(a, 9)) -
                    m_s0p4 / (3 * m_d0p3) + m_s0p10 / (9 * m_d0p9));
        }
        case eCylinder: {
            const double u = m_d0 / (L / 2);
            const double u4 = std::pow(u, 4), u10 = std::pow(u, 10);
            const double q = (1 - u) * (1 - u);
            double sum = 0, qk = 1;
            const auto& c = Cylinder();
            for (int k = 0; k < kCylinderTerms; ++k) {
                const double term =
                    qk * (21.0 / 32.0 * c.alpha[k] * u10 - c.beta[k] * u4) / (k + 1);
                sum += term;
                // The series ends once a term no longer matters, at a relative size of 1e-7, or
                // after 50 terms.
                if (sum != 0 && std::fabs(term / sum) < 1e-7) break;
                qk *= q;
            }
            return m_cylinderConstant * sum;
        }
        case eSphere: {
            const double a = m_d0, g = L - m_d0;
            // q equals d0 / L, so it stays above zero for a positive d0 and its negative powers
            // remain finite.
            const double p = 1 + g / L, q = 1 - g / L;
            const double first = ((std::pow(p, -8) - std::pow(q, -8)) / 80 +
                                  (std::pow(q, -9) - std::pow(p, -9)) / 90) *
                                     std::pow(a / L, 12) -
                                 ((std::pow(p, -2) - std::pow(q, -2)) / 8 +
                                  (std::pow(q, -3) - std::pow(p, -3)) / 12) *
                                     std::pow(a / L, 6);
            const double fourPi = 12.5663706;
            const double dA = m_adsorptive.diameterAngstrom;
            const double second =
                (g * g * fourPi * m_adsorptive.densityPerCm2 * m_aAdsorptive /
                     (4 * std::pow(dA, 6)) +
                 L * L * fourPi * m_adsorbent.densityPerCm2 * m_aAdsorbent / (4 * m_d0p6)) *
                3.6132847739999997e56 * L * L * L / (g * g * g * m_temperatureK * kGasConstantErg);
            return first * second;
        }
        default:
            return 0;
    }
}

CHKCalc::CHKCalc(const SHKInput& in)
    : m_chenYang(in.chenYang),
      m_notMonotonic(false),
      m_smooth(in.smooth),
      m_model(in.poreModel),
      m_adsorptive(in.adsorptive),
      m_adsorbent(in.adsorbent),
      m_densityConversion(in.densityConversion),
      m_temperatureK(in.temperatureK),
      m_enteredTerm(in.enteredInteraction),
      m_calculateTerm(in.calculateInteraction),
      m_x(in.x),
      m_y(in.y) {
    const size_t n = std::min(m_x.size(), m_y.size());
    if (n < 2) {
        m_status = eTooFewPoints;
        return;
    }
    m_status = eComputed;
    m_aAdsorbent = KirkwoodMullerAdsorbent(m_adsorbent, m_adsorptive);
    m_aAdsorptive = KirkwoodMullerAdsorptive(m_adsorptive);
    m_k = (m_calculateTerm ? m_adsorptive.densityPerCm2 * m_aAdsorptive +
                                 m_adsorbent.densityPerCm2 * m_aAdsorbent
                           : m_enteredTerm) *
          1e32;
    m_d0 = (m_adsorptive.diameterAngstrom + m_adsorbent.diameterAngstrom) / 2;
    m_twoD0 = 2 * m_d0;
    m_d0p3 = std::pow(m_d0, 3);
    m_d0p4 = std::pow(m_d0, 4);
    m_d0p6 = std::pow(m_d0, 6);
    m_d0p9 = std::pow(m_d0, 9);
    m_s0 = (m_adsorptive.zeroEnergyDiameterAngstrom + m_adsorbent.zeroEnergyDiameterAngstrom) / 2;
    m_s0p4 = std::pow(m_s0, 4);
    m_s0p10 = std::pow(m_s0, 10);
    // Checked before the constants, which divide by the temperature.
    if (m_temperatureK == 0) {
        m_status = eZeroTemperature;
        return;
    }
    m_slitConstant = m_k * kAvogadro / (m_temperatureK * kGasConstantErg * m_s0p4);
    m_cylinderConstant = m_k * 5.675734444177655e24 / (m_temperatureK * 3.325764e8 * m_d0p4);

    if (m_chenYang) {
        const double upper = std::max(0.2, m_x[n - 1]);
        // The capacity is the inverse slope of x / y against x, so a slope of 0.005 gives 200.
        // Only pressures from 0.02 to the larger of 0.2 and the last one count, and a zero
        // quantity gets ordinate 0 instead of a division.
        std::vector<double> fx, fy;
        for (size_t i = 0; i < std::min(in.chenYangX.size(), in.chenYangY.size()); ++i) {
            const double x = in.chenYangX[i], y = in.chenYangY[i];
            if (x < 0.02 || x > upper) continue;
            fx.push_back(x);
            fy.push_back(y == 0 ? 0 : x / y);
        }
        const SLineFitResult fit = FitStraightLine(fx.data(), fy.data(), fx.size());
        if (fx.size() < 2) {
            m_status = eChenYangTooFewPoints;
        } else if (!fit.ok || fit.correlation < 0.98 || fit.slope == 0) {
            m_status = eChenYangPoorFit;
        } else {
            m_vm = 1 / fit.slope;
            m_chenYangValid = true;
            if (m_y[n - 1] > m_vm) m_status = eChenYangCapacityExceeded;
        }
    }

    m_widths.assign(n, 0.0);
    m_volumes.assign(n, 0.0);
    m_dVdw.assign(n, 0.0);
    const double minWidth = 1.001 * m_twoD0;
    // Lowest pressure the model can reach, at the narrowest permitted width. Points below it or
    // too near saturation are marked in zero and keep width 0.
    const double pMin = std::exp(Potential(minWidth));
    double previous = 0;
    std::vector<bool> zero(n, false);
    for (size_t l = 0; l < n; ++l) {
        const double target = m_x[l];
        if (target < pMin || target > kMaxRelativePressure) {
            zero[l] = true;
            previous = 0;
            continue;
        }
        // Starts from the last width found, or from three times d0 when there is none.
        double L = (l == 0 || previous == 0) ? 1.5 * m_twoD0 : previous;
        double c = 0;
        if (IsChenYangActive()) {
            const double theta = m_y[l] / m_vm;
            // The logarithm below diverges as theta nears 1, so the search stops here and the
            // remaining points repeat the last width. At theta = 0.5, c is about -0.386, which
            // raises p by a factor of about 1.47.
            if (theta >= 0.9999) {
                if (m_status == eComputed) m_status = eChenYangCapacityExceeded;
                if (l > 0)
                    for (size_t k = l; k < n; ++k) m_widths[k] = m_widths[l - 1];
                break;
            }
            c = 1 + std::log(1 - theta) / theta;
        }
        double h = 0.1 * L;
        const double e = 1e-5 * L;
        double p = 0;
        int steps = 0;
        do {
            if (steps++ >= kMaxSearchSteps) {
                // A width that cannot be found is a failed calculation, not a set of zeros.
                m_status = eWidthSearchFailed;
                return;
            }
            // The search assumes that p rises with L. Passing the target reverses the step and
            // shrinks it tenfold: from L = 8 the steps run 0.8, -0.08, 0.008. It ends within 0.1 %
            // of the target or when the step falls below 1e-5 of the starting width.
            if ((p < target && h < 0) || (p > target && h > 0)) h = -0.1 * h;
            if (std::fabs(h) < e) break;
            // A step below the narrowest width restarts there with a small outward step; once that
            // step is negligible, the narrowest width is the answer.
            if (L + h < minWidth) {
                h = 0.1 * std::fabs(h);
                if (h < e) {
                    L = minWidth;
                    break;
                }
                L = minWidth;
            }
            L += h;
            p = std::exp(Potential(L) - c);
        } while (std::fabs(p / target - 1) > 0.001);
        if (l > 0 && L < m_widths[l - 1]) m_notMonotonic = true;
        m_widths[l] = L;
        previous = L;
    }

    // Without a single width there is no distribution; zeros must not pass for one.
    if (std::all_of(m_widths.begin(), m_widths.end(), [](double w) { return w == 0; })) {
        // A capacity status already explains why there are no widths, so it is kept.
        if (m_status != eChenYangCapacityExceeded) m_status = eNoPointInModelRange;
        return;
    }
    for (size_t l = 0; l < n; ++l) {
        // The search needs the full width L, so the adsorbent diameter comes off only now: 9 with
        // a diameter of 3.4 becomes 5.6. A width of 0 stays 0 as the mark of a skipped point.
        if (m_widths[l] != 0) m_widths[l] -= m_adsorbent.diameterAngstrom;
        m_volumes[l] = zero[l] ? 0 : m_y[l] * m_densityConversion;
    }
    for (size_t l = 0; l < n; ++l) {
        if (zero[l]) continue;
        // The first point, like one that follows a skipped point, is measured from zero volume and
        // zero width. Repeated widths give dw = 0 and therefore a derivative of 0.
        const double dv = l == 0 ? m_volumes[0] : m_volumes[l] - m_volumes[l - 1];
        const double dw = l == 0 ? m_widths[0] : m_widths[l] - m_widths[l - 1];
        m_dVdw[l] = std::fabs(dw) < 2.220446049250313e-12 ? 0 : dv / dw;
    }
    if (m_smooth) {
        std::vector<double> w, v;
        std::vector<size_t> index;
        for (size_t l = 0; l < n; ++l)
            if (m_widths[l] > 0) {
                w.push_back(m_widths[l]);
                v.push_back(m_volumes[l]);
                index.push_back(l);
            }
        std::vector<double> d;
        // Only positive widths are passed on, and index maps the results back to their points. If
        // smoothing is not possible, the difference quotients above remain.
        if (w.size() >= 2 && DerivativeOverLogWidth(w, v, w, d, true, false))
            for (size_t i = 0; i < index.size(); ++i) m_dVdw[index[i]] = d[i];
    }
    m_maxVolume = 0;
    for (size_t l = 0; l < n; ++l)
        if (m_volumes[l] > m_maxVolume) {
            m_maxVolume = m_volumes[l];
            m_maxVolumePressure = m_x[l];
        }
    // Half of the last volume marks the median; m is the first point that reaches it.
    const double half = m_volumes[n - 1] / 2;
    size_t m = 0;
    while (m < n && m_volumes[m] < half) ++m;
    if (m == 0) {
        m_medianWidth = m_widths[0];
    } else if (m < n) {
        const double v0 = m_volumes[m - 1], v1 = m_volumes[m], w0 = m_widths[m - 1],
                     w1 = m_widths[m];
        // Interpolates on logarithms, so all values must be positive and the volumes different.
        // With half = 0.1 between volumes 0.08 and 0.16 at widths 6 and 9, the median is about
        // 6.84.
        if (v0 > 0 && v1 > 0 && w0 > 0 && w1 > 0 && v0 != v1 && half > 0)
            m_medianWidth = std::exp(std::log(w0) + (std::log(w1) - std::log(w0)) *
                                                        (std::log(half) - std::log(v0)) /
                                                        (std::log(v1) - std::log(v0)));
    }
}

}  // namespace qvx
