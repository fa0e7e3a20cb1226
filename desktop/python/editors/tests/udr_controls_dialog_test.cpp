// The controls a report's script declares appear on the form, and what the user sets there
// reaches the script at the next run; Cancel puts the values back.
#include <gtest/gtest.h>

#include <QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QListWidget>

#include <unistd.h>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include <filesystem>
#include <fstream>

#include "desktop/calc/dft_model.h"
#include "desktop/python/editors/udr_controls_dialog.h"
#include "desktop/python/udr_type.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"

// The scripts of these tests start the embedded interpreter, which the leak checker cannot
// follow into (see the Python tests' suppressions for the reason).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    // Qt's font set-up keeps its fontconfig objects for the life of the program.
    return "leak:libpython3.11.so\nleak:_multiarray_umath\nleak:libfontconfig\n";
}

namespace {

// Creates the one application object that widgets need. QApplication keeps references to argc and
// argv for as long as it lives, so both are static, and the object itself is left alive until the
// process ends.
void App() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "udr_editors_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The script declares three controls and then reports each value in a summary section of its own,
// in the same order, so SReport::Value(0), Value(1) and Value(2) read back width, smooth and pick.
const char* kScript =
    "control('Options')\n"
    "control.add_numeric(id='width', value=2.0, label='Width', minval=0, maxval=10)\n"
    "control.add_checkbox(id='smooth', value=False)\n"
    "control.add_checklistbox(id='pick', value=[('BET', True), ('t-Plot', False)], label='Use')\n"
    "control.done()\n"
    "summary('S').add('w', ['width'], [control.getvalue('width')])\n"
    "summary.add('s', ['smooth'], [control.getvalue('smooth')])\n"
    "summary.add('p', ['pick'], [str(control.getvalue('pick'))])\n";

// A report type whose first slot is enabled and runs the given script over one set of a single
// point. A test runs it with DoPlotReport and reads what the script saw through Value.
struct SReport {
    ZEveZad::CUDRType type;
    GADList sets;
    explicit SReport(const char* script = kScript) {
        auto set = std::make_unique<GAD>(nullptr, nullptr);
        CPressureData r;
        r.ValueAt(GAD::kRelative) = 0.1;
        set->AssignPoints({r});
        set->SetCounts(1, 0);
        sets.InsertAt(0, std::move(set));
        auto state = type.GetGasAdsState();
        state->Configs[0]->Enabled = 1;
        state->Configs[0]->Title = CStr(u"Custom");
        // The configuration refers to its script by the id that Add returns, not by its position
        // or name.
        state->Configs[0]->ScriptId =
            state->Scripts->Add(CStr(u"Controls"), CStr::FromUtf8(script));
    }
    // Gives the value text of the first row of a section of the slot's first summary, or an empty
    // string when the run made no summary. The section must exist and have a row, as neither index
    // is checked.
    CStr Value(int section) {
        auto summary = type.GetGasAdsState()->SubReports[0]->GetSummary(0);
        return summary ? summary->sections[static_cast<size_t>(section)].rows[0].second : CStr();
    }
};

TEST(UDRControlsDialog, DeclaredControlsAppearAndTheirValuesReachTheNextRun) {
    App();
    SReport report;
    // The dialog shows what the last run declared, so the script has to run once before a dialog
    // can be built.
    ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
    EXPECT_EQ(report.Value(0), u"2.0");
    {
        CUDRControlsDialog dialog(nullptr, report.type, 0);
        ASSERT_TRUE(dialog.HasControls());
        dialog.show();
        auto* width = qobject_cast<QDoubleSpinBox*>(dialog.FieldOf(CStr(u"width")));
        auto* smooth = qobject_cast<QCheckBox*>(dialog.FieldOf(CStr(u"smooth")));
        auto* pick = qobject_cast<QListWidget*>(dialog.FieldOf(CStr(u"pick")));
        // The cast gives null both for a control without a field and for a field of another widget
        // class, so this checks the kind of each widget too.
        ASSERT_TRUE(width && smooth && pick);
        EXPECT_EQ(width->maximum(), 10.0);
        EXPECT_EQ(pick->count(), 2);
        EXPECT_EQ(pick->item(0)->checkState(), Qt::Checked);
        // The field already shows 2.000; selecting it makes the typed digits replace that text
        // instead of being inserted into it.
        width->selectAll();
        QTest::keyClicks(width, "4.5");
        QTest::keyClick(smooth, Qt::Key_Space);
        // Setting the state in code emits the same itemChanged signal as a click does, and that
        // signal is what carries the tick into the control.
        pick->item(1)->setCheckState(Qt::Checked);
        // The fields wrote their values into the controls as they changed, so accepting only
        // closes the dialog and leaves them there.
        dialog.accept();
    }
    ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
    EXPECT_EQ(report.Value(0), u"4.5");
    EXPECT_EQ(report.Value(1), u"True");
    // The untouched first item keeps its declared tick, and the second shows the one set above;
    // the text is Python's own rendering of the list of pairs.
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
        // This changes the control at once, before the dialog is closed, so the reject below has a
        // real change to undo.
        smooth->setChecked(true);
        dialog.reject();
    }
    // Only a further run shows that the control itself was restored and not just the widget: the
    // script reads the declared False again.
    ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
    EXPECT_EQ(report.Value(1), u"False");
}

TEST(UDRControlsDialog, AModelChosenForTheDftControlGivesTheScriptItsKernel) {
    App();
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path folder = fs::temp_directory_path() / ("udr_dft_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // A kernel of 3 pressures by 2 widths, written as the program's model files are.
    qvx::SDFTModelHeader h;
    h.Set(0, 0, 0, 77.35, "N2", "N2 slit test");
    qvx::CNumMatrix<double> kernel;
    kernel.SetDim(3, 2, false);
    // Each cell gets a different value, so swapped rows and columns would show up: row 2, column 1
    // holds 2 + 0.5 * 1 = 2.5.
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 2; ++c) kernel(r, c) = r + 0.5 * c;
    const auto bytes = qvx::CDFTModel::WriteBytes(h, 0.02, {0.01, 0.1, 0.5}, {4.0, 8.0}, kernel);
    std::ofstream(folder / "n2slit.DF3", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // The model list is shared by the whole process, so it is emptied first; otherwise models
    // loaded earlier would spoil the counts checked below.
    CDFTModelList::GetInstance().Clear();
    CDFTModelList::GetInstance().Load(folder.string());
    ASSERT_EQ(CDFTModelList::GetInstance().GetCount(), 1u);

    SReport report(
        "control('Options').add_dftmodel(id='model')\n"
        "control.done()\n"
        "m = control.getvalue('model')\n"
        "summary('S').add('m', ['id'], [m.get('identifier', '-')])\n"
        "summary.add('k', ['kernel'], [str((m.get('rho min'), m.get('pressures'), "
        "m.get('widths'), m.get('kernel')))])\n");
    ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
    // No model has been chosen yet, so the script finds no 'identifier' and falls back to its own
    // default, the dash.
    EXPECT_EQ(report.Value(0), u"-");
    {
        CUDRControlsDialog dialog(nullptr, report.type, 0);
        dialog.show();
        auto* models = qobject_cast<QComboBox*>(dialog.FieldOf(CStr(u"model")));
        ASSERT_TRUE(models);
        ASSERT_EQ(models->count(), 1);
        EXPECT_EQ(models->itemText(0), QStringLiteral("N2 slit test"));
        models->setFocus();
        // A key press takes the combo box's path for user input, which a call to setCurrentIndex
        // would bypass. With one model in the list, index 0 is the only possible choice.
        QTest::keyClick(models, Qt::Key_Down);
        EXPECT_EQ(models->currentIndex(), 0);
        dialog.accept();
    }
    ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
    EXPECT_EQ(report.Value(0), u"N2 slit test");
    // The inner lists of the kernel go by pressure, three of them, each with one value per width,
    // just as the matrix was filled; 0.02 is the value handed to WriteBytes after the header.
    EXPECT_EQ(report.Value(1),
              u"(0.02, [0.01, 0.1, 0.5], [4.0, 8.0], [[0.0, 0.5], [1.0, 1.5], [2.0, 2.5]])");
    // The shared list outlives this test, so the model is taken out again before its file is
    // removed.
    CDFTModelList::GetInstance().Clear();
    fs::remove_all(folder);
}

TEST(UDRControlsDialog, ASubDialogButtonOpensTheSetItNamesAndCancelThereRestoresIt) {
    App();
    SReport report(
        "control('main').add_subdialog(id='more', label='More...', controls='extra')\n"
        "control('extra').add_checkbox(id='fine', value=False)\n"
        "control.done()\n"
        "summary('S').add('f', ['fine'], [control.getvalue('fine')])\n");
    ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
    EXPECT_EQ(report.Value(0), u"False");
    // Cancel has to come first: both passes share one report, and after an accepted pass the value
    // would be True, so a cancelled one could no longer end at False.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CUDRControlsDialog dialog(nullptr, report.type, 0);
        dialog.show();
        // The named set is not on the main form: its button shows it.
        EXPECT_EQ(dialog.FieldOf(CStr(u"fine")), nullptr);
        auto* more = qobject_cast<QPushButton*>(dialog.FieldOf(CStr(u"more")));
        ASSERT_TRUE(more);
        ASSERT_TRUE(more->isEnabled());
        bool seen = false;
        // The click below does not return while the sub-dialog is open, because it runs its own
        // event loop. The timer is queued beforehand and fires inside that loop, where it can work
        // the sub-dialog and close it.
        QTimer::singleShot(0, [&] {
            auto* sub = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Without a modal dialog nothing is touched and seen stays false, so the expectation
            // after the click reports the failure.
            if (!sub) return;
            auto* fine = qobject_cast<QCheckBox*>(dialog.FieldOf(CStr(u"fine")));
            seen = fine != nullptr;
            // The box is ticked in both passes, so in the Cancel pass there is a change that the
            // sub-dialog must undo.
            if (fine) fine->setChecked(true);
            ok ? sub->accept() : sub->reject();
        });
        QTest::mouseClick(more, Qt::LeftButton);
        EXPECT_TRUE(seen) << "the button opened the sub-dialog with the named set's controls";
        // The main dialog is accepted in both passes, so its own restore plays no part: in the
        // Cancel pass the value can only have been put back by the sub-dialog.
        dialog.accept();
        ASSERT_TRUE(report.type.DoPlotReport(report.sets, 1));
        EXPECT_EQ(report.Value(0), ok ? u"True" : u"False");
    }
}

}  // namespace
