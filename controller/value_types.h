// The controller's kinds of quantity: each fixes its unit texts, range, width and decimals, so a
// pressure or a time always looks and edits the same wherever it is shown. Also the result lines
// of an analysis and the ring buffer that judges pressure stability.
#pragma once

#include <cmath>
#include <string>
#include <utility>

#include "controller/formatted_value.h"
#include "controller/message.h"
#include "controller/units.h"

inline constexpr double kMmHgToKPa = 0.13332239;
inline constexpr double kMmHgToMbar = 1.3332239;
inline constexpr double kCm3ToMmol = 0.04461477373617499;

// A double value in one unit without unit choice.
class DPlainValue : public TFormattedValue<double> {
public:
    DPlainValue(double value, double minimum, double maximum, int width, int decimals,
                const std::string& unit)
        : TFormattedValue<double>(value, minimum, maximum, width, decimals, unit,
                                  NNamedValues::kNone, nullptr) {}
};

class DPressure : public TFormattedValue<double> {
public:
    DPressure(double value, double minimum, double maximum);
};
class DBalancePressure : public TFormattedValue<double> {
public:
    explicit DBalancePressure(double value);
};
class DEnteredPo : public TFormattedValue<double> {
public:
    explicit DEnteredPo(double value);
};
class DEvacuationRate : public TFormattedValue<double> {
public:
    explicit DEvacuationRate(double value);
};
class DQuantityAdsorbed : public TFormattedValue<double> {
public:
    DQuantityAdsorbed(double value, double minimum, double maximum, int decimals);
};

#define QVX_PLAIN_VALUE(Name, width, decimals, unit, minimum, maximum)       \
    class Name : public DPlainValue {                                        \
    public:                                                                  \
        explicit Name(double value)                                          \
            : DPlainValue(value, minimum, maximum, width, decimals, unit) {} \
    };
QVX_PLAIN_VALUE(DMass, 8, 4, "g", 0.0001, 999.9999)
QVX_PLAIN_VALUE(DBathTemperature, 7, 3, "K", 0.001, 999.999)
QVX_PLAIN_VALUE(DDensity, 5, 2, "g/cm3", 0.01, 99.99)
QVX_PLAIN_VALUE(DMolecularArea, 5, 3, "nm2", 0.001, 1.0)
QVX_PLAIN_VALUE(DDensityConversion, 9, 7, "", 1e-7, 1.0)
QVX_PLAIN_VALUE(DNonideality, 4, 1, "%/atm", 0.0, 99.9)
QVX_PLAIN_VALUE(DEquilibrationRate, 6, 3, "%", -99.999, 99.999)
QVX_PLAIN_VALUE(DCalibrationSlope, 6, 2, "%", -100.0, 100.0)
QVX_PLAIN_VALUE(DReferenceVolume, 8, 4, "cm3", 0.0, 999.9999)
#undef QVX_PLAIN_VALUE

// Molar volume of a gas at standard conditions, cm3 STP per mmol.
inline constexpr double kMolarVolume = 22.4141;

// Result values. Those tied to a unit setting show in the unit the operator chose; the others
// always show their first unit.
class DSurfaceArea : public TFormattedValue<double> {
public:
    explicit DSurfaceArea(double value, double minimum = 0.0, double maximum = 9999.9999);
};
class DPoreVolume : public TFormattedValue<double> {
public:
    explicit DPoreVolume(double value, double minimum = 0.0, double maximum = 9999.9999);
};
class DSpecificVolume : public TFormattedValue<double> {
public:
    explicit DSpecificVolume(double value);
};
// Differential pore volume per pore size, following the length unit.
class DDiffPoreVolume : public TFormattedValue<double> {
public:
    explicit DDiffPoreVolume(double value);
};
// The Langmuir line's intercept: pressure times g/cm3 STP.
class DYIntLangmuir : public TFormattedValue<double> {
public:
    explicit DYIntLangmuir(double value);
};
// The t-plot's slope: length times cm3/g STP.
class DSlopeTMethod : public TFormattedValue<double> {
public:
    explicit DSlopeTMethod(double value);
};
// The BET constant C and the Langmuir constant b, per pressure unit.
class DCConstant : public TFormattedValue<double> {
public:
    explicit DCConstant(double value);
};
class DYIntTMethod : public TFormattedValue<double> {
public:
    explicit DYIntTMethod(double value);
};
class DYIntBET : public TFormattedValue<double> {
public:
    explicit DYIntBET(double value);
};
class DSlope : public TFormattedValue<double> {
public:
    explicit DSlope(double value);
};
// A correlation coefficient, always in scientific notation (5.0000e-01).
class DCorrelationCoef : public TFormattedValue<double> {
public:
    explicit DCorrelationCoef(double value);
    std::string Format(double x, int extra) const override;
};
// The monolayer capacity Qm per gram, following the quantity-adsorbed unit.
class DMonolayerQuantity : public TFormattedValue<double> {
public:
    explicit DMonolayerQuantity(double value);
};

// Shown in scientific notation (3.49e-43); the unit is erg, the byte 0xB7, cm4.
class DInteractionParameter : public DPlainValue {
public:
    explicit DInteractionParameter(double value)
        : DPlainValue(value, 1e-46, 9.99e-40, 4, 2,
                      "erg\xB7"
                      "cm4") {}
    std::string Format(double x, int extra) const override;
};

class DPlainInt : public TFormattedValue<int> {
public:
    DPlainInt(int value, int minimum, int maximum, int width, const std::string& unit)
        : TFormattedValue<int>(value, minimum, maximum, width, 0, unit, NNamedValues::kNone,
                               nullptr) {}
};
class ISeconds : public DPlainInt {
public:
    explicit ISeconds(int value) : DPlainInt(value, 0, 999, 3, "s") {}
};
class IRawCounts : public DPlainInt {
public:
    explicit IRawCounts(int value) : DPlainInt(value, 0, 9999999, 7, "") {}
};
class IEquilibrationTime : public DPlainInt {
public:
    explicit IEquilibrationTime(int value) : DPlainInt(value, 1, 1000, 4, "s") {}
};
class IScanTime : public DPlainInt {
public:
    explicit IScanTime(int value) : DPlainInt(value, 1, 10000, 5, "min/analysis") {}
};

// Eleven readings, the oldest replaced by each new one.
template <class T, int N>
class TCircularBuffer {
public:
    explicit TCircularBuffer(T initial) {
        for (auto& s : m_slots) s = initial;
    }
    void AddPoint(T x) {
        m_slots[m_iNext] = x;
        m_iNext = (m_iNext + 1) % N;
    }
    T operator[](int i) const { return m_slots[i]; }
    int Next() const { return m_iNext; }

private:
    T m_slots[N];
    int m_iNext = 0;
};

template <class T, int N>
class TCircularBufferFunctor {
public:
    virtual ~TCircularBufferFunctor() = default;
    virtual double operator()(const TCircularBuffer<T, N>& buffer) const = 0;
};

// The population standard deviation of all N slots around a reference value (always divided by
// N, however many points were added).
template <int N>
class TStandardDeviationFunctor : public TCircularBufferFunctor<double, N> {
public:
    explicit TStandardDeviationFunctor(double reference) : m_dReference(reference) {}
    double operator()(const TCircularBuffer<double, N>& buffer) const override {
        double s = 0.0;
        for (int i = 0; i < N; ++i) {
            double d = buffer[i] - m_dReference;
            s += d * d;
        }
        double v = s / N;
        return v > 0.0 ? std::sqrt(v) : 0.0;
    }

private:
    double m_dReference;
};

// One analysis result as a two-line message (the analyzer builds its result screens from these).
// `selection` is 100 "No", 101 "Yes" or 102 "Pass/Fail"; `enabled` 100 or 101. The summary
// collects the verdict of Pass/Fail results: the first failure names itself and stays. A mark
// (a value that is no valid result of its method) follows the value on its line, and such a
// value fails whatever its limits.
CMessage FormatResultMessage(std::pair<CMessage, bool>& summary, NNamedValues::EValue label,
                             const TFormattedValue<double>& value, bool valid,
                             NNamedValues::EValue selection, NNamedValues::EValue enabled,
                             NNamedValues::EValue passLabel, const std::string& mark = "");
