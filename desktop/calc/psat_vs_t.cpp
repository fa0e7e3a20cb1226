/*
 * Keeps a small table of saturation points and answers lookups in both directions from a curve
 * fitted to it. Each lookup first compares its argument with the first and last points, then
 * builds a new fit, so edits to the table take effect at once. Points are not sorted, so they must
 * be entered with pressure and temperature both ascending. The fit is linear in ln P; temperature
 * is found by searching along the curve.
 */
#include "desktop/calc/psat_vs_t.h"

#include <algorithm>
#include <cmath>

#include "desktop/calc/num_nnls.h"

namespace qvx {

namespace {
constexpr int kMaxInversionSteps = 100000;
}

void CPsatVsT::AddPoint(double psat, double temperatureK) {
    // Once the table is full, further points are dropped without notice.
    if (m_points.size() >= kMaxPoints) return;
    m_points.push_back({psat, temperatureK});
}

void CPsatVsT::InsertPoint(size_t index, double psat, double temperatureK) {
    // An index equal to the count is accepted and appends the point.
    if (m_points.size() >= kMaxPoints || index > m_points.size()) return;
    m_points.insert(m_points.begin() + static_cast<ptrdiff_t>(index), {psat, temperatureK});
}

void CPsatVsT::RemovePoint(size_t index) {
    if (index >= m_points.size()) return;
    m_points.erase(m_points.begin() + static_cast<ptrdiff_t>(index));
}

// An index past the end reads as 0, and the setters ignore it.
double CPsatVsT::GetPsatAt(size_t i) const {
    return i < m_points.size() ? m_points[i].psat : 0;
}
double CPsatVsT::GetTemperatureAt(size_t i) const {
    return i < m_points.size() ? m_points[i].temperatureK : 0;
}
void CPsatVsT::SetPsatAt(size_t i, double v) {
    if (i < m_points.size()) m_points[i].psat = v;
}
void CPsatVsT::SetTemperatureAt(size_t i, double v) {
    if (i < m_points.size()) m_points[i].temperatureK = v;
}
double CPsatVsT::GetLastPsat() const {
    return m_points.empty() ? 0 : m_points.back().psat;
}
double CPsatVsT::GetLastTemperature() const {
    return m_points.empty() ? 0 : m_points.back().temperatureK;
}

// Both end temperatures count as inside. Outside them psat is still set to the nearest end value,
// so a caller must check the result to tell the two cases apart.
bool CPsatVsT::GetPsat(double t, double& psat) const {
    if (m_points.empty()) {
        psat = 0;
        return false;
    }
    if (t < m_points.front().temperatureK) {
        psat = m_points.front().psat;
        return false;
    }
    if (t > m_points.back().temperatureK) {
        psat = m_points.back().psat;
        return false;
    }
    // The curve need not pass exactly through the entered points once there are more of them than
    // its five terms.
    CPsatVsTFit fit(*this);
    psat = fit.Evaluate(t);
    return true;
}

bool CPsatVsT::GetTemperature(double psat, double& t) const {
    if (m_points.empty()) {
        t = 0;
        return false;
    }
    if (psat < m_points.front().psat) {
        t = m_points.front().temperatureK;
        return false;
    }
    if (psat > m_points.back().psat) {
        t = m_points.back().temperatureK;
        return false;
    }
    CPsatVsTFit fit(*this);
    t = fit.SolveTemperature(psat);
    return true;
}

// Never uses more terms than points, so the system is not underdetermined. The table is held by
// reference and must outlive the fit.
CPsatVsTFit::CPsatVsTFit(const CPsatVsT& table)
    : m_coefficients(std::min<size_t>(table.GetCount(), 5), 0.0), m_table(table) {
    Fit();
}

size_t CPsatVsTFit::SolveLeastSquaresHFTI(const std::vector<std::vector<double>>& a,
                                          const std::vector<double>& b, std::vector<double>& x) {
    const size_t m = a.size();
    const size_t n = m ? a[0].size() : 0;
    if (m == 0 || n == 0 || b.size() < m) return 0;
    // The solver takes its matrix column by column, so element (r, c) moves to c * m + r.
    std::vector<double> colMajor(m * n);
    for (size_t r = 0; r < m; ++r)
        for (size_t c = 0; c < n; ++c) colMajor[c * m + r] = a[r][c];
    // A first pivot below 1e-20 means there is nothing to solve.
    double largest = 0;
    // Finds the largest squared column length, which is the size of the first pivot; the root is
    // taken only for the comparison.
    for (size_t c = 0; c < n; ++c) {
        double s = 0;
        for (size_t r = 0; r < m; ++r) s += colMajor[c * m + r] * colMajor[c * m + r];
        largest = std::max(largest, s);
    }
    if (std::sqrt(largest) < 1e-20) return 0;
    std::vector<size_t> columns(n);
    for (size_t c = 0; c < n; ++c) columns[c] = c;
    // Solved into a separate vector so that x stays untouched when the rank is 0.
    std::vector<double> z(n, 0.0);
    SHftiWork work;
    const size_t rank = CNumNNLS::SolveHFTI(colMajor, m, columns, b, 1e-20, z, work);
    if (rank == 0) return 0;
    x = z;
    return rank;
}

bool CPsatVsTFit::Fit() {
    const size_t n = m_coefficients.size();
    if (n == 0) return true;
    const auto& points = m_table.Points();
    std::vector<std::vector<double>> a;
    std::vector<double> b;
    for (const auto& p : points) {
        const double t = p.temperatureK;
        // The terms must stand in the same order as in Evaluate. Only the first n are used, so two
        // points give ln P = c0 + c1 / T. A term that is undefined at this temperature becomes 0.
        const double row[5] = {1.0, t != 0 ? 1.0 / t : 0.0, t > 0 ? std::log(t) : 0.0, t, t * t};
        a.emplace_back(row, row + n);
        b.push_back(p.psat > 0 ? std::log(p.psat) : 0.0);
    }
    std::vector<double> x = m_coefficients;
    // Without a solution the previous coefficients stay, which are zeros during construction.
    if (SolveLeastSquaresHFTI(a, b, x) > 0) m_coefficients = x;
    return true;
}

// Sums ln P and undoes the logarithm. With no coefficients the sum is 0 and the result 1, which is
// why the table lookups deal with an empty table first.
double CPsatVsTFit::Evaluate(double t) const {
    const double terms[5] = {1.0, t != 0 ? 1.0 / t : 0.0, t > 0 ? std::log(t) : 0.0, t, t * t};
    double s = 0;
    for (size_t i = 0; i < m_coefficients.size(); ++i) s += m_coefficients[i] * terms[i];
    return std::exp(s);
}

double CPsatVsTFit::SolveTemperature(double psat) const {
    const auto& points = m_table.Points();
    if (points.empty()) return 0;
    // Looks for the first point whose fitted pressure exceeds psat. The fitted values are
    // compared, not the entered ones, so the search below starts on the curve it follows.
    size_t i = 0;
    while (i < points.size() && !(Evaluate(points[i].temperatureK) > psat)) ++i;
    if (i == 0) return points[0].temperatureK;
    if (i == points.size()) return points.back().temperatureK;
    double t = points[i].temperatureK;
    double current = Evaluate(t);
    // Starts at the upper point and steps back by half the gap to the point before it.
    double step = (points[i - 1].temperatureK - t) / 2;
    // Bounded: a curve that is not monotonic between the points could otherwise keep the search
    // going for ever.
    for (int k = 0; k < kMaxInversionSteps && std::fabs(current - psat) > 1e-5 * psat; ++k) {
        t += step;
        const double next = Evaluate(t);
        // Crossing the target reverses and halves the step; otherwise it keeps its size. Between
        // 76 and 78 K with the answer at 77.3, t goes 78, 77, 77.5, 77.25, 77.375. The search ends
        // within 1e-5 of psat, or 0.0076 at 760.
        if ((current - psat) * (next - psat) < 0) step *= -0.5;
        current = next;
    }
    return t;
}

}  // namespace qvx
