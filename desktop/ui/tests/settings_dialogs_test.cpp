// The defaults dialog and the unit selection dialog on real controls.
#include "desktop/ui/settings_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"
#include "test_support.h"

namespace {
// Works for check boxes, radio buttons and push buttons alike, since click() belongs to their
// common base. The id must name a button below root.
void ClickControl(QWidget* root, int id) {
    qobject_cast<QAbstractButton*>(FindControl(root, id))->click();
}

class SettingsDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    CScopedSink sink;
};
}  // namespace

TEST_F(SettingsDialogsTest, DefaultsDialogOkTakesValuesCancelKeepsThem) {
    SGridDefaults values;
    values.horz[0] = true;
    values.majorStyle = 0;
    // RunDefaultsDialog does not return until the dialog ends, so the clicks are queued beforehand
    // and run inside its modal loop.
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        ClickControl(w, 1111);  // horizontal linear major off
        ClickControl(w, 1120);  // vertical logarithmic minor on
        ClickControl(w, 1115);  // major lines in style 1
        ClickControl(w, IDOK);
    });
    ASSERT_TRUE(RunDefaultsDialog(nullptr, values));
    EXPECT_FALSE(values.horz[0]);
    EXPECT_TRUE(values.vert[3]);
    EXPECT_EQ(values.majorStyle, 1);
    // The group for minor lines was not touched and keeps its value, although the major style went
    // from 0 to 1.
    EXPECT_EQ(values.minorStyle, 0);

    // The second run changes two controls before cancelling, so equality with this copy shows that
    // edits stay in the dialog until OK.
    const SGridDefaults before = values;
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        ClickControl(w, 1113);
        ClickControl(w, 1116);
        ClickControl(w, IDCANCEL);
    });
    EXPECT_FALSE(RunDefaultsDialog(nullptr, values));
    EXPECT_TRUE(values == before);
}

TEST_F(SettingsDialogsTest, UnitSelectionAppliesAtOnceAndCancelRestores) {
    CBaseUnits& units = CBaseUnits::Instance();
    // The units object is shared by the whole process, so an earlier test may have left another
    // selection or already registered the groups.
    units.ResetToDefaults();
    if (units.GetSelectionGroups().empty()) {
        const auto groups = CBaseUnits::StandardSelectionGroups();
        units.RegisterSelectionDialog(CBaseUnits::kSelectionTemplateId,
                                      static_cast<uint16_t>(groups.size()), groups.data());
    }
    ASSERT_EQ(units.GetSelectedUnit(GasPressure_T::Instance()), 34);
    // Declared after the reset, so that the reset is not counted. The base class does the
    // subscribing; nothing here registers the counter.
    struct Counter : CBaseUnitsNotify {
        int all = 0;
        void OnUnitsChanged() override { ++all; }
    } counter;
    InstallUnitSelectionDialog(nullptr);
    units.OnUnitsCommand();
    CDialogWindow* dlg = nullptr;
    // OnUnitsCommand hands back no window, so the dialog is looked up by template id among the
    // visible top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CDialogWindow*>(w))
            if (d->TemplateId() == CBaseUnits::kSelectionTemplateId && d->isVisible()) dlg = d;
    ASSERT_NE(dlg, nullptr);
    // Each group is named for what it chooses (not by its settings key), each button by its unit.
    std::vector<std::string> captions;
    for (int row = 0; row < 7; ++row)
        captions.push_back(GetWindowText(FindControl(dlg, 9000 + row)).toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"Quantity adsorbed", "Length", "Pore dimension",
                                                  "Pressure", "Relative pressure symbol",
                                                  "Temperature", "Analysis temperature"}));
    EXPECT_EQ(GetWindowText(FindControl(dlg, 630)).toStdString(), "kPa");
    // Button 632 stands for unit 34, the default, and button 630 for unit 32.
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(FindControl(dlg, 632))->isChecked());
    ClickControl(dlg, 630);  // kPa, applied while the dialog is open
    EXPECT_EQ(units.GetSelectedUnit(GasPressure_T::Instance()), 32);
    EXPECT_EQ(counter.all, 1);
    // Cancel has to undo a choice already in force. It puts unit 34 back and notifies again, which
    // makes the count 2.
    ClickControl(dlg, IDCANCEL);
    EXPECT_EQ(units.GetSelectedUnit(GasPressure_T::Instance()), 34);
    EXPECT_EQ(counter.all, 2);
    EXPECT_FALSE(dlg->isVisible());
    Pump();
}
