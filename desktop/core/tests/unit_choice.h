// A unit chosen for one test as the units dialog chooses it: selected, and every observer told
// that the units changed; the earlier choice is put back (and told) when the test ends, so the
// later tests of the same program see the units they expect.
#pragma once

#include <cstdint>

#include "desktop/core/base_units.h"

class CScopedUnitChoice {
public:
    CScopedUnitChoice(const CUnitsType& type, int16_t code)
        : m_type(type), m_was(CBaseUnits::Instance().GetSelectedUnit(type)) {
        Select(code);
    }
    ~CScopedUnitChoice() { Select(m_was); }
    CScopedUnitChoice(const CScopedUnitChoice&) = delete;
    CScopedUnitChoice& operator=(const CScopedUnitChoice&) = delete;

private:
    void Select(int16_t code) {
        CBaseUnits::Instance().SetUnit(m_type, code);
        CBaseUnits::NotifyUnitsChanged();
    }

    const CUnitsType& m_type;
    int16_t m_was;
};
