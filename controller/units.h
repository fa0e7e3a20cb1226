// The display-unit choices of a module process, as named-value ids. Every value type points at
// these members, so changing one changes every value's presentation at once. The setup options
// file stores them and the system options edit them.
#pragma once

#include <string>

#include "controller/named_values.h"

struct SUnits {
    NNamedValues::EValue eQuantity = NNamedValues::EValue(3000);       // 3000 cm3 STP, 3001 mmol
    NNamedValues::EValue eLength = NNamedValues::EValue(3002);         // 3002 A, 3003 nm
    NNamedValues::EValue ePoreDimension = NNamedValues::EValue(3005);  // 3005-3007
    NNamedValues::EValue ePressure = NNamedValues::EValue(3008);  // 3008 mmHg, 3009 kPa, 3010 mbar
    NNamedValues::EValue ePressureSymbol =
        NNamedValues::EValue(3011);  // 3011 "P, Po", 3012 "p, p°"

    static SUnits& Instance();
    void SetDefaults() { *this = SUnits(); }
    // "P" for the symbol setting 3011, otherwise "p".
    std::string GetPressureString() const { return ePressureSymbol == 3011 ? "P" : "p"; }
    // The Po symbol's text id: 3013 "Po" for the symbol setting 3011, otherwise 3014.
    NNamedValues::EValue GetPoSymbol() const {
        return ePressureSymbol == 3011 ? NNamedValues::EValue(3013) : NNamedValues::EValue(3014);
    }
    std::string GetPoString() const {
        return NNamedValues::String(GetPoSymbol(), NNamedValues::kCurrentLanguage);
    }
};
