/*
 * Gives each setup value its limits and display formats through the base class constructor. Values
 * with a choice of units add a second format whose factor converts the stored number for display,
 * so the value itself stays in the first format's unit. Those constructors pass the address of a
 * field in the shared SUnits instance, not its current setting. The overrides below replace only
 * the conversion, text or range steps that need special handling.
 */
#include "controller/setup_values.h"

#include <cstdio>

IEvacuationTime::IEvacuationTime(int minutes, int seconds, int width)
    : TFormattedValue<int>(60 * minutes + seconds, 0, 59999, width, 0, "", NNamedValues::kNone,
                           nullptr) {}

// Width 6 just holds the upper limit: 59999 s is 999:59.
IEvacuationTime::IEvacuationTime(int seconds) : IEvacuationTime(0, seconds, 6) {}

std::string IEvacuationTime::Format(int value, int) const {
    int width = CurrentFormat().iWidth - 3;
    // A negative width would be read by printf as a request to left-justify.
    if (width < 0) width = 0;
    if (width > 16) width = 16;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*d:%02d", width, value / 60, value % 60);
    return buf;
}

DVolumeCorrection::DVolumeCorrection(double value)
    : TFormattedValue<double>(value, -99.99, 99.99, 5, 2, "cm3 STP", NNamedValues::EValue(3000),
                              &SUnits::Instance().eQuantity) {
    AddFormat(SDisplayFormat(5, 3, "mmol", kCm3ToMmol));
}

DRelativePressure::DRelativePressure(double value, double minimum, double maximum)
    : TFormattedValue<double>(value, minimum, maximum, 6, 4, "P/Po", NNamedValues::EValue(3011),
                              &SUnits::Instance().ePressureSymbol) {
    // Factor 1.0: only the label changes, not the number.
    AddFormat(SDisplayFormat(6, 4, "p/p\xB0", 1.0));
}

DPoreSize::DPoreSize(double value)
    : TFormattedValue<double>(value, 0.0, 99999.9, 7, 1, "A", NNamedValues::EValue(3002),
                              &SUnits::Instance().eLength) {
    AddFormat(SDisplayFormat(7, 2, "nm", 0.1));
}

// Scales first, then halves for setting 3007: 50 A shown in nm becomes 5.0, then 2.5.
double DPoreSize::ConvertUnits(double x) const {
    double v = x * CurrentFormat().dFactor;
    return SUnits::Instance().ePoreDimension == 3007 ? v / 2.0 : v;
}

DPoreWidth::DPoreWidth(double value)
    : TFormattedValue<double>(value, 0.0, 99999.999, 9, 3, "A", NNamedValues::EValue(3002),
                              &SUnits::Instance().eLength) {
    AddFormat(SDisplayFormat(9, 4, "nm", 0.1));
}

DThickness::DThickness(double value, double minimum, double maximum)
    : TFormattedValue<double>(value, minimum, maximum, 6, 3, "A", NNamedValues::EValue(3002),
                              &SUnits::Instance().eLength) {
    AddFormat(SDisplayFormat(6, 3, "nm", 0.1));
}

std::string DThickness::GetRangeString() const {
    // Both limits are converted before formatting, so the range reads in the unit on display.
    return Format(ConvertUnits(m_minimum), 0) +
           NNamedValues::String(5600, NNamedValues::kCurrentLanguage) +
           Format(ConvertUnits(m_maximum), 0);
}

DMolecularDiameterParameter::DMolecularDiameterParameter(double value)
    : TFormattedValue<double>(value, 0.001, 99.999, 6, 3, "A", NNamedValues::EValue(3002),
                              &SUnits::Instance().eLength) {
    AddFormat(SDisplayFormat(6, 4, "nm", 0.1));
}

DMeanZeroDiameterParameter::DMeanZeroDiameterParameter(double value)
    : TFormattedValue<double>(value, 0.0, 99.9999, 7, 4, "A", NNamedValues::EValue(3002),
                              &SUnits::Instance().eLength) {
    // The extra decimal makes up for the factor 0.1: 3.5401 A stays exact as 0.35401 nm.
    AddFormat(SDisplayFormat(7, 5, "nm", 0.1));
}

DSphericalParameter::DSphericalParameter(double value)
    : TFormattedValue<double>(value, 1e-40, 9.99999e-37, 7, 5, "cm4", NNamedValues::kNone,
                              nullptr) {}

// extra widens the field and the precision together: with 5 decimals and extra 1, 1e-38 gives
// 1.000000e-38.
std::string DSphericalParameter::Format(double x, int extra) const {
    const SDisplayFormat& f = CurrentFormat();
    char buf[64];
    if (f.fSign) {
        // Signed output is also left-justified, so padding follows the number.
        std::snprintf(buf, sizeof buf, "%+-*.*e", f.iWidth + extra, f.iDecimals + extra, x);
    } else {
        std::snprintf(buf, sizeof buf, "%*.*e", f.iWidth + extra, f.iDecimals + extra, x);
    }
    return buf;
}
