/*
 * Turns pore-width intervals and their increments into cumulative curves and densities. Unsmoothed
 * densities divide each increment by its interval's width or log ratio, while smoothed ones
 * differentiate the forward cumulative curve. Imported data also carries an end value, which gives
 * its curve a point at every boundary instead of one fewer. CumulativeToIncrements produces the
 * increments and end values in the form the imported class holds.
 */
#include "desktop/calc/pore_distribution.h"

#include <cmath>

#include "desktop/calc/log_width_derivative.h"

namespace qvx {

namespace {
// Results keep the order of the input in both directions: 1, 2, 3 gives 1, 3, 6 forward and 6, 5,
// 3 backward. The two vectors must be distinct, because out is zeroed before values is read.
void Cumulate(const std::vector<double>& values, std::vector<double>& out, bool forward) {
    const size_t n = values.size();
    out.assign(n, 0.0);
    double sum = 0;
    if (forward) {
        for (size_t i = 0; i < n; ++i) out[i] = sum += values[i];
    } else {
        for (size_t i = n; i-- > 0;) out[i] = sum += values[i];
    }
}

double LogRatio(double a, double b) {
    const double r = b != 0 ? a / b : 0;
    return r > 0 ? std::log10(r) : 1e-9;
}

// Unsmoothed density: each increment over its own interval's width (or log width ratio).
// Expects one more boundary than values and out already sized to the values.
void IntervalDensity(const std::vector<double>& boundaries, const std::vector<double>& values,
                     std::vector<double>& out, bool perLog) {
    for (size_t i = 0; i < values.size(); ++i) {
        // Boundaries 20 and 10 with an increment of 0.5 give 0.5 / 10 = 0.05 per width, or 0.5 /
        // 0.301 = 1.66 per log width.
        const double step =
            perLog ? LogRatio(boundaries[i], boundaries[i + 1]) : boundaries[i] - boundaries[i + 1];
        // Two equal boundaries leave no width to divide by, so that interval's density is 0.
        out[i] = step != 0 ? values[i] / step : 0;
    }
}
}  // namespace

CPoreDistribution::CPoreDistribution(const std::vector<double>& boundaries,
                                     const std::vector<double>& values) {
    // A single boundary without values also passes and counts as valid, with no intervals.
    if (!boundaries.empty() && boundaries.size() == values.size() + 1) {
        m_boundaries = boundaries;
        m_values = values;
    }
}

void CPoreDistribution::GetCumulative(std::vector<double>& out, bool forward) const {
    Cumulate(m_values, out, forward);
}

bool CPoreDistribution::GetCumulativeCurve(std::vector<double>& outWidths,
                                           std::vector<double>& outCumulative, bool forward) const {
    if (!IsValid()) {
        outWidths.clear();
        outCumulative.clear();
        return false;
    }
    GetCumulative(outCumulative, forward);
    // There is one sum fewer than boundaries, and a forward sum covers everything down to its
    // interval's second boundary. Boundaries 30, 20, 10 with increments 1, 2 give the points (20,
    // 1) and (10, 3).
    outWidths.assign(m_boundaries.begin() + 1, m_boundaries.end());
    return true;
}

void CBJHPoreDistribution::Density(std::vector<double>& out, bool smooth, bool perLog) const {
    const size_t n = m_values.size();
    // Sized before any return, since IntervalDensity writes by index.
    out.assign(n, 0.0);
    if (!IsValid()) return;
    if (!smooth) {
        IntervalDensity(m_boundaries, m_values, out, perLog);
        return;
    }
    std::vector<double> widths, cumulative;
    GetCumulativeCurve(widths, cumulative, true);
    // The slope is taken at each interval's second boundary, where the curve has its points, and
    // not at the middle as for imported data.
    const std::vector<double> at(m_boundaries.begin() + 1, m_boundaries.end());
    // The boundaries run from wide to narrow pores.
    DerivativeOverLogWidth(widths, cumulative, at, out, false, perLog);
}

void CBJHPoreDistribution::GetDensity(std::vector<double>& out, bool smooth) const {
    Density(out, smooth, false);
}

void CBJHPoreDistribution::GetLogDensity(std::vector<double>& out, bool smooth) const {
    Density(out, smooth, true);
}

std::vector<double> CImportedPoreDistribution::WithEndValue() const {
    std::vector<double> v;
    v.reserve(m_values.size() + 1);
    // Puts the end value back where the cumulative series had it, giving one value per boundary.
    // First value 5 with increments 2, 3 becomes 5, 2, 3 and sums forward to 5, 7, 10; last value
    // 5 with increments 3, 2 becomes 3, 2, 5 and sums backward to 10, 7, 5. With both at 0 a
    // leading 0 is added.
    if (m_firstValue > 0 || m_lastValue == 0) {
        v.push_back(m_firstValue);
        v.insert(v.end(), m_values.begin(), m_values.end());
    } else {
        v = m_values;
        v.push_back(m_lastValue);
    }
    return v;
}

void CImportedPoreDistribution::GetCumulative(std::vector<double>& out, bool forward) const {
    Cumulate(WithEndValue(), out, forward);
}

bool CImportedPoreDistribution::GetCumulativeCurve(std::vector<double>& outWidths,
                                                   std::vector<double>& outCumulative,
                                                   bool forward) const {
    GetCumulative(outCumulative, forward);
    // An empty distribution still yields one sum, from the end value alone, so the sizes differ
    // and it is turned down here.
    if (outCumulative.size() != m_boundaries.size() || m_boundaries.empty()) {
        outWidths.clear();
        outCumulative.clear();
        return false;
    }
    outWidths = m_boundaries;
    return true;
}

void CImportedPoreDistribution::GetEdgeValues(std::vector<double>& widths,
                                              std::vector<double>& values) const {
    widths = m_boundaries;
    values = WithEndValue();
}

void CImportedPoreDistribution::Density(std::vector<double>& out, bool smooth, bool perLog) const {
    const size_t n = m_values.size();
    out.assign(n, 0.0);
    if (!IsValid()) return;
    if (!smooth) {
        IntervalDensity(m_boundaries, m_values, out, perLog);
        return;
    }
    std::vector<double> widths, cumulative;
    if (!GetCumulativeCurve(widths, cumulative, true)) return;
    std::vector<double> at(n);
    // Each density belongs to an interval, so the slope is taken at its middle although the
    // curve's points lie on the boundaries.
    for (size_t i = 0; i < n; ++i) at[i] = (m_boundaries[i] + m_boundaries[i + 1]) / 2;
    // Imported boundaries may run either way, so the direction is read from the two ends.
    const bool ascending = widths.size() >= 2 && widths.front() < widths.back();
    DerivativeOverLogWidth(widths, cumulative, at, out, ascending, perLog);
}

void CImportedPoreDistribution::GetDensity(std::vector<double>& out, bool smooth) const {
    Density(out, smooth, false);
}

void CImportedPoreDistribution::GetLogDensity(std::vector<double>& out, bool smooth) const {
    Density(out, smooth, true);
}

// On success values becomes one shorter than widths, as the imported distribution requires. On
// failure none of the arguments is changed.
bool CumulativeToIncrements(std::vector<double>& widths, std::vector<double>& values, double& first,
                            double& last) {
    if (widths.size() != values.size()) return false;
    size_t rises = 0, falls = 0;
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i] > values[i - 1]) ++rises;
        if (values[i] < values[i - 1]) ++falls;
    }
    // A direction also counts as dominant with at least a third of the other's steps and more than
    // two of its own. With 10 rises and 2 falls only rising dominates; with 9 rises and 3 falls
    // both do, and the series is refused.
    auto dominates = [](size_t x, size_t y) { return x >= y || (3 * x >= y && x > 2); };
    const bool fallsOverRises = dominates(falls, rises);
    const bool risesOverFalls = dominates(rises, falls);
    std::vector<double> increments;
    if (rises > 0 && !fallsOverRises) {
        first = values[0];
        last = 0;
        for (size_t i = 1; i < values.size(); ++i) increments.push_back(values[i] - values[i - 1]);
    } else if (fallsOverRises && !risesOverFalls) {
        // Reaching this point means that some neighbours differed, so there are at least two
        // values and back() exists.
        last = values.back();
        first = 0;
        for (size_t i = 0; i + 1 < values.size(); ++i)
            increments.push_back(values[i] - values[i + 1]);
    } else {
        return false;
    }
    values = std::move(increments);
    return true;
}

}  // namespace qvx
