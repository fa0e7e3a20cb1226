// Writes the DFT model files that ship with the program into the folder given on the command
// line (the "models" folder beside the program). See README.md for the models.
#include <cstdio>

#include "desktop/reporttypes/isotherm/dft_energy_kernel.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dft_models FOLDER\n");
        return 2;
    }
    if (!qvx::WriteSlitKernelFile(argv[1])) {
        std::fprintf(stderr, "make_dft_models: cannot write %s in %s\n", qvx::SlitKernelFileName(),
                     argv[1]);
        return 1;
    }
    if (!qvx::WriteEnergyKernelFile(argv[1])) {
        std::fprintf(stderr, "make_dft_models: cannot write %s in %s\n",
                     qvx::EnergyKernelFileName(), argv[1]);
        return 1;
    }
    return 0;
}
