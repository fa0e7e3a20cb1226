#include "controller/analysis_results.h"

#include <algorithm>

namespace {
bool Usable(const SIsothermPoint& p) {
    return p.dRelativePressure > 0.0 && p.dRelativePressure < 1.0 && p.dQuantityCm3StpPerG > 0.0;
}

// The least-squares line y = a + b x; false with fewer than two distinct x.
bool FitLine(const std::vector<double>& x, const std::vector<double>& y, double& a, double& b) {
    const size_t n = x.size();
    if (n < 2) return false;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double den = static_cast<double>(n) * sxx - sx * sx;
    if (den == 0.0) return false;
    b = (static_cast<double>(n) * sxy - sx * sy) / den;
    a = (sy - b * sx) / static_cast<double>(n);
    return true;
}
}  // namespace

SAreaResult BetMultiPointArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2) {
    std::vector<double> x, y;
    for (const SIsothermPoint& p : points) {
        if (!Usable(p)) continue;
        const double r = p.dRelativePressure;
        x.push_back(r);
        y.push_back(r / (p.dQuantityCm3StpPerG * (1.0 - r)));
    }
    double a = 0, b = 0;
    if (!FitLine(x, y, a, b) || a + b <= 0.0) return {};
    return {true, kAreaPerMonolayerCm3Nm2 * molecularAreaNm2 / (a + b)};
}

SAreaResult BetSinglePointArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2) {
    const SIsothermPoint* best = nullptr;
    for (const SIsothermPoint& p : points)
        if (Usable(p) && (best == nullptr || p.dRelativePressure > best->dRelativePressure))
            best = &p;
    if (best == nullptr) return {};
    const double vm = best->dQuantityCm3StpPerG * (1.0 - best->dRelativePressure);
    return {true, kAreaPerMonolayerCm3Nm2 * molecularAreaNm2 * vm};
}

SAreaResult LangmuirArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2) {
    std::vector<double> x, y;
    for (const SIsothermPoint& p : points) {
        if (!Usable(p) || p.dPressureMmHg <= 0.0) continue;
        x.push_back(p.dPressureMmHg);
        y.push_back(p.dPressureMmHg / p.dQuantityCm3StpPerG);
    }
    double a = 0, b = 0;
    if (!FitLine(x, y, a, b) || b <= 0.0) return {};
    return {true, kAreaPerMonolayerCm3Nm2 * molecularAreaNm2 / b};
}

SPoreVolumeResult TotalPoreVolume(const std::vector<SIsothermPoint>& branch,
                                  double densityConversion) {
    const SIsothermPoint* top = nullptr;
    for (const SIsothermPoint& p : branch)
        if (p.dRelativePressure > 0.0 && p.dQuantityCm3StpPerG > 0.0 &&
            (top == nullptr || p.dRelativePressure > top->dRelativePressure))
            top = &p;
    if (top == nullptr || densityConversion <= 0.0) return {};
    return {true, top->dQuantityCm3StpPerG * densityConversion};
}
