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
// The interaction parameter of the Horvath-Kawazoe method when the analyst enters it.
QVX_DECLARE_VALUE_CLASS(DHKEnteredIP, double)

// The values the pore-size, isotherm and DFT reports show: a deviation of the quantity adsorbed
// (negative as well), molecular diameters and pore widths (3 decimals for the Horvath-Kawazoe
// and summary widths, 2 for the DFT widths), the DFT volumes, areas, surface energies and
// relative deviations, and the axis ranges of the Dubinin plot options.
QVX_DECLARE_VALUE_CLASS(DVolumeAdsErr, double)
QVX_DECLARE_VALUE_CLASS(DMolecularDiameter, double)
QVX_DECLARE_VALUE_CLASS(DPoreWidth3, double)
QVX_DECLARE_VALUE_CLASS(DPoreWidth, double)
QVX_DECLARE_VALUE_CLASS(DDFTPoreVolume, double)
QVX_DECLARE_VALUE_CLASS(DDFTSurfaceArea, double)
QVX_DECLARE_VALUE_CLASS(DSurfaceEnergy, double)
QVX_DECLARE_VALUE_CLASS(DDFTVolRelError, double)
QVX_DECLARE_VALUE_CLASS(DGeneric6, double)
// The decimal logarithm of a quantity adsorbed, as the Freundlich and Dubinin reports plot and
// list it.
QVX_DECLARE_VALUE_CLASS(DLogVolumeAds, double)
// How many points a quantity range of the heat-of-adsorption editor is divided into.
QVX_DECLARE_VALUE_CLASS(UINVolumePoints, uint16_t)
