/*
 * Checks the unit choices held by the one shared CBaseUnits instance: how a choice spreads to
 * dependent types, what observers are told, how compound units convert and are labelled, and how
 * choices pass through a profile file and the selection dialog. Because the instance outlives each
 * test, the fixture resets it before and after. A Recorder receives messages from the moment it is
 * declared, without being registered by the test, so its place among the calls decides what it
 * counts.
 */
#include "desktop/core/base_units.h"

#include "desktop/core/profile.h"

#include "qvx_source_dir.h"
#include "test_support.h"

using coretest::S;

namespace {

struct Recorder : CBaseUnitsNotify {
    std::vector<std::pair<uint16_t, int16_t>> changed;
    int many = 0;
    void OnUnitChanged(CUnitsType type, int16_t code) override {
        changed.emplace_back(type.GetTypeId(), code);
    }
    void OnUnitsChanged() override { ++many; }
};

struct UnitsFixture : ::testing::Test {
    CBaseUnits& units = CBaseUnits::Instance();
    void SetUp() override {
        coretest::LoadTexts();
        units.ResetToDefaults();
    }
    void TearDown() override { units.ResetToDefaults(); }
};

}  // namespace

TEST_F(UnitsFixture, DefaultsAndDerivedTypes) {
    EXPECT_EQ(units.GetSelectedUnit(GasPressureRate_T::Instance()), 34);
    // A type without a choice of units answers kNoUnitCode instead of a real code.
    EXPECT_EQ(units.GetSelectedUnit(Volume_STP_T::Instance()), kNoUnitCode);
    EXPECT_EQ(units.GetSelectedUnit(Intrusion_T::Instance()), 66);
    EXPECT_EQ(units.ActiveUnits().Count(), 56);
    // Every type that offers a choice has an entry; no single-unit type has one.
    for (const CUnitsType* t : AllUnitTypes()) {
        // An index below Count() means the type has an entry; a type without one is expected to
        // answer an index at or past the end.
        bool hasEntry = units.ActiveUnits().IndexOf(*t) < units.ActiveUnits().Count();
        EXPECT_EQ(hasEntry, !t->IsSingleUnit()) << t->GetTypeId();
    }
}

TEST_F(UnitsFixture, SetUnitReachesFollowersAndTellsObserversOnce) {
    Recorder first, second;
    units.SetUnit(GasPressure_T::Instance(), 32);
    for (const CUnitsType* t : std::initializer_list<const CUnitsType*>{
             &GasVacLevel_T::Instance(), &GasPressureRate_T::Instance(),
             &GasPressureRateMin_T::Instance(), &GasOutgasRate_T::Instance(),
             &GasLogPressure_T::Instance(), &GasLnPressure_T::Instance(),
             &GasSqrtPressure_T::Instance(), &GasPressureInv_T::Instance()})
        EXPECT_EQ(units.GetSelectedUnit(*t), 32) << t->GetTypeId();
    // Eight other types changed along with the pressure, yet each observer gets a single message,
    // the one for the type that was set (id 128).
    ASSERT_EQ(first.changed.size(), 1u);
    EXPECT_EQ(first.changed[0], (std::pair<uint16_t, int16_t>{128, 32}));
    EXPECT_EQ(second.changed.size(), 1u);

    // A follower can be set alone without moving its siblings, but that lasts only until the next
    // pressure choice: the rate goes 32, 33, then 34 with the pressure.
    units.SetUnit(GasPressureRate_T::Instance(), 33);
    EXPECT_EQ(units.GetSelectedUnit(GasPressureRate_T::Instance()), 33);
    EXPECT_EQ(units.GetSelectedUnit(GasVacLevel_T::Instance()), 32);
    units.SetUnit(GasPressure_T::Instance(), 34);
    EXPECT_EQ(units.GetSelectedUnit(GasPressureRate_T::Instance()), 34);
}

TEST_F(UnitsFixture, ObserversLeaveTheChain) {
    // Held on the heap so that it can be destroyed before the later observer, out of the usual
    // reverse order. If it stayed in the chain, the next SetUnit would call a dead object.
    auto* gone = new Recorder;
    Recorder stays;
    delete gone;
    units.SetUnit(Volume_STP_T::Instance(), 3);  // single-unit types still tell the observers
    EXPECT_EQ(stays.changed.size(), 1u);
}

TEST_F(UnitsFixture, CompoundConversionsAndScale) {
    units.SetUnit(GasPressure_T::Instance(), 32);
    CUnitsTypeList list =
        CUnitsTypeList::Combine(GasPressure_T::Instance(), Volume_STP_T::Instance());
    // The volume has a single unit and adds no factor, so the scale is the pressure's alone: 760 *
    // 0.1333224 = 101.325024, and the way back divides by the same number.
    EXPECT_NEAR(units.GetScale(list), 0.1333224, 1e-9);
    EXPECT_NEAR(units.ConvertToDisplay(760.0, list), 101.325024, 1e-6);
    EXPECT_NEAR(units.ConvertFromDisplay(101.325024, list), 760.0, 1e-6);
    // An empty list is neutral: its scale is 1 and values pass through unchanged.
    EXPECT_EQ(units.GetScale(CUnitsTypeList()), 1.0);
    EXPECT_EQ(units.ConvertToDisplay(5.0, CUnitsTypeList()), 5.0);
}

TEST_F(UnitsFixture, CompoundLabels) {
    EXPECT_TRUE(units.GetUnitsText(CUnitsTypeList(), true).IsEmpty());
    // A lone unlabelled type still names itself; among several it adds nothing.
    CUnitsTypeList circle = CUnitsTypeList::CUnitsTypeListOf(CircleArea_T::Instance());
    EXPECT_EQ(units.GetUnitsText(circle, true).Text(), CStr::CStrFromResource(1047).Text());
    CUnitsTypeList mixed =
        CUnitsTypeList::Combine(CircleArea_T::Instance(), GasPressure_T::Instance());
    EXPECT_EQ(units.GetUnitsText(mixed, true).Text(), u"mmHg");
    CUnitsTypeList two =
        CUnitsTypeList::Combine(Volume_STP_T::Instance(), GasPressure_T::Instance());
    // The pressure label comes first although the volume was passed first, so label order does not
    // follow argument order. The flag picks the short symbol or the long name of the volume unit.
    EXPECT_EQ(units.GetUnitsText(two, true).Text(), u"mmHg\u00B7cm\u00B3/g STP");
    EXPECT_EQ(units.GetUnitsText(two, false).Text(), u"mmHg\u00B7Cubic centimeters STP per gram");
    // A label that begins with a slash joins without a dot.
    StringTable::Set(1163, S("/cm³ STP"));
    CUnitsTypeList slash =
        CUnitsTypeList::Combine(GasAmountAdsorbedAbs_T::Instance(), Energy_T::Instance());
    EXPECT_EQ(units.GetUnitsText(slash, true).Text(), u"J/cm\u00B3 STP");
    coretest::LoadTexts();
    // The language table is shared by the whole program. Loading the file replaces the table, so
    // the text set above for 1163 does not reach later tests.
    StringTable::Load(std::string(QVX_SOURCE_DIR) + "/desktop/resources/texts-en.tsv");
}

TEST_F(UnitsFixture, ProfileRoundTripAndForeignNames) {
    coretest::ScratchDir dir;
    CStr ini = CStr::FromUtf8(dir.File("6573.INI"));
    units.SetUnit(GasPressure_T::Instance(), 33);
    units.SetUnit(AbsTemp_T::Instance(), 53);
    units.SaveToProfile(ini);
    std::string text = coretest::ReadText(ini.ToUtf8());
    EXPECT_NE(text.find("GasPressure=mbar"), std::string::npos) << text;
    EXPECT_NE(text.find("GasPressureRate=mbar/min"), std::string::npos)
        << text;  // the later type wins

    // Back to the default 34 first, so the 33 found below can only have come from the file.
    units.ResetToDefaults();
    units.LoadFromProfile(ini);
    EXPECT_EQ(units.GetSelectedUnit(GasPressure_T::Instance()), 33);
    EXPECT_EQ(units.GetSelectedUnit(GasVacLevel_T::Instance()), 33);
    EXPECT_EQ(units.GetSelectedUnit(AbsTempInternalC_T::Instance()), 53);

    // A name of another language (or an empty value) keeps the current choice.
    CProfileFile(ini).WriteStringIn(CProfileFile::kPrivate, S("GasPressure"), S("Millibar (de)"));
    CProfileFile(ini).WriteStringIn(CProfileFile::kPrivate, S("AbsTemp"), S(""));
    units.ResetToDefaults();
    units.LoadFromProfile(ini);
    // The reset put the defaults back before loading, so the choices kept here are the defaults 34
    // and 54, not the 33 and 53 saved earlier.
    EXPECT_EQ(units.GetSelectedUnit(GasPressure_T::Instance()), 34);
    EXPECT_EQ(units.GetSelectedUnit(AbsTemp_T::Instance()), 54);
    // A missing file keeps the defaults.
    units.LoadFromProfile(CStr::FromUtf8(dir.File("none.INI")));
    EXPECT_EQ(units.GetSelectedUnit(GasPressure_T::Instance()), 34);
}

TEST_F(UnitsFixture, SelectionAppliesAtOnceAndCancelRestores) {
    static bool registered = false;
    // The registration goes into the shared instance, so a repeated run in the same process must
    // not register the template again.
    if (!registered) {
        auto groups = CBaseUnits::StandardSelectionGroups();
        units.RegisterSelectionDialog(CBaseUnits::kSelectionTemplateId,
                                      static_cast<uint16_t>(groups.size()), groups.data());
        registered = true;
    }
    units.SetUnit(GasPressure_T::Instance(), 37);  // psi: not among the group's buttons
    Recorder obs;
    CUnitSelection sel(units);
    ASSERT_EQ(sel.Shown().size(), 7u);
    EXPECT_EQ(sel.Shown()[3], 0);  // first button shown
    EXPECT_EQ(sel.Shown()[5], 0);  // kelvin, button 0
    sel.Shown()[5] = 1;            // Celsius
    sel.OnSelectionChanged();
    EXPECT_EQ(units.GetSelectedUnit(AbsTemp_T::Instance()), 53);
    // Button 0 is merely shown for psi. Applying compares with what was shown at opening, so a
    // group nobody touched keeps its unit.
    EXPECT_EQ(units.GetSelectedUnit(GasPressure_T::Instance()),
              37);  // untouched group applies nothing
    EXPECT_EQ(obs.many, 1);
    EXPECT_EQ(obs.changed.size(), 1u);

    obs.changed.clear();
    sel.OnCancelRequest();
    EXPECT_EQ(units.GetSelectedUnit(AbsTemp_T::Instance()), 54);
    // Cancelling applies the button that each of the seven groups showed at opening, hence seven
    // change messages. The pressure had shown its first button, so it ends at 32.
    EXPECT_EQ(units.GetSelectedUnit(GasPressure_T::Instance()), 32);  // first button's code
    EXPECT_EQ(obs.many, 2);
    EXPECT_EQ(obs.changed.size(), 7u);
}
