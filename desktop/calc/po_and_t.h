// Po and temperature sources of a sample's collected data: the saturation pressure Po at a point's
// time and the ambient and analysis temperatures, one class per Po option. Pressures in mmHg,
// temperatures in K, times in milliseconds on the base of the measured Po values.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/calc/gas_compressibility.h"
#include "desktop/calc/psat_vs_t.h"

namespace qvx {

class CPoInfo {
public:
    virtual double GetPo(uint32_t timeMs) const = 0;
    virtual double GetMeanPo() const = 0;

protected:
    ~CPoInfo() = default;
};

class CTemperatureInfo {
public:
    virtual double GetAmbientTemperature() const = 0;
    virtual double GetAnalysisTemperature() const = 0;

protected:
    ~CTemperatureInfo() = default;
};

class CPoAndT : public CPoInfo, public CTemperatureInfo {
public:
    virtual ~CPoAndT() = default;

    // True once a saturation lookup of this source fell outside its table or property range and
    // answered an end value or 0, so the caller can tell the user instead of using it silently.
    bool LookupFailed() const { return m_lookupFailed; }

protected:
    mutable bool m_lookupFailed = false;
};

class CEnteredPo : public CPoAndT {
public:
    CEnteredPo(double poMmHg, CGasCompressibilityBase& adsorptive, double ambientK);
    CEnteredPo(double poMmHg, const CPsatVsT& adsorptiveTable, double ambientK);
    CEnteredPo(double poMmHg, double analysisK, double ambientK);

    double GetPo(uint32_t) const override { return m_poMmHg; }
    double GetMeanPo() const override { return m_poMmHg; }
    double GetAmbientTemperature() const override { return m_ambientK; }
    double GetAnalysisTemperature() const override { return m_analysisK; }

protected:
    CEnteredPo() = default;
    double m_poMmHg = 0, m_ambientK = 0, m_analysisK = 0;
};

class CPoFromT : public CEnteredPo {
public:
    CPoFromT(double analysisK, CGasCompressibilityBase& adsorptive, double ambientK);
    CPoFromT(double analysisK, const CPsatVsT& adsorptiveTable, double ambientK);
};

class CMeasuredPo : public CPoAndT {
public:
    CMeasuredPo(const std::vector<double>& valuesMmHg, const std::vector<uint32_t>& timesMs,
                CGasCompressibilityBase& adsorptive, double ambientK);
    CMeasuredPo(const std::vector<double>& valuesMmHg, const std::vector<uint32_t>& timesMs,
                const CPsatVsT& adsorptiveTable, double ambientK);
    CMeasuredPo(const std::vector<double>& valuesMmHg, const std::vector<uint32_t>& timesMs,
                double analysisK, double ambientK);

    double GetPo(uint32_t timeMs) const override { return ValueAt(timeMs); }
    double GetMeanPo() const override;
    double GetAmbientTemperature() const override { return m_ambientK; }
    double GetAnalysisTemperature() const override { return m_analysisK; }

    // The measured value at a time: interpolated between neighbours in whole minutes.
    double ValueAt(uint32_t timeMs) const;

protected:
    std::vector<double> m_values;
    std::vector<uint32_t> m_times;
    double m_ambientK = 0, m_analysisK = 0;
};

class CAdjustedPo : public CMeasuredPo {
public:
    CAdjustedPo(const std::vector<double>& valuesMmHg, const std::vector<uint32_t>& timesMs,
                double targetPoMmHg, uint32_t adjustTimeMs, CGasCompressibilityBase& adsorptive,
                double ambientK);
    CAdjustedPo(const std::vector<double>& valuesMmHg, const std::vector<uint32_t>& timesMs,
                double targetPoMmHg, uint32_t adjustTimeMs, const CPsatVsT& adsorptiveTable,
                double ambientK);
    CAdjustedPo(const std::vector<double>& valuesMmHg, const std::vector<uint32_t>& timesMs,
                double targetPoMmHg, uint32_t adjustTimeMs, double analysisK, double ambientK);

private:
    static std::vector<double> Shift(const std::vector<double>& values,
                                     const std::vector<uint32_t>& times, double target,
                                     uint32_t at);
};

// Po of the adsorptive derived from the measured saturation pressure of a second gas.
class CPoFromPsat : public CMeasuredPo {
public:
    CPoFromPsat(const std::vector<double>& valuesMmHg, const std::vector<uint32_t>& timesMs,
                CGasCompressibilityBase* saturationGas, CGasCompressibilityBase* adsorptive,
                double ambientK);
    CPoFromPsat(const std::vector<double>& valuesMmHg, const std::vector<uint32_t>& timesMs,
                const CPsatVsT* saturationGasTable, const CPsatVsT* adsorptiveTable,
                double ambientK);
    CPoFromPsat(const std::vector<double>& valuesMmHg, const std::vector<uint32_t>& timesMs,
                double analysisK, CGasCompressibilityBase* saturationGas,
                CGasCompressibilityBase* adsorptive, double ambientK);
    CPoFromPsat(const std::vector<double>& valuesMmHg, const std::vector<uint32_t>& timesMs,
                double analysisK, const CPsatVsT* saturationGasTable,
                const CPsatVsT* adsorptiveTable, double ambientK);

    double GetPo(uint32_t timeMs) const override { return PoFromMeasured(ValueAt(timeMs)); }
    double GetMeanPo() const override { return PoFromMeasured(CMeasuredPo::GetMeanPo()); }
    double GetTemperatureAt(uint32_t timeMs) const { return TemperatureOf(ValueAt(timeMs)); }

private:
    double TemperatureOf(double measuredMmHg) const;
    double PoFromMeasured(double measuredMmHg) const;

    const CPsatVsT* m_saturationTable = nullptr;
    const CPsatVsT* m_adsorptiveTable = nullptr;
    CGasCompressibilityBase* m_saturationGas = nullptr;
    CGasCompressibilityBase* m_adsorptiveGas = nullptr;
};

// Free space of a sample tube, as the quantity of gas (cm3 STP) it holds at 760 mmHg.
class CFreeSpace {
public:
    CFreeSpace() = default;
    CFreeSpace(double warmCm3, double coldCm3, double coldZoneFactor, double correctionCm3)
        : m_warm(warmCm3), m_cold(coldCm3), m_factor(coldZoneFactor), m_correction(correctionCm3) {}
    virtual ~CFreeSpace() = default;

    double GetWarm(bool withCorrection) const {
        return withCorrection ? m_warm + m_correction : m_warm;
    }
    double GetCold(bool withCorrection) const {
        return withCorrection ? m_cold + m_correction : m_cold;
    }
    double GetFactor() const { return m_factor; }
    double GetCorrection() const { return m_correction; }

protected:
    double m_warm = 0, m_cold = 0, m_factor = 0, m_correction = 0;
};

class CEnteredFreeSpace : public CFreeSpace {
public:
    using CFreeSpace::CFreeSpace;
};

class CMeasuredFreeSpace : public CFreeSpace {
public:
    using CFreeSpace::CFreeSpace;
};

// The tube's free space less the sample's own volume at each temperature.
class CCalculatedFreeSpace : public CFreeSpace {
public:
    CCalculatedFreeSpace(const CTemperatureInfo& temperatures, double warmCm3, double coldCm3,
                         double sampleMassG, double sampleDensityGPerCm3, double coldZoneFactor,
                         double correctionCm3);
};

}  // namespace qvx
