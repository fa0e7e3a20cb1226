#pragma once
// Numbers in the fields: the fields format, parse and range-check through core's formatters
// (TFormatter) and formatted values (TFormattedNumeric), so a number reads the same everywhere in
// the program. What is left here is what only the fields need: unit labels, whether a unit change
// reaches a field, and the field-only bits of the input class.
#include <QString>

#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/formatter.h"
#include "desktop/core/units.h"

// The label of a unit type in the user's chosen unit (empty for a type without units).
QString UiUnitLabel(const CUnitsType& type);
// Whether a change of `changed` reaches a value in `units`: one of them is that type or follows it
// (core names only the type the user changed).
bool UiUnitsAffected(const CUnitsTypeList& units, const CUnitsType& changed);

// Input classes of the fields: the low 16 bits are the character classes of core's filter
// (CBaseFormatter::IsCharAllowed), the high bits what a text field does besides.
enum EInputClass : int {
    kInputAll = 0,
    kInputSigned = CBaseFormatter::kInputSigned,
    kInputInteger = CBaseFormatter::kInputUnsigned,
    kInputFileName = CBaseFormatter::kInputPrintable,
    kInputReal = CBaseFormatter::kInputReal,
    kInputExponent = CBaseFormatter::kInputRealExp,
    kInputEmptyOk = 0x10000,
    kInputUpper = 0x20000,
    kInputLower = 0x40000,
};
bool IsCharAllowed(QChar c, int inputClass);

// The input class of a numeric value of type T shown with `formatter`: unsigned and signed whole
// numbers, reals, or reals with exponent when the display format is scientific.
template <typename T>
int NumericInputClass(const TFormatter<T>& formatter) {
    if constexpr (std::is_floating_point_v<T>)
        return formatter.GetDisplayFormat().notation == SNumberFormat::kScientific ? kInputExponent
                                                                                   : kInputReal;
    else
        return std::is_signed_v<T> ? kInputSigned : kInputInteger;
}
