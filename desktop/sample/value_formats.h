// The value classes of the sample model that the core library does not hold: each binds a
// number in its internal unit to one formatter (unit type, range, default, display and edit
// formats). DPoPress, DSampleMass and UISoakTime are the core's.
#pragma once

#include "desktop/core/formatted_value.h"

QVX_DECLARE_VALUE_CLASS(DSampleDensity, double)
QVX_DECLARE_VALUE_CLASS(DPortVolume, double)
QVX_DECLARE_VALUE_CLASS(DFreespaceVolume, double)
QVX_DECLARE_VALUE_CLASS(DSampleTubeVolume, double)
QVX_DECLARE_VALUE_CLASS(DNonIdeality, double)
QVX_DECLARE_VALUE_CLASS(DQuantityDosed, double)
QVX_DECLARE_VALUE_CLASS(DAmbientTemperature, double)
QVX_DECLARE_VALUE_CLASS(DPrepRampRate, double)
QVX_DECLARE_VALUE_CLASS(DHLRampRate, double)
QVX_DECLARE_VALUE_CLASS(DHLEvacRate, double)
QVX_DECLARE_VALUE_CLASS(DHLUnresEvac, double)
QVX_DECLARE_VALUE_CLASS(DVacLevelStd, double)
QVX_DECLARE_VALUE_CLASS(DHLHoldPress, double)
QVX_DECLARE_VALUE_CLASS(DHLVacSet, double)
QVX_DECLARE_VALUE_CLASS(DHLEvacTime, double)
