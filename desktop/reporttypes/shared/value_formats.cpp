#include "desktop/reporttypes/shared/value_formats.h"

namespace {

CUnitsTypeList ReportValueUnits(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

SNumberFormat ReportScientific(int32_t width, int32_t digits) {
    SNumberFormat f;
    f.width = width;
    f.precision = digits;
    f.notation = SNumberFormat::kScientific;
    return f;
}

}  // namespace

// Each formatter is built on first use and lives until the program ends, so that values held by
// other globals can still format themselves during shutdown.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_DEFINE_REPORT_VALUE_CLASS(Name, makeFormatter)                                 \
    const TFormatter<double>& Name::Formatter() {                                          \
        static const TFormatter<double>* formatter = new TFormatter<double> makeFormatter; \
        return *formatter;                                                                 \
    }                                                                                      \
    Name::Name() : TFormattedNumeric<double>(Formatter()) {}
// NOLINTEND(bugprone-macro-parentheses)

QVX_DEFINE_REPORT_VALUE_CLASS(DThickness, (0.0, 100.0, 1.0, FixedFormat(8, 4), FixedFormat(0, 4),
                                           ReportValueUnits(SmallLength_T::Instance())))
QVX_DEFINE_REPORT_VALUE_CLASS(DPressureAlphaS,
                              (1e-9, 1.0, 1.0, FixedFormat(11, 9), FixedFormat(0, 9),
                               ReportValueUnits(GasRelativePressure_T::Instance())))
QVX_DEFINE_REPORT_VALUE_CLASS(DAlphaS, (0.0, 1000.0, 1.0, FixedFormat(9, 4), FixedFormat(0, 4)))
QVX_DEFINE_REPORT_VALUE_CLASS(DPressureAbsHigh,
                              (0.0, 7500.0, 760.0, FixedFormat(11, 6), FixedFormat(0, 6),
                               ReportValueUnits(GasPressure_T::Instance())))
QVX_DEFINE_REPORT_VALUE_CLASS(DHKParamDensity, (1e13, 9.99e15, 1e14, ReportScientific(10, 3),
                                                ReportScientific(10, 3)))
QVX_DEFINE_REPORT_VALUE_CLASS(DHKParamMagSuscept, (1e-30, 9.99e-28, 1e-29, ReportScientific(10, 3),
                                                   ReportScientific(10, 3)))
QVX_DEFINE_REPORT_VALUE_CLASS(DHKParamPolar, (1e-25, 9.99e-23, 1e-24, ReportScientific(10, 3),
                                              ReportScientific(10, 3)))
