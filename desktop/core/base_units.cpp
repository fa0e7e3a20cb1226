/*
 * Holds one chosen unit code per unit type and converts, labels, stores and announces by these
 * choices. The table is filled with the independent types first, then with the types that follow
 * one of them, linked by table index, so entries may be appended but not moved or removed singly.
 * SetUnit changes an entry, copies its code to the followers and calls the observer chain;
 * conversions and texts look the code up on each call. The dialog logic at the end turns button
 * numbers into codes and goes through SetUnit both to apply and to cancel. Nothing here locks.
 */
#include "desktop/core/base_units.h"

#include "desktop/core/profile.h"

namespace {

// A function-local static, so an observer that is a global of another source file can join the
// chain before this file's own globals would be initialised.
CBaseUnitsNotify*& ChainHead() {
    static CBaseUnitsNotify* head = nullptr;
    return head;
}

}  // namespace

// ---- CActiveUnitsArray ----

CActiveUnitsArray::CActiveUnitsArray() : m_spare(InvalidUnits_T::Instance(), kNoUnitCode) {}

// On a miss the spare entry is rebuilt first, so whatever a caller wrote into it earlier is gone.
// All misses share that one object, and a reference to a real entry is valid only until the next
// Append.
CActiveUnit& CActiveUnitsArray::Find(const CUnitsType& type) {
    uint16_t i = IndexOf(type);
    if (i >= m_units.size() || type.IsSingleUnit()) {
        m_spare = CActiveUnit(InvalidUnits_T::Instance(), kNoUnitCode);
        return m_spare;
    }
    return m_units[i];
}

uint16_t CActiveUnitsArray::IndexOf(const CUnitsType& type) const {
    for (size_t i = 0; i < m_units.size(); ++i)
        if (m_units[i].m_type.IsSameType(type)) return static_cast<uint16_t>(i);
    return static_cast<uint16_t>(m_units.size());
}

CActiveUnit& CActiveUnitsArray::At(uint16_t index) {
    if (index >= m_units.size()) {
        m_spare = CActiveUnit(InvalidUnits_T::Instance(), kNoUnitCode);
        return m_spare;
    }
    return m_units[index];
}

// Only the direct followers get the code; a follower's own chain is not walked.
void CActiveUnitsArray::PropagateToDerived(uint16_t index) {
    if (index >= m_units.size()) return;
    int16_t code = m_units[index].m_code;
    // The chain ends at an index of 32768 or more; a bound on the steps guards a damaged chain.
    size_t steps = 0;
    for (uint16_t i = m_units[index].m_firstDerived;
         i < 0x8000 && i < m_units.size() && steps <= m_units.size();
         i = m_units[i].m_nextDerived, ++steps)
        m_units[i].m_code = code;
}

// ---- CBaseUnits ----

CBaseUnits& CBaseUnits::Instance() {
    // Allocated once and not deleted, so objects destroyed late at exit can still ask for units.
    static CBaseUnits* instance = new CBaseUnits();
    return *instance;
}

CBaseUnits::CBaseUnits() {
    RegisterAllUnitTypes();
    ResetToDefaults();
}

void CBaseUnits::ResetToDefaults() {
    // Starting from an empty array also discards the follower links, which are rebuilt below.
    // Registered dialog groups and the opener stay, and observers are not told.
    m_active = CActiveUnitsArray();
    struct Default {
        const CUnitsType& type;
        int16_t code;
    };
    const Default defaults[] = {
        {SmallLength_T::Instance(), 0},
        {CircleArea_T::Instance(), 2},
        {RelationValue_T::Instance(), 4},
        {Cumulative_T::Instance(), 7},
        {Pressure_T::Instance(), 12},
        {GaugePressure_T::Instance(), 12},
        {PressureRate_T::Instance(), 12},
        {Viscosity_T::Instance(), 19},
        {GasAmountAdsorbed_T::Instance(), 27},
        {BJHPoreDim_T::Instance(), 29},
        {GasPressure_T::Instance(), 34},
        {GasPressureSym_T::Instance(), 39},
        {AbsTemp_T::Instance(), 54},
        {AbsAnlTemp_T::Instance(), 57},
        {LengthVolume_T::Instance(), 58},
        {VolumeAbsolute_T::Instance(), 60},
        {VolumeSpecific_T::Instance(), 62},
        {Length_cm_T::Instance(), 47},
        {Area_cm_T::Instance(), 49},
        {Volume_cm_T::Instance(), 51},
        {Force_T::Instance(), 46},
        {Height_T::Instance(), 48},
        {Intrusion_T::Instance(), 66},
    };
    for (const auto& d : defaults) SetDefaultUnit(d.type, d.code);

    struct Derived {
        const CUnitsType& derived;
        const CUnitsType& base;
    };
    const Derived derived[] = {
        {SmallLength_Inv_T::Instance(), SmallLength_T::Instance()},
        {SmallLength_Sqr_T::Instance(), SmallLength_T::Instance()},
        {CircleArea_Inv_T::Instance(), CircleArea_T::Instance()},
        {Cumulative_Std_T::Instance(), Cumulative_T::Instance()},
        {Cumulative_Sieve_T::Instance(), Cumulative_T::Instance()},
        {Pressure_Inv_T::Instance(), Pressure_T::Instance()},
        {Pressure_Inv_Sqr_T::Instance(), Pressure_T::Instance()},
        {GasVacLevel_T::Instance(), GasPressure_T::Instance()},
        {GasPressureRate_T::Instance(), GasPressure_T::Instance()},
        {GasPressureRateMin_T::Instance(), GasPressure_T::Instance()},
        {GasOutgasRate_T::Instance(), GasPressure_T::Instance()},
        {GasLogPressure_T::Instance(), GasPressure_T::Instance()},
        {GasLnPressure_T::Instance(), GasPressure_T::Instance()},
        {GasSqrtPressure_T::Instance(), GasPressure_T::Instance()},
        {GasPressureInv_T::Instance(), GasPressure_T::Instance()},
        {AbsTempRate_T::Instance(), AbsTemp_T::Instance()},
        {AbsTempInternalC_T::Instance(), AbsTemp_T::Instance()},
        {GasLogAmountAdsorbed_T::Instance(), GasAmountAdsorbed_T::Instance()},
        {GasAmountAdsorbedAbs_T::Instance(), GasAmountAdsorbed_T::Instance()},
        {GasRelativePressure_T::Instance(), GasPressureSym_T::Instance()},
        {GasInvRelativePressure_T::Instance(), GasPressureSym_T::Instance()},
        {GasAmountAdsorbedInv_T::Instance(), GasAmountAdsorbed_T::Instance()},
        {BJHPoreDim_Inv_T::Instance(), BJHPoreDim_T::Instance()},
        {DifferentialVolume_T::Instance(), SmallLength_T::Instance()},
        {DifferentialArea_T::Instance(), SmallLength_T::Instance()},
        {GasPo_T::Instance(), GasPressureSym_T::Instance()},
        {GaugePressureRate_T::Instance(), GaugePressure_T::Instance()},
        {Height_Sqr_T::Instance(), Height_T::Instance()},
        {RelTemp_T::Instance(), AbsTemp_T::Instance()},
        {GasPressureInvSym_T::Instance(), GasPressureSym_T::Instance()},
        {IntrusionSpecific_T::Instance(), Intrusion_T::Instance()},
        {IntrusionEquil_T::Instance(), Intrusion_T::Instance()},
        {GasAmountPerMin_T::Instance(), GasAmountAdsorbed_T::Instance()},
    };
    // Must come after the defaults: AddDerivedType ignores a pair whose base has no entry yet, and
    // it copies the base's code as it is at that moment.
    for (const auto& d : derived) AddDerivedType(d.derived, d.base);
}

int16_t CBaseUnits::GetSelectedUnit(const CUnitsType& type) const {
    uint16_t i = m_active.IndexOf(type);
    if (i >= m_active.Count() || type.IsSingleUnit()) return kNoUnitCode;
    // At is not const, hence the cast; the index was checked above, so the spare entry is not
    // touched.
    return const_cast<CActiveUnitsArray&>(m_active).At(i).m_code;
}

// Changing an existing entry here neither reaches its followers nor tells observers; SetUnit does
// both.
void CBaseUnits::SetDefaultUnit(const CUnitsType& type, int16_t code) {
    uint16_t i = m_active.IndexOf(type);
    if (i < m_active.Count())
        m_active.At(i).m_code = code;
    else
        m_active.Append(CActiveUnit(type, code));
}

// Puts the new type at the front of its base's chain. With a base at 0 and followers appended at
// 23 and then 24, the base points to 24, 24 points to 23, and 23 keeps 0xFFFF, which ends the
// chain. A type that already has an entry is left alone.
void CBaseUnits::AddDerivedType(const CUnitsType& derived, const CUnitsType& base) {
    uint16_t b = m_active.IndexOf(base);
    if (b >= m_active.Count()) return;
    if (m_active.IndexOf(derived) < m_active.Count()) return;
    CActiveUnit entry(derived, m_active.At(b).m_code);
    entry.m_nextDerived = m_active.At(b).m_firstDerived;
    m_active.Append(entry);
    // The base is fetched anew by index, because Append may move the entries and leave an earlier
    // reference dangling.
    m_active.At(b).m_firstDerived = static_cast<uint16_t>(m_active.Count() - 1);
}

// The code is stored as given, so it must be one of the type's own.
void CBaseUnits::SetUnit(const CUnitsType& type, int16_t code) {
    if (!type.IsSingleUnit()) {
        for (uint16_t i = 0; i < m_active.Count(); ++i) {
            if (m_active.At(i).m_type.IsSameType(type)) {
                m_active.At(i).m_code = code;
                m_active.PropagateToDerived(i);
            }
        }
    }
    // Observers hear only of the type passed in, not of its followers, and they hear even when the
    // type has no entry or the code did not change.
    NotifyUnitChanged(type, code);
}

// Multiplies the factors of the chosen units; an empty list gives 1.
double CBaseUnits::GetScale(const CUnitsTypeList& list) const {
    double scale = 1.0;
    for (const CUnitsType* t : list.Types()) scale *= t->GetUnitFactor(GetSelectedUnit(*t));
    return scale;
}

// Each type converts the result of the one before; an empty list returns the value unchanged.
double CBaseUnits::ConvertToDisplay(double value, const CUnitsTypeList& list) const {
    for (const CUnitsType* t : list.Types()) value = t->ConvertToUnit(value, GetSelectedUnit(*t));
    return value;
}

double CBaseUnits::ConvertFromDisplay(double value, const CUnitsTypeList& list) const {
    for (const CUnitsType* t : list.Types()) value = t->ConvertFromUnit(value, GetSelectedUnit(*t));
    return value;
}

// A single type gives its name even when it is not labelled; in a compound, unlabelled types and
// empty names are left out.
void CBaseUnits::FormatUnitsText(CStr& out, const CUnitsTypeList& list, bool label) const {
    out.Empty();
    auto types = list.Types();
    if (types.empty()) return;
    if (types.size() == 1) {
        types[0]->GetUnitName(out, GetSelectedUnit(*types[0]), label);
        return;
    }
    for (const CUnitsType* t : types) {
        if (!t->IsLabelled()) continue;
        CStr fragment;
        t->GetUnitName(fragment, GetSelectedUnit(*t), label);
        if (fragment.IsEmpty()) continue;
        // A fragment that starts with a slash joins directly, others with a middle dot: "N" and
        // "m" give "N·m", but "N" and "/m" give "N/m".
        if (!out.IsEmpty() && fragment.GetAt(0) != u'/') out.AppendChar(u'\u00B7');
        out.Append(fragment);
    }
}

CStr CBaseUnits::GetUnitsText(const CUnitsTypeList& list, bool label) const {
    CStr out;
    FormatUnitsText(out, list, label);
    return out;
}

// The template id is replaced but the groups are added to those already there, so registering the
// same groups twice doubles them. A null pointer adds none.
void CBaseUnits::RegisterSelectionDialog(uint16_t templateId, uint16_t count,
                                         const SUnitSelGroup* groups) {
    m_templateId = templateId;
    for (uint16_t i = 0; groups && i < count; ++i) m_groups.push_back(groups[i]);
}

// Answers handled even when no opener has been set.
bool CBaseUnits::OnUnitsCommand() {
    if (m_opener) m_opener(*this);
    return true;
}

// Reads unit names, not codes, and finds the code by comparing with the type's rows. A text that
// matches no row leaves the code as it was. Observers are not told.
void CBaseUnits::LoadFromProfile(const CStr& settingsPath) {
    CProfileFile profile(settingsPath);
    const CStr section = CProfileFile::SectionName(CProfileFile::kPrivate);
    for (uint16_t i = 0; i < m_active.Count(); ++i) {
        CActiveUnit& entry = m_active.At(i);
        const CStr& key = entry.m_type.GetConfigName();
        if (!key.IsEmpty()) {
            CStr current;
            entry.m_type.GetUnitName(current, entry.m_code, false);
            CStr stored;
            profile.ReadString(section, key, stored, 160, current);
            for (const SUnitConversion* r = entry.m_type.Rows(); r->code != kEndOfUnitTable; ++r) {
                if (CStr::CStrFromResource(r->nameId) == stored) {
                    entry.m_code = r->code;
                    break;
                }
            }
        }
        // Runs for types without a key too. A follower stands after its base in the table, so one
        // with a key of its own is read later and can replace the code it got here.
        m_active.PropagateToDerived(i);
    }
}

void CBaseUnits::SaveToProfile(const CStr& settingsPath) const {
    CProfileFile profile(settingsPath);
    auto& active = const_cast<CActiveUnitsArray&>(m_active);
    for (uint16_t i = 0; i < active.Count(); ++i) {
        const CActiveUnit& entry = active.At(i);
        const CStr& key = entry.m_type.GetConfigName();
        // Types without a settings name are not stored; a follower among them gets its code from
        // its base on loading.
        if (key.IsEmpty()) continue;
        CStr name;
        entry.m_type.GetUnitName(name, entry.m_code, false);
        profile.WriteStringIn(CProfileFile::kPrivate, key, name);
    }
}

void CBaseUnits::NotifyUnitChanged(const CUnitsType& type, int16_t code) {
    // An observer that joins during the walk becomes the new head and is not told this time. One
    // that is being told may remove itself, but must not destroy the next one, whose pointer is
    // already held.
    for (CBaseUnitsNotify* n = ChainHead(); n;) {
        CBaseUnitsNotify* next = n->m_next;  // an observer may leave the chain while told
        n->OnUnitChanged(type, code);
        n = next;
    }
}

void CBaseUnits::NotifyUnitsChanged() {
    for (CBaseUnitsNotify* n = ChainHead(); n;) {
        CBaseUnitsNotify* next = n->m_next;
        n->OnUnitsChanged();
        n = next;
    }
}

// The position of a code is the button's number in its group: for BJHPoreDim_T, button 1 stands
// for code 31 and button 2 for 30. Reordering the codes therefore changes what each button
// selects.
std::vector<SUnitSelGroup> CBaseUnits::StandardSelectionGroups() {
    return {
        {&GasAmountAdsorbed_T::Instance(), 600, 3, {26, 27, 28}},
        {&SmallLength_T::Instance(), 610, 2, {0, 1}},
        {&BJHPoreDim_T::Instance(), 620, 3, {29, 31, 30}},
        {&GasPressure_T::Instance(), 630, 3, {32, 33, 34}},
        {&GasPressureSym_T::Instance(), 640, 2, {38, 39}},
        {&AbsTemp_T::Instance(), 650, 2, {54, 53}},
        {&AbsAnlTemp_T::Instance(), 661, 2, {57, 56}},
    };
}

// ---- observers ----

CBaseUnitsNotify::CBaseUnitsNotify() : m_next(ChainHead()) {
    // m_next already holds the old head, so the observer constructed last is told first.
    ChainHead() = this;
}

// A copy joins the chain as an observer in its own right. Taking over the source's link instead
// would leave the copy outside the chain.
CBaseUnitsNotify::CBaseUnitsNotify(const CBaseUnitsNotify&) : CBaseUnitsNotify() {}

CBaseUnitsNotify::~CBaseUnitsNotify() {
    // Walks the links themselves instead of the objects, so the head needs no special case:
    // removing B from C, B, A makes C's link point to A.
    for (CBaseUnitsNotify** p = &ChainHead(); *p; p = &(*p)->m_next) {
        if (*p == this) {
            *p = m_next;
            return;
        }
    }
}

// ---- selection dialog logic ----

CUnitSelection::CUnitSelection(CBaseUnits& units) : m_units(units) {
    // The three lists run parallel to the groups. A chosen code that no button offers shows button
    // 0, and as this also counts as applied, OnSelectionChanged writes nothing until another
    // button is picked.
    for (const SUnitSelGroup& g : units.GetSelectionGroups()) {
        int16_t chosen = units.GetSelectedUnit(*g.type);
        uint16_t index = 0;
        for (uint16_t b = 0; b < g.count && b < 8; ++b) {
            if (g.codes[b] == chosen) {
                index = b;
                break;
            }
        }
        m_shown.push_back(index);
        m_applied.push_back(index);
        m_opening.push_back(index);
    }
}

bool CUnitSelection::OnSelectionChanged() {
    const auto& groups = m_units.GetSelectionGroups();
    bool changed = false;
    for (size_t i = 0; i < groups.size() && i < m_shown.size(); ++i) {
        // With GasPressure_T applied at button 2 and now shown at 0, code 32 is set in place of
        // 34. A button number beyond the group's codes is not applied.
        if (m_shown[i] != m_applied[i] && m_shown[i] < groups[i].count && m_shown[i] < 8) {
            m_units.SetUnit(*groups[i].type, groups[i].codes[m_shown[i]]);
            changed = true;
        }
        m_applied[i] = m_shown[i];
    }
    // SetUnit has already told observers of each type; this single call lets them react once to
    // the whole batch.
    if (changed) CBaseUnits::NotifyUnitsChanged();
    return true;
}

bool CUnitSelection::OnCancelRequest() {
    const auto& groups = m_units.GetSelectionGroups();
    // OnSelectionChanged writes straight into the unit table, so cancelling has to set the opening
    // codes again; it does so for unchanged groups as well.
    for (size_t i = 0; i < groups.size() && i < m_opening.size(); ++i)
        m_units.SetUnit(*groups[i].type, groups[i].codes[m_opening[i]]);
    CBaseUnits::NotifyUnitsChanged();
    return true;
}
