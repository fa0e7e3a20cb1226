/*
 * Gives each adsorptive value type its range, default, formats and, where it has one, its unit
 * type. The macro expands to a static Formatter() and a default constructor that passes this
 * formatter to the base class, so all default-made values of a type share one formatter object.
 * The argument list starts with lowest value, highest value and default: (0.01, 7650.0, 925.0)
 * lets a manifold pressure run from 0.01 to 7650 with 925 as its default. The formatter is never
 * deleted, so values with static lifetime can still use it while the program shuts down.
 */
#include "desktop/gas/adsorptive_values.h"

#include "desktop/core/units.h"

namespace qvx {

namespace {

// Wraps a single unit type in the list that the formatter's constructor takes as its last
// argument. Types without a unit, such as DMFCGasConstant, leave that argument out. The call also
// keeps the macro's argument lists short: its parentheses are nested inside the outer pair, so the
// preprocessor does not split the list at the commas within them.
CUnitsTypeList One(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

}  // namespace

// Formatters are made on first use and live for the rest of the run. The macro's last argument
// is the formatter's whole parenthesised argument list, so it cannot take parentheses of its own.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_GAS_VALUE_CLASS(Name, makeFormatter)                                           \
    const TFormatter<double>& Name::Formatter() {                                          \
        static const TFormatter<double>* formatter = new TFormatter<double> makeFormatter; \
        return *formatter;                                                                 \
    }                                                                                      \
    Name::Name() : TFormattedNumeric<double>(Formatter()) {}
// NOLINTEND(bugprone-macro-parentheses)

QVX_GAS_VALUE_CLASS(DManifoldPress, (0.01, 7650.0, 925.0, FixedFormat(7, 2), FixedFormat(0, 2),
                                     One(GasPressure_T::Instance())))
QVX_GAS_VALUE_CLASS(DAdsorbateCSArea, (0.001, 99.999, 0.162, FixedFormat(6, 3), FixedFormat(0, 3),
                                       One(AtomicArea_T::Instance())))
QVX_GAS_VALUE_CLASS(DMFCGasConstant, (0.01, 2.0, 1.0, FixedFormat(5, 3), FixedFormat(0, 3)))
QVX_GAS_VALUE_CLASS(DVaporParamA, (0.0, 9999.9999, 0.0, FixedFormat(9, 4), FixedFormat(0, 4)))
QVX_GAS_VALUE_CLASS(DVaporParamB, (0.0, 9999.9999, 0.0, FixedFormat(9, 4), FixedFormat(0, 4)))
QVX_GAS_VALUE_CLASS(DVaporParamC, (-400.0, 0.0, 0.0, FixedFormat(9, 4), FixedFormat(0, 4)))
QVX_GAS_VALUE_CLASS(DKelvin3, (0.0, 1000.0, 0.0, FixedFormat(8, 3), FixedFormat(0, 3),
                               One(AbsTemp_T::Instance())))
QVX_GAS_VALUE_CLASS(DVaporTemperature, (20.0, 43.0, 43.0, FixedFormat(4, 1), FixedFormat(0, 1),
                                        One(AbsTempInternalC_T::Instance())))
QVX_GAS_VALUE_CLASS(DThermalConductivity, (0.01, 100.0, 1.0, FixedFormat(6, 2), FixedFormat(0, 2)))
QVX_GAS_VALUE_CLASS(DActiveGasPctConc, (0.0, 100.0, 0.0, FixedFormat(7, 3), FixedFormat(0, 3)))
QVX_GAS_VALUE_CLASS(DPoMeasurementInterval, (1.0, 30000.0, 120.0, FixedFormat(5, 0),
                                             FixedFormat(5, 0), One(Time_Minutes_T::Instance())))
QVX_GAS_VALUE_CLASS(DGasMixturePercent, (0.0, 100.0, 0.0, FixedFormat(8, 4), FixedFormat(0, 4),
                                         One(Percentage_T::Instance())))
QVX_GAS_VALUE_CLASS(DHardSphereDiameter, (1.0, 10.0, 3.86, FixedFormat(4, 1), FixedFormat(0, 1),
                                          One(SmallLength_T::Instance())))
QVX_GAS_VALUE_CLASS(DPsatTemperature, (0.0, 999.0, 0.0, FixedFormat(6, 2), FixedFormat(0, 2),
                                       One(AbsAnlTemp_T::Instance())))
QVX_GAS_VALUE_CLASS(DAdsorbateMolWeight, (2.0, 1000.0, 28.01, FixedFormat(7, 2), FixedFormat(0, 2)))
QVX_GAS_VALUE_CLASS(DAmbientTemperatureK,
                    (static_cast<double>(283.15f), static_cast<double>(323.15f),
                     static_cast<double>(295.15f), FixedFormat(6, 2), FixedFormat(0, 2),
                     One(AbsTemp_T::Instance())))

}  // namespace qvx

// This file's own macros end here, before the next file of a unity batch.
#undef QVX_GAS_VALUE_CLASS
