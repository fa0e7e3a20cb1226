// Fitted lines and curves of the report types: a polynomial as a list of (power, coefficient)
// terms, and a curve that may continue as a straight line below a low and above a high limit.
#pragma once

#include <cstdint>
#include <vector>

#include "linklib/bytestream.h"

namespace qvx {

class CNumPolynomial {
public:
    CNumPolynomial() = default;
    // c0 + c1 x + ... + c(n-1) x^(n-1).
    static CNumPolynomial CNumPolynomialFromCoefs(const std::vector<double>& coefficients);
    // a + b x.
    static CNumPolynomial CNumPolynomialLinear(double a, double b);

    void AddTerm(uint16_t power, double coefficient);
    double GetCoefficient(uint16_t power) const;
    uint16_t GetDegree() const;
    double Evaluate(double x) const;
    double Derivative(double x) const;
    size_t GetTermCount() const { return m_powers.size(); }

    // Form 1: byte 1, u32 n, n u16 powers, u32 m, m f64 coefficients.
    void Write(CByteWriter& out) const;
    bool Read(CByteReader& in);
    // The same without the leading byte (the curve reader has consumed it).
    bool ReadBody(CByteReader& in);

private:
    std::vector<uint16_t> m_powers;
    std::vector<double> m_coefficients;
};

class CNumPolyCurve {
public:
    enum EExtension : uint16_t { eNone = 0, eLevel = 1, eTangent = 2 };

    CNumPolyCurve() = default;
    explicit CNumPolyCurve(const CNumPolynomial& p) : m_polynomial(p) {}

    void SetLow(uint16_t mode, double limit) {
        m_lowMode = mode;
        m_lowLimit = limit;
    }
    void SetHigh(uint16_t mode, double limit) {
        m_highMode = mode;
        m_highLimit = limit;
    }
    const CNumPolynomial& GetPolynomial() const { return m_polynomial; }
    uint16_t GetDegree() const { return m_polynomial.GetDegree(); }
    double GetCoefficient(uint16_t power) const { return m_polynomial.GetCoefficient(power); }

    double Evaluate(double x) const;
    void UpdateExtensions();

    // Form 2: byte 2, the polynomial in form 1, u16 low mode, f64 low limit, u16 high mode, f64
    // high limit. Read accepts form 1 (a bare polynomial, no extensions) as well.
    void Write(CByteWriter& out) const;
    bool Read(CByteReader& in);

private:
    CNumPolynomial m_polynomial;
    uint16_t m_lowMode = 0;
    double m_lowLimit = 0;
    uint16_t m_highMode = 0;
    double m_highLimit = 0;
    double m_lowSlope = 0, m_lowIntercept = 0, m_highSlope = 0, m_highIntercept = 0;
};

}  // namespace qvx
