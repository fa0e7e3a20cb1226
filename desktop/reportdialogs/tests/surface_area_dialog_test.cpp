// The surface-area selector as a real dialog: the default choice and enables on opening, the
// choice of the entered area, and OK that keeps the dialog open when the file cannot be written.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "desktop/report/tests/report_test_support.h"
#include "desktop/reportdialogs/surface_area_dialog.h"

namespace {

// SetCounts(2, 1) splits the three rows into two adsorption points, at 0.1 and 0.2, and one
// desorption point at 0.9. The line count at the end of the test depends on this split.
GAD Adsorption() {
    GAD set(nullptr, nullptr);
    std::vector<CPressureData> rows(3);
    const double x[] = {0.1, 0.2, 0.9};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].ValueAt(GAD::kRelative) = x[i];
        rows[i].ValueAt(GAD::kQuantity) = 10;
    }
    set.AssignPoints(rows);
    set.SetCounts(2, 1);
    set.m_densityConversionFactor = 0.0015468;
    return set;
}

// Controls carry the object name "ctl" followed by their id. The id must belong to this dialog,
// since findChild gives null for an unknown name and the test uses the result directly.
QWidget* Ctl(CMMFormDialog& d, int id) {
    return d.GetWnd()->findChild<QWidget*>(QString("ctl%1").arg(id));
}

}  // namespace

TEST(SurfaceAreaDialog, OpensOnTheAvailableAreaAndKeepsOpenUntilTheFileIsWritten) {
    ReportTestApp();
    RegisterSurfaceAreaTemplate();
    QTemporaryDir dir;
    const GAD set = Adsorption();
    SurfaceAreaSelector rules(0, 120.5, 1.0);  // no BET area
    std::vector<CStr> warnings;
    QString output = dir.filePath("no/such/folder/t.txt");
    SurfaceAreaSelectorDlg dlg(nullptr, rules, set, 2, output);
    // Collects the warning texts, so that the count below shows that the failed OK warned exactly
    // once.
    dlg.warn = [&](const CStr& t) { warnings.push_back(t); };
    bool stayedOpen = false;
    // RunModal blocks until the dialog closes, so the steps are queued beforehand and run from its
    // event loop while the dialog is open.
    QTimer::singleShot(0, qApp, [&] {
        EXPECT_EQ(rules.areaType, SurfaceAreaSelector::kLangmuir);
        EXPECT_FALSE(Ctl(dlg, SurfaceAreaSelector::kRadioBet)->isEnabled());
        EXPECT_EQ(static_cast<QLabel*>(Ctl(dlg, kCtlAreaBetText))->text(), "--");
        EXPECT_TRUE(Ctl(dlg, kCtlAreaLangmuirText)->isEnabled());
        EXPECT_FALSE(Ctl(dlg, kCtlAreaEntered)->isEnabled());
        static_cast<QAbstractButton*>(Ctl(dlg, SurfaceAreaSelector::kRadioEntered))->click();
        EXPECT_EQ(rules.areaType, SurfaceAreaSelector::kEntered);
        EXPECT_TRUE(Ctl(dlg, kCtlAreaEntered)->isEnabled());
        EXPECT_FALSE(Ctl(dlg, kCtlAreaLangmuirText)->isEnabled());
        dlg.OnOK();
        stayedOpen = dlg.GetWnd() && dlg.GetWnd()->isVisible();
        // Ends the modal loop that the refused OK left running; without it RunModal would not
        // return.
        dlg.OnCancel();
    });
    EXPECT_FALSE(dlg.RunModal());
    EXPECT_TRUE(stayedOpen) << "a file that cannot be written keeps the dialog open";
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(rules.areaType, SurfaceAreaSelector::kLangmuir) << "Cancel puts the choice back";

    // Again with a folder that exists: OK writes the adsorption points and closes.
    output = dir.filePath("t.txt");
    SurfaceAreaSelectorDlg again(nullptr, rules, set, 2, output);
    again.warn = [&](const CStr& t) { warnings.push_back(t); };
    QTimer::singleShot(0, qApp, [&] { again.OnOK(); });
    EXPECT_TRUE(again.RunModal());
    QFile f(output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line per point: the desorption point at 0.9 is left out and there is no heading line.
    EXPECT_EQ(f.readAll().count('\n'), 2) << "the two adsorption points";
}
