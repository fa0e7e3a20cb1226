// The ramp rate of the flowing-gas degas unit: 5 to 20 degrees per minute, sent as a whole
// number in display units.
#pragma once

#include <cstdint>

#include "desktop/core/formatted_value.h"

QVX_DECLARE_VALUE_CLASS(DBXRampRate, double)
QVX_DECLARE_VALUE_CLASS(UIRampRate, uint16_t)

// The rate clamped to the unit's limits, and that rate as the whole number of display units
// the unit is sent and the status text shows.
double ClampBXRampRate(double rate);
uint16_t BXRampRateWhole(double rate);
