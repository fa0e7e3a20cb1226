/*
 * Holds ramp rates to 5 to 20 through formatters shared by each class's values, and reduces a rate
 * to the whole number sent, clamping before it converts to display units.
 */
#include "desktop/prep/flowgas/brennix_values.h"

#include <algorithm>

#include "desktop/core/base_units.h"
#include "desktop/core/formatter.h"

const TFormatter<double>& DBXRampRate::Formatter() {
    static const TFormatter<double>* formatter =
        new TFormatter<double>(5.0, 20.0, 10.0, FixedFormat(2, 0), FixedFormat(2, 0),
                               CUnitsTypeList::CUnitsTypeListOf(AbsTempRate_T::Instance()));
    return *formatter;
}
DBXRampRate::DBXRampRate() : TFormattedNumeric<double>(Formatter()) {}

const TFormatter<uint16_t>& UIRampRate::Formatter() {
    static const TFormatter<uint16_t>* formatter =
        new TFormatter<uint16_t>(5, 20, 10, FixedFormat(2, 0), FixedFormat(2, 0),
                                 CUnitsTypeList::CUnitsTypeListOf(AbsTempRate_T::Instance()));
    return *formatter;
}
UIRampRate::UIRampRate() : TFormattedNumeric<uint16_t>(Formatter()) {}

double ClampBXRampRate(double rate) {
    const auto& f = DBXRampRate::Formatter();
    return std::clamp(rate, f.GetMinimum(), f.GetMaximum());
}

uint16_t BXRampRateWhole(double rate) {
    const double display = DBXRampRate::Formatter().ToDisplayUnits(ClampBXRampRate(rate));
    // The cast drops the fraction instead of rounding: with display units equal to the stored
    // ones, 7.9 gives 7, while 25 is first clamped to 20.
    return static_cast<uint16_t>(display < 0 ? 0 : display);
}
