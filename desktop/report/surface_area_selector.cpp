/*
 * Picks one of three surface areas and scales an isotherm by it into a two-column text file.
 * ForDataSet asks the registered source for the BET and Langmuir areas, and the constructor turns
 * them into availability flags and a first choice. That choice, areaType, then decides which
 * controls are enabled and which area ChosenArea hands to OnOK. SetAreaSource has to run before
 * ForDataSet, or both computed areas are 0.
 */
#include "desktop/report/surface_area_selector.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "desktop/report/report_item.h"

// Members initialize in declaration order, so the two flags must stay declared ahead of areaType,
// which reads them. Areas 0 and 120 preselect kLangmuir.
SurfaceAreaSelector::SurfaceAreaSelector(double bet, double langmuir, double entered)
    : betArea(bet),
      langmuirArea(langmuir),
      enteredArea(entered),
      betAvailable(bet > 0),
      langmuirAvailable(langmuir > 0),
      areaType(betAvailable ? kBet : (langmuirAvailable ? kLangmuir : kEntered)) {}

namespace {
// A function-local static is built on first use, so registration works even during static
// initialization of another source file.
SurfaceAreaSelector::AreaSource& AreaSourceHook() {
    static SurfaceAreaSelector::AreaSource source;
    return source;
}
}  // namespace

void SurfaceAreaSelector::SetAreaSource(AreaSource source) {
    AreaSourceHook() = std::move(source);
}

SurfaceAreaSelector SurfaceAreaSelector::ForDataSet(const GAD& dataSet, double enteredArea) {
    const AreaSource& source = AreaSourceHook();
    constexpr uint16_t kBetCode = 103, kLangmuirCode = 104;
    const double bet = source ? source(kBetCode, dataSet) : 0;
    const double langmuir = source ? source(kLangmuirCode, dataSet) : 0;
    // A failed fit is no area to offer, whatever number it left.
    return SurfaceAreaSelector(std::isfinite(bet) ? bet : 0, std::isfinite(langmuir) ? langmuir : 0,
                               enteredArea);
}

bool SurfaceAreaSelector::IsControlEnabled(int id) const {
    switch (id) {
        case kRadioBet:
            return betAvailable;
        case kRadioLangmuir:
            return langmuirAvailable;
        case kRadioEntered:
            return true;
        case 103:
        case 106:
            return areaType == kBet && betAvailable;
        case 104:
        case 107:
            return areaType == kLangmuir && langmuirAvailable;
        case 105:
        case 108:
            return areaType == kEntered;
        default:
            return true;
    }
}

std::string SurfaceAreaSelector::AreaText(int id) const {
    bool available = id == 103 ? betAvailable : langmuirAvailable;
    if (!available) return "--";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", id == 103 ? betArea : langmuirArea);
    return buf;
}

double SurfaceAreaSelector::ChosenArea() const {
    return areaType == kBet ? betArea : areaType == kLangmuir ? langmuirArea : enteredArea;
}

bool SurfaceAreaSelector::OnOK(uint16_t sampleState, const GAD& set, const std::string& output,
                               const std::function<void(const CStr&)>& warn) const {
    const size_t n = set.GetAdsorptionCount();
    const double area = ChosenArea();
    const bool stateOk = sampleState == 1 || sampleState == 2 || sampleState == 4;
    // Written as !(area > 0) so that NaN is refused along with zero and negatives before the
    // division below.
    if (!stateOk || n == 0 || !(area > 0)) {
        if (warn) warn(FormatMessage(kMsgThicknessNoData, CStr::FromUtf8(output)));
        return false;
    }
    // With a conversion factor of 0.0015 and an area of 150 this is 0.1, so a quantity of 40 is
    // written as 4.
    const double factor = set.m_densityConversionFactor * 10000 / area;
    std::string text;
    for (size_t i = 0; i < n && i < set.m_points.size(); ++i) {
        char line[96];
        // The stream is binary, so the \r\n written here reaches the file unchanged on any
        // platform.
        std::snprintf(line, sizeof line, "%g\t%g\r\n", set.m_points[i].ValueAt(GAD::kRelative),
                      set.m_points[i].ValueAt(GAD::kQuantity) * factor);
        text += line;
    }
    // A file that cannot be written is said so, and the dialog stays open for another name.
    std::ofstream f(output, std::ios::binary | std::ios::trunc);
    if (f) {
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
        f.close();
    }
    // A failed open, write or close leaves the stream in a failed state, so this one test covers
    // all three.
    if (!f) {
        if (warn) warn(FormatMessage(kMsgThicknessWriteFailed, CStr::FromUtf8(output)));
        return false;
    }
    return true;
}
