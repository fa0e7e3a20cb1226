// Kinds of physical quantity (unit types), the units each offers with factor and offset, and
// lists of unit types that form a compound unit. Values are kept in one base unit per type and
// converted only for display and input: value in a unit = base value x factor + offset.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/core/str.h"

constexpr int16_t kNoUnitCode = 32767;
constexpr int16_t kEndOfUnitTable = 32766;
constexpr int16_t kSingleUnitCode = 32765;

struct SUnitConversion {
    int16_t code;
    uint16_t nameId;   // text stored in the settings file
    uint16_t labelId;  // text shown after numbers
    double factor;
    double offset;
};

struct SUnitsControlEntry {
    uint16_t typeId;
    CStr configName;
    bool labelled;
    bool singleUnit;
    const SUnitConversion* rows;
};

// A handle naming one unit type by its index in the process-wide registry.
class CUnitsType {
public:
    // Registers the type (a second registration of a type id keeps the first one's table).
    CUnitsType(uint16_t typeId, const SUnitConversion* rows, const CStr& configName, bool labelled,
               bool singleUnit);
    CUnitsType(const CUnitsType& other);
    CUnitsType& operator=(const CUnitsType& other) = default;
    virtual ~CUnitsType();

    bool IsSameType(const CUnitsType& other) const;
    bool operator==(const CUnitsType& other) const { return IsSameType(other); }
    double GetUnitFactor(int16_t code) const;
    double ConvertToUnit(double value, int16_t code) const;
    double ConvertFromUnit(double value, int16_t code) const;
    // Loads the unit's name (label false) or label (true); untouched when the code is not offered.
    void GetUnitName(CStr& out, int16_t code, bool label) const;

    uint16_t GetIndex() const { return m_index; }
    uint16_t GetTypeId() const { return Entry().typeId; }
    bool IsSingleUnit() const { return Entry().singleUnit; }
    bool IsLabelled() const { return Entry().labelled; }
    const CStr& GetConfigName() const { return Entry().configName; }
    // The conversion rows, ending with the row of code kEndOfUnitTable.
    const SUnitConversion* Rows() const { return Entry().rows; }
    // The row used for the code, or null when the type does not offer it.
    const SUnitConversion* FindRow(int16_t code) const;
    const SUnitsControlEntry& Entry() const;

    // Live handles and registered types of the process (for checks).
    static uint16_t LiveHandleCount();
    static size_t RegisteredTypeCount();

protected:
    uint16_t m_index = 0;
};

// The no-unit rows (code 32767), shared by the spare registry entry.
extern const SUnitConversion kInvalidUnitRows[];

// Name is a class name in a declaration: it cannot take parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_DECLARE_UNIT_TYPE(Name)  \
    class Name : public CUnitsType { \
    public:                          \
        static Name& Instance();     \
                                     \
    private:                         \
        Name();                      \
    };
// NOLINTEND(bugprone-macro-parentheses)

QVX_DECLARE_UNIT_TYPE(InvalidUnits_T)
QVX_DECLARE_UNIT_TYPE(SmallLength_T)
QVX_DECLARE_UNIT_TYPE(SmallLength_Sqr_T)
QVX_DECLARE_UNIT_TYPE(SmallLength_Inv_T)
QVX_DECLARE_UNIT_TYPE(CircleArea_T)
QVX_DECLARE_UNIT_TYPE(CircleArea_Inv_T)
QVX_DECLARE_UNIT_TYPE(RelationValue_T)
QVX_DECLARE_UNIT_TYPE(Cumulative_T)
QVX_DECLARE_UNIT_TYPE(Cumulative_Std_T)
QVX_DECLARE_UNIT_TYPE(Cumulative_Sieve_T)
QVX_DECLARE_UNIT_TYPE(Volume_T)
QVX_DECLARE_UNIT_TYPE(Volume_STP_T)
QVX_DECLARE_UNIT_TYPE(Energy_T)
QVX_DECLARE_UNIT_TYPE(SurfaceArea_T)
QVX_DECLARE_UNIT_TYPE(Pressure_T)
QVX_DECLARE_UNIT_TYPE(Weight_T)
QVX_DECLARE_UNIT_TYPE(Temperature_T)
QVX_DECLARE_UNIT_TYPE(Time_Minutes_T)
QVX_DECLARE_UNIT_TYPE(Time_Seconds_T)
QVX_DECLARE_UNIT_TYPE(Time_MicroSeconds_T)
QVX_DECLARE_UNIT_TYPE(Viscosity_T)
QVX_DECLARE_UNIT_TYPE(PressureRate_T)
QVX_DECLARE_UNIT_TYPE(Pressure_Inv_T)
QVX_DECLARE_UNIT_TYPE(Pressure_Inv_Sqr_T)
QVX_DECLARE_UNIT_TYPE(Mass_T)
QVX_DECLARE_UNIT_TYPE(GasAmountAdsorbed_T)
QVX_DECLARE_UNIT_TYPE(GasAmountAdsorbedAbs_T)
QVX_DECLARE_UNIT_TYPE(BJHPoreDim_T)
QVX_DECLARE_UNIT_TYPE(GasPressure_T)
QVX_DECLARE_UNIT_TYPE(GasPressureRate_T)
QVX_DECLARE_UNIT_TYPE(GasVacLevel_T)
QVX_DECLARE_UNIT_TYPE(GasPressureSym_T)
QVX_DECLARE_UNIT_TYPE(AbsTemp_T)
QVX_DECLARE_UNIT_TYPE(AbsTempRate_T)
QVX_DECLARE_UNIT_TYPE(AbsTempInternalC_T)
QVX_DECLARE_UNIT_TYPE(GasLogAmountAdsorbed_T)
QVX_DECLARE_UNIT_TYPE(GasLogPressure_T)
QVX_DECLARE_UNIT_TYPE(GasLnPressure_T)
QVX_DECLARE_UNIT_TYPE(GasRelativePressure_T)
QVX_DECLARE_UNIT_TYPE(GasAmountAdsorbedInv_T)
QVX_DECLARE_UNIT_TYPE(BJHPoreDim_Inv_T)
QVX_DECLARE_UNIT_TYPE(DifferentialVolume_T)
QVX_DECLARE_UNIT_TYPE(DifferentialArea_T)
QVX_DECLARE_UNIT_TYPE(GasOutgasRate_T)
QVX_DECLARE_UNIT_TYPE(GasPo_T)
QVX_DECLARE_UNIT_TYPE(freeSpaceVolume_T)
QVX_DECLARE_UNIT_TYPE(Density_T)
QVX_DECLARE_UNIT_TYPE(GasPressureRateMin_T)
QVX_DECLARE_UNIT_TYPE(GasPressureInv_T)
QVX_DECLARE_UNIT_TYPE(AbsAnlTemp_T)
QVX_DECLARE_UNIT_TYPE(LengthVolume_T)
QVX_DECLARE_UNIT_TYPE(VolumeAbsolute_T)
QVX_DECLARE_UNIT_TYPE(VolumeSpecific_T)
QVX_DECLARE_UNIT_TYPE(Area_T)
QVX_DECLARE_UNIT_TYPE(Conductivity_T)
QVX_DECLARE_UNIT_TYPE(GaugePressure_T)
QVX_DECLARE_UNIT_TYPE(Length_cm_T)
QVX_DECLARE_UNIT_TYPE(Area_cm_T)
QVX_DECLARE_UNIT_TYPE(Volume_cm_T)
QVX_DECLARE_UNIT_TYPE(GaugePressureRate_T)
QVX_DECLARE_UNIT_TYPE(Force_T)
QVX_DECLARE_UNIT_TYPE(Height_T)
QVX_DECLARE_UNIT_TYPE(Height_Sqr_T)
QVX_DECLARE_UNIT_TYPE(Percentage_T)
QVX_DECLARE_UNIT_TYPE(GasSqrtPressure_T)
QVX_DECLARE_UNIT_TYPE(MolarEnergy_T)
QVX_DECLARE_UNIT_TYPE(GasFlowRate_T)
QVX_DECLARE_UNIT_TYPE(TubeDiameter_T)
QVX_DECLARE_UNIT_TYPE(AtomicArea_T)
QVX_DECLARE_UNIT_TYPE(Time_Hours_T)
QVX_DECLARE_UNIT_TYPE(RelTemp_T)
QVX_DECLARE_UNIT_TYPE(GasInvRelativePressure_T)
QVX_DECLARE_UNIT_TYPE(GasPressureInvSym_T)
QVX_DECLARE_UNIT_TYPE(Intrusion_T)
QVX_DECLARE_UNIT_TYPE(IntrusionSpecific_T)
QVX_DECLARE_UNIT_TYPE(IntrusionEquil_T)
QVX_DECLARE_UNIT_TYPE(GraphicSize_T)
QVX_DECLARE_UNIT_TYPE(GasAmountPerMin_T)
QVX_DECLARE_UNIT_TYPE(PercentPerMin_T)
QVX_DECLARE_UNIT_TYPE(PercentPerMinSquared_T)
QVX_DECLARE_UNIT_TYPE(PercentFullScale_T)
QVX_DECLARE_UNIT_TYPE(PercentFullScalePerMin_T)
QVX_DECLARE_UNIT_TYPE(Current_T)

// Creates and registers every unit type, in type-id order (start-up, so the registry is complete).
void RegisterAllUnitTypes();
// Every unit type's instance, in type-id order.
std::vector<const CUnitsType*> AllUnitTypes();

// The unit types whose product forms a compound unit. Insertion puts a type at the head, so a copy
// holds the source's types in reverse order; a type is never held twice.
class CUnitsTypeList {
public:
    CUnitsTypeList() = default;
    static CUnitsTypeList CUnitsTypeListOf(const CUnitsType& type);
    CUnitsTypeList(const CUnitsTypeList& other);
    CUnitsTypeList& operator=(const CUnitsTypeList& other) {
        if (this == &other) return *this;
        return Assign(other);
    }
    CUnitsTypeList& Assign(const CUnitsTypeList& other);
    ~CUnitsTypeList() { Clear(); }

    void Clear();
    // Puts the type at the head unless a type of its id is there already.
    void Insert(const CUnitsType& type);
    bool Contains(const CUnitsType& type) const;
    bool IsSubsetOf(const CUnitsTypeList& other) const;
    bool Matches(const CUnitsTypeList& other) const { return IsSubsetOf(other); }
    uint16_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // The types from the head on.
    std::vector<const CUnitsType*> Types() const;

    // The product a x b (reads b, a).
    static CUnitsTypeList Combine(const CUnitsType& a, const CUnitsType& b);

private:
    struct Node {
        CUnitsType type;
        Node* next;
    };
    Node* m_first = nullptr;
    uint16_t m_count = 0;
};
