// The simulated sample's equilibrium uptake: micropores that fill at low pressure
// (Dubinin-Radushkevich), cylindrical mesopores of a normal size distribution that condense and
// empty at their Kelvin pressures, and an adsorbed film (a BET multilayer of a limited number of
// layers) on the surface that is left: the outer surface and the walls of the mesopores not yet
// filled. A filled pore holds its own volume, film included, so the uptake near saturation is
// the pore volume plus the film outside. The classic hysteresis: a pore fills on adsorption at its
// cylindrical-meniscus Kelvin pressure and empties on desorption at the lower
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

    // The film's statistical number of layers at x (BET with the scenario's C and layers).
    double FilmLayers(double x) const;
    // Film on the outer surface, cm3 STP per gram.
    double ExternalFilm(double x) const;
    // Film on the walls of the mesopores that are empty in the present state.
    double PoreWallFilm(double x) const;
    double MicroporePart(double x) const;
    // Liquid held by the filled mesopores.
    double MesoporePart() const;
    double MonolayerCm3StpPerG() const { return m_vm; }
    // The surface the film covers outside the mesopores (the BET area less the pore walls).
    double ExternalAreaM2PerG() const { return m_externalVm / kCm3StpPerM2Monolayer; }

    // Kelvin pressures (relative) of a cylindrical pore of the given diameter.
    static double FillPressure(double diameterNm);
    static double EmptyPressure(double diameterNm);

private:
    struct SPoreBin {
        double volumeCm3StpPerG;
        double wallMonolayer;  // cm3 STP of one layer on the pore's walls
        double fill;
        double empty;
        bool filled;
    };
    double m_vm;
    double m_externalVm;
    double m_c;
    int m_layers;
    double m_microCm3StpPerG;
    double m_microD;
    std::vector<SPoreBin> m_bins;
};

}  // namespace qvx::sim
