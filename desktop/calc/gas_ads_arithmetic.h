// Gas-adsorption arithmetic of a single point: free-space gas removed from or added to a dosed
// quantity, with or without the gas's compressibility, and the thermal-transpiration correction of
// a pressure. Quantities in cm3 STP, pressures in mmHg, temperatures in K.
#pragma once

#include "desktop/calc/gas_compressibility.h"

namespace qvx {

double AddFreeSpaceGas(double q, double freeSpace, double pressure, double nonIdeality);
double RemoveFreeSpaceGas(double q, double freeSpace, double pressure, double nonIdeality);
double FreeSpaceGasWithCompressibility(double warm, double cold, double pressure, double warmK,
                                       double coldK, CGasCompressibilityBase& gas);
double AddFreeSpaceGasWithCompressibility(double q, double warm, double cold, double pressure,
                                          double warmK, double coldK, CGasCompressibilityBase& gas);
double AdsorbedWithCompressibility(double q, double warm, double cold, double pressure,
                                   double warmK, double coldK, CGasCompressibilityBase& gas,
                                   double v);
double DosedGasInFreeSpace(double q, double warm, double cold, double pressure, double analysisK,
                           double b, double s, double coldZoneFactor);
double RemoveDosedFreeSpaceGas(double q, double warm, double cold, double pressure,
                               double analysisK, double b, double s, double coldZoneFactor);
// The free space found by expanding gas from a known volume: (before / after - 1) volume 273.15 /
// T; 0 when the pressure after or the temperature is (nearly) 0.
double FreeSpaceFromExpansion(double volumeCm3, double pressureBefore, double pressureAfter,
                              double temperatureK);
// Gas amount (cm3 STP) in a volume at a pressure and temperature, with the gas's compressibility
// (Z taken as 1 where the source has no positive value); 0 for a temperature of 0.
double GasVolumeAtStp(double pressureMmHg, double volumeCm3, double temperatureK,
                      CGasCompressibilityBase& gas);
double ThermalTranspirationPressure(double pressure, double d1, double d2, double coldK,
                                    double warmK, double* factor = nullptr);

}  // namespace qvx
