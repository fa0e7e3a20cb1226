/*
 * Retries a compressibility lookup on the saturation curve when the direct one gives no positive
 * value.
 */
#include "desktop/calc/gas_compressibility.h"

#include <cmath>

namespace qvx {

double CGasCompressibilityBase::GetCompressibilityClamped(double pressureMmHg, double temperatureK,
                                                          double* usedTemperatureK) {
    double z = GetCompressibility(pressureMmHg, temperatureK);
    if (z > 0) {
        if (usedTemperatureK) *usedTemperatureK = temperatureK;
        return z;
    }
    double saturationK = temperatureK;
    // A failed lookup restores the requested temperature, so the difference is 0 and the query
    // below is repeated at that temperature.
    if (!GetSaturationTemperature(saturationK, pressureMmHg, true)) saturationK = temperatureK;
    if (usedTemperatureK) *usedTemperatureK = saturationK;
    if (std::fabs(saturationK - temperatureK) <= 5.0)
        return GetCompressibility(pressureMmHg, saturationK);
    return z;
}

}  // namespace qvx
