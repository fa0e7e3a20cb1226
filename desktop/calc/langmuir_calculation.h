// Langmuir surface area of one data set: the straight line through P/Q against P over the fit
// pressure range gives the monolayer quantity Qm = 1/slope and the constant b = slope/intercept,
// and from Qm and the molecular cross-section the surface area.
#pragma once

#include <vector>

namespace qvx {

struct SLangmuirInput {
    std::vector<double> pressure;          // absolute pressure of each selected point
    std::vector<double> quantity;          // quantity adsorbed, cm3/g STP
    std::vector<double> isothermPressure;  // every point of the isotherm, for the model curve
    double fitLow = 0;
    double fitHigh = 760;
    double crossSectionNm2 = 0.162;
};

class CNumLangmuirCalculation {
public:
    CNumLangmuirCalculation() = default;
    explicit CNumLangmuirCalculation(const SLangmuirInput& input);

    // A line through two or more fit points with a finite positive slope.
    bool Succeeded() const { return m_valid; }
    // Two or more fit points were found (the line may still be unusable).
    bool HasFitPoints() const { return m_fitPressure.size() >= 2; }

    double m_slope = 0, m_slopeError = 0;
    double m_intercept = 0, m_interceptError = 0;
    double m_correlation = 0;
    double m_surfaceAreaM2PerG = 0, m_surfaceAreaError = 0;
    double m_b = 0;  // per pressure unit
    double m_qmCm3PerG = 0;
    bool m_fitFailed = false;  // fit points were there, but no line through them
    bool m_valid = false;

    std::vector<double> m_transform;  // P/Q of every selected point (0 where Q is 0)
    std::vector<double> m_fitPressure, m_fitQuantity, m_fitTransform;
    std::vector<double> m_model;          // b Qm P / (1 + b P) at every selected point
    std::vector<double> m_isothermModel;  // the same at every isotherm point
};

}  // namespace qvx
