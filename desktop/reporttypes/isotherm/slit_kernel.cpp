#include "desktop/reporttypes/isotherm/slit_kernel.h"

#include <algorithm>
#include <cmath>

#include "desktop/reporttypes/isotherm/generated_model_file.h"

namespace qvx {

namespace {

// Nitrogen at its normal boiling point 77.35 K.
constexpr double kTemperatureK = 77.35;
constexpr double kGasConstant = 8.314462618;     // J/(mol K)
constexpr double kSurfaceTension = 8.85e-3;      // N/m
constexpr double kLiquidMolarVolume = 34.68e-6;  // m3/mol
constexpr double kLiquidDensity = 1 / 34.68;     // mol/cm3
constexpr double kMolarVolumeStp = 22414;        // cm3 STP/mol
// One statistical layer: 0.354 nm thick, 0.162 nm2 per molecule.
constexpr double kLayerA = 3.54;
constexpr double kAvogadro = 6.02214076e23;
constexpr double kCrossSectionM2 = 0.162e-18;
constexpr double kBetC = 100;

// gamma Vm / (R T) in angstrom: the Kelvin length of nitrogen at 77.35 K (4.77 A).
double KelvinLengthA() {
    return kSurfaceTension * kLiquidMolarVolume / (kGasConstant * kTemperatureK) * 1e10;
}

// A full pore per m2 of wall: liquid density times half the width (each of the two walls
// carries half the pore).
double FullQuantity(double widthA) {
    return kLiquidDensity * (widthA / 2 * 1e-8) * 1e4 * kMolarVolumeStp;
}

}  // namespace

double SlitFillingPressure(double widthA) {
    // The Kelvin equation for a slit (one curved meniscus across the gap) after an adsorbed layer
    // on each wall: ln x = -gamma Vm / (R T (w/2 - t)); below w = 2t + 0.8 A the gap is taken as
    // 0.4 A so that the narrowest pores still fill one after the other.
    const double gap = std::max(widthA / 2 - kLayerA / 2, 0.4);
    return std::exp(-KelvinLengthA() / gap);
}

double SlitQuantity(double x, double widthA) {
    const double monolayer = kMolarVolumeStp / (kCrossSectionM2 * kAvogadro);  // cm3 STP/m2
    const double full = FullQuantity(widthA);
    // The film on the walls below filling: the BET multilayer, never more than the pore holds.
    const double film =
        std::min(monolayer * kBetC * x / ((1 - x) * (1 - x + kBetC * x)), 0.999 * full);
    // Filling spread over a tenth of ln x around the filling pressure.
    const double lnFill = std::log(SlitFillingPressure(widthA));
    const double spread = 0.02 + 0.1 * std::fabs(lnFill);
    const double s = 1 / (1 + std::exp(-(std::log(x) - lnFill) / spread));
    return film + (full - film) * s;
}

SSlitKernel MakeSlitKernel() {
    SSlitKernel k;
    k.header.Set(0, 0, 0, kTemperatureK, "N2", "N2 77 K slit, Kelvin-BET model");
    k.header.type = "Kelvin-BET slit";
    k.header.description =
        "Slit pores 4.6-300 A, nitrogen at 77.35 K: BET film (C 100) on the walls and Kelvin "
        "filling; computed by this program's generator.";
    // Half the liquid density: a pore is filled once it holds more.
    k.threshold = kLiquidDensity / 2;
    // Pressures: 36 spaced evenly in log x from 1e-7 to 0.1, then 36 spaced evenly in
    // log(1 - x) up to 0.995, where the wide pores fill.
    for (int i = 0; i < 36; ++i) k.pressures.push_back(std::pow(10.0, -7 + 6.0 * i / 36));
    for (int i = 0; i < 36; ++i)
        k.pressures.push_back(1 - 0.9 * std::pow(0.005 / 0.9, static_cast<double>(i) / 35));
    constexpr int kWidths = 44;
    for (int j = 0; j < kWidths; ++j)
        k.widths.push_back(4.6 * std::pow(300 / 4.6, static_cast<double>(j) / (kWidths - 1)));
    k.kernel.SetDim(static_cast<unsigned>(k.pressures.size()),
                    static_cast<unsigned>(k.widths.size()), false);
    for (size_t i = 0; i < k.pressures.size(); ++i)
        for (size_t j = 0; j < k.widths.size(); ++j)
            k.kernel(static_cast<unsigned>(i), static_cast<unsigned>(j)) =
                SlitQuantity(k.pressures[i], k.widths[j]);
    return k;
}

std::vector<uint8_t> SlitKernelFile() {
    const SSlitKernel k = MakeSlitKernel();
    return CDFTModel::WriteBytes(k.header, k.threshold, k.pressures, k.widths, k.kernel);
}

bool WriteSlitKernelFile(const std::string& folder) {
    return WriteGeneratedModelFile(folder, SlitKernelFileName(), SlitKernelFile());
}

}  // namespace qvx
