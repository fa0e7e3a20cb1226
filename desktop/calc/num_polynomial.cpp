/*
 * Evaluates polynomials held as two parallel lists, powers and coefficients, and curves that swap
 * the polynomial for a straight line at or beyond a limit. The slope and intercept of those lines
 * are derived values that the stream does not carry. UpdateExtensions computes them from the
 * polynomial, modes and limits, so it has to run after SetLow or SetHigh and before Evaluate;
 * reading a curve runs it at the end. Readers fill local values first and assign members only once
 * everything has arrived.
 */
#include "desktop/calc/num_polynomial.h"

#include <cmath>

namespace qvx {

namespace {
constexpr uint32_t kMaxTerms = 10000000;

// Asks to skip one byte more than is left, a request the remaining data cannot meet.
void Latch(CByteReader& in) {
    in.Skip(in.Remaining() + 1);
}
}  // namespace

CNumPolynomial CNumPolynomial::CNumPolynomialFromCoefs(const std::vector<double>& coefficients) {
    CNumPolynomial p;
    for (size_t i = 0; i < coefficients.size(); ++i)
        p.AddTerm(static_cast<uint16_t>(i), coefficients[i]);
    return p;
}

CNumPolynomial CNumPolynomial::CNumPolynomialLinear(double a, double b) {
    CNumPolynomial p;
    p.AddTerm(0, a);
    p.AddTerm(1, b);
    return p;
}

void CNumPolynomial::AddTerm(uint16_t power, double coefficient) {
    m_powers.push_back(power);
    m_coefficients.push_back(coefficient);
}

double CNumPolynomial::GetCoefficient(uint16_t power) const {
    // The lists can differ in length, since the stream carries a separate count for each; a power
    // or coefficient without a partner is ignored.
    const size_t n = std::min(m_powers.size(), m_coefficients.size());
    // The first match wins, whereas Evaluate adds up repeated powers: with terms (1, 2) and (1, 3)
    // this returns 2 for power 1, but Evaluate(1) gives 5.
    for (size_t i = 0; i < n; ++i)
        if (m_powers[i] == power) return m_coefficients[i];
    return 0;
}

uint16_t CNumPolynomial::GetDegree() const {
    uint16_t degree = 0;
    // Terms with a zero coefficient count too, and an empty polynomial has degree 0.
    for (uint16_t p : m_powers) degree = std::max(degree, p);
    return degree;
}

double CNumPolynomial::Evaluate(double x) const {
    const size_t n = std::min(m_powers.size(), m_coefficients.size());
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += m_powers[i] == 0 ? m_coefficients[i] : m_coefficients[i] * std::pow(x, m_powers[i]);
    return sum;
}

double CNumPolynomial::Derivative(double x) const {
    const size_t n = std::min(m_powers.size(), m_coefficients.size());
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t p = m_powers[i];
        if (p == 0) continue;
        // For the term 3 x^2 at x = 2 this adds 2 * 3 * 2^1 = 12.
        sum += p == 1 ? m_coefficients[i] : p * m_coefficients[i] * std::pow(x, p - 1);
    }
    return sum;
}

void CNumPolynomial::Write(CByteWriter& out) const {
    out.PutU8(1);
    out.PutU32(static_cast<uint32_t>(m_powers.size()));
    for (uint16_t p : m_powers) out.PutU16(p);
    out.PutU32(static_cast<uint32_t>(m_coefficients.size()));
    for (double c : m_coefficients) out.PutF64(c);
}

bool CNumPolynomial::Read(CByteReader& in) {
    uint8_t form = 0;
    if (!in.Get(form)) return false;
    if (form != 1) {
        Latch(in);
        return false;
    }
    return ReadBody(in);
}

bool CNumPolynomial::ReadBody(CByteReader& in) {
    uint32_t n = 0;
    if (!in.Get(n)) return false;
    // Checked before the vector is allocated, so a damaged count cannot demand memory for data
    // that is not there.
    if (n > kMaxTerms || !in.Has(static_cast<size_t>(n) * 2)) {
        Latch(in);
        return false;
    }
    std::vector<uint16_t> powers(n);
    for (auto& p : powers) p = in.GetU16();
    uint32_t m = 0;
    if (!in.Get(m)) return false;
    if (m > kMaxTerms || !in.Has(static_cast<size_t>(m) * 8)) {
        Latch(in);
        return false;
    }
    std::vector<double> coefficients(m);
    for (auto& c : coefficients) c = in.GetF64();
    if (!in.Ok()) return false;
    m_powers = std::move(powers);
    m_coefficients = std::move(coefficients);
    return true;
}

double CNumPolyCurve::Evaluate(double x) const {
    // The low side is tested first and so wins if the limits overlap; a limit itself already
    // belongs to its line.
    if (m_lowMode != eNone && x <= m_lowLimit) return m_lowSlope * x + m_lowIntercept;
    if (m_highMode != eNone && x >= m_highLimit) return m_highSlope * x + m_highIntercept;
    return m_polynomial.Evaluate(x);
}

void CNumPolyCurve::UpdateExtensions() {
    if (m_lowMode != eNone) {
        // Any mode other than eNone and eTangent gives a level line.
        m_lowSlope = m_lowMode == eTangent ? m_polynomial.Derivative(m_lowLimit) : 0;
        // Chosen so that the line meets the polynomial at the limit: x^2 with a tangent at 3 has
        // slope 6 and intercept 9 - 18 = -9, which gives 9 at x = 3.
        m_lowIntercept = m_polynomial.Evaluate(m_lowLimit) - m_lowLimit * m_lowSlope;
    }
    if (m_highMode != eNone) {
        m_highSlope = m_highMode == eTangent ? m_polynomial.Derivative(m_highLimit) : 0;
        m_highIntercept = m_polynomial.Evaluate(m_highLimit) - m_highLimit * m_highSlope;
    }
}

void CNumPolyCurve::Write(CByteWriter& out) const {
    out.PutU8(2);
    m_polynomial.Write(out);
    out.PutU16(m_lowMode);
    out.PutF64(m_lowLimit);
    out.PutU16(m_highMode);
    out.PutF64(m_highLimit);
}

bool CNumPolyCurve::Read(CByteReader& in) {
    uint8_t form = 0;
    if (!in.Get(form)) return false;
    bool ok = false;
    if (form == 1) {
        ok = m_polynomial.ReadBody(in);
        // The old limits stay behind but have no effect while both modes are eNone.
        if (ok) m_lowMode = m_highMode = eNone;
    } else if (form == 2) {
        CNumPolynomial p;
        uint16_t lowMode = 0, highMode = 0;
        double lowLimit = 0, highLimit = 0;
        ok = p.Read(in) && in.Get(lowMode) && in.Get(lowLimit) && in.Get(highMode) &&
             in.Get(highLimit);
        if (ok) {
            m_polynomial = std::move(p);
            m_lowMode = lowMode;
            m_lowLimit = lowLimit;
            m_highMode = highMode;
            m_highLimit = highLimit;
        }
    } else {
        Latch(in);
    }
    // Runs after a failed read as well, when polynomial, modes and limits are still the previous
    // ones.
    UpdateExtensions();
    return ok;
}

}  // namespace qvx
