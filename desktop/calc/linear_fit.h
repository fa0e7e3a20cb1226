// The least-squares straight line of the report types, with the standard errors of slope and
// intercept and the correlation coefficient. Sums are centred, so data whose x values sum to zero
// (or nearly so) fit like any other.
#pragma once

#include <cstddef>
#include <vector>

namespace qvx {

class CLinearFit {
public:
    // Fits y = intercept + slope x over n points. False for no points or when every x is equal.
    bool Fit(const double* x, const double* y, size_t n);
    bool FitPoints(const std::vector<double>& x, const std::vector<double>& y);
    // The unweighted fit first (its correlation and errors stay); then slope and intercept from
    // the weighted sums. Weights whose count differs from the points leave the unweighted line.
    bool FitWeighted(const std::vector<double>& x, const std::vector<double>& y,
                     const std::vector<double>& weights);

    double m_slope = 0;
    double m_slopeError = 0;
    double m_intercept = 0;
    double m_interceptError = 0;
    double m_correlation = 0;
    bool m_valid = false;
};

}  // namespace qvx
