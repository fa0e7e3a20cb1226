/*
 * Builds one formatter for each value class and binds the class's default constructor to it.
 * Formatter() creates the object on its first call and keeps it in a function-local static that is
 * never deleted, so the pointer each value stores stays valid until the process ends. The rows
 * give minimum, maximum, default, display format, edit format and unit types, in the order of the
 * TFormatter constructor, with the numbers in base units. As Formatter() returns a const
 * reference, the range shared by all values of a class cannot be changed through it.
 */
#include "desktop/core/formatted_value.h"

#include <limits>

namespace {

// Wraps a single unit type in the list that the TFormatter constructor expects, for the rows whose
// quantity has just one type. DGeneric0 passes an empty list instead, which makes
// AdjustNumberFormat return its formats unchanged, and DSqrtPressurePerAmount passes a list
// combined from two types.
CUnitsTypeList One(const CUnitsType& type) {
    // A list of one entry reads the same from both ends, so the last-to-first insertion in the
    // CBaseFormatter constructor makes no difference here. It does matter for the combined list at
    // the end of the table, where the order of the types decides the order in the label.
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

}  // namespace

// makeFormatter is the formatter's parenthesised argument list, and Name a class name in a
// declaration: neither can take parentheses of its own.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_DEFINE_VALUE_CLASS(Name, T, makeFormatter)                           \
    const TFormatter<T>& Name::Formatter() {                                     \
        static const TFormatter<T>* formatter = new TFormatter<T> makeFormatter; \
        return *formatter;                                                       \
    }                                                                            \
    Name::Name() : TFormattedNumeric<T>(Formatter()) {}
// NOLINTEND(bugprone-macro-parentheses)

QVX_DEFINE_VALUE_CLASS(DPressureAbs, double,
                       (0.0, 1000.0, 760.0, FixedFormat(11, 6), FixedFormat(0, 6),
                        One(GasPressure_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DPoPress, double,
                       (0.1, 999999.0, 760.0, FixedFormat(10, 3), FixedFormat(0, 3),
                        One(GasPressure_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DPressureRel, double,
                       (0.0, 1.0, 1.0, FixedFormat(11, 9), FixedFormat(0, 9),
                        One(GasRelativePressure_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DVolumeAds, double,
                       (0.0, 10000.0, 0.0001, FixedFormat(10, 4), FixedFormat(0, 4),
                        One(GasAmountAdsorbed_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DBathTemp, double,
                       (0.0, 999.0, 77.3, FixedFormat(7, 3), FixedFormat(0, 3),
                        One(AbsAnlTemp_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DSoakTemp, double,
                       (20.0, 450.0, 30.0, FixedFormat(3, 0), FixedFormat(3, 0),
                        One(AbsTempInternalC_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DSampleMass, double,
                       (0.0001, 999.9999, 1.0, FixedFormat(8, 4), FixedFormat(0, 4),
                        One(Mass_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DEvacuationTime, double,
                       (0.0, 999.99, 0.1, FixedFormat(6, 2), FixedFormat(0, 2),
                        One(Time_Hours_T::Instance())))
QVX_DEFINE_VALUE_CLASS(UISoakTime, uint16_t,
                       (0, 10000, 10, FixedFormat(5, 0), FixedFormat(5, 0),
                        One(Time_Minutes_T::Instance())))
QVX_DEFINE_VALUE_CLASS(UIEquilibrationInterval, uint16_t,
                       (1, 10000, 5, FixedFormat(5, 0), FixedFormat(5, 0),
                        One(Time_Seconds_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DPressure0, double,
                       (0.0, 1000.0, 0.0, FixedFormat(4, 0), FixedFormat(0, 0),
                        One(GasPressure_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DPressure2, double,
                       (0.0, 1000.0, 0.0, FixedFormat(7, 2), FixedFormat(0, 2),
                        One(GasPressure_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DPressure4, double,
                       (0.0, 1000.0, 0.0, FixedFormat(9, 4), FixedFormat(0, 4),
                        One(GasPressure_T::Instance())))
QVX_DEFINE_VALUE_CLASS(DCelsius0, double,
                       (0.0, 1000.0, 0.0, FixedFormat(4, 0), FixedFormat(0, 0),
                        One(AbsTempInternalC_T::Instance())))
// A number without unit: its range is every finite double, so 0 and negative numbers are
// accepted as typed (the smallest positive double as minimum would turn 0 into 2.2e-308).
QVX_DEFINE_VALUE_CLASS(DGeneric0, double,
                       (std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
                        0.0, FixedFormat(12, 0), FixedFormat(0, 0), CUnitsTypeList()))
QVX_DEFINE_VALUE_CLASS(DSqrtPressurePerAmount, double,
                       (0.0, 9999.9999, 1.0, FixedFormat(9, 4), FixedFormat(0, 4),
                        CUnitsTypeList::Combine(GasSqrtPressure_T::Instance(),
                                                GasAmountAdsorbedInv_T::Instance())))

// This file's own macros end here, before the next file of a unity batch.
#undef QVX_DEFINE_VALUE_CLASS
