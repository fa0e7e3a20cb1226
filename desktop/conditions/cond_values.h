// The value classes of the preparation: each binds a number in its internal unit to the one
// formatter (unit type, range, default, display and edit formats) its report rows use.
#pragma once

#include "desktop/core/formatted_value.h"

QVX_DECLARE_VALUE_CLASS(DEvacRate, double)
QVX_DECLARE_VALUE_CLASS(DEvacRateMin, double)
QVX_DECLARE_VALUE_CLASS(DEvacPress, double)
QVX_DECLARE_VALUE_CLASS(DVacSet, double)
QVX_DECLARE_VALUE_CLASS(DVacuumLevel, double)
QVX_DECLARE_VALUE_CLASS(DHeatingMantleRampRate, double)
// The dose of a dosing point and the low-pressure dose: quantities adsorbed, shown and typed in
// the analyst's quantity unit.
QVX_DECLARE_VALUE_CLASS(DDoseIncrement, double)
QVX_DECLARE_VALUE_CLASS(DLowPressDose, double)
