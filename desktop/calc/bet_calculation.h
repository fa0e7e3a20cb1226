// BET surface area of one data set: the straight line through x / ((1 - x) y) against x over the
// fit range gives the monolayer quantity Qm and the constant cB, and from Qm and the molecular
// cross-section the surface area.
#pragma once

#include <cstdint>
#include <vector>

namespace qvx {

struct SBETInput {
    std::vector<double> x;        // relative pressure P/Po
    std::vector<double> y;        // quantity adsorbed, cm3/g STP
    std::vector<uint16_t> flags;  // per point: kSelected, kInFitRange
    double crossSectionNm2 = 0.162;
};

class CNumBETCalculation {
public:
    static constexpr uint16_t kSelected = 2;
    static constexpr uint16_t kInFitRange = 4;

    enum EStatus : int16_t {
        eComputed = 4,
        eComputedSomePointsAtOrAboveOne = 35,
        eTooFewPoints = 1,
        eZeroIntercept = 17,
    };

    CNumBETCalculation();
    explicit CNumBETCalculation(const SBETInput& input);

    // Success for 4 and 35 (low four bits above 2).
    bool Succeeded() const { return (m_status & 0xF) > 2; }

    double m_crossSectionNm2 = 1.0;
    std::vector<double> m_x, m_y;
    std::vector<uint16_t> m_flags;

    double m_surfaceAreaM2PerG = 0;
    double m_surfaceAreaError = 0;
    double m_slope = 0;
    double m_slopeError = 0;
    double m_intercept = 0;
    double m_interceptError = 0;
    double m_cB = 0;
    double m_qmCm3PerG = 0;  // monolayer quantity, cm3/g STP
    double m_correlation = 0;
    int16_t m_status = eTooFewPoints;

    std::vector<double> m_fitX, m_fitY;                      // points in the fit range
    std::vector<double> m_otherX, m_otherY;                  // other selected points
    std::vector<double> m_model;                             // BET quantity at every input x
    std::vector<double> m_fitTransform, m_otherTransform;    // x / ((1 - x) y)
    std::vector<double> m_fitOneMinusXY, m_otherOneMinusXY;  // (1 - x) y
};

}  // namespace qvx
