// The acceptance-band options form: the plot boxes, and the reference quantity typed only while
// the scaled plot is drawn and only within 10 to 2,000.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "desktop/core/base_units.h"
#include "desktop/editors/surface_area/acceptance_band_editor.h"

namespace {

// Widgets need a QApplication, so the first call makes one and later calls reuse it. The arguments
// are static because QApplication keeps referring to argc and argv for as long as it lives.
void BandEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterManuIsothermEditorTemplates();
}

// Looks a control up by its object name, "ctl" and the id; the result is null if there is none or
// it is of another widget type.
template <typename W>
W* BandControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

}  // namespace

TEST(ManuIsothermEditor, TheReferenceQuantityFollowsTheScaledPlotAndItsRange) {
    BandEditorApp();
    CManuIsothermReport type;
    // Entry 1 is the scaled plot, which starts off so that the reference box is disabled until the
    // click below.
    type.plotSelected = {1, 0, 0, 1};
    type.referenceValue = 400;
    CManuIsothermEditor ed(CManuIsothermReport::kEditorTemplate, nullptr, type);
    ed.GetWnd()->show();
    auto* reference = BandControl<QLineEdit>(ed, kCtlBandReference);
    ASSERT_NE(reference, nullptr);
    EXPECT_FALSE(reference->isEnabled()) << "the scaled plot is off";
    BandControl<QAbstractButton>(ed, kCtlBandPlot2)->click();
    EXPECT_EQ(type.plotSelected[1], 1);
    ASSERT_TRUE(reference->isEnabled());

    struct SCase {
        const char* text;
        bool accepted;
    };
    // Both ends of the range are accepted, and the refused values lie just outside them.
    for (const SCase& c :
         {SCase{"10", true}, SCase{"2000", true}, SCase{"9.99", false}, SCase{"2000.5", false}}) {
        reference->setFocus();
        // Selecting everything makes the typed text replace the previous case's text instead of
        // adding to it.
        reference->selectAll();
        QTest::keyClicks(reference, c.text);
        // The entry is judged when the box loses focus; sending the event directly spares the test
        // from moving the real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(reference, &out);
        CMMField* field = ed.FindField(kCtlBandReference);
        EXPECT_EQ(!field->HasError(), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(type.referenceValue, std::stod(c.text)) << c.text;
        }
    }
    BandControl<QAbstractButton>(ed, kCtlBandOverlays)->click();
    EXPECT_EQ(type.drawOverlays, 0);
    // By now the plot, the overlays and the reference have all changed, so the three checks below
    // cover each kind of edit.
    ed.Revert();
    EXPECT_EQ(type.plotSelected[1], 0) << "revert restores the state at opening";
    EXPECT_EQ(type.drawOverlays, 1);
    EXPECT_DOUBLE_EQ(type.referenceValue, 400);
}

TEST(ManuIsothermEditor, TheReferenceQuantityIsTypedAndShownInTheAnalystsUnit) {
    // 400 cm3/g STP shows as 17.8459 mmol/g; 18 mmol/g typed is 18 x 22.414 = 403.45 cm3/g STP
    // (22.414 cm3 STP per mmol), not 18 cm3/g STP.
    BandEditorApp();
    // The unit selection is shared by the whole process, so the old unit is remembered here and
    // put back at the end.
    CBaseUnits& units = CBaseUnits::Instance();
    const int16_t was = units.GetSelectedUnit(GasAmountAdsorbed_T::Instance());
    units.SetUnit(GasAmountAdsorbed_T::Instance(), 26);
    CManuIsothermReport type;
    type.plotSelected = {0, 1, 0, 0};
    type.referenceValue = 400;
    {
        // The inner block destroys the form before the unit is put back.
        CManuIsothermEditor ed(CManuIsothermReport::kEditorTemplate, nullptr, type);
        ed.GetWnd()->show();
        auto* reference = BandControl<QLineEdit>(ed, kCtlBandReference);
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->text().trimmed(), QStringLiteral("17.84591"));
        auto* unit = BandControl<QLabel>(ed, kCtlBandReferenceUnits);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->text(), QStringLiteral("mmol/g"));
        reference->setFocus();
        reference->selectAll();
        QTest::keyClicks(reference, "18");
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(reference, &out);
        EXPECT_FALSE(ed.FindField(kCtlBandReference)->HasError());
        // The report holds cm3/g STP whatever unit is shown. The tolerance of 0.01 allows for
        // rounding in the conversion factor, while an unconverted 18 would be far off.
        EXPECT_NEAR(type.referenceValue, 18 * 22.413969, 0.01);
    }
    units.SetUnit(GasAmountAdsorbed_T::Instance(), was);
}
