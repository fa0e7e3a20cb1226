// The free-space page: the type choice enables the settings of its kind only, and edits store
// into the group.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/free_space_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"

namespace {

using ctest::Control;

TEST(FreeSpacePage, TheTypeEnablesOnlyTheSettingsOfItsKind) {
    ctest::App();
    RegisterAnalysisCondTemplates();
    CGasAdsFreespace record;
    const CGasAdsFreespace before = record;
    CGasAdsFreespaceEditor page(kFreeSpaceType1Template, nullptr, record, nullptr, QString());
    EXPECT_EQ(record.EnteredAnalysis, before.EnteredAnalysis) << "opening stores nothing";

    struct Case {
        unsigned radio;
        uint16_t type;
        const char* label;  // what the button says it selects
        std::vector<unsigned> enabled, disabled;
    };
    const Case cases[] = {
        {kCtlFreeSpaceTypeFirst,
         0,
         "Measured",
         {kCtlMeasuredSwitch, kCtlFreeSpaceEvacTime, kCtlOutgasSwitch},
         {kCtlEnteredAmbient, kCtlEnteredAnalysis, kCtlType1EvacTime}},
        {kCtlFreeSpaceTypeFirst + 1,
         1,
         "Measured, type 1",
         {kCtlType1EvacTime, kCtlType1Ambient, kCtlType1Analysis},
         {kCtlMeasuredSwitch, kCtlEnteredAmbient}},
        {kCtlFreeSpaceTypeFirst + 2,
         2,
         "Entered",
         {kCtlEnteredAmbient, kCtlEnteredAnalysis},
         {kCtlFreeSpaceEvacTime, kCtlOutgasSwitch, kCtlType1Analysis}},
        {kCtlFreeSpaceTypeFirst + 3,
         3,
         "Quasi-equilibrium (no reference data here: the entered free space is used)",
         {},
         {kCtlEnteredAmbient, kCtlMeasuredSwitch, kCtlType1Ambient}},
        // "Calculated" is the free space calculated from the sample tube, type 4 (type 3, the
        // quasi-equilibrium one, left the isotherm of such a run at 0).
        {kCtlFreeSpaceTypeFirst + 4,
         4,
         "Calculated",
         {},
         {kCtlEnteredAmbient, kCtlMeasuredSwitch, kCtlType1Ambient}},
    };
    for (const Case& c : cases) {
        auto* radio = Control<QAbstractButton>(page, c.radio);
        ASSERT_NE(radio, nullptr) << c.radio;
        EXPECT_EQ(radio->text().toStdString(), c.label);
        radio->click();
        EXPECT_EQ(record.Type, c.type);
        for (unsigned id : c.enabled) {
            ASSERT_NE(Control(page, id), nullptr) << id;
            EXPECT_TRUE(Control(page, id)->isEnabled()) << "type " << c.type << " control " << id;
        }
        for (unsigned id : c.disabled) {
            ASSERT_NE(Control(page, id), nullptr) << id;
            EXPECT_FALSE(Control(page, id)->isEnabled()) << "type " << c.type << " control " << id;
        }
    }
}

TEST(FreeSpacePage, TheOutgasDurationFollowsItsSwitch) {
    ctest::App();
    RegisterAnalysisCondTemplates();
    CGasAdsFreespace record;
    record.OutgasTest = 0;
    CGasAdsFreespaceEditor page(kFreeSpaceTemplate, nullptr, record, nullptr, QString());
    EXPECT_EQ(Control(page, kCtlType1EvacTime), nullptr) << "the plain form has no second set";
    QWidget* duration = Control(page, kCtlOutgasDuration);
    ASSERT_NE(duration, nullptr);
    EXPECT_FALSE(duration->isEnabled());
    Control<QAbstractButton>(page, kCtlOutgasSwitch)->click();
    EXPECT_EQ(record.OutgasTest, 1);
    EXPECT_TRUE(duration->isEnabled());
}

// The measured free space's switches are carried out only with the measured type: under any
// other type they show greyed and unticked, and the record keeps what they hold for when the
// measured type comes back.
TEST(FreeSpacePage, TheMeasuredSwitchesShowUntickedUnderAnotherType) {
    ctest::App();
    RegisterAnalysisCondTemplates();
    CGasAdsFreespace record;
    record.MeasuredSwitch = 1;
    record.OutgasTest = 1;
    record.Type = 4;
    CGasAdsFreespaceEditor page(kFreeSpaceTemplate, nullptr, record, nullptr, QString());
    auto* measured = Control<QAbstractButton>(page, kCtlMeasuredSwitch);
    auto* outgas = Control<QAbstractButton>(page, kCtlOutgasSwitch);
    ASSERT_TRUE(measured && outgas);
    for (uint16_t type : {uint16_t{4}, uint16_t{2}, uint16_t{0}, uint16_t{3}}) {
        SCOPED_TRACE(type);
        if (type != 4) Control<QAbstractButton>(page, kCtlFreeSpaceTypeFirst + type)->click();
        const bool measuredType = type == 0;
        EXPECT_EQ(measured->isEnabled(), measuredType);
        EXPECT_EQ(measured->isChecked(), measuredType);
        EXPECT_EQ(outgas->isChecked(), measuredType);
        for (unsigned id : {kCtlMeasuredSwitch, kCtlOutgasSwitch}) page.FindField(id)->Commit();
        EXPECT_EQ(record.MeasuredSwitch, 1) << "the record keeps the switch";
        EXPECT_EQ(record.OutgasTest, 1);
    }
    // Under the measured type the box is the user's again.
    Control<QAbstractButton>(page, kCtlFreeSpaceTypeFirst)->click();
    measured->click();
    EXPECT_EQ(record.MeasuredSwitch, 0);
    EXPECT_FALSE(measured->isChecked());
}

}  // namespace
