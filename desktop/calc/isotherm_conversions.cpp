/*
 * Converts whole isotherm columns point by point, taking pressures to and from their ratio to Po,
 * and gas quantities between dosed totals and amounts adsorbed per gram. Each function first fills
 * the result with zeros at the input's length, then overwrites it by index, so an early exit
 * leaves zeros in the untouched tail. The result must therefore be a different column from the
 * input. The quantity functions come in pairs around three models of the gas in the free space,
 * and both members of a pair need the same pressures, mass and free space to undo each other.
 */
#include "desktop/calc/isotherm_conversions.h"

#include "desktop/calc/gas_ads_arithmetic.h"

namespace qvx {

namespace {
// A time column shorter than the data repeats its last entry: with times {10, 20}, point 5 gets
// 20. With no times at all each point is taken at time 0.
uint32_t TimeAt(const std::vector<uint32_t>& times, size_t i) {
    return i < times.size() ? times[i] : (times.empty() ? 0 : times.back());
}
// Unlike the times, a missing pressure is not carried forward but counts as 0.
double PressureAt(const Column& p, size_t i) {
    return i < p.size() ? p[i] : 0;
}
}  // namespace

bool ToRelativePressures(Column& out, const Column& in, const std::vector<uint32_t>& times,
                         const CPoInfo& po) {
    out.assign(in.size(), 0.0);
    for (size_t i = 0; i < in.size(); ++i) {
        const double p0 = po.GetPo(TimeAt(times, i));
        // Stopping here keeps the division below from producing infinities or a ratio of the wrong
        // sign; the caller must check the result before using the column.
        if (p0 <= 0) return false;
        out[i] = in[i] / p0;
    }
    return true;
}

bool ToAbsolutePressures(Column& out, const Column& in, const std::vector<uint32_t>& times,
                         const CPoInfo& po) {
    out.assign(in.size(), 0.0);
    for (size_t i = 0; i < in.size(); ++i) {
        const double p0 = po.GetPo(TimeAt(times, i));
        // The multiplication would work with a Po of 0, but the point is refused just as in the
        // opposite conversion, so both accept the same data.
        if (p0 <= 0) return false;
        out[i] = in[i] * p0;
    }
    return true;
}

void CorrectThermalTranspiration(Column& out, const Column& in, double d1, double d2,
                                 const CTemperatureInfo& temps, double threshold) {
    out.assign(in.size(), 0.0);
    // Each call below overwrites the factor, and the loop tests it before the next point. With
    // factors 0.7, 0.95 and 0.995 and the threshold 0.99, the loop ends at i = 3 and copying
    // starts at index 2.
    double factor = 0;
    size_t i = 0;
    for (; i < in.size() && factor < threshold; ++i)
        out[i] = ThermalTranspirationPressure(in[i], d1, d2, temps.GetAnalysisTemperature(),
                                              temps.GetAmbientTemperature(), &factor);
    // The point whose factor reached the threshold and every later one are taken as measured.
    if (factor >= threshold && i > 0)
        for (size_t k = i - 1; k < in.size(); ++k) out[k] = in[k];
}

size_t AdsorbedFromDosed(Column& out, const Column& in, const Column& pressures, double mass,
                         const CFreeSpace& fs, double a) {
    out.assign(in.size(), 0.0);
    // Written as a negated comparison so that a NaN mass is refused along with zero and negative
    // ones.
    if (!(mass > 0)) return 0;
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = RemoveFreeSpaceGas(in[i], fs.GetCold(true), PressureAt(pressures, i), a) / mass;
    return in.size();
}

// Mass is multiplied in before the free-space gas is added, the reverse order of the opposite
// conversion: 5 per gram on 2 g enters as 10. Nothing is divided by the mass, so it is not
// checked.
void DosedFromAdsorbed(Column& out, const Column& in, const Column& pressures, double mass,
                       const CFreeSpace& fs, double a) {
    out.assign(in.size(), 0.0);
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = AddFreeSpaceGas(in[i] * mass, fs.GetCold(true), PressureAt(pressures, i), a);
}

size_t AdsorbedFromDosedWithZ(Column& out, const Column& in, const Column& pressures, double mass,
                              const CFreeSpace& fs, const CTemperatureInfo& temps,
                              CGasCompressibilityBase& gas, double v) {
    out.assign(in.size(), 0.0);
    if (!(mass > 0)) return 0;
    // Not const, because the switch to the bath temperature in the loop is permanent: later points
    // keep it even if their own pressure would have a value at the manifold temperature. The
    // result thus depends on the order of the points.
    double warmK = temps.GetAmbientTemperature();
    const double coldK = temps.GetAnalysisTemperature();
    for (size_t i = 0; i < in.size(); ++i) {
        const double p = PressureAt(pressures, i);
        // Once the gas has no value at the manifold temperature, the bath temperature serves.
        if (gas.GetCompressibilityClamped(p, warmK) <= 0) warmK = coldK;
        out[i] = AdsorbedWithCompressibility(in[i], fs.GetWarm(true), fs.GetCold(true), p, warmK,
                                             coldK, gas, v) /
                 mass;
    }
    return in.size();
}

void DosedFromAdsorbedWithZ(Column& out, const Column& in, const Column& pressures, double mass,
                            const CFreeSpace& fs, const CTemperatureInfo& temps,
                            CGasCompressibilityBase& gas) {
    out.assign(in.size(), 0.0);
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = AddFreeSpaceGasWithCompressibility(
            in[i] * mass, fs.GetWarm(true), fs.GetCold(true), PressureAt(pressures, i),
            temps.GetAmbientTemperature(), temps.GetAnalysisTemperature(), gas);
}

// The free-space factor, b and s pass unchanged into the arithmetic; the division by mass comes
// last because the free-space gas belongs to the whole sample, not to a gram of it.
size_t AdsorbedFromDosedSplit(Column& out, const Column& in, const Column& pressures, double mass,
                              const CFreeSpace& fs, const CTemperatureInfo& temps, double b,
                              double s) {
    out.assign(in.size(), 0.0);
    if (!(mass > 0)) return 0;
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = RemoveDosedFreeSpaceGas(in[i], fs.GetWarm(true), fs.GetCold(true),
                                         PressureAt(pressures, i), temps.GetAnalysisTemperature(),
                                         b, s, fs.GetFactor()) /
                 mass;
    return in.size();
}

void DosedFromAdsorbedSplit(Column& out, const Column& in, const Column& pressures, double mass,
                            const CFreeSpace& fs, const CTemperatureInfo& temps, double b,
                            double s) {
    out.assign(in.size(), 0.0);
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = DosedGasInFreeSpace(in[i] * mass, fs.GetWarm(true), fs.GetCold(true),
                                     PressureAt(pressures, i), temps.GetAnalysisTemperature(), b, s,
                                     fs.GetFactor());
}

}  // namespace qvx
