/*
 * Checks the unit conversions against independently stated factors, against each other, and then
 * the registry and type lists behind them. A conversion starts from a value in the type's internal
 * unit and uses the table row with the given code; the tests reach it through the Instance()
 * objects or by walking Rows() up to the end marker. Registered types and live handles are counted
 * for the whole process, so tests that read these counts first call RegisterAllUnitTypes() or run
 * in a process of their own.
 */
#include "desktop/core/units.h"

#include <cmath>
#include <set>

#include "test_support.h"

namespace {

// Factors of NIST SP 811 (Appendix B), in SI units.
constexpr double kPsiPa = 6894.757;
// Rounded to seven figures, which is enough for the 1e-5 comparisons; the 1e-12 checks further
// down spell out 133.322387415 instead.
constexpr double kMmHgPa = 133.3224;
// This value and the kgf/cm2 one below are exact by definition, so the 1e-12 checks can use them
// too.
constexpr double kAtmPa = 101325.0;
constexpr double kKgfCm2Pa = 98066.5;
constexpr double kLbfN = 4.448222;
constexpr double kInchM = 0.0254;
// Molar volume of an ideal gas at 273.15 K and 101.325 kPa, cm3/mmol.
constexpr double kStpCm3PerMmol = 22.413969;

// One expected conversion: base is in the type's internal unit, expected is the same quantity in
// the unit of code. With GasPressure_T and code 32, 760 must become 101.325, because 760 mmHg is
// one atmosphere or 101.325 kPa.
struct Case {
    const CUnitsType* type;
    int16_t code;
    double base;
    double expected;
};

// Rows with equal base and expected state that the value passes through unchanged. An inverse type
// must move the opposite way from its plain type: code 3 halves 10 to 5 for CircleArea_T and
// doubles 10 to 20 for CircleArea_Inv_T. The adsorbed amounts start from 22.413969 so that code 26
// gives 1 and code 28 gives 1000.
std::vector<Case> Cases() {
    // The root types hold the square root of a pressure, so their input is the root of one
    // atmosphere in mmHg and the results are roots as well, 1 for code 35.
    const double sqrt760 = std::sqrt(760.0);
    return {
        {&InvalidUnits_T::Instance(), 5, 3.0, 3.0},
        {&SmallLength_T::Instance(), 0, 10.0, 1.0},
        {&SmallLength_T::Instance(), 18, 10.0, 0.001},
        {&SmallLength_Sqr_T::Instance(), 0, 100.0, 1.0},
        {&SmallLength_Sqr_T::Instance(), 18, 1e8, 1.0},
        {&SmallLength_Inv_T::Instance(), 0, 1.0, 10.0},
        {&SmallLength_Inv_T::Instance(), 18, 1.0, 1e4},
        {&CircleArea_T::Instance(), 3, 10.0, 5.0},
        {&CircleArea_Inv_T::Instance(), 3, 10.0, 20.0},
        {&RelationValue_T::Instance(), 4, 0.25, 25.0},
        {&Cumulative_T::Instance(), 6, 2.0, 2.0},
        {&Cumulative_Std_T::Instance(), 7, 2.0, 2.0},
        {&Cumulative_Sieve_T::Instance(), 7, 2.0, 2.0},
        {&Volume_T::Instance(), kNoUnitCode, 2.0, 2.0},
        {&Volume_STP_T::Instance(), 14, 2.0, 2.0},
        {&Energy_T::Instance(), kSingleUnitCode, 2.0, 2.0},
        {&SurfaceArea_T::Instance(), 0, 2.0, 2.0},
        {&Pressure_T::Instance(), 12, 100.0, 100.0},
        {&Pressure_T::Instance(), 22, 100.0, 100.0 * kPsiPa},
        {&Pressure_T::Instance(), 23, 100.0, 100.0 * kPsiPa / kKgfCm2Pa},
        {&Pressure_T::Instance(), 13, 100.0, 100.0 * kPsiPa / 1e6},
        {&Pressure_T::Instance(), 21, 100.0, 100.0 * kPsiPa / 1e3},
        {&Pressure_T::Instance(), 14, 100.0, 100.0 * kPsiPa / kMmHgPa},
        {&Pressure_T::Instance(), 16, 100.0, 100.0 * kPsiPa / 100.0},
        {&Pressure_T::Instance(), 17, 100.0, 100.0 * kPsiPa / 1e5},
        {&Pressure_T::Instance(), 15, 100.0, 100.0 * kPsiPa / kAtmPa},
        {&Weight_T::Instance(), 1, 2.0, 2.0},
        {&Temperature_T::Instance(), 53, 2.0, 2.0},
        {&Time_Minutes_T::Instance(), 0, 2.0, 2.0},
        {&Time_Seconds_T::Instance(), 0, 2.0, 2.0},
        {&Time_MicroSeconds_T::Instance(), 0, 2.0, 2.0},
        {&Viscosity_T::Instance(), 20, 2.0, 2.0},
        {&PressureRate_T::Instance(), 13, 100.0, 100.0 * kPsiPa / 1e6},
        {&Pressure_Inv_T::Instance(), 13, 1.0, 1e6 / kPsiPa},
        {&Pressure_Inv_T::Instance(), 21, 1.0, 1e3 / kPsiPa},
        {&Pressure_Inv_T::Instance(), 14, 1.0, kMmHgPa / kPsiPa},
        {&Pressure_Inv_Sqr_T::Instance(), 13, 1.0, std::pow(1e6 / kPsiPa, 2)},
        {&Pressure_Inv_Sqr_T::Instance(), 21, 1.0, std::pow(1e3 / kPsiPa, 2)},
        {&Pressure_Inv_Sqr_T::Instance(), 14, 1.0, std::pow(kMmHgPa / kPsiPa, 2)},
        {&Mass_T::Instance(), 0, 2.0, 2.0},
        {&GasAmountAdsorbed_T::Instance(), 26, kStpCm3PerMmol, 1.0},
        {&GasAmountAdsorbed_T::Instance(), 28, kStpCm3PerMmol, 1000.0},
        {&GasAmountAdsorbedAbs_T::Instance(), 26, kStpCm3PerMmol, 1.0},
        {&BJHPoreDim_T::Instance(), 30, 10.0, 5.0},
        {&BJHPoreDim_T::Instance(), 31, 10.0, 10.0},
        {&GasPressure_T::Instance(), 32, 760.0, kAtmPa / 1e3},
        {&GasPressure_T::Instance(), 33, 760.0, kAtmPa / 100.0},
        {&GasPressure_T::Instance(), 35, 760.0, 1.0},
        {&GasPressure_T::Instance(), 36, 760.0, kAtmPa / 1e5},
        {&GasPressure_T::Instance(), 37, 760.0, kAtmPa / kPsiPa},
        {&GasPressureRate_T::Instance(), 36, 760.0, kAtmPa / 1e5},
        {&GasPressureRate_T::Instance(), 37, 760.0, kAtmPa / kPsiPa},
        {&GasPressureRate_T::Instance(), 32, 760.0, kAtmPa / 1e3},
        {&GasVacLevel_T::Instance(), 32, 1000.0, kMmHgPa},
        {&GasVacLevel_T::Instance(), 33, 1000.0, kMmHgPa * 10.0},
        {&GasPressureSym_T::Instance(), 38, 0.5, 0.5},
        {&AbsTemp_T::Instance(), 53, 300.0, 26.85},
        {&AbsTemp_T::Instance(), 54, 300.0, 300.0},
        {&AbsTempRate_T::Instance(), 53, 2.0, 2.0},
        {&AbsTempInternalC_T::Instance(), 54, 26.85, 300.0},
        // A logarithm taken in internal units, shown as the logarithm in the chosen unit.
        {&GasLogAmountAdsorbed_T::Instance(), 26, std::log10(2 * kStpCm3PerMmol), std::log10(2.0)},
        {&GasLogAmountAdsorbed_T::Instance(), 28, std::log10(kStpCm3PerMmol), 3.0},
        {&GasLogPressure_T::Instance(), 32, std::log10(760.0), std::log10(kAtmPa / 1e3)},
        {&GasLnPressure_T::Instance(), 37, std::log(760.0), std::log(kAtmPa / kPsiPa)},
        {&GasLnPressure_T::Instance(), 33, std::log(760.0), std::log(kAtmPa / 100.0)},
        {&GasRelativePressure_T::Instance(), 39, 0.5, 0.5},
        {&GasAmountAdsorbedInv_T::Instance(), 26, 1.0, kStpCm3PerMmol},
        {&GasAmountAdsorbedInv_T::Instance(), 28, 1.0, kStpCm3PerMmol / 1000.0},
        {&BJHPoreDim_Inv_T::Instance(), 30, 10.0, 20.0},
        {&DifferentialVolume_T::Instance(), 0, 1.0, 10.0},
        {&DifferentialArea_T::Instance(), 18, 1.0, 1e4},
        {&GasOutgasRate_T::Instance(), 32, 760.0, kAtmPa / 1e3},
        {&GasPo_T::Instance(), 38, 760.0, 760.0},
        {&freeSpaceVolume_T::Instance(), 0, 2.0, 2.0},
        {&Density_T::Instance(), 0, 2.0, 2.0},
        {&GasPressureRateMin_T::Instance(), 36, 760.0, kAtmPa / 1e5},
        {&GasPressureRateMin_T::Instance(), 33, 760.0, kAtmPa / 100.0},
        {&GasPressureInv_T::Instance(), 32, 1.0, 1e3 / kMmHgPa},
        {&GasPressureInv_T::Instance(), 33, 1.0, 100.0 / kMmHgPa},
        {&GasPressureInv_T::Instance(), 35, 1.0, kAtmPa / kMmHgPa},
        {&GasPressureInv_T::Instance(), 36, 1.0, 1e5 / kMmHgPa},
        {&GasPressureInv_T::Instance(), 37, 1.0, kPsiPa / kMmHgPa},
        {&AbsAnlTemp_T::Instance(), 56, 77.35, 77.35 - 273.15},
        {&LengthVolume_T::Instance(), 58, 2.0, 2.0},
        {&VolumeAbsolute_T::Instance(), 61, 2.0, 2.0},
        {&VolumeSpecific_T::Instance(), 65, 1.0, 1000.0},
        {&Area_T::Instance(), 0, 2.0, 2.0},
        {&Conductivity_T::Instance(), 0, 2.0, 2.0},
        {&GaugePressure_T::Instance(), 21, 10.0, 10.0 * kPsiPa / 1e3},
        {&Length_cm_T::Instance(), 48, 100.0 * kInchM, 1.0},
        {&Area_cm_T::Instance(), 50, 1e4 * kInchM * kInchM, 1.0},
        {&Volume_cm_T::Instance(), 52, 1e6 * kInchM * kInchM * kInchM, 1.0},
        {&GaugePressureRate_T::Instance(), 21, 10.0, 10.0 * kPsiPa / 1e3},
        {&Force_T::Instance(), 44, 1.0, kLbfN},
        {&Force_T::Instance(), 45, 1.0, kLbfN / 1e3},
        {&Height_T::Instance(), 24, 1.0, kInchM},
        {&Height_T::Instance(), 25, 1.0, kInchM * 1e3},
        {&Height_T::Instance(), 47, 1.0, kInchM * 1e2},
        {&Height_Sqr_T::Instance(), 24, 1.0, kInchM * kInchM},
        {&Height_Sqr_T::Instance(), 47, 1.0, kInchM * kInchM * 1e4},
        {&Percentage_T::Instance(), 0, 2.0, 2.0},
        {&GasSqrtPressure_T::Instance(), 32, sqrt760, std::sqrt(kAtmPa / 1e3)},
        {&GasSqrtPressure_T::Instance(), 33, sqrt760, std::sqrt(kAtmPa / 100.0)},
        {&GasSqrtPressure_T::Instance(), 35, sqrt760, 1.0},
        {&GasSqrtPressure_T::Instance(), 36, sqrt760, std::sqrt(kAtmPa / 1e5)},
        {&GasSqrtPressure_T::Instance(), 37, sqrt760, std::sqrt(kAtmPa / kPsiPa)},
        {&MolarEnergy_T::Instance(), 0, 2.0, 2.0},
        {&GasFlowRate_T::Instance(), 0, 2.0, 2.0},
        {&TubeDiameter_T::Instance(), 0, 2.0, 2.0},
        {&AtomicArea_T::Instance(), 0, 2.0, 2.0},
        {&Time_Hours_T::Instance(), 0, 2.0, 2.0},
        {&RelTemp_T::Instance(), 53, 2.0, 2.0},
        {&GasInvRelativePressure_T::Instance(), 38, 2.0, 2.0},
        {&GasPressureInvSym_T::Instance(), 39, 2.0, 2.0},
        {&Intrusion_T::Instance(), 67, 1.0, 1000.0},
        {&IntrusionSpecific_T::Instance(), 67, 1.0, 1000.0},
        {&IntrusionEquil_T::Instance(), 67, 2.0, 2.0},
        {&GraphicSize_T::Instance(), 0, 2.0, 2.0},
        {&GasAmountPerMin_T::Instance(), 28, kStpCm3PerMmol, 1000.0},
        {&PercentPerMin_T::Instance(), 0, 2.0, 2.0},
        {&PercentPerMinSquared_T::Instance(), 0, 2.0, 2.0},
        {&PercentFullScale_T::Instance(), 0, 2.0, 2.0},
        {&PercentFullScalePerMin_T::Instance(), 0, 2.0, 2.0},
        {&Current_T::Instance(), 0, 2.0, 2.0},
    };
}

}  // namespace

// Compares both directions with figures that do not come from the unit tables. A round trip alone
// would not notice a wrong factor, because the same error cancels on the way back.
TEST(Units, ConversionsAgreeWithNistFactorsBothWays) {
    std::set<uint16_t> covered;
    for (const Case& c : Cases()) {
        const double there = c.type->ConvertToUnit(c.base, c.code);
        // The tolerance is relative: for 100 psi in pascals, expected 689475.7, it is about 6.9.
        // This absorbs the rounding of the constants above, and the 1e-12 floor keeps it above
        // zero if the expected value is 0.
        const double tolerance = 1e-5 * std::max(1e-12, std::fabs(c.expected));
        EXPECT_NEAR(there, c.expected, tolerance)
            << "type " << c.type->GetTypeId() << " code " << c.code;
        // Starts from the expected figure and not from the forward result, so an error in one
        // direction cannot hide one in the other.
        EXPECT_NEAR(c.type->ConvertFromUnit(c.expected, c.code), c.base,
                    1e-5 * std::max(1e-12, std::fabs(c.base)))
            << "back: type " << c.type->GetTypeId() << " code " << c.code;
        // Coverage is recorded by type id, not by code, so one row is enough to mark a type as
        // checked.
        covered.insert(c.type->GetTypeId());
    }
    // Every unit type is checked at least once.
    for (const CUnitsType* t : AllUnitTypes())
        EXPECT_TRUE(covered.count(t->GetTypeId())) << t->GetTypeId();
    // Adding a unit type means raising this count and giving the type a row in Cases().
    EXPECT_EQ(AllUnitTypes().size(), 83u);
}

TEST(Units, PoundBasedPressureRowsComeFromOneConstant) {
    // The rows of the psi-based tables must agree with each other far below display precision;
    // the megapascal and kilopascal rows once disagreed by 3.4 ppm.
    const Pressure_T& p = Pressure_T::Instance();
    // Code 22 is the pascal row. The rows below are measured against it, and only the last check
    // ties it to an absolute value.
    const double pa = p.GetUnitFactor(22);
    struct Pair {
        const char* what;
        double value;
        double expected;
    };
    // The expected side is derived from the pascal factor alone. Inverse rows turn the ratio
    // round, so 1/MPa is 1e6 / 6894.757, about 145.04, and the squared row is the square of that,
    // about 21036.
    const Pair pairs[] = {
        {"kPa = Pa / 1e3", p.GetUnitFactor(21), pa / 1e3},
        {"MPa = Pa / 1e6", p.GetUnitFactor(13), pa / 1e6},
        {"bar = Pa / 1e5", p.GetUnitFactor(17), pa / 1e5},
        {"mbar = Pa / 100", p.GetUnitFactor(16), pa / 100.0},
        {"atm = Pa / 101325", p.GetUnitFactor(15), pa / kAtmPa},
        {"mmHg = Pa / 133.322387415", p.GetUnitFactor(14), pa / 133.322387415},
        {"kgf/cm2 = Pa / 98066.5", p.GetUnitFactor(23), pa / kKgfCm2Pa},
        {"rate MPa", PressureRate_T::Instance().GetUnitFactor(13), pa / 1e6},
        {"1/MPa", Pressure_Inv_T::Instance().GetUnitFactor(13), 1e6 / pa},
        {"1/kPa", Pressure_Inv_T::Instance().GetUnitFactor(21), 1e3 / pa},
        {"1/mmHg", Pressure_Inv_T::Instance().GetUnitFactor(14), 133.322387415 / pa},
        {"1/MPa2", Pressure_Inv_Sqr_T::Instance().GetUnitFactor(13), 1e12 / (pa * pa)},
        {"1/kPa2", Pressure_Inv_Sqr_T::Instance().GetUnitFactor(21), 1e6 / (pa * pa)},
        {"gauge kPa", GaugePressure_T::Instance().GetUnitFactor(21), pa / 1e3},
        {"gauge rate kPa", GaugePressureRate_T::Instance().GetUnitFactor(21), pa / 1e3},
    };
    // Comparing the quotient with 1 makes the limit relative, so a small factor such as 0.0069 for
    // MPa is held to the same precision as 145 for 1/MPa.
    for (const Pair& c : pairs) EXPECT_NEAR(c.value / c.expected, 1.0, 1e-12) << c.what;
    // The psi is 0.45359237 kg x 9.80665 m/s2 on a square of 0.0254 m.
    EXPECT_NEAR(pa / (0.45359237 * 9.80665 / (0.0254 * 0.0254)), 1.0, 1e-12);
}

// Reaches the rows that have no entry in Cases(). It proves that the two directions undo each
// other, not that a factor is right.
TEST(Units, RoundTripEveryRowOfEveryType) {
    for (const CUnitsType* t : AllUnitTypes()) {
        for (const SUnitConversion* r = t->Rows(); r->code != kEndOfUnitTable; ++r) {
            // A zero factor would lose the value on the way out, leaving nothing to convert back;
            // the assertion ends the test at the first such row.
            ASSERT_NE(r->factor, 0.0) << t->GetTypeId() << " code " << r->code;
            double v = t->ConvertFromUnit(t->ConvertToUnit(123.456, r->code), r->code);
            EXPECT_NEAR(v, 123.456, 1e-9) << t->GetTypeId() << " code " << r->code;
        }
    }
}

TEST(Units, CelsiusOffsetIsExact) {
    // The two types apply the offset in opposite directions: one holds kelvin and subtracts it, so
    // 300 gives 26.85, the other holds Celsius and adds it, so 0 gives 273.15. The comparison
    // allows only a few units in the last place, so a rounded 273 would fail.
    EXPECT_DOUBLE_EQ(AbsTemp_T::Instance().ConvertToUnit(300.0, 53), 300.0 - 273.15);
    EXPECT_DOUBLE_EQ(AbsTempInternalC_T::Instance().ConvertToUnit(0.0, 54), 273.15);
}

TEST(Units, CodesNotOfferedAndSingleUnitTypes) {
    const Pressure_T& p = Pressure_T::Instance();
    // Pressure_T has no row for code 34. Such a code leaves the value as it is in both directions
    // and reports a factor of 1, so callers get no sign that nothing was converted.
    EXPECT_EQ(p.ConvertToUnit(5.0, 34), 5.0);
    EXPECT_EQ(p.ConvertFromUnit(5.0, 34), 5.0);
    EXPECT_EQ(p.GetUnitFactor(34), 1.0);
    CStr name(u"untouched");
    // For an unknown code the name argument is not even cleared, so a caller has to set it
    // beforehand if it needs a defined result.
    p.GetUnitName(name, 34, true);
    EXPECT_EQ(name.Text(), u"untouched");
    // A single-unit type answers with its one row, whatever code it is asked about.
    coretest::LoadTexts();
    // These codes must all give text 1065. The language table is loaded first because the labels
    // are compared as texts.
    for (int16_t code : {kNoUnitCode, int16_t(12), int16_t(34)}) {
        CStr label;
        Volume_STP_T::Instance().GetUnitName(label, code, true);
        EXPECT_EQ(label.Text(), CStr::CStrFromResource(1065).Text());
    }
}

TEST(Units, SecondRegistrationOfATypeIdKeepsTheFirst) {
    // The factor 99 and the missing row for code 21 set this table apart from the real pressure
    // table, so it shows if it is ever used.
    static const SUnitConversion other[] = {{12, 1, 1, 99.0, 0.0},
                                            {kEndOfUnitTable, 1100, 1100, 1.0, 0.0}};
    // The comma operator registers the types before the count is read. Otherwise a type first made
    // later in the test could raise the count and look like a second registration.
    size_t before = (RegisterAllUnitTypes(), CUnitsType::RegisteredTypeCount());
    // Id 114 is already held by Pressure_T, so this object becomes another handle to that entry
    // and its own rows are ignored.
    CUnitsType again(114, other, CStr(u"Other"), false, true);
    EXPECT_EQ(again.GetIndex(), Pressure_T::Instance().GetIndex());
    // Code 21 is absent from the other table, so an equal kPa factor can only come from the first
    // registration.
    EXPECT_EQ(again.GetUnitFactor(21), Pressure_T::Instance().GetUnitFactor(21));
    EXPECT_EQ(CUnitsType::RegisteredTypeCount(), before);
    EXPECT_TRUE(again.IsSameType(Pressure_T::Instance()));
}

TEST(Units, HandleCountFollowsCopies) {
    // Registering first keeps the Instance() call below from making a handle of its own between
    // the two counts.
    RegisterAllUnitTypes();
    uint16_t live = CUnitsType::LiveHandleCount();
    {
        // A copy counts as one more handle but refers to the same registered type, and leaving the
        // block gives the count back.
        CUnitsType copy(GasPressure_T::Instance());
        EXPECT_EQ(CUnitsType::LiveHandleCount(), live + 1);
        EXPECT_TRUE(copy.IsSameType(GasPressure_T::Instance()));
    }
    EXPECT_EQ(CUnitsType::LiveHandleCount(), live);
}

// Walks the tables themselves, so a new row is covered without a change here. Both of its text ids
// must be present, the name as well as the label.
TEST(Units, EveryNameAndLabelIsInTheLanguageTable) {
    coretest::LoadTexts();
    for (const CUnitsType* t : AllUnitTypes()) {
        for (const SUnitConversion* r = t->Rows(); r->code != kEndOfUnitTable; ++r) {
            EXPECT_TRUE(StringTable::Has(r->nameId)) << r->nameId;
            EXPECT_TRUE(StringTable::Has(r->labelId)) << r->labelId;
        }
        // Stored choices are found again by their name, so names within a type must differ.
        if (t->GetConfigName().IsEmpty()) continue;
        // Names are compared as displayed texts, not as ids, so two different ids with the same
        // wording fail too. Types with an empty configuration name have been skipped by then. The
        // insert returns false in its second member for a name already seen.
        std::set<std::u16string> names;
        for (const SUnitConversion* r = t->Rows(); r->code != kEndOfUnitTable; ++r)
            EXPECT_TRUE(names.insert(CStr::CStrFromResource(r->nameId).Text()).second)
                << "type " << t->GetTypeId() << " code " << r->code;
    }
}

// Insert puts a type at the front, so inserting c, b, a reads a, b, c. The order matters for the
// copies below but not for the subset checks.
TEST(UnitsTypeList, OrderContainsAndSubsets) {
    const CUnitsType& a = GasPressure_T::Instance();
    const CUnitsType& b = Volume_STP_T::Instance();
    const CUnitsType& c = SmallLength_T::Instance();
    CUnitsTypeList abc;
    abc.Insert(c);
    abc.Insert(b);
    abc.Insert(a);  // reads a, b, c
    // Turns a list into its type ids in stored order, so that comparing two results compares order
    // as well as content.
    auto ids = [](const CUnitsTypeList& l) {
        std::vector<uint16_t> out;
        for (const CUnitsType* t : l.Types()) out.push_back(t->GetTypeId());
        return out;
    };
    CUnitsTypeList copy(abc);
    // Copying reverses the order: a, b, c is read from the front and each type is put at the front
    // of the copy, which gives c, b, a.
    EXPECT_EQ(ids(copy), (std::vector<uint16_t>{c.GetTypeId(), b.GetTypeId(), a.GetTypeId()}));
    CUnitsTypeList copy2;
    copy2 = copy;
    // Assignment reverses once more, so the copy of a copy is back in the order of the first list.
    EXPECT_EQ(ids(copy2), ids(abc));
    // Assigning a list to itself must not empty it before it is read; the three types have to
    // remain.
    copy2 = copy2;
    EXPECT_EQ(copy2.GetCount(), 3);
    EXPECT_EQ(ids(CUnitsTypeList::Combine(a, b)),
              (std::vector<uint16_t>{b.GetTypeId(), a.GetTypeId()}));
    // A type combined with itself is stored once.
    EXPECT_EQ(CUnitsTypeList::Combine(a, a).GetCount(), 1);

    CUnitsTypeList empty;
    // An empty list counts as a subset of another empty list only. This differs from ordinary set
    // rules, where it would also be a subset of abc.
    EXPECT_TRUE(empty.IsSubsetOf(CUnitsTypeList()));
    EXPECT_FALSE(empty.IsSubsetOf(abc));
    EXPECT_FALSE(abc.IsSubsetOf(empty));
    EXPECT_TRUE(CUnitsTypeList::Combine(a, c).IsSubsetOf(abc));
    // Being a subset is not enough for a match: a and c are both in abc, but b is missing from the
    // other list.
    EXPECT_FALSE(abc.Matches(CUnitsTypeList::Combine(a, c)));
    EXPECT_TRUE(abc.Contains(b));
    abc.Clear();
    EXPECT_TRUE(abc.IsEmpty());
}

namespace {

// Exits 0 when the registry is made by the first handle, dropped with the last one and made
// afresh by the next registration.
void RegistryLifecycleInFreshProcess() {
    // Both ids below share these rows. The factor 2 differs from the 1 of an unknown code, so
    // reading it back shows that the row was found.
    static const SUnitConversion rows[] = {{1, 1100, 1100, 2.0, 0.0},
                                           {kEndOfUnitTable, 1100, 1100, 1.0, 0.0}};
    // Requires a process in which no handle exists yet; one unit type made earlier would turn the
    // result false here.
    bool ok = CUnitsType::LiveHandleCount() == 0;
    {
        CUnitsType a(150, rows, CStr(), true, false);
        CUnitsType b(151, rows, CStr(), true, false);
        // Indexes are handed out in order of registration, starting at 0, so id 151 gets index 1
        // here.
        ok = ok && a.GetIndex() == 0 && b.GetIndex() == 1 && b.GetUnitFactor(1) == 2.0;
    }
    // Both handles ended with the block, so the registry must be empty again and not merely
    // unused.
    ok = ok && CUnitsType::LiveHandleCount() == 0 && CUnitsType::RegisteredTypeCount() == 0;
    // Id 151 had index 1 before. Getting 0 now shows that numbering began again, which could not
    // happen if the old entries had been kept.
    CUnitsType c(151, rows, CStr(), true, false);
    ok = ok && c.GetIndex() == 0;
    // The exit code carries the result, since the parent process sees nothing else of the checks
    // made here. std::exit does not destroy local objects, so c is still a live handle at this
    // point.
    std::exit(ok ? 0 : 1);
}

}  // namespace

// The threadsafe style starts the test program anew for the child. The fast style would only fork,
// and the child would inherit the handles that earlier tests made, so the first check for zero
// handles would fail.
TEST(UnitsDeathTest, RegistryIsRebuiltAfterTheLastHandle) {
    // Runs in a fresh process, where no unit type has been made yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RegistryLifecycleInFreshProcess(), ::testing::ExitedWithCode(0), "");
}

// Since log(f * q) is log(f) + log(q), a change of unit adds a constant to a logarithm instead of
// scaling it. For 50 mmHg shown in kPa, log10 goes from 1.69897 to 0.82387, the logarithm of
// 6.66612, a shift of log10(0.1333224) or -0.87510.
TEST(Units, ALogarithmMovesByTheLogarithmOfItsUnitsFactorAndNamesThatUnit) {
    // The declared type of fn selects the double overload of std::log10 and std::log when the
    // table below is filled.
    struct SLog {
        const CUnitsType* log;
        const CUnitsType* linear;
        double (*fn)(double);
    };
    // Each logarithm is paired with the linear type it was taken from and with its own base;
    // GasLnPressure_T is the natural one, so swapping the functions would fail.
    const SLog logs[] = {
        {&GasLogAmountAdsorbed_T::Instance(), &GasAmountAdsorbed_T::Instance(), std::log10},
        {&GasLogPressure_T::Instance(), &GasPressure_T::Instance(), std::log10},
        {&GasLnPressure_T::Instance(), &GasPressure_T::Instance(), std::log},
    };
    for (const SLog& l : logs) {
        // Walks the rows of the linear type, so the logarithm type has to accept the same codes.
        for (const SUnitConversion* r = l.linear->Rows(); r->code != kEndOfUnitTable; ++r) {
            SCOPED_TRACE(testing::Message()
                         << "type " << l.log->GetTypeId() << " code " << r->code);
            // The logarithm of 50 internal units, shown in the unit, is the logarithm of 50
            // converted to that unit.
            const double q = 50.0;
            EXPECT_NEAR(l.log->ConvertToUnit(l.fn(q), r->code),
                        l.fn(l.linear->ConvertToUnit(q, r->code)), 1e-12);
            // Here 1.5 is itself a logarithm, so this checks that the shift added on the way out
            // is taken off again.
            EXPECT_NEAR(l.log->ConvertFromUnit(l.log->ConvertToUnit(1.5, r->code), r->code), 1.5,
                        1e-12);
            CStr logLabel, label;
            l.log->GetUnitName(logLabel, r->code, true);
            l.linear->GetUnitName(label, r->code, true);
            // Without this check two labels that were both left empty would pass as equal.
            EXPECT_FALSE(label.IsEmpty());
            EXPECT_EQ(logLabel, label);
        }
    }
}
