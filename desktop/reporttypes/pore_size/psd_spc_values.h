// The values that statistical process control takes from a computed pore-size report type, by
// its variable code: the BJH and Dollimore-Heal cumulative area, volume and average pore size,
// the Dubinin micropore areas, volume and capacity, the Horvath-Kawazoe volume and width.
#pragma once

#include <cstdint>

class CReportType;

// False when the type does not give the code or its calculation failed.
bool TakePoreSizeSPCValue(const CReportType& type, int16_t code, double& value);
