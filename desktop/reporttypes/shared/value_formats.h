// The value classes of the report-option editors and the report types that use them: each binds
// one program-wide formatter that fixes the unit types, range, default and formats of its kind.
// (The pore size of the BJH family, DPoreSize, is declared with the BJH report type.)
#pragma once

#include "desktop/core/formatted_value.h"

// Statistical thickness of the adsorbed layer (angstrom internally).
QVX_DECLARE_VALUE_CLASS(DThickness, double)
// A relative pressure of the alpha-s method: never 0, because the reference curve is read in
// logarithms.
QVX_DECLARE_VALUE_CLASS(DPressureAlphaS, double)
QVX_DECLARE_VALUE_CLASS(DAlphaS, double)
// An absolute pressure up to 7500 of the internal unit (the report pressure table and the
// equilibration-interval table).
QVX_DECLARE_VALUE_CLASS(DPressureAbsHigh, double)
// The three adsorbent parameters of the Horvath-Kawazoe method, shown in scientific notation.
QVX_DECLARE_VALUE_CLASS(DHKParamDensity, double)
QVX_DECLARE_VALUE_CLASS(DHKParamMagSuscept, double)
QVX_DECLARE_VALUE_CLASS(DHKParamPolar, double)
