// The interface through which the calculations ask for real-gas properties of a gas: the
// compressibility factor, the saturation curve and the constants. Two sources implement it: the
// gas property table (CGasCompressibilityTable) and the REFPROP library
// (CNISTRefPropCompressibility).
#pragma once

namespace qvx {

class CGasCompressibilityBase {
public:
    virtual ~CGasCompressibilityBase() = default;

    // Z at pressure (mmHg) and temperature (K); 1.0 when the source has no data, -1 when no value
    // can be formed.
    virtual double GetCompressibility(double pressureMmHg, double temperatureK) = 0;
    // Saturation (or, with `sublimation`, sublimation) pressure in mmHg at a temperature in K.
    virtual bool GetSaturationPressure(double& pressureMmHg, double temperatureK,
                                       bool sublimation) = 0;
    // The inverse: the temperature in K at which the saturation pressure is `pressureMmHg`.
    virtual bool GetSaturationTemperature(double& temperatureK, double pressureMmHg,
                                          bool sublimation) = 0;
    // Liquid molar volume in cm3/mol at a temperature in K; 0 when there is no value.
    virtual double GetLiquidMolarVolume(double temperatureK) = 0;
    virtual int GetNumberOfAtoms() = 0;
    virtual double GetMolarMass() = 0;               // g/mol
    virtual double GetCriticalTemperature() = 0;     // K
    virtual double GetCriticalPressure() = 0;        // mmHg
    virtual double GetTriplePointTemperature() = 0;  // K

    // Z at (P, T); when that gives no positive value, Z at the saturation temperature of P, as long
    // as it lies within 5 K of T (a point just across the saturation line still gets a gas value).
    // `usedTemperatureK`, when given, receives the temperature the answer belongs to.
    double GetCompressibilityClamped(double pressureMmHg, double temperatureK,
                                     double* usedTemperatureK = nullptr);
};

}  // namespace qvx
