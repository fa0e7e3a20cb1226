// The value classes of the surface-area reports: each fixes the formatter (unit, formats, range)
// through which a report type shows, edits and range-checks one kind of value.
#pragma once

#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"

// A BET transform value 1/[Q(Po/P - 1)], in inverse quantity adsorbed.
QVX_DECLARE_VALUE_CLASS(DBETTransform, double)
QVX_DECLARE_VALUE_CLASS(DMonolayerCapacity, double)
QVX_DECLARE_VALUE_CLASS(DSurfaceArea, double)
QVX_DECLARE_VALUE_CLASS(DSurfaceArea0, double)
QVX_DECLARE_VALUE_CLASS(DPoreVolume, double)
QVX_DECLARE_VALUE_CLASS(DInversePressure, double)
QVX_DECLARE_VALUE_CLASS(DInverseVolume, double)
// A Langmuir transform value P/Q: pressure per quantity adsorbed.
QVX_DECLARE_VALUE_CLASS(DLangmuirTransform, double)
// A heat of adsorption, in energy per mole.
QVX_DECLARE_VALUE_CLASS(DHeatOfAdsorption, double)
// The natural logarithm of an absolute pressure.
QVX_DECLARE_VALUE_CLASS(DLnPressureAbs, double)

// What the surface-area report types share in laying out their pages.
namespace sa {
// Tables and graphs span the page from here to there (layout units).
constexpr int32_t kLeft = 75;
constexpr int32_t kRight = 775;
inline CStr Text(unsigned id) {
    return CStr::CStrFromResource(id);
}
}  // namespace sa
