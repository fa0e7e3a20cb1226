/*
 * Supplies Po and temperatures for a sample, and the free space less the sample's volume.
 * Constructors settle the analysis temperature or Po once, by taking it as given or by looking it
 * up in a gas model or a table. Measured series are averaged for that lookup and interpolated when
 * Po is asked for at a time. Po derived from a second gas is converted anew at each call, so its
 * gases or tables must outlive the object. Failed lookups raise one shared flag that is not
 * cleared again, so it has to be read after the calls of interest.
 */
#include "desktop/calc/po_and_t.h"

#include <numeric>

namespace qvx {

namespace {
constexpr uint32_t kMsPerMinute = 60000;
// 273.15 in single precision, as the free-space arithmetic has always used it.
constexpr double kIcePointK = static_cast<double>(273.15f);

// Sets failed on a miss but leaves it alone on success, so an earlier failure survives later good
// lookups. A miss gives 0, whereas the table lookups give an end value.
double SaturationTemperature(CGasCompressibilityBase& gas, double p, bool& failed) {
    double t = 0;
    if (!gas.GetSaturationTemperature(t, p, true)) {
        failed = true;
        return 0;
    }
    return t;
}

// Asks with the last argument false first and then true; only when both calls fail is the failure
// recorded and 0 returned.
double SaturationPressure(CGasCompressibilityBase& gas, double t, bool& failed) {
    double p = 0;
    if (gas.GetSaturationPressure(p, t, false)) return p;
    if (gas.GetSaturationPressure(p, t, true)) return p;
    failed = true;
    return 0;
}

// Plain average of the readings, not weighted by the time between them. The 0.0 start keeps the
// sum in double; an integer 0 would drop the fractions.
double Mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}
}  // namespace

CEnteredPo::CEnteredPo(double po, CGasCompressibilityBase& adsorptive, double ambient)
    : m_poMmHg(po), m_ambientK(ambient) {
    m_analysisK = SaturationTemperature(adsorptive, po, m_lookupFailed);
}

CEnteredPo::CEnteredPo(double po, const CPsatVsT& table, double ambient)
    : m_poMmHg(po), m_ambientK(ambient) {
    // Outside the table m_analysisK still receives the nearest end temperature, so the flag is the
    // only sign that the value is not a real match.
    if (!table.GetTemperature(po, m_analysisK)) m_lookupFailed = true;
}

CEnteredPo::CEnteredPo(double po, double analysis, double ambient)
    : m_poMmHg(po), m_ambientK(ambient), m_analysisK(analysis) {}

CPoFromT::CPoFromT(double analysis, CGasCompressibilityBase& adsorptive, double ambient) {
    // Assigned in the body because these members belong to the base class and cannot be named in
    // this initializer list.
    m_analysisK = analysis;
    m_ambientK = ambient;
    m_poMmHg = SaturationPressure(adsorptive, analysis, m_lookupFailed);
}

CPoFromT::CPoFromT(double analysis, const CPsatVsT& table, double ambient) {
    m_analysisK = analysis;
    m_ambientK = ambient;
    if (!table.GetPsat(analysis, m_poMmHg)) m_lookupFailed = true;
}

CMeasuredPo::CMeasuredPo(const std::vector<double>& values, const std::vector<uint32_t>& times,
                         CGasCompressibilityBase& adsorptive, double ambient)
    : m_values(values), m_times(times), m_ambientK(ambient) {
    // The series is already stored here, as the mean needs it. During construction this call
    // resolves to the CMeasuredPo version, even when a CPoFromPsat is being built.
    m_analysisK = SaturationTemperature(adsorptive, GetMeanPo(), m_lookupFailed);
}

CMeasuredPo::CMeasuredPo(const std::vector<double>& values, const std::vector<uint32_t>& times,
                         const CPsatVsT& table, double ambient)
    : m_values(values), m_times(times), m_ambientK(ambient) {
    if (!table.GetTemperature(GetMeanPo(), m_analysisK)) m_lookupFailed = true;
}

CMeasuredPo::CMeasuredPo(const std::vector<double>& values, const std::vector<uint32_t>& times,
                         double analysis, double ambient)
    : m_values(values), m_times(times), m_ambientK(ambient), m_analysisK(analysis) {}

double CMeasuredPo::GetMeanPo() const {
    return Mean(m_values);
}

// Uses only as many readings as have both a value and a time, and holds the end values outside the
// measured span instead of extrapolating.
double CMeasuredPo::ValueAt(uint32_t t) const {
    const size_t n = std::min(m_values.size(), m_times.size());
    // Without times the first value stands for the whole run; without values the answer is 0.
    if (n == 0) return m_values.empty() ? 0 : m_values[0];
    if (t < m_times[0]) return m_values[0];
    // Finds the first reading later than t, so that i - 1 and i enclose it. This relies on times
    // in ascending order.
    size_t i = 1;
    while (i < n && !(m_times[i] > t)) ++i;
    if (i >= n) return m_values[n - 1];
    // Times are cut to whole minutes, and signed because tm - t1 is zero or negative. With 760 at
    // 60000 ms and 764 at 300000 ms, t = 150000 gives minutes 2, 1 and 5, so 764 + (2 - 5) * 4 / 4
    // = 761.
    const int64_t tm = t / kMsPerMinute, t0 = m_times[i - 1] / kMsPerMinute,
                  t1 = m_times[i] / kMsPerMinute;
    // Two readings within the same minute would divide by zero below, so the earlier one is used.
    if (t0 == t1) return m_values[i - 1];
    return m_values[i] + static_cast<double>(tm - t1) * (m_values[i] - m_values[i - 1]) /
                             static_cast<double>(t1 - t0);
}

// Moves the whole series by one offset so that it passes through target at the given time. If the
// series reads 758 there and the target is 760, every value rises by 2.
std::vector<double> CAdjustedPo::Shift(const std::vector<double>& values,
                                       const std::vector<uint32_t>& times, double target,
                                       uint32_t at) {
    // A temporary built only for its interpolation; the constructor with a given temperature does
    // no lookup, so the zeros have no effect.
    const CMeasuredPo original(values, times, 0.0, 0.0);
    const double d = target - original.ValueAt(at);
    std::vector<double> shifted = values;
    for (double& v : shifted) v += d;
    return shifted;
}

// The base receives the shifted values, so the mean and the analysis temperature looked up from it
// follow the adjustment too.
CAdjustedPo::CAdjustedPo(const std::vector<double>& values, const std::vector<uint32_t>& times,
                         double target, uint32_t at, CGasCompressibilityBase& adsorptive,
                         double ambient)
    : CMeasuredPo(Shift(values, times, target, at), times, adsorptive, ambient) {}

CAdjustedPo::CAdjustedPo(const std::vector<double>& values, const std::vector<uint32_t>& times,
                         double target, uint32_t at, const CPsatVsT& table, double ambient)
    : CMeasuredPo(Shift(values, times, target, at), times, table, ambient) {}

CAdjustedPo::CAdjustedPo(const std::vector<double>& values, const std::vector<uint32_t>& times,
                         double target, uint32_t at, double analysis, double ambient)
    : CMeasuredPo(Shift(values, times, target, at), times, analysis, ambient) {}

CPoFromPsat::CPoFromPsat(const std::vector<double>& values, const std::vector<uint32_t>& times,
                         CGasCompressibilityBase* saturationGas,
                         CGasCompressibilityBase* adsorptive, double ambient)
    : CMeasuredPo(values, times, 0.0, ambient),
      m_saturationGas(saturationGas),
      m_adsorptiveGas(adsorptive) {
    // The qualified call gives the mean as measured, which is the second gas's own pressure; the
    // override would return the converted Po. A null gas gives 0 without raising the flag.
    m_analysisK = saturationGas ? SaturationTemperature(*saturationGas, CMeasuredPo::GetMeanPo(),
                                                        m_lookupFailed)
                                : 0;
}

CPoFromPsat::CPoFromPsat(const std::vector<double>& values, const std::vector<uint32_t>& times,
                         const CPsatVsT* saturationTable, const CPsatVsT* adsorptiveTable,
                         double ambient)
    : CMeasuredPo(values, times, 0.0, ambient),
      m_saturationTable(saturationTable),
      m_adsorptiveTable(adsorptiveTable) {
    if (saturationTable && !saturationTable->GetTemperature(CMeasuredPo::GetMeanPo(), m_analysisK))
        m_lookupFailed = true;
}

// The given temperature is only reported. Po is still worked out from the temperature that each
// measured pressure implies.
CPoFromPsat::CPoFromPsat(const std::vector<double>& values, const std::vector<uint32_t>& times,
                         double analysis, CGasCompressibilityBase* saturationGas,
                         CGasCompressibilityBase* adsorptive, double ambient)
    : CMeasuredPo(values, times, analysis, ambient),
      m_saturationGas(saturationGas),
      m_adsorptiveGas(adsorptive) {}

CPoFromPsat::CPoFromPsat(const std::vector<double>& values, const std::vector<uint32_t>& times,
                         double analysis, const CPsatVsT* saturationTable,
                         const CPsatVsT* adsorptiveTable, double ambient)
    : CMeasuredPo(values, times, analysis, ambient),
      m_saturationTable(saturationTable),
      m_adsorptiveTable(adsorptiveTable) {}

// A table takes precedence over a gas model. With neither, the result is 0 and the flag stays as
// it was.
double CPoFromPsat::TemperatureOf(double measured) const {
    double t = 0;
    if (m_saturationTable) {
        if (!m_saturationTable->GetTemperature(measured, t)) m_lookupFailed = true;
        return t;
    }
    if (m_saturationGas) return SaturationTemperature(*m_saturationGas, measured, m_lookupFailed);
    return 0;
}

// Goes from the measured pressure to the temperature at which the second gas has it, then to the
// adsorptive's pressure at that temperature. The second step runs even if the first failed, on the
// end value or 0 it returned.
double CPoFromPsat::PoFromMeasured(double measured) const {
    const double t = TemperatureOf(measured);
    if (m_adsorptiveTable) {
        double p = 0;
        if (!m_adsorptiveTable->GetPsat(t, p)) m_lookupFailed = true;
        return p;
    }
    if (m_adsorptiveGas) return SaturationPressure(*m_adsorptiveGas, t, m_lookupFailed);
    return 0;
}

CCalculatedFreeSpace::CCalculatedFreeSpace(const CTemperatureInfo& temps, double warm, double cold,
                                           double mass, double density, double factor,
                                           double correction)
    : CFreeSpace(warm, cold, factor, correction) {
    // An unknown density makes the volume 0, which leaves both free spaces as given.
    const double volume = density > 0 ? mass / density : 0;
    // A volume V at temperature T holds V * 273.15 / T of gas at standard conditions. For 2 g at 2
    // g/cm3, V is 1 cm3, which takes about 0.916 off the warm value at 298.15 K and 3.531 off the
    // cold value at 77.35 K.
    const double k = volume * kIcePointK;
    const double ambient = temps.GetAmbientTemperature();
    const double bath = temps.GetAnalysisTemperature();
    // A temperature of 0 (not known) leaves that part of the free space as given rather than
    // dividing by it.
    if (k != 0 && ambient > 0) m_warm = warm - k / ambient;
    if (k != 0 && bath > 0) m_cold = cold - k / bath;
}

}  // namespace qvx
