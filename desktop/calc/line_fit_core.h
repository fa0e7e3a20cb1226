// The least-squares straight line y = a + b x with the variances of slope and intercept scaled by
// the residual variance (sum of squared residuals / (n - 2)), computed from centred sums so that
// large or offset x values lose no precision. With two points the variances are 0.
#pragma once

#include <cstddef>

namespace qvx {

struct SLineFitResult {
    double slope = 0;
    double intercept = 0;
    double varSlope = 0;
    double varIntercept = 0;
    double correlation = 0;
    bool ok = false;  // false for fewer than 2 points or all x equal
};

SLineFitResult FitStraightLine(const double* x, const double* y, size_t n);

// The means of x and y over n > 0 points, the centred sums of squares and products about them,
// and the plain sum of x squared (to judge whether the x spread is more than rounding).
struct SCentredSums {
    double meanX = 0, meanY = 0;
    double sxx = 0, syy = 0, sxy = 0;
    double squares = 0;
};

SCentredSums CentredSums(const double* x, const double* y, size_t n);

}  // namespace qvx
