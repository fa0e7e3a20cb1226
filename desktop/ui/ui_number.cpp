/*
 * Answers the fields' questions about units and typed characters from core's tables, including
 * whether a unit change reaches units derived from the changed one.
 */
#include "desktop/ui/ui_number.h"

QString UiUnitLabel(const CUnitsType& type) {
    return CBaseUnits::Instance()
        .GetUnitsText(CUnitsTypeList::CUnitsTypeListOf(type), true)
        .ToQString();
}

bool UiUnitsAffected(const CUnitsTypeList& units, const CUnitsType& changed) {
    if (units.Contains(changed)) return true;
    CActiveUnitsArray& active = CBaseUnits::Instance().ActiveUnits();
    const uint16_t base = active.IndexOf(changed);
    // An index at or past the count means the type is not active; the same test ends the chain
    // below.
    if (base >= active.Count()) return false;
    size_t steps = 0;  // a bound on the steps guards a damaged chain
    for (uint16_t i = active.At(base).m_firstDerived; i < active.Count() && steps <= active.Count();
         i = active.At(i).m_nextDerived, ++steps)
        if (units.Contains(active.At(i).m_type)) return true;
    return false;
}

bool IsCharAllowed(QChar c, int inputClass) {
    // The mask drops field-only bits such as kInputEmptyOk (0x10000), which core's filter does not
    // take.
    return CBaseFormatter::IsCharAllowed(c.unicode(), static_cast<uint32_t>(inputClass) & 0xFFFFu);
}
