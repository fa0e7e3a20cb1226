// Horvath-Kawazoe micropore-size distribution: for every point the pore width whose potential
// function gives the point's relative pressure, paired with the cumulative pore volume. Slit
// (Horvath-Kawazoe), cylinder (Saito-Foley series) and sphere (Cheng-Yang) geometries; the
// Cheng-Yang correction for the covered fraction is optional. Widths in angstrom, volumes cm3/g.
#pragma once

#include <vector>

namespace qvx {

struct SHKParamValues {
    double diameterAngstrom = 2.0;
    double zeroEnergyDiameterAngstrom = 1.0;
    double densityPerCm2 = 1e14;  // molecules per cm2
    double polarizabilityCm3 = 1e-24;
    double susceptibilityCm3 = 1e-29;  // magnetic susceptibility
    SHKParamValues() = default;
    SHKParamValues(double d, double s, double n, double alpha, double chi)
        : diameterAngstrom(d),
          zeroEnergyDiameterAngstrom(s),
          densityPerCm2(n),
          polarizabilityCm3(alpha),
          susceptibilityCm3(chi) {}
};

struct SHKInput {
    std::vector<double> x;  // relative pressure
    std::vector<double> y;  // quantity adsorbed, cm3/g STP
    int poreModel = 0;      // CHKCalc::EPoreModel
    SHKParamValues adsorbent, adsorptive;
    double densityConversion = 0.0015468;
    double temperatureK = 77.35;
    bool calculateInteraction = true;
    double enteredInteraction = 1;  // erg cm4, used when calculateInteraction is false
    bool chenYang = false;
    std::vector<double> chenYangX, chenYangY;
    bool smooth = false;
};

class CHKCalc {
public:
    enum EPoreModel { eSlit = 0, eCylinder = 1, eSphere = 2 };
    enum EStatus {
        eComputed = 0,
        eChenYangTooFewPoints = 1,
        eChenYangPoorFit = 2,
        eChenYangCapacityExceeded = 3,
        eTooFewPoints = 4,
        eZeroTemperature = 5,
        // The width search for a point ran out of steps; nothing past the widths is computed.
        eWidthSearchFailed = 6,
        // No point lies between the lowest pressure the pore model reaches and 1 (parameters that
        // do not describe the pair put every point below it): no width, nothing computed.
        eNoPointInModelRange = 7,
    };

    CHKCalc() = default;
    explicit CHKCalc(const SHKInput& input);

    // ln(P/Po) at pore width L (angstrom, nucleus to nucleus) for the current model.
    double Potential(double widthAngstrom) const;
    bool IsChenYangActive() const { return m_chenYang && m_chenYangValid; }
    static double InteractionTerm(const SHKParamValues& adsorbent,
                                  const SHKParamValues& adsorptive);

    int m_status = eTooFewPoints;
    std::vector<double> m_widths, m_volumes, m_dVdw;
    double m_maxVolume = 0, m_maxVolumePressure = 0, m_medianWidth = 0;
    double m_k = 0, m_twoD0 = 0, m_d0 = 0, m_d0p3 = 0, m_d0p4 = 0, m_d0p6 = 0, m_d0p9 = 0;
    double m_s0 = 0, m_s0p4 = 0, m_s0p10 = 0;
    double m_slitConstant = 0, m_cylinderConstant = 0, m_aAdsorbent = 0, m_aAdsorptive = 0;
    bool m_chenYang = false, m_chenYangValid = false, m_notMonotonic = true, m_smooth = false;
    int m_model = eSlit;
    SHKParamValues m_adsorptive, m_adsorbent;
    double m_densityConversion = 1, m_temperatureK = 0, m_enteredTerm = 1;
    bool m_calculateTerm = true;
    double m_vm = 1;
    std::vector<double> m_x, m_y;
};

}  // namespace qvx
