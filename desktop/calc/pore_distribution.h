// Pore-size distributions: pore-width intervals (n + 1 boundaries) with one increment (volume or
// area) per interval, and what the report types ask of them: cumulative curves and densities per
// width or per log width.
#pragma once

#include <vector>

namespace qvx {

class CPoreDistribution {
public:
    CPoreDistribution() = default;
    // Copies both only when there is one more boundary than values; otherwise stays empty.
    CPoreDistribution(const std::vector<double>& boundaries, const std::vector<double>& values);
    virtual ~CPoreDistribution() = default;

    virtual void GetCumulative(std::vector<double>& out, bool forward) const;
    virtual void GetDensity(std::vector<double>& out, bool smooth) const = 0;
    virtual void GetLogDensity(std::vector<double>& out, bool smooth) const = 0;
    virtual bool GetCumulativeCurve(std::vector<double>& outWidths,
                                    std::vector<double>& outCumulative, bool forward) const;

    bool IsValid() const {
        return !m_boundaries.empty() && m_boundaries.size() == m_values.size() + 1;
    }
    const std::vector<double>& GetBoundaries() const { return m_boundaries; }
    const std::vector<double>& GetValues() const { return m_values; }

protected:
    std::vector<double> m_boundaries;
    std::vector<double> m_values;
};

class CBJHPoreDistribution : public CPoreDistribution {
public:
    using CPoreDistribution::CPoreDistribution;
    void GetDensity(std::vector<double>& out, bool smooth) const override;
    void GetLogDensity(std::vector<double>& out, bool smooth) const override;

private:
    void Density(std::vector<double>& out, bool smooth, bool perLog) const;
};

class CImportedPoreDistribution : public CPoreDistribution {
public:
    CImportedPoreDistribution() = default;
    CImportedPoreDistribution(const std::vector<double>& boundaries,
                              const std::vector<double>& values, double firstValue,
                              double lastValue)
        : CPoreDistribution(boundaries, values), m_firstValue(firstValue), m_lastValue(lastValue) {}

    void GetCumulative(std::vector<double>& out, bool forward) const override;
    void GetDensity(std::vector<double>& out, bool smooth) const override;
    void GetLogDensity(std::vector<double>& out, bool smooth) const override;
    bool GetCumulativeCurve(std::vector<double>& outWidths, std::vector<double>& outCumulative,
                            bool forward) const override;
    void GetEdgeValues(std::vector<double>& widths, std::vector<double>& values) const;

    double m_firstValue = 0;
    double m_lastValue = 0;

private:
    void Density(std::vector<double>& out, bool smooth, bool perLog) const;
    std::vector<double> WithEndValue() const;
};

// Turns a cumulative series into increments. Decides whether it rises or falls by counting the
// rises and falls between neighbours; false when neither direction dominates or nothing changes.
// Rising: first = values[0] and values[i] - values[i-1]; falling: last = the last value and
// values[i] - values[i+1]; the other end value is 0.
bool CumulativeToIncrements(std::vector<double>& widths, std::vector<double>& values, double& first,
                            double& last);

}  // namespace qvx
