// The isosteric heat of adsorption from isotherms of one adsorptive measured at two or more
// temperatures: for each quantity adsorbed, the pressure at which each isotherm reaches it gives a
// point (1/T, ln P) of the isostere; the heat is the negative slope of the isostere's line times
// the gas constant (Clausius-Clapeyron).
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/calc/linear_fit.h"
#include "desktop/core/str.h"

struct SHOASample {
    CStr name;
    CStr adsorptive;
    double temperatureK = 0;
    // The adsorption branch in order: absolute pressure (mmHg) and quantity (cm3/g STP).
    std::vector<double> pressures, quantities;
    // Which quantities of the list this sample's isotherm is used for (1 used); empty: all.
    std::vector<uint8_t> used;
    bool Uses(size_t quantity) const {
        return used.empty() || (quantity < used.size() && used[quantity] != 0);
    }
};

struct SHOAIsostere {
    double quantity = 0;                // cm3/g STP
    std::vector<double> inverseT, lnP;  // 1/K, ln of the pressure in mmHg
    qvx::CLinearFit fit;
    // kJ/mol; 0 without a valid line.
    double GetHeat() const;
    double GetHeatError() const;
};

enum EHOAText : unsigned {
    kTxtHoaNoIsostere = 7196,
    kTxtHoaTooFewSamples = 7197,
    kTxtHoaMixedAdsorptives = 7205,
    kTxtHoaOneTemperature = 7206,
};

class CHOACalculation {
public:
    enum EError {
        eNone = 0,
        eTooFewSamples = 1,
        eMixedAdsorptives = 2,
        eOneTemperature = 3,
        eNoIsostere = 4,
    };
    // The gas constant in kJ/(mol K).
    static constexpr double kGasConstant = 0.00831441;

    // False, with the error and its message, when the samples cannot give a heat: fewer than
    // two, of different adsorptives, all at one temperature, or no quantity reached by two.
    bool Calculate(const std::vector<SHOASample>& samples, const std::vector<double>& quantities);
    CStr GetErrorText() const;

    int m_error = eNone;
    std::vector<SHOAIsostere> m_isosteres;
};

// The pressure at which the isotherm (pressures ascending with the quantities) reaches each
// target: 0 for a target below the first point; the targets from the first above the last point
// on are not processed. Returns the number processed.
size_t InvertIsotherm(const std::vector<double>& pressures, const std::vector<double>& quantities,
                      const std::vector<double>& targets, std::vector<double>& results);
