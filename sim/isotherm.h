// The simulated sample's equilibrium uptake: a composite of a BET multilayer (given surface area
// and C), micropore filling (Dubinin-Radushkevich) and capillary condensation in cylindrical
// mesopores of a normal size distribution, with the classic hysteresis: a pore fills on
// adsorption at its cylindrical-meniscus Kelvin pressure and empties on desorption at the lower
// hemispherical-meniscus pressure.
#pragma once

#include <vector>

#include "sim/scenario.h"

namespace qvx::sim {

// Nitrogen at 77 K: cm3 STP per m2 of monolayer (0.162 nm2 per molecule) and cm3 STP per cm3 of
// liquid.
constexpr double kCm3StpPerM2Monolayer = 1.0 / 4.3532;
constexpr double kCm3StpPerCm3Liquid = 646.5;

class CIsotherm {
public:
    explicit CIsotherm(const SScenario& scenario);

    // Equilibrium uptake in cm3 STP per gram at relative pressure x. Moves the mesopores'
    // filled state along with x (that state is the hysteresis memory).
    double Uptake(double x);
    // The same without touching the hysteresis state.
    double UptakeFor(double x) const;

    double BetPart(double x) const;
    double MicroporePart(double x) const;
    double MesoporePart() const;
    double MonolayerCm3StpPerG() const { return m_vm; }

    // Kelvin pressures (relative) of a cylindrical pore of the given diameter.
    static double FillPressure(double diameterNm);
    static double EmptyPressure(double diameterNm);

private:
    struct SPoreBin {
        double volumeCm3StpPerG;
        double fill;
        double empty;
        bool filled;
    };
    double m_vm;
    double m_c;
    int m_layers;
    double m_microCm3StpPerG;
    double m_microD;
    std::vector<SPoreBin> m_bins;
};

}  // namespace qvx::sim
