// The slit-pore nitrogen kernel that ships with the program: model isotherms of nitrogen at
// 77.35 K in slit pores, computed from a simple analytic model (see models/README.md beside the
// generator). The generator writes it into the models folder at build time; the tests fit
// isotherms made from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/calc/dft_model.h"
#include "desktop/calc/num_matrix.h"

namespace qvx {

struct SSlitKernel {
    SDFTModelHeader header;
    double threshold = 0;           // pore density (mol/cm3) at which a pore counts as filled
    std::vector<double> pressures;  // relative pressure, ascending
    std::vector<double> widths;     // pore width, angstrom, ascending
    CNumMatrix<double> kernel;      // cm3 STP per m2 of wall, pressures x widths
};

// The relative pressure at which a slit pore of the width (angstrom) fills.
double SlitFillingPressure(double widthA);
// The quantity (cm3 STP per m2 of wall) adsorbed in a slit of the width at the relative pressure.
double SlitQuantity(double x, double widthA);
SSlitKernel MakeSlitKernel();
// The model file's bytes.
std::vector<uint8_t> SlitKernelFile();
// Its file name in the models folder.
inline const char* SlitKernelFileName() {
    return "N2-77K-Slit-Kelvin-BET.DF2";
}
// Writes the model file into a folder (made when missing); false when it cannot be written.
bool WriteSlitKernelFile(const std::string& folder);

}  // namespace qvx
