// The user's choice of unit per unit type, with the types that follow another type, the
// conversions between base units and chosen units (also for compound units), the unit labels, the
// choices' place in the settings file and the observers told of changes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/core/units.h"

constexpr uint16_t kNoDerived = 0xFFFF;

class CActiveUnit {
public:
    CActiveUnit(const CUnitsType& type, int16_t code) : m_type(type), m_code(code) {}
    virtual ~CActiveUnit() = default;

    CUnitsType m_type;
    int16_t m_code;
    uint16_t m_firstDerived = kNoDerived;
    uint16_t m_nextDerived = kNoDerived;
};

class CActiveUnitsArray {
public:
    CActiveUnitsArray();
    // The entry of a type; the spare entry (no unit, no derived types) when it has none.
    CActiveUnit& Find(const CUnitsType& type);
    // Index of the type's entry, or the number of entries.
    uint16_t IndexOf(const CUnitsType& type) const;
    // Gives the entry's code to the types that follow it (one level).
    void PropagateToDerived(uint16_t index);
    CActiveUnit& At(uint16_t index);
    uint16_t Count() const { return static_cast<uint16_t>(m_units.size()); }
    void Append(const CActiveUnit& unit) { m_units.push_back(unit); }

private:
    std::vector<CActiveUnit> m_units;
    CActiveUnit m_spare;
};

// One radio group of the unit selection dialog.
struct SUnitSelGroup {
    const CUnitsType* type;
    uint16_t firstControlId;
    uint16_t count;
    int16_t codes[8];
};

class CBaseUnitsNotify;

class CBaseUnits {
public:
    static CBaseUnits& Instance();
    virtual ~CBaseUnits() = default;

    // The chosen code, or kNoUnitCode for a type without an entry (every single-unit type).
    int16_t GetSelectedUnit(const CUnitsType& type) const;
    // Changes one type's choice (and the types that follow it) and tells the observers.
    void SetUnit(const CUnitsType& type, int16_t code);
    double GetScale(const CUnitsTypeList& list) const;
    double ConvertToDisplay(double value, const CUnitsTypeList& list) const;
    double ConvertFromDisplay(double value, const CUnitsTypeList& list) const;
    void FormatUnitsText(CStr& out, const CUnitsTypeList& list, bool label) const;
    CStr GetUnitsText(const CUnitsTypeList& list, bool label) const;

    void SetDefaultUnit(const CUnitsType& type, int16_t code);
    void AddDerivedType(const CUnitsType& derived, const CUnitsType& base);

    // The selection dialog: its template and groups, registered once by the shell; the opener is
    // what the form framework supplies to show it (menu command 1100).
    void RegisterSelectionDialog(uint16_t templateId, uint16_t count, const SUnitSelGroup* groups);
    void SetSelectionDialogOpener(std::function<void(CBaseUnits&)> opener) {
        m_opener = std::move(opener);
    }
    bool OnUnitsCommand();
    uint16_t GetSelectionTemplateId() const { return m_templateId; }
    const std::vector<SUnitSelGroup>& GetSelectionGroups() const { return m_groups; }

    // The choices in section "private" of a settings file.
    void LoadFromProfile(const CStr& settingsPath);
    void SaveToProfile(const CStr& settingsPath) const;

    // Back to the default choices (start-up state; tests).
    void ResetToDefaults();

    CActiveUnitsArray& ActiveUnits() { return m_active; }

    // Observers.
    static void NotifyUnitChanged(const CUnitsType& type, int16_t code);
    static void NotifyUnitsChanged();

    // The default selection dialog groups (template 5375) that the shell registers.
    static std::vector<SUnitSelGroup> StandardSelectionGroups();
    static constexpr uint16_t kSelectionTemplateId = 5375;
    static constexpr uint16_t kUnitsCommandId = 1100;

private:
    CBaseUnits();

    CActiveUnitsArray m_active;
    uint16_t m_templateId = 0;
    std::vector<SUnitSelGroup> m_groups;
    std::function<void(CBaseUnits&)> m_opener;
};

// Objects that hear of unit changes; constructing one joins the process-wide chain at its head.
class CBaseUnitsNotify {
public:
    CBaseUnitsNotify();
    CBaseUnitsNotify(const CBaseUnitsNotify&);
    // An observer's place in the observer list is its own: assignment copies nothing, so it is
    // also safe on itself.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
    CBaseUnitsNotify& operator=(const CBaseUnitsNotify&) { return *this; }
    virtual ~CBaseUnitsNotify();
    // Every observer of the program overrides this form; the handle is a small copy.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void OnUnitChanged(CUnitsType type, int16_t code) {
        (void)type;
        (void)code;
    }
    virtual void OnUnitsChanged() {}

private:
    friend class CBaseUnits;
    CBaseUnitsNotify* m_next = nullptr;
};

// What the unit selection dialog does, without its window: the button shown per group, the one
// last applied and the one at opening. The dialog of the form framework binds its radio groups
// to Shown() and calls OnSelectionChanged and OnCancelRequest.
class CUnitSelection {
public:
    explicit CUnitSelection(CBaseUnits& units);
    std::vector<uint16_t>& Shown() { return m_shown; }
    const std::vector<uint16_t>& Applied() const { return m_applied; }
    const std::vector<uint16_t>& AtOpening() const { return m_opening; }
    // Applies every group whose shown button changed; tells the observers once. Answers handled.
    bool OnSelectionChanged();
    // Restores the choices at opening; answers true (the dialog may close).
    bool OnCancelRequest();

private:
    CBaseUnits& m_units;
    std::vector<uint16_t> m_shown, m_applied, m_opening;
};
