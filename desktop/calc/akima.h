// Akima interpolation of a table of x/y points (H. Akima, 1970: a cubic per interval whose slope at
// each point is a weighted mean of the neighbouring chord slopes), after thinning the table to a
// strictly rising run of at most a given number of points and optionally taking log10 of either
// axis; and the isotherm smoothing built on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvx {

// A point with two coordinates, axis 0 and axis 1.
using CAxisPoint = std::array<double, 2>;

class CAkima {
public:
    virtual ~CAkima() = default;

    // Builds the interpolation from the first n points of the table. direction 0: the input x
    // rises, 1: it falls. False (and not valid) when the table holds fewer than n points, n is 0
    // or maxPoints is not above 2.
    bool Fit(const std::vector<CAxisPoint>& points, size_t n, int direction, int xAxis, bool logX,
             bool logY, size_t maxPoints = 2500);
    // y at x, both in the transformed space; the end values outside the accepted points.
    double Evaluate(double x);
    void TransformPoint(CAxisPoint& out, const CAxisPoint& in) const;
    bool IsValid() const { return m_valid; }
    size_t GetAcceptedCount() const { return m_used; }

private:
    double X(size_t i) const { return m_points[i][m_xAxis]; }
    double Y(size_t i) const { return m_points[i][m_yAxis]; }

    double m_cachedX = -308.0;
    size_t m_cachedIndex = 0;
    size_t m_count = 0;
    bool m_valid = false;
    int m_xAxis = 0, m_yAxis = 1;
    std::vector<CAxisPoint> m_points;
    std::vector<double> m_slopes;
    std::vector<double> m_pointSlopes;
    size_t m_used = 0;
    size_t m_maxPoints = 2500;
    size_t m_stride = 1;
    bool m_logX = false, m_logY = false;
    int m_direction = 0;
};

class CIsothermSmooth : public CAkima {
public:
    // Smooths the pressures (axis 0) of the low-pressure part of an isotherm whose axis 1 is the
    // quantity adsorbed. Works on a copy: the table changes only when the smoothing succeeds.
    bool Smooth(double poMmHg, std::vector<CAxisPoint>& points);

    // The two stages, exposed for their tests.
    static bool LowRegionFit(std::vector<CAxisPoint>& table, double upperBound);
    static void Filter11(std::vector<CAxisPoint>& table, bool keepStart);
};

}  // namespace qvx
