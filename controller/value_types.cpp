#include "controller/value_types.h"

#include <cstdio>

SUnits& SUnits::Instance() {
    static SUnits units;
    return units;
}

namespace {
void AddPressureFormats(TFormattedValue<double>& v, int w1, int d1, int w2, int d2,
                        const char* suffix) {
    v.AddFormat(SDisplayFormat(w1, d1, std::string("kPa") + suffix, kMmHgToKPa));
    v.AddFormat(SDisplayFormat(w2, d2, std::string("mbar") + suffix, kMmHgToMbar));
}
}  // namespace

DPressure::DPressure(double value, double minimum, double maximum)
    : TFormattedValue<double>(value, minimum, maximum, 6, 2, "mmHg", NNamedValues::EValue(3008),
                              &SUnits::Instance().ePressure) {
    AddPressureFormats(*this, 6, 2, 6, 1, "");
}

DBalancePressure::DBalancePressure(double value)
    : TFormattedValue<double>(value, -9.3, 9.3, 7, 4, "mmHg", NNamedValues::EValue(3008),
                              &SUnits::Instance().ePressure) {
    AddPressureFormats(*this, 7, 4, 7, 3, "");
}

DEnteredPo::DEnteredPo(double value)
    : TFormattedValue<double>(value, 0.1, 999999.0, 10, 3, "mmHg", NNamedValues::EValue(3008),
                              &SUnits::Instance().ePressure) {
    AddPressureFormats(*this, 10, 3, 7, 2, "");
}

DEvacuationRate::DEvacuationRate(double value)
    : TFormattedValue<double>(value, 1.0, 1000.0, 6, 1, "mmHg/min", NNamedValues::EValue(3008),
                              &SUnits::Instance().ePressure) {
    AddPressureFormats(*this, 6, 1, 6, 0, "/min");
}

DQuantityAdsorbed::DQuantityAdsorbed(double value, double minimum, double maximum, int decimals)
    : TFormattedValue<double>(value, minimum, maximum, 7, decimals, "cm3/g STP",
                              NNamedValues::EValue(3000), &SUnits::Instance().eQuantity) {
    AddFormat(SDisplayFormat(7, 4, "mmol/g", kCm3ToMmol));
}

std::string DInteractionParameter::Format(double x, int extra) const {
    const SDisplayFormat& f = CurrentFormat();
    int width = f.iWidth + extra, decimals = f.iDecimals + extra;
    if (width < 0) width = 0;
    if (width > 64) width = 64;
    if (decimals < 0) decimals = 0;
    if (decimals > 30) decimals = 30;
    char buf[256];
    std::snprintf(buf, sizeof buf, f.fSign ? "%-+*.*e" : "%*.*e", width, decimals, x);
    return buf;
}

CMessage FormatResultMessage(std::pair<CMessage, bool>& summary, NNamedValues::EValue label,
                             const TFormattedValue<double>& value, bool valid,
                             NNamedValues::EValue selection, NNamedValues::EValue enabled,
                             NNamedValues::EValue passLabel) {
    using NNamedValues::String;
    const int lang = NNamedValues::kCurrentLanguage;
    if (selection == 100 || enabled != 101) return CMessage();
    NNamedValues::EValue name = passLabel == NNamedValues::kNone ? label : passLabel;
    CMessage result;
    bool passed = true;
    if (!valid) {
        if (selection == 101) {
            result = CMessage(String(label, lang), String(3906, lang));
        } else if (selection == 102) {
            result = CMessage(String(name, lang) + String(301, lang), String(3906, lang));
            passed = false;
        } else {
            return CMessage();
        }
    } else if (selection == 101) {
        result = CMessage(String(label, lang), value.GetValueString(true, false, 0));
    } else if (selection == 102) {
        passed = value.ConvertUnits(value.Minimum()) <= value.ConvertUnits(value.Value()) &&
                 value.ConvertUnits(value.Value()) <= value.ConvertUnits(value.Maximum());
        result = CMessage(String(name, lang) + String(passed ? 300 : 301, lang),
                          value.GetValueString(true, false, 0));
    } else {
        return CMessage();
    }
    if (selection == 102) {
        if (summary.first.FirstLine().empty() || (!passed && summary.second)) {
            summary.second = passed;
            summary.first = passed ? CMessage(String(303, lang), std::string())
                                   : CMessage(String(304, lang), result.FirstLine());
        }
    }
    return result;
}
