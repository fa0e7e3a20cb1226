/*
 * Supplies the shared formatters and the constructors of the report value classes. A constructor
 * passes its class's formatter to the numeric base, so the values of one kind agree on range,
 * default, formats and units. A formatter takes the minimum, maximum and default in that order,
 * then two number formats and, for kinds with a unit, a list of unit types. The macro writes this
 * pair for the kinds held as double; the one 16-bit count is written out by hand below it.
 */
#include "desktop/reporttypes/shared/value_formats.h"

#include <limits>

namespace {

// Wraps a single unit type into the list a formatter expects. The calls stand inside the static
// initialisers, so a unit type is asked for its instance only when the first value of that kind
// needs its formatter, not while the program loads. Kinds without a unit, such as DAlphaS, leave
// the argument out.
CUnitsTypeList ReportValueUnits(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

// Sets only width, precision and notation; the other fields keep the defaults of SNumberFormat.
// With three digits a number such as 9.99e15 reads 9.990e+15, nine characters, so the width of 10
// passed by the kinds here leaves one over.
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
QVX_DEFINE_REPORT_VALUE_CLASS(DHKEnteredIP, (1e-46, 9.99e-40, 1e-43, ReportScientific(10, 3),
                                             ReportScientific(10, 3)))

QVX_DEFINE_REPORT_VALUE_CLASS(DVolumeAdsErr,
                              (-10000.0, 10000.0, 0.0, FixedFormat(10, 5), FixedFormat(0, 5),
                               ReportValueUnits(GasAmountAdsorbed_T::Instance())))
QVX_DEFINE_REPORT_VALUE_CLASS(DMolecularDiameter,
                              (1.0, 99999.999, 1.0, FixedFormat(9, 3), FixedFormat(0, 3),
                               ReportValueUnits(SmallLength_T::Instance())))
QVX_DEFINE_REPORT_VALUE_CLASS(DPoreWidth3,
                              (1.0, 99999.999, 1.0, FixedFormat(9, 3), FixedFormat(0, 3),
                               ReportValueUnits(SmallLength_T::Instance())))
QVX_DEFINE_REPORT_VALUE_CLASS(DPoreWidth,
                              (0.01, 10000.0, 0.01, FixedFormat(8, 2), FixedFormat(8, 2),
                               ReportValueUnits(SmallLength_T::Instance())))
QVX_DEFINE_REPORT_VALUE_CLASS(DDFTPoreVolume, (0.0, 10.0, 0.0, FixedFormat(8, 5), FixedFormat(8, 5),
                                               ReportValueUnits(Volume_T::Instance())))
QVX_DEFINE_REPORT_VALUE_CLASS(DDFTSurfaceArea,
                              (0.0, 2000.0, 0.0, FixedFormat(8, 3), FixedFormat(8, 3),
                               ReportValueUnits(SurfaceArea_T::Instance())))
QVX_DEFINE_REPORT_VALUE_CLASS(DSurfaceEnergy,
                              (0.0, 1000.0, 0.0, FixedFormat(7, 2), FixedFormat(7, 2),
                               ReportValueUnits(Energy_T::Instance())))
QVX_DEFINE_REPORT_VALUE_CLASS(DDFTVolRelError,
                              (-9.999999, 9.999999, 0.0, FixedFormat(10, 6), FixedFormat(10, 6)))
// The default 0 lies below the minimum on purpose: an axis range not yet set.
QVX_DEFINE_REPORT_VALUE_CLASS(DGeneric6, (std::numeric_limits<double>::min(),
                                          std::numeric_limits<double>::max(), 0.0,
                                          FixedFormat(12, 6), FixedFormat(0, 6)))
// A new value starts at the bottom of its range, -4: a ten-thousandth of the unit.
QVX_DEFINE_REPORT_VALUE_CLASS(DLogVolumeAds, (-4.0, 4.0, -4.0, FixedFormat(6, 4), FixedFormat(0, 4),
                                              ReportValueUnits(GasLogAmountAdsorbed_T::Instance())))

const TFormatter<uint16_t>& UINVolumePoints::Formatter() {
    // Counts run from 2 to 1000 and start at 10. Both formats are four wide without decimals,
    // which the largest count, 1000, just fills. Raising the maximum to five digits means widening
    // the formats too.
    static const TFormatter<uint16_t>* formatter =
        new TFormatter<uint16_t>(2, 1000, 10, FixedFormat(4, 0), FixedFormat(4, 0));
    return *formatter;
}
// The formatter is fetched through the function and not from a global, so a count constructed
// during start-up, even from another source file, finds it already built.
UINVolumePoints::UINVolumePoints() : TFormattedNumeric<uint16_t>(Formatter()) {}
