// The values the surface-area report types give the SPC variables: the summary's single-point
// values, the BET, Langmuir and t-plot results, the alpha-S line, the MP totals and the
// totals of the DFT fits.
#pragma once

#include <cstdint>

struct SSPCReportSet;

void RegisterSurfaceAreaSPCValueTakers();
// The value of the variable code from the computed report type of the report code; false when
// its result gives none (no line, too few points, a report the sample does not hold) or its
// report page refuses the value (a refused BET fit and the width and size made from its area,
// a t-plot without a micropore area or volume).
bool TakeSurfaceAreaValue(SSPCReportSet& reports, uint16_t reportCode, int16_t code, double& value);
