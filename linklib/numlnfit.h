// Incremental least-squares straight-line fit. Only running sums are kept, so points can be added
// one at a time, from arrays or by merging another fit, and every statistic is computed from the
// sums on demand. A point may carry a variance, which weights it by its inverse.
#pragma once

#include <cstdint>

class CNumLineFit {
public:
    enum ELineType : int {
        eGeneralLine = 0,    // y = a + b x
        eThroughOrigin = 1,  // y = b x
    };

    explicit CNumLineFit(ELineType type = eGeneralLine);
    CNumLineFit(unsigned int n, const double* x, const double* y, ELineType type);
    CNumLineFit(unsigned int n, const double* x, const double* y, const double* s, ELineType type);
    CNumLineFit(unsigned int n, const float* x, const float* y, ELineType type);
    CNumLineFit(unsigned int n, const float* x, const float* y, const float* s, ELineType type);

    void AddPoint(double x, double y);
    // s is the point's variance; the point is weighted by 1 / s but still counts once in N.
    void AddPoint(double x, double y, double s);
    void AddPoint(unsigned int n, const double* x, const double* y);
    void AddPoint(unsigned int n, const double* x, const double* y, const double* s);
    void AddPoint(unsigned int n, const float* x, const float* y);
    void AddPoint(unsigned int n, const float* x, const float* y, const float* s);
    void AddPoint(const CNumLineFit& other);

    // Equal point counts and sums; the line type is not compared.
    bool operator==(const CNumLineFit& other) const;

    double AveX() const;
    double AveY() const;
    double VarX() const;
    double VarY() const;
    double CovarXY() const;
    double Slope() const;
    double YIntercept() const;
    double XIntercept() const;
    double VarSlope() const;
    double VarYIntercept() const;
    double CovarSlopeYIntercept() const;
    double RMSError() const;
    double Correlation() const;
    // Scales the sums by the residual variance estimated from the fit itself (more than 2 points,
    // positive RMS error), so that the parameter variances become statistical ones.
    void CalculateVariance();

    unsigned int GetNumPoints() const { return m_uiN; }
    ELineType GetLineType() const { return m_eType; }

private:
    double D() const { return m_dS * m_dSxx - m_dSx * m_dSx; }
    bool IsGeneral() const { return m_eType == eGeneralLine; }
    bool IsOrigin() const { return m_eType == eThroughOrigin; }
    // The parameter variances of two unweighted points say nothing: the line passes through both.
    bool IsBarePair() const { return m_uiN == 2 && m_dS == 2.0; }

    uint32_t m_uiN = 0;
    double m_dS = 0, m_dSx = 0, m_dSxx = 0, m_dSy = 0, m_dSyy = 0, m_dSxy = 0;
    ELineType m_eType;
};
