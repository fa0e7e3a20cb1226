/*
 * Keeps only the count, four power sums and the two extremes of the values added, so no value is
 * stored. The getters here derive their results from these totals at the time of the call.
 */
#include "desktop/scripts/report/scr_running_stats.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

void CRunningStatistics::Reset() {
    m_count = 0;
    m_sum = 0;
    m_sumSquares = 0;
    m_sumCubes = 0;
    m_sumFourth = 0;
    // The extremes start inverted, so the first value replaces both.
    m_minimum = DBL_MAX;
    m_maximum = -DBL_MAX;
}

void CRunningStatistics::Add(double value) {
    if (value > m_maximum) m_maximum = value;
    if (m_minimum > value) m_minimum = value;
    m_count += 1.0;
    m_sum += value;
    const double square = value * value;
    m_sumSquares += square;
    m_sumCubes += square * value;
    m_sumFourth += square * square;
}

double CRunningStatistics::GetMean() const {
    return m_count > 0 ? m_sum / m_count : 0.0;
}

double CRunningStatistics::GetStandardDeviation() const {
    double variance = 0;
    if (m_count > 0) {
        const double mean = m_sum / m_count;
        // Mean of squares less square of mean: 1 and 3 give 5 - 4 = 1.
        variance = m_sumSquares / m_count - mean * mean;
    }
    // Rounding can take a spread of equal values just below 0.
    return std::sqrt(std::max(0.0, variance));
}

double CRunningStatistics::GetRelativeStandardDeviation() const {
    if (!(m_count > 0)) return 0.0;
    const double mean = m_sum / m_count;
    if (!(mean > 0)) return 0.0;
    return std::sqrt(std::max(0.0, m_sumSquares / m_count - mean * mean)) / mean;
}
