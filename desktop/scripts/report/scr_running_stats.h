// One-pass statistics of a stream of values: count, mean, population standard deviation, its
// ratio to the mean, minimum and maximum. A plain value: call Reset before the first Add.
#pragma once

class CRunningStatistics {
public:
    void Reset();
    void Add(double value);
    double GetMean() const;
    // Divides by the count, not the count less one.
    double GetStandardDeviation() const;
    // A ratio, not a percentage; 0 when the mean is not above 0.
    double GetRelativeStandardDeviation() const;
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }

    double m_count;
    double m_sum;
    double m_sumSquares;
    double m_sumCubes;
    double m_sumFourth;
    double m_minimum;
    double m_maximum;
};
