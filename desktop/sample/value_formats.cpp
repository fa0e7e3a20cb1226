/*
 * Defines the formatter and the default constructor of each value class the sample model adds. A
 * macro argument list reads minimum, maximum, default, display format, edit format and, where the
 * value has a unit, its unit list; DNonIdeality has none. The constructor asks Formatter() for the
 * object, so the first value of a class, or the first direct call, creates it, and later values
 * share it. It is never deleted, so values destroyed late in the run can still refer to it.
 * Classes with equal settings, such as DFreespaceVolume and DSampleTubeVolume, still have separate
 * formatters.
 */
#include "desktop/sample/value_formats.h"

namespace {

// Builds a fixed format first and then switches its notation, so width and decimals mean the same
// as in the other formats here. DVacLevelStd uses it because its range runs from 0.0000001 to
// 1000: with two decimals in fixed notation, the small values would all show as 0.00.
SNumberFormat Sci(int32_t width, int32_t decimals) {
    SNumberFormat f = FixedFormat(width, decimals);
    f.notation = SNumberFormat::kScientific;
    return f;
}

// The older program held these temperatures in single precision.
constexpr double kAmbientMin = static_cast<double>(283.15f);
// The f suffix matters: 323.15f widens to 323.1499938964844, while a double literal would give a
// slightly larger limit. Dropping it from one of the three constants would shift that one against
// the others.
constexpr double kAmbientMax = static_cast<double>(323.15f);
// As a double this is 295.1499938964844, the value a new DAmbientTemperature starts with. It
// differs from the literal 295.15, so comparing the two for equality fails.
constexpr double kAmbientDefault = static_cast<double>(295.15f);

}  // namespace

// Formatters are made on first use and live for the rest of the run. The second argument is the
// formatter's parenthesised argument list, so it cannot be wrapped in parentheses itself.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_SAMPLE_VALUE_CLASS(Name, makeFormatter)                                        \
    const TFormatter<double>& Name::Formatter() {                                          \
        static const TFormatter<double>* formatter = new TFormatter<double> makeFormatter; \
        return *formatter;                                                                 \
    }                                                                                      \
    Name::Name() : TFormattedNumeric<double>(Formatter()) {}
// NOLINTEND(bugprone-macro-parentheses)

QVX_SAMPLE_VALUE_CLASS(DSampleDensity, (0.0, 99.999, 1.0, FixedFormat(6, 3), FixedFormat(0, 3),
                                        CUnitsTypeList::CUnitsTypeListOf(Density_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DPortVolume,
                       (0.0, 9.9999, 0.0, FixedFormat(6, 4), FixedFormat(0, 4),
                        CUnitsTypeList::CUnitsTypeListOf(freeSpaceVolume_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DFreespaceVolume,
                       (0.0, 9999.0, 1.0, FixedFormat(9, 4), FixedFormat(0, 4),
                        CUnitsTypeList::CUnitsTypeListOf(freeSpaceVolume_T::Instance())))
// The tube's own volumes: the free-space volume's settings in a formatter of their own.
QVX_SAMPLE_VALUE_CLASS(DSampleTubeVolume,
                       (0.0, 9999.0, 1.0, FixedFormat(9, 4), FixedFormat(0, 4),
                        CUnitsTypeList::CUnitsTypeListOf(freeSpaceVolume_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DNonIdeality, (-1.0, 1.0, 0.000062, FixedFormat(10, 7), FixedFormat(0, 7)))
QVX_SAMPLE_VALUE_CLASS(DQuantityDosed,
                       (0.0, 10000.0, 0.0001, FixedFormat(10, 4), FixedFormat(0, 4),
                        CUnitsTypeList::CUnitsTypeListOf(GasAmountAdsorbedAbs_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DAmbientTemperature,
                       (kAmbientMin, kAmbientMax, kAmbientDefault, FixedFormat(6, 2),
                        FixedFormat(0, 2), CUnitsTypeList::CUnitsTypeListOf(AbsTemp_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DPrepRampRate, (0.1, 20.0, 10.0, FixedFormat(4, 1), FixedFormat(0, 1),
                                       CUnitsTypeList::CUnitsTypeListOf(AbsTempRate_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DHLRampRate, (0.1, 10.0, 10.0, FixedFormat(4, 1), FixedFormat(0, 1),
                                     CUnitsTypeList::CUnitsTypeListOf(AbsTempRate_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DHLEvacRate,
                       (1.0, 50.0, 5.0, FixedFormat(4, 1), FixedFormat(0, 1),
                        CUnitsTypeList::CUnitsTypeListOf(GasPressureRate_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DHLUnresEvac, (0.5, 30.0, 5.0, FixedFormat(4, 1), FixedFormat(0, 1),
                                      CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DVacLevelStd, (0.0000001, 1000.0, 0.01, Sci(9, 2), Sci(0, 0),
                                      CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DHLHoldPress, (1.0, 1000.0, 100.0, FixedFormat(4, 0), FixedFormat(0, 0),
                                      CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DHLVacSet, (1.0, 500.0, 10.0, FixedFormat(3, 0), FixedFormat(0, 0),
                                   CUnitsTypeList::CUnitsTypeListOf(GasVacLevel_T::Instance())))
QVX_SAMPLE_VALUE_CLASS(DHLEvacTime, (0.0, 99999.0, 10.0, FixedFormat(5, 0), FixedFormat(0, 0),
                                     CUnitsTypeList::CUnitsTypeListOf(Time_Minutes_T::Instance())))
