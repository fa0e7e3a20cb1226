/*
 * Fits the linear form of the Langmuir equation and derives monolayer capacity, constant b and
 * surface area from the line, all within the constructor. Points inside the fit range are gathered
 * first, then fitted, and the model curves are evaluated last from whatever constants resulted.
 * Without a usable line those constants stay 0, so the curves keep their full length but are all
 * zeros.
 */
#include "desktop/calc/langmuir_calculation.h"

#include <algorithm>
#include <cmath>

#include "desktop/calc/linear_fit.h"
#include "desktop/calc/physical_constants.h"

namespace qvx {

namespace {
double Model(double b, double qm, double p) {
    const double d = 1 + b * p;
    return d == 0 ? 0 : b * qm * p / d;
}
}  // namespace

CNumLangmuirCalculation::CNumLangmuirCalculation(const SLangmuirInput& in) {
    const size_t n = std::min(in.pressure.size(), in.quantity.size());
    for (size_t i = 0; i < n; ++i) {
        const double p = in.pressure[i], q = in.quantity[i];
        const double t = q == 0 ? 0 : p / q;
        m_transform.push_back(t);
        if (in.fitLow <= p && p <= in.fitHigh) {
            m_fitPressure.push_back(p);
            m_fitQuantity.push_back(q);
            m_fitTransform.push_back(t);
        }
    }
    if (m_fitPressure.size() >= 2) {
        CLinearFit fit;
        if (!fit.FitPoints(m_fitPressure, m_fitTransform)) {
            m_fitFailed = true;
        } else {
            m_slope = fit.m_slope;
            m_slopeError = fit.m_slopeError;
            m_intercept = fit.m_intercept;
            m_interceptError = fit.m_interceptError;
            m_correlation = fit.m_correlation;
            // A falling or flat line has no monolayer: no area is computed from it.
            if (std::isfinite(m_slope) && m_slope > 0 && std::isfinite(m_intercept)) {
                m_surfaceAreaM2PerG =
                    in.crossSectionNm2 * kAvogadro / (m_slope * kStpMolarVolumeScaled);
                // The area is proportional to 1/slope, so both have the same relative error to
                // first order.
                m_surfaceAreaError = m_slopeError * m_surfaceAreaM2PerG / m_slope;
                m_qmCm3PerG = 1 / m_slope;
                // The line is P/Q = 1/(b Qm) + P/Qm, so dividing slope by intercept cancels Qm. A
                // slope of 0.05 and an intercept of 0.005 give Qm = 20 and b = 10.
                m_b = m_intercept != 0 ? m_slope / m_intercept : 0;
                m_valid = true;
            }
        }
    }
    for (size_t i = 0; i < n; ++i) m_model.push_back(Model(m_b, m_qmCm3PerG, in.pressure[i]));
    for (double p : in.isothermPressure) m_isothermModel.push_back(Model(m_b, m_qmCm3PerG, p));
}

}  // namespace qvx
