/*
 * Sorts the input points into fit points and other selected points, transforms both to BET
 * coordinates and draws a straight line through the first group. Area, constant and monolayer
 * quantity follow from the slope and intercept, and a model curve is then evaluated at every input
 * x. All the work happens in the constructor; callers should look at the status before using the
 * results, which stay 0 when no usable line is found.
 */
#include "desktop/calc/bet_calculation.h"

#include <algorithm>
#include <cmath>

#include "desktop/calc/line_fit_core.h"
#include "desktop/calc/physical_constants.h"

namespace qvx {

namespace {
constexpr double kFloor = 1e-30;

// Replaces a divisor near zero by 1e-30, also when it is negative, so the quotient becomes huge
// instead of dividing by zero.
double Floored(double d) {
    return std::fabs(d) < kFloor ? kFloor : d;
}
}  // namespace

CNumBETCalculation::CNumBETCalculation() = default;

CNumBETCalculation::CNumBETCalculation(const SBETInput& in)
    : m_crossSectionNm2(in.crossSectionNm2), m_x(in.x), m_y(in.y), m_flags(in.flags) {
    m_status = eComputed;
    const size_t n = std::min({m_x.size(), m_y.size(), m_flags.size()});
    for (size_t i = 0; i < n; ++i) {
        const double x = m_x[i], y = m_y[i];
        const bool selected = (m_flags[i] & kSelected) != 0;
        const bool inRange = (m_flags[i] & kInFitRange) != 0;
        // At x = 1 or above the factor 1 - x is no longer positive, so the point joins neither
        // group. The status reports it only if the point was flagged.
        if (x >= 1) {
            if (selected || inRange) m_status = eComputedSomePointsAtOrAboveOne;
            continue;
        }
        if (selected && inRange) {
            m_fitX.push_back(x);
            m_fitY.push_back(y);
        } else if (selected) {
            m_otherX.push_back(x);
            m_otherY.push_back(y);
        }
    }
    auto transform = [](const std::vector<double>& xs, const std::vector<double>& ys,
                        std::vector<double>& bet, std::vector<double>& oneMinus) {
        for (size_t i = 0; i < xs.size(); ++i) {
            oneMinus.push_back((1 - xs[i]) * ys[i]);
            bet.push_back(xs[i] / Floored((1 - xs[i]) * ys[i]));
        }
    };
    transform(m_fitX, m_fitY, m_fitTransform, m_fitOneMinusXY);
    transform(m_otherX, m_otherY, m_otherTransform, m_otherOneMinusXY);

    // This overrides the status for points at or above 1: without a line there is nothing to
    // qualify.
    if (m_fitX.size() < 2) {
        m_status = eTooFewPoints;
    } else {
        const SLineFitResult fit =
            FitStraightLine(m_fitX.data(), m_fitTransform.data(), m_fitX.size());
        if (!fit.ok) {
            // All fit points at one relative pressure: no line can be drawn.
            m_status = eTooFewPoints;
        } else {
            m_slope = fit.slope;
            m_slopeError = std::sqrt(fit.varSlope);
            m_intercept = fit.intercept;
            m_interceptError = std::sqrt(fit.varIntercept);
            m_correlation = fit.correlation;
            const double sum = m_slope + m_intercept;
            if (m_intercept == 0) {
                m_status = eZeroIntercept;
            } else if (sum == 0) {
                // A line whose slope cancels its intercept has no monolayer: report the failure
                // rather than divide by zero.
                m_status = eZeroIntercept;
            } else {
                // The slope is (C - 1) / (Qm C) and the intercept 1 / (Qm C), so their sum is 1 /
                // Qm. A slope of 0.0246 and an intercept of 0.0004 give Qm = 40 and C = 62.5.
                m_surfaceAreaM2PerG = m_crossSectionNm2 * kAvogadro / (sum * kStpMolarVolumeScaled);
                // The area varies as 1 / sum, so it takes over the relative error of the sum.
                m_surfaceAreaError =
                    std::sqrt(m_slopeError * m_slopeError + m_interceptError * m_interceptError) *
                    m_surfaceAreaM2PerG / sum;
                m_cB = sum / m_intercept;
                m_qmCm3PerG = 1 / sum;
            }
        }
    }
    // After a failed fit Qm and the constant are both 0, which makes the curve zero at each x.
    m_model.resize(m_x.size());
    for (size_t i = 0; i < m_x.size(); ++i) {
        const double x = m_x[i];
        m_model[i] = m_qmCm3PerG * m_cB * x / Floored(((m_cB - 1) * x + 1) * (1 - x));
    }
}

}  // namespace qvx
