// The value types of the setup's option groups: times, the volume correction, relative pressures,
// pore sizes and thicknesses, and the Horvath-Kawazoe parameters. Each fixes its range and the
// ways it is shown; the units settings pick among the formats where a value has several.
#pragma once

#include <string>

#include "controller/formatted_value.h"
#include "controller/units.h"
#include "controller/value_types.h"

// Seconds, shown as minutes and seconds ("  1:30").
class IEvacuationTime : public TFormattedValue<int> {
public:
    IEvacuationTime(int minutes, int seconds, int width);
    explicit IEvacuationTime(int seconds);
    std::string Format(int value, int extra) const override;
};

// A gas volume in cm3 STP, shown in the quantity-adsorbed unit.
class DVolumeCorrection : public TFormattedValue<double> {
public:
    explicit DVolumeCorrection(double value);
};

// P/Po, its label following the pressure-symbol setting.
class DRelativePressure : public TFormattedValue<double> {
public:
    DRelativePressure(double value, double minimum, double maximum);
};

// A pore diameter in Angstrom, shown in the length unit, as a radius when the operator asks so.
class DPoreSize : public TFormattedValue<double> {
public:
    explicit DPoreSize(double value);
    double ConvertUnits(double x) const override;
};

class DPoreWidth : public TFormattedValue<double> {
public:
    explicit DPoreWidth(double value);
};

class DThickness : public TFormattedValue<double> {
public:
    DThickness(double value, double minimum, double maximum);
    std::string GetRangeString() const override;
};

// A point count or point number of a pressure table.
class IPressureTableSize : public TFormattedValue<int> {
public:
    explicit IPressureTableSize(int n)
        : TFormattedValue<int>(n, 1, 1000, 4, 0, "", NNamedValues::kNone, nullptr) {}
};

// The evacuation time while it is edited, in minutes.
class DEvacuationMinutes : public TFormattedValue<double> {
public:
    explicit DEvacuationMinutes(double minutes)
        : TFormattedValue<double>(minutes, 0.1, 999.9, 5, 1, "min", NNamedValues::kNone, nullptr) {}
};

class DMolecularDiameterParameter : public TFormattedValue<double> {
public:
    explicit DMolecularDiameterParameter(double value);
};

class DMeanZeroDiameterParameter : public TFormattedValue<double> {
public:
    explicit DMeanZeroDiameterParameter(double value);
};

// Shown in scientific notation.
class DSphericalParameter : public TFormattedValue<double> {
public:
    explicit DSphericalParameter(double value);
    std::string Format(double x, int extra) const override;
};
