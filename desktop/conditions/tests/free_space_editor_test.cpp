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
         "Quasi-equilibrium",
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

}  // namespace
