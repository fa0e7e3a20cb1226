/*
 * Fits a straight line and keeps it, with its standard errors, in the object's own fields. Every
 * fit begins by resetting the object, so nothing of an earlier line survives a failure to fit the
 * new points. The weighted fit runs the unweighted one first and then replaces only slope and
 * intercept.
 */
#include "desktop/calc/linear_fit.h"

#include <algorithm>
#include <cmath>

#include "desktop/calc/line_fit_core.h"

namespace qvx {

bool CLinearFit::Fit(const double* x, const double* y, size_t n) {
    *this = CLinearFit();
    if (n == 0) return false;
    const double dn = static_cast<double>(n);
    const SCentredSums c = CentredSums(x, y, n);
    const double mx = c.meanX, my = c.meanY, cxx = c.sxx, cyy = c.syy, cxy = c.sxy;
    const double squares = c.squares;
    // x values that differ only by rounding of their mean are one x: a vertical line.
    if (!(cxx > 1e-20 * squares)) return false;
    m_slope = cxy / cxx;
    m_intercept = my - m_slope * mx;
    m_correlation = (cxx > 0 && cyy > 0) ? cxy / std::sqrt(cyy * cxx) : 0;
    if (n > 2) {
        // The residual sum follows from the centred sums without another pass over the points. For
        // x = 0, 1, 2 and y = 0, 1, 3 the sums are cxx = 2, cxy = 3 and cyy = 14/3, so e = 14/3 -
        // 9/2 = 1/6.
        double e = (cyy - cxy * cxy / cxx) / (dn - 2);
        if (e < 0) e = 0;  // rounding of a perfect line
        const double vs = e / cxx;
        m_slopeError = vs > 0 ? std::sqrt(vs) : 0;
        const double vi = (mx * mx / cxx + 1 / dn) * e;
        m_interceptError = vi > 0 ? std::sqrt(vi) : 0;
    }
    m_valid = true;
    return true;
}

bool CLinearFit::FitPoints(const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = std::min(x.size(), y.size());
    if (n == 0) {
        *this = CLinearFit();
        return false;
    }
    return Fit(x.data(), y.data(), n);
}

bool CLinearFit::FitWeighted(const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<double>& weights) {
    if (!FitPoints(x, y)) return false;
    const size_t n = std::min(x.size(), y.size());
    if (weights.size() != n) return true;
    double w = 0, mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        w += weights[i];
        mx += weights[i] * x[i];
        my += weights[i] * y[i];
    }
    if (w == 0) return false;
    mx /= w;
    my /= w;
    // The sums are taken about the weighted means, and a common scale of the weights cancels in
    // the slope, so weights need not add up to 1.
    double cxx = 0, cxy = 0;
    for (size_t i = 0; i < n; ++i) {
        cxx += weights[i] * (x[i] - mx) * (x[i] - mx);
        cxy += weights[i] * (x[i] - mx) * (y[i] - my);
    }
    if (cxx == 0) return false;
    m_slope = cxy / cxx;
    m_intercept = my - m_slope * mx;
    m_valid = true;
    return true;
}

}  // namespace qvx
