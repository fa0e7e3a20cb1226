/*
 * Fits a straight line by least squares without keeping the points: AddPoint adds each one into
 * weighted sums, and the results are worked out from these sums on request. Points can therefore
 * arrive in portions, and two fits can be merged. The line type chooses the formulas, and a result
 * that the sums can't determine is returned as 0. CalculateVariance rescales the sums and so
 * belongs after the last point.
 */
#include "linklib/numlnfit.h"

#include <cmath>

namespace {

CNumLineFit::ELineType Normalised(CNumLineFit::ELineType type) {
    // Type values above the last known one are treated as a general line.
    return type > CNumLineFit::eThroughOrigin ? CNumLineFit::eGeneralLine : type;
}

}  // namespace

CNumLineFit::CNumLineFit(ELineType type) : m_eType(Normalised(type)) {}

CNumLineFit::CNumLineFit(unsigned int n, const double* x, const double* y, ELineType type)
    : m_eType(Normalised(type)) {
    AddPoint(n, x, y);
}

CNumLineFit::CNumLineFit(unsigned int n, const double* x, const double* y, const double* s,
                         ELineType type)
    : m_eType(Normalised(type)) {
    AddPoint(n, x, y, s);
}

CNumLineFit::CNumLineFit(unsigned int n, const float* x, const float* y, ELineType type)
    : m_eType(Normalised(type)) {
    AddPoint(n, x, y);
}

CNumLineFit::CNumLineFit(unsigned int n, const float* x, const float* y, const float* s,
                         ELineType type)
    : m_eType(Normalised(type)) {
    AddPoint(n, x, y, s);
}

// Each point has weight 1, so m_dS equals the number of points until weighted points or a
// rescaling come in.
void CNumLineFit::AddPoint(double x, double y) {
    ++m_uiN;
    m_dS += 1;
    m_dSx += x;
    m_dSxx += x * x;
    m_dSy += y;
    m_dSyy += y * y;
    m_dSxy += x * y;
}

// The argument s acts as the variance of y: a point with s = 4 weighs a quarter of one with s = 1.
// It must not be zero. m_uiN still counts the point as one.
void CNumLineFit::AddPoint(double x, double y, double s) {
    ++m_uiN;
    m_dS += 1 / s;
    m_dSx += x / s;
    m_dSxx += x * x / s;
    m_dSy += y / s;
    m_dSyy += y * y / s;
    m_dSxy += x * y / s;
}

void CNumLineFit::AddPoint(unsigned int n, const double* x, const double* y) {
    for (unsigned int i = 0; i < n; ++i) AddPoint(x[i], y[i]);
}

void CNumLineFit::AddPoint(unsigned int n, const double* x, const double* y, const double* s) {
    for (unsigned int i = 0; i < n; ++i) AddPoint(x[i], y[i], s[i]);
}

void CNumLineFit::AddPoint(unsigned int n, const float* x, const float* y) {
    for (unsigned int i = 0; i < n; ++i) AddPoint(double(x[i]), double(y[i]));
}

void CNumLineFit::AddPoint(unsigned int n, const float* x, const float* y, const float* s) {
    for (unsigned int i = 0; i < n; ++i) AddPoint(double(x[i]), double(y[i]), double(s[i]));
}

// Equals adding the other fit's points one by one, apart from rounding. This object keeps its own
// line type. Both sides should be on the same scale, so merge before CalculateVariance.
void CNumLineFit::AddPoint(const CNumLineFit& other) {
    m_uiN += other.m_uiN;
    m_dS += other.m_dS;
    m_dSx += other.m_dSx;
    m_dSxx += other.m_dSxx;
    m_dSy += other.m_dSy;
    m_dSyy += other.m_dSyy;
    m_dSxy += other.m_dSxy;
}

// The line type isn't compared. The sums must match exactly, so the same points added in another
// order can differ in the last bit.
bool CNumLineFit::operator==(const CNumLineFit& o) const {
    return m_uiN == o.m_uiN && m_dS == o.m_dS && m_dSx == o.m_dSx && m_dSxx == o.m_dSxx &&
           m_dSy == o.m_dSy && m_dSyy == o.m_dSyy && m_dSxy == o.m_dSxy;
}

double CNumLineFit::AveX() const {
    return m_dS == 0 ? 0 : m_dSx / m_dS;
}

double CNumLineFit::AveY() const {
    return m_dS == 0 ? 0 : m_dSy / m_dS;
}

double CNumLineFit::VarX() const {
    if (m_dS == 0) return 0;
    const double v = m_dSxx / m_dS - (m_dSx / m_dS) * (m_dSx / m_dS);
    // When all x are equal, rounding can push the difference slightly below zero.
    return v > 0 ? v : 0;
}

double CNumLineFit::VarY() const {
    if (m_dS == 0) return 0;
    const double v = m_dSyy / m_dS - (m_dSy / m_dS) * (m_dSy / m_dS);
    return v > 0 ? v : 0;
}

double CNumLineFit::CovarXY() const {
    if (m_dS == 0) return 0;
    // Not limited at zero as the variances are, because a negative value has a meaning here.
    return m_dSxy / m_dS - (m_dSx / m_dS) * (m_dSy / m_dS);
}

double CNumLineFit::Slope() const {
    if (IsGeneral()) {
        const double d = D();
        // For (0,1), (1,3), (2,5) the sums are S = 3, Sx = 3, Sy = 9, Sxy = 13, which makes the
        // numerator 3 * 13 - 3 * 9 = 12.
        return d == 0 ? 0 : (m_dS * m_dSxy - m_dSx * m_dSy) / d;
    }
    if (IsOrigin()) return m_dSxx == 0 ? 0 : m_dSxy / m_dSxx;
    return 0;
}

double CNumLineFit::YIntercept() const {
    if (!IsGeneral()) return 0;
    const double d = D();
    return d == 0 ? 0 : (m_dSxx * m_dSy - m_dSx * m_dSxy) / d;
}

// With scattered points this differs from -YIntercept() / Slope(), which belongs to the fit of y
// on x. For points exactly on y = 1 + 2x both give -0.5.
double CNumLineFit::XIntercept() const {
    if (!IsGeneral()) return 0;
    // The intercept of the line fitted with x as a function of y.
    const double d = m_dS * m_dSyy - m_dSy * m_dSy;
    return d == 0 ? 0 : (m_dSyy * m_dSx - m_dSy * m_dSxy) / d;
}

double CNumLineFit::VarSlope() const {
    if (IsGeneral()) {
        const double d = D();
        if (d == 0 || IsBarePair()) return 0;
        const double v = m_dS / d;
        return v > 0 ? v : 0;
    }
    if (IsOrigin()) {
        if (m_dSxx == 0) return 0;
        const double v = 1 / m_dSxx;
        return v > 0 ? v : 0;
    }
    return 0;
}

double CNumLineFit::VarYIntercept() const {
    if (!IsGeneral()) return 0;
    const double d = D();
    if (d == 0 || IsBarePair()) return 0;
    const double v = m_dSxx / d;
    return v > 0 ? v : 0;
}

double CNumLineFit::CovarSlopeYIntercept() const {
    if (!IsGeneral()) return 0;
    const double d = D();
    // Negative when the mean x is positive: a steeper line through the same centre meets the y
    // axis lower down.
    return d == 0 ? 0 : -m_dSx / d;
}

double CNumLineFit::RMSError() const {
    if (m_dS == 0) return 0;
    double ms = 0;
    if (IsGeneral()) {
        const double b = Slope();
        const double a = D() == 0 ? 0 : YIntercept();
        // The weighted sum of (y - a - b*x) squared, multiplied out so that the sums suffice. It
        // is divided by the total weight, not by the degrees of freedom.
        ms = (m_dSyy + b * b * m_dSxx + a * a * m_dS - 2 * b * m_dSxy - 2 * a * m_dSy +
              2 * a * b * m_dSx) /
             m_dS;
    } else if (IsOrigin()) {
        if (m_dSxx == 0) return 0;
        // The same expression with b = Sxy / Sxx put in, which leaves a single subtraction.
        ms = (m_dSyy - m_dSxy * m_dSxy / m_dSxx) / m_dS;
    } else {
        return 0;
    }
    // A perfect fit can come out just below zero by rounding.
    return ms > 0 ? std::sqrt(ms) : 0;
}

double CNumLineFit::Correlation() const {
    if (m_dS == 0) return 0;
    const double product = VarX() * VarY();
    // The product is zero when all x or all y are equal, and the result is then 0.
    return product > 0 ? CovarXY() / std::sqrt(product) : 0;
}

// Estimates the scatter from the residuals and makes it the variance of each point. Slope,
// intercept, averages and correlation are ratios of the sums and stay the same, while the
// variances of slope and intercept grow by s2. A second call finds s2 = 1, apart from rounding.
// With two points or fewer there is no scatter to judge.
void CNumLineFit::CalculateVariance() {
    if (m_uiN <= 2) return;
    const double rms = RMSError();
    // A perfect fit leaves the sums alone, which avoids dividing by zero; a NaN ends here too.
    if (!(rms > 0)) return;
    // Four points of weight 1 with an RMS error of 0.5 give 0.25 * 4 / 2 = 0.5.
    const double s2 = rms * rms * m_dS / double(m_uiN - 2);
    m_dS /= s2;
    m_dSx /= s2;
    m_dSxx /= s2;
    m_dSy /= s2;
    m_dSyy /= s2;
    m_dSxy /= s2;
}
