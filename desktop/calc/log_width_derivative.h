// A smooth distribution dY/dW or dY/dlog10(W) from a cumulative pore curve Y(W): an Akima spline in
// log10 of the width, sampled at 200 equally spaced log widths, differentiated with a 9-point
// smoothing formula and interpolated again at the requested widths.
#pragma once

#include <vector>

namespace qvx {

// widths and values: the cumulative curve (same length, at least 2); `ascending` false when they
// come in descending order of width (they are then taken in reverse and the result negated).
// Returns false only for unusable input (lengths differ or fewer than 2 points).
bool DerivativeOverLogWidth(const std::vector<double>& widths, const std::vector<double>& values,
                            const std::vector<double>& at, std::vector<double>& out, bool ascending,
                            bool perLogWidth);

}  // namespace qvx
