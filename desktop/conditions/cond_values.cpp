#include "desktop/conditions/cond_values.h"

#include "desktop/core/units.h"

namespace {

CUnitsTypeList PrepValueUnit(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

// The vacuum level is shown in scientific notation; its formats carry the powers of ten of its
// range (1e-8 to 1).
SNumberFormat PrepVacuumFormat(int32_t width) {
    SNumberFormat f = FixedFormat(width, 1);
    f.notation = SNumberFormat::kScientific;
    f.upperLimit = 0;
    f.lowerLimit = -8;
    return f;
}

}  // namespace

// Formatters are made on first use and live for the rest of the run. The second argument is the
// formatter's parenthesised argument list, so it cannot be wrapped in parentheses itself.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_PREP_VALUE_CLASS(Name, makeFormatter)                                          \
    const TFormatter<double>& Name::Formatter() {                                          \
        static const TFormatter<double>* formatter = new TFormatter<double> makeFormatter; \
        return *formatter;                                                                 \
    }                                                                                      \
    Name::Name() : TFormattedNumeric<double>(Formatter()) {}
// NOLINTEND(bugprone-macro-parentheses)

QVX_PREP_VALUE_CLASS(DEvacRate, (1.0, 50.0, 5.0, FixedFormat(5, 1), FixedFormat(0, 1),
                                 PrepValueUnit(GasPressureRate_T::Instance())))
// The per-minute rate takes the editor's range and the record's default.
QVX_PREP_VALUE_CLASS(DEvacRateMin, (1.0, 1000.0, 300.0, FixedFormat(6, 1), FixedFormat(0, 1),
                                    PrepValueUnit(GasPressureRateMin_T::Instance())))
QVX_PREP_VALUE_CLASS(DEvacPress, (0.5, 30.0, 5.0, FixedFormat(4, 1), FixedFormat(0, 1),
                                  PrepValueUnit(GasPressure_T::Instance())))
QVX_PREP_VALUE_CLASS(DVacSet, (1.0, 500.0, 10.0, FixedFormat(3, 0), FixedFormat(0, 0),
                               PrepValueUnit(GasVacLevel_T::Instance())))
QVX_PREP_VALUE_CLASS(DVacuumLevel, (1e-8, 1.0, 0.05, PrepVacuumFormat(8), PrepVacuumFormat(0),
                                    PrepValueUnit(GasPressure_T::Instance())))
QVX_PREP_VALUE_CLASS(DHeatingMantleRampRate, (0.1, 20.0, 10.0, FixedFormat(4, 1), FixedFormat(0, 1),
                                              PrepValueUnit(AbsTempRate_T::Instance())))
QVX_PREP_VALUE_CLASS(DDoseIncrement, (0.0, 999.0, 1.0, FixedFormat(8, 4), FixedFormat(0, 4),
                                      PrepValueUnit(GasAmountAdsorbed_T::Instance())))
QVX_PREP_VALUE_CLASS(DLowPressDose, (0.01, 50.0, 0.01, FixedFormat(7, 4), FixedFormat(0, 4),
                                     PrepValueUnit(GasAmountAdsorbed_T::Instance())))
#undef QVX_PREP_VALUE_CLASS
