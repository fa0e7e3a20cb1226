// Pore-size distribution of one isotherm branch by the BJH method (Standard, Kruk-Jaroniec-Sayari
// or Faas correction) or the Dollimore-Heal method. Diameters, radii and thicknesses in angstrom,
// volumes in cm3/g of liquid, areas in m2/g, pore lengths in cm/g.
#pragma once

#include <vector>

#include "desktop/calc/pore_distribution.h"
#include "desktop/calc/thickness_function.h"

namespace qvx {

struct SBJHInput {
    std::vector<double> x;  // relative pressure
    std::vector<double> y;  // quantity adsorbed, cm3/g STP
    const CThicknessFunction* thickness = nullptr;
    bool bjh = true;                       // false: Dollimore-Heal
    bool adsorption = true;                // the branch is an adsorption branch (ascending)
    int correction = 0;                    // CBJHCalc::ECorrection
    double densityConversion = 0.0015468;  // D, liquid volume per gas volume at STP
    double kelvinConstantAngstrom = 9.53;  // A
    // f (BJH types only): the meniscus shape in the Kelvin equation. The Kelvin radius is
    // A / (-ln x) / (f + 1): f = 0 takes the hemispherical meniscus the Kelvin constant A is given
    // for (emptying pores, desorption), f = 1 the cylindrical meniscus of a filling open cylinder
    // (half the radius at the same pressure, adsorption). Dollimore-Heal ignores it.
    double kelvinFactor = 0;
    double upperDiameterAngstrom = 3000;
    double lowerDiameterAngstrom = 17;
};

class CBJHCalc {
public:
    enum ECorrection { eStandard = 0, eKrukJaroniecSayari = 1, eFaas = 2 };
    enum EStatus {
        eComputed = 0,
        eTooFewPoints = 1,
        eTooFewMonotonicPoints = 2,
        eNoPore = 3,
        eNoPoreInRange = 4,
        eNoThicknessCurve = 5,
        eBadKelvinConstant = 6,
        eBadDensityConversion = 7,
        eInitial = 8,
    };

    CBJHCalc() = default;
    explicit CBJHCalc(const SBJHInput& input);

    double KelvinRadius(double x) const;
    double KelvinPressure(double diameterAngstrom) const;
    static double PoreDiameterAt(double x, double kelvinConstant, const CThicknessFunction& curve);

    // The pores in the report range.
    std::vector<double> GetAverageDiameters() const;
    std::vector<double> GetBoundaryDiameters() const;
    std::vector<double> GetBoundaryPressures() const;
    std::vector<double> GetAreaIncrements() const { return m_areaDistribution.GetValues(); }
    std::vector<double> GetVolumeIncrements() const { return m_volumeDistribution.GetValues(); }

    int m_correction = eStandard;
    bool m_bjh = true;
    bool m_adsorption = true;
    double m_kelvinConstant = 1, m_densityConversion = 1, m_upper = 1, m_lower = 1,
           m_kelvinFactor = 0;
    double m_totalAreaM2PerG = -1;
    double m_totalVolumeCm3PerG = -1;
    int m_status = eInitial;
    size_t m_poreCount = 0, m_rangeCount = 0, m_rangeFirst = 0, m_rangeEnd = 0;
    std::vector<double> m_x, m_y;  // prepared: descending, origin appended
    std::vector<double> m_boundaryDiameters, m_boundaryPressures;
    std::vector<double> m_averageDiameters, m_poreLengths;
    CBJHPoreDistribution m_areaDistribution, m_volumeDistribution;

private:
    double T(double x) const { return m_thickness->GetThickness(x); }
    void RunBJH();
    void RunFaas();
    void RunDollimoreHeal();
    const CThicknessFunction* m_thickness = nullptr;
};

}  // namespace qvx
