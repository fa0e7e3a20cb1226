// The preparation page: which members its fields edit by the family's options, the heating
// switch with the degas grid, and opening without storing.
#include <gtest/gtest.h>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/prep_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/core/subset_options.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/ui/grid_field.h"

namespace {

using ctest::Bytes;
using ctest::Control;

// The fixture holds the conditions, a shortcut to their preparation part and the option flags.
// Tests set values and flags before Open, since the page decides by them which fields it offers.
class PrepPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctest::App();
        RegisterAnalysisCondTemplates();
    }
    std::unique_ptr<CGasAdsAnalysisPrepEditor> Open(unsigned templateId) {
        return std::make_unique<CGasAdsAnalysisPrepEditor>(
            templateId, nullptr, prep, cond.AdsorptivePart(334), options, nullptr, QString());
    }
    CGasAdsAnalysisCond cond;
    // A reference into cond, not a second record: what the page stores is seen through either
    // name. It has to be declared after cond, which it binds to.
    CGasAdsAnalysisPrep& prep = cond.Preparation;
    CSubsetOptions options;
};

TEST_F(PrepPageTest, OpeningStoresNothing) {
    prep.EvacuationRate = 99;  // outside the field's range, as an old file may hold it
    prep.PrepHeating = 0;
    options.SetFlag(1042, true);
    options.SetFlag(1041, true);
    // The rate of 99 would change here if the field were to clamp its value on loading, and the
    // byte comparison would show it.
    const auto before = Bytes(prep);
    auto page = Open(kPrepHeatingTemplate);
    EXPECT_EQ(Bytes(prep), before);
}

TEST_F(PrepPageTest, TheRateFieldEditsTheRateOfTheFamily) {
    struct Case {
        bool perMinute;
        const char* typed;
        double perSecond, perMinuteValue;
    };
    // Only the member of the family's own unit may change. Typing 12 per second leaves the default
    // 300 per minute alone, and typing 500 per minute leaves the default 5 per second alone.
    const Case cases[] = {{false, "12", 12, 300}, {true, "500", 5, 500}};
    for (const Case& c : cases) {
        // Both the values and the flags start afresh in each round; otherwise the second case
        // would find the 12 typed in the first instead of the default 5.
        prep.SetDefaults();
        options = CSubsetOptions();
        options.SetFlag(1041, true);
        options.SetFlag(1030, c.perMinute);
        auto page = Open(kPrepTemplate);
        ctest::Type(*page, kCtlPrepEvacRate, c.typed, kCtlPrepEvacTime);
        EXPECT_DOUBLE_EQ(prep.EvacuationRate, c.perSecond) << c.typed;
        EXPECT_DOUBLE_EQ(prep.EvacuationRatePerMinute, c.perMinuteValue) << c.typed;
        // A rate per minute goes with no vacuum, timed step or preparation option, whatever the
        // form holds.
        for (unsigned id : {kCtlVacuum, kCtlTimedStep, kCtlTimedDuration, kCtlPrepFlag})
            EXPECT_EQ(page->FindField(id) == nullptr, c.perMinute) << id;
    }
}

TEST_F(PrepPageTest, FastEvacuationDisablesRateAndPressure) {
    options.SetFlag(1041, true);
    options.SetFlag(1040, true);
    auto page = Open(kPrepTemplate);
    QWidget* rate = Control(*page, kCtlPrepEvacRate);
    QWidget* pressure = Control(*page, kCtlEvacPressure);
    // The two widgets are dereferenced below, so the test has to stop here if either is missing.
    ASSERT_TRUE(rate && pressure);
    EXPECT_TRUE(rate->isEnabled());
    // The click turns the switch on. The rate and the pressure then no longer apply, but the
    // evacuation time still does and stays enabled.
    Control<QAbstractButton>(*page, kCtlFastEvac)->click();
    EXPECT_EQ(prep.FastEvacuation, 1);
    EXPECT_FALSE(rate->isEnabled());
    EXPECT_FALSE(pressure->isEnabled());
    EXPECT_TRUE(Control(*page, kCtlPrepEvacTime)->isEnabled());
}

TEST_F(PrepPageTest, HiddenRowsFollowTheOptions) {
    auto page = Open(kPrepTemplate);
    // In Qt a child of a window that was never shown reports itself as not visible. Without this
    // call the checks for hidden rows would pass for the wrong reason and the one for the
    // evacuation time would fail.
    page->GetWnd()->show();
    // Without options 1041 and 1040 the rate and the vacuum are not shown.
    for (unsigned id : {kCtlPrepEvacRate, kCtlPrepEvacRateLabel, kCtlVacuum, kCtlVacuumLabel})
        EXPECT_FALSE(Control(*page, id)->isVisible()) << id;
    EXPECT_TRUE(Control(*page, kCtlPrepEvacTime)->isVisible());
}

// The test goes through on, off and on again, because the grid and the fields must follow the
// switch in both directions and not only when the page opens.
TEST_F(PrepPageTest, HeatingSwitchLocksTheDegasGridAndHeatingValues) {
    options.SetFlag(1042, true);
    prep.PrepHeating = 1;
    // A recognizable value, looked up again after the heating is turned off.
    prep.HeatingTargetTemperature = 120;
    auto page = Open(kPrepHeatingTemplate);
    ASSERT_NE(page->DegasGrid(), nullptr);
    EXPECT_FALSE(page->DegasGrid()->IsReadOnly());
    for (unsigned id : {kCtlHeatingTarget, kCtlHeatingRamp, kCtlPrepHoldPressure})
        EXPECT_TRUE(Control(*page, id)->isEnabled()) << id;

    Control<QAbstractButton>(*page, kCtlPrepHeating)->click();
    EXPECT_EQ(prep.PrepHeating, 0);
    EXPECT_TRUE(page->DegasGrid()->IsReadOnly());
    for (unsigned id : {kCtlHeatingTarget, kCtlHeatingRamp, kCtlPrepHoldPressure})
        EXPECT_FALSE(Control(*page, id)->isEnabled()) << id;
    EXPECT_DOUBLE_EQ(prep.HeatingTargetTemperature, 120) << "switching off keeps the values";

    Control<QAbstractButton>(*page, kCtlPrepHeating)->click();
    EXPECT_FALSE(page->DegasGrid()->IsReadOnly());
    EXPECT_TRUE(Control(*page, kCtlPrepHoldPressure)->isEnabled());
}

TEST_F(PrepPageTest, ElevatorChoiceStoresItsValueAndRevertUndoes) {
    options.SetFlag(1042, true);
    auto page = Open(kPrepHeatingTemplate);
    // Taken after opening and before the click, so Revert must bring back exactly the record the
    // user started from.
    const auto before = Bytes(prep);
    // The elevator buttons have consecutive ids and store their offset from the first, so the
    // third one stores 2.
    Control<QAbstractButton>(*page, kCtlElevatorFirst + 2)->click();
    EXPECT_EQ(prep.ElevatorOperation, 2u);
    page->Revert();
    EXPECT_EQ(Bytes(prep), before);
}

}  // namespace
