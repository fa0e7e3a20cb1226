// The controls a report's script declares appear on the form, and what the user sets there
// reaches the script at the next run; Cancel puts the values back.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QListWidget>

#include "desktop/python/editors/udr_controls_dialog.h"
#include "desktop/python/udr_type.h"
#include "desktop/report/gas_ads_data.h"

// The scripts of these tests start the embedded interpreter, which the leak checker cannot
// follow into (see the Python tests' suppressions for the reason).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    // Qt's font set-up keeps its fontconfig objects for the life of the program.
    return "leak:libpython3.11.so\nleak:_multiarray_umath\nleak:libfontconfig\n";
}

namespace {

void App() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "udr_editors_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

const char* kScript =
    "control('Options')\n"
    "control.add_numeric(id='width', value=2.0, label='Width', minval=0, maxval=10)\n"
    "control.add_checkbox(id='smooth', value=False)\n"
    "control.add_checklistbox(id='pick', value=[('BET', True), ('t-Plot', False)], label='Use')\n"
    "control.done()\n"
    "summary('S').add('w', ['width'], [control.getvalue('width')])\n"
    "summary.add('s', ['smooth'], [control.getvalue('smooth')])\n"
    "summary.add('p', ['pick'], [str(control.getvalue('pick'))])\n";

struct SReport {
    ZEveZad::CUDRType type;
    GADList sets;
    SReport() {
        auto set = std::make_unique<GAD>(nullptr, nullptr);
        CPressureData r;
        r.ValueAt(GAD::kRelative) = 0.1;
        set->AssignPoints({r});
        set->SetCounts(1, 0);
        sets.InsertAt(0, std::move(set));
        auto state = type.GetGasAdsState();
        state->Configs[0]->Enabled = 1;
        state->Configs[0]->Title = CStr(u"Custom");
        state->Configs[0]->ScriptId =
            state->Scripts->Add(CStr(u"Controls"), CStr::FromUtf8(kScript));
    }
    CStr Value(int section) {
        auto summary = type.GetGasAdsState()->SubReports[0]->GetSummary(0);
        return summary ? summary->sections[static_cast<size_t>(section)].rows[0].second : CStr();
    }
};

TEST(UDRControlsDialog, DeclaredControlsAppearAndTheirValuesReachTheNextRun) {
    App();
    SReport report;
    ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
    EXPECT_EQ(report.Value(0), u"2.0");
    {
        CUDRControlsDialog dialog(nullptr, report.type, 0);
        ASSERT_TRUE(dialog.HasControls());
        dialog.show();
        auto* width = qobject_cast<QDoubleSpinBox*>(dialog.FieldOf(CStr(u"width")));
        auto* smooth = qobject_cast<QCheckBox*>(dialog.FieldOf(CStr(u"smooth")));
        auto* pick = qobject_cast<QListWidget*>(dialog.FieldOf(CStr(u"pick")));
        ASSERT_TRUE(width && smooth && pick);
        EXPECT_EQ(width->maximum(), 10.0);
        EXPECT_EQ(pick->count(), 2);
        EXPECT_EQ(pick->item(0)->checkState(), Qt::Checked);
        width->selectAll();
        QTest::keyClicks(width, "4.5");
        QTest::keyClick(smooth, Qt::Key_Space);
        pick->item(1)->setCheckState(Qt::Checked);
        dialog.accept();
    }
    ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
    EXPECT_EQ(report.Value(0), u"4.5");
    EXPECT_EQ(report.Value(1), u"True");
    EXPECT_EQ(report.Value(2), u"[('BET', True), ('t-Plot', True)]");
}

TEST(UDRControlsDialog, CancelPutsTheValuesBack) {
    App();
    SReport report;
    ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
    {
        CUDRControlsDialog dialog(nullptr, report.type, 0);
        auto* smooth = qobject_cast<QCheckBox*>(dialog.FieldOf(CStr(u"smooth")));
        ASSERT_TRUE(smooth);
        smooth->setChecked(true);
        dialog.reject();
    }
    ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
    EXPECT_EQ(report.Value(1), u"False");
}

}  // namespace
