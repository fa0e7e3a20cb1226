/*
 * Defines how each kind of quantity is shown and judged. A constructor gives the base class the
 * first unit, the limits and, where the operator can choose a unit, the address of that setting in
 * the shared SUnits object; it then adds the other units with their conversion factors.
 * FormatResultMessage turns such a value into a result line and keeps a running Pass/Fail verdict
 * across several results.
 */
#include "controller/value_types.h"

#include <algorithm>
#include <cstdio>

// The object is built on the first call, so values created during static initialization can
// already take the addresses of its members. Those addresses stay the same for the whole run,
// which the values rely on.
SUnits& SUnits::Instance() {
    static SUnits units;
    return units;
}

namespace {
// The formats are added in the order of the setting's ids: the constructor's mmHg is 3008, kPa is
// 3009 and mbar is 3010. Keep that order when adding a unit. The suffix extends only the unit
// text, so a rate per minute uses the same factors as a pressure.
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
    // One mmol takes up 22.4141 cm3 STP, so 10 cm3/g STP shows as about 0.4461 mmol/g.
    AddFormat(SDisplayFormat(7, 4, "mmol/g", kCm3ToMmol));
}

namespace {
// A factor of M is applied as a division by its inverse, as the stored tables were made.
const double kPerMolarVolume = 1.0 / kMolarVolume;
// Inverting twice can differ from kMolarVolume in the last bit, so the two are not interchangeable
// where results must match exactly.
const double kTimesMolarVolume = 1.0 / kPerMolarVolume;
// Goes with a null setting pointer in the types that follow no unit setting.
constexpr NNamedValues::EValue kNoSelectionFirst = NNamedValues::EValue(5613);
}  // namespace

DSurfaceArea::DSurfaceArea(double value, double minimum, double maximum)
    : TFormattedValue<double>(value, minimum, maximum, 9, 4, "m2/g", kNoSelectionFirst, nullptr) {}

DPoreVolume::DPoreVolume(double value, double minimum, double maximum)
    : TFormattedValue<double>(value, minimum, maximum, 9, 4, "cm3/g", kNoSelectionFirst, nullptr) {}

DSpecificVolume::DSpecificVolume(double value)
    : TFormattedValue<double>(value, 0.0, 999.999999, 10, 6, "cm3/g", kNoSelectionFirst, nullptr) {}

// The unit text is split after \xB7 because a hex escape takes in every hex digit that follows,
// and the A would become part of it. Before "nm" no split is needed, as n is not a hex digit.
DDiffPoreVolume::DDiffPoreVolume(double value)
    : TFormattedValue<double>(value, 0.0, 9999.9999, 9, 4,
                              "cm3/g\xB7"
                              "A",
                              NNamedValues::EValue(3002), &SUnits::Instance().eLength) {
    // One nm is 10 A, so a volume per A grows tenfold per nm: 0.05 becomes 0.5.
    AddFormat(SDisplayFormat(9, 3, "cm3/g\xB7nm", 10.0));
}

// The unit is pressure times mass over quantity, so the pressure factor multiplies, and so does
// the molar volume because the quantity is in the denominator: 1 mmHg g/cm3 STP is 22.4141 mmHg
// g/mmol.
DYIntLangmuir::DYIntLangmuir(double value)
    : TFormattedValue<double>(value, 0.0, 999.999999, 10, 6, "mmHg\xB7g/cm3 STP", kNoSelectionFirst,
                              nullptr) {
    AddFormat(SDisplayFormat(11, 5, "mmHg\xB7g/mmol", kTimesMolarVolume));
    AddFormat(SDisplayFormat(11, 7, "kPa\xB7g/cm3 STP", kMmHgToKPa));
    AddFormat(SDisplayFormat(11, 6, "kPa\xB7g/mmol", kMmHgToKPa * kTimesMolarVolume));
    AddFormat(SDisplayFormat(11, 6, "mbar\xB7g/cm3 STP", 10.0 * kMmHgToKPa));
    AddFormat(SDisplayFormat(11, 5, "mbar\xB7g/mmol", 10.0 * kMmHgToKPa * kTimesMolarVolume));
}

DSlopeTMethod::DSlopeTMethod(double value)
    : TFormattedValue<double>(value, 0.0, 999.999999, 9, 6,
                              "A\xB7"
                              "cm3/g STP",
                              kNoSelectionFirst, nullptr) {
    // A length in A is a tenth of that number in nm, hence 0.1. The text is split before "cm3"
    // because c is a hex digit.
    AddFormat(SDisplayFormat(9, 7,
                             "nm\xB7"
                             "cm3/g",
                             0.1));
    AddFormat(SDisplayFormat(9, 7, "A\xB7mmol/g", kPerMolarVolume));
    AddFormat(SDisplayFormat(9, 8, "nm\xB7mmol/g", kPerMolarVolume * 0.1));
}

// The value is per pressure, so the factors are reciprocals: 1 per mmHg is about 7.5006 per kPa
// and 0.75006 per mbar.
DCConstant::DCConstant(double value)
    : TFormattedValue<double>(value, -99.9, 950.0, 10, 6, "1/mmHg", NNamedValues::EValue(3008),
                              &SUnits::Instance().ePressure) {
    AddFormat(SDisplayFormat(10, 6, "1/kPa", 1.0 / kMmHgToKPa));
    AddFormat(SDisplayFormat(10, 7, "1/mbar", 1.0 / (10.0 * kMmHgToKPa)));
}

DYIntTMethod::DYIntTMethod(double value)
    : TFormattedValue<double>(value, 0.0, 999.999999, 10, 6, "cm3/g STP",
                              NNamedValues::EValue(3000), &SUnits::Instance().eQuantity) {
    AddFormat(SDisplayFormat(11, 7, "mmol/g", kPerMolarVolume));
}

// The quantity is in the denominator, so the molar volume multiplies here, while DYIntTMethod
// divides by it: 0.01 g/cm3 STP is 0.224141 g/mmol.
DYIntBET::DYIntBET(double value)
    : TFormattedValue<double>(value, 0.0, 999.999999, 10, 6, "g/cm3 STP",
                              NNamedValues::EValue(3000), &SUnits::Instance().eQuantity) {
    AddFormat(SDisplayFormat(11, 5, "g/mmol", kTimesMolarVolume));
}

DSlope::DSlope(double value)
    : TFormattedValue<double>(value, 0.0, 999.999999, 9, 6, "g/cm3 STP", NNamedValues::EValue(3000),
                              &SUnits::Instance().eQuantity) {
    AddFormat(SDisplayFormat(11, 5, "g/mmol", kTimesMolarVolume));
}

DCorrelationCoef::DCorrelationCoef(double value)
    : TFormattedValue<double>(value, 0.0, 999999.9999, 11, 4, "", NNamedValues::kNone, nullptr) {}

std::string DCorrelationCoef::Format(double x, int extra) const {
    const SDisplayFormat& f = CurrentFormat();
    // `extra` widens both the field and the precision. The clamps keep the text within 64
    // characters, so it fits the buffer; 0.5 at width 11 with 4 decimals gives 5.0000e-01 after
    // one space.
    const int width = std::clamp(f.iWidth + extra, 0, 64);
    const int decimals = std::clamp(f.iDecimals + extra, 0, 30);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%*.*e", width, decimals, x);
    return buf;
}

DMonolayerQuantity::DMonolayerQuantity(double value)
    : TFormattedValue<double>(value, -99.999999, 9999.999999, 11, 6, "cm3/g STP",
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
    // With fSign set the text is left-aligned and carries a plus sign. The width is only a
    // minimum, so 3.49e-43 prints in full although the type asks for width 4.
    std::snprintf(buf, sizeof buf, f.fSign ? "%-+*.*e" : "%*.*e", width, decimals, x);
    return buf;
}

CMessage FormatResultMessage(std::pair<CMessage, bool>& summary, NNamedValues::EValue label,
                             const TFormattedValue<double>& value, bool valid,
                             NNamedValues::EValue selection, NNamedValues::EValue enabled,
                             NNamedValues::EValue passLabel, const std::string& mark) {
    using NNamedValues::String;
    const int lang = NNamedValues::kCurrentLanguage;
    // A result that is switched off gives an empty message and leaves the summary untouched.
    if (selection == 100 || enabled != 101) return CMessage();
    // The pass label replaces the normal one only in Pass/Fail lines; a plain "Yes" line keeps
    // `label`.
    NNamedValues::EValue name = passLabel == NNamedValues::kNone ? label : passLabel;
    CMessage result;
    bool passed = true;
    if (!valid) {
        if (selection == 101) {
            result = CMessage(String(label, lang), String(3906, lang));
        } else if (selection == 102) {
            // An invalid value cannot be compared with limits, so under Pass/Fail it counts as a
            // failure and text 3906 stands in for the number.
            result = CMessage(String(name, lang) + String(301, lang), String(3906, lang));
            passed = false;
        } else {
            return CMessage();
        }
    } else if (selection == 101) {
        result = CMessage(String(label, lang), value.GetValueString(true, false, 0) + mark);
    } else if (selection == 102) {
        // The value and both limits go through the same conversion before they are compared. A
        // value equal to a limit passes.
        passed = mark.empty() &&
                 value.ConvertUnits(value.Minimum()) <= value.ConvertUnits(value.Value()) &&
                 value.ConvertUnits(value.Value()) <= value.ConvertUnits(value.Maximum());
        result = CMessage(String(name, lang) + String(passed ? 300 : 301, lang),
                          value.GetValueString(true, false, 0) + mark);
    } else {
        return CMessage();
    }
    if (selection == 102) {
        // The first Pass/Fail result fills the empty summary, and after that only a failure
        // following a pass replaces it. For pass, fail A, fail B the summary ends up naming A.
        if (summary.first.FirstLine().empty() || (!passed && summary.second)) {
            summary.second = passed;
            summary.first = passed ? CMessage(String(303, lang), std::string())
                                   : CMessage(String(304, lang), result.FirstLine());
        }
    }
    return result;
}
