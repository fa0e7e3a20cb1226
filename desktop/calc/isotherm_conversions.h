// Column-wise conversions of a collected isotherm: relative and absolute pressures, thermal
// transpiration, and dosed quantities to quantities adsorbed per gram and back. Each takes the
// result column first and the input column second; the result is resized to the input's length.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/calc/gas_compressibility.h"
#include "desktop/calc/po_and_t.h"

namespace qvx {

using Column = std::vector<double>;

// False as soon as a Po is 0 or below (the points before it are written).
bool ToRelativePressures(Column& out, const Column& in, const std::vector<uint32_t>& timesMs,
                         const CPoInfo& po);
bool ToAbsolutePressures(Column& out, const Column& in, const std::vector<uint32_t>& timesMs,
                         const CPoInfo& po);
void CorrectThermalTranspiration(Column& out, const Column& in, double d1, double d2,
                                 const CTemperatureInfo& temps, double threshold = 0.99);
// The sample mass must be above 0; otherwise the result is all zeros and 0 is returned.
size_t AdsorbedFromDosed(Column& out, const Column& in, const Column& pressures, double massG,
                         const CFreeSpace& fs, double nonIdeality);
void DosedFromAdsorbed(Column& out, const Column& in, const Column& pressures, double massG,
                       const CFreeSpace& fs, double nonIdeality);
size_t AdsorbedFromDosedWithZ(Column& out, const Column& in, const Column& pressures, double massG,
                              const CFreeSpace& fs, const CTemperatureInfo& temps,
                              CGasCompressibilityBase& gas, double v);
void DosedFromAdsorbedWithZ(Column& out, const Column& in, const Column& pressures, double massG,
                            const CFreeSpace& fs, const CTemperatureInfo& temps,
                            CGasCompressibilityBase& gas);
size_t AdsorbedFromDosedSplit(Column& out, const Column& in, const Column& pressures, double massG,
                              const CFreeSpace& fs, const CTemperatureInfo& temps, double b,
                              double s);
void DosedFromAdsorbedSplit(Column& out, const Column& in, const Column& pressures, double massG,
                            const CFreeSpace& fs, const CTemperatureInfo& temps, double b,
                            double s);

}  // namespace qvx
