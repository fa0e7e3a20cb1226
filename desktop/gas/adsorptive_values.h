// The value types of the adsorptive quantities: each fixes one program-wide formatter (unit type,
// range, default, display and edit formats) that records take their defaults from and edit fields
// their range.
#pragma once

#include "desktop/core/formatted_value.h"

namespace qvx {

QVX_DECLARE_VALUE_CLASS(DManifoldPress, double)
QVX_DECLARE_VALUE_CLASS(DAdsorbateCSArea, double)
QVX_DECLARE_VALUE_CLASS(DMFCGasConstant, double)
QVX_DECLARE_VALUE_CLASS(DVaporParamA, double)
QVX_DECLARE_VALUE_CLASS(DVaporParamB, double)
QVX_DECLARE_VALUE_CLASS(DVaporParamC, double)
QVX_DECLARE_VALUE_CLASS(DKelvin3, double)
// Held in degrees Celsius: its unit type keeps temperatures internally in Celsius.
QVX_DECLARE_VALUE_CLASS(DVaporTemperature, double)
QVX_DECLARE_VALUE_CLASS(DThermalConductivity, double)
QVX_DECLARE_VALUE_CLASS(DActiveGasPctConc, double)
QVX_DECLARE_VALUE_CLASS(DPoMeasurementInterval, double)
QVX_DECLARE_VALUE_CLASS(DGasMixturePercent, double)
QVX_DECLARE_VALUE_CLASS(DHardSphereDiameter, double)
QVX_DECLARE_VALUE_CLASS(DPsatTemperature, double)
QVX_DECLARE_VALUE_CLASS(DAdsorbateMolWeight, double)
// Ambient temperature of the Po and temperature options (kelvin; the older program held it in
// single precision, so its limits and default are the single-precision values).
QVX_DECLARE_VALUE_CLASS(DAmbientTemperatureK, double)

}  // namespace qvx
