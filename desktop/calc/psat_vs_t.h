// Saturation pressure against bath temperature: up to 10 measured (P, T) points and the curve
// ln P = c0 + c1 / T + c2 ln T + c3 T + c4 T^2 fitted through them (as many terms as points, at
// most five) by Householder least squares. The pressure unit is the caller's (mmHg for the
// program's tables); temperatures in kelvin.
#pragma once

#include <cstddef>
#include <vector>

namespace qvx {

class CPsatVsT {
public:
    static constexpr size_t kMaxPoints = 10;
    struct SPoint {
        double psat;
        double temperatureK;
    };

    void AddPoint(double psat, double temperatureK);
    void InsertPoint(size_t index, double psat, double temperatureK);
    void RemovePoint(size_t index);
    void Clear() { m_points.clear(); }
    size_t GetCount() const { return m_points.size(); }
    double GetPsatAt(size_t index) const;
    double GetTemperatureAt(size_t index) const;
    void SetPsatAt(size_t index, double value);
    void SetTemperatureAt(size_t index, double value);
    double GetLastPsat() const;
    double GetLastTemperature() const;

    // True when P comes from the fitted curve; false with the end value (or 0) outside the table.
    bool GetPsat(double temperatureK, double& psat) const;
    bool GetTemperature(double psat, double& temperatureK) const;

    const std::vector<SPoint>& Points() const { return m_points; }

private:
    std::vector<SPoint> m_points;
};

class CPsatVsTFit {
public:
    explicit CPsatVsTFit(const CPsatVsT& table);

    bool Fit();
    double Evaluate(double temperatureK) const;
    double SolveTemperature(double psat) const;
    const std::vector<double>& GetCoefficients() const { return m_coefficients; }

    // Least squares of the m x n row-major system (n <= m) by HFTI; returns the pseudo-rank (0:
    // no solution, x unchanged).
    static size_t SolveLeastSquaresHFTI(const std::vector<std::vector<double>>& a,
                                        const std::vector<double>& b, std::vector<double>& x);

private:
    std::vector<double> m_coefficients;
    const CPsatVsT& m_table;
};

}  // namespace qvx
