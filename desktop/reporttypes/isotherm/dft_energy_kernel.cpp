#include "desktop/reporttypes/isotherm/dft_energy_kernel.h"

#include <cmath>

#include "desktop/reporttypes/isotherm/generated_model_file.h"

namespace qvx {

namespace {

// Nitrogen at its normal boiling point 77.35 K.
constexpr double kPatchTemperatureK = 77.35;
constexpr double kPatchGasConstant = 8.314462618e-3;  // kJ/(mol K)
// The heat of condensation of liquid nitrogen, which binds the second and later layers.
constexpr double kPatchCondensationKJPerMol = 5.57;
// A monolayer: one molecule per 0.162 nm2.
constexpr double kPatchMolarVolumeStp = 22414;  // cm3 STP/mol
constexpr double kPatchAvogadro = 6.02214076e23;
constexpr double kPatchCrossSectionM2 = 0.162e-18;
// Energies 6 to 20 kJ/mol in steps of 0.25; pressures evenly in log x from 1e-7 to 0.6, the end
// of the range the multilayer equation describes before pores fill.
constexpr double kPatchLowestEnergy = 6.0;
constexpr double kPatchEnergyStep = 0.25;
constexpr int kPatchEnergies = 57;
constexpr double kPatchLowestPressure = 1e-7;
constexpr double kPatchHighestPressure = 0.6;
constexpr int kPatchPressures = 64;

}  // namespace

double EnergyPatchConstant(double energyKJPerMol) {
    // C = exp((E1 - EL) / (R T)), the pre-exponential factors of the first and later layers
    // taken as equal.
    return std::exp((energyKJPerMol - kPatchCondensationKJPerMol) /
                    (kPatchGasConstant * kPatchTemperatureK));
}

double EnergyPatchQuantity(double x, double energyKJPerMol) {
    const double monolayer =
        kPatchMolarVolumeStp / (kPatchCrossSectionM2 * kPatchAvogadro);  // cm3 STP/m2
    const double c = EnergyPatchConstant(energyKJPerMol);
    return monolayer * c * x / ((1 - x) * (1 - x + c * x));
}

SEnergyKernel MakeEnergyKernel() {
    SEnergyKernel k;
    // Category 1 (surface energy), type 0, geometry 0: the kind the surface-energy report's
    // options start with.
    k.header.Set(1, 0, 0, kPatchTemperatureK, "N2", "N2 77 K surface energy, BET patches");
    k.header.type = "BET patches";
    k.header.description =
        "Homogeneous patches 6-20 kJ/mol, nitrogen at 77.35 K: BET equation with C = "
        "exp((E - 5.57 kJ/mol) / RT); computed by this program's generator.";
    for (int i = 0; i < kPatchPressures; ++i)
        k.pressures.push_back(kPatchLowestPressure *
                              std::pow(kPatchHighestPressure / kPatchLowestPressure,
                                       static_cast<double>(i) / (kPatchPressures - 1)));
    for (int j = 0; j < kPatchEnergies; ++j)
        k.energies.push_back(kPatchLowestEnergy + kPatchEnergyStep * j);
    k.kernel.SetDim(static_cast<unsigned>(k.pressures.size()),
                    static_cast<unsigned>(k.energies.size()), false);
    for (size_t i = 0; i < k.pressures.size(); ++i)
        for (size_t j = 0; j < k.energies.size(); ++j)
            k.kernel(static_cast<unsigned>(i), static_cast<unsigned>(j)) =
                EnergyPatchQuantity(k.pressures[i], k.energies[j]);
    return k;
}

std::vector<uint8_t> EnergyKernelFile() {
    const SEnergyKernel k = MakeEnergyKernel();
    // A surface-energy model has no filling threshold.
    return CDFTModel::WriteBytes(k.header, 0, k.pressures, k.energies, k.kernel);
}

bool WriteEnergyKernelFile(const std::string& folder) {
    return WriteGeneratedModelFile(folder, EnergyKernelFileName(), EnergyKernelFile());
}

}  // namespace qvx
