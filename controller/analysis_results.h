// The reductions of a data set that the module reports itself at the end of an analysis: surface
// areas by multi-point BET, single-point BET and Langmuir, and the total pore volume of each
// branch. Plain numbers in, a result with its validity out.
#pragma once

#include <vector>

struct SIsothermPoint {
    double dRelativePressure = 0.0;  // P/Po
    double dPressureMmHg = 0.0;
    double dQuantityCm3StpPerG = 0.0;
};

struct SAreaResult {
    bool fValid = false;
    double dAreaM2PerG = 0.0;
};

// Square metres covered per cm3 STP of monolayer and per nm2 of molecular cross-section.
inline constexpr double kAreaPerMonolayerCm3Nm2 = 6.02214076e23 / 22414.0 * 1e-18;

// Multi-point BET over the given points (at least two, inside 0 < P/Po < 1).
SAreaResult BetMultiPointArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2);
// Single-point BET from the point of highest relative pressure among the given points.
SAreaResult BetSinglePointArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2);
// Langmuir: P/V against P is a straight line of slope 1/Vm (at least two points).
SAreaResult LangmuirArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2);

struct SPoreVolumeResult {
    bool fValid = false;
    double dVolumeCm3PerG = 0.0;  // liquid volume
};
// The liquid volume of the gas held at the point of highest relative pressure of a branch.
SPoreVolumeResult TotalPoreVolume(const std::vector<SIsothermPoint>& branch,
                                  double densityConversion);
