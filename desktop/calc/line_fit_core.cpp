/*
 * Computes an unweighted straight line from sums taken about the means, with variances taken from
 * the actual residuals. The result's ok flag is set only at the end, so an early return leaves it
 * false with all values 0.
 */
#include "desktop/calc/line_fit_core.h"

#include <cmath>

namespace qvx {

// The count must be above 0, since the means are divided by it.
SCentredSums CentredSums(const double* x, const double* y, size_t n) {
    SCentredSums s;
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    // The means must be complete before this second pass. For x = 1000, 1001, 1002 it adds 1 + 0 +
    // 1 = 2 directly, where the plain sums would need 3006005 - 3006003.
    for (size_t i = 0; i < n; ++i) {
        s.squares += x[i] * x[i];
        const double dx = x[i] - mx, dy = y[i] - my;
        s.sxx += dx * dx;
        s.syy += dy * dy;
        s.sxy += dx * dy;
    }
    s.meanX = mx;
    s.meanY = my;
    return s;
}

SLineFitResult FitStraightLine(const double* x, const double* y, size_t n) {
    SLineFitResult r;
    if (n < 2) return r;
    const SCentredSums c = CentredSums(x, y, n);
    const double mx = c.meanX, my = c.meanY, sxx = c.sxx, syy = c.syy, sxy = c.sxy;
    const double squares = c.squares;
    // x values that differ only by rounding of their mean are one x: no line.
    if (!(sxx > 1e-20 * squares)) return r;
    r.slope = sxy / sxx;
    r.intercept = my - r.slope * mx;
    r.correlation = syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
    if (n > 2) {
        double sse = 0;
        for (size_t i = 0; i < n; ++i) {
            const double e = y[i] - (r.intercept + r.slope * x[i]);
            sse += e * e;
        }
        // Two degrees of freedom are used up by slope and intercept.
        const double s2 = sse / static_cast<double>(n - 2);
        r.varSlope = s2 / sxx;
        r.varIntercept = s2 * (1.0 / static_cast<double>(n) + mx * mx / sxx);
    }
    r.ok = true;
    return r;
}

}  // namespace qvx
