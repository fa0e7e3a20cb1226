// Value classes of the vacuum degas unit's script steps: each binds a number to its range,
// default, formats and unit type. The evacuation rate and the mantle ramp rate are the analysis
// conditions' own classes.
#pragma once

#include "desktop/conditions/cond_values.h"
#include "desktop/core/formatted_value.h"

QVX_DECLARE_VALUE_CLASS(DRepeatInt, double)
QVX_DECLARE_VALUE_CLASS(DOutgasDuration, double)
QVX_DECLARE_VALUE_CLASS(DTempCHeaterDegas, double)
QVX_DECLARE_VALUE_CLASS(DScrHLVInterval, double)
QVX_DECLARE_VALUE_CLASS(DScrHLVMantleNum, double)
QVX_DECLARE_VALUE_CLASS(DScrHLVPressSlope, double)
QVX_DECLARE_VALUE_CLASS(DScrHLVStablePoints, double)
QVX_DECLARE_VALUE_CLASS(DScrHLVTempSlope, double)
QVX_DECLARE_VALUE_CLASS(DScrHLVTimeMin, double)
QVX_DECLARE_VALUE_CLASS(DScrHLVTimeSec, double)
QVX_DECLARE_VALUE_CLASS(DServoTarget3, double)
// The unit's calibrations: the pressure scale, the vacuum level, the servo valve's points and the
// vacuum gauge's nominal level.
QVX_DECLARE_VALUE_CLASS(DCalPressure1000Scale, double)
QVX_DECLARE_VALUE_CLASS(DHLVCalVacuum, double)
QVX_DECLARE_VALUE_CLASS(DServoTarget, double)
QVX_DECLARE_VALUE_CLASS(DHLCalVac, double)
// The manual-control schematic: the transducer, the port heaters' temperatures and ramps.
QVX_DECLARE_VALUE_CLASS(DMC1000Torr, double)
QVX_DECLARE_VALUE_CLASS(DHLVHeaterTemp, double)
QVX_DECLARE_VALUE_CLASS(DHeaterRate, double)
// The backfill target: what the unit's servo valve reaches (0 to 925 mmHg).
QVX_DECLARE_VALUE_CLASS(DMCServoTarget0, double)
