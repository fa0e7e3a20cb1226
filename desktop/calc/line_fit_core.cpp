#include "desktop/calc/line_fit_core.h"

#include <cmath>

namespace qvx {

SLineFitResult FitStraightLine(const double* x, const double* y, size_t n) {
    SLineFitResult r;
    if (n < 2) return r;
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0, syy = 0, sxy = 0, squares = 0;
    for (size_t i = 0; i < n; ++i) {
        squares += x[i] * x[i];
        const double dx = x[i] - mx, dy = y[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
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
        const double s2 = sse / static_cast<double>(n - 2);
        r.varSlope = s2 / sxx;
        r.varIntercept = s2 * (1.0 / static_cast<double>(n) + mx * mx / sxx);
    }
    r.ok = true;
    return r;
}

}  // namespace qvx
