/*
 * Turns a cumulative curve into its derivative by resampling it evenly in log width, smoothing and
 * differentiating on that grid, and interpolating the result where it is wanted.
 */
#include "desktop/calc/log_width_derivative.h"

#include <cmath>

#include "linklib/numintrp.h"

namespace qvx {

namespace {
constexpr int kGrid = 200;
double LogWidth(double w) {
    return w <= 0 ? 1e-9 : std::log10(w);
}
}  // namespace

bool DerivativeOverLogWidth(const std::vector<double>& widths, const std::vector<double>& values,
                            const std::vector<double>& at, std::vector<double>& out, bool ascending,
                            bool perLogWidth) {
    const size_t n = widths.size();
    if (n < 2 || values.size() != n) {
        out.assign(at.size(), 0.0);
        return false;
    }
    std::vector<double> X(n), Y(n);
    for (size_t i = 0; i < n; ++i) {
        // Reversing descending input gives the spline rising abscissas.
        const size_t k = ascending ? i : n - 1 - i;
        X[i] = LogWidth(widths[k]);
        Y[i] = values[k];
    }
    CNumInterpolate s1(static_cast<unsigned>(n), X.data(), Y.data(), CNumInterpolate::eAkima);
    // 200 samples span 199 intervals, so the last one falls on the last width.
    const double h = (X[n - 1] - X[0]) / (kGrid - 1);
    std::vector<double> x(kGrid), g(kGrid), d(kGrid);
    for (int k = 0; k < kGrid; ++k) {
        x[k] = X[0] + k * h;
        g[k] = s1.Interpolate(x[k]);
    }
    // Samples beyond an end are odd reflections about it, so a straight line stays exact there.
    auto sample = [&](int k) {
        if (k < 0) return 2 * g[0] - g[-k];
        if (k > kGrid - 1) return 2 * g[kGrid - 1] - g[2 * (kGrid - 1) - k];
        return g[k];
    };
    for (int k = 0; k < kGrid; ++k) {
        double dk = 0;
        for (int j = 1; j <= 4; ++j) dk += j * (sample(k + j) - sample(k - j));
        // On a straight line of step c each pair differs by 2jc, and 2(1 + 4 + 9 + 16) = 60, so
        // the division returns exactly c.
        dk /= 60.0;
        if (h == 0) {
            d[k] = 0;
        } else if (perLogWidth) {
            d[k] = dk / h;
        } else {
            // Chain rule: dW = W ln(10) dlog10(W), with W recovered as 10 to the power x.
            d[k] = dk / (std::log(10.0) * h * std::pow(10.0, x[k]));
        }
    }
    CNumInterpolate s2(static_cast<unsigned>(kGrid), x.data(), d.data(), CNumInterpolate::eAkima);
    out.resize(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        const double v = s2.Interpolate(LogWidth(at[i]));
        // A curve accumulated from wide to narrow falls as width grows; negating makes its
        // distribution positive.
        out[i] = ascending ? v : -v;
    }
    return true;
}

}  // namespace qvx
