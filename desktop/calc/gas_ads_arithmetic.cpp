/*
 * Adds the gas that fills the free space to a quantity or takes it away, and computes gas amounts
 * and pressure corrections for single points. ColdZonePart splits the cold free space into a cold
 * and a warm share; the compressibility functions divide each share by its own Z, while the
 * dosed-gas pair weights the cold share with the caller's coefficients. Matching add and remove
 * functions use the same term, so one undoes the other for equal arguments, apart from rounding.
 */
#include "desktop/calc/gas_ads_arithmetic.h"

#include <algorithm>
#include <cmath>

namespace qvx {

namespace {
constexpr double kStdPressure = 760.0;
constexpr double kAmbientReferenceK = 298.0;

// The part of the cold free space that lies in the cold zone.
double ColdZonePart(double warm, double cold, double coldK, double warmK) {
    // Equal temperatures would make the divisor below zero. Otherwise warm 10, cold 28, 77 K and
    // 298 K give 18 / 0.742, about 24.3, and the result is kept between 0 and cold.
    if (std::fabs(coldK - warmK) < 1e-6) return cold;
    const double e = std::min(cold, (cold - warm) / (1 - coldK / warmK));
    return std::max(e, 0.0);
}

double DosedFreeSpaceTerm(double warm, double cold, double p, double t, double b, double s,
                          double k) {
    // The split uses the fixed 298 K reference, not a measured ambient temperature.
    const double e = ColdZonePart(warm, cold, t, kAmbientReferenceK);
    if (t > 170) return (cold + b * p * e) * p / kStdPressure;
    return (cold - k * e + b * (1 - s) * p * e) * p / kStdPressure;
}
}  // namespace

double AddFreeSpaceGas(double q, double fs, double p, double a) {
    return q + (1 + a * p) * fs * p / kStdPressure;
}

double RemoveFreeSpaceGas(double q, double fs, double p, double a) {
    return q - (1 + a * p) * fs * p / kStdPressure;
}

double FreeSpaceGasWithCompressibility(double w, double c, double p, double tw, double tc,
                                       CGasCompressibilityBase& gas) {
    // Dividing by Z turns a share into its real-gas amount; a Z that is not positive is replaced
    // by 1, the ideal gas.
    const double e = ColdZonePart(w, c, tc, tw);
    double zw = gas.GetCompressibilityClamped(p, tw);
    double zc = gas.GetCompressibilityClamped(p, tc);
    if (zw <= 0) zw = 1;
    if (zc <= 0) zc = 1;
    return p * ((c - e) / zw + e / zc) / kStdPressure;
}

double AddFreeSpaceGasWithCompressibility(double q, double w, double c, double p, double tw,
                                          double tc, CGasCompressibilityBase& gas) {
    return q + FreeSpaceGasWithCompressibility(w, c, p, tw, tc, gas);
}

double AdsorbedWithCompressibility(double q, double w, double c, double p, double tw, double tc,
                                   CGasCompressibilityBase& gas, double v) {
    const double g = FreeSpaceGasWithCompressibility(w, c, p, tw, tc, gas);
    if (tc <= 0) return q - g;
    const double z = gas.GetCompressibility(p, tc);
    if (z <= 0) return q - g;
    // Solves n = (q - g) + n * f for n, f being the fraction subtracted from 1. At 760 mmHg, v =
    // 34.7, 77.35 K and z = 1, f is about 0.0055.
    const double denominator = 1 - p * v * 273.15 / (z * 22414 * tc * kStdPressure);
    return denominator != 0 ? (q - g) / denominator : q - g;
}

double DosedGasInFreeSpace(double q, double w, double c, double p, double t, double b, double s,
                           double k) {
    return q + DosedFreeSpaceTerm(w, c, p, t, b, s, k);
}

double RemoveDosedFreeSpaceGas(double q, double w, double c, double p, double t, double b, double s,
                               double k) {
    return q - DosedFreeSpaceTerm(w, c, p, t, b, s, k);
}

double FreeSpaceFromExpansion(double volume, double before, double after, double t) {
    if (std::fabs(after) < 1e-9 || std::fabs(t) < 1e-9) return 0;
    // The constant is 273.15 rounded to float, so writing it as a double would change the last
    // digits of results.
    return (before / after - 1) * volume * static_cast<double>(273.15f) / t;
}

double GasVolumeAtStp(double p, double v, double t, CGasCompressibilityBase& gas) {
    if (!(t > 0)) return 0;
    double z = gas.GetCompressibility(p, t);
    if (!(z > 0)) z = 1;  // no value from the source: ideal gas rather than a division by it
    return p * v / (z * t) * 273.15 / 760;
}

double ThermalTranspirationPressure(double p, double d1, double d2, double tc, double tw,
                                    double* factor) {
    double f = 1;
    if (p > 0 && tc > 0 && tw > 0) {
        // As x goes to 0 the factor tends to sqrt(tc / tw), about 0.51 for 77.35 K and 298 K; for
        // large x it tends to 1. Inputs that are not positive leave the pressure unchanged.
        const double x = d2 * d2 * p * d1 * 1000 / ((tc + tw) / 2 * 2.33);
        f = 1 -
            (1 - std::sqrt(tc / tw)) / ((2.5 * x + 1) / (2 * x + 1) + 0.033 * x * x + 0.245 * x);
    }
    if (factor) *factor = f;
    return f * p;
}

}  // namespace qvx
