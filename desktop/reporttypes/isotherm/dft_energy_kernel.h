// The surface-energy nitrogen kernel that ships with the program: model isotherms of nitrogen at
// 77.35 K on homogeneous patches of a surface, one patch per adsorption energy, computed from the
// BET equation with an energy-dependent constant (see models/README.md beside the generator). The
// generator writes it into the models folder at build time; the surface-energy report fits
// isotherms with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/calc/dft_model.h"
#include "desktop/calc/num_matrix.h"

namespace qvx {

struct SEnergyKernel {
    SDFTModelHeader header;
    std::vector<double> pressures;  // relative pressure, ascending
    std::vector<double> energies;   // adsorption energy, kJ/mol, ascending
    CNumMatrix<double> kernel;      // cm3 STP per m2 of patch, pressures x energies
};

// The BET constant of a patch whose first layer is bound with the energy (kJ/mol).
double EnergyPatchConstant(double energyKJPerMol);
// The quantity (cm3 STP per m2) adsorbed on a patch of the energy at the relative pressure.
double EnergyPatchQuantity(double x, double energyKJPerMol);
SEnergyKernel MakeEnergyKernel();
// The model file's bytes.
std::vector<uint8_t> EnergyKernelFile();
// Its file name in the models folder.
inline const char* EnergyKernelFileName() {
    return "N2-77K-Energy-BET.DF2";
}
// Writes the model file into a folder (made when missing); false when it cannot be written.
bool WriteEnergyKernelFile(const std::string& folder);

}  // namespace qvx
