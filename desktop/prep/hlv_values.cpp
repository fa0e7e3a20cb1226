/*
 * Defines the value classes as one table row each: lower limit, upper limit, default, two fixed
 * formats and the list of unit types. The macro turns a row into a Formatter() accessor and a
 * default constructor that hands this formatter to the TFormattedNumeric base, so two values of
 * one class share the same formatter object. A row's arguments are evaluated inside the first
 * Formatter() call, so this code does not touch the unit singletons before then. A new outgas
 * duration, for example, starts at 180 within 60 to 99999 seconds.
 */
#include "desktop/prep/hlv_values.h"

#include "desktop/core/units.h"

namespace {

// Builds the one-entry unit list for a row whose number has a unit type. Rows without one, such as
// the repeat count and the stable points, pass an empty CUnitsTypeList() instead. For some rows
// the unit is the whole difference: DScrHLVTimeMin and DScrHLVTimeSec share the limits 0.01 to
// 99999.99, the default 1 and both formats, and differ only in minutes against seconds, so a bare
// number taken from one must not be used as the other.
CUnitsTypeList HLVValueUnit(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

}  // namespace

// Formatters are made on first use and live for the rest of the run. The second argument is the
// formatter's parenthesised argument list, so it cannot be wrapped in parentheses itself.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_HLV_VALUE_CLASS(Name, makeFormatter)                                           \
    const TFormatter<double>& Name::Formatter() {                                          \
        static const TFormatter<double>* formatter = new TFormatter<double> makeFormatter; \
        return *formatter;                                                                 \
    }                                                                                      \
    Name::Name() : TFormattedNumeric<double>(Formatter()) {}
// NOLINTEND(bugprone-macro-parentheses)

QVX_HLV_VALUE_CLASS(DRepeatInt,
                    (1.0, 50.0, 1.0, FixedFormat(3, 0), FixedFormat(0, 0), CUnitsTypeList()))
QVX_HLV_VALUE_CLASS(DOutgasDuration, (60.0, 99999.0, 180.0, FixedFormat(5, 0), FixedFormat(5, 0),
                                      HLVValueUnit(Time_Seconds_T::Instance())))
QVX_HLV_VALUE_CLASS(DTempCHeaterDegas, (20.0, 400.0, 20.0, FixedFormat(4, 0), FixedFormat(0, 0),
                                        HLVValueUnit(AbsTempInternalC_T::Instance())))
QVX_HLV_VALUE_CLASS(DScrHLVInterval,
                    (1.0, 1000.0, 1.0, FixedFormat(8, 2), FixedFormat(0, 2), CUnitsTypeList()))
QVX_HLV_VALUE_CLASS(DScrHLVMantleNum,
                    (1.0, 6.0, 1.0, FixedFormat(1, 0), FixedFormat(0, 0), CUnitsTypeList()))
QVX_HLV_VALUE_CLASS(DScrHLVPressSlope,
                    (0.000001, 500.0, 1.0, FixedFormat(10, 6), FixedFormat(0, 6), CUnitsTypeList()))
QVX_HLV_VALUE_CLASS(DScrHLVStablePoints,
                    (11.0, 99.0, 11.0, FixedFormat(4, 0), FixedFormat(0, 0), CUnitsTypeList()))
QVX_HLV_VALUE_CLASS(DScrHLVTempSlope,
                    (0.1, 50.0, 1.0, FixedFormat(4, 1), FixedFormat(0, 1), CUnitsTypeList()))
QVX_HLV_VALUE_CLASS(DScrHLVTimeMin, (0.01, 99999.99, 1.0, FixedFormat(8, 2), FixedFormat(0, 2),
                                     HLVValueUnit(Time_Minutes_T::Instance())))
QVX_HLV_VALUE_CLASS(DScrHLVTimeSec, (0.01, 99999.99, 1.0, FixedFormat(8, 2), FixedFormat(0, 2),
                                     HLVValueUnit(Time_Seconds_T::Instance())))
QVX_HLV_VALUE_CLASS(DServoTarget3, (0.0, 1000.0, 760.0, FixedFormat(8, 3), FixedFormat(0, 3),
                                    HLVValueUnit(GasPressure_T::Instance())))
QVX_HLV_VALUE_CLASS(DCalPressure1000Scale,
                    (500.0, 1000.0, 760.0, FixedFormat(7, 2), FixedFormat(0, 2),
                     HLVValueUnit(GasPressure_T::Instance())))
QVX_HLV_VALUE_CLASS(DHLVCalVacuum, (0.0001, 999.9999, 0.01, FixedFormat(9, 4), FixedFormat(0, 4),
                                    HLVValueUnit(GasPressure_T::Instance())))
QVX_HLV_VALUE_CLASS(DServoTarget, (0.0, 1000.0, 760.0, FixedFormat(6, 1), FixedFormat(0, 1),
                                   HLVValueUnit(GasPressure_T::Instance())))
QVX_HLV_VALUE_CLASS(DHLCalVac, (1.0, 30.0, 1.0, FixedFormat(2, 0), FixedFormat(0, 0),
                                HLVValueUnit(GasVacLevel_T::Instance())))
QVX_HLV_VALUE_CLASS(DMC1000Torr, (0.0, 1000.0, 0.0, FixedFormat(7, 2), FixedFormat(0, 2),
                                  HLVValueUnit(GasPressure_T::Instance())))
QVX_HLV_VALUE_CLASS(DHLVHeaterTemp, (20.0, 999.9, 30.0, FixedFormat(3, 0), FixedFormat(0, 0),
                                     HLVValueUnit(AbsTempInternalC_T::Instance())))
QVX_HLV_VALUE_CLASS(DHeaterRate, (0.1, 10.0, 5.0, FixedFormat(4, 1), FixedFormat(0, 1),
                                  HLVValueUnit(AbsTempRate_T::Instance())))
QVX_HLV_VALUE_CLASS(DMCServoTarget0, (0.0, 925.0, 760.0, FixedFormat(3, 0), FixedFormat(0, 0),
                                      HLVValueUnit(GasPressure_T::Instance())))
#undef QVX_HLV_VALUE_CLASS
